/*
 * Makes the MIDI input ports marked for selection feed only the first selected MIDI track. It
 * finds that track, gathers the marked ports from the engine, then walks all routes, connecting
 * the chosen track and disconnecting the others.
 */
#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "editor/editor_context.h"
#include "editor/ops/midi_follow.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

void
follow_midi_selection (EditorContext& ed)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	if (!ed.session () || !e || !SORREL::Config || !SORREL::Config->get_midi_input_follows_selection ()) {
		return;
	}
	boost::shared_ptr<SORREL::MidiTrack> first;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		RouteUI* r = dynamic_cast<RouteUI*> (tv);
		// The assignment is intended: a lane without a MIDI track leaves first null and the search
		// goes on to the next.
		if (r && (first = r->midi_track ())) {
			break;
		}
	}
	if (!first) {
		return;
	}
	std::vector<std::string> known, following;
	e->get_known_midi_ports (known);
	for (std::string const& n : known) {
		SORREL::MidiPortInformation const i = e->midi_port_information (n);
		if (i.exists && i.input && (i.properties & SORREL::MidiPortSelection)) {
			following.push_back (n);
		}
	}
	for (boost::shared_ptr<SORREL::Route> const& r : *ed.session ()->routes ().get_routes ()) {
		boost::shared_ptr<SORREL::MidiTrack> mt = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
		SORREL::MidiPort* in = mt ? mt->midi_input () : nullptr;
		if (!in) {
			continue;
		}
		for (std::string const& p : following) {
			bool const connected = in->connected_to (p);
			// Connections change only where the present state differs, so repeating the call with
			// the same selection leaves existing ones alone.
			if (mt == first && !connected) {
				in->connect (p);
			} else if (mt != first && connected) {
				in->disconnect (p);
			}
		}
	}
}
