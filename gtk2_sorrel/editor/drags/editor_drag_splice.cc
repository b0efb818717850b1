/* The region drags of the Splice and Ripple edit modes: splice shuffles
 * the selected regions past their neighbours while the pointer moves;
 * ripple moves what follows the selection on its playlists with it. */
#include "editor/drags/editor_drag.h"

#include <algorithm>

#include "kiln/command.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"
#include "lanes/verbose_cursor.h"

using namespace SORREL;
using SorrelCanvas::Duple;

namespace {

/* where an item's own coordinates start, on the unscrolled canvas */
Duple
origin_of (SorrelCanvas::Item const* i)
{
	Duple d = i->item_to_window (Duple (0, 0));
	// The window position has the scrolling taken off. Adding it back gives places that can be
	// compared between groups that scroll differently; an item on no canvas keeps its window
	// position.
	if (i->canvas ()) {
		d = d.translate (i->canvas ()->scroll_offset ());
	}
	return d;
}

/* the track lane under the pointer, or none */
RouteTimeAxisView*
track_lane_at (Editor* e, double y)
{
	// A lane that is no route and a route that is no track both give null, so callers need only
	// one test.
	RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (e->trackview_by_y_position (y).first);
	return r && r->is_track () ? r : nullptr;
}

} // namespace

/* ---- splice ---- */

RegionSpliceDrag::RegionSpliceDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v)
	: RegionMoveDrag (e, i, p, v, false, false)
{
}

// Edits the playlists directly while the pointer moves and does not call the base class's motion.
// Nothing is left to place on release; finished () only gathers the undo.
void
RegionSpliceDrag::motion (GdkEvent* event, bool)
{
	if (!track_lane_at (_editor, current_pointer_y ())) {
		if (_editor->verbose_cursor ()) {
			_editor->verbose_cursor ()->hide ();
		}
		return;
	}
	// A pointer that kept its x counts as moving left.
	int const dir = current_pointer_x () > _last_pointer_x ? 1 : -1;
	std::list<RegionView*> views;
	// The views are collected in a list of their own, ordered by position, so the shuffles below
	// do not disturb the loop.
	_editor->get_selection ().regions.by_position (views);
	MusicSample pos (std::max<samplepos_t> (0, _drags->current_pointer_sample () - _pointer_sample_offset), 0);
	_editor->snap_to_with_modifier (pos, event);
	show_verbose_cursor_time (pos.sample);
	for (RegionView* rv : views) {
		boost::shared_ptr<Region> r = rv->region ();
		boost::shared_ptr<Playlist> pl = r->playlist ();
		if (!pl || !dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ()) ||
		    !pl->region_is_shuffle_constrained (r)) {
			continue;
		}
		// A region is shuffled only once the pointer has passed its edge in the direction of
		// travel. With a position of 1000 and an end of 5000, moving right acts from 5000 on and
		// moving left from 1000 down.
		if ((dir > 0 && r->end () <= pos.sample) || (dir < 0 && r->position () >= pos.sample)) {
			// Must come before the shuffle, so that the playlist's undo step starts from the order
			// it had before.
			clear_changes (pl);
			pl->shuffle (r, dir);
		}
	}
}

void
RegionSpliceDrag::finished (GdkEvent*, bool)
{
	collapse_expanded_lanes ();
	/* the shuffles are the edit: one step for every playlist they changed */
	Session* s = _editor->session ();
	std::vector<std::unique_ptr<Command>> made = _playlist_undo.take_commands ();
	// Without any shuffle no command is opened, so a drag that changed nothing leaves no undo
	// step.
	if (!s || made.empty ()) {
		return;
	}
	_editor->begin_reversible_command (_ ("splice"));
	for (std::unique_ptr<Command>& c : made) {
		// The session's undo takes over the command; the vector is left with an empty pointer.
		s->undo ().add_command (c.release ());
	}
	_editor->commit_reversible_command ();
}

// The shuffles are already in the playlists, so an abort keeps them and records them just as a
// release does. The null event does no harm because finished () does not look at its arguments.
void
RegionSpliceDrag::aborted (bool)
{
	finished (0, true);
}

/* ---- ripple ---- */

