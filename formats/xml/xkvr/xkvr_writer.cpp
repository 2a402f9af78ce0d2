/*
 * Saves a network as an XML model document. SaveXkvrFile first checks that the nodes can be
 * written, then picks the layout-block writer, opens the file and hands over to WriteNetwork,
 * which copies the topological order and emits the parts of the document in a fixed sequence. For
 * a node, Route picks a visit method by type code, and that method opens the element through
 * OpenNodeElement and leaves it open for its caller to close by the name in currentElement_.
 * Attributes are queued and go to the next element opened, so the order of AddAttribute and the
 * opening calls matters. The temporal part reuses the same visit methods with temporalMode_ set.
 */
#include "formats/xml/xkvr/xkvr_writer.h"

#include <memory>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/definition_types.h"
#include "core/network/epis_params.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/equation/equation.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/mau/mau.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "definitions/tables/truth_table.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "formats/text/number_text.h"
#include "formats/xml/layout/layout_writer.h"
#include "formats/xml/xkvr/xkvr_format.h"

namespace x = vorne::xkvr;

namespace {

// The type code alone is not relied on: the cast must confirm the class before the visit method is
// called. With a null visitor the function just reports whether the cast succeeds, which lets one
// switch serve both HasElement and Dispatch.
template <class Definition>
bool Visit(KVR_nodeDefinition& definition, NodeDefVisitor* visitor,
           void (NodeDefVisitor::*visit)(Definition&)) {
    auto* typed = dynamic_cast<Definition*>(&definition);
    if (!typed) return false;
    if (visitor) (visitor->*visit)(*typed);
    return true;
}

// Only five kinds have a temporal element; the reader would skip any other as unknown.
bool HasTemporalElement(int typeCode) {
    // A kind whose temporal entry is kCount has no temporal element, so a matching type code is
    // not enough on its own.
    for (const x::NodeKind& kind : x::kNodeKinds)
        if (kind.typeCode == typeCode && kind.temporal != x::Element::kCount) return true;
    return false;
}

// Needed wherever a text that may be null goes into a std::string, whose constructor must not be
// given a null pointer.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

// A definition without outcome names, or an outcome outside the list (such as -1), gives an empty
// string, so callers can use the result without a null test.
const char* OutcomeId(KVR_nodeDefinition& definition, int outcome) {
    KVR_idArray* ids = definition.GetOutcomesNames();
    return ids && outcome >= 0 && outcome < ids->NumItems() ? (*ids)[outcome] : "";
}

// The list's items, or none for a definition that has no table.
const KVR_doubleArray* DefinitionItems(KVR_nodeDefinition& definition) {
    KVR_doubleArray* items = nullptr;
    return definition.GetDefinitionItems(&items) == kNoError ? items : nullptr;
}

}  // namespace

// ---- entry ----

bool SaveXkvrFile(const char* path, KVR_network* network, void* extension) {
    if (!network) return false;
    // Refused before the file is touched: a file naming a node it does not declare would not
    // read back, and a write must never answer success for such a file.
    const int unsavable = XmlNetworkSaver::FindUnsavableNode(*network);
    if (unsavable >= 0) {
        // The node needs no null test here, because FindUnsavableNode skips handles without a node
        // and returns only handles whose node it has just looked at.
        const std::string id = OrEmpty(network->GetNode(unsavable)->GetId());
        KVR_errorLog::Instance()->ReportError(
            kFileIoFailed, ("Node '" + id + "' cannot be saved in the XML model format").c_str());
        return false;
    }
    // Keeps the engine's own layout writer alive until the function returns. The plain pointer
    // below may refer to the caller's handler instead, which is not deleted here.
    std::unique_ptr<IXmlWriterExtension> own;
    IXmlWriterExtension* layout = nullptr;
    if (!extension) {
        own = CreateXmlMarloSaver(network);
        layout = own.get();
    } else if (extension != NoLayoutHandler()) {
        // A cast from void* checks nothing: the handler must have been stored as a pointer to
        // IXmlWriterExtension itself, since a pointer to another base of the same object would be
        // misread.
        layout = static_cast<IXmlWriterExtension*>(extension);
    }
    XmlNetworkSaver saver;
    if (!saver.Open(path)) {
        const std::string message = std::string("OPEN FILE FAILED: '") + (path ? path : "") +
                                    "': " + saver.GetFailureReason();
        KVR_errorLog::Instance()->ReportError(kFileIoFailed, message.c_str());
        return false;
    }
    saver.WriteNetwork(*network, layout);
    // WriteNetwork returns nothing, so the verdict on the whole write comes from Close, and
    // success must not be reported before it.
    if (saver.Close()) return true;
    // The old file stays as it was; the user learns why the new one is not there.
    const std::string message =
        std::string("ERROR: Writing '") + path + "' failed: " + saver.GetFailureReason();
    KVR_errorLog::Instance()->ReportError(kFileIoFailed, message.c_str());
    return false;
}

