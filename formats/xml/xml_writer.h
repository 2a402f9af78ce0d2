// The XML writer of the engine's XML model files: a stream of one declaration, then elements
// opened and closed in document order, one element per line, indented with one TAB per level.
// Attributes are queued before the start tag that carries them. It knows nothing of models;
// the model format writer derives from XmlWriter and the layout-block writer writes through
// IXmlWriter.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "formats/replacement_file.h"

class IXmlWriter {
  public:
    // Opens the file (text mode), sets the indent level to 0 and writes the declaration;
    // false when the file cannot be opened.
    virtual bool Open(const char* path) = 0;
    // Closes and releases the file; false when none was open, closing failed or any write
    // since Open failed (a full disk shows here and only here).
    virtual bool Close() = 0;
    virtual void OpenElement(const char* name) = 0;
    virtual void CloseElement(const char* name) = 0;
    // A null text writes an empty element; otherwise the text, escaped, between the tags on
    // one line. escapeControls writes TAB, LF and backslash as backslash forms and drops CR.
    virtual void WriteElement(const char* name, const char* text, bool escapeControls) = 0;
    // Queued for the next start tag, whatever element it is: "%.16g", "true"/"false", "%d",
    // the text as it is.
    virtual void AddAttribute(const char* name, double value) = 0;
    virtual void AddAttribute(const char* name, bool value) = 0;
    virtual void AddAttribute(const char* name, int value) = 0;
    virtual void AddAttribute(const char* name, const char* value) = 0;
    virtual ~IXmlWriter() = default;
};

class XmlWriter : public IXmlWriter {
  public:
    XmlWriter() = default;
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;
    ~XmlWriter() override;

    bool Open(const char* path) override;
    bool Close() override;
    void OpenElement(const char* name) override;
    void CloseElement(const char* name) override;
    void WriteElement(const char* name, const char* text, bool escapeControls) override;
    void AddAttribute(const char* name, double value) override;
    void AddAttribute(const char* name, bool value) override;
    void AddAttribute(const char* name, int value) override;
    void AddAttribute(const char* name, const char* value) override;

    // The values separated by single blanks, each "%.16g", except that a value equal to the
    // sentinel is written as the substitute when one is given.
    void WriteDoubleList(const char* name, const double* values, int count, const char* substitute,
                         double sentinel);
    // The strings separated by single blanks. They are identifiers and so need no escape; the
    // entities are escaped all the same, so that no string can break the file.
    void WriteStringList(const char* name, const char* const* strings, int count);

    int GetIndentLevel() const { return indentLevel_; }
    // Why the last Open or Close failed, in the system's words ("" when it did not).
    const std::string& GetFailureReason() const { return failure_; }

  private:
    // The indent, "<", the name and the pending attributes, which are then dropped.
    void StartTag(std::string& line, const char* name);
    void Write(const std::string& bytes);

    vorne::ReplacementFile output_;
    std::FILE* file_ = nullptr;  // output_'s stream while a document is open
    std::vector<std::pair<std::string, std::string>> pendingAttributes_;
    int indentLevel_ = 0;
    bool writeFailed_ = false;
    int error_ = 0;  // errno of the first failure
    std::string failure_;
};

// Writes the content of the extensions element of a model file (the layout block, by default)
// at the writer's current position, with the writer's own element and attribute calls.
class IXmlWriterExtension {
  public:
    virtual void Write(IXmlWriter& writer) = 0;
    virtual ~IXmlWriterExtension() = default;
};

// Opens an element when made and closes it when destroyed, so that an element is closed also
// when the writing code leaves early.
class XmlElementScope {
  public:
    XmlElementScope(IXmlWriter& writer, const char* name);
    XmlElementScope(const XmlElementScope&) = delete;
    XmlElementScope& operator=(const XmlElementScope&) = delete;
    ~XmlElementScope();

  private:
    IXmlWriter& writer_;
    std::string name_;
};
