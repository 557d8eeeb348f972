/*
 * Reads and writes PCI configuration space through the 0xCF8/0xCFC port pair and builds the list
 * of functions present. Each configuration access goes through the shared g_driver, which the
 * CPciBus constructor sets, so a bus object has to exist first. Enumerate takes its slot range
 * from DetectConfigMechanism, collects what Walk finds and fills one PciDeviceRecord per function,
 * which then reads its own header and capabilities. A new enumeration deletes the old records, so
 * pointers and indexes into devices must not be kept across it.
 */
#include "pci/pci_bus.h"

#include <new>
#include <vector>

CDriver* g_driver = nullptr;

uint32_t PhysicalDword(uint32_t address) { return g_driver ? g_driver->ReadPhysicalDwordAt(address, 0) : 0xFFFFFFFFu; }

namespace {
constexpr uint32_t kAddressPort = 0xCF8;
constexpr uint32_t kDataPort = 0xCFC;

// Bit 31 enables the access; bus, device, function and dword offset follow. Bus 0, device 31,
// function 0, register 0xF2 gives 0x8000F8F0: the two low register bits are dropped here and
// picked up by the shift in PciReadConfig.
uint32_t ConfigAddress(int bus, int device, int function, int reg) {
    return 0x80000000u | (static_cast<uint32_t>(bus) & 0xFF) << 16 | (static_cast<uint32_t>(device) & 0x1F) << 11 |
           (static_cast<uint32_t>(function) & 7) << 8 | (static_cast<uint32_t>(reg) & 0xFC);
}
}  // namespace

uint32_t PciReadConfig(int bus, int device, int function, int reg) {
    uint32_t saved = 0;
    // Without a driver the result is all ones, the same as for an absent function, so Walk skips
    // it.
    if (!g_driver || !g_driver->ReadPortDword(kAddressPort, &saved)) return 0xFFFFFFFFu;
    g_driver->WritePortDword(kAddressPort, ConfigAddress(bus, device, function, reg));
    uint32_t value = 0;
    g_driver->ReadPortDword(kDataPort, &value);
    g_driver->WritePortDword(kAddressPort, saved);
    // Brings the addressed byte down to bit 0: register 0x0E shifts by 16. Zeros fill the top, so
    // a read never continues into the next dword.
    return value >> (8 * (reg & 3));
}

// Writes the whole dword that holds reg and does not shift value. To change one byte, read the
// aligned register, alter its bits and write all four bytes back.
void PciWriteConfig(int bus, int device, int function, int reg, uint32_t value) {
    uint32_t saved = 0;
    if (!g_driver || !g_driver->ReadPortDword(kAddressPort, &saved)) return;
    g_driver->WritePortDword(kAddressPort, ConfigAddress(bus, device, function, reg));
    g_driver->WritePortDword(kDataPort, value);
    g_driver->WritePortDword(kAddressPort, saved);
}

PciDeviceRecord::PciDeviceRecord()
    : vendorId(-1), deviceId(-1), revision(-1), baseClass(-1), subClass(-1), bus(-1), device(-1), function(-1),
      headerType(-1), subsystemVendorId(-1), subsystemId(-1), capabilities(new CPciCapabilityList) {}

PciDeviceRecord::~PciDeviceRecord() {
    // The list's destructor frees only its nodes, so the capabilities have to go first.
    for (auto* node = capabilities->head; node; node = node->next) {
        delete node->capability;
        node->capability = nullptr;
    }
    delete capabilities;
}

uint32_t PciDeviceRecord::ReadConfig(int reg) const { return PciReadConfig(bus, device, function, reg); }

void PciDeviceRecord::WriteConfig(int reg, uint32_t value) const { PciWriteConfig(bus, device, function, reg, value); }

void PciDeviceRecord::AddCapability(int id, int /*offset*/) {
    CPciCapability* capability = CreatePciCapability(id);
    capability->Read(bus, device, function);
    capabilities->Append(capability);
}

void PciDeviceRecord::ReadDetails() {
    // Bit 7 is the multi-function flag, not part of the header layout number.
    headerType = static_cast<int>(ReadConfig(0x0E) & 0x7F);
    if (headerType == 0 || headerType == 1) {
        uint32_t v = ReadConfig(0x2C);
        subsystemVendorId = static_cast<int>(v & 0xFFFF);
        subsystemId = static_cast<int>(v >> 16);
    }
    uint32_t status = ReadConfig(0x06);
    if (!(status & 0x10) || (headerType != 0 && headerType != 1)) return;
    uint32_t p = ReadConfig(0x34) & 0xFF;
    // A broken or circular list ends after 48 entries.
    for (int i = 0; i < 48; ++i) {
        // The standard header fills the first 0x40 bytes, so a smaller pointer, normally 0, ends
        // the list.
        if (p < 0x40) break;
        uint32_t o = p & 0xFC;
        uint32_t id = ReadConfig(static_cast<int>(o)) & 0xFF;
        if (id == 0xFF) break;
        AddCapability(static_cast<int>(id), static_cast<int>(o));
        p = ReadConfig(static_cast<int>(o + 1)) & 0xFF;
    }
}

