/* The region drags: the base that keeps the dragged views and the lanes
 * they can move across, the motion across lanes and in time, and the move
 * and copy that write the result into the playlists as one undo step. */
#include "editor/drags/editor_drag.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "guikit/gtk_ui.h"
#include "kiln/error.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "editor/ops/item_edits.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"

using namespace SORREL;
using SorrelCanvas::Duple;

namespace {

/* where an item's own coordinates start, on the unscrolled canvas */
Duple
canvas_origin (SorrelCanvas::Item const* i)
{
	// The window position changes with scrolling. Adding the scroll offset back gives positions
	// that can be subtracted from one another wherever the canvas is scrolled, as the y deltas in
	// RegionMotionDrag::motion need. An item with no canvas keeps the plain window position.
	Duple d = i->item_to_window (Duple (0, 0));
	if (i->canvas ()) {
		d = d.translate (i->canvas ()->scroll_offset ());
	}
	return d;
}

} // namespace

/* RegionDrag */

RegionDrag::RegionDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v)
	: EditorDrag (e, i, true)
	, _primary (p)
	, _source_lane_count (0)
{
	// The index in _time_axis_views is the lane number used by the whole drag. The sort puts lanes
	// in track order, equal orders keep the editor's sequence, and child lanes follow their
	// parent. Children take up numbers too, though they are not tracks, which is why
	// apply_track_delta has to step over some lanes.
	std::vector<TimeAxisView*> lanes (e->get_track_views ().begin (), e->get_track_views ().end ());
	std::stable_sort (lanes.begin (), lanes.end (),
			  [] (TimeAxisView const* a, TimeAxisView const* b) { return a->order () < b->order (); });
	for (TimeAxisView* tv : lanes) {
		_time_axis_views.push_back (tv);
		for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			_time_axis_views.push_back (c.get ());
		}
	}
	for (RegionView* rv : v) {
		_views.push_back (DraggingView (rv, this, &rv->get_time_axis_view ()));
	}
	// The views are held as raw pointers, so an entry has to leave _views when its view goes away
	// during the drag.
	RegionView::RegionViewGoingAway.connect (
		_going_away_connection, invalidator (*this), [this] (RegionView* rv) { region_going_away (rv); },
		Guikit::UI::instance ());
}

RegionDrag::~RegionDrag () {}

int
RegionDrag::find_time_axis_view (TimeAxisView* t) const
{
	// Gives -1 for a lane that is not in the list. In RegionMotionDrag::motion a negative pointer
	// lane stands for the drop zone.
	for (size_t n = 0; n < _time_axis_views.size (); ++n) {
		if (_time_axis_views[n] == t) {
			return (int) n;
		}
	}
	return -1;
}

RouteTimeAxisView*
RegionDrag::route_lane (int index) const
{
	// An index outside the list, as in the drop zone, and a lane that is not a route both give
	// null, so callers need one test for the two.
	if (index < 0 || index >= (int) _time_axis_views.size ()) {
		return 0;
	}
	return dynamic_cast<RouteTimeAxisView*> (_time_axis_views[index]);
}

int
RegionDrag::apply_track_delta (int const start, int const delta, int const skip, bool const distance_only) const
{
	// Moves a lane number by delta, pushing the result one further for each hidden or non-track
	// lane on the way. skip takes back the unusable lanes already counted in the pointer's own
	// path. With lane 1 hidden and lanes 0, 2 and 3 tracks, a pointer going from 0 to 2 has delta
	// 2 and skip 1: a region on 0 lands on 2, and one on 2 lands on 3.
	if (delta == 0) {
		return start;
	}
	int const dir = delta > 0 ? 1 : -1;
	int const target = start + delta;
	int result = target - skip;
	int const n = (int) _time_axis_views.size ();
	int i = start;
	while (true) {
		if (i < 0 || i == result) {
			return result;
		}
		i += dir;
		// Running off either end returns the result as it stands. It may be negative or beyond the
		// last lane, and callers take these as above the lanes or in the drop zone.
		if ((dir < 0 && i < 0) || (dir > 0 && i >= n)) {
			return result;
		}
		RouteTimeAxisView* rtv = route_lane (i);
		if (_time_axis_views[i]->hidden () || !rtv || !rtv->is_track ()) {
			result += dir;
		}
		// Stops at the plain target instead of following the extended result, which measures the
		// unusable lanes between start and target. In the case above, 0 plus 2 returns 3, and
		// motion gets the skip of 1 from 3 - 0 - 2.
		if (distance_only && i == target) {
			return result;
		}
	}
}

void
RegionDrag::region_going_away (RegionView* v)
{
	for (std::list<DraggingView>::iterator i = _views.begin (); i != _views.end (); ++i) {
		// The erase invalidates the iterator, so the loop must end here.
		if (i->view == v) {
			_views.erase (i);
			return;
		}
	}
}

void
RegionDrag::setup_video_sample_offset ()
{
	// The result is the distance from the dragged position to the earliest sync point among the
	// views. Adding it to _last_position.sample shows the video at that sync point. With a grab at
	// 1200, a pointer offset of 200 and the earliest sync point at 900, it is 200 + 900 - 1200 =
	// -100. The pointer offset must be set before this runs.
	if (!_views.empty ()) {
		samplepos_t earliest = max_samplepos;
		for (DraggingView const& dv : _views) {
			earliest = std::min (earliest, dv.view->region ()->sync_position ());
		}
		_video_sample_offset = _pointer_sample_offset + earliest - _raw_grab_sample;
	}
	_preview_video = true;
}

/* RegionMotionDrag */

