#!/usr/bin/env bash
# package_checks.sh <check> <build dir> <source dir>: one check of the installed program or of
# its package; exit 0 passed, 1 failed, 77 skipped (a tool is missing).
set -uo pipefail
check=$1 build=$2 source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The installed program keeps its board state and its lock in the scratch directory.
export XDG_STATE_HOME=$scratch/state XDG_RUNTIME_DIR=$scratch/run HOME=$scratch/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
export QT_QPA_PLATFORM=offscreen

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "skipped: $1 is not installed ($2)"; exit 77; }; }
app_id=org.pulsmark.Pulsmark

install_into() {  # <destdir> <prefix>
    DESTDIR=$1 cmake --install "$build" --prefix "$2" >/dev/null || fail "cmake --install into $1$2"
}

# Runs the installed program from an unrelated directory and checks what it says.
run_installed() {  # <program>
    local program=$1 out
    cd "$scratch" || fail "cd"
    out=$("$program" --version) || fail "--version exits $?"
    [[ $out =~ ^pulsmark\ [0-9]+\.[0-9]+ ]] || fail "--version printed '$out'"
    out=$("$program" -sim=list) || fail "-sim=list exits $?"
    grep -q "^default  *865PE" <<<"$out" || fail "-sim=list lacks the default board: $out"
    grep -q "^i875p  *875P" <<<"$out" || fail "-sim=list lacks i875p: $out"
    out=$("$program" -report) || fail "-report exits $?"
    grep -q "ICS952607" <<<"$out" || fail "-report does not name the clock chip: $out"
    printf '[PM-ICS952607]\nFSB = 205\n' > "$scratch/clocks.txt"
    "$program" -file="$scratch/clocks.txt" || fail "batch run exits $?"
    out=$("$program" -report) || fail "-report after the batch exits $?"
    grep -Eq "fsbMhz +: 20[45]\." <<<"$out" || fail "the batch's FSB is not on the board: $out"
}

case $check in
install)
    install_into "$scratch/root" /usr
    root=$scratch/root/usr
    for f in bin/pulsmark share/pulsmark/boards/default.json share/man/man1/pulsmark.1.gz \
             share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
             share/icons/hicolor/48x48/apps/$app_id.png share/icons/hicolor/256x256/apps/$app_id.png \
             share/doc/pulsmark/copyright share/doc/pulsmark/changelog.gz; do
        [ -e "$root/$f" ] || fail "not installed: $f"
    done
    ls "$root"/lib*/pulsmark/pm.sys "$root"/lib/*/pulsmark/pm.sys >/dev/null 2>&1 || \
        find "$root" -name pm.sys | grep -q . || fail "the driver files are not installed"
    [ -z "$(find "$root" -name pm.sys -path "$root/bin/*")" ] || fail "driver files beside the program in bin/"
    run_installed "$root/bin/pulsmark"
    ;;
relocated)
    # Another prefix, and then the whole tree moved elsewhere: the program finds its files from
    # where it lies.
    install_into "$scratch/first" /opt/pulsmark
    mv "$scratch/first/opt/pulsmark" "$scratch/moved"
    run_installed "$scratch/moved/bin/pulsmark"
    ;;
manual)
    need man "package man-db"
    need lexgrog "package man-db"
    page=$build/packaging/pulsmark.1
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings: $warnings"
    lexgrog "$page" | grep -q "pulsmark - change the clocks" || fail "lexgrog: $(lexgrog "$page" 2>&1)"
    text=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
    for switch in -file= -log= -report -sim= -hw --help --version; do
        grep -q -- "$switch" <<<"$text" || fail "the manual page does not mention $switch"
    done
    ;;
desktop)
    need desktop-file-validate "package desktop-file-utils"
    need appstreamcli "package appstream"
    desktop-file-validate "$source/packaging/$app_id.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net --pedantic "$build/packaging/$app_id.metainfo.xml" || \
        appstreamcli validate --no-net "$build/packaging/$app_id.metainfo.xml" || fail "appstreamcli validate"
    ;;
deb)
    need cpack "package cmake"
    need dpkg-shlibdeps "package dpkg-dev"
    need lintian "package lintian"
    (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null) || fail "cpack"
    deb=$(ls "$scratch"/out/*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || fail "cpack made no package"
    dpkg-deb --field "$deb" Depends | grep -q "libqt6widgets6" || fail "no computed Qt dependency: $(dpkg-deb --field "$deb" Depends)"
    contents=$(dpkg-deb -c "$deb")
    grep -q "./usr/bin/pulsmark$" <<<"$contents" || fail "the package lacks the program"
    report=$(lintian --no-tag-display-limit "$deb" 2>&1)
    echo "$report"
    ! grep -q "^E:" <<<"$report" || fail "lintian reports errors"
    ;;
*) fail "unknown check $check" ;;
esac
echo "passed: $check"
