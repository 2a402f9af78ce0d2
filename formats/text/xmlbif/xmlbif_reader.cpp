// The reading side of KVR_xmlSpeaker. Inside a tag the lexer's tokens serve (names, "=",
// quoted values); everything else is read as raw characters: element texts, text between
// elements, comments (which end at the first "-->" whatever they hold) and skipped elements.
// Every skip loop consumes at least one character per turn or ends on the lexer's status, so
// a binary or truncated file ends with a status, never a hang.
#include <cstring>
#include <string>

#include "core/base/ascii.h"
#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/base/utf8.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "formats/text/number_text.h"
#include "formats/text/xmlbif/xmlbif_speaker.h"

using Lex = KVR_lexicalAnalizer;

namespace {

// Enough of a line to see a tag's name: longer names than an identifier may hold are seen
// by their first characters, at their start and closing tags alike.
constexpr size_t kLookahead = vorne::kMaxIdLength + 3;

// Names the readers act on or report as misplaced. An element not listed here is skipped whole and
// without a message, so a new element needs both an entry here and a branch in the reader of its
// parent.
const char* const kKnownElements[] = {"BIF",      "NETWORK",    "NAME", "VARIABLE", "OUTCOME",
                                      "PROPERTY", "DEFINITION", "FOR",  "GIVEN",    "TABLE"};

// The comparison is exact: a start tag "<table>" counts as unknown and is skipped, although
// closing tags are matched without regard to case.
bool IsKnownElement(const std::string& name) {
    for (const char* known : kKnownElements)
        if (name == known) return true;
    return false;
}

// Bytes from 0x80 up are accepted so that names in UTF-8 stay in one piece. The parameter must be
// unsigned, since a signed char would never reach 0x80.
bool IsNameCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || c >= 0x80;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A token may carry no text, and strcmp must not be given a null.
bool TokenIsText(const KVR_token& token, const char* text) {
    return token.text && std::strcmp(token.text, text) == 0;
}

// The character of a reference's body ("amp", "#38", "#x26"); 0 when it is none.
unsigned long ReferencedCharacter(const std::string& body) {
    struct Entity {
        const char* name;
        char c;
    };
    const Entity entities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const Entity& e : entities)
        if (body == e.name) return static_cast<unsigned char>(e.c);
    // The shortest numeric body is '#' and one digit; a named entity outside the table ends here
    // as well.
    if (body.size() < 2 || body[0] != '#') return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const size_t first = hex ? 2 : 1;
    // Eight digits at most keep the sum within 32 bits: the largest hexadecimal value is FFFFFFFF,
    // the largest decimal one 99999999.
    if (first >= body.size() || body.size() - first > 8) return 0;
    unsigned long c = 0;
    for (size_t i = first; i < body.size(); ++i) {
        const char d = body[i];
        int digit = -1;
        if (d >= '0' && d <= '9') digit = d - '0';
        if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
        if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
        if (digit < 0) return 0;
        // For "#x26" the value goes from 0 to 2 and then to 2 * 16 + 6 = 38, which is '&'.
        c = c * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    // 10FFFF is the last Unicode code point. A larger number gives 0, as "#0" does, and
    // DecodedText then leaves the reference as plain text.
    return c <= 0x10FFFF ? c : 0;
}

// Element text as XML means it: the five entities and character references decoded (a '&'
// that starts no reference stays as it is), blanks at both ends dropped.
std::string DecodedText(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            const size_t end = raw.find(';', i + 1);
            // The longest body that can be decoded, "#x" and eight digits, has its ';' 11 places
            // after the '&', so the limit of 12 shuts out none and a distant ';' is not taken for
            // the end of a reference.
            if (end != std::string::npos && end - i <= 12) {
                if (unsigned long c = ReferencedCharacter(raw.substr(i + 1, end - i - 1))) {
                    vorne::AppendUtf8(out, c);
                    // The loop's increment then steps over the ';'. Decoded characters are not
                    // looked at again, so "&amp;lt;" becomes "&lt;" and not "<".
                    i = end;
                    continue;
                }
            }
        }
        out += raw[i];
    }
    // Trimming comes after decoding, so a blank written as a character reference at either end is
    // dropped too.
    size_t first = 0;
    while (first < out.size() && IsBlank(out[first])) ++first;
    size_t last = out.size();
    while (last > first && IsBlank(out[last - 1])) --last;
    return out.substr(first, last - first);
}

