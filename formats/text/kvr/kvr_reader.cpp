// The reading side of KVR_kvrSpeaker. Every block is read by one loop (ReadStatements) over
// its statements; the net, node, submodel, definition and cost blocks pick each statement's
// reader from their table of (keyword, reader) rows, the record blocks (header, screen,
// rectangle, ...) try their fields in turn. A reader answers kNotThisKeyword when the next
// word is not its own, and any other failure makes the loop skip to the statement's ';'.
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/creation.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/text_box_list.h"
#include "core/records/user_properties.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "formats/text/number_text.h"
#include "formats/text/statement_reader.h"

using Lex = KVR_lexicalAnalizer;
using vorne::KeywordMatch;

namespace {

// The net, node and submodel blocks compare their keywords exactly (KeywordMatch::kAsWord),
// while every field reader matches its own key without regard to case: "numsamples" is no
// net statement, and a quoted "HEADER" is an unknown field.
using NetTable = vorne::StatementTable<KVR_kvrSpeaker>;
using HandleTable = vorne::StatementTable<KVR_kvrSpeaker, int>;

// Highest SHOWAS value the net takes. A node's SHOWAS has its own limit, 4, kept with the reader
// of the extra definition.
constexpr int kMaxNetShowAs = 3;

}  // namespace

KVR_kvrSpeaker::KVR_kvrSpeaker(KVR_network* network) : KVR_textSections(network) {}

int KVR_kvrSpeaker::SkipBlock() {
    return SkipStatement();
}

// The first failure wins: each later step runs only while status is still zero. A file that opens
// but does not begin with net leaves the network untouched and, unless the lexer stopped at an
// unknown character, still answers 0.
int KVR_kvrSpeaker::ReadFile(const char* path) {
    if (!network_) return kOutOfRange;
    int status = OpenLexer(path, 1);
    // Only the answer 1 counts as a match. The word is merely peeked at, so ReadNet can consume it
    // again as its own first token.
    const bool isNet = !status && PeekIs("net") == 1;
    if (isNet) status = ReadNet();
    // The lexer cannot get past a character it does not know: whatever came after it is lost,
    // which the read must not answer as a success.
    if (!status && lexer_ && lexer_->LastScanStatus() == kLexicalError) status = kLexicalError;
    // Only the net block's ';' is left to read; nothing after the block counts, so a character
    // the lexer does not know in its place loses nothing.
    if (!status && isNet) ExpectToken(Lex::kPunctuator, ";");
    // No step after OpenLexer returns early, so the lexer is closed on failures too, including a
    // failed opening. A new step must keep to status and not return on its own.
    CloseLexer();
    return status;
}

