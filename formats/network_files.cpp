// The network's model-file operations: a speaker is made for the one call from the format
// table, and a read prepares the network (emptied, notifications silenced, graph tests relaxed
// where the format asks for it) and checks what was loaded.
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/tables/dmatrix.h"
#include "formats/file_format.h"
#include "formats/format_table.h"

namespace {

// Puts the change-event mask back and clears the load flags on every way out of a read.
class LoadScope {
  public:
    LoadScope(KVR_network& net, int loadFlags) : net_(net), savedMask_(net.GetChangeEventMask()) {
        net_.SetChangeEventMask(0);
        net_.SetLoadFlags(loadFlags);
    }
    ~LoadScope() {
        net_.SetChangeEventMask(savedMask_);
        net_.SetLoadFlags(0);
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

  private:
    KVR_network& net_;
    int savedMask_;
};

// The table cells a read may build in all (see core/base/limits.h).
long long ReadBudgetFor(const char* path) {
    std::error_code error;
    auto bytes = path ? std::filesystem::file_size(path, error) : 0;
    if (error) bytes = 0;
    return vorne::kReadBudgetFloorCells +
           vorne::kReadBudgetCellsPerByte * static_cast<long long>(bytes);
}

}  // namespace

KVR_fileFormat* KVR_network::CreateSpeaker(const char* path, int& formatCode) {
    return KVR_CreateSpeakerFor(this, path, formatCode);
}

int KVR_network::ReadFile(const char* path, int formatCode, void* extension) {
    std::unique_ptr<KVR_fileFormat> speaker(CreateSpeaker(path, formatCode));
    if (!speaker) return kOutOfRange;
    if (extension) speaker->SetExtension(extension);
    Clear();

    int result;
    {
        int flags = kLoading;
        if (speaker->SkipsIdCheckOnRead()) flags |= kSkipIdTest;
        if (speaker->SkipsCycleCheckOnRead()) flags |= kSkipCycleTest;
        LoadScope scope(*this, flags);
        // Both bounds belong to this read on this thread; see GrowthBudget and ReadQuota.
        KVR_Dmatrix::GrowthBudget budget(ReadBudgetFor(path));
        KVR_errorLog::ReadQuota quota(vorne::kMaxMessagesPerRead);
        result = speaker->ReadFile(path);
        speaker.reset();
    }
    if (result != kNoError) return result;

    // Nodes that never became complete (no type, say) are dropped; the first inconsistent
    // node is logged. Neither changes the answer of the read.
    CheckReadiness(1);
    CheckConsistency(1);
    return kNoError;
}

int KVR_network::WriteFile(const char* path, int formatCode, void* extension) {
    // Only the caller's code is refused: a ".dxp" name under code 0 reaches the KI speaker,
    // which writes the older text layout.
    if (formatCode == kFormatKi)
        return KVR_errorLog::Instance()->ReportError(kOutOfRange,
                                                     "Writing to KI file format not supported.");
    std::unique_ptr<KVR_fileFormat> speaker(CreateSpeaker(path, formatCode));
    if (!speaker) return kOutOfRange;
    if (extension) speaker->SetExtension(extension);
    return speaker->WriteFile(path);
}
