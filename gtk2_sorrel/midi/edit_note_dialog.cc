/*
 * Edits channel, pitch, velocity, start and length of a set of notes in one dialog. The
 * constructor fills the fields from one note and enables a row's check button only where the notes
 * differ. On Apply, done compares every note with the fields in force, collects the differences in
 * one note diff command of the region view and selects the notes again.
 */
#include "midi/edit_note_dialog.h"

#include <list>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "sorrel/midi_region.h"

#include "config/i18n.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"

namespace {

// The label is managed, so the container it is attached to deletes it.
Gtk::Label*
left_label (std::string const& text)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	l->set_alignment (0.0, 0.5);
	return l;
}

} // namespace

// The set must not be empty, as its first note is read without a test. The set is ordered by
// pointer, so that note is not necessarily the earliest or the lowest.
EditNoteDialog::EditNoteDialog (MidiRegionView* rv, std::set<NoteBase*> n)
	: SorrelDialog (_ ("Note"), false, false)
	, _region_view (rv)
	, _events (n)
	, _channel_adj (1, 1, 16, 1, 2)
	, _channel (_channel_adj, 0, 0)
	, _channel_all (_ ("Set selected notes to this channel"), false)
	, _pitch_adj (0, 0, 127, 1, 10)
	, _pitch (_pitch_adj, 0, 0)
	, _pitch_all (_ ("Set selected notes to this pitch"), false)
	, _velocity_adj (0, 0, 127, 1, 10)
	, _velocity (_velocity_adj, 0, 0)
	, _velocity_all (_ ("Set selected notes to this velocity"), false)
	, _time_clock ("notetime", true, "", true, false, false, false, false)
	, _time_all (_ ("Set selected notes to this time"), false)
	, _length_clock ("notelength", true, "", true, false, true, false, false)
	, _length_all (_ ("Set selected notes to this length"), false)
{
	_table.set_row_spacings (6);
	_table.set_col_spacings (6);

	const Gtk::AttachOptions ef = Gtk::EXPAND | Gtk::FILL;
	auto row = [&] (int r, char const* label, Gtk::Widget& value, Gtk::CheckButton& all) {
		_table.attach (*left_label (label), 0, 1, r, r + 1, ef, ef);
		_table.attach (value, 1, 2, r, r + 1, ef, ef);
		_table.attach (all, 2, 3, r, r + 1, ef, ef);
	};
	row (0, _ ("Channel"), _channel, _channel_all);
	row (1, _ ("Pitch"), _pitch, _pitch_all);
	row (2, _ ("Velocity"), _velocity, _velocity_all);
	row (3, _ ("Time"), _time_clock, _time_all);
	row (4, _ ("Length"), _length_clock, _length_all);

	MidiRegionView::NotePtr const& first = (*_events.begin ())->note ();
	// Notes hold channels 0 to 15 and the field shows 1 to 16: a stored 9 appears as 10, and done
	// takes the 1 off again.
	_channel.set_value ((first->channel () & 0xf) + 1);
	_pitch.set_value (first->note ());
	_velocity.set_value (first->velocity ());

	SORREL::Session* s = rv->get_time_axis_view ().session ();
	_time_clock.set_session (s);
	_time_clock.set_mode (AudioClock::BBT);
	_length_clock.set_session (s);
	_length_clock.set_mode (AudioClock::BBT);

	// Note times are beats within the source, while the clocks work in absolute samples, so the
	// region view converts between them.
	_time_clock.set (rv->source_beats_to_absolute_samples (first->time ()), true, 0);
	/* the length as the span from the note's start */
	_length_clock.set (rv->source_beats_to_absolute_samples (first->end_time ()), true,
			   rv->source_beats_to_absolute_samples (first->time ()));

	// All start insensitive and the loop below enables those with a difference. For pitches 60, 60
	// and 64 on one channel, the pitch button is enabled and the channel button is not; with a
	// single note none is.
	for (Gtk::CheckButton* c : { &_channel_all, &_pitch_all, &_velocity_all, &_time_all, &_length_all }) {
		c->set_sensitive (false);
	}
	for (NoteBase* e : _events) {
		MidiRegionView::NotePtr const& o = e->note ();
		if ((o->channel () & 0xf) != (first->channel () & 0xf)) {
			_channel_all.set_sensitive (true);
		}
		if (o->note () != first->note ()) {
			_pitch_all.set_sensitive (true);
		}
		if (o->velocity () != first->velocity ()) {
			_velocity_all.set_sensitive (true);
		}
		if (o->time () != first->time ()) {
			_time_all.set_sensitive (true);
		}
		if (o->length () != first->length ()) {
			_length_all.set_sensitive (true);
		}
	}

	get_vbox ()->pack_start (_table, true, true);
	_table.show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

EditNoteDialog::~EditNoteDialog () {}

void
EditNoteDialog::done (int r)
{
	// Any other response, closing the window included, leaves the notes as they are.
	if (r != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	// Takes in a number that was typed but not yet committed; without this the spin buttons would
	// still report the old value.
	_channel.update ();
	_pitch.update ();
	_velocity.update ();

	_region_view->start_note_diff_command (_ ("edit note"));
	bool had_change = false;
	/* a switch left insensitive means the notes agreed: the field applies */
	auto applies = [] (Gtk::CheckButton const& c) { return !c.get_sensitive () || c.get_active (); };

	if (applies (_channel_all)) {
		const uint8_t c = (uint8_t) (_channel.get_value_as_int () - 1);
		for (NoteBase* e : _events) {
			if ((e->note ()->channel () & 0xf) != c) {
				_region_view->change_note_channel (e, (int8_t) c, false);
				had_change = true;
			}
		}
	}
	// With pitches 60 and 64, an unticked button leaves both alone; ticked with 62 in the field,
	// both become 62.
	if (applies (_pitch_all)) {
		const uint8_t p = (uint8_t) _pitch.get_value_as_int ();
		for (NoteBase* e : _events) {
			// Notes that already have the value are skipped, so the command holds real changes
			// only.
			if (e->note ()->note () != p) {
				_region_view->change_note_note (e, (int8_t) p, false);
				had_change = true;
			}
		}
	}
	if (applies (_velocity_all)) {
		const uint8_t v = (uint8_t) _velocity.get_value_as_int ();
		for (NoteBase* e : _events) {
			if (e->note ()->velocity () != v) {
				_region_view->change_note_velocity (e, (int8_t) v, false);
				had_change = true;
			}
		}
	}
	// Read outside the block below because the length needs it as well, even when the time itself
	// is not applied.
	const SORREL::samplepos_t t = _time_clock.current_time ();
	if (applies (_time_all)) {
		const Horolog::Beats start = _region_view->absolute_samples_to_source_beats (t);
		for (NoteBase* e : _events) {
			if (e->note ()->time () != start) {
				_region_view->change_note_time (e, start, false);
				had_change = true;
			}
		}
	}
	if (applies (_length_all)) {
		const SORREL::samplecnt_t d = _length_clock.current_duration (t);
		// Samples per beat depend on the tempo at a position, so the length is the difference of
		// two converted positions. At 48000 Hz, 24000 samples are one quarter note at 120 bpm but
		// half of one at 60. The tempo is taken at the time clock's position for all notes,
		// wherever each one starts.
		const Horolog::Beats length = _region_view->absolute_samples_to_source_beats (t + d) -
					      _region_view->absolute_samples_to_source_beats (t);
		for (NoteBase* e : _events) {
			if (e->note ()->length () != length) {
				_region_view->change_note_length (e, length);
				had_change = true;
			}
		}
	}

	// Pressing Apply with nothing altered ends here, and the command opened above is aborted.
	if (!had_change) {
		_region_view->abort_command ();
	}
	_region_view->apply_diff ();

	std::list<Tessera::event_id_t> ids;
	for (NoteBase* e : _events) {
		ids.push_back (e->note ()->id ());
	}
	_region_view->select_notes (ids);
}
