/*
 * Builds each element line of the XML in a string and hands it to Write in one piece. Added
 * attributes wait in pendingAttributes_ until StartTag puts them into the next start tag, and
 * OpenElement and CloseElement keep the indent level. Write failures are only remembered, and
 * Close reports them. Open has to come first, because without a file the lines are dropped.
 */
#include "formats/xml/xml_writer.h"

#include <cerrno>
#include <system_error>

#include "formats/text/number_text.h"
#include "formats/xml/xml_escape.h"

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
constexpr int kDoubleDigits = 16;

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

void EndTag(std::string& line, const char* name) {
    line += "</";
    line += OrEmpty(name);
    line += ">\n";
}

// "%.16g", except for the few finite values next to DBL_MAX whose 16 digits round up past it
// and would read back as infinite: those take a 17th digit.
std::string DoubleText(double x) {
    std::string text = vorne::FormatDoubleG(x, kDoubleDigits);
    // DBL_MAX, 1.7976931348623157e+308, becomes this text at 16 digits. The comparison starts at 1
    // for a negative value to skip its sign.
    const char* beyondMax = "1.797693134862316e+308";
    if (text.compare(text[0] == '-' ? 1 : 0, std::string::npos, beyondMax) == 0)
        text = vorne::FormatDoubleG(x, kDoubleDigits + 1);
    return text;
}

}  // namespace

// The result of Close is lost here: code that must know whether the file was written calls Close
// itself.
XmlWriter::~XmlWriter() {
    if (file_) Close();
}

bool XmlWriter::Open(const char* path) {
    if (file_) Close();
    pendingAttributes_.clear();
    indentLevel_ = 0;
    writeFailed_ = false;
    error_ = 0;
    failure_.clear();
    if (!path) return false;
    // The document goes to a new file that replaces the target only once it is complete.
    if ((error_ = output_.Open(path, failure_)) != 0) return false;
    file_ = output_.Stream();
    Write(kDeclaration);
    return true;
}

bool XmlWriter::Close() {
    if (!file_) return false;
    // Cleared first: the stream belongs to output_, and later writes and the destructor then find
    // no open file.
    file_ = nullptr;
    const bool wrote = !writeFailed_;
    const int error = output_.Commit(wrote);
    if (error && !error_) {
        error_ = error;
        failure_ = std::generic_category().message(error);
    }
    return wrote && error == 0;
}

void XmlWriter::Write(const std::string& bytes) {
    if (!file_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        if (!writeFailed_) {
            error_ = errno;
            failure_ = std::generic_category().message(errno);
        }
        writeFailed_ = true;
    }
}

void XmlWriter::StartTag(std::string& line, const char* name) {
    if (indentLevel_ > 0) line.append(static_cast<size_t>(indentLevel_), '\t');
    line += '<';
    line += OrEmpty(name);
    for (const auto& [attribute, value] : pendingAttributes_) {
        line += ' ';
        line += attribute;
        line += "=\"";
        vorne::AppendXmlEscaped(line, value.c_str(), vorne::XmlEscapeMode::kAttribute);
        line += '"';
    }
    pendingAttributes_.clear();
}

void XmlWriter::OpenElement(const char* name) {
    std::string line;
    StartTag(line, name);
    line += ">\n";
    Write(line);
    ++indentLevel_;
}

void XmlWriter::CloseElement(const char* name) {
    // Lowered before the indent, so that the end tag lines up with its start tag. The name is not
    // checked: callers close elements in reverse order, with the names they opened.
    --indentLevel_;
    std::string line;
    if (indentLevel_ > 0) line.append(static_cast<size_t>(indentLevel_), '\t');
    EndTag(line, name);
    Write(line);
}

void XmlWriter::WriteElement(const char* name, const char* text, bool escapeControls) {
    std::string line;
    StartTag(line, name);
    // Null and the empty string differ: null gives a self-closing tag, "" a start tag and an end
    // tag with nothing between.
    if (!text) {
        line += " />\n";
    } else {
        line += '>';
        vorne::AppendXmlEscaped(
            line, text,
            escapeControls ? vorne::XmlEscapeMode::kTextWithControls : vorne::XmlEscapeMode::kText);
        EndTag(line, name);
    }
    Write(line);
}

void XmlWriter::AddAttribute(const char* name, double value) {
    pendingAttributes_.emplace_back(OrEmpty(name), DoubleText(value));
}

void XmlWriter::AddAttribute(const char* name, bool value) {
    pendingAttributes_.emplace_back(OrEmpty(name), value ? "true" : "false");
}

void XmlWriter::AddAttribute(const char* name, int value) {
    std::string text;
    KVR_FormatInt(value, text);
    pendingAttributes_.emplace_back(OrEmpty(name), std::move(text));
}

// Without this overload a char pointer would convert to bool and be written as "true".
void XmlWriter::AddAttribute(const char* name, const char* value) {
    pendingAttributes_.emplace_back(OrEmpty(name), OrEmpty(value));
}

void XmlWriter::WriteDoubleList(const char* name, const double* values, int count,
                                const char* substitute, double sentinel) {
    std::string line;
    StartTag(line, name);
    line += '>';
    for (int i = 0; values && i < count; ++i) {
        if (i > 0) line += ' ';
        // An exact comparison: 1, -1 and 2.5 with sentinel -1 and substitute "x" give "1 x 2.5".
        if (substitute && values[i] == sentinel)
            vorne::AppendXmlEscaped(line, substitute, vorne::XmlEscapeMode::kText);
        else
            line += DoubleText(values[i]);
    }
    EndTag(line, name);
    Write(line);
}

void XmlWriter::WriteStringList(const char* name, const char* const* strings, int count) {
    std::string line;
    StartTag(line, name);
    line += '>';
    for (int i = 0; strings && i < count; ++i) {
        if (i > 0) line += ' ';
        // Blanks stay as they are, so a string with a blank in it reads back as two tokens.
        vorne::AppendXmlEscaped(line, strings[i], vorne::XmlEscapeMode::kText);
    }
    EndTag(line, name);
    Write(line);
}

// Keeps its own copy of the name, because the caller's string may be gone when the destructor
// needs it.
XmlElementScope::XmlElementScope(IXmlWriter& writer, const char* name)
    : writer_(writer), name_(OrEmpty(name)) {
    writer_.OpenElement(name_.c_str());
}

XmlElementScope::~XmlElementScope() {
    writer_.CloseElement(name_.c_str());
}
