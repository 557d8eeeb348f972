// The PLLs inside nVidia chipsets against the simulated chipsets: configuration space of the
// host bridge and the MCP's I/O blocks, the update request the chipset clears when it has
// loaded the new dividers, the 5 MHz steps, and an update that never finishes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decoded_clocks.h"
#include "hw/failure_cause.h"
#include "pci/pci_bus.h"
#include "pll/pll_chipset_config.h"
#include "pll/pll_chipset_io.h"
#include "pll/pll_factory.h"
#include "pll/pll_fsb_steps.h"
#include "sim/nforce_host_bridges.h"
#include "sim/nforce_pll_blocks.h"
#include "support/test_support.h"

namespace {

// A built-in chipset board, its PCI bus enumerated, and the chip object brought up as the
// manager does (PCI bus handed over, the measured bus clock in fsbMhz, Init).
struct ChipsetRig {
    ChipsetRig(PllChipId id, nlohmann::json board) : rig(board), pll(CreatePll(id)) {
        pciBus = std::make_unique<CPciBus>(&rig.Driver());
        pciBus->Enumerate();
        pll->pciBus = pciBus.get();
        pll->fsbMhz = static_cast<float>(rig.Board().FsbMhz());
        rig.Board().OnFsbChange([this](double mhz) { fsbChanges.push_back(mhz); });
        rig.Os().SetMessagePresenter([this](const char* text, const char*, unsigned) {
            messages.push_back(text);
            return IDOK;
        });
    }
    ~ChipsetRig() { delete pll; }
    CSimNforceLpcBridge& Mcp() { return *dynamic_cast<CSimNforceLpcBridge*>(rig.Board().Pci().Find(0, 1, 0)); }

