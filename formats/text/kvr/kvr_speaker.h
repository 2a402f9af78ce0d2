// KVR_kvrSpeaker: reads and writes the engine's own text model format (.kvr, format code 4):
// one net block holding the network's fields, its submodels, its nodes with their type,
// layout, parents, definition and diagnostic attributes, and the observation costs. A bad
// statement is logged with its line and skipped, so a damaged file still yields every node
// that could be read.
#pragma once

#include "formats/text/text_sections.h"

class KVR_extraDefinition;
class KVR_header;
class KVR_nodeDefinition;
class KVR_nodeInfo;
class KVR_noisyMAX;
class KVR_rectangle;
class KVR_screenInfo;
class KVR_submodel;
class KVR_textBoxList;

class KVR_kvrSpeaker : public KVR_textSections {
  public:
    explicit KVR_kvrSpeaker(KVR_network* network);

    // 0, or the failure to open the file (kFileIoFailed, kEndOfFileWhileReading for an empty
    // one) or to open the net block (kSyntaxError). A file that does not begin with the word
    // net is read as an empty network.
    int ReadFile(const char* path) override;
    // 0, kFileIoFailed when the file cannot be opened, or the first section's failure.
    int WriteFile(const char* path) override;

    // ---- writing ----
    // The older layout of this format, which a write under a .dxp name gives, differs from
    // the current one in these points; every switch is off for the current layout.
    struct WriterSwitches {
        bool wrapBlockIds = false;          // the id after "node " and "submodel " may wrap
        bool plainDocumentation = false;    // DOCUMENTATION entries unescaped
        bool noNetShowAs = false;           // the net's fields end with DOCUMENTATION
        bool olderDefinitions = false;      // noisy-MAX in net form; CAST and others left empty
        bool emptyExtraDefinition = false;  // EXTRA_DEFINITION written without its fields
    };
    static WriterSwitches OlderLayout() { return {true, true, true, true, true}; }
    void SetWriterSwitches(const WriterSwitches& switches) { switches_ = switches; }

    int WriteNet();
    int WriteNetFields();
    int WriteSubmodels();
    int WriteSubmodel(int handle);
    int WriteNodes();
    int WriteNode(int handle);
    int WriteDefinition(KVR_nodeDefinition& definition);
    int WriteExtraDefinition(KVR_extraDefinition& extra);
    int WriteObservationCosts();
    int WriteCostNode(int handle);
    int WriteCastDefinition(KVR_nodeDefinition& definition);
    int WriteNoisyMaxDefinition(KVR_nodeDefinition& definition);

    // Skips a bad statement to its ';' (braces inside counted), which stays current. A '}'
    // that the statement did not open stays current as well: it closes the enclosing block.
    int SkipBlock() override;

    // STRENGTHS arithmetic: from the list part of one parent, starting at start, the rank of
    // each of its count outcomes (the position of the outcome's index in the part). 0, or
    // kSyntaxError when the part is no permutation of 0 .. count - 1.
    static int StrengthRanks(const KVR_intArray& list, int start, int count, KVR_intArray& ranks);
    // NOISY_AND arithmetic: the numbers as a table of rows x columns (last index fastest),
    // its columns put in reverse order. kOutOfRange unless the count is rows x columns.
    static int ReverseColumns(const KVR_doubleArray& numbers, int rows, int columns,
                              KVR_doubleArray& out);

  private:
    void WriteNamedBlockStart(const char* word, const char* id);
    void WriteNamedBlockEnd();
    void WriteSubmodelLook(const KVR_submodel& submodel);
    void WritePropertiesAndDocumentation(const KVR_userProperties& properties,
                                         const KVR_documentation& documentation);

