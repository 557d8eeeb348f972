// The cache descriptors of one processor, filled by the vendor identification. -1 marks a
// value the processor did not report.
#pragma once

class CacheL1Info {
public:
    virtual ~CacheL1Info() = default;
    int instrSizeKb = -1;
    int instrAssoc = -1;
    int instrLineBytes = -1;
    int dataSizeKb = -1;
    int dataAssoc = -1;
    int dataLineBytes = -1;
    int traceKuops = -1;
    int traceAssoc = -1;
    int dataContextMode = -1;

    void SetInstr(int sizeKb, int assoc, int lineBytes);
    void SetData(int sizeKb, int assoc, int lineBytes);
};

class CacheL2Info {
public:
    virtual ~CacheL2Info() = default;
    int sizeKb = -1;
    int assoc = -1;
    int lineBytes = -1;
    int speedRatio = -1;  // 1 full core speed, 2 half, 3 one third, 25 two fifths
    int busWidthBits = -1;
    int latency = -1;
    int ecc = -1;
    int onDieFlag = 0;
    char location[64] = {};  // "On Chip" or "On Cartridge"

    void Set(int size, int associativity, int line);
    void SetLocation(const char* text, int speed, int widthBits);
};

class CacheL3Info {
public:
    virtual ~CacheL3Info() = default;
    int sizeKb = -1;
    int assoc = -1;
    int lineBytes = -1;

    void Set(int size, int associativity, int line);
};
