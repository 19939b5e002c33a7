#!/usr/bin/env bash
# Screenshots of the running application with its lines drawn, into <build folder>/screenshots:
#   app-launch.png        the application as it starts (its own executable), and
#   app-<state>.png       the main window against a sample simulated navigator (a zumo XT2 with
#                         a trip, routes, waypoints, a ride, an Explore database, a POI file, a
#                         map theme and a vehicle icon), each state reached by clicks: every device
#                         area (trip, routes, waypoints, tracklog, explore, poi, theme, vehicles,
#                         file-manager, ...), every library area (library-<area>), the sheets
#                         (sheet-<name>) and the extra windows (window-<name>).
# Both run under Xvfb on the xcb platform with Qt Quick's default OpenGL backend (Mesa
# llvmpipe), as the drawn tests do: the software backend draws no route, track or graticule.
# Usage: scripts/screenshots.sh [build folder]   (default: build/test, built with the tests)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build/test"}
app="$build/bin/wanderloom"
states="$build/bin/app_drawn_tst_AppScreenshots"
[[ -x "$app" ]] || { echo "No application at $app: build it first" >&2; exit 1; }
[[ -x "$states" ]] || { echo "No $states: build the tests (-DWL_BUILD_TESTS=ON) first" >&2; exit 1; }
for tool in xvfb-run import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$build/screenshots"
mkdir -p "$out"

# Everything runs with its own settings and caches, so the rider's own are never touched.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 TZ=UTC WL_FIXTURES="$root/tests/fixtures"
unset QT_QUICK_BACKEND QSG_RHI_BACKEND
mkdir -p "$HOME"

# The application itself, as it starts: taken once its window has drawn something (a busy
# machine can take far longer than usual to show the first frame), at most after two minutes.
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" & pid=$!
    for ((i = 0; i < 60; i++)); do
        sleep 2
        import -window root "$2/app-launch.png"
        mean=$(convert "$2/app-launch.png" -colorspace Gray -format "%[fx:mean]" info:)
        if awk -v m="$mean" "BEGIN { exit !(m > 0.05) }"; then
            sleep 3
            import -window root "$2/app-launch.png"
            break
        fi
    done
    kill -TERM "$pid"
    wait "$pid"
' _ "$app" "$out"

# The main window's states against the sample navigator (it makes the navigator itself).
WL_SCREENSHOTS="$out" xvfb-run -a -s "-screen 0 1280x1024x24" "$states"
echo "Screenshots in $out"
