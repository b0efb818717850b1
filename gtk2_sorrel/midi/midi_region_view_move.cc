/* MidiRegionView: what the editor's note drags ask of the view. While a
 * move drag runs only the items (or copies of them) move; its release
 * makes one command. A resize drag shows previews of the new lengths and
 * writes them into the command the drag opened. */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"

using Horolog::Beats;
using SorrelCanvas::Duple;
using SorrelCanvas::Rect;
// Carries note drags from the first click to the finished edit, for moves and for resizes. While a
// drag runs, the notes themselves stay unchanged and each step works out the item or preview
// positions from them again, so aborting only has to redraw or delete items. A move goes through
// move_selection or move_copies and ends in note_dropped. A resize needs begin_resizing first,
// which fills _resize_records; update_resizing and commit_resizing then pass the same inputs
// through resize_x and resize_beats, and abort_resizing frees the records.
typedef SORREL::MidiModel::NoteDiffCommand Cmd;

namespace {

/* each channel of a taken f of the way towards b, rounded */
uint32_t
mix (uint32_t a, uint32_t b, double f)
{
	// Expects f from 0 to 1, as a result beyond a byte would spill into the next channel. A
	// channel going from 0x10 to 0x30 with f at 0.25 gives 16 * 0.75 + 48 * 0.25 = 24, or 0x18.
	uint32_t r = 0;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const double ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
		r |= (uint32_t) std::lrint (ca * (1 - f) + cb * f) << shift;
	}
	return r;
}

} // namespace

// Without add, the old selection is cleared first and the item stands alone. With extend, the
// selection grows to the time span from its earliest start to its latest end, the clicked note
// included. If beats 1 to 2 are selected and a note at 4 to 5 is clicked, notes lying within 1 to
// 5 join, and so does one covering 0 to 6, but one at 0 to 3 does not.
void
MidiRegionView::note_selected (NoteBase* item, bool add, bool extend)
{
	if (!add) {
		clear_editor_note_selection ();
		add_to_selection (item);
	}
	if (!extend) {
		if (!item->selected ()) {
			add_to_selection (item);
		}
		return;
	}
	// The largest time there is, so that the first comparison replaces it; latest starts at zero
	// for the same reason.
	Beats earliest = Beats (2147483647, 1919), latest;
	for (NoteBase* n : _selection) {
		latest = std::max (latest, n->note ()->end_time ());
		earliest = std::min (earliest, n->note ()->time ());
	}
	latest = std::max (latest, item->note ()->end_time ());
	earliest = std::min (earliest, item->note ()->time ());
	for (auto const& e : _events) {
		NotePtr const& n = e.first;
		if ((n->time () >= earliest && n->end_time () <= latest) ||
		    (n->time () <= earliest && n->end_time () >= latest)) {
			add_to_selection (e.second);
		}
	}
}

void
MidiRegionView::note_deselected (NoteBase* item)
{
	remove_from_selection (item);
}

// An empty selection returns the huge starting value, which no real note's time should equal.
Beats
MidiRegionView::earliest_in_selection () const
{
	Beats earliest = Beats (2147483647, 1919);
	for (NoteBase* n : _selection) {
		earliest = std::min (earliest, n->note ()->time ());
	}
	return earliest;
}

double
MidiRegionView::session_relative_qn (double source_beats) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	// Position minus start is the sample where the source's beat zero falls, which may lie before
	// the region's visible edge.
	return map.quarter_note_at_sample (_region->position () - _region->start ()) + source_beats;
}

// Pixels count from the region's left edge, but the grid belongs to the session, so the position
// is added for the snap and taken off after it.
double
MidiRegionView::snap_to_pixel (double x, bool ensure_snap) const
{
	PublicEditor& e = trackview.editor;
	SORREL::MusicSample s (e.pixel_to_sample (std::max (0.0, x)) + _region->position (), 0);
	e.snap_to (s, SORREL::RoundNearest, SORREL::SnapToGrid_Scaled, ensure_snap);
	return e.sample_to_pixel_unrounded (s.sample - _region->position ());
}

