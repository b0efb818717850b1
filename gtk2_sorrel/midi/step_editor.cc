/*
 * Enters notes one step at a time: note-ons from the track's ring buffer are placed at a beat
 * cursor in one MIDI region. _insert_position is a place in the session that finds or creates the
 * region, and _beat_position counts from that region's start. They have to be set up in the order
 * insert position, region, beat position, and step_add_note repeats that sequence when the region
 * or its view is missing. The StepEntry window is shared between tracks, so its current editor is
 * checked before it is released or hidden.
 */
#include "midi/step_editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"

#include "lanes/public_editor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/step_entry.h"

using Horolog::Beats;

namespace {

/* at most one tick */
bool
is_zero (Beats b)
{
	// Callers pass a zero length for none given; step_add_note then takes the window's note length
	// and step_edit_rest the grid's.
	return std::llabs (b.to_ticks ()) <= 1;
}

} // namespace

StepEditor::StepEditor (PublicEditor& e, boost::shared_ptr<SORREL::MidiTrack> t, MidiTimeAxisView& lane)
	: _editor (e)
	, _track (t)
	, _lane (lane)
{
	_track->PlaylistChanged.connect (
		*this, invalidator (*this), [this] () { playlist_changed (); }, Guikit::UI::instance ());
	playlist_changed ();
}

StepEditor::~StepEditor ()
{
	/* another track's step entry is not this one's to end */
	StepEntry* w = StepEntry::existing ();
	if (w && w->step_editor () == this) {
		w->set_step_editor (nullptr);
	}
	_entry_hide_connection.disconnect ();
	_entry_delete_connection.disconnect ();
}

std::string
StepEditor::name () const
{
	return _track->name ();
}

Beats
StepEditor::note_length () const
{
	return StepEntry::instance ().note_length ();
}

int
StepEditor::step_add_bank_change (uint8_t, uint8_t)
{
	return 0;
}

int
StepEditor::step_add_program_change (uint8_t, uint8_t)
{
	return 0;
}

void
StepEditor::step_entry_done ()
{
	// Disconnected first, so a hide raised while the track is being switched off cannot come back
	// in here.
	_entry_hide_connection.disconnect ();
	_entry_delete_connection.disconnect ();
	_track->set_step_editing (false);
}

bool
StepEditor::step_entry_hidden (GdkEventAny*)
{
	step_entry_done ();
	/* the window lives on for the next step entry */
	return true;
}

void
StepEditor::playlist_changed ()
{
	_region_removed_connection.disconnect ();
	if (boost::shared_ptr<SORREL::Playlist> pl = _track->playlist ()) {
		pl->RegionRemoved.connect (
			_region_removed_connection, invalidator (*this),
			[this] (boost::weak_ptr<SORREL::Region> r) { region_removed (r); }, Guikit::UI::instance ());
	}
}

void
StepEditor::region_removed (boost::weak_ptr<SORREL::Region> wr)
{
	boost::shared_ptr<SORREL::Region> r = wr.lock ();
	// r has to be tested too: an expired pointer gives null, which would equal a _step_region that
	// is null. With the region forgotten, the next note sets up position, region and cursor anew.
	if (r && r == _step_region) {
		_step_region.reset ();
		_step_region_view = nullptr;
		_beat_position = Beats (-1, 0);
	}
}

// Subtracts two places on the tempo map instead of scaling d, so tempo changes inside the region
// count: from quarter 4 to quarter 6.5 is 2.5 beats. Needs a session and _step_region, as do the
// two conversions below.
Beats
StepEditor::region_samples_to_region_beats (SORREL::samplecnt_t d) const
{
	SORREL::TempoMap const& map = _lane.session ()->tempo_map ();
	const SORREL::samplepos_t pos = _step_region->position ();
	return Beats::from_double (map.quarter_note_at_sample (pos + d) - map.quarter_note_at_sample (pos));
}

