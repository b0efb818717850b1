/*
 * Shows and sets the bank and program of one channel of a route, through a grid of 128 buttons, a
 * bank menu and two spin buttons. A MIDI track is read and written through its automation
 * controls; for another route the messages go straight to its instrument. A choice of bank runs
 * from select_bank () to select_program () and on to audition (). Changes reported by signals run
 * through refill_banks (), refill_program_list () and program_changed (), or through the last
 * alone. The dialog at the end hosts the widget and shows and hides it with itself.
 */
#include "midi/patch_change_widget.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "notewire/midnam.h"
#include "sorrel/automation_type.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_track.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"

namespace {
/* the channel's bank select (controllers 0 and 32) and program */
const uint32_t bank_msb_cc = 0;
const uint32_t bank_lsb_cc = 32;

Gtk::Label*
plain_label (char const* text)
{
	return Gtk::manage (new Gtk::Label (_ (text)));
}
} // namespace

PatchChangeWidget::PatchChangeWidget (boost::shared_ptr<SORREL::Route> r)
	: _route (r)
	, _bank_msb_adj (0, 0, 127, 1, 16, 0)
	, _bank_lsb_adj (0, 0, 127, 1, 16, 0)
	, _bank_msb_spin (_bank_msb_adj, 0, 0)
	, _bank_lsb_spin (_bank_lsb_adj, 0, 0)
	, _program_table (16, 8, true)
	, _info (r->instrument_info ())
	, _audition_enable (_ ("Audition on Change"))
	, _audition_start_adj (48, 0, 127, 1, 16, 0)
	, _audition_end_adj (60, 0, 127, 1, 16, 0)
	, _audition_velocity_adj (100, 1, 127, 1, 16, 0)
	, _audition_start_spin (_audition_start_adj, 0, 0)
	, _audition_end_spin (_audition_end_adj, 0, 0)
	, _audition_velocity (_audition_velocity_adj, 0, 0)
{
	_audition_enable.set_elements (SorrelWidgets::SorrelButton::led_default_elements);

	Gtk::HBox* header = Gtk::manage (new Gtk::HBox (false, 4));
	header->set_border_width (2);
	header->pack_start (*plain_label (N_ ("Channel:")), false, false);
	header->pack_start (_channel_select, false, false);
	header->pack_start (*plain_label (N_ ("Bank:")), false, false);
	header->pack_start (_bank_select, true, true);
	header->pack_start (*plain_label (N_ ("MSB:")), false, false);
	header->pack_start (_bank_msb_spin, false, false);
	header->pack_start (*plain_label (N_ ("LSB:")), false, false);
	header->pack_start (_bank_lsb_spin, false, false);
	pack_start (*header, false, false);

	_program_table.set_spacings (1);
	pack_start (_program_table, true, true);
	const int ellipsize_width = (int) (UIConfiguration::instance ().get_ui_scale () * 112 * 1024);
	for (uint8_t p = 0; p < 128; ++p) {
		_program_btn[p].reset (new SorrelWidgets::SorrelButton ());
		SorrelWidgets::SorrelButton& b = *_program_btn[p];
		b.set_text_ellipsize (Pango::ELLIPSIZE_END);
		b.set_layout_ellipsize_width (ellipsize_width);
		// Programs run down the columns, 16 to each: program 37 lands in column 2, row 5.
		const int col = p / 16, row = p % 16;
		_program_table.attach (b, col, col + 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL,
				       0, 0);
		b.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &PatchChangeWidget::select_program), p));
	}

	if (!midi_track ()) {
		pack_start (*plain_label (N_ ("Note: Patch Selection is volatile (only Midi-Tracks retain bank/patch "
					      "selection).")),
			    false, false);
	}

	Gtk::HBox* audition_row = Gtk::manage (new Gtk::HBox ());
	audition_row->set_border_width (2);
	Gtk::HBox* inner = Gtk::manage (new Gtk::HBox (false, 4));
	inner->pack_start (_audition_enable, false, false);
	inner->pack_start (*plain_label (N_ ("Start Note:")), false, false);
	inner->pack_start (_audition_start_spin, false, false);
	inner->pack_start (*plain_label (N_ ("End Note:")), false, false);
	inner->pack_start (_audition_end_spin, false, false);
	inner->pack_start (*plain_label (N_ ("Velocity:")), false, false);
	inner->pack_start (_audition_velocity, false, false);
	audition_row->pack_start (*inner, true, false);
	pack_start (*audition_row, false, false);

	_piano.set_monophonic (true);
	_piano.set_flags (Gtk::CAN_FOCUS);
	pack_start (_piano, false, false);

	for (uint8_t ch = 0; ch < 16; ++ch) {
		_channel_select.add_menu_elem (
			string_compose ("%1", (int) ch + 1),
			sigc::bind (sigc::mem_fun (*this, &PatchChangeWidget::select_channel), ch));
	}
	_piano.NoteOn.connect (sigc::mem_fun (*this, &PatchChangeWidget::_note_on_event_handler));
	_piano.NoteOff.connect (sigc::mem_fun (*this, &PatchChangeWidget::note_off_event_handler));
	_audition_enable.signal_clicked.connect (sigc::mem_fun (*this, &PatchChangeWidget::audition_toggle));
	/* a typed number becomes the value only once the box takes it, with
	 * the text unchanged: the value's change is told too */
	for (bool end : { false, true }) {
		Gtk::SpinButton& spin = end ? _audition_end_spin : _audition_start_spin;
		spin.signal_changed ().connect (
			sigc::bind (sigc::mem_fun (*this, &PatchChangeWidget::check_note_range), end));
		spin.signal_value_changed ().connect (
			sigc::bind (sigc::mem_fun (*this, &PatchChangeWidget::check_note_range), end));
	}
	// This is the signal of the entry's text, so a bank is chosen while the user is still typing.
	// Setting the value from code changes the text as well, which is why refill_banks () raises
	// _ignore_spin_btn_signals.
	_bank_msb_spin.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeWidget::select_bank_spin));
	_bank_lsb_spin.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeWidget::select_bank_spin));

	_info.Changed.connect (
		_info_changed_connection, invalidator (*this), [this] () { instrument_info_changed (); },
		Guikit::UI::instance ());
	/* the patch-name documents may be read again under the chosen model */
	MIDI::Name::MidiPatchManager::instance ().PatchesChanged.connect (
		_names_connections, invalidator (*this), [this] () { instrument_info_changed (); },
		Guikit::UI::instance ());
	if (!midi_track ()) {
		_route->processors_changed.connect (
			_route_connection, invalidator (*this), [this] () { processors_changed (); },
			Guikit::UI::instance ());
		processors_changed ();
	}

	_audition_start_spin.set_sensitive (false);
	_audition_end_spin.set_sensitive (false);

	set_spacing (4);
	show_all ();
}

