#!/usr/bin/env bash
# martenzeta6-copy-mixer end to end: the strip settings of a source
# session's track land on the track of the same name in a target, so that
# the target's export nulls against the source's; busses with -b; new
# snapshots with -s; the command-line and file refusals.
. "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
FIXTURE=${MZ_SESSION_FIXTURE:?}
COPY=$BIN/martenzeta6-copy-mixer

peak_db () { # file: the overall peak level in dB
	sox "$1" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4; exit }'
}
null_db () { # a b: peak of their difference, from the first sample
	sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4; exit }'
}
quiet () { # level limit: true when the level is below the limit (or silence)
	awk -v l="$1" -v m="$2" 'BEGIN { exit !(l == "-inf" || l + 0 < m) }'
}
export_of () { # session-dir snapshot out.wav
	"$BIN/martenzeta6-export" -b float -o "$3" "$1" "$2" >/dev/null 2>&1 || fail "export $1 $2"
}

sox -n -r 48000 -c 1 -b 32 -e floating-point "$WORK/tone.wav" synth 2 sine 1000 gain -12
new_tone_session () { # dir
	"$BIN/martenzeta6-new_session" "$1" >/dev/null 2>&1 || fail "new_session $1"
	"$FIXTURE" "$1" "$(basename "$1")" "$WORK/tone.wav" >/dev/null 2>&1 || fail "fixture $1"
}

# Source: the track's fader, trim, pan, EQ and compressor moved, and a bus.
S=$WORK/Src
new_tone_session "$S"
"$BIN/martenzeta6-lua" >"$WORK/lua.log" 2>&1 <<EOF
load_session ("$S", "Src")
t = Session:route_by_name ("tone.wav")
t:gain_control ():set_value (SORREL.DSP.dB_to_coefficient (-4))
t:trim_control ():set_value (SORREL.DSP.dB_to_coefficient (3))
t:pan_azimuth_control ():set_value (0.2)
t:eq_enable_control ():set_value (1)
t:eq_gain_control (1):set_value (6)
t:comp_enable_control ():set_value (1)
Session:new_audio_route (2, 2, 1, "FX")
print ("saved", Session:save_state (""))
EOF
grep -q "saved	0" "$WORK/lua.log" || fail "source set-up: $(cat "$WORK/lua.log")"

D=$WORK/Dst
new_tone_session "$D"
export_of "$S" Src "$WORK/src.wav"
export_of "$D" Dst "$WORK/dst-before.wav"
quiet "$(null_db "$WORK/src.wav" "$WORK/dst-before.wav")" -40 && fail "source and target sound alike before the copy"

# A new snapshot: the target file stays as it was.
before=$(md5sum <"$D/Dst.sorrel")
run "$COPY" -v -s copied "$S/Src.sorrel" "$D/Dst.sorrel"
expect_status 0 "copy to a snapshot"
expect_out_has "-- found match 'tone.wav'" "-v match"
[ -f "$D/copied.sorrel" ] || fail "-s: no new snapshot"
[ "$(md5sum <"$D/Dst.sorrel")" = "$before" ] || fail "-s: the target file changed"
grep -q '"FX"' "$D/copied.sorrel" && fail "a bus was added without -b"
export_of "$D" copied "$WORK/dst-copied.wav"
n=$(null_db "$WORK/src.wav" "$WORK/dst-copied.wav")
quiet "$n" -90 || fail "null test after the copy: difference peaks at $n dB"
quiet "$(peak_db "$WORK/dst-copied.wav")" -60 && fail "the copied target is silent"

# Without -s the target is rewritten; -b brings the bus along; a target
# route that the source lacks is reported and left alone.
"$BIN/martenzeta6-lua" >"$WORK/lua2.log" 2>&1 <<EOF
load_session ("$D", "Dst")
Session:new_audio_route (2, 2, 1, "Only here")
Session:route_by_name ("Only here"):gain_control ():set_value (0.25)
print ("saved", Session:save_state (""))
EOF
grep -q "saved	0" "$WORK/lua2.log" || fail "target set-up: $(cat "$WORK/lua2.log")"
run "$COPY" --verbose -b "$S/Src.sorrel" "$D/Dst.sorrel"
expect_status 0 "copy with -b"
expect_out_has " -- no match for 'Only here'" "-v miss"
expect_out_has "-- found match 'FX'" "the added bus receives its settings"
grep -q '"FX"' "$D/Dst.sorrel" || fail "-b: no bus FX in the target"
export_of "$D" Dst "$WORK/dst-inplace.wav"
n=$(null_db "$WORK/src.wav" "$WORK/dst-inplace.wav")
quiet "$n" -90 || fail "null test after the in-place copy: $n dB"
run "$BIN/martenzeta6-lua" <<EOF
load_session ("$D", "Dst")
print ("only", Session:route_by_name ("Only here"):gain_control ():get_value ())
EOF
expect_out_has "only	0.25" "an unmatched target route is untouched"

