#!/usr/bin/env bash
# Installs the build into a scratch prefix and packages it as a .deb, then
# checks what a Linux user meets: the files under the usual prefixes, the
# desktop entry, AppStream data, man page and completion pass their own
# validators, --help/--version answer without a window, lintian finds no
# error, and the program unpacked from the package burns unattended.
# Usage: test_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

# --- cmake --install into a prefix -------------------------------------
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/root/usr"
for file in bin/pellandra share/applications/org.pellandra.Pellandra.desktop \
            share/metainfo/org.pellandra.Pellandra.metainfo.xml share/man/man1/pellandra.1.gz \
            share/bash-completion/completions/pellandra share/doc/pellandra/Pellandra.pdf \
            share/doc/pellandra/copyright share/icons/hicolor/16x16/apps/pellandra.png \
            share/icons/hicolor/256x256/apps/pellandra.png; do
    [ -f "$root/$file" ] && pass "installed: $file" || fail "installed: $file is missing"
done

desktop-file-validate "$root/share/applications/org.pellandra.Pellandra.desktop" \
    && pass "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/org.pellandra.Pellandra.metainfo.xml" \
    > "$scratch/appstream.txt" 2>&1 && pass "appstreamcli validate" \
    || { cat "$scratch/appstream.txt"; fail "appstreamcli validate"; }
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$root/share/man/man1/pellandra.1.gz" 2>&1 >/dev/null || true)
[ -z "$warnings" ] && pass "man --warnings" || fail "man --warnings: $warnings"
LC_ALL=C.UTF-8 man -l "$root/share/man/man1/pellandra.1.gz" 2>/dev/null | grep -q "EXIT STATUS" \
    && pass "man page holds the exit statuses" || fail "man page without EXIT STATUS"

# The completion completes switches, from the same entries as --help.
words=$(bash -c "source '$root/share/bash-completion/completions/pellandra'
    COMP_WORDS=(pellandra /BU); COMP_CWORD=1; _pellandra; echo \${COMPREPLY[*]}")
[ "$words" = "/BURN" ] && pass "completion of /BU" || fail "completion of /BU gave '$words'"

# --help and --version: standard output, exit 0, no window and no display.
help=$(env -u DISPLAY -u QT_QPA_PLATFORM "$root/bin/pellandra" --help) \
    && grep -q "^Exit status:" <<<"$help" && grep -q "/ADDFOLDER=path" <<<"$help" \
    && pass "--help" || fail "--help"
version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$root/bin/pellandra" --version)
[ "$version" = "pellandra 5.7.0" ] && pass "--version" || fail "--version gave '$version'"
# The man page and --help come from one source: every switch is in both.
for switch in $(grep -o '^  /[A-Z-]*' <<<"$help"); do
    LC_ALL=C.UTF-8 man -l "$root/share/man/man1/pellandra.1.gz" 2>/dev/null | grep -q -- "$switch" \
        || fail "man page lacks $switch"
done

# --- the Debian package ------------------------------------------------
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/pellandra_*.deb)
dpkg-deb -f "$deb" Depends | grep -q "libburn4" && pass "package depends on libburn4" \
    || fail "package dependencies: $(dpkg-deb -f "$deb" Depends)"
lintian --no-tag-display-limit "$deb" > "$scratch/lintian.txt" 2>&1 || true
if grep -q "^E:" "$scratch/lintian.txt"; then
    grep "^E:" "$scratch/lintian.txt"; fail "lintian errors"
else
    pass "lintian: no errors ($(grep -c '^W:' "$scratch/lintian.txt" || true) warnings)"
fi

# The packaged program, unpacked into a scratch root, burns unattended.
dpkg -x "$deb" "$scratch/unpacked"
mkdir -p "$scratch/tree" "$scratch/home"
printf 'alpha\n' > "$scratch/tree/a.txt"
cat > "$scratch/drives.json" <<JSON
{"drives":[{"product":"Image","discType":18,"capacityBytes":25025314816,"image":"disc.img"}]}
JSON
env QT_QPA_PLATFORM=offscreen PELLANDRA_AUTO_ANSWER=yes PELLANDRA_VIRTUAL_DRIVES="$scratch/drives.json" \
    XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_HOME="$scratch/home/data" \
    "$scratch/unpacked/usr/bin/pellandra" "/ADDFOLDER=$scratch/tree" /FS=0 /BURN /QUIT 2>/dev/null \
    && pass "installed program burns" || fail "installed program exit status $?"
xorriso -osirrox on -indev "$scratch/disc.img" -extract /a.txt "$scratch/a.back" >/dev/null 2>&1 \
    && cmp -s "$scratch/tree/a.txt" "$scratch/a.back" && pass "image reads back" || fail "image"
# An installed program never writes its log beside itself.
[ -f "$scratch/home/data/pellandra/pellandra.log" ] && [ ! -e "$scratch/unpacked/usr/bin/pellandra.log" ] \
    && pass "log in the data location" || fail "log location"

[ "$failures" -eq 0 ]