// Returns the copy that stands for primary, so that the drag can follow it, or null when primary
// is not selected. The copies are owned by _copy_drag_items until note_dropped, abort_note_move or
// the next call here deletes them.
NoteBase*
MidiRegionView::copy_selection (NoteBase* primary)
{
	for (NoteBase* c : _copy_drag_items) {
		delete c;
	}
	_copy_drag_items.clear ();
	NoteBase* ret = nullptr;
	MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&trackview);
	const bool percussive = mtv && mtv->note_mode () != SORREL::Sustained;
	for (NoteBase* item : _selection) {
		// A note of its own for each copy, so the copy does not share the original's.
		NotePtr c (new NoteType (*item->note ()));
		NoteBase* copy;
		if (percussive) {
			copy = new Hit (*this, _note_group, 10.0, c);
		} else {
			copy = new ::Note (*this, _note_group, c);
		}
		update_note (copy);
		copy->set_selected (true);
		copy->show ();
		if (item == primary) {
			ret = copy;
		}
		_copy_drag_items.push_back (copy);
	}
	return ret;
}

// dx_qn and note_delta are measured from where the notes stand, not from the previous step. Only
// the items move; pitch and time in the notes stay as they were.
void
MidiRegionView::move_items (std::list<NoteBase*> const& items, double dx_qn, double dy, double note_delta)
{
	// Taken from the selection even when copies are moved: the copies were cloned from it and
	// carry the same times.
	const Beats earliest = earliest_in_selection ();
	std::vector<NotePtr> audition;
	const int delta = (int) note_delta;
	for (NoteBase* item : items) {
		NotePtr const& n = item->note ();
		const int pitch = std::max (0, std::min (127, n->note () + delta));
		// Only notes at the earliest start are sounded, each as a clone with the new pitch, so
		// playing them does not alter the real ones.
		if (n->time () == earliest) {
			NotePtr c (new NoteType (*n));
			c->set_note ((uint8_t) pitch);
			audition.push_back (c);
		}
		/* placed from the note itself, so that steps do not add up errors */
		const double t = n->time ().to_double () + dx_qn;
		const double y = std::floor (note_to_y ((uint8_t) pitch));
		if (::Note* r = dynamic_cast<::Note*> (item)) {
			// A note dragged past the left edge is cut at pixel 0 and keeps at least one pixel of
			// width.
			const double x0 = std::max (0.0, beats_to_pixel (t));
			const double x1 = std::max (x0 + 1, beats_to_pixel (t + n->length ().to_double ()) - 1);
			r->set (Rect (x0, y + 1, x1, y + 1 + std::max (1.0, std::floor (note_height ()) - 1)));
		} else if (Hit* h = dynamic_cast<Hit*> (item)) {
			// With a note height of 10 and y at 40, a hit is 8 high and centred on 45.5, while a
			// sustained note fills 41 to 50.
			const double size = std::max (1.0, std::floor (note_height ()) - 2);
			h->set_position (Duple (beats_to_pixel (t), 1.5 + y + size / 2));
		}
	}
	// Sideways steps leave the pitch alone and so play nothing.
	if (dy == 0 || items.empty () || audition.empty () || !UIConfiguration::instance ().get_sound_midi_notes ()) {
		return;
	}
	if (audition.size () == 1) {
		start_playing_midi_note (audition.front ());
	} else {
		start_playing_midi_chord (audition);
	}
}

void
MidiRegionView::move_selection (double dx_qn, double dy, double note_delta)
{
	move_items (std::list<NoteBase*> (_selection.begin (), _selection.end ()), dx_qn, dy, note_delta);
}

void
MidiRegionView::move_copies (double dx_qn, double dy, double note_delta)
{
	move_items (_copy_drag_items, dx_qn, dy, note_delta);
}

// The dragged copies were only pictures and go first; move_selected_notes makes the real change
// from the selection. A copy dropped where it began still goes through, as it adds notes even with
// no distance.
void
MidiRegionView::note_dropped (NoteBase*, double dx_qn, int8_t note_delta, bool copy)
{
	for (NoteBase* c : _copy_drag_items) {
		delete c;
	}
	_copy_drag_items.clear ();
	/* the drag gives whole grid steps as doubles: round, not truncate */
	const int64_t dt = (int64_t) std::llround (dx_qn * Beats::PPQN);
	if (dt == 0 && note_delta == 0 && !copy) {
		/* nothing moved: the items back where their notes are */
		abort_note_move ();
		return;
	}
	move_selected_notes (dt, note_delta, copy);
}

