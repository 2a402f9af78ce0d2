#include "formats/xml/layout/layout_writer.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/base/array.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "formats/xml/layout/layout_format.h"

namespace layout = vorne::layout;

namespace {

bool IsEmpty(const char* text) {
    return !text || !*text;
}

const char* FaultNameFormatWord(int code) {
    return vorne::xkvr::WordText(layout::kFaultNameFormatWords, code);
}

}  // namespace

std::unique_ptr<IXmlWriterExtension> CreateXmlMarloSaver(KVR_network* network) {
    return std::make_unique<XmlMarloSaver>(network);
}

XmlMarloSaver::XmlMarloSaver(KVR_network* network) : network_(network) {}

void XmlMarloSaver::Write(IXmlWriter& writer) {
    writer_ = &writer;
    KVR_submodelHandler* handler = network_ ? network_->GetSubmodelHandler() : nullptr;
    rootSubmodel_ = handler && handler->GetSubmodel(KVR_network::kMainSubmodel)
                        ? KVR_network::kMainSubmodel
                        : -1;
    const KVR_header* header = network_ ? network_->Header() : nullptr;
    writer.AddAttribute(layout::kAttrVersion, layout::kVersion);
    writer.AddAttribute(layout::kAttrApp, layout::kApp);
    writer.AddAttribute(layout::kAttrName, header && header->GetName() ? header->GetName() : "");
    // "inherit" is no format of a network (the reader refuses it there), and no other value
    // outside the words can be written: those go out as the network default.
    const int showAs = network_ ? network_->GetShowAs() : layout::kNodeStateFormat;
    const char* word = showAs >= layout::kUserFormat && showAs < layout::kInheritFormat
                           ? FaultNameFormatWord(showAs)
                           : FaultNameFormatWord(layout::kNodeStateFormat);
    writer.AddAttribute(layout::kAttrFaultNameFormat, word);
    XmlElementScope marlo(writer, layout::kTagMarlo);
    if (!network_) return;
    WritePlate();
    if (header) WriteTextIfAny(layout::kTagComment, header->GetComment());
    if (rootSubmodel_ >= 0) WriteSubmodelTree(GatherTree());
}

void XmlMarloSaver::WritePlate() {
    bool hasPlate = false;
    for (int h = network_->GetFirstNode(); h >= 0 && !hasPlate; h = network_->GetNextNode(h))
        hasPlate = network_->GetDynamicType(h) == kTemporalPlate;
    const KVR_dynamicExtension* extension = network_->FindDynamicExtension();
    if (!hasPlate || !extension) return;
    KVR_rectangle rect;
    int leftWidth = 0, rightWidth = 0;
    extension->GetPlateLayout(rect, leftWidth, rightWidth);
    writer_->AddAttribute(layout::kAttrLeftWidth, leftWidth);
    writer_->AddAttribute(layout::kAttrRightWidth, rightWidth);
    WritePosition(layout::kTagPlate, rect);
}

XmlMarloSaver::Tree XmlMarloSaver::GatherTree() const {
    KVR_submodelHandler* handler = network_->GetSubmodelHandler();
    const int entries = handler->GetNumberOfEntries();
    Tree tree;
    tree.submodels.resize(static_cast<size_t>(entries));
    tree.nodes.resize(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const int handle = KVR_submodelHandler::HandleOf(i);
        if (!handler->GetSubmodel(handle)) continue;
        const int parent = KVR_submodelHandler::IndexOf(handler->GetParent(handle));
        if (parent >= 0 && parent < entries && parent != i)
            tree.submodels[static_cast<size_t>(parent)].push_back(handle);
    }
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        const KVR_node* node = network_->GetNode(h);
        const int index = node ? KVR_submodelHandler::IndexOf(node->GetSubmodel()) : -1;
        if (index >= 0 && index < entries && handler->GetSubmodel(node->GetSubmodel()))
            tree.nodes[static_cast<size_t>(index)].push_back(h);
    }
    return tree;
}

void XmlMarloSaver::WriteSubmodelTree(const Tree& tree) {
    KVR_submodelHandler* handler = network_->GetSubmodelHandler();
    struct Frame {
        int handle;
        size_t nextChild;
    };
    std::vector<Frame> stack{{rootSubmodel_, 0}};
    // A submodel is entered once, whatever the parent links say.
    std::set<int> entered{rootSubmodel_};
    while (!stack.empty()) {
        const int handle = stack.back().handle;
        const std::vector<int>& children =
            tree.submodels[static_cast<size_t>(KVR_submodelHandler::IndexOf(handle))];
        if (stack.back().nextChild < children.size()) {
            const int child = children[stack.back().nextChild++];
            if (!entered.insert(child).second) continue;
            OpenSubmodel(*handler->GetSubmodel(child));
            stack.push_back({child, 0});
            continue;
        }
        WriteSubmodelLeaves(tree, handle);
        stack.pop_back();
        if (handle != rootSubmodel_) writer_->CloseElement(layout::kTagSubmodel);
    }
}

void XmlMarloSaver::OpenSubmodel(const KVR_submodel& submodel) {
    writer_->AddAttribute(layout::kAttrId, submodel.GetId() ? submodel.GetId() : "");
    writer_->OpenElement(layout::kTagSubmodel);
    WriteGraphObject(submodel.GetHeader(), submodel.GetScreenInfo());
    WritePosition(layout::kTagWindow, submodel.GetWindowPosition());
}

