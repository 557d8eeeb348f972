// The OS layer's Windows semantics on Linux.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux_os.h"
#include "support/test_support.h"

namespace {

// Checks that CLinuxOs answers as the Win32 calls do, through return values and the last-error
// code, which is read right after the call it belongs to. Each test makes its own CLinuxOs. The
// mutex tests first point it at a fresh lock directory, so locks held elsewhere cannot change the
// result. Here the name is taken by the first handle and becomes free once both are closed.
TEST(NamedMutex, SecondCreationReportsAlreadyExists) {
    CLinuxOs os;
    os.SetLockDirectory(MakeTempDir());
    Handle first = os.CreateMutexNamed("Pulsmark", TRUE_);
    ASSERT_NE(first, NULL_HANDLE);
    EXPECT_EQ(os.GetLastError(), ERROR_SUCCESS);
    Handle second = os.CreateMutexNamed("Pulsmark", TRUE_);
    EXPECT_EQ(os.GetLastError(), ERROR_ALREADY_EXISTS);
    os.CloseHandle(second);
    os.CloseHandle(first);
    Handle third = os.CreateMutexNamed("Pulsmark", TRUE_);
    EXPECT_EQ(os.GetLastError(), ERROR_SUCCESS);
    os.CloseHandle(third);
}

TEST(NamedMutex, CrashedHolderDoesNotBlockTheNextStart) {
    // Made before the fork, so parent and child use the same lock directory.
    std::string dir = MakeTempDir();
    pid_t child = ::fork();
    if (child == 0) {
        CLinuxOs os;
        os.SetLockDirectory(dir);
        os.CreateMutexNamed("Pulsmark", TRUE_);
        ::_exit(0);  // ends without closing anything, as a crash would
    }
    // Waiting makes sure the holder has ended before the parent asks for the name. What the child
    // left in the directory must not count as a held mutex.
    int status = 0;
    ::waitpid(child, &status, 0);
    CLinuxOs os;
    os.SetLockDirectory(dir);
    Handle h = os.CreateMutexNamed("Pulsmark", TRUE_);
    EXPECT_EQ(os.GetLastError(), ERROR_SUCCESS);
    os.CloseHandle(h);
}

TEST(Entries, MissingEntryIsNotFound) {
    CLinuxOs os;
    Handle kernel = os.LoadLibrary("kernel32.dll");
    ASSERT_NE(kernel, NULL_HANDLE);
    EXPECT_NE(os.GetProcAddress(kernel, "SetProcessAffinityMask"), nullptr);
    EXPECT_EQ(os.GetProcAddress(kernel, "NoSuchEntry"), nullptr);
    // The removal shows through the handle that is already open, so a test can take an entry away
    // after the library was loaded.
    os.RemoveEntry("kernel32.dll", "SetProcessAffinityMask");
    EXPECT_EQ(os.GetProcAddress(kernel, "SetProcessAffinityMask"), nullptr);
    EXPECT_EQ(os.GetLastError(), ERROR_PROC_NOT_FOUND);
    os.FreeLibrary(kernel);
    EXPECT_EQ(os.LoadLibrary("user99.dll"), NULL_HANDLE);
}

// Process class and thread priority are set separately and read back from the object; both start
// and end at normal.
TEST(Priorities, RaisedAndRestored) {
    CLinuxOs os;
    EXPECT_EQ(os.GetPriorityClass(), NORMAL_PRIORITY_CLASS);
    EXPECT_TRUE(os.SetPriorityClass(REALTIME_PRIORITY_CLASS));
    EXPECT_TRUE(os.SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(os.GetPriorityClass(), REALTIME_PRIORITY_CLASS);
    EXPECT_EQ(os.GetThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
    os.SetThreadPriority(THREAD_PRIORITY_NORMAL);
    os.SetPriorityClass(NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(os.GetPriorityClass(), NORMAL_PRIORITY_CLASS);
}

TEST(Version, BothStructureSizesAnswerAndOthersFail) {
    CLinuxOs os;
    OsVersionInfo info;
    // As in Win32, the caller fills in the size before the call, and it tells which of the two
    // structures is meant.
    info.size = kOsVersionInfoExSize;
    EXPECT_TRUE(os.GetVersionEx(&info));
    EXPECT_EQ(info.platformId, 2u);
    info.size = kOsVersionInfoSize;
    EXPECT_TRUE(os.GetVersionEx(&info));
    // Matches neither structure, so the call must fail rather than guess.
    info.size = 12;
    EXPECT_FALSE(os.GetVersionEx(&info));
}

TEST(Files, DevicePathWithoutServiceIsNotFound) {
    CLinuxOs os;
    // A device path opens only while a service provides the device. File calls report failure with
    // INVALID_HANDLE_VALUE, whereas LoadLibrary and CreateMutexNamed use NULL_HANDLE.
    EXPECT_EQ(os.CreateFile("\\\\.\\pm", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(os.GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, DeleteOnCloseRemovesTheFile) {
    CLinuxOs os;
    std::string path = MakeTempDir() + "/x";
    Handle h = os.CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CREATE_NEW fails because the file still exists while the first handle is open; the deletion
    // waits for the close.
    EXPECT_EQ(os.CreateFile(path.c_str(), GENERIC_READ, 0, CREATE_NEW, 0), INVALID_HANDLE_VALUE);
    os.CloseHandle(h);
    EXPECT_EQ(::access(path.c_str(), F_OK), -1);
}

TEST(MessageBox, WithoutDisplayGoesToStderr) {
    CLinuxOs os;
    ::testing::internal::CaptureStderr();
    // With only an OK button the answer is IDOK, so a caller without a display goes on instead of
    // waiting. The title comes before the text on stderr.
    EXPECT_EQ(os.MessageBox("The chipset does not match", "Puls Mark Error", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Puls Mark Error: The chipset does not match\n");
}

TEST(Probes, InstructionsWorkOnThisMachine) {
    CLinuxOs os;
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(os.ProbeCpuid(), 1);
    EXPECT_EQ(os.ProbeRdtsc(), 1);
    uint32_t regs[4];
    // Leaf 0 returns the highest basic leaf in EAX, the first register stored, so it is at least 1
    // on processors that have leaf 1.
    os.Cpuid(0, 0, regs);
    EXPECT_GE(regs[0], 1u);
#else
    // Other processors have no CPUID instruction, and the probe must say so instead of crashing.
    EXPECT_EQ(os.ProbeCpuid(), 0);
#endif
}

}  // namespace
