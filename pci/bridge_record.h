// The chipset's own records of its bridges: a copy of a PCI function's identification with
// the names the tables give it and two state words whose meaning the derived class fixes.
#pragma once

#include <cstdint>

#include "pci/pci_bus.h"

class CBridgeRecord : public PciDeviceRecord {
public:
    CBridgeRecord();

    // Copies the identification of a present function (not its header type or capabilities)
    // and gives the names their defaults: "ID%X" of the ids, "%X" of the revision.
    void Fill(const PciDeviceRecord& source);
    void SetVendorName(const char* name);
    void SetModelName(const char* name);
    void SetRevisionText(const char* text);

    char vendorName[64];
    char modelName[64];
    char revisionText[16];
    int state;
    int secondState;
};

// A north-bridge function. The state word says a reader filled the ECC facts; the second
// one marks a function that must not be taken as the host bridge (the K8's own bridges).
class CNorthBridge : public CBridgeRecord {
public:
    CNorthBridge();

    int& eccFacts{state};
    int& notHostBridge{secondState};
    int fsbCode;
    int modeFlag;
    uint32_t mmioBase;
};

// Hidden SMBus function states of the south bridge.
constexpr int kSmbusNeverHidden = 1;  // as constructed, or no such handling
constexpr int kSmbusMadeVisible = 2;  // identification showed it; hidden again at exit
constexpr int kSmbusRefused = 0;      // the chipset did not take the change

// The south bridge. The state word is the hidden-function state above; the second one the
// power-management I/O base of a VT8233 (-1 elsewhere).
class CSouthBridge : public CBridgeRecord {
public:
    CSouthBridge();

    int& hiddenState{state};
    int& pmIoBase{secondState};
};
