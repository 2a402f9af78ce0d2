// KVR_header: identifier, name and comment of a network, submodel or node. A node's header
// knows its owner, so that a new identifier is first agreed with the owner (for a node, its
// network: unique among nodes and submodels, and announced to the children's definitions).
#pragma once

#include "core/base/object.h"
#include "core/base/owned_text.h"

// What owns a header and must agree to a change of its identifier. Records sit below the
// network in the engine, so they reach their owner only through this interface.
class KVR_headerOwner {
  public:
    // Whether the identifier may change from oldId to newId; the owner announces the change
    // to whoever must hear of it before answering true.
    virtual bool AgreesToIdChange(const char* oldId, const char* newId) = 0;

  protected:
    ~KVR_headerOwner() = default;
};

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

    KVR_headerOwner* GetOwner() const { return owner_; }
    void SetOwner(KVR_headerOwner* owner) { owner_ = owner; }

    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_header& other);

  private:
    OwnedText id_;
    OwnedText name_;
    OwnedText comment_;
    KVR_headerOwner* owner_ = nullptr;  // not owned: the node or submodel of the header
};
