/*
 * Keeps one lane's region views in step with a playlist and places them by layer. attach leads
 * through display_track to playlist_switched, which rebuilds the views and then listens to the new
 * playlist; later signals add, remove or reorder single views. _layers, _height and _layer_display
 * together decide the geometry, so code that changes one of them has to be followed by
 * update_contents_height wherever the layout depends on it. While recording, a timer stretches the
 * last record box, and a take that reaches the top layer can open a new one.
 */
#include "lanes/streamview.h"

#include <algorithm>
#include <limits>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace SorrelCanvas;
using SORREL::samplepos_t;

// Uses the given group or makes one in the lane's canvas display. _layers starts at 1 so that
// child_height has a usable divisor before a playlist is shown, and next_rec_layer_position starts
// at its maximum, which stands for "no such position".
StreamView::StreamView (RouteTimeAxisView& tv, Container* group)
	: _trackview (tv)
	, _canvas_group (group ? group : new Container (tv.canvas_display ()))
	, _samples_per_pixel ((double) tv.editor.get_current_zoom ())
	, region_color (0)
	, stream_base_color (0xFFFFFFFF)
	, _layers (1)
	, _layer_display (Overlaid)
	, _height (tv.current_height ())
	, rec_box_updating (false)
	, _rec_box_active (false)
	, last_rec_peak_sample (0)
	, next_rec_layer_position (std::numeric_limits<samplepos_t>::max ())
{
	_canvas_group->set_name (string_compose ("SV canvas group %1", tv.name ()));
	canvas_rect = new Rectangle (_canvas_group, Rect (0, 0, COORD_MAX, tv.current_height ()));
	canvas_rect->set_name (string_compose ("SV canvas rectangle %1", tv.name ()));
	canvas_rect->set_outline (false);
	canvas_rect->set_fill (true);
	canvas_rect->Event.connect (
		sigc::bind (sigc::mem_fun (tv.editor.canvas_events (), &CanvasEventHandler::canvas_stream_view_event),
			    canvas_rect, &tv));
	SORREL::Session* s = tv.editor.session ();
	// Only a track with a session gets the recording signals. The handlers end up in
	// setup_rec_box, which derived containers implement, so they must not be called from this
	// constructor.
	if (tv.is_track () && s) {
		Guikit::UI* gui = Guikit::UI::instance ();
		tv.track ()->rec_enable_control ()->Changed.connect (
			*this, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { rec_enable_changed (); }, gui);
		s->transport ().TransportStateChange.connect (
			*this, invalidator (*this), [this] () { transport_changed (); }, gui);
		s->transport ().TransportLooped.connect (
			*this, invalidator (*this), [this] () { transport_looped (); }, gui);
		s->record ().RecordStateChanged.connect (
			*this, invalidator (*this), [this] () { sess_rec_enable_changed (); }, gui);
	}
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &StreamView::color_handler));
}

StreamView::~StreamView ()
{
	// The timer goes first so that it can't call update_rec_box during the teardown.
	rec_timer_connection.disconnect ();
	// Inside this destructor the call reaches StreamView's own version, even if a derived
	// container overrides it.
	undisplay_track ();
	delete canvas_rect;
}

// Kept apart from the constructor because it leads to redisplay_track, a pure virtual: the derived
// container has to be complete before this is called.
void
StreamView::attach ()
{
	if (_trackview.is_track ()) {
		display_track (_trackview.track ());
	}
}

void
StreamView::display_track (boost::shared_ptr<SORREL::Track> tr)
{
	playlist_switched_connection.disconnect ();
	// The signal reports only later switches, so the current playlist is shown by a direct call.
	// The connection holds a weak pointer and doesn't keep the track alive.
	playlist_switched (tr);
	boost::weak_ptr<SORREL::Track> wt (tr);
	tr->PlaylistChanged.connect (
		playlist_switched_connection, invalidator (*this), [this, wt] () { playlist_switched (wt); },
		Guikit::UI::instance ());
}

