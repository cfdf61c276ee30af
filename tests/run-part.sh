#!/usr/bin/env bash
# Runs every n-th test function of a Qt Test executable, starting at k
# (0-based), so that one slow executable spreads over several parallel
# CTest entries; together the parts run every function.
#   run-part.sh K N COMMAND...   (COMMAND: the executable, maybe behind xvfb-run)
set -euo pipefail
k=$1 n=$2
run=("${@:3}")
mapfile -t functions < <("${run[@]}" -functions | sed -n 's/()$//p')
if ((${#functions[@]} == 0)); then
  echo "run-part.sh: ${run[*]} lists no test functions" >&2
  exit 1
fi
picked=()
for i in "${!functions[@]}"; do
  ((i % n == k)) && picked+=("${functions[i]}")
done
((${#picked[@]})) || exit 0
exec "${run[@]}" "${picked[@]}"
