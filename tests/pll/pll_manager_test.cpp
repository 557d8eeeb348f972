// CPllManager on simulated boards: the chip factory, reaching the chip directly or through
// the multiplexer (and putting the multiplexer back), and the log sections.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "pll/pll_factory.h"
#include "pll/pll_ics952607.h"
#include "pll/pll_manager.h"
#include "smbus_rig.h"

namespace {

// A log the manager writes into, read back as text.
class CLogText {
public:
    CLogText() : file(std::tmpfile()) {}
    ~CLogText() { std::fclose(file); }
    std::string Text() {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
        std::fseek(file, 0, SEEK_END);
        return text;
    }
    FILE* file;
};

std::string DumpOf(const CIcs952607Chip& chip, int count) {
    std::string indexes, bytes;
    char cell[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof(cell), "%02d ", i);
        indexes += cell;
        std::snprintf(cell, sizeof(cell), "%02X ", chip.Register(i));
        bytes += cell;
    }
    return indexes + "\n" + bytes + "\n";
}

class PllManager : public ::testing::Test {
protected:
    void Start(const nlohmann::json& devices, PllChipId id = 0x1952607) {
        // One board at a time: its OS layer is in force while it lives.
        manager.reset();
        rig.reset();
        rig = std::make_unique<CSmbusRig>(devices);
        ASSERT_TRUE(rig->detected);
        manager = std::make_unique<CPllManager>(rig->pciBus.get(), rig->smbus.get());
        manager->chipId = id;
        manager->cpuBusMhz = 199.5f;
    }
    std::unique_ptr<CSmbusRig> rig;
    std::unique_ptr<CPllManager> manager;
};

TEST_F(PllManager, ChipAnsweringAtOnceLeavesTheMultiplexerAlone) {
    // A multiplexer on the board, but the chip is on the main branch.
    nlohmann::json devices = ChipOnTheBus();
    devices.push_back(BehindTheMux(nlohmann::json::array())[0]);
    Start(devices);
    ASSERT_EQ(manager->Initialize(), 1);
    EXPECT_EQ(manager->muxSwitched, 0);
    EXPECT_NE(dynamic_cast<CPllIcs952607*>(manager->pll), nullptr);
    EXPECT_EQ(manager->pll->smbus, rig->smbus.get());
    EXPECT_FLOAT_EQ(manager->pll->fsbMhz, 199.5f);
    manager->Close();
    EXPECT_EQ(rig->Mux().Accesses(), 0);
    EXPECT_EQ(manager->savedMuxBank, 0xFF);
    EXPECT_EQ(manager->savedMuxSwitch, 0xFF);
}

struct MuxCase {
    const char* name;
    nlohmann::json mux;  // power-on registers of the multiplexer
    uint8_t bank;
    uint8_t switchValue;
};
void PrintTo(const MuxCase& c, std::ostream* os) { *os << c.name; }

class PllManagerMux : public PllManager, public ::testing::WithParamInterface<MuxCase> {};

TEST_P(PllManagerMux, SwitchesToReachTheChipAndRestoresAtClose) {
    const MuxCase& c = GetParam();
    Start(BehindTheMux(ChipOnTheBus(), c.mux));
    ASSERT_EQ(manager->Initialize(), 1);
    EXPECT_EQ(manager->muxSwitched, 1);
    EXPECT_EQ(manager->savedMuxBank, c.bank);
    EXPECT_EQ(manager->savedMuxSwitch, c.switchValue);
    CSmbusMux& mux = rig->Mux();
    EXPECT_EQ(mux.Bank(), 0x03);
    EXPECT_EQ(mux.BankedRegister(3, 0x84), c.switchValue == 0 ? 1 : 0);
    EXPECT_TRUE(mux.Connected());

    // The multiplexer stays switched for the whole run.
    ASSERT_EQ(manager->ReadChip(), 1);
    ASSERT_EQ(manager->pll->SetFsb(210.0f), 1);
    ASSERT_EQ(manager->WriteChip(), 1);
    EXPECT_NEAR(rig->Board().FsbMhz(), 209.8508, 1e-3);

    // The switch goes back in its own bank, then the bank register.
    manager->Close();
    EXPECT_EQ(mux.BankedRegister(3, 0x84), c.switchValue);
    EXPECT_EQ(mux.Bank(), c.bank);
    EXPECT_FALSE(mux.Connected());
    EXPECT_EQ(manager->muxSwitched, 1);
    EXPECT_NEAR(rig->Board().FsbMhz(), 209.8508, 1e-3);  // the chip keeps its clock
}

