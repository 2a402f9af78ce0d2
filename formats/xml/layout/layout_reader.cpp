/*
 * Loads the layout block into a network that already holds its nodes, driven by the callbacks of
 * an XML reader. The constructor builds a tree of bindings, each tied to start, end and text
 * handlers. The start of a node, submodel or text box pushes a record, child elements fill the
 * record on top, and the end applies it to the network and pops it. A second stack holds the open
 * submodels, the innermost on top, and decides where nodes, text boxes and windows land. Integers,
 * links and the current outcome are kept in members between callbacks, so they depend on the
 * nesting that the tree declares.
 */
#include "formats/xml/layout/layout_reader.h"

#include "core/base/array.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/screen_info.h"
#include "core/temporal/dynamic_extension.h"
#include "formats/xml/layout/layout_format.h"
#include "formats/xml/xkvr/xkvr_format.h"
#include "formats/xml/xml_reader.h"

namespace layout = vorne::layout;

namespace {

constexpr int kOptional = IXmlBinding::kOptional;
constexpr int kOne = IXmlBinding::kExactlyOne;
constexpr int kAny = IXmlBinding::kAnyNumber;
// The numbers x1 y1 x2 y2, the count that position, window and plate elements share.
constexpr size_t kEdgeCount = 4;

// Copies what nodes and submodels have in common from a finished record. Fields that no element
// filled are copied too, with the values the record started with.
void ApplyLook(const XmlMarloLoader::GraphObj& record, KVR_screenInfo& screen, KVR_header& header) {
    screen.GetPosition() = record.rectangle;
    screen.SetColor(record.interiorColor);
    screen.SetFontColor(record.fontColor);
    screen.SetBorderColor(record.outlineColor);
    screen.SetBorderThickness(record.outlineWidth);
    header.SetName(record.name.c_str());
    header.SetComment(record.comment.c_str());
}

}  // namespace

std::unique_ptr<IXmlMarloLoader> CreateXmlMarloLoader(
    IXmlReader& reader, KVR_network& network, const XmlMarloLoader::NodeHandles& nodeHandles) {
    return std::make_unique<XmlMarloLoader>(reader, network, nodeHandles);
}

// ---- records ----

XmlMarloLoader::GraphObj::GraphObj()
    : interiorColor(layout::kDefaultInteriorColor), outlineWidth(layout::kDefaultOutlineWidth) {
    rectangle.Set(0, 0, 0, 0);
}

// The base record has no object to write to, so applying it does nothing; the derived records
// bring their own target.
void XmlMarloLoader::GraphObj::Apply(KVR_network&, int) {}

// Runs at the end of the element, when all its children have been read, so the look is written in
// one go. The handle is looked up again here, and a node without info is passed over.
void XmlMarloLoader::Node::Apply(KVR_network& network, int) {
    KVR_node* node = network.GetNode(handle);
    KVR_nodeInfo* info = node ? node->GetInfo() : nullptr;
    if (info) ApplyLook(*this, info->GetScreenInfo(), info->GetHeader());
}

void XmlMarloLoader::Submodel::Apply(KVR_network& network, int) {
    KVR_submodelHandler* handler = network.GetSubmodelHandler();
    KVR_submodel* submodel = handler ? handler->GetSubmodel(handle) : nullptr;
    if (submodel) ApplyLook(*this, submodel->GetScreenInfo(), submodel->GetHeader());
}

// A text box has no handle of its own: it is added to the submodel that is innermost when its
// element ends. Only the rectangle and the caption, which the record holds as its name, are handed
// over.
void XmlMarloLoader::TextBox::Apply(KVR_network& network, int submodelHandle) {
    KVR_submodelHandler* handler = network.GetSubmodelHandler();
    KVR_submodel* submodel = handler ? handler->GetSubmodel(submodelHandle) : nullptr;
    if (submodel) submodel->GetTextBoxes().AddTextBox(rectangle, name.c_str());
}

// ---- the binding tree ----

