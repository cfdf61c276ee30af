#!/usr/bin/env bash
# Installs every Debian package the build, the run and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-sqlite libgl-dev
  qt6-translations-l10n     # Qt's own texts (buttons, file dialog) in the caption language
  qt6-charts-dev libqt6opengl6-dev   # chart benchmark's comparison only
  libsqlite3-dev sqlite3
  xvfb xauth x11-utils      # screenshots under a real X server
  poppler-utils             # pdftotext for printed output
  socat
  fonts-dejavu-core fonts-noto-cjk   # Latin/Cyrillic and Chinese captions
  clang libclang-rt-14-dev  # fuzz targets
  ccache                    # build cache, used by the scripts when present
  clang-format              # the source layout check
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
