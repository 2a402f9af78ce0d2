// The lists a definition keeps with one entry per parent (the weights and kinds of the gates,
// the noisy-adder's distinguished states and weights, later the MAU weights), edited in step
// with the parent list: a parent's entry goes in, out or moves in every list at once. An edit
// that one list refuses leaves all of them as they were, so they never part from each other
// or from the parents they describe.
#pragma once

#include <type_traits>
#include <utility>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"

namespace vorne {

// A list that holds entries after the parents' own (the noisy-adder's leak weight): they stay
// last, and positions count the parents' entries only.
template <class List>
struct WithTrailing {
    List& list;
    int trailing;
};

template <class List>
WithTrailing<List> KeepingLast(List& list, int trailing) {
    return {list, trailing};
}

// One list's share of a new parent entry: the list, the item the new entry gets and the
// entries the list keeps after the parents' (see WithTrailing).
template <class List, class Item>
struct NewEntry {
    List& list;
    Item item;
    int trailing;
};

template <class List, class Item>
NewEntry<List, Item> ParentEntry(List& list, Item item, int trailing = 0) {
    return {list, item, trailing};
}

namespace per_parent_lists {

template <class T>
struct Traits {
    static T& List(T& list) { return list; }
    static int Trailing(const T&) { return 0; }
};
template <class L>
struct Traits<WithTrailing<L>> {
    static L& List(const WithTrailing<L>& k) { return k.list; }
    static int Trailing(const WithTrailing<L>& k) { return k.trailing; }
};

inline int InsertAll(int) {
    return kNoError;
}

// Each list takes its entry in turn; a refusal takes the entries already made out again.
template <class List, class Item, class... Rest>
int InsertAll(int pos, const NewEntry<List, Item>& first, const Rest&... rest) {
    if (int status = first.list.Insert(pos, first.item)) return status;
    if (int status = InsertAll(pos, rest...)) {
        first.list.Delete(pos);
        return status;
    }
    return kNoError;
}

template <class List>
int ReorderCopy(List& copy, const KVR_intArray& order, int trailing) {
    if (trailing == 0) return copy.ChangeOrder(order);
    KVR_intArray extended(order);
    int n = order.NumItems();
    for (int t = 0; t < trailing; ++t)
        if (int status = extended.Add(n + t)) return status;
    return copy.ChangeOrder(extended);
}

inline int ReorderAll(const KVR_intArray&) {
    return kNoError;
}

// Each list's copy is reordered in turn; the copies replace the lists only once every one of
// them took the order.
template <class First, class... Rest>
int ReorderAll(const KVR_intArray& order, First&& first, Rest&&... rest) {
    using T = Traits<std::decay_t<First>>;
    auto& list = T::List(first);
    std::decay_t<decltype(list)> copy(list);
    if (int status = ReorderCopy(copy, order, T::Trailing(first))) return status;
    if (int status = ReorderAll(order, std::forward<Rest>(rest)...)) return status;
    list.Swap(copy);
    return kNoError;
}

}  // namespace per_parent_lists

// The entry of a parent at pos in every list (0 .. the parents' entries): kOutOfRange for a
// position outside a list, or the first list's refusal, with every list as it was.
template <class... Lists, class... Items>
int InsertParentEntry(int pos, const NewEntry<Lists, Items>&... entries) {
    bool inside = ((pos >= 0 && pos <= entries.list.NumItems() - entries.trailing) && ...);
    if (!inside) return kOutOfRange;
    return per_parent_lists::InsertAll(pos, entries...);
}

// The entry at pos goes from every list.
template <class... Lists>
void RemoveParentEntry(int pos, Lists&... lists) {
    (lists.Delete(pos), ...);
}

// Every list reordered by order (new entry k is old entry order[k]), or none: the first
// refusal is answered with every list as it was. A list given as KeepingLast keeps its
// trailing entries last.
template <class... Lists>
int ReorderParentEntries(const KVR_intArray& order, Lists&&... lists) {
    return per_parent_lists::ReorderAll(order, std::forward<Lists>(lists)...);
}

template <class... Lists>
void ClearParentEntries(Lists&... lists) {
    (lists.CleanUp(), ...);
}

}  // namespace vorne
