// Configuration access and enumeration against the simulated PCI host.
#include <gtest/gtest.h>

#include "pci_rig.h"

namespace {

using nlohmann::json;

struct Present {
    int bus, device, function;
};

// The functions are the whole board, and the mechanism is the PCI configuration access method, 1
// or 2, that the simulated host answers to. Addresses in the JSON are hexadecimal, while the
// expected numbers are decimal: "00:1f.3" is {0, 31, 3}.
struct EnumerationCase {
    const char* name;
    json functions;
    int mechanism;
    std::vector<Present> expected;  // in enumeration order
};

void PrintTo(const EnumerationCase& c, std::ostream* os) { *os << c.name; }

class Enumeration : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(Enumeration, FindsExactlyTheReachableFunctionsInOrder) {
    const EnumerationCase& c = GetParam();
    CPciRig rig(BoardOf(c.functions, c.mechanism));
    rig.bus.Enumerate();
    // Fatal, because the loop indexes the records by the expected count and a shorter list would
    // be read past its end.
    ASSERT_EQ(rig.bus.deviceCount, static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const PciDeviceRecord& r = rig.bus.devices[i];
        EXPECT_EQ(r.bus, c.expected[i].bus) << i;
        EXPECT_EQ(r.device, c.expected[i].device) << i;
        EXPECT_EQ(r.function, c.expected[i].function) << i;
        // The record's ids are those of the function it names.
        const CSimPciFunction& f = rig.Function(r.bus, r.device, r.function);
        EXPECT_EQ(r.vendorId, f.Word(0x00));
        EXPECT_EQ(r.deviceId, f.Word(0x02));
    }
}

// Function 0 decides about the rest of a device only when it answers: with the multi-function bit
// clear, functions 1 to 7 are skipped even if they would respond. When function 0 is absent the
// others are still probed, which finds 00:05.2. Buses 0 to 15 are covered, so 0f:1f.0 is the last
// place found and 10:00.0, bus 16, is not. Mechanism 2 ignores the multi-function bit and skips
// 00:07.3.
const EnumerationCase kEnumerationCases[] = {
    {"MultiFunctionDevice",
     json::array({PciFunction("00:1f.0", 0x8086, 0x24D0, 0x0601, 2, 0x80), PciFunction("00:1f.1", 0x8086, 0x24DB, 0x0101),
                  PciFunction("00:1f.3", 0x8086, 0x24D3, 0x0C05)}),
     1,
     {{0, 31, 0}, {0, 31, 1}, {0, 31, 3}}},
    {"AbsentFunctionZeroStillProbesTheOthers",
     json::array({PciFunction("00:05.2", 0x10DE, 0x0065, 0x0C05)}), 1, {{0, 5, 2}}},
    {"SingleFunctionDeviceHidesAnsweringFunctions",
     json::array({PciFunction("00:02.0", 0x8086, 0x2572, 0x0300, 2, 0x00), PciFunction("00:02.1", 0x8086, 0x2573, 0x0380),
                  PciFunction("00:02.7", 0x8086, 0x2574, 0x0380)}),
     1,
     {{0, 2, 0}}},
    {"BusesAboveZeroAreScanned",
     json::array({PciFunction("00:00.0", 0x8086, 0x2570, 0x0600), PciFunction("02:05.0", 0x10EC, 0x8139, 0x0200),
                  PciFunction("0f:1f.0", 0x1234, 0x0001, 0x0200)}),
     1,
     {{0, 0, 0}, {2, 5, 0}, {15, 31, 0}}},
    {"BusSixteenIsBeyondTheScan",
     json::array({PciFunction("10:00.0", 0x10EC, 0x8139, 0x0200)}), 1, {}},
    {"MechanismTwoScansOnlyFunctionZeroOfBusZero",
     json::array({PciFunction("00:00.0", 0x8086, 0x7190, 0x0600), PciFunction("00:07.0", 0x8086, 0x7110, 0x0601, 1, 0x80),
                  PciFunction("00:07.3", 0x8086, 0x7113, 0x0680), PciFunction("01:00.0", 0x10DE, 0x0110, 0x0300)}),
     2,
     {{0, 0, 0}, {0, 7, 0}}},
    {"EmptyBoard", json::array(), 1, {}},
};

INSTANTIATE_TEST_SUITE_P(Rules, Enumeration, ::testing::ValuesIn(kEnumerationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A read fetches the aligned dword and shifts the wanted register down, leaving the higher bytes
// in place. Register 0x09 takes the dword at 0x08, 0x06010002, and returns it shifted by 8 as
// 0x060100. A caller that wants one byte has to mask the result.
TEST(PciConfig, ReadShiftsTheDwordWithoutMaskingAndHeaderTypeDropsTheMultiFunctionBit) {
    CPciRig rig(BoardOf(json::array({PciFunction("00:1f.0", 0x8086, 0x24D0, 0x0601, 2, 0x80)})));
    EXPECT_EQ(rig.bus.ReadConfig(0, 31, 0, 0x0E), 0x0080u);  // header type, BIST above it
    EXPECT_EQ(rig.bus.ReadConfig(0, 31, 0, 0x02), 0x24D0u);
    EXPECT_EQ(rig.bus.ReadConfig(0, 31, 0, 0x09), 0x060100u);
    EXPECT_EQ(rig.bus.ReadConfig(0, 30, 0, 0x00), 0xFFFFFFFFu);  // nobody there
    rig.bus.Enumerate();
    ASSERT_EQ(rig.bus.deviceCount, 1);
    // The raw byte is 0x80. Its top bit is the multi-function flag and is dropped, leaving type 0.
    EXPECT_EQ(rig.bus.devices[0].headerType, 0);
    EXPECT_EQ(rig.bus.devices[0].baseClass, 6);
    EXPECT_EQ(rig.bus.devices[0].subClass, 1);
    EXPECT_EQ(rig.bus.devices[0].revision, 2);
}

TEST(PciConfig, WriteStoresTheWholeDwordOfAnUnalignedRegister) {
    CPciRig rig(BoardOf(json::array({PciFunction("00:1f.3", 0x8086, 0x24D3, 0x0C05)})));
    // Opens the four bytes for writing, so that what arrives at the function can be seen whole.
    rig.Function(0, 31, 3).SetWritable(0x40, 4, 0xFF);
    // The value is not shifted to match the register: it lands unchanged in the dword at 0x40.
    // Reading 0x41 back therefore gives 0x112233 and not the value written, so a caller changing
    // part of a dword must supply the whole of it.
    rig.bus.WriteConfig(0, 31, 3, 0x41, 0x11223344);
    EXPECT_EQ(rig.Function(0, 31, 3).Dword(0x40), 0x11223344u);
    EXPECT_EQ(rig.bus.ReadConfig(0, 31, 3, 0x41), 0x112233u);
}

TEST(PciConfig, TheAddressPortIsLeftAsOtherSoftwareSetIt) {
    CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x8086, 0x2570, 0x0600)})));
    CDriver& driver = rig.rig.Driver();
    // 0x8000F840 selects bus 0, device 31, function 0, register 0x40, which none of the accesses
    // below end on, so a leftover address would show.
    ASSERT_TRUE(driver.WritePortDword(0xCF8, 0x8000F840));
    EXPECT_EQ(rig.bus.ReadConfig(0, 0, 0, 0x00), 0x25708086u);
    rig.bus.WriteConfig(0, 0, 0, 0x0C, 0);
    rig.bus.Enumerate();
    // One check at the end covers the read, the write and the full scan, since a failure to put
    // the address back in the last of them would remain visible here.
    EXPECT_EQ(rig.Board().Pci().AddressRegister(), 0x8000F840u);
}

