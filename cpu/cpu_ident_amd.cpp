/*
 * Turns the CPUID and MSR values of an AMD processor into names, packages, cache details and
 * ratios in one shared CpuRecord. IdentifyAmd reads the extended leaves first and then branches on
 * the extended family to the K6, K7 or K8 routine. Those write general defaults, then the model
 * table's row, then exceptions for brand, cache size and stepping. Later writes replace earlier
 * ones, so the order of the steps decides the final name.
 */
#include "cpu/cpu_ident_amd.h"

#include <cstdio>
#include <cstring>

#include "cpu/cpu_ident_other.h"
#include "cpu/cpu_record.h"
#include "cpu/ratio_readers.h"
#include "cpu/vendor_tables.h"

namespace {

constexpr int kClassAthlon = 514;
constexpr int kClassAthlonXp = 515;
constexpr int kClassAthlonMp = 516;
constexpr int kClassDuron = 517;
constexpr int kClassAthlon64 = 518;
constexpr int kClassAthlon64Fx = 520;
constexpr int kClassOpteron = 521;
constexpr int kClassSempron = 522;
constexpr int kPowerNow = 3;

// Without a positive bus code the one already in the record stays.
void Rename(CpuRecord& r, const char* name, int cpuClass, int busCode = -1) {
    SetText(r.name, name);
    r.cpuClass = cpuClass;
    if (busCode > 0) r.busCode = busCode;
}

// The brand's name with its number; the rating is that number in hundreds.
void ApplyBrandFormat(CpuRecord& r, const BrandFormat& brand, int w) {
    // A row with scale 1 and offset 22 would turn w 10 into 32, and with hasRating into a rating
    // of 3200.
    const int number = w * brand.scale + brand.offset;
    char text[64];
    // Scale 0 marks a fixed name, which is copied as plain text and takes no number.
    if (brand.scale) std::snprintf(text, sizeof(text), brand.format, number);
    else std::snprintf(text, sizeof(text), "%s", brand.format);
    SetText(r.name, text);
    if (brand.cpuClass >= 0) r.cpuClass = brand.cpuClass;
    if (brand.mobile) r.mobile = 1;
    if (brand.hasRating) r.rating = number * 100;
}

// --- K7 ---

void SearchK7Rating(CpuRecord& r) {
    // The first rating in table order whose text, plus sign included, occurs in the brand string
    // wins: "2600+" gives 2600. Without a match the rating is left as it was.
    for (int rating : K7Ratings()) {
        char text[8];
        std::snprintf(text, sizeof(text), "%d+", rating);
        if (std::strstr(r.brandString, text)) {
            r.rating = rating;
            return;
        }
    }
}

// Slot A parts carry their L2 on the cartridge; its clock divider is in register 0xC0010011.
void ReadSlotAL2Speed(CpuRecord& r) {
    CacheL2Info& l2 = *r.l2Cache;
    SetText(l2.location, "On Cartridge");
    CMsr msr;
    // When the register can't be read, the location is already set and the speed ratio keeps its
    // former value.
    if (!r.ReadMsrLogged(0xC0010011u, &msr)) return;
    // The codes follow speedRatio's own scale: 0 is half speed, 1 is two fifths (25) and 2 is one
    // third. Other dividers become 0, which differs from the unreported -1.
    switch (Bits(msr.low, 7, 4)) {
        case 0: l2.speedRatio = 2; break;
        case 1: l2.speedRatio = 25; break;
        case 2: l2.speedRatio = 3; break;
        default: l2.speedRatio = 0; break;
    }
}

// Lays down the model row's values, which NameK7ByModel and the brand row may then replace.
void ApplyK7Model(CpuRecord& r, const K7Model& row) {
    SetText(r.name, row.name);
    SetText(r.codeName, row.codeName);
    r.processMicrons = row.process;
    r.cpuClass = row.cpuClass;
    if (row.busCode > 0) r.busCode = row.busCode;
    CacheL2Info& l2 = *r.l2Cache;
    if (row.package == K7Package::SlotA) {
        SetText(r.package, "Slot A");
        ReadSlotAL2Speed(r);
    } else {
        SetText(r.package, "Socket A");
        // Passing the current width back keeps the 64 bits that IdentifyK7 stored beforehand.
        l2.SetLocation("On Chip", 1, l2.busWidthBits);
    }
    if (row.onDie) l2.onDieFlag = 1;
    if (const char* stepping = FindK7SteppingName(row.extModel, r.stepping)) SetText(r.steppingName, stepping);
}

// The rules of the 0.13 micron cores; the later ones override the earlier: a mobile
// MP-capable part is named mobile.
void NameK7MpAndMobile(CpuRecord& r, bool mpCapable) {
    if (mpCapable) {
        Rename(r, "AMD Athlon MP", kClassAthlonMp, 13334);
        // Tested inside the MP branch, so the Sempron name and its bus code replace the MP ones
        // just written.
        if (std::strstr(r.brandString, "Sempron")) Rename(r, "AMD Sempron", kClassSempron, 16667);
    }
    if (r.mobile) Rename(r, "AMD Athlon XP-M", kClassAthlonXp, 13334);
}

// Must run after ApplyK7Model, whose name, code name and bus code it corrects. It also needs the
// L2 size and the mobile flag to be in the record already.
void NameK7ByModel(CpuRecord& r, bool mpCapable) {
    const int l2 = r.l2Cache->sizeKb;
    switch (r.extModel) {
        case 6:
            SearchK7Rating(r);
            if (mpCapable) Rename(r, "AMD Athlon MP", kClassAthlonMp);
            // Comes after the MP test, so a part with both marks ends up with the mobile name.
            if (r.mobile) Rename(r, "AMD Athlon 4", kClassAthlon);
            break;
        case 7:
            if (r.mobile) SetText(r.name, "Mobile AMD Duron");
            break;
        case 8:
            SearchK7Rating(r);
            // A rating of 2600, or none at all, doesn't change the bus code taken from the model
            // row.
            if (r.rating == 2700) r.busCode = 16667;
            else if (r.rating != 2600 && r.rating > 0) r.busCode = 13334;
            NameK7MpAndMobile(r, mpCapable);
            // The 64 KB test stands last so that Duron replaces an MP or mobile name given just
            // above.
            if (l2 == 64) {
                SetText(r.codeName, "Applebred");
                Rename(r, "AMD Duron", kClassDuron, 13334);
            }
            break;
        case 10:
            SearchK7Rating(r);
            if (l2 == 256) SetText(r.codeName, "Thorton");
            NameK7MpAndMobile(r, mpCapable);
            break;
        default:
            break;
    }
}

// --- family 0Fh ---

const char* K8Cell(const K8Core& row, K8Column column) {
    // Columns that have no cell in the core table give null, which ApplyK8Core treats as nothing
    // to apply.
    switch (column) {
        case K8Column::A: return row.a;
        case K8Column::M: return row.m;
        case K8Column::S: return row.s;
        case K8Column::P: return row.p;
        case K8Column::D: return row.d;
        default: return nullptr;
    }
}

void SetK8Stepping(CpuRecord& r, K8List list, bool columnD = false) {
    if (const char* name = FindK8SteppingName(list, r.extModel, r.stepping, columnD)) SetText(r.steppingName, name);
}

// Column D's extended model 5 is the first Opteron core; its later steppings were sold as FX.
void NameSledgeHammer(CpuRecord& r) {
    Rename(r, "AMD Opteron", kClassOpteron);
    SetText(r.codeName, "SledgeHammer");
    SetText(r.package, "Socket 940");
    r.processMicrons = 0.13f;
    // Rename touches name and class, so these steppings keep the SledgeHammer code name and Socket
    // 940, and their stepping name still comes from the Opteron list.
    if (r.stepping == 8 || r.stepping == 10) Rename(r, "AMD Athlon 64 FX", kClassAthlon64Fx);
    SetK8Stepping(r, K8List::Opteron);
}

// Fills code name, package and process from the core row of the extended model, in the column the
// brand selected. With no row or an empty cell the values set before remain.
void ApplyK8Core(CpuRecord& r, K8Column column) {
    if (column == K8Column::D && r.extModel == 5) {
        NameSledgeHammer(r);
        return;
    }
    const K8Core* row = FindK8Core(r.extModel);
    const char* cell = row ? K8Cell(*row, column) : nullptr;
    if (!cell) return;
    // This compares addresses, not text: a cell matches when it holds the kByL2Size pointer
    // itself, and an equal string elsewhere would not.
    if (cell == kByL2Size) {
        const int l2 = r.l2Cache->sizeKb;
        // Any size other than 256 or 512 KB, the unknown -1 included, is taken as ClawHammer.
        cell = l2 == 256 ? "Paris" : l2 == 512 ? "NewCastle" : "ClawHammer";
    }
    const bool mobile = column == K8Column::M || column == K8Column::S;
    SetText(r.codeName, cell);
    SetText(r.package, mobile ? "Socket 754" : row->package);
    r.processMicrons = row->process;
    SetK8Stepping(r, K8List::Core, column == K8Column::D);
    // Column D is also the fallback when no brand row matched, so the name is set here from the
    // core alone.
    if (column == K8Column::D) Rename(r, "AMD Athlon 64", kClassAthlon64);
}

void ApplyOpteronCore(CpuRecord& r) {
    const OpteronCore* core = FindOpteronCore(r.extModel);
    if (!core) return;
    SetText(r.codeName, core->codeName);
    r.processMicrons = core->process;
    SetK8Stepping(r, K8List::Opteron);
}

void NameK8Fx(CpuRecord& r) {
    const bool socket939 = r.extModel == 7 || r.extModel == 11 || r.extModel == 15;
    SetText(r.codeName, socket939 ? "ClawHammer" : "SledgeHammer");
    SetText(r.package, socket939 ? "Socket 939" : "Socket 940");
    SetK8Stepping(r, K8List::Fx);
}

void NameK8Dual(CpuRecord& r) {
    // Appends to the name, so the brand format must have been applied first.
    if (r.coresPerPackage == 2) AppendText(r.name, " X2");
    // Model 43 is extended model 2 and base model 11: 2 * 16 + 11.
    if (r.extModel == 43) {
        SetText(r.package, "Socket 939");
        SetText(r.codeName, "Toledo");
        r.processMicrons = 0.09f;
    }
}

// The brand row supplies the name first; the column it names then selects the routine for the core
// details. That routine may replace the row's package, code name and process.
void NameK8(CpuRecord& r, int w) {
    const K8Brand* brand = FindK8Brand(r.brandId);
    const K8Column column = brand ? brand->column : K8Column::D;
    if (brand) {
        ApplyBrandFormat(r, brand->format, w);
        AppendText(r.name, brand->suffix);
        if (brand->package) SetText(r.package, brand->package);
        if (brand->codeName) SetText(r.codeName, brand->codeName);
        if (brand->process > 0) r.processMicrons = brand->process;
        if (brand->powerNow) r.powerTechnology = kPowerNow;
    }
    switch (column) {
        case K8Column::None: NameK8Dual(r); break;
        case K8Column::Opteron: ApplyOpteronCore(r); break;
        case K8Column::Fx: NameK8Fx(r); break;
        case K8Column::Turion: SetK8Stepping(r, K8List::Turion); break;
        case K8Column::Egypt: SetK8Stepping(r, K8List::Egypt); break;
        default: ApplyK8Core(r, column); break;
    }
}

}  // namespace

