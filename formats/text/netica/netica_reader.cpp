// The reading side of KVR_neticaSpeaker. The bnet block's texts and visual settings are kept
// as they are read; each node block is created at once (its identifier taken), and what its
// definition needs (kind, states, levels, parents, table, equation) is kept until the bnet
// block ends. Then, over all nodes, the definitions and their outcomes are made, the arcs
// added, and the tables and equations set, so that the order of the node blocks does not
// matter. Statements the engine keeps nothing of are read and passed over.
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/creation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "definitions/equation/equation.h"
#include "formats/text/list_forms.h"
#include "formats/text/netica/netica_speaker.h"
#include "formats/text/number_text.h"

using Lex = KVR_lexicalAnalizer;
using vorne::KeywordMatch;

namespace {

using NetTable = vorne::StatementTable<KVR_neticaSpeaker>;

// The statements a node's definition takes, kept in the order of the file.
enum Word { kParents = 1, kStates, kLevels, kEquation, kProbs, kFunctable };

// The kinds a node may end with. nodeKind_ is put together from bits by the kind, chance and
// discrete fields, so it can hold a combination outside this list; NeedDefinition reports such a
// node and ReadNode deletes it.
bool IsDefinitionType(int kind) {
    return kind == kTypeCpt || kind == kTypeTruthTable || kind == kTypeList ||
           kind == kTypeTable || kind == kTypeEquation;
}

// The outcome identifier of the interval from lo to hi ("x0_to_20", "x_1_5_to_2").
std::string IntervalName(double lo, double hi) {
    std::string name = "x" + vorne::FormatDoubleG(lo, 6) + "_to_" + vorne::FormatDoubleG(hi, 6);
    MakeValidIdentifier(&name[0]);
    return name;
}

// n levels bound n - 1 intervals: 0, 20, 50 give x0_to_20 and x20_to_50. One level or none gives
// an empty array.
KVR_idArray IntervalNames(const KVR_doubleArray& levels) {
    KVR_stringArray texts;
    for (int i = 0; i + 1 < levels.NumItems(); ++i)
        texts.Add(IntervalName(levels[i], levels[i + 1]).c_str());
    KVR_idArray names;
    names.AssignStrings(texts);
    names.FixIds();
    return names;
}

}  // namespace

// Looks at what the file gave, not at what has been applied. DefinitionType and ApplyOutcomes use
// it to learn of a statement wherever it stands in the block.
bool KVR_neticaSpeaker::NodeRecord::Has(int word) const {
    for (const NodeStatement& s : statements)
        if (s.word == word) return true;
    return false;
}

KVR_neticaSpeaker::KVR_neticaSpeaker(KVR_network* network) : KVR_textSections(network) {
    StepOverIllegalCharacters();
}

int KVR_neticaSpeaker::SkipBlock() {
    return SkipStatement();
}

// Reads at most one bnet block. The definitions are made in ApplyNodes, which runs only after the
// whole block was read, so a failure inside it leaves them unmade. Text after the block's
// semicolon is not looked at.
int KVR_neticaSpeaker::ReadFile(const char* path) {
    if (!network_) return kOutOfRange;
    int status = OpenLexer(path, 1);
    // An empty file is an empty network, as is one that starts with another word.
    if (status == kEndOfFileWhileReading) return kNoError;
    if (status) return status;
    // A carriage return that is no part of a line end separates like a blank.
    lexer_->AppendBlanks("\r");
    if (PeekIs("bnet") == 1) {
        if (int failed = ReadBnet()) return failed;
        ExpectToken(Lex::kPunctuator, ";");
        ApplyNodes();
    }
    CloseLexer();
    return kNoError;
}

// ---- the bnet block ----

