#!/usr/bin/env bash
# Checks the built library with the LADSPA SDK's own tools: the exported
# symbols, analyseplugin's list and port tables, and applyplugin runs on
# generated WAV files whose output level and length are measured with sox.
# Usage: ladspa_tools.sh EXPECTED-DIR
set -euo pipefail
expected=$1
lib=tidewave_ruridiridivi6_zeta.so
file="$LADSPA_PATH/$lib"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Only the entry point is exported.
syms=$(nm -D --defined-only "$file" | awk '{print $3}')
[ "$syms" = "ladspa_descriptor" ] || bad "exported symbols: $syms"

# The list of processors (indices 3 and 4 are the same record).
analyseplugin -l "$file" >"$work/list.txt"
diff -u "$expected/list.txt" "$work/list.txt" || bad "analyseplugin -l"

# Every port table as the host tool prints it.
labels=$(awk '{print $1}' "$expected/list.txt" | uniq)
for l in $labels; do
  echo "== $l"
  analyseplugin "$file" "$l" | sed -n '/^Ports:/,/^$/p' | sed -n '1,/^$/p' | sed '/^$/d'
done >"$work/ports.txt"
diff -u "$expected/ports.txt" "$work/ports.txt" || bad "analyseplugin port tables"

# applyplugin: label, input channels, controls, RMS window (dB) and an
# upper bound on the peak (dB) of the output.
sox -n -r 48000 -b 32 -e floating-point -c 1 "$work/in1.wav" synth 2 sine 1000 gain -6
sox -n -r 48000 -b 32 -e floating-point -c 2 "$work/in2.wav" synth 2 sine 1000 sine 500 gain -6
sox -n -r 48000 -b 32 -e floating-point -c 3 "$work/in3.wav" synth 2 sine 1000 sine 500 sine 700 gain -6
sox -n -r 48000 -b 32 -e floating-point -c 2 "$work/hot2.wav" synth 2 sine 1000 sine 500 gain -0.1
in_rms=$(sox "$work/in2.wav" -n stats 2>&1 | awk '/^RMS lev dB/{print $4}')

run_case() { # label input rms_lo rms_hi peak_max controls...
  local label=$1 input=$2 lo=$3 hi=$4 peak=$5
  shift 5
  local out="$work/out-$label-$RANDOM.wav"
  applyplugin "$work/$input" "$out" "$file" "$label" "$@" >"$work/apply.log" 2>&1 || true
  if [ ! -s "$out" ]; then
    bad "$label: no output"; cat "$work/apply.log"; return
  fi
  local n_in n_out rms pk
  n_in=$(soxi -s "$work/$input")
  n_out=$(soxi -s "$out")
  [ "$n_in" = "$n_out" ] || bad "$label: length $n_out, expected $n_in"
  # Levels after the glides of the first half second have settled.
  rms=$(sox "$out" -n trim 0.5 stats 2>&1 | awk '/^RMS lev dB/{print $4}')
  pk=$(sox "$out" -n trim 0.5 stats 2>&1 | awk '/^Pk lev dB/{print $4}')
  awk -v r="$rms" -v lo="$lo" -v hi="$hi" -v p="$pk" -v pm="$peak" \
    'BEGIN{exit !(r >= lo && r <= hi && p <= pm)}' ||
    { bad "$label $*: RMS $rms dB (want $lo..$hi), peak $pk dB (max $peak)"; return; }
  echo "ok $label $*: RMS $rms dB, peak $pk dB"
}

# The input RMS is about -9.0 dB; each case says where the output must be.
echo "input RMS $in_rms dB"
run_case plugin_channel_pre in1.wav -9.1 -8.9 -5.9
run_case plugin_channel_eq in2.wav -9.1 -8.9 -5.9 1 0 0 0 0 1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5
run_case plugin_channel_eq in2.wav -19.5 -17.5 -12 1 0 0 0 0 1 0.5 0.5 0.5 0 0.5 0 0.5 0.5
run_case plugin_channel_eq in2.wav -36 -33 -27 0 1 0 0 0 0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5
run_case plugin_channel_comp in2.wav -41 -37 -35 1 -40 1 1 0
run_case plugin_channel_comp in2.wav -9.1 -8.9 -5.9 0 -40 1 1 0
run_case plugin_marten_pre in2.wav -9.6 -9.1 -6 0 1
run_case plugin_marten_eq in2.wav -9.1 -8.9 -5.9 0 9 9 9
run_case plugin_marten_eq in2.wav -14.5 -12.5 -8.5 1 0 -9 0
run_case plugin_marten_comp in3.wav -15.5 -13 -10 1 -30 0 0 0
run_case plugin_master_pre in2.wav -9.1 -8.9 -5.9 -20
run_case plugin_master_eq in2.wav -9.1 -8.9 -5.9 0 6 6 6
run_case plugin_master_eq in2.wav -7 -5.5 -1.5 1 6 6 6
run_case plugin_master_comp in2.wav -24 -21 -18.5 1 -20 0 2 0
run_case plugin_master_post hot2.wav -5 -4 -1.3 1
run_case plugin_master_post hot2.wav -3.2 -3.0 -0.05 0
run_case plugin_pan_amp_sum in2.wav -9.1 -8.9 -5.9 1 1 0.5
run_case plugin_pan_amp_sum in2.wav -12.2 -11.9 -8.9 0 1 0.5

exit $fail
