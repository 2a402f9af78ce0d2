// The loader's handlers for the network-level elements that refer to nodes read before them:
// observation costs, the temporal part, saved evidence cases, and the EPIS parameters.
#include <cstdint>
#include <limits>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/definition_types.h"
#include "core/network/epis_params.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "formats/text/number_text.h"
#include "formats/xml/xkvr/xkvr_loader.h"
#include "formats/xml/xml_text.h"


// ---- EPIS ----

void XmlNetLoader::OnEpisStart(IXmlReader& reader) {
    // Each field is passed both as destination and as default, so the values a fresh
    // KVR_episParams holds stand in for whatever the element leaves out.
    KVR_episParams p;
    namespace x = vorne::xkvr;
    // The chain stops at the first value that can't be read and leaves the handler. The network
    // therefore gets the eight parameters in one call or not at all.
    if (!reader.GetIntAttribute(x::kAttrPropLen, p.proplen, p.proplen) ||
        !reader.GetIntAttribute(x::kAttrNumStates1, p.numstates1, p.numstates1) ||
        !reader.GetIntAttribute(x::kAttrNumStates2, p.numstates2, p.numstates2) ||
        !reader.GetIntAttribute(x::kAttrNumStates3, p.numstates3, p.numstates3) ||
        !reader.GetDoubleAttribute(x::kAttrEps1, p.eps1, p.eps1) ||
        !reader.GetDoubleAttribute(x::kAttrEps2, p.eps2, p.eps2) ||
        !reader.GetDoubleAttribute(x::kAttrEps3, p.eps3, p.eps3) ||
        !reader.GetDoubleAttribute(x::kAttrEps4, p.eps4, p.eps4))
        return;
    if (network_->SetEpisParams(p) != kNoError) Fail("Invalid EPIS parameters");
}

// ---- observation costs ----

void XmlNetLoader::OnObservationCostNodeStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(vorne::xkvr::kAttrId, id);
    // The handle stays in currentNode_ because the end handler, which sees no attributes, needs it
    // to find the node again.
    currentNode_ = FindNodeHandle(id);
    if (currentNode_ == -1) {
        ReportBindingError("Invalid node identifier", id);
        return;
    }
    // Both lists are shared with the node definitions and the previous cost node. Anything left in
    // them would become extra parents or extra costs of this node.
    ClearParents();
    numberList_.clear();
}

// Handles one token of the cost list. The not-available word becomes kNotApplicableDouble instead
// of being skipped, so the costs after it keep their positions in the table.
void XmlNetLoader::OnCostText(IXmlReader& reader) {
    if (reader.GetCurrentFrame() == vorne::xkvr::kNotAvailable)
        numberList_.push_back(kNotApplicableDouble);
    else
        ParseDoubleToken(numberList_);
}

// Cost items gather in numberList_, while this handler reads numbers_, which OnDoubleListEnd
// fills. The arcs go in first, so the costs are set on a node that already has its cost parents.
void XmlNetLoader::OnObservationCostNodeEnd(IXmlReader&) {
    // A refused cost arc is reported and the costs are still handed over.
    AddParentArcs(KVR_network::kCostArc);
    KVR_node* node = network_->GetNode(currentNode_);
    KVR_nodeCost* cost = node ? node->GetCost() : nullptr;
    if (!cost || cost->SetCosts(numbers_) != kNoError) Fail("SetCosts failed");
    // The start handler empties numberList_ but not numbers_, so without this the next cost node
    // could be given these costs again.
    numbers_.CleanUp();
}

// ---- temporal part ----

void XmlNetLoader::OnDynamicStart(IXmlReader& reader) {
    // The count is only held here, and 0 passes the check below. OnDynamicEnd hands it to the
    // network after the temporal definitions inside the element have been read.
    if (!reader.GetIntAttribute(vorne::xkvr::kAttrNumSlices, sliceCount_, 0)) return;
    if (sliceCount_ < 0)
        Fail("Invalid slice count: " + std::to_string(sliceCount_) +
             ", non-negative integer expected");
}

void XmlNetLoader::OnDynamicEnd(IXmlReader&) {
    // The network keeps its count for a value below 1; the load goes on.
    network_->SetNumberOfSlices(sliceCount_);
}

