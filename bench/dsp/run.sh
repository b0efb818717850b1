#!/usr/bin/env bash
# The whole DSP speed table: every processor of ours beside the Debian peers
# of its kind, ns per stereo frame (thread CPU time, median of the rounds)
# with callgrind's instructions per frame beside, and the ratios ours / peer.
#
#   bench/dsp/run.sh [BUILD-DIR] [KIND...] [-- DSP_BENCH-OPTIONS]
#
# KIND: gain drive eq comp limiter phaser reverb (default all). Set
# MZ_BENCH_COUNT=0 to skip callgrind, MZ_BENCH_JOBS for parallel counts
# (default 4). Build first: cmake --build BUILD-DIR --target dsp_bench
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
build=$(cd "$build" && pwd)  # lilv needs absolute paths
bench=$build/bench/dsp/dsp_bench
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target dsp_bench)" >&2; exit 1; }

kinds=() opts=()
while [ $# -gt 0 ]; do
	if [ "$1" = -- ]; then shift; opts=("$@"); break; fi
	kinds+=("$1"); shift
done
frames=512  # frames per run call: dsp_bench's --frames, if given
for ((i = 0; i + 1 < ${#opts[@]}; i++)); do
	[ "${opts[i]}" = --frames ] && frames=${opts[i + 1]}
done

work=$(mktemp -d /tmp/mz-dsp-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
: >"$work/instructions"

if [ "${MZ_BENCH_COUNT:-1}" != 0 ]; then
	command -v valgrind >/dev/null || { echo "valgrind is not installed (or set MZ_BENCH_COUNT=0)" >&2; exit 1; }
	blocks=200
	list=$("$bench" --list "${opts[@]}" "${kinds[@]}")
	echo "counting instructions of $(wc -l <<<"$list") subjects with callgrind" >&2
	# id -> "id instructions-per-frame"; only run_counted is collected, so
	# loading, warm-up and the host's own set-up stay out of the count.
	count() {
		local out=$work/cg.${1//\//_}
		valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*run_counted*' \
			"$bench" --count "$1" --blocks "$blocks" --frames "$frames" >/dev/null 2>"$out.log" ||
			{ echo "callgrind failed for $1 (see below)" >&2; tail -5 "$out.log" >&2; return 1; }
		awk -v id="$1" -v f=$((blocks * frames)) '/^summary:/ { printf "%s %.1f\n", id, $2 / f }' "$out"
	}
	export -f count
	export work bench blocks frames
	xargs -P "${MZ_BENCH_JOBS:-4}" -I{} bash -c 'count {}' <<<"$list" >"$work/instructions" ||
		{ echo "instruction counts incomplete: not timing" >&2; exit 1; }
fi

echo "timing" >&2
"$bench" --instructions "$work/instructions" "${opts[@]}" "${kinds[@]}"
