/*
 * Draws one span of time in a lane as a canvas group holding an optional frame, name strip, name
 * text and pair of trim handles. Position and duration are kept in samples, and the lane's editor
 * turns them into pixels: set_position moves the group, while a new width goes through
 * reset_width_dependent_items and a new height through set_height. Both end in the two manage_name
 * methods, which decide whether the name still fits. Frame colours depend on selection, recording
 * and dragging, so changes of those states repaint. The static name metrics are shared by all
 * items and must be set by set_constant_heights before items are built.
 */
#include "lanes/time_axis_view_item.h"

#include <algorithm>
#include <cmath>

#include <cairomm/surface.h>
#include <pangomm/layout.h>

#include "guikit/colors.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"
#include "tableau/types.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;

// The name starts 15 px in, which leaves 5 px between it and the 10 px start handle.
double const TimeAxisViewItem::NAME_X_OFFSET = 15.0;
double const TimeAxisViewItem::GRAB_HANDLE_TOP = 0.0;
double const TimeAxisViewItem::GRAB_HANDLE_WIDTH = 10.0;
Pango::FontDescription TimeAxisViewItem::NAME_FONT;
int TimeAxisViewItem::NAME_HEIGHT = 0;
double TimeAxisViewItem::NAME_Y_OFFSET = 3;
double TimeAxisViewItem::NAME_HIGHLIGHT_SIZE = 0;
double TimeAxisViewItem::NAME_HIGHLIGHT_THRESH = 0;

namespace {

void
pixel_size (std::string const& text, Pango::FontDescription const& font, int& w, int& h)
{
	// Pango needs a Cairo context to lay text out, but nothing is drawn, so one 1x1 surface is
	// kept and serves every call.
	static Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 1, 1);
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (Cairo::Context::create (s));
	l->set_font_description (font);
	l->set_text (text);
	l->get_pixel_size (w, h);
}

bool
show_name_highlight ()
{
	return UIConfiguration::instance ().get_show_name_highlight ();
}

} // namespace

// Derives the name metrics from the small font. With the name strip on and a text height of 14,
// the text sits 15 px above the item's bottom, the strip is 16 px high, and an item needs 48 px of
// height to show it. With the strip off, the text sits 3 px below the top and the threshold is 0,
// so height never hides a name. Existing items are not laid out again here.
void
TimeAxisViewItem::set_constant_heights ()
{
	NAME_FONT = UIConfiguration::instance ().get_SmallFont ();
	int w, h;
	// A capital and a descender together give the full height a name may need.
	pixel_size ("Hg", NAME_FONT, w, h);
	NAME_HEIGHT = h;
	if (show_name_highlight ()) {
		NAME_Y_OFFSET = h + 1;
		NAME_HIGHLIGHT_SIZE = h + 2;
	} else {
		NAME_Y_OFFSET = 3;
		NAME_HIGHLIGHT_SIZE = 0;
	}
	NAME_HIGHLIGHT_THRESH = NAME_HIGHLIGHT_SIZE * 3;
}

TimeAxisViewItem::TimeAxisViewItem (std::string const& name, SorrelCanvas::Item& parent, TimeAxisView& lane, double spp,
				    uint32_t base_color, SORREL::samplepos_t start, SORREL::samplecnt_t dur,
				    bool recording, bool automation, Visibility vis)
	: trackview (lane)
	, item_name (name)
	, selection_frame (0)
	, _height (1.0)
	, _recregion (recording)
	, _automation (automation)
	, _dragging (false)
	, _width (0.0)
{
	// init reads item_name, _recregion and _automation, so the initialiser list must set them
	// first. Both fit flags start true because the real width and height arrive only later,
	// through reset_width_dependent_items and set_height.
	init (&parent, spp, base_color, start, dur, vis, true, true);
}

/* a copy tracks none of the original's connections */
TimeAxisViewItem::TimeAxisViewItem (TimeAxisViewItem const& other)
	: sigc::trackable ()
	, Selectable (other)
	, Kiln::ScopedConnectionList ()
	, trackview (other.trackview)
	, item_name (other.item_name)
	, selection_frame (0)
	, _height (1.0)
	, _recregion (other._recregion)
	, _automation (other._automation)
	, _dragging (other._dragging)
	, _width (0.0)
{
	// The copy joins the same parent group and takes over the name-fit flags, but its _width and
	// _height start afresh, so it needs its own width and height calls before its name and strip
	// are laid out.
	init (other.group->parent (), other.samples_per_pixel, other.fill_color, other.position, other.duration,
	      other.visibility, other.wide_enough_for_name, other.high_enough_for_name);
}