int DecodeAmdBrand(CpuRecord& r) {
    // Example: low bits 0x10A split into brand id 4 (bits 11 to 6) and w 10 (bits 5 to 0).
    if (Bits(r.extEbx, 11, 0)) {
        r.brandId = static_cast<int>(Bits(r.extEbx, 11, 6));
        return static_cast<int>(Bits(r.extEbx, 5, 0));
    }
    const uint32_t b = Bits(r.stdEbx, 7, 0);
    if (b) {
        // The top three bits of the byte times four bring the short form onto the same id scale:
        // 0x2A gives id 4 and w 10, as 0x10A does in the long form.
        r.brandId = static_cast<int>((b >> 3) & 0x1C);
        return static_cast<int>(Bits(b, 4, 0));
    }
    r.brandId = 0;
    return 0;
}

void IdentifyAmd(CpuRecord& r) {
    // Each limit is one below the highest leaf its reader needs, so a leaf the processor lacks is
    // not asked for.
    if (r.maxExtLeaf > 0x80000000u) ReadExtendedSignature(r);
    if (r.maxExtLeaf > 0x80000003u) ReadBrandString(r, false);
    if (r.maxExtLeaf > 0x80000004u) ReadAmdStyleL1(r);
    if (r.maxExtLeaf > 0x80000005u) {
        ReadAmdStyleL2(r);
        // The first Duron stepping reports a 1 KB L2.
        if (r.signature == 0x630) r.l2Cache->sizeKb = 64;
    }
    SetText(r.name, "AMD Processor");
    if (r.family == 4)
        if (const char* name = FindAm486Name(r.model)) SetText(r.name, name);
    switch (r.extFamily) {
        case 4:
            SetText(r.name, "Am486 or Am5x86");
            break;
        case 5:
            SetText(r.name, "AMD-K5");
            SetText(r.codeName, "5k86");
            break;
        case 6:
            IdentifyK6(r);
            break;
        case 7:
            IdentifyK7(r);
            break;
        case 15:
            IdentifyK8(r);
            break;
        default:
            break;
    }
}

