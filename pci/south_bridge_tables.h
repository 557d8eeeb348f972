// The south-bridge name tables and the extra step each device takes.
#pragma once

enum class SouthBridgeStep {
    None,
    Ich,         // shows a SMBus function hidden by 0xF2 bit 3
    Sis,         // shows a SMBus function hidden by 0x74 bit 28
    Vt8233,      // power-management I/O base
    NforceMcp,   // MCP or MCP-T by the function at 0:5.0
    Ich5,        // the ICH step, then ICH5 or ICH5R by the SATA function
};

struct SouthBridgeVendor {
    int vendorId;
    const char* name;
};

struct SouthBridgeModel {
    int vendorId;
    int deviceId;
    const char* model;  // null keeps "ID%X"
    SouthBridgeStep step;
    int enumerateAgain;  // enumerate once the hidden function was made visible
};

const SouthBridgeVendor* FindSouthBridgeVendor(int vendorId);
const SouthBridgeModel* FindSouthBridgeModel(int vendorId, int deviceId);
