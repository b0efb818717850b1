/* EditNoteDialog: the channel, pitch, velocity, start and length of the
 * selected notes of one MIDI region view, typed in and applied to all of
 * them as one note diff. A field where the notes differ applies only when
 * its switch is ticked; one where they agree always applies. Not modal:
 * the editor shows it and calls done with the response.
 *
 * GUI thread only. */
#pragma once

#include <set>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "config/sorrel_dialog.h"
#include "transport/audio_clock.h"

class MidiRegionView;
class NoteBase;

class EditNoteDialog : public SorrelDialog
{
public:
	EditNoteDialog (MidiRegionView*, std::set<NoteBase*>);
	~EditNoteDialog () override;

	/* applies the fields on the accept response, else nothing */
	void done (int response);

	Gtk::SpinButton& channel_box () { return _channel; }
	Gtk::SpinButton& pitch_box () { return _pitch; }
	Gtk::SpinButton& velocity_box () { return _velocity; }
	AudioClock& time_clock () { return _time_clock; }
	AudioClock& length_clock () { return _length_clock; }
	Gtk::CheckButton& channel_switch () { return _channel_all; }
	Gtk::CheckButton& pitch_switch () { return _pitch_all; }
	Gtk::CheckButton& velocity_switch () { return _velocity_all; }
	Gtk::CheckButton& time_switch () { return _time_all; }
	Gtk::CheckButton& length_switch () { return _length_all; }

private:
	MidiRegionView* _region_view;
	std::set<NoteBase*> _events;
	Gtk::Adjustment _channel_adj;
	Gtk::SpinButton _channel;
	Gtk::CheckButton _channel_all;
	Gtk::Adjustment _pitch_adj;
	Gtk::SpinButton _pitch;
	Gtk::CheckButton _pitch_all;
	Gtk::Adjustment _velocity_adj;
	Gtk::SpinButton _velocity;
	Gtk::CheckButton _velocity_all;
	AudioClock _time_clock;
	Gtk::CheckButton _time_all;
	AudioClock _length_clock;
	Gtk::CheckButton _length_all;
	Gtk::Table _table;
};
