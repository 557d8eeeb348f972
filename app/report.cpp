/*
 * Turns what hardware detection left in memory into one ordered JSON document. BuildReport puts
 * the result first, then calls one Report function for each stage that start-up reached; these use
 * the small builders in the unnamed namespace for records, linked lists and hex text. Clocks and
 * multipliers pass through Mhz for rounding, and PCI identifiers through Hex. Texts stay as they
 * were found until MakeTextsUtf8 walks the assembled document, so a section function called on its
 * own returns them unconverted. Keys appear in the order in which the code adds them.
 */
#include "app/report.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <typeinfo>

#include "app/system.h"
#include "cpu/cpu_record.h"
#include "platform/hex_text.h"
#include "pll/pll_factory.h"
#include "smbus/smbus_ali.h"
#include "smbus/smbus_amd.h"
#include "smbus/smbus_intel.h"
#include "smbus/smbus_nvidia.h"
#include "smbus/smbus_sis.h"

namespace {

// Clocks are kept in single precision; two decimals is what they mean.
double Mhz(float value) { return std::round(static_cast<double>(value) * 100.0) / 100.0; }

// The digit count is a minimum width: Hex(0x5, 4) gives "0x0005", and a value that needs more
// digits is printed in full. A 32-bit value takes at most eight digits, so with the prefix it fits
// the buffer for the widths used here.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%0*X", digits, value);
    return text;
}

// Callers pass typeid of the dereferenced object, which for a polymorphic class names the actual
// derived class and not the declared one. The raw type name is the fallback when demangling fails.
std::string ClassName(const void* object, const std::type_info& type) {
    if (!object) return "";
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    // __cxa_demangle allocates the text with malloc, so it must go back through free, after the
    // copy into result. On failure the pointer is null, which free accepts.
    std::free(name);
    return result;
}

// A cache that was not detected gets no key at all, so a reader of the report must test for the
// key. This differs from powerState, which is present as null.
ReportJson Caches(const CpuRecord& r) {
    ReportJson caches = ReportJson::object();
    if (r.l1Cache) {
        const CacheL1Info& c = *r.l1Cache;
        caches["l1Cache"] = {{"instrSizeKb", c.instrSizeKb}, {"instrAssoc", c.instrAssoc},
                             {"instrLineBytes", c.instrLineBytes}, {"dataSizeKb", c.dataSizeKb},
                             {"dataAssoc", c.dataAssoc}, {"dataLineBytes", c.dataLineBytes},
                             {"traceKuops", c.traceKuops}, {"traceAssoc", c.traceAssoc}};
    }
    if (r.l2Cache) {
        const CacheL2Info& c = *r.l2Cache;
        caches["l2Cache"] = {{"sizeKb", c.sizeKb}, {"assoc", c.assoc}, {"lineBytes", c.lineBytes},
                             {"speedRatio", c.speedRatio}, {"busWidthBits", c.busWidthBits},
                             {"location", c.location}};
    }
    if (r.l3Cache) {
        const CacheL3Info& c = *r.l3Cache;
        caches["l3Cache"] = {{"sizeKb", c.sizeKb}, {"assoc", c.assoc}, {"lineBytes", c.lineBytes}};
    }
    return caches;
}

// Returns JSON null without a power state object, so the key stays in the processor record either
// way.
ReportJson PowerState(const CpuRecord& r) {
    if (!r.powerState) return nullptr;
    const CPowerState& p = *r.powerState;
    return {{"class", ClassName(&p, typeid(p))}, {"valid", p.valid}, {"currentFid", p.currentFid},
            {"maxFid", p.maxFid}, {"startFid", p.startFid}, {"currentVid", p.currentVid},
            {"maxVid", p.maxVid}, {"startVid", p.startVid}};
}

// Formats each logged register as index, high half, low half, for example "0x0000001B = 0x00000000
// 0xFEE00900". The blanks in the text also make the text report print these entries one per line.
ReportJson MsrLog(const CpuRecord& r) {
    ReportJson log = ReportJson::array();
    // Both limits are needed: the count says how many entries are filled, and kMsrLogSize keeps
    // the loop inside the log if the count is larger.
    for (int i = 0; i < r.msrLogCount && i < kMsrLogSize; ++i) {
        const CMsr& m = r.msrLog[i];
        log.push_back(Hex(m.index, 8) + " = " + Hex(m.high, 8) + " " + Hex(m.low, 8));
    }
    return log;
}