XmlMarloLoader::XmlMarloLoader(IXmlReader& reader, KVR_network& network,
                               const NodeHandles& nodeHandles)
    : network_(network), nodeHandles_(nodeHandles), reader_(reader) {
    // The order matters: DeclareTree links bindings by slot, so each slot must have been filled
    // first. MakeBindings in turn needs reader_, which the initializer list has set by then.
    MakeBindings();
    DeclareTree();
    KVR_submodelHandler* handler = network_.GetSubmodelHandler();
    // The main submodel forms the bottom of the stack, so elements directly under the root land in
    // it. Without it the stack stays empty, and a submodel element is then refused because it has
    // no parent.
    if (handler && handler->GetSubmodel(KVR_network::kMainSubmodel))
        submodels_.push_back(KVR_network::kMainSubmodel);
}

XmlMarloLoader::~XmlMarloLoader() {
    // Records of elements a stopped parse left open are dropped unapplied; each delegator
    // releases its binding.
    records_.clear();
    delegators_.clear();
}

XmlBinding* XmlMarloLoader::GetRootBinding() {
    return Binding(kMarlo);
}

// The handlers come in the order start, end, text, and null stands for an event nobody handles.
// The reader is given the delegator's plain address, which stays valid when the unique_ptr moves
// into its slot, since only the pointer moves and not the object. delegators_ must have its full
// size before the first call.
XmlBinding* XmlMarloLoader::MakeDelegator(Slot slot, const char* name, Member start, Member end,
                                          Member text, int flags) {
    auto delegator = std::make_unique<Delegator>(this, start, end, text);
    delegator->Own(reader_.CreateBinding(delegator.get(), name, flags));
    delegators_[slot] = std::move(delegator);
    return Binding(slot);
}

// Nodes and submodels share one font element, while text boxes need a second one with an extra
// align attribute; what both have in common is set up here. Of these attributes OnFontStart uses
// the colour alone.
XmlBinding* XmlMarloLoader::MakeFontDelegator(Slot slot) {
    XmlBinding* font = MakeDelegator(slot, layout::kTagFont, &XmlMarloLoader::OnFontStart, nullptr,
                                     nullptr, IXmlBinding::kInherit);
    font->AddAttribute(layout::kAttrName, true);
    font->AddAttribute(layout::kAttrSize, true);
    font->AddAttribute(layout::kAttrColor, true);
    font->AddAttribute(layout::kAttrBold, false);
    font->AddAttribute(layout::kAttrItalic, false);
    return font;
}

