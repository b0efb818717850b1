/*
 * Draws a strip of time around a stored playhead position and turns pointer events on it back into
 * locate requests. super_rapid_update() stores the position in _last_update_sample and queues a
 * redraw; render() draws relative to that value and rebuilds _jumplist, so clicks and highlights
 * are tested against what was last painted. The scale is made in two ordered steps:
 * calculate_time_width() measures a label, then calculate_time_spacing() derives the label count,
 * label step and pixels per sample. One Pango layout serves all text, so each string must be
 * measured and shown before the next is set.
 */
#include "transport/mini_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/radiomenuitem.h>
#include <pango/pangocairo.h>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using SORREL::samplepos_t;

namespace {

/* the room every label of a display mode needs */
const char* const sizing_texts[] = { " 88:88:88,888 ", "888|88|8888", "88:88:88,88", "8888888888", "8888888888" };

void
source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha)
{
	Guikit::set_source_rgb_a (cr, c, alpha);
}

uint32_t
color (const char* name)
{
	return UIConfiguration::instance ().color (name);
}

} // namespace

MiniTimeline::MiniTimeline ()
	: _last_update_sample (-1)
	, _clock_mode (0)
	, _time_width (0)
	, _time_height (0)
	, _n_labels (0)
	, _px_per_sample (0)
	, _time_granularity (0)
	, _time_span_samples (0)
	, _marker_height (0)
	, _pointer_x (-1)
	, _pointer_y (-1)
	, _minitl_context_menu (0)
	, _phead_color (0)
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
		    Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	// The layout has to exist before anything can reach calculate_time_width(), which writes to it
	// without a check.
	_layout = Pango::Layout::create (get_pango_context ());

	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MiniTimeline::set_colors));
	UIConfiguration::instance ().DPIChanged.connect (sigc::mem_fun (*this, &MiniTimeline::on_name_changed));
	set_name ("minitimeline");
	set_colors ();

	set_tooltip_markup (string_compose (
		_ ("<b>Navigation Timeline</b>. Use left-click to locate to time position or marker; scroll-wheel to "
		   "jump, hold %1 for fine grained and %2 + %3 for extra-fine grained control. Right-click to set "
		   "display range. The display unit is defined by the primary clock."),
		Guikit::Keyboard::primary_modifier_name (), Guikit::Keyboard::primary_modifier_name (),
		Guikit::Keyboard::secondary_modifier_name ()));
}

MiniTimeline::~MiniTimeline ()
{
	super_rapid_connection.disconnect ();
	delete _minitl_context_menu;
}

// Drops the timer and the old session's connections before making new ones, so a replaced session
// does not leave a second set of handlers behind. The session handlers are given the GUI event
// loop, since they touch the widget directly. A null session stops after the base class call.
void
MiniTimeline::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	super_rapid_connection.disconnect ();
	session_connection.drop_connections ();
	super_rapid_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &MiniTimeline::super_rapid_update));
	Kiln::EventLoop* gui = Guikit::UI::instance ();
	_session->config.ParameterChanged.connect (
		session_connection, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
	/* the engine's locations tell their own changes: followed one by one */
	_session->locations ()->added.connect (
		session_connection, invalidator (*this), [this] (SORREL::Location*) { follow_locations (); }, gui);
	_session->locations ()->removed.connect (
		session_connection, invalidator (*this), [this] (SORREL::Location*) { follow_locations (); }, gui);
	follow_locations ();
	_jumplist.clear ();
	calculate_time_spacing ();
	update_minitimeline ();
}

// Timer and signal connections go first, so that nothing calls back into the widget while the base
// class lets go of the session. The menu is deleted too, and the next context click builds a new
// one with the span of the session then in use.
void
MiniTimeline::session_going_away ()
{
	super_rapid_connection.disconnect ();
	session_connection.drop_connections ();
	location_connections.drop_connections ();
	SessionHandlePtr::session_going_away ();
	_jumplist.clear ();
	delete _minitl_context_menu;
	_minitl_context_menu = 0;
}