int KVR_neticaSpeaker::ReadBnet() {
    if (Expect(Lex::kIdentifier, "bnet")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    if (int status = SetNetworkId(TokenText())) return status;
    if (Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    return ReadStatements([this] { return ReadNetStatement(); });
}

int KVR_neticaSpeaker::SetNetworkId(std::string id) {
    KVR_header* header = network_->Header();
    if (!header) return kOutOfRange;
    MakeValidIdentifier(&id[0]);  // an identifier token is never empty; the length is kept
    if (header->SetId(id.c_str()) == kNoError) return kNoError;
    // A name the header still refuses gives way to a fixed one, so that the rest of the file is
    // read all the same.
    return header->SetId("_Unnamed_Network_");
}

// Each row pairs a statement's first word with the method that reads it; a word without a row is
// reported as unknown. To pass over a further statement of the format, give it a row with
// ReadSkippedStatement.
int KVR_neticaSpeaker::ReadNetStatement() {
    static const NetTable::Row kRows[] = {
        {"numdimensions", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"eqncontext", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"title", &KVR_neticaSpeaker::ReadNetTitle},
        {"comment", &KVR_neticaSpeaker::ReadNetComment},
        {"author", &KVR_neticaSpeaker::ReadNetAuthor},
        {"whochanged", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"whenchanged", &KVR_neticaSpeaker::ReadNetChanged},
        {"locked", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"autoupdate", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"elimorder", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"visual", &KVR_neticaSpeaker::ReadVisualBlock},
        {"node", &KVR_neticaSpeaker::ReadNode},
        {"param", &KVR_neticaSpeaker::ReadParam}};
    static const NetTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Net Statement", nullptr);
    return kTable.ReadStatement(*this);
}

// ReadFieldName leaves the value as the current token, so TokenText must be taken before anything
// more is read. The other text fields work the same way.
int KVR_neticaSpeaker::ReadNetTitle() {
    if (int status = ReadFieldName("title", Lex::kString)) return status;
    return ReportError(network_->Header()->SetName(TokenText().c_str()), nullptr);
}

int KVR_neticaSpeaker::ReadNetComment() {
    if (int status = ReadFieldName("comment", Lex::kString)) return status;
    return ReportError(network_->Header()->SetComment(TokenText().c_str()), nullptr);
}

// The author goes to the creation record, not to the header that holds title and comment.
int KVR_neticaSpeaker::ReadNetAuthor() {
    if (int status = ReadFieldName("author", Lex::kString)) return status;
    return ReportError(network_->GetCreation().SetCreator(TokenText().c_str()), nullptr);
}

int KVR_neticaSpeaker::ReadNetChanged() {
    // The time as written, leading zeros and all.
    if (int status = ReadFieldName("whenchanged", Lex::kInteger)) return status;
    return ReportError(network_->GetCreation().SetModified(TokenText().c_str()), nullptr);
}

int KVR_neticaSpeaker::ReadSkippedStatement() {
    return SkipBlock();
}

// Reads the word, a name and the opening brace; the name itself is dropped. With integerName the
// name may be a number, as in link 1. NextIsInteger only looks ahead, so the number must still be
// consumed by ExpectToken before the brace can match.
int KVR_neticaSpeaker::OpenNamedBlock(const char* word, bool integerName) {
    if (Expect(Lex::kIdentifier, word)) return kSyntaxError;
    if (!(integerName && NextIsInteger() == 1) && Expect(Lex::kIdentifier, nullptr))
        return kSyntaxError;
    if (integerName && NextIsInteger() == 1) ExpectToken(Lex::kInteger, nullptr);
    return ExpectToken(Lex::kPunctuator, "{");
}

// Of the display settings just backcolor, windowposn and nodebordercolor are kept, and they go to
// the main submodel. The other rows are there so that their words are accepted.
int KVR_neticaSpeaker::ReadVisualBlock() {
    // The block's name is not the network's: files name it V1 whatever the network's is.
    if (int status = OpenNamedBlock("visual", false)) return status;
    static const NetTable::Row kRows[] = {
        {"dispname", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"dispform", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"defdispform", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"nodelabeling", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"nodefont", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"hidden", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"linkfont", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"commentfont", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"linkjoin", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"showstrength", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"nodecolors", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"linkcolors", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"backcolor", &KVR_neticaSpeaker::ReadVisualNetField},
        {"commentcolor", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"pagebreakcolor", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"groupingcolor", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"commentinfos", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"parts", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"windowposn", &KVR_neticaSpeaker::ReadVisualNetField},
        {"scrollposn", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"resolution", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"magnification", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"drawingbounds", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"showpagebreaks", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"usegrid", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"gridspace", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"user", &KVR_neticaSpeaker::ReadSkippedStatement},
        {"nodebordercolor", &KVR_neticaSpeaker::ReadVisualNetField}};
    static const NetTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Visual Net Statement",
                                 nullptr);
    return kTable.ReadBlock(*this);
}

// Takes a colour in decimal or hexadecimal. For a decimal one ReadIntField has done all the work.
// For 0x00FF8000 color is first 0, then the word x00FF8000 is turned digit by digit into 16744448.
// kNotThisKeyword passes through to the caller, which goes on to another field name.
int KVR_neticaSpeaker::ReadColorField(const char* name, int& color) {
    if (int status = ReadIntField(name, color)) return status;
    // Colours written 0x00RRGGBB scan as the integer 0 and the word x00RRGGBB.
    if (TokenText() != "0" || NextIsIdentifier() != 1) return kNoError;
    // The look-ahead has made the word the current text, which is why the comparison with 0 had to
    // come before it. The word is not consumed yet: that waits for the ExpectToken below, when all
    // its digits are known to be good.
    const std::string word = TokenText();
    if (word.size() < 2 || (word[0] != 'x' && word[0] != 'X')) return kNoError;
    unsigned value = 0;
    for (size_t i = 1; i < word.size(); ++i) {
        const char c = word[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        // Index 0 is the x, so i > 8 means a ninth digit, which would push the first one out of a
        // 32-bit value.
        if (digit < 0 || i > 8) return kNoError;  // no colour: the statement end reports it
        value = value * 16 + static_cast<unsigned>(digit);
    }
    ExpectToken(Lex::kIdentifier, nullptr);
    color = static_cast<int>(value);
    return kNoError;
}

// Serves three rows of the table by trying each field name in turn. kNotThisKeyword means that the
// name did not match and the statement is still unread, so the next one can be tried; any other
// status is final.
int KVR_neticaSpeaker::ReadVisualNetField() {
    KVR_submodel* main = network_->GetSubmodelHandler()->GetSubmodel(KVR_node::kMainSubmodel);
    // Without a main submodel there is nowhere to keep the values, but the statement must still be
    // consumed.
    if (!main) return SkipBlock();
    int color = 0;
    int status = ReadColorField("backcolor", color);
    if (status != kNotThisKeyword) {
        if (!status) main->SetBackgroundColor(color);
        return status;
    }
    status = ReadColorField("nodebordercolor", color);
    if (status != kNotThisKeyword) {
        if (!status) main->GetScreenInfo().SetBorderColor(color);
        return status;
    }
    KVR_intArray posn;
    if ((status = ReadIntListField("windowposn", posn))) return status;
    // The window needs four numbers; further ones are ignored.
    if (posn.NumItems() < 4) return ReportError(kOutOfRange, "ERROR: Wrong Window Position");
    main->GetWindowPosition().Set(posn[0], posn[1], posn[2], posn[3]);
    return kNoError;
}

// A param block is checked word by word but kept nowhere, and it makes no node.
int KVR_neticaSpeaker::ReadParam() {
    if (int status = OpenNamedBlock("param", false)) return status;
    return ReadStatements([this] { return ReadParamStatement(); });
}

int KVR_neticaSpeaker::ReadParamStatement() {
    static const char* const kWords[] = {"discrete", "measure", "numstates", "states",
                                         "levels",   "units",   nullptr};
    if (PeekIsOneOf(kWords) != 1) return ReportAtToken("Unknown Param Statement");
    return SkipBlock();
}

// ---- node blocks ----

int KVR_neticaSpeaker::ReadNode() {
    if (Expect(Lex::kIdentifier, "node")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    // The record stays local until the block has been read, and nodes_ gets it only if its type is
    // usable. The network's node exists from AddNode on, so that title, position and user fields
    // can be written into it directly.
    NodeRecord node;
    node.id = TokenText();
    node.line = lexer_->GetLineNumber();
    // The type is kTypeNone because the fields that decide it stand further down in the block. A
    // negative handle is the error code itself and is passed on as the status.
    node.handle = network_->AddNode(kTypeNone, node.id.c_str());
    if (node.handle < 0) {
        message_ = "ERROR: Couldn't Create Node (\"" + node.id + "\")";
        return ReportError(node.handle, message_.c_str());
    }
    // nodeKind_ is a member shared by the field readers, so it must be reset for each node, or a
    // decision's bits would carry over into the next block. A block without kind, chance and
    // discrete fields stays a CPT.
    nodeKind_ = kTypeCpt;
    if (ExpectToken(Lex::kPunctuator, "{")) return kSyntaxError;
    using NodeTable = vorne::StatementTable<KVR_neticaSpeaker, NodeRecord&>;
    // The skipped rows here use ReadSkippedNodeField, which also fixes the node's type, unlike
    // ReadSkippedStatement. Title, comment, numstates, user and visual leave the type open, so a
    // change of a row's method can decide whether a node is kept.
    static const NodeTable::Row kRows[] = {
        {"kind", &KVR_neticaSpeaker::ReadKindField},
        {"discrete", &KVR_neticaSpeaker::ReadDiscreteField},
        {"measure", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"chance", &KVR_neticaSpeaker::ReadChanceField},
        {"numstates", &KVR_neticaSpeaker::ReadNumStates},
        {"states", &KVR_neticaSpeaker::ReadStates},
        {"levels", &KVR_neticaSpeaker::ReadLevels},
        {"units", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"inputs", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"parents", &KVR_neticaSpeaker::ReadParents},
        {"functable", &KVR_neticaSpeaker::ReadFunctable},
        {"equation", &KVR_neticaSpeaker::ReadEquation},
        {"probs", &KVR_neticaSpeaker::ReadProbs},
        {"numcases", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"fading", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"delays", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"persist", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"position", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"evidcost", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"title", &KVR_neticaSpeaker::ReadNodeTitle},
        {"comment", &KVR_neticaSpeaker::ReadNodeComment},
        {"author", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"whochanged", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"whenchanged", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"locked", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"value", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"evidence", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"belief", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"children", &KVR_neticaSpeaker::ReadSkippedNodeField},
        {"user", &KVR_neticaSpeaker::ReadNodeUser},
        {"visual", &KVR_neticaSpeaker::ReadNodeVisual}};
    static const NodeTable kTable(kRows, KeywordMatch::kAsWord, "Unknown Node Statement", nullptr);
    kTable.ReadBlock(*this, node);
    // A node whose block never asked for a definition, or asked for one of no type, is not
    // ready: it goes without a message.
    if (node.kind < 0 || !IsDefinitionType(node.kind))
        network_->DeleteNode(node.handle);
    else
        nodes_.push_back(std::move(node));
    return kNoError;
}

// NATURE leaves the chance and deterministic bits as they are. DECISION drops both but keeps the
// discrete bit. UTILITY replaces the whole value, so a discrete bit set earlier is gone.
int KVR_neticaSpeaker::ReadKind(const std::string& word) {
    if (word == "NATURE") {
        nodeKind_ &= ~(kDecisionBit | kUtilityBit);
    } else if (word == "DECISION") {
        nodeKind_ = (nodeKind_ & ~(kChanceBit | kDeterministicBit | kUtilityBit)) | kDecisionBit;
    } else if (word == "UTILITY") {
        nodeKind_ = kUtilityBit;
    } else if (word == "ASSUME") {
        nodeKind_ = kTypeCpt;
        ReportError(kOutOfRange, "ERROR: nodes of type ASSUME not supported (yet)");
        return kOutOfRange;
    } else {
        return kOutOfRange;  // CONSTANT among others
    }
    return kNoError;
}

// Swaps chance against deterministic and leaves the discrete bit alone. A decision or a utility
// has neither bit, so for them the word is accepted and changes nothing; their kind and chance
// fields may thus come in either order.
int KVR_neticaSpeaker::ReadChance(const std::string& word) {
    if (word != "CHANCE" && word != "DETERMIN") return kOutOfRange;
    if (!(nodeKind_ & (kChanceBit | kDeterministicBit))) return kNoError;
    nodeKind_ &= ~(kChanceBit | kDeterministicBit);
    nodeKind_ |= word == "CHANCE" ? kChanceBit : kDeterministicBit;
    return kNoError;
}

int KVR_neticaSpeaker::ReadKindField(NodeRecord&) {
    if (int status = ReadFieldName("kind", Lex::kIdentifier)) return status;
    const std::string word = TokenText();
    if (int status = ReadKind(word)) {
        message_ = "ERROR: '" + word + "' : Unknown Node Type";
        return ReportError(status, message_.c_str());
    }
    return kNoError;
}

// Changes one bit and leaves the rest. When kChanceBit alone remains in nodeKind_, NeedDefinition
// makes an equation node of it.
int KVR_neticaSpeaker::ReadDiscreteField(NodeRecord&) {
    int discrete = 0;
    if (int status = ReadBoolField("discrete", discrete)) return status;
    nodeKind_ = discrete ? nodeKind_ | kDiscreteBit : nodeKind_ & ~kDiscreteBit;
    return kNoError;
}

int KVR_neticaSpeaker::ReadChanceField(NodeRecord&) {
    if (int status = ReadFieldName("chance", Lex::kIdentifier)) return status;
    const std::string word = TokenText();
    if (int status = ReadChance(word)) {
        message_ = "ERROR: '" + word + "' : Unknown Node Type";
        return ReportError(status, message_.c_str());
    }
    return kNoError;
}

// Written into the network's node at once, since the header needs no definition. This does not fix
// the node's type either.
int KVR_neticaSpeaker::ReadNodeTitle(NodeRecord& node) {
    if (int status = ReadFieldName("title", Lex::kString)) return status;
    KVR_node* n = network_->GetNode(node.handle);
    return ReportError(n->Header()->SetName(TokenText().c_str()), nullptr);
}

int KVR_neticaSpeaker::ReadNodeComment(NodeRecord& node) {
    if (int status = ReadFieldName("comment", Lex::kString)) return status;
    KVR_node* n = network_->GetNode(node.handle);
    return ReportError(n->Header()->SetComment(TokenText().c_str()), nullptr);
}

int KVR_neticaSpeaker::ReadNumStates(NodeRecord&) {
    int count = 0;
    return ReadIntField("numstates", count);  // the states themselves say how many
}

// Fixes the node's type at the first statement that needs it. The kind, discrete and chance fields
// must come before that: later ones still change nodeKind_, but node.kind has been copied from it
// and is not set again. With an unsupported type, each statement that asks here ends with this
// error.
int KVR_neticaSpeaker::NeedDefinition(NodeRecord& node) {
    if (node.kind < 0) {
        // A continuous chance node is an equation node (or, with a table, a discretised one).
        node.kind = nodeKind_ == kChanceBit ? kTypeEquation : nodeKind_;
        // From here on an error about the type points at the statement that fixed it, no longer at
        // the node's first line.
        node.line = lexer_->GetLineNumber();
    }
    if (IsDefinitionType(node.kind)) return kNoError;
    message_ = "ERROR: Type of node [" + node.id + "] unsupported";
    return ReportError(kOutOfRange, message_.c_str());
}

// The reference points into node.statements and may go stale when another statement is added, so
// callers fill it in at once. Statements stay in file order, repeated ones included, and the apply
// passes go over them in that order.
KVR_neticaSpeaker::NodeStatement& KVR_neticaSpeaker::Keep(NodeRecord& node, int word, int line) {
    node.statements.emplace_back();
    node.statements.back().word = word;
    node.statements.back().line = line;
    return node.statements.back();
}

// The statement is dropped, but the type is fixed even so: a node with nothing but a measure field
// gets as far as ApplyNodes, while one with nothing but a title is deleted at the end of ReadNode.
int KVR_neticaSpeaker::ReadSkippedNodeField(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    return SkipBlock();
}

// Just the names are kept, as a parent may stand further down in the file; the arcs wait for
// ApplyParents. The line is taken before the list is read, so that a later error points at the
// start of a statement that runs over many lines. Keep comes last, so a list that fails to read
// leaves no statement behind.
int KVR_neticaSpeaker::ReadParents(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    KVR_stringArray names;
    const int line = lexer_->GetLineNumber();
    if (int status = ReadIdentifierListField("parents", names)) return status;
    Keep(node, kParents, line).names = names;
    return kNoError;
}

// For a discrete node these become the outcomes, for an equation node the names of its intervals;
// ApplyOutcomes settles which.
int KVR_neticaSpeaker::ReadStates(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    KVR_stringArray names;
    const int line = lexer_->GetLineNumber();
    if (int status = ReadIdentifierListField("states", names)) return status;
    Keep(node, kStates, line).names = names;
    return kNoError;
}

// Levels are kept for any node, but ApplyOutcomes uses them only where node.kind is kTypeEquation,
// that is, for a continuous node with or without a table.
int KVR_neticaSpeaker::ReadLevels(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    KVR_doubleArray levels;
    const int line = lexer_->GetLineNumber();
    if (int status = ReadDoubleListField("levels", levels)) return status;
    Keep(node, kLevels, line).numbers = levels;
    return kNoError;
}

// The text is kept whole, left side included. ApplyEquation converts it once the parents are in
// place.
int KVR_neticaSpeaker::ReadEquation(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    const int line = lexer_->GetLineNumber();
    if (int status = ReadFieldName("equation", Lex::kString)) return status;
    Keep(node, kEquation, line).text = TokenText();
    return kNoError;
}

// The presence of this statement counts as well as its numbers: it makes DefinitionType turn a
// continuous node into a CPT. The number of items cannot be checked here, as the parents and their
// outcomes are not known yet.
int KVR_neticaSpeaker::ReadProbs(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    const int line = lexer_->GetLineNumber();
    if (ExpectToken(Lex::kIdentifier, "probs")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, "=")) return kSyntaxError;
    KVR_doubleArray numbers;
    // However deep the file nests them: the shape comes from the parents.
    if (int status = vorne::ReadNestedNumbers(*this, numbers, true)) return status;
    Keep(node, kProbs, line).numbers = numbers;
    return kNoError;
}

// One of the two arrays gets the items and the other stays empty; ApplyTables tells by that
// whether the function gives names or numbers. node.kind must be fixed before this choice, hence
// the NeedDefinition call at the start.
int KVR_neticaSpeaker::ReadFunctable(NodeRecord& node) {
    if (int status = NeedDefinition(node)) return status;
    const int line = lexer_->GetLineNumber();
    if (ExpectToken(Lex::kIdentifier, "functable")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, "=")) return kSyntaxError;
    // A discrete node's function names an outcome per parent configuration, any other node's
    // gives a number; a single item may stand without parentheses (a node without parents).
    const bool names = (node.kind & kDiscreteBit) != 0;
    KVR_stringArray outcomes;
    KVR_doubleArray numbers;
    int status;
    if (PeekIsOpenParen() == 1) {
        status = names ? vorne::ReadNestedIdentifiers(*this, outcomes, true)
                       : vorne::ReadNestedNumbers(*this, numbers, true);
    } else if (names) {
        status = Expect(Lex::kIdentifier, nullptr);
        if (!status) outcomes.Add(TokenText().c_str());
    } else {
        double v = 0.0;
        status = ReadNumber(v) ? ReportAtToken("Number expected") : numbers.Add(v);
    }
    if (status) return status;
    NodeStatement& kept = Keep(node, kFunctable, line);
    kept.names = outcomes;
    kept.numbers = numbers;
    return kNoError;
}

int KVR_neticaSpeaker::ReadNodeUser(NodeRecord& node) {
    if (int status = OpenNamedBlock("user", false)) return status;
    return ReadStatements([&] { return ReadUserField(node); });
}

// Any name is accepted, since these are the user's own properties and not words of the format; the
// value must be a string.
int KVR_neticaSpeaker::ReadUserField(NodeRecord& node) {
    std::string name, value;
    if (ReadIdentifier(name)) return kSyntaxError;
    if (ExpectToken(Lex::kPunctuator, "=")) return kSyntaxError;
    if (ReadString(value)) return kSyntaxError;
    network_->GetNode(node.handle)->GetInfo()->GetUserProperties().AddProperty(name.c_str(),
                                                                              value.c_str());
    return kNoError;
}

int KVR_neticaSpeaker::ReadNodeVisual(NodeRecord& node) {
    if (int status = OpenNamedBlock("visual", false)) return status;
    return ReadStatements([&] { return ReadVisualNodeStatement(node); });
}

// The listed words other than center and size are accepted just to be passed over, which
// ReadCenterOrSize does. A link is handled apart because it opens a block of its own.
int KVR_neticaSpeaker::ReadVisualNodeStatement(NodeRecord& node) {
    static const char* const kWords[] = {"center", "size",  "dispform", "hidden",
                                         "height", "links", "user",     "parts",
                                         nullptr};
    if (PeekIsOneOf(kWords) == 1) return ReadCenterOrSize(node);
    if (PeekIs("link") == 1) return ReadVisualLink();
    return ReportAtToken("Unknown Visual Node Statement");
}

// r refers to the node's own rectangle, so the setters change the network directly. The two fields
// are tried in turn, and a word that is neither is skipped. Each needs two numbers: the centre's x
// and y, or width and height.
int KVR_neticaSpeaker::ReadCenterOrSize(NodeRecord& node) {
    KVR_rectangle& r = network_->GetNode(node.handle)->GetInfo()->GetScreenInfo().GetPosition();
    KVR_intArray xy;
    int status = ReadIntListField("center", xy);
    if (status != kNotThisKeyword) {
        if (status) return status;
        if (xy.NumItems() < 2) return ReportError(kOutOfRange, "ERROR: Wrong Center Coordinates");
        r.SetCenterX(xy[0]);
        r.SetCenterY(xy[1]);
        return kNoError;
    }
    if ((status = ReadIntListField("size", xy)) != kNotThisKeyword) {
        if (status) return status;
        if (xy.NumItems() < 2) return ReportError(kOutOfRange, "ERROR: Wrong Size Values");
        r.SetWidth(xy[0]);
        r.SetHeight(xy[1]);
        return kNoError;
    }
    return SkipBlock();
}

// A link may have a number for its name, hence true. Nothing of the block is kept: the arcs come
// from the parents statements.
int KVR_neticaSpeaker::ReadVisualLink() {
    if (int status = OpenNamedBlock("link", true)) return status;
    return ReadStatements([this] { return ReadLinkStatement(); });
}

int KVR_neticaSpeaker::ReadLinkStatement() {
    static const char* const kWords[] = {"path", "labelposn", "linewidth", "user", nullptr};
    if (PeekIsOneOf(kWords) != 1) return ReportAtToken("Unknown Visual Link Statement");
    return SkipBlock();
}

// ---- applying the node blocks ----

void KVR_neticaSpeaker::ApplyNodes() {
    // Outcomes first, then arcs (a parent's outcomes shape its children's tables), then the
    // tables and equations (which need the parents).
    for (NodeRecord& node : nodes_) CreateDefinition(node);
    for (const NodeRecord& node : nodes_) ApplyOutcomes(node);
    for (const NodeRecord& node : nodes_) ApplyParents(node);
    for (const NodeRecord& node : nodes_) ApplyTables(node);
    // This comes after all the passes, so that a node is judged on its final state. One that is
    // not ready then is taken out of the network.
    for (const NodeRecord& node : nodes_) {
        KVR_node* n = network_->GetNode(node.handle);
        if (!n) continue;
        n->CheckReadiness(1);
        if (!n->IsReady()) network_->DeleteNode(node.handle);
    }
    // The records have done their work; emptying the list keeps them from being applied again if
    // the speaker reads another file.
    nodes_.clear();
}

// This can be decided only after the block has ended, as probs may follow the statement that fixed
// node.kind. node.kind itself stays kTypeEquation, which is how ApplyOutcomes recognises a
// discretised node.
int KVR_neticaSpeaker::DefinitionType(const NodeRecord& node) const {
    // A continuous node given a table is a discretised one: a CPT over its intervals.
    if (node.kind == kTypeEquation && node.Has(kProbs)) return kTypeCpt;
    return node.kind;
}

// Definition and value are made for the same type, the value only if the definition succeeded. A
// failure is reported at the line that fixed the type, and the other nodes go on.
void KVR_neticaSpeaker::CreateDefinition(NodeRecord& node) {
    KVR_node* n = network_->GetNode(node.handle);
    if (!n) return;
    const int type = DefinitionType(node);
    int status = n->CreateDefinition(type);
    if (!status) status = n->CreateValue(type);
    if (status) {
        message_ = "ERROR: Type of node [" + node.id + "] unsupported";
        ReportErrorAtLine(node.line, status, message_.c_str());
    }
}

// Goes by the definition's type, not by node.kind: a continuous node with probs has a CPT by now
// and takes outcomes as a discrete one does.
void KVR_neticaSpeaker::ApplyOutcomes(const NodeRecord& node) {
    KVR_node* n = network_->GetNode(node.handle);
    KVR_nodeDefinition* definition = n ? n->GetDefinition() : nullptr;
    if (!definition) return;
    if (definition->GetType() == kTypeEquation) {
        ApplyIntervals(node, static_cast<KVR_equation&>(*definition));
        return;
    }
    // Equation definitions have returned above, so kTypeEquation in the record now means a
    // continuous node that became a CPT.
    const bool discretised = node.kind == kTypeEquation;
    for (const NodeStatement& s : node.statements) {
        if (s.word == kStates) {
            KVR_idArray names;
            names.AssignStrings(s.names);
            ReportErrorAtLine(s.line, definition->SetNumberOfOutcomes(names), nullptr);
        } else if (s.word == kLevels && discretised && !node.Has(kStates) &&
                   s.numbers.NumItems() > 2) {
            // One outcome per interval when the file names none.
            ReportErrorAtLine(s.line, definition->SetNumberOfOutcomes(IntervalNames(s.numbers)),
                              nullptr);
        }
    }
}

// Each statement works on what the equation holds at that point, so their order counts. Example:
// states a, b, c make three intervals of equal size; levels 0, 10, 20, 50 after them keep the
// names, set the upper bounds to 10, 20 and 50 and the range to 0 to 50.
void KVR_neticaSpeaker::ApplyIntervals(const NodeRecord& node, KVR_equation& equation) {
    for (const NodeStatement& s : node.statements) {
        if (s.word == kStates) {
            // The states split the current range into equal parts.
            const int n = s.names.NumItems();
            // An interval is given by its name and its upper bound. With a range of 0 to 10 and 4
            // states the bounds are 2.5, 5, 7.5 and 10, so the last one meets the end of the
            // range.
            const double lower = equation.GetLowerBound(), upper = equation.GetUpperBound();
            std::vector<KVR_discInterval> intervals;
            for (int i = 0; i < n; ++i)
                intervals.push_back({s.names[i] ? s.names[i] : "",
                                     lower + (i + 1) * (upper - lower) / n});
            equation.SetDiscIntervals(intervals);
        } else if (s.word == kLevels) {
            // A copy: changes to it reach the equation only through SetDiscIntervals at the end of
            // the branch.
            std::vector<KVR_discInterval> intervals = equation.GetDiscIntervals();
            const KVR_doubleArray& levels = s.numbers;
            const int m = static_cast<int>(intervals.size());
            if (m == 0) {
                // No states named the intervals: the levels give them, and the range.
                if (levels.NumItems() < 2) {
                    ReportErrorAtLine(s.line, kOutOfRange, "ERROR: Wrong number of levels");
                    continue;
                }
                // Names and bounds share the index: interval i runs from levels[i] to levels[i +
                // 1]. The first level ends no interval and appears only in the range.
                const KVR_idArray names = IntervalNames(levels);
                for (int i = 0; i + 1 < levels.NumItems(); ++i)
                    intervals.push_back({names[i] ? names[i] : "", levels[i + 1]});
                equation.SetBounds(levels[0], levels[levels.NumItems() - 1]);
            } else {
                // One bound more than there are intervals; a shorter list is refused whole.
                if (levels.NumItems() < m + 1) {
                    ReportErrorAtLine(s.line, kOutOfRange, "ERROR: Wrong number of levels");
                    continue;
                }
                // levels[0] is the lower end of the range, so interval i ends at levels[i + 1].
                // Levels beyond the first m + 1 are not used, and the range ends at levels[m] to
                // match the last interval.
                for (int i = 0; i < m; ++i) intervals[static_cast<size_t>(i)].upperBound = levels[i + 1];
                equation.SetBounds(levels[0], levels[m]);
            }
            // Two levels make a single interval, which divides nothing; then just the range is
            // set.
            if (intervals.size() >= 2) equation.SetDiscIntervals(intervals);
        }
    }
}

// Arcs are added in the order of the file's list. A parent that fails is reported at the
// statement's line, and the ones after it are still tried.
void KVR_neticaSpeaker::ApplyParents(const NodeRecord& node) {
    for (const NodeStatement& s : node.statements) {
        if (s.word != kParents) continue;
        for (int i = 0; i < s.names.NumItems(); ++i) {
            const char* name = s.names[i] ? s.names[i] : "";
            // By now the node blocks have all been read, so a parent declared after its child is
            // found too. One that ReadNode deleted for want of a type is no longer in the network,
            // so no arc can come from it.
            const int parent = network_->FindNode(name);
            // A table that the parents' outcome counts make too large is refused before
            // anything is allocated.
            int status = vorne::CheckArcTableSize(*network_, parent, node.handle);
            if (!status) status = network_->AddArc(parent, node.handle);
            if (status) {
                message_ = "ERROR: Couldn't add arc from node [" + std::string(name) +
                           "] to node [" + node.id + "]";
                ReportErrorAtLine(s.line, status, message_.c_str());
            }
        }
    }
}

// A statement goes to a definition that can take it and is otherwise passed over without a
// message. A continuous node with both an equation and probs has a CPT, so its probs are set and
// its equation is not.
void KVR_neticaSpeaker::ApplyTables(const NodeRecord& node) {
    KVR_node* n = network_->GetNode(node.handle);
    KVR_nodeDefinition* definition = n ? n->GetDefinition() : nullptr;
    if (!definition) return;
    const int type = definition->GetType();
    for (const NodeStatement& s : node.statements) {
        if (s.word == kEquation && type == kTypeEquation) {
            ApplyEquation(node, s, static_cast<KVR_equation&>(*definition));
        } else if (s.word == kProbs && type != kTypeEquation) {
            ReportErrorAtLine(s.line, definition->SetDefinitionItems(s.numbers), nullptr);
        } else if (s.word == kFunctable) {
            // Numbers are set as items. A function table with neither numbers nor names takes this
            // way too, as there are no names to set.
            if (s.numbers.NumItems() > 0 || s.names.NumItems() == 0)
                ReportErrorAtLine(s.line, definition->SetDefinitionItems(s.numbers), nullptr);
            else if (!(type & kDecisionBit))  // a decision's function is its policy: not kept
                ReportErrorAtLine(s.line, definition->SetDefinitionStrings(s.names), nullptr);
        }
    }
}

// Turns Netica's text into the engine's. Example: for node X, the text X (Y) = NormalDist (X, Y,
// 2) loses its left side and the distribution's first argument, which leaves a Normal of Y and 2.
// A text that cannot be converted is reported, and the equation stays unset.
void KVR_neticaSpeaker::ApplyEquation(const NodeRecord& node, const NodeStatement& statement,
                                      KVR_equation& equation) {
    std::string converted, error;
    if (ConvertEquation(statement.text.c_str(), converted, error)) {
        ReportErrorAtLine(statement.line, kOutOfRange, error.c_str());
        return;
    }
    // ConvertEquation gives back the right side alone, so the left one is built anew from the
    // node's identifier; the parentheses hold the converted part together as one expression.
    const std::string text = node.id + "=(" + converted + ")";
    // Checked first, so that a refusal is reported at the equation's line.
    std::vector<std::string> names;
    if (!equation.ValidateExpression(text, names, error)) {
        ReportErrorAtLine(statement.line, kOutOfRange, error.c_str());
        return;
    }
    equation.SetEquation(text);
}
