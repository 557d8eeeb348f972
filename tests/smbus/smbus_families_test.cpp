// The same transfers on every controller family, each through its own host model: bytes,
// words and blocks that cross the bus, refused addresses and a bus held low.
#include <gtest/gtest.h>

#include <numeric>

#include "hw/failure_cause.h"
#include "sim/sis_smbus_host.h"
#include "sim/smbus_block_device.h"
#include "sim/smbus_register_file.h"
#include "smbus_test_rig.h"

namespace {

// Board gives the first three addresses a device each. Nothing is attached at kAbsent, so a
// transfer to it gets no acknowledgement on any family.
constexpr int kFile = 0x50, kBlock = 0x51, kLong = 0x52, kAbsent = 0x5E;

// One row of test parameters. The name ends up in the test's own name, so it has to be unique and
// made of letters, digits or underscores; the function is the only PCI function on the board that
// Board builds.
struct Family {
    const char* name;
    nlohmann::json function;
    bool intelStyle;  // clears the read value before the transfer
};

// GoogleTest prints the parameter through this operator when a test fails; without it the message
// would not show the short family name.
std::ostream& operator<<(std::ostream& os, const Family& f) { return os << f.name; }

// An SMBus function at 00:1f.3 with its I/O space on.
nlohmann::json F(const char* model, int vendor, int device, nlohmann::json set) {
    // A row may bring its own bytes for 0x04. Only when it does not is bit 0 set here, the bit
    // that makes a PCI function answer I/O accesses.
    if (!set.contains("0x04")) set["0x04"] = "01";
    return PciFunction("00:1f.3", vendor, device, 0x0C05, 1, 0, std::move(set), model);
}

// Tests below pick rows by position: 7 is amd768, 8 is nforce2 and 10 is sis, so a new row belongs
// at the end. The byte strings are little-endian register contents: "01 04" at 0x20 reads as
// 0x0401, which is base 0x400 with the low bit marking I/O space.
const Family kFamilies[] = {
    {"ich5", F("ich-smbus", 0x8086, 0x24D3, {{"0x20", "01 04"}, {"0x40", "01"}}), true},
    {"ich4", F("ich-smbus", 0x8086, 0x24C3, {{"0x20", "01 04"}, {"0x40", "01"}}), true},
    {"ich2", F("ich0-smbus", 0x8086, 0x2443, {{"0x20", "01 04"}, {"0x40", "01"}}), true},
    {"piix4", F("piix4-smbus", 0x8086, 0x7113, {{"0x90", "01 50"}, {"0xd2", "01"}}), true},
    {"via686", F("via-smbus", 0x1106, 0x3057, {{"0x90", "01 50"}, {"0xd2", "01"}}), true},
    {"via8237", F("via8233-smbus", 0x1106, 0x3227, {{"0xd0", "01 04"}, {"0xd2", "01"}}), true},
    {"ati", F("ati-smbus", 0x1002, 0x4353, {{"0x10", "01 0b"}}), true},
    {"amd768", F("amd-smbus", 0x1022, 0x7443, {{"0x58", "01 e4"}, {"0x41", "80"}}), false},
    {"nforce2", F("nvidia-smbus", 0x10DE, 0x0064, {{"0x50", "01 50"}, {"0x54", "41 50"}}), false},
    {"ali", F("ali-smbus", 0x10B9, 0x7101, {{"0xe2", "01 80"}, {"0xd1", "04"}, {"0xf0", "01"}}), false},
    {"sis", F("sis-smbus", 0x1039, 0x0016, {{"0x20", "01 06"}}), false},
};

nlohmann::json Board(const Family& family, const std::vector<nlohmann::json>& extra = {}) {
    // Register n of the register file holds n times 0x11 for n from 0 to 9, so a value read back
    // tells which register it came from: 0x55 can only be register 5.
    std::vector<nlohmann::json> devices = {
        SmbusDevice(kFile, "register-file", {{"bytes", "00 11 22 33 44 55 66 77 88 99"}}),
        SmbusDevice(kBlock, "block-device", {{"blocks", {{"0x00", "01 02 03"}}}}),
        SmbusDevice(kLong, "long-block-device"),
    };
    devices.insert(devices.end(), extra.begin(), extra.end());
    return SmbusBoard({family.function}, devices);
}

// Each test runs once per row of kFamilies, on a board of its own, so registers written by one
// test are gone in the next.
class Families : public ::testing::TestWithParam<Family> {
protected:
    Families() : rig(Board(GetParam())) {}
    // Detection must bind the routines before any transfer. It is asserted here and not in the
    // constructor because a fatal failure in SetUp skips the test body, while ASSERT macros cannot
    // be used in constructors.
    void SetUp() override { ASSERT_EQ(rig.Smbus().Detect(), 1); }
    CSimRegisterFile& File() { return *rig.Device<CSimRegisterFile>(kFile); }
    CSmbusTestRig rig;
};

// A transfer nobody acknowledges says where and what the host reported.
TEST_P(Families, FailedTransferNamesItsAddressInTheCause) {
    uint8_t value = 0;
    // Drops whatever an earlier step left behind, so the text read below can only come from this
    // one transfer.
    ClearFailureCause();
    ASSERT_EQ(rig.Smbus().ReadByte(kAbsent, 0x07, &value), 0);
    const std::string cause = LastFailureCause();
    EXPECT_EQ(cause.rfind("SMBus byte read at 0x5E, command 0x07: ", 0), 0u) << cause;
    // Hosts signal a refusal in different ways, so one of three wordings is enough; the prefix
    // checked above is the same for every family.
    EXPECT_TRUE(cause.find("raised") != std::string::npos || cause.find("error code") != std::string::npos ||
                cause.find("stayed") != std::string::npos)
        << cause;
}

TEST_P(Families, BytesRoundTrip) {
    CSmbus& s = rig.Smbus();
    uint8_t value = 0;
    // Reads a preloaded register first, so the read path is checked without relying on a write.
    // The write is then checked in the device itself before it is read back through the host.
    ASSERT_EQ(s.ReadByte(kFile, 0x05, &value), 1);
    EXPECT_EQ(value, 0x55);
    ASSERT_EQ(s.WriteByte(kFile, 0x30, 0xC3), 1);
    EXPECT_EQ(File().registers[0x30], 0xC3);
    // The neighbour must stay zero: a byte write sent as a word would put a second data byte into
    // 0x31.
    EXPECT_EQ(File().registers[0x31], 0x00);
    ASSERT_EQ(s.ReadByte(kFile, 0x30, &value), 1);
    EXPECT_EQ(value, 0xC3);
}

TEST_P(Families, WordsRoundTripWhereTheFamilyHasThem) {
    CSmbus& s = rig.Smbus();
    // A null routine means the family has no word transfer. The call then has to fail, and two
    // byte writes put the same contents in place so that the checks below serve both cases.
    if (s.writeWordRoutine) {
        ASSERT_EQ(s.WriteWord(kFile, 0x40, 0x1234), 1);
    } else {
        EXPECT_EQ(s.WriteWord(kFile, 0x40, 0x1234), 0);
        ASSERT_EQ(s.WriteByte(kFile, 0x40, 0x34), 1);
        ASSERT_EQ(s.WriteByte(kFile, 0x41, 0x12), 1);
    }
    // SMBus sends the low byte of a word first, so 0x1234 leaves 0x34 at 0x40 and 0x12 at 0x41.
    EXPECT_EQ(File().registers[0x40], 0x34);
    EXPECT_EQ(File().registers[0x41], 0x12);
    uint16_t word = 0;
    if (s.readWordRoutine) {
        ASSERT_EQ(s.ReadWord(kFile, 0x40, &word), 1);
        EXPECT_EQ(word, 0x1234);
    } else {
        EXPECT_EQ(s.ReadWord(kFile, 0x40, &word), 0);
        // The variable started at 0, so all ones shows that the failing call stored a value of its
        // own.
        EXPECT_EQ(word, 0xFFFF);
    }
}

TEST_P(Families, BlocksRoundTripWhereTheFamilyHasThem) {
    CSmbus& s = rig.Smbus();
    // The receive buffer is eight bytes longer than the largest SMBus block of 32, leaving room to
    // see a store past the limit.
    uint8_t sent[25], received[40];
    std::iota(sent, sent + 25, 0x60);
    std::fill(received, received + 40, 0xEE);
    // Only the read routine is tested for null, yet both calls are expected to fail: the block
    // routines are bound as a pair or not at all.
    if (!s.readBlockRoutine) {
        EXPECT_EQ(s.WriteBlock(kBlock, 0, sent, 25), 0);
        EXPECT_EQ(s.ReadBlock(kBlock, 0, received), 0);
        return;
    }
    ASSERT_EQ(s.WriteBlock(kBlock, 0x04, sent, 25), 25);
    auto& device = *rig.Device<CSimBlockDevice>(kBlock);
    // Comparing whole vectors checks the length as well as the bytes, 0x60 to 0x78.
    EXPECT_EQ(device.blocks[4], std::vector<uint8_t>(sent, sent + 25));
    ASSERT_EQ(s.ReadBlock(kBlock, 0x04, received), 25);
    EXPECT_TRUE(std::equal(sent, sent + 25, received));

    // Refilled because the first read overwrote 25 bytes. The long device answers 0xA0 to 0xBF
    // within the limit, so 0xEE beyond it can only be the untouched filler.
    std::fill(received, received + 40, 0xEE);
    ASSERT_EQ(s.ReadBlock(kLong, 0x00, received), 32) << "a count of 40 is cut to 32";
    for (int i = 0; i < 32; ++i) EXPECT_EQ(received[i], 0xA0 + i) << i;
    for (int i = 32; i < 40; ++i) EXPECT_EQ(received[i], 0xEE) << i;
    uint8_t value = 0;
    EXPECT_EQ(s.ReadByte(kFile, 0x09, &value), 1) << "the host recovers after the long block";
    EXPECT_EQ(value, 0x99);
}

TEST_P(Families, ARefusedAddressFailsAndTheNextTransferWorks) {
    CSmbus& s = rig.Smbus();
    uint8_t value = 0x77;
    EXPECT_EQ(s.ReadByte(kAbsent, 0, &value), 0);
    // Intel-style routines zero the result before they start; the others store only on success, so
    // the 0x77 marker survives.
    EXPECT_EQ(value, GetParam().intelStyle ? 0x00 : 0x77);
    EXPECT_EQ(s.WriteByte(kAbsent, 0, 1), 0);
    uint16_t word = 0xABCD;
    EXPECT_EQ(s.ReadWord(kAbsent, 0, &word), 0);
    // The missing routine is decided first: without one the result is 0xFFFF whatever the style.
    // With one it is 0 for the Intel style and the old 0xABCD for the rest.
    EXPECT_EQ(word, !s.readWordRoutine ? 0xFFFF : GetParam().intelStyle ? 0x0000 : 0xABCD);
    // Three refusals in a row have left error status in the host; this read succeeds only if that
    // was cleared.
    ASSERT_EQ(s.ReadByte(kFile, 0x02, &value), 1);
    EXPECT_EQ(value, 0x22);
}

TEST_P(Families, ABusHeldLowFailsWithinTheBoundedWait) {
    // This second rig exists beside the fixture's own. Both share the global g_smbusBase, so after
    // this point only the held one should be used.
    CSmbusTestRig held(Board(GetParam(), {SmbusDevice(0x60, "bus-holder")}));
    ASSERT_EQ(held.Smbus().Detect(), 1);
    CSmbus& s = held.Smbus();
    uint8_t value = 0, buffer[32] = {};
    // NowMs reads the board's simulated clock, so the limit below does not depend on how fast the
    // test machine is.
    const int64_t start = held.NowMs();
    EXPECT_EQ(s.ReadByte(kFile, 0, &value), 0);
    EXPECT_EQ(s.WriteByte(kFile, 0, 1), 0);
    if (s.readBlockRoutine) {
        EXPECT_EQ(s.ReadBlock(kBlock, 0, buffer), 0);
        EXPECT_EQ(s.WriteBlock(kBlock, 0, buffer, 9), 0);
    }
    // A handful of waits of at most a hundred polls each (ten-millisecond polls on SiS, whose
    // host reports the held bus before the start).
    EXPECT_LT(held.NowMs() - start, 5000);
}

// The generator puts the family name in place of an index, giving names such as
// All/Families.BytesRoundTrip/ich5 that can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(All, Families, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what only one family does ---

nlohmann::json NforceBoard() { return Board(kFamilies[8]); }

TEST(NvidiaPorts, AByteReadTriesTheSecondPortFirstAndFallsBackToTheFirst) {
    CSmbusTestRig rig(NforceBoard());
    ASSERT_EQ(rig.Smbus().Detect(), 1);
    CSmbus& s = rig.Smbus();
    // The base is a global that outlives a rig, so when other tests ran before in this process,
    // zero also shows that their base was cleared.
    EXPECT_EQ(g_smbusBase, 0u) << "untouched until the first byte transfer";
    CSimRegisterFile second;
    second.registers[0x10] = 0x42;
    // Board's devices sit on the first port's bus, so the second port gets its device by hand, on
    // segment 1. Each address then answers on one port only.
    rig.Function("00:1f.3")->Segment(1).Attach(0x48, &second);

    uint8_t value = 0;
    ASSERT_EQ(s.ReadByte(kFile, 0x03, &value), 1);  // only on the first port
    EXPECT_EQ(value, 0x33);
    // The base stays on the port that answered, which is how the test sees where the fallback
    // ended.
    EXPECT_EQ(g_smbusBase, static_cast<uint32_t>(s.port1));
    ASSERT_EQ(s.ReadByte(0x48, 0x10, &value), 1);  // only on the second
    EXPECT_EQ(value, 0x42);
    EXPECT_EQ(g_smbusBase, static_cast<uint32_t>(s.port2));

    ASSERT_EQ(s.WriteByte(kFile, 0x20, 0x99), 1);
    EXPECT_EQ(g_smbusBase, static_cast<uint32_t>(s.port1)) << "a write tries the first port first";
    EXPECT_EQ(rig.Device<CSimRegisterFile>(kFile)->registers[0x20], 0x99);
    ASSERT_EQ(s.WriteByte(0x48, 0x21, 0x98), 1);
    EXPECT_EQ(g_smbusBase, static_cast<uint32_t>(s.port2));
    EXPECT_EQ(second.registers[0x21], 0x98);

    // The base was on the second port before this call, so finding it on the first shows that both
    // were tried, in the order second, first.
    EXPECT_EQ(s.ReadByte(kAbsent, 0, &value), 0);
    EXPECT_EQ(g_smbusBase, static_cast<uint32_t>(s.port1)) << "the second try was on the first port";
}

TEST(SisChunks, ABlockOfTwentyBytesMovesInChunksOfEightEightAndFour) {
    CSmbusTestRig rig(Board(kFamilies[10]));
    ASSERT_EQ(rig.Smbus().Detect(), 1);
    auto* host = dynamic_cast<CSimSisSmbusHost*>(rig.Function("00:1f.3")->Host(0));
    ASSERT_NE(host, nullptr);
    uint8_t sent[20], received[32] = {};
    // Values start at 1, so the zeroed receive buffer cannot match by accident.
    std::iota(sent, sent + 20, 1);
    ASSERT_EQ(rig.Smbus().WriteBlock(kBlock, 0x09, sent, 20), 20);
    // The list grows over the host's life and is not reset per transfer, which is why the check
    // after the read expects six entries.
    EXPECT_EQ(host->Chunks(), (std::vector<int>{8, 8, 4}));
    ASSERT_EQ(rig.Smbus().ReadBlock(kBlock, 0x09, received), 20);
    // The host hands on each chunk only after the status bit 4 was written back.
    EXPECT_EQ(host->Chunks(), (std::vector<int>{8, 8, 4, 8, 8, 4}));
    EXPECT_TRUE(std::equal(sent, sent + 20, received));
}

TEST(AmdProtocol, AByteWriteAfterAWordReadStaysAByteWrite) {
    CSmbusTestRig rig(Board(kFamilies[7]));
    ASSERT_EQ(rig.Smbus().Detect(), 1);
    uint16_t word = 0;
    ASSERT_EQ(rig.Smbus().ReadWord(kFile, 0x06, &word), 1);
    // Register 6 holds 0x66 and register 7 holds 0x77; low byte first, that makes 0x7766.
    EXPECT_EQ(word, 0x7766);
    // Had the word protocol stayed selected from the read, this write would carry two data bytes
    // and change register 7 as well.
    ASSERT_EQ(rig.Smbus().WriteByte(kFile, 0x06, 0x01), 1);
    auto& file = *rig.Device<CSimRegisterFile>(kFile);
    EXPECT_EQ(file.registers[0x06], 0x01);
    EXPECT_EQ(file.registers[0x07], 0x77) << "the next register is not written";
}

}  // namespace

