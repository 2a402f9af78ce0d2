// KVR_nodeDefinition: the base of every node definition (the numbers and rules that say how a
// node depends on its parents). Its virtual operations are the one interface through which the
// network, the file formats and inference talk to definitions; an operation that a definition
// type does not support answers -51. It also sends the notifications that keep children,
// cost tables, cases, the temporal extension and the extra definition in step with outcomes.
#pragma once

#include "core/node/node_part.h"

class KVR_doubleArray;
class KVR_Dmatrix;
class KVR_idArray;
class KVR_intArray;
class KVR_network;
class KVR_node;
class KVR_stringArray;

namespace vorne {
class OutcomeSet;
}

class KVR_nodeDefinition : public KVR_nodePart {
  public:
    KVR_nodeDefinition(int handle, KVR_network* net);
    KVR_nodeDefinition(const KVR_nodeDefinition& other);
    KVR_nodeDefinition& operator=(const KVR_nodeDefinition&) = delete;

    // The slot order below is part of the engine's design and is kept as documented.
    int CleanUp(int deep) override;
    // Ready when the network is set and the handle names one of its nodes.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    ~KVR_nodeDefinition() override;
    virtual int GetType() const = 0;
    virtual const char* GetTypeName() const = 0;
    // Called by AddArc after the arc lists were extended; non-zero refuses the arc.
    virtual int AddParent(int parent);
    // Called by RemoveArc while the lists still hold the parent; the answer is not used.
    virtual int RemoveParent(int parent);
    virtual int AbsorbParentEvidence(int parent);
    virtual int MarginalizeParent(int parent);
    virtual int ParentOutcomeInserted(int parent, int pos);
    virtual int ParentOutcomeRemoved(int parent, int pos);
    virtual int ParentOutcomesReordered(int parent, const KVR_intArray& order);
    // Called by ChangeOrderOfParents after the parents list was reordered.
    virtual int ReorderParents(const KVR_intArray& order);
    // Called before a parent's new identifier is stored. Equation definitions, which may name
    // nodes other than their parents, hear of every node's rename, their own node's too.
    virtual void ParentIdChanged(int parent, const char* oldId, const char* newId);
    virtual int SpareIntHook(int);
    // 123445 is passed on to the network as a node event; every other code is ignored.
    virtual int HandleEvent(int code);
    virtual int GetSize();
    virtual int CopyFrom(KVR_nodeDefinition* src);
    virtual int RebuildFromParents();
    // Takes over network and handle of src; classes extend it to take over content from a
    // definition of any type (a node's ChangeType).
    virtual int ConvertFrom(KVR_nodeDefinition* src);
    virtual int RemoveInvalidParents();
    virtual int AddOutcome(const char* name);
    virtual int InsertOutcome(int pos, const char* name);
    virtual int RemoveOutcome(int pos);
    virtual int GetNumberOfOutcomes();
    virtual int RenameOutcome(int pos, const char* name);
    virtual int RenameOutcomes(const KVR_stringArray& names);
    virtual KVR_idArray* GetOutcomesNames();
    virtual int SetNumberOfOutcomes(const KVR_stringArray& names);
    virtual int SetNumberOfOutcomes(int n);
    virtual int ChangeOrderOfOutcomes(const KVR_intArray& order);
    // Gives the definition the outcomes named by names; newToOld[j] is the old position of
    // the outcome that becomes outcome j, or kNewOutcome for a new one. newToOld is changed
    // in place.
    static constexpr int kNewOutcome = -1;
    virtual int ReplaceOutcomes(const KVR_stringArray& names, KVR_intArray& newToOld);
    virtual int GetDefinitionStrings(KVR_stringArray** out);
    virtual int SparePointerHook(void*);
    virtual int GetDefinitionItems(KVR_doubleArray** out);
    virtual int GetDefinitionMatrix(KVR_Dmatrix** out);
    virtual int SetDefinitionMatrix(const KVR_Dmatrix& m);
    virtual int SetDefinitionStrings(const KVR_stringArray& strings);
    virtual int SetDefinitionInts(const KVR_intArray& ints);
    virtual int SetDefinitionItems(const KVR_doubleArray& items);
    virtual void CopyTableTo(KVR_nodeDefinition* target);

    KVR_Dmatrix* GetDefinitionMatrixPointer();
    void CallCopyTableTo(KVR_nodeDefinition* target) { CopyTableTo(target); }
    // The node this definition belongs to, or null.
    KVR_node* GetNode() const;

  protected:
    // Tells the network, when there is one, that this node changed (an event code of
    // KVR_network).
    void SendEvent(int event);
    // The tail every conversion ends with: readiness and consistency checked deep, then event
    // 256 (the structure changed). A copy under construction passes tellNetwork false: the
    // network it is linked to is still its source's, whose values must stay valid.
    int FinishConversion(bool tellNetwork = true);

    // The notifications a definition sends after it changed its outcomes. Each tells, in a
    // fixed order, the network (cases, temporal extension), the children's definitions, the
    // cost tables of the cost children and the node's extra definition; the first failure
    // stops it.
    int NotifyOutcomeAdded(int pos);
    // Deletes the id at pos from ids first.
    int NotifyOutcomeDeleted(int pos, KVR_idArray& ids);
    int NotifyOutcomesReordered(const KVR_intArray& order);

  private:
    // The outcome set of a definition edits on its behalf and sends its notifications.
    friend class vorne::OutcomeSet;

    template <class Network, class Child, class Cost, class Extra>
    int NotifyOutcomeChange(Network tellNetwork, Child tellChild, Cost tellCost, Extra tellExtra);
    // After the outcome count changed: the node's value drops evidence on an outcome index
    // the node no longer has.
    void DropEvidenceOutsideOutcomes();
};
