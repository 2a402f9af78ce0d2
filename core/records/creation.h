// KVR_creation: who made a model and when it was created and last modified. The formats store
// the times as free text, so all three fields are texts; null means not set.
#pragma once

#include "core/base/object.h"
#include "core/base/owned_text.h"

class KVR_creation : public KVR_object {
  public:
    KVR_creation();
    KVR_creation(const KVR_creation& other);
    KVR_creation& operator=(const KVR_creation& other) {
        Assign(other);
        return *this;
    }

    int CleanUp(int deep) override;

    const char* GetCreator() const { return creator_.Get(); }
    const char* GetCreated() const { return created_.Get(); }
    const char* GetModified() const { return modified_.Get(); }
    // A copy of the text (null clears it): 0, or kOutOfMemory.
    int SetCreator(const char* s) { return creator_.Set(s); }
    int SetCreated(const char* s) { return created_.Set(s); }
    int SetModified(const char* s) { return modified_.Set(s); }

    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_creation& other);

  private:
    OwnedText creator_;
    OwnedText created_;
    OwnedText modified_;
};
