#!/usr/bin/env bash
# What a rider feels while the app works: runs the optimised app (bin/wanderloom) as a rider
# does, in a real window under Xvfb with Qt Quick's threaded render loop (OpenGL through Mesa's
# llvmpipe), against a simulated navigator and a library, drives one action per run and
# prints, for it, the longest wall-clock gap between two frames of the window (frameSwapped)
# and between two turns of the GUI thread's event loop, each with the CPU time the GUI thread,
# the window's render thread and the whole process (every thread of it: the work pool's and
# the software renderer's own too) used in that gap, and the action's wall and CPU time, on
# one core and on three (taskset -c), with the machine's load beside each row. A gap in which
# the process used less CPU than the gap lasted times its cores is one in which something
# outside it held the cores.
#
# The app measures itself (app/FrameProbe.h, switched on by WL_FRAME_PROBE): while an action
# is measured every frame asks for the next one, as an animation does, so a gap between
# frames is a time in which the window could not have moved.
#
# Actions: launch (the first paint: how long after the start of the process, as the kernel
# recorded it, the first frame came, then the gaps from it until the window shows the library's rows), poi (a 50,000-point GPI opened by a double-click in the POI
# library), folder (a GPX folder of 2,000 files opened by a double-click in the GPX library),
# route (a GPX file with one route of 40,000 points chosen in the GPX library, drawn on the
# map), wizard (the import wizard's Next on a 50 MB ride). The inputs come from the
# benchmarks' generators (bench/frames).
#
# Shaders: Mesa compiles each shader program the window first draws with once and keeps it in
# its disk cache, which a rider's machine keeps from one start of the app to the next. By
# default every build, action and core count is started once unmeasured, so the measured runs
# find the programs compiled, as every start but the very first on a machine does. With
# --cold-shaders every run starts with an empty cache, as the first start after installing the
# app or the graphics driver does; the compiles (about 100 ms of render-thread CPU per new kind
# of text under llvmpipe) then fall into the gaps.
#
#   scripts/frame-gaps.sh [--runs N] [--actions "launch poi ..."] [--cold-shaders] [--load N]
#                         [build folder A [build folder B]]
#
# Default 2 runs of each action and core count, in build/release (configured with the
# benchmarks and built first: wanderloom and frame_gaps_inputs only). With two build folders
# the runs alternate A B A B in the same minutes (A before a change, B after it; neither is
# built by the script then). Goal: no gap over 50 ms on three cores, 100 ms on one.
#
# --load N starts N busy loops on the cores the app does not run on (3 and up, in turn) for the
# whole measurement and lets the load average climb to N before the first run, so that a
# figure "at load N" is one another machine can make again. The app's own cores stay free of
# them: what the loops take from the app is memory bandwidth and caches, as a build beside it
# does.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=2
actions="launch poi folder route wizard"
coldShaders=0
busyLoops=0
while [[ ${1:-} == --* ]]; do
    case $1 in
    --runs) runs=$2; shift ;;
    --actions) actions=$2; shift ;;
    --cold-shaders) coldShaders=1 ;;
    --load) busyLoops=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
builds=("${@:-$root/build/release}")

