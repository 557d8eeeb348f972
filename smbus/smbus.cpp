/*
 * Finds the SMBus host among the PCI functions, switches it on, and forwards transfers to the
 * routines its table row names. Detect must come first: it sets the I/O base and binds the
 * routines, and until then a transfer fails for want of a routine. The base is a global, which
 * dual-port byte transfers rewrite on each attempt. Transfers return nonzero for success, and a
 * failure that reaches Explained leaves a cause naming the device address and command.
 */
#include "smbus/smbus.h"

#include <string>

#include "hw/failure_cause.h"
#include "smbus/smbus_controllers.h"

// One base for the whole program: constructing another CSmbus sets it back to 0 for an existing
// one as well.
uint32_t g_smbusBase = 0;
CPciBus* g_smbusPciBus = nullptr;

namespace {

// The 7-bit address moves up one bit and the direction goes into bit 0: 0x69 becomes 0xD3 for
// reading and 0xD2 for writing.
uint8_t ReadAddress(int address) { return static_cast<uint8_t>(((address << 1) | 1) & 0xFF); }
uint8_t WriteAddress(int address) { return static_cast<uint8_t>((address << 1) & 0xFF); }

// A dual-port host tries the transfer on port first, and on port second when it failed there.
template <class Routine, class... Args>
int OnPorts(bool dualPort, int first, int second, Routine routine, Args... args) {
    // A single-port host uses the base Detect stored. With two ports the base is left at the port
    // tried last, and a success on the first port skips the second.
    if (!dualPort) return routine(args...);
    g_smbusBase = static_cast<uint32_t>(first);
    if (routine(args...)) return 1;
    g_smbusBase = static_cast<uint32_t>(second);
    return routine(args...);
}

// The cause of a failed transfer names the transfer, with what the routine saw.
int Explained(int result, const char* transfer, int address, int command, unsigned serialBefore) {
    if (result) return result;
    // A changed serial means something noted a cause during this transfer, so it is worked into
    // the message. Otherwise the last cause belongs to earlier work and must not be quoted.
    if (FailureCauseSerial() != serialBefore)
        NoteFailureCause("SMBus %s at 0x%02X, command 0x%02X: %s", transfer, address & 0x7F, command & 0xFF,
                         LastFailureCause().c_str());
    else
        NoteFailureCause("SMBus %s at 0x%02X, command 0x%02X failed", transfer, address & 0x7F, command & 0xFF);
    return result;
}

int NoRoutine() {
    NoteFailureDetail("the controller has no routine for it");
    return 0;
}

uint32_t ConfigByte(const PciDeviceRecord& r, int reg) { return r.ReadConfig(reg) & 0xFF; }

// Command register bit 0: the function decodes its I/O space. Not read back.
void IoOn(const PciDeviceRecord& r) {
    uint32_t v = r.ReadConfig(0x04);
    if (!(v & 1)) r.WriteConfig(0x04, v | 1);
}

// The cause of a switch-on step that did not take.
bool BitDidNotStay(const PciDeviceRecord& r, int bit, int reg) {
    NoteFailureCause("bit %d of configuration register 0x%02X of the SMBus controller at %02x:%02x.%x did not stay set",
                     bit, reg, r.bus, r.device, r.function);
    return false;
}

// The test reads one byte, but the write goes to the dword holding it, so the same bit has two
// positions: bit 0 of byte 0xD2 is bit 16 of dword 0xD0, mask 0x10000. A bit already set causes no
// write.
bool SetAndCheck(const PciDeviceRecord& r, const SmbusSetAndCheck& c) {
    const uint32_t bit = 1u << c.bit;
    if (ConfigByte(r, c.byte) & bit) return true;
    r.WriteConfig(c.dword, r.ReadConfig(c.dword) | c.mask);
    return (ConfigByte(r, c.byte) & bit) != 0 || BitDidNotStay(r, c.bit, c.byte);
}

// Host configuration byte 0xD2 bit 0 (host enable) of the VIA functions; on failure the base
// is dropped again.
constexpr SmbusSetAndCheck kViaHostEnable = {0xD2, 0, 0xD0, 0x10000};
bool ViaHostEnable(const PciDeviceRecord& r) {
    if (SetAndCheck(r, kViaHostEnable)) return true;
    g_smbusBase = 0;
    return false;
}

bool ViaRule1(const PciDeviceRecord& r) {
    uint32_t v = r.ReadConfig(0x90);
    if (v & 1) {
        // Bit 0 only flags a valid base, and the mask drops it: 0x5001 gives 0x5000.
        g_smbusBase = v & 0xFFF0;
        return ViaHostEnable(r);
    }
    // The older layout: base at 0x80, host enable in bit 0 of 0x84.
    v = r.ReadConfig(0x80);
    if (!(v & 1)) {
        NoteFailureCause("the VIA SMBus controller at %02x:%02x.%x has no I/O base (bit 0 of 0x90 and 0x80 clear)", r.bus,
                         r.device, r.function);
        return false;
    }
    g_smbusBase = v & 0xFFF0;
    uint32_t c = r.ReadConfig(0x84);
    if (!(c & 1)) {
        r.WriteConfig(0x84, c | 1);
        // Read again because only a bit that stayed set counts as enabled.
        c = r.ReadConfig(0x84);
    }
    if (c & 1) return true;
    g_smbusBase = 0;
    return BitDidNotStay(r, 0, 0x84);
}

bool ViaRule2(const PciDeviceRecord& r) {
    uint32_t v = r.ReadConfig(0xD0);
    if (!(v & 1)) {
        NoteFailureCause("the VIA SMBus controller at %02x:%02x.%x has no I/O base (bit 0 of 0xD0 clear)", r.bus,
                         r.device, r.function);
        return false;
    }
    g_smbusBase = v & 0xFFF0;
    return ViaHostEnable(r);
}

bool AliRule(const PciDeviceRecord& r, uint32_t* base) {
    // Bit 2 of byte 0xD1 is bit 10 of dword 0xD0, hence 0x400. Neither this write nor the one to
    // 0xF0 is verified; only an empty base word fails the rule.
    if (!(ConfigByte(r, 0xD1) & 0x04)) r.WriteConfig(0xD0, r.ReadConfig(0xD0) | 0x400);
    uint32_t v = r.ReadConfig(0xF0);
    if (!(v & 1)) r.WriteConfig(0xF0, v | 1);
    uint32_t word = r.ReadConfig(0xE2) & 0xFFFF;
    if (word == 0) {
        NoteFailureCause("the ALi SMBus controller at %02x:%02x.%x has no I/O base (word 0xE2 is 0)", r.bus, r.device,
                         r.function);
        return false;
    }
    *base = word & 0xFFE0;
    return true;
}

}  // namespace

