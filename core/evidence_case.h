// KVR_evidenceCase and KVR_caseList: the saved evidence scenarios of a network (named cases of
// observations and targets) and their list. Cases store node handles and outcome indices, so
// the network tells the list of every change that would make them stale.
//
// This is what the network core needs of them; the evidence records come with the cases
// themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

class KVR_intArray;
class KVR_network;

class KVR_evidenceCase {
  public:
    explicit KVR_evidenceCase(KVR_network* net);
    // Every member of other, for the given network.
    KVR_evidenceCase(KVR_network* net, const KVR_evidenceCase& other);

    // -30 for an empty name, -32 when another case of the network has it.
    int SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    KVR_network* GetNetwork() const { return network_; }

  private:
    KVR_network* network_;
    std::string name_;
};

class KVR_caseList {
  public:
    explicit KVR_caseList(KVR_network* net);
    // A copy of every case of other, made for net; enabled as other's.
    KVR_caseList(KVR_network* net, const KVR_caseList& other);

    // Null (and nothing kept) when the name is refused.
    KVR_evidenceCase* AddCase(const char* name);
    KVR_evidenceCase* GetCase(int i) const;
    int GetNumberOfCases() const { return static_cast<int>(cases_.size()); }
    void Clear() { cases_.clear(); }

    // While disabled the change notifications below reach no case.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

    void OnDefinitionTypeChanged(int node, int oldType);
    void OnDynamicTypeChanged(int node, int oldType);
    void OnNodeDeleted(int node);
    void OnOutcomeInserted(int node, int pos);
    void OnOutcomeRemoved(int node, int pos);
    void OnOutcomesReordered(int node, const KVR_intArray& order);

  private:
    KVR_network* network_;
    std::vector<std::unique_ptr<KVR_evidenceCase>> cases_;
    bool enabled_ = true;
};
