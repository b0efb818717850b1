/*
 * Draws a narrow map of the whole session, with a box for the part the editor shows and a line for
 * the playhead, and turns pointer, scroll and key input into scrolling, zooming and locating. The
 * lanes and regions go into a cached image, and rendering that image also sets the start, scale
 * and lane height used by every conversion between samples and pixels. Pointer handlers work from
 * the box as last drawn and pass new ranges to the editor. When live updates are switched off, a
 * drag changes only a pending range, which the button release applies.
 */
#include "editor/editor_summary.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/accelmap.h>
#include <gtkmm/menu.h>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_tracker.h"
#include "editor/visual_change_queue.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"

using SORREL::samplepos_t;

EditorSummary::EditorSummary (Editor* e)
	: EditorComponent (e)
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
		    Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK | Gdk::BUTTON_RELEASE_MASK);
	// Key events reach a widget only while it has focus, so it must be focusable for
	// on_enter_notify_event to grab it.
	set_flags (get_flags () | Gtk::CAN_FOCUS);
	set_size_request (-1, 16);
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &EditorSummary::parameter_changed));
	set_colors ();
}

EditorSummary::~EditorSummary ()
{
	_regions_changed.disconnect ();
}

void
EditorSummary::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	// Connections to the previous session's playlists and playhead go first, so a repeated call
	// neither connects the playhead twice nor lets old playlists mark the image dirty.
	_playlist_connections.drop_connections ();
	drop_connections ();
	if (_session) {
		_editor->playhead_cursor ()->PositionChanged.connect (
			*this, invalidator (*this), [this] (samplepos_t p) { playhead_position_changed (p); },
			Guikit::UI::instance ());
	}
	/* a selected region is drawn in its selected colour */
	if (!_regions_changed.connected ()) {
		// The selection belongs to the editor rather than the session, so one connection serves
		// however often the session changes.
		_regions_changed = _editor->get_selection ().RegionsChanged.connect (
			sigc::mem_fun (*this, &EditorSummary::set_background_dirty));
	}
	set_colors ();
	// An inverted, empty range: the first view that render() compares with it replaces both ends.
	_leftmost = SORREL::max_samplepos;
	_rightmost = 0;
	set_background_dirty ();
	queue_draw ();
}

void
EditorSummary::parameter_changed (std::string const& p)
{
	if (p == "color-regions-using-track-color") {
		set_background_dirty ();
	}
}

void
EditorSummary::set_colors ()
{
	_phead_color = UIConfiguration::instance ().color ("play head");
}

void
EditorSummary::set_overlays_dirty ()
{
	queue_draw ();
}

void
EditorSummary::set_overlays_dirty_rect (int x, int y, int w, int h)
{
	queue_draw_area (x, y, w, h);
}

// Repeated calls before the next render cost nothing, since the first one has already queued the
// redraw.
void
EditorSummary::set_background_dirty ()
{
	if (!_background_dirty) {
		_background_dirty = true;
		queue_draw ();
	}
}

void
EditorSummary::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	_background_dirty = true;
}

/* the mapping */

double
EditorSummary::playhead_sample_to_position (samplepos_t s) const
{
	return (s - _start) * _x_scale;
}

// Inverse of playhead_sample_to_position, truncated to a whole sample. With _start 48000 and
// _x_scale 0.001, pixel 100 gives 100 / 0.001 + 48000 = 148000.
samplepos_t
EditorSummary::position_to_playhead_sample_to_position (double x) const
{
	return (samplepos_t) (x / _x_scale + _start);
}

// Each visible track takes the same _track_height here, whatever its height in the editor, so y is
// used up track by track and scaled within the one it lands in. With tracks 100 and 50 high and
// _track_height 8, y = 125 passes the first (sum 8, y 25) and gives 8 + 25 * 8 / 50 = 12. A y
// below the last track gives the full height of all lanes.
double
EditorSummary::editor_y_to_summary (double y) const
{
	double sum = 0;
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		if (tv->hidden ()) {
			continue;
		}
		double const h = tv->effective_height ();
		if (y < h) {
			return sum + y * _track_height / h;
		}
		y -= h;
		sum += _track_height;
	}
	return sum;
}

