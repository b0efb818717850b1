#!/usr/bin/env bash
# martenzeta6-lua end to end: a script on standard input builds a session
# (tracks, imported audio, a strip setting) and saves it, and the export of
# that session has the expected level and length; session refusals, Lua
# errors that leave the shell running, the history file, and (under tmux)
# the prompts and the Tab key.
. "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
LUA=$BIN/martenzeta6-lua

stat_of () { # file "RMS lev dB": the overall value
	sox "$1" -n stats 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $(split(k, a, " ") + 1); exit }'
}
near () { # a b tolerance
	awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'
}

sox -n -r 48000 -c 1 -b 32 -e floating-point "$WORK/tone.wav" synth 2 sine 1000 gain -20

S=$WORK/Built
cat >"$WORK/build.lua" <<EOF
s = create_session ("$S", "Built", 48000)
print ("name", s:name (), Session:sample_rate ())
src = Session:import_audio ("$WORK/tone.wav")
tracks = Session:new_audio_track (1, 2, 2, "tone")
print ("tracks", #tracks, tracks[1]:name (), tracks[2]:name ())
r = SORREL.AudioRegion.create (Session, src, "tone")
tracks[1]:playlist ():add_region (r, 0)
tracks[1]:gain_control ():set_value (SORREL.DSP.dB_to_coefficient (-6))
print ("gain", string.format ("%.2f", SORREL.DSP.accurate_coefficient_to_dB (tracks[1]:gain_control ():get_value ())))
Session:update_session_range_from_playlists ()
nosuch.call ()
print ("after error")
print ("saved", Session:save_state (""))
EOF
run "$LUA" <"$WORK/build.lua"
expect_status 0 "building script"
expect_out_has "name	Built	48000" "session created"
expect_out_has "tracks	2	tone 1	tone 2" "two tracks"
expect_out_has "gain	-6.00" "fader set"
expect_out_has "attempt to index a nil value (global 'nosuch')" "Lua error reported"
expect_out_has "after error" "the shell goes on after an error"
expect_out_has "saved	0" "saved"
[ -f "$S/Built.sorrel" ] || fail "no state file"

run "$BIN/martenzeta6-export" -b float -o "$WORK/built.wav" "$S" Built
expect_status 0 "export of the scripted session"
[ "$(soxi -s "$WORK/built.wav")" = 96000 ] || fail "export length: $(soxi -s "$WORK/built.wav")"
rms=$(stat_of "$WORK/built.wav" "RMS lev dB")
# -23 dB RMS tone, -3 dB centre pan, -6 dB fader; the second track is silent
near "$rms" -32.02 0.5 || fail "export level: RMS $rms dB, expected about -32.0"

# Loading it again sees what the script saved.
run "$LUA" <<EOF
print ("loaded", load_session ("$S", "Built"):name ())
print ("fader", string.format ("%.3f", Session:route_by_name ("tone 1"):gain_control ():get_value ()))
EOF
expect_out_has "loaded	Built" "load_session"
expect_out_has "fader	0.501" "fader after reload"

# Session refusals: messages on standard error, nil in Lua, the shell goes on.
printf 'mine' >"$WORK/afile"
run "$LUA" <<EOF
print ("missing", load_session ("$WORK/none", "none"))
print ("exists", create_session ("$S", "Built", 48000))
print ("on a file", create_session ("$WORK/afile", "S", 48000), create_session ("$WORK/afile/sub", "S", 48000))
print ("first", load_session ("$S", "Built") ~= nil)
print ("second", load_session ("$S", "Built"), create_session ("$WORK/new", "new", 48000))
s = Session
s:close ()
close_session ()
s:close ()
print ("closed", Session)
print ("types", pcall (load_session, 1, {}))
EOF
expect_status 0 "refusals"
expect_err_has "Cannot find session: $WORK/none/none.sorrel" "missing folder"
expect_out_has "missing	nil" "missing folder gives nil"
expect_err_has "Session already exists: $S/Built.sorrel" "existing folder"
expect_out_has "exists	nil" "existing folder gives nil"
expect_err_has "Error: '$WORK/afile' is not a folder" "a file in the folder's place"
expect_out_has "on a file	nil	nil" "a file in the folder's place gives nil"
grep -q "already exists: $WORK/afile" "$WORK/.err" && fail "a file in the folder's place is told as a session: $err"
[ "$(cat "$WORK/afile")" = mine ] || fail "the file in the folder's place changed"
expect_out_has "first	true" "first session opens"
expect_err_has "Session already open" "second session"
expect_out_has "second	nil	nil" "second session gives nil"
[ -e "$WORK/new" ] && fail "a refused create made its folder"
[ "$(grep -c '^No open session$' "$WORK/.err")" = 1 ] || fail "close twice: $err"
expect_out_has "closed	nil" "the global goes with the session"
expect_out_has "types	false	bad argument #2 (string expected, got table)" "argument types"

# History: whole chunks that ran, continuation lines included; failed
# chunks are left out. The line "quit" ends the shell.
run "$LUA" <<'EOF'
for i = 1, 2 do

print ("loop", i)
end
x = = 1
print ("kept")
quit
print ("not reached")
EOF
expect_status 0 "history run"
expect_out_has "loop	2" "continued chunk runs"
case "$out" in *"not reached"*) fail "quit did not end the shell" ;; esac
hist=$(find "$XDG_CONFIG_HOME" -name luahist)
[ -n "$hist" ] || fail "no history file under $XDG_CONFIG_HOME"
grep -q 'print ("kept")' "$hist" || fail "history lacks a chunk that ran"
grep -q '^x = = 1' "$hist" && fail "history has a chunk that failed"
[ "$(grep -c 'for i = 1, 2 do' "$hist")" = 1 ] || fail "history: the loop chunk"

