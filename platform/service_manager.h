// In-process service control manager and device namespace: it keeps kernel-driver services
// and their states the way the Windows service manager does, and loads the driver behind a
// service through a DriverLoader when the service starts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/device_driver.h"
#include "platform/win_types.h"

class CServiceManager {
public:
    struct Service {
        std::string binaryPath;
        DWORD state = SERVICE_STOPPED;
        bool markedForDelete = false;
        int openHandles = 0;
        std::shared_ptr<CDeviceDriver> driver;
    };

    void SetLoader(DriverLoader loader) { this->loader = std::move(loader); }
    // Whether a driver file is there (a board can make it missing).
    void SetFileCheck(std::function<bool(const std::string&)> check) { fileCheck = std::move(check); }
    bool DriverFileExists(const std::string& path) const;
    const DriverLoader& Loader() const { return loader; }

    // Each returns ERROR_SUCCESS or the system error the call reports.
    DWORD Create(const std::string& name, const std::string& binaryPath);
    DWORD Open(const std::string& name);
    DWORD Start(const std::string& name, int openDevices);
    DWORD Stop(const std::string& name, int openDevices, DWORD* state);
    DWORD Delete(const std::string& name);
    void CloseHandleOf(const std::string& name);

    // The driver of a running service, or null (device does not exist).
    std::shared_ptr<CDeviceDriver> RunningDriver(const std::string& name) const;

    // State seeded by a test or a simulated board: a service left over by an earlier run.
    void Seed(const std::string& name, const std::string& binaryPath, DWORD state, bool markedForDelete);
    const Service* Find(const std::string& name) const;
    bool Exists(const std::string& name) const { return Find(name) != nullptr; }

private:
    void RemoveIfDone(const std::string& name);
    std::map<std::string, Service> services;
    DriverLoader loader;
    std::function<bool(const std::string&)> fileCheck;
};
