#!/usr/bin/env bash
# martenzeta6-fix_bbtppq end to end: a snapshot of an affected version with
# MIDI timed in eighth-note beats gets a new snapshot whose regions play
# converted files (events in quarter notes, lengths recomputed), per source
# and per region, and the old files stay as they were; snapshots with
# nothing to fix, a quit at the question and bad command lines change
# nothing.
. "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
FIX=$BIN/martenzeta6-fix_bbtppq
MIDI=${MZ_MIDI_FIXTURE:?}

# An old-version snapshot: 6/8, one source with events at eighth-beats 0,
# 2 and 3.5 used by two regions; the first region's length stored as 8
# eighth-beats (two quarters more than its samples say).
old_session () { # dir
	"$BIN/martenzeta6-new_session" "$1" >/dev/null 2>&1 || fail "new_session $1"
	"$MIDI" make "$1" "$(basename "$1")" >/dev/null 2>&1 || fail "midi fixture $1"
	sed -i 's/<Session version="6000"/<Session version="3002"/;
	        s|<Sources>|<ProgramVersion modified-with="Sorrel 5.2-10"/>\n  <Sources>|;
	        s/name="phrase" \(.*\)length-beats="4"/name="phrase" \1length-beats="8"/' "$1/$(basename "$1").sorrel"
}
midi_dir () { echo "$1/interchange/$(basename "$1")/midifiles"; }

S=$WORK/Old
old_session "$S"
old_state=$(md5sum <"$S/Old.sorrel")
old_midi=$(md5sum <"$(midi_dir "$S")/keys.mid")

# Per source: one converted file, both regions on it.
run "$FIX" "$S" Old <<<$'x\ns'
expect_status 0 "per-source run"
expect_out_has " Snapshot Old will be converted using one new file per source." "per-source question"
expect_out_has " [s/q]" "per-source prompt"
expect_out_has " Created new midi source file" "converted file"
expect_out_has " Snapshot Old-s54-compat is ready for use in 5.4" "final report"
[ -f "$S/Old-s54-compat.sorrel" ] || fail "no new snapshot"
conv=$(midi_dir "$S")/keys.mid-s54-compat.mid
[ "$("$MIDI" dump "$conv" | awk '{ printf "%s ", $1 }')" = "0 1920 3360 " ] \
	|| fail "converted times: $("$MIDI" dump "$conv" | tr '\n' ' ')"
run "$MIDI" regions "$S" Old-s54-compat
expect_out_has "phrase 0 96000 keys.mid-s54-compat.mid" "first region: converted file, length from its beats"
expect_out_has "again 96000 48000 keys.mid-s54-compat.mid" "second region shares the converted file"
[ "$(md5sum <"$S/Old.sorrel")" = "$old_state" ] || fail "the old state file changed"
[ "$(md5sum <"$(midi_dir "$S")/keys.mid")" = "$old_midi" ] || fail "the old MIDI file changed"
run "$MIDI" regions "$S" Old
expect_out_has "phrase 0 48000 keys.mid" "the old snapshot still plays the old file"

# The operand may name the state file itself; that snapshot is loaded.
C=$WORK/Named
old_session "$C"
run "$FIX" -o named "$C" Named.sorrel <<<'s'
expect_status 0 "operand with the suffix"
expect_out_has " Snapshot named is ready for use in 5.4" "operand with the suffix"
run "$MIDI" regions "$C" named
expect_out_has "phrase 0 96000 keys.mid-s54-compat.mid" "operand with the suffix: converted"

# The MIDI folder is checked, from the session folder, before the state
# file is read.
M=$WORK/NoMidi
mkdir -p "$M"
printf 'not xml' >"$M/NoMidi.sorrel"
run "$FIX" "$M" NoMidi <<<'s'
expect_status 1 "no MIDI folder"
expect_out_has " Error : The session midi directory $M/interchange/NoMidi/midifiles must be writable. exiting." "no MIDI folder"

# The same output again is refused before anything is done.
run "$FIX" "$S" Old <<<'s'
expect_status 1 "existing output"
expect_out_has " session file $S/Old-s54-compat.sorrel already exists!" "existing output"

# Per region, with a second divisor: a file per region, named after it.
R=$WORK/Two
old_session "$R"
sed -i 's|<Meter bar="1" divisions-per-bar="6" note-type="8"/>|&\n    <Meter bar="3" divisions-per-bar="4" note-type="4"/>|' "$R/Two.sorrel"
run "$FIX" -o bantam "$R" Two <<<'r'
expect_status 0 "per-region run"
expect_out_has " Snapshot Two contains multiple meter note divisors." "per-region question"
expect_out_has " [r/s/q]" "per-region prompt"
expect_out_has " for region again" "a file per region"
[ -f "$R/bantam.sorrel" ] || fail "-o: no bantam.sorrel"
run "$MIDI" regions "$R" bantam
expect_out_has "phrase 0 96000 phrase-s54-compat.mid" "per-region: first region"
expect_out_has "again 96000 48000 again-s54-compat.mid" "per-region: second region"

# A second run to another name finds the converted files.
run "$FIX" -o rooster "$R" Two <<<'r'
expect_status 0 "second per-region run"
expect_out_has " Using existing midi source file" "converted files reused"

