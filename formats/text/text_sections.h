// KVR_textSections: the base of the speakers that read and write the engine's text format and
// its older KI layout. It gives them their keyed block form (KEY = { ... };), the backslash
// continuation of broken quoted texts, and the writers of the sections both layouts share.
#pragma once

#include "formats/text/statement_reader.h"

class KVR_creation;
class KVR_documentation;
class KVR_header;
class KVR_nodeCost;
class KVR_nodeDefinition;
class KVR_noisyMAX;
class KVR_rectangle;
class KVR_screenInfo;
class KVR_truthTable;
class KVR_userProperties;

class KVR_textSections : public vorne::StatementReader {
  public:
    explicit KVR_textSections(KVR_network* network) : vorne::StatementReader(network) {}

    // KEY = { : kNotThisKeyword (nothing consumed) unless the next token is the identifier
    // key; a missing "=" or "{" is logged.
    int ReadBlockStart(const char* key) override;
    // KEY = (ending in a blank) and "{" one level deeper; the statements go two levels deeper,
    // where the base's WriteBlockEnd takes them back from.
    int WriteBlockStart(const char* key) override;
    int BeginLineContinuation() override;
    int EndLineContinuation() override;

    // NAME : n n n ... (the KI form). Null name: 0, nothing read; kNotThisKeyword when the
    // next token is not the name, with nothing consumed or logged.
    int ReadColonIntList(const char* name, KVR_intArray& list);

    // The sections. Each writes at the current indentation and answers 0; a failed output
    // file keeps its status for the caller to see.
    int WriteHeaderFields(const KVR_header& header);
    int WriteHeader(const KVR_header& header);
    int WriteCreation(const KVR_creation& creation);
    int WriteRectangle(const KVR_rectangle& rectangle);
    int WriteScreenInfo(const KVR_screenInfo& screen);
    int WriteScreen(const KVR_screenInfo& screen);
    int WriteUserProperties(const KVR_userProperties& properties);
    int WritePairs(const KVR_userProperties& properties);
    // The documentation entries in the same unescaped form.
    int WritePairs(const KVR_documentation& documentation);
    int WriteDocumentation(const KVR_documentation& documentation);
    int WriteScreenComment(const char* text, const KVR_rectangle& rectangle);
    int WriteNameStatesProbabilities(KVR_nodeDefinition& definition);
    // NAMESTATES, then PROBABILITIES holding the parameters in net form without the
    // constrained cells (the older layout's noisy-MAX, which has no STRENGTHS).
    int WriteNoisyMaxStatesProbabilities(KVR_noisyMAX& definition);
    int WriteResultingStates(KVR_truthTable& definition);
    int WriteNameChoices(KVR_nodeDefinition& definition);
    // PARENTS and COSTS of the node's observation cost (handle names the node).
    int WriteCostBody(int handle);

  protected:
    // "name" = "value"; at line start, a null written as ""; escaped when escape is set.
    void WriteQuotedPair(const char* name, const char* value, int escape);
    // The definition's outcome identifiers as NAMESTATES (or another key); an empty list
    // when the definition has none.
    void WriteOutcomeIds(const char* key, KVR_nodeDefinition& definition);
    // Every item of the definition's table (GetDefinitionItems) under key.
    void WriteDefinitionItems(const char* key, KVR_nodeDefinition& definition);
    // The identifiers of the nodes in handles; placeholder stands for a node without one.
    void WriteNodeIdList(const char* key, const KVR_intArray& handles, const char* placeholder);
};
