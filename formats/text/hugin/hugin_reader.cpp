// The reading side of KVR_huginSpeaker. After the net block every top-level block is read to
// the end of the file: node blocks create their nodes at once, potential blocks are kept and
// applied when the file is done (arcs in the order written, then the numbers), so that a
// potential may come before the blocks of the nodes it names. Then the y axis is turned the
// engine's way up and the probability tables are normalised.
#include <algorithm>
#include <climits>
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "formats/text/hugin/hugin_speaker.h"
#include "formats/text/list_forms.h"
#include "formats/text/number_text.h"

using Lex = KVR_lexicalAnalizer;

namespace {

// The net statements kept (the first) or passed over with their value.
const char* const kNetStatementWords[] = {
    "node_size",
    "HR_Monitor_InitSD", "HR_Monitor_InitStates", "HR_Monitor_OpenGraph",
    "HR_Monitor_GraphPrecision", "HR_Monitor_AutoUpdGraph", "HR_Compile_ApproxEpsilon",
    "HR_Compile_Approximate", "HR_Compile_Compress", "HR_Compile_TriangMethod",
    "HR_Propagate_AutoNormal", "HR_Propagate_AutoSum", "HR_Propagate_Auto", "HR_Font_Italic",
    "HR_Font_Weight", "HR_Font_Size", "HR_Font_Name", "HR_Grid_GridShow", "HR_Grid_GridSnap",
    "HR_Grid_Y", "HR_Grid_X",
    "HRUNTIME_Monitor_InitStates", "HRUNTIME_Monitor_OpenGraph",
    "HRUNTIME_Monitor_GraphPrecision", "HRUNTIME_Monitor_AutoUpdGraph",
    "HRUNTIME_Compile_ApproxEpsilon", "HRUNTIME_Compile_Approximate",
    "HRUNTIME_Compile_Compress", "HRUNTIME_Compile_TriangMethod",
    "HRUNTIME_Propagate_AutoNormal", "HRUNTIME_Propagate_AutoSum", "HRUNTIME_Propagate_Auto",
    "HRUNTIME_Font_Italic", "HRUNTIME_Font_Weight", "HRUNTIME_Font_Size",
    "HRUNTIME_Font_Name", "HRUNTIME_Grid_GridShow", "HRUNTIME_Grid_GridSnap",
    "HRUNTIME_Grid_Y", "HRUNTIME_Grid_X", nullptr};

// The closing nullptr marks the end of the list for PeekIsOneOf. The first two words are
// qualifiers that may stand before the real block word, and ReadNode takes them apart.
const char* const kNodeStartWords[] = {"discrete", "continuous", "node", "decision", "utility",
                                       nullptr};

int LogPlain(int code, const std::string& message) {
    return KVR_errorLog::Instance()->ReportError(code, message.c_str());
}

}  // namespace

KVR_huginSpeaker::KVR_huginSpeaker(KVR_network* network) : vorne::StatementReader(network) {
    StepOverIllegalCharacters();
}

// What the base class calls a block is a single statement here. A whole block in braces is passed
// over by SkipToClosingBrace instead.
int KVR_huginSpeaker::SkipBlock() {
    return SkipStatement();
}

int KVR_huginSpeaker::ReadIdentifierList(KVR_stringArray& list) {
    return vorne::ReadQuotedList(*this, list);
}

int KVR_huginSpeaker::ReadDoubleList(KVR_doubleArray& list) {
    return vorne::ReadBlankNumberList(*this, list);
}

// The order of the last steps matters. Potentials need all the nodes and their state counts, and
// normalising needs the numbers that the potentials bring. Errors inside the blocks after the net
// block are logged and do not change the answer, so a file with some bad blocks still returns
// kNoError.
int KVR_huginSpeaker::ReadFile(const char* path) {
    if (!network_) return kOutOfRange;
    int status = OpenLexer(path, 3);
    // An empty file is an empty network, as is one that starts with another word.
    if (status == kEndOfFileWhileReading) return kNoError;
    if (status) return status;
    // A carriage return that is no part of a line end (CR CR LF of a file converted twice)
    // separates like a blank.
    lexer_->AppendBlanks("\r");
    if (PeekIs("net") == 1) {
        if (int failed = ReadNetBlock()) return failed;
        ReadBlocks();
    }
    ApplyPotentials();
    FlipVertical();
    NormalizeTables();
    CloseLexer();
    return kNoError;
}

