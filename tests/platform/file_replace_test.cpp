// Whole-file writes: what is at the path stays what it was (a symlink, a device, a FIFO, its
// mode); only the contents change, atomically; a directory or a read-only file is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_replace.h"
#include "support/test_support.h"

namespace {

// Tests ReplaceFile against the real file system, with temporary directories for the files it
// creates and /dev/null as the device. Each test sets up what stands at the path, replaces it and
// then checks both the contents and the kind or mode of the path itself. ModeOf supplies the
// second half, and ReadWholeFile, which follows links, the first.
mode_t ModeOf(const std::string& path) {
    // Zeroed first, so a path that does not exist gives mode 0. lstat reports a link itself; with
    // stat the S_ISLNK checks below could not hold.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

struct ModeCase {
    const char* name;
    mode_t mode;
    bool replaced;
    const char* message;  // part of the refusal
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RegularFiles : public ::testing::TestWithParam<ModeCase> {};

// A refused file must keep its old contents as well as its mode. Renaming over a file needs write
// permission on the directory only, so a read-only file would not be protected by the rename
// itself.
TEST_P(RegularFiles, KeepTheirModeOrAreRefused) {
    const ModeCase& c = GetParam();
    const std::string dir = MakeTempDir();
    const std::string path = WriteTextFile(dir, "file", "old\n");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string error;
    EXPECT_EQ(ReplaceFile(path, "new\n", &error), c.replaced) << error;
    EXPECT_EQ(ReadWholeFile(path), c.replaced ? "new\n" : "old\n");
    // The mask drops the file-type bits and keeps the permission, set-ID and sticky bits.
    EXPECT_EQ(ModeOf(path) & 07777, c.mode);
    if (!c.replaced) {
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// 0664 and 0620 include group write, which the common umask 022 would strip from a newly created
// file (0664 would become 0644), so they show that the old mode is put back.
INSTANTIATE_TEST_SUITE_P(Table, RegularFiles,
                         ::testing::Values(ModeCase{"private", 0600, true, ""}, ModeCase{"shared", 0664, true, ""},
                                           ModeCase{"groupWritable", 0620, true, ""},
                                           ModeCase{"readOnly", 0444, false, "read-only"},
                                           ModeCase{"ownerReadOnly", 0400, false, "read-only"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceFile, SymlinkStaysAndItsTargetGetsTheContents) {
    // Link and target lie in different directories, so the contents must go to where the link
    // points, not beside the link.
    const std::string dir = MakeTempDir(), elsewhere = MakeTempDir();
    const std::string target = WriteTextFile(elsewhere, "real.json", "old\n");
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/link.json").c_str()), 0);
    std::string error;
    ASSERT_TRUE(ReplaceFile(dir + "/link.json", "new\n", &error)) << error;
    EXPECT_TRUE(S_ISLNK(ModeOf(dir + "/link.json")));
    EXPECT_EQ(ReadWholeFile(target), "new\n");
    // A relative link into a dangling target creates the target, not a file over the link.
    ASSERT_EQ(::symlink("made.json", (dir + "/dangling.json").c_str()), 0);
    ASSERT_TRUE(ReplaceFile(dir + "/dangling.json", "made\n", &error)) << error;
    EXPECT_TRUE(S_ISLNK(ModeOf(dir + "/dangling.json")));
    // A relative target is resolved from the directory of the link, not from the working
    // directory.
    EXPECT_EQ(ReadWholeFile(dir + "/made.json"), "made\n");
}

TEST(ReplaceFile, DevicesAndFifosAreWrittenNotReplaced) {
    std::string error;
    EXPECT_TRUE(ReplaceFile("/dev/null", "report\n", &error)) << error;
    // A replacement by rename would leave a regular file here instead of the character device.
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));

    const std::string fifo = MakeTempDir() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reading: refused at once, never blocking the run.
    EXPECT_FALSE(ReplaceFile(fifo, "lost\n", &error));
    // Opened without blocking because no writer exists yet: a blocking open would wait for one
    // forever in this single thread.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(ReplaceFile(fifo, "through\n", &error)) << error;
    char buffer[16] = {};
    // "through\n" is 8 bytes. The zeroed 16-byte buffer keeps a terminator after them for the
    // string comparison.
    EXPECT_EQ(::read(reader, buffer, sizeof(buffer)), 8);
    EXPECT_STREQ(buffer, "through\n");
    ::close(reader);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST(ReplaceFile, DirectoryIsRefused) {
    const std::string dir = MakeTempDir();
    std::string error;
    EXPECT_FALSE(ReplaceFile(dir, "x", &error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    // The check made ahead of a write must give the same answer as the write.
    EXPECT_FALSE(CanReplaceFile(dir, &error));
}

// Temporaries are named after the file, then ".tmp." and the writer's process ID. One is removed
// only if it belongs to the file being written and its writer is gone.
TEST(ReplaceFile, TemporariesOfGoneWritersAreRemovedOthersKept) {
    const std::string dir = MakeTempDir();
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output the child copied from the test program.
    // Until the wait below reaps it, its process ID would still count as existing.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // a writer killed during its save
    const std::string stale = WriteTextFile(dir, "board.json.tmp." + std::to_string(child), "half");
    // The parent process is a writer that is surely alive and is not this process, so its
    // temporary must survive.
    const std::string running = WriteTextFile(dir, "board.json.tmp." + std::to_string(::getppid()), "busy");
    // The writer is gone, but the temporary belongs to another file in the same directory, so it
    // is not touched.
    const std::string other = WriteTextFile(dir, "other.json.tmp." + std::to_string(child), "not ours");
    std::string error;
    ASSERT_TRUE(ReplaceFile(dir + "/board.json", "{}\n", &error)) << error;
    EXPECT_NE(::access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(::access(running.c_str(), F_OK), 0);
    EXPECT_EQ(::access(other.c_str(), F_OK), 0);
    EXPECT_EQ(ReadWholeFile(dir + "/board.json"), "{}\n");
}

TEST(ReplaceFile, NewFileGetsTheUsualMode) {
    const std::string dir = MakeTempDir();
    // Fixes the umask, since the result depends on it: 0666 without 022 is 0644. The umask belongs
    // to the whole process, so the old one is put back afterwards.
    const mode_t old = ::umask(022);
    std::string error;
    ASSERT_TRUE(ReplaceFile(dir + "/new.json", "{}\n", &error)) << error;
    ::umask(old);
    EXPECT_EQ(ModeOf(dir + "/new.json") & 07777, 0644u);
}

}  // namespace
