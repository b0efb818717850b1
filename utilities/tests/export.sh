#!/usr/bin/env bash
# martenzeta6-export end to end: a session with a track playing a tone is
# exported in each format; level, length, rate, file naming, the strip's
# trim and fader, and the refusals that must leave everything as it was.
. "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
FIXTURE=${MZ_SESSION_FIXTURE:?}

stat_of () { # file "RMS lev dB" | "Pk lev dB": the overall value
	sox "$1" -n stats 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $(split(k, a, " ") + 1); exit }'
}
near () { # a b tolerance
	awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'
}

# A 2 s, 1 kHz tone at -20 dBFS peak (RMS -23.01 dBFS), mono, 48 kHz.
sox -n -r 48000 -c 1 -b 32 -e floating-point "$WORK/tone.wav" synth 2 sine 1000 gain -20
new_tone_session () { # dir [fixture options]: a stereo-master session playing the tone
	local dir=$1; shift
	"$BIN/martenzeta6-new_session" "$dir" >/dev/null 2>&1 || fail "new_session $dir"
	"$FIXTURE" "$@" "$dir" "$(basename "$dir")" "$WORK/tone.wav" >"$WORK/fixture.log" 2>&1 \
		|| fail "fixture for $dir: $(cat "$WORK/fixture.log")"
}

S=$WORK/Tone
new_tone_session "$S"

# A LADSPA_PATH of other plug-ins (the system's folder, say) hides the run
# tree's channel strip no more than in the GUI.
mkdir -p "$WORK/other-ladspa"
run env LADSPA_PATH="$WORK/other-ladspa" "$BIN/martenzeta6-export" -o "$WORK/other-path.wav" "$S" Tone
expect_status 0 "export with a LADSPA_PATH of other plug-ins"
[ "$(soxi -s "$WORK/other-path.wav" 2>/dev/null)" = 96000 ] || fail "export with a LADSPA_PATH of other plug-ins: no whole file"

# Defaults: 16-bit at the session rate, in the export folder, named "session".
run "$BIN/martenzeta6-export" "$S" Tone
expect_status 0 "export defaults"
f=$S/export/session.wav
expect_out_has "* Writing $f" "export defaults"
expect_out_has "* Done." "export defaults"
[ -f "$f" ] || fail "no $f"
[ "$(soxi -c "$f")" = 2 ] || fail "channels: $(soxi -c "$f")"
[ "$(soxi -r "$f")" = 48000 ] || fail "rate: $(soxi -r "$f")"
[ "$(soxi -b "$f")" = 16 ] || fail "bits: $(soxi -b "$f")"
[ "$(soxi -s "$f")" = 96000 ] || fail "length: $(soxi -s "$f") samples, the session is 96000"
base_rms=$(stat_of "$f" "RMS lev dB")
# A mono track at centre pan (-3 dB per side) into a unity master.
near "$base_rms" -26.02 0.5 || fail "level: RMS $base_rms dB, expected about -26.0"

# Each sample format, and the same audio in each.
for case in "16:16:Signed Integer PCM" "24:24:Signed Integer PCM" "24bits:24:Signed Integer PCM" \
	"32:32:Signed Integer PCM" "float:32:Floating Point PCM"; do
	IFS=: read -r arg bits enc <<<"$case"
	run "$BIN/martenzeta6-export" -b "$arg" -o "$WORK/fmt.wav" "$S" Tone
	expect_status 0 "-b $arg"
	[ "$(soxi -b "$WORK/fmt.wav")" = "$bits" ] || fail "-b $arg: $(soxi -b "$WORK/fmt.wav") bits"
	[ "$(soxi -e "$WORK/fmt.wav")" = "$enc" ] || fail "-b $arg: encoding $(soxi -e "$WORK/fmt.wav")"
	near "$(stat_of "$WORK/fmt.wav" "RMS lev dB")" "$base_rms" 0.05 || fail "-b $arg changes the level"
	# float carries the header of IEEE float: sox warns of a short format chunk
	soxi "$WORK/fmt.wav" 2>&1 | grep -q WARN && fail "-b $arg: $(soxi "$WORK/fmt.wav" 2>&1 | grep WARN)"
