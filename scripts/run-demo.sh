#!/usr/bin/env bash
# Runs the example host against the instrument simulator on a demo install
# folder: installs what is needed, builds, makes the demo folder (database,
# profile file, port map), registers the component and starts ovix-host.
# Extra arguments go to ovix-host (e.g. --lang 1, --for 60).
# OVIX_DEMO overrides the demo folder; OVIX_BUILD the build folder;
# OVIX_SKIP_BUILD=1 uses the build folder as it stands. Stop it with Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OVIX_BUILD:-$root/build}
bin=$build/bin
demo=${OVIX_DEMO:-${XDG_DATA_HOME:-$HOME/.local/share}/ovix/demo}

# Nothing can be picked without a display server: the instrument is chosen
# in the component's main window, so say so instead of polling for ever.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
run-demo.sh: no display server (DISPLAY and WAYLAND_DISPLAY are unset).
The demo needs one: the instrument is picked and OK is pressed in the
component's main window, and without that the host has nothing to print.
Run it from a desktop session, or over ssh -X.
TEXT
  exit 1
fi

if [ "${OVIX_SKIP_BUILD:-0}" != 1 ]; then
  if [ -f "$build/build.ninja" ]; then
    # Built before: only what changed is rebuilt, and nothing when up to date.
    cmake --build "$build" -j"${OVIX_JOBS:-$(nproc)}"
  else
    "$root/scripts/deps.sh"
    "$root/scripts/build.sh"
  fi
fi

# The demo keeps its profile file, per-user settings and registration to
# itself, so the user's own settings are left alone.
mkdir -p "$demo/windows" "$demo/config" "$demo/data"
export WINDIR=$demo/windows
export XDG_CONFIG_HOME=$demo/config
export XDG_DATA_HOME=$demo/data
# A private runtime folder, so the toolkit has one even in a bare session.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR=$demo/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi

# Monitor.mdb with one demo instrument and the caption database; an existing
# file is kept, so what the user changed in an earlier run stays.
"$bin/ovix-db" init "$demo" --demo

printf '[VRNQOR]\r\nVRNPath=%s/\r\n' "$demo" >"$WINDIR/VRNQOR.INI"

# The simulated instrument on a pseudo-terminal, reached as COM1.
link=$demo/ttyOVIX
rm -f "$link"
"$bin/ovix-sim" --link "$link" &
sim=$!
cleanup() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 50); do
  [ -e "$link" ] && break
  kill -0 "$sim" 2>/dev/null || { echo "ovix-sim did not start" >&2; exit 1; }
  sleep 0.1
done
[ -e "$link" ] || { echo "ovix-sim made no link at $link" >&2; exit 1; }

mkdir -p "$XDG_CONFIG_HOME/ovix"
printf '[Comm]\nSerialPort=1\n\n[Ports]\nCom1=%s\n' "$link" >"$XDG_CONFIG_HOME/ovix/qorRtWits.conf"

"$bin/ovix-regsvr" "$bin/libqorRTStrDll.so"

echo "Demo folder: $demo (simulator on $link)" >&2
echo "Pick \"Demo Rig\" in the main window and press OK; stop the demo with Ctrl+C." >&2
"$bin/ovix-host" --mode display "$@"