// Reads "net", an identifier, "{" and the statements. The ';' after the closing brace is left to
// ReadFile, which has to check the lexer's state before it asks for another token.
int KVR_kvrSpeaker::ReadNet() {
    if (Expect(Lex::kIdentifier, "net")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    std::string id = TokenText();
    // Works in place on the local copy, so the token itself stays as it was read.
    MakeValidIdentifier(&id[0]);
    KVR_header* header = network_->Header();
    if (!header) return kOutOfRange;
    // An id that the header refuses even after the clean-up does not stop the read: the network
    // gets a fixed name instead. Only a refusal of that name too ends it.
    if (header->SetId(id.c_str()) != kNoError)
        if (int status = header->SetId("_Unnamed_Network_")) return status;
    if (Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    return ReadStatements([this] { return ReadNetStatement(); });
}

// A row only picks the reader; the keyword is still unread when the reader starts, and the reader
// matches it again itself. That is why several keys can share one reader, as the four look
// keywords share ReadMainLook, and why a new row needs a reader that knows the row's key.
int KVR_kvrSpeaker::ReadNetStatement() {
    static const NetTable::Row kFields[] = {
        {"NUMSAMPLES", &KVR_kvrSpeaker::ReadNumSamples},
        {"HEADER", &KVR_kvrSpeaker::ReadNetHeader},
        {"CREATION", &KVR_kvrSpeaker::ReadCreation},
        {"SCREEN", &KVR_kvrSpeaker::ReadMainLook},
        {"WINDOWPOSITION", &KVR_kvrSpeaker::ReadMainLook},
        {"BKCOLOR", &KVR_kvrSpeaker::ReadMainLook},
        {"SCREENCOMMENT", &KVR_kvrSpeaker::ReadMainLook},
        {"USER_PROPERTIES", &KVR_kvrSpeaker::ReadNetUserProperties},
        {"DOCUMENTATION", &KVR_kvrSpeaker::ReadNetDocumentation},
        {"SHOWAS", &KVR_kvrSpeaker::ReadNetShowAs}};
    // A block whose keyword comes in another form than a plain word is skipped in silence.
    static const NetTable::Row kBlocks[] = {
        {"node", &KVR_kvrSpeaker::ReadNode},
        {"submodel", &KVR_kvrSpeaker::ReadSubmodel},
        {"OBSERVATION_COST", &KVR_kvrSpeaker::ReadObservationCosts}};
    // The null message matters: a plain word that is no field must come back as kNotThisKeyword
    // without a log entry, because it may still be a block. The word node, for example, fails here
    // and is found in the block table; numsamples fails in both and is reported once, by the
    // second.
    static const NetTable kFieldTable(kFields, KeywordMatch::kAsWord, nullptr, "Unknown Net Field");
    static const NetTable kBlockTable(kBlocks, KeywordMatch::kAsWord, "Unknown Net Statement",
                                      nullptr);
    const int status = kFieldTable.ReadStatement(*this);
    return status == kNotThisKeyword ? kBlockTable.ReadStatement(*this) : status;
}

int KVR_kvrSpeaker::ReadNumSamples() {
    int value = 0;
    const int status = ReadIntField("NUMSAMPLES", value);
    if (!status) network_->SetNumSamples(value);
    return status;
}

int KVR_kvrSpeaker::ReadNetHeader() {
    KVR_header* header = network_->Header();
    return header ? ReadHeader(*header) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadMainLook() {
    // The net has no look of its own. SCREEN, WINDOWPOSITION, BKCOLOR and SCREENCOMMENT at net
    // level are stored in the main submodel, through the same reader that serves the submodel
    // blocks.
    KVR_submodel* main = SubmodelOf(KVR_network::kMainSubmodel);
    return main ? ReadSubmodelLook(*main) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadNetUserProperties() {
    return ReadUserProperties(network_->GetUserProperties());
}

int KVR_kvrSpeaker::ReadNetDocumentation() {
    return ReadDocumentation(network_->GetDocumentation());
}

int KVR_kvrSpeaker::ReadNetShowAs() {
    int value = 0;
    const int status = ReadIntField("SHOWAS", value);
    // A number outside the range is dropped without a message and the statement still counts as
    // read: SHOWAS = 7 answers 0 and the network keeps its former value.
    if (!status && value >= 0 && value <= kMaxNetShowAs) network_->SetShowAs(value);
    return status;
}

// ---- shared blocks ----

int KVR_kvrSpeaker::ReadHeader(KVR_header& header) {
    // Shared by the net, its nodes and its submodels; the caller passes the header to fill. Fields
    // that do not occur in the block keep the values they had.
    if (int status = ReadBlockStart("HEADER")) return status;
    return ReadStatements([&] { return ReadHeaderField(header); });
}

int KVR_kvrSpeaker::ReadHeaderField(KVR_header& header) {
    // One row per field: kind is the token kind the value must have, so ID takes a bare identifier
    // while NAME and COMMENT need a quoted string. refused is the text logged when the setter says
    // no; null leaves the wording to the error code.
    struct TextField {
        const char* key;
        int kind;
        int (KVR_header::*set)(const char*);
        const char* refused;
    };
    static const TextField kFields[] = {
        {"ID", Lex::kIdentifier, &KVR_header::SetId, "Invalid ID"},
        {"NAME", Lex::kString, &KVR_header::SetName, nullptr},
        {"COMMENT", Lex::kString, &KVR_header::SetComment, nullptr}};
    for (const TextField& field : kFields) {
        const int status = ReadFieldName(field.key, field.kind);
        // Any answer but kNotThisKeyword means the key was this row's, so the search ends even if
        // the value was bad. ReportError also receives a zero status and hands it back, which
        // makes a successful set the result of the whole call.
        if (status != kNotThisKeyword)
            return status ? status
                          : ReportError((header.*field.set)(TokenText().c_str()), field.refused);
    }
    // Reached only when no row's key matched. The answer is a reported failure rather than
    // kNotThisKeyword, since nobody further up could know the word.
    return ReportAtToken("Unknown Header Statement");
}

int KVR_kvrSpeaker::ReadCreation() {
    if (int status = ReadBlockStart("CREATION")) return status;
    return ReadStatements([this] { return ReadCreationField(); });
}

int KVR_kvrSpeaker::ReadCreationField() {
    struct TextField {
        const char* key;
        int (KVR_creation::*set)(const char*);
    };
    static const TextField kFields[] = {{"CREATOR", &KVR_creation::SetCreator},
                                        {"CREATED", &KVR_creation::SetCreated},
                                        {"MODIFIED", &KVR_creation::SetModified}};
    // The creation record belongs to the network, so there is one for the whole file; a field
    // given twice is set twice and the later text is the one handed over last.
    KVR_creation& creation = network_->GetCreation();
    for (const TextField& field : kFields) {
        const int status = ReadFieldName(field.key, Lex::kString);
        if (status != kNotThisKeyword)
            return status ? status
                          : ReportError((creation.*field.set)(TokenText().c_str()), nullptr);
    }
    return ReportAtToken("Unknown Creation Statement");
}

int KVR_kvrSpeaker::ReadScreen(KVR_screenInfo& screen) {
    if (int status = ReadBlockStart("SCREEN")) return status;
    return ReadStatements([&] { return ReadScreenField(screen); });
}

// Tries the nested POSITION block first, then the integer fields, then the two flags. Each attempt
// that answers kNotThisKeyword leaves the word for the next one, so the order of the groups does
// not matter as long as their keys differ.
int KVR_kvrSpeaker::ReadScreenField(KVR_screenInfo& screen) {
    int status = ReadRectangleBlock("POSITION", screen.GetPosition());
    if (status != kNotThisKeyword) return status;
    struct IntField {
        const char* key;
        void (KVR_screenInfo::*set)(int);
    };
    static const IntField kIntFields[] = {{"COLOR", &KVR_screenInfo::SetColor},
                                          {"SELCOLOR", &KVR_screenInfo::SetSelColor},
                                          {"FONT", &KVR_screenInfo::SetFont},
                                          {"FONTCOLOR", &KVR_screenInfo::SetFontColor},
                                          {"BORDERTHICKNESS", &KVR_screenInfo::SetBorderThickness},
                                          {"BORDERCOLOR", &KVR_screenInfo::SetBorderColor}};
    // Shared by the integer and the flag loop; it is used only after a read that succeeded, so a
    // leftover from an earlier attempt never reaches a setter.
    int value = 0;
    for (const IntField& field : kIntFields) {
        if ((status = ReadIntField(field.key, value)) != kNotThisKeyword) {
            if (!status) (screen.*field.set)(value);
            return status;
        }
    }
    // SHOWINARCS and SHOWOUTARCS are separate statements in the file but bits of one flag word in
    // memory.
    struct ArcFlag {
        const char* key;
        int bit;
    };
    static const ArcFlag kArcFlags[] = {{"SHOWINARCS", KVR_screenInfo::kShowInArcs},
                                        {"SHOWOUTARCS", KVR_screenInfo::kShowOutArcs}};
    for (const ArcFlag& flag : kArcFlags) {
        if ((status = ReadBoolField(flag.key, value)) != kNotThisKeyword) {
            // Changes just this flag's bit in the word as it stands now. With both bits set, a
            // false SHOWINARCS clears its own and leaves SHOWOUTARCS, so the two may come in
            // either order and a missing one keeps its earlier setting.
            if (!status)
                screen.SetArcFlags(value ? screen.GetArcFlags() | flag.bit
                                         : screen.GetArcFlags() & ~flag.bit);
            return status;
        }
    }
    return ReportAtToken("Unknown Screen Information Statement");
}

// The key is a parameter because the same block form appears as POSITION inside a screen and as
// WINDOWPOSITION of a submodel. A word other than key answers kNotThisKeyword, which both callers
// use to go on to their next field.
int KVR_kvrSpeaker::ReadRectangleBlock(const char* key, KVR_rectangle& rectangle) {
    if (int status = ReadBlockStart(key)) return status;
    return ReadStatements([&] { return ReadRectangleField(rectangle); });
}

// Each number is stored as soon as it is read, not when the block is complete. If WIDTH cannot be
// read, the rectangle keeps its old width and still takes the other three numbers.
int KVR_kvrSpeaker::ReadRectangleField(KVR_rectangle& rectangle) {
    struct IntField {
        const char* key;
        void (KVR_rectangle::*set)(int);
    };
    static const IntField kFields[] = {{"CENTER_X", &KVR_rectangle::SetCenterX},
                                       {"CENTER_Y", &KVR_rectangle::SetCenterY},
                                       {"WIDTH", &KVR_rectangle::SetWidth},
                                       {"HEIGHT", &KVR_rectangle::SetHeight}};
    int value = 0;
    for (const IntField& field : kFields) {
        int status = ReadIntField(field.key, value);
        if (status != kNotThisKeyword) {
            if (!status) (rectangle.*field.set)(value);
            return status;
        }
    }
    return ReportAtToken("Unknown Rectangle Statement");
}

int KVR_kvrSpeaker::ReadUserProperties(KVR_userProperties& properties) {
    if (int status = ReadBlockStart("USER_PROPERTIES")) return status;
    return ReadStatements([&] { return ReadUserProperty(properties); });
}

// Here the word before "=" is data: the name of a property, free for the user to choose. So there
// is no key table and no unknown-statement message; a token that is no identifier is simply a
// syntax error.
int KVR_kvrSpeaker::ReadUserProperty(KVR_userProperties& properties) {
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    // Copied at once, because TokenText gives the current token and the next Expect moves on. The
    // same holds for the value below.
    const std::string name = TokenText();
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kString, nullptr)) return kSyntaxError;
    const std::string value = TokenText();
    // Added without a value first: a name given again moves to the end, keeping one entry.
    if (int status = properties.AddProperty(name.c_str(), nullptr)) return status;
    // The index is looked up by name only after AddProperty, since adding a repeated name moves
    // its entry to the end and an index taken earlier could point to another property.
    return ReportError(
        properties.ChangePropertyValue(properties.FindProperty(name.c_str()), value.c_str()),
        nullptr);
}

int KVR_kvrSpeaker::ReadDocumentation(KVR_documentation& documentation) {
    if (int status = ReadBlockStart("DOCUMENTATION")) return status;
    return ReadStatements([&] { return ReadDocumentationEntry(documentation); });
}

// An entry is "title" = "path", both quoted. Unlike a property name, the title is a string, so it
// may hold blanks.
int KVR_kvrSpeaker::ReadDocumentationEntry(KVR_documentation& documentation) {
    if (Expect(Lex::kString, nullptr)) return kSyntaxError;
    const std::string title = TokenText();
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kString, nullptr)) return kSyntaxError;
    const std::string path = TokenText();
    if (int status = documentation.AddDocument(title.c_str(), nullptr))
        return ReportError(status, nullptr);
    // AddDocument is relied on to append: the path goes to the last document, which after the
    // third entry is index 2. Adding and setting the path must therefore stay next to each other.
    return ReportError(
        documentation.SetDocumentPath(documentation.GetNumberOfDocuments() - 1, path.c_str()),
        nullptr);
}

