// Transfers through CSmbus on the Intel 82801EB host model: bytes that really cross the
// simulated bus, the register values the routines leave, and the failure results.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "sim/intel_smbus_host.h"
#include "sim/smbus_block_device.h"
#include "sim/smbus_register_file.h"
#include "smbus/smbus_intel.h"
#include "smbus_test_rig.h"

namespace {

// The first three addresses carry a device in DefaultDevices; kNoDevice is left empty for the
// refusal tests.
constexpr int kRegisterFile = 0x50, kBlockDevice = 0x51, kLongBlock = 0x52, kNoDevice = 0x5F;

// Register n holds n times 0x11 for n from 0 to 7. Block 0 starts with five bytes, a length the
// refused-write test uses to see that nothing replaced it.
nlohmann::json DefaultDevices() {
    return IchBoard({SmbusDevice(kRegisterFile, "register-file", {{"bytes", "00 11 22 33 44 55 66 77"}}),
                     SmbusDevice(kBlockDevice, "block-device", {{"blocks", {{"0x00", "01 02 03 04 05"}}}}),
                     SmbusDevice(kLongBlock, "long-block-device")});
}

// Every test builds its own rig and starts with detection done, so the block contents and host
// registers are back at their initial state each time.
class IchTransfers : public ::testing::Test {
protected:
    IchTransfers() : rig(DefaultDevices()) {}
    void SetUp() override { ASSERT_EQ(rig.Smbus().Detect(), 1); }
    CSimRegisterFile& File() { return *rig.Device<CSimRegisterFile>(kRegisterFile); }
    CSimBlockDevice& Block() { return *rig.Device<CSimBlockDevice>(kBlockDevice); }
    CSmbusTestRig rig;
};

TEST_F(IchTransfers, DetectBindsTheAuxiliaryBlockPairAtTheConfiguredBase) {
    CSmbus& s = rig.Smbus();
    // IchBoard puts "01 04 00 00" at 0x20, which reads as 0x0401; with the low I/O flag masked
    // off, the base is 0x400.
    EXPECT_EQ(g_smbusBase, 0x400u);
    EXPECT_EQ(s.controllerIndex, 0);
    EXPECT_EQ(s.vendorId, 0x8086);
    EXPECT_EQ(s.deviceId, 0x24D3);
    // Comparing routine pointers tells which block pair was chosen, something a successful
    // transfer alone would not show.
    EXPECT_EQ(s.readBlockRoutine, kIntelRoutinesB.readBlock);
    EXPECT_EQ(s.writeBlockRoutine, kIntelRoutinesB.writeBlock);
    EXPECT_EQ(s.dualPort, 0);
}

TEST_F(IchTransfers, BytesAndWordsRoundTripThroughTheDevice) {
    CSmbus& s = rig.Smbus();
    uint8_t value = 0;
    ASSERT_EQ(s.ReadByte(kRegisterFile, 0x03, &value), 1);
    EXPECT_EQ(value, 0x33);

    ASSERT_EQ(s.WriteByte(kRegisterFile, 0x10, 0xA5), 1);
    EXPECT_EQ(File().registers[0x10], 0xA5);
    EXPECT_EQ(File().registers[0x11], 0x00) << "a byte write carries one data byte";
    ASSERT_EQ(s.ReadByte(kRegisterFile, 0x10, &value), 1);
    EXPECT_EQ(value, 0xA5);

    ASSERT_EQ(s.WriteWord(kRegisterFile, 0x20, 0xBEEF), 1);
    // The low byte goes out first, so 0xBEEF is stored as 0xEF and then 0xBE; the word read has to
    // join them in the same order.
    EXPECT_EQ(File().registers[0x20], 0xEF);
    EXPECT_EQ(File().registers[0x21], 0xBE);
    uint16_t word = 0;
    ASSERT_EQ(s.ReadWord(kRegisterFile, 0x20, &word), 1);
    EXPECT_EQ(word, 0xBEEF);
}

TEST_F(IchTransfers, BlocksRoundTripThroughTheDevice) {
    CSmbus& s = rig.Smbus();
    uint8_t sent[25];
    std::iota(sent, sent + 25, 0x40);
    ASSERT_EQ(s.WriteBlock(kBlockDevice, 0x00, sent, 25), 25);
    // The length is asserted first because std::equal below reads 25 elements from the block and
    // would run past a shorter one.
    ASSERT_EQ(Block().blocks[0].size(), 25u);
    EXPECT_TRUE(std::equal(sent, sent + 25, Block().blocks[0].begin()));

    uint8_t received[32] = {};
    ASSERT_EQ(s.ReadBlock(kBlockDevice, 0x00, received), 25);
    EXPECT_TRUE(std::equal(sent, sent + 25, received));
    // The host is left idle with nothing pending: a byte transfer right after works.
    uint8_t value = 0;
    EXPECT_EQ(s.ReadByte(kRegisterFile, 0x01, &value), 1);
    EXPECT_EQ(value, 0x11);
}

TEST_F(IchTransfers, AddressAndProtocolRegistersHoldWhatTheReadAndWritePut) {
    CSmbus& s = rig.Smbus();
    uint8_t value = 0;
    // Nothing answers at 0x69 or 0x2D, and the results are ignored: the registers keep what the
    // routine wrote even when the transfer fails.
    s.ReadByte(0x69, 0, &value);
    // The address sits in bits 7 to 1 and the direction in bit 0: 0x69 shifted left is 0xD2, plus
    // 1 for a read is 0xD3. The write to 0x2D below gives 0x5A with bit 0 clear.
    EXPECT_EQ(rig.HostRegister(0x04), 0xD3);
    // The mask keeps bits 4 to 2, the protocol field; 0x0C is code 3. The byte read is thus
    // carried out as a word read on the wire.
    EXPECT_EQ(rig.HostRegister(0x02) & 0x1C, 0x0C) << "word-data protocol";
    s.WriteByte(0x2D, 0x4E, 3);
    EXPECT_EQ(rig.HostRegister(0x04), 0x5A);
    EXPECT_EQ(rig.HostRegister(0x03), 0x4E);
}

TEST_F(IchTransfers, AnAbsentDeviceFailsEveryOperationQuickly) {
    CSmbus& s = rig.Smbus();
    // One timed-out wait takes about 100 ms of simulated time, so the limit of 50 ms for all six
    // operations together leaves no room for even one.
    const int64_t before = rig.NowMs();
    uint8_t value = 0x77;
    EXPECT_EQ(s.ReadByte(kNoDevice, 0, &value), 0);
    EXPECT_EQ(value, 0) << "an Intel-style read clears the value before it starts";
    uint16_t word = 0x1234;
    EXPECT_EQ(s.ReadWord(kNoDevice, 0, &word), 0);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(s.WriteByte(kNoDevice, 0, 1), 0);
    EXPECT_EQ(s.WriteWord(kNoDevice, 0, 1), 0);
    uint8_t buffer[32] = {};
    EXPECT_EQ(s.ReadBlock(kNoDevice, 0, buffer), 0);
    EXPECT_EQ(s.WriteBlock(kNoDevice, 0, buffer, 4), 0);
    // A refused address ends the transaction at once; nothing waits for a time-out.
    EXPECT_LT(rig.NowMs() - before, 50);
    // The error bits are cleared again for the next transfer.
    EXPECT_EQ(s.ReadByte(kRegisterFile, 0x02, &value), 1);
    EXPECT_EQ(value, 0x22);
}

TEST_F(IchTransfers, AnOversizedBlockAnswerStoresExactlyThirtyTwoBytes) {
    uint8_t buffer[40];
    // The filler lies outside the device's 0xA0 to 0xBF, so the last eight bytes show any store
    // beyond the 32nd.
    std::fill(buffer, buffer + 40, 0xEE);
    ASSERT_EQ(rig.Smbus().ReadBlock(kLongBlock, 0x00, buffer), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(buffer[i], 0xA0 + i) << i;
    for (int i = 32; i < 40; ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
    uint8_t value = 0;
    EXPECT_EQ(rig.Smbus().ReadByte(kRegisterFile, 0x04, &value), 1) << "the bus was released";
    EXPECT_EQ(value, 0x44);
}

TEST_F(IchTransfers, AOneByteBlockWriteReallySendsTheByte) {
    const uint8_t one = 0x5C;
    // The result is the byte count, which for one byte looks the same as plain success, so the
    // device's own block is checked too.
    ASSERT_EQ(rig.Smbus().WriteBlock(kBlockDevice, 0x07, &one, 1), 1);
    ASSERT_EQ(Block().blocks[7].size(), 1u);
    EXPECT_EQ(Block().blocks[7][0], 0x5C);
}

TEST_F(IchTransfers, BlockLengthsOutsideOneToThirtyTwoAreRefusedUntouched) {
    uint8_t buffer[33] = {};
    // Counted before the calls, so a refused length that still reached the device would show up as
    // one more completed write.
    const int completed = Block().completedWrites;
    EXPECT_EQ(rig.Smbus().WriteBlock(kBlockDevice, 0, buffer, 0), 0);
    EXPECT_EQ(rig.Smbus().WriteBlock(kBlockDevice, 0, buffer, 33), 0);
    // The length is signed, so a negative value has to be caught as well as one above 32. The null
    // buffer below comes with a valid length, so it is the pointer that gets refused.
    EXPECT_EQ(rig.Smbus().WriteBlock(kBlockDevice, 0, buffer, -1), 0);
    EXPECT_EQ(rig.Smbus().WriteBlock(kBlockDevice, 0, nullptr, 4), 0);
    EXPECT_EQ(Block().completedWrites, completed);
    EXPECT_EQ(Block().blocks[0].size(), 5u);
}

// Firmware (or another program) may leave the packet-error-code bit on; the block pair
// switches it off, so the clock chips, which send no such code, still answer.
TEST_F(IchTransfers, BlockTransfersWorkWhateverTheAuxiliaryControlHeld) {
    // Written after detection has run in SetUp, so the block routines themselves have to deal with
    // both bits.
    rig.Rig().Driver().WritePortByte(g_smbusBase + 0x0D, CSimIntelSmbusHost::kAac | CSimIntelSmbusHost::kE32b);
    uint8_t sent[6] = {9, 8, 7, 6, 5, 4};
    ASSERT_EQ(rig.Smbus().WriteBlock(kBlockDevice, 0x02, sent, 6), 6);
    EXPECT_EQ(Block().blocks[2], std::vector<uint8_t>(sent, sent + 6)) << "no code byte appended";
    uint8_t received[32] = {};
    ASSERT_EQ(rig.Smbus().ReadBlock(kBlockDevice, 0x02, received), 6);
    EXPECT_TRUE(std::equal(sent, sent + 6, received));
    // Both bits are off afterwards: the 32-byte buffer mode is not left on for the transfers that
    // follow.
    EXPECT_EQ(rig.HostRegister(0x0D), 0);
}

TEST(IchFaults, ABusHeldLowFailsEveryOperationAfterItsBoundedWait) {
    CSmbusTestRig rig(IchBoard({SmbusDevice(0x50, "register-file"), SmbusDevice(0x60, "bus-holder")}));
    ASSERT_EQ(rig.Smbus().Detect(), 1);
    CSmbus& s = rig.Smbus();
    uint8_t value = 0x77, buffer[32] = {};
    uint16_t word = 0;
    // Each operation is wrapped in a callable so that one loop can time them separately and name
    // the one that failed.
    struct Step {
        const char* name;
        std::function<int()> run;
    } steps[] = {
        {"read byte", [&] { return s.ReadByte(0x50, 0, &value); }},
        {"read word", [&] { return s.ReadWord(0x50, 0, &word); }},
        {"write byte", [&] { return s.WriteByte(0x50, 0, 1); }},
        {"write word", [&] { return s.WriteWord(0x50, 0, 1); }},
        {"read block", [&] { return s.ReadBlock(0x50, 0, buffer); }},
        {"write block", [&] { return s.WriteBlock(0x50, 0, buffer, 3); }},
    };
    for (const Step& step : steps) {
        // The clock is read anew for each step. All steps share one rig, so each also starts from
        // the state the previous time-out left behind.
        const int64_t before = rig.NowMs();
        EXPECT_EQ(step.run(), 0) << step.name;
        const int64_t spent = rig.NowMs() - before;
        // Each wait gives up after about a hundred 1 ms polls.
        EXPECT_GE(spent, 90) << step.name;
        EXPECT_LT(spent, 400) << step.name;
    }
}

TEST(IchFaults, AHoldThatEndsInTimeLetsTheTransferThrough) {
    // The hold of 40 ms is shorter than the wait of about a hundred 1 ms polls, so the routine
    // must keep polling and then carry on with the transfer.
    CSmbusTestRig rig(IchBoard({SmbusDevice(0x50, "register-file", {{"bytes", "5a"}}),
                                SmbusDevice(0x60, "bus-holder", {{"holdMs", 40}})}));
    ASSERT_EQ(rig.Smbus().Detect(), 1);
    uint8_t value = 0;
    EXPECT_EQ(rig.Smbus().ReadByte(0x50, 0, &value), 1);
    EXPECT_EQ(value, 0x5A);
}

}  // namespace
