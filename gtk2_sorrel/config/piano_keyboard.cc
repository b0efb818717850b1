/*
 * Shows a piano keyboard and turns mouse and computer-key input into note, sustain, pitch bend and
 * octave notifications. Both inputs meet in press_key() and release_key(), which keep the pressed
 * and sustained flags in _keys, report changes and queue redraws. set_note_on() and set_note_off()
 * change the same flags without reporting. The octave and range settings lead through
 * update_range() to recompute_dimensions(), whose rectangles serve both hit testing and drawing,
 * so they must be recomputed whenever the range or the size changes.
 */
#include "config/piano_keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "guikit/keyboard.h"

namespace {

/* the QWERTY layout: two rows from the note offset 12 (C) up */
struct Binding {
	// A GDK key name, as gdk_keyval_name() returns it in lower case.
	char const* key;
	// A note offset added to 12 times the octave, or 128 for rest and 129 for sustain. Values
	// below -1 mark keys that are swallowed without playing; -1 itself is kept for "not bound".
	int value;
};
const Binding qwerty[] = {
	{ "z", 12 }, { "s", 13 }, { "x", 14 }, { "d", 15 }, { "c", 16 }, { "v", 17 },      { "g", 18 },    { "b", 19 },
	{ "h", 20 }, { "n", 21 }, { "j", 22 }, { "m", 23 }, { "q", 24 }, { "2", 25 },      { "w", 26 },    { "3", 27 },
	{ "e", 28 }, { "r", 29 }, { "5", 30 }, { "t", 31 }, { "6", 32 }, { "y", 33 },      { "7", 34 },    { "u", 35 },
	{ "i", 36 }, { "9", 37 }, { "o", 38 }, { "0", 39 }, { "p", 40 }, { "space", 128 }, { "Tab", 129 }, { "a", -2 },
	{ "f", -3 }, { "1", -4 }, { "4", -5 }, { "8", -6 },
};

/* the other layouts, each key name from the note offset 12 (C) up; the
 * rest and sustain keys and QWERTY's consumed keys are bound apart */
char const* const azerty[] = { "w",     "s",     "x",      "d",      "c", "v",        "g", "b",      "h",         "n",
			       "j",     "comma", "a",      "eacute", "z", "quotedbl", "e", "r",      "parenleft", "t",
			       "minus", "y",     "egrave", "u",      "i", "ccedilla", "o", "agrave", "p" };
char const* const dvorak[] = { "semicolon", "o", "q", "e", "j", "k", "i", "x", "d", "b", "h", "m", "w", "n", "v",
			       "s",         "z", "p", "5", "y", "6", "f", "7", "g", "c", "9", "r", "0", "l" };
/* the second key of the offsets 24 to 28 also plays */
char const* const dvorak_second[] = { "apostrophe", "2", "comma", "3", "period" };
// The single-row layout: "a" is offset 12, "w" 13, and "y", at index 8, is 20.
char const* const single[] = { "a", "w", "s", "e", "d", "f", "t", "g",         "y",
			       "h", "u", "j", "k", "o", "l", "p", "semicolon", "apostrophe" };

const int rest_value = 128;
const int sustain_value = 129;

} // namespace

APianoKeyboard::APianoKeyboard ()
{
	for (int n = 0; n < 128; ++n) {
		_keys[n].white = !is_black (n);
	}
	set_keyboard_layout (QWERTY);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::POINTER_MOTION_HINT_MASK | Gdk::BUTTON_PRESS_MASK |
		    Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	// Key events reach only a focused widget; the mouse press handler's grab_focus() depends on
	// this.
	set_can_focus (true);
}

bool
APianoKeyboard::is_black (int note)
{
	switch (note % 12) {
	case 1:
	case 3:
	case 6:
	case 8:
	case 10:
		return true;
	default:
		return false;
	}
}

// The range is taken as a pair or not at all, the key velocity on its own: (0, 100, 64) leaves the
// range alone and sets the key velocity to 64.
void
APianoKeyboard::set_velocities (int min, int max, int key)
{
	if (min > 0 && max >= min && max < 128) {
		_min_velocity = min;
		_max_velocity = max;
	}
	if (key > 0 && key < 128) {
		_key_velocity = key;
	}
}