    CSimRig rig;
    std::unique_ptr<CPciBus> pciBus;
    CPll* pll;
    std::vector<double> fsbChanges;
    std::vector<std::string> messages;
};

nlohmann::json Board(PllChipId id) {
    char name[32];
    std::snprintf(name, sizeof(name), "pll-0x%X", id);
    return LoadBuiltInBoard(name);
}

// A board with one function's entry changed.
nlohmann::json BoardWith(PllChipId id, const std::string& address, const nlohmann::json& change) {
    nlohmann::json board = Board(id);
    for (auto& f : board["pci"]["functions"])
        if (f["address"] == address) f.update(change);
    return board;
}

struct DecodeCase {
    PllChipId id;
    DecodedClocks clocks;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << std::hex << c.id; }

class ChipsetPllDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ChipsetPllDecode, ReadsTheClocksTheChipsetRuns) {
    const DecodeCase& c = GetParam();
    ChipsetRig r(c.id, Board(c.id));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ExpectDecoded(*r.pll, c.clocks);
    EXPECT_NEAR(r.pll->fsbMhz, r.rig.Board().FsbMhz(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Chipsets, ChipsetPllDecode,
                         ::testing::Values(DecodeCase{0x5000020, {199.68, 66.67, 33.33, kNa, 255, 66.67f, 301.0f}},
                                           DecodeCase{0x5000030, {200.0, 66.67, 33.33, kNa, 255, 100.0f, 500.0f}},
                                           DecodeCase{0x5000035, {200.45, 66.67, 33.34, kNa, 255, 100.0f, 500.0f}},
                                           DecodeCase{0x5000040, {200.0, kNa, 33.34, 100.0, -1, 100.0f, 600.0f}},
                                           DecodeCase{0x5000041, {133.33, kNa, 33.33, 100.0, -1, 100.0f, 400.0f}}));

struct WriteCase {
    PllChipId id;
    float asked;
    std::vector<double> steps;  // the FSB the board runs after each programmed step
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << std::hex << c.id << " to " << std::dec << c.asked; }

class ChipsetPllWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ChipsetPllWrite, ReachesTheNewFsbThroughItsStepsAndTheNextReadAgrees) {
    const WriteCase& c = GetParam();
    ChipsetRig r(c.id, Board(c.id));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    r.fsbChanges.clear();
    ASSERT_EQ(r.pll->SetFsb(c.asked), 1);
    EXPECT_TRUE(r.fsbChanges.empty()) << "a setter never reaches the chipset";
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    ASSERT_EQ(r.fsbChanges.size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_NEAR(r.fsbChanges[i], c.steps[i], 0.01) << "step " << i;
    EXPECT_NEAR(r.rig.Board().Processor(0)->CoreMhz(), r.rig.Board().Processor(0)->Multiplier() * c.steps.back(), 0.5);
    const float written = r.pll->fsbMhz;
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_NEAR(r.pll->fsbMhz, written, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Chipsets, ChipsetPllWrite,
    ::testing::Values(
        // FSB PLL 256 / N over 193.75 MHz: 205, 210, then 212, each loaded by its own update.
        WriteCase{0x5000040, 212, {205.103, 209.644, 211.914}},
        WriteCase{0x5000040, 203, {202.832}},                      // less than 5 MHz: at once
        WriteCase{0x5000040, 190, {195.264, 189.966}},             // downwards likewise
        WriteCase{0x5000041, 145, {138.542, 143.75, 144.792}},    // configuration space, no update
        WriteCase{0x5000020, 212, {204.662, 209.991, 211.719}},     // the nForce2 table
        WriteCase{0x5000030, 212, {212.414}},                      // no steps on the AGP parts
        WriteCase{0x5000035, 212, {211.909}}));

TEST(ChipsetPllUpdates, Nforce4LoadsEachStepWithItsOwnUpdateThenThePciExpressPllOnce) {
    ChipsetRig r(0x5000040, Board(0x5000040));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_EQ(r.Mcp().Pll(0xC8) & 1, 0u) << "the read releases the hold bit";
    ASSERT_EQ(r.pll->SetFsb(212), 1);
    ASSERT_EQ(r.pll->SetPcie(110), 1);
    const uint32_t high = r.Mcp().Pll(0x08) & 0xFFF00000;
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_EQ(r.Mcp().UpdatesDone(), 4);  // 205, 210, 212, then PCI Express
    EXPECT_FALSE(r.Mcp().UpdatePending());
    EXPECT_NEAR(r.rig.Board().pcieMhz, 110.0, 0.1);
    EXPECT_EQ(r.Mcp().Pll(0x08) & 0xFFF00000, high) << "bits 31:20 belong to the chipset";
}

TEST(ChipsetPllUpdates, AWriteToAHeldPllIsLostSoTheClassReadsFirst) {
    // The hold bit at P + 0xC8 keeps the PLL registers from writes: a write without the read
    // that releases it changes nothing on the board.
    ChipsetRig r(0x5000030, Board(0x5000030));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    r.Mcp().SetPll(0xC8, 1);
    ASSERT_EQ(r.pll->SetFsb(220), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 200.0, 0.01);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ASSERT_EQ(r.pll->SetFsb(220), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 220.0, 0.5);
}

TEST(ChipsetPllUpdates, LoadStrobeOfTheNforce3_250IsHeldAroundTheUpdateOnly) {
    ChipsetRig r(0x5000035, Board(0x5000035));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ASSERT_EQ(r.pll->SetFsb(210), 1);
    ASSERT_EQ(r.pll->SetAgp(75), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), r.pll->fsbMhz, 0.01);
    EXPECT_NEAR(r.rig.Board().agpMhz, r.pll->agpMhz, 0.01);
    EXPECT_NEAR(r.pll->agpMhz, 75.0, 0.2);
    EXPECT_EQ(r.Mcp().Pll(0x1C) & CPll5000035::kLoadStrobe, 0u);
}

// The block bases come from the LPC bridge: one the chipset does not decode would send the
// PLL writes to the DMA controller, the timer or the keyboard controller, or past the last
// port. Such a chip is not driven at all.
TEST(ChipsetPllBases, ABaseThatDecodesNoBlockStopsTheStartBeforeAnyAccess) {
    struct Case {
        const char* reg;
        const char* value;
    };
    for (PllChipId id : {0x5000030u, 0x5000035u, 0x5000040u}) {
        for (const Case& c :
             {Case{"0x68", "00 00"}, Case{"0x68", "01 00"}, Case{"0x68", "00 4c"}, Case{"0x68", "c1 00"},
              Case{"0x68", "ff ff"}, Case{"0x60", "00 00"}, Case{"0x60", "41 00"}}) {
            nlohmann::json set = {{"0x60", "01 40"}, {"0x68", "01 4c"}};
            set[c.reg] = c.value;
            ChipsetRig r(id, BoardWith(id, "00:01.0", {{"set", set}}));
            const nlohmann::json before = r.rig.Board().SaveState();
            ClearFailureCause();
            EXPECT_EQ(r.pll->Init(), 0) << std::hex << id << " " << c.reg << " = " << c.value;
            EXPECT_NE(LastFailureCause().find("no usable I/O base"), std::string::npos) << LastFailureCause();
            EXPECT_EQ(r.rig.Board().SaveState(), before);
        }
        // The highest block that fits is still one.
        ChipsetRig r(id, BoardWith(id, "00:01.0", {{"set", {{"0x60", "01 40"}, {"0x68", "01 ff"}}}}));
        EXPECT_EQ(r.pll->Init(), 1) << std::hex << id;
    }
}

TEST(ChipsetPllUpdates, AnUpdateThatNeverFinishesStopsTheWriteWithinTheLimit) {
    for (PllChipId id : {0x5000040u, 0x5000030u, 0x5000035u}) {
        ChipsetRig r(id, BoardWith(id, "00:01.0", {{"updateStuck", true}}));
        ASSERT_EQ(r.pll->Init(), 1);
        ASSERT_EQ(r.pll->ReadRegisters(), 1);
        const float before = r.pll->fsbMhz;
        ASSERT_EQ(r.pll->SetFsb(230), 1);
        const uint32_t fsbPllBefore = r.Mcp().Pll(0x08);
        const int64_t start = r.rig.Board().Clock().NowNs();
        EXPECT_EQ(r.pll->WriteRegisters(), 0) << std::hex << id;
        const double waitedMs = (r.rig.Board().Clock().NowNs() - start) / 1e6;
        // One request, abandoned after the limit (plus the settle waits around it).
        EXPECT_GE(waitedMs, kUpdateLimitMs);
        EXPECT_LT(waitedMs, kUpdateLimitMs + 200);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], kUpdateStuckText);
        EXPECT_TRUE(r.fsbChanges.empty());
        EXPECT_FLOAT_EQ(r.pll->fsbMhz, before) << "the fields show what the chipset runs";
        if (id == 0x5000040) {
            // Only the first step went out; nothing after the failed update.
            EXPECT_NE(r.Mcp().Pll(0x08), fsbPllBefore);
            EXPECT_EQ((r.Mcp().Pll(0x08) >> 10) & 0x3FF, 271u);  // 205 MHz
            EXPECT_EQ(r.Mcp().Pll(0x3C), 0x00001001u) << "PCI Express PLL untouched";
        }
    }
}

