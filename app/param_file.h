// CParamFile: the parameter file of batch mode, its section "[PM-ICS952607]" and up to ten
// entries after it.
#pragma once

#include <string>

class CParamFile {
public:
    CParamFile();
    virtual ~CParamFile();

    int Read(const char* path);

    static constexpr int kMaxEntries = 10;

    float fsb;
    float agp;
    float pcie;
    int fidCode;
    int vidCode;
    char sectionHeader[16];
    unsigned char entryKinds[10];
    int entryCount;
    // Why the last Read returned 0, for a person: the system's words, or the section line missing.
    std::string failure;

private:
    void Store(int kind, float value);
};

int FidCode(float multiplier);
int VidCode(float volts);
