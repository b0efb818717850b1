/* The time bars: the rulers (timecode, samples, minutes:seconds,
 * bars:beats) and the marker, tempo, meter and video bars, with their
 * labels, and the layout that stacks the bars that show from the top in a
 * fixed order. */
#include "editor/time_bars.h"

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "sorrel/session.h"
#include "sorrel/session_timecode.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/ruler.h"
#include "tableau/scroll_group.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_canvas_events.h"
#include "editor/editor_grid.h"
#include "editor/editor_ruler_bars.h"
#include "editor/marker_display.h"
#include "editor/ops/ruler_marks.h"
#include "editor/ops/rulers.h"
#include "editor/tempo_curve.h"
#include "lanes/marker.h"
#include "video/video_timeline.h"

using namespace Editing;
using namespace EditorRulers;
using namespace SorrelCanvas;

/* the marks of a ruler, from the editor's scales */
class TimeBars::Metric : public Ruler::Metric
{
public:
	// A plain function pointer, so this one class serves all four rulers; each instance differs
	// only in the scale function it is given.
	typedef void (*Marks) (EditorContext&, std::vector<Ruler::Mark>&, double lower, double upper, int maxchars);

	Metric (EditorContext& e, Marks m)
		: _editor (e)
		, _marks (m)
	{
		// Zero until a scale is worked out; ruler_units_per_pixel() hands out a reference to this
		// field so that it can be written from outside the class.
		units_per_pixel = 0;
	}
	// Const only for the metric itself: the scale function still gets the editor as a non-const
	// reference.
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int maxchars) const
	{
		_marks (_editor, marks, lower, upper, maxchars);
	}

private:
	EditorContext& _editor;
	Marks _marks;
};

namespace {

// True if the toggle action of that name in the "Rulers" group is active. An action that isn't
// found counts as not shown, so its bar stays hidden.
bool
shown (char const* action)
{
	Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Rulers", action, false);
	return a && a->get_active ();
}

/* the editor's own handler, which takes the rulers' events too */
EditorCanvasEvents&
events_of (Editor& e)
{
	// An unchecked downcast: the object behind canvas_events() must really be an
	// EditorCanvasEvents, or the handlers bound through it are undefined behaviour.
	return static_cast<EditorCanvasEvents&> (e.canvas_events ());
}

} // namespace

TimeBars::TimeBars (Editor* e)
	: EditorComponent (e)
	, _minsec_label (_ ("Mins:Secs"))
	, _bbt_label (_ ("Bars:Beats"))
	, _timecode_label (_ ("Timecode"))
	, _samples_label (_ ("Samples"))
	, _tempo_label (_ ("Tempo"))
	, _meter_label (_ ("Meter"))
	, _mark_label (_ ("Location Markers"))
	, _range_mark_label (_ ("Range Markers"))
	, _transport_mark_label (_ ("Loop/Punch Ranges"))
	, _cd_mark_label (_ ("CD Markers"))
	, _videotl_label (_ ("Video Timeline"))
{
	// The ten labels below are one bar high. The video label is set up apart because its row is
	// _videotl_bar_height bars high.
	double const H = Editor::timebar_height;
	for (Gtk::Label* l :
	     { &_bbt_label, &_minsec_label, &_timecode_label, &_samples_label, &_tempo_label, &_meter_label,
	       &_mark_label, &_cd_mark_label, &_range_mark_label, &_transport_mark_label }) {
		setup_ruler_label (*l, H);
	}
	setup_ruler_label (_videotl_label, H * _videotl_bar_height);
}

// Defined here, where Metric is a complete type, so that the smart pointers holding the metrics
// can delete them.
TimeBars::~TimeBars () {}

void
TimeBars::setup_ruler_label (Gtk::Label& l, double height)
{
	l.set_name ("EditorRulerLabel");
	l.set_size_request (-1, (int) height);
	l.set_alignment (1.0, 0.5);
	l.set_padding (5, 0);
	// Labels start hidden, and set_no_show_all() keeps a show_all() on a parent from revealing
	// them. That leaves update_visibility() to decide which ones appear.
	l.hide ();
	l.set_no_show_all ();
}

