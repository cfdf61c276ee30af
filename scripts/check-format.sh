#!/usr/bin/env bash
# Fails when a tracked C or C++ source or header differs from what
# clang-format makes of it under the repository's .clang-format.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the files that differ
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "clang-format: the files above need formatting (scripts/check-format.sh --fix)" >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files conform"
