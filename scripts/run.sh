#!/usr/bin/env bash
# Installs what is missing, builds the program and its demo content in
# release mode, and runs it headless.
#
# Without arguments the program starts on the demo content and loads the
# demo level "000"; once the loader says the map is loaded and frames have
# run for a while, it is asked to terminate, as a person closing the window
# would, and must shut down cleanly (status 0) within a time limit. Then
# tools/demo_save runs the engine once more on the same content: it saves the
# demo level by console lines, loads the save back in place and reports
# whether every object came back as it was saved, then carries the player
# to the second demo level with "nextlevel"; tools/demo_walk walks a
# character over the level's step, ramp and wall and reports where each
# walk stopped, then draws, fires, aims and holsters the demo weapon and
# prints its state changes; tools/demo_listen listens to the level through
# SDL's "disk" audio driver and finds the player's steps and a rifle shot in
# the file it wrote (build/release/demo/listen_run/audio.raw; every stage
# plays into such a file of its own); tools/frame_capture writes the frame
# the level draws as build/release/demo/frame.png. Arguments are passed to the program instead
# (for example: -cfg my.cfg).
#
# At a desktop (DISPLAY set) the run ends with the program's window on the
# demo level, the level's player driven by the person (W, A, S, D and the
# mouse), until the window is closed; arguments start the program in a
# window there too. The checks above it run headless all the same. Without
# a display, or with VEDIROZ_HEADLESS=1 (CI, the tests), everything is
# headless and no window opens. With VEDIROZ_RUN_BUILT=1 the programs already
# built in VEDIROZ_RELEASE_DIR run as they are
# (scripts/tsan.sh runs its own build so).
#
# The demo run prints the program's start-up time ("initialization
# finished") and its peak resident memory through the level's first frames;
# with VEDIROZ_PEAK_RSS_LIMIT_MIB set (.ci/run sets it to the budget), a
# peak above that many MiB fails the run with a line naming both figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh"

build=$release_dir
if [[ -z ${VEDIROZ_RUN_BUILT:-} ]]; then
    configure_release
    build_in "$build" vediroz vfx_pack demo_content demo_save demo_walk demo_combat demo_devices demo_ai frame_capture \
        demo_net demo_net_level demo_listen
fi

