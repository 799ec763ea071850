#!/usr/bin/env bash
# Writes PNG pictures of the main window, the wizard's pages and each dialog into
# docs/screenshots/, for the README, and copies those the user manual shows into
# docs/manual/images/. The pictures show a sample database of a few hundred made-up
# candidate domains in a temporary install folder; nothing of your own Kestrova files is read
# or written.
#
# Usage: scripts/screenshots.sh [BUILD_DIR] [ROWS]
#   BUILD_DIR  the build folder to use (default: build/; configured when missing)
#   ROWS       rows of the sample Domain Evaluation table (default: 300)
#
# Runs under Xvfb (xvfb-run) when it is installed, so that the pictures come from a real X
# server; otherwise on Qt's offscreen platform, which needs no display at all.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
ROWS="${2:-300}"
OUT="$ROOT/docs/screenshots"

if [[ ! -f "$BUILD/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" --target kestrova-screenshots

RUNTIME="$(mktemp -d)"
trap 'rm -rf "$RUNTIME"' EXIT
chmod 700 "$RUNTIME"
mkdir -p "$OUT"

# The same fonts and size on every machine: the pictures should not depend on the desktop.
export XDG_RUNTIME_DIR="$RUNTIME"
export QT_SCALE_FACTOR=1
export QT_FONT_DPI=96

if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
        env QT_QPA_PLATFORM=xcb "$BUILD/ui/kestrova-screenshots" "$OUT" "$ROWS"
else
    QT_QPA_PLATFORM=offscreen "$BUILD/ui/kestrova-screenshots" "$OUT" "$ROWS" \
        2> >(grep -v "This plugin does not support" >&2)
fi
# The user manual carries its own copies, so that an installed manual needs nothing else.
MANUAL="$ROOT/docs/manual/images"
mkdir -p "$MANUAL"
for picture in main-window wizard-find wizard-filter wizard-popularity wizard-manage \
    record-dialog settings-dialog signals-dialog tools-menu; do
    cp "$OUT/$picture.png" "$MANUAL/"
done
echo "Pictures written to $OUT and $MANUAL"
