/* MidiRegionView: note edits through the model's diff commands, and the
 * pointer and keys that call them in the modes that edit the contents. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <gdk/gdkkeysyms.h>

#include "guikit/keyboard.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "lanes/cursor_context.h"
#include "lanes/drag.h"
#include "lanes/mouse_cursors.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "midi/midi_list_editor.h"
#include "midi/midi_note_dialogs.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/note_create_drag.h"

using Horolog::Beats;
using SORREL::MidiModel;
typedef MidiModel::NoteDiffCommand Cmd;

namespace {

/* an 8-bit sum kept within 0..127: past the top stays at 127, below 0 at 0 */
uint8_t
clamped_sum (uint8_t v)
{
	if (v < 128) {
		return v;
	}
	// The sum has wrapped into 8 bits, so 128..255 is split at 192: 120 + 12 = 132 is past the top
	// and gives 127, while 5 - 12 wraps to 249 and gives 0. This holds for steps of up to 64
	// either way; a larger one could land in the wrong half.
	return v < 192 ? 127 : 0;
}

} // namespace

// Opens the command that the note_diff_* methods fill and apply_diff runs. With one already open,
// a second call joins it and its name is dropped. Without a model nothing opens, and the later
// steps of the edit find no command and change nothing.
void
MidiRegionView::start_note_diff_command (std::string const& name)
{
	if (_open_note_diff || !_model) {
		return;
	}
	trackview.editor.begin_reversible_command (name);
	_open_note_diff = _model->new_note_diff_command (name);
}

// A new note has no item yet that could be selected, so the wish is kept by note in the two sets
// until the command has run. apply_diff hands the ids of the notes to select on to
// _pending_select_ids.
void
MidiRegionView::note_diff_add_note (NotePtr const& n, bool select, bool show_velocity)
{
	if (_open_note_diff) {
		_open_note_diff->add (n);
	}
	if (select) {
		_select_when_shown.insert (n);
	}
	if (show_velocity) {
		_velocity_when_shown.insert (n);
	}
}

void
MidiRegionView::note_diff_remove_note (NoteBase* item)
{
	if (_open_note_diff && item && item->note ()) {
		_open_note_diff->remove (item->note ());
	}
}

// The type of the value picks the overload: start times and lengths come here as Beats, while note
// number, velocity and channel go to the uint8_t one below. Both do nothing when no command is
// open.
void
MidiRegionView::note_diff_add_change (NoteBase* item, Property p, Beats v)
{
	if (_open_note_diff) {
		_open_note_diff->change (item->note (), p, v);
	}
}

void
MidiRegionView::note_diff_add_change (NoteBase* item, Property p, uint8_t v)
{
	if (_open_note_diff) {
		_open_note_diff->change (item->note (), p, v);
	}
}

// Runs the open command and brings the items up to date. With as_subcommand the reversible command
// stays open, so that the caller can put more into the same undo step and must commit it itself,
// as paste does after paste_internal.
void
MidiRegionView::apply_diff (bool as_subcommand, bool was_copy)
{
	// No open command means that start_note_diff_command began no reversible command either, so
	// there is nothing to commit.
	if (!_open_note_diff) {
		return;
	}
	const bool adds_or_removes = _open_note_diff->adds_or_removes ();
	// Adding or removing notes puts the present selection among the notes to select afterwards. A
	// copy leaves this out, so that the copies end up selected and not the originals.
	if (!was_copy && adds_or_removes) {
		for (NoteBase* item : _selection) {
			_select_when_shown.insert (item->note ());
		}
	}
	/* known before the command runs: in the GUI thread the model's
	 * announcement may redisplay at once */
	for (NotePtr const& n : _select_when_shown) {
		_pending_select_ids.insert (n->id ());
	}
	SORREL::Session& s = *trackview.editor.session ();
	if (as_subcommand) {
		_model->apply_command_as_subcommand (s, _open_note_diff);
	} else {
		_model->apply_command (s, _open_note_diff);
	}
	// The view lets go of the command without deleting it, unlike abort_command, which deletes one
	// that has not run. It is cleared before the redisplay, so that nothing called from there
	// takes the command for one still open.
	_open_note_diff = nullptr;
	/* the items must be there now, whenever the model announces */
	redisplay_model ();
	if (adds_or_removes) {
		_select_when_shown.clear ();
	}
	_velocity_when_shown.clear ();
	if (!as_subcommand) {
		trackview.editor.commit_reversible_command ();
	}
}

// Drops everything collected since start_note_diff_command: the command, the notes waiting to be
// selected or to show their velocity, and the editor's reversible command. The model has not been
// touched by then, as changes reach it in apply_diff.
void
MidiRegionView::abort_command ()
{
	delete _open_note_diff;
	_open_note_diff = nullptr;
	_select_when_shown.clear ();
	_velocity_when_shown.clear ();
	trackview.editor.abort_reversible_command ();
	clear_editor_note_selection ();
}

