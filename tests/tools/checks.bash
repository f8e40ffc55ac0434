# Shared by the tool tests (sourced, not run): counted checks, a wait for a
# line in a file, and a private home for the program under test.
failures=0
check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected [$2], found [$3]"; failures=$((failures + 1)); fi
}
wait_for() {  # wait_for FILE TEXT SECONDS: true once FILE holds TEXT
  for _ in $(seq 1 $(($3 * 10))); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
private_home() {  # sets $work (removed at exit) as the program's runtime, data and config home, offscreen
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run"
  export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
  unset RIRIR_EMULATE
}
