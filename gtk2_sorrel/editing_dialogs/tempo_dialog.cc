/*
 * Fills the tempo and meter forms from a tempo map, keeps their Apply button in step with the
 * fields and turns the widgets back into values on request. The constructors gather starting
 * values and hand them to init, which fills and lays out the widgets and connects the signals.
 * Combo texts act as keys: the getters look the active text up in the tables that filled the
 * combos. The change handlers end in a check of the entry texts, while typing a bar or beat for an
 * existing tempo section also tries the move on a copy of the map. Taps feed a running line fit
 * whose slope sets the start tempo.
 */
#include "editing_dialogs/tempo_dialog.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/engine_dialog_helpers.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"

using SORREL::PositionLockStyle;
using SORREL::TempoSection;

// The texts are translated once here and then compared as they are, so two lines with the same
// text would leave the second value unreachable from its text.
MetricTables::MetricTables ()
{
	note_types = {
		{ _ ("whole"), 1 },          { _ ("second"), 2 },        { _ ("third"), 3 },
		{ _ ("quarter"), 4 },        { _ ("eighth"), 8 },        { _ ("sixteenth"), 16 },
		{ _ ("thirty-second"), 32 }, { _ ("sixty-fourth"), 64 }, { _ ("one-hundred-twenty-eighth"), 128 }
	};
	lock_styles = { { _ ("music"), SORREL::MusicTime }, { _ ("audio"), SORREL::AudioTime } };
}

// Exact comparison works because the table holds small whole numbers that a float carries
// unchanged: 8 gives "eighth". A value the table lacks, such as 6, is shown as a quarter.
std::string
MetricTables::note_type_text (double v) const
{
	for (auto const& n : note_types) {
		if ((double) (float) n.second == v) {
			return n.first;
		}
	}
	return _ ("quarter");
}

std::string
MetricTables::lock_style_text (PositionLockStyle v) const
{
	for (auto const& n : lock_styles) {
		if (n.second == v) {
			return n.first;
		}
	}
	return _ ("music");
}

// Unknown or empty text gives 4, the same quarter that note_type_text falls back to, so the two
// defaults have to change together.
double
MetricTables::note_type (std::string const& t) const
{
	for (auto const& n : note_types) {
		if (n.first == t) {
			return n.second;
		}
	}
	return 4;
}

// The fallback pairs with the "music" line of lock_style_text in the same way.
PositionLockStyle
MetricTables::lock_style (std::string const& t) const
{
	for (auto const& n : lock_styles) {
		if (n.first == t) {
			return n.second;
		}
	}
	return SORREL::MusicTime;
}

namespace {

/* one unsigned number, as "%u" reads it */
bool
read_unsigned (std::string const& s, uint32_t& v)
{
	unsigned x;
	// Leading blanks are skipped and text after the number is ignored, so "12x" reads as 12, while
	// "" and "x" fail. The result is written only on success, which lets callers keep a value they
	// set beforehand.
	if (sscanf (s.c_str (), "%u", &x) != 1) {
		return false;
	}
	v = x;
	return true;
}

/* room for text in the widget's font, hpad pixels wider and vpad higher */
void
set_size_request_to_display_given_text (Gtk::Widget& w, std::string const& text, int hpad, int vpad)
{
	int width = 0, height = 0;
	// A widget that is not on screen yet may have no style attached, and the text would then be
	// measured in a font other than the one it is drawn in.
	w.ensure_style ();
	w.create_pango_layout (text)->get_pixel_size (width, height);
	w.set_size_request (width + hpad, height + vpad);
}

/* whether the map would follow the section moved to bbt in music time,
 * tried on a copy so that the map itself stays as it is */
bool
can_solve_bbt (SORREL::TempoMap const& map, SORREL::TempoSection* section, SORREL::BBT_Time const& bbt)
{
	std::vector<TempoSection*> const& tempos = map.tempos ();
	auto i = std::find (tempos.begin (), tempos.end (), section);
	if (i == tempos.end ()) {
		return false;
	}
	// Quarter notes become whole notes: a place 10 quarter notes into the map is pulse 2.5.
	double const pulse = map.quarter_note_at_beat (map.beat_at_bbt (bbt)) / 4.0;
	SORREL::TempoMap scratch (map);
	// The pointer passed in belongs to the original map, so the section's counterpart is taken by
	// index. This relies on the copy keeping the order of the sections.
	TempoSection* t = scratch.tempos ()[i - tempos.begin ()];
	// The section is replaced by its own tempo, so that only the position is on trial; a null
	// result means the map refused it.
	return scratch.replace_tempo (*t, *t, pulse, 0, SORREL::MusicTime) != nullptr;
}

void
setup_spin (Gtk::SpinButton& s)
{
	// Digits only, and stepping past 999.9 goes round to 1.0. Three decimals let a tempo such as
	// 120.125 be entered although the arrows step by 0.1.
	s.set_numeric (true);
	s.set_digits (3);
	s.set_wrap (true);
	s.set_alignment (1.0);
}

} // namespace

