// The ICS clock generators besides the ICS952607, one parameterised model: the shared block
// register wire (CIcsBlockChip) and, per part, the rule that turns its registers into the clock
// outputs. The M / N parts run their main VCO at 14.31818 MHz x (N + 8) / (M + 2); until the
// host sets the register-enable bit they run the strap-latched M and N of power-on. The
// frequency-table parts pick a row of clocks by a select code, taken from the strap pins
// until the software-select bit is set (the code bits then read back as written).
#pragma once

#include <array>
#include <string>

#include "sim/ics_block_chip.h"

struct IcsChipOutputs {
    double fsbMhz = 0;
    double agpMhz = 0;   // 0: the part has no AGP output
    double pciMhz = 0;
    double pcieMhz = 0;  // 0: no PCI Express output
    double vco2Mhz = 0;  // the second VCO, where there is one
};

// Bits of a byte that the strap pins hold until the host takes over.
struct IcsStrapField {
    int byte;  // -1: unused
    uint8_t mask;
};
using IcsStrapFields = std::array<IcsStrapField, 4>;

struct IcsChipModel {
    const char* name;   // the board file's model name ("ics954119")
    int countByte;      // the byte-count register
    int enableByte;     // the register-enable (or software-select) bit; -1: always in force
    int enableBit;
    IcsStrapFields straps;    // what runs from the straps until then (power-on values)
    bool strapsReadBack;      // reads show the strap bits in force (the select code of the table parts)
    CIcsBlockChip::RegisterImage powerOn;
    // The outputs of a register image (the one in force); previous for modes that keep them.
    IcsChipOutputs (*outputs)(const CIcsBlockChip::RegisterImage& regs, const IcsChipOutputs& previous);
};

// The model of a part by its board-file name, or null.
const IcsChipModel* FindIcsChipModel(const std::string& name);
// Every model, for the board-file registry.
const IcsChipModel* IcsChipModelsBegin();
const IcsChipModel* IcsChipModelsEnd();

class CIcsMnChip : public CIcsBlockChip {
public:
    CIcsMnChip(CSimBoard* board, const IcsChipModel& model);

    const IcsChipModel& Model() const { return model; }
    // The registers as the chip runs them (strap values in place where the host has not taken over).
    RegisterImage InForce() const;
    bool Programmed() const;
    const IcsChipOutputs& Outputs() const { return out; }
    // The strap pins take the registers as the board set them up (before any saved state).
    void LatchStraps() {
        strap = regs;
        Apply();
    }

protected:
    void Apply() override;
    uint8_t ReadRegister(int index) const override;

private:
    const IcsChipModel& model;
    RegisterImage strap;
    IcsChipOutputs out;
};