// Reconnects to each location from scratch. Dropping the whole list first means that a location
// present before and after an addition or removal ends up connected once, and a removed one is not
// connected again.
void
MiniTimeline::follow_locations ()
{
	location_connections.drop_connections ();
	if (_session) {
		Kiln::EventLoop* gui = Guikit::UI::instance ();
		for (SORREL::Location* l : _session->locations ()->list ()) {
			l->changed.connect (
				location_connections, invalidator (*this), [this] () { update_minitimeline (); }, gui);
			l->name_changed.connect (
				location_connections, invalidator (*this), [this] () { update_minitimeline (); }, gui);
		}
	}
	update_minitimeline ();
}

void
MiniTimeline::update_minitimeline ()
{
	queue_draw ();
}

void
MiniTimeline::parameter_changed (std::string const& key)
{
	if (key == "minitimeline-span") {
		calculate_time_spacing ();
		update_minitimeline ();
	}
}

// Setting the span already in use does nothing. Otherwise the scale is recomputed here at once,
// without relying on the session's change signal to come back through parameter_changed().
void
MiniTimeline::set_span (int64_t seconds)
{
	if (!_session || _session->config.get_minitimeline_span () == seconds) {
		return;
	}
	_session->config.set_minitimeline_span (seconds);
	calculate_time_spacing ();
	update_minitimeline ();
}

void
MiniTimeline::set_colors ()
{
	_phead_color = color ("play head");
	queue_draw ();
}

// A new font or resolution changes the label size. The resize request leads to on_size_allocate(),
// where the spacing is worked out from the new width; an unrealized widget needs no such request.
void
MiniTimeline::on_name_changed ()
{
	set_colors ();
	calculate_time_width ();
	if (get_realized ()) {
		queue_resize ();
	}
}

void
MiniTimeline::on_style_changed (Glib::RefPtr<Gtk::Style> const& old)
{
	CairoWidget::on_style_changed (old);
	set_colors ();
	calculate_time_width ();
}

void
MiniTimeline::on_size_request (Gtk::Requisition* r)
{
	r->width = std::max (r->width, 1);
	r->height = std::max (r->height, 20);
}

void
MiniTimeline::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	calculate_time_spacing ();
}

// Measures the widest expected label of the current clock mode. The mode indexes sizing_texts, so
// a value outside 0 to 4 must not reach the lookup; in that case whatever text the layout holds is
// measured instead.
void
MiniTimeline::calculate_time_width ()
{
	if (_clock_mode >= 0 && _clock_mode < 5) {
		_layout->set_text (sizing_texts[_clock_mode]);
	}
	_layout->get_pixel_size (_time_width, _time_height);
}

// Derives the values that render() and the click handler use to convert between samples and
// pixels. It needs a measured _time_width and a session; _n_labels at 0 tells render() to draw
// nothing.
void
MiniTimeline::calculate_time_spacing ()
{
	int const width = get_width ();
	// The factor leaves a gap of 15% of a label's width. For example, a width of 400 and labels of
	// 80 give 400 / 92, so 4 labels.
	_n_labels = _time_width > 0 ? (int) floor (width / (_time_width * 1.15)) : 0;
	if (_n_labels == 0 || !_session) {
		return;
	}
	int64_t const span = _session->config.get_minitimeline_span ();
	int64_t const rate = _session->nominal_sample_rate ();
	/* a span under two seconds shows nothing: there is no label step */
	if (span / 2 <= 0) {
		_n_labels = 0;
		return;
	}
	_time_span_samples = (span / 2) * rate;
	// The step is rounded up to whole seconds, so labels fall on full seconds and do not crowd.
	// With a span of 60 and 4 labels it is 15 seconds; with 7 labels, 60 / 7 becomes 9 seconds.
	_time_granularity = (int64_t) (ceil ((span / 2) * 2.0 / _n_labels) * rate);
	_px_per_sample = width / (_time_span_samples * 2.0);
}

