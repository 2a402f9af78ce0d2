// The string-list readers and writers of KVR_fileFormat.
#include <string>

#include "core/array.h"
#include "core/status_codes.h"
#include "formats/file_format.h"

namespace {

const char* TextOrNothing(const char* s) {
    return s ? s : "";
}

}  // namespace

int KVR_fileFormat::ReadIdentifierList(KVR_stringArray& list) {
    if (!list.IsReady()) return kNotReady;
    if (int status = Expect(KVR_lexicalAnalizer::kPunctuator, "(")) return status;
    if (NextIsIdentifier() == 1) {
        while (true) {
            std::string id;
            if (int status = ReadIdentifier(id)) return status;
            if (list.Add(id.c_str()) == kOutOfMemory) return kOutOfMemory;
            if (PeekIsComma() != 1) break;
            ExpectToken(KVR_lexicalAnalizer::kPunctuator, ",");
            if (NextIsIdentifier() != 1) return kSyntaxError;
        }
    }
    return Expect(KVR_lexicalAnalizer::kPunctuator, ")");
}

int KVR_fileFormat::ReadStringList(KVR_stringArray& list) {
    if (!list.IsReady()) return kNotReady;
    if (int status = Expect(KVR_lexicalAnalizer::kPunctuator, "(")) return status;
    if (NextIsString() == 1) {
        while (true) {
            std::string text;
            if (int status = ReadString(text)) return status;
            if (list.Add(text.c_str()) == kOutOfMemory) return kOutOfMemory;
            if (PeekIsComma() != 1) break;
            ExpectToken(KVR_lexicalAnalizer::kPunctuator, ",");
            if (NextIsString() != 1) return kSyntaxError;
        }
    }
    return Expect(KVR_lexicalAnalizer::kPunctuator, ")");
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
            if (output_.GetWidth() - output_.GetColumn() <= 2) {
                Wrapped("\n");
                output_.WriteLine("\"", KVR_textFile::kIndentedMode);
            } else {
                Wrapped(" \"");
            }
        }
        WriteText(TextOrNothing(list[i]), 1);
        if (i == 0)
            Wrapped("\"");
        else
            Plain("\"");
    }
    Wrapped(")");
    return kNoError;
}
