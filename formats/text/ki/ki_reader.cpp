// The reading side of KVR_kiSpeaker. Three blocks follow the network's name: kb (settings,
// of which only NOTES is kept), nodes (the declarations, which create the nodes) and network
// (the bodies, which add the arcs and the numbers). Statements end with ';' and a failing one
// is skipped to its ';'; items that are brace blocks of their own (declarations, states,
// bodies) are skipped through their block.
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/tables/cpt.h"
#include "formats/regular_file.h"
#include "formats/text/ki/ki_speaker.h"
#include "formats/text/number_text.h"

using Lex = KVR_lexicalAnalizer;
using vorne::KeywordMatch;

namespace {

using NodeTable = vorne::StatementTable<KVR_kiSpeaker, int&>;
using StateTable = vorne::StatementTable<KVR_kiSpeaker, int, int>;
using BodyTable = vorne::StatementTable<KVR_kiSpeaker, int>;

// The two constants go together: kLastDecimal is ten to the power of minus kDecimalsKept.
// RoundColumns rounds by the first and judges a leftover error by the second, so a change to one
// needs the same change in the other.
constexpr int kDecimalsKept = 5;
constexpr double kLastDecimal = 1e-5;  // one unit in the last decimal kept

// The observation cost and the diagnostic record of from, given to the node to at handle:
// both hold the handle of their node, which must now be the new one.
void CopyCostAndExtra(KVR_network& network, const KVR_node& from, KVR_node& to, int handle) {
    // The cost is copied only where both nodes have one, since nothing here creates it. The handle
    // is set after the copy, so that whatever the copy brought along cannot replace the new one.
    if (to.GetCost() && from.GetCost()) {
        to.GetCost()->Copy(*from.GetCost());
        to.GetCost()->SetHandle(&network, handle);
    }
    // The record is created on the target only when the source has one, so a node without
    // diagnostic data does not gain an empty record here.
    if (from.GetExtraDefinition() && to.CreateExtraDefinition() == kNoError) {
        to.GetExtraDefinition()->Assign(*from.GetExtraDefinition());
        to.GetExtraDefinition()->SetHandle(&network, handle);
    }
}

}  // namespace

KVR_kiSpeaker::KVR_kiSpeaker(KVR_network* network) : KVR_textSections(network) {
    // Keywords are compared without regard to case, and the code relies on it: the statement table
    // lists TYPE, POSITION and COST, while their readers ask for "type", "position" and "cost".
    SetCaseSensitive(0);
}

// Gives the fields of this format their shape: a name, a colon and a value of the given token
// kind. On success the value is the current token, which callers fetch with TokenText. The answer
// kNotThisKeyword means another key may be tried on the same input.
int KVR_kiSpeaker::ReadFieldName(const char* name, int valueKind) {
    return ReadColonField(name, valueKind);
}

// ReadFunction asks for a ';' straight after this call, so the skip has to stop in front of the
// semicolon and leave it unread.
int KVR_kiSpeaker::SkipBlock() {
    return SkipStatement();
}

KVR_nodeDefinition* KVR_kiSpeaker::DefinitionOf(int handle) const {
    KVR_node* node = network_->GetNode(handle);
    return node ? node->GetDefinition() : nullptr;
}

// Creates the record on demand, so a field reader can write to it whichever field of the node
// comes first. Null means that the node does not exist or that the record could not be made; the
// field readers answer both with kOutOfMemory.
KVR_extraDefinition* KVR_kiSpeaker::ExtraOf(int handle) {
    KVR_node* node = network_->GetNode(handle);
    if (!node || node->CreateExtraDefinition() != kNoError) return nullptr;
    return node->GetExtraDefinition();
}

// Opens the file, reads the network if the first word is "diagnostic", and tidies the numbers and
// names once the read has succeeded. Errors inside single statements are logged on the way and
// mostly do not show in the status; it reports a file that cannot be opened, a broken heading or
// an unknown character.
int KVR_kiSpeaker::ReadFile(const char* path) {
    if (!network_) return kOutOfRange;
    int status = OpenLexer(path, 1);
    // The budget of outcomes for the whole file: a fixed floor plus an amount for each byte.
    // ReadStates draws on it, so it has to be set before the first declaration is read.
    outcomesLeft_ = vorne::kCountedOutcomesFloor +
                    vorne::kCountedOutcomesPerByte * vorne::FileByteCount(path);
    // An empty file is an empty network, as is one that starts with another word.
    if (status == kEndOfFileWhileReading) status = kNoError;
    if (!status && PeekIs("diagnostic") == 1) status = ReadDiagnosticNetwork();
    // The lexer cannot get past a character it does not know: what follows it is lost, which
    // the read must not answer as a success.
    if (!status && lexer_ && lexer_->LastScanStatus() == kLexicalError) status = kLexicalError;
    // Normalising is for a completed read; on an error the numbers stay as far as they were read,
    // neither rounded nor scaled.
    if (status) return status;
    NormalizeAfterRead();
    CloseLexer();
    return kNoError;
}

// ---- blocks ----

int KVR_kiSpeaker::OpenBlock(const char* keyword) {
    // A null keyword asks for the brace alone. That is the case for nodes, states and bodies,
    // whose heading words the caller has already taken.
    if (keyword)
        if (int status = ExpectToken(Lex::kIdentifier, keyword)) return status;
    return ExpectToken(Lex::kPunctuator, "{");
}

// If something other than the closing brace stands here, the rest of the block is passed over up
// to that brace, so the caller goes on behind the block either way.
void KVR_kiSpeaker::CloseBlock() {
    if (ReadBlockEnd()) SkipToMatchingBrace(0);
}

// Runs item until the block ends. An item that answers nonzero is skipped through its braces and
// the next one is tried, so one bad declaration, state or body does not cost its neighbours. The
// result is kNoError even then: failures show in the log, not in the status.
template <class Item>
int KVR_kiSpeaker::ReadBraceItems(Item item) {
    while (!IsBlockEnd())
        if (item()) SkipToMatchingBrace(0);
    CloseBlock();
    return kNoError;
}

// The order of the blocks is fixed. The bodies look their nodes up by name and add arcs between
// them, so the declarations must be finished before the network block starts.
int KVR_kiSpeaker::ReadDiagnosticNetwork() {
    if (Expect(Lex::kIdentifier, "diagnostic")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, "network")) return kSyntaxError;
    if (Expect(Lex::kString, nullptr)) return kSyntaxError;
    if (int status = SetNetworkName(TokenText())) return status;
    if (int status = ReadKbBlock()) return status;
    if (int status = ReadNodesBlock()) return status;
    return ReadNetworkBlock();
}

