/*
 * Identifies Intel processors and writes names, packages, caches, platform and class into one
 * shared CpuRecord. IdentifyIntel takes the leaf 1 fields and branches on the family. The P6 and
 * P4 routines first read ratio, platform and cache descriptors, because the naming rules test the
 * mobile and server flags and the L2 and L3 sizes. Table rows give the defaults, later rules
 * replace them, and a processor number is appended to the finished name. Fields that could not be
 * read keep their earlier value, often -1 for unknown.
 */
#include "cpu/cpu_ident_intel.h"

#include <cstdio>

#include "cpu/cpu_record.h"
#include "cpu/cpu_tables.h"
#include "cpu/ratio_readers.h"

namespace {

void SetSteppingName(CpuRecord& r, int family) {
    // A stepping missing from the table leaves the stepping name as it was.
    if (const char* text = FindSteppingName(family, r.model, r.stepping)) SetText(r.steppingName, text);
}

void AppendNumber(CpuRecord& r, int number) {
    char text[16];
    std::snprintf(text, sizeof(text), " %d", number);
    AppendText(r.name, text);
}

// Replaces the model's name by that of the brand id. A negative class in the row keeps the present
// class, and the mobile flag is raised but not cleared here, so a flag from the platform bits
// survives.
void ApplyBrandName(CpuRecord& r) {
    const BrandName* brand = FindP6BrandName(r.model, r.brandId);
    if (!brand) return;
    SetText(r.name, brand->name);
    if (brand->cpuClass >= 0) r.cpuClass = brand->cpuClass;
    if (brand->mobile) r.mobile = 1;
}

// Model columns first, then what depends on the brand, the cache size and the stepping.
void NameP6(CpuRecord& r) {
    const P6Model* row = FindP6Model(r.model);
    // An unknown model keeps the general name that IdentifyP6 set before the call.
    if (!row) return;
    CacheL2Info& l2 = *r.l2Cache;
    if (row->name) SetText(r.name, row->name);
    if (row->package) SetText(r.package, row->package);
    if (row->codeName) SetText(r.codeName, row->codeName);
    if (row->process > 0) r.processMicrons = row->process;
    // Model 5 is held back because its L2 may be absent and its speed depends on the size; the
    // switch below deals with it.
    if (r.model != 5) l2.SetLocation(row->l2Location, row->l2Speed, row->l2Width);
    if (row->onDie >= 0) l2.onDieFlag = row->onDie;
    r.cpuClass = row->cpuClass;
    SetSteppingName(r, 6);

    switch (r.model) {
        case 1:
            if (r.stepping == 1 || r.stepping == 2) r.processMicrons = 0.50f;
            if (r.stepping == 6 || r.stepping == 7 || r.stepping == 9) r.processMicrons = 0.35f;
            break;
        case 3:
            // Processor type 1 is an OverDrive part, which sits in the older socket with its cache
            // on chip.
            if (r.cpuType == 1) {
                SetText(r.name, "Intel Pentium II Overdrive");
                SetText(r.package, "Socket 8");
                l2.SetLocation("On Chip", 1, l2.busWidthBits);
            }
            break;
        case 5:
            // Zero means a part without L2, unlike the unknown -1. Leaving here also skips the
            // cache location, as there is no cache to place.
            if (l2.sizeKb == 0) {
                SetText(r.name, "Intel Celeron");
                SetText(r.codeName, "Covington");
                r.cpuClass = 270;
                break;
            }
            // Hands the current ratio back in unchanged; the size branches below then set their
            // own.
            l2.SetLocation(row->l2Location, l2.speedRatio, row->l2Width);
            if (l2.sizeKb == 256 || l2.sizeKb == 512) {
                // The server flag comes from ReadP6Platform, so that must have run before the
                // naming.
                if (r.server) {
                    SetText(r.name, "Intel Xeon");
                    l2.speedRatio = 1;
                    r.cpuClass = 275;
                } else {
                    SetText(r.name, "Intel Pentium II");
                    SetText(r.codeName, "Deschutes");
                    l2.speedRatio = 2;
                }
            } else if (l2.sizeKb == 1024 || l2.sizeKb == 2048) {
                SetText(r.name, "Intel Xeon II");
                l2.speedRatio = 1;
                r.cpuClass = 275;
            }
            break;
        case 6:
            // Steppings that match neither test keep the name and class of the model row.
            if (r.stepping == 0 || r.stepping == 5) {
                SetText(r.name, "Intel Celeron");
                SetText(r.codeName, "Mendocino");
                r.cpuClass = 270;
            } else if (r.stepping >= 10) {
                SetText(r.name, "Intel Mobile Pentium II");
                SetText(r.codeName, "Dixon");
                r.cpuClass = 261;
                r.mobile = 1;
            }
            break;
        case 7:
            if (l2.sizeKb == 1024 || l2.sizeKb == 2048) {
                SetText(r.name, "Intel Pentium III Xeon");
                SetText(r.codeName, "Tanner");
                l2.speedRatio = 1;
                r.cpuClass = 276;
            }
            // Comes after the Xeon rename, since SetText would wipe out the suffix. With any other
            // bus code, an unknown one included, 10000 is stored.
            if (r.busCode == 13334) AppendText(r.name, " B");
            else r.busCode = 10000;
            break;
        case 8:
            // The brand must be applied first: it can raise the mobile flag tested below, and its
            // name would overwrite an appended B.
            ApplyBrandName(r);
            if (r.busCode == 13334) AppendText(r.name, "B");
            if (r.mobile) r.powerTechnology = 1;
            if (r.brandId == 1 || r.brandId == 2) SetText(r.codeName, "Coppermine");
            if (r.brandId == 3) SetText(r.codeName, "Cascades");
            // Tested last, so stepping 10 replaces the code name chosen by brand id.
            if (r.stepping == 10) SetText(r.codeName, "Coppermine-T");
            break;
        case 9:
        case 13:
            ApplyBrandName(r);
            r.mobile = 1;
            // Replaces the pumping of 1 that IdentifyP6 gives to the whole family.
            r.busPumping = 4;
            break;
        case 11:
            ApplyBrandName(r);
            break;
        default:
            break;
    }
}

bool NumberConditionHolds(const CpuRecord& r, NumberCondition condition) {
    // A missing power state, or a VID outside 0 to 31, counts as not low voltage, so OtherVoltage
    // then holds.
    const bool lowVoltage = r.powerState && r.powerState->maxVid >= 0 && r.powerState->maxVid <= 31;
    switch (condition) {
        case NumberCondition::None: return true;
        case NumberCondition::Bus10000: return r.busCode == 10000;
        case NumberCondition::Bus13334: return r.busCode == 13334;
        case NumberCondition::LowVoltage: return lowVoltage;
        case NumberCondition::OtherVoltage: return !lowVoltage;
    }
    return false;
}

// Banias and Dothan: the rated clock comes from the brand string, the bus from the highest
// SpeedStep ratio.
void PentiumMSteps(CpuRecord& r) {
    // The state has to exist before the table search, where the voltage conditions read its
    // maxVid. An existing one is reused.
    if (r.powerTechnology == 2 && !r.powerState) {
        r.powerState = std::make_unique<CPowerStateEstPm>();
        r.powerState->Init();
    }
    ReadPentiumMRating(r);
    r.UpdateRatedClock();
    // Without a rated clock no row can be chosen, and the name stays without a number.
    if (r.ratedMhz == -1) return;
    for (const PentiumMNumber& row : PentiumMNumbers()) {
        // Model, class and clock must match exactly, and the condition settles rows that share all
        // three. The first match ends the search, so one number at most is appended.
        if (row.model == r.model && row.cpuClass == r.cpuClass && row.ratedMhz == r.ratedMhz &&
            NumberConditionHolds(r, row.condition)) {
            AppendNumber(r, row.number);
            return;
        }
    }
}

void NameP4ByBrand(CpuRecord& r) {
    const int l2 = r.l2Cache->sizeKb;
    const int l3 = r.l3Cache->sizeKb;
    // The server flag set along with the name is what IdentifyP4 tests afterwards to choose code
    // name, package and class for models 0 to 2.
    auto xeon = [&r](const char* name) {
        SetText(r.name, name);
        r.server = 1;
    };
    switch (r.brandId) {
        case 9:
            // An unknown L3 is -1 and so doesn't count as present.
            if (l3 > 0) {
                SetText(r.name, "Intel Pentium 4 EE");
                r.cpuClass = 268;
            }
            break;
        case 10:
            // An unknown L2 (-1) is not a small one.
            if (l2 >= 0 && l2 <= 256) {
                SetText(r.name, "Intel Celeron");
                r.cpuClass = 272;
            }
            break;
        case 12:
            xeon("Intel Xeon MP");
            break;
        case 14:
            // Brand id 14 has two meanings: a mobile part on model 2, a Xeon on the others.
            if (r.model == 2) {
                SetText(r.name, "Intel Pentium 4-M");
                SetText(r.package, "mPGA-478B");
                r.cpuClass = 266;
                r.mobile = 1;
            } else {
                xeon(l3 > 0 ? "Intel Xeon MP" : "Intel Xeon");
            }
            break;
        case 11:
            xeon("Intel Xeon");
            break;
        case 15:
            SetText(r.name, "Intel Mobile Celeron");
            SetText(r.package, "mPGA-478B");
            r.cpuClass = 272;
            break;
        default:
            break;
    }
}

void NamePrescott(CpuRecord& r) {
    SetText(r.codeName, "Prescott");
    r.processMicrons = 0.09f;
    const int l2 = r.l2Cache->sizeKb;
    if (l2 >= 0 && l2 <= 256) {
        SetText(r.name, "Intel Celeron");
        r.cpuClass = 274;
    }
    // Comes after the small L2 test, so on platform 0 the Xeon name and class replace the Celeron
    // ones.
    if (r.platformId == 0) {
        SetText(r.name, "Intel Xeon");
        SetText(r.codeName, "Nocona");
        SetText(r.package, "mPGA-604");
        r.server = 1;
        r.cpuClass = 277;
    }
}

}  // namespace

