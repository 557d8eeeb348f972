// CDmiInfo on a simulated board: the entry point scan, the one table read, the walk, and the
// records of the default board's firmware.
#include <gtest/gtest.h>

#include "dmi/dmi_info.h"
#include "dmi_test_util.h"
#include "sim/json_util.h"
#include "sim/smbios_dump.h"
#include "support/test_support.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) { return HexBytes(bytes.data(), bytes.size()); }

// The four area bytes are string numbers for manufacturer, product, version and serial number; 0
// means the board has no such string.
const std::vector<uint8_t> kBoardAcme = Structure(2, {1, 2, 0, 0}, {"ACME", "Board One"});
const std::vector<uint8_t> kBoardOther = Structure(2, {1, 2, 0, 0}, {"Other Inc.", "Board Two"});

TEST(DmiInfo, DefaultBoardFirmwareIsDecoded) {
    // The rig owns the driver that dmi works through, so it is declared first and outlives dmi.
    CSimRig rig(LoadBuiltInBoard("default"));
    CDmiInfo dmi(&rig.Driver());
    // Fatal, as are the null checks below: a list is null when the table has no structure of its
    // type, and the fields are read through it.
    ASSERT_EQ(dmi.Read(), 1);
    // The "_SM_" anchor at 0xF0800 carries its "_DMI_" part one paragraph further.
    EXPECT_EQ(dmi.FindEntryPoint(), 0xF081);
    // The revision is in BCD: 0x23 is SMBIOS 2.3.
    EXPECT_EQ(dmi.entry->bcdRevision, 0x23);

    ASSERT_NE(dmi.boardList, nullptr);
    EXPECT_STREQ(dmi.boardList->manufacturer, "ASUSTeK Computer INC.");
    EXPECT_STREQ(dmi.boardList->product, "P4P800");
    EXPECT_STREQ(dmi.boardList->version, "REV 1.xx");

    ASSERT_NE(dmi.processorList, nullptr);
    const DmiProcessorInfo& cpu = *dmi.processorList;
    EXPECT_EQ(cpu.family, 0xB2);
    EXPECT_STREQ(cpu.manufacturer, "Intel");
    // The firmware copies the processor's brand string with its leading blanks.
    EXPECT_STREQ(cpu.version, "Intel(R) Pentium(R) 4 CPU 2.80GHz");
    EXPECT_FLOAT_EQ(cpu.externalClockMhz, 200.0f);
    EXPECT_FLOAT_EQ(cpu.currentSpeedMhz, 2800.0f);
    // Worked out from the two fields above, 2800 / 200, not stored in the structure.
    EXPECT_FLOAT_EQ(cpu.multiplier, 14.0f);

    ASSERT_NE(dmi.biosList, nullptr);
    EXPECT_STREQ(dmi.biosList->vendor, "Award Software, Inc.");
    ASSERT_NE(dmi.chassisList, nullptr);
    EXPECT_STREQ(dmi.chassisList->typeName, "Desktop");
    ASSERT_NE(dmi.memCtrlList, nullptr);
    EXPECT_EQ(dmi.memCtrlList->maxModuleMb, 1024);

    EXPECT_EQ(Count(dmi.biosList), 1);
    EXPECT_EQ(Count(dmi.systemList), 1);
    EXPECT_EQ(Count(dmi.boardList), 1);
    EXPECT_EQ(Count(dmi.chassisList), 1);
    EXPECT_EQ(Count(dmi.processorList), 1);
    EXPECT_EQ(Count(dmi.memCtrlList), 1);
    EXPECT_EQ(Count(dmi.memModuleList), 4);
    EXPECT_EQ(Count(dmi.portList), 11);
    EXPECT_EQ(Count(dmi.slotList), 6);
    EXPECT_EQ(Count(dmi.memArrayList), 1);
    EXPECT_EQ(Count(dmi.memDeviceList), 4);

    // Lists keep table order.
    const char* sockets[] = {"DIMM_A1", "DIMM_A2", "DIMM_B1", "DIMM_B2"};
    // -1 stands for an empty socket. The module and the device structures describe the same four
    // sockets in the same order, so one pair of arrays serves both walks.
    const int sizes[] = {512, -1, 512, -1};
    int i = 0;
    for (const DmiMemModuleInfo* m = dmi.memModuleList; m; m = m->next, ++i) {
        EXPECT_STREQ(m->socket, sockets[i]);
        EXPECT_EQ(m->sizeMb, sizes[i]) << sockets[i];
    }
    i = 0;
    for (const DmiMemDeviceInfo* d = dmi.memDeviceList; d; d = d->next, ++i) {
        EXPECT_STREQ(d->deviceLocator, sockets[i]);
        EXPECT_EQ(d->sizeMb, sizes[i]) << sockets[i];
        EXPECT_STREQ(d->memoryType, "DDR");
    }
    EXPECT_STREQ(dmi.slotList->typeName, "AGP 8x");
    EXPECT_EQ(dmi.slotList->busClass, 7);
}

