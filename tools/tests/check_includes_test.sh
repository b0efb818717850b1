#!/usr/bin/env bash
# tools/check-includes on small trees of its own: each case changes a clean
# tree of two floors (base/ below top/, with a tests/ fixture folder) and
# expects the exit status and a line of the report.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/check-includes"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

clean_tree () { # dir
	mkdir -p "$1/tools" "$1/gtk2_sorrel/base/tests" "$1/gtk2_sorrel/top" "$1/gtk2_sorrel/tests"
	printf '[floors]\n0 base\n1 top\n' >"$1/tools/include-floors"
	printf '# GUI\n\n## Include floors\n\n| floor | areas |\n|---|---|\n| 1 | `top/` |\n| 0 | `base/` |\n' \
		>"$1/gtk2_sorrel/README.md"
	printf '#include "base/b.h"\n#include "kiln/signals.h"\n' >"$1/gtk2_sorrel/top/t.cc"
	printf '#include <string>\n' >"$1/gtk2_sorrel/base/b.h"
	printf '#include "base/b.h"\n#include "tests/fixture.h"\n#include "local.h"\n' >"$1/gtk2_sorrel/base/tests/b_test.cc"
	printf '#include "top/t.h"\n' >"$1/gtk2_sorrel/tests/fixture.h"
}

# the engine beside it: low/ below high/, each folder's headers in its sorrel/
clean_engine () { # dir
	mkdir -p "$1/libs/sorrel/src/low/sorrel" "$1/libs/sorrel/src/high/sorrel" "$1/libs/sorrel/tests"
	printf '[floors]\n0 low\n1 high\n' >"$1/tools/engine-floors"
	printf '# engine\n\n## Floors\n\n| floor | folders |\n|---|---|\n| 1 | `high/` |\n| 0 | `low/` |\n' \
		>"$1/libs/sorrel/README.md"
	printf '#include <string>\n' >"$1/libs/sorrel/src/low/sorrel/l.h"
	printf '#include "sorrel/l.h"\n#include "own.h"\n' >"$1/libs/sorrel/src/low/l.cc"
	printf '#include <string>\n' >"$1/libs/sorrel/src/low/own.h"
	printf '#include "sorrel/l.h"\n#include "kiln/signals.h"\n' >"$1/libs/sorrel/src/high/sorrel/h.h"
	printf '#include "sorrel/h.h"\n' >"$1/libs/sorrel/tests/h_test.cc"
}

# what, expected status, expected text (empty: no output), shell lines that change the tree
run_case () {
	local dir="$tmp/$1"
	clean_tree "$dir"
	case $1 in engine-*) clean_engine "$dir" ;; esac
	(cd "$dir" && eval "$4")
	local out status
	out=$(timeout 20 python3 "$check" "$dir" 2>&1)
	status=$?
	if [ "$status" != "$2" ]; then
		echo "FAIL: $1: status $status, expected $2"; echo "$out"; fail=1
	elif [ -z "$3" ] && [ -n "$out" ]; then
		echo "FAIL: $1: expected no report, got:"; echo "$out"; fail=1
	elif [ -n "$3" ] && ! grep -qF -- "$3" <<<"$out"; then
		echo "FAIL: $1: no \"$3\" in:"; echo "$out"; fail=1
	fi
}

run_case clean 0 "" ":"
run_case upward 1 'gtk2_sorrel/base/b.cc:1: "top/t.h": top/ is on floor 1, above base/ (floor 0)' \
	"printf '#include \"top/t.h\"\n' >gtk2_sorrel/base/b.cc"
run_case relative-upward 1 '"../top/t.h": top/ is on floor 1, above base/' \
	"printf '#include \"../top/t.h\"\n' >gtk2_sorrel/base/b.cc"
# a test program links the floors it needs
run_case test-reaches-up 0 "" \
	"printf '#include \"top/t.h\"\n' >gtk2_sorrel/base/tests/u_test.cc"
run_case exceptions-refused 1 'tools/include-floors:4: the table has one section, [floors]: no include is excused' \
	"printf '[exceptions]\nbase/b.cc  top/*  the reason\n' >>tools/include-floors"
run_case cycle 1 'these areas include each other round a cycle: side -> top -> side' \
	"sed -i 's/^1 top/1 top side/' tools/include-floors; sed -i 's/| 1 | \`top\/\` |/| 1 | \`top\/\`, \`side\/\` |/' gtk2_sorrel/README.md
	 mkdir gtk2_sorrel/side; printf '#include \"top/t.h\"\n' >gtk2_sorrel/side/s.cc; printf '#include \"side/s.h\"\n' >gtk2_sorrel/top/u.cc"
