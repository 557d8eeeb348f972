// The value rules of each structure type's decoder, as tables of structures.
#include <gtest/gtest.h>

#include <string>

#include "dmi/dmi_info.h"
#include "dmi_test_util.h"

namespace {

// A formatted area of a structure of length bytes (header included), addressed by the
// structure's own offsets.
class CArea {
public:
    // Structure adds the 4 header bytes, so the buffer holds the rest, zeroed. length must be at
    // least 4.
    explicit CArea(int length) : bytes(length - 4, 0) {}
    CArea& Byte(int offset, int v) {
        // at() throws for an offset inside the header or past the length, so a wrong offset in a
        // test fails and does not write elsewhere.
        bytes.at(offset - 4) = static_cast<uint8_t>(v);
        return *this;
    }
    // Little-endian, low byte first: Word(9, 0x0102) puts 0x02 at offset 9 and 0x01 at 10.
    CArea& Word(int offset, unsigned v) { return Byte(offset, v & 0xFF).Byte(offset + 1, (v >> 8) & 0xFF); }
    CArea& Dword(int offset, uint32_t v) { return Word(offset, v & 0xFFFF).Word(offset + 2, v >> 16); }
    std::vector<uint8_t> bytes;
};

// One structure decoded through the walk.
struct CDecoded {
    CDecoded(int type, const CArea& area, const std::vector<std::string>& strings = {}) {
        WalkBytes(dmi, Structure(type, area.bytes, strings));
    }
    // Initialised before the constructor body runs, though declared after it. The null driver is
    // enough because the bytes come from WalkBytes.
    CDmiInfo dmi{nullptr};
};

// Speed and clock in MHz as the structure states them; 0 means not stated and is expected back as
// -1.
struct ProcessorCase {
    int currentSpeed;
    int externalClock;
    float multiplier;
};

class ProcessorMultiplier : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(ProcessorMultiplier, SpeedOverClockToTheHalf) {
    const ProcessorCase& c = GetParam();
    // Offset 18 is the external clock and 22 the current speed. The quotient is brought to a half
    // step: 1533 / 133 = 11.53 gives 11.5 and 700 / 66 = 10.61 gives 10.5. With either value 0
    // there is no quotient and the multiplier is -1.
    CDecoded d(4, CArea(0x1A).Word(18, c.externalClock).Word(22, c.currentSpeed));
    ASSERT_NE(d.dmi.processorList, nullptr);
    EXPECT_FLOAT_EQ(d.dmi.processorList->multiplier, c.multiplier);
    EXPECT_FLOAT_EQ(d.dmi.processorList->externalClockMhz, c.externalClock ? c.externalClock : -1.0f);
    EXPECT_FLOAT_EQ(d.dmi.processorList->currentSpeedMhz, c.currentSpeed ? c.currentSpeed : -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessorMultiplier,
                         ::testing::Values(ProcessorCase{2800, 200, 14.0f}, ProcessorCase{1533, 133, 11.5f},
                                           ProcessorCase{2400, 200, 12.0f}, ProcessorCase{2000, 133, 15.0f},
                                           ProcessorCase{1800, 133, 13.5f}, ProcessorCase{700, 66, 10.5f},
                                           ProcessorCase{2800, 0, -1.0f}, ProcessorCase{0, 200, -1.0f}));

TEST(DmiProcessor, StringsFamilyAndAShortStructure) {
    // Offsets 7 and 16 hold string numbers, counted from 1; the blanks around "  Intel  " are
    // stripped.
    CDecoded d(4, CArea(0x1A).Byte(6, 0xB2).Byte(7, 1).Byte(16, 2), {"  Intel  ", "Pentium 4"});
    ASSERT_NE(d.dmi.processorList, nullptr);
    EXPECT_EQ(d.dmi.processorList->family, 0xB2);
    EXPECT_STREQ(d.dmi.processorList->manufacturer, "Intel");
    EXPECT_STREQ(d.dmi.processorList->version, "Pentium 4");
    // A structure of 16 bytes: the version number, clock and speed would come from its
    // string set ("Intel" gives the word 0x6574 at 18) and are not taken.
    CDecoded s(4, CArea(0x10).Byte(6, 0xB2).Byte(7, 1), {"Intel", "Intel"});
    // 16 bytes cover offsets 0 to 15, so the version's string number at 16 is already outside,
    // while the record itself is still made.
    ASSERT_NE(s.dmi.processorList, nullptr);
    EXPECT_STREQ(s.dmi.processorList->version, "");
    EXPECT_FLOAT_EQ(s.dmi.processorList->externalClockMhz, -1.0f);
    EXPECT_FLOAT_EQ(s.dmi.processorList->currentSpeedMhz, -1.0f);
}

TEST(DmiBoard, EmptyStringNumbersAndLongStrings) {
    const std::string longText(300, 'L');
    CDecoded d(2, CArea(8).Byte(4, 0).Byte(5, 1).Byte(6, 2).Byte(7, 9), {"  ACME Board  ", longText});
    ASSERT_NE(d.dmi.boardList, nullptr);
    EXPECT_STREQ(d.dmi.boardList->manufacturer, "");
    EXPECT_STREQ(d.dmi.boardList->product, "ACME Board");
    EXPECT_EQ(std::string(d.dmi.boardList->version), longText.substr(0, 255));
    EXPECT_STREQ(d.dmi.boardList->serialNumber, "");  // string 9 does not exist
    // Processor texts are cut at 127, slot designations at 63.
    CDecoded p(4, CArea(0x1A).Byte(7, 1), {longText});
    EXPECT_EQ(std::string(p.dmi.processorList->manufacturer), longText.substr(0, 127));
    CDecoded s(9, CArea(0x0D).Byte(4, 1), {longText});
    EXPECT_EQ(std::string(s.dmi.slotList->designation), longText.substr(0, 63));
}

TEST(DmiBiosAndSystem, StringsAndUuid) {
    // The quotes around '1014' are stripped like blanks, so the version comes out as 1014.
    CDecoded b(0, CArea(0x13).Byte(4, 1).Byte(5, 2).Byte(8, 3), {"Award Software, Inc.", "'1014'", "12/11/2003"});
    ASSERT_NE(b.dmi.biosList, nullptr);
    EXPECT_STREQ(b.dmi.biosList->vendor, "Award Software, Inc.");
    EXPECT_STREQ(b.dmi.biosList->version, "1014");
    EXPECT_STREQ(b.dmi.biosList->releaseDate, "12/11/2003");

    CArea area(0x19);
    // Sixteen different bytes from offset 8 on: a reordering or shift while copying the UUID would
    // show.
    for (int i = 0; i < 16; ++i) area.Byte(8 + i, 0xA0 + i);
    area.Byte(4, 1).Byte(5, 2).Byte(6, 3).Byte(7, 4);
    CDecoded s(1, area, {"Maker", "Name", "Version", "Serial"});
    ASSERT_NE(s.dmi.systemList, nullptr);
    EXPECT_STREQ(s.dmi.systemList->product, "Name");
    EXPECT_STREQ(s.dmi.systemList->serialNumber, "Serial");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.dmi.systemList->uuid[i], 0xA0 + i);
    // An SMBIOS 2.0 system structure has no UUID: it stays zero.
    CDecoded old(1, CArea(8).Byte(4, 1), {"Maker"});
    for (uint8_t byte : old.dmi.systemList->uuid) EXPECT_EQ(byte, 0);
}

TEST(DmiChassis, TypeWithoutLockBitAndUnlistedCodes) {
    // Bit 7 is the lock bit and is masked off: 0x83 becomes 3, Desktop. A code without a name is
    // shown in hexadecimal without padding, so 0x82 becomes "2" and 0x1A stays "1A".
    struct {
        int code;
        const char* name;
    } cases[] = {{0x83, "Desktop"}, {0x03, "Desktop"}, {0x11, "Main Server Chassis"}, {0x19, "Multi-system"},
                 {0x1A, "1A"}, {0x82, "2"}};
    for (const auto& c : cases) {
        CDecoded d(3, CArea(0x0D).Byte(4, 1).Byte(5, c.code).Byte(7, 2), {"Maker", "S123"});
        ASSERT_NE(d.dmi.chassisList, nullptr);
        EXPECT_STREQ(d.dmi.chassisList->typeName, c.name) << c.code;
        EXPECT_STREQ(d.dmi.chassisList->manufacturer, "Maker");
        EXPECT_STREQ(d.dmi.chassisList->serialNumber, "S123");
    }
}

TEST(DmiMemory, PowerOfTwoSizes) {
    // The low seven bits are a power of two in MB and bit 7 marks a double bank: 0x85 is 2^5 = 32
    // MB in 2 banks, 0x00 is 2^0 = 1 MB in 1. The special codes 0x7D and 0x7F give -1.
    struct {
        int code;
        int sizeMb;
        int banks;
    } modules[] = {{0x85, 32, 2}, {0x7F, -1, 1}, {0x7D, -1, 1}, {0x09, 512, 1}, {0x00, 1, 1}, {0x80, 1, 2},
                   // 2^31 MB does not fit the field: unknown, not a negative size.
                   {0x1F, -1, 1}, {0xFF, -1, 2}};
    for (const auto& c : modules) {
        CDecoded d(6, CArea(0x0C).Byte(4, 1).Byte(6, 5).Byte(9, c.code), {"DIMM_A1"});
        ASSERT_NE(d.dmi.memModuleList, nullptr);
        EXPECT_EQ(d.dmi.memModuleList->sizeMb, c.sizeMb) << c.code;
        EXPECT_EQ(d.dmi.memModuleList->banks, c.banks) << c.code;
        EXPECT_EQ(d.dmi.memModuleList->speedNs, 5);
        EXPECT_STREQ(d.dmi.memModuleList->socket, "DIMM_A1");
    }
    // A speed byte of 0 means unknown, not 0 ns.
    CDecoded noSpeed(6, CArea(0x0C).Byte(9, 0x7F));
    EXPECT_EQ(noSpeed.dmi.memModuleList->speedNs, -1);

    // The controller's largest module uses the same power of two: 0x0A is 1024 MB. Bit 7 has no
    // part in the size, so 0x80 is 1 MB, and the exponent 0x1F again exceeds the field and gives
    // -1.
    struct {
        int errorCode;
        const char* errorName;
        int sizeCode;
        int maxMb;
    } controllers[] = {{6, "64-bit ECC", 0x0A, 1024}, {3, "", 0x7E, -1}, {8, "CRC", 0x80, 1}, {4, "8-bit parity", 0x1F, -1}};
    for (const auto& c : controllers) {
        CDecoded d(5, CArea(0x0F).Byte(4, c.errorCode).Byte(8, c.sizeCode));
        ASSERT_NE(d.dmi.memCtrlList, nullptr);
        EXPECT_STREQ(d.dmi.memCtrlList->errorDetect, c.errorName);
        EXPECT_EQ(d.dmi.memCtrlList->maxModuleMb, c.maxMb) << c.sizeCode;
    }
}

TEST(DmiPort, TypesAndConnectors) {
    // Offsets 4 and 6 are string numbers, 5 and 7 the internal and external connector codes, and 8
    // the port type.
    CDecoded d(8, CArea(9).Byte(4, 1).Byte(5, 0x16).Byte(6, 2).Byte(7, 0x08).Byte(8, 0x09), {"PRIMARY IDE", "COM1"});
    ASSERT_NE(d.dmi.portList, nullptr);
    const DmiPortInfo& p = *d.dmi.portList;
    EXPECT_EQ(p.portType, 9);
    EXPECT_STREQ(p.portTypeName, "Serial Port 16550A");
    EXPECT_STREQ(p.internalDesignator, "PRIMARY IDE");
    EXPECT_STREQ(p.internalConnector, "On Board IDE");
    EXPECT_STREQ(p.externalDesignator, "COM1");
    EXPECT_STREQ(p.externalConnector, "DB-9 male");
    // An unlisted port type is kept as a number without a name.
    CDecoded other(8, CArea(9).Byte(5, 0xA4).Byte(8, 0xFF));
    EXPECT_EQ(other.dmi.portList->portType, 0xFF);
    // Unlike chassis and slot types, where an unlisted code becomes its own hexadecimal name.
    EXPECT_STREQ(other.dmi.portList->portTypeName, "");
    EXPECT_STREQ(other.dmi.portList->internalConnector, "PC-98 Full");
}

struct SlotCase {
    int type;
    const char* typeName;
    // A coarser grouping than the type: PCI, PCI66 and PCI-X share 6, AGP and AGP 8x share 7, and
    // an unlisted type gets -1.
    int busClass;
};

class SlotTypes : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotTypes, NameAndBusClass) {
    const SlotCase& c = GetParam();
    // Width code 5 is 32 bits and usage code 4 is in use; the slot id is the word at offset 9.
    CDecoded d(9, CArea(0x0D).Byte(4, 1).Byte(5, c.type).Byte(6, 5).Byte(7, 4).Word(9, 0x0102), {"PCI1"});
    ASSERT_NE(d.dmi.slotList, nullptr);
    EXPECT_STREQ(d.dmi.slotList->typeName, c.typeName);
    EXPECT_EQ(d.dmi.slotList->busClass, c.busClass);
    EXPECT_EQ(d.dmi.slotList->slotId, 0x0102);
    EXPECT_EQ(d.dmi.slotList->dataWidthBits, 32);
    EXPECT_EQ(d.dmi.slotList->inUse, 1);
    EXPECT_STREQ(d.dmi.slotList->designation, "PCI1");
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotTypes,
                         ::testing::Values(SlotCase{0x21, "21", -1}, SlotCase{0xA5, "A5", -1}, SlotCase{3, "ISA", 1},
                                           SlotCase{4, "MCA", 2}, SlotCase{5, "EISA", 3}, SlotCase{7, "PCMCIA", 4},
                                           SlotCase{8, "VL-VESA", 5}, SlotCase{6, "PCI", 6}, SlotCase{14, "PCI66", 6},
                                           SlotCase{18, "PCI-X", 6}, SlotCase{15, "AGP", 7}, SlotCase{19, "AGP 8x", 7},
                                           SlotCase{9, "Proprietary", 8}, SlotCase{13, "NuBus", 8},
                                           SlotCase{160, "PC-98/C20", 8}, SlotCase{164, "PC-98/Card", 8}));