// With relative set, delta is a distance and a note that would pass the source's start stops
// there: 0.5 moved by -1 becomes 0. Otherwise delta is itself the new time. Each note stops on its
// own, so notes moved together can lose their spacing at the start.
void
MidiRegionView::change_note_time (NoteBase* item, Beats delta, bool relative)
{
	if (!_open_note_diff) {
		return;
	}
	Beats t = delta;
	if (relative) {
		const Beats start = item->note ()->time ();
		t = (delta < Beats () && start < -delta) ? Beats () : start + delta;
	}
	note_diff_add_change (item, Cmd::StartTime, t);
}

void
MidiRegionView::change_note_note (NoteBase* item, int8_t value, bool relative)
{
	// The sum is left to wrap in 8 bits, as clamped_sum expects, and that call brings it back
	// within 0..127.
	const uint8_t v = relative ? (uint8_t) (item->note ()->note () + value) : (uint8_t) value;
	note_diff_add_change (item, Cmd::NoteNumber, clamped_sum (v));
}

void
MidiRegionView::change_note_velocity (NoteBase* item, int8_t value, bool relative)
{
	const uint8_t v = relative ? clamped_sum ((uint8_t) (item->note ()->velocity () + value)) : (uint8_t) value;
	item->set_selected (item->selected ());
	note_diff_add_change (item, Cmd::Velocity, v);
}

// The list editor is made at the first call and kept; later calls bring the same one up. It needs
// the lane's MIDI track, so on another kind of lane nothing opens.
void
MidiRegionView::show_list_editor ()
{
	if (!_list_editor) {
		MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (&trackview);
		if (!lane) {
			return;
		}
		_list_editor = new MidiListEditor (trackview.session (), midi_region (), lane->midi_track ());
	}
	_list_editor->present ();
}

void
MidiRegionView::change_note_length (NoteBase* item, Beats length)
{
	/* a note keeps at least a tick, as a resize leaves it */
	note_diff_add_change (item, Cmd::Length, std::max (length, Beats::ticks (1)));
}

// Source beats count from where the source's beat 0 would lie on the timeline, which is the
// region's position less its start offset. At a steady 24000 samples a quarter, position 96000 and
// start 24000 put the origin at quarter 3, so source beat 2 is quarter 5, sample 120000.
SORREL::samplepos_t
MidiRegionView::source_beats_to_absolute_samples (Beats b) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	return (SORREL::samplepos_t) std::llround (map.sample_at_quarter_note (origin + b.to_double ()));
}

// The inverse of source_beats_to_absolute_samples, with the same origin. A sample before that
// origin gives negative beats; they are not clamped here, so a caller that needs a valid note time
// must do that.
Beats
MidiRegionView::absolute_samples_to_source_beats (SORREL::samplepos_t s) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	return Beats::from_double (map.quarter_note_at_sample (s) - origin);
}

// Both ends are looked up in the tempo map, because the same number of samples can hold a
// different number of beats depending on where the region lies.
double
MidiRegionView::region_samples_to_region_beats_double (SORREL::samplecnt_t s) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	return map.quarter_note_at_sample (_region->position () + s) -
	       map.quarter_note_at_sample (_region->position ());
}

Beats
MidiRegionView::region_samples_to_region_beats (SORREL::samplecnt_t s) const
{
	return Beats::from_double (region_samples_to_region_beats_double (s));
}

// Beats counted from the region's left edge, not from the source's start, become a length in
// samples. The end is found on the timeline first and the position then taken off, so tempo
// changes within the region count.
SORREL::samplecnt_t
MidiRegionView::region_beats_to_region_samples (Beats b) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position ());
	return (SORREL::samplecnt_t) std::llround (map.sample_at_quarter_note (origin + b.to_double ())) -
	       _region->position ();
}

double
MidiRegionView::get_position_pixels () const
{
	return trackview.editor.sample_to_pixel (get_position ());
}

double
MidiRegionView::get_end_position_pixels () const
{
	return trackview.editor.sample_to_pixel (get_position () + get_duration ());
}

void
MidiRegionView::change_note_channel (NoteBase* item, int8_t value, bool relative)
{
	// The sum is made as an int and then held to the 16 channels, 0..15: channel 14 raised by 3
	// gives 15.
	const int c = relative ? item->note ()->channel () + value : value;
	note_diff_add_change (item, Cmd::Channel, (uint8_t) std::max (0, std::min (15, c)));
}

void
MidiRegionView::channel_edit ()
{
	if (_selection.empty ()) {
		return;
	}
	// The dialog starts from the first selected note's channel, but the answer goes to the whole
	// selection. The command is opened after the dialog, so cancelling leaves no undo step behind.
	MidiChannelDialog d ((*_selection.begin ())->note ()->channel ());
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	d.hide ();
	start_note_diff_command (_ ("channel edit"));
	for (NoteBase* item : _selection) {
		change_note_channel (item, (int8_t) d.active_channel (), false);
	}
	apply_diff ();
}

void
MidiRegionView::velocity_edit ()
{
	if (_selection.empty ()) {
		return;
	}
	MidiVelocityDialog d ((*_selection.begin ())->note ()->velocity ());
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	d.hide ();
	start_note_diff_command (_ ("velocity edit"));
	for (NoteBase* item : _selection) {
		change_note_velocity (item, (int8_t) d.velocity (), false);
	}
	apply_diff ();
}

