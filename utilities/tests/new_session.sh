#!/usr/bin/env bash
# martenzeta6-new_session and martenzeta6-new_empty_session against the
# engine: what they create, and that a refused creation changes nothing.
. "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME"

state_file () { # dir name: the snapshot's state file, if there is one
	ls -d "$1/$2".* 2>/dev/null | grep -v -e '\.bak$' -e '\.tmp$' -e '\.history$' | head -n 1
}

# master-bus width and rate, as the export of the new session shows them
check_export_shape () { # dir name channels rate what
	run "$BIN/martenzeta6-export" -o "$WORK/shape.wav" "$1" "$2"
	expect_status 0 "$5: export"
	[ "$(soxi -c "$WORK/shape.wav" 2>/dev/null)" = "$3" ] || fail "$5: $(soxi -c "$WORK/shape.wav" 2>&1) channels, expected $3"
	[ "$(soxi -r "$WORK/shape.wav" 2>/dev/null)" = "$4" ] || fail "$5: rate $(soxi -r "$WORK/shape.wav" 2>&1), expected $4"
	rm -f "$WORK/shape.wav"
}

# Only the folder: the session is named after it, 48 kHz, stereo master.
run "$BIN/martenzeta6-new_session" "$WORK/NewSession"
expect_status 0 "new_session folder only"
expect_out_has "Created session in '$WORK/NewSession" "new_session folder only"
[ -n "$(state_file "$WORK/NewSession" NewSession)" ] || fail "no state file NewSession in $WORK/NewSession"
check_export_shape "$WORK/NewSession" NewSession 2 48000 "default session"

# Channel count and rate; an out-of-range value is an error that makes
# nothing.
run "$BIN/martenzeta6-new_session" -s 44100 -m 4 "$WORK/Four" Quad
expect_status 0 "new_session -s 44100 -m 4"
check_export_shape "$WORK/Four" Quad 4 44100 "-s 44100 -m 4"
run "$BIN/martenzeta6-new_session" -m 128 -s 7999 "$WORK/Kept"
expect_status 1 "new_session -m 128 -s 7999"
expect_err "Invalid master bus channel count" "refused values"
[ ! -e "$WORK/Kept" ] || fail "a refused channel count still made a folder"
run "$BIN/martenzeta6-new_session" -s 192000 "$WORK/Fast"
check_export_shape "$WORK/Fast" Fast 2 192000 "-s 192000"

# No master bus with -m 0: nothing to export.
run "$BIN/martenzeta6-new_session" -m 0 "$WORK/NoMaster"
expect_status 0 "new_session -m 0"
run "$BIN/martenzeta6-export" -o "$WORK/nomaster.wav" "$WORK/NoMaster" NoMaster
expect_err_has "No Master Out Ports" "export without master bus"
[ ! -e "$WORK/nomaster.wav" ] || fail "a session without master bus exported a file"

# Creating over an existing session: notices, status 1, nothing changed.
for tool in new_session new_empty_session; do
	before=$(tree_digest "$WORK/NewSession")
	run "$BIN/martenzeta6-$tool" "$WORK/NewSession" NewSession
	expect_status 1 "$tool over an existing session"
	expect_err_has "Session folder already exists '$WORK/NewSession'" "$tool over an existing session"
	expect_err_has "Session file exists '$WORK/NewSession/NewSession." "$tool over an existing session"
	case "$out" in *"Created session"*) fail "$tool claims to have created over an existing session" ;; esac
	[ "$before" = "$(tree_digest "$WORK/NewSession")" ] || fail "$tool changed an existing session"
done

# A new snapshot name in an existing folder: notice, then created.
run "$BIN/martenzeta6-new_empty_session" -s 44100 "$WORK/NewSession" Second
expect_status 0 "new_empty_session into an existing folder"
expect_err_has "Session folder already exists '$WORK/NewSession'" "new_empty_session into an existing folder"
expect_out_has "Created session in '$WORK/NewSession" "new_empty_session into an existing folder"
[ -n "$(state_file "$WORK/NewSession" Second)" ] || fail "no state file Second"

