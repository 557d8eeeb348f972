/*
 * Emulates the configuration ports with a private address register. A doubleword write to 0xCF8
 * sets it, and a later data access is decoded against it into a function and offset. A listed
 * function is then served by its kernel file, an unlisted one on a known bus by the real ports,
 * and an unknown bus reads all ones and drops writes.
 */
#include "driver/native/pci_config_ports.h"

namespace {

constexpr uint32_t kEnable = 0x80000000u;
// Bits of the address register that exist: enable, bus, device, function, register.
constexpr uint32_t kAddressBits = 0x80FFFFFCu;

// Size 4 is apart because shifting a 32-bit value by 32 is undefined; size 2 gives 0xFFFF.
uint32_t AllOnes(int size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

}  // namespace

CPciConfigPorts::CPciConfigPorts(CNativeAccess& a, CSysfsPci& k) : access(a), kernel(k) {}

bool CPciConfigPorts::DataAccess(uint16_t port, int size, Target* t) const {
    // Size is a power of two, so the mask tests alignment: 2 bytes at 0xCFD are refused.
    if (port < kData || port + size > kEnd || (port & (size - 1)) != 0) return false;
    // With address 0x8000FB40, a byte at 0xCFD decodes to bus 0, device 31, function 3, offset
    // 0x41.
    if (!(address & kEnable)) return false;
    *t = {static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 11) & 0x1F),
          static_cast<int>((address >> 8) & 7), static_cast<int>((address & 0xFC) + (port - kData))};
    return true;
}

uint32_t CPciConfigPorts::In(uint16_t port, int size) {
    if (port == kAddress && size == 4) return address;
    Target t{};
    return DataAccess(port, size, &t) ? ReadData(t, port, size) : AllOnes(size);
}

void CPciConfigPorts::Out(uint16_t port, int size, uint32_t value) {
    if (port == kAddress && size == 4) {
        address = value & kAddressBits;
        return;
    }
    Target t{};
    if (DataAccess(port, size, &t)) WriteData(t, port, size, value);
}

uint32_t CPciConfigPorts::ReadData(const Target& t, uint16_t port, int size) {
    uint32_t value = AllOnes(size);
    if (kernel.Listed(t.bus, t.device, t.function)) {
        if (!kernel.Read(t.bus, t.device, t.function, t.offset, size, &value)) return AllOnes(size);
        return value;
    }
    // Nothing sits on a bus the kernel does not know.
    if (!kernel.BusKnown(t.bus)) return value;
    return Mechanism1(t, port, size, nullptr);
}

void CPciConfigPorts::WriteData(const Target& t, uint16_t port, int size, uint32_t value) {
    value &= AllOnes(size);
    if (kernel.Listed(t.bus, t.device, t.function)) kernel.Write(t.bus, t.device, t.function, t.offset, size, value);
    else if (kernel.BusKnown(t.bus)) Mechanism1(t, port, size, &value);
}

uint32_t CPciConfigPorts::Mechanism1(const Target& t, uint16_t port, int size, const uint32_t* value) {
    std::lock_guard<std::mutex> hold(mechanism1);
    // The kernel's address is read before it is replaced and put back after the data cycle, or the
    // kernel's next data access could hit the wrong function.
    const uint32_t kept = access.PortIn(kAddress, 4);
    access.PortOut(kAddress, 4, address);
    uint32_t result = 0;
    if (value) access.PortOut(port, size, *value);
    else result = access.PortIn(port, size);
    access.PortOut(kAddress, 4, kept);
    return result;
}
