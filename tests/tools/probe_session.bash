# Shared by the tool tests that talk to a probe program over a FIFO under a
# private X server (sourced, not run). Expects $work (a private folder); the
# probe reads commands on fd 3 and prints lines to "$work/out".

start_xvfb() {  # start_xvfb READY-COMMAND...: a private Xvfb on a free display, DISPLAY set; false unless READY-COMMAND succeeds
  local number=$((100 + $$ % 800))
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -nolisten tcp -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
await_output() {  # await_output PATTERN [COUNT]: until COUNT lines (default 1) match (generous limit)
  for _ in $(seq 200); do
    [ "$(grep -c -e "$1" "$work/out")" -ge "${2:-1}" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for [$1]; output so far:"; cat "$work/out"; cat "$work/err"
  return 1
}
send() { echo "$1" >&3; }
request() {  # request COMMAND PATTERN: send and wait for a new line matching
  local seen
  seen=$(grep -c -e "$2" "$work/out")
  send "$1"
  await_output "$2" $((seen + 1))
}
marker=0
sync_probe() {  # everything so far has been handled once the probe echoes a fresh mark
  sleep 0.3
  marker=$((marker + 1))
  request "mark $marker" "^mark $marker\$"
}
since_mark() {  # lines after the last mark but one up to the last mark
  sed -n "/^mark $((marker - 1))\$/,/^mark $marker\$/p" "$work/out" | sed '1d;$d'
}
