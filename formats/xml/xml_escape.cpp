#include "formats/xml/xml_escape.h"

namespace vorne {

namespace {

constexpr int kModes = 3;

// For each mode and byte the replacement text, or null when the byte is written unchanged.
// The empty text drops the byte.
struct EscapeTable {
    const char* replacement[kModes][256];
};

constexpr bool IsForbiddenControl(int byte) {
    return (byte >= 0x01 && byte <= 0x08) || byte == 0x0B || byte == 0x0C ||
           (byte >= 0x0E && byte <= 0x1F);
}

// The table slot of a character: a byte value, never a negative char.
constexpr int At(char c) {
    return static_cast<unsigned char>(c);
}

constexpr EscapeTable MakeEscapeTable() {
    EscapeTable table{};
    for (int mode = 0; mode < kModes; ++mode) {
        const char** row = table.replacement[mode];
        for (int byte = 0; byte < 256; ++byte) row[byte] = IsForbiddenControl(byte) ? "" : nullptr;
        row[At('<')] = "&lt;";
        row[At('>')] = "&gt;";
        row[At('&')] = "&amp;";
        row[At('"')] = "&quot;";
        row[At('\'')] = "&apos;";
    }
    const char** controls = table.replacement[static_cast<int>(XmlEscapeMode::kTextWithControls)];
    controls[At('\t')] = "\\t";
    controls[At('\n')] = "\\n";
    controls[At('\r')] = "";
    controls[At('\\')] = "\\\\";
    const char** attribute = table.replacement[static_cast<int>(XmlEscapeMode::kAttribute)];
    attribute[At('\t')] = "&#9;";
    attribute[At('\n')] = "&#10;";
    attribute[At('\r')] = "&#13;";
    return table;
}

constexpr EscapeTable kEscapeTable = MakeEscapeTable();

}  // namespace

void AppendXmlEscaped(std::string& out, const char* text, XmlEscapeMode mode) {
    if (!text) return;
    const char* const* row = kEscapeTable.replacement[static_cast<int>(mode)];
    const char* run = text;  // start of the bytes not yet appended that need no escape
    const char* p = text;
    for (; *p; ++p) {
        const char* replacement = row[static_cast<unsigned char>(*p)];
        if (!replacement) continue;
        out.append(run, static_cast<size_t>(p - run));
        out += replacement;
        run = p + 1;
    }
    out.append(run, static_cast<size_t>(p - run));
}

}  // namespace vorne