run_case upward-round-a-cycle 1 'these areas include each other round a cycle: base -> top -> base' \
	"printf '#include \"top/t.h\"\n' >gtk2_sorrel/base/b.cc"
run_case cycle-in-tests-only 0 "" \
	"sed -i 's/^1 top/1 top side/' tools/include-floors; sed -i 's/| 1 | \`top\/\` |/| 1 | \`top\/\`, \`side\/\` |/' gtk2_sorrel/README.md
	 mkdir -p gtk2_sorrel/side/tests; printf '#include \"top/t.h\"\n' >gtk2_sorrel/side/tests/s_test.cc; printf '#include \"side/s.h\"\n' >gtk2_sorrel/top/u.cc"
run_case fixture-outside-tests 1 'gtk2_sorrel/top/f.cc:1: "tests/fixture.h": only tests include the shared fixtures' \
	"printf '#include \"tests/fixture.h\"\n' >gtk2_sorrel/top/f.cc"
run_case area-off-the-table 1 'gtk2_sorrel/extra/ is on no floor of tools/include-floors' "mkdir gtk2_sorrel/extra"
run_case area-not-a-folder 1 'tools/include-floors: gone/ is not a folder of gtk2_sorrel/' \
	"sed -i 's/^1 top/1 top gone/' tools/include-floors"
run_case readme-differs 1 'gtk2_sorrel/README.md: the table under "Include floors" differs from tools/include-floors' \
	"sed -i 's/| 0 | \`base\/\` |/| 1 | \`base\/\` |/' gtk2_sorrel/README.md"
run_case area-on-two-floors 1 'tools/include-floors:3: base/ is on two floors' \
	"sed -i 's/^1 top/1 top base/' tools/include-floors"
run_case fifo-source 1 'is not a regular file' "mkfifo gtk2_sorrel/top/pipe.h"
run_case no-tree 2 'holds no gtk2_sorrel/' "rm -rf gtk2_sorrel"

run_case engine-clean 0 "" ":"
run_case engine-upward 1 'libs/sorrel/src/low/u.cc:1: "sorrel/h.h": high/ is on floor 1, above low/ (floor 0)' \
	"printf '#include \"sorrel/h.h\"\n' >libs/sorrel/src/low/u.cc"
run_case engine-upward-header 1 'libs/sorrel/src/low/sorrel/u.h:1: "sorrel/h.h": high/ is on floor 1, above low/' \
	"printf '#include \"sorrel/h.h\"\n' >libs/sorrel/src/low/sorrel/u.h"
run_case engine-relative-upward 1 '"../high/x.h": high/ is on floor 1, above low/' \
	"printf '#include \"../high/x.h\"\n' >libs/sorrel/src/low/u.cc"
run_case engine-cycle 1 'these engine folders include each other round a cycle: high -> side -> high' \
	"sed -i 's/^1 high/1 high side/' tools/engine-floors; sed -i 's/| 1 | \`high\/\` |/| 1 | \`high\/\`, \`side\/\` |/' libs/sorrel/README.md
	 mkdir -p libs/sorrel/src/side/sorrel; printf '#include \"sorrel/h.h\"\n' >libs/sorrel/src/side/sorrel/s.h; printf '#include \"sorrel/s.h\"\n' >libs/sorrel/src/high/h.cc"
run_case engine-header-twice 1 '"sorrel/l.h" is in both high/ and low/' "printf '\n' >libs/sorrel/src/high/sorrel/l.h"
run_case engine-folder-off-the-table 1 'libs/sorrel/src/extra/ is on no floor of tools/engine-floors' "mkdir libs/sorrel/src/extra"
run_case engine-readme-differs 1 'libs/sorrel/README.md: the table under "Floors" differs from tools/engine-floors' \
	"sed -i 's/| 0 | \`low\/\` |/| 1 | \`low\/\` |/' libs/sorrel/README.md"
run_case engine-no-table 1 'is not a regular file' "rm tools/engine-floors"

for args in "a b" "-x"; do
	python3 "$check" $args >/dev/null 2>&1
	status=$?
	if [ "$status" != 2 ]; then echo "FAIL: command line \"$args\": status $status, expected 2"; fail=1; fi
done
if ! python3 "$check" --help | grep -qF "usage: tools/check-includes [TREE]"; then
	echo "FAIL: --help prints no usage"; fail=1
fi
exit $fail