RegionMotionDrag::RegionMotionDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v,
				    bool b)
	: RegionDrag (e, i, p, v)
	, _brushing (b)
	, _ignore_video_lock (false)
	, _total_x_delta (0)
	, _last_pointer_time_axis_view (0)
	, _last_pointer_layer (0)
	, _drop_zone_views (0)
	, _drop_zone_row (0)
	, _drop_zone_offset (0)
{
}

void
RegionMotionDrag::start_grab (GdkEvent* event, Gdk::Cursor* c)
{
	Drag::start_grab (event, c);
	setup_snap_delta (_last_position);
	show_verbose_cursor_time (_last_position.sample);
	show_view_preview (_last_position.sample + _video_sample_offset);

	std::pair<TimeAxisView*, double> const tv = _editor->trackview_by_y_position (current_pointer_y ());
	if (tv.first) {
		_last_pointer_time_axis_view = find_time_axis_view (tv.first);
		// An Overlaid lane does not spread its layers vertically, so the height of the pointer in
		// it says nothing about a layer.
		_last_pointer_layer = tv.first->layer_display () == Overlaid ? 0 : tv.second;
	}
	// The modifier must be held alone, since the state is compared for equality. It lets
	// video-locked regions move, and both motion and the finishing methods check the flag.
	if (state_of (event) == Guikit::Keyboard::TertiaryModifier) {
		_ignore_video_lock = true;
	}
	// Brushing stays in its lane: y_movement_allowed refuses every vertical step from here on.
	if (_brushing) {
		_y_constrained = true;
	}
}

double
RegionMotionDrag::compute_x_delta (GdkEvent const* event, MusicSample* pending)
{
	// With time held fixed the pending position is the last one, so the beat delta worked out in
	// motion is zero as well.
	if (_x_constrained) {
		*pending = _last_position;
		return 0;
	}
	*pending = MusicSample (adjusted_current_sample (event, false), 0);

	// What snaps is the region's sync point, not its start: the start is shifted to the sync
	// point, snapped, and shifted back. With a sync point 100 after the start and a pointer asking
	// for start 950, 1050 is snapped; if that gives 1000, the start becomes 900.
	boost::shared_ptr<Region> const r = _primary->region ();
	int dir = 0;
	samplecnt_t const offset = r->sync_offset (dir);
	// The sync point lies before the start here and would fall before zero, so the region stays
	// where it was.
	if (dir < 0 && pending->sample < offset) {
		*pending = _last_position;
	} else {
		// The snap delta is added before snapping and taken off afterwards, so the region keeps
		// its original distance from the grid instead of landing on it.
		samplecnt_t const delta = SorrelKeyboard::indicates_snap_delta (state_of (event)) ? _snap_delta : 0;
		MusicSample candidate (offset * dir + pending->sample + delta, 0);
		snap_to_with_modifier (candidate, event);
		// Without an offset the snapped value is taken whole, with its division, which motion
		// later passes to exact_qn_at_sample. The shifted results below are no longer on the grid
		// point and carry division 0.
		if (offset == 0 && delta == 0) {
			*pending = candidate;
		} else {
			/* the region's start for its sync point at the snapped place */
			samplepos_t start = candidate.sample;
			if (dir > 0) {
				start = start > offset ? start - offset : 0;
			} else if (dir < 0) {
				start = start + offset;
			}
			*pending = MusicSample (start - delta, 0);
		}
	}

	// Keeps the region's end within the timeline. The length is subtracted from the maximum
	// because adding it to the position could overflow.
	if (pending->sample > max_samplepos - r->length ()) {
		*pending = _last_position;
	}

	double dx = 0;
	if (pending->sample != _last_position.sample && !_x_constrained) {
		// Pixels stay unrounded, since they add up in _total_x_delta over many motions and
		// rounding errors would add up with them.
		dx = _editor->sample_to_pixel_unrounded (pending->sample - _last_position.sample);
		samplepos_t const total = _editor->pixel_to_sample (dx + _total_x_delta);
		for (DraggingView const& dv : _views) {
			/* no region goes before the start of the timeline */
			samplepos_t const p = dv.view->region ()->position ();
			// The regions' own positions do not change while dragging, so the whole distance so
			// far is tested against them. For a region at 500 and a total of -700, the overshoot
			// is -200: dx is shortened by that much and the pending position moves 200 later,
			// leaving the view at 0.
			if (total + p < 0 && dx < 0) {
				dx -= _editor->sample_to_pixel_unrounded (total + p);
				*pending = MusicSample (pending->sample - (total + p), 0);
				break;
			}
		}
	}
	_editor->set_snapped_cursor_position (pending->sample);
	return dx;
}

bool
RegionMotionDrag::y_movement_allowed (int delta_track, double delta_layer, int skip_invisible) const
{
	// One view that cannot make the step refuses it for all of them, so the dragged views keep
	// their arrangement across lanes.
	if (_y_constrained) {
		return false;
	}
	int const n_lanes = (int) _time_axis_views.size ();
	for (DraggingView const& dv : _views) {
		int const n = apply_track_delta (dv.time_axis_view, delta_track, skip_invisible);
		if (dv.time_axis_view >= n_lanes && delta_track >= 0) {
			/* already in the drop zone, and staying or going further down */
			continue;
		}
		// There is no room above the first lane, while going past the last one is allowed and
		// means the drop zone.
		if (n < 0) {
			return false;
		}
		if (n >= n_lanes) {
			continue;
		}
		RouteTimeAxisView* to = route_lane (n);
		if (!to || to->hidden () || !to->is_track ()) {
			return false;
		}
		/* regions keep to tracks of their own kind */
		bool const audio_region = (bool) boost::dynamic_pointer_cast<AudioRegion> (dv.view->region ());
		if (audio_region != to->is_audio_track ()) {
			return false;
		}
		// The layer matters just for a move within the same lanes, because a view that changes
		// lanes is sent to layer 0. Half a layer below the bottom one is still accepted; the layer
		// count itself is already too high.
		if (delta_track == 0) {
			double const l = dv.layer + delta_layer;
			StreamView* sv = to->view ();
			if (l < -0.5 || !sv || l >= sv->layer_count ()) {
				return false;
			}
		}
	}
	return true;
}

