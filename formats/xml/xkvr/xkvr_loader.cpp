// The loader's frame: the binding tree built from the format's tables, the root element,
// properties, node creation, states and parents, and the list parsing and error reporting that
// every handler shares.
#include "formats/xml/xkvr/xkvr_loader.h"

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/user_properties.h"
#include "core/temporal/temporal_types.h"
#include "formats/xml/layout/layout_reader.h"

using vorne::xkvr::Element;

namespace {

// The events of the elements other than the node elements: start, end and text members.
struct ElementEvents {
    // Each member may be null, and a null one means the element has no handler for that event. The
    // text handlers shown here take one white-space item at a time through GetCurrentFrame, while
    // the end handlers read the whole element text with GetElementText.
    XmlNetLoader::Handler start = nullptr;
    XmlNetLoader::Handler end = nullptr;
    XmlNetLoader::Handler text = nullptr;
};

// Null is a normal answer: it tells MakeBinding that the element is not a node element and takes
// its handlers from the event table instead.
const vorne::xkvr::NodeKind* NodeKindOf(Element element) {
    for (const vorne::xkvr::NodeKind& kind : vorne::xkvr::kNodeKinds)
        if (kind.element == element) return &kind;
    return nullptr;
}

}  // namespace

// The order of the tests matters. NoLayoutHandler() is a non-null marker that points to no object,
// so it has to be ruled out before the pointer is cast to XmlBinding. The marker loads with no
// layout binding, a caller's pointer is used as it is, and null falls through to the engine's own
// layout loader.
bool LoadXkvrFile(const char* path, KVR_network* network, void* extension) {
    if (!network) return false;
    XmlNetLoader loader;
    if (extension == NoLayoutHandler()) return loader.Load(path, network, nullptr);
    if (extension) return loader.Load(path, network, static_cast<XmlBinding*>(extension));
    // The layout loader reads the format loader's node map and answers through it, so it is
    // made after it and destroyed before it, once the parse is over.
    std::unique_ptr<IXmlMarloLoader> layout =
        CreateXmlMarloLoader(loader, *network, loader.GetNodeHandles());
    const bool ok = loader.Load(path, network, layout->GetRootBinding());
    layout.reset();
    return ok;
}

XmlNetLoader::XmlNetLoader() = default;

XmlNetLoader::~XmlNetLoader() = default;

// -1 can stand for "not found" because CreateNode stores a handle only after AddNode has returned
// one that is not negative.
int XmlNetLoader::FindNodeHandle(const std::string& id) const {
    auto found = nodeHandles_.find(id);
    return found == nodeHandles_.end() ? -1 : found->second;
}

// The sample count is set before the parse so that OnRootStart can replace it. The network keeps
// this value when the root handler stops early, for example on a refused version.
bool XmlNetLoader::Load(const char* path, KVR_network* network, XmlBinding* extension) {
    SetFileName(path);
    network_ = network;
    currentNode_ = -1;
    BuildBindings(extension);
    network_->SetNumSamples(KVR_network::kDefaultNumSamples);
    // The first binding is the root because Element::kRoot is the first enum value and
    // BuildBindings appends in enum order. The cast picks the error handler base of this loader,
    // which receives the parser's reports.
    bool ok = Parse(path, bindings_.front().get(), static_cast<XmlErrorHandler*>(this));
    // Skipped content gives only a warning and leaves the result true. After a failed parse the
    // warning is left out, since the error has already been reported.
    if (ok && WasIgnored())
        KVR_errorLog::Instance()->ReportError(
            kXmlWarning,
            "File contains unknown elements and/or attributes. They were skipped; a newer "
            "release of callvorne may read them.");
    // The tree may hold a pointer to the extension binding, which belongs to the caller, so the
    // tree is dropped before control goes back and that binding can be destroyed.
    ReleaseBindings();
    return ok;
}

// ---- the binding tree ----

