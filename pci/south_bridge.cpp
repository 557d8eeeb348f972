// South-bridge identification: names, and the SMBus function that firmware hides on many
// Intel ICH and SiS boards, made visible for detection and hidden again at exit.
#include "hw/failure_cause.h"
#include "pci/chipset.h"
#include "pci/south_bridge_tables.h"
#include "platform/os.h"

namespace {

constexpr uint32_t kIchSmbusDisable = 1u << 19;  // dword 0xF0 bit 19 = byte 0xF2 bit 3
constexpr uint32_t kSisSmbusDisable = 1u << 28;  // dword 0x74

bool IchSmbusHidden(const CSouthBridge& record) { return record.ReadConfig(0xF2) & 0x08; }
bool SisSmbusHidden(const CSouthBridge& record) { return record.ReadConfig(0x74) & kSisSmbusDisable; }

// The firmware's hiding bit came back: the SMBus function stays hidden.
void NoteStillHidden(const CSouthBridge& record, int bit, int reg) {
    NoteFailureCause("bit %d of configuration register 0x%02X of the south bridge at %02x:%02x.%x did not stay clear: "
                     "its SMBus function stays hidden",
                     bit, reg, record.bus, record.device, record.function);
}

void ShowIchSmbus(CSouthBridge& record) {
    if (!IchSmbusHidden(record)) return;
    record.WriteConfig(0xF0, record.ReadConfig(0xF0) & ~kIchSmbusDisable);
    Os().Sleep(5);
    record.hiddenState = IchSmbusHidden(record) ? kSmbusRefused : kSmbusMadeVisible;
    if (record.hiddenState == kSmbusRefused) NoteStillHidden(record, 3, 0xF2);
}

void ShowSisSmbus(CSouthBridge& record) {
    uint32_t value = record.ReadConfig(0x74);
    if (!(value & kSisSmbusDisable)) return;
    record.WriteConfig(0x74, value & ~kSisSmbusDisable);
    Os().Sleep(5);
    record.hiddenState = SisSmbusHidden(record) ? kSmbusRefused : kSmbusMadeVisible;
    if (record.hiddenState == kSmbusRefused) NoteStillHidden(record, 4, 0x77);
}

// ICH5 and ICH5R share the LPC bridge; the SATA function tells them apart (24D1 on the
// ICH5, 24DF on the ICH5R with its RAID mode).
void RefineIch5(CSouthBridge& record) {
    const CPciBus& pci = *g_chipsetPciBus;
    for (int i = 0; i < pci.deviceCount; ++i) {
        const PciDeviceRecord& r = pci.devices[i];
        if (r.baseClass != 1 || r.vendorId != 0x8086) continue;
        if (r.deviceId == 0x24DF) record.SetModelName("82801ER (ICH5R)");
        if (r.deviceId == 0x24D1 || r.deviceId == 0x24DF) return;
    }
}

}  // namespace

int CChipset::IdentifySouthBridge(CSouthBridge& record) {
    const SouthBridgeVendor* vendor = FindSouthBridgeVendor(record.vendorId);
    if (!vendor) return 0;
    record.SetVendorName(vendor->name);
    const SouthBridgeModel* model = FindSouthBridgeModel(record.vendorId, record.deviceId);
    if (!model) return 0;
    if (model->model) record.SetModelName(model->model);

    switch (model->step) {
        case SouthBridgeStep::Ich:
        case SouthBridgeStep::Ich5:
            ShowIchSmbus(record);
            if (record.hiddenState == kSmbusMadeVisible && model->enumerateAgain) g_chipsetPciBus->Enumerate();
            if (model->step == SouthBridgeStep::Ich5) RefineIch5(record);
            break;
        case SouthBridgeStep::Sis:
            ShowSisSmbus(record);
            if (record.hiddenState == kSmbusMadeVisible) g_chipsetPciBus->Enumerate();
            break;
        case SouthBridgeStep::Vt8233: {
            uint32_t value = record.ReadConfig(0x88);
            if (value & 1) record.pmIoBase = static_cast<int>(value & 0xFF00);
            break;
        }
        case SouthBridgeStep::NforceMcp:
            if (g_chipsetPciBus->ReadConfig(0, 5, 0, 0x00) == 0x006B10DEu) record.SetModelName("nForce2 MCP-T");
            break;
        case SouthBridgeStep::None: break;
    }
    return 1;
}

// Only a function this program made visible is hidden again, whichever south bridge it is.
void CChipset::HideSouthBridgeFunction() {
    if (!southBridge || southBridge->hiddenState != kSmbusMadeVisible) return;
    const SouthBridgeModel* model = FindSouthBridgeModel(southBridge->vendorId, southBridge->deviceId);
    if (!model) return;
    if (model->step == SouthBridgeStep::Ich || model->step == SouthBridgeStep::Ich5) {
        if (!IchSmbusHidden(*southBridge)) southBridge->WriteConfig(0xF0, southBridge->ReadConfig(0xF0) | kIchSmbusDisable);
    } else if (model->step == SouthBridgeStep::Sis) {
        uint32_t value = southBridge->ReadConfig(0x74);
        if (!(value & kSisSmbusDisable)) southBridge->WriteConfig(0x74, value | kSisSmbusDisable);
    }
}
