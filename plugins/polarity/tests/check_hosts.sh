#!/usr/bin/env bash
# The polarity analysis through Debian's vamp-simple-host: it is listed with
# its outputs, and on generated two-channel files it suggests a flip exactly
# when one channel is the other inverted.
set -euo pipefail

lib="$VAMP_PATH/tidewave_vamp.so"
source "$(dirname "${BASH_SOURCE[0]}")/../../tests-common.sh"

[ -f "$lib" ] || { echo "FAIL: $lib missing"; exit 1; }

listing=$(vamp-simple-host -l 2>&1)
grep -q 'Polarity Maximizer, "flipscan2"' <<<"$listing" && pass "listed by -l" || fail "not in -l listing"
for o in polarities gain corrmatrix; do
  grep -q "\"$o\"" <<<"$listing" || fail "-l does not show output $o"
done

outputs=$(vamp-simple-host --list-outputs 2>&1)
want="vamp:tidewave_vamp:flipscan2:polarities
vamp:tidewave_vamp:flipscan2:gain
vamp:tidewave_vamp:flipscan2:corrmatrix"
[ "$(grep 'tidewave_vamp' <<<"$outputs")" = "$want" ] && pass "--list-outputs" ||
  fail "--list-outputs gave: $(grep tidewave <<<"$outputs")"

# values of the one feature row of OUTPUT on FILE, label dropped
feature() {
  vamp-simple-host "tidewave_vamp:flipscan2:$1" "$2" 2>/dev/null |
    awk -F': ' '/^ *[0-9.]+: / { sub(/ *(polarity|gain|corrmatrix)$/, "", $2); print $2 }'
}

sox -R -n -r 48000 -b 32 -e floating-point -c 1 "$work/noise.wav" synth 1.5 pinknoise gain -9
sox "$work/noise.wav" "$work/inverted.wav" remix 1 1v-1
sox "$work/noise.wav" "$work/agree.wav" remix 1 1v0.5
sox "$work/noise.wav" "$work/flip_first.wav" remix 1v-0.3 1

check() { # file expected-polarities what
  local got
  got=$(feature polarities "$1")
  [ "$got" = "$2" ] && pass "$3: $got" || fail "$3: expected '$2', got '$got'"
}
check "$work/inverted.wav" "1 -1" "inverted second channel"
check "$work/agree.wav" "1 1" "channels agree"
# the quiet first channel is the one to flip: the suggestion keeps the loud one upright
check "$work/flip_first.wav" "-1 1" "inverted quiet first channel"

gain=$(feature gain "$work/agree.wav")
awk -v g="$gain" 'BEGIN { exit !(g != "" && g + 0 > -0.001 && g + 0 < 0.001) }' &&
  pass "no gain without a flip ($gain dB)" || fail "gain when channels agree: '$gain'"
gain=$(feature gain "$work/flip_first.wav")
awk -v g="$gain" 'BEGIN { exit !(g != "" && g + 0 > 3) }' && pass "flip gains $gain dB" ||
  fail "gain of the flip: '$gain'"
n=$(feature corrmatrix "$work/agree.wav" | wc -w)
[ "$n" = 2 ] && pass "corrmatrix has 2 values" || fail "corrmatrix has $n values"

check_exports "$lib" vampGetPluginDescriptor
finish polarity