TimeAxisViewItem::~TimeAxisViewItem ()
{
	// The group is the only canvas object deleted here; the frame, strip, text and handles were
	// all made as its children.
	delete group;
}

void
TimeAxisViewItem::init (SorrelCanvas::Item* parent, double spp, uint32_t base_color, SORREL::samplepos_t start,
			SORREL::samplecnt_t dur, Visibility vis, bool wide, bool high)
{
	group = new Container (static_cast<Container*> (parent));
	group->set_name (string_compose ("TAVI group for %1", item_name));

	fill_color = base_color;
	fill_color_name = "time axis view item base";
	samples_per_pixel = spp;
	position = start;
	duration = dur;
	visibility = vis;
	wide_enough_for_name = wide;
	high_enough_for_name = high;
	// Lock and limits are not carried over by a copy: each item starts unlocked and accepts any
	// duration from 0 to INT64_MAX until the setters narrow that.
	position_locked = false;
	_sensitive = true;
	max_duration = INT64_MAX;
	min_duration = 0;
	max_duration_active = false;
	min_duration_active = false;
	// Zero until set_name_text measures a name, which keeps manage_name_text from showing the text
	// before then.
	name_text_width = 0;

	if (duration == 0) {
		Kiln::warning << "Time Axis Item Duration == 0" << endmsg;
	}

	PublicEditor& ed (trackview.editor);
	UIConfiguration& c (UIConfiguration::instance ());

	if (visibility & FrameVisible) {
		frame = new Rectangle (group, Rect (0, 0, ed.sample_to_pixel (duration), trackview.current_height ()));
		frame->set_outline_what (Rectangle::What (Rectangle::LEFT | Rectangle::RIGHT));
		frame->show ();
		frame->set_name (string_compose ("frame for %1", item_name));
		frame->set_outline_color (c.color (_recregion ? "recording rect" : "time axis frame"));
	} else {
		frame = 0;
	}

	if (show_name_highlight () && (visibility & NameHighlightVisible)) {
		name_highlight = new Rectangle (group, Rect ());
		name_highlight->set_name (string_compose ("name highlight for %1", item_name));
		name_highlight->set_data ("timeaxisviewitem", this);
		name_highlight->set_outline_what (Rectangle::TOP);
		name_highlight->set_outline_color (0x000000ff);
	} else {
		name_highlight = 0;
	}

	if (visibility & NameTextVisible) {
		name_text = new Text (group);
		name_text->set_name (string_compose ("name text for %1", item_name));
		name_text->set_position (Duple (NAME_X_OFFSET, show_name_highlight ()
								       ? trackview.current_height () - NAME_Y_OFFSET
								       : NAME_Y_OFFSET));
		name_text->set_font_description (NAME_FONT);
		// Events over the name go to what lies beneath it, so the text does not get in the way of
		// clicks on the item.
		name_text->set_ignore_events (true);
	} else {
		name_text = 0;
	}

	// Recording and automation items get no handles. The two pointers are set or null together,
	// which is why the rest of the code tests only frame_handle_start.
	if (!_recregion && !_automation) {
		frame_handle_start = new Rectangle (
			group, Rect (0, GRAB_HANDLE_TOP, GRAB_HANDLE_WIDTH, trackview.current_height ()));
		frame_handle_start->set_name ("TAVI frame handle start");
		frame_handle_start->set_outline (false);
		frame_handle_start->set_fill (false);
		frame_handle_start->Event.connect (sigc::bind (
			sigc::mem_fun (*this, &TimeAxisViewItem::frame_handle_crossing), frame_handle_start));
		frame_handle_end = new Rectangle (
			group, Rect (0, GRAB_HANDLE_TOP, GRAB_HANDLE_WIDTH, trackview.current_height ()));
		frame_handle_end->set_name ("TAVI frame handle end");
		frame_handle_end->set_outline (false);
		frame_handle_end->set_fill (false);
		frame_handle_end->Event.connect (
			sigc::bind (sigc::mem_fun (*this, &TimeAxisViewItem::frame_handle_crossing), frame_handle_end));
	} else {
		frame_handle_start = frame_handle_end = 0;
	}

	group->Event.connect (sigc::mem_fun (*this, &TimeAxisViewItem::canvas_group_event));
	// The item is a sigc::trackable, so this slot is dropped when the item is destroyed and cannot
	// call into a dead one.
	c.ParameterChanged.connect (sigc::mem_fun (*this, &TimeAxisViewItem::parameter_changed));
}