// An element name may have several slots, because the slot and not the name selects the handler:
// "comment" has one for the network, one for objects and one for states, and "link" and "font"
// have two each. A new element needs its slot here and its place in DeclareTree.
void XmlMarloLoader::MakeBindings() {
    using L = XmlMarloLoader;
    constexpr int kInherit = IXmlBinding::kInherit;
    delegators_.resize(kSlotCount);
    MakeDelegator(kMarlo, layout::kTagMarlo, &L::OnRootStart, nullptr, nullptr,
                  IXmlBinding::kWarnUnknown);
    MakeDelegator(kNetworkComment, layout::kTagComment, nullptr, &L::OnNetworkCommentEnd, nullptr,
                  kInherit);
    MakeDelegator(kNode, layout::kTagNode, &L::OnNodeStart, &L::OnNodeEnd, nullptr, kInherit);
    MakeDelegator(kSubmodel, layout::kTagSubmodel, &L::OnSubmodelStart, &L::OnSubmodelEnd, nullptr,
                  kInherit);
    MakeDelegator(kTextBox, layout::kTagTextBox, &L::OnTextBoxStart, &L::OnTextBoxEnd, nullptr,
                  kInherit);
    // Position, window and plate take their numbers through the same text handler, once per item.
    // Their start handlers empty the shared list and their end handlers check and use it.
    MakeDelegator(kPosition, layout::kTagPosition, &L::OnRectangleStart, &L::OnPositionEnd,
                  &L::OnIntegerItem, kInherit);
    MakeDelegator(kWindow, layout::kTagWindow, &L::OnRectangleStart, &L::OnWindowEnd,
                  &L::OnIntegerItem, kInherit);
    MakeDelegator(kObjectComment, layout::kTagComment, nullptr, &L::OnCommentEnd, nullptr,
                  kInherit);
    // Slots with three null handlers, such as this one, give their elements a place in the tree,
    // but their content calls nothing in this loader.
    MakeDelegator(kArcComment, layout::kTagArcComment, nullptr, nullptr, nullptr, kInherit);
    MakeDelegator(kArcFormat, layout::kTagArcFormat, nullptr, nullptr, nullptr, kInherit);
    MakeDelegator(kDefComment, layout::kTagDefComment, nullptr, nullptr, nullptr, kInherit);
    MakeDelegator(kCostComment, layout::kTagCostComment, nullptr, nullptr, nullptr, kInherit);
    MakeDelegator(kName, layout::kTagName, nullptr, &L::OnNameEnd, nullptr, kInherit);
    // The caption goes through the name handler and so ends up in the record's name, where
    // TextBox::Apply picks it up.
    MakeDelegator(kCaption, layout::kTagCaption, nullptr, &L::OnNameEnd, nullptr, kInherit);
    MakeFontDelegator(kFont);
    MakeFontDelegator(kTextBoxFont)->AddAttribute(layout::kAttrAlign, false);
    MakeDelegator(kOutline, layout::kTagOutline, &L::OnOutlineStart, nullptr, nullptr, kInherit);
    MakeDelegator(kInterior, layout::kTagInterior, &L::OnInteriorStart, nullptr, nullptr,
                  kInherit);
    MakeDelegator(kBarChart, layout::kTagBarChart, nullptr, nullptr, nullptr, kInherit);
    MakeDelegator(kState, layout::kTagState, &L::OnStateStart, &L::OnStateEnd, nullptr, kInherit);
    MakeDelegator(kNodeLink, layout::kTagLink, &L::OnNodeLinkStart, nullptr, nullptr, kInherit);
    MakeDelegator(kStateLink, layout::kTagLink, &L::OnStateLinkStart, nullptr, nullptr, kInherit);
    MakeDelegator(kFix, layout::kTagFix, nullptr, &L::OnFixEnd, nullptr, kInherit);
    MakeDelegator(kStateComment, layout::kTagComment, nullptr, &L::OnStateCommentEnd, nullptr,
                  kInherit);
    MakeDelegator(kQuestion, layout::kTagQuestion, nullptr, &L::OnQuestionEnd, nullptr, kInherit);
    MakeDelegator(kDiagAutoFormat, layout::kTagDiagAutoFormat, nullptr, nullptr, nullptr,
                  kInherit);
    MakeDelegator(kQualColors, layout::kTagQualColors, nullptr, nullptr, nullptr, kInherit);
    MakeDelegator(kPlate, layout::kTagPlate, &L::OnPlateStart, &L::OnPlateEnd, &L::OnIntegerItem,
                  kInherit);
}

// The part that nodes and submodels share. Text boxes are declared separately, as they have no id,
// interior or outline and carry a caption instead of a name.
void XmlMarloLoader::BindGraphObjAttributes(XmlBinding* binding) {
    binding->AddAttribute(layout::kAttrId, true);
    binding->AddChild(Binding(kObjectComment), kOptional);
    binding->AddChild(Binding(kPosition), kOne);
    binding->AddChild(Binding(kName), kOne);
    binding->AddChild(Binding(kFont), kOne);
    binding->AddChild(Binding(kInterior), kOne);
    binding->AddChild(Binding(kOutline), kOne);
}

