// The word-access clock chips (0x2360408, 0x2360802, 0x2560266): they answer block transfers
// only in their normal mode; their registers are read and written one at a time with SMBus
// word transfers (the value in the high byte) while the chip is switched into word access.
// The three parts share the mode switch and the read / write frame and differ in their
// dividers, AGP selection and programming sequence.
#pragma once

#include <cstdint>

#include "pll/pll.h"

// What sets the parts apart in the shared frame.
struct WordAccessLayout {
    uint8_t modeBit;    // the bit of byte 0 cleared to enter word access
    int registerCount;  // registers read one by one
    float fsbMin;
    float fsbMax;
};

class CPllWordAccess : public CPll {
public:
    explicit CPllWordAccess(const WordAccessLayout& layout);

    int ReadRegisters() override;
    int WriteRegisters() override;
    int GetAgpDivider() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    int SetFsb(float mhz) override;
    int Init() override;
    void Shutdown() override;

    // 1 word access, 2 normal (block) mode; 0 on a failed switch or an unknown mode.
    int SetAccessMode(int mode);

    static constexpr int kWordMode = 1;
    static constexpr int kNormalMode = 2;
    static constexpr int kModeRegister = 16;
    static constexpr int kControlRegister = 31;
    static constexpr unsigned kProgramWaitMs = 200;

    int accessMode;  // 0 until Init saw the chip in its normal mode
    int m;
    int n1;
    int n2;
    int agpRatio;  // PCI = FSB / ratio, AGP = 2 x PCI; 0 until decoded
    int agpFixed;  // AGP and PCI fixed by the selection, whatever the FSB
    int registersRead = 0;  // 1 while the last read brought every register

protected:
    // The part's fields from regs, the FSB they give, the search for a new FSB, the fields
    // back into regs, and the word writes that program them (between the mode switches).
    virtual void Decode() = 0;
    virtual float FsbFromFields() const = 0;
    virtual int Search(float mhz) = 0;
    virtual void Encode() = 0;
    virtual int Program() = 0;

    void UpdateClocks();
    // One register over word access: the value travels in the high byte.
    int ReadRegister(int reg, uint8_t* high, uint8_t* low = nullptr);
    int WriteRegister(int reg, uint8_t high, uint8_t low);
    // Read a register and write it back with bits set in its high byte (low byte as read).
    int SetRegisterBits(int reg, uint8_t bits, uint8_t* lowRead = nullptr);

private:
    WordAccessLayout layout;
};

class CPll2360408 : public CPllWordAccess {
public:
    CPll2360408();

protected:
    void Decode() override;
    float FsbFromFields() const override;
    int Search(float mhz) override;
    void Encode() override;
    int Program() override;
};

class CPll2360802 : public CPllWordAccess {
public:
    CPll2360802();

protected:
    void Decode() override;
    float FsbFromFields() const override;
    int Search(float mhz) override;
    void Encode() override;
    int Program() override;
};

class CPll2560266 : public CPllWordAccess {
public:
    CPll2560266();

    float referenceMhz;  // 24 or 48 MHz by byte 31 bits 4:3

protected:
    void Decode() override;
    float FsbFromFields() const override;
    int Search(float mhz) override;
    void Encode() override;
    int Program() override;
};