void
RegionMotionDrag::collapse_expanded_lanes ()
{
	// Undoes the spreading done by motion, which turns Stacked lanes to Spaced as the pointer or a
	// region reaches them. Both ways of ending a drag come through here.
	for (TimeAxisView* tv : _time_axis_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->view () && rtv->view ()->layer_display () == Spaced) {
			rtv->view ()->set_layer_display (Stacked);
		}
	}
}

void
RegionMotionDrag::motion (GdkEvent* event, bool first_move)
{
	double const y = current_pointer_y ();
	std::pair<TimeAxisView*, double> const r = _editor->trackview_by_y_position (y);
	TimeAxisView* tv = r.first;
	// Above the lanes nothing moves. A null lane with y at or above zero means below them, and is
	// handled as the drop zone.
	if (!tv && y < 0) {
		return;
	}

	int const n_lanes = (int) _time_axis_views.size ();
	/* the bottom of the last shown lane, in the lane area */
	double bottom = 0;
	for (int n = n_lanes - 1; n >= 0; --n) {
		TimeAxisView* last = _time_axis_views[n];
		if (!last->hidden ()) {
			bottom = canvas_origin (last->canvas_display ()).y - _editor->trackview_group_canvas_y () +
				 last->effective_height ();
			break;
		}
	}

	int delta_tav = 0;
	double delta_layer = 0;
	int i = -1;
	StreamView* sv = tv ? tv->view () : 0;
	if (!tv) {
		/* below the lanes: the drop zone, where a release makes new tracks */
		if (_last_pointer_time_axis_view >= 0) {
			// Entering the drop zone counts as a move to the lane number just past the end. The
			// offset is that distance less the unusable lanes crossed: with 4 lanes and the
			// pointer leaving lane 2, it is 2, or 1 if lane 3 is hidden.
			delta_tav = n_lanes - _last_pointer_time_axis_view;
			_drop_zone_offset = delta_tav + n_lanes -
					    apply_track_delta (_last_pointer_time_axis_view, delta_tav, 0, true);
		} else {
			// Rows are counted in lanes of normal height below the last shown lane, starting from
			// the offset. If that height were 70, with the bottom at 200 and the offset 2, y = 205
			// gives row 2 and y = 275 gives row 3.
			int const row =
				(int) std::floor ((1.0 + y - bottom) / TimeAxisView::preset_height (HeightNormal)) +
				_drop_zone_offset;
			// Going down stops once as many views are in the drop zone as there were source lanes;
			// going up needs at least one view there.
			if ((row > _drop_zone_row && _drop_zone_views < _source_lane_count) ||
			    (row < _drop_zone_row && _drop_zone_views != 0)) {
				delta_tav = row - _drop_zone_row;
			}
		}
	} else if (sv) {
		// Spreads the layers under the pointer so that a drop can choose one of them.
		if (first_move && sv->layer_display () == Stacked) {
			sv->set_layer_display (Spaced);
		}
		i = find_time_axis_view (tv);
		double const pointer_layer = tv->layer_display () == Overlaid ? 0 : r.second;
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Over a lane that is not a track the lane delta stays 0, so the regions wait in their
		// lanes until the pointer reaches a track.
		if (rtv && rtv->is_track ()) {
			if (_last_pointer_time_axis_view >= 0) {
				delta_tav = i - _last_pointer_time_axis_view;
			} else {
				// Coming back from the drop zone, the pointer's old lane number is taken as
				// n_lanes + row - offset. With 4 lanes, row 2 and offset 2, returning over lane 3
				// gives a delta of -1.
				delta_tav = _drop_zone_offset + i - _drop_zone_row - n_lanes;
			}
		}
		delta_layer = pointer_layer - _last_pointer_layer;
	}

	MusicSample pending;
	double const dx = compute_x_delta (event, &pending);
	double qn_delta = 0;
	if (_editor->session ()) {
		TempoMap const& map = _editor->session ()->tempo_map ();
		// The beat distance of this one step. It has to be taken before _last_position is
		// overwritten below.
		qn_delta = map.exact_qn_at_sample (pending.sample, pending.division) -
			   map.exact_qn_at_sample (_last_position.sample, _last_position.division);
	}
	_last_position = pending;

	int delta_skip = 0;
	// The skip is measured once, on the pointer's path, and then given to the views, so that they
	// cross the same number of usable lanes even where hidden lanes lie elsewhere for them.
	if (_last_pointer_time_axis_view >= 0) {
		delta_skip = apply_track_delta (_last_pointer_time_axis_view, delta_tav, 0, true) -
			     _last_pointer_time_axis_view - delta_tav;
	} else if (_drop_zone_row == 0) {
		delta_skip = apply_track_delta (n_lanes, delta_tav, 0, true) - n_lanes - delta_tav;
	} else if (delta_tav < 0 && _drop_zone_offset - delta_tav >= _drop_zone_row) {
		// The pointer is deeper in the drop zone, so part of the upward step is spent on rows that
		// are not lanes. With row 3, offset 2 and delta -2, d is -1: one step into the lane list,
		// which is the part searched for unusable lanes.
		int const d = _drop_zone_row - _drop_zone_offset + delta_tav;
		delta_skip = apply_track_delta (n_lanes, d, 0, true) - n_lanes - d;
	}

	// A refused vertical step is dropped whole, and the movement in time goes on.
	if (!y_movement_allowed (delta_tav, delta_layer, delta_skip)) {
		delta_tav = 0;
		delta_layer = 0;
		delta_skip = 0;
	}

	// The first move must go on even when nothing has changed, because it lifts the views out of
	// their lanes. Below the lanes sv is null, so the placement is repeated there.
	if (dx == 0 && sv && delta_tav == 0 && delta_layer == 0 && !first_move) {
		return;
	}

	// Counted again on each pass; the row test above has already used the count from the previous
	// motion.
	_drop_zone_views = 0;
	if (first_move) {
		// Lane order makes the drop zone rows open from the upper source lane to the lower one. It
		// also makes the front view, which finished tests for a track change, the one from the
		// uppermost lane.
		_views.sort ([] (DraggingView const& a, DraggingView const& b) {
			return a.time_axis_view < b.time_axis_view;
		});
		std::set<int> lanes;
		for (DraggingView const& dv : _views) {
			lanes.insert (dv.time_axis_view);
		}
		_source_lane_count += (int) lanes.size ();
	}

	std::map<boost::shared_ptr<Playlist>, double> drop_rows;
	SorrelCanvas::Container* motion_group = _editor->get_drag_motion_group ();
	for (DraggingView& rv : _views) {
		RegionView* view = rv.view;
		boost::shared_ptr<Region> const region = view->region ();
		// Locked regions are passed over before being lifted, so their views stay in their lanes
		// while the others move.
		if (region->locked () || (region->video_locked () && !_ignore_video_lock)) {
			continue;
		}
		SorrelCanvas::Container* group = view->get_canvas_group ();
		if (first_move) {
			view->drag_start ();
			/* lifted above every lane, keeping its place on screen */
			SorrelCanvas::Container* old_parent = group->parent ();
			Duple const shift = Duple (canvas_origin (old_parent).x - canvas_origin (motion_group).x,
						   canvas_origin (old_parent).y - canvas_origin (motion_group).y);
			group->reparent (motion_group);
			group->move (shift);
		}

		double this_delta_layer = delta_layer;
		if (delta_tav != 0) {
			/* a view that changes lanes goes back to layer 0 */
			this_delta_layer = -rv.layer;
		}
		int const track_index = apply_track_delta (rv.time_axis_view, delta_tav, delta_skip);
		double y_delta = 0;
		double const view_y = canvas_origin (group).y;

		if (track_index >= n_lanes || track_index < 0) {
			rv.time_axis_view = track_index;
			if (y >= 0) {
				view->set_height (TimeAxisView::preset_height (HeightNormal));
				++_drop_zone_views;
				/* the views of one playlist share a row */
				boost::shared_ptr<Playlist> const pl = rv.initial_playlist;
				std::map<boost::shared_ptr<Playlist>, double>::iterator row = drop_rows.find (pl);
				double const bottom_canvas = bottom + _editor->trackview_group_canvas_y ();
				if (row == drop_rows.end ()) {
					drop_rows[pl] = bottom_canvas;
					y_delta = bottom_canvas - view_y;
					// The next playlist gets the row underneath: with the bottom at 200 and views
					// 70 high, the first row is at 200 and the second at 270 in the lane area.
					bottom += view->height ();
				} else {
					y_delta = row->second - view_y;
				}
				/* a new track shows one octave from middle C */
				if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (view)) {
					mrv->apply_note_range (60, 71, true);
				}
			}
		} else {
			RouteTimeAxisView* to = route_lane (track_index);
			StreamView* tsv = to ? to->view () : 0;
			if (tsv && tsv->layer_display () == Stacked) {
				tsv->set_layer_display (Spaced);
			}
			// Only a Spaced lane may hold a view below layer 0, in the gap under its bottom layer;
			// elsewhere the layer is held at 0.
			if (!tsv || tsv->layer_display () != Spaced) {
				if (rv.layer + this_delta_layer < 0) {
					this_delta_layer = -rv.layer;
				}
			}
			TimeAxisView* lane = _time_axis_views[track_index];
			if (tsv) {
				view->set_height (tsv->child_height ());
			}
			if (lane->hidden ()) {
				group->hide ();
			} else {
				group->show ();
			}
			rv.time_axis_view = track_index;
			rv.layer += this_delta_layer;
			if (_brushing) {
				brush_step (view, pending.sample);
				y_delta = 0;
			} else {
				// Higher layers are drawn further up. With 3 layers of height 20, a Stacked lane
				// puts layer 2 at 0 and layer 0 at 40. A Spaced one uses two heights per layer, so
				// layer 2 is at 20 and layer 0 at 100, and a layer of 1.5 falls in the gap between
				// 1 and 2.
				double target = canvas_origin (lane->canvas_display ()).y;
				if (tsv) {
					double const layers = tsv->layer_count ();
					if (tsv->layer_display () == Stacked) {
						target += (layers - rv.layer - 1) * tsv->child_height ();
					} else if (tsv->layer_display () == Spaced) {
						target += (layers - rv.layer - 0.5) * 2 * tsv->child_height ();
					}
				}
				y_delta = target - view_y;
			}
			/* over a MIDI lane, the notes take that lane's range */
			MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (view);
			MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (lane);
			if (mrv && mtv && mtv->midi_view ()) {
				mrv->apply_note_range (mtv->midi_view ()->lowest_note (),
						       mtv->midi_view ()->highest_note (), true);
			}
		}

		if (region->position_lock_style () == MusicTime && _editor->session ()) {
			/* on the beat grid: the view's own position walks with the
			 * pointer, so each motion adds to where the last one left it */
			TempoMap const& map = _editor->session ()->tempo_map ();
			double const qn = map.quarter_note_at_sample (view->get_position ()) + qn_delta;
			samplepos_t const to = std::max<samplepos_t> (0, (samplepos_t) map.sample_at_quarter_note (qn));
			view->set_position (to, 0);
			// The horizontal place came from set_position, so moving the group by dx as well would
			// count the step twice.
			group->move (Duple (0, y_delta));
		} else {
			/* keeps position-locked regions where they are, and takes the
			 * ghosts along */
			view->move (dx, y_delta);
		}
	}

	// The sum of the steps taken; compute_x_delta uses it for the start-of-timeline limit, and
	// aborted moves the views back by it.
	_total_x_delta += dx;
	if (dx != 0 && !_brushing) {
		show_verbose_cursor_time (_last_position.sample);
		show_view_preview (_last_position.sample + _video_sample_offset);
	}

	if (tv) {
		if (_last_pointer_time_axis_view >= 0) {
			// Advances by the step that was allowed, not to the lane under the pointer. After a
			// refusal the difference remains, and the next motion tries it again.
			_last_pointer_time_axis_view += delta_tav;
		} else {
			if (delta_tav < 0) {
				// The row drops by the upward distance but not below 0. With offset 2, delta -1
				// and row 2, the smaller of 3 and 2 is taken and row 0 is reached, so the pointer
				// counts as being on lane i again. A refused step has delta 0 and leaves the drop
				// zone state as it was.
				_drop_zone_row -= std::min (_drop_zone_offset - delta_tav, _drop_zone_row);
			}
			if (_drop_zone_row == 0 && delta_tav != 0) {
				_last_pointer_time_axis_view = i;
			}
		}
	} else {
		// The skipped lanes are taken off, so on entry the row equals the offset worked out above,
		// and the next motion at the same height finds no row change.
		_drop_zone_row += delta_tav - delta_skip;
		_last_pointer_time_axis_view = -1;
	}
	_last_pointer_layer += delta_layer;
}