// Returns false only when the item is locked. If delta is given, it receives the horizontal shift
// in pixels: from x 100 to x 130 it is 30. On a refusal delta is left untouched, so check the
// result before reading it.
bool
TimeAxisViewItem::set_position (SORREL::samplepos_t pos, void* src, double* delta)
{
	if (position_locked) {
		return false;
	}
	position = pos;
	double const new_x = trackview.editor.sample_to_pixel (pos);
	double const old_x = group->position ().x;
	if (delta) {
		*delta = new_x - old_x;
		// The new position is already stored, but with no shift in pixels the group stays put and
		// PositionSet is not emitted. Listeners therefore hear of visible moves, not of every
		// change in samples.
		if (*delta == 0.0) {
			return true;
		}
	} else if (new_x == old_x) {
		return true;
	}
	group->set_x_position (new_x);
	PositionSet (position, src); /* EMIT SIGNAL */
	return true;
}

bool
TimeAxisViewItem::set_duration (SORREL::samplecnt_t dur, void* src)
{
	// Both limits are inclusive. A refused duration changes nothing and emits no signal.
	if (dur > max_duration || dur < min_duration) {
		Kiln::warning << string_compose (
					 g_dngettext (GETTEXT_PACKAGE, "new duration %1 frame is out of bounds for %2",
						      "new duration of %1 samples is out of bounds for %2", dur),
					 dur, get_item_name ())
			      << endmsg;
		return false;
	}
	if (dur == 0) {
		group->hide ();
	}
	duration = dur;
	PublicEditor& ed (trackview.editor);
	// The width is the difference of the two ends in pixels, not the converted length, so the
	// right edge lands exactly where an item starting at position + dur would begin, even if the
	// conversion rounds.
	reset_width_dependent_items (ed.sample_to_pixel (position + dur) - ed.sample_to_pixel (position));
	DurationSet (duration, src); /* EMIT SIGNAL */
	return true;
}

void
TimeAxisViewItem::set_max_duration (SORREL::samplecnt_t dur, void* src)
{
	// The current duration is not checked against the new limit; the limit counts from the next
	// set_duration on.
	max_duration = dur;
	MaxDurationSet (max_duration, src); /* EMIT SIGNAL */
}

void
TimeAxisViewItem::set_min_duration (SORREL::samplecnt_t dur, void* src)
{
	min_duration = dur;
	MinDurationSet (min_duration, src); /* EMIT SIGNAL */
}

// The lock stops set_position only; set_duration still works on a locked item.
void
TimeAxisViewItem::set_position_locked (bool yn, void* src)
{
	position_locked = yn;
	if (frame_handle_start) {
		frame_handle_start->set_fill_color (0);
		frame_handle_end->set_fill_color (0);
		frame_handle_start->set_fill (false);
		frame_handle_end->set_fill (false);
	}
	PositionLockSet (position_locked, src); /* EMIT SIGNAL */
}

// The value given is only stored. Pixels come from the editor's own conversion, so the editor must
// already be at the new zoom when this is called.
void
TimeAxisViewItem::set_samples_per_pixel (double spp)
{
	samples_per_pixel = spp;
	set_position (position, this, 0);
	PublicEditor& ed (trackview.editor);
	reset_width_dependent_items (ed.sample_to_pixel (position + duration) - ed.sample_to_pixel (position));
}

void
TimeAxisViewItem::reset_width_dependent_items (double w)
{
	// The name methods read _width, so it is stored before they run.
	_width = w;
	manage_name_highlight ();
	// manage_name_highlight returns early when there is no strip, so the text has to be managed
	// here as well.
	manage_name_text ();

	if (w >= 2.0) {
		if (frame) {
			frame->set_outline (true);
			frame->set_x1 (w);
			if (selection_frame) {
				fit_selection_frame ();
			}
		}
		if (frame_handle_start) {
			// Two 10 px handles leave at least 10 px between them to grab the body. At a width of
			// 30 the end handle spans 20 to 30; below that both are hidden.
			if (w >= 30.0) {
				frame_handle_start->show ();
				Rect r = frame_handle_end->get ();
				r.x0 = w - GRAB_HANDLE_WIDTH;
				r.x1 = w;
				frame_handle_end->set (r);
				frame_handle_end->show ();
				// Raised so that siblings in the group, such as a selection frame added later, do
				// not cover them.
				frame_handle_start->raise_to_top ();
				frame_handle_end->raise_to_top ();
			} else {
				frame_handle_start->hide ();
				frame_handle_end->hide ();
			}
		}
	} else {
		if (frame) {
			frame->set_outline (false);
			// A very short item stays visible: a width of 0.3 is drawn 1 px wide, without the
			// outline that would fill it.
			frame->set_x1 (std::max (1.0, w));
		}
		if (frame_handle_start) {
			frame_handle_start->hide ();
			frame_handle_end->hide ();
		}
	}
}

