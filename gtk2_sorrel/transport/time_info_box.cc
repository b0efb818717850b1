#include "transport/time_info_box.h"

#include "kiln/compose.h"
#include "sorrel/session.h"

#include "app/i18n.h"
#include "transport/audio_clock.h"

TimeInfoBox::TimeInfoBox (std::string const& name)
	: table (3, 3)
	, start_label (_ ("Start"))
	, end_label (_ ("End"))
	, length_label (_ ("Length"))
	, syncing_selection (false)
{
	set_name ("TimeInfoBox");
	selection_start.reset (new AudioClock (string_compose ("%1-selection-start", name), false, "selection", false,
					       false, false, false, false));
	selection_end.reset (new AudioClock (string_compose ("%1-selection-end", name), false, "selection", false,
					     false, false, false, false));
	selection_length.reset (new AudioClock (string_compose ("%1-selection-length", name), false, "selection", false,
						false, true, false, false));

	set_homogeneous (false);
	set_spacing (0);
	set_border_width (2);
	pack_start (table, false, false);
	table.set_homogeneous (false);
	table.set_spacings (0);
	table.set_border_width (2);
	table.set_col_spacings (2);

	Gtk::Label* const labels[] = { &start_label, &end_label, &length_label };
	AudioClock* const clocks[] = { selection_start.get (), selection_end.get (), selection_length.get () };
	for (int row = 1; row <= 3; ++row) {
		Gtk::Label& l = *labels[row - 1];
		l.set_alignment (1.0, 0.5);
		l.set_name ("TimeInfoSelectionLabel");
		table.attach (l, 0, 1, row, row + 1, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
		table.attach (*clocks[row - 1], 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0,
			      0);
	}
	show_all ();

	for (AudioClock* c : clocks) {
		c->ModeSwitched.connect (sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::sync_selection_mode), c));
	}
	for (AudioClock* c : { selection_start.get (), selection_end.get () }) {
		/* after the clock's own handling */
		c->signal_button_release_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::clock_button_release_event), c), true);
	}
	/* the editor's selection and mouse mode come with the editor */
}

TimeInfoBox::~TimeInfoBox () {}

void
TimeInfoBox::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	selection_start->set_session (s);
	selection_end->set_session (s);
	selection_length->set_session (s);
}

void
TimeInfoBox::sync_selection_mode (AudioClock* src)
{
	if (syncing_selection) {
		return;
	}
	syncing_selection = true;
	selection_start->set_mode (src->mode (), false);
	selection_end->set_mode (src->mode (), false);
	selection_length->set_mode (src->mode (), false);
	syncing_selection = false;
}

bool
TimeInfoBox::clock_button_release_event (GdkEventButton* ev, AudioClock* src)
{
	if (!_session || ev->button != 1) {
		return false;
	}
	if (!src->off ()) {
		_session->request_locate (src->current_time (0));
	}
	return true;
}
