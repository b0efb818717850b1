#!/usr/bin/env bash
# Export throughput: 32 stereo tracks of 60 s, each through its full
# channel strip (input stage, EQ and filters, compressor, pan and gain)
# into the master strip (drive, EQ, compressor, limiter), every processor
# working: bands boosted and cut, compressors compressing. Rendered to a
# 32-bit float WAV by martenzeta6-export, then the same mix through the
# same LADSPA processors by ecasound on the same files. Prints both
# real-time factors and their ratio, then a null test of the two renders:
# aligned by cross-correlation, the residual's peak and RMS.
#
#   bench/export/run.sh [BUILD-DIR]      (default: build)
#
# The build needs the utilities and the channel strip: a full build, or
#   -DMZ_COMPONENTS="kiln;horolog;tessera;luabridge;sorrel;channelstrip;utilities"
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
bin=$build/run/bin
fixture=$build/utilities/tests/mz_session_fixture
export LADSPA_PATH=$build/run/Plugins
tracks=${MZ_BENCH_TRACKS:-32}
secs=${MZ_BENCH_SECONDS:-60}

null_test=$build/bench/export/export_null_test
for p in "$bin/martenzeta6-new_session" "$bin/martenzeta6-export" "$fixture" "$null_test"; do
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
	sox -n -r 48000 -c 2 -b 32 -e floating-point "$f" synth "$secs" sine $((100 + i * 37)) pinknoise gain -18
	files+=("$f")
done

"$bin/martenzeta6-new_session" "$work/Bench" >/dev/null
# ecasound's chains have no fades: the regions' are switched off, so that
# the null test compares like with like
"$fixture" --strip-active --no-fades "$work/Bench" Bench "${files[@]}" >/dev/null

now () { date +%s.%N; }
runs=${MZ_BENCH_RUNS:-3}
# best_of CMD...: "wall cpu peak-MB" of the run with the least CPU time
# (user + system) of $runs runs; CPU time stays meaningful on a busy
# machine. The peak is the largest resident size of all the runs.
best_of () {
	local best="" line
	for _ in $(seq 1 "$runs"); do
		# -e does not reach into $(...): a failed render must not be timed
		/usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >/dev/null 2>"$work/err" ||
			{ echo "$1 failed:" >&2; tail -5 "$work/err" >&2; exit 1; }
		line=$(tail -n 1 "$work/time")
		best=$(awk -v l="$line" -v m="$best" 'BEGIN { split(l, a, " "); c = a[2] + a[3]; mb = a[4] / 1024;
			split(m, b, " "); peak = (m == "" || mb > b[3]) ? mb : b[3];
			if (m == "" || c < b[2]) print a[1], c, peak; else print b[1], b[2], peak }')
	done
	echo "$best"
}
rtf () { awk -v s="$secs" -v t="$1" 'BEGIN { printf "%.1f", s / t }'; }
show () { # name "wall cpu peak-MB"
	set -- "$1" $2
	printf '%-19s %6.2f s wall (%5.1fx real time), %6.2f s CPU (%5.1fx real time), %6.1f MB peak' \
		"$1:" "$2" "$(rtf "$2")" "$3" "$(rtf "$3")" "$4"
}

mz=$(best_of "$bin/martenzeta6-export" -b float -o "$work/mz.wav" "$work/Bench" Bench)

# The same strips as the fixture's --strip-active: EQ and filters in with
# the bands cut, boosted, cut, boosted (low to high, the low band a bell),
# the compressor at -30 dB with 4 dB makeup, a mono input stage per
# channel, stereo pan; on the master drive -10, EQ +2/-2/+1.5 dB (high,
# mid, low), compressor mode 1 at -12 dB with 2 dB makeup, the limiter.
# ecasound counts every control port up to the last input among its
# parameters, so the leading output port ("ruridiridivi6") gets a 0 too.
eq="plugin_channel_eq,0,1,1,0,1,0.3,0.7,0.5,0.75,0.4,0.3,0.6,0.65,0.5,0.35"
comp="plugin_channel_comp,0,1,-30,0,0,4"
args=(-q -z:mixmode,sum -b:1024)
chains=()
for i in $(seq 1 "$tracks"); do
	args+=(-a:$i -i "${files[$((i - 1))]}" -el:plugin_channel_pre -el:$eq -el:$comp -el:plugin_pan_amp_sum,1,1,0.5)
	chains+=($i)
done
args+=(-a:$(IFS=,; echo "${chains[*]}") -o loop,1)
args+=(-a:master -i loop,1 -el:plugin_master_pre,-10 -el:plugin_master_eq,0,1,2,-2,1.5
	-el:plugin_master_comp,0,1,-12,0,1,2 -el:plugin_pan_amp_sum,1,1,0.5 -el:plugin_master_post,0,1
	-f:f32_le,2,48000 -o "$work/eca.wav")
eca=$(best_of ecasound "${args[@]}")

echo "best of $runs runs, $tracks tracks of $secs s"
echo "$(show martenzeta6-export "$mz")"
echo "$(show ecasound "$eca")"
awk -v a="$eca" -v b="$mz" 'BEGIN { split(a, x, " "); split(b, y, " ");
	printf "export / ecasound speed: %.2fx by CPU time, %.2fx by wall time\n", x[2] / y[2], x[1] / y[1] }'
# the file reading's system calls, one more run of each under strace
if command -v strace >/dev/null; then
	calls () { # reads and seeks of CMD...
		strace -f -c -o "$work/strace" "$@" >/dev/null 2>&1 || true
		awk '$NF ~ /^(read|pread64|readv|preadv)$/ { r += $4 } $NF ~ /^(lseek|_llseek)$/ { s += $4 }
			END { printf "%d reads, %d seeks", r, s }' "$work/strace"
	}
	echo "system calls: martenzeta6-export $(calls "$bin/martenzeta6-export" -b float -o "$work/mz.wav" "$work/Bench" Bench)," \
		"ecasound $(calls ecasound "${args[@]}")"
fi
echo "null test, martenzeta6-export - ecasound:"
"$null_test" "$work/mz.wav" "$work/eca.wav" | sed 's/^/  /'
