#!/usr/bin/env bash
# Installs what is needed, checks the source layout, builds with warnings as
# errors and runs every test; then builds the suite again with
# AddressSanitizer and UndefinedBehaviorSanitizer in its own folder and runs
# it, and runs the line-path fuzz target for a minute.
#   OVIX_BUILD / OVIX_SANITIZE_BUILD  build folders (build, build-sanitize)
#   OVIX_JOBS                         parallel jobs (all cores)
#   OVIX_TEST_JOBS                    tests run side by side (twice the jobs)
#   OVIX_SANITIZE=0                   leaves out the sanitizer suite
#   OVIX_FUZZ_SECONDS                 fuzz time (60; 0 leaves the fuzz run out)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${OVIX_JOBS:-$(nproc)}
# Most tests spend their time waiting for timers, ports and windows rather
# than computing: twice as many as there are cores keep the cores busy.
test_jobs=${OVIX_TEST_JOBS:-$((jobs * 2))}
"$root/scripts/deps.sh"
"$root/scripts/check-format.sh"
# Line tables are all a failure's stack trace needs; full debug information
# makes the compile take half as long again.
ci=(-DOVIX_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
"$root/scripts/build.sh" "${ci[@]}"
(cd "${OVIX_BUILD:-$root/build}" && ctest --output-on-failure -j"$test_jobs")

if [ "${OVIX_SANITIZE:-1}" != 0 ]; then
  sanitize=${OVIX_SANITIZE_BUILD:-$root/build-sanitize}
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
  OVIX_BUILD=$sanitize "$root/scripts/build.sh" -DOVIX_BENCH=OFF "${ci[@]}" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
  # Any finding fails the test that met it. Leaks allocated inside a few system
  # libraries (fonts, X, GL) are theirs and suppressed by name; ours still fail.
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
  export LSAN_OPTIONS=suppressions=$root/.ci/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$sanitize" && ctest --output-on-failure -j"$test_jobs")
fi

seconds=${OVIX_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
  OVIX_JOBS=$jobs bash "$root/fuzz/run.sh" "$seconds"
fi
