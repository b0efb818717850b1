#!/usr/bin/env bash
# The command line's listings: -A and -b write their HTML into a temporary
# file, open it and end with status 0 without a window staying up, or tell
# that the file cannot be written and go on; a missing or damaged menu
# definition ends the program with status 1 and its messages; a damaged
# key-binding file is named, the default keys are used, and the file is
# left as it was.
set -uo pipefail
prog="$MZ_RUN_DIR/bin/MartenZeta"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/cfg" TMPDIR="$tmp/t"
# this version ran here before, last on the dummy back end: no new-user wizard
mkdir -p "$XDG_CONFIG_HOME/martenzeta/6" && touch "$XDG_CONFIG_HOME/martenzeta/6/.a6"
. "$(dirname "$0")/engine_state.sh"
last_used_backend "$XDG_CONFIG_HOME/martenzeta/6" "None (Dummy)" "" Default
mkdir -p "$tmp/bin" "$tmp/t" "$tmp/cfg/martenzeta/6"
# a user who manages the strip scale alone: no question at start-up
printf '<?xml version="1.0"?>\n<Sorrel><UI><Option name="marten-screen-height-warning" value="0"/></UI></Sorrel>\n' \
	>"$tmp/cfg/martenzeta/6/ui_config"
unset SORREL_DATA_PATH SORREL_CONFIG_PATH
# the desktop's opener stands in: it notes what it was asked to open
cat >"$tmp/bin/xdg-open" <<'EOS'
#!/bin/sh
echo "$1" >>"$MZ_OPENED"
EOS
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH"
fail () { echo "FAIL: $*"; cat "$tmp/out.log"; exit 1; }

# Runs the program in the background and answers the engine set-up (which
# shows at each start on the dummy back end) with Return, which starts the
# engine; status holds the program's exit status.
run_prog () {
	# generous: a busy machine and the sanitizers start it slowly
	timeout 180 "$prog" "$@" >"$tmp/out.log" 2>&1 &
	local pid=$! end=$((SECONDS + 180)) w
	while kill -0 $pid 2>/dev/null && [ $SECONDS -lt $end ]; do
		w=$(xdotool search --onlyvisible --name '^Audio/MIDI Setup$' 2>/dev/null | head -1)
		# a key whose window went while it was down can stay down
		if [ -n "$w" ]; then
			xdotool key --window "$w" Return >/dev/null 2>&1
			xdotool keyup Return >/dev/null 2>&1
		fi
		sleep 0.1
	done
	wait $pid
	status=$?
}

listing () { # option, session name
	export MZ_OPENED="$tmp/opened-$2"
	run_prog -a -n "$1" --new "$tmp/$2"
	[ "$status" = 0 ] || fail "$1 ended with status $status"
	for _ in $(seq 300); do [ -s "$MZ_OPENED" ] && break; sleep 0.1; done
	uri=$(head -1 "$MZ_OPENED")
	file=${uri#file:///}
	[ "${uri%%:*}" = file ] && [ -s "$file" ] || fail "$1 opened no file ($uri)"
}

listing -A actions
case "$file" in */list-of-menu-actions*.html) ;; *) fail "-A wrote $file" ;; esac
grep -q '<h2>Menu actions</h2>' "$file" || fail "-A: no heading"
grep -q '<kbd class="osc">Common/Quit</kbd></th><td>Quit</td>' "$file" || fail "-A: no Common/Quit row"
grep -q '<kbd class="osc">Transport/ToggleRecordEnableTrack32\|<kbd class="osc">Common/ToggleRecordEnableTrack32' "$file" ||
	fail "-A: not every action"

listing -b bindings
case "$file" in */skprint*.html) ;; *) fail "-b wrote $file" ;; esac
grep -q 'Ctrl+Q</kbd></td><td>Quit</td><td>Common/Quit' "$file" || fail "-b: Ctrl+Q is not listed"
[ ! -e "$tmp/actions" ] && [ ! -e "$tmp/bindings" ] || fail "a listing made a session"

# a listing that cannot be written is told and the program goes on to its
# session's window
export TMPDIR="$tmp/nowhere"
timeout 180 "$prog" -a -n -b --new "$tmp/unwritten" >"$tmp/out.log" 2>&1 &
pid=$! end=$((SECONDS + 180)) main=
while kill -0 $pid 2>/dev/null && [ $SECONDS -lt $end ] && [ -z "$main" ]; do
	w=$(xdotool search --onlyvisible --name '^Audio/MIDI Setup$' 2>/dev/null | head -1)
	if [ -n "$w" ]; then
		xdotool key --window "$w" Return >/dev/null 2>&1
		xdotool keyup Return >/dev/null 2>&1
	fi
	main=$(xdotool search --onlyvisible --name '^unwritten - MartenZeta$' 2>/dev/null | head -1)
	sleep 0.1
done
kill $pid 2>/dev/null
wait $pid 2>/dev/null
export TMPDIR="$tmp/t"
[ -n "$main" ] || fail "the program did not go on after a listing that could not be written"
grep -q 'Could not open temporary file' "$tmp/out.log" || fail "no message for the unwritten listing"

# a damaged key-binding file: named, the default keys instead, left alone
printf '<KeyBindings><Set name="Global"><Key chord="Primary-' >"$tmp/damaged.keys"
cp "$tmp/damaged.keys" "$tmp/damaged.copy"
export MZ_OPENED="$tmp/opened-damaged"
run_prog -a -n -k "$tmp/damaged.keys" -b --new "$tmp/damaged"
[ $status = 0 ] || fail "-b with a damaged key file did not end with 0"
grep -q "$tmp/damaged.keys" "$tmp/out.log" || fail "the damaged key file was not named"
for _ in $(seq 300); do [ -s "$MZ_OPENED" ] && break; sleep 0.1; done
grep -q 'Common/Quit' "${MZ_OPENED:+$(sed 's|^file:///||' "$MZ_OPENED")}" || fail "the default keys were not used"
cmp -s "$tmp/damaged.keys" "$tmp/damaged.copy" || fail "the damaged key file was changed"

# menus: missing, then malformed
run_prog -a -n -m nothing.menus --new "$tmp/m1"
[ "$status" = 1 ] || fail "a missing menu file ended with status $status"
grep -q 'MartenZeta menu definition file not found' "$tmp/out.log" || fail "no message for the missing menu file"
grep -q 'MartenZeta will not work without a valid menu definition file' "$tmp/out.log" || fail "no 'will not work'"
printf '<ui><menubar name="Main"><menu action="Session"></menubar></ui>' >"$tmp/cfg/martenzeta/6/bad.menus"
run_prog -a -n -m bad.menus --new "$tmp/m2"
[ "$status" = 1 ] || fail "a malformed menu file ended with status $status"
[ "$(grep -c 'badly formatted menu definition file: ' "$tmp/out.log")" -ge 2 ] || fail "the parser's message not twice"
grep 'badly formatted menu definition file: ' "$tmp/out.log" | grep -q 'bad\.menus' &&
	fail "the parser's message has more than its own text"
echo OK