// Fixes the node and the order that FinishTemporalDefinition works with at the end tag. The node
// must already be loaded and lie on the temporal plate, and the order must be at least 1.
void XmlNetLoader::OnTemporalDefinitionStart(IXmlReader& reader) {
    std::string id;
    reader.GetStringAttribute(vorne::xkvr::kAttrId, id);
    currentNode_ = FindNodeHandle(id);
    if (currentNode_ == -1) {
        ReportBindingError("Invalid node identifier", id);
        return;
    }
    if (network_->GetDynamicType(currentNode_) != kTemporalPlate) {
        ReportBindingError("Node is not part of temporal plate", id);
        return;
    }
    if (!reader.GetIntAttribute(vorne::xkvr::kAttrOrder, temporalOrder_, 1)) return;
    if (temporalOrder_ < 1) {
        Fail("Invalid temporal order: " + std::to_string(temporalOrder_) +
             ", positive value expected");
        return;
    }
    // The function word is an attribute, so it has to be read at the start tag. PrepareDefinition
    // does not touch adderFunction_, so the value survives until ApplyNoisyAdderDefinition uses
    // it. An invalid word is reported and the default function stays.
    if (KVR_nodePart::DefinitionTypeOf(network_, currentNode_) == kTypeNoisyAdder)
        ReadNoisyAdderFunction(reader);
    // Temporal definitions collect into the same members as the node definitions, so the data of
    // the element read before must go first.
    PrepareDefinition();
}

// The five temporal end handlers differ only in the type they pass. That type is compared with the
// node's own definition and then picks the apply step.
void XmlNetLoader::OnTemporalCptEnd(IXmlReader&) {
    FinishTemporalDefinition(kTypeCpt);
}

void XmlNetLoader::OnTemporalDeterministicEnd(IXmlReader&) {
    FinishTemporalDefinition(kTypeTruthTable);
}

void XmlNetLoader::OnTemporalNoisyMaxEnd(IXmlReader&) {
    FinishTemporalDefinition(kTypeNoisyMax);
}

void XmlNetLoader::OnTemporalNoisyAdderEnd(IXmlReader&) {
    FinishTemporalDefinition(kTypeNoisyAdder);
}

void XmlNetLoader::OnTemporalDemorganEnd(IXmlReader&) {
    FinishTemporalDefinition(kTypeDeMorgan);
}

// Turns the collected data into a temporal definition in a fixed order: check parents and type,
// add the arcs, look up the definition for this node and order, then apply the numbers to it. The
// node's own definition is only read.
void XmlNetLoader::FinishTemporalDefinition(int elementType) {
    if (parentHandles_.empty()) {
        Fail("No temporal parents specified");
        return;
    }
    KVR_node* node = network_->GetNode(currentNode_);
    KVR_nodeDefinition* own = node ? node->GetDefinition() : nullptr;
    // The element's name picks the apply step, which expects a definition of that kind: an
    // element of another kind than the node's definition is refused before anything changes.
    if (!own || own->GetType() != elementType) {
        Fail("Invalid temporal defintion type");
        return;
    }
    // Each listed parent gets an arc of the same order: two parents in an element of order 2 give
    // two arcs of order 2 into the node.
    for (int parent : parentHandles_) {
        if (network_->AddTemporalArc(parent, currentNode_, temporalOrder_) != kNoError) {
            Fail("AddTemporalArc failed");
            return;
        }
    }
    // The lookup comes after the arcs and goes by node and order, so elements of orders 1 and 2
    // for one node fill separate definitions.
    KVR_dynamicExtension* extension = network_->GetDynamicExtension();
    KVR_nodeDefinition* temporal =
        extension ? extension->GetTemporalDefinition(currentNode_, temporalOrder_) : nullptr;
    if (!temporal) {
        Fail("Temporal defintion not found");
        return;
    }
    // The node's own type already equals elementType, so this also ties the temporal definition to
    // the cast made in the chosen apply step.
    if (temporal->GetType() != own->GetType()) {
        Fail("Invalid temporal defintion type");
        return;
    }
    // The bool results are not needed here, since each apply step calls Fail itself before it
    // returns false.
    switch (elementType) {
        case kTypeCpt:
            ApplyProbabilities(*temporal);
            break;
        case kTypeTruthTable:
            // The temporal definition's outcome identifiers are generated; the node's own
            // ones (same count, same order) are those the file names.
            ApplyResultingStates(*temporal, *own);
            break;
        case kTypeNoisyMax:
            ApplyNoisyMaxDefinition(*temporal);
            break;
        case kTypeNoisyAdder:
            ApplyNoisyAdderDefinition(*temporal);
            break;
        case kTypeDeMorgan:
            ApplyDemorganDefinition(*temporal);
            break;
        default:
            break;
    }
}

