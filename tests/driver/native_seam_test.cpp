// The native backend over the simulated board as the Linux kernel shows it: the program's
// configuration ports never reach the machine's except as whole mechanism-1 cycles for a
// function the kernel does not list, and every other port access reaches the machine once,
// at its width, exactly as the program asked.
#include <gtest/gtest.h>

#include "driver/native/native_hardware.h"
#include "sim/pci_host.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kEnable = 0x80000000u;
constexpr uint32_t Address(int bus, int device, int function, int reg) {
    return kEnable | bus << 16 | device << 11 | function << 8 | reg;
}

struct Rig {
    LoadedBoard loaded = BuildBoard(LoadBuiltInBoard("default"), BoardsDirectory(), CSimClock::Mode::Virtual);
    CSimMachine machine{*loaded.board};
    CNativeHardware hardware{machine};
    uint32_t In(uint16_t port, int size) {
        uint32_t v = 0;
        EXPECT_TRUE(hardware.PortIn(port, size, &v));
        return v;
    }
    void Out(uint16_t port, int size, uint32_t value) { EXPECT_TRUE(hardware.PortOut(port, size, value)); }
};

struct ConfigCase {
    const char* name;
    uint32_t address;   // what the program put in its address register
    bool out;
    uint16_t port;
    int size;
    uint32_t value;     // written, or expected
    int kernelAccesses; // through the configuration files
    bool mechanism1;    // the machine's own pair, as one whole cycle
};

const ConfigCase kConfigCases[] = {
    {"HostBridgeIds", Address(0, 0, 0, 0), false, 0xCFC, 4, 0x25708086, 1, false},
    {"DeviceIdWord", Address(0, 0, 0, 0), false, 0xCFE, 2, 0x2570, 1, false},
    {"ClassByte", Address(0, 0x1F, 0, 8), false, 0xCFF, 1, 0x06, 1, false},
    {"HiddenSmbusFunction", Address(0, 0x1F, 3, 0), false, 0xCFC, 4, 0xFFFFFFFF, 0, true},
    {"UnknownBus", Address(9, 0, 0, 0), false, 0xCFC, 4, 0xFFFFFFFF, 0, false},
    {"EnableClear", Address(0, 0, 0, 0) & ~kEnable, false, 0xCFC, 4, 0xFFFFFFFF, 0, false},
    {"MisalignedDword", Address(0, 0, 0, 0), false, 0xCFD, 4, 0xFFFFFFFF, 0, false},
    {"StraddlingWord", Address(0, 0, 0, 0), false, 0xCFF, 2, 0xFFFF, 0, false},
    {"MechanismTwoProbeCse", 0, false, 0xCF8, 1, 0xFF, 0, false},
    {"MechanismTwoProbeForward", 0, false, 0xCFA, 1, 0xFF, 0, false},
    // 0xCF9 is the south bridge's reset control: a stray byte there resets the machine.
    {"ResetControlByte", Address(0, 0, 0, 0), true, 0xCF9, 1, 0x06, 0, false},
    {"AddressWord", Address(0, 0, 0, 0), true, 0xCF8, 2, 0x0000, 0, false},
    {"DwordAcrossTheAddress", Address(0, 0, 0, 0), true, 0xCF6, 4, 0x06000000, 0, false},
    // The function-disable word: clearing it shows the SMBus function.
    {"LpcWordWrite", Address(0, 0x1F, 0, 0xF0), true, 0xCFE, 2, 0x0000, 1, false},
};