// A std::string must not be built from a null pointer, so a missing node or identifier appears as
// an empty name in messages.
std::string IdOf(const KVR_node* node) {
    const char* id = node ? node->GetId() : nullptr;
    return id ? id : "";
}

}  // namespace

// ---- markup seen at the input ----

KVR_xmlSpeaker::Markup KVR_xmlSpeaker::NextMarkup() {
    // Only looks ahead and consumes nothing, so callers may ask repeatedly. The markup comes back
    // as constructed when the input has ended or does not stand at '<'.
    Markup markup;
    std::string ahead;
    if (lexer_->RawLookahead(kLookahead, ahead) || ahead.empty() || ahead[0] != '<') return markup;
    // The longer openings are tested before "<!", which they both start with. Taken for a
    // declaration, a comment would end at its first '>'.
    if (ahead.compare(0, 4, "<!--") == 0) {
        markup.kind = Markup::kComment;
    } else if (ahead.compare(0, 9, "<![CDATA[") == 0) {
        markup.kind = Markup::kCdata;
    } else if (ahead.compare(0, 2, "<!") == 0) {
        markup.kind = Markup::kDeclaration;
    } else if (ahead.compare(0, 2, "<?") == 0) {
        markup.kind = Markup::kInstruction;
    } else {
        // For "</TABLE>" the name starts at index 2 and the kind is kClose; for "<TABLE>" it
        // starts at 1 and the kind is kStart. A '<' followed directly by a blank or a digit sign
        // such as '=' yields no name and so is no tag.
        const bool closing = ahead.size() > 1 && ahead[1] == '/';
        size_t i = closing ? 2 : 1;
        while (i < ahead.size() && IsNameCharacter(static_cast<unsigned char>(ahead[i])))
            markup.name += ahead[i++];
        if (!markup.name.empty()) markup.kind = closing ? Markup::kClose : Markup::kStart;
    }
    return markup;
}

// True means that input was consumed and the caller has to look again; false means nothing was
// touched. The lexer's status is not passed on here, because the caller's next read meets the end
// of the input itself.
bool KVR_xmlSpeaker::SkipIgnorable(const Markup& markup) {
    switch (markup.kind) {
        case Markup::kComment:
            // Past the opening first, so that "<!-->" does not close itself.
            lexer_->SkipRawPast("<!--");
            lexer_->SkipRawPast("-->");
            return true;
        case Markup::kCdata:
            lexer_->SkipRawPast("]]>");
            return true;
        case Markup::kDeclaration:
            // A DOCTYPE with an internal subset ends here at the first '>' inside it. The
            // declarations that follow are then met one by one, and the final "]>" is passed over
            // as text.
            lexer_->SkipRawPast(">");
            return true;
        case Markup::kInstruction:
            lexer_->SkipRawPast("?>");
            return true;
        default:
            return false;
    }
}

// ---- the file and its BIF element ----

int KVR_xmlSpeaker::ReadFile(const char* path) {
    if (!network_ || !path) return kOutOfRange;
    if (int status = OpenLexer(path, 1)) return status;
    if (int status = FindTag("BIF", 1)) return status;
    if (int status = ReadVersion("0.3")) return status;
    if (int status = Expect(Lex::kPunctuator, ">")) return status;
    // The end of the input also ends this loop, since IsClosingTag answers 1 there; a missing
    // closing BIF tag is therefore accepted.
    while (!IsClosingTag("BIF")) {
        if (int status = SkipToKnownElement("BIF")) return status;
        // SkipToKnownElement also stops at the closing BIF tag, which is left for the loop's test.
        if (NextMarkup().kind == Markup::kClose) continue;
        // At this level a misplaced element ends the whole reading, whereas ReadNetwork recovers
        // from one and goes on.
        if (!NextElementIs("NETWORK")) return ReportMisplaced(NextMarkup().name);
        if (int status = ReadNetwork()) return status;
    }
    // What follows the BIF element is not read.
    CloseLexer();
    return kNoError;
}