// Builds one processor's record: plain fields first, then the caches found, then power state and
// register log. Mhz also rounds values that are not clocks; a processMicrons of 0.13 held as a
// float widens to about 0.12999999523, and rounding brings it back to 0.13.
ReportJson Processor(const CpuRecord& r) {
    ReportJson p = {
        {"vendorId", r.vendorId}, {"name", r.name}, {"brandString", r.brandString}, {"codeName", r.codeName},
        {"package", r.package}, {"processMicrons", Mhz(r.processMicrons)}, {"steppingName", r.steppingName},
        {"family", r.family}, {"model", r.model}, {"stepping", r.stepping}, {"extFamily", r.extFamily},
        {"extModel", r.extModel}, {"brandId", r.brandId}, {"cpuClass", r.cpuClass}, {"platformId", r.platformId},
        {"apicId", r.apicId}, {"hyperThreading", r.hyperThreading}, {"siblingThread", r.siblingThread},
        {"logicalPerPackage", r.logicalPerPackage}, {"coresPerPackage", r.coresPerPackage},
        {"packageId", r.packageId}, {"coreId", r.coreId}, {"threadId", r.threadId},
        {"clockMhz", Mhz(r.clockMhz)}, {"multiplier", Mhz(r.multiplier)}, {"maxMultiplier", Mhz(r.maxMultiplier)},
        {"busClockMhz", Mhz(r.busClockMhz)}, {"busPumping", r.busPumping}, {"busCode", r.busCode},
        {"ratedMhz", r.ratedMhz}, {"rating", r.rating},
        {"hasMmx", r.hasMmx}, {"hasMmxExt", r.hasMmxExt}, {"has3dNow", r.has3dNow}, {"has3dNowExt", r.has3dNowExt},
        {"hasSse", r.hasSse}, {"hasSse2", r.hasSse2}, {"hasSse3", r.hasSse3}, {"hasLongMode", r.hasLongMode},
        {"hasNx", r.hasNx}, {"mobile", r.mobile}, {"server", r.server},
        {"microcodeRevision", r.microcodeRevision}, {"powerTechnology", r.powerTechnology}};
    // items() refers to the object it is called on, so the caches are held in a named variable;
    // iterating over the temporary directly could leave the loop with a dangling reference.
    const ReportJson caches = Caches(r);
    for (const auto& [key, value] : caches.items()) p[key] = value;
    p["powerState"] = PowerState(r);
    p["msrLog"] = MsrLog(r);
    return p;
}

// Holds the fields that north and south bridges have in common; ReportChipset adds the ones
// particular to each.
ReportJson Bridge(const CBridgeRecord& b) {
    return {{"vendorId", Hex(b.vendorId, 4)}, {"deviceId", Hex(b.deviceId, 4)}, {"revision", b.revision},
            {"bus", b.bus}, {"device", b.device}, {"function", b.function},
            {"vendorName", b.vendorName}, {"modelName", b.modelName}, {"revisionText", b.revisionText}};
}

// Ratio, offset and CAS latency go through the same two-decimal rounding as the clock, so a
// latency of 2.5 stays 2.5 in the output.
ReportJson Memory(const CMemoryInfo& m) {
    return {{"memoryType", m.memoryType}, {"ratio", Mhz(m.ratio)}, {"offset", Mhz(m.offset)},
            {"divider", m.divider}, {"ratioText", m.ratioText}, {"casLatency", Mhz(m.casLatency)},
            {"rasToCasDelay", m.rasToCasDelay}, {"rasPrecharge", m.rasPrecharge}, {"rasActive", m.rasActive},
            {"rowCycleTime", m.rowCycleTime}, {"channels", m.channels}, {"ecc", m.ecc}, {"eccText", m.eccText},
            {"memoryClock", Mhz(m.memoryClock)}};
}

ReportJson GraphicsBus(const CVideoBusInfo& v) {
    return {{"type", v.type == kVideoBusAgp ? "AGP" : v.type == kVideoBusPciExpress ? "PCI Express" : "unknown"},
            {"majorVersion", v.majorVersion}, {"minorVersion", v.minorVersion},
            {"agpEnabled", v.agpEnabled}, {"apertureMb", v.apertureMb}, {"sideBandSupported", v.sideBandSupported},
            {"sideBandEnabled", v.sideBandEnabled}, {"highestRate", v.highestRate}, {"currentRate", v.currentRate}};
}

// Only the two named states get their own text; any other value falls to the default.
// ReportChipset writes the number beside the text, so an unexpected state can still be told apart.
const char* HiddenStateText(int state) {
    switch (state) {
        case kSmbusMadeVisible: return "made visible, hidden again at exit";
        case kSmbusRefused: return "could not be made visible";
        default: return "never hidden";
    }
}