done

# Sample-rate conversion keeps duration and level.
run "$BIN/martenzeta6-export" -s 44100 -b float -o "$WORK/sr.wav" "$S" Tone
expect_status 0 "-s 44100"
[ "$(soxi -r "$WORK/sr.wav")" = 44100 ] || fail "-s 44100: rate $(soxi -r "$WORK/sr.wav")"
n=$(soxi -s "$WORK/sr.wav")
[ "$n" -ge 88198 ] && [ "$n" -le 88202 ] || fail "-s 44100: $n samples, expected 88200"
near "$(stat_of "$WORK/sr.wav" "RMS lev dB")" "$base_rms" 0.1 || fail "-s 44100 changes the level"

# Normalising brings the peak to 0 dBFS.
run "$BIN/martenzeta6-export" -n -b float -o "$WORK/norm.wav" "$S" Tone
expect_status 0 "-n"
near "$(stat_of "$WORK/norm.wav" "Pk lev dB")" 0 0.01 || fail "-n: peak $(stat_of "$WORK/norm.wav" "Pk lev dB") dB"
expect_out_has "* Done." "-n"

# Broadcast-wave chunk with the session's name.
run "$BIN/martenzeta6-export" -B -o "$WORK/bwf.wav" "$S" Tone
expect_status 0 "-B"
grep -aq bext "$WORK/bwf.wav" || fail "-B: no bext chunk"
grep -aq MartenZeta "$WORK/bwf.wav" || fail "-B: no originator"
# The chunk's version and its five loudness fields, read from the file's
# bytes: nothing measured them, so each holds the chunk's "not measured".
bext_fields () {
	python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
at = 12
while at + 8 <= len(d):
    cid, size = d[at:at + 4], struct.unpack("<I", d[at + 4:at + 8])[0]
    if cid == b"bext":
        body = d[at + 8:at + 8 + size]
        version = struct.unpack("<H", body[346:348])[0]
        print(version, *("%04x" % (v & 0xffff) for v in struct.unpack("<5h", body[412:422])))
        break
    at += 8 + size + (size & 1)
PY
}
[ "$(bext_fields "$WORK/bwf.wav")" = "2 7fff 7fff 7fff 7fff 7fff" ] \
	|| fail "-B: version and loudness fields $(bext_fields "$WORK/bwf.wav"), expected 2 and 7fff each"
grep -aq bext "$WORK/fmt.wav" && fail "a bext chunk without -B"

# Output names: folder and name from -o, ".wav" removed only when it ends the name.
mkdir -p "$WORK/out" "$WORK/cwd"
for case in "out/mix.wav:out/mix.wav" "out/mix:out/mix.wav" "out/mix.WAV:out/mix.WAV.wav" \
	"out/.wav:out/.wav.wav" "out/a.b.wav:out/a.b.wav"; do
	IFS=: read -r arg want <<<"$case"
	run "$BIN/martenzeta6-export" -o "$WORK/$arg" "$S" Tone
	[ -f "$WORK/$want" ] || fail "-o $arg did not write $want ($out)"
	expect_out_has "* Writing $WORK/$want" "-o $arg"
done
(cd "$WORK/cwd" && "$BIN/martenzeta6-export" -o mix.wav "$S" Tone >"$WORK/cwd.log" 2>&1)
[ -f "$WORK/cwd/mix.wav" ] || fail "a bare -o mix.wav is not in the working folder"
grep -q '^\* Writing \./mix.wav' "$WORK/cwd.log" || fail "bare name: $(cat "$WORK/cwd.log")"
rm -f "$f"
run "$BIN/martenzeta6-export" -o "" "$S" Tone
[ -f "$f" ] || fail "an empty -o does not write to the export folder"
ls -A "$WORK/out" "$S/export" | grep -Eq '^\..*\.wav\.[A-Za-z0-9]{6}$' && fail "temporary files left behind"

