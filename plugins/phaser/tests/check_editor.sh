#!/usr/bin/env bash
# The phaser editor in a real X server: opens in our small host, draws a
# full editor (screenshot), and turns clicks, drags and keys into the port
# writes and messages the host sees. Runs under xvfb-run.
# Args: the UI host program.
set -euo pipefail
host=$1
bundle="$LV2_PATH/VK-FA.lv2"
stereo=http://martenzeta.invalid/vk/lv2/mtPhaser/stereo
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- host log" >&2; cat "$work/log" >&2 || true; cat "$work/err" >&2 || true; exit 1; }

# A host without a parent window gets no editor and the error line.
"$host" "$bundle" "$stereo" 1 --no-parent >"$work/np.log" 2>"$work/np.err" || true
grep -qx "no instance" "$work/np.log" || fail "an editor without a parent window"
grep -qx "error: No parent window provided." "$work/np.err" || fail "missing the no-parent message"

# Every wait below is for what it checks, with a generous limit: a busy
# machine draws slowly. The host stays up longer than they all take.
"$host" "$bundle" "$stereo" 600 >"$work/log" 2>"$work/err" &
pid=$!
for _ in $(seq 600); do grep -q '^ready' "$work/log" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/log" || fail "editor did not come up"
grep -qx "HOST BG COLOR RGBA: 0x336699ff" "$work/log" || fail "background option not reported"
grep -qx "resize 550 400" "$work/log" || fail "no size request"

shot() { import -window root -crop 550x400+0+0 +repage "$1"; }
for _ in $(seq 300); do
  shot "$work/first.png"
  colours=$(convert "$work/first.png" -format %k info:)
  [ "$colours" -gt 200 ] && break
  sleep 0.1
done
[ "$colours" -gt 200 ] || fail "only $colours colours: not a drawn editor"
top=$(convert "$work/first.png" -format %c histogram:info:- | awk '{ n = $1 + 0; if (n > m) m = n } END { print m }')
[ "$top" -lt 110000 ] || fail "one colour covers $top of 220000 pixels"

# Editor pixels of a design point (x, y in the root's coordinates).
px() { awk -v x="$1" 'BEGIN { printf "%d", (x + 1.375) * 200 + 0.5 }'; }
py() { awk -v y="$1" 'BEGIN { printf "%d", (1 - y) * 200 + 0.5 }'; }
expect() { # pattern what
  for _ in $(seq 600); do grep -q "$1" "$work/log" && return 0; sleep 0.05; done
  fail "$2"
}
lines() { wc -l <"$work/log"; }
# Waits until a line matching the pattern appears after line $1 of the log.
expect_after() { # start pattern what
  for _ in $(seq 600); do tail -n +"$(($1 + 1))" "$work/log" | grep -q "$2" && return 0; sleep 0.05; done
  fail "$3"
}

echo "== voicing toggle"
xdotool mousemove --sync "$(px -1.215)" "$(py 0.57)" click 1
expect '^write 4 1$' "clicking Wide did not write voicing 1"
for _ in $(seq 300); do
  shot "$work/second.png"
  diff=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1 || true)
  [ "${diff%% *}" -gt 100 ] && break
  sleep 0.1
done
[ "${diff%% *}" -gt 100 ] || fail "the editor did not redraw after the echo ($diff pixels changed)"

echo "== momentary Wet button"
start=$(lines)
xdotool mousemove --sync "$(px 1.163)" "$(py 0.365)" mousedown 1
expect '^write 2 100$' "Wet press did not write 100"
xdotool mousemove --sync 10 390 mouseup 1   # released outside the button
expect_after "$start" '^write 2 50$' "Wet release did not restore 50"

echo "== knob drag with touch"
start=$(lines)
xdotool mousemove --sync "$(px 0.988)" "$(py -0.03)" mousedown 1
for dy in 10 20 30 40; do xdotool mousemove --sync "$(px 0.988)" "$(( $(py -0.03) - dy ))"; sleep 0.05; done
xdotool mouseup 1
expect_after "$start" '^touch 3 0$' "no touch end"
drag=$(tail -n +"$((start + 1))" "$work/log")
grep -q '^touch 3 1$' <<<"$drag" || fail "no touch start"
last=$(grep '^write 3 ' <<<"$drag" | tail -1 | awk '{ print $3 }')
awk -v v="$last" 'BEGIN { exit !(v > 0.55 && v <= 1) }' || fail "dragging up 40 px gave regeneration $last"

echo "== double click restores the default"
start=$(lines)
xdotool mousemove --sync "$(px 0.988)" "$(py -0.03)" click --repeat 2 --delay 40 1
expect_after "$start" '^write 3 0.5$' "double click did not write the default"

echo "== keys"
xdotool mousemove --sync "$(px 0)" "$(py 0)" key a
for _ in $(seq 600); do grep -q '^Key a up Modifiers:$' "$work/err" && break; sleep 0.05; done
grep -q '^Key a down Modifiers:$' "$work/err" || fail "no key-down line"
grep -q '^Key a up Modifiers:$' "$work/err" || fail "no key-up line"

echo "== controls without effect are greyed"
# The square of the given half-size (design units) around a design point.
crop() { # x y half out
  local s=$(awk -v h="$3" 'BEGIN { printf "%d", 2 * h * 200 }')
  import -window root -crop "${s}x${s}+$(( $(px "$1") - s / 2 ))+$(( $(py "$2") - s / 2 ))" +repage "$4"
}
# Waits until the square looks other than in the first picture.
greyed() { # x y half before what
  local d=0
  for _ in $(seq 300); do
    crop "$1" "$2" "$3" "$work/after.png"
    d=$(compare -metric AE "$4" "$work/after.png" null: 2>&1 || true)
    [ "${d%% *}" -gt 300 ] && return 0
    sleep 0.1
  done
  fail "$5 ($d pixels changed)"
}
crop -0.91 -0.42 0.145 "$work/bpm.png"
start=$(lines)
xdotool mousemove --sync "$(px -1.215)" "$(py -0.85)" click 1
expect_after "$start" '^write 19 1$' "clicking Host Sync did not write sync mode 1"
greyed -0.91 -0.42 0.145 "$work/bpm.png" "Host Sync left the BPM knob as it was"
crop 0.39 0.575 0.165 "$work/range.png"
start=$(lines)
xdotool mousemove --sync "$(px -0.52)" "$(py -0.08)" click 1
expect_after "$start" '^write 7 5$' "clicking Manual did not write shape 5"
greyed 0.39 0.575 0.165 "$work/range.png" "Manual left the Range knob as it was"

shot "$work/final.png"
[ -n "${MZ_SCREENSHOT_DIR:-}" ] && cp "$work/first.png" "$work/final.png" "$MZ_SCREENSHOT_DIR"/ || true
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
echo "editor checks passed"
