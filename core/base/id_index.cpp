/*
 * Keeps two maps in step: identifier to holders, and handle to the key it is filed under. Set does
 * all filing, first leaving the old identifier through Drop, which erases an entry once its last
 * holder is gone.
 */
#include "core/base/id_index.h"

void KVR_idIndex::Drop(Map::iterator holders, int handle) {
    if (holders == byId_.end()) return;
    Holders& h = holders->second;
    if (h.all) {
        h.all->erase(handle);
        if (!h.all->empty()) {
            h.lowest = *h.all->begin();
            return;
        }
    } else if (h.lowest != handle) {
        return;
    }
    byId_.erase(holders);
}

void KVR_idIndex::Set(int handle, const char* id) {
    if (handle < 0) return;
    const size_t slot = static_cast<size_t>(handle);
    if (slot < byHandle_.size() && byHandle_[slot]) {
        const std::string& old = *byHandle_[slot];
        if (id && old == id) return;
        // Cleared before Drop, which may erase the entry that owns the string old refers to.
        byHandle_[slot] = nullptr;
        Drop(byId_.find(old), handle);
    }
    if (!id) return;
    auto [holders, added] = byId_.try_emplace(id);
    Holders& h = holders->second;
    if (added) {
        h.lowest = handle;
    } else {
        // The first holder seeds the set: handle 7 and then 3 give {3, 7} with lowest 3.
        if (!h.all) h.all = std::make_unique<std::set<int>>(std::set<int>{h.lowest});
        h.all->insert(handle);
        h.lowest = *h.all->begin();
    }
    if (slot >= byHandle_.size()) byHandle_.resize(slot + 1, nullptr);
    byHandle_[slot] = &holders->first;
}

void KVR_idIndex::Remove(int handle) {
    Set(handle, nullptr);
}

void KVR_idIndex::Clear() {
    byId_.clear();
    byHandle_.clear();
}

int KVR_idIndex::Lowest(const char* id) const {
    if (!id) return -1;
    auto holders = byId_.find(id);
    return holders == byId_.end() ? -1 : holders->second.lowest;
}

bool KVR_idIndex::UsedByOther(const char* id, int except) const {
    if (!id) return false;
    auto holders = byId_.find(id);
    if (holders == byId_.end()) return false;
    const Holders& h = holders->second;
    // A set that shrank to one holder stays a set, so that holder must still be compared with
    // except.
    if (h.all) return h.all->size() > 1 || *h.all->begin() != except;
    return h.lowest != except;
}
