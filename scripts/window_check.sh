#!/usr/bin/env bash
# Starts the program on the demo content under a real X display (Xvfb,
# SDL's X11 driver), finds its window with xdotool once the demo level has
# loaded and its player traces, reads the window back (tools/window_grab)
# and fails unless it shows a picture rather than a black window: the view
# through the level player's eyes, the sky above and the floor below.
#
# Then it plays as a person at the desktop would: real X key and pointer
# events (xdotool, through the X test extension) go to the focused window,
# and the player's trace lines in the log ("g_player_trace", with the
# level's control given to the player by "g_player_control": where it
# stands, the weapon in its hands with its rounds loaded and carried, the
# HUD's mode) must show, in order: the level's rifle in the hands from the
# start, drawn in the window's lower right, and the crosshair at its
# centre (window.png); Escape opens the main menu's page over the level
# and pauses the game (window_menu.png), Down and Return open its options
# page, Escape twice closes both and the game runs on; L ("lighter") lights the lighter in the left hand,
# whose flame lights the floor at the lower left (window_lighter.png), and
# L again puts it out; the left button held fires (the rounds loaded
# fall, the muzzle light and the tracers light the picture, and no frame
# washes the whole view over: window_fire.png, window_fire_brightest.png);
# R loads the magazine again from the carried
# cartridges and the HUD's ammunition pop-up shows at the right
# (window_reload.png); the player walks up to the armed soldier right of
# the row of crates, the pointer turns the view onto it and the left
# button's bursts kill it (window_npc.png), which the level's kill-zone
# trigger reports once (where the player and the soldier stood against the
# demo zone); it walks into the demo zone, where the level straps a compass
# on the back of the hand (window_watch.png), out again, and back to the start;
# it walks up to the physics crate "demo_crate_1" and the left button's
# bursts push it, which the level graph's velocity trigger on the crate it
# finds by name echoes ("demo: crate moving"), and back to the start; the throw key (C, "wpn_dynamite") tapped puts the
# rifle away, throws a grenade of the quick-throw slot (the trace's hands
# name slot 3), brings the rifle back, and the grenade's blast makes fire
# and smoke (the trace's live particles) whose warm light lightens the
# frame against a calm read before the tap (window_throw.png); the middle
# button ("wpn_knife") says that its action is not built yet; N
# ("nightvision") puts the carried night vision on and switches it on, the
# level's night-vision trigger echoing it once and its lamp brightening the
# view (window_nightvision.png), and N again takes it off;
# G ("gasmask") held puts the carried gas mask on, its view model rising
# from below over the window's lower middle while the trace says it
# dresses (window_gasmask_rise.png), and held again takes it off, the
# rifle kept in the hands;
# Y ("time") held shows the wrist timer at the arms' wrist with the clock's
# digits (the trace's timer; window_timer.png); with the mask put on
# again by G, Y held shows the filter's seconds left counting down, its
# red digits on the face blinking under a minute (window_timer_filter.png);
# held on until the filter runs low, the glass's fog and rim darken the
# window's corners against the bare view (window_gasmask.png), T
# ("filter") changes the mask's filter, its end refilling the mask from
# the carried stock and clearing the glass (window_gasmask_changed.png),
# and G takes the mask off;
# H ("charger") held takes the charger into the hands, the left button
# cranks it (the log's stroke raises the voltage, the rifle's rounds stay;
# window_charger.png) and H let go puts it away; M held takes the map
# into the hands, its page showing the level map's picture
# (window_map.png), and M again puts it away;
# W from the start walks at least 3 m; then S and W
# walk it back and forward along its view, A and D to either side, a
# pointer motion to the right turns it right and one upward pitches it up;
# it walks into the hurt zone behind the start, whose script hurts it, and
# Q ("medkit") heals it: one ampoule injected, the trace's health rising;
# then it walks to a firearm lying on the floor, looks down at it, the use
# prompt shows (window_take.png) and E held takes it into the hands (the
# secondary slot, empty till then); 2 ("wpn_3") puts it away and draws the
# rifle of the first primary slot (the trace's hands pass the put-away or
# the draw to "2 shown"), and 1 ("wpn_2") draws the taken firearm again;
# then it walks to the trader, E opens the trade screen (window_trade.png),
# the keys sell the second firearm, buy the trader's into the emptied slot
# and trade that one in for another offer (window_trade_deals.png), and
# Escape closes it; south of it E at the ammunition trader opens the
# exchange screen with its three goods groups (window_exchange.png), which
# Escape closes; it walks south to the demo stand, where E has the
# stand's graph take the player on, turn the stand and let it go (the echoes
# "demo: station in control" and "demo: station free"; window_stand.png),
# and back; it walks into the quiet zone north of the trader,
# whose civil mode puts the firearm in the hands away (the level's graph
# echoing "demo: civil on"; window_quiet.png) and, walked out again, draws
# it again ("demo: civil off"); last it walks to the demo ladder and W held
# climbs it and out over its top (window_ladder.png).
# Before all that, a player's start (no "-map") shows the main menu over the
# menu level (menu_window.png), and Return on its "New game" starts the
# demo level "l01_demo", over which Escape opens the page, Down and Return
# its options page, and Escape twice gives the game back.
# The pictures are left beside the demo's (build/release/demo/).
#
# Every wait is for what the program logs or traces, with a limit generous
# enough for a slow machine (two processors, some five frames a second),
# never a fixed few seconds.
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

# The newest trace line's numbers: x y z yaw pitch rounds carried, and its
# weapon and HUD mode.
player_at() {
    grep -a 'player: at ' "$log" | tail -n 1 | sed -n 's/.*player: at \([-0-9.]*\) \([-0-9.]*\) \([-0-9.]*\) yaw \([-0-9.]*\) pitch \([-0-9.]*\).*/\1 \2 \3 \4 \5/p'
}
traced() {
    grep -a 'player: at ' "$log" | tail -n 1 | sed -n "s/.* $1 \([^ ]*\).*/\1/p"
}
trace_lines() {
    grep -ac 'player: at ' "$log" || true
}

# wait_for <what> <seconds> <test...>: runs the test every tenth of a second
# until it holds (status 0) or the limit passes (status 1, with a line).
wait_for() {
    local what=$1 limit=$2 tries
    shift 2
    tries=$((limit * 10))
    for ((i = 0; i < tries; ++i)); do
        "$@" && return 0
        kill -0 "$program" 2> /dev/null || break
        sleep 0.1
    done
    echo "window_check: $what did not come within ${limit} s" >&2
    return 1
}

# True once the program has traced `count` more lines than `since`: the
# program's own frames pass, however slowly they come.
frames_after() {
    local since=$1 count=$2
    (($(trace_lines) >= since + count))
}

trace_changed() {
    [[ $(player_at) != "$1" ]]
}

# moved_from <x y z yaw pitch> <metres>: the player stands that far from
# the place, along the floor.
moved_from() {
    awk -v a="$1" -v b="$(player_at)" -v m="$2" \
        'BEGIN { split(a, p); split(b, q); exit !((q[1] - p[1]) ^ 2 + (q[3] - p[3]) ^ 2 >= m * m) }'
}

# frames_or_moved <since> <count> <x y z yaw pitch> <metres>: that many
# trace lines after `since`, or the player that far from the place.
frames_or_moved() {
    frames_after "$1" "$2" || moved_from "$3" "$4"
}

# hold_key <key> [<metres>]: holds the key as a person would: until the
# player starts to move, then ten more trace lines or two metres, whichever
# comes first (ten frames of a quiet machine walk a metre or two; ten of a
# loaded one walked ten metres, into the hurt zone behind the start), and
# with <metres> until it has walked that far; then waits for the trace to
# settle.
hold_key() {
    local start since
    start=$(player_at)
    xdotool keydown "$1"
    wait_for "the player's move on $1" 300 trace_changed "$start" || true
    since=$(trace_lines)
    wait_for "frames" 300 frames_or_moved "$since" 10 "$start" 2 || true
    [[ -z ${2:-} ]] || wait_for "the player's walk of $2 m on $1" 300 moved_from "$start" "$2" || true
    xdotool keyup "$1"
    settle
}

# Waits until two trace lines ten lines apart say the same.
settle() {
    local before since
    for _ in $(seq 60); do
        before=$(player_at)
        since=$(trace_lines)
        wait_for "frames" 300 frames_after "$since" 5 || return 0
        same_place "$before" "$(player_at)" && return 0
    done
}

# True when two traces (x y z yaw pitch) name the same place and view by
# value: a body resting on the floor prints its height as 0.000 and -0.000
# by turns.
same_place() {
    awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, p); if (n != split(b, q)) exit 1
        for (i = 1; i <= n; ++i) if (p[i] + 0 != q[i] + 0) exit 1 }'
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

# grab <png>: reads the window back; the grab's lines go to <png>.txt.
grab() {
    "$build/tools/window_grab" "$window" "$1" > "$1.txt" || true
}
grabbed() {
    sed -n "s/^window_grab: $2 \([0-9.]*\).*/\1/p" "$1.txt"
}

rounds_below() {
    local rounds
    rounds=$(traced rounds)
    [[ -n $rounds ]] && ((rounds < $1))
}
rounds_at_least() {
    local rounds
    rounds=$(traced rounds)
    [[ -n $rounds ]] && ((rounds >= $1))
}
last_magazine_firing() {
    local rounds carried
    rounds=$(traced rounds)
    carried=$(traced carried)
    [[ -n $rounds && -n $carried ]] && ((carried <= 30 && rounds <= 25))
}
logged() {
    grep -aqF -- "$1" "$log"
}
# The most live particles the trace lines after the first `$1`, up to the
# `$2`th, give ("particles E/P": the playing effects and their particles).
particles_peak() {
    grep -a 'player: at ' "$log" | sed -n "$(($1 + 1)),$2p" |
        sed -n 's/.* particles [0-9]*\/\([0-9]*\).*/\1/p' | sort -n | tail -n 1
}

# The rifle in the hands from the start, drawn at the lower right, and the
# crosshair at the centre.
check_hands() {
    wait_for "the rifle in the player's hands" 300 rounds_at_least 1 || return 1
    local since
    since=$(trace_lines)
    wait_for "frames" 300 frames_after "$since" 10 || return 1
    grab "$shots/window.png"
    local weapon
    weapon=$(traced weapon)
    echo "window_check: in the hands: $weapon, $(traced rounds) rounds loaded, $(traced carried) carried, HUD $(traced hud)"
    [[ $weapon == demo_carried_ak74 ]] || { echo "window_check: the player does not hold the level's rifle" >&2; return 1; }
    local lower white
    lower=$(grabbed "$shots/window.png" "mean lower_right")
    white=$(grabbed "$shots/window.png" "white centre")
    echo "window_check: the window's lower right: mean $lower; its centre: $white% white (the crosshair)"
    awk -v v="$lower" 'BEGIN { exit !(v > 20) }' || { echo "window_check: the lower right shows no rifle" >&2; return 1; }
    awk -v v="$white" 'BEGIN { exit !(v > 0.5) }' || { echo "window_check: no crosshair at the centre" >&2; return 1; }
}

# The left button held fires: the rounds fall, and the warm light of the
# muzzle flash and the tracers lights the picture. window_grab watches the
# window from a calm reference taken before the press, reading it as fast
# as it can (a flash lives a frame, some 250 ms here), and leaves the read
# that lit the most pixels (window_fire.png); the crosshair opening, the
# recoil's small turn and the sky do not light pixels so; nor may any read
# brighten the sky and the far wall (check_no_wash). The button stays
# down for the watch's ten seconds (or until the last carried magazine
# fires): the trace's frames over them give the frame rate under fire.
fire_watch=10
least_lit=2000
check_fire() {
    local before watcher lit first_line first_time last_line last_time
    before=$(traced rounds)
    "$build/tools/window_grab" --watch "$fire_watch" "$window" "$shots/window_fire.png" > "$shots/window_fire.png.txt" &
    watcher=$!
    wait_for "the calm picture before the fire" 60 grep -qs "reference taken" "$shots/window_fire.png.txt" ||
        { wait "$watcher" || true; return 1; }
    xdotool mousedown 1
    first_line=$(trace_lines)
    first_time=$(date +%s.%N)
    wait_for "a shot" 300 rounds_below "$before" || { xdotool mouseup 1; wait "$watcher" || true; return 1; }
    # At a fast frame rate ten seconds use up the carried cartridges: the
    # button is let go early once the last carried magazine is loaded and
    # firing, so that R has cartridges to load.
    while kill -0 "$watcher" 2> /dev/null && ! last_magazine_firing; do
        sleep 0.1
    done
    last_line=$(trace_lines)
    last_time=$(date +%s.%N)
    xdotool mouseup 1
    wait "$watcher" || true
    settle
    echo "window_check: the left button fired: $before -> $(traced rounds) rounds"
    # "g_player_trace 20" traces every frame of 20 ms and more: a line a frame.
    awk -v a="$first_line" -v b="$last_line" -v s="$first_time" -v e="$last_time" \
        'BEGIN { printf "window_check: %.1f frames a second over %.1f s of fire (the trace)\n", (b - a) / (e - s), e - s }'
    lit=$(sed -n 's/^window_grab: lit \([0-9]*\) pixels.*/\1/p' "$shots/window_fire.png.txt")
    echo "window_check: the fire lit ${lit:-no} pixels of the window (at least $least_lit)"
    [[ -n $lit ]] && ((lit >= least_lit)) ||
        { echo "window_check: no muzzle light or tracer shows in the window while it fires" >&2; return 1; }
    check_no_wash || return 1
    # The shots' flashes, smoke and dust: live particles while the button
    # was held.
    local peak
    peak=$(particles_peak "$first_line" "$last_line")
    echo "window_check: the fire's particle effects held at most ${peak:-no} live particles (the trace)"
    [[ -n $peak ]] && ((peak > 0)) || { echo "window_check: the fire made no live particles" >&2; return 1; }
}