void IdentifyK6(CpuRecord& r) {
    SetText(r.name, "AMD K6 Processor");
    SetText(r.package, "Socket 7");
    r.cpuClass = 513;
    r.busPumping = 1;
    // Only the K6-III and the K6-2+/III+ have the ratio register.
    if (r.extModel >= 9) ReadK6Ratio(r);
    const K6Model* row = FindK6Model(r.extModel);
    // An unknown model keeps the general K6 name, package and class set above.
    if (!row) return;
    SetText(r.name, row->name);
    if (row->codeName) SetText(r.codeName, row->codeName);
    r.processMicrons = row->process;
    if (row->cxtFromStepping8 && r.stepping >= 8) SetText(r.steppingName, "CXT");
    if (row->l2OnChip) r.l2Cache->SetLocation("On Chip", 1, 64);
}

void IdentifyK7(CpuRecord& r) {
    SetText(r.name, "AMD K7 Processor");
    // Has to precede ApplyK7Model, which reads this width back for Socket A parts.
    r.l2Cache->busWidthBits = 64;
    r.busPumping = 2;
    ReadK7Ratio(r);
    const int w = DecodeAmdBrand(r);
    const bool mpCapable = r.extEdx & (1u << 19);
    if (const K7Model* row = FindK7Model(r.extModel)) {
        ApplyK7Model(r, *row);
        NameK7ByModel(r, mpCapable);
    }
    // A matching brand row has the last word over the names the model rules chose.
    if (const BrandFormat* brand = FindK7BrandFormat(r.brandId)) ApplyBrandFormat(r, *brand, w);
}

