#!/usr/bin/env bash
# ririr-skin-preview renders the skin gallery at 96 and 144 dpi, as a skin
# author runs it, and refuses what it cannot render.
# Usage: skin_preview_test.sh BIN_DIR
set -uo pipefail
bin="$1/ririr-skin-preview"
skin="$1/skin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
source "$(dirname "$0")/checks.bash"


png_size() {  # FILE -> "WIDTHxHEIGHT" from the IHDR chunk, or "none"
  if [ "$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')" != "89504e470d0a1a0a" ]; then echo none; return; fi
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

# The gallery's window size, from its layout.
size=$(grep -o '<Window size="[0-9]*,[0-9]*"' "$skin/gallery.xml" | grep -o '[0-9]*,[0-9]*')
w96=${size%,*}
h96=${size#*,}
check "gallery declares a window size" "1" "$([ -n "$w96" ] && [ "$w96" -gt 0 ] && [ "$h96" -gt 0 ] && echo 1)"

# Every state the gallery has controls for: hover, press, focus, selection.
states=(--hover g_btn_hot --hover g_btn_secondary_hot --hover g_btn_flat_hot --press g_btn_pressed
        --hover g_chip_hot --hover g_radio_hot --hover g_check_hot --hover g_tab_hot --hover g_combo
        --hover g_list_hot --select g_list=1 --focus g_edit_focus)

# --- 96 and 144 dpi, strict: no unknown class, missing image or style sheet error
for dpi in 96 144; do
  out=$("$bin" XML_GALLERY "$work/gallery_$dpi.png" --scale "$dpi" --strict --check-not-blank "${states[@]}" 2>"$work/err_$dpi")
  code=$?
  check "gallery at $dpi dpi renders cleanly" "0" "$code"
  [ "$code" -ne 0 ] && cat "$work/err_$dpi"
  check "gallery at $dpi dpi reports its size" "1" "$(grep -c "at $dpi dpi" <<<"$out")"
done
check "96 dpi picture is the window size" "${w96}x${h96}" "$(png_size "$work/gallery_96.png")"
check "144 dpi picture is 1.5 times as large" "$((w96 * 3 / 2))x$((h96 * 3 / 2))" "$(png_size "$work/gallery_144.png")"

# --- the states change the picture
"$bin" XML_GALLERY "$work/plain.png" --strict >/dev/null 2>&1
check "gallery without states renders" "${w96}x${h96}" "$(png_size "$work/plain.png")"
"$bin" XML_GALLERY "$work/hover.png" --strict --hover g_btn_hot >/dev/null 2>&1
check "hover changes the picture" "1" "$(cmp -s "$work/plain.png" "$work/hover.png" || echo 1)"
"$bin" XML_GALLERY "$work/again.png" --strict >/dev/null 2>&1
"$bin" XML_GALLERY "$work/open.png" --strict --open g_combo >/dev/null 2>&1
check "an open drop-down is drawn into the picture" "1" "$(cmp -s "$work/plain.png" "$work/open.png" || echo 1)"
code=$("$bin" XML_GALLERY "$work/x.png" --open g_list >/dev/null 2>"$work/err"; echo $?)
check "--open on a list fails" "1" "$code"
check "rendering is repeatable" "0" "$(cmp -s "$work/plain.png" "$work/again.png"; echo $?)"

# --- a size of one's own, scaled
"$bin" XML_GALLERY "$work/small.png" --size 400x300 --scale 144 >/dev/null 2>&1
check "--size is in 96-dpi units and scaled" "600x450" "$(png_size "$work/small.png")"

# --- refusals: exit status and one line saying why
err=$("$bin" XML_NO_SUCH_LAYOUT "$work/none.png" 2>&1 >/dev/null | grep -v XDG_RUNTIME_DIR | grep '^ririr-skin-preview:')
code=$("$bin" XML_NO_SUCH_LAYOUT "$work/none.png" >/dev/null 2>&1; echo $?)
check "unknown layout fails" "1" "$code"
check "unknown layout names the layout" "1" "$(grep -c 'cannot build layout XML_NO_SUCH_LAYOUT' <<<"$err")"
check "unknown layout writes no picture" "none" "$(png_size "$work/none.png")"

code=$("$bin" XML_GALLERY "$work/no/such/folder/out.png" >/dev/null 2>"$work/err"; echo $?)
check "unwritable output fails" "1" "$code"
check "unwritable output says so" "1" "$(grep -c 'cannot write' "$work/err")"

code=$("$bin" XML_GALLERY "$work/x.png" --scale 100 >/dev/null 2>"$work/err"; echo $?)
check "unsupported scale fails" "1" "$code"
check "unsupported scale says so" "1" "$(grep -c 'not a supported scale' "$work/err")"

code=$("$bin" XML_GALLERY >/dev/null 2>&1; echo $?)
check "missing output argument is a usage error" "2" "$code"

code=$("$bin" XML_GALLERY "$work/x.png" --hover no_such_control >/dev/null 2>"$work/err"; echo $?)
check "hover on a missing control fails" "1" "$code"
check "the reason names the control" "1" "$(grep -c 'no control named "no_such_control"' "$work/err")"

# --- another skin folder: a layout with an unknown class passes plainly but not strictly
mkdir -p "$work/skin"
cp "$skin/style.qss" "$work/skin/"
cat >"$work/skin/res.xml" <<'EOF'
<Res><Layout id="XML_ODD" file="odd.xml"/><Layout id="XML_BLANK" file="blank.xml"/></Res>
EOF
cat >"$work/skin/odd.xml" <<'EOF'
<Window size="200,100"><VerticalLayout name="root"><NoSuchControl/><Label text="odd"/></VerticalLayout></Window>
EOF
cat >"$work/skin/blank.xml" <<'EOF'
<Window size="120,80"><VerticalLayout bkcolor="#FF000000"/></Window>
EOF
code=$("$bin" XML_ODD "$work/odd.png" --skin "$work/skin" >/dev/null 2>&1; echo $?)
check "layout from another skin folder renders" "0" "$code"
check "its picture has its size" "200x100" "$(png_size "$work/odd.png")"
code=$("$bin" XML_ODD "$work/odd.png" --skin "$work/skin" --strict >/dev/null 2>"$work/err"; echo $?)
check "unknown class fails under --strict" "1" "$code"
check "the reason names the class" "1" "$(grep '^ririr-skin-preview:' "$work/err" | grep -c 'NoSuchControl')"
code=$("$bin" XML_BLANK "$work/blank.png" --skin "$work/skin" --check-not-blank >/dev/null 2>"$work/err"; echo $?)
check "a blank picture fails --check-not-blank" "1" "$code"
check "the reason says blank" "1" "$(grep -c 'looks blank' "$work/err")"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
