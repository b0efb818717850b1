/*
 * Keeps three clocks showing the extent of the editor's current selection. Selection and
 * mouse-mode signals both end in selection_changed, which picks time range, regions or automation
 * points by mouse mode and hands one start and end pair to show_range, or blanks the clocks
 * through set_off. In object mode it also listens to the playlists of the selected regions, so
 * that edits refresh the clocks through region_selection_changed. In the other direction, a click
 * on the start or end clock asks the session transport to locate, and a mode change on one clock
 * is copied to all three.
 */
#include "transport/time_info_box.h"

#include <algorithm>
#include <limits>
#include <set>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "lanes/automation_line.h"
#include "lanes/public_editor.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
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
	// Row 0 stays empty: label and clock i go to table row i + 1, so start is row 1 and length is
	// row 3. The two arrays must keep the same order, or a label would name the wrong clock.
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
	// The length clock is left out, as its value is a duration and not a place to locate to.
	for (AudioClock* c : { selection_start.get (), selection_end.get () }) {
		/* after the clock's own handling */
		c->signal_button_release_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &TimeInfoBox::clock_button_release_event), c), true);
	}
	if (PublicEditor* ed = PublicEditor::instance ()) {
		Selection& sel (ed->get_selection ());
		sel.TimeChanged.connect (sigc::mem_fun (*this, &TimeInfoBox::selection_changed));
		sel.RegionsChanged.connect (sigc::mem_fun (*this, &TimeInfoBox::selection_changed));
		ed->MouseModeChanged.connect (
			editor_connections, invalidator (*this), [this] () { track_mouse_mode (); },
			Guikit::UI::instance ());
	}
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
	// Should set_mode raise ModeSwitched in turn, it would arrive in this same method; the flag
	// makes such nested calls return at once instead of recursing.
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
	// A clock that is off has no position to offer, so the click is consumed without a locate.
	if (!src->off ()) {
		_session->transport ().request_locate (src->current_time (0));
	}
	return true;
}

void
TimeInfoBox::show_range (SORREL::samplepos_t s, SORREL::samplepos_t e)
{
	selection_start->set_off (false);
	selection_end->set_off (false);
	selection_length->set_off (false);
	selection_start->set (s, false);
	selection_end->set (e, false);
	selection_length->set (e, false, s);
}

void
TimeInfoBox::set_off ()
{
	selection_start->set_off (true);
	selection_end->set_off (true);
	selection_length->set_off (true);
}

bool
TimeInfoBox::smart_mode () const
{
	/* the editor registers it with its mouse-mode actions; until then
	 * there is no smart mode */
	Glib::RefPtr<Gtk::ToggleAction> act =
		ActionManager::get_toggle_action ("MouseMode", "set-mouse-mode-object-range", false);
	return act && act->get_active ();
}

void
TimeInfoBox::track_mouse_mode ()
{
	selection_changed ();
}

void
TimeInfoBox::selection_changed ()
{
	// Dropped before anything else: the playlists watched so far may hold no selected region now,
	// and connecting again without this would make one edit fire the refresh several times.
	playlist_connections.drop_connections ();
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed) {
		return;
	}
	Selection const& sel (ed->get_selection ());
	switch (ed->current_mouse_mode ()) {
	case Editing::MouseRange:
		if (!sel.time.empty ()) {
			show_range (sel.time.start (), sel.time.end_sample ());
		} else if (smart_mode () && !sel.regions.empty ()) {
			show_range (sel.regions.start (), sel.regions.end_sample ());
		} else {
			set_off ();
		}
		break;
	case Editing::MouseObject:
		if (!sel.regions.empty ()) {
			/* moving or trimming a selected region follows without a selection change */
			for (auto const& pl : sel.regions.playlists ()) {
				if (pl) {
					pl->ContentsChanged.connect (
						playlist_connections, invalidator (*this),
						[this] () { region_selection_changed (); }, Guikit::UI::instance ());
				}
			}
			region_selection_changed ();
		} else if (!sel.points.empty ()) {
			// Opposite extremes, so the first point replaces both. Points at 96000 and 48000 give
			// 48000 to 96000; a single point gives a range of zero length.
			SORREL::samplepos_t s = std::numeric_limits<SORREL::samplepos_t>::max ();
			SORREL::samplepos_t e = 0;
			for (ControlPoint const* cp : sel.points) {
				const SORREL::samplepos_t at = cp->line ().session_position (cp->model ());
				s = std::min (s, at);
				e = std::max (e, at);
			}
			show_range (s, e);
		} else if (smart_mode () && !sel.time.empty ()) {
			show_range (sel.time.start (), sel.time.end_sample ());
		} else {
			set_off ();
		}
		break;
	default:
		set_off ();
		break;
	}
}

// Runs at the end of an object-mode selection change and on later playlist edits, so it reads the
// extent anew instead of keeping it. The playlists are watched only while object mode has regions
// selected.
void
TimeInfoBox::region_selection_changed ()
{
	if (PublicEditor* ed = PublicEditor::instance ()) {
		RegionSelection const& rs (ed->get_selection ().regions);
		show_range (rs.start (), rs.end_sample ());
	}
}
