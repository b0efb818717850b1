/*
 * Builds the form for inserting or removing time and fills it from the editor's time selection or,
 * failing that, its edit position. The remove flag picks the wording and leaves out the row on
 * intersected regions. A click on the action button goes to doit(), which answers OK once the
 * duration is not zero; the caller then reads the choices through the accessors.
 */
#include "editing_dialogs/insert_remove_time_dialog.h"

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using namespace SORREL;

InsertRemoveTimeDialog::InsertRemoveTimeDialog (PublicEditor& e, bool remove)
	: SorrelDialog (remove ? _ ("Remove Time") : _ ("Insert Time"))
	, _editor (e)
	, _all_playlists (_ ("Apply to all playlists of the selected track(s)"))
	, _move_glued (_ ("Move glued-to-musical-time regions (MIDI regions)"))
	, _move_markers (_ ("Move markers"))
	, _move_glued_markers (_ ("Move glued-to-musical-time markers"))
	, _move_locked_markers (_ ("Move locked markers"))
	, _duration_clock (new AudioClock ("insertTimeClock", true, "", true, false, true, false, true))
	, _position_clock (new AudioClock ("insertPosTimeClock", true, "", true, false, false, false, true))
{
	// Comes first because the clocks below are given _session.
	set_session (_editor.session ());

	get_vbox ()->set_border_width (12);
	get_vbox ()->set_spacing (4);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (2, 3, false));
	table->set_spacings (4);

	ApplicationHooks* app = ApplicationHooks::instance ();
	// Both clocks open in the primary clock's mode, or in samples if there is no such clock.
	AudioClock::Mode const mode =
		app && app->primary_clock_ptr () ? app->primary_clock_ptr ()->mode () : AudioClock::Samples;

	auto label = [] (std::string const& t) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (t));
		l->set_alignment (1.0, 0.5);
		return l;
	};
	table->attach (*label (remove ? _ ("Remove Time starting at:") : _ ("Insert Time starting at:")), 0, 1, 0, 1);
	_position_clock->set_session (_session);
	_position_clock->set_mode (mode);
	table->attach (*_position_clock, 1, 2, 0, 1);

	table->attach (*label (remove ? _ ("Time to remove:") : _ ("Time to insert:")), 0, 1, 1, 2);
	_duration_clock->set_session (_session);
	_duration_clock->set_mode (mode);
	table->attach (*_duration_clock, 1, 2, 1, 2);

	TimeSelection const& ts = _editor.get_selection ().time;
	if (ts.length () > 0) {
		samplepos_t const start = ts.start ();
		_position_clock->set (start, true);
		// The clock is given the selection's end together with its start, not a length: for a
		// selection from 48000 to 96000 it receives both numbers. The reference is needed because
		// the length of bars and beats depends on where they lie in the tempo map.
		_duration_clock->set (ts.end_sample (), true, start);
		_duration_clock->set_bbt_reference (start);
	} else {
		samplepos_t const pos = _editor.get_preferred_edit_position (Editing::EDIT_IGNORE_MOUSE);
		_position_clock->set (pos, true);
		_duration_clock->set_bbt_reference (pos);
		// Starts at zero, which doit() refuses, so the user has to enter a duration.
		_duration_clock->set (0);
	}

	if (!remove) {
		table->attach (*label (_ ("Intersected regions should:")), 0, 1, 2, 3);
		// The order of the rows is what intersected_region_action() decodes; change both together.
		_intersected_combo.append_text (_ ("stay in position"));
		_intersected_combo.append_text (_ ("move"));
		_intersected_combo.append_text (_ ("be split"));
		_intersected_combo.set_active (0);
		table->attach (_intersected_combo, 1, 2, 2, 3);
	}

	get_vbox ()->pack_start (*table, false, false);

	_all_playlists.set_active (false);
	get_vbox ()->pack_start (_all_playlists);
	_move_glued.set_active (true);
	get_vbox ()->pack_start (_move_glued);
	_move_markers.set_active (false);
	_move_markers.signal_toggled ().connect (sigc::mem_fun (*this, &InsertRemoveTimeDialog::move_markers_toggled));
	get_vbox ()->pack_start (_move_markers);

	/* the marker sub-options stand indented under "Move markers" */
	for (Gtk::CheckButton* b : { &_move_glued_markers, &_move_locked_markers }) {
		Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1.0, 1.0));
		a->set_padding (0, 0, 12, 0);
		a->add (*b);
		get_vbox ()->pack_start (*a);
	}
	_move_glued_markers.set_active (true);
	_move_locked_markers.set_active (false);

	Gtk::HBox* tempo = Gtk::manage (new Gtk::HBox (false, 6));
	_move_tempos.set_active (false);
	tempo->pack_start (_move_tempos, false, false);
	_tempo_label.set_markup (_ ("Move tempo and meter changes\n<i>(may cause oddities in the tempo map)</i>"));
	tempo->pack_start (_tempo_label, false, false);
	get_vbox ()->pack_start (*tempo);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_doit_button = Gtk::manage (new Gtk::Button (remove ? _ ("Remove time") : _ ("Insert time")));
	// The button carries no response of its own, unlike Cancel, so a click cannot end the dialog
	// before doit() has checked the duration.
	_doit_button->signal_clicked ().connect (sigc::mem_fun (*this, &InsertRemoveTimeDialog::doit));
	get_action_area ()->pack_start (*_doit_button);

	show_all ();
	// Switching off a check button that is already off emits no signal, so the sub-options are
	// greed out here by hand for the initial state.
	move_markers_toggled ();
}

InsertRemoveTimeDialog::~InsertRemoveTimeDialog ()
{
	// The clocks were made with plain new, not Gtk::manage, so the dialog deletes them itself.
	delete _duration_clock;
	delete _position_clock;
}

samplepos_t
InsertRemoveTimeDialog::position () const
{
	return _position_clock->current_time ();
}

samplecnt_t
InsertRemoveTimeDialog::distance () const
{
	// Measured from the chosen position, so a duration in bars and beats can change when the
	// position clock does.
	return _duration_clock->current_duration (position ());
}

Editing::InsertTimeOption
InsertRemoveTimeDialog::intersected_region_action ()
{
	switch (_intersected_combo.get_active_row_number ()) {
	case 1:
		return Editing::InsertTimeMove;
	case 2:
		return Editing::InsertTimeSplit;
	// Also covers the remove dialog, whose combo has no rows and reports -1.
	default:
		return Editing::InsertTimeStay;
	}
}

// Changes just whether the sub-options can be clicked, not their state. With the defaults,
// move_glued_markers() is true while move_markers() is false, so callers must look at
// move_markers() first.
void
InsertRemoveTimeDialog::move_markers_toggled ()
{
	_move_glued_markers.set_sensitive (_move_markers.get_active ());
	_move_locked_markers.set_sensitive (_move_markers.get_active ());
}

void
InsertRemoveTimeDialog::doit ()
{
	if (distance () != 0) {
		response (Gtk::RESPONSE_OK);
		return;
	}
	// No response is sent on this path, so the dialog stays open with its entries for another try.
	SorrelMessageDialog msg (*this, _ ("Invalid or zero duration entered. Please enter a valid duration"), false,
				 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}
