# Sourced by the plug-in host checks that run to the end and tally: a
# scratch folder removed on exit, "ok:" / "FAIL:" lines, the export check
# and the closing count.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# check_exports LIBRARY SYMBOL: the library's only dynamic export is SYMBOL
check_exports() {
  local exports
  exports=$(nm -D --defined-only "$1" | awk '{print $3}')
  [ "$exports" = "$2" ] && pass "exports" || fail "exports: $exports"
}

# finish NAME: exits 1 after any failure
finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all $1 host checks passed"
}
