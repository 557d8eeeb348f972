/*
 * Runs SMBus transactions for software that sees a block of I/O registers. A control write with
 * START latches protocol, direction and packet error checking, and Transfer picks a runner. Simple
 * and buffered transfers use the wire in one go and let Complete post the result after the bus
 * time they took. Byte-by-byte blocks advance in turns: AfterByte raises BYTE_DONE and parks the
 * transfer in phase, and the status write that clears the bit sets off the next byte.
 */
#include "sim/intel_smbus_host.h"

#include <algorithm>

CSimIntelSmbusHost::CSimIntelSmbusHost(CSimClock& clock, CSmbusSegment& segment, IntelSmbusFeatures features,
                                       std::function<bool()> enabled)
    : CSimSmbusHost(clock, segment), features(features), enabled(std::move(enabled)) {}

namespace {
// True when register 0x07 opens on the 32-byte buffer. Parts that can go byte by byte need both
// the auxiliary registers and E32B for that.
bool Buffered(const IntelSmbusFeatures& f, uint8_t auxControl) {
    return !f.byteByByte || (f.aux && (auxControl & CSimIntelSmbusHost::kE32b));
}
}  // namespace

uint8_t CSimIntelSmbusHost::ReadRegister(int offset) {
    switch (offset) {
    case 0x00: {
        uint8_t v = static_cast<uint8_t>(status | (busy ? kBusy : 0) | (inUse ? kInUse : 0));
        // The semaphore: the first reading after it was released returns 0, the later ones 1.
        inUse = true;
        return v;
    }
    case 0x02:
        index = 0;  // reading the control register rewinds the block buffer
        return control;
    case 0x03: return command;
    case 0x04: return slaveAddress;
    case 0x05: return data[0];
    case 0x06: return data[1];
    case 0x07:
        // The index wraps at 32 and only a read of the control register resets it, so software
        // rewinds before filling the buffer and again before reading it back.
        if (Buffered(features, auxControl)) return buffer[index++ & 31];
        return blockData;
    case 0x08: return features.aux ? pec : 0;
    case 0x0C: return features.aux ? auxStatus : 0;
    case 0x0D: return features.aux ? auxControl : 0;
    default: return 0;
    }
}

void CSimIntelSmbusHost::WriteRegister(int offset, uint8_t value) {
    switch (offset) {
    case 0x00: {
        // Compares before and after, so only a write that really clears BYTE_DONE moves a block
        // on: with status 0x82, writing 0x02 leaves 0x80 and the transfer keeps waiting.
        const bool byteDoneBefore = status & kByteDone;
        status = static_cast<uint8_t>(status & ~(value & 0xBE));
        if (value & kInUse) inUse = false;
        if (byteDoneBefore && !(status & kByteDone)) ByteDoneCleared();
        break;
    }
    case 0x02:
        // START is not stored, so it never reads back; KILL is stored and blocks a new start until
        // software writes the register without it.
        control = static_cast<uint8_t>(value & ~kStart);
        if (value & kKill) Kill();
        else if (value & kStart) StartTransaction();
        break;
    case 0x03: command = value; break;
    case 0x04: slaveAddress = value; break;
    case 0x05: data[0] = value; break;
    case 0x06: data[1] = value; break;
    case 0x07:
        if (Buffered(features, auxControl)) buffer[index++ & 31] = value;
        else blockData = value;
        break;
    case 0x08:
        if (features.aux) pec = value;
        break;
    case 0x0C:
        if (features.aux) auxStatus = static_cast<uint8_t>(auxStatus & ~(value & 0x03));
        break;
    case 0x0D:
        if (features.aux) auxControl = value & 0x03;
        break;
    default: break;
    }
}

void CSimIntelSmbusHost::StartTransaction() {
    if (busy || (control & kKill) || (enabled && !enabled())) return;
    busy = true;
    phase = Phase::Running;
    // Bits 2 to 4 hold the protocol: a write of 0x54 is stored as 0x14, which gives 5, a block
    // transfer.
    protocol = (control >> 2) & 7;
    read = slaveAddress & 1;
    usePec = features.aux && ((auxControl & kAac) || (control & kPecEn));
    count = 0;
    done = 0;
    finalErrors = 0;
    Launch();
}

void CSimIntelSmbusHost::Transfer() {
    switch (protocol) {
    case 0:  // quick
    case 1:  // byte
    case 2:  // byte data
    case 3:  // word data
        RunSimple(protocol);
        break;
    case 5:  // block
        if (Buffered(features, auxControl)) RunBuffered();
        else if (read) RunByteRead();
        else RunByteWrite();
        break;
    default:  // process calls and I2C reads are not modelled: an illegal command
        Complete(0, kDevErr);
        break;
    }
}

// Keeps busy set until the bus time has passed, then drops it and posts the result bits in one
// step, so software polling for the end finds both together.
void CSimIntelSmbusHost::Complete(int64_t delayBytes, uint8_t bits) {
    timer.After(delayBytes * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        busy = false;
        phase = Phase::Idle;
        status |= bits;
    });
}

