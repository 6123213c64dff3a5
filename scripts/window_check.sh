#!/usr/bin/env bash
# Starts the program on the demo content under a real X display (Xvfb,
# SDL's X11 driver), finds its window with xdotool once the demo level has
# loaded and run for a while, reads the window back (tools/window_grab) and
# fails unless it shows a picture rather than a black window: the view
# through the level player's eyes, the sky above and the floor below.
# The picture is left as build/release/demo/window.png.
#
# Then it plays as a person at the desktop would: real X key and pointer
# events (xdotool, through the X test extension) go to the focused window,
# and the player's trace lines in the log ("g_player_trace", with the
# level's control given to the player by "g_player_control") must show S
# and W walking it back and forward along its view, A and D to either side,
# a pointer motion to the right turning it right and one upward pitching it
# up.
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

# The newest trace line's five numbers: x y z yaw pitch.
player_at() {
    grep -a 'player: at ' "$log" | tail -n 1 | sed -n 's/.*player: at \([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\) yaw \([-0-9.]*\) pitch \([-0-9.]*\).*/\1 \2 \3 \4 \5/p'
}

# Holds the key as a person would: until the player starts to move (on a
# loaded machine the program's frames may come seconds apart; at most ten
# seconds), then a second and a half more; then waits for the trace to
# settle.
hold_key() {
    local start
    start=$(player_at)
    xdotool keydown "$1"
    for _ in $(seq 100); do
        [[ $(player_at) != "$start" ]] && break
        sleep 0.1
    done
    sleep 1.5
    xdotool keyup "$1"
    sleep 1
}

# True when awk's test of the two traces holds (a: before, b: after, each
# x y z yaw pitch); prints the step either way.
moved() {
    local what=$1 before=$2 after=$3 test=$4
    if awk -v a="$before" -v b="$after" 'BEGIN { split(a, p); split(b, q); exit !('"$test"') }'; then
        echo "window_check: $what: $before -> $after"
        return 0
    fi
    echo "window_check: $what did not move the player as it should: $before -> $after" >&2
    return 1
}

play() {
    local window=$1 before after
    xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
    xdotool mousemove --window "$window" 320 240
    for _ in $(seq 100); do
        grep -aq "player: the level's control is the player's" "$log" && [[ -n $(player_at) ]] && break
        sleep 0.1
    done
    before=$(player_at)
    [[ -n $before ]] || { echo "window_check: the player logs no trace" >&2; return 1; }
    # Yaw 0 looks along +z: S walks back along -z (open floor behind the
    # start), W forward again, A and D across; each mostly along its axis
    # (the floor's props may turn the walk aside a little).
    hold_key s
    after=$(player_at)
    moved "S" "$before" "$after" 'p[3] - q[3] > 0.3 && 4 * (q[1] - p[1]) ^ 2 < (q[3] - p[3]) ^ 2' || return 1
    before=$after
    hold_key w
    after=$(player_at)
    moved "W" "$before" "$after" 'q[3] - p[3] > 0.3 && 4 * (q[1] - p[1]) ^ 2 < (q[3] - p[3]) ^ 2' || return 1
    before=$after
    hold_key a
    after=$(player_at)
    moved "A" "$before" "$after" '(q[1] - p[1]) ^ 2 > 0.09 && 4 * (q[3] - p[3]) ^ 2 < (q[1] - p[1]) ^ 2' || return 1
    local left=$before left_after=$after
    before=$after
    hold_key d
    after=$(player_at)
    moved "D" "$before" "$after" '(q[1] - p[1]) ^ 2 > 0.09 && 4 * (q[3] - p[3]) ^ 2 < (q[1] - p[1]) ^ 2' || return 1
    # A and D go opposite ways.
    awk -v a="$left" -v b="$left_after" -v c="$before" -v d="$after" \
        'BEGIN { split(a, p); split(b, q); split(c, r); split(d, s); exit !((q[1] - p[1]) * (s[1] - r[1]) < 0) }' ||
        { echo "window_check: A and D moved the player the same way" >&2; return 1; }
    pointer "the pointer to the right" 40 0 'q[4] - p[4] > 0.001' || return 1
    pointer "the pointer up" 0 -30 'p[5] - q[5] > 0.001' || return 1
}

# Moves the pointer by (dx, dy) five times and looks whether the view
# turned; a level script's camera track may hold the view for a while, so
# a person would move it again: up to eight rounds.
pointer() {
    local what=$1 dx=$2 dy=$3 test=$4 before after
    sleep 0.5
    before=$(player_at)
    for _ in $(seq 8); do
        for _ in 1 2 3 4 5; do
            xdotool mousemove_relative -- "$dx" "$dy"
            sleep 0.1
        done
        sleep 1
        after=$(player_at)
        if awk -v a="$before" -v b="$after" 'BEGIN { split(a, p); split(b, q); exit !('"$test"') }'; then
            moved "$what" "$before" "$after" "$test"
            return
        fi
        # Back where it was, so the next round does not leave the screen.
        xdotool mousemove --window "$window" 320 240
    done
    moved "$what" "$before" "$after" "$test"
}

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
printf 'g_player_control 1\ng_player_trace 50\n' > "$work/play.cfg"
"$build/src/vediroz" -map 000 -cfg "$work/play.cfg" > "$log" 2>&1 &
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
played=0
play "$window" || played=$?
kill -TERM "$program" 2> /dev/null || true
for _ in $(seq 100); do
    kill -0 "$program" 2> /dev/null || break
    sleep 0.1
done
if [[ $shown -ne 0 ]]; then
    echo "window_check: the program's window does not show the level (see $build/demo/window.png)" >&2
    exit 1
fi
if [[ $played -ne 0 ]]; then
    echo "window_check: the keys and the pointer did not drive the player in the window (log: $log)" >&2
    exit 1
fi
echo "window_check: the program's window shows the level through the player's eyes"
echo "window_check: W, A, S, D and the pointer walk and turn the player in the window"