// While the editor has changes queued, render() keeps the previous box and set_editor() drops new
// requests.
bool
EditorSummary::visual_change_pending () const
{
	return _editor->visual_changes ().pending ().pending != 0;
}

// True only during a drag with live updates off. It depends on the drag flags, so setting or
// clearing them changes where get_editor() reads and set_editor_x() writes.
bool
EditorSummary::suspending_editor_updates () const
{
	return !UIConfiguration::instance ().get_update_editor_during_summary_drag () &&
	       (_move_dragging || _zoom_trim_dragging);
}

// Either pointer may be null. Results are in summary pixels, so they are only as current as the
// _start, _x_scale and _track_height left by the last background render.
void
EditorSummary::get_editor (Range* x, Range* y) const
{
	if (suspending_editor_updates ()) {
		if (x) {
			*x = _pending_editor_x;
		}
		if (y) {
			*y = _pending_editor_y;
		}
		return;
	}
	if (x) {
		x->first = (_editor->leftmost_sample () - _start) * _x_scale;
		x->second = x->first + _editor->current_page_samples () * _x_scale;
	}
	if (y) {
		double const top = _editor->vertical_adjustment ().get_value ();
		y->first = editor_y_to_summary (top);
		y->second = editor_y_to_summary (top + _editor->visible_canvas_height ());
	}
}

// On false, x0 and x1 are left untouched.
bool
EditorSummary::view_box (double& x0, double& x1) const
{
	if (!_session || get_width () <= 0) {
		return false;
	}
	Range x;
	get_editor (&x, nullptr);
	x0 = x.first;
	x1 = x.second;
	return true;
}

/* drawing */

void
EditorSummary::render_background_image ()
{
	int const w = std::max (1, get_width ());
	int const h = std::max (1, get_height ());
	_image = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, w, h);
	Cairo::RefPtr<Cairo::Context> ctx = Cairo::Context::create (_image);
	ctx->set_source_rgb (0, 0, 0);
	ctx->paint ();

	std::pair<samplepos_t, samplepos_t> ext = _editor->session_gui_extents (true);
	// The map covers the session and every view noted in _leftmost and _rightmost, so the box
	// still fits when the editor is scrolled past the last region.
	_start = std::max ((samplepos_t) 0, std::min (_leftmost, ext.first));
	_end = std::max (_rightmost, ext.second);
	// Pixels per sample: 800 pixels over 8000000 samples gives 0.0001. An empty range takes 1.0 to
	// avoid dividing by zero.
	_x_scale = _end == _start ? 1.0 : w / (double) (_end - _start);

	int shown = 0;
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		if (!tv->hidden ()) {
			++shown;
		}
	}
	// Visible tracks share the height equally, so 3 tracks in 60 pixels get 20 each; the fallback
	// avoids a division by zero when none is shown.
	_track_height = shown ? h / (double) shown : 16.0;

	/* a playlist that changes redraws its lane */
	_playlist_connections.drop_connections ();
	double y = 0;
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		if (tv->hidden ()) {
			continue;
		}
		double const mid = y + _track_height / 2;
		// The band is one pixel thinner than the lane to leave a gap between lanes; very thin
		// lanes go without it.
		if (_track_height > 4) {
			ctx->set_source_rgb (0.2, 0.2, 0.2);
			ctx->set_line_width (_track_height - 1);
			ctx->move_to (0, mid);
			ctx->line_to (w, mid);
			ctx->stroke ();
		}
		if (StreamView* sv = tv->view ()) {
			ctx->set_line_width (_track_height * 0.8);
			for (RegionView* rv : sv->region_view_list ()) {
				boost::shared_ptr<SORREL::Region> r = rv->region ();
				samplepos_t const a = r->position ();
				samplepos_t const b = r->position () + r->length ();
				uint32_t const c = rv->get_fill_color ();
				// Red, green and blue sit in the top three bytes and the lowest byte is ignored:
				// 0x336699ff becomes 0.2, 0.4, 0.6.
				ctx->set_source_rgb (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0,
						     ((c >> 8) & 0xff) / 255.0);
				ctx->move_to (a > _start ? playhead_sample_to_position (a) : 0, mid);
				ctx->line_to (b > _start ? playhead_sample_to_position (b) : 0, mid);
				ctx->stroke ();
			}
		}
		// All playlist connections were dropped above, so each render connects afresh and follows
		// tracks that have switched playlist.
		if (boost::shared_ptr<SORREL::Playlist> pl = tv->playlist ()) {
			pl->ContentsChanged.connect (
				_playlist_connections, invalidator (*this), [this] () { set_background_dirty (); },
				Guikit::UI::instance ());
		}
		y += _track_height;
	}

	// The session's start and end lines come last so that no region covers them.
	ctx->set_source_rgb (1, 1, 0);
	ctx->set_line_width (1);
	for (samplepos_t p :
	     { _session->ranges ().current_start_sample (), _session->ranges ().current_end_sample () }) {
		double const x = playhead_sample_to_position (p);
		ctx->move_to (x, 0);
		ctx->line_to (x, h);
		ctx->stroke ();
	}
}