void IdentifyK8(CpuRecord& r) {
    // Executed as the part expects; the answer is not used.
    CpuidLeaf(0x8FFFFFFFu);
    const uint32_t eax = CpuidLeaf(1).eax;
    // Extended and base fields are combined: signature 0x20FB1 gives family 0 + 15 = 15 and model
    // 2 * 16 + 11 = 43.
    r.extFamily = static_cast<int>(Bits(eax, 27, 20) + Bits(eax, 11, 8));
    r.extModel = static_cast<int>(Bits(eax, 19, 16) * 16 + Bits(eax, 7, 4));
    SetText(r.name, "AMD Athlon 64");
    r.cpuClass = kClassAthlon64;
    r.l2Cache->SetLocation("On Chip", 1, 128);
    r.l2Cache->onDieFlag = 1;
    // EBX holds a processor count here only when the multi-threading flag, bit 28, is set.
    // NameK8Dual later tests it for the X2 suffix.
    if (r.stdEdx & (1u << 28)) r.logicalPerPackage = r.coresPerPackage = static_cast<int>(Bits(r.stdEbx, 23, 16));
    r.apicId = static_cast<int>(Bits(r.stdEbx, 27, 24));
    const int w = DecodeAmdBrand(r);
    ReadK8Ratio(r);
    // Runs last because it needs the brand id, the L2 size, the core count and the recomputed
    // model.
    NameK8(r, w);
}
