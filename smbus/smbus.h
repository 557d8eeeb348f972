// CSmbus: the SMBus host controller among the PCI functions, and the transfers through it.
#pragma once

#include <cstdint>

#include "pci/pci_bus.h"
#include "smbus/smbus_routines.h"

struct SmbusControllerRow;

// The I/O base the transfer routines use (for a dual-port controller, the port of the last
// byte transfer), and the bus Detect searches.
extern uint32_t g_smbusBase;
extern CPciBus* g_smbusPciBus;

class CSmbus {
public:
    explicit CSmbus(CPciBus* pciBus);
    virtual ~CSmbus();
    CSmbus(const CSmbus&) = delete;
    CSmbus& operator=(const CSmbus&) = delete;

    // Finds the controller, switches it on and binds its routines; 1 found, 0 not.
    int Detect();

    // address: the 7-bit device address. Nonzero is success; ReadBlock returns the byte
    // count (at most 32 bytes land in buffer). ReadWord's value is low | high << 8.
    int ReadByte(int address, int command, uint8_t* value);
    int ReadWord(int address, int command, uint16_t* value);
    int ReadBlock(int address, int command, uint8_t* buffer);
    int WriteByte(int address, int command, uint8_t value);
    int WriteWord(int address, int command, uint16_t value);
    // count: 1 to 32 bytes; anything else is refused without touching the controller.
    int WriteBlock(int address, int command, const uint8_t* buffer, int count);

    int controllerIndex;
    int vendorId;
    int deviceId;
    int revision;
    int port1;
    int port2;
    int dualPort;
    SmbusReadByteRoutine readByteRoutine;
    SmbusReadWordRoutine readWordRoutine;
    SmbusReadBlockRoutine readBlockRoutine;
    SmbusWriteByteRoutine writeByteRoutine;
    SmbusWriteWordRoutine writeWordRoutine;
    SmbusWriteBlockRoutine writeBlockRoutine;

private:
    // The switch-on steps and the base of one row; false when the controller stays off.
    bool SwitchOn(const PciDeviceRecord& record, const SmbusControllerRow& row, uint32_t* base);
    void Bind(const SmbusRoutineSet& routines);
};
