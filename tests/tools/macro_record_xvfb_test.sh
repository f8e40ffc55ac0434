#!/usr/bin/env bash
# Macro recording from end to end against a real X server (Xvfb), driven by
# xdotool: the scenario runner shows the program's main window on the
# server (QT_QPA_PLATFORM=xcb) and runs the recording scenarios of
# tests/scenarios/x11, whose "exec" lines type and click with xdotool.
# Usage: macro_record_xvfb_test.sh BIN_DIR
set -uo pipefail
runner="$1/ririr-scenario"
scenarios=("$(dirname "$0")"/../scenarios/x11/*.scn)
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/probe_session.bash"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: the test needs Xvfb and xdotool"
  exit 0
fi
start_xvfb xdotool getmouselocation || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
QT_QPA_PLATFORM=xcb dbus-run-session -- "$runner" "${scenarios[@]}"
