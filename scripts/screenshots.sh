#!/usr/bin/env bash
# Screenshots of the running application with its lines drawn, into <build folder>/screenshots:
#   app-launch.png        the application as it starts (its own executable), and
#   app-<state>.png       the main window against a sample simulated navigator (a zumo XT2 with
#                         a trip, routes, waypoints, a ride, an Explore database, a POI file, a
#                         map theme and a vehicle icon), each state reached by clicks and taken
#                         once drawn: every device area (trip, routes, waypoints, tracklog,
#                         explore, poi, theme, vehicles, file-manager, ...), every library area
#                         with a file of its own (library-<area>), the sheets a rider meets
#                         (sheet-<name>) and the extra windows with a file chosen (window-<name>).
# Both run under Xvfb on the xcb platform with Qt Quick's default OpenGL backend (Mesa
# llvmpipe), as the drawn tests do: the software backend draws no route, track or graticule.
# Usage: scripts/screenshots.sh [--docs] [build folder]   (default: build/test, built with the tests)
#   --docs   also refreshes the README's pictures in docs/screenshots (half size, 256 colours)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
docs=0
if [[ ${1:-} == --docs ]]; then
    docs=1
    shift
fi
build=${1:-"$root/build/test"}
# The pictures the README shows, in its order.
readme_shots=(app-launch app-trip app-routes app-route app-waypoints app-tracklog app-explore-track
    app-poi-waypoint app-theme app-vehicle app-file-manager app-library-gpxFiles app-library-poi
    app-library-themes app-library-vehicles app-library-symbols app-sheet-import-poi app-sheet-copy-theme
    app-sheet-save-on-device app-sheet-convert-poi app-sheet-import-symbol app-sheet-prepare-device
    app-sheet-device-snapshot app-sheet-extended-features app-window-gpx-import app-window-gpx-import-data
    app-window-gpx-import-summary app-window-generate-poi app-window-create-vehicle app-window-settings)
app="$build/bin/wanderloom"
states="$build/bin/app_drawn_tst_AppScreenshots"
[[ -x "$app" ]] || { echo "No application at $app: build it first" >&2; exit 1; }
[[ -x "$states" ]] || { echo "No $states: build the tests (-DWL_BUILD_TESTS=ON) first" >&2; exit 1; }
for tool in xvfb-run import convert compare; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$build/screenshots"
mkdir -p "$out"

# Everything runs with its own settings and caches, so the rider's own are never touched.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 TZ=UTC WL_FIXTURES="$root/tests/fixtures"
# The 3D model that "Create Vehicle" is shown with lies in the shared fixtures beside the repository.
for shared in "$root/../shared/fixtures" "$root/../../shared/fixtures"; do
    [[ -f "$shared/usd/BoxAnimated.usdz" ]] && export WL_SHARED_FIXTURES=$(cd "$shared" && pwd) && break
done
[[ -n ${WL_SHARED_FIXTURES:-} ]] || { echo "No shared fixtures folder (usd/BoxAnimated.usdz) beside $root" >&2; exit 1; }
unset QT_QUICK_BACKEND QSG_RHI_BACKEND
mkdir -p "$HOME"

# The application itself, as it starts: taken once its window is ready and drawn, that is once
# two grabs of the screen in a row are alike and not blank (a busy machine can take far longer
# than usual to show the first frame), at most after two minutes. The screen is as large as the
# main window opens, so the picture is the window alone.
xvfb-run -a -s "-screen 0 1200x760x24" bash -c '
    "$1" >"$3/app.log" 2>&1 & pid=$!
    shot="$2/app-launch.png"
    for ((i = 0; i < 120; i++)); do
        grep -q "Main window ready" "$3/app.log" && break
        sleep 1
    done
    for ((i = 0; i < 120; i++)); do
        sleep 1
        import -window root "$3/next.png"
        mean=$(convert "$3/next.png" -colorspace Gray -format "%[fx:mean]" info:)
        if [[ -f "$shot" ]] && awk -v m="$mean" "BEGIN { exit !(m > 0.05) }" \
            && [[ $(compare -metric AE "$shot" "$3/next.png" null: 2>&1) == 0 ]]; then
            break
        fi
        mv "$3/next.png" "$shot"
    done
    kill -TERM "$pid"
    wait "$pid"
' _ "$app" "$out" "$work"

# The main window's states against the sample navigator (it makes the navigator itself).
WL_SCREENSHOTS="$out" xvfb-run -a -s "-screen 0 1680x1050x24" "$states"
echo "Screenshots in $out"

# --docs: the README's pictures, at half size in 256 colours, into docs/screenshots.
if [[ $docs == 1 ]]; then
    mkdir -p "$root/docs/screenshots"
    for name in "${readme_shots[@]}"; do
        convert "$out/$name.png" -resize 50% -colors 256 "PNG8:$root/docs/screenshots/$name.png"
    done
    du -ch "$root/docs/screenshots"/*.png | tail -1
fi
