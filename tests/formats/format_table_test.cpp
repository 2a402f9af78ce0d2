/*
 * Checks how a file name or an explicit code leads to a speaker. The name's extension is turned
 * into a code, and the code picks a factory from a table that is shared by the whole program.
 * Tests that put a factory into that table must put the earlier one back, or later tests would see
 * the change.
 */
#include "formats/format_table.h"

#include <gtest/gtest.h>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "formats/file_format.h"

namespace {

TEST(FormatChoice, ExtensionSelectsTheFormatWithoutRegardToCase) {
    struct Case {
        const char* name;
        int code;
    };
    // Only what follows the last dot counts, so "a.b.kvr" is found, while "dir.kvr/model" is not,
    // because its extension would contain the slash.
    const Case cases[] = {
        {"model.KVR", 4},
        {"Model.Kvr", 4},
        {"a.b.kvr", 4},
        {"net.erg", 1},
        {"x.DNE", 2},
        {"x.dsc", 3},
        {"x.net", 5},
        {"x.xml03", 6},
        {"x.dxp", 7},
        {"x.xkvr", 8},
        {"model.qkvr", 8},
        {"model", kOutOfRange},
        {"model.txt", kOutOfRange},
        {"model.", kOutOfRange},
        {"dir.kvr/model", kOutOfRange},
        {nullptr, kOutOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileFormatFromExtension(c.name), c.code) << (c.name ? c.name : "null");
}

// Does nothing but be a concrete class that the factory template can build.
struct CountingSpeaker : KVR_fileFormat {
    explicit CountingSpeaker(KVR_network* n) : KVR_fileFormat(n) {}
    int ReadFile(const char*) override { return 0; }
    int WriteFile(const char*) override { return 0; }
};

TEST(FormatChoice, SpeakersComeFromTheTableByCode) {
    const KVR_errorLog* log = KVR_errorLog::Instance();
    int code = 0;
    EXPECT_EQ(KVR_CreateSpeakerFor(nullptr, "model.txt", code), nullptr);
    EXPECT_EQ(code, kOutOfRange);
    EXPECT_STREQ(log->GetLastMessage(), "Unknown File Format");
    EXPECT_EQ(log->GetCode(log->GetNumberOfMessages() - 1), kOutOfRange);
    // An unknown code fails even with a good name; only code 0 asks for the extension.
    code = 9;
    EXPECT_EQ(KVR_CreateSpeakerFor(nullptr, "model.kvr", code), nullptr);
    EXPECT_STREQ(log->GetLastMessage(), "Unknown File Format");

    KVR_speakerFactory previous =
        KVR_SetSpeakerFactory(kFormatHugin, &KVR_MakeSpeaker<CountingSpeaker>);
    code = 0;
    KVR_fileFormat* speaker = KVR_CreateSpeakerFor(nullptr, "net.NET", code);
    EXPECT_EQ(code, kFormatHugin);
    ASSERT_NE(speaker, nullptr);
    delete speaker;
    code = kFormatHugin;  // an explicit code is never overridden by the extension
    speaker = KVR_CreateSpeakerFor(nullptr, "net.dne", code);
    EXPECT_NE(speaker, nullptr);
    delete speaker;

    // An empty slot gives a different message from an unknown code, one that names the format.
    KVR_SetSpeakerFactory(kFormatHugin, nullptr);
    code = kFormatHugin;
    EXPECT_EQ(KVR_CreateSpeakerFor(nullptr, "net.net", code), nullptr);
    EXPECT_STREQ(log->GetLastMessage(), "Hugin file format not available");
    KVR_SetSpeakerFactory(kFormatHugin, previous);
    // Code 0 has no slot of its own, so there is no earlier factory to return.
    EXPECT_EQ(KVR_SetSpeakerFactory(0, nullptr), nullptr);
}

}  // namespace