void
RegionMotionDrag::finished (GdkEvent*, bool)
{
	collapse_expanded_lanes ();
}

void
RegionMotionDrag::aborted (bool)
{
	collapse_expanded_lanes ();
	for (DraggingView& dv : _views) {
		RegionView* rv = dv.view;
		// The view still names its source lane, because motion changes the lane number in the
		// entry and not the view's own lane.
		RouteTimeAxisView* own = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		if (!own || !own->view ()) {
			continue;
		}
		SorrelCanvas::Container* group = rv->get_canvas_group ();
		group->reparent (own->view ()->canvas_item ());
		group->set_y_position (0);
		group->show ();
		rv->drag_end ();
		boost::shared_ptr<Region> const region = rv->region ();
		if (region->position_lock_style () == MusicTime) {
			/* its position was set on the way: back to the region's */
			rv->set_position (region->position (), 0);
		} else {
			rv->move (-_total_x_delta, 0);
		}
		rv->set_height (own->view ()->child_height ());
		/* the notes go back to their own lane's range too */
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		MidiStreamView* msv = dynamic_cast<MidiStreamView*> (own->view ());
		if (mrv && msv) {
			mrv->apply_note_range (msv->lowest_note (), msv->highest_note (), true);
		}
	}
}

/* RegionMoveDrag */

