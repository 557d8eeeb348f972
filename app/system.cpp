/*
 * Builds the hardware objects around one shared driver connection and runs detection, clock reads
 * and writes, batch entries and shutdown over them. Initialize probes in a fixed order and notes
 * each stage in reached, so a stop shows how far it came; its failed checks end in Fail, which
 * closes the driver and records the text and cause. ReadClocks and WriteClocks open the driver for
 * one transfer, close it and then pass through KeepState. RunBatch builds on both: it reads the
 * chip first, then writes once per entry that yields a setting, until stateLost is set.
 */
#include "app/system.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/raised_priority.h"
#include "hw/failure_cause.h"
#include "platform/os.h"
#include "pll/chipset_pll_homes.h"
#include "pll/pll_freq_table.h"

CSystem* g_system = nullptr;

namespace {
MessageSink g_messageSink = nullptr;
}

const DrivenChip& CurrentChip() { return g_system ? g_system->chip : DefaultChip(); }

void SetMessageSink(MessageSink sink) { g_messageSink = sink; }

// With a sink set, the message goes there alone and no box appears, so an unattended run does not
// wait for a click.
void ShowError(const char* text, const char* caption) {
    if (g_messageSink) {
        g_messageSink(text, caption);
        return;
    }
    Os().MessageBox(text, caption, MB_OK | MB_ICONWARNING);
}

// The order of construction follows the pointers handed on: the driver comes first, the PCI bus
// before the chipset and SMBus, and the SMBus before the PLL manager. chip is already filled by
// the initializer list when the body copies its section header.
CSystem::CSystem(PllChipId chipId) : chip(DescribeChip(chipId)) {
    driver = new CDriver;
    cpu = new CCpuInfo(driver);
    pciBus = new CPciBus(driver);
    chipset = new CChipset(pciBus, cpu);
    smbus = new CSmbus(pciBus);
    pllManager = new CPllManager(pciBus, smbus);
    dmi = new CDmiInfo(driver);
    paramFile = new CParamFile;
    std::memset(sectionHeader, 0, sizeof(sectionHeader));
    // Every part name fits (at most 15 characters and the terminating zero).
    std::memcpy(sectionHeader, chip.sectionHeader.c_str(), std::min(chip.sectionHeader.size(), sizeof(sectionHeader) - 1));
    std::memcpy(paramFile->sectionHeader, sectionHeader, sizeof(sectionHeader));
    logFile = nullptr;
    logging = 0;
}

// Deletes in the reverse order of construction, so no object outlives one whose pointer it was
// given.
CSystem::~CSystem() {
    delete paramFile;
    paramFile = nullptr;
    delete dmi;
    dmi = nullptr;
    delete pllManager;
    pllManager = nullptr;
    delete smbus;
    smbus = nullptr;
    delete chipset;
    chipset = nullptr;
    delete pciBus;
    pciBus = nullptr;
    delete cpu;
    cpu = nullptr;
    delete driver;
    driver = nullptr;
}

// Returns 0 so that a caller can end with "return Fail(...)". failure keeps the pointer, not a
// copy, so the text must outlive this object; the callers pass constants.
int CSystem::Fail(const char* text) {
    driver->Close();
    failure = text;
    failureCause = LastFailureCause();
    EchoFailure(text);
    ShowError(text, kErrorCaption);
    return 0;
}

// Must run before Fail, which copies the last noted cause into failureCause.
void CSystem::NoteChipsetCause() {
    const CNorthBridge* host = chipset->hostBridge;
    if (!host) {
        NoteFailureCause("no host bridge among the %d PCI functions", pciBus->deviceCount);
        return;
    }
    // A chip inside the chipset needs its own chipset; every other chip the 82865 / 82875.
    const std::string wanted = PllInChipset(chip.id) ? "the chipset that holds the " + chip.part : "an 82865 or 82875";
    NoteFailureCause("the host bridge at %02x:%02x.%x is %04X:%04X (%s %s), not %s", host->bus, host->device,
                     host->function, host->vendorId, host->deviceId, host->vendorName, host->modelName, wanted.c_str());
}

int CSystem::IsSupportedChipset() {
    const CNorthBridge* host = chipset->hostBridge;
    if (!host) return 0;
    // A chip inside the chipset needs that chipset; every other chip the 82865 / 82875.
    if (PllInChipset(chip.id)) return ChipsetHoldsPll(chip.id, host->vendorId, host->deviceId);
    return IsI865HostBridge(host->vendorId, host->deviceId);
}

