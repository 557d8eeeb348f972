// The board file's "firmware" section: the three ways to give the table, where the entry
// point and table land, and clear errors for what cannot be built.
#include <gtest/gtest.h>

#include "dmi/dmi_info.h"
#include "dmi_test_util.h"
#include "sim/json_util.h"
#include "sim/smbios_dump.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// The default board's table as the program reads it.
std::vector<uint8_t> DefaultTable() {
    // The rig and reader are local, so the table is returned as a copy that outlives them.
    CSimRig rig(LoadBuiltInBoard("default"));
    CDmiInfo dmi(&rig.Driver());
    EXPECT_EQ(dmi.Read(), 1);
    return std::vector<uint8_t>(dmi.table, dmi.table + dmi.entry->tableLength);
}

// The file name is fixed, so a second call with the same directory replaces the earlier dump.
// Version 2.4 is what the caller later expects to see as revision 0x24.
std::string WriteDump(const std::string& dir, SmbiosAnchor anchor, const std::vector<uint8_t>& table) {
    CSmbiosDump dump;
    dump.entry.anchor = anchor;
    dump.entry.major = 2;
    dump.entry.minor = 4;
    dump.entry.tableLength = static_cast<uint32_t>(table.size());
    MeasureSmbiosTable(table, &dump.entry.structureCount, &dump.entry.maxStructureSize);
    dump.table = table;
    return WriteTextFile(dir, "dump.bin", dump.Contents());
}

// Expected values are paragraphs, meaning addresses divided by 16: 0xF080 is address 0xF0800. In
// an "_SM_" entry point the "_DMI_" part begins 16 bytes in, hence 0xF081. An "_SM3_" entry point
// has no such part, so the search gives 0 unless "entryPoint" asks for the legacy form.
TEST(FirmwareSection, DumpFilesOfEachAnchorGiveTheSameTable) {
    const std::vector<uint8_t> table = DefaultTable();
    const std::string dir = MakeTempDir();
    struct {
        SmbiosAnchor anchor;
        const char* placed;  // "entryPoint" member, or "" for the dump's own
        int paragraph;
    } cases[] = {{SmbiosAnchor::Legacy, "", 0xF080}, {SmbiosAnchor::Smbios, "", 0xF081},
                 {SmbiosAnchor::Smbios3, "", 0}, {SmbiosAnchor::Smbios3, "legacy", 0xF080}};
    for (const auto& c : cases) {
        WriteDump(dir, c.anchor, table);
        // The path is relative to the board file's directory.
        json firmware = {{"dumpBin", "dump.bin"}};
        if (*c.placed) firmware["entryPoint"] = c.placed;
        json board = LoadBuiltInBoard("default");
        // The rig resolves relative paths against dir, so the built-in board's own paths are made
        // absolute first. The firmware section is added afterwards and its "dump.bin" stays
        // relative to dir.
        AbsolutizeBoardPaths(board, BoardsDirectory());
        board["firmware"] = firmware;
        CSimRig rig(board, dir);
        CDmiInfo dmi(&rig.Driver());
        ASSERT_EQ(dmi.FindEntryPoint(), c.paragraph) << static_cast<int>(c.anchor) << c.placed;
        // Without an entry point there is no table to read, so the case ends here.
        if (!c.paragraph) continue;
        ASSERT_EQ(dmi.Read(), 1);
        EXPECT_EQ(dmi.entry->bcdRevision, 0x24);  // the dump's version
        EXPECT_EQ(dmi.entry->tableLength, table.size());
        // Comparing every byte shows that neither the anchor nor the placement changed the table.
        EXPECT_EQ(std::vector<uint8_t>(dmi.table, dmi.table + table.size()), table);
        ASSERT_NE(dmi.boardList, nullptr);
        EXPECT_STREQ(dmi.boardList->product, "P4P800");
    }
}

TEST(FirmwareSection, StructureRecordsBecomeTableBytes) {
    // A plain string field goes into the string set and leaves its number in the formatted area:
    // "ACME" becomes 1 and an empty string becomes 0. "stringNumber" writes a number directly and
    // adds no string.
    json firmware = {{"structures",
                      {{{"type", 2},
                        {"fields", {"ACME", "", {{"stringNumber", 1}}, {{"byte", "0x7"}}}}},
                       {{"type", 0x80},
                        {"handle", "0x1234"},
                        {"fields", {{{"word", "0xBEEF"}}, {{"dword", 1}}, {{"qword", 2}}, {{"bytes", "0A 0B"}}}}}}},
                     {"tableAddress", "0x90000"}};
    CSimRig rig(BoardWithFirmware(firmware));
    CDmiInfo dmi(&rig.Driver());
    ASSERT_EQ(dmi.Read(), 1);
    // The length byte covers the header and fields but not the strings: 4 + 4 = 8 for the first
    // structure, 4 + 2 + 4 + 8 + 2 = 20 for the second. Numbers are stored low byte first, so
    // handle 0x1234 appears as 0x34, 0x12. A structure without strings still ends in two NULs.
    const std::vector<uint8_t> expected = {
        2, 8, 0, 0, 1, 0, 1, 7, 'A', 'C', 'M', 'E', 0, 0,                       // handle 0: its index
        0x80, 20, 0x34, 0x12, 0xEF, 0xBE, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x0B, 0, 0,
        127, 4, 2, 0, 0, 0};                                                    // closed by the builder
    EXPECT_EQ(dmi.entry->tableAddress, 0x90000u);
    // The count includes the closing type 127 structure.
    EXPECT_EQ(dmi.entry->structureCount, 3);
    ASSERT_EQ(dmi.entry->tableLength, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(dmi.table, dmi.table + expected.size()), expected);
    ASSERT_NE(dmi.boardList, nullptr);
    // The version field is the one given as "stringNumber" 1, so it shares the manufacturer's
    // string.
    EXPECT_STREQ(dmi.boardList->version, "ACME");

    firmware["endOfTable"] = false;
    CSimRig open(BoardWithFirmware(firmware));
    CDmiInfo dmi2(&open.Driver());
    ASSERT_EQ(dmi2.Read(), 1);
    // The closing structure takes 6 bytes, 4 of header and 2 NULs, so the table shrinks from 42
    // bytes to 36.
    EXPECT_EQ(dmi2.entry->tableLength, expected.size() - 6);
}

