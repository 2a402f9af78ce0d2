// Submodels: the tree in which a network's nodes are arranged for display. The network owns
// one KVR_submodelHandler, a table of entries that each hold a KVR_submodel and the index of
// its parent entry; entry 0 is the main submodel, whose header is the network's own. Outside
// the handler a submodel is named by its handle: the entry index with bit 0x4000 set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/id_index.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/object.h"
#include "core/records/header.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/text_box_list.h"

class KVR_network;
class KVR_submodelHandler;

// A submodel owns its header's identifier changes: it passes each one on to the handler that
// holds it, whose index of identifiers must follow.
class KVR_submodel : public KVR_object, private KVR_headerOwner {
  public:
    KVR_submodel();
    // Defaults, then CopyFrom: the text boxes are not copied.
    KVR_submodel(const KVR_submodel& other);
    KVR_submodel& operator=(const KVR_submodel& other) {
        CopyFrom(other);
        return *this;
    }

    int CheckReadiness(int deep) override;

    // Header, screen information, window position and background colour of a ready source.
    int CopyFrom(const KVR_submodel& other);

    const char* GetId() const { return header_.GetId(); }
    KVR_header& GetHeader() { return header_; }
    const KVR_header& GetHeader() const { return header_; }
    KVR_screenInfo& GetScreenInfo() { return screenInfo_; }
    const KVR_screenInfo& GetScreenInfo() const { return screenInfo_; }
    // The place of the submodel's own window ("WINDOWPOSITION").
    KVR_rectangle& GetWindowPosition() { return windowPosition_; }
    const KVR_rectangle& GetWindowPosition() const { return windowPosition_; }
    // "BKCOLOR"; KVR_screenInfo::kUnset while not given.
    int GetBackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(int color) { backgroundColor_ = color; }
    KVR_textBoxList& GetTextBoxes() { return textBoxes_; }
    const KVR_textBoxList& GetTextBoxes() const { return textBoxes_; }

  private:
    friend class KVR_submodelHandler;
    bool AgreesToIdChange(const char* oldId, const char* newId) override;
    // The handler and entry this submodel is filed under; null while it is held by none.
    void FileUnder(const KVR_submodelHandler* handler, int index) {
        handler_ = handler;
        index_ = index;
    }

    KVR_header header_;
    const KVR_submodelHandler* handler_ = nullptr;
    int index_ = -1;
    KVR_screenInfo screenInfo_;  // the look of the submodel's box inside its parent
    KVR_rectangle windowPosition_;
    int backgroundColor_ = KVR_screenInfo::kUnset;
    KVR_textBoxList textBoxes_;
};

class KVR_submodelHandler : public KVR_object {
  public:
    // A handle is its entry's index with this bit set (see vorne::kMaxSubmodels).
    static constexpr int kHandleBit = vorne::kMaxSubmodels + 1;
    static constexpr int kMainSubmodel = kHandleBit;  // handle of entry 0
    static constexpr int kNoParent = -8888;           // the parent of the main submodel
    static constexpr int kFreeEntry = -8889;          // the parent of an unused entry
    static constexpr int kDefaultGrowBy = 10;
    // Room for "Sub" and any int, for MakeDefaultId into a caller's buffer.
    static constexpr int kDefaultIdBufferSize = 24;

    // One main submodel; not ready until Init gives it a network.
    KVR_submodelHandler();
    KVR_submodelHandler(const KVR_submodelHandler&) = delete;
    KVR_submodelHandler& operator=(const KVR_submodelHandler&) = delete;
    ~KVR_submodelHandler() override;

    // Deletes every submodel and the entries; leaves the handler without network, not ready.
    int CleanUp(int deep) override;
    // Ready when there are entries and a network.
    int CheckReadiness(int deep) override;

    int Init(KVR_network* net);
    int CreateMainSubmodel();
    int SetDefaultScreen();
    // Back to a lone main submodel; the entry table keeps its size.
    int Clear();
    // Copies the tree and the default look of new nodes; the network is set afterwards by
    // the owning network (SetNetwork).
    int CopyFrom(const KVR_submodelHandler& other);

    KVR_network* GetNetwork() const { return network_; }
    // Stores the network and recomputes readiness.
    void SetNetwork(KVR_network* net);
    int GetNumberOfEntries() const { return static_cast<int>(entries_.size()); }
    int GetGrowBy() const { return growBy_; }