SORREL::samplecnt_t
StepEditor::region_beats_to_region_samples (Beats b) const
{
	SORREL::TempoMap const& map = _lane.session ()->tempo_map ();
	const SORREL::samplepos_t pos = _step_region->position ();
	return (SORREL::samplecnt_t) llround (
		       map.sample_at_quarter_note (map.quarter_note_at_sample (pos) + b.to_double ())) -
	       pos;
}

// Shifts a beat of the region to one counted from where its source begins, which differs once the
// region's start is not 0: with the region at quarter 8 and its source beginning at quarter 6,
// beat 1 becomes beat 3.
Beats
StepEditor::source_beats (Beats b) const
{
	SORREL::TempoMap const& map = _lane.session ()->tempo_map ();
	const SORREL::samplepos_t pos = _step_region->position ();
	return b + Beats::from_double (map.quarter_note_at_sample (pos) -
				       map.quarter_note_at_sample (pos - _step_region->start ()));
}

void
StepEditor::prepare_step_edit_region ()
{
	_step_region.reset ();
	_step_region_view = nullptr;
	boost::shared_ptr<SORREL::Playlist> pl = _track->playlist ();
	if (!pl || !_lane.session ()) {
		return;
	}
	if (boost::shared_ptr<SORREL::Region> r = pl->top_region_at (_insert_position)) {
		_step_region = boost::dynamic_pointer_cast<SORREL::MidiRegion> (r);
	}
	// Reached with no region at the insert position, or with one on top that is not MIDI. The new
	// one is a bar long from that very spot, not up to the next bar line: in 4/4, beat 9.5 gives
	// an end at 13.5.
	if (!_step_region) {
		SORREL::TempoMap const& map = _lane.session ()->tempo_map ();
		const double b = std::max (0.0, map.beat_at_sample (_insert_position));
		const double bar = map.meter_at_sample (_insert_position).divisions_per_bar ();
		const SORREL::samplepos_t end = map.sample_at_beat (b + bar);
		_step_region = boost::dynamic_pointer_cast<SORREL::MidiRegion> (
			_lane.add_region (_insert_position, end - _insert_position, true));
	}
	if (_step_region && _lane.midi_view ()) {
		_step_region_view = dynamic_cast<MidiRegionView*> (_lane.midi_view ()->find_view (_step_region));
	}
}

void
StepEditor::beat_position_from_edit_point ()
{
	if (!_step_region || !_step_region_view) {
		return;
	}
	const SORREL::samplepos_t p = std::max<SORREL::samplepos_t> (
		0, _editor.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false) -
			   _step_region->position ());
	_beat_position = region_samples_to_region_beats (p);
	_step_region_view->move_step_edit_cursor (_beat_position);
}

void
StepEditor::show_cursor ()
{
	if (_step_region_view) {
		_step_region_view->show_step_edit_cursor (_beat_position);
		_step_region_view->set_step_edit_cursor_width (note_length ());
	}
}

void
StepEditor::start_step_editing ()
{
	_triplet_countdown = 0;
	_within_chord = false;
	_chord_duration = Beats ();
	_step_region.reset ();
	_step_region_view = nullptr;
	_last_pitch = -1;
	_last_note_end = Beats ();
	resync_step_edit_position ();
	prepare_step_edit_region ();
	beat_position_from_edit_point ();

	StepEntry& w = StepEntry::instance ();
	w.set_step_editor (this);
	// Assigning a sigc connection does not disconnect the old one, so a second start would leave
	// the first handlers attached.
	_entry_delete_connection.disconnect ();
	_entry_hide_connection.disconnect ();
	_entry_delete_connection =
		w.signal_delete_event ().connect (sigc::mem_fun (*this, &StepEditor::step_entry_hidden), true);
	_entry_hide_connection = w.signal_hide ().connect (sigc::mem_fun (*this, &StepEditor::step_entry_done), true);
	show_cursor ();
	w.present ();
}

