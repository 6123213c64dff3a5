#!/usr/bin/env bash
# Installs what is missing, builds the engine, its tests and fuzz targets
# with clang, AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize)
# and runs every test. Extra arguments go to CMake's configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
"$root/scripts/setup.sh"

configure_sanitized "$@"
build_in "$sanitized_dir"
run_tests