void
EditorSummary::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	if (!_session) {
		Guikit::set_source_rgba (ctx, UIConfiguration::instance ().color ("summary: background"));
		ctx->paint ();
		return;
	}
	samplepos_t const left = _editor->leftmost_sample ();
	samplepos_t const right = left + _editor->current_page_samples ();
	// A view outside the known range widens the map, which changes the scale, so this must come
	// before the check that rebuilds the image. The range does not shrink again until
	// reset_to_extents() or a new session.
	if (left < _leftmost) {
		_leftmost = left;
		_background_dirty = true;
	}
	if (right > _rightmost) {
		_rightmost = right;
		_background_dirty = true;
	}
	if (!_image || _background_dirty || _image->get_width () != get_width () ||
	    _image->get_height () != get_height ()) {
		render_background_image ();
		_background_dirty = false;
	}
	ctx->set_source (_image, 0, 0);
	ctx->paint ();

	// This comes after the background render because get_editor() uses the scale set there.
	if (!visual_change_pending ()) {
		get_editor (&_view_rectangle_x, &_view_rectangle_y);
	}
	int const width = (int) (_view_rectangle_x.second - _view_rectangle_x.first);
	ctx->rectangle (_view_rectangle_x.first, 0, width, get_height ());
	ctx->set_source_rgba (1, 1, 1, 0.15);
	ctx->fill_preserve ();
	ctx->set_line_width (1);
	ctx->set_source_rgba (1, 1, 1, 0.9);
	ctx->stroke ();

	double const ph = playhead_sample_to_position (_editor->playhead_cursor_sample ());
	Guikit::set_source_rgba (ctx, _phead_color);
	ctx->move_to (ph, 0);
	ctx->line_to (ph, get_height ());
	ctx->stroke ();
	// Kept so that playhead_position_changed() knows which old line to erase.
	_last_playhead = ph;
}

void
EditorSummary::playhead_position_changed (samplepos_t p)
{
	if (!_session) {
		return;
	}
	// Compared in whole pixels, because at this scale many playhead moves stay within one pixel
	// and need no redraw.
	int const now = (int) playhead_sample_to_position (p);
	int const was = (int) _last_playhead;
	if (now != was) {
		// The area spans the old and new lines with a margin of 2 pixels; the lower bound of 2
		// keeps its left edge from going negative. Moving from 100 to 103 redraws 7 pixels
		// starting at 98.
		int const lo = std::max (std::min (was, now), 2);
		int const hi = std::max (was, now);
		set_overlays_dirty_rect (lo - 2, 0, hi - lo + 4, get_height ());
	}
}

/* applying the box to the editor */

void
EditorSummary::set_editor (double x)
{
	if (visual_change_pending ()) {
		return;
	}
	set_editor_x (x);
}

void
EditorSummary::set_editor (Range const& x)
{
	if (!visual_change_pending () && x.first >= 0) {
		set_editor_x (x);
	}
}

// Scrolls without zooming: the box keeps its width and its left edge stops at 0.
void
EditorSummary::set_editor_x (double x)
{
	x = std::max (x, 0.0);
	if (suspending_editor_updates ()) {
		double const w = _pending_editor_x.second - _pending_editor_x.first;
		_pending_editor_x.first = x;
		_pending_editor_x.second = x + w;
		_pending_editor_changed = true;
		queue_draw ();
		return;
	}
	_editor->reset_x_origin ((samplepos_t) (x / _x_scale + _start));
}

