/* The fades of an audio region view: the fade and fade-trim handles that
 * the editor's fade drags grab, the crossfade curve of each side with the
 * rectangle over its area, where they sit for a fade's length (the
 * region's own, or a drag's preview), and what the pointer entering and
 * leaving the region shows of them. */
#include "lanes/audio_region_view.h"

#include <cmath>
#include <shared_mutex>

#include "guikit/colors.h"
#include "kiln/compose.h"
#include "sorrel/audio_region.h"
#include "sorrel/automation_list.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "tableau/rectangle.h"
#include "tableau/xfade_curve.h"

#include "config/ui_configuration.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;

namespace {

/* the handles' size in pixels */
const double handle_size = 10.0;
/* a fade is never drawn shorter than this many samples */
const SORREL::samplecnt_t min_fade = 64;
/* nor is its crossfade shown narrower than this many pixels */
const double min_drawn_fade = 5.0;

/* the time of a fade list's last point, read under its lock */
double
last_time (boost::shared_ptr<SORREL::AutomationList> const& l)
{
	if (!l) {
		return 0.0;
	}
	// Other readers may hold the lock too, but a writer cannot change the list between the empty
	// test and the reading of its last point. Fade times count in samples from the fade's start,
	// so the result is its length.
	std::shared_lock<std::shared_mutex> lm (l->lock ());
	return l->empty () ? 0.0 : l->events ().back ()->when;
}

} // namespace

bool
AudioRegionView::show_region_fades () const
{
	return _region->session ().config.get_show_region_fades ();
}

void
AudioRegionView::create_fade_handles ()
{
	uint32_t const handle_fill = UIConfiguration::instance ().color ("inactive fade handle");
	char const* const names[] = { "fade in handle for %1", "fade out handle for %1", "fade in trim handle for %1",
				      "fade out trim handle for %1" };
	// Names and slots go together by index, so a change to the order of one needs the same in the
	// other.
	Rectangle** const slots[] = { &fade_in_handle, &fade_out_handle, &fade_in_trim_handle, &fade_out_trim_handle };
	for (int i = 0; i < 4; ++i) {
		Rectangle* h = new Rectangle (group, Rect (0, 0, handle_size, handle_size));
		h->set_name (string_compose (names[i], _region->name ()));
		h->set_outline_color (Guikit::rgba_to_color (0, 0, 0, 1));
		h->set_fill_color (handle_fill);
		h->set_data ("regionview", this);
		h->hide ();
		*slots[i] = h;
	}
}

void
AudioRegionView::connect_fade_handles ()
{
	PublicEditor& ed (trackview.editor);
	struct Hookup {
		Rectangle* handle;
		bool in;
		bool trim;
	} const hookups[] = {
		{ fade_in_handle, true, false },
		{ fade_out_handle, false, false },
		{ fade_in_trim_handle, true, true },
		{ fade_out_trim_handle, false, true },
	};
	for (Hookup const& h : hookups) {
		if (!h.handle) {
			continue;
		}
		// The handlers run long after this function returns, so they copy item and trim. ed is
		// itself a reference, so capturing it by reference binds to the editor, not to a local.
		Rectangle* item = h.handle;
		bool const trim = h.trim;
		if (h.in) {
			item->Event.connect ([&ed, item, this, trim] (GdkEvent* ev) {
				return ed.canvas_events ().canvas_fade_in_handle_event (ev, item, this, trim);
			});
		} else {
			item->Event.connect ([&ed, item, this, trim] (GdkEvent* ev) {
				return ed.canvas_events ().canvas_fade_out_handle_event (ev, item, this, trim);
			});
		}
	}
}

