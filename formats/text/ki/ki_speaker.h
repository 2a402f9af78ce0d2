// KVR_kiSpeaker: reads diagnostic networks in the KI text format (.dxp, format code 7): the
// network's name, a block of tool settings, a block of node declarations (states with their
// fault flags and texts, placement, diagnostic flags) and a block of node bodies (parents and
// numbers). Standard nodes become CPTs, causal-independence nodes noisy-MAX nodes. The format
// is read only: a write that reaches this speaker (code 0 and a .dxp name) gives the engine's
// text format in its older layout.
#pragma once

#include <string>
#include <vector>

#include "formats/text/text_sections.h"

class KVR_extraDefinition;
class KVR_idArray;
class KVR_node;

class KVR_kiSpeaker : public KVR_textSections {
  public:
    // Keywords of this format are compared without regard to case.
    explicit KVR_kiSpeaker(KVR_network* network);

    // 0 (also for a file that does not begin with the word diagnostic: an empty network), the
    // failure to open the file, or the failure of the network's opening or of one of its three
    // blocks' openings.
    int ReadFile(const char* path) override;
    // The engine's text format in the older layout.
    int WriteFile(const char* path) override;

    // NAME : value.
    int ReadFieldName(const char* name, int valueKind) override;
    int SkipBlock() override;

  private:
    // One FUNCTION row of a parent: the parent's position in the node's parent list and the
    // numbers.
    struct ParentRow {
        int position;
        KVR_doubleArray numbers;
    };

    // ---- blocks ----
    int ReadDiagnosticNetwork();
    int SetNetworkName(const std::string& name);
    // keyword (null: none) and "{"; a mismatch is answered, nothing logged.
    int OpenBlock(const char* keyword);
    // The closing "}"; a block whose end cannot be read is skipped to its brace.
    void CloseBlock();
    // Blocks whose items are brace blocks themselves, without ';' between them: a failing
    // item is skipped through its own block.
    template <class Item>
    int ReadBraceItems(Item item);
    int ReadKbBlock();
    int ReadKbField();
    int ReadNodesBlock();
    int ReadNodeDeclaration();
    int ReadNetworkBlock();
    int ReadNodeBody();
    // An identifier or a string: a node's name.
    int ReadNodeName(std::string& out);
    int ReadNameList(KVR_idArray& names);

    // ---- node statements (the handle changes when CLASSTYPE makes the node anew) ----
    int ReadNodeStatement(int& handle);
    int ReadName(int& handle);
    int ReadClassType(int& handle);
    int ReadStates(int& handle);
    int ReadPosition(int& handle);
    int ReadSize(int& handle);
    // "n , n )" of a position or size, after its "(".
    int ReadIntPairEnd(int& first, int& second);
    int ReadCost(int& handle);
    int ReadDeclarationFlag(int& handle);
    int ReadRecommendable(int& handle);
    int ReadMandatoryValue(int& handle);
    int ReadQuestion(int& handle);
    int ReadNodeComment(int& handle);
    int ReadNodeProperty(int& handle);
    int ReadIgnoredField(int& handle);
    int ReadUnknownField(int& handle);

    // ---- states ----
    int ReadStateKind(int handle, int i);
    int ReadStateField(int handle, int i);
    int ReadStateName(int handle, int i);
    int ReadShowAs(int handle, int i);
    int ReadFaultLabel(int handle, int i);
    int ReadRepairInfo(int handle, int i);
    int ReadFaultName(int handle, int i);
    int ReadIgnoredStateField(int handle, int i);

    // ---- node bodies ----
    int ReadDefinitionStatement(int handle);
    int ReadDefinitionField(int handle);
    int ReadProb(int handle);
    int ReadProbRow(KVR_doubleArray& numbers);
    int ReadFunction(int handle);
    int ReadAbsentStates(KVR_intArray& absent);
    int ReadAbsentEntry(KVR_intArray& absent, int& open);
    // n, n, ... : the numbers of one row.
    int ReadNumberRow(KVR_doubleArray& numbers);

    // ---- actions ----
    int RecreateAsNoisyMax(int& handle);
    // Puts a node back from its copy after its recreation failed.
    int RestoreNode(const KVR_node& copy);
    int GuessDiagnosisType(int handle);
    int SetNoisyParameters(int handle, const std::vector<ParentRow>& rows,
                           const KVR_doubleArray& leak, const KVR_intArray& absent);
    int ReverseOutcomes(int handle);
    void NormalizeAfterRead();

    KVR_extraDefinition* ExtraOf(int handle);
    KVR_nodeDefinition* DefinitionOf(int handle) const;

    // The four values of the node declaration being read; -1 while not given.
    int observable_ = -1;
    int mandatory_ = -1;
    int hypothesis_ = -1;
    int recommendable_ = -1;
    // Outcomes this read may still declare by number (see kCountedOutcomesPerByte).
    long long outcomesLeft_ = 0;
};
