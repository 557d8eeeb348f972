#include "sim/sim_processor.h"

void CSimProcessor::SetLeaf(uint32_t leaf, uint32_t subleaf, const Regs& regs, bool hasSubleaves) {
    subleafLeaves[leaf] = subleafLeaves[leaf] || hasSubleaves;
    leaves[{leaf, hasSubleaves ? subleaf : 0}] = regs;
}

bool CSimProcessor::HasLeaf(uint32_t leaf) const { return subleafLeaves.count(leaf) != 0; }

CSimProcessor::Regs CSimProcessor::Cpuid(uint32_t leaf, uint32_t subleaf) const {
    auto kind = subleafLeaves.find(leaf);
    if (kind == subleafLeaves.end()) return {0, 0, 0, 0};
    auto it = leaves.find({leaf, kind->second ? subleaf : 0});
    return it == leaves.end() ? Regs{0, 0, 0, 0} : it->second;
}

bool CSimProcessor::ReadMsr(uint32_t index, uint64_t* value) const {
    if (index == 0x10) {  // the time-stamp counter itself is not kept here
        return false;
    }
    auto it = msrs.find(index);
    if (it == msrs.end()) return false;
    *value = it->second;
    return true;
}

bool CSimProcessor::WriteMsr(uint32_t index, uint64_t value) {
    auto it = msrs.find(index);
    if (it == msrs.end()) return false;
    it->second = value;
    return true;
}

uint64_t CSimProcessor::Tsc(double t) const {
    double count = baseCount + (t - baseTime) * CoreMhz() * 1e6;
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

void CSimProcessor::Rebase(double t, double newFsbMhz) {
    baseCount = static_cast<double>(Tsc(t));
    baseTime = t;
    fsbMhz = newFsbMhz;
}
