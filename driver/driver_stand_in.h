// The driver stand-in: answers the program's device I/O control requests, checks their
// codes and buffer sizes, and performs them on a CHardware backend.
#pragma once

#include <array>

#include "driver/hardware.h"
#include "platform/driver_requests.h"
#include "platform/device_driver.h"

class CDriverStandIn : public CDeviceDriver {
public:
    CDriverStandIn(CHardware& hardware, DriverFlavor flavor);

    BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned, DWORD* error) override;

    // Requests served so far (benchmarks count them).
    uint64_t RequestCount() const { return requests; }

    // The clock measurement the driver runs in kernel mode: timer channel 2 against the
    // time-stamp counter of the calling processor, in hundredths of MHz.
    static bool MeasureClock(CHardware& hardware, int cpu, uint32_t* hundredthsMhz);

private:
    enum class Op { ReadMsr, WriteMsr, ReadPhysical, WritePhysical, ReadPort, WritePort, MeasureClock, None };
    struct Decoded { Op op; int size; DWORD inSize; };
    // What a request does on the backend, at which access width, with how much input.
    static Decoded Decoding(const DriverRequestRow& row);
    Decoded Decode(DWORD code) const;
    // answer: the two answer words, the first in the low half.
    BOOL Perform(const Decoded& request, const uint32_t* in, const void* rawIn, uint64_t* answer, DWORD* error);

    // The flavour's code of every request with its decoding, worked out once and found by
    // the code's small number (the VxD code itself, the NT function less 0x900); the code
    // must still match in full.
    struct Route { DWORD code; Decoded decoded; };
    static constexpr size_t kSlots = 16;

    CHardware& hardware;
    DriverFlavor flavor;
    std::array<Route, kSlots> routes{};
    uint64_t requests = 0;
};