// Creates the group that holds everything, one subgroup per bar, then the backgrounds and drag
// rectangles inside them. It must run before initialize_rulers(), which puts the rulers in
// _time_bars_group, and before set_colors(), which uses the rectangles without a null check.
void
TimeBars::build_bars (Container* parent)
{
	double const H = Editor::timebar_height;

	_time_bars_group = new Container (parent);
	_time_bars_group->set_name ("time bars");
	struct {
		// The address of the member to fill, so the loop can store each new container in its own
		// field.
		Container** g;
		char const* name;
		// Only a starting place: update_visibility() later moves the shown groups to their stacked
		// positions. With a bar height of 15 the meter group starts at 5 * 15 + 1 = 76.
		double y;
	} const groups[] = {
		{ &_cd_marker_group, "cd marker group", 0 },
		{ &_videotl_group, "videotl group", 0 },
		{ &_marker_group, "marker group", H + 1 },
		{ &_transport_marker_group, "transport marker group", 2 * H + 1 },
		{ &_range_marker_group, "range marker group", 3 * H + 1 },
		{ &_tempo_group, "tempo group", 4 * H + 1 },
		{ &_meter_group, "meter group", 5 * H + 1 },
	};
	for (auto const& g : groups) {
		*g.g = new Container (_time_bars_group);
		(*g.g)->set_name (g.name);
		(*g.g)->set_position (Duple (0, g.y));
	}

	typedef bool (EditorCanvasEvents::*BarHandler) (GdkEvent*, Item*);
	struct {
		Rectangle** r;
		Container* g;
		char const* name;
		// A member function pointer taking the event and the item. The connect call binds the bar
		// itself as the second argument, so the signal supplies only the event.
		BarHandler handler;
	} const bars[] = {
		{ &_meter_bar, _meter_group, "meter Bar", &EditorCanvasEvents::canvas_meter_bar_event },
		{ &_tempo_bar, _tempo_group, "Tempo  Bar", &EditorCanvasEvents::canvas_tempo_bar_event },
		{ &_range_marker_bar, _range_marker_group, "Range Marker Bar",
		  &EditorCanvasEvents::canvas_range_marker_bar_event },
		{ &_transport_marker_bar, _transport_marker_group, "transport Marker Bar",
		  &EditorCanvasEvents::canvas_transport_marker_bar_event },
		{ &_marker_bar, _marker_group, "Marker Bar", &EditorCanvasEvents::canvas_marker_bar_event },
		{ &_cd_marker_bar, _cd_marker_group, "CD Marker Bar", &EditorCanvasEvents::canvas_cd_marker_bar_event },
	};
	// The backgrounds are COORD_MAX wide, so a bar takes clicks and shows its colour however far
	// the canvas is scrolled.
	for (auto const& b : bars) {
		*b.r = new Rectangle (b.g, Rect (0.0, 0.0, COORD_MAX, H));
		(*b.r)->set_name (b.name);
		(*b.r)->set_outline_what (Rectangle::BOTTOM);
		(*b.r)->Event.connect (sigc::bind (sigc::mem_fun (events_of (*_editor), b.handler), *b.r));
	}
	/* the video bar has no background: its group takes the events */
	_videotl_group->Event.connect (sigc::bind (
		sigc::mem_fun (events_of (*_editor), &EditorCanvasEvents::canvas_videotl_bar_event), _videotl_group));

	struct {
		Rectangle** r;
		Container* g;
		char const* name;
	} const drags[] = {
		{ &_cd_marker_drag_rect, _cd_marker_group, "cd marker drag" },
		{ &_range_drag_rect, _range_marker_group, "range drag" },
		{ &_transport_drag_rect, _transport_marker_group, "transport drag" },
	};
	// The width of 100 is never seen as it stands, since the rectangles are hidden at once.
	for (auto const& d : drags) {
		*d.r = new Rectangle (d.g, Rect (0.0, 0.0, 100, H));
		(*d.r)->set_name (d.name);
		(*d.r)->set_outline (false);
		(*d.r)->hide ();
	}
}

