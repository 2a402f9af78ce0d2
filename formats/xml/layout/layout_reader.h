// XmlMarloLoader: the reader of the MARLO layout block while an engine XML model file is read.
// The XML format reader makes one per file, declares its root binding as the child of the
// extensions element, parses, and destroys it before itself. The loader's handlers create
// submodels and set the layout, names, comments, documents and diagnostic texts of the
// network, its submodels and the nodes the same file declared; they never create nodes, arcs
// or definitions. Every report of the loader is fatal and ends the load.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/records/rectangle.h"
#include "formats/xml/xml_binding.h"

class IXmlReader;
class KVR_documentation;
class KVR_network;
class KVR_node;

class IXmlMarloLoader {
  public:
    // The binding of the marlo element; it belongs to the loader.
    virtual XmlBinding* GetRootBinding() = 0;
    virtual ~IXmlMarloLoader() = default;
};

class XmlMarloLoader : public IXmlMarloLoader {
  public:
    // Node identifier to handle, for the nodes the format reader created in this load.
    using NodeHandles = std::map<std::string, int>;

    // What a node, submodel or text box element collects until it ends and is applied.
    struct GraphObj {
        GraphObj();
        virtual ~GraphObj() = default;
        virtual void Apply(KVR_network& network, int submodel);

        int interiorColor;
        int fontColor = 0;
        int outlineColor = 0;
        int outlineWidth;
        KVR_rectangle rectangle;
        std::string name;
        std::string comment;
    };
    struct TextBox : GraphObj {
        void Apply(KVR_network& network, int submodel) override;
    };
    struct Node : GraphObj {
        explicit Node(int h) : handle(h) {}
        void Apply(KVR_network& network, int submodel) override;
        int handle;
    };
    struct Submodel : GraphObj {
        explicit Submodel(int h) : handle(h) {}
        void Apply(KVR_network& network, int submodel) override;
        int handle;
    };

    // The reader makes the bindings and answers attributes and texts; the network receives
    // the layout; the map is the format reader's, read as it grows.
    XmlMarloLoader(IXmlReader& reader, KVR_network& network, const NodeHandles& nodeHandles);
    XmlMarloLoader(const XmlMarloLoader&) = delete;
    XmlMarloLoader& operator=(const XmlMarloLoader&) = delete;
    ~XmlMarloLoader() override;

    XmlBinding* GetRootBinding() override;

  private:
    using Member = void (XmlMarloLoader::*)(IXmlReader&);
    using Delegator = XmlDelegator<XmlMarloLoader>;
    using Links = std::vector<std::pair<std::string, std::string>>;

    // The bindings, one per element kind, in the order the delegators are made.
    enum Slot {
        kMarlo,
        kNetworkComment,
        kNode,
        kSubmodel,
        kTextBox,
        kPosition,
        kWindow,
        kObjectComment,
        kArcComment,
        kArcFormat,
        kDefComment,
        kCostComment,
        kName,
        kCaption,
        kFont,
        kTextBoxFont,
        kOutline,
        kInterior,
        kBarChart,
        kState,
        kNodeLink,
        kStateLink,
        kFix,
        kStateComment,
        kQuestion,
        kDiagAutoFormat,
        kQualColors,
        kPlate,
        kSlotCount
    };

    XmlBinding* MakeDelegator(Slot slot, const char* name, Member start, Member end, Member text,
                              int flags);
    XmlBinding* Binding(Slot slot) const { return delegators_[slot]->GetBinding(); }
    void MakeBindings();
    void DeclareTree();
    void BindGraphObjAttributes(XmlBinding* binding);
    XmlBinding* MakeFontDelegator(Slot slot);

    // ---- shared steps ----
    bool ReadColor(IXmlReader& reader, int& target);
    // -1 after reporting a word that is none of the five.
    int ParseFaultNameFormat(IXmlReader& reader, int defaultFormat);
    void CopyTextCrLf(IXmlReader& reader, std::string& target);
    bool ReadPosition(IXmlReader& reader, KVR_rectangle& rect);
    void ApplyTopRecord();
    static void ApplyLinks(KVR_documentation* documentation, const Links& links);
    void ReadLink(IXmlReader& reader, Links& links);
    void Fail(IXmlReader& reader, const std::string& message);
    // The node of the innermost record, when that record is a node's.
    KVR_node* TopNode() const;
    GraphObj* TopRecord() const { return records_.empty() ? nullptr : records_.back().get(); }

    // ---- handlers ----
    void OnRootStart(IXmlReader& reader);
    void OnNetworkCommentEnd(IXmlReader& reader);
    void OnNodeStart(IXmlReader& reader);
    void OnNodeEnd(IXmlReader& reader);
    void OnSubmodelStart(IXmlReader& reader);
    void OnSubmodelEnd(IXmlReader& reader);
    void OnTextBoxStart(IXmlReader& reader);
    void OnTextBoxEnd(IXmlReader& reader);
    void OnRectangleStart(IXmlReader& reader);
    void OnPlateStart(IXmlReader& reader);
    void OnIntegerItem(IXmlReader& reader);
    void OnPositionEnd(IXmlReader& reader);
    void OnWindowEnd(IXmlReader& reader);
    void OnPlateEnd(IXmlReader& reader);
    void OnCommentEnd(IXmlReader& reader);
    void OnNameEnd(IXmlReader& reader);
    void OnFontStart(IXmlReader& reader);
    void OnOutlineStart(IXmlReader& reader);
    void OnInteriorStart(IXmlReader& reader);
    void OnStateStart(IXmlReader& reader);
    void OnStateEnd(IXmlReader& reader);
    void OnNodeLinkStart(IXmlReader& reader);
    void OnStateLinkStart(IXmlReader& reader);
    void OnFixEnd(IXmlReader& reader);
    void OnStateCommentEnd(IXmlReader& reader);
    void OnQuestionEnd(IXmlReader& reader);

    std::vector<int> submodels_;  // the enclosing submodels, the main one at the bottom
    std::vector<std::unique_ptr<GraphObj>> records_;
    std::vector<std::int64_t> integers_;
    Links nodeLinks_;
    Links stateLinks_;
    int outcome_ = -1;
    int leftWidth_ = 0;
    int rightWidth_ = 0;
    KVR_network& network_;
    const NodeHandles& nodeHandles_;
    IXmlReader& reader_;
    std::vector<std::unique_ptr<Delegator>> delegators_;
};

std::unique_ptr<IXmlMarloLoader> CreateXmlMarloLoader(
    IXmlReader& reader, KVR_network& network, const XmlMarloLoader::NodeHandles& nodeHandles);
