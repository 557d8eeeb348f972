#include "pll/pll.h"

CPll::CPll() : smbus(nullptr), pciBus(nullptr), fsbMhz(0.0f), auxMhz(0.0f), agpMhz(0.0f), pciMhz(0.0f), pcieMhz(0.0f), regCount(0) {}
CPll::~CPll() = default;
int CPll::ReadRegisters() { return 0; }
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
int CPll::GetRegisters(uint8_t*) { return 0; }
int CPll::SetRegisters(const uint8_t*, int) { return 0; }
void CPll::DumpRegisters(FILE*) {}
int CPll::Init() { return 1; }
void CPll::Shutdown() {}
int CPll::SetFrequencyIndex(int) { return 0; }
int CPll::GetFrequencyIndex() { return -1; }
