/*
 * Draws an editable clock that shows one sample count as timecode, bars and beats, minutes and
 * seconds, seconds or samples, and turns typing, dragging and scrolling back into a sample count.
 * Values enter through set, which does nothing without a session; it clamps the value, hands it to
 * the painter for the current mode and stores it in current_value. An edit runs from start_edit
 * through insert_digit to end_edit or end_edit_relative and works on edit_text, beside the stored
 * value. The painters, the digit slots, the field lookup and the parsers share one column layout
 * per mode, so a changed face format has to be followed in all of them.
 */
#include "transport/audio_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"
#include "kiln/enumwriter.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"
#include "sorrel/transport_master.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"

using namespace SORREL;
using Guikit::Keyboard;

// The non-transient clocks now alive. The pointers are not owned: the constructor adds them and
// the destructor takes them out.
std::vector<AudioClock*> AudioClock::clocks;
// Shared by the whole class and without an argument, so a listener learns that some clock changed
// its mode but not which one.
sigc::signal<void> AudioClock::ModeChanged;

namespace {

// The painters test for values strictly inside the limit, so a value clamped to the limit itself
// shows as out of range. The negated limit also fits in 64 bits, which the clamp in set relies on.
const int64_t default_limit = std::numeric_limits<int64_t>::max () - 1;

/* the template texts the size is measured from */
const char* const minsec_template = " 88:88:88,888 ";
// The leading blank stands for the sign column that the faces begin with. Measuring a fixed text
// keeps the clock's size from changing with the digits shown.
const char* const other_template = " 88:88:88,88 ";

/* typed digits as a count; more than a 64-bit count holds stays at the
 * largest, which the clock's limit then shows as out of range */
long long
digit_count (std::string const& digits)
{
	return strtoll (digits.c_str (), 0, 10);
}

/* a value moved by a distance, held at the ends of the 64-bit range so
 * that a clock already out of range cannot wrap round */
int64_t
moved (int64_t value, int64_t distance)
{
	int64_t r;
	// The builtin returns true on overflow. Only a positive distance can pass the top and only a
	// negative one the bottom, so the sign of the distance tells which end was hit.
	if (__builtin_add_overflow (value, distance, &r)) {
		return distance > 0 ? std::numeric_limits<int64_t>::max () : std::numeric_limits<int64_t>::min ();
	}
	return r;
}

/* Pango attributes carry their own copy; a null colour means none set */
Pango::Attribute
fg (uint32_t rgba)
{
	// Pango takes 16-bit channels, and 257 spreads 8 bits over the full range: 255 * 257 is 65535.
	// The lowest byte, the alpha, is not used for text.
	return Pango::Attribute::create_attr_foreground (((rgba >> 24) & 0xff) * 257, ((rgba >> 16) & 0xff) * 257,
							 ((rgba >> 8) & 0xff) * 257);
}

} // namespace

// The mode starts as BBT so that the set_mode call in the body sees a change; with Timecode here
// it would return early and leave the digit slots empty and the template unmeasured.
AudioClock::AudioClock (std::string const& name, bool transient, std::string const& widget_name, bool editable,
			bool follows_playhead, bool duration, bool with_info, bool accept_on_focus_out)
	: context_menu (0)
	, display_mode (BBT)
	, shows_duration (duration)
	, display_offset (0)
	, current_value (0)
	, clock_name (name)
	, transient_clock (transient)
	, user_editable (editable)
	, tracks_playhead (follows_playhead)
	, commit_on_focus_out (accept_on_focus_out)
	, is_off (false)
	, digit_width (0)
	, allow_negative (false)
	, edit_negative (false)
	, value_limit (default_limit)
	, has_info (with_info)
	, text_colour_attr (fg (0xffffffff))
	, edited_colour_attr (fg (0xff0000ff))
	, font_attr (Pango::Attribute::create_attr_size (10240))
	, have_font_attr (false)
	, edited_chars (0)
	, requested_width (0)
	, requested_height (0)
	, text_width (0)
	, text_height (0)
	, background_radius (4.0)
	, text_font_size (10240)
	, in_edit (false)
	, bbt_reference (-1)
	, drag_active (false)
	, press_y (0)
	, last_drag_y (0)
	, drag_accumulation (0)
	, dragged_field (NoField)
	, x_scale (1.0)
	, y_scale (1.0)
{
	// The colour arrays are not in the initialiser list, so they are zeroed here; set_colors fills
	// them when the widget is realized.
	for (int i = 0; i < 4; ++i) {
		background_rgba[i] = cursor_rgba[i] = 0;
	}
	set_can_focus (true);
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::POINTER_MOTION_MASK |
		    Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::FOCUS_CHANGE_MASK);

	// The layout has to exist before set_mode runs, because set_mode clears the face through it.
	text_layout = Pango::Layout::create (get_pango_context ());
	text_layout->set_attributes (normal_attrs);

	set_widget_name (widget_name);

	set_mode (Timecode, false);
	AudioClock::set (current_value, true);

	if (!transient_clock) {
		clocks.push_back (this);
	}

	left_info_button.add (left_info_label);
	right_info_button.add (right_info_label);
	left_info_button.set_name ("transport option button");
	right_info_button.set_name ("transport option button");
	/* No placeholder text: thirteen digits in the small font make the
	 * transport bar wider than a 1280-pixel screen, and a window that grew
	 * for it at start-up does not shrink back. */
	Pango::FontDescription small = UIConfiguration::instance ().get_SmallFont ();
	left_info_label.modify_font (small);
	right_info_label.modify_font (small);

	// Slots made with mem_fun on a widget are dropped when the widget is destroyed, so the
	// destructor has nothing to disconnect for these two.
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &AudioClock::set_colors));
	UIConfiguration::instance ().DPIChanged.connect (sigc::mem_fun (*this, &AudioClock::dpi_reset));
}

// The menu is null until it is first opened, which delete accepts. A transient clock is not in the
// list, so a failed find is normal here.
AudioClock::~AudioClock ()
{
	delete context_menu;
	std::vector<AudioClock*>::iterator i = std::find (clocks.begin (), clocks.end (), this);
	if (i != clocks.end ()) {
		clocks.erase (i);
	}
}

void
AudioClock::set_widget_name (std::string const& n)
{
	// The name is also the prefix of the colour keys: "transport" becomes "transport clock". A
	// realized clock therefore has to read its colours again, while an unrealized one gets them in
	// on_realize.
	set_name (n.empty () ? std::string ("clock") : n + " clock");
	if (get_realized ()) {
		set_colors ();
	}
}

void
AudioClock::on_realize ()
{
	CairoWidget::on_realize ();
	// The style's own font can be used from here on, so the size is measured again and then kept
	// as the requested size, which on_size_request hands out from now on.
	measure_template ();
	requested_width = text_width;
	requested_height = text_height;
	set_colors ();
}

void
AudioClock::on_style_changed (Glib::RefPtr<Gtk::Style> const& old)
{
	CairoWidget::on_style_changed (old);
	measure_template ();
	set_colors ();
}

// Measures the template for the current mode in a layout of its own, so the shown text is left
// alone. The font is the one given to set_font if there was one, else the style's. The resulting
// text_width and text_height place the text in render and map the pointer in index_at.
void
AudioClock::measure_template ()
{
	Glib::RefPtr<Pango::Layout> tmp = Pango::Layout::create (get_pango_context ());
	Pango::FontDescription font =
		get_realized () ? get_style ()->get_font () : SORREL_UI_UTILS::get_font_for_style (get_name ());
	if (have_font_attr) {
		font = given_font;
	}
	tmp->set_font_description (font);
	tmp->set_text (display_mode == MinSec ? minsec_template : other_template);
	tmp->get_pixel_size (text_width, text_height);
}

void
AudioClock::on_size_request (Gtk::Requisition* req)
{
	// A non-zero width means the size is settled. Code that changes the size clears both numbers
	// and queues a resize, which leads to a new measurement here.
	if (requested_width) {
		req->width = requested_width;
		req->height = requested_height;
		return;
	}
	measure_template ();
	req->width = text_width;
	req->height = text_height;
}