void
StreamView::playlist_switched (boost::weak_ptr<SORREL::Track> wt)
{
	boost::shared_ptr<SORREL::Track> tr = wt.lock ();
	if (!tr) {
		return;
	}
	// Drops the old playlist's signals before the new one is shown; otherwise regions of the old
	// playlist would still be added to and removed from this lane.
	playlist_connections.drop_connections ();
	boost::shared_ptr<SORREL::Playlist> pl = tr->playlist ();
	if (!pl) {
		return;
	}
	pl->freeze ();
	redisplay_track ();
	pl->thaw (false);

	// Layers count from 0, so a top layer of 2 means 3 layers. The count has to be set before the
	// heights, which are derived from it.
	_layers = pl->top_layer () + 1;
	update_contents_height ();
	update_coverage_frame ();

	Guikit::UI* gui = Guikit::UI::instance ();
	pl->LayeringChanged.connect (
		playlist_connections, invalidator (*this), [this, wt] () { playlist_layered (wt); }, gui);
	pl->RegionAdded.connect (
		playlist_connections, invalidator (*this),
		[this] (boost::weak_ptr<SORREL::Region> r) { add_region_view (r); }, gui);
	pl->RegionRemoved.connect (
		playlist_connections, invalidator (*this),
		[this] (boost::weak_ptr<SORREL::Region> r) { remove_region_view (r); }, gui);
	pl->ContentsChanged.connect (
		playlist_connections, invalidator (*this), [this] () { update_coverage_frame (); }, gui);
}

void
StreamView::add_region_view (boost::weak_ptr<SORREL::Region> wr)
{
	// The signal carries a weak pointer, and the region may be gone by the time the GUI thread
	// handles it.
	boost::shared_ptr<SORREL::Region> r = wr.lock ();
	if (!r) {
		return;
	}
	add_region_view_internal (r, true, false);
	// When overlaid, a view's height doesn't depend on its layer, so no new layout is made here
	// for the other views.
	if (_layer_display == Stacked || _layer_display == Spaced) {
		update_contents_height ();
	}
}

void
StreamView::remove_region_view (boost::weak_ptr<SORREL::Region> wr)
{
	boost::shared_ptr<SORREL::Region> r = wr.lock ();
	if (!r) {
		return;
	}
	for (auto i = _region_views.begin (); i != _region_views.end (); ++i) {
		if ((*i)->region () == r) {
			RegionView* rv = *i;
			// The view leaves the list before it is deleted, so the list never holds a dead
			// pointer. erase invalidates i, hence the break right after.
			_region_views.erase (i);
			delete rv;
			break;
		}
	}
	// Emitted even when no view matched the region.
	ViewRemoved (); /* EMIT SIGNAL */
}

void
StreamView::undisplay_track ()
{
	// Walks a copy, so the loop holds even if deleting a view changes _region_views.
	for (RegionView* rv : std::list<RegionView*> (_region_views)) {
		delete rv;
	}
	_region_views.clear ();
}

// Sorts the views by layer, lowest first, then raises each in turn, so the highest layer is raised
// last and ends on top. Layers 2, 0, 1 build up as 2, then 0 2, then 0 1 2. Views that are no
// longer valid are deleted on the way.
void
StreamView::layer_regions ()
{
	std::list<RegionView*> sorted;
	for (auto i = _region_views.begin (); i != _region_views.end ();) {
		RegionView* rv = *i;
		if (!rv->is_valid ()) {
			i = _region_views.erase (i);
			delete rv;
			continue;
		}
		++i;
		rv->enable_display (true);
		SORREL::layer_t const l = rv->region ()->layer ();
		if (sorted.empty ()) {
			sorted.push_back (rv);
		} else if (l <= sorted.front ()->region ()->layer ()) {
			sorted.push_front (rv);
		} else if (l >= sorted.back ()->region ()->layer ()) {
			sorted.push_back (rv);
		} else {
			auto j = sorted.begin ();
			while (j != sorted.end () && (*j)->region ()->layer () < l) {
				++j;
			}
			sorted.insert (j, rv);
		}
	}
	for (RegionView* rv : sorted) {
		rv->get_canvas_group ()->raise_to_top ();
	}
}

