#include "smbus/smbus.h"

uint32_t g_smbusBase = 0;
CPciBus* g_smbusPciBus = nullptr;

CSmbus::CSmbus(CPciBus* pciBus) : controllerIndex(-1), vendorId(0), deviceId(0), revision(-1) {
    g_smbusBase = 0;
    g_smbusPciBus = pciBus;
}

CSmbus::~CSmbus() = default;

int CSmbus::Detect() { return 0; }

int CSmbus::ReadByte(int, int, uint8_t* value) {
    *value = 0xFF;
    return 0;
}
int CSmbus::ReadWord(int, int, uint16_t*) { return 0; }
int CSmbus::ReadBlock(int, int, uint8_t*) { return 0; }
int CSmbus::WriteByte(int, int, uint8_t) { return 0; }
int CSmbus::WriteWord(int, int, uint16_t) { return 0; }
int CSmbus::WriteBlock(int, int, const uint8_t*, int) { return 0; }
