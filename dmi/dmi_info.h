// CDmiInfo: the firmware's SMBIOS table, read out of physical memory, and its decoded records.
#pragma once

#include "hw/driver.h"

class DmiBoardInfo {
public:
    virtual ~DmiBoardInfo();
    char* manufacturer = nullptr;
    char* product = nullptr;
    DmiBoardInfo* next = nullptr;
};

class DmiProcessorInfo {
public:
    virtual ~DmiProcessorInfo();
    float multiplier = -1.0f;
    DmiProcessorInfo* next = nullptr;
};

class CDmiInfo {
public:
    explicit CDmiInfo(CDriver* service);
    virtual ~CDmiInfo();

    int Read();

    DmiBoardInfo* boardList;
    DmiProcessorInfo* processorList;
    CDriver* service;
};
