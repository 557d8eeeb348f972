// The SMBus as the host controllers drive it, at the level of the wire: a start with an
// address byte, bytes written (each acknowledged or not), bytes read (the host acknowledging
// all but the last), and a stop. Devices answer like the chips do; an address nobody claims
// is not acknowledged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CSmbusDevice {
public:
    virtual ~CSmbusDevice() = default;
    // The device was addressed; true to acknowledge. read is the direction bit.
    virtual bool Start(bool read) = 0;
    // A byte from the host; true to acknowledge.
    virtual bool Write(uint8_t byte) = 0;
    // A byte to the host. last: the host will not acknowledge it (it ends the read).
    virtual uint8_t Read(bool last) = 0;
    virtual void Stop() {}
    // A device that keeps the clock low (the bus stays busy for as long as it does).
    virtual bool HoldsBus() const { return false; }
};

class CSmbusSegment {
public:
    // present: asked at each start; a device behind a switch answers only while it is on.
    void Attach(uint8_t address, CSmbusDevice* device, std::function<bool()> present = nullptr);
    void Detach(uint8_t address);

    // Wire-level operations the controller models use. Start returns false on no acknowledge.
    bool Start(uint8_t address, bool read);
    bool Write(uint8_t byte);
    uint8_t Read(bool last);
    void Stop();
    bool Busy() const;

    CSmbusDevice* DeviceAt(uint8_t address) const;

    // Protocol helpers on top of the wire (for tests and simple host models). Each returns
    // false when a byte is not acknowledged; the bus is stopped in every case.
    bool WriteByteData(uint8_t address, uint8_t command, uint8_t value);
    bool ReadByteData(uint8_t address, uint8_t command, uint8_t* value);

private:
    struct Slot { CSmbusDevice* device; std::function<bool()> present; };
    std::map<uint8_t, Slot> slots;
    CSmbusDevice* active = nullptr;
};