TEST(DmiInfo, EccBoardFirmwareIsDecoded) {
    CSimRig rig(LoadBuiltInBoard("i875p"));
    CDmiInfo dmi(&rig.Driver());
    ASSERT_EQ(dmi.Read(), 1);
    ASSERT_NE(dmi.boardList, nullptr);
    EXPECT_STREQ(dmi.boardList->product, "P4C800-E");
    ASSERT_NE(dmi.memCtrlList, nullptr);
    EXPECT_STREQ(dmi.memCtrlList->errorDetect, "64-bit ECC");
    EXPECT_EQ(dmi.memCtrlList->maxModuleMb, 2048);
    ASSERT_NE(dmi.memArrayList, nullptr);
    EXPECT_STREQ(dmi.memArrayList->eccName, "Single-bit ECC");
    EXPECT_EQ(dmi.memArrayList->maxCapacityMb, 4096);
    int total = 0;
    for (const DmiMemDeviceInfo* d = dmi.memDeviceList; d; d = d->next) {
        EXPECT_EQ(d->totalWidth, 72);  // 8 check bits per 64 data bits
        EXPECT_EQ(d->dataWidth, 64);
        total += d->sizeMb;
    }
    EXPECT_EQ(total, 2048);
    EXPECT_FLOAT_EQ(dmi.processorList->multiplier, 14.0f);
}

struct EntryCase {
    const char* name;
    const char* anchor;
    const char* address;
    int paragraph;  // what the scan finds; 0: nothing
};

// GoogleTest finds this overload by argument lookup; without it a failing case would be printed as
// the raw bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryPoints : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryPoints, ScanFindsOnlyTheDmiAnchor) {
    const EntryCase& c = GetParam();
    CSimRig rig(BoardWithFirmware(
        {{"entryPoint", c.anchor}, {"entryAddress", c.address}, {"table", Hex(kBoardAcme)}, {"tableAddress", "0x80000"}}));
    CDmiInfo dmi(&rig.Driver());
    // The result is the physical address divided by 16: 0xFFFF0 gives 0xFFFF. For the SMBIOS
    // anchor at 0xFA120 it is the paragraph after, 0xFA13, where the "_DMI_" part lies.
    EXPECT_EQ(dmi.FindEntryPoint(), c.paragraph);
    EXPECT_EQ(dmi.Read(), c.paragraph ? 1 : 0);
    if (c.paragraph) {
        EXPECT_EQ(dmi.entry->tableAddress, 0x80000u);
        EXPECT_EQ(dmi.entry->tableLength, kBoardAcme.size());
        ASSERT_NE(dmi.boardList, nullptr);
        EXPECT_STREQ(dmi.boardList->product, "Board One");
    } else {
        EXPECT_EQ(dmi.boardList, nullptr);
    }
}