XmlNetLoader::Binding* XmlNetLoader::MakeBinding(Element element) {
    // The rule is found by the enum value used as an index, so kElementRules has to stay in enum
    // order. A row out of place would give an element another one's name and flags.
    const vorne::xkvr::ElementRule& rule = vorne::xkvr::kElementRules[static_cast<int>(element)];
    using L = XmlNetLoader;
    // Each row lists start, end and text in that order. OnExpressionText sits in the end column
    // despite its name, so it runs once per element and not once per item. Elements that are
    // missing here get no handlers. The map holds member pointers and no loader, so one static
    // copy serves every loader.
    static const std::map<Element, ElementEvents> kEvents = {
        {Element::kRoot, {&L::OnRootStart, nullptr, nullptr}},
        {Element::kNetworkProperty, {&L::OnPropertyStart, &L::OnNetworkPropertyEnd, nullptr}},
        {Element::kEpis, {&L::OnEpisStart, nullptr, nullptr}},
        {Element::kCostNode,
         {&L::OnObservationCostNodeStart, &L::OnObservationCostNodeEnd, nullptr}},
        {Element::kCostParents, {nullptr, nullptr, &L::OnParentsText}},
        {Element::kCost, {nullptr, &L::OnDoubleListEnd, &L::OnCostText}},
        {Element::kDynamic, {&L::OnDynamicStart, &L::OnDynamicEnd, nullptr}},
        {Element::kCase, {&L::OnCaseStart, nullptr, nullptr}},
        {Element::kCaseDescription, {nullptr, &L::OnCaseDescriptionEnd, nullptr}},
        {Element::kEvidence, {&L::OnEvidenceStart, nullptr, nullptr}},
        {Element::kCaseTarget, {&L::OnCaseTargetStart, nullptr, nullptr}},
        {Element::kNodeParents, {nullptr, nullptr, &L::OnParentsText}},
        {Element::kState, {&L::OnStateStart, nullptr, nullptr}},
        {Element::kNodeProperty, {&L::OnPropertyStart, &L::OnNodePropertyEnd, nullptr}},
        {Element::kProbabilities,
         {&L::OnDoubleListStart, &L::OnDoubleListEnd, &L::OnDoubleListText}},
        {Element::kResultingStates, {nullptr, nullptr, &L::OnResultingStatesText}},
        {Element::kUtilities, {&L::OnDoubleListStart, &L::OnDoubleListEnd, &L::OnDoubleListText}},
        {Element::kMauWeights, {&L::OnDoubleListStart, &L::OnDoubleListEnd, &L::OnDoubleListText}},
        {Element::kExpression, {nullptr, &L::OnExpressionText, nullptr}},
        {Element::kDefinition, {&L::OnEquationDefinitionStart, &L::OnExpressionText, nullptr}},
        {Element::kInterval, {&L::OnIntervalStart, nullptr, nullptr}},
        {Element::kBaseline, {nullptr, &L::OnBaselineEnd, nullptr}},
        {Element::kPWeights, {nullptr, nullptr, &L::OnPositiveWeightsText}},
        {Element::kNWeights, {nullptr, nullptr, &L::OnNegativeWeightsText}},
        {Element::kPriorBelief, {nullptr, &L::OnPriorBeliefEnd, nullptr}},
        {Element::kGateWeights, {nullptr, nullptr, &L::OnDemorganWeightsText}},
        {Element::kGateTypes, {nullptr, nullptr, &L::OnDemorganTypesText}},
        {Element::kStrengths, {nullptr, nullptr, &L::OnStrengthsText}},
        {Element::kParameters, {nullptr, nullptr, &L::OnParametersText}},
        {Element::kDStates, {nullptr, nullptr, &L::OnDistinguishedStatesText}},
        {Element::kAdderWeights, {nullptr, nullptr, &L::OnNoisyAdderWeightsText}},
        {Element::kTemporalCpt, {&L::OnTemporalDefinitionStart, &L::OnTemporalCptEnd, nullptr}},
        {Element::kTemporalDeterministic,
         {&L::OnTemporalDefinitionStart, &L::OnTemporalDeterministicEnd, nullptr}},
        {Element::kTemporalNoisyMax,
         {&L::OnTemporalDefinitionStart, &L::OnTemporalNoisyMaxEnd, nullptr}},
        {Element::kTemporalNoisyAdder,
         {&L::OnTemporalDefinitionStart, &L::OnTemporalNoisyAdderEnd, nullptr}},
        {Element::kTemporalDeMorgan,
         {&L::OnTemporalDefinitionStart, &L::OnTemporalDemorganEnd, nullptr}},
        {Element::kTemporalParents, {nullptr, nullptr, &L::OnParentsText}},
    };
    // The end setter of each node kind; a decision has none.
    static const std::map<Element, Setter> kSetters = {
        {Element::kCpt, &L::SetProbabilities},
        {Element::kDeterministic, &L::SetResultingStates},
        {Element::kUtility, &L::SetUtilities},
        {Element::kMau, &L::SetWeights},
        {Element::kMaux, &L::SetExpressions},
        {Element::kEquation, &L::SetEquation},
        {Element::kCast, &L::SetCastDefinition},
        {Element::kDeMorgan, &L::SetDemorganDefinition},
        {Element::kNoisyMax, &L::SetNoisyMaxDefinition},
        {Element::kNoisyAdder, &L::SetNoisyAdderDefinition},
    };
    // Node elements get a NodeBinding, which carries the type code, the states flag and the setter
    // to run at the end tag. They need no row in kEvents.
    if (const vorne::xkvr::NodeKind* kind = NodeKindOf(element)) {
        // A decision is not in kSetters and gets a null setter, which NodeBinding::OnEnd tests
        // before the call.
        auto setter = kSetters.find(element);
        bindings_.push_back(std::make_unique<NodeBinding>(
            this, rule.name, rule.flags, kind->typeCode, kind->hasStates,
            setter == kSetters.end() ? nullptr : setter->second));
    } else {
        auto events = kEvents.find(element);
        ElementEvents e = events == kEvents.end() ? ElementEvents{} : events->second;
        bindings_.push_back(
            std::make_unique<Binding>(this, rule.name, rule.flags, e.start, e.end, e.text));
    }
    // The pointer is only borrowed: bindings_ owns the object until ReleaseBindings.
    return bindings_.back().get();
}

