// KVR_kvrSpeaker: reads and writes the engine's own text model format (.kvr, format code 4):
// one net block holding the network's fields, its submodels, its nodes with their type,
// layout, parents, definition and diagnostic attributes, and the observation costs. A bad
// statement is logged with its line and skipped, so a damaged file still yields every node
// that could be read.
#pragma once

#include <string>

#include "core/base/status_codes.h"
#include "formats/text/text_sections.h"

class KVR_extraDefinition;
class KVR_header;
class KVR_nodeDefinition;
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

    // ---- reading: each answers 0, kNotThisKeyword (nothing consumed) or a failure ----
    int ReadNet();
    int ReadNetStatement();
    int ReadNetField();
    int ReadNode();
    int ReadNodeStatement(int handle);
    int ReadNodeField(int handle);
    int ReadNodeType(int handle);
    int ReadParents(int handle);
    int ReadDefinitionBlock(int handle);
    int ReadDefinition(int handle);
    int ReadProbabilities(KVR_nodeDefinition& definition);
    int ReadNoisyAnd(KVR_noisyMAX& noisy, const KVR_doubleArray& numbers);
    int ReadStrengths(KVR_nodeDefinition& definition);
    int ReadCastField(KVR_nodeDefinition& definition);
    int ReadExtraDefinitionBlock(int handle);
    int ReadExtraDefinition(int handle);
    int ReadExtraDefinitionLists(int handle, KVR_extraDefinition& extra);
    int ReadCosts(int handle, const KVR_doubleArray& costs);
    int ReadSubmodel();
    int ReadSubmodelStatement(int handle);
    int ReadSubmodelField(int handle);
    int ReadObservationCosts();
    int ReadCostNode();
    int ReadCostStatement(int handle);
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

    // The body of every block after its opening: statements up to the closing "}", each
    // failing one skipped to its ';'. Answers 0: a block fails only in its opening.
    template <class Statement>
    int ReadStatements(Statement statement);
    // Logs "ERROR: '<token>' : <what>" with kSyntaxError and answers it.
    int ReportAtToken(const char* what);
    // The current token's text (empty when there is none).
    std::string TokenText() const;
    // After a failure inside a brace the statement opened: reads through the brace that
    // closes it.
    int SkipPastClosingBrace();
    // 1 when the next token is the identifier key (without regard to case); nothing consumed.
    bool NextIsKey(const char* key);

    int outcomeDocumentIndex_ = 0;
    unsigned char noisyOr_ = 0;
    unsigned char noisyAnd_ = 0;
};

template <class Statement>
inline int KVR_kvrSpeaker::ReadStatements(Statement statement) {
    while (!IsBlockEnd()) {
        if (statement()) SkipBlock();
        // A statement that went well but is not followed by ';' loses what follows up to
        // the next ';', which is taken so that no ';' is read as a statement of its own.
        if (ExpectToken(KVR_lexicalAnalizer::kPunctuator, ";") && SkipBlock() == kNoError)
            ExpectToken(KVR_lexicalAnalizer::kPunctuator, ";");
    }
    if (ReadBlockEnd()) SkipUnknownBlock();
    return kNoError;
}