void
AudioRegionView::setup_fade_handle_positions ()
{
	if (fade_in_handle) {
		fade_in_handle->set_y0 (0);
		fade_in_handle->set_y1 (handle_size);
	}
	if (fade_out_handle) {
		fade_out_handle->set_y0 (0);
		fade_out_handle->set_y1 (handle_size);
	}
	for (Rectangle* h : { fade_in_trim_handle, fade_out_trim_handle }) {
		if (h) {
			// With a height of 60 the trim handles span 50 to 60, at the bottom edge, while the
			// fade handles stay at 0 to 10.
			h->set_y0 (_height - handle_size);
			h->set_y1 (_height);
		}
	}
}

void
AudioRegionView::hide_fade_handles ()
{
	for (Rectangle* h : { fade_in_handle, fade_out_handle, fade_in_trim_handle, fade_out_trim_handle }) {
		if (h) {
			h->hide ();
		}
	}
}

void
AudioRegionView::set_xfade_rect_outlines (bool yn)
{
	for (Rectangle* r : { start_xfade_rect, end_xfade_rect }) {
		if (r) {
			r->set_outline (yn);
		}
	}
}

// The curve's points come from the region's present fade and are stretched to width, so a drag can
// preview a length that the region does not have yet.
void
AudioRegionView::reset_fade_in_shape_width (boost::shared_ptr<SORREL::AudioRegion> ar, SORREL::samplecnt_t width,
					    bool drag_active)
{
	// Recorded before the early return, so that the flag is right even for a view without handles.
	fade_in_drag_active = drag_active;
	if (!fade_in_handle || !ar) {
		return;
	}
	// Up to 64 samples count as 64, so an empty fade still has a place for its handle; 65 and more
	// pass unchanged.
	width = width < min_fade + 1 ? min_fade : width;
	// At 100 samples per pixel a fade of 4410 samples is 44 pixels wide, so the handle covers 44
	// to 54, just after the fade.
	double const pw = std::floor (width / samples_per_pixel);

	fade_in_handle->set_x0 (pw);
	fade_in_handle->set_x1 (pw + handle_size);
	if (fade_in_trim_handle) {
		fade_in_trim_handle->set_x0 (0);
		fade_in_trim_handle->set_x1 (handle_size);
	}
	// A visible handle means entered () has run; the length of the region's fade helps decide
	// whether the trim handle shows, so that is worked out again.
	if (fade_in_handle->visible ()) {
		entered ();
	}
	// The handles have moved by now, so a fade too narrow to draw can still be grabbed. At 100
	// samples per pixel 450 samples make 4 pixels, which hides the crossfade; 500 make 5, which is
	// wide enough.
	if (pw < min_drawn_fade || !show_region_fades ()) {
		if (start_xfade_curve) {
			start_xfade_curve->hide ();
		}
		if (start_xfade_rect) {
			start_xfade_rect->hide ();
		}
		start_xfade_visible = false;
		return;
	}
	double h = _height;
	if (h >= TimeAxisViewItem::NAME_HIGHLIGHT_THRESH) {
		h -= TimeAxisViewItem::NAME_HIGHLIGHT_SIZE;
	}
	Points points;
	{
		boost::shared_ptr<SORREL::AutomationList> l = ar->fade_in ();
		std::shared_lock<std::shared_mutex> lm (l->lock ());
		double const L = l->empty () ? 0.0 : l->events ().back ()->when;
		for (Tessera::ControlEvent const* e : l->events ()) {
			// Time scales to the width, and values from 0 to 1 run from h up to 1. With pw 44, h
			// 60 and a last time of 4410, the point at 2205 with value 0.5 lands at x 22, y 30.5.
			// A last time of 0 puts the points at x 0 rather than dividing by zero.
			points.push_back (Duple (L > 0 ? pw * e->when / L : 0.0, (1.0 - h) * e->value + h));
		}
	}
	redraw_start_xfade_to (ar, width, points, h, pw);
	// The crossfade was just drawn over the region's start, so the edge handle is raised above it
	// to stay in reach of the pointer.
	if (frame_handle_start) {
		frame_handle_start->raise_to_top ();
	}
}