# The sky and the far wall above the centre stay as they were under fire:
# the muzzle light reaches what stands round the shooter, and a tracer is a
# thin streak. A frame washed over (something drawn across the whole view)
# lifts their mean; window_fire_brightest.png is the brightest read.
most_wash=12
check_no_wash() {
    local band
    band=$(sed -n 's/^window_grab: top band at most \([0-9.]*\) (calm \([0-9.]*\)).*/\1 \2/p' \
        "$shots/window_fire.png.txt")
    [[ -n $band ]] || { echo "window_check: the watch gave no top band" >&2; return 1; }
    echo "window_check: the sky and far wall under fire: mean at most ${band% *}, calm ${band#* }"
    awk -v b="$band" -v most="$most_wash" 'BEGIN { split(b, v); exit !(v[1] - v[2] <= most) }' ||
        { echo "window_check: a frame under fire is washed over (see $shots/window_fire_brightest.png)" >&2; return 1; }
}

# R loads the magazine again from the carried cartridges, and the HUD's
# ammunition pop-up shows in the strip at the right (window_reload.png
# against the calm window.png).
check_reload() {
    local before calm shown
    # Ten seconds of fire may have emptied the magazine, which the rifle
    # then loaded by itself: a few shots first, so that R has rounds to
    # load.
    if rounds_at_least 30; then
        xdotool mousedown 1
        wait_for "a shot before the reload" 300 rounds_below 28 || true
        xdotool mouseup 1
        settle
    fi
    before=$(traced rounds)
    rounds_below 30 || { echo "window_check: the magazine is still full before the reload" >&2; return 1; }
    xdotool keydown r
    sleep 0.2
    xdotool keyup r
    wait_for "the reload" 300 rounds_at_least 30 || return 1
    echo "window_check: R loaded the magazine: $before -> $(traced rounds) rounds, $(traced carried) carried"
    calm=$(grabbed "$shots/window.png" "mean popups")
    # The pop-up fades in over a few frames: read until it shows, for a
    # while.
    for _ in $(seq 20); do
        grab "$shots/window_reload.png"
        shown=$(grabbed "$shots/window_reload.png" "mean popups")
        awk -v a="$calm" -v b="$shown" 'BEGIN { exit !(b - a > 3 || a - b > 3) }' && break
    done
    echo "window_check: the pop-ups' strip at the right: mean $calm at rest, $shown after the reload"
    awk -v a="$calm" -v b="$shown" 'BEGIN { exit !(b - a > 3 || a - b > 3) }' ||
        { echo "window_check: the reload shows no ammunition pop-up at the right" >&2; return 1; }
}

# tap_key <down> <up>: one tap of a key or button (xdotool's <down> and
# <up>): down for one of the program's frames (its next trace line), then
# up, and 20 frames: the press and the release reach it in frames of their
# own, and the tap stays shorter than a hold (300 ms of game time, which a
# frame advances by at most 200 ms; the throw key's hold shows the
# quick-throw selection instead).
tap_key() {
    local since
    since=$(trace_lines)
    xdotool $1
    wait_for "a frame with the key down" 300 frames_after "$since" 1 || true
    xdotool $2
    since=$(trace_lines)
    wait_for "frames" 300 frames_after "$since" 20 || true
}

# The log holds the line, or `count` frames have passed since `since`.
logged_or_frames() {
    logged "$1" || frames_after "$2" "$3"
}

# tap_until_logged <what> <line> <down> <up>: taps until the program's log
# holds the line; a tap while the reload ends may go unheard, so up to five
# taps. Each tap's answer is awaited first: a device answers once its
# motion and fade have played, and a second tap before that takes the
# first one back (N dresses the night vision, N again undresses it).
tap_until_logged() {
    local line=$2 since
    for _ in $(seq 5); do
        since=$(trace_lines)
        tap_key "$3" "$4"
        wait_for "$1's answer" 300 logged_or_frames "$line" "$since" 200 || true
        logged "$line" && break
    done
    logged "$line" || { echo "window_check: $1 got no answer (\"$line\")" >&2; return 1; }
    echo "window_check: $1: the program says: $line"
}

# tap_until_said <action> <down> <up>: taps until the program says that
# nothing takes the action's key yet.
tap_until_said() {
    tap_until_logged "the key of \"$1\"" "~ player: the key of \"$1\" does nothing yet" "$2" "$3"
}

# The trace lines after the first `$1` hold `$2` (grep -E). The last grep
# reads all its input: with -q it left at the first match, and sed, still
# writing the lines after it (more than a pipe write of them), died of the
# broken pipe and failed the whole pipeline (pipefail) though it matched.
traced_since() {
    grep -a 'player: at ' "$log" | sed -n "$(($1 + 1)),\$p" | grep -E -- "$2" > /dev/null
}
# The hands' slot and phase of the newest trace line ("3 none").
hands_now() {
    grep -a 'player: at ' "$log" | tail -n 1 | sed -n 's/.* hands \([0-9]*\) \([a-z_]*\).*/\1 \2/p'
}
hands_back() {
    [[ $(hands_now) == "$1" ]]
}

hands_shown() {
    [[ $(hands_now) == *" shown" ]]
}

# switch_to <key> <slot> <what>: a tap of the key puts the firearm in the
# hands away and draws the one of the slot; the trace must pass the put-away
# or the draw (" hands <slot> putting_away", " showing") on its way to
# "<slot> shown".
switch_to() {
    local key=$1 slot=$2 what=$3 held since
    held=$(hands_now)
    since=$(trace_lines)
    tap_key "keydown $key" "keyup $key"
    wait_for "$what shown" 300 hands_back "$slot shown" || return 1
    traced_since "$since" " hands ${held% *} putting_away| hands $slot showing" ||
        { echo "window_check: $key switched the hands with no put-away or draw in the trace" >&2; return 1; }
    echo "window_check: $key: the hands went from $held through the put-away and the draw to $slot shown ($(traced weapon))"
}

# With the firearm taken off the floor in the secondary slot's place (the
# player starts with the rifle alone), 2 ("wpn_3") puts it away and draws
# the first primary, the level's rifle, and 1 ("wpn_2") the taken firearm
# again.
check_switch() {
    settle
    wait_for "the hands at rest" 300 hands_shown || return 1
    [[ $(hands_now) == "1 shown" ]] ||
        { echo "window_check: the taken firearm is not in the secondary slot: hands $(hands_now)" >&2; return 1; }
    switch_to 2 2 "the first primary" || return 1
    [[ $(traced weapon) == demo_carried_ak74 ]] ||
        { echo "window_check: 2 drew $(traced weapon), not the level's rifle" >&2; return 1; }
    switch_to 1 1 "the secondary" || return 1
    holds_taken || { echo "window_check: 1 drew $(traced weapon), not the taken firearm" >&2; return 1; }
    echo "window_check: 1 and 2 switch the hands"
}

# The throw key (C) tapped (shorter than a hold, which shows the quick-throw
# selection): the rifle is put away, the quick throw of slot 3 plays, the
# rifle comes back into the hands, and the grenade's blast where it lands
# makes fire and smoke: at least least_blast_particles live particles in
# the trace, more than the level's own fires make (a soldier's shots at the
# player and their hits keep under 200 alive). window_grab watches the
# window from a reference taken before the tap until the blast's fire has
# burnt down (its particles gone, or blast_watch_frames frames after it
# showed), and the read whose warm light lit the most pixels is
# window_throw.png: the blast must lighten the frame by at least
# least_throw_lit pixels.
least_throw_lit=500
least_blast_particles=300
blast_watch_frames=60
check_throw() {
    local stop="$work/throw_watch_done" watcher lit
    rm -f "$stop"
    settle
    "$build/tools/window_grab" --watch-until "$stop" "$window" "$shots/window_throw.png" > "$shots/window_throw.png.txt" &
    watcher=$!
    wait_for "the calm picture before the throw" 60 grep -qs "reference taken" "$shots/window_throw.png.txt" &&
        throw_and_blast
    local thrown=$?
    touch "$stop"
    wait "$watcher" || true
    ((thrown == 0)) || return 1
    lit=$(sed -n 's/^window_grab: lit \([0-9]*\) pixels.*/\1/p' "$shots/window_throw.png.txt")
    echo "window_check: the grenade's blast lit ${lit:-no} pixels of the window (at least $least_throw_lit)"
    [[ -n $lit ]] && ((lit >= least_throw_lit)) ||
        { echo "window_check: the grenade's blast does not lighten the frame (see $shots/window_throw.png)" >&2; return 1; }
}

# The tap, the hands' steps and the blast's particles, up to where its fire
# has burnt down.
throw_and_blast() {
    local since held peak first
    held=$(hands_now)
    since=$(trace_lines)
    xdotool keydown c
    wait_for "a frame with the key down" 300 frames_after "$since" 1 || true
    xdotool keyup c
    wait_for "the quick throw in the hands" 300 traced_since "$since" ' hands 3 ' || return 1
    echo "window_check: C threw: the hands went from $held to slot 3"
    wait_for "the rifle back in the hands" 300 hands_back "$held" || return 1
    echo "window_check: the rifle came back into the hands ($held)"
    # The fuse may burn out before the rifle is back: the blast is looked
    # for from the tap on.
    wait_for "the grenade's blast" 300 particles_over "$since" "$least_blast_particles" || return 1
    first=$(trace_lines)
    wait_for "the blast's fire burnt down" 300 blast_burnt_down "$first" || true
    peak=$(particles_peak "$since" "$(trace_lines)")
    echo "window_check: the grenade's blast held at most ${peak:-no} live particles (the trace)"
}

# particles_over <since> <count>: a trace line after line `since` shows at
# least `count` live particles.
particles_over() {
    grep -a 'player: at ' "$log" | sed -n "$(($1 + 1)),\$p" |
        sed -n 's/.* particles [0-9]*\/\([0-9]*\).*/\1/p' | awk -v n="$2" '$1 >= n { found = 1 } END { exit !found }'
}

# The blast's particles are gone again after trace line `$1`, or
# blast_watch_frames frames have passed since it.
blast_burnt_down() {
    frames_after "$1" "$blast_watch_frames" || traced_since "$1" ' particles 0/0 '
}

# What the middle button ("wpn_knife") asks is not built yet.
check_unbuilt_keys() {
    tap_until_said wpn_knife "mousedown 2" "mouseup 2"
}

# N puts the carried night vision on and switches it on, which the level's
# night-vision trigger hears; N again takes it off (a quick fade, which
# logs nothing) for the steps after.
check_nightvision() {
    local heard dark
    heard=$(grep -acF -- "$nightvision_echo" "$log" || true)
    dark=$(nightvision_dark_view)
    tap_until_logged "N" "nightvision demo_nightvision_0: switched on" "keydown n" "keyup n" || return 1
    check_nightvision_heard "$heard" || return 1
    check_nightvision_lit "$dark" || return 1
    tap_key "keydown n" "keyup n"
}

# ---- the scripts hear the night vision -------------------------------------
# The demo level's night-vision trigger (on from the start) echoes its line
# as night vision goes on: once for the put-on that N's answer above
# reported, though the dress's end and the fade-in's end both switch it on.
nightvision_echo="demo: night vision on"
# echo_or_frames <n> <since> <count>: the echo was told more than n times,
# or `count` frames have passed since `since`.
echo_or_frames() {
    logged_more "$nightvision_echo" "$1" || frames_after "$2" "$3"
}
check_nightvision_heard() {
    local before=$1 since told
    since=$(trace_lines)
    wait_for "the scripts' night-vision echo" 300 echo_or_frames "$before" "$since" 200 || true
    logged_more "$nightvision_echo" "$before" ||
        { echo "window_check: N put the night vision on, but its trigger did not echo \"$nightvision_echo\"" >&2; return 1; }
    # A second telling would come within a few frames of the first.
    since=$(trace_lines)
    wait_for "frames after the echo" 300 frames_after "$since" 20 || true
    told=$(($(grep -acF -- "$nightvision_echo" "$log") - before))
    ((told == 1)) ||
        { echo "window_check: the night vision's trigger was told $told times for one put-on" >&2; return 1; }
    echo "window_check: N: the level's night-vision trigger says: $nightvision_echo"
}

# ---- grabs that wait for the picture ----------------------------------------
# grab_until <png> <region> <test> <before> <frames>: reads the window back
# until awk's test of the region's mean holds (b: this read's, a: `before`),
# every few of the program's frames, at most `frames` of them; the last
# read stays in <png>.
grab_until() {
    local png=$1 region=$2 test=$3 before=$4 frames=$5 since now
    since=$(trace_lines)
    while :; do
        grab "$png"
        now=$(grabbed "$png" "mean $region")
        awk -v a="$before" -v b="${now:-0}" 'BEGIN { exit !('"$test"') }' && return 0
        frames_after "$since" "$frames" && return 1
        kill -0 "$program" 2> /dev/null || return 1
        at_least_frames 3 || return 1
    done
}

