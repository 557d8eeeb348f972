/*
 * Keeps one process-wide cause text and a counter. Both note functions format through Note, which
 * replaces the text and raises the counter; only causes, not details, can be echoed there.
 */
#include "hw/failure_cause.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::string g_failureCause;
unsigned g_causeSerial = 0;
bool g_echoCauses = false;

void Note(bool echo, const char* format, va_list args) {
    // Longer messages are cut to 511 characters.
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    g_failureCause = text;
    ++g_causeSerial;
    if (echo && g_echoCauses) std::fprintf(stderr, "pulsmark: %s\n", text);
}
}  // namespace

void NoteFailureCause(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Note(true, format, args);
    va_end(args);
}

void NoteFailureDetail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Note(false, format, args);
    va_end(args);
}

unsigned FailureCauseSerial() { return g_causeSerial; }

const std::string& LastFailureCause() { return g_failureCause; }
// The serial keeps its value, so a caller comparing it before and after a call is not misled by a
// clear.
void ClearFailureCause() { g_failureCause.clear(); }
void EchoFailureCauses(bool on) { g_echoCauses = on; }

void EchoFailure(const char* what) {
    if (g_echoCauses) std::fprintf(stderr, "pulsmark: %s: %s\n", what, g_failureCause.empty() ? "no step said why" : g_failureCause.c_str());
}