// Which family's routines the controller bound, by the routine set they come from.
struct RoutineFamily { const char* name; const SmbusRoutineSet* set; };
// BoundFamily searches this table from the top and the first match wins. A new routine set needs a
// row here, otherwise a controller bound to it is reported as "other".
const RoutineFamily kRoutineFamilies[] = {
    {"Intel (block pair A)", &kIntelRoutinesA}, {"Intel (block pair B)", &kIntelRoutinesB},
    {"Intel (block pair C)", &kIntelRoutinesC}, {"AMD", &kAmdRoutines}, {"nVidia", &kNvidiaRoutines},
    {"ALi", &kAliRoutines}, {"SiS", &kSisRoutines},
};

// Identifies the family by comparing function pointers, as no family name is read from the
// controller.
const char* BoundFamily(const CSmbus& s) {
    for (const RoutineFamily& f : kRoutineFamilies) {
        // All three routines must come from the same set. A controller with pointers mixed from
        // two sets matches no row and is reported as "other".
        if (s.readByteRoutine == f.set->readByte && s.readBlockRoutine == f.set->readBlock &&
            s.writeBlockRoutine == f.set->writeBlock)
            return f.name;
    }
    // Without a matching row, the byte-read pointer alone decides between "other" and "none".
    return s.readByteRoutine ? "other" : "none";
}

// Firmware and processors carry texts in their own code page (a Latin-1 "\xAE" in a brand
// string is common); JSON needs UTF-8. Valid UTF-8 stays as it is; anything else is taken as
// Latin-1.
// Well-formed UTF-8 as JSON writers check it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(const std::string& text) {
    // i always stands on the first byte of a character. Each pass finds the length from that byte,
    // checks the bytes that follow and then moves past the whole sequence.
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        unsigned low = 0x80, high = 0xBF;  // the range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms, and bytes above F4
        // would pass U+10FFFF. The second-byte range is narrowed for four lead bytes: E0 and F0
        // raise the lower limit against overlong forms, ED lowers the upper one against
        // surrogates, and F4 lowers it to stay within Unicode. A lone 0xAE is no valid lead byte
        // and ends the check here.
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        else return false;
        // A sequence cut off by the end of the text is invalid; this test also keeps the loop
        // below from reading past the end.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            // The second byte is held to the narrowed range, later ones only to the continuation
            // pattern 10xxxxxx. Every narrowed range lies within 80 to BF, so the second byte
            // needs no separate pattern test.
            if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Maps each byte to the code point of the same number. ASCII is copied and the rest become two
// bytes, so the input must not already be UTF-8 or it would be encoded twice; MakeTextsUtf8 checks
// that first.
std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xAE gives
            // 0xC0 | 2 = 0xC2 and 0x80 | 0x2E = 0xAE.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Changes the document in place, going down through objects and arrays. Only values are converted,
// not keys, so keys must be valid UTF-8 from the start; those in this code are ASCII literals.
void MakeTextsUtf8(ReportJson& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // text refers to the string inside value. Latin1ToUtf8 finishes its new string before the
        // assignment replaces the old one, so the reference is not used after that.
        if (!IsUtf8(text)) value = Latin1ToUtf8(text);
    } else if (value.is_structured()) {
        for (auto& item : value) MakeTextsUtf8(item);
    }
}

// Follows the next pointers from head and keeps the list's order. A null head gives an empty
// array, not null, so the key in the report always holds an array.
template <class T, class F> ReportJson List(const T* head, F record) {
    ReportJson list = ReportJson::array();
    for (const T* r = head; r; r = r->next) list.push_back(record(*r));
    return list;
}

}  // namespace

// With no record array the counts are still reported and records is empty.
ReportJson ReportProcessors(const CCpuInfo& cpu) {
    ReportJson records = ReportJson::array();
    for (int i = 0; cpu.records && i < cpu.numLogical; ++i) records.push_back(Processor(cpu.records[i]));
    return {{"numLogical", cpu.numLogical}, {"numPhysical", cpu.numPhysical}, {"selected", cpu.selected},
            {"records", records}};
}

