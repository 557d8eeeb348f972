// The Intel-style SMBus host controller register block (82371AB PIIX4, the 82801 ICH series,
// and the same block on VIA and ATI south bridges), driving the board's SMBus segment.
//
// Status bits are set by the host and cleared by writing ones; HOST_BUSY stays set while a
// transaction runs, and every transaction takes its bus time on the board clock. Block
// transfers run byte by byte (BYTE_DONE after each byte, the host holding the bus until
// software clears it; LAST_BYTE makes it refuse the next byte it reads) or, on the parts
// that have one, through the 32-byte block buffer. The ICH4 and later add the auxiliary
// registers: AAC appends and checks a packet error code, E32B selects the buffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "sim/smbus_host.h"

struct IntelSmbusFeatures {
    bool byteByByte;  // block transfers byte by byte (the ICH); else always through the buffer
    bool aux;         // AUX_STS / AUX_CTL (ICH4 and later): packet error codes, the buffer switch
};

class CSimIntelSmbusHost : public CSimSmbusHost {
public:
    // enabled: the host enable of the function's configuration (START does nothing without it).
    CSimIntelSmbusHost(CSimClock& clock, CSmbusSegment& segment, IntelSmbusFeatures features,
                       std::function<bool()> enabled = nullptr);

    static constexpr uint8_t kBusy = 0x01, kIntr = 0x02, kDevErr = 0x04, kBusErr = 0x08, kFailed = 0x10;
    static constexpr uint8_t kInUse = 0x40, kByteDone = 0x80;
    static constexpr uint8_t kKill = 0x02, kLastByte = 0x20, kStart = 0x40, kPecEn = 0x80;
    static constexpr uint8_t kAac = 0x01, kE32b = 0x02, kCrcError = 0x01;

private:
    enum class Phase { Idle, Running, WaitByte, WaitLastClear };

    uint8_t ReadRegister(int offset) override;
    void WriteRegister(int offset, uint8_t value) override;
    void Transfer() override;
    void StartTransaction();
    void RunSimple(int protocol);
    void RunBuffered();
    void RunByteWrite();
    void RunByteRead();
    void NextWriteByte();
    void NextReadByte();
    void AfterByte(bool last, uint8_t errors);
    void Complete(int64_t delayBytes, uint8_t bits);
    void Kill();
    void ByteDoneCleared();

    IntelSmbusFeatures features;
    std::function<bool()> enabled;

    uint8_t status = 0, control = 0, command = 0, slaveAddress = 0, blockData = 0, pec = 0;
    uint8_t data[2] = {0, 0};
    uint8_t auxStatus = 0, auxControl = 0;
    bool inUse = false, busy = false;
    std::array<uint8_t, 32> buffer{};
    int index = 0;

    // The transaction in progress.
    Phase phase = Phase::Idle;
    int protocol = 0;
    bool read = false, usePec = false;
    int count = 0, done = 0;
    uint8_t finalErrors = 0;
};