void
AudioRegionView::reset_fade_out_shape_width (boost::shared_ptr<SORREL::AudioRegion> ar, SORREL::samplecnt_t width,
					     bool drag_active)
{
	fade_out_drag_active = drag_active;
	if (!fade_out_handle || !ar) {
		return;
	}
	width = width < min_fade + 1 ? min_fade : width;
	PublicEditor& ed (trackview.editor);
	double const pw = std::floor (ed.sample_to_pixel (width));
	// With a length of 100000 and a fade of 4410 samples at 100 samples per pixel, pw is 44, E is
	// 1000 and X is 956, where the fade begins. The handle then covers 946 to 956, just before the
	// fade, and the trim handle 991 to 1001.
	double const X = std::rint (ed.sample_to_pixel (_region->length ()) - pw);
	double const E = std::rint (ed.sample_to_pixel (_region->length ()));

	fade_out_handle->set_x0 (X - handle_size);
	fade_out_handle->set_x1 (X);
	if (fade_out_trim_handle) {
		fade_out_trim_handle->set_x0 (E + 1 - handle_size);
		fade_out_trim_handle->set_x1 (E + 1);
	}
	if (fade_out_handle->visible ()) {
		entered ();
	}
	if (pw < min_drawn_fade || !show_region_fades ()) {
		if (end_xfade_curve) {
			end_xfade_curve->hide ();
		}
		if (end_xfade_rect) {
			end_xfade_rect->hide ();
		}
		end_xfade_visible = false;
		return;
	}
	double h = _height;
	if (UIConfiguration::instance ().get_show_name_highlight () && h >= TimeAxisViewItem::NAME_HIGHLIGHT_THRESH) {
		h -= TimeAxisViewItem::NAME_HIGHLIGHT_SIZE;
	}
	Points points;
	{
		boost::shared_ptr<SORREL::AutomationList> l = ar->fade_out ();
		std::shared_lock<std::shared_mutex> lm (l->lock ());
		double const L = l->empty () ? 0.0 : l->events ().back ()->when;
		for (Tessera::ControlEvent const* e : l->events ()) {
			points.push_back (Duple ((_pixel_width - pw) + (L > 0 ? pw * e->when / L : 0.0),
						 (1.0 - h) * e->value + h));
		}
	}
	redraw_end_xfade_to (ar, width, points, h, X, pw);
	if (frame_handle_end) {
		frame_handle_end->raise_to_top ();
	}
}

void
AudioRegionView::make_xfade_items (bool start)
{
	UIConfiguration const& c (UIConfiguration::instance ());
	PublicEditor& ed (trackview.editor);
	// These are references to the member pointers, so that what is made below is stored in the
	// member of the chosen side. Later calls find it there and change nothing.
	XFadeCurve*& curve = start ? start_xfade_curve : end_xfade_curve;
	Rectangle*& rect = start ? start_xfade_rect : end_xfade_rect;
	if (!curve) {
		curve = new XFadeCurve (group, start ? XFadeCurve::Start : XFadeCurve::End);
		curve->set_name (string_compose (start ? "xfade start out line for %1" : "xfade end out line for %1",
						 _region->name ()));
		curve->set_fill_color (c.color_mod ("active crossfade", "crossfade alpha"));
		curve->set_outline_color (c.color ("crossfade line"));
		// The curve takes no events, which leaves them to the rectangle and the handlers connected
		// to it below.
		curve->set_ignore_events (true);
	}
	if (!rect) {
		rect = new Rectangle (group, Rect ());
		rect->set_name (
			string_compose (start ? "xfade start rect for %1" : "xfade end rect for %1", _region->name ()));
		rect->set_outline_color (c.color ("crossfade line"));
		rect->set_fill (false);
		rect->set_outline (false);
		Rectangle* item = rect;
		if (start) {
			rect->Event.connect ([&ed, item, this] (GdkEvent* ev) {
				return ed.canvas_events ().canvas_start_xfade_event (ev, item, this);
			});
		} else {
			rect->Event.connect ([&ed, item, this] (GdkEvent* ev) {
				return ed.canvas_events ().canvas_end_xfade_event (ev, item, this);
			});
		}
		rect->set_data ("regionview", this);
		/* the fill of an inactive fade */
		if (start) {
			// start_xfade_rect is already set through the reference, which this call needs, as it
			// returns when there is no rectangle.
			fade_in_active_changed ();
		} else {
			fade_out_active_changed ();
		}
	}
}