TEST(FirmwareSection, BadSectionsAreRefusedWithAMessage) {
    const std::string dir = MakeTempDir();
    WriteTextFile(dir, "not-a-dump.bin", "hello, this is text and no SMBIOS entry point at all");
    {
        // The entry point announces a 100-byte table, but the file is cut to 60 bytes in total, so
        // the table cannot fit.
        std::string cut = CSmbiosDump{{SmbiosAnchor::Legacy, 2, 3, 100, 0, 1, 0}, std::vector<uint8_t>(100, 0)}.Contents();
        WriteTextFile(dir, "cut.bin", cut.substr(0, 60));
    }
    // A complete 8-byte structure, so each case using it fails because of the other member it
    // sets.
    const std::string table = "02 06 00 00 01 02 00 00";
    // Some limits behind the cases: 0xF0808 is not a multiple of 16, and 0xE0000 lies below the
    // 0xF0000 segment. An 8-byte table at 0xFFFFFFFC would run past 32-bit addresses. 70000
    // exceeds the 16-bit maximum of 65535, both as a table length and as a word. 600 hex digits
    // make 300 bytes, too many for a one-byte structure length.
    struct {
        json firmware;
        const char* message;
    } cases[] = {
        {json::object(), "exactly one of"},
        {{{"table", table}, {"structures", json::array()}}, "exactly one of"},
        {{{"table", "0G"}}, "firmware.table"},
        {{{"table", table}, {"entryAddress", "0xF0808"}}, "firmware.entryAddress"},
        {{{"table", table}, {"entryAddress", "0xE0000"}}, "firmware.entryAddress"},
        // The 31-byte "_SM_" entry point does not fit in the last paragraph.
        {{{"table", table}, {"entryAddress", "0xFFFF0"}}, "firmware.entryAddress"},
        {{{"table", table}, {"entryPoint", "_SM_"}}, "firmware.entryPoint"},
        {{{"table", table}, {"version", "two"}}, "firmware.version"},
        {{{"table", table}, {"tableAddress", "0xF0800"}}, "overlaps the entry point"},
        {{{"table", table}, {"tableAddress", "0xFFFFFFFC"}}, "firmware.tableAddress"},
        {{{"table", table}, {"tableLength", 70000}}, "firmware.tableLength"},
        {{{"structures", {{{"fields", json::array()}}}}}, "structures[0].type"},
        {{{"structures", {{{"type", 2}, {"fields", {{{"word", 70000}}}}}}}}, "does not fit in 2 bytes"},
        {{{"structures", {{{"type", 2}, {"fields", {{{"nibble", 1}}}}}}}}, "unknown field kind"},
        {{{"structures", {{{"type", 2}, {"fields", {42}}}}}}, "structures[0].fields[0]"},
        {{{"structures", {{{"type", 2}, {"fields", {{{"bytes", std::string(600, 'A')}}}}}}}}, "longer than 255 bytes"},
        {{{"dumpBin", "missing.bin"}}, "cannot read"},
        {{{"dumpBin", "not-a-dump.bin"}}, "no \"_SM_\", \"_SM3_\" or \"_DMI_\" entry point"},
        {{{"dumpBin", "cut.bin"}}, "runs past the end of the file"},
    };
    for (const auto& c : cases) {
        json board = LoadBuiltInBoard("default");
        AbsolutizeBoardPaths(board, BoardsDirectory());
        board["firmware"] = c.firmware;
        // A refused section is reported through a null board and an error text. The message is
        // matched as a substring, so its other wording may change.
        LoadedBoard loaded = BuildBoard(board, dir, CSimClock::Mode::Virtual);
        EXPECT_EQ(loaded.board, nullptr) << c.firmware.dump();
        EXPECT_NE(loaded.error.find(c.message), std::string::npos) << c.firmware.dump() << " -> " << loaded.error;
    }
}

}  // namespace