// An unknown layout keeps the current bindings. Held notes are tracked apart in _held_keys, so
// switching layouts does not lose their release.
void
APianoKeyboard::set_keyboard_layout (int layout)
{
	if (layout < QWERTY || layout > QWERTZ_SINGLE) {
		queue_draw ();
		return;
	}
	_key_bindings.clear ();
	_note_bindings.clear ();
	auto from_c = [this] (char const* const* keys, size_t n) {
		for (size_t i = 0; i < n; ++i) {
			bind_key (keys[i], 12 + (int) i);
		}
	};
	switch (layout) {
	case QWERTY:
	case QWERTZ:
		for (Binding const& b : qwerty) {
			bind_key (b.key, b.value);
		}
		// Swaps the two letters; both keys are bound again, so the reverse map used for labels
		// follows.
		if (layout == QWERTZ) {
			bind_key ("y", 12);
			bind_key ("z", 33);
		}
		break;
	case AZERTY:
		from_c (azerty, sizeof (azerty) / sizeof (azerty[0]));
		break;
	case DVORAK:
		from_c (dvorak, sizeof (dvorak) / sizeof (dvorak[0]));
		// These offsets now have two keys each. Both play, but the label shows the second, since
		// it was bound last.
		for (int i = 0; i < 5; ++i) {
			bind_key (dvorak_second[i], 24 + i);
		}
		break;
	default:
		from_c (single, sizeof (single) / sizeof (single[0]));
		if (layout == QWERTZ_SINGLE) {
			// Without the erase, "y" would go on playing offset 20 beside "z".
			_key_bindings.erase ("y");
			bind_key ("z", 20);
		}
		break;
	}
	bind_key ("space", rest_value);
	bind_key ("Tab", sustain_value);
	queue_draw ();
}

// Fills both directions: key to value for input, value to key for the labels. Several keys may
// share a value; the last one bound is the one shown.
void
APianoKeyboard::bind_key (std::string const& name, int value)
{
	_key_bindings[name] = value;
	_note_bindings[value] = name;
}

void
APianoKeyboard::set_annotate_octave (bool yn)
{
	_annotate_octave = yn;
	queue_resize ();
	queue_draw ();
}

void
APianoKeyboard::set_annotate_layout (bool yn)
{
	_annotate_layout = yn;
	queue_resize ();
	queue_draw ();
}

void
APianoKeyboard::set_grand_piano_highlight (bool yn)
{
	_grand_piano_highlight = yn;
	queue_draw ();
}

void
APianoKeyboard::set_octave (int o)
{
	_octave = std::max (-1, std::min (7, o));
	update_range ();
}

void
APianoKeyboard::set_octave_range (int r)
{
	_octave_range = std::max (2, std::min (11, r));
	update_range ();
}

// Works out the shown notes, moving the start further below the octave as the range grows. Octave
// 4 with range 4 shows 48 to 96. With range 7 the start is 48 - 24 = 24, then 21 with the extra
// three notes, and the end is 3 + 21 + 84 = 108.
void
APianoKeyboard::update_range ()
{
	const int o = _octave, r = _octave_range;
	int lowest;
	if (r <= 3) {
		lowest = 12 * o + 12;
	} else if (r <= 5) {
		lowest = 12 * o;
	} else if (r == 6) {
		lowest = 12 * o - 12;
	} else if (r <= 8) {
		lowest = 12 * o - 24;
	} else if (r <= 10) {
		lowest = 12 * o - 36;
	} else {
		lowest = 12 * o - 48;
	}
	/* below a few notes the range starts at 0; a wide one takes the A below too */
	int ext = 0;
	if (lowest <= 2) {
		lowest = 0;
	} else if (r >= 6) {
		lowest -= 3;
		ext = 3;
	}
	const int m = ext + lowest + 12 * r;
	_max_note = std::min (m, 127);
	// Near the top the range slides down instead of shrinking: octave 7 with range 3 would end at
	// 132, so it shows 91 to 127.
	_min_note = m > 126 ? std::max (127 - 12 * r, 0) : lowest;
	recompute_dimensions ();
	queue_draw ();
}

