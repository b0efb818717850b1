/* Editor: with the engine option "midi-input-follows-selection" on, the
 * MIDI input of the first selected MIDI track is connected to every
 * MIDI port flagged to follow the selection, and no other MIDI track's
 * input is. A selection without a MIDI track leaves the connections as
 * they are. */
#include "guikit/gtk_ui.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "editor/editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

void
Editor::connect_midi_selection_follow ()
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	if (!e || !SORREL::Config) {
		return;
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	/* the flags changed, or a flagged port came */
	for (Kiln::Signal0<void>* s : { &e->MidiSelectionPortsChanged, &e->PortRegisteredOrUnregistered }) {
		s->connect (
			_session_connections, invalidator (*this), [this] () { follow_midi_selection (); }, gui);
	}
	SORREL::Config->ParameterChanged.connect (
		_session_connections, invalidator (*this),
		[this] (std::string const& k) {
			if (k == "midi-input-follows-selection") {
				follow_midi_selection ();
			}
		},
		gui);
}

void
Editor::follow_midi_selection ()
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	if (!_session || !e || !SORREL::Config || !SORREL::Config->get_midi_input_follows_selection ()) {
		return;
	}
	boost::shared_ptr<SORREL::MidiTrack> first;
	for (TimeAxisView* tv : _selection->tracks) {
		RouteUI* r = dynamic_cast<RouteUI*> (tv);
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
	for (boost::shared_ptr<SORREL::Route> const& r : *_session->get_routes ()) {
		boost::shared_ptr<SORREL::MidiTrack> mt = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
		SORREL::MidiPort* in = mt ? mt->midi_input () : nullptr;
		if (!in) {
			continue;
		}
		for (std::string const& p : following) {
			bool const connected = in->connected_to (p);
			if (mt == first && !connected) {
				in->connect (p);
			} else if (mt != first && connected) {
				in->disconnect (p);
			}
		}
	}
}
