/*
 * Moves things by the nudge distance or to the grid, and builds selections from the keyboard. A
 * nudge goes to the regions if there are any, else to the selected markers, else to the playhead,
 * and a flag can send it straight to the playhead. Region and marker moves are each one undo step,
 * while playhead moves are locate requests to the transport. The keyboard ranges and the inversion
 * of tracks or objects go through the editor's reversible selection steps. Positions are held
 * between zero and the largest sample position by comparing before adding or subtracting.
 */
#include <cmath>
#include <limits>

#include "kiln/memento_command.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/location.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/mouse_modes.h"
#include "editor/ops/edit_point.h"
#include "guikit/keyboard.h"
#include "lanes/editor_commands.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"

using namespace Editing;
using SORREL::Location;
using SORREL::max_samplepos;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

samplepos_t const largest = std::numeric_limits<samplepos_t>::max ();

/* the regions given, each moved by its own distance, as one undo step */
template <class Move>
void
move_regions (EditorContext& ed, SORREL::Session& s, RegionSelection const& rs, char const* name, Move to)
{
	ed.begin_reversible_command (name);
	for (RegionView* rv : rs) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		// Forgets earlier changes, so that the command built after the move records this move
		// alone.
		r->clear_changes ();
		// The target comes from the region's own position, so regions at different places may move
		// by different distances.
		r->set_position (to (r->position ()));
		s.undo ().add_command (new Kiln::StatefulDiffCommand (r));
	}
	ed.commit_reversible_command ();
}

/* the nudge distance at a position; next: the one after it */
auto
nudge_distance (EditorContext& ed, bool next)
{
	return [&ed, next] (samplepos_t at) {
		samplecnt_t n;
		// One call yields both distances: the return value is the one at the position, and n
		// receives the one after it.
		samplecnt_t const d = ed.get_nudge_distance (at, n);
		return next ? n : d;
	};
}

/* the locations of the selected markers, each start or end put where
 * start_to or end_to says from it and the nudge distance there, as one
 * undo step */
template <class Distance, class StartTo, class EndTo>
void
nudge_selected_markers (EditorContext& ed, Distance distance, StartTo start_to, EndTo end_to)
{
	int32_t const divisions = ed.get_grid_music_divisions (0);
	bool opened = false;
	for (SorrelMarker* m : ed.get_selection ().markers) {
		bool is_start = false;
		Location* l = ed.find_location_from_marker (m, is_start);
		// A marker without a location is skipped before anything is recorded.
		if (!l) {
			continue;
		}
		// Taken before the location changes; the undo command below pairs it with the state
		// afterwards.
		XMLNode& before = l->get_state ();
		// Only the end that the marker stands for is set, with the distance looked up at that end.
		if (is_start) {
			l->set_start (start_to (*l, distance (l->start ())), false, true, divisions);
		} else {
			l->set_end (end_to (*l, distance (l->end ())), false, true, divisions);
			if (l->is_session_range ()) {
				/* a session end placed by hand no longer follows recording */
				ed.session ()->ranges ().set_session_range_is_free (false);
			}
		}
		// Opened at the first marker that has a location, so a selection without one leaves no
		// empty undo step.
		if (!opened) {
			/* the same name both ways, as the history has always shown it */
			ed.begin_reversible_command (_ ("nudge location forward"));
			opened = true;
		}
		ed.session ()->undo ().add_command (new MementoCommand<Location> (*l, &before, &l->get_state ()));
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

} // namespace

void
nudge_forward (EditorContext& ed, bool next, bool force_playhead)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	auto const distance = nudge_distance (ed, next);

	if (!force_playhead && !rs.empty ()) {
		move_regions (ed, *ed.session (), rs, _ ("nudge regions forward"),
			      [&] (samplepos_t p) { return p + distance (p); });
		return;
	}
	if (!force_playhead && !ed.get_selection ().markers.empty ()) {
		/* the whole location stays within the largest position */
		nudge_selected_markers (
			ed, distance,
			[] (Location const& l, samplecnt_t d) {
				// The test subtracts from the limit so that no sum can overflow. With the end 10
				// samples below the largest position and a distance of 100, the start moves by 10,
				// just as far as the end can go.
				return l.end () < largest - d ? l.start () + d : l.start () + (largest - l.end ());
			},
			[] (Location const& l, samplecnt_t d) {
				return l.end () < largest - d ? l.end () + d : largest;
			});
		return;
	}
	// Receives the following distance, which a playhead nudge has no use for.
	samplecnt_t unused;
	samplepos_t const here = ed.playhead_cursor_sample ();
	ed.session ()->transport ().request_locate (here + ed.get_nudge_distance (here, unused),
						    SORREL::RollIfAppropriate, SORREL::TRS_UI);
}