void IdentifyIntel(CpuRecord& r) {
    if (r.maxStdLeaf >= 1) {
        // The field holds the number of cores minus one, so 1 means two cores. The leaf is asked
        // for only if the processor reports it.
        if (r.maxStdLeaf >= 4) r.coresPerPackage = static_cast<int>(Bits(CpuidLeaf(4, 0).eax, 31, 26)) + 1;
        CpuidRegs leaf1 = CpuidLeaf(1);
        r.cpuType = static_cast<int>(Bits(leaf1.eax, 13, 12));
        r.extModel = static_cast<int>(Bits(leaf1.eax, 19, 16));
        r.extFamily = static_cast<int>(Bits(leaf1.eax, 27, 20));
        r.brandId = static_cast<int>(Bits(leaf1.ebx, 7, 0));
        r.hyperThreading = (leaf1.edx >> 28) & 1;
        if (r.hyperThreading) {
            r.logicalPerPackage = static_cast<int>(Bits(leaf1.ebx, 23, 16));
            r.apicId = static_cast<int>(Bits(leaf1.ebx, 31, 24));
            // A core count below 1 is unknown; taking it as 1 avoids a division by zero or a
            // negative quotient.
            const int cores = r.coresPerPackage < 1 ? 1 : r.coresPerPackage;
            // The flag is also set on multi-core parts without Hyper-Threading. 2 logical
            // processors on 2 cores give 1 and clear it, while 4 on 2 give 2 and keep it.
            if (r.logicalPerPackage / cores <= 1) r.hyperThreading = 0;
        }
    }
    if (r.maxExtLeaf > 0x80000003u) ReadBrandString(r, true);
    // ECX bit 7 reports Enhanced SpeedStep; technology 2 later leads to the power state being
    // created.
    if (r.stdEcx & 0x80) r.powerTechnology = 2;

    SetText(r.name, "Intel Processor");
    switch (r.family) {
        case 3:
            SetText(r.name, "Intel i386");
            break;
        case 4:
            SetText(r.name, Intel486Name(r.model));
            break;
        case 5:
            IdentifyP5(r);
            break;
        case 6:
            IdentifyP6(r);
            break;
        case 15:
            // Other extended families keep the general name set above.
            if (r.extFamily == 0) IdentifyP4(r);
            break;
        default:
            break;
    }
}