TEST(PciConfig, WithoutHardwareAccessEverythingReadsAllOnesAndTheListIsEmpty) {
    CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x8086, 0x2570, 0x0600)})));
    // Closing the driver takes port access away while the simulated board keeps its function, so
    // the empty result comes from the missing access and not from an empty board.
    rig.rig.Driver().Close();
    EXPECT_EQ(rig.bus.ReadConfig(0, 0, 0, 0x00), 0xFFFFFFFFu);
    // Starting at -1 proves that the probe writes both outputs even when it finds no mechanism, so
    // a caller can loop on them and do nothing.
    int slots = -1, functions = -1;
    EXPECT_EQ(rig.bus.DetectConfigMechanism(&slots, &functions), 0);
    EXPECT_EQ(slots, 0);
    EXPECT_EQ(functions, 0);
    rig.bus.Enumerate();
    EXPECT_EQ(rig.bus.deviceCount, 0);
    EXPECT_EQ(rig.bus.devices, nullptr);
    // The search has to cope with a null list, and 255 accepts whatever subclass there is.
    EXPECT_EQ(rig.bus.FindByClass(6, 255), -1);
}

TEST(PciConfig, MechanismProbeReportsTheScanSize) {
    for (int mechanism : {1, 2}) {
        // The board has no functions, so the mechanism must be recognised from the host's ports
        // alone.
        CPciRig rig(BoardOf(json::array(), mechanism));
        int slots = 0, functions = 0;
        EXPECT_EQ(rig.bus.DetectConfigMechanism(&slots, &functions), mechanism);
        // The slots are buses times devices: 16 x 32 = 512 for mechanism 1 and a single bus of 32
        // for mechanism 2.
        EXPECT_EQ(slots, mechanism == 1 ? 512 : 32);
        EXPECT_EQ(functions, mechanism == 1 ? 8 : 1);
    }
}

