// KVR_node: one node of a network: a small owner of the node's descriptive record, its
// definition (how it depends on its parents), its value (results and evidence), its
// observation costs and its diagnostic extra definition. The network keeps it in its node
// table under its handle.
#pragma once

#include <memory>

#include "core/base/object.h"
#include "core/records/header.h"

class KVR_extraDefinition;
class KVR_intArray;
class KVR_network;
class KVR_nodeCost;
class KVR_nodeDefinition;
class KVR_nodeInfo;
class KVR_nodeValue;

class KVR_node : public KVR_object, public KVR_headerOwner {
  public:
    static constexpr int kMainSubmodel = 0x4000;

    // Without a network the node stays empty and not ready.
    KVR_node(int type, int handle, KVR_network* network);
    // A source that is not ready gives an empty node. A part that cannot be copied is left
    // out, and the copy is then not ready.
    KVR_node(const KVR_node& other);
    KVR_node& operator=(const KVR_node&) = delete;
    ~KVR_node() override;

    int CleanUp(int deep) override;
    // Ready when info, definition and value exist and each is ready.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;

    const char* GetId() const;
    int SetId(const char* id);
    KVR_header* Header() const;
    // The network checks that the identifier is unique among nodes and submodels and tells
    // the children's definitions.
    bool AgreesToIdChange(const char* oldId, const char* newId) override;

    KVR_nodeInfo* GetInfo() const { return info_.get(); }
    KVR_nodeDefinition* GetDefinition() const { return definition_.get(); }
    KVR_nodeValue* GetValue() const { return value_.get(); }
    // Made on first use, like the extra definition: a table over no cost parents holds one
    // cost of 0.0, which is what a new one holds.
    KVR_nodeCost* GetCost() const;
    KVR_nodeCost* CostIfMade() const { return cost_.get(); }
    // Made on first use: a node whose diagnostic attributes nobody reads or sets carries none,
    // and one made late is the same as one kept in step since the definition was made.
    KVR_extraDefinition* GetExtraDefinition() const;
    // The extra definition when it has been made; the outcome notifications need not make
    // one, since a new one starts in step with the outcomes.
    KVR_extraDefinition* ExtraDefinitionIfMade() const { return extra_.get(); }
    KVR_network* GetNetwork() const { return network_; }
    int GetHandle() const { return handle_; }
    int GetSubmodel() const { return submodel_; }
    // The definition's type code, 0 while the node has none.
    int GetType() const;

    KVR_intArray* GetParents() const;
    KVR_intArray* GetChildren() const;

    int SetNetwork(KVR_network* net);
    int CreateDefinition(int type);
    int CreateValue(int type);
    int CopyDefinition(KVR_nodeDefinition* src);
    int CopyValue(KVR_nodeValue* src);
    int CreateExtraDefinition();
    int ChangeType(int type);
    int ChangeTypeByName(const char* keyword);
    static int TypeFromName(const char* keyword);
    int CheckParentsOfTypeChange(int withChildren);
    int SetSubmodel(int submodelHandle);
    int SetSubmodelById(const char* id);
    void InitScreenInfo();

  private:
    std::unique_ptr<KVR_nodeInfo> info_;
    std::unique_ptr<KVR_nodeDefinition> definition_;
    std::unique_ptr<KVR_nodeValue> value_;
    mutable std::unique_ptr<KVR_nodeCost> cost_;
    mutable bool costDue_ = false;
    // extra_ is made by GetExtraDefinition once extraDue_ says the node has one.
    mutable std::unique_ptr<KVR_extraDefinition> extra_;
    mutable bool extraDue_ = false;
    KVR_network* network_ = nullptr;
    int handle_ = -1;
    int submodel_ = kMainSubmodel;
};
