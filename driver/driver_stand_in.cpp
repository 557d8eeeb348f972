/*
 * Answers device I/O control requests as a kernel driver would, but carries them out on a
 * CHardware backend. The constructor builds a table of routes for one driver flavour from the
 * shared request list. IoControl then takes each call through Decode, which finds the route, a
 * check of the buffers, and Perform, which does the access and forms a 64-bit answer. Compile-time
 * checks guarantee that the codes of both flavours fit the table without collisions. After
 * construction only the request counter changes in the object itself.
 */
#include "driver/driver_stand_in.h"

#include <cstring>

#include "platform/os.h"

namespace {
// A VxD code is its own slot. An NT code holds its function number in bits 2 to 13, so function
// 0x903 gives slot 3. A function below 0x900 wraps to a huge unsigned number, which the callers'
// comparison with the slot count rejects.
constexpr size_t SlotOf(DriverFlavor flavor, DWORD code) {
    return flavor == DriverFlavor::Vxd ? code : ((code >> 2) & 0xFFF) - 0x900;
}

// Compares the rows pairwise: each code must land inside the table and on a slot no other row
// uses. Without this, a later row would silently replace an earlier one when the constructor fills
// the routes.
constexpr bool EveryRequestHasItsOwnSlot(DriverFlavor flavor, size_t slots) {
    for (const DriverRequestRow& a : kDriverRequests) {
        const DWORD code = DriverCode(flavor, a.request);
        // Code 0 marks a request this flavour does not have; it takes no slot and cannot collide.
        if (code == 0) continue;
        if (SlotOf(flavor, code) >= slots) return false;
        for (const DriverRequestRow& b : kDriverRequests)
            if (&a != &b && DriverCode(flavor, b.request) != 0 &&
                SlotOf(flavor, DriverCode(flavor, b.request)) == SlotOf(flavor, code))
                return false;
    }
    return true;
}

// IoControl rounds the input size down to whole 32-bit words, so a row of 6 bytes would lose its
// last two. This turns such a row into a compile error.
constexpr bool InputsAreWholeWords() {
    for (const DriverRequestRow& row : kDriverRequests)
        if (row.inSize % sizeof(uint32_t) != 0) return false;
    return true;
}
static_assert(InputsAreWholeWords(), "the stand-in reads a request's input word by word");
}  // namespace

// Only a reference to the backend is kept, so it must outlive this object.
CDriverStandIn::CDriverStandIn(CHardware& hw, DriverFlavor f) : hardware(hw), flavor(f) {
    // Stands inside the constructor because kSlots is private to the class.
    static_assert(EveryRequestHasItsOwnSlot(DriverFlavor::Vxd, kSlots) && EveryRequestHasItsOwnSlot(DriverFlavor::Nt, kSlots),
                  "the request codes of both flavours map to distinct slots");
    // Code 0 is refused by Decode, so a slot that no request claims stays unreachable.
    routes.fill({0, {Op::None, 0, 0}});
    for (const DriverRequestRow& row : kDriverRequests) {
        const DWORD code = DriverCode(flavor, row.request);
        const size_t slot = SlotOf(flavor, code);
        if (code != 0 && slot < kSlots) routes[slot] = {code, Decoding(row)};
    }
}



// The port requests differ only in width, so they share one operation and pass 1, 2 or 4 as size.
// The other operations carry 0, since Perform does not read it for them.
CDriverStandIn::Decoded CDriverStandIn::Decoding(const DriverRequestRow& row) {
    switch (row.request) {
        case DriverRequest::ReadMsr: return {Op::ReadMsr, 0, row.inSize};
        case DriverRequest::ReadPhysicalMemory: return {Op::ReadPhysical, 0, row.inSize};
        case DriverRequest::WriteMsr: return {Op::WriteMsr, 0, row.inSize};
        case DriverRequest::WritePhysicalDword: return {Op::WritePhysical, 0, row.inSize};
        case DriverRequest::ReadPortByte: return {Op::ReadPort, 1, row.inSize};
        case DriverRequest::ReadPortWord: return {Op::ReadPort, 2, row.inSize};
        case DriverRequest::ReadPortDword: return {Op::ReadPort, 4, row.inSize};
        case DriverRequest::WritePortByte: return {Op::WritePort, 1, row.inSize};
        case DriverRequest::WritePortWord: return {Op::WritePort, 2, row.inSize};
        case DriverRequest::WritePortDword: return {Op::WritePort, 4, row.inSize};
        case DriverRequest::MeasureCpuClock: return {Op::MeasureClock, 0, row.inSize};
    }
    return {Op::None, 0, 0};
}

// The slot only narrows the search. NT codes that differ in device type, access or method bits
// share a function number and so a slot, hence the comparison of the full code.
CDriverStandIn::Decoded CDriverStandIn::Decode(DWORD code) const {
    const size_t slot = SlotOf(flavor, code);
    if (code == 0 || slot >= kSlots || routes[slot].code != code) return {Op::None, 0, 0};
    return routes[slot].decoded;
}