// Scrolls and zooms so that the editor shows exactly this range.
void
EditorSummary::set_editor_x (Range x)
{
	x.first = std::max (x.first, 0.0);
	if (x.second < 0) {
		x.second = x.first + 1;
	}
	if (suspending_editor_updates ()) {
		_pending_editor_x = x;
		_pending_editor_changed = true;
		queue_draw ();
		return;
	}
	_editor->reset_x_origin ((samplepos_t) (x.first / _x_scale + _start));
	// Samples wanted divided by the page width in pixels gives samples per pixel. A 40 pixel box
	// at _x_scale 0.001 is 40000 samples; over an 800 pixel page that is 40 / (0.001 * 800) = 50.
	double const nx =
		(x.second - x.first) / (_x_scale * _editor->sample_to_pixel (_editor->current_page_samples ()));
	if (nx != _editor->get_current_zoom ()) {
		_editor->reset_zoom ((int64_t) nx);
	}
}

// Moves both edges by steps pixels: positive widens the box and zooms out, negative zooms in.
// Narrowing stops at 2 pixels: from 10..20, -4 gives 14..16 and is accepted, while -5 would give
// 15..15 and is refused.
void
EditorSummary::summary_zoom_step (int steps)
{
	Range x = _view_rectangle_x;
	x.first -= steps;
	x.second += steps;
	if (steps < 0 && x.second - x.first < 2) {
		return;
	}
	queue_draw ();
	set_editor_x (x);
}

void
EditorSummary::reset_to_extents ()
{
	// Forgetting the views seen so far lets the next render shrink the map to the session and the
	// current view.
	_leftmost = SORREL::max_samplepos;
	_rightmost = 0;
	horolog_zoom_extents (*_editor);
	set_background_dirty ();
}

/* the pointer */

EditorSummary::Position
EditorSummary::get_position (double x, double) const
{
	double const w = _view_rectangle_x.second - _view_rectangle_x.first;
	// The grab zone reaches this far to both sides of an edge: a quarter of the box, held between
	// 1 and 8 pixels. A 20 pixel box gets 5, a 100 pixel box 8, so the middle of the box stays
	// free for moving it.
	int const edge = std::max (1, std::min (8, (int) (w * 0.25)));
	if (std::fabs (x - _view_rectangle_x.first) < edge) {
		return LEFT;
	}
	if (std::fabs (x - _view_rectangle_x.second) < edge) {
		return RIGHT;
	}
	if (x > _view_rectangle_x.first && x < _view_rectangle_x.second) {
		return INSIDE;
	}
	return OUTSIDE;
}

void
EditorSummary::set_cursor (Position p)
{
	// There is no window until the widget is realized.
	Glib::RefPtr<Gdk::Window> w = get_window ();
	MouseCursors* c = _editor->cursors ();
	if (!w || !c) {
		return;
	}
	switch (p) {
	case LEFT:
		w->set_cursor (*c->resize_left ());
		break;
	case RIGHT:
		w->set_cursor (*c->resize_right ());
		break;
	case INSIDE:
	case OUTSIDE:
		w->set_cursor (*c->move ());
		break;
	default:
		w->set_cursor ();
		break;
	}
}

// Keeps the box inside the widget: with a 100 pixel box in 800 pixels, a click at 780 asks for 730
// and is pulled back to 700. A box wider than the widget gives a negative x, which set_editor_x()
// raises to 0.
void
EditorSummary::centre_on_click (GdkEventButton* ev)
{
	double const w = _view_rectangle_x.second - _view_rectangle_x.first;
	double x = std::max (0.0, ev->x - w / 2);
	if (x + w > get_width ()) {
		x = get_width () - w;
	}
	set_editor (x);
}