void XmlMarloSaver::WriteSubmodelLeaves(const Tree& tree, int handle) {
    const size_t index = static_cast<size_t>(KVR_submodelHandler::IndexOf(handle));
    for (int h : tree.nodes[index])
        if (KVR_node* node = network_->GetNode(h)) WriteNode(*node);
    const KVR_submodel* submodel = network_->GetSubmodelHandler()->GetSubmodel(handle);
    const KVR_textBoxList& boxes = submodel->GetTextBoxes();
    for (int i = 0; i < boxes.GetNumberOfBoxes(); ++i)
        WriteTextBox(boxes.GetTexts()[i], boxes.GetPositions()[i]);
}

void XmlMarloSaver::WriteGraphObject(const KVR_header& header, const KVR_screenInfo& screen) {
    // The name goes out with the control escapes, which the reader undoes: a backslash or a
    // TAB in a name comes back as it was.
    writer_->WriteElement(layout::kTagName, IsEmpty(header.GetName()) ? nullptr : header.GetName(),
                          true);
    writer_->AddAttribute(layout::kAttrColor, layout::ColorText(screen.GetColor()).c_str());
    writer_->WriteElement(layout::kTagInterior, nullptr, false);
    writer_->AddAttribute(layout::kAttrColor, layout::ColorText(screen.GetBorderColor()).c_str());
    if (screen.GetBorderThickness() > layout::kDefaultOutlineWidth)
        writer_->AddAttribute(layout::kAttrWidth, screen.GetBorderThickness());
    writer_->WriteElement(layout::kTagOutline, nullptr, false);
    writer_->AddAttribute(layout::kAttrColor, layout::ColorText(screen.GetFontColor()).c_str());
    writer_->AddAttribute(layout::kAttrName, layout::kFontName);
    writer_->AddAttribute(layout::kAttrSize, layout::kObjectFontSize);
    writer_->WriteElement(layout::kTagFont, nullptr, false);
    WritePosition(layout::kTagPosition, screen.GetPosition());
    WriteTextIfAny(layout::kTagComment, header.GetComment());
}

void XmlMarloSaver::WriteNode(KVR_node& node) {
    KVR_nodeInfo* info = node.GetInfo();
    if (!info) return;
    KVR_extraDefinition* extra = node.GetExtraDefinition();
    writer_->AddAttribute(layout::kAttrId, node.GetId() ? node.GetId() : "");
    // A node's own default is "inherit"; a value outside the words reads as that default.
    if (extra && extra->showAs >= layout::kUserFormat && extra->showAs < layout::kInheritFormat)
        writer_->AddAttribute(layout::kAttrFaultNameFormat, FaultNameFormatWord(extra->showAs));
    XmlElementScope element(*writer_, layout::kTagNode);
    WriteGraphObject(info->GetHeader(), info->GetScreenInfo());
    WriteStates(node);
    if (extra) WriteTextIfAny(layout::kTagQuestion, extra->question.c_str());
    WriteLinks(info->GetDocumentation());
}

void XmlMarloSaver::WriteStates(KVR_node& node) {
    KVR_extraDefinition* extra = node.GetExtraDefinition();
    KVR_nodeDefinition* definition = node.GetDefinition();
    KVR_idArray* outcomes = definition ? definition->GetOutcomesNames() : nullptr;
    if (!extra || !outcomes) return;
    const int count = std::min(outcomes->NumItems(), extra->GetNumberOfEntries());
    for (int i = 0; i < count; ++i) {
        const char* faultName = extra->GetFaultName(i);
        const char* repair = extra->GetStateRepairInfo(i);
        const char* comment = extra->GetStateComment(i);
        const KVR_documentation* links = extra->GetDocumentation(i);
        const bool hasLinks = links && links->GetNumberOfDocuments() > 0;
        if (IsEmpty(faultName) && IsEmpty(repair) && IsEmpty(comment) && !hasLinks) continue;
        writer_->AddAttribute(layout::kAttrId, (*outcomes)[i]);
        if (!IsEmpty(faultName)) writer_->AddAttribute(layout::kAttrFaultName, faultName);
        if (IsEmpty(repair) && IsEmpty(comment) && !hasLinks) {
            writer_->WriteElement(layout::kTagState, nullptr, false);
            continue;
        }
        XmlElementScope state(*writer_, layout::kTagState);
        WriteTextIfAny(layout::kTagFix, repair);
        WriteTextIfAny(layout::kTagComment, comment);
        if (hasLinks) WriteLinks(*links);
    }
}

void XmlMarloSaver::WriteLinks(const KVR_documentation& documentation) {
    for (int i = 0; i < documentation.GetNumberOfDocuments(); ++i) {
        const char* title = documentation.GetTitle(i);
        const char* path = documentation.GetPath(i);
        writer_->AddAttribute(layout::kAttrTitle, title ? title : "");
        writer_->AddAttribute(layout::kAttrPath, path ? path : "");
        writer_->WriteElement(layout::kTagLink, nullptr, false);
    }
}

void XmlMarloSaver::WriteTextBox(const char* text, const KVR_rectangle& rect) {
    XmlElementScope box(*writer_, layout::kTagTextBox);
    writer_->WriteElement(layout::kTagCaption, IsEmpty(text) ? nullptr : text, true);
    writer_->AddAttribute(layout::kAttrColor, layout::kTextBoxFontColor);
    writer_->AddAttribute(layout::kAttrName, layout::kFontName);
    writer_->AddAttribute(layout::kAttrSize, layout::kTextBoxFontSize);
    writer_->AddAttribute(layout::kAttrBold, true);
    writer_->WriteElement(layout::kTagFont, nullptr, false);
    WritePosition(layout::kTagPosition, rect);
}

void XmlMarloSaver::WritePosition(const char* name, const KVR_rectangle& rect) {
    writer_->WriteElement(name, layout::EdgesText(layout::EdgesOf(rect)).c_str(), false);
}

void XmlMarloSaver::WriteTextIfAny(const char* name, const char* text) {
    if (!IsEmpty(text)) writer_->WriteElement(name, text, true);
}
