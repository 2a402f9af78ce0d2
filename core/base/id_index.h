// KVR_idIndex: the network's map from node identifier to the handles that carry it, so that
// FindNode and IdInUse answer in constant time on models of many thousand nodes. Several
// handles may share an identifier ('@' identifiers, or any while a file skips the test).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class KVR_idIndex {
  public:
    // Files the handle (0 or more) under id (null: under no identifier), leaving its previous one.
    void Set(int handle, const char* id);
    void Remove(int handle);
    void Clear();

    // The lowest handle filed under id, -1 when none.
    int Lowest(const char* id) const;
    // True when a handle other than except is filed under id.
    bool UsedByOther(const char* id, int except) const;

  private:
    // Nearly every identifier has one holder, kept in lowest alone; the set is made for the
    // second one and then holds them all.
    struct Holders {
        int lowest = -1;
        std::unique_ptr<std::set<int>> all;
    };
    using Map = std::unordered_map<std::string, Holders>;

    void Drop(Map::iterator holders, int handle);

    Map byId_;
    // The key each handle is filed under (elements of an unordered map keep their address);
    // null for none.
    std::vector<const std::string*> byHandle_;
};
