// South-bridge identification: names, the SMBus function hidden by firmware made visible for
// detection and hidden again at exit.
#include <gtest/gtest.h>

#include "hw/failure_cause.h"
#include "pci_rig.h"
#include "test_models.h"

namespace {

using nlohmann::json;

// Runs south-bridge identification on simulated boards and checks both the chipset object and the
// simulated registers behind it. A test takes a built-in board document or builds a small one,
// edits entries, makes a CPciRig from it and calls Identify, which enumerates the bus before the
// chipset reads it. RestoreHiddenFunctions then plays the part of program exit, and the registers
// must read as they did before. Boards that name a test model can only be built after
// RegisterTestModels, so this fixture registers the models once per suite, and IchGenerations
// inherits that step.
class SouthBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestModels(); }
};

TEST_F(SouthBridge, HiddenIch5SmbusIsShownEnumeratedAndHiddenAgainAtExit) {
    CPciRig rig(LoadBuiltInBoard("default"));
    // These are references into the simulated board, so later reads through them show what
    // identification and restoring did to the hardware, not a snapshot.
    CSimPciFunction& lpc = rig.Function(0, 31, 0);
    CSimPciFunction& smbus = rig.Function(0, 31, 3);
    ASSERT_FALSE(smbus.Visible());
    ASSERT_TRUE(lpc.Byte(0xF2) & 0x08);

    rig.Identify();
    const CSouthBridge& south = *rig.chipset->southBridge;
    EXPECT_STREQ(south.vendorName, "Intel");
    EXPECT_STREQ(south.modelName, "82801EB (ICH5)");
    EXPECT_EQ(south.hiddenState, kSmbusMadeVisible);
    // Bit 3 is the disable bit of the SMBus function: 0x48 with it cleared is 0x40, and function
    // 00:1f.3 then answers.
    EXPECT_EQ(lpc.Byte(0xF2) & 0x08, 0);
    EXPECT_TRUE(smbus.Visible());
    // The function was hidden when Identify first enumerated the bus, so an index here proves that
    // the list was built again after the bit was cleared.
    const int index = rig.IndexOf(0, 31, 3);
    ASSERT_GE(index, 0);
    EXPECT_EQ(rig.bus.devices[index].deviceId, 0x24D3);

    rig.chipset->RestoreHiddenFunctions();
    EXPECT_EQ(lpc.Byte(0xF2), 0x48) << "bit 3 set again, the other bits as they were";
    EXPECT_FALSE(smbus.Visible());
}

TEST_F(SouthBridge, VisibleIch5rSmbusIsNeverWritten) {
    json board = LoadBuiltInBoard("i875p");
    // Swaps in the bridge that counts configuration writes. If the entry did not take this model,
    // the reference cast below would throw.
    Entry(board, "00:1f.0")["model"] = "test-counting-lpc";
    CPciRig rig(board);
    auto& lpc = dynamic_cast<CCountingLpcBridge&>(rig.Function(0, 31, 0));
    rig.Identify();
    EXPECT_STREQ(rig.chipset->southBridge->modelName, "82801ER (ICH5R)");
    EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusNeverHidden);
    EXPECT_GE(rig.IndexOf(0, 31, 3), 0);
    rig.chipset->RestoreHiddenFunctions();
    // The count covers identification and restoring together: a function that firmware left
    // visible must cost no write to the bridge, not even one that puts back the same value.
    EXPECT_EQ(lpc.writes, 0);
}

struct IchCase {
    const char* name;
    int lpcId;
    const char* model;
    // False where the function is made visible but the device list is not built again, so the
    // function answers on the bus while IndexOf still gives -1.
    bool enumeratesAgain;
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const IchCase& c, std::ostream* os) { *os << c.name; }

class IchGenerations : public SouthBridge, public ::testing::WithParamInterface<IchCase> {};

