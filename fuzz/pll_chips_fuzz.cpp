// Every chip class of the factory on register contents the hardware made up. The first byte
// picks a row of the factory (one past the last: a chip id the program does not know); then
// come the flags, how many transfers an SMBus chip answers before it falls silent, the bus
// clock measured at start and the clocks asked for; the rest is what the chip holds. An SMBus
// chip is a register file at 0x69 that answers byte, word and block transfers from those
// bytes. A chip inside an nVidia chipset is the built-in board of its id whose PLL block, PLL
// functions' registers (from 0x40 on, and the revision), ACPI block and nForce2 FSB table are
// the board's own values with the input's bytes laid over them in that order (XOR: zero bytes
// leave the board as shipped).
//
// Whatever the chip says: no crash or undefined behaviour, every clock either unavailable or
// finite, no block write longer than the image the chip gave, no write at all to a chip whose
// read failed or that did not start, no port write to the legacy devices below 0x100 (no PLL
// block sits there), and a write that ends in bounded time.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/smbus_board.h"
#include "pci/pci_bus.h"
#include "pll/pll_factory.h"
#include "pll/pll_manager.h"
#include "sim/json_util.h"
#include "sim/smbus_register_file.h"
#include "smbus/smbus.h"
#include "support/sim_rig.h"

