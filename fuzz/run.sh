#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own folder and runs the serial
# line target for a while (60 s unless given): fuzz/run.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVIX_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOVIX_FUZZ=ON -DOVIX_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_line -j"${OVIX_JOBS:-4}"
corpus=$root/fuzz/corpus/line
mkdir -p "$corpus"
log=$build/fuzz_line.log
cd "$build"
set +e
QT_QPA_PLATFORM=offscreen \
  "$build/bin/fuzz_line" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -print_final_stats=1 "$corpus" "$root/fuzz/seeds" >"$log" 2>&1
status=$?
set -e
grep -E "INITED|DONE|^Done|ERROR|SUMMARY|stat::number_of_executed_units" "$log" || true
runs=$(grep -Eo "^Done [0-9]+ runs" "$log" | grep -Eo "[0-9]+" || echo "?")
echo "fuzz_line: ${runs} inputs in ${seconds} s, exit ${status} (log: $log)"
exit "$status"