void
AudioClock::set_corner_radius (double r)
{
	background_radius = r;
	requested_width = requested_height = 0;
	queue_resize ();
}

void
AudioClock::dpi_reset ()
{
	requested_width = requested_height = 0;
	queue_resize ();
}

void
AudioClock::set_scale (double x, double y)
{
	x_scale = x;
	y_scale = y;
	queue_draw ();
}

void
AudioClock::set_font (Pango::FontDescription font)
{
	text_font_size = font.get_size ();
	font_attr = Pango::Attribute::create_attr_font_desc (font);
	given_font = font;
	have_font_attr = true;
	/* the size follows the font it now draws in */
	requested_width = requested_height = 0;
	measure_template ();
	queue_resize ();
	// The width of one digit is kept for the cursor, which render draws one digit to the right of
	// the position Pango reports.
	Glib::RefPtr<Pango::Layout> tmp = Pango::Layout::create (get_pango_context ());
	tmp->set_font_description (font);
	tmp->set_text ("8");
	int h;
	tmp->get_pixel_size (digit_width, h);
	// The attribute lists hold copies, so a new font reaches the text only when the lists are
	// rebuilt.
	show_edit_status (in_edit ? edited_chars : 0);
	AudioClock::set (current_value, true);
}

// Looks up four colours under keys made of the widget name and the active state, such as
// "transport clock active: background". The text attributes are replaced and then put into fresh
// lists by show_edit_status.
void
AudioClock::set_colors ()
{
	std::string const n = get_name ();
	UIConfiguration& c = UIConfiguration::instance ();
	std::string const active = _active ? " active" : "";
	uint32_t const bg = c.color (string_compose ("%1%2: background", n, active));
	uint32_t const text = c.color (string_compose ("%1%2: text", n, active));
	uint32_t const edited = c.color (string_compose ("%1%2: edited text", n, active));
	uint32_t const cursor = c.color (string_compose ("%1%2: cursor", n, active));
	for (int i = 0; i < 4; ++i) {
		// The colour is packed as RGBA with red on top, so i = 0 shifts by 24 and i = 3 by 0.
		// 0xff8000ff gives 1.0, about 0.5, 0.0 and 1.0.
		background_rgba[i] = ((bg >> (24 - 8 * i)) & 0xff) / 255.0;
		cursor_rgba[i] = ((cursor >> (24 - 8 * i)) & 0xff) / 255.0;
	}
	text_colour_attr = fg (text);
	edited_colour_attr = fg (edited);
	show_edit_status (in_edit ? edited_chars : 0);
	queue_draw ();
}

void
AudioClock::set_active_state (bool yn)
{
	if (yn != _active) {
		_active = yn;
		set_colors ();
	}
}

/* the normal list has the text colour; the edit list adds the edited
 * colour over the last highlighted characters */
void
AudioClock::show_edit_status (int highlighted)
{
	edited_chars = highlighted;
	// Both lists start empty each time; inserting into the old ones would pile up stale fonts and
	// colours.
	normal_attrs = Pango::AttrList ();
	edit_attrs = Pango::AttrList ();
	if (have_font_attr) {
		normal_attrs.insert (font_attr);
		edit_attrs.insert (font_attr);
	}
	normal_attrs.insert (text_colour_attr);
	edit_attrs.insert (text_colour_attr);
	if (highlighted > 0) {
		int const len = (int) edit_text.size ();
		Pango::Attribute e = edited_colour_attr;
		// Pango counts in bytes from the start of the text. With 12 characters and 4 highlighted
		// the range is 8 to 12; the max keeps the start at zero when the text is shorter than the
		// highlight.
		e.set_start_index (std::max (0, len - highlighted));
		e.set_end_index (len);
		edit_attrs.insert (e);
	}
	// in_edit picks the list, so callers change in_edit first and call this afterwards.
	text_layout->set_attributes (in_edit ? edit_attrs : normal_attrs);
}

void
AudioClock::set_face (std::string const& t)
{
	text_layout->set_text (t);
}

std::string
AudioClock::text () const
{
	return text_layout->get_text ();
}

// Paints back to front: background, centred text, the edit cursor, then the gloss. The text is
// placed by the template's measured size rather than by its own, so it does not shift as the
// digits change.
void
AudioClock::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	int const w = get_width ();
	int const h = get_height ();
	cairo_t* cr = ctx->cobj ();

	cairo_set_source_rgba (cr, background_rgba[0], background_rgba[1], background_rgba[2], background_rgba[3]);
	if (background_radius > 0) {
		// The radius is held to half the shorter side; beyond that the corner arcs would overlap.
		double const r = std::min (background_radius, std::min (w, h) / 2.0);
		cairo_new_sub_path (cr);
		cairo_arc (cr, w - r, r, r, -M_PI / 2, 0);
		cairo_arc (cr, w - r, h - r, r, 0, M_PI / 2);
		cairo_arc (cr, r, h - r, r, M_PI / 2, M_PI);
		cairo_arc (cr, r, r, r, M_PI, 3 * M_PI / 2);
		cairo_close_path (cr);
	} else {
		cairo_rectangle (cr, 0, 0, w, h);
	}
	cairo_fill (cr);

	double const tw = text_width * x_scale;
	double const th = text_height * y_scale;
	// The save and restore keep the text scale away from the cursor and the gloss, which are drawn
	// in plain widget coordinates.
	cairo_save (cr);
	cairo_move_to (cr, (w - tw) / 2.0, (h - th) / 2.0);
	if (x_scale != 1.0 || y_scale != 1.0) {
		cairo_scale (cr, x_scale, y_scale);
	}
	pango_cairo_show_layout (cr, text_layout->gobj ());
	cairo_restore (cr);

	if (in_edit) {
		cairo_set_source_rgba (cr, cursor_rgba[0], cursor_rgba[1], cursor_rgba[2], cursor_rgba[3]);
		if (!digit_slots.empty ()) {
			// Once every slot has its digit there is no next place to type, so no cursor is drawn.
			if (typed_digits.size () < digit_slots.size ()) {
				// Before the first digit the cursor stands at the last character, where typing
				// starts. After that it stands at the slot the typed digits reach next: with one
				// timecode digit typed that is digit_slots[1], column 10.
				int index = typed_digits.empty () ? std::max (0, (int) edit_text.size () - 1)
								  : digit_slots[typed_digits.size ()];
				Pango::Rectangle pos = text_layout->get_cursor_strong_pos (index);
				double x =
					std::min (w - 2.0, (w - text_width) / 2.0 +
								   pos.get_x () / (double) PANGO_SCALE + digit_width);
				cairo_rectangle (cr, x, (h - text_height) / 2.0, 2,
						 pos.get_height () / (double) PANGO_SCALE);
				cairo_fill (cr);
			}
		} else if (typed_digits.empty ()) {
			cairo_rectangle (cr, w / 2.0, (h - text_height) / 2.0, 2, h);
			cairo_fill (cr);
		}
	}

	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		/* the glossy reflection over the top half */
		cairo_pattern_t* p = cairo_pattern_create_linear (0, 0, 0, h);
		cairo_pattern_add_color_stop_rgba (p, 0, 1, 1, 1, 0.12);
		// Two stops at the same offset make a hard edge: the shine ends at half height and the
		// lower half stays clear.
		cairo_pattern_add_color_stop_rgba (p, 0.5, 1, 1, 1, 0.04);
		cairo_pattern_add_color_stop_rgba (p, 0.5, 0, 0, 0, 0);
		cairo_set_source (cr, p);
		cairo_rectangle (cr, 0, 0, w, h);
		cairo_fill (cr);
		cairo_pattern_destroy (p);
	}
}

/* ---- showing a value ---- */

