/* VirtualKeyboardWindow: the on-screen MIDI keyboard, built by the
 * "virtual-keyboard" window proxy's creator, which then hands it the
 * current session. What it plays (keys, pitch bend, modulation, four
 * controller knobs, panic) leaves as three-byte messages through the
 * session's virtual keyboard port, on the channel chosen. Its choices
 * are saved as the session's instant XML "VirtualKeyboard".
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include <gtkmm/adjustment.h>

#include "config/piano_keyboard.h"
#include "config/sorrel_window.h"
#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"
#include "controls/sorrel_knob.h"
#include "guikit/persistent_tooltip.h"
#include "kiln/controllable.h"

class XMLNode;

/* a value with fixed bounds that a slider or knob sets; each accepted
 * value is told as an int */
class VKBDControl : public Kiln::Controllable
{
public:
	VKBDControl (std::string const& name, double upper, double normal);

	void set_value (double, Kiln::Controllable::GroupControlDisposition) override;
	double get_value () const override { return _value; }
	std::string get_user_string () const override;
	double lower () const override { return 0.0; }
	double upper () const override { return _upper; }
	double normal () const override { return _normal; }

	Kiln::Signal1<void, int> ValueChanged;

private:
	const double _upper;
	const double _normal;
	double _value;
};

class VirtualKeyboardWindow : public SorrelWindow
{
public:
	VirtualKeyboardWindow ();
	~VirtualKeyboardWindow ();

	void set_session (SORREL::Session*) override;
	/* a new node, the caller's */
	XMLNode* get_state () const;
	void set_state (XMLNode const&);

	APianoKeyboard& keyboard () { return _keyboard; }
	SorrelWidgets::SorrelDropdown& channel_chooser () { return _channel; }
	SorrelWidgets::SorrelDropdown& velocity_chooser () { return _velocity; }
	SorrelWidgets::SorrelDropdown& octave_chooser () { return _octave; }
	SorrelWidgets::SorrelDropdown& range_chooser () { return _range; }
	SorrelWidgets::SorrelDropdown& transpose_chooser () { return _transpose; }
	SorrelWidgets::SorrelButton& panic_button () { return _panic; }
	Gtk::Adjustment& bend_adjustment () { return _bend_adjustment; }
	Gtk::Adjustment& modulation_adjustment () { return _modulation_adjustment; }
	SorrelWidgets::VSliderController& bend_slider () { return *_bend_slider; }
	boost::shared_ptr<VKBDControl> knob_control (size_t i) const { return _knob_controls[i]; }
	SorrelWidgets::SorrelKnob& knob (size_t i) { return _knobs[i]; }
	SorrelWidgets::SorrelDropdown& knob_cc_chooser (size_t i) { return _knob_cc[i]; }
	std::string bend_tip () const { return _bend_tooltip->tip (); }
	std::string modulation_tip () const { return _modulation_tooltip->tip (); }

	/* a saved controller number (0 to 120) for a knob; others are ignored */
	void update_cc (size_t knob, int cc);
	/* the piano's pitch-bend keys: to the target at once, or gliding */
	void pitch_bend_key_event_handler (int target, bool glide);

protected:
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_focus_in_event (GdkEventFocus*) override;
	void on_unmap () override;

private:
	APianoKeyboard _keyboard;
	SorrelWidgets::SorrelDropdown _channel;
	SorrelWidgets::SorrelDropdown _velocity;
	SorrelWidgets::SorrelDropdown _octave;
	SorrelWidgets::SorrelDropdown _range;
	SorrelWidgets::SorrelDropdown _transpose;
	SorrelWidgets::SorrelButton _panic;

	boost::shared_ptr<VKBDControl> _bend_control;
	Gtk::Adjustment _bend_adjustment;
	SorrelWidgets::VSliderController* _bend_slider = nullptr;
	Guikit::PersistentTooltip* _bend_tooltip = nullptr;
	boost::shared_ptr<VKBDControl> _modulation_control;
	Gtk::Adjustment _modulation_adjustment;
	SorrelWidgets::VSliderController* _modulation_slider = nullptr;
	Guikit::PersistentTooltip* _modulation_tooltip = nullptr;
	boost::shared_ptr<VKBDControl> _knob_controls[4];
	SorrelWidgets::SorrelKnob _knobs[4];
	SorrelWidgets::SorrelDropdown _knob_cc[4];
	Kiln::ScopedConnectionList _control_connections;
	sigc::connection _spring_timer;
	int _bend_target = 8192;

	/* the chooser shows the item, then the handler runs */
	void fill (SorrelWidgets::SorrelDropdown&, int from, int to,
		   sigc::slot<void> const& changed = sigc::slot<void> ());
	static int value_of (SorrelWidgets::SorrelDropdown const&);

	void send (uint8_t status, uint8_t d1, uint8_t d2);
	void note_on_event_handler (int note, int velocity);
	void note_off_event_handler (int note);
	void octave_key_event_handler (bool up);
	bool send_panic_message (GdkEventButton*);
	bool on_velocity_scroll_event (GdkEventScroll*);
	void update_velocity_settings ();
	void update_octave_key ();
	void update_octave_range ();
	/* the GUI configuration's "vkeybd-layout" names the computer keys */
	void parameter_changed (std::string const&);
	void select_keyboard_layout (std::string const&);

	void cc_key_changed (size_t knob);
	void control_change_event_handler (int cc, int value);
	void control_change_knob_event_handler (size_t knob, int value);
	void pitch_bend_event_handler (int value);
	void pitch_slider_adjusted ();
	void modwheel_slider_adjusted ();
	void pitch_bend_update_tooltip (int value);
	void modwheel_update_tooltip (int value);
	bool pitch_bend_release (GdkEventButton*);
	bool pitch_bend_timeout ();
};
