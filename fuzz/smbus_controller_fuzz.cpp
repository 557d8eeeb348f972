// A hostile SMBus host controller: its I/O registers answer whatever the input says. Every
// family's routines end (their polls are bounded), keep to their buffers and report a
// block count the caller can use.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/smbus_board.h"
#include "support/sim_rig.h"
#include "smbus/smbus.h"
#include "smbus/smbus_ali.h"
#include "smbus/smbus_amd.h"
#include "smbus/smbus_intel.h"
#include "smbus/smbus_nvidia.h"
#include "smbus/smbus_sis.h"

namespace {

const SmbusRoutineSet* const kFamilies[] = {&kIntelRoutinesA, &kIntelRoutinesB, &kIntelRoutinesC, &kAmdRoutines,
                                            &kNvidiaRoutines, &kAliRoutines,     &kSisRoutines};

// The controller's register block: reads give the input's bytes in turn, writes vanish.
class CHostileRegisters : public CIoDevice {
public:
    CHostileRegisters(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint32_t In(uint16_t, int width) override {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) value |= static_cast<uint32_t>(Next()) << (8 * i);
        return value;
    }
    void Out(uint16_t, int, uint32_t) override {}

private:
    uint8_t Next() { return size ? data[at++ % size] : 0xFF; }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

struct Rig {
    CSimRig board{SmbusFuzzBoard({{{"address", "0x69"}, {"model", "ics952607"}}}), "."};
    CPciBus bus{&board.Driver()};
    CSmbus smbus{&bus};
    Rig() {
        bus.Enumerate();
        if (!smbus.Detect()) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig;
    if (size < 1) return 0;
    const SmbusRoutineSet& family = *kFamilies[data[0] % (sizeof(kFamilies) / sizeof(kFamilies[0]))];
    CSmbus& smbus = rig->smbus;
    smbus.readByteRoutine = family.readByte;
    smbus.readWordRoutine = family.readWord;
    smbus.readBlockRoutine = family.readBlock;
    smbus.writeByteRoutine = family.writeByte;
    smbus.writeWordRoutine = family.writeWord;
    smbus.writeBlockRoutine = family.writeBlock;

    CHostileRegisters registers(data + 1, size - 1);
    CIoSpace& io = rig->board.Board().Io();
    io.Map(static_cast<uint16_t>(g_smbusBase), 0x100, &registers);
    uint8_t byte = 0;
    uint16_t word = 0;
    smbus.ReadByte(0x69, 0, &byte);
    smbus.ReadWord(0x69, 0, &word);
    uint8_t block[32 + 1];
    block[32] = 0xA5;  // a guard byte just past what a block may fill
    const int count = smbus.ReadBlock(0x69, 0, block);
    if (count < 0 || block[32] != 0xA5) __builtin_trap();
    std::memset(block, 0x5A, 32);
    smbus.WriteBlock(0x69, 0, block, 32);
    smbus.WriteByte(0x2D, 0x4E, 3);
    io.Unmap(&registers);
    return 0;
}
