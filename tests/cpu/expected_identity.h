// What the identification of one processor must name, for the tables of cases: the checks
// every vendor's table makes, in one place.
#pragma once

#include <gtest/gtest.h>

#include "cpu/cpu_record.h"

struct ExpectedIdentity {
    const char* name;
    const char* codeName;
    const char* package;
    float process;
    const char* stepping;
    int cpuClass;
    int l2Kb;
    float multiplier;
    int busCode;
};

inline void ExpectIdentity(const CpuRecord& r, const ExpectedIdentity& e) {
    EXPECT_STREQ(r.name, e.name);
    EXPECT_STREQ(r.codeName, e.codeName);
    EXPECT_STREQ(r.package, e.package);
    EXPECT_FLOAT_EQ(r.processMicrons, e.process);
    EXPECT_STREQ(r.steppingName, e.stepping);
    EXPECT_EQ(r.cpuClass, e.cpuClass);
    EXPECT_EQ(r.l2Cache->sizeKb, e.l2Kb);
    EXPECT_FLOAT_EQ(r.multiplier, e.multiplier);
    EXPECT_EQ(r.busCode, e.busCode);
}
