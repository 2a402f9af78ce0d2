// What a read or a write of a model file does when the file system fails it: a write that
// fails says so and leaves the previous file as it was, and a read takes regular files only.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/records/header.h"
#include "formats/file_format.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/scratch_file.h"

namespace {

const char kSmallModel[] =
    "net small\n{\n node A\n {\n  TYPE = CPT;\n  DEFINITION =\n   {\n"
    "    NAMESTATES = (a0, a1);\n    PROBABILITIES = (0.25, 0.75);\n"
    "   };\n };\n};\n";

// A network of many nodes, so that its text is far longer than any buffer of the C library.
void ReadLargeModel(KVR_network& net) {
    std::string text = "net large\n{\n";
    for (int i = 0; i < 400; ++i)
        text += " node N" + std::to_string(i) +
                "\n {\n  TYPE = CPT;\n  DEFINITION =\n   {\n    NAMESTATES = (a, b);\n"
                "    PROBABILITIES = (0.5, 0.5);\n   };\n };\n";
    text += "};\n";
    ASSERT_EQ(net.ReadFile(WriteScratch("large.kvr", text).c_str(), kFormatKvr, nullptr), 0);
}

// The names in the folder of path that are not "." or "..".
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

std::string FreshFolder(const std::string& name) {
    std::string folder = ScratchPath(name);
    for (const std::string& entry : FolderEntries(folder)) unlink((folder + "/" + entry).c_str());
    mkdir(folder.c_str(), 0777);
    return folder;
}

// Every write syscall beyond the first bytes of a file fails with EFBIG while it lives: a disk
// that fills in the middle of a write.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

// Every writer of model files replaces its target the same way.
struct WrittenFormat {
    int code;
    const char* extension;
};
const WrittenFormat kWrittenFormats[] = {
    {kFormatKvr, "kvr"},   {kFormatXkvr, "xkvr"},    {kFormatErgo, "erg"}, {kFormatNetica, "dne"},
    {kFormatMsbn, "dsc"},  {kFormatHugin, "net"},    {kFormatXmlbif, "xml03"},
};

TEST(KvrWriteFaults, AFullDeviceAnswersIoFailureNamingThePathAndTheReason) {
    KVR_network net;
    ReadLargeModel(net);
    for (const WrittenFormat& format : kWrittenFormats) {
        SCOPED_TRACE(format.extension);
        EXPECT_EQ(net.WriteFile("/dev/full", format.code, nullptr), kFileIoFailed);
        EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(),
                     "ERROR: Writing '/dev/full' failed: No space left on device");
        // A device is written in place, never replaced by a file.
        struct stat info;
        ASSERT_EQ(stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}

TEST(KvrWriteFaults, AWriteThatFailsHalfwayLeavesThePreviousFileAndNoTemporaryOne) {
    for (const WrittenFormat& format : kWrittenFormats) {
        SCOPED_TRACE(format.extension);
        const std::string folder = FreshFolder(std::string("folder_") + format.extension);
        const std::string path = folder + "/model." + format.extension;
        KVR_network small;
        ASSERT_EQ(
            small.ReadFile(WriteScratch("small.kvr", kSmallModel).c_str(), kFormatKvr, nullptr), 0);
        ASSERT_EQ(small.WriteFile(path.c_str(), format.code, nullptr), 0);
        const std::string before = ReadWhole(path);

        KVR_network large;
        ReadLargeModel(large);
        int status;
        {
            FileSizeLimit limit(4096);
            status = large.WriteFile(path.c_str(), format.code, nullptr);
        }
        EXPECT_EQ(status, kFileIoFailed);
        EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(),
                     ("ERROR: Writing '" + path + "' failed: File too large").c_str());
        EXPECT_EQ(ReadWhole(path), before);
        EXPECT_EQ(FolderEntries(folder),
                  std::vector<std::string>{"model." + std::string(format.extension)});

        // The same when the output is the file the network was read from.
        KVR_network again;
        ASSERT_EQ(again.ReadFile(path.c_str(), format.code, nullptr), 0);
        ReadLargeModel(again);
        {
            FileSizeLimit limit(64);
            EXPECT_EQ(again.WriteFile(path.c_str(), format.code, nullptr), kFileIoFailed);
        }
        EXPECT_EQ(ReadWhole(path), before);
    }
}

// A writer that meets a node its format has no form for answers its refusal, and the file it
// was to replace stays as it was, not cut off at that node.
TEST(KvrWriteFaults, ANodeTheFormatCannotTakeLeavesThePreviousFile) {
    for (const WrittenFormat& format :
         {WrittenFormat{kFormatMsbn, "dsc"}, WrittenFormat{kFormatHugin, "net"}}) {
        SCOPED_TRACE(format.extension);
        const std::string path = ScratchPath(std::string("refused.") + format.extension);
        KVR_network small;
        ASSERT_EQ(
            small.ReadFile(WriteScratch("small.kvr", kSmallModel).c_str(), kFormatKvr, nullptr), 0);
        ASSERT_EQ(small.WriteFile(path.c_str(), format.code, nullptr), 0);
        const std::string before = ReadWhole(path);
        ASSERT_GE(small.AddNode(kTypeEquation, "E"), 0);
        EXPECT_NE(small.WriteFile(path.c_str(), format.code, nullptr), 0);
        EXPECT_EQ(ReadWhole(path), before);
    }
}

TEST(KvrWriteFaults, AReplacedFileKeepsItsLinkAndItsPermissions) {
    const std::string folder = FreshFolder("folder");
    const std::string real = folder + "/real.kvr";
    const std::string link = folder + "/link.kvr";
    KVR_network net;
    ASSERT_EQ(net.ReadFile(WriteScratch("small.kvr", kSmallModel).c_str(), kFormatKvr, nullptr), 0);
    ASSERT_EQ(net.WriteFile(real.c_str(), kFormatKvr, nullptr), 0);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.kvr", link.c_str()), 0);
    ReadLargeModel(net);
    ASSERT_EQ(net.WriteFile(link.c_str(), kFormatKvr, nullptr), 0);
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(real.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(back.GetNumberOfNodes(), 400);
    EXPECT_EQ(FolderEntries(folder).size(), 2u);
}

TEST(KvrWriteFaults, ATextTooLongToReadBackRefusesTheWriteInsteadOfBeingCut) {
    const std::string path = ScratchPath("model.kvr");
    KVR_network net;
    ASSERT_EQ(net.ReadFile(WriteScratch("small.kvr", kSmallModel).c_str(), kFormatKvr, nullptr), 0);
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
    const std::string before = ReadWhole(path);
    const std::string longest(KVR_fileFormat::kMaxWrittenText, 'c');
    ASSERT_EQ(net.Header()->SetComment(longest.c_str()), 0);
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(std::string(back.Header()->GetComment()), longest);

    const std::string after = ReadWhole(path);
    ASSERT_EQ(net.Header()->SetComment((longest + "c").c_str()), 0);
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), kFileIoFailed);
    EXPECT_EQ(std::string(KVR_errorLog::Instance()->GetLastMessage()),
              "ERROR: Writing '" + path + "' refused: a text of more than " +
                  std::to_string(KVR_fileFormat::kMaxWrittenText) +
                  " characters would not read back");
    EXPECT_EQ(ReadWhole(path), after);
    EXPECT_NE(after, before);
}

