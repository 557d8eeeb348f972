#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer), installing
# what is missing, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
pulsmark_ensure_packages "${PULSMARK_BUILD_PACKAGES[@]}" "${PULSMARK_TEST_PACKAGES[@]}"
# Without a compiler cache to share, precompiled headers and unity batches make a clean build
# much shorter; with one, most compiles are cache hits and either would only defeat them.
clean=OFF
if ! command -v ccache >/dev/null || [ -n "${CCACHE_DISABLE:-}" ]; then clean=ON; fi
# clang compiles the instrumented code in half the time GCC takes; lld links it in a fraction of ld's.
config=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPULSMARK_LINKER=lld
    -DPULSMARK_TESTS=ON -DPULSMARK_BENCH=ON -DPULSMARK_SANITIZE=ON -DPULSMARK_PCH=$clean -DPULSMARK_UNITY=$clean)
if [ "$(cat build-test/pulsmark-config 2>/dev/null)" != "${config[*]}" ]; then
    # A tree's compiler cannot change: one that another compiler built is started anew.
    grep -qs '^CMAKE_CXX_COMPILER:.*clang++$' build-test/CMakeCache.txt || rm -rf build-test
    cmake -S . -B build-test "${config[@]}" >/dev/null
    echo "${config[*]}" >build-test/pulsmark-config
fi
cmake --build build-test -- -j"$(nproc)" | { grep -v "^ninja: no work to do" || true; }
cd build-test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure --no-label-summary -j"$(nproc)" "$@"
