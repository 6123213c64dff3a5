#!/usr/bin/env bash
# Compiles sources and headers each on its own (syntax only, with clang),
# because a unity batch hides an include that a file lacks but a batch-mate
# has. Uses the compile commands of the sanitized build, which must be
# configured.
#
#   check_alone.sh                 every source and header of src/, tools/, tests/, fuzz/
#   check_alone.sh --changed BASE  only those changed since BASE (a commit)
#   check_alone.sh FILE...         only these
#
# Checking everything costs about as much processor time as the build of
# the engine and its tests together, which is why CI checks only what a
# branch changed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
commands="$sanitized_dir/compile_commands.json"

files=()
if [[ ${1:-} == --changed ]]; then
  mapfile -t files < <(cd "$root" && git diff --name-only --diff-filter=d "$2" -- src tools tests fuzz |
    grep -E '\.(cpp|h)$')
elif (($#)); then
  files=("$@")
else
  mapfile -t files < <(cd "$root" && find src tools/lib tests fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
if ((${#files[@]} == 0)); then
  echo "check_alone: nothing to check"
  exit 0
fi

# The compile command of the unity batch that includes a source (or the
# source's own), or for a header that of a fuzz batch (a fuzz header), of
# the pathfinding kit's batch (a kit header) or of a test batch (whose
# include folders reach every other header).
command_for() {
  local file=$1 batch
  if [[ $file == *.cpp ]]; then
    batch=$(grep -rlF "/$file\"" "$sanitized_dir" --include='*.cpp' | grep /unity/ | head -n 1)
    # A source compiled on its own (a benchmark, a fuzz target that starts
    # something before main): its own command, which the precompiled header
    # may also hide a missing include from.
    [[ -n $batch ]] || batch="$root/$file"
  elif [[ $file == src/ai/nav/* ]]; then
    # The pathfinding kit's headers include Detour's, whose folder only
    # the kit's own batch is given.
    batch=$(find "$sanitized_dir/src/unity/vediroz_ai" -name 'src_ai_nav_*.cpp' | head -n 1)
  elif [[ $file == fuzz/* ]]; then
    batch=$(find "$sanitized_dir/fuzz/unity" -name '*.cpp' | head -n 1)
  else
    batch=$(find "$sanitized_dir/tests/unity" -name '*.cpp' | head -n 1)
  fi
  [[ -n $batch ]] || return 1
  grep -B1 -F "\"file\": \"$batch\"" "$commands" | sed -n 's/^ *"command": "\(.*\)",$/\1/p' |
    sed 's/\\"/"/g; s/\\\\/\\/g'
}

# check <file>: prints the compiler's complaints; fails on an error.
check() {
  local file=$1 command
  if ! command=$(command_for "$file") || [[ -z $command ]]; then
    echo "check_alone: $file is not built in $sanitized_dir"
    return 0
  fi
  local language=""
  [[ $file == *.h ]] && language="-x c++ -Wno-pragma-once-outside-header -Wno-unused-const-variable"
  # Without the precompiled headers (cmake/vediroz.cmake), which would hide a
  # missing include of GoogleTest or the standard library.
  command=$(sed "s| -o [^ ]* -c [^ ]*$| -fsyntax-only $language $root/$file|; s| -Xclang -include-pch -Xclang [^ ]*||; s| -Xclang -include -Xclang [^ ]*cmake_pch[^ ]*||; s| -Winvalid-pch||" <<<"$command")
  (cd "$sanitized_dir" && eval "$command")
}
export -f check command_for
export root sanitized_dir commands

printf '%s\n' "${files[@]}" | xargs -P "$vediroz_jobs" -I{} bash -c 'check {}'
status=$?
echo "check_alone: ${#files[@]} files$( ((status)) && echo ', FAILED')"
exit $status