// A missing brace ends the whole read, while a bad statement between the braces costs only itself:
// it is logged, skipped up to its semicolon, and the loop goes on with the next one.
int KVR_huginSpeaker::ReadNetBlock() {
    ExpectToken(Lex::kIdentifier, "net");
    if (Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    while (!IsBlockEnd()) {
        const int status = PeekIsOneOf(kNetStatementWords) == 1
                               ? ReadNodeSize()
                               : ReportAtToken("Unknown Net Statement");
        if (status) SkipBlock();
        if (ExpectToken(Lex::kPunctuator, ";")) SkipUnended();
    }
    return Expect(Lex::kPunctuator, "}") ? kSyntaxError : kNoError;
}

int KVR_huginSpeaker::ReadNodeSize() {
    // Every known setting other than node_size arrives here too and is passed over with its value.
    if (PeekIs("node_size") != 1) return SkipBlock();
    ExpectToken(Lex::kIdentifier, nullptr);
    if (Expect(Lex::kPunctuator, "=")) return kSyntaxError;
    KVR_doubleArray size;
    if (int status = ReadDoubleList(size)) return status;
    // The first two numbers are width and height, so ( 80 40 ) makes the default node 80 wide and
    // 40 high. Further numbers are ignored, and fractions are cut off.
    if (size.NumItems() < 2) return ReportError(kOutOfRange, "ERROR: Wrong node size");
    KVR_rectangle& look =
        network_->GetSubmodelHandler()->GetDefaultNodeScreenInfo().GetPosition();
    look.SetWidth(vorne::TruncateToInt(size[0]));
    look.SetHeight(vorne::TruncateToInt(size[1]));
    return kNoError;
}

// NextIsIdentifier only looks ahead: it gives a negative number at the end of the input, 1 for a
// word and 0 for another token. The block readers therefore still find their opening word in
// place.
void KVR_huginSpeaker::ReadBlocks() {
    while (true) {
        const int next = NextIsIdentifier();
        if (next < 0) return;  // the end of the file
        // One illegal character is stepped over at a time, and the loop then looks again. If no
        // step is possible the read of blocks ends, since the same character would come back
        // forever.
        if (lexer_->LastScanStatus() == kLexicalError && GetToken().kind == Lex::kIllegal) {
            if (!StepOverIllegalCharacter()) return;
            continue;
        }
        int status;
        if (PeekIsOneOf(kNodeStartWords) == 1) {
            status = ReadNode();
        } else if (PeekIs("potential") == 1) {
            status = ReadPotential();
        } else if (next == 1) {
            // class, function, temporal, instance, or anything else: its block is passed over
            status = ReportAtToken("Unknown Block");
        } else {
            ReportAtToken("Unexpected");
            lexer_->Consume();  // a stray ';' or '}' between blocks: nothing to skip
            continue;
        }
        // A reader that returns 0 has consumed its block, so only a failure leads to a skip. A
        // failing skip means that the input gave out, and the loop ends with it.
        if (status && SkipToClosingBrace()) return;
    }
}

// Takes a block such as "discrete node A { ... }" or "node A { ... }". The node is added to the
// network before its fields are read, because ReadNodeField fills it in by handle. A failure
// returned from here makes ReadBlocks skip to the closing brace.
int KVR_huginSpeaker::ReadNode() {
    nodeKind_ = kTypeCpt;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    std::string word = TokenText();
    // With a qualifier the class is the next word; without one, the word already read is the
    // class. So "discrete node" reads two words and "decision" reads one.
    if (ReadNodeQualifier(word) == kNoError) {
        if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
        word = TokenText();
    }
    if (ReadNodeClass(word)) {
        message_ = "ERROR: '" + word + "' : Unknown Node Type";
        return ReportError(kOutOfRange, message_.c_str());
    }
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string id = TokenText();
    const int handle = network_->AddNode(nodeKind_, id.c_str());
    // AddNode answers with a handle or, if negative, with the failure code itself, which is passed
    // on as the status.
    if (handle < 0) {
        message_ = "ERROR: Couldn't Create Node (\"" + id + "\")";
        return ReportError(handle, message_.c_str());
    }
    if (ExpectToken(Lex::kPunctuator, "{")) return kSyntaxError;
    ReadStatements([&] { return ReadNodeField(handle); });
    KVR_node* node = network_->GetNode(handle);
    if (!node) return kNoError;
    node->CheckReadiness(1);
    // A node whose fields left it incomplete is removed, and a later potential that names it is
    // reported as not found. The answer is still 0 because the block has been read to its end: a
    // failure here would make ReadBlocks skip the block that follows.
    if (!node->IsReady()) {
        LogPlain(kNotReady, "ERROR: Node not ready (valid). Node (\"" + id + "\") deleted");
        network_->DeleteNode(handle);
        return kNoError;
    }
    KVR_header* header = node->Header();
    // A node without a label, or with an empty one, shows its id as its name.
    if (header && (!header->GetName() || !*header->GetName())) header->SetName(node->GetId());
    return kNoError;
}

// kOutOfRange only means that the word is no qualifier; nothing is logged for it, and ReadNode
// goes on to try the word as a class. A continuous node is logged and then read like a discrete
// one.
int KVR_huginSpeaker::ReadNodeQualifier(const std::string& word) {
    if (word == "discrete") return kNoError;
    if (word == "continuous") {
        ReportError(kSyntaxError, "ERROR: : Continuous nodes not supported (yet)");
        return kNoError;
    }
    return kOutOfRange;
}

int KVR_huginSpeaker::ReadNodeClass(const std::string& word) {
    if (word == "node")
        nodeKind_ = kTypeCpt;
    else if (word == "decision")
        nodeKind_ = kTypeList;
    else if (word == "utility")
        nodeKind_ = kTypeTable;
    else
        return kOutOfRange;
    return kNoError;
}

// Tries label, position and states in turn. kNotThisKeyword means that the attempt did not apply
// and the next may try; any other answer, 0 included, settles the statement.
int KVR_huginSpeaker::ReadNodeField(int handle) {
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->GetInfo()) return kOutOfRange;
    int status = ReadFieldName("label", Lex::kString);
    if (status != kNotThisKeyword) {
        if (status) return status;
        return ReportError(node->Header()->SetName(TokenText().c_str()), nullptr);
    }
    if ((status = ReadPositionField(handle)) != kNotThisKeyword) return status;
    if ((status = ReadStatesField(handle)) != kNotThisKeyword) return status;
    // A statement that does not begin with a word cannot be an attribute, so it is skipped as a
    // whole.
    if (NextIsIdentifier() != 1) return SkipBlock();
    // Any other attribute (HR_Desc, HR_State_0, ...) is kept as a user property of that name.
    const std::string name = TokenText();
    // The name is kept in its own string because, once the field name has been read, TokenText
    // gives the value.
    if ((status = ReadFieldName(name.c_str(), Lex::kString))) return status;
    return ReportError(node->GetInfo()->GetUserProperties().AddProperty(name.c_str(),
                                                                        TokenText().c_str()),
                       nullptr);
}

