#!/usr/bin/env bash
# Installs what is missing, builds the program and its demo content in
# release mode, and runs it headless.
#
# Without arguments the program starts on the demo content with the
# configuration "demo.cfg", whose last line is "quit": it starts every
# service, runs the configuration and shuts down cleanly. Arguments are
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
"$build/tools/demo_content" "$build/demo/tree"
"$build/tools/vfx_pack" "$build/demo/tree" "$build/src"

# The command line reaches the program lower-cased, so the configuration is
# named relative to the working folder rather than by a path that might hold
# capitals; and a command line without "-map" stands for "-map 000" alone.
mkdir -p "$build/demo/run"
printf 'quit\n' > "$build/demo/run/demo.cfg"
if [ $# -eq 0 ]; then
    # "quit" saves the settings under the configuration's name in the user
    # data folder, where the next start would find them first: the demo
    # keeps a user data folder of its own, fresh for every run.
    export XDG_DATA_HOME="$build/demo/data"
    set -- -cfg demo.cfg -map 000
fi

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$build/demo/run"
exec "$build/src/vediroz" "$@"