// The prologue (declaration, comments, the DOCTYPE and its internal subset) is passed over
// unread up to '<' followed by the name, which is consumed with it.
int KVR_xmlSpeaker::FindTag(const char* name, int report) {
    while (true) {
        int status = lexer_->SkipRawTo('<');
        // With report set the log gets kOutOfRange, but the caller still receives kNoMoreTokens.
        if (status == kNoMoreTokens && report) {
            message_ = std::string("ERROR: [") + name + "] : Tag Not found";
            ReportError(kOutOfRange, message_.c_str());
        }
        if (status) return status;
        const Markup markup = NextMarkup();
        if (SkipIgnorable(markup)) continue;
        if (markup.kind == Markup::kStart && vorne::EqualsIgnoringCase(markup.name, name)) {
            ExpectToken(Lex::kPunctuator, "<");
            return ExpectToken(Lex::kIdentifier, name) ? kSyntaxError : kNoError;
        }
        // Any other markup loses only its '<', which is enough for the next search to move on.
        lexer_->SkipRawPast("<");
    }
}

// A double-quoted value arrives as one string token. A single quote arrives as a token of its own,
// so that value is read raw up to the next one. When no quote is found the token is left
// unconsumed, and callers use its text in their messages.
int KVR_xmlSpeaker::ReadAttributeValue(std::string& value) {
    if (lexer_->NextToken(token_)) return kSyntaxError;
    if (token_.kind == Lex::kString) {
        value = TokenText();
        lexer_->Consume();
        return kNoError;
    }
    if (!TokenIsText(token_, "'")) return kSyntaxError;
    lexer_->Consume();
    if (int status = lexer_->ReadRawText('\'', value, Lex::kMaxTokenLength)) return status;
    return lexer_->SkipRawPast("'");
}

int KVR_xmlSpeaker::ReadVersion(const char* version) {
    const char* const incorrect = "ERROR: Incorrect BIF Version";
    if (ExpectToken(Lex::kIdentifier, "VERSION") || Expect(Lex::kPunctuator, "="))
        return ReportError(kOutOfRange, incorrect);
    std::string value;
    if (ReadAttributeValue(value)) {
        // Looking at the token once more tells the end of the file from a wrong token, which
        // decides the first message; the version message follows in both cases.
        if (lexer_->NextToken(token_))
            ReportEndOfFile(Lex::kString, nullptr);
        else
            ReportUnexpected(Lex::kString, nullptr);
        ReportError(kSyntaxError, message_.c_str());
        return ReportError(kOutOfRange, incorrect);
    }
    // The version is compared as text, so "0.30" does not match "0.3".
    return value == version ? kNoError : ReportError(kOutOfRange, incorrect);
}

// ---- element structure ----

int KVR_xmlSpeaker::IsClosingTag(const char* name) {
    // More than a test: it moves the input to the next tag, dropping text and comments on the way,
    // but leaves that tag unconsumed. The end of the input answers 1 so that loops waiting for a
    // closing tag stop; the ReadClosingTag after them then reports it.
    while (true) {
        if (lexer_->SkipRawTo('<')) return 1;
        const Markup markup = NextMarkup();
        if (SkipIgnorable(markup)) continue;
        return markup.kind == Markup::kClose && vorne::EqualsIgnoringCase(markup.name, name);
    }
}

int KVR_xmlSpeaker::ReadClosingTag(const char* name) {
    if (int status = Expect(Lex::kPunctuator, "<")) return status;
    if (int status = Expect(Lex::kPunctuator, "/")) return status;
    if (int status = Expect(Lex::kIdentifier, name)) return status;
    return Expect(Lex::kPunctuator, ">");
}

// Case matters here as it does in IsKnownElement, so a start tag accepted by one is seen the same
// way by the other.
int KVR_xmlSpeaker::NextElementIs(const char* name) {
    const Markup markup = NextMarkup();
    return markup.kind == Markup::kStart && markup.name == name;
}

// Success has two meanings: a known start tag is next, or the closing tag of the enclosing element
// is. Neither is consumed, so callers must check the markup's kind before using its name.
int KVR_xmlSpeaker::SkipToKnownElement(const char* enclosing) {
    while (true) {
        if (int status = lexer_->SkipRawTo('<')) return status;
        const Markup markup = NextMarkup();
        if (SkipIgnorable(markup)) continue;
        switch (markup.kind) {
            case Markup::kStart:
                if (IsKnownElement(markup.name)) return kNoError;
                // The element goes with all its contents, so a known element nested in an unknown
                // one is not read.
                if (int status = SkipElement(markup.name)) return status;
                break;
            case Markup::kClose:
                if (vorne::EqualsIgnoringCase(markup.name, enclosing)) return kNoError;
                // A closing tag without its element, as recovery can leave one behind.
                lexer_->SkipRawPast(">");
                break;
            default:
                lexer_->SkipRawPast("<");
                break;
        }
    }
}

