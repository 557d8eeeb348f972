// The requests of the hardware access driver as both sides of the border see them: the code
// of each request in the two driver flavours, the bytes of input it carries and the output
// buffer the client hands over. CDriver builds its requests from this table and the driver
// stand-in decodes them from it, so the two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/device_driver.h"
#include "platform/win_types.h"

// In the order of the rows below.
enum class DriverRequest : uint8_t {
    ReadMsr,
    ReadPhysicalMemory,
    WriteMsr,
    WritePhysicalDword,
    ReadPortByte,
    ReadPortWord,
    ReadPortDword,
    WritePortByte,
    WritePortWord,
    WritePortDword,
    MeasureCpuClock,
};

// An NT device I/O control code: device type 0x9C40, the function number, buffered
// transfer, any access.
constexpr DWORD NtDriverCode(DWORD function) { return (0x9C40u << 16) | (function << 2); }

// Address and length as 32-bit words, then the destination pointer at its native width.
constexpr DWORD kPhysicalReadInSize = 8 + sizeof(void*);

struct DriverRequestRow {
    DriverRequest request;
    DWORD vxdCode;     // 0: not a VxD request (the program measures the clock itself there)
    DWORD ntFunction;  // the NT code is NtDriverCode(ntFunction)
    DWORD inSize;      // bytes of input: 32-bit little-endian words one after another
};

constexpr DriverRequestRow kDriverRequests[] = {
    // request                           VxD   NT     input
    {DriverRequest::ReadMsr,             1,    0x900, 4},   // index
    {DriverRequest::ReadPhysicalMemory,  2,    0x908, kPhysicalReadInSize},
    {DriverRequest::WriteMsr,            3,    0x909, 12},  // index, high, low
    {DriverRequest::WritePhysicalDword,  6,    0x90C, 8},   // address, value
    {DriverRequest::ReadPortByte,        7,    0x901, 4},   // port
    {DriverRequest::ReadPortWord,        8,    0x903, 4},
    {DriverRequest::ReadPortDword,       9,    0x905, 4},
    {DriverRequest::WritePortByte,       10,   0x902, 8},   // port, value
    {DriverRequest::WritePortWord,       11,   0x904, 8},
    {DriverRequest::WritePortDword,      12,   0x906, 8},
    {DriverRequest::MeasureCpuClock,     0,    0x90D, 0},
};

// Every request answers in the first two words of the output buffer; the buffer the client
// hands over is larger on the VxD.
constexpr DWORD kDriverAnswerSize = 8;
constexpr DWORD DriverOutputSize(DriverFlavor flavor) { return flavor == DriverFlavor::Vxd ? 40 : 8; }

constexpr const DriverRequestRow& DriverRequestOf(DriverRequest request) {
    return kDriverRequests[static_cast<size_t>(request)];
}
constexpr DWORD DriverCode(DriverFlavor flavor, DriverRequest request) {
    const DriverRequestRow& row = DriverRequestOf(request);
    return flavor == DriverFlavor::Vxd ? row.vxdCode : NtDriverCode(row.ntFunction);
}

namespace driver_requests_detail {
constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < std::size(kDriverRequests); ++i)
        if (static_cast<size_t>(kDriverRequests[i].request) != i) return false;
    return std::size(kDriverRequests) == static_cast<size_t>(DriverRequest::MeasureCpuClock) + 1;
}
}  // namespace driver_requests_detail
static_assert(driver_requests_detail::RowsInEnumOrder(), "one row per request, in the enum's order");
