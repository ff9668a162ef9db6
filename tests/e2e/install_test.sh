#!/usr/bin/env bash
# The Debian package: built by CPack, checked by lintian, unpacked into a scratch root,
# and its binary started from a station folder that holds a kestra.ini and no font.dat.
. "$(dirname "$0")/lib.sh"
KESTRA_BUILD=${KESTRA_BUILD:-$KESTRA_SRC/build}
PKG=$(mktemp -d /tmp/kestra-pkg.XXXXXX)
trap 'rm -rf "$PKG"; cleanup' EXIT

(cd "$KESTRA_BUILD" && cpack -G DEB -B "$PKG/out" >"$PKG/cpack.log" 2>&1) || { cat "$PKG/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$PKG"/out/kestra_*.deb)

# lintian: errors fail the test (its exit status), warnings are listed.
lintian "$deb" >"$PKG/lintian.log" 2>&1 || { cat "$PKG/lintian.log" >&2; fail "lintian reports errors"; }
cat "$PKG/lintian.log"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in liballegro4.4 libasound2 libsndfile1; do
    [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

dpkg -x "$deb" "$PKG/root"
root=$(cd "$PKG/root" && pwd -P)
share=$root/usr/share/kestra
for f in KESTRA.INE KESTRA.INA; do cmp -s "$share/$f" "$KESTRA_SRC/$f" || fail "installed $f differs"; done
cmp -s "$share/font.dat" "$KESTRA_FONT" || fail "installed font.dat differs"
[ -f "$root/usr/share/doc/kestra/README.md" ] || fail "no README in share/doc/kestra"

# The manual page: gzip-compressed, formats without a warning, and names every kestra.ini
# key and every variable the program reads, and no KESTRA_ variable it does not read.
man=$root/usr/share/man/man1/kestra.1.gz
gzip -t "$man" || fail "the manual page is not gzip-compressed"
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null) || fail "man cannot format the page"
[ -z "$warnings" ] || fail "the manual page formats with warnings: $warnings"
page=$(zcat "$man")
program=("$KESTRA_SRC"/{core,audio,transmit,screen,dialogs,platform})
for key in $(grep -oh '{"[A-Za-z0-9]*=", K_' "$KESTRA_SRC/core/config.cpp" | cut -d'"' -f2); do
    [[ $page == *"$key"* ]] || fail "the manual page lacks the key $key"
done
for var in $(grep -rohE 'getenv\("[A-Z_0-9]+"\)|"KESTRA_[A-Z_0-9]+"' "${program[@]}" | grep -oE '[A-Z][A-Z_0-9]+' | sort -u); do
    [[ $page == *"$var"* ]] || fail "the manual page lacks the variable $var"
done
for var in $(grep -oE 'KESTRA_[A-Z_0-9]+' <<<"$page" | sort -u); do
    grep -rqF "$var" "${program[@]}" || fail "the manual page names $var, which the program does not read"
done

# From a folder with kestra.ini and no font.dat the installed binary finds the installed
# font and reaches its first screen.
KESTRA_BIN=$root/usr/bin/kestra
rm "$RUN/font.dat"
start_kestra
wait_window
shot "$RUN/first.png"
expect_pixel "$RUN/first.png" 320 470 1 "the frame line"
key alt+x
wait_exit
[ "$STATUS" = 0 ] || fail "installed binary: status $STATUS"
expect_out "Press any key to start KESTRA"

# A font.dat in the current folder still comes first.
echo "not a datafile" >"$RUN/font.dat"
start_kestra
wait_exit
[ "$STATUS" = 1 ] || fail "broken font.dat: status $STATUS"
expect_out "Cannot load font.dat"
rm "$RUN/font.dat"

# Without kestra.ini: the four lines, then where the installed templates are.
rm "$RUN/kestra.ini"
start_kestra
wait_exit
[ "$STATUS" = 1 ] || fail "no kestra.ini: status $STATUS"
next=$(grep -A1 -xF "Then edit KESTRA.INI and set parameters to be best for you." "$RUN/out" | sed -n 2p)
[ "$next" = "KESTRA.INE and KESTRA.INA are in $share." ] || fail "no kestra.ini: after the four lines: '$next'"

# The build tree's binary has no installed templates and says nothing of them.
KESTRA_BIN=$KESTRA_BUILD/kestra
start_kestra
wait_exit
expect_out "Then edit KESTRA.INI and set parameters to be best for you."
expect_no_out "KESTRA.INE and KESTRA.INA are in"
echo "install: all cases passed"