PatchChangeWidget::~PatchChangeWidget ()
{
	// Stops the timer and ends a note that still sounds, which the widget could not release
	// afterwards.
	cancel_audition ();
}

boost::shared_ptr<SORREL::MidiTrack>
PatchChangeWidget::midi_track () const
{
	return boost::dynamic_pointer_cast<SORREL::MidiTrack> (_route);
}

// Null for a MIDI track even if it has an instrument, so callers can tell the two ways of sending
// apart.
boost::shared_ptr<SORREL::PluginInsert>
PatchChangeWidget::instrument_insert () const
{
	return midi_track () ? boost::shared_ptr<SORREL::PluginInsert> () : _route->the_instrument ();
}

SORREL::MidnamProvider*
PatchChangeWidget::telling_instrument () const
{
	boost::shared_ptr<SORREL::PluginInsert> const pi = instrument_insert ();
	SORREL::MidnamProvider* m = pi ? pi->midnam_provider () : nullptr;
	return m && m->knows_bank_patch () ? m : nullptr;
}

boost::shared_ptr<SORREL::AutomationControl>
PatchChangeWidget::control (uint32_t type, uint8_t channel, uint32_t id) const
{
	boost::shared_ptr<SORREL::MidiTrack> t = midi_track ();
	return t ? t->automation_control (Tessera::Parameter (type, channel, id), true)
		 : boost::shared_ptr<SORREL::AutomationControl> ();
}

