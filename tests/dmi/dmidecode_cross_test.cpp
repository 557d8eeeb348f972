// The decoders against an outside reader: the same table bytes, written as a dmidecode
// binary dump, must give dmidecode the same board, processor speeds, memory devices and
// slots as our records.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "dmi/dmi_info.h"
#include "dmi_test_util.h"
#include "sim/json_util.h"
#include "sim/smbios_dump.h"
#include "support/test_support.h"

// Runs a board's SMBIOS table through CDmiInfo and through the dmidecode program, then compares
// the two results field by field. ReadBoth lets the program's reader fetch the table, wraps those
// bytes in a dump file, runs dmidecode on it and parses the printed text into DecodedEntry values.
// The Compare helpers then walk those entries in step with the linked lists in dmi, so ReadBoth
// has to run first and both sides must keep table order. Text, Trim, SizeMb and Number turn
// dmidecode's wording into the form our records use, with -1 for a value that is not known.
extern char** environ;

namespace {

constexpr const char* kDmidecode = "/usr/sbin/dmidecode";

// dmidecode's output, one entry per structure: its type and its "Key: Value" lines.
struct DecodedEntry {
    // Takes the number from the "DMI type" part of a "Handle" line, such as 17 for a memory
    // device.
    int type = -1;
    std::map<std::string, std::string> values;
};

// Runs dmidecode on a dump file (no shell: the path goes in as one argument).
bool RunDmidecode(const std::string& dumpPath, std::string* output) {
    // fds[0] is the end read here, fds[1] the end that becomes the child's standard output.
    // Standard error is not redirected, so dmidecode's complaints there do not reach output.
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string from = "--from-dump";
    char* argv[] = {const_cast<char*>(kDmidecode), from.data(), const_cast<char*>(dumpPath.c_str()), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, kDmidecode, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns an error number instead of setting errno, and no child exists in that
    // case, so there is nothing to wait for.
    if (spawned != 0) {
        ::close(fds[0]);
        return false;
    }
    // The pipe is drained before waitpid: a child blocked on a full pipe would not exit, and
    // waiting first would hang. The loop can end because the parent's copy of the write end is
    // already closed, so read returns 0 once the child is gone.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0) output->append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal counts as a failure too, not just a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A "Handle" line opens a new entry, and lines indented by exactly one tab fill it. Lines before
// the first handle, structure titles and items indented by two tabs are dropped. A key repeated
// within one structure keeps its last value.
std::vector<DecodedEntry> ParseDmidecode(const std::string& text) {
    std::vector<DecodedEntry> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int type = 0;
        // %*x reads the handle without storing it, so a full match returns 1: "Handle 0x0011, DMI
        // type 4, 26 bytes" gives type 4.
        if (line.rfind("Handle ", 0) == 0 && std::sscanf(line.c_str(), "Handle %*x, DMI type %d", &type) == 1) {
            entries.push_back({type, {}});
        } else if (!entries.empty() && line.size() > 1 && line[0] == '\t' && line[1] != '\t') {
            // The first colon splits the line, so a value may contain colons itself.
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            // The value starts after the colon and one blank. A heading that ends at its colon
            // would put the start past the end of the line, where substr throws, so it gets an
            // empty value.
            std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
            entries.back().values[line.substr(1, colon - 1)] = value;
        }
    }
    return entries;
}

// The pointers refer into entries, which must stay alive and unchanged while they are used. Table
// order is kept, and the Compare helpers depend on that.
std::vector<const DecodedEntry*> OfType(const std::vector<DecodedEntry>& entries, int type) {
    std::vector<const DecodedEntry*> out;
    for (const auto& e : entries)
        if (e.type == type) out.push_back(&e);
    return out;
}

// dmidecode's text for a string number 0 is "Not Specified"; ours is empty.
std::string Text(const DecodedEntry& e, const std::string& key) {
    // A missing key gives a marker text instead of an empty one, so it cannot pass for a string
    // that was not specified. Number and SizeMb turn the marker into -1.
    auto it = e.values.find(key);
    if (it == e.values.end()) return "<missing " + key + ">";
    return it->second == "Not Specified" ? "" : it->second;
}

std::string Trim(std::string s) {
    // For a string of blanks alone the first erase removes everything; the second then gets npos +
    // 1, which is 0, and erases from the start of an empty string.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// "512 MB", "1 GB", "1024 kB" in MB; -1 for anything else ("No Module Installed", "Unknown").
int SizeMb(const std::string& text) {
    // Both a number and a unit are required, and text after the unit is ignored. "1 GB" gives 1024
    // and "1024 kB" gives 1; a kB size below 1024 rounds down to 0. The width in %7s leaves room
    // for the NUL in unit.
    long value = 0;
    char unit[8] = {};
    if (std::sscanf(text.c_str(), "%ld %7s", &value, unit) != 2) return -1;
    std::string u = unit;
    if (u == "kB") return static_cast<int>(value / 1024);
    if (u == "MB") return static_cast<int>(value);
    if (u == "GB") return static_cast<int>(value * 1024);
    return -1;
}

// "400 MT/s", "200 MHz", "5 ns" as the number; -1 for "Unknown".
int Number(const std::string& text) {
    // Reads the leading number and ignores the unit, so "400 MT/s" gives 400.
    int value = 0;
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : -1;
}

class DmidecodeCrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without the program
        // reports skipped tests instead of failures.
        if (::access(kDmidecode, X_OK) != 0)
            GTEST_SKIP() << kDmidecode << " is not installed; the cross-check with dmidecode needs it "
                         << "(Debian package dmidecode, installed by ./test.sh)";
    }

    // Reads the board's table through the program's reader, then hands the same bytes to
    // dmidecode in its dump layout under the given anchor.
    std::vector<DecodedEntry> ReadBoth(const nlohmann::json& board, SmbiosAnchor anchor) {
        rig = std::make_unique<CSimRig>(board);
        dmi = std::make_unique<CDmiInfo>(&rig->Driver());
        EXPECT_EQ(dmi->Read(), 1);
        CSmbiosDump dump;
        dump.entry.anchor = anchor;
        // The revision holds one digit in each nibble: 0x24 becomes major 2, minor 4.
        dump.entry.major = dmi->entry->bcdRevision >> 4;
        dump.entry.minor = dmi->entry->bcdRevision & 0xF;
        dump.table.assign(dmi->table, dmi->table + dmi->entry->tableLength);
        // Structure count and largest size are measured from the copied bytes, so the dump's entry
        // point agrees with the table it describes.
        MeasureSmbiosTable(dump.table, &dump.entry.structureCount, &dump.entry.maxStructureSize);
        dump.entry.tableLength = static_cast<uint32_t>(dump.table.size());
        const std::string path = WriteTextFile(MakeTempDir(), "table.bin", dump.Contents());
        std::string output;
        EXPECT_TRUE(RunDmidecode(path, &output)) << output;
        auto entries = ParseDmidecode(output);
        EXPECT_FALSE(entries.empty()) << output;
        return entries;
    }

    void CompareBoard(const std::vector<DecodedEntry>& entries) {
        auto boards = OfType(entries, 2);
        // Equal counts are asserted before the loop because b advances once per entry; with a
        // shorter list it would become null and be dereferenced.
        ASSERT_EQ(boards.size(), static_cast<size_t>(Count(dmi->boardList)));
        const DmiBoardInfo* b = dmi->boardList;
        for (const DecodedEntry* e : boards) {
            EXPECT_EQ(Text(*e, "Manufacturer"), b->manufacturer);
            EXPECT_EQ(Text(*e, "Product Name"), b->product);
            b = b->next;
        }
    }

    void CompareProcessors(const std::vector<DecodedEntry>& entries) {
        auto cpus = OfType(entries, 4);
        ASSERT_EQ(cpus.size(), static_cast<size_t>(Count(dmi->processorList)));
        const DmiProcessorInfo* p = dmi->processorList;
        for (const DecodedEntry* e : cpus) {
            // A speed dmidecode prints as "Unknown" becomes -1, so the record must hold -1 there
            // as well, not 0.
            EXPECT_EQ(Number(Text(*e, "External Clock")), static_cast<int>(p->externalClockMhz));
            EXPECT_EQ(Number(Text(*e, "Current Speed")), static_cast<int>(p->currentSpeedMhz));
            EXPECT_EQ(Text(*e, "Manufacturer"), p->manufacturer);
            // dmidecode leaves blanks around the version text, while the record holds the cleaned
            // string.
            EXPECT_EQ(Trim(Text(*e, "Version")), p->version);
            p = p->next;
        }
    }

    void CompareMemoryDevices(const std::vector<DecodedEntry>& entries) {
        auto devices = OfType(entries, 17);
        ASSERT_EQ(devices.size(), static_cast<size_t>(Count(dmi->memDeviceList)));
        const DmiMemDeviceInfo* d = dmi->memDeviceList;
        for (const DecodedEntry* e : devices) {
            SCOPED_TRACE(d->deviceLocator);
            EXPECT_EQ(Text(*e, "Locator"), d->deviceLocator);
            // A text without a size, such as "No Module Installed", becomes -1, so an empty socket
            // must have sizeMb -1.
            EXPECT_EQ(SizeMb(Text(*e, "Size")), d->sizeMb);
            EXPECT_EQ(Number(Text(*e, "Speed")), d->speedMhz);
            EXPECT_EQ(Number(Text(*e, "Total Width")), d->totalWidth);
            EXPECT_EQ(Number(Text(*e, "Data Width")), d->dataWidth);
            EXPECT_EQ(Text(*e, "Form Factor"), d->formFactor);
            EXPECT_EQ(Text(*e, "Type"), d->memoryType);
            d = d->next;
        }
    }

    void CompareSlots(const std::vector<DecodedEntry>& entries) {
        auto slots = OfType(entries, 9);
        ASSERT_EQ(slots.size(), static_cast<size_t>(Count(dmi->slotList)));
        const DmiSlotInfo* s = dmi->slotList;
        for (const DecodedEntry* e : slots) {
            SCOPED_TRACE(s->designation);
            EXPECT_EQ(Text(*e, "Designation"), s->designation);
            if (e->values.count("ID")) {  // not printed for ISA slots
                EXPECT_EQ(Number(Text(*e, "ID")), s->slotId);
            }
            const std::string usage = Text(*e, "Current Usage");
            // Any usage other than these two texts, including a missing one, maps to -1.
            EXPECT_EQ(usage == "In Use" ? 1 : usage == "Available" ? 0 : -1, s->inUse);
            // Slots whose busClass is not positive have their type left uncompared; the other
            // fields are still checked.
            if (s->busClass > 0) {  // dmidecode's "<width>-bit <type>"
                EXPECT_EQ(Text(*e, "Type"), std::to_string(s->dataWidthBits) + "-bit " + s->typeName);
            }
            s = s->next;
        }
    }

    // Declared before dmi so that it is destroyed after it: dmi was given a pointer to this rig's
    // driver.
    std::unique_ptr<CSimRig> rig;
    std::unique_ptr<CDmiInfo> dmi;
};

class BuiltInBoardTables : public DmidecodeCrossCheck, public ::testing::WithParamInterface<const char*> {};

TEST_P(BuiltInBoardTables, DecodeAlike) {
    auto entries = ReadBoth(LoadBuiltInBoard(GetParam()), SmbiosAnchor::Legacy);
    CompareBoard(entries);
    CompareProcessors(entries);
    CompareMemoryDevices(entries);
    CompareSlots(entries);

    auto bios = OfType(entries, 0);
    ASSERT_EQ(bios.size(), 1u);
    EXPECT_EQ(Text(*bios[0], "Vendor"), dmi->biosList->vendor);
    EXPECT_EQ(Text(*bios[0], "Release Date"), dmi->biosList->releaseDate);
    auto chassis = OfType(entries, 3);
    ASSERT_EQ(chassis.size(), 1u);
    EXPECT_EQ(Text(*chassis[0], "Type"), dmi->chassisList->typeName);
    auto arrays = OfType(entries, 16);
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(SizeMb(Text(*arrays[0], "Maximum Capacity")), dmi->memArrayList->maxCapacityMb);
    EXPECT_EQ(Number(Text(*arrays[0], "Number Of Devices")), dmi->memArrayList->numDevices);
    auto modules = OfType(entries, 6);
    // Four modules are expected on both built-in boards, and m moves down the list once for each.
    ASSERT_EQ(modules.size(), 4u);
    const DmiMemModuleInfo* m = dmi->memModuleList;
    for (const DecodedEntry* e : modules) {
        EXPECT_EQ(Text(*e, "Socket Designation"), m->socket);
        EXPECT_EQ(SizeMb(Text(*e, "Installed Size")), m->sizeMb);
        m = m->next;
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, BuiltInBoardTables, ::testing::Values("default", "i875p"));

TEST_F(DmidecodeCrossCheck, TableWithOtherSizesSpeedsAndSlots) {
    CSmbiosTableBuilder b;
    // Lengths and offsets count from the start of the structure, but AddStructure supplies the
    // 4-byte header itself. So area(8) holds 4 bytes, and put subtracts 4 from each offset.
    auto area = [](int length) { return std::vector<uint8_t>(length - 4, 0); };
    auto put = [](std::vector<uint8_t>& f, int offset, unsigned v, int bytes) {
        // Writes the low byte first: 1533 (0x05FD) at offset 22 puts 0xFD at index 18 and 0x05 at
        // index 19. at() throws if an offset lies outside the area.
        for (int i = 0; i < bytes; ++i) f.at(offset - 4 + i) = static_cast<uint8_t>(v >> (8 * i));
    };
    auto baseboard = area(8);
    put(baseboard, 4, 1, 1), put(baseboard, 5, 2, 1);
    b.AddStructure(2, 0x10, baseboard, {"  \"Quoted\" Maker  ", "Board'2"});
    auto cpu = area(0x1A);
    put(cpu, 7, 1, 1), put(cpu, 16, 2, 1), put(cpu, 18, 133, 2), put(cpu, 22, 1533, 2);
    b.AddStructure(4, 0x11, cpu, {"AuthenticAMD", "AMD Athlon(tm) XP"});
    // Bit 15 of a size marks kB units, so 0x8400 is 1024 kB, or 1 MB. 2048 and 0x0200 are plain
    // MB, and 0 is an empty socket. A speed of 0 is unknown.
    struct {
        unsigned size;
        unsigned speed;
        const char* locator;
    } devices[] = {{0x8400, 0, "DIMM0"}, {2048, 333, "DIMM1"}, {0x0200, 266, "DIMM2"}, {0, 0, "DIMM3"}};
    for (const auto& d : devices) {
        auto dev = area(0x1B);
        put(dev, 8, 64, 2), put(dev, 10, 64, 2), put(dev, 12, d.size, 2), put(dev, 14, 9, 1), put(dev, 16, 1, 1);
        put(dev, 18, 0x12, 1), put(dev, 21, d.speed, 2);
        b.AddStructure(17, 0x20, dev, {d.locator});
    }
    // Usage 4 is "In Use" and 3 is "Available", so both values of inUse occur.
    struct {
        int type, width, usage, id;
        const char* name;
    } slots[] = {{3, 4, 3, 1, "ISA1"}, {0x12, 6, 4, 2, "PCIX1"}, {0x11, 5, 3, 3, "AGP"}, {0x21, 5, 3, 4, "Other"}};
    for (const auto& s : slots) {
        auto slot = area(0x0D);
        put(slot, 4, 1, 1), put(slot, 5, s.type, 1), put(slot, 6, s.width, 1), put(slot, 7, s.usage, 1);
        put(slot, 9, s.id, 2);
        b.AddStructure(9, 0x30, slot, {s.name});
    }
    b.AddEndOfTable();
    nlohmann::json board = LoadBuiltInBoard("default");
    board["firmware"] = {{"table", HexBytes(b.Bytes().data(), b.Bytes().size())}};
    auto entries = ReadBoth(board, SmbiosAnchor::Smbios);
    // Checked against a literal because CompareBoard would set the cleaned record against
    // dmidecode's text, which still has the quotes and outer blanks.
    EXPECT_STREQ(dmi->boardList->manufacturer, "Quoted Maker");
    // 1533 / 133 is about 11.53, and the record is expected to hold 11.5.
    EXPECT_FLOAT_EQ(dmi->processorList->multiplier, 11.5f);
    CompareProcessors(entries);
    CompareMemoryDevices(entries);
    CompareSlots(entries);
}

}  // namespace
