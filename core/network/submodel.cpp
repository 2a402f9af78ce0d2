/*
 * Keeps a network's display tree in one flat table, where each used entry owns a submodel and
 * links upward by its parent's index. Entries are not moved to other positions, so an index, and
 * the handle made from it, stays good until the table is cleared, cleaned up or copied over.
 * Callers' handles are turned into indices on the way in and back on the way out, with negative
 * statuses passing through. Identifier lookups go through a lazily updated index, fed by the
 * submodels when their headers change. A network must be set by Init or SetNetwork before
 * submodels can be added or moved.
 */
#include "core/network/submodel.h"

#include <cstring>
#include <new>

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"

// ---------------------------------------------------------------------------------------------
// KVR_submodel

KVR_submodel::KVR_submodel() {
    SetFlags(kConsistent);
    SetReady();
    header_.SetOwner(this);
}

// The handler is asked before the change is noted, and this order matters: MayTakeId runs a
// lookup, which files all noted entries and empties the list. A note made earlier would be used up
// while the header still held the old text. A null newId skips the question but is noted too.
bool KVR_submodel::AgreesToIdChange(const char*, const char* newId) {
    if (!handler_) return true;
    if (newId && !handler_->MayTakeId(index_, newId)) return false;
    handler_->NoteIdChange(index_);
    return true;
}

// The copy starts filed under no handler, whatever holds the source; whoever stores it must call
// FileUnder. If the source is not ready, CopyFrom changes nothing and the defaults remain.
KVR_submodel::KVR_submodel(const KVR_submodel& other) : KVR_submodel() {
    CopyFrom(other);
}

// The parts are brought up to date on a deep call, but their answers do not count: a submodel is
// ready in either case.
int KVR_submodel::CheckReadiness(int deep) {
    if (deep) {
        header_.CheckReadiness(deep);
        screenInfo_.CheckReadiness(deep);
        windowPosition_.CheckReadiness(deep);
    }
    SetReady();
    return kNoError;
}

int KVR_submodel::CopyFrom(const KVR_submodel& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    header_.Assign(other.header_);
    screenInfo_.Assign(other.screenInfo_);
    windowPosition_.Assign(other.windowPosition_);
    backgroundColor_ = other.backgroundColor_;
    return CheckReadiness(1);
}

// ---------------------------------------------------------------------------------------------
// KVR_submodelHandler: life cycle

namespace {

// The look shared by the main submodel and the new nodes; they differ in the border.
void SetStandardLook(KVR_screenInfo& info, int borderThickness) {
    info.GetPosition().SetWidth(76);
    info.GetPosition().SetHeight(36);
    info.SetColor(0xF7F6E5);
    info.SetSelColor(0xBBBBBB);
    info.SetFont(1);
    info.SetFontColor(0);
    info.SetBorderThickness(borderThickness);
    info.SetBorderColor(0xBB0000);
    // Bits already set are kept and the default ones added, then bit 4 is cleared last, so it ends
    // up off even if it was set before.
    info.SetArcFlags((info.GetArcFlags() | KVR_screenInfo::kDefaultArcFlags) & ~4);
}

}  // namespace

// Init without a network still builds the main submodel, but leaves the handler not ready, so
// AddIndex refuses until a network is set.
KVR_submodelHandler::KVR_submodelHandler() {
    SetFlags(kConsistent);
    Init(nullptr);
}

KVR_submodelHandler::~KVR_submodelHandler() {
    KVR_submodelHandler::CleanUp(0);
}

// The index is rebuilt after the entries are gone, so it finds nothing to file and merely drops
// the old identifiers and pending notes. The argument has no effect here.
int KVR_submodelHandler::CleanUp(int) {
    entries_.clear();
    entries_.shrink_to_fit();
    RebuildIdIndex();
    freeFrom_ = 0;
    network_ = nullptr;
    growBy_ = kDefaultGrowBy;
    return CheckReadiness(0);
}

