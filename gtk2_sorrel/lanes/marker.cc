/*
 * Draws a marker as a canvas group holding background, polygon and name, plus a separate vertical
 * line in the editor's horizontal scroll group. The static functions shape and label_layout
 * compute the geometry from plain numbers, and the instance methods apply it to the canvas items.
 * Position, zoom, selection and visibility changes meet in setup_line, while name and room changes
 * meet in setup_name_display. The static marker_height is read when a marker is built and again at
 * later label layouts, so setup_sizes should run before markers are built.
 */
#include "lanes/marker.h"

#include <cfloat>
#include <cmath>

#include <gtkmm/label.h>

#include "kiln/compose.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"

using namespace SorrelCanvas;

Kiln::Signal1<void, SorrelMarker*> SorrelMarker::CatchDeletion;
double SorrelMarker::marker_height = 13.0;

namespace {

/* the small and the large step of a shape, at least 1 and 2 pixels */
float
m3 (double scale)
{
	// Rounds to whole pixels, with a lower bound so that the shape cannot collapse: a scale of 1
	// gives 3, 1.5 gives 4 because 4.5 rounds to the even number, and 0.1 gives 1.
	return std::max (1.f, rintf (3.f * (float) scale));
}

float
m6 (double scale)
{
	return std::max (2.f, rintf (6.f * (float) scale));
}

double
ui_scale ()
{
	return UIConfiguration::instance ().get_ui_scale ();
}

/* a scratch label measures text in a font */
Glib::RefPtr<Pango::Layout>
scratch_layout (std::string const& text, Pango::FontDescription const& font)
{
	// Created at the first call and kept for the rest of the program, so measuring a text needs no
	// new widget. It is shared by all callers.
	static Gtk::Label* scratch = new Gtk::Label;
	Glib::RefPtr<Pango::Layout> l = scratch->create_pango_layout (text);
	l->set_font_description (font);
	return l;
}

double
pixel_width (std::string const& text, Pango::FontDescription const& font)
{
	int w, h;
	scratch_layout (text, font)->get_pixel_size (w, h);
	return w;
}

int
ink_height (std::string const& text, Pango::FontDescription const& font)
{
	// The ink box covers just the drawn pixels, not the line spacing of the logical box, so the
	// name can be centred by what is seen.
	Pango::Rectangle ink, logical;
	scratch_layout (text, font)->get_pixel_extents (ink, logical);
	return ink.get_height ();
}

uint32_t
with_alpha (uint32_t rgba, uint32_t alpha)
{
	// Replaces the lowest byte: 0x336699ff with alpha 0x70 becomes 0x33669970.
	return (rgba & 0xffffff00) | (alpha & 0xff);
}

} // namespace

void
SorrelMarker::setup_sizes (double timebar_height)
{
	// A time bar of 15.7 pixels gives 15 less 2, so 13. Markers already built keep their outline
	// until a new shape is set.
	marker_height = floor (timebar_height) - 2;
}

bool
SorrelMarker::label_on_left (Type t)
{
	// These types close a range, so their name goes to the left of the shape. The layout, the
	// choice of room and both limit setters depend on this one test.
	return t == SessionEnd || t == RangeEnd || t == LoopEnd || t == PunchOut;
}

// Points are relative to the group's left edge, and each outline repeats its first point to close
// itself. The anchor offset is the x inside the shape that sits on the marked sample. At height
// 13, M is 12.5, so a LoopEnd is a triangle 12.5 pixels wide whose right edge marks the position.
SorrelMarker::Shape
SorrelMarker::shape (Type type, double marker_height, double scale)
{
	double const M = marker_height - 0.5;
	double const M3 = m3 (scale);
	double const M6 = m6 (scale);
	Shape s;
	Points& p = s.outline;
	switch (type) {
	case Mark:
		p = { { 0, 0 }, { M6, 0 }, { M6, 0.4 * M }, { M3, M }, { 0, 0.4 * M }, { 0, 0 } };
		s.anchor_offset = 3.0;
		s.label_x_offset = 10.0;
		break;
	case Tempo:
	case Meter:
		p = { { M3, 0 }, { M6, 0.6 * M }, { M6, M }, { 0, M }, { 0, 0.6 * M }, { M3, 0 } };
		s.anchor_offset = 3.0;
		s.label_x_offset = 8.0;
		break;
	case SessionStart:
	case RangeStart:
		p = { { 0, 0 }, { M6 + 0.5, 0.5 * M }, { 0, M }, { 0, 0 } };
		s.anchor_offset = 0;
		s.label_x_offset = 8.0;
		break;
	case SessionEnd:
	case RangeEnd:
		p = { { M6, 0 }, { M6, M }, { 0, 0.5 * M }, { M6, 0 } };
		s.anchor_offset = M6;
		s.label_x_offset = 0;
		break;
	case LoopStart:
		p = { { 0, 0 }, { M, M }, { 0, M }, { 0, 0 } };
		s.anchor_offset = 0;
		s.label_x_offset = M;
		break;
	case LoopEnd:
		p = { { M, 0 }, { M, M }, { 0, M }, { M, 0 } };
		s.anchor_offset = M;
		s.label_x_offset = 0;
		break;
	case PunchIn:
		p = { { 0, 0 }, { M, 0 }, { 0, M }, { 0, 0 } };
		s.anchor_offset = 0;
		s.label_x_offset = M;
		break;
	case PunchOut:
		p = { { 0, 0 }, { M, 0 }, { M, M }, { 0, 0 } };
		s.anchor_offset = M;
		s.label_x_offset = 0;
		break;
	}
	return s;
}