// Lays out all 128 keys, those outside the range included, so every rectangle is defined. At width
// 730, notes 21 to 108 have 52 white keys: W is 14, B is 11, and the 2 pixels left over give a
// margin of 1.
void
APianoKeyboard::recompute_dimensions ()
{
	const int width = get_allocation ().get_width ();
	const int height = get_allocation ().get_height ();
	int whites = 0;
	for (int n = _min_note; n <= _max_note; ++n) {
		whites += is_black (n) ? 0 : 1;
	}
	// Avoids a division by zero below.
	if (whites == 0) {
		return;
	}
	const int W = width / whites;
	const int B = (int) (W * 0.8);
	const int margin = (width - W * whites) / 2;
	int index = 0;
	// Starts the count below zero, so that the first white key in the range lands on index 0.
	for (int n = 0; n < _min_note; ++n) {
		index -= is_black (n) ? 0 : 1;
	}
	for (int n = 0; n < 128; ++n) {
		PianoKey& k = _keys[n];
		if (!is_black (n)) {
			k.x = margin + W * index;
			k.w = W;
			k.h = height;
			++index;
		} else {
			// The share of a black key lying left of the border between its white neighbours. C#
			// and F# lean left, D# and A# lean right, and G# is centred.
			double shift = 0.5;
			switch (n % 12) {
			case 1:
			case 6:
				shift = 2.0 / 3;
				break;
			case 3:
			case 10:
				shift = 1.0 / 3;
				break;
			default:
				break;
			}
			// index already stands for the next white key, so W * index is the border the black
			// key straddles.
			k.x = (int) ((margin + W * index) - B * shift);
			k.w = B;
			k.h = 2 * height / 3;
		}
	}
}

Gdk::Rectangle
APianoKeyboard::key_rect (int note) const
{
	PianoKey const& k = _keys[std::max (0, std::min (127, note))];
	return Gdk::Rectangle (k.x, 0, k.w, k.h);
}

// Returns -1 when no shown key spans x. Black keys are tried first in the upper two thirds,
// because they lie over the white ones. Edges are inclusive, and on a shared edge the lower note
// wins.
int
APianoKeyboard::note_at (int x, int y) const
{
	const int height = get_allocation ().get_height ();
	auto find = [&] (bool black) {
		for (int n = _min_note; n <= _max_note; ++n) {
			PianoKey const& k = _keys[n];
			if (is_black (n) == black && k.x <= x && x <= k.x + k.w) {
				return n;
			}
		}
		return -1;
	};
	if (y <= 2 * height / 3) {
		const int b = find (true);
		if (b >= 0) {
			return b;
		}
	}
	return find (false);
}

// Velocity grows towards the key's lower end: with a range of 1 to 127 and a height of 90, y = 45
// gives 1 + 126 * 45 / 90 = 64.
int
APianoKeyboard::velocity_at (int note, int y) const
{
	if (note < 0) {
		return 0;
	}
	const int h = std::max (1, _keys[note].h);
	const int v = _min_velocity + (_max_velocity - _min_velocity) * y / h;
	// A dragged pointer can leave the widget, so the result is clamped. Zero is avoided because
	// MIDI reads a note-on of velocity 0 as a note-off.
	return v <= 0 ? 1 : std::min (127, v);
}

void
APianoKeyboard::queue_note_draw (int note)
{
	PianoKey const& k = _keys[note];
	// One pixel more each way covers the outline, which is stroked across the key's edge.
	queue_draw_area (k.x, 0, k.w + 1, k.h + 1);
}

// A note already down is ignored, so keyboard auto-repeat does not sound it again.
void
APianoKeyboard::press_key (int note, int velocity)
{
	if (note < 0 || note > 127 || _keys[note].pressed) {
		return;
	}
	_keys[note].sustained = _sustain_on;
	// In monophonic mode the previous note ends before the new one starts, even if only sustain
	// was holding it.
	if (_monophonic && _last_note != note) {
		PianoKey& l = _keys[_last_note];
		const bool sounding = l.pressed || l.sustained;
		l.pressed = l.sustained = false;
		if (sounding) {
			NoteOff (_last_note);
		}
		queue_note_draw (_last_note);
	}
	_last_note = note;
	_keys[note].pressed = true;
	NoteOn (note, velocity);
	queue_note_draw (note);
}

