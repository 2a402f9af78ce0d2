// KVR_huginSpeaker: reads and writes the Hugin text format (.net, format code 5): a net block
// of settings, then node, decision and utility blocks with their labels, positions, states
// and free attributes, and potential blocks that give each node its parents and its table.
// Chance nodes become CPTs, decision nodes decision lists and utility nodes utility tables.
// Blocks may come in any order: the potentials are applied once the whole file is read.
#pragma once

#include <string>
#include <vector>

#include "formats/text/statement_reader.h"

class KVR_Dmatrix;
class KVR_nodeDefinition;

class KVR_huginSpeaker : public vorne::StatementReader {
  public:
    explicit KVR_huginSpeaker(KVR_network* network);

    // 0 (also for an empty file or one that does not begin with the word net: an empty
    // network), the failure to open the file, or a broken net block (kSyntaxError).
    int ReadFile(const char* path) override;
    // kOutOfRange for a network the format cannot hold (a multi-attribute utility node:
    // no file opened; a node type without Hugin form: the write is dropped, and a file of
    // that name stays as it was before the write).
    int WriteFile(const char* path) override;

    int SkipBlock() override;
    // The blank-separated forms: ( "a" "b" ), ( 1.0 2 ), and ("a"  "b") written.
    int ReadIdentifierList(KVR_stringArray& list) override;
    int ReadDoubleList(KVR_doubleArray& list) override;
    int WriteIdentifierList(const KVR_stringArray& list, int flag) override;
    int WriteDoubleList(const KVR_doubleArray& list, int flag) override;
    int WriteIntList(const KVR_intArray& list, int flag) override;
    // name = value; never broken across lines.
    int WriteStringField(const char* name, const char* value, int quote, int escape) override;
    int WriteBlockStart(const char* name) override;

    int IsFreeOfMauNodes() const;

  private:
    // A potential block as read: applied after the whole file, when every node it names
    // exists whatever the order of the blocks.
    struct Potential {
        int line = 0;
        std::string child;
        std::vector<std::string> parents;
        std::vector<KVR_doubleArray> data;  // one per data statement
        std::vector<int> dataLines;
    };

    // ---- reading ----
    int ReadNetBlock();
    int ReadNodeSize();
    // The blocks after the net block, to the end of the file.
    void ReadBlocks();
    int ReadNode();
    int ReadNodeQualifier(const std::string& word);
    int ReadNodeClass(const std::string& word);
    int ReadNodeField(int handle);
    int ReadPositionField(int handle);
    int ReadStatesField(int handle);
    int ReadPotential();
    int ReadPotentialStatement(Potential& potential);
    int ReadData(Potential& potential);
    int SkipToClosingBrace();
    void ApplyPotentials();
    void ApplyPotential(const Potential& potential);
    void FlipVertical();
    // The largest top edge (centre y - height / 2) of all nodes, at least 0.
    long long GetLayoutTop() const;
    // Hugin's y axis runs the other way: a centre y turned against the layout's top, either
    // way, and kept within the int range.
    static int FlippedY(long long top, int y);
    void NormalizeTables();

    // ---- writing ----
    int WriteNet();
    int WriteNetAttributes();
    int WriteNodes();
    int WriteNode(int handle, long long top);
    int WriteNodeKind(int handle);
    int WritePotentials();
    int WritePotential(int handle);
    int WriteData(KVR_nodeDefinition& definition);
    // Appended to the line as it stands, never broken (escaped first when escape is set).
    int WriteText(const char* text, int escape);

    int nodeKind_ = 0;
    std::vector<Potential> potentials_;
};
