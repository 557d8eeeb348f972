#include "pll/pll_manager.h"

#include <string>

#include "hw/failure_cause.h"
#include "smbus/smbus.h"

CPllManager::CPllManager(CPciBus* bus, CSmbus* sm)
    : chipId(0), pll(nullptr), smbus(sm), pciBus(bus), log(nullptr), logging(0), cpuBusMhz(0.0f), muxSwitched(0),
      savedMuxBank(0xFF), savedMuxSwitch(0xFF) {}

CPllManager::~CPllManager() {
    delete pll;
    pll = nullptr;
}

void CPllManager::SetLog(FILE* stream) {
    log = stream;
    logging = stream != nullptr;
}

int CPllManager::Initialize() {
    if (logging) {
        std::fprintf(log, "PLL read/write data\n");
        std::fprintf(log, "-------------------\n\n");
    }
    delete pll;  // a second initialisation starts over with a fresh chip object
    pll = CreatePll(chipId);
    // Without a chip object nothing can drive the clocks: the start fails.
    if (!pll) {
        NoteFailureCause("no clock chip class for the chip id 0x%X", static_cast<unsigned>(chipId));
        return 0;
    }
    if (PllBusOf(chipId) == PllBus::Pci) {
        pll->pciBus = pciBus;
    } else {
        pll->smbus = smbus;
    }

    if (pll->smbus && !ProbeChip() && !SwitchMux()) return 0;

    pll->fsbMhz = cpuBusMhz;
    return pll->Init();
}

int CPllManager::ProbeChip() {
    uint8_t value = 0;
    return smbus->ReadByte(kPllAddress, 0, &value);
}

int CPllManager::SwitchMux() {
    // Some boards hide the clock chip behind a multiplexer: switch it over and look again.
    muxBankSaved = smbus->ReadByte(kMuxAddress, kMuxBankRegister, &savedMuxBank) != 0;
    smbus->WriteByte(kMuxAddress, kMuxBankRegister, kMuxClockBank);
    muxSwitchSaved = smbus->ReadByte(kMuxAddress, kMuxSwitchRegister, &savedMuxSwitch) != 0;
    smbus->WriteByte(kMuxAddress, kMuxSwitchRegister, savedMuxSwitch == 0 ? 1 : 0);
    if (ProbeChip()) {
        muxSwitched = 1;
        return 1;
    }
    // What the read behind the switch met, not what putting the switch back met.
    const std::string cause = LastFailureCause();
    RestoreMux();
    // The multiplexer as it was found may have been switched by an earlier run whose restore
    // failed, and the first probe met a bus held for a while: look once more.
    if (ProbeChip()) return 1;
    NoteFailureCause("the clock chip at 0x%02X answers neither on the bus nor behind the multiplexer at 0x%02X: %s",
                     kPllAddress, kMuxAddress, cause.c_str());
    return 0;
}

void CPllManager::RestoreMux() {
    // The switch first, while its bank is still selected, then the bank register. A register
    // whose old value could not be read is left alone; a write that does not stick is reported.
    uint8_t readBack = 0;
    if (muxSwitchSaved) {
        smbus->WriteByte(kMuxAddress, kMuxSwitchRegister, savedMuxSwitch);
        if (!smbus->ReadByte(kMuxAddress, kMuxSwitchRegister, &readBack) || readBack != savedMuxSwitch)
            muxRestoreFailed = 1;
    }
    if (muxBankSaved) {
        smbus->WriteByte(kMuxAddress, kMuxBankRegister, savedMuxBank);
        if (!smbus->ReadByte(kMuxAddress, kMuxBankRegister, &readBack) || readBack != savedMuxBank) muxRestoreFailed = 1;
    }
    if (muxRestoreFailed && logging) std::fprintf(log, "PLL multiplexer restore error\n");
}

int CPllManager::ReadChip() {
    if (!pll) return 0;
    int result = pll->ReadRegisters();
    if (result) {
        if (logging) {
            std::fprintf(log, "[Read]\n");
            pll->DumpRegisters(log);
            std::fprintf(log, "\n");
        }
        return result;
    }
    if (logging) std::fprintf(log, "PLL read error\n");
    return 0;
}

int CPllManager::WriteChip() {
    if (!pll) return 0;
    int result = pll->WriteRegisters();
    // Logged whatever the result: the dump shows the image as it was sent.
    if (logging) {
        std::fprintf(log, "[Write]\n");
        pll->DumpRegisters(log);
        std::fprintf(log, "\n");
    }
    return result;
}

void CPllManager::Close() {
    if (!pll) return;
    pll->Shutdown();
    if (muxSwitched && smbus) RestoreMux();
}