int KVR_kvrSpeaker::ReadScreenComment(KVR_textBoxList& boxes) {
    if (ExpectToken(Lex::kIdentifier, "SCREENCOMMENT")) return kNotThisKeyword;
    // No brace is open yet if one of these two fails, so a plain return is enough and the
    // enclosing loop can skip to the ';' itself.
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    // From here on the statement holds a brace of its own: a failure inside reads up to the
    // brace that closes it, so that the skip of the enclosing loop starts outside.
    KVR_intArray coordinates;
    // The steps are chained through status, so after the first failure nothing more is read. The
    // text taken below them is the comment's own only if all three succeeded, and it is not used
    // before that has been checked.
    int status = ReadIntList(coordinates);
    if (!status) status = Expect(Lex::kPunctuator, ",");
    if (!status) status = Expect(Lex::kString, nullptr);
    const std::string text = TokenText();
    if (status) {
        SkipPastClosingBrace();
        return status;
    }
    if (Expect(Lex::kPunctuator, "}")) {
        SkipPastClosingBrace();
        return kSyntaxError;
    }
    // Checked only after the closing brace has been read, so no brace is left to skip. Four
    // numbers are the minimum: with three the comment is refused, with five the fifth is ignored.
    if (coordinates.NumItems() < 4)
        return ReportError(kOutOfRange, "ERROR: Wrong Number Of Screen Coordinates");
    KVR_rectangle position(coordinates[0], coordinates[1], coordinates[2], coordinates[3]);
    return ReportError(boxes.AddTextBox(position, text.c_str()), nullptr);
}