# quit() lets the rest of its chunk run, then ends the shell.
run "$LUA" <<'EOF'
quit () print ("rest of chunk")
print ("next chunk")
EOF
expect_out_has "rest of chunk" "quit (): rest of the chunk"
case "$out" in *"next chunk"*) fail "quit () did not end the shell" ;; esac

# End of input at the continuation prompt runs the incomplete chunk.
run "$LUA" < <(printf 'while true do\n')
expect_status 0 "end of input in a chunk"
expect_out_has "'end' expected" "incomplete chunk fails"

# Input that is not a terminal is read as plain lines: random bytes are
# Lua errors, not editing commands, and the end of input ends the shell.
head -c 20000 /dev/urandom >"$WORK/noise"
run timeout 60 "$LUA" <"$WORK/noise"
expect_status 0 "random bytes on standard input"

# From a plain shell (no search variables; only the test's own JACK server
# name, so that nothing reaches the machine's default server) the shell
# finds the channel strip in its run tree: a new session gets its master bus.
run env -i PATH=/usr/bin:/bin HOME="$HOME" JACK_DEFAULT_SERVER="$JACK_DEFAULT_SERVER" "$LUA" <<EOF
s = create_session ("$WORK/Plain", "Plain", 48000)
print ("master", s ~= nil and Session:master_out () ~= nil)
EOF
expect_status 0 "lua from a plain shell"
expect_out_has "master	true" "lua from a plain shell"

# A creation that fails after making its folder removes it again.
run env LADSPA_PATH="$WORK/nowhere" "$(bare_tool martenzeta6-lua)" <<EOF
print ("made", create_session ("$WORK/NoStrip/Deep", "Deep", 48000))
EOF
expect_out_has "made	nil" "creation without the channel strip"
expect_err_has "cannot build the channel strip" "creation without the channel strip"
[ ! -e "$WORK/NoStrip" ] || fail "a failed creation left $(find "$WORK/NoStrip")"

# A back end the script chose stays for its sessions: ALSA's null device.
run "$LUA" <<EOF
print ("chosen", AudioEngine:set_backend ("ALSA", "", "null"))
s = create_session ("$WORK/Alsa", "Alsa", 44100)
print ("kept", AudioEngine:current_backend_name (), AudioEngine:running (), AudioEngine:sample_rate ())
EOF
expect_status 0 "a chosen back end"
expect_out_has "chosen	true" "set_backend"
expect_out_has "kept	ALSA	true	44100.0" "prepare_engine keeps the chosen back end"

