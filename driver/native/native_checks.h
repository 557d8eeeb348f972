// The checks -hw makes before the program touches anything: the machine (x86), root, the
// port permission (and the kernel lockdown that refuses it), the kernel files the backend
// needs, and no kernel driver on the SMBus controller or on the clock chip's address.
// Each refusal is one clear sentence; nothing has been written when one is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "driver/native/native_access.h"

// Whether a PCI function (vendor, device) is an SMBus controller the program drives.
using SmbusControllerTest = std::function<bool(uint16_t vendorId, uint16_t deviceId)>;

// Empty when -hw can run, else why not. Grants the process the ports on the way.
std::string NativeRefusal(CNativeAccess& access, const SmbusControllerTest& isSmbusController);

// The kernel's lockdown mode ("integrity", "confidentiality"), or empty when it is off or
// the kernel has no lockdown.
std::string LockdownMode(CNativeAccess& access);

// The SMBus clock chip's address, as the kernel names its clients ("0-0069").
constexpr int kClockChipAddress = 0x69;
