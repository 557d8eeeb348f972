#!/usr/bin/env bash
# Builds the Debian package of Pulsmark (a release build installed under /usr) into build-pkg/,
# installing what is missing, and lets lintian look at it. Install the package with
#   sudo apt install ./build-pkg/pulsmark_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
pulsmark_ensure_packages "${PULSMARK_BUILD_PACKAGES[@]}" "${PULSMARK_PACKAGE_PACKAGES[@]}"
if [ ! -f build-pkg/build.ninja ]; then
    cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
cmake --build build-pkg -- -j"$(nproc)" | { grep -v "^ninja: no work to do" || true; }
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls -t build-pkg/pulsmark_*.deb | head -1)
lintian "$deb" || true
echo "$deb"
