// CDriver: the client of the hardware access driver. Every port, MSR and physical memory
// access of the program, and the processor clock measurement, is one device I/O control
// request built here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/driver_requests.h"
#include "platform/win_types.h"

// Driver errors reported besides the system's own codes.
constexpr DWORD kErrorExtractFailed = 0x5000;
constexpr DWORD kErrorUnsupportedPlatform = 0x5001;

// Where the driver images would lie inside the program file: (offset, length) per slot,
// slot 1 the .vxd, slot 2 the 32-bit .sys, slot 3 the 64.sys. This build carries no images;
// the lengths exceed the limit, so extraction always fails.
struct DriverImageSlot { uint32_t offset; uint32_t length; };
constexpr DriverImageSlot kDriverImages[3] = {
    {0x11111111u, 0x22222222u}, {0x33333333u, 0x44444444u}, {0x55555555u, 0x66666666u}};
constexpr uint32_t kMaxDriverImage = 0x100000;

class CDriver {
public:
    CDriver();
    virtual ~CDriver();

    // Connection handling.
    int Load(const char* directory, const char* name9x, const char* nameNt, int installFromImage);
    int Open(int* error);
    int Close();
    int Unload();
    void DetectPlatform();

    // Requests.
    int ReadMsr(uint32_t index, uint32_t* high, uint32_t* low);
    int WriteMsr(uint32_t index, uint32_t high, uint32_t low);
    int ReadPhysicalMemory(uint32_t address, uint32_t length, void* destination);
    int WritePhysicalDword(uint32_t address, uint32_t value);
    int ReadPortByte(uint32_t port, uint8_t* value);
    int ReadPortWord(uint32_t port, uint16_t* value);
    int ReadPortDword(uint32_t port, uint32_t* value);
    int WritePortByte(uint32_t port, uint32_t value);
    int WritePortWord(uint32_t port, uint32_t value);
    int WritePortDword(uint32_t port, uint32_t value);
    // The processor clock in hundredths of MHz (second is the one used).
    int MeasureCpuClock(uint32_t* first, uint32_t* second);

    // Built on the requests.
    uint32_t ReadPhysicalDwordAt(uint32_t base, uint32_t offset);
    int WritePhysicalDwordAt(uint32_t base, uint32_t offset, uint32_t value);
    int PortByteEquals(uint32_t port, uint8_t expected);
    int PortDwordEquals(uint32_t port, uint32_t expected);

    // Installation and loading.
    int PrepareVxd(int* error);
    int InstallService(int* error);
    Handle OpenVxd(int* error);
    Handle OpenDeviceNt(int* error);
    int CreateDriverService(int* error);
    int StartDriverService(int* error);
    int StopDriverService();
    int DeleteDriverService();
    int ExtractDriverFile(int slot);
    void DeleteDriverFile();

    // Windows 9x: the program measures the clock itself with the timer and the time-stamp
    // counter; the result is in hundredths of MHz.
    double MeasureClockInProcess();

    bool IsOpen() const { return deviceHandle != INVALID_HANDLE_VALUE; }

    Handle deviceHandle;
    Handle serviceManager;
    int installFromImage;
    char directory[256];
    char driverFileName[256];
    char deviceName[64];
    char imageFileName[64];
    int platformId;
    int wow64;
    int processorArchitecture;

private:
    // The request set of the loaded platform's driver; false on any other platform.
    bool Flavor(DriverFlavor* flavor) const;
    // One request; in carries exactly the input the request table gives it.
    template <DriverRequest request, class In> int Request(const In* in, uint32_t* out);
    int Call(DriverRequest request, const void* in, uint32_t* out);
    template <DriverRequest request, class T> int ReadPortAs(uint32_t port, T* value);
    template <DriverRequest request> int WritePort(uint32_t port, uint32_t value);
    int OpenNtOrVxd(int* error);
    void DriverPath(char* path, size_t size) const;
};