# -h and --help print the usage; options and operands it does not take
# are refused.
for opt in -h --help; do
	run "$LUA" $opt
	expect_status 0 "$opt"
	expect_out_has "Usage: martenzeta6-lua [ OPTIONS ]" "$opt"
	expect_out_has "  -h, --help                 display this help and exit" "$opt"
done
run "$LUA" -x
expect_status 1 "-x"
expect_err "Error: unrecognized option. See --help for usage information." "-x"
run "$LUA" script.lua
expect_status 1 "an operand"
expect_err_has "the shell takes no operands" "an operand"

# Standard input that never ends a line (a device): the shell stops
# reading at the line limit instead of filling the memory.
run timeout 120 "$LUA" </dev/zero
expect_status 1 "/dev/zero on standard input"
expect_err_has "a line of the input is longer than 1 MB: the shell reads no more" "/dev/zero on standard input"

# "." and ".." name no snapshot file: refused, nothing written.
run "$LUA" <<EOF
create_session ("$WORK/Dots", "Dots", 48000)
print ("dot", Session:save_state ("."), Session:save_state (".."))
EOF
expect_out_has "dot	-1	-1" "dot snapshot names"
[ "$(ls -A "$WORK/Dots" | grep -c '^\.\.*sorrel')" = 0 ] || fail "dot snapshot names wrote $(ls -A "$WORK/Dots")"

# Ctrl-C stops the chunk that runs, also a busy loop inside pcall, and
# keeps the shell and its session; other programs are refused the session
# while the shell has it open, and may have it once the shell is done.
mkfifo "$WORK/in"
"$LUA" <"$WORK/in" >"$WORK/busy.out" 2>&1 &
lpid=$!
exec 7>"$WORK/in"
cat >&7 <<EOF
create_session ("$WORK/Busy", "Busy", 48000)
local f = io.open ("$WORK/looping", "w") f:close () while true do pcall (function () while true do end end) end
EOF
for _ in $(seq 600); do
	[ -e "$WORK/looping" ] && break
	sleep 0.1
done
[ -e "$WORK/looping" ] || fail "the busy chunk did not start: $(cat "$WORK/busy.out")"
run "$BIN/martenzeta6-export" -o "$WORK/busy.wav" "$WORK/Busy" Busy
expect_status 1 "export of a session the shell has open"
expect_err_has "is open in martenzeta6-lua (process $lpid)" "export of a session the shell has open"
[ -e "$WORK/busy.wav" ] && fail "the refused export wrote its file"
kill -INT $lpid
# and inside one call of the string library that would run for minutes
printf 'local f = io.open ("%s", "w") f:close () string.find ((\x27a\x27):rep (200), (\x27.-\x27):rep (5) .. \x27b\x27)\n' \
	"$WORK/matching" >&7
for _ in $(seq 600); do
	[ -e "$WORK/matching" ] && break
	sleep 0.1
done
[ -e "$WORK/matching" ] || fail "the long call did not start: $(cat "$WORK/busy.out")"
kill -INT $lpid
# and inside a message handler, which Lua runs with the hooks off
printf 'local f = io.open ("%s", "w") f:close () xpcall (function () while true do end end, function () while true do end end)\n' \
	"$WORK/handling" >&7
for _ in $(seq 600); do
	[ -e "$WORK/handling" ] && break
	sleep 0.1
done
[ -e "$WORK/handling" ] || fail "the chunk with a handler did not start: $(cat "$WORK/busy.out")"
kill -INT $lpid
printf 'print ("after", Session:name ())\nprint ("saved", Session:save_state (""))\n' >&7
exec 7>&-
wait $lpid
status=$?
out=$(cat "$WORK/busy.out")
expect_status 0 "the shell after Ctrl-C"
expect_out_has "interrupted" "Ctrl-C in a busy chunk"
[ "$(grep -c interrupted "$WORK/busy.out")" = 3 ] || fail "Ctrl-C in one long call of the library or a handler: $out"
expect_out_has "after	Busy" "the session stays after Ctrl-C"
expect_out_has "saved	0" "the session saves after Ctrl-C"
[ -e "$WORK/Busy/.lock" ] && fail "the shell left its lock behind"
run "$BIN/martenzeta6-export" -o "$WORK/busy.wav" "$WORK/Busy" Busy
expect_status 0 "export once the shell is done"

