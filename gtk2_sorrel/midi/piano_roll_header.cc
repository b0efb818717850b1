/*
 * Paints one piano key per row of the lane and turns pointer events into notes and selection
 * signals. The handlers find the note under the pointer, update the hovered key, the sounding key
 * and the down flags, send the MIDI bytes and invalidate the rows touched; the expose handler
 * later paints from that same state. Row edges are worked out on demand from the lane's height and
 * note range, but _row_height and _black_key_width are cached, so note_range_changed and
 * on_size_allocate have to refresh them.
 */
#include "midi/piano_roll_header.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gdkmm/window.h>

#include "guikit/keyboard.h"
#include "sorrel/midi_track.h"

#include "config/piano_keyboard.h"
#include "config/ui_configuration.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"

PianoRollHeader::Color PianoRollHeader::white (0.77f, 0.78f, 0.76f);
PianoRollHeader::Color PianoRollHeader::white_highlight (1.0f, 0.4f, 0.4f);
PianoRollHeader::Color PianoRollHeader::white_shade_light (0.95f, 0.95f, 0.95f);
PianoRollHeader::Color PianoRollHeader::white_shade_dark (0.56f, 0.56f, 0.56f);
PianoRollHeader::Color PianoRollHeader::black (0.24f, 0.24f, 0.24f);
PianoRollHeader::Color PianoRollHeader::black_highlight (0.6f, 0.1f, 0.1f);
PianoRollHeader::Color PianoRollHeader::black_shade_light (0.46f, 0.46f, 0.46f);
PianoRollHeader::Color PianoRollHeader::black_shade_dark (0.1f, 0.1f, 0.1f);

namespace {

void
path (Cairo::RefPtr<Cairo::Context> const& cr, double x[], double y[], int from, int to)
{
	cr->move_to (x[from], y[from]);
	for (int i = from + 1; i <= to; ++i) {
		cr->line_to (x[i], y[i]);
	}
}

// n is a number of points, whereas the last argument index of path and stroke is included: five
// points are filled with n 5 and stroked up to 4.
void
fill (Cairo::RefPtr<Cairo::Context> const& cr, double x[], double y[], int n, PianoRollHeader::Color const& c)
{
	path (cr, x, y, 0, n - 1);
	cr->set_source_rgb (c.r, c.g, c.b);
	cr->fill ();
}

void
stroke (Cairo::RefPtr<Cairo::Context> const& cr, double x[], double y[], int from, int to,
	PianoRollHeader::Color const& c)
{
	path (cr, x, y, from, to);
	cr->set_source_rgb (c.r, c.g, c.b);
	cr->stroke ();
}

} // namespace

// Expects the five points of BLACK_KEY_BODY or WHITE_FULL, which start at the bottom left and go
// round by the top left. Points 0 to 2 are therefore the left and top edges, 2 to 4 the right and
// bottom ones.
void
render_rect (Cairo::RefPtr<Cairo::Context> const& cr, int, double x[], double y[], PianoRollHeader::Color const& bg,
	     PianoRollHeader::Color const& tl, PianoRollHeader::Color const& br)
{
	fill (cr, x, y, 5, bg);
	stroke (cr, x, y, 0, 2, tl);
	stroke (cr, x, y, 2, 4, br);
}

// Fits the point order of WHITE_EXTENDS_DOWN alone. WHITE_EXTENDS_UP has seven points too, but its
// step comes at points 2 to 4, so these index ranges would shade the wrong edges; extends_up in
// the expose handler strokes that outline itself.
void
render_eb (Cairo::RefPtr<Cairo::Context> const& cr, int, double x[], double y[], PianoRollHeader::Color const& bg,
	   PianoRollHeader::Color const& tl, PianoRollHeader::Color const& br)
{
	fill (cr, x, y, 7, bg);
	stroke (cr, x, y, 0, 2, tl);
	stroke (cr, x, y, 4, 5, tl);
	stroke (cr, x, y, 2, 4, br);
	stroke (cr, x, y, 5, 6, br);
}

void
render_dga (Cairo::RefPtr<Cairo::Context> const& cr, int, double x[], double y[], PianoRollHeader::Color const& bg,
	    PianoRollHeader::Color const& tl, PianoRollHeader::Color const& br)
{
	fill (cr, x, y, 9, bg);
	stroke (cr, x, y, 0, 4, tl);
	stroke (cr, x, y, 6, 7, tl);
	stroke (cr, x, y, 4, 6, br);
	stroke (cr, x, y, 7, 8, br);
}

PianoRollHeader::PianoRollHeader (MidiStreamView& v)
	: _view (v)
	, _hover_note (255)
	, _sounding_note (255)
	, _gliding (false)
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
		    Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	std::fill (_key_down, _key_down + 128, false);
	_view.NoteRangeChanged.connect (sigc::mem_fun (*this, &PianoRollHeader::note_range_changed));
}

