/*
 * Moves and resizes what the editor shows: it scrolls the timeline and the lanes, changes lane
 * heights, fits lanes to the window, saves and recalls views and steps the lane selection. The
 * timeline scrolls work out a new left edge in samples, limit it to the valid positions and hand
 * it to reset_x_origin. The control surface functions mostly pass on to the same scroll, height
 * and saved view calls. Position, selection and view history all live in the EditorContext, so
 * nothing is kept here between calls.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "controls/sorrel_dropdown.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor_context.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/view_nav.h"
#include "editor/view_history.h"
#include "lanes/editor_commands.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/time_axis_view.h"

using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

/* the zoom's own steps of the view's undo held back while it lives */
class SuppressVisualSave
{
public:
	// Keeps the value the switching call returns, so that the destructor can hand it back. With
	// nested holders the inner one then leaves the outer one's suppression in force.
	explicit SuppressVisualSave (EditorContext& ed)
		: _ed (ed)
		, _was (ed.view_history ().suppress_visual_save (true))
	{
	}
	~SuppressVisualSave () { _ed.view_history ().suppress_visual_save (_was); }
	// A copy would hand the old value back a second time, possibly while the first holder is still
	// meant to suppress.
	SuppressVisualSave (SuppressVisualSave const&) = delete;
	SuppressVisualSave& operator= (SuppressVisualSave const&) = delete;

private:
	EditorContext& _ed;
	bool const _was;
};

} // namespace

/* the timeline */

void
scroll_forward (EditorContext& ed, float pages)
{
	// Zoom is samples per pixel, so 480 over a canvas of 1000 pixels makes a page of 480000
	// samples; half a page then moves by 240000.
	samplecnt_t const one_page = (samplecnt_t) rint (ed.get_current_zoom () * ed.visible_canvas_width ());
	samplecnt_t const cnt = (samplecnt_t) floorf (one_page * pages);
	samplepos_t const leftmost = ed.leftmost_sample ();
	samplepos_t frame;
	/* past the session's end is fine: only the largest position stops it */
	if (SORREL::max_samplepos - cnt < leftmost) {
		frame = SORREL::max_samplepos - cnt;
	} else {
		frame = leftmost + cnt;
	}
	ed.reset_x_origin (frame);
}

void
scroll_backward (EditorContext& ed, float pages)
{
	samplecnt_t const one_page = (samplecnt_t) rint (ed.get_current_zoom () * ed.visible_canvas_width ());
	samplecnt_t const cnt = (samplecnt_t) floorf (one_page * pages);
	samplepos_t const leftmost = ed.leftmost_sample ();
	// The count is compared before subtracting, so a scroll past the beginning stops at 0 instead
	// of giving a negative position.
	ed.reset_x_origin (cnt > leftmost ? 0 : leftmost - cnt);
}

void
scroll_left_step (EditorContext& ed)
{
	samplecnt_t const step = ed.current_page_samples () / 8;
	samplepos_t const leftmost = ed.leftmost_sample ();
	ed.reset_x_origin (leftmost > step ? leftmost - step : 0);
}

void
scroll_right_by (EditorContext& ed, samplecnt_t delta)
{
	samplecnt_t const page = ed.current_page_samples ();
	samplepos_t const leftmost = ed.leftmost_sample ();
	// Testing against the maximum less delta avoids adding first, which could overflow. At the
	// limit the left edge is placed one page before the largest position, so the view still has a
	// full page to show.
	ed.reset_x_origin (leftmost >= SORREL::max_samplepos - delta ? SORREL::max_samplepos - page : leftmost + delta);
}

void
scroll_right_step (EditorContext& ed)
{
	scroll_right_by (ed, ed.current_page_samples () / 8);
}

void
scroll_left_half_page (EditorContext& ed)
{
	samplecnt_t const step = ed.current_page_samples () / 2;
	samplepos_t const leftmost = ed.leftmost_sample ();
	ed.reset_x_origin (leftmost > step ? leftmost - step : 0);
}

void
scroll_right_half_page (EditorContext& ed)
{
	scroll_right_by (ed, ed.current_page_samples () / 2);
}

/* the lanes */

void
scroll_tracks_down_line (EditorContext& ed)
{
	Gtk::Adjustment& va = ed.vertical_adjustment ();
	// The lowest scroll position that still fills the canvas. It is held at 0 when the lanes are
	// shorter than the canvas, as the difference would be negative.
	double const end = std::max (0.0, va.get_upper () - ed.visible_canvas_height ());
	va.set_value (std::min (end, va.get_value () + 60));
}

void
scroll_tracks_down (EditorContext& ed)
{
	Gtk::Adjustment& va = ed.vertical_adjustment ();
	double const end = va.get_upper () - ed.visible_canvas_height ();
	// The outer max matters when the lanes do not fill the canvas: with an upper bound of 300 and
	// a canvas of 500, end is -200 and the result is 0.
	va.set_value (std::max (0.0, std::min (end, va.get_value () + va.get_page_size ())));
}

