/*
 * Translates the true-or-false results of the loader and the writer into the engine's status
 * codes, passing both the same stored layout-block handler.
 */
#include "formats/xml/xkvr/xkvr_speaker.h"

#include "core/base/status_codes.h"
#include "formats/xml/xkvr/xkvr_loader.h"
#include "formats/xml/xkvr/xkvr_writer.h"

KVR_xkvrSpeaker::KVR_xkvrSpeaker(KVR_network* network) : KVR_fileFormat(network) {}

int KVR_xkvrSpeaker::ReadFile(const char* path) {
    return LoadXkvrFile(path, network_, extension_) ? kNoError : kFileIoFailed;
}

int KVR_xkvrSpeaker::WriteFile(const char* path) {
    return SaveXkvrFile(path, network_, extension_) ? kNoError : kFileIoFailed;
}
