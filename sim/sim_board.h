// CSimBoard: a whole simulated PC board as one hardware backend: the clock, processors, the
// timer, I/O space, physical memory, the PCI host with its functions, the SMBus segment with
// its devices, and the board's FSB that the clock chip drives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/hardware.h"
#include "sim/io_space.h"
#include "sim/pci_host.h"
#include "sim/phys_memory.h"
#include "sim/pit.h"
#include "sim/sim_clock.h"
#include "sim/sim_processor.h"
#include "sim/smbus_segment.h"

// What the board's OS side does (the fault switches of a board file).
struct SimOsSettings {
    int platformId = 2;             // 1 Windows 9x, 2 NT family, anything else unsupported
    bool wow64 = false;             // 32-bit program on a 64-bit system
    bool versionQueryFails = false; // both version queries fail
    bool nativeInfoMissing = false; // no GetNativeSystemInfo entry
    bool wow64QueryMissing = false; // no IsWow64Process entry
    bool affinityEntryMissing = false;
    std::string service = "absent"; // absent, exists, markedForDelete, running
    bool driverFileMissing = false;
    bool deviceOpenFails = false;   // opening \\.\pm is refused (access denied)
};

// A part of the board whose state outlives a run (clock chip registers, configuration
// changes): saved at exit and put back at the next start.
class CSimStateful {
public:
    virtual ~CSimStateful() = default;
    virtual nlohmann::json SaveState() const = 0;
    virtual void LoadState(const nlohmann::json& state) = 0;
};

class CSimBoard : public CHardware {
public:
    explicit CSimBoard(CSimClock::Mode mode = CSimClock::Mode::Virtual);
    ~CSimBoard() override;

    // CHardware: what the driver stand-in performs requests on.
    bool PortIn(uint16_t port, int size, uint32_t* value) override;
    bool PortOut(uint16_t port, int size, uint32_t value) override;
    bool ReadMsr(int cpu, uint32_t index, uint64_t* value) override;
    bool WriteMsr(int cpu, uint32_t index, uint64_t value) override;
    bool ReadPhysical(uint64_t address, void* destination, uint32_t length) override;
    bool WritePhysicalDword(uint64_t address, uint32_t value) override;
    uint64_t ReadTsc(int cpu) override;

    std::string name;
    SimOsSettings os;

    CSimClock& Clock() { return clock; }
    CIoSpace& Io() { return io; }
    CPhysicalMemory& Memory() { return memory; }
    CPciHost& Pci() { return pci; }
    CSmbusSegment& Smbus() { return smbus; }
    CPit& Pit() { return pit; }

    std::vector<std::unique_ptr<CSimProcessor>>& Processors() { return processors; }
    CSimProcessor* Processor(int cpu);
    CSimProcessor& AddProcessor();

    // The bus clock the clock chip puts out. Processors and bus-clocked timers follow it.
    double FsbMhz() const { return fsbMhz; }
    void SetFsbMhz(double mhz);
    void OnFsbChange(std::function<void(double)> listener) { fsbListeners.push_back(std::move(listener)); }
    // Other clocks a clock chip drives (AGP, PCI), for tests and the report.
    double agpMhz = 66.67;
    double pciMhz = 33.33;
    double pcieMhz = 100.0;

    // Ownership of models built from the board file.
    template <class T> T& Own(std::unique_ptr<T> part) {
        T& ref = *part;
        owned.push_back(std::shared_ptr<void>(std::move(part)));
        return ref;
    }
    void AddStateful(const std::string& key, CSimStateful* part) { stateful.push_back({key, part}); }
    nlohmann::json SaveState() const;
    void LoadState(const nlohmann::json& state);

    // Called when every part is built: functions map their register blocks.
    void Complete();

private:
    CSimClock clock;
    CIoSpace io;
    CPhysicalMemory memory;
    CPciHost pci;
    CSmbusSegment smbus;
    CPit pit;
    std::vector<std::unique_ptr<CSimProcessor>> processors;
    double fsbMhz = 200.0;
    std::vector<std::function<void(double)>> fsbListeners;
    std::vector<std::shared_ptr<void>> owned;
    std::vector<std::pair<std::string, CSimStateful*>> stateful;
};