// ---- dispatch ----

bool NodeDefVisitor::Dispatch(KVR_nodeDefinition& definition) {
    return Route(definition, this);
}

// Runs the switch of Dispatch without a visitor, so nothing is written and the answer cannot
// differ from what Dispatch would return for the same definition.
bool NodeDefVisitor::HasElement(KVR_nodeDefinition& definition) {
    return Route(definition, nullptr);
}

// False means that the type code has no case or that the object is not of the class the code
// stands for; no visit method has run then. A new definition type needs a case here, or
// FindUnsavableNode will refuse every network that holds such a node.
bool NodeDefVisitor::Route(KVR_nodeDefinition& definition, NodeDefVisitor* visitor) {
    switch (definition.GetType()) {
        case kTypeMau:
            return Visit<KVR_mau>(definition, visitor, &NodeDefVisitor::VisitMau);
        case kTypeEquation:
            return Visit<KVR_equation>(definition, visitor, &NodeDefVisitor::VisitEquation);
        case kTypeTable:
            return Visit<KVR_table>(definition, visitor, &NodeDefVisitor::VisitUtility);
        case kTypeList:
            return Visit<KVR_list>(definition, visitor, &NodeDefVisitor::VisitDecision);
        case kTypeDeMorgan:
            return Visit<KVR_demorgan>(definition, visitor, &NodeDefVisitor::VisitDemorgan);
        case kTypeCast:
            return Visit<KVR_cast>(definition, visitor, &NodeDefVisitor::VisitCast);
        case kTypeNoisyAdder:
            return Visit<KVR_noisyAdder>(definition, visitor, &NodeDefVisitor::VisitNoisyAdder);
        case kTypeNoisyMax:
            return Visit<KVR_noisyMAX>(definition, visitor, &NodeDefVisitor::VisitNoisyMax);
        case kTypeTruthTable:
            return Visit<KVR_truthTable>(definition, visitor, &NodeDefVisitor::VisitDeterministic);
        case kTypeCpt:
            return Visit<KVR_cpt>(definition, visitor, &NodeDefVisitor::VisitCpt);
        default:
            return false;
    }
}

// Returns the handle of the first node that cannot be written, or -1 when there is none. It looks
// at the nodes' own definitions only; temporal definitions are filtered later, in WriteDynamic.
int XmlNetworkSaver::FindUnsavableNode(const KVR_network& network) {
    for (int h = network.GetFirstNode(); h >= 0; h = network.GetNextNode(h)) {
        KVR_node* node = network.GetNode(h);
        if (!node) continue;
        KVR_nodeDefinition* definition = node->GetDefinition();
        if (!definition || !HasElement(*definition)) return h;
        // A mau without an expression table is written through its weights, but one whose table
        // has no cells would become an element with no expressions in it, so it counts as
        // unsavable.
        auto* mau = dynamic_cast<KVR_mau*>(definition);
        if (mau && mau->GetExpressions() && mau->GetExpressions()->GetNumberOfCells() == 0)
            return h;
    }
    return -1;
}

// ---- the document ----

