#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "${OVIX_BUILD:-$root/build}"
ctest --output-on-failure -j"${OVIX_JOBS:-$(nproc)}"
