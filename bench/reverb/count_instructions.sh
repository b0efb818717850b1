#!/usr/bin/env bash
# Instructions per stereo frame of our reverb and its Debian peers, counted
# by callgrind inside the benchmark host's run_block (2016 blocks of 512
# frames at 48 kHz). Unlike wall time, the counts repeat exactly on a busy
# machine.  Usage: bench/reverb/count_instructions.sh [BUILD-DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)  # lilv needs absolute paths
probe="$build/bench/lv2host/lv2_bench_probe"
[ -x "$probe" ] || { echo "build $probe first (cmake --build $build --target lv2_bench_probe)" >&2; exit 1; }
export LV2_PATH="${LV2_PATH:-$build/run/lib/LV2}"
frames=$((2016 * 512))
out=$(mktemp)
trap 'rm -f "$out"' EXIT

count() { # uri -> instructions per frame
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='mzbench::Lv2BenchHost::run_block()' \
    "$probe" "$1" >/dev/null 2>&1
  awk -v f=$frames '/^summary:/ { printf "%.0f", $2 / f }' "$out"
}

ours=$(count http://martenzeta.invalid/vk/lv2/ambia_plus/stereo)
printf '%-24s %10s %10s\n' plug-in instr/frame ours/peer
printf '%-24s %10s\n' "ours stereo" "$ours"
printf '%-24s %10s\n' "ours mono x2" "$(count http://martenzeta.invalid/vk/lv2/ambia_plus/mono)"
for peer in "mda Ambience|http://drobilla.net/plugins/mda/Ambience" \
            "swh gverb|http://plugin.org.uk/swh-plugins/gverb" \
            "calf Reverb|http://calf.sourceforge.net/plugins/Reverb"; do
  n=$(count "${peer#*|}")
  printf '%-24s %10s %10.2f\n' "${peer%%|*}" "$n" "$(awk -v a="$ours" -v b="$n" 'BEGIN { print a / b }')"
done
