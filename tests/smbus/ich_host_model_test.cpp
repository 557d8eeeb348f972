// The 82801EB host model at register level, against the behaviour the chip documents: the
// status semaphore, byte-by-byte blocks that hold the bus until software takes each byte,
// packet error codes from the auxiliary control, KILL, and the host enable.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "sim/intel_smbus_host.h"
#include "sim/smbus_register_file.h"
#include "smbus_test_rig.h"

namespace {

using H = CSimIntelSmbusHost;
// Start of the host's I/O registers; the tests add register offsets to it, so it must agree with
// the base that IchBoard configures.
constexpr uint32_t kBase = 0x400;

class IchHostModel : public ::testing::Test {
protected:
    // The register file starts with 0x10, 0x20, 0x30, 0x40 in registers 0 to 3, and the block
    // device holds five bytes under command 0x00. The expected values below come from these.
    IchHostModel()
        : rig(IchBoard({SmbusDevice(0x50, "register-file", {{"bytes", "10 20 30 40"}}),
                        SmbusDevice(0x51, "block-device", {{"blocks", {{"0x00", "a1 a2 a3 a4 a5"}}}})})) {}
    // The driver's result is not looked at, so a failed access shows as 0. Reading offset 0 is not
    // neutral: it also takes the in-use semaphore.
    uint8_t In(int offset) {
        uint8_t v = 0;
        rig.Rig().Driver().ReadPortByte(kBase + offset, &v);
        return v;
    }
    void Out(int offset, uint8_t v) { rig.Rig().Driver().WritePortByte(kBase + offset, v); }
    void Wait(uint32_t ms) { Os().Sleep(ms); }
    CSmbusTestRig rig;
};

TEST_F(IchHostModel, TheInUseSemaphoreIsTakenByTheFirstReadAndReleasedByWritingOne) {
    // This read sees the semaphore free and takes it in the same access, which is why the next one
    // finds it set.
    EXPECT_EQ(In(0) & H::kInUse, 0);
    EXPECT_EQ(In(0) & H::kInUse, H::kInUse);
    Out(0, H::kInUse);
    EXPECT_EQ(In(0) & H::kInUse, 0);
}

TEST_F(IchHostModel, AByteByByteBlockReadHoldsTheBusUntilEachByteIsTaken) {
    // The address goes in the upper seven bits and the direction in bit 0: 0x51 * 2 + 1 = 0xA3.
    Out(0x04, 0xA3);  // 0x51, read
    Out(0x03, 0x00);
    // The start bit sets the transfer going, so address and command must already be in place.
    Out(0x02, 0x14 | H::kStart);
    EXPECT_EQ(In(0) & H::kBusy, H::kBusy) << "busy from the start";
    Wait(2);
    ASSERT_EQ(In(0) & (H::kByteDone | H::kBusy), H::kByteDone | H::kBusy);
    EXPECT_EQ(In(0x05), 5) << "the count the device sent";
    EXPECT_EQ(In(0x07), 0xA1);
    Wait(20);
    EXPECT_EQ(In(0x07), 0xA1) << "nothing moves while the byte is not taken";
    // The first byte was seen above, so four of the five remain. Writing the byte-done bit clears
    // it and lets the host fetch the next byte.
    for (uint8_t expected : {0xA2, 0xA3, 0xA4, 0xA5}) {
        Out(0, H::kByteDone);
        EXPECT_EQ(In(0) & H::kByteDone, 0);
        Wait(1);
        ASSERT_EQ(In(0) & H::kByteDone, H::kByteDone);
        EXPECT_EQ(In(0x07), expected);
    }
    // The count is reached: the host refused the last byte and let the bus go; the interrupt
    // comes once the last byte-done is taken.
    EXPECT_EQ(In(0) & (H::kBusy | H::kIntr), 0);
    Out(0, H::kByteDone);
    EXPECT_EQ(In(0) & (H::kBusy | H::kIntr | H::kDevErr), H::kIntr);
}

TEST_F(IchHostModel, AutomaticPacketErrorCodesFailReadsAndAddAByteToWrites) {
    Out(0x0D, H::kAac);
    Out(0x04, 0xA1);  // 0x50, read
    Out(0x03, 0x01);
    Out(0x02, 0x08 | H::kStart);
    Wait(2);
    EXPECT_EQ(In(0) & (H::kDevErr | H::kIntr), H::kDevErr) << "the register file sends no code";
    EXPECT_EQ(In(0x0C) & H::kCrcError, H::kCrcError);
    // Status bits are cleared by writing ones. Without these two writes the error of the read
    // would still be there when the write is judged.
    Out(0, 0xFF);
    Out(0x0C, 0xFF);

    Out(0x04, 0xA0);  // 0x50, write
    Out(0x03, 0x02);
    Out(0x05, 0x77);
    Out(0x02, 0x08 | H::kStart);
    Wait(2);
    EXPECT_EQ(In(0) & (H::kDevErr | H::kIntr), H::kIntr);
    auto& file = *rig.Device<CSimRegisterFile>(0x50);
    EXPECT_EQ(file.registers[0x02], 0x77);
    // Register 3 began as 0x40. The SMBus CRC-8 over 0xA0, 0x02, 0x77 is 0x20, so the extra byte
    // is told apart from the old content.
    EXPECT_NE(file.registers[0x03], 0x40) << "the code byte landed in the next register";
}

TEST(IchHostModelFaults, KillEndsATransactionStuckOnAHeldBus) {
    CSmbusTestRig held(IchBoard({SmbusDevice(0x60, "bus-holder")}));
    auto in = [&](int o) {
        uint8_t v = 0;
        held.Rig().Driver().ReadPortByte(kBase + o, &v);
        return v;
    };
    auto out = [&](int o, uint8_t v) { held.Rig().Driver().WritePortByte(kBase + o, v); };
    // Addresses 0x50, not the holder at 0x60: a held bus blocks transfers to every address.
    out(0x04, 0xA1);
    out(0x02, 0x08 | H::kStart);
    Os().Sleep(500);
    // Half a second later the host is still busy, so the transaction does not end by itself.
    EXPECT_EQ(in(0) & H::kBusy, H::kBusy);
    out(0x02, H::kKill);
    EXPECT_EQ(in(0) & (H::kBusy | H::kFailed), H::kFailed);
    // Takes the kill bit back out of the control register.
    out(0x02, 0x00);
}

TEST(IchHostModelFaults, NothingStartsWhileTheHostIsDisabled) {
    // Register 0x40 of the configuration space carries the host enable, cleared here.
    CSmbusTestRig off(IchBoard({SmbusDevice(0x50, "register-file")}, {{"0x40", "00"}}));
    auto in = [&](int o) {
        uint8_t v = 0;
        off.Rig().Driver().ReadPortByte(kBase + o, &v);
        return v;
    };
    off.Rig().Driver().WritePortByte(kBase + 0x04, 0xA1);
    off.Rig().Driver().WritePortByte(kBase + 0x02, 0x08 | H::kStart);
    // Neither busy nor a result: the start was ignored, not failed.
    EXPECT_EQ(in(0) & (H::kBusy | H::kIntr | H::kDevErr), 0);
}

}  // namespace
