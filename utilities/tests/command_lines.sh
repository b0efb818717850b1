#!/usr/bin/env bash
# Option parsing, help, version and error texts and exit statuses of the
# session tools; none of these runs get as far as the engine.
. "$(dirname "$0")/lib.sh"

unrec="Error: unrecognized option. See --help for usage information."
missing="Error: Missing parameter. See --help for usage information."
empty="Error: Invalid empty session/snapshot name."

# tool | arguments | status | standard error
while IFS='|' read -r tool args want_status want_err; do
	[ -z "$tool" ] && continue
	eval "set -- $args"
	run "$BIN/martenzeta6-$tool" "$@"
	expect_status "$want_status" "$tool $args"
	expect_err "$(printf "$want_err")" "$tool $args"
done <<EOT
new_session|-x /tmp/a|1|$unrec
new_session|--bogus /tmp/a|1|$unrec
new_session|-m|1|$unrec
new_session||1|$missing
new_session|/tmp/a b c|1|$missing
new_session|/tmp/a ''|1|$empty
new_session|-t no-such-template /tmp/a|1|Invalid (non-existent) template:no-such-template
new_session|-m 128 -s 7999|1|Invalid master bus channel count
new_session|-m -1 -V|1|Invalid master bus channel count
new_session|-m abc /tmp/a|1|Invalid master bus channel count
new_session|-s 192001 -V|1|Invalid Samplerate
new_session|-V -m -1|0|
new_session|-m 0 -s 8000 -m 127 -s 192000|1|$missing
new_empty_session|-L /tmp/a|1|$unrec
new_empty_session|--samplerate|1|$unrec
new_empty_session||1|$missing
new_empty_session|a b c|1|$missing
new_empty_session|/tmp/a ''|1|$empty
new_empty_session|-s 7999 --samplerate=abc|1|Invalid Samplerate
new_empty_session|--samplerate=abc /tmp/a|1|Invalid Samplerate
new_empty_session|-s 8000 -s 192000|1|$missing
export|-x dir name|1|$unrec
export|-o|1|$unrec
export|dir name -q|1|$unrec
export||1|$missing
export|onlyone|1|$missing
export|-x -V|1|$unrec
export|-V -x|0|
export|-h -x|0|
export|-b 20 dir name|1|Invalid Bit Depth
export|-b 0 dir name|1|Invalid Bit Depth
export|-b abc dir name|1|Invalid Bit Depth
export|-b float -b 24bit -b 16 -b 32 x|1|$missing
export|-s 7999 dir name|1|Invalid Samplerate
export|-s 192001 dir name|1|Invalid Samplerate
export|-s -48000 dir name|1|Invalid Samplerate
export|--samplerate=fast dir name|1|Invalid Samplerate
export|-s 8000 -s 192000 --samplerate=44100 x|1|$missing
export|--bitdepth=32 --output=/tmp/x.wav -n -B --normalize --broadcast x|1|$missing
EOT

# Help and version texts go to standard output with status 0.
for tool in new_session new_empty_session export; do
	for opt in -h --help; do
		run "$BIN/martenzeta6-$tool" $opt /tmp/a b
		expect_status 0 "$tool $opt"
		expect_out_has "Usage: martenzeta6-$tool [ OPTIONS ] <session-dir>" "$tool $opt"
		# the engine's name is no name of the program's
		! grep -qi "sorrel session\|Sorrel-" "$WORK/.out" || fail "$tool $opt names the engine: $out"
		[ -z "$err" ] || fail "$tool $opt wrote to stderr: $err"
	done
	for opt in -V --version; do
		run "$BIN/martenzeta6-$tool" $opt
		expect_status 0 "$tool $opt"
		[ "$(head -n 2 "$WORK/.out" | od -c | head -3)" = "$(printf 'sorrel-utils version 6.0.251\n\n' | od -c | head -3)" ] \
			|| fail "$tool $opt: banner is '$out'"
	done
done

# The export help is five texts, each followed by a line end.
run "$BIN/martenzeta6-export" -h
head -n 12 "$WORK/.out" >"$WORK/help.head"
cat >"$WORK/help.want" <<'TXT'
martenzeta6-export - export a MartenZeta session from the commandline.

Usage: martenzeta6-export [ OPTIONS ] <session-dir> <session/snapshot-name>

Options:
  -b, --bitdepth <depth>     set export-format (16, 24, 32, float)
  -B, --broadcast            include broadcast wave header
  -h, --help                 display this help and exit
  -n, --normalize            normalize signal level (to 0dBFS)
  -o, --output  <file>       export output file name
  -s, --samplerate <rate>    samplerate to use
  -V, --version              print version information and exit
TXT
cmp -s "$WORK/help.head" "$WORK/help.want" || fail "export help text: $(diff "$WORK/help.want" "$WORK/help.head")"
expect_out_has "Note: the tool expects a session-name without .sorrel file-name extension." "export help"

# new_session's help names every option and the example; the empty
# session tool's its own example.
run "$BIN/martenzeta6-new_session" -h
for line in "  -L, --list-templates          List available templates and exit" \
	"  -m, --master-channels <chn>   Master-bus channel count (default 2)" \
	"  -t, --template <template>     Use given template for new session" \
	"martenzeta6-new_session -s 44100 -m 4 /tmp/NewSession"; do
	expect_out_has "$line" "new_session help"
done
run "$BIN/martenzeta6-new_empty_session" --help
expect_out_has "martenzeta6-new_empty_session -s 44100 /tmp/TestSession TestSession" "new_empty_session help"

finish
