#!/usr/bin/env bash
# Installs what is missing, builds the engine, every test binary and the
# demo's programs with clang and ThreadSanitizer alone (build/tsan; it cannot
# share a build with AddressSanitizer), runs every test and the demo run of
# scripts/run.sh under it, and fails when ThreadSanitizer reported anything:
# a data race, a lock-order inversion, a use of freed memory or of a
# destroyed lock. Extra arguments go to CMake's configure step.
#
# The OpenGL driver's own threads are left out by scripts/tsan.supp; nothing
# of ours is suppressed. Every report is kept in build/tsan/reports/ (one
# file per process) and printed at the end. The program leaves through
# _exit, which skips ThreadSanitizer's own exit status, so the reports, not
# the exit statuses, decide.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh"

start=$(date +%s)
configure_tsan "$@"
# Only what runs: the benchmarks stay out of this build.
mapfile -t tests < <(ninja -C "$tsan_dir" -t targets all | sed -n 's|^tests/\(test_[A-Za-z0-9_]*\):.*|\1|p' | sort -u)
build_in "$tsan_dir" "${tests[@]}" vediroz vfx_pack demo_content demo_save demo_walk demo_combat demo_devices demo_ai frame_capture demo_net demo_net_level demo_listen
built=$(date +%s)

reports=$tsan_dir/reports
rm -rf "$reports"
mkdir -p "$reports"
# second_deadlock_stack: an inversion shows where both locks were taken.
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1 halt_on_error=0 log_path=$reports/tsan"
# llvmpipe rasterises on the calling thread, with no threads of its own: its
# fence mutexes, locked by our thread and unlocked by a rasterising one,
# upset ThreadSanitizer's lock-order detector, whose failed self-check
# ("sanitizer_deadlock_detector1.cpp:166") then stopped the process inside
# the sanitizer's own stack printing (a demo tool hung there until its time
# limit). The driver's work is the same on one thread.
export LP_NUM_THREADS=0

status=0
(cd "$tsan_dir" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  ctest --output-on-failure -j"$vediroz_jobs" --timeout 1800) || status=1
tested=$(date +%s)
VEDIROZ_HEADLESS=1 VEDIROZ_RUN_BUILT=1 VEDIROZ_RELEASE_DIR="$tsan_dir" "$root/scripts/run.sh" || status=1
ran=$(date +%s)

found=$(cat "$reports"/tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
if ((found > 0)); then
  cat "$reports"/tsan.*
  echo "tsan: $found reports (kept in $reports)"
  status=1
fi
echo "tsan: build $((built - start))s, tests $((tested - built))s, demo run $((ran - tested))s on $(nproc) processors"
exit $status
