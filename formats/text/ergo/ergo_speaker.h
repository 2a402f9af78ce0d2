// KVR_ergoSpeaker: reads and writes the Ergo format (.erg, format code 1), a numeric,
// whitespace-separated description of a Bayesian network: the node count, each node's state
// count and parents by number, then sections of probabilities, names, labels and screen
// centres. Nodes are known only by their position in the file; the reader makes every node a
// noisy-MAX and turns those whose probability block is a full table into CPTs. The writer
// takes networks of CPT and truth-table nodes only.
#pragma once

#include <string>

#include "core/base/int_array.h"
#include "formats/text/statement_reader.h"

class KVR_noisyMAX;

class KVR_ergoSpeaker : public vorne::StatementReader {
  public:
    explicit KVR_ergoSpeaker(KVR_network* network) : vorne::StatementReader(network) {}

    // 0, the failure to open the file (kFileIoFailed, kEndOfFileWhileReading for an empty
    // one), or the first failing part. A failed read leaves what was built in the network.
    int ReadFile(const char* path) override;
    // kOutOfRange, before any file is made, unless every node is a CPT or a truth table.
    int WriteFile(const char* path) override;

  private:
    // ---- reading: each answers 0 or the failure that ends the read ----
    int ReadNodes();
    int ReadStateCounts();
    int ReadParents();
    int AddParentArc(int child, int parentNumber, bool zeroBased);
    int ReadSections();
    // 1 Probabilities, 2 Names, 3 Labels, 4 Centers (any non-empty prefix of the word,
    // compared exactly), 0 for another word.
    static int SectionCode(const std::string& name);
    int ReadProbabilities();
    int ReadFullTable(int handle, long long tableSize);
    int ReadNoisyRows(KVR_noisyMAX& noisy);
    // One row of cumulative numbers (n - 1 of them) as a distribution over n outcomes.
    int ReadCumulativeRow(int n, double* row);
    void ReverseStrengthsOfCptParents();
    int ReadNames();
    int ReadLabels();
    int ReadCenters();
    // The next token whatever its kind, except the "/" that opens a section; at the end of
    // the input, or at that "/", the framework's "expected" message (kSyntaxError).
    int ReadWord(std::string& word);

    // ---- writing ----
    int CanWrite();
    int WriteAll();
    void WriteStateCounts(const KVR_intArray& order);
    void WriteParents(const KVR_intArray& order);
    void WriteProbabilities(const KVR_intArray& order);
    void WriteNames(const KVR_intArray& order);
    void WriteLabels(const KVR_intArray& order);
    void WriteCenters(const KVR_intArray& order);
    void WriteSectionHeader(const char* name);

    // The nodes made by the read, in file order.
    KVR_intArray handles_;
    // Bytes of the file being read, and the generated outcomes it may still declare.
    long long fileBytes_ = 0;
    long long outcomesLeft_ = 0;
};
