#include "app/param_file.h"

#include <cstring>

CParamFile::CParamFile() : fsb(-1.0f), agp(-1.0f), pcie(-1.0f), fidCode(-1), vidCode(-1), entryCount(0) {
    std::memset(sectionHeader, 0, sizeof(sectionHeader));
    std::memset(entryKinds, 0, sizeof(entryKinds));
}

CParamFile::~CParamFile() = default;

int CParamFile::Read(const char*) { return 0; }

int FidCode(float) { return -1; }
int VidCode(float) { return -1; }