// Leaves the formatted time in the shared layout, where the caller measures and shows it. It uses
// _session unchecked, so it may be called only when there is one.
void
MiniTimeline::format_time (samplepos_t when)
{
	char buf[32];
	switch (_clock_mode) {
	case AudioClock::Timecode: {
		Timecode::Time tc;
		_session->timecode ().timecode_time (when, tc);
		// The first character of the formatted time is cut off, here and in the MinSec case, so
		// the strings must not be empty.
		_layout->set_text (Timecode::timecode_format_time (tc).substr (1));
		break;
	}
	case AudioClock::BBT: {
		SORREL::BBT_Time const b = _session->tempo_map ().bbt_at_sample (when);
		snprintf (buf, sizeof (buf), "%03u|%02u|%04u", b.bars, b.beats, b.ticks);
		_layout->set_text (buf);
		break;
	}
	case AudioClock::MinSec:
		AudioClock::print_minsec (when, buf, sizeof (buf), _session->sample_rate ());
		_layout->set_text (std::string (buf).substr (1));
		break;
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), "%.1f", (float) when / (float) _session->sample_rate ());
		_layout->set_text (buf);
		break;
	default:
		snprintf (buf, sizeof (buf), "%lld", (long long) when);
		_layout->set_text (buf);
		break;
	}
}

// Redraws only when the picture would differ. Nothing happens without a session, with the engine
// stopped or while the widget is unmapped, and the stored position then stays as it was.
void
MiniTimeline::super_rapid_update ()
{
	if (!_session || !SORREL::AudioEngine::instance ()->running () || !get_mapped ()) {
		return;
	}
	/* the playhead is where the transport is heard */
	samplepos_t const pos = _session->transport ().audible_sample ();
	MainClock* pc = ApplicationHooks::instance () ? ApplicationHooks::instance ()->primary_clock_ptr () : 0;
	int const mode = pc ? (int) pc->mode () : 0;
	bool change = false;
	// The position is stored only together with a redraw, so small moves add up until they reach
	// one pixel. At 400 pixels for 60 seconds and 48000 samples per second, a pixel is 7200
	// samples, or 0.15 seconds. In BBT mode each tick redraws, whatever the distance.
	if (mode != _clock_mode) {
		_clock_mode = mode;
		calculate_time_width ();
		change = true;
	} else if (fabs ((_last_update_sample - pos) * _px_per_sample) >= 1.0 || _clock_mode == AudioClock::BBT) {
		change = true;
	}
	if (change) {
		_last_update_sample = pos;
		update_minitimeline ();
	}
}

// Fills the gap between two labels. A gap of one pixel or less, or a negative one where labels
// touch, draws nothing.
void
MiniTimeline::draw_dots (Cairo::RefPtr<Cairo::Context> const& cr, int left, int right, int y, uint32_t c)
{
	if (left + 1 >= right) {
		return;
	}
	cr->move_to (left + .5, y + .5);
	cr->line_to (right - .5, y + .5);
	source (cr, c, 0.3);
	// Dashes of length zero with round caps come out as dots as wide as the line. The dash has to
	// be unset afterwards, or later strokes on this context would be dotted too.
	std::vector<double> dashes = { 0, 1 };
	cr->set_dash (dashes, 1);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->set_line_width (1.0);
	cr->stroke ();
	cr->unset_dash ();
}

