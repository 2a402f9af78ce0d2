// The writing side of KVR_fileFormat: fields, lists and blocks on the speaker's output file.
// Wrapping and indentation come from the text file; the writers answer 0 even when the file
// has failed, whose status then tells.
#include <cstring>
#include <string>

#include "core/base/status_codes.h"
#include "formats/file_format.h"
#include "formats/text/number_text.h"

bool KVR_fileFormat::FitsTheReader(const char* text) {
    const size_t length = strnlen(text, kMaxWrittenText + 1);
    if (length <= kMaxWrittenText) return true;
    output_.Refuse(kOutOfRange, "a text of more than " + std::to_string(kMaxWrittenText) +
                                    " characters would not read back");
    return false;
}

void KVR_fileFormat::EscapeString(const char* source, std::string& target) {
    if (!source) return;
    target.clear();
    for (const char* p = source; *p; ++p) {
        switch (*p) {
            case '\t':
                target += "\\t";
                break;
            case '\n':
                target += "\\n";
                break;
            case '\r':
                target += "\\r";
                break;
            case '"':
                target += "\\\"";
                break;
            case '\\':
                target += "\\\\";
                break;
            default:
                target += *p;
                break;
        }
    }
}

int KVR_fileFormat::WriteAtLineStart(const char* text, int escape) {
    if (!text || !FitsTheReader(text)) return kNoError;
    std::string out = text;
    if (escape) EscapeString(std::string(out).c_str(), out);
    output_.WriteLine(out.c_str(), KVR_textFile::kIndentedMode);
    return kNoError;
}

int KVR_fileFormat::WriteText(const char* text, int escape) {
    if (!text || !FitsTheReader(text)) return kNoError;
    std::string out = text;
    if (!escape) {
        Wrapped(out.c_str());
        return kNoError;
    }
    EscapeString(std::string(out).c_str(), out);
    BeginLineContinuation();
    Wrapped(out.c_str());
    EndLineContinuation();
    return kNoError;
}

int KVR_fileFormat::SetLineWidth(int n) {
    if (n < 0 || n < output_.GetIndentWidth() + 1) return kOutOfRange;
    return output_.SetWidth(n);
}

void KVR_fileFormat::WrappedWhole(const std::string& text) {
    const int indentation = output_.GetIndentLevel() * output_.GetIndentWidth();
    if (text.size() <= static_cast<size_t>(output_.GetWidth() - indentation)) {
        Wrapped(text.c_str());
        return;
    }
    if (output_.GetColumn() > indentation) {
        Plain("\n");
        output_.WriteIndent();
    }
    Plain(text.c_str());
}

void KVR_fileFormat::WriteFieldStart(const char* name) {
    // A name is one token (a user property's may be of any length): never broken.
    output_.WriteIndent();
    if (FitsTheReader(name)) Plain(name);
    Wrapped(" = ");
}

int KVR_fileFormat::WriteStringField(const char* name, const char* value, int quote, int escape) {
    if (!name || !value) return kNoError;
    WriteFieldStart(name);
    if (quote) {
        Wrapped("\"");
        WriteText(value, escape);
        // Never broken: a line break before the closing quote would fall inside the string,
        // where no continuation mark hides it, and become part of the text read back.
        Plain("\"");
    } else if (escape) {
        WriteText(value, 1);
    } else {
        if (FitsTheReader(value)) Plain(value);  // an unquoted value is never broken
    }
    WriteFieldEnd();
    return kNoError;
}

int KVR_fileFormat::WriteQuotedStringField(const char* name, const char* value) {
    return WriteStringField(name, value, 1, 1);
}

int KVR_fileFormat::WriteIntField(const char* name, int value) {
    if (!name) return kNoError;
    WriteFieldStart(name);
    std::string text;
    KVR_FormatInt(value, text);
    Wrapped(text.c_str());
    WriteFieldEnd();
    return kNoError;
}

int KVR_fileFormat::WriteBoolField(const char* name, int flag) {
    if (!name) return kNoError;
    WriteFieldStart(name);
    Wrapped(flag ? "TRUE" : "FALSE");
    WriteFieldEnd();
    return kNoError;
}

int KVR_fileFormat::WriteDoubleListField(const char* name, const KVR_doubleArray& list, int flag) {
    if (!name) return kNoError;
    WriteFieldStart(name);
    WriteDoubleList(list, flag);
    WriteFieldEnd();
    return kNoError;
}

int KVR_fileFormat::WriteIntListField(const char* name, const KVR_intArray& list, int flag) {
    if (!name) return kNoError;
    WriteFieldStart(name);
    WriteIntList(list, flag);
    WriteFieldEnd();
    return kNoError;
}

int KVR_fileFormat::WriteDoubleList(const KVR_doubleArray& list, int flag) {
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped("(");
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) Wrapped(", ");
        KVR_FormatDouble(list[i], text);
        Wrapped(text.c_str());
    }
    Wrapped(")");
    return kNoError;
}

int KVR_fileFormat::WriteIntList(const KVR_intArray& list, int flag) {
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped("(");
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) Wrapped(", ");
        KVR_FormatInt(list[i], text);
        Wrapped(text.c_str());
    }
    Wrapped(")");
    return kNoError;
}

int KVR_fileFormat::WriteBlockStart(const char* /*key*/) {
    return kNoError;
}

// Two levels back, matching the opening of the keyed blocks: KEY = on one line, "{" one level
// deeper, the block's statements two levels deeper.
int KVR_fileFormat::WriteBlockEnd() {
    output_.IndentLess();
    WriteAtLineStart("};\n", 0);
    output_.IndentLess();
    return kNoError;
}