# ---- the night vision's lamp -------------------------------------------------
# N's lamp, a projected spot at the eye, lights the view before the player:
# a read of the window while the night vision is on (window_nightvision.png)
# is brighter over the whole window than the read just before N.
# The read before N waits for the view to settle (two reads 10 frames
# apart within 1 of each other, at most 20 pairs): the grenade's blast just
# before lights the view while its fire and smoke die down, which at a few
# frames a second outlasts the lamp's fade-in.
nightvision_dark_view() {
    local png="$work/window_nightvision_off.png" last now
    grab "$png"
    now=$(grabbed "$png" "mean whole")
    for _ in $(seq 20); do
        last=$now
        at_least_frames 10 || true
        grab "$png"
        now=$(grabbed "$png" "mean whole")
        awk -v a="${last:-0}" -v b="${now:-0}" 'BEGIN { exit !(b - a < 1 && a - b < 1) }' && break
    done
    echo "$now"
}
check_nightvision_lit() {
    local dark=$1 lit
    if ! grab_until "$shots/window_nightvision.png" whole 'b > a + 2' "$dark" 200; then
        lit=$(grabbed "$shots/window_nightvision.png" "mean whole")
        echo "window_check: the night vision's lamp does not light the view: mean $dark before N, ${lit:-none} after" >&2
        return 1
    fi
    lit=$(grabbed "$shots/window_nightvision.png" "mean whole")
    echo "window_check: N: the night vision's lamp lights the view: mean $dark before N, $lit with it on"
}

# hold_until_logged <key> <what> <line>: holds the key until the program's
# log holds the line; a hold it does not answer within 30 s is let go and
# held again, as a person would, up to four times (the worn mask's minute
# must not run out meanwhile).
hold_until_logged() {
    local tries
    for tries in 1 2 3 4; do
        xdotool keydown "$1"
        wait_for "$2 (hold $tries)" 30 logged "$3" && break
        xdotool keyup "$1"
        settle
    done
    xdotool keyup "$1"
    logged "$3"
}
# G ("gasmask") held puts the carried gas mask on (a short press only wipes
# its glass), the rifle kept in the hands; G held again takes it off.
hold_gasmask_until() {
    hold_until_logged g "$1" "$2" || return 1
    wait_for "the rifle back in the hands" 300 hands_back "$3" || return 1
    echo "window_check: G held: the program says: $(grep -aF -m1 "$2" "$log")"
}
# A tap of G while the mask is worn has the rifle wipe its glass, the mask
# kept on. Pressed and let go at once, so that no slow frame between the two
# makes it a hold; tapped again while the mask is still being put on (it
# lets a tap go then), but only once the last tap had time to answer. The
# next hold may begin while the wipe still plays: the keys the input sends
# again when the hands come to rest are no second tap, and the hold is
# answered (check_gasmask counts one wipe).
wipe_line="weapon demo_carried_ak74: wipes the gas mask's glass"
wipe_gasmask() {
    local since line=$wipe_line
    for _ in $(seq 10); do
        xdotool key g
        since=$(trace_lines)
        wait_for "the wipe or 30 frames" 300 logged_or_frames "$line" "$since" 30 || true
        logged "$line" && break
    done
    logged "$line" || { echo "window_check: a tap of G did not wipe the gas mask's glass" >&2; return 1; }
    logged "gasmask demo_gasmask_0: taken off with" &&
        { echo "window_check: the tap of G took the gas mask off" >&2; return 1; }
    echo "window_check: G tapped: the program says: $line"
    wait_for "the hands at rest after the wipe" 300 hands_shown
}
# logged_or_frames <line> <since> <count>: the program logged the line, or
# `count` frames have passed since trace line `since`.
logged_or_frames() {
    logged "$1" || frames_after "$2" "$3"
}
# While G puts the mask on, its view model rises from below the view to
# the face (two seconds of the demo's dress). The trace says so ("gasmask
# dressing"): for as long as it does the window is read again and again,
# and the read whose lower middle differs most from one before G
# (window_gasmask_rise.png) must differ by at least least_rise_change;
# worn, the trace says "gasmask worn". The reads go on beside the hold,
# their result (the difference, "none" without a read) in `$1`.
least_rise_change=12
mask_dressing() {
    [[ $(traced gasmask) == dressing ]]
}
catch_mask_rise() {
    local out=$1 before=$2 read="$work/gasmask_rise_read.png" png="$shots/window_gasmask_rise.png" best=none now
    if wait_for "the gas mask dressing (the trace)" 150 mask_dressing; then
        while mask_dressing && kill -0 "$program" 2> /dev/null; do
            grab "$read"
            now=$(grabbed "$read" "mean lower_middle")
            [[ -n $now ]] || continue
            now=$(awk -v a="$before" -v b="$now" 'BEGIN { d = b - a; printf "%.1f", d < 0 ? -d : d }')
            if [[ $best == none ]] || awk -v m="$now" -v b="$best" 'BEGIN { exit !(m > b) }'; then
                best=$now
                cp "$read" "$png"
                cp "$read.txt" "$png.txt"
            fi
        done
    fi
    echo "$best" > "$out"
}
check_gasmask_rise() {
    local moved=$1 worn
    echo "window_check: G held: the gas mask's view model rising moved the window's lower middle by $moved" \
        "against the read before G (window_gasmask_rise.png)"
    [[ $moved != none ]] && awk -v m="$moved" -v l="$least_rise_change" 'BEGIN { exit !(m >= l) }' ||
        { echo "window_check: the gas mask's view model did not show rising (at least $least_rise_change)" >&2; return 1; }
    worn=$(traced gasmask)
    [[ $worn == worn ]] || { echo "window_check: the trace says the put-on gas mask is ${worn:-nothing}, not worn" >&2; return 1; }
}
check_gasmask() {
    local held wipes rise="$work/gasmask_rise.txt" before watcher
    settle
    wait_for "the hands at rest" 300 hands_shown || return 1
    held=$(hands_now)
    [[ $(traced gasmask) == off ]] ||
        { echo "window_check: the trace says the carried gas mask is $(traced gasmask), not off" >&2; return 1; }
    grab "$work/window_gasmask_before.png"
    before=$(grabbed "$work/window_gasmask_before.png" "mean lower_middle")
    catch_mask_rise "$rise" "${before:-0}" &
    watcher=$!
    hold_gasmask_until "the gas mask on" "gasmask demo_gasmask_0: put on with" "$held" || { kill "$watcher" 2> /dev/null; return 1; }
    wait "$watcher" || true
    check_gasmask_rise "$(cat "$rise" 2> /dev/null || echo none)" || return 1
    wipe_gasmask || return 1
    hold_gasmask_until "the gas mask off" "gasmask demo_gasmask_0: taken off with" "$held" || return 1
    wipes=$(logged_count "$wipe_line")
    ((wipes == 1)) || { echo "window_check: one tap of G wiped the gas mask's glass $wipes times" >&2; return 1; }
}

# L (the lighter key, "bind lighter kL" in the demo's configurations) with
# the rifle held plays the rifle's left-hand motion, which lights the
# lighter in the left hand: the program says the flame is lit, and its
# light brightens the floor at the window's lower left against a grab
# just before (window_lighter.png); L again puts it out. The shield has
# no key of its own (the game's action table has none), so no person
# raises it; tools/demo_devices does.
lighter_lit="lighter demo_lighter_0: the flame is lit"
lighter_out="lighter demo_lighter_0: the flame is out"
check_lighter() {
    local unlit lit
    settle
    grab "$work/window_unlit.png"
    unlit=$(grabbed "$work/window_unlit.png" "mean lower_left")
    tap_until_logged "L" "$lighter_lit" "keydown l" "keyup l" || return 1
    at_least_frames 5 || true
    grab "$shots/window_lighter.png"
    lit=$(grabbed "$shots/window_lighter.png" "mean lower_left")
    echo "window_check: the floor at the lower left: mean $unlit unlit, $lit by the lighter's flame"
    awk -v a="$unlit" -v b="$lit" 'BEGIN { exit !(b > a + 3) }' ||
        { echo "window_check: the lighter's flame does not light the lower left" >&2; return 1; }
    tap_until_logged "L again" "$lighter_out" "keydown l" "keyup l"
}

# ---- the map -----------------------------------------------------------------
# M held (with a firearm in the hands a tap of M is the lighter's) takes
# the map into the hands: the rifle goes, the map is drawn (the log's
# "state 7") and rests in the hands ("state 1") with its page, the level
# map's picture on light paper, right of the view's middle: the page's
# part of the window reads brighter than the bare view's
# (window_map.png); M again puts the map away ("state 0") and the rifle
# comes back. The page carries the objective the level's script left on
# the map when L first lit the lighter (frame_capture's map.png counts its
# pixels).
map_drawing="player map demo_map_0: state 7"
map_held="player map demo_map_0: state 1"
map_away="player map demo_map_0: state 0"
check_map() {
    local held bare shown before
    held=$(hands_now)
    # The bare view looks level along +z, at the hall's floor and its hint
    # board: a view left looking down at the lit tiles reads as bright as
    # the page.
    pointer_to 0 0 || return 1
    settle
    grab "$work/window_no_map.png"
    bare=$(grabbed "$work/window_no_map.png" "mean page")
    hold_until_logged m "the map drawn" "$map_drawing" || true
    wait_for "the map in the hands" 300 logged "$map_held" ||
        { echo "window_check: M held did not take the map out (\"$map_held\")" >&2; return 1; }
    at_least_frames 5 || true
    grab "$shots/window_map.png"
    shown=$(grabbed "$shots/window_map.png" "mean page")
    echo "window_check: M: the program says: $map_held; the page's part of the window: mean $bare bare, $shown with the map"
    # The page covers the whole region (its mean reads the same in every
    # run); the bare view's mean there moves with what the view holds (40
    # to 45 for the hall's floor and its hint board).
    awk -v a="$bare" -v b="$shown" 'BEGIN { exit !(b > a + 5) }' ||
        { echo "window_check: the map's page does not show" >&2; return 1; }
    before=$(logged_count "$map_away")
    tap_key "keydown m" "keyup m"
    wait_for "the map put away" 300 logged_more "$map_away" "$before" ||
        { echo "window_check: M again did not put the map away (\"$map_away\")" >&2; return 1; }
    wait_for "the rifle back in the hands" 300 hands_back "$held" || return 1
    echo "window_check: M again: the program says: $map_away"
}

# ---- the charger -------------------------------------------------------------
# H (the charger key, "bind charger kH" in the demo's configurations) held
# takes the charger into the hands; the left button ("wpn_fire") cranks it
# then, not the rifle: the program says the stroke raised the battery's
# voltage (window_charger.png: the charger in the hands). H let go puts the
# charger away. The hands put the rifle away for the charger and draw it
# again after. Each step waits for the program's answer before the next.
charger_taken="in the hands at"
charger_cranked="cranked from"
charger_away="put away at"
# The voltages of the newest crank line: "<from> <to>".
charger_crank_now() {
    grep -a "charger .*: $charger_cranked " "$log" | tail -n 1 | sed -n 's/.* cranked from \([0-9.]*\) to \([0-9.]*\).*/\1 \2/p'
}
check_charger() {
    local crank rounds held
    settle
    wait_for "the hands at rest" 300 hands_shown || return 1
    held=$(hands_now)
    rounds=$(traced rounds)
    xdotool keydown h
    wait_for "the charger in the hands" 300 logged "$charger_taken" || { xdotool keyup h; return 1; }
    echo "window_check: H held: the program says: $(grep -aF -m1 "$charger_taken" "$log")"
    if ! tap_until_logged "the left button with the charger in the hands" "$charger_cranked" "mousedown 1" "mouseup 1"; then
        xdotool keyup h
        return 1
    fi
    at_least_frames 5 || true
    grab "$shots/window_charger.png"
    xdotool keyup h
    crank=$(charger_crank_now)
    awk -v c="$crank" 'BEGIN { split(c, v); exit !(v[2] > v[1]) }' ||
        { echo "window_check: the stroke did not raise the battery's voltage: $crank" >&2; return 1; }
    echo "window_check: the stroke raised the battery's voltage from ${crank% *} to ${crank#* }"
    wait_for "the charger put away" 300 logged "$charger_away" || return 1
    echo "window_check: H let go: the program says: $(grep -aF -m1 "$charger_away" "$log")"
    # The hands put the rifle away for the charger and draw it again.
    wait_for "the rifle back in the hands" 300 hands_back "$held" ||
        { echo "window_check: the hands did not draw the rifle again after the charger ($(hands_now))" >&2; return 1; }
    [[ $(traced rounds) == "$rounds" ]] ||
        { echo "window_check: the left button fired the rifle behind the charger: rounds $rounds -> $(traced rounds)" >&2; return 1; }
    echo "window_check: the rifle kept its $rounds rounds loaded"
}

# The worn wrist timer of the newest trace line: its digits, mode and
# whether its view model is drawn ("12:34 0 shown").
timer_now() {
    grep -a 'player: at ' "$log" | tail -n 1 | sed -n 's/.* timer \([-0-9:]*\) mode \([0-9]*\) \([a-z]*\).*/\1 \2 \3/p'
}
timer_shows() {
    [[ $(timer_now) =~ ^[0-9]{2}:[0-9]{2}\ $1\ shown$ ]]
}
# Y ("time") held, the player looks at the digital wrist timer: it hangs
# at the arms' wrist with the local clock's hours and minutes
# (window_timer.png).
check_timer() {
    xdotool keydown y
    wait_for "the wrist timer showing the clock" 300 timer_shows 0 || { xdotool keyup y; return 1; }
    at_least_frames 5 || true
    grab "$shots/window_timer.png"
    echo "window_check: Y: the wrist timer shows the clock, $(timer_now)"
    xdotool keyup y
}