// Draws a flag with its point at x0 and its label to the right, going no further than x1, and
// returns the label's right end for the jump zone. prelit is raised when the pointer is over the
// flag, and never cleared here, so the caller passes it in as false.
int
MiniTimeline::draw_mark (Cairo::RefPtr<Cairo::Context> const& cr, int x0, int x1, std::string const& label,
			 bool& prelit)
{
	int const h = _marker_height;
	int const a = (h - 1) / 4;
	double const dy = h * .4;

	int tw, th;
	_layout->set_text (label);
	_layout->get_pixel_size (tw, th);
	// The label is cut at x1 when the next mark is close. If x1 lies left of x0 there is no label
	// box at all, only the flag, and the returned end can be smaller than x0.
	int const rw = std::min (x0 + a + tw + 2, x1);

	if (_pointer_y >= 0 && _pointer_y <= h + 3 && _pointer_x >= x0 - a && _pointer_x <= rw) {
		prelit = true;
	}
	uint32_t const c = color (prelit ? "entered marker" : "location marker");

	if (x0 <= rw) {
		cr->rectangle (x0, 3, rw - x0, h);
		source (cr, c, 0.5);
		cr->fill_preserve ();
		// The clip keeps a long name inside its box; the save and restore around it stop it from
		// cutting off the flag drawn next.
		cr->save ();
		cr->clip ();
		cr->move_to (x0 + a, (h - th) / 2 + 3);
		cr->set_source_rgb (0, 0, 0);
		pango_cairo_show_layout (cr->cobj (), _layout->gobj ());
		cr->restore ();
	}

	cr->move_to (x0 - .5, 3.5);
	cr->rel_line_to (-a, 0);
	cr->rel_line_to (0, dy);
	cr->line_to (x0 - .5, 3.5 + h);
	cr->line_to (x0 - .5 + a, 3.5 + dy);
	cr->rel_line_to (0, -dy);
	cr->close_path ();
	source (cr, c, 1.0);
	cr->set_line_width (1.0);
	cr->stroke_preserve ();
	cr->fill ();
	return rw;
}

// Draws an arrow at the left or right edge, with the label if it fits whole and alone if not. The
// result is the inner end of what was drawn. If not even the arrow fits, it is the outer edge
// unchanged, which the caller reads as nothing drawn.
int
MiniTimeline::draw_edge (Cairo::RefPtr<Cairo::Context> const& cr, int x0, int x1, bool left, std::string const& label,
			 bool& prelit)
{
	int const h = _marker_height;
	int const a = (h - 1) / 4;
	int const d = 2 * a;
	int tw, th;
	_layout->set_text (label);
	_layout->get_pixel_size (tw, th);

	bool with_label;
	if (left) {
		with_label = x0 + d + tw + 2 < x1;
		x1 = with_label ? x0 + d + tw + 2 : std::min (x0 + d, x1);
	} else {
		with_label = x1 - d - tw - 2 > x0;
		x0 = with_label ? x1 - d - tw - 2 : std::max (x1 - d, x0);
	}
	if (x1 - x0 < d) {
		return left ? x0 : x1;
	}

	if (_pointer_y >= 0 && _pointer_y <= h + 3 && _pointer_x >= x0 && _pointer_x <= x1) {
		prelit = true;
	}
	uint32_t const c = color (prelit ? "entered marker" : "location marker");

	if (with_label) {
		int const bx = left ? x0 + d : x1 - 2 - tw - d;
		cr->rectangle (bx, 3, tw + 2, h);
		source (cr, c, 0.5);
		cr->fill_preserve ();
		cr->save ();
		cr->clip ();
		cr->move_to (bx + 1, (h - th) / 2 + 3);
		cr->set_source_rgb (0, 0, 0);
		pango_cairo_show_layout (cr->cobj (), _layout->gobj ());
		cr->restore ();
	}

	// The tip points out of the strip and the base lies d pixels further in, so the same three
	// points serve both sides with only the sign changed.
	double const tip_y = rint (h / 2.0) + 2.5;
	double const tip_x = (left ? x0 : x1) - .5;
	double const base_x = left ? tip_x + d : tip_x - d;
	cr->move_to (tip_x, tip_y);
	cr->line_to (base_x, tip_y - h * .4);
	cr->line_to (base_x, tip_y + h * .4);
	cr->close_path ();
	source (cr, c, 1.0);
	cr->set_line_width (1.0);
	cr->stroke_preserve ();
	cr->fill ();
	return left ? x1 : x0;
}