// Insets the selection frame by 1 px on each side: a frame of 0, 0 to 100, 40 gives 1, 1 to 99,
// 39. Both rectangles must exist, which the callers check. The cap keeps the near edges from
// passing COORD_MAX.
void
TimeAxisViewItem::fit_selection_frame ()
{
	Rect const f = frame->get ();
	selection_frame->set (
		Rect (std::min (f.x0 + 1, COORD_MAX), std::min (f.y0 + 1, COORD_MAX), f.x1 - 1, f.y1 - 1));
}

void
TimeAxisViewItem::set_height (double h)
{
	_height = h;
	manage_name_highlight ();
	if (name_text && (visibility & NameTextVisible)) {
		// With the strip on, the text is placed from the bottom edge and must move with each new
		// height; otherwise it keeps its fixed offset from the top.
		name_text->set_y_position (show_name_highlight () ? h - NAME_Y_OFFSET : NAME_Y_OFFSET);
	}
	if (frame) {
		Rect r = frame->get ();
		r.y0 = 0;
		r.y1 = h;
		frame->set (r);
		if (frame_handle_start) {
			frame_handle_start->set_y1 (h);
			frame_handle_end->set_y1 (h);
		}
		if (selection_frame) {
			fit_selection_frame ();
		}
	}
}

// Shows the strip along the bottom edge when the item is big enough: at a height of 60 and a strip
// of 16 it spans y 44 to 60. Without a strip the fit flags keep their initial values, and the name
// is limited by width alone.
void
TimeAxisViewItem::manage_name_highlight ()
{
	if (!name_highlight) {
		return;
	}
	high_enough_for_name = _height >= NAME_HIGHLIGHT_THRESH;
	wide_enough_for_name = _width >= 2.0;
	if (high_enough_for_name && wide_enough_for_name) {
		name_highlight->show ();
		name_highlight->set (Rect (0.0, _height - NAME_HIGHLIGHT_SIZE, _width - 2.0, _height));
	} else {
		name_highlight->hide ();
	}
	manage_name_text ();
}

void
TimeAxisViewItem::manage_name_text ()
{
	if (!name_text) {
		return;
	}
	if ((visibility & NameTextVisible) && wide_enough_for_name && high_enough_for_name) {
		// The text is clipped to what remains right of its offset: a 72 px name in a 60 px item
		// gets 45 px. At a width of 15 or less nothing remains and the name is hidden.
		int const n = (int) std::min ((double) name_text_width, _width - NAME_X_OFFSET);
		if (n > 0) {
			name_text->clamp_width (n);
			name_text->show ();
			return;
		}
	}
	name_text->hide ();
}

void
TimeAxisViewItem::set_name_text (std::string const& s)
{
	if (!name_text) {
		return;
	}
	int w, h;
	pixel_size (s, NAME_FONT, w, h);
	// Measured once per name, with the font the text item uses and 2 px to spare, so that later
	// resizes need no new layout.
	name_text_width = w + 2;
	name_text->set (s);
	manage_name_text ();
	manage_name_highlight ();
}

// Changes the stored name and tells listeners; the drawn text changes only through set_name_text.
// Setting the same name again emits nothing.
void
TimeAxisViewItem::set_item_name (std::string name, void* src)
{
	if (name == item_name) {
		return;
	}
	std::string const old = item_name;
	item_name = name;
	NameSet (item_name, old, src); /* EMIT SIGNAL */
}

// Selection wins over recording, and recording over the rest. Otherwise the frame takes the named
// base colour, unless regions are set to use the track colour or the strip is enabled but does not
// fit; then it takes fill_color. Dragging changes only the modifier applied to either.
uint32_t
TimeAxisViewItem::get_fill_color () const
{
	UIConfiguration& c (UIConfiguration::instance ());
	std::string const mod_name = _dragging ? "dragging region" : fill_color_name;
	if (_selected) {
		return c.color ("selected region base");
	}
	if (_recregion) {
		return c.color ("recording rect");
	}
	if ((!show_name_highlight () || high_enough_for_name) && !c.get_color_regions_using_track_color ()) {
		return c.color_mod (fill_color_name, mod_name);
	}
	return c.color_mod (fill_color, mod_name);
}