int KVR_kiSpeaker::SetNetworkName(const std::string& name) {
    KVR_header* header = network_->Header();
    if (!header) return kOutOfRange;
    header->SetName(name.c_str());
    // A name that is no identifier gives its repaired form; an empty one leaves the network's
    // identifier as it is.
    std::string id = name;
    // The repair writes into the string's own buffer, so an empty name is ruled out before &id[0]
    // is passed. If the repair fails, that is not an error of the read: the name is set already
    // and the identifier stays.
    if (!IsValidIdentifier(id.c_str()) && (id.empty() || MakeValidIdentifier(&id[0])))
        return kNoError;
    return header->SetId(id.c_str());
}

int KVR_kiSpeaker::ReadKbBlock() {
    if (int status = OpenBlock("kb")) return status;
    return ReadStatements([this] { return ReadKbField(); });
}

// Tries the known settings one after another. The answer kNotThisKeyword hands the input on to the
// next key; any other status, success or failure, settles the statement. The values of ignored
// settings are still checked for their kind, so a string given for PRECISION is an error.
int KVR_kiSpeaker::ReadKbField() {
    int status = ReadFieldName("NOTES", Lex::kString);
    if (status != kNotThisKeyword) {
        if (status) return status;
        return ReportError(network_->Header()->SetComment(TokenText().c_str()), nullptr);
    }
    for (const char* key :
         {"FIRSTSTATENAME", "SECONDSTATENAME", "EXEPATH", "NODEDATATYPE", "STATEDATATYPE"})
        if ((status = ReadFieldName(key, Lex::kString)) != kNotThisKeyword) return status;
    for (const char* key : {"PRECISION", "STATENAMETYPE", "NODETYPE", "ADDNODE", "ASKNODE",
                            "ASKSTATE", "SHOWDEBUGINFO", "INCLUDENASTATES"})
        if ((status = ReadFieldName(key, Lex::kInteger)) != kNotThisKeyword) return status;
    for (const char* key : {"VERSION", "DISPLAYSIZE"}) {
        // The list is parsed to get past it and is dropped with this variable.
        KVR_intArray numbers;
        if ((status = ReadColonIntList(key, numbers)) != kNotThisKeyword) return status;
    }
    // This setting is passed over by its braces rather than read as a typed value.
    if (ExpectToken(Lex::kIdentifier, "NODEFONTSPEC") == kNoError) return SkipToMatchingBrace(0);
    return kNotThisKeyword;
}

int KVR_kiSpeaker::ReadNodesBlock() {
    if (int status = OpenBlock("nodes")) return status;
    return ReadBraceItems([this] { return ReadNodeDeclaration(); });
}

// Accepts a bare identifier or a quoted string. Declarations, bodies and parent lists share this
// method, so a name may be quoted in one place and bare in another and still mean the same node.
int KVR_kiSpeaker::ReadNodeName(std::string& out) {
    if (NextIsIdentifier() == 1) return ReadIdentifier(out);
    if (Expect(Lex::kString, nullptr)) return kSyntaxError;
    out = TokenText();
    return kNoError;
}

// Creates the node first and then fills it from the statements in its braces. The leading word
// picks the type: "standard" gives a CPT and "ci" a noisy-MAX. A later CLASSTYPE statement can
// still turn the node into a noisy-MAX.
int KVR_kiSpeaker::ReadNodeDeclaration() {
    int type;
    if (PeekIs("standard") == 1)
        type = kTypeCpt;
    else if (PeekIs("ci") == 1)
        type = kTypeNoisyMax;
    else
        return kNotThisKeyword;
    ExpectToken(Lex::kIdentifier, nullptr);
    std::string name;
    if (int status = ReadNodeName(name)) return status;
    int handle = network_->AddNode(type, name.c_str());
    // A negative handle is the error code of AddNode, so it is passed on as the status.
    if (handle < 0) {
        message_ = "ERROR: Couldn't Create Node (\"" + name + "\")";
        return ReportError(handle, message_.c_str());
    }
    // -1 stands for "not given". These are members of the reader, not of the node, so without the
    // reset a flag of the previous declaration would carry over to this one.
    observable_ = mandatory_ = hypothesis_ = recommendable_ = -1;
    if (int status = OpenBlock(nullptr)) return status;
    // The handle is captured by reference because CLASSTYPE replaces the node and changes it. The
    // status is dropped: the node exists by now and keeps what could be read.
    ReadStatements([&] { return ReadNodeStatement(handle); });
    // Has to follow the statements, since the flags and the fault states it weighs may stand in
    // any order among them.
    GuessDiagnosisType(handle);
    return kNoError;
}

int KVR_kiSpeaker::ReadNetworkBlock() {
    if (int status = OpenBlock("network")) return status;
    return ReadBraceItems([this] { return ReadNodeBody(); });
}

// Reads "(a, b, c)" into names. The empty list "()" is valid and means no parents.
int KVR_kiSpeaker::ReadNameList(KVR_idArray& names) {
    if (Expect(Lex::kPunctuator, "(")) return kSyntaxError;
    if (ExpectToken(Lex::kPunctuator, ")") == kNoError) return kNoError;
    while (true) {
        std::string name;
        if (int status = ReadNodeName(name)) return status;
        names.Add(name.c_str());  // not an identifier, or named twice: dropped
        if (PeekIsComma() != 1) break;
        ExpectToken(Lex::kPunctuator, ",");
    }
    return Expect(Lex::kPunctuator, ")");
}

int KVR_kiSpeaker::ReadNodeBody() {
    // The word only has to be one of the two; it does not set the type. ReadDefinitionField goes
    // by the type that the node has from its declaration.
    if (PeekIs("standard") != 1 && PeekIs("ci") != 1) return kNotThisKeyword;
    ExpectToken(Lex::kIdentifier, nullptr);
    std::string name;
    if (int status = ReadNodeName(name)) return status;
    const int handle = network_->FindNode(name.c_str());
    if (!network_->GetNode(handle)) {
        message_ = "ERROR: Couldn't Find Node (\"" + name + "\")";
        return ReportError(kOutOfRange, message_.c_str());
    }
    if (int status = ExpectToken(Lex::kIdentifier, "parent")) return status;
    KVR_idArray parents;
    if (int status = ReadNameList(parents)) return status;
    // The arcs have to be in place before the body's braces are read, because the parents
    // determine the size of the table the numbers go into. A refused arc is logged and the
    // remaining parents are still added.
    for (int i = 0; i < parents.NumItems(); ++i) {
        const int parent = network_->FindNode(parents[i]);
        if (int status = network_->AddArc(parent, handle)) {
            message_ = std::string("ERROR: Couldn't add arc from node [") + parents[i] +
                       "] to node [" + network_->GetNode(handle)->GetId() + "]";
            ReportError(status, message_.c_str());
        }
    }
    if (int status = OpenBlock(nullptr)) return status;
    return ReadBraceItems([&] { return ReadDefinitionStatement(handle); });
}