# The filter seconds the shown timer's digits read in the trace lines after
# the first `$1` while it shows the worn mask's time (mode 1), one a line.
filter_seconds_since() {
    grep -a 'player: at ' "$log" | sed -n "$(($1 + 1)),\$p" |
        sed -n 's/.* timer \([0-9][0-9]\):\([0-9][0-9]\) mode 1 shown.*/\1 \2/p' |
        awk '{ print $1 * 60 + $2 }'
}
# True once the digits of mode 1 came to their highest and have counted
# down from it by at least `$2` seconds, never rising again on the way.
filter_counted_down() {
    filter_seconds_since "$1" | awk -v by="$2" '
        { if (peaked && $1 > last) rose = 1
          if ($1 > most) { most = $1; peaked = 0 } else if ($1 < most) peaked = 1
          last = $1 }
        END { exit !(NR > 0 && !rose && most - last >= by) }'
}
# hold_g_for_one_more <what> <line> <hands>: G held until the program logs
# the line once more than before (the first put-on and take-off logged it
# already), let go and held again up to three times; then the hands come
# back to what they held.
hold_g_for_one_more() {
    local before tries
    before=$(logged_count "$2")
    for tries in 1 2 3; do
        xdotool keydown g
        wait_for "$1 (hold $tries)" 100 logged_more "$2" "$before" && break
        xdotool keyup g
        settle
    done
    xdotool keyup g
    logged_more "$2" "$before" || return 1
    wait_for "the rifle back in the hands" 300 hands_back "$3"
}
# G held puts the gas mask on, then Y held shows the wrist timer: its
# digits read the filter's seconds left (mode 1) and count them down as
# the mask spends its filter (window_timer_filter.png); Y let go, G held
# again takes the mask off.
check_timer_filter() {
    local held since first bare fogged
    settle
    wait_for "the hands at rest" 300 hands_shown || return 1
    held=$(hands_now)
    bare=$(mask_bare_view)
    hold_g_for_one_more "the gas mask on again" "gasmask demo_gasmask_0: put on with" "$held" || return 1
    since=$(trace_lines)
    xdotool keydown y
    wait_for "the wrist timer showing the filter" 300 timer_shows 1 || { xdotool keyup y; return 1; }
    first=$(timer_now)
    wait_for "the filter's seconds counting down" 300 filter_counted_down "$since" 2 || { xdotool keyup y; return 1; }
    watch_filter_digits || { xdotool keyup y; return 1; }
    echo "window_check: G and Y: the wrist timer shows the mask's filter counting down, $first to $(timer_now)" \
        "(its seconds: $(filter_seconds_since "$since" | uniq | tr '\n' ' '))"
    xdotool keyup y
    settle
    check_filter_digits || return 1
    fogged=$(check_mask_fogged "$bare") || return 1
    check_filter_change "$since" || return 1
    check_mask_cleared "$bare" "$fogged" || return 1
    hold_g_for_one_more "the gas mask off again" "gasmask demo_gasmask_0: taken off with" "$held"
}

# ---- the filter's digits on the face -----------------------------------------
# While the mask spends its filter the face draws its digits in red; under a
# minute left they blink with the separator every half second, so one grab
# may catch the face dark. window_grab reads the window, Y held, until the
# filter's seconds have fallen by two more (both blink phases shown at any
# frame rate) and keeps the read with the most red pixels on the face
# (window_timer_filter.png); the read with the fewest (the face dark, the
# demo mask holding a minute) must hold at least least_digit_pixels fewer.
least_digit_pixels=20
watch_filter_digits() {
    local stop="$work/filter_digits_done" watcher since watched=0
    rm -f "$stop"
    since=$(trace_lines)
    "$build/tools/window_grab" --most-red-until "$stop" "$window" "$shots/window_timer_filter.png" \
        > "$shots/window_timer_filter.png.txt" &
    watcher=$!
    wait_for "two more of the filter's seconds under the watch" 300 filter_counted_down "$since" 2 || watched=1
    touch "$stop"
    wait "$watcher" || true
    return $watched
}
check_filter_digits() {
    local lit fewest
    lit=$(grabbed "$shots/window_timer_filter.png" "face red most")
    fewest=$(grabbed "$shots/window_timer_filter.png" "face red fewest")
    echo "window_check: the filter's digits: ${lit:-no} red pixels on the face in the lit phase, ${fewest:-no} in the" \
        "dark one"
    [[ -n $lit && -n $fewest ]] && ((lit >= fewest + least_digit_pixels)) ||
        { echo "window_check: the wrist timer's face shows no filter digits (see $shots/window_timer_filter.png)" >&2; return 1; }
}

# ---- the filter change ------------------------------------------------------
# T ("filter") with the mask worn changes its filter: the stock's change
# motion plays and its end refills the mask from the carried stock, which
# the program logs ("took A s, B s in it"): it took some, and the mask holds
# more than the wrist timer showed last before the change.
filter_changed="filter demo_filter_0: the gas mask took"
check_filter_change() {
    local shown took in_it
    shown=$(filter_seconds_since "$1" | tail -n 1)
    tap_until_logged "T" "$filter_changed" "keydown t" "keyup t" || return 1
    read -r took in_it < <(grep -aF -m1 -- "$filter_changed" "$log" |
        sed -n 's/.* took \([-0-9.e+]*\) s, \([-0-9.e+]*\) s in it.*/\1 \2/p')
    awk -v t="${took:-0}" -v i="${in_it:-0}" -v s="${shown:-0}" 'BEGIN { exit !(t > 0 && i > s) }' ||
        { echo "window_check: T took ${took:-nothing} s into the mask ($in_it s in it, $shown s shown before)" >&2; return 1; }
    echo "window_check: T: the filter change refilled the mask by $took s to $in_it s (the timer showed $shown s before)"
}

# ---- the medkit ---------------------------------------------------------------
# The player walks into the demo level's hurt zone behind the start
# (tools/lib/level/demo/demo_hurt_zone.h) until the level says its script
# hurt the player once: the trace's health falls below the medkit's boost
# threshold (0.8 of health; above it the medkit is refused, and plain
# regeneration climbs back there within seconds, so Q follows at once). Q
# ("medkit") takes the carried medkit into the hands and injects one of its
# three ampoules: the program says so, and the trace's health rises by at
# least medkit_rise, awaited by frames.
hurt_x=-6
hurt_z=-7
hurt_echo="demo: the player was hurt"
medkit_injected="medkit demo_medkit_0: ampoule"
medkit_rise=0.2
health_below() {
    awk -v h="$(traced health)" -v l="$1" 'BEGIN { exit !(h != "" && h + 0 < l + 0) }'
}
health_above() {
    awk -v h="$(traced health)" -v l="$1" 'BEGIN { exit !(h != "" && h + 0 > l + 0) }'
}
health_above_or_frames() {
    health_above "$1" || frames_after "$2" "$3"
}
walk_into_hurt_zone() {
    local yaw since
    yaw=$(awk -v p="$(take_pose)" -v x="$hurt_x" -v z="$hurt_z" 'BEGIN { split(p, v); printf "%.4f", atan2(x - v[1], z - v[2]) }')
    pointer_to "$yaw" 0 || return 1
    xdotool keydown w
    since=$(trace_lines)
    wait_for "the hurt zone's hit" 300 logged_or_frames "$hurt_echo" "$since" 600 || true
    xdotool keyup w
    logged "$hurt_echo" ||
        { echo "window_check: the walk into the hurt zone to $(take_pose) did not hurt the player" >&2; return 1; }
}
check_medkit() {
    local hurt goal since
    logged "$hurt_echo" && { echo "window_check: the player was hurt before it walked into the hurt zone" >&2; return 1; }
    walk_into_hurt_zone || return 1
    wait_for "the health below 0.8" 300 health_below 0.8 || return 1
    hurt=$(traced health)
    echo "window_check: the hurt zone left the player at health $hurt"
    tap_until_logged "Q" "$medkit_injected" "keydown q" "keyup q" || return 1
    goal=$(awk -v h="$hurt" -v r="$medkit_rise" 'BEGIN { print h + r }')
    since=$(trace_lines)
    wait_for "the health above $goal" 300 health_above_or_frames "$goal" "$since" 600 || true
    health_above "$goal" ||
        { echo "window_check: Q injected, but the health rose only from $hurt to $(traced health)" >&2; return 1; }
    echo "window_check: Q healed: the health rose from $hurt to $(traced health) ($(grep -aF -m1 "$medkit_injected" "$log" | sed 's/.*medkit /medkit /'))"
}

# ---- the mask's glass ----------------------------------------------------------
# The demo mask's glass fogs as its filter runs down (to 0.2 at 30 s left,
# 0.6 at 12 s: tools/lib/demo/devices/demo_devices.cpp), and the glass's rim
# and fog lie over the window's corners first. With the wrist timer (Y held)
# come down to mask_fogged_seconds, Y is let go (the timer at the wrist
# lies clear of the corners) and the corners must read
# darker than the bare view's before G put the mask on, by more than a
# fifth (window_gasmask.png); T's fresh filter clears the glass again, the
# corners back more than half way (window_gasmask_changed.png).
mask_fogged_seconds=18
mask_bare_view() {
    grab "$work/window_bare.png"
    grabbed "$work/window_bare.png" "mean corners"
}
# The shown timer reads the mask's filter (mode 1) at `$1` seconds or less.
mask_time_at_most() {
    [[ $(timer_now) =~ ^([0-9]{2}):([0-9]{2})\ 1\ shown$ ]] &&
        ((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]} <= $1))
}
# Prints the fogged corners' mean (the check's lines go to standard error).
check_mask_fogged() {
    local bare=$1 fogged
    xdotool keydown y
    if ! wait_for "the mask's filter down to $mask_fogged_seconds s" 900 mask_time_at_most "$mask_fogged_seconds"; then
        xdotool keyup y
        return 1
    fi
    xdotool keyup y
    if ! grab_until "$shots/window_gasmask.png" corners 'b < 0.8 * a' "$bare" 200; then
        echo "window_check: the fogged mask's glass does not darken the corners: mean $bare bare," \
            "$(grabbed "$shots/window_gasmask.png" "mean corners") at $(timer_now)" >&2
        return 1
    fi
    fogged=$(grabbed "$shots/window_gasmask.png" "mean corners")
    echo "window_check: G: the mask's glass fogged with its filter at ${mask_fogged_seconds} s or less:" \
        "the corners' mean $bare bare, $fogged through the mask" >&2
    echo "$fogged"
}
check_mask_cleared() {
    local bare=$1 fogged=$2 cleared
    if ! grab_until "$shots/window_gasmask_changed.png" corners 'b > a' "$(awk -v b="$bare" -v f="$fogged" \
        'BEGIN { print (b + f) / 2 }')" 300; then
        echo "window_check: the fresh filter did not clear the mask's glass: the corners' mean $bare bare," \
            "$fogged fogged, $(grabbed "$shots/window_gasmask_changed.png" "mean corners") after T" >&2
        return 1
    fi
    cleared=$(grabbed "$shots/window_gasmask_changed.png" "mean corners")
    echo "window_check: T: the fresh filter cleared the mask's glass: the corners' mean $fogged fogged, $cleared after"
}

# W from the start: at least 3 m along the view.
check_forward() {
    local before after
    before=$(player_at)
    hold_key w 3.5
    after=$(player_at)
    moved "W from the start" "$before" "$after" 'q[3] - p[3] >= 3' || return 1
    hold_key s
}

play() {
    local window=$1 before after
    xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
    xdotool mousemove --window "$window" 640 400
    check_hands || return 1
    check_pause_menu || return 1
    check_lighter || return 1
    check_fire || return 1
    check_reload || return 1
    check_shoot_soldier || return 1
    check_shoot_crate || return 1
    check_throw || return 1
    check_unbuilt_keys || return 1
    check_nightvision || return 1
    check_gasmask || return 1
    check_timer || return 1
    check_timer_filter || return 1
    check_charger || return 1
    check_map || return 1
    check_forward || return 1
    before=$(player_at)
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
    check_medkit || return 1
    check_take_firearm || return 1
    check_take_box || return 1
    check_take_lying_box || return 1
    check_switch || return 1
    check_trader || return 1
    check_exchange || return 1
    check_stand || return 1
    check_quiet_zone || return 1
    check_climb_ladder || return 1
}

# ---- a firearm taken off the floor ----------------------------------------
# The firearm "demo_pickup_side" lies on the floor at (take_x, take_z)
# (tools/lib/game_data: 2 m from demo_pickup_from, 40 degrees off +z). The
# player walks there from wherever it stands: to take_lane_x (the open
# floor the walks above go along), along it to take_stand_z, and on
# towards the firearm until it is within take_reach; each leg turns it
# with the pointer, then holds W until it is there (walk_to); a walk
# that ran on within take_least steps back with S taps. It looks
# down at the firearm with the pointer; the trace must show the
# use prompt (a firearm's "weapon_take", or "weapon_replace" while its
# slot is taken), and E held (the use becomes the take in place of the
# carried weapon after the weapon's replace interval) must put that
# firearm in the hands (window_take.png: the prompt).
take_name=demo_pickup_side
take_x=-6.714
take_z=2.532
take_lane_x=-6
take_stand_z=0.5
take_reach=2.2
# Nearer than this the firearm lies almost under the eyes.
take_least=1.2
# The pointer's turn, in pixels a radian: a first guess, learnt as it turns.
take_px_per_rad=500

# at_least_frames <n>: waits for n more trace lines.
at_least_frames() {
    local since
    since=$(trace_lines)
    wait_for "frames" 300 frames_after "$since" "$1"
}

# The trace's x, z, yaw and pitch.
take_pose() {
    local at
    at=$(player_at)
    set -- $at
    echo "$1 $3 $4 $5"
}