void
TimeAxisViewItem::set_frame_color ()
{
	if (!frame) {
		return;
	}
	frame->set_fill_color (get_fill_color ());
	set_frame_gradient ();
	// A recording item keeps the outline colour init gave it.
	if (!_recregion) {
		frame->set_outline_color (UIConfiguration::instance ().color ("time axis frame"));
	}
}

void
TimeAxisViewItem::set_frame_gradient ()
{
	if (!frame) {
		return;
	}
	float const d = UIConfiguration::instance ().get_timeline_item_gradient_depth ();
	if (d == 0) {
		// An empty stop list removes an earlier gradient and leaves the plain fill.
		frame->set_gradient (Rectangle::StopList (), true);
		return;
	}
	uint32_t const f = get_fill_color ();
	double h, s, v, a;
	Guikit::color_to_hsva (f, h, s, v, a);
	// Only the brightness falls towards the last stop: a depth of 0.25 turns a value of 0.8 into
	// 0.6.
	double const darker = std::min ((1.0 - d) * v, 1.0);
	Rectangle::StopList stops;
	stops.push_back (std::make_pair (0.0, f));
	stops.push_back (std::make_pair (1.0, Guikit::hsva_to_color (h, s, darker, a)));
	frame->set_gradient (stops, true);
}

void
TimeAxisViewItem::set_name_text_color ()
{
	if (!name_text) {
		return;
	}
	// With the strip on, the name lies on fill_color, which selection does not alter. Without it,
	// the name lies on the frame and has to contrast with the frame's current colour.
	name_text->set_color (Guikit::contrasting_text_color (show_name_highlight () ? fill_color : get_fill_color ()));
}

void
TimeAxisViewItem::set_colors ()
{
	set_frame_color ();
	if (name_highlight) {
		name_highlight->set_fill_color (fill_color);
	}
	set_name_text_color ();
	set_trim_handle_colors ();
}

void
TimeAxisViewItem::set_trim_handle_colors ()
{
	if (frame_handle_start) {
		frame_handle_start->set_fill_color (0);
		frame_handle_end->set_fill_color (0);
		frame_handle_start->set_fill (false);
		frame_handle_end->set_fill (false);
	}
}

void
TimeAxisViewItem::set_color (uint32_t base_color)
{
	fill_color = base_color;
	set_colors ();
}

void
TimeAxisViewItem::set_y (double y)
{
	group->set_y_position (y);
}

void
TimeAxisViewItem::set_selected (bool yn)
{
	if (yn == _selected) {
		return;
	}
	// The colour calls below read _selected, so the base class has to update it first.
	Selectable::set_selected (yn);
	set_frame_color ();
	set_name_text_color ();
	if (_selected && frame) {
		// Made on first selection, then hidden and shown again rather than rebuilt.
		if (!selection_frame) {
			selection_frame = new Rectangle (group, Rect ());
			selection_frame->set_fill (false);
			selection_frame->set_outline_color (
				UIConfiguration::instance ().color ("selected time axis frame"));
			selection_frame->set_ignore_events (true);
		}
		fit_selection_frame ();
		selection_frame->show ();
	} else if (!_selected && selection_frame) {
		selection_frame->hide ();
	}
}

void
TimeAxisViewItem::drag_start ()
{
	_dragging = true;
	set_frame_color ();
}

void
TimeAxisViewItem::drag_end ()
{
	_dragging = false;
	set_frame_color ();
}

bool
TimeAxisViewItem::frame_handle_crossing (GdkEvent* ev, SorrelCanvas::Rectangle* handle)
{
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		if (trackview.editor.effective_mouse_mode () == Editing::MouseObject) {
			handle->set_fill (true);
		}
		break;
	case GDK_LEAVE_NOTIFY:
		// Cleared in any mouse mode, so a handle filled on entry does not stay filled if the mode
		// changes under the pointer.
		handle->set_fill (false);
		break;
	default:
		break;
	}
	return false;
}

void
TimeAxisViewItem::parameter_changed (std::string key)
{
	if (key == "color-regions-using-track-color") {
		set_colors ();
	} else if (key == "timeline-item-gradient-depth") {
		set_frame_gradient ();
	}
}

bool
TimeAxisViewItem::idle_remove_this_item (TimeAxisViewItem* item, void* src)
{
	// Listeners are told while the item still exists and must let go of it here, since it is
	// deleted straight after. Returning false makes an idle handler run once, so the item is not
	// deleted twice.
	item->ItemDropped (item->get_item_name (), src); /* EMIT SIGNAL */
	delete item;
	return false;
}