bool
EditorSummary::on_button_press_event (GdkEventButton* ev)
{
	if (!_session) {
		return true;
	}
	// The release handler writes this back whichever button it was, so it is saved before the
	// button is checked.
	_old_follow_playhead = _editor->follow_playhead ();
	if (ev->button == 3) {
		Gtk::Menu* m = SORREL_UI_UTILS::shared_popup_menu ();
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (_ ("Reset Summary to Extents")));
		i->signal_activate ().connect (sigc::mem_fun (*this, &EditorSummary::reset_to_extents));
		m->append (*i);
		m->show_all ();
		m->popup (ev->button, ev->time);
		return true;
	}
	if (ev->button != 1) {
		return true;
	}
	// Drags are measured from the box and pointer at the press, not from event to event, so
	// rounding does not build up.
	get_editor (&_start_editor_x, nullptr);
	_start_mouse_x = ev->x;
	_start_mouse_y = ev->y;
	_start_position = get_position (ev->x, ev->y);
	if (_start_position == INSIDE || _start_position == OUTSIDE) {
		if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::SecondaryModifier)) {
			_session->transport ().request_locate (position_to_playhead_sample_to_position (ev->x),
							       SORREL::RollIfAppropriate, SORREL::TRS_UI);
		} else if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
			centre_on_click (ev);
		} else {
			// Must run before _move_dragging is set; afterwards, with updates suspended,
			// get_editor() would return the pending range instead of the editor's.
			get_editor (&_pending_editor_x, &_pending_editor_y);
			_pending_editor_changed = false;
			_editor->playhead_tracker ().set_dragging_playhead (true, _editor->playhead_cursor_sample ());
			// Following is off during the drag so that the playhead does not scroll the view as
			// well.
			_editor->set_follow_playhead (false, true);
			_move_dragging = true;
			_last_mx = (int) ev->x;
			_last_my = (int) ev->y;
			_last_dx = _last_dy = _last_y_delta = 0;
			if (get_window () && _editor->cursors ()) {
				get_window ()->set_cursor (*_editor->cursors ()->expand_left_right ());
			}
		}
	} else {
		_zoom_trim_position = _start_position;
		_zoom_trim_dragging = true;
		_editor->playhead_tracker ().set_dragging_playhead (true, _editor->playhead_cursor_sample ());
		_editor->set_follow_playhead (false, true);
		if (suspending_editor_updates ()) {
			get_editor (&_pending_editor_x, &_pending_editor_y);
			_pending_editor_changed = false;
		}
	}
	return true;
}

bool
EditorSummary::on_motion_notify_event (GdkEventMotion* ev)
{
	if (_move_dragging) {
		double const dx = ev->x - _last_mx;
		double const dy = ev->y - _last_my;
		double const w = _view_rectangle_x.second - _view_rectangle_x.first;
		if (dx != 0) {
			// The box keeps its distance from the pointer: pressed at 230 with its left edge at
			// 200, it goes to 220 when the pointer reaches 250. A move that would touch the right
			// end of the widget is skipped.
			double const x = std::max (0.0, ev->x + _start_editor_x.first - _start_mouse_x);
			if (x + w < get_width ()) {
				set_editor (x);
			}
		} else if (_last_dx == 0) {
			/* straight up or down zooms */
			int const step = (int) ((_start_mouse_y - ev->y) / 2);
			// Steps count every 2 pixels from the press, so smaller movements do not zoom. Moving
			// up makes dy negative, which narrows the box and zooms in.
			if (step != _last_y_delta) {
				summary_zoom_step ((int) (dy * 3));
				// Zooming moved the left edge, so the horizontal anchor is taken again; otherwise
				// the next sideways move would jump back to the old edge. _start_mouse_y stays,
				// since the steps are counted from it.
				get_editor (&_start_editor_x, nullptr);
				_start_mouse_x = ev->x;
				_last_y_delta = step;
			}
		}
		_last_mx = (int) ev->x;
		_last_my = (int) ev->y;
		_last_dx = (int) dx;
		_last_dy = (int) dy;
	} else if (_zoom_trim_dragging) {
		double const delta = ev->x - _start_mouse_x;
		Range x = _start_editor_x;
		// Only the grabbed edge moves and the other keeps its place from the press. The right edge
		// may not reach the end of the widget.
		if (_zoom_trim_position == LEFT) {
			x.first += delta;
		} else if (_start_editor_x.second + delta < get_width ()) {
			x.second += delta;
		}
		queue_draw ();
		set_cursor (_zoom_trim_position);
		if (!visual_change_pending () && x.first >= 0) {
			set_editor_x (x);
		}
	} else {
		set_cursor (get_position (ev->x, ev->y));
	}
	return true;
}

