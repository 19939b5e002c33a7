#!/usr/bin/env bash
# Starts the application under Xvfb against a sample simulated navigator made here, and
# saves real-window screenshots into <build folder>/screenshots/app-<state>.png.
# Usage: scripts/screenshots.sh [build folder]   (default: build/test, built with the app)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build/test"}
app="$build/bin/wanderloom"
[[ -x "$app" ]] || { echo "No application at $app: build it first" >&2; exit 1; }
for tool in xvfb-run import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
device="$work/navigator"
mkdir -p "$device/internal/.System/Trips" "$device/internal/GPX" "$device/internal/Vehicle"
cat > "$device/device.json" <<'JSON'
{
  "name": "zumo XT2", "manufacturer": "Garmin", "model": "zumo XT2", "serialNumber": "3400000001",
  "storages": [{"id": 65537, "description": "Internal Storage", "folder": "internal",
                "maxCapacity": 32000000000, "freeSpace": 8000000000}]
}
JSON
out="$build/screenshots"
mkdir -p "$out"

# The app runs with its own settings and caches, so the rider's own are never touched.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export DAZUDODA_SIMULATED_DEVICE="$device"
# The software renderer draws into the X window, so the X server can hand the picture out.
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" & pid=$!
    sleep 12
    import -window root "$2/app-empty.png"
    kill -TERM "$pid"
    wait "$pid"
' _ "$app" "$out"
echo "Screenshots in $out"
