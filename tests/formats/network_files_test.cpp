/*
 * Checks what a network does around a speaker when it reads or writes a file. Fake speakers are
 * put into the shared factory table; the network builds one itself, so what the speaker saw and
 * what it should answer pass through static objects instead of members. The tests then compare the
 * network's settings and nodes during the read with those after it. Set-up resets the statics and
 * saves the factories, and tear-down puts the factories back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "formats/file_format.h"
#include "formats/format_table.h"
#include "tests/support/test_types.h"

namespace {

// What the fake speaker saw of the network while it ran.
struct SpeakerLog {
    int reads = 0;
    int writes = 0;
    // The -1 means not seen: a speaker that never ran cannot be mistaken for one that saw 0.
    int loadFlags = -1;
    int eventMask = -1;
    int nodesAtStart = -1;
    std::string lastPath;
};
SpeakerLog& Log() {
    static SpeakerLog log;
    return log;
}
// Tests set this before a read to make the fake speaker fail.
int& ReadResult() {
    static int result = 0;
    return result;
}

// Records what it sees, adds a typed node and an untyped one, and answers ReadResult().
template <bool RelaxesTests>
class FakeSpeaker : public KVR_fileFormat {
  public:
    explicit FakeSpeaker(KVR_network* net) : KVR_fileFormat(net), net_(net) {}
    int ReadFile(const char* path) override {
        SpeakerLog& log = Log();
        ++log.reads;
        log.lastPath = path;
        log.loadFlags = net_->GetLoadFlags();
        log.eventMask = net_->GetChangeEventMask();
        log.nodesAtStart = net_->GetNumberOfNodes();
        // The nodes are added before the answer is given, so a failing read also leaves something
        // behind to look at.
        net_->AddNode(18, "Typed");
        net_->AddNode(0, "Untyped");
        return ReadResult();
    }
    int WriteFile(const char* path) override {
        ++Log().writes;
        Log().lastPath = path;
        return 0;
    }
    // Both answers follow the template argument, so one class can stand for a strict format and
    // for a relaxed one.
    bool SkipsIdCheckOnRead() const override { return RelaxesTests; }
    bool SkipsCycleCheckOnRead() const override { return RelaxesTests; }

  private:
    KVR_network* net_;
};

// Puts fake speakers in for the KVR, KI and XML codes and takes them out again.
class NetworkFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The statics outlive a test, so counts and results of the one before must be cleared.
        Log() = SpeakerLog();
        ReadResult() = 0;
        saved_[0] = KVR_SetSpeakerFactory(kFormatKvr, &KVR_MakeSpeaker<FakeSpeaker<false>>);
        saved_[1] = KVR_SetSpeakerFactory(kFormatKi, &KVR_MakeSpeaker<FakeSpeaker<false>>);
        saved_[2] = KVR_SetSpeakerFactory(kFormatXkvr, &KVR_MakeSpeaker<FakeSpeaker<true>>);
        // This node tells whether a read emptied the network: gone if it did, still there if the
        // call was refused first.
        net_.AddNode(18, "Before");
    }
    void TearDown() override {
        KVR_SetSpeakerFactory(kFormatKvr, saved_[0]);
        KVR_SetSpeakerFactory(kFormatKi, saved_[1]);
        KVR_SetSpeakerFactory(kFormatXkvr, saved_[2]);
    }
    const char* LastMessage() { return KVR_errorLog::Instance()->GetLastMessage(); }

    // Declared before net_, so it is built first and destroyed last, and the types exist for as
    // long as the network does.
    vorne_test::ScopedTestTypes types_;
    KVR_network net_;
    KVR_speakerFactory saved_[3] = {};
};

TEST_F(NetworkFiles, ReadEmptiesSilencesAndChecksTheNetwork) {
    // Any mask other than 0 will do: the speaker must see 0 while it reads, and 77 must be back
    // afterwards.
    net_.SetChangeEventMask(77);
    EXPECT_EQ(net_.ReadFile("net.dne", kFormatKvr, nullptr), 0);  // explicit code wins
    EXPECT_EQ(Log().reads, 1);
    EXPECT_EQ(Log().nodesAtStart, 0);
    EXPECT_EQ(Log().loadFlags, KVR_network::kLoading);
    EXPECT_EQ(Log().eventMask, 0);
    EXPECT_EQ(net_.GetLoadFlags(), 0);
    EXPECT_EQ(net_.GetChangeEventMask(), 77);
    // The node that never got a type is dropped by the readiness check.
    EXPECT_GE(net_.FindNode("Typed"), 0);
    EXPECT_LT(net_.FindNode("Untyped"), 0);
    EXPECT_LT(net_.FindNode("Before"), 0);
}

TEST_F(NetworkFiles, XmlReadsRelaxTheGraphTests) {
    // The capitals are deliberate. The extension leads to the slot whose fake asks for both tests
    // to be skipped, and each request adds its flag to kLoading.
    EXPECT_EQ(net_.ReadFile("model.QKVR", kFormatByExtension, nullptr), 0);
    EXPECT_EQ(Log().loadFlags,
              KVR_network::kLoading | KVR_network::kSkipIdTest | KVR_network::kSkipCycleTest);
}

TEST_F(NetworkFiles, FailedReadRestoresSettingsAndSkipsTheChecks) {
    ReadResult() = kSyntaxError;
    net_.SetChangeEventMask(5);
    EXPECT_EQ(net_.ReadFile("x.kvr", kFormatByExtension, nullptr), kSyntaxError);
    EXPECT_EQ(net_.GetLoadFlags(), 0);
    EXPECT_EQ(net_.GetChangeEventMask(), 5);
    EXPECT_LT(net_.FindNode("Before"), 0);   // emptied before the speaker ran
    EXPECT_GE(net_.FindNode("Untyped"), 0);  // what was read stays, unchecked
}

// The format is settled before the network is emptied, so a bad name or code costs no nodes and no
// speaker runs.
TEST_F(NetworkFiles, UnknownFormatsLeaveTheNetworkUntouched) {
    for (const char* name : {"model", "model.txt", "model."}) {
        EXPECT_EQ(net_.ReadFile(name, kFormatByExtension, nullptr), kOutOfRange) << name;
        EXPECT_STREQ(LastMessage(), "Unknown File Format");
    }
    // A code outside the table is refused although the extension is a known one.
    EXPECT_EQ(net_.ReadFile("model.kvr", 9, nullptr), kOutOfRange);
    EXPECT_EQ(net_.WriteFile("model.kvr", -1, nullptr), kOutOfRange);
    EXPECT_EQ(Log().reads + Log().writes, 0);
    EXPECT_GE(net_.FindNode("Before"), 0);
}

TEST_F(NetworkFiles, KiIsRefusedForWritingOnlyByItsCode) {
    std::string path = ::testing::TempDir() + "refused.dxp";
    // A file left by an earlier run would spoil the check below that the refused write created
    // none.
    std::remove(path.c_str());
    EXPECT_EQ(net_.WriteFile(path.c_str(), kFormatKi, nullptr), kOutOfRange);
    EXPECT_STREQ(LastMessage(), "Writing to KI file format not supported.");
    EXPECT_EQ(Log().writes, 0);
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);

    // The same format reached through its extension is not refused, and the write goes to the
    // speaker. The fake only notes the path, so no file appears.
    EXPECT_EQ(net_.WriteFile("out.dxp", kFormatByExtension, nullptr), 0);
    EXPECT_EQ(Log().writes, 1);
    EXPECT_EQ(Log().lastPath, "out.dxp");
}

}  // namespace
