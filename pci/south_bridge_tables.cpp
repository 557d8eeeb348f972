/*
 * Holds the south-bridge names and, for each device, the extra step that IdentifySouthBridge runs
 * after naming it. The vendor is looked up first and the device second, so a known vendor with an
 * unlisted device still gets its vendor name. HideSouthBridgeFunction looks the device up again at
 * exit to choose which hiding bit to restore, so a row's step governs both showing and hiding.
 */
#include "pci/south_bridge_tables.h"

#include "pci/bridge_vendor.h"

namespace {

using S = SouthBridgeStep;

// FindSouthBridgeVendor compares the raw id, which is why ALI is listed under both of its ids.
constexpr SouthBridgeVendor kSouthBridgeVendors[] = {
    {0x0E11, "Compaq"},
    {0x1002, "ATI"},
    {0x1022, "AMD"},
    {0x1025, "ALI"},
    {0x10B9, "ALI"},
    {0x1039, "SiS"},
    {0x10DE, "nVidia"},
    {0x1106, "VIA"},
    {0x1166, "ServerWorks"},
    {0x8086, "Intel"},
};

// Rows must use the vendor id that CanonicalBridgeVendor returns, since the lookup converts the id
// before comparing; ALI devices appear under 0x1025 only. Each vendor and device pair occurs once,
// so the order of rows does not matter. A null name leaves the record's model name as it was.
constexpr SouthBridgeModel kSouthBridgeModels[] = {
    {0x0E11, 0xA0F3, "Triflex", S::None, 0},
    {0x1002, 0x434C, "IXP 200", S::None, 0},
    {0x1002, 0x4377, "SB400", S::None, 0},
    {0x1022, 0x7400, "AMD-755", S::None, 0},
    {0x1022, 0x7408, "AMD-756", S::None, 0},
    {0x1022, 0x7410, "AMD-766", S::None, 0},
    {0x1022, 0x7440, "AMD-768", S::None, 0},
    {0x1022, 0x7468, "AMD-8111", S::None, 0},
    {0x1025, 0x1533, "M1533", S::None, 0},
    {0x1025, 0x1563, "M1563", S::None, 0},
    {0x1025, 0x1573, "M1573", S::None, 0},
    {0x1025, 0x1689, "M1689", S::None, 0},
    {0x1039, 0x0008, nullptr, S::Sis, 1},
    {0x1039, 0x0018, "85C503", S::None, 0},
    {0x1039, 0x0496, "85C496", S::None, 0},
    {0x1039, 0x0961, "961", S::Sis, 1},
    {0x1039, 0x0962, "962", S::Sis, 1},
    {0x1039, 0x0963, "963", S::Sis, 1},
    {0x1039, 0x0964, "964", S::None, 0},
    {0x1039, 0x0965, "965", S::None, 0},
    {0x1039, 0x0966, "966", S::None, 0},
    {0x1039, 0x5582, "5582", S::None, 0},
    {0x10DE, 0x0030, "nForce4 MCP", S::None, 0},
    {0x10DE, 0x0050, "nForce4 MCP", S::None, 0},
    {0x10DE, 0x0060, "nForce2 MCP", S::NforceMcp, 0},
    {0x10DE, 0x0080, "nForce2 MCP", S::NforceMcp, 0},
    {0x10DE, 0x00D0, "nForce3 MCP", S::None, 0},
    {0x10DE, 0x00E0, "nForce3 MCP", S::None, 0},
    {0x10DE, 0x01B2, "nForce MCP", S::None, 0},
    {0x1106, 0x0586, "VT82C586", S::None, 0},
    {0x1106, 0x0596, "VT82C596", S::None, 0},
    {0x1106, 0x0686, "VT82C686", S::None, 0},
    {0x1106, 0x3074, "VT8233", S::Vt8233, 0},
    {0x1106, 0x3109, "VT8233C", S::None, 0},
    {0x1106, 0x3147, "VT8233A", S::None, 0},
    {0x1106, 0x3177, "VT8235", S::None, 0},
    {0x1106, 0x3227, "VT8237", S::None, 0},
    {0x1106, 0x8231, "VT8231", S::None, 0},
    {0x1166, 0x0200, "OSB4", S::None, 0},
    {0x8086, 0x2410, "82801AA (ICH)", S::Ich, 0},
    {0x8086, 0x2420, "82801AB (ICH0)", S::Ich, 0},
    {0x8086, 0x2440, "82801BA (ICH2)", S::Ich, 1},
    {0x8086, 0x244C, "82801BA (ICH2-M)", S::Ich, 1},
    {0x8086, 0x2480, "82801CA (ICH3-S)", S::Ich, 1},
    {0x8086, 0x248C, "82801CAM (ICH3-M)", S::Ich, 1},
    {0x8086, 0x24C0, "82801DB (ICH4)", S::Ich, 1},
    {0x8086, 0x24CC, "82801DB (ICH4-M)", S::Ich, 1},
    {0x8086, 0x24D0, "82801EB (ICH5)", S::Ich5, 1},
    {0x8086, 0x25A1, "6300ESB (ICH-S)", S::Ich, 1},
    {0x8086, 0x2640, "82801FB (ICH6)", S::Ich, 1},
    {0x8086, 0x2641, "82801FBM (ICH6-M)", S::Ich, 1},
    {0x8086, 0x27B8, "82801GB (ICH7)", S::Ich, 1},
    {0x8086, 0x7000, "82371 (PIIX3)", S::None, 0},
    {0x8086, 0x7110, "82371 (PIIX4)", S::None, 0},
    {0x8086, 0x7198, "82443MX", S::None, 0},
};

}  // namespace

// The row returned belongs to a constant table, so the caller may keep the pointer but must not
// free it.
const SouthBridgeVendor* FindSouthBridgeVendor(int vendorId) {
    for (const auto& row : kSouthBridgeVendors)
        if (row.vendorId == vendorId) return &row;
    return nullptr;
}

// Null means no row for this device, even when its vendor is known; IdentifySouthBridge then
// returns 0 without running a step.
const SouthBridgeModel* FindSouthBridgeModel(int vendorId, int deviceId) {
    vendorId = CanonicalBridgeVendor(vendorId);
    for (const auto& row : kSouthBridgeModels)
        if (row.vendorId == vendorId && row.deviceId == deviceId) return &row;
    return nullptr;
}