# The empty session tool: its own rate, no master bus (no bus profile).
run "$BIN/martenzeta6-new_empty_session" -s 96000 "$WORK/Empty" TestSession
expect_status 0 "new_empty_session"
expect_out_has "Created session in '$WORK/Empty" "new_empty_session"
[ -n "$(state_file "$WORK/Empty" TestSession)" ] || fail "no state file TestSession"

# Templates: the list frame, and an unknown name stops before the engine.
run "$BIN/martenzeta6-new_session" -L
expect_status 0 "new_session -L"
[ "$(head -n 1 "$WORK/.out")" = "---- List of Session Templates ----" ] || fail "-L header: $out"
[ "$(tail -n 1 "$WORK/.out")" = "----" ] || fail "-L footer: $out"
run "$BIN/martenzeta6-new_session" -t nope "$WORK/FromTemplate"
expect_status 1 "unknown template"
[ ! -e "$WORK/FromTemplate" ] || fail "an unknown template still created a folder"

# A template: listed by -L; a session made from it gets the template's
# master bus even when -m asks for another width.
FIXTURE=${MZ_SESSION_FIXTURE:?}
sox -n -r 48000 -c 1 "$WORK/short.wav" synth 0.5 sine 440 gain -20
"$BIN/martenzeta6-new_session" "$WORK/Tpl" >/dev/null 2>&1
"$FIXTURE" --save-template MyTemplate "$WORK/Tpl" Tpl "$WORK/short.wav" >"$WORK/fixture.log" 2>&1 \
	|| fail "saving a template: $(cat "$WORK/fixture.log")"
run "$BIN/martenzeta6-new_session" -L
expect_out_has "[TPL] MyTemplate" "new_session -L with a template"
run "$BIN/martenzeta6-new_session" -m 4 -t MyTemplate "$WORK/FromTemplate" Made
expect_status 0 "new_session -t MyTemplate"
expect_out_has "Created session in '$WORK/FromTemplate" "new_session -t MyTemplate"
check_export_shape "$WORK/FromTemplate" Made 2 48000 "session from a template"

# A template whose session script makes one call of the string library
# that would run for minutes: the session is made without the script,
# which is said to be refused.
tpl=$(find "$XDG_CONFIG_HOME" -name "MyTemplate.template" | head -n 1)
[ -n "$tpl" ] || fail "no file of the template MyTemplate"
mkdir -p "$(dirname "$(dirname "$tpl")")/Spinning"
sed 's|<Scripts/>|<Scripts><Script name="Pattern"><Code>string.find ((\x27a\x27):rep (200), (\x27.-\x27):rep (5) .. \x27b\x27)</Code></Script></Scripts>|' \
	"$tpl" >"$(dirname "$(dirname "$tpl")")/Spinning/Spinning.template"
grep -q 'name="Pattern"' "$(dirname "$(dirname "$tpl")")/Spinning/Spinning.template" || fail "no session script in the template"
run timeout 120 "$BIN/martenzeta6-new_session" -t Spinning "$WORK/FromSpinning" Spun
expect_status 0 "new_session -t with an endless session script"
expect_out_has "Session script 'Pattern' could not be loaded: it runs too long" "new_session -t with an endless session script"
[ -n "$(state_file "$WORK/FromSpinning" Spun)" ] || fail "no session made from the template with an endless script"

# From a plain shell (no search variables, no test set-up but its own JACK
# server name) the tools find the channel-strip library in their own run
# tree.
run env -i PATH=/usr/bin:/bin HOME="$HOME" JACK_DEFAULT_SERVER="$JACK_DEFAULT_SERVER" "$BIN/martenzeta6-new_session" "$WORK/Plain" Plain
expect_status 0 "new_session from a plain shell"
[ -z "$err" ] || fail "new_session from a plain shell said: $err"
[ -n "$(state_file "$WORK/Plain" Plain)" ] || fail "new_session from a plain shell made no state file"
run env -i PATH=/usr/bin:/bin HOME="$HOME" JACK_DEFAULT_SERVER="$JACK_DEFAULT_SERVER" "$BIN/martenzeta6-export" -o "$WORK/plain.wav" "$WORK/Plain" Plain
expect_status 0 "export from a plain shell"
[ "$(soxi -c "$WORK/plain.wav" 2>/dev/null)" = 2 ] || fail "export from a plain shell: no stereo file"

