#!/usr/bin/env bash
# ririr-hid against emulated products, as a user runs it.
# Usage: ririr_hid_test.sh BIN_DIR
set -uo pipefail
bin="$1/ririr-hid"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/checks.bash"


# The codes, lengths and offsets of the command frames sent to the device.
sent_frames() {  # TRACE_FILE -> "code:len:offset ..." of '>' reports on command collections
  awk '$2 == ">" && $3 ~ /col04|mi_03/ { printf "%s:%s:%s%s ", $7, $8, $9, $10 }' "$1" | sed 's/ $//'
}

# --- list: every supported-interface row matched
out=$(RIRIR_EMULATE=mouse@both,keyboard@both,pad,headset "$bin" list)
check "list, both identities: eleven rows" "11" "$(grep -c ' row [0-9]* (' <<<"$out")"
check "list, both identities: rows 0..10 each once" "0 1 2 3 4 5 6 7 8 9 10" \
  "$(grep -o ' row [0-9]* (' <<<"$out" | awk '{print $2}' | sort -n | tr '\n' ' ' | sed 's/ $//')"
check "list names unused collections" "1" "$(grep -c 'col 01.*no row: interface/collection not used' <<<"$out" | awk '{print ($1 > 0)}')"

out=$(RIRIR_EMULATE=mouse,keyboard@receiver,pad,headset "$bin" list)
check "list, mouse + keyboard receiver: seven rows" "7" "$(grep -c ' row [0-9]* (' <<<"$out")"

out=$(RIRIR_EMULATE=mouse,mouse "$bin" list)
check "second identical mouse is not matched" "2" "$(grep -c ' row [0-9]* (' <<<"$out")"
check "second identical mouse says why" "2" "$(grep -c 'already claimed' <<<"$out")"

# --- info by cable: begin, one 34-byte read, end
trace="$work/cable.trace"
RIRIR_EMULATE=mouse RIRIR_TRACE="$trace" "$bin" info mouse >"$work/info.txt"
check "info by cable exits 0" "0" "$?"
check "info by cable frames" "01:00:0000 03:22:0000 02:00:0000" "$(sent_frames "$trace")"
check "info prints the key slots" "1" "$(grep -c '^key slots 11,' "$work/info.txt")"

# --- info through the receiver: online check, then 24-byte chunks
trace="$work/receiver.trace"
RIRIR_EMULATE=mouse@receiver RIRIR_TRACE="$trace" "$bin" info mouse >/dev/null
check "info through the receiver frames" "aa:00:0000 01:00:0000 03:18:0000 03:0a:1800 02:00:0000" "$(sent_frames "$trace")"
check "every traced report is 64 bytes" "0" \
  "$(awk '$3 ~ /col04/ && NF != 67 {n++} END {print n+0}' "$trace")"

# --- read memory
out=$(RIRIR_EMULATE=keyboard "$bin" read keyboard 0 26)
check "read prints two dump lines" "2" "$(grep -c '^00[01]0 ' <<<"$out")"

# --- watch ends cleanly when interrupted
RIRIR_EMULATE=mouse timeout --preserve-status -s INT 1 "$bin" watch mouse >/dev/null 2>&1; rc=$?
check "watch ends with 0 on Ctrl+C" "0" "$rc"

# --- failures: one line, non-zero exit
err=$(RIRIR_EMULATE=pad "$bin" info mouse 2>&1 >/dev/null); rc=$?
check "absent product exits non-zero" "1" "$((rc != 0))"
check "absent product reason" "ririr-hid: no mouse found" "$err"
err=$(RIRIR_EMULATE=toaster "$bin" list 2>&1 >/dev/null); rc=$?
check "bad RIRIR_EMULATE exits non-zero" "1" "$((rc != 0))"
check "bad RIRIR_EMULATE gives one line" "1" "$(wc -l <<<"$err")"

check "bad RIRIR_EMULATE names the variable" "1" "$(grep -c '^ririr-hid: RIRIR_EMULATE: ' <<<"$err")"

# --- the headset: what enumeration knows of it
out=$(RIRIR_EMULATE=headset "$bin" info headset); rc=$?
check "info headset exits 0" "0" "$rc"
check "info headset names vendor and product" "1" "$(grep -c '^headset: vendor 0c76  product 1630  version ' <<<"$out")"
check "info headset marks the program's collection" "1" "$(grep -c 'mi 03  col 00  000c:0001  .*(the program.s)' <<<"$out" | awk '{print ($1 > 0)}')"
err=$(RIRIR_EMULATE=mouse "$bin" info headset 2>&1 >/dev/null); rc=$?
check "info headset without one" "3 ririr-hid: no headset found" "$rc $err"

# --- nothing matched: a hint at the udev rule (the machine's own hidraw
# nodes; where a supported product is connected the hint must not appear)
out=$(RIRIR_EMULATE= "$bin" list 2>"$work/list.err")
if grep -q ' 0 matched supported-interface rows' <<<"$out"; then
  check "list without products points at the udev rule" "1" "$(grep -c '70-ririr-ezudoror.rules' "$work/list.err")"
else
  check "list with products gives no hint" "0" "$(wc -c <"$work/list.err")"
fi
out=$(RIRIR_EMULATE=pad "$bin" list 2>"$work/list.err")
check "list with a product gives no hint" "0" "$(wc -c <"$work/list.err")"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
