#!/usr/bin/env bash
# The program in a real window over a configuration folder whose files are
# not files: the key bindings, the user's colours, the GUI configuration
# and the window state as FIFOs, the colours as a link to a device made
# here (never a system one). It starts, says what it could not read, runs
# a session and quits, and every one of them is still what it was.
set -uo pipefail
. "$(dirname "$0")/xcheck_common.sh"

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

start_wm

"$prog" -a --new "$tmp/Demo" >"$tmp/out.log" 2>&1 &
pid=$!

w=$(window_named '^Audio/MIDI Setup$') || fail "the program did not get as far as its engine set-up"
key_until_gone "$w" Return || fail "the engine set-up did not start the engine"
main=$(window_named '^Demo - MartenZeta$') || fail "no main window for the session"
# with the GUI configuration's defaults the strip scale is questioned;
# closing the question changes nothing
q=$(window_named '^Mixer Strip Scale$') || fail "the strip scale was not questioned"
key_until_gone "$q" Escape || fail "the strip scale question could not be closed"

quit_with_ctrl_q "$main" || fail "Ctrl+Q did not end the program"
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
