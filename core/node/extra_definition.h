// KVR_extraDefinition: a node's attributes for diagnosis: its role (target, observation or
// auxiliary), fault states, default outcome, question, and per outcome documentation,
// comments, fault labels, fault names and repair information. The outcome notifications of
// the node's definition keep its per-outcome members in step.
//
// The five per-outcome lists always hold one entry per outcome of the node (none for utility
// and multi-attribute utility nodes): writers pair entry i with outcome i. The lists are
// therefore only handed out read-only, and whenever they are found out of step with the node
// (its outcome count changed without a word to them) they are made anew.
#pragma once

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/node/node_part.h"
#include "core/records/documentation.h"

class KVR_network;

class KVR_extraDefinition : public KVR_nodePart {
  public:
    static constexpr int kTarget = 0;
    static constexpr int kObservation = 1;
    static constexpr int kAuxiliary = 2;
    static constexpr int kDefaultShowAs = 4;

    KVR_extraDefinition(int handle, KVR_network* net);
    KVR_extraDefinition(const KVR_extraDefinition& other);
    KVR_extraDefinition& operator=(const KVR_extraDefinition& other) {
        Assign(other);
        return *this;
    }
    // -567 for a source that is not ready; every member is taken over (labels without the
    // identifier tests).
    int Assign(const KVR_extraDefinition& other);

    int CleanUp(int deep) override;

    // Stores the three diagnostic flag bytes, in this order.
    void SetFlags(unsigned char ranked, unsigned char mandatory, unsigned char setAsDefault);
    // One empty entry per outcome in every per-outcome list; the single members stay, but for
    // a default outcome beyond the outcomes, which becomes 0.
    int Reinit();
    // Called by the definition after it inserted outcome pos / removed it / reordered its
    // outcomes (new outcome k = old outcome order[k]).
    int OnOutcomeAdded(int pos);
    int OnOutcomeDeleted(int pos);
    int OnOutcomesReordered(const KVR_intArray& order);

    // The number of entries of each per-outcome list.
    int GetNumberOfEntries();

    // Fault states; the setters answer -2 for an index outside the entries (or a list of
    // another length) and change nothing then.
    int IsFaultState(int i);
    int SetFaultState(int i, int flag);
    int SetFaultStates(const KVR_intArray& flags);
    const KVR_intArray& GetFaultStates();

    int GetDefaultOutcome() const { return defaultOutcome_; }
    // -2 (and the default kept) unless 0 <= i < the node's outcome count.
    int SetDefaultOutcome(int i);

    // Per-outcome texts: null / -2 for an index outside the entries.
    KVR_documentation* GetDocumentation(int i);
    const char* GetStateComment(int i);
    const char* GetStateRepairInfo(int i);
    const char* GetFaultName(int i);
    int SetStateComment(int i, const char* text);
    int SetStateRepairInfo(int i, const char* text);
    int SetFaultName(int i, const char* text);
    // Whole lists as a reader finds them: -2 and nothing changed unless names holds one
    // item per entry.
    int SetStateComments(const KVR_stringArray& texts);
    int SetStateRepairInfos(const KVR_stringArray& texts);
    int SetFaultNames(const KVR_stringArray& texts);
    const KVR_stringArray& GetStateComments();
    const KVR_stringArray& GetFaultNames();
    const KVR_idArray& GetFaultLabels();
    const KVR_stringArray& GetStateRepairInfos();

    // Outside loading a non-empty label must be an identifier that no other node of the
    // network and no other outcome of this one carries (-2); while a file is read it is
    // stored as given and checked afterwards by FixFaultLabels.
    int SetFaultLabel(int i, const char* label);
    // 1 when a node other than exceptHandle carries the label, else 0.
    int IsFaultLabelUsed(const char* label, int exceptHandle);
    // base followed by the first free number from 1 + the network's total outcome count.
    int MakeUniqueFaultLabel(const char* base, std::string& out);
    // Sets every label in order, replacing each refused one by a unique label: 0, or -2 when
    // any was refused (a label beyond the outcomes is refused and not replaced).
    int FixFaultLabels(const KVR_stringArray& labels);

    // Single members, read and written directly by readers, writers and the bridge.
    int troubleType = kAuxiliary;
    std::string question;
    unsigned char ranked = 0;
    unsigned char mandatory = 0;
    unsigned char setAsDefault = 0;
    int showAs = kDefaultShowAs;

  private:
    // The entry count the node's outcomes call for (0 for the utility types).
    int ExpectedEntries() const;
    bool ListsHold(int entries) const;
    // Reinit when the lists do not hold `entries` entries each; true when they did.
    bool FollowOutcomes(int entries);
    // For a notification of an outcome change: kApply when the lists hold the `before`
    // entries the change started from, else the status to answer (-2, or 0 after Reinit).
    static constexpr int kApply = 1;
    int FitBefore(int before);
    bool IsEntry(int i) { return FollowOutcomes(ExpectedEntries()) && i >= 0 && i < Entries(); }
    int Entries() const { return faultStates_.NumItems(); }
    int SetText(KVR_stringArray& list, int i, const char* text);
    int SetTexts(KVR_stringArray& list, const KVR_stringArray& texts);
    void EmptyLists();

    KVR_intArray faultStates_;
    int defaultOutcome_ = 0;
    std::vector<KVR_documentation> documentation_;
    KVR_stringArray comments_;
    KVR_idArray labels_{true};
    KVR_stringArray faultNames_;
    KVR_stringArray repairInfos_;
};
