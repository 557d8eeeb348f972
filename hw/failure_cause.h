// Why a hardware step failed, in the words of the routine that saw it: which register did
// not keep its bit, which status bit the SMBus host raised at which address. A routine notes
// the cause where it gives up; the system object hands the last one to the start-up failure
// (the report names it), and with -debug every cause goes to stderr as it is noted. Messages
// and results stay as they are: this only says why.
#pragma once

#include <string>

// Replaces the last cause (printf-style).
void NoteFailureCause(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a detail the caller names in a cause of its own (not echoed).
void NoteFailureDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Counts the causes and details noted: a caller sees whether its callee noted one.
unsigned FailureCauseSerial();
// The last cause noted since the last clear; empty when none.
const std::string& LastFailureCause();
void ClearFailureCause();
// With echo on, each cause is also written to stderr as "pulsmark: <cause>".
void EchoFailureCauses(bool on);
// With echo on, a failure and the last cause: "pulsmark: <what>: <cause>".
void EchoFailure(const char* what);