// Accepts -1 and notes that are not down, so callers can pass _mouse_note unchecked.
void
APianoKeyboard::release_key (int note)
{
	if (note < 0 || note > 127 || !_keys[note].pressed) {
		return;
	}
	// Covers a sustain that began after the key went down.
	if (_sustain_on) {
		_keys[note].sustained = true;
	}
	_keys[note].pressed = false;
	// A sustained note needs no redraw: draw_note() gives pressed and sustained keys the same
	// colour.
	if (!_keys[note].sustained) {
		NoteOff (note);
		queue_note_draw (note);
	}
}

// Shows a note without reporting it. The flag is the one press_key() tests, so a note shown this
// way cannot be played until it is cleared.
void
APianoKeyboard::set_note_on (int note)
{
	if (note >= 0 && note < 128 && !_keys[note].pressed) {
		_keys[note].pressed = true;
		queue_note_draw (note);
	}
}

void
APianoKeyboard::set_note_off (int note)
{
	if (note >= 0 && note < 128 && (_keys[note].pressed || _keys[note].sustained)) {
		_keys[note].pressed = _keys[note].sustained = false;
		queue_note_draw (note);
	}
}

void
APianoKeyboard::sustain_press ()
{
	if (!_sustain_on) {
		_sustain_on = true;
		SustainChanged (true);
	}
}

// Notes whose keys are still down lose only the sustain flag and sound on until release_key(). The
// note-offs are reported before the sustain change.
void
APianoKeyboard::sustain_release ()
{
	for (int n = 0; n < 128; ++n) {
		if (_keys[n].sustained) {
			_keys[n].sustained = false;
			if (!_keys[n].pressed) {
				NoteOff (n);
				queue_note_draw (n);
			}
		}
	}
	if (_sustain_on) {
		_sustain_on = false;
		SustainChanged (false);
	}
}

void
APianoKeyboard::reset ()
{
	// Sustain ends first, so the loop meets only keys still down and each note gets a single
	// NoteOff.
	sustain_release ();
	for (int n = 0; n < 128; ++n) {
		if (_keys[n].pressed) {
			_keys[n].pressed = false;
			NoteOff (n);
			queue_note_draw (n);
		}
	}
}

void
APianoKeyboard::on_size_request (Gtk::Requisition* r)
{
	r->width = 730;
	// With both kinds of label the height is 86 + 24 = 110.
	r->height = (_annotate_layout ? 86 : 70) + (_annotate_octave ? 24 : 0);
}

void
APianoKeyboard::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::DrawingArea::on_size_allocate (a);
	recompute_dimensions ();
}

bool
APianoKeyboard::on_button_press_event (GdkEventButton* ev)
{
	// GDK sends double and triple clicks as extra events beside the ordinary presses; these are
	// skipped.
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	const int note = note_at ((int) ev->x, (int) ev->y);
	if (note < 0) {
		return true;
	}
	grab_focus ();
	// Ends a mouse note whose release never arrived, so it cannot hang.
	release_key (_mouse_note);
	press_key (note, velocity_at (note, (int) ev->y));
	_mouse_note = note;
	return true;
}

bool
APianoKeyboard::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return true;
	}
	const int note = note_at ((int) ev->x, (int) ev->y);
	// Released outside the keys, the button ends the last note the mouse played.
	release_key (note >= 0 ? note : _mouse_note);
	_mouse_note = -1;
	return true;
}

bool
APianoKeyboard::on_motion_notify_event (GdkEventMotion* ev)
{
	int x = (int) ev->x, y = (int) ev->y;
	Gdk::ModifierType state = (Gdk::ModifierType) ev->state;
	// With motion hints the event is only a notice; asking for the pointer gives the current
	// position and lets GDK send the next hint.
	if (ev->is_hint) {
		get_window ()->get_pointer (x, y, state);
	}
	/* only after our own press: a hint read just as the button goes down
	 * comes before the press itself, and would sound the key twice */
	if (!(state & Gdk::BUTTON1_MASK) || _mouse_note < 0) {
		return true;
	}
	const int note = note_at (x, y);
	// Dragging slides from key to key; off the keys, the last note keeps sounding.
	if (note >= 0 && note != _mouse_note) {
		release_key (_mouse_note);
		press_key (note, velocity_at (note, y));
		_mouse_note = note;
	}
	return true;
}

