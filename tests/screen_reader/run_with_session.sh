#!/bin/sh
# Runs a program as on a desktop with a screen reader: an X display and a
# session bus of its own, over which the AT-SPI bus starts when asked for.
# Exits 77 (skipped) where one of the tools is missing.
for tool in xvfb-run dbus-run-session; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (install xvfb and dbus-daemon)"
    exit 77
  fi
done
# The AT-SPI bus puts its socket under the runtime folder: one of its own,
# so that runs side by side do not meet.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$@"