/* tempo */

TempoDialog::TempoDialog (SORREL::TempoMap& map, SORREL::samplepos_t pos, std::string const&)
	: SorrelDialog (_ ("New Tempo"))
	, tempo_map (map)
	, edited_section (0)
	, start_bpm_adjustment (60.0, 1.0, 999.9, 0.1, 1.0, 0.0)
	, start_bpm_spin (start_bpm_adjustment)
	, end_bpm_adjustment (60.0, 1.0, 999.9, 0.1, 1.0, 0.0)
	, end_bpm_spin (end_bpm_adjustment)
	, end_bpm_label (_ ("End Beats per Minute:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, bar_label (_ ("bar:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, beat_label (_ ("beat:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, pulse_label (_ ("Pulse:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, tap_button (_ ("Tap tempo"))
{
	// A new section starts from the tempo in force at the position. Passing true for initial
	// leaves out the bar, beat and lock style rows, but their widgets are still filled, so
	// get_bbt_time answers with the bar and beat of the position and get_lock_style with music
	// time.
	SORREL::Tempo const t = map.tempo_at_sample (pos);
	init (map.bbt_at_sample (pos), t.note_types_per_minute (), t.end_note_types_per_minute (), t.note_type (),
	      TempoSection::Constant, true, SORREL::MusicTime);
}

TempoDialog::TempoDialog (SORREL::TempoMap& map, TempoSection& section, std::string const&)
	: SorrelDialog (_ ("Edit Tempo"))
	, tempo_map (map)
	, edited_section (&section)
	, start_bpm_adjustment (60.0, 1.0, 999.9, 0.1, 1.0, 0.0)
	, start_bpm_spin (start_bpm_adjustment)
	, end_bpm_adjustment (60.0, 1.0, 999.9, 0.1, 1.0, 0.0)
	, end_bpm_spin (end_bpm_adjustment)
	, end_bpm_label (_ ("End Beats per Minute:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, bar_label (_ ("bar:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, beat_label (_ ("beat:"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, pulse_label (_ ("Pulse:"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, tap_button (_ ("Tap tempo"))
{
	SORREL::BBT_Time const where = map.bbt_at_sample (section.sample_at_minute (section.minute ()));
	// The type is derived from the two tempos: equal ones show as constant, different ones as
	// ramped. A section that is initial or locked to a meter gets no position rows, since it is
	// not to be moved from here.
	init (where, section.note_types_per_minute (), section.end_note_types_per_minute (), section.note_type (),
	      section.note_types_per_minute () == section.end_note_types_per_minute () ? TempoSection::Constant
										       : TempoSection::Ramp,
	      section.initial () || section.locked_to_meter (), section.position_lock_style ());
}

// Shared by both constructors. All widgets get their values before any signal is connected, so
// filling them does not run handlers on a half-filled form.
void
TempoDialog::init (SORREL::BBT_Time const& when, double bpm, double end_bpm, double note_type, TempoSection::Type type,
		   bool initial, PositionLockStyle style)
{
	setup_spin (start_bpm_spin);
	// The adjustment limits the value to 1.0 to 999.9, so a tempo outside that range shows as the
	// nearer limit.
	start_bpm_spin.set_value (bpm);
	setup_spin (end_bpm_spin);
	end_bpm_spin.set_value (end_bpm);

	// Measured with the longest note name, so that the combo does not cut it off.
	set_size_request_to_display_given_text (pulse_combo, _ ("one-hundred-twenty-eighth"), 3, 6);

	std::vector<std::string> lines;
	for (auto const& n : tables.note_types) {
		lines.push_back (n.first);
	}
	EngineDialogHelpers::set_popdown_strings (pulse_combo, lines);
	pulse_combo.set_active_text (tables.note_type_text (note_type));

	tempo_types = { { _ ("ramped"), TempoSection::Ramp }, { _ ("constant"), TempoSection::Constant } };
	std::string type_line = _ ("constant");
	lines.clear ();
	for (auto const& t : tempo_types) {
		lines.push_back (t.first);
		if (t.second == type) {
			type_line = t.first;
		}
	}
	EngineDialogHelpers::set_popdown_strings (tempo_type_combo, lines);
	tempo_type_combo.set_active_text (type_line);

	lines.clear ();
	for (auto const& n : tables.lock_styles) {
		lines.push_back (n.first);
	}
	EngineDialogHelpers::set_popdown_strings (lock_style_combo, lines);
	lock_style_combo.set_active_text (tables.lock_style_text (style));

	bool const pulse_row = UIConfiguration::instance ().get_allow_non_quarter_pulse ();
	// The sizes are only a start, as a GtkTable grows when a child is attached beyond them: with
	// the pulse row and the position shown, the lock style lands in row 6.
	Gtk::Table* table = Gtk::manage (new Gtk::Table (5, pulse_row ? 7 : 6, false));
	table->set_spacings (6);
	auto caption = [] (std::string const& text) {
		return Gtk::manage (new Gtk::Label (text, Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
	};
	int row = 0;
	if (pulse_row) {
		table->attach (pulse_label, 0, 1, row, row + 1);
		table->attach (pulse_combo, 1, 6, row, row + 1);
		++row;
	}
	table->attach (*caption (_ ("Start Beats per Minute:")), 0, 1, row, row + 1);
	table->attach (start_bpm_spin, 1, 6, row, row + 1);
	++row;
	table->attach (end_bpm_label, 0, 1, row, row + 1);
	table->attach (end_bpm_spin, 1, 6, row, row + 1);
	++row;
	table->attach (*caption (_ ("Tempo Type:")), 0, 1, row, row + 1);
	table->attach (tempo_type_combo, 1, 6, row, row + 1);
	++row;
	if (!initial) {
		Gtk::AttachOptions const tight = Gtk::AttachOptions (0);
		table->attach (*caption (_ ("Tempo begins at")), 0, 1, row, row + 1);
		table->attach (bar_label, 1, 2, row, row + 1, tight, tight);
		table->attach (bar_entry, 2, 3, row, row + 1, tight, tight);
		table->attach (beat_label, 3, 4, row, row + 1, tight, tight);
		table->attach (beat_entry, 4, 5, row, row + 1, tight, tight);
		/* a free row between the position and the lock style */
		row += 2;
		table->attach (*caption (_ ("Lock Style:")), 0, 1, row, row + 1);
		table->attach (lock_style_combo, 1, 6, row, row + 1);
	}

	// Filled even when the rows are left out, because is_user_input_valid and get_bbt_time read
	// these entries in either case. Ticks are not shown: 3|2|960 becomes bar 3, beat 2.
	char buf[32];
	snprintf (buf, sizeof (buf), "%u", (unsigned) when.bars);
	bar_entry.set_text (buf);
	snprintf (buf, sizeof (buf), "%u", (unsigned) when.beats);
	beat_entry.set_text (buf);
	if (!initial) {
		for (Gtk::Entry* e : { &bar_entry, &beat_entry }) {
			e->set_width_chars (4);
			e->set_alignment (1.0);
		}
		bar_label.set_name ("MetricLabel");
		beat_label.set_name ("MetricLabel");
	}

	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_end (*table, true, true, 0);
	table->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, true);
	set_default_response (Gtk::RESPONSE_ACCEPT);

	start_bpm_spin.show ();
	end_bpm_spin.show ();
	tap_button.show ();
	get_vbox ()->set_spacing (6);
	/* packed after the table at the end: it stands above it */
	get_vbox ()->pack_end (tap_button, true, true, 0);
	// With the focus here from the start, the user can tap on the keyboard at once.
	tap_button.grab_focus ();
	set_name ("MetricDialog");

	// gtkmm connects this after the spin button's own handler, which first turns the typed text
	// into the value; Enter therefore accepts the number just typed.
	start_bpm_spin.signal_activate ().connect ([this] { response (Gtk::RESPONSE_ACCEPT); });
	start_bpm_spin.signal_button_press_event ().connect (sigc::mem_fun (*this, &TempoDialog::bpm_button_press),
							     false);
	start_bpm_spin.signal_button_release_event ().connect (sigc::mem_fun (*this, &TempoDialog::bpm_button_release),
							       false);
	start_bpm_spin.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::update_apply));
	end_bpm_spin.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::update_apply));
	for (Gtk::Entry* e : { &bar_entry, &beat_entry }) {
		e->signal_activate ().connect ([this] { response (Gtk::RESPONSE_ACCEPT); });
		// On release, the entry already contains the typed character; on press it would still hold
		// the old text.
		e->signal_key_release_event ().connect (sigc::mem_fun (*this, &TempoDialog::entry_key_release), false);
	}
	pulse_combo.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::update_apply));
	tempo_type_combo.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::tempo_type_change));
	lock_style_combo.signal_changed ().connect (sigc::mem_fun (*this, &TempoDialog::update_apply));
	tap_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &TempoDialog::tap_tempo_button_press),
							 false);
	tap_button.signal_key_press_event ().connect (sigc::mem_fun (*this, &TempoDialog::tap_tempo_key_press), false);
	tap_button.signal_focus_out_event ().connect (sigc::mem_fun (*this, &TempoDialog::tap_tempo_focus_out));

	// Has to follow show_all, which made the end tempo visible: this hides it again for a constant
	// tempo and sets the first state of Apply.
	tempo_type_change ();
	tap_running = false;
}

bool
TempoDialog::bpm_button_press (GdkEventButton*)
{
	return false;
}

bool
TempoDialog::bpm_button_release (GdkEventButton*)
{
	update_apply ();
	return false;
}

bool
TempoDialog::entry_key_release (GdkEventKey*)
{
	// The preset 1|1|0 stands in for whatever does not read as a number, which is why the result
	// of get_bbt_time is not needed here.
	SORREL::BBT_Time bbt (1, 1, 0);
	get_bbt_time (bbt);
	if (edited_section && is_user_input_valid ()) {
		/* refuse a place the map cannot put the section */
		set_response_sensitive (Gtk::RESPONSE_ACCEPT, can_solve_bbt (tempo_map, edited_section, bbt));
	} else {
		update_apply ();
	}
	return false;
}

bool
TempoDialog::tap_tempo_button_press (GdkEventButton* ev)
{
	/* a double click is already two single presses */
	if (ev->type != GDK_BUTTON_PRESS || ev->button != 1) {
		// This handler runs before the button's own, so true stops the event there, while false
		// below lets the button press as usual.
		return true;
	}
	tap_tempo_at (g_get_monotonic_time ());
	return false;
}

// The key is not looked at: any key pressed while the button has the focus counts as a tap, and it
// still has its normal effect afterwards.
bool
TempoDialog::tap_tempo_key_press (GdkEventKey*)
{
	tap_tempo_at (g_get_monotonic_time ());
	return false;
}

bool
TempoDialog::tap_tempo_focus_out (GdkEventFocus*)
{
	// Ends the sequence, so that the time spent elsewhere is not taken for a beat when tapping
	// resumes.
	tap_running = false;
	return false;
}

// Fits a line through the points (tap index, seconds since the first tap); its slope is the length
// of a beat. Taps at 0 and 0.5 s give sums x = 3, xx = 5, t = 0.5, xt = 1, so the slope is (1 -
// 1.5 * 0.5) / (5 - 1.5 * 3) = 0.5 s, or 120 per minute. Only the sums are kept, so a long
// sequence costs no more than a short one.
void
TempoDialog::tap_tempo_at (int64_t now)
{
	if (tap_running) {
		double const t = (now - tap_origin) * 0.000001;
		// The index of this tap is also the number of points so far, which is why n serves as the
		// divisor for the means below.
		double const n = next_tap_index;
		tap_sum_t += t;
		tap_sum_x += n;
		tap_sum_xt += n * t;
		tap_sum_xx += n * n;
		/* least-squares seconds per beat over the whole sequence */
		double const spb = (tap_sum_xt - (tap_sum_x / n) * tap_sum_t) /
				   (((tap_sum_xx - (tap_sum_x / n) * tap_sum_x) / n) * n);
		double const interval = t - tap_last;
		// A gap more than a factor of 1.2 off the fitted beat breaks the sequence. After taps at
		// 0, 0.5 and 1.0 s, one at 1.8 s gives a beat of 0.59 s but a gap of 0.8 s, above the
		// limit of 0.708. The second tap cannot fail, as its gap is the whole fit.
		if (interval < (1.0 / 1.2) * spb || interval > 1.2 * spb) {
			tap_running = false;
		} else {
			start_bpm_spin.set_value (60.0 / spb);
		}
		if (tap_running) {
			next_tap_index += 1;
			tap_last = t;
			return;
		}
	}
	// Reached by a first tap and by one that broke the sequence: that tap becomes point (1, 0) of
	// a new one, and the tempo shown stays until the next tap.
	tap_origin = now;
	tap_sum_x = 1;
	tap_sum_xx = 1;
	tap_sum_t = 0;
	tap_sum_xt = 0;
	tap_running = true;
	next_tap_index = 2;
	tap_last = 0;
}

void
TempoDialog::tempo_type_change ()
{
	// Hiding the end tempo leaves its value in place, so it is there again when the user returns
	// to ramped.
	bool const ramped = get_tempo_type () != TempoSection::Constant;
	end_bpm_spin.set_visible (ramped);
	end_bpm_label.set_visible (ramped);
	update_apply ();
}

void
TempoDialog::update_apply ()
{
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, is_user_input_valid ());
}

