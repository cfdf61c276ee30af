#!/usr/bin/env bash
# install-example.sh BUILD SOURCE OKPRESSER [FLAGS]
# Installs BUILD into a temporary prefix, checks what a host author finds
# there, builds the installed examples against that prefix alone and runs
# them against ovix-sim under Xvfb until they print live values. FLAGS are
# the build's compiler flags, which the examples get too (a sanitized build
# needs sanitized hosts).
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
presser=$3
flags=${4:-}
preload=$presser
if [[ $flags == *-fsanitize=*address* ]]; then
  # The sanitizer's runtime must be the first library loaded.
  preload="$(cc -print-file-name=libasan.so) $presser"
fi

tmp=$(mktemp -d)
sim=
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# GNU layout; the library folder is whatever the build chose.
libdir=$(dirname "$(find "$prefix" -name libqorRTStrDll.so)")
[ -f "$libdir/libovixplatform.so" ] || fail "no platform library beside the component"
for f in include/ovix/qorRTStrDll.h share/ovix/qorDllStr.mdb bin/ovix-regsvr bin/ovix-db \
  bin/ovix-sim bin/ovix-host share/doc/ovix/examples/host.c share/doc/ovix/README.md; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ -f "$libdir/cmake/ovix/ovixConfig.cmake" ] || fail "no CMake package"
[ -f "$libdir/pkgconfig/ovix.pc" ] || fail "no pkg-config file"

# Run paths: relative to the file, never the build or source folder.
for f in "$prefix"/bin/* "$libdir"/*.so; do
  dyn=$(readelf -d "$f")
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dyn")
  [[ $runpath == '$ORIGIN'* ]] || fail "$f: run path '$runpath'"
  # An empty entry would search the current folder.
  [[ $runpath != *::* && $runpath != *: ]] || fail "$f: empty entry in run path '$runpath'"
  ! grep -qF -e "$build" -e "$source" <<<"$dyn" || fail "$f names the build: $dyn"
done

# The public header alone compiles as C and as C++ (both views), warnings
# as errors.
for lang in "c -std=c11" "c++ -std=c++17" "c++ -std=c++17 -DOVIX_CINTERFACE"; do
  # shellcheck disable=SC2086
  echo '#include <ovix/qorRTStrDll.h>' |
    cc -x $lang -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" - ||
    fail "header does not compile as $lang"
done
pc=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs ovix)
[[ $pc == *"-I$prefix/include"* || $pc == *"-I$libdir/pkgconfig/../../include"* ]] ||
  fail "pkg-config gives '$pc'"

# The example, from the installed tree, found through the package alone.
cmake -S "$prefix/share/doc/ovix/examples" -B "$tmp/example" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/example" >/dev/null
for example in "$tmp"/example/ovix-example-c "$tmp"/example/ovix-example-cpp; do
  [ -x "$example" ] || fail "$example not built"
  ! readelf -d "$example" | grep -qF -e "$build" -e "$source" || fail "$example names the build"
done

# A user's setup: install folder with the demo instrument remembered, the
# profile file, COM1 mapped to the simulator, the component registered.
export WINDIR=$tmp/windows XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$WINDIR" "$XDG_CONFIG_HOME/ovix" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$prefix/bin/ovix-db" init "$tmp/install" --demo >/dev/null
printf '[VRNQOR]\r\nVRNPath=%s/\r\n' "$tmp/install" >"$WINDIR/VRNQOR.INI"
"$prefix/bin/ovix-sim" --link "$tmp/ttyOVIX" >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$tmp/ttyOVIX" ] && break; sleep 0.1; done
[ -e "$tmp/ttyOVIX" ] || fail "ovix-sim made no link"
printf '[Comm]\nSerialPort=1\n\n[Ports]\nCom1=%s\n' "$tmp/ttyOVIX" >"$XDG_CONFIG_HOME/ovix/qorRtWits.conf"
printf '[Instrument]\nName=Demo Rig\n' >"$XDG_CONFIG_HOME/ovix/qorOvix.conf"
"$prefix/bin/ovix-regsvr" "$libdir/libqorRTStrDll.so" >/dev/null

if [[ $flags == *-fsanitize=*address* ]]; then
  # The application the component makes for a host without one lives as long
  # as the process, and the font configuration it loaded with it.
  cat "$source/.ci/lsan.supp" - >"$tmp/lsan.supp" <<<'leak:libfontconfig.so'
  export LSAN_OPTIONS=suppressions=$tmp/lsan.supp:print_suppressions=0
fi

# OK is pressed by the preloaded helper as soon as the main window offers it.
for example in "$tmp"/example/ovix-example-c "$tmp"/example/ovix-example-cpp; do
  name=$(basename "$example")
  status=0
  timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    env QT_QPA_PLATFORM=xcb LD_PRELOAD="$preload" "$example" 12 >"$tmp/out" 2>"$tmp/err" ||
    status=$?
  cat "$tmp/err" >&2
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$tmp/out" >&2
    fail "$name exited with $status"
  fi
  # A value line: index, name, a number, unit, factor.
  grep -qP '^\d+\t[^\t]+\t-?[0-9.]+\t' "$tmp/out" || {
    cat "$tmp/out" >&2
    fail "$name printed no live value"
  }
  grep -q '^flgStart=[01] DataArrayUpbound=[1-9]' "$tmp/out" || fail "$name: no host items built"
  echo "$name printed $(grep -cP '^\d+\t' "$tmp/out") value lines, the last:"
  tail -n 8 "$tmp/out"
done
