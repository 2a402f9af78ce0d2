#include "formats/xml/xkvr/xkvr_speaker.h"

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "formats/xml/xkvr/xkvr_loader.h"

KVR_xkvrSpeaker::KVR_xkvrSpeaker(KVR_network* network) : KVR_fileFormat(network) {}

int KVR_xkvrSpeaker::ReadFile(const char* path) {
    return LoadXkvrFile(path, network_, extension_) ? kNoError : kFileIoFailed;
}

int KVR_xkvrSpeaker::WriteFile(const char*) {
    return KVR_errorLog::Instance()->ReportError(kFileIoFailed,
                                                 "Writing the XKVR file format is not available");
}