// ---- node statements ----

int KVR_kiSpeaker::ReadNodeStatement(int& handle) {
    // The table only picks the method for a keyword; the method then matches the keyword again and
    // takes it. That is why several rows can share one method, and why a new row also needs its
    // key inside the method it names.
    static const NodeTable::Row kRows[] = {{"NAME", &KVR_kiSpeaker::ReadName},
                                           {"CLASS", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"CLASSTYPE", &KVR_kiSpeaker::ReadClassType},
                                           {"TYPE", &KVR_kiSpeaker::ReadStates},
                                           {"POSITION", &KVR_kiSpeaker::ReadPosition},
                                           {"COST", &KVR_kiSpeaker::ReadCost},
                                           {"CATEGORY", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"SIZE", &KVR_kiSpeaker::ReadSize},
                                           {"FONT", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"FONTSIZE", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"QUESTION", &KVR_kiSpeaker::ReadQuestion},
                                           {"FINISHEDFLAG", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"DEFINITION", &KVR_kiSpeaker::ReadNodeComment},
                                           {"OBSERVABLE", &KVR_kiSpeaker::ReadDeclarationFlag},
                                           {"MANDATORY", &KVR_kiSpeaker::ReadDeclarationFlag},
                                           {"HYPOTHESIS", &KVR_kiSpeaker::ReadDeclarationFlag},
                                           {"ENTEREDNAME", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"ORDER", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"ENTRYTYPE", &KVR_kiSpeaker::ReadIgnoredField},
                                           {"SHORTNAME", &KVR_kiSpeaker::ReadNodeProperty},
                                           {"LONGNAME", &KVR_kiSpeaker::ReadNodeProperty},
                                           {"MANDATORYVALUE", &KVR_kiSpeaker::ReadMandatoryValue},
                                           {"APPNAME", &KVR_kiSpeaker::ReadUnknownField},
                                           {"ABBREVIATION", &KVR_kiSpeaker::ReadUnknownField},
                                           {"RECOMMENDABLE", &KVR_kiSpeaker::ReadRecommendable},
                                           {"INCLUDEDEBUGINFO", &KVR_kiSpeaker::ReadIgnoredField}};
    static const NodeTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Node Statement",
                                  "Unknown Node Field");
    return kTable.ReadStatement(*this, handle);
}

// Sets the display name; the identifier came from the declaration's heading. Blanks around the
// name are removed later, in NormalizeAfterRead.
int KVR_kiSpeaker::ReadName(int& handle) {
    if (int status = ReadFieldName("NAME", Lex::kString)) return status;
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->Header()) return kOutOfRange;
    return ReportError(node->Header()->SetName(TokenText().c_str()), nullptr);
}

// Serves several rows, so it tries its keys until one matches. The value is dropped, but its kind
// must be right: FONTSIZE wants an identifier here, and a number would be an error.
int KVR_kiSpeaker::ReadIgnoredField(int&) {
    struct Ignored {
        const char* key;
        int kind;
    };
    static const Ignored kFields[] = {
        {"CLASS", Lex::kIdentifier},     {"FONT", Lex::kIdentifier},
        {"FONTSIZE", Lex::kIdentifier},  {"ORDER", Lex::kIdentifier},
        {"ENTRYTYPE", Lex::kIdentifier}, {"CATEGORY", Lex::kString},
        {"ENTEREDNAME", Lex::kString},   {"INCLUDEDEBUGINFO", Lex::kInteger}};
    for (const Ignored& field : kFields) {
        const int status = ReadFieldName(field.key, field.kind);
        if (status != kNotThisKeyword) return status;
    }
    // Ignored as well, but only a truth value is taken for it.
    int flag = 0;
    return ReadBoolField("FINISHEDFLAG", flag);
}

// APPNAME and ABBREVIATION are fields of a state. Inside a node declaration they are answered as
// keywords that do not belong here.
int KVR_kiSpeaker::ReadUnknownField(int&) {
    return kNotThisKeyword;
}

// The word after the colon may be any identifier and is not looked at: the field's presence alone
// makes the node a noisy-MAX. The new node does not take over the old definition, so its states
// are those of a TYPE statement that follows.
int KVR_kiSpeaker::ReadClassType(int& handle) {
    if (int status = ReadFieldName("CLASSTYPE", Lex::kIdentifier)) return status;
    return RecreateAsNoisyMax(handle);
}

// Reads "type: discrete[2] = 3D { ... }": the count in brackets sets the number of outcomes, then
// the states in the braces are read by position. If fewer states follow than declared, the
// remaining outcomes keep the names that the count gave them.
int KVR_kiSpeaker::ReadStates(int& handle) {
    if (ExpectToken(Lex::kIdentifier, "type")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, ":") || Expect(Lex::kIdentifier, "discrete") ||
        Expect(Lex::kPunctuator, "[") || Expect(Lex::kInteger, nullptr))
        return kSyntaxError;
    int declared = 0;
    KVR_ParseInt(token_.text, declared);
    KVR_nodeDefinition* definition = DefinitionOf(handle);
    if (!definition) return kOutOfRange;
    // The count alone would make every outcome name: a count no model has is refused first,
    // and so are counts that together pass what the file's size could pay for.
    const int status = declared < 0 || declared > vorne::kMaxDeclaredOutcomes ||
                               declared > outcomesLeft_
                           ? kOutOfRange
                           : definition->SetNumberOfOutcomes(declared);
    if (status) return ReportError(status, "Wrong number of outcomes");
    // Only an accepted count is charged. With 10 outcomes left, a node of 4 leaves 6, and a
    // following node of 7 is refused without lowering the 6.
    outcomesLeft_ -= declared;
    // The lexer delivers 3D as two tokens, the integer 3 and the identifier D, so both are asked
    // for one after the other.
    if (Expect(Lex::kPunctuator, "]") || Expect(Lex::kPunctuator, "=") ||
        Expect(Lex::kInteger, "3") || Expect(Lex::kIdentifier, "D") ||
        Expect(Lex::kPunctuator, "{"))
        return kSyntaxError;
    int i = 0;
    return ReadBraceItems([&] {
        // The index moves on before the state is read, so a broken state still uses up its place.
        // If the second of three states fails, the third is still stored as state 2 and not as
        // state 1.
        const int state = i++;
        // A state past the outcomes would reach the per-outcome setters with an index they
        // do not hold.
        if (state >= definition->GetNumberOfOutcomes())
            return ReportError(kOutOfRange, "ERROR: Wrong number of outcomes");
        return ReadStateKind(handle, state);
    });
}

