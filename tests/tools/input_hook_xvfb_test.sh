#!/usr/bin/env bash
# The global input hook against a real X server (Xvfb), driven by xdotool:
# captured keys and buttons are reported with the right message, scan code,
# extended flag and virtual key; captured keys reach no other client (the
# probe's own focused window, on a connection of its own); the lock keys
# still toggle; without an X display only the program's own events are seen.
# Usage: input_hook_xvfb_test.sh BIN_DIR
set -uo pipefail
probe="$1/ririr-hook-probe"
work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/checks.bash"
source "$(dirname "$0")/probe_session.bash"


# --- without an X display: the program's own events only
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$probe" --fallback 2>/dev/null)
check "fallback: the probe ran" "0" "$?"
check "fallback: said once in the debug log" "1" \
  "$(grep -c '^log: input hook: no X display, capturing only events of our own windows$' <<<"$out")"
check "fallback: install returns true" "2" "$(grep -c -e '^install 1 -> true$' -e '^install 4 -> true$' <<<"$out")"
check "fallback: a is reported down and up" \
  "hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x100 scan=0x1e ext=0 vk=0x41 flags=0x0
hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x101 scan=0x1e ext=0 vk=0x41 flags=0x80" \
  "$(grep 'scan=0x1e ' <<<"$out")"
check "fallback: Right is extended" "2" "$(grep -c 'SINGLEKEY_MSG wParam=0x10[01] scan=0x4d ext=1 vk=0x27' <<<"$out")"
check "fallback: keypad 7 is not extended" "1" "$(grep -c 'scan=0x47 ext=0 vk=0x67' <<<"$out")"
check "fallback: captured keys do not reach the window, Caps Lock does" \
  "object key press key=0x1000024
object key release key=0x1000024" "$(grep '^object key' <<<"$out" | sed -n 1,2p)"
check "fallback: Caps Lock is reported too" "2" "$(grep -c 'scan=0x3a ext=0 vk=0x14' <<<"$out")"
check "fallback: mode 1 reports no mouse button" "0" "$(grep -c 'SINGLEKEY_MSG wParam=0x20' <<<"$out")"
check "fallback: mode 4 reports buttons with position and X button" \
  "hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x201 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x202 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x20b x=100 y=200 xbutton=1
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x20c x=100 y=200 xbutton=2" "$(grep 'MSMACRO' <<<"$out")"
check "fallback: mouse buttons are not swallowed" "5" "$(grep -c '^object mouse' <<<"$out")"
check "fallback: uninstall returns 1, then 0; keys reach the window again" \
  "uninstall -> 1
object key press key=0x42
uninstall -> 0" "$(sed -n '/^uninstall -> 1$/,$p' <<<"$out")"

# --- a real X server
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: the X server part needs Xvfb and xdotool"
  exit $((failures > 0))
fi

start_xvfb "$probe" --locks
check "Xvfb is up" "0" "$?"

mkfifo "$work/in"
RIRIR_DEBUG_LOG="$work/debug.log" "$probe" <"$work/in" >"$work/out" 2>"$work/err" &
probe_pid=$!
exec 3>"$work/in"

locks() { "$probe" --locks; }
state_of() {  # state_of NAME LOCKS-LINE
  sed -n "s/.*$1=\([01]\).*/\1/p" <<<"$2"
}

await_output '^ready$' || exit 1

# Before capture the focused window gets the keys: the checks below are real.
xdotool key b
await_output '^window key release keycode=56$'
check "without capture the window gets keys" "2" "$(grep -c '^window key .* keycode=56$' "$work/out")"

# --- mode 1: key capture
request "install 1" '^install 1 -> true$'
sync_probe
before=$(locks)
xdotool key a
xdotool key Right
xdotool key Caps_Lock
xdotool key Num_Lock
xdotool key Scroll_Lock
xdotool key alt+x
after=$(locks)
sync_probe
captured=$(since_mark)
check "a: down and up, scan 0x1e, not extended, VK 0x41" \
  "hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x100 scan=0x1e ext=0 vk=0x41 flags=0x0
hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x101 scan=0x1e ext=0 vk=0x41 flags=0x80" \
  "$(grep 'scan=0x1e ' <<<"$captured")"
check "Right: extended scan 0x4d, VK 0x27" \
  "hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x100 scan=0x4d ext=1 vk=0x27 flags=0x1
hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x101 scan=0x4d ext=1 vk=0x27 flags=0x81" \
  "$(grep 'scan=0x4d ' <<<"$captured")"
check "Caps Lock is reported" "2" "$(grep -c 'scan=0x3a ext=0 vk=0x14' <<<"$captured")"
check "Num Lock is reported (scan 0x45, extended)" "2" "$(grep -c 'scan=0x45 ext=1 vk=0x90' <<<"$captured")"
# (The default keymap binds no lock state to Scroll Lock, so only its report is checked.)
check "Scroll Lock is reported" "2" "$(grep -c 'scan=0x46 ext=0 vk=0x91' <<<"$captured")"
check "Alt goes down as a system key" "1" "$(grep -c 'wParam=0x104 scan=0x38 ext=0 vk=0xa4' <<<"$captured")"
check "x with Alt held is a system key" "1" "$(grep -c 'wParam=0x104 scan=0x2d ext=0 vk=0x58 flags=0x20' <<<"$captured")"
check "Caps Lock toggles while keys are captured" "$((1 - $(state_of caps "$before")))" "$(state_of caps "$after")"
check "Num Lock toggles while keys are captured" "$((1 - $(state_of num "$before")))" "$(state_of num "$after")"
check "no captured key reached the focused window" "" "$(grep '^window key' <<<"$captured")"
# The server reports a grab as the focus leaving the window for the grab
# window; grabbing on the focus window itself brings it straight back, so a
# toolkit (whose deactivation waits for a following FocusIn) keeps the window
# active and the capture running.
check "the focused window keeps the focus during capture" "in" \
  "$(grep '^window focus' "$work/out" | tail -1 | cut -d' ' -f3)"

# A held key repeats as further key-downs only, as the low-level hook reports it.
xdotool keydown a
sleep 1.2
xdotool keyup a
sync_probe
check "a held key repeats its key-down" "1" "$([ "$(since_mark | grep -c 'wParam=0x100 scan=0x1e ')" -ge 2 ] && echo 1)"
check "a held key goes up once, at the end" "hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x101 scan=0x1e ext=0 vk=0x41 flags=0x80" \
  "$(since_mark | grep 'scan=0x1e ' | grep -v 'wParam=0x100' ; since_mark | tail -n 1 | grep -v 'wParam=0x101 scan=0x1e ' )"

# --- mode 4: keys and buttons of a recording, in the order they happened
request "install 4" '^install 4 -> true$'
sync_probe
xdotool mousemove 100 200
xdotool click 1
xdotool key a
xdotool click 3
xdotool click 2
xdotool click 8
xdotool click 9
xdotool click 4
xdotool click 5
sync_probe
check "mode 4: buttons and keys in order, with position and X button" \
  "hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x201 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x202 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_KBMACRO_MSG wParam=0x100 scan=0x1e ext=0 vk=0x41 flags=0x0
hook msg=WM_HOOK_KEY_KBMACRO_MSG wParam=0x101 scan=0x1e ext=0 vk=0x41 flags=0x80
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x204 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x205 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x207 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x208 x=100 y=200 xbutton=0
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x20b x=100 y=200 xbutton=1
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x20c x=100 y=200 xbutton=1
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x20b x=100 y=200 xbutton=2
hook msg=WM_HOOK_KEY_MSMACRO_MSG wParam=0x20c x=100 y=200 xbutton=2" "$(since_mark)"

# --- other modes: 2 reports with the hit-key message; 64 reports nothing; both swallow
request "install 2" '^install 2 -> true$'
sync_probe
xdotool key d
sync_probe
check "mode 2 reports with the hit-key message" "2" "$(since_mark | grep -c '^hook msg=WM_HOOK_KEY_HITKEY_MSG .*scan=0x20 ')"
check "mode 2 swallows keys" "" "$(since_mark | grep '^window key')"
request "install 64" '^install 64 -> true$'
sync_probe
xdotool key d
xdotool click 1
sync_probe
check "mode 64 reports nothing and swallows keys" "" "$(since_mark)"

# --- the keyboard only, with the mouse hook left out
request "install 4 keyboard" '^install 4 keyboard -> true$'
sync_probe
xdotool click 1
xdotool key e
sync_probe
check "without the mouse hook only keys are reported" "2" "$(since_mark | grep -c '^hook msg=WM_HOOK_KEY_KBMACRO_MSG .*scan=0x12 ')"
check "without the mouse hook no button is reported" "0" "$(since_mark | grep -c 'MSMACRO')"