double
PianoRollHeader::rows_height () const
{
	return _view.contents_height ();
}

// Rows are counted up from the lowest note and each edge is floored by itself, so heights may
// differ by a pixel. With 120 pixels and notes 60 to 71, note 71 starts at 1 and note 60 at 111. A
// note just outside the range still gives an edge, which get_path relies on.
double
PianoRollHeader::row_top (int note) const
{
	const uint8_t lo = _view.lowest_note ();
	const uint8_t n = (uint8_t) (_view.highest_note () - lo + 1);
	const double h = rows_height ();
	const double r = h / n;
	return std::floor (h + 1 - r * (note - lo + 1));
}

double
PianoRollHeader::row_bottom (int note) const
{
	return note >= 1 ? row_top (note - 1) : std::floor (rows_height ());
}

uint8_t
PianoRollHeader::note_at (double y) const
{
	return _view.y_to_note (y);
}

void
PianoRollHeader::note_range_changed ()
{
	const uint8_t n = (uint8_t) (_view.highest_note () - _view.lowest_note () + 1);
	_row_height = std::floor (rows_height () / n) + 0.5;
	queue_draw ();
}

void
PianoRollHeader::on_size_request (GtkRequisition* r)
{
	r->width = std::max (20, (int) std::lrint (20.f * UIConfiguration::instance ().get_ui_scale ()));
}

void
PianoRollHeader::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::DrawingArea::on_size_allocate (a);
	// The added half puts the black key's edge in the middle of a pixel, where a Cairo line one
	// unit wide stays sharp: a width of 25 gives 17.5.
	_black_key_width = std::floor (0.7 * a.get_width ()) + 0.5;
}

// Writes two to nine points and returns no count, so the caller has to know how many belong to the
// type. White keys extend to the middle of a black key's row, beside that key: if the black row
// starts at 40 and h is 5, the line across it lies at 46.5, the white key above ends at 46 and the
// one below begins at 47.5.
void
PianoRollHeader::get_path (ItemType type, int note, double x[], double y[]) const
{
	const double w = get_width ();
	const double b = _black_key_width;
	const double h = std::floor (0.5 * _row_height);
	const double y0 = row_top (note) + 1.5, yt = y0 + 1;
	const double yb = row_bottom (note) + 1.5, yw = row_bottom (note) + 0.5;
	const double ym = y0 + h, yu = row_top (note + 1) + h + 2.5, yd = row_top (note - 1) + h + 1;
	auto put = [&] (std::initializer_list<std::pair<double, double>> pts) {
		int i = 0;
		for (auto const& p : pts) {
			x[i] = p.first;
			y[i] = p.second;
			++i;
		}
	};
	switch (type) {
	case BLACK_TOP_LINE:
		put ({ { 1.5, y0 }, { b, y0 } });
		break;
	case BLACK_MID_LINE:
		put ({ { b, ym }, { w - 1, ym } });
		break;
	case BLACK_KEY_BODY:
		put ({ { 1.5, yb }, { 1.5, yt }, { b, yt }, { b, yb }, { 1.5, yb } });
		break;
	case WHITE_TOP_LINE:
		put ({ { 1.5, y0 }, { w - 1.5, y0 } });
		break;
	case WHITE_FULL:
		put ({ { 1.5, yb }, { 1.5, yt }, { w - 1.5, yt }, { w - 1.5, yb }, { 1.5, yb } });
		break;
	case WHITE_EXTENDS_UP:
		put ({ { 1.5, yw },
		       { 1.5, yt },
		       { b + 1, yt },
		       { b + 1, yu },
		       { w - 1.5, yu },
		       { w - 1.5, yw },
		       { 1.5, yw } });
		break;
	case WHITE_EXTENDS_DOWN:
		put ({ { 1.5, yw },
		       { 1.5, yt },
		       { w - 1.5, yt },
		       { w - 1.5, yd },
		       { b + 1, yd },
		       { b + 1, yw },
		       { 1.5, yw } });
		break;
	case WHITE_EXTENDS_BOTH:
		put ({ { 1.5, yw },
		       { 1.5, yt },
		       { b + 1, yt },
		       { b + 1, yu },
		       { w - 1.5, yu },
		       { w - 1.5, yd },
		       { b + 1, yd },
		       { b + 1, yw },
		       { 1.5, yw } });
		break;
	}
}

