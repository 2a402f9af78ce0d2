// The string-list readers and writers of KVR_fileFormat.
#include <string>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "formats/file_format.h"

namespace {

const char* TextOrNothing(const char* s) {
    return s ? s : "";
}

}  // namespace

// ( text {, text} ) appended to the list; after a comma anything but another item of the
// kind is a syntax error without a message.
int KVR_fileFormat::ReadTextList(KVR_stringArray& list, int kind) {
    // A list that isn't ready is refused before any token is consumed, so the caller's place in
    // the file is unchanged.
    if (!list.IsReady()) return kNotReady;
    if (int status = Expect(KVR_lexicalAnalizer::kPunctuator, "(")) return status;
    // An empty list "()" skips the loop and succeeds at the closing parenthesis with nothing
    // appended. A first item of the wrong kind also skips it, and then fails at that same check.
    if (Peek() == 0 && token_.kind == kind) {
        while (true) {
            lexer_->Consume();
            // The text is copied by its length now, because the peek for a comma below puts the
            // next token in token_. Items added before a later error stay in the list.
            std::string text(token_.text, static_cast<size_t>(token_.length));
            if (list.Add(text.c_str()) == kOutOfMemory) return kOutOfMemory;
            if (PeekIsComma() != 1) break;
            ExpectToken(KVR_lexicalAnalizer::kPunctuator, ",");
            if (Peek() != 0 || token_.kind != kind) return kSyntaxError;
        }
    }
    return Expect(KVR_lexicalAnalizer::kPunctuator, ")");
}

int KVR_fileFormat::ReadIdentifierList(KVR_stringArray& list) {
    return ReadTextList(list, KVR_lexicalAnalizer::kIdentifier);
}

int KVR_fileFormat::ReadStringList(KVR_stringArray& list) {
    return ReadTextList(list, KVR_lexicalAnalizer::kString);
}

int KVR_fileFormat::ReadIdentifierListField(const char* key, KVR_stringArray& list) {
    if (int status = ReadListFieldStart(key)) return status;
    return ReadIdentifierList(list);
}

int KVR_fileFormat::ReadStringListField(const char* key, KVR_stringArray& list) {
    if (int status = ReadListFieldStart(key)) return status;
    return ReadStringList(list);
}

int KVR_fileFormat::WriteIdentifierListField(const char* name, const KVR_stringArray& list,
                                             int flag) {
    if (!name) return kNoError;
    WriteFieldStart(name);
    WriteIdentifierList(list, flag);
    WriteFieldEnd();
    return kNoError;
}

int KVR_fileFormat::WriteStringListField(const char* name, const KVR_stringArray& list, int flag) {
    if (!name) return kNoError;
    WriteFieldStart(name);
    WriteStringList(list, flag);
    WriteFieldEnd();
    return kNoError;
}

// An identifier is never broken: a line break can fall only into ", ".
int KVR_fileFormat::WriteIdentifierList(const KVR_stringArray& list, int flag) {
    // With a nonzero flag n is the allocated size, so the loop also visits slots past the last
    // item; TextOrNothing turns a null one into an empty text.
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped("(");
    for (int i = 0; i < n; ++i) {
        if (i) Wrapped(", ");
        Plain(TextOrNothing(list[i]));
    }
    Wrapped(")");
    return kNoError;
}

int KVR_fileFormat::WriteStringList(const KVR_stringArray& list, int flag) {
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped("(");
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            Wrapped("\"");
        } else {
            Plain(",");
            // A space and the opening quote take two columns. At width 80 and column 78 two are
            // left, so the quote goes on a new line; at column 77 three are left and it stays on
            // this one.
            if (output_.GetWidth() - output_.GetColumn() <= 2) {
                Wrapped("\n");
                output_.WriteLine("\"", KVR_textFile::kIndentedMode);
            } else {
                Wrapped(" \"");
            }
        }
        // Escaping turns quotes and line ends inside the item into backslash pairs, so they can't
        // end the string early. A break within the text falls between the line-continuation hooks
        // that WriteText calls.
        WriteText(TextOrNothing(list[i]), 1);
        Plain("\"");  // a break before it would fall inside the string
    }
    Wrapped(")");
    return kNoError;
}
