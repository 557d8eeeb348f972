// The service manager keeps kernel-driver services the way Windows does.
#include <gtest/gtest.h>

#include "platform/service_manager.h"
#include "support/test_support.h"

namespace {

// Takes a service through creation, start, stop and deletion and checks the Win32 error code of
// each step. The loader hands out a driver that accepts any request and does nothing, so the
// results depend on the manager's own state and on whether the driver file exists.
class CNullDriver : public CDeviceDriver {
public:
    BOOL IoControl(DWORD, const void*, DWORD, void*, DWORD, DWORD*, DWORD*) override { return TRUE_; }
};

struct Fixture {
    Fixture() {
        // A real file is needed, because Start looks for it even though the loader ignores its
        // contents.
        file = WriteTextFile(MakeTempDir(), "pm.sys", "driver");
        scm.SetLoader([](const std::string&, DriverFlavor) { return std::make_shared<CNullDriver>(); });
    }
    CServiceManager scm;
    std::string file;
};

TEST(ServiceManager, CreateStartStopDelete) {
    Fixture f;
    EXPECT_EQ(f.scm.Create("pm", f.file), ERROR_SUCCESS);
    EXPECT_EQ(f.scm.Create("pm", f.file), ERROR_SERVICE_EXISTS);
    EXPECT_EQ(f.scm.Start("pm", 0), ERROR_SUCCESS);
    EXPECT_EQ(f.scm.Start("pm", 0), ERROR_SERVICE_ALREADY_RUNNING);
    EXPECT_NE(f.scm.RunningDriver("pm"), nullptr);
    DWORD state = 0;
    // An open device keeps the driver: the stop is pending until it closes.
    EXPECT_EQ(f.scm.Stop("pm", 1, &state), ERROR_SUCCESS);
    EXPECT_EQ(state, SERVICE_STOP_PENDING);
    // The second argument is the number of open devices: with 1 the stop stays pending, and
    // repeated with 0 it completes.
    EXPECT_EQ(f.scm.Stop("pm", 0, &state), ERROR_SUCCESS);
    EXPECT_EQ(state, SERVICE_STOPPED);
    EXPECT_EQ(f.scm.Stop("pm", 0, &state), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(f.scm.Delete("pm"), ERROR_SUCCESS);
    EXPECT_TRUE(f.scm.Exists("pm"));  // the creator's handle is still open
    // The name stays taken between Delete and the closing of the last handle, so it cannot be
    // created again until then.
    EXPECT_EQ(f.scm.Create("pm", f.file), ERROR_SERVICE_MARKED_FOR_DELETE);
    f.scm.CloseHandleOf("pm");
    EXPECT_FALSE(f.scm.Exists("pm"));
}

TEST(ServiceManager, StartNeedsTheDriverFile) {
    Fixture f;
    // Creating a service only records the path; the missing file shows up at Start.
    EXPECT_EQ(f.scm.Create("pm", f.file + ".missing"), ERROR_SUCCESS);
    EXPECT_EQ(f.scm.Start("pm", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(f.scm.RunningDriver("pm"), nullptr);
}

TEST(ServiceManager, UnknownServices) {
    Fixture f;
    DWORD state = 0;
    EXPECT_EQ(f.scm.Open("pm"), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(f.scm.Start("pm", 0), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(f.scm.Stop("pm", 0, &state), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(f.scm.Delete("pm"), ERROR_SERVICE_DOES_NOT_EXIST);
}

}  // namespace