// Makes the metrics and rulers, then fills the label column and asks for a first layout. The
// metrics come first because the table below copies their raw pointers and the loop dereferences
// them.
void
TimeBars::initialize_rulers ()
{
	double const timebar_height = Editor::timebar_height;
	_timecode_metric.reset (new Metric (*_editor, &metric_get_timecode));
	_samples_metric.reset (new Metric (*_editor, &metric_get_samples));
	_minsec_metric.reset (new Metric (*_editor, &metric_get_minsec));
	_bbt_metric.reset (new Metric (*_editor, &metric_get_bbt));
	SorrelMarker::setup_sizes (timebar_height);
	TempoCurve::setup_sizes (timebar_height);
	_editor->markers ().read_location_colors ();

	Pango::FontDescription const font = UIConfiguration::instance ().get_SmallerFont ();
	Rect const r (0, 0, COORD_MAX, timebar_height);
	struct {
		Ruler** ruler;
		Ruler::Metric* metric;
		char const* name;
		ItemType type;
	} const rulers[] = {
		{ &timecode_ruler, _timecode_metric.get (), "timecode ruler", TimecodeRulerItem },
		{ &samples_ruler, _samples_metric.get (), "samples ruler", SamplesRulerItem },
		{ &minsec_ruler, _minsec_metric.get (), "minsec ruler", MinsecRulerItem },
		{ &bbt_ruler, _bbt_metric.get (), "bbt ruler", BBTRulerItem },
	};
	for (auto const& x : rulers) {
		*x.ruler = new Ruler (_time_bars_group, *x.metric, r);
		(*x.ruler)->set_font_description (font);
		(*x.ruler)->set_name (x.name);
		(*x.ruler)->set_fill_color (UIConfiguration::instance ().color ("ruler base"));
		(*x.ruler)->set_mark_color (UIConfiguration::instance ().color ("ruler text"));
		(*x.ruler)->set_outline_color (UIConfiguration::instance ().color ("ruler text"));
		(*x.ruler)->set_outline_what (Rectangle::BOTTOM);
		(*x.ruler)->Event.connect (
			sigc::bind (sigc::mem_fun (events_of (*_editor), &EditorCanvasEvents::canvas_ruler_event),
				    *x.ruler, x.type));
	}
	_ruler_state.timecode_mark_count = 0;
	_ruler_state.minsec_mark_count = 0;

	// Packed in the same order as the bars are stacked, so that each label sits beside its bar.
	// Hidden labels take no room in the box.
	for (Gtk::Label* l : ruler_labels ()) {
		_time_bars_vbox.pack_start (*l, false, false, 0);
	}
	_time_bars_event_box.signal_button_release_event ().connect (
		[this] (GdkEventButton* ev) { return ruler_label_button_release (*_editor, ev); });
	_editor->update_ruler_visibility ();
}

// The one order for labels, from top to bottom. update_visibility() pairs these by index with its
// items and with the table of actions, so a change here must be made in all three.
std::vector<Gtk::Label*>
TimeBars::ruler_labels ()
{
	return { &_minsec_label,  &_timecode_label, &_samples_label,    &_bbt_label,
		 &_meter_label,   &_tempo_label,    &_range_mark_label, &_transport_mark_label,
		 &_cd_mark_label, &_mark_label,     &_videotl_label };
}

