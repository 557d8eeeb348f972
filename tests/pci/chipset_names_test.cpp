// North-bridge naming: one row per vendor rule, on boards whose functions carry the ids and
// the registers the renaming rules read.
#include <gtest/gtest.h>

#include <cstring>

#include "pci_rig.h"

namespace {

using nlohmann::json;

// Describes boards whose bridges carry chosen ids, revisions and register bytes, runs Identify
// over them and compares the records that come out in rig.chipset. The table test finds the record
// at 00:00.0, checks its texts, then identifies it a second time for the return value. The tests
// after it look at the chipset as a whole: how many north-bridge records arise, which one becomes
// hostBridge, and what stands in its place when there is none. Identify must run before a record
// is read.
struct NameCase {
    const char* name;
    json functions;  // the bridge under test is at 00:00.0
    const char* vendorName;
    const char* modelName;
    const char* revisionText;
    int result;
};

// Keeps GoogleTest's messages to the case name; by default it would dump the struct, including the
// json value.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Rows that share a vendor and device id show what else decides the name. For 0x8086/0x1A30,
// revision 0x11 settles it, while at revision 0x03 the byte at 0x7c does: 01 and 00 give different
// names. For 0x1106/0x3189 at revision 0x80, the device id of the function at 00:11.0 decides, but
// at revision 0x10 that function makes no difference to the expected base name.
class NorthBridgeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(NorthBridgeNames, VendorModelRevisionAndResult) {
    const NameCase& c = GetParam();
    CPciRig rig(BoardOf(c.functions));
    rig.Identify();
    const CNorthBridge* bridge = nullptr;
    for (int i = 0; i < rig.chipset->northBridgeCount; ++i) {
        // Looks the record up by its address, so the test does not depend on the order of the
        // records.
        const CNorthBridge& r = rig.chipset->northBridges[i];
        if (r.bus == 0 && r.device == 0 && r.function == 0) bridge = &r;
    }
    // Must stop the test here, as the lines below read through the pointer.
    ASSERT_NE(bridge, nullptr);
    EXPECT_STREQ(bridge->vendorName, c.vendorName);
    EXPECT_STREQ(bridge->modelName, c.modelName);
    EXPECT_STREQ(bridge->revisionText, c.revisionText);
    // The cast is needed because IdentifyNorthBridge takes a record it may change. The texts are
    // compared before this call, so those checks see the result of Identify alone.
    EXPECT_EQ(rig.chipset->IdentifyNorthBridge(*const_cast<CNorthBridge*>(bridge)), c.result);
    EXPECT_STREQ(bridge->modelName, c.modelName) << "a second identification names it the same";
}


// An id without a known name is shown as ID and its hex digits without leading zeros: 0x00FF gives
// IDFF, 0x0999 gives ID999. Revisions without a stepping name follow the same pattern, 0x1A giving
// 1A and 0x05 giving 5. The result does not simply mean that a name was found: unnamed devices of
// vendors 0x10DE and 0x1025 expect 1, those of 0x8086, 0x1106 and 0x1039 expect 0, and the rows of
// 0x0E11, 0x1002, 0x1166 and 0x1279 expect 0 although they have names.
const NameCase kNameCases[] = {
    {"I865", json::array({HostBridge(0x8086, 0x2570, 0x02)}), "Intel", "i865P/PE/G/i848P", "A2", 1},
    {"I875", json::array({HostBridge(0x8086, 0x2578, 0x02)}), "Intel", "i875P", "A2", 1},
    {"IntelDeviceMissingFromTheTable", json::array({HostBridge(0x8086, 0x1234, 0x05)}), "Intel", "ID1234", "5", 0},
    {"UnknownVendor", json::array({HostBridge(0x1234, 0x5678, 0x1A)}), "ID1234", "ID5678", "1A", 0},
    {"Compaq", json::array({HostBridge(0x0E11, 0x0007, 0x01)}), "Compaq", "Triflex Model 4000", "1", 0},
    {"Ati", json::array({HostBridge(0x1002, 0x5833, 0x02)}), "ATI", "Radeon 9100 IGP", "2", 0},
    {"ServerWorks", json::array({HostBridge(0x1166, 0x0014, 0x00)}), "ServerWorks", "GC LE", "0", 0},
    {"Transmeta", json::array({HostBridge(0x1279, 0x0395, 0x00)}), "Transmetta", "LongRun", "0", 0},
    {"I815EmByRevision", json::array({HostBridge(0x8086, 0x1130, 0x10)}), "Intel", "i815EM", "A0", 1},
    {"I815B", json::array({HostBridge(0x8086, 0x1130, 0x04)}), "Intel", "i815/E/EP", "B", 1},
    {"I845EByRevision", json::array({HostBridge(0x8086, 0x1A30, 0x11)}), "Intel", "i845E", "E0", 1},
    {"I845DWithDdr", json::array({HostBridge(0x8086, 0x1A30, 0x03, {{"0x7c", "01"}})}), "Intel", "i845D", "A3", 1},
    {"I845WithSdram", json::array({HostBridge(0x8086, 0x1A30, 0x03, {{"0x7c", "00"}})}), "Intel", "i845", "A3", 1},
    {"I850EByFuse", json::array({HostBridge(0x8086, 0x2530, 0x04, {{"0xfe", "00 02"}})}), "Intel", "i850E", "A3", 1},
    {"I850WithoutFuse", json::array({HostBridge(0x8086, 0x2530, 0x02)}), "Intel", "i850", "A2", 1},
    {"I860KeepsItsName", json::array({HostBridge(0x8086, 0x2531, 0x04, {{"0xfe", "00 02"}})}), "Intel", "i860", "A3", 1},
    {"I845GV", json::array({HostBridge(0x8086, 0x2560, 0x01, {{"0xe7", "10"}, {"0xe8", "0b"}})}), "Intel", "i845GV", "A1", 1},
    {"I845PE", json::array({HostBridge(0x8086, 0x2560, 0x03, {{"0xe7", "60"}, {"0xe8", "21"}})}), "Intel", "i845PE", "B1", 1},
    {"I845GPlain", json::array({HostBridge(0x8086, 0x2560, 0x02, {{"0xe8", "03"}})}), "Intel", "i845G", "B0", 1},
    {"I852GmeByFunction3",
     json::array({HostBridge(0x8086, 0x3580, 0x01, json::object(), 0x80), PciFunction("00:00.3", 0x8086, 0x3584, 0x0880, 0x02)}),
     "Intel", "i852GME/PM", "A1", 1},
    {"I855Gm", json::array({HostBridge(0x8086, 0x3580, 0x02)}), "Intel", "i855GM/GME", "A2", 1},
    {"I440Bx", json::array({HostBridge(0x8086, 0x7190, 0x03)}), "Intel", "i440BX/ZX", "C1", 1},
    {"Nforce2Ultra400",
     json::array({HostBridge(0x10DE, 0x01E0, 0xC1, json::object(), 0x80), PciFunction("00:00.1", 0x10DE, 0x01EB, 0x0500)}),
     "nVidia", "nForce2 Ultra 400", "C1", 1},
    {"Nforce2Igp",
     json::array({HostBridge(0x10DE, 0x01E0, 0xA2, json::object(), 0x80),
                  PciFunction("00:00.1", 0x10DE, 0x01EB, 0x0500, 0, 0, {{"0x40", "01"}})}),
     "nVidia", "nForce2 IGP", "A2", 1},
    {"Nforce2Spp",
     json::array({HostBridge(0x10DE, 0x01E0, 0xA2, json::object(), 0x80), PciFunction("00:00.1", 0x10DE, 0x01EB, 0x0500)}),
     "nVidia", "nForce2 SPP", "A2", 1},
    {"NvidiaDeviceMissingStillCounts", json::array({HostBridge(0x10DE, 0x00FF, 0xA1)}), "nVidia", "IDFF", "A1", 1},
    {"Kt600WithVt8237",
     json::array({HostBridge(0x1106, 0x3189, 0x80), PciFunction("00:11.0", 0x1106, 0x3227, kIsa)}), "VIA", "KT600", "80", 1},
    {"Kt400aWithVt8235",
     json::array({HostBridge(0x1106, 0x3189, 0x80), PciFunction("00:11.0", 0x1106, 0x3177, kIsa)}), "VIA", "KT400A", "80", 1},
    {"Kt400BelowRevision80",
     json::array({HostBridge(0x1106, 0x3189, 0x10), PciFunction("00:11.0", 0x1106, 0x3227, kIsa)}), "VIA", "KT400 (VT8377)",
     "10", 1},
    {"Kt133aByLowNibble", json::array({HostBridge(0x1106, 0x0305, 0x43)}), "VIA", "KT133A", "43", 1},
    {"Kt133", json::array({HostBridge(0x1106, 0x0305, 0x02)}), "VIA", "KT133", "2", 1},
    {"ViaDeviceMissing", json::array({HostBridge(0x1106, 0x9999, 0x00)}), "VIA", "ID9999", "0", 0},
    {"AliBothVendorIds", json::array({HostBridge(0x10B9, 0x1647, 0x00)}), "ALI", "AliMagiK1", "0", 1},
    {"AliDeviceMissingStillCounts", json::array({HostBridge(0x1025, 0x7777, 0x00)}), "ALI", "ID7777", "0", 1},
    {"Sis648Fx", json::array({HostBridge(0x1039, 0x0648, 0x51)}), "SiS", "648FX", "51", 1},
    {"Sis655Tx", json::array({HostBridge(0x1039, 0x0655, 0x60)}), "SiS", "655TX", "60", 1},
    {"Sis655B0", json::array({HostBridge(0x1039, 0x0655, 0x10)}), "SiS", "655", "B0", 1},
    {"Sis760Gx", json::array({HostBridge(0x1039, 0x0760, 0x03)}), "SiS", "760GX", "3", 1},
    {"SisDeviceMissing", json::array({HostBridge(0x1039, 0x0999, 0x00)}), "SiS", "ID999", "0", 0},
    {"Amd762RevisionDigit", json::array({HostBridge(0x1022, 0x700C, 0x02)}), "AMD", "AMD-762", "A2", 1},
    {"Amd751RevisionBit3", json::array({HostBridge(0x1022, 0x7006, 0x0A)}), "AMD", "AMD-751", "A", 1},
    {"AmdK8Bridge", json::array({HostBridge(0x1022, 0x1100, 0x00)}), "AMD", "K8 Bridge", "0", 1},
};

// The row names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vendors, NorthBridgeNames, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NorthBridges, Nforce4MemoryControllerIsOneRecordAndTheHostBridge) {
    // The function at 00:00.0 has class 0x0580 instead of kHost, yet it must still get a
    // north-bridge record.
    CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x10DE, 0x005E, 0x0580, 0xA3),
                                     PciFunction("00:01.0", 0x10DE, 0x0050, kIsa, 0xA3)})));
    rig.Identify();
    ASSERT_EQ(rig.chipset->northBridgeCount, 1);
    EXPECT_STREQ(rig.chipset->northBridges[0].modelName, "nForce4");
    // Compares addresses: hostBridge points into northBridges and is not a copy of the record.
    EXPECT_EQ(rig.chipset->hostBridge, &rig.chipset->northBridges[0]);
    ASSERT_NE(rig.chipset->graphicsBus, nullptr);
    EXPECT_EQ(rig.chipset->graphicsBus->type, kVideoBusPciExpress);
    EXPECT_STREQ(rig.chipset->southBridge->modelName, "nForce4 MCP");
}