void
scroll_tracks_up (EditorContext& ed)
{
	Gtk::Adjustment& va = ed.vertical_adjustment ();
	va.set_value (std::max (0.0, va.get_value () - va.get_page_size ()));
}

void
scroll_tracks_up_line (EditorContext& ed)
{
	ed.reset_y_origin (std::max (0.0, ed.vertical_adjustment ().get_value () - 60));
}

/* lane heights */

void
tav_zoom_smooth (EditorContext& ed, bool smaller, bool all_lanes)
{
	Selection& sel = ed.get_selection ();
	// With no lane selected the change goes to all lanes, even when the caller asked for the
	// selected ones. The list is a copy, so the loop does not depend on the selection staying the
	// same.
	TrackViewList const lanes = (all_lanes || sel.tracks.empty ()) ? ed.get_track_views () : sel.tracks;
	RedisplaySuspension rs;
	uint32_t const least = TimeAxisView::preset_height (HeightSmall);
	for (TimeAxisView* tv : lanes) {
		uint32_t const h = tv->current_height ();
		if (smaller) {
			// Heights are unsigned, so h > 5 is tested first to keep h - 5 from wrapping round to
			// a huge number. A lane less than 5 above the smallest preset stays as it is rather
			// than being cut to fit.
			if (h > 5 && h - 5 >= least) {
				tv->set_height (h - 5);
			}
		} else {
			tv->set_height (h + 5);
		}
	}
}

void
set_track_height (EditorContext& ed, int preset)
{
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		tv->set_height_enum ((Height) preset, false);
	}
}

void
tav_zoom_step (EditorContext& ed, bool coarser)
{
	Selection& sel = ed.get_selection ();
	TrackViewList const lanes = sel.tracks.empty () ? ed.get_track_views () : sel.tracks;
	RedisplaySuspension rs;
	for (TimeAxisView* tv : lanes) {
		tv->step_height (coarser);
	}
}

// Gives the displayed lanes among tracks one common height that fills the window, hides displayed
// lanes lying between them, and scrolls to the topmost. It returns before touching the view
// history when there is nothing to fit.
void
fit_tracks (EditorContext& ed, TrackViewList& tracks)
{
	if (tracks.empty ()) {
		return;
	}
	auto in = [&tracks] (TimeAxisView* tv) {
		return std::find (tracks.begin (), tracks.end (), tv) != tracks.end ();
	};
	uint32_t count = 0;
	double children = 0;
	for (TimeAxisView* tv : tracks) {
		if (tv->marked_for_display ()) {
			++count;
			// What a lane takes up beyond its own height is set aside, since only the own height
			// is changed. With 600 of window height, two lanes and 100 set aside, each lane gets
			// 250.
			children += (double) tv->effective_height () - tv->current_height ();
		}
	}
	if (count == 0) {
		return;
	}
	uint32_t const smallest = TimeAxisView::preset_height (HeightSmall);
	double const room = std::floor ((ed.trackviews_height () - children) / count);
	// The comparison is made in double, so a negative room picks the smallest preset and is never
	// cast to unsigned.
	uint32_t h = room < smallest ? smallest : (uint32_t) room;
	if (room < smallest) {
		// The message only informs: run waits for the answer, then the fit goes on with the
		// smallest height.
		SorrelMessageDialog msg (_ ("There are too many tracks to fit in the current window"), false,
					 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
	}

	// The undo state has to be taken before the first height changes and the redo state after the
	// last step, so that the pair encloses the whole fit as one step.
	ed.view_history ().push_visual_undo_state (true);
	SuppressVisualSave const nsv (ed);

	/* every lane in display order, each followed by its child lanes */
	std::vector<TimeAxisView*> flat;
	for (TimeAxisView* tv : ed.get_track_views ()) {
		flat.push_back (tv);
		for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			flat.push_back (c.get ());
		}
	}
	// First and last place of the fitted lanes, counting displayed lanes only. With A, B, C, D
	// shown and B and D fitted, top is 1 and bottom is 3, so C at 2 is hidden below while A stays.
	int top = -1;
	int bottom = -1;
	int n = 0;
	for (TimeAxisView* tv : flat) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		if (in (tv)) {
			if (top < 0) {
				top = n;
			}
			bottom = n;
		}
		++n;
	}
	double first_y = std::numeric_limits<double>::max ();
	// The count starts again and must skip undisplayed lanes just as the first pass does, or the
	// places would not match top and bottom.
	n = 0;
	for (TimeAxisView* tv : flat) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		if (in (tv)) {
			tv->set_height (h);
			// Read after the height is set; the minimum over the fitted lanes is the scroll
			// target.
			first_y = std::min (first_y, tv->y_position ());
		} else if (n > top && n < bottom) {
			/* a lane between the fitted ones goes out of the way */
			ed.hide_track_in_display (tv, false);
		}
		++n;
	}
	// The layout height is renewed before scrolling, because a Gtk adjustment clamps a new value
	// to the range it has at that moment.
	ed.reset_controls_layout_height (ed.full_canvas_height ());
	if (first_y != std::numeric_limits<double>::max ()) {
		ed.vertical_adjustment ().set_value (first_y);
	}
	ed.view_history ().push_visual_redo_state (true);
	ed.toolbar ().visible_tracks_selector ().set_text (_ ("Sel"));
}