# --- removal while events wait for the busy UI thread: they are withdrawn
request "install 1 both" '^install 1 both -> true$'
sync_probe
send "busy-uninstall 1500"
sleep 0.3
xdotool key f
xdotool key g
await_output '^busy-uninstall -> '
result=$(grep '^busy-uninstall -> ' "$work/out")
check "removal while a send waits returns 1" "1" "$(sed -n 's/^busy-uninstall -> \([0-9]*\) .*/\1/p' <<<"$result")"
check "removal while a send waits does not wait for it" "1" \
  "$([ "$(sed -n 's/.* ms=\([0-9]*\)$/\1/p' <<<"$result")" -lt 900 ] && echo 1)"
sync_probe
check "withdrawn events are never delivered, and were swallowed" "" "$(since_mark | grep -e '^hook' -e '^window key')"

# --- removal from inside a handler: it returns at once, and the worker that
# waited for that handler is joined once the handler has returned
request "install 1 keyboard" '^install 1 keyboard -> true$'
sync_probe
request "uninstall-in-handler" '^armed$'
xdotool key h
await_output '^uninstall in handler -> '
result=$(grep '^uninstall in handler -> ' "$work/out")
check "removal inside a handler returns 1" "1" "$(sed -n 's/^uninstall in handler -> \([0-9]*\) .*/\1/p' <<<"$result")"
check "removal inside a handler does not wait for its own worker" "1" \
  "$([ "$(sed -n 's/.* ms=\([0-9]*\)$/\1/p' <<<"$result")" -lt 200 ] && echo 1)"
sync_probe
check "only the key being handled was reported" \
  "hook msg=WM_HOOK_KEY_SINGLEKEY_MSG wParam=0x100 scan=0x23 ext=0 vk=0x48 flags=0x0" "$(since_mark | grep '^hook')"
check "the worker ended in time" "0" \
  "$(cat "$work/debug.log" 2>/dev/null | grep -c 'input hook: the recording thread did not end in time')"
request "install 1 keyboard" '^install 1 keyboard -> true$'
sync_probe
xdotool key i
sync_probe
check "the hook installs again afterwards" "2" "$(since_mark | grep -c '^hook msg=WM_HOOK_KEY_SINGLEKEY_MSG .*scan=0x17 ')"

# --- removed and installed again inside one handler: the new recording runs
# while the old one ends after the handler
request "reinstall-in-handler" '^armed$'
xdotool key k
await_output '^reinstall in handler -> '
check "reinstalling inside a handler succeeds" "reinstall in handler -> true" "$(grep '^reinstall in handler' "$work/out")"
sync_probe
xdotool key l
sync_probe
check "the new recording reports keys" "2" "$(since_mark | grep -c '^hook msg=WM_HOOK_KEY_SINGLEKEY_MSG .*scan=0x26 ')"
check "the old recording ended in time" "0" \
  "$(cat "$work/debug.log" 2>/dev/null | grep -c 'input hook: the recording thread did not end in time')"

# --- the focus window goes (minimised, another workspace) during capture:
# X ends a grab whose window is no longer viewable, so it moves to the root
check "the keyboard is grabbed during capture" "keyboard grabbed" "$("$probe" --grab-state)"
request "hide-window" '^hide-window$'
sleep 0.3
check "the grab outlives its window" "keyboard grabbed" "$("$probe" --grab-state)"
sync_probe
xdotool key j
sync_probe
check "keys are still captured without the window" "2" "$(since_mark | grep -c '^hook msg=WM_HOOK_KEY_SINGLEKEY_MSG .*scan=0x24 ')"
request "show-window" '^show-window$'

# --- removal: 1, then 0; keys reach the window again
request "uninstall" '^uninstall -> 1$'
request "uninstall" '^uninstall -> 0$'
sync_probe
xdotool key c
xdotool click 1
sync_probe
after_removal=$(since_mark)
check "after removal nothing is reported" "0" "$(grep -c '^hook' <<<"$after_removal")"
check "after removal the window gets keys again" "2" "$(grep -c '^window key .* keycode=54$' <<<"$after_removal")"

request "quit" '^bye$'
wait "$probe_pid"
check "the probe ends cleanly" "0" "$?"
probe_pid=""
check "nothing on standard error" "" "$(grep -v -e 'XDG_RUNTIME_DIR' "$work/err")"

exit $((failures > 0))