bool
TempoDialog::is_user_input_valid () const
{
	// A check of the text alone, cheap enough to run on every change; whether the entries read as
	// numbers shows only in get_bbt_time.
	return !beat_entry.get_text ().empty () && !bar_entry.get_text ().empty () && bar_entry.get_text () != "0";
}

double
TempoDialog::get_bpm ()
{
	return start_bpm_spin.get_value ();
}

double
TempoDialog::get_end_bpm ()
{
	// The hidden end field may hold an older value: after a change from a 120 to 140 ramp to
	// constant, this gives 120.
	return get_tempo_type () == TempoSection::Constant ? start_bpm_spin.get_value () : end_bpm_spin.get_value ();
}

// Unlike MetricTables::note_type this reports a text it cannot find and returns 0, which is no
// value in the table, so the caller can tell it from a real choice. The combo is filled even when
// its row is not shown, so the section's own note type comes back then.
double
TempoDialog::get_note_type ()
{
	std::string const text = pulse_combo.get_active_text ();
	for (auto const& n : tables.note_types) {
		if (n.first == text) {
			return (double) (float) n.second;
		}
	}
	Kiln::error << string_compose (_ ("incomprehensible pulse note type (%1)"), text) << endmsg;
	return 0;
}

TempoSection::Type
TempoDialog::get_tempo_type ()
{
	std::string const text = tempo_type_combo.get_active_text ();
	for (auto const& t : tempo_types) {
		if (t.first == text) {
			return t.second;
		}
	}
	Kiln::error << string_compose (_ ("incomprehensible tempo type (%1)"), text) << endmsg;
	return TempoSection::Constant;
}