TEST(NorthBridges, Nforce4MemoryControllerThatIsAlsoAHostBridgeCountsTwice) {
    // Same ids as in the test before, but with class kHost. The function now qualifies both by its
    // device id and by its class, and each gives a record.
    CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x10DE, 0x005E, kHost, 0xA3)})));
    rig.Identify();
    ASSERT_EQ(rig.chipset->northBridgeCount, 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rig.chipset->northBridges[i].deviceId, 0x005E);
}

TEST(NorthBridges, K8BridgesAreNeverTheHostBridge) {
    // Builds functions 0 to 3 of device 18 with device ids 0x1100 to 0x1103, so f = 2 gives
    // 00:18.2 with 0x1102. Function 0 alone carries 0x80, the PCI header-type bit that announces
    // further functions in the same device.
    json k8 = json::array();
    for (int f = 0; f < 4; ++f)
        k8.push_back(PciFunction("00:18." + std::to_string(f), 0x1022, 0x1100 + f, kHost, 0, f == 0 ? 0x80 : 0));
    {
        // The inner block ends this rig before the next one is built.
        CPciRig rig(BoardOf(k8));
        rig.Identify();
        EXPECT_EQ(rig.chipset->northBridgeCount, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_STREQ(rig.chipset->northBridges[i].modelName, "K8 Bridge");
            EXPECT_EQ(rig.chipset->northBridges[i].notHostBridge, 1);
        }
        // Null here, unlike on a board without any bridge, where hostBridge points to an empty
        // record. Code that uses hostBridge has to allow for both.
        EXPECT_EQ(rig.chipset->hostBridge, nullptr);
    }
    json withVia = k8;
    // Goes in at the front, which keeps the functions in address order.
    withVia.insert(withVia.begin(), PciFunction("00:00.0", 0x1106, 0x3188, kHost, 0x01));
    CPciRig rig(BoardOf(withVia));
    rig.Identify();
    // The four records from before plus the new one; it is the only candidate for hostBridge,
    // since the other four are marked notHostBridge.
    ASSERT_EQ(rig.chipset->northBridgeCount, 5);
    ASSERT_NE(rig.chipset->hostBridge, nullptr);
    EXPECT_STREQ(rig.chipset->hostBridge->modelName, "K8T800 (VT8383)");
}