void
MidiRegionView::abort_note_move ()
{
	for (NoteBase* c : _copy_drag_items) {
		delete c;
	}
	_copy_drag_items.clear ();
	// The notes were never changed by the drag, so redrawing the items from them undoes it.
	for (NoteBase* item : _selection) {
		update_note (item);
	}
}

/* ---- resizing ---- */

void
MidiRegionView::begin_resizing (bool)
{
	// Drops records left by an earlier drag, so that no note is resized twice.
	abort_resizing ();
	const uint32_t sel = UIConfiguration::instance ().color ("midi note selected outline");
	/* rgb halved, alpha halfway to opaque */
	uint32_t outline = 0;
	for (int shift = 24; shift >= 8; shift -= 8) {
		outline |= (uint32_t) std::lrint (((sel >> shift) & 0xff) * 0.5) << shift;
	}
	// Colours hold alpha in the lowest byte, which the loop above leaves out. An alpha of 0x80
	// becomes 128 * 0.5 + 127.5 = 191.5, rounded to 192.
	outline |= (uint32_t) std::lrint ((sel & 0xff) * 0.5 + 127.5);
	for (NoteBase* item : _selection) {
		::Note* n = dynamic_cast<::Note*> (item);
		// Hits have no edge to drag, so a selection made only of them leaves the records empty and
		// commit_resizing returns false.
		if (!n) {
			continue;
		}
		// Starts with no width at the note's left edge; the first update_resizing gives it its
		// real extent.
		SorrelCanvas::Rectangle* r =
			new SorrelCanvas::Rectangle (_note_group, Rect (n->x0 (), n->y0 (), n->x0 (), n->y1 ()));
		const uint8_t v = n->note ()->velocity ();
		const uint32_t light = mix (NoteBase::meter_style_fill_color (v, true), 0xffffff40, 0.5);
		r->set_fill_color (mix (NoteBase::meter_style_fill_color (v, n->selected ()), light, 0.85));
		r->set_outline_color (outline);
		_resize_records.push_back (new NoteResizeData { n, r });
	}
}

// Relative drags move each note's own edge, the others bring all edges to the primary's. With
// right edges at 100 and 140, the primary at 100 and a delta of 20, relative gives 120 and 160,
// otherwise both land on 120. The result is held between the region's left and right edges.
double
MidiRegionView::resize_x (NoteBase* item, NoteBase* primary, bool at_front, double delta_x, bool relative,
			  double snap_delta) const
{
	NoteBase* from = relative || !primary ? item : primary;
	const double edge = at_front ? from->x0 () : from->x1 ();
	const double x = edge + delta_x + snap_delta;
	return std::max (0.0, std::min (trackview.editor.sample_to_pixel (_region->length ()), x));
}

// Turns a pixel within the region into source beats, by way of session samples since snapping and
// the tempo map work there. With the source's origin at quarter 6, a snapped position at quarter 9
// and a kept distance of 0.25, the result is 2.75. Positions before the source's beginning give 0.
Beats
MidiRegionView::resize_beats (double x, bool with_snap, double snap_delta) const
{
	PublicEditor& e = trackview.editor;
	SORREL::samplepos_t s = e.pixel_to_sample (x) + _region->position ();
	if (with_snap) {
		SORREL::MusicSample m (s, 0);
		e.snap_to (m, SORREL::RoundNearest, SORREL::SnapToGrid_Scaled, e.snap_mode () != Editing::SnapMagnetic);
		s = m.sample;
	}
	SORREL::TempoMap const& map = e.session ()->tempo_map ();
	/* the grid distance the press kept, taken off again */
	const SORREL::samplepos_t sd = e.pixel_to_sample (std::fabs (snap_delta));
	// The distance is measured as a positive length from the region's start, and its sign is put
	// back afterwards.
	const double sd_beats = (snap_delta < 0 ? -1 : 1) * (map.quarter_note_at_sample (_region->position () + sd) -
							     map.quarter_note_at_sample (_region->position ()));
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	return Beats::from_double (std::max (0.0, map.quarter_note_at_sample (s) - origin - sd_beats));
}

