#!/usr/bin/env bash
# Installs what is missing, builds the program and its demo content in
# release mode, and runs it headless.
#
# Without arguments the program starts on the demo content and loads the
# demo map; once the map loader has ended it is asked to terminate, as a
# person closing the window would, and shuts down cleanly. Arguments are
# passed to the program instead (for example: -cfg my.cfg).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh"

build=$release_dir
configure_release
build_in "$build" vediroz vfx_pack demo_content

# The package index lies beside the executable ("@bundle/").
rm -rf "$build/demo"
"$build/tools/demo_content" "$build/demo/tree" "$build/src"
"$build/tools/vfx_pack" "$build/demo/tree" "$build/src"
# The device reads the shader caches as plain files beside the packages.
cp "$build"/demo/tree/shaders_*.ogl "$build/src/"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$build/demo/run"
cd "$build/demo/run"
if [ $# -gt 0 ]; then
    exec "$build/src/vediroz" "$@"
fi

# The settings are saved on the way out in the user data folder, where the
# next start would find them first: the demo keeps a user data folder of its
# own, fresh for every run.
export XDG_DATA_HOME="$build/demo/data"
log="$build/demo/run/vediroz.log"
"$build/src/vediroz" -map 000 > >(tee "$log") 2>&1 &
program=$!
loader_ended='POP PAUSE - REASON \[loader\]'
for _ in $(seq 1200); do
    grep -q "$loader_ended" "$log" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$program" 2>/dev/null || true
wait "$program"