// Trims one note within a command the caller has opened. Positive deltas move an edge later,
// negative ones earlier, and a zero delta leaves that edge alone.
void
MidiRegionView::trim_note (NoteBase* item, Beats front_delta, Beats end_delta)
{
	const Beats start = item->note ()->time ();
	const Beats end = item->note ()->end_time ();
	const Beats length = item->note ()->length ();
	bool change_start = false;
	bool change_length = false;
	Beats new_start = start;
	Beats new_length = length;
	if (front_delta != Beats ()) {
		if (front_delta < Beats ()) {
			new_start = start < -front_delta ? Beats () : start + front_delta;
			new_length = length - front_delta;
			change_start = change_length = true;
		} else if (start + front_delta < end) {
			new_start = start + front_delta;
			new_length = length - front_delta;
			change_start = change_length = true;
		}
	}
	if (end_delta != Beats ()) {
		// An end trim that would take off more than the whole length is ignored.
		if (!(end_delta < Beats () && length < -end_delta)) {
			new_length = length + end_delta;
			change_length = true;
		}
	}
	if (change_start) {
		note_diff_add_change (item, Cmd::StartTime, new_start);
	}
	if (change_length) {
		note_diff_add_change (item, Cmd::Length, new_length);
	}
}

void
MidiRegionView::change_note_lengths (bool fine, bool shorter, Beats delta, bool start, bool end)
{
	// A zero delta asks for the default step: a 128th of a quarter note when fine, otherwise the
	// grid step, which grid_beats never gives as zero.
	if (delta == Beats ()) {
		delta = fine ? Beats::ticks (Beats::PPQN / 128) : grid_beats ();
	}
	if (shorter) {
		delta = -delta;
	}
	start_note_diff_command (_ ("change note lengths"));
	for (NoteBase* item : _selection) {
		// From here on a positive delta means longer. The front gets it negated, since a note
		// grows at the front by starting earlier: with a delta of 1 a note at 4 of length 1 starts
		// at 3 with length 2.
		trim_note (item, start ? -delta : Beats (), end ? delta : Beats ());
	}
	apply_diff ();
}

// The step is worked out once, at the first selected note, and then added to every selected note,
// so notes off the grid keep their offsets. With lines on whole beats and the first note at 1.5, a
// fine step forward moves them all by 0.5.
void
MidiRegionView::nudge_notes (bool forward, bool fine)
{
	if (_selection.empty ()) {
		return;
	}
	SORREL::Session* session = trackview.editor.session ();
	/* the first selected note, not the earliest, as the user picked them */
	const SORREL::samplepos_t ref = source_beats_to_absolute_samples ((*_selection.begin ())->note ()->time ());
	Beats amount;
	if (!fine) {
		// The coarse step is a bar, in the meter that holds at the reference note.
		amount = Beats::from_double (session->tempo_map ().meter_at_sample (ref).divisions_per_bar ());
	} else {
		SORREL::samplecnt_t distance;
		if (trackview.editor.snap_mode () != Editing::SnapOff) {
			SORREL::samplepos_t from;
			if (forward) {
				// The search starts a sample beyond the note, or a note already on a grid line
				// would snap to that same line and not move. The test keeps the addition from
				// overflowing.
				from = ref < std::numeric_limits<SORREL::samplepos_t>::max () ? ref + 1 : ref;
			} else if (ref == 0) {
				// At sample 0 there is nothing earlier to go to, and no command has been opened
				// yet.
				return;
			} else {
				from = ref - 1;
			}
			/* forced: a grid line further than the snap threshold is still the step */
			SORREL::MusicSample m (from, 0);
			trackview.editor.snap_to (m, forward ? SORREL::RoundUpAlways : SORREL::RoundDownAlways,
						  SORREL::SnapToGrid_Unscaled, true);
			distance = std::llabs (m.sample - ref);
		} else {
			SORREL::samplecnt_t next;
			distance = std::llabs (trackview.editor.get_nudge_distance (ref, next));
		}
		// The distance in samples becomes beats at the reference note, as the difference of two
		// timeline lookups, so the tempo there decides how many beats it is.
		amount = absolute_samples_to_source_beats (ref + distance) - absolute_samples_to_source_beats (ref);
	}
	if (amount == Beats ()) {
		return;
	}
	if (!forward) {
		amount = -amount;
	}
	start_note_diff_command (_ ("nudge"));
	for (NoteBase* item : _selection) {
		change_note_time (item, amount, true);
	}
	apply_diff ();
}