# pointer_to <yaw> <pitch> [<within>]: moves the pointer until the view's
# yaw and pitch are within <within> radians of them (0.05, a few degrees,
# by default; yaw 0 looks along +z, a positive yaw to the right, towards
# +x; a positive pitch looks down).
pointer_to() {
    local want_yaw=$1 want_pitch=$2 within=${3:-0.05} pose step dx dy moved
    for _ in $(seq 20); do
        settle
        pose=$(take_pose)
        step=$(awk -v p="$pose" -v y="$want_yaw" -v q="$want_pitch" -v k="$take_px_per_rad" -v w="$within" 'BEGIN {
            split(p, v); pi = atan2(0, -1)
            d = y - v[3]; while (d > pi) d -= 2 * pi; while (d < -pi) d += 2 * pi
            e = q - v[4]
            if (d * d < w * w && e * e < w * w) { print "done"; exit }
            dx = d * k; dy = e * k
            if (dx > 400) dx = 400; if (dx < -400) dx = -400
            if (dy > 100) dy = 100; if (dy < -100) dy = -100
            printf "%d %d\n", dx, dy }')
        [[ $step == done ]] && return 0
        set -- $step
        dx=$1 dy=$2
        xdotool mousemove_relative -- "$dx" "$dy"
        at_least_frames 2 || return 1
        settle
        # Learn the pointer's turn from what it did.
        moved=$(awk -v a="$pose" -v b="$(take_pose)" -v dx="$dx" -v k="$take_px_per_rad" 'BEGIN {
            split(a, p); split(b, q); pi = atan2(0, -1)
            d = q[3] - p[3]; while (d > pi) d -= 2 * pi; while (d < -pi) d += 2 * pi
            if (d * d > 0.0004 && dx * d > 0) k = dx / d
            if (k < 50) k = 50; if (k > 5000) k = 5000
            printf "%d\n", k }')
        take_px_per_rad=$moved
    done
    echo "window_check: the pointer did not turn the view to yaw $want_yaw pitch $want_pitch: $(take_pose)" >&2
    return 1
}

# The player's distance on the floor to (x, z).
distance_to() {
    awk -v p="$(take_pose)" -v x="$1" -v z="$2" 'BEGIN { split(p, v); printf "%.3f\n", sqrt((x - v[1]) ^ 2 + (z - v[2]) ^ 2) }'
}
within_of() {
    awk -v l="$(distance_to "$1" "$2")" -v w="$3" 'BEGIN { exit !(l <= w) }'
}

# walk_to <x> <z> <within>: turns to the point, level, and holds W until
# the player is within <within> metres of it. It runs on once the key is
# up (the release reaches a later frame, and the stop takes a few): W is
# let go that much earlier (take_coast, the most it ran on so far), and
# the turn and the walk go again until it stands there. The last metre is
# stepped by taps of W (down for a frame: a short step from rest), as a
# person steps up to a spot: a held key runs on past it by as far as the
# trace is read late.
take_coast=0
walk_to() {
    local x=$1 z=$2 within=$3 yaw release ran
    for _ in $(seq 30); do
        within_of "$x" "$z" "$within" && return 0
        yaw=$(awk -v p="$(take_pose)" -v x="$x" -v z="$z" 'BEGIN { split(p, v); printf "%.4f", atan2(x - v[1], z - v[2]) }')
        pointer_to "$yaw" 0 || return 1
        if within_of "$x" "$z" "$(awk -v w="$within" 'BEGIN { print w + 1 }')"; then
            xdotool keydown w
            at_least_frames 1 || true
            xdotool keyup w
            settle
            continue
        fi
        # Down for one of the program's frames at least: a release in the
        # frame of its press goes unheard.
        xdotool keydown w
        at_least_frames 1 || true
        wait_for "the walk to ($x, $z)" 300 within_of "$x" "$z" \
            "$(awk -v w="$within" -v c="$take_coast" 'BEGIN { print w / 2 + c }')" || true
        release=$(take_pose)
        xdotool keyup w
        settle
        ran=$(awk -v a="$release" -v b="$(take_pose)" 'BEGIN { split(a, p); split(b, q); printf "%.3f", sqrt((q[1] - p[1]) ^ 2 + (q[2] - p[2]) ^ 2) }')
        take_coast=$(awk -v r="$ran" -v c="$take_coast" 'BEGIN { print (r > c ? r : c) }')
    done
    within_of "$x" "$z" "$within" && return 0
    echo "window_check: the player did not reach ($x, $z): at $(take_pose)" >&2
    return 1
}

# tap_step <key> <x> <z> <what> <test...>: facing the point, <key> is
# tapped (down for a frame, each tap a short step from rest: a held key
# runs on a metre past where it is let go) until <test> holds, at most
# 40 taps.
tap_step() {
    local key=$1 x=$2 z=$3 what=$4 yaw
    shift 4
    "$@" && return 0
    yaw=$(awk -v p="$(take_pose)" -v x="$x" -v z="$z" 'BEGIN { split(p, v); printf "%.4f", atan2(x - v[1], z - v[2]) }')
    pointer_to "$yaw" 0 || return 1
    for _ in $(seq 40); do
        xdotool keydown "$key"
        at_least_frames 1 || true
        xdotool keyup "$key"
        settle
        "$@" && return 0
    done
    echo "window_check: the player did not $what ($x, $z): at $(take_pose)" >&2
    return 1
}

# step_back_from <x> <z> <least>: a walk that ran on too near the point
# (looking down at it from above the feet) steps back by S taps until the
# player stands at least <least> metres off.
farther_than() {
    ! within_of "$1" "$2" "$3"
}
step_back_from() {
    tap_step s "$1" "$2" "step back from" farther_than "$1" "$2" "$3"
}

# step_up_to <x> <z> <most>: a walk that stopped short (anywhere in its
# tolerance, 2.35 m from the box once, out of the use's reach) steps on
# toward the point by W taps until it is that near.
step_up_to() {
    tap_step w "$1" "$2" "step up to" within_of "$1" "$2" "$3"
}

use_prompt_shown() {
    [[ $(traced use) == weapon_take || $(traced use) == weapon_replace ]]
}
# Either of the two firearms lying side by side there: the use picks the
# one its ray meets first, which is not always the one walked to.
holds_taken() {
    [[ $(traced weapon) == demo_pickup_* ]]
}

check_take_firearm() {
    local before pose
    before=$(traced weapon)
    walk_to "$take_lane_x" "$(take_pose | cut -d ' ' -f 2)" 2 || return 1
    walk_to "$take_lane_x" "$take_stand_z" 2 || return 1
    walk_to "$take_x" "$take_z" "$take_reach" || return 1
    step_back_from "$take_x" "$take_z" "$take_least" || return 1
    echo "window_check: walked to the firearm: at $(take_pose), $(distance_to "$take_x" "$take_z") m from it"
    # Down at the firearm from the eyes, 1.66 m above the floor.
    pose=$(take_pose)
    set -- $(awk -v p="$pose" -v x="$take_x" -v z="$take_z" 'BEGIN { split(p, v)
        dx = x - v[1]; dz = z - v[2]; printf "%.4f %.4f\n", atan2(dx, dz), atan2(1.66, sqrt(dx * dx + dz * dz)) }')
    pointer_to "$1" "$2" || return 1
    wait_for "the use prompt over the firearm" 300 use_prompt_shown ||
        { echo "window_check: no use prompt over '$take_name' at $(take_pose)" >&2; return 1; }
    echo "window_check: over '$take_name' at $(take_pose) the use prompt shows '$(traced use)'"
    grab "$shots/window_take.png"
    local taken=0
    xdotool keydown e
    wait_for "the firearm in the hands" 300 holds_taken || taken=1
    xdotool keyup e
    settle
    ((taken == 0)) || { echo "window_check: E held took no firearm: the hands hold $(traced weapon)" >&2; return 1; }
    echo "window_check: E held took it: the hands held $before, now $(traced weapon) ($(traced rounds) rounds)"
}

# ---- a box of cartridges taken off the floor -------------------------------
# The box "demo_pickup_box" (tools/lib/game_data: demo_pickup_box_count
# cartridges of the firearms' kind) lies 40 degrees the other way from
# demo_pickup_from, at (box_x, box_z). The player walks along the lane
# to stand south of it, looks down at it and taps E (a short use takes an
# item that is not a firearm): the program logs the use of the box, and
# the trace's count of cartridges carried for the firearm in the hands
# grows by the box's. Each tap's answer is awaited before the next.
box_name=demo_pickup_box
box_x=-9.286
box_z=2.532
box_count=20
carried_now() {
    traced carried
}
carried_at_least() {
    (($(carried_now) >= $1))
}

# take_box_with_e <name> <x> <z> <count>: from where the player stands it
# looks down at the box lying at (x, z) and taps E until the program logs
# the box's use; then the trace's carried cartridges must grow by <count>.
take_box_with_e() {
    local name=$1 x=$2 z=$3 count=$4 before since pose
    pose=$(take_pose)
    set -- $(awk -v p="$pose" -v x="$x" -v z="$z" 'BEGIN { split(p, v)
        dx = x - v[1]; dz = z - v[2]; printf "%.4f %.4f\n", atan2(dx, dz), atan2(1.66, sqrt(dx * dx + dz * dz)) }')
    pointer_to "$1" "$2" || return 1
    before=$(carried_now)
    echo "window_check: over '$name' at $(take_pose), $(distance_to "$x" "$z") m from it, $before carried"
    for _ in $(seq 5); do
        since=$(trace_lines)
        tap_key "keydown e" "keyup e"
        wait_for "E's answer over the box" 300 logged_or_frames "* net: use of '$name' by" "$since" 200 || true
        logged "* net: use of '$name' by" && break
    done
    logged "* net: use of '$name' by" ||
        { echo "window_check: E over '$name' used nothing of it: $(take_pose)" >&2; return 1; }
    wait_for "the box's cartridges carried" 300 carried_at_least $((before + count)) ||
        { echo "window_check: E used '$name' but the carried cartridges are $(carried_now), not $before + $count" >&2
          return 1; }
    echo "window_check: E took '$name': carried cartridges $before -> $(carried_now)"
}

check_take_box() {
    walk_to "$box_x" "$take_stand_z" 0.5 || return 1
    step_up_to "$box_x" "$box_z" "$take_reach" || return 1
    step_back_from "$box_x" "$box_z" "$take_least" || return 1
    take_box_with_e "$box_name" "$box_x" "$box_z" "$box_count"
}

# ---- a box lying by the start taken with E ---------------------------------
# The box "demo_ammo" (tools/lib/game_data: lying_count cartridges of the
# abzac's kind, in the demo's small box model with its collision form) lies
# at (lying_x, lying_z), in a row of three boxes a metre apart. The player
# walks down the lane to lying_lane_z, along it to stand south of the box,
# looks down at it and taps E: the program logs the box's use, and the
# trace's cartridges carried for the firearm in the hands (the abzac taken
# above loads the same kind) grow by the box's. Each tap's answer is
# awaited before the next.
lying_name=demo_ammo
lying_x=-3
lying_z=-1
lying_lane_z=-2.2
lying_count=30

check_take_lying_box() {
    walk_to "$take_lane_x" "$lying_lane_z" 0.5 || return 1
    walk_to "$lying_x" "$lying_lane_z" 0.3 || return 1
    step_back_from "$lying_x" "$lying_z" 0.9 || return 1
    take_box_with_e "$lying_name" "$lying_x" "$lying_z" "$lying_count"
}

# ---- the trader ------------------------------------------------------------
# The trader "demo_trader" stands at (trader_x, trader_z) south of the
# ladder's lane: the player walks to trader_stand_x before it, faces it (-x),
# looks at its middle until the use prompt offers "trade", and E opens the
# weapon trade screen: the program logs it with what the player's bar holds
# (both firearms) and the money plate's sum; the window, read before and
# after (window_trade_before.png, window_trade.png), darkens under the top
# band and changes at the lower right (the bottom band, the bar's slots).
# On the screen, as a person plays it (trade_keys): Left, Right, D and A
# choose a slot (the trader's graph echoes "demo: trade slot browse") and
# walk nowhere; E and Enter take the menu entry, which opens the trader's
# bar ("demo: trade start"), and Escape and the right button close that
# bar ("demo: trade finish"). Then the deals (trade_deals). Last, Escape
# closes the screen, and W walks again.
trader_x=-10.5
trader_z=-1.5
trader_stand_x=-9.2
trade_browse="demo: trade slot browse"
trade_start="demo: trade start"
trade_finish="demo: trade finish"
trade_prompt_shown() {
    [[ $(traced use) == trade ]]
}
logged_count() {
    grep -acF -- "$1" "$log" || true
}
logged_more() {
    (($(logged_count "$1") > $2))
}

# trade_tap <what> <line> <down> <up>: a tap on the open screen that the
# program answers with one more <line>.
trade_tap() {
    local what=$1 line=$2 before
    before=$(logged_count "$line")
    tap_key "$3" "$4"
    wait_for "$what" 300 logged_more "$line" "$before" ||
        { echo "window_check: $what on the trade screen: no \"$line\"" >&2; return 1; }
    echo "window_check: $what on the trade screen: \"$line\""
}

# True when the player stands where the trace <before> had it (x, z).
stood_still() {
    awk -v a="$1" -v b="$(take_pose)" 'BEGIN { split(a, p); split(b, q)
        exit !((q[1] - p[1]) ^ 2 + (q[2] - p[2]) ^ 2 < 0.0025) }'
}

