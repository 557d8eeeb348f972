// Where -hw cannot run, it says why in a sentence of its own and ends with a failure status
// before anything is written: shown on a fake tree of the kernel's files.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include "app/launcher.h"
#include "app/main_app.h"
#include "driver/native/native_checks.h"
#include "fake_sysfs.h"

namespace {

// An 865PE board's functions as the kernel lists them: the host bridge with its AGP driver,
// the LPC bridge, and the SMBus controller with no driver.
void Board(CFakeTree& tree) {
    tree.AddFunction("0000:00:00.0", 0x8086, 0x2570, 0x060000);
    // A driver bound to the host bridge must not cause a refusal: the Runs case leaves this board
    // unchanged and expects none.
    tree.BindDriver("0000:00:00.0", "agpgart-intel", "intel_agp");
    tree.AddFunction("0000:00:1f.0", 0x8086, 0x24D0, 0x060100);
    tree.AddFunction("0000:00:1f.3", 0x8086, 0x24D3, 0x0C0500);
}

// A change to the working board and the exact refusal it must lead to. A null message means no
// refusal is expected.
struct Case {
    const char* name;
    std::function<void(CFakeTree&, CFakeMachine&)> setUp;
    const char* message;  // empty: -hw may run
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Except for the last, each entry alters a board that could otherwise run. The entries with
// nullptr come close to a refusal without being one, and so guard against checks that are too
// broad.
const Case kCases[] = {
    {"NotX86", [](CFakeTree&, CFakeMachine& m) { m.machine = "aarch64"; },
     "-hw runs on x86 machines only; this one is aarch64"},
    {"NotRoot", [](CFakeTree&, CFakeMachine& m) { m.root = false; },
     "-hw needs root: run it as root (for example with sudo)"},
    {"LockedDown",
     [](CFakeTree& t, CFakeMachine& m) {
         // The same errno as in PortsRefused. Only the lockdown file, where the brackets mark the
         // active mode, tells the two apart and leads to a different message.
         m.portsError = EPERM;
         t.WriteFile("/sys/kernel/security/lockdown", "none [integrity] confidentiality\n");
     },
     "the kernel is locked down (integrity mode) and refuses direct port access (iopl); -hw cannot run under "
     "lockdown (booted with Secure Boot, or lockdown= on the kernel command line)"},
    {"PortsRefused", [](CFakeTree&, CFakeMachine& m) { m.portsError = EPERM; },
     "the kernel refused direct port access (iopl: Operation not permitted); the program needs the "
     "CAP_SYS_RAWIO capability, which a container or security module may withhold"},
    {"NoMsrModule", [](CFakeTree& t, CFakeMachine&) { t.Remove("/dev/cpu/0/msr"); },
     "/dev/cpu/0/msr is missing: the msr module is not loaded (load it with \"modprobe msr\")"},
    {"SmbusDriverBound",
     [](CFakeTree& t, CFakeMachine&) { t.BindDriver("0000:00:1f.3", "i801_smbus", "i2c_i801"); },
     "the SMBus controller 0000:00:1f.3 is in use by the kernel driver i801_smbus (module i2c_i801); release "
     "it first with \"modprobe -r i2c_i801\" or \"echo 0000:00:1f.3 > /sys/bus/pci/drivers/i801_smbus/unbind\", "
     "then start again"},
    {"BuiltInSmbusDriver", [](CFakeTree& t, CFakeMachine&) { t.BindDriver("0000:00:1f.3", "i801_smbus", ""); },
     "the SMBus controller 0000:00:1f.3 is in use by the kernel driver i801_smbus; release it first with "
     "\"echo 0000:00:1f.3 > /sys/bus/pci/drivers/i801_smbus/unbind\", then start again"},
    {"ClockChipOwned",
     [](CFakeTree& t, CFakeMachine&) {
         // The adapter hangs under 0000:00:1f.3, the controller Smbus accepts, so its client
         // 0-0069 counts as the clock chip's owner.
         t.AddI2cClient("0000:00:1f.3", 0, "SMBus I801 adapter at e800", 0x69, "clockgen");
     },
     "the kernel driver clockgen owns the clock chip's address 0x69 on the SMBus (client 0-0069); release it "
     "first with \"echo 0-0069 > /sys/bus/i2c/drivers/clockgen/unbind\", then start again"},
    {"ClockAddressOnAnotherBus",
     [](CFakeTree& t, CFakeMachine&) {
         // The same address 0x69, but on an adapter of a function that Smbus does not accept.
         t.AddFunction("0000:01:00.0", 0x10DE, 0x0322, 0x030000);
         t.AddI2cClient("0000:01:00.0", 2, "nvkm-0000:01:00.0-bus-0000", 0x69, "somechip");
     },
     nullptr},
    {"OtherAddressOnTheSmbus",
     [](CFakeTree& t, CFakeMachine&) { t.AddI2cClient("0000:00:1f.3", 0, "SMBus I801 adapter", 0x50, "ee1004"); },
     nullptr},
    {"Runs", [](CFakeTree&, CFakeMachine&) {}, nullptr},
};

// Tells NativeRefusal which PCI functions count as the SMBus controller; on this board that is
// 0000:00:1f.3 alone.
bool Smbus(uint16_t vendor, uint16_t device) { return vendor == 0x8086 && device == 0x24D3; }

class NativeRefusals : public ::testing::TestWithParam<Case> {};

TEST_P(NativeRefusals, SayWhyBeforeAnyWrite) {
    const Case& c = GetParam();
    CFakeTree tree;
    Board(tree);
    CFakeMachine machine(tree);
    c.setUp(tree, machine);
    // Taken after setUp, so the comparison at the end covers only what the checks and the program
    // do.
    const std::string configBefore = tree.Config("0000:00:1f.0") + tree.Config("0000:00:1f.3");
    // Where no refusal is expected, only the check is run; the whole program is not started on the
    // fake machine.
    if (!c.message) {
        EXPECT_EQ(NativeRefusal(machine, Smbus), "");
        return;
    }
    EXPECT_EQ(NativeRefusal(machine, Smbus), c.message);

    // The whole program: the message on stderr, a failure status, no port or file written.
    LaunchHooks hooks;
    // Makes the launcher use the fake machine, with its tree and recorded ports.
    hooks.machine = &machine;
    bool started = false;
    // Records whether the launcher got as far as preparing the system; a refusal has to come
    // before that.
    hooks.prepareOs = [&started](CLinuxOs&) { started = true; };
    // Drops what the direct check above may have recorded, so PortWrites counts the program's own
    // writes only.
    machine.ports.clear();
    testing::internal::CaptureStderr();
    const int status = RunPulsmark({"-hw", "-report"}, hooks);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, CMainApp::kFailed);
    // Compares the whole text, so any further output on stderr fails the test too.
    EXPECT_EQ(err, std::string("pulsmark: -hw: ") + c.message + "\n");
    EXPECT_FALSE(started);
    EXPECT_EQ(machine.PortWrites(), 0);
    EXPECT_EQ(tree.Config("0000:00:1f.0") + tree.Config("0000:00:1f.3"), configBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeRefusals, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativeRefusals, EachHasItsOwnMessage) {
    std::set<std::string> messages;
    int refusals = 0;
    for (const Case& c : kCases) {
        if (!c.message) continue;
        ++refusals;
        // The set drops duplicates: if two cases shared a message, its size would fall below the
        // count of refusals.
        messages.insert(c.message);
    }
    EXPECT_EQ(static_cast<int>(messages.size()), refusals);
}

TEST(NativeRefusals, NoPciDevicesVisible) {
    // Board is not called, so the tree has the devices directory but nothing in it: the empty half
    // of the message.
    CFakeTree tree;
    CFakeMachine machine(tree);
    EXPECT_EQ(NativeRefusal(machine, Smbus),
              "/sys/bus/pci/devices is missing or empty: the kernel's PCI devices are not visible (is sysfs "
              "mounted on /sys?)");
}

// Which controllers the launcher guards: those the program would drive.
TEST(NativeRefusals, TheProgramsOwnSmbusTable) {
    CFakeTree tree;
    Board(tree);
    tree.BindDriver("0000:00:1f.3", "i801_smbus", "i2c_i801");
    CFakeMachine machine(tree);
    LaunchHooks hooks;
    hooks.machine = &machine;
    testing::internal::CaptureStderr();
    // No predicate is passed here, so the program itself has to recognise the controller. Looking
    // for the driver's name is enough, as the full text is compared above.
    EXPECT_EQ(RunPulsmark({"-hw"}, hooks), CMainApp::kFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("i801_smbus"), std::string::npos);
}

}  // namespace
