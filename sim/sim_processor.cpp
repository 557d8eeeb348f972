/*
 * Holds the CPUID and register tables of one logical processor and gives a few registers their
 * side effects. A register can be read or written only after SetMsr has created it. A FID/VID
 * change has no timer: WriteMsr notes its targets and end time, and SettleFidVid completes it when
 * the status register is next read or another change starts. The time-stamp counter is a base
 * count plus the time since then at the core clock, and Rebase and SetRatioAt move that base
 * before they change a rate.
 */
#include "sim/sim_processor.h"

void CSimProcessor::SetLeaf(uint32_t leaf, uint32_t subleaf, const Regs& regs, bool hasSubleaves) {
    // The mark sticks once set; a later call without sub-leaves then stores under sub-leaf 0,
    // where Leaf still finds it.
    subleafLeaves[leaf] = subleafLeaves[leaf] || hasSubleaves;
    leaves[{leaf, hasSubleaves ? subleaf : 0}] = regs;
}

bool CSimProcessor::HasLeaf(uint32_t leaf) const { return subleafLeaves.count(leaf) != 0; }

CSimProcessor::Regs CSimProcessor::Leaf(uint32_t leaf, uint32_t subleaf) const {
    auto kind = subleafLeaves.find(leaf);
    if (kind == subleafLeaves.end()) return {0, 0, 0, 0};
    auto it = leaves.find({leaf, kind->second ? subleaf : 0});
    return it == leaves.end() ? Regs{0, 0, 0, 0} : it->second;
}

CSimProcessor::Regs CSimProcessor::Cpuid(uint32_t leaf, uint32_t subleaf) {
    // CPUID leaf 1 loads the revision of the update in use into the (cleared) register.
    if (leaf == 1 && HasMsr(kMicrocodeRevision)) msrs[kMicrocodeRevision] = static_cast<uint64_t>(microcodeRevision) << 32;
    return Leaf(leaf, subleaf);
}

void CSimProcessor::SetMsr(uint32_t index, uint64_t value) {
    msrs[index] = value;
    // The revision sits in the upper 32 bits. This copy survives a program's write of zero to the
    // register, so CPUID leaf 1 can load it again.
    if (index == kMicrocodeRevision) microcodeRevision = static_cast<uint32_t>(value >> 32);
}

void CSimProcessor::SettleFidVid() {
    if (!fidVidPending || fidVidStuck || NowNs() < fidVidDoneNs) return;
    fidVidPending = false;
    uint64_t& status = msrs[kK8FidVidStatus];
    const uint64_t oldFid = status & 0x3F;
    // Clears the current FID (5:0), the pending bit (31) and the current VID (36:32), so that the
    // new codes can be ORed in.
    status &= ~(0x3Full | 0x80000000ull | (0x1Full << 32));
    status |= targetFid | (static_cast<uint64_t>(targetVid) << 32);
    // The ratio changes as of the end of the transition, not of this call, however late the status
    // is polled. FID 8 gives 4.0 + 0.5 * 8 = 8.
    if (targetFid != oldFid) SetRatioAt(fidVidDoneNs, 4.0 + 0.5 * targetFid);
}

bool CSimProcessor::ReadMsr(uint32_t index, uint64_t* value) {
    if (index == 0x10) return false;  // the time-stamp counter itself is the board's
    if (index == kK8FidVidStatus) SettleFidVid();
    auto it = msrs.find(index);
    if (it == msrs.end()) return false;
    *value = it->second;
    return true;
}

bool CSimProcessor::WriteMsr(uint32_t index, uint64_t value) {
    auto it = msrs.find(index);
    if (it == msrs.end()) return false;
    const auto fixed = readOnly.find(index);
    const uint64_t mask = fixed == readOnly.end() ? 0 : fixed->second;
    if (mask == ~0ull) return false;
    // Bits in the mask keep their old value: mask 0xF0, old 0xAB and written 0x12 give 0xA2.
    it->second = (it->second & mask) | (value & ~mask);
    // FIDVID_CTL with InitFidVid (bit 16) starts a transition to its FID (5:0) and VID (12:8).
    if (index == kK8FidVidControl && (value & 0x10000) && HasMsr(kK8FidVidStatus)) {
        // Completes an earlier change whose time is up before its targets are overwritten; one
        // still in flight is replaced and the wait starts anew.
        SettleFidVid();
        targetFid = static_cast<uint32_t>(value & 0x3F);
        targetVid = static_cast<uint32_t>((value >> 8) & 0x1F);
        fidVidPending = true;
        fidVidDoneNs = NowNs() + kFidVidTransitionNs;
        msrs[kK8FidVidStatus] |= 0x80000000ull;
    }
    return true;
}

uint64_t CSimProcessor::Tsc(double t) const {
    double count = baseCount + (t - baseTime) * CoreMhz() * 1e6;
    // A negative count is held at 0, as converting it to an unsigned integer is undefined.
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

void CSimProcessor::Rebase(double t, double newFsbMhz) {
    // Tsc still uses the old base and bus clock here, so the count must be taken before either
    // changes.
    baseCount = static_cast<double>(Tsc(t));
    baseTime = t;
    fsbMhz = newFsbMhz;
}

void CSimProcessor::SetRatioAt(int64_t ns, double ratio) {
    const double t = static_cast<double>(ns) * 1e-9;
    baseCount = static_cast<double>(Tsc(t));
    baseTime = t;
    multiplier = ratio;
}
