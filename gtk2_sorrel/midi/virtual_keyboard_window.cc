/*
 * Shows a playable piano keyboard with its controls and writes what is played as three-byte MIDI
 * messages to the session's virtual keyboard port. Notes go from the keyboard's signals through
 * their handlers to send, which adds the channel. A slider moves its adjustment, which sets a
 * VKBDControl, whose ValueChanged signal leads to send; the knobs enter at the control. The texts
 * of the drop-downs are the settings themselves: value_of reads them when needed, and get_state
 * and set_state save and restore them. A timer moves the bend adjustment for glides.
 */
#include "midi/virtual_keyboard_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "controls/sorrel_spacer.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/session.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_state.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"

namespace {

// The first controller number of each knob, by knob index. The constructor passes them to
// update_cc.
const int default_cc[4] = { 7, 8, 91, 93 };

std::string
int_text (int v)
{
	char buf[16];
	snprintf (buf, sizeof (buf), "%d", v);
	return buf;
}

// Scales a pixel size but never below the given one: 15 becomes 23 at a scale of 1.5 and stays 15
// at 0.5.
int
scaled (int px)
{
	return std::max (px, (int) std::lround (px * UIConfiguration::instance ().get_ui_scale ()));
}

} // namespace

VKBDControl::VKBDControl (std::string const& name, double upper, double normal)
	: Kiln::Controllable (name, Kiln::Controllable::Flag (0))
	, _upper (upper)
	, _normal (normal)
	, _value (normal)
{
}

// Clamps to 0 and _upper and stores the value before the signals go out, so listeners already read
// the new one. Setting the current value again returns without a signal, which also ends a loop
// when a listener sets the same value back. ValueChanged carries the whole part only.
void
VKBDControl::set_value (double v, Kiln::Controllable::GroupControlDisposition gcd)
{
	/* a value that is not a number changes nothing either */
	if (std::isnan (v) || v == _value) {
		return;
	}
	_value = std::max (0.0, std::min (v, _upper));
	Changed (true, gcd);         /* EMIT SIGNAL */
	ValueChanged ((int) _value); /* EMIT SIGNAL */
}

std::string
VKBDControl::get_user_string () const
{
	char buf[32];
	snprintf (buf, sizeof (buf), "%.0f", _value);
	return buf;
}

