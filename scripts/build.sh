#!/usr/bin/env bash
# Configures and builds into ${OVIX_BUILD:-build}, ${OVIX_JOBS:-all cores} jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVIX_BUILD:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"${OVIX_JOBS:-$(nproc)}"