"$root/scripts/install-deps.sh"
for tool in xvfb-run taskset; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if ((${#builds[@]} == 1)); then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    cmake -S "$root" -B "${builds[0]}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWL_SANITIZE=OFF \
        -DWL_BUILD_BENCH=ON >/dev/null
    cmake --build "${builds[0]}" --parallel 3 --target wanderloom frame_gaps_inputs >/dev/null
fi
for build in "${builds[@]}"; do
    [[ -x $build/bin/wanderloom ]] || { echo "No application at $build/bin/wanderloom" >&2; exit 1; }
done
inputsTool="${builds[0]}/bin/frame_gaps_inputs"
[[ -x $inputsTool ]] || { echo "No $inputsTool: configure with -DWL_BUILD_BENCH=ON" >&2; exit 1; }

work=$(mktemp -d)
busy=()
stopBusy() { ((${#busy[@]} == 0)) || kill "${busy[@]}" 2>/dev/null || true; }
trap 'stopBusy; rm -rf "$work"' EXIT
if ((busyLoops > 0)); then
    machineCores=$(nproc)
    ((machineCores > 3)) || { echo "--load needs more than 3 cores: the app runs on cores 0-2" >&2; exit 1; }
    for ((i = 0; i < busyLoops; i++)); do
        taskset -c $((3 + i % (machineCores - 3))) sh -c 'while :; do :; done' &
        busy+=($!)
    done
    # The 1-minute average follows the loops with a lag of about a minute and nears N only.
    for ((waited = 0; waited < 180; waited += 5)); do
        awk -v l="$busyLoops" '{ exit !($1 >= 0.9 * l) }' /proc/loadavg && break
        sleep 5
    done
    echo "Load: $busyLoops busy loops on cores 3-$((machineCores - 1)); load average $(cut -d ' ' -f 1 /proc/loadavg)."
fi
inputs="$work/inputs"
"$inputsTool" "$inputs"

# The navigator: a zumo XT2 with nothing on it yet.
navigator="$work/navigator"
mkdir -p "$navigator/internal/GPX" "$navigator/internal/POI" "$navigator/internal/.System/Trips"
cat >"$navigator/device.json" <<'JSON'
{
  "name": "zumo XT2", "manufacturer": "Garmin", "model": "zumo XT2", "serialNumber": "3400000001",
  "storages": [{"id": 65537, "description": "Internal Storage", "folder": "internal",
                "maxCapacity": 32000000000, "freeSpace": 8000000000}]
}
JSON

# steps <action>: the app's steps for the action (see app/FrameProbe.h). A measure starts once
# what the rider acts on is there, so that it holds the action alone.
steps() {
    case $1 in
    launch) printf '%s\n' "measure launch" "until libraryRow_poi" ;;
    poi) printf '%s\n' "click libraryRow_poi" "enabled libraryPOIRow_Large.gpi" "measure poi" \
        "dclick libraryPOIRow_Large.gpi" "until poiWaypointRow_*" ;;
    folder) printf '%s\n' "click libraryRow_gpxFiles" "enabled libraryGPXRow_Rides" "measure folder" \
        "dclick libraryGPXRow_Rides" "until libraryGPXRow_ride-0000* 5000" ;;
    route) printf '%s\n' "click libraryRow_gpxFiles" "enabled libraryGPXRow_Route-40000.gpx" "measure route" \
        "click libraryGPXRow_Route-40000.gpx" "until libraryGPXRow_Route-40000.gpx 5000" ;;
    wizard) printf '%s\n' "click gpxImportButton" "click chooseFileButton" \
        "pick wizardFileChooser $inputs/Long-ride.gpx" "enabled wizardNextButton" "measure wizard" \
        "click wizardNextButton" "until wizardDataAndPreparationStepView" ;;
    esac
    echo quit
}

# run <build> <cpus> <action>: one fresh app with its own folders; prints the probe's line.
# Each build keeps its own shader cache (see the top), emptied before each run when cold.
run() {
    local build=$1 cpus=$2 action=$3 home="$work/home" shaders="$work/shaders/${1//\//_}"
    rm -rf "$home"
    ((coldShaders == 0)) || rm -rf "$shaders"
    mkdir -p "$shaders"
    mkdir -p "$home/data/Wanderloom/LibraryPOI" "$home/data/Wanderloom/LibraryGPX"
    case $action in
    poi) cp "$inputs/Large.gpi" "$home/data/Wanderloom/LibraryPOI/" ;;
    folder) cp -r "$inputs/Rides" "$home/data/Wanderloom/LibraryGPX/" ;;
    route) cp "$inputs/Route-40000.gpx" "$home/data/Wanderloom/LibraryGPX/" ;;
    esac
    # The map's tiles come from a closed port on this machine, as in the benchmarks: the runs
    # never reach the network, and a tile server's speed is in no figure.
    mkdir -p "$home/config/Wanderloom"
    printf '[General]\nmap.tileUrlTemplate=http://127.0.0.1:9/{z}/{x}/{y}.png\n' >"$home/config/Wanderloom/Wanderloom.conf"
    steps "$action" >"$work/steps"
    rm -f "$navigator/operations.log"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" MESA_SHADER_CACHE_DIR="$shaders" LD_LIBRARY_PATH="$build/lib" QT_QPA_PLATFORM=xcb QSG_RENDER_LOOP=threaded QSG_RHI_BACKEND=opengl \
        LIBGL_ALWAYS_SOFTWARE=1 LC_ALL=C.UTF-8 DAZUDODA_SIMULATED_DEVICE="$navigator" WL_FRAME_PROBE="$work/steps" \
        xvfb-run -a -s "-screen 0 1680x1050x24" taskset -c "$cpus" "$build/bin/wanderloom" \
        >"$work/out" 2>"$work/err" || true
    if ! grep -q "^frame-probe $action wall_ms" "$work/out"; then
        echo "no figures for $action ($build):" >&2
        tail -n 20 "$work/err" >&2
        return 1
    fi
    if grep -q "^frame-probe $action .*render_thread=no" "$work/out"; then
        echo "the frames of $action were drawn on the GUI thread, not by the threaded render loop" >&2
        return 1
    fi
    grep "^frame-probe $action " "$work/out"
}

