#!/usr/bin/env bash
# Run a command on a virtual X server of its own. The server picks a free
# display itself (-displayfd), so tests started side by side never share
# or fight over one. -noreset: by default the server resets when its last
# client leaves, and a program that connects during the reset (the next
# step of a script, a test's next phase) is refused. MZ_XVFB_SCREEN gives
# another screen (WIDTHxHEIGHTxDEPTH) to a test that needs one.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${MZ_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xpid=$!
exec 4<"$fifo"
rm -f "$fifo"
# only a guard against a server that never comes up: on a busy machine
# it can take its time
read -r -t 120 num <&4 || { echo "with-xvfb: the X server did not start" >&2; kill $xpid 2>/dev/null; exit 1; }
exec 4<&-
export DISPLAY=":$num"
unset XAUTHORITY
# A program that hangs is shown thread by thread shortly before the test's
# time-out ends it, so that a hang seen once in CI can be mended.
"$@" &
pid=$!
dog=
# gdb takes a while to read a sanitizer build's program on a busy machine:
# a minute ahead where the time-out allows.
lead=20
[ "${MZ_TEST_TIMEOUT:-0}" -gt 180 ] && lead=60
if [ "${MZ_TEST_TIMEOUT:-0}" -gt 30 ] && command -v gdb >/dev/null; then
	(
		sleep $((MZ_TEST_TIMEOUT - lead)) >/dev/null 2>&1
		if kill -0 $pid 2>/dev/null; then
			echo "with-xvfb: $1 is still running after $((MZ_TEST_TIMEOUT - lead)) s; its threads:" >&2
			gdb -p $pid -batch -nx -ex 'thread apply all bt' </dev/null >&2 2>&1
		fi
	) &
	dog=$!
fi
wait $pid
rc=$?
[ -n "$dog" ] && kill $dog 2>/dev/null
kill $xpid 2>/dev/null
wait $xpid 2>/dev/null
exit $rc