TEST(ChipsetPllUpdates, AfterAnUnfinishedUpdateTheNextWriteSendsTheClocksTheFieldsShow) {
    for (PllChipId id : {0x5000030u, 0x5000035u}) {
        ChipsetRig r(id, BoardWith(id, "00:01.0", {{"updateStuck", true}}));
        ASSERT_EQ(r.pll->Init(), 1);
        ASSERT_EQ(r.pll->ReadRegisters(), 1);
        const uint32_t fsbPll = r.Mcp().Pll(0x08), agpPll = r.Mcp().Pll(0x10);
        ASSERT_EQ(r.pll->SetFsb(230), 1);
        ASSERT_EQ(r.pll->SetAgp(75), 1);
        EXPECT_EQ(r.pll->WriteRegisters(), 0);
        EXPECT_NE(r.Mcp().Pll(0x08), fsbPll) << "the abandoned dividers went out";
        // Written again unchanged, the chip object sends the dividers of the clocks it shows.
        EXPECT_EQ(r.pll->WriteRegisters(), 0);
        EXPECT_EQ(r.Mcp().Pll(0x08), fsbPll) << std::hex << id;
        EXPECT_EQ(r.Mcp().Pll(0x10), agpPll) << std::hex << id;
    }
    // 0x5000040 steps from the FSB it shows; its PCI Express PLL goes back to what the chipset runs.
    ChipsetRig r(0x5000040, BoardWith(0x5000040, "00:01.0", {{"updateStuck", true}}));
    auto* pll = dynamic_cast<CPll5000040*>(r.pll);
    ASSERT_EQ(pll->Init(), 1);
    ASSERT_EQ(pll->ReadRegisters(), 1);
    ASSERT_EQ(pll->SetPcie(110), 1);
    ASSERT_EQ(pll->SetFsb(230), 1);
    EXPECT_EQ(pll->WriteRegisters(), 0);
    EXPECT_FLOAT_EQ(pll->pcieMhz, 100.0f);
    EXPECT_EQ(pll->pcieM, 1);
    EXPECT_EQ(pll->pcieN, 16);
}