// Index -1 means no controller has been bound.
CSmbus::CSmbus(CPciBus* pciBus)
    : controllerIndex(-1), vendorId(0), deviceId(0), revision(-1), port1(0), port2(0), dualPort(0),
      readByteRoutine(nullptr), readWordRoutine(nullptr), readBlockRoutine(nullptr), writeByteRoutine(nullptr),
      writeWordRoutine(nullptr), writeBlockRoutine(nullptr) {
    g_smbusBase = 0;
    g_smbusPciBus = pciBus;
}

CSmbus::~CSmbus() = default;

// A routine the set leaves null stays null here, and the matching transfer then reports that it
// has none.
void CSmbus::Bind(const SmbusRoutineSet& routines) {
    readByteRoutine = routines.readByte;
    readWordRoutine = routines.readWord;
    readBlockRoutine = routines.readBlock;
    writeByteRoutine = routines.writeByte;
    writeWordRoutine = routines.writeWord;
    writeBlockRoutine = routines.writeBlock;
}

// Works in a fixed order: I/O decoding, the row's own enable bit, then the chipset rule or the
// plain base rule. A check byte of 0 means the row has no such bit. The VIA and ALi rules find the
// base themselves and return before the base switch is reached.
bool CSmbus::SwitchOn(const PciDeviceRecord& r, const SmbusControllerRow& row, uint32_t* base) {
    if (row.ioOn) IoOn(r);
    if (row.check.byte && !SetAndCheck(r, row.check)) return false;
    switch (row.rule) {
    case SmbusSwitchRule::Via1:
        if (!ViaRule1(r)) return false;
        *base = g_smbusBase;
        return true;
    case SmbusSwitchRule::Via2:
        if (!ViaRule2(r)) return false;
        *base = g_smbusBase;
        return true;
    case SmbusSwitchRule::Ali:
        return AliRule(r, base);
    case SmbusSwitchRule::None:
        break;
    }
    switch (row.base) {
    case SmbusBaseRule::Dword:
        *base = (r.ReadConfig(row.baseReg) & row.baseMask) + row.baseAdd;
        break;
    case SmbusBaseRule::Dual:
        // Both ports are kept in the object and base is left alone, since OnPorts selects the port
        // for each byte transfer.
        port1 = static_cast<int>(r.ReadConfig(row.baseReg) & row.baseMask);
        port2 = static_cast<int>(r.ReadConfig(row.baseReg2) & row.baseMask);
        dualPort = 1;
        break;
    case SmbusBaseRule::None:
    case SmbusBaseRule::Rule:
        break;
    }
    return true;
}

