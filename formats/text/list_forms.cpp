#include "formats/text/list_forms.h"

#include <string>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"

namespace vorne {

namespace {

using Lex = KVR_lexicalAnalizer;

void Wrapped(KVR_fileFormat& format, const char* text) {
    format.GetOutput().WriteChecked(text, KVR_textFile::kIndentedMode);
}

template <typename Array, typename Value>
int ReadBlankList(KVR_fileFormat& format, Array& list, int (KVR_fileFormat::*nextIs)(),
                  int (KVR_fileFormat::*read)(Value&)) {
    if (int status = format.Expect(Lex::kPunctuator, "(")) return status;
    while ((format.*nextIs)() == 1) {
        Value v{};
        if (int status = (format.*read)(v)) return status;
        if (int status = list.Add(v)) return status;
    }
    return format.Expect(Lex::kPunctuator, ")");
}

}  // namespace

int ReadQuotedList(KVR_fileFormat& format, KVR_stringArray& list) {
    if (!list.IsReady()) return kNotReady;
    if (int status = format.Expect(Lex::kPunctuator, "(")) return status;
    std::string text;
    while (format.NextIsString() == 1) {
        if (int status = format.ReadString(text)) return status;
        list.Add(text.c_str());
    }
    return format.Expect(Lex::kPunctuator, ")");
}

int ReadBlankNumberList(KVR_fileFormat& format, KVR_doubleArray& list) {
    return ReadBlankList(format, list, &KVR_fileFormat::NextIsNumber, &KVR_fileFormat::ReadNumber);
}

int ReadBlankIntList(KVR_fileFormat& format, KVR_intArray& list) {
    return ReadBlankList(format, list, &KVR_fileFormat::NextIsInteger,
                         &KVR_fileFormat::ReadInteger);
}

int WriteQuotedIdList(KVR_fileFormat& format, const KVR_stringArray& list, int flag) {
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped(format, "(");
    for (int i = 0; i < n; ++i) {
        if (i) Wrapped(format, "  ");
        Wrapped(format, "\"");
        Wrapped(format, list[i] ? list[i] : "");
        Wrapped(format, "\"");
    }
    Wrapped(format, ")");
    return kNoError;
}

int WriteColonIntListField(KVR_fileFormat& format, const char* name, const KVR_intArray& list,
                           int flag) {
    if (!name) return kNoError;
    format.WriteAtLineStart(name, 0);
    Wrapped(format, " : ");
    format.WriteIntList(list, flag);
    Wrapped(format, ";\n");
    return kNoError;
}

int WriteColonStringField(KVR_fileFormat& format, const char* name, const char* value, int quote,
                          int escape) {
    if (!name || !value) return kNoError;
    format.WriteAtLineStart(name, 0);
    Wrapped(format, " : ");
    if (quote) Wrapped(format, "\"");
    format.WriteText(value, escape);
    if (quote) Wrapped(format, "\"");
    Wrapped(format, ";\n");
    return kNoError;
}

int WriteBraceBlockStart(KVR_fileFormat& format, const char* name) {
    if (!name) return kNoError;
    format.WriteAtLineStart(name, 0);
    Wrapped(format, " {\n");
    format.GetOutput().IndentMore();
    return kNoError;
}

int IsFreeOfMauNodes(const KVR_network& network) {
    for (int h = network.GetFirstNode(); h >= 0; h = network.GetNextNode(h)) {
        const KVR_node* node = network.GetNode(h);
        if (node && node->GetType() == kTypeMau) return 0;
    }
    return 1;
}

}  // namespace vorne