// The start tag is read as tokens, so that a '/' just before its '>' is seen.
int KVR_xmlSpeaker::SkipElement(const std::string& name) {
    if (int status = lexer_->SkipRawPast("<")) return status;
    bool empty = false;
    while (true) {
        int status = lexer_->NextToken(token_);
        if (status == kLexicalError) {
            // A character no token takes: the rest of the tag is passed over as it stands.
            if ((status = lexer_->SkipRawPast(">")) != kNoError) return status;
            break;
        }
        if (status) return status;
        const bool end = TokenIsText(token_, ">");
        // Set anew for each token before the '>', so only the last one counts: "<X/>" ends with
        // true, "<X a / b>" with false. An empty element has no closing tag to look for.
        if (!end) empty = TokenIsText(token_, "/");
        lexer_->Consume();
        if (end) break;
    }
    return empty ? kNoError : SkipToClosingTag(name);
}

// Start tags inside are stepped over without being counted, so the first closing tag of this name
// ends the skip. One inside a comment or CDATA section does not.
int KVR_xmlSpeaker::SkipToClosingTag(const std::string& name) {
    while (true) {
        if (int status = lexer_->SkipRawTo('<')) return status;
        const Markup markup = NextMarkup();
        if (SkipIgnorable(markup)) continue;
        if (markup.kind == Markup::kClose && vorne::EqualsIgnoringCase(markup.name, name))
            return lexer_->SkipRawPast(">");
        lexer_->SkipRawPast("<");
    }
}

// Recovery after a failed child: the input moves past the next closing tag, whatever its name. In
// "<TABLE>1 x</TABLE>" the reader fails at x and this passes the closing TABLE tag. It relies on
// the failed element's closing tag still being ahead, so a reader that has consumed its own must
// answer 0.
int KVR_xmlSpeaker::SkipBlock() {
    while (true) {
        if (int status = lexer_->SkipRawTo('<')) return status;
        const Markup markup = NextMarkup();
        if (markup.kind == Markup::kComment) {
            SkipIgnorable(markup);
            continue;
        }
        if (markup.kind == Markup::kClose) return lexer_->SkipRawPast(">");
        lexer_->SkipRawPast("<");
    }
}

int KVR_xmlSpeaker::ReportMisplaced(const std::string& element) {
    // Markup without a name is reported by the text of the last token.
    message_ = "ERROR: '" + (element.empty() ? TokenText() : element) + "' : Misplaced statement";
    return ReportError(kSyntaxError, message_.c_str());
}

// No attributes are accepted: after the name only '/' or '>' may follow. When empty comes back
// true the element is complete, and the caller must not read contents or a closing tag.
int KVR_xmlSpeaker::ReadStartTag(const char* name, bool& empty) {
    empty = false;
    const Markup markup = NextMarkup();
    if (markup.kind != Markup::kStart || !vorne::EqualsIgnoringCase(markup.name, name))
        return kNotThisKeyword;
    if (int status = Expect(Lex::kPunctuator, "<")) return status;
    if (int status = Expect(Lex::kIdentifier, name)) return status;
    // The '/' is optional, so its absence is tested without logging.
    empty = ExpectToken(Lex::kPunctuator, "/") == kNoError;
    return Expect(Lex::kPunctuator, ">");
}

int KVR_xmlSpeaker::ReadTextElement(const char* name, std::string& text) {
    text.clear();
    bool empty = false;
    // An empty element is a success that leaves the text empty.
    if (int status = ReadStartTag(name, empty); status || empty) return status;
    std::string raw;
    int status = lexer_->ReadRawText('<', raw, Lex::kMaxTokenLength);
    if (status == kNoMoreTokens) return ReadClosingTag(name);  // logs the end of the file
    // The length is tested on the decoded and trimmed text, so "&amp;" counts as one and
    // surrounding blanks do not count.
    text = DecodedText(raw);
    if (status || text.size() > static_cast<size_t>(vorne::kMaxIdLength)) {
        // Refused like a failing element; recovery then skips its closing tag.
        message_ = std::string("ERROR: [") + name + "] : Text longer than " +
                   std::to_string(vorne::kMaxIdLength) + " characters";
        text.clear();
        return ReportError(kOutOfRange, message_.c_str());
    }
    return ReadClosingTag(name);
}

