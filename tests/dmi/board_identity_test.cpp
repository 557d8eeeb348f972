// What the SMBIOS table gives the rest of the program at start-up: the board lines of the
// log, and the multiplier when the processor code found none.
#include <gtest/gtest.h>

#include "app/system.h"
#include "dmi_test_util.h"
#include "sim/json_util.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

const std::string kTitle = "Pulsmark ICS952607 log file\n---------------------------\n\n";
const std::string kPllTitle = "PLL read/write data\n";

json BoardWithTable(const std::vector<uint8_t>& table) {
    json board = LoadBuiltInBoard("default");
    board["firmware"] = {{"table", HexBytes(table.data(), table.size())}};
    return board;
}

json BoardWithoutFirmware() {
    json board = LoadBuiltInBoard("default");
    board.erase("firmware");
    return board;
}

std::vector<uint8_t> Baseboard(int manufacturer, int product, const std::vector<std::string>& strings) {
    return Structure(2, {static_cast<uint8_t>(manufacturer), static_cast<uint8_t>(product), 0, 0}, strings);
}

// The part of the log between its title and the PLL section.
std::string BoardPart(const json& board) {
    const std::string dir = MakeTempDir();
    AppRunOptions options;
    options.dialog = [] {};
    AppRun run = RunApp(board, {"-log=" + dir + "/pm.log"}, options);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front().text;
    const std::string log = ReadWholeFile(dir + "/pm.log");
    EXPECT_EQ(log.substr(0, kTitle.size()), kTitle) << log;
    const size_t pll = log.find(kPllTitle);
    if (log.size() < kTitle.size() || pll == std::string::npos) return "<no PLL section in: " + log + ">";
    return log.substr(kTitle.size(), pll - kTitle.size());
}

TEST(BoardIdentity, LogLinesFromTheFirstBaseboard) {
    struct {
        const char* name;
        json board;
        std::string expected;
    } cases[] = {
        {"DefaultBoard", LoadBuiltInBoard("default"),
         "Motherboard Vendor : ASUSTeK Computer INC.\nMotherboard Model  : P4P800\n\n"},
        {"NoManufacturerString", BoardWithTable(Baseboard(0, 1, {"ACME Board"})),
         "Motherboard Vendor : unknown\nMotherboard Model  : ACME Board\n\n"},
        {"BlanksAndQuotesOnly", BoardWithTable(Baseboard(1, 2, {"   ", "\"\""})),
         "Motherboard Vendor : unknown\nMotherboard Model  : unknown\n\n"},
        {"OnlyTheFirstOfTwo",
         BoardWithTable(Concat({Baseboard(1, 2, {"  ACME  ", "One"}), Baseboard(1, 2, {"Other", "Two"})})),
         "Motherboard Vendor : ACME\nMotherboard Model  : One\n\n"},
        {"NoBaseboard", BoardWithTable(Structure(0, std::vector<uint8_t>(15, 0))), "\n"},
        {"NoFirmwareTable", BoardWithoutFirmware(), "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(BoardPart(c.board), c.expected) << c.name;
}

// The system object of one program run on a board, through detection.
class CDetectedSystem {
public:
    explicit CDetectedSystem(const json& board) : rig(board) {
        system = std::make_unique<CSystem>();
        if (!system->driver->Load(nullptr, "pm", "pm", 0)) throw std::runtime_error("driver did not load");
        initialized = system->Initialize();
    }
    ~CDetectedSystem() {
        system->CloseHardware();
        system->driver->Unload();
    }
    const CpuRecord& Cpu() const { return system->cpu->records[system->cpu->selected]; }

    CSimRig rig;
    std::unique_ptr<CSystem> system;
    int initialized = 0;
};

// The default board, its processor's clock register (the multiplier source on this part)
// reading a ratio field of 0 when asked, and the processor structure stating speed and clock.
json BoardWithProcessorStructure(bool ratioRegister, int currentSpeed, int externalClock) {
    json board = LoadBuiltInBoard("default");
    if (!ratioRegister) board["processors"][0]["msr"] = {{"0000002C", "0x0012000E"}};
    std::vector<uint8_t> area(0x1A - 4, 0);
    PutWord(area, 18 - 4, externalClock);
    PutWord(area, 22 - 4, currentSpeed);
    board["firmware"] = {{"table", HexBytes(Structure(4, area).data(), Structure(4, area).size())}};
    return board;
}

TEST(BoardIdentity, MultiplierFallbackFromTheProcessorStructure) {
    struct {
        const char* name;
        json board;
        float multiplier;
        float busMhz;  // -1: not checked
    } cases[] = {
        // The firmware's view (2400 / 200) wins only when the processor code found nothing.
        {"NoRatioRegister", BoardWithProcessorStructure(false, 2400, 200), 12.0f, 2800.0f / 12.0f},
        {"RatioRegisterWins", BoardWithProcessorStructure(true, 2400, 200), 14.0f, 200.0f},
        {"StructureWithoutClock", BoardWithProcessorStructure(false, 2400, 0), -1.0f, -1.0f},
    };
    for (const auto& c : cases) {
        CDetectedSystem detected(c.board);
        ASSERT_EQ(detected.initialized, 1) << c.name;
        EXPECT_FLOAT_EQ(detected.Cpu().multiplier, c.multiplier) << c.name;
        if (c.busMhz > 0) {
            EXPECT_NEAR(detected.Cpu().busClockMhz, c.busMhz, c.busMhz * 0.002) << c.name;
        }
    }
}

}  // namespace