void
MiniTimeline::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	if (_n_labels == 0) {
		return;
	}
	int const width = get_width ();
	int const height = get_height ();
	double const center = width * .5;

	// Everything is drawn into a group and painted in one go. The group also confines the clip set
	// below: popping it brings back the earlier graphics state.
	cr->push_group ();
	Guikit::rounded_rectangle (cr, 0, 0, width, height, 4);
	source (cr, color ("ruler base"), 1.0);
	cr->fill ();
	Guikit::rounded_rectangle (cr, 3, 3, width - 6, height - 6, 4);
	cr->clip ();

	// Without a session only the background is painted. This return must come before the label
	// code, which divides by _time_granularity and formats times through the session.
	if (!_session) {
		cr->pop_group_to_source ();
		cr->paint ();
		return;
	}

	samplepos_t const p = _last_update_sample;
	double const px = _px_per_sample;
	uint32_t const text = color ("ruler text");

	/* time labels along the bottom, dotted between */
	samplepos_t const first =
		(samplepos_t) floor (std::max<samplepos_t> (p - _time_span_samples, 0) / (double) _time_granularity) *
		_time_granularity;
	int const dot_y = (int) (height - 3 - _time_height * .5);
	// Dots start at the first label's time, not at the widget's edge, so near the start of the
	// timeline the area before sample 0 stays empty.
	int prev_end = (int) (center + (first - p) * px);
	// Two extra labels cover the partly visible ones at both ends. With the playhead at 100 s, a
	// half span of 30 s and a step of 15 s, the first label is at 60 s and six labels reach 135 s,
	// past the right edge at 130 s.
	for (int i = 0; i < _n_labels + 2; ++i) {
		samplepos_t const t = first + i * _time_granularity;
		format_time (t);
		int tw, th;
		_layout->get_pixel_size (tw, th);
		int const x = (int) (center + (t - p) * px - tw * .5);
		draw_dots (cr, prev_end, x, dot_y, text);
		cr->move_to (x, height - 3 - _time_height);
		source (cr, text, 1.0);
		pango_cairo_show_layout (cr->cobj (), _layout->gobj ());
		prev_end = x + tw;
	}
	draw_dots (cr, prev_end, width, dot_y, text);

	/* the mark lane along the top */
	int tw, th;
	// A fixed text sets the lane's height, so it does not vary with the names of the marks. The
	// click and motion handlers use the same height.
	_layout->set_text ("Marker@");
	_layout->get_pixel_size (tw, th);
	_marker_height = th + 2;
	int const a = (_marker_height - 1) / 4;
	// Both limits are widened by the flag's half width a, converted to samples, so that a mark
	// just outside the span is still drawn while part of its flag shows.
	samplepos_t const lower = (samplepos_t) (std::max<samplepos_t> (p - _time_span_samples, 0) - a / px);
	samplepos_t const upper = (samplepos_t) (p + _time_span_samples + a / px);

	std::vector<LocationMarker> marks;
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_session_range ()) {
			marks.push_back ({ _ ("start"), l->start () });
			marks.push_back ({ _ ("end"), l->end () });
		} else if (l->is_mark () && l->name ().compare (0, 4, "xrun") != 0) {
			marks.push_back ({ l->name (), l->start () });
		}
	}
	// The loop below depends on this order: it limits each label by the following mark, keeps the
	// last mark before the window and stops at the first one after it.
	std::sort (marks.begin (), marks.end (),
		   [] (LocationMarker const& x, LocationMarker const& y) { return x.position < y.position; });

	_jumplist.clear ();
	// Both pointers refer to elements of marks, so the vector must not change from here on.
	LocationMarker const* prev = 0;
	LocationMarker const* beyond = 0;
	int lmin = 0;
	int mr = (int) (center + a);
	for (size_t i = 0; i < marks.size (); ++i) {
		samplepos_t const m = marks[i].position;
		bool const has_next = i + 1 < marks.size ();
		// The furthest this mark's label may reach: one pixel short of the next flag's left side.
		// A mark at the same position as its successor gets an empty zone, and the later one takes
		// the clicks.
		double const xn = has_next ? floor ((marks[i + 1].position - p) * px + center) - a - 1 : 0;
		if (m < lower) {
			prev = &marks[i];
			// Remembers how far right the left arrow may extend: up to the next mark, or to just
			// before the playhead if this is the last one.
			lmin = has_next ? (int) xn : (int) (center - a);
			continue;
		}
		if (m > upper) {
			beyond = &marks[i];
			break;
		}
		int const x = (int) floor ((m - p) * px + center);
		bool prelit = false;
		int const right = draw_mark (cr, x, has_next ? (int) xn : width, marks[i].label, prelit);
		_jumplist.push_back ({ x - a, right, m, prelit });
		mr = std::max (mr, right);
	}
	// The test leaves at least the arrow's own width. With a at 4, an lmin of 16 gives draw_edge()
	// the range 4 to 12, exactly the 8 pixels it needs.
	if (prev && lmin > 3 * a + 3) {
		bool prelit = false;
		int const x = draw_edge (cr, 4, lmin - a, true, prev->label, prelit);
		if (x != 4) {
			_jumplist.push_back ({ 4, x, prev->position, prelit });
			mr = std::max (mr, x);
		}
	}
	// mr is the right end of everything drawn so far and starts just past the playhead, so this
	// arrow and its label cover neither the playhead nor another mark.
	if (beyond && mr + 3 < width - 3 * a) {
		bool prelit = false;
		int const x = draw_edge (cr, mr, width - 3, false, beyond->label, prelit);
		if (x != width - 3) {
			_jumplist.push_back ({ x, width - 3, beyond->position, prelit });
		}
	}

	/* the playhead */
	double const xc = (int) (width * 0.5f) - .5;
	cr->set_line_width (1.0);
	Guikit::set_source_rgb_a (cr, _phead_color, 1.0);
	cr->move_to (xc, 0);
	cr->line_to (xc, height);
	cr->stroke ();
	cr->move_to (xc - 3, height);
	cr->line_to (xc, height - 4);
	cr->line_to (xc + 3, height);
	cr->close_path ();
	cr->fill ();

	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		/* a faint gloss over the upper half */
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, height);
		g->add_color_stop_rgba (0, 1, 1, 1, 0.12);
		g->add_color_stop_rgba (0.5, 1, 1, 1, 0.02);
		g->add_color_stop_rgba (0.5, 1, 1, 1, 0);
		cr->rectangle (0, 0, width, height);
		cr->set_source (g);
		cr->fill ();
	}

	cr->pop_group_to_source ();
	cr->paint ();
}