void
APianoKeyboard::draw_note (Cairo::RefPtr<Cairo::Context> const& cr, int note)
{
	if (note < _min_note || note > _max_note) {
		return;
	}
	PianoKey const& k = _keys[note];
	const bool black = is_black (note);
	double c = black ? 0.0 : 1.0;
	if (k.pressed || k.sustained) {
		if (black) {
			cr->set_source_rgb (0.6, 0.4, 0.4);
		} else {
			cr->set_source_rgb (0.7, 0.5, 0.5);
		}
	} else if (_grand_piano_highlight && (note < 21 || note > 108)) {
		c = black ? 0.3 : 0.7;
		cr->set_source_rgb (c, c, c);
	} else {
		cr->set_source_rgb (c, c, c);
	}
	cr->rectangle (k.x, 0, k.w, k.h);
	// Keeps the rectangle as the current path for the outline stroke.
	cr->fill_preserve ();
	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (1);
	cr->stroke ();
	if (_annotate_octave && note % 12 == 0) {
		annotate_note (cr, note);
	}
	if (_annotate_layout) {
		annotate_layout (cr, note);
	}
}

void
APianoKeyboard::annotate_note (Cairo::RefPtr<Cairo::Context> const& cr, int note)
{
	PianoKey const& k = _keys[note];
	char buf[32];
	// Note 60 reads "C4" and note 0 "C-1".
	snprintf (buf, sizeof (buf), "C%d", note / 12 - 1);
	Glib::RefPtr<Pango::Layout> l = create_pango_layout (buf);
	l->set_font_description (_octave_font);
	int tw, th;
	l->get_pixel_size (tw, th);
	/* read upwards from the key's bottom, where it fits */
	if (th >= k.w || tw >= 0.3 * k.h) {
		return;
	}
	cr->save ();
	// The text is turned a quarter, so its height th takes up the key's width and is what gets
	// centred.
	cr->move_to (k.x + (k.w - th) / 2, k.h - 3);
	cr->rotate (-M_PI / 2);
	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (1);
	l->show_in_cairo_context (cr);
	cr->restore ();
}

void
APianoKeyboard::annotate_layout (Cairo::RefPtr<Cairo::Context> const& cr, int note)
{
	const int offset = note - 12 * _octave;
	// The upper limit also keeps out the rest and sustain entries at 128 and 129, which are not
	// notes.
	if (offset < 0 || offset > 127) {
		return;
	}
	auto i = _note_bindings.find (offset);
	if (i == _note_bindings.end ()) {
		return;
	}
	const guint32 uc = gdk_keyval_to_unicode (gdk_keyval_to_upper (gdk_keyval_from_name (i->second.c_str ())));
	// Keys without a character of their own get no label.
	if (!uc) {
		return;
	}
	PianoKey const& k = _keys[note];
	Glib::RefPtr<Pango::Layout> l = create_pango_layout (Glib::ustring (1, (gunichar) uc));
	l->set_font_description (_cue_font);
	int tw, th;
	l->get_pixel_size (tw, th);
	if (tw >= k.w) {
		return;
	}
	const bool black = is_black (note);
	cr->save ();
	cr->move_to (k.x + (k.w - tw) / 2, black ? k.h - th - 3 : 2 * k.h / 3 + 3);
	if (black) {
		cr->set_source_rgb (1, 1, 0.5);
	} else {
		cr->set_source_rgb (0, 0, 0.5);
	}
	l->show_in_cairo_context (cr);
	cr->restore ();
}

bool
APianoKeyboard::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	/* the labels' sizes follow the keys' */
	const int bw = _keys[1].w;
	_cue_font = Pango::FontDescription ("SorrelMono");
	// Half the black key's width plus 3, held between 8 and 20 pixels: a width of 20 gives 13, and
	// 35 gives 20.
	_cue_font.set_absolute_size ((bw <= 9 ? 8 : bw <= 35 ? bw / 2 + 3 : 20) * PANGO_SCALE);
	_octave_font = Pango::FontDescription ("SorrelMono");
	// Limited by both width and height: a white key of 14 by 70 gives min(10, 10) = 10 pixels.
	_octave_font.set_absolute_size (std::min (20, std::max (8, std::min (_keys[0].w * 11 / 15, _keys[0].h / 7))) *
					PANGO_SCALE);
	/* the white keys first, so that the black ones lie on top */
	for (int pass = 0; pass < 2; ++pass) {
		for (int n = 0; n < 128; ++n) {
			PianoKey const& k = _keys[n];
			if (is_black (n) == (pass == 1) && k.x + k.w >= ev->area.x &&
			    k.x <= ev->area.x + ev->area.width) {
				draw_note (cr, n);
			}
		}
	}
	return true;
}