void XmlNetworkSaver::WriteNetwork(KVR_network& network, IXmlWriterExtension* extension) {
    network_ = &network;
    extension_ = extension;
    temporalMode_ = false;
    // A copy: the order is the network's scratch list. The write leaves the graph as it is,
    // so the one walk serves the nodes, the temporal part and the costs.
    order_ = *network.GetTopologicalOrder();
    const KVR_header* header = network.Header();
    // These attributes are queued before the scope below opens the root element, which takes them.
    // Queued after it, they would go to the first child instead.
    AddAttribute(x::kAttrVersion, x::kVersion);
    AddAttribute(x::kAttrId, header ? OrEmpty(header->GetId()) : "");
    AddAttribute(x::kAttrNumSamples, network.GetNumSamples());
    AddAttribute(x::kAttrDiscSamples, network.GetDiscSamples());
    // Written only when the setting is off; a file without the attribute stands for the setting
    // being on.
    if (!network.GetDiscAvoidZero()) AddAttribute(x::kAttrDiscAvoidZero, false);
    // The scope lasts to the end of the function, so the parts written below, the layout block
    // included, become children of the root.
    XmlElementScope root(*this, x::kTagRoot);
    if (network.GetUserProperties().GetNumberOfProperties() > 0) {
        XmlElementScope properties(*this, x::kTagProperties);
        WriteProperties(network.GetUserProperties());
    }
    WriteAlgorithmParameters();
    WriteNodes();
    WriteDynamic();
    WriteObservationCosts();
    WriteCases();
    if (extension_) {
        XmlElementScope extensions(*this, x::kTagExtensions);
        extension_->Write(*this);
    }
}

// Writes bare property elements into whatever element is open: the network's properties get a
// wrapper from WriteNetwork, while a node's go straight into the node's element.
void XmlNetworkSaver::WriteProperties(const KVR_userProperties& properties) {
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i) {
        AddAttribute(x::kAttrId, OrEmpty(properties.GetPropertyName(i)));
        WriteElement(x::kTagProperty, OrEmpty(properties.GetPropertyValue(i)), true);
    }
}

void XmlNetworkSaver::WriteAlgorithmParameters() {
    const KVR_episParams& p = network_->GetEpisParams();
    // Parameters equal to a freshly constructed set produce no element. If a single value differs,
    // the full set of eight is written.
    if (p == KVR_episParams()) return;
    // Opened before the attributes are queued, so that they land on the inner element written at
    // the end and not on this wrapper.
    XmlElementScope algparams(*this, x::kTagAlgParams);
    AddAttribute(x::kAttrPropLen, p.proplen);
    AddAttribute(x::kAttrNumStates1, p.numstates1);
    AddAttribute(x::kAttrNumStates2, p.numstates2);
    AddAttribute(x::kAttrNumStates3, p.numstates3);
    AddAttribute(x::kAttrEps1, p.eps1);
    AddAttribute(x::kAttrEps2, p.eps2);
    AddAttribute(x::kAttrEps3, p.eps3);
    AddAttribute(x::kAttrEps4, p.eps4);
    WriteElement(x::kTagEpis, nullptr, false);
}

void XmlNetworkSaver::WriteNodes() {
    XmlElementScope nodes(*this, x::kTagNodes);
    // Topological order puts parents before their children, so the identifiers in a node's parent
    // list name elements already written.
    for (int i = 0; i < order_.NumItems(); ++i) {
        KVR_node* node = network_->GetNode(order_[i]);
        KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
        // The id goes into the queue only when an element is sure to take it.
        if (!definition || !HasElement(*definition)) continue;
        // Queued ahead of Dispatch because the visit method opens the element; the method may add
        // further attributes to the queue before it does so.
        AddAttribute(x::kAttrId, OrEmpty(node->GetId()));
        Dispatch(*definition);
        // The visit method has left the element open, so the properties follow the definition's
        // content as the last children of the node.
        if (KVR_nodeInfo* info = node->GetInfo()) WriteProperties(info->GetUserProperties());
        // The tag has to be taken from currentElement_, since only the visit method knows it: a
        // mau, for instance, can open either of two elements.
        CloseElement(currentElement_.c_str());
    }
}

// ---- node elements ----

int XmlNetworkSaver::ParentCount(const KVR_nodeDefinition& definition) {
    // Asks the definition's own network, not network_. A definition attached to no network counts
    // as having no parents, which makes the gate visitors leave out their per-parent lists.
    const KVR_network* net = definition.GetNetwork();
    return net ? net->NumberOfParents(definition.GetHandle()) : 0;
}

