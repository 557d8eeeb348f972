// A fake machine for the native backend: a sysfs and /dev tree in a temporary directory, read
// through the real file primitives, with the machine's identity and its ports faked (every
// port access recorded, none reaching this machine).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "driver/native/linux_access.h"
#include "support/sim_machine.h"

class CFakeTree {
public:
    // A root-run x86 machine without lockdown: an MSR file for processor 0, a memory device,
    // the PCI device and bus directories (empty).
    CFakeTree();

    const std::string& Root() const { return root; }
    std::string Path(const std::string& path) const { return root + path; }

    // A function the kernel lists, with its configuration space (vendor, device, class).
    void AddFunction(const std::string& name, uint16_t vendorId, uint16_t deviceId, uint32_t classCode = 0);
    void SetConfig(const std::string& name, int offset, const std::string& bytes);
    std::string Config(const std::string& name) const;
    // A kernel driver bound to a function (in a module, or built in when module is empty).
    void BindDriver(const std::string& name, const std::string& driver, const std::string& module);
    // An i2c adapter under a PCI function, and a client on it with a driver bound.
    void AddI2cClient(const std::string& function, int adapter, const std::string& adapterName, int address,
                      const std::string& driver);

    void WriteFile(const std::string& path, const std::string& bytes);
    void Remove(const std::string& path);

private:
    void Link(const std::string& target, const std::string& path);
    std::string root;
};

class CFakeMachine : public CLinuxAccess {
public:
    explicit CFakeMachine(const CFakeTree& tree) : CLinuxAccess(tree.Root()) {}

    std::string Machine() override { return machine; }
    bool Root() override { return root; }
    int EnablePorts() override {
        ++portRequests;
        return portsError;
    }
    uint32_t PortIn(uint16_t port, int size) override;
    void PortOut(uint16_t port, int size, uint32_t value) override;
    uint64_t Tsc(int) override { return 0; }

    std::string machine = "x86_64";
    bool root = true;
    int portsError = 0;  // the errno iopl fails with
    int portRequests = 0;
    std::map<uint16_t, uint32_t> portValues;  // what a port read answers (else all ones)
    std::vector<PortAccess> ports;

    // Port writes made so far.
    int PortWrites() const;
};