// Stacks the bars that are switched on from the top without gaps, sizes the label column to match
// and moves the lanes below. Returns false, with nothing touched, while layout is suppressed. With
// a bar height of 15, only minsec, bbt and a video bar of height 4 shown, they sit at 0, 15 and
// 30, and n ends at 6, making 90 pixels.
bool
TimeBars::update_visibility ()
{
	if (_ruler_layout_suppressed) {
		return false;
	}
	double const timebar_height = Editor::timebar_height;
	std::vector<Gtk::Label*> const labels = ruler_labels ();
	Item* const items[] = { minsec_ruler,     timecode_ruler, samples_ruler,       bbt_ruler,
				_meter_group,     _tempo_group,   _range_marker_group, _transport_marker_group,
				_cd_marker_group, _marker_group,  _videotl_group };
	// The loop below skips the label of an item that doesn't exist, so the labels from index 4 on,
	// after the four rulers, are hidden beforehand.
	for (size_t i = 4; i < labels.size (); ++i) {
		labels[i]->hide ();
	}
	double y = 0;
	double n = 0;
	for (size_t i = 0; i < 11; ++i) {
		Item* item = items[i];
		// An item not yet created takes no height, and the bars after it close up.
		if (!item) {
			continue;
		}
		if (shown (bars[i].action)) {
			if (item->position ().y != y) {
				// move() takes an offset, not a place: a group at 76 that belongs at 60 is moved
				// by -16.
				item->move (Duple (0, y - item->position ().y));
			}
			item->show ();
			labels[i]->show ();
			// Index 10 is the video bar, the one row whose height is a multiple of the bar height.
			// n counts rows in bar heights, y is the same sum in pixels.
			double const h = i == 10 ? _videotl_bar_height : 1;
			n += h;
			y += h * timebar_height;
			if (i == 10) {
				_editor->queue_visual_videotimeline_update ();
			}
		} else {
			item->hide ();
			labels[i]->hide ();
		}
		// Index 8 is the CD marker group. Its markers are refreshed once its own visibility is
		// settled, whether it was shown or hidden.
		if (i == 8) {
			_editor->markers ().update_cd_marker_display ();
		}
	}
	_time_bars_vbox.set_size_request (-1, (int) (n * timebar_height));
	/* the lane headers level with the lanes */
	_time_bars_event_box.set_size_request (-1, (int) (n * timebar_height));
	// Sets an absolute position, so repeated layouts don't add up; the scrolled lanes begin right
	// under the last bar.
	_editor->get_hvscroll_group ()->set_position (Duple (0, n * timebar_height));

	// The scale is computed before the fixed rulers are updated from it, and the grid is redrawn
	// last.
	compute_fixed_ruler_scale (*_editor);
	update_fixed_rulers (*_editor);
	_editor->grid ().redisplay_grid (false);
	return true;
}

RulerScales::Timebase
TimeBars::timebase () const
{
	RulerScales::Timebase tb;
	// Without a session the sample rate and timecode fields keep the defaults of Timebase; zoom
	// and canvas width are filled in either way.
	if (SORREL::Session* s = _editor->session ()) {
		tb.sample_rate = s->sample_rate ();
		tb.timecode_fps = s->timecode ().timecode_frames_per_second ();
		tb.drop = s->timecode ().timecode_drop_frames ();
	}
	tb.samples_per_pixel = (double) _editor->get_current_zoom ();
	tb.canvas_width = _editor->visible_canvas_width ();
	return tb;
}

// Needs the session to be in place already, as it is dereferenced unchecked. The tempo map
// connection goes into _ruler_connections, which session_gone() empties so that the old map stops
// calling in and handlers don't pile up over sessions.
void
TimeBars::session_set ()
{
	compute_fixed_ruler_scale (*_editor);
	restore_ruler_visibility (*_editor);
	Editor* const ed = _editor;
	// Captures the editor pointer by value, since the handler outlives this call.
	auto changed = [ed] (Kiln::PropertyChange const& pc) { ed->tempo_map_changed (pc); };
	if (Kiln::EventLoop* loop = Guikit::UI::theGtkUI) {
		_editor->session ()->tempo_map ().PropertyChanged.connect (_ruler_connections, invalidator (*_editor),
									   changed, loop);
	} else {
		_editor->session ()->tempo_map ().PropertyChanged.connect_same_thread (_ruler_connections, changed);
	}
}

