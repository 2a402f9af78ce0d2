/*
 * Joins a node's state identifiers, held in states_, to the element table of KVR_defHybrid, whose
 * elements depend on the number of states. Edits go through states_, which applies kStateRules;
 * inserting, removing and reordering also pass an ElementStates adapter so that the elements
 * follow. Readiness and consistency of the node are those of the identifiers.
 */
#include "definitions/hybrid/def_dchild_hparent.h"

#include "core/base/status_codes.h"

namespace {

const vorne::OutcomeRules kStateRules = {
    "State",  // generatedName
    2,        // fewestCount: a discrete node has two states at least
    false,    // raiseToFewest
    nullptr,  // fitsTables: the states index no table of this node
    false,    // checkNamedCount
    false,    // namesAfterCount
    false,    // renameExactly
};

}  // namespace

// The elements hear of every state edit before the identifiers change, so that their state
// count and the identifiers never part.
class KVR_defDchildHparent::ElementStates final : public vorne::OutcomeData {
  public:
    explicit ElementStates(HelementTable& table) : table_(table) {}
    int Insert(int pos) override { return table_.StateInserted(pos); }
    int Remove(int pos) override { return table_.StateRemoved(pos); }
    int Reorder(const KVR_intArray& order) override { return table_.StatesReordered(order); }

  private:
    HelementTable& table_;
};

KVR_defDchildHparent::KVR_defDchildHparent(int handle, KVR_network* net)
    : KVR_defHybrid(handle, net), states_(kStateRules) {
    states_.Ids().Add("state0");
    states_.Ids().Add("state1");
    // The base constructor built the table before states_ existed, so the elements learn the count
    // of two only here.
    GetElementTable().SetNumberOfStates(states_.Count());
    KVR_defDchildHparent::CheckReadiness(0);
}

KVR_defDchildHparent::KVR_defDchildHparent(const KVR_defDchildHparent& other)
    : KVR_defHybrid(other), states_(kStateRules) {
    // Converting has to wait for this constructor: during the base one, the virtual TakeOwnMembers
    // would not yet reach this class and the identifiers would be left behind.
    if (other.IsReady() && ConvertContent(other) == kNoError) FinishConversion(false);
    KVR_defDchildHparent::CheckReadiness(0);
}

int KVR_defDchildHparent::CheckReadiness(int deep) {
    KVR_idArray& ids = states_.Ids();
    // A shallow check takes the readiness the identifiers already report; a deep one has them
    // check again first.
    if (deep) ids.CheckReadiness(deep);
    SetReadyBit(ids.IsReady());
    return kNoError;
}

int KVR_defDchildHparent::CheckConsistency(int deep) {
    KVR_idArray& ids = states_.Ids();
    ids.CheckConsistency(deep);
    SetConsistentBit(ids.IsConsistent());
    return kNoError;
}

int KVR_defDchildHparent::TakeOwnMembers(const KVR_defHybrid& source) {
    const auto& other = static_cast<const KVR_defDchildHparent&>(source);
    return states_.Ids().Assign(other.states_.Ids());
}

// A new name leaves the number and order of states alone, so the elements need not be told.
int KVR_defDchildHparent::RenameState(int i, const char* name) {
    return states_.Rename(*this, i, name);
}

int KVR_defDchildHparent::RenameStates(const KVR_stringArray& names) {
    return states_.RenameAll(*this, names);
}

int KVR_defDchildHparent::AddState(const char* name) {
    return states_.Add(*this, name);
}

int KVR_defDchildHparent::InsertState(int pos, const char* name) {
    ElementStates elements(GetElementTable());
    return states_.Insert(*this, &elements, pos, name);
}

// The adapter lives only for this call and refers to the node's own table.
int KVR_defDchildHparent::RemoveState(int pos) {
    ElementStates elements(GetElementTable());
    return states_.Remove(*this, &elements, pos);
}

int KVR_defDchildHparent::ChangeOrderOfStates(const KVR_intArray& order) {
    ElementStates elements(GetElementTable());
    return states_.Reorder(*this, &elements, order);
}

int KVR_defDchildHparent::SetNumberOfStates(int n) {
    return states_.SetCount(*this, n);
}

// The refusals all come before SetNames, so a refused call changes no state; a list of one name,
// for example, gives kOutOfRange.
int KVR_defDchildHparent::SetStates(const KVR_stringArray& names) {
    if (!names.IsReady()) return kNotReady;
    if (vorne::HasChildren(*this)) return kNodeHasChildren;
    if (names.NumItems() < kStateRules.fewestCount) return kOutOfRange;
    return states_.SetNames(*this, names);
}

int KVR_defDchildHparent::MakeUniqueStateId(std::string& out) {
    return states_.Ids().MakeUniqueId("State", states_.Count(), out);
}