// Serves the main submodel and the declared ones. When no key fits it answers kNotThisKeyword and
// reports nothing, because the tables of the calling blocks let only these four keywords through.
int KVR_kvrSpeaker::ReadSubmodelLook(KVR_submodel& submodel) {
    int status = ReadScreen(submodel.GetScreenInfo());
    if (status != kNotThisKeyword) return status;
    if ((status = ReadRectangleBlock("WINDOWPOSITION", submodel.GetWindowPosition())) !=
        kNotThisKeyword)
        return status;
    int color = 0;
    if ((status = ReadIntField("BKCOLOR", color)) != kNotThisKeyword) {
        if (!status) submodel.SetBackgroundColor(color);
        return status;
    }
    return ReadScreenComment(submodel.GetTextBoxes());
}

// ---- nodes ----

int KVR_kvrSpeaker::ReadNode() {
    if (ExpectToken(Lex::kIdentifier, "node")) return kNotThisKeyword;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string id = TokenText();
    // The node exists from here on, but it has no definition until its TYPE statement has been
    // read. Statements that need one have to come after TYPE.
    const int handle = network_->AddNode(0, id.c_str());
    // A negative handle is the error code itself, which is why it goes to ReportError as the
    // status.
    if (handle < 0) {
        message_ = "ERROR: Couldn't Create Node (\"" + id + "\")";
        return ReportError(handle, message_.c_str());
    }
    if (int status = ExpectToken(Lex::kPunctuator, "{")) {
        // Whatever stands between the identifier and the block (a stray word, a NUL byte
        // read as a separator) costs the node; the user learns where.
        network_->DeleteNode(handle);
        if (Lex::ReportsOwnFailure(status)) return status;
        return ReportAtToken(("'{' expected: node \"" + id + "\" dropped").c_str());
    }
    // Both members belong to the node being read and must start afresh. If the index stayed at 3
    // after a node with three documented outcomes, the next node's first DOCUMENTATION block would
    // miss outcome 0; if typeRead_ stayed set, a DEFINITION ahead of TYPE would be skipped
    // silently instead of reported.
    outcomeDocumentIndex_ = 0;
    typeRead_ = false;
    return ReadStatements([this, handle] { return ReadNodeStatement(handle); });
}

