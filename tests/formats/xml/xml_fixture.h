// Shared by the XML layer tests: a tree of bindings whose handlers write every event into one
// journal, a parse of a text through it with an error handler named "t.xml", and the log
// entries the parse added.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/error_log.h"
#include "formats/xml/xml_binding.h"
#include "formats/xml/xml_reader.h"
#include "tests/support/scratch_file.h"

namespace vorne_test {

// The log entries from index `from` on, each as "<code> <message>".
inline std::vector<std::string> LogEntriesSince(int from) {
    KVR_errorLog* log = KVR_errorLog::Instance();
    std::vector<std::string> entries;
    for (int i = from; i < log->GetNumberOfMessages(); ++i)
        entries.push_back(std::to_string(log->GetCode(i)) + " " + log->GetMessage(i));
    return entries;
}

// Journal: "<name" at the start, "[token]" for each text, ">name" at the end. A hook, when
// set, runs inside the event after the journal entry.
class RecordingHandler : public IXmlHandler {
  public:
    using Hook = std::function<void(IXmlReader&)>;

    RecordingHandler(std::string name, std::string& journal, bool wantsText)
        : name_(std::move(name)), journal_(journal), wantsText_(wantsText) {}

    void OnStart(IXmlReader& reader) override {
        journal_ += "<" + name_ + " ";
        if (onStart) onStart(reader);
    }
    void OnEnd(IXmlReader& reader) override {
        journal_ += ">" + name_ + " ";
        if (onEnd) onEnd(reader);
    }
    void OnText(IXmlReader& reader) override {
        journal_ += "[" + reader.GetCurrentFrame() + "] ";
        if (onText) onText(reader);
    }
    bool WantsText() override { return wantsText_; }

    Hook onStart, onEnd, onText;

  private:
    std::string name_;
    std::string& journal_;
    bool wantsText_;
};

class BindingTree {
  public:
    // A binding named `name` with a recording handler; the name also finds it again.
    XmlBinding* Add(const std::string& name, int flags, bool wantsText = false) {
        handlers_.push_back(std::make_unique<RecordingHandler>(name, journal, wantsText));
        bindings_.push_back(
            std::make_unique<XmlBinding>(handlers_.back().get(), name.c_str(), flags));
        byName_[name] = {bindings_.back().get(), handlers_.back().get()};
        return bindings_.back().get();
    }
    XmlBinding* operator[](const std::string& name) { return byName_.at(name).first; }
    RecordingHandler& HandlerOf(const std::string& name) { return *byName_.at(name).second; }

    std::string journal;

  private:
    std::vector<std::unique_ptr<RecordingHandler>> handlers_;
    std::vector<std::unique_ptr<XmlBinding>> bindings_;
    std::map<std::string, std::pair<XmlBinding*, RecordingHandler*>> byName_;
};

struct ParseOutcome {
    bool ok;
    std::vector<std::string> log;
    std::string journal;
};

// Parses the file at path against the root, reporting as "t.xml".
inline ParseOutcome ParseFile(BindingTree& tree, XmlBinding* root, const std::string& path,
                              bool withErrorHandler = true) {
    int before = KVR_errorLog::Instance()->GetNumberOfMessages();
    tree.journal.clear();
    XmlReader reader;
    XmlErrorHandler errors("t.xml");
    bool ok = reader.Parse(path.c_str(), root, withErrorHandler ? &errors : nullptr);
    return {ok, LogEntriesSince(before), tree.journal};
}

inline ParseOutcome ParseText(BindingTree& tree, XmlBinding* root, const std::string& xml,
                              bool withErrorHandler = true) {
    return ParseFile(tree, root, WriteScratch("in.xml", xml), withErrorHandler);
}

}  // namespace vorne_test
