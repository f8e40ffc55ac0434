#!/usr/bin/env bash
# A skin from which no main window can be built ends the program with exit 1
# and one line on standard error that says why, instead of a process that
# runs on with no window and no word.
# Usage: broken_skin_test.sh BIN_DIR
set -uo pipefail
bin_dir="$1"
source "$(dirname "$0")/checks.bash"
private_home

# The program beside a copy of its skin, whose resource index names a main
# layout that is not XML.
mkdir "$work/program"
cp "$bin_dir/ririr-ezudoror" "$work/program/"
cp -r "$bin_dir/skin" "$bin_dir/DefaultData" "$work/program/"
main_layout=$(sed -n 's/.*id="XML_MAIN"[^>]*file="\([^"]*\)".*/\1/p' "$work/program/skin/res.xml" | head -1)
main_layout=${main_layout//\\//}
[ -f "$work/program/skin/$main_layout" ] || { echo "FAIL: no main layout found in res.xml"; exit 1; }
printf '<Window><Unclosed' >"$work/program/skin/$main_layout"

timeout 20 "$work/program/ririr-ezudoror" --emulate mouse >"$work/out" 2>"$work/err"; code=$?
check "exit 1, not a process left running" "1" "$code"
check "one line that says why" "1" "$(grep -c '^ririr-ezudoror: the main window cannot be built' "$work/err")"

echo "$failures failed"
[ "$failures" -eq 0 ]