// Reads the rest of a pair such as "(120, 80)" after its opening parenthesis, which the caller
// must have taken already.
int KVR_kiSpeaker::ReadIntPairEnd(int& first, int& second) {
    if (Expect(Lex::kInteger, nullptr)) return kSyntaxError;
    KVR_ParseInt(token_.text, first);
    if (Expect(Lex::kPunctuator, ",") || Expect(Lex::kInteger, nullptr)) return kSyntaxError;
    KVR_ParseInt(token_.text, second);
    return Expect(Lex::kPunctuator, ")") ? kSyntaxError : kNoError;
}

// Reads "position = 3D (x, y)". The pair is the centre of the node's rectangle, not a corner.
// Unlike most fields it has '=' in place of the colon, so ReadFieldName does not fit.
int KVR_kiSpeaker::ReadPosition(int& handle) {
    if (ExpectToken(Lex::kIdentifier, "position")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, "=") || Expect(Lex::kInteger, "3") ||
        Expect(Lex::kIdentifier, "D") || Expect(Lex::kPunctuator, "("))
        return kSyntaxError;
    int x = 0, y = 0;
    if (ReadIntPairEnd(x, y)) return kSyntaxError;
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->GetInfo()) return kOutOfRange;
    KVR_rectangle& position = node->GetInfo()->GetScreenInfo().GetPosition();
    position.SetCenterX(x);
    position.SetCenterY(y);
    return kNoError;
}

int KVR_kiSpeaker::ReadSize(int& handle) {
    if (int status = ReadFieldName("size", Lex::kPunctuator)) return status;
    // ReadFieldName has only made sure that the value is some punctuator, so which one it is gets
    // checked here. The parenthesis then counts as taken, which is what ReadIntPairEnd needs.
    if (!TokenIs("(")) {
        ReportUnexpected(Lex::kPunctuator, "(");
        return ReportError(kSyntaxError, message_.c_str());
    }
    int w = 0, h = 0;
    if (ReadIntPairEnd(w, h)) return kSyntaxError;
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->GetInfo()) return kOutOfRange;
    KVR_rectangle& position = node->GetInfo()->GetScreenInfo().GetPosition();
    position.SetWidth(w);
    position.SetHeight(h);
    return kNoError;
}

int KVR_kiSpeaker::ReadCost(int& handle) {
    if (ExpectToken(Lex::kIdentifier, "cost")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, ":")) return kSyntaxError;
    double cost = 0.0;
    // A failed number is logged here, with the token that was found, because ReadNumber leaves the
    // report to its callers.
    if (ReadNumber(cost)) {
        ReportUnexpected(Lex::kReal, nullptr);
        return ReportError(kSyntaxError, message_.c_str());
    }
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeCost* costs = node ? node->GetCost() : nullptr;
    if (!costs) return kOutOfRange;
    KVR_doubleArray cells;
    // The costs are changed on a copy and handed back whole through SetCosts. The file gives a
    // single number, which goes to the first cell; further cells keep their values.
    if (int status = cells.Assign(costs->GetCosts().GetItems())) return status;
    if (cells.NumItems() < 1) return kOutOfRange;
    cells[0] = cost;
    return ReportError(costs->SetCosts(cells), nullptr);
}

// Notes the flag in a member of the reader, picked through a pointer to member; the node itself is
// not touched. GuessDiagnosisType draws the conclusions once the declaration is complete.
int KVR_kiSpeaker::ReadDeclarationFlag(int&) {
    struct Flag {
        const char* key;
        int KVR_kiSpeaker::*value;
    };
    static const Flag kFlags[] = {{"OBSERVABLE", &KVR_kiSpeaker::observable_},
                                  {"MANDATORY", &KVR_kiSpeaker::mandatory_},
                                  {"HYPOTHESIS", &KVR_kiSpeaker::hypothesis_}};
    for (const Flag& flag : kFlags) {
        int value = 0;
        const int status = ReadBoolField(flag.key, value);
        if (status == kNotThisKeyword) continue;
        // The member is written only after a good read, so a malformed value leaves the flag at
        // "not given".
        if (!status) this->*flag.value = value;
        return status;
    }
    return kNotThisKeyword;
}

// Takes an integer, not a truth value. Later only the value 1 counts as a yes.
int KVR_kiSpeaker::ReadRecommendable(int&) {
    return ReadIntField("RECOMMENDABLE", recommendable_);
}

// Stores the index of the default outcome. Whether the node is marked to use it is a separate
// matter: GuessDiagnosisType sets that mark from the MANDATORY flag.
int KVR_kiSpeaker::ReadMandatoryValue(int& handle) {
    int value = 0;
    if (int status = ReadIntField("MANDATORYVALUE", value)) return status;
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    return ReportError(extra->SetDefaultOutcome(value), nullptr);
}

int KVR_kiSpeaker::ReadQuestion(int& handle) {
    if (int status = ReadFieldName("QUESTION", Lex::kString)) return status;
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    extra->question = TokenText();
    return kNoError;
}

// In a node DEFINITION holds the comment; the same key inside a state holds the repair text and is
// read by ReadRepairInfo.
int KVR_kiSpeaker::ReadNodeComment(int& handle) {
    if (int status = ReadFieldName("DEFINITION", Lex::kString)) return status;
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->Header()) return kOutOfRange;
    return ReportError(node->Header()->SetComment(TokenText().c_str()), nullptr);
}

