// The reading side of KVR_kvrSpeaker. Every block is read by one loop (ReadStatements) over
// statement readers; a reader answers kNotThisKeyword when the next word is not its own, so
// the next one is tried, and any other failure makes the loop skip to the statement's ';'.
#include <cstring>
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

using Lex = KVR_lexicalAnalizer;

namespace {

// The words that choose a statement, compared exactly; null ends each list.
const char* const kNetFields[] = {"NUMSAMPLES",     "HEADER",  "CREATION",      "SCREEN",
                                  "WINDOWPOSITION", "BKCOLOR", "SCREENCOMMENT", "USER_PROPERTIES",
                                  "DOCUMENTATION",  "SHOWAS",  nullptr};
const char* const kNodeFields[] = {"TYPE",       "HEADER",           "SCREEN",        "TARGET",
                                   "SUBMODEL",   "USER_PROPERTIES",  "DOCUMENTATION", "PARENTS",
                                   "DEFINITION", "EXTRA_DEFINITION", nullptr};
const char* const kSubmodelFields[] = {"PARENT",  "HEADER",        "SCREEN", "WINDOWPOSITION",
                                       "BKCOLOR", "SCREENCOMMENT", nullptr};

constexpr int kMaxNetShowAs = 3;

bool IsPunctuator(const KVR_token& token, const char* text) {
    return token.text && std::strcmp(token.text, text) == 0;
}

}  // namespace

KVR_kvrSpeaker::KVR_kvrSpeaker(KVR_network* network) : KVR_textSections(network) {}

std::string KVR_kvrSpeaker::TokenText() const {
    if (!token_.text || token_.length <= 0) return std::string();
    return std::string(token_.text, static_cast<size_t>(token_.length));
}

int KVR_kvrSpeaker::ReportAtToken(const char* what) {
    message_ = "ERROR: '" + TokenText() + "' : " + what;
    return ReportError(kSyntaxError, message_.c_str());
}

int KVR_kvrSpeaker::SkipBlock() {
    if (!lexer_) return kOutOfRange;
    long long depth = 0;  // the input decides how deep: no recursion, no overflow
    while (true) {
        if (int status = lexer_->NextToken(token_))
            return Lex::ReportsOwnFailure(status) ? status
                                                  : KVR_errorLog::Instance()->ReportError(status);
        if (token_.kind == Lex::kPunctuator) {
            if (IsPunctuator(token_, "{")) {
                ++depth;
            } else if (IsPunctuator(token_, "}")) {
                // A brace the statement did not open closes the enclosing block: it stays
                // for that block's loop, so the skip never runs on into the next block.
                if (depth == 0) return kNoError;
                --depth;
            } else if (depth == 0 && IsPunctuator(token_, ";")) {
                return kNoError;  // the ';' stays current
            }
        }
        lexer_->Consume();
    }
}

int KVR_kvrSpeaker::SkipPastClosingBrace() {
    long long depth = 1;
    while (depth > 0) {
        if (int status = lexer_->NextToken(token_))
            return Lex::ReportsOwnFailure(status) ? status
                                                  : KVR_errorLog::Instance()->ReportError(status);
        if (token_.kind == Lex::kPunctuator) {
            if (IsPunctuator(token_, "{")) ++depth;
            if (IsPunctuator(token_, "}")) --depth;
        }
        lexer_->Consume();
    }
    return kNoError;
}