int KVR_submodelHandler::CheckReadiness(int deep) {
    if (deep) {
        for (Entry& entry : entries_)
            if (entry.submodel) entry.submodel->CheckReadiness(deep);
        defaultNodeScreen_.CheckReadiness(deep);
        defaultSubmodelScreen_.CheckReadiness(deep);
    }
    SetReadyBit(!entries_.empty() && network_ != nullptr);
    return kNoError;
}

// The network is stored after CleanUp, which sets it to null. The single entry made here is filled
// by CreateMainSubmodel; the handler turns ready at the end, and only if net is not null.
int KVR_submodelHandler::Init(KVR_network* net) {
    CleanUp(1);
    network_ = net;
    try {
        entries_.resize(1);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    int status = CreateMainSubmodel();
    if (status) return status;
    CheckReadiness(1);
    return kNoError;
}

int KVR_submodelHandler::CreateMainSubmodel() {
    if (entries_.empty()) return kNotReady;
    Entry& main = entries_[0];
    main.submodel.reset(new (std::nothrow) KVR_submodel);
    if (!main.submodel) {
        main.parent = kFreeEntry;
        freeFrom_ = 0;
        return kOutOfMemory;
    }
    // Filing comes before SetId so that the header's change reaches this handler as entry 0, which
    // may take an identifier even when a node has it.
    main.submodel->FileUnder(this, 0);
    main.parent = kNoParent;
    // During Init the handler is not ready, so the first candidate, "Sub0", is taken without a
    // search.
    std::string id = MakeDefaultId(0);
    int status = main.submodel->GetHeader().SetId(id.c_str());
    if (!status) status = main.submodel->GetHeader().SetName(id.c_str());
    if (status) return status;
    return SetDefaultScreen();
}

// The main submodel's look also becomes the pattern for later submodels, with border 3, while new
// nodes get border 1. Calling this again overwrites changes made to either default.
int KVR_submodelHandler::SetDefaultScreen() {
    KVR_submodel* main = entries_.empty() ? nullptr : entries_[0].submodel.get();
    if (main) {
        SetStandardLook(main->GetScreenInfo(), 3);
        main->SetBackgroundColor(0xFFFFFF);
        defaultSubmodelScreen_.Assign(main->GetScreenInfo());
    } else {
        SetStandardLook(defaultSubmodelScreen_, 3);
    }
    SetStandardLook(defaultNodeScreen_, 1);
    return kNoError;
}

// The network is kept, so a ready handler stays ready. The index is rebuilt after the new main
// submodel exists, to forget the deleted submodels' identifiers.
int KVR_submodelHandler::Clear() {
    for (Entry& entry : entries_) {
        entry.submodel.reset();
        entry.parent = kFreeEntry;
        entry.children = 0;
    }
    freeFrom_ = 0;
    int status = CreateMainSubmodel();
    RebuildIdIndex();
    CheckReadiness(0);
    return status;
}

// Entries are copied position by position, gaps included, so a handle names the matching submodel
// in both handlers. CleanUp drops the network, so the result is not ready until SetNetwork is
// called.
int KVR_submodelHandler::CopyFrom(const KVR_submodelHandler& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return kNoError;
    CleanUp(1);
    growBy_ = other.growBy_;
    defaultNodeScreen_.Assign(other.defaultNodeScreen_);
    try {
        entries_.resize(other.entries_.size());
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& source = other.entries_[i];
        if (!source.submodel) continue;
        entries_[i].submodel.reset(new (std::nothrow) KVR_submodel(*source.submodel));
        if (!entries_[i].submodel) {
            CleanUp(1);
            return kOutOfMemory;
        }
        // The copy took its identifier while it had no handler, so no note was made of it; the
        // rebuild after the loop is what files it.
        entries_[i].submodel->FileUnder(this, static_cast<int>(i));
        entries_[i].parent = source.parent;
        entries_[i].children = source.children;
    }
    RebuildIdIndex();
    freeFrom_ = 0;
    CheckReadiness(0);
    return kNoError;
}

void KVR_submodelHandler::SetNetwork(KVR_network* net) {
    network_ = net;
    CheckReadiness(0);
}

// ---------------------------------------------------------------------------------------------
// KVR_submodelHandler: the tree

bool KVR_submodelHandler::IsUsedIndex(int i) const {
    // Negative values such as kOutOfRange or kNoParent answer false, so callers can pass a status
    // or a parent link without testing it first.
    return i >= 0 && i < GetNumberOfEntries() && entries_[i].submodel != nullptr;
}

int KVR_submodelHandler::AddIndex(int parentIndex, const char* id) {
    if (!IsReady()) return kNotReady;
    if (!IsUsedIndex(parentIndex)) return kOutOfRange;
    // Index -1 matches no holder, so an identifier in use by any submodel or node is refused
    // before the table is touched.
    if (id && !MayTakeId(-1, id)) return kOutOfRange;
    int index = FindFreeEntry();
    // With no free entry the new one goes just past the end, and the table grows. After Init it
    // has 1 entry, so the first call gets index 1 and the table grows to 11.
    if (index < 0) index = GetNumberOfEntries();
    // Entry 0 is the main submodel; the others are bounded so that every handle stays apart.
    if (index > vorne::kMaxSubmodels) return kOutOfRange;
    if (index == GetNumberOfEntries()) {
        int status = Grow();
        if (status) return status;
    }
    // This reference must be taken after Grow, since resizing can move the entries and leave an
    // earlier reference dangling.
    Entry& entry = entries_[index];
    entry.submodel.reset(new (std::nothrow) KVR_submodel);
    if (!entry.submodel) return kOutOfMemory;
    entry.submodel->FileUnder(this, index);
    entry.parent = parentIndex;
    entry.children = 0;
    ++entries_[parentIndex].children;
    // Declared outside the block because id may point into it until SetName below has run.
    std::string defaultId;
    if (!id) {
        defaultId = MakeDefaultId(index);
        id = defaultId.c_str();
    }
    // An illegal identifier is logged by SetId and not stored; the submodel stays, named.
    entry.submodel->GetHeader().SetId(id);
    entry.submodel->GetHeader().SetName(id);
    entry.submodel->GetScreenInfo().Assign(defaultSubmodelScreen_);
    return index;
}

// Handle 0x4000 becomes parent index 0, and a new index 5 comes back as 0x4005. A negative status
// from AddIndex is returned as it is.
int KVR_submodelHandler::AddSubmodel(int parentHandle, const char* id) {
    return HandleOf(AddIndex(IndexOf(parentHandle), id));
}

KVR_submodel* KVR_submodelHandler::GetSubmodel(int handle) const {
    int i = IndexOf(handle);
    return IsUsedIndex(i) ? entries_[i].submodel.get() : nullptr;
}

int KVR_submodelHandler::GetParent(int handle) const {
    int i = IndexOf(handle);
    if (!IsUsedIndex(i)) return kOutOfRange;
    return Parent(i) == kNoParent ? kNoParent : HandleOf(Parent(i));
}

int KVR_submodelHandler::GetFirstIndex() const {
    if (!IsReady()) return kOutOfRange;
    for (int i = 0; i < GetNumberOfEntries(); ++i)
        if (IsUsedIndex(i)) return i;
    return kOutOfRange;
}

// The given entry must still be in use, and a negative answer ends the walk. Indices ascend but
// may have gaps.
int KVR_submodelHandler::GetNextIndex(int i) const {
    if (!IsReady()) return kNotReady;
    if (!IsUsedIndex(i)) return kOutOfRange;
    for (int j = i + 1; j < GetNumberOfEntries(); ++j)
        if (IsUsedIndex(j)) return j;
    return kOutOfRange;
}

// Reads the identifiers now, when the headers have stored their new text. An entry renamed twice
// since the last lookup is listed twice and simply filed twice under its final identifier. This
// changes mutable members, so even const lookups must not run at the same time in several threads.
void KVR_submodelHandler::SyncIdIndex() const {
    for (int i : pendingIds_) idIndex_.Set(i, IsUsedIndex(i) ? entries_[i].submodel->GetId() : nullptr);
    pendingIds_.clear();
}

void KVR_submodelHandler::RebuildIdIndex() const {
    pendingIds_.clear();
    idIndex_.Clear();
    for (int i = 0; i < GetNumberOfEntries(); ++i)
        if (IsUsedIndex(i)) idIndex_.Set(i, entries_[i].submodel->GetId());
}

// A hit is trusted only if the entry's own text still matches; otherwise the index is rebuilt
// once. A miss is answered at once, without a rebuild.
int KVR_submodelHandler::LookUp(const char* id) const {
    SyncIdIndex();
    int i = idIndex_.Lowest(id);
    if (i < 0) return -1;
    const char* own = IsUsedIndex(i) ? entries_[i].submodel->GetId() : nullptr;
    if (own && std::strcmp(own, id) == 0) return i;
    // An identifier changed without a word (a header cleaned up directly): file every entry
    // anew and answer from the fresh index.
    RebuildIdIndex();
    return idIndex_.Lowest(id);
}

int KVR_submodelHandler::FindIndex(const char* id) const {
    if (!IsReady()) return kNotReady;
    if (!id) return kOutOfRange;
    int i = LookUp(id);
    return i >= 0 ? i : kOutOfRange;
}

// There are three answers, so compare with 1: kNotReady would also count as true in a plain
// condition.
int KVR_submodelHandler::IdExists(const char* id) const {
    if (!IsReady()) return kNotReady;
    return id && FindIndex(id) >= 0 ? 1 : 0;
}

// Everything is allowed while the handler is not ready, which lets Init name the main submodel. An
// entry may take its own identifier again: if entry 4 holds it, index 4 passes and index 7 is
// refused.
bool KVR_submodelHandler::MayTakeId(int index, const char* id) const {
    if (!IsReady() || !id) return true;
    const int holder = LookUp(id);
    if (holder >= 0 && holder != index) return false;
    return index == 0 || !network_ || network_->FindNode(id) < 0;
}

bool KVR_submodelHandler::NamesOtherSubmodel(const char* id) const {
    if (!IsReady() || !id) return false;
    const int i = LookUp(id);
    // LookUp gives the lowest holder. Above 0 it is already another submodel; at 0 the main one
    // may hide a second holder, so the index is asked again.
    return i > 0 || (i == 0 && idIndex_.UsedByOther(id, 0));
}

std::string KVR_submodelHandler::MakeDefaultId(int start) const {
    // Only a definite 1 counts as taken: a handler that is not ready answers kNotReady, and
    // treating that as "taken" would count for ever.
    for (long long n = start;; ++n) {
        std::string id = "Sub" + std::to_string(n);
        if (IdExists(id.c_str()) != 1) return id;
    }
}

void KVR_submodelHandler::MakeDefaultId(char* out, int start) const {
    if (!out) return;
    std::string id = MakeDefaultId(start);
    std::memcpy(out, id.c_str(), id.size() + 1);
}

// Appends direct children only, in ascending order, and leaves what out already held.
int KVR_submodelHandler::GetChildIndices(int i, KVR_intArray& out) const {
    if (!IsReady()) return kNotReady;
    if (!IsUsedIndex(i)) return kOutOfRange;
    for (int j = 0; j < GetNumberOfEntries(); ++j) {
        if (IsUsedIndex(j) && Parent(j) == i) {
            int status = out.Add(j);
            if (status) return status;
        }
    }
    return kNoError;
}

int KVR_submodelHandler::GetChildSubmodels(int handle, KVR_intArray& out) const {
    int before = out.NumItems();
    int status = GetChildIndices(IndexOf(handle), out);
    if (status) return status;
    // Only the items appended here are turned into handles. If out held 2 items and 3 children
    // were found, positions 2 to 4 change and the answer is 3.
    for (int k = before; k < out.NumItems(); ++k) out[k] = HandleOf(out[k]);
    return out.NumItems() - before;
}

int KVR_submodelHandler::GetAllSubmodels(KVR_intArray& out) const {
    out.Flush();
    if (!IsUsedIndex(0)) return kNoError;
    // Collecting the child lists in one pass spares a scan of the whole table for each submodel.
    // If 1 and 3 lie under 0, and 2 under 1, the order is 0, 1, 3, 2.
    std::vector<std::vector<int>> children(entries_.size());
    for (int j = 1; j < GetNumberOfEntries(); ++j)
        if (IsUsedIndex(j) && IsUsedIndex(Parent(j))) children[Parent(j)].push_back(j);
    // Level by level; each entry is placed once even if the parent links were ever to loop.
    std::vector<char> placed(entries_.size(), 0);
    std::vector<int> level{0};
    placed[0] = 1;
    while (!level.empty()) {
        std::vector<int> next;
        for (int i : level) {
            if (out.Add(HandleOf(i))) return kOutOfMemory;
            for (int j : children[i]) {
                if (placed[j]) continue;
                placed[j] = 1;
                next.push_back(j);
            }
        }
        level.swap(next);
    }
    return kNoError;
}

// The walk starts at the parent, so a submodel is not its own descendant. It ends at the main
// submodel, whose parent kNoParent is not a used index.
int KVR_submodelHandler::IsDescendant(int i, int j) const {
    if (!IsReady()) return kNotReady;
    if (!IsUsedIndex(i) || !IsUsedIndex(j)) return kOutOfRange;
    // The chain is at most as long as the table; the bound guards against a looping chain.
    int p = Parent(i);
    for (int steps = 0; steps < GetNumberOfEntries() && IsUsedIndex(p); ++steps) {
        if (p == j) return 1;
        p = Parent(p);
    }
    return 0;
}

int KVR_submodelHandler::MoveIndex(int i, int newParent) {
    if (!IsReady()) return kNotReady;
    if (!IsUsedIndex(i) || !IsUsedIndex(newParent)) return kOutOfRange;
    if (Parent(i) == kNoParent || newParent == i) return kOutOfRange;
    // Refuses a loop: if 2 lies under 1, moving 1 under 2 would cut both off from the main
    // submodel. Without children there is nothing to walk, so the child counts must stay exact.
    if (entries_[i].children > 0 && IsDescendant(newParent, i) == 1) return kOutOfRange;
    if (IsUsedIndex(Parent(i))) --entries_[Parent(i)].children;
    entries_[i].parent = newParent;
    ++entries_[newParent].children;
    return kNoError;
}

int KVR_submodelHandler::FindFreeEntry() const {
    // Entries are freed only wholesale (Clear, CleanUp, CopyFrom), which start the search
    // over, so each entry is passed once between them.
    for (int i = freeFrom_; i < GetNumberOfEntries(); ++i) {
        if (!entries_[i].submodel) {
            // The search stays on this entry, not the one after it, because it is still free: if
            // the caller cannot allocate the submodel, the next search must find it again.
            freeFrom_ = i;
            return i;
        }
    }
    freeFrom_ = GetNumberOfEntries();
    return kOutOfRange;
}

// New entries start out free. The submodels themselves stay where they are in memory, so pointers
// from GetSubmodel survive; references to entries do not.
int KVR_submodelHandler::Grow() {
    try {
        entries_.resize(entries_.size() + static_cast<size_t>(growBy_));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    CheckReadiness(0);
    return kNoError;
}

int KVR_submodelHandler::GetNodesInIndex(int i, KVR_intArray& out) const {
    if (!IsReady()) return kNotReady;
    if (!IsUsedIndex(i)) return kOutOfRange;
    // Being ready guarantees that network_ is not null. Nodes store a submodel handle, so it is
    // converted before the comparison; only nodes directly in this submodel are appended.
    for (int h = network_->GetFirstNode(); h >= 0;) {
        KVR_node* node = network_->GetNode(h);
        if (node && IndexOf(node->GetSubmodel()) == i) {
            int status = out.Add(h);
            if (status) return status;
        }
        int next = network_->GetNextNode(h);
        if (next <= h) break;  // handles ascend; anything else ends the walk
        h = next;
    }
    return kNoError;
}

int KVR_submodelHandler::GetNodesInSubmodel(int handle, KVR_intArray& out) const {
    int before = out.NumItems();
    int status = GetNodesInIndex(IndexOf(handle), out);
    return status ? status : out.NumItems() - before;
}
