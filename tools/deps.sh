# Installs the Debian packages the build needs, once; quick when everything is there.
# Sourced by run.sh and test.sh.
pulsmark_ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

PULSMARK_BUILD_PACKAGES=(cmake ninja-build g++ nlohmann-json3-dev qt6-base-dev libgl-dev libxcb1-dev fonts-liberation)
# Packaging: the .deb (cpack's dependency computation needs dpkg-dev and file) and its checks.
PULSMARK_PACKAGE_PACKAGES=(dpkg-dev file lintian man-db desktop-file-utils appstream)
# The test build is compiled by clang and linked by lld (./test.sh).
PULSMARK_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lld dmidecode python3 locales
    "${PULSMARK_PACKAGE_PACKAGES[@]}")