# Refusals: nothing is loaded or written.
sum_before=$(tree_digest "$D")
mkdir -p "$WORK/dir.sorrel"
printf 'not a session' >"$WORK/junk.sorrel"
for case in \
	"1|Error: Missing parameter. See --help for usage information.|$S/Src.sorrel" \
	"1|Error: unrecognized option. See --help for usage information.|-x $S/Src.sorrel $D/Dst.sorrel" \
	"1|source is not a .sorrel session file.|$S/Src.txt $D/Dst.txt" \
	"1|target is not a .sorrel session file.|$S/Src.sorrel $D/Dst" \
	"1|source is not a regular file.|$WORK/dir.sorrel $D/Dst.sorrel" \
	"1|target is not a regular file.|$S/Src.sorrel $WORK/missing.sorrel" \
	"255|Cannot load source session $WORK/junk.|$WORK/junk.sorrel $D/Dst.sorrel" \
	"1|Error: 'a/b' cannot name a snapshot.|-s a/b $S/Src.sorrel $D/Dst.sorrel" \
	"1|Error: 'x:y' cannot name a snapshot.|-s x:y $S/Src.sorrel $D/Dst.sorrel" \
	"1|Error: '..' cannot name a snapshot.|-s .. $S/Src.sorrel $D/Dst.sorrel"; do
	IFS='|' read -r want msg args <<<"$case"
	# shellcheck disable=SC2086
	run "$COPY" $args
	expect_status "$want" "refusal: $args"
	expect_err_has "$msg" "refusal: $args"
done
# an empty name is a name given, not a snapshot left out
for opt in "-s" "--snapshot="; do
	if [ "$opt" = "-s" ]; then run "$COPY" -s '' "$S/Src.sorrel" "$D/Dst.sorrel"; else run "$COPY" "$opt" "$S/Src.sorrel" "$D/Dst.sorrel"; fi
	expect_status 1 "refusal: $opt ''"
	expect_err_has "Error: '' cannot name a snapshot." "refusal: $opt ''"
done
[ "$(tree_digest "$D")" = "$sum_before" ] || fail "a refused run changed the target"

# A target, or a new snapshot, that is a link to a FIFO or to a device
# (made here, never a system one) is refused and neither is replaced.
mkfifo "$WORK/fifo"
targets="$WORK/fifo"
if mknod "$WORK/zero" c 1 5 2>/dev/null; then
	targets="$targets $WORK/zero"
else
	echo "SKIP: cannot make a device node here; the links to a device are not checked"
fi
for t in $targets; do
	ln -sf "$t" "$WORK/link.sorrel"
	run timeout 60 "$COPY" "$S/Src.sorrel" "$WORK/link.sorrel"
	expect_status 1 "target linked to $t"
	expect_err_has "target is not a regular file." "target linked to $t"
	ln -sf "$t" "$D/snap.sorrel"
	sum_before=$(tree_digest "$D")
	run timeout 60 "$COPY" -l -s snap "$S/Src.sorrel" "$D/Dst.sorrel"
	expect_status 1 "snapshot linked to $t"
	expect_err_has "Error: cannot save the target session as $D/snap.sorrel." "snapshot linked to $t"
	expect_out_has "not a regular file: it is not replaced" "snapshot linked to $t"
	[ "$(tree_digest "$D")" = "$sum_before" ] || fail "snapshot linked to $t: the target changed"
	[ -L "$D/snap.sorrel" ] || fail "snapshot linked to $t: the link was replaced"
	rm -f "$D/snap.sorrel" "$WORK/link.sorrel"
done
[ -p "$WORK/fifo" ] || fail "the FIFO was replaced"
[ -z "${targets##* *}" ] && { [ -c "$WORK/zero" ] || fail "the device was replaced"; }

# A target that cannot be written: the save is refused, said so, status 1,
# and the target stays as it was. Root writes anywhere, so the read-only
# case then runs as nobody.
R=$WORK/ReadOnly
new_tone_session "$R"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
	chmod 755 "$WORK"
	chmod -R a+rX "$WORK"
	as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
chmod a-w "$R"
before=$(tree_digest "$R")
if [ -z "$as_user" ] || $as_user true 2>/dev/null; then
	run $as_user env HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" "$COPY" "$S/Src.sorrel" "$R/ReadOnly.sorrel"
	expect_status 1 "copy onto a read-only target"
	expect_err_has "Error: cannot save the target session as $R/ReadOnly.sorrel." "copy onto a read-only target"
	[ "$(tree_digest "$R")" = "$before" ] || fail "a refused save changed the target"
else
	echo "SKIP: cannot run as another user; the read-only target is not checked"
fi
chmod u+w "$R"

# A full disk, on a small file system of its own where one is allowed.
if unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$WORK" 2>/dev/null; then
	F=$WORK/full
	mkdir -p "$F"
	size=$(($(du -sk "$D" | cut -f1) + 256))k
	run unshare -m sh -c 'mount -t tmpfs -o size='$size' tmpfs "$1" || exit 99; cp -r "$2" "$1/Dst" && head -c 100000000 /dev/zero >"$1/pad" 2>/dev/null;
		"$3" "$4" "$1/Dst/Dst.sorrel"; echo "status $?"; cmp "$2/Dst.sorrel" "$1/Dst/Dst.sorrel" && echo same' sh "$F" "$D" "$COPY" "$S/Src.sorrel"
	expect_out_has "status 1" "copy on a full disk"
	expect_out_has "same" "copy on a full disk keeps the target"
	expect_err_has "Error: cannot save the target session as $F/Dst/Dst.sorrel." "copy on a full disk"
else
	echo "SKIP: no mount namespace here; the full-disk case is not checked"
fi

run "$COPY" -h
expect_status 0 "-h"
expect_out_has "martenzeta6-copy-mixer - copy mixer settings from one session to another." "-h"
expect_out_has "  -s, --snapshot <name>      create a new snapshot in dst" "-h"
run "$COPY" -V
expect_status 0 "-V"
expect_out_has "sorrel-utils version 6.0.251" "-V"

finish
