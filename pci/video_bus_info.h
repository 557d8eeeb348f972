// CVideoBusInfo: the graphics bus of the north bridge (AGP or PCI Express) and the decoding
// of the AGP registers.
#pragma once

class PciDeviceRecord;

constexpr int kVideoBusAgp = 3;
constexpr int kVideoBusPciExpress = 4;

class CVideoBusInfo {
public:
    explicit CVideoBusInfo(int type) : type(type) {}
    virtual ~CVideoBusInfo() = default;

    int type;
    // AGP.
    int agpEnabled = 0;
    int agpCommandEnable = 0;
    int majorVersion = -1;
    int minorVersion = -1;
    int apertureMb = -1;
    int sideBandSupported = 0;
    int sideBandEnabled = 0;
    int highestRate = -1;  // 1, 2, 4 or 8
    int currentRate = -1;
    // PCI Express.
    int linkCodes[2] = {-1, -1};
    int linkFlags[2] = {0, 0};
};

// Where a host bridge keeps its AGP registers; aperture -1 when it has no size register
// this program knows.
struct AgpRegisterOffsets {
    int ident;
    int status;
    int command;
    int aperture;
};

constexpr AgpRegisterOffsets kI865AgpRegisters = {0xA0, 0xA4, 0xA8, 0xB4};

// Reads the AGP version, status, command and aperture of bridge into bus (an AGP record).
void DecodeAgpRegisters(const PciDeviceRecord& bridge, const AgpRegisterOffsets& offsets, CVideoBusInfo& bus);
// The offset of bridge's AGP capability found by walking its capability list, or -1.
int FindAgpCapability(const PciDeviceRecord& bridge);