namespace {

TEST(NoProtocol, OperationsWithoutARoutineFailAndReadAllOnes) {
    // A working device sits at kFile, so the failures below come from the unbound routines and not
    // from a silent bus.
    CSmbusTestRig rig(SmbusBoard({PciFunction("00:07.2", 0x1022, 0x746A, 0x0C05, 1, 0, {{"0x04", "01"}}, "generic")},
                                 {SmbusDevice(kFile, "register-file")}));
    CSmbus& s = rig.Smbus();
    ASSERT_EQ(s.Detect(), 1) << "the AMD-8111 is recognised";
    uint8_t value = 0, buffer[32] = {};
    uint16_t word = 0;
    EXPECT_EQ(s.ReadByte(kFile, 0, &value), 0);
    EXPECT_EQ(value, 0xFF);
    EXPECT_EQ(s.ReadWord(kFile, 0, &word), 0);
    EXPECT_EQ(word, 0xFFFF);
    EXPECT_EQ(s.ReadBlock(kFile, 0, buffer), 0);
    EXPECT_EQ(s.WriteByte(kFile, 0, 1), 0);
    EXPECT_EQ(s.WriteWord(kFile, 0, 1), 0);
    EXPECT_EQ(s.WriteBlock(kFile, 0, buffer, 1), 0);
}

// Without the SMBus function the walk fails, but the bridge's own host stays bound and works.
TEST(SisLpcHost, TheRoutinesBoundByTheBridgeReachItsHost) {
    CSmbusTestRig rig(SmbusBoard({PciFunction("00:02.0", 0x1039, 0x0964, 0x0601, 1, 0,
                                              {{"0x04", "07"}, {"0x74", "01 08"}}, "sis964-lpc")},
                                 {SmbusDevice(kFile, "register-file", {{"bytes", "0a 0b 0c"}})}));
    // The failed result does not undo what the bridge bound on the way, so the read below still
    // has a routine and a base. Register 0x74 reads 0x0801, giving 0x800, and the host block lies
    // 0xE0 above it.
    ASSERT_EQ(rig.Smbus().Detect(), 0);
    EXPECT_EQ(g_smbusBase, 0x8E0u);
    uint8_t value = 0;
    ASSERT_EQ(rig.Smbus().ReadByte(kFile, 0x02, &value), 1);
    EXPECT_EQ(value, 0x0C);
}

}  // namespace