// Refused calls count as requests too. *error has a meaning only after FALSE_, because Perform
// presets it before the outcome is known.
BOOL CDriverStandIn::IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                               DWORD* returned, DWORD* error) {
    ++requests;
    *returned = 0;
    Decoded request = Decode(code);
    const DWORD needOut = DriverOutputSize(flavor);
    if (request.op == Op::None) {
        *error = ERROR_INVALID_PARAMETER;
        return FALSE_;
    }
    // The sizes are minimums, so larger buffers pass. Input may be null only for a request that
    // takes none, but output space is required even for writes, as they send answer words too.
    if (inSize < request.inSize || (request.inSize && !in) || outSize < needOut || !out) {
        *error = ERROR_INSUFFICIENT_BUFFER;
        return FALSE_;
    }
    // Word by word, as the client wrote them: a wider read of narrower stores just made
    // would wait for them to land.
    uint32_t words[4] = {};
    // Copies at most four words; those the request does not send stay zero. An input of 12 bytes
    // gives three.
    const DWORD wordCount = std::min<DWORD>(request.inSize, sizeof(words)) / sizeof(uint32_t);
    for (DWORD i = 0; i < wordCount; ++i) std::memcpy(&words[i], static_cast<const char*>(in) + i * sizeof(uint32_t), sizeof(uint32_t));
    uint64_t answer = 0;  // the first answer word in the low half
    if (!Perform(request, words, in, &answer, error)) return FALSE_;
    // The answer words, then zeros to the end of the client's buffer (the VxD's is larger).
    std::memcpy(out, &answer, sizeof(answer));
    if (needOut > sizeof(answer)) std::memset(static_cast<char*>(out) + sizeof(answer), 0, needOut - sizeof(answer));
    *returned = kDriverAnswerSize;
    return TRUE_;
}

BOOL CDriverStandIn::Perform(const Decoded& request, const uint32_t* in, const void* rawIn,
                             uint64_t* answer, DWORD* error) {
    auto words = [answer](uint32_t first, uint32_t second) { *answer = (uint64_t{second} << 32) | first; };
    // The calling processor matters to MSRs and the clock only; port requests skip the query.
    auto cpu = [] { return Os().GetCurrentProcessorNumber(); };
    *error = ERROR_GEN_FAILURE;
    switch (request.op) {
        case Op::ReadMsr: {
            uint64_t value = 0;
            // The NT driver answers all ones for a register that faults.
            *answer = hardware.ReadMsr(cpu(), in[0], &value) ? value : ~uint64_t{0};
            return TRUE_;
        }
        case Op::WriteMsr: {
            // The high half comes before the low one in the input: in[1] = 1 and in[2] = 2 write
            // 0x0000000100000002. A refused write still returns TRUE_ and shows only as 0xFFFFFFFF
            // in the first answer word.
            uint64_t value = (static_cast<uint64_t>(in[1]) << 32) | in[2];
            words(hardware.WriteMsr(cpu(), in[0], value) ? 0 : 0xFFFFFFFFu, 0);
            return TRUE_;
        }
        case Op::ReadPhysical: {
            void* destination = nullptr;
            std::memcpy(&destination, static_cast<const char*>(rawIn) + 8, sizeof(destination));
            if (!destination) return FALSE_;
            return hardware.ReadPhysical(in[0], destination, in[1]) ? TRUE_ : FALSE_;
        }
        case Op::WritePhysical:
            return hardware.WritePhysicalDword(in[0], in[1]) ? TRUE_ : FALSE_;
        case Op::ReadPort: {
            uint32_t value = 0;
            if (!hardware.PortIn(static_cast<uint16_t>(in[0]), request.size, &value)) return FALSE_;
            words(value, 0);
            return TRUE_;
        }
        case Op::WritePort:
            return hardware.PortOut(static_cast<uint16_t>(in[0]), request.size, in[1]) ? TRUE_ : FALSE_;
        case Op::MeasureClock: {
            uint32_t clock = 0;
            if (!MeasureClock(hardware, cpu(), &clock)) return FALSE_;
            words(clock, clock);
            return TRUE_;
        }
        case Op::None:
            break;
    }
    return FALSE_;
}

// Timer channel 2 counts down at 1.1931817 MHz, so cycles * 119.31817 / ticks gives hundredths of
// MHz. At 1 GHz, 15000 ticks last about 12.57 ms or 12.57 million cycles, which gives about
// 100000.
bool CDriverStandIn::MeasureClock(CHardware& hw, int cpu, uint32_t* hundredthsMhz) {
    uint32_t speaker = 0;
    if (!hw.PortIn(0x61, 1, &speaker)) return false;
    // The command must come first: it selects channel 2, low byte then high byte, in mode 0. The
    // two writes after it load 0xFFFF, the longest run before the count wraps.
    hw.PortOut(0x43, 1, 0xB0);
    hw.PortOut(0x42, 1, 0xFF);
    hw.PortOut(0x42, 1, 0xFF);
    // Bit 0 opens the channel's gate so that it counts; clearing bit 1 keeps the speaker silent.
    hw.PortOut(0x61, 1, (speaker & 0xFD) | 0x01);
    // The chip hands out the low byte first, then the high byte, so both reads are needed to keep
    // that alternation in step.
    auto count = [&hw] {
        uint32_t low = 0, high = 0;
        hw.PortIn(0x42, 1, &low);
        hw.PortIn(0x42, 1, &high);
        return ((high & 0xFF) << 8) | (low & 0xFF);
    };
    // The counter runs down, so elapsed ticks are start minus the current count: from 65000 to
    // 50000 is 15000, which ends the loop below.
    uint32_t start = count();
    uint64_t t0 = hw.ReadTsc(cpu);
    // Bounded: a timer that never moves must not hang the driver.
    for (int polls = 0; static_cast<uint32_t>(start - count()) < 15000u; ++polls)
        if (polls > 10000000) return false;
    uint32_t end = count();
    uint64_t t1 = hw.ReadTsc(cpu);
    // Divides by the ticks that really passed, as a poll can overshoot 15000.
    uint32_t ticks = start - end;
    if (ticks == 0) return false;
    *hundredthsMhz = static_cast<uint32_t>(static_cast<double>(t1 - t0) * 119.31817 / ticks);
    return true;
}
