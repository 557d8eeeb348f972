// Detect against configuration space: one case per controller row and switch-on rule,
// including steps that do not take and the SiS LPC rows that let the walk go on.
#include <gtest/gtest.h>

#include <cstdio>

#include "smbus/smbus_ali.h"
#include "smbus/smbus_amd.h"
#include "smbus/smbus_controllers.h"
#include "smbus/smbus_intel.h"
#include "smbus/smbus_nvidia.h"
#include "smbus/smbus_sis.h"
#include "smbus_test_rig.h"

namespace {

// A function with ids and whatever configuration bytes the case sets; "generic" functions
// keep every register read-only beyond the usual header bits.
nlohmann::json Fn(const std::string& address, const std::string& model, int vendor, int device,
                  const nlohmann::json& set = nlohmann::json::object()) {
    // Every function gets class 0x0C05, the PCI code of an SMBus controller, even those that play
    // LPC bridges or unrelated chips. The class therefore cannot help Detect tell the cases apart;
    // the ids have to. Revision 1 is what the edge tests read back later.
    return PciFunction(address, vendor, device, 0x0C05, 1, 0, set, model);
}

// One expectation on configuration space after Detect. The mask applies to the value with reg
// moved to the low bits, so mask 0xFF means the byte at reg itself.
struct ConfigCheck {
    std::string address;
    int reg;
    uint32_t mask, value;
};

// One board and the complete state Detect must leave: its return value, the global base, and the
// index, routines and ports of CSmbus. The members with defaults can be left out by rows with a
// single base and no register to check.
struct DetectCase {
    const char* name;
    std::vector<nlohmann::json> functions;
    // Not the same as "something is bound": a lone SiS LPC bridge returns 0 with base and routines
    // set, and a chip recognised without a protocol returns 1 with neither.
    int result;
    uint32_t base;
    // Position of the bound function in the list, or -1 when nothing is bound.
    int index;
    const SmbusRoutineSet* routines;  // null: nothing bound
    // For controllers with two register blocks; the single base is then expected to be 0.
    int port1 = 0, port2 = 0;
    std::vector<ConfigCheck> checks = {};
};

// Lets googletest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& os, const DetectCase& c) { return os << c.name; }

const SmbusRoutineSet* const kA = &kIntelRoutinesA;
const SmbusRoutineSet* const kB = &kIntelRoutinesB;
const SmbusRoutineSet* const kC = &kIntelRoutinesC;

// An ICH with nothing left to switch on: I/O decoding enabled at 0x04, the host enabled at 0x40,
// and a base at 0x20 whose bytes read 0x0401. Bit 0 marks an I/O address and is dropped, giving
// 0x400.
const nlohmann::json kIch = {{"0x04", "01"}, {"0x20", "01 04 00 00"}, {"0x40", "01"}};

// Bases are stored little-endian with marker bits that are dropped: "a1 05" is 0x05A1 and gives
// 0x5A0. Some chips add a fixed offset, as with the AMD 768, where 0xE400 becomes 0xE4E0, or the
// SiS 964, where 0x800 becomes 0x8E0. A "generic" model ignores writes to the enable register,
// which plays the step that does not take. After a SiS LPC match the walk goes on, so a later
// SMBus function replaces its base and index.
const DetectCase kCases[] = {
    {"ich5-already-on", {Fn("00:1f.3", "ich-smbus", 0x8086, 0x24D3, kIch)}, 1, 0x400, 0, kB, 0, 0,
     {{"00:1f.3", 0x40, 0xFF, 0x01}, {"00:1f.3", 0x04, 0xFF, 0x01}}},
    {"ich5-host-bit-set-with-smi-routing",
     {Fn("00:1f.3", "ich-smbus", 0x8086, 0x24D3, {{"0x04", "01"}, {"0x20", "a1 05"}, {"0x40", "00"}})}, 1, 0x5A0, 0, kB,
     0, 0, {{"00:1f.3", 0x40, 0xFF, 0x03}}},
    {"ich5-io-enable-switched-on",
     {Fn("00:1f.3", "ich-smbus", 0x8086, 0x24D3, {{"0x04", "00"}, {"0x20", "01 04"}, {"0x40", "01"}})}, 1, 0x400, 0, kB,
     0, 0, {{"00:1f.3", 0x04, 0x01, 0x01}}},
    // The host bit does not take: the walk stops although a SiS function would match later.
    {"ich5-host-bit-stuck",
     {Fn("00:1f.3", "generic", 0x8086, 0x24D3, {{"0x04", "01"}, {"0x20", "01 04"}}),
      Fn("01:00.0", "sis-smbus", 0x1039, 0x0016, {{"0x20", "01 06"}})},
     0, 0, -1, nullptr},
    {"ich4-pair-a", {Fn("00:1f.3", "ich-smbus", 0x8086, 0x24C3, kIch)}, 1, 0x400, 0, kA},
    {"ich-pair-a", {Fn("00:1f.3", "ich0-smbus", 0x8086, 0x2413, kIch)}, 1, 0x400, 0, kA},
    {"ich7-pair-b", {Fn("00:1f.3", "ich-smbus", 0x8086, 0x27DA, kIch)}, 1, 0x400, 0, kB},
    {"piix4-host-enabled-through-d0",
     {Fn("00:07.3", "piix4-smbus", 0x8086, 0x7113, {{"0x90", "01 50"}, {"0xd2", "00"}})}, 1, 0x5000, 0, kA, 0, 0,
     {{"00:07.3", 0xD0, 0x00FF0000, 0x00010000}}},
    {"piix4-host-bit-stuck", {Fn("00:07.3", "generic", 0x8086, 0x7113, {{"0x90", "01 50"}})}, 0, 0, -1, nullptr},
    {"ati-sb200", {Fn("00:14.0", "ati-smbus", 0x1002, 0x4353, {{"0x10", "01 0b"}})}, 1, 0xB00, 0, kC, 0, 0,
     {{"00:14.0", 0x04, 0x01, 0x01}}},
    {"via-686-base-at-90", {Fn("00:07.4", "via-smbus", 0x1106, 0x3057, {{"0x90", "01 50"}, {"0xd2", "00"}})}, 1,
     0x5000, 0, kC, 0, 0, {{"00:07.4", 0xD2, 0x01, 0x01}}},
    {"via-596-base-at-80", {Fn("00:07.3", "via-smbus-80", 0x1106, 0x3050, {{"0x80", "01 60"}, {"0x84", "00"}})}, 1,
     0x6000, 0, kC, 0, 0, {{"00:07.3", 0x84, 0x01, 0x01}}},
    {"via-596-no-base", {Fn("00:07.3", "via-smbus-80", 0x1106, 0x3050)}, 0, 0, -1, nullptr},
    {"via-686-host-bit-stuck", {Fn("00:07.4", "generic", 0x1106, 0x3086, {{"0x90", "01 50"}})}, 0, 0, -1, nullptr},
    {"via-8237", {Fn("00:11.0", "via8233-smbus", 0x1106, 0x3227, {{"0xd0", "01 04"}})}, 1, 0x400, 0, kC, 0, 0,
     {{"00:11.0", 0xD2, 0x01, 0x01}}},
    {"via-8237-no-base", {Fn("00:11.0", "via8233-smbus", 0x1106, 0x3227)}, 0, 0, -1, nullptr},
    {"via-8235-host-bit-stuck", {Fn("00:11.0", "generic", 0x1106, 0x3177, {{"0xd0", "01 04"}})}, 0, 0, -1, nullptr},
    {"amd-768-pm-io-switched-on", {Fn("00:07.3", "amd-smbus", 0x1022, 0x7443, {{"0x58", "01 e4"}, {"0x41", "00"}})},
     1, 0xE4E0, 0, &kAmdRoutines, 0, 0, {{"00:07.3", 0x40, 0xFF00, 0x8000}}},
    {"amd-756-pm-io-stuck", {Fn("00:07.3", "generic", 0x1022, 0x740B, {{"0x58", "01 e4"}})}, 0, 0, -1, nullptr},
    {"amd-8111-recognised-without-protocol", {Fn("00:07.2", "generic", 0x1022, 0x746A)}, 1, 0, -1, nullptr},
    {"serverworks-recognised-without-protocol", {Fn("00:0f.0", "generic", 0x1166, 0x0201)}, 1, 0, -1, nullptr},
    {"nforce2-two-ports",
     {Fn("00:01.1", "nvidia-smbus", 0x10DE, 0x0064, {{"0x50", "01 50"}, {"0x54", "41 50"}})}, 1, 0, 0,
     &kNvidiaRoutines, 0x5000, 0x5040},
    {"nforce-two-ports-in-bars",
     {Fn("00:01.1", "nforce-smbus", 0x10DE, 0x01B4, {{"0x10", "01 50"}, {"0x14", "41 50"}})}, 1, 0, 0,
     &kNvidiaRoutines, 0x5000, 0x5040},
    {"sis-965-lpc-then-smbus-function",
     {Fn("00:02.0", "sis965-lpc", 0x1039, 0x0965, {{"0x74", "01 08"}}),
      Fn("00:03.0", "sis-smbus", 0x1039, 0x0016, {{"0x20", "01 06"}})},
     1, 0x600, 1, &kSisRoutines},
    {"sis-964-lpc-alone", {Fn("00:02.0", "sis964-lpc", 0x1039, 0x0964, {{"0x74", "01 08"}})}, 0, 0x8E0, 0,
     &kSisRoutines},
    {"sis-966-lpc-alone", {Fn("00:02.0", "sis965-lpc", 0x1039, 0x0966, {{"0x74", "01 08"}})}, 0, 0x8D0, 0,
     &kSisRoutines},
    {"ali-m7101-switched-on", {Fn("00:11.0", "ali-smbus", 0x10B9, 0x7101, {{"0xe2", "01 80"}})}, 1, 0x8000, 0,
     &kAliRoutines, 0, 0, {{"00:11.0", 0xD1, 0x04, 0x04}, {"00:11.0", 0xF0, 0x01, 0x01}}},
    {"ali-m7101-no-base", {Fn("00:11.0", "ali-smbus", 0x10B9, 0x7101)}, 0, 0, -1, nullptr},
    {"unknown-functions-only", {Fn("00:03.0", "generic", 0x8086, 0x2570)}, 0, 0, -1, nullptr},
};

class Detection : public ::testing::TestWithParam<DetectCase> {};

// Configuration space is read in aligned dwords, so the offset is rounded down and the result
// shifted. Register 0xD2 reads the dword at 0xD0 and shifts by 16. Bytes past that dword are not
// fetched, so a mask must stay within it. The result of Parse is not looked at, so addresses in
// the table must be well formed.
uint32_t ConfigDword(CSmbusTestRig& rig, const std::string& address, int reg) {
    PciAddress a;
    PciAddress::Parse(address, &a);
    return rig.Bus().ReadConfig(a.bus, a.device, a.function, reg & 0xFC) >> (8 * (reg & 3));
}

TEST_P(Detection, FindsSwitchesOnAndBinds) {
    const DetectCase& c = GetParam();
    CSmbusTestRig rig(SmbusBoard(c.functions, {}));
    // Every function must have been enumerated first, or the indexes below would refer to a
    // different list.
    ASSERT_EQ(rig.Bus().deviceCount, static_cast<int>(c.functions.size()));
    CSmbus& s = rig.Smbus();
    EXPECT_EQ(s.Detect(), c.result);
    // A global that outlives each rig. Failing rows expect 0 here even when an earlier case has
    // left a base behind.
    EXPECT_EQ(g_smbusBase, c.base);
    EXPECT_EQ(s.controllerIndex, c.index);
    // Rows without routines expect null in all six pointers, so a failed or protocol-less
    // detection must leave nothing callable.
    EXPECT_EQ(s.readByteRoutine, c.routines ? c.routines->readByte : nullptr);
    EXPECT_EQ(s.readWordRoutine, c.routines ? c.routines->readWord : nullptr);
    EXPECT_EQ(s.readBlockRoutine, c.routines ? c.routines->readBlock : nullptr);
    EXPECT_EQ(s.writeByteRoutine, c.routines ? c.routines->writeByte : nullptr);
    EXPECT_EQ(s.writeWordRoutine, c.routines ? c.routines->writeWord : nullptr);
    EXPECT_EQ(s.writeBlockRoutine, c.routines ? c.routines->writeBlock : nullptr);
    EXPECT_EQ(s.port1, c.port1);
    EXPECT_EQ(s.port2, c.port2);
    // The flag is derived from the first port: a row that names one expects dual-port mode.
    EXPECT_EQ(s.dualPort, c.port1 ? 1 : 0);
    // Done after Detect, to see what its switch-on steps wrote. The rows with stuck bits give no
    // checks and rely on the result alone.
    for (const ConfigCheck& check : c.checks)
        EXPECT_EQ(ConfigDword(rig, check.address, check.reg) & check.mask, check.value)
            << check.address << " register " << std::hex << check.reg;
}

INSTANTIATE_TEST_SUITE_P(Rows, Detection, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // googletest accepts only letters, digits and underscores in a
                             // parameter's name, so the dashes of the table are replaced in a
                             // copy.
                             for (char& ch : name) if (ch == '-') ch = '_';
                             return name;
                         });