// The first two cases sit at the two ends of the scanned range, so an off-by-one at either end
// fails. An SMBIOS 3 entry point has no "_DMI_" part, so the scan passes it by.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryPoints,
    ::testing::Values(EntryCase{"LegacyInTheLastParagraph", "legacy", "0xFFFF0", 0xFFFF},
                      EntryCase{"LegacyInTheFirstParagraph", "legacy", "0xF0000", 0xF000},
                      EntryCase{"SmbiosAnchorWithItsDmiPart", "smbios", "0xFA120", 0xFA13},
                      EntryCase{"Smbios3OnlyIsNotFound", "smbios3", "0xF0800", 0},
                      EntryCase{"NoEntryPoint", "none", "0xF0800", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DmiInfo, FailedReadsLeaveTheListsEmpty) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver& driver = rig.Driver();
    driver.Close();  // every physical memory read now fails
    CDmiInfo dmi(&driver);
    EXPECT_EQ(dmi.FindEntryPoint(), 0);
    EXPECT_EQ(dmi.Read(), 0);
    EXPECT_EQ(dmi.boardList, nullptr);
    EXPECT_EQ(dmi.processorList, nullptr);
    // Without a driver, Read must return 0 and not call through the null pointer.
    CDmiInfo none(nullptr);
    EXPECT_EQ(none.Read(), 0);
}

TEST(DmiInfo, ZeroTableLengthReadsNothing) {
    CSimRig rig(BoardWithFirmware({{"table", Hex(kBoardAcme)}, {"tableLength", 0}}));
    CDmiInfo dmi(&rig.Driver());
    // Read succeeds because an entry point was found; a table of length 0 leaves nothing to walk.
    EXPECT_EQ(dmi.Read(), 1);
    EXPECT_EQ(dmi.boardList, nullptr);
}

TEST(DmiInfo, StatedLengthEndsTheWalkNotTheCountOrEndStructure) {
    struct {
        const char* name;
        std::vector<uint8_t> table;
        int statedLength;  // -1: the true length
        int structureCount;
        std::vector<std::string> products;
    } cases[] = {
        {"EndOfTableDoesNotStop", Concat({kBoardAcme, Structure(127, {}), kBoardOther}), -1, 1, {"Board One", "Board Two"}},
        // A length that ends inside the second structure still takes that structure.
        {"LengthEndsInsideAStructure", Concat({kBoardAcme, kBoardOther, kBoardAcme}), static_cast<int>(kBoardAcme.size() + 1),
         3, {"Board One", "Board Two"}},
        {"LengthEndsOnABoundary", Concat({kBoardAcme, kBoardOther}), static_cast<int>(kBoardAcme.size()), 2, {"Board One"}},
        // Past the table, unbacked memory reads all ones: no NUL pair ends that "structure",
        // and the walk stops at the end of the copy.
        {"LengthPastTheCopy", Concat({kBoardAcme, kBoardOther}), 0xFFFF, 2, {"Board One", "Board Two"}},
    };
    // The walk compares where a structure starts with the stated length: with one byte more than
    // the first board, the second starts inside the length and is taken whole; with exactly the
    // first board's size it starts at the limit and is not.
    for (const auto& c : cases) {
        // The first case states a count of 1 and still yields two boards, so the count plays no
        // part in ending the walk.
        nlohmann::json firmware = {{"table", Hex(c.table)}, {"structureCount", c.structureCount}};
        // -1 leaves the field out, and the simulated firmware then states the table's own length.
        if (c.statedLength >= 0) firmware["tableLength"] = c.statedLength;
        CSimRig rig(BoardWithFirmware(firmware));
        CDmiInfo dmi(&rig.Driver());
        ASSERT_EQ(dmi.Read(), 1) << c.name;
        std::vector<std::string> products;
        for (const DmiBoardInfo* b = dmi.boardList; b; b = b->next) products.push_back(b->product);
        EXPECT_EQ(products, c.products) << c.name;
    }
}

