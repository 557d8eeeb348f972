// The PLLs inside nVidia chipsets whose registers sit in two I/O blocks: the PLL block P and
// the ACPI block Q, both based in configuration space of 0:1.0 (0x68 and 0x60). New dividers
// take effect through an update request at Q + 0xA4 that the chipset clears when done.
// Classes 0x5000030 and 0x5000035 (FSB and AGP PLLs), 0x5000040 (FSB and PCI Express PLLs).
#pragma once

#include <cstdint>

#include "pll/pll.h"

// How long the chipset may take to finish an update, and how often it is asked: a chipset
// that keeps the request bit set longer than this has not taken the new dividers.
constexpr unsigned kUpdatePollMs = 10;
constexpr unsigned kUpdateLimitMs = 1000;
constexpr const char* kUpdateStuckText =
    "The chipset did not finish the PLL update within 1 second; nothing further was written";

class CPllChipsetIo : public CPll {
public:
    CPllChipsetIo();

    int Init() override;

    static constexpr int kFsbPll = 0x08;
    static constexpr int kAgpPll = 0x10;
    static constexpr int kMode = 0x1C;
    static constexpr int kHold = 0xC8;
    static constexpr int kUpdate = 0xA4;  // in the ACPI block
    static constexpr uint32_t kPciModeBit = 1u << 27;

    uint32_t pllBase;   // P
    uint32_t acpiBase;  // Q
    int fsbM, fsbN;
    float lastFsbMhz;  // where the next FSB steps start

protected:
    uint32_t Pll(int offset);
    void SetPll(int offset, uint32_t value);
    // Clears the hold bit at P + 0xC8 (and lets it settle) when it is set.
    void ReleaseHold();
    // Asks the chipset to take the new dividers and waits, within the limit, until it has.
    // A chipset that does not finish is reported in a message box; 0 then.
    int Update();
    // An M / N PLL register (M in the low bits, N above at nShift), keeping the bits over keepMask.
    void WriteMn(int offset, int m, int n, int nShift, uint32_t keepMask);
    // The blocks in the dump form: "%02X\t%08X" per dword, P up to 236, Q up to 196.
    void DumpBlock(FILE* log, uint32_t base, int last);
    // The clocks the chipset runs and the dividers behind them: kept after a read or a finished
    // write, put back when a write stops half-way, so that the fields show what the chipset runs
    // and the next write sends what they show.
    virtual void KeepLoaded();
    virtual void BackToLoaded();

private:
    float loaded[4];
    int loadedFsbM, loadedFsbN;
};

// 0x5000030 and 0x5000035: FSB and AGP PLLs over a reference R.
class CPllChipsetAgp : public CPllChipsetIo {
public:
    int ReadRegisters() override;
    int WriteRegisters() override;
    int GetAgpDivider() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetAgpMin() override;
    float GetAgpMax() override;
    int SetFsb(float mhz) override;
    int SetAgp(float mhz) override;

    float referenceMhz;  // R
    float agpRefMhz;     // G
    int agpFollowsFsb;   // G is the FSB itself
    int agpM, agpN;

protected:
    CPllChipsetAgp();
    // The reference and AGP reference from the mode and reference registers.
    virtual void DecodeReferences(uint32_t mode) = 0;
    virtual float PciMhz(uint32_t mode) const = 0;
    virtual int FsbSearchLimit() const = 0;
    // Between the PLL writes and the update (the load strobe of one part).
    virtual int LoadNewDividers();
    void UpdateClocks();
    void KeepLoaded() override;
    void BackToLoaded() override;

private:
    int loadedAgpM, loadedAgpN;
};

class CPll5000030 : public CPllChipsetAgp {
public:
    void DumpRegisters(FILE* log) override;

protected:
    void DecodeReferences(uint32_t mode) override;
    float PciMhz(uint32_t mode) const override;
    int FsbSearchLimit() const override { return 254; }
};

class CPll5000035 : public CPllChipsetAgp {
public:
    void DumpRegisters(FILE* log) override;
    static constexpr uint32_t kLoadStrobe = 1u << 18;

protected:
    void DecodeReferences(uint32_t mode) override;
    float PciMhz(uint32_t mode) const override;
    int FsbSearchLimit() const override { return 512; }
    int LoadNewDividers() override;
};

// 0x5000040: the FSB PLL over a fixed 193.75 MHz and the PCI Express PLL, moved in steps.
class CPll5000040 : public CPllChipsetIo {
public:
    CPll5000040();

    int Init() override;
    int ReadRegisters() override;
    int WriteRegisters() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetPcieMin() override;
    float GetPcieMax() override;
    int SetFsb(float mhz) override;
    int SetPcie(float mhz) override;
    void DumpRegisters(FILE* log) override;

    static constexpr int kPcieRef = 0x38;
    static constexpr int kPciePll = 0x3C;

    float pcieRefMhz;
    int pcieM, pcieN;

protected:
    void KeepLoaded() override;
    void BackToLoaded() override;

private:
    void UpdateClocks();
    int loadedPcieM, loadedPcieN;
};
