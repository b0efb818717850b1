#!/usr/bin/env bash
# The program in a real window: it starts from the run tree with its
# splash, runs the engine on a new session, quits through its own key
# binding with status 0 and its configuration saved, then opens the
# session again.
set -uo pipefail
. "$(dirname "$0")/xcheck_common.sh"
# every wait is bounded, so a lost event fails with a reason, not a time-out
limit=90
# The engine set-up shows at each start (the dummy back end needs one):
# Return on it starts the engine.
start_engine () {
	local w
	w=$(window_named '^Audio/MIDI Setup$') || return 1
	key_until_gone "$w" Return
}

start_wm

"$prog" -a --new "$tmp/Demo" >"$tmp/out.log" 2>&1 &
pid=$!

# The splash: a window named after the program, as large as its picture.
# It goes only once the session's window is up, so seeing that window
# without the splash means there was none.
splash=
misses=0
end=$((SECONDS + limit))
while [ -z "$splash" ]; do
	kill -0 "$pid" 2>/dev/null || fail "the program ended before its splash showed"
	[ $SECONDS -lt $end ] || fail "no window after $limit s"
	tree=$(xwininfo -root -tree 2>/dev/null)
	splash=$(echo "$tree" | grep '"MartenZeta": ("MartenZeta" "MartenZeta")  600x300' | awk '{print $1}')
	if [ -z "$splash" ] && echo "$tree" | grep -q '"Demo - MartenZeta"'; then
		# a walk of the tree can be cut short by a window going away
		misses=$((misses + 1))
		[ $misses -lt 3 ] || fail "no splash window"
	fi
	sleep 0.02
done

start_engine || fail "the engine set-up did not start the engine"
main=$(window_named '^Demo - MartenZeta$') || fail "no main window for the session"

# the strips' default scale is too tall for a 1024-pixel screen: once the
# start is complete the question comes, and Return takes its first answer
q=$(window_named '^Mixer Strip Scale$') || fail "the strip scale was not questioned on a 1024-pixel screen"
key_until_gone "$q" Return || fail "the strip scale question did not take its answer"

# A SIGPIPE is the audio back end dying under us: one notice, however many
# come, and the program goes on once it is answered.
# the program's own windows (no tooltips or menus); a listing counts once
# the main window is in it and two in a row agree
visible_windows () {
	local a= b=
	for _ in $(seq 100); do
		b=$(for w in $(xdotool search --onlyvisible --class MartenZeta 2>/dev/null); do
			xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$w"
		done | sort)
		[ "$a" = "$b" ] && echo "$b" | grep -qx "$main" && break
		a=$b
		sleep 0.05
	done
	echo "$b"
}
# tooltips and menus are not notices: the pointer rests off the program
xdotool mousemove 0 0 >/dev/null 2>&1
visible_windows >"$tmp/before"
new_windows () { visible_windows | comm -13 "$tmp/before" -; }
kill -PIPE "$pid"
kill -PIPE "$pid"
end=$((SECONDS + limit))
# a window the toolkit maps for a moment (off the screen) is no notice:
# what is new must still be there a second later
notices=
while [ -z "$notices" ]; do
	kill -0 "$pid" 2>/dev/null || fail "the program ended on a SIGPIPE"
	[ $SECONDS -lt $end ] || fail "no notice for a dead audio back end"
	if [ -n "$(new_windows)" ]; then
		sleep 1
		notices=$(new_windows)
	else
		sleep 0.1
	fi
done
[ "$(echo "$notices" | wc -l)" -eq 1 ] || fail "two SIGPIPEs showed more than one notice"
notice=$notices
end=$((SECONDS + limit))
while visible_windows | grep -qx "$notice"; do
	[ $SECONDS -lt $end ] || fail "the back-end notice did not take its answer"
	timeout 5 xdotool windowactivate --sync "$notice" >/dev/null 2>&1
	send_key "$notice" Return
	sleep 0.2
done
kill -0 "$pid" 2>/dev/null || fail "the program ended after the back-end notice"

