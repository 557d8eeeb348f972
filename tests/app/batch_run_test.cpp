// Batch mode and the PLL log sections on the simulated board: which entries of a parameter file
// reach the chip, how often it is read and written, what the board runs at afterwards, and that
// the board keeps the new clocks for the next run.
#include <gtest/gtest.h>

#include <fstream>

#include "app/main_app.h"
#include "app/system.h"
#include "sim/ics952607_chip.h"
#include "sim/smbus_mux.h"
#include "support/test_support.h"

namespace {

nlohmann::json Chip(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json chip = {{"address", "0x69"}, {"model", "ics952607"}};
    chip.update(extra);
    return chip;
}

nlohmann::json BoardWith(const nlohmann::json& devices) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["smbus"] = {{"devices", devices}};
    return board;
}

// The chip of the AGP PLL: mode 1, M 10, N 42 on the 16 MHz reference.
nlohmann::json AgpPllChip() { return Chip({{"registers", "ff ff ff 7f ff 2a 2a"}}); }

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One program's system object on a simulated board, as start-up builds it, with a log so the
// reads and writes of the chip can be counted.
class BatchSystem {
public:
    explicit BatchSystem(const nlohmann::json& devices) : rig(BoardWith(devices)), directory(MakeTempDir()) {
        logPath = directory + "/pm.log";
        system = std::make_unique<CSystem>();
        if (!system->driver->Load(nullptr, "pm", "pm", 0)) throw std::runtime_error("driver did not load");
        system->OpenLog(logPath.c_str());
        initialized = system->Initialize();
    }
    ~BatchSystem() {
        system->CloseHardware();
        system->driver->Unload();
        system->CloseLog();
    }
    int Apply(const std::string& params) {
        std::string path = WriteTextFile(directory, "params.txt", params);
        if (!system->ReadParamFile(path.c_str())) return -1;
        return system->RunBatch();
    }
    std::string Log() {
        std::fflush(system->logFile);
        return ReadWholeFile(logPath);
    }
    CSimBoard& Board() { return rig.Board(); }
    CIcs952607Chip& ChipModel() {
        CSmbusSegment& bus = rig.Board().Smbus();
        if (auto* chip = dynamic_cast<CIcs952607Chip*>(bus.DeviceAt(0x69))) return *chip;
        if (auto* mux = dynamic_cast<CSmbusMux*>(bus.DeviceAt(0x2D)))
            if (auto* chip = dynamic_cast<CIcs952607Chip*>(mux->BranchDevice(0x69))) return *chip;
        throw std::runtime_error("no clock chip");
    }

    CSimRig rig;
    std::string directory;
    std::string logPath;
    std::unique_ptr<CSystem> system;
    int initialized = 0;
};