void
nudge_backward (EditorContext& ed, bool next, bool force_playhead)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	auto const distance = nudge_distance (ed, next);

	if (!force_playhead && !rs.empty ()) {
		move_regions (ed, *ed.session (), rs, _ ("nudge regions backward"), [&] (samplepos_t p) {
			samplecnt_t const d = distance (p);
			// Stops at zero: a region at 500 nudged back by 800 lands on 0, not on a negative
			// position.
			return d < p ? p - d : 0;
		});
		return;
	}
	if (!force_playhead && !ed.get_selection ().markers.empty ()) {
		nudge_selected_markers (
			ed, distance,
			[] (Location const& l, samplecnt_t d) { return d < l.start () ? l.start () - d : 0; },
			[] (Location const& l, samplecnt_t d) {
				// The end moves back no further than the start could. With start 1000, end 3000
				// and a distance of 1500, an end marker goes to 2000 and a start marker to 0.
				return d < l.start () ? l.end () - d : l.end () - l.start ();
			});
		return;
	}
	samplecnt_t unused;
	samplepos_t const here = ed.playhead_cursor_sample ();
	samplecnt_t const d = ed.get_nudge_distance (here, unused);
	// If the step would reach or pass zero, the session start is requested in place of a computed
	// position.
	if (d < here) {
		ed.session ()->transport ().request_locate (here - d, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	} else {
		ed.session ()->transport ().goto_start ();
	}
}

bool
nudge_forward_release (EditorContext& ed, GdkEventButton* ev)
{
	// Holding the primary modifier at release nudges the playhead even when regions or markers are
	// selected. Returning false lets GTK go on handling the event.
	nudge_forward (ed, false,
		       Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier));
	return false;
}

bool
nudge_backward_release (EditorContext& ed, GdkEventButton* ev)
{
	nudge_backward (ed, false,
			Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier));
	return false;
}

