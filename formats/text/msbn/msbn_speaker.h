// KVR_microsoftSpeaker: reads and writes the MSBN text format of belief networks (.dsc, format
// code 3): a network line, node declarations with their states and positions, then per node
// a probability, utility or information object that fixes its kind, names its parents and
// holds its table rows. Chance nodes become CPTs, utility nodes utility tables, decision nodes
// decision lists.
#pragma once

#include "formats/text/statement_reader.h"

class KVR_Dmatrix;
class KVR_nodeDefinition;

class KVR_microsoftSpeaker : public vorne::StatementReader {
  public:
    explicit KVR_microsoftSpeaker(KVR_network* network);

    // 0 (also for a file that does not begin with a network kind, which is read as an empty
    // network), the failure to open the file, or a broken network line (kSyntaxError).
    int ReadFile(const char* path) override;
    // kOutOfRange for a network the format cannot hold (a multi-attribute utility node:
    // nothing written; a node type without MSBN form: the file holds what came before it).
    int WriteFile(const char* path) override;

    int SkipBlock() override;
    // The blank-separated forms: ( "a" "b" ), ( 1.0 2 ), ( 1 2 ).
    int ReadIdentifierList(KVR_stringArray& list) override;
    int ReadDoubleList(KVR_doubleArray& list) override;
    int ReadIntList(KVR_intArray& list) override;
    int WriteIdentifierList(const KVR_stringArray& list, int flag) override;
    int WriteIntListField(const char* name, const KVR_intArray& list, int flag) override;
    // name : value (KI's form).
    int ReadFieldName(const char* name, int valueKind) override;
    int WriteStringField(const char* name, const char* value, int quote, int escape) override;
    int WriteBlockStart(const char* name) override;

    // 18, 8 or 17 for the object words probability, utility and information; else -2.
    static int ObjectType(const char* word);
    int IsFreeOfMauNodes() const;

  private:
    // ---- reading ----
    int ReadNetworkHeader();
    int ReadObject();
    int ReadNode();
    int ReadNodeStatement(int handle);
    int ReadNodeField(int handle);
    int ReadPosition(int handle);
    int ReadNodeName(int handle);
    int ReadDiscreteType(const char* name, int handle);
    int ReadProbability();
    int ReadProbabilityRows(int handle);
    // The dimension a row of numbers runs along: the last one but for trailing dimensions of
    // one cell (a utility table keeps one after its parents'), 0 for a table without any.
    static int RowDimension(const KVR_Dmatrix& table);
    // The table index an index list names: one index per dimension before the row's, each
    // inside its dimension; kOutOfRange otherwise.
    static int RowStart(const KVR_Dmatrix& table, const KVR_intArray& indices, int& index);

    // ---- writing ----
    int WriteNetwork();
    int WriteNodes();
    int WriteNode(int handle);
    int WriteDiscreteType(int handle);
    int WriteNodeKind(int handle);
    int WriteProbabilityBlocks();
    int WriteNodeAndParents(int handle);
    int WriteTableRows(const KVR_Dmatrix& table);
    // "word (node | parents)" then the rows in braces: the probability and utility objects.
    int WriteTableObject(const char* word, KVR_nodeDefinition& definition);

    int objectType_ = 0;
};