// Numbers as tokens, as long as they come; comments between them are passed over.
int KVR_xmlSpeaker::ReadTableElement(const char* name, KVR_doubleArray& numbers) {
    bool empty = false;
    if (int status = ReadStartTag(name, empty); status || empty) return status;
    // The loop ends at the first token that is neither a number nor the start of something
    // ignorable. That token stays unconsumed, and ReadClosingTag reports it unless it opens the
    // closing tag. Numbers are added to what the list holds, so the caller empties it beforehand.
    while (lexer_->NextToken(token_) == kNoError) {
        if (token_.kind == Lex::kInteger || token_.kind == Lex::kReal) {
            double x = 0.0;
            KVR_ParseDouble(token_.text, x);
            if (int status = numbers.Add(x)) return ReportError(status, nullptr);
            lexer_->Consume();
            continue;
        }
        // The '<' has only been looked at, so NextMarkup still sees the whole tag.
        if (!TokenIsText(token_, "<") || !SkipIgnorable(NextMarkup())) break;
    }
    return ReadClosingTag(name);
}

// ---- NETWORK ----

int KVR_xmlSpeaker::ReadNetwork() {
    if (int status = Expect(Lex::kPunctuator, "<")) return status;
    if (int status = Expect(Lex::kIdentifier, "NETWORK")) return status;
    if (int status = Expect(Lex::kPunctuator, ">")) return status;
    // A failing child costs only itself: its status is dropped, SkipBlock moves past a closing tag
    // and the loop goes on with the next element.
    while (!IsClosingTag("NETWORK"))
        if (ReadNetworkChild()) SkipBlock();
    return ReadClosingTag("NETWORK");
}

int KVR_xmlSpeaker::ReadNetworkChild() {
    if (int status = SkipToKnownElement("NETWORK")) return status;
    const Markup markup = NextMarkup();
    if (markup.kind == Markup::kClose) return kNoError;  // the loop's test meets it next
    if (markup.name == "NAME" || markup.name == "PROPERTY") return ReadNetworkField(markup.name);
    if (markup.name == "VARIABLE") return ReadVariable();
    // A definition can refer only to nodes that exist at this point, so the variables it names
    // have to come earlier in the file.
    if (markup.name == "DEFINITION") return ReadDefinition();
    return ReportMisplaced(markup.name);
}

// A failure after the element was read whole is logged and answers 0: recovery would skip
// the next element's closing tag instead.
int KVR_xmlSpeaker::ReadNetworkField(const std::string& element) {
    // Properties are passed over whole and nothing of them is kept.
    if (element == "PROPERTY") return SkipElement(element);
    if (element != "NAME") {
        message_ = "ERROR: '" + element + "' : Unknown Net Field";
        return ReportError(kSyntaxError, message_.c_str());
    }
    std::string text;
    if (int status = ReadTextElement("NAME", text)) return status;
    if (int status = network_->Header()->SetName(text.c_str())) ReportError(status, nullptr);
    // An empty name leaves the network's identifier as it was. Otherwise the identifier is made
    // from a copy of the name, changed in place, while the header keeps the name as it was read.
    if (text.empty()) return kNoError;
    std::string id = text;
    MakeValidIdentifier(&id[0]);
    if (int status = network_->Header()->SetId(id.c_str())) ReportError(status, nullptr);
    return kNoError;
}

// ---- VARIABLE ----

int KVR_xmlSpeaker::ReadVariableType() {
    // Answers a node type or a negative status, which ReadVariable tells apart by sign. The values
    // are compared exactly, so "Nature" is refused.
    std::string value;
    if (ExpectToken(Lex::kIdentifier, "TYPE") == kNoError) {
        if (int status = Expect(Lex::kPunctuator, "=")) return status;
        if (ReadAttributeValue(value) == kNoError) {
            // Public files and their DTD say "nature"; this engine once wrote "chance".
            if (value == "nature" || value == "chance") return kTypeCpt;
            if (value == "decision") return kTypeList;
            if (value == "utility") return kTypeTable;
        } else {
            value = TokenText();
        }
    } else {
        value = TokenText();
    }
    message_ = "ERROR: " + value + " : Unknown node type";
    return ReportError(kOutOfRange, message_.c_str());
}

