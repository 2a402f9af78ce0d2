// The reading side of KVR_microsoftSpeaker. After the network line the file is a list of
// objects; a failing one is skipped through its brace block, so that the objects after it
// are still read. Node declarations create the nodes, the objects after them change their
// type, add their arcs and fill their tables.
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/tables/dmatrix.h"
#include "formats/text/list_forms.h"
#include "formats/text/msbn/msbn_speaker.h"

using Lex = KVR_lexicalAnalizer;

namespace {

const char* const kNetworkKinds[] = {"diagnostic", "belief", "trouble", nullptr};
const char* const kObjectWords[] = {"probability", "utility", "information", nullptr};
// ReadNodeStatement admits these words and ReadNodeField tries them one after the other. A word
// added here without a reader there would be passed over by SkipBlock, with no message about an
// unknown statement.
const char* const kNodeStatements[] = {"label", "name", "position", "type", nullptr};

// Messages that go to the log as they are, without the line of the file.
int LogPlain(int code, const std::string& message) {
    return KVR_errorLog::Instance()->ReportError(code, message.c_str());
}

}  // namespace

KVR_microsoftSpeaker::KVR_microsoftSpeaker(KVR_network* network)
    : vorne::StatementReader(network) {}

int KVR_microsoftSpeaker::SkipBlock() {
    return SkipStatement();
}

int KVR_microsoftSpeaker::ReadIdentifierList(KVR_stringArray& list) {
    return vorne::ReadQuotedList(*this, list);
}

int KVR_microsoftSpeaker::ReadDoubleList(KVR_doubleArray& list) {
    return vorne::ReadBlankNumberList(*this, list);
}

int KVR_microsoftSpeaker::ReadIntList(KVR_intArray& list) {
    return vorne::ReadBlankIntList(*this, list);
}

// After a success the field's value is still the current token, and ReadNodeName fetches it with
// TokenText before anything else is read.
int KVR_microsoftSpeaker::ReadFieldName(const char* name, int valueKind) {
    return ReadColonField(name, valueKind);
}

int KVR_microsoftSpeaker::ObjectType(const char* word) {
    // Building a std::string from a null pointer is undefined, so null is replaced first.
    const std::string w = word ? word : "";
    if (w == "probability") return kTypeCpt;
    if (w == "utility") return kTypeTable;
    if (w == "information") return kTypeList;
    return kOutOfRange;
}

int KVR_microsoftSpeaker::ReadFile(const char* path) {
    if (!network_) return kOutOfRange;
    int status = OpenLexer(path, 4);
    // An empty file is an empty network, as is one that starts with another word.
    if (status == kEndOfFileWhileReading) return kNoError;
    if (status) return status;
    // Commas and bars are turned into blanks, which lets the list readers take "a", "b" as well as
    // "a" "b", and ReadProbability see (C | A, B) as the three identifiers C, A and B. This has to
    // happen before the first peek below.
    lexer_->AppendBlanks(",|");
    if (PeekIsOneOf(kNetworkKinds) == 1) status = ReadNetworkHeader();
    // The lexer cannot get past a character it does not know: what follows it is lost, which
    // the read must not answer as a success.
    if (!status && lexer_->LastScanStatus() == kLexicalError) status = kLexicalError;
    CloseLexer();
    return status;
}

// ReadFile has already matched the kind of network by peeking, so here any identifier is accepted
// and consumed in its place. The network's name must be taken from the token text before
// ReadObject moves on to the next token.
int KVR_microsoftSpeaker::ReadNetworkHeader() {
    if (int status = ExpectToken(Lex::kIdentifier, nullptr)) return status;
    if (Expect(Lex::kIdentifier, "network")) return kSyntaxError;
    if (Expect(Lex::kString, nullptr)) return kSyntaxError;
    if (KVR_header* header = network_->Header()) header->SetName(TokenText().c_str());
    return ReadObject();
}

// Reads all remaining objects, not one. The status of a failing object ends here: it leads to a
// skip and the loop goes on, so a bad object does not by itself make ReadFile fail.
int KVR_microsoftSpeaker::ReadObject() {
    while (!IsBlockEnd()) {
        int status;
        // These tests only peek; ReadNode and ReadProbability consume the word themselves.
        if (PeekIs("node") == 1)
            status = ReadNode();
        else if (PeekIsOneOf(kObjectWords) == 1)
            status = ReadProbability();
        else
            status = ReportAtToken("Unknown Object");
        if (status) SkipToMatchingBrace(0);
    }
    return kNoError;
}