void XmlNetworkSaver::OpenNodeElement(const char* name, KVR_nodeDefinition& definition,
                                      bool hasStates) {
    // Remembered for the caller that closes the element after Dispatch. This method opens the
    // element and writes the states and parents; the visit method then adds the content of its
    // kind.
    currentElement_ = name;
    // In temporal mode node stays null, which switches off both the node attributes and the
    // states. A temporal element therefore starts with its parents and carries the identifier and
    // order that WriteDynamic queued.
    KVR_node* node = temporalMode_ ? nullptr : network_->GetNode(definition.GetHandle());
    if (node) {
        const int h = definition.GetHandle();
        const KVR_extraDefinition* extra = node->GetExtraDefinition();
        if (network_->IsTarget(h) == 1) AddAttribute(x::kAttrTarget, true);
        // The attribute appears only for a type that is not the default and has a word in the
        // table; a code without a word is left out. The dynamic type below follows the same rule.
        if (extra && extra->troubleType != x::kDefaultDiagType) {
            if (const char* word = x::WordText(x::kDiagTypeWords, extra->troubleType))
                AddAttribute(x::kAttrDiagType, word);
        }
        const int dynamicType = network_->GetDynamicType(h);
        if (dynamicType != x::kDefaultDynamic) {
            if (const char* word = x::WordText(x::kDynamicWords, dynamicType))
                AddAttribute(x::kAttrDynamic, word);
        }
        if (extra && extra->ranked) AddAttribute(x::kAttrRanked, true);
        if (extra && extra->mandatory) AddAttribute(x::kAttrMandatory, true);
    }
    // Must follow the attributes above, which this element takes, and precede the states, which
    // are its children.
    OpenElement(name);
    if (node && hasStates) WriteStates(*node, definition);
    WriteParents(definition);
}

void XmlNetworkSaver::WriteStates(KVR_node& node, KVR_nodeDefinition& definition) {
    KVR_idArray* ids = definition.GetOutcomesNames();
    KVR_extraDefinition* extra = node.GetExtraDefinition();
    for (int i = 0; ids && i < ids->NumItems(); ++i) {
        AddAttribute(x::kAttrId, (*ids)[i]);
        if (extra) {
            const KVR_idArray& labels = extra->GetFaultLabels();
            // The label list may be shorter than the outcome list, so the index is checked first;
            // a missing or empty label writes no attribute.
            const char* label = i < labels.NumItems() ? labels[i] : nullptr;
            if (label && *label) AddAttribute(x::kAttrLabel, label);
            // The default outcome counts only while setAsDefault is on, and as it is a single
            // index, at most one state is marked.
            if (extra->setAsDefault && extra->GetDefaultOutcome() == i)
                AddAttribute(x::kAttrDefault, true);
            if (extra->IsFaultState(i) == 1) AddAttribute(x::kAttrFault, true);
        }
        WriteElement(x::kTagState, nullptr, false);
    }
}

void XmlNetworkSaver::WriteParents(KVR_nodeDefinition& definition) {
    // The temporal list is filled by WriteDynamic for the node and order being written, so it must
    // be up to date before Dispatch is called in that mode.
    if (temporalMode_)
        WriteIdList(x::kTagParents, temporalParents_);
    else
        WriteIdList(x::kTagParents, *network_->GetParents(definition.GetHandle()));
}

void XmlNetworkSaver::WriteIdList(const char* name, const KVR_intArray& handles) {
    if (handles.NumItems() == 0) return;
    // Holds borrowed pointers into the nodes' identifiers, which must stay unchanged until
    // WriteStringList has returned. A handle without a node contributes an empty string.
    std::vector<const char*> ids;
    ids.reserve(static_cast<size_t>(handles.NumItems()));
    for (int i = 0; i < handles.NumItems(); ++i) {
        const KVR_node* node = network_->GetNode(handles[i]);
        ids.push_back(node ? OrEmpty(node->GetId()) : "");
    }
    WriteStringList(name, ids.data(), static_cast<int>(ids.size()));
}

void XmlNetworkSaver::WriteIntList(const char* name, const KVR_intArray& values) {
    // Given its full size at once because items keeps c_str() pointers into these strings. If the
    // vector grew while they were being collected, the strings could move and the pointers would
    // dangle.
    std::vector<std::string> texts(static_cast<size_t>(values.NumItems()));
    std::vector<const char*> items;
    for (int i = 0; i < values.NumItems(); ++i) {
        KVR_FormatInt(values[i], texts[static_cast<size_t>(i)]);
        items.push_back(texts[static_cast<size_t>(i)].c_str());
    }
    WriteStringList(name, items.data(), static_cast<int>(items.size()));
}