// Creates the widgets with their default texts, connects the signals, and at the end hands the
// texts to the keyboard. That last step is needed because the drop-down callbacks belong to the
// menu entries and have not run.
VirtualKeyboardWindow::VirtualKeyboardWindow ()
	: SorrelWindow (_ ("Virtual MIDI Keyboard"))
	, _panic (_ ("Panic"))
	, _bend_adjustment (8192, 0, 16383, 1, 256, 0)
	, _modulation_adjustment (0, 0, 127, 1, 8, 0)
{
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &VirtualKeyboardWindow::parameter_changed));
	/* the configured layout is followed only once it changes */
	_keyboard.set_can_focus (true);
	_keyboard.set_keyboard_layout (APianoKeyboard::QWERTY_SINGLE);
	_keyboard.set_annotate_octave (true);
	_keyboard.set_grand_piano_highlight (false);
	_keyboard.set_annotate_layout (true);

	fill (_channel, 1, 16);
	_channel.set_text ("1");
	// The menu offers a few velocities only; scrolling over the drop-down reaches the ones
	// between. The lambda copies t because it runs long after this loop.
	for (int v : { 8, 32, 64, 82, 100, 127 }) {
		const std::string t = int_text (v);
		_velocity.add_menu_elem (t, [this, t] () {
			_velocity.set_text (t);
			update_velocity_settings ();
		});
	}
	_velocity.set_text ("100");
	fill (_octave, -1, 7, sigc::mem_fun (*this, &VirtualKeyboardWindow::update_octave_key));
	_octave.set_text ("4");
	fill (_range, 2, 11, sigc::mem_fun (*this, &VirtualKeyboardWindow::update_octave_range));
	_range.set_text ("7");
	fill (_transpose, -12, 12);
	_transpose.set_text ("0");

	/* the controllers: pitch bend, modulation and four knobs */
	_bend_control.reset (new VKBDControl ("PB", 16383, 8192));
	// The bend covers 14 bits, 0 to 16383, and rests at 8192. Control and adjustment must agree on
	// both.
	_bend_slider =
		Gtk::manage (new SorrelWidgets::VSliderController (&_bend_adjustment, _bend_control, 0, scaled (15)));
	// The tooltips have to exist before the two update calls below, which write through these
	// pointers. The window owns them and deletes them in its destructor.
	_bend_tooltip = new Guikit::PersistentTooltip (_bend_slider, false, 0);
	_modulation_control.reset (new VKBDControl ("MW", 127, 0));
	_modulation_slider = Gtk::manage (
		new SorrelWidgets::VSliderController (&_modulation_adjustment, _modulation_control, 0, scaled (15)));
	_modulation_tooltip = new Guikit::PersistentTooltip (_modulation_slider, false, 0);
	modwheel_update_tooltip (0);
	pitch_bend_update_tooltip (8192);
	// Sliders and panic button refuse the focus, so using them does not draw key presses away from
	// the piano keyboard.
	_bend_slider->set_can_focus (false);
	_modulation_slider->set_can_focus (false);

	_channel.set_tooltip_text (_ ("Set the MIDI Channel of the produced MIDI events"));
	_octave.set_tooltip_text (
		_ ("The center octave, and lowest octave for keyboard control. Change with Arrow left/right."));
	_range.set_tooltip_text (_ ("Available octave range, centered around the key-octave."));
	_velocity.set_tooltip_text (
		_ ("The velocity to use with keyboard control. Use mouse-scroll for fine-grained control"));
	_transpose.set_tooltip_text (
		_ ("Chromatic transpose note events. Notes transposed outside the range of 0,,127 are discarded."));
	_panic.set_tooltip_text (_ ("Send MIDI Panic message for current channel"));
	_panic.set_can_focus (false);

	// The table grows as children are attached. Knob i sits in column 4 + i, which fills 4 to 7;
	// the columns after that are fixed numbers and must move if the number of knobs changes.
	Gtk::Table* tbl = Gtk::manage (new Gtk::Table (1, 1, false));
	const Gtk::AttachOptions shrink = Gtk::SHRINK;
	const Gtk::AttachOptions fill_v = Gtk::FILL;
	auto label = [&] (char const* text, int col) {
		tbl->attach (*Gtk::manage (new Gtk::Label (_ (text))), col, col + 1, 1, 2, shrink, shrink, 4, 0);
	};
	auto spacer = [&] (int col) {
		tbl->attach (*Gtk::manage (new SorrelWidgets::SorrelVSpacer (0.75f)), col, col + 1, 0, 2, shrink,
			     fill_v, 4, 0);
	};
	tbl->attach (_channel, 0, 1, 0, 1, shrink, shrink, 4, 0);
	label ("Channel", 0);
	spacer (1);
	tbl->attach (*_bend_slider, 2, 3, 0, 2, shrink, fill_v, 4, 0);
	tbl->attach (*_modulation_slider, 3, 4, 0, 2, shrink, fill_v, 4, 0);
	for (size_t i = 0; i < 4; ++i) {
		_knob_controls[i].reset (new VKBDControl ("CC", 127, 127));
		_knobs[i].set_controllable (_knob_controls[i]);
		_knobs[i].set_size_request (scaled (21), scaled (21));
		_knobs[i].set_name ("monitor section knob");
		// The menu runs from 2 to 119 without 32; controller 1 is the one the modulation slider
		// sends. update_cc accepts 0 to 120, so a saved state may hold a number that the menu
		// lacks.
		for (int cc = 2; cc <= 119; ++cc) {
			if (cc == 32) {
				continue;
			}
			const std::string t = int_text (cc);
			_knob_cc[i].add_menu_elem (t, [this, i, t] () {
				_knob_cc[i].set_text (t);
				cc_key_changed (i);
			});
		}
		update_cc (i, default_cc[i]);
		tbl->attach (_knobs[i], 4 + i, 5 + i, 0, 1, shrink, shrink, 4, 2);
		tbl->attach (_knob_cc[i], 4 + i, 5 + i, 1, 2, shrink, shrink, 4, 2);
		_knob_controls[i]->ValueChanged.connect_same_thread (
			_control_connections, [this, i] (int v) { control_change_knob_event_handler (i, v); });
	}
	spacer (8);
	tbl->attach (_octave, 9, 10, 0, 1, shrink, shrink, 4, 0);
	label ("Octave", 9);
	tbl->attach (_range, 10, 11, 0, 1, shrink, shrink, 4, 0);
	label ("Range", 10);
	spacer (11);
	tbl->attach (_velocity, 12, 13, 0, 1, shrink, shrink, 4, 0);
	label ("Velocity", 12);
	spacer (13);
	tbl->attach (_transpose, 14, 15, 0, 1, shrink, shrink, 4, 0);
	label ("Transpose", 14);
	tbl->attach (_panic, 15, 16, 0, 2, shrink, shrink, 4, 0);

	Gtk::HBox* cbox = Gtk::manage (new Gtk::HBox (false, 0));
	cbox->pack_start (*tbl, true, false);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 0));
	vbox->pack_start (*cbox, false, false, 4);
	vbox->pack_start (_keyboard, true, true, 0);
	add (*vbox);
	Guikit::set_size_request_to_display_given_text (_octave, "88", 19, 2);
	Guikit::set_size_request_to_display_given_text (_range, "88", 19, 2);
	Guikit::set_size_request_to_display_given_text (_velocity, "888", 19, 2);

	_keyboard.NoteOn.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::note_on_event_handler));
	_keyboard.NoteOff.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::note_off_event_handler));
	_keyboard.SwitchOctave.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::octave_key_event_handler));
	_keyboard.PitchBend.connect (sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_bend_key_event_handler));
	// The false puts the handler ahead of the button's own, which still runs because
	// send_panic_message returns false.
	_panic.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &VirtualKeyboardWindow::send_panic_message), false);
	_velocity.add_events (Gdk::SCROLL_MASK);
	_velocity.signal_scroll_event ().connect (
		sigc::mem_fun (*this, &VirtualKeyboardWindow::on_velocity_scroll_event), false);

	_bend_adjustment.signal_value_changed ().connect (
		sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_slider_adjusted));
	_bend_control->ValueChanged.connect_same_thread (_control_connections,
							 [this] (int v) { pitch_bend_event_handler (v); });
	/* the end of a drag springs back; the wheel leaves the bend where it is */
	_bend_slider->signal_button_release_event ().connect (
		sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_bend_release), false);
	_modulation_adjustment.signal_value_changed ().connect (
		sigc::mem_fun (*this, &VirtualKeyboardWindow::modwheel_slider_adjusted));
	_modulation_control->ValueChanged.connect_same_thread (_control_connections,
							       [this] (int v) { control_change_event_handler (1, v); });

	// From here on the default texts reach the keyboard: one velocity for all three arguments,
	// then the range, then the octave.
	const int v = value_of (_velocity);
	_keyboard.set_velocities (v, v, v);
	const int r = value_of (_range);
	_keyboard.set_octave_range (r);
	_keyboard.set_grand_piano_highlight (r > 3);
	_keyboard.set_octave (value_of (_octave));
	_keyboard.grab_focus ();

	set_keep_above (true);
	vbox->show_all ();
}

