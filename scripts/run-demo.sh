#!/usr/bin/env bash
echo "The demo run is not wired yet: the main window is still being built." >&2
exit 1