int KVR_xmlSpeaker::ReadVariable() {
    if (int status = Expect(Lex::kPunctuator, "<")) return status;
    if (int status = Expect(Lex::kIdentifier, "VARIABLE")) return status;
    const int type = ReadVariableType();
    if (type < 0) return type;
    const int node = network_->AddNode(type, nullptr);
    if (node < 0) return ReportError(node, "ERROR: Couldn't Create Node");
    // The list is a member shared by all variables. Without this a variable would inherit the
    // outcomes of the one before it.
    outcomes_.Flush();
    if (int status = Expect(Lex::kPunctuator, ">")) return status;
    while (!IsClosingTag("VARIABLE"))
        if (ReadVariableChild(node)) SkipBlock();
    if (int status = ReadClosingTag("VARIABLE")) return status;
    // The outcomes are set together once the element has ended, when their number is known.
    // Without any OUTCOME the definition keeps those it was created with. A refusal is only
    // logged, because the closing tag is already consumed.
    if (outcomes_.NumItems() > 0) {
        KVR_nodeDefinition* definition = network_->GetNode(node)->GetDefinition();
        if (!definition || definition->SetNumberOfOutcomes(outcomes_))
            ReportError(kOutOfRange, "ERROR: Invalid Outcomes");
    }
    return kNoError;
}

int KVR_xmlSpeaker::ReadVariableChild(int node) {
    if (int status = SkipToKnownElement("VARIABLE")) return status;
    const Markup markup = NextMarkup();
    // The closing tag is left in place, and the test in ReadVariable's loop meets it next.
    if (markup.kind == Markup::kClose) return kNoError;
    if (markup.name == "NAME" || markup.name == "OUTCOME" || markup.name == "PROPERTY")
        return ReadVariableField(node, markup.name);
    return ReportMisplaced(markup.name);
}

int KVR_xmlSpeaker::ReadVariableField(int node, const std::string& element) {
    if (element == "PROPERTY") return SkipElement(element);
    std::string text;
    if (element == "OUTCOME") {
        if (int status = ReadTextElement("OUTCOME", text)) return status;
        // The text itself when the list takes it, else repaired and numbered until it does.
        std::string id;
        int status = outcomes_.MakeUniqueId(text.c_str(), -1, id);
        if (status == kNoError) status = outcomes_.Add(id.c_str());
        // The element has been read to its end, so a refused outcome is logged and left out while
        // the variable goes on.
        if (status) {
            message_ = "ERROR: " + text + " : Invalid outcome name";
            ReportError(status, message_.c_str());
        }
        return kNoError;
    }
    if (element != "NAME") {
        message_ = "ERROR: '" + element + "' : Unknown Node Field";
        return ReportError(kSyntaxError, message_.c_str());
    }
    if (int status = ReadTextElement("NAME", text)) return status;
    KVR_node* n = network_->GetNode(node);
    if (int status = n->Header()->SetName(text.c_str())) ReportError(status, nullptr);
    if (text.empty()) return kNoError;
    // Keyed by the name as it stands in the file, because FOR and GIVEN refer to it in that form
    // and not by the repaired identifier. If two variables share a name, emplace keeps the first.
    nodesByName_.emplace(text, node);
    std::string id = text;
    MakeValidIdentifier(&id[0]);
    if (int status = n->SetId(id.c_str())) ReportError(status, nullptr);
    return kNoError;
}

// ---- DEFINITION ----

int KVR_xmlSpeaker::FindNodeByText(const std::string& text) const {
    // Names are tried before identifiers, and a stored handle counts only while its node still
    // exists. Otherwise the text is looked up as an identifier.
    auto named = nodesByName_.find(text);
    if (named != nodesByName_.end() && network_->GetNode(named->second)) return named->second;
    const int handle = network_->FindNode(text.c_str());
    return handle >= 0 ? handle : -1;
}

