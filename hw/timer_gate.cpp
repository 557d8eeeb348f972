/*
 * Runs timer channel 2 through the driver's port requests, polls its falling count until 15000
 * ticks have passed, and calls mark at both ends so the caller can read its own counter.
 */
#include "hw/timer_gate.h"

#include "hw/driver.h"

namespace {
constexpr uint32_t kSpeakerPort = 0x61;
constexpr uint32_t kTimerControl = 0x43;
constexpr uint32_t kChannel2Count = 0x42;
constexpr uint8_t kChannel2Mode0 = 0xB0;  // channel 2, low then high byte, mode 0, binary
constexpr uint8_t kGateOn = 0x01;
constexpr uint8_t kSpeakerOn = 0x02;
}  // namespace

bool RunTimerGate(CDriver& driver, bool testFirstRead, const std::function<void(int)>& mark, uint32_t* ticks) {
    uint8_t speaker = 0;
    if (!driver.ReadPortByte(kSpeakerPort, &speaker) && testFirstRead) return false;
    driver.WritePortByte(kTimerControl, kChannel2Mode0);
    driver.WritePortByte(kChannel2Count, 0xFF);
    driver.WritePortByte(kChannel2Count, 0xFF);
    // Bit 0 opens the gate and clearing bit 1 silences the speaker; the other bits stay as read.
    driver.WritePortByte(kSpeakerPort, (speaker & ~kSpeakerOn) | kGateOn);

    bool readable = true;
    auto count = [&driver, &readable] {
        uint8_t low = 0, high = 0;
        // The control byte fixed this order, low byte first.
        if (!driver.ReadPortByte(kChannel2Count, &low) || !driver.ReadPortByte(kChannel2Count, &high)) readable = false;
        return static_cast<uint32_t>(high) * 256u + low;
    };
    const uint32_t start = count();
    mark(0);
    // A count above the start ends the wait at once: the unsigned difference is huge.
    int polls = 0;
    // From a start of 65000 the wait ends once the count is 50000 or less.
    while (readable && static_cast<uint32_t>(start - count()) < kGateTicks)
        if (++polls > kGateMaxPolls) return false;
    const uint32_t end = count();
    mark(1);
    *ticks = start - end;
    return readable && *ticks != 0;
}
