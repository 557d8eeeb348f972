/*
 * Constant tables for AMD, VIA and Transmeta processors, searched through the small functions at
 * the end. Those functions pass a match test to FindRow, which returns the first fitting row, so
 * row order matters where a row holds a wildcard. Results point into static storage and a miss is
 * nullptr. For the K8 family the lookups build on one another: the brand row names a column, and
 * that column tells which code name in the core row applies and which stepping list to search. VIA
 * rows also carry the ratio reader to call, which ties the tables to the register code.
 */
#include "cpu/vendor_tables.h"

#include "cpu/ratio_readers.h"

// A marker, not a code name: it fills the M column of kK8Cores where the model alone does not
// decide the name. Whoever reads that column must recognise it before showing the text.
const char kByL2Size[] = "by L2 size";

namespace {

struct Am486Name {
    int model;
    const char* name;
};
constexpr Am486Name kAm486Names[] = {
    {8, "AMD Am486DX4-WT"},
    {9, "AMD Am486DX4-WB"},
    {14, "AMD Am5x86-WT"},
    {15, "AMD Am5x86-WB"},
};

// Model 13 covers two products under one name, so telling them apart takes more than this row.
constexpr K6Model kK6Models[] = {
    // extModel name                    code name     process CXT L2 on chip
    {6, "AMD K6 (model 6)", nullptr, 0.30f, 0, 0},
    {7, "AMD K6 (model 7)", "Little Foot", 0.25f, 0, 0},
    {8, "AMD K6-2 (model 8)", "Chomper", 0.25f, 1, 0},
    {9, "AMD K6-III (model 9)", "Sharptooth", 0.25f, 0, 1},
    {13, "AMD K6-2+ or K6-III+", nullptr, 0.18f, 0, 1},
};

using KP = K7Package;
// A bus of -1 means the model does not settle it, as for models 4, 8 and 10. Models 5 and 9 have
// no row.
constexpr K7Model kK7Models[] = {
    // extModel name                   code name       process class bus    package      on die
    {1, "AMD Athlon (model 1)", "Pluto", 0.25f, 514, 10000, KP::SlotA, 0},
    {2, "AMD Athlon (model 2)", "Orion", 0.18f, 514, 10000, KP::SlotA, 0},
    {3, "AMD Duron", "Spitfire", 0.18f, 517, 10000, KP::SocketA, 0},
    {4, "AMD Athlon", "Thunderbird", 0.18f, 514, -1, KP::SocketA, 0},
    {6, "AMD Athlon XP", "Palomino", 0.18f, 515, 13334, KP::SocketA, 1},
    {7, "AMD Duron", "Morgan", 0.18f, 517, 10000, KP::SocketA, 1},
    {8, "AMD Athlon XP", "Thoroughbred", 0.13f, 515, -1, KP::SocketA, 1},
    {10, "AMD Athlon XP", "Barton", 0.13f, 515, -1, KP::SocketA, 1},
};

// Models 7 and 10 have no rows, so their stepping name is null even though FindK7Model knows them.
constexpr AmdSteppingName kK7Steppings[] = {
    {1, 1, "C1"}, {1, 2, "C2"},
    {2, 1, "A1"}, {2, 2, "A2"},
    {3, 0, "A0"}, {3, 2, "A2"},
    {4, 2, "A4"}, {4, 4, "A9"},
    {6, 0, "A0"}, {6, 1, "A1"}, {6, 2, "A5"},
    {8, 0, "A0"}, {8, 1, "B0"},
};

// Model ratings in steps of 100, in ascending order; keep them so when adding one.
constexpr int kK7Ratings[] = {1500, 1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300,
                              2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100, 3200};

// The text is a printf format for one integer counted in hundreds: 28 prints as "2800+".
constexpr BrandFormat kK7Brands[] = {
    // brand format                            scale offset class mobile rating
    {29, "Mobile AMD Athlon XP-M %2d00+", 1, 22, -1, 1, 1},
    {30, "Mobile AMD Athlon XP-M %2d00+", 1, 22, -1, 1, 1},
    {32, "AMD Athlon XP %2d00+", 1, 22, 515, 0, 1},
    {33, "Mobile AMD Sempron %2d00+", 1, 24, 523, 1, 1},
    {34, "AMD Sempron %2d00+", 1, 24, 522, 0, 1},
    {35, "Mobile AMD Sempron %2d00+", 1, 24, 523, 1, 1},
};

using KC = K8Column;
// The inner braces are the same BrandFormat that the K7 brands use. Brands 5 and 40 have no number
// in their text, and their scale and offset are 0. The suffix is an empty string, not null, where
// nothing follows the name. The last entry says which code name column or list the brand belongs
// to.
constexpr K8Brand kK8Brands[] = {
    // {brand, format, scale, offset, class, mobile, rating}, suffix, package, code name, process, PowerNow!, column
    {{4, "AMD Athlon 64 %2d00+", 1, 22, 518, 0, 1}, "", nullptr, nullptr, -1.0f, 0, KC::A},
    {{5, "AMD Athlon 64", 0, 0, 518, 0, 0}, "", nullptr, nullptr, -1.0f, 0, KC::None},
    {{8, "Mobile AMD Athlon 64 %2d00+", 1, 22, 519, 1, 1}, "", "Socket 754", nullptr, -1.0f, 1, KC::M},
    {{9, "Mobile AMD Athlon 64 %2d00+", 1, 22, 519, 1, 1}, "", "Socket 754", nullptr, -1.0f, 1, KC::M},
    {{10, "AMD Turion 64 %2d00+", 1, 22, 524, 0, 1}, "", "Socket 754", "Lancaster", 0.09f, 0, KC::Turion},
    {{12, "AMD Opteron 1%2d", 2, 38, 521, 0, 0}, " (UP)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{14, "AMD Opteron 1%2d", 2, 38, 521, 0, 0}, " HE (UP)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{15, "AMD Opteron 1%2d", 2, 38, 521, 0, 0}, " EE (UP)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{16, "AMD Opteron 2%2d", 2, 38, 521, 0, 0}, " (2P)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{18, "AMD Opteron 2%2d", 2, 38, 521, 0, 0}, " HE (2P)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{19, "AMD Opteron 2%2d", 2, 38, 521, 0, 0}, " EE (2P)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{20, "AMD Opteron 8%2d", 2, 38, 521, 0, 0}, " (MP)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{22, "AMD Opteron 8%2d", 2, 38, 521, 0, 0}, " HE (MP)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{23, "AMD Opteron 8%2d", 2, 38, 521, 0, 0}, " EE (MP)", "Socket 940", nullptr, -1.0f, 0, KC::Opteron},
    {{33, "Mobile AMD Sempron %2d00+", 1, 24, 523, 1, 1}, "", "Socket 754", nullptr, -1.0f, 1, KC::S},
    {{34, "AMD Sempron %2d00+", 1, 24, 522, 0, 1}, "", nullptr, "Paris", -1.0f, 0, KC::P},
    {{35, "Mobile AMD Sempron %2d00+", 1, 24, 523, 1, 1}, "", "Socket 754", nullptr, -1.0f, 1, KC::S},
    {{36, "AMD Athlon 64 FX-%2d", 1, 24, 520, 0, 0}, "", nullptr, nullptr, 0.13f, 0, KC::Fx},
    {{40, "AMD Opteron", 0, 0, 521, 0, 0}, "", "Socket 940", "Egypt", 0.09f, 0, KC::Egypt},
};

// A null means that no code name is given for that model and column, so test it before use. The
// column matters: model 28 is "Winchester" under M, "Sonora" under S and "Palermo" under P.
constexpr K8Core kK8Cores[] = {
    // extModel package      process A              M             S           P            D
    {0, "Socket 754", 0.13f, nullptr, nullptr, nullptr, nullptr, "ClawHammer"},
    {4, "Socket 754", 0.13f, "ClawHammer", kByL2Size, "Dublin", "Paris", "ClawHammer"},
    {7, "Socket 939", 0.13f, "ClawHammer", nullptr, nullptr, "Paris", "ClawHammer"},
    {8, "Socket 754", 0.13f, "Paris", kByL2Size, "Dublin", "Paris", "ClawHammer"},
    {11, "Socket 939", 0.13f, "Paris", nullptr, nullptr, "Paris", "ClawHammer"},
    {12, "Socket 754", 0.13f, "NewCastle", kByL2Size, "Paris", "Paris", "ClawHammer"},
    {14, "Socket 754", 0.13f, "NewCastle", kByL2Size, "Paris", "Paris", "ClawHammer"},
    {15, "Socket 939", 0.13f, "NewCastle", nullptr, nullptr, "Paris", "ClawHammer"},
    {28, "Socket 754", 0.09f, nullptr, "Winchester", "Sonora", "Palermo", "Winchester"},
    {31, "Socket 939", 0.09f, "Winchester", nullptr, nullptr, "Winchester", "Winchester"},
    {39, "Socket 939", 0.09f, "San Diego", nullptr, nullptr, nullptr, nullptr},
    {47, "Socket 939", 0.09f, "Venice", nullptr, nullptr, nullptr, nullptr},
};

using KL = K8List;
using KS = K8StepIn;
// An extModel of -1 fits whatever model is asked for, as in the Fx, Turion and Egypt lists. On
// models 4 and 7 the name "SH7-B0" belongs to stepping 0 in column D and to stepping 4 in the
// others, hence the NotD and OnlyD marks.
constexpr K8Stepping kK8Steppings[] = {
    {KL::Core, 4, 4, "SH7-B0", KS::NotD}, {KL::Core, 4, 0, "SH7-B0", KS::OnlyD},
    {KL::Core, 4, 8, "SH7-C0", KS::Any}, {KL::Core, 4, 10, "SH7-CG", KS::Any},
    {KL::Core, 7, 4, "SH7-B0", KS::NotD}, {KL::Core, 7, 0, "SH7-B0", KS::OnlyD},
    {KL::Core, 7, 8, "SH7-C0", KS::Any}, {KL::Core, 7, 10, "SH7-CG", KS::Any},
    {KL::Core, 8, 2, "CH7-CG", KS::Any},
    {KL::Core, 11, 2, "CH7-CG", KS::Any},
    {KL::Core, 12, 0, "DH7-CG", KS::Any},
    {KL::Core, 14, 0, "DH7-CG", KS::Any},
    {KL::Core, 15, 0, "DH7-CG", KS::Any},
    {KL::Core, 28, 0, "DH8-D0", KS::Any},
    {KL::Core, 31, 0, "DH8-D0", KS::Any},
    {KL::Core, 39, 1, "E4", KS::Any},
    {KL::Core, 47, 0, "E3", KS::Any},
    {KL::Opteron, 5, 1, "SH7-B3", KS::Any}, {KL::Opteron, 5, 8, "SH7-C0", KS::Any},
    {KL::Opteron, 5, 10, "SH7-CG", KS::Any},
    {KL::Opteron, 37, 1, "E4", KS::Any},
    {KL::Fx, -1, 1, "SH7-B3", KS::Any}, {KL::Fx, -1, 8, "SH7-C0", KS::Any}, {KL::Fx, -1, 10, "SH7-CG", KS::Any},
    {KL::Turion, -1, 2, "DH8-E0", KS::Any},
    {KL::Egypt, -1, 0, "E0", KS::Any}, {KL::Egypt, -1, 2, "E6", KS::Any},
};

constexpr OpteronCore kOpteronCores[] = {
    {5, "SledgeHammer", 0.13f},
    {37, "San Diego", 0.09f},
};

using VL = ViaL2;
// Models 7 and 9 are split at stepping 8. The ranges do not overlap, so row order does not matter
// here; a new row must keep it that way. Ezra-T shares the Nehemiah ratio reader, not the Ezra
// one.
constexpr ViaModel kViaModels[] = {
    // model steppings code name   process stepping ratio reader        L2
    {6, 0, 15, "Samuel", 0.18f, "C5A", ReadC3Ratio, VL::None},
    {7, 0, 7, "Samuel 2", 0.15f, "C5B", ReadC3Ratio, VL::OnChip},
    {7, 8, 15, "Ezra", 0.13f, "C5C", ReadEzraRatio, VL::EzraLeaf},
    {8, 0, 15, "Ezra-T", 0.13f, "C5N", ReadNehemiahRatio, VL::OnChip},
    {9, 0, 7, "Nehemiah", 0.13f, "C5XL", ReadNehemiahRatio, VL::NehemiahLeaf},
    {9, 8, 15, "Nehemiah", 0.13f, "C5P", ReadNehemiahRatio, VL::NehemiahLeaf},
};

// The e with diaeresis is the single byte 0xEB of the program's character set.
constexpr CrusoeModel kCrusoeModels[] = {
    {0x0101, -1, "Transmeta Crus\xEB" "e TM3200", 0.22f},
    {0x0102, -1, "Transmeta Crus\xEB" "e TM5400", 0.18f},
    {0x0103, 256, "Transmeta Crus\xEB" "e TM5400", 0.18f},
    {0x0103, 512, "Transmeta Crus\xEB" "e TM5600", 0.18f},
    {0x0103, -1, nullptr, 0.18f},
    {0x0104, 256, "Transmeta Crus\xEB" "e TM5500", 0.13f},
    {0x0104, 512, "Transmeta Crus\xEB" "e TM5800", 0.13f},
    {0x0104, -1, nullptr, 0.13f},
    {0x0105, 256, "Transmeta Crus\xEB" "e TM5500", 0.13f},
    {0x0105, 512, "Transmeta Crus\xEB" "e TM5800", 0.13f},
    {0x0105, -1, nullptr, 0.13f},
};

// The array size is deduced from the argument, so a table can grow without a count to update. The
// pointer returned refers to the table itself, not to a copy.
template <typename Row, size_t N, typename Match> const Row* FindRow(const Row (&rows)[N], Match match) {
    for (const Row& row : rows)
        if (match(row)) return &row;
    return nullptr;
}

}  // namespace

