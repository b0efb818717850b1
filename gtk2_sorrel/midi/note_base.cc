/*
 * Ties a model note to the canvas item that shows it, tracks the pointer within that item and
 * works out its colours. The constructors of Note and Hit create the item and hand it to set_item;
 * show, hide and the pointer handling use _item untested and need that done first. Colouring goes
 * through set_selected, which also serves changes of the channel mask. Velocity colours are
 * computed on first use and shared by all notes until set_colors clears them.
 */
#include "midi/note_base.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tableau/note.h"
#include "tableau/polygon.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/public_editor.h"
#include "midi/midi_region_view.h"

using namespace SorrelCanvas;

bool NoteBase::_color_init = false;
uint32_t NoteBase::_selected_col = 0;
Guikit::SVAModifier NoteBase::color_modifier;
// Indexed by velocity; 0 marks an entry not computed yet.
uint32_t NoteBase::velocity_color_table[128];

const uint32_t NoteBase::midi_channel_colors[16] = {
	0xd32d2dff, 0xd36b2dff, 0xd3972dff, 0xd3d12dff, 0xa0d32dff, 0x7dd32dff, 0x2dd45eff, 0x2dd3c4ff,
	0x2da5d3ff, 0x2d6fd3ff, 0x432dd3ff, 0x662dd3ff, 0x832dd3ff, 0xa92dd3ff, 0xd32dbfff, 0xd32d67ff,
};

namespace {

uint32_t
component (uint32_t c, int shift)
{
	return (c >> shift) & 0xff;
}

/* rounded to nearest, halves to even, as the default rounding mode does */
uint32_t
round_byte (double v)
{
	// Clamped before the cast, so a sum slightly out of range cannot spill into a neighbouring
	// component.
	return (uint32_t) std::max (0.0, std::min (255.0, std::nearbyint (v)));
}

uint32_t
with_alpha (uint32_t c, uint32_t alpha)
{
	return (c & 0xffffff00) | (alpha & 0xff);
}

/* each component halfway between the two colours */
uint32_t
halfway (uint32_t a, uint32_t b)
{
	// All four bytes are averaged, alpha included: 0xd3 and 0x2d are 211 and 45, which give 128.
	uint32_t out = 0;
	for (int shift = 24; shift >= 0; shift -= 8) {
		out |= round_byte ((component (a, shift) + component (b, shift)) * 0.5) << shift;
	}
	return out;
}

} // namespace

NoteBase::NoteBase (MidiRegionView& rv, bool with_events, NotePtr const& n)
	: _region (rv)
	, _item (0)
	, _note (n)
	, _with_events (with_events)
	, _selected (false)
	, _valid (true)
{
	// The first note made loads the theme colours for the whole class.
	if (!_color_init) {
		set_colors ();
		_color_init = true;
	}
}

NoteBase::~NoteBase ()
{
	// The derived destructor has already run and deleted the canvas item. note_deleted must
	// therefore not use the item or call the pure virtual methods through this pointer.
	_region.note_deleted (this);
	delete _velocity_text;
	_note.reset ();
}

void
NoteBase::show_velocity ()
{
	if (!_item || !_item->parent ()) {
		return;
	}
	if (!_velocity_text) {
		// Made under the item's parent, so that the text is placed in the same coordinates as x0
		// to y1.
		_velocity_text = new SorrelCanvas::Text (_item->parent ());
		_velocity_text->set_ignore_events (true);
		_velocity_text->set_color (
			UIConfiguration::instance ().color_mod ("midi note velocity text", "midi note velocity text"));
	}
	// Set before the position, because centring needs the width of the new text. For a note from
	// 100 to 160 and a text 14 wide, x is 130 - 7 = 123.
	_velocity_text->set (std::to_string ((int) _note->velocity ()));
	/* centred on the note */
	_velocity_text->set_position (SorrelCanvas::Duple ((x0 () + x1 ()) / 2 - _velocity_text->width () / 2,
							   (y0 () + y1 ()) / 2 - _velocity_text->height () / 2));
	_velocity_text->show ();
	_velocity_text->raise_to_top ();
}

void
NoteBase::hide_velocity ()
{
	delete _velocity_text;
	_velocity_text = nullptr;
}

void
NoteBase::show ()
{
	_item->show ();
}

void
NoteBase::hide ()
{
	_item->hide ();
}

void
NoteBase::set_ignore_events (bool yn)
{
	_item->set_ignore_events (yn);
}

void
NoteBase::set_item (Item* it)
{
	_item = it;
	_item->set_data ("notebase", this);
	if (!_with_events) {
		_item->set_ignore_events (true);
		return;
	}
	// NoteBase is sigc::trackable, so this connection ends when the note is destroyed.
	_item->Event.connect (sigc::mem_fun (*this, &NoteBase::item_event));
}