void XmlNetLoader::BuildBindings(XmlBinding* extension) {
    ReleaseBindings();
    // One binding per element of the tables, in the tables' order, so the root comes first; an
    // element shared by several parents (parents, probabilities, ...) is one binding.
    for (int i = 0; i < vorne::xkvr::kElementCount; ++i) MakeBinding(static_cast<Element>(i));
    // Binding i sits at index i, so parent and child are found by enum value. This needs the loop
    // above to have made every binding first, as a child may come later in the enum than its
    // parent or earlier.
    for (size_t i = 0; i < vorne::xkvr::kChildRuleCount; ++i) {
        const vorne::xkvr::ChildRule& rule = vorne::xkvr::kChildRules[i];
        bindings_[static_cast<size_t>(rule.parent)]->AddChild(
            bindings_[static_cast<size_t>(rule.child)].get(), rule.occurrence);
    }
    for (size_t i = 0; i < vorne::xkvr::kAttributeRuleCount; ++i) {
        const vorne::xkvr::AttributeRule& rule = vorne::xkvr::kAttributeRules[i];
        bindings_[static_cast<size_t>(rule.element)]->AddAttribute(rule.name, rule.required);
    }
    // The extension becomes a required single child of the extensions element. With a null
    // extension nothing is attached here.
    if (extension)
        bindings_[static_cast<size_t>(Element::kExtensions)]->AddChild(extension,
                                                                       IXmlBinding::kExactlyOne);
}

void XmlNetLoader::ReleaseBindings() {
    bindings_.clear();
}

// ---- shared reports and list items ----

void XmlNetLoader::Fail(const std::string& message) {
    XmlReader::Error(message.c_str());
}

void XmlNetLoader::ReportBindingError(const std::string& message, const std::string& value) {
    Fail(message + ": '" + value + "'");
}

// itemsBefore counts the items already stored, so the message gives a position from 1: with three
// numbers stored and a bad fourth, it says "failed at element 4".
void XmlNetLoader::ReportListError(const char* what, size_t itemsBefore) {
    Fail(std::string("Can't read list of ") + what + ", failed at element " +
         std::to_string(itemsBefore + 1));
}

