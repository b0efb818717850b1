/* The editor's MIDI input following its selection: the engine's notices
 * it follows; what it does is in ops/midi_follow.h. */
#include "guikit/gtk_ui.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"

#include "editor/editor.h"
#include "editor/ops/midi_follow.h"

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
			_session_connections, invalidator (*this), [this] () { follow_midi_selection (*this); }, gui);
	}
	SORREL::Config->ParameterChanged.connect (
		_session_connections, invalidator (*this),
		[this] (std::string const& k) {
			if (k == "midi-input-follows-selection") {
				follow_midi_selection (*this);
			}
		},
		gui);
}