// Both names are kept as user properties of the node, under KI_SHORTNAME and KI_LONGNAME. In a
// state SHORTNAME means something else: there it is the name of the fault.
int KVR_kiSpeaker::ReadNodeProperty(int& handle) {
    struct Property {
        const char* key;
        const char* name;
    };
    static const Property kProperties[] = {{"SHORTNAME", "KI_SHORTNAME"},
                                           {"LONGNAME", "KI_LONGNAME"}};
    for (const Property& property : kProperties) {
        const int status = ReadFieldName(property.key, Lex::kString);
        if (status == kNotThisKeyword) continue;
        if (status) return status;
        KVR_node* node = network_->GetNode(handle);
        if (!node || !node->GetInfo()) return kOutOfRange;
        return ReportError(
            node->GetInfo()->GetUserProperties().AddProperty(property.name, TokenText().c_str()),
            nullptr);
    }
    return kNotThisKeyword;
}

// ---- states ----

int KVR_kiSpeaker::ReadStateKind(int handle, int i) {
    int fault;
    if (PeekIs("standard") == 1)
        fault = 0;
    else if (PeekIs("fault") == 1)
        fault = 1;
    else
        return kNotThisKeyword;
    ExpectToken(Lex::kIdentifier, nullptr);
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    // Set before the state's fields are read, because ReadFaultLabel asks whether the state is a
    // fault and drops the label if it is not.
    extra->SetFaultState(i, fault);
    // A second word has to stand between the kind and the brace, but it may be any identifier and
    // its text is not used.
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    if (int status = OpenBlock(nullptr)) return status;
    return ReadStatements([&] { return ReadStateField(handle, i); });
}

int KVR_kiSpeaker::ReadStateField(int handle, int i) {
    // Several keys also occur in the table for nodes but mean other things here: DEFINITION is the
    // repair text and SHORTNAME the fault name. The two tables therefore cannot be merged.
    static const StateTable::Row kRows[] = {{"NAME", &KVR_kiSpeaker::ReadStateName},
                                            {"APPNAME", &KVR_kiSpeaker::ReadShowAs},
                                            {"ABBREVIATION", &KVR_kiSpeaker::ReadFaultLabel},
                                            {"DEFINITION", &KVR_kiSpeaker::ReadRepairInfo},
                                            {"SHORTNAME", &KVR_kiSpeaker::ReadFaultName},
                                            {"LONGNAME", &KVR_kiSpeaker::ReadIgnoredStateField},
                                            {"CATEGORY", &KVR_kiSpeaker::ReadIgnoredStateField},
                                            {"GROUP", &KVR_kiSpeaker::ReadIgnoredStateField}};
    static const StateTable kTable(kRows, KeywordMatch::kAsWord, "Unknown State Field",
                                   "Unknown State Field");
    return kTable.ReadStatement(*this, handle, i);
}

int KVR_kiSpeaker::ReadStateName(int handle, int i) {
    if (int status = ReadFieldName("NAME", Lex::kString)) return status;
    KVR_nodeDefinition* definition = DefinitionOf(handle);
    const KVR_idArray* ids = definition ? definition->GetOutcomesNames() : nullptr;
    if (!ids) return kOutOfRange;
    // The state's own present identifier does not count as taken.
    KVR_idArray others;
    if (int status = others.AssignStrings(*ids)) return status;
    // What remains are the names of the other outcomes, including those not yet read from the
    // file. With outcomes yes and no, state 1 may be named "no" again, while "yes" collides with
    // state 0 and has to be made unique.
    others.Delete(i);
    std::string id;
    if (int status = others.MakeUniqueId(TokenText().c_str(), -1, id))
        return ReportError(status, nullptr);
    return ReportError(definition->RenameOutcome(i, id.c_str()), nullptr);
}

int KVR_kiSpeaker::ReadShowAs(int handle, int i) {
    (void)i;
    if (int status = ReadFieldName("APPNAME", Lex::kString)) return status;
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    const std::string text = TokenText();
    const bool node = text.find("&node") != std::string::npos;
    const bool state = text.find("&state") != std::string::npos;
    // The value tells which placeholders the text contains: 1 for &node alone, 2 for &state alone,
    // 3 for both and 4 for neither. "&node is &state" gives 3. It is stored once per node, so the
    // last state that has an APPNAME decides.
    extra->showAs = node ? (state ? 3 : 1) : (state ? 2 : 4);
    return kNoError;
}

int KVR_kiSpeaker::ReadFaultLabel(int handle, int i) {
    if (int status = ReadFieldName("ABBREVIATION", Lex::kString)) return status;
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    // A label on a state that is no fault is read and dropped without a message, and the statement
    // counts as a success.
    if (extra->IsFaultState(i) != 1) return kNoError;
    if (extra->SetFaultLabel(i, TokenText().c_str()) != kNoError)
        return ReportAtToken("Fault label is not unique.");
    return kNoError;
}

// The text goes to the state by its index, whether or not the state is a fault.
int KVR_kiSpeaker::ReadRepairInfo(int handle, int i) {
    if (int status = ReadFieldName("DEFINITION", Lex::kString)) return status;
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    return ReportError(extra->SetStateRepairInfo(i, TokenText().c_str()), nullptr);
}

int KVR_kiSpeaker::ReadFaultName(int handle, int i) {
    if (int status = ReadFieldName("SHORTNAME", Lex::kString)) return status;
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    return ReportError(extra->SetFaultName(i, TokenText().c_str()), nullptr);
}

// The strings are tried first and GROUP last, so a key that is none of the three ends in
// kNotThisKeyword from the final call.
int KVR_kiSpeaker::ReadIgnoredStateField(int, int) {
    for (const char* key : {"LONGNAME", "CATEGORY"}) {
        const int status = ReadFieldName(key, Lex::kString);
        if (status != kNotThisKeyword) return status;
    }
    return ReadFieldName("GROUP", Lex::kIdentifier);
}

// ---- node bodies ----

int KVR_kiSpeaker::ReadDefinitionStatement(int handle) {
    // The rows lead to one method because the meaning of a keyword depends on the type of the
    // node, which the table does not know. The "(" row catches a statement that starts with an
    // index list; no reader takes one there, so it ends in the message about an unknown field.
    static const BodyTable::Row kRows[] = {{"PROB", &KVR_kiSpeaker::ReadDefinitionField},
                                           {"PARTITIONS", &KVR_kiSpeaker::ReadDefinitionField},
                                           {"NASPEC", &KVR_kiSpeaker::ReadDefinitionField},
                                           {"FUNCTION", &KVR_kiSpeaker::ReadDefinitionField},
                                           {"LEAK", &KVR_kiSpeaker::ReadDefinitionField},
                                           {"AUTOCALCROW", &KVR_kiSpeaker::ReadDefinitionField},
                                           {"(", &KVR_kiSpeaker::ReadDefinitionField}};
    static const BodyTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Node Definition Statement",
                                  nullptr);
    return kTable.ReadStatement(*this, handle);
}

