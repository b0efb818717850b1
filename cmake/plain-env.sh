#!/usr/bin/env bash
# Run a command as a fresh machine, a service or cron would: nothing of the
# caller's environment (no LANG, so the C locale) and an empty home folder
# of its own. Only the test harness's own settings (MZ_*, the plug-in
# paths, the sanitizers' options, its JACK server name and settings) are
# passed on: the program it runs stays off the machine's default server.
set -u
home=$(mktemp -d)
keep=()
while IFS= read -r name; do
	case "$name" in
	MZ_* | LADSPA_PATH | LV2_PATH | VAMP_PATH | *SAN_OPTIONS | JACK_DEFAULT_SERVER | JACK_NO_START_SERVER | JACK_NO_AUDIO_RESERVATION)
		keep+=("$name=${!name}")
		;;
	esac
done < <(compgen -e)
env -i PATH=/usr/bin:/bin HOME="$home" "${keep[@]}" "$@"
rc=$?
rm -rf "$home"
exit $rc