TEST(PciEnumeration, ASecondRunGivesTheSameRecords) {
    CPciRig rig(LoadBuiltInBoard("default"));
    rig.bus.Enumerate();
    // The values are copied out, because the records belong to the bus object and the second run
    // builds its list anew.
    std::vector<std::tuple<int, int, int, int, int, int>> first;
    for (int i = 0; i < rig.bus.deviceCount; ++i) {
        const PciDeviceRecord& r = rig.bus.devices[i];
        first.emplace_back(r.bus, r.device, r.function, r.vendorId, r.deviceId, r.subsystemId);
    }
    // With an empty list the comparison below would pass without checking a record.
    ASSERT_FALSE(first.empty());
    rig.bus.Enumerate();
    // An equal count also shows that the second run replaces the list instead of adding to it.
    ASSERT_EQ(rig.bus.deviceCount, static_cast<int>(first.size()));
    for (int i = 0; i < rig.bus.deviceCount; ++i) {
        const PciDeviceRecord& r = rig.bus.devices[i];
        EXPECT_EQ(std::make_tuple(r.bus, r.device, r.function, r.vendorId, r.deviceId, r.subsystemId), first[i]);
    }
}

// The result is an index into the records, in enumeration order. With 255 the lowest match wins:
// class 6 gives the host bridge at 00:00.0 and class 1 gives 00:1f.1, ahead of 00:1f.2. No match
// gives -1.
TEST(PciEnumeration, FindByClassTakesTheFirstMatchAndAnySubClassFor255) {
    CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x8086, 0x2570, 0x0600),
                                     PciFunction("00:1e.0", 0x8086, 0x244E, 0x0604),
                                     PciFunction("00:1f.0", 0x8086, 0x24D0, 0x0601, 2, 0x80),
                                     PciFunction("00:1f.1", 0x8086, 0x24DB, 0x0101),
                                     PciFunction("00:1f.2", 0x8086, 0x24DF, 0x0104)})));
    rig.bus.Enumerate();
    EXPECT_EQ(rig.bus.FindByClass(6, 1), rig.IndexOf(0, 31, 0));
    EXPECT_EQ(rig.bus.FindByClass(6, 255), rig.IndexOf(0, 0, 0));
    EXPECT_EQ(rig.bus.FindByClass(6, 4), rig.IndexOf(0, 30, 0));
    EXPECT_EQ(rig.bus.FindByClass(1, 255), rig.IndexOf(0, 31, 1));
    EXPECT_EQ(rig.bus.FindByClass(1, 4), rig.IndexOf(0, 31, 2));
    EXPECT_EQ(rig.bus.FindByClass(3, 0), -1);
}

// Capability lists: the status bit, the pointer and the ids as the function holds them.
struct CapabilityCase {
    const char* name;
    json set;
    int headerType;
    // These are the expected capability ids in list order, in decimal, so 16 is the byte 10 in the
    // configuration bytes.
    std::vector<int> types;
};

void PrintTo(const CapabilityCase& c, std::ostream* os) { *os << c.name; }

class Capabilities : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(Capabilities, WalkEndsWhereTheListDoes) {
    const CapabilityCase& c = GetParam();
    CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x8086, 0x2570, 0x0600, 2, c.headerType, c.set)})));
    rig.bus.Enumerate();
    ASSERT_EQ(rig.bus.deviceCount, 1);
    // The list object exists even for a function without capabilities; its count is then 0 and its
    // head null.
    const CPciCapabilityList& list = *rig.bus.devices[0].capabilities;
    ASSERT_EQ(list.count, static_cast<int>(c.types.size()));
    const CPciCapabilityList::Node* node = list.head;
    for (int type : c.types) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->capability->type, type);
        node = node->next;
    }
    // After the expected ids the chain has to end, which catches a node that the count does not
    // include.
    EXPECT_EQ(node, nullptr);
    if (!c.types.empty()) {
        EXPECT_EQ(list.tail->next, nullptr);
    }
}