// The table accepts the statements in any order, but their readers do not: PARENTS, DEFINITION and
// EXTRA_DEFINITION work on what TYPE has created. The readers get the handle and look the node up
// themselves, so no pointer is kept across statements.
int KVR_kvrSpeaker::ReadNodeStatement(int handle) {
    static const HandleTable::Row kRows[] = {
        {"TYPE", &KVR_kvrSpeaker::ReadNodeType},
        {"HEADER", &KVR_kvrSpeaker::ReadNodeHeader},
        {"SCREEN", &KVR_kvrSpeaker::ReadNodeScreen},
        {"TARGET", &KVR_kvrSpeaker::ReadTarget},
        {"SUBMODEL", &KVR_kvrSpeaker::ReadNodeSubmodel},
        {"USER_PROPERTIES", &KVR_kvrSpeaker::ReadNodeUserProperties},
        {"DOCUMENTATION", &KVR_kvrSpeaker::ReadNodeDocumentation},
        {"PARENTS", &KVR_kvrSpeaker::ReadParents},
        {"DEFINITION", &KVR_kvrSpeaker::ReadDefinitionBlock},
        {"EXTRA_DEFINITION", &KVR_kvrSpeaker::ReadExtraDefinitionBlock}};
    static const HandleTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Node Statement",
                                    "Unknown Node Field");
    return kTable.ReadStatement(*this, handle);
}