bool KVR_kvrSpeaker::NextIsKey(const char* key) {
    if (NextIsIdentifier() != 1) return false;
    const std::string text = TokenText();
    if (text.size() != std::strlen(key)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char a = text[i], b = key[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

int KVR_kvrSpeaker::ReadFile(const char* path) {
    if (!network_) return kOutOfRange;
    int status = OpenLexer(path, 1);
    if (!status && PeekIs("net") == 1) {
        status = ReadNet();
        if (!status) ExpectToken(Lex::kPunctuator, ";");
    }
    // The lexer cannot get past a character it does not know: everything after it is lost,
    // which the read must not answer as a success.
    if (!status && lexer_ && lexer_->LastScanStatus() == kLexicalError) status = kLexicalError;
    CloseLexer();
    return status;
}

int KVR_kvrSpeaker::ReadNet() {
    if (Expect(Lex::kIdentifier, "net")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    std::string id = TokenText();
    MakeValidIdentifier(&id[0]);
    KVR_header* header = network_->Header();
    if (!header) return kOutOfRange;
    if (header->SetId(id.c_str()) != kNoError)
        if (int status = header->SetId("_Unnamed_Network_")) return status;
    if (Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    return ReadStatements([this] { return ReadNetStatement(); });
}

int KVR_kvrSpeaker::ReadNetStatement() {
    if (PeekIsOneOf(kNetFields) == 1) {
        int status = ReadNetField();
        return status == kNotThisKeyword ? ReportAtToken("Unknown Net Field") : status;
    }
    if (PeekIs("node") == 1) return ReadNode();
    if (PeekIs("submodel") == 1) return ReadSubmodel();
    if (PeekIs("OBSERVATION_COST") == 1) return ReadObservationCosts();
    return ReportAtToken("Unknown Net Statement");
}

int KVR_kvrSpeaker::ReadNetField() {
    KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    KVR_submodel* main = submodels ? submodels->GetSubmodel(KVR_network::kMainSubmodel) : nullptr;
    if (!main) return kOutOfRange;
    int value = 0;
    int status = ReadIntField("NUMSAMPLES", value);
    if (status != kNotThisKeyword) {
        if (!status) network_->SetNumSamples(value);
        return status;
    }
    if ((status = ReadHeader(*network_->Header())) != kNotThisKeyword) return status;
    if ((status = ReadCreation()) != kNotThisKeyword) return status;
    if ((status = ReadSubmodelLook(*main)) != kNotThisKeyword) return status;
    if ((status = ReadUserProperties(network_->GetUserProperties())) != kNotThisKeyword)
        return status;
    if ((status = ReadDocumentation(network_->GetDocumentation())) != kNotThisKeyword)
        return status;
    if ((status = ReadIntField("SHOWAS", value)) != kNotThisKeyword) {
        if (!status && value >= 0 && value <= kMaxNetShowAs) network_->SetShowAs(value);
        return status;
    }
    return kNotThisKeyword;
}

// ---- shared blocks ----

int KVR_kvrSpeaker::ReadHeader(KVR_header& header) {
    if (int status = ReadBlockStart("HEADER")) return status;
    return ReadStatements([&] { return ReadHeaderField(header); });
}

int KVR_kvrSpeaker::ReadHeaderField(KVR_header& header) {
    int status = ReadFieldName("ID", Lex::kIdentifier);
    if (status != kNotThisKeyword)
        return status ? status : ReportError(header.SetId(TokenText().c_str()), "Invalid ID");
    if ((status = ReadFieldName("NAME", Lex::kString)) != kNotThisKeyword)
        return status ? status : ReportError(header.SetName(TokenText().c_str()), nullptr);
    if ((status = ReadFieldName("COMMENT", Lex::kString)) != kNotThisKeyword)
        return status ? status : ReportError(header.SetComment(TokenText().c_str()), nullptr);
    return ReportAtToken("Unknown Header Statement");
}

int KVR_kvrSpeaker::ReadCreation() {
    if (int status = ReadBlockStart("CREATION")) return status;
    return ReadStatements([this] { return ReadCreationField(); });
}

int KVR_kvrSpeaker::ReadCreationField() {
    KVR_creation& creation = network_->GetCreation();
    int status = ReadFieldName("CREATOR", Lex::kString);
    if (status != kNotThisKeyword)
        return status ? status : ReportError(creation.SetCreator(TokenText().c_str()), nullptr);
    if ((status = ReadFieldName("CREATED", Lex::kString)) != kNotThisKeyword)
        return status ? status : ReportError(creation.SetCreated(TokenText().c_str()), nullptr);
    if ((status = ReadFieldName("MODIFIED", Lex::kString)) != kNotThisKeyword)
        return status ? status : ReportError(creation.SetModified(TokenText().c_str()), nullptr);
    return ReportAtToken("Unknown Creation Statement");
}

int KVR_kvrSpeaker::ReadScreen(KVR_screenInfo& screen) {
    if (int status = ReadBlockStart("SCREEN")) return status;
    return ReadStatements([&] { return ReadScreenField(screen); });
}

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
    int value = 0;
    for (const IntField& field : kIntFields) {
        if ((status = ReadIntField(field.key, value)) != kNotThisKeyword) {
            if (!status) (screen.*field.set)(value);
            return status;
        }
    }
    struct ArcFlag {
        const char* key;
        int bit;
    };
    static const ArcFlag kArcFlags[] = {{"SHOWINARCS", KVR_screenInfo::kShowInArcs},
                                        {"SHOWOUTARCS", KVR_screenInfo::kShowOutArcs}};
    for (const ArcFlag& flag : kArcFlags) {
        if ((status = ReadBoolField(flag.key, value)) != kNotThisKeyword) {
            if (!status)
                screen.SetArcFlags(value ? screen.GetArcFlags() | flag.bit
                                         : screen.GetArcFlags() & ~flag.bit);
            return status;
        }
    }
    return ReportAtToken("Unknown Screen Information Statement");
}

int KVR_kvrSpeaker::ReadRectangleBlock(const char* key, KVR_rectangle& rectangle) {
    if (int status = ReadBlockStart(key)) return status;
    return ReadStatements([&] { return ReadRectangleField(rectangle); });
}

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

int KVR_kvrSpeaker::ReadUserProperty(KVR_userProperties& properties) {
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string name = TokenText();
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kString, nullptr)) return kSyntaxError;
    const std::string value = TokenText();
    // Added without a value first: a name given again moves to the end, keeping one entry.
    if (int status = properties.AddProperty(name.c_str(), nullptr)) return status;
    return ReportError(
        properties.ChangePropertyValue(properties.FindProperty(name.c_str()), value.c_str()),
        nullptr);
}

int KVR_kvrSpeaker::ReadDocumentation(KVR_documentation& documentation) {
    if (int status = ReadBlockStart("DOCUMENTATION")) return status;
    return ReadStatements([&] { return ReadDocumentationEntry(documentation); });
}

int KVR_kvrSpeaker::ReadDocumentationEntry(KVR_documentation& documentation) {
    if (Expect(Lex::kString, nullptr)) return kSyntaxError;
    const std::string title = TokenText();
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kString, nullptr)) return kSyntaxError;
    const std::string path = TokenText();
    if (int status = documentation.AddDocument(title.c_str(), nullptr))
        return ReportError(status, nullptr);
    return ReportError(
        documentation.SetDocumentPath(documentation.GetNumberOfDocuments() - 1, path.c_str()),
        nullptr);
}

