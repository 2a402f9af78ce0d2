// The escapes of the XML writer: the five entities everywhere, the backslash forms of TAB, LF
// and backslash in free text (the XML reading layer undoes them), character references for
// TAB, LF and CR in attribute values, which attribute-value normalisation would otherwise turn
// into blanks. Control bytes that XML 1.0 cannot carry at all are dropped: written raw, they
// make the whole file unreadable.
#pragma once

#include <cstddef>
#include <string>

namespace vorne {

enum class XmlEscapeMode {
    kText = 0,              // element text as it stands: TAB, LF, CR and backslash raw
    kTextWithControls = 1,  // free text: TAB, LF and backslash as backslash forms, CR dropped
    kAttribute = 2,         // attribute values: TAB, LF and CR as character references
};

// Appends text (null: nothing) to out, escaped byte by byte in the given mode. Bytes of 128 and
// above pass unchanged: the writer's files are ISO-8859-1.
void AppendXmlEscaped(std::string& out, const char* text, XmlEscapeMode mode);

}  // namespace vorne