void
AudioClock::set (samplepos_t when, bool force, samplecnt_t offset)
{
	if ((!force && !get_visible ()) || !_session) {
		return;
	}
	display_offset = offset;
	if (shows_duration) {
		// A duration clock stores the length itself, not the end position. Repainting it with the
		// default offset therefore leaves the length as it was.
		when = when - offset;
	}
	when = std::max<samplepos_t> (-value_limit, std::min<samplepos_t> (value_limit, when));

	// The comparison comes after the offset and the clamp, so two inputs beyond the limit count as
	// the same value and are not painted twice.
	if (when == current_value && !force) {
		return;
	}

	bool tempo_buttons = false;
	// During an edit the face belongs to the typed text. The new value is still stored below, and
	// the relative entry works from that stored value.
	if (!in_edit) {
		switch (display_mode) {
		case Timecode:
			set_timecode (when, false);
			break;
		case BBT:
			set_bbt (when, offset);
			tempo_buttons = true;
			break;
		case MinSec:
			set_minsec (when);
			break;
		case Seconds:
			set_seconds (when);
			break;
		case Samples:
			set_samples (when);
			break;
		}
	}
	// The info buttons can be pressed only when bars and beats were painted in this call; in the
	// other modes and during an edit they are flat labels.
	set_info_buttons (tempo_buttons);
	queue_draw ();
	current_value = when;
}

void
AudioClock::set_info_buttons (bool tempo_buttons)
{
	if (!has_info) {
		return;
	}
	left_info_button.set_sensitive (tempo_buttons);
	right_info_button.set_sensitive (tempo_buttons);
	left_info_button.set_state (Gtk::STATE_NORMAL);
	right_info_button.set_state (Gtk::STATE_NORMAL);
	if (tempo_buttons) {
		left_info_label.set_alignment (0.5, 0.5);
		right_info_label.set_alignment (0.5, 0.5);
		left_info_button.set_relief (Gtk::RELIEF_NORMAL);
		right_info_button.set_relief (Gtk::RELIEF_NORMAL);
		left_info_button.set_tooltip_text (_ ("Change current tempo"));
		right_info_button.set_tooltip_text (_ ("Change current time signature"));
	} else {
		left_info_label.set_alignment (0, 0.5);
		right_info_label.set_alignment (1, 0.5);
		left_info_button.set_relief (Gtk::RELIEF_NONE);
		right_info_button.set_relief (Gtk::RELIEF_NONE);
		left_info_button.set_tooltip_text ("");
		right_info_button.set_tooltip_text ("");
	}
}

// Keeps the markup beside the label, since a label gives back its text without the markup it was
// set from.
void
AudioClock::set_info (Gtk::Label& l, std::string& store, std::string const& markup)
{
	if (!has_info) {
		return;
	}
	store = markup;
	l.set_markup (markup);
}

// Takes the place of the whole painter when the clock is off, so both info labels are emptied
// along with the face; otherwise they would go on showing the last mode's details.
void
AudioClock::set_blank_face (char const* face)
{
	set_face (face);
	set_info (left_info_label, left_info_markup, "");
	set_info (right_info_label, right_info_markup, "");
}

void
AudioClock::set_out_of_bounds (bool negative)
{
	if (shows_duration) {
		set_face (negative ? " >>> -- <<< " : " >>> ++ <<< ");
	} else {
		set_face (negative ? " <<<<<<<<<< " : " >>>>>>>>>> ");
	}
}

void
AudioClock::show_sync_info ()
{
	if (!has_info || !_session) {
		return;
	}
	boost::shared_ptr<SORREL::TransportMaster> m = SORREL::TransportMasterManager::instance ().current ();
	// No master has been chosen yet, so there is nothing to name; the checks below all need one.
	if (!m) {
		set_info (left_info_label, left_info_markup, "--pending--");
		set_info (right_info_label, right_info_markup, "");
		return;
	}
	// With the session on its own transport the master is named but its position is not shown, as
	// the clock is not following it.
	if (!_session->transport ().transport_master_is_external ()) {
		set_info (left_info_label, left_info_markup,
			  string_compose ("%1/%2", _ ("INT"), m->display_name (true)));
		set_info (right_info_label, right_info_markup, "");
		return;
	}
	switch (m->type ()) {
	case SORREL::Engine:
		set_info (left_info_label, left_info_markup, m->name ());
		set_info (right_info_label, right_info_markup, "");
		break;
	case SORREL::MTC:
	case SORREL::LTC:
		// The type value alone does not give access to the timecode format, so the cast is needed;
		// if it fails the labels keep what they had.
		if (auto tc = boost::dynamic_pointer_cast<SORREL::TimecodeTransportMaster> (m)) {
			const bool matching =
				tc->apparent_timecode_format () == _session->config.get_timecode_format ();
			// The label is the first letter of the master's name followed by its position, green
			// when its timecode format is the session's and red when the two differ.
			set_info (left_info_label, left_info_markup,
				  string_compose ("%1<span face=\"monospace\" foreground=\"%3\">%2</span>",
						  m->display_name (true).substr (0, 1), m->position_string (),
						  matching ? "#66ff66" : "#ff3333"));
			set_info (right_info_label, right_info_markup, m->delta_string ());
		}
		break;
	case SORREL::MIDIClock:
		set_info (left_info_label, left_info_markup, m->display_name (true));
		set_info (right_info_label, right_info_markup, m->delta_string ());
		break;
	}
}

void
AudioClock::set_timecode (samplepos_t when, bool)
{
	if (is_off) {
		set_blank_face (" --:--:--:--");
		return;
	}
	int64_t const m = when < 0 ? -when : when;
	if (m < value_limit) {
		::Timecode::Time t;
		if (shows_duration) {
			_session->timecode ().timecode_duration (m, t);
		} else {
			_session->timecode ().timecode_time (m, t);
		}
		// The conversion was given the magnitude, so the sign is put back here before the text is
		// made.
		t.negative = t.negative || when < 0;
		set_face (::Timecode::timecode_format_time (t));
	} else {
		set_out_of_bounds (when < 0);
	}
	show_sync_info ();
}

// Positions are looked up in the tempo map directly. A duration is the difference between two map
// positions, taken from the offset or, when that is zero, from bbt_reference, because the length
// of a bar depends on where it lies.
void
AudioClock::set_bbt (samplepos_t when, samplecnt_t offset)
{
	if (is_off || when >= value_limit || when < -value_limit) {
		set_blank_face (" ---|--|----");
		return;
	}
	TempoMap const& map = _session->tempo_map ();
	bool const negative = when < 0;
	samplepos_t const m = negative ? -when : when;
	BBT_Time bbt;

	if (!shows_duration) {
		bbt = map.bbt_at_sample (m);
	} else if (m == 0) {
		// A zero length is written out by hand, since positions count bars and beats from 1 while
		// a duration begins at 0|0|0.
		bbt = BBT_Time (0, 0, 0);
	} else {
		samplepos_t const reference = offset ? offset : bbt_reference;
		double const d = map.meter_at_sample (reference).divisions_per_bar ();
		BBT_Time end, start;
		if (!negative) {
			end = map.bbt_at_beat (map.beat_at_sample (reference + m));
			start = map.bbt_at_sample (reference);
		} else {
			// A negative duration ends at the reference and begins m samples before it, so the
			// subtraction below still has the later point first.
			end = map.bbt_at_beat (map.beat_at_sample (reference));
			start = map.bbt_at_sample (reference - m);
		}
		bbt.bars = end.bars - start.bars;
		bbt.beats = end.beats;
		// Ticks borrow from beats and beats from bars. In 4/4 from 1|4|1000 to 3|1|200 the ticks
		// are short, and beat 1 has none to lend, so a bar goes and the beat becomes 4. The beats
		// then cancel, leaving one bar, no beats and ticks_per_beat - 800 ticks.
		if (end.ticks < start.ticks) {
			if (bbt.beats == 1) {
				bbt.bars--;
				bbt.beats = (uint32_t) d;
			} else {
				bbt.beats--;
			}
			bbt.ticks = BBT_Time::ticks_per_beat - (start.ticks - end.ticks);
		} else {
			bbt.ticks = end.ticks - start.ticks;
		}
		// Here the bar lends its beats: in 4/4 from 1|3|0 to 2|2|0, beat 2 is before beat 3, so
		// the result is 4 - (3 - 2) = 3 beats and the bar count drops from 1 to 0.
		if (bbt.beats < start.beats) {
			bbt.beats = (uint32_t) d - (start.beats - bbt.beats);
			bbt.bars--;
		} else {
			bbt.beats = bbt.beats - start.beats;
		}
	}

	char buf[32];
	// Three, two and four digits after the sign put the separators at columns 4 and 7; the BBT
	// digit slots and field_at_index count on that.
	snprintf (buf, sizeof (buf), "%c%03u|%02u|%04u", negative ? '-' : ' ', bbt.bars, bbt.beats, bbt.ticks);
	set_face (buf);

	if (has_info) {
		// The tempo and meter shown belong to the reference point when one is set. A negative
		// reference means none, and then the shown value's own position is used.
		samplepos_t const p = bbt_reference >= 0 ? bbt_reference : m;
		Tempo const t = map.tempo_at_sample (p);
		MeterSection const& ms = map.meter_at_sample (p);
		char tb[64];
		if (t.note_type () == 4) {
			snprintf (tb, sizeof (tb), "\u2669 = %.3f", t.note_types_per_minute ());
			set_info (left_info_label, left_info_markup, string_compose ("%1", tb));
		} else if (t.note_type () == 8) {
			snprintf (tb, sizeof (tb), "\u266a = %.3f", t.note_types_per_minute ());
			set_info (left_info_label, left_info_markup, string_compose ("%1", tb));
		} else {
			snprintf (tb, sizeof (tb), "%.1f = %.3f", t.note_type (), t.note_types_per_minute ());
			set_info (left_info_label, left_info_markup, string_compose ("%1: %2", Q_ ("Tempo|T"), tb));
		}
		snprintf (tb, sizeof (tb), "%g/%g", ms.divisions_per_bar (), ms.note_divisor ());
		set_info (right_info_label, right_info_markup, string_compose ("%1: %2", Q_ ("TimeSignature|TS"), tb));
	}
}