TEST(DmiInfo, MalformedTablesEndTheWalkWithoutReadingPastTheCopy) {
    // A structure's length counts its 4-byte header, so 0 and 3 are impossible: no next structure
    // can be located from them, and the walk ends there. A board placed behind them is not
    // reached.
    const std::vector<uint8_t> zeroLength = {2, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> shortHeader = {2, 3, 0, 0, 0, 0};
    struct {
        const char* name;
        std::vector<uint8_t> table;
        int boards;
    } cases[] = {
        {"ZeroLengthStructure", Concat({kBoardAcme, zeroLength, kBoardOther}), 1},
        {"LengthBelowTheHeader", Concat({kBoardAcme, shortHeader, kBoardOther}), 1},
        {"ZeroLengthFirst", Concat({zeroLength, kBoardAcme}), 0},
    };
    for (const auto& c : cases) {
        // WalkBytes supplies the bytes, so no driver is needed.
        CDmiInfo dmi(nullptr);
        WalkBytes(dmi, c.table);
        EXPECT_EQ(Count(dmi.boardList), c.boards) << c.name;
    }
}

// A structure at the very end of the copy, its formatted area or strings cut by that end.
std::vector<uint8_t> AtTheEnd(const std::vector<uint8_t>& last) {
    // An OEM structure (skipped) whose one string fills the space before the last one.
    const size_t fill = CDmiInfo::kTableSize - last.size() - 4 - 2;
    // Formatted length 4 is the header alone, so the string starts right behind it. Header, fill,
    // the two closing NULs and last add up to kTableSize exactly.
    std::vector<uint8_t> table = {0x80, 4, 0, 0};
    table.insert(table.end(), fill, 'x');
    table.push_back(0);
    table.push_back(0);
    table.insert(table.end(), last.begin(), last.end());
    return table;
}

TEST(DmiInfo, StructuresCutByTheEndOfTheCopy) {
    {
        // Strings without an end: the board gets no manufacturer and nothing is read beyond.
        CDmiInfo dmi(nullptr);
        // The stated length 0xFFFF lies past the copy, so the copy's end is what must stop the
        // reading. "ACME" has no closing NUL before that end, so it is not taken as a string.
        WalkBytes(dmi, AtTheEnd({2, 8, 0, 0, 1, 2, 0, 0, 'A', 'C', 'M', 'E'}), 0xFFFF);
        ASSERT_EQ(Count(dmi.boardList), 1);
        EXPECT_STREQ(dmi.boardList->manufacturer, "");
    }
    {
        // A processor whose formatted length runs past the end keeps what lies before it.
        CDmiInfo dmi(nullptr);
        // 19 of the stated 35 bytes exist. The external clock is the word at offset 18, and its
        // low byte 200 is the last byte of the copy; half a word is not used, so clock and
        // multiplier stay at -1.
        WalkBytes(dmi, AtTheEnd({4, 0x23, 0, 0, 0, 3, 0xB2, 0, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0x8F, 200}), 0xFFFF);
        ASSERT_EQ(Count(dmi.processorList), 1);
        EXPECT_EQ(dmi.processorList->family, 0xB2);
        EXPECT_FLOAT_EQ(dmi.processorList->externalClockMhz, -1.0f);
        EXPECT_FLOAT_EQ(dmi.processorList->multiplier, -1.0f);
    }
}

TEST(DmiInfo, MemoryControllerWithTrailingBytesIsItsFormattedLength) {
    // No NUL pair behind the controller: the next structure starts right there.
    std::vector<uint8_t> controller = {5, 0x0F, 5, 0, 6, 4, 3, 3, 0x0B, 1, 0, 0, 5, 4, 0};
    CDmiInfo dmi(nullptr);
    // A search for two NULs from the controller's end would stop somewhere behind the start of the
    // baseboard and lose that record.
    WalkBytes(dmi, Concat({controller, kBoardAcme}));
    ASSERT_EQ(Count(dmi.memCtrlList), 1);
    EXPECT_STREQ(dmi.memCtrlList->errorDetect, "64-bit ECC");
    // The size code 0x0B is a power of two: 2^11 = 2048 MB.
    EXPECT_EQ(dmi.memCtrlList->maxModuleMb, 2048);
    ASSERT_EQ(Count(dmi.boardList), 1);
    EXPECT_STREQ(dmi.boardList->manufacturer, "ACME");
}

TEST(DmiInfo, ASecondReadAppendsTheRecordsAgain) {
    CSimRig rig(BoardWithFirmware({{"table", Hex(Concat({kBoardAcme, kBoardOther}))}}));
    CDmiInfo dmi(&rig.Driver());
    ASSERT_EQ(dmi.Read(), 1);
    // Read does not clear the lists: a caller who wants one set of records needs a new CDmiInfo or
    // a single call.
    ASSERT_EQ(dmi.Read(), 1);
    std::vector<std::string> products;
    for (const DmiBoardInfo* b = dmi.boardList; b; b = b->next) products.push_back(b->product);
    EXPECT_EQ(products, (std::vector<std::string>{"Board One", "Board Two", "Board One", "Board Two"}));
}

}  // namespace