// Null both for a handle without a node and for a node without info; the four readers below turn
// either into kOutOfRange before they read anything.
KVR_nodeInfo* KVR_kvrSpeaker::InfoOf(int handle) const {
    KVR_node* node = network_->GetNode(handle);
    return node ? node->GetInfo() : nullptr;
}

int KVR_kvrSpeaker::ReadNodeHeader(int handle) {
    KVR_nodeInfo* info = InfoOf(handle);
    return info ? ReadHeader(info->GetHeader()) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadNodeScreen(int handle) {
    KVR_nodeInfo* info = InfoOf(handle);
    return info ? ReadScreen(info->GetScreenInfo()) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadNodeUserProperties(int handle) {
    KVR_nodeInfo* info = InfoOf(handle);
    return info ? ReadUserProperties(info->GetUserProperties()) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadNodeDocumentation(int handle) {
    KVR_nodeInfo* info = InfoOf(handle);
    return info ? ReadDocumentation(info->GetDocumentation()) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadTarget(int handle) {
    int flag = 0;
    const int status = ReadBoolField("TARGET", flag);
    // A target is only ever set here, never cleared.
    if (!status && flag) network_->SetTarget(handle);
    return status;
}

int KVR_kvrSpeaker::ReadNodeSubmodel(int handle) {
    if (int status = ReadFieldName("SUBMODEL", Lex::kIdentifier)) return status;
    // The node is used unchecked: the handle must be that of a live node, as it is when ReadNode
    // passes the one it has just added. ReadNodeType and ReadParents depend on the same.
    return ReportError(network_->GetNode(handle)->SetSubmodelById(TokenText().c_str()),
                       "Invalid submodel");
}

int KVR_kvrSpeaker::ReadNodeType(int handle) {
    if (int status = ReadFieldName("TYPE", Lex::kIdentifier)) return status;
    std::string word = TokenText();
    // Cleared at each TYPE, since the flags outlive the node. Otherwise a NOISY_MAX node that
    // follows a NOISY_OR one would have its PROBABILITIES taken as noisy-OR numbers.
    noisyOr_ = noisyAnd_ = 0;
    // Set before the type change is tried, so it also holds for a word that ChangeTypeByName
    // refuses. The definition blocks of such a node are then passed over without a further
    // message.
    typeRead_ = true;
    // Noisy-OR and noisy-AND are noisy-MAX nodes whose numbers come in another form; only
    // the PROBABILITIES statement of the same node looks at which one was said.
    if (word == "NOISY_OR") {
        noisyOr_ = 1;
        word = "NOISY_MAX";
    } else if (word == "NOISY_AND") {
        noisyAnd_ = 1;
        word = "NOISY_MAX";
    }
    return ReportError(network_->GetNode(handle)->ChangeTypeByName(word.c_str()), nullptr);
}

// Adds one arc per listed parent, in list order. A parent that fails is logged and the rest are
// still tried: for (A, X, B) with X unknown, A and B get their arcs. The statement itself then
// counts as read.
int KVR_kvrSpeaker::ReadParents(int handle) {
    KVR_stringArray ids;
    if (int status = ReadIdentifierListField("PARENTS", ids)) return status;
    KVR_node* node = network_->GetNode(handle);
    for (int i = 0; i < ids.NumItems(); ++i) {
        // The search covers the nodes read so far, so a parent has to be declared ahead of its
        // child in the file. An id that is not found leads to a null parentNode and from there to
        // kOutOfRange.
        const int parent = network_->FindNode(ids[i]);
        KVR_node* parentNode = network_->GetNode(parent);
        // Before TYPE (of either end) there is no definition to take the arc; the network is
        // not asked then.
        int status = kWrongNodeType;
        if (!parentNode)
            status = kOutOfRange;
        else if (node->GetDefinition() && parentNode->GetDefinition())
            status = network_->AddArc(parent, handle, KVR_network::kNormalArc);
        if (status) {
            // The id is tested because appending a null char pointer to a std::string is
            // undefined; a node without one shows as empty brackets.
            message_ = std::string("ERROR: Couldn't add arc from node [") + ids[i] + "] to node [" +
                       (node->GetId() ? node->GetId() : "") + "]";
            ReportError(status, message_.c_str());
        }
    }
    return kNoError;
}

// ---- submodels ----

int KVR_kvrSpeaker::ReadSubmodel() {
    if (ExpectToken(Lex::kIdentifier, "submodel")) return kNotThisKeyword;
    if (ExpectToken(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string id = TokenText();
    KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    // Every submodel starts directly under the main one; a PARENT statement in its block moves it
    // later. Without that statement it stays there.
    const int handle =
        submodels ? submodels->AddSubmodel(KVR_network::kMainSubmodel, id.c_str()) : kOutOfRange;
    if (handle < 0) {
        message_ = "ERROR: Couldn't Create Submodel (\"" + id + "\")";
        return ReportError(handle, message_.c_str());
    }
    if (ExpectToken(Lex::kPunctuator, "{")) return kSyntaxError;
    return ReadStatements([this, handle] { return ReadSubmodelStatement(handle); });
}

int KVR_kvrSpeaker::ReadSubmodelStatement(int handle) {
    static const HandleTable::Row kRows[] = {
        {"PARENT", &KVR_kvrSpeaker::ReadSubmodelParent},
        {"HEADER", &KVR_kvrSpeaker::ReadSubmodelHeader},
        {"SCREEN", &KVR_kvrSpeaker::ReadLookOfSubmodel},
        {"WINDOWPOSITION", &KVR_kvrSpeaker::ReadLookOfSubmodel},
        {"BKCOLOR", &KVR_kvrSpeaker::ReadLookOfSubmodel},
        {"SCREENCOMMENT", &KVR_kvrSpeaker::ReadLookOfSubmodel}};
    static const HandleTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Submodel Statement",
                                    "Unknown Submodel Field");
    return kTable.ReadStatement(*this, handle);
}

// Null when the network has no submodel handler as well as when the handle names no submodel, so
// one test by the caller covers both.
KVR_submodel* KVR_kvrSpeaker::SubmodelOf(int handle) const {
    KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    return submodels ? submodels->GetSubmodel(handle) : nullptr;
}

int KVR_kvrSpeaker::ReadSubmodelParent(int handle) {
    if (!SubmodelOf(handle)) return kOutOfRange;
    if (int status = ReadFieldName("PARENT", Lex::kIdentifier)) return status;
    // Needs no null test: SubmodelOf found the submodel through this same handler at the top of
    // the method.
    KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    const std::string id = TokenText();
    // Only submodels known by now can be found, so an enclosing submodel has to come earlier in
    // the file than the one that names it as PARENT.
    const int parent = submodels->FindSubmodel(id.c_str());
    const int status = parent < 0 ? parent : submodels->MoveSubmodel(handle, parent);
    // Built before the outcome is looked at; on success ReportError gets a zero status and the
    // text goes unused.
    message_ = "ERROR: (\"" + id + "\") : Unknown Submodel";
    return ReportError(status, message_.c_str());
}

int KVR_kvrSpeaker::ReadSubmodelHeader(int handle) {
    KVR_submodel* submodel = SubmodelOf(handle);
    return submodel ? ReadHeader(submodel->GetHeader()) : kOutOfRange;
}

int KVR_kvrSpeaker::ReadLookOfSubmodel(int handle) {
    KVR_submodel* submodel = SubmodelOf(handle);
    return submodel ? ReadSubmodelLook(*submodel) : kOutOfRange;
}

// ---- observation costs ----

int KVR_kvrSpeaker::ReadObservationCosts() {
    static const NetTable::Row kRows[] = {{"node", &KVR_kvrSpeaker::ReadCostNode}};
    // Keywords in the cost blocks match without regard to case, unlike those of the net, node and
    // submodel blocks: NODE is accepted here but is an unknown statement at net level.
    static const NetTable kTable(kRows, KeywordMatch::kAnyCase, "Unknown Cost Statement",
                                 "Unknown Cost Statement");
    if (int status = ReadBlockStart("OBSERVATION_COST")) return status;
    // ReadBlock runs the table over all statements up to the end of the block, so no separate
    // statement method is needed as it is for the node block.
    return kTable.ReadBlock(*this);
}

int KVR_kvrSpeaker::ReadCostNode() {
    if (ExpectToken(Lex::kIdentifier, "node")) return kNotThisKeyword;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string id = TokenText();
    // This block adds costs to nodes that already exist and creates none, so it must follow the
    // declarations of the nodes it names.
    const int handle = network_->FindNode(id.c_str());
    if (handle < 0) {
        message_ = "ERROR: Couldn't Find Node (\"" + id + "\")";
        return ReportError(handle, message_.c_str());
    }
    if (ExpectToken(Lex::kPunctuator, "{")) return kSyntaxError;
    // PARENTS should stand ahead of COSTS. ReadCosts fits its numbers to the cost table as it is
    // at that moment: with one cell and three numbers, the last two are dropped.
    static const HandleTable::Row kRows[] = {{"PARENTS", &KVR_kvrSpeaker::ReadCostParents},
                                             {"COSTS", &KVR_kvrSpeaker::ReadCosts}};
    static const HandleTable kTable(kRows, KeywordMatch::kAnyCase, "Unknown Cost Statement",
                                    "Unknown Cost Statement");
    return kTable.ReadBlock(*this, handle);
}

// Works like ReadParents but adds cost arcs, and looks at neither end's definition first: the
// result of FindNode goes straight to AddArc, whose status decides. A refused arc is logged and
// the remaining ids are still tried.
int KVR_kvrSpeaker::ReadCostParents(int handle) {
    KVR_stringArray ids;
    if (int status = ReadIdentifierListField("PARENTS", ids)) return status;
    KVR_node* node = network_->GetNode(handle);
    for (int i = 0; i < ids.NumItems(); ++i) {
        const int status =
            network_->AddArc(network_->FindNode(ids[i]), handle, KVR_network::kCostArc);
        if (status) {
            // Here the node pointer is tested along with its id, since it serves only to word the
            // message.
            message_ = std::string("ERROR: Couldn't add cost arc from node [") + ids[i] +
                       "] to node [" + (node && node->GetId() ? node->GetId() : "") + "]";
            ReportError(status, message_.c_str());
        }
    }
    return kNoError;
}