void
AudioRegionView::redraw_start_xfade_to (boost::shared_ptr<SORREL::AudioRegion> ar, SORREL::samplecnt_t, Points& points,
					double h, double pw)
{
	// A curve needs two points; with fewer, what was drawn before stays.
	if (points.size () < 2) {
		return;
	}
	make_xfade_items (true);
	start_xfade_rect->set (Rect (0, 0, pw, h));

	Points inverse;
	// The region's own inverse curve is stretched to pw like the fade; without one the fade is
	// mirrored top to bottom, so with h 60 a point at y 20 gets a partner at 40.
	boost::shared_ptr<SORREL::AutomationList> inv = ar->inverse_fade_in ();
	if (inv) {
		std::shared_lock<std::shared_mutex> lm (inv->lock ());
		double const L = inv->empty () ? 0.0 : inv->events ().back ()->when;
		for (Tessera::ControlEvent const* e : inv->events ()) {
			inverse.push_back (Duple (L > 0 ? pw * e->when / L : 0.0, (1.0 - e->value) * h));
		}
	} else {
		for (Duple const& p : points) {
			inverse.push_back (Duple (p.x, h - p.y));
		}
	}
	start_xfade_curve->set_inout (points, inverse);
	start_xfade_curve->show ();
	start_xfade_rect->show ();
	start_xfade_visible = true;
}

void
AudioRegionView::redraw_end_xfade_to (boost::shared_ptr<SORREL::AudioRegion> ar, SORREL::samplecnt_t width,
				      Points& points, double h, double X, double pw)
{
	if (points.size () < 2) {
		return;
	}
	make_xfade_items (false);
	end_xfade_rect->set (Rect (X, 0, X + pw, h));

	PublicEditor& ed (trackview.editor);
	Points inverse;
	boost::shared_ptr<SORREL::AutomationList> inv = ar->inverse_fade_out ();
	if (inv) {
		// The inverse list counts from the fade's start, so its points are moved to where the fade
		// begins in the region.
		double const x0 = ed.sample_to_pixel (_region->length () - width);
		std::shared_lock<std::shared_mutex> lm (inv->lock ());
		double const L = inv->empty () ? 0.0 : inv->events ().back ()->when;
		for (Tessera::ControlEvent const* e : inv->events ()) {
			inverse.push_back (Duple ((L > 0 ? pw * e->when / L : 0.0) + x0, (1.0 - e->value) * h));
		}
	} else {
		for (Duple const& p : points) {
			inverse.push_back (Duple (p.x, h - p.y));
		}
	}
	// The lists are swapped compared with the start: here the region's own fade is the one going
	// out.
	end_xfade_curve->set_inout (inverse, points);
	end_xfade_curve->show ();
	end_xfade_rect->show ();
	end_xfade_visible = true;
}

void
AudioRegionView::reset_fade_in_shape ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	if (ar) {
		// Passing false ends the drag state, so callers that must not disturb a preview test the
		// flag first, as reset_fade_shapes does.
		reset_fade_in_shape_width (ar, (SORREL::samplecnt_t) last_time (ar->fade_in ()), false);
	}
}

void
AudioRegionView::reset_fade_out_shape ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	if (ar) {
		reset_fade_out_shape_width (ar, (SORREL::samplecnt_t) last_time (ar->fade_out ()), false);
	}
}

