// CSystem: owns every hardware-side object, fixes the order they are built, detected and torn
// down in, and runs the detection, read, write and closing sequences.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "app/param_file.h"
#include "cpu/cpu_info.h"
#include "dmi/dmi_info.h"
#include "hw/driver.h"
#include "pci/chipset.h"
#include "pci/pci_bus.h"
#include "pll/driven_chip.h"
#include "pll/pll_freq_table.h"
#include "pll/pll_manager.h"
#include "smbus/smbus.h"

// Captions and texts of the messages the system object shows.
constexpr const char* kErrorCaption = "Puls Mark Error";
constexpr const char* kDriverErrorCaption = "Driver Error";
constexpr const char* kChipsetMismatch = "The chipset does not match";
constexpr const char* kSmbusNotFound = "SMBus interface not found";
constexpr const char* kPllNotFound = "PLL interface not found";

class CSystem {
public:
    // chipId: the clock chip this run drives (the -pll= choice).
    explicit CSystem(PllChipId chipId = kDefaultChipId);
    virtual ~CSystem();
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    int Initialize();
    int ReadClocks();
    int WriteClocks();
    void CloseHardware();
    int IsSupportedChipset();
    void OpenLog(const char* path);
    void CloseLog();
    int ReadParamFile(const char* path);
    int RunBatch();

    // How far detection came, and the text of the failure that stopped it (for the report).
    enum Stage { kNotStarted, kProcessors, kPciBus, kChipset, kSmbus, kSmbios, kPll, kReady };
    Stage reached = kNotStarted;
    const char* failure = nullptr;
    // Why it stopped, as the step that failed saw it; empty when no step said.
    std::string failureCause;
    // Chip writes the last RunBatch made (0: no entry gave a setting).
    int batchWrites = 0;

    // Keeps the hardware's state after each read and write of the chip (the simulated board
    // saves its file; null on real hardware); false when it could not. stateLost is then 1.
    std::function<bool()> keepHardwareState;
    int stateLost = 0;

    CDriver* driver;
    CCpuInfo* cpu;
    CPciBus* pciBus;
    CChipset* chipset;
    CSmbus* smbus;
    CPllManager* pllManager;
    CDmiInfo* dmi;
    CParamFile* paramFile;
    DrivenChip chip;
    char sectionHeader[16];
    FILE* logFile;
    int logging;

private:
    int Fail(const char* text);
    void NoteChipsetCause();
    void KeepState();
    // The batch FSB entry of a frequency-table chip: the row of that FSB, or a refusal.
    int ApplyTableFsb(const CPllFreqTable& table, float fsb);
    // One batch write, counted.
    void WriteCounted();
};

extern CSystem* g_system;

// The chip the running system drives (the default chip before there is a system object).
const DrivenChip& CurrentChip();

// A message box as the system object shows its failures: warning icon, OK, no owner.
void ShowError(const char* text, const char* caption);
// Where failures go instead of a message box (the report collects them); null restores boxes.
using MessageSink = void (*)(const char* text, const char* caption);
void SetMessageSink(MessageSink sink);