void
StreamView::playlist_layered (boost::weak_ptr<SORREL::Track> wt)
{
	boost::shared_ptr<SORREL::Track> tr = wt.lock ();
	if (!tr) {
		return;
	}
	if (boost::shared_ptr<SORREL::Playlist> pl = tr->playlist ()) {
		_layers = pl->top_layer () + 1;
	}
	// Stacked views don't share a strip, so a layer change moves them instead of changing which
	// one is in front.
	if (_layer_display == Stacked) {
		update_contents_height ();
		update_coverage_frame ();
	} else {
		layer_regions ();
	}
}

void
StreamView::set_layer_display (LayerDisplay d)
{
	_layer_display = d;
	if (_layer_display == Overlaid) {
		layer_regions ();
	}
	update_contents_height ();
	update_coverage_frame ();
}

// The height of one region view. With 4 layers, a stacked lane of 80 gives 20 each; a spaced lane
// of 90 is cut into 2 * 4 + 1 = 9 strips of 10, which leaves a free strip between layers and at
// both edges.
double
StreamView::child_height () const
{
	switch (_layer_display) {
	case Overlaid:
		return _height;
	case Stacked:
		return _height / (double) _layers;
	case Spaced:
		return _height / (double) (2 * _layers + 1);
	}
	return _height;
}

void
StreamView::update_contents_height ()
{
	double const h = child_height ();
	for (RegionView* rv : _region_views) {
		uint32_t const l = rv->region ()->layer ();
		switch (_layer_display) {
		case Overlaid:
			rv->set_y (0);
			break;
		case Stacked:
			// y grows downwards and layer 0 lies at the bottom: with height 80 and 4 layers, layer
			// 0 starts at 60 and layer 3 at 0.
			rv->set_y (_height - (l + 1) * h);
			break;
		case Spaced:
			// With height 90 and 4 layers, h is 10: layer 0 starts at 70 and layer 3 at 10, so 80
			// to 90 and 0 to 10 stay free.
			rv->set_y (_height - (2 * l + 2) * h);
			break;
		}
		rv->set_height (h);
	}
	for (RecBoxInfo& b : _rec_boxes) {
		// A record box fills the lane when overlaid and otherwise takes the topmost strip.
		if (_layer_display == Overlaid) {
			b.rectangle->set_y1 (_height);
		} else {
			b.rectangle->set_y0 (0);
			b.rectangle->set_y1 (h);
		}
	}
	ContentsHeightUpdated (); /* EMIT SIGNAL */
}

int
StreamView::set_height (double h)
{
	// Heights from 10 to 1000, both included, are accepted; others return -1 and change nothing.
	// An unchanged height returns 0 without ContentsHeightUpdated.
	if (h < 10.0 || h > 1000.0) {
		return -1;
	}
	if (h == _height) {
		return 0;
	}
	_height = h;
	canvas_rect->set_y1 (h);
	update_contents_height ();
	return 0;
}

int
StreamView::set_samples_per_pixel (double spp)
{
	if (spp < 1.0) {
		return -1;
	}
	if (spp == _samples_per_pixel) {
		return 0;
	}
	_samples_per_pixel = spp;
	for (RegionView* rv : _region_views) {
		rv->set_samples_per_pixel (spp);
	}
	PublicEditor const& ed = _trackview.editor;
	// Record boxes keep their extent in samples, so both edges are computed anew for the new zoom.
	for (RecBoxInfo& b : _rec_boxes) {
		b.rectangle->set_x0 (ed.sample_to_pixel (b.start));
		b.rectangle->set_x1 (ed.sample_to_pixel (b.start + b.length));
	}
	update_coverage_frame ();
	return 0;
}

void
StreamView::update_coverage_frame ()
{
	for (RegionView* rv : _region_views) {
		rv->update_coverage_frame (_layer_display);
	}
}

RegionView*
StreamView::find_view (boost::shared_ptr<const SORREL::Region> r)
{
	for (RegionView* rv : _region_views) {
		if (rv->region () == r) {
			return rv;
		}
	}
	return 0;
}

