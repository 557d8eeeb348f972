// The tables of the AMD, VIA/IDT and Transmeta identification: models, code names, stepping
// names and the brand-id naming. One row per line; the routines in cpu_ident_amd.cpp and
// cpu_ident_other.cpp look rows up with the small functions below.
#pragma once

#include <cstdint>
#include <span>

using RatioRoutine = void (*)(class CpuRecord&);

// AMD 486-class parts by leaf-1 model; nullptr for the others.
const char* FindAm486Name(int model);

// AMD K6 by extended model.
struct K6Model {
    int extModel;
    const char* name;
    const char* codeName;
    float process;
    int cxtFromStepping8;  // stepping 8 or more is the CXT core
    int l2OnChip;          // on-die L2 at core speed, 64 bits wide
};
const K6Model* FindK6Model(int extModel);

// AMD K7 by extended model: the fixed columns; what depends on the MP bit, the mobile flag,
// the brand string and the L2 size is code.
enum class K7Package { SlotA, SocketA };
struct K7Model {
    int extModel;
    const char* name;
    const char* codeName;
    float process;
    int cpuClass;
    int busCode;  // -1: left as it is
    K7Package package;
    int onDie;
};
const K7Model* FindK7Model(int extModel);

struct AmdSteppingName {
    int extModel;
    int stepping;
    const char* name;
};
const char* FindK7SteppingName(int extModel, int stepping);

// The ratings the brand string of an Athlon XP is searched for, in search order.
std::span<const int> K7Ratings();

// Names by brand id: the format takes one number, the brand's w plus offset, times scale.
struct BrandFormat {
    int brandId;
    const char* format;
    int scale;
    int offset;
    int cpuClass;  // -1: left as it is
    int mobile;
    int hasRating;  // rating = the number times 100
};
const BrandFormat* FindK7BrandFormat(int brandId);

// AMD family 0Fh naming by brand id. The column says which code-name column of the core
// table applies afterwards; Opteron, Fx, Turion and Egypt rows have their own lists instead.
enum class K8Column { None, A, M, S, P, D, Opteron, Fx, Turion, Egypt };
struct K8Brand {
    BrandFormat format;
    const char* suffix;    // appended to the name: " HE (UP)", " (2P)", ...
    const char* package;   // nullptr: left as it is
    const char* codeName;  // nullptr: left as it is
    float process;         // -1: left as it is
    int powerNow;          // mobile parts with PowerNow! (powerTechnology 3)
    K8Column column;
};
const K8Brand* FindK8Brand(int brandId);

// The K8 core table by extended model: package, process and one code name per column
// (nullptr: the row does not apply to that column). kByL2Size marks the mobile cell that
// depends on the L2 size.
extern const char kByL2Size[];
struct K8Core {
    int extModel;
    const char* package;
    float process;
    const char* a;
    const char* m;
    const char* s;
    const char* p;
    const char* d;
};
const K8Core* FindK8Core(int extModel);

// K8 stepping names: the core table's rows (some number a stepping differently in column D)
// and the lists of the Opteron cores, the Athlon 64 FX, the Turion and the Egypt core.
enum class K8List { Core, Opteron, Fx, Turion, Egypt };
enum class K8StepIn { Any, NotD, OnlyD };
struct K8Stepping {
    K8List list;
    int extModel;  // -1: any
    int stepping;
    const char* name;
    K8StepIn in;
};
const char* FindK8SteppingName(K8List list, int extModel, int stepping, bool columnD);

// Opteron cores by extended model.
struct OpteronCore {
    int extModel;
    const char* codeName;
    float process;
};
const OpteronCore* FindOpteronCore(int extModel);

// VIA C3 by model and stepping range.
enum class ViaL2 { None, OnChip, EzraLeaf, NehemiahLeaf };
struct ViaModel {
    int model;
    int firstStepping;
    int lastStepping;
    const char* codeName;
    float process;
    const char* steppingName;
    RatioRoutine ratio;
    ViaL2 l2;
};
const ViaModel* FindViaModel(int model, int stepping);

// Transmeta Crusoe by the revision of leaf 0x80860001 and the L2 size (-1: any).
struct CrusoeModel {
    uint32_t revision;
    int l2Kb;
    const char* name;
    float process;
};
const CrusoeModel* FindCrusoeModel(uint32_t revision, int l2Kb);
