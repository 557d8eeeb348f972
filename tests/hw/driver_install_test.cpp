// Platform detection, file names, and the service's life from Load to Unload.
#include <gtest/gtest.h>

#include "hw/driver.h"
#include "app/launcher.h"
#include "support/test_support.h"

namespace {

// Builds boards that differ from the default in their "os" object and checks what CDriver makes of
// them: the platform values and file name it settles on, whether Load and Open succeed, and what
// remains of the service after Unload. Each test builds a CSimRig first, because that rig's
// simulated system answers the driver's calls. Some tests take the rig's own driver, which is
// already open; others create one and go through Load, Open, Close and Unload by hand. BoardWithOs
// replaces the whole "os" object, so keys a case does not name are absent, not inherited.
nlohmann::json BoardWithOs(nlohmann::json os) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["os"] = std::move(os);
    return board;
}

// The os value is the board's complete "os" object; the fields after it are what the driver must
// hold once the rig has opened it.
struct PlatformCase {
    const char* name;
    nlohmann::json os;
    int platformId;
    int wow64;
    const char* driverFile;
};

class DriverPlatforms : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(DriverPlatforms, ChooseTheDriverFile) {
    const PlatformCase& c = GetParam();
    CSimRig rig(BoardWithOs(c.os));
    CDriver& driver = rig.Driver();
    EXPECT_EQ(driver.platformId, c.platformId);
    EXPECT_EQ(driver.wow64, c.wow64);
    EXPECT_STREQ(driver.driverFileName, c.driverFile);
    // The device name is the same for all rows, even where the file is pm64.sys or pm.vxd.
    EXPECT_STREQ(driver.deviceName, "pm");
    EXPECT_TRUE(driver.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverPlatforms,
    ::testing::Values(PlatformCase{"nt", {{"platform", "nt"}}, 2, 0, "pm.sys"},
                      PlatformCase{"wow64", {{"platform", "wow64"}}, 2, 1, "pm64.sys"},
                      // 64-bit Windows without the WOW64 query: the 32-bit driver.
                      PlatformCase{"wow64NoQuery", {{"platform", "wow64"}, {"wow64QueryMissing", true}}, 2, 0, "pm.sys"},
                      PlatformCase{"noNativeInfo", {{"platform", "wow64"}, {"nativeInfoMissing", true}}, 2, 0, "pm.sys"},
                      PlatformCase{"win9x", {{"platform", "9x"}}, 1, 0, "pm.vxd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriverInstall, NoArchitectureWithoutNativeInfo) {
    CSimRig rig(BoardWithOs({{"platform", "wow64"}, {"nativeInfoMissing", true}}));
    CDriver& driver = rig.Driver();
    // The noNativeInfo row above uses the same "os" object and expects wow64 to be 0; the
    // architecture is marked unknown with -1 instead.
    EXPECT_EQ(driver.processorArchitecture, -1);
}

TEST(DriverInstall, DriverFileLooksBesideTheProgram) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver& driver = rig.Driver();
    EXPECT_EQ(std::string(driver.directory), ProgramDirectory());
}

TEST(DriverInstall, ServiceIsGoneAfterUnload) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver driver;
    ASSERT_TRUE(driver.Load(nullptr, "pm", "pm", 0));
    EXPECT_TRUE(rig.Os().Services().Exists("pm"));
    int error = 0;
    ASSERT_TRUE(driver.Open(&error));
    // Unload with the device still open: the first stop is pending, the handle is closed,
    // the second stop ends the service.
    EXPECT_EQ(driver.Unload(), 0);
    // Unload closed the handle itself, as the test never calls Close.
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_FALSE(rig.Os().Services().Exists("pm"));
}

// The loads field is the value Load must return with the service manager in the state that os
// describes.
struct ServiceCase {
    const char* name;
    nlohmann::json os;
    int loads;
};

class DriverServices : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(DriverServices, LoadFollowsTheServiceManager) {
    CSimRig rig(BoardWithOs(GetParam().os));
    CDriver driver;
    EXPECT_EQ(driver.Load(nullptr, "pm", "pm", 0), GetParam().loads);
    // Runs after a failed Load too, so Unload has to cope with a service that was never installed
    // by this object.
    driver.Unload();
}

// A left-over or running service is no obstacle to Load, which returns 1 as on a fresh system; the
// last two rows are the ones that must give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverServices,
    ::testing::Values(ServiceCase{"fresh", {{"service", "absent"}}, 1},
                      ServiceCase{"leftOver", {{"service", "exists"}}, 1},
                      ServiceCase{"alreadyRunning", {{"service", "running"}}, 1},
                      ServiceCase{"markedForDelete", {{"service", "markedForDelete"}}, 0},
                      ServiceCase{"driverFileMissing", {{"driverFileMissing", true}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriverInstall, RunningServiceOpensAtFirstAttempt) {
    CSimRig rig(BoardWithOs({{"service", "running"}}));
    CDriver driver;
    // Load is skipped here, so the test sets the platform id and device name itself before Open.
    driver.platformId = 2;
    std::snprintf(driver.deviceName, sizeof(driver.deviceName), "pm");
    // Starts at -1 so that the 0 expected below proves Open wrote to it.
    int error = -1;
    EXPECT_TRUE(driver.Open(&error));
    EXPECT_EQ(error, 0);
    driver.Close();
}

TEST(DriverInstall, OpenRetriesAfterTheServiceWentAway) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver driver;
    ASSERT_TRUE(driver.Load(nullptr, "pm", "pm", 0));
    driver.Unload();
    ASSERT_FALSE(rig.Os().Services().Exists("pm"));
    int error = 0;
    EXPECT_TRUE(driver.Open(&error));  // error 2 first, then the service is installed again
    EXPECT_TRUE(rig.Os().Services().Exists("pm"));
    driver.Close();
    driver.Unload();
}

TEST(DriverInstall, ExtractionWithThisProgramsTableFails) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver driver;
    EXPECT_EQ(driver.Load(nullptr, "pm", "pm", 1), 0);
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(driver.ExtractDriverFile(slot), 0);
    nlohmann::json board = LoadBuiltInBoard("default");
    // Changes one key and keeps the rest of the default "os" object, unlike BoardWithOs.
    board["os"]["platform"] = "9x";
    CSimRig rig9x(board);
    CDriver vxd;
    EXPECT_EQ(vxd.Load(nullptr, "pm", "pm", 1), 0);
    int error = 0;
    EXPECT_EQ(vxd.PrepareVxd(&error), 0);
    EXPECT_EQ(error, 0x5000);
}

TEST(DriverInstall, DeviceOpenRefused) {
    CSimRig rig(BoardWithOs({{"deviceOpenFails", true}}));
    CDriver driver;
    // Load still succeeds on this board; the refusal shows only in Open, which hands the error
    // code back.
    ASSERT_TRUE(driver.Load(nullptr, "pm", "pm", 0));
    int error = 0;
    EXPECT_FALSE(driver.Open(&error));
    EXPECT_EQ(error, 5);
    driver.Unload();
}

}  // namespace
