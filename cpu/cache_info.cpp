#include "cpu/cache_info.h"

#include <cstdio>

void CacheL1Info::SetInstr(int sizeKb, int assoc, int lineBytes) {
    instrSizeKb = sizeKb;
    instrAssoc = assoc;
    instrLineBytes = lineBytes;
}

void CacheL1Info::SetData(int sizeKb, int assoc, int lineBytes) {
    dataSizeKb = sizeKb;
    dataAssoc = assoc;
    dataLineBytes = lineBytes;
}

void CacheL2Info::Set(int size, int associativity, int line) {
    sizeKb = size;
    assoc = associativity;
    lineBytes = line;
}

void CacheL2Info::SetLocation(const char* text, int speed, int widthBits) {
    std::snprintf(location, sizeof(location), "%s", text);
    speedRatio = speed;
    busWidthBits = widthBits;
}

void CacheL3Info::Set(int size, int associativity, int line) {
    sizeKb = size;
    assoc = associativity;
    lineBytes = line;
}