// Peels off hours, minutes and seconds and turns the rest into milliseconds. At 48000 Hz, 2952000
// samples leave 72000 after one minute and 24000 after one more second, which gives "
// 00:01:01.500". The sign is taken from the original value, as the arithmetic runs on the
// magnitude.
void
AudioClock::print_minsec (samplepos_t when, char* buf, size_t bufsize, float rate)
{
	float r = (float) (when < 0 ? -when : when);
	int const hrs = (int) floorf (r / (3600.0f * rate));
	r -= floorf (hrs * 3600.0f * rate);
	int const mins = (int) floorf (r / (60.0f * rate));
	r -= floorf (mins * 60.0f * rate);
	int const secs = (int) floorf (r / rate);
	r -= floorf (secs * rate);
	int const millisecs = (int) floor ((double) r * 1000.0 / rate);
	snprintf (buf, bufsize, "%c%02d:%02d:%02d.%03d", when < 0 ? '-' : ' ', hrs, mins, secs, millisecs);
}

void
AudioClock::set_minsec (samplepos_t when)
{
	if (is_off) {
		set_blank_face (" --:--:--.---");
		return;
	}
	if (when > -value_limit && when < value_limit) {
		char buf[32];
		print_minsec (when, buf, sizeof (buf), (float) _session->sample_rate ());
		set_face (buf);
	} else {
		set_out_of_bounds (when < 0);
	}
	show_sync_info ();
}

void
AudioClock::set_seconds (samplepos_t when)
{
	if (is_off) {
		set_blank_face (" ----------");
		return;
	}
	if (when > -value_limit && when < value_limit) {
		char buf[32];
		float const s = (float) when / (float) _session->sample_rate ();
		// Both formats come to 12 columns, with the tenths at 11 and the point at 10. A minus
		// stands right before the first digit here, not in column 0, which is why read_signed
		// searches for it.
		snprintf (buf, sizeof (buf), when < 0 ? "%12.1f" : " %11.1f", s);
		set_face (buf);
	} else {
		set_out_of_bounds (when < 0);
	}
	show_sync_info ();
}

void
AudioClock::set_samples (samplepos_t when)
{
	if (is_off) {
		set_blank_face (" ----------");
		return;
	}
	if ((when < 0 ? -when : when) < value_limit) {
		char buf[32];
		if (when < 0) {
			// The sign stays in column 0 with the padding after it, so the digits are
			// right-aligned for both signs.
			snprintf (buf, sizeof (buf), "-%10lld", (long long) -when);
		} else {
			snprintf (buf, sizeof (buf), " %10lld", (long long) when);
		}
		set_face (buf);
	} else {
		set_out_of_bounds (when < 0);
	}
	if (has_info) {
		samplecnt_t const rate = _session->sample_rate ();
		char buf[32];
		// A rate that is not a multiple of 100 would lose digits in the short form: 44100 shows as
		// 44.1kHz but 44056 as 44056Hz.
		if (rate % 100) {
			snprintf (buf, sizeof (buf), "%lldHz", (long long) rate);
		} else {
			snprintf (buf, sizeof (buf), "%.1fkHz", rate * 0.001);
		}
		set_info (left_info_label, left_info_markup, string_compose ("%1 %2", _ ("SR"), buf));
		float const pull = _session->config.get_video_pullup ();
		if (pull != 0) {
			snprintf (buf, sizeof (buf), _ ("%+.4f%%"), pull);
			set_info (right_info_label, right_info_markup, string_compose ("%1 %2", _ ("Pull"), buf));
		} else {
			set_info (right_info_label, right_info_markup, "");
		}
	}
}

/* ---- modes and flags ---- */

void
AudioClock::fill_digit_slots ()
{
	// Columns of the digits in each face, from the right, with the separators left out: timecode
	// skips 9, 6 and 3. The number of slots is also the most digits that can be typed. Samples
	// mode has no fixed columns, and an empty list is how the edit code recognises it.
	static const int tc[] = { 11, 10, 8, 7, 5, 4, 2, 1 };
	static const int bbt[] = { 11, 10, 9, 8, 6, 5, 3, 2, 1 };
	static const int ms[] = { 12, 11, 10, 8, 7, 5, 4, 2, 1 };
	static const int sec[] = { 11, 9, 8, 7, 6, 5, 4, 3, 2, 1 };
	digit_slots.clear ();
	switch (display_mode) {
	case Timecode:
		digit_slots.assign (tc, tc + 8);
		break;
	case BBT:
		digit_slots.assign (bbt, bbt + 9);
		break;
	case MinSec:
		digit_slots.assign (ms, ms + 9);
		break;
	case Seconds:
		digit_slots.assign (sec, sec + 10);
		break;
	case Samples:
		break;
	}
}

void
AudioClock::set_mode (Mode m, bool keep_quiet)
{
	if (m == display_mode) {
		return;
	}
	display_mode = m;
	digit_slots.clear ();
	set_face ("");
	measure_template ();
	fill_digit_slots ();
	// The value has not changed, so without force the new mode's face would not be painted.
	AudioClock::set (current_value, true);
	// ModeChanged is the class-wide signal and is held back for transient clocks and quiet calls;
	// ModeSwitched below is sent on any real change.
	if (!transient_clock && !keep_quiet) {
		ModeChanged (); /* EMIT SIGNAL */
	}
	ModeSwitched (); /* EMIT SIGNAL */
}

void
AudioClock::set_off (bool yn)
{
	if (yn == is_off) {
		return;
	}
	is_off = yn;
	AudioClock::set (current_value, true);
}

void
AudioClock::set_is_duration (bool yn)
{
	if (yn == shows_duration) {
		return;
	}
	shows_duration = yn;
	AudioClock::set (current_value, true);
}

samplecnt_t
AudioClock::current_duration (samplepos_t pos) const
{
	// Reads the shown text back instead of current_value, so that the same count of bars and beats
	// can be measured from a different position.
	if (display_mode == BBT) {
		/* bars and beats are as long as they are where they start */
		return duration_from_bbt_text (text (), pos);
	}
	return current_value;
}

/* ---- entry ---- */