int KVR_kvrSpeaker::ReadScreenComment(KVR_textBoxList& boxes) {
    if (ExpectToken(Lex::kIdentifier, "SCREENCOMMENT")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    // From here on the statement holds a brace of its own: a failure inside reads up to the
    // brace that closes it, so that the skip of the enclosing loop starts outside.
    KVR_intArray coordinates;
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
    if (coordinates.NumItems() < 4)
        return ReportError(kOutOfRange, "ERROR: Wrong Number Of Screen Coordinates");
    KVR_rectangle position(coordinates[0], coordinates[1], coordinates[2], coordinates[3]);
    return ReportError(boxes.AddTextBox(position, text.c_str()), nullptr);
}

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
    const int handle = network_->AddNode(0, id.c_str());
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
    outcomeDocumentIndex_ = 0;
    return ReadStatements([this, handle] { return ReadNodeStatement(handle); });
}

int KVR_kvrSpeaker::ReadNodeStatement(int handle) {
    if (PeekIsOneOf(kNodeFields) != 1) return ReportAtToken("Unknown Node Statement");
    int status = ReadNodeField(handle);
    return status == kNotThisKeyword ? ReportAtToken("Unknown Node Field") : status;
}

int KVR_kvrSpeaker::ReadNodeField(int handle) {
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeInfo* info = node ? node->GetInfo() : nullptr;
    if (!info) return kOutOfRange;
    int status = ReadNodeType(handle);
    if (status != kNotThisKeyword) return status;
    if ((status = ReadHeader(info->GetHeader())) != kNotThisKeyword) return status;
    if ((status = ReadScreen(info->GetScreenInfo())) != kNotThisKeyword) return status;
    int flag = 0;
    if ((status = ReadBoolField("TARGET", flag)) != kNotThisKeyword) {
        // A target is only ever set here, never cleared.
        if (!status && flag) network_->SetTarget(handle);
        return status;
    }
    if ((status = ReadFieldName("SUBMODEL", Lex::kIdentifier)) != kNotThisKeyword)
        return status ? status
                      : ReportError(node->SetSubmodelById(TokenText().c_str()), "Invalid submodel");
    if ((status = ReadUserProperties(info->GetUserProperties())) != kNotThisKeyword) return status;
    if ((status = ReadDocumentation(info->GetDocumentation())) != kNotThisKeyword) return status;
    if ((status = ReadParents(handle)) != kNotThisKeyword) return status;
    if ((status = ReadDefinitionBlock(handle)) != kNotThisKeyword) return status;
    return ReadExtraDefinitionBlock(handle);
}