VirtualKeyboardWindow::~VirtualKeyboardWindow ()
{
	// The timer goes first, since its callback works on this window's bend adjustment.
	_spring_timer.disconnect ();
	delete _bend_tooltip;
	delete _modulation_tooltip;
}

// Adds one entry for each number from "from" to "to". The text is set before the callback runs,
// because callbacks such as update_octave_key read it back through value_of. An empty slot is
// skipped, which suits channel and transpose: they are read when a message is made. The menu keeps
// a reference to d, so d must outlive its entries.
void
VirtualKeyboardWindow::fill (SorrelWidgets::SorrelDropdown& d, int from, int to, sigc::slot<void> const& changed)
{
	for (int v = from; v <= to; ++v) {
		const std::string t = int_text (v);
		d.add_menu_elem (t, [&d, t, changed] () {
			d.set_text (t);
			if (changed) {
				changed ();
			}
		});
	}
}

// atoi yields 0 for a text that does not start with a number.
int
VirtualKeyboardWindow::value_of (SorrelWidgets::SorrelDropdown const& d)
{
	return atoi (d.get_text ().c_str ());
}

void
VirtualKeyboardWindow::set_session (SORREL::Session* s)
{
	// The base class comes first, as _session is tested right after. Without a session or a saved
	// node the controls keep their present values.
	SorrelWindow::set_session (s);
	if (_session) {
		if (XMLNode* node = _session->state ().instant_xml ("VirtualKeyboard")) {
			set_state (*node);
		}
	}
}