void
AudioClock::focus ()
{
	start_edit ();
}

// Takes a snapshot of the face. Modes with slots start from the old text, so digits that are not
// typed over keep their value; Samples mode starts empty and takes a whole new number. Nothing is
// stored until the edit is ended with a commit.
void
AudioClock::start_edit ()
{
	if (in_edit) {
		return;
	}
	saved_text = text ();
	if (!digit_slots.empty ()) {
		edit_text = saved_text;
	} else {
		edit_text.clear ();
		set_face ("");
	}
	typed_digits.clear ();
	in_edit = true;
	edit_negative = false;
	queue_draw ();
	// The magic-widget grab is paired with the release in drop_focus, which has to run when the
	// edit ends.
	Keyboard::magic_widget_grab_focus ();
	grab_focus ();
}

// Keeps the typed digits apart from the text and lays them over it from the right. Typing 1 then 2
// into timecode puts 1 in column 11, then 2 in column 11 and 1 in column 10.
void
AudioClock::insert_digit (int digit, bool remove)
{
	if (!remove) {
		if (!digit_slots.empty () && typed_digits.size () >= digit_slots.size ()) {
			// Digits past the last slot are ignored. This also bounds the length of typed_digits
			// for the conversions in typed_distance.
			return;
		}
		typed_digits += (char) ('0' + digit);
	} else if (!typed_digits.empty ()) {
		typed_digits.erase (typed_digits.size () - 1);
	}

	int highlighted = 0;
	if (digit_slots.empty ()) {
		if (remove) {
			if (!edit_text.empty ()) {
				edit_text.erase (edit_text.size () - 1);
			}
		} else {
			edit_text += (char) ('0' + digit);
		}
		// The text is padded for display, so the digits are picked out and formatted again on each
		// key; otherwise the padding and the new digit would drift apart.
		std::string digits;
		for (char c : edit_text) {
			if (c >= '0' && c <= '9') {
				digits += c;
			}
		}
		if (!digits.empty ()) {
			char buf[32];
			snprintf (buf, sizeof (buf), " %10lld", digit_count (digits));
			edit_text = buf;
		}
		highlighted = (int) edit_text.size ();
	} else {
		// Starting from the saved text each time is what lets Backspace bring back the digit that
		// was covered.
		edit_text = saved_text;
		size_t const n = typed_digits.size ();
		for (size_t i = 0; i < n; ++i) {
			int const slot = digit_slots[i];
			// The saved text can be shorter than the slots expect, for example when it is empty,
			// so each column is checked before it is written.
			if (slot < (int) edit_text.size ()) {
				edit_text[slot] = typed_digits[n - 1 - i];
			}
		}
		if (n > 0) {
			// The highlight runs from the leftmost typed digit to the end, separators included:
			// three timecode digits reach column 8, so 12 - 8 = 4 characters are marked.
			highlighted = (int) edit_text.size () - digit_slots[n - 1];
		}
	}

	// The sign is written to index 0 below, so the text must have at least one character.
	if (edit_text.empty ()) {
		edit_text = " ";
	}
	if (edit_negative) {
		edit_text[0] = '-';
	} else if (!saved_text.empty () && saved_text[0] == '-') {
		edit_text[0] = '_';
	} else {
		edit_text[0] = ' ';
	}
	set_face (edit_text);
	show_edit_status (highlighted);
	queue_draw ();
}