INSTANTIATE_TEST_SUITE_P(
    PllManager, PllManagerMux,
    ::testing::Values(MuxCase{"PowerOnZero", nlohmann::json::object(), 0x00, 0x00},
                      // A board whose branch is selected by a clear bit, with other bits set.
                      MuxCase{"InvertedBranch", {{"bank", "0x80"}, {"switch", "0x41"}, {"branchBit", 0}}, 0x80, 0x41}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PllManager, ChipNowhereRestoresTheMultiplexerAndFails) {
    Start(BehindTheMux(nlohmann::json::array(), {{"bank", "0x80"}}));
    EXPECT_EQ(manager->Initialize(), 0);
    EXPECT_EQ(manager->muxSwitched, 0);
    EXPECT_NE(manager->pll, nullptr);  // the chip object stays
    CSmbusMux& mux = rig->Mux();
    EXPECT_EQ(mux.Bank(), 0x80);
    EXPECT_EQ(mux.BankedRegister(3, 0x84), 0x00);
    const int accesses = mux.Accesses();
    manager->Close();
    EXPECT_EQ(mux.Accesses(), accesses);  // nothing left to restore
}

TEST_F(PllManager, NoChipAndNoMultiplexerFails) {
    Start(nlohmann::json::array());
    EXPECT_EQ(manager->Initialize(), 0);
    EXPECT_EQ(manager->ReadChip(), 0);
}

TEST_F(PllManager, UnknownIdIsProbedAndDrivenAsAPlainChip) {
    Start(ChipOnTheBus(), 0);
    ASSERT_EQ(manager->Initialize(), 1);
    ASSERT_NE(manager->pll, nullptr);
    EXPECT_EQ(dynamic_cast<CPllIcs952607*>(manager->pll), nullptr);
    EXPECT_FLOAT_EQ(manager->pll->fsbMhz, 199.5f);
    EXPECT_EQ(manager->ReadChip(), 1);
    EXPECT_EQ(manager->WriteChip(), 0);
    EXPECT_FLOAT_EQ(manager->pll->fsbMhz, 199.5f);

    // Without the chip the probe fails for it like for any SMBus chip.
    Start(nlohmann::json::array(), 0);
    EXPECT_EQ(manager->Initialize(), 0);
}

TEST_F(PllManager, ChipsetPllSkipsTheSmbus) {
    // Nothing at 0x69 and no multiplexer on the nForce3 board: a chip reached through PCI
    // space does not care.
    CSimRig nforce3(LoadBuiltInBoard("pll-0x5000030"));
    CPciBus bus(&nforce3.Driver());
    bus.Enumerate();
    CSmbus smbus(&bus);
    ASSERT_TRUE(smbus.Detect());
    CPllManager chipset(&bus, &smbus);
    chipset.chipId = 0x5000030;
    chipset.cpuBusMhz = 199.5f;
    ASSERT_EQ(chipset.Initialize(), 1);
    EXPECT_EQ(chipset.pll->smbus, nullptr);
    EXPECT_EQ(chipset.pll->pciBus, &bus);
    EXPECT_FLOAT_EQ(chipset.pll->fsbMhz, 199.5f);
}

TEST_F(PllManager, ChipsetPllOnABoardWithoutItsBlocksDoesNotStart) {
    // The i865 board's 0:1.0 is its AGP bridge: no PLL block base there.
    Start(nlohmann::json::array(), 0x5000030);
    EXPECT_EQ(manager->Initialize(), 0);
}

TEST_F(PllManager, LogsTitleReadAndWriteSections) {
    Start(ChipOnTheBus());
    CLogText log;
    manager->SetLog(log.file);
    ASSERT_EQ(manager->Initialize(), 1);
    EXPECT_EQ(log.Text(), "PLL read/write data\n-------------------\n\n");
    ASSERT_EQ(manager->ReadChip(), 1);
    const std::string read = "[Read]\n" + DumpOf(rig->Chip(), 25) + "\n";
    EXPECT_EQ(log.Text(), "PLL read/write data\n-------------------\n\n" + read);
    ASSERT_EQ(manager->WriteChip(), 1);
    // The write section shows the image as sent: the control bit set.
    EXPECT_TRUE(rig->Chip().Programmed());
    EXPECT_EQ(log.Text(), "PLL read/write data\n-------------------\n\n" + read + "[Write]\n" + DumpOf(rig->Chip(), 25) + "\n");
}

TEST_F(PllManager, LogsFailuresToo) {
    Start(ChipOnTheBus());
    CLogText log;
    manager->SetLog(log.file);
    ASSERT_EQ(manager->Initialize(), 1);
    ASSERT_EQ(manager->ReadChip(), 1);
    const std::string before = log.Text();
    // The chip stops answering.
    rig->Board().Smbus().Detach(0x69);
    EXPECT_EQ(manager->ReadChip(), 0);
    EXPECT_EQ(log.Text(), before + "PLL read error\n");
    // A failed write is logged with the image it tried to send (the last one read).
    EXPECT_EQ(manager->WriteChip(), 0);
    const std::string text = log.Text();
    EXPECT_EQ(text.substr(0, before.size() + 15), before + "PLL read error\n");
    EXPECT_EQ(text.substr(before.size() + 15, 8), "[Write]\n");
}

TEST_F(PllManager, LoggingOffWritesNothing) {
    Start(ChipOnTheBus());
    CLogText log;
    manager->SetLog(log.file);
    manager->SetLog(nullptr);
    EXPECT_EQ(manager->logging, 0);
    ASSERT_EQ(manager->Initialize(), 1);
    ASSERT_EQ(manager->ReadChip(), 1);
    ASSERT_EQ(manager->WriteChip(), 1);
    rig->Board().Smbus().Detach(0x69);
    EXPECT_EQ(manager->ReadChip(), 0);
    EXPECT_EQ(log.Text(), "");
}

TEST(PllManagerLifecycle, NothingToDoBeforeInitialize) {
    CPllManager manager(nullptr, nullptr);
    EXPECT_EQ(manager.chipId, 0u);
    EXPECT_EQ(manager.pll, nullptr);
    EXPECT_EQ(manager.savedMuxBank, 0xFF);
    EXPECT_EQ(manager.savedMuxSwitch, 0xFF);
    EXPECT_FLOAT_EQ(manager.cpuBusMhz, 0.0f);
    EXPECT_EQ(manager.ReadChip(), 0);
    EXPECT_EQ(manager.WriteChip(), 0);
    manager.Close();
}

// Properties every row of the chip table keeps, so a new row is checked without being listed.
TEST(PllFactory, EveryRowIsOneChipOfItsIdBusAndClass) {
    ASSERT_GE(PllChipsEnd() - PllChipsBegin(), 30);
    for (const PllChipRow* row = PllChipsBegin(); row != PllChipsEnd(); ++row) {
        SCOPED_TRACE(row->part);
        EXPECT_EQ(FindPllChip(row->id), row) << "ids are unique";
        if (row != PllChipsBegin()) {
            EXPECT_LT(row[-1].id, row->id) << "rows in id order";
        }
        // The part spells the id: its last six characters are the id's part-number digits.
        char digits[8];
        std::snprintf(digits, sizeof(digits), "%06X", row->id & 0xFFFFFFu);
        const std::string part = row->part;
        ASSERT_GE(part.size(), 6u);
        EXPECT_EQ(part.substr(part.size() - 6), digits);
        if (row->Family() == 1) {
            EXPECT_EQ(part.rfind("ICS", 0), 0u) << "family 1 is ICS";
        }
        EXPECT_EQ(row->bus, row->Family() == 5 ? PllBus::Pci : PllBus::Smbus) << "family 5 sits in the chipset";
        EXPECT_EQ(PllBusOf(row->id), row->bus);
        std::unique_ptr<CPll> pll(CreatePll(row->id));
        ASSERT_NE(pll, nullptr) << "every row constructs";
        int status = 0;
        const CPll& made = *pll;
        std::unique_ptr<char, void (*)(void*)> built(abi::__cxa_demangle(typeid(made).name(), nullptr, nullptr, &status),
                                                     std::free);
        ASSERT_EQ(status, 0);
        EXPECT_STREQ(built.get(), row->className) << "the class the row names is the one it builds";
    }
    EXPECT_NE(dynamic_cast<CPllIcs952607*>(std::unique_ptr<CPll>(CreatePll(0x1952607)).get()), nullptr);
    for (PllChipId id : {0u, 0x1952608u, 0x5000021u, 0xFFFFFFFFu}) {
        EXPECT_EQ(FindPllChip(id), nullptr);
        EXPECT_EQ(PllBusOf(id), PllBus::Smbus);
        std::unique_ptr<CPll> pll(CreatePll(id));
        EXPECT_NE(pll, nullptr);
    }
}

}  // namespace