// Null for a model without a row; there is no default name as there is for the Intel 486.
const char* FindAm486Name(int model) {
    const Am486Name* row = FindRow(kAm486Names, [&](const Am486Name& r) { return r.model == model; });
    return row ? row->name : nullptr;
}

const K6Model* FindK6Model(int extModel) {
    return FindRow(kK6Models, [&](const K6Model& row) { return row.extModel == extModel; });
}

const K7Model* FindK7Model(int extModel) {
    return FindRow(kK7Models, [&](const K7Model& row) { return row.extModel == extModel; });
}

// Both keys must match exactly: model 6, stepping 2 gives "A5", stepping 3 gives null.
const char* FindK7SteppingName(int extModel, int stepping) {
    const AmdSteppingName* row = FindRow(kK7Steppings, [&](const AmdSteppingName& r) {
        return r.extModel == extModel && r.stepping == stepping;
    });
    return row ? row->name : nullptr;
}

std::span<const int> K7Ratings() { return kK7Ratings; }

const BrandFormat* FindK7BrandFormat(int brandId) {
    return FindRow(kK7Brands, [&](const BrandFormat& row) { return row.brandId == brandId; });
}

// The brand number sits in the nested format, which is why the test reaches through row.format.
const K8Brand* FindK8Brand(int brandId) {
    return FindRow(kK8Brands, [&](const K8Brand& row) { return row.format.brandId == brandId; });
}

