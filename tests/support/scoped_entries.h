// Puts a belief update of the test's own into the inference entries for the life of the object
// and restores the entries that were installed before, so a test of a caller of
// KVR_network::UpdateBeliefs chooses what the update does.
#pragma once

#include "core/network/inference_entries.h"

namespace vorne_test {

class ScopedUpdateEntry {
  public:
    explicit ScopedUpdateEntry(KVR_inferenceEntries::Entry update)
        : saved_(KVR_GetInferenceEntries()) {
        KVR_inferenceEntries entries = saved_;
        entries.updateBeliefs = update;
        KVR_SetInferenceEntries(entries);
    }
    ~ScopedUpdateEntry() { KVR_SetInferenceEntries(saved_); }
    ScopedUpdateEntry(const ScopedUpdateEntry&) = delete;
    ScopedUpdateEntry& operator=(const ScopedUpdateEntry&) = delete;

  private:
    KVR_inferenceEntries saved_;
};

}  // namespace vorne_test
