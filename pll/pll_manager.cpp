#include "pll/pll_manager.h"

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

int CPllManager::Initialize() { return 0; }
int CPllManager::ReadChip() { return 0; }
int CPllManager::WriteChip() { return 0; }
void CPllManager::Close() {}
