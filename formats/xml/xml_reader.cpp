/*
 * Feeds a file block by block to Expat and checks its elements against a tree of bindings, with
 * one stack frame per open element for its binding, effective flags, text and known children seen.
 * Parse sets up the state and tears it down again; in between, Expat's callbacks go through
 * Guarded to the On methods, which call the loader's handlers, and these read text and attributes
 * back through the getters. A failure in a callback goes to Fatal, which detaches the callbacks
 * and sets aborted_, and the code still running tests that flag to stop.
 */
#include "formats/xml/xml_reader.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "formats/regular_file.h"
#include "formats/text/number_text.h"
#include "formats/xml/xml_text.h"

// Expat protects against entity amplification (billion laughs) from 2.4 on, at its defaults.
#if XML_MAJOR_VERSION < 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION < 4)
#error "Expat 2.4 or newer is required"
#endif

namespace {

const std::string kNoText;

// XML_Size is unsigned and may be wider than int: a position past INT_MAX is reported as INT_MAX
// instead of turning negative.
int ClampToInt(XML_Size n) {
    return n > static_cast<XML_Size>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// Clears the current attributes when OnStart is left, also by an exception.
class CurrentAttributes {
  public:
    CurrentAttributes(const char**& slot, const char** attributes) : slot_(slot) {
        slot_ = attributes;
    }
    CurrentAttributes(const CurrentAttributes&) = delete;
    CurrentAttributes& operator=(const CurrentAttributes&) = delete;
    ~CurrentAttributes() { slot_ = nullptr; }

  private:
    // The reader's own pointer by reference: the destructor has to clear the member, since Expat's
    // array is gone once the callback returns.
    const char**& slot_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

XmlReader::~XmlReader() = default;

void XmlReader::Release() {
    delete this;
}

XmlBinding* XmlReader::CreateBinding(IXmlHandler* handler, const char* name, int flags) {
    return new XmlBinding(handler, name, flags);
}

bool XmlReader::Parse(const char* fileName, XmlBinding* root, IXmlErrorHandler* errors) {
    if (parser_ || !root) return false;  // one parse at a time, and only against a tree
    // Stored only after the test above, so that a Parse called from inside a handler is refused
    // without replacing the running parse's error handler.
    errors_ = errors;
    bool result = false;
    try {
        // Only a regular file is read: a FIFO would keep the parse waiting for ever.
        std::string reason;
        std::unique_ptr<std::FILE, FileCloser> file(
            fileName ? vorne::OpenRegularFile(fileName, reason) : nullptr);
        if (!file) {
            if (errors_)
                errors_->Error(
                    (std::string("Can't open file ") + (fileName ? fileName : "")).c_str(), 0, 0);
        } else {
            root_ = root;
            result = ParseOpenFile(file.get());
        }
    } catch (...) {
        // Exceptions thrown inside callbacks end in Guarded; what arrives here comes from the
        // rest, such as an error handler that throws while an open failure is reported.
        result = false;
    }
    // Freed here rather than in ParseOpenFile, which may be left by an exception. The resets that
    // follow make the reader ready for the next Parse; the bindings are not deleted.
    if (parser_) XML_ParserFree(parser_);
    parser_ = nullptr;
    stack_.clear();
    root_ = nullptr;
    currentAttributes_ = nullptr;
    errors_ = nullptr;
    return result;
}

bool XmlReader::ParseOpenFile(std::FILE* file) {
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) {
        if (errors_) errors_->Error("OUT OF MEMORY", 0, 0);
        return false;
    }
    aborted_ = false;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlReader::StartElement, &XmlReader::EndElement);
    XML_SetCharacterDataHandler(parser_, &XmlReader::CharacterData);
    char block[kBlockSize];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, file);
        // A short read marks the last block. A file of 5000 bytes gives blocks of 4096 and 904;
        // one of 8192 gives two full blocks and then an empty final one, which Expat accepts.
        bool final = n < sizeof block;
        if (XML_Parse(parser_, block, static_cast<int>(n), final) == XML_STATUS_ERROR) {
            if (errors_) {
                const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser_));
                int line, column;
                GetPosition(line, column);
                errors_->Error(text ? text : "unknown error", line, column);
            }
            return false;
        }
        // Fatal does not make XML_Parse fail: Expat works through the rest of the block with the
        // handlers detached, and the parse ends here before the next block is read.
        if (aborted_) return false;
        if (final) return true;
    }
}