void XmlNetworkSaver::WriteDoubles(const char* name, const KVR_doubleArray& values) {
    WriteDoubleList(name, values.Items(), values.NumItems(), nullptr, 0.0);
}

void XmlNetworkSaver::WriteNumber(const char* name, double value) {
    WriteDoubleList(name, &value, 1, nullptr, 0.0);
}

void XmlNetworkSaver::WriteDefinitionItems(const char* name, KVR_nodeDefinition& definition) {
    // A definition without a table still gets its element, written with zero items, so the element
    // is present in both cases.
    if (const KVR_doubleArray* items = DefinitionItems(definition))
        WriteDoubles(name, *items);
    else
        WriteDoubleList(name, nullptr, 0, nullptr, 0.0);
}

void XmlNetworkSaver::VisitCpt(KVR_cpt& definition) {
    OpenNodeElement(x::kTagCpt, definition, true);
    WriteDefinitionItems(x::kTagProbabilities, definition);
}

void XmlNetworkSaver::VisitDeterministic(KVR_truthTable& definition) {
    OpenNodeElement(x::kTagDeterministic, definition, true);
    // Column by column, the first outcome holding exactly 1.0 (the first outcome when none
    // does). A temporal definition's own identifiers are generated ones: the plate node's,
    // which the reader resolves them against, are written.
    KVR_nodeDefinition& names = temporalMode_ && plateDefinition_ ? *plateDefinition_ : definition;
    KVR_Dmatrix* table = nullptr;
    std::vector<const char*> states;
    if (definition.GetDefinitionMatrix(&table) == kNoError && table &&
        table->GetNumberOfDimensions() > 0) {
        // The last dimension is the node's own outcomes and varies fastest in the item list, so
        // one column of the table is a run of own consecutive items.
        const int own = table->GetDimensions()[table->GetNumberOfDimensions() - 1];
        const double* items = table->GetItems().Items();
        const long long count = table->GetNumberOfItems();
        // With own = 2 and items 0 1 1 0 0 1, the starts 0, 2 and 4 choose outcomes 1, 0 and 1.
        // The test on own keeps a dimension of size zero from looping forever, and the second
        // bound keeps the inner loop within the items.
        for (long long start = 0; own > 0 && start + own <= count; start += own) {
            int chosen = 0;
            for (int k = 0; k < own; ++k) {
                if (items[start + k] == 1.0) {
                    chosen = k;
                    break;
                }
            }
            states.push_back(OutcomeId(names, chosen));
        }
    }
    WriteStringList(x::kTagResultingStates, states.data(), static_cast<int>(states.size()));
}

void XmlNetworkSaver::VisitDecision(KVR_list& definition) {
    // A decision has no numbers to save: its states and parents are its whole content.
    OpenNodeElement(x::kTagDecision, definition, true);
}

void XmlNetworkSaver::VisitUtility(KVR_table& definition) {
    OpenNodeElement(x::kTagUtility, definition, false);
    WriteDefinitionItems(x::kTagUtilities, definition);
}

void XmlNetworkSaver::VisitMau(KVR_mau& definition) {
    // One class is saved as two different elements: a null expression table means plain weights,
    // otherwise the expressions are written and the weights are not.
    const KVR_mau::ExpressionTable* expressions = definition.GetExpressions();
    if (!expressions) {
        OpenNodeElement(x::kTagMau, definition, false);
        WriteDefinitionItems(x::kTagWeights, definition);
        return;
    }
    OpenNodeElement(x::kTagMaux, definition, false);
    std::string text;
    // Expressions carry no index, so their order in the file is what ties each one to its cell.
    for (int i = 0; i < expressions->GetNumberOfCells(); ++i) {
        KVR_ExpressionToStringSigned(*expressions->GetCell(i), text);
        WriteElement(x::kTagExpression, text.c_str(), false);
    }
}

