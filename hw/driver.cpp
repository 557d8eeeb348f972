/*
 * Turns the program's hardware accesses into device I/O control calls. Load settles the directory,
 * the platform and the driver names, Open obtains the device handle, and the requests then pass
 * through Call to DeviceIoControl. The platform id chooses the request codes and the answer size,
 * and together with deviceHandle it decides whether a request may run. Load comes before Open,
 * because Open refuses the initial platform id of -1.
 */
#include "hw/driver.h"

#include <cstring>

#include "hw/timer_gate.h"
#include "platform/os.h"

// Platform id -1 matches neither supported platform, so Open, Close and the requests return 0
// until DetectPlatform has recorded one.
CDriver::CDriver()
    : deviceHandle(INVALID_HANDLE_VALUE),
      serviceManager(NULL_HANDLE),
      installFromImage(0),
      platformId(-1),
      wow64(0),
      processorArchitecture(-1) {
    directory[0] = 0;
    driverFileName[0] = 0;
    deviceName[0] = 0;
    imageFileName[0] = 0;
}

// The system object unloads the driver before deleting it; nothing to release here.
CDriver::~CDriver() = default;

namespace {
// a + b into a fixed buffer, cut to fit.
void CopyName(char* dst, size_t size, const char* a, const char* b = "") {
    size_t n = 0;
    // The test n + 1 < size keeps a byte for the terminator: a buffer of 64 takes at most 63
    // characters from both strings together. The size must be at least 1, because the terminator
    // is always written.
    for (const char* p = a; *p && n + 1 < size; ++p) dst[n++] = *p;
    for (const char* p = b; *p && n + 1 < size; ++p) dst[n++] = *p;
    dst[n] = 0;
}
}  // namespace

// A step that fails returns early or is skipped and leaves its fields as they were; only a
// recorded platform id lets Load go on.
void CDriver::DetectPlatform() {
    OsVersionInfo info;
    info.size = kOsVersionInfoExSize;
    if (!Os().GetVersionEx(&info)) {
        // Starts again from a fresh structure, so nothing of the refused extended query carries
        // over into the basic one.
        info = OsVersionInfo{};
        info.size = kOsVersionInfoSize;
        if (!Os().GetVersionEx(&info)) return;
    }
    platformId = static_cast<int>(info.platformId);

    Handle kernel = Os().LoadLibrary("kernel32.dll");
    if (!kernel) return;
    // Both functions are looked up by name before use because older Windows versions do not export
    // them; without the first, the architecture and wow64 keep their values.
    if (Os().GetProcAddress(kernel, "GetNativeSystemInfo")) {
        SystemInfo native;
        Os().GetNativeSystemInfo(&native);
        processorArchitecture = native.processorArchitecture & 0xFFFF;
        // A nonzero wow64 means a 32-bit process on 64-bit Windows, where the kernel takes only a
        // 64-bit driver; Load and InstallService choose the file and the image slot by it.
        if (processorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 &&
            Os().GetProcAddress(kernel, "IsWow64Process")) {
            BOOL answer = FALSE_;
            if (Os().IsWow64Process(&answer)) wow64 = answer;
        }
    }
    Os().FreeLibrary(kernel);
}

// Returns 1 when the driver is prepared (9x) or its service runs (NT), else 0; the error code of
// the step stays local.
int CDriver::Load(const char* dir, const char* name9x, const char* nameNt, int fromImage) {
    installFromImage = fromImage;
    if (dir) {
        CopyName(directory, sizeof(directory), dir);
    } else {
        // The driver is looked for beside the program, never in whatever directory the
        // program was started from: a driver file planted there must not be loaded.
        char module[512];
        DWORD n = Os().GetModuleFileName(module, sizeof(module));
        directory[0] = 0;
        // Zero means the call failed and a full buffer means the path may be cut, so neither is
        // used and directory stays empty.
        if (n > 0 && n < sizeof(module)) {
            char* slash = std::strrchr(module, '/');
            char* backslash = std::strrchr(module, '\\');
            // The later of the two separators ends the directory: C:\tools\x.exe becomes C:\tools.
            char* cut = slash > backslash ? slash : backslash;
            if (cut) *cut = 0;
            CopyName(directory, sizeof(directory), module);
        }
    }
    DetectPlatform();

    int error = 0;
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
        CopyName(deviceName, sizeof(deviceName), name9x);
        CopyName(driverFileName, sizeof(driverFileName), name9x, ".vxd");
        return PrepareVxd(&error);
    }
    if (platformId == VER_PLATFORM_WIN32_NT) {
        CopyName(deviceName, sizeof(deviceName), nameNt);
        // The file name is built from name9x even on NT, where nameNt names only the device and
        // service: "abc" gives abc64.sys under wow64 and abc.sys otherwise.
        CopyName(driverFileName, sizeof(driverFileName), name9x, wow64 ? "64.sys" : ".sys");
        return InstallService(&error);
    }
    return 0;
}