bool
EditorSummary::on_button_release_event (GdkEventButton*)
{
	// Read before the flags are cleared, since the answer depends on them.
	bool const was_suspended = suspending_editor_updates ();
	_move_dragging = false;
	_zoom_trim_dragging = false;
	_editor->playhead_tracker ().set_dragging_playhead (false, _editor->playhead_cursor_sample ());
	_editor->set_follow_playhead (_old_follow_playhead, false);
	if (was_suspended && _pending_editor_changed) {
		_pending_editor_changed = false;
		if (!visual_change_pending () && _pending_editor_x.first >= 0) {
			// With the drag flags now false, this reaches the editor instead of being stored as
			// pending again. A click without movement leaves _pending_editor_changed false and
			// applies nothing.
			set_editor_x (_pending_editor_x);
		}
	}
	return true;
}

bool
EditorSummary::on_scroll_event (GdkEventScroll* ev)
{
	using Guikit::Keyboard;
	double x = _view_rectangle_x.first;
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		summary_zoom_step (-4);
		break;
	case GDK_SCROLL_DOWN:
		summary_zoom_step (4);
		break;
	case GDK_SCROLL_LEFT:
		// The zoom modifier is compared exactly and first; the bit tests after it also accept
		// extra modifiers and could otherwise claim the same event.
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollZoomHorizontalModifier)) {
			_editor->horolog_zoom_step (false);
		} else if (ev->state & Keyboard::SecondaryModifier) {
			// The offset is in summary pixels, so the distance in samples grows with the length of
			// the map.
			set_editor (x - 64);
		} else if (ev->state & Keyboard::TertiaryModifier) {
			set_editor (x - 1);
		} else {
			scroll_left_half_page (*_editor);
		}
		break;
	case GDK_SCROLL_RIGHT:
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollZoomHorizontalModifier)) {
			_editor->horolog_zoom_step (true);
		} else if (ev->state & Keyboard::SecondaryModifier) {
			set_editor (x + 64);
		} else if (ev->state & Keyboard::TertiaryModifier) {
			set_editor (x + 1);
		} else {
			scroll_right_half_page (*_editor);
		}
		break;
	default:
		break;
	}
	return true;
}

namespace {

/* the key of "Editor/set-playhead", as the accelerator map has it */
bool
is_set_playhead_key (GdkEventKey* ev)
{
	Gtk::AccelKey k;
	if (!Gtk::AccelMap::lookup_entry ("<Actions>/Editor/set-playhead", k)) {
		return false;
	}
	// Key 0 means the action has no binding. The default modifier mask drops lock keys, so Caps
	// Lock or Num Lock does not prevent a match.
	return k.get_key () != 0 && (guint) k.get_key () == ev->keyval &&
	       (guint) k.get_mod () == (ev->state & gtk_accelerator_get_default_mod_mask ());
}

} // namespace

bool
EditorSummary::on_key_press_event (GdkEventKey* ev)
{
	if (_session && is_set_playhead_key (ev)) {
		int x, y;
		// The pointer position is relative to this widget, so the key locates to the spot under
		// the mouse. Returning true keeps the key from being handled further.
		get_pointer (x, y);
		_session->transport ().request_locate (position_to_playhead_sample_to_position (x),
						       SORREL::RollIfAppropriate, SORREL::TRS_UI);
		return true;
	}
	return CairoWidget::on_key_press_event (ev);
}

bool
EditorSummary::on_key_release_event (GdkEventKey* ev)
{
	// The release is swallowed like its press, so no other handler sees half of the pair.
	if (is_set_playhead_key (ev)) {
		return true;
	}
	return CairoWidget::on_key_release_event (ev);
}

bool
EditorSummary::on_enter_notify_event (GdkEventCrossing* ev)
{
	// Focus follows the pointer, so keys work here without a click; the leave handler gives up the
	// keyboard claim made on the next line.
	grab_focus ();
	Guikit::Keyboard::magic_widget_grab_focus ();
	return CairoWidget::on_enter_notify_event (ev);
}

bool
EditorSummary::on_leave_notify_event (GdkEventCrossing* ev)
{
	Guikit::Keyboard::magic_widget_drop_focus ();
	return CairoWidget::on_leave_notify_event (ev);
}
