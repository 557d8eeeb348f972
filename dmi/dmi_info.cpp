#include "dmi/dmi_info.h"

DmiBoardInfo::~DmiBoardInfo() {
    delete[] manufacturer;
    delete[] product;
    delete next;
}

DmiProcessorInfo::~DmiProcessorInfo() { delete next; }

CDmiInfo::CDmiInfo(CDriver* s) : boardList(nullptr), processorList(nullptr), service(s) {}

CDmiInfo::~CDmiInfo() {
    delete boardList;
    delete processorList;
}

int CDmiInfo::Read() { return 0; }