// Returns 1 once a known controller settles the search, even one without routines, so 1 alone does
// not promise that transfers work. A controller that cannot be switched on ends the search with 0
// rather than letting a later function be tried.
int CSmbus::Detect() {
    CPciBus* bus = g_smbusPciBus;
    // Without a device list there is nothing to search, and no cause is noted.
    if (!bus || !bus->devices) return 0;
    for (int i = 0; i < bus->deviceCount; ++i) {
        const PciDeviceRecord& r = bus->devices[i];
        // These fields follow the walk, so after a search without a match they describe the last
        // function looked at.
        vendorId = r.vendorId;
        deviceId = r.deviceId;
        revision = r.revision;
        const SmbusControllerRow* row = FindSmbusController(vendorId, deviceId);
        if (!row) continue;
        // Recognised, but no transfer protocol is known for it.
        if (!row->routines) return 1;
        uint32_t base = 0;
        if (!SwitchOn(r, *row, &base)) return 0;
        // A dual-port row yields no single base, so the global is not overwritten with the 0 that
        // base still holds.
        if (row->base != SmbusBaseRule::Dual) g_smbusBase = base;
        controllerIndex = i;
        Bind(*row->routines);
        // The SiS LPC bridges carry a host whose dedicated function, if any, comes later and wins.
        if (row->outcome == SmbusOutcome::WalkOn) continue;
        return 1;
    }
    // The walk can end with an index set only when a row told it to go on and no later function
    // settled it. The result is still 0, although that row's routines remain bound.
    if (controllerIndex >= 0)
        NoteFailureCause("the %s bridge's SMBus function was not found among the %d PCI functions",
                         FindSmbusController(bus->devices[controllerIndex].vendorId,
                                             bus->devices[controllerIndex].deviceId)->chip,
                         bus->deviceCount);
    else if (const std::string earlier = LastFailureCause(); !earlier.empty())
        // A function the chipset would not show is the likelier reason.
        NoteFailureCause("none of the %d PCI functions is an SMBus controller this program knows (%s)",
                         bus->deviceCount, earlier.c_str());
    else
        NoteFailureCause("none of the %d PCI functions is an SMBus controller this program knows", bus->deviceCount);
    return 0;
}

int CSmbus::ReadByte(int address, int command, uint8_t* value) {
    // Taken before the transfer, so that Explained can tell a cause noted during it from an older
    // one.
    const unsigned serial = FailureCauseSerial();
    if (!readByteRoutine) {
        *value = 0xFF;
        return Explained(NoRoutine(), "byte read", address, command, serial);
    }
    // Reads try port2 first, while writes try port1 first.
    return Explained(OnPorts(dualPort, port2, port1, readByteRoutine, ReadAddress(address),
                             static_cast<uint8_t>(command), value),
                     "byte read", address, command, serial);
}

int CSmbus::ReadWord(int address, int command, uint16_t* value) {
    const unsigned serial = FailureCauseSerial();
    if (!readWordRoutine) {
        *value = 0xFFFF;
        return Explained(NoRoutine(), "word read", address, command, serial);
    }
    // The routines leave their outputs alone on failure (Intel-style ones zero them first).
    uint8_t low = static_cast<uint8_t>(*value & 0xFF), high = static_cast<uint8_t>(*value >> 8);
    // The value is split beforehand and joined afterwards, so a routine that stores nothing leaves
    // it unchanged: 0x1234 goes in as low 0x34 and high 0x12 and comes back the same. The caller
    // must therefore initialise it.
    int result = readWordRoutine(ReadAddress(address), static_cast<uint8_t>(command), &low, &high);
    *value = static_cast<uint16_t>(low | high << 8);
    return Explained(result, "word read", address, command, serial);
}

int CSmbus::ReadBlock(int address, int command, uint8_t* buffer) {
    const unsigned serial = FailureCauseSerial();
    // A null buffer fails without a noted cause. The routine is given no buffer size, so the
    // caller must provide room for the longest block it can store.
    if (!buffer) return 0;
    if (!readBlockRoutine) return Explained(NoRoutine(), "block read", address, command, serial);
    return Explained(readBlockRoutine(ReadAddress(address), static_cast<uint8_t>(command), buffer), "block read",
                     address, command, serial);
}

int CSmbus::WriteByte(int address, int command, uint8_t value) {
    const unsigned serial = FailureCauseSerial();
    if (!writeByteRoutine) return Explained(NoRoutine(), "byte write", address, command, serial);
    return Explained(OnPorts(dualPort, port1, port2, writeByteRoutine, WriteAddress(address),
                             static_cast<uint8_t>(command), value),
                     "byte write", address, command, serial);
}

int CSmbus::WriteWord(int address, int command, uint16_t value) {
    const unsigned serial = FailureCauseSerial();
    if (!writeWordRoutine) return Explained(NoRoutine(), "word write", address, command, serial);
    // The low byte is passed first: 0x1234 goes as 0x34, then 0x12.
    return Explained(writeWordRoutine(WriteAddress(address), static_cast<uint8_t>(command),
                                      static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)),
                     "word write", address, command, serial);
}

int CSmbus::WriteBlock(int address, int command, const uint8_t* buffer, int count) {
    const unsigned serial = FailureCauseSerial();
    // Rejected before any routine runs and without a noted cause, so an older cause may still be
    // the last one. Counts from 1 to kSmbusBlockMax pass.
    if (!buffer || count < 1 || count > kSmbusBlockMax) return 0;
    if (!writeBlockRoutine) return Explained(NoRoutine(), "block write", address, command, serial);
    return Explained(writeBlockRoutine(WriteAddress(address), static_cast<uint8_t>(command), buffer, count),
                     "block write", address, command, serial);
}
