#!/usr/bin/env bash
# Builds Pulsmark (installing what is missing) and starts it, on the built-in simulated
# board unless a switch says otherwise. Switches are passed through; the program runs in the
# caller's directory, so relative paths (-file=clocks.txt, -report=out.json) are the caller's.
set -euo pipefail
checkout="$(cd "$(dirname "$0")" && pwd)"
(
    cd "$checkout"
    . tools/deps.sh
    pulsmark_ensure_packages "${PULSMARK_BUILD_PACKAGES[@]}"
    if [ ! -f build/build.ninja ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build build --target pulsmark -- -j"$(nproc)" | { grep -v "^ninja: no work to do" || true; }
)

unattended=0
for a in "$@"; do
    case "$a" in -file=*|-report|-report=*|-help|--help|-h) unattended=1 ;; esac
done
if [ $unattended -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'TXT'
There is no display here, so the Pulsmark dialog cannot be shown.
Run it unattended instead, with a parameter file:

    printf '[PM-ICS952607]\nFSB = 210\n' > clocks.txt
    ./run.sh -file=clocks.txt

or look at what the board is and what its clock chip holds:

    ./run.sh -report

(To see the dialog without a screen: QT_QPA_PLATFORM=offscreen, or run under xvfb-run.)
TXT
    exit 2
fi
exec "$checkout/build/bin/pulsmark" "$@"
