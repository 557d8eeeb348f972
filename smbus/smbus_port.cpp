#include "smbus/smbus_port.h"

#include "pci/pci_bus.h"
#include "platform/os.h"
#include "smbus/smbus.h"

// A failed request reads all ones, like a port nobody decodes.
uint8_t SmbusIn8(uint32_t offset) {
    uint8_t value = 0xFF;
    if (!g_driver || !g_driver->ReadPortByte(g_smbusBase + offset, &value)) return 0xFF;
    return value;
}

void SmbusOut8(uint32_t offset, uint8_t value) {
    if (g_driver) g_driver->WritePortByte(g_smbusBase + offset, value);
}

uint16_t SmbusIn16(uint32_t offset) {
    uint16_t value = 0xFFFF;
    if (!g_driver || !g_driver->ReadPortWord(g_smbusBase + offset, &value)) return 0xFFFF;
    return value;
}

void SmbusOut16(uint32_t offset, uint16_t value) {
    if (g_driver) g_driver->WritePortWord(g_smbusBase + offset, value);
}

void SmbusSleep(uint32_t milliseconds) { Os().Sleep(milliseconds); }