void
TimeBars::session_gone ()
{
	_ruler_connections.drop_connections ();
}

Ruler*
TimeBars::ruler (ItemType t) const
{
	switch (t) {
	case TimecodeRulerItem:
		return timecode_ruler;
	case SamplesRulerItem:
		return samples_ruler;
	case MinsecRulerItem:
		return minsec_ruler;
	case BBTRulerItem:
		return bbt_ruler;
	// Types that aren't rulers give null, so callers must check the result.
	default:
		return nullptr;
	}
}

double&
TimeBars::ruler_units_per_pixel (ItemType t)
{
	switch (t) {
	case TimecodeRulerItem:
		return _timecode_metric->units_per_pixel;
	case SamplesRulerItem:
		return _samples_metric->units_per_pixel;
	case MinsecRulerItem:
		return _minsec_metric->units_per_pixel;
	// Unlike ruler(), every other type falls through to the bars:beats metric, because a reference
	// must be returned. The metrics must exist, so initialize_rulers() has to come first.
	default:
		return _bbt_metric->units_per_pixel;
	}
}

Container*
TimeBars::bar_group (ItemType t) const
{
	switch (t) {
	case MarkerBarItem:
		return _marker_group;
	case RangeMarkerBarItem:
		return _range_marker_group;
	case CdMarkerBarItem:
		return _cd_marker_group;
	case TransportMarkerBarItem:
		return _transport_marker_group;
	case TempoBarItem:
		return _tempo_group;
	case MeterBarItem:
		return _meter_group;
	// Null for the rulers and for the video bar, which has no case here.
	default:
		return 0;
	}
}

void
TimeBars::set_video_bar_height (int height)
{
	// Heights outside 2 to 8 are ignored, not clamped: asking for 9 leaves the old height. An
	// unchanged height also returns, which saves a new layout.
	if (height == _videotl_bar_height || height < 2 || height > 8) {
		return;
	}
	// Stored before the layout is asked for, because update_visibility() reads it to size the
	// video row.
	_videotl_bar_height = height;
	double const timebar_height = Editor::timebar_height;
	/* the label counts whole ruler pixels, the lane the exact height */
	_videotl_label.set_size_request (-1, height * (int) timebar_height);
	_editor->video_timeline ()->set_height ((int) (timebar_height * height));
	_editor->update_ruler_visibility ();
	_editor->queue_visual_videotimeline_update ();
}

void
TimeBars::set_colors ()
{
	UIConfiguration& c (UIConfiguration::instance ());
	for (Ruler* r : { timecode_ruler, minsec_ruler, samples_ruler, bbt_ruler }) {
		// The rulers may not have been made yet when colours are set, so a null one is skipped.
		if (r) {
			r->set_fill_color (c.color ("ruler base"));
			r->set_outline_color (c.color ("ruler text"));
		}
	}
	uint32_t const sep = c.color ("marker bar separator");
	struct {
		Rectangle* r;
		char const* name;
	} const bars[] = {
		{ _meter_bar, "meter bar" },
		{ _tempo_bar, "tempo bar" },
		{ _marker_bar, "marker bar" },
		{ _cd_marker_bar, "cd marker bar" },
		{ _range_marker_bar, "range marker bar" },
		{ _transport_marker_bar, "transport marker bar" },
	};
	for (auto const& b : bars) {
		b.r->set_fill_color (c.color_mod (b.name, "marker bar"));
		b.r->set_outline_color (sep);
	}
	struct {
		Rectangle* r;
		char const* name;
	} const drags[] = {
		{ _cd_marker_drag_rect, "range drag bar rect" },
		{ _range_drag_rect, "range drag bar rect" },
		{ _transport_drag_rect, "transport drag rect" },
	};
	for (auto const& d : drags) {
		d.r->set_fill_color (c.color (d.name));
		d.r->set_outline_color (c.color (d.name));
	}
}