void
PatchChangeWidget::send (size_t size, uint8_t const* bytes)
{
	if (boost::shared_ptr<SORREL::MidiTrack> t = midi_track ()) {
		t->write_immediate_event (size, bytes);
	} else if (boost::shared_ptr<SORREL::PluginInsert> pi = instrument_insert ()) {
		pi->write_immediate_event (size, bytes);
	}
}

void
PatchChangeWidget::refresh ()
{
	if (is_visible ()) {
		reload ();
	}
}

// Forces a full reload: 255 is no channel, so select_channel (0) cannot return early as unchanged.
// The audition is cancelled first because a note-off takes its channel from _channel; with 255 the
// status byte 0x80 | 255 would be 0xff, which is no note-off.
void
PatchChangeWidget::reload ()
{
	cancel_audition ();
	_channel = 255;
	select_channel (0);
}

void
PatchChangeWidget::on_show ()
{
	Gtk::VBox::on_show ();
	reload ();
}

void
PatchChangeWidget::on_hide ()
{
	Gtk::VBox::on_hide ();
	// While hidden the widget does not follow the channel's bank and program; on_show () connects
	// again through reload ().
	_ac_connections.drop_connections ();
	cancel_audition ();
}

// 255 stands for an unknown program and matches none of the 128 buttons. The instrument's value
// holds the program in its lower seven bits and the bank above them: 389 is bank 3, program 5, as
// 3 * 128 + 5 = 389.
uint8_t
PatchChangeWidget::program (uint8_t channel) const
{
	if (midi_track ()) {
		return (uint8_t) ((int) control (SORREL::MidiPgmChangeAutomation, channel, 0)->get_value () & 0xff);
	}
	if (SORREL::MidnamProvider const* m = telling_instrument ()) {
		const uint32_t v = m->bank_patch (channel);
		return v == UINT32_MAX ? 255 : (uint8_t) (v & 0x7f);
	}
	return 255;
}

// An unknown bank is given as 0, so unlike program () the result does not tell unknown from a real
// 0.
uint32_t
PatchChangeWidget::bank (uint8_t channel) const
{
	if (midi_track ()) {
		return (uint32_t) (int) control (SORREL::MidiCCAutomation, channel, bank_msb_cc)->get_value () * 128 +
		       (uint32_t) (int) control (SORREL::MidiCCAutomation, channel, bank_lsb_cc)->get_value ();
	}
	if (SORREL::MidnamProvider const* m = telling_instrument ()) {
		const uint32_t v = m->bank_patch (channel);
		return v == UINT32_MAX ? 0 : v >> 7;
	}
	return 0;
}

void
PatchChangeWidget::select_channel (uint8_t ch)
{
	if (ch == _channel) {
		return;
	}
	// Has to come before _channel changes, so that the note-off goes to the channel the note was
	// started on.
	cancel_audition ();
	_channel_select.set_text (string_compose ("%1", (int) ch + 1));
	_channel = ch;
	_no_notifications = false;
	_ac_connections.drop_connections ();

	if (midi_track ()) {
		for (uint32_t cc : { bank_msb_cc, bank_lsb_cc }) {
			control (SORREL::MidiCCAutomation, ch, cc)
				->Changed.connect (
					_ac_connections, invalidator (*this),
					[this] (bool, Kiln::Controllable::GroupControlDisposition) { bank_changed (); },
					Guikit::UI::instance ());
		}
		control (SORREL::MidiPgmChangeAutomation, ch, 0)
			->Changed.connect (
				_ac_connections, invalidator (*this),
				[this] (bool, Kiln::Controllable::GroupControlDisposition) { program_changed (); },
				Guikit::UI::instance ());
	} else if (instrument_insert ()) {
		if (SORREL::MidnamProvider* m = telling_instrument ()) {
			m->BankPatchChanged.connect (
				_ac_connections, invalidator (*this), [this] (uint8_t c) { bankpatch_changed (c); },
				Guikit::UI::instance ());
		} else {
			// Nothing will report a change back, so select_program () has to refresh the buttons
			// itself.
			_no_notifications = true;
		}
	}
	refill_banks ();
}

