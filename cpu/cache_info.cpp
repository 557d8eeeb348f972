/*
 * Fills the cache descriptor objects of a processor. The Set methods of L1, L2 and L3 pass three
 * of their own fields by reference to one shared helper, so other fields keep their earlier value
 * or the -1 that means unreported.
 */
#include "cpu/cache_info.h"

#include <cstdio>

namespace {

// Size, associativity and line size of one cache, into the three fields that hold them.
void SetGeometry(int& sizeField, int& assocField, int& lineField, int sizeKb, int assoc, int lineBytes) {
    sizeField = sizeKb;
    assocField = assoc;
    lineField = lineBytes;
}

}  // namespace

void CacheL1Info::SetInstr(int sizeKb, int assoc, int lineBytes) {
    SetGeometry(instrSizeKb, instrAssoc, instrLineBytes, sizeKb, assoc, lineBytes);
}

void CacheL1Info::SetData(int sizeKb, int assoc, int lineBytes) {
    SetGeometry(dataSizeKb, dataAssoc, dataLineBytes, sizeKb, assoc, lineBytes);
}

void CacheL2Info::Set(int size, int associativity, int line) {
    SetGeometry(sizeKb, assoc, lineBytes, size, associativity, line);
}

// Text longer than 63 characters is cut to fit. Callers that want to keep the present bus width
// pass busWidthBits back in.
void CacheL2Info::SetLocation(const char* text, int speed, int widthBits) {
    std::snprintf(location, sizeof(location), "%s", text);
    speedRatio = speed;
    busWidthBits = widthBits;
}

void CacheL3Info::Set(int size, int associativity, int line) {
    SetGeometry(sizeKb, assoc, lineBytes, size, associativity, line);
}