RegionMoveDrag::RegionMoveDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v,
				bool b, bool c)
	: RegionMotionDrag (e, i, p, v, b)
	, _copy (c)
	, _new_region_view (0)
	, _copies_made (false)
{
	// The drag follows the start of the primary region and not the pointer, so this must be set
	// before the pointer offset is taken from it.
	_last_position = MusicSample (_primary->region ()->position (), 0);
}

void
RegionMoveDrag::setup_pointer_sample_offset ()
{
	// The distance from the region's start to the point of the grab: a grab at 1200 on a region at
	// 1000 gives 200.
	_pointer_sample_offset = _raw_grab_sample - _last_position.sample;
}

/* a view of an independent copy of the view's region, or null for a view
 * that is neither audio nor MIDI */
RegionView*
RegionMoveDrag::copy_view (RegionView* rv)
{
	boost::shared_ptr<Region> copy = RegionFactory::create (rv->region (), true, false);
	if (!copy) {
		return 0;
	}
	// The copy names its source's playlist, though it is not added to it here. The drop zone
	// groups by that playlist: copies from one playlist share a row and later one new track.
	copy->set_playlist (rv->region ()->playlist ());
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
		if (boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (copy)) {
			return new AudioRegionView (*arv, ar);
		}
	} else if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
		if (boost::shared_ptr<MidiRegion> mr = boost::dynamic_pointer_cast<MidiRegion> (copy)) {
			return new MidiRegionView (*mrv, mr);
		}
	}
	return 0;
}

void
RegionMoveDrag::motion (GdkEvent* event, bool first_move)
{
	// The undo command is opened once, on the first move, so a plain click opens none. The copies
	// must replace the originals before the base motion runs, as that is what lifts the views.
	if (_copy && first_move) {
		_editor->begin_reversible_command (_x_constrained ? Operations::fixed_time_region_copy
								  : Operations::region_copy);
		/* the copies are dragged; the originals stay where they are */
		std::list<DraggingView> copies;
		for (DraggingView const& dv : _views) {
			RegionView* nv = copy_view (dv.view);
			if (!nv) {
				continue;
			}
			nv->get_canvas_group ()->show ();
			// The copy remembers the lane its original came from, which gives a new track made in
			// the drop zone its height.
			copies.push_back (DraggingView (nv, this, dv.initial_time_axis_view));
			// compute_x_delta and the finishing methods read _primary, so it has to follow to the
			// copy that is being dragged.
			if (dv.view == _primary) {
				_primary = nv;
			}
			_editor->get_selection ().remove (dv.view);
		}
		if (!copies.empty ()) {
			_views.swap (copies);
			_copies_made = true;
			// The grab goes over to a copy's canvas group, as the originals no longer take part in
			// the drag. Without an event the time is 0.
			swap_grab (_views.front ().view->get_canvas_group (), 0,
				   event ? gdk_event_get_time (event) : 0);
		}
	} else if (!_copy && first_move) {
		if (_brushing) {
			_editor->begin_reversible_command (Operations::drag_region_brush);
		} else if (_x_constrained) {
			_editor->begin_reversible_command (_ ("fixed time region drag"));
		} else {
			_editor->begin_reversible_command (Operations::region_drag);
		}
	}
	RegionMotionDrag::motion (event, first_move);
}