// Returns the bound value, or -1 for none. The name is filled in even for an unbound key and stays
// empty only if GDK has none; the release handler relies on that.
int
APianoKeyboard::key_binding (GdkEventKey* ev, std::string& name) const
{
	/* by the key's place, whatever the modifiers make of it */
	guint keyval = 0;
	if (!gdk_keymap_translate_keyboard_state (gdk_keymap_get_default (), ev->hardware_keycode, (GdkModifierType) 0,
						  0, &keyval, nullptr, nullptr, nullptr)) {
		return -1;
	}
	keyval = gdk_keyval_to_lower (keyval);
	char const* n = gdk_keyval_name (keyval);
	if (!n) {
		return -1;
	}
	name = n;
	auto i = _key_bindings.find (name);
	return i == _key_bindings.end () ? -1 : i->second;
}

// Handles the keys that are the same in every layout. The return value says whether the event is
// used up: the release of an octave or function key is passed on, while Up and Down take both.
bool
APianoKeyboard::handle_fixed_keys (GdkEventKey* ev)
{
	const bool press = ev->type == GDK_KEY_PRESS;
	switch (ev->keyval) {
	case GDK_Left:
	case GDK_Right:
		if (press) {
			SwitchOctave (ev->keyval == GDK_Right);
		}
		return press;
	case GDK_Up:
		// Bends are 14-bit values with 8192 as the centre, so each release returns the wheel to
		// rest.
		PitchBend (press ? 16383 : 8192, true);
		return true;
	case GDK_Down:
		PitchBend (press ? 0 : 8192, true);
		return true;
	case GDK_F1:
	case GDK_F2:
	case GDK_F3:
	case GDK_F4: {
		static const int bends[] = { 0, 4096, 12288, 16383 };
		// The keyvals of F1 to F4 are consecutive, so the difference indexes the table.
		PitchBend (press ? bends[ev->keyval - GDK_F1] : 8192, false);
		return press;
	}
	default:
		return false;
	}
}

bool
APianoKeyboard::on_key_press_event (GdkEventKey* ev)
{
	if (Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		return false;
	}
	if (handle_fixed_keys (ev)) {
		return true;
	}
	std::string name;
	const int v = key_binding (ev, name);
	if (v < -1) {
		return true;
	}
	// The rest key acts on its release, so its press is passed on.
	if (v == -1 || v == rest_value) {
		return false;
	}
	if (v == sustain_value) {
		sustain_press ();
		return true;
	}
	// With octave 4, "z" gives 12 + 48 = 60. Offsets 12 to 40 and octaves -1 to 7 keep notes
	// within 0 to 124.
	const int note = v + 12 * _octave;
	// Remembered by key name, so the release ends the note that was started, even if the octave or
	// layout has changed since.
	_held_keys[name] = note;
	press_key (note, _key_velocity);
	return true;
}

bool
APianoKeyboard::on_key_release_event (GdkEventKey* ev)
{
	if (Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		return false;
	}
	if (handle_fixed_keys (ev)) {
		return true;
	}
	std::string name;
	const int v = key_binding (ev, name);
	if (name.empty ()) {
		return false;
	}
	if (v == rest_value) {
		Rest ();
		return true;
	}
	if (v == sustain_value) {
		sustain_release ();
		return true;
	}
	if (v < -1) {
		return true;
	}
	// Looked up even when the key is no longer bound, which happens if the layout changed while it
	// was down.
	auto i = _held_keys.find (name);
	if (i == _held_keys.end ()) {
		// A bound key with no note held is still swallowed; an unbound one goes on to other
		// handlers.
		return v != -1;
	}
	release_key (i->second);
	_held_keys.erase (i);
	return true;
}