    // Handles carry bit 0x4000; indices do not. Negative values pass unchanged.
    static int IndexOf(int handle) { return handle < 0 ? handle : handle & ~kHandleBit; }
    static int HandleOf(int index) { return index < 0 ? index : index | kHandleBit; }

    int AddIndex(int parentIndex, const char* id);
    int AddSubmodel(int parentHandle, const char* id);
    KVR_submodel* GetSubmodel(int handle) const;
    int GetParent(int handle) const;
    int GetFirstIndex() const;
    int GetFirstSubmodel() const { return HandleOf(GetFirstIndex()); }
    int GetNextIndex(int i) const;
    int GetNextSubmodel(int handle) const { return HandleOf(GetNextIndex(IndexOf(handle))); }
    // Through an index of identifiers: constant time however many submodels there are.
    int FindIndex(const char* id) const;
    int FindSubmodel(const char* id) const { return HandleOf(FindIndex(id)); }
    int IdExists(const char* id) const;
    // Whether a submodel other than the main one has the identifier. The main submodel's
    // identifier is the network's own, which a node may share: node identifiers and those of
    // the other submodels form one name space, the network's stands apart.
    bool NamesOtherSubmodel(const char* id) const;
    // Whether the submodel at index (-1: a new one) may take the identifier: no other
    // submodel has it and, unless it is the main submodel, whose identifier is the network's,
    // no node has it either. A file written from the network then reads back whole.
    bool MayTakeId(int index, const char* id) const;
    // "Sub" followed by the first number from start on that no submodel uses.
    std::string MakeDefaultId(int start) const;
    // The same into out, which must hold kDefaultIdBufferSize bytes.
    void MakeDefaultId(char* out, int start) const;
    int GetChildIndices(int i, KVR_intArray& out) const;
    // The number of handles appended, or a status.
    int GetChildSubmodels(int handle, KVR_intArray& out) const;
    // Every submodel, breadth first from the main submodel.
    int GetAllSubmodels(KVR_intArray& out) const;
    // 1 when j is an ancestor of i.
    int IsDescendant(int i, int j) const;
    int MoveIndex(int i, int newParent);
    int MoveSubmodel(int handle, int newParentHandle) {
        return MoveIndex(IndexOf(handle), IndexOf(newParentHandle));
    }
    int FindFreeEntry() const;
    int Grow();
    int GetNodesInIndex(int i, KVR_intArray& out) const;
    // The number of node handles appended, or a status.
    int GetNodesInSubmodel(int handle, KVR_intArray& out) const;

    // The look that new nodes merge into their own screen information.
    KVR_screenInfo& GetDefaultNodeScreenInfo() { return defaultNodeScreen_; }
    const KVR_screenInfo& GetDefaultNodeScreenInfo() const { return defaultNodeScreen_; }
    // The look that new submodels take.
    KVR_screenInfo& GetDefaultSubmodelScreenInfo() { return defaultSubmodelScreen_; }
    const KVR_screenInfo& GetDefaultSubmodelScreenInfo() const { return defaultSubmodelScreen_; }

  private:
    friend class KVR_submodel;
    struct Entry {
        std::unique_ptr<KVR_submodel> submodel;  // null for a free entry
        int parent = kFreeEntry;
        int children = 0;  // entries whose parent this is: a move under a childless
                           // submodel needs no walk up the tree to rule out a loop
    };

    bool IsUsedIndex(int i) const;
    int Parent(int i) const { return entries_[i].parent; }
    // The identifier index: an entry whose identifier changes is noted and filed anew at the
    // next lookup (its header tells before it stores the new text); the whole index is made
    // again whenever the entries change wholesale.
    void NoteIdChange(int index) const { pendingIds_.push_back(index); }
    void SyncIdIndex() const;
    void RebuildIdIndex() const;
    // The lowest entry filed under id, checked against the entry itself; -1 when none.
    int LookUp(const char* id) const;

    std::vector<Entry> entries_;  // empty only when the handler is cleaned up
    KVR_network* network_ = nullptr;
    int growBy_ = kDefaultGrowBy;
    KVR_screenInfo defaultNodeScreen_;
    KVR_screenInfo defaultSubmodelScreen_;
    mutable KVR_idIndex idIndex_;
    mutable std::vector<int> pendingIds_;
    mutable int freeFrom_ = 0;  // every entry below it is used
};
