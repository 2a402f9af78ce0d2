// KVR_idIndex: the network's map from node identifier to the handles that carry it, so that
// FindNode and IdInUse answer in constant time on models of many thousand nodes. Several
// handles may share an identifier ('@' identifiers, or any while a file skips the test).
#pragma once

#include <set>
#include <string>
#include <unordered_map>

class KVR_idIndex {
  public:
    // Files the handle under id (null: under no identifier), leaving its previous one.
    void Set(int handle, const char* id);
    void Remove(int handle);
    void Clear();

    // The lowest handle filed under id, -1 when none.
    int Lowest(const char* id) const;
    // True when a handle other than except is filed under id.
    bool UsedByOther(const char* id, int except) const;
    // The handles filed under id, ascending; null when none.
    const std::set<int>* Handles(const char* id) const;

  private:
    std::unordered_map<std::string, std::set<int>> byId_;
    std::unordered_map<int, std::string> byHandle_;
};