# the session was made on the running engine, at its rate
grep -q 'sample-rate="48000"' "$tmp/Demo/Demo.sorrel" || fail "no session state written by the engine"
[ -n "${MZ_SCREENSHOT:-}" ] && import -window root "$MZ_SCREENSHOT"
# what showed before the session came must not leave the window wider
# than the screen (a window never shrinks back by itself)
width=$(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, a, "x"); print a[1] }')
[ -n "$width" ] && [ "$width" -le 1280 ] || fail "the main window is ${width:-?} pixels wide on a 1280-pixel screen"

quit_with_ctrl_q "$main" || fail "Ctrl+Q did not end the program"
[ "$status" = 0 ] || fail "quit ended with status $status"
grep -q '<UI status-bar=' "$tmp/cfg/martenzeta/6/config" || fail "the configuration was not saved"
grep -q '<Main ' "$tmp/cfg/martenzeta/6/instant.xml" || fail "the main window's state was not saved"
grep -q '<Keyboard .*constraint-modifier=' "$tmp/cfg/martenzeta/6/config" || fail "the modifier roles were not saved"
grep -q "<UI" "$tmp/cfg/martenzeta/6/ui_config" || fail "the GUI configuration was not saved beside the engine's"
# stored as the single-precision 0.9 the scale entries hold
scale=$(sed -n 's/.*"marten-strip-scale" value="\([0-9.]*\)".*/\1/p' "$tmp/cfg/martenzeta/6/ui_config")
awk -v v="$scale" 'BEGIN { exit !(v != "" && v > 0.8999 && v < 0.9001) }' || fail "the suggested strip scale was not kept ($scale)"
grep -q '"marten-allow-tall-strips" value="0"' "$tmp/cfg/martenzeta/6/ui_config" || fail "tall strips stayed allowed below scale 1"
! grep -q 'TrueType font' "$tmp/out.log" || fail "the program's fonts were not registered"
! grep -q 'CRITICAL' "$tmp/out.log" || fail "the toolkit complained while the program ran or quit"
# widgets destroyed while still inside their containers at quit
no_wrapper_warnings () {
	! grep -qE 'Failed to wrap|2nd C\+\+ wrapper' "$tmp/out.log" || fail "widgets were destroyed inside their containers at $1"
}
no_wrapper_warnings "quit"

# the same session by its folder, without a splash
"$prog" -a -n "$tmp/Demo" >"$tmp/out.log" 2>&1 &
pid=$!
start_engine || fail "the engine set-up did not start the engine again"
main=$(window_named '^Demo - MartenZeta$') || fail "the session did not open again"
# the scale now suits the screen: no second question
sleep 1
! xdotool search --onlyvisible --name '^Mixer Strip Scale$' >/dev/null 2>&1 || fail "the strip scale was questioned again"
# closed through the window manager this time: the program asks
# "Quit MartenZeta?" first, and Return takes its default answer, yes
timeout 5 xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1
xdotool keyup alt+F4 >/dev/null 2>&1
end=$((SECONDS + limit))
asked=
while kill -0 "$pid" 2>/dev/null; do
	[ $SECONDS -lt $end ] || fail "closing the window did not end the program"
	active=$(xdotool getactivewindow 2>/dev/null)
	if [ -n "$active" ] && [ "$active" != "$main" ]; then
		asked=1
		send_key "$active" Return
	fi
	sleep 0.2
done
wait "$pid"
status=$?
pid=
[ -n "$asked" ] || fail "closing the window ended the program without asking"
[ "$status" = 0 ] || fail "closing the window ended with status $status"
no_wrapper_warnings "closing the window"

# a session folder that is not there yet is a new session of that name
"$prog" -a -n "$tmp/Nothing" >"$tmp/out.log" 2>&1 &
pid=$!
start_engine || fail "no engine set-up for the new session"
main=$(window_named '^Nothing - MartenZeta$') || fail "a missing session was not made as a new one"
[ -f "$tmp/Nothing/Nothing.sorrel" ] || fail "the new session has no state file"
quit_with_ctrl_q "$main" || fail "Ctrl+Q did not end the program"
[ "$status" = 0 ] || fail "quit ended with status $status"

echo OK
