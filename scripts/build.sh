#!/usr/bin/env bash
# Configures and builds into ${OVIX_BUILD:-build}, ${OVIX_JOBS:-all cores} jobs.
# Extra arguments go to the configure step. ccache is used when installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVIX_BUILD:-$root/build}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"${OVIX_JOBS:-$(nproc)}"
