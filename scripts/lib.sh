# Sourced by the scripts of this folder and by .ci/run: the one definition
# of the project's two builds and of the ccache settings they run under.
#
#   sanitized  clang, AddressSanitizer and UndefinedBehaviorSanitizer; the
#              tests, the benchmarks and the fuzz targets (build/sanitize)
#   release    GCC, optimised; the program and the tools (build/release)
#   tsan       clang and ThreadSanitizer; the tests and the demo's programs
#              (build/tsan, scripts/tsan.sh)
#
# Expects `root` to be the clone's top folder.

# ccache: paths below the clone are hashed relative to it and the working
# folder is left out of the hash, so a clone in another folder (CI's) reuses
# what any other clone compiled. Set here rather than in the machine's
# configuration so that every clone behaves the same.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The test, benchmark and fuzz binaries share precompiled headers, one for
# each kind (cmake/vediroz.cmake):
# ccache caches the compilations that use them only with this sloppiness.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A compilation that misses takes its inputs from the compiler's own
# dependency file (Ninja asks for one) instead of running the preprocessor
# once more: some 7 % of a sanitized compile, so a build from an empty cache
# costs that much less.
export CCACHE_DEPEND=1

# Compile jobs: every processor unless VEDIROZ_JOBS says otherwise.
vediroz_jobs=${VEDIROZ_JOBS:-$(nproc)}

sanitized_dir=${VEDIROZ_BUILD_DIR:-$root/build/sanitize}
release_dir=${VEDIROZ_RELEASE_DIR:-$root/build/release}
tsan_dir=${VEDIROZ_TSAN_DIR:-$root/build/tsan}

# Configures the sanitized build; extra arguments go to CMake.
configure_sanitized() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$sanitized_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDIROZ_SANITIZE=ON "$@" >/dev/null
}

# Configures the release build; extra arguments go to CMake.
configure_release() {
  CC=gcc CXX=g++ cmake -S "$root" -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# Configures the ThreadSanitizer build; extra arguments go to CMake.
configure_tsan() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$tsan_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDIROZ_TSAN=ON "$@" >/dev/null
}

# build_in <folder> [targets...]: builds and prints how many compilations
# ccache answered. The compiler's output is kept in <folder>/build.log.
build_in() {
  local dir=$1 status=0
  shift
  local stats="$dir/ccache-stats.log"
  rm -f "$stats"
  local targets=()
  (($#)) && targets=(--target "$@")
  # The build's own status, not tee's, whatever the caller's shell options.
  (set -o pipefail
   CCACHE_STATSLOG="$stats" cmake --build "$dir" -j"$vediroz_jobs" "${targets[@]}" 2>&1 | tee "$dir/build.log") ||
    status=1
  if [[ -f $stats ]]; then
    echo "ccache ($(basename "$dir")): $(CCACHE_STATSLOG="$stats" ccache --show-log-stats |
      sed -n 's/^ *Hits: *\(.*\)/\1 compilations/p' | head -n 1) from the cache"
  else
    echo "ccache ($(basename "$dir")): nothing compiled"
  fi
  return $status
}

# Warnings in a build log (ccache replays a cached compilation's warnings).
warnings_in() {
  grep -c 'warning:' "$1/build.log" || true
}

# Runs the whole suite of the sanitized build; the summary closes the output.
# AddressSanitizer also catches frames used after their function returned
# (a test's local double that its fixture still reaches at its end).
run_tests() {
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1}
  (cd "$sanitized_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600) || rerun_tracer_crashes
}

# LeakSanitizer's own tracer now and then crashes at a test binary's exit,
# after every test of it passed ("Tracer caught signal 11", a fault of the
# sanitizer's runtime, more often on two processors), so its leak check never
# ran. When every failed binary failed so and only so, each runs once more,
# named; any other failure stands.
rerun_tracer_crashes() {
  local temporary="$sanitized_dir/Testing/Temporary" crashed failed
  crashed=$(awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3; passed=0; crash=0; failure=0}
                 /^\[  PASSED  \] /{passed=1}
                 /^\[  FAILED  \] /{failure=1}
                 /^Tracer caught signal 11:/{crash=1}
                 /^Test Failed\./{if (passed && crash && !failure) print name}' "$temporary/LastTest.log" | sort)
  failed=$(cut -d: -f2 "$temporary/LastTestsFailed.log" | sort)
  [[ -n $crashed && $crashed == "$failed" ]] || return 1
  echo "tests: LeakSanitizer's tracer crashed at the exit of $(echo $crashed) after all their tests passed; once more:"
  (cd "$sanitized_dir" && ctest --output-on-failure --timeout 600 -R "^($(echo $crashed | tr ' ' '|'))\$")
}