bool
NoteBase::big_enough_to_trim () const
{
	return x1 () - x0 () > 10.0;
}

bool
NoteBase::mouse_near_ends () const
{
	const double f = _mouse_x_fraction;
	// The value -1, for a pointer that is not over the item, fails both tests. On an item 40 wide
	// the ends are the first and the last 10 units.
	return (f >= 0.0 && f < 0.25) || (f >= 0.75 && f < 1.0);
}

void
NoteBase::set_mouse_fractions (GdkEvent const* ev)
{
	double x, y;
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		x = ev->motion.x;
		y = ev->motion.y;
		break;
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
		x = ev->button.x;
		y = ev->button.y;
		break;
	case GDK_ENTER_NOTIFY:
		x = ev->crossing.x;
		y = ev->crossing.y;
		break;
	default:
		// Other events, leaving among them, forget the position.
		_mouse_x_fraction = _mouse_y_fraction = -1;
		return;
	}
	/* the bounds are in the parent's coordinates, for both shapes */
	SorrelCanvas::Item const* in = _item->parent () ? _item->parent () : _item;
	const SorrelCanvas::Duple p = in->canvas_to_item (SorrelCanvas::Duple (x, y));
	const double w = x1 () - x0 (), h = y1 () - y0 ();
	// With a box from 100 to 140 and the pointer at 110 the fraction is 0.25. A box without width
	// counts as hit in the middle, which avoids dividing by zero and is not near an end.
	_mouse_x_fraction = w > 0 ? (p.x - x0 ()) / w : 0.5;
	_mouse_y_fraction = h > 0 ? (p.y - y0 ()) / h : 0.5;
}

bool
NoteBase::item_event (GdkEvent* ev)
{
	// Updated before the editor sees the event, so the fractions it may ask for belong to this
	// event.
	set_mouse_fractions (ev);
	PublicEditor* e = PublicEditor::instance ();
	return e && e->canvas_events ().canvas_note_event (ev, _item);
}

void
NoteBase::set_colors ()
{
	// Clears the cache so that new theme colours take effect. Items already drawn are not
	// repainted from here.
	std::fill (velocity_color_table, velocity_color_table + 128, 0u);
	UIConfiguration& c (UIConfiguration::instance ());
	_selected_col = c.color ("midi note selected outline");
	color_modifier = c.modifier ("midi note");
}

uint32_t
NoteBase::meter_style_fill_color (uint8_t vel, bool)
{
	// Keeps the index inside the table of 128 entries.
	vel = std::min<uint8_t> (vel, 127);
	if (velocity_color_table[vel] != 0) {
		return velocity_color_table[vel];
	}
	struct Band {
		int base;
		char const* lower;
		char const* upper;
		double recip;
	};
	// The bases must ascend, since the loop below keeps the last band whose base does not exceed
	// the velocity. recip is the weight gained per velocity step.
	static const Band bands[] = {
		{ 0, "midi meter color0", "midi meter color1", 1.0 / 32 },
		{ 32, "midi meter color2", "midi meter color3", 1.0 / 32 },
		{ 64, "midi meter color4", "midi meter color5", 1.0 / 36 },
		{ 100, "midi meter color6", "midi meter color7", 1.0 / 12 },
		{ 112, "midi meter color8", "midi meter color9", 1.0 / 17 },
	};
	Band const* b = &bands[0];
	for (Band const& x : bands) {
		if (vel >= x.base) {
			b = &x;
		}
	}
	UIConfiguration& c (UIConfiguration::instance ());
	const uint32_t lo = c.color (b->lower), hi = c.color (b->upper);
	// f weighs the upper colour and g the lower, and they add up to 1. Velocity 80 falls in the
	// band from 64: f is 16 / 36, about 0.44, and g about 0.56.
	const double f = (vel - b->base) * b->recip;
	const double g = 1.0 + (vel - b->base) * -b->recip;
	uint32_t mixed = 0;
	for (int shift = 24; shift >= 0; shift -= 8) {
		mixed |= round_byte (component (lo, shift) * g + component (hi, shift) * f) << shift;
	}
	// Uses the modifier that set_colors reads, so that must have run; the first note's constructor
	// sees to it.
	const uint32_t out = Guikit::change_alpha (mixed, color_modifier.a ());
	velocity_color_table[vel] = out;
	return out;
}

uint32_t
NoteBase::base_color () const
{
	// Twice the velocity, but at least 15, so a very soft note keeps some opacity: velocity 0
	// gives 15, 64 gives 128 and 127 gives 254.
	const uint32_t opacity = std::max (15, 2 * (int) _note->velocity ());
	switch (_region.color_mode ()) {
	case SORREL::ChannelColors:
		// The channel indexes a table of sixteen, so it must be from 0 to 15.
		return halfway (with_alpha (midi_channel_colors[_note->channel ()], opacity), _selected_col);
	case SORREL::TrackColor:
		return halfway (with_alpha (_region.lane_region_color (), opacity), _selected_col);
	default:
		if (UIConfiguration::instance ().get_use_note_color_for_velocity ()) {
			return meter_style_fill_color (_note->velocity (), _selected);
		}
		return halfway (with_alpha (_region.lane_region_color (), opacity), _selected_col);
	}
}

