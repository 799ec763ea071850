#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a user's system would meet it:
# the desktop entry and the AppStream metainfo validated, lintian with no error, the files in
# their places, the dependencies computed, and the package unpacked into a scratch root whose
# programs answer --version and --help without any library path of ours.
# Usage: scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT

fail() { echo "package check: $*" >&2; exit 1; }

echo "-- desktop entry and metainfo"
desktop-file-validate "$ROOT/res/org.kestrova.Kestrova.desktop"
appstreamcli validate --no-net --no-color "$ROOT/res/org.kestrova.Kestrova.metainfo.xml"

echo "-- cpack -G DEB"
rm -f "$BUILD"/kestrova_*.deb
(cd "$BUILD" && cpack -G DEB > "$SCRATCH/cpack.log" 2>&1) || { cat "$SCRATCH/cpack.log"; fail "cpack failed"; }
DEB="$(ls "$BUILD"/kestrova_*.deb)"
VERSION="$(dpkg-deb -f "$DEB" Version)"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
echo "$(basename "$DEB"): version $VERSION"
echo "Depends: $DEPENDS"
for lib in libc6 libqt6widgets6 libsqlite3-0 libcurl4; do
    [[ $DEPENDS == *"$lib"* ]] || fail "Depends lacks $lib: the binaries' libraries were not read"
done

echo "-- lintian"
lintian --fail-on error --tag-display-limit 0 "$DEB" | tee "$SCRATCH/lintian.log" || fail "lintian found errors"

echo "-- the files of the package"
dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|' > "$SCRATCH/files"
for path in /usr/bin/kestrova /usr/bin/kestrova-cli \
    /usr/share/applications/org.kestrova.Kestrova.desktop \
    /usr/share/metainfo/org.kestrova.Kestrova.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/kestrova.svg \
    /usr/share/icons/hicolor/16x16/apps/kestrova.png /usr/share/icons/hicolor/48x48/apps/kestrova.png \
    /usr/share/icons/hicolor/256x256/apps/kestrova.png \
    /usr/share/man/man1/kestrova.1.gz /usr/share/man/man1/kestrova-cli.1.gz \
    /usr/share/bash-completion/completions/kestrova-cli \
    /usr/share/doc/kestrova/copyright /usr/share/doc/kestrova/changelog.gz \
    /usr/share/doc/kestrova/README.md /usr/share/kestrova/Vexmoor.md \
    /usr/share/kestrova/rdap/dns.json /usr/share/kestrova/rdap/servers.txt; do
    grep -qx "$path" "$SCRATCH/files" || fail "the package lacks $path"
done
if [[ -d $ROOT/docs/manual ]]; then
    grep -q '^/usr/share/doc/kestrova/manual/' "$SCRATCH/files" || fail "the package lacks the user manual"
fi

echo "-- one version everywhere"
release="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$ROOT/res/org.kestrova.Kestrova.metainfo.xml" | head -1)"
changelog="$(sed -n '1s/^kestrova (\([^)]*\)).*/\1/p' "$ROOT/res/debian/changelog")"
[[ $release == "$VERSION" ]] || fail "the metainfo's newest release is $release, the package $VERSION"
[[ $changelog == "$VERSION" ]] || fail "res/debian/changelog's top entry is $changelog, the package $VERSION"

echo "-- unpacked into a scratch root"
dpkg -x "$DEB" "$SCRATCH/root"
export HOME="$SCRATCH/home" XDG_CONFIG_HOME="$SCRATCH/home/config" XDG_DATA_HOME="$SCRATCH/home/data"
unset LD_LIBRARY_PATH
cli="$SCRATCH/root/usr/bin/kestrova-cli"
[[ "$("$cli" --version)" == "kestrova-cli $VERSION" ]] || fail "kestrova-cli --version: $("$cli" --version)"
help="$("$cli" --help)" || fail "kestrova-cli --help failed"
grep -q '^Commands:' <<<"$help" || fail "kestrova-cli --help shows no commands"
[[ "$(QT_QPA_PLATFORM=offscreen "$SCRATCH/root/usr/bin/kestrova" --version)" == "kestrova $VERSION" ]] ||
    fail "kestrova --version"
desktop-file-validate "$SCRATCH/root/usr/share/applications/org.kestrova.Kestrova.desktop"
# The unpacked program lays out a first install folder and lists its empty Temp.
"$cli" list > "$SCRATCH/list.txt" || fail "the unpacked kestrova-cli cannot list Temp"
[[ -s $HOME/data/Kestrova/DB/Vexmoor.mdb ]] || fail "the unpacked kestrova-cli laid out no install folder"
echo "package checks passed: $(basename "$DEB")"