void XmlMarloLoader::DeclareTree() {
    XmlBinding* marlo = Binding(kMarlo);
    for (const char* name : {layout::kAttrVersion, layout::kAttrName})
        marlo->AddAttribute(name, true);
    for (const char* name : {layout::kAttrApp, layout::kAttrFaultNameFormat, layout::kAttrArcColor,
                             layout::kAttrCostArcColor, layout::kAttrArcWidth,
                             layout::kAttrCostArcWidth})
        marlo->AddAttribute(name, false);
    // These three bindings are hung under the submodel element as well, so the same handlers serve
    // both levels. They tell the levels apart only by the top of submodels_.
    marlo->AddChild(Binding(kNode), kAny);
    marlo->AddChild(Binding(kSubmodel), kAny);
    marlo->AddChild(Binding(kTextBox), kAny);
    marlo->AddChild(Binding(kNetworkComment), kOptional);
    marlo->AddChild(Binding(kArcComment), kAny);
    marlo->AddChild(Binding(kArcFormat), kAny);
    marlo->AddChild(Binding(kDiagAutoFormat), kOptional);
    marlo->AddChild(Binding(kQualColors), kOptional);
    marlo->AddChild(Binding(kPlate), kOptional);

    XmlBinding* node = Binding(kNode);
    BindGraphObjAttributes(node);
    node->AddAttribute(layout::kAttrFaultNameFormat, false);
    node->AddChild(Binding(kDefComment), kAny);
    node->AddChild(Binding(kCostComment), kAny);
    node->AddChild(Binding(kBarChart), kOptional);
    // Neither a node nor a state can hold another of its kind. That is why one nodeLinks_, one
    // stateLinks_ and one outcome_ are enough.
    node->AddChild(Binding(kState), kAny);
    node->AddChild(Binding(kNodeLink), kAny);
    node->AddChild(Binding(kQuestion), kOptional);

    XmlBinding* submodel = Binding(kSubmodel);
    BindGraphObjAttributes(submodel);
    submodel->AddChild(Binding(kNode), kAny);
    // The submodel binding is its own child, which allows nesting to any depth; the stacks of
    // records and submodels keep the levels apart.
    submodel->AddChild(Binding(kSubmodel), kAny);
    submodel->AddChild(Binding(kTextBox), kAny);
    submodel->AddChild(Binding(kWindow), kOptional);

    XmlBinding* textBox = Binding(kTextBox);
    textBox->AddChild(Binding(kObjectComment), kOptional);
    textBox->AddChild(Binding(kPosition), kOne);
    textBox->AddChild(Binding(kCaption), kOne);
    textBox->AddChild(Binding(kTextBoxFont), kOne);

    XmlBinding* arcComment = Binding(kArcComment);
    arcComment->AddAttribute(layout::kAttrParent, true);
    arcComment->AddAttribute(layout::kAttrChild, true);
    arcComment->AddAttribute(layout::kAttrOrder, false);
    arcComment->AddAttribute(layout::kAttrCost, false);
    XmlBinding* arcFormat = Binding(kArcFormat);
    for (const char* name :
         {layout::kAttrParent, layout::kAttrChild, layout::kAttrWidth, layout::kAttrColor})
        arcFormat->AddAttribute(name, true);
    arcFormat->AddAttribute(layout::kAttrOrder, false);
    arcFormat->AddAttribute(layout::kAttrCost, false);
    for (const char* name : {layout::kAttrTarget, layout::kAttrTargetNr, layout::kAttrObservation,
                             layout::kAttrObservationNr, layout::kAttrAuxiliary})
        Binding(kDiagAutoFormat)->AddAttribute(name, true);
    for (const char* name : {layout::kAttrLeft, layout::kAttrCenter, layout::kAttrRight})
        Binding(kQualColors)->AddAttribute(name, true);
    Binding(kQualColors)->AddAttribute(layout::kAttrBlend, false);
    Binding(kPlate)->AddAttribute(layout::kAttrLeftWidth, true);
    Binding(kPlate)->AddAttribute(layout::kAttrRightWidth, true);

    XmlBinding* state = Binding(kState);
    state->AddAttribute(layout::kAttrId, true);
    state->AddAttribute(layout::kAttrGlobalId, false);
    state->AddAttribute(layout::kAttrFaultName, false);
    state->AddChild(Binding(kStateLink), kAny);
    state->AddChild(Binding(kFix), kOptional);
    state->AddChild(Binding(kStateComment), kOptional);
    for (Slot link : {kNodeLink, kStateLink}) {
        Binding(link)->AddAttribute(layout::kAttrTitle, true);
        Binding(link)->AddAttribute(layout::kAttrPath, true);
    }
    for (Slot cell : {kDefComment, kCostComment}) {
        Binding(cell)->AddAttribute(layout::kAttrRow, true);
        Binding(cell)->AddAttribute(layout::kAttrCol, true);
    }
    for (const char* name : {layout::kAttrActive, layout::kAttrWidth, layout::kAttrHeight})
        Binding(kBarChart)->AddAttribute(name, false);
    Binding(kInterior)->AddAttribute(layout::kAttrColor, true);
    Binding(kOutline)->AddAttribute(layout::kAttrColor, true);
    Binding(kOutline)->AddAttribute(layout::kAttrWidth, false);
}

