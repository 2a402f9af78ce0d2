// Receiver of the XML reading layer's errors and warnings. XmlErrorHandler posts them to the
// engine's error log with their position and the file name: errors as kFileIoFailed (-103),
// unknown elements and attributes as warnings, kXmlWarning (-100).
#pragma once

#include <string>

#include "core/base/limits.h"

class IXmlErrorHandler {
  public:
    virtual void Error(const char* message, int line, int column) = 0;
    virtual void UnknownElement(const char* element, const char* parent, int line, int column) = 0;
    virtual void UnknownAttribute(const char* element, const char* attribute, int line,
                                  int column) = 0;
    virtual ~IXmlErrorHandler() = default;
};

class XmlErrorHandler : public IXmlErrorHandler {
  public:
    // The log never shrinks, and a hostile file can carry millions of unknown attributes: past
    // this many warnings in one parse, a warning only sets the ignored flag.
    static constexpr int kMaxLoggedWarnings = vorne::kMaxXmlWarnings;

    explicit XmlErrorHandler(const char* fileName = nullptr);

    // The name used in the messages; clears the ignored flag and the warning count. A loader
    // calls it before each parse.
    void SetFileName(const char* fileName);
    const std::string& GetFileName() const { return fileName_; }
    // Whether a warning was given since SetFileName: something in the file was skipped.
    bool WasIgnored() const { return ignored_; }

    void Error(const char* message, int line, int column) override;
    // The parent's name is not part of the message.
    void UnknownElement(const char* element, const char* parent, int line, int column) override;
    void UnknownAttribute(const char* element, const char* attribute, int line,
                          int column) override;

  private:
    // " at " line ", " column " while loading " file name.
    std::string Position(int line, int column) const;
    void Warn(const std::string& text);

    std::string fileName_;
    bool ignored_ = false;
    int warnings_ = 0;
};
