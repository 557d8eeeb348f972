// CPUID and RDTSC executed directly, with probes that catch the fault an old or locked-down
// processor raises.
#include <csetjmp>
#include <csignal>

#include "platform/linux_os.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define PULSMARK_X86 1
#endif

namespace {

sigjmp_buf g_probeJump;

void ProbeHandler(int) { siglongjmp(g_probeJump, 1); }

// Runs fn with SIGILL and SIGSEGV caught; returns 0 when it faulted.
template <class F> int RunGuarded(F fn) {
    struct sigaction action {}, oldIll {}, oldSegv {};
    action.sa_handler = ProbeHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGILL, &action, &oldIll);
    sigaction(SIGSEGV, &action, &oldSegv);
    int ok = 0;
    if (sigsetjmp(g_probeJump, 1) == 0) {
        fn();
        ok = 1;
    }
    sigaction(SIGILL, &oldIll, nullptr);
    sigaction(SIGSEGV, &oldSegv, nullptr);
    return ok;
}

}  // namespace

void CLinuxOs::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
#ifdef PULSMARK_X86
    __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
#else
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
}

uint64_t CLinuxOs::Rdtsc() {
#ifdef PULSMARK_X86
    return __rdtsc();
#else
    return 0;
#endif
}

int CLinuxOs::ProbeCpuid() {
#ifdef PULSMARK_X86
    return RunGuarded([this] {
        uint32_t regs[4];
        Cpuid(0, 0, regs);
    });
#else
    return 0;
#endif
}

int CLinuxOs::ProbeRdtsc() {
#ifdef PULSMARK_X86
    return RunGuarded([this] { (void)Rdtsc(); });
#else
    return 0;
#endif
}
