/*
 * Lets configuration writes show or hide a PCI device and move its memory window. Bit 1 of the
 * host bridge's byte 0xF4 sets the visibility of device 0:6.0, which then re-evaluates its own
 * mapping. That device maps its 4 KB register array at its BAR only while it is visible, memory
 * decoding is on and the base is not zero. Both devices apply their state on attach as well as
 * after writes.
 */
#include "sim/i865_host_bridge.h"

#include "sim/sim_board.h"

namespace {
constexpr int kOverflowDevice = 6;
constexpr uint8_t kDeviceEnable6 = 0x02;  // 0xF4 bit 1
constexpr uint64_t kWindowSize = 4096;
}  // namespace

CSimI865HostBridge::CSimI865HostBridge(PciAddress address, const std::array<uint8_t, 256>& bytes)
    : CSimPciFunction(address) {
    config = bytes;
    SetDefaultMasks();
    SetWritable(0xF4, 1, kDeviceEnable6);
    SetWritable(0xA8, 1, 0x07);  // AGP command: data rate
    SetWritable(0xA9, 1, 0x03);  // AGP enable, side band enable
    SetWritable(0xB4, 1, 0x3F);  // aperture size
}

void CSimI865HostBridge::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    ApplyDeviceEnable();
}

void CSimI865HostBridge::AfterWrite(uint8_t reg) {
    if (reg == 0xF4) ApplyDeviceEnable();
}

void CSimI865HostBridge::ApplyDeviceEnable() {
    if (!board) return;
    CSimPciFunction* overflow = board->Pci().Find(0, kOverflowDevice, 0);
    if (!overflow) return;
    overflow->SetVisible(Byte(0xF4) & kDeviceEnable6);
    // Must follow SetVisible, because Refresh reads Visible() to decide whether the window
    // decodes.
    if (auto* device = dynamic_cast<CSimI865OverflowDevice*>(overflow)) device->Refresh();
}

CSimI865OverflowDevice::CSimI865OverflowDevice(PciAddress address, const std::array<uint8_t, 256>& bytes,
                                               const std::array<uint8_t, 4096>& registers)
    : CSimPciFunction(address), registers(registers) {
    config = bytes;
    SetDefaultMasks();
    SetWritable(0x10, 4, 0x00);
    SetWritable(0x11, 1, 0xF0);  // a 4 KB memory window
    SetWritable(0x12, 2, 0xFF);
}

// The memory map was given a pointer to this object, so the window has to go before the object
// does.
CSimI865OverflowDevice::~CSimI865OverflowDevice() {
    if (board) board->Memory().UnmapDevice(this);
}

void CSimI865OverflowDevice::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    Refresh();
}

void CSimI865OverflowDevice::AfterWrite(uint8_t reg) {
    if (reg == 0x04 || reg == 0x10) Refresh();
}

void CSimI865OverflowDevice::Refresh() {
    if (!board) return;
    // Drops the low 12 bits, so a BAR of 0xFEC10008 gives base 0xFEC10000.
    uint64_t base = Dword(0x10) & 0xFFFFF000u;
    bool decode = Visible() && (Byte(0x04) & 0x02) && base != 0;
    // Unmapping comes first in every case, so a moved or disabled window leaves nothing at its old
    // address.
    board->Memory().UnmapDevice(this);
    mappedBase = 0;
    if (!decode) return;
    board->Memory().MapDevice(base, kWindowSize, this);
    mappedBase = base;
}

uint8_t CSimI865OverflowDevice::ReadByte(uint64_t offset) { return offset < kWindowSize ? registers[offset] : 0xFF; }

// The controller was programmed by firmware; nothing above it writes the window.
void CSimI865OverflowDevice::WriteDword(uint64_t, uint32_t) {}
