// KVR_userProperties: the name-value pairs that a network or node carries for its users and
// for the formats. Names are identifiers, unique in the set; value i belongs to name i.
// Inference reads some network properties (the relevance tuning), the bridge all of them.
#pragma once

#include "core/base/array.h"
#include "core/base/object.h"

class KVR_userProperties : public KVR_object {
  public:
    KVR_userProperties();
    KVR_userProperties(const KVR_userProperties& other);
    KVR_userProperties& operator=(const KVR_userProperties& other) {
        Assign(other);
        return *this;
    }

    int CleanUp(int deep) override;
    // Consistent when the names obey the identifier rule and each has its value.
    int CheckConsistency(int deep) override;

    int GetNumberOfProperties() const { return names_.NumItems(); }
    // The position of the name; kOutOfRange when absent or null.
    int FindProperty(const char* name) const { return names_.FindPosition(name); }
    const char* GetPropertyName(int i) const { return names_[i]; }
    const char* GetPropertyValue(int i) const { return values_[i]; }

    // Adds the property at the end; a property of the same name is removed first, so a
    // re-added name moves to the end with its new value. kOutOfRange for a name that is no
    // identifier (nothing changes).
    int AddProperty(const char* name, const char* value);
    int InsertProperty(int pos, const char* name, const char* value);
    int ChangePropertyValue(int i, const char* value) { return values_.SetString(i, value); }
    int DeleteProperty(int i);

    const KVR_idArray& GetNames() const { return names_; }
    const KVR_stringArray& GetValues() const { return values_; }
    KVR_idArray& GetNames() { return names_; }
    KVR_stringArray& GetValues() { return values_; }

    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_userProperties& other);

  private:
    KVR_idArray names_{false};
    KVR_stringArray values_;
};
