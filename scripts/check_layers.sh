#!/usr/bin/env bash
# Checks that the includes of src/ point down the layers, never up.
#
#   check_layers.sh        prints every include that points up or sideways,
#                          the pairs of folders that include each other, and
#                          fails on an include the order forbids
#
# The layers, bottom up, one top-level folder of src/ each: the core runtime;
# the platform layer; the engine shell (vEdiroz: start-up, the frame loop,
# timing, the scheduler, the console, input, the window, platform services);
# the services, each on the ones it builds on (the spatial database, the
# particles, sound, the skeletons and animation, the renderer that draws
# skinned models and particles, the physics that reads the renderer's models
# and moves skeletons, the character control on the physics, menus,
# networking); the object model (objects: the world object and its kinds,
# the entity registry, spawning, the script core), which uses every service;
# the AI (ai: brains, perception and memory, navigation, covers, tasks),
# which calls the world object at every step and so stands above it (where
# the object model reaches a brain it goes through ibrain_unit, its own
# interface); the game; the script block library; main. A folder includes only folders
# below it. Where a lower layer must call up (the renderer drawing an
# object's model, a physics shell telling its owner of a hit, the shell
# running the game's frame), the lower layer declares a small interface that
# the higher one implements and installs, as the shell does with `igame`.
#
# scripts/layers_pending.txt lists the upward includes that are still to be
# turned into such interfaces, one "file header" pair a line. An include the
# order forbids and the list does not name fails the check, and so does a
# line of the list that no longer names a real include: the list only
# shrinks.
#
# It also keeps the engine object's header lean (it is included almost
# everywhere): at most max_engine_includes project headers.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

layers="core platform vEdiroz spatial particles sound animation uRender physics u_character menu network objects ai game vs_blocks main"
pending_list=scripts/layers_pending.txt

engine_header=src/vEdiroz/engine/cengine.h
max_engine_includes=10

cd "$root" || exit 1
status=0

# Every quoted include of src/ between two top-level folders, as
# "file header from to".
crossings=$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' src |
  sed -E 's/^([^:]+):[0-9]+:[^"]*"([^"]+)".*/\1 \2/' |
  awk '{ split($1, f, "/"); split($2, p, "/"); if (f[2] != p[1]) print $1, $2, f[2], p[1] }')

unknown=$(awk -v layers="$layers" '
  BEGIN { n = split(layers, l, " "); for (i = 1; i <= n; i++) rank[l[i]] = i }
  { if (!($3 in rank)) print $3; if (!($4 in rank)) print $4 }' <<<"$crossings" | sort -u)
if [[ -n $unknown ]]; then
  echo "folders missing from the layer order: $unknown"
  status=1
fi

upward=$(awk -v layers="$layers" '
  BEGIN { n = split(layers, l, " "); for (i = 1; i <= n; i++) rank[l[i]] = i }
  rank[$4] > rank[$3] { print $1, $2 }' <<<"$crossings" | sort -u)
pending=$(grep -vE '^(#|$)' "$pending_list" 2>/dev/null | sort -u)

new=$(comm -23 <(echo "$upward") <(echo "$pending") | sed '/^$/d')
if [[ -n $new ]]; then
  sed -E 's/^([^ ]+) (.+)$/\1: includes "\2", a layer above it/' <<<"$new"
  status=1
fi
gone=$(comm -13 <(echo "$upward") <(echo "$pending") | sed '/^$/d')
if [[ -n $gone ]]; then
  sed -E "s|^(.+)$|$pending_list: \"\1\" is no longer included: drop the line|" <<<"$gone"
  status=1
fi

# The pairs of folders that still include each other, with both counts.
awk '{ n[$3 " " $4]++ } END {
  for (k in n) { split(k, ab, " "); b = ab[2] " " ab[1]
    if (ab[1] < ab[2] && (b in n)) printf "%s <-> %s: %d / %d\n", ab[1], ab[2], n[k], n[b] } }' <<<"$crossings" | sort
echo "upward includes still pending: $(sed '/^$/d' <<<"$pending" | wc -l)"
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

# No folder of the sources, tests, tools, fuzz targets or benchmarks holds
# more than max_folder_files files: a crowded one is split into rooms.
max_folder_files=40
while read -r count folder; do
  if ((count > max_folder_files)); then
    echo "$folder: $count files, at most $max_folder_files (split it into rooms)"
    status=1
  fi
done < <(find src tests tools fuzz bench -type f -printf '%h\n' | sort | uniq -c)

if ((status == 0)); then
  echo "check_layers: every include of src/ points down the layers or is pending"
fi
exit $status