// ---- cases ----

bool XmlNetLoader::IsEquationNode(int handle) const {
    return IsEquationType(KVR_nodePart::DefinitionTypeOf(network_, handle));
}

// Returns false only after calling Fail, so callers just leave. "12abc" gives 12 and passes; "0x"
// reads 0 with one of two characters used and fails, as does "abc", where nothing is used.
bool XmlNetLoader::GetInt64Attribute(IXmlReader& reader, const char* name, std::int64_t& value) {
    // An absent and an empty value both read 0, the default of both case times.
    std::string text;
    reader.GetStringAttribute(name, text);
    const size_t used = vorne::xkvr::ReadInt64Prefix(text.c_str(), value);
    // As the integer getter: a number other than 0 is taken with anything after it, a 0 must
    // be the whole value.
    if (value != 0 || used == text.size()) return true;
    Fail("Integer value expected for attribute '" + std::string(name) + "'");
    return false;
}

// A refused name leaves currentCase_ null. The handlers for the case's children test for that, so
// they never add to the case read before.
void XmlNetLoader::OnCaseStart(IXmlReader& reader) {
    std::string name;
    reader.GetStringAttribute(vorne::xkvr::kAttrName, name);
    currentCase_ = network_->AddCase(name.c_str());
    if (!currentCase_) {
        ReportBindingError("Duplicate case name", name);
        return;
    }
    std::string category;
    reader.GetStringAttribute(vorne::xkvr::kAttrCategory, category);
    currentCase_->SetCategory(category.c_str());
    std::int64_t modified = 0, created = 0;
    if (!GetInt64Attribute(reader, vorne::xkvr::kAttrModified, modified)) return;
    currentCase_->SetModified(modified);
    if (!GetInt64Attribute(reader, vorne::xkvr::kAttrCreated, created)) return;
    currentCase_->SetCreated(created);
}

void XmlNetLoader::OnCaseDescriptionEnd(IXmlReader& reader) {
    std::string text;
    reader.GetElementText(text);
    if (currentCase_) currentCase_->SetDescription(text.c_str());
}

// The node is looked up before currentCase_ is tested, so an unknown node is reported even inside
// a refused case.
void XmlNetLoader::OnEvidenceStart(IXmlReader& reader) {
    std::string nodeId, state;
    reader.GetStringAttribute(vorne::xkvr::kAttrNode, nodeId);
    reader.GetStringAttribute(vorne::xkvr::kAttrState, state);
    int slice = vorne::xkvr::kDefaultSlice;
    if (!reader.GetIntAttribute(vorne::xkvr::kAttrSlice, slice, vorne::xkvr::kDefaultSlice)) return;
    const int handle = FindNodeHandle(nodeId);
    if (handle == -1) {
        ReportBindingError("Invalid node identifier", nodeId);
        return;
    }
    if (!currentCase_) return;
    int result;
    // The state attribute has two readings: a number for an equation node, an outcome identifier
    // for other nodes.
    if (IsEquationNode(handle)) {
        double value = 0.0;
        if (!reader.GetDoubleAttribute(vorne::xkvr::kAttrState, value, 0.0)) return;
        result = currentCase_->AddContinuousEvidence(handle, value);
    } else {
        KVR_node* node = network_->GetNode(handle);
        KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
        // Utility nodes keep no outcome list, so no state names one of theirs.
        KVR_idArray* outcomes = definition ? definition->GetOutcomesNames() : nullptr;
        const int outcome = outcomes ? outcomes->FindPosition(state.c_str()) : -1;
        if (outcome < 0) {
            ReportBindingError("Invalid outcome identifier", state);
            return;
        }
        // A negative slice means evidence without a slice; slice 0 already counts as temporal
        // evidence.
        result = slice < 0 ? currentCase_->AddEvidence(handle, outcome)
                           : currentCase_->AddTemporalEvidence(handle, outcome, slice);
    }
    if (result != kNoError)
        Fail("Evidence '" + state + "' of node '" + nodeId + "' cannot be added.");
}

// An unknown node reaches AddTarget as handle -1 and is judged by the status returned. A missing
// case, an unknown node and a refused target share one message.
void XmlNetLoader::OnCaseTargetStart(IXmlReader& reader) {
    std::string nodeId;
    reader.GetStringAttribute(vorne::xkvr::kAttrNode, nodeId);
    if (!currentCase_ || currentCase_->AddTarget(FindNodeHandle(nodeId)) != kNoError)
        ReportBindingError("Can't add target node", nodeId);
}