void XmlNetworkSaver::VisitEquation(KVR_equation& definition) {
    OpenNodeElement(x::kTagEquation, definition, false);
    const double lower = definition.GetLowerBound(), upper = definition.GetUpperBound();
    // The bounds are written as a pair: if only the lower one differs from its default, the upper
    // one is written as well.
    if (lower != x::kDefaultLower || upper != x::kDefaultUpper) {
        // Queued after the node element has been opened, so the bounds belong to the definition
        // element written below and not to the node element.
        AddAttribute(x::kAttrLower, lower);
        AddAttribute(x::kAttrUpper, upper);
    }
    std::string text;
    definition.GetEquation().WriteText(text);
    WriteElement(x::kTagDefinition, text.c_str(), false);
    const std::vector<KVR_discInterval>& intervals = definition.GetDiscIntervals();
    if (intervals.empty()) return;
    XmlElementScope discretization(*this, x::kTagDiscretization);
    for (const KVR_discInterval& interval : intervals) {
        AddAttribute(x::kAttrId, interval.id.c_str());
        AddAttribute(x::kAttrUpper, interval.upperBound);
        WriteElement(x::kTagInterval, nullptr, false);
    }
}

void XmlNetworkSaver::VisitCast(KVR_cast& definition) {
    OpenNodeElement(x::kTagCast, definition, false);
    // Without parents both weight lists are left out and the baseline is the only number written.
    if (ParentCount(definition) > 0) {
        WriteDoubles(x::kTagPWeights, definition.GetPositiveWeights());
        WriteDoubles(x::kTagNWeights, definition.GetNegativeWeights());
    }
    WriteNumber(x::kTagBaseline, definition.GetBaseline());
}

void XmlNetworkSaver::VisitDemorgan(KVR_demorgan& definition) {
    OpenNodeElement(x::kTagDeMorgan, definition, false);
    const int parents = ParentCount(definition);
    if (parents > 0) {
        std::vector<const char*> words;
        for (int i = 0; i < parents; ++i) {
            const char* word = x::WordText(x::kGateTypeWords, definition.GetParentType(i));
            // A type code without a word takes an empty string in its slot, so the list keeps one
            // entry per parent.
            words.push_back(word ? word : "");
        }
        WriteStringList(x::kTagTypes, words.data(), static_cast<int>(words.size()));
        WriteDoubles(x::kTagWeights, definition.GetParentWeights());
    }
    WriteNumber(x::kTagPriorBelief, definition.GetPriorBelief());
}

void XmlNetworkSaver::VisitNoisyMax(KVR_noisyMAX& definition) {
    OpenNodeElement(x::kTagNoisyMax, definition, true);
    if (ParentCount(definition) > 0) {
        // Each parent's strength order inverted: the position of outcome 0, 1, ... in it.
        KVR_intArray positions;
        for (int i = 0; i < definition.GetNumberOfParents(); ++i) {
            const KVR_intArray* order = definition.GetParentOutcomeStrengths(i);
            const int k = order ? order->NumItems() : 0;
            // Inverts the order: an order of 2 0 1 sets at[2] = 0, at[0] = 1 and at[1] = 2, and is
            // written as 1 2 0. The range test below protects the writes into this vector.
            std::vector<int> at(static_cast<size_t>(k), 0);
            for (int r = 0; r < k; ++r) {
                const int outcome = (*order)[r];
                if (outcome >= 0 && outcome < k) at[static_cast<size_t>(outcome)] = r;
            }
            // The parents' positions run together in one list without separators. Parents with two
            // and three outcomes give five numbers, the first two belonging to the first parent.
            for (int position : at) positions.Add(position);
        }
        WriteIntList(x::kTagStrengths, positions);
    }
    WriteDoubles(x::kTagParameters, definition.GetParameters()->GetItems());
}

void XmlNetworkSaver::VisitNoisyAdder(KVR_noisyAdder& definition) {
    // Queued before the node element is opened, because the attribute belongs to that element. Any
    // other function is left unmarked.
    if (definition.GetFunction() == KVR_noisyAdder::kSingleFault)
        AddAttribute(x::kAttrFunction, x::WordText(x::kFunctionWords, KVR_noisyAdder::kSingleFault));
    OpenNodeElement(x::kTagNoisyAdder, definition, true);
    KVR_intArray states;
    // The node's own distinguished state leads the list and the parents' follow: an own state of 1
    // with parent states 0 and 2 is written as 1 0 2.
    states.Add(definition.GetDistinguishedState());
    const KVR_intArray& parents = definition.GetDistinguishedStates();
    for (int i = 0; i < parents.NumItems(); ++i) states.Add(parents[i]);
    WriteIntList(x::kTagDStates, states);
    WriteDoubles(x::kTagWeights, definition.GetWeights());
    WriteDoubles(x::kTagParameters, definition.GetParameters()->GetItems());
}

