#!/usr/bin/env bash
# What keeps the program from keeping its settings is said on standard
# error: a stored language of the wrong type (it is replaced), and a
# settings file that cannot be written (a folder in its place) when the
# language is stored.
# Usage: settings_problems_test.sh BIN_DIR
set -uo pipefail
bin="$1/ririr-ezudoror"
# One private bus for the whole test, so that the program is a child of
# this script and the PID it kills is the program's own.
if [ -z "${RIRIR_SETTINGS_TEST_BUS:-}" ]; then
  if ! command -v dbus-run-session >/dev/null; then echo "skipped: no dbus-run-session"; exit 0; fi
  RIRIR_SETTINGS_TEST_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
app=""
cleanup() { [ -n "$app" ] && kill -9 "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset RIRIR_EMULATE
source "$(dirname "$0")/checks.bash"
start() {  # start STDERR_FILE: the program on a private bus and runtime folder
  mkdir -m 700 -p "$work/run-$1"
  XDG_RUNTIME_DIR="$work/run-$1" RIRIR_STARTUP_REPORT=1 "$bin" --emulate mouse 2>"$work/$1.err" >/dev/null &
  app=$!
}
stop() {
  kill -TERM "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=""
}
settings="$work/config/Ririr ezudoror/settings.json"
mkdir -p "$(dirname "$settings")"

# A language stored as text.
printf '{ "SOFTWARE\\\\Ririr ezudoror": { "LANGUAGE": { "type": "REG_SZ", "value": "en" } } }\n' >"$settings"
start wrong-type
wait_for "$work/wrong-type.err" "startup: first window" 30
check "the program starts" "0" "$?"
check "the wrong type is said" "1" "$(grep -c '^ririr-ezudoror: the stored language in .* is a REG_SZ, not a number' "$work/wrong-type.err")"
stop

# A folder in place of the settings file: the start stores the language
# it shows, and cannot.
rm -f "$settings"
mkdir "$settings"
start folder
wait_for "$work/folder.err" "startup: first window" 30
check "the program starts with a folder in place of its settings" "0" "$?"
wait_for "$work/folder.err" "cannot store" 5
check "the failed store is said, naming the file" "1" \
  "$(grep -c "^ririr-ezudoror: the language cannot be stored: $settings is not a regular file" "$work/folder.err")"
stop
check "the folder is left as it is" "0" "$([ -d "$settings" ]; echo $?)"

echo "$failures failed"
[ "$failures" -eq 0 ]