void
RegionMoveDrag::finished (GdkEvent* event, bool movement_occurred)
{
	RegionMotionDrag::finished (event, movement_occurred);
	if (!movement_occurred) {
		/* a click: nothing to apply; a double click opens the region's editor */
		if (was_double_click () && !_views.empty ()) {
			edit_region (*_editor, _views.front ().view);
		}
		return;
	}
	if (_copy && !_copies_made) {
		/* nothing could be copied: the originals were dragged, and go back */
		RegionMotionDrag::aborted (true);
		_editor->abort_reversible_command ();
		return;
	}
	for (DraggingView const& dv : _views) {
		// motion hides the group of a view that lands on a hidden lane, so it is shown again
		// before the result is applied.
		dv.view->get_canvas_group ()->show ();
	}
	bool const changed_position = _last_position.sample != _primary->region ()->position ();
	bool changed_tracks = false;
	if (!_views.empty ()) {
		DraggingView const& first = _views.front ();
		// The views move by a common lane delta, so the first one answers for the rest. The range
		// is tested before the lookup, as a view in the drop zone has a number outside the list.
		changed_tracks = first.time_axis_view < 0 || first.time_axis_view >= (int) _time_axis_views.size () ||
				 _time_axis_views[first.time_axis_view] != &first.view->get_time_axis_view ();
	}
	if (_copy) {
		finished_copy (changed_position, changed_tracks, _last_position, state_of (event));
	} else {
		finished_no_copy (changed_position, changed_tracks, _last_position, state_of (event));
	}
}

void
RegionMotionDrag::brush_step (RegionView* v, samplepos_t pos)
{
	mouse_brush_insert_region (*_editor, v, pos);
}

void
RegionMoveDrag::brush_step (RegionView* v, samplepos_t pos)
{
	/* the playlist's state before the stroke's first copy, so that the
	 * drag's undo step takes the copies back too */
	clear_changes (v->region ()->playlist ());
	RegionMotionDrag::brush_step (v, pos);
}

void
RegionMoveDrag::clear_changes (boost::shared_ptr<Playlist> pl)
{
	_playlist_undo.record (pl);
}

bool
RegionMoveDrag::destination_lane (DraggingView const& v, boost::shared_ptr<Region> const& r, int n_lanes,
				  std::map<boost::shared_ptr<Playlist>, RouteTimeAxisView*>& made,
				  RouteTimeAxisView*& dest)
{
	// False means that a needed track could not be made. True can still come with a null dest,
	// when the lane is not a route, and the callers then pass that region over.
	if (v.time_axis_view >= 0 && v.time_axis_view < n_lanes) {
		dest = route_lane (v.time_axis_view);
		return true;
	}
	std::map<boost::shared_ptr<Playlist>, RouteTimeAxisView*>::iterator pm = made.find (r->playlist ());
	if (pm != made.end ()) {
		dest = pm->second;
		return true;
	}
	dest = create_destination_time_axis (r, v.initial_time_axis_view);
	if (!dest) {
		return false;
	}
	// Remembered under the region's playlist, so later regions from the same playlist join this
	// track instead of each getting a new one.
	made[r->playlist ()] = dest;
	return true;
}