void XmlReader::GetPosition(int& line, int& column) {
    line = parser_ ? ClampToInt(XML_GetCurrentLineNumber(parser_)) : 0;
    column = parser_ ? ClampToInt(XML_GetCurrentColumnNumber(parser_)) : 0;
}

void XmlReader::Fatal(const char* message) {
    // Detached first: whatever happens while reporting, no handler runs again.
    if (parser_) {
        XML_SetElementHandler(parser_, nullptr, nullptr);
        XML_SetCharacterDataHandler(parser_, nullptr);
    }
    aborted_ = true;
    if (errors_) {
        int line, column;
        GetPosition(line, column);
        errors_->Error(message, line, column);
    }
}

void XmlReader::FatalFromCallback(const char* message) noexcept {
    try {
        Fatal(message);
    } catch (...) {
        aborted_ = true;  // the handlers are detached before anything can throw
    }
}

// Returns normally: a handler that calls this keeps running, and the parse ends once it has
// returned.
void XmlReader::Error(const char* message) {
    Fatal(message ? message : "");
}

// Each callback is the last frame of ours above Expat's: nothing may pass it.
template <class Event>
void XmlReader::Guarded(void* reader, Event event) noexcept {
    XmlReader* self = static_cast<XmlReader*>(reader);
    try {
        event(*self);
    } catch (const std::bad_alloc&) {
        self->FatalFromCallback("OUT OF MEMORY");
    } catch (const std::exception& e) {
        self->FatalFromCallback(e.what());
    } catch (...) {
        self->FatalFromCallback("Unexpected failure while reading XML");
    }
}

void XmlReader::StartElement(void* reader, const char* name, const char** attributes) {
    Guarded(reader, [&](XmlReader& self) { self.OnStartElement(name, attributes); });
}

void XmlReader::EndElement(void* reader, const char*) {
    // Expat has already matched the end tag with its start tag.
    Guarded(reader, [](XmlReader& self) { self.OnEndElement(); });
}

void XmlReader::CharacterData(void* reader, const char* text, int length) {
    Guarded(reader, [&](XmlReader& self) { self.OnCharacterData(text, length); });
}

void XmlReader::WarnUnknownElement(const char* element, const char* parent) {
    if (!errors_) return;
    int line, column;
    GetPosition(line, column);
    errors_->UnknownElement(element, parent, line, column);
}

// Settles binding and flags, checks the attributes, calls OnStart and pushes the frame last.
// During OnStart the top frame is therefore still the parent's, and GetCurrentFrame gives the
// parent's text.
void XmlReader::OnStartElement(const char* name, const char** attributes) {
    if (stack_.size() >= kMaxNesting) {
        Fatal(("Element nesting exceeds " + std::to_string(kMaxNesting) + " levels").c_str());
        return;
    }
    XmlBinding* binding = nullptr;
    int flags = 0;
    if (stack_.empty()) {
        if (root_->GetName() != name) {
            Fatal(("Unknown root element '" + std::string(name) + "', expected '" +
                   root_->GetName() + "'")
                      .c_str());
            return;
        }
        binding = root_;
        flags = binding->GetFlags() == IXmlBinding::kInherit ? IXmlBinding::kStrict
                                                             : binding->GetFlags();
    } else if (ElementFrame& parent = stack_.back(); parent.binding) {
        const std::string& parentName = parent.binding->GetName();
        if (const XmlBinding::ChildEntry* child = parent.binding->FindChild(name)) {
            // insert gives false for a name already in the set. The name is recorded also for
            // children that may repeat, because OnEndElement looks for required children there.
            bool first = parent.seen.insert(name).second;
            if (!first && !(child->occurrence & IXmlBinding::kAnyNumber)) {
                Fatal(("Multiple occurences of '" + std::string(name) + "' not allowed in '" +
                       parentName + "'")
                          .c_str());
                return;
            }
            binding = child->binding;
            // parent.flags is already resolved, so inheritance runs through several levels: under
            // a strict root, a child and a grandchild with kInherit are both strict.
            flags =
                binding->GetFlags() == IXmlBinding::kInherit ? parent.flags : binding->GetFlags();
        } else if (parent.flags & IXmlBinding::kStrictElements) {
            Fatal(("Unknown element '" + std::string(name) + "' in '" + parentName + "'").c_str());
            return;
        } else {
            // Reached only by the topmost element of an unknown subtree: its descendants find a
            // null parent binding and get empty frames without a warning.
            WarnUnknownElement(name, parentName.c_str());
        }
    }
    if (binding) {
        if (!CheckAttributes(*binding, name, attributes, flags)) return;
        if (IXmlHandler* handler = binding->GetHandler()) {
            // The attributes are readable for the length of OnStart: a getter called later, from
            // OnText or OnEnd, finds none and gives its default.
            CurrentAttributes current(currentAttributes_, attributes);
            handler->OnStart(*this);
        }
        if (aborted_) return;
    }
    // May move the frames in memory: no reference into stack_, such as parent, may be used after
    // this.
    stack_.push_back(ElementFrame{binding, {}, {}, flags});
}

