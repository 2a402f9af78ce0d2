// The model file formats by code: the choice of a format from a file name's extension, and
// the table of speakers through which the network's ReadFile and WriteFile reach a format.
// A format joins the table by naming its speaker's factory in formats/format_table.cpp.
#pragma once

#include <new>

class KVR_fileFormat;
class KVR_network;

constexpr int kFormatByExtension = 0;
constexpr int kFormatErgo = 1;
constexpr int kFormatNetica = 2;
constexpr int kFormatMsbn = 3;
constexpr int kFormatKvr = 4;
constexpr int kFormatHugin = 5;
constexpr int kFormatXmlbif = 6;
constexpr int kFormatKi = 7;  // read only
constexpr int kFormatXkvr = 8;

// The code that the text after the last '.' selects (compared without regard to case);
// kOutOfRange for a null name, a name without '.' or an extension of no format.
int FileFormatFromExtension(const char* fileName);

using KVR_speakerFactory = KVR_fileFormat* (*)(KVR_network* network);

template <class Speaker>
KVR_fileFormat* KVR_MakeSpeaker(KVR_network* network) {
    return new (std::nothrow) Speaker(network);
}

// A new speaker for the network, owned by the caller, or null. Code 0 is first replaced, in
// the caller's variable, by the code of the path's extension. A code outside 1 to 8 logs
// (-2, "Unknown File Format"); a format whose speaker is not in the table logs that it is not
// available.
KVR_fileFormat* KVR_CreateSpeakerFor(KVR_network* network, const char* path, int& formatCode);

// Replaces the factory of a format code (1 to 8) and answers the previous one; null takes the
// format out. For tests and for programs that bring a speaker of their own.
KVR_speakerFactory KVR_SetSpeakerFactory(int formatCode, KVR_speakerFactory factory);
