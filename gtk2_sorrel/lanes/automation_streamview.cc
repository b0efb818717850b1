/*
 * Keeps one automation region view for each region it is handed and lets the lane treat their
 * lines as one. Requests such as state, style, selection and clear go through get_lines to the
 * line of each view, while the getters for state and style read the front view alone. A redisplay
 * marks the views invalid and walks the playlist again, which revives those still in use. Paste
 * differs in that it picks a single region by position.
 */
#include "lanes/automation_streamview.h"

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/track.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "lanes/automation_line.h"
#include "lanes/automation_region_view.h"
#include "lanes/automation_time_axis.h"
#include "lanes/route_time_axis.h"

// The lane's parent has to be a RouteTimeAxisView, because the result of the cast is dereferenced
// at once for the base class.
AutomationStreamView::AutomationStreamView (AutomationTimeAxisView& lane)
	: StreamView (*dynamic_cast<RouteTimeAxisView*> (lane.get_parent ()), lane.canvas_display ())
	, _automation_lane (lane)
	, _pending_state (SORREL::Off)
{
	_canvas_group->set_name (string_compose ("SV canvas group auto %1", lane.name ()));
	canvas_rect->set_name (string_compose ("SV canvas rectangle auto %1", lane.name ()));
	/* the lane's own background takes the clicks between the regions */
	canvas_rect->set_ignore_events (true);
	color_handler ();
}

// Returns the view only when it made one. A null region gives 0, and so does a region that already
// has a view, which is marked valid again instead of being doubled.
RegionView*
AutomationStreamView::add_region_view_internal (boost::shared_ptr<SORREL::Region> region, bool wait_for_data, bool)
{
	if (!region) {
		return 0;
	}
	for (RegionView* rv : _region_views) {
		if (rv->region () == region) {
			rv->set_valid (true);
			rv->enable_display (wait_for_data);
			display_region (static_cast<AutomationRegionView*> (rv));
			return 0;
		}
	}
	/* a new region (a take, a paste, a split) joins the lane in the state
	 * the lane shows, so that the lane keeps one state for all its
	 * regions; on a lane that shows none, and whose state nobody chose,
	 * it keeps the state stored with it (what it plays) */
	const bool join = !_region_views.empty () || _state_chosen;
	// Read before the new view goes to the front of the list, since automation_state takes its
	// answer from the front view.
	SORREL::AutoState const state = automation_state ();
	AutomationRegionView* v =
		new AutomationRegionView (_canvas_group, _automation_lane, region, _automation_lane.parameter (),
					  _samples_per_pixel, region_color);
	v->init (false);
	if (boost::shared_ptr<AutomationLine> line = v->get_line ()) {
		if (line->the_list () && join) {
			line->the_list ()->set_automation_state (state);
		}
	}
	_region_views.push_front (v);
	if (wait_for_data) {
		v->enable_display (true);
	}
	display_region (v);
	// The handler holds the region weakly, so that the connection does not itself keep the region
	// alive and hold back its release.
	boost::weak_ptr<SORREL::Region> wr (region);
	region->DropReferences.connect (
		*this, invalidator (*this), [this, wr] () { remove_region_view (wr); }, Guikit::UI::instance ());
	ViewAdded (v); /* EMIT SIGNAL */
	return v;
}

void
AutomationStreamView::redisplay_track ()
{
	// Every view starts out invalid. Walking the playlist sets those of its regions valid again,
	// so a view whose region has left the playlist stays invalid.
	for (RegionView* rv : _region_views) {
		rv->set_valid (false);
		rv->enable_display (false);
	}
	if (_trackview.is_track ()) {
		if (boost::shared_ptr<SORREL::Playlist> pl = _trackview.track ()->playlist ()) {
			pl->foreach_region ([this] (boost::shared_ptr<SORREL::Region> r) { add_region_view (r); });
		}
	}
	layer_regions ();
}

void
AutomationStreamView::color_handler ()
{
	UIConfiguration const& c = UIConfiguration::instance ();
	canvas_rect->set_fill_color (_trackview.is_midi_track () ? c.color_mod ("midi track base", "midi track base")
								 : c.color ("midi bus base"));
}