void
MiniTimeline::locate (samplepos_t where)
{
	_session->transport ().request_locate (std::max<samplepos_t> (0, where), SORREL::RollIfAppropriate,
					       SORREL::TRS_UI);
}

// Builds the menu anew, replacing an earlier one. Its items are managed and belong to the menu.
void
MiniTimeline::build_minitl_context_menu ()
{
	using namespace Gtk;
	delete _minitl_context_menu;
	_minitl_context_menu = new Menu;
	RadioMenuItem::Group g;
	struct Span {
		const char* label;
		int64_t seconds;
	};
	Span const spans[] = { { N_ ("30 sec"), 30 },  { N_ ("1 min"), 60 },    { N_ ("2 mins"), 120 },
			       { N_ ("5 mins"), 300 }, { N_ ("10 mins"), 600 }, { N_ ("20 mins"), 1200 } };
	int64_t const current = _session ? _session->config.get_minitimeline_span () : 0;
	for (Span const& s : spans) {
		RadioMenuItem* i = manage (new RadioMenuItem (g, _ (s.label)));
		if (s.seconds == current) {
			i->set_active (true);
		}
		int64_t const secs = s.seconds;
		i->signal_activate ().connect ([this, i, secs] () {
			// In a radio group the item being turned off is activated as well, so only the one now
			// active may set the span.
			if (i->get_active ()) {
				set_span (secs);
			}
		});
		_minitl_context_menu->append (*i);
	}
	_minitl_context_menu->show_all ();
}