// The caller receives a newly allocated node. The positions of sliders and knobs are not part of
// it, only the drop-down texts.
XMLNode*
VirtualKeyboardWindow::get_state () const
{
	XMLNode* node = new XMLNode ("VirtualKeyboard");
	node->set_property ("Channel", _channel.get_text ());
	node->set_property ("Transpose", _transpose.get_text ());
	node->set_property ("KeyVelocity", _velocity.get_text ());
	node->set_property ("Octave", _octave.get_text ());
	node->set_property ("Range", _range.get_text ());
	for (int i = 0; i < 4; ++i) {
		node->set_property (string_compose ("CC-%1", i).c_str (), _knob_cc[i].get_text ());
	}
	return node;
}

// A property that is absent leaves its control alone, so a partial node is accepted. A channel
// outside 1 to 16 is ignored, and update_cc ignores controller numbers outside 0 to 120.
void
VirtualKeyboardWindow::set_state (XMLNode const& node)
{
	if (node.name () != "VirtualKeyboard") {
		return;
	}
	for (size_t i = 0; i < 4; ++i) {
		int cc;
		if (node.get_property (string_compose ("CC-%1", i).c_str (), cc)) {
			update_cc (i, cc);
		}
	}
	std::string s;
	if (node.get_property ("Channel", s)) {
		const int c = atoi (s.c_str ());
		if (c >= 1 && c <= 16) {
			_channel.set_text (s);
		}
	}
	if (node.get_property ("Transpose", s)) {
		_transpose.set_text (s);
	}
	if (node.get_property ("KeyVelocity", s)) {
		_velocity.set_text (s);
	}
	if (node.get_property ("Octave", s)) {
		_octave.set_text (s);
	}
	if (node.get_property ("Range", s)) {
		_range.set_text (s);
	}
	// Setting the texts does not go through the menu callbacks, so the keyboard is brought into
	// line here.
	const int v = value_of (_velocity);
	_keyboard.set_velocities (v, v, v);
	const int r = value_of (_range);
	_keyboard.set_octave_range (r);
	_keyboard.set_grand_piano_highlight (r > 3);
	_keyboard.grab_focus ();
	_keyboard.set_octave (value_of (_octave));
	_keyboard.grab_focus ();
}

void
VirtualKeyboardWindow::send (uint8_t status, uint8_t d1, uint8_t d2)
{
	if (!_session) {
		return;
	}
	// The channel is shown as 1 to 16 but occupies the low four bits as 0 to 15: a note on for
	// channel 10 is 0x90 | 9 = 0x99.
	const uint8_t msg[3] = { (uint8_t) (status | ((value_of (_channel) - 1) & 0xf)), d1, d2 };
	_session->ports ().vkbd_output_port ()->write (msg, 3, 0);
}

void
VirtualKeyboardWindow::note_on_event_handler (int note, int velocity)
{
	_keyboard.grab_focus ();
	note += value_of (_transpose);
	// A transposed note outside the MIDI range is dropped, not clamped: 120 raised by 12 would be
	// 132, and nothing is sent.
	if (note >= 0 && note <= 127) {
		send (0x90, note, velocity & 0xff);
	}
}

void
VirtualKeyboardWindow::note_off_event_handler (int note)
{
	note += value_of (_transpose);
	if (note >= 0 && note <= 127) {
		send (0x80, note, 0);
	}
}

void
VirtualKeyboardWindow::octave_key_event_handler (bool up)
{
	// Stops at the ends of the menu, -1 and 7. The text is changed first because update_octave_key
	// reads it.
	const int o = std::max (-1, std::min (7, value_of (_octave) + (up ? 1 : -1)));
	_octave.set_text (int_text (o));
	update_octave_key ();
}

bool
VirtualKeyboardWindow::send_panic_message (GdkEventButton*)
{
	/* the keys still held end first, each with its note off */
	_keyboard.reset ();
	if (_session) {
		// By the MIDI standard these lift the sustain pedal, end the sounding notes and reset the
		// controllers. send addresses the selected channel only.
		for (uint8_t cc : { 64, 123, 121 }) {
			send (0xb0, cc, 0);
		}
	}
	return false;
}