// Checks the text by the rules of the mode and may also rewrite it, so it has to run before
// value_from_edit_text. In the other modes the ranges are tested; Seconds and Samples pass as they
// are.
bool
AudioClock::validate_entry ()
{
	if (!_session) {
		return false;
	}
	switch (display_mode) {
	case Timecode: {
		char sign, sep;
		int hours;
		unsigned minutes, seconds, frames;
		if (sscanf (edit_text.c_str (), "%c%d:%u:%u%c%u", &sign, &hours, &minutes, &seconds, &sep, &frames) !=
		    6) {
			return false;
		}
		if ((sign != '-' && sign != ' ' && sign != '_') || (sep != ':' && sep != ';')) {
			return false;
		}
		if (hours < 0) {
			if (!allow_negative) {
				return false;
			}
			hours = -hours;
		}
		double const fps = _session->timecode ().timecode_frames_per_second ();
		// Non-integer rates are rounded first: at 29.97 frames per second the highest frame number
		// is 29.
		if ((unsigned) hours > 23 || minutes > 59 || seconds > 59 || frames > (unsigned) (rint (fps) - 1)) {
			return false;
		}
		// Drop-frame counting leaves out frames 0 and 1 at the start of each minute except every
		// tenth, so 00:01:00:00 does not exist but 00:10:00:00 does.
		if (_session->timecode ().timecode_drop_frames () && minutes % 10 && seconds == 0 && frames < 2) {
			return false;
		}
		return true;
	}
	case BBT: {
		unsigned bars, beats, ticks;
		char a, b;
		if (sscanf (edit_text.c_str () + 1, " %u%c %u%c %u", &bars, &a, &beats, &b, &ticks) != 5) {
			return false;
		}
		if (ticks > BBT_Time::ticks_per_beat) {
			return false;
		}
		if (!shows_duration) {
			// As a position the first bar is 1, so bar 0 is refused. A duration may have zero bars
			// and beats.
			if (bars == 0) {
				return false;
			}
			if (beats == 0) {
				char buf[64];
				snprintf (buf, sizeof (buf), "%u|%u|%u", bars, 1u, ticks);
				// Beat 0 is taken as beat 1: 3|0|0 becomes 3|1|0. This text has no sign column,
				// and samples_from_bbt_text removes the first character only if it is a blank or a
				// sign, so the bar number stays whole.
				edit_text = buf;
			}
		}
		return true;
	}
	case MinSec: {
		int h, m, s, ms;
		if (sscanf (edit_text.c_str (), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) {
			return false;
		}
		return h <= 23 && m <= 59 && s <= 59 && ms <= 999;
	}
	case Seconds:
	case Samples:
		// Nothing was typed, so the old text is taken and the commit gives the old number again.
		if (edit_text.empty ()) {
			edit_text = saved_text;
		}
		return true;
	}
	return false;
}

/* a text whose sign position marks it negative reads as that negative number */
static bool
read_signed (std::string const& t, double* d, long long* ll)
{
	std::string s = t;
	bool neg = false;
	size_t i = s.find_first_not_of (' ');
	if (i != std::string::npos && (s[i] == '-' || s[i] == '_')) {
		neg = true;
		s = s.substr (i + 1);
	}
	if (d) {
		if (sscanf (s.c_str (), "%lf", d) != 1) {
			return false;
		}
		*d = neg ? -*d : *d;
	}
	if (ll) {
		if (sscanf (s.c_str (), "%lld", ll) != 1) {
			return false;
		}
		*ll = neg ? -*ll : *ll;
	}
	return true;
}

// Reads the text as a position in the tempo map. Text that does not parse, such as the dashes of a
// clock that is off, gives 0.
samplepos_t
AudioClock::samples_from_bbt_text (std::string const& t) const
{
	if (!_session) {
		Kiln::error << "AudioClock::current_time() called with BBT mode but without session!" << endmsg;
		return 0;
	}
	unsigned bars, beats, ticks;
	char a, b;
	std::string s = t;
	if (!s.empty () && (s[0] == ' ' || s[0] == '-' || s[0] == '_')) {
		s = s.substr (1);
	}
	if (sscanf (s.c_str (), " %u%c %u%c %u", &bars, &a, &beats, &b, &ticks) != 5) {
		return 0;
	}
	return _session->tempo_map ().sample_at_bbt (BBT_Time (bars, beats, ticks));
}

// Reads the text as a length and measures it from the given position, since the same bars and
// beats last longer or shorter under another tempo. A start before zero is moved to zero.
samplecnt_t
AudioClock::duration_from_bbt_text (std::string const& t, samplepos_t at) const
{
	if (!_session) {
		Kiln::error << "AudioClock::sample_duration_from_bbt_string() called with BBT mode but without session!"
			    << endmsg;
		return 0;
	}
	unsigned bars, beats, ticks;
	char a, b;
	std::string s = t;
	if (!s.empty () && (s[0] == ' ' || s[0] == '-' || s[0] == '_')) {
		s = s.substr (1);
	}
	if (sscanf (s.c_str (), " %u%c %u%c %u", &bars, &a, &beats, &b, &ticks) != 5) {
		return 0;
	}
	return _session->tempo_map ().bbt_duration_at (std::max<samplepos_t> (0, at), BBT_Time (bars, beats, ticks), 1);
}

// Needs a session and a text that validate_entry has accepted. The format errors reported below
// therefore point to a call made out of order, not to bad typing.
samplepos_t
AudioClock::value_from_edit_text ()
{
	double const R = (double) _session->sample_rate ();
	switch (display_mode) {
	case Timecode: {
		char sign, sep;
		int hours;
		unsigned minutes, seconds, frames;
		if (sscanf (edit_text.c_str (), "%c%d:%u:%u%c%u", &sign, &hours, &minutes, &seconds, &sep, &frames) !=
		    6) {
			Kiln::error << string_compose ("programming error: %1 %2",
						       "badly formatted timecode clock string", edit_text)
				    << endmsg;
			return 0;
		}
		::Timecode::Time t;
		t.hours = (uint32_t) std::abs (hours);
		t.minutes = minutes;
		t.seconds = seconds;
		t.frames = frames;
		t.rate = _session->timecode ().timecode_frames_per_second ();
		t.drop = _session->timecode ().timecode_drop_frames ();
		samplepos_t s;
		_session->timecode ().timecode_to_sample (t, s, false, false);
		return edit_negative ? -s : s;
	}
	case BBT:
		return shows_duration ? duration_from_bbt_text (edit_text, bbt_reference)
				      : samples_from_bbt_text (edit_text);
	case MinSec: {
		int h, m, s, ms;
		if (sscanf (edit_text.c_str (), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) {
			Kiln::error << string_compose ("programming error: %1 %2",
						       "badly formatted minsec clock string", edit_text)
				    << endmsg;
			return 0;
		}
		float const Rf = (float) R;
		float const F = h * Rf * 3600.0f + m * Rf * 60.0f + s * Rf;
		// Whole seconds and milliseconds are converted apart: 1.500 at 48000 Hz is 48000 + 500 *
		// 48 = 72000.
		return (samplepos_t) floor ((double) F + ms * R * 0.001);
	}
	case Seconds: {
		double d = 0;
		read_signed (edit_text, &d, 0);
		return (samplepos_t) ((float) R * (float) d);
	}
	case Samples: {
		long long ll = 0;
		read_signed (edit_text, 0, &ll);
		return ll;
	}
	}
	return 0;
}

void
AudioClock::drop_focus ()
{
	Keyboard::magic_widget_drop_focus ();
	if (has_focus () && ApplicationHooks::instance ()) {
		ApplicationHooks::instance ()->reset_focus (this);
	}
}

// Ends an edit in one of three ways: cancel puts the old face back, a bad entry restores the old
// text and stays in the edit with the focus, and a good one is stored and announced. ValueEdited
// is sent only for the last.
void
AudioClock::end_edit (bool commit)
{
	if (!commit) {
		in_edit = false;
		edit_negative = false;
		show_edit_status (0);
		set_face (saved_text);
	} else if (!validate_entry ()) {
		edit_text = saved_text;
		typed_digits.clear ();
		set_face (edit_text);
		show_edit_status (0);
	} else {
		// Cleared before set, which does not paint the face while an edit is on. edit_negative has
		// to outlast value_from_edit_text, which reads it, so it is cleared after that call.
		in_edit = false;
		samplepos_t const v = value_from_edit_text ();
		edit_negative = false;
		AudioClock::set (v, true, 0);
		show_edit_status (0);
		ValueEdited (); /* EMIT SIGNAL */
	}
	queue_draw ();
	// in_edit is already off here, so the focus-out event that this can cause does not end the
	// edit a second time.
	if (!in_edit) {
		drop_focus ();
	}
}

// Reads the typed digits alone, without the old text around them, as a distance in samples. Digits
// fill the units from the right, as they do on the face.
samplecnt_t
AudioClock::typed_distance ()
{
	double const R = (double) _session->sample_rate ();
	size_t const n = typed_digits.size ();
	std::string const& d = typed_digits;
	auto num = [&] (size_t from, size_t len) -> int64_t { return len ? std::stoll (d.substr (from, len)) : 0; };

	switch (display_mode) {
	case Timecode: {
		if (n == 0 || n > 8) {
			return 0;
		}
		int64_t frames = 0, secs = 0, mins = 0, hours = 0;
		// With an odd number of digits the leftmost unit has one digit: "112" is 1 second and 12
		// frames, which at 25 frames per second and 48000 Hz is 48000 + 23040 = 71040 samples.
		size_t lead = (n % 2) ? 1 : 2;
		if (n <= 2) {
			frames = num (0, n);
		} else if (n <= 4) {
			secs = num (0, lead);
			frames = num (lead, 2);
		} else if (n <= 6) {
			mins = num (0, lead);
			secs = num (lead, 2);
			frames = num (lead + 2, 2);
		} else {
			hours = num (0, lead);
			mins = num (lead, 2);
			secs = num (lead + 2, 2);
			frames = num (lead + 4, 2);
		}
		float const fps = (float) _session->timecode ().timecode_frames_per_second ();
		return (samplecnt_t) ((hours * 3600 + mins * 60 + secs) * R) +
		       llrintf ((float) frames / fps * (float) R);
	}
	case MinSec: {
		if (n == 0 || n > 9) {
			return 0;
		}
		// Padding to nine digits fixes the places as hhmmssmmm: "1500" becomes "000001500", 1
		// second and 500 milliseconds.
		std::string padded = std::string (9 - n, '0') + d;
		int64_t hours = std::stoll (padded.substr (0, 2));
		int64_t mins = std::stoll (padded.substr (2, 2));
		int64_t secs = std::stoll (padded.substr (4, 2));
		int64_t ms = std::stoll (padded.substr (6, 3));
		return (samplecnt_t) ((hours * 3600 + mins * 60 + secs) * (int64_t) R + ms * ((int64_t) R / 1000));
	}
	case Seconds:
		if (n == 0) {
			return 0;
		}
		// The last typed digit is the tenths, as on the face: "125" is 12.5 seconds. The slots
		// allow ten digits at most, which stoll can hold.
		return (samplecnt_t) ((float) std::stoll (d) / 10.0f * (float) R);
	case Samples:
		return n ? digit_count (d) : 0;
	case BBT:
		return 0;
	}
	return 0;
}

// Takes the typed digits as an amount to add or subtract instead of a new value. On a timecode
// clock at 00:00:15:00, typing 200 and Return gives 12 seconds, while 200 and plus gives 17.
void
AudioClock::end_edit_relative (bool add)
{
	// The face with the typed digits laid over it is what gets checked, so an impossible unit such
	// as 75 seconds is refused before it is used as a distance.
	if ((display_mode == Timecode || display_mode == BBT || display_mode == MinSec) && !validate_entry ()) {
		edit_text = saved_text;
		typed_digits.clear ();
		set_face (edit_text);
		show_edit_status (0);
		queue_draw ();
		return;
	}
	samplecnt_t const distance = typed_distance ();
	in_edit = false;
	show_edit_status (0);
	if (distance != 0) {
		if (add) {
			AudioClock::set (moved (current_value, distance), true);
		} else if (distance < current_value || allow_negative) {
			AudioClock::set (moved (current_value, -distance), true);
		} else {
			AudioClock::set (0, true);
		}
		ValueEdited (); /* EMIT SIGNAL */
	} else {
		set_face (saved_text);
	}
	typed_digits.clear ();
	queue_draw ();
	drop_focus ();
}

bool
AudioClock::on_key_press_event (GdkEventKey* ev)
{
	// Without an edit the keys are passed on, so the window can use them. During one every key is
	// reported as handled, including those that do nothing here.
	if (!in_edit) {
		return false;
	}
	int digit = -1;
	switch (ev->keyval) {
	case GDK_0:
	case GDK_KP_0:
		digit = 0;
		break;
	case GDK_1:
	case GDK_KP_1:
		digit = 1;
		break;
	case GDK_2:
	case GDK_KP_2:
		digit = 2;
		break;
	case GDK_3:
	case GDK_KP_3:
		digit = 3;
		break;
	case GDK_4:
	case GDK_KP_4:
		digit = 4;
		break;
	case GDK_5:
	case GDK_KP_5:
		digit = 5;
		break;
	case GDK_6:
	case GDK_KP_6:
		digit = 6;
		break;
	case GDK_7:
	case GDK_KP_7:
		digit = 7;
		break;
	case GDK_8:
	case GDK_KP_8:
		digit = 8;
		break;
	case GDK_9:
	case GDK_KP_9:
		digit = 9;
		break;
	case GDK_BackSpace:
	case GDK_Delete:
		insert_digit (0, true);
		return true;
	case GDK_minus:
	case GDK_KP_Subtract:
		// Minus has two uses: before any digit, where negative values are allowed, it marks the
		// entry as negative; otherwise it ends the entry by subtracting the typed amount.
		if (allow_negative && typed_digits.empty ()) {
			edit_negative = true;
			if (edit_text.empty ()) {
				edit_text = " ";
			}
			edit_text[0] = '-';
			set_face (edit_text);
			queue_draw ();
		} else {
			end_edit_relative (false);
		}
		return true;
	case GDK_plus:
		end_edit_relative (true);
		return true;
	case GDK_Return:
	case GDK_KP_Enter:
	case GDK_Tab:
		end_edit (true);
		return true;
	case GDK_Escape:
		// The edit is closed first, so a listener on EditCancelled finds the clock back in its
		// normal state.
		end_edit (false);
		EditCancelled (); /* EMIT SIGNAL */
		return true;
	default:
		return true;
	}
	insert_digit (digit, false);
	return true;
}

bool
AudioClock::on_key_release_event (GdkEventKey* ev)
{
	// Keeps the releases of entry keys from reaching other handlers during an edit, where they
	// could count as keys of their own.
	if (!in_edit) {
		return false;
	}
	switch (ev->keyval) {
	case GDK_plus:
	case GDK_comma:
	case GDK_minus:
	case GDK_period:
	case GDK_0:
	case GDK_1:
	case GDK_2:
	case GDK_3:
	case GDK_4:
	case GDK_5:
	case GDK_6:
	case GDK_7:
	case GDK_8:
	case GDK_9:
	case GDK_Tab:
	case GDK_Return:
	case GDK_Escape:
	case GDK_KP_Enter:
	case GDK_KP_Add:
	case GDK_KP_Subtract:
	case GDK_KP_Decimal:
	case GDK_KP_0:
	case GDK_KP_1:
	case GDK_KP_2:
	case GDK_KP_3:
	case GDK_KP_4:
	case GDK_KP_5:
	case GDK_KP_6:
	case GDK_KP_7:
	case GDK_KP_8:
	case GDK_KP_9:
		return true;
	default:
		return false;
	}
}

// Depending on how the clock was built, leaving it commits or cancels an open edit.
bool
AudioClock::on_focus_out_event (GdkEventFocus* ev)
{
	bool const r = CairoWidget::on_focus_out_event (ev);
	if (in_edit) {
		end_edit (commit_on_focus_out);
	}
	return r;
}

/* ---- pointer ---- */

int
AudioClock::index_at (double x, double y) const
{
	int index, trailing;
	// Takes away the margin that centres the text in render, then scales to Pango units. A point
	// outside the text gives -1.
	int const px = (int) x - (get_width () - text_width) / 2;
	int const py = (int) y - (get_height () - text_height) / 2;
	if (!text_layout->xy_to_index (px * PANGO_SCALE, py * PANGO_SCALE, index, trailing)) {
		return -1;
	}
	return index;
}

AudioClock::Field
AudioClock::field_at_index (int i) const
{
	switch (display_mode) {
	case Timecode:
		// A separator belongs to the field on its left: column 3, the first colon, still counts as
		// hours.
		return i < 4 ? TcHours : i < 7 ? TcMinutes : i < 10 ? TcSeconds : TcFrames;
	case BBT:
		return i < 5 ? BbtBars : i < 7 ? BbtBeats : BbtTicks;
	case MinSec:
		return i < 3 ? MsHours : i < 6 ? MsMinutes : i < 9 ? MsSeconds : MsMillis;
	case Seconds:
		return i <= 9 ? SecWhole : SecTenths;
	case Samples:
		return SampleCount;
	}
	return NoField;
}

// The size in samples of one unit of a field. Clock units have a fixed size, such as 48000 / 25 =
// 1920 for a frame, but bars, beats and ticks depend on the tempo at pos and on the direction of
// the move.
samplecnt_t
AudioClock::get_sample_step (Field f, samplepos_t pos, int dir)
{
	if (!_session) {
		return 0;
	}
	double const R = (double) _session->sample_rate ();
	TempoMap const& map = _session->tempo_map ();
	switch (f) {
	case TcHours:
	case MsHours:
		return (samplecnt_t) (R * 3600);
	case TcMinutes:
	case MsMinutes:
		return (samplecnt_t) (R * 60);
	case TcSeconds:
	case MsSeconds:
	case SecWhole:
		return (samplecnt_t) R;
	case TcFrames:
		return (samplecnt_t) floor (R / _session->timecode ().timecode_frames_per_second ());
	case MsMillis:
		return (samplecnt_t) floor (R * 0.001);
	case BbtBars:
		return map.bbt_duration_at (pos, BBT_Time (1, 0, 0), dir);
	case BbtBeats:
		return map.bbt_duration_at (pos, BBT_Time (0, 1, 0), dir);
	case BbtTicks:
		return map.bbt_duration_at (pos, BBT_Time (0, 0, 1), dir);
	case SecTenths:
		return (samplecnt_t) ((float) R * 0.1f);
	case SampleCount:
		return 1;
	case NoField:
		break;
	}
	Kiln::error << string_compose ("programming error: %1", "attempt to get samples from non-text field!")
		    << endmsg;
	return 0;
}

bool
AudioClock::on_button_press_event (GdkEventButton* ev)
{
	// While recording, the click is swallowed so that the clock cannot be moved.
	if (!_session || _session->record ().actively_recording ()) {
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	if (!user_editable || is_off) {
		return true;
	}
	int const index = index_at (ev->x, ev->y);
	// A press beside the text gives -1 and is treated as far to the right, so it takes the last
	// field of the mode.
	dragged_field = field_at_index (index < 0 ? 99 : index);
	drag_active = true;
	// The grab brings the motion and the release here even when the pointer leaves the widget; the
	// release handler removes it.
	add_modal_grab ();
	drag_accumulation = 0;
	press_y = last_drag_y = ev->y;
	return true;
}

bool
AudioClock::on_button_release_event (GdkEventButton* ev)
{
	if (!_session || _session->record ().actively_recording ()) {
		return true;
	}
	if (user_editable && !is_off && drag_active) {
		remove_modal_grab ();
		drag_active = false;
		// A release within one pixel of the press is a click and opens the edit; further away it
		// was a drag, whose value is already set.
		if (fabs (ev->y - press_y) > 1.0 ||
		    Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
			return true;
		}
		if (ev->button == 1) {
			start_edit ();
		}
	}
	if (Keyboard::is_context_menu_event (ev)) {
		// The menu is built on first use and then kept until the clock is destroyed.
		if (!context_menu) {
			build_ops_menu ();
		}
		context_menu->popup (1, ev->time);
		return true;
	}
	return false;
}

bool
AudioClock::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!drag_active || in_edit || !_session || _session->record ().actively_recording ()) {
		return false;
	}
	// Steps per pixel: a plain drag takes 5 pixels for one step, the primary modifier 10, and
	// primary with secondary 40.
	float factor = 0.2f;
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		factor = 0.1f;
	} else if (Keyboard::modifier_state_contains (ev->state,
						      Keyboard::PrimaryModifier | Keyboard::SecondaryModifier)) {
		factor = 0.025f;
	}
	drag_accumulation += (ev->y - last_drag_y) * factor;
	last_drag_y = ev->y;
	// The floor of a small negative number is -1, so an upward move of one pixel is applied at
	// once as a fifth of a step, while a downward one is saved up until it makes a whole step.
	if (floor (drag_accumulation) != 0) {
		// Screen y grows downwards, so a negative sum means the pointer went up and the value
		// rises.
		int const dir = drag_accumulation < 0 ? 1 : -1;
		samplecnt_t const step = get_sample_step (dragged_field, current_value, dir);
		// A drag that would reach zero or go below it sets zero, in the else branch.
		if (step != 0 && step * drag_accumulation < current_value) {
			/* to the nearest sample: a fifth of a step five times is a step */
			double const to = std::min<double> (value_limit, current_value - drag_accumulation * step);
			AudioClock::set ((samplepos_t) llround (to), false);
		} else {
			AudioClock::set (0, false);
		}
		drag_accumulation = 0;
		ValueEdited (); /* EMIT SIGNAL */
	}
	return true;
}