int CDriver::Open(int* error) {
    // Checked here because OpenNtOrVxd takes everything that is not 9x for NT.
    if (platformId != VER_PLATFORM_WIN32_WINDOWS && platformId != VER_PLATFORM_WIN32_NT) {
        *error = static_cast<int>(kErrorUnsupportedPlatform);
        return 0;
    }
    return OpenNtOrVxd(error);
}

int CDriver::Close() {
    if (platformId != VER_PLATFORM_WIN32_WINDOWS && platformId != VER_PLATFORM_WIN32_NT) return 0;
    if (deviceHandle != INVALID_HANDLE_VALUE) Os().CloseHandle(deviceHandle);
    // Makes IsOpen false, stops later requests at their check and keeps a second Close from
    // closing the same handle again.
    deviceHandle = INVALID_HANDLE_VALUE;
    return 1;
}

bool CDriver::Flavor(DriverFlavor* flavor) const {
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) *flavor = DriverFlavor::Vxd;
    else if (platformId == VER_PLATFORM_WIN32_NT) *flavor = DriverFlavor::Nt;
    else return false;
    return true;
}

// One device I/O control call; the driver's answer words go to out (two words).
int CDriver::Call(DriverRequest request, const void* in, uint32_t* out) {
    DriverFlavor flavor;
    if (!Flavor(&flavor) || deviceHandle == INVALID_HANDLE_VALUE) return 0;
    // Zero-filled, so answer words the driver leaves unwritten reach the caller as 0.
    uint32_t buffer[DriverOutputSize(DriverFlavor::Vxd) / sizeof(uint32_t)] = {};
    DWORD returned = 0;
    BOOL ok = Os().DeviceIoControl(deviceHandle, DriverCode(flavor, request), in, DriverRequestOf(request).inSize,
                                   buffer, DriverOutputSize(flavor), &returned);
    if (!ok) return 0;
    // Requests without an answer pass a null out.
    if (out) std::memcpy(out, buffer, kDriverAnswerSize);
    return 1;
}

template <DriverRequest request, class In> int CDriver::Request(const In* in, uint32_t* out) {
    // Arrays are passed by address so that In is the whole array type: the three words of WriteMsr
    // count as 12 bytes, and a size that differs from the table stops the build.
    static_assert(sizeof(In) == DriverRequestOf(request).inSize, "the input the request table gives the request");
    return Call(request, in, out);
}

int CDriver::ReadMsr(uint32_t index, uint32_t* high, uint32_t* low) {
    DriverFlavor flavor;
    // While closed, the caller's words stay untouched; after this check a failed request leaves
    // them all ones.
    if (!Flavor(&flavor) || deviceHandle == INVALID_HANDLE_VALUE) return 0;
    *high = 0xFFFFFFFFu;
    *low = 0xFFFFFFFFu;
    uint32_t out[2];
    if (!Request<DriverRequest::ReadMsr>(&index, out)) return 0;
    *low = out[0];
    *high = out[1];
    // All ones in both halves counts as a failed read even when the request itself succeeded.
    return !(out[0] == 0xFFFFFFFFu && out[1] == 0xFFFFFFFFu);
}

int CDriver::WriteMsr(uint32_t index, uint32_t high, uint32_t low) {
    uint32_t in[3] = {index, high, low};
    uint32_t out[2];
    if (!Request<DriverRequest::WriteMsr>(&in, out)) return 0;
    // On NT, all ones in the first answer word also means failure; on 9x only the result of the
    // call counts.
    if (platformId == VER_PLATFORM_WIN32_NT && out[0] == 0xFFFFFFFFu) return 0;
    return 1;
}

int CDriver::ReadPhysicalMemory(uint32_t address, uint32_t length, void* destination) {
    // Packed so that no padding can enter and the size matches the request table. The destination
    // pointer travels inside the request, so no answer words are collected, and the buffer must
    // hold length bytes.
    struct {
        uint32_t address;
        uint32_t length;
        void* destination;
    } __attribute__((packed)) in{address, length, destination};
    return Request<DriverRequest::ReadPhysicalMemory>(&in, nullptr);
}

int CDriver::WritePhysicalDword(uint32_t address, uint32_t value) {
    uint32_t in[2] = {address, value};
    return Request<DriverRequest::WritePhysicalDword>(&in, nullptr);
}