void CSimIntelSmbusHost::RunSimple(int protocol) {
    const bool ok = wire.Simple(protocol, slaveAddress, read, command, data, usePec);
    // A quick command carries no packet error code.
    const bool pecOk = !(ok && usePec && read && protocol != 0) || wire.ReadPec(pec);
    wire.Stop();
    if (!pecOk) auxStatus |= kCrcError;
    Complete(wire.Bytes(), ok && pecOk ? kIntr : kDevErr);
}

void CSimIntelSmbusHost::RunBuffered() {
    bool ok = true, pecOk = true;
    if (!read) {
        const int n = std::min<int>(data[0], 32);
        ok = wire.StartWrite(slaveAddress, command) && wire.Write(data[0]);
        for (int i = 0; ok && i < n; ++i) ok = wire.Write(buffer[i]);
        if (ok && usePec) ok = wire.Write(wire.Crc());
    } else {
        ok = wire.StartRead(slaveAddress, command);
        if (ok) {
            data[0] = wire.Read(false);
            const int n = std::min<int>(data[0], 32);
            // The last byte is refused to end the read, unless a packet error code still has to
            // follow it.
            for (int i = 0; i < n; ++i) buffer[i] = wire.Read(i == n - 1 && !usePec);
            if (usePec) pecOk = wire.ReadPec(pec);
        }
    }
    wire.Stop();
    if (!pecOk) auxStatus |= kCrcError;
    Complete(wire.Bytes(), ok && pecOk ? kIntr : kDevErr);
}

void CSimIntelSmbusHost::RunByteWrite() {
    count = data[0];
    // The first data byte goes out right behind the count, so software must load it before START;
    // the later ones are loaded while BYTE_DONE is set.
    bool ok = wire.StartWrite(slaveAddress, command) && wire.Write(data[0]) && wire.Write(blockData);
    if (!ok) {
        wire.Stop();
        Complete(wire.Bytes(), kDevErr);
        return;
    }
    done = 1;
    timer.After(wire.Bytes() * kSmbusByteNs, [this] { AfterByte(done >= count, 0); });
}

void CSimIntelSmbusHost::NextWriteByte() {
    // The byte's time has already passed in the timer of ByteDoneCleared, so a refusal is reported
    // at once rather than through Complete.
    if (!wire.Write(blockData)) {
        wire.Stop();
        busy = false;
        phase = Phase::Idle;
        status |= kDevErr;
        return;
    }
    ++done;
    AfterByte(done >= count, 0);
}

void CSimIntelSmbusHost::RunByteRead() {
    bool ok = wire.StartRead(slaveAddress, command);
    if (!ok) {
        wire.Stop();
        Complete(wire.Bytes(), kDevErr);
        return;
    }
    count = wire.Read(false);
    data[0] = static_cast<uint8_t>(count);
    done = 0;
    if (count == 0) {
        wire.Stop();
        Complete(wire.Bytes(), kIntr);
        return;
    }
    // The first data byte is taken when it has crossed the wire, so a LAST_BYTE written
    // meanwhile still counts for it.
    timer.After((wire.Bytes() + 1) * kSmbusByteNs, [this] { NextReadByte(); });
}

void CSimIntelSmbusHost::NextReadByte() {
    // The host ends the block at the byte count the device sent (32 at most), or earlier
    // when software asks with LAST_BYTE.
    const int limit = std::min(count, 32);
    // With a count of 2, done + 1 is 1 at the first byte and 2 at the second, which is the last.
    const bool last = (control & kLastByte) || done + 1 >= limit;
    uint8_t errors = 0;
    if (last && usePec) {
        blockData = wire.Read(false);
        if (!wire.ReadPec(pec)) {
            errors = kDevErr;
            auxStatus |= kCrcError;
        }
    } else {
        blockData = wire.Read(last);
    }
    ++done;
    AfterByte(last, errors);
}

void CSimIntelSmbusHost::AfterByte(bool last, uint8_t errors) {
    status |= kByteDone;
    // busy stays set and no Stop is sent: the bus is held until software clears BYTE_DONE.
    if (!last) {
        phase = Phase::WaitByte;
        return;
    }
    if (!read && usePec) wire.Write(wire.Crc());
    wire.Stop();
    // The bus is free; the interrupt follows once software has taken the last byte-done.
    busy = false;
    status |= errors;
    // Remembered for ByteDoneCleared, which must not add INTR to a block that failed its check.
    finalErrors = errors;
    phase = Phase::WaitLastClear;
}

void CSimIntelSmbusHost::ByteDoneCleared() {
    if (phase == Phase::WaitByte) {
        phase = Phase::Running;
        if (read) timer.After(kSmbusByteNs, [this] { NextReadByte(); });
        else timer.After(kSmbusByteNs, [this] { NextWriteByte(); });
    } else if (phase == Phase::WaitLastClear) {
        phase = Phase::Idle;
        if (!finalErrors) status |= kIntr;
    }
}

void CSimIntelSmbusHost::Kill() {
    if (!busy) return;
    // The pending step goes first, or it would carry on with a transaction that has been stopped.
    timer.Cancel();
    wire.Stop();
    busy = false;
    phase = Phase::Idle;
    status |= kFailed;
}
