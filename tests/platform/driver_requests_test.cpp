// The request table pinned to the codes and sizes the driver answers: both sides of the
// border build on the table, so only literal values can catch a change to it.
#include <gtest/gtest.h>

#include "platform/driver_requests.h"

namespace {

// Compares the request table with literal codes and sizes, looked up by request and not by
// position. A change to the shared table would alter the program and the simulated driver alike
// and go unnoticed between them, so the expected values here must never be computed from the
// table.
struct PinnedRequest {
    DriverRequest request;
    const char* name;
    DWORD vxdCode;
    DWORD ntCode;
    DWORD inSize;
};

// ReadPhysicalMemory carries a pointer, so its input is 12 bytes in a 32-bit build and 16 in a
// 64-bit one.
const PinnedRequest kPinned[] = {
    {DriverRequest::ReadMsr, "ReadMsr", 1, 0x9C402400, 4},
    {DriverRequest::ReadPhysicalMemory, "ReadPhysicalMemory", 2, 0x9C402420, 8 + sizeof(void*)},
    {DriverRequest::WriteMsr, "WriteMsr", 3, 0x9C402424, 12},
    {DriverRequest::WritePhysicalDword, "WritePhysicalDword", 6, 0x9C402430, 8},
    {DriverRequest::ReadPortByte, "ReadPortByte", 7, 0x9C402404, 4},
    {DriverRequest::ReadPortWord, "ReadPortWord", 8, 0x9C40240C, 4},
    {DriverRequest::ReadPortDword, "ReadPortDword", 9, 0x9C402414, 4},
    {DriverRequest::WritePortByte, "WritePortByte", 10, 0x9C402408, 8},
    {DriverRequest::WritePortWord, "WritePortWord", 11, 0x9C402410, 8},
    {DriverRequest::WritePortDword, "WritePortDword", 12, 0x9C402418, 8},
    {DriverRequest::MeasureCpuClock, "MeasureCpuClock", 0, 0x9C402434, 0},
};

TEST(DriverRequests, EveryCodeAndInputSizeIsTheDriversOwn) {
    // Stops at once when the counts differ, so a request added to the table needs a row here too.
    ASSERT_EQ(std::size(kPinned), std::size(kDriverRequests)) << "a request without its pinned values";
    for (const PinnedRequest& p : kPinned) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(DriverCode(DriverFlavor::Vxd, p.request), p.vxdCode);
        EXPECT_EQ(DriverCode(DriverFlavor::Nt, p.request), p.ntCode);
        EXPECT_EQ(DriverRequestOf(p.request).inSize, p.inSize);
    }
}

TEST(DriverRequests, OutputBuffersOfBothFlavours) {
    // The sizes differ by flavour, and the common answer size equals the smaller one, so an answer
    // fits either buffer.
    EXPECT_EQ(DriverOutputSize(DriverFlavor::Vxd), 40u);
    EXPECT_EQ(DriverOutputSize(DriverFlavor::Nt), 8u);
    EXPECT_EQ(kDriverAnswerSize, 8u);
}

}  // namespace
