// What the OS layer talks to when the program opens a device and sends it I/O control
// requests: the kernel driver on Windows, the driver stand-in here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

class CDeviceDriver {
public:
    virtual ~CDeviceDriver() = default;
    // One device I/O control call. Returns nonzero on success; on failure *error gets the
    // system error code the call reports.
    virtual BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                           DWORD* returned, DWORD* error) = 0;
};

// Which request set the loaded driver answers: the VxD's small codes or the NT codes.
enum class DriverFlavor { Vxd, Nt };

// Creates the driver behind a driver file the service manager (or the VxD loader) starts.
// Returns null when the file is not a driver this build can run.
using DriverLoader = std::function<std::shared_ptr<CDeviceDriver>(const std::string& path, DriverFlavor flavor)>;