void
StepEditor::stop_step_editing ()
{
	/* not when the window already serves another track */
	StepEntry* w = StepEntry::existing ();
	if (w && (w->step_editor () == this || !w->step_editor ())) {
		w->hide ();
	}
	if (_step_region_view) {
		_step_region_view->hide_step_edit_cursor ();
	}
	_step_region.reset ();
	_step_region_view = nullptr;
}

void
StepEditor::check_step_edit ()
{
	Kiln::RingBufferNPT<unsigned char>& incoming = _track->step_edit_ring_buffer ();
	if (!incoming.read_space ()) {
		return;
	}
	std::vector<unsigned char> buf (32);
	while (incoming.read_space ()) {
		// A record is time, type, size and then size bytes; time and type are read only to get
		// past them. The bytes 0x92, 60, 100 give channel 2 (counted from 0), pitch 60 and
		// velocity 100.
		int64_t time;
		uint32_t type, size;
		if (incoming.read ((unsigned char*) &time, sizeof (time)) != sizeof (time) ||
		    incoming.read ((unsigned char*) &type, sizeof (type)) != sizeof (type) ||
		    incoming.read ((unsigned char*) &size, sizeof (size)) != sizeof (size)) {
			return;
		}
		if (size > buf.size ()) {
			buf.resize (size);
		}
		if (incoming.read (buf.data (), size) != size) {
			return;
		}
		/* only note-ons are steps, the note of the window's length; one
		 * of velocity 0 is how many keyboards end a note */
		if (size == 3 && (buf[0] & 0xf0) == 0x90 && buf[2] > 0) {
			step_add_note (buf[0] & 0x0f, buf[1], buf[2], Beats ());
		}
	}
}

int
StepEditor::step_add_note (uint8_t channel, uint8_t pitch, uint8_t velocity, Beats length)
{
	if (!_step_region || !_step_region_view) {
		resync_step_edit_position ();
		prepare_step_edit_region ();
		beat_position_from_edit_point ();
		show_cursor ();
		if (!_step_region_view) {
			return 0;
		}
	}
	if (is_zero (length)) {
		length = note_length ();
	}
	if (MidiStreamView* sv = _lane.midi_view ()) {
		if (pitch < sv->lowest_note () || pitch > sv->highest_note ()) {
			sv->update_note_range (pitch);
			sv->set_note_range (MidiStreamView::ContentsNoteRange);
		}
	}
	/* keep the note in view */
	const SORREL::samplepos_t end =
		_step_region->position () + region_beats_to_region_samples (_beat_position + length);
	// Once the note would end past the right edge, the view moves so that this end lies a quarter
	// of a page from the left: page 400000 and end 1000000 give an origin of 900000.
	if (end >= _editor.leftmost_sample () + _editor.current_page_samples ()) {
		_editor.reset_x_origin (end - _editor.current_page_samples () / 4);
	}
	Beats at = _beat_position, len = length;
	if (_last_pitch != -1 && pitch == (uint8_t) _last_pitch && _beat_position == _last_note_end) {
		/* the same pitch right after itself: apart by a tick, so both sound */
		at = at + Beats::ticks (1);
		// The end stays where it was: at tick 480 with a length of 480, the note runs from 481 for
		// 479 and ends at 960, so _last_note_end still meets the cursor for a third repeat.
		len = len - Beats::ticks (1);
	}
	_step_region_view->step_add_note (channel, pitch, velocity, source_beats (at), len);
	_last_pitch = (int8_t) pitch;
	_last_note_end = at + len;
	// Goes 3, 2, 1, 3 while triplets are on; 0 is off and stays so.
	if (_triplet_countdown != 0) {
		_triplet_countdown = _triplet_countdown == 1 ? 3 : _triplet_countdown - 1;
	}
	// Notes of a chord begin one tick after another while the drawn cursor waits;
	// step_edit_toggle_chord later moves on by the longest of them.
	if (_within_chord) {
		_beat_position += Beats::ticks (1);
		_chord_duration = std::max (_chord_duration, length);
	} else {
		_beat_position += length;
		_step_region_view->move_step_edit_cursor (_beat_position);
	}
	_step_region_view->set_step_edit_cursor_width (note_length ());
	return 0;
}

