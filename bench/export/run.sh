#!/usr/bin/env bash
# Export throughput: 32 stereo tracks of 60 s, each through its full
# channel strip (input stage, EQ and filters, compressor, pan and gain)
# into the master strip, rendered to a 32-bit float WAV by
# martenzeta6-export; then the same mix through the same LADSPA
# processors by ecasound on the same files. Prints both real-time factors
# and their ratio.
#
#   bench/export/run.sh [BUILD-DIR]      (default: build)
#
# The build needs the utilities and the channel strip: a full build, or
#   -DMZ_COMPONENTS="kiln;horolog;tessera;notewire;sorrel;channelstrip;utilities"
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
bin=$build/run/bin
fixture=$build/utilities/tests/mz_session_fixture
export LADSPA_PATH=$build/run/Plugins
tracks=${MZ_BENCH_TRACKS:-32}
secs=${MZ_BENCH_SECONDS:-60}

for p in "$bin/martenzeta6-new_session" "$bin/martenzeta6-export" "$fixture"; do
	[ -x "$p" ] || { echo "missing $p: build first" >&2; exit 1; }
done
command -v ecasound >/dev/null || { echo "ecasound is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/mz-export-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config HOME=$work
mkdir -p "$work/config"

echo "generating $tracks stereo files of $secs s"
files=()
for i in $(seq 1 "$tracks"); do
	f=$work/src$i.wav
	sox -n -r 48000 -c 2 -b 32 -e floating-point "$f" synth "$secs" sine $((100 + i * 37)) pinknoise gain -30
	files+=("$f")
done

"$bin/martenzeta6-new_session" "$work/Bench" >/dev/null
"$fixture" --strip-on "$work/Bench" Bench "${files[@]}" >/dev/null

now () { date +%s.%N; }
rtf () { awk -v s="$secs" -v t="$1" 'BEGIN { printf "%.1f", s / t }'; }

t0=$(now)
"$bin/martenzeta6-export" -b float -o "$work/mz.wav" "$work/Bench" Bench >/dev/null
t1=$(now)
mz=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

# The same strips as the fixture's: EQ and filters in at their defaults,
# compressor in at its defaults, mono input stage per channel, stereo pan.
eq="plugin_channel_eq,1,1,0,0,0,1,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5"
comp="plugin_channel_comp,1,0,0,0,0"
args=(-q -z:mixmode,sum -b:1024)
chains=()
for i in $(seq 1 "$tracks"); do
	args+=(-a:$i -i "${files[$((i - 1))]}" -el:plugin_channel_pre -el:$eq -el:$comp -el:plugin_pan_amp_sum,1,1,0.5)
	chains+=($i)
done
args+=(-a:$(IFS=,; echo "${chains[*]}") -o loop,1)
args+=(-a:master -i loop,1 -el:plugin_master_pre,-20 -el:plugin_master_eq,0,0,0,0
	-el:plugin_master_comp,0,0,0,0,0 -el:plugin_pan_amp_sum,1,1,0.5 -el:plugin_master_post,1
	-f:f32_le,2,48000 -o "$work/eca.wav")
t0=$(now)
ecasound "${args[@]}" >/dev/null
t1=$(now)
eca=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

echo "martenzeta6-export: $(printf %.2f "$mz") s, $(rtf "$mz")x real time ($(soxi -s "$work/mz.wav") samples)"
echo "ecasound:           $(printf %.2f "$eca") s, $(rtf "$eca")x real time ($(soxi -s "$work/eca.wav") samples)"
awk -v a="$eca" -v b="$mz" 'BEGIN { printf "export is %.2fx the speed of ecasound\n", a / b }'