CPciBus::CPciBus(CDriver* driver) : deviceCount(0), devices(nullptr) { g_driver = driver; }

CPciBus::~CPciBus() { delete[] devices; }

uint32_t CPciBus::ReadConfig(int bus, int device, int function, int reg) {
    return PciReadConfig(bus, device, function, reg);
}

void CPciBus::WriteConfig(int bus, int device, int function, int reg, uint32_t value) {
    PciWriteConfig(bus, device, function, reg, value);
}

int CPciBus::DetectConfigMechanism(int* slots, int* functions) {
    *slots = 0;
    *functions = 0;
    // Returning 0 leaves both ranges at 0, so Walk visits nothing.
    if (!g_driver || !g_driver->WritePortByte(kAddressPort, 0x00)) return 0;
    g_driver->WritePortByte(0xCFA, 0x00);
    if (g_driver->PortByteEquals(kAddressPort, 0x00) && g_driver->PortByteEquals(0xCFA, 0x00)) {
        *slots = 32;
        *functions = 1;
        return 2;
    }
    uint32_t saved = 0;
    g_driver->ReadPortDword(kAddressPort, &saved);
    g_driver->WritePortDword(kAddressPort, 0x80000000u);
    int result = 0;
    // Mechanism 1 is present if the enable bit reads back. Its 512 slots are 16 buses of 32
    // devices.
    if (g_driver->PortDwordEquals(kAddressPort, 0x80000000u)) {
        *slots = 512;
        *functions = 8;
        result = 1;
    }
    g_driver->WritePortDword(kAddressPort, saved);
    return result;
}

template <class Visit> void CPciBus::Walk(int slots, int functions, Visit visit) {
    for (int s = 0; s < slots; ++s) {
        // Slot 37 is bus 1, device 5.
        int bus = s >> 5, device = s & 31;
        for (int f = 0; f < functions; ++f) {
            uint32_t id = ReadConfig(bus, device, f, 0x00);
            if ((id & 0xFFFF) == 0xFFFF) continue;
            visit(bus, device, f, id);
            // A single-function device: functions 1 to 7 are not probed. An absent function
            // 0 never stops the probing.
            uint32_t header = ReadConfig(bus, device, f, 0x0E);
            if (f == 0 && !(header & 0x80)) break;
        }
    }
}

void CPciBus::Enumerate() {
    deviceCount = 0;
    delete[] devices;
    devices = nullptr;

    int slots = 0, functions = 0;
    DetectConfigMechanism(&slots, &functions);
    // One walk finds the present functions; the records are then filled from the list, so
    // the slots (4096 probes on mechanism 1) are probed once, not twice.
    struct Found {
        int bus, device, function;
        uint32_t id;
    };
    std::vector<Found> found;
    Walk(slots, functions, [&found](int bus, int device, int function, uint32_t id) {
        found.push_back({bus, device, function, id});
    });
    if (found.empty()) return;

    devices = new (std::nothrow) PciDeviceRecord[found.size()];
    if (!devices) return;
    // Set only once the array exists, so a failed allocation leaves an empty list rather than a
    // count without records.
    deviceCount = static_cast<int>(found.size());
    for (int k = 0; k < deviceCount; ++k) {
        PciDeviceRecord& r = devices[k];
        r.vendorId = static_cast<int>(found[k].id & 0xFFFF);
        r.deviceId = static_cast<int>(found[k].id >> 16);
        r.bus = found[k].bus;
        r.device = found[k].device;
        r.function = found[k].function;
        // The record's own reads use its bus, device and function, which therefore have to be
        // filled in before this.
        r.revision = static_cast<int>(r.ReadConfig(0x08) & 0xFF);
        // Class word: 0x0601 gives base class 6 and subclass 1.
        uint32_t w = r.ReadConfig(0x0A);
        r.baseClass = static_cast<int>((w >> 8) & 0xFF);
        r.subClass = static_cast<int>(w & 0xFF);
        r.ReadDetails();
    }
}

int CPciBus::FindByClass(int baseClass, int subClass) const {
    for (int i = 0; i < deviceCount; ++i) {
        // Subclass 255 matches any subclass; the first match in enumeration order wins.
        if (devices[i].baseClass == baseClass && (subClass == 255 || devices[i].subClass == subClass)) return i;
    }
    return -1;
}