// Puts another device ID on the default board's LPC bridge, so a single board serves each ICH
// generation in the table.
TEST_P(IchGenerations, HiddenFunctionShownAndHiddenAgain) {
    const IchCase& c = GetParam();
    char id[8];
    // Configuration space is little-endian, so the low byte comes first: 0x24C0 becomes "c0 24",
    // to be stored from offset 0x02, the device ID.
    std::snprintf(id, sizeof(id), "%02x %02x", c.lpcId & 0xFF, c.lpcId >> 8);
    json board = LoadBuiltInBoard("default");
    Entry(board, "00:1f.0")["set"]["0x02"] = id;
    // The overflow device already visible: the north-bridge reader does not enumerate.
    Entry(board, "00:00.0")["set"] = {{"0xf4", "02"}};
    CPciRig rig(board);
    rig.Identify();
    EXPECT_STREQ(rig.chipset->southBridge->modelName, c.model);
    EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusMadeVisible);
    EXPECT_TRUE(rig.Function(0, 31, 3).Visible());
    // Compares two truths, so a row with false also fails if the function does turn up in the
    // list.
    EXPECT_EQ(rig.IndexOf(0, 31, 3) >= 0, c.enumeratesAgain);
    rig.chipset->RestoreHiddenFunctions();
    EXPECT_FALSE(rig.Function(0, 31, 3).Visible()) << "every function shown here is hidden again";
}

const IchCase kIchCases[] = {
    {"Ich", 0x2410, "82801AA (ICH)", false},
    {"Ich0", 0x2420, "82801AB (ICH0)", false},
    {"Ich2", 0x2440, "82801BA (ICH2)", true},
    {"Ich4", 0x24C0, "82801DB (ICH4)", true},
    {"Esb", 0x25A1, "6300ESB (ICH-S)", true},
    {"Ich6M", 0x2641, "82801FBM (ICH6-M)", true},
    {"Ich7", 0x27B8, "82801GB (ICH7)", true},
};

INSTANTIATE_TEST_SUITE_P(Intel, IchGenerations, ::testing::ValuesIn(kIchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SouthBridge, ChipsetRefusingTheChangeLeavesTheListAlone) {
    json board = LoadBuiltInBoard("default");
    Entry(board, "00:1f.0").erase("model");  // a bridge whose disable bits do not change
    // The hidden state is given in the function's own entry here, since the bridge no longer has
    // the model that ties it to the disable bit.
    Entry(board, "00:1f.3")["hidden"] = true;
    CPciRig rig(board);
    rig.Identify();
    // The write is read back: a bit that did not stay clear is reported as refused, and the cause
    // must name the bit, the register and the bridge address.
    EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusRefused);
    EXPECT_EQ(rig.IndexOf(0, 31, 3), -1);
    EXPECT_NE(LastFailureCause().find("bit 3 of configuration register 0xF2 of the south bridge at 00:1f.0 did not "
                                      "stay clear"),
              std::string::npos)
        << LastFailureCause();
    rig.chipset->RestoreHiddenFunctions();
    // Restoring after a refusal must leave the register at its first value, with bit 3 (0x08)
    // still set in 0x48.
    EXPECT_EQ(rig.Function(0, 31, 0).Byte(0xF2), 0x48);
}

TEST_F(SouthBridge, SisSmbusHiddenByBit28) {
    // Builds a two-function SiS board from the bytes of register 0x74 and a model name. The bytes
    // are little-endian, so "00 00 00 10" is 0x10000000, which is bit 28 alone.
    auto board = [](const char* value, const char* model) {
        json f = PciFunction("00:02.0", 0x1039, 0x0962, kIsa, 0, 0x80, {{"0x74", value}});
        f["model"] = model;
        return BoardOf(json::array({PciFunction("00:00.0", 0x1039, 0x0648, 0x0600), f}));
    };
    {
        CPciRig rig(board("00 00 00 10", "test-writable"));
        rig.Identify();
        EXPECT_STREQ(rig.chipset->southBridge->vendorName, "SiS");
        EXPECT_STREQ(rig.chipset->southBridge->modelName, "962");
        EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusMadeVisible);
        EXPECT_EQ(rig.Function(0, 2, 0).Dword(0x74), 0u);
        rig.chipset->RestoreHiddenFunctions();
        EXPECT_EQ(rig.Function(0, 2, 0).Dword(0x74), 0x10000000u);
    }
    {
        // Bit 28 is clear from the start. Restoring must not set it, or a function the firmware
        // left visible would vanish at exit.
        CPciRig rig(board("00 00 00 00", "test-writable"));
        rig.Identify();
        EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusNeverHidden);
        rig.chipset->RestoreHiddenFunctions();
        EXPECT_EQ(rig.Function(0, 2, 0).Dword(0x74), 0u) << "a function visible before the run stays visible";
    }
    {
        // Same register value as in the first block, but the generic model does not keep the
        // change, so the outcome moves from made visible to refused.
        CPciRig rig(board("00 00 00 10", "generic"));
        rig.Identify();
        EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusRefused);
    }
}

