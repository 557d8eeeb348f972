/*
 * Fills a CpuRecord for VIA/IDT, Cyrix and Transmeta processors from CPUID leaves and lookup
 * tables. The routines expect family, model, stepping and maxExtLeaf to be set already. The shared
 * leaf readers do not test maxExtLeaf, so their callers must. General data is stored first and
 * refined by family or model afterwards, so the order of the steps decides which value stays.
 */
#include "cpu/cpu_ident_other.h"

#include "cpu/cpu_record.h"
#include "cpu/ratio_readers.h"
#include "cpu/vendor_tables.h"

namespace {

int Field(uint32_t value, int hi, int lo) { return static_cast<int>(Bits(value, hi, lo)); }

}  // namespace

void ReadExtendedSignature(CpuRecord& r) {
    const uint32_t eax = CpuidLeaf(0x80000001u).eax;
    r.extFamily = Field(eax, 11, 8);
    r.extModel = Field(eax, 7, 4);
    r.stepping = Field(eax, 3, 0);
}

void ReadAmdStyleL1(CpuRecord& r) {
    const CpuidRegs leaf = CpuidLeaf(0x80000005u);
    r.l1Cache->SetInstr(Field(leaf.edx, 31, 24), Field(leaf.edx, 23, 16), Field(leaf.edx, 7, 0));
    r.l1Cache->SetData(Field(leaf.ecx, 31, 24), Field(leaf.ecx, 23, 16), Field(leaf.ecx, 7, 0));
}

void ReadAmdStyleL2(CpuRecord& r) {
    const uint32_t ecx = CpuidLeaf(0x80000006u).ecx;
    r.l2Cache->Set(Field(ecx, 31, 16), Field(ecx, 15, 12), Field(ecx, 7, 0));
}

namespace {

// The C3 cores report their L2 in layouts of their own.
void ReadViaL2Leaf(CpuRecord& r, ViaL2 layout) {
    // IdentifyC3 runs whatever maxExtLeaf is, so the limit has to be tested here.
    if (r.maxExtLeaf < 0x80000006u) return;
    const uint32_t ecx = CpuidLeaf(0x80000006u).ecx;
    CacheL2Info& l2 = *r.l2Cache;
    if (layout == ViaL2::EzraLeaf)
        l2.Set(Field(ecx, 31, 24), Field(ecx, 15, 12), Field(ecx, 7, 0));
    else
        l2.Set(static_cast<int>((ecx >> 20) * 16), Field(ecx, 19, 12), Field(ecx, 7, 0));
}

void IdentifyWinChip(CpuRecord& r) {
    SetText(r.name, "IDT Processor");
    switch (r.model) {
        case 4:
            SetText(r.name, "IDT WinChip C6");
            break;
        case 5:
            // Replaces the CPUID stepping, so the test after the switch gives this model 0.25.
            r.stepping = 5;
            SetText(r.name, "IDT WinChip C2");
            ReadWinChipC2Ratio(r);
            break;
        case 9:
            SetText(r.name, "IDT WinChip 3");
            ReadWinChip3Ratio(r);
            break;
        default:
            break;
    }
    r.processMicrons = r.stepping <= 4 ? 0.35f : 0.25f;
}

void IdentifyC3(CpuRecord& r) {
    // Every family 6 part is a C3; the model says which core.
    SetText(r.name, "VIA C3");
    SetText(r.package, "Socket 370 CPGA");
    r.cpuClass = 2049;
    const ViaModel* row = FindViaModel(r.model, r.stepping);
    // An unlisted model keeps the general name, package and class set above, and no ratio reader
    // runs for it.
    if (!row) return;
    SetText(r.codeName, row->codeName);
    r.processMicrons = row->process;
    SetText(r.steppingName, row->steppingName);
    row->ratio(r);
    if (row->l2 == ViaL2::None) return;
    r.l2Cache->SetLocation("On Chip", 1, r.l2Cache->busWidthBits);
    // An OnChip row keeps the sizes ReadAmdStyleL2 stored, if it ran; the other layouts read the
    // leaf again and overwrite them.
    if (row->l2 != ViaL2::OnChip) ReadViaL2Leaf(r, row->l2);
}

}  // namespace

void IdentifyViaIdt(CpuRecord& r) {
    if (r.maxExtLeaf > 0x80000003u) ReadBrandString(r, false);
    if (r.maxExtLeaf > 0x80000004u) {
        ReadAmdStyleL1(r);
        // Replaces the associativity just read from the leaf with 2, so it must follow
        // ReadAmdStyleL1.
        if (r.family == 6 && r.model > 7) r.l1Cache->instrAssoc = r.l1Cache->dataAssoc = 2;
    }
    // Has to precede IdentifyC3, whose own L2 layouts must win over this one.
    if (r.maxExtLeaf > 0x80000005u) ReadAmdStyleL2(r);
    if (r.family == 5) IdentifyWinChip(r);
    if (r.family == 6) IdentifyC3(r);
}

void IdentifyCyrix(CpuRecord& r) {
    SetText(r.name, "Cyrix Processor");
    switch (r.family) {
        case 4:
            SetText(r.name, "5x86");
            break;
        case 5:
            SetText(r.name, "6x86");
            SetText(r.codeName, "M1");
            SetText(r.package, "Socket 5 or 7");
            break;
        case 6:
            SetText(r.name, "6x86MX");
            SetText(r.codeName, "M2");
            SetText(r.package, "PGA-296");
            r.processMicrons = 0.35f;
            break;
        default:
            break;
    }
}

void IdentifyTransmeta(CpuRecord& r) {
    if (r.maxExtLeaf > 0x80000000u) ReadExtendedSignature(r);
    if (r.maxExtLeaf > 0x80000003u) ReadBrandString(r, false);
    if (r.maxExtLeaf >= 0x80000005u) ReadAmdStyleL1(r);
    if (r.maxExtLeaf > 0x80000005u) ReadAmdStyleL2(r);
    r.l2Cache->speedRatio = 1;
    SetText(r.package, "474-BGA");
    if (r.family != 5) return;
    const uint32_t revision = CpuidLeaf(0x80860001u).ebx >> 16;
    // The lookup needs the L2 size, so ReadAmdStyleL2 must have run before. A row without a name
    // leaves the present name in place.
    if (const CrusoeModel* row = FindCrusoeModel(revision, r.l2Cache->sizeKb)) {
        if (row->name) SetText(r.name, row->name);
        r.processMicrons = row->process;
    }
}
