/*
 * Gives a MIDI track its output port and holds the session's MIDI parts: tempo map, MIDI path,
 * choice of source loader and panic. A panic takes two steps: midi_panic asks each MIDI track for
 * one, and publish_outputs writes the messages once it finds _panic_pending set and has a port
 * buffer. The track's own audio buffers are only filled with silence.
 */
#include "sorrel/midi_track.h"
#include "sorrel/session_directory.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_source.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

std::string
midi_out_name (std::string const& track)
{
	return track + "/midi_out 1";
}

} // namespace

MidiTrack::MidiTrack (Session& s, std::string const& name, uint32_t n_channels)
	: Track (s, name, PresentationInfo::MidiTrack, n_channels)
	, _midi_out (new Port (midi_out_name (name), DataType::MIDI, true))
{
	// The port's name derives from the track's, so each rename must set it again. The handler
	// captures this, so its connection must not outlive the track.
	NameChanged.connect_same_thread (_midi_connections,
					 [this] () { _midi_out->set_name (midi_out_name (this->name ())); });
}

MidiTrack::~MidiTrack ()
{
}

void
MidiTrack::set_step_editing (bool yn)
{
	if (yn != _step_editing) {
		_step_editing = yn;
		StepEditStatusChange (yn); /* EMIT SIGNAL */
	}
}

void
MidiTrack::fill_buffers (samplepos_t, pframes_t nframes, bool)
{
	for (auto& b : _bufs) {
		memset (b.data (), 0, sizeof (Sample) * nframes);
	}
}

void
MidiTrack::publish_outputs (pframes_t nframes)
{
	Track::publish_outputs (nframes);
	if (!AudioEngine::in_process_callback ()) {
		return;
	}
	PortEngine::PortHandle h = _midi_out->port_handle ();
	AudioEngine* e = AudioEngine::instance ();
	PortEngine* pe = h && e ? e->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	// Leaving before the exchange below keeps a pending panic for a later cycle that has a buffer.
	if (!buf) {
		return;
	}
	/* an output's events are the cycle's own */
	pe->midi_clear (buf);
	// Reads and clears the flag in one step, so one request is sent once.
	if (!_panic_pending.exchange (false, std::memory_order_acq_rel)) {
		return;
	}
	/* the track holds no notes of its own (nothing plays MIDI through
	 * it), so the messages alone resolve what a receiver still sounds;
	 * the controller reset also lifts the sustain pedal */
	static const uint8_t controllers[] = { 123, 120, 121 };
	for (uint8_t chn = 0; chn < 16; ++chn) {
		for (uint8_t cc : controllers) {
			const uint8_t msg[3] = { (uint8_t) (0xb0 | chn), cc, 0 };
			pe->midi_event_put (buf, 0, msg, 3);
		}
	}
}

/* The session's MIDI parts. */

TempoMap&
Session::tempo_map ()
{
	// Made on first use, from the sample rate at that call; the const overload comes through here
	// too.
	if (!_tempo_map) {
		_tempo_map.reset (new TempoMap (_sample_rate));
	}
	return *_tempo_map;
}

TempoMap const&
Session::tempo_map () const
{
	return const_cast<Session*> (this)->tempo_map ();
}

std::string
Session::midi_path () const
{
	return SessionDirectory (_path).midi_path ();
}

boost::shared_ptr<Source>
Session::source_from_state (XMLNode const& node, XMLNode const& session)
{
	std::string type;
	// A node without a type property is read as audio.
	if (node.get_property ("type", type) && type == "midi") {
		return midi_source_from_state (node, session);
	}
	return audio_source_from_state (node, session);
}

void
Session::midi_panic ()
{
	boost::shared_ptr<RouteList> routes = _routes.reader ();
	for (auto const& r : *routes) {
		if (MidiTrack* t = dynamic_cast<MidiTrack*> (r.get ())) {
			t->request_panic ();
		}
	}
}

} // namespace SORREL