# The strip: +6 dB of input trim, or of fader, gives +6 dB.
for ctl in trim gain; do
	new_tone_session "$WORK/${ctl}6" --$ctl 6
	run "$BIN/martenzeta6-export" -b float -o "$WORK/$ctl.wav" "$WORK/${ctl}6" "${ctl}6"
	expect_status 0 "$ctl +6 dB"
	rms=$(stat_of "$WORK/$ctl.wav" "RMS lev dB")
	near "$rms" "$(awk -v b="$base_rms" 'BEGIN { print b + 6.02 }')" 0.1 || fail "$ctl +6 dB: RMS $rms, base $base_rms"
	[ "$(soxi -s "$WORK/$ctl.wav")" = 96000 ] || fail "$ctl: length $(soxi -s "$WORK/$ctl.wav")"
done
new_tone_session "$WORK/gainoff" --gain -200
run "$BIN/martenzeta6-export" -b float -o "$WORK/off.wav" "$WORK/gainoff" gainoff
pk=$(stat_of "$WORK/off.wav" "Pk lev dB")
awk -v p="$pk" 'BEGIN { exit !(p == "-inf" || p < -90) }' || fail "fader down: peak $pk dB"

# Refusals: a missing, damaged or folder state file, and an unwritable
# destination, report and change nothing.
before=$(tree_digest "$S")
run "$BIN/martenzeta6-export" "$S" NoSuch
expect_status 1 "missing snapshot"
expect_err "Cannot read session '$S/NoSuch.sorrel'" "missing snapshot, said once"
mkdir "$S/Dir.sorrel"
before=$(tree_digest "$S")
run "$BIN/martenzeta6-export" "$S" Dir
expect_status 1 "state file that is a folder"
expect_err "Cannot read session '$S/Dir.sorrel'" "state file that is a folder, said once"
[ "$before" = "$(tree_digest "$S")" ] || fail "refused export changed the session"

