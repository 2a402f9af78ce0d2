// Element bindings of the XML reading layer: a loader describes the elements it knows as a tree
// of bindings (children with how often they may occur, attributes with whether they are
// required, how strictly unknown content is treated) and attaches to each binding the handler
// that receives the element's start, text and end. The reader walks a document against that
// tree; the loader creates the bindings beforehand and deletes them after the parse.
#pragma once

#include <string>
#include <vector>

class IXmlReader;
class XmlBinding;

// Receives the events of one kind of element. The attribute getters of the reader serve only
// inside OnStart.
class IXmlHandler {
  public:
    virtual void OnStart(IXmlReader& reader) = 0;
    virtual void OnEnd(IXmlReader& reader) = 0;
    // Called once for each whole run of non-white characters, when WantsText answers true.
    virtual void OnText(IXmlReader& reader) { (void)reader; }
    virtual bool WantsText() { return false; }
    virtual ~IXmlHandler() = default;
};

class IXmlBinding {
  public:
    // Occurrence codes of a child: bit 0 required, bit 1 may repeat.
    static constexpr int kOptional = 0;
    static constexpr int kExactlyOne = 1;
    static constexpr int kAnyNumber = 2;
    static constexpr int kOneOrMore = 3;

    // Strictness flags: bit 0 makes an undeclared attribute an error (else a warning), bit 1
    // an unknown child element. Only the value kInherit itself means "as the parent element"
    // (a root that inherits is strict).
    static constexpr int kWarnUnknown = 0;
    static constexpr int kStrictAttributes = 1;
    static constexpr int kStrictElements = 2;
    static constexpr int kStrict = 3;
    static constexpr int kInherit = 4;

    virtual void AddChild(XmlBinding* child, int occurrence) = 0;
    virtual void AddAttribute(const char* name, bool required) = 0;
    virtual void Release() = 0;
    virtual ~IXmlBinding() = default;
};

class XmlBinding : public IXmlBinding {
  public:
    struct ChildEntry {
        XmlBinding* binding;  // never null; not owned
        int occurrence;
    };
    struct AttributeDecl {
        std::string name;
        bool required;
    };

    // The handler is not owned and may be null (the element is then checked but has no
    // events). A binding may be the child of several parents.
    XmlBinding(IXmlHandler* handler, const char* name, int flags);

    // A null child is ignored. Duplicate names are not checked: lookups take the first.
    void AddChild(XmlBinding* child, int occurrence) override;
    void AddAttribute(const char* name, bool required) override;
    void Release() override;

    IXmlHandler* GetHandler() const { return handler_; }
    const std::string& GetName() const { return name_; }
    int GetFlags() const { return flags_; }
    const std::vector<ChildEntry>& GetChildren() const { return children_; }
    const std::vector<AttributeDecl>& GetAttributes() const { return attributes_; }
    // The first child entry of that name (names compare exactly), or null.
    const ChildEntry* FindChild(const char* name) const;
    bool DeclaresAttribute(const char* name) const;

  protected:
    void SetHandler(IXmlHandler* handler) { handler_ = handler; }

  private:
    IXmlHandler* handler_;
    std::string name_;
    std::vector<ChildEntry> children_;
    std::vector<AttributeDecl> attributes_;
    int flags_;
};

// Forwards an element's events to members of a loader; a null member does nothing, and the
// element wants text exactly when a text member is set.
template <class Loader>
class XmlMemberEvents : public IXmlHandler {
  public:
    using Member = void (Loader::*)(IXmlReader&);

    XmlMemberEvents(Loader* loader, Member onStart, Member onEnd, Member onText)
        : loader_(loader), onStart_(onStart), onEnd_(onEnd), onText_(onText) {}

    void OnStart(IXmlReader& reader) override { Call(onStart_, reader); }
    void OnEnd(IXmlReader& reader) override { Call(onEnd_, reader); }
    void OnText(IXmlReader& reader) override { Call(onText_, reader); }
    bool WantsText() override { return onText_ != nullptr; }

  private:
    void Call(Member member, IXmlReader& reader) {
        if (loader_ && member) (loader_->*member)(reader);
    }

    Loader* loader_;
    Member onStart_;
    Member onEnd_;
    Member onText_;
};

// A binding that is its own element's handler, forwarding the events to members of a loader.
template <class Loader>
class XmlHandler : public XmlBinding, public XmlMemberEvents<Loader> {
  public:
    using Member = typename XmlMemberEvents<Loader>::Member;

    XmlHandler(Loader* loader, const char* name, int flags, Member onStart, Member onEnd,
               Member onText = nullptr)
        : XmlBinding(nullptr, name, flags),
          XmlMemberEvents<Loader>(loader, onStart, onEnd, onText) {
        SetHandler(this);
    }
};

// A handler object of its own that forwards the events to members of a loader; its binding
// comes from the reader's CreateBinding.
template <class Loader>
class XmlDelegator : public XmlMemberEvents<Loader> {
  public:
    using Member = typename XmlMemberEvents<Loader>::Member;

    XmlDelegator(Loader* loader, Member onStart, Member onEnd, Member onText = nullptr)
        : XmlMemberEvents<Loader>(loader, onStart, onEnd, onText) {}
    XmlDelegator(const XmlDelegator&) = delete;
    XmlDelegator& operator=(const XmlDelegator&) = delete;
    // A binding handed over with Own is released with the delegator, so that a binding never
    // outlives the handler it calls.
    ~XmlDelegator() override {
        if (binding_) binding_->Release();
    }

    void Own(XmlBinding* binding) {
        if (binding_) binding_->Release();
        binding_ = binding;
    }
    XmlBinding* GetBinding() const { return binding_; }

  private:
    XmlBinding* binding_ = nullptr;
};