bool
PianoRollHeader::on_expose_event (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	const uint8_t lo = _view.lowest_note (), hi = _view.highest_note ();
	const double ya = std::max (ev->area.y, 0);
	const double yb = std::min ((double) (ev->area.y + ev->area.height), std::floor (rows_height () - 1));
	/* one key more at each end: a neighbour's outline reaches into the
	 * exposed rows (a white key's half of a black key's row, the bevel
	 * on a row's edge), and the clip keeps it to them */
	const int lowest = std::max ((int) _view.y_to_note (yb) - 1, (int) lo);
	const int highest = std::min ((int) _view.y_to_note (ya) + 1, (int) hi);
	const double font_size = std::min (_row_height - 4, 10.0);
	cr->select_font_face ("Georgia", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
	cr->set_font_size (font_size);
	cr->set_line_width (1);
	const double w = get_width ();
	cr->set_source_rgb (0, 0, 0);
	cr->move_to (0.5, ev->area.y);
	cr->line_to (0.5, ev->area.y + ev->area.height);
	cr->stroke ();
	cr->move_to (w - 0.5, ev->area.y);
	cr->line_to (w - 0.5, ev->area.y + ev->area.height);
	cr->stroke ();

	/* a key's shape depends on the ends of the lane's range, never on
	 * those of the exposed rows: a partial redraw must match a whole one */
	double x[9], y[9];
	for (int i = lowest; i <= highest; ++i) {
		const bool lit = i == _hover_note;
		const bool down = _key_down[i];
		if (APianoKeyboard::is_black (i)) {
			Color const& face = lit ? black_highlight : black;
			// A pressed key swaps the two edge shades, which makes it look sunk; the face colour
			// depends on the hover alone.
			Color const& tl = down ? black_shade_dark : black_shade_light;
			Color const& br = down ? black_shade_light : black_shade_dark;
			get_path (BLACK_TOP_LINE, i, x, y);
			stroke (cr, x, y, 0, 1, Color (0, 0, 0));
			get_path (BLACK_MID_LINE, i, x, y);
			stroke (cr, x, y, 0, 1, Color (0, 0, 0));
			get_path (BLACK_KEY_BODY, i, x, y);
			render_rect (cr, i, x, y, face, tl, br);
			continue;
		}
		Color const& face = lit ? white_highlight : white;
		Color const& tl = down ? white_shade_dark : white_shade_light;
		Color const& br = down ? white_shade_light : white_shade_dark;
		auto extends_up = [&] () {
			get_path (WHITE_EXTENDS_UP, i, x, y);
			fill (cr, x, y, 7, face);
			stroke (cr, x, y, 0, 4, tl);
			stroke (cr, x, y, 4, 6, br);
		};
		// The pitch class tells where the black neighbours are: D, G and A have one on both sides,
		// E and B only below, C and F only above. At an end of the range the neighbour's row is
		// not there, so the key is drawn without that extension.
		switch (i % 12) {
		case 2:
		case 7:
		case 9:
			if (i == hi) {
				get_path (WHITE_EXTENDS_DOWN, i, x, y);
				render_eb (cr, i, x, y, face, tl, br);
			} else if (i == lo) {
				extends_up ();
			} else {
				get_path (WHITE_EXTENDS_BOTH, i, x, y);
				render_dga (cr, i, x, y, face, tl, br);
			}
			break;
		case 4:
		case 11:
			get_path (WHITE_TOP_LINE, i, x, y);
			stroke (cr, x, y, 0, 1, Color (0, 0, 0));
			if (i == lo) {
				get_path (WHITE_FULL, i, x, y);
				render_rect (cr, i, x, y, face, tl, br);
			} else {
				get_path (WHITE_EXTENDS_DOWN, i, x, y);
				render_eb (cr, i, x, y, face, tl, br);
			}
			break;
		default: /* C and F */
			if (i == hi) {
				get_path (WHITE_FULL, i, x, y);
				render_rect (cr, i, x, y, face, tl, br);
			} else {
				extends_up ();
			}
			if (i % 12 == 0) {
				const double k = row_bottom (i) - row_top (i) + 0.5;
				cr->set_source_rgb (0.3f, 0.3f, 0.3f);
				// Centres the label in the row by its baseline: for a row from 100 to 110 and a
				// _row_height of 10.5, the font size is 6.5 and k is 10.5, so the baseline lies at
				// 107. The octave number makes note 60 C4 and note 0 C-1.
				cr->move_to (2, row_bottom (i) - 1 - (k - font_size) / 2);
				cr->show_text ("C" + std::to_string (i / 12 - 1));
			}
			break;
		}
	}
	return true;
}

// Takes notes with lowest not above highest and widens them to the rows whose painting may change:
// 62 alone becomes 61 to 64, 64 alone 63 to 64, 61 alone 60 to 62. The clamp to the lane's range
// turns a highest of 255, which hover passes when the highlight goes away, into the top row.
void
PianoRollHeader::invalidate_note_range (int lowest, int highest)
{
	/* the white keys reach into their neighbours' rows */
	if (lowest % 12 != 0 && lowest % 12 != 5) {
		lowest -= 1;
	}
	lowest = std::max (lowest, (int) _view.lowest_note ());
	if (APianoKeyboard::is_black (highest)) {
		highest += 1;
	} else if (highest % 12 != 4 && highest % 12 != 11) {
		highest += 2;
	}
	highest = std::min (highest, (int) _view.highest_note ());
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return;
	}
	/* down to the lowest row's own bottom edge and the line under it, not
	 * the exact rows' height: the rows are floored one by one, and that
	 * height fell a pixel or two short of what the keys had drawn */
	const int y = (int) row_top (highest);
	win->invalidate_rect (Gdk::Rectangle (0, y, get_width (), (int) row_bottom (lowest) + 2 - y), false);
}