// Rebuilds the bank menu and the spin buttons from the bank now in force, then the program grid.
// _current_patch_bank points into _names, so it is cleared before _names is replaced and is valid
// only as long as _names holds that set.
void
PatchChangeWidget::refill_banks ()
{
	cancel_audition ();
	_current_patch_bank = nullptr;
	_bank_select.clear_items ();

	const uint32_t b = bank (_channel);
	{
		// Setting the spin buttons would otherwise call select_bank_spin () and send the bank out
		// again. The former state is restored, not plain false, so a caller that had already
		// raised the flag keeps it raised.
		const bool was = _ignore_spin_btn_signals;
		_ignore_spin_btn_signals = true;
		_bank_msb_spin.set_value (b >> 7);
		_bank_lsb_spin.set_value (b & 0x7f);
		_ignore_spin_btn_signals = was;
	}

	_names = _info.get_patches (_channel);
	if (_names) {
		for (MIDI::Name::PatchBank const& pb : _names->banks) {
			if (pb.number < 0) {
				continue;
			}
			const uint32_t n = (uint32_t) pb.number;
			_bank_select.add_menu_elem (
				pb.name, sigc::bind (sigc::mem_fun (*this, &PatchChangeWidget::select_bank), n));
			if (n == b) {
				_current_patch_bank = &pb;
				_bank_select.set_text (pb.name);
			}
		}
	}
	// A bank without a name still gets an entry, labelled with its 14-bit number, so the menu
	// shows what is in force.
	if (!_current_patch_bank) {
		const std::string label = string_compose (_ ("Bank %1"), b);
		_bank_select.add_menu_elem (label,
					    sigc::bind (sigc::mem_fun (*this, &PatchChangeWidget::select_bank), b));
		_bank_select.set_text (label);
	}
	refill_program_list ();
}

// Names come in order of rank: the current bank's patches, the instrument's own names, then a
// plain number. unset keeps a bit for each program still without a name, so a later source does
// not replace the name from an earlier one.
void
PatchChangeWidget::refill_program_list ()
{
	std::bitset<128> unset;
	unset.set ();
	auto name_button = [this, &unset] (uint8_t p, std::string const& name) {
		_program_btn[p]->set_text (name);
		_program_btn[p]->set_tooltip_markup (
			string_compose (_ ("%1 (Pgm-%2)"), Guikit::markup_escape_text (name), (int) p + 1));
		unset.reset (p);
	};
	if (_current_patch_bank) {
		for (MIDI::Name::Patch const& patch : _current_patch_bank->patches) {
			/* a program past the grid's 128 has no button */
			if (patch.program < 128) {
				name_button (patch.program, patch.name);
			}
		}
	}
	/* an instrument's own note-name document names what the documents
	 * of the chosen model leave unnamed */
	boost::shared_ptr<SORREL::PluginInsert> pi = _route->the_instrument ();
	// Asked of the route, not of instrument_insert (), so that the instrument on a MIDI track
	// gives names too.
	if (SORREL::MidnamProvider* own = pi ? pi->midnam_provider () : nullptr) {
		const uint32_t b = bank (_channel);
		for (uint8_t p = 0; p < 128; ++p) {
			if (unset[p]) {
				std::string const name = own->midnam_program_name (_channel, (uint16_t) b, p);
				if (!name.empty ()) {
					name_button (p, name);
				}
			}
		}
	}
	for (uint8_t p = 0; p < 128; ++p) {
		if (unset[p]) {
			const std::string label = string_compose (_ ("Pgm-%1"), (int) p + 1);
			_program_btn[p]->set_text (label);
			_program_btn[p]->set_tooltip_markup (label);
			_program_btn[p]->set_name ("patch change dim button");
		} else {
			_program_btn[p]->set_name ("patch change button");
		}
	}
	program_changed ();
}

void
PatchChangeWidget::program_changed ()
{
	const uint8_t q = program (_channel);
	for (int i = 0; i < 128; ++i) {
		_program_btn[i]->set_active (i == q);
	}
}

void
PatchChangeWidget::bank_changed ()
{
	refill_banks ();
}

void
PatchChangeWidget::instrument_info_changed ()
{
	refill_banks ();
}

