#!/usr/bin/env bash
# run.sh starts the program in the caller's directory: a checkout with a stand-in program that
# records where it runs and with what, and no-op build tools.
set -euo pipefail
run_sh="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
checkout="$work/checkout"
mkdir -p "$checkout/tools" "$checkout/build/bin" "$work/stubs" "$work/caller"
cp "$run_sh" "$checkout/run.sh"
cat > "$checkout/tools/deps.sh" <<'DEPS'
pulsmark_ensure_packages() { :; }
PULSMARK_BUILD_PACKAGES=()
DEPS
touch "$checkout/build/build.ninja"
printf '#!/bin/sh\nexit 0\n' > "$work/stubs/cmake"
printf '#!/bin/sh\npwd > "%s"\nprintf "%%s\\n" "$@" >> "%s"\n' "$work/seen" "$work/seen" > "$checkout/build/bin/pulsmark"
chmod +x "$work/stubs/cmake" "$checkout/build/bin/pulsmark" "$checkout/run.sh"

cd "$work/caller"
PATH="$work/stubs:$PATH" QT_QPA_PLATFORM=offscreen ../checkout/run.sh -file=clocks.txt -report=out.json
expected="$(printf '%s\n%s\n%s' "$work/caller" "-file=clocks.txt" "-report=out.json")"
if [ "$(cat "$work/seen")" != "$expected" ]; then
    echo "run.sh ran the program as:"; cat "$work/seen"
    echo "expected:"; echo "$expected"
    exit 1
fi