PositionLockStyle
TempoDialog::get_lock_style ()
{
	std::string const text = lock_style_combo.get_active_text ();
	for (auto const& n : tables.lock_styles) {
		if (n.first == text) {
			return n.second;
		}
	}
	Kiln::error << string_compose (_ ("incomprehensible lock style (%1)"), text) << endmsg;
	return SORREL::MusicTime;
}

bool
TempoDialog::get_bbt_time (SORREL::BBT_Time& t)
{
	// The bar is written before the beat is read: with "5" and "x" the caller gets bar 5, its own
	// beat and ticks, and false.
	if (!read_unsigned (bar_entry.get_text (), t.bars)) {
		return false;
	}
	if (!read_unsigned (beat_entry.get_text (), t.beats)) {
		return false;
	}
	t.ticks = 0;
	return true;
}

/* meter */

MeterDialog::MeterDialog (SORREL::TempoMap& map, SORREL::samplepos_t pos, std::string const&)
	: SorrelDialog (_ ("New Meter"))
{
	/* a new meter starts a bar: the nearest one */
	pos = map.round_to_bar (pos, 0);
	// Taken after the rounding, as is the meter below, so bar and meter both belong to the bar
	// line and not to the place first asked for.
	SORREL::BBT_Time const when = map.bbt_at_sample (pos);
	SORREL::MeterSection const& m = map.meter_at_sample (pos);
	init (when, m.divisions_per_bar (), m.note_divisor (), false, SORREL::MusicTime);
}

