#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while
# (FUZZ_SECONDS, default 20), as many at once as there are processors.
# A crash or a sanitizer report fails the run and prints the target's log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${VEDIROZ_FUZZ_DIR:-$root/build/fuzz}
export FUZZ_SECONDS=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDIROZ_FUZZ=ON >/dev/null
cmake --build "$build"

run_target() {
  local target=$1 name corpus log
  name=$(basename "$target")
  corpus="$(dirname "$target")/../corpus/$name"
  log="$(dirname "$target")/../$name.log"
  mkdir -p "$corpus"
  if "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 \
       "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name clean after ${FUZZ_SECONDS}s"
  else
    echo "fuzz: $name FAILED"
    tail -n 60 "$log"
    return 1
  fi
}
export -f run_target

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {}
echo "fuzz: all ${#targets[@]} targets clean"
