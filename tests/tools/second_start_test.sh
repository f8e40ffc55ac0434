#!/usr/bin/env bash
# A second start of the program exits 0 without a window and wakes the first,
# which shows itself, even when it would find its lock file elsewhere (the
# instance owns a name on the session bus); SIGTERM then ends the first
# cleanly. Without a bus, a lock file that cannot be used is said.
# Usage: second_start_test.sh BIN_DIR
set -uo pipefail
bin="$1/ririr-ezudoror"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  if ! command -v dbus-run-session >/dev/null; then echo "skipped: no dbus-run-session"; exit 0; fi
  exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
first=""
cleanup() { [ -n "$first" ] && kill -9 "$first" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -m 700 "$work/run"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
source "$(dirname "$0")/checks.bash"

RIRIR_DEBUG_LOG="$work/first.log" RIRIR_STARTUP_REPORT=1 "$bin" --demo 2>"$work/first.err" &
first=$!
wait_for "$work/first.err" "startup: first window" 30
check "the first start shows its window" "0" "$?"

RIRIR_DEBUG_LOG="$work/second.log" RIRIR_STARTUP_REPORT=1 timeout 30 "$bin" --demo 2>"$work/second.err"
check "the second start exits 0" "0" "$?"
check "the second start shows no window" "0" "$(grep -c 'startup: first window' "$work/second.err")"

# The wake-up carries lParam 1 from a second instance.
wait_for "$work/first.log" "0d1d" 10
check "the first instance was woken by the second" "0" "$?"

# Another runtime folder (another lock file) does not make a second instance.
mkdir -m 700 "$work/run2"
XDG_RUNTIME_DIR="$work/run2" RIRIR_STARTUP_REPORT=1 timeout 30 "$bin" --demo 2>"$work/third.err"
check "a start with another runtime folder exits 0" "0" "$?"
check "a start with another runtime folder shows no window" "0" "$(grep -c 'startup: first window' "$work/third.err")"

kill -TERM "$first"
wait "$first"
check "the first instance ends with 0 on SIGTERM" "0" "$?"
first=""

# Without a bus the lock file stands in; a link in its place is never
# followed, and the start says that it could not check.
mkdir -m 700 "$work/run3"
ln -s "$work/elsewhere" "$work/run3/Ririr ezudorore.lock"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" XDG_RUNTIME_DIR="$work/run3" timeout 10 "$bin" --demo \
  2>"$work/nobus.err" >/dev/null &
nobus=$!
wait_for "$work/nobus.err" "cannot tell whether the program runs already" 10
check "without a bus, an unusable lock file is said" "0" "$?"
kill -TERM "$nobus" 2>/dev/null
wait "$nobus"
check "the link's target was not made" "1" "$([ -e "$work/elsewhere" ]; echo $?)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; cat "$work/first.err" "$work/second.err" "$work/third.err" "$work/nobus.err"; exit 1; }