    // ---- reading: each answers 0, kNotThisKeyword (nothing consumed) or a failure. The
    // readers that take a handle or a record are the rows of a block's statement table. ----
    int ReadNet();
    int ReadNetStatement();
    int ReadNumSamples();
    int ReadNetHeader();
    // SCREEN, WINDOWPOSITION, BKCOLOR and SCREENCOMMENT of the main submodel.
    int ReadMainLook();
    int ReadNetUserProperties();
    int ReadNetDocumentation();
    int ReadNetShowAs();
    int ReadNode();
    int ReadNodeStatement(int handle);
    KVR_nodeInfo* InfoOf(int handle) const;
    int ReadNodeType(int handle);
    int ReadNodeHeader(int handle);
    int ReadNodeScreen(int handle);
    int ReadTarget(int handle);
    int ReadNodeSubmodel(int handle);
    int ReadNodeUserProperties(int handle);
    int ReadNodeDocumentation(int handle);
    int ReadParents(int handle);
    int ReadDefinitionBlock(int handle);
    // The DEFINITION or EXTRA_DEFINITION block of a node that has no definition to fill.
    int ReadBlockWithoutDefinition(const char* key);
    int ReadDefinition(int handle);
    int ReadOutcomeNames(KVR_nodeDefinition& definition);
    int ReadProbabilities(KVR_nodeDefinition& definition);
    int ReadNoisyAnd(KVR_noisyMAX& noisy, const KVR_doubleArray& numbers);
    int ReadResultingStates(KVR_nodeDefinition& definition);
    int ReadDefinitionNumbers(KVR_nodeDefinition& definition);
    int ReadCastField(KVR_nodeDefinition& definition);
    int ReadStrengths(KVR_nodeDefinition& definition);
    int ReadExtraDefinitionBlock(int handle);
    int ReadExtraDefinition(int handle);
    // The statements of an extra definition, given it and its node's outcome count.
    int ReadDiagnosisType(KVR_extraDefinition& extra, int outcomes);
    int ReadExtraFlag(KVR_extraDefinition& extra, int outcomes);
    int ReadExtraShowAs(KVR_extraDefinition& extra, int outcomes);
    int ReadFaultStates(KVR_extraDefinition& extra, int outcomes);
    int ReadFaultTexts(KVR_extraDefinition& extra, int outcomes);
    int ReadDefaultState(KVR_extraDefinition& extra, int outcomes);
    int ReadOutcomeDocumentation(KVR_extraDefinition& extra, int outcomes);
    int ReadOutcomeTexts(KVR_extraDefinition& extra, int outcomes);
    int ReadQuestion(KVR_extraDefinition& extra, int outcomes);
    int ReadSubmodel();
    int ReadSubmodelStatement(int handle);
    KVR_submodel* SubmodelOf(int handle) const;
    int ReadSubmodelParent(int handle);
    int ReadSubmodelHeader(int handle);
    int ReadLookOfSubmodel(int handle);
    int ReadObservationCosts();
    int ReadCostNode();
    int ReadCostParents(int handle);
    int ReadCosts(int handle);
    int ReadHeader(KVR_header& header);
    int ReadHeaderField(KVR_header& header);
    int ReadCreation();
    int ReadCreationField();
    int ReadScreen(KVR_screenInfo& screen);
    int ReadScreenField(KVR_screenInfo& screen);
    int ReadRectangleBlock(const char* key, KVR_rectangle& rectangle);
    int ReadRectangleField(KVR_rectangle& rectangle);
    int ReadUserProperties(KVR_userProperties& properties);
    int ReadUserProperty(KVR_userProperties& properties);
    int ReadDocumentation(KVR_documentation& documentation);
    int ReadDocumentationEntry(KVR_documentation& documentation);
    int ReadScreenComment(KVR_textBoxList& boxes);
    // The fields that net and submodel blocks share (screen, window, colour, text boxes).
    int ReadSubmodelLook(KVR_submodel& submodel);

    WriterSwitches switches_;
    int outcomeDocumentIndex_ = 0;
    unsigned char noisyOr_ = 0;
    unsigned char noisyAnd_ = 0;
    // Set by the TYPE statement of the node being read.
    bool typeRead_ = false;
};