// The status of ReadDoubleListField is passed on unchanged, so that kNotThisKeyword reaches
// ReadNodeField and lets it try the next field.
int KVR_huginSpeaker::ReadPositionField(int handle) {
    KVR_doubleArray xy;
    if (int status = ReadDoubleListField("position", xy)) return status;
    if (xy.NumItems() < 2) return ReportError(kOutOfRange, "ERROR: Wrong position coordinates");
    KVR_rectangle& position = network_->GetNode(handle)->GetInfo()->GetScreenInfo().GetPosition();
    // The y value is stored as the file has it. FlipVertical turns it later, since the top of the
    // layout is known only when all nodes have been read.
    position.SetCenterX(vorne::TruncateToInt(xy[0]));
    position.SetCenterY(vorne::TruncateToInt(xy[1]));
    return kNoError;
}

// The number of labels sets the number of outcomes: ( "yes" "no" ) gives two. This happens while
// the node blocks are read, so the counts are final before any arc makes a table grow.
int KVR_huginSpeaker::ReadStatesField(int handle) {
    KVR_stringArray texts;
    if (int status = ReadIdentifierListField("states", texts)) return status;
    // Labels as tools write them ("1", "Not present", "1" twice) become identifiers.
    KVR_idArray names;
    if (int status = names.AssignStrings(texts)) return ReportError(status, nullptr);
    names.FixIds();
    KVR_nodeDefinition* definition = network_->GetNode(handle)->GetDefinition();
    if (!definition) return kOutOfRange;
    return ReportError(definition->SetNumberOfOutcomes(names), nullptr);
}

