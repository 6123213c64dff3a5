#!/usr/bin/env bash
# Checks that the includes of src/ point down the layers, never up.
#
#   check_layers.sh        prints every include that crosses into a folder
#                          its layer may not see, and fails if there is one
#
# Layers, bottom up: the core runtime; the engine shell with the object
# model and the script core (vEdiroz), with the service subsystems it drives
# beside it (they meet the shell through their interfaces and globals, so
# the shell and a service may include each other); then the game and the
# script block library, which may include everything, as may main. Where a
# lower layer needs a higher one, the lower layer declares the interface and
# the higher one installs itself (vEdiroz/game/igame.h, objects/vs/iaction_*.h).
#
# The list below is the only place that says which top-level folder of src/
# may include which: a folder missing from it may include nothing but itself
# and the core.
#
# It also keeps the engine object's header lean (it is included almost
# everywhere): at most max_engine_includes project headers.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

services="ai animation menu network particles physics platform sound uRender u_character"
# <folder>: the folders its files may include ("*": every folder).
allowed="
core: core
vEdiroz: core vEdiroz $services
ai: core vEdiroz $services
animation: core vEdiroz $services
menu: core vEdiroz $services
network: core vEdiroz $services
particles: core vEdiroz $services
physics: core vEdiroz $services
platform: core vEdiroz $services
sound: core vEdiroz $services
uRender: core vEdiroz $services
u_character: core vEdiroz $services
game: *
vs_blocks: *
main: *
"

engine_header=src/vEdiroz/engine/cengine.h
max_engine_includes=10

cd "$root" || exit 1
status=0

# Every quoted include of src/ as "file:line:path", checked against the list.
violations=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' src |
  sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1 \2 \3/' |
  awk -v allowed="$allowed" '
    BEGIN {
      n = split(allowed, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] == "") continue
        split(lines[i], parts, ":")
        from = parts[1]
        m = split(parts[2], targets, " ")
        for (j = 1; j <= m; j++) may[from, targets[j]] = 1
      }
    }
    {
      file = $1; line = $2; path = $3
      split(file, f, "/"); from = f[2]
      split(path, p, "/"); to = p[1]
      if (from == to || may[from, "*"] || may[from, to]) next
      printf "%s:%s: includes \"%s\": %s may not include %s\n", file, line, path, from, to
    }')
if [[ -n $violations ]]; then
  echo "$violations"
  status=1
fi

# A header named _local.h is shared inside its folder only, the folders
# below it counted in (a subsystem split into family folders keeps its
# internals shared among them).
while IFS=: read -r file line text; do
  header=$(sed -E 's/.*"([^"]+)".*/\1/' <<<"$text")
  folder=$(dirname "src/$header")
  if [[ $(dirname "$file") != "$folder" && $(dirname "$file") != "$folder"/* ]]; then
    echo "$file:$line: includes \"$header\", which is local to its folder"
    status=1
  fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+_local\.h"' src)

count=$(grep -cE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$engine_header")
if ((count > max_engine_includes)); then
  echo "$engine_header: $count project headers included, at most $max_engine_includes"
  status=1
fi

if ((status == 0)); then
  echo "check_layers: every include of src/ points down the layers"
fi
exit $status