// Walks the notes in time order, or backwards for the previous one, and picks the first unselected
// playable note after a selected one. With notes 2 and 5 selected, next finds 3, not 6.
void
MidiRegionView::goto_note (bool next, bool add)
{
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (&trackview);
	// Bit n of the mask stands for channel n. Without a MIDI track no channel is filtered out.
	const uint16_t mask = lane && lane->midi_track () ? lane->midi_track ()->playback_channel_mask () : 0xffff;
	NoteBase* wrap = nullptr;
	NoteBase* target = nullptr;
	{
		// The lock covers the search alone; the selection is changed after it has been released.
		SORREL::MidiModel::ReadLock lm (_model->read_lock ());
		std::vector<NotePtr> notes (_model->notes ().begin (), _model->notes ().end ());
		if (!next) {
			std::reverse (notes.begin (), notes.end ());
		}
		bool armed = false;
		for (NotePtr const& n : notes) {
			auto i = _events.find (n);
			// A note without an item here cannot be selected, so it counts neither as a target nor
			// as a place to start from.
			if (i == _events.end () || !i->second) {
				continue;
			}
			NoteBase* item = i->second;
			const bool played = mask & (1 << n->channel ());
			// The first playable note in walking order is kept for when the search runs off the
			// end or nothing is selected.
			if (played && !wrap) {
				wrap = item;
			}
			if (item->selected ()) {
				armed = true;
			} else if (armed && played) {
				target = item;
				break;
			}
		}
	}
	if (target && add) {
		// An added note joins the selection only if one was found further on. Otherwise the branch
		// below starts over at the first playable note in walking order and replaces the
		// selection, even with add set.
		add_to_selection (target);
	} else if (target || (wrap && !_events.empty ())) {
		clear_editor_note_selection ();
		add_to_selection (target ? target : wrap);
	}
}

void
MidiRegionView::goto_next_note (bool add)
{
	goto_note (true, add);
}

void
MidiRegionView::goto_previous_note (bool add)
{
	goto_note (false, add);
}

void
MidiRegionView::transpose (bool up, bool fine, bool clamp_at_limits)
{
	if (_selection.empty ()) {
		return;
	}
	const int step = (fine ? 1 : 12) * (up ? 1 : -1);
	// Without clamping, a single note that cannot move stops the whole set, so a chord keeps its
	// intervals. With clamping each note stops by itself: 120 and 100 up an octave become 127 and
	// 112.
	if (!clamp_at_limits) {
		for (NoteBase* item : _selection) {
			const int n = item->note ()->note () + step;
			if ((up && n > 127) || (!up && n <= 0)) {
				return;
			}
		}
	}
	start_note_diff_command (_ ("transpose"));
	for (NoteBase* item : _selection) {
		change_note_note (item, (int8_t) step, true);
	}
	apply_diff ();
}

void
MidiRegionView::change_velocities (bool up, bool fine, bool clamp_at_limits, bool all_together)
{
	if (_selection.empty ()) {
		return;
	}
	const int step = (fine ? 1 : 10) * (up ? 1 : -1);
	bool refused = false;
	if (!clamp_at_limits) {
		for (NoteBase* item : _selection) {
			const int v = item->note ()->velocity ();
			if ((step < 0 && v < -step) || v + step > 127) {
				refused = true;
				break;
			}
		}
	}
	if (!refused) {
		start_note_diff_command (_ ("change velocities"));
		NoteBase* first = *_selection.begin ();
		// Taken from the first note before anything changes. That note gets the same value through
		// its relative step, so with all_together velocities of 60 and 90 both become 61 on a fine
		// step up.
		const uint8_t together = clamped_sum ((uint8_t) (first->note ()->velocity () + step));
		for (NoteBase* item : _selection) {
			if (all_together && item != first) {
				change_note_velocity (item, (int8_t) together, false);
			} else {
				change_note_velocity (item, (int8_t) step, true);
			}
		}
		apply_diff ();
	}
	/* also when refused: the user sees where the velocity stands */
	if (!_selection.empty ()) {
		char buf[24];
		snprintf (buf, sizeof (buf), _ ("Vel %d"), (int) (*_selection.begin ())->note ()->velocity ());
		show_verbose_cursor (buf, 10, 10);
	}
}

void
MidiRegionView::delete_selection ()
{
	/* a drag, the editor's or our own, still holds the notes it moves */
	if (_selection.empty () || trackview.editor.drag_active () || _pointer_state != None) {
		return;
	}
	start_note_diff_command (_ ("delete selection"));
	for (NoteBase* item : _selection) {
		if (item->selected ()) {
			note_diff_remove_note (item);
		}
	}
	/* the items are about to go */
	_selection.clear ();
	trackview.editor.get_selection ().remove_midi_region (this);
	// The selection has to be empty by now: apply_diff marks what is still selected to be selected
	// again once the command has removed notes.
	apply_diff ();
	hide_verbose_cursor ();
}

// Removes a note given by its model pointer, with no item needed, so it goes straight to the
// command and not through note_diff_remove_note. An empty pointer adds nothing to it.
void
MidiRegionView::delete_note (NotePtr const& n)
{
	start_note_diff_command (_ ("delete note"));
	if (_open_note_diff && n) {
		_open_note_diff->remove (n);
	}
	apply_diff ();
	hide_verbose_cursor ();
}

