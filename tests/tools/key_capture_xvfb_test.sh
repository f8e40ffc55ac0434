#!/usr/bin/env bash
# Key capture from end to end against a real X server (Xvfb), driven by
# xdotool: the global input hook in key-capture mode reports each key to a
# keyboard's key assignment panel (ririr-key-capture-probe), which turns it
# into the key's code: plain keys, a modifier followed by a key, right-hand
# and extended keys, system keys with Alt held; releases and keys outside the
# table change nothing; after the hook is removed nothing arrives.
# Usage: key_capture_xvfb_test.sh BIN_DIR
set -uo pipefail
probe="$1/ririr-key-capture-probe"
skin="$1/skin"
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

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: the test needs Xvfb and xdotool"
  exit 0
fi

start_xvfb xdotool getmouselocation
check "Xvfb is up" "0" "$?"

mkfifo "$work/in"
"$probe" "$skin" <"$work/in" >"$work/out" 2>"$work/err" &
probe_pid=$!
exec 3>"$work/in"

press() {  # press KEYS...: xdotool key; $pressed holds the lines the probe printed for them
  sync_probe
  xdotool key "$@"
  sync_probe
  pressed=$(since_mark)
}
downs() { grep -e 'wParam=0x100 ' -e 'wParam=0x104 ' <<<"$pressed"; }
releases_ignored() {  # the number of releases, when every one of them was ignored
  local all ignored
  all=$(grep -c -e 'wParam=0x101 ' -e 'wParam=0x105 ' <<<"$pressed")
  ignored=$(grep -e 'wParam=0x101 ' -e 'wParam=0x105 ' <<<"$pressed" | grep -c ' -> ignored$')
  [ "$all" = "$ignored" ] && echo "$all" || echo "$ignored of $all ignored"
}

await_output '^ready$' || exit 1
request "show 30CD00" '^shown ' || exit 1
check "the panel shows a media key first" "shown 30 CD 00" "$(grep '^shown ' "$work/out" | tail -1)"
request "capture" '^capture -> ' || exit 1
check "the hook is installed for key capture" "capture -> true" "$(grep '^capture -> ' "$work/out" | tail -1)"

press a
check "a: a plain key, option 0 (its release changes nothing)" \
  "key wParam=0x100 scan=0x1e ext=0 -> code 20 00 04 option 0 key keyboard_key_A
key wParam=0x101 scan=0x1e ext=0 -> ignored" "$pressed"

press ctrl+c
check "ctrl+c: the Ctrl option, then C with it" \
  "key wParam=0x100 scan=0x1d ext=0 -> code 20 01 00 option 1 key -
key wParam=0x100 scan=0x2e ext=0 -> code 20 01 06 option 1 key keyboard_key_C" "$(downs)"
check "ctrl+c: both releases change nothing" "2" "$(releases_ignored)"

# (xdotool may press the left-hand modifier along with the right one; the
# right key comes last.)
press Control_R
check "right Ctrl (extended) is the Ctrl option alone" \
  "key wParam=0x100 scan=0x1d ext=1 -> code 20 01 00 option 1 key -" "$(downs | tail -n 1)"

press Shift_R
check "right Shift (extended) is the Shift option" \
  "key wParam=0x100 scan=0x36 ext=1 -> code 20 02 00 option 2 key -" "$(downs | tail -n 1)"

press shift+F5
check "shift+F5: the Shift option with F5" \
  "key wParam=0x100 scan=0x2a ext=0 -> code 20 02 00 option 2 key -
key wParam=0x100 scan=0x3f ext=0 -> code 20 02 3E option 2 key keyboard_key_F5" \
  "$(downs)"

press Right
check "Right (extended) keeps the chosen modifier" \
  "key wParam=0x100 scan=0x4d ext=1 -> code 20 02 4F option 2 key keyboard_key_Right" \
  "$(downs)"

press KP_Enter
check "keypad Enter is a key of its own" \
  "key wParam=0x100 scan=0x1c ext=1 -> code 20 02 58 option 2 key keyboard_key_Num Enter" \
  "$(downs)"

press XF86AudioMute
check "a key outside the table is ignored" \
  "key wParam=0x100 scan=0x20 ext=1 -> ignored
key wParam=0x101 scan=0x20 ext=1 -> ignored" "$pressed"

press alt+x
check "alt+x: system key-downs count" \
  "key wParam=0x104 scan=0x38 ext=0 -> code 20 04 00 option 3 key -
key wParam=0x104 scan=0x2d ext=0 -> code 20 04 1B option 3 key keyboard_key_X" \
  "$(downs)"
check "alt+x: both releases change nothing" "2" "$(releases_ignored)"

request "release" '^release -> ' || exit 1
check "the hook is removed" "release -> 1" "$(grep '^release -> ' "$work/out" | tail -1)"
press b
check "after removal no key arrives" "" "$pressed"

request "quit" '^bye$'
wait "$probe_pid"
check "the probe ends cleanly" "0" "$?"
probe_pid=""
check "nothing on standard error" "" "$(grep -v -e 'XDG_RUNTIME_DIR' "$work/err")"

exit $((failures > 0))
