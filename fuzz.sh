#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s); what a
# run finds stays in build-fuzz/corpus/<target>, the seeds in fuzz/corpus/<target> are only read:
#   ./fuzz.sh [seconds]
# Minimizes each target's seeds together with what the runs found (libFuzzer -merge=1) into
# build-fuzz/merged/<target> and lists the inputs there that the seeds lack, to be looked at,
# named for what they show and copied to fuzz/corpus/<target>:
#   ./fuzz.sh merge
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
pulsmark_ensure_packages "${PULSMARK_BUILD_PACKAGES[@]}" "${PULSMARK_TEST_PACKAGES[@]}"
mode=run
seconds=60
if [ "${1:-}" = merge ]; then mode=merge; elif [ -n "${1:-}" ]; then seconds=$1; fi
if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULSMARK_FUZZ=ON \
        -DPULSMARK_UI=OFF >/dev/null
fi
cmake --build build-fuzz -- -j"$(nproc)"
for target in build-fuzz/bin/fuzz_*; do
    name=${target##*/fuzz_}
    mkdir -p "build-fuzz/corpus/$name"
    echo "== $name"
    if [ "$mode" = run ]; then
        "$target" -max_total_time="$seconds" "build-fuzz/corpus/$name" "fuzz/corpus/$name"
        continue
    fi
    rm -rf "build-fuzz/merged/$name"
    mkdir -p "build-fuzz/merged/$name"
    "$target" -merge=1 "build-fuzz/merged/$name" "fuzz/corpus/$name" "build-fuzz/corpus/$name" 2>/dev/null
    for found in "build-fuzz/merged/$name"/*; do
        [ -e "$found" ] || continue
        known=no
        for seed in "fuzz/corpus/$name"/*; do
            if cmp -s "$found" "$seed"; then known=yes; break; fi
        done
        [ "$known" = yes ] || echo "   new: $found"
    done
done
