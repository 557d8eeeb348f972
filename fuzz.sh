#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s):
#   ./fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
pulsmark_ensure_packages "${PULSMARK_BUILD_PACKAGES[@]}" "${PULSMARK_TEST_PACKAGES[@]}"
seconds=${1:-60}
if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULSMARK_FUZZ=ON \
        -DPULSMARK_UI=OFF >/dev/null
fi
cmake --build build-fuzz -- -j"$(nproc)"
for target in build-fuzz/bin/fuzz_*; do
    name=${target##*/fuzz_}
    mkdir -p "build-fuzz/corpus/$name"
    echo "== $name"
    "$target" -max_total_time="$seconds" "build-fuzz/corpus/$name" "fuzz/corpus/$name"
done
