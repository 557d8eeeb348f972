// The direct-ratio clock chips (0x3283300, 0x3283460, 0x3283470): FSB = N x reference / M
// with a reference of 32 to 96 MHz, AGP = FSB / ratio, PCI = AGP / 2. The block is read and
// written whole; a second write with byte 9 bit 0 set loads the new N and M.
#pragma once

#include "pll/pll.h"

// Where a part keeps its fields.
struct DirectRatioLayout {
    int nByte;        // N in bits 6:0 of this byte (all 8 bits when nWide)
    bool nWide;
    uint8_t mMask;    // M = (byte 9 & mMask) >> 1
    bool keepBit7;    // byte 9 bit 7 kept on writes (it is not part of M)
    int searchStartM;
    float fsbMin;
    float fsbMax;
};

class CPllDirectRatio : public CPll {
public:
    explicit CPllDirectRatio(const DirectRatioLayout& layout);

    int ReadRegisters() override;
    int WriteRegisters() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    int SetFsb(float mhz) override;

    static constexpr int kMinimumBytes = 10;
    static constexpr int kMByte = 9;

    float referenceMhz;  // 0 until known
    int n;
    int m;
    float ratio;  // AGP = FSB / ratio; 0 while unknown

protected:
    // The part's reference (when it is read from the chip) and AGP ratio from the image.
    virtual void DecodeReferenceAndRatio() = 0;
    // FSB may be computed from this image.
    virtual bool FieldsValid() const;
    void UpdateClocks();

private:
    DirectRatioLayout layout;
};

class CPll3283300 : public CPllDirectRatio {
public:
    CPll3283300();
    int Init() override;

protected:
    void DecodeReferenceAndRatio() override;
};

class CPll3283470 : public CPllDirectRatio {
public:
    CPll3283470();
    int Init() override;

protected:
    void DecodeReferenceAndRatio() override;
};

class CPll3283460 : public CPllDirectRatio {
public:
    CPll3283460();

protected:
    void DecodeReferenceAndRatio() override;
    bool FieldsValid() const override;
};
