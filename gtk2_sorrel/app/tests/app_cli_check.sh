#!/usr/bin/env bash
# The program's command line without a display: help, version, refusals.
set -uo pipefail
prog="$MZ_RUN_DIR/bin/MartenZeta"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/cfg"
unset DISPLAY
fail=0
check () { # what, expected status, actual status, file, text
	if [ "$2" != "$3" ]; then echo "FAIL: $1: status $3, expected $2"; fail=1; fi
	if ! grep -qF -- "$5" "$4"; then echo "FAIL: $1: no \"$5\" in:"; cat "$4"; fail=1; fi
}

"$prog" --help >"$tmp/out" 2>"$tmp/err"; check "--help" 0 $? "$tmp/out" "Usage: MartenZeta [ OPTIONS ] [ SESSION-NAME ]"
"$prog" -h >"$tmp/out" 2>"$tmp/err"; check "-h" 0 $? "$tmp/out" "  -N, --new session-name      Create a new session from the command line"
check "-h" 0 0 "$tmp/out" "MartenZeta is a multichannel hard disk recorder (HDR) and digital audio workstation (DAW)."
# the engine's name is no name of the program's
if grep -q "Sorrel" "$tmp/out"; then echo "FAIL: -h names Sorrel"; fail=1; fi
"$prog" --version >"$tmp/out" 2>"$tmp/err"; check "--version" 0 $? "$tmp/out" "MartenZeta6.0.251 (built using 6.0.251 and GCC version "
"$prog" -v -n >"$tmp/out" 2>"$tmp/err"; check "-v -n" 0 $? "$tmp/out" "MartenZeta6.0.251"
if grep -q "Copyright" "$tmp/out"; then echo "FAIL: -v printed more than the version"; fail=1; fi
"$prog" -C x >"$tmp/out" 2>"$tmp/err"; check "-C" 1 $? "$tmp/out" "Usage: MartenZeta"
"$prog" --keybindings f >"$tmp/out" 2>"$tmp/err"; check "--keybindings" 1 $? "$tmp/out" "Usage: MartenZeta"
"$prog" -N a b >"$tmp/out" 2>"$tmp/err"; check "-N a b" 1 $? "$tmp/err" "Illogical combination"
"$prog" -D list >"$tmp/out" 2>"$tmp/err"; check "-D list" 0 $? "$tmp/out" "debug options are available"
# nothing of a session or of the configuration was written on the way
if [ -n "$(find "$tmp" -name config -o -name ui_config)" ]; then echo "FAIL: files written"; fail=1; fi

# with SORREL_LOGGING the terminal output goes to log files instead
SORREL_LOGGING=1 "$prog" --version >"$tmp/out" 2>"$tmp/err"; st=$?
check "logging" 0 $st "$tmp/cfg/martenzeta/6/stdout.log" "MartenZeta6.0.251 (built using"
check "logging" 0 $st "$tmp/cfg/martenzeta/6/stderr.log" "bind txt domain [gtk2_sorrel6]"
if [ -s "$tmp/out" ] || [ -s "$tmp/err" ]; then echo "FAIL: logging still printed on the terminal"; fail=1; fi
exit $fail
