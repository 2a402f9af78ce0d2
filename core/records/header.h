// KVR_header: identifier, name and comment of a network, submodel or node. A node's header
// knows its node, so that a new identifier is first agreed with the node's network (unique
// among nodes and submodels, and announced to the children's definitions).
#pragma once

#include "core/base/object.h"
#include "core/base/owned_text.h"

class KVR_node;

class KVR_header : public KVR_object {
  public:
    KVR_header();
    // Copies identifier, name and comment of a ready source; the owner is not copied.
    KVR_header(const KVR_header& other);
    KVR_header& operator=(const KVR_header& other) {
        Assign(other);
        return *this;
    }

    int CleanUp(int deep) override;
    // Consistent when the identifier is a valid node identifier.
    int CheckConsistency(int deep) override;

    const char* GetId() const { return id_.Get(); }
    const char* GetName() const { return name_.Get(); }
    const char* GetComment() const { return comment_.Get(); }

    // kIllegalIdentifier, logged as "Illegal identifier", for a text that is no identifier;
    // kIllegalIdentifier without a message when the owning node's network refuses it.
    int SetId(const char* id);
    // A copy of the text (null clears it): 0, or kOutOfMemory.
    int SetName(const char* name) { return name_.Set(name); }
    int SetComment(const char* comment) { return comment_.Set(comment); }

    KVR_node* GetOwner() const { return owner_; }
    void SetOwner(KVR_node* node) { owner_ = node; }

    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_header& other);

  private:
    OwnedText id_;
    OwnedText name_;
    OwnedText comment_;
    KVR_node* owner_ = nullptr;  // not owned; null for submodel and network headers
};