// These sizes are fixed by model and not read from the processor. Models outside both groups keep
// -1, or what was there before.
void SetP5L1(CpuRecord& r) {
    CacheL1Info& l1 = *r.l1Cache;
    if (r.model >= 0 && r.model <= 2) {
        l1.SetInstr(8, 2, 32);
        l1.SetData(8, 2, 32);
    } else if (r.model == 4 || r.model == 7 || r.model == 8) {
        l1.SetInstr(16, 4, 32);
        l1.SetData(16, 4, 32);
    }
}

void IdentifyP5(CpuRecord& r) {
    SetP5L1(r);
    r.busPumping = 1;
    r.cpuClass = 257;
    const P5Model* row = FindP5Model(r.model);
    if (!row) return;
    SetText(r.name, row->name);
    // Bit 0 of the processor type marks an OverDrive, but the suffix is added only for models
    // whose row allows it.
    if (row->overDrive && (r.cpuType & 1)) AppendText(r.name, " OverDrive");
    if (row->codeName) SetText(r.codeName, row->codeName);
    if (row->package) SetText(r.package, row->package);
    r.processMicrons = row->process;
    r.cpuClass = row->cpuClass;
    if (row->mobile) r.mobile = 1;
    SetSteppingName(r, 5);
}

// The readers come before NameP6, which depends on the platform flags and the L2 size they store.
// NameP6 may then replace their package and cache location. The Pentium M steps go last because
// they append to the finished name.
void IdentifyP6(CpuRecord& r) {
    ReadP6Ratio(r);
    ReadP6Platform(r);
    DecodeP6L1Descriptors(r);
    DecodeP6L2Descriptor(r);
    ReadP6L2Control(r);
    r.microcodeRevision = ReadMicrocodeRevision(r);
    r.busPumping = 1;
    SetText(r.name, "Intel P6 Processor");
    NameP6(r);
    if (r.model == 9 || r.model == 13) PentiumMSteps(r);
}