// Moves by one within 1 to 127; 0 stays out because MIDI reads a note on with velocity 0 as a note
// off. Returning true stops further handling of the event, while sideways scrolling is passed on.
bool
VirtualKeyboardWindow::on_velocity_scroll_event (GdkEventScroll* ev)
{
	int v = value_of (_velocity);
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		v = std::max (1, v - 1);
		break;
	case GDK_SCROLL_DOWN:
		v = std::min (127, v + 1);
		break;
	default:
		return false;
	}
	_velocity.set_text (int_text (v));
	update_velocity_settings ();
	return true;
}

void
VirtualKeyboardWindow::update_velocity_settings ()
{
	const int v = value_of (_velocity);
	_keyboard.set_velocities (v, v, v);
}

void
VirtualKeyboardWindow::update_octave_key ()
{
	_keyboard.set_octave (value_of (_octave));
	_keyboard.grab_focus ();
}

void
VirtualKeyboardWindow::update_octave_range ()
{
	const int r = value_of (_range);
	_keyboard.set_octave_range (r);
	_keyboard.set_grand_piano_highlight (r > 3);
	_keyboard.grab_focus ();
}

void
VirtualKeyboardWindow::parameter_changed (std::string const& p)
{
	if (p == "vkeybd-layout") {
		select_keyboard_layout (UIConfiguration::instance ().get_vkeybd_layout ());
	}
}

// The name must match an entry exactly, case included; any other name keeps the current layout.
void
VirtualKeyboardWindow::select_keyboard_layout (std::string const& name)
{
	static const std::pair<char const*, APianoKeyboard::Layout> layouts[] = {
		{ "QWERTY", APianoKeyboard::QWERTY },
		{ "QWERTZ", APianoKeyboard::QWERTZ },
		{ "AZERTY", APianoKeyboard::AZERTY },
		{ "DVORAK", APianoKeyboard::DVORAK },
		{ "QWERTY Single", APianoKeyboard::QWERTY_SINGLE },
		{ "QWERTZ Single", APianoKeyboard::QWERTZ_SINGLE },
	};
	for (auto const& l : layouts) {
		if (name == l.first) {
			_keyboard.set_keyboard_layout (l.second);
		}
	}
	_keyboard.grab_focus ();
}

