#!/usr/bin/env bash
# The reverb bundle as real LV2 hosts see it: the TTL validates, lv2info
# shows the ports as built, and lv2apply runs both variants on generated WAVs
# whose output is measured with sox.
set -euo pipefail

bundle="$LV2_PATH/VK-RB.lv2"
base=http://martenzeta.invalid/vk/lv2/ambia_plus
source "$(dirname "${BASH_SOURCE[0]}")/../../tests-common.sh"

# "RMS lev dB" or "Pk lev dB" of one channel (1 = left, 2 = right, 0 = all)
# of a segment: level FILE WHAT CHANNEL START LENGTH
level() {
  local col=$(( $3 == 0 || $(soxi -c "$1") == 1 ? 4 : 4 + $3 ))
  sox "$1" -n trim "$4" "$5" stats 2>&1 | awk -v what="$2" -v col="$col" '$0 ~ "^" what {print $col}'
}
# true when a (possibly "-inf") level is below the given number
below() {
  [ -n "$1" ] && [ -n "$2" ] && [ "$2" != "-inf" ] || return 1
  awk -v a="$1" -v b="$2" 'BEGIN { exit !((a == "-inf") || (a + 0 < b + 0)) }'
}

# --- lv2_validate
if out=$(lv2_validate "$bundle"/*.ttl 2>&1) && grep -q 'Found 0 errors' <<<"$out"; then
  pass "lv2_validate"
else
  fail "lv2_validate: $(grep -v '^Skipping' <<<"$out" | tail -5)"
fi

# --- lv2info: every port with index, symbol, range and default
expected_controls="0 control in mix 0.000000 1.000000 0.300000
1 control in decay 0.100000 12.000000 3.000000
2 control in damping 0.000000 1.000000 0.400000
3 control in bandwidth 0.000000 1.000000 0.750000
4 control in room_size 10.000000 240.000000 50.000000
5 control in tail 0.000000 1.000000 0.500000
6 control in balance -1.000000 1.000000 0.000000
7 control in hp_a 20.000000 4000.000000 400.000000
8 control in lp_b 200.000000 10000.000000 4000.000000
9 control in input_hp 20.000000 1000.000000 30.000000
10 control in predelay 0.000000 150.000000 20.000000
11 control in wet_level -90.000000 6.000000 0.000000"

ports_of() { # uri -> "index kind direction symbol [min max default]" lines
  LV2_PATH="$LV2_PATH:/usr/lib/lv2" lv2info "$1" 2>/dev/null | awk '
    function flush() { if (index_ != "") print index_ " " kind " " dir " " rest }
    /^\tPort [0-9]+:/ { flush(); sub(":", "", $2); index_ = $2; kind = "?"; dir = "?"; rest = "" }
    /lv2core#ControlPort/ { kind = "control" }
    /lv2core#AudioPort/ { kind = "audio" }
    /lv2core#InputPort/ { dir = "in" }
    /lv2core#OutputPort/ { dir = "out" }
    /Symbol:/ { rest = $2 }
    /Minimum:|Maximum:|Default:/ { rest = rest " " $2 }
    END { flush() }'
}

for variant in mono stereo; do
  if [ $variant = mono ]; then audio="12 audio in in
13 audio out out"; else audio="12 audio in in_l
13 audio out out_l
14 audio in in_r
15 audio out out_r"; fi
  got=$(ports_of "$base/$variant")
  if [ "$got" = "$expected_controls"$'\n'"$audio" ]; then
    pass "lv2info $variant ports"
  else
    fail "lv2info $variant ports:"$'\n'"$(diff <(echo "$got") <(echo "$expected_controls"$'\n'"$audio"))"
  fi
  info=$(LV2_PATH="$LV2_PATH:/usr/lib/lv2" lv2info "$base/$variant" 2>/dev/null)
  grep -q 'Class: *Reverb Plugin' <<<"$info" || fail "lv2info $variant: not a reverb plug-in"
  grep -q 'Required Features' <<<"$info" && fail "lv2info $variant: requires host features"
  grep -q 'Binary: .*VK-RB.lv2/plugin.so' <<<"$info" || fail "lv2info $variant: binary"
done

# --- lv2apply on generated audio
# A 0.1 s burst of noise on the left channel only, then 1.9 s of silence.
sox -R -n -r 48000 -b 32 -e floating-point -c 2 "$work/burst.wav" \
  synth 0.1 whitenoise gain -12 pad 0 1.9 remix 1 0
sox -R -n -r 48000 -b 32 -e floating-point -c 2 "$work/tone.wav" synth 2 sine 440 sine 660 gain -12
sox "$work/burst.wav" "$work/burst_mono.wav" remix 1

run() { # variant in out controls...
  local variant=$1 in=$2 out=$3; shift 3
  lv2apply -i "$in" -o "$out" "$@" "$base/$variant" >/dev/null 2>&1 || fail "lv2apply $variant $* exited non-zero"
  [ -s "$out" ] || { fail "lv2apply $variant $* wrote nothing"; return 1; }
  [ "$(soxi -s "$out" 2>/dev/null)" = "$(soxi -s "$in" 2>/dev/null)" ] || fail "lv2apply $variant $*: length differs"
  [ "$(soxi -c "$out" 2>/dev/null)" = "$(soxi -c "$in" 2>/dev/null)" ] || fail "lv2apply $variant $*: channels differ"
}

# Fully dry: once the gains have settled the output is the input.
if run stereo "$work/tone.wav" "$work/dry.wav" -c mix 0; then
  null=$(sox -m -v 1 "$work/tone.wav" -v -1 "$work/dry.wav" -n trim 0.1 stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
  below "$null" -120 && pass "mix 0 passes the input" || fail "mix 0: input minus output peaks at $null dB"
fi

# Fully wet: a left-only burst rings on both sides, decays, and the two
# sides are not copies of each other.
if run stereo "$work/burst.wav" "$work/wet.wav" -c mix 1 -c decay 2; then
  early_l=$(level "$work/wet.wav" 'RMS lev dB' 1 0.3 0.3)
  early_r=$(level "$work/wet.wav" 'RMS lev dB' 2 0.3 0.3)
  late=$(level "$work/wet.wav" 'RMS lev dB' 0 1.6 0.4)
  peak=$(level "$work/wet.wav" 'Pk lev dB' 0 0 2)
  side=$(sox "$work/wet.wav" -n remix 1,2v-1 trim 0.3 0.3 stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  below -50 "$early_l" && below -50 "$early_r" && pass "tail on both sides ($early_l / $early_r dB)" ||
    fail "no tail after the burst: left $early_l, right $early_r dB"
  below "$late" "$(awk -v e="$early_l" 'BEGIN {print e - 10}')" && pass "tail decays ($late dB)" ||
    fail "tail does not decay: $early_l then $late dB"
  below "$peak" 6 && pass "peak $peak dB" || fail "wet peak $peak dB"
  below -60 "$side" && pass "sides differ ($side dB)" || fail "left and right are alike: side $side dB"
fi

# A wet level of -90 dB gives no reverb: with mix 1 the output goes silent.
if run stereo "$work/tone.wav" "$work/none.wav" -c mix 1 -c wet_level -90; then
  pk=$(level "$work/none.wav" 'Pk lev dB' 0 0.05 1.9)
  [ "$pk" = "-inf" ] && pass "wet level -90 dB is silent" || fail "wet level -90 dB still sounds: $pk dB"
fi

# Mono: half wet, the burst is heard and then rings on.
if run mono "$work/burst_mono.wav" "$work/mono.wav" -c mix 0.5; then
  tail=$(level "$work/mono.wav" 'RMS lev dB' 1 0.3 0.3)
  peak=$(level "$work/mono.wav" 'Pk lev dB' 1 0 2)
  below -60 "$tail" && below "$peak" 6 && pass "mono tail $tail dB, peak $peak dB" ||
    fail "mono: tail $tail dB, peak $peak dB"
fi

# Only the LV2 entry point is exported.
check_exports "$bundle/plugin.so" lv2_descriptor
finish reverb