void
StreamView::foreach_regionview (sigc::slot<void, RegionView*> slot)
{
	if (slot.empty () || slot.blocked ()) {
		return;
	}
	// Walks a copy so that the slot may remove the view it was given. It must not delete a view
	// still to come, as the copy holds plain pointers.
	for (RegionView* rv : std::list<RegionView*> (_region_views)) {
		slot (rv);
	}
}

void
StreamView::foreach_selected_regionview (sigc::slot<void, RegionView*> slot)
{
	if (slot.empty () || slot.blocked ()) {
		return;
	}
	for (RegionView* rv : std::list<RegionView*> (_region_views)) {
		if (rv->selected ()) {
			slot (rv);
		}
	}
}

uint32_t
StreamView::num_selected_regionviews () const
{
	uint32_t n = 0;
	for (RegionView* rv : _region_views) {
		if (rv->selected ()) {
			++n;
		}
	}
	return n;
}

// Sets the flag both ways: a view missing from regions is deselected. Views of other lanes in
// regions match nothing here.
void
StreamView::set_selected_regionviews (RegionSelection& regions)
{
	for (RegionView* rv : _region_views) {
		bool found = false;
		for (RegionView* s : regions) {
			if (s == rv) {
				found = true;
				break;
			}
		}
		rv->set_selected (found);
	}
}

// Appends the views hit by a time range and, when stacked, by a vertical range as well; in the
// other layer displays top and bottom are ignored. Nothing is offered during internal editing.
void
StreamView::get_selectables (samplepos_t start, samplepos_t end, double top, double bottom,
			     std::list<Selectable*>& results, bool within)
{
	if (_trackview.editor.internal_editing ()) {
		return;
	}
	uint32_t min_layer = 0;
	uint32_t max_layer = 0;
	bool const stacked = _layer_display == Stacked;
	if (stacked) {
		double const c = _height / _layers;
		double const y = _trackview.y_position ();
		// Turns the vertical range into layers, counted from the bottom. With the lane at y 200,
		// height 80 and 4 layers, c is 20; a range from 225 to 250 gives 1.5 and 2.75, so layers 1
		// and 2.
		int mn = (int) ((y - bottom) / c + _layers);
		int mx = (int) ((y - top) / c + _layers);
		// A range reaching below the lane gives a negative number, which would turn into a huge
		// layer in the unsigned cast.
		if (mn < 0) {
			mn = 0;
		}
		if (mx > (int) _layers) {
			mx = (int) _layers - 1;
		}
		min_layer = (uint32_t) mn;
		max_layer = (uint32_t) mx;
	}
	for (RegionView* rv : _region_views) {
		uint32_t const l = rv->region ()->layer ();
		if (stacked && (l < min_layer || l > max_layer)) {
			continue;
		}
		samplepos_t const first = rv->region ()->position ();
		// The last sample is inclusive: position 100 and length 50 give 149. An empty region gets
		// last below first and is refused by both tests.
		samplepos_t const last = first + rv->region ()->length () - 1;
		bool take;
		// With within set, the range must cover the whole region: for 100 to 149, a range of 90 to
		// 149 takes it and 90 to 148 does not. Otherwise one shared sample is enough, so 90 to 100
		// takes it.
		if (within) {
			take = first <= last && start <= end &&
			       ((start == first && end >= last) || (start < first && end > first && end >= last));
		} else {
			take = first <= last && start <= end && start <= last && end >= first;
		}
		if (take) {
			results.push_back (rv);
		}
	}
}

void
StreamView::get_inverted_selectables (Selection& sel, std::list<Selectable*>& results)
{
	for (RegionView* rv : _region_views) {
		if (!sel.regions.contains (rv)) {
			results.push_back (rv);
		}
	}
}

void
StreamView::apply_color (uint32_t c, ColorTarget target)
{
	switch (target) {
	case RegionViews:
		region_color = c;
		for (RegionView* rv : _region_views) {
			rv->set_color (c);
		}
		break;
	case Background:
		stream_base_color = c;
		canvas_rect->set_fill_color (c);
		break;
	}
}

void
StreamView::apply_color (Gdk::Color const& c, ColorTarget target)
{
	apply_color (SORREL_UI_UTILS::gdk_color_to_rgba (c), target);
}