bool
MiniTimeline::on_button_press_event (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev) && _session) {
		if (!_minitl_context_menu) {
			build_minitl_context_menu ();
		}
		_minitl_context_menu->popup (ev->button, ev->time);
	}
	return true;
}

// Locating happens on release and is refused while recording. A release outside the widget, which
// arrives after a press inside, cancels the click. Marks come before times in the top lane; a miss
// there falls through to the time under the pointer.
bool
MiniTimeline::on_button_release_event (GdkEventButton* ev)
{
	if (!_session || _session->record ().actively_recording ()) {
		return true;
	}
	if (ev->x < 0 || ev->y < 0 || ev->x > get_width () || ev->y > get_height ()) {
		return true;
	}
	if (ev->y <= _marker_height + 3) {
		for (JumpZone const& z : _jumplist) {
			if (z.left <= ev->x && ev->x <= z.right) {
				locate (z.position);
				return true;
			}
		}
	}
	if (ev->button == 1) {
		if (_px_per_sample > 0) {
			// The inverse of the drawing formula, based on the painted position. In a strip 400
			// wide showing 60 seconds, a click at x 300 lands 15 seconds after the playhead shown.
			locate ((samplepos_t) ((ev->x - get_width () * .5) / _px_per_sample + _last_update_sample));
		}
	}
	return true;
}

bool
MiniTimeline::on_scroll_event (GdkEventScroll* ev)
{
	if (!_session || _session->record ().actively_recording ()) {
		return true;
	}
	// A notch is a sixtieth of the span in seconds: 1 second for a span of 60, 20 seconds for
	// 1200. The fine modifier replaces this with a fixed 0.5 seconds, and the extra-fine one,
	// tested only together with it, with 0.1.
	double step = _session->config.get_minitimeline_span () * (1.0 / 60.0);
	if (Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::GainFineScaleModifier)) {
		step = Guikit::Keyboard::modifier_state_contains (ev->state,
								  Guikit::Keyboard::GainExtraFineScaleModifier)
			       ? 0.1
			       : 0.5;
	}
	double const d = step * _session->nominal_sample_rate ();
	// Jumps start from the current audible position, not from the painted one, which may lag by up
	// to a pixel.
	samplepos_t const at = _session->transport ().audible_sample ();
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		locate ((samplepos_t) (at + d));
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		locate (std::max<samplepos_t> (0, (samplepos_t) (at - d)));
		break;
	default:
		break;
	}
	return true;
}

// Stores the pointer for the hit tests in render() and redraws only if a zone's highlight is out
// of date. One such zone is enough, as a redraw settles them all.
bool
MiniTimeline::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_session || _session->record ().actively_recording ()) {
		return true;
	}
	_pointer_x = (int) ev->x;
	_pointer_y = (int) ev->y;
	for (JumpZone const& z : _jumplist) {
		bool const inside = z.left < _pointer_x && _pointer_x < z.right && _pointer_y <= _marker_height + 3;
		if (inside != z.prelit) {
			update_minitimeline ();
			break;
		}
	}
	return true;
}

bool
MiniTimeline::on_leave_notify_event (GdkEventCrossing* ev)
{
	CairoWidget::on_leave_notify_event (ev);
	// Negative coordinates fail the hit tests in draw_mark() and draw_edge(), so the next drawing
	// highlights nothing.
	_pointer_x = _pointer_y = -1;
	for (JumpZone const& z : _jumplist) {
		if (z.prelit) {
			update_minitimeline ();
			break;
		}
	}
	return true;
}
