/*
 * Gives a clock chip of unknown layout its basic behaviour: read the register block over SMBus
 * into a byte image, copy that image out, replace and resend it, or log it. regCount ties these
 * together: a read sets it, and GetRegisters, SetRegisters and DumpRegisters stay within it, so
 * nothing is copied or sent back before a read succeeds. The frequency functions only return fixed
 * neutral answers for derived chips to override.
 */
#include "pll/pll.h"

#include <algorithm>
#include <cstring>

#include "platform/os.h"
#include "smbus/smbus.h"

CPll::CPll() : smbus(nullptr), pciBus(nullptr), fsbMhz(0.0f), auxMhz(0.0f), agpMhz(0.0f), pciMhz(0.0f), pcieMhz(0.0f), regCount(0) {
    // Parts of the image may be sent back before the chip has filled them: never send junk.
    std::memset(regs, 0, sizeof(regs));
}

CPll::~CPll() = default;

int CPll::ReadBlockIntoImage(unsigned waitMs) {
    // A chip reached through PCI space has no SMBus: nothing to read.
    int count = smbus ? smbus->ReadBlock(kPllAddress, 0, regs) : 0;
    // The image holds 64 bytes whatever a transfer claims.
    regCount = std::clamp(count, 0, static_cast<int>(sizeof(regs)));
    // The pause runs even when the read failed or there is no bus.
    Os().Sleep(waitMs);
    return regCount;
}

int CPll::WriteImage(int count) {
    int sent = smbus ? smbus->WriteBlock(kPllAddress, 0, regs, count) : 0;
    if (sent) ++writesSent;
    Os().Sleep(kBlockWaitMs);
    return sent != 0;
}

int CPll::ReadRegisters() { return ReadBlockIntoImage() != 0; }
int CPll::WriteRegisters() { return 0; }
int CPll::GetAgpDivider() { return -1; }
int CPll::GetPcieDivider() { return -1; }
int CPll::GetFsbMode() { return 0; }
float CPll::GetFsbMin() { return 0.0f; }
float CPll::GetFsbMax() { return 0.0f; }
float CPll::GetAgpMin() { return 0.0f; }
float CPll::GetAgpMax() { return 0.0f; }
float CPll::GetPcieMin() { return 0.0f; }
float CPll::GetPcieMax() { return 0.0f; }
int CPll::SetFsb(float) { return 0; }
int CPll::SetPcie(float) { return 0; }
int CPll::SetAgp(float) { return 0; }

int CPll::GetRegisters(uint8_t* dst) {
    // dst needs room for regCount bytes, at most 64.
    if (regCount <= 0 || !dst) return 0;
    std::memcpy(dst, regs, regCount);
    return regCount;
}

int CPll::SetRegisters(const uint8_t* src, int count) {
    if (regCount <= 0) return 0;  // no image read yet
    // After a read of 32 bytes, a count of 33 is refused whole, while 8 replaces and sends only
    // the first 8.
    if (count > regCount) return 0;
    if (count <= 0 || !src) return 0;
    std::memcpy(regs, src, count);
    return WriteImage(count);
}

void CPll::DumpRegisters(FILE* log) {
    if (!log) return;
    for (int i = 0; i < regCount; ++i) std::fprintf(log, "%02d ", i);
    std::fprintf(log, "\n");
    for (int i = 0; i < regCount; ++i) std::fprintf(log, "%02X ", regs[i]);
    std::fprintf(log, "\n");
}

int CPll::Init() { return 1; }
void CPll::Shutdown() {}
int CPll::SetFrequencyIndex(int) { return 0; }
int CPll::GetFrequencyIndex() { return -1; }