int KVR_kvrSpeaker::ReadNodeType(int handle) {
    if (int status = ReadFieldName("TYPE", Lex::kIdentifier)) return status;
    std::string word = TokenText();
    noisyOr_ = noisyAnd_ = 0;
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

int KVR_kvrSpeaker::ReadParents(int handle) {
    KVR_stringArray ids;
    if (int status = ReadIdentifierListField("PARENTS", ids)) return status;
    KVR_node* node = network_->GetNode(handle);
    for (int i = 0; i < ids.NumItems(); ++i) {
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
    if (PeekIsOneOf(kSubmodelFields) != 1) return ReportAtToken("Unknown Submodel Statement");
    int status = ReadSubmodelField(handle);
    return status == kNotThisKeyword ? ReportAtToken("Unknown Submodel Field") : status;
}

int KVR_kvrSpeaker::ReadSubmodelField(int handle) {
    KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    KVR_submodel* submodel = submodels ? submodels->GetSubmodel(handle) : nullptr;
    if (!submodel) return kOutOfRange;
    int status = ReadFieldName("PARENT", Lex::kIdentifier);
    if (status != kNotThisKeyword) {
        if (status) return status;
        const std::string id = TokenText();
        const int parent = submodels->FindSubmodel(id.c_str());
        status = parent < 0 ? parent : submodels->MoveSubmodel(handle, parent);
        message_ = "ERROR: (\"" + id + "\") : Unknown Submodel";
        return ReportError(status, message_.c_str());
    }
    if ((status = ReadHeader(submodel->GetHeader())) != kNotThisKeyword) return status;
    return ReadSubmodelLook(*submodel);
}

// ---- observation costs ----

int KVR_kvrSpeaker::ReadObservationCosts() {
    if (int status = ReadBlockStart("OBSERVATION_COST")) return status;
    return ReadStatements([this] { return ReadCostNode(); });
}

int KVR_kvrSpeaker::ReadCostNode() {
    if (ExpectToken(Lex::kIdentifier, "node")) return ReportAtToken("Unknown Cost Statement");
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string id = TokenText();
    const int handle = network_->FindNode(id.c_str());
    if (handle < 0) {
        message_ = "ERROR: Couldn't Find Node (\"" + id + "\")";
        return ReportError(handle, message_.c_str());
    }
    if (ExpectToken(Lex::kPunctuator, "{")) return kSyntaxError;
    return ReadStatements([this, handle] { return ReadCostStatement(handle); });
}

int KVR_kvrSpeaker::ReadCostStatement(int handle) {
    KVR_stringArray ids;
    int status = ReadIdentifierListField("PARENTS", ids);
    if (status != kNotThisKeyword) {
        if (status) return status;
        KVR_node* node = network_->GetNode(handle);
        for (int i = 0; i < ids.NumItems(); ++i) {
            status = network_->AddArc(network_->FindNode(ids[i]), handle, KVR_network::kCostArc);
            if (status) {
                message_ = std::string("ERROR: Couldn't add cost arc from node [") + ids[i] +
                           "] to node [" + (node && node->GetId() ? node->GetId() : "") + "]";
                ReportError(status, message_.c_str());
            }
        }
        return kNoError;
    }
    KVR_doubleArray costs;
    if ((status = ReadDoubleListField("COSTS", costs)) != kNotThisKeyword)
        return status ? status : ReadCosts(handle, costs);
    return ReportAtToken("Unknown Cost Statement");
}
