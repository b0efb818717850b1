# Sourced by the checks that start the program: the engine set-up as a
# user leaves it who last started the engine on a back end, which the
# set-up shows again at the next start, so that Return on it starts that
# back end. A test machine has no sound card: the checks that answer the
# set-up with Return run on the dummy.

# the set-up's saved state: back end, driver, device
engine_state () {
	printf '<AudioMIDISetup><EngineStates><State backend="%s" driver="%s" device="%s" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" input-channels="2" output-channels="2" active="1" use-buffered-io="0" midi-option="None" lru="%s"><MIDIDevices/></State></EngineStates></AudioMIDISetup>' \
		"$1" "$2" "$3" "$(date +%s)"
}
# the engine configuration of a configuration folder holding only that
# state: folder, then as engine_state
last_used_backend () {
	local dir=$1
	shift
	printf '<?xml version="1.0" encoding="UTF-8"?>\n<Sorrel version="6000"><Extra>%s</Extra></Sorrel>\n' \
		"$(engine_state "$@")" >"$dir/config"
}
