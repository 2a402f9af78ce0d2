#include "core/base/id_index.h"

void KVR_idIndex::Set(int handle, const char* id) {
    auto old = byHandle_.find(handle);
    if (old != byHandle_.end()) {
        if (id && old->second == id) return;
        auto holders = byId_.find(old->second);
        if (holders != byId_.end()) {
            holders->second.erase(handle);
            if (holders->second.empty()) byId_.erase(holders);
        }
        byHandle_.erase(old);
    }
    if (!id) return;
    byId_[id].insert(handle);
    byHandle_.emplace(handle, id);
}

void KVR_idIndex::Remove(int handle) {
    Set(handle, nullptr);
}

void KVR_idIndex::Clear() {
    byId_.clear();
    byHandle_.clear();
}

const std::set<int>* KVR_idIndex::Handles(const char* id) const {
    if (!id) return nullptr;
    auto holders = byId_.find(id);
    return holders == byId_.end() ? nullptr : &holders->second;
}

int KVR_idIndex::Lowest(const char* id) const {
    const std::set<int>* holders = Handles(id);
    return holders ? *holders->begin() : -1;
}

bool KVR_idIndex::UsedByOther(const char* id, int except) const {
    const std::set<int>* holders = Handles(id);
    if (!holders) return false;
    return holders->size() > 1 || *holders->begin() != except;
}