// Reads the current item and appends it. A bad item leaves the list as it was. The list's own size
// gives the position in the error, so it has to be empty when the element starts for that position
// to match the file.
bool XmlNetLoader::ParseDoubleToken(std::vector<double>& list) {
    double value = 0.0;
    if (!vorne::xkvr::ReadNumberItem(GetCurrentFrame().c_str(), value)) {
        ReportListError("doubles", list.size());
        return false;
    }
    list.push_back(value);
    return true;
}

bool XmlNetLoader::ParseIntToken(std::vector<int>& list) {
    int value = 0;
    // An integer outside the range of int is no error: it saturates, so 3000000000 is stored as
    // the largest 32-bit int.
    if (!vorne::xkvr::ReadIntegerItem(GetCurrentFrame().c_str(), value)) {
        ReportListError("integers", list.size());
        return false;
    }
    list.push_back(value);
    return true;
}

// Arcs are added in the order in which the file names the parents. The first refusal ends the
// loop, and the arcs added before it stay. The list is not cleared here; that is left to
// ClearParents.
bool XmlNetLoader::AddParentArcs(int arcKind) {
    for (int parent : parentHandles_) {
        if (network_->AddArc(parent, currentNode_, arcKind) != kNoError) {
            Fail("AddArc failed");
            return false;
        }
    }
    return true;
}

// ---- root and properties ----

void XmlNetLoader::OnRootStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(vorne::xkvr::kAttrId, id);
    // A refused identifier is logged by the network, and the load goes on.
    network_->Header()->SetId(id.c_str());
    std::string version;
    reader.GetStringAttribute(vorne::xkvr::kAttrVersion, version);
    // The version is tested before the sampling settings are read, so a refused file changes none
    // of them.
    if (!CheckFileVersion(reader, version.c_str(), vorne::xkvr::kVersion)) return;
    int numSamples = 0;
    if (!reader.GetIntAttribute(vorne::xkvr::kAttrNumSamples, numSamples,
                                vorne::xkvr::kDefaultNumSamples))
        return;
    // Replaces the count set in Load. When the attribute is absent, this is the format's default
    // of 1000.
    network_->SetNumSamples(numSamples);
    int discSamples = 0;
    if (!reader.GetIntAttribute(vorne::xkvr::kAttrDiscSamples, discSamples,
                                vorne::xkvr::kDefaultDiscSamples))
        return;
    network_->SetDiscSamples(discSamples);
    bool avoidZero = true;
    if (!reader.GetBoolAttribute(vorne::xkvr::kAttrDiscAvoidZero, avoidZero,
                                 vorne::xkvr::kDefaultDiscAvoidZero))
        return;
    network_->SetDiscAvoidZero(avoidZero ? 1 : 0);
}

// The id is an attribute and the value is element text, so the id is kept in propertyId_ until the
// end event can pair the two. Network and node properties share this handler and differ only in
// their end handlers.
void XmlNetLoader::OnPropertyStart(IXmlReader& reader) {
    reader.GetStringAttribute(vorne::xkvr::kAttrId, propertyId_);
}

void XmlNetLoader::OnNetworkPropertyEnd(IXmlReader& reader) {
    std::string text;
    reader.GetElementText(text);
    if (network_->GetUserProperties().AddProperty(propertyId_.c_str(), text.c_str()) != kNoError)
        ReportBindingError("Can't add networkproperty", propertyId_);
}

void XmlNetLoader::OnNodePropertyEnd(IXmlReader& reader) {
    std::string text;
    reader.GetElementText(text);
    // The property goes to the node that CreateNode made current. A missing node, missing node
    // info and a refused property all give the same message.
    KVR_node* node = network_->GetNode(currentNode_);
    if (!node || !node->GetInfo() ||
        node->GetInfo()->GetUserProperties().AddProperty(propertyId_.c_str(), text.c_str()) !=
            kNoError)
        ReportBindingError("Can't add node property", propertyId_);
}

// ---- nodes ----