TEST(NorthBridges, NoHostBridgeGivesOneEmptyRecord) {
    // The only function listed is not a bridge, so neither a north nor a south bridge can be
    // found.
    CPciRig rig(BoardOf(json::array({PciFunction("00:02.0", 0x10EC, 0x8139, 0x0200)})));
    rig.Identify();
    // The count stays 0 although hostBridge is set below, so the empty record is not counted; its
    // ids of -1 are what tells it from a real bridge.
    EXPECT_EQ(rig.chipset->northBridgeCount, 0);
    ASSERT_NE(rig.chipset->hostBridge, nullptr);
    EXPECT_EQ(rig.chipset->hostBridge->vendorId, -1);
    EXPECT_EQ(rig.chipset->hostBridge->deviceId, -1);
    EXPECT_STREQ(rig.chipset->hostBridge->modelName, "");
    // No ISA bridge either: an empty south bridge, nothing else changes.
    ASSERT_NE(rig.chipset->southBridge, nullptr);
    EXPECT_EQ(rig.chipset->southBridge->vendorId, -1);
    EXPECT_STREQ(rig.chipset->southBridge->vendorName, "");
    EXPECT_EQ(rig.chipset->southBridge->hiddenState, kSmbusNeverHidden);
    // An exact comparison is fine here, as -1 is a stored marker that a float holds exactly, not a
    // computed clock.
    EXPECT_EQ(rig.chipset->memoryInfo->memoryClock, -1.0f);
}

TEST(NorthBridges, BridgeRecordsCopyTheIdentificationButNotTheHeaderType) {
    // The bytes at 0x2c are little-endian words: 43 10 reads as 0x1043, the subsystem vendor, and
    // f2 80 as 0x80F2, the subsystem id.
    CPciRig rig(BoardOf(json::array({HostBridge(0x8086, 0x2570, 0x02, {{"0x2c", "43 10 f2 80"}}, 0x80)})));
    rig.Identify();
    const CNorthBridge& host = *rig.chipset->hostBridge;
    EXPECT_EQ(host.subsystemVendorId, 0x1043);
    EXPECT_EQ(host.subsystemId, 0x80F2);
    // Base class 6 with subclass 0 is the PCI class code of a host bridge, stored as two separate
    // fields.
    EXPECT_EQ(host.baseClass, 6);
    EXPECT_EQ(host.subClass, 0);
    // The board gives 0x80 as header type, but the record keeps -1, so the value cannot be taken
    // from a bridge record.
    EXPECT_EQ(host.headerType, -1);
    // The capabilities pointer is set even when the function has none; an empty list shows as
    // count 0.
    EXPECT_EQ(host.capabilities->count, 0);
}

}  // namespace
