#!/usr/bin/env bash
# The session tools host the plug-ins the GUI hosts: a third-party LADSPA
# plug-in from LADSPA_PATH is heard in the export and seen by the Lua
# shell, the program's own LV2 bundles are found without LV2_PATH, and a
# plug-in that cannot be found is named on standard error with a failing
# status (the export is still written, as the GUI writes it then).
. "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
FIXTURE=${MZ_SESSION_FIXTURE:?}
GAIN_DIR=${MZ_TEST_LADSPA:?}
TEST_LV2=${MZ_TEST_LV2:?}
OWN_LADSPA=$LADSPA_PATH
WITH_GAIN=$GAIN_DIR:$OWN_LADSPA

rms_of () {
	sox "$1" -n stats 2>&1 | awk 'index($0, "RMS lev dB") == 1 { print $4; exit }'
}
near () { # a b tolerance
	awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'
}

# A 2 s, 1 kHz tone at -20 dBFS peak, mono: -26.02 dB RMS per side through the centre pan.
sox -n -r 48000 -c 1 -b 32 -e floating-point "$WORK/tone.wav" synth 2 sine 1000 gain -20
session_with () { # dir fixture-options...: a session playing the tone through the plug-in
	local dir=$1; shift
	"$BIN/martenzeta6-new_session" "$dir" >/dev/null 2>&1 || fail "new_session $dir"
	"$FIXTURE" "$@" "$dir" "$(basename "$dir")" "$WORK/tone.wav" >"$WORK/fixture.log" 2>&1 \
		|| fail "fixture for $dir: $(cat "$WORK/fixture.log")"
}

# The gain plug-in at 0.5 halves the export, as in the GUI.
S=$WORK/Halved
LADSPA_PATH=$WITH_GAIN session_with "$S" --plugin ladspa:mz_test_gain:Gain=0.5
run env LADSPA_PATH="$WITH_GAIN" "$BIN/martenzeta6-export" -b float -o "$WORK/found.wav" "$S" Halved
expect_status 0 "export with the plug-in found"
[ -z "$err" ] || fail "export with the plug-in found says: $err"
rms=$(rms_of "$WORK/found.wav")
near "$rms" -32.04 0.1 || fail "export with the plug-in: RMS $rms dB, expected -32.04 (halved)"

# Not on the path: named, the status says so, and the file is the stand-in's.
run env LADSPA_PATH="$OWN_LADSPA" "$BIN/martenzeta6-export" -b float -o "$WORK/lost.wav" "$S" Halved
expect_status 1 "export without the plug-in"
expect_err_has "cannot be found on this system" "export without the plug-in"
expect_err_has "  MZ Test Gain" "export without the plug-in"
expect_err_has "the export was made without the plug-ins named above" "export without the plug-in"
expect_out_has "* Done." "export without the plug-in"
rms=$(rms_of "$WORK/lost.wav")
near "$rms" -26.02 0.1 || fail "export through the stand-in: RMS $rms dB, expected -26.02"

# The Lua shell: the plug-in is there, or named with a failing status.
cat >"$WORK/look.lua" <<LUA
load_session ("$S", "Halved")
r = Session:route_by_name ("tone.wav")
for i = 0, 16 do
	local p = r:nth_plugin (i)
	if p == nil then break end
	print ("plugin", p:name ())
end
LUA
run env LADSPA_PATH="$WITH_GAIN" "$BIN/martenzeta6-lua" <"$WORK/look.lua"
expect_status 0 "Lua shell with the plug-in found"
expect_out_has "plugin	MZ Test Gain" "Lua shell with the plug-in found"
case "$err" in *"cannot be found"*) fail "Lua shell with the plug-in found says: $err" ;; esac
run env LADSPA_PATH="$OWN_LADSPA" "$BIN/martenzeta6-lua" <"$WORK/look.lua"
expect_status 1 "Lua shell without the plug-in"
expect_err_has "  MZ Test Gain" "Lua shell without the plug-in"

# The program's own LV2 bundles are found without LV2_PATH, as the GUI finds them.
R=$WORK/Reverb
session_with "$R" --plugin "lv2:http://martenzeta.invalid/vk/lv2/ambia_plus/mono:Dry/Wet=0.5"
run env -u LV2_PATH "$BIN/martenzeta6-export" -o "$WORK/reverb.wav" "$R" Reverb
expect_status 0 "export of the program's own LV2 plug-in without LV2_PATH"
[ -z "$err" ] || fail "export of the program's own LV2 plug-in says: $err"

# An LV2 plug-in off the path is named too.
D=$WORK/Delayed
LV2_PATH=$LV2_PATH:$TEST_LV2 session_with "$D" --plugin lv2:urn:martenzeta:test:delay-reports
run "$BIN/martenzeta6-export" -o "$WORK/delayed.wav" "$D" Delayed
expect_status 1 "export without the LV2 plug-in"
expect_err_has "  Probe Delay 64" "export without the LV2 plug-in"
run env LV2_PATH="$LV2_PATH:$TEST_LV2" "$BIN/martenzeta6-export" -o "$WORK/delayed.wav" "$D" Delayed
expect_status 0 "export with the LV2 plug-in found"

finish
