#!/usr/bin/env bash
# Installs what is missing, builds the program in release mode and runs it
# headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${VEDIROZ_RELEASE_DIR:-$root/build/release}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vediroz

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
exec "$build/src/vediroz" "$@"
