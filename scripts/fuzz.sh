#!/usr/bin/env bash
# Runs the libFuzzer targets of the sanitized build (the one scripts/test.sh
# makes), each from the seeds that tools/fuzz_seeds writes and from its own
# corpus folder, build/fuzz-corpus/<target>, which is kept between runs.
#
#   scripts/fuzz.sh [target...]        every target (or the named ones) for
#                                      FUZZ_SECONDS each (default 120), as
#                                      many at once as there are processors
#   scripts/fuzz.sh --budget SECONDS   every target within SECONDS of wall
#                                      time in all, shared out over the
#                                      processors, whatever their number (CI)
#   --no-build                         use the build as it stands
#
# A crash, a hang or any sanitizer report fails the run and prints the end of
# the target's log; the input that caused it lands in build/fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"

budget=
build=1
names=()
while (($#)); do
  case $1 in
    --budget) budget=$2; shift 2 ;;
    --no-build) build=; shift ;;
    *) names+=("fuzz_$1"); shift ;;
  esac
done

if [[ -n $build ]]; then
  "$root/scripts/setup.sh"
  configure_sanitized
  build_in "$sanitized_dir" >/dev/null
fi

bin="$sanitized_dir/fuzz"
if ((${#names[@]} == 0)); then
  shopt -s nullglob
  for target in "$bin"/fuzz_*; do
    names+=("$(basename "$target")")
  done
fi
if ((${#names[@]} == 0)); then
  echo "fuzz: no targets in $bin" >&2
  exit 1
fi

work="$root/build"
seeds="$sanitized_dir/fuzz-seeds"
rm -rf "$seeds"
"$sanitized_dir/tools/fuzz_seeds" "$seeds" >/dev/null

processors=$(nproc)
if [[ -n $budget ]]; then
  # Targets run `processors` at a time: each gets its share of the budget.
  seconds=$((budget * processors / ${#names[@]}))
  ((seconds >= 5)) || seconds=5
else
  seconds=${FUZZ_SECONDS:-120}
fi
echo "fuzz: ${#names[@]} targets, ${seconds}s each, $processors at a time"

export seconds seeds bin work
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
run_target() {
  local name=$1
  local corpus="$work/fuzz-corpus/$name" log="$work/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$seeds/$name" "$work/fuzz-logs" "$work/fuzz-artifacts"
  # -timeout: an input that takes this long is a hang, and a failure.
  if "$bin/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/fuzz-artifacts/$name-" "$corpus" "$seeds/$name" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $name clean, ${runs:-?} runs, corpus $(find "$corpus" -type f | wc -l)"
  else
    echo "fuzz: $name FAILED"
    tail -n 60 "$log"
    return 1
  fi
}
export -f run_target

# xargs answers 123 when any target failed.
if printf '%s\n' "${names[@]}" | xargs -P "$processors" -I{} bash -c 'run_target "$@"' _ {}; then
  echo "fuzz: all ${#names[@]} targets clean"
else
  echo "fuzz: a target FAILED"
  exit 1
fi