MeterDialog::MeterDialog (SORREL::TempoMap&, SORREL::MeterSection& section, std::string const&)
	: SorrelDialog (_ ("Edit Meter"))
{
	init (section.bbt (), section.divisions_per_bar (), section.note_divisor (), section.initial (),
	      section.position_lock_style ());
}

// Works for new and existing meters; for an initial one the bar and lock style rows are left out,
// but their widgets still hold values for the getters.
void
MeterDialog::init (SORREL::BBT_Time const& when, double bpb, double divisor, bool initial, PositionLockStyle style)
{
	char buf[64];
	// Two decimals allow for fractional bars: 4 shows as "4.00" and 3.5 as "3.50". The separator
	// is that of the current locale, which get_bpb also reads by.
	snprintf (buf, sizeof (buf), "%.2f", bpb);
	bpb_entry.set_text (buf);
	/* typing replaces the value */
	bpb_entry.select_region (0, -1);
	bpb_entry.set_alignment (1.0);
	snprintf (buf, sizeof (buf), "%" PRIu32, when.bars);
	when_bar_entry.set_text (buf);
	when_bar_entry.set_alignment (1.0);
	for (auto const& n : tables.note_types) {
		note_type.append_text (n.first);
	}
	note_type.set_active_text (tables.note_type_text (divisor));
	for (auto const& n : tables.lock_styles) {
		lock_style.append_text (n.first);
	}
	lock_style.set_active_text (tables.lock_style_text (style));

	Gtk::Table* table = Gtk::manage (new Gtk::Table (4, 2));
	table->set_spacings (6);
	table->set_border_width (6);
	int row = 0;
	auto label = [] (char const* t, Gtk::AlignmentEnum x = Gtk::ALIGN_RIGHT) {
		return Gtk::manage (new Gtk::Label (t, x, Gtk::ALIGN_CENTER));
	};
	table->attach (*label (_ ("Beats per bar:")), 0, 1, row, row + 1);
	table->attach (bpb_entry, 1, 2, row, row + 1);
	++row;
	table->attach (*label (_ ("Note value:")), 0, 1, row, row + 1);
	table->attach (note_type, 1, 2, row, row + 1);
	++row;
	if (!initial) {
		table->attach (*label (_ ("Meter begins at bar:"), Gtk::ALIGN_LEFT), 0, 1, row, row + 1);
		table->attach (when_bar_entry, 1, 2, row, row + 1);
		++row;
		table->attach (*label (_ ("Lock style:")), 0, 1, row, row + 1);
		table->attach (lock_style, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK);
	}
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (*table, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	set_name ("MetricDialog");
	for (Gtk::Entry* e : { &bpb_entry, &when_bar_entry }) {
		// Enter goes through the default button, so it does nothing while Apply is insensitive.
		e->set_activates_default (true);
		// Connected before the entry's own handler; otherwise the character would be in the text
		// before entry_key_press could refuse it.
		e->signal_key_press_event ().connect (sigc::mem_fun (*this, &MeterDialog::entry_key_press), false);
		e->signal_changed ().connect (sigc::mem_fun (*this, &MeterDialog::entry_changed));
	}
	show_all ();
}

// False passes the key on and true swallows it. Modifiers are not considered, so Ctrl+V is
// swallowed like a plain v.
bool
MeterDialog::entry_key_press (GdkEventKey* ev)
{
	/* numbers with either decimal separator and the keys that edit or leave them */
	switch (ev->keyval) {
	case GDK_comma:
	case GDK_period:
	case GDK_BackSpace:
	case GDK_Tab:
	case GDK_Return:
	case GDK_Escape:
	case GDK_Home:
	case GDK_Left:
	case GDK_Right:
	case GDK_End:
	case GDK_Num_Lock:
	case GDK_KP_Enter:
	case GDK_KP_Delete:
	case GDK_Delete:
		return false;
	default:
		break;
	}
	if ((ev->keyval >= GDK_0 && ev->keyval <= GDK_9) || (ev->keyval >= GDK_KP_0 && ev->keyval <= GDK_KP_9)) {
		return false;
	}
	return true;
}

// Runs on every change of the text, however it came about, and so also covers input that does not
// pass through entry_key_press.
void
MeterDialog::entry_changed ()
{
	/* a beat count below one is raised to one by the caller */
	bool const ok = !bpb_entry.get_text ().empty () && !when_bar_entry.get_text ().empty () &&
			when_bar_entry.get_text () != "0";
	set_response_sensitive (Gtk::RESPONSE_ACCEPT, ok);
}

// Text that does not start with a number, such as a lone ".", gives 0.
double
MeterDialog::get_bpb ()
{
	double v = 0;
	if (sscanf (bpb_entry.get_text ().c_str (), "%lf", &v) != 1) {
		return 0;
	}
	return v;
}

// With no active line this gives the table's default of 4, without the error message of the tempo
// form.
double
MeterDialog::get_note_type ()
{
	return tables.note_type (note_type.get_active_text ());
}

PositionLockStyle
MeterDialog::get_lock_style ()
{
	return tables.lock_style (lock_style.get_active_text ());
}

bool
MeterDialog::get_bbt_time (SORREL::BBT_Time& t)
{
	// On failure nothing in t has been changed.
	if (!read_unsigned (when_bar_entry.get_text (), t.bars)) {
		return false;
	}
	t.beats = 1;
	t.ticks = 0;
	return true;
}