# Refused creations: one line on standard error, status 1, and no folder
# left behind unless it was there before.
touch "$WORK/a-file"
mkdir -p "$WORK/Existing"
long=$(printf 'n%.0s' $(seq 5000))
# tool | folder | name (- for none) | what standard error says
while IFS='|' read -r tool dir name said; do
	[ -z "$tool" ] && continue
	existed=no
	[ -e "$dir" ] && existed=yes
	before=$(ls -A "$WORK" | sort)
	if [ "$name" = - ]; then
		run "$BIN/martenzeta6-$tool" "$dir"
	else
		run "$BIN/martenzeta6-$tool" "$dir" "$name"
	fi
	what="$tool '${dir:0:60}' '${name:0:20}'"
	expect_status 1 "$what"
	expect_err_has "$said" "$what"
	[ "$(printf '%s\n' "$err" | grep -v '^Session folder already exists' | wc -l)" -eq 1 ] || fail "$what: not one line: $err"
	case "$out" in *"Created session"*) fail "$what claims to have created a session" ;; esac
	if [ $existed = no ]; then
		[ ! -e "$dir" ] || fail "$what left '$dir' behind"
	fi
	[ "$before" = "$(ls -A "$WORK" | sort)" ] || fail "$what changed the folder above: $(ls -A "$WORK")"
done <<EOT
new_empty_session|$WORK/Colon|a:b|"a:b" is not a legal session name
new_session|$WORK/Colon|a:b|"a:b" is not a legal session name
new_empty_session|$WORK/Slash|a/b|"a/b" is not a legal session name
new_empty_session|$WORK/Up|..|".." is not a legal session name
new_empty_session|$WORK/Existing/..|-|".." is not a legal session name
new_empty_session|$WORK/Existing|a\\b|is not a legal session name
new_empty_session|$WORK/a-file|-|'$WORK/a-file' is not a folder
new_session|$WORK/a-file|x|'$WORK/a-file' is not a folder
new_empty_session|$WORK/Long|$long|Error: Cannot
new_empty_session|$WORK/$long|-|Error: Cannot
new_session|$WORK/Deep/er/Long|$long|Error: Cannot
EOT
[ -z "$(ls -A "$WORK/Existing")" ] || fail "a refused creation left files in a folder that was there: $(ls -A "$WORK/Existing")"

# Without the channel strip the master bus cannot be built: the folder
# made for it goes again.
run env LADSPA_PATH="$WORK/nowhere" "$(bare_tool martenzeta6-new_session)" "$WORK/NoStrip/Deep"
expect_status 1 "new_session without the channel strip"
expect_err_has "Error: cannot build the channel strip of \"Master\"" "new_session without the channel strip"
[ ! -e "$WORK/NoStrip" ] || fail "new_session without the channel strip left $(find "$WORK/NoStrip")"

# A parent folder the user cannot write to. Root can write anywhere, so
# the check then runs as nobody.
mkdir -p "$WORK/ro"
chmod 555 "$WORK/ro"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
	chmod 755 "$WORK"
	as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
if [ -z "$as_user" ] || $as_user true 2>/dev/null; then
	run $as_user env HOME="$HOME" "$BIN/martenzeta6-new_session" "$WORK/ro/S"
	expect_status 1 "new_session under an unwritable folder"
	expect_err_has "Permission denied" "new_session under an unwritable folder"
	[ -z "$(ls -A "$WORK/ro")" ] || fail "new_session under an unwritable folder left: $(ls -A "$WORK/ro")"
else
	echo "SKIP: cannot run as another user; the unwritable-folder case is not checked"
fi

# A full disk: a small file system of its own, where one is allowed.
mkdir -p "$WORK/full"
if unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$WORK" 2>/dev/null; then
	run unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" || exit 99; head -c 60000 /dev/zero >"$1/pad" 2>/dev/null; shift; exec "$@"' \
		sh "$WORK/full" "$BIN/martenzeta6-new_session" "$WORK/full/S"
	expect_status 1 "new_session on a full disk"
	expect_err_has "Cannot write the session file" "new_session on a full disk"
	case "$out$err" in *"Created session"*) fail "new_session on a full disk claims success" ;; esac
else
	echo "SKIP: no mount namespace here; the full-disk case is not checked"
fi

finish
