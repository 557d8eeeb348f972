// Installing, starting, stopping and removing the driver; opening its device.
#include <cstdio>
#include <cstring>
#include <memory>

#include "hw/driver.h"
#include "platform/os.h"

namespace {

// directory + "\" (when it does not end in one) + file, in a 512-character buffer. The OS
// layer accepts both separators, so the path stays in the form the service manager keeps.
void JoinPath(char* out, size_t size, const char* dir, const char* file) {
    // An empty directory gives the bare file name, and one that ends in either separator gets no
    // second: "C:\drv" and "a.sys" give "C:\drv/a.sys". A longer result is cut to the buffer.
    size_t n = std::strlen(dir);
    bool separator = n > 0 && (dir[n - 1] == '\\' || dir[n - 1] == '/');
    std::snprintf(out, size, "%s%s%s", dir, separator || n == 0 ? "" : "/", file);
}

}  // namespace

void CDriver::DriverPath(char* path, size_t size) const {
    JoinPath(path, size, directory, driverFileName);
}

// Tries the device as it is, and only when it is not found prepares the driver and tries once
// more. Any other error returns at once with its code in *error, and deviceHandle changes only on
// success.
int CDriver::OpenNtOrVxd(int* error) {
    bool vxd = platformId == VER_PLATFORM_WIN32_WINDOWS;
    Handle handle = vxd ? OpenVxd(error) : OpenDeviceNt(error);
    if (handle == INVALID_HANDLE_VALUE && *error == static_cast<int>(ERROR_FILE_NOT_FOUND)) {
        int prepareError = 0;
        int prepared = vxd ? PrepareVxd(&prepareError) : InstallService(&prepareError);
        if (!prepared) {
            *error = prepareError;
            return 0;
        }
        handle = vxd ? OpenVxd(error) : OpenDeviceNt(error);
    }
    if (handle == INVALID_HANDLE_VALUE) return 0;
    deviceHandle = handle;
    return 1;
}

// *error receives the last error whether or not the open worked, so the handle must be tested
// first. OpenDeviceNt does the same.
Handle CDriver::OpenVxd(int* error) {
    char path[512];
    std::snprintf(path, sizeof(path), "\\\\.\\%s.vxd", deviceName);
    // Opening this name makes Windows 9x load the VxD, and the delete-on-close flag has it
    // unloaded when the handle is closed.
    Handle handle = Os().CreateFile(path, 0, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    *error = static_cast<int>(Os().GetLastError());
    return handle;
}

Handle CDriver::OpenDeviceNt(int* error) {
    char path[512];
    std::snprintf(path, sizeof(path), "\\\\.\\%s", deviceName);
    // The device exists only while the driver runs; when it is missing, the file-not-found error
    // is what leads OpenNtOrVxd to install the service.
    Handle handle = Os().CreateFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    *error = static_cast<int>(Os().GetLastError());
    return handle;
}

// A VxD needs no service, so extraction is the only step; without installFromImage this succeeds
// without looking for the file.
int CDriver::PrepareVxd(int* error) {
    if (!installFromImage || ExtractDriverFile(1)) {
        *error = 0;
        return 1;
    }
    *error = static_cast<int>(kErrorExtractFailed);
    return 0;
}

// The service manager handle lives in a field that CreateDriverService and StartDriverService use,
// so both must run between its opening and closing here. Each way out after the opening closes it
// and clears the field.
int CDriver::InstallService(int* error) {
    serviceManager = Os().OpenSCManager(SC_MANAGER_ALL_ACCESS);
    if (!serviceManager) {
        *error = static_cast<int>(Os().GetLastError());
        return 0;
    }
    // Slot 3 goes with the 64.sys name and slot 2 with .sys, the same choice Load made from wow64.
    if (installFromImage && !ExtractDriverFile(wow64 ? 3 : 2)) {
        Os().CloseServiceHandle(serviceManager);
        serviceManager = NULL_HANDLE;
        *error = static_cast<int>(kErrorExtractFailed);
        return 0;
    }
    int stepError = 0;
    int result = CreateDriverService(&stepError);
    // Runs for a new service and for one that already existed; stepError then holds the code of
    // the start.
    if (result) result = StartDriverService(&stepError);
    Os().CloseServiceHandle(serviceManager);
    serviceManager = NULL_HANDLE;
    // The extracted copy goes after the start attempt, whether or not that worked.
    if (installFromImage) DeleteDriverFile();
    *error = stepError;
    return result;
}

int CDriver::CreateDriverService(int* error) {
    char path[512];
    DriverPath(path, sizeof(path));
    // The device name serves as both service name and display name, and with demand start nothing
    // loads until StartDriverService runs.
    Handle service = Os().CreateService(serviceManager, deviceName, deviceName, SERVICE_ALL_ACCESS,
                                        SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                                        SERVICE_ERROR_NORMAL, path);
    if (service) {
        // This handle is not passed on: StartDriverService opens the service by name, so new and
        // existing services take the same path.
        Os().CloseServiceHandle(service);
        *error = 0;
        return 1;
    }
    *error = static_cast<int>(Os().GetLastError());
    // A service that already exists counts as success, although *error still carries its code.
    return *error == static_cast<int>(ERROR_SERVICE_EXISTS) ? 1 : 0;
}

int CDriver::StartDriverService(int* error) {
    Handle service = Os().OpenService(serviceManager, deviceName, SERVICE_ALL_ACCESS);
    if (!service) {
        *error = static_cast<int>(Os().GetLastError());
        return 0;
    }
    int result;
    if (Os().StartService(service)) {
        *error = 0;
        result = 1;
    } else {
        *error = static_cast<int>(Os().GetLastError());
        // A driver that is already running is what the caller wants, so this error counts as
        // success too.
        result = *error == static_cast<int>(ERROR_SERVICE_ALREADY_RUNNING) ? 1 : 0;
    }
    Os().CloseServiceHandle(service);
    return result;
}

// Returns 0 on success and a system error code otherwise, unlike the 1 and 0 of the install steps.
// The caller must have opened serviceManager.
int CDriver::StopDriverService() {
    Handle service = Os().OpenService(serviceManager, deviceName, SERVICE_ALL_ACCESS);
    if (!service) return static_cast<int>(Os().GetLastError());
    ServiceStatus status;
    int result = Os().ControlService(service, SERVICE_CONTROL_STOP, &status) ? 0 : static_cast<int>(Os().GetLastError());
    if (status.currentState == SERVICE_STOP_PENDING) {
        // The driver cannot go while our device handle keeps it busy.
        if (deviceHandle != INVALID_HANDLE_VALUE) Os().CloseHandle(deviceHandle);
        deviceHandle = INVALID_HANDLE_VALUE;
        // The answer to this second request replaces the result of the first.
        result = Os().ControlService(service, SERVICE_CONTROL_STOP, &status) ? 0 : static_cast<int>(Os().GetLastError());
    }
    Os().CloseServiceHandle(service);
    return result;
}

// Windows only marks a service for deletion and removes it once it has stopped and its handles are
// closed, which is why Unload stops it first. The result is 0 or a system error code.
int CDriver::DeleteDriverService() {
    Handle service = Os().OpenService(serviceManager, deviceName, SERVICE_ALL_ACCESS);
    if (!service) return static_cast<int>(Os().GetLastError());
    int result = Os().DeleteService(service) ? 0 : static_cast<int>(Os().GetLastError());
    Os().CloseServiceHandle(service);
    return result;
}

int CDriver::Unload() {
    if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (installFromImage) DeleteDriverFile();
        return 0;
    }
    if (platformId != VER_PLATFORM_WIN32_NT) return 0;
    serviceManager = Os().OpenSCManager(SC_MANAGER_ALL_ACCESS);
    if (!serviceManager) return static_cast<int>(Os().GetLastError());
    // The result of the stop is dropped: deletion is tried in either case, and its code is what
    // Unload returns.
    StopDriverService();
    int result = DeleteDriverService();
    Os().CloseServiceHandle(serviceManager);
    serviceManager = NULL_HANDLE;
    Os().Sleep(200);
    return result;
}