int KVR_xmlSpeaker::ReadDefinition() {
    if (int status = Expect(Lex::kPunctuator, "<")) return status;
    if (int status = Expect(Lex::kIdentifier, "DEFINITION")) return status;
    if (int status = Expect(Lex::kPunctuator, ">")) return status;
    // These members collect one definition at a time; anything left from the previous one would
    // give this node foreign parents or numbers.
    definitionNode_ = -1;
    tableRead_ = 0;
    numbers_.Flush();
    parents_.Flush();
    while (!IsClosingTag("DEFINITION")) {
        int status = SkipToKnownElement("DEFINITION");
        const Markup markup = NextMarkup();
        if (status == kNoError && markup.kind == Markup::kClose) continue;
        if (status == kNoError && (markup.name == "FOR" || markup.name == "GIVEN" ||
                                   markup.name == "TABLE" || markup.name == "PROPERTY"))
            status = ReadDefinitionField(markup.name);
        else
            status = ReportMisplaced(markup.name);
        if (status) SkipBlock();
    }
    if (int status = ReadClosingTag("DEFINITION")) return status;
    // Nothing is applied before the closing tag, so FOR, GIVEN and TABLE may come in any order. A
    // definition that names no node found in the network is dropped here.
    if (definitionNode_ < 0) return kNoError;
    // Arcs come first because parents change the size of the node's table, and SetDefinitionTable
    // compares the count of numbers with that size.
    AddDefinitionArcs();
    if (tableRead_) SetDefinitionTable();
    return kNoError;
}

// FOR and GIVEN that name no node, and a FOR after the first, are passed over.
int KVR_xmlSpeaker::ReadDefinitionField(const std::string& element) {
    if (element == "PROPERTY") return SkipElement(element);
    if (element == "TABLE") {
        if (int status = ReadTableElement("TABLE", numbers_)) return status;
        // Set only after the table was read to its end, so the numbers of a broken one are not
        // applied.
        tableRead_ = 1;
        return kNoError;
    }
    if (element != "FOR" && element != "GIVEN") {
        message_ = "ERROR: '" + element + "' : Unknown Definition Field";
        return ReportError(kSyntaxError, message_.c_str());
    }
    std::string text;
    if (int status = ReadTextElement(element.c_str(), text)) return status;
    const int node = FindNodeByText(text);
    if (node < 0) return kNoError;
    // The order of the GIVEN elements is kept, since the arcs are added in it and the table's
    // layout depends on it.
    if (element == "GIVEN") return parents_.Add(node);
    if (definitionNode_ < 0) definitionNode_ = node;
    return kNoError;
}

int KVR_xmlSpeaker::AddDefinitionArcs() {
    const KVR_node* child = network_->GetNode(definitionNode_);
    for (int i = 0; i < parents_.NumItems(); ++i) {
        // A refused arc is logged and the remaining ones are still tried. The table may then have
        // another size than the file's numbers, which SetDefinitionTable reports.
        const int status = network_->AddArc(parents_[i], definitionNode_, KVR_network::kNormalArc);
        if (status == kNoError) continue;
        message_ = "ERROR: Couldn't add arc from node [" + IdOf(network_->GetNode(parents_[i])) +
                   "] to node [" + IdOf(child) + "]";
        ReportError(status, message_.c_str());
    }
    return kNoError;
}

// The numbers run as the engine's tables do: the parents in GIVEN order, the node's own
// outcomes fastest.
int KVR_xmlSpeaker::SetDefinitionTable() {
    KVR_node* node = network_->GetNode(definitionNode_);
    KVR_nodeDefinition* definition = node->GetDefinition();
    if (!definition) return kNoError;
    // Taken after the arcs were added. A chance node with 2 outcomes and one parent of 3 outcomes
    // has 6 numbers: both outcomes for the parent's first state, then both for its second and
    // third. Any other count leaves the node's table as it was.
    const int size = definition->GetSize();
    if (numbers_.NumItems() != size) {
        message_ = "ERROR: Node [" + IdOf(node) + "] was expecting " + std::to_string(size) +
                   " numbers but " + std::to_string(numbers_.NumItems()) + " were read";
        return ReportError(kOutOfRange, message_.c_str());
    }
    return ReportError(definition->SetDefinitionItems(numbers_), nullptr);
}