// The node is created as a CPT before its statements are read, because each of them changes it
// through its handle. ReadProbability may give it another type later.
int KVR_microsoftSpeaker::ReadNode() {
    objectType_ = kTypeCpt;
    if (Expect(Lex::kIdentifier, "node")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    // Kept as a copy, since the messages below need the identifier after many more tokens have
    // been read.
    const std::string id = TokenText();
    const int handle = network_->AddNode(kTypeCpt, id.c_str());
    // A negative handle is itself the error code that gets reported.
    if (handle < 0) {
        message_ = "ERROR: Couldn't Create Node (\"" + id + "\")";
        return ReportError(handle, message_.c_str());
    }
    if (int status = ExpectToken(Lex::kPunctuator, "{")) return status;
    // The result is not looked at: a failing statement does not reject the node, whose readiness
    // is judged once the whole block has been read.
    ReadStatements([&] { return ReadNodeStatement(handle); });
    KVR_node* node = network_->GetNode(handle);
    if (node) node->CheckReadiness(1);
    if (node && !node->IsReady()) {
        LogPlain(kNotReady, "ERROR: Node not ready (valid). Node (\"" + id + "\") deleted");
        // Later objects no longer find this node: its own probability object is refused as not
        // found, and objects naming it as a parent log a failed arc.
        network_->DeleteNode(handle);
    }
    // A deleted node still answers success. A failure would make ReadObject call
    // SkipToMatchingBrace for a block whose statements have already been read.
    return kNoError;
}

int KVR_microsoftSpeaker::ReadNodeStatement(int handle) {
    if (PeekIsOneOf(kNodeStatements) != 1) return ReportAtToken("Unknown Node Statement");
    return ReadNodeField(handle);
}

// Each reader is tried in turn, and kNotThisKeyword means "try the next one"; any other answer,
// success or failure, is final. This relies on a keyword mismatch leaving the token in place for
// the next attempt.
int KVR_microsoftSpeaker::ReadNodeField(int handle) {
    int status = ReadFieldName("label", Lex::kIdentifier);  // the object decides the type
    if (status != kNotThisKeyword) return status;
    if ((status = ReadPosition(handle)) != kNotThisKeyword) return status;
    if ((status = ReadNodeName(handle)) != kNotThisKeyword) return status;
    if ((status = ReadDiscreteType("type", handle)) != kNotThisKeyword) return status;
    // Reached by a type other than discrete: ReadDiscreteType gives it up with kNotThisKeyword
    // after taking the word and the colon, and the rest of the statement is skipped here.
    return SkipBlock();
}

int KVR_microsoftSpeaker::ReadPosition(int handle) {
    if (ExpectToken(Lex::kIdentifier, "position")) return kNotThisKeyword;
    if (int status = Expect(Lex::kPunctuator, ":")) return status;
    KVR_intArray xy;
    if (int status = ReadIntList(xy)) return status;
    // Coordinates beyond the first two are ignored: (10 20 30) centres the node at 10, 20.
    if (xy.NumItems() < 2) return ReportError(kOutOfRange, "ERROR: Wrong position coordinates");
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->GetInfo()) return kOutOfRange;
    KVR_rectangle& position = node->GetInfo()->GetScreenInfo().GetPosition();
    position.SetCenterX(xy[0]);
    position.SetCenterY(xy[1]);
    return kNoError;
}

int KVR_microsoftSpeaker::ReadNodeName(int handle) {
    if (int status = ReadFieldName("name", Lex::kString)) return status;
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->Header()) return kOutOfRange;
    // A refused name is logged, but the statement still succeeds.
    if (int status = node->Header()->SetName(TokenText().c_str()))
        KVR_errorLog::Instance()->ReportError(status);
    return kNoError;
}

// Reads the form type : discrete[2] = {"yes", "no"}. The number in brackets is only compared with
// the list; the strings decide how many outcomes the node gets.
int KVR_microsoftSpeaker::ReadDiscreteType(const char* name, int handle) {
    if (ExpectToken(Lex::kIdentifier, name)) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, ":")) return kSyntaxError;
    if (Expect(Lex::kIdentifier, "discrete")) return kNotThisKeyword;
    if (Expect(Lex::kPunctuator, "[")) return kSyntaxError;
    int declared = 0;
    if (ReadInteger(declared)) return ReportAtToken("Expecting number of states");
    for (const char* p : {"]", "=", "{"})
        if (Expect(Lex::kPunctuator, p)) return kSyntaxError;
    // Names as collections write them ("0", "1", "Not present"): the outcome list repairs
    // them into identifiers and numbers repeats.
    KVR_stringArray texts;
    std::string text;
    while (NextIsString() == 1) {
        if (int status = ReadString(text)) return status;
        if (int status = texts.Add(text.c_str())) return status;
    }
    KVR_idArray names;
    if (int status = names.AssignStrings(texts)) return status;
    // With 3 declared and two strings given, the mismatch is logged and the node gets two
    // outcomes.
    if (declared != names.NumItems()) {
        message_ = "ERROR: '" + std::to_string(declared) +
                   "' : Size of list doesn't match number of outcomes. Using list size";
        ReportError(kOutOfRange, message_.c_str());
    }
    // Has to come before SetNumberOfOutcomes, which receives the names as identifiers.
    names.FixIds();
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    if (!definition || definition->SetNumberOfOutcomes(names) != kNoError)
        return LogPlain(kOutOfRange, "ERROR: '" + std::to_string(declared) +
                                         "' : Couldn't set the number of outcomes");
    // This brace closes the list of states, not the node's block, whose end is left to
    // ReadStatements.
    return Expect(Lex::kPunctuator, "}");
}