TEST(DmiSlot, WidthAndUsageCodes) {
    // inUse has three states: usage 3 gives 0, usage 4 gives 1, and the other codes tried here
    // give -1 for unknown. Width code 2 has no width in bits and gives -1.
    struct {
        int width;
        int bits;
        int usage;
        int inUse;
    } cases[] = {{3, 8, 3, 0}, {4, 16, 4, 1}, {6, 64, 2, -1}, {7, 128, 5, -1}, {2, -1, 1, -1}};
    for (const auto& c : cases) {
        CDecoded d(9, CArea(0x0D).Byte(5, 6).Byte(6, c.width).Byte(7, c.usage));
        EXPECT_EQ(d.dmi.slotList->dataWidthBits, c.bits) << c.width;
        EXPECT_EQ(d.dmi.slotList->inUse, c.inUse) << c.usage;
    }
}

TEST(DmiMemArray, CapacityAndNames) {
    // Capacity is in KB and divided by 1024 with the remainder dropped: 1023 KB gives 0 MB.
    // 0x80000000 is the code for unknown and gives -1, while 0xFFFFFFFF is an ordinary unsigned
    // value, 4194303 MB.
    struct {
        uint32_t capacityKb;
        int maxMb;
    } cases[] = {{0x80000000u, -1}, {1048576, 1024}, {4194304, 4096}, {0xFFFFFFFFu, 4194303}, {1023, 0}};
    for (const auto& c : cases) {
        CDecoded d(16, CArea(0x0F).Byte(4, 3).Byte(5, 3).Byte(6, 5).Dword(7, c.capacityKb).Word(13, 4));
        ASSERT_NE(d.dmi.memArrayList, nullptr);
        const DmiMemArrayInfo& a = *d.dmi.memArrayList;
        EXPECT_EQ(a.maxCapacityMb, c.maxMb) << c.capacityKb;
        EXPECT_EQ(a.numDevices, 4);
        EXPECT_STREQ(a.locationName, "Motherboard");
        EXPECT_STREQ(a.useName, "System Memory");
        EXPECT_STREQ(a.eccName, "Single-bit ECC");
    }
}