// A CPT node may have PROB and a noisy-MAX node FUNCTION; the other way round the keyword is
// reported as unknown. PARTITIONS is passed over for either type, and what is left over, such as
// NASPEC or LEAK, is logged.
int KVR_kiSpeaker::ReadDefinitionField(int handle) {
    KVR_nodeDefinition* definition = DefinitionOf(handle);
    const int type = definition ? definition->GetType() : kTypeNone;
    int status = kNotThisKeyword;
    if (type == kTypeCpt) status = ReadProb(handle);
    if (type == kTypeNoisyMax) status = ReadFunction(handle);
    if (status != kNotThisKeyword) return status;
    if (PeekIs("PARTITIONS") == 1) {
        ExpectToken(Lex::kIdentifier, nullptr);
        return SkipToMatchingBrace(0);
    }
    return ReportAtToken("Unknown Node Definition Field");
}

// Reads at least one number, then more as long as commas follow. It stops in front of the closing
// ';', which callers ask for themselves.
int KVR_kiSpeaker::ReadNumberRow(KVR_doubleArray& numbers) {
    while (true) {
        double value = 0.0;
        if (ReadNumber(value)) {
            ReportUnexpected(Lex::kReal, nullptr);
            return ReportError(kSyntaxError, message_.c_str());
        }
        if (int status = numbers.Add(value)) return status;
        if (PeekIsComma() != 1) return kNoError;
        ExpectToken(Lex::kPunctuator, ",");
    }
}

// A row looks like "(0, 1); 0.3, 0.7;": an index list, then one column of the table, each closed
// by a semicolon.
int KVR_kiSpeaker::ReadProbRow(KVR_doubleArray& numbers) {
    KVR_intArray indices;  // the rows fill the table in its own order: not used
    if (int status = KVR_fileFormat::ReadIntList(indices)) return status;
    if (Expect(Lex::kPunctuator, ";")) return kSyntaxError;
    if (int status = ReadNumberRow(numbers)) return status;
    return Expect(Lex::kPunctuator, ";");
}

// Writes the rows directly into the node's own matrix, one after another. With 2 outcomes and one
// parent of 2 outcomes there are 4 cells: the first row fills cells 0 and 1, the second cells 2
// and 3, and a third is reported because 4 + 2 is more than 4. Cells that no row reaches keep the
// value they had.
int KVR_kiSpeaker::ReadProb(int handle) {
    if (ExpectToken(Lex::kIdentifier, "PROB")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, ":") || Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    KVR_nodeDefinition* definition = DefinitionOf(handle);
    KVR_Dmatrix* table = nullptr;
    // The opening brace has been taken by now, so a node without a matrix needs the skip past the
    // closing one before the body can go on.
    if (!definition || definition->GetDefinitionMatrix(&table) != kNoError || !table)
        return SkipPastClosingBrace();
    const int n = definition->GetNumberOfOutcomes();
    const int cells = table->GetNumberOfItems();
    int next = 0;  // the cell the next row starts at
    while (!IsBlockEnd()) {
        KVR_doubleArray numbers;
        // A row that breaks off has been logged; the rest of the statement is passed over
        // here, inside its braces, so that the body goes on with its next statement.
        if (ReadProbRow(numbers) != kNoError) return SkipPastClosingBrace();
        if (numbers.NumItems() != n) {
            ReportError(kOutOfRange, "ERROR: Wrong number of Probabilities");
        } else if (next + n > cells) {
            ReportError(kOutOfRange, "ERROR: Too many Probabilities");
        } else {
            for (int k = 0; k < n; ++k) (*table)[next++] = numbers[k];
        }
    }
    CloseBlock();
    return kNoError;
}

// Collects the whole statement first: the description is skipped, then come the leak row, the rows
// of the parents and the absent states. The node is changed only at the end, in
// SetNoisyParameters, so a statement that breaks off halfway leaves its parameters alone.
int KVR_kiSpeaker::ReadFunction(int handle) {
    if (ExpectToken(Lex::kIdentifier, "FUNCTION")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, ":")) return kSyntaxError;
    if (int status = SkipBlock()) return status;  // the function's description
    if (Expect(Lex::kPunctuator, ";")) return kSyntaxError;
    KVR_doubleArray leak;
    if (int status = ReadNumberRow(leak)) return status;
    if (Expect(Lex::kPunctuator, ";")) return kSyntaxError;
    std::vector<ParentRow> rows;
    while (PeekIsOpenParen() == 1) {
        KVR_intArray pair;
        if (int status = KVR_fileFormat::ReadIntList(pair)) return status;
        if (Expect(Lex::kPunctuator, ";")) return kSyntaxError;
        // Only the first number of the index list is kept, as the position of the parent; the
        // order of the rows stands in for the second. An empty list gives -1, which
        // SetNoisyParameters refuses.
        ParentRow row{pair.NumItems() > 0 ? pair[0] : -1, KVR_doubleArray()};
        if (int status = ReadNumberRow(row.numbers)) return status;
        if (Expect(Lex::kPunctuator, ";")) return kSyntaxError;
        rows.push_back(row);
    }
    // The rows end at what is not an index list; whatever stands there up to its ';' is
    // passed over, unless it is the list of absent states itself.
    if (!NextIsKey("predAbsentStates")) {
        KVR_intArray none;
        KVR_fileFormat::ReadIntList(none);
        if (SkipBlock() == kNoError) ExpectToken(Lex::kPunctuator, ";");
    }
    KVR_intArray absent;
    // The status is not needed: a missing or broken list leaves too few entries, and for a node
    // with parents SetNoisyParameters refuses that.
    ReadAbsentStates(absent);
    // Data that does not fit the node leaves it as declared: the message has been logged, and
    // the statement is over, so the body goes on.
    if (SetNoisyParameters(handle, rows, leak, absent) != kNoError) return kNoError;
    // Comes after the parameters are set, because the rows were stored in the outcome order the
    // file uses for them. On the path above, where the data did not fit, the outcomes are not
    // turned round.
    return ReverseOutcomes(handle);
}