cp -r "$S" "$WORK/Damaged"
state=$(ls "$WORK/Damaged"/Tone.* | grep -v -e '\.bak$' -e '\.history$' | head -n 1)
for damage in "garbage" "truncate"; do
	cp "$S/$(basename "$state")" "$state"
	if [ $damage = garbage ]; then printf 'not a session\n' >"$state"; else head -c 200 "$S/$(basename "$state")" >"$state"; fi
	rm -rf "$WORK/Damaged/export"/*
	before=$(tree_digest "$WORK/Damaged")
	run "$BIN/martenzeta6-export" -o "$WORK/damaged.wav" "$WORK/Damaged" Tone
	expect_status 1 "damaged state file ($damage)"
	[ -n "$err" ] || fail "damaged state file ($damage): no message"
	# the parser's own message, with the file and the line
	expect_err_has "$state: line " "damaged state file ($damage)"
	[ ! -e "$WORK/damaged.wav" ] || fail "damaged state file ($damage) exported"
	[ "$before" = "$(tree_digest "$WORK/Damaged")" ] || fail "damaged state file ($damage): session changed"
done

# A damaged source file: refused, nothing written.
rm -rf "$WORK/Src" && cp -r "$S" "$WORK/Src"
for a in "$WORK/Src"/interchange/*/audiofiles/*; do echo junk >"$a"; done
before=$(tree_digest "$WORK/Src")
run "$BIN/martenzeta6-export" -o "$WORK/src.wav" "$WORK/Src" Tone
expect_status 1 "damaged source file"
expect_err_has "cannot open audio file" "damaged source file"
[ ! -e "$WORK/src.wav" ] || fail "damaged source file exported"
[ "$before" = "$(tree_digest "$WORK/Src")" ] || fail "damaged source file: session changed"

# A missing source file: skipped with a warning, its track exports silence.
# The tone track beside it nulls against the tone session's export.
sox -n -r 48000 -c 1 -b 32 -e floating-point "$WORK/low.wav" synth 2 sine 500 gain -10
"$BIN/martenzeta6-new_session" "$WORK/Two" >/dev/null 2>&1 || fail "new_session Two"
"$FIXTURE" "$WORK/Two" Two "$WORK/tone.wav" "$WORK/low.wav" >"$WORK/fixture.log" 2>&1 \
	|| fail "fixture for Two: $(cat "$WORK/fixture.log")"
lost=$(ls "$WORK/Two"/interchange/*/audiofiles/low*)
rm "$lost"
before=$(tree_digest "$WORK/Two")
run "$BIN/martenzeta6-export" -b float -o "$WORK/two.wav" "$WORK/Two" Two
expect_status 0 "missing source file"
expect_err_has "'$lost' is missing" "missing source file"
[ "$(soxi -s "$WORK/two.wav" 2>/dev/null)" = 96000 ] || fail "missing source file: length $(soxi -s "$WORK/two.wav")"
"$BIN/martenzeta6-export" -b float -o "$WORK/one.wav" "$S" Tone >/dev/null 2>&1 || fail "export of the tone session"
d=$(sox -m -v 1 "$WORK/two.wav" -v -1 "$WORK/one.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4; exit }')
[ "$d" = "-inf" ] || awk -v d="$d" 'BEGIN { exit !(d + 0 < -90) }' || fail "missing source file: differs from the tone alone by $d dB"
[ "$before" = "$(tree_digest "$WORK/Two")" ] || fail "missing source file: session changed"

# A source cut short, or swapped for a stereo file: the export is written
# but is not what the session holds, so the tool says what it made up for
# and fails; the session stays as it was.
for case in cut stereo; do
	rm -rf "$WORK/Changed" && cp -r "$S" "$WORK/Changed"
	f=$(ls "$WORK/Changed"/interchange/*/audiofiles/*.wav | head -n 1)
	if [ $case = cut ]; then
		head -c 100 "$f" >"$WORK/cut.wav" && mv "$WORK/cut.wav" "$f"
	else
		sox -n -r 48000 -c 2 -b 32 -e floating-point "$f" synth 2 sine 1000 gain -20
	fi
	before=$(md5sum "$f" "$WORK/Changed/Tone.sorrel")
	rm -f "$WORK/changed.wav"
	run timeout 120 "$BIN/martenzeta6-export" -b float -o "$WORK/changed.wav" "$WORK/Changed" Tone
	expect_status 1 "source $case"
	expect_err_has "Repaired while loading: Audio file \"$f\" is not the one the session recorded" "source $case"
	[ -f "$WORK/changed.wav" ] || fail "source $case: nothing written"
	[ "$before" = "$(md5sum "$f" "$WORK/Changed/Tone.sorrel")" ] || fail "source $case: the session changed"
done

run "$BIN/martenzeta6-export" -o "$WORK/no/such/folder/x.wav" "$S" Tone
expect_status 1 "unwritable destination"
expect_err_has "Export failed" "unwritable destination"
expect_out_lacks "* Done." "unwritable destination"

# An output that is one of the session's sources, with or without ".wav",
# or anything in its audio folders, is refused and replaces nothing.
src=$(ls "$S"/interchange/*/audiofiles/*.wav | head -n 1)
before=$(tree_digest "$S")
for dest in "$src" "${src%.wav}" "$(dirname "$src")/mix.wav" "$(dirname "$src")/../audiofiles/mix"; do
	run "$BIN/martenzeta6-export" -o "$dest" "$S" Tone
	expect_status 1 "output $dest"
	expect_err_has "an export never" "output $dest"
	[ "$before" = "$(tree_digest "$S")" ] || fail "output $dest changed the session"
done

# A session end far past what the disk holds (1e11 samples, 400 GB of
# 16-bit stereo) is refused before anything is written.
rm -rf "$WORK/Far" && cp -r "$S" "$WORK/Far"
sed -i 's/\(flags="64"\)/\1 far="1"/; s/end="[0-9]*"\(.*far="1"\)/end="100000000000"\1/; s/ far="1"//' "$WORK/Far/Tone.sorrel"
grep -q 'end="100000000000"' "$WORK/Far/Tone.sorrel" || fail "no far session end in $(grep flags=.64 "$WORK/Far/Tone.sorrel")"
if [ "$(df -k --output=avail "$WORK" | tail -n 1)" -lt 390000000 ]; then
	run timeout 60 "$BIN/martenzeta6-export" -o "$WORK/far.wav" "$WORK/Far" Tone
	expect_status 1 "session end at 1e11"
	expect_err_has "not enough free space" "session end at 1e11"
	[ -z "$(ls -A "$WORK" | grep '^\.far')" ] || fail "session end at 1e11 left $(ls -A "$WORK" | grep '^\.far')"
fi

# A killed export leaves its temporary file; the next export removes it.
sed -i 's/end="100000000000"/end="48000000"/' "$WORK/Far/Tone.sorrel"
mkdir -p "$WORK/kill"
"$BIN/martenzeta6-export" -o "$WORK/kill/long.wav" "$WORK/Far" Tone >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 600); do
	[ -n "$(ls -A "$WORK/kill")" ] && break
	sleep 0.1
done
kill -9 $pid
wait $pid 2>/dev/null
[ -n "$(ls -A "$WORK/kill")" ] || fail "the killed export left no temporary file to test with"
run "$BIN/martenzeta6-export" -o "$WORK/kill/short.wav" "$S" Tone
expect_status 0 "export after a killed one"
[ "$(ls -A "$WORK/kill")" = "short.wav" ] || fail "after a killed export: $(ls -A "$WORK/kill")"

# An output that is, or links to, a FIFO or a device (made here, never a
# system one), or a file marked read-only in a folder that may be written,
# is refused and stays as it was; nothing is left beside it.
O=$WORK/outs
mkdir -p "$O"
mkfifo "$O/fifo.wav"
ln -s "$O/fifo.wav" "$O/to-fifo.wav"
ln -s "$O/loop.wav" "$O/loop.wav"
printf 'mine' >"$O/kept.wav"
chmod a-w "$O/kept.wav"
outs=("fifo.wav:a FIFO" "to-fifo.wav:a FIFO" "kept.wav:write-protected" "loop.wav:a symbolic link that loops")
if mknod "$O/zero.wav" c 1 5 2>/dev/null; then
	ln -s "$O/zero.wav" "$O/to-zero.wav"
	outs+=("zero.wav:a device" "to-zero.wav:a device")
else
	echo "SKIP: cannot make a device node here; the device outputs are not checked"
fi
before=$(cd "$O" && ls -lA --time-style=+ | sort)
for o in "${outs[@]}"; do
	run timeout 60 "$BIN/martenzeta6-export" -o "$O/${o%%:*}" "$S" Tone
	expect_status 1 "output ${o%%:*}"
	expect_err_has "is ${o#*:}" "output ${o%%:*}"
done
[ "$before" = "$(cd "$O" && ls -lA --time-style=+ | sort)" ] || fail "a refused output changed $O: $(ls -lA "$O")"
[ -p "$O/fifo.wav" ] || fail "the FIFO output was replaced"
[ -L "$O/loop.wav" ] || fail "the looping link was replaced"
[ "$(cat "$O/kept.wav")" = mine ] || fail "the read-only output was replaced"
# the same as a user who may not write the file, in a folder they may
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
	chmod 755 "$WORK"
	chmod -R a+rX "$WORK"
	chmod a+w "$O"
	printf 'root' >"$O/roots.wav"
	run setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" \
		"$BIN/martenzeta6-export" -o "$O/roots.wav" "$S" Tone
	expect_status 1 "output of another user"
	expect_err_has "is write-protected" "output of another user"
	[ "$(cat "$O/roots.wav")" = root ] || fail "the output of another user was replaced"
else
	echo "SKIP: cannot run as another user; the output of another user is not checked"
fi

# A source that is a FIFO is not opened (it would wait for a writer for
# ever): it is taken as missing and the export goes on.
rm -rf "$WORK/Fifo" && cp -r "$S" "$WORK/Fifo"
f=$WORK/Fifo/${src#"$S"/}
rm "$f" && mkfifo "$f"
run timeout 60 "$BIN/martenzeta6-export" -o "$WORK/fifo.wav" "$WORK/Fifo" Tone
expect_status 0 "FIFO source"
expect_err_has "/audiofiles/$(basename "$f")' is missing" "FIFO source"
[ "$(soxi -s "$WORK/fifo.wav" 2>/dev/null)" = 96000 ] || fail "FIFO source: length $(soxi -s "$WORK/fifo.wav")"

# A session without a session range (its regions still there) is
# nothing to export: said, no file, status 1.
N=$WORK/norange/Tone
rm -rf "$WORK/norange" && mkdir "$WORK/norange" && cp -r "$S" "$N"
sed -i '/flags="64"/d' "$N/Tone.sorrel"
grep -q '<Region' "$N/Tone.sorrel" || fail "the session without a range has no region"
before=$(tree_digest "$N")
run timeout 60 "$BIN/martenzeta6-export" -o "$WORK/norange.wav" "$N" Tone
expect_status 1 "no session range"
expect_err_has "has regions but no session range" "no session range"
[ ! -e "$WORK/norange.wav" ] || fail "no session range: a file was written"
[ "$before" = "$(tree_digest "$N")" ] || fail "no session range: session changed"

# Session scripts in the state file that never end, at loading or in every
# cycle, also in a message handler, are refused or removed with a message; the export still ends,
# whole, as the session sounds without them.
rm -rf "$WORK/Spin" && cp -r "$S" "$WORK/Spin"
sed -i 's|<Scripts/>|<Scripts><Script name="Load"><Code>function factory () while true do end end</Code></Script><Script name="Cycle"><Code>function factory () return function () while true do pcall (function () while true do end end) end end end</Code></Script><Script name="Pattern"><Code>string.find ((\x27a\x27):rep (200), (\x27.-\x27):rep (5) .. \x27b\x27)</Code></Script><Script name="Handler"><Code>local function h () while true do end end xpcall (error, h)</Code></Script><Script name="CycleHandler"><Code>function factory () return function () xpcall (function () while true do end end, function () while true do end end) end end</Code></Script></Scripts>|' "$WORK/Spin/Tone.sorrel"
grep -q 'name="Cycle"' "$WORK/Spin/Tone.sorrel" || fail "no session scripts in $WORK/Spin/Tone.sorrel"
run timeout 120 "$BIN/martenzeta6-export" -b float -o "$WORK/spin.wav" "$WORK/Spin" Tone
expect_status 0 "endless session scripts"
expect_err_has "Session script 'Load' could not be loaded: it runs too long" "endless session script at loading"
expect_err_has "Session script 'Cycle' raised an error and was removed: it runs too long" "endless session script in a cycle"
expect_err_has "Session script 'Pattern' could not be loaded: it runs too long" "one endless call of the library at loading"
expect_err_has "Session script 'Handler' could not be loaded: it runs too long" "an endless message handler at loading"
expect_err_has "Session script 'CycleHandler' raised an error and was removed: it runs too long" "an endless message handler in a cycle"
[ "$(soxi -s "$WORK/spin.wav" 2>/dev/null)" = 96000 ] || fail "endless session scripts: length $(soxi -s "$WORK/spin.wav")"

finish
