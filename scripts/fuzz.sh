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
#                                      processors, whatever their number (CI);
#                                      the budget covers the seeds and every
#                                      target's start and exit too
#   --no-build                         use the build as it stands
#
# A crash, a hang or any sanitizer report fails the run and prints the end of
# the target's log; the input that caused it lands in build/fuzz-artifacts/
# and the target's name in build/fuzz-logs/failed.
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
  # Programs only: the build also leaves folders of that name there (a
  # shared precompiled header's object folder).
  for target in "$bin"/fuzz_*; do
    if [[ -f $target && -x $target ]]; then
      names+=("$(basename "$target")")
    fi
  done
fi
if ((${#names[@]} == 0)); then
  echo "fuzz: no targets in $bin" >&2
  exit 1
fi

work="$root/build"
seeds="$sanitized_dir/fuzz-seeds"
# The targets that failed, one name a line (CI's digest reads them).
rm -f "$work/fuzz-logs/failed"
# With a budget, every second from here on counts against it.
deadline=$(($(date +%s) + ${budget:-0}))
rm -rf "$seeds"
"$sanitized_dir/tools/fuzz_seeds" "$seeds" >/dev/null

processors=$(nproc)
count=${#names[@]}
if [[ -n $budget ]]; then
  echo "fuzz: $count targets within $((deadline - $(date +%s)))s, $processors at a time"
else
  echo "fuzz: $count targets, ${FUZZ_SECONDS:-120}s each, $processors at a time"
fi

# A target's fuzzing time. With a budget, what is left of it is shared out
# anew as each target starts, over the rounds of `processors` targets still
# to come, so that a slow start or exit of one target is taken from those
# after it. libFuzzer counts its time from its own start (the corpus load
# included); `exit_allowance` leaves room for the sanitizers' exit checks.
exit_allowance=2
target_seconds() {
  local index=$1
  if [[ -z $budget ]]; then
    echo "${FUZZ_SECONDS:-120}"
    return
  fi
  local left=$((deadline - $(date +%s))) rounds=$(((count - index + processors - 1) / processors))
  local share=$((left / rounds - exit_allowance))
  # libFuzzer reads 0 as "no limit".
  ((share >= 1)) || share=1
  echo "$share"
}

export budget deadline count processors exit_allowance seeds bin work
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export -f target_seconds
run_target() {
  local index=$1 name=$2
  local corpus="$work/fuzz-corpus/$name" log="$work/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$seeds/$name" "$work/fuzz-logs" "$work/fuzz-artifacts"
  # -timeout: an input that takes this long is a hang, and a failure.
  if "$bin/$name" -max_total_time="$(target_seconds "$index")" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/fuzz-artifacts/$name-" "$corpus" "$seeds/$name" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $name clean, ${runs:-?} runs, corpus $(find "$corpus" -type f | wc -l)"
  else
    echo "fuzz: $name FAILED"
    tail -n 60 "$log"
    echo "$name" >> "$work/fuzz-logs/failed"
    return 1
  fi
}
export -f run_target

# xargs answers 123 when any target failed.
if for i in "${!names[@]}"; do echo "$i ${names[$i]}"; done |
     xargs -P "$processors" -n 2 bash -c 'run_target "$@"' _; then
  echo "fuzz: all ${#names[@]} targets clean"
else
  echo "fuzz: a target FAILED"
  exit 1
fi
