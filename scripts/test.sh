#!/usr/bin/env bash
# Installs what is missing, builds the engine and its tests, runs them.
# Extra arguments go to CMake's configure step (CI adds -DVEDIROZ_SANITIZE=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${VEDIROZ_BUILD_DIR:-$root/build/test}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