RouteTimeAxisView*
RegionMoveDrag::create_destination_time_axis (boost::shared_ptr<Region> region, TimeAxisView* source_lane)
{
	if (!SORREL_UI_UTILS::engine_is_running () || !_editor->session ()) {
		return 0;
	}
	Session* s = _editor->session ();
	boost::shared_ptr<Track> track;
	try {
		if (boost::dynamic_pointer_cast<AudioRegion> (region)) {
			int out = (int) region->n_channels ();
			boost::shared_ptr<Route> master = s->routes ().master_out ();
			// The track has as many outputs as the region has channels, unless this test holds;
			// then the count follows the master's audio inputs. A mono region with a two-input
			// master gives 1 in and 2 out.
			if (master && master->input () && (Config->get_output_auto_connect () & 2)) {
				out = (int) master->input ()->n_ports ().n_audio ();
			}
			std::list<boost::shared_ptr<AudioTrack>> tl =
				s->routes ().new_audio_track ((int) region->n_channels (), out, 0, 1, region->name ());
			if (!tl.empty ()) {
				track = tl.front ();
			}
		} else {
			ChanCount const one_midi (DataType::MIDI, 1);
			std::list<boost::shared_ptr<MidiTrack>> tl =
				s->routes ().new_midi_track (one_midi, one_midi, true, nullptr, nullptr, nullptr, 1,
							     region->name (), PresentationInfo::max_order, Normal);
			if (!tl.empty ()) {
				track = tl.front ();
			}
		}
	} catch (...) {
		Kiln::error << _ ("Could not create new track after region placed in the drop zone") << endmsg;
		return 0;
	}
	if (!track) {
		Kiln::error << _ ("Could not create new track after region placed in the drop zone") << endmsg;
		return 0;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (_editor->axis_view_by_stripable (track));
	if (rtv && source_lane) {
		rtv->set_height (source_lane->current_height ());
	}
	return rtv;
}

void
RegionMoveDrag::collect_new_region_view (RegionView* rv)
{
	_new_region_view = rv;
}

RegionView*
RegionMoveDrag::insert_region_into_playlist (boost::shared_ptr<Region> region, RouteTimeAxisView* dest,
					     unsigned dest_layer, MusicSample where, double quarter_note,
					     PlaylistSet& modified, bool for_music)
{
	boost::shared_ptr<Playlist> pl = dest ? dest->playlist () : boost::shared_ptr<Playlist> ();
	if (!pl || !dest->view ()) {
		return 0;
	}
	_new_region_view = 0;
	// Adding a region does not return its view, so the lane's signal is listened to during the
	// insert. The connection is made before add_region and cut afterwards, and the result is null
	// if no view was announced.
	sigc::connection c =
		dest->view ()->ViewAdded.connect (sigc::mem_fun (*this, &RegionMoveDrag::collect_new_region_view));
	// The state must be recorded before the first change to a playlist, and just once: recording
	// again would lose the earlier changes from the undo step. The set remembers which playlists
	// are done.
	if (modified.insert (pl).second) {
		clear_changes (pl);
	}
	samplepos_t pos = where.sample;
	Session* s = _editor->session ();
	if (for_music && s && region->position_lock_style () == MusicTime) {
		/* a region locked to the beat keeps its distance in beats */
		pos = std::max<samplepos_t> (0, s->tempo_map ().sample_at_quarter_note_rounded (quarter_note));
	}
	pl->add_region (region, pos);
	// The layer can be set once the region is in the playlist. Overlaid lanes show no layers to
	// choose from, so the playlist's own choice stands there.
	if (dest->view ()->layer_display () != Overlaid) {
		pl->set_layer (region, dest_layer);
	}
	c.disconnect ();
	return _new_region_view;
}

void
RegionMoveDrag::remove_region_from_playlist (boost::shared_ptr<Region> region, boost::shared_ptr<Playlist> pl,
					     PlaylistSet& modified)
{
	if (!pl) {
		return;
	}
	// When the source playlist was already a destination, its state was recorded before that
	// insert and is kept.
	if (modified.insert (pl).second) {
		clear_changes (pl);
	}
	pl->remove_region (region);
}

void
RegionMoveDrag::add_stateful_diff_commands_for_playlists (PlaylistSet const& playlists)
{
	Session* s = _editor->session ();
	// One diff per touched playlist, added while the command opened on the first move is still
	// open, so a single undo takes back the whole drag.
	for (boost::shared_ptr<Playlist> const& pl : playlists) {
		_playlist_undo.add_command (*s, pl);
	}
}

void
RegionMoveDrag::finished_no_copy (bool const changed_position, bool const changed_tracks,
				  MusicSample const last_position, int)
{
	Session* s = _editor->session ();
	if (!s) {
		return;
	}
	TempoMap const& map = s->tempo_map ();
	// Old minus new, taken before the loop because the loop moves the primary region itself. If it
	// went from 1000 to 1500 the delta is -500, and a region at 2000 goes to 2500.
	samplepos_t const drag_delta = _primary->region ()->position () - last_position.sample;
	double const last_qn = map.exact_qn_at_sample (last_position.sample, last_position.division);
	double const qn_delta = map.quarter_note_at_sample (_primary->region ()->position ()) - last_qn;

	std::vector<RegionView*> new_views;
	PlaylistSet modified_playlists;
	PlaylistSet frozen_playlists;
	std::set<RouteTimeAxisView*> views_to_update;
	std::set<boost::shared_ptr<Region>> done;
	std::map<boost::shared_ptr<Playlist>, RouteTimeAxisView*> playlist_map;
	int const n_lanes = (int) _time_axis_views.size ();

	for (std::list<DraggingView>::iterator i = _views.begin (); i != _views.end ();) {
		RegionView* rv = i->view;
		boost::shared_ptr<Region> r = rv->region ();
		// A move between tracks restarts the loop from the front, so regions already handled come
		// up again; done keeps them from being moved twice.
		if (r->locked () || (r->video_locked () && !_ignore_video_lock) || done.count (r)) {
			++i;
			continue;
		}
		done.insert (r);

		RouteTimeAxisView* dest = 0;
		if (!destination_lane (*i, r, n_lanes, playlist_map, dest)) {
			abort ();
			return;
		}
		if (!dest) {
			++i;
			continue;
		}
		double const dest_layer = i->layer;
		views_to_update.insert (dest);

		samplepos_t where = r->position ();
		double where_qn = map.quarter_note_at_sample (r->position ());
		if (changed_position && !_x_constrained) {
			where = r->position () - drag_delta;
			where_qn = where_qn - qn_delta;
		}
		where = std::max<samplepos_t> (0, where);

		if (changed_tracks) {
			// A copy goes into the new playlist first, and the original is removed after its view
			// has appeared. If the insert gives no view, the original stays in its playlist.
			boost::shared_ptr<Region> copy = RegionFactory::create (r, true, false);
			RegionView* nv;
			// The primary region takes the dragged position itself, with the exact beat that
			// includes its division; the others are placed relative to it.
			if (rv == _primary && !_x_constrained) {
				nv = insert_region_into_playlist (copy, dest, (unsigned) std::max (0.0, dest_layer),
								  last_position, last_qn, modified_playlists, true);
			} else {
				nv = insert_region_into_playlist (copy, dest, (unsigned) std::max (0.0, dest_layer),
								  MusicSample (where, 0), where_qn, modified_playlists,
								  r->position_lock_style () == MusicTime);
			}
			if (!nv) {
				++i;
				continue;
			}
			new_views.push_back (nv);
			rv->hide_region_editor ();
			/* removing the region takes its view, and its entry, away */
			remove_region_from_playlist (r, i->initial_playlist, modified_playlists);
			i = _views.begin ();
			continue;
		}

		boost::shared_ptr<Playlist> pl = dest->playlist ();
		if (pl && modified_playlists.insert (pl).second) {
			clear_changes (pl);
		}
		SorrelCanvas::Container* group = rv->get_canvas_group ();
		if (dest->view ()) {
			group->reparent (dest->view ()->canvas_item ());
		}
		group->set_y_position (i->initial_y);
		rv->drag_end ();
		if (pl && dest->view () && dest->view ()->layer_display () != Overlaid) {
			// Rounds to the nearest layer: 1.4 becomes 1, 1.5 becomes 2, and a drop below the
			// bottom layer becomes 0.
			pl->set_layer (r, (layer_t) std::max (0.0, std::floor (dest_layer + 0.5)));
		}
		// Freezing holds back the playlist's change signals while its regions move. The set gives
		// one freeze per playlist, matched by the one thaw after the loop.
		if (pl && frozen_playlists.insert (pl).second) {
			pl->freeze ();
		}
		if (r->position_lock_style () == MusicTime) {
			// The shift is made in beats, so a region locked to music keeps its musical distance
			// even where the tempo differs.
			r->set_position ((samplepos_t) std::max (
				0.0,
				map.sample_at_quarter_note (map.quarter_note_at_sample (r->position ()) - qn_delta)));
		} else {
			r->set_position (where);
		}
		/* the view follows its region, even when the region did not move */
		rv->set_position (r->position (), 0);
		++i;
	}

	if (!new_views.empty ()) {
		_editor->get_selection ().set (new_views);
	}
	for (boost::shared_ptr<Playlist> const& pl : frozen_playlists) {
		pl->thaw ();
	}
	add_stateful_diff_commands_for_playlists (modified_playlists);
	_editor->commit_reversible_command ();

	for (RouteTimeAxisView* rtv : views_to_update) {
		if (rtv->view () && rtv->track ()) {
			rtv->view ()->playlist_layered (rtv->track ());
		}
	}
}

void
RegionMoveDrag::finished_copy (bool const changed_position, bool, MusicSample const last_position, int)
{
	Session* s = _editor->session ();
	if (!s) {
		return;
	}
	TempoMap const& map = s->tempo_map ();
	samplepos_t const drag_delta = _primary->region ()->position () - last_position.sample;
	double const last_qn = map.exact_qn_at_sample (last_position.sample, last_position.division);
	double const qn_delta = map.quarter_note_at_sample (_primary->region ()->position ()) - last_qn;

	std::vector<RegionView*> new_views;
	PlaylistSet modified_playlists;
	std::map<boost::shared_ptr<Playlist>, RouteTimeAxisView*> playlist_map;
	int const n_lanes = (int) _time_axis_views.size ();

	for (std::list<DraggingView>::iterator i = _views.begin (); i != _views.end ();) {
		// The entry is erased in the loop body, so the following one has to be found first.
		std::list<DraggingView>::iterator next = i;
		++next;
		RegionView* rv = i->view;
		boost::shared_ptr<Region> r = rv->region ();
		if (r->locked () || (r->video_locked () && !_ignore_video_lock)) {
			i = next;
			continue;
		}
		samplepos_t where = r->position ();
		double where_qn = map.quarter_note_at_sample (r->position ());
		if (changed_position && !_x_constrained) {
			where = std::max<samplepos_t> (0, r->position () - drag_delta);
			where_qn = where_qn - qn_delta;
		}

		RouteTimeAxisView* dest = 0;
		if (!destination_lane (*i, r, n_lanes, playlist_map, dest)) {
			abort ();
			return;
		}
		if (!dest) {
			// The copy was never put in a lane, so dropping it means just removing its entry and
			// deleting the temporary view.
			_views.erase (i);
			delete rv;
			i = next;
			continue;
		}

		RegionView* nv;
		unsigned const layer = (unsigned) std::max (0.0, i->layer);
		if (rv == _primary && !_x_constrained) {
			// The region goes in as it is, with no further copy: copy_view already made it
			// independent of the original.
			nv = insert_region_into_playlist (r, dest, layer, last_position, last_qn, modified_playlists,
							  true);
		} else {
			nv = insert_region_into_playlist (r, dest, layer, MusicSample (where, 0), where_qn,
							  modified_playlists, r->position_lock_style () == MusicTime);
		}
		if (nv) {
			new_views.push_back (nv);
		}
		/* the temporary view of the copy: the lane shows the copy with its own */
		_views.erase (i);
		if (rv == _primary) {
			// rv is deleted next, so _primary must stop pointing to it. It becomes null if the
			// insert gave no view; the deltas were worked out before the loop for this reason.
			_primary = nv;
		}
		delete rv;
		i = next;
	}

	if (!new_views.empty ()) {
		_editor->get_selection ().set (new_views);
	}
	add_stateful_diff_commands_for_playlists (modified_playlists);
	_editor->commit_reversible_command ();
}

void
RegionMoveDrag::aborted (bool movement_occurred)
{
	if (_copy && _copies_made) {
		std::list<DraggingView> copies;
		// The list is emptied before the views are deleted, so a region_going_away call during a
		// delete cannot disturb the loop. The originals were not moved, which leaves just the
		// lanes to be put back.
		copies.swap (_views);
		for (DraggingView const& dv : copies) {
			delete dv.view;
		}
		collapse_expanded_lanes ();
	} else {
		RegionMotionDrag::aborted (movement_occurred);
	}
}