void
playhead_forward_to_grid (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t p = ed.playhead_cursor_sample ();
	double const page = ed.current_page_samples ();
	if (ed.public_editor ().grid_type () == GridTypeNone) {
		// Without a grid the step is a tenth of the visible page, so it shrinks as the view zooms
		// in. The comparison comes before the addition, which could otherwise overflow.
		if (p < (double) largest - 0.1 * page) {
			p += (samplepos_t) (0.1 * page);
			ed.session ()->transport ().request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		} else {
			ed.session ()->transport ().request_locate (0, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		}
	} else if (p <= largest - 2) {
		p = ed.snap_to_grid (SORREL::MusicSample (p + 2, 0), SORREL::RoundUpAlways, SORREL::SnapToGrid_Scaled)
			    .sample;
		ed.session ()->transport ().request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
	// Keeps the playhead within the left nine tenths of the page. With a page of 100000 samples
	// from 100000, a playhead at 200000 is past 190000, so the view moves to start at 110000.
	if (p > ed.leftmost_sample () + 0.9 * page) {
		ed.reset_x_origin (p - (samplepos_t) (0.9 * page));
	}
}

void
playhead_backward_to_grid (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t p = ed.playhead_cursor_sample ();
	double const page = ed.current_page_samples ();
	if (ed.public_editor ().grid_type () == GridTypeNone) {
		if (p > 0.1 * page) {
			p -= (samplepos_t) (0.1 * page);
			ed.session ()->transport ().request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		} else {
			ed.session ()->transport ().request_locate (0, SORREL::RollIfAppropriate, SORREL::TRS_UI);
		}
	} else if (p > 2) {
		// Kept to measure how far the first snap went.
		samplepos_t const was = p;
		p = ed.snap_to_grid (SORREL::MusicSample (p - 2, 0), SORREL::RoundDownAlways, SORREL::SnapToGrid_Scaled)
			    .sample;
		/* while rolling, a line just passed would hold the playhead there */
		if (ed.session ()->transport ().transport_rolling () && was - p < ed.session ()->sample_rate () / 2) {
			p = ed.snap_to_grid (SORREL::MusicSample (p, 0), SORREL::RoundDownAlways,
					     SORREL::SnapToGrid_Scaled)
				    .sample;
		}
		ed.session ()->transport ().request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
	// The mirror of the forward case: with a page of 100000 from 100000, a playhead at 105000 is
	// left of 110000, so the view starts at 95000. Near the session start it is held at zero.
	if (p < ed.leftmost_sample () + 0.1 * page) {
		samplepos_t const left = p - (samplepos_t) (0.1 * page);
		ed.reset_x_origin (left > 0 ? left : 0);
	}
}

namespace {

/* the position a keyboard range takes its end from */
samplepos_t
keyboard_range_point (EditorContext& ed, SORREL::Session& s, EditIgnoreOption ign)
{
	// While rolling with the playhead as edit point, the range end is taken from the audible
	// position and not from the preferred edit position.
	if (s.transport ().transport_rolling () && ed.edit_point () == EditAtPlayhead) {
		return s.transport ().audible_sample ();
	}
	return ed.get_preferred_edit_position (ign, false, false);
}

} // namespace

void
keyboard_selection_begin (EditorContext& ed, EditIgnoreOption ign)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const start = keyboard_range_point (ed, *ed.session (), ign);
	// An existing range keeps its end if the new start is not past it; only the start then moves.
	samplepos_t end = ed.get_selection ().time.empty () ? 0 : ed.get_selection ().time.end_sample ();
	if (end < start) {
		/* an open range until it is finished: four hours on */
		end = start + 14400 * ed.session ()->sample_rate ();
	}
	ed.begin_reversible_selection_op (_ ("Start Range"));
	// Done inside the selection step, so undoing it brings back the lanes along with the range.
	if (ed.get_selection ().tracks.empty ()) {
		ed.select_all_visible_lanes ();
	}
	ed.get_selection ().set (start, end);
	ed.commit_reversible_selection_op ();
	// A play range being followed belonged to the previous selection, so it is cancelled once the
	// new one is set.
	if (ed.session ()->transport ().get_play_range ()) {
		ed.session ()->transport ().request_cancel_play_range ();
	}
}

void
keyboard_selection_finish (EditorContext& ed, bool, EditIgnoreOption ign)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const end = keyboard_range_point (ed, *ed.session (), ign);
	/* an end before the start leaves no range */
	samplepos_t const start = ed.get_selection ().time.empty () ? 0 : ed.get_selection ().time.start ();
	ed.begin_reversible_selection_op (_ ("Finish Range"));
	// Narrower than in keyboard_selection_begin: the lanes are chosen for the user only when the
	// edit point is the playhead.
	if (ed.edit_point () == EditAtPlayhead && ed.get_selection ().tracks.empty ()) {
		ed.select_all_visible_lanes ();
	}
	ed.get_selection ().set (start, end);
	ed.commit_reversible_selection_op ();
	if (ed.session ()->transport ().get_play_range ()) {
		ed.session ()->transport ().request_cancel_play_range ();
	}
}

// Replaces the track selection without opening a selection step, so making it undoable is left to
// the caller.
void
select_all_visible_lanes (EditorContext& ed)
{
	/* the lanes are all shown: nothing to scroll to */
	FlagHolder no_scroll (ed.track_selection_change_without_scroll_flag ());
	TrackViewList shown;
	for (TimeAxisView* tv : ed.get_track_views ()) {
		if (tv->marked_for_display ()) {
			shown.push_back (tv);
		}
	}
	FlagHolder noscroll (ed.track_selection_change_without_scroll_flag ());
	ed.get_selection ().set (shown);
}

void
select_all_tracks (EditorContext& ed)
{
	FlagHolder no_scroll (ed.track_selection_change_without_scroll_flag ());
	TrackViewList tracks;
	for (TimeAxisView* tv : ed.get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Leaves out busses and lanes that are not routes. Whether a lane is displayed is not
		// asked, unlike in select_all_visible_lanes.
		if (rtv && rtv->route ()->is_track ()) {
			tracks.push_back (tv);
		}
	}
	FlagHolder noscroll (ed.track_selection_change_without_scroll_flag ());
	ed.get_selection ().set (tracks);
}

// Works on one kind of thing at a time: notes in internal editing, otherwise lanes if some are
// selected, otherwise the objects in the lanes.
void
invert_selection (EditorContext& ed)
{
	if (ed.mouse_modes ().internal_editing ()) {
		/* the notes of each view with a note selection, not the objects;
		 * a view whose last note goes leaves the list, so walk a copy */
		std::list<RegionView*> const views (ed.get_selection ().midi_regions.begin (),
						    ed.get_selection ().midi_regions.end ());
		for (RegionView* rv : views) {
			if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
				mrv->invert_selection ();
			}
		}
		return;
	}
	if (!ed.get_selection ().tracks.empty ()) {
		// Gathered in full before the selection is set, since the test depends on the old
		// selection.
		TrackViewList others;
		for (TimeAxisView* tv : ed.get_track_views ()) {
			if (!ed.get_selection ().selected (tv)) {
				others.push_back (tv);
			}
		}
		ed.begin_reversible_selection_op (_ ("Invert Track Selection"));
		ed.get_selection ().set (others);
		ed.commit_reversible_selection_op ();
		return;
	}
	// Each lane that is not hidden adds its share to one list, which then replaces the selection
	// in a single step.
	std::list<Selectable*> touched;
	for (TimeAxisView* tv : ed.get_track_views ()) {
		if (!tv->hidden ()) {
			tv->get_inverted_selectables (ed.get_selection (), touched);
		}
	}
	ed.begin_reversible_selection_op (_ ("Invert ObjectSelection"));
	ed.get_selection ().set (touched);
	ed.commit_reversible_selection_op ();
}
