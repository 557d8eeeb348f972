/*
 * Copies a PCI function's identification into the chipset's bridge records and gives them default
 * names, which the setters can replace. The derived constructors then give the two shared state
 * words their own starting values.
 */
#include "pci/bridge_record.h"

#include <cstdio>

CBridgeRecord::CBridgeRecord() : vendorName{}, modelName{}, revisionText{}, state(0), secondState(0) {}

void CBridgeRecord::Fill(const PciDeviceRecord& source) {
    vendorId = source.vendorId;
    deviceId = source.deviceId;
    revision = source.revision;
    baseClass = source.baseClass;
    subClass = source.subClass;
    bus = source.bus;
    device = source.device;
    function = source.function;
    subsystemVendorId = source.subsystemVendorId;
    subsystemId = source.subsystemId;
    // Vendor 0x8086 gives "ID8086"; no leading zeros are added, so revision 0x02 gives "2".
    std::snprintf(vendorName, sizeof(vendorName), "ID%X", static_cast<unsigned>(vendorId));
    std::snprintf(modelName, sizeof(modelName), "ID%X", static_cast<unsigned>(deviceId));
    std::snprintf(revisionText, sizeof(revisionText), "%X", static_cast<unsigned>(revision));
}

// Passing the name through "%s" keeps a percent sign literal, and snprintf cuts it to 63
// characters.
void CBridgeRecord::SetVendorName(const char* name) { std::snprintf(vendorName, sizeof(vendorName), "%s", name); }

void CBridgeRecord::SetModelName(const char* name) { std::snprintf(modelName, sizeof(modelName), "%s", name); }

void CBridgeRecord::SetRevisionText(const char* text) { std::snprintf(revisionText, sizeof(revisionText), "%s", text); }

CNorthBridge::CNorthBridge() : fsbCode(-1), modeFlag(-1), mmioBase(0xFFFFFFFFu) {
    // eccFacts is a reference to state, so this sets the base record's word.
    eccFacts = 0;
    notHostBridge = 0;
}

CSouthBridge::CSouthBridge() {
    hiddenState = kSmbusNeverHidden;
    pmIoBase = -1;
}