void
PatchChangeWidget::bankpatch_changed (uint8_t channel)
{
	if (channel == _channel) {
		refill_banks ();
	}
}

void
PatchChangeWidget::processors_changed ()
{
	set_sensitive ((bool) _route->the_instrument ());
}

void
PatchChangeWidget::select_program (uint8_t p)
{
	cancel_audition ();
	// For an instrument that reports nothing program () gives 255, so this leaves the whole grid
	// unlit.
	if (_no_notifications) {
		program_changed ();
	}
	// select_bank () passes on what program () gives, which may be 255 for unknown; then no
	// program change is sent and no audition starts.
	if (p > 127) {
		return;
	}
	if (midi_track ()) {
		control (SORREL::MidiPgmChangeAutomation, _channel, 0)->set_value (p, Kiln::Controllable::NoGroup);
	} else if (instrument_insert ()) {
		const uint8_t msg[2] = { (uint8_t) (0xc0 | _channel), p };
		send (2, msg);
	}
	audition ();
}

void
PatchChangeWidget::select_bank (uint32_t b)
{
	cancel_audition ();
	if (midi_track ()) {
		control (SORREL::MidiCCAutomation, _channel, bank_msb_cc)
			->set_value (b >> 7, Kiln::Controllable::NoGroup);
		control (SORREL::MidiCCAutomation, _channel, bank_lsb_cc)
			->set_value (b & 0x7f, Kiln::Controllable::NoGroup);
	} else if (instrument_insert ()) {
		// Two control changes, controller 0 with the upper seven bits and controller 32 with the
		// lower: bank 300 on the first channel goes out as b0 00 02 and b0 20 2c.
		const uint8_t msb[3] = { (uint8_t) (0xb0 | _channel), 0, (uint8_t) ((b >> 7) & 0xff) };
		const uint8_t lsb[3] = { (uint8_t) (0xb0 | _channel), 32, (uint8_t) (b & 0x7f) };
		send (3, msb);
		send (3, lsb);
	}
	// In MIDI a bank select takes effect with the next program change, so the current program is
	// chosen again; if it is known, this leads on to the audition.
	select_program (program (_channel));
}

namespace {
/* what the spin shows: while the user types, its entry changes before its
 * value does, and the value alone kept the bank typed from being chosen */
uint32_t
shown_value (Gtk::SpinButton& spin)
{
	std::string const text = spin.get_text ();
	char* end = nullptr;
	long const v = std::strtol (text.c_str (), &end, 10);
	// Text that does not start with a number falls back to the spin button's value; a number is
	// clamped, so 200 counts as 127 and -3 as 0.
	if (end == text.c_str ()) {
		return (uint32_t) spin.get_value_as_int ();
	}
	return (uint32_t) std::max (0L, std::min (127L, v));
}
} // namespace

void
PatchChangeWidget::select_bank_spin ()
{
	if (!_ignore_spin_btn_signals) {
		select_bank (shown_value (_bank_msb_spin) * 128 + shown_value (_bank_lsb_spin));
	}
}

// Sounds a note for a key of the piano or for the audition. A key press first cancels a running
// audition, whereas the audition's own call must not, as that would disconnect its timer.
// _audition_note holds the sounding note in both cases, so cancel_audition () can end either.
void
PatchChangeWidget::note_on_event_handler (int note, bool for_audition)
{
	if (!for_audition) {
		cancel_audition ();
		_piano.grab_focus ();
	}
	_audition_note = (uint8_t) note;
	_note_on = true;
	const uint8_t msg[3] = { (uint8_t) (0x90 | _channel), (uint8_t) note,
				 (uint8_t) _audition_velocity.get_value_as_int () };
	send (3, msg);
}

void
PatchChangeWidget::note_off_event_handler (int note)
{
	_note_on = false;
	const uint8_t msg[3] = { (uint8_t) (0x80 | _channel), (uint8_t) note, 0 };
	send (3, msg);
}

void
PatchChangeWidget::_note_on_event_handler (int note, int)
{
	note_on_event_handler (note, false);
}