// Reports the devices in the order the bus object holds them, each with its capability type
// numbers.
ReportJson ReportPciDevices(const CPciBus& bus) {
    ReportJson devices = ReportJson::array();
    for (int i = 0; i < bus.deviceCount; ++i) {
        const PciDeviceRecord& d = bus.devices[i];
        char address[16];
        // Uses the usual bus:device.function notation in lower-case hex: bus 0, device 31,
        // function 3 becomes "00:1f.3".
        std::snprintf(address, sizeof(address), "%02x:%02x.%x", d.bus, d.device, d.function);
        ReportJson capabilities = ReportJson::array();
        // The list object must exist for each device; an empty one has a null head and gives an
        // empty array.
        for (auto* node = d.capabilities->head; node; node = node->next) capabilities.push_back(node->capability->type);
        devices.push_back({{"address", address}, {"vendorId", Hex(d.vendorId, 4)}, {"deviceId", Hex(d.deviceId, 4)},
                           {"revision", d.revision}, {"baseClass", d.baseClass}, {"subClass", d.subClass},
                           {"headerType", d.headerType}, {"subsystemVendorId", Hex(d.subsystemVendorId, 4)},
                           {"subsystemId", Hex(d.subsystemId, 4)}, {"capabilities", capabilities}});
    }
    return {{"deviceCount", bus.deviceCount}, {"devices", devices}};
}

// Parts that were not found appear as null, so the keys southBridge, graphicsBus and memoryInfo
// are always present.
ReportJson ReportChipset(const CChipset& chipset) {
    ReportJson north = ReportJson::array();
    int hostIndex = -1;
    for (int i = 0; i < chipset.northBridgeCount; ++i) {
        const CNorthBridge& n = chipset.northBridges[i];
        // The host bridge is recognised by address, which is why n must be a reference to the
        // array element and not a copy. The report gives its index in northBridges, or -1 when no
        // element is the host bridge.
        if (&n == chipset.hostBridge) hostIndex = i;
        ReportJson record = Bridge(n);
        record["notHostBridge"] = n.notHostBridge;
        north.push_back(record);
    }
    ReportJson report = {{"northBridges", north}, {"hostBridge", hostIndex}};
    if (chipset.southBridge) {
        ReportJson south = Bridge(*chipset.southBridge);
        south["hiddenState"] = chipset.southBridge->hiddenState;
        south["hiddenFunction"] = HiddenStateText(chipset.southBridge->hiddenState);
        report["southBridge"] = south;
    } else {
        report["southBridge"] = nullptr;
    }
    // Null is wrapped in ReportJson because both branches of the conditional need a common type.
    report["graphicsBus"] = chipset.graphicsBus ? GraphicsBus(*chipset.graphicsBus) : ReportJson(nullptr);
    report["memoryInfo"] = chipset.memoryInfo ? Memory(*chipset.memoryInfo) : ReportJson(nullptr);
    return report;
}

// ioBase is taken from the global g_smbusBase, not from the controller object, so it shows the
// value at the moment of the report.
ReportJson ReportSmbus(const CSmbus& s) {
    return {{"controllerIndex", s.controllerIndex}, {"vendorId", Hex(s.vendorId, 4)}, {"deviceId", Hex(s.deviceId, 4)},
            {"revision", s.revision}, {"ioBase", Hex(g_smbusBase, 4)}, {"dualPort", s.dualPort},
            {"port1", Hex(s.port1, 4)}, {"port2", Hex(s.port2, 4)}, {"routines", BoundFamily(s)}};
}

// Works without a bound PLL object: the chip id, part name and mux flags are still given, the
// class is empty, and the register and clock keys are left out.
ReportJson ReportPll(const CPllManager& m) {
    const PllChipRow* row = FindPllChip(m.chipId);
    ReportJson report = {{"chipId", Hex(m.chipId, 7)}, {"part", row ? row->part : "unknown"},
                         {"class", m.pll ? ClassName(m.pll, typeid(*m.pll)) : ""},
                         {"muxSwitched", m.muxSwitched}, {"muxRestoreFailed", m.muxRestoreFailed}};
    if (!m.pll) return report;
    const CPll& p = *m.pll;
    // What this run sent to the chip: a report's read sends the byte-count fix-up when the
    // chip returns a short block.
    report["writesSent"] = p.writesSent;
    report["regCount"] = p.regCount;
    // A count outside 1 to 64 is passed on as 0, so no register bytes are read for it. regCount
    // above still shows the count as it was, which explains an empty regs text.
    report["regs"] = SpacedHexBytes(p.regs, p.regCount > 0 && p.regCount <= 64 ? p.regCount : 0, HexDigits::Upper);
    report["fsbMhz"] = Mhz(p.fsbMhz);
    report["agpMhz"] = Mhz(p.agpMhz);
    report["pciMhz"] = Mhz(p.pciMhz);
    return report;
}