TEST(ChipsetPllAgp, Nforce3AgpFromTheFsbWhenItsReferenceSelectIsZero) {
    ChipsetRig r(0x5000030, Board(0x5000030));
    r.Mcp().SetPll(0x1C, 0x00000000);  // bits 29:28 = 0: the AGP PLL runs from the FSB
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_NEAR(r.pll->agpMhz, 64 * 200.0 / 8 / 27, 1e-3);
    EXPECT_NEAR(r.rig.Board().agpMhz, r.pll->agpMhz, 1e-3);
    // A new FSB takes AGP with it.
    ASSERT_EQ(r.pll->SetFsb(225), 1);
    EXPECT_NEAR(r.pll->agpMhz, 64 * r.pll->fsbMhz / 8 / 27, 1e-3);
}

TEST(Nforce2Pll, DifferingModeNibblesLeaveTheFsbAloneAndMoveOnlyTheAgpPll) {
    nlohmann::json board = BoardWith(0x5000020, "00:00.3", {{"set", {{"0x78", "0f 50 00 00"}, {"0x7c", "21 00 00 00"}}}});
    ChipsetRig r(0x5000020, board);
    auto& host = *dynamic_cast<CSimNforce2HostBridge*>(r.rig.Board().Pci().Find(0, 0, 0));
    const auto table = host.table;
    r.pll->fsbMhz = 200.0f;  // the measured bus clock
    ASSERT_EQ(r.pll->Init(), 1);
    EXPECT_EQ(r.pll->GetFsbMode(), CPll5000020::kFsbModeFixed);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_FLOAT_EQ(r.pll->fsbMhz, 200.0f);
    EXPECT_EQ(r.pll->SetFsb(210), 0);
    ASSERT_EQ(r.pll->SetAgp(75), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_EQ(host.table, table) << "the FSB table is not touched";
    EXPECT_TRUE(r.fsbChanges.empty());
    EXPECT_NEAR(r.rig.Board().agpMhz, 75.0, 0.5);
}

TEST(Nforce2Pll, RevisionChoosesTheAgpRegisterAndEveryTableEntryIsProgrammed) {
    struct Case {
        const char* revision;
        int agpRegister;
    };
    for (const Case& c : {Case{"c1", 0x78}, Case{"a2", 0x6C}}) {
        nlohmann::json board = BoardWith(0x5000020, "00:00.0", {{"set", {{"0xa8", "01"}, {"0x08", c.revision}}}});
        for (auto& f : board["pci"]["functions"])
            if (f["address"] == "00:00.3")
                f["set"] = {{"0x6c", "0f 50 00 00"}, {"0x70", "11 00 00 00"}, {"0x78", "0f 50 00 00"}, {"0x7c", "11 00 00 00"}};
        ChipsetRig r(0x5000020, board);
        auto* pll = dynamic_cast<CPll5000020*>(r.pll);
        ASSERT_EQ(pll->Init(), 1);
        EXPECT_EQ(pll->agpRegister, c.agpRegister);
        ASSERT_EQ(pll->ReadRegisters(), 1);
        ASSERT_EQ(pll->SetFsb(205), 1);
        ASSERT_EQ(pll->WriteRegisters(), 1);
        auto& host = *dynamic_cast<CSimNforce2HostBridge*>(r.rig.Board().Pci().Find(0, 0, 0));
        for (uint16_t entry : host.table) EXPECT_EQ(entry, host.table[0]);
        EXPECT_NEAR(r.rig.Board().FsbMhz(), pll->fsbMhz, 0.01);
    }
}

TEST(Nforce2Pll, ARegisterImageIsTheTwoClocks) {
    ChipsetRig r(0x5000020, Board(0x5000020));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    uint8_t image[64];
    ASSERT_EQ(r.pll->GetRegisters(image), 8);
    float clocks[2] = {205.0f, 70.0f};
    EXPECT_EQ(r.pll->SetRegisters(reinterpret_cast<const uint8_t*>(clocks), 4), 0) << "short image";
    ASSERT_EQ(r.pll->SetRegisters(reinterpret_cast<const uint8_t*>(clocks), 8), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 205.0, 0.5);
    EXPECT_NEAR(r.rig.Board().agpMhz, 70.0, 0.5);
}

// The steps stay inside the chip's range whatever the last FSB was: a reading far outside it
// would otherwise take thousands of steps (or never end once 5 MHz is below a float's grain).
TEST(FsbSteps, StartAndTargetBeyondTheRangeCountAsItsNearerEnd) {
    struct Case {
        float from, to;
        size_t count;
        float first, last;
    };
    for (const Case& c : {Case{200, 222, 5, 205, 222}, Case{200, 180, 4, 195, 180}, Case{0, 250, 1, 250, 250},
                          Case{34000, 210, 38, 395, 210}, Case{1e30f, 210, 38, 395, 210}, Case{50, 112, 3, 105, 112},
                          Case{200, 900, 40, 205, 900}}) {
        const std::vector<float> steps = FsbSteps(c.from, c.to, 100, 400);
        ASSERT_EQ(steps.size(), c.count) << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(steps.front(), c.first);
        EXPECT_FLOAT_EQ(steps.back(), c.last);
    }
}

TEST(Nforce4IntelPll, AnFsbReadFarAboveTheRangeIsLeftInStepsFromTheTopOfIt) {
    // 2:0x44 with M 1 and N 511 over 266.67 MHz: 34 GHz, as no chipset runs.
    const nlohmann::json set = {
        {"0x44", "01 fc 07 c0"}, {"0x58", "01"}, {"0x60", "00 00 40 00"}, {"0x78", "03 20 00 00"}};
    ChipsetRig r(0x5000041, BoardWith(0x5000041, "00:00.2", {{"set", set}}));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_GT(r.pll->fsbMhz, 30000.0f);
    ASSERT_EQ(r.pll->SetFsb(210), 1);
    r.fsbChanges.clear();
    const int64_t start = r.rig.Board().Clock().NowNs();
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_LT((r.rig.Board().Clock().NowNs() - start) / 1e9, 3.0);
    ASSERT_FALSE(r.fsbChanges.empty());
    EXPECT_LE(r.fsbChanges.size(), 38u);
    EXPECT_LE(r.fsbChanges.front(), 400.0);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 210.0, 1.0);
}

TEST(Nforce4IntelPll, HeldPllsAreLoadedAndReleasedByTheFirstRead) {
    ChipsetRig r(0x5000041, Board(0x5000041));
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    CSimPciFunction* f2 = r.rig.Board().Pci().Find(0, 0, 2);
    CSimPciFunction* f3 = r.rig.Board().Pci().Find(0, 0, 3);
    EXPECT_EQ(f2->Byte(0x58) & 1, 0);
    EXPECT_EQ(f3->Byte(0x90) & 1, 0);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 133.33, 0.01);
    ASSERT_EQ(r.pll->SetPcie(110), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().pcieMhz, 110.0, 0.5);
    EXPECT_EQ(f3->Dword(0x84) >> 20, 0xC1Eu);
}

}  // namespace
