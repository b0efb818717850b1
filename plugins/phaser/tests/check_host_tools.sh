#!/usr/bin/env bash
# The bundle as real LV2 hosts see it: lv2_validate on its data files, lv2info
# on the ports, and the phaser run over generated WAV files.
# Args: the WAV runner program.
set -euo pipefail
runner=$1
bundle="$LV2_PATH/VK-FA.lv2"
base=http://martenzeta.invalid/vk/lv2/mtPhaser
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== lv2_validate"
out=$(lv2_validate "$bundle"/*.ttl 2>&1) || fail "lv2_validate: $out"
grep -q "Found 0 errors" <<<"$out" || fail "lv2_validate: $out"

echo "== exported symbols"
syms=$(nm -D --defined-only "$bundle/plugin_gui.so" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$syms" = "lv2_descriptor lv2ui_descriptor " ] || fail "plugin_gui.so exports: $syms"

echo "== lv2ls"
lv2ls | grep -qx "$base/mono" || fail "mono not listed"
lv2ls | grep -qx "$base/stereo" || fail "stereo not listed"

echo "== lv2info"
# port index -> "symbol|name|min|max|default" (empty fields for atom ports / outputs)
port_line() { # info-file index
  awk -v want="Port $2:" '
    $0 ~ "^\tPort [0-9]+:" { on = ($1 " " $2 == want) ; next }
    on && /Symbol:/  { s = $2 }
    on && /Name:/    { sub(/^[ \t]*Name:[ \t]*/, ""); n = $0 }
    on && /Minimum:/ { lo = $2 + 0 }
    on && /Maximum:/ { hi = $2 + 0 }
    on && /Default:/ { de = $2 + 0 }
    END { print s "|" n "|" lo "|" hi "|" de }' "$1"
}
for form in mono stereo; do
  lv2info "$base/$form" >"$work/$form.txt"
  count=$(grep -c $'^\tPort [0-9]*:' "$work/$form.txt")
  want=$([ $form = mono ] && echo 25 || echo 28)
  [ "$count" = "$want" ] || fail "$form has $count ports, expected $want"
  grep -q "ui#X11UI" "$work/$form.txt" || fail "$form: no X11 UI"
  grep -q "$base/gui" "$work/$form.txt" || fail "$form: wrong UI URI"
  while IFS= read -r row; do
    idx=${row%% *}; expect=${row#* }
    got=$(port_line "$work/$form.txt" "$idx")
    [ "$got" = "$expect" ] || fail "$form port $idx: got '$got', expected '$expect'"
  done <<EOT
0 control|Control|||
2 mix|Wet/Dry Mix|0|100|50
3 regen|Regeneration|0|1|0.5
4 voicing|Voicing|0|5|0
5 lofreq|Lo Freq (Hz)|40|1000|200
6 range|Range (Oct)|0|4|2
7 shape|LFO Shape|0|7|0
8 bias|Bias|0|1|0.78
9 phase|LFO Phase Offset|0|1|0
10 division|Divisions|0.25|16|1
19 sync|Sync Mode|0|2|0
20 bpm|BPM|40|208|120
21 lfo_phase|LFO Phase|0|1|
22 limiting|Limiter Active|0|1|
EOT
  for k in 0 1 2 3 4 5 6 7; do
    got=$(port_line "$work/$form.txt" $((11 + k)))
    [[ "$got" == "p$k|Point $k|0|1|"* ]] || fail "$form point port $((11 + k)): $got"
  done
  grep -A3 $'^\tPort 21:' "$work/$form.txt" | grep -q OutputPort || fail "$form port 21 not an output"
done
[ "$(port_line "$work/stereo.txt" 25)" = "width|Stereo Width|0|1|0.5" ] || fail "stereo port 25"
[ "$(port_line "$work/stereo.txt" 26 | cut -d'|' -f1)" = "in_r" ] || fail "stereo port 26"
[ "$(port_line "$work/stereo.txt" 27 | cut -d'|' -f1)" = "out_r" ] || fail "stereo port 27"
[ "$(port_line "$work/mono.txt" 23 | cut -d'|' -f1)" = "in" ] || fail "mono port 23"

echo "== processing WAV files"
stat() { sox "$1" -n ${2:-} stats 2>&1 | awk -v k="$3" '$0 ~ "^"k { print $NF }'; }
sox -n -r 48000 -b 32 -e floating-point -c 2 "$work/st.wav" synth 2 sine 1000 sine 500 gain -6
sox -n -r 48000 -b 32 -e floating-point -c 2 "$work/same.wav" synth 2 pinknoise gain -12 remix 1 1
sox -n -r 48000 -b 32 -e floating-point -c 1 "$work/mono.wav" synth 2 sine 440 gain -6
frames=$(soxi -s "$work/st.wav")

# Dry: the input comes back unchanged (but for a 1e-6 wet share).
"$runner" -i "$work/st.wav" -o "$work/dry.wav" -c mix 0 "$base/stereo"
[ "$(soxi -s "$work/dry.wav")" = "$frames" ] || fail "dry length"
[ "$(soxi -c "$work/dry.wav")" = 2 ] || fail "dry channels"
resid=$(sox -m -v 1 "$work/st.wav" -v -1 "$work/dry.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
awk -v r="$resid" 'BEGIN { exit !(r == "-inf" || r < -90) }' || fail "dry differs from input: $resid dB"

# Wet: same length, a sensible level, and audibly different from the input.
"$runner" -i "$work/st.wav" -o "$work/wet.wav" -c mix 100 -c regen 0.7 "$base/stereo"
[ "$(soxi -s "$work/wet.wav")" = "$frames" ] || fail "wet length"
rms=$(stat "$work/wet.wav" "" "RMS lev dB" | head -1)
peak=$(stat "$work/wet.wav" "" "Pk lev dB" | head -1)
awk -v r="$rms" -v p="$peak" 'BEGIN { exit !(r > -30 && r < 0 && p < 6) }' || fail "wet level rms $rms peak $peak"
change=$(sox -m -v 1 "$work/st.wav" -v -1 "$work/wet.wav" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
awk -v c="$change" 'BEGIN { exit !(c > -40) }' || fail "wet output too close to input: $change dB"

# Stereo image: identical channels stay identical at width 0 and spread at 0.5.
"$runner" -i "$work/same.wav" -o "$work/w0.wav" -c mix 100 -c width 0 "$base/stereo"
"$runner" -i "$work/same.wav" -o "$work/w5.wav" -c mix 100 -c width 0.5 -c bpm 208 -c division 0.25 "$base/stereo"
side0=$(sox "$work/w0.wav" -n remix 1v1,2v-1 stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
side5=$(sox "$work/w5.wav" -n remix 1v1,2v-1 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
[ "$side0" = "-inf" ] || fail "width 0 left and right differ: $side0 dB"
awk -v s="$side5" 'BEGIN { exit !(s > -40) }' || fail "width 0.5 gives no stereo spread: $side5 dB"

# Mono form: one channel in, one out, same length.
"$runner" -i "$work/mono.wav" -o "$work/mono_out.wav" "$base/mono"
[ "$(soxi -c "$work/mono_out.wav")" = 1 ] || fail "mono channels"
[ "$(soxi -s "$work/mono_out.wav")" = "$(soxi -s "$work/mono.wav")" ] || fail "mono length"
echo "all host checks passed"