bool
VirtualKeyboardWindow::on_key_press_event (GdkEventKey* ev)
{
	const guint mods = GDK_SHIFT_MASK | GDK_LOCK_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
	// A plain key goes to the focused widget first, normally the piano keyboard. With Shift, Lock,
	// Control or Mod1 down, or when no widget takes it, the key is relayed to the general key
	// handling.
	if (!(ev->state & mods) && gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	_keyboard.grab_focus ();
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
VirtualKeyboardWindow::on_key_release_event (GdkEventKey* ev)
{
	const guint mods = GDK_SHIFT_MASK | GDK_LOCK_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
	// The same test as for presses, so the piano keyboard sees the release of a plain key too.
	// What is left over goes to the base class.
	if (!(ev->state & mods) && gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	_keyboard.grab_focus ();
	return SorrelWindow::on_key_release_event (ev);
}

bool
VirtualKeyboardWindow::on_focus_in_event (GdkEventFocus* ev)
{
	_keyboard.grab_focus ();
	return SorrelWindow::on_focus_in_event (ev);
}

void
VirtualKeyboardWindow::on_unmap ()
{
	SorrelWindow::on_unmap ();
	if (ApplicationHooks* h = ApplicationHooks::instance ()) {
		h->reset_focus (this);
	}
}

// Changes the number and the tooltip together and sends nothing. A bad knob index or number leaves
// both as they were.
void
VirtualKeyboardWindow::update_cc (size_t knob, int cc)
{
	if (knob >= 4 || cc < 0 || cc > 120) {
		return;
	}
	_knob_cc[knob].set_text (int_text (cc));
	_knobs[knob].set_tooltip_prefix (string_compose (_ ("CC-%1: "), cc));
}

void
VirtualKeyboardWindow::cc_key_changed (size_t knob)
{
	// The menu has already set the text; this pass brings the knob's tooltip into line with it.
	update_cc (knob, value_of (_knob_cc[knob]));
}

void
VirtualKeyboardWindow::control_change_event_handler (int cc, int value)
{
	send (0xb0, cc & 0x7f, value & 0x7f);
}

void
VirtualKeyboardWindow::control_change_knob_event_handler (size_t knob, int value)
{
	// The number is read at each movement, so a new choice in the menu redirects the knob at once.
	control_change_event_handler (value_of (_knob_cc[knob]), value);
}

void
VirtualKeyboardWindow::pitch_bend_event_handler (int value)
{
	// Low seven bits first, then the high seven: 8192 is sent as 0 and 64, 16383 as 127 and 127.
	send (0xe0, value & 0x7f, (value >> 7) & 0x7f);
}

void
VirtualKeyboardWindow::pitch_slider_adjusted ()
{
	// The control's signal does the sending. Since set_value ignores an unchanged value, the same
	// bend is not sent twice in a row.
	_bend_control->set_value (_bend_adjustment.get_value (), Kiln::Controllable::NoGroup);
	pitch_bend_update_tooltip ((int) _bend_adjustment.get_value ());
}

void
VirtualKeyboardWindow::modwheel_slider_adjusted ()
{
	_modulation_control->set_value (_modulation_adjustment.get_value (), Kiln::Controllable::NoGroup);
	modwheel_update_tooltip ((int) _modulation_adjustment.get_value ());
}

void
VirtualKeyboardWindow::pitch_bend_update_tooltip (int value)
{
	_bend_tooltip->set_tip (string_compose (_ ("Pitchbend: %1\nUse mouse-drag for sprung mode,\nmouse-wheel for "
						   "presisent bends.\nF1-F4 and arrow-up/down keys jump\nto select "
						   "values."),
						value));
}

void
VirtualKeyboardWindow::modwheel_update_tooltip (int value)
{
	_modulation_tooltip->set_tip (string_compose (_ ("Modulation: %1"), value));
}

bool
VirtualKeyboardWindow::pitch_bend_release (GdkEventButton* ev)
{
	/* only the first button drags; another button's release leaves a
	 * wheel-set bend where it is */
	if (ev->button != 1) {
		return false;
	}
	// Moving the adjustment runs pitch_slider_adjusted, so the return to the centre is sent like
	// any other bend.
	_bend_adjustment.set_value (8192);
	return false;
}

namespace {

/* one glide step, in single precision as the steps are defined */
int
glide_step (int cur, int target)
{
	// Covers 35% of the remaining way back to the centre and 51% of the way to other targets. From
	// 8192 toward 16383 the first step lands on 12369; from 16383 back to 8192 it lands on 13516.
	const float f = target == 8192 ? 0.35f : 0.51f;
	const float next = (float) cur + f * (float) (target - cur);
	return (int) std::nearbyint (next);
}

} // namespace

void
VirtualKeyboardWindow::pitch_bend_key_event_handler (int target, bool glide)
{
	const int cur = (int) _bend_adjustment.get_value ();
	if (cur == target) {
		return;
	}
	if (glide) {
		// A running glide is only given its new target, and the next tick steers there. Otherwise
		// the first step is made at once and the timer continues every 20 ms.
		_bend_target = target;
		if (_spring_timer.connected ()) {
			return;
		}
		_bend_adjustment.set_value (glide_step (cur, target));
		_spring_timer = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &VirtualKeyboardWindow::pitch_bend_timeout), 20);
	} else {
		// A direct jump stops the glide first, or the next tick would pull the bend away again.
		_spring_timer.disconnect ();
		_bend_adjustment.set_value (target);
		_bend_target = target;
	}
}

bool
VirtualKeyboardWindow::pitch_bend_timeout ()
{
	int next = glide_step ((int) _bend_adjustment.get_value (), _bend_target);
	// Near the centre the rounding would stall: from 8193 a step gives 8192.65, which is 8193
	// again, and the timer would run on. A distance of 1 therefore counts as arrived: 8200 goes by
	// 8197, 8195 and 8194 to 8192.
	if (std::abs (next - _bend_target) <= 1) {
		next = _bend_target;
	}
	_bend_adjustment.set_value (next);
	// False on arrival ends the timer, so _spring_timer no longer counts as connected and the next
	// glide starts a new one.
	return next != _bend_target;
}