# The screen's keys. The player's bar has a slot for each weapon slot;
# Left first until it chooses nothing more (the first slot), then each of
# Right, D, A and Left chooses the next one over.
trade_keys() {
    local pose before
    pose=$(take_pose)
    for _ in $(seq 4); do
        before=$(logged_count "$trade_browse")
        tap_key "keydown Left" "keyup Left"
        logged_more "$trade_browse" "$before" || break
    done
    trade_tap "Right" "$trade_browse" "keydown Right" "keyup Right" || return 1
    trade_tap "D" "$trade_browse" "keydown d" "keyup d" || return 1
    trade_tap "A" "$trade_browse" "keydown a" "keyup a" || return 1
    trade_tap "Left" "$trade_browse" "keydown Left" "keyup Left" || return 1
    stood_still "$pose" ||
        { echo "window_check: the keys on the trade screen walked the player: $pose -> $(take_pose)" >&2; return 1; }
    trade_tap "E" "$trade_start" "keydown e" "keyup e" || return 1
    trade_tap "Escape on the trader's bar" "$trade_finish" "keydown Escape" "keyup Escape" || return 1
    trade_tap "Enter" "$trade_start" "keydown Return" "keyup Return" || return 1
    trade_tap "the right button on the trader's bar" "$trade_finish" "mousedown 3" "mouseup 3" || return 1
    logged "trade: the trade screen closes" &&
        { echo "window_check: the trader's bar took its keys with the screen" >&2; return 1; }
    return 0
}

# The player's bar's contents as the log has them last (the opening's line,
# then each deal's), and the weapon at <index> (from 0) of them.
bar_holds() {
    grep -a -e "trade: the trade screen opens" -e "trade: the player's bar now holds" "$log" | tail -n 1 |
        sed 's/.*holds //'
}
held_at() {
    bar_holds | awk -F', ' -v i="$1" '{ print $(i + 1) }'
}
plate_sum() {
    grep -a 'trade: the money plate shows' "$log" | tail -n 1 | sed 's/.*shows //'
}
plate_shows() {
    [[ $(plate_sum) == "$1" ]]
}
question_value() {
    grep -a 'trade: the question opens' "$log" | tail -n 1 | sed 's/.*(value \(-*[0-9]*\)).*/\1/'
}

# deal_done <what> <holds before> <money expected>: the bar's contents
# change (its timer call after the deal) and the plate comes to the sum.
deal_done() {
    wait_for "the bar's contents after $1" 300 logged_more "trade: the player's bar now holds" "$2" ||
        { echo "window_check: $1: the player's bar did not change" >&2; return 1; }
    wait_for "the money plate after $1" 300 plate_shows "$3" ||
        { echo "window_check: $1: the money plate shows $(plate_sum), not $3" >&2; return 1; }
}

# The deals, as a person makes them with the keys (trade_deals). The
# player's second slot (weapon slot 2, where the trader's firearms go):
# Right chooses it, Up moves its menu from "trade" to "sell", E takes the
# entry, the question opens and Enter confirms it: the slot empties and the
# plate adds the question's sum. E takes the empty slot's "buy", which opens
# the trader's bar on its first offer; Enter asks, Enter confirms ("demo:
# trade success"): the slot holds the firearm bought and the plate takes
# its price off. Last E takes "trade" on it, which opens the trader's bar
# against it; Right chooses the next offer, Enter asks (the question's sum:
# the trade-in value less the price) and Enter confirms: the slot holds the
# offer and the plate moves by the sum.
trade_deals() {
    local sold bought money holds value
    sold=$(held_at 1)
    [[ -n $sold && $sold != empty ]] ||
        { echo "window_check: the player's second slot holds nothing to sell: $(bar_holds)" >&2; return 1; }
    money=$(plate_sum)
    trade_tap "Right" "$trade_browse" "keydown Right" "keyup Right" || return 1
    trade_tap "Up on the slot's menu" "demo: trade menu browse" "keydown Up" "keyup Up" || return 1
    trade_tap "E on \"sell\"" "trade: the question opens" "keydown e" "keyup e" || return 1
    value=$(question_value)
    holds=$(logged_count "trade: the player's bar now holds")
    trade_tap "Enter on the sale's question" "trade: the question is answered: confirm" \
        "keydown Return" "keyup Return" || return 1
    deal_done "the sale" "$holds" "$((money + value))" || return 1
    [[ $(held_at 1) == empty ]] ||
        { echo "window_check: the sale left the second slot full: $(bar_holds)" >&2; return 1; }
    echo "window_check: sold $sold for $value: the bar holds $(bar_holds), money $money -> $(plate_sum)"
    at_least_frames 5 || return 1

    money=$(plate_sum)
    trade_tap "E on \"buy\"" "$trade_start" "keydown e" "keyup e" || return 1
    trade_tap "Enter on the trader's offer" "trade: the question opens" "keydown Return" "keyup Return" || return 1
    value=$(question_value)
    holds=$(logged_count "trade: the player's bar now holds")
    trade_tap "Enter on the purchase's question" "demo: trade success" "keydown Return" "keyup Return" || return 1
    deal_done "the purchase" "$holds" "$((money - value))" || return 1
    bought=$(held_at 1)
    [[ -n $bought && $bought != empty ]] ||
        { echo "window_check: the purchase left the second slot empty: $(bar_holds)" >&2; return 1; }
    echo "window_check: bought $bought for $value into the empty slot: money $money -> $(plate_sum)"
    at_least_frames 5 || return 1

    money=$(plate_sum)
    trade_tap "E on \"trade\"" "$trade_start" "keydown e" "keyup e" || return 1
    tap_key "keydown Right" "keyup Right"
    trade_tap "Enter on the trader's next offer" "trade: the question opens" "keydown Return" "keyup Return" || return 1
    value=$(question_value)
    holds=$(logged_count "trade: the player's bar now holds")
    trade_tap "Enter on the exchange's question" "demo: trade success" "keydown Return" "keyup Return" || return 1
    deal_done "the exchange" "$holds" "$((money + value))" || return 1
    [[ $(held_at 1) != empty && $(held_at 1) != "$bought" ]] ||
        { echo "window_check: the exchange did not replace $bought: $(bar_holds)" >&2; return 1; }
    echo "window_check: traded $bought in for $(held_at 1) (the sum $value): money $money -> $(plate_sum)"
}

# The screen's cursor follows the system pointer, which the open screen
# frees (no relative mouse mode): the pointer moved to two places in the
# window's upper half, away from the bar, brings the cursor (its design
# space is 1024 x 768 over the window) within 24 units of each.
cursor_at() {
    grep -a 'trade: the cursor at' "$log" | tail -n 1 | sed 's/.*cursor at //'
}
cursor_near() {
    awk -v p="$(cursor_at)" -v x="$1" -v y="$2" 'BEGIN { split(p, v); exit !(p != "" && (v[1] - x) ^ 2 + (v[2] - y) ^ 2 < 576) }'
}
# pointer_moves_to <x> <y>: the pointer moves to that place of the window
# by relative motions in four steps, as a hand moves a mouse (SDL saw no
# motion of an absolute warp it did not make itself).
pointer_moves_to() {
    local X Y left top to_x to_y step
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y)=')"
    left=$X top=$Y
    to_x=$((left + $1)) to_y=$((top + $2))
    for step in 4 3 2 1; do
        eval "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=')"
        xdotool mousemove_relative -- "$(((to_x - X) / step))" "$(((to_y - Y) / step))"
        at_least_frames 1 || return 1
    done
}
trade_pointer() {
    local WIDTH HEIGHT x y dx dy place
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
    for place in "0.2 0.15" "0.6 0.3"; do
        read -r x y dx dy <<< "$(awk -v w="$WIDTH" -v h="$HEIGHT" -v p="$place" 'BEGIN { split(p, f)
            printf "%d %d %.0f %.0f", w * f[1], h * f[2], 1024 * f[1], 768 * f[2] }')"
        pointer_moves_to "$x" "$y" || return 1
        wait_for "the cursor at the pointer ($x, $y)" 300 cursor_near "$dx" "$dy" ||
            { echo "window_check: the trade screen's cursor did not follow the pointer to $x $y ($dx $dy): it is at '$(cursor_at)'" >&2; return 1; }
        echo "window_check: the pointer at $x $y of ${WIDTH}x${HEIGHT}: the trade screen's cursor at $(cursor_at)"
    done
}

# The window before and after the screen opens: the top band darkens the
# strip at the right (the pop-ups' strip, empty here), and the lower right
# changes (the bottom band, the bar's slots).
trade_window_changed() {
    local calm shown calm_low shown_low
    calm=$(grabbed "$shots/window_trade_before.png" "mean popups")
    shown=$(grabbed "$shots/window_trade.png" "mean popups")
    calm_low=$(grabbed "$shots/window_trade_before.png" "mean lower_right")
    shown_low=$(grabbed "$shots/window_trade.png" "mean lower_right")
    echo "window_check: the trade screen: the strip at the right mean $calm -> $shown, the lower right $calm_low -> $shown_low"
    awk -v a="$calm" -v b="$shown" 'BEGIN { exit !(a - b > 4) }' ||
        { echo "window_check: the trade screen's top band does not darken the window" >&2; return 1; }
    awk -v a="$calm_low" -v b="$shown_low" 'BEGIN { exit !(b - a > 2 || a - b > 2) }' ||
        { echo "window_check: the trade screen's bar does not show at the lower right" >&2; return 1; }
}

check_trader() {
    local since opened=0 holds
    walk_to "$trader_stand_x" "$trader_z" 0.5 || return 1
    step_back_from "$trader_x" "$trader_z" 1.1 || return 1
    pointer_to -1.5708 0.3 || return 1
    wait_for "the use prompt over the trader" 300 trade_prompt_shown ||
        { echo "window_check: no use prompt over the trader at $(take_pose): '$(traced use)'" >&2; return 1; }
    echo "window_check: before the trader at $(take_pose) the use prompt shows '$(traced use)'"
    grab "$shots/window_trade_before.png"
    xdotool keydown e
    wait_for "the trade screen" 300 logged "trade: the trade screen opens" || opened=1
    xdotool keyup e
    ((opened == 0)) || { echo "window_check: E at the trader opened no trade screen" >&2; return 1; }
    wait_for "the money plate" 300 logged "trade: the money plate shows" || return 1
    holds=$(grep -a "trade: the trade screen opens" "$log" | tail -n 1 | sed 's/.*holds //')
    echo "window_check: the trade screen opened: the player's bar holds $holds;" \
        "$(grep -a 'trade: the money plate shows' "$log" | tail -n 1 | sed 's/.*trade: //')"
    (($(tr ',' '\n' <<< "$holds" | grep -cv empty) >= 2)) ||
        { echo "window_check: the trade screen's bar does not hold both firearms" >&2; return 1; }
    at_least_frames 10 || return 1
    grab "$shots/window_trade.png"
    trade_window_changed || return 1
    trade_pointer || return 1
    trade_keys || return 1
    trade_deals || return 1
    grab "$shots/window_trade_deals.png"
    tap_key "keydown Escape" "keyup Escape"
    wait_for "the trade screen's close" 300 logged "trade: the trade screen closes" ||
        { echo "window_check: Escape did not close the trade screen" >&2; return 1; }
    since=$(take_pose)
    walk_to "$trader_stand_x" "$(awk -v z="$trader_z" 'BEGIN { print z + 1.5 }')" 0.5 ||
        { echo "window_check: W did not walk after the trade screen closed" >&2; return 1; }
    echo "window_check: E at the trader opened the trade screen (window_trade.png), Escape closed it and W walked on from $since"
}

# ---- the ammunition trader ---------------------------------------------------
# The ammunition trader "demo_ammo_trader" stands at (trader_x, ammo_z),
# south of the weapon trader, its table of goods behind it (a box of
# cartridges, a grenade, a medkit, a filter). From the weapon trader's
# stand the player walks south before it, looks at its middle until the use
# prompt offers "trade", and E opens the exchange screen: the program logs
# it with its goods groups (three), the window shows its bands and groups
# (window_exchange.png); Escape closes it, and the player walks back north.
ammo_z=-4.5
check_exchange() {
    local opened=0
    walk_to "$trader_stand_x" "$ammo_z" 0.5 || return 1
    step_back_from "$trader_x" "$ammo_z" 1.1 || return 1
    pointer_to -1.5708 0.3 || return 1
    wait_for "the use prompt over the ammunition trader" 300 trade_prompt_shown ||
        { echo "window_check: no use prompt over the ammunition trader at $(take_pose): '$(traced use)'" >&2; return 1; }
    xdotool keydown e
    wait_for "the exchange screen" 300 logged "trade: the exchange screen opens" || opened=1
    xdotool keyup e
    ((opened == 0)) || { echo "window_check: E at the ammunition trader opened no exchange screen" >&2; return 1; }
    logged "trade: the exchange screen opens with 3 groups" ||
        { echo "window_check: $(grep -a 'trade: the exchange screen opens' "$log" | tail -n 1)" >&2; return 1; }
    at_least_frames 10 || return 1
    grab "$shots/window_exchange.png"
    tap_key "keydown Escape" "keyup Escape"
    wait_for "the exchange screen's close" 300 logged "trade: the exchange screen closes" ||
        { echo "window_check: Escape did not close the exchange screen" >&2; return 1; }
    walk_to "$trader_stand_x" "$(awk -v z="$trader_z" 'BEGIN { print z + 1.5 }')" 0.5 ||
        { echo "window_check: W did not walk after the exchange screen closed" >&2; return 1; }
    echo "window_check: E at the ammunition trader opened the exchange screen with 3 groups (window_exchange.png), Escape closed it"
}