void
PatchChangeWidget::audition ()
{
	if ((!midi_track () && !instrument_insert ()) || _channel == 255) {
		return;
	}
	if (_note_queue_connection.connected ()) {
		_note_queue_connection.disconnect ();
		if (_note_on) {
			note_off_event_handler (_audition_note);
			_piano.set_note_off (_audition_note);
		}
	}
	if (_audition_enable.get_active ()) {
		// Only the start note is set here; the first tick sounds it 250 ms later. A range of 48 to
		// 60 makes 13 notes of two ticks each, 26 ticks or about 6.5 seconds.
		_audition_note = (uint8_t) _audition_start_spin.get_value_as_int ();
		_note_queue_connection =
			Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PatchChangeWidget::audition_next), 250);
	}
}

// Ticks alternate: one starts the note, the next ends it and steps on. The end note and the button
// are read again after each note, so a new end note takes effect in the running audition.
// Returning false ends the timeout; with an end note of 127 the count reaches 128 and stops there.
bool
PatchChangeWidget::audition_next ()
{
	if (_note_on) {
		note_off_event_handler (_audition_note);
		_piano.set_note_off (_audition_note);
		++_audition_note;
		return _audition_note <= _audition_end_spin.get_value_as_int () && _audition_enable.get_active ();
	}
	note_on_event_handler (_audition_note, true);
	_piano.set_note_on (_audition_note);
	return true;
}

// With no timer and no sounding note this does nothing. Ending the note clears _note_on, so a
// second call sends no second note-off.
void
PatchChangeWidget::cancel_audition ()
{
	_note_queue_connection.disconnect ();
	if (_note_on) {
		note_off_event_handler (_audition_note);
		_piano.set_note_off (_audition_note);
	}
}

void
PatchChangeWidget::audition_toggle ()
{
	_audition_enable.set_active (!_audition_enable.get_active ());
	if (_audition_enable.get_active ()) {
		_audition_start_spin.set_sensitive (true);
		_audition_end_spin.set_sensitive (true);
	} else {
		cancel_audition ();
		_audition_start_spin.set_sensitive (false);
		_audition_end_spin.set_sensitive (false);
	}
}

// Keeps the start at or below the end by moving the limit that was not touched: with 48 to 60, an
// end of 40 pulls the start down to 40. Setting it calls this again, which finds the two equal and
// returns.
void
PatchChangeWidget::check_note_range (bool end_changed)
{
	/* the values, not the text: typing "40" must not pass through 4 */
	const int s = _audition_start_spin.get_value_as_int ();
	const int e = _audition_end_spin.get_value_as_int ();
	if (s <= e) {
		return;
	}
	if (end_changed) {
		_audition_start_spin.set_value (e);
	} else {
		_audition_end_spin.set_value (s);
	}
}

PatchChangeGridDialog::PatchChangeGridDialog (boost::shared_ptr<SORREL::Route> r)
	: SorrelDialog (string_compose (_ ("Select Patch for \"%1\""), r->name ()), false, false)
	, _w (r)
{
	set_name ("PatchChangeGridDialog");
	// The function kept by the route's signal holds a weak pointer, so the connection does not
	// itself keep the route alive.
	boost::weak_ptr<SORREL::Route> wr (r);
	r->NameChanged.connect (
		_route_connection, invalidator (*this), [this, wr] () { route_property_changed (wr); },
		Guikit::UI::instance ());
	get_vbox ()->add (_w);
	_w.show ();
}

PatchChangeGridDialog::~PatchChangeGridDialog () {}

void
PatchChangeGridDialog::route_property_changed (boost::weak_ptr<SORREL::Route> wr)
{
	if (boost::shared_ptr<SORREL::Route> r = wr.lock ()) {
		set_title (string_compose (_ ("Select Patch for \"%1\""), r->name ()));
	}
}

void
PatchChangeGridDialog::on_show ()
{
	// on_hide () hides the widget on its own account, so it has to be shown again here; that runs
	// its on_show (), which goes back to the first channel.
	_w.show ();
	SorrelDialog::on_show ();
}

void
PatchChangeGridDialog::on_hide ()
{
	// Hiding a window leaves its children marked visible, so the widget is hidden explicitly; its
	// own on_hide () then ends the audition and drops the channel's connections.
	_w.hide ();
	Gtk::Dialog::on_hide ();
}