// A port read: out-values untouched while closed, 0 when the request fails.
template <DriverRequest request, class T> int CDriver::ReadPortAs(uint32_t port, T* value) {
    DriverFlavor flavor;
    // Call repeats this test, but it is needed here because *value is overwritten from here on,
    // even on failure.
    if (!Flavor(&flavor) || deviceHandle == INVALID_HANDLE_VALUE) return 0;
    uint32_t out[2];
    int ok = Request<request>(&port, out);
    *value = ok ? static_cast<T>(out[0]) : 0;
    return ok;
}

template <DriverRequest request> int CDriver::WritePort(uint32_t port, uint32_t value) {
    uint32_t in[2] = {port, value};
    return Request<request>(&in, nullptr);
}

int CDriver::ReadPortByte(uint32_t port, uint8_t* value) { return ReadPortAs<DriverRequest::ReadPortByte>(port, value); }
int CDriver::ReadPortWord(uint32_t port, uint16_t* value) { return ReadPortAs<DriverRequest::ReadPortWord>(port, value); }
int CDriver::ReadPortDword(uint32_t port, uint32_t* value) { return ReadPortAs<DriverRequest::ReadPortDword>(port, value); }

int CDriver::WritePortByte(uint32_t port, uint32_t value) {
    // Keeps the value within the port's width: 0x1B0 goes out as 0xB0.
    return WritePort<DriverRequest::WritePortByte>(port, value & 0xFF);
}
int CDriver::WritePortWord(uint32_t port, uint32_t value) {
    return WritePort<DriverRequest::WritePortWord>(port, value & 0xFFFF);
}
int CDriver::WritePortDword(uint32_t port, uint32_t value) { return WritePort<DriverRequest::WritePortDword>(port, value); }

int CDriver::MeasureCpuClock(uint32_t* first, uint32_t* second) {
    DriverFlavor flavor;
    if (!Flavor(&flavor) || deviceHandle == INVALID_HANDLE_VALUE) return 0;
    *first = 0xFFFFFFFFu;
    *second = 0xFFFFFFFFu;
    // On 9x the driver is not asked; the one in-process result fills both values.
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
        uint32_t value = static_cast<uint32_t>(MeasureClockInProcess());
        *first = value;
        *second = value;
    } else {
        uint32_t out[2];
        if (!Call(DriverRequest::MeasureCpuClock, nullptr, out)) return 0;
        *first = out[0];
        *second = out[1];
    }
    return !(*first == 0xFFFFFFFFu && *second == 0xFFFFFFFFu);
}

double CDriver::MeasureClockInProcess() {
    // The time-stamp counter against 15000 ticks of the timer, in hundredths of MHz.
    double tsc[2] = {0.0, 0.0};
    auto mark = [&tsc](int i) {
        const uint64_t t = Os().Rdtsc();
        // The halves are converted separately and the upper one scaled by 2^32 to rebuild the
        // 64-bit counter as a double.
        tsc[i] = static_cast<double>(t >> 32) * 4294967296.0 + static_cast<double>(t & 0xFFFFFFFFu);
    };
    uint32_t ticks = 0;
    if (!RunTimerGate(*this, false, mark, &ticks)) return 0.0;
    // Ticks divided by kTimerGateMhz are microseconds, and cycles per microsecond are MHz. For
    // 15000 ticks, about 12571 microseconds, a count of 12571000 cycles gives about 100000, which
    // is 1000 MHz.
    return (tsc[1] - tsc[0]) * (kTimerGateMhz * 100.0) / static_cast<double>(ticks);
}

uint32_t CDriver::ReadPhysicalDwordAt(uint32_t base, uint32_t offset) {
    uint32_t word = 0;
    // A failed read gives all ones, which a caller cannot tell from a dword that holds that value.
    if (!ReadPhysicalMemory(base + offset, 4, &word)) return 0xFFFFFFFFu;
    return word;
}

int CDriver::WritePhysicalDwordAt(uint32_t base, uint32_t offset, uint32_t value) {
    return WritePhysicalDword(base + offset, value);
}

int CDriver::PortByteEquals(uint32_t port, uint8_t expected) {
    uint8_t value = 0;
    // A port that cannot be read counts as not equal.
    if (!ReadPortByte(port, &value)) return 0;
    return value == expected;
}

int CDriver::PortDwordEquals(uint32_t port, uint32_t expected) {
    uint32_t value = 0;
    if (!ReadPortDword(port, &value)) return 0;
    return value == expected;
}