void XmlNetLoader::CreateNode(IXmlReader& reader, int typeCode) {
    // All shared attributes are read and checked before AddNode, so a bad flag or an unknown word
    // leaves no half-made node in the network.
    std::string id;
    reader.GetStringAttribute(vorne::xkvr::kAttrId, id);
    bool target = false, ranked = false, mandatory = false;
    if (!reader.GetBoolAttribute(vorne::xkvr::kAttrTarget, target, vorne::xkvr::kDefaultTarget) ||
        !reader.GetBoolAttribute(vorne::xkvr::kAttrRanked, ranked, vorne::xkvr::kDefaultRanked) ||
        !reader.GetBoolAttribute(vorne::xkvr::kAttrMandatory, mandatory,
                                 vorne::xkvr::kDefaultMandatory))
        return;
    std::string word;
    reader.GetStringAttribute(vorne::xkvr::kAttrDiagType, word);
    int diagType = vorne::xkvr::kDefaultDiagType;
    // An absent diagtype arrives as an empty word and gives code 2, auxiliary. Matching is exact,
    // so "Target" is refused where "target" gives 0.
    if (!vorne::xkvr::WordCode(vorne::xkvr::kDiagTypeWords, word.c_str(),
                               vorne::xkvr::kDefaultDiagType, diagType)) {
        ReportBindingError("Unknown diagnosis node type", word);
        return;
    }
    // The variable is used again on purpose of the later message: from here on it holds the
    // dynamic word, which the SetDynamicType error quotes.
    reader.GetStringAttribute(vorne::xkvr::kAttrDynamic, word);
    int dynamicType = kTemporalNormal;
    if (!vorne::xkvr::WordCode(vorne::xkvr::kDynamicWords, word.c_str(),
                               vorne::xkvr::kDefaultDynamic, dynamicType)) {
        ReportBindingError("Unknown dynamic node type", word);
        return;
    }
    // The network's own duplicate test is off while the file is read.
    if (FindNodeHandle(id) != -1) {
        ReportBindingError("Duplicated node identifier", id);
        return;
    }
    const int handle = network_->AddNode(typeCode, id.c_str());
    KVR_node* node = handle < 0 ? nullptr : network_->GetNode(handle);
    // A kind whose definition class is not part of the build gets a node without definition,
    // which nothing below may touch.
    if (!node || !node->GetDefinition()) {
        ReportBindingError("VORNE failed to create node", id);
        return;
    }
    if (dynamicType != kTemporalNormal &&
        network_->SetDynamicType(handle, dynamicType) != kNoError) {
        Fail("VORNE failed to set dynamic node type to '" + word + "' for '" + id + "'");
        return;
    }
    // From this point parents, costs, cases and the layout loader can find the node by its
    // identifier. This is why a file has to define a node before it names it.
    nodeHandles_.emplace(node->GetId(), handle);
    if (target) network_->SetTarget(handle);
    // Diagnostic type and flags live in the extra definition. When none can be created they are
    // not stored, and the node still loads. SetFlags takes three values, so the present
    // setAsDefault is passed back unchanged; FinishNodeHeader sets it once the default state is
    // known.
    if (node->CreateExtraDefinition() == kNoError) {
        KVR_extraDefinition* extra = node->GetExtraDefinition();
        extra->troubleType = diagType;
        extra->SetFlags(ranked ? 1 : 0, mandatory ? 1 : 0, extra->setAsDefault);
    }
    // The handlers of the child elements and the end setter work on these two members, so they are
    // set before anything that fills the definition.
    currentNode_ = handle;
    currentDefinition_ = node->GetDefinition();
    if (typeCode == kTypeNoisyAdder) ReadNoisyAdderFunction(reader);
    PrepareDefinition();
}