// ---- shared steps ----

void XmlMarloLoader::Fail(IXmlReader& reader, const std::string& message) {
    reader.Error(message.c_str());
}

// The target changes only when the text is valid: "ff8000" stores 0x0080ff, red in the low byte.
// Since a bad text is reported here, callers may ignore the result.
bool XmlMarloLoader::ReadColor(IXmlReader& reader, int& target) {
    std::string text;
    reader.GetStringAttribute(layout::kAttrColor, text);
    if (layout::ParseColorText(text, target)) return true;
    Fail(reader, "Color specification 'rrggbb' expected");
    return false;
}

// Answers the format code, or -1 once the error has been reported. The valid codes start at 0, so
// callers test for a negative value. Both the root and the nodes use it, each with its own
// default.
int XmlMarloLoader::ParseFaultNameFormat(IXmlReader& reader, int defaultFormat) {
    std::string word;
    reader.GetStringAttribute(layout::kAttrFaultNameFormat, word);
    int format = defaultFormat;
    if (vorne::xkvr::WordCode(layout::kFaultNameFormatWords, word.c_str(), defaultFormat, format))
        return format;
    Fail(reader, "Invalid fault name format: '" + word + "'");
    return -1;
}

// Appends to the target and puts a carriage return before each line feed, so the three characters
// of "a\nb" become four. Comments, names, repair texts and questions all pass through here.
void XmlMarloLoader::CopyTextCrLf(IXmlReader& reader, std::string& target) {
    std::string text;
    reader.GetElementText(text);
    target.reserve(target.size() + text.size());
    for (char c : text) {
        if (c == '\n') target += '\r';
        target += c;
    }
}

// Turns the collected integers into a rectangle: 10 20 110 60 gives the centre (60, 40) and the
// size 100 by 40. Too few numbers are noticed here, at the end of the element; a fifth one is
// already refused by OnIntegerItem. On failure rect is not touched.
bool XmlMarloLoader::ReadPosition(IXmlReader& reader, KVR_rectangle& rect) {
    if (integers_.size() != kEdgeCount) {
        Fail(reader, "Error while reading object position");
        return false;
    }
    layout::RectangleFromEdges({integers_[0], integers_[1], integers_[2], integers_[3]}, rect);
    return true;
}

// Hands the record the innermost open submodel, which only a text box uses, and then drops the
// record so that the enclosing object is on top again. With no record open it does nothing.
void XmlMarloLoader::ApplyTopRecord() {
    if (records_.empty()) return;
    records_.back()->Apply(network_, submodels_.empty() ? -1 : submodels_.back());
    records_.pop_back();
}

void XmlMarloLoader::ApplyLinks(KVR_documentation* documentation, const Links& links) {
    if (!documentation) return;
    for (const auto& [title, path] : links) documentation->AddDocument(title.c_str(), path.c_str());
}

