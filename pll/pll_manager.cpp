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

    if (pll->smbus) {
        uint8_t value = 0;
        if (!smbus->ReadByte(kPllAddress, 0, &value)) {
            // Some boards hide the clock chip behind a multiplexer: switch it over and look again.
            smbus->ReadByte(kMuxAddress, kMuxBankRegister, &savedMuxBank);
            smbus->WriteByte(kMuxAddress, kMuxBankRegister, kMuxClockBank);
            smbus->ReadByte(kMuxAddress, kMuxSwitchRegister, &savedMuxSwitch);
            smbus->WriteByte(kMuxAddress, kMuxSwitchRegister, savedMuxSwitch == 0 ? 1 : 0);
            if (!smbus->ReadByte(kPllAddress, 0, &value)) {
                // What the read behind the switch met, not what putting the switch back met.
                const std::string cause = LastFailureCause();
                RestoreMux();
                NoteFailureCause("the clock chip at 0x%02X answers neither on the bus nor behind the multiplexer at "
                                 "0x%02X: %s",
                                 kPllAddress, kMuxAddress, cause.c_str());
                return 0;
            }
            muxSwitched = 1;
        }
    }

    pll->fsbMhz = cpuBusMhz;
    return pll->Init();
}

void CPllManager::RestoreMux() {
    // The switch first, while its bank is still selected, then the bank register.
    uint8_t discard = 0;
    smbus->WriteByte(kMuxAddress, kMuxSwitchRegister, savedMuxSwitch);
    smbus->ReadByte(kMuxAddress, kMuxSwitchRegister, &discard);
    smbus->WriteByte(kMuxAddress, kMuxBankRegister, savedMuxBank);
    smbus->ReadByte(kMuxAddress, kMuxBankRegister, &discard);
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
