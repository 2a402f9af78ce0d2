/*
 * Builds, copies, retypes and clears the parts that make up one network node. The definition and
 * the value come from the type factory, while the cost table and the extra definition wait behind
 * a due flag until their getters are called. Readiness and consistency are derived from the
 * record, the definition and the value, so the node's bits are current only after CheckReadiness
 * or CheckConsistency has run again. A type change keeps a fixed order: new parts, takeover from
 * the old ones, removal of parents that no longer fit, readiness, and last the notice to the
 * network.
 */
#include "core/node/node.h"

#include "core/base/error_log.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/network/type_factory.h"
#include "core/node/extra_definition.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/values/node_value.h"

KVR_node::KVR_node(int type, int handle, KVR_network* network) : handle_(handle) {
    SetFlags(kConsistent);
    if (!network) return;
    network_ = network;
    info_.reset(new (std::nothrow) KVR_nodeInfo());
    if (info_) info_->GetHeader().SetOwner(this);
    CreateDefinition(type);
    CreateValue(type);
    // Only marks the table as wanted; GetCost builds it later from the cost arcs as they are then.
    costDue_ = true;
    CheckReadiness(0);
}

KVR_node::KVR_node(const KVR_node& other) : KVR_object(other) {
    SetFlags(kConsistent);
    if (!other.IsReady()) return;
    network_ = other.network_;
    handle_ = other.handle_;
    submodel_ = other.submodel_;
    if (other.info_) {
        info_.reset(new (std::nothrow) KVR_nodeInfo(*other.info_));
        if (info_) info_->GetHeader().SetOwner(this);
    }
    CopyDefinition(other.definition_.get());
    CopyValue(other.value_.get());
    if (other.cost_) {
        cost_.reset(new (std::nothrow) KVR_nodeCost(*other.cost_));
        if (cost_) cost_->SetHandle(network_, handle_);
    }
    // A source that has not made its table yet passes the flag on and the copy makes its own
    // later; a source that has made it passes false along with the copied table.
    costDue_ = other.costDue_;
    if (other.extra_) {
        extra_.reset(new (std::nothrow) KVR_extraDefinition(*other.extra_));
        if (extra_) extra_->SetHandle(network_, handle_);
    }
    extraDue_ = other.extraDue_;
    CheckReadiness(0);
}

KVR_node::~KVR_node() = default;

int KVR_node::CleanUp(int deep) {
    if (deep) {
        if (info_) info_->CleanUp(1);
        if (definition_) definition_->CleanUp(1);
        if (value_) value_->CleanUp(1);
        if (cost_) cost_->CleanUp(1);
        if (extra_) extra_->CleanUp(1);
    }
    info_.reset();
    definition_.reset();
    value_.reset();
    cost_.reset();
    extra_.reset();
    // With the flags down the getters answer null on a cleaned node instead of making new parts
    // for it.
    costDue_ = extraDue_ = false;
    return CheckReadiness(0);
}

int KVR_node::CheckReadiness(int deep) {
    // Without deep, the bits the parts already hold are read as they stand; with it, each part
    // judges itself first. The cost table and the extra definition stay out of the test, so
    // leaving them unmade does not make a node unready.
    if (deep) {
        if (info_) info_->CheckReadiness(1);
        if (definition_) definition_->CheckReadiness(1);
        if (value_) value_->CheckReadiness(1);
    }
    SetReadyBit(info_ && definition_ && value_ && info_->IsReady() && definition_->IsReady() &&
                value_->IsReady());
    return 0;
}

int KVR_node::CheckConsistency(int deep) {
    if (deep) {
        if (info_) info_->CheckConsistency(1);
        if (definition_) definition_->CheckConsistency(1);
        if (value_) value_->CheckConsistency(1);
    }
    SetConsistentBit(info_ && definition_ && value_ && info_->IsConsistent() &&
                     definition_->IsConsistent() && value_->IsConsistent());
    return 0;
}

KVR_header* KVR_node::Header() const {
    return info_ ? &info_->GetHeader() : nullptr;
}