void
AudioRegionView::reset_fade_shapes ()
{
	if (!fade_in_drag_active) {
		reset_fade_in_shape ();
	}
	if (!fade_out_drag_active) {
		reset_fade_out_shape ();
	}
}

void
AudioRegionView::redraw_start_xfade ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	if (!ar || !ar->fade_in () || ar->fade_in ()->empty ()) {
		return;
	}
	// Shown first, because the redraw then hides a crossfade that is too narrow or switched off;
	// the other way round it would come back.
	show_start_xfade ();
	reset_fade_in_shape_width (ar, (SORREL::samplecnt_t) last_time (ar->fade_in ()), false);
}

void
AudioRegionView::redraw_end_xfade ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	if (!ar || !ar->fade_out () || ar->fade_out ()->empty ()) {
		return;
	}
	show_end_xfade ();
	reset_fade_out_shape_width (ar, (SORREL::samplecnt_t) last_time (ar->fade_out ()), false);
}

double
AudioRegionView::get_fade_in_shape_width ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	return ar ? last_time (ar->fade_in ()) : 0.0;
}

double
AudioRegionView::get_fade_out_shape_width ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	return ar ? last_time (ar->fade_out ()) : 0.0;
}

void
AudioRegionView::fade_in_active_changed ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	// No rectangle exists until the first crossfade is drawn; make_xfade_items calls this then, so
	// a change made earlier is not lost.
	if (!start_xfade_rect || !ar) {
		return;
	}
	// An active fade has no fill over its curve; an inactive one is marked by tinting the
	// rectangle.
	if (ar->fade_in_active ()) {
		start_xfade_rect->set_fill (false);
	} else {
		start_xfade_rect->set_fill_color (
			UIConfiguration::instance ().color_mod ("inactive crossfade", "inactive crossfade"));
	}
}

void
AudioRegionView::fade_out_active_changed ()
{
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	if (!end_xfade_rect || !ar) {
		return;
	}
	if (ar->fade_out_active ()) {
		end_xfade_rect->set_fill (false);
	} else {
		end_xfade_rect->set_fill_color (
			UIConfiguration::instance ().color_mod ("inactive crossfade", "inactive crossfade"));
	}
}

void
AudioRegionView::set_xfade_colors ()
{
	UIConfiguration const& c (UIConfiguration::instance ());
	for (XFadeCurve* x : { start_xfade_curve, end_xfade_curve }) {
		if (x) {
			x->set_fill_color (c.color_mod ("active crossfade", "crossfade alpha"));
			x->set_outline_color (c.color ("crossfade line"));
		}
	}
	/* whether the outline shows is the pointer's business */
	for (Rectangle* r : { start_xfade_rect, end_xfade_rect }) {
		if (r) {
			// Read before the colour is set and put back after, so that a theme change neither
			// shows nor hides an outline.
			bool const was = r->outlined ();
			r->set_outline_color (c.color ("crossfade line"));
			r->set_outline (was);
		}
	}
}

void
AudioRegionView::set_fade_visibility (bool yn)
{
	if (yn) {
		for (Item* i : std::initializer_list<Item*> { start_xfade_curve, end_xfade_curve, start_xfade_rect,
							      end_xfade_rect }) {
			if (i) {
				i->show ();
			}
		}
		// The handles and outlines are not shown here: that waits for entered ().
		return;
	}
	for (Item* i :
	     std::initializer_list<Item*> { start_xfade_curve, end_xfade_curve, start_xfade_rect, end_xfade_rect }) {
		if (i) {
			i->hide ();
		}
	}
	hide_fade_handles ();
	set_xfade_rect_outlines (false);
}

void
AudioRegionView::show_start_xfade ()
{
	if (start_xfade_curve) {
		start_xfade_curve->show ();
	}
	if (start_xfade_rect) {
		start_xfade_rect->show ();
	}
	start_xfade_visible = true;
}