TEST(KvrReadFaults, OnlyRegularFilesAreReadAndARefusalNamesThePath) {
    const std::string fifo = ScratchPath("fifo.kvr");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = FreshFolder("folder.kvr");
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, "OPEN FILE FAILED: '" + fifo + "': it is a FIFO, not a regular file"},
        {folder, "OPEN FILE FAILED: '" + folder + "': it is a directory, not a regular file"},
        {"/dev/zero.kvr", "OPEN FILE FAILED: '/dev/zero.kvr': No such file or directory"},
    };
    for (const Case& c : cases) {
        KVR_network net;
        EXPECT_EQ(net.ReadFile(c.path.c_str(), kFormatKvr, nullptr), kFileIoFailed) << c.path;
        EXPECT_EQ(KVR_errorLog::Instance()->GetLastMessage(), c.message);
    }
    // A device read under an explicit code would never end.
    KVR_network net;
    EXPECT_EQ(net.ReadFile("/dev/zero", kFormatKvr, nullptr), kFileIoFailed);
    EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(),
                 "OPEN FILE FAILED: '/dev/zero': it is a device, not a regular file");
    unlink(fifo.c_str());
}

// The XML format's reader takes regular files only as well: a FIFO would keep it waiting for
// a writer for ever.
TEST(KvrReadFaults, TheXmlReaderRefusesWhatIsNoRegularFile) {
    const std::string fifo = ScratchPath("fifo.xkvr");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, FreshFolder("folder.xkvr"), std::string("/dev/zero")}) {
        KVR_network net;
        EXPECT_EQ(net.ReadFile(path.c_str(), kFormatXkvr, nullptr), kFileIoFailed) << path;
    }
    unlink(fifo.c_str());
}

}  // namespace