bool KVR_node::AgreesToIdChange(const char* oldId, const char* newId) {
    // Without a network there is nothing to compare the identifier with, so the change is
    // accepted.
    return !network_ || network_->CheckIdChange(handle_, oldId, newId);
}

const char* KVR_node::GetId() const {
    return info_ ? info_->GetHeader().GetId() : nullptr;
}

int KVR_node::SetId(const char* id) {
    return info_ ? info_->GetHeader().SetId(id) : kNotReady;
}

int KVR_node::GetType() const {
    return definition_ ? definition_->GetType() : 0;
}

KVR_intArray* KVR_node::GetParents() const {
    return network_ ? network_->GetParents(handle_, KVR_network::kNormalArc) : nullptr;
}

// Null without a network. Copy the list before doing anything that may edit arcs, as
// CheckParentsOfTypeChange does.
KVR_intArray* KVR_node::GetChildren() const {
    return network_ ? network_->GetChildren(handle_, KVR_network::kNormalArc) : nullptr;
}

// Both tests come before the first assignment, so a refused network leaves the node and its parts
// on the old one. Parts made later take network_ at that time and need no call here.
int KVR_node::SetNetwork(KVR_network* net) {
    if (!net) return kOutOfRange;
    if (!net->IsReady()) return kNotReady;
    network_ = net;
    if (definition_) definition_->SetNetwork(net);
    if (value_) value_->SetNetwork(net);
    if (cost_) cost_->SetNetwork(net);
    if (extra_) extra_->SetNetwork(net);
    return 0;
}

int KVR_node::CreateDefinition(int type) {
    definition_.reset();
    if (type == kTypeNone) return 0;
    KVR_nodeDefinition* made = nullptr;
    int status = KVR_typeFactory::CreateDefinition(type, handle_, network_, made);
    // The pointer is taken over before the status is looked at, so whatever the factory handed out
    // has an owner on the error path too.
    definition_.reset(made);
    if (status) return status;
    // An extra definition that exists survives a new definition. Raising the flag beside it would
    // make GetExtraDefinition replace it and lose the attributes already set.
    if (!extra_) extraDue_ = true;
    return 0;
}

int KVR_node::CreateValue(int type) {
    value_.reset();
    if (type == kTypeNone) return 0;
    KVR_nodeValue* made = nullptr;
    int status = KVR_typeFactory::CreateValue(type, handle_, network_, made);
    value_.reset(made);
    return status;
}

int KVR_node::CopyDefinition(KVR_nodeDefinition* src) {
    // Tested before the old definition is dropped: a source that is not ready changes nothing,
    // whereas a null source empties the slot and answers 0.
    if (src && !src->IsReady()) return kNotReady;
    definition_.reset();
    if (!src || src->GetType() == kTypeNone) return 0;
    KVR_nodeDefinition* made = nullptr;
    int status = KVR_typeFactory::CopyDefinition(*src, made);
    definition_.reset(made);
    if (status) return status;
    // The source may belong to another node, so the copy is tied to this node's network and
    // handle.
    definition_->SetHandle(network_, handle_);
    return 0;
}

int KVR_node::CopyValue(KVR_nodeValue* src) {
    if (src && !src->IsReady()) return kNotReady;
    value_.reset();
    if (!src || src->GetType() == kTypeNone) return 0;
    KVR_nodeValue* made = nullptr;
    int status = KVR_typeFactory::CopyValue(*src, made);
    value_.reset(made);
    if (status) return status;
    value_->SetHandle(network_, handle_);
    return 0;
}

int KVR_node::CreateExtraDefinition() {
    if (!extra_) extra_.reset(new (std::nothrow) KVR_extraDefinition(handle_, network_));
    // Lowered so that the getter does not replace the object made here.
    extraDue_ = false;
    return extra_ ? 0 : kOutOfMemory;
}

KVR_nodeCost* KVR_node::GetCost() const {
    if (costDue_) {
        // Lowered before the allocation, so it is tried once; if it fails, later calls answer
        // null.
        costDue_ = false;
        cost_.reset(new (std::nothrow) KVR_nodeCost(handle_, network_));
    }
    return cost_.get();
}