// Writes one array per record type, empty where the list has no records. The lambdas name
// ReportJson in their return because a lambda's return type cannot be deduced from a bare braced
// list.
ReportJson ReportSmbios(const CDmiInfo& dmi) {
    ReportJson report;
    report["biosList"] = List(dmi.biosList, [](const DmiBiosInfo& r) {
        return ReportJson{{"vendor", r.vendor}, {"version", r.version}, {"releaseDate", r.releaseDate}};
    });
    report["systemList"] = List(dmi.systemList, [](const DmiSystemInfo& r) {
        return ReportJson{{"manufacturer", r.manufacturer}, {"product", r.product}, {"version", r.version},
                          {"serialNumber", r.serialNumber}};
    });
    report["boardList"] = List(dmi.boardList, [](const DmiBoardInfo& r) {
        return ReportJson{{"manufacturer", r.manufacturer}, {"product", r.product}, {"version", r.version},
                          {"serialNumber", r.serialNumber}};
    });
    report["chassisList"] = List(dmi.chassisList, [](const DmiChassisInfo& r) {
        return ReportJson{{"manufacturer", r.manufacturer}, {"typeName", r.typeName}, {"serialNumber", r.serialNumber}};
    });
    report["processorList"] = List(dmi.processorList, [](const DmiProcessorInfo& r) {
        return ReportJson{{"manufacturer", r.manufacturer}, {"version", r.version}, {"family", r.family},
                          {"currentSpeedMhz", Mhz(r.currentSpeedMhz)}, {"externalClockMhz", Mhz(r.externalClockMhz)},
                          {"multiplier", Mhz(r.multiplier)}};
    });
    report["memCtrlList"] = List(dmi.memCtrlList, [](const DmiMemCtrlInfo& r) {
        return ReportJson{{"errorDetect", r.errorDetect}, {"maxModuleMb", r.maxModuleMb}};
    });
    report["memModuleList"] = List(dmi.memModuleList, [](const DmiMemModuleInfo& r) {
        return ReportJson{{"socket", r.socket}, {"sizeMb", r.sizeMb}, {"banks", r.banks}, {"speedNs", r.speedNs}};
    });
    report["portList"] = List(dmi.portList, [](const DmiPortInfo& r) {
        return ReportJson{{"portTypeName", r.portTypeName}, {"internalDesignator", r.internalDesignator},
                          {"externalDesignator", r.externalDesignator}, {"externalConnector", r.externalConnector}};
    });
    report["slotList"] = List(dmi.slotList, [](const DmiSlotInfo& r) {
        return ReportJson{{"designation", r.designation}, {"typeName", r.typeName}, {"dataWidthBits", r.dataWidthBits},
                          {"inUse", r.inUse}};
    });
    report["memArrayList"] = List(dmi.memArrayList, [](const DmiMemArrayInfo& r) {
        return ReportJson{{"locationName", r.locationName}, {"useName", r.useName}, {"eccName", r.eccName},
                          {"maxCapacityMb", r.maxCapacityMb}, {"numDevices", r.numDevices}};
    });
    report["memDeviceList"] = List(dmi.memDeviceList, [](const DmiMemDeviceInfo& r) {
        return ReportJson{{"deviceLocator", r.deviceLocator}, {"formFactor", r.formFactor},
                          {"memoryType", r.memoryType}, {"sizeMb", r.sizeMb}, {"speedMhz", r.speedMhz}};
    });
    return report;
}

// A null failure means start-up succeeded, and a null system leaves a report with the result
// alone.
ReportJson BuildReport(const CSystem* system, const ReportFailure* failure) {
    ReportJson report;
    report["result"] = failure ? ReportJson{{"status", "failed"}, {"caption", failure->caption},
                                            {"message", failure->message}}
                               : ReportJson{{"status", "ready"}};
    // The cause key exists only when there is a text for it.
    if (failure && !failure->cause.empty()) report["result"]["cause"] = failure->cause;
    if (!system) return report;
    const CSystem& s = *system;
    // Every section detection reached, in the order it ran.
    if (s.reached >= CSystem::kProcessors) report["processors"] = ReportProcessors(*s.cpu);
    if (s.reached >= CSystem::kPciBus) report["pci"] = ReportPciDevices(*s.pciBus);
    if (s.reached >= CSystem::kChipset) report["chipset"] = ReportChipset(*s.chipset);
    if (s.reached >= CSystem::kSmbus) report["smbus"] = ReportSmbus(*s.smbus);
    if (s.reached >= CSystem::kSmbios) report["smbios"] = ReportSmbios(*s.dmi);
    if (s.reached >= CSystem::kPll) report["pll"] = ReportPll(*s.pllManager);
    // Comes after all sections so that one walk covers them. By default the JSON library throws
    // when it serialises a string that is not valid UTF-8, so skipping this could lose the whole
    // report to one odd byte.
    MakeTextsUtf8(report);
    return report;
}
