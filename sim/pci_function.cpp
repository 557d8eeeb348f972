#include "sim/pci_function.h"

#include <cstdio>

std::string PciAddress::Text() const {
    char text[16];
    std::snprintf(text, sizeof(text), "%02x:%02x.%x", bus & 0xFF, device & 0x1F, function & 7);
    return text;
}

bool PciAddress::Parse(const std::string& text, PciAddress* address) {
    unsigned b = 0, d = 0, f = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%x:%x.%x%c", &b, &d, &f, &tail) != 3) return false;
    if (b > 255 || d > 31 || f > 7) return false;
    *address = {static_cast<int>(b), static_cast<int>(d), static_cast<int>(f)};
    return true;
}

CSimPciFunction::CSimPciFunction(PciAddress a) : address(a) {}

uint32_t CSimPciFunction::ReadConfig(uint8_t reg) {
    if (!visible) return 0xFFFFFFFFu;
    return Dword(reg & 0xFC);
}

void CSimPciFunction::WriteConfig(uint8_t reg, uint32_t value, uint8_t byteEnables) {
    if (!visible) return;
    reg &= 0xFC;
    for (int i = 0; i < 4; ++i) {
        if (!(byteEnables & (1 << i))) continue;
        uint8_t v = static_cast<uint8_t>(value >> (8 * i));
        int r = reg + i;
        uint8_t old = config[r];
        uint8_t next = static_cast<uint8_t>((old & ~writable[r]) | (v & writable[r]));
        next = static_cast<uint8_t>(next & ~(v & clearOnWrite[r]));
        config[r] = next;
    }
    AfterWrite(reg);
}

void CSimPciFunction::SetWritable(int reg, int count, uint8_t mask) {
    for (int i = 0; i < count; ++i) writable[(reg + i) & 0xFF] = mask;
}

void CSimPciFunction::SetDefaultMasks() {
    SetWritable(0x04, 1, 0x47);  // I/O, memory, bus master, parity response
    SetWritable(0x05, 1, 0x01);
    clearOnWrite[0x07] = 0xF9;   // status error bits
    SetWritable(0x0D, 1, 0xFF);  // latency timer
    SetWritable(0x3C, 1, 0xFF);  // interrupt line
    if ((Byte(0x0E) & 0x7F) != 0) return;
    // A BAR keeps its type bits; the size is unknown from the bytes alone, so the bits from
    // the lowest set address bit of the power-on value upward are writable (the base the
    // firmware gave it, or 4 KB / 16 ports when it is unset).
    for (int bar = 0x10; bar <= 0x24; bar += 4) {
        uint32_t v = Dword(bar);
        bool io = v & 1;
        uint32_t typeBits = io ? 0x3u : 0xFu;
        uint32_t base = v & ~typeBits;
        uint32_t sizeMask = base ? ~((base & -base) - 1) : (io ? 0xFFFFFFF0u : 0xFFFFF000u);
        if (v == 0) sizeMask = 0;  // an unimplemented BAR stays zero
        uint32_t mask = sizeMask & ~typeBits;
        for (int i = 0; i < 4; ++i) writable[bar + i] = static_cast<uint8_t>(mask >> (8 * i));
    }
}