bool XmlReader::CheckAttributes(const XmlBinding& binding, const char* element,
                                const char** attributes, int flags) {
    for (const XmlBinding::AttributeDecl& declared : binding.GetAttributes()) {
        if (!declared.required) continue;
        bool present = false;
        for (const char** a = attributes; *a && !present; a += 2) present = declared.name == a[0];
        if (!present) {
            Fatal(("Required attribute '" + declared.name + "' not found in element '" + element +
                   "'")
                      .c_str());
            return false;
        }
    }
    for (const char** a = attributes; *a; a += 2) {
        if (binding.DeclaresAttribute(a[0])) continue;
        if (flags & IXmlBinding::kStrictAttributes) {
            Fatal(("Unknown attribute '" + std::string(a[0]) + "' in element '" + element + "'")
                      .c_str());
            return false;
        }
        if (errors_) {
            int line, column;
            GetPosition(line, column);
            errors_->UnknownAttribute(element, a[0], line, column);
        }
    }
    return true;
}

// Expat may deliver one text in several calls. For a handler that wants tokens, "1.5 2" followed
// by "5 3" gives 1.5 and keeps 2 in the frame; the second call completes it to 25 and keeps 3,
// which OnEndElement hands over.
void XmlReader::OnCharacterData(const char* text, int length) {
    if (stack_.empty() || length <= 0) return;
    ElementFrame& frame = stack_.back();
    // Nothing is ever read from the text of an unknown element: it is not collected.
    if (!frame.binding) return;
    IXmlHandler* handler = frame.binding->GetHandler();
    const size_t n = static_cast<size_t>(length);
    if (!handler || !handler->WantsText()) {
        // Still UTF-8: OnEndElement converts the whole text once. Text before and after a child
        // element joins up here.
        frame.text.append(text, n);
        return;
    }
    // Token by token: a run of non-white characters may go on in the next chunk, so it is
    // handed over only once white space (or the element's end) shows that it is whole.
    size_t i = 0;
    // Skipped only when no token is pending. With 25 pending, a chunk that starts with a blank
    // must fall through to the loop, which appends nothing and hands 25 over.
    if (frame.text.empty())
        while (i < n && vorne::IsXmlWhite(text[i])) ++i;
    while (i < n) {
        size_t start = i;
        while (i < n && !vorne::IsXmlWhite(text[i])) ++i;
        frame.text.append(text + start, i - start);
        if (i == n) return;
        vorne::ConvertUtf8To8Bit(frame.text);
        handler->OnText(*this);
        if (aborted_) return;
        frame.text.clear();
        while (i < n && vorne::IsXmlWhite(text[i])) ++i;
    }
}

