// CDriver: the client of the hardware access driver. Every port, MSR and physical memory
// access of the program, and the processor clock measurement, is one device I/O control
// request built here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// Request codes: the VxD's (Windows 9x) and the NT driver's (device type 0x9C40, functions
// 0x900 to 0x90D, buffered, any access).
struct DriverCodes {
    DWORD readMsr, readPhysicalMemory, writeMsr, writePhysicalDword;
    DWORD readPortByte, readPortWord, readPortDword;
    DWORD writePortByte, writePortWord, writePortDword;
    DWORD measureCpuClock;  // 0: not a driver request on this platform
    DWORD outputSize;       // output buffer size of every request
};

constexpr DWORD NtDriverCode(DWORD function) { return (0x9C40u << 16) | (function << 2); }

constexpr DriverCodes kVxdCodes = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 0, 40};
constexpr DriverCodes kNtCodes = {
    NtDriverCode(0x900), NtDriverCode(0x908), NtDriverCode(0x909), NtDriverCode(0x90C),
    NtDriverCode(0x901), NtDriverCode(0x903), NtDriverCode(0x905),
    NtDriverCode(0x902), NtDriverCode(0x904), NtDriverCode(0x906),
    NtDriverCode(0x90D), 8};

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
    const DriverCodes* Codes() const;
    int Request(DWORD code, const void* in, DWORD inSize, uint32_t* out);
    int ReadPort(DWORD code, uint32_t port, uint32_t* value);
    template <class T> int ReadPortAs(DWORD DriverCodes::*code, uint32_t port, T* value);
    int WritePort(DWORD code, uint32_t port, uint32_t value);
    int OpenNtOrVxd(int* error);
    void DriverPath(char* path, size_t size) const;
};