# A session script in the state file that never ends while it loads is
# refused with a message; the shell loads the session and goes on.
rm -rf "$WORK/Spin" && cp -r "$S" "$WORK/Spin"
sed -i 's|<Scripts/>|<Scripts><Script name="Spin"><Code>while true do end</Code></Script><Script name="Pattern"><Code>string.find ((\x27a\x27):rep (200), (\x27.-\x27):rep (5) .. \x27b\x27)</Code></Script><Script name="Handler"><Code>local function h () while true do end end xpcall (error, h)</Code></Script></Scripts>|' "$WORK/Spin/Built.sorrel"
grep -q 'name="Spin"' "$WORK/Spin/Built.sorrel" || fail "no session script in $WORK/Spin/Built.sorrel"
run timeout 120 "$LUA" <<EOF
print ("loaded", load_session ("$WORK/Spin", "Built"):name ())
EOF
expect_status 0 "an endless session script"
expect_out_has "Session script 'Spin' could not be loaded: it runs too long" "an endless session script"
expect_out_has "Session script 'Pattern' could not be loaded: it runs too long" "one endless call of the library"
expect_out_has "Session script 'Handler' could not be loaded: it runs too long" "an endless message handler"
expect_out_has "loaded	Built" "the session loads without its endless script"

# A LADSPA_PATH of other plug-ins hides the run tree's channel strip no
# more than in the GUI: the session loads and is built.
mkdir -p "$WORK/other-ladspa"
run env LADSPA_PATH="$WORK/other-ladspa" "$LUA" <<EOF
print ("loaded", load_session ("$S", "Built") ~= nil)
EOF
expect_status 0 "load_session with a LADSPA_PATH of other plug-ins"
expect_out_has "loaded	true" "load_session with a LADSPA_PATH of other plug-ins"

# A lock left by a process that is gone is taken over, with a warning.
sh -c 'exit 0' &
dead=$!
wait $dead
printf '%s MartenZeta\n' "$dead" >"$WORK/Busy/.lock"
run "$LUA" <<EOF
print ("loaded", load_session ("$WORK/Busy", "Busy") ~= nil)
EOF
expect_out_has "loaded	true" "a stale lock"
expect_out_has "was left open by MartenZeta (process $dead)" "a stale lock"
[ -e "$WORK/Busy/.lock" ] && fail "the taken-over lock was left behind"

# The terminal: prompts, continuation and a Tab typed into a string.
if command -v tmux >/dev/null; then
	T=mzlua$$
	tmux -L "$T" new-session -d -x 120 -y 30 "env XDG_CONFIG_HOME=$XDG_CONFIG_HOME HOME=$HOME $LUA; sleep 30"
	keys () { tmux -L "$T" send-keys -l "$1"; tmux -L "$T" send-keys Enter; }
	wait_screen () { # pattern: polls the pane until it shows the pattern (a busy machine is slow)
		for _ in $(seq 600); do
			screen=$(tmux -L "$T" capture-pane -p)
			grep -q "$1" <<<"$screen" && return 0
			sleep 0.1
		done
		return 1
	}
	wait_screen '^> *$' || fail "tmux: the shell shows no prompt"
	keys "function f ()"
	tmux -L "$T" send-keys -l "return 'a"
	tmux -L "$T" send-keys Tab
	keys "b'"
	keys "end"
	keys "sleep (0) sleep (-1) print (#f ())"
	# keys typed while a line runs are echoed by the terminal, not the
	# shell: wait for the answer before typing on
	wait_screen '^3$' || fail "tmux: Tab did not insert one character: $screen"
	keys "quit ()"
	wait_screen '^> quit ()' || fail "tmux: input not taken"
	tmux -L "$T" kill-server
	grep -q '^> function f ()$' <<<"$screen" || fail "tmux: no '> ' prompt: $screen"
	grep -q "^>> return 'a" <<<"$screen" || fail "tmux: no '>> ' prompt: $screen"
	grep -q '^3$' <<<"$screen" || fail "tmux: Tab did not insert one character: $screen"
else
	fail "tmux is missing"
fi

finish
