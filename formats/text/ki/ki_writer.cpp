// The writing side of KVR_kiSpeaker: KI files are not written. What a write under a .dxp
// name gets is the engine's text format in its older layout, which the .kvr writer gives
// with its older-layout switches on.
#include "core/base/status_codes.h"
#include "formats/text/ki/ki_speaker.h"
#include "formats/text/kvr/kvr_speaker.h"

int KVR_kiSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    KVR_kvrSpeaker writer(network_);
    writer.SetWriterSwitches(KVR_kvrSpeaker::OlderLayout());
    return writer.WriteFile(path);
}
