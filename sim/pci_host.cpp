/*
 * Turns port accesses into configuration cycles. A dword write to 0xCF8 sets the address register
 * and caches the function it selects; accesses to the data window then go to that function,
 * shifted to the right byte lanes. Without a target, reads give all ones and writes are dropped.
 */
#include "sim/pci_host.h"

void CPciHost::Attach(CIoSpace& io) {
    io.Map(0xCF8, 1, this);
    io.Map(0xCF9, 1, this);
    io.Map(0xCFA, 1, this);
    io.Map(0xCFB, 1, this);
    io.Map(0xCFC, 4, this);
}

// Adding at an occupied address destroys the function that was there, so Retarget must run before
// returning: the cached target could still point to it.
CSimPciFunction& CPciHost::Add(std::unique_ptr<CSimPciFunction> function) {
    PciAddress a = function->Address();
    auto& slot = functions[a];
    slot = std::move(function);
    if (a.bus >= 0 && a.bus < static_cast<int>(populatedBuses.size())) populatedBuses[a.bus] = true;
    Retarget();
    return *slot;
}

CSimPciFunction* CPciHost::Find(const PciAddress& a) const {
    auto it = functions.find(a);
    return it == functions.end() ? nullptr : it->second.get();
}

void CPciHost::Retarget() {
    const int bus = (address >> 16) & 0xFF, device = (address >> 11) & 0x1F, function = (address >> 8) & 7;
    // A bus without functions (most of them, as the program probes every bus) needs no look-up.
    target = (address & 0x80000000u) && populatedBuses[bus] ? Find(bus, device, function) : nullptr;
}

uint32_t CPciHost::In(uint16_t port, int size) {
    if (port >= 0xCF8 && port <= 0xCFB) {
        if (port == 0xCF8 && size == 4) return address;
        if (mechanism2 && size == 1 && port == 0xCF8) return cse;
        if (mechanism2 && size == 1 && port == 0xCFA) return forward;
        return 0xFFFFFFFFu;  // not claimed
    }
    // Data window: the byte lanes of the addressed dword.
    if (!(address & 0x80000000u)) return 0xFFFFFFFFu;
    CSimPciFunction* f = Target();
    uint32_t dword = f ? f->ReadConfig(address & 0xFC) : 0xFFFFFFFFu;
    return dword >> (8 * (port - 0xCFC));
}

void CPciHost::Out(uint16_t port, int size, uint32_t value) {
    if (port >= 0xCF8 && port <= 0xCFB) {
        if (port == 0xCF8 && size == 4) {
            // Keeps the enable bit, bus, device, function and dword register; bits 30:24 and 1:0
            // read back as zero.
            address = value & 0x80FFFFFCu;
            Retarget();
        }
        if (mechanism2 && size == 1 && port == 0xCF8) cse = static_cast<uint8_t>(value);
        if (mechanism2 && size == 1 && port == 0xCFA) forward = static_cast<uint8_t>(value);
        return;
    }
    CSimPciFunction* f = Target();
    if (!f) return;
    int lane = port - 0xCFC;
    // A 2-byte write to 0xCFE has lane 2: the enables are 0x0C and the value moves up 16 bits. The
    // mask drops lanes beyond the dword.
    uint8_t enables = static_cast<uint8_t>(((1 << size) - 1) << lane) & 0x0F;
    f->WriteConfig(address & 0xFC, value << (8 * lane), enables);
}