# ---- the turnable stand ----------------------------------------------------
# The demo stand (tools/lib/level/demo/demo_stand.h) stands at (stand_x,
# stand_z). From the trader's stand the player walks east to the stand's
# lane, south along it to stand_view_z, 1.4 m before the stand, looks down
# at its post, and E uses it: the stand's graph takes the player on, and
# once the weapon is away says "demo: station in control", turns the stand
# left and lets it go ("demo: station free"); the weapon comes back
# (window_stand.png shows the yoke turned). Then back to the trader's stand.
stand_x=-4
stand_view_z=-15.4
stand_pitch=0.5
check_stand() {
    local held
    wait_for "the hands at rest before the stand" 300 hands_shown || return 1
    held=$(hands_now)
    walk_to "$stand_x" "$trader_z" 0.5 || return 1
    walk_to "$stand_x" "$stand_view_z" 0.3 || return 1
    pointer_to 0 "$stand_pitch" || return 1
    tap_until_logged "E at the stand" "demo: station in control" "keydown e" "keyup e" || return 1
    wait_for "the stand's release" 300 logged "demo: station free" ||
        { echo "window_check: the stand never let the player go: hands $(hands_now)" >&2; return 1; }
    wait_for "$held again after the stand" 300 hands_back "$held" ||
        { echo "window_check: the hands came back from the stand as $(hands_now), not $held" >&2; return 1; }
    pointer_to 0 "$stand_pitch" || return 1
    grab "$shots/window_stand.png"
    echo "window_check: E at the stand: its graph took the player on ('demo: station in control'), turned it and" \
        "let it go ('demo: station free'), and the hands came back as $held (window_stand.png)"
    walk_to "$stand_x" "$trader_z" 0.5 || return 1
    walk_to "$trader_stand_x" "$trader_z" 0.5 || return 1
}

# ---- the quiet zone --------------------------------------------------------
# The demo's quiet zone (tools/lib/level/level_writer.h:
# demo_quiet_zone_position, a box 3 m across about (quiet_x, quiet_z)): the
# level's graph puts the player into a civil mode that allows no slot while
# it stands inside. From the trader the player walks west of the mounted
# gun to quiet_before (south of the zone, the hands at rest), into the
# zone's middle, where the firearm in its hands must be put away (the
# trace's put-away, then nothing shown) and the graph echo "demo: civil on"
# (window_quiet.png), and back out to quiet_before, where the mode's end
# must echo "demo: civil off" and the same firearm be drawn again; then it
# walks back to the trader's stand, where the ladder's walk begins.
quiet_x=-12
quiet_z=6
quiet_via_x=-10.2
quiet_via_z=1
quiet_before_x=-11.2
quiet_before_z=3.2
hands_put_away() {
    [[ $(hands_now) == *" none" ]]
}
check_quiet_zone() {
    local held since on off
    walk_to "$quiet_via_x" "$quiet_via_z" 0.5 || return 1
    walk_to "$quiet_before_x" "$quiet_before_z" 0.5 || return 1
    settle
    wait_for "the hands at rest before the quiet zone" 300 hands_shown || return 1
    held=$(hands_now)
    on=$(logged_count "demo: civil on")
    off=$(logged_count "demo: civil off")
    since=$(trace_lines)
    walk_to "$quiet_x" "$quiet_z" 0.7 || return 1
    wait_for "the quiet zone's civil mode" 300 logged_more "demo: civil on" "$on" ||
        { echo "window_check: the quiet zone's civil mode never said 'demo: civil on': hands $(hands_now)" >&2; return 1; }
    wait_for "the hands put away in the quiet zone" 300 hands_put_away || return 1
    traced_since "$since" " hands ${held% *} putting_away" ||
        { echo "window_check: the quiet zone emptied the hands with no put-away in the trace" >&2; return 1; }
    grab "$shots/window_quiet.png"
    walk_to "$quiet_before_x" "$quiet_before_z" 0.5 || return 1
    wait_for "the civil mode's end" 300 logged_more "demo: civil off" "$off" ||
        { echo "window_check: leaving the quiet zone never said 'demo: civil off': hands $(hands_now)" >&2; return 1; }
    wait_for "$held again after the quiet zone" 300 hands_back "$held" ||
        { echo "window_check: the hands came back as $(hands_now), not $held" >&2; return 1; }
    echo "window_check: the quiet zone put the hands' $held away (window_quiet.png) and gave it back on the way out" \
        "(the level's graph said 'demo: civil on' and 'demo: civil off')"
    walk_to "$quiet_via_x" "$quiet_via_z" 0.5 || return 1
    walk_to "$trader_stand_x" "$trader_z" 0.5 || return 1
}

# ---- the ladder ------------------------------------------------------------
# The demo ladder (tools/lib/level/demo/demo_ladder.h) stands against the high
# end of the course's ramp at (ladder_x, 0), facing west. The player walks
# along the lane to z 0, then east of the ladder, steps west into the
# ladder's zone by taps of W, which puts it on the ladder, holds W and
# climbs, and at the top the ladder moves it out over the ramp's top
# (west of ladder_x and higher than ladder_out_least); window_ladder.png
# is the view from there.
ladder_x=-12.6
# The ladder's east face (its box is 0.6 m deep).
ladder_face_x=-12.3
# Far enough east that a walk running on past it stays clear of the
# ladder's box (a loaded machine's walks ran on 0.9 m).
ladder_stand_x=-10.6
ladder_out_least=1.8
player_height_above() {
    awk -v p="$(player_at)" -v m="$1" 'BEGIN { split(p, v); exit !(v[2] > m) }'
}
out_over_the_ramp() {
    awk -v p="$(player_at)" -v x="$ladder_x" -v m="$ladder_out_least" 'BEGIN { split(p, v); exit !(v[1] < x - 0.3 && v[2] > m) }'
}
check_climb_ladder() {
    walk_to "$take_lane_x" 0 1 || return 1
    # A walk that ran on into the ladder's box anyway got on it: the ladder
    # holds the player at its face, where the walk below goes.
    if ! walk_to "$ladder_stand_x" 0 0.5; then
        within_of "$ladder_face_x" 0 0.3 || return 1
        echo "window_check: the walk east of the ladder ran on onto it, which holds the player at its face: climbing from there"
    fi
    # To the ladder's face, the last of it by taps: a long frame of a
    # loaded machine carries a held W's walk through its 0.6 m box in one
    # step, and the zone is met where the player stands at the end of a
    # frame. The face is also where the ladder holds a player that got on
    # by the walk.
    walk_to "$ladder_face_x" 0 0.15 || return 1
    pointer_to -1.5708 0 || return 1
    local climbed=0
    xdotool keydown w
    wait_for "the climb up the ladder" 300 player_height_above 1 || climbed=1
    ((climbed == 0)) && { wait_for "the top exit over the ramp" 300 out_over_the_ramp || climbed=1; }
    xdotool keyup w
    settle
    ((climbed == 0)) || { echo "window_check: W did not climb the ladder and out: at $(player_at)" >&2; return 1; }
    echo "window_check: W climbed the ladder and out over its top: at $(player_at)"
    grab "$shots/window_ladder.png"
}

# ---- the armed soldier ------------------------------------------------------
# Soldier A stands right of the row of crates (tools/lib/level/level_writer.h:
# demo_soldier_a_position) until the level's graph walks it, 5 s after the
# start, into its far cover (tools/lib/ai/cover_writer.h:
# demo_far_cover_position) and echoes its arrival; the player waits for
# that echo and walks to within soldier_near of the cover,
# the pointer turns the view onto its chest from the eyes, 1.66 m above the
# floor, and the left button fires short bursts (down for three trace
# lines, the view aimed again between them) until the level's graph says
# it died (its death echo), at most 30 bursts (window_npc.png: the soldier
# as the fire begins).
soldier_x=8.5
soldier_z=1.5
# On the way, north of the demo zone (zone_x, zone_z, below), whose compass
# the straight walk from the start would hang before its own step.
soldier_way_x=4
soldier_way_z=3
soldier_reached='demo: soldier a reached the cover'
soldier_chest=1.25
soldier_near=5
start_x=-6
start_z=-2
soldier_died() {
    logged "demo: demo_soldier_a died"
}
# The lines of the level's kill-zone trigger on the demo zone: one for each
# death the player dealt, telling where the two stood against the zone.
kill_zone_reports() {
    grep -aoE 'demo: killer (in|out)side, victim (in|out)side' "$log" || true
}
kill_zone_count() {
    kill_zone_reports | wc -l
}
kill_zone_reported_after() {
    (($(kill_zone_count) > $1))
}
# aim_at <x> <z> <height>: the pointer turns the view from the eyes, 1.66 m
# above the floor, onto the point <height> above the floor at (<x>, <z>).
aim_at() {
    local pose
    pose=$(take_pose)
    set -- $(awk -v p="$pose" -v x="$1" -v z="$2" -v c="$3" 'BEGIN { split(p, v)
        dx = x - v[1]; dz = z - v[2]; printf "%.4f %.4f\n", atan2(dx, dz), atan2(1.66 - c, sqrt(dx * dx + dz * dz)) }')
    pointer_to "$1" "$2" 0.01
}
aim_at_soldier() {
    aim_at "$soldier_x" "$soldier_z" "$soldier_chest"
}
check_shoot_soldier() {
    local reports
    wait_for "soldier A's arrival in its far cover" 60 logged "$soldier_reached" || return 1
    walk_to "$soldier_way_x" "$soldier_way_z" 1 || return 1
    walk_to "$soldier_x" "$soldier_z" "$soldier_near" || return 1
    aim_at_soldier || return 1
    reports=$(kill_zone_count)
    grab "$shots/window_npc.png"
    for _ in $(seq 30); do
        soldier_died && break
        xdotool mousedown 1
        at_least_frames 3 || true
        xdotool mouseup 1
        settle
        soldier_died && break
        aim_at_soldier || return 1
    done
    soldier_died ||
        { echo "window_check: the left button's fire did not kill 'demo_soldier_a' from $(take_pose)" >&2; return 1; }
    echo "window_check: the left button's fire at 'demo_soldier_a' from $(distance_to "$soldier_x" "$soldier_z") m killed it: $(traced rounds) rounds left"
    # The kill-zone trigger hears the death the player dealt: once.
    wait_for "the kill zone's report of the soldier's death" 300 kill_zone_reported_after "$reports" || return 1
    at_least_frames 5 || true
    if (($(kill_zone_count) != reports + 1)); then
        echo "window_check: the kill zone reported the soldier's death $(($(kill_zone_count) - reports)) times" >&2
        return 1
    fi
    echo "window_check: the kill zone reported the soldier's death once: $(kill_zone_reports | tail -n 1 | sed 's/^demo: //')"
    check_watch_in_zone || return 1
    # Back to the start, looking along +z, for the walks below.
    walk_to "$start_x" "$start_z" 0.6 || return 1
    pointer_to 0 0
}

# ---- the named crate --------------------------------------------------------
# The physics crate "demo_crate_1" stands in the open at (crate_x, crate_z)
# (tools/lib/level/demo/demo_props.h); the level graph finds it by its name
# and hears its speed. From the start the player walks to within
# crate_near of it, the pointer turns the view onto its middle, and the
# left button fires short bursts (as at the soldier) until the graph's
# velocity trigger echoes "demo: crate moving" (a bullet pushed it), at
# most 10 bursts; then back to the start, looking along +z.
crate_x=10
crate_z=-5
crate_middle=0.5
crate_near=4
crate_moving() {
    logged "demo: crate moving"
}
check_shoot_crate() {
    local rounds shots
    walk_to "$crate_x" "$crate_z" "$crate_near" || return 1
    rounds=$(traced rounds)
    shots=$(logged_count "demo: player fired")
    for _ in $(seq 10); do
        crate_moving && break
        aim_at "$crate_x" "$crate_z" "$crate_middle" || return 1
        xdotool mousedown 1
        at_least_frames 2 || true
        xdotool mouseup 1
        settle
    done
    crate_moving ||
        { echo "window_check: the left button's fire did not push 'demo_crate_1' from $(take_pose): rounds $rounds -> $(traced rounds), $(($(logged_count "demo: player fired") - shots)) shots heard, hands $(traced hands) $(traced weapon)" >&2; return 1; }
    echo "window_check: the left button's fire at 'demo_crate_1' from $(distance_to "$crate_x" "$crate_z") m pushed it: the level graph echoed 'demo: crate moving'"
    walk_to "$start_x" "$start_z" 0.6 || return 1
    pointer_to 0 0
}

