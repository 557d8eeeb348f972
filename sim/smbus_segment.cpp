/*
 * Routes wire operations to the device that acknowledged the last start, held in active until a
 * stop or another start. Bytes with no active device are refused on writing and read as 0xFF.
 * Devices are not owned, so each must outlive its attachment.
 */
#include "sim/smbus_segment.h"

void CSmbusSegment::Attach(uint8_t address, CSmbusDevice* device, std::function<bool()> present) {
    slots[address & 0x7F] = {device, std::move(present)};
}

void CSmbusSegment::Detach(uint8_t address) { slots.erase(address & 0x7F); }

CSmbusDevice* CSmbusSegment::DeviceAt(uint8_t address) const {
    auto it = slots.find(address & 0x7F);
    if (it == slots.end()) return nullptr;
    // An empty present function means the device is there whenever it is attached.
    if (it->second.present && !it->second.present()) return nullptr;
    return it->second.device;
}

bool CSmbusSegment::Start(uint8_t address, bool read) {
    // A repeated start ends the transfer in progress for everyone but the addressed device.
    CSmbusDevice* device = DeviceAt(address);
    if (active && active != device) active->Stop();
    // Cleared before the new start, so that an address without acknowledge leaves no device to
    // receive the following bytes.
    active = nullptr;
    if (!device || !device->Start(read)) return false;
    active = device;
    return true;
}

bool CSmbusSegment::Write(uint8_t byte) { return active && active->Write(byte); }

uint8_t CSmbusSegment::Read(bool last) { return active ? active->Read(last) : 0xFF; }

void CSmbusSegment::Stop() {
    if (active) active->Stop();
    active = nullptr;
}

bool CSmbusSegment::Busy() const {
    for (const auto& [address, slot] : slots) {
        // A device switched out of the bus cannot hold its clock.
        if (slot.device->HoldsBus() && (!slot.present || slot.present())) return true;
    }
    return false;
}

bool CSmbusSegment::WriteByteData(uint8_t address, uint8_t command, uint8_t value) {
    bool ok = Start(address, false) && Write(command) && Write(value);
    Stop();
    return ok;
}

bool CSmbusSegment::ReadByteData(uint8_t address, uint8_t command, uint8_t* value) {
    bool ok = Start(address, false) && Write(command) && Start(address, true);
    // On failure the caller's value stays untouched.
    if (ok) *value = Read(true);
    Stop();
    return ok;
}