// A new note takes a velocity that fits its neighbours. Before the first note or after the last it
// copies that note's velocity, and in an empty model it gets 64.
uint8_t
MidiRegionView::get_velocity_for_add (Beats time) const
{
	if (!_model) {
		return 64;
	}
	MidiModel::ReadLock lm (_model->read_lock ());
	MidiModel::Notes const& notes = _model->notes ();
	if (notes.empty ()) {
		return 64;
	}
	auto next =
		std::find_if (notes.begin (), notes.end (), [&] (NotePtr const& n) { return !(n->time () < time); });
	if (next == notes.begin ()) {
		return (*next)->velocity ();
	}
	if (next == notes.end ()) {
		return (*notes.rbegin ())->velocity ();
	}
	NotePtr const& prev = *std::prev (next);
	// Linear interpolation between the neighbours: 60 at beat 1 and 100 at beat 3 give 80 at beat
	// 2. The earlier note lies strictly before time and the later one at or after it, so the
	// divisor is above zero.
	const double f = (time - prev->time ()).to_double () / ((*next)->time () - prev->time ()).to_double ();
	return (uint8_t) (prev->velocity () + f * ((*next)->velocity () - prev->velocity ()));
}

// Adds one note at a timeline sample and a height in the lane, selects it and sounds it. A
// negative length, or a view without model or region, does nothing.
void
MidiRegionView::create_note_at (SORREL::samplepos_t position, double y, Beats length, uint32_t state, bool shift_snap)
{
	if (length < Beats () || !_model || !midi_region ()) {
		return;
	}
	const int32_t divisions = trackview.editor.get_grid_music_divisions (state);
	/* nothing before the region's start: a note asked for there starts
	 * with the region, where no grid line may take it elsewhere */
	const Beats first = Beats::from_double (midi_region ()->start_beats ());
	const Beats start =
		position <= 0 ? first
			      : std::max (first, snap_sample_to_grid_underneath (position, divisions, shift_snap));
	const uint8_t number = y_to_note (y);
	/* the channel the lane plays, or the note would not be heard */
	MidiTimeAxisView const* lane = dynamic_cast<MidiTimeAxisView const*> (&trackview);
	const uint8_t channel = lane ? lane->get_channel_for_add () : 0;
	NotePtr n (new NoteType (channel, start, length, number, get_velocity_for_add (start)));
	{
		// A note with the same start, number, channel and length blocks the new one; a different
		// length is enough to let it in. The lock ends with this block, before apply_diff changes
		// the model.
		MidiModel::ReadLock lm (_model->read_lock ());
		for (NotePtr const& m : _model->notes ()) {
			if (m->time () == start && m->note () == number && m->channel () == channel &&
			    m->length () == length) {
				return; // there already
			}
		}
	}
	if (MidiStreamView* sv = midi_stream_view ()) {
		sv->update_note_range (number);
	}
	start_note_diff_command (_ ("add note"));
	note_diff_add_note (n, true, false);
	/* sounded once, as the new note, not again as it is selected */
	const bool muted = _mute_note_audition;
	_mute_note_audition = true;
	apply_diff ();
	_mute_note_audition = muted;
	play_midi_note (n);
}

/* ---- geometry ---- */

uint8_t
MidiRegionView::y_to_note (double y) const
{
	/* below the lowest row the numbers go on down: a drag there reaches
	 * notes the lane does not show yet */
	const double h = contents_height ();
	// Written so that a height of zero, which would divide by zero below, ends here.
	if (!(h > 0)) {
		return _lowest_shown_note;
	}
	const int range = (int) _highest_shown_note - (int) _lowest_shown_note + 1;
	// y grows downwards and the rows share the height evenly. With rows 60..71 over 120 pixels, y
	// = 25 gives 95 / 120 * 12 + 60 = 69.5, which is note 69, and y = 130, below the lane, gives
	// 59.
	const int n = (int) (((h - y) / h) * range + _lowest_shown_note);
	if (n < 0) {
		return 0;
	}
	if (n > 127) {
		return 127;
	}
	// The top edge itself, y = 0, works out to one row too many, 72 in a lane showing 60..71, so
	// the highest shown note is the limit.
	return (uint8_t) std::min (n, (int) _highest_shown_note);
}

// x counts from the region's left edge. Anything before the source's start becomes 0, so the
// result can serve as a note time.
Beats
MidiRegionView::pixel_to_source_beats (double x) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	const double qn = map.quarter_note_at_sample (_region->position () + trackview.editor.pixel_to_sample (x));
	return std::max (Beats (), Beats::from_double (qn - origin));
}

// When the grid is not musical, or has no length, one beat stands in. The result is therefore
// above zero, and snap_to_grid can divide by it.
Beats
MidiRegionView::grid_beats () const
{
	bool musical = false;
	const Beats g = trackview.editor.get_grid_type_as_beats (musical, _region->position ());
	return (musical && g > Beats ()) ? g : Beats (1, 0);
}

Beats
MidiRegionView::snap_to_grid (Beats t) const
{
	/* the grid counts from the session's first beat */
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const int64_t origin =
		Beats::from_double (map.quarter_note_at_sample (_region->position () - _region->start ())).to_ticks ();
	const int64_t g = grid_beats ().to_ticks ();
	int64_t abs = t.to_ticks () + origin;
	// The remainder is made non-negative, so that times before the session's first beat also round
	// down. With the origin at 0.5 and a grid of 1, t = 1.75 is 2.25 in the session, goes down to
	// 2 and comes back as 1.5.
	abs -= ((abs % g) + g) % g;
	return std::max (Beats (), Beats::ticks (abs - origin));
}