uint32_t
NoteBase::outline_for (uint32_t fill)
{
	uint32_t out = 0;
	for (int shift = 24; shift >= 8; shift -= 8) {
		// Red, green and blue are halved and alpha moves halfway to 255: a component of 211
		// becomes 106, an alpha of 128 becomes 192.
		out |= round_byte (component (fill, shift) * 0.5) << shift;
	}
	return out | round_byte (component (fill, 0) * 0.5 + 127.5);
}

void
NoteBase::set_selected (bool yn)
{
	if (!_note) {
		return;
	}
	// The colours are worked out again even if yn changes nothing; on_channel_selection_change
	// relies on that, so there must be no early return for an unchanged flag.
	_selected = yn;
	/* a note its track does not play stays grey, selected or not */
	const bool active = _active_channels & (1 << _note->channel ());
	const uint32_t fill =
		active ? base_color () : UIConfiguration::instance ().color ("midi note inactive channel");
	set_fill_color (fill);
	// Selection shows in the outline alone; the fill is the same either way.
	set_outline_color (_selected ? _selected_col : outline_for (fill));
}

void
NoteBase::on_channel_selection_change (uint16_t mask)
{
	_active_channels = mask;
	set_selected (_selected);
}

/* ---- Note ---- */

::Note::Note (MidiRegionView& rv, Container* parent, NotePtr const& n, bool with_events)
	: NoteBase (rv, with_events, n)
	, _rect (new SorrelCanvas::Note (parent))
{
	_rect->set_name ("note");
	// The base constructor leaves _item null, so this has to follow the creation of the rectangle.
	set_item (_rect);
}

::Note::~Note ()
{
	delete _rect;
	_rect = 0;
}

void ::Note::set_outline_color (uint32_t c)
{
	_rect->set_outline_color (c);
}

void ::Note::set_fill_color (uint32_t c)
{
	_rect->set_fill_color (c);
}

double ::Note::x0 () const
{
	return _rect->get ().x0;
}

double ::Note::y0 () const
{
	return _rect->get ().y0;
}

double ::Note::x1 () const
{
	return _rect->get ().x1;
}

double ::Note::y1 () const
{
	return _rect->get ().y1;
}

void ::Note::set (Rect const& r)
{
	_rect->set (r);
}

void ::Note::set_x1 (double x)
{
	_rect->set_x1 (x);
}

void ::Note::set_velocity (double fraction)
{
	_rect->set_velocity (fraction);
}

void ::Note::set_outline_all ()
{
	_rect->set_outline_what (
		Rectangle::What (Rectangle::LEFT | Rectangle::RIGHT | Rectangle::TOP | Rectangle::BOTTOM));
}

/* ---- Hit ---- */

Hit::Hit (MidiRegionView& rv, Container* parent, double size, NotePtr const& n, bool with_events)
	: NoteBase (rv, with_events, n)
	, _polygon (new Polygon (parent))
{
	_polygon->set_name ("note");
	set_item (_polygon);
	// Gives the polygon its four points, which x0 to y1 read by index; they must not be called
	// before this.
	set_height (size);
}

Hit::~Hit ()
{
	delete _polygon;
	_polygon = 0;
}

Points
Hit::points (double h)
{
	// For a height of 10 the points are (-5, 0), (0, -5), (5, 0) and (0, 5). The bounds below
	// depend on this order.
	return Points { Duple (-h / 2.0, 0), Duple (0, -h / 2.0), Duple (h / 2.0, 0), Duple (0, h / 2.0) };
}

void
Hit::set_height (double h)
{
	_polygon->set (points (h));
}

void
Hit::set_position (Duple const& d)
{
	// Moves the centre and leaves the points as they are, so size and place change independently.
	_polygon->set_position (d);
}

Duple
Hit::position () const
{
	return _polygon->position ();
}

void
Hit::set_outline_color (uint32_t c)
{
	_polygon->set_outline_color (c);
}

void
Hit::set_fill_color (uint32_t c)
{
	_polygon->set_fill_color (c);
}

double
Hit::x0 () const
{
	// With the centre at x 200 and a height of 10, this is 200 - 5 = 195, and x1 is 205.
	return position ().x + _polygon->get ()[0].x;
}

double
Hit::y0 () const
{
	return position ().y + _polygon->get ()[1].y;
}

double
Hit::x1 () const
{
	return position ().x + _polygon->get ()[2].x;
}

double
Hit::y1 () const
{
	return position ().y + _polygon->get ()[3].y;
}