const K8Core* FindK8Core(int extModel) {
    return FindRow(kK8Cores, [&](const K8Core& row) { return row.extModel == extModel; });
}

// List and stepping must match, the model must match or be a wildcard, and the column rule must
// hold. In the Core list, model 4 with stepping 0 gives "SH7-B0" when columnD is true and null
// when it is false.
const char* FindK8SteppingName(K8List list, int extModel, int stepping, bool columnD) {
    const K8Stepping* row = FindRow(kK8Steppings, [&](const K8Stepping& r) {
        // For a row not marked Any, the comparison is true when OnlyD meets columnD true or NotD
        // meets columnD false.
        const bool inColumn = r.in == K8StepIn::Any || (r.in == K8StepIn::OnlyD) == columnD;
        return r.list == list && (r.extModel == -1 || r.extModel == extModel) && r.stepping == stepping && inColumn;
    });
    return row ? row->name : nullptr;
}

const OpteronCore* FindOpteronCore(int extModel) {
    return FindRow(kOpteronCores, [&](const OpteronCore& row) { return row.extModel == extModel; });
}

// Both ends of the stepping range are included: model 7 gives "Samuel 2" at stepping 7 and "Ezra"
// at stepping 8.
const ViaModel* FindViaModel(int model, int stepping) {
    return FindRow(kViaModels, [&](const ViaModel& row) {
        return row.model == model && stepping >= row.firstStepping && stepping <= row.lastStepping;
    });
}

// Rows with an exact cache size must stand before the -1 row of the same revision, or the wildcard
// would hide them. Revision 0x0103 with 512 KB gives the TM5600; with 128 KB it reaches the
// wildcard row, whose name is null but whose process is still valid.
const CrusoeModel* FindCrusoeModel(uint32_t revision, int l2Kb) {
    return FindRow(kCrusoeModels, [&](const CrusoeModel& row) {
        return row.revision == revision && (row.l2Kb == -1 || row.l2Kb == l2Kb);
    });
}