void
AudioRegionView::hide_start_xfade ()
{
	if (start_xfade_curve) {
		start_xfade_curve->hide ();
	}
	if (start_xfade_rect) {
		start_xfade_rect->hide ();
	}
	start_xfade_visible = false;
}

void
AudioRegionView::show_end_xfade ()
{
	if (end_xfade_curve) {
		end_xfade_curve->show ();
	}
	if (end_xfade_rect) {
		end_xfade_rect->show ();
	}
	end_xfade_visible = true;
}

void
AudioRegionView::hide_end_xfade ()
{
	if (end_xfade_curve) {
		end_xfade_curve->hide ();
	}
	if (end_xfade_rect) {
		end_xfade_rect->hide ();
	}
	end_xfade_visible = false;
}

void
AudioRegionView::show_xfades ()
{
	show_start_xfade ();
	show_end_xfade ();
}

void
AudioRegionView::hide_xfades ()
{
	hide_start_xfade ();
	hide_end_xfade ();
}

void
AudioRegionView::update_coverage_frame (LayerDisplay d)
{
	RegionView::update_coverage_frame (d);
	if (d != Stacked) {
		return;
	}
	// The coverage frame may now lie over the handles, so they are raised again.
	for (Rectangle* h : { fade_in_handle, fade_out_handle, fade_in_trim_handle, fade_out_trim_handle }) {
		if (h) {
			h->raise_to_top ();
		}
	}
}

void
AudioRegionView::entered ()
{
	/* trim and move commands act on the region under the pointer */
	trackview.editor.set_current_trimmable (_region);
	trackview.editor.set_current_movable (_region);
	// This can raise the gain line to the top, so it runs before the handles are raised above it.
	update_envelope_visibility ();
	if (trackview.editor.current_mouse_mode () != Editing::MouseObject) {
		hide_fade_handles ();
		set_xfade_rect_outlines (false);
		return;
	}
	set_xfade_rect_outlines (true);
	for (Rectangle* h : { fade_in_handle, fade_out_handle }) {
		if (h) {
			h->show ();
			h->raise_to_top ();
		}
	}
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	struct Trim {
		Rectangle* handle;
		boost::shared_ptr<SORREL::AutomationList> fade;
		unsigned bit;
	} const trims[] = {
		{ fade_in_trim_handle, ar ? ar->fade_in () : boost::shared_ptr<SORREL::AutomationList> (),
		  SORREL::Region::FrontTrimEarlier },
		{ fade_out_trim_handle, ar ? ar->fade_out () : boost::shared_ptr<SORREL::AutomationList> (),
		  SORREL::Region::EndTrimLater },
	};
	for (Trim const& t : trims) {
		if (!t.handle) {
			continue;
		}
		// A locked region offers no trim handles. Otherwise a handle shows when the fade is longer
		// than 64 samples, or when the region can still be extended at that end: a fade of 64 with
		// no such room hides it.
		if (_region->locked ()) {
			t.handle->hide ();
		} else if (last_time (t.fade) > min_fade || (_region->trim_capabilities () & t.bit)) {
			t.handle->show ();
			t.handle->raise_to_top ();
		} else {
			t.handle->hide ();
		}
	}
}

void
AudioRegionView::exited ()
{
	// The empty pointers take back what entered () set. The gain line is left alone, as its
	// display follows the mouse mode, not the pointer.
	trackview.editor.set_current_trimmable (boost::shared_ptr<SORREL::Trimmable> ());
	trackview.editor.set_current_movable (boost::shared_ptr<SORREL::Movable> ());
	hide_fade_handles ();
	set_xfade_rect_outlines (false);
}

void
AudioRegionView::fades_width_changed (double w)
{
	if (w <= 20.0 || _height < 5.0 || !show_region_fades ()) {
		// Hiding has to come before the reset, which calls entered () for a visible handle and
		// would show the handles again.
		hide_fade_handles ();
		set_xfade_rect_outlines (false);
	}
	reset_fade_shapes ();
}