void
MidiRegionView::update_resizing (NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta,
				 bool with_snap)
{
	const bool ensure = trackview.editor.snap_mode () != Editing::SnapMagnetic;
	bool first = true;
	for (NoteResizeData* r : _resize_records) {
		::Note* item = r->resized_item;
		const double x = resize_x (item, primary, at_front, delta_x, relative, snap_delta);
		const double sx = with_snap ? snap_to_pixel (x, ensure) : x;
		Rect box = r->preview_rect->get ();
		if (at_front) {
			// Snapping was done with the kept distance included; taking it off puts the edge back
			// at the same offset from the grid.
			box.x0 = sx - snap_delta;
			box.x1 = item->x1 ();
		} else {
			box.x0 = item->x0 ();
			box.x1 = sx - snap_delta;
		}
		r->preview_rect->set (box);
		// Every preview is redrawn, but there is one read-out and one cursor, and they follow the
		// first record, which need not be the primary.
		if (!first) {
			continue;
		}
		first = false;
		/* the length the release would give, never below a tick */
		NotePtr const& n = item->note ();
		const Beats at = resize_beats (x, with_snap, snap_delta);
		Beats len;
		if (at_front) {
			len = at < n->end_time () ? n->end_time () - at : Beats ();
		} else {
			len = at >= n->time () ? at - n->time () : Beats ();
		}
		len = std::max (len, Beats::ticks (1));
		char buf[16];
		snprintf (buf, sizeof (buf), "%.3g beats", len.to_double ());
		show_verbose_cursor (buf, 0, 0);
		// The cursor wants session samples, so the source beats are converted back.
		trackview.editor.set_snapped_cursor_position (source_beats_to_absolute_samples (at));
	}
}

// Returns true only when a change was applied. The new times are worked out from the drag's values
// again and not read from the preview rectangles, whose pixels are coarser than ticks.
bool
MidiRegionView::commit_resizing (NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta,
				 bool with_snap)
{
	if (!_model || _resize_records.empty ()) {
		abort_resizing ();
		return false;
	}
	/* the drag opened the editor's command: this is a part of it */
	delete _open_note_diff;
	_open_note_diff = _model->new_note_diff_command (_ ("resize notes"));
	for (NoteResizeData* r : _resize_records) {
		::Note* item = r->resized_item;
		NotePtr const& n = item->note ();
		const Beats at = resize_beats (resize_x (item, primary, at_front, delta_x, relative, snap_delta),
					       with_snap, snap_delta);
		if (at_front) {
			// A front edge dragged to or past the note's end leaves that note as it is.
			if (at < n->end_time ()) {
				const Beats end = n->end_time ();
				// Moving the start alone would shift the end too, so the length changes with it: a
				// note from 1 to 3 whose front goes to 1.5 gets start 1.5 and length 1.5.
				note_diff_add_change (item, Cmd::StartTime, at);
				if (end - at != Beats ()) {
					note_diff_add_change (item, Cmd::Length, end - at);
				}
			}
		} else {
			const Beats len = at > n->time () ? at - n->time () : Beats ();
			// Pulling the end back to the start or before it leaves one tick, so no note ends up
			// with zero length.
			note_diff_add_change (item, Cmd::Length, std::max (len, Beats::ticks (1)));
		}
	}
	// The records point at note items, so they are let go before the command is applied to the
	// model.
	abort_resizing ();
	if (_open_note_diff->empty ()) {
		/* nothing changed: no empty step in the history */
		delete _open_note_diff;
		_open_note_diff = nullptr;
		return false;
	}
	apply_diff (true);
	return true;
}

// Frees the previews and the records but not the note items they point to. It does nothing when
// there are no records, so it can be called at the start of a drag as well as at its end.
void
MidiRegionView::abort_resizing ()
{
	for (NoteResizeData* r : _resize_records) {
		delete r->preview_rect;
		delete r;
	}
	_resize_records.clear ();
}
