/*
 * Models a timer without ticking it: the state is a count and the time it held, and CountAt works
 * out the present value from them on demand. Whatever changes the rate or the wrap (bus clock,
 * divisor, timer mode) goes through Rebase first, so time already passed is counted under the old
 * settings. Window reads and writes check the enable bit in the MSR at each access.
 */
#include "sim/local_apic.h"

#include <cmath>

CSimLocalApic::CSimLocalApic(CSimBoard& b, CSimProcessor& p, uint32_t id)
    : board(b), processor(p), base(0), apicId(id), busMhz(b.FsbMhz()) {
    uint64_t msr = 0;
    processor.ReadMsr(CSimProcessor::kApicBase, &msr);
    base = msr & 0xFFFFFF000ull;  // bits 35:12
    board.Memory().MapDevice(base, kWindowBytes, this);
    board.OnFsbChange([this](double mhz) {
        // Rebase must run while busMhz still holds the old clock; the other order would recount
        // the elapsed time at the new rate.
        Rebase();
        busMhz = mhz;
    });
}

// For 0x8, bit 3 moves to bit 2 and gives code 4, so the divisor is 2 << 4 = 32; 0xB gives code 7
// and divides by 1.
int CSimLocalApic::Divisor(uint32_t config) {
    // Bits 3, 1, 0: 000 = 2, 001 = 4, ... 110 = 128, 111 = 1.
    const uint32_t code = ((config >> 1) & 4) | (config & 3);
    return code == 7 ? 1 : (2 << code);
}

bool CSimLocalApic::Enabled() {
    uint64_t msr = 0;
    return processor.ReadMsr(CSimProcessor::kApicBase, &msr) && (msr & 0x800);
}

double CSimLocalApic::CountAt(int64_t ns) const {
    if (initialCount == 0) return 0.0;
    // Nanoseconds times MHz times 1e-3 gives bus clocks: 1000 ns at 200 MHz is 200 clocks, or 100
    // ticks with divisor 2.
    const double ticks = static_cast<double>(ns - baseNs) * busMhz * 1e-3 / Divisor(divideConfig);
    double count = baseCount - ticks;
    if (count > 0) return count;
    if (!(lvtTimer & 0x20000)) return 0.0;  // one-shot: stays at zero
    // Periodic: reloads from the initial count each time it reaches zero.
    return initialCount - std::fmod(-count, static_cast<double>(initialCount));
}

void CSimLocalApic::Rebase() {
    const int64_t now = board.Clock().NowNs();
    baseCount = CountAt(now);
    baseNs = now;
}

uint32_t CSimLocalApic::Register(uint32_t offset) {
    switch (offset) {
        case kId: return apicId << 24;
        case kVersion: return 0x00050014;  // integrated APIC, 6 LVT entries
        case kTaskPriority: return taskPriority;
        case kSpurious: return spurious;
        case kLvtTimer: return lvtTimer;
        case kInitialCount: return initialCount;
        // Rounded up, so a running count reads 0 only once it has really run out: 0.2 still reads
        // as 1.
        case kCurrentCount: return static_cast<uint32_t>(std::ceil(CountAt(board.Clock().NowNs())));
        case kDivide: return divideConfig;
        default: return 0;
    }
}

uint32_t CSimLocalApic::ReadDword(uint64_t offset) {
    if (!Enabled()) return 0xFFFFFFFFu;
    return Register(static_cast<uint32_t>(offset & ~0xFull));
}

uint8_t CSimLocalApic::ReadByte(uint64_t offset) {
    return static_cast<uint8_t>(ReadDword(offset & ~3ull) >> (8 * (offset & 3)));
}

void CSimLocalApic::WriteDword(uint64_t offset, uint32_t value) {
    if (!Enabled()) return;
    switch (static_cast<uint32_t>(offset & ~0xFull)) {
        case kTaskPriority: taskPriority = value & 0xFF; break;
        case kSpurious: spurious = value & 0x13FF; break;
        case kLvtTimer:
            // The elapsed part is settled under the old periodic bit, which decides what CountAt
            // does past zero.
            Rebase();
            lvtTimer = value & 0x300FF;  // vector, mask, periodic
            break;
        case kInitialCount:
            // Writing the initial count starts a new countdown from it (0 stops the timer).
            initialCount = value;
            baseNs = board.Clock().NowNs();
            baseCount = value;
            break;
        case kDivide:
            Rebase();
            divideConfig = value & 0xB;
            break;
        default: break;  // read-only or not modelled
    }
}
