/*
 * Maps a format code, or the extension of a file name, to a factory and makes the speaker with it.
 * The built-in rows are copied once, on first use, into arrays indexed by code, and creation and
 * replacement then share that one table. A replaced factory therefore affects every later creation
 * in the process, while speakers already made are untouched. Codes are range-checked before they
 * index the arrays.
 */
#include "formats/format_table.h"

#include <string>

#include "core/base/ascii.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "formats/file_format.h"
#include "formats/text/ergo/ergo_speaker.h"
#include "formats/text/hugin/hugin_speaker.h"
#include "formats/text/ki/ki_speaker.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "formats/text/msbn/msbn_speaker.h"
#include "formats/text/netica/netica_speaker.h"
#include "formats/text/xmlbif/xmlbif_speaker.h"
#include "formats/xml/xkvr/xkvr_speaker.h"

namespace {

struct FormatEntry {
    int code;
    const char* name;
    KVR_speakerFactory factory;  // null until the format's speaker is built
};

// The speakers by format code. A format's speaker is registered by naming its factory here,
// for example {kFormatKvr, "KVR", &KVR_MakeSpeaker<KVR_kvrSpeaker>}.
const FormatEntry kBuiltInSpeakers[] = {
    {kFormatErgo, "Ergo", &KVR_MakeSpeaker<KVR_ergoSpeaker>},
    {kFormatNetica, "Netica", &KVR_MakeSpeaker<KVR_neticaSpeaker>},
    {kFormatMsbn, "MSBN", &KVR_MakeSpeaker<KVR_microsoftSpeaker>},
    {kFormatKvr, "KVR", &KVR_MakeSpeaker<KVR_kvrSpeaker>},
    {kFormatHugin, "Hugin", &KVR_MakeSpeaker<KVR_huginSpeaker>},
    {kFormatXmlbif, "XMLBIF 0.3", &KVR_MakeSpeaker<KVR_xmlSpeaker>},
    {kFormatKi, "KI", &KVR_MakeSpeaker<KVR_kiSpeaker>},
    {kFormatXkvr, "XKVR", &KVR_MakeSpeaker<KVR_xkvrSpeaker>},
};

// One more than the highest code, since codes index the arrays directly: 1 to 8 use slots 1 to 8
// and slot 0 stays null. A new code 9 would need 10 here, or the constructor would write past the
// end.
constexpr int kFormatCount = 9;

struct SpeakerTable {
    // Rows are placed by their code, so their order doesn't matter; if two rows shared a code, the
    // later one would win.
    SpeakerTable() {
        for (const FormatEntry& e : kBuiltInSpeakers) {
            names[e.code] = e.name;
            factories[e.code] = e.factory;
        }
    }
    const char* names[kFormatCount] = {};
    KVR_speakerFactory factories[kFormatCount] = {};
};

SpeakerTable& Speakers() {
    static SpeakerTable table;
    return table;
}

// Code 0 is outside the range, so kFormatByExtension must be resolved before this test.
bool IsSpeakerCode(int code) {
    return code >= kFormatErgo && code <= kFormatXkvr;
}

}  // namespace

int FileFormatFromExtension(const char* fileName) {
    if (!fileName) return kOutOfRange;
    std::string name(fileName);
    // Only the last dot counts: "a.net.KVR" gives "kvr" and so code 4. A name ending in a dot
    // gives an empty extension, which matches no entry.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return kOutOfRange;
    std::string extension;
    for (size_t i = dot + 1; i < name.size(); ++i) extension += vorne::ToLower(name[i]);
    struct Extension {
        const char* text;
        int code;
    };
    // In the order the choice has always been made.
    const Extension extensions[] = {
        {"xkvr", kFormatXkvr},  {"qkvr", kFormatXkvr}, {"erg", kFormatErgo},
        {"dne", kFormatNetica}, {"dsc", kFormatMsbn},  {"kvr", kFormatKvr},
        {"net", kFormatHugin},  {"dxp", kFormatKi},    {"xml03", kFormatXmlbif}};
    for (const Extension& e : extensions)
        if (extension == e.text) return e.code;
    return kOutOfRange;
}

KVR_fileFormat* KVR_CreateSpeakerFor(KVR_network* network, const char* path, int& formatCode) {
    // The caller's variable is overwritten even when the extension is unknown: it then holds
    // kOutOfRange, which the next test rejects.
    if (formatCode == kFormatByExtension) formatCode = FileFormatFromExtension(path);
    if (!IsSpeakerCode(formatCode)) {
        KVR_errorLog::Instance()->ReportError(kOutOfRange, "Unknown File Format");
        return nullptr;
    }
    const SpeakerTable& table = Speakers();
    KVR_speakerFactory factory = table.factories[formatCode];
    if (!factory) {
        // The name is still there after a factory is taken out, because KVR_SetSpeakerFactory
        // changes only the factories. Each code in range needs a row with a name, since a
        // std::string can't be built from null.
        std::string message = std::string(table.names[formatCode]) + " file format not available";
        KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());
        return nullptr;
    }
    KVR_fileFormat* speaker = factory(network);
    if (!speaker) KVR_errorLog::Instance()->ReportError(kOutOfMemory);
    return speaker;
}

KVR_speakerFactory KVR_SetSpeakerFactory(int formatCode, KVR_speakerFactory factory) {
    if (!IsSpeakerCode(formatCode)) return nullptr;
    // The answer lets a caller put the old factory back later. Null can mean either a code out of
    // range or a format that had no factory.
    KVR_speakerFactory previous = Speakers().factories[formatCode];
    Speakers().factories[formatCode] = factory;
    return previous;
}
