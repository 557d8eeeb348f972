// Every configuration change detection makes to the chipset is undone at exit: directly on
// the chipset object, and over a whole run of the program.
#include <gtest/gtest.h>

#include "app/system.h"
#include "pci_rig.h"
#include "sim/json_util.h"

namespace {

using nlohmann::json;

// The board's PCI state: per function, its 256 configuration bytes and visibility.
json PciState(const CSimBoard& board) { return board.SaveState()["pci"]; }

std::vector<uint8_t> Bytes(const json& function) { return JsonBytes(function["config"], "config"); }

// Bytes of 00:1f.3 that switching the SMBus controller on may leave changed: the command
// register's I/O enable and the host configuration register.
bool SmbusSwitchOnMayChange(const std::string& address, size_t offset) {
    return address == "00:1f.3" && (offset == 0x04 || (offset >= 0x40 && offset < 0x44));
}

void ExpectSameState(const json& before, const json& after, bool allowSmbusSwitchOn) {
    ASSERT_TRUE(before.is_object());
    ASSERT_TRUE(after.is_object());
    for (const auto& [address, function] : before.items()) {
        ASSERT_TRUE(after.contains(address)) << address;
        EXPECT_EQ(after[address]["visible"], function["visible"]) << address;
        std::vector<uint8_t> was = Bytes(function), now = Bytes(after[address]);
        ASSERT_EQ(was.size(), now.size());
        for (size_t i = 0; i < was.size(); ++i) {
            if (allowSmbusSwitchOn && SmbusSwitchOnMayChange(address, i)) continue;
            EXPECT_EQ(static_cast<int>(now[i]), static_cast<int>(was[i])) << address << " byte 0x" << std::hex << i;
        }
    }
}

class ChipsetRestore : public ::testing::TestWithParam<const char*> {};

TEST_P(ChipsetRestore, IdentifyThenRestoreLeavesEveryRegisterAsFound) {
    CPciRig rig(LoadBuiltInBoard(GetParam()), 200.0f, 14.0f);
    const json before = PciState(rig.Board());
    rig.Identify();
    // Identification did change the chipset: the overflow device is visible now.
    EXPECT_TRUE(rig.Function(0, 6, 0).Visible());
    EXPECT_NE(PciState(rig.Board()), before);
    rig.chipset->RestoreHiddenFunctions();
    ExpectSameState(before, PciState(rig.Board()), false);
}

INSTANTIATE_TEST_SUITE_P(BuiltInBoards, ChipsetRestore, ::testing::Values("default", "i875p"));

class ProgramRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramRun, PassesTheChipsetCheckAndPutsTheChipsetBackAtExit) {
    json board = LoadBuiltInBoard(GetParam());
    json absolute = board;
    AbsolutizeBoardPaths(absolute, BoardsDirectory());
    LoadedBoard loaded = BuildBoard(absolute, BoardsDirectory(), CSimClock::Mode::Virtual);
    ASSERT_TRUE(loaded.board) << loaded.error;
    const json before = PciState(*loaded.board);

    AppRun run = RunApp(board, {});
    for (const ShownMessage& m : run.messages) EXPECT_NE(m.text, kChipsetMismatch);
    ASSERT_TRUE(run.boardAfter.contains("state")) << "the run kept the board's state";
    ExpectSameState(before, run.boardAfter["state"]["pci"], true);
}

INSTANTIATE_TEST_SUITE_P(BuiltInBoards, ProgramRun, ::testing::Values("default", "i875p"));

}  // namespace