# A MIDI file that went missing is skipped with the tools' warning: its
# regions stay on it as they were, nothing is converted from the empty
# stand-in, and the new snapshot plays the file once it is back.
G=$WORK/Gone
old_session "$G"
mv "$(midi_dir "$G")/keys.mid" "$WORK/keys.mid.away"
run "$FIX" "$G" Gone <<<'s'
expect_status 0 "missing file"
expect_err_has "Warning: midi file '$(midi_dir "$G")/keys.mid' is missing; it is replaced by silence" "missing file"
expect_out_has "keys.mid is missing. skipping." "missing file"
[ -z "$(ls -A "$(midi_dir "$G")")" ] || fail "missing file: wrote $(ls -A "$(midi_dir "$G")")"
mv "$WORK/keys.mid.away" "$(midi_dir "$G")/keys.mid"
run "$MIDI" regions "$G" Gone-s54-compat
expect_out_has "phrase 0 48000 keys.mid" "missing file: first region kept on its file"
expect_out_has "again 96000 48000 keys.mid" "missing file: second region kept on its file"
[ "$("$MIDI" dump "$(midi_dir "$G")/keys.mid" | wc -l)" -eq 3 ] || fail "missing file: the restored file does not play its notes"

# Nothing to fix, or a quit: status as given, every file as it was.
Q=$WORK/Quarters
"$BIN/martenzeta6-new_session" "$Q" >/dev/null 2>&1 || fail "new_session $Q"
N=$WORK/New
"$BIN/martenzeta6-new_session" "$N" >/dev/null 2>&1 || fail "new_session $N"
"$MIDI" make "$N" New >/dev/null 2>&1 || fail "midi fixture $N"
Z=$WORK/Quit
old_session "$Z"
for case in \
	"$Q|Quarters|1|s| The session Quarters is clear for use in 5.4 (all divisors are quarters). Use -f to override." \
	"$N|New|1|s| The snapshot New doesn't require any change for use in 5.4. Use -f to override." \
	"$Z|Quit|0|q| To continue with per-source conversion enter s. q to quit." \
	"$Z|Missing|1|s| session file $Z/Missing.sorrel doesn't exist!"; do
	IFS='|' read -r dir snap want answer msg <<<"$case"
	before=$(tree_digest "$dir")
	run "$FIX" "$dir" "$snap" <<<"$answer"
	expect_status "$want" "$snap"
	expect_out_has "$msg" "$snap"
	[ "$(tree_digest "$dir")" = "$before" ] || fail "$snap: files changed"
done

# Standard input that ends before the answer, or that never ends a line
# (a device), converts nothing and fails; a name -o cannot save under is
# refused before anything is read. Nothing of the session changes.
H=$WORK/Hostile
old_session "$H"
before=$(tree_digest "$H")
for case in \
	"/dev/null||1| No answer (the input ended): nothing was converted." \
	"/dev/zero||1| The answer is too long: nothing was converted." \
	"/dev/null|-o ../x|1|Error: '../x' cannot name a snapshot." \
	"/dev/null|-o ..|1|Error: '..' cannot name a snapshot."; do
	IFS='|' read -r input opts want msg <<<"$case"
	# shellcheck disable=SC2086
	run timeout 60 "$FIX" $opts "$H" Hostile <"$input"
	expect_status "$want" "input $input $opts"
	case "$msg" in
	Error*) expect_err "$msg" "input $input $opts" ;;
	*) expect_out_has "$msg" "input $input $opts" ;;
	esac
	[ "$(tree_digest "$H")" = "$before" ] || fail "input $input $opts: files changed: $(ls -A "$H")"
done
[ -e "$WORK/x.sorrel" ] && fail "-o ../x wrote outside the session"

# A state file that is a FIFO, or a link to a device made here, is
# refused at once and left as it was.
P=$WORK/Pipe
old_session "$P"
mv "$P/Pipe.sorrel" "$WORK/pipe-state"
mkfifo "$P/Pipe.sorrel"
targets="$P/Pipe.sorrel"
if mknod "$WORK/zero" c 1 5 2>/dev/null; then
	ln -s "$WORK/zero" "$P/Zero.sorrel"
	targets="$targets $P/Zero.sorrel"
else
	echo "SKIP: cannot make a device node here; a state file linked to a device is not checked"
fi
for t in $targets; do
	run timeout 60 "$FIX" "$P" "$(basename "$t" .sorrel)" <<<'s'
	expect_status 1 "state file $t"
	expect_out_has " session file $t is not a regular file!" "state file $t"
done
[ -p "$P/Pipe.sorrel" ] || fail "the FIFO state file was replaced"

run "$FIX" "$S"
expect_status 1 "missing operand"
expect_err "Error: Missing parameter. See --help for usage information." "missing operand"
run "$FIX" -x "$S" Old
expect_status 1 "bad option"
expect_err "Error: unrecognized option. See --help for usage information." "bad option"
run "$FIX" -V
expect_out_has "sorrel-utils version 6.0.251" "-V"
run "$FIX" -h
expect_status 0 "-h"
expect_out_has "Usage: martenzeta6-fix_bbtppq [ OPTIONS ] <session-dir> <snapshot-name>" "-h"
expect_out_has "martenzeta6-fix_bbtppq -o bantam ~/studio/leghorn leghorn" "-h"
! grep -q "Sorrel\|sorrel session" "$WORK/.out" || fail "-h names the engine instead of the program"

finish
