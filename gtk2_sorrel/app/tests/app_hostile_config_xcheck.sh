#!/usr/bin/env bash
# The program in a real window over a configuration folder whose files are
# not files: the key bindings, the user's colours, the GUI configuration
# and the window state as FIFOs, the colours as a link to a device made
# here (never a system one). It starts, says what it could not read, runs
# a session and quits, and every one of them is still what it was.
set -uo pipefail
prog="$MZ_RUN_DIR/bin/MartenZeta"
tmp=$(mktemp -d)
pid=
wm=
cleanup () {
	[ -n "$pid" ] && kill "$pid" 2>/dev/null
	[ -n "$wm" ] && kill "$wm" 2>/dev/null
	rm -rf "$tmp"
}
trap cleanup EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/cfg"
cfg="$XDG_CONFIG_HOME/martenzeta/6"
mkdir -p "$cfg" && touch "$cfg/.a6"
unset SORREL_DATA_PATH SORREL_CONFIG_PATH LADSPA_PATH LV2_PATH VAMP_PATH
fail () { echo "FAIL: $*"; echo "--- program output:"; cat "$tmp/out.log"; exit 1; }
limit=90

fifos="martenzeta.keys ui_config instant.xml"
for f in $fifos; do mkfifo "$cfg/$f"; done
if mknod "$tmp/zero" c 1 5 2>/dev/null; then
	ln -s "$tmp/zero" "$cfg/my-dark-martenzeta.colors"
	colours="a device"
else
	echo "SKIP: cannot make a device node here; the colours are a FIFO instead"
	mkfifo "$cfg/my-dark-martenzeta.colors"
	colours="a FIFO"
fi

window_named () {
	local w= end=$((SECONDS + limit))
	while [ -z "$w" ]; do
		kill -0 "$pid" 2>/dev/null || return 1
		[ $SECONDS -lt $end ] || return 1
		w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
		[ -n "$w" ] || sleep 0.05
	done
	echo "$w"
}

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
end=$((SECONDS + limit))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
	[ $SECONDS -lt $end ] || fail "the window manager did not start"
	sleep 0.05
done

"$prog" -a --new "$tmp/Demo" >"$tmp/out.log" 2>&1 &
pid=$!
# a search over all windows can come back empty while others come and
# go: ask the window itself
viewable () { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# a key on the window with that title until it goes
key_until_gone () {
	local w=$1 title=$2 key=$3 end=$((SECONDS + limit))
	while viewable "$w"; do
		[ $SECONDS -lt $end ] || return 1
		timeout 5 xdotool windowactivate --sync "$w" >/dev/null 2>&1
		xdotool key --clearmodifiers --window "$w" "$key" >/dev/null 2>&1
		# a key whose window went while it was down can stay down
		xdotool keyup "$key" >/dev/null 2>&1
		sleep 0.2
	done
}

w=$(window_named '^Audio/MIDI Setup$') || fail "the program did not get as far as its engine set-up"
key_until_gone "$w" '^Audio/MIDI Setup$' Return || fail "the engine set-up did not start the engine"
main=$(window_named '^Demo - MartenZeta$') || fail "no main window for the session"
# with the GUI configuration's defaults the strip scale is questioned;
# closing the question changes nothing
q=$(window_named '^Mixer Strip Scale$') || fail "the strip scale was not questioned"
key_until_gone "$q" '^Mixer Strip Scale$' Escape || fail "the strip scale question could not be closed"

end=$((SECONDS + limit))
while kill -0 "$pid" 2>/dev/null; do
	[ $SECONDS -lt $end ] || fail "Ctrl+Q did not end the program"
	timeout 5 xdotool windowactivate --sync "$main" >/dev/null 2>&1
	xdotool key --clearmodifiers --window "$main" ctrl+q >/dev/null 2>&1
	xdotool keyup ctrl+q >/dev/null 2>&1
	for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
done
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "quit ended with status $status"

grep -q "martenzeta.keys\" is a FIFO" "$tmp/out.log" || fail "the key bindings were not said to be a FIFO"
grep -q "ui_config\" is a FIFO" "$tmp/out.log" || fail "the GUI configuration was not said to be a FIFO"
grep -q "my-dark-martenzeta.colors\" is $colours" "$tmp/out.log" || fail "the colours were not said to be $colours"
for f in $fifos; do
	[ -p "$cfg/$f" ] || [ -p "$cfg/$f.damaged" ] || fail "$f was replaced"
done
[ -e "$tmp/zero" ] && { [ -c "$tmp/zero" ] || fail "the device was replaced"; }
[ -L "$cfg/my-dark-martenzeta.colors" ] || [ -p "$cfg/my-dark-martenzeta.colors" ] || fail "the colours were replaced"
echo OK
