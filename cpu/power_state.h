// CPowerState: frequency and voltage control of one processor (AMD FID/VID, Intel Enhanced
// SpeedStep). The record that identified the processor owns it.
#pragma once

#include "cpu/msr.h"

class CPowerState {
public:
    virtual ~CPowerState() = default;
    // Reads both registers and decodes them; sets valid.
    virtual int Init() { return 0; }
    // Re-reads the status register and decodes the current codes.
    virtual int Refresh() { return 0; }
    virtual float FidToMultiplier(int code) { return -1.0f; }
    virtual float VidToVoltage(int code) { return -1.0f; }
    virtual int SetFid(int code) { return 0; }
    virtual int SetVid(int code) { return 0; }

    int currentFid = -1;
    int statusByte7 = -1;
    int maxFid = -1;
    int startFid = -1;
    int currentVid = -1;
    int statusByte6 = -1;
    int maxVid = -1;
    int startVid = -1;
    int fidControl = 0;
    int vidControl = 0;
    CMsr status;
    CMsr control;
    int valid = 0;
};

// AMD family 0Fh: FIDVID_STATUS 0xC0010042, FIDVID_CTL 0xC0010041.
class CPowerStateK8 : public CPowerState {
public:
    static constexpr uint32_t kStatus = 0xC0010042u;
    static constexpr uint32_t kControl = 0xC0010041u;
    // How often a change still pending is polled (1 ms apart) before giving up: a status
    // register that cannot be read reads all ones, which looks pending for ever.
    static constexpr int kPendingPolls = 1000;

    int Init() override;
    int Refresh() override;
    float FidToMultiplier(int code) override;
    float VidToVoltage(int code) override;
    int SetFid(int code) override;
    int SetVid(int code) override;

private:
    void Decode();
    int Change(uint32_t high, uint32_t low);
};

// Intel Enhanced SpeedStep: IA32_PERF_STATUS 0x198, IA32_PERF_CTL 0x199.
class CPowerStateEst : public CPowerState {
public:
    static constexpr uint32_t kStatus = 0x198;
    static constexpr uint32_t kControl = 0x199;
    static constexpr uint32_t kMiscEnable = 0x1A0;

    int Init() override;
    int Refresh() override;
};

class CPowerStateEstP4 : public CPowerStateEst {
public:
    float FidToMultiplier(int code) override;
    float VidToVoltage(int code) override;
};

class CPowerStateEstPm : public CPowerStateEst {
public:
    float FidToMultiplier(int code) override;
    float VidToVoltage(int code) override;
};
