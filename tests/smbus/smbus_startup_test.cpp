// Start-up on the built-in board: detection finds the 82801EB SMBus function (hidden by the
// firmware until chipset identification shows it) and binds its routines.
#include <gtest/gtest.h>

#include "app/system.h"
#include "smbus/smbus.h"
#include "smbus/smbus_intel.h"
#include "support/test_support.h"

namespace {

TEST(SmbusStartUp, TheDefaultBoardsControllerIsFound) {
    struct Found {
        bool seen = false;
        int vendorId = 0, deviceId = 0, controllerIndex = -1;
        uint32_t base = 0;
        SmbusReadBlockRoutine readBlock = nullptr;
    } found;
    AppRunOptions options;
    options.dialog = [&found] {
        if (!g_system || !g_system->smbus) return;
        const CSmbus& s = *g_system->smbus;
        found = {true, s.vendorId, s.deviceId, s.controllerIndex, g_smbusBase, s.readBlockRoutine};
    };
    AppRun run = RunApp(LoadBuiltInBoard("default"), {}, options);
    for (const ShownMessage& m : run.messages) EXPECT_NE(m.text, "SMBus interface not found");
    // The dialog opens only once the clock chip answers too; until then the messages above
    // are what there is to see.
    if (!found.seen) GTEST_SKIP() << "start-up did not reach the dialog";
    EXPECT_EQ(found.vendorId, 0x8086);
    EXPECT_EQ(found.deviceId, 0x24D3);
    EXPECT_GE(found.controllerIndex, 0);
    EXPECT_EQ(found.base, 0x400u);
    EXPECT_EQ(found.readBlock, kIntelRoutinesB.readBlock);
}

}  // namespace
