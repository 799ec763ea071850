#!/usr/bin/env bash
# Pictures of the installed program on a desktop, for the README: its menu entry (rofi's
# application launcher reading the package's desktop entry and icons) and a batch-end
# notification (dunst showing the call and texts the window sends), on an Xvfb display with a
# session bus of its own. Needs xvfb, rofi, dunst, imagemagick (not installed by set-up).
# Usage: scripts/package-screenshots.sh [BUILD_DIR]   (after cpack -G DEB in BUILD_DIR)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
OUT="$ROOT/docs/screenshots"
DEB="$(ls "$BUILD"/kestrova_*.deb | head -1)"
SCRATCH="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

dpkg -x "$DEB" "$SCRATCH/root"
SHARE="$SCRATCH/root/usr/share"
export XDG_DATA_DIRS="$SHARE:/usr/share" HOME="$SCRATCH/home"
mkdir -p "$HOME"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 720x400x24 -nolisten tcp > "$SCRATCH/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

# The menu entry, found by typing the program's name into the launcher.
rofi -show drun -show-icons -filter kestrova \
    -theme-str 'element-icon { size: 32px; } listview { lines: 3; } window { width: 520px; }' \
    > "$SCRATCH/rofi.log" 2>&1 &
pids+=($!)
sleep 3
import -window root "$SCRATCH/menu.png"
convert "$SCRATCH/menu.png" -trim +repage "$OUT/menu-entry.png"
kill "${pids[-1]}"

# The notification, on a session bus of its own.
cat > "$SCRATCH/dunstrc" <<'CONF'
[global]
    font = DejaVu Sans 11
    width = 420
    height = 160
    origin = top-right
    offset = 16x16
    frame_width = 2
    frame_color = "#1f5f80"
    padding = 12
    horizontal_padding = 12
    icon_position = left
    min_icon_size = 48
    max_icon_size = 48
    format = "<b>%s</b>\n%b"
[urgency_normal]
    background = "#f7f7f2"
    foreground = "#1b1b1b"
    timeout = 0
CONF
dbus-run-session -- bash -c '
    dunst -config "$1/dunstrc" > "$1/dunst.log" 2>&1 &
    dunst_pid=$!
    sleep 1
    gdbus call --session --dest org.freedesktop.Notifications \
        --object-path /org/freedesktop/Notifications \
        --method org.freedesktop.Notifications.Notify -- \
        Kestrova 0 "$2/icons/hicolor/48x48/apps/kestrova.png" "Kestrova: batch finished" \
        "Found 3 new domains: 5 domains in Domain Evaluation, 1 under monitoring." \
        "[]" "{\"desktop-entry\": <\"org.kestrova.Kestrova\">}" -1 > /dev/null
    sleep 1
    import -window root "$1/notify.png"
    convert "$1/notify.png" -trim +repage "$3/notification.png"
    kill $dunst_pid' _ "$SCRATCH" "$SHARE" "$OUT" 2>&1 | grep -v "fd limit" || true
echo "wrote $OUT/menu-entry.png and $OUT/notification.png"