void XmlReader::OnEndElement() {
    if (stack_.empty()) return;
    ElementFrame& frame = stack_.back();
    if (XmlBinding* binding = frame.binding) {
        // What is left is the whole text or, for a handler that wants tokens, the last token with
        // no white space after it. Neither has been converted yet.
        vorne::ConvertUtf8To8Bit(frame.text);
        if (IXmlHandler* handler = binding->GetHandler()) {
            if (handler->WantsText() && !frame.text.empty()) {
                handler->OnText(*this);
                if (aborted_) return;
            }
            // A failure of the end handler does not hide a missing required child: the
            // loaders' setters run on what arrived, and both reports are logged in order.
            handler->OnEnd(*this);
        }
        for (const XmlBinding::ChildEntry& child : binding->GetChildren()) {
            if (!(child.occurrence & IXmlBinding::kExactlyOne)) continue;
            if (frame.seen.count(child.binding->GetName())) continue;
            Fatal(("Required element '" + child.binding->GetName() + "' not present in element '" +
                   binding->GetName() + "'")
                      .c_str());
            return;  // the frame stays: the parse is over
        }
    }
    // Popped last, because OnText and OnEnd read this frame through GetCurrentFrame.
    stack_.pop_back();
}

// Refers into the frame, which OnCharacterData clears after each token and OnEndElement drops: a
// handler that needs the text later copies it.
const std::string& XmlReader::GetCurrentFrame() {
    return stack_.empty() ? kNoText : stack_.back().text;
}

void XmlReader::GetElementText(std::string& text) {
    text = vorne::UndoTextEscapes(GetCurrentFrame());
}

// Gives Expat's own UTF-8 string, and null also outside OnStart; the getters then act as for an
// absent attribute.
const char* XmlReader::FindAttribute(const char* name) const {
    if (!currentAttributes_ || !name) return nullptr;
    for (const char** a = currentAttributes_; *a; a += 2)
        if (!std::strcmp(a[0], name)) return a[1];
    return nullptr;
}

void XmlReader::GetStringAttribute(const char* name, std::string& value) {
    const char* text = FindAttribute(name);
    value = text ? text : "";
    vorne::ConvertUtf8To8Bit(value);
}

bool XmlReader::GetBoolAttribute(const char* name, bool& value, bool defaultValue) {
    const char* text = FindAttribute(name);
    if (!text) {
        value = defaultValue;
        return true;
    }
    // An exact match: "TRUE", "1" and the empty value are fatal errors and leave value as it was.
    if (!std::strcmp(text, "true") || !std::strcmp(text, "false")) {
        value = text[0] == 't';
        return true;
    }
    Fatal(("'true' or 'false' expected as value of boolean attribute '" + std::string(name) + "'")
              .c_str());
    return false;
}

// A number other than 0 is taken with anything after it; a 0 must be the whole value, so that
// a value which is no number at all is refused (the empty value reads 0).
bool XmlReader::GetIntAttribute(const char* name, int& value, int defaultValue) {
    const char* text = FindAttribute(name);
    if (!text) {
        value = defaultValue;
        return true;
    }
    size_t used = vorne::ReadIntPrefix(text, value);
    // "12px" gives 12; "px" and "0px" are refused.
    if (value != 0 || text[used] == '\0') return true;
    Fatal(("Integer value expected for attribute '" + std::string(name) + "'").c_str());
    return false;
}

bool XmlReader::GetDoubleAttribute(const char* name, double& value, double defaultValue) {
    const char* text = FindAttribute(name);
    if (!text) {
        value = defaultValue;
        return true;
    }
    size_t used = vorne::ReadDoublePrefix(text, value);
    if (value != 0.0 || text[used] == '\0') return true;
    Fatal(("Floating point value expected for attribute '" + std::string(name) + "'").c_str());
    return false;
}

bool CheckFileVersion(IXmlReader& reader, const char* fileVersion, const char* expectedVersion) {
    double file = 0.0;
    double expected = 0.0;
    vorne::ReadDoublePrefix(fileVersion, file);
    vorne::ReadDoublePrefix(expectedVersion, expected);
    // Compared as decimals, not part by part: "1.10" counts as 1.1 and passes against "1.9". Text
    // that is no number counts as 0.
    if (!(file > expected)) return true;
    std::string message = "Invalid version number '" + std::string(fileVersion ? fileVersion : "") +
                          "', expected " + (expectedVersion ? expectedVersion : "") +
                          "\nThe file was written by a newer release of callvorne; a newer "
                          "release of the library reads it.";
    reader.Error(message.c_str());
    return false;
}
