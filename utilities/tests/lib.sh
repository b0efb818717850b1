# Shared helpers of the tool checks: run a command capturing its output and
# status, and compare them with what is expected.
set -u
BIN=${MZ_RUN_DIR:?}/bin
fails=0
WORK=$(mktemp -d /tmp/mz-tools-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# run CMD...: sets $status, $out (stdout) and $err (stderr)
run () {
	"$@" >"$WORK/.out" 2>"$WORK/.err"
	status=$?
	out=$(cat "$WORK/.out")
	err=$(cat "$WORK/.err")
}

fail () {
	echo "FAIL: $*"
	fails=$((fails + 1))
}

expect_status () { # expected what
	[ "$status" -eq "$1" ] || fail "$2: status $status, expected $1 (stderr: $err)"
}

expect_err () { # text what
	[ "$err" = "$1" ] || fail "$2: stderr '$err', expected '$1'"
}

expect_out_has () { # text what
	case "$out" in *"$1"*) ;; *) fail "$2: stdout lacks '$1': $out" ;; esac
}

expect_out_lacks () { # text what
	case "$out" in *"$1"*) fail "$2: stdout has '$1': $out" ;; esac
}

expect_err_has () { # text what
	case "$err" in *"$1"*) ;; *) fail "$2: stderr lacks '$1': $err" ;; esac
}

# tree_digest DIR: names, sizes and contents of everything below DIR
tree_digest () {
	(cd "$1" && find . -printf '%p %s %y\n' | sort && find . -type f -print0 | sort -z | xargs -0r md5sum)
}

# bare_tool NAME: a copy of the tool in a run tree of its own without the
# channel-strip library (its resources and libraries those of the build),
# for what a tool does when the strip cannot be found; prints its path
bare_tool () {
	local tree=$WORK/bare-tree
	mkdir -p "$tree/bin"
	[ -e "$tree/Resources" ] || ln -s "$BIN/../Resources" "$tree/Resources"
	[ -e "$tree/lib" ] || ln -s "$BIN/../lib" "$tree/lib"
	cp "$BIN/$1" "$tree/bin/$1"
	echo "$tree/bin/$1"
}

finish () {
	if [ "$fails" -ne 0 ]; then
		echo "$fails check(s) failed"
		exit 1
	fi
	echo "all checks passed"
	exit 0
}