int KVR_kiSpeaker::ReadAbsentStates(KVR_intArray& absent) {
    if (!NextIsKey("predAbsentStates")) return kNotThisKeyword;
    ExpectToken(Lex::kIdentifier, nullptr);
    if (Expect(Lex::kPunctuator, ":") || Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    int open = 1;  // braces of this list that are open
    while (!IsBlockEnd()) {
        if (int status = ReadAbsentEntry(absent, open)) {
            // Climbs out of as many braces as are open: one if the fault lies between entries, two
            // if it lies inside an entry's own list. The ';' behind the list is then taken, so the
            // body continues with its next statement.
            for (; open > 0; --open) SkipPastClosingBrace();
            ExpectToken(Lex::kPunctuator, ";");
            return status;
        }
    }
    CloseBlock();
    ExpectToken(Lex::kPunctuator, ";");
    return kNoError;
}

// Reads one entry such as "predIndex: 0; predAbsentStates: {2, 1};". The index is checked to be an
// integer but not used: the entries count by their order, so the first one belongs to the first
// parent block.
int KVR_kiSpeaker::ReadAbsentEntry(KVR_intArray& absent, int& open) {
    if (Expect(Lex::kIdentifier, "predIndex") || Expect(Lex::kPunctuator, ":") ||
        Expect(Lex::kInteger, nullptr) || Expect(Lex::kPunctuator, ";") ||
        Expect(Lex::kIdentifier, "predAbsentStates") || Expect(Lex::kPunctuator, ":") ||
        Expect(Lex::kPunctuator, "{"))
        return kSyntaxError;
    // The count goes up only once the brace has been taken and down only once its partner has. If
    // this method fails in between, the caller knows from it how deep the reader stands.
    ++open;
    for (bool first = true;; first = false) {
        if (Expect(Lex::kInteger, nullptr)) return kSyntaxError;
        int state = 0;
        KVR_ParseInt(token_.text, state);
        // The first state of the list is the absent one that is kept; further numbers are read to
        // check the form and are dropped.
        if (first)
            if (int status = absent.Add(state)) return status;
        if (PeekIsComma() != 1) break;
        ExpectToken(Lex::kPunctuator, ",");
    }
    if (Expect(Lex::kPunctuator, "}")) return kSyntaxError;
    --open;
    return Expect(Lex::kPunctuator, ";");
}

// ---- actions ----

int KVR_kiSpeaker::RecreateAsNoisyMax(int& handle) {
    // The type of a node is fixed when it is added, so a change means a new node: copy the old
    // one, delete it, add a noisy-MAX and move the information, cost and diagnostic record over.
    // The handle is updated for the caller, since the old one no longer stands for this node.
    KVR_node* node = network_->GetNode(handle);
    if (!node) return kOutOfRange;
    // The copy has to exist before the deletion, as it is then the only place that holds the
    // node's data. The smart pointer releases it on each way out.
    std::unique_ptr<KVR_node> copy(new (std::nothrow) KVR_node(*node));
    if (!copy) return ReportError(kOutOfMemory, nullptr);
    network_->DeleteNode(handle);
    // A stand-in identifier until the copy's own is given back: one no node carries, so the
    // file's own names can never refuse it.
    const std::string standIn = network_->MakeDefaultNodeId();
    const int fresh = network_->AddNode(kTypeNoisyMax, standIn.c_str());
    KVR_node* made = network_->GetNode(fresh);
    // If the new node cannot be used, a half-made one is removed first and the old one is put
    // back. The restored node may have another handle, so that one is passed on too.
    if (!made || !made->GetInfo() || !copy->GetInfo()) {
        if (made) network_->DeleteNode(fresh);
        const int restored = RestoreNode(*copy);
        if (restored >= 0) handle = restored;
        message_ = std::string("ERROR: Couldn't Create Node (\"") +
                   (copy->GetId() ? copy->GetId() : "") + "\")";
        return ReportError(fresh < 0 ? fresh : kOutOfRange, message_.c_str());
    }
    made->GetInfo()->Assign(*copy->GetInfo());
    CopyCostAndExtra(*network_, *copy, *made, fresh);
    handle = fresh;
    return kNoError;
}

// Adds a node of the same type under its old identifier and gives it back its contents. Because
// the type is the same, the definition can be copied as well, which RecreateAsNoisyMax cannot do.
// A negative result is the error code of AddNode.
int KVR_kiSpeaker::RestoreNode(const KVR_node& copy) {
    const int handle = network_->AddNode(copy.GetType(), copy.GetId());
    KVR_node* node = network_->GetNode(handle);
    if (!node) return handle;
    if (node->GetInfo() && copy.GetInfo()) node->GetInfo()->Assign(*copy.GetInfo());
    if (copy.GetDefinition()) node->CopyDefinition(copy.GetDefinition());
    CopyCostAndExtra(*network_, copy, *node, handle);
    return handle;
}

// Turns the flags of the declaration into the diagnostic role. An observable or mandatory node is
// an observation even if it has fault states; otherwise a fault state makes it a target, and
// without one it is auxiliary. Flags that are 0 or were not given count the same.
int KVR_kiSpeaker::GuessDiagnosisType(int handle) {
    KVR_extraDefinition* extra = ExtraOf(handle);
    if (!extra) return kOutOfMemory;
    bool anyFault = false;
    for (int i = 0; i < extra->GetNumberOfEntries(); ++i)
        if (extra->IsFaultState(i) == 1) anyFault = true;
    if (observable_ == 1 || mandatory_ == 1)
        extra->troubleType = KVR_extraDefinition::kObservation;
    else
        extra->troubleType =
            anyFault ? KVR_extraDefinition::kTarget : KVR_extraDefinition::kAuxiliary;
    // A mandatory node is not ranked: with MANDATORY and RECOMMENDABLE both 1, ranked is false and
    // setAsDefault true. The record's own mandatory field is set to 0 regardless, because the flag
    // is expressed through setAsDefault.
    extra->ranked = recommendable_ == 1 && mandatory_ != 1;
    extra->mandatory = 0;
    extra->setAsDefault = mandatory_ == 1;
    return kNoError;
}

// Checks and fills a copy of the parameters, and touches the node only when everything fits. The
// result lists the parents' blocks in the node's own order, with one row of n numbers for each
// outcome of the parent, followed by the leak row, although the leak comes first in the file.
int KVR_kiSpeaker::SetNoisyParameters(int handle, const std::vector<ParentRow>& rows,
                                      const KVR_doubleArray& leak, const KVR_intArray& absent) {
    KVR_nodeDefinition* definition = DefinitionOf(handle);
    if (!definition || definition->GetType() != kTypeNoisyMax) return kWrongNodeType;
    KVR_noisyMAX& noisy = static_cast<KVR_noisyMAX&>(*definition);
    const int n = noisy.GetNumberOfOutcomes();
    const KVR_intArray& parents = *network_->GetParents(handle);
    const int blocks = noisy.GetNumberOfParents();
    // Every row for a parent the node has, one absent state per parent inside its outcomes,
    // and enough numbers everywhere; otherwise the node keeps its default parameters.
    bool fits = leak.NumItems() >= n && absent.NumItems() >= blocks;
    for (const ParentRow& row : rows)
        if (row.position < 0 || row.position >= parents.NumItems() || row.numbers.NumItems() < n)
            fits = false;
    KVR_Dmatrix parameters;
    if (fits && parameters.Assign(*noisy.GetParameters()) != kNoError) fits = false;
    // Runs through the table as the rows are placed. For 2 outcomes and one parent with 3 outcomes
    // it stands at 6 after the loop, and 6 + 2 for the leak equals the 8 cells of the table.
    int cell = 0;
    for (int i = 0; fits && i < blocks; ++i) {
        const KVR_intArray* order = noisy.GetParentOutcomeStrengths(i);
        const int m = order ? order->NumItems() : 0;
        if (absent[i] < 0 || absent[i] >= m) fits = false;
        int taken = 0;
        for (const ParentRow& row : rows) {
            if (!fits || taken == m) break;
            // A row's position counts in the network's parent list, while the blocks follow the
            // noisy-MAX's own list. Comparing the handles keeps the two apart, should their orders
            // differ.
            if (parents[row.position] != noisy.GetBlockParent(i)) continue;
            if (cell + n > parameters.GetNumberOfItems()) fits = false;
            for (int k = 0; fits && k < n; ++k) parameters[cell++] = row.numbers[k];
            ++taken;
        }
        // A parent with fewer rows than outcomes makes the data unfit. Surplus rows for a parent
        // are not looked at, because the search stops once m rows are placed.
        if (taken < m) fits = false;
    }
    if (fits && cell + n != parameters.GetNumberOfItems()) fits = false;
    if (!fits) {
        const char* id = network_->GetNode(handle)->GetId();
        message_ =
            std::string("ERROR: FUNCTION data does not fit node (\"") + (id ? id : "") + "\")";
        return ReportError(kOutOfRange, message_.c_str());
    }
    for (int k = 0; k < n; ++k) parameters[cell++] = leak[k];
    if (int status = noisy.SetDefinitionMatrix(parameters)) return ReportError(status, nullptr);
    for (int i = 0; i < blocks; ++i) {
        KVR_intArray order;
        order.Assign(*noisy.GetParentOutcomeStrengths(i));
        const int m = order.NumItems();
        // Swaps the absent state into the last place, the weakest. From the order 0, 1, 2 with
        // absent state 0 this makes 2, 1, 0; with absent state 2 nothing changes. The checks above
        // ensure that m is at least 1 and the index lies inside the order.
        order[absent[i]] = m - 1;
        order[m - 1] = absent[i];
        if (int status = noisy.ChangeParentOutcomeStrengths(i, order))
            return ReportError(status, nullptr);
    }
    return kNoError;
}

int KVR_kiSpeaker::ReverseOutcomes(int handle) {
    KVR_nodeDefinition* definition = DefinitionOf(handle);
    if (!definition) return kOutOfRange;
    KVR_intArray order;
    // Lists the present indices from last to first: three outcomes give 2, 1, 0.
    for (int k = definition->GetNumberOfOutcomes() - 1; k >= 0; --k) order.Add(k);
    return ReportError(definition->ChangeOrderOfOutcomes(order), nullptr);
}

namespace {

// Rounded numbers of a column can leave its sum outside what a CPT accepts (three thirds
// give 0.99999): such a column is scaled back to 1. A column further from 1 than the numbers'
// last kept decimal can explain was wrong in the file and is left for the consistency check
// to report.
void RoundColumns(KVR_Dmatrix& table) {
    const int dimensions = table.GetNumberOfDimensions();
    const int cells = table.GetNumberOfItems();
    // The outcomes are the last dimension and lie next to each other, so a column is a run of
    // adjacent cells. This matches the way ReadProb fills the table.
    const int run = dimensions > 0 ? table.GetSizeOfDimension(dimensions - 1) : cells;
    // A run of 0 would keep the second loop from moving on.
    if (run <= 0) return;
    for (int i = 0; i < cells; ++i) table[i] = KVR_RoundToDecimals(table[i], kDecimalsKept);
    for (int start = 0; start + run <= cells; start += run) {
        double sum = 0.0;
        for (int k = 0; k < run; ++k) sum += table[start + k];
        if (sum >= KVR_cpt::kLowestColumnSum && sum <= KVR_cpt::kHighestColumnSum) continue;
        // For three thirds the sum is 0.99999, off by 0.00001 and within 3 * 0.00001, so the
        // column is scaled. A column of 0.5 and 0.4 is off by 0.1, far more than 0.00002, and
        // stays as it is.
        if (std::fabs(sum - 1.0) > run * kLastDecimal) continue;
        // The scaled cells may have more than five decimals again: 0.33333 / 0.99999 gives a
        // third. Rounding a second time would bring the wrong sum back.
        for (int k = 0; k < run; ++k) table[start + k] /= sum;
    }
}

// Removes spaces at both ends, but not tabs or line breaks. In "  Pump A " the first kept
// character is at 2 and the last at 7, so 6 characters remain. A text of blanks alone becomes
// empty.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Goes over the nodes once the whole file is read, when no further statement can change a table.
// It rounds the numbers in place and trims the display names; a node without a definition is left
// out of both.
void KVR_kiSpeaker::NormalizeAfterRead() {
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        KVR_node* node = network_->GetNode(h);
        KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
        if (!definition) continue;
        // A noisy-MAX node's numbers are its parameters; its table follows from them.
        if (definition->GetType() == kTypeNoisyMax) {
            KVR_noisyMAX& noisy = static_cast<KVR_noisyMAX&>(*definition);
            RoundColumns(*noisy.GetParameters());
            // RoundColumns changes the parameters behind the node's back, so a table worked out
            // from them earlier has to be discarded here.
            noisy.InvalidateCpt();
        } else {
            KVR_Dmatrix* table = nullptr;
            if (definition->GetDefinitionMatrix(&table) == kNoError && table) RoundColumns(*table);
        }
        KVR_header* header = node->Header();
        // The trimmed text is a string of its own that lives until the call is over, so SetName is
        // not given a pointer into the very name it replaces.
        if (header && header->GetName()) header->SetName(TrimBlanks(header->GetName()).c_str());
    }
}
