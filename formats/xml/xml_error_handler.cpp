/*
 * Turns parse events into log messages that carry a position and remembers whether content was
 * skipped. Unknown elements and attributes share one flag and one warning count, both cleared by
 * SetFileName; errors touch neither and have no cap.
 */
#include "formats/xml/xml_error_handler.h"

#include "core/base/error_log.h"
#include "core/base/status_codes.h"

namespace {

// Building a std::string from a null pointer is undefined, so null becomes empty text.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

XmlErrorHandler::XmlErrorHandler(const char* fileName) : fileName_(OrEmpty(fileName)) {}

void XmlErrorHandler::SetFileName(const char* fileName) {
    fileName_ = OrEmpty(fileName);
    ignored_ = false;
    warnings_ = 0;
}

std::string XmlErrorHandler::Position(int line, int column) const {
    return " at " + std::to_string(line) + ", " + std::to_string(column) + " while loading " +
           fileName_;
}

void XmlErrorHandler::Error(const char* message, int line, int column) {
    std::string text = "Error" + Position(line, column) + ": " + OrEmpty(message);
    KVR_errorLog::Instance()->ReportError(kFileIoFailed, text.c_str());
}

void XmlErrorHandler::Warn(const std::string& text) {
    KVR_errorLog::Instance()->ReportError(kXmlWarning, text.c_str());
}

void XmlErrorHandler::UnknownElement(const char* element, const char* parent, int line,
                                     int column) {
    (void)parent;
    // Set before the cap is tested, so WasIgnored also reports content whose warning is no longer
    // logged.
    ignored_ = true;
    if (warnings_ >= kMaxLoggedWarnings) return;
    ++warnings_;
    Warn(std::string("Warning: Ignored unknown element '") + OrEmpty(element) + "'" +
         Position(line, column));
}

void XmlErrorHandler::UnknownAttribute(const char* element, const char* attribute, int line,
                                       int column) {
    ignored_ = true;
    if (warnings_ >= kMaxLoggedWarnings) return;
    ++warnings_;
    Warn(std::string("Warning: Ignored unknown attribute '") + OrEmpty(attribute) + "' in '" +
         OrEmpty(element) + "'" + Position(line, column));
}