void IdentifyP4(CpuRecord& r) {
    ReadP4Ratio(r);
    DecodeP4Descriptors(r);
    ReadP4Platform(r);
    r.ReadMsrLogged(0x1A0);
    r.UpdateRatedClock();
    r.microcodeRevision = ReadMicrocodeRevision(r);
    r.busPumping = 4;

    SetText(r.name, "Intel Pentium 4");
    // A first choice by Hyper-Threading alone; the brand rules and the model switch below may
    // replace it.
    r.cpuClass = r.hyperThreading ? 267 : 265;
    NameP4ByBrand(r);

    switch (r.model) {
        case 0:
        case 1:
            // The server flag can only be trusted after NameP4ByBrand has seen the brand id.
            if (r.server) {
                SetText(r.codeName, "Foster");
                SetText(r.package, "mPGA-603");
                r.cpuClass = 277;
            } else {
                SetText(r.codeName, "Willamette");
            }
            r.processMicrons = 0.18f;
            break;
        case 2:
            // An L3 of 1 MB or more decides the code name before the server flag is looked at.
            if (r.l3Cache->sizeKb >= 1024) SetText(r.codeName, "Gallatin");
            else SetText(r.codeName, r.server ? "Prestonia" : "Northwood");
            if (r.server) {
                SetText(r.package, "mPGA-604");
                r.cpuClass = 277;
            }
            r.processMicrons = 0.13f;
            break;
        case 3:
        case 4:
            NamePrescott(r);
            if (r.model == 4) {
                if (r.busCode == 26667) {
                    SetText(r.name, "Intel Pentium 4 EE");
                    r.cpuClass = 268;
                }
                // Placed after the bus test, so a dual core replaces the Pentium 4 EE name. With 2
                // cores, 4 logical processors give the Extreme Edition and 2 give the Pentium D,
                // as IdentifyIntel has cleared the flag there.
                if (r.coresPerPackage > 1) {
                    SetText(r.name, r.hyperThreading ? "Intel Pentium Extreme Edition" : "Intel Pentium D");
                    r.cpuClass = r.hyperThreading ? 279 : 278;
                    SetText(r.codeName, "SmithField");
                }
            }
            // These parts change their ratio under SpeedStep: the bus is timed by the APIC.
            if ((r.model == 3 && r.powerTechnology == 2) || r.model == 4) r.busByApicTimer = 1;
            if (r.powerTechnology == 2 && !r.powerState) {
                r.powerState = std::make_unique<CPowerStateEstP4>();
                r.powerState->Init();
            }
            // Needs the final class, the mobile flag and the rated clock, and appends to the name,
            // so it follows all the renaming.
            ReadP4ProcessorNumber(r);
            break;
        default:
            break;
    }
    SetSteppingName(r, 15);
}