void
fit_route_group (EditorContext& ed, SORREL::RouteGroup* g)
{
	boost::shared_ptr<SORREL::RouteList> routes (new SORREL::RouteList (g->route_list ()));
	// A named list is needed because fit_tracks takes its argument by non-const reference.
	TrackViewList lanes = ed.axis_views_from_routes (routes);
	fit_tracks (ed, lanes);
}

/* saved views */

void
start_visual_state_op (EditorContext& ed, uint32_t n)
{
	ed.view_history ().save_visual_state (n);
	/* a note at the pointer for a second, gone with itself */
	Gtk::Window* pop = new Gtk::Window (Gtk::WINDOW_POPUP);
	char buf[32];
	// Views count from 0 but are shown from 1, so n = 0 reads as view 1. A translation too long
	// for the buffer is cut to 31 bytes.
	snprintf (buf, sizeof (buf), _ ("Saved view %u"), n + 1);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (buf));
	pop->add (*l);
	pop->set_border_width (6);
	pop->set_position (Gtk::WIN_POS_MOUSE);
	pop->show_all ();
	// The window has no other owner, so this one-shot timeout is what frees it; the managed label
	// goes with its container.
	Glib::signal_timeout ().connect_once ([pop] () { delete pop; }, 1000);
}

void
cancel_visual_state_op (EditorContext& ed, uint32_t n)
{
	ed.view_history ().goto_visual_state (n);
}

/* control surfaces */

void
control_step_tracks_up (EditorContext& ed)
{
	scroll_tracks_up_line (ed);
}

void
control_step_tracks_down (EditorContext& ed)
{
	scroll_tracks_down_line (ed);
}

void
control_view (EditorContext& ed, uint32_t n)
{
	ed.view_history ().goto_visual_state (n);
}

void
control_vertical_zoom_in_all (EditorContext& ed)
{
	tav_zoom_smooth (ed, false, true);
}

void
control_vertical_zoom_out_all (EditorContext& ed)
{
	tav_zoom_smooth (ed, true, true);
}

void
control_vertical_zoom_in_selected (EditorContext& ed)
{
	tav_zoom_smooth (ed, false, false);
}

void
control_vertical_zoom_out_selected (EditorContext& ed)
{
	tav_zoom_smooth (ed, true, false);
}

void
control_select (EditorContext& ed, boost::shared_ptr<SORREL::Stripable> s, Selection::Operation op)
{
	// No stripable, or one without a lane in the editor, leaves this null, and the lane selection
	// is then cleared rather than kept.
	TimeAxisView* tav = s ? dynamic_cast<TimeAxisView*> (ed.axis_view_by_stripable (s)) : 0;
	if (!tav) {
		ed.get_selection ().clear_tracks (true);
		return;
	}
	/* a surface has no lane to extend from */
	if (op != Selection::Extend) {
		ed.get_selection ().apply (op, tav);
	}
}

void
control_unselect (EditorContext& ed)
{
	ed.get_selection ().clear_tracks (true);
}

/* stepping the lane selection */

void
select_next_stripable (EditorContext& ed, bool routes_only)
{
	select_neighbour_stripable (ed, true, routes_only);
}

void
select_prev_stripable (EditorContext& ed, bool routes_only)
{
	select_neighbour_stripable (ed, false, routes_only);
}

void
select_neighbour_stripable (EditorContext& ed, bool next, bool routes_only)
{
	if (!ed.session ()) {
		return;
	}
	/* the shown lanes in their order, from the last selected one (the
	 * first when going back) to its neighbour, wrapping round */
	std::vector<TimeAxisView*> shown;
	for (TimeAxisView* tv : ed.get_track_views ()) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		// Lanes that cannot be a target are left out before counting, so that a step never lands
		// on a hidden one.
		if (!stv || tv->hidden () || !stv->stripable ()) {
			continue;
		}
		if (routes_only && !boost::dynamic_pointer_cast<SORREL::Route> (stv->stripable ())) {
			continue;
		}
		shown.push_back (tv);
	}
	if (shown.empty ()) {
		return;
	}
	Selection& sel = ed.get_selection ();
	int at = -1;
	for (size_t i = 0; i < shown.size (); ++i) {
		if (sel.selected (shown[i])) {
			at = (int) i;
			// Going back stops at the first selected lane; going forward runs on, so at ends on
			// the last one.
			if (!next) {
				break;
			}
		}
	}
	int const n = (int) shown.size ();
	// With nothing selected, next starts at the first lane and previous at the last. Adding n - 1
	// avoids a negative remainder: with four lanes, going back from 0 gives 3 % 4 = 3.
	int const to = at < 0 ? (next ? 0 : n - 1) : (next ? (at + 1) % n : (at + n - 1) % n);
	ed.set_selected_track (*shown[to], Selection::Set);
	ed.ensure_time_axis_view_is_visible (*shown[to], false);
}