// The entry is added first and its two strings are then filled in place, title before path, the
// order in which ApplyLinks hands them on.
void XmlMarloLoader::ReadLink(IXmlReader& reader, Links& links) {
    links.emplace_back();
    reader.GetStringAttribute(layout::kAttrTitle, links.back().first);
    reader.GetStringAttribute(layout::kAttrPath, links.back().second);
}

// Null when the record on top is not a node's, for instance a submodel's or a text box's, so state
// and question handlers cannot write to the wrong kind of object.
KVR_node* XmlMarloLoader::TopNode() const {
    const auto* record = dynamic_cast<const Node*>(TopRecord());
    return record ? network_.GetNode(record->handle) : nullptr;
}

// ---- handlers ----

void XmlMarloLoader::OnRootStart(IXmlReader& reader) {
    std::string version;
    reader.GetStringAttribute(layout::kAttrVersion, version);
    // The version is checked before anything else, so a refused block changes neither the name nor
    // the format of the network.
    if (!CheckFileVersion(reader, version.c_str(), layout::kVersion)) return;
    std::string name;
    reader.GetStringAttribute(layout::kAttrName, name);
    // An empty name leaves the network's present name in place.
    if (!name.empty() && network_.Header()) network_.Header()->SetName(name.c_str());
    const int format = ParseFaultNameFormat(reader, layout::kUserFormat);
    if (format < 0) return;
    // The shared parser accepts "inherit" because nodes may use it; the network has nothing above
    // it to inherit from, so the word is turned down here.
    if (format == layout::kInheritFormat) {
        Fail(reader, "Inherited fault name format not allowed here");
        return;
    }
    network_.SetShowAs(format);
}

// The root element pushes no record, so its comment goes straight into the network's header.
void XmlMarloLoader::OnNetworkCommentEnd(IXmlReader& reader) {
    std::string comment;
    CopyTextCrLf(reader, comment);
    if (network_.Header()) network_.Header()->SetComment(comment.c_str());
}

// Only finds nodes, by the identifier they were declared under; an unknown one is an error and
// pushes no record. The submodel and the fault-name format are set at once, while the look waits
// in the record until OnNodeEnd.
void XmlMarloLoader::OnNodeStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(layout::kAttrId, id);
    auto found = nodeHandles_.find(id);
    KVR_node* node = found == nodeHandles_.end() ? nullptr : network_.GetNode(found->second);
    if (!node) {
        Fail(reader, "Node '" + id + "' doesn't exist in VORNE network");
        return;
    }
    records_.push_back(std::make_unique<Node>(found->second));
    if (!submodels_.empty()) node->SetSubmodel(submodels_.back());
    nodeLinks_.clear();
    const int format = ParseFaultNameFormat(reader, layout::kInheritFormat);
    if (format < 0) return;
    // Made on demand, since the format is stored there. The handlers for state texts and the
    // question later fetch the same object.
    if (!node->GetExtraDefinition()) node->CreateExtraDefinition();
    if (KVR_extraDefinition* extra = node->GetExtraDefinition()) extra->showAs = format;
}

void XmlMarloLoader::OnNodeEnd(IXmlReader&) {
    KVR_node* node = TopNode();
    // The links must be applied before the record goes, because TopNode finds the node through the
    // record on top of the stack.
    if (node && node->GetInfo()) ApplyLinks(&node->GetInfo()->GetDocumentation(), nodeLinks_);
    ApplyTopRecord();
}

// The submodel is created when its element opens, under the innermost open one, so that the nodes
// and submodels inside it already have a place to go. Its look follows at the end.
void XmlMarloLoader::OnSubmodelStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(layout::kAttrId, id);
    KVR_submodelHandler* handler = network_.GetSubmodelHandler();
    const int handle = handler && !submodels_.empty()
                           ? handler->AddSubmodel(submodels_.back(), id.c_str())
                           : -1;
    // A refused identifier (in use, or none at all) leaves nothing for the element's nodes,
    // text boxes and window to land in.
    if (handle < 0) {
        Fail(reader, "Can't create submodel: '" + id + "'");
        return;
    }
    // Both stacks grow together here, and OnSubmodelEnd shrinks them together.
    submodels_.push_back(handle);
    records_.push_back(std::make_unique<Submodel>(handle));
}