TEST(DetectionEdges, AnEmptyListFindsNothingAndKeepsTheIdsAtZero) {
    CSmbusTestRig rig(SmbusBoard({}, {}));
    ASSERT_EQ(rig.Bus().deviceCount, 0);
    EXPECT_EQ(rig.Smbus().Detect(), 0);
    EXPECT_EQ(rig.Smbus().vendorId, 0);
    EXPECT_EQ(rig.Smbus().deviceId, 0);
    // No record was examined, so the index has to show "none"; 0 would mean the first function.
    EXPECT_EQ(rig.Smbus().controllerIndex, -1);
}

// CSmbus works on the bus its constructor was given (one rig at a time).
TEST(DetectionEdges, AfterAFailedWalkTheIdsDescribeTheLastRecordExamined) {
    {
        // A stuck host bit on the ICH ends the walk there.
        CSmbusTestRig stuck(SmbusBoard({Fn("00:1f.3", "generic", 0x8086, 0x24D3, {{"0x20", "01 04"}}),
                                        Fn("01:05.0", "generic", 0x10EC, 0x8139)},
                                       {}));
        // The ids match a table row, but the enable bit at 0x40 stays clear, so detection fails at
        // the first function.
        EXPECT_EQ(stuck.Smbus().Detect(), 0);
        // Had the walk gone on to the second function, this would read 0x8139.
        EXPECT_EQ(stuck.Smbus().deviceId, 0x24D3);
    }
    {
        // Neither function has a table row, so the walk runs to the end of the list and the ids
        // left are those of the second one.
        CSmbusTestRig none(SmbusBoard({Fn("00:1e.0", "generic", 0x8086, 0x244E), Fn("01:05.0", "generic", 0x10EC, 0x8139)}, {}));
        EXPECT_EQ(none.Smbus().Detect(), 0);
        EXPECT_EQ(none.Smbus().vendorId, 0x10EC);
        EXPECT_EQ(none.Smbus().deviceId, 0x8139);
        EXPECT_EQ(none.Smbus().revision, 1);
    }
    {
        CSmbusTestRig found(SmbusBoard({Fn("00:1e.0", "generic", 0x8086, 0x244E), Fn("00:1f.3", "ich-smbus", 0x8086, 0x24D3, kIch),
                                        Fn("01:05.0", "generic", 0x10EC, 0x8139)},
                                       {}));
        EXPECT_EQ(found.Smbus().Detect(), 1);
        EXPECT_EQ(found.Smbus().deviceId, 0x24D3) << "the walk stopped at the controller";
        // The bridge at 00:1e.0 is record 0, so the controller is record 1.
        EXPECT_EQ(found.Smbus().controllerIndex, 1);
    }
}