SorrelMarker::LabelLayout
SorrelMarker::label_layout (Type type, double text_width, double room, double anchor_offset, double label_x_offset,
			    double scale)
{
	LabelLayout l = { false, label_x_offset, 0, false, 0, 0 };
	double const gap = std::max (2.0, rint (2.0 * scale));
	double const M3 = m3 (scale);
	// The label gets its text plus a gap, or the room if that is less, in whole pixels: text 40
	// with gap 2 and room 37 gives 37. With no room the result has background false, and x0 and x1
	// mean nothing.
	double const n = floor (std::min (text_width + gap, room));
	if (n <= 0) {
		return l;
	}
	l.shown = true;
	l.clamp = n;
	l.background = true;
	if (label_on_left (type)) {
		// The text starts n pixels left of the group's origin and the background reaches to the
		// anchor: n 42, gap 2 and anchor 12.5 give x -42 and a background from -44 to 12.5.
		l.x = -n;
		l.x0 = l.x - gap;
		l.x1 = l.x + anchor_offset + n;
	} else if (type == Tempo) {
		// A tempo's name is not drawn, but it still gets a background of fixed width, from -3 to 9
		// at scale 1.
		l.shown = false;
		l.x0 = -M3;
		l.x1 = 3 * M3;
	} else if (type == Mark || type == Meter) {
		// The background begins inside the polygon and ends a gap after the text: a Mark at scale
		// 1 with x 10 and n 42 gets 3 to 54.
		l.x0 = M3;
		l.x1 = gap + l.x + n;
	} else {
		l.x0 = 0;
		l.x1 = gap + l.x + n;
	}
	return l;
}

// The label room starts unlimited, as DBL_MAX, until a limit is set for that side. is_shown starts
// false, so no position line is made before show. With handle_events false the group gets no
// handler here, which leaves TempoMarker and MeterMarker to connect their own.
SorrelMarker::SorrelMarker (PublicEditor& ed, Container& parent, uint32_t rgba, std::string const& name, Type type,
			    SORREL::samplepos_t position, bool handle_events)
	: editor (ed)
	, parent_group (&parent)
	, group (0)
	, mark (0)
	, _name_item (0)
	, position_line (0)
	, _name_background (0)
	, marker_name (name)
	, _pixel_x (0)
	, sample_position (position)
	, _anchor_offset (0)
	, marker_type (type)
	, label_height (0)
	, is_selected (false)
	, is_shown (false)
	, line_wanted (false)
	, canvas_height (0)
	, base_color (rgba)
	, shape_color (rgba)
	, _left_label_room (DBL_MAX)
	, _right_label_room (DBL_MAX)
	, label_x_offset (0)
{
	// The geometry comes first: the pixel position needs the anchor offset, and set_name further
	// down needs the font, the offsets and all three items.
	Shape const s = shape (type, marker_height, ui_scale ());
	shape_points = s.outline;
	_anchor_offset = s.anchor_offset;
	label_x_offset = s.label_x_offset;

	// This is the group's left edge, not the marked sample: a sample at pixel 200 with anchor
	// offset 12.5 puts the group at 187.5.
	_pixel_x = editor.sample_to_pixel (position) - _anchor_offset;
	group = new Container (&parent);
	group->set_position (Duple (_pixel_x, 1.0));
	group->set_name (string_compose ("Marker::group for %1", name));

	_name_background = new Rectangle (group, Rect ());
	_name_background->set_name (string_compose ("Marker::_name_background for %1", name));

	mark = new Polygon (group);
	mark->set_name (string_compose ("Marker::mark for %1", name));
	mark->set (shape_points);

	set_color_rgba (rgba);

	label_font = SORREL_UI_UTILS::get_font_for_style ("MarkerText");
	label_height = ink_height ("Hg", label_font);

	_name_item = new Text (group);
	_name_item->set_name (string_compose ("SorrelMarker::_name_item for %1", name));
	_name_item->set_font_description (label_font);
	_name_item->set_color (0x000000ff);
	// Centres the ink vertically: marker height 13 and ink height 8 give y 2.
	_name_item->set_position (Duple (label_x_offset, (marker_height - label_height - 1) * 0.5));

	set_name (name);

	editor.ZoomLevelChanged.connect (sigc::mem_fun (*this, &SorrelMarker::reposition));

	// Leads from a canvas item back to its marker. It is a bare pointer, good only while the
	// marker lives.
	group->set_data ("marker", this);
	mark->set_data ("marker", this);

	if (handle_events) {
		group->Event.connect (
			sigc::bind (sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_marker_event),
				    group, this));
	}
}

