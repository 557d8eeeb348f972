/*
 * Sends each request to the part that can carry it. Port accesses touching 0xCF8-0xCFF go to the
 * configuration-port object and the rest straight to the machine; MSRs use one file per processor,
 * opened at first use, kept in msrFiles and closed by the destructor. The constructor reads an MSR
 * itself, so a relocated APIC page is guarded before a caller can ask for memory.
 */
#include "driver/native/native_hardware.h"

namespace {

bool Width(int size) { return size == 1 || size == 2 || size == 4; }

constexpr uint32_t kApicBaseMsr = 0x1B;
constexpr uint64_t kApicEnabled = 0x800;

}  // namespace

CNativeHardware::CNativeHardware(CNativeAccess& a)
    : access(a), kernel(a), configPorts(a, kernel), memory(a) {
    // A relocated local APIC is kept out of reach as the architectural window is.
    uint64_t apicBase = 0;
    // The low 12 bits hold flags, so masking leaves the page: 0xFEC80900 has the enable bit set
    // and guards 0xFEC80000. If the MSR cannot be read, just the fixed window stays guarded.
    if (ReadMsr(0, kApicBaseMsr, &apicBase) && (apicBase & kApicEnabled)) memory.Guard(apicBase & ~0xFFFull);
}

CNativeHardware::~CNativeHardware() {
    for (auto& [cpu, handle] : msrFiles)
        if (handle >= 0) access.Close(handle);
}

std::vector<std::string> CNativeHardware::Notes() const {
    std::vector<std::string> notes;
    if (memory.Problem().empty()) return notes;
    notes.push_back(memory.Problem() + (memory.FirmwareTables()
                                            ? ": the SMBIOS table is read from /sys/firmware/dmi/tables, "
                                              "memory-mapped chipset registers are out of reach"
                                            : ": no SMBIOS table, and memory-mapped chipset registers are out of reach"));
    return notes;
}

bool CNativeHardware::PortIn(uint16_t port, int size, uint32_t* value) {
    if (!Width(size)) return false;
    *value = CPciConfigPorts::Touches(port, size) ? configPorts.In(port, size) : access.PortIn(port, size);
    return true;
}

bool CNativeHardware::PortOut(uint16_t port, int size, uint32_t value) {
    if (!Width(size)) return false;
    if (CPciConfigPorts::Touches(port, size)) configPorts.Out(port, size, value);
    else access.PortOut(port, size, value);
    return true;
}

int CNativeHardware::MsrFile(int cpu) {
    auto it = msrFiles.find(cpu);
    if (it != msrFiles.end()) return it->second;
    int handle = access.Open(MsrPath(cpu), true);
    // A failed open is kept too, as a negative handle, so later calls for this processor fail
    // without trying again.
    msrFiles[cpu] = handle;
    return handle;
}

bool CNativeHardware::ReadMsr(int cpu, uint32_t index, uint64_t* value) {
    int handle = MsrFile(cpu);
    uint64_t v = 0;
    // The file offset is the register's index. Anything but a full 8 bytes is a failure and leaves
    // *value untouched.
    if (handle < 0 || access.Read(handle, index, &v, 8) != 8) return false;
    *value = v;
    return true;
}

bool CNativeHardware::WriteMsr(int cpu, uint32_t index, uint64_t value) {
    int handle = MsrFile(cpu);
    return handle >= 0 && access.Write(handle, index, &value, 8) == 8;
}

bool CNativeHardware::ReadPhysical(uint64_t address, void* destination, uint32_t length) {
    return memory.Read(address, destination, length);
}

bool CNativeHardware::WritePhysicalDword(uint64_t address, uint32_t value) { return memory.WriteDword(address, value); }

uint64_t CNativeHardware::ReadTsc(int cpu) { return access.Tsc(cpu); }