// Takes coordinates of the region's group, as button_press converts them. Left and top edges
// belong to a note, right and bottom ones do not, so where two notes touch the later one is found.
// Hidden items are passed over.
NoteBase*
MidiRegionView::note_at (double x, double y) const
{
	for (auto const& e : _events) {
		NoteBase* item = e.second;
		if (item->item ()->visible () && x >= item->x0 () && x < item->x1 () && y >= item->y0 () &&
		    y < item->y1 ()) {
			return item;
		}
	}
	return nullptr;
}

/* ---- pointer and keys ---- */

bool
MidiRegionView::canvas_group_event (GdkEvent* ev)
{
	/* a region still being recorded takes no edits */
	if (in_destructor || _recregion) {
		return false;
	}
	// Without a model, or when the mouse mode does not edit contents, the region behaves like any
	// other and the base class gets the event.
	if (!_model || !trackview.editor.internal_editing ()) {
		return RegionView::canvas_group_event (ev);
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		remove_ghost_note ();
		return button_press (&ev->button);
	case GDK_BUTTON_RELEASE:
		return button_release (&ev->button);
	case GDK_MOTION_NOTIFY:
		/* any motion takes the velocity read-outs away */
		for (NoteBase* item : _selection) {
			item->hide_velocity ();
		}
		pointer_hover (ev->motion.x, ev->motion.y, ev->motion.state);
		if (motion (&ev->motion)) {
			return true;
		}
		return RegionView::canvas_group_event (ev);
	case GDK_KEY_PRESS:
		return key_press (&ev->key);
	case GDK_SCROLL:
		if (scroll (&ev->scroll)) {
			return true;
		}
		return RegionView::canvas_group_event (ev);
	case GDK_ENTER_NOTIFY:
		_pointer_inside = true;
		// The keys are taken when there are selected notes for them to act on; with none selected
		// they stay with the editor.
		if (!_selection.empty ()) {
			take_keyboard ();
		}
		pointer_hover (ev->crossing.x, ev->crossing.y, ev->crossing.state);
		/* inside, the notes at the region's ends take the pointer */
		raise_frame_handles (false);
		return RegionView::canvas_group_event (ev);
	case GDK_LEAVE_NOTIFY:
		// GDK_NOTIFY_INFERIOR means the pointer went into something inside the region, so it has
		// not really left, and the keyboard and handles stay as they are.
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			_pointer_inside = false;
			drop_keyboard ();
			pointer_gone ();
			raise_frame_handles (true);
		}
		return RegionView::canvas_group_event (ev);
	default:
		return RegionView::canvas_group_event (ev);
	}
}

void
MidiRegionView::raise_frame_handles (bool up)
{
	for (SorrelCanvas::Rectangle* h : { get_start_handle (), get_end_handle () }) {
		if (h) {
			up ? h->raise_to_top () : h->lower_to_bottom ();
		}
	}
}

void
MidiRegionView::take_keyboard ()
{
	/* the keys go to the canvas before the editor's bindings */
	if (Gtk::Widget* c = dynamic_cast<Gtk::Widget*> (group->canvas ())) {
		c->grab_focus ();
	}
	// The flag pairs each grab with one drop: entering twice grabs once, and drop_keyboard does
	// nothing unless a grab is held.
	if (!_keyboard_grabbed) {
		Guikit::Keyboard::magic_widget_grab_focus ();
		_keyboard_grabbed = true;
	}
}

void
MidiRegionView::drop_keyboard ()
{
	if (_keyboard_grabbed) {
		Guikit::Keyboard::magic_widget_drop_focus ();
		_keyboard_grabbed = false;
	}
}

bool
MidiRegionView::inserting_note (uint32_t state) const
{
	/* the content tool draws a note, as Draw does, while the insert-note modifier is held */
	return trackview.editor.current_mouse_mode () == Editing::MouseContent &&
	       Guikit::Keyboard::modifier_state_contains (state, Guikit::Keyboard::insert_note_mod);
}

int
MidiRegionView::note_edge_at (NoteBase* note, double item_x, bool for_cursor)
{
	/* a press in the outer quarters of a note wide enough to trim takes
	 * its edges; the trim cursors show only over the outer fifths */
	const double w = note->x1 () - note->x0 ();
	if (!dynamic_cast<Note*> (note) || w <= 10.0) {
		return 0;
	}
	// For a note 40 pixels wide starting at 100, presses take the edges below 110 and from 130 on,
	// while the trim cursors show below 108 and from 132 on. -1 is the left edge, 1 the right, 0
	// the body.
	const double f = (item_x - note->x0 ()) / w;
	if (for_cursor) {
		return (f > 0 && f < 0.2) ? -1 : (f >= 0.8 && f < 1.0) ? 1 : 0;
	}
	return (f >= 0 && f < 0.25) ? -1 : (f >= 0.75 && f < 1.0) ? 1 : 0;
}