void
StepEditor::step_edit_rest (Beats length)
{
	if (is_zero (length)) {
		bool ok = false;
		length = _editor.get_grid_type_as_beats (ok, _insert_position);
		if (!ok) {
			return;
		}
	}
	if (!_step_region_view) {
		return;
	}
	_beat_position += length;
	_step_region_view->move_step_edit_cursor (_beat_position);
}

void
StepEditor::step_edit_sustain (Beats length)
{
	if (_step_region_view) {
		_step_region_view->step_sustain (length);
	}
}

// Keeps the position between 0 and the region's length: in a region of 4 beats, 3.5 plus 1 stops
// at 4, and 1 minus 2 stops at 0.
void
StepEditor::move_step_edit_beat_pos (Beats distance)
{
	if (!_step_region_view) {
		return;
	}
	if (distance > Beats ()) {
		_beat_position =
			std::min (_beat_position + distance, region_samples_to_region_beats (_step_region->length ()));
	} else if (distance < Beats ()) {
		if (-distance < _beat_position) {
			_beat_position += distance;
		} else {
			_beat_position = Beats ();
		}
	}
	_step_region_view->move_step_edit_cursor (_beat_position);
}

void
StepEditor::step_edit_toggle_chord ()
{
	if (_within_chord) {
		_within_chord = false;
		if (_step_region_view) {
			_beat_position += _chord_duration;
			_step_region_view->move_step_edit_cursor (_beat_position);
		}
	} else {
		_triplet_countdown = 0;
		_chord_duration = Beats ();
		_within_chord = true;
	}
}

void
StepEditor::step_edit_toggle_triplet ()
{
	if (_triplet_countdown != 0) {
		_triplet_countdown = 0;
	} else {
		_within_chord = false;
		_triplet_countdown = 3;
	}
}

// Goes up to the next whole beat counted from the region's start, not the session's: 2 beats and
// some ticks become 3, exactly 2 stays.
void
StepEditor::step_edit_beat_sync ()
{
	if (_beat_position.get_ticks () != 0) {
		_beat_position = Beats (_beat_position.get_beats () + 1, 0);
	}
	if (_step_region_view) {
		_step_region_view->move_step_edit_cursor (_beat_position);
	}
}

void
StepEditor::step_edit_bar_sync ()
{
	if (!_lane.session () || !_step_region_view || !_step_region) {
		return;
	}
	// Bars belong to the session's timeline, so the position goes out to a session sample, is
	// rounded there and comes back. step_edit_beat_sync then rounds up any ticks left over and
	// moves the cursor.
	SORREL::samplepos_t s = _step_region->position () + region_beats_to_region_samples (_beat_position);
	s = _lane.session ()->tempo_map ().round_to_bar (s, SORREL::RoundUpAlways);
	_beat_position = region_samples_to_region_beats (s - _step_region->position ());
	step_edit_beat_sync ();
}

void
StepEditor::resync_step_edit_to_edit_point ()
{
	resync_step_edit_position ();
	// Without a region there is no cursor to place; the next note reads the edit point again as it
	// sets one up.
	if (_step_region) {
		beat_position_from_edit_point ();
	}
}

void
StepEditor::resync_step_edit_position ()
{
	_insert_position = _editor.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, true);
}

// Moves the cursor only; _insert_position stays as it was.
void
StepEditor::reset_step_edit_beat_pos ()
{
	beat_position_from_edit_point ();
}

void
StepEditor::set_step_edit_cursor_width (Beats width)
{
	if (_step_region_view) {
		_step_region_view->set_step_edit_cursor_width (width);
	}
}
