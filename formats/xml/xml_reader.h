// The XML reading layer: parses one file with Expat and checks it, element by element, against
// a loader's tree of bindings. It calls the handlers of the elements the tree knows, converts
// all text to 8-bit characters, reads typed attribute values, and reports every error and
// warning with line and column to an error handler; the first error stops the whole parse.
// Loaders see only these interfaces, never Expat.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/base/limits.h"
#include "formats/xml/xml_binding.h"
#include "formats/xml/xml_error_handler.h"

class IXmlReader {
  public:
    // True when the whole file was read without a fatal error.
    virtual bool Parse(const char* fileName, XmlBinding* root, IXmlErrorHandler* errors) = 0;
    // A fatal error at the current position: reported, and no handler is called again.
    virtual void Error(const char* message) = 0;
    // Expat's position: line from 1, column from 0; 0, 0 outside a parse.
    virtual void GetPosition(int& line, int& column) = 0;
    // The text collected for the innermost open element, converted to 8-bit, escapes kept.
    virtual const std::string& GetCurrentFrame() = 0;
    // The same text with the backslash escapes undone.
    virtual void GetElementText(std::string& text) = 0;
    // The getters read the attributes of the element being started, so they serve only
    // inside OnStart. An absent attribute gives the default and true; a value that is no
    // number (or no boolean) is a fatal error and false.
    virtual bool GetDoubleAttribute(const char* name, double& value, double defaultValue) = 0;
    virtual bool GetIntAttribute(const char* name, int& value, int defaultValue) = 0;
    virtual bool GetBoolAttribute(const char* name, bool& value, bool defaultValue) = 0;
    // Absent: the empty string.
    virtual void GetStringAttribute(const char* name, std::string& value) = 0;
    virtual XmlBinding* CreateBinding(IXmlHandler* handler, const char* name, int flags) = 0;
    virtual void Release() = 0;
    virtual ~IXmlReader() = default;
};

struct XML_ParserStruct;

class XmlReader : public IXmlReader {
  public:
    // Expat needs memory for each open element and so do the frames: a file may not nest
    // elements deeper than this.
    static constexpr size_t kMaxNesting = vorne::kMaxXmlNesting;
    // The file goes to Expat in blocks of this size; no copy of the whole file is held.
    static constexpr size_t kBlockSize = 4096;

    XmlReader() = default;
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;
    ~XmlReader() override;

    bool Parse(const char* fileName, XmlBinding* root, IXmlErrorHandler* errors) override;
    void Error(const char* message) override;
    void GetPosition(int& line, int& column) override;
    const std::string& GetCurrentFrame() override;
    void GetElementText(std::string& text) override;
    bool GetDoubleAttribute(const char* name, double& value, double defaultValue) override;
    bool GetIntAttribute(const char* name, int& value, int defaultValue) override;
    bool GetBoolAttribute(const char* name, bool& value, bool defaultValue) override;
    void GetStringAttribute(const char* name, std::string& value) override;
    XmlBinding* CreateBinding(IXmlHandler* handler, const char* name, int flags) override;
    void Release() override;

  private:
    struct ElementFrame {
        XmlBinding* binding;         // null for an unknown element and everything inside one
        std::set<std::string> seen;  // known children started so far
        std::string text;
        int flags;  // effective strictness flags
    };

    // Expat's callbacks. No exception may cross Expat's frames: each catches everything and
    // turns it into a fatal error.
    static void StartElement(void* reader, const char* name, const char** attributes);
    static void EndElement(void* reader, const char* name);
    static void CharacterData(void* reader, const char* text, int length);
    template <class Event>
    static void Guarded(void* reader, Event event) noexcept;

    bool ParseOpenFile(std::FILE* file);
    void OnStartElement(const char* name, const char** attributes);
    void OnEndElement();
    void OnCharacterData(const char* text, int length);
    // Fatal when a required attribute is missing or, under strict flags, one is undeclared.
    bool CheckAttributes(const XmlBinding& binding, const char* element, const char** attributes,
                         int flags);
    void WarnUnknownElement(const char* element, const char* parent);
    void Fatal(const char* message);
    // Fatal without letting a second failure (no memory for the message) escape.
    void FatalFromCallback(const char* message) noexcept;
    const char* FindAttribute(const char* name) const;

    std::vector<ElementFrame> stack_;
    XmlBinding* root_ = nullptr;
    const char** currentAttributes_ = nullptr;
    XML_ParserStruct* parser_ = nullptr;
    bool aborted_ = false;
    IXmlErrorHandler* errors_ = nullptr;
};

// The version test of a root element: both texts read as decimal numbers as far as they are
// numbers (no number reads 0). A file version above the expected one is a fatal error of the
// reader and false.
bool CheckFileVersion(IXmlReader& reader, const char* fileVersion, const char* expectedVersion);