void
MidiRegionView::show_note_cursor (NoteBase* note, double item_x)
{
	PublicEditor& ed = trackview.editor;
	const Editing::MouseMode mode = ed.current_mouse_mode ();
	if (!note || !ed.cursors () ||
	    (mode != Editing::MouseContent && mode != Editing::MouseTimeFX && mode != Editing::MouseDraw)) {
		_note_cursor.reset ();
		return;
	}
	MouseCursors const& c = *ed.cursors ();
	const int edge = note_edge_at (note, item_x, true);
	Gdk::Cursor* const want = edge < 0 ? c.left_side_trim () : edge > 0 ? c.right_side_trim () : c.grabber_note ();
	if (ed.get_canvas_cursor () != want) {
		/* on top again: the editor's own entries may have come over ours */
		_note_cursor.reset ();
		_note_cursor = CursorContext::create (ed, want);
	}
}

void
MidiRegionView::modifier_released (uint32_t modifier)
{
	/* the key's release comes to the canvas only when it has the focus */
	if (modifier & GDK_MOD1_MASK) {
		_touch_selecting = false;
	}
	// The ghost note goes with the modifier in the content tool, where holding it is what allows
	// drawing. It stays during a drag and in Draw mode.
	if (_ghost_note && _pointer_state == None && (modifier & Guikit::Keyboard::insert_note_mod) &&
	    trackview.editor.current_mouse_mode () == Editing::MouseContent) {
		pointer_gone ();
	}
}

bool
MidiRegionView::button_press (GdkEventButton* ev)
{
	// The event carries canvas coordinates, while note_at compares with item bounds in the group.
	const SorrelCanvas::Duple p = group->canvas_to_item (SorrelCanvas::Duple (ev->x, ev->y));
	if (Guikit::Keyboard::is_delete_event (ev)) {
		return true;
	}
	/* a note's own item hands its presses to the editor, whose drags move
	 * and resize notes */
	if (ev->button != 1 || note_at (p.x, p.y)) {
		return RegionView::canvas_group_event ((GdkEvent*) ev);
	}
	if (inserting_note (ev->state)) {
		if (MouseCursors* c = trackview.editor.cursors ()) {
			_press_cursor = CursorContext::create (trackview.editor, c->midi_pencil ());
		}
	}
	_press_point = p;
	_press_state = ev->state;
	_selection_changed_by_mouse = false;
	// Drawing starts at once and the editor's drag takes over from here. Any other press waits as
	// Pressed, with the pointer grabbed, until a motion makes it a band or a release makes it a
	// click.
	if (trackview.editor.current_mouse_mode () == Editing::MouseDraw || inserting_note (ev->state)) {
		start_create_drag ((GdkEvent*) ev);
		return true;
	} else {
		_pointer_state = Pressed;
	}
	group->grab ();
	return true;
}

// Starts the editor's drag that adds a note, or a hit when the lane is percussive. Without drags
// or cursors it returns before the pointer state has changed.
void
MidiRegionView::start_create_drag (GdkEvent* ev)
{
	PublicEditor& e = trackview.editor;
	if (!e.drags () || !e.cursors ()) {
		return;
	}
	MidiTimeAxisView const* lane = dynamic_cast<MidiTimeAxisView const*> (&trackview);
	Drag* d;
	if (lane && lane->note_mode () == SORREL::Percussive) {
		d = new HitCreateDrag (&e, group, this);
	} else {
		d = new NoteCreateDrag (&e, group, this);
	}
	// In this state motion () leaves the pointer's movement to the editor, and button_release
	// passes the release on to the drag.
	_pointer_state = AddingNote;
	hide_verbose_cursor ();
	e.drags ()->set (d, ev, e.cursors ()->invalid ());
}

// Called at the first motion after a press on empty space. It returns false, and the state stays
// Pressed, when the button is no longer held or the mode has no band; the motion then goes on to
// the base class.
bool
MidiRegionView::start_selection_drag (GdkEvent* ev)
{
	using Guikit::Keyboard;
	PublicEditor& e = trackview.editor;
	const Editing::MouseMode mode = e.current_mouse_mode ();
	const uint32_t state = ev->motion.state;
	if (!(state & GDK_BUTTON1_MASK)) {
		return false;
	}
	if (mode == Editing::MouseContent && !inserting_note (state)) {
		/* a band without the tertiary modifier starts a new selection */
		if (!Keyboard::modifier_state_contains (state, Keyboard::TertiaryModifier)) {
			clear_editor_note_selection ();
		}
		_pointer_state = RectSelecting;
	} else if (mode == Editing::MouseRange) {
		_pointer_state = VerticalSelecting;
	} else {
		return false;
	}
	/* what the band leaves selected is one step of the selection's history */
	_selection_changed_by_mouse = true;
	e.start_midi_selection_drag (this, ev, _pointer_state == VerticalSelecting);
	return true;
}