int CDriver::ExtractDriverFile(int slot) {
    if (slot < 1 || slot > 3) return 0;
    const DriverImageSlot& image = kDriverImages[slot - 1];
    // An image above 1 MiB is refused before any file is opened.
    if (image.length > kMaxDriverImage) return 0;

    char target[512];
    JoinPath(target, sizeof(target), directory, driverFileName);
    Handle existing = Os().CreateFile(target, GENERIC_READ, 0, OPEN_EXISTING, 0);
    // A file already at the target is used as it stands and nothing is written.
    if (existing != INVALID_HANDLE_VALUE) {
        Os().CloseHandle(existing);
        return 1;
    }

    char source[512];
    // The image is read from imageFileName in the driver directory when that is set, otherwise
    // from the program's own file.
    if (imageFileName[0]) {
        JoinPath(source, sizeof(source), directory, imageFileName);
    } else if (!Os().GetModuleFileName(source, sizeof(source))) {
        return 0;
    }
    Handle in = Os().CreateFile(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (in == INVALID_HANDLE_VALUE) return 0;

    std::unique_ptr<char[]> buffer(new char[image.length + 32]);
    DWORD read = 0;
    // A short read counts as failure, so a partial image is not written out.
    if (!Os().SetFilePointer(in, image.offset) || !Os().ReadFile(in, buffer.get(), image.length, &read) ||
        read != image.length) {
        Os().CloseHandle(in);
        return 0;
    }

    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    Handle out = Os().CreateFile(target, access, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
    if (out == INVALID_HANDLE_VALUE) {
        // Removes whatever stands in the way at the target path before a second attempt.
        Os().DeleteFile(target);
        out = Os().CreateFile(target, access, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
    }
    if (out == INVALID_HANDLE_VALUE) {
        char fallback[512];
        // When the driver directory cannot be written, the .vxd goes to the Windows directory and
        // a .sys to the temporary one. The two calls take their arguments in opposite order, and
        // both return 0 on failure.
        DWORD n = slot == 1 ? Os().GetWindowsDirectory(fallback, sizeof(fallback))
                            : Os().GetTempPath(sizeof(fallback), fallback);
        if (n == 0) {
            Os().CloseHandle(in);
            return 0;
        }
        JoinPath(target, sizeof(target), fallback, driverFileName);
        out = Os().CreateFile(target, access, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
        if (out == INVALID_HANDLE_VALUE) {
            Os().CloseHandle(in);
            return 0;
        }
        // The service's driver path and the later deletion use the directory that worked.
        size_t length = std::strlen(fallback);
        if (length >= sizeof(directory)) length = sizeof(directory) - 1;
        std::memcpy(directory, fallback, length);
        directory[length] = 0;
    }
    DWORD written = 0;
    int ok = Os().WriteFile(out, buffer.get(), image.length, &written) && written == image.length;
    // The file was opened without sharing, so it must be closed before the driver can be loaded
    // from it.
    Os().CloseHandle(out);
    Os().CloseHandle(in);
    return ok;
}

void CDriver::DeleteDriverFile() {
    char path[512];
    JoinPath(path, sizeof(path), directory, driverFileName);
    // The result is ignored, so a file that is already gone is no error.
    Os().DeleteFile(path);
}
