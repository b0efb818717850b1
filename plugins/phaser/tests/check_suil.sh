#!/usr/bin/env bash
# The editor embedded the way the GUI program embeds it: through suil's
# X11-in-GTK+ 2 wrapper. It must draw and turn a click into a port write.
# Args: the suil host program. Runs under xvfb-run.
set -euo pipefail
host=$1
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/log" "$work/err" >&2 || true; exit 1; }

# each wait is for what it checks, generously bounded: a busy machine is slow
"$host" "$LV2_PATH/VK-FA.lv2" http://martenzeta.invalid/vk/lv2/mtPhaser/mono 600 >"$work/log" 2>"$work/err" &
pid=$!
for _ in $(seq 600); do grep -q '^ready' "$work/log" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/log" || fail "editor did not come up in the GTK+ window"
for _ in $(seq 300); do
  import -window root -crop 550x400+0+0 +repage "$work/shot.png"
  colours=$(convert "$work/shot.png" -format %k info:)
  [ "$colours" -gt 200 ] && break
  sleep 0.1
done
[ "$colours" -gt 200 ] || fail "only $colours colours in the embedded editor"
# The "Wide" voicing toggle, at (-1.215, 0.57) in the editor's coordinates.
xdotool mousemove --sync 32 86 click 1
for _ in $(seq 600); do grep -q '^write 4 1$' "$work/log" && break; sleep 0.05; done
grep -q '^write 4 1$' "$work/log" || fail "the click did not reach the host"
echo "suil embedding checks passed"