TEST(DetectionEdges, AControllerAlreadyOnIsLeftExactlyAsItWas) {
    CSmbusTestRig rig(SmbusBoard({Fn("00:1f.3", "ich-smbus", 0x8086, 0x24D3, kIch)}, {}));
    // Taken before Detect runs, so that a write to any register of the function shows up, not just
    // one to the enable bits.
    const auto before = rig.Function("00:1f.3")->config;
    ASSERT_EQ(rig.Smbus().Detect(), 1);
    EXPECT_EQ(rig.Function("00:1f.3")->config, before);
}

TEST(DetectionEdges, EveryTableRowNamesAKnownRoutineSetOrNone) {
    int count = 0;
    const SmbusControllerRow* rows = SmbusControllerRows(&count);
    // Guards the loop: with an empty or badly cut table it would pass without checking anything.
    ASSERT_GT(count, 30);
    for (int i = 0; i < count; ++i) {
        // Compares addresses, not contents. A second row with the same ids would get the first one
        // back from the lookup and fail here.
        EXPECT_EQ(FindSmbusController(rows[i].vendorId, rows[i].deviceId), &rows[i]) << "duplicate row " << i;
        // Holds in both directions: a row with routines must say where the base comes from, and
        // one without must not.
        EXPECT_EQ(rows[i].routines == nullptr, rows[i].base == SmbusBaseRule::None) << "row " << i;
    }
}

// Sorted rows show a duplicate or a missing id at a glance; each names its chip.
TEST(DetectionEdges, TableRowsAreSortedByIdsAndNameTheirChips) {
    int count = 0;
    const SmbusControllerRow* rows = SmbusControllerRows(&count);
    for (int i = 0; i < count; ++i) {
        // Stands before the skip of row 0, so the first row's chip name is checked as well.
        EXPECT_TRUE(rows[i].chip && rows[i].chip[0]) << "row " << i << " names no chip";
        if (i == 0) continue;
        // Joins the ids into one key with the vendor on top, for example 0x8086 and 0x24D3 into
        // 0x808624D3. The cast comes before the shift because a 16-bit id would otherwise be
        // promoted to a signed int, which 0x8086 shifted by 16 does not fit.
        const uint32_t before = static_cast<uint32_t>(rows[i - 1].vendorId) << 16 | rows[i - 1].deviceId;
        const uint32_t here = static_cast<uint32_t>(rows[i].vendorId) << 16 | rows[i].deviceId;
        // Strictly less, so two neighbouring rows with equal ids fail as well as a pair in the
        // wrong order.
        EXPECT_LT(before, here) << rows[i].chip << " is out of order";
    }
}

}  // namespace
