// KVR_nodePart: the base of the objects a node owns besides its descriptive record (the
// definition, value, observation cost and extra definition). Each finds its node through the
// network and the node's handle, which a node copy or a network copy hands on.
#pragma once

#include "core/base/object.h"

class KVR_network;

class KVR_nodePart : public KVR_object {
  public:
    KVR_network* GetNetwork() const { return network_; }
    int GetHandle() const { return handle_; }
    void SetHandle(KVR_network* net, int handle) {
        network_ = net;
        handle_ = handle;
    }
    // -2 for null, -567 for a network that is not ready.
    int SetNetwork(KVR_network* net);

    // The definition type of node h of net, 0 when there is no such node or it has no type.
    static int DefinitionTypeOf(const KVR_network* net, int h);
    // The outcome count of node h of net; 0 when there is no such node, when it has no
    // definition or when its definition keeps no outcome list.
    static int OutcomeCountOf(const KVR_network* net, int h);
    // The identifier of node h of net; "" when there is no such node or it has none. The text
    // is the node's own: it lasts until the node's identifier changes.
    static const char* NodeIdOf(const KVR_network* net, int h);
    int OwnOutcomeCount() const { return OutcomeCountOf(network_, handle_); }
    int OwnDefinitionType() const { return DefinitionTypeOf(network_, handle_); }

  protected:
    KVR_nodePart(int handle, KVR_network* net) : network_(net), handle_(handle) {}
    // A copy starts without network and handle; each class takes them over by its own rule.
    KVR_nodePart(const KVR_nodePart& other) : KVR_object(other) {}
    KVR_nodePart& operator=(const KVR_nodePart&) = delete;
    // Takes over network and handle of a ready source that is not this object.
    void TakeLinkFrom(const KVR_nodePart& other) {
        if (&other == this) return;
        network_ = other.network_;
        handle_ = other.handle_;
    }

  private:
    KVR_network* network_ = nullptr;
    int handle_ = -1;
};
