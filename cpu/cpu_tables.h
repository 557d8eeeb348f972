// The processor tables: vendors, Intel names by family and model, stepping names, cache
// descriptors, processor numbers and the Pentium M rating texts. One row per line; the
// identification routines look rows up with the small functions below.
#pragma once

#include <cstdint>
#include <span>

class CpuRecord;

using VendorRoutine = void (*)(CpuRecord&);

struct CpuVendor {
    const char* vendorId;  // the 12 characters CPUID leaf 0 reports
    const char* name;
    int cpuClass;          // -1: left as it is
    VendorRoutine identify;
};
std::span<const CpuVendor> CpuVendors();
const CpuVendor* FindVendor(const char* vendorId);

const char* Intel486Name(int model);

struct P5Model {
    int model;
    const char* name;
    const char* codeName;
    const char* package;
    float process;
    int cpuClass;
    int mobile;
    int overDrive;  // " OverDrive" appended for OverDrive parts
};
const P5Model* FindP5Model(int model);

// P6 models: the fixed columns; the conditions on brand, cache size and stepping are code.
struct P6Model {
    int model;
    const char* name;
    const char* package;
    const char* codeName;
    float process;
    const char* l2Location;
    int l2Speed;
    int l2Width;
    int onDie;
    int cpuClass;
};
const P6Model* FindP6Model(int model);

// P6 names chosen by the brand index.
struct BrandName {
    int model;
    int brandId;
    const char* name;
    int cpuClass;  // -1: left as it is
    int mobile;
};
const BrandName* FindP6BrandName(int model, int brandId);

struct SteppingName {
    int family;
    int model;
    int stepping;
    const char* name;
};
const char* FindSteppingName(int family, int model, int stepping);

// Cache descriptors of CPUID leaf 2.
struct CacheDescriptor {
    uint8_t code;
    int sizeKb;
    int assoc;
    int lineBytes;
};
enum class DescriptorSet { P6L1Instr, P6L1Data, P6L2, P4L1Data, P4Trace, P4L2, P4L3 };
const CacheDescriptor* FindDescriptor(DescriptorSet set, uint32_t code);

// Processor numbers by rated clock.
enum class NumberCondition { None, Bus10000, Bus13334, LowVoltage, OtherVoltage };
struct PentiumMNumber {
    int model;
    int cpuClass;
    int ratedMhz;
    NumberCondition condition;
    int number;
};
std::span<const PentiumMNumber> PentiumMNumbers();

enum class P4NumberGroup { Mobile, Desktop, CeleronD, PentiumD };
struct P4Number {
    P4NumberGroup group;
    int ratedMhz;
    int number;
};
int FindP4Number(P4NumberGroup group, int ratedMhz);  // -1 when there is none

// Pentium M: texts of the brand string and the clock they stand for, in search order.
struct RatingText {
    const char* text;
    int mhz;
};
std::span<const RatingText> PentiumMRatingTexts();