void XmlNetLoader::OnStateStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(vorne::xkvr::kAttrId, id);
    // The test comes before anything is stored, so a repeated identifier does not shift the index
    // of the states after it.
    if (!stateIdSet_.insert(id).second) {
        ReportBindingError("Duplicate state identifier", id);
        return;
    }
    // The index is the state's position in the file from 0, taken before the push: the third state
    // gets 2. Default state, fault states and labels all refer to states by this index.
    const int index = static_cast<int>(stateIds_.size());
    stateIds_.push_back(id);
    bool isDefault = false, isFault = false;
    if (!reader.GetBoolAttribute(vorne::xkvr::kAttrDefault, isDefault,
                                 vorne::xkvr::kDefaultStateIsDefault) ||
        !reader.GetBoolAttribute(vorne::xkvr::kAttrFault, isFault, vorne::xkvr::kDefaultFault))
        return;
    if (isDefault) {
        // A negative defaultState_ means that none has been seen, since 0 is a valid index. One
        // default is allowed per node, while any number of states may be faults.
        if (defaultState_ >= 0) {
            ReportBindingError("Duplicate default state attribute at state", id);
            return;
        }
        defaultState_ = index;
    }
    if (isFault) faultStates_.push_back(index);
    std::string label;
    reader.GetStringAttribute(vorne::xkvr::kAttrLabel, label);
    // An empty label is stored too, because stateLabels_ runs parallel to stateIds_ and a gap
    // would move later labels to the wrong state.
    stateLabels_.push_back(label);
}

// Runs once for each identifier in the list and serves nodes, observation costs and temporal
// definitions alike. A node defined later in the file is not in the map yet and is reported as not
// found.
void XmlNetLoader::OnParentsText(IXmlReader& reader) {
    const std::string& token = reader.GetCurrentFrame();
    const int handle = FindNodeHandle(token);
    if (handle == -1) {
        // The message reads with two colons: "Node parent not found: : '<id>'".
        ReportBindingError("Node parent not found: ", token);
        return;
    }
    // The set only detects repeats. The vector keeps the file order, which AddParentArcs needs.
    if (!parentSet_.insert(handle).second) {
        ReportBindingError("Duplicate parent", token);
        return;
    }
    parentHandles_.push_back(handle);
}

// Both have to be emptied together: a handle left in the set would make the next list that names
// the same node fail as a duplicate.
void XmlNetLoader::ClearParents() {
    parentHandles_.clear();
    parentSet_.clear();
}

// Parents and outcomes go in before the setter stores any values, because they fix the size of the
// table: a cpt with two states and one parent of three states needs six numbers. False means that
// the setter must not run.
bool XmlNetLoader::FinishNodeHeader(bool hasStates) {
    AddParentArcs(KVR_network::kNormalArc);  // a refusal is reported; the outcomes still go in
    // Kinds without states are finished here, and true lets their setter run.
    if (!hasStates) return true;
    KVR_stringArray names;
    for (const std::string& id : stateIds_) names.Add(id.c_str());
    // This one call gives both the number of outcomes and their names, in file order, so the
    // indexes collected by OnStateStart fit the definition.
    if (!currentDefinition_ || currentDefinition_->SetNumberOfOutcomes(names) != kNoError) {
        Fail("SetNumberOfOutcomes failed");
        return false;
    }
    KVR_node* node = network_->GetNode(currentNode_);
    KVR_extraDefinition* extra = node ? node->GetExtraDefinition() : nullptr;
    // Labels, default and fault states have nowhere to go without an extra definition, but the
    // definition itself is ready, so this counts as success.
    if (!extra) return true;
    for (size_t i = 0; i < stateLabels_.size(); ++i)
        if (!stateLabels_[i].empty())
            extra->SetFaultLabel(static_cast<int>(i), stateLabels_[i].c_str());
    // Tested against 0 because the first state can be the default. The index and the setAsDefault
    // flag are set together.
    if (defaultState_ >= 0) {
        extra->SetDefaultOutcome(defaultState_);
        extra->setAsDefault = 1;
    }
    for (int index : faultStates_) extra->SetFaultState(index, 1);
    return true;
}

void XmlNetLoader::NodeBinding::OnEnd(IXmlReader&) {
    // The order within the condition matters: the header is always finished, even for a decision
    // with its null setter, and the setter runs only after the header has succeeded.
    if (loader_->FinishNodeHeader(hasStates_) && setter_) (loader_->*setter_)();
    // Runs after a failure as well, since numbers_ belongs to the loader and is shared by all node
    // bindings.
    loader_->numbers_.CleanUp();
}
