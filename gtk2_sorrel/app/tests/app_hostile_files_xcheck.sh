#!/usr/bin/env bash
# The program in a real window over a configuration folder whose files are
# damaged or hostile: the engine's configuration and the key bindings cut
# short, the user's menus broken, a strip scale no window can take, and an
# action script whose top level never ends. It starts anyway, says on
# screen which files were damaged, offers to stop the script, keeps the
# damaged files beside the ones it saves, and quits. A second start whose
# script is stopped by Ctrl+Q ends the program.
set -uo pipefail
. "$(dirname "$0")/xcheck_common.sh"
limit=120

# what is read of the configuration before the cut: the dummy back end last used
config_text='<?xml version="1.0"?><Sorrel><Extra>'"$(engine_state "None (Dummy)" "" Default)"'</Extra><Config><Option name="max-recent-sessions" value="7"/><Option name="click'
keys_text='<KeyBindings version="1"><Set name="Global"><Key chord="Primary-F7" action="Common/Quit"/><Key chord="Primary-F8" act'
printf '%s' "$config_text" >"$cfg/config"
printf '%s' "$keys_text" >"$cfg/martenzeta.keys"
printf '<ui><menubar name="Main"><menu action="Session">' >"$cfg/sorrel.menus"
printf '<Sorrel><UI><Option name="marten-strip-scale" value="1000"/></UI></Sorrel>' >"$cfg/ui_config"
spin_scripts () {
	local chunk='scripts = {} scripts[1] = { n = "Spin", s = "while true do end function factory () return function () end end" }'
	printf '<UIScripts><ActionScript lua="Lua 5.3">%s</ActionScript><ActionHooks/></UIScripts>' \
		"$(printf '%s' "$chunk" | base64 -w0)" >"$cfg/ui_scripts"
}
spin_scripts

start_wm

"$prog" -a --new "$tmp/Demo" >"$tmp/out.log" 2>&1 &
pid=$!
w=$(window_named '^Audio/MIDI Setup$') || fail "the program did not get as far as its engine set-up"
key_until_gone "$w" Return || fail "the engine set-up did not start the engine"
# the windows that come, in whatever order they come, until the main
# window stands with nothing left to answer
seen=" "
main=
end=$((SECONDS + limit))
while :; do
	[ $SECONDS -lt $end ] || fail "the start did not settle; seen:$seen"
	kill -0 "$pid" 2>/dev/null || fail "the program ended during its start"
	for title in 'Script running' 'Damaged settings files' 'Mixer Strip Scale'; do
		q=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
		if [ -n "$q" ]; then
			case "$seen" in *"|$title|"*) ;; *) seen="$seen|$title|" ;; esac
			if [ "$title" = 'Damaged settings files' ]; then
				xwd -id "$q" -silent >/dev/null 2>&1 # it is drawn
				key_until_gone "$q" Return || fail "the damaged files could not be acknowledged"
			else
				key_until_gone "$q" Escape || fail "'$title' could not be answered"
			fi
		fi
	done
	stray_dialog '^(Script running|Damaged settings files)$' && fail "a dialog the check did not expect stands: \"$stray_title\""
	main=$(xdotool search --onlyvisible --name '^Demo - MartenZeta$' 2>/dev/null | head -1)
	case "$seen" in *"|Script running|"*"|Damaged settings files|"* | *"|Damaged settings files|"*"|Script running|"*)
		[ -n "$main" ] && break ;;
	esac
	sleep 0.1
done
quit_with_ctrl_q "$main" || fail "Ctrl+Q did not end the program"
[ "$status" = 0 ] || fail "quit ended with status $status"

grep -q 'marten-strip-scale": the value "1000"' "$tmp/out.log" || fail "the strip scale out of range was not told"
grep -q "The menus are those of" "$tmp/out.log" || fail "the damaged menus were not said"
grep -q "Spin.*was stopped\|was stopped" "$tmp/out.log" || fail "the endless action script was not said to be stopped"
[ "$(cat "$cfg/config.damaged" 2>/dev/null)" = "$config_text" ] || fail "the damaged configuration was not kept"
[ "$(cat "$cfg/martenzeta.keys.damaged" 2>/dev/null)" = "$keys_text" ] || fail "the damaged key bindings were not kept"
grep -q 'chord="Primary-F7"' "$cfg/martenzeta.keys" || fail "the readable key binding was lost: $(cat "$cfg/martenzeta.keys")"
if grep -q 'max-recent-sessions' "$cfg/config"; then
	grep -q 'name="max-recent-sessions" value="7"' "$cfg/config" || fail "the readable setting was lost"
fi

# Ctrl+Q while the script runs stops it and ends the program.
spin_scripts
"$prog" -a "$tmp/Demo/Demo.sorrel" >"$tmp/out.log" 2>&1 &
pid=$!
end=$((SECONDS + limit))
s=
while [ -z "$s" ]; do
	[ $SECONDS -lt $end ] || fail "no window said the script runs"
	kill -0 "$pid" 2>/dev/null || fail "the program ended before its script ran"
	w=$(xdotool search --onlyvisible --name '^Audio/MIDI Setup$' 2>/dev/null | head -1)
	[ -n "$w" ] && key_until_gone "$w" Return
	s=$(xdotool search --onlyvisible --name '^Script running$' 2>/dev/null | head -1)
	sleep 0.05
done
timeout 5 xdotool windowactivate --sync "$s" >/dev/null 2>&1
xdotool key --clearmodifiers --window "$s" ctrl+q >/dev/null 2>&1
xdotool keyup ctrl+q >/dev/null 2>&1
# the questions of the start still come, and are answered; the quit
# waits for them, and nothing else is asked
end=$((SECONDS + limit))
while kill -0 "$pid" 2>/dev/null; do
	[ $SECONDS -lt $end ] || fail "Ctrl+Q during a running script did not end the program"
	for title in 'Damaged settings files' 'Mixer Strip Scale'; do
		q=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
		[ -n "$q" ] && key_until_gone "$q" Escape
	done
	stray_dialog '^(Script running|Damaged settings files)$' && fail "a dialog the check did not expect stands: \"$stray_title\""
	sleep 0.1
done
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "quit during a script ended with status $status"
echo OK