// Byte 0x06 value 10 is the status bit announcing a list, 0x34 points to the first item, and an
// item is an id followed by the next pointer. In the first row a0 holds id 2 and leads to e4,
// whose next pointer 0 ends the list. A pointer of 53 is read as 50. The limit of 48 is the number
// of dword-aligned items that fit between 0x40 and 0xFF, so a loop is cut off there.
const CapabilityCase kCapabilityCases[] = {
    {"AgpThenVendorSpecific", {{"0x06", "10"}, {"0x34", "a0"}, {"0xa0", "02 e4 30 00"}, {"0xe4", "09 00"}}, 0, {2, 9}},
    {"PointerBelow0x40EndsAtOnce", {{"0x06", "10"}, {"0x34", "3c"}, {"0x3c", "02 50"}, {"0x50", "02 00"}}, 0, {}},
    {"IdFFEndsTheWalk", {{"0x06", "10"}, {"0x34", "50"}, {"0x50", "10 60"}, {"0x60", "ff 70"}, {"0x70", "07 00"}}, 0, {16}},
    {"CircularListStopsAfter48", {{"0x06", "10"}, {"0x34", "50"}, {"0x50", "07 60"}, {"0x60", "05 50"}}, 0,
     {7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5,
      7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5}},
    {"LowPointerBitsAreIgnored", {{"0x06", "10"}, {"0x34", "53"}, {"0x50", "10 00"}}, 0, {16}},
    {"StatusBitClearMeansNoList", {{"0x06", "00"}, {"0x34", "a0"}, {"0xa0", "02 00"}}, 0, {}},
    {"HeaderType2HasNoList", {{"0x06", "10"}, {"0x34", "a0"}, {"0xa0", "02 00"}}, 2, {}},
};

INSTANTIATE_TEST_SUITE_P(Lists, Capabilities, ::testing::ValuesIn(kCapabilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PciCapabilities, ObjectsAreOfTheClassOfTheirId) {
    PciDeviceRecord record;
    // Items are appended at the tail, so the chain from the head has the order 2, 7, 16, 5.
    for (int id : {2, 7, 16, 5}) record.AddCapability(id, 0x40);
    const CPciCapabilityList::Node* node = record.capabilities->head;
    EXPECT_NE(dynamic_cast<CPciAgpCapability*>(node->capability), nullptr);
    // The AGP object starts with -1 here, before a reader has filled the field.
    EXPECT_EQ(static_cast<CPciAgpCapability*>(node->capability)->agpField, -1);
    EXPECT_NE(dynamic_cast<CPciXCapability*>(node->next->capability), nullptr);
    EXPECT_NE(dynamic_cast<CPciExpressCapability*>(node->next->next->capability), nullptr);
    // typeid tests for exactly the base class. A dynamic_cast would also accept a derived object
    // and could not show that id 5 has no class of its own.
    EXPECT_EQ(typeid(*node->next->next->next->capability), typeid(CPciCapability));
    EXPECT_EQ(node->next->next->next->capability->type, 5);
}

// Both functions hold the same bytes at 0x2C, so the header type alone makes the difference. For
// type 1 they give vendor 0x1043 and id 0x80F2, low byte first; for type 2 both fields stay at -1.
TEST(PciEnumeration, SubsystemIdsOnlyForHeaderTypesZeroAndOne) {
    CPciRig rig(BoardOf(json::array({PciFunction("00:01.0", 0x8086, 0x2571, 0x0604, 2, 1, {{"0x2c", "43 10 f2 80"}}),
                                     PciFunction("00:02.0", 0x1180, 0x0476, 0x0607, 2, 2, {{"0x2c", "43 10 f2 80"}})})));
    rig.bus.Enumerate();
    ASSERT_EQ(rig.bus.deviceCount, 2);
    EXPECT_EQ(rig.bus.devices[0].subsystemVendorId, 0x1043);
    EXPECT_EQ(rig.bus.devices[0].subsystemId, 0x80F2);
    EXPECT_EQ(rig.bus.devices[1].headerType, 2);
    EXPECT_EQ(rig.bus.devices[1].subsystemVendorId, -1);
    EXPECT_EQ(rig.bus.devices[1].subsystemId, -1);
}

}  // namespace