bool
AudioClock::on_scroll_event (GdkEventScroll* ev)
{
	if (in_edit || !_session || !user_editable || is_off || _session->record ().actively_recording ()) {
		return false;
	}
	int const index = index_at (ev->x, ev->y);
	// Unlike a press, a scroll beside the text does nothing and is left for the parent, which may
	// want to scroll itself.
	if (index < 0) {
		return false;
	}
	Field const f = field_at_index (index);
	if (ev->direction != GDK_SCROLL_UP && ev->direction != GDK_SCROLL_DOWN) {
		return false;
	}
	bool const up = ev->direction == GDK_SCROLL_UP;
	samplecnt_t step = get_sample_step (f, current_value, up ? 1 : -1);
	if (step == 0) {
		return true;
	}
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		step *= 10;
	}
	if (up) {
		AudioClock::set (moved (current_value, step), true);
	} else if (!allow_negative && (double) current_value - (double) step < 0) {
		AudioClock::set (0, true);
	} else {
		AudioClock::set (moved (current_value, -step), true);
	}
	ValueEdited (); /* EMIT SIGNAL */
	return true;
}

/* ---- menu, clipboard, session ---- */

void
AudioClock::build_ops_menu ()
{
	context_menu = new Gtk::Menu;
	context_menu->set_name ("SorrelContextMenu");
	struct Item {
		const char* label;
		Mode mode;
	};
	Item const items[] = { { N_ ("Timecode"), Timecode },
			       { N_ ("Bars:Beats"), BBT },
			       { N_ ("Minutes:Seconds"), MinSec },
			       { N_ ("Seconds"), Seconds },
			       { N_ ("Samples"), Samples } };
	for (Item const& i : items) {
		// Managed items are owned by the menu, so deleting the menu in the destructor frees them
		// too.
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_ (i.label)));
		mi->signal_activate ().connect (
			sigc::bind (sigc::mem_fun (*this, &AudioClock::set_mode), i.mode, false));
		context_menu->append (*mi);
	}
	// These two entries act on a position, so they are left out for durations, and for a clock
	// that follows the playhead, where they would change nothing.
	if (user_editable && !is_off && !shows_duration && !tracks_playhead) {
		context_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
		Gtk::MenuItem* a = Gtk::manage (new Gtk::MenuItem (_ ("Set from Playhead")));
		a->signal_activate ().connect (sigc::mem_fun (*this, &AudioClock::set_from_playhead));
		context_menu->append (*a);
		Gtk::MenuItem* b = Gtk::manage (new Gtk::MenuItem (_ ("Locate to This Time")));
		b->signal_activate ().connect (sigc::mem_fun (*this, &AudioClock::locate));
		context_menu->append (*b);
	}
	context_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	Gtk::MenuItem* c = Gtk::manage (new Gtk::MenuItem (_ ("Copy to clipboard")));
	c->signal_activate ().connect (sigc::mem_fun (*this, &AudioClock::copy_text_to_clipboard));
	context_menu->append (*c);
	context_menu->show_all ();
}