RegionRippleDrag::RegionRippleDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v)
	: RegionMoveDrag (e, i, p, v, false, false)
	, _orig_position (p->region ()->position ())
{
	RegionSelection const& sel = _editor->get_selection ().regions;
	_selection_start = sel.start ();
	/* the end sample is the selection's last: the gap is one more */
	_selection_length = sel.end_sample () - sel.start () + 1;
	std::set<boost::shared_ptr<Playlist>> playlists;
	for (RegionView* rv : sel) {
		playlists.insert (rv->region ()->playlist ());
		// The base class places the selected regions itself, so a ripple must leave them out or
		// they would move twice.
		_exclude.push_back (rv->region ());
	}
	// A change of track closes one gap and opens another, tracked through a single lane. That
	// works only if the whole selection sits on one playlist.
	_allow_moves_across_tracks = playlists.size () == 1;
	/* per playlist, what starts at or after its earliest selected region */
	std::list<RegionView*> by_pos;
	sel.by_position (by_pos);
	std::set<boost::shared_ptr<Playlist>> done;
	for (RegionView* rv : by_pos) {
		// insert () reports true only for the first region met of each playlist, and the list runs
		// by position. Selected regions at 1000 and 6000 on one playlist therefore give followers
		// from 1000 on.
		if (done.insert (rv->region ()->playlist ()).second) {
			add_all_after_to_views (&rv->get_time_axis_view (), rv->region ()->position (), sel);
		}
	}
	_orig_tav = _allow_moves_across_tracks ? &p->get_time_axis_view () : nullptr;
	_prev_tav = _orig_tav;
}

RegionRippleDrag::~RegionRippleDrag () {}

// Fills two lists: _orig_after stays unchanged, for when the selection comes back to its own lane,
// while _followers holds the views that move now and is rebuilt at each lane change. Regions
// without a view here are left out.
void
RegionRippleDrag::add_all_after_to_views (TimeAxisView* tav, samplepos_t where, RegionSelection const& exclude)
{
	boost::shared_ptr<Playlist> pl = tav->playlist ();
	StreamView* sv = tav->view ();
	if (!pl || !sv) {
		return;
	}
	for (boost::shared_ptr<Region> const& r : pl->region_list ()) {
		if (r->position () < where) {
			continue;
		}
		RegionView* rv = sv->find_view (r);
		if (rv && std::find (exclude.begin (), exclude.end (), rv) == exclude.end ()) {
			_orig_after.push_back (rv);
			_followers.push_back (Follower { rv, 0, 0 });
		}
	}
}

// How far the grabbed region has travelled, which is also how far the followers go: from 1000 to
// 1500 is 500. It is 0 while movement in time is constrained.
SORREL::samplecnt_t
RegionRippleDrag::amount () const
{
	return _x_constrained ? 0 : _last_position.sample - _orig_position;
}

// Takes the first dragged view as standing for the whole selection. No views, or an index outside
// the lane list, give null.
TimeAxisView*
RegionRippleDrag::selection_lane () const
{
	if (_views.empty ()) {
		return nullptr;
	}
	int const n = _views.front ().time_axis_view;
	return n >= 0 && n < (int) _time_axis_views.size () ? _time_axis_views[n] : nullptr;
}

// Moves what lies from start on, apart from the selection; a negative distance closes a gap, a
// positive one opens it. The old positions are noted before the ripple, since afterwards
// undo_shifts () could not learn them.
void
RegionRippleDrag::shift_playlist (boost::shared_ptr<Playlist> pl, samplepos_t start, samplecnt_t distance)
{
	if (!pl || distance == 0) {
		return;
	}
	/* the undo step keeps the playlist as it was before the drag touched it */
	clear_changes (pl);
	for (boost::shared_ptr<Region> const& r : pl->region_list ()) {
		if (r->position () >= start && std::find (_exclude.begin (), _exclude.end (), r) == _exclude.end ()) {
			_shifted.push_back (Shifted { r, r->position () });
		}
	}
	pl->ripple (start, distance, _exclude);
}

void
RegionRippleDrag::undo_shifts ()
{
	/* latest first, so a region shifted twice ends where it began */
	for (std::vector<Shifted>::reverse_iterator i = _shifted.rbegin (); i != _shifted.rend (); ++i) {
		i->region->set_position (i->was);
	}
	_shifted.clear ();
}

// Runs on every motion but lifts the views only once, until detach_followers () clears the flag.
void
RegionRippleDrag::attach_followers ()
{
	if (_following) {
		return;
	}
	SorrelCanvas::Container* motion_group = _editor->get_drag_motion_group ();
	for (Follower& f : _followers) {
		SorrelCanvas::Container* group = f.view->get_canvas_group ();
		f.view->drag_start ();
		/* lifted with the selection, keeping its place on screen */
		Duple const shift (origin_of (group->parent ()).x - origin_of (motion_group).x,
				   origin_of (group->parent ()).y - origin_of (motion_group).y);
		group->reparent (motion_group);
		group->move (shift);
		// The place at the lift. Motion sets the position afresh from it each time, so rounding
		// does not add up over a long drag.
		f.x = group->position ().x;
	}
	_following = true;
}