# The figure of a key in a probe line.
value() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -n 1; }
# The same for a table's cell: "-" where a build does not give it.
cell() { local v; v=$(value "$1" "$2"); echo "${v:--}"; }

if ((coldShaders)); then
    echo "Shaders: every run starts with an empty shader cache (the first start on a machine)."
else
    echo "Shaders: compiled by an unmeasured start of each build, action and core count (every later start)."
fi
printf 'Rows: wall and CPU of the action; the longest gap between frames and between event-loop turns, each\n'
printf 'with the CPU in it of the GUI thread, the render thread and the whole process (all) (ms);\n'
printf 'load = 1-minute load average before the run; at = when each longest gap ended (ms into the action).\n'
printf '%-7s %-5s %-2s %-4s %6s %8s %8s | %8s %6s %6s %6s | %8s %6s %6s %6s | %7s %7s %s\n' action cores \
    build run load wall cpu frameGap gui render all turnGap gui render all frameAt turnAt goal
firstFrames=()
letters=AB
for action in $actions; do
    for cores in 1 3; do
        cpus=$([[ $cores == 1 ]] && echo 0 || echo 0-2)
        goal=$([[ $cores == 1 ]] && echo 100 || echo 50)
        if ((coldShaders == 0)); then
            for build in "${builds[@]}"; do
                run "$build" "$cpus" "$action" >/dev/null || true
            done
        fi
        for ((r = 1; r <= runs; r++)); do
            for b in "${!builds[@]}"; do
                letter=${letters:b:1}
                load=$(cut -d ' ' -f 1 /proc/loadavg)
                line=$(run "${builds[$b]}" "$cpus" "$action") || continue
                frame=$(value frame_gap_ms "$line")
                turn=$(value turn_gap_ms "$line")
                met=$(awk -v f="$frame" -v t="$turn" -v g="$goal" 'BEGIN { print (f <= g && t <= g) ? "met" : "over " g }')
                printf '%-7s %-5s %-2s %-4s %6s %8s %8s | %8s %6s %6s %6s | %8s %6s %6s %6s | %7s %7s %s\n' "$action" \
                    "$cores" "$letter" "$r" "$load" "$(value wall_ms "$line")" \
                    "$(value process_cpu_ms "$line")" "$frame" "$(value frame_gap_gui_cpu_ms "$line")" \
                    "$(value frame_gap_render_cpu_ms "$line")" "$(cell frame_gap_process_cpu_ms "$line")" "$turn" \
                    "$(value turn_gap_gui_cpu_ms "$line")" "$(value turn_gap_render_cpu_ms "$line")" \
                    "$(cell turn_gap_process_cpu_ms "$line")" "$(cell frame_gap_end_ms "$line")" \
                    "$(cell turn_gap_end_ms "$line")" "$met"
                first=$(value first_frame_ms "$line")
                [[ -z $first ]] || firstFrames+=("$action $cores core(s), build $letter run $r: ${first} ms (load $load)")
            done
        done
    done
done
if ((${#firstFrames[@]} > 0)); then
    echo "The first frame after the start of the process:"
    printf '  %s\n' "${firstFrames[@]}"
fi