// Picks one number table by mobile flag, class and platform, then looks up the rated clock. Being
// mobile goes before the class.
void ReadP4ProcessorNumber(CpuRecord& r) {
    int number = -1;
    if (r.mobile) {
        number = FindP4Number(P4NumberGroup::Mobile, r.ratedMhz);
    } else if ((r.cpuClass == 265 || r.cpuClass == 267) && r.platformId == 4) {
        number = FindP4Number(P4NumberGroup::Desktop, r.ratedMhz);
        if (number >= 0) {
            // The two additions exclude each other: a table number of 530 would become 630 with 2
            // MB of L2, or else 531 with long mode.
            if (r.l2Cache->sizeKb == 2048) number += 100;
            else if (r.hasLongMode) number += 1;
        }
    } else if (r.cpuClass == 274) {
        number = FindP4Number(P4NumberGroup::CeleronD, r.ratedMhz);
    } else if (r.cpuClass == 278) {
        number = FindP4Number(P4NumberGroup::PentiumD, r.ratedMhz);
    }
    // A negative number means no group or no row fitted, and the name is left alone.
    if (number >= 0) AppendNumber(r, number);
}

int ReadMicrocodeRevision(CpuRecord& r) {
    // The revision register is loaded by CPUID leaf 1 after it was cleared.
    CMsr msr(0x8B);
    if (!msr.Write(0, 0)) return -1;
    CpuidLeaf(1);
    if (!r.ReadMsrLogged(0x8B, &msr)) return -1;
    // The revision is in the upper half of the register. -1 reports a failed write or read, while
    // 0 means the cleared register was not loaded with a revision.
    return static_cast<int>(msr.high);
}

void ReadP4Platform(CpuRecord& r) {
    CMsr msr;
    if (!r.ReadMsrLogged(0x17, &msr)) return;
    // Bits 18 to 20 of the high half form the platform id: a high half of 0x00100000 gives 4, the
    // LGA775 package.
    r.platformId = static_cast<int>(Bits(msr.high, 20, 18));
    switch (r.platformId) {
        case 0: SetText(r.package, "PGA-423"); break;
        case 2:
        case 3: SetText(r.package, "mPGA-478"); break;
        case 4: SetText(r.package, "LGA775"); break;
        default: break;
    }
    // This is the lowest bit of the platform id, so odd ids such as 3 are mobile. A clear bit
    // doesn't reset the flag.
    if (msr.high & (1u << 18)) r.mobile = 1;
}