namespace {

using nlohmann::json;

// An id of no row: the factory's plain CPll, which reads the block and decodes nothing.
constexpr PllChipId kUnknownChip = 0x1999999;
constexpr int kFirstFuzzedConfigByte = 0x40;
constexpr int kRevisionByte = 0x08;

struct Requests {
    int answers;  // transfers the SMBus chip answers before it falls silent; -1: all of them
    float cpuBusMhz;
    float fsb, agp, pcie;
    int frequencyIndex;
    bool setIndex;
    bool updatePending;
    bool restoreImage;  // the image GetRegisters gave goes back through SetRegisters
};

// Either hundredths of a MHz (0 to 655.35) or, with rawFloats, any float at all.
float Clock(FuzzInput& in, bool rawFloats) {
    if (!rawFloats) return in.Word() / 100.0f;
    uint32_t bits = in.Word();
    bits |= static_cast<uint32_t>(in.Word()) << 16;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

Requests ReadRequests(FuzzInput& in) {
    const uint8_t flags = in.Byte();
    Requests r{};
    const uint16_t answers = in.Word();
    r.answers = answers ? answers - 1 : -1;
    r.cpuBusMhz = in.Word() / 100.0f;
    const bool rawFloats = flags & 4;
    r.fsb = Clock(in, rawFloats);
    r.agp = Clock(in, rawFloats);
    r.pcie = Clock(in, rawFloats);
    r.frequencyIndex = static_cast<int8_t>(in.Byte());
    r.setIndex = flags & 1;
    r.updatePending = flags & 2;
    r.restoreImage = flags & 8;
    return r;
}

// ---- what the SMBus transfers to the chip did -------------------------------------------

struct SmbusWatch {
    const CPllManager* manager = nullptr;
    SmbusRoutineSet original{};
    int writes = 0;              // transfers that change something at 0x69
    bool overlongBlock = false;  // a block longer than the image the chip object holds
};
SmbusWatch g_watch;

bool ToChip(uint8_t addressByte) { return (addressByte >> 1) == kPllAddress; }

int WatchedWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    if (ToChip(address)) ++g_watch.writes;
    return g_watch.original.writeByte(address, command, value);
}

int WatchedWriteWord(uint8_t address, uint8_t command, uint8_t low, uint8_t high) {
    if (ToChip(address)) ++g_watch.writes;
    return g_watch.original.writeWord(address, command, low, high);
}

int WatchedWriteBlock(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    if (ToChip(address)) {
        ++g_watch.writes;
        const CPll* pll = g_watch.manager->pll;
        if (!pll || length > pll->regCount) g_watch.overlongBlock = true;
    }
    return g_watch.original.writeBlock(address, command, buffer, length);
}

void WatchSmbus(CSmbus& smbus, const CPllManager& manager) {
    g_watch = SmbusWatch{};
    g_watch.manager = &manager;
    g_watch.original.writeByte = smbus.writeByteRoutine;
    g_watch.original.writeWord = smbus.writeWordRoutine;
    g_watch.original.writeBlock = smbus.writeBlockRoutine;
    if (smbus.writeByteRoutine) smbus.writeByteRoutine = WatchedWriteByte;
    if (smbus.writeWordRoutine) smbus.writeWordRoutine = WatchedWriteWord;
    if (smbus.writeBlockRoutine) smbus.writeBlockRoutine = WatchedWriteBlock;
}

// ---- port writes to the legacy devices ------------------------------------------------

// Lies over ports 0 to 0xFF, passes every access on to the device that had the port, and
// counts the writes.
class CLowPortWatch : public CIoDevice {
public:
    explicit CLowPortWatch(CIoSpace& io) {
        for (int port = 0; port < kPorts; ++port) below[port] = io.DeviceAt(static_cast<uint16_t>(port));
        io.Map(0, kPorts, this);
    }
    uint32_t In(uint16_t port, int size) override {
        CIoDevice* device = below[port % kPorts];
        return device ? device->In(port, size) : 0xFFFFFFFFu;
    }
    void Out(uint16_t port, int size, uint32_t value) override {
        ++writes;
        if (CIoDevice* device = below[port % kPorts]) device->Out(port, size, value);
    }
    int writes = 0;

private:
    static constexpr int kPorts = 0x100;
    CIoDevice* below[kPorts];
};

// ---- the boards ------------------------------------------------------------------------

// The SMBus chip: 256 registers that answer byte, word and block transfers (a block read
// gives the register at the command as its count, then the ones after it), until it has
// answered its last transfer: then it acknowledges nothing, as a chip that went away.
class CFadingRegisterFile : public CSimRegisterFile {
public:
    CFadingRegisterFile(FuzzInput& in, int answers) : answersLeft(answers) {
        for (uint8_t& r : registers) r = in.Byte();
    }
    bool Start(bool read) override {
        if (answersLeft == 0) return false;
        if (answersLeft > 0) --answersLeft;
        return CSimRegisterFile::Start(read);
    }

private:
    int answersLeft;
};

// A chipset board as shipped and the state of its PLL functions and blocks after start-up.
struct ChipsetBase {
    json board;
    json state;  // "pci" (the PLL functions only) and the PLL models' own keys
};

bool IsPllFunction(const json& function) { return function.value("model", "").rfind("nforce", 0) == 0; }

ChipsetBase MakeChipsetBase(PllChipId id) {
    char name[32];
    std::snprintf(name, sizeof(name), "pll-0x%07x", static_cast<unsigned>(id));
    ChipsetBase base;
    base.board = LoadBuiltInBoard(name);
    base.board.erase("firmware");  // nothing of it reaches a PLL; it only slows every run
    CSimRig rig(base.board);
    const json saved = rig.Board().SaveState();
    for (const json& function : base.board["pci"]["functions"]) {
        if (!IsPllFunction(function)) continue;
        const std::string address = function["address"];
        base.state["pci"][address] = saved["pci"][address];
    }
    for (const char* key : {"nforce-pll-blocks", "nforce2-fsb-table"})
        if (saved.contains(key)) base.state[key] = saved[key];
    return base;
}

const ChipsetBase& ChipsetBaseOf(PllChipId id) {
    static std::map<PllChipId, ChipsetBase> bases;
    auto it = bases.find(id);
    if (it == bases.end()) it = bases.emplace(id, MakeChipsetBase(id)).first;
    return it->second;
}

// Lays input bytes over the hex bytes at text from byte first on (and over byte also, when
// it is not negative).
void Overlay(json& text, FuzzInput& in, size_t first, int also = -1) {
    std::vector<uint8_t> bytes = JsonBytes(text, "state");
    if (also >= 0) bytes[also] ^= in.Byte();
    for (size_t i = first; i < bytes.size(); ++i) bytes[i] ^= in.Byte();
    text = HexBytes(bytes.data(), bytes.size());
}

json ChipsetBoard(PllChipId id, FuzzInput& in, const Requests& requests) {
    const ChipsetBase& base = ChipsetBaseOf(id);
    json board = base.board;
    json state = base.state;
    // The PLL block first and the functions next, so that a short input reaches them.
    json* blocks = state.contains("nforce-pll-blocks") ? &state["nforce-pll-blocks"] : nullptr;
    if (blocks) Overlay((*blocks)["pll"], in, 0);
    for (auto& [address, function] : state["pci"].items())
        Overlay(function["config"], in, kFirstFuzzedConfigByte, kRevisionByte);
    if (blocks) {
        for (const char* block : {"acpi", "loaded"}) Overlay((*blocks)[block], in, 0);
        (*blocks)["pending"] = requests.updatePending;
    }
    if (state.contains("nforce2-fsb-table")) Overlay(state["nforce2-fsb-table"]["fsbTable"], in, 0);
    board["state"] = std::move(state);
    return board;
}

// ---- the checks ------------------------------------------------------------------------

void CheckClocks(const CPll& pll) {
    for (float clock : {pll.fsbMhz, pll.auxMhz, pll.agpMhz, pll.pciMhz, pll.pcieMhz})
        FuzzCheck(std::isfinite(clock), "a clock is finite or unavailable");
    FuzzCheck(pll.regCount >= 0 && pll.regCount <= static_cast<int>(sizeof(pll.regs)), "the image fits regs");
}

void CheckLimits(CPll& pll) {
    const float limits[][2] = {
        {pll.GetFsbMin(), pll.GetFsbMax()}, {pll.GetAgpMin(), pll.GetAgpMax()}, {pll.GetPcieMin(), pll.GetPcieMax()}};
    for (const auto& [low, high] : limits)
        FuzzCheck(std::isfinite(low) && std::isfinite(high) && low <= high, "the limits are numbers, lowest first");
}

// The longest write a chip may take on the board's clock: the 5 MHz steps across a chip's
// whole range with their waits take well under this.
constexpr int64_t kLongestWriteNs = 120'000'000'000;

void Exercise(CPllManager& manager, CSimClock& clock, const Requests& requests, FILE* sink) {
    CPll& pll = *manager.pll;
    const bool read = manager.ReadChip();
    CheckClocks(pll);
    CheckLimits(pll);
    const int writesAfterRead = g_watch.writes;

    pll.SetFsb(requests.fsb);
    pll.SetAgp(requests.agp);
    pll.SetPcie(requests.pcie);
    if (requests.setIndex) pll.SetFrequencyIndex(requests.frequencyIndex);
    CheckClocks(pll);
    pll.GetAgpDivider();
    pll.GetPcieDivider();
    pll.GetFsbMode();
    pll.GetFrequencyIndex();
    uint8_t image[256];
    const int copied = pll.GetRegisters(image);
    FuzzCheck(copied >= 0 && copied <= static_cast<int>(sizeof(pll.regs)), "GetRegisters copies at most the image");

    auto timed = [&clock](auto write) {
        const int64_t start = clock.NowNs();
        write();
        FuzzCheck(clock.NowNs() - start <= kLongestWriteNs, "a write ends within two minutes");
    };
    timed([&] { manager.WriteChip(); });
    CheckClocks(pll);
    if (!read) FuzzCheck(g_watch.writes == writesAfterRead, "a chip whose read failed gets no write");
    // An image handed over is written as it is, read or not; it too keeps to the image read.
    if (requests.restoreImage) {
        timed([&] { pll.SetRegisters(image, copied); });
        CheckClocks(pll);
    }
    pll.DumpRegisters(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = std::fopen("/dev/null", "w");
    FuzzInput in{data, size};
    const long rows = PllChipsEnd() - PllChipsBegin();
    const long pick = in.Byte() % (rows + 1);
    const PllChipRow* row = pick < rows ? PllChipsBegin() + pick : nullptr;
    const PllChipId id = row ? row->id : kUnknownChip;
    const Requests requests = ReadRequests(in);

    const bool inChipset = row && row->bus == PllBus::Pci;
    std::unique_ptr<CFadingRegisterFile> chip;
    if (!inChipset) chip = std::make_unique<CFadingRegisterFile>(in, requests.answers);
    CSimRig rig(inChipset ? ChipsetBoard(id, in, requests) : SmbusFuzzBoard(json::array()));
    if (chip) rig.Board().Smbus().Attach(kPllAddress, chip.get());
    CLowPortWatch lowPorts(rig.Board().Io());
    CPciBus bus(&rig.Driver());
    bus.Enumerate();
    CSmbus smbus(&bus);
    // The SMBus board's controller is always found; a chipset's PLL block may lie over its
    // controller's ports, and a chip in the chipset needs no SMBus.
    if (!smbus.Detect() && !inChipset) __builtin_trap();
    CPllManager manager(&bus, &smbus);
    WatchSmbus(smbus, manager);
    manager.SetLog(sink);
    manager.chipId = id;
    manager.cpuBusMhz = requests.cpuBusMhz;
    const bool started = manager.Initialize() && manager.pll;
    if (started) Exercise(manager, rig.Board().Clock(), requests, sink);
    const int writesBeforeClose = g_watch.writes;
    manager.Close();
    FuzzCheck(started || g_watch.writes == writesBeforeClose, "a chip that did not start gets no write at the end");
    FuzzCheck(!g_watch.overlongBlock, "no block write is longer than the image the chip gave");
    FuzzCheck(lowPorts.writes == 0, "no port write below 0x100");
    return 0;
}