// Puts each view back under its own lane at the place its region has in the playlist, which drops
// the distance travelled on the canvas. Callers that want to keep that distance must move the
// region itself.
void
RegionRippleDrag::detach_followers ()
{
	if (!_following) {
		return;
	}
	for (Follower& f : _followers) {
		RouteTimeAxisView* own = dynamic_cast<RouteTimeAxisView*> (&f.view->get_time_axis_view ());
		SorrelCanvas::Container* group = f.view->get_canvas_group ();
		if (own && own->view ()) {
			group->reparent (own->view ()->canvas_item ());
			group->set_y_position (0);
			group->set_x_position (_editor->sample_to_pixel_unrounded (f.view->region ()->position ()));
			f.view->set_height (own->view ()->child_height ());
		}
		f.view->drag_end ();
	}
	_following = false;
}

void
RegionRippleDrag::motion (GdkEvent* event, bool first_move)
{
	RouteTimeAxisView* lane = track_lane_at (_editor, current_pointer_y ());
	if (!lane) {
		if (_editor->verbose_cursor ()) {
			_editor->verbose_cursor ()->hide ();
		}
		// The first motion goes on to the base class even off the tracks; later ones there are
		// ignored.
		if (!first_move) {
			return;
		}
	}
	// Has to come first: amount () and selection_lane () read the state the base class leaves.
	RegionMoveDrag::motion (event, first_move);

	TimeAxisView* const now = selection_lane ();
	if (_allow_moves_across_tracks && now != _prev_tav) {
		/* the selection changed track: what the last lane change did to
		 * the playlists is taken back, and done anew for this lane */
		detach_followers ();
		undo_shifts ();
		_followers.clear ();
		if (now == _orig_tav) {
			for (RegionView* rv : _orig_after) {
				_followers.push_back (Follower { rv, 0, 0 });
			}
		} else {
			// Leaving its own lane, the selection closes its gap there and opens one of equal size
			// on the new lane. With 1000 to 4999 selected and dragged by 500, the old lane's
			// regions from 1000 on go back by 4000 and the new lane's from 1500 on go forward by
			// 4000.
			if (_orig_tav) {
				shift_playlist (_orig_tav->playlist (), _selection_start, -_selection_length);
			}
			if (now && now->playlist () && now->view ()) {
				size_t const first = _shifted.size ();
				samplecnt_t const by = amount ();
				shift_playlist (now->playlist (), std::max<samplepos_t> (0, _selection_start + by),
						_selection_length);
				// Only entries added for the new lane become followers; those before first belong
				// to the lane the selection left.
				for (size_t n = first; n < _shifted.size (); ++n) {
					if (RegionView* rv = now->view ()->find_view (_shifted[n].region)) {
						// The base is the travel already done when this lane was entered. Entered
						// at 500 and now at 800, these views move by 300.
						_followers.push_back (Follower { rv, 0, by });
					}
				}
			}
		}
		_prev_tav = now;
	}

	attach_followers ();
	for (Follower& f : _followers) {
		f.view->get_canvas_group ()->set_x_position (f.x +
							     _editor->sample_to_pixel_unrounded (amount () - f.base));
	}
}

bool
RegionRippleDrag::y_movement_allowed (int delta_track, double delta_layer, int skip) const
{
	if (delta_track != 0 && !_allow_moves_across_tracks) {
		return false;
	}
	return RegionMoveDrag::y_movement_allowed (delta_track, delta_layer, skip);
}

// The followers' regions have not moved in time with the pointer yet, only their views. Their
// positions are written here, before the base class finishes the drag.
void
RegionRippleDrag::finished (GdkEvent* event, bool movement_occurred)
{
	detach_followers ();
	if (!movement_occurred) {
		RegionMoveDrag::finished (event, false);
		return;
	}
	/* the followers keep their distance to the selection; the gaps of a
	 * track change were made while dragging */
	samplecnt_t const by = amount ();
	for (Follower const& f : _followers) {
		boost::shared_ptr<Region> r = f.view->region ();
		if (boost::shared_ptr<Playlist> pl = r->playlist ()) {
			clear_changes (pl);
		}
		// A follower at 9500 with a base of 500 and a travel of 800 ends at 9800. The result is
		// held at 0 for moves to the left.
		r->set_position (std::max<samplepos_t> (0, r->position () + by - f.base));
	}
	// Dropping the notes makes the shifts of a lane change final.
	_shifted.clear ();
	RegionMoveDrag::finished (event, true);
}

// Only the shifts made by lane changes have to be taken back in the playlists; the followers'
// travel was on the canvas alone.
void
RegionRippleDrag::aborted (bool movement_occurred)
{
	detach_followers ();
	undo_shifts ();
	RegionMoveDrag::aborted (movement_occurred);
}
