/*
 * Keeps a table of driver services by name and moves each between stopped, running and
 * stop-pending, returning system error codes to the caller. Start obtains the driver from the
 * loader, which must be set beforehand, RunningDriver hands out shared pointers to it, and Stop
 * drops the table's own reference. Delete only marks an entry; CloseHandleOf erases it once it is
 * marked, stopped and without open handles.
 */
#include "platform/service_manager.h"

#include <sys/stat.h>

namespace {
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

bool CServiceManager::DriverFileExists(const std::string& path) const {
    return fileCheck ? fileCheck(path) : FileExists(path);
}

DWORD CServiceManager::Create(const std::string& name, const std::string& binaryPath) {
    auto it = services.find(name);
    // A marked entry still occupies its name, so creating it again fails until the entry is
    // erased.
    if (it != services.end())
        return it->second.markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS;
    Service service;
    service.binaryPath = binaryPath;
    service.openHandles = 1;  // the creator's handle
    services.emplace(name, std::move(service));
    return ERROR_SUCCESS;
}

DWORD CServiceManager::Open(const std::string& name) {
    auto it = services.find(name);
    if (it == services.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    ++it->second.openHandles;
    return ERROR_SUCCESS;
}

DWORD CServiceManager::Start(const std::string& name, int openDevices) {
    auto it = services.find(name);
    if (it == services.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    Service& service = it->second;
    if (service.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (service.state == SERVICE_RUNNING) return ERROR_SERVICE_ALREADY_RUNNING;
    // The file check comes before the loader so that a missing file gets its own error. The state
    // changes only once a driver is in hand.
    if (!DriverFileExists(service.binaryPath)) return ERROR_FILE_NOT_FOUND;
    if (!loader) return ERROR_GEN_FAILURE;
    service.driver = loader(service.binaryPath, DriverFlavor::Nt);
    if (!service.driver) return ERROR_GEN_FAILURE;
    service.state = SERVICE_RUNNING;
    return ERROR_SUCCESS;
}

DWORD CServiceManager::Stop(const std::string& name, int openDevices, DWORD* state) {
    auto it = services.find(name);
    if (it == services.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    Service& service = it->second;
    // A pending stop may be asked for again: with one device open the first call leaves
    // SERVICE_STOP_PENDING, and a repeat with openDevices at 0 reaches SERVICE_STOPPED.
    if (service.state != SERVICE_RUNNING && service.state != SERVICE_STOP_PENDING) {
        *state = service.state;
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    // A driver whose device is still open cannot unload yet.
    if (openDevices > 0) {
        service.state = SERVICE_STOP_PENDING;
    } else {
        service.state = SERVICE_STOPPED;
        service.driver.reset();
    }
    *state = service.state;
    return ERROR_SUCCESS;
}

DWORD CServiceManager::Delete(const std::string& name) {
    auto it = services.find(name);
    if (it == services.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    if (it->second.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
    it->second.markedForDelete = true;
    return ERROR_SUCCESS;
}

void CServiceManager::CloseHandleOf(const std::string& name) {
    auto it = services.find(name);
    if (it == services.end()) return;
    if (it->second.openHandles > 0) --it->second.openHandles;
    RemoveIfDone(name);
}

void CServiceManager::RemoveIfDone(const std::string& name) {
    auto it = services.find(name);
    if (it == services.end()) return;
    const Service& service = it->second;
    if (service.markedForDelete && service.openHandles == 0 && service.state == SERVICE_STOPPED)
        services.erase(it);
}

std::shared_ptr<CDeviceDriver> CServiceManager::RunningDriver(const std::string& name) const {
    auto it = services.find(name);
    // A pending stop also yields null, although the entry still holds its driver then.
    if (it == services.end() || it->second.state != SERVICE_RUNNING) return nullptr;
    return it->second.driver;
}

void CServiceManager::Seed(const std::string& name, const std::string& binaryPath, DWORD state,
                           bool markedForDelete) {
    Service service;
    service.binaryPath = binaryPath;
    service.markedForDelete = markedForDelete;
    if (state == SERVICE_RUNNING && loader) service.driver = loader(binaryPath, DriverFlavor::Nt);
    // Only a running service whose driver loaded keeps the requested state; any other request, or
    // a failed load, is stored as stopped.
    service.state = service.driver ? state : SERVICE_STOPPED;
    // A service marked for delete stays until something holds no handle; an earlier run
    // holding one keeps it in that state for the whole of this run.
    service.openHandles = markedForDelete ? 1 : 0;
    services[name] = std::move(service);
}

const CServiceManager::Service* CServiceManager::Find(const std::string& name) const {
    auto it = services.find(name);
    return it == services.end() ? nullptr : &it->second;
}