# ---- the pause page over the level ------------------------------------------
# Escape over the level runs "mainmenu", which opens the main menu's page
# "default" over it and pauses the game: the menu trace ("g_menu_trace",
# one line a frame while a page is open, src/game/player/player_desktop.h)
# shows the page, its focus and the pause; the player's trace stops with
# the game's clock, so these waits count the menu's frames. The picture
# (window_menu.png) must show the page's title; Down moves the focus from
# "btn_new_game" to "btn_options", Return presses it and opens the page
# "demo_options" over it (window_menu_options.png), Escape closes that and
# Escape again the page, which gives its pause back: the game runs on.
menu_trace_lines() {
    grep -ac 'menu: frame ' "$log" || true
}
menu_traced() {
    grep -a 'menu: frame ' "$log" | tail -n 1 | sed -n "s/.* $1 \([^ ]*\).*/\1/p"
}
menu_frames_after() {
    (($(menu_trace_lines) >= $1 + $2))
}
# menu_shows <page> [<focus>]: the newest menu trace line names them.
menu_shows() {
    [[ $(menu_traced page) == "$1" && ( -z ${2:-} || $(menu_traced focus) == "$2" ) ]]
}
menu_frames() {
    local since
    since=$(menu_trace_lines)
    wait_for "the menu's frames" 300 menu_frames_after "$since" "$1"
}
# menu_tap <key>: down for one of the menu's frames, then up.
menu_tap() {
    local since
    since=$(menu_trace_lines)
    xdotool keydown "$1"
    wait_for "a menu frame with $1 down" 300 menu_frames_after "$since" 1 || true
    xdotool keyup "$1"
}
# menu_step <key> <what> <page> [<focus>]: a tap of the key must bring the
# page (and focus) within the menu's frames.
menu_step() {
    menu_tap "$1"
    wait_for "$2" 300 menu_shows "$3" "${4:-}" ||
        { echo "window_check: $1 did not give $2: $(menu_traced page), focus $(menu_traced focus)" >&2; return 1; }
}
check_pause_menu() {
    local opened_pauses since title
    menu_shows default && { echo "window_check: the page 'default' is open before Escape" >&2; return 1; }
    xdotool keydown Escape
    wait_for "the pause page on Escape" 300 menu_shows default ||
        { xdotool keyup Escape; echo "window_check: Escape over the level opened no page" >&2; return 1; }
    xdotool keyup Escape
    menu_frames 5 || return 1
    opened_pauses=$(menu_traced pauses)
    if [[ $(menu_traced paused) != 1 || $(menu_traced focus) != btn_new_game ]]; then
        echo "window_check: the page 'default' opened with focus $(menu_traced focus), paused $(menu_traced paused)" >&2
        return 1
    fi
    grab "$shots/window_menu.png"
    title=$(grabbed "$shots/window_menu.png" "menu title")
    ((${title:-0} >= 20)) ||
        { echo "window_check: the pause page's title does not show (see $shots/window_menu.png)" >&2; return 1; }
    echo "window_check: Escape opened the page 'default' over the level, the game paused ($opened_pauses pause reasons), its title shows ($title pixels, window_menu.png)"
    menu_step Down "the focus on 'btn_options'" default btn_options || return 1
    menu_step Return "the options page" demo_options || return 1
    menu_frames 5 || return 1
    grab "$shots/window_menu_options.png"
    menu_step Escape "the options page's close" default || return 1
    menu_step Escape "the pause page's close" none || return 1
    if [[ $(menu_traced paused) != 0 || $(menu_traced pauses) != $((opened_pauses - 1)) ]]; then
        echo "window_check: the closed page left the game paused ($(menu_traced pauses) pause reasons)" >&2
        return 1
    fi
    since=$(trace_lines)
    wait_for "the game's frames after the page" 300 frames_after "$since" 5 ||
        { echo "window_check: the game did not run on after the page closed" >&2; return 1; }
    echo "window_check: Down focused 'btn_options', Return opened 'demo_options' (window_menu_options.png), Escape closed it and then the page; $(menu_traced pauses) pause reasons left, the game runs on"
}

# ---- the compass on the hand --------------------------------------------------
# The level's graph hangs its compass on the back of the hand while the player
# stands in the demo zone (tools/lib/level/level_writer.h): not worn till
# then, the player walks into the zone's middle (zone_x, zone_z), the HUD
# attach's "demo: hud attached" follows (window_watch.png: the compass on the
# hand, the wrist timer's place left free), and the walk out past the
# zone's edge (its box reaches 1 m from the middle) is heard as the
# player's exit, which takes the compass down.
zone_x=4
zone_z=0
zone_out_z=-2.5
check_watch_in_zone() {
    local exits
    exits=$(grep -acF -- "demo: player out of the demo zone" "$log" || true)
    if logged "demo: hud attached"; then
        echo "window_check: the compass hung before the player entered the demo zone" >&2
        return 1
    fi
    walk_to "$zone_x" "$zone_z" 0.6 || return 1
    wait_for "the compass hung on the player's entry into the demo zone" 300 logged "demo: hud attached" ||
        { echo "window_check: in the demo zone at $(take_pose) the compass did not hang" >&2; return 1; }
    at_least_frames 10 || true
    grab "$shots/window_watch.png"
    echo "window_check: in the demo zone at $(take_pose) the compass hangs on the back of the hand"
    walk_to "$zone_x" "$zone_out_z" 0.6 || return 1
    wait_for "the player's exit from the demo zone" 300 logged_more "demo: player out of the demo zone" "$exits" ||
        { echo "window_check: the walk out of the demo zone to $(take_pose) was not heard" >&2; return 1; }
    echo "window_check: out of the demo zone at $(take_pose), which takes the compass down"
}

# Moves the pointer by (dx, dy) five times and looks whether the view
# turned; a level script's camera track may hold the view for a while, so
# a person would move it again: up to eight rounds.
pointer() {
    local what=$1 dx=$2 dy=$3 test=$4 before after
    settle
    before=$(player_at)
    for _ in $(seq 8); do
        for _ in 1 2 3 4 5; do
            xdotool mousemove_relative -- "$dx" "$dy"
            sleep 0.1
        done
        settle
        after=$(player_at)
        if awk -v a="$before" -v b="$after" 'BEGIN { split(a, p); split(b, q); exit !('"$test"') }'; then
            moved "$what" "$before" "$after" "$test"
            return
        fi
        # Back where it was, so the next round does not leave the screen.
        xdotool mousemove --window "$window" 640 400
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
# Without the server's key repeat (-r) a held key is one press and one
# release, as a person's hold reaches a game that reads keys down and up:
# with it, a held key repeats as a release and a press 25 times a second,
# and on a loaded machine the client can read the release before its press
# has come and take it for the key let go (a hold of G then read as taps).
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -r > "$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
export DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# ---- a new game from the player's start ---------------------------------------
# check_new_game: over the menu level, Return on the main menu's first
# button, "New game", starts the demo level as a level of the game
# ("l01_demo"); the menu level's page closes with it and gives its pause
# back, the level's player is the person's again, and over this level
# Escape opens the page, Down and Return its options page, and Escape
# twice gives the game back (check_pause_menu).
check_new_game() {
    local loads controls
    loads=$(logged_count '* [loader] map loaded in')
    controls=$(logged_count "player: the level's control is the player's")
    xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
    wait_for "the main menu's focus on 'btn_new_game'" 300 menu_shows default btn_new_game ||
        { echo "window_check: the main menu opened with focus $(menu_traced focus)" >&2; return 1; }
    menu_tap Return
    wait_for "the demo level's load after New game" 600 logged_more '* [loader] map loaded in' "$loads" ||
        { echo "window_check: Return on 'New game' loaded no level" >&2; return 1; }
    logged '^map l01_demo' ||
        { echo "window_check: 'New game' did not start the level l01_demo" >&2; return 1; }
    if ! wait_for "the player's control on l01_demo" 600 logged_more "player: the level's control is the player's" "$controls" ||
       ! wait_for "the player's trace on l01_demo" 600 frames_after "$(trace_lines)" 20 ||
       ! wait_for "the main menu's close with the menu level" 300 menu_shows none; then
        echo "window_check: after 'New game' the demo level did not run (page $(menu_traced page), paused $(menu_traced paused))" >&2
        return 1
    fi
    echo "window_check: Return on the main menu's 'New game' started the level l01_demo, the menu closed with the menu level"
    check_pause_menu
}

# check_menu_window: a player's start (no "-map") in a working folder of
# its own opens the main menu over the demo level; the window is read back
# as "menu_window.png" until the menu's title colour shows in the title's
# box. Fails when the title never shows. Then a new game (check_new_game),
# and the program is asked to end.
check_menu_window() {
    local menu_work="$work/menu_run" grabs
    mkdir -p "$menu_work"
    # Such a start keeps no argument: the settings go in "user.cfg" there.
    printf 'g_player_control 1\ng_player_trace 20\ng_menu_trace 1\n' > "$menu_work/user.cfg"
    log="$menu_work/vediroz.log"
    (cd "$menu_work" && exec "$build/src/vediroz") > "$log" 2>&1 &
    program=$!
    if ! wait_for "the main menu (log: $log)" 600 logged 'Activate menu [default]'; then
        return 1
    fi
    window=$(xdotool search --sync --onlyvisible --pid "$program" 2> /dev/null | head -n 1 || true)
    [[ -n $window ]] || { echo "window_check: the menu start shows no window" >&2; return 1; }
    local pixels=0
    for ((grabs = 0; grabs < 300; ++grabs)); do
        grab "$shots/menu_window.png"
        pixels=$(sed -n 's/^window_grab: menu title \([0-9]*\) pixels/\1/p' "$shots/menu_window.png.txt")
        ((${pixels:-0} >= 20)) && break
        sleep 0.2
    done
    local played=0
    if ((${pixels:-0} >= 20)); then
        echo "window_check: a player's start shows the main menu's title ($pixels pixels of its colour)"
        check_new_game || played=1
    fi
    kill -TERM "$program" 2> /dev/null || true
    wait "$program" 2> /dev/null || true
    if ((${pixels:-0} < 20)); then
        echo "window_check: the main menu's title does not show in the window (see $shots/menu_window.png)" >&2
        return 1
    fi
    ((played == 0)) || { echo "window_check: the player's start did not play a new game (log: $log)" >&2; return 1; }
}
shots="$build/demo"
check_menu_window || exit 1

# No NPC body stood inside the player's at any trace of the play: each
# trace names the nearest live NPC body's distance (between the capsules'
# middles, in the ground plane) and the room the two radii make ("body
# d/r", "none" without one near). Prints the nearest of all; status 1 with
# the first one inside.
check_bodies_apart() {
    grep -a 'player: at ' "$log" | sed -n 's/.* body \([0-9.]*\)\/\([0-9.]*\).*/\1 \2/p' |
        awk '{ if (!seen || $1 < near) { near = $1; room = $2; seen = 1 }
               if ($1 + 0.01 < $2 && !inside) inside = $1 " m, inside the room of " $2 " m" }
             END {
                 if (inside) { print "window_check: an NPC body stood inside the player'"'"'s: its middle " inside > "/dev/stderr"; exit 1 }
                 if (seen) print "window_check: no NPC body came inside the player'"'"'s: the nearest stood " near " m off, the room " room " m"
                 else print "window_check: no NPC body came within 3 m of the player"
             }'
}

log="$work/vediroz.log"
cd "$work"
printf 'g_player_control 1\ng_player_trace 20\nbind lighter kL\nbind charger kH\ng_menu_trace 1\n' > "$work/play.cfg"
# The demo level as a level of the game ("l01_demo", tools/lib/level): over
# "000", the menu level, the pause keys open nothing.
"$build/src/vediroz" -map l01_demo -cfg "$work/play.cfg" > "$log" 2>&1 &
program=$!
shots="$build/demo"
if ! wait_for "the demo map's load under X (log: $log)" 600 logged '* [loader] map loaded in'; then
    exit 1
fi
# The level's control and its first traces; then the level's first frames
# (the sky's steps, the textures' loads) as a hundred trace lines.
if ! wait_for "the player's control and trace" 600 logged "player: the level's control is the player's" ||
   ! wait_for "the player's first trace" 600 frames_after 0 1 ||
   ! wait_for "the level's first frames" 600 frames_after 0 100; then
    echo "window_check: the player logs no trace" >&2
    exit 1
fi
window=$(xdotool search --sync --onlyvisible --pid "$program" 2> /dev/null | head -n 1 || true)
if [[ -z $window ]]; then
    echo "window_check: the program shows no window on the display" >&2
    exit 1
fi
shown=0
"$build/tools/window_grab" "$window" "$shots/window_start.png" > "$shots/window_start.png.txt" || shown=$?
cat "$shots/window_start.png.txt"
played=0
play "$window" || played=$?
kill -TERM "$program" 2> /dev/null || true
for _ in $(seq 100); do
    kill -0 "$program" 2> /dev/null || break
    sleep 0.1
done
apart=0
check_bodies_apart || apart=$?
if [[ $shown -ne 0 ]]; then
    echo "window_check: the program's window does not show the level (see $shots/window_start.png)" >&2
    exit 1
fi
if [[ $played -ne 0 ]]; then
    echo "window_check: the keys and the pointer did not drive the player in the window (log: $log)" >&2
    exit 1
fi
((apart == 0)) || exit 1
echo "window_check: the program's window shows the level through the player's eyes"
echo "window_check: Escape opens the pause page over the level, Down and Return open its options page, Escape closes both and the game runs on"
echo "window_check: L lights the lighter in the left hand and puts it out"
echo "window_check: the rifle in the hands fires and reloads and kills the armed soldier, which the kill zone reports, the demo zone straps the compass on the back of the hand, its bursts push the crate the level graph names and hears moving, the throw key throws a grenade that blows up, N puts the night vision on, which the level's trigger hears and whose lamp lights the view, G puts the gas mask on and off, Y shows the wrist timer with the clock and, with the mask on, the filter's seconds counting down until the glass fogs over the corners, T changes the mask's filter and clears the glass, H held takes the charger whose stroke on the left button raises the battery's voltage, W, A, S, D and the pointer walk and turn the player in the window, Q heals the player the hurt zone hurt with the medkit, E held takes a firearm off the floor, 2 and 1 switch the hands between the rifle and it, E at the trader opens the trade screen where the cursor follows the pointer and the keys sell, buy and trade in a firearm, E at the ammunition trader opens the exchange screen with its three groups, E at the stand turns it, the quiet zone puts the firearm in the hands away and gives it back, and W climbs the ladder"