void
StreamView::parameter_changed (std::string const& key)
{
	if (key == "show-region-name") {
		for (RegionView* rv : _region_views) {
			rv->update_visibility ();
		}
	}
}

void
StreamView::transport_looped ()
{
	/* the pass goes on after the wrap in a box of its own; the derived
	 * container starts it once this notice is done */
	_rec_box_active = false;
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &StreamView::setup_rec_box));
}

void
StreamView::create_rec_box (samplepos_t pos, double width)
{
	PublicEditor const& ed = _trackview.editor;
	UIConfiguration const& c = UIConfiguration::instance ();
	double const x0 = ed.sample_to_pixel (pos);
	Rectangle* r = new Rectangle (_canvas_group, Rect (x0, 0, x0 + width, child_height ()));
	r->set_outline_what (Rectangle::NOTHING);
	r->set_outline_color (c.color ("recording rect"));
	r->set_fill_color (c.color_mod ("recording rect", "recording_rect"));
	/* below the region views, above the background */
	r->lower_to_bottom ();
	// Has to follow the lowering of the box; the other way round the box would end up behind the
	// background.
	canvas_rect->lower_to_bottom ();

	RecBoxInfo b;
	b.rectangle = r;
	/* a later box of the same pass (after a loop) starts where the
	 * transport is now */
	SORREL::Session* s = ed.session ();
	b.start = (_rec_boxes.empty () || !s) ? pos : s->transport ().transport_sample ();
	b.length = 0;
	_rec_boxes.push_back (b);

	// Drops the previous timer connection first, since a pass that loops comes through here again.
	rec_timer_connection.disconnect ();
	rec_timer_connection = Timers::rapid_connect (sigc::mem_fun (*this, &StreamView::update_rec_box));
	rec_box_updating = true;
	_rec_box_active = true;
}

// Only the last box grows; boxes from before a loop keep their size. In the normal modes, a start
// of 48000 and a capture end of 60000 give a length of 12000.
void
StreamView::update_rec_box ()
{
	if (!_rec_box_active || _rec_boxes.empty () || !_trackview.is_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Track> t = _trackview.track ();
	PublicEditor const& ed = _trackview.editor;
	RecBoxInfo& b = _rec_boxes.back ();
	samplepos_t const at = t->current_capture_end ();
	switch (t->mode ()) {
	case SORREL::Normal:
	case SORREL::NonLayered:
		b.length = at - b.start;
		b.rectangle->set_x0 (ed.sample_to_pixel (b.start));
		break;
	case SORREL::Destructive:
		/* tape: the box marks where the capture is, not what it took */
		b.length = 2;
		b.rectangle->set_x0 (ed.sample_to_pixel (t->current_capture_start ()));
		break;
	default:
		Kiln::fatal << string_compose (_ ("programming error: %1"), "illegal track mode") << endmsg;
		return;
	}
	b.rectangle->set_x1 (ed.sample_to_pixel (at));
}

// Looks up where a take in a stacked lane will need a layer of its own. In other cases the maximum
// is stored, which is never below the position check_record_layers compares it with.
void
StreamView::setup_new_rec_layer_time (boost::shared_ptr<SORREL::Region> r)
{
	boost::shared_ptr<SORREL::Track> t =
		_trackview.is_track () ? _trackview.track () : boost::shared_ptr<SORREL::Track> ();
	if (_layer_display == Stacked && t && t->playlist ()) {
		next_rec_layer_position = t->playlist ()->find_next_top_layer_position (r->position ());
	} else {
		next_rec_layer_position = std::numeric_limits<samplepos_t>::max ();
	}
}

void
StreamView::check_record_layers (boost::shared_ptr<SORREL::Region> r, samplepos_t to)
{
	if (next_rec_layer_position < to) {
		/* once a pass: the take overlaps the top layer from here on */
		next_rec_layer_position = std::numeric_limits<samplepos_t>::max ();
		// The old count is the number of the new top layer: with layers 0 to 2, _layers is 3, the
		// take goes to layer 3 and the count becomes 4. The heights come last because they need
		// the new count.
		r->set_layer (_layers);
		++_layers;
		update_contents_height ();
	}
}