struct BatchCase {
    const char* name;
    std::string params;
    nlohmann::json chip;
    int writes;
    double fsbMhz;  // what the board runs at afterwards
    double agpMhz;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

std::string Params(std::initializer_list<std::string> lines) {
    std::string text = "[PM-ICS952607]\n";
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

class BatchCases : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchCases, ApplyFsbAndAgpEntriesOneWriteEach) {
    const BatchCase& c = GetParam();
    BatchSystem batch(nlohmann::json::array({c.chip}));
    ASSERT_EQ(batch.initialized, 1);
    EXPECT_EQ(batch.Apply(c.params), 1);
    const std::string log = batch.Log();
    EXPECT_EQ(Count(log, "[Read]\n"), 1) << log;
    EXPECT_EQ(Count(log, "[Write]\n"), c.writes) << log;
    int blockWrites = 0;
    for (const auto& t : batch.ChipModel().Transfers()) blockWrites += !t.read && t.bytes == 25;
    EXPECT_EQ(blockWrites, c.writes);
    EXPECT_NEAR(batch.Board().FsbMhz(), c.fsbMhz, 1e-3);
    EXPECT_NEAR(batch.Board().agpMhz, c.agpMhz, 1e-3);
    EXPECT_NEAR(batch.Board().pciMhz, c.agpMhz / 2, 1e-3);
    // The raised priority is given back.
    EXPECT_EQ(Os().GetPriorityClass(), NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(Os().GetThreadPriority(), THREAD_PRIORITY_NORMAL);
}

std::string ElevenFsbEntries() {
    std::string text = "[PM-ICS952607]\n";
    for (int i = 201; i <= 210; ++i) text += "FSB = " + std::to_string(i) + "\n";
    return text + "FSB = 250\n";
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchCases,
    ::testing::Values(
        BatchCase{"HeaderOnly", Params({}), Chip(), 0, 200.0, 66.67},
        // Both writes carry the last value of the kind.
        BatchCase{"TwoFsbEntries", Params({"FSB = 200", "FSB = 210"}), Chip(), 2, 209.8508, 69.9503},
        BatchCase{"ZeroAndNegativeNotApplied", Params({"FSB = 0", "AGP = -5", "FSB=-1"}), Chip(), 0, 200.0, 66.67},
        BatchCase{"OtherKindsNotApplied", Params({"PCIE = 100", "VID = 1.5", "FID = 14"}), Chip(), 0, 200.0, 66.67},
        // In mode 0 the AGP entry is written but moves nothing: the chip now runs its M / N.
        BatchCase{"AgpFollowsTheVcoInMode0", Params({"AGP = 75"}), Chip(), 1, 200.0568, 66.6856},
        BatchCase{"AgpPll", Params({"AGP = 75"}), AgpPllChip(), 1, 200.0568, 74.6667},
        BatchCase{"FsbThenAgpPll", Params({"FSB = 250", "AGP = 75"}), AgpPllChip(), 2, 250.0568, 74.6667},
        // Too slow for the AGP PLL: its M and N stay as they were.
        BatchCase{"AgpWithoutASetting", Params({"AGP = 5"}), AgpPllChip(), 1, 200.0568, 66.6667},
        BatchCase{"TenEntriesAtMost", ElevenFsbEntries(), Chip(), 10, 209.8508, 69.9503},
        BatchCase{"ShortByteCountChip", Params({"FSB = 210"}), Chip({{"byteCount", 9}}), 1, 209.8508, 69.9503},
        BatchCase{"FsbClampedToTheChip", Params({"FSB = 900"}), Chip(), 1, 499.9431, 166.6477}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Batch, BothWritesOfAKindSendTheSameImage) {
    BatchSystem batch(nlohmann::json::array({Chip()}));
    ASSERT_EQ(batch.initialized, 1);
    ASSERT_EQ(batch.Apply(Params({"FSB = 200", "FSB = 210"})), 1);
    const std::string log = batch.Log();
    size_t first = log.find("[Write]\n");
    size_t second = log.find("[Write]\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    std::string a = log.substr(first, second - first);
    std::string b = log.substr(second);
    EXPECT_EQ(a, b);
    // Byte 10 with the control bit, M 6 with N bit 8, N 461.
    EXPECT_NE(a.find("80 86 CD "), std::string::npos) << a;
}

TEST(Batch, ChipBehindTheMultiplexerIsRestoredAtClose) {
    nlohmann::json mux = {{"address", "0x2d"}, {"model", "smbus-mux"}, {"devices", {Chip()}}};
    CSmbusMux* model = nullptr;
    {
        BatchSystem batch(nlohmann::json::array({mux}));
        ASSERT_EQ(batch.initialized, 1);
        ASSERT_EQ(batch.Apply(Params({"FSB = 210"})), 1);
        EXPECT_NEAR(batch.Board().FsbMhz(), 209.8508, 1e-3);
        model = dynamic_cast<CSmbusMux*>(batch.Board().Smbus().DeviceAt(0x2D));
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->Connected());
        batch.system->CloseHardware();
        EXPECT_FALSE(model->Connected());
        EXPECT_EQ(model->Bank(), 0x00);
        EXPECT_EQ(model->BankedRegister(3, 0x84), 0x00);
    }
}

// The whole program: -file= changes the chip, and the board keeps the new clock for the next run.
TEST(BatchScenario, FileRunProgramsTheChipAndTheNextRunSeesIt) {
    std::string dir = MakeTempDir();
    std::string params = WriteTextFile(dir, "oc.txt", Params({"FSB = 210", "AGP = 75"}));
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-file=" + params});
    EXPECT_TRUE(run.messages.empty()) << run.messages[0].text;
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.boardAfter["state"].contains("smbus@69")) << run.boardAfter["state"].dump();
    std::string registers = run.boardAfter["state"]["smbus@69"]["registers"];
    // Bytes 10 to 12: control bit, M 6 with N bit 8, N 461.
    EXPECT_EQ(registers.substr(30, 8), "80 86 cd") << registers;

    // Powered on again from the state, the board runs the programmed clocks.
    CSimRig next(run.boardAfter, run.directory);
    EXPECT_NEAR(next.Board().FsbMhz(), 209.8508, 1e-3);
    EXPECT_NEAR(next.Board().Processor(0)->CoreMhz(), 14 * 209.8508, 1e-2);

    // And the program reads them: a logged run with a dialog that presses "Get Values".
    AppRunOptions options;
    options.dialog = [] { g_system->ReadClocks(); };
    std::string logPath = dir + "/after.log";
    AppRun second = RunApp(run.boardAfter, {"-log=" + logPath}, options);
    EXPECT_TRUE(second.messages.empty());
    const std::string log = ReadWholeFile(logPath);
    size_t read = log.find("[Read]\n00 01 02 ");
    ASSERT_NE(read, std::string::npos) << log;
    EXPECT_NE(log.find("80 86 CD ", read), std::string::npos) << log;
}

TEST(BatchScenario, LogHoldsTitleBoardLinesAndOneSectionPerReadAndWrite) {
    std::string dir = MakeTempDir();
    AppRunOptions options;
    options.dialog = [] {
        g_system->ReadClocks();
        g_system->pllManager->pll->SetFsb(205.0f);
        g_system->WriteClocks();
        g_system->ReadClocks();
    };
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-log=" + dir + "/pm.log"}, options);
    EXPECT_TRUE(run.messages.empty());
    const std::string log = ReadWholeFile(dir + "/pm.log");
    const std::string title = "Pulsmark ICS952607 log file\n---------------------------\n\n";
    ASSERT_EQ(log.substr(0, title.size()), title) << log;
    size_t vendor = log.find("Motherboard Vendor : ");
    size_t model = log.find("Motherboard Model  : ");
    size_t pll = log.find("\n\nPLL read/write data\n-------------------\n\n[Read]\n");
    ASSERT_NE(vendor, std::string::npos) << log;
    EXPECT_LT(vendor, model);
    EXPECT_LT(model, pll);
    EXPECT_EQ(Count(log, "[Read]\n"), 2);
    EXPECT_EQ(Count(log, "[Write]\n"), 1);
    // Each section: the header, the index line, the byte line, an empty line.
    std::string indexes;
    for (int i = 0; i < 25; ++i) indexes += (i < 10 ? "0" : "") + std::to_string(i) + " ";
    EXPECT_EQ(Count(log, "]\n" + indexes + "\n"), 3);
    EXPECT_NE(run.boardAfter["state"]["smbus@69"]["registers"].get<std::string>().substr(30, 2), "00");
}

struct VariantCase {
    const char* file;
    const char* message;  // null: the batch run goes through
};
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.file; }

class BoardVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(BoardVariants, RunBatchModeAsTheirChipAllows) {
    nlohmann::json board;
    std::string error;
    const std::string directory = BoardsDirectory() + "/variants";
    ASSERT_TRUE(ReadBoardDocument(directory + "/" + GetParam().file, &board, &error)) << error;
    AbsolutizeBoardPaths(board, directory);
    std::string params = WriteTextFile(MakeTempDir(), "p.txt", Params({"FSB = 210"}));
    AppRun run = RunApp(board, {"-file=" + params});
    if (GetParam().message) {
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0].caption, "Puls Mark Error");
        EXPECT_EQ(run.messages[0].text, GetParam().message);
        return;
    }
    EXPECT_TRUE(run.messages.empty()) << run.messages[0].text;
    CSimRig next(run.boardAfter, directory);
    EXPECT_NEAR(next.Board().FsbMhz(), 209.8508, 1e-3);
    if (run.boardAfter["state"].contains("smbus@2d")) {
        // The multiplexer was put back at exit.
        auto* mux = dynamic_cast<CSmbusMux*>(next.Board().Smbus().DeviceAt(0x2D));
        ASSERT_NE(mux, nullptr);
        EXPECT_FALSE(mux->Connected());
        EXPECT_EQ(mux->Bank(), 0x00);
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, BoardVariants,
                         ::testing::Values(VariantCase{"short-byte-count.json", nullptr},
                                           VariantCase{"pll-behind-mux.json", nullptr},
                                           VariantCase{"no-clock-chip.json", "PLL interface not found"}));

}  // namespace
