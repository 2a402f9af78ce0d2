// KVR_neticaSpeaker: reads and writes the Netica text format (.dne, format code 2): one bnet
// block holding the network's texts, a visual block and node blocks. A node block says what
// kind of node it is (nature, decision, utility; discrete or not; chance or deterministic),
// names its states and parents and gives its table or equation; Netica equations are
// translated into the engine's expression language. The node blocks are read whole first and
// applied when the bnet block is done, so that a parent may come after its child.
#pragma once

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "formats/text/text_sections.h"

class KVR_Dmatrix;
class KVR_equation;
class KVR_node;
class KVR_nodeDefinition;

class KVR_neticaSpeaker : public KVR_textSections {
  public:
    explicit KVR_neticaSpeaker(KVR_network* network);

    // 0 (also for an empty file or one that does not begin with the word bnet: an empty
    // network), the failure to open the file, a broken bnet opening (kSyntaxError), or the
    // refusal of the network's identifier.
    int ReadFile(const char* path) override;
    // kOutOfRange, nothing written, for a network with a multi-attribute utility node.
    int WriteFile(const char* path) override;

    int SkipBlock() override;
    // name { at line start, the statements one level deeper.
    int WriteBlockStart(const char* name) override;

    // The right side of a Netica equation ("Y (X) = NormalDist(Y, X, 1)") in the engine's
    // expression language ("Normal(X,1)"): 0, or kOutOfRange with the reason in error.
    static int ConvertEquation(const char* equation, std::string& result, std::string& error);

  private:
    // The bits of the node kind word, those of the definition type codes.
    static constexpr int kDecisionBit = 1;
    static constexpr int kChanceBit = 2;
    static constexpr int kDeterministicBit = 4;
    static constexpr int kUtilityBit = 8;
    static constexpr int kDiscreteBit = 16;

    // One statement of a node block that the definition takes, kept until the whole bnet
    // block is read.
    struct NodeStatement {
        int word = 0;  // kParents, kStates, ...
        int line = 0;
        KVR_stringArray names;
        KVR_doubleArray numbers;
        std::string text;
    };
    // A node block as read.
    struct NodeRecord {
        int handle = -1;
        std::string id;
        int kind = -1;  // the node kind word when the definition was first needed; -1: never
        int line = 0;
        std::vector<NodeStatement> statements;
        bool Has(int word) const;
    };

    // ---- reading: the blocks ----
    int ReadBnet();
    int SetNetworkId(std::string id);
    int ReadNetStatement();
    int ReadNetTitle();
    int ReadNetComment();
    int ReadNetAuthor();
    int ReadNetChanged();
    int ReadSkippedStatement();
    // word, a name (an identifier, or an integer when integerName is set) and "{".
    int OpenNamedBlock(const char* word, bool integerName);
    int ReadVisualBlock();
    int ReadVisualNetField();
    int ReadColorField(const char* name, int& color);
    int ReadParam();
    int ReadParamStatement();
    int ReadNode();
    // ---- reading: node statements ----
    int ReadKindField(NodeRecord& node);
    int ReadDiscreteField(NodeRecord& node);
    int ReadChanceField(NodeRecord& node);
    int ReadNodeTitle(NodeRecord& node);
    int ReadNodeComment(NodeRecord& node);
    int ReadNumStates(NodeRecord& node);
    int ReadParents(NodeRecord& node);
    int ReadStates(NodeRecord& node);
    int ReadLevels(NodeRecord& node);
    int ReadEquation(NodeRecord& node);
    int ReadProbs(NodeRecord& node);
    int ReadFunctable(NodeRecord& node);
    int ReadSkippedNodeField(NodeRecord& node);
    int ReadNodeUser(NodeRecord& node);
    int ReadUserField(NodeRecord& node);
    int ReadNodeVisual(NodeRecord& node);
    int ReadVisualNodeStatement(NodeRecord& node);
    int ReadCenterOrSize(NodeRecord& node);
    int ReadVisualLink();
    int ReadLinkStatement();
    // The value words of kind and chance: 0, or kOutOfRange for another word.
    int ReadKind(const std::string& word);
    int ReadChance(const std::string& word);
    // The first statement that needs the node's definition fixes its kind; a kind that names
    // no definition type is reported (each time) and answered kOutOfRange.
    int NeedDefinition(NodeRecord& node);
    // Keeps the statement for the node; its value is read by the caller into the result.
    NodeStatement& Keep(NodeRecord& node, int word, int line);

    // ---- reading: applying the node blocks ----
    void ApplyNodes();
    int DefinitionType(const NodeRecord& node) const;
    void CreateDefinition(NodeRecord& node);
    void ApplyOutcomes(const NodeRecord& node);
    void ApplyIntervals(const NodeRecord& node, KVR_equation& equation);
    void ApplyParents(const NodeRecord& node);
    void ApplyTables(const NodeRecord& node);
    void ApplyEquation(const NodeRecord& node, const NodeStatement& statement,
                       KVR_equation& equation);

    // ---- writing ----
    int WriteBnet();
    int WriteNetFields();
    int WriteNodes();
    int WriteNode(int handle);
    int WriteNodeKind(int type);
    int WriteDefinition(KVR_nodeDefinition& definition);
    int WriteCpt(KVR_nodeDefinition& definition);
    int WriteUtilityTable(KVR_nodeDefinition& definition);
    int WriteTruthTable(KVR_nodeDefinition& definition);
    int WriteStatesLine(KVR_nodeDefinition& definition);
    int WriteTable(const char* name, const KVR_Dmatrix& table, int skip);
    int WriteQuotedLine(const char* name, const char* value);

    int nodeKind_ = 18;
    std::vector<NodeRecord> nodes_;
};