// The order matters: the child takes its type first, then the arcs are added, and only then are
// the rows read, because a table's size depends on its parents' outcomes and the row indices are
// checked against the finished dimensions. The child must already have been declared by a node
// object.
int KVR_microsoftSpeaker::ReadProbability() {
    if (int status = ExpectToken(Lex::kIdentifier, nullptr)) return status;
    objectType_ = ObjectType(TokenText().c_str());
    if (int status = ExpectToken(Lex::kPunctuator, "(")) return status;
    if (Expect(Lex::kIdentifier, nullptr)) return kSyntaxError;
    const std::string child = TokenText();
    const int handle = network_->FindNode(child.c_str());
    KVR_node* node = network_->GetNode(handle);
    if (!node) {
        message_ = "ERROR: Node (\"" + child + "\") not found";
        return ReportError(handle < 0 ? handle : kOutOfRange, message_.c_str());
    }
    if (node->ChangeType(objectType_) != kNoError || !node->GetDefinition())
        return ReportError(kSyntaxError, "ERROR: Unknown Node Type");
    std::string parent;
    while (NextIsIdentifier() == 1) {
        ReadIdentifier(parent);
        // A parent that cannot be added, for instance one that was never declared, is logged and
        // the remaining parents are still tried.
        if (int status = network_->AddArc(network_->FindNode(parent.c_str()), handle)) {
            message_ = "ERROR: Couldn't add arc from parent node (\"" + parent + "\")";
            ReportError(status, message_.c_str());
        }
    }
    if (Expect(Lex::kPunctuator, ")")) return kSyntaxError;
    if (ExpectToken(Lex::kPunctuator, "{")) {
        ExpectToken(Lex::kPunctuator, ";");  // an information object has no table
        return kNoError;
    }
    ReadStatements([&] { return ReadProbabilityRows(handle); });
    // The semicolon after the block is optional, so the answer is ignored.
    ExpectToken(Lex::kPunctuator, ";");
    return kNoError;
}

// Sizes {2, 3, 4} give dimension 2, and {2, 3, 1} give dimension 1 because the trailing single
// cell is passed over.
int KVR_microsoftSpeaker::RowDimension(const KVR_Dmatrix& table) {
    int d = table.GetNumberOfDimensions() - 1;
    while (d > 0 && table.GetSizeOfDimension(d) == 1) --d;
    return d < 0 ? 0 : d;
}

// For sizes {2, 3, 4} the list (1 2) becomes the coordinates {1, 2, 0}, which is cell 1 * 12 + 2 *
// 4 = 20 with the last dimension running fastest.
int KVR_microsoftSpeaker::RowStart(const KVR_Dmatrix& table, const KVR_intArray& indices,
                                   int& index) {
    const int row = RowDimension(table);
    // The count must match exactly; a list that is too short is not filled up with zeros.
    if (indices.NumItems() != row) return kOutOfRange;
    KVR_intArray coordinates;
    for (int d = 0; d < table.GetNumberOfDimensions(); ++d) {
        // The row's own dimension and the single-cell ones after it start at 0, so the index names
        // the first cell of the row.
        const int at = d < row ? indices[d] : 0;
        if (at < 0 || at >= table.GetSizeOfDimension(d)) return kOutOfRange;
        if (int status = coordinates.Add(at)) return status;
    }
    index = table.CoordinatesToIndex(coordinates);
    return index >= 0 ? kNoError : kOutOfRange;
}

// Handles one statement of the block per call. A row with an index list, such as (1) : 0.2 0.8,
// starts at the cell it names; without one the numbers fill the table from cell 0 in table order.
int KVR_microsoftSpeaker::ReadProbabilityRows(int handle) {
    KVR_node* node = network_->GetNode(handle);
    KVR_Dmatrix* table = nullptr;
    if (!node || !node->GetDefinition() ||
        node->GetDefinition()->GetDefinitionMatrix(&table) != kNoError || !table)
        return kOutOfRange;
    int index = 0;
    if (PeekIsOpenParen() == 1) {
        KVR_intArray indices;
        ReadIntList(indices);  // a malformed list is logged; the row goes on with what it has
        // Checked before any number is stored, so a row with bad coordinates leaves the table
        // unchanged.
        if (RowStart(*table, indices, index) != kNoError)
            return ReportError(kOutOfRange, "ERROR: Invalid coordinates");
        if (int status = Expect(Lex::kPunctuator, ":")) return status;
    }
    const int cells = table->GetNumberOfItems();
    while (NextIsNumber() == 1) {
        double value = 0.0;
        if (int status = ReadNumber(value)) return status;
        // The limit is the end of the table, not of the row. Surplus numbers are still consumed,
        // so that they are not taken for the start of the next statement.
        if (index < cells) (*table)[index++] = value;
    }
    return kNoError;
}