int CSystem::Initialize() {
    int error = 0;
    driver->Open(&error);  // a closed connection only makes every request fail harmlessly
    reached = kProcessors;
    cpu->Detect();
    const int index = cpu->selected;
    reached = kPciBus;
    pciBus->Enumerate();
    reached = kChipset;
    // Drops causes noted by earlier steps, so that a chipset failure is not reported with an
    // unrelated one.
    ClearFailureCause();
    chipset->Identify();
    if (!IsSupportedChipset()) {
        NoteChipsetCause();
        return Fail(kChipsetMismatch);
    }
    reached = kSmbus;
    if (!smbus->Detect()) return Fail(kSmbusNotFound);
    reached = kSmbios;
    dmi->Read();

    // Falls back on the SMBIOS multiplier when the selected processor's record holds a negative
    // one. The test on index also covers a detection that left no records.
    if (cpu->records && index < cpu->numLogical) {
        CpuRecord& record = cpu->records[index];
        if (record.multiplier < 0 && dmi->processorList && dmi->processorList->multiplier > 0) {
            record.multiplier = dmi->processorList->multiplier;
            // The bus clock is the core clock over the multiplier: 2800 MHz at 14 gives 200 MHz.
            record.busClockMhz = record.clockMhz / record.multiplier;
            // The chipset was identified before this bus clock was known and holds the same cpu
            // object, so it is identified again after the record changes.
            chipset->Reidentify();
        }
    }

    if (logging) {
        if (const DmiBoardInfo* board = dmi->boardList) {
            auto text = [](const char* s) { return s && *s ? s : "unknown"; };
            std::fprintf(logFile, "Motherboard Vendor : %s\n", text(board->manufacturer));
            std::fprintf(logFile, "Motherboard Model  : %s\n", text(board->product));
        }
        std::fprintf(logFile, "\n");
    }

    pllManager->chipId = chip.id;
    if (logging) pllManager->SetLog(logFile);
    // -1 tells the PLL manager that no bus clock is known, as there is no processor record to take
    // it from.
    pllManager->cpuBusMhz = cpu->records && cpu->numLogical > 0 ? cpu->records[0].busClockMhz : -1.0f;
    reached = kPll;
    ClearFailureCause();
    if (pllManager->Initialize()) {
        // The connection is not held between operations; each later read or write opens its own.
        driver->Close();
        reached = kReady;
        return 1;
    }
    return Fail(kPllNotFound);
}

// Returns 0 without touching the chip or the kept state when the driver does not open.
int CSystem::ReadClocks() {
    int error = 0;
    if (!driver->Open(&error)) return 0;
    int result = pllManager->ReadChip();
    driver->Close();
    KeepState();  // a read may have sent the chip a new byte count
    return result ? 1 : 0;
}

int CSystem::WriteClocks() {
    cpu->SetAffinity(1);  // stays pinned to the first processor afterwards
    int error = 0;
    if (!driver->Open(&error)) return 0;
    int result = pllManager->WriteChip();
    driver->Close();
    KeepState();
    return result ? 1 : 0;
}

// stateLost is only ever set here, never cleared, so one failed save ends the batch loop for good.
// Without a callback nothing is kept and nothing counts as lost.
void CSystem::KeepState() {
    if (keepHardwareState && !keepHardwareState()) stateLost = 1;
}

// Both restoring steps reach the hardware, so they run between Open and Close.
void CSystem::CloseHardware() {
    int error = 0;
    driver->Open(&error);
    pllManager->Close();
    chipset->RestoreHiddenFunctions();
    driver->Close();
    // Not a failure of the run, but the board is left other than it was found.
    if (pllManager->muxRestoreFailed)
        std::fprintf(stderr, "pulsmark: the SMBus multiplexer at 0x2D could not be switched back; the clock chip's "
                             "branch of the bus stays switched in\n");
}

// A null path or a file that cannot be opened leaves logging at 0, and the run goes on without a
// log.
void CSystem::OpenLog(const char* path) {
    if (!path) return;
    FILE* file = std::fopen(path, "w");
    if (!file) return;
    logFile = file;
    logging = 1;
    std::fprintf(logFile, "%s\n%s\n\n", chip.logTitle.c_str(), std::string(chip.logTitle.size(), '-').c_str());
}

void CSystem::CloseLog() {
    if (!logging) return;
    std::fclose(logFile);
    logFile = nullptr;
    logging = 0;
}

int CSystem::ReadParamFile(const char* path) { return paramFile->Read(path); }

// The result turns 0 only when a frequency table refuses the FSB. Without a chip object the loop
// is skipped and the result stays 1.
int CSystem::RunBatch() {
    CRaisedPriority raised;
    batchWrites = 0;
    ReadClocks();  // the chip object starts from the chip's present registers
    CPll* pll = pllManager->pll;
    int result = 1;
    // Once a write could not be kept, later entries would only widen the gap.
    for (int i = 0; i < paramFile->entryCount && pll && !stateLost; ++i) {
        // An entry whose value gives no setting is not written: the write would only resend
        // the old image.
        const int kind = paramFile->entryKinds[i];
        // Kinds 3, 4 and 5 are FSB, AGP and PCIe. entryKinds gives the order, while each value is
        // stored once per kind, so repeated entries of a kind use the same number.
        if (kind == 3 && paramFile->fsb > 0) {
            if (const CPllFreqTable* table = FrequencyTableOf(pll)) result &= ApplyTableFsb(*table, paramFile->fsb);
            else if (pll->SetFsb(paramFile->fsb)) WriteCounted();
        } else if (kind == 4 && paramFile->agp > 0) {
            if (pll->SetAgp(paramFile->agp)) WriteCounted();
        } else if (kind == 5 && paramFile->pcie > 0) {
            if (pll->SetPcie(paramFile->pcie)) WriteCounted();
        }
    }
    return result;
}

int CSystem::ApplyTableFsb(const CPllFreqTable& table, float fsb) {
    // A frequency-table chip runs only the FSB of its rows: any other value is refused.
    const int row = table.RowOfFsb(fsb);
    if (row < 0) {
        char value[32];
        std::snprintf(value, sizeof(value), "%.2f", fsb);
        const std::string text = std::string("FSB = ") + value + " MHz is no row of the " + chip.part +
                                 "'s frequency table (" + table.FsbList() + " MHz); nothing was written";
        ShowError(text.c_str(), kErrorCaption);
        return 0;
    }
    // A row that SetFrequencyIndex does not accept is skipped without a write, yet still returns
    // 1; 0 is kept for an FSB outside the table.
    if (pllManager->pll->SetFrequencyIndex(row)) WriteCounted();
    return 1;
}

void CSystem::WriteCounted() {
    WriteClocks();
    ++batchWrites;
}