void ReadP6Platform(CpuRecord& r) {
    // Lower models are not asked for the register, and their package comes from the model row.
    if (r.model < 5) return;
    CMsr msr;
    if (!r.ReadMsrLogged(0x17, &msr)) return;
    const uint32_t p = Bits(msr.high, 20, 18);
    // Written either way, so a clear bit resets the flag here; a brand row may still raise it
    // later.
    r.mobile = p & 1;
    const char* package = nullptr;
    if (p & 1) {
        package = (p & 4) ? "BGA/Micro-PGA" : "MMC-1/MMC-2";
    } else if (!(p & 4)) {
        // Example: p = 2 gives Slot 2 and the server flag, while p = 4 on model 8 gives Socket 370
        // FC-PGA.
        if (p & 2) {
            package = "Slot 2 SECC";
            r.server = 1;
        } else if (r.model == 5) {
            package = "Slot 1 SECC";
        } else if (r.model == 6) {
            package = "Slot 1 SEPP";
        } else if (r.model == 7 || r.model == 8) {
            package = "Slot 1 SECC2";
        }
    } else if (r.model == 6) {
        package = "Socket 370 PPGA";
    } else if (r.model == 8) {
        package = "Socket 370 FC-PGA";
    } else if (r.model == 11) {
        package = "Socket 370 FC-PGA2";
    }
    // Combinations without a rule leave the package text unchanged.
    if (package) SetText(r.package, package);
}

void ReadP6L2Control(CpuRecord& r) {
    if (r.model < 3) return;
    CMsr msr;
    // On a failed read, latency and ECC keep their earlier values.
    if (!r.ReadMsrLogged(0x11E, &msr)) return;
    r.l2Cache->latency = static_cast<int>(Bits(msr.low, 4, 1));
    r.l2Cache->ecc = static_cast<int>(Bits(msr.low, 5, 5));
}

void DecodeP6L1Descriptors(CpuRecord& r) {
    // A leaf above the highest one answers with another leaf's values.
    if (r.maxStdLeaf < 2) return;
    // The descriptors are picked by byte position: EDX 0x0C040843 gives 0x08 for the instruction
    // cache, 0x0C for the data cache and 0x43 for the L2. An unlisted byte leaves its cache fields
    // unchanged.
    const CpuidRegs leaf2 = CpuidLeaf(2);
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P6L1Instr, Bits(leaf2.edx, 15, 8)))
        r.l1Cache->SetInstr(d->sizeKb, d->assoc, d->lineBytes);
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P6L1Data, Bits(leaf2.edx, 31, 24)))
        r.l1Cache->SetData(d->sizeKb, d->assoc, d->lineBytes);
}

void DecodeP6L2Descriptor(CpuRecord& r) {
    if (r.maxStdLeaf < 2) return;
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P6L2, Bits(CpuidLeaf(2).edx, 7, 0)))
        r.l2Cache->Set(d->sizeKb, d->assoc, d->lineBytes);
}

void DecodeP4Descriptors(CpuRecord& r) {
    CacheL1Info& l1 = *r.l1Cache;
    CacheL2Info& l2 = *r.l2Cache;
    // Without leaf 2 the zeros make every lookup below search for descriptor 0, so the code needs
    // no second path.
    const CpuidRegs leaf2 = r.maxStdLeaf >= 2 ? CpuidLeaf(2) : CpuidRegs{0, 0, 0, 0};
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P4L1Data, Bits(leaf2.eax, 31, 24)))
        l1.SetData(d->sizeKb, d->assoc, d->lineBytes);
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P4Trace, Bits(leaf2.edx, 15, 8))) {
        // For the trace cache the table's size column counts thousands of micro-ops, not
        // kilobytes, and the line size is not used.
        l1.traceKuops = d->sizeKb;
        l1.traceAssoc = d->assoc;
    }
    // Location and width are set even when no L2 descriptor is found; size and associativity then
    // keep their earlier values.
    l2.SetLocation("On Chip", 1, 256);
    l2.onDieFlag = 1;
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P4L2, Bits(leaf2.edx, 23, 16)))
        l2.Set(d->sizeKb, d->assoc, d->lineBytes);
    if (const CacheDescriptor* d = FindDescriptor(DescriptorSet::P4L3, Bits(leaf2.edx, 7, 0)))
        r.l3Cache->Set(d->sizeKb, d->assoc, d->lineBytes);
    CMsr misc;
    // The mode bit has a meaning only if ECX bit 10 reports it. Testing that first also avoids the
    // register read, and otherwise the mode keeps its earlier value.
    if ((r.stdEcx & (1u << 10)) && r.ReadMsrLogged(0x1A0, &misc)) l1.dataContextMode = static_cast<int>(Bits(misc.low, 24, 24));
}