// ---- temporal part ----

void XmlNetworkSaver::WriteDynamic() {
    KVR_dynamicExtension* extension = network_->FindDynamicExtension();
    const int slices = network_->GetNumberOfSlices();
    bool temporalNodes = false;
    for (int h = network_->GetFirstNode(); h >= 0 && !temporalNodes; h = network_->GetNextNode(h))
        temporalNodes = network_->GetDynamicType(h) != kTemporalNormal;
    // The element is written only if the network has a dynamic extension, at least one slice and
    // at least one node of a type other than normal.
    if (!extension || slices <= 0 || !temporalNodes) return;
    AddAttribute(x::kAttrNumSlices, slices);
    XmlElementScope dynamic(*this, x::kTagDynamic);
    // From here to the reset below, the visit methods leave out states and node attributes, take
    // the parents from temporalParents_ and resolve outcome names through plateDefinition_.
    temporalMode_ = true;
    for (int i = 0; i < order_.NumItems(); ++i) {
        const int h = order_[i];
        KVR_node* node = network_->GetNode(h);
        // Only plate nodes can have temporal elements here; other dynamic types are recorded by
        // the attribute on the node's own element.
        if (!node || network_->GetDynamicType(h) != kTemporalPlate) continue;
        KVR_intArray orders;
        if (extension->GetTemporalOrders(h, orders) != kNoError) continue;
        // One element is written per order, so a node with temporal definitions of orders 1 and 2
        // appears twice, with the same identifier and different order attributes.
        for (int k = 0; k < orders.NumItems(); ++k) {
            extension->GetTemporalParents(h, orders[k], temporalParents_);
            KVR_nodeDefinition* definition = extension->GetTemporalDefinition(h, orders[k]);
            // These tests stand before the attributes are queued, so a skipped order leaves
            // nothing behind for the next element to pick up.
            if (!definition || !HasTemporalElement(definition->GetType()) ||
                !HasElement(*definition))
                continue;
            plateDefinition_ = node->GetDefinition();
            AddAttribute(x::kAttrId, OrEmpty(node->GetId()));
            AddAttribute(x::kAttrOrder, orders[k]);
            Dispatch(*definition);
            CloseElement(currentElement_.c_str());
        }
    }
    // Both members are meaningful only while a temporal definition is being visited; left set,
    // they would send a later visit down the temporal branches.
    temporalMode_ = false;
    plateDefinition_ = nullptr;
}

// ---- observation costs ----

void XmlNetworkSaver::WriteObservationCosts() {
    // Handles are collected first so that the wrapper element is opened only when at least one
    // node has a cost to write.
    std::vector<int> costed;
    for (int i = 0; i < order_.NumItems(); ++i) {
        KVR_node* node = network_->GetNode(order_[i]);
        KVR_nodeCost* cost = node ? node->GetCost() : nullptr;
        if (!cost) continue;
        // A cost is worth writing if it depends on cost parents or has a value other than zero. A
        // single cost of 0 without cost parents is left out. The scan below stops at the first
        // nonzero item.
        bool hasData = network_->NumberOfParents(order_[i], KVR_network::kCostArc) > 0;
        const KVR_doubleArray& items = cost->GetCosts().GetItems();
        for (int k = 0; k < items.NumItems() && !hasData; ++k) hasData = items[k] != 0.0;
        if (hasData) costed.push_back(order_[i]);
    }
    if (costed.empty()) return;
    XmlElementScope costs(*this, x::kTagObservationCost);
    for (int h : costed) {
        KVR_node* node = network_->GetNode(h);
        AddAttribute(x::kAttrId, OrEmpty(node->GetId()));
        XmlElementScope element(*this, x::kTagCostNode);
        WriteIdList(x::kTagParents, *network_->GetParents(h, KVR_network::kCostArc));
        const KVR_doubleArray& items = node->GetCost()->GetCosts().GetItems();
        // This is the one list that passes WriteDoubleList a marker text together with the value
        // it belongs to; the other callers pass null and 0.0.
        WriteDoubleList(x::kTagCost, items.Items(), items.NumItems(), x::kNotAvailable,
                        kNotApplicableDouble);
    }
}