void XmlMarloLoader::OnSubmodelEnd(IXmlReader&) {
    ApplyTopRecord();
    // The size test keeps the main submodel at the bottom, so elements that follow under the root
    // still have a target.
    if (submodels_.size() > 1) submodels_.pop_back();
}

void XmlMarloLoader::OnTextBoxStart(IXmlReader&) {
    records_.push_back(std::make_unique<TextBox>());
}

void XmlMarloLoader::OnTextBoxEnd(IXmlReader&) {
    ApplyTopRecord();
}

void XmlMarloLoader::OnRectangleStart(IXmlReader&) {
    integers_.clear();
}

// Used in place of OnRectangleStart because the two widths are attributes, readable here, while
// the rectangle is complete only at the end. The members carry them over to OnPlateEnd.
void XmlMarloLoader::OnPlateStart(IXmlReader& reader) {
    if (!reader.GetIntAttribute(layout::kAttrLeftWidth, leftWidth_, 0) ||
        !reader.GetIntAttribute(layout::kAttrRightWidth, rightWidth_, 0))
        return;
    integers_.clear();
}

// Called for one item of the list at a time, with the item's text as the current frame. The size
// is tested before parsing, so a fifth item is refused whatever it holds.
void XmlMarloLoader::OnIntegerItem(IXmlReader& reader) {
    if (integers_.size() >= kEdgeCount) {
        Fail(reader, "Exactly 4 integers expected");
        return;
    }
    std::int64_t value = 0;
    if (!vorne::xkvr::ReadInt64Item(reader.GetCurrentFrame().c_str(), value)) {
        // The position is counted from one: with two numbers stored, a bad item is reported as
        // element 3.
        Fail(reader, "Can't read list of integers, failed at element " +
                         std::to_string(integers_.size() + 1));
        return;
    }
    integers_.push_back(value);
}

// Position is declared only under nodes, submodels and text boxes. Inner objects have been popped
// by the time it ends, so the record on top belongs to its parent.
void XmlMarloLoader::OnPositionEnd(IXmlReader& reader) {
    if (GraphObj* record = TopRecord()) ReadPosition(reader, record->rectangle);
}

// Written directly to the submodel and not through a record. The top of submodels_ is the
// element's own submodel, because OnSubmodelStart pushed it.
void XmlMarloLoader::OnWindowEnd(IXmlReader& reader) {
    KVR_rectangle rect;
    if (!ReadPosition(reader, rect)) return;
    KVR_submodelHandler* handler = network_.GetSubmodelHandler();
    KVR_submodel* submodel =
        handler && !submodels_.empty() ? handler->GetSubmodel(submodels_.back()) : nullptr;
    if (submodel) submodel->GetWindowPosition() = rect;
}

void XmlMarloLoader::OnPlateEnd(IXmlReader& reader) {
    KVR_rectangle rect;
    if (!ReadPosition(reader, rect)) return;
    // The plate lives in the temporal extension, which a network without temporal arcs does
    // not have yet: it is made here, as on any first use.
    if (KVR_dynamicExtension* extension = network_.GetDynamicExtension())
        extension->SetPlateLayout(rect, leftWidth_, rightWidth_);
}

void XmlMarloLoader::OnCommentEnd(IXmlReader& reader) {
    if (GraphObj* record = TopRecord()) CopyTextCrLf(reader, record->comment);
}

void XmlMarloLoader::OnNameEnd(IXmlReader& reader) {
    if (GraphObj* record = TopRecord()) CopyTextCrLf(reader, record->name);
}

void XmlMarloLoader::OnFontStart(IXmlReader& reader) {
    if (GraphObj* record = TopRecord()) ReadColor(reader, record->fontColor);
}

