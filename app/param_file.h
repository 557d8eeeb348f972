// CParamFile: the parameter file of batch mode, its section "[PM-ICS952607]" and up to ten
// entries after it.
#pragma once

class CParamFile {
public:
    CParamFile();
    virtual ~CParamFile();

    int Read(const char* path);

    float fsb;
    float agp;
    float pcie;
    int fidCode;
    int vidCode;
    char sectionHeader[16];
    unsigned char entryKinds[10];
    int entryCount;
};

int FidCode(float multiplier);
int VidCode(float volts);
