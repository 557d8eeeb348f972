/*
 * Ties the parts of the simulated machine together behind the hardware interface. Port, MSR and
 * physical memory requests first tick the shared clock, then go to the part that serves them. Bus
 * clock changes and saved state are passed on from here to the processors, listeners and stateful
 * parts.
 */
#include "sim/sim_board.h"

CSimBoard::CSimBoard(CSimClock::Mode mode) : clock(mode), pit(clock) {
    pit.Attach(io);
    pci.Attach(io);
}

CSimBoard::~CSimBoard() {
    // Models refer to each other through the board; drop them before the board's parts.
    stateful.clear();
    owned.clear();
}

bool CSimBoard::PortIn(uint16_t port, int size, uint32_t* value) {
    clock.TickAccess();
    *value = io.In(port, size);
    return true;
}

bool CSimBoard::PortOut(uint16_t port, int size, uint32_t value) {
    clock.TickAccess();
    io.Out(port, size, value);
    return true;
}

CSimProcessor* CSimBoard::Processor(int cpu) {
    if (cpu < 0 || cpu >= static_cast<int>(processors.size())) return nullptr;
    return processors[cpu].get();
}

CSimProcessor& CSimBoard::AddProcessor() {
    processors.push_back(std::make_unique<CSimProcessor>());
    // The processor starts from the present time and bus clock, so one added after SetFsbMhz still
    // runs at the right rate.
    processors.back()->Rebase(clock.NowSeconds(), fsbMhz);
    return *processors.back();
}

bool CSimBoard::ReadMsr(int cpu, uint32_t index, uint64_t* value) {
    clock.TickAccess();
    CSimProcessor* p = Processor(cpu);
    if (!p) return false;
    // The time stamp counter is computed from the clock at each read and bypasses the processor's
    // ReadMsr.
    if (index == 0x10) {  // IA32_TIME_STAMP_COUNTER
        *value = p->Tsc(clock.NowSeconds());
        return true;
    }
    return p->ReadMsr(index, value);
}

bool CSimBoard::WriteMsr(int cpu, uint32_t index, uint64_t value) {
    clock.TickAccess();
    CSimProcessor* p = Processor(cpu);
    return p && p->WriteMsr(index, value);
}

bool CSimBoard::ReadPhysical(uint64_t address, void* destination, uint32_t length) {
    clock.TickAccess();
    memory.Read(address, destination, length);
    return true;
}

bool CSimBoard::WritePhysicalDword(uint64_t address, uint32_t value) {
    clock.TickAccess();
    memory.WriteDword(address, value);
    return true;
}

// Unlike a read of MSR 0x10, this does not tick the clock; an unknown processor reads 0.
uint64_t CSimBoard::ReadTsc(int cpu) {
    CSimProcessor* p = Processor(cpu);
    return p ? p->Tsc(clock.NowSeconds()) : 0;
}

void CSimBoard::SetFsbMhz(double mhz) {
    if (mhz <= 0) return;
    double now = clock.NowSeconds();
    // All processors change rate at one instant, read once above. Listeners run last, so FsbMhz()
    // already gives them the new value.
    for (auto& p : processors) p->Rebase(now, mhz);
    fsbMhz = mhz;
    for (auto& listener : fsbListeners) listener(mhz);
}

nlohmann::json CSimBoard::SaveState() const {
    nlohmann::json state = nlohmann::json::object();
    for (const auto& [key, part] : stateful) state[key] = part->SaveState();
    return state;
}

void CSimBoard::LoadState(const nlohmann::json& state) {
    if (!state.is_object()) return;
    for (const auto& [key, part] : stateful) {
        // A part without a saved entry keeps its present state, and entries for unknown keys are
        // ignored.
        auto it = state.find(key);
        if (it != state.end()) part->LoadState(*it);
    }
}

// Functions added after this call are not attached, so the PCI set must be complete first.
void CSimBoard::Complete() {
    for (const auto& [address, function] : pci.Functions()) function->Attach(*this);
}