int KVR_huginSpeaker::ReadPotential() {
    Potential potential;
    // The line is kept because errors in arcs and numbers come up only after the end of the file,
    // when the lexer has long moved on.
    potential.line = lexer_->GetLineNumber();
    if (ExpectToken(Lex::kIdentifier, "potential")) return kSyntaxError;
    if (ExpectToken(Lex::kPunctuator, "(")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    potential.child = TokenText();
    // A second word directly after the child, with no bar between them, is the form for undirected
    // arcs. The potential is dropped and its block skipped.
    if (NextIsIdentifier() == 1)
        return ReportError(kSyntaxError, "ERROR: Undirected arcs not (yet) supported");
    ExpectToken(Lex::kPunctuator, "|");
    std::string parent;
    while (NextIsIdentifier() == 1) {
        ReadIdentifier(parent);
        potential.parents.push_back(parent);
    }
    if (Expect(Lex::kPunctuator, ")")) return kSyntaxError;
    if (Expect(Lex::kPunctuator, "{")) return kSyntaxError;
    ReadStatements([&] { return ReadPotentialStatement(potential); });
    // Only a potential whose head was read in full is kept. A bad statement inside the braces is
    // handled by ReadStatements and does not cost the block its parents.
    potentials_.push_back(std::move(potential));
    return kNoError;
}

int KVR_huginSpeaker::ReadPotentialStatement(Potential& potential) {
    // experience, fading, model_nodes, ... are not kept: logged, and the next one read.
    if (PeekIs("data") != 1) return ReportAtToken("Unknown potential statement");
    return ReadData(potential);
}

int KVR_huginSpeaker::ReadData(Potential& potential) {
    // Taken before the statement is read, so that a long table which runs over many lines is
    // reported at its beginning.
    const int line = lexer_->GetLineNumber();
    if (ExpectToken(Lex::kIdentifier, "data")) return SkipBlock();
    if (Expect(Lex::kPunctuator, "=")) return kSyntaxError;
    KVR_doubleArray numbers;
    if (int status = vorne::ReadNestedNumbers(*this, numbers, false)) return status;
    potential.data.push_back(std::move(numbers));
    // Both lists grow together, because ApplyPotential finds the line of data[i] in dataLines[i].
    // A table that failed to read adds to neither.
    potential.dataLines.push_back(line);
    return kNoError;
}

// Works whether or not the block's opening brace has been consumed. For "class X { node Y { } }"
// the depth goes 1, 2, 1, 0 and the skip ends. If the opening brace was already taken, the first
// closing brace brings the depth to -1 and ends it as well.
int KVR_huginSpeaker::SkipToClosingBrace() {
    long long depth = 0;
    while (true) {
        if (int status = lexer_->NextToken(token_)) {
            if (status == kLexicalError && StepOverIllegalCharacter()) continue;
            // The end of the input arrives here too. The message is logged only for a failure that
            // the lexer has not reported itself.
            return KVR_lexicalAnalizer::ReportsOwnFailure(status)
                       ? status
                       : KVR_errorLog::Instance()->ReportError(status);
        }
        lexer_->Consume();
        // Only punctuators count, so a brace inside a quoted text does not change the depth.
        if (token_.kind != Lex::kPunctuator || token_.length != 1) continue;
        if (token_.text[0] == '{') ++depth;
        // A '}' that closes nothing opened here (a stray one) ends the skip as well.
        if (token_.text[0] == '}' && --depth <= 0) return kNoError;
    }
}

void KVR_huginSpeaker::ApplyPotentials() {
    for (const Potential& potential : potentials_) ApplyPotential(potential);
    potentials_.clear();
}

// Adds the arcs first and the numbers after them, because the parents decide how many numbers the
// table takes and in which order they stand. An arc that fails is logged, and the remaining
// parents and the data are still tried.
void KVR_huginSpeaker::ApplyPotential(const Potential& potential) {
    const int child = network_->FindNode(potential.child.c_str());
    KVR_node* node = network_->GetNode(child);
    if (!node) {
        message_ = "ERROR: Node (\"" + potential.child + "\") not found";
        // A negative handle is FindNode's own failure code and is reported as such.
        ReportErrorAtLine(potential.line, child < 0 ? child : kOutOfRange, message_.c_str());
        return;
    }
    for (const std::string& parent : potential.parents) {
        // A table that the parents' outcome counts make too large is refused here, before
        // anything is allocated (kOutOfMemory).
        const int from = network_->FindNode(parent.c_str());
        int status = vorne::CheckArcTableSize(*network_, from, child);
        if (!status) status = network_->AddArc(from, child);
        if (status) {
            message_ = "ERROR: Couldn't add arc from parent node (\"" + parent + "\")";
            ReportErrorAtLine(potential.line, status, message_.c_str());
        }
    }
    KVR_nodeDefinition* definition = node->GetDefinition();
    for (size_t i = 0; i < potential.data.size() && definition; ++i)
        ReportErrorAtLine(potential.dataLines[i], definition->SetDefinitionItems(potential.data[i]),
                          nullptr);
}

// For a centre y of 300 and a height of 40 the edge is 300 - 20 = 280. The centre is widened
// before the subtraction so that extreme coordinates cannot overflow an int. Where every edge is
// negative, or there are no nodes, the result is 0 and the flip only changes the sign of y.
long long KVR_huginSpeaker::GetLayoutTop() const {
    long long top = 0;
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        const KVR_node* node = network_->GetNode(h);
        if (!node || !node->GetInfo()) continue;
        const KVR_rectangle& r = node->GetInfo()->GetScreenInfo().GetPosition();
        top = std::max(top, static_cast<long long>(r.GetCenterY()) - r.GetHeight() / 2);
    }
    return top;
}

// With a top of 280, a centre at 100 goes to 180 and one at 300 to -20, so the order is reversed
// and the distance of 200 stays. Applying it again with the same top gives the old value back,
// unless the result had to be clamped.
int KVR_huginSpeaker::FlippedY(long long top, int y) {
    const long long flipped = top - y;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, flipped)));
}

void KVR_huginSpeaker::FlipVertical() {
    // The top must be worked out before the loop, since it depends on the very coordinates that
    // the loop changes.
    const long long top = GetLayoutTop();
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        KVR_node* node = network_->GetNode(h);
        if (!node || !node->GetInfo()) continue;
        KVR_rectangle& r = node->GetInfo()->GetScreenInfo().GetPosition();
        r.SetCenterY(FlippedY(top, r.GetCenterY()));
    }
}

void KVR_huginSpeaker::NormalizeTables() {
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        KVR_node* node = network_->GetNode(h);
        KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
        if (!definition || definition->GetType() == kTypeTable) continue;  // utilities as read
        KVR_Dmatrix* table = nullptr;
        // Runs on the stored table after the potentials have been applied. A definition that gives
        // no matrix is passed over without a message.
        if (definition->GetDefinitionMatrix(&table) == kNoError && table) table->Normalize();
    }
}