void
PianoRollHeader::hover (uint8_t note)
{
	if (note == _hover_note) {
		return;
	}
	// One span covers both keys, so a glide needs no invalidation of its own for the key it leaves
	// and the one it enters.
	if (_hover_note != 255) {
		invalidate_note_range (std::min (_hover_note, note), std::max (_hover_note, note));
	}
	_hover_note = note;
	if (_hover_note != 255) {
		invalidate_note_range (note, note);
	}
}

void
PianoRollHeader::set_note_highlight (uint8_t note)
{
	hover (note);
}

bool
PianoRollHeader::on_enter_notify_event (GdkEventCrossing* ev)
{
	hover (note_at (ev->y));
	return true;
}

bool
PianoRollHeader::on_leave_notify_event (GdkEventCrossing*)
{
	if (_hover_note != 255) {
		invalidate_note_range (_hover_note, _hover_note);
	}
	if (_sounding_note != 255) {
		// Leaving ends the sounding note even if the button is still held. _gliding stays set so
		// that the release drops the grab, and since motion also wants a sounding note, coming
		// back with the button held starts nothing.
		const uint8_t n = _sounding_note;
		_key_down[n] = false;
		_sounding_note = 255;
		send_note_off (n);
		if (n != _hover_note) {
			invalidate_note_range (n, n);
		}
	}
	_hover_note = 255;
	return true;
}

bool
PianoRollHeader::on_motion_notify_event (GdkEventMotion* ev)
{
	const uint8_t note = note_at (ev->y);
	hover (note);
	if (_gliding && _sounding_note != 255 && _sounding_note != note) {
		_key_down[_sounding_note] = false;
		send_note_off (_sounding_note);
		_sounding_note = note;
		if (!_key_down[note]) {
			_key_down[note] = true;
			send_note_on (note);
		}
	}
	return true;
}

bool
PianoRollHeader::on_button_press_event (GdkEventButton* ev)
{
	using Guikit::Keyboard;
	const uint8_t note = note_at (ev->y);
	// GDK reports a double click as an extra event after the second press; taken as a press, it
	// would toggle the key and add a second grab.
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	if (ev->button == 2 && Keyboard::no_modifiers_active (ev->state)) {
		PitchSelect (note); /* EMIT SIGNAL */
	} else if (Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier) &&
		   (ev->button == 1 || ev->button == 2)) {
		PitchExtend (note); /* EMIT SIGNAL */
	} else if (ev->button == 1) {
		add_modal_grab ();
		_gliding = true;
		if (_key_down[note]) {
			_key_down[note] = false;
			_sounding_note = 255;
			send_note_off (note);
		} else {
			_key_down[note] = true;
			_sounding_note = note;
			send_note_on (note);
		}
		invalidate_note_range (note, note);
	}
	return true;
}

bool
PianoRollHeader::on_button_release_event (GdkEventButton* ev)
{
	if (_gliding) {
		remove_modal_grab ();
		const uint8_t note = note_at (ev->y);
		if (note == _sounding_note) {
			_key_down[note] = false;
			_sounding_note = 255;
			send_note_off (note);
			invalidate_note_range (note, note);
		}
	}
	_gliding = false;
	return true;
}

bool
PianoRollHeader::on_scroll_event (GdkEventScroll*)
{
	return true;
}

// Joins the status nibble and the lane's channel: 0x90 with channel 9 gives 0x99, so the channel
// has to be within 0 to 15. Without a MIDI lane or track it returns quietly; the callers' key
// flags change all the same.
void
PianoRollHeader::send_note (uint8_t status, uint8_t note)
{
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (&_view.trackview ());
	boost::shared_ptr<SORREL::MidiTrack> track =
		lane ? lane->midi_track () : boost::shared_ptr<SORREL::MidiTrack> ();
	if (!track) {
		return;
	}
	_event[0] = (uint8_t) (status | lane->get_channel_for_add ());
	_event[1] = note;
	_event[2] = 100;
	track->write_immediate_event (3, _event);
}

void
PianoRollHeader::send_note_on (uint8_t note)
{
	send_note (0x90, note);
}

void
PianoRollHeader::send_note_off (uint8_t note)
{
	send_note (0x80, note);
}