SorrelMarker::~SorrelMarker ()
{
	// Listeners must drop their pointers now. The canvas items still exist, but the TempoMarker or
	// MeterMarker part is already destroyed, since this is the base destructor. The line is a
	// child of the scroll group, not of this group, so it is deleted on its own; it may be null.
	CatchDeletion (this); /* EMIT SIGNAL */
	delete group;
	delete position_line;
}

Item&
SorrelMarker::the_item () const
{
	return *group;
}

uint32_t
SorrelMarker::entered_color ()
{
	return UIConfiguration::instance ().color ("entered marker");
}

void
SorrelMarker::set_name (std::string const& name)
{
	marker_name = name;
	mark->set_tooltip (name);
	_name_background->set_tooltip (name);
	_name_item->set_tooltip (name);
	setup_name_display ();
}

void
SorrelMarker::setup_name_display ()
{
	double const room = label_on_left () ? _left_label_room : _right_label_room;
	LabelLayout const l = label_layout (marker_type, pixel_width (marker_name, label_font), room, _anchor_offset,
					    label_x_offset, ui_scale ());
	if (!l.background) {
		_name_item->hide ();
		return;
	}
	_name_item->show ();
	if (label_on_left ()) {
		// Only a left label moves when its width changes; a right label keeps the x it got in the
		// constructor.
		_name_item->set_x_position (l.x);
	}
	_name_item->clamp_width (l.clamp);
	_name_item->set (marker_name);
	// A tempo marker comes through here: its name is hidden again, yet its background is still set
	// below.
	if (!l.shown) {
		_name_item->hide ();
	}
	_name_background->set (Rect (l.x0, 0, l.x1, marker_height + 1));
}

void
SorrelMarker::set_left_label_limit (double p)
{
	// One marker height is taken off the distance, and a close neighbour gives 0 rather than a
	// negative room: at height 13 a limit of 50 leaves 37 and a limit of 10 leaves 0. The value is
	// kept even when the label is on the other side.
	_left_label_room = std::max (0.0, p - marker_height);
	if (label_on_left ()) {
		setup_name_display ();
	}
}

void
SorrelMarker::set_right_label_limit (double p)
{
	_right_label_room = std::max (0.0, p - marker_height);
	if (!label_on_left ()) {
		setup_name_display ();
	}
}

void
SorrelMarker::set_position (SORREL::samplepos_t position)
{
	_pixel_x = editor.sample_to_pixel (position) - _anchor_offset;
	// The group moves before setup_line runs, because the line takes its x from the group's place
	// on the canvas.
	group->set_x_position (_pixel_x);
	sample_position = position;
	setup_line ();
}

void
SorrelMarker::reposition ()
{
	// A zoom change leaves the sample alone but moves its pixel, so the stored sample is simply
	// placed again.
	set_position (sample_position);
}

