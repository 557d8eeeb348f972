// CSmbus: the SMBus host controller among the PCI functions, and the transfers through it.
#pragma once

#include <cstdint>

#include "pci/pci_bus.h"

extern uint32_t g_smbusBase;
extern CPciBus* g_smbusPciBus;

class CSmbus {
public:
    explicit CSmbus(CPciBus* pciBus);
    virtual ~CSmbus();

    int Detect();

    int ReadByte(int address, int command, uint8_t* value);
    int ReadWord(int address, int command, uint16_t* value);
    int ReadBlock(int address, int command, uint8_t* buffer);
    int WriteByte(int address, int command, uint8_t value);
    int WriteWord(int address, int command, uint16_t value);
    int WriteBlock(int address, int command, const uint8_t* buffer, int count);

    int controllerIndex;
    int vendorId;
    int deviceId;
    int revision;
};
