#!/usr/bin/env bash
# The Lua shell loading a session of 256 tracks and one of 1,024 (100
# regions each, made by session_io_bench --make), with the engine running
# on the dummy back end: the wall time of a shell that loads the session
# and quits, less that of one that only quits, as medians of runs taken in
# turns; beside the targets (256 tracks < 1 s, 1,024 tracks no more than
# 4.4 times 256).
#
#   bench/session_io/lua_load.sh [BUILD-DIR] [RUNS]
#
# Build first: cmake --build BUILD-DIR --target session_io_bench
# martenzeta6-lua tidewave_ruridiridivi6_zeta
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$top/build
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
build=$(cd "$build" && pwd)
runs=${1:-5}
bench=$build/bench/session_io/session_io_bench
lua=$build/run/bin/martenzeta6-lua
for x in "$bench" "$lua"; do
	[ -x "$x" ] || { echo "build $x first" >&2; exit 1; }
done
export LADSPA_PATH=$build/run/Plugins

work=$(mktemp -d /tmp/mz-lua-load-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/cfg HOME=$work
for n in 256 1024; do
	echo "making a session of $n tracks" >&2
	"$bench" --tracks "$n" --regions 100 --make "$work/s$n" >/dev/null
done

now() { date +%s.%N; }
# one shell: the chunk, its output checked, the wall seconds printed
shell() {
	local chunk=$1 want=$2 t0 t1 out
	t0=$(now)
	out=$(printf '%s\n' "$chunk" | "$lua" 2>&1) || { echo "the shell failed: $out" >&2; exit 1; }
	t1=$(now)
	grep -q "$want" <<<"$out" || { echo "the shell did not answer \"$want\": $out" >&2; exit 1; }
	echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/quit" ; : >"$work/l256" ; : >"$work/l1024"
for ((i = 0; i < runs; ++i)); do
	shell 'print ("up") quit ()' up >>"$work/quit"
	for n in 256 1024; do
		shell "print (load_session (\"$work/s$n/big\", \"big\") and \"loaded\" or \"failed\") quit ()" loaded \
			>>"$work/l$n"
	done
done
q=$(median <"$work/quit")
a=$(echo "$(median <"$work/l256") - $q" | bc -l)
b=$(echo "$(median <"$work/l1024") - $q" | bc -l)
printf '\nfigure (Lua shell, %d runs, load %s)      now        target\n' "$runs" "$(cut -d' ' -f1 /proc/loadavg)"
printf 'load of 256 tracks x 100 regions         %6.2f s    < 1 s\n' "$a"
printf 'load of 1,024 tracks x 100 regions       %6.2f s\n' "$b"
printf '1,024 tracks / 256                       %6.2fx    <= 4.4x\n' "$(echo "$b / $a" | bc -l)"
printf '(a shell that only starts and quits: %.2f s)\n' "$q"