void XmlMarloLoader::OnOutlineStart(IXmlReader& reader) {
    GraphObj* record = TopRecord();
    if (!record) return;
    int width = record->outlineWidth;
    if (!reader.GetIntAttribute(layout::kAttrWidth, width, record->outlineWidth)) return;
    // A width below 1 is refused before the record changes. The colour is read last, so a refused
    // width leaves the outline colour as it was too.
    if (width < 1) {
        Fail(reader, "Invalid width attribute");
        return;
    }
    record->outlineWidth = width;
    ReadColor(reader, record->outlineColor);
}

void XmlMarloLoader::OnInteriorStart(IXmlReader& reader) {
    if (GraphObj* record = TopRecord()) ReadColor(reader, record->interiorColor);
}

// Matches the state's id against the outcome names of the enclosing node and keeps the index in
// outcome_ for the elements inside. A node with no definition or no outcomes cannot have states,
// and an id that is not among the names is an error.
void XmlMarloLoader::OnStateStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(layout::kAttrId, id);
    KVR_node* node = TopNode();
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    const int count = definition ? definition->GetNumberOfOutcomes() : 0;
    KVR_idArray* outcomes = definition && count > 0 ? definition->GetOutcomesNames() : nullptr;
    if (!outcomes) {
        Fail(reader, "unexpected state info : '" + id + "'");
        return;
    }
    const int index = outcomes->FindPosition(id.c_str());
    if (index < 0) {
        Fail(reader, "Invalid state id: '" + id + "'");
        return;
    }
    if (!node->GetExtraDefinition()) node->CreateExtraDefinition();
    KVR_extraDefinition* extra = node->GetExtraDefinition();
    std::string text;
    reader.GetStringAttribute(layout::kAttrGlobalId, text);
    // An empty text is not stored, so the label or name already set for this outcome stays.
    if (extra && !text.empty()) extra->SetFaultLabel(index, text.c_str());
    reader.GetStringAttribute(layout::kAttrFaultName, text);
    if (extra && !text.empty()) extra->SetFaultName(index, text.c_str());
    // Emptied for each state, or the links of the state before would be added to this one as well.
    stateLinks_.clear();
    outcome_ = index;
}

void XmlMarloLoader::OnStateEnd(IXmlReader&) {
    KVR_node* node = TopNode();
    KVR_extraDefinition* extra = node ? node->GetExtraDefinition() : nullptr;
    // Links are collected while the state is open and attached here in one step to the
    // documentation of its outcome; ApplyLinks passes over a null one.
    if (extra) ApplyLinks(extra->GetDocumentation(outcome_), stateLinks_);
}

void XmlMarloLoader::OnNodeLinkStart(IXmlReader& reader) {
    ReadLink(reader, nodeLinks_);
}

void XmlMarloLoader::OnStateLinkStart(IXmlReader& reader) {
    ReadLink(reader, stateLinks_);
}

// Relies on outcome_ from the enclosing state's start and on the node's record still being on top,
// which holds because a fix is declared only inside a state and a state only inside a node.
void XmlMarloLoader::OnFixEnd(IXmlReader& reader) {
    std::string text;
    CopyTextCrLf(reader, text);
    KVR_node* node = TopNode();
    if (KVR_extraDefinition* extra = node ? node->GetExtraDefinition() : nullptr)
        extra->SetStateRepairInfo(outcome_, text.c_str());
}

void XmlMarloLoader::OnStateCommentEnd(IXmlReader& reader) {
    std::string text;
    CopyTextCrLf(reader, text);
    KVR_node* node = TopNode();
    if (KVR_extraDefinition* extra = node ? node->GetExtraDefinition() : nullptr)
        extra->SetStateComment(outcome_, text.c_str());
}

// Belongs to the node and not to a state, so it needs no outcome index.
void XmlMarloLoader::OnQuestionEnd(IXmlReader& reader) {
    KVR_node* node = TopNode();
    if (KVR_extraDefinition* extra = node ? node->GetExtraDefinition() : nullptr)
        CopyTextCrLf(reader, extra->question);
}