class NativeConfigPorts : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(NativeConfigPorts, ReachTheMachineOnlyThroughTheKernelOrAWholeCycle) {
    const ConfigCase& c = GetParam();
    Rig rig;
    const uint32_t machineAddress = rig.loaded.board->Pci().AddressRegister();
    rig.Out(0xCF8, 4, c.address);
    EXPECT_EQ(rig.In(0xCF8, 4), c.address & 0x80FFFFFCu);
    if (c.out) rig.Out(c.port, c.size, c.value);
    else EXPECT_EQ(rig.In(c.port, c.size), c.value);
    EXPECT_EQ(rig.machine.kernelConfigAccesses, c.kernelAccesses);
    std::vector<PortAccess> expected;
    if (c.mechanism1) {
        expected = {{false, 0xCF8, 4, machineAddress}, {true, 0xCF8, 4, c.address},
                    {false, c.port, c.size, c.value}, {true, 0xCF8, 4, machineAddress}};
    }
    EXPECT_EQ(rig.machine.ports, expected);
    if (c.kernelAccesses && c.out) {  // the write landed as the same write on the board's own pair does
        Rig direct;
        CSimBoard& board = *direct.loaded.board;
        const auto before = board.Pci().Find(0, 0x1F, 0)->config;
        board.PortOut(0xCF8, 4, c.address);
        board.PortOut(c.port, c.size, c.value);
        EXPECT_NE(board.Pci().Find(0, 0x1F, 0)->config, before);
        EXPECT_EQ(rig.loaded.board->Pci().Find(0, 0x1F, 0)->config, board.Pci().Find(0, 0x1F, 0)->config);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeConfigPorts, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Port requests as the program sent them, recorded at the border.
class CRequestTap : public CDeviceDriver {
public:
    CRequestTap(std::shared_ptr<CDeviceDriver> inner, std::vector<PortAccess>& log) : inner(std::move(inner)), log(log) {}
    BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                   DWORD* error) override {
        const BOOL ok = inner->IoControl(code, in, inSize, out, outSize, returned, error);
        // The NT port requests: read byte, word, dword, write byte, word, dword.
        const struct { DWORD code; bool out; int size; } kPorts[] = {
            {0x9C402404, false, 1}, {0x9C40240C, false, 2}, {0x9C402414, false, 4},
            {0x9C402408, true, 1},  {0x9C402410, true, 2},  {0x9C402418, true, 4},
        };
        const auto* words = static_cast<const uint32_t*>(in);
        for (const auto& p : kPorts) {
            if (p.code != code || !ok) continue;
            const uint32_t value = p.out ? words[1] : *static_cast<const uint32_t*>(out);
            log.push_back({p.out, static_cast<uint16_t>(words[0]), p.size, value});
        }
        return ok;
    }

private:
    std::shared_ptr<CDeviceDriver> inner;
    std::vector<PortAccess>& log;
};

bool ConfigPair(const PortAccess& a) { return CPciConfigPorts::Touches(a.port, a.size); }
// The timer the driver's own clock measurement runs on (no request carries those accesses).
bool MeasurementTimer(const PortAccess& a) { return a.port == 0x42 || a.port == 0x43 || a.port == 0x61; }

struct WholeRun {
    std::vector<PortAccess> requests;
    std::vector<PortAccess> machinePorts;
    std::vector<std::string> listed;
    int kernelAccesses = 0;
};

WholeRun RunRecorded(std::vector<std::string> args) {
    WholeRun w;
    AppRunOptions options;
    options.tapDriver = [&w](DriverLoader loader) {
        return [&w, loader](const std::string& path, DriverFlavor flavor) -> std::shared_ptr<CDeviceDriver> {
            return std::make_shared<CRequestTap>(loader(path, flavor), w.requests);
        };
    };
    AppRun run = RunAppNative(LoadBuiltInBoard("default"), std::move(args), options, [&w](CSimMachine& m) {
        w.machinePorts = m.ports;
        w.kernelAccesses = m.kernelConfigAccesses;
        w.listed = m.List("/sys/bus/pci/devices");
    });
    EXPECT_EQ(run.status, 0);
    return w;
}

class NativeWholeRun : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NativeWholeRun, NoAccessIsSplitAndOnlyWholeCyclesReachTheConfigurationPair) {
    std::vector<std::string> args = GetParam();
    std::string dir;
    if (args.empty()) {
        dir = MakeTempDir();
        args.push_back("-file=" + WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 204\n"));
    }
    const WholeRun w = RunRecorded(args);
    ASSERT_FALSE(w.requests.empty());

    // Every other port access reaches the machine once, at its width, in the program's order.
    std::vector<PortAccess> asked, reached;
    for (const PortAccess& a : w.requests)
        if (!ConfigPair(a) && !MeasurementTimer(a)) asked.push_back(a);
    for (const PortAccess& a : w.machinePorts)
        if (!ConfigPair(a) && !MeasurementTimer(a)) reached.push_back(a);
    EXPECT_EQ(reached, asked);
    for (const PortAccess& a : w.machinePorts)
        if (MeasurementTimer(a)) {
            EXPECT_EQ(a.size, 1);
        }

    // The configuration pair: whole mechanism-1 cycles, each for a function the kernel does not
    // list; everything else went through the kernel's files.
    EXPECT_GT(w.kernelAccesses, 0);
    int cycles = 0;
    for (size_t i = 0; i < w.machinePorts.size(); ++i) {
        if (!ConfigPair(w.machinePorts[i])) continue;
        ASSERT_LE(i + 4, w.machinePorts.size());
        const PortAccess* c = &w.machinePorts[i];
        EXPECT_EQ(c[0], (PortAccess{false, 0xCF8, 4, c[0].value}));
        EXPECT_TRUE(c[1].out && c[1].port == 0xCF8 && c[1].size == 4 && (c[1].value & kEnable));
        EXPECT_GE(c[2].port, 0xCFC);
        EXPECT_EQ(c[2].port % c[2].size, 0);
        EXPECT_LE(c[2].port + c[2].size, 0xD00);
        EXPECT_EQ(c[3], (PortAccess{true, 0xCF8, 4, c[0].value}));
        const uint32_t a = c[1].value;
        const std::string name = CSysfsPci::Name((a >> 16) & 0xFF, (a >> 11) & 0x1F, (a >> 8) & 7);
        EXPECT_EQ(std::count(w.listed.begin(), w.listed.end(), name), 0) << name;
        ++cycles;
        i += 3;
    }
    EXPECT_GT(cycles, 0);  // the hidden SMBus function was reached
}

INSTANTIATE_TEST_SUITE_P(Runs, NativeWholeRun,
                         ::testing::Values(std::vector<std::string>{"-report"}, std::vector<std::string>{}),
                         [](const auto& info) { return info.param.empty() ? "Batch" : "Report"; });

}  // namespace
