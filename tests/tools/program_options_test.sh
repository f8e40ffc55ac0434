#!/usr/bin/env bash
# The program's own options: help on standard output, and one line that names
# the problem (followed by the usage) with exit 2 for everything it cannot
# start with; a product list is blamed on where it came from.
# Usage: program_options_test.sh BIN_DIR
set -uo pipefail
bin="$1/ririr-ezudoror"
source "$(dirname "$0")/checks.bash"
private_home

usage_line="usage: ririr-ezudoror [--demo] [--emulate SPEC] [--tray]"

out=$(timeout 20 "$bin" --help 2>"$work/err"); code=$?
check "--help exits 0" "0" "$code"
check "--help prints the usage on standard output" "$usage_line" "$(head -1 <<<"$out")"
check "--help prints nothing on standard error" "" "$(cat "$work/err")"

# case: DESCRIPTION | ARGUMENTS | FIRST LINE ON STANDARD ERROR
while IFS='|' read -r what arguments first_line; do
  [ -z "$what" ] && continue
  # shellcheck disable=SC2086
  timeout 20 "$bin" $arguments >"$work/out" 2>"$work/err"; code=$?
  check "$what: exit 2" "2" "$code"
  check "$what: the problem" "$first_line" "$(head -1 "$work/err")"
  check "$what: then the usage" "$usage_line" "$(sed -n 2p "$work/err")"
  check "$what: nothing on standard output" "" "$(cat "$work/out")"
done <<'CASES'
--emulate without a list|--emulate|ririr-ezudoror: --emulate needs a list of products
--emulate followed by an option|--emulate --demo|ririr-ezudoror: --emulate needs a list of products
an unknown option|--colour|ririr-ezudoror: unknown option --colour
CASES

# A product list that cannot be emulated is blamed on where it came from.
timeout 20 "$bin" --emulate banana >/dev/null 2>"$work/err"; code=$?
check "--emulate banana: exit 2" "2" "$code"
check "--emulate banana: blamed on the option" "1" "$(head -1 "$work/err" | grep -c '^ririr-ezudoror: --emulate: .*banana')"
check "--emulate banana: not on the environment" "0" "$(grep -c RIRIR_EMULATE "$work/err")"

RIRIR_EMULATE=banana timeout 20 "$bin" >/dev/null 2>"$work/err"; code=$?
check "RIRIR_EMULATE=banana: exit 2" "2" "$code"
check "RIRIR_EMULATE=banana: blamed on the environment" "1" "$(head -1 "$work/err" | grep -c '^ririr-ezudoror: RIRIR_EMULATE: .*banana')"

echo "$failures failed"
[ "$failures" -eq 0 ]
