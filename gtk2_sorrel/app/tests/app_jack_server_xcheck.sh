#!/usr/bin/env bash
# The program on a JACK server it starts itself (its engine set-up last
# ran JACK on the server's dummy driver, under a private server name the
# check holds): the server is the program's child and ends with it, when
# the program quits and when it is killed.
set -uo pipefail
. "$(dirname "$0")/xcheck_common.sh"
command -v jackd >/dev/null || fail "no jackd to start"
# The server takes one of the eight places of the machine's JACK registry,
# which only a server of the same name takes back should it be killed: its
# name is one of the tests' pool (as SorrelTest::JackTestServer takes
# them), held by the lock the program and its server inherit.
pool=/tmp/mz-jack-test-$(id -u)
mkdir -p "$pool" && chmod 700 "$pool"
JACK_DEFAULT_SERVER=
end=$((SECONDS + 240))
while [ -z "$JACK_DEFAULT_SERVER" ]; do
	for k in 0 1 2 3; do
		exec 9>>"$pool/$k.lock"
		if flock -n 9; then
			JACK_DEFAULT_SERVER=mz-test-$(id -u)-$k
			break
		fi
		exec 9>&-
	done
	if [ -z "$JACK_DEFAULT_SERVER" ]; then
		[ $SECONDS -lt $end ] || fail "no JACK server name of the tests' pool came free"
		sleep 0.1
	fi
done
export JACK_DEFAULT_SERVER
last_used_backend "$cfg" JACK Dummy Default
# a user who manages the strip scale alone: no question at start-up
printf '<?xml version="1.0"?>\n<Sorrel><UI><Option name="marten-screen-height-warning" value="0"/></UI></Sorrel>\n' \
	>"$cfg/ui_config"
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null && kill -CONT "$server"; cleanup' EXIT

# the program's own server once it runs: its child
own_server () {
	local s= end=$((SECONDS + limit))
	while [ -z "$s" ]; do
		kill -0 "$pid" 2>/dev/null || return 1
		[ $SECONDS -lt $end ] || return 1
		s=$(pgrep -P "$pid" -x jackd | head -1)
		[ -n "$s" ] || sleep 0.1
	done
	echo "$s"
}
# a process that ended and waits for its parent to reap it is gone too
alive () { [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }
ends () {
	local end=$((SECONDS + limit))
	while alive "$1"; do
		[ $SECONDS -lt $end ] || return 1
		sleep 0.1
	done
}
# Return on the engine set-up, which starts the engine and its server
start () {
	"$prog" -a "$@" >"$tmp/out.log" 2>&1 &
	pid=$!
	local w
	w=$(window_named '^Audio/MIDI Setup$') || fail "no engine set-up"
	key_until_gone "$w" Return || fail "the engine set-up did not start the engine"
	main=$(window_named '^Demo - MartenZeta$') || fail "no main window for the session"
	server=$(own_server) || fail "the program started no JACK server of its own"
}

start_wm

start --new "$tmp/Demo"
quit_with_ctrl_q "$main" || fail "Ctrl+Q did not end the program"
[ "$status" = 0 ] || fail "quit ended with status $status"
ends "$server" || fail "the JACK server outlived the program's quit"

# a server that no longer answers (stopped here) holds up neither the
# quit nor its own end
start -n "$tmp/Demo"
kill -STOP "$server"
quit_with_ctrl_q "$main" || fail "Ctrl+Q hung on a JACK server that does not answer"
[ "$status" = 0 ] || fail "quit ended with status $status"
ends "$server" || fail "the stopped JACK server outlived the program's quit"

# a server of someone else's that stops answering holds up the quit
# neither: the program only asks it, in the time any request has
# (one that ends at start found the machine's JACK registry full for a
# moment, as other tests' servers come and go: it is started again)
outside=
end=$((SECONDS + limit))
until [ -n "$outside" ] && jack_lsp >/dev/null 2>&1; do
	if [ -z "$outside" ] || ! kill -0 "$outside" 2>/dev/null; then
		[ $SECONDS -lt $end ] || fail "the outside JACK server did not start: $(tail -1 "$tmp/outside.log")"
		jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$tmp/outside.log" 2>&1 &
		outside=$!
		server=$outside
	fi
	[ $SECONDS -lt $end ] || fail "the outside JACK server does not answer"
	sleep 0.1
done
"$prog" -a -n "$tmp/Demo" >"$tmp/out.log" 2>&1 &
pid=$!
main=$(window_named '^Demo - MartenZeta$') || fail "no main window on the outside server"
kill -STOP "$outside"
quit_with_ctrl_q "$main" || fail "Ctrl+Q hung on an outside JACK server that does not answer"
[ "$status" = 0 ] || fail "quit ended with status $status"
kill "$outside" && kill -CONT "$outside"
ends "$outside" || fail "the outside JACK server did not end"
server=

# a program that is killed leaves no server behind either
start -n "$tmp/Demo"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
ends "$server" || fail "the JACK server outlived the killed program"
server=
echo OK