# expect LOG FAILURE SHOWN [OPTIONS PATTERN]...: LOG holds every PATTERN
# (grep -q OPTIONS PATTERN); else the run fails saying FAILURE, with LOG's
# lines that contain SHOWN (none when SHOWN is empty).
expect() {
    local log=$1 failure=$2 shown=$3
    shift 3
    while (($# >= 2)); do
        if ! grep -q "$1" -- "$2" "$log"; then
            echo "run.sh: $failure" >&2
            [[ -z $shown ]] || grep -F -- "$shown" "$log" >&2 || true
            exit 1
        fi
        shift 2
    done
}

# The package index lies beside the executable ("@bundle/").
rm -rf "$build/demo"
mkdir -p "$build/demo"
# Everything the stages print is kept as well, so that the "!" lines of the
# whole run are held against the ones it is known to print (below).
transcript="$build/demo/transcript"
exec > >(tee "$transcript.out") 2> >(tee "$transcript.err" >&2)
"$build/tools/demo_content" "$build/demo/tree" "$build/src" | tee "$build/demo/content.log"
"$build/tools/vfx_pack" "$build/demo/tree" "$build/src"
# The device reads the shader caches as plain files beside the packages.
cp "$build"/demo/tree/shaders_*.ogl "$build/src/"

windowed=0
if [[ -n ${DISPLAY:-} && ${VEDIROZ_HEADLESS:-0} != 1 ]]; then
    windowed=1
fi
# Sound is heard without a sound card: SDL's "disk" driver writes what each
# stage plays into "audio.raw" of the stage's run folder (hear_in).
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk
hear_in() { export SDL_DISKAUDIOFILE="$1/audio.raw"; }
mkdir -p "$build/demo/run"
cd "$build/demo/run"
hear_in "$build/demo/run"
if [ $# -gt 0 ]; then
    if ((windowed)); then
        # In a window the desktop's sound device plays.
        unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
        SDL_VIDEODRIVER=x11 exec "$build/src/vediroz" "$@"
    fi
    exec "$build/src/vediroz" "$@"
fi

# The settings are saved on the way out in the user data folder, where the
# next start would find them first: the demo keeps a user data folder of its
# own, fresh for every run.
export XDG_DATA_HOME="$build/demo/data"
log="$build/demo/run/vediroz.log"
"$build/src/vediroz" -map 000 > >(tee "$log") 2>&1 &
program=$!
# The demo level loads, its frames run until the level's scripts have
# logged what they log at its start, then the program is asked to end and
# must do so cleanly (status 0). Every wait ends as soon as the log shows
# what it waits for; its limit is only there for a program that hangs, and
# is generous enough for a slow build (the race checker's) or machine (two
# processors, some five frames a second).
wait_limit=${VEDIROZ_RUN_WAIT_SECONDS:-600}
loaded='\* \[loader\] map loaded in'
# until_or_limit TEST: runs TEST every tenth of a second until it passes,
# the program ends or the limit passes; TEST's status.
until_or_limit() {
    local deadline=$((SECONDS + wait_limit))
    while ((SECONDS < deadline)); do
        "$@" && return 0
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    "$@"
}
map_loaded() { grep -q "$loaded" "$log" 2>/dev/null; }
if ! until_or_limit map_loaded; then
    echo "run.sh: the demo map did not load" >&2
    kill -KILL "$program" 2>/dev/null || true
    exit 1
fi
# The lines the level's scripts log after the load (checked below).
script_lines=('Path: 0' 'Signal: Vertex 0 - Vertex 1' 'Signal: demo - step' 'Signal: demo track - look'
    'demo: echo demo_logic' 'demo: echo demo_lamp' 'demo: signal heard' 'demo: over range' 'demo: in range'
    'demo: hints on' 'demo: colour done' 'demo: motion end' 'demo: motion played' 'demo: pulled'
    'demo: torch named demo_torch' 'demo: soldier weapon demo_soldier_b_ak74' 'demo: crate named demo_crate_1'
    'demo: crate resting' 'demo: crate rust' 'demo: crate texture back' 'demo: water risen' 'demo: achievement completed')
# The props' graph: the scale finished (its cover move, health cap and
# move to the camera wait for demo_combat's signals).
script_lines+=('demo: scaled')
all_logged() {
    local line
    for line in "${script_lines[@]}"; do
        sed -n "/$loaded/,\$p" "$log" | grep -F "$line" > /dev/null || return 1
    done
}
until_or_limit all_logged || true
# The peak so far (VmHWM, in KiB): the start-up and the level's first frames
# up to the last of the scripts' lines, the same point of the level on every
# run (a reading at a fixed time measured how many frames a loaded machine
# had drawn by then: each first use of a technique links its program).
peak_kib=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$program/status" 2>/dev/null || true)
kill -TERM "$program" 2>/dev/null || true
program_ended() { ! kill -0 "$program" 2>/dev/null; }
until_or_limit program_ended || true
if kill -0 "$program" 2>/dev/null; then
    echo "run.sh: the program did not end within ${wait_limit} seconds of the termination request" >&2
    kill -KILL "$program" 2>/dev/null || true
    exit 1
fi
wait "$program"
peak_mib=$(( ${peak_kib:-0} / 1024 ))
init_seconds=$(sed -n 's/^\* initialization finished in \([0-9.]*\) sec$/\1/p' "$log" | head -n 1)
echo "run.sh: initialization finished in ${init_seconds:-?} sec; peak RSS ${peak_mib} MiB"
# The renderer's start-up reports its seven loader steps in order, and the
# demo level's frames run in the game's presentation after the load.
steps=$(grep -oE '\* \[loader\] progress .* - (init_configuration|backend-init|color-anim|particles-load|stable-load|fonts-load|backend-start)$' "$log" | sed 's/.* - //' | tr '\n' ' ')
if [ "$steps" != "init_configuration backend-init color-anim particles-load stable-load fonts-load backend-start " ]; then
    echo "run.sh: the renderer's loader steps were \"$steps\"" >&2
    exit 1
fi
# The particle library reads the demo's particles file between those two
# steps and counts what the content writer wrote.
particles_line=$(sed -n 's/^demo_content: \(particles- .*\)$/* \1/p' "$build/demo/content.log")
if [[ -z $particles_line ]] || ! sed -n '/ - color-anim$/,/ - particles-load$/p' "$log" | grep -F -- "$particles_line" > /dev/null; then
    echo "run.sh: the particle library did not log \"$particles_line\" between the color-anim and particles-load steps" >&2
    grep -F -- '* particles-' "$log" >&2 || true
    exit 1
fi
if ! sed -n "/$loaded/,\$p" "$log" | grep -- '- first-frame$' > /dev/null; then
    echo "run.sh: no frame of the demo level was drawn after the map loaded" >&2
    exit 1
fi
# The demo level's render data: the prefetch list's crate is loaded ahead,
# the floor comes in as the level geometry and its one decal is made.
for line in '* 0 models inherited from previous level' '* 1 models will be preloaded' 'render-meshes' '* decals:'; do
    if ! grep -qF -- "$line" "$log"; then
        echo "run.sh: the demo level's render data did not log \"$line\"" >&2
        exit 1
    fi
done
# Every surface, bone and restrictor of the demo names a material of the
# game's library.
if grep -qE "cannot find engine material|Cannot find obstacle's step material" "$log"; then
    echo "run.sh: a demo surface names a material the game material library lacks" >&2
    exit 1
fi
if grep -qE "Can't find model file|Missing model: demo|has no geometry" "$log"; then
    echo "run.sh: a demo model or the demo level's geometry was not found" >&2
    exit 1
fi
# The demo level starts with the preset "demo_evening": its sky and clouds
# reach the renderer.
for line in "* skybox changed from '' to 'sky\\demo_clear'" "* clouds changed from '' to 'sky\\demo_clouds'"; do
    if ! grep -qF -- "$line" "$log"; then
        echo "run.sh: the demo environment did not log \"$line\"" >&2
        exit 1
    fi
done
# The demo body names the facial-animation actor of the demo language,
# which the level's load makes.
if ! grep -qF 'FX: Actor successfully created: demo_face / content\facefx.us\demo_face.facefx_ingame' "$log"; then
    echo "run.sh: the demo body's facial actor was not created" >&2
    exit 1
fi
# The sound manager reads the demo's sound metadata at start-up and makes
# its first-level cache of 64 MiB of decoded blocks.
for line in '* [sound] metadata file: ' '* [sound] metadata load: ' \
    '* [sound] cache: 65550 kb, 3171 entries, 21168 bytes per entry'; do
    if ! grep -qF -- "$line" "$log"; then
        echo "run.sh: the sound manager did not log \"$line\"" >&2
        exit 1
    fi
done
# The four sound I/O threads started before the map and run while the
# level loads (grep reads the whole range: a pipe closed early would fail
# the check under pipefail).
for n in 0 1 2 3; do
    if ! sed -n "1,/$loaded/p" "$log" | grep -F "* [sound] I/O thread audio-I$n runs" >/dev/null; then
        echo "run.sh: the sound I/O thread audio-I$n did not start" >&2
        exit 1
    fi
done
if ! grep -qF '* [sound] level load: 4 I/O threads run' "$log"; then
    echo "run.sh: the sound I/O threads did not run while the level loaded" >&2
    exit 1
fi
# The manager makes its voices at start-up.
if ! grep -qE '\* \[sound\] voices: [1-9]' "$log"; then
    echo "run.sh: the sound manager made no voices" >&2
    exit 1
fi
# The demo level's script runs from its level start through random blocks
# to a graph path action, which logs the route it signals; the demo
# effect's first step (a time tag of its walk) drives another, and so does
# the tag of the camera track the level starts with. Level start also echoes
# the names of the two script holders, whose end raises a signal that the
# lamp's graph echoes, and a velocity check sees the root walker move, then
# stand. The run-time references echo what they name at level start: the
# player's torch (after two turn-light actions flipped it through the
# reference), soldier B's active weapon and the crate "demo_crate_1" found
# by its name, whose velocity trigger reports it at rest.
for line in "${script_lines[@]}"; do
    if ! sed -n "/$loaded/,\$p" "$log" | grep -F "$line" > /dev/null; then
        echo "run.sh: the demo script did not log \"$line\" after the map loaded" >&2
        exit 1
    fi
done
# The looks logic blends the colour grading to the dusk cube, which the
# renderer loads, and its achievement, completed on the third "add", is
# kept by the offline platform service in the user data folder.
if ! sed -n "/$loaded/,\$p" "$log" | grep -F '* loading colorgrade: content\cc\demo_dusk' > /dev/null; then
    echo "run.sh: the renderer did not load the demo's dusk colour cube" >&2
    exit 1
fi
stats=$(find "$XDG_DATA_HOME" -path '*platform_service/stats.bin' 2> /dev/null | head -n 1)
if [ -z "$stats" ] || ! grep -aqF demo_border "$stats"; then
    echo "run.sh: the offline service did not store the achievement demo_border (${stats:-no stats.bin})" >&2
    exit 1
fi

# The demo tools wait for what they need by the engine's frames; this limit
# only ends one that hangs, generous enough for a slow machine. SDL makes
# timeout's SIGTERM a quit event the tools do not heed, so each timeout
# kills 10 s after it (-k 10).
tool_limit=${VEDIROZ_TOOL_LIMIT_SECONDS:-2400}

# The checks of demo_save, demo_walk and demo_combat read no pixels, so
# their frames draw a quarter of the window's pixels and leave the sun out:
# the person's configuration in the working folder, which the engine reads
# when the user data folder holds none (fresh for every run). The demo
# program and frame_capture draw as a player's start does.
write_check_config() {
    printf 'r_supersample 0.25\nr_sun 0\n' > user.cfg
}

# enter_stage NAME: the stage NAME runs from build/demo/NAME_run, with a
# fresh user data folder (build/demo/NAME_data), the checks' settings, and
# its sound played into its run folder.
enter_stage() {
    export XDG_DATA_HOME="$build/demo/$1_data"
    rm -rf "$XDG_DATA_HOME"
    mkdir -p "$build/demo/$1_run"
    cd "$build/demo/$1_run"
    hear_in "$build/demo/$1_run"
    write_check_config
}

# Benchmark mode: the demo level's benchmark track plays into the view
# until its end ends the run, which reports its frame times and quits.
export XDG_DATA_HOME="$build/demo/bench_data"
rm -rf "$XDG_DATA_HOME"
mkdir -p "$build/demo/bench_run"
cd "$build/demo/bench_run"
hear_in "$build/demo/bench_run"
bench_log="$build/demo/bench_run/vediroz.log"
benched=0
bench_results="$build/demo/bench_run/bench_results.txt"
rm -f "$bench_results"
timeout -k 10 "$tool_limit" "$build/src/vediroz" -benchmark 000 -bench_runs 1 -close_on_finish -output_file "$bench_results" > "$bench_log" 2>&1 || benched=$?
grep -F 'BENCH total time [' "$bench_log" || true
if [ "$benched" -ne 0 ] || ! grep -qF 'BENCH total time [' "$bench_log" || grep -qF '! BENCH: no camera track' "$bench_log"; then
    echo "run.sh: the benchmark run did not play its camera track to the end" >&2
    exit 1
fi
# The HUD's results screen writes the results file named by "-output_file"
# for the level's player (the demo level places one).
if [ ! -e "$bench_results" ]; then
    echo "run.sh: the benchmark wrote no results file" >&2
    exit 1
fi
cat "$bench_results"
if ! grep -qxF 'runs 1' "$bench_results"; then
    echo "run.sh: the benchmark's results file does not say \"runs 1\"" >&2
    exit 1
fi

# A save of the demo level and its load in place, with a user data folder of
# its own (the save file lands there).
export XDG_DATA_HOME="$build/demo/save_data"
rm -rf "$XDG_DATA_HOME"
mkdir -p "$build/demo/save_run"
cd "$build/demo/save_run"
hear_in "$build/demo/save_run"
write_check_config
save_log="$build/demo/save_run/demo_save.log"
saved=0
timeout -k 10 "$tool_limit" "$build/tools/demo_save" "$build/src" > "$save_log" || saved=$?
cat "$save_log"
if [ "$saved" -ne 0 ]; then
    echo "run.sh: the demo save did not load back as it was saved" >&2
    exit 1
fi
expect "$save_log" "objects of the demo save differ after the load" 'demo_save: every object' \
    -xF 'demo_save: every object equal after the load (0 differences)'
expect "$save_log" "the demo rifle's saved state did not come back" '' \
    -xF 'demo_save: the rifle came back with 25 loaded (chamber 1), a burst of 3 and 1 attachment(s)'
expect "$save_log" "the golden-loot rifle's saved ammunition kind did not come back" '' \
    -xF 'demo_save: the golden-loot rifle came back with _golden_ammo 0 (saved 0, its level data 3) and _is_noob_special_reload 1'
# The firearm the demo player held at the save is in its hands after the
# load, without a weapon key.
expect "$save_log" "the demo player's firearm was not in its hands after the load" '' \
    -xF 'demo_save: the firearm in the hands came back into them'
# The player inventory's wish (the hand item, the worn devices, the fast
# slot) is the same before the save and after the load: the firearm in the
# hands, the gas mask worn, the night vision worn and off, the knife's fast
# slot; after the load both devices are on the player again. The night
# vision's lamp lights at its dress end whatever the wish ("lit" with the
# phase worn and off): the device's rule and the inventory's disagree.
expect "$save_log" "the demo player did not put on its gas mask and night vision before the save" 'demo_save: the demo player wears' \
    -xF "demo_save: the demo player wears its gas mask (1, on) and night vision (4, on, lit), 'demo_pickup_ahead' back in the hands"
expect "$save_log" "the demo player's gas mask and night vision were not worn after the load" 'demo_save: after the load the gas mask' \
    -xF 'demo_save: after the load the gas mask is on and the night vision worn (phases 1 and 4)' \
    -xF 'demo_save: the demo player took its gas mask and night vision off'
targets=$(grep -c '^demo_save: inventory target ' "$save_log" || true)
distinct=$(grep '^demo_save: inventory target ' "$save_log" | sort -u | wc -l)
if [[ $targets != 2 || $distinct != 1 ]] || ! grep -qxF 'demo_save: inventory target 0 1 gasmask 1 nightvision 4 fast 0' "$save_log"; then
    echo "run.sh: the player inventory's target did not come back as saved" >&2
    grep -F 'demo_save: inventory target' "$save_log" >&2 || true
    exit 1
fi
# The air rifle lies over-pumped ("_pressure"), the crossbow holds a shot
# whose arrow has not left ("_fired_arrow"), the arrows lie at rest
# ("_missile_state").
expect "$save_log" "the demo's pneumatic weapons did not come back as saved" 'demo_save: the air rifle' \
    -E '^demo_save: the air rifle came back at pressure ([0-9.]+) \(saved \1, over-pumped above 2\), the crossbow with its fired arrow, the arrows in missile state 0$'
# The rifle's under-barrel shotgun keeps its shells ("noobe_ammo_loaded").
expect "$save_log" "the demo rifle's under-barrel shotgun did not keep its shells" 'demo_save: the rifle' \
    -xF "demo_save: the rifle's under-barrel shotgun came back with 3 shells loaded (saved 3, the template holds 2)"
# The overheating rifle lies warm ("temperature") beside the revolver.
expect "$save_log" "the demo's overheating rifle or revolver did not come back as saved" 'demo_save: the overheating rifle' \
    -E '^demo_save: the overheating rifle came back at temperature ([0-9.]+) \(saved \1, warm above 0\), the revolver with it$'
# The drum shotgun, loaded to half, keeps its chambers ("_shells"); the
# double-barrelled gun its grip ("ad_grip"); the dynamite launcher its
# fuse line ("line").
expect "$save_log" "the demo's shotguns or dynamite launcher did not come back as saved" 'demo_save: the drum shotgun' \
    -xF 'demo_save: the drum shotgun came back with its chambers 0x07 (saved 0x07), the double-barrelled gun with its grip, the dynamite launcher with its fuse line'
expect "$save_log" "the environment's blend did not come back with the load" '' \
    -F 'demo_save: the environment came back blending'
expect "$save_log" "the lock of the hall's cover 2 did not come back with the load" 'demo_save: the cover lock' \
    -F 'demo_save: the cover lock came back: cover 2 held 2 times by object 196'
expect "$save_log" "the simple NPC's built-in script did not come back with the load" "demo_save: the NPC's script" \
    -E "^demo_save: the NPC's script came back \(scr_idle_stand\) at part [0-9]+$"
expect "$save_log" "the next-level reset did not put the demo player's torch back on it" 'demo_save: nextlevel:' \
    -xF "demo_save: nextlevel: !G nextlevel: players' torch is not attached to player" \
    -xF 'demo_save: nextlevel: reset 2 then 1, the torch hangs from the player again'
expect "$save_log" "the level graph's player triggers did not hear the loaded player's torch and death" '' \
    -xF "demo_save: the loaded player's torch 'demo_torch' switched twice, the level graph heard 2" \
    -xF "demo_save: the player's death was heard by the level graph"
# A grenade the demo player threw lit is saved while it flies: it comes
# back flying with the time its fuse had left at the save, due on the timer
# queue, and explodes at its deadline out of the player's reach.
expect "$save_log" "the grenade saved in flight did not come back flying and explode on time" 'demo_save: the grenade' \
    -E '^demo_save: the grenade in flight came back flying, its fuse re-based \(([0-9]+) ms left, saved with \1\) and due on the timer queue, and exploded at its deadline out of the player.s reach$'
# The looks logic's pool is saved while it rises: after the load it rises
# on to its half metre and its end, due on the restored timer queue, fires.
expect "$save_log" "the looks' pool saved while it rose did not rise on and finish after the load" "demo_save: the looks' pool" \
    -xF "demo_save: the looks' pool rose on after the load: 0.50 m up, its end queued at the load, finish fired"
# "nextlevel" carries the demo player to the second demo level: the player
# save's reset puts the torch a script moved off it back on it, and the
# carried player takes the place of the yard's own.
expect "$save_log" "the demo handcar saved mid-track did not come back at its track position and speed" \
    'demo_save: the handcar' -xF 'demo_save: the handcar came back at its track position and speed'
expect "$save_log" "the demo handcar's go-to saved on its way did not arrive after the load" \
    'demo_save: the loaded handcar' -xF "demo_save: the loaded handcar's go-to arrived"
expect "$save_log" "the demo player was not carried to the second demo level as it left" 'demo_save: carried' \
    -xF "demo_save: carried: !G nextlevel: players' torch is not attached to player" \
    -xF "demo_save: carried to 'l02_demo_yard': the demo player stands where 'yard_player' stood, its torch on it, the firearm in its hands"
# The level graph's session blocks: a crate held in the air by "set
# physics props" falls once "kinematic" 2 reaches it, a cut scene's skip
# key (E, bound to "use") fires "skipped" once and gives the input back,
# and a quick-save block's save is loaded by a quick-load block.
expect "$save_log" "the demo's hovering crate was not held in the air or did not fall" 'demo_save: the hovering crate' \
    -E '^demo_save: the hovering crate hung at 2\.[0-9]+ m \(kinematic\) and fell once dynamic \((0|-)?[0-9.]+ m\)$'
expect "$save_log" "the demo cut scene's skip key did not fire 'skipped' once and give the input back" \
    'demo_save: the cut scene' -xF "demo_save: the cut scene's skip key fired 'skipped' once and gave the input back"
expect "$save_log" "the level graph's quick save was not loaded by its quick-load block" 'demo_save: the quick' \
    -xF 'demo_save: quick save demo_quick loaded'

# A character walked over the demo level's step, ramp and wall: each walk
# must stop where it should, with a fresh user data folder again.
export XDG_DATA_HOME="$build/demo/walk_data"
rm -rf "$XDG_DATA_HOME"
mkdir -p "$build/demo/walk_run"
cd "$build/demo/walk_run"
hear_in "$build/demo/walk_run"
write_check_config
walk_log="$build/demo/walk_run/demo_walk.log"
walked=0
timeout -k 10 "$tool_limit" "$build/tools/demo_walk" "$build/src" > "$walk_log" || walked=$?
cat "$walk_log"
expect "$walk_log" 'the demo walk'"'"'s floor is not of the material "concrete"' 'demo_walk: floor:' \
    -E '^demo_walk: floor: .* \(concrete\)$'
# The player walks into the walk zone by its commands: the level's player
# trigger of one reaction echoes once, its NPC trigger never.
expect "$walk_log" 'the demo player did not move as its commands said' 'demo_walk: player:' \
    -F 'demo_walk: player: walked, ran, sprinted, jumped and crouched by its commands'
expect "$walk_log" "the demo walk's zone triggers did not answer as they should" 'demo_walk: zone:' \
    -F "demo_walk: zone: 'demo_walk_zone' entered 1 time(s), its NPC trigger 0 time(s)"
# The player took one hit of 0.5 through the registry's hit queue: its
# health fell and the line names its health band.
expect "$walk_log" 'the demo player did not take its hit' 'demo_walk: hit:' \
    -E "^demo_walk: hit: 'demo_player' health [0-9.]+ -> [0-9.]+, band -?[0-9]+$" \
    -xF "demo_walk: hit: the player took the hit from the registry's queue"
# Turned towards the hall's west wall 14 m away, the player's crosshair ray
# met it: the distance the crosshair shows.
expect "$walk_log" "the demo player's crosshair ray did not meet the wall ahead" 'demo_walk: crosshair:' \
    -E '^demo_walk: crosshair: a hit at 1[34]\.[0-9]+ m, no target, no enemy under it$' \
    -xF "demo_walk: crosshair: the player's ray met the hall's wall ahead"
# The crosshair over the enemy body 4 m ahead: alive it is the target and
# shows the enemy look; dead, no target and the default look.
expect "$walk_log" "the demo player's crosshair did not tell the live enemy from the dead one" 'demo_walk: crosshair:' \
    -E "^demo_walk: crosshair: the live enemy: target 'demo_enemy', the enemy look at [0-9]+\.[0-9]+ m$" \
    -E '^demo_walk: crosshair: the dead enemy: no target, the default look at ' \
    -xF "demo_walk: crosshair: a live enemy shows the enemy look, a dead one none"
# Placed before two firearms, the player's pickup chose the one straight
# ahead over the one 40 degrees off; a short use sent mode 2, a held use
# mode 3, which took the other firearm into the player's hands.
expect "$walk_log" 'the demo player did not choose, use and take the firearms in front of it' 'demo_walk: use:' \
    -xF "demo_walk: use: nearest item 'demo_pickup_ahead', turned 40 degrees: 'demo_pickup_side'" \
    -xF "demo_walk: use: short use sent mode 2 x1, held use sent mode 3 x1" \
    -E "^demo_walk: use: weapon taken 'demo_pickup_side' into slot (1|2|16), in the hands$"
# Before the crate the level graph made useful at level start, the
# player's pickup choice names it.
expect "$walk_log" 'the demo player'"'"'s pickup choice did not name the takeable crate' 'demo_walk: use:' \
    -xF "demo_walk: use: the pickup choice names 'demo_prop_takeable', which the level graph made takeable"
# Turned 40 degrees the other way, a short use took the box there whole;
# the firearm taken is in the hands (carrying place 0), the rifle held
# before it carried (place 1).
expect "$walk_log" 'the demo player did not take the box by use and carry both firearms' 'demo_walk: take:' \
    -xF "demo_walk: take: nearest item 'demo_pickup_box', the short use took it: in the inventory, 20 cartridges" \
    -xF "demo_walk: take: 'demo_pickup_side' at carrying place 0 (hands), 'demo_carried_ak74' at 1 (carried)" \
    -xF "demo_walk: take: the player took the box by use and carries both firearms"
# Holding that firearm, the player faced the pillar 1 m ahead, its edge
# 0.3 m to the right: the side probes found the edge and the lean began.
expect "$walk_log" "the demo player did not lean at the pillar's edge" 'demo_walk: lean:' \
    -E '^demo_walk: lean: a weapon in the hands, the pillar.s edge found, wall at [01]\.[0-9]+ m, lean state [12] after [0-9]+ frame\(s\)$' \
    -xF "demo_walk: lean: the player leans at the pillar's edge"
# The player's torch key lit the demo torch, whose light then shone from the
# player's eye, and put it out again.
expect "$walk_log" "the demo player's torch key did not light its torch from the eye" 'demo_walk: torch:' \
    -xF "demo_walk: torch: the torch key lit the player's torch, its light shone from the eye, and it went out"
expect "$walk_log" 'the demo walk did not end where it should' '' -F 'demo_walk: every leg ended where it should'
# Then the walker drew, fired, aimed and holstered the demo weapon: the
# shot enters e_fire and returns to idle, the aim ends in e_aim once its
# motion has played.
for change in 'e_showing -> e_idle' 'e_idle -> e_fire' 'e_fire -> e_idle' 'e_aiming -> e_aim' \
              'e_aiming_out -> e_idle' 'e_hiding -> 14'; do
    expect "$walk_log" "the demo weapon did not change \"$change\"" 'demo_walk: weapon:' -F "demo_walk: weapon: $change"
done
if ! grep -qF 'demo_walk: the weapon answered fire and aim' "$walk_log"; then
    echo "run.sh: the demo weapon did not answer fire and aim" >&2
    exit 1
fi
# The player walked into the demo rat for two seconds: the rat, which never
# pushes the player, was not pushed either.
expect "$walk_log" "the demo rat gave way to the player" 'demo_walk: the rat' \
    -xF 'demo_walk: the rat stayed (moved 0.00 m)'
# The soldier walked its cover path into the nearer of its two covers and
# held it; soldier B was refused it until the soldier's reservation ended.
expect "$walk_log" "the demo soldier did not take the nearer cover" 'demo_walk: soldier:' \
    -xE '^demo_walk: soldier: in cover [0-9]+$' \
    -xF 'demo_walk: soldier: soldier B was refused the cover until its reservation ended'
expect "$walk_log" "the demo soldier did not look at the player walking by, or at the crate of its set interest" \
    'demo_walk: soldier:' -E '^demo_walk: soldier: looked at the player \(head up to ' \
    -xF "demo_walk: soldier: looked at the crate for its interest's 1500 ms: yes, not after: yes"
# Its graph held the look's head, eye and aim angles in degrees.
expect "$walk_log" "the demo soldier's graph did not follow its look in degrees" 'demo_walk: soldier:' \
    -xE "^demo_walk: soldier: the graph's head, eye and aim angles followed the look in degrees \(head yaw up to [0-9]+\)$"
# With the player standing before it, the soldier's box pick met the
# player, and a melee attack of its class ran its graph's start and stop.
expect "$walk_log" "the demo soldier did not strike the player standing before it" 'demo_walk: soldier:' \
    -xF 'demo_walk: soldier: melee attack'
# Every sound of the walk (the steps, the rifle's shots) became an emitter,
# and the audible ones took the disk driver's device's voices.
expect "$walk_log" "the demo walk's sounds did not play through the sound manager's emitters" 'demo_walk: sound:' \
    -E '^demo_walk: sound: [1-9][0-9]* sounds played through emitters, [1-9][0-9]* on voices$'
# The class registry made the level's ammunition box and firearm from the
# demo configuration's records; the rifle's flags cloned its scope, and the
# abzac's its laser sight, from the level's templates.
for listed in 'demo_walk: ammo: demo_ammo holds 30 of 100' \
              'demo_walk: firearm: demo_abzac (WEAPON_ABZAC) loaded 0 of 30' \
              'demo_walk: rifle carries demo_scope at pt_scope' \
              'demo_walk: abzac carries demo_laser at pt_laser' \
              'demo_walk: rifle: e_idle -> e_aiming' \
              'demo_walk: rifle: e_idle -> e_reload_empty' \
              'demo_walk: the rifle answered aim and reload'; do
    expect "$walk_log" "the demo walk did not list \"$listed\"" '' -xF "$listed"
done
# The rifle, loaded from a box of its own, fired a burst of 3 or 4 and
# was loaded again from the box.
expect "$walk_log" "the demo rifle's burst and reload did not count as they should" 'demo_walk: rifle' \
    -xF 'demo_walk: rifle loaded: 30 (chamber 1), its box 30 of 60' \
    -xE 'demo_walk: rifle burst: ([34]) shots of a burst of \1, loaded 2[67] of 30' \
    -xE 'demo_walk: rifle reload: loaded 3[01] \(chamber 1\), its box 2[5-7] of 60'
# Holding the reload key switched the 5.45 rifle to golden cartridges,
# filled from the golden box.
expect "$walk_log" "the demo rifle did not switch to golden cartridges on the held reload key" 'demo_walk: rifle ammunition' \
    -xE 'demo_walk: rifle ammunition: normal -> golden \(kind 3\), loaded 3[01], the golden box [0-9]+ of 40'
# The simple NPC in the hall thought on its own schedule with nothing to
# do, then ran the short script handed to it and went back to doing
# nothing; given a second script, it saw the player walk into its view
# (its enemy then), and its feel position followed the player for 500 to
# 999 ms once the player stepped out of sight (demo_walk checks the span).
expect "$walk_log" "the demo's simple NPC did not think as it should" 'demo_walk: simple npc:' \
    -xE '^demo_walk: simple npc: do_nothing after [0-9]+ heavy updates$' \
    -xE '^demo_walk: simple npc: its script ran [0-9]+ ms, then do_nothing$' \
    -xF 'demo_walk: simple npc: its script ran part by part (3 parts)'
expect "$walk_log" "the demo's simple NPC did not see the player walk into its view" 'demo_walk: simple npc:' \
    -xF 'demo_walk: simple npc: sees the player' \
    -xE '^demo_walk: simple npc: the feel position followed the player [0-9]+ ms out of sight, then stayed$'
# Put into the demo zone and back, the simple NPC is heard by the zone's
# player-and-NPC trigger: "NPC Enter" echoes "demo: npc entered" once, then
# "NPC Leave" once, its player outputs silent. A hit of the rifle's class
# from the player fires the hit trigger on the NPC once.
expect "$walk_log" "the demo zone's NPC trigger did not hear the simple NPC enter and leave" 'demo_walk: npc zone:' \
    -xF "demo_walk: npc zone: 'demo_simple' entered the demo zone 1 time(s), left it 1 time(s); the player's outputs 0 time(s)"
expect "$walk_log" "the simple NPC's hit trigger did not hear the rifle's hit" 'demo_walk: npc hit:' \
    -xF "demo_walk: npc hit: the player's rifle hit on 'demo_simple' fired its hit trigger 1 time(s)"
# The player, before the statue, is offered its use trigger's "take", and
# the use key's press echoes "demo: used" once, its release the end.
expect "$walk_log" 'the demo statue'"'"'s use trigger did not echo "demo: used" for the use key' 'demo_walk: use:' \
    -xF "demo_walk: use: the player's use chose 'demo_statue' offering 'take'" \
    -xF "demo_walk: use: pressed: 'demo: used' 1 time(s), 'demo: use ended' 0 time(s); released: 1, 1"
# The player uses the demo handcar, which seats it through the hand driver
# mode; it pumps with the strafe keys, brakes with jump and rides to the
# track's end: the driver mode echoed "demo: handcar tuk" at the rail joints
# and "demo: handcar track end", and the speed fell while it braked. The
# go-to the level started drove it to its end marker: "demo: handcar
# approached" as it passed, "demo: handcar arrived" once at rest; the pump
# check at each stroke echoed "demo: pumping medi" as the pump rose through
# its middle band.
expect "$walk_log" "the demo handcar's ride did not go as it should" 'demo_walk: handcar:' \
    -E '^demo_walk: handcar: before braking: track position [0-9.]+, speed [0-9.]+$' \
    -xF 'demo_walk: handcar: the speed fell while braking' \
    -xE 'demo_walk: handcar: [1-9][0-9]* rail joint\(s\), [1-9][0-9]* track end\(s\)' \
    -xE 'demo_walk: handcar: approached its end marker 1 time\(s\), arrived 1 time\(s\), pumped in the middle band at [1-9][0-9]* stroke\(s\)'
# The player uses the demo stand: its graph attaches and mounts the player,
# echoes "demo: station in control" once the hands are shown and it moved
# on, turns the stand left for 300 ms at 30 degrees a second (9 degrees,
# and up to a long frame's turn more: it stops in the first update after
# the delay; up to a frame's less: the frame it starts in may go uncounted,
# which demo_walk judges against its longest frame) and lets it go ("demo:
# station free").
expect "$walk_log" "the demo stand's graph did not mount the player, turn the stand and let it go" \
    'demo_walk: station:' \
    -xE "demo_walk: station: 'demo: station in control' 1 time\(s\), the stand turned ([2-9]|1[0-4])\.[0-9] degrees left, 'demo: station free' 1 time\(s\), the player let go"
# The player climbs the demo ladder by the forward key to its top exit over
# the ramp, then gets on again at the top and climbs down off it.
expect "$walk_log" "the demo ladder's climb did not go as it should" 'ladder' \
    -xE "demo_walk: the ladder's top exit after [1-9][0-9]* updates" \
    -E '^demo_walk: ladder: got on at the top and off at the bottom'
# The weapon keys of the demo's control presets: 1 the secondary weapon's
# slot, 2 the first primary's, Q (the next weapon) from slot 2 slot 1 again.
expect "$walk_log" "the demo player's weapon keys did not switch its firearms" 'demo_walk: keys:' \
    -xF 'demo_walk: keys: 1 -> slot 1, 2 -> slot 2, Q -> slot 1'
# The switch of 2 goes a step at a time: the firearm's put-away motion, then
# the next one's show motion.
expect "$walk_log" "the demo player's hands did not switch a step at a time" 'demo_walk: hands:' \
    -xF 'demo_walk: hands: 1 shown -> 1 putting away -> 2 showing -> 2 shown'
# Its three weapon slots full, the player swaps the rifle in its hands for
# the one by the crates by a held use: the old one lands where the new one
# lay, the new one ends in the hands. Then it walks through the quiet zone,
# whose civil-mode block puts the rifle away and, once out, gives it back;
# the block's output echoes each step once.
expect "$walk_log" "the demo player did not swap its rifle for the one by the crates" 'demo_walk: swap:' \
    -xF 'demo_walk: swap: the rifle in the hands went where the new one lay and the new one is in the hands'
expect "$walk_log" "the quiet zone's civil mode did not put the rifle away and give it back" 'demo_walk: quiet:' \
    -xF "demo_walk: quiet: 'demo: civil on' x1, 'demo: civil off' x1" \
    -xF 'demo_walk: quiet: the civil mode put the rifle away in the quiet zone and gave it back after'
# At the weapon trade screen the player's bar shows its firearms with their
# models; "sell" on the second, confirmed, pays its trade-in value, the
# level hears menu event 48 and the slot empties once the bar's timer calls
# ran; the sales go on down to the last weapon, which cannot be sold.
expect "$walk_log" "the player's weapon bar did not sell the demo player's rifles" 'demo_walk: trade:' \
    -E '^demo_walk: trade: slot 2 shows [a-z_0-9]+ \(model\), loaded [0-9]+, carried [0-9]+$' \
    -E '^demo_walk: trade: sold [a-z_0-9]+ of slot 2 for [1-9][0-9]* \([0-9]+ at [0-9.]+\), money [0-9]+ -> [0-9]+, menu event 48 heard, the slot empty once the timer calls ran$' \
    -E '^demo_walk: trade: the last weapon [a-z_0-9]+ cannot be sold$'
# Then at the demo trader (E opens the screen through its trade trigger):
# the trader's rifle bought into the freed slot through the question, the
# first weapon traded in for it through the change bar's; the trader's
# graph echoes "trade start" as a bar of the trader's opens, each deal's
# "success" and each bar's "trade finish".
expect "$walk_log" "the demo trader's table, storage and customisation stand are not the screen's" 'demo_trade: at' \
    -xF 'demo_trade: at the trader: 3 offers, storage demo_trade_storage, customisation point demo_trade_stand'
expect "$walk_log" "the demo trader did not sell the player a weapon and take one in" 'demo_trade:' \
    -E '^demo_trade: bought [a-z_0-9]+ for [1-9][0-9]*, money [0-9]+$' \
    -E '^demo_trade: traded [a-z_0-9]+ for [a-z_0-9]+, money [0-9]+$' \
    -E "^demo_trade: Escape closed the screen; 'demo: trade start' x[1-9][0-9]*, 'demo: trade success' x2, 'demo: trade finish' x2$"
# Last, at the deal stall across the hall (E opens its screen through the
# stall's trade trigger; the rifle is chosen as the screen's bar would):
# the graph's deal takes its 500 less the 300 the revolver traded in
# before is worth, its purge lays the revolver on the stall's table and its
# take hands the rifle over, whose "finish" echoes "demo: bought".
expect "$walk_log" "the deal stall's graph did not sell the player its rifle for the revolver" 'demo_deal:' \
    -E "^demo_deal: bought demo_deal_rifle for 200 \(500 less 300 for [a-z_0-9]+\), money [0-9]+ -> [0-9]+, slot (2|16) holds demo_deal_rifle, [a-z_0-9]+ lies on demo_stall_table; 'demo: bought' x1$"
# Then at the ammunition trader south of the weapon trader (E opens its
# trade trigger in exchange mode): the exchange screen shows the three goods
# groups of its table's box, grenade, medkit and filter; Return opens the
# ammunition bar, Escape goes back to the groups, Escape again closes.
expect "$walk_log" "the ammunition trader did not open the exchange screen with three groups" 'demo_trade: exchange' \
    -xF 'demo_trade: exchange groups 3' \
    -xF 'demo_trade: exchange: Escape in the ammunition bar went back to the groups, Escape in the groups closed the screen'
# The grenade launcher, loaded by its reload cycle from a carrier of three
# grenades, fired one: the throw went to the network core's queue and was
# applied at the next serial step.
expect "$walk_log" "the demo launcher's load, shot or throw went wrong" 'demo_walk: medved' \
    -xE 'demo_walk: medved loaded [12] of 2 by its reload, [12] grenades left' \
    -xE 'demo_walk: medved fired: the throw is queued, the grenade stamped WEAPON_(NOOB_LAUNCHER|MEDVED), launch timer \+1[0-9]{2} ms' \
    -xE 'demo_walk: medved grenade: thrown at the serial step \(state 70\), fuse [0-9]+ ms'
# Every step of the walk is checked above; the tool's own verdict covers
# the ones whose lines only say what went wrong.
if [ "$walked" -ne 0 ]; then
    echo "run.sh: demo_walk ended with $walked (its lines above say which step)" >&2
    exit 1
fi

# The demo level loads its navigation map: a shape for each of the type
# tables' two inner shape types, the crate and the door's connection; a
# guard stands on the mesh and a scripted crate turns its path to the door
# from the next frame on. The hall's covers load with the level, and a
# locker holds cover 2, then keeps others out for its reuse delay. At the
# level's start the simple NPC turns to face the player through its
# locomotion driver. The level's squad, its two guards joined by their
# level data, shares the shot one of them heard; the guard the player's
# bullet hits feels it, and once a second kills it the mate that sees it
# records its corpse. A squad cannot close the crate's obstacle while one of
# its members stands in it. Two guards who see the player take covers 2 and
# 3 through the tactical manager's one search a frame; the cover links join
# cover 0 to cover 3 along the row, and the door joins the hall to the side
# room until the guards' squad closes it. Last the simple NPC takes cover 2
# as a cover goal and walks its route there, frame by frame, until the
# path is completed, braking before the crate's corner and turning within
# its turning speed; then the level's graph sends it to the marker by the
# crates (its goto-target block's "success") and walks it over its three patrol
# points, standing at each for the point's wait, until the path's end
# echoes "demo: patrol done" and it faces the last point's way; then it
# walks into cover 0 and jumps along the row's cover links to cover 3,
# holding both covers of each jump, and each cover it left stays closed
# for its reuse delay. Last the level's graph reloads soldier B's rifle, puts him before the crates and
# opens fire in bursts, an ammo-spend trigger echoing "demo: ammo low" as
# the magazine runs down; cease fire, and a set-enemy block names the
# player his enemy.
export XDG_DATA_HOME="$build/demo/ai_data"
rm -rf "$XDG_DATA_HOME"
mkdir -p "$build/demo/ai_run"
cd "$build/demo/ai_run"
hear_in "$build/demo/ai_run"
write_check_config
ai_log="$build/demo/ai_run/demo_ai.log"
thought=0
timeout -k 10 "$tool_limit" "$build/tools/demo_ai" "$build/src" > "$ai_log" || thought=$?
cat "$ai_log"
expect "$ai_log" "the demo level's navigation graph is not whole" 'demo_ai:' \
    -xF 'demo_ai: the guard turned to face the player' \
    -xF 'demo_ai: the navigation graph holds the hall: 2 shapes, 1 obstacle, 1 connection' \
    -xF 'demo_ai: the guard stands on the mesh in region 0 and the path to the door goes round the crate' \
    -xE "demo_ai: the player's vision tracks [1-9][0-9]* objects in view" \
    -xF 'demo_ai: vision passes this frame: 1 frustum, 2 ray' \
    -xF 'demo_ai: the hall has 7 covers in 1 group with 4 links; cover 2 is held' \
    -xF 'demo_ai: another locker is refused cover 2 until its 3000 ms have passed' \
    -xF 'demo_ai: demo_squad heard the shot and both guards know where the player is' \
    -xF 'demo_ai: the guard felt the hit; its squad mate found the body' \
    -xF 'demo_ai: demo_squad cannot close the crate'"'"'s obstacle while a member stands in it' \
    -xF 'demo_ai: the guards chose covers 2 and 3' \
    -xF 'demo_ai: the cover-link path from cover 0 to cover 3 runs through covers 1 and 2' \
    -xF 'demo_ai: the hall reaches the side room through the door until the squad closes it' \
    -xE "demo_ai: the guard's route to the door has [1-9][0-9]* waypoints and goes round the crate" \
    -xF 'demo_ai: the guard walked to cover 2 and stands in it' \
    -xE "^demo_ai: the guard's walk to cover 2 took [0-9]+\.[0-9] s at most [0-9]\.[0-9]{2} m/s$" \
    -xF "demo_ai: the guard slowed before the crate's corner and never turned faster than it can" \
    -xF 'demo_ai: the goto-target block sent the guard to the marker by the crates (success)' \
    -xF 'demo_ai: the guard walked its patrol (demo: patrol done), waited at each point and stands at the last one facing its way' \
    -xF 'demo_ai: the guard jumped along the cover chain 0, 1, 2, 3, each pair held while it jumped, the covers it left closed for 1500 ms' \
    -xE '^demo_ai: open fire: bursts ([2-9]|[1-9][0-9]+) of [0-9]+-[0-9]+ shots, .*reloaded yes.*' \
    -xE "^demo_ai: the ammo-spend trigger echoed 'demo: ammo low' \([1-9][0-9]* times\)$" \
    -xF 'demo_ai: the set-enemy block finished and demo_soldier_b holds the player as its enemy'
# The soldier's fight from the human combat cover: the walk there, the
# entry (reloading his empty rifle), an attack that fires, the idle once
# the player has gone, a lookout while he is away and an attack when he is
# back.
expect "$ai_log" 'the soldier did not fight from the demo cover' 'demo_ai: cover:' \
    -xF 'demo_ai: cover: goto_cover, enter_reload, attack, idle, lookout, attack' \
    -xE '^demo_ai: cover: saved holding cover 1 \(pose [0-5], [a-z_]+ at part [0-9]+\) and loaded back holding it the same$'
# Soldier B's combat cover, found on the task pool and committed by his brain.
expect "$ai_log" 'soldier b found no combat cover by the threaded search' "demo_ai: demo_soldier_b's cover search" \
    -xE "^demo_ai: demo_soldier_b's cover search ran on the task pool and committed cover [0-3]$"
# The level graph's follow block: soldier A runs after the player and its
# two echoes come once each; pushed by the player, it steps aside.
expect "$ai_log" 'soldier a did not follow the demo player as the follow block said' 'demo_ai: follow:' \
    -xF 'demo_ai: follow: soldier A ran after the player 20 m away and back' \
    -xF 'demo_ai: follow: the graph echoed "demo: leader far" 1 time(s), "demo: leader near" 1 time(s)' \
    -xF 'demo_ai: follow: pushed by the player, soldier A stepped aside'
# The side room's search squad hears the player's shot from the room's
# far corner and, not finding him, searches there: one leads from the start
# cover to the end cover, the other trails it; the level graph's
# alert-search trigger echoes the search's start and, when it times out,
# its end.
expect "$ai_log" 'the side room'"'"'s squad did not search for the lost player as leader and follower' 'demo_ai: search:' \
    -xE '^demo_ai: search: demo_searcher_[ab] led from the start cover to the end cover, demo_searcher_[ab] trailed it as its follower$' \
    -xE '^demo_ai: search: the graph echoed "demo: search begins" [1-9][0-9]* time\(s\), "demo: search ends" [1-9][0-9]* time\(s\)$'
# The step guard walks to cover 2 in planned steps: its graph hands the
# walk to the step-planned motor and back, each step lands on the route
# with the feet alternating, and it stops at the cover facing its stop.
expect "$ai_log" 'the step guard did not step to cover 2' 'demo_ai: the step walk' \
    -xE '^demo_ai: the guard stepped to cover 2 in [1-9][0-9]* steps$'
# In the middle of a step: on a parent its root motion neither reads nor
# moves it, and its step motor's record saved and loaded keeps the step's
# targets; at the cover it plays the soldier's cover motion by name.
expect "$ai_log" 'the step guard on a parent moved' 'demo_ai: the step guard on a parent:' \
    -x 'demo_ai: the step guard on a parent moved by no root motion'
expect "$ai_log" 'the step guard lost its step over a save' "demo_ai: the step guard's saved step" \
    -x "demo_ai: the step guard's step went on to the same targets after its motor's record was saved and loaded"
expect "$ai_log" 'the step guard did not play its cover motion' "demo_ai: the step guard's cover motion" \
    -x 'demo_ai: the step guard played its cover motion by name'
if [ "$thought" -ne 0 ]; then
    echo "run.sh: demo_ai ended with $thought (its lines above say which step)" >&2
    exit 1
fi

# A burst from where the player stands hits every crate of the demo row
# through the level's bullet server.
check_demo_combat() {
    enter_stage combat
    local combat_log="$build/demo/combat_run/demo_combat.log" fired=0
    timeout -k 10 "$tool_limit" "$build/tools/demo_combat" "$build/src" > "$combat_log" || fired=$?
    cat "$combat_log"
    if [ "$fired" -ne 0 ] || ! grep -qxF 'demo_combat: the burst hit the crates' "$combat_log"; then
        echo "run.sh: the demo burst did not hit the crates" >&2
        exit 1
    fi
    # Soldier B plays its gesture, the logic graph's play-motion block on it
    # with switch bit 0, through its brain's locomotion layer, and stands up
    # again when the block is deactivated.
    # The logic graph's is-fire trigger hears the player's grenade blasts,
    # its low-ammunition trigger the shotguns' shots from a magazine at or
    # below its low mark.
    expect "$combat_log" "the graph's weapon triggers did not hear the player's throws and shots" "demo_combat: the player's throws" \
        -E "^demo_combat: the player's throws and shots echoed 'demo: player fired' x[1-9][0-9]* and 'demo: low ammo' x[1-9][0-9]*$"
    expect "$combat_log" 'soldier B did not play its gesture through its locomotion layer' 'demo_combat: demo_soldier_b' \
        -E "^demo_combat: demo_soldier_b played its gesture 'hit' on 'upper' through its locomotion layer, which held its end after [0-9]+ frames and faded on 'deactivate'$"
    # Soldier B's round by the far wall: its steps on the hall's floor, each
    # sounding the floor's step, and the mark its script hung on its head.
    expect "$combat_log" 'soldier B did not step on its round with the floor'"'"'s sounds' 'demo_combat: demo_soldier_b stepped' \
        -E '^demo_combat: demo_soldier_b stepped [1-9][0-9]* times on concrete, [1-9][0-9]* step sounds started, walked [0-9.]+ m$'
    expect "$combat_log" 'the particles block did not hang its effect on soldier B'"'"'s head' 'demo_combat: demo_soldier_b carries' \
        -xF 'demo_combat: demo_soldier_b carries 1 script particles, the first on its locator loc_head'
    # The soldier's death, by the player's rifle, reaches the level's
    # kill-zone trigger once.
    expect "$combat_log" 'the kill zone did not report the soldier'"'"'s death once' 'demo_combat: the kill zone' \
        -E '^demo_combat: the kill zone reported the soldier.s death once: killer (in|out)side, victim (in|out)side$'
    # The simple NPC shot dead by the player, both inside the demo zone.
    expect "$combat_log" 'the simple NPC was not killed inside the demo zone, or the kill zone did not say so once' \
        'demo_combat: ' -E '^demo_combat: inside the demo zone the player.s rifle killed the simple NPC' \
        -F 'demo_combat: the kill zone reported the simple NPC'"'"'s death once: killer inside, victim inside'
    # The level graph's falling threshold of 0.5 on the simple NPC echoed on
    # the shot that crossed it, once.
    # The player's shot pushes "demo_crate_1", whose velocity trigger in
    # the level graph hears it move and come to rest; the graph's signals
    # put a crate at the view camera's pose, send the simple NPC to the
    # nearer cover and cap its health, which the rifle's hits do not pass
    # until the cap is lifted.
    expect "$combat_log" "the player's shot did not push the named crate or its velocity trigger did not hear it" \
        "demo_combat: " -xF "demo_combat: the player's shot pushed 'demo_crate_1' and the level graph echoed 'demo: crate moving', then 'demo: crate resting'"
    expect "$combat_log" "the level graph did not put the crate at the view camera" "demo_combat: " \
        -xF "demo_combat: the level graph put 'demo_prop_viewed' at the view camera's pose ('demo: crate at the view')"
    expect "$combat_log" "the level graph did not send the simple NPC to its cover or cap its health" "demo_combat: " \
        -xF "demo_combat: the level graph sent the simple NPC to cover 0 ('demo: moved to cover')" \
        -xF "demo_combat: the level graph capped the simple NPC's health at 50 ('demo: capped'): alive at 50 after 5 of the player's hits, then 'demo: cap lifted'"
    expect "$combat_log" "the simple NPC's health threshold did not echo once" "demo_combat: the simple NPC's threshold" \
        -xF "demo_combat: the simple NPC's threshold echoed 'demo: simple NPC at half health' x1"
    # Soldier B's brain turns to danger in its fight: its mental-state
    # trigger's queued signal reaches the graph's echo. The watchmen's hunt
    # before it is long enough, on a loaded machine, for B to calm down
    # once after the shots it heard and turn to danger again.
    expect "$combat_log" "soldier B's mental-state trigger did not echo once or twice" "demo_combat: demo_soldier_b's mental-state" \
        -xE "demo_combat: demo_soldier_b's mental-state trigger echoed 'demo: soldier b is alert' x[12]"
    expect "$combat_log" "soldier B hit beyond the crates did not run to a cover and fire from it" 'demo_combat: demo_soldier_b' \
        -E '^demo_combat: demo_soldier_b took cover [0-3] and fired from it$'
    # The firearm's own burst past the view flashes its muzzle light and the
    # level draws its bullets' tracers.
    expect "$combat_log" 'the demo burst did not flash or show tracers' '' \
        -xF 'demo_combat: the burst flashed and showed tracers'
    # The placed explosion beside the crates reaches something.
    expect "$combat_log" 'the demo blast hit nothing' '' -E '^demo_combat: the blast hit [1-9][0-9]* objects$'
    # The player's hand grenade, thrown from a fixed spot, explodes where it
    # lands and reaches what lies round it; its remote charge sticks and is
    # set off by the slot's special use.
    expect "$combat_log" 'the demo grenade did not explode or reached nothing' 'demo_combat: the grenade' \
        -E '^demo_combat: the grenade exploded and hit [1-9][0-9]* objects$'
    expect "$combat_log" 'the demo remote charge did not stick and go off' 'demo_combat: the remote charge' \
        -xF 'demo_combat: the remote charge stuck and was set off'
    # A thrown knife sticks in the hall's wall and is picked up again.
    expect "$combat_log" 'the demo knife did not stick and come back' 'demo_combat: the knife' \
        -xF 'demo_combat: the knife stuck in the wall and came back'
    # The player mans the level's mounted gun through its graph's mode
    # block, whose "on_shot" and "overheat" echo: a quarter of heat a shot,
    # so the fourth shot overheats it.
    expect "$combat_log" 'the demo mounted gun did not overheat on its fourth shot' 'demo_combat: the mounted gun' \
        -xF 'demo_combat: the mounted gun fired 4 shots and overheated'
    # The player's trip mine, set down before the crates and shot, fires
    # every pellet of its cartridge ("buck_shot" 16).
    expect "$combat_log" 'the demo mine did not blow its pellets' 'demo_combat: the mine' \
        -xF 'demo_combat: the mine blew 16 pellets'
    # The bundle of loot beside the start gives the player's carried rifle
    # ammunition at once.
    expect "$combat_log" 'the demo bundle gave no cartridges' 'demo_combat: the bundle gave' \
        -E '^demo_combat: the bundle gave [1-9][0-9]* cartridges$'
    # The player's shotguns fire and reload at their view model's motion
    # tags: the duplet's barrels one by one and both, the drum shell by shell.
    expect "$combat_log" 'the demo duplet did not fire its barrels and reload' 'demo_combat: the duplet' \
        -xF 'demo_combat: the duplet fired left, right and both and reloaded 2 shells'
    expect "$combat_log" 'the demo drum shotgun did not reload shell by shell' 'demo_combat: the drum shotgun' \
        -xF 'demo_combat: the drum shotgun loaded 3 shells one by one and fired'
    # The hall's monster, its brain holding the player in sight as its
    # enemy, runs its wake script and then its chase script to their end.
    expect "$combat_log" 'the demo monster did not wake and chase the player' 'demo_combat: the monster' \
        -xF 'demo_combat: the monster ran scr_monster_wake_angry, scr_monster_chase_enemy'
    # The hall's monster takes the player's rifle bullets until it falls;
    # its record's vulnerable bone and factor come back with it.
    expect "$combat_log" 'the demo monster did not fall to the rifle' 'demo_combat: the monster' \
        -E '^demo_combat: the monster fell after [1-9][0-9]* hits \(head x3\)$'
    # The hall's two ziruvers form their pack and hold the player with one
    # aggressor; the rifle throws them into crits until both fall, the
    # survivor taking the aggressor's role over (demo_ziruver_pack.h).
    expect "$combat_log" 'the demo ziruver pack did not hunt the player with one aggressor at a time' \
        'demo_combat: the ziruver' \
        -E '^demo_combat: the ziruver pack hunted the player, demo_ziruver_[01] its aggressor, then demo_ziruver_[01]$'
    # The hall's three watchmen circle the player with one attacker at a
    # time; two shot dead, the second close to the pack after the survivors'
    # roar, put the pack in fear (demo_watchman_pack.h).
    expect "$combat_log" 'the demo watchman pack did not go from one attacker to fear' 'demo_combat: the watchman' \
        -xF 'demo_combat: the watchman pack went from model 1 to fear (3)'
    # The survivor, killed by the pack's grenade, dies its hard death of the
    # upper body and lies on the floor, not under it.
    expect "$combat_log" 'the watchman killed by the grenade did not die its hard death on the floor' \
        'demo_combat: the watchman' -xF 'demo_combat: the watchman died (die_hard_upper_body)'
    # The librarian, looked in the eyes, escalates through its displays,
    # and attacks within an update or two once the player looks away
    # (demo_librarian_stare.h).
    expect "$combat_log" 'the demo librarian did not escalate while looked at and attack when the player looked away' \
        'demo_combat: the librarian' -xF 'demo_combat: the librarian went Alerted, Angry, Attack'
    expect "$combat_log" 'the demo ziruvers did not fall into crits and die to the rifle' 'demo_combat: ' \
        -E '^demo_combat: 2 ziruvers fell into crits [1-9][0-9]* times and died after [1-9][0-9]* hits$'
    # The woken dark chases the player along the hall's navigation mesh and
    # bites, each bite taking the player's health down; then the dark and
    # the two ziruvers have bitten and fallen to the rifle
    # (demo_monster_bites.h).
    expect "$combat_log" 'the demo dark did not bite the player down' 'demo_combat: demo_dark' \
        -E '^demo_combat: demo_dark came [0-9.]+ m and bit the player [1-9][0-9]* times \(health fell [1-9][0-9]* times, [0-9]+ hit markers\)$'
    expect "$combat_log" 'the demo monsters did not bite the player and die' 'demo_combat: ' \
        -E '^demo_combat: 3 monsters bit the player [1-9][0-9]* times and died$'
    # On the second level the harpy searches the links of its three perches
    # for the next one, locks it and leaps there, again and again; killed,
    # it comes down from its perch (demo_harpy_flight.h).
    expect "$combat_log" 'the demo harpy did not leap between its perches and fall when killed' 'demo_combat: the harpy' \
        -xF 'demo_combat: the harpy leapt between covers 4 times and fell when killed'
    # Its small aqua male takes water crits in its water and, its enemy out
    # of reach, hides on its timer each time; then it is killed
    # (demo_aqua_male_hide.h).
    expect "$combat_log" 'the small aqua male did not hide after its water crits and die' 'demo_combat: the small aqua male' \
        -xF 'demo_combat: the small aqua male hid 3 times and was killed'
    # Its ziruver female on her wall shoots her ultrasound cone at the
    # player stood before her: he is slowed to her record's factor for her
    # record's time (demo_ziruver_female_shot.h).
    expect "$combat_log" "the ziruver female's ultrasound did not slow the player" 'demo_combat: ultrasound' \
        -xF 'demo_combat: ultrasound slowed the player to 0.50 for 3000 ms'
    # Its woman walks the patrol path its script starts at the level's
    # start to the end; its dark child, given the player beside it as its
    # whole-body interest, turns to face him (demo_yard_walks.h).
    expect "$combat_log" "the yard's woman did not walk her patrol path to its end" "demo_combat: the yard's woman" \
        -xF "demo_combat: the yard's woman walked her patrol path to its end ('demo: yard patrol done' x1) and stands by its last point"
    expect "$combat_log" "the yard's dark child did not turn to face the player" "demo_combat: the yard's dark child" \
        -E "^demo_combat: the yard's dark child turned to face the player \(from [0-9]+ degrees off to [0-9]+\)$"
    # The yard's large biomass, ordered to strike at two crates west of it
    # once one is pushed into its window, picks the nearer, strikes it from
    # the side and reports the blow of its left hit tag.
    expect "$combat_log" "the yard's biomass did not strike left at the crate in its window" 'demo_combat: the biomass' \
        -xF 'demo_combat: the biomass struck left'
    # The yard's ameba, made hostile with the player before it, sees him,
    # takes him as its enemy and closes in; its burst motion's fire tag
    # fires its bursts at him, and a script's explode order blows it up and
    # takes it out of the level (demo_ameba.h).
    expect "$combat_log" "the yard's ameba did not take the player as its enemy and close in" 'demo_combat: the ameba' \
        -xF 'demo_combat: the ameba took the player as its enemy and closed in'
    expect "$combat_log" "the yard's ameba fired no bursts at the player" 'demo_combat: the ameba' \
        -E '^demo_combat: the ameba fired [2-9][0-9]* bursts at the player$'
    expect "$combat_log" "the yard's ameba did not explode and leave the level" 'demo_combat: the ameba' \
        -xF 'demo_combat: the ameba exploded and left the level'
    # The yard's two arahinds form one arahind squad; lit as a script's
    # fake light lights them, the first climbs blinded, cover, crit and
    # dying until its die part kills it, the second, at half the timeouts,
    # takes cover first and stands at ease once its light goes out
    # (demo_arahinds.h).
    expect "$combat_log" "the yard's arahinds do not stand in one arahind squad" 'demo_combat: the arahinds' \
        -xF 'demo_combat: the arahinds stand in one arahind squad'
    expect "$combat_log" "the yard's lit arahind did not climb its light states to its death" 'demo_combat: the lit arahind' \
        -xF 'demo_combat: the lit arahind went through light states 1 2 3 4 and died of the light'
    expect "$combat_log" "the yard's other arahind did not take cover faster and stand at ease in the dark" \
        'demo_combat: the other arahind' \
        -xF 'demo_combat: the other arahind took cover at half the timeouts and stood at ease when its light went out'
    # Five seconds into the level its graph's goto-target block walks soldier
    # A into its own cover and echoes when it stands there.
    expect "$combat_log" 'soldier A did not walk into its cover for the level graph' "demo_combat: demo_soldier_a's goto" \
        -xF "demo_combat: demo_soldier_a's goto-target block echoed 'demo: soldier a reached the cover' x1"
    # The player's rifle shoots the armed soldier by the crates dead.
    expect "$combat_log" 'the demo soldier did not die into its ragdoll under the rifle' 'demo_combat: demo_soldier_a' \
        -E '^demo_combat: demo_soldier_a took [1-9][0-9]* hits, played its hit gesture and died into its ragdoll$'
    # Soldier B's human brain sees the player placed before it.
    expect "$combat_log" 'demo soldier B did not see the player and come to danger' 'demo_combat: demo_soldier_b' \
        -xF 'demo_combat: demo_soldier_b saw the player and came to danger'
    # Its common combat task turns it to the player at its brain's turning
    # speed and holds the rifle's trigger in bursts; the brain reloads the
    # magazine the bursts emptied.
    expect "$combat_log" 'demo soldier B did not turn, fire bursts and reload' 'demo_combat: demo_soldier_b' \
        -E '^demo_combat: demo_soldier_b turned to the player, fired [1-9][0-9]* bursts and reloaded once$'
    # Its bullets meet the collision form of the player's body and hurt
    # him, those his fly-by draw does not let by; the fight goes on past
    # the reload until one has, within a bound of bursts.
    expect "$combat_log" "demo soldier B's bullets never hurt the player" 'demo_combat: demo_soldier_b' \
        -E '^demo_combat: demo_soldier_b saw the player and fired [1-9][0-9]* bursts \([1-9][0-9]* hits\), reloaded once$'
    # The player holds the level's control for the fight, as at the
    # window: the HUD draws a direction marker for the hits it takes.
    expect "$combat_log" "the HUD did not mark soldier B's hits on the player" 'demo_combat: the HUD marked' \
        -E "^demo_combat: the HUD marked soldier B's hits on the player \([1-9][0-9]* direction markers at most\)$"
    # With the player 8 m before it in the open, soldier B's common combat
    # task chooses and runs its scripts.
    expect "$combat_log" 'demo soldier B ran no open-combat scripts' 'demo_combat: open combat' \
        -E '^demo_combat: open combat ran [1-9][0-9]* scripts \(scr_cc_[a-z_]+(, scr_cc_[a-z_]+)*\)$'
    # The task finds the lean and yaw parameters it drives on the soldier's
    # skeleton by name.
    expect "$combat_log" "soldier B's open combat did not find its parameters" 'demo_combat: open combat found' \
        -xF "demo_combat: open combat found soldier B's parameters cc_lean 0, cc_kneel_yaw 1 and move_yaw 2 by name"
}
check_demo_combat

# The demo player's hand device goes on (its dress motion ends on its view
# model, its dress sound the player's own) and comes off again through the
# inventory's gas-mask action, the second device of its record waiting for
# the view model meanwhile; then
# its gas mask loads 60 s from the filter stock and gives 25 s back; then
# the night vision, switched on, is held off by the drain and brought back
# by the charger's strokes; a lamp lights the player's meter to 2 and the
# dark takes it back to 0, and the wrist timer shows a script countdown;
# last the mask's hits select its stages and crack meshes, and broken and
# dropped it leaves the level.
check_demo_devices() {
    enter_stage devices
    local devices_log="$build/demo/devices_run/demo_devices.log" worn=0
    timeout -k 10 "$tool_limit" "$build/tools/demo_devices" "$build/src" > "$devices_log" || worn=$?
    cat "$devices_log"
    expect "$devices_log" 'the demo device was not worn and taken off' 'demo_devices:' \
        -E '^demo_devices: the device was worn after [0-9]+ ms and taken off$'
    expect "$devices_log" "the demo device's dress sound did not play as the player's" 'demo_devices:' \
        -xF "demo_devices: the dress sound played as the player's"
    expect "$devices_log" "the second demo device of the record did not wait for the first's view model" 'demo_devices:' \
        -xF 'demo_devices: the second device of the record waited for its view model and then wore it'
    expect "$devices_log" 'the demo gas mask did not load 60 s and give 25 s back' 'demo_devices:' \
        -E '^demo_devices: the gas mask was worn with 60 s and took 25 s back$'
    expect "$devices_log" "the demo gas mask's hits did not select its stages and cracks, or the broken mask stayed" \
        'demo_devices:' -xF "demo_devices: the gas mask's stages at 1, 0.75, 0.5, 0.25: none, 0.75, 0.5, 0.25; its cracks crack_1, crack_1, crack_2, crack_3; dropped broken, it left the level"
    expect "$devices_log" "the demo gas mask's view model did not rise with its stage's crack" 'demo_devices:' \
        -xF "demo_devices: put on at 0.5, the gas mask's view model rose with crack_2"
    expect "$devices_log" 'the demo night vision was not held off by the drain and brought back by the charger' \
        'demo_devices:' -E '^demo_devices: night vision held off at 0.05 and came back after [0-9]+ strokes?$'
    expect "$devices_log" "the demo medkit's case did not show its three full ampoules of five" 'demo_devices:' \
        -xF "demo_devices: the medkit's case showed 3 of its 5 ampoules"
    expect "$devices_log" 'the demo medkit did not heal the player by 30' 'demo_devices:' \
        -E '^demo_devices: the medkit healed 30$'
    expect "$devices_log" "the demo lighter was not lit and put out by its key, or the shield was not held" \
        'demo_devices:' -xF 'demo_devices: the lighter burned and its key put it out, the shield was held'
    expect "$devices_log" "the demo lighter's flame did not lean back in a walk and toward the way point" 'demo_devices:' \
        -E "^demo_devices: the lighter's flame leaned back when the player walked and leaned [0-9.]+ degrees toward the way point"
    expect "$devices_log" 'the demo medkit did not keep 2 ampoules through a save and load' 'demo_devices:' \
        -xF 'demo_devices: the medkit kept 2 ampoules through a save and load'
    expect "$devices_log" "the demo lamp did not light the player's meter to 2 and the dark take it back to 0, or the timer did not show 00:59" \
        'demo_devices:' -xF "demo_devices: light level 2 in the lamp's pool, 0 in the dark; the timer showed 00:59"
    check_demo_gasmask_glass "$devices_log"
    check_demo_map "$devices_log"
    check_demo_equipment_triggers "$devices_log"
    if [ "$worn" -ne 0 ]; then
        echo "run.sh: demo_devices failed ($worn)" >&2
        exit 1
    fi
}

# The gas mask's glass in demo_devices' log: a floor filter taken into the
# stock, the glass fogged to 0.8 as the filter ran low, the filter key's
# change refilling the mask.
check_demo_gasmask_glass() {
    expect "$1" 'the demo gas mask did not fog to 0.8 and refill 60 s by the filter change' 'demo_devices:' \
        -E '^demo_devices: the mask fogged to 0.8 and the filter change refilled 60 s$'
}
# The map in demo_devices' log: taken out with M, the page's copy holding
# the one objective text the level's script left of the two it wrote, its
# pointer turned toward a way point (some degrees from upright), put away.
check_demo_map() {
    expect "$1" 'the demo map was not taken out with its one objective text and put away' 'demo_devices:' \
        -xF 'demo_devices: the map showed 1 text' \
        -xE "demo_devices: the map's pointer turned -?[0-9]+ degrees toward the way point"
}
# The logic graph's equipment triggers in demo_devices' log: the mask's
# begin and wear, night vision on, the charger past 0.5 and the mask's
# filters counted onto 30, in that order; the last two after a save and
# load, each told once, with the triggers listed once again.
check_demo_equipment_triggers() {
    expect "$1" "the demo level's equipment triggers were not heard in order, or not once after the load" \
        'demo_devices:' -xF 'demo_devices: the scripts heard demo: gasmask begin, demo: gasmask on, demo: nightvision 1, demo: charger above 0.5, demo: filters at 30; the loaded triggers listed once and told once'
}
check_demo_devices

# The console knows the network names the configuration sets, and every
# sound setting.
for name in name net_friendly_fire gamepad_preset_mp; do
    if grep -qxF "~ Unknown command: $name" "$log"; then
        echo "run.sh: the demo run does not know the console name \"$name\"" >&2
        exit 1
    fi
done
if grep -E '^~ Unknown command: s_' "$log" >&2; then
    echo "run.sh: the demo run does not know a sound setting" >&2
    exit 1
fi

# The demo heard: through the disk driver, one quiet second, the player's
# steps as it walks forward, a shot of the demo rifle and soldier B's steps
# on its round, found in the driver's file after the shut-down (kept as
# listen_run/audio.raw).
check_demo_listen() {
    enter_stage listen
    local listen_log="$build/demo/listen_run/demo_listen.log" heard=0
    timeout -k 10 "$tool_limit" "$build/tools/demo_listen" "$build/src" > "$listen_log" || heard=$?
    cat "$listen_log"
    expect "$listen_log" "the demo player's steps were not heard" 'demo_listen:' \
        -E '^demo_listen: [1-9][0-9]* steps heard above silence$'
    expect "$listen_log" "the demo rifle's shot was not heard" 'demo_listen:' \
        -E '^demo_listen: the shot heard at [0-9]+[.][0-9]+ s$'
    expect "$listen_log" "soldier B's steps on its round were not heard" 'demo_listen:' \
        -E '^demo_listen: [1-9][0-9]* of [1-9][0-9]* steps of demo_soldier_b heard above silence$'
    if [ "$heard" -ne 0 ]; then
        echo "run.sh: demo_listen ended with status $heard" >&2
        exit 1
    fi
}
check_demo_listen

# A network session on loopback: a host and two clients; the first joins
# with its name, team 1 and its score, says a line to its team (checked by
# the host and shown back to it), then leaves; the second is killed and
# the host drops it while its frames run on.
check_demo_net() {
    local dir="$build/demo/net_run" net="$build/tools/demo_net"
    rm -rf "$dir"
    mkdir -p "$dir"
    SDL_DISKAUDIOFILE="$dir/host.raw" "$net" --host --seconds 60 > "$dir/host.log" 2>&1 &
    local host=$! port="" first="" second="" status=0
    for _ in $(seq 100); do
        # The host may not have opened its log yet.
        port=$(sed -n 's/^demo_net: host: port \([0-9]*\)$/\1/p' "$dir/host.log" 2>/dev/null || true)
        [[ -n $port ]] && break
        sleep 0.1
    done
    SDL_DISKAUDIOFILE="$dir/first.raw" "$net" --join 127.0.0.1 --port "$port" --name demo_client --team 1 --score 7 \
        --chat 'hello team' --leave-after 4 \
        > "$dir/first.log" 2>&1 &
    first=$!
    for _ in $(seq 100); do
        grep -q '^demo_net: client: slot' "$dir/first.log" && break
        sleep 0.1
    done
    SDL_DISKAUDIOFILE="$dir/second.raw" "$net" --join 127.0.0.1 --port "$port" --name second --seconds 60 > "$dir/second.log" 2>&1 &
    second=$!
    for _ in $(seq 100); do
        grep -q '^demo_net: client: slot' "$dir/second.log" && break
        sleep 0.1
    done
    kill -KILL "$second" 2>/dev/null || true
    wait "$first" || true
    wait "$host" || status=$?
    cat "$dir/host.log"
    [[ $status -eq 0 ]] || { echo "run.sh: the network demo's host failed" >&2; exit 1; }
    expect "$dir/host.log" 'the network demo did not join, leave and drop as expected' 'demo_net: host' \
        -xF "demo_net: host: slot 1 'demo_client' joined, team 1, property 7 replicated" \
        -xF 'demo_net: host: slot 1 left (state 6)' \
        -xF 'demo_net: host: a silent client was dropped, the frames ran on' \
        -xF 'demo_net: host: a team chat line from slot 1 was checked and forwarded' \
        -xE 'demo_net: host: stats_avg: rtt [0-9]+ ms, received [1-9][0-9]* bytes and [1-9][0-9]* packets, sent [1-9][0-9]* bytes and [1-9][0-9]* packets each second'
    expect "$dir/first.log" 'the network demo host did not give its joiner its slot, team and map, nor its team the chat line' \
        'demo_net: client' \
        -xF 'demo_net: client: slot 1' \
        -xF 'demo_net: client: team 1' \
        -xF "demo_net: client: told to load map 'demo_net_map'" \
        -xF "demo_net: client: chat 'demo_client: hello team'"
}
check_demo_net

# The demo level as a network game in the real engine: a host starts it on
# a free port; a second engine, on the menu level as a player's start is,
# joins on loopback, chooses team 1, loads the map it is told, takes the
# host's quick save and is ready there; the host's animated entity, placed
# by the quick save, follows the host's move through snapshots, the
# joiner's view reaches the host, and the host prints its traffic's
# averages; then the joiner leaves. The engine lets a terminating signal
# pass (SDL turns it into a quit event that no demo frame reads), so their
# limit ends them by a kill.
check_demo_net_level() {
    local tool="$build/tools/demo_net_level" host_log="$build/demo/net_level_host_run/host.log"
    local join_log="$build/demo/net_level_join_run/join.log" port="" host="" joined=0 hosted=0
    (enter_stage net_level_host; exec timeout -k 10 "$tool_limit" "$tool" "$build/src" host 0 > "$host_log") &
    host=$!
    while [[ -z $port ]] && kill -0 "$host" 2>/dev/null; do
        sleep 0.2
        port=$(sed -n 's/^demo_net_level: host: level .* runs on port \([0-9]*\)$/\1/p' "$host_log" 2>/dev/null ||
            true)
    done
    if [[ -n $port ]]; then
        (enter_stage net_level_join
         exec timeout -k 10 "$tool_limit" "$tool" "$build/src" join "$port" > "$join_log") || joined=$?
    fi
    # A joiner that failed would leave the host waiting for it.
    if [[ -z $port ]] || [ "$joined" -ne 0 ]; then
        kill "$host" 2>/dev/null || true
    fi
    wait "$host" || hosted=$?
    cat "$host_log" "$join_log" 2>/dev/null || true
    expect "$host_log" 'the network game of the demo level did not take its joiner' 'demo_net_level: host' \
        -xE "demo_net_level: host: level '.*' runs on port [0-9]+" \
        -xF "demo_net_level: host: slot 1 'demo_joiner' is ready on the level, team 1" \
        -xE 'demo_net_level: host: slot 1 is ready after its quick save, its view at \(-?[0-9.]+, -?[0-9.]+, -?[0-9.]+\)' \
        -xF "demo_net_level: host: moved 'demo_rat' 3.00 m" \
        -xE 'demo_net_level: host: stats_avg: rtt [0-9]+ ms, received [1-9][0-9]* bytes and [1-9][0-9]* packets, sent [1-9][0-9]* bytes and [1-9][0-9]* packets each second' \
        -xF 'demo_net_level: host: slot 1 left (state 6)'
    expect "$join_log" 'the joiner of the demo level did not get its slot, team and the host'"'"'s quick save' \
        'demo_net_level: client' \
        -xF 'demo_net_level: client: slot 1' \
        -xF 'demo_net_level: client: team 1' \
        -xE "demo_net_level: client: ready on level '.*' from the host's quick save" \
        -xF "demo_net_level: client: joined by quick save, clock synchronised, 'demo_anim_entity' within 0.05 m of the host's" \
        -xF "demo_net_level: client: 'demo_rat' drawn within 0.1 m of the host's place, 3.00 m from its own"
    if [ "$hosted" -ne 0 ] || [ "$joined" -ne 0 ]; then
        echo "run.sh: demo_net_level ended with status $hosted (host), $joined (joiner)" >&2
        exit 1
    fi
}
check_demo_net_level

# The host's player hits a soldier in the network game of the demo level:
# the hit is a game event, applied 66 ms (or more, at the next frame) after
# it was made, on the host and on the joiner.
check_demo_net_level_hit() {
    local host_log="$build/demo/net_level_host_run/host.log" join_log="$build/demo/net_level_join_run/join.log"
    expect "$host_log" "the host's hit on the demo soldier did not travel as a hit event" \
        "demo_net_level: host: the player's hit" \
        -xE "demo_net_level: host: the player's hit on 'demo_soldier_a' became a hit event, applied (6[6-9]|[7-9][0-9]|[1-9][0-9]{2,}) ms after it was made, health 1\.00 -> 0\.[0-9]+"
    expect "$join_log" "the host's hit on the demo soldier did not apply on the joiner" \
        "demo_net_level: client: the host's hit" \
        -xE "demo_net_level: client: the host's hit on 'demo_soldier_a' applied here, health 1\.00 -> 0\.[0-9]+"
}
check_demo_net_level_hit

# The host walks and turns the human soldier of the demo level and fires its
# rifle; the joiner's copy, a network human moved by the snapshots, follows
# within 5 cm and 0.05 rad and replays as many shots as the host fired.
check_demo_net_level_soldier() {
    local host_log="$build/demo/net_level_host_run/host.log" join_log="$build/demo/net_level_join_run/join.log"
    expect "$host_log" "the host's soldier did not walk and fire" "demo_net_level: host: 'demo_soldier'" \
        -xE "demo_net_level: host: 'demo_soldier' walked 1\.50 m to \(-?[0-9.]+, -?[0-9.]+\), turned to -1\.57 rad and fired [5-9] shots"
    expect "$join_log" "the joiner's copy of the soldier did not follow the host's or replay its shots" \
        "demo_net_level: client: 'demo_soldier'" \
        -xE "demo_net_level: client: 'demo_soldier' walked within 0\.05 m and 0\.05 rad of the host's and replayed [0-9]+ shots"
    local fired replayed
    fired=$(sed -n "s/^demo_net_level: host: 'demo_soldier' .* fired \([0-9]*\) shots$/\1/p" "$host_log")
    replayed=$(sed -n "s/^demo_net_level: client: 'demo_soldier' .* replayed \([0-9]*\) shots$/\1/p" "$join_log")
    if [[ -z $fired || $fired != "$replayed" ]]; then
        echo "run.sh: the host's soldier fired ${fired:-no} shots, the joiner's copy replayed ${replayed:-none}" >&2
        exit 1
    fi
}
check_demo_net_level_soldier

# The frame the demo level draws, as a picture (the README shows one).
export XDG_DATA_HOME="$build/demo/capture_data"
rm -rf "$XDG_DATA_HOME"
mkdir -p "$build/demo/capture_run"
cd "$build/demo/capture_run"
hear_in "$build/demo/capture_run"
capture_log="$build/demo/capture_run/frame_capture.log"
captured=0
timeout -k 10 "$tool_limit" "$build/tools/frame_capture" "$build/src" "$build/demo/frame.png" > "$capture_log" || captured=$?
cat "$capture_log"
if [ "$captured" -ne 0 ]; then
    echo "run.sh: the demo level's frame was not captured" >&2
    exit 1
fi
expect "$capture_log" "the screen items of the alignments and fit modes did not show (ui_items.png)" 'frame_capture: ui:' \
    -F 'frame_capture: ui: 4 alignments x 5 fit modes drawn' -F "the effect's parameters set from a texture resident"
expect "$capture_log" "after a resize to 1920 x 1080 the renderer or the screen items did not follow (ui_1920.png)" \
    'frame_capture: ui at 1920 x 1080:' \
    -F 'frame_capture: ui at 1920 x 1080: the render targets follow the resize; the centre-aligned item covers its quad from x 380.625 to 549.375' \
    -F 'the unaligned one covers its quad from x 187.5'
expect "$capture_log" "the lighter's flame did not light the floor at the lower left (lighter.png)" 'frame_capture: the lighter' \
    -E '^frame_capture: the lighter lit: the floor at the lower left [0-9]+ against [0-9]+ in frame.png$' \
    -E "^frame_capture: the lighter's case shows at the lower left \([0-9]+ green pixels against [0-9]+ in frame.png\)$"
# The lighter's flame burns above its case (lighter.png).
expect "$capture_log" "the lighter's flame did not show above its case (lighter.png)" "frame_capture: the lighter's flame" \
    -E "^frame_capture: the lighter's flame shows above its case \([0-9]+ flame pixels against [0-9]+ in frame.png\)$"
# The shield raised in the left hand shows its face at the lower left
# (shield.png), and its action puts it down again.
expect "$capture_log" "the shield raised in the left hand did not show at the lower left (shield.png)" \
    'frame_capture: the shield' \
    -xE '^frame_capture: the shield shows at the lower left \([0-9]+ blue pixels against [0-9]+ in frame.png\)$'
# The medkit's case in the hands shows its three full ampoules, the two
# empty ones hidden (medkit.png).
expect "$capture_log" "the medkit's case did not show its three full ampoules (medkit.png)" 'frame_capture: the medkit' \
    -E "^frame_capture: the medkit's case in the hands shows 3 ampoules \(row [0-9]+; 3 of 5 full\)$"
# The map held with M shows the objective text written on its page, black
# on the page's paper, and its pointer turned toward a way point (map.png).
expect "$capture_log" "the map's page did not show its objective text (map.png)" "frame_capture: the map" \
    -E "^frame_capture: the map's page shows its text \([0-9]+ pixels darker than the bare page\)$" \
    -E "^frame_capture: the map's pointer turned -?[0-9]+ degrees toward the way point$"
expect "$capture_log" "key 2 did not draw the second firearm into the hands (switch.png)" 'frame_capture: key 2' \
    -E "^frame_capture: key 2 drew the second firearm \(from '[a-z0-9_]+' to '[a-z0-9_]+'\)$"
expect "$capture_log" "the night vision switched on by N did not light the crate row (nightvision.png)" \
    'frame_capture: night vision' -E '^frame_capture: night vision on: the crate row [0-9]+ against [0-9]+ in frame.png$'
# Halfway through the dress motion G started, the mask's view model, risen
# from below, covers the picture's lower middle (gasmask_rise.png).
expect "$capture_log" "the gas mask's view model did not show rising (gasmask_rise.png)" \
    'frame_capture: the gas mask rising' \
    -E "^frame_capture: the gas mask rising: the picture's lower middle [0-9]+ against [0-9]+ in frame.png$"
expect "$capture_log" "the worn gas mask's fogged glass did not darken the picture's edges (gasmask.png)" \
    'frame_capture: gas mask' -E '^frame_capture: gas mask on: the picture.s edges [0-9]+ against [0-9]+ in frame.png$'
expect "$capture_log" "the main menu does not show its title and 3 buttons (main_menu.png)" 'frame_capture: the main menu' \
    -F 'frame_capture: the main menu shows its title and 3 buttons'
expect "$capture_log" "the main menu's button panel or how-to-play band does not show (main_menu.png)" \
    "frame_capture: the main menu's button panel" -F "frame_capture: the main menu's button panel and its how-to-play band show"
expect "$capture_log" "the pause page did not open paused with its 3 buttons and the focus on the first (menu.png)" \
    "frame_capture: menu: 'demo_pause'" -F "frame_capture: menu: 'demo_pause' open, 3 buttons, focus on 'btn_resume' (the game paused;"
expect "$capture_log" "Down, Return and Escape did not walk the pause page, open its confirmation and close both" \
    'frame_capture: menu: Down' \
    -F "frame_capture: menu: Down focused 'btn_leave', Return opened 'demo_pause_confirm' (the page at 0.50), Escape closed it and then the page; 0 pause reasons left"
expect "$capture_log" "the demo soldiers do not stand upright, or soldier A does not lie dead (npc.png, npc_dead.png)" \
    'frame_capture: the soldiers' \
    -E '^frame_capture: the soldiers stand upright .*; the left button shot soldier A, which lies dead \([0-9]+ presses, [0-9]+ rounds, [1-9][0-9]* hits'
# Before it is shot the view rides soldier A's head for 2 s and leaves it
# keeping its heading: from A's eye the player's body shows (npc_eye.png).
expect "$capture_log" "soldier A's eye does not show the player, or the detach lost the view's heading (npc_eye.png)" \
    "frame_capture: npc_eye.png" \
    -E "^frame_capture: npc_eye.png shows the player from soldier A's eye .*; the detach kept the view's heading"
expect "$capture_log" "the renderer's sun does not follow the preset 'demo_evening'" '' \
    -F "frame_capture: the renderer's sun matches the preset 'demo_evening'"
expect "$capture_log" 'the HUD did not draw its night-vision light indicator (hud_frame.png)' '' \
    -F 'frame_capture: the HUD drew the night-vision light indicator'
expect "$capture_log" "the HUD's weapon selection or crosshair did not show (hud_frame.png)" 'frame_capture: the weapon selection' \
    -E 'frame_capture: the weapon selection shows its bands, ([0-9]+) of \1 slot frames and the crosshair' \
    -E "frame_capture: the weapon selection carries ([0-9]+) weapons, \1 with their models, \1 drawn in their slots \(the picked one brighter.*, and [2-9] ammunition kinds"
expect "$capture_log" "the HUD prop did not show at its HUD point or stay on the HUD after 'deactivate' (hud_frame.png)" \
    'frame_capture: the HUD prop' \
    -E "^frame_capture: the HUD prop shows at 'pt_compass' in hud_frame.png .*; deactivated, the HUD forgot it and it stays put aside$"
# The level graph's HUD particle block plays its sparks over the carried
# selection.
expect "$capture_log" "the level graph's HUD particle effect did not play in hud_frame.png" \
    "frame_capture: the level graph's HUD effect" -xF "frame_capture: hud_frame.png shows the level graph's HUD effect"
expect "$capture_log" "the level's hint did not show the use key's name (hint.png)" '' \
    -F 'frame_capture: the hint shows the use key'
expect "$capture_log" "the HUD's use prompt did not show (prompt.png)" '' \
    -F "frame_capture: the use prompt shows the 'take' icon with its hint"
expect "$capture_log" 'the HUD did not show the cross hit mark (hitmark.png)' '' \
    -F 'frame_capture: the cross hit mark shows at the centre'
expect "$capture_log" 'the HUD did not show the pick-up counter (pickup.png)' '' \
    -F 'frame_capture: the pick-up counter shows one slot with the cartridges E took'
expect "$capture_log" 'E at the trader did not show the weapon trade screen (trade.png)' '' \
    -F 'frame_capture: E at the trader: the trade screen shows its money plate and exit hint, and Escape closes it'
expect "$capture_log" 'E at the ammunition trader did not show the exchange screen (exchange.png)' 'frame_capture: E at the ammunition' \
    -F 'frame_capture: E at the ammunition trader: the exchange screen shows its goods groups, and Escape closes it'
expect "$capture_log" 'the HUD did not show the gamepad device menu (devices.png)' '' \
    -F 'frame_capture: the device menu shows both controls with their icons in gamepad mode'
expect "$capture_log" "the frame capture's burst showed no tracers (tracers.png)" '' \
    -F "frame_capture: the left button's fire shows its tracers and muzzle light"
expect "$capture_log" "the frame capture's burst showed no muzzle flash, smoke and dust (particles.png)" 'frame_capture: the burst' \
    -E 'frame_capture: the burst showed its muzzle flash, smoke and dust: [1-9][0-9]* effects, [1-9][0-9]* particles drawn'
expect "$capture_log" "the frame capture's thrown grenade showed no blast lighting the view (blast.png)" \
    'frame_capture: the thrown grenade' \
    -E "frame_capture: the thrown grenade's blast showed fire and smoke: [1-9][0-9]* effects, [1-9][0-9]* particles drawn"
expect "$capture_log" "R did not reload or the ammunition pop-up did not show its count (reload.png)" '' \
    -F "the ammunition pop-up shows the magazine and the count"
expect "$capture_log" "the player's arms showed no view model (frame.png)" '' \
    -F "frame_capture: the player's arms show their view model"
# The digital wrist timer hangs at the arms' wrist and its face draws the
# clock's digits.
expect "$capture_log" "the wrist timer showed no digits at the wrist (timer.png)" 'frame_capture: the wrist timer' \
    -E 'frame_capture: the wrist timer shows its digits \(.*digits [0-2][0-9]:[0-5][0-9]\)$'
# The player holds the level's firearm: its view model is drawn beside the arms.
expect "$capture_log" "the held firearm showed no view model (frame.png)" '' \
    -F 'frame_capture: the held firearm shows its view model'
expect "$capture_log" "the discharge block's bolt did not show (lightning.png)" '' \
    -F "frame_capture: the discharge block's bolt shows"
expect "$capture_log" "the demo arrow thrown into the crate did not show (arrow.png)" 'frame_capture: the stuck arrow' \
    -F 'frame_capture: the stuck arrow shows in the crate'
# E at the turnable stand: its graph turns it, and its yoke is seen turned.
expect "$capture_log" "the stand's yoke was not seen turned after its use (stand.png)" 'frame_capture: the stand' \
    -E '^frame_capture: the stand shows its yoke turned \(turned ([5-9]|1[0-4])\.[0-9] degrees to '

# The memory budget, checked last so that every check above has run.
limit=${VEDIROZ_PEAK_RSS_LIMIT_MIB:-}
if [[ -n $limit ]]; then
    if (( peak_mib == 0 )); then
        echo "run.sh: the demo program's peak RSS could not be read (limit ${limit} MiB)" >&2
        exit 1
    fi
    if (( peak_mib > limit )); then
        echo "run.sh: the demo program's peak RSS was ${peak_mib} MiB, above the limit of ${limit} MiB" >&2
        exit 1
    fi
fi

# The "!" lines of the headless run (in what the stages print here; the
# benchmark's and the network stage's own logs are not read). The checks
# provoke some on purpose, each as many times as listed; a few are known
# and still to be mended; any other line, or a provoked one said another
# number of times, is a new fault and fails the run.
provoked_alerts=(
    # demo_save moves the player's torch off it before the reset for the
    # next level and again before "nextlevel": each reset must say so and
    # hang it back (checked above).
    "2 !G nextlevel: players' torch is not attached to player"
)
known_alerts=(
    # Every start without "-map" opens the main menu on the menu level (the
    # demo level) while it loads, as a player's start does (the demo tools
    # start so): its pause is still held when the load ends.
    '!P not empty pause stack when loading new level!'
    # demo_ai's set-enemy block locks the player as soldier B's enemy: a
    # brain's memory is constructed for its body only when it joins a
    # squad, which soldier B's level data names none of, so the lock is
    # refused (the block counts it a success).
    '!G cannot lock enemy [demo_player] for [demo_soldier_b] - [memory has no owner]'
    # demo_combat's player mans the mounted gun hanging on it, so the gun
    # seats it as its gunner and sets its aim parameters on it through the
    # NPC animation driver, which the player has not (said once a crew).
    '!G [demo_kulemet]: anim param [kulemet_yaw] is missing for [demo_player]'
    # demo_combat ends on the second level ("change_map"), whose own player
    # carries none of the demo player's ammunition: the HUD's ammo ribbon
    # says so once for each slot that still names it.
    '!No ammo item. Save level, bleat !!!'
)
# Each "!" line once, after the number of times it was said.
alert_counts=$(cat "$transcript.out" "$transcript.err" | tr -d '\r' | grep -E '^#?!' | sort | uniq -c |
    sed 's/^ *//' || true)
# listed TEXT ENTRY...: whether TEXT is one of the ENTRYs.
listed() {
    local text=$1 entry
    shift
    for entry; do
        [[ $entry == "$text" ]] && return 0
    done
    return 1
}
unknown_alerts=""
while IFS= read -r said; do
    [[ -n $said ]] || continue
    listed "$said" "${provoked_alerts[@]}" && continue
    listed "${said#* }" "${known_alerts[@]}" && continue
    unknown_alerts+="$said"$'\n'
done <<<"$alert_counts"
if [[ -n $unknown_alerts ]]; then
    echo "run.sh: the run printed \"!\" lines it is not known to print (each after how many times):" >&2
    printf '%s' "$unknown_alerts" >&2
    exit 1
fi

# The person's turn: the demo level in a window, the player theirs.
if ((windowed)); then
    play="$build/demo/play"
    rm -rf "$play"
    mkdir -p "$play"
    # The player's start: no "-map", so the game opens its main menu over
    # the menu level, where Return on "New game" starts the demo level
    # "l01_demo" (over it Escape opens the page again). Such a start keeps no other
    # argument, so the settings go in "user.cfg" of the working folder. The
    # demo binds the lighter to L and the charger to H (the default list
    # leaves both unbound).
    printf 'g_player_control 1\nbind lighter kL\nbind charger kH\n' > "$play/user.cfg"
    echo "run.sh: the demo in a window: Return on \"New game\" starts the demo level, where Escape opens the menu page; W, A, S and D walk, the mouse looks; close the window to end"
    (cd "$play" && unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE && XDG_DATA_HOME="$play/data" SDL_VIDEODRIVER=x11 "$build/src/vediroz" \
        > "$play/vediroz.log" 2>&1) ||
        { echo "run.sh: the windowed demo ended with a failure (log: $play/vediroz.log)" >&2; exit 1; }
fi
