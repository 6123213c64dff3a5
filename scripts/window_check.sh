#!/usr/bin/env bash
# Starts the program on the demo content under a real X display (Xvfb,
# SDL's X11 driver), finds its window with xdotool once the demo level has
# loaded and run for a while, reads the window back (tools/window_grab) and
# fails unless it shows a picture rather than a black window: the view
# through the level player's eyes, the sky above and the floor below.
# The picture is left as build/release/demo/window.png.
#
# Needs the release program and the demo packages of scripts/run.sh (run
# it first); builds tools/window_grab itself. Without Xvfb or xdotool it
# says so and skips (status 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
build=$release_dir

for tool in Xvfb xdotool; do
    if ! command -v "$tool" > /dev/null; then
        echo "window_check: $tool is not installed; skipped"
        exit 0
    fi
done
if [[ ! -x $build/src/vediroz || -z $(ls "$build"/src/shaders_*.ogl 2> /dev/null) ]]; then
    echo "window_check: run scripts/run.sh first (the release program and the demo packages)" >&2
    exit 1
fi
build_in "$build" window_grab > /dev/null || { echo "window_check: window_grab does not build" >&2; exit 1; }

work="$build/demo/window_run"
rm -rf "$work"
mkdir -p "$work"
export XDG_DATA_HOME="$work/data"
server=
program=
finish() {
    [[ -n $program ]] && kill -KILL "$program" 2> /dev/null || true
    [[ -n $server ]] && kill "$server" 2> /dev/null || true
}
trap finish EXIT

# A display number no other server holds.
display=
for n in $(seq 90 130); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        display=$n
        break
    fi
done
[[ -n $display ]] || { echo "window_check: no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
export DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

log="$work/vediroz.log"
cd "$work"
"$build/src/vediroz" -map 000 > "$log" 2>&1 &
program=$!
loaded='\* \[loader\] map loaded in'
for _ in $(seq 1200); do
    grep -q "$loaded" "$log" 2> /dev/null && break
    kill -0 "$program" 2> /dev/null || break
    sleep 0.1
done
if ! grep -q "$loaded" "$log"; then
    echo "window_check: the demo map did not load under X (log: $log)" >&2
    exit 1
fi
# The level's first frames, the sky's steps and the textures' loads.
sleep 5
window=$(xdotool search --sync --onlyvisible --pid "$program" 2> /dev/null | head -n 1 || true)
if [[ -z $window ]]; then
    echo "window_check: the program shows no window on the display" >&2
    exit 1
fi
shown=0
"$build/tools/window_grab" "$window" "$build/demo/window.png" || shown=$?
kill -TERM "$program" 2> /dev/null || true
for _ in $(seq 100); do
    kill -0 "$program" 2> /dev/null || break
    sleep 0.1
done
if [[ $shown -ne 0 ]]; then
    echo "window_check: the program's window does not show the level (see $build/demo/window.png)" >&2
    exit 1
fi
echo "window_check: the program's window shows the level through the player's eyes"