struct SouthNameCase {
    const char* name;
    json functions;
    const char* vendorName;
    const char* modelName;
    // The power-management I/O base, or -1 when none is found.
    int pmIoBase;
};

void PrintTo(const SouthNameCase& c, std::ostream* os) { *os << c.name; }

// Uses the plain parameter fixture because these boards name no test model, so nothing has to be
// registered first.
class SouthBridgeNames : public ::testing::TestWithParam<SouthNameCase> {};

TEST_P(SouthBridgeNames, NamedByVendorAndDevice) {
    const SouthNameCase& c = GetParam();
    CPciRig rig(BoardOf(c.functions));
    rig.Identify();
    const CSouthBridge& south = *rig.chipset->southBridge;
    EXPECT_STREQ(south.vendorName, c.vendorName);
    EXPECT_STREQ(south.modelName, c.modelName);
    EXPECT_EQ(south.pmIoBase, c.pmIoBase);
    EXPECT_EQ(south.hiddenState, kSmbusNeverHidden);
}

json Isa(int vendor, int device, json set = json::object()) {
    return PciFunction("00:11.0", vendor, device, kIsa, 0, 0x80, std::move(set));
}

// Register 0x88 holds the base with an enable flag in bit 0: "01 e4 00 00" reads as 0xE401 and
// gives 0xE400, while "00 e4 00 00" has the flag clear and gives -1. IDs without a name become
// "ID" and the hexadecimal number without leading zeros, so device 0x0001 is "ID1".
const SouthNameCase kSouthNames[] = {
    {"Vt8233PowerManagementBase", json::array({Isa(0x1106, 0x3074, {{"0x88", "01 e4 00 00"}})}), "VIA", "VT8233", 0xE400},
    {"Vt8233BaseNotEnabled", json::array({Isa(0x1106, 0x3074, {{"0x88", "00 e4 00 00"}})}), "VIA", "VT8233", -1},
    {"Vt8237", json::array({Isa(0x1106, 0x3227)}), "VIA", "VT8237", -1},
    {"Nforce2McpT", json::array({Isa(0x10DE, 0x0060), PciFunction("00:05.0", 0x10DE, 0x006B, 0x0401)}), "nVidia",
     "nForce2 MCP-T", -1},
    {"Nforce2Mcp", json::array({Isa(0x10DE, 0x0080)}), "nVidia", "nForce2 MCP", -1},
    {"AliSecondVendorId", json::array({Isa(0x10B9, 0x1563)}), "ALI", "M1563", -1},
    {"Amd8111", json::array({Isa(0x1022, 0x7468)}), "AMD", "AMD-8111", -1},
    {"Osb4", json::array({Isa(0x1166, 0x0200)}), "ServerWorks", "OSB4", -1},
    {"Piix4", json::array({Isa(0x8086, 0x7110)}), "Intel", "82371 (PIIX4)", -1},
    {"IntelDeviceMissing", json::array({Isa(0x8086, 0x1234)}), "Intel", "ID1234", -1},
    {"UnknownVendor", json::array({Isa(0x1234, 0x0001)}), "ID1234", "ID1", -1},
};

INSTANTIATE_TEST_SUITE_P(Vendors, SouthBridgeNames, ::testing::ValuesIn(kSouthNames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