void
SorrelMarker::setup_line ()
{
	// The line is created at the first need and afterwards only hidden or shown. A hidden marker
	// has no visible line, even when selected.
	if (is_shown && (is_selected || line_wanted)) {
		if (!position_line) {
			position_line = new Line (editor.get_hscroll_group ());
			position_line->Event.connect (sigc::bind (
				sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_marker_event),
				group, this));
		}
		// Group and line have different parents, so the anchor point is taken to window
		// coordinates and from there into the line's own. Setting y to 0 in between starts the
		// line at the top of the window.
		Duple w = group->item_to_window (Duple (_anchor_offset, 0));
		w.y = 0;
		Duple const d = position_line->window_to_item (w);
		position_line->set (Duple (d.x, d.y), Duple (d.x, COORD_MAX));
		position_line->set_outline_color (is_selected ? entered_color () : base_color);
		position_line->raise_to_top ();
		position_line->show ();
	} else if (position_line) {
		position_line->hide ();
	}
}

void
SorrelMarker::canvas_height_set (double h)
{
	canvas_height = h;
	setup_line ();
}

void
SorrelMarker::set_show_line (bool yn)
{
	line_wanted = yn;
	setup_line ();
}

void
SorrelMarker::show ()
{
	is_shown = true;
	group->show ();
	setup_line ();
}

void
SorrelMarker::hide ()
{
	is_shown = false;
	group->hide ();
	setup_line ();
}

void
SorrelMarker::reparent (Container& c)
{
	group->reparent (&c);
	parent_group = &c;
}

void
SorrelMarker::set_color_rgba (uint32_t rgba)
{
	// The colour is stored even while the marker is selected, so that deselecting restores the
	// latest one; until then polygon and line keep the entered colour.
	base_color = rgba;
	uint32_t const c = is_selected ? entered_color () : rgba;
	mark->set_fill_color (c);
	mark->set_outline_color (c);
	if (position_line && !is_selected) {
		position_line->set_outline_color (rgba);
	}
	_name_background->set_fill (true);
	_name_background->set_fill_color (with_alpha (rgba, 0x70));
	_name_background->set_outline (false);
}

void
SorrelMarker::set_points_color (uint32_t rgba)
{
	// Paints the polygon alone and leaves base_color as it is, so the next set_color_rgba or
	// set_selected paints over it.
	shape_color = rgba;
	mark->set_fill_color (rgba);
	mark->set_outline_color (rgba);
}

void
SorrelMarker::set_selected (bool yn)
{
	// Set before setup_line, which reads it to decide both the line's visibility and its colour.
	is_selected = yn;
	setup_line ();
	uint32_t const c = yn ? entered_color () : base_color;
	mark->set_fill_color (c);
	mark->set_outline_color (c);
}

void
SorrelMarker::set_shape (Points const& p)
{
	shape_points = p;
	mark->set (p);
}

/* tempo and meter markers */

TempoMarker::TempoMarker (PublicEditor& ed, Container& parent, uint32_t rgba, std::string const& text,
			  SORREL::TempoSection& section)
	: SorrelMarker (ed, parent, rgba, text, Tempo, section.sample_at_minute (section.minute ()), false)
	, tempo_section (section)
{
	// The base was built with handle_events false, so the group's events go to the tempo handler
	// and not to canvas_marker_event as well.
	group->Event.connect (sigc::bind (
		sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_tempo_marker_event), group, this));
}

TempoMarker::~TempoMarker () {}

void
TempoMarker::update_height_mark (double ratio)
{
	double const M = marker_height - 0.5;
	double const scale = ui_scale ();
	double const M3 = m3 (scale);
	double const M6 = m6 (scale);
	// The tip sinks as the ratio falls, and the shoulders stay 0.6 M below it until they meet the
	// bottom. At M 12.5, ratio 1 gives tip 0 and shoulder 7.5, the plain tempo shape; ratio 0.5
	// gives 6.25 and 12.5; ratio 0 puts both at 12.5.
	double const top = (1 - ratio) * M;
	double const k = std::min (top + 0.6 * M, M);
	set_shape ({ { M3, top }, { M6, k }, { M6, M }, { 0, M }, { 0, k }, { M3, top } });
}

MeterMarker::MeterMarker (PublicEditor& ed, Container& parent, uint32_t rgba, std::string const& text,
			  SORREL::MeterSection& section)
	: SorrelMarker (ed, parent, rgba, text, Meter, section.sample_at_minute (section.minute ()), false)
	, meter_section (section)
{
	// The marker keeps a reference to the section, so the section must outlive any use through
	// meter.
	group->Event.connect (sigc::bind (
		sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_meter_marker_event), group, this));
}

MeterMarker::~MeterMarker () {}