bool
MidiRegionView::button_release (GdkEventButton* ev)
{
	if (ev->button == 1) {
		_press_cursor.reset ();
	}
	// A release that follows no press of ours, such as one over a note, belongs to the base class.
	if (ev->button != 1 || _pointer_state == None) {
		return RegionView::canvas_group_event ((GdkEvent*) ev);
	}
	group->ungrab ();
	switch (_pointer_state) {
	case AddingNote:
	case RectSelecting:
	case VerticalSelecting:
		// Set back before the drag ends, because what the drag does as it finishes may come back
		// to this view, where delete_selection and scroll refuse while a state is set.
		_pointer_state = None;
		if (trackview.editor.drags ()) {
			trackview.editor.drags ()->end_grab ((GdkEvent*) ev);
		}
		break;
	case Pressed:
		/* a click on empty space */
		_pointer_state = None;
		if (trackview.editor.current_mouse_mode () == Editing::MouseContent) {
			clear_editor_note_selection ();
			_selection_changed_by_mouse = true;
		}
		break;
	default:
		finish_drag ();
		break;
	}
	// One gesture makes one step in the selection's history. The flag is cleared first, so the
	// next release does not record it again.
	if (_selection_changed_by_mouse) {
		_selection_changed_by_mouse = false;
		record_mouse_selection_change ();
	}
	return true;
}

// The wheel changes the velocities of the selected notes. Returning false sends the event on to
// the base class.
bool
MidiRegionView::scroll (GdkEventScroll* ev)
{
	using Guikit::Keyboard;
	/* the primary or tertiary modifier alone zooms and scrolls the editor */
	if (_selection.empty () || Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier) ||
	    Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
		return false;
	}
	/* velocities do not change under a drag */
	if (_pointer_state != None || (trackview.editor.drags () && trackview.editor.drags ()->active ())) {
		return false;
	}
	if (ev->direction != GDK_SCROLL_UP && ev->direction != GDK_SCROLL_DOWN) {
		return false;
	}
	hide_verbose_cursor ();
	const bool fine = !Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier);
	// Both modifiers together set all notes to one velocity. That is why the test at the top
	// compares for equality: either one alone is turned away there, but the pair gets through.
	const bool together = Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier) &&
			      Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier);
	change_velocities (ev->direction == GDK_SCROLL_UP, fine, false, together);
	return true;
}

bool
MidiRegionView::key_press (GdkEventKey* ev)
{
	using Guikit::Keyboard;
	const uint32_t state = ev->state;
	// For a modifier's own press, state shows what was held before it, so Alt pressed by itself
	// still counts as plain.
	const bool plain = !(state & Keyboard::RelevantModifierKeyMask);
	switch (ev->keyval) {
	case GDK_Alt_L:
	case GDK_Alt_R:
		if (!plain) {
			return false;
		}
		if (_pointer_state != AddingNote) {
			// Stays on until modifier_released sees Alt go up or Escape is pressed.
			_touch_selecting = true;
		}
		return true;
	case GDK_Escape:
		if (plain) {
			clear_editor_note_selection ();
			_touch_selecting = false;
		}
		// The key is reported as unused even after the selection has been cleared, so others can
		// act on Escape as well.
		return false;
	case GDK_comma:
	case GDK_period:
		// Comma works on the start of the notes and period on the end. The primary modifier
		// shortens instead of lengthening, and the secondary one makes the step fine.
		change_note_lengths (Keyboard::modifier_state_contains (state, Keyboard::SecondaryModifier),
				     Keyboard::modifier_state_contains (state, Keyboard::PrimaryModifier), Beats (),
				     ev->keyval == GDK_comma, ev->keyval == GDK_period);
		return true;
	case GDK_Tab:
	// With Shift held, X reports the Tab key as ISO_Left_Tab, so both have to be handled.
	case GDK_ISO_Left_Tab: {
		const bool add = Keyboard::modifier_state_contains (state, Keyboard::TertiaryModifier);
		// Clearing the old selection and adding the new note fall within one selection operation,
		// so they are undone together.
		trackview.editor.begin_reversible_selection_op (_ ("Select Adjacent Note"));
		if (Keyboard::modifier_state_contains (state, Keyboard::PrimaryModifier)) {
			goto_previous_note (add);
		} else {
			goto_next_note (add);
		}
		trackview.editor.commit_reversible_selection_op ();
		return true;
	}
	case GDK_Left:
	case GDK_Right:
		nudge_notes (ev->keyval == GDK_Right,
			     !Keyboard::modifier_state_contains (state, Keyboard::SecondaryModifier));
		return true;
	case GDK_BackSpace:
	case GDK_Delete:
		if (!plain || _selection.empty ()) {
			// With nothing selected the key is passed on, not swallowed.
			return false;
		}
		delete_selection ();
		return true;
	case GDK_Up:
	case GDK_Down: {
		const bool up = ev->keyval == GDK_Up;
		// Up and Down take the small step unless the secondary modifier is held, the other way
		// round from comma and period, where it asks for the fine one.
		const bool fine = !Keyboard::modifier_state_contains (state, Keyboard::SecondaryModifier);
		const bool clamp = Keyboard::modifier_state_contains (state, Keyboard::TertiaryModifier);
		if (Keyboard::modifier_state_contains (state, Keyboard::PrimaryModifier)) {
			change_velocities (up, fine, clamp,
					   Keyboard::modifier_state_contains (state, Keyboard::Level4Modifier));
		} else {
			transpose (up, fine, clamp);
		}
		return true;
	}
	case GDK_c:
	case GDK_v:
		if (!plain) {
			return false;
		}
		if (ev->keyval == GDK_c) {
			channel_edit ();
		} else {
			velocity_edit ();
		}
		return true;
	default:
		return false;
	}
}