void
AudioClock::set_from_playhead ()
{
	if (!_session) {
		return;
	}
	AudioClock::set (_session->transport ().transport_sample (), false);
	ValueEdited (); /* EMIT SIGNAL */
}

void
AudioClock::locate ()
{
	if (!_session || shows_duration) {
		return;
	}
	_session->transport ().request_locate (current_value, RollIfAppropriate, TRS_UI);
}

void
AudioClock::copy_text_to_clipboard () const
{
	// During an edit the face holds half-typed text, so the last complete one is copied. Leading
	// blanks are cut, and a face of blanks leaves the clipboard alone.
	std::string const t = in_edit ? saved_text : text ();
	size_t const first = t.find_first_not_of (' ');
	if (first == std::string::npos) {
		return;
	}
	Gtk::Clipboard::get ()->set_text (t.substr (first));
}

void
AudioClock::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	// The setting is in seconds, as it is multiplied by the sample rate: 3600 at 48000 Hz gives
	// 172800000 samples. Zero sets no new limit.
	uint64_t const limit = UIConfiguration::instance ().get_clock_display_limit ();
	if (limit > 0) {
		value_limit = (int64_t) ((double) (limit * _session->sample_rate ()));
	}

	/* through the GUI event loop; without one this is the only thread */
	Kiln::EventLoop* loop = Guikit::UI::theGtkUI;
	auto config_changed = [this] (std::string k) { session_configuration_changed (k); };
	auto tempo_changed = [this] (Kiln::PropertyChange const& pc) { session_property_changed (pc); };
	if (loop) {
		Config->ParameterChanged.connect (_session_connections, invalidator (*this), config_changed, loop);
		_session->config.ParameterChanged.connect (_session_connections, invalidator (*this), config_changed,
							   loop);
		_session->tempo_map ().PropertyChanged.connect (_session_connections, invalidator (*this),
								tempo_changed, loop);
	} else {
		Config->ParameterChanged.connect_same_thread (_session_connections, config_changed);
		_session->config.ParameterChanged.connect_same_thread (_session_connections, config_changed);
		_session->tempo_map ().PropertyChanged.connect_same_thread (_session_connections, tempo_changed);
	}

	if (XMLNode* modes = _session->extra_xml ("ClockModes")) {
		for (XMLNode* c : modes->children ()) {
			std::string name;
			// Entries are matched by the clock's name, and the first match ends the search.
			if (!c->get_property ("name", name) || name != clock_name) {
				continue;
			}
			std::string text;
			if (c->get_property ("mode", text)) {
				try {
					// Restored quietly, so that loading a session does not look like a user's
					// change of mode to listeners of ModeChanged.
					set_mode (Kiln::EnumWriter::instance ().read<Mode> (text), true);
				} catch (Kiln::unknown_enumeration const&) {
					/* a mode this version does not know: the clock keeps its own */
				}
			}
			bool on;
			if (c->get_property ("on", text) && Kiln::string_to_bool (text, on)) {
				set_off (!on);
			}
			break;
		}
	}
	// set_mode and set_off return early when nothing changes, so this forced call makes sure the
	// face is painted for the new session and its limit.
	AudioClock::set (current_value, true);
}

void
AudioClock::session_configuration_changed (std::string key)
{
	if (allow_negative) {
		return;
	}
	if (key == "sync-source" || key == "external-sync") {
		AudioClock::set (current_value, true);
	} else if ((key == "timecode-offset" || key == "timecode-offset-negative" || key == "timecode-format") &&
		   display_mode == Timecode) {
		AudioClock::set (shows_duration ? current_duration (0) : current_value, true);
	}
}

void
AudioClock::session_property_changed (Kiln::PropertyChange const&)
{
	// The sample count stays the same when the tempo map changes, but the bars and beats it stands
	// for may not, so the repaint is forced.
	AudioClock::set (current_value, true);
}
