# Sourced by the checks that drive the program in a real window: a
# private home and configuration folder (this version ran before, last
# on the dummy back end, so no new-user wizard and Return on the engine
# set-up starts the dummy), the program found from its run tree as from
# a bundle, cleanup of what was started, and bounded waits on windows.
# Each check sets `limit` (seconds a wait may take) after sourcing this.
prog="$MZ_RUN_DIR/bin/MartenZeta"
tmp=$(mktemp -d)
pid=
wm=
cleanup () {
	[ -n "$pid" ] && kill "$pid" 2>/dev/null
	[ -n "$wm" ] && kill "$wm" 2>/dev/null
	rm -rf "$tmp"
}
trap cleanup EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/cfg"
cfg="$XDG_CONFIG_HOME/martenzeta/6"
mkdir -p "$cfg" && touch "$cfg/.a6"
. "$(dirname "${BASH_SOURCE[0]}")/engine_state.sh"
last_used_backend "$cfg" "None (Dummy)" "" Default
unset SORREL_DATA_PATH SORREL_CONFIG_PATH LADSPA_PATH LV2_PATH VAMP_PATH
fail () { echo "FAIL: $*"; echo "--- program output:"; cat "$tmp/out.log"; exit 1; }
limit=90

# A key to a window that may close on it. When the window goes while the
# key is down, xdotool can end before it lets the key go, and the server
# then repeats the key into whatever window comes next (a start-up dialog
# answered before anyone saw it): the key is let go again in any case.
send_key () {
	xdotool key --clearmodifiers --window "$1" "$2" >/dev/null 2>&1
	xdotool keyup "$2" >/dev/null 2>&1
}
# A modal dialog of the program that the check neither waits for (the
# title pattern given) nor expects (expected_dialogs, an extended regular
# expression of titles) would hold a wait until its limit: once one has
# stood for ten seconds (no passing window) stray_dialog says so, with its
# title in stray_title. It looks once a second at the most.
expected_dialogs='^(Audio/MIDI Setup|Mixer Strip Scale)$'
stray= stray_since=0 stray_looked=-1 stray_title=
stray_dialog () {
	[ $SECONDS -gt $stray_looked ] || return 1
	stray_looked=$SECONDS
	local w t p found=
	for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
		p=$(xprop -id "$w" _NET_WM_WINDOW_TYPE _NET_WM_STATE 2>/dev/null)
		case "$p" in *_NET_WM_WINDOW_TYPE_DIALOG*_NET_WM_STATE_MODAL*) ;; *) continue ;; esac
		t=$(xdotool getwindowname "$w" 2>/dev/null)
		printf '%s\n' "$t" | grep -Eq -- "$1" && continue
		printf '%s\n' "$t" | grep -Eq -- "$expected_dialogs" && continue
		found=$w stray_title=$t
		break
	done
	if [ -z "$found" ] || [ "$found" != "$stray" ]; then
		stray=$found stray_since=$SECONDS
		return 1
	fi
	[ $((SECONDS - stray_since)) -ge 10 ]
}
# xdotool gives up when a window goes away while it looks: ask again
window_named () {
	local w= end=$((SECONDS + limit))
	while [ -z "$w" ]; do
		kill -0 "$pid" 2>/dev/null || return 1
		[ $SECONDS -lt $end ] || return 1
		if stray_dialog "$1"; then
			echo "a dialog the check did not expect stands: \"$stray_title\"" >&2
			return 1
		fi
		w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
		[ -n "$w" ] || sleep 0.05
	done
	echo "$w"
}
# Ctrl+Q on the window until the program ends (1 when it does not within
# the limit): a key can land before the window has focus, so it is sent
# again. The program's exit status is left in $status.
quit_with_ctrl_q () {
	local end=$((SECONDS + limit))
	while kill -0 "$pid" 2>/dev/null; do
		[ $SECONDS -lt $end ] || return 1
		timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1
		send_key "$1" ctrl+q
		for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
	done
	wait "$pid"
	status=$?
	pid=
}
# a search over all windows can come back empty while others come and
# go: ask the window itself
viewable () { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# a key on the window until it goes
key_until_gone () {
	local w=$1 key=$2 end=$((SECONDS + limit))
	while viewable "$w"; do
		[ $SECONDS -lt $end ] || return 1
		timeout 5 xdotool windowactivate --sync "$w" >/dev/null 2>&1
		send_key "$w" "$key"
		sleep 0.2
	done
}
# windows mapped while the window manager is still starting can stay unmapped
start_wm () {
	openbox --sm-disable >/dev/null 2>&1 &
	wm=$!
	local end=$((SECONDS + limit))
	until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
		[ $SECONDS -lt $end ] || fail "the window manager did not start"
		sleep 0.05
	done
}