KVR_extraDefinition* KVR_node::GetExtraDefinition() const {
    if (extraDue_) {
        extraDue_ = false;
        extra_.reset(new (std::nothrow) KVR_extraDefinition(handle_, network_));
    }
    return extra_.get();
}

// Answers 0 even when no new part could be made; the lowered ready bit is what shows that. Asking
// for the present type does nothing and sends no notice.
int KVR_node::ChangeType(int type) {
    int oldType = GetType();
    if (oldType == type) return 0;
    // The new parts are made while the old ones still exist, so that they can take over from
    // them; only then are the old ones deleted.
    std::unique_ptr<KVR_nodeDefinition> oldDefinition = std::move(definition_);
    std::unique_ptr<KVR_nodeValue> oldValue = std::move(value_);
    CreateDefinition(type);
    CreateValue(type);
    if (definition_ && oldDefinition) definition_->ConvertFrom(oldDefinition.get());
    if (value_ && oldValue) value_->CopyFrom(oldValue.get());
    oldDefinition.reset();
    oldValue.reset();
    // The node's own parents may not suit the new type, and the node may no longer suit its
    // children as a parent, so both sides are tested.
    CheckParentsOfTypeChange(1);
    // A type without a class leaves the node without definition: it must read as not ready,
    // so that the network's next readiness check removes it.
    CheckReadiness(0);
    // The old type is handed over because GetType already answers the new one.
    if (network_) network_->OnDefinitionTypeChanged(handle_, oldType);
    return 0;
}

int KVR_node::ChangeTypeByName(const char* keyword) {
    return ChangeType(TypeFromName(keyword));
}

int KVR_node::TypeFromName(const char* keyword) {
    return KVR_typeFactory::TypeFromName(keyword);
}

int KVR_node::CheckParentsOfTypeChange(int withChildren) {
    // The children are taken first: dropping a parent edits the lists being walked.
    KVR_intArray children;
    if (withChildren && network_)
        children = *network_->GetChildren(handle_, KVR_network::kNormalArc);
    if (definition_) definition_->RemoveInvalidParents();
    if (!network_) return 0;
    for (int i = 0; i < children.NumItems(); ++i) {
        KVR_node* child = network_->GetNode(children[i]);
        // The status is not used: a definition class that keeps the base answer has no parents to
        // drop here, and the walk must still reach the remaining children.
        if (child && child->GetDefinition()) child->GetDefinition()->RemoveInvalidParents();
    }
    return 0;
}

int KVR_node::SetSubmodel(int submodelHandle) {
    KVR_submodelHandler* handler = network_ ? network_->GetSubmodelHandler() : nullptr;
    if (!handler || submodelHandle < 0) return kOutOfRange;
    // The submodel is looked up with the main bit set, whether or not the caller passed it: 3 and
    // 0x4003 both look up 0x4003. What is stored is the handle as given.
    int index = submodelHandle & ~kMainSubmodel;
    if (!handler->GetSubmodel(index | kMainSubmodel)) return kOutOfRange;
    submodel_ = submodelHandle;
    return 0;
}

int KVR_node::SetSubmodelById(const char* id) {
    if (!id) return kOutOfRange;
    KVR_submodelHandler* handler = network_ ? network_->GetSubmodelHandler() : nullptr;
    // A missing handler is turned into a negative handle, so it is reported in the same way as an
    // unknown identifier.
    int handle = handler ? handler->FindSubmodel(id) : kOutOfRange;
    if (handle < 0)
        return KVR_errorLog::Instance()->ReportError(kIllegalIdentifier, "Unknown submodel");
    return SetSubmodel(handle);
}

void KVR_node::InitScreenInfo() {
    KVR_submodelHandler* handler = network_ ? network_->GetSubmodelHandler() : nullptr;
    if (!handler || !info_) return;
    info_->GetScreenInfo().MergeUnset(handler->GetDefaultNodeScreenInfo());
}