// Views without a line are skipped, so callers get no null pointers in the list.
std::list<boost::shared_ptr<AutomationLine>>
AutomationStreamView::get_lines () const
{
	std::list<boost::shared_ptr<AutomationLine>> l;
	for (RegionView* rv : _region_views) {
		if (AutomationRegionView* a = dynamic_cast<AutomationRegionView*> (rv)) {
			if (boost::shared_ptr<AutomationLine> line = a->get_line ()) {
				l.push_back (line);
			}
		}
	}
	return l;
}

// The front view answers for all of them, as set_automation_state writes the same state to each
// line's list. Without views the last state set is returned.
SORREL::AutoState
AutomationStreamView::automation_state () const
{
	if (_region_views.empty ()) {
		return _pending_state;
	}
	AutomationRegionView* a = dynamic_cast<AutomationRegionView*> (_region_views.front ());
	boost::shared_ptr<AutomationLine> line = a ? a->get_line () : boost::shared_ptr<AutomationLine> ();
	return line && line->the_list () ? line->the_list ()->automation_state () : SORREL::Off;
}

void
AutomationStreamView::set_automation_state (SORREL::AutoState state)
{
	/* kept with views too: a lane whose regions all go keeps its state */
	_pending_state = state;
	_state_chosen = true;
	for (boost::shared_ptr<AutomationLine> const& l : get_lines ()) {
		if (l->the_list ()) {
			l->the_list ()->set_automation_state (state);
		}
	}
}

Tessera::ControlList::InterpolationStyle
AutomationStreamView::interpolation () const
{
	// Unlike the state, a style set on an empty lane is not remembered: there is no list to hold
	// it, and the answer stays Linear.
	if (_region_views.empty ()) {
		return Tessera::ControlList::Linear;
	}
	AutomationRegionView* a = dynamic_cast<AutomationRegionView*> (_region_views.front ());
	boost::shared_ptr<AutomationLine> line = a ? a->get_line () : boost::shared_ptr<AutomationLine> ();
	return line && line->the_list () ? line->the_list ()->interpolation () : Tessera::ControlList::Linear;
}

void
AutomationStreamView::set_interpolation (Tessera::ControlList::InterpolationStyle style)
{
	for (boost::shared_ptr<AutomationLine> const& l : get_lines ()) {
		l->the_list ()->set_interpolation (style);
	}
}

bool
AutomationStreamView::has_automation () const
{
	for (boost::shared_ptr<AutomationLine> const& l : get_lines ()) {
		if (l->npoints () > 0) {
			return true;
		}
	}
	return false;
}

void
AutomationStreamView::get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double bottom, double top,
				       std::list<Selectable*>& results)
{
	for (boost::shared_ptr<AutomationLine> const& l : get_lines ()) {
		l->get_selectables (start, end, bottom, top, results);
	}
}

void
AutomationStreamView::set_selected_points (PointSelection& points)
{
	for (boost::shared_ptr<AutomationLine> const& l : get_lines ()) {
		l->set_selected_points (points);
	}
}

void
AutomationStreamView::clear ()
{
	for (boost::shared_ptr<AutomationLine> const& l : get_lines ()) {
		l->clear ();
	}
}

bool
AutomationStreamView::paste (SORREL::samplepos_t pos, uint32_t paste_count, float times,
			     boost::shared_ptr<Tessera::ControlList const> list)
{
	if (_region_views.empty ()) {
		return false;
	}
	// The scan below relies on ascending positions: the last region that starts at or before pos
	// wins. With regions at 0, 1000 and 3000, a pos of 1500 picks the one at 1000.
	_region_views.sort ([] (RegionView const* a, RegionView const* b) {
		return a->region ()->position () < b->region ()->position ();
	});
	RegionView* target = _region_views.front ();
	for (RegionView* rv : _region_views) {
		if (rv->region ()->position () <= pos) {
			target = rv;
		}
	}
	boost::shared_ptr<SORREL::Region> r = target->region ();
	AutomationRegionView* arv = dynamic_cast<AutomationRegionView*> (target);
	// Catches a pos before the first region, where target is still the front view, and a pos in a
	// gap: a region at 1000 of length 200 refuses 1500, because it ends at 1200.
	if (!arv || pos < r->position () || pos > r->position () + r->length ()) {
		return false;
	}
	return arv->paste (pos, paste_count, times, list);
}