struct DeviceCase {
    // Bit 15 selects the unit, clear for MB and set for KB: 0x0200 is 512 MB, and 0xFC00 is 0x7C00
    // = 31744 KB, 31 MB.
    int sizeWord;
    int sizeMb;
};

class MemoryDeviceSizes : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(MemoryDeviceSizes, MegabytesOrKilobytes) {
    CDecoded d(17, CArea(0x1B).Word(12, GetParam().sizeWord));
    ASSERT_NE(d.dmi.memDeviceList, nullptr);
    EXPECT_EQ(d.dmi.memDeviceList->sizeMb, GetParam().sizeMb);
}

// 0 is an empty socket and 0xFFFF an unknown size. 0xFFFF must be caught before the unit bit is
// applied, or it would read as 32767 KB, 31 MB.
INSTANTIATE_TEST_SUITE_P(Cases, MemoryDeviceSizes,
                         ::testing::Values(DeviceCase{0x8400, 1}, DeviceCase{0x0200, 512}, DeviceCase{0x0000, -1},
                                           DeviceCase{0xFFFF, -1}, DeviceCase{0xFC00, 31}, DeviceCase{0x7FFF, 32767}));

TEST(DmiMemDevice, WidthsSpeedNamesAndAnUncleanedLocator) {
    CDecoded d(17,
               CArea(0x1B).Word(8, 72).Word(10, 64).Word(12, 256).Byte(14, 9).Byte(16, 1).Byte(18, 0x12).Word(21, 400),
               {" 'DIMM 0' "});
    ASSERT_NE(d.dmi.memDeviceList, nullptr);
    const DmiMemDeviceInfo& m = *d.dmi.memDeviceList;
    EXPECT_EQ(m.totalWidth, 72);
    EXPECT_EQ(m.dataWidth, 64);
    EXPECT_EQ(m.sizeMb, 256);
    EXPECT_EQ(m.speedMhz, 400);
    EXPECT_STREQ(m.formFactor, "DIMM");
    EXPECT_STREQ(m.memoryType, "DDR");
    // The locator is kept as stored, blanks and quotes included, where the board and BIOS texts
    // have them stripped.
    EXPECT_STREQ(m.deviceLocator, " 'DIMM 0' ");

    // Widths give -1 for 0xFFFF as well as for 0, speed gives -1 for 0, and codes without a listed
    // name leave the text empty.
    CDecoded unknown(17, CArea(0x1B).Word(8, 0xFFFF).Word(10, 0).Byte(14, 0x0F).Byte(18, 0x13));
    const DmiMemDeviceInfo& u = *unknown.dmi.memDeviceList;
    EXPECT_EQ(u.totalWidth, -1);
    EXPECT_EQ(u.dataWidth, -1);
    EXPECT_EQ(u.speedMhz, -1);
    EXPECT_STREQ(u.formFactor, "");
    EXPECT_STREQ(u.memoryType, "");
    // An SMBIOS 2.1 device (21 bytes) has no speed field; the next bytes are its strings.
    CDecoded old(17, CArea(0x15).Word(12, 128).Byte(16, 1), {"DIMM0"});
    EXPECT_EQ(old.dmi.memDeviceList->sizeMb, 128);
    EXPECT_EQ(old.dmi.memDeviceList->speedMhz, -1);
}

TEST(DmiInfo, SkippedTypesLeaveNoRecord) {
    for (int type : {7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 32, 126, 127, 128, 200, 255}) {
        // The area and strings would pass for a baseboard's, so a skipped type that reached that
        // decoder would leave a record.
        CDecoded d(type, CArea(0x10).Byte(4, 1).Byte(5, 2), {"ACME", "Board"});
        EXPECT_EQ(d.dmi.boardList, nullptr);
        EXPECT_EQ(d.dmi.biosList, nullptr);
        EXPECT_EQ(d.dmi.processorList, nullptr);
        EXPECT_EQ(d.dmi.memDeviceList, nullptr);
    }
}

}  // namespace
