#!/usr/bin/env bash
# scripts/check-layers passes on the repository and finds each kind of
# include that runs against the layers in a small tree made for it.
# Usage: check_layers_test.sh BIN_DIR (not used: the check reads sources)
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
check_layers="$repo/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect DESCRIPTION EXIT_CODE OUTPUT_PATTERN -- ROOT
  local what=$1 code=$2 pattern=$3 root=$5 out status
  out=$("$check_layers" "$root" 2>&1); status=$?
  if [ "$status" -ne "$code" ]; then
    echo "FAIL: $what: exit $status, expected $code"; echo "$out"; failures=$((failures + 1)); return
  fi
  if ! grep -qF -- "$pattern" <<<"$out"; then
    echo "FAIL: $what: no line with [$pattern]"; echo "$out"; failures=$((failures + 1)); return
  fi
  echo "ok: $what"
}

expect "the repository's includes point down" 0 "every include points down" -- "$repo"

# tree FOLDER FILE INCLUDE: a one-file tree whose file includes INCLUDE.
tree() {
  local root="$work/$1-$RANDOM"
  mkdir -p "$root/src/$2"
  printf '#include "%s/ok.h"\n%s\n' "$2" "$3" > "$root/src/$2/file.cpp"
  echo "$root"
}

expect "device including a device page" 1 'device/file.cpp:2: device includes device_objects/usb_device.h' \
  -- "$(tree up device '#include "device_objects/usb_device.h"')"
expect "hidraw including the emulator" 1 'platform/hidraw includes emulator/emulator.h' \
  -- "$(tree up platform/hidraw '#include "emulator/emulator.h"')"
expect "platform including its Qt services" 1 'platform includes platform/qt/window_messages.h' \
  -- "$(tree up platform '#include "platform/qt/window_messages.h"')"
expect "controls including a device page" 1 'controls includes device_objects/usb_device.h' \
  -- "$(tree up controls '#include "device_objects/usb_device.h"')"
expect "a plain layer including Qt" 1 'profile is a plain layer and includes a Qt header' \
  -- "$(tree qt profile '#include <QString>')"
qt_link=$(tree link device '#include <vector>')
echo 'target_link_libraries(ririr_device PUBLIC Qt6::Core)' > "$qt_link/src/device/CMakeLists.txt"
expect "a plain layer linking Qt" 1 'device is a plain layer and links Qt' -- "$qt_link"
expect "a folder missing from the table" 1 "folder 'widgets' is not in the layer table" \
  -- "$(tree unknown widgets '#include <vector>')"
expect "a Qt header in a Qt layer" 0 "every include points down" \
  -- "$(tree qtok ui '#include <QWidget>')"
expect "an include of a lower layer" 0 "every include points down" \
  -- "$(tree down device_objects '#include "device/device_channel.h"')"

echo "$failures failed"
[ "$failures" -eq 0 ]