// ---- cases ----

void XmlNetworkSaver::WriteCases() {
    if (network_->GetNumberOfCases() == 0) return;
    XmlElementScope cases(*this, x::kTagCases);
    for (int i = 0; i < network_->GetNumberOfCases(); ++i)
        if (const KVR_evidenceCase* c = network_->GetCase(i)) WriteCase(*c);
}

void XmlNetworkSaver::WriteCase(const KVR_evidenceCase& evidenceCase) {
    AddAttribute(x::kAttrName, evidenceCase.GetName());
    // The test reads the first character, so the getter must return a string and not null; an
    // empty category gets no attribute. The description below is tested in the same way.
    if (*evidenceCase.GetCategory()) AddAttribute(x::kAttrCategory, evidenceCase.GetCategory());
    // Whole: the low 32 bits of a time after 2038 would read back negative.
    if (evidenceCase.GetCreated() != 0)
        AddAttribute(x::kAttrCreated, std::to_string(evidenceCase.GetCreated()).c_str());
    if (evidenceCase.GetModified() != 0)
        AddAttribute(x::kAttrModified, std::to_string(evidenceCase.GetModified()).c_str());
    XmlElementScope element(*this, x::kTagCase);
    if (*evidenceCase.GetDescription())
        WriteElement(x::kTagDescription, evidenceCase.GetDescription(), true);
    for (int i = 0; i < evidenceCase.GetNumberOfEvidence(); ++i) WriteEvidence(evidenceCase, i);
    for (int i = 0; i < evidenceCase.GetNumberOfTargets(); ++i) {
        const KVR_node* node = network_->GetNode(evidenceCase.GetTarget(i));
        // Tested before the attribute is queued, so a target whose node is gone leaves no stray
        // attribute for the next element.
        if (!node) continue;
        AddAttribute(x::kAttrNode, OrEmpty(node->GetId()));
        WriteElement(x::kTagTarget, nullptr, false);
    }
}

void XmlNetworkSaver::WriteEvidence(const KVR_evidenceCase& evidenceCase, int record) {
    // One record can become several elements. A plate node with ordinary outcome 0 and the slice
    // pairs (1, 2) and (3, 0) gives three: one without a slice, then one for slice 1 and one for
    // slice 3.
    const int h = evidenceCase.GetEvidenceNode(record);
    KVR_node* node = network_->GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    if (!definition) return;
    const char* id = OrEmpty(node->GetId());
    // An equation node has a numeric observation, so its state attribute holds the number itself
    // where other nodes have an outcome identifier.
    if (IsEquationType(definition->GetType())) {
        int owner = -1;
        double value = 0.0;
        evidenceCase.GetContinuousEvidence(record, owner, value);
        AddAttribute(x::kAttrNode, id);
        AddAttribute(x::kAttrState, value);
        WriteElement(x::kTagEvidence, nullptr, false);
        return;
    }
    // Ordinary evidence goes out without a slice, also on a plate node, whose temporal
    // evidence follows slice by slice.
    int owner = -1, outcome = -1;
    evidenceCase.GetEvidence(record, owner, outcome);
    if (outcome >= 0) {
        AddAttribute(x::kAttrNode, id);
        AddAttribute(x::kAttrState, OutcomeId(*definition, outcome));
        WriteElement(x::kTagEvidence, nullptr, false);
    }
    if (network_->GetDynamicType(h) != kTemporalPlate) return;
    KVR_evidenceCase::SlicePairs pairs;
    evidenceCase.GetTemporalEvidence(record, owner, pairs);
    for (const auto& [slice, sliceOutcome] : pairs) {
        AddAttribute(x::kAttrNode, id);
        AddAttribute(x::kAttrSlice, slice);
        AddAttribute(x::kAttrState, OutcomeId(*definition, sliceOutcome));
        WriteElement(x::kTagEvidence, nullptr, false);
    }
}
