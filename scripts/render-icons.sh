#!/usr/bin/env bash
# Renders the program icon's PNG sizes from res/icons/kestrova.svg (needs rsvg-convert from
# librsvg2-bin). The PNGs are committed, so a build never needs this; run it after editing the SVG.
set -euo pipefail
ICONS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../res/icons" && pwd)"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$ICONS/kestrova.svg" -o "$ICONS/kestrova-$size.png"
done
