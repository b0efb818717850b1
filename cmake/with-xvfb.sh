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
read -r -t 30 num <&4 || { echo "with-xvfb: the X server did not start" >&2; kill $xpid 2>/dev/null; exit 1; }
exec 4<&-
export DISPLAY=":$num"
unset XAUTHORITY
"$@"
rc=$?
kill $xpid 2>/dev/null
wait $xpid 2>/dev/null
exit $rc
