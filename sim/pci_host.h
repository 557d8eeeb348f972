// The PCI host: configuration mechanism 1 on ports 0xCF8 (address) and 0xCFC-0xCFF (data),
// and the functions behind it. Byte accesses to 0xCF8 and 0xCFA are not claimed, as on any
// mechanism-1 machine, so the mechanism-2 probe reads all ones there.
#pragma once

#include <array>
#include <map>
#include <memory>

#include "sim/io_space.h"
#include "sim/pci_function.h"

class CPciHost : public CIoDevice {
public:
    void Attach(CIoSpace& io);

    CSimPciFunction& Add(std::unique_ptr<CSimPciFunction> function);
    CSimPciFunction* Find(const PciAddress& address) const;
    CSimPciFunction* Find(int bus, int device, int function) const { return Find(PciAddress{bus, device, function}); }
    const std::map<PciAddress, std::unique_ptr<CSimPciFunction>>& Functions() const { return functions; }

    uint32_t In(uint16_t port, int size) override;
    void Out(uint16_t port, int size, uint32_t value) override;

    uint32_t AddressRegister() const { return address; }
    // A board whose host answers the mechanism-2 probe (byte registers at 0xCF8 and 0xCFA).
    void SetMechanism2Probe(bool on) { mechanism2 = on; }

private:
    CSimPciFunction* Target() const { return target; }
    // The function the address register selects, looked up when the register or the set of
    // functions changes rather than on every access to the data window.
    void Retarget();
    uint32_t address = 0;
    CSimPciFunction* target = nullptr;
    bool mechanism2 = false;
    uint8_t cse = 0, forward = 0;
    std::map<PciAddress, std::unique_ptr<CSimPciFunction>> functions;
    std::array<bool, 256> populatedBuses{};  // buses that hold at least one of the functions
};
