/*
 * Two paths run through the adjustment, which sits on the 0 to 1 interface scale between widget
 * and control. Inward, a changed adjustment reaches value_adjusted, which converts it and writes
 * the control; outward, the control's Changed signal reaches display_effective_value, which moves
 * the adjustment and the button's state. _suppress_echo keeps the outward path from feeding the
 * inward one, and _in_gesture holds the outward path back during a touch. A switch writes the
 * control directly on a press, and the bar's menu does so through set_clamped.
 */
#include "lanes/automation_controller.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_knob.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"
#include "sorrel/value_as_string.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "lanes/note_select_dialog.h"

AutomationBarController::AutomationBarController (boost::shared_ptr<SORREL::AutomationControl> c, Gtk::Adjustment* adj)
	: SorrelWidgets::BarController (*adj, c)
	, _control (c)
{
}

std::string
AutomationBarController::get_label (double&)
{
	return SORREL::value_as_string (_control->desc (), _control->get_value ());
}

boost::shared_ptr<AutomationController>
AutomationController::create (Tessera::Parameter const&, SORREL::ParameterDescriptor const& desc,
			      boost::shared_ptr<SORREL::AutomationControl> ac, bool use_knob)
{
	// Step sizes are measured from the bottom of the range on the interface scale. With a linear
	// mapping from 0 to 10 and a smallstep of 0.5, lo is 0 and s is 0.05, so the adjustment steps
	// by 0.05. On a curved mapping the same internal step has another size higher up, which the
	// adjustment does not follow. fabs keeps the step positive when the mapping runs downwards.
	auto i = [&ac] (float v) { return ac->internal_to_interface ((double) v, true); };
	const double lo = i (desc.lower);
	const double n = i (desc.normal);
	const double s = i (desc.lower + desc.smallstep);
	const double l = i (desc.lower + desc.largestep);
	Gtk::Adjustment* adj = Gtk::manage (new Gtk::Adjustment (n, 0, 1, std::fabs (s - lo), std::fabs (l - lo), 0));
	return boost::shared_ptr<AutomationController> (new AutomationController (ac, adj, use_knob));
}

AutomationController::AutomationController (boost::shared_ptr<SORREL::AutomationControl> ac, Gtk::Adjustment* adj,
					    bool use_knob)
	: Gtk::Alignment (0.5, 0.5, 1.0, 1.0)
	, _widget (0)
	, _control (ac)
	, _adjustment (adj)
	, _suppress_echo (false)
	, _in_gesture (false)
{
	if (ac->desc ().toggled) {
		SorrelWidgets::SorrelButton* but = Gtk::manage (new SorrelWidgets::SorrelButton ());
		const SORREL::AutomationType t = ac->parameter_type ();
		but->set_name (t == SORREL::MuteAutomation   ? "mute button"
			       : t == SORREL::SoloAutomation ? "solo button"
							     : "generic button");
		but->set_controllable (ac);
		// Connected with false, the handler runs ahead of the button's default one, so the touch
		// has begun and the control has been set by then.
		but->signal_button_press_event ().connect (sigc::mem_fun (*this, &AutomationController::button_press),
							   false);
		but->signal_button_release_event ().connect (
			sigc::mem_fun (*this, &AutomationController::button_release), false);
		const bool active = adj->get_value () >= 0.5;
		if (but->get_active () != active) {
			but->set_active (active);
		}
		_widget = but;
	} else if (use_knob) {
		SorrelWidgets::SorrelKnob* knob = Gtk::manage (new SorrelWidgets::SorrelKnob ());
		knob->set_name ("processor control knob");
		knob->set_controllable (ac);
		knob->StartGesture.connect (sigc::mem_fun (*this, &AutomationController::start_touch));
		knob->StopGesture.connect (sigc::mem_fun (*this, &AutomationController::end_touch));
		_widget = knob;
	} else {
		AutomationBarController* bar = Gtk::manage (new AutomationBarController (ac, adj));
		bar->set_name ("ProcessorControlSlider");
		/* drags, wheel steps and the double-click return are all touches */
		bar->slider ().StartGesture.connect (sigc::mem_fun (*this, &AutomationController::start_touch));
		bar->slider ().StopGesture.connect (sigc::mem_fun (*this, &AutomationController::end_touch));
		bar->slider ().signal_button_release_event ().connect (
			sigc::mem_fun (*this, &AutomationController::on_button_release), false);
		_widget = bar;
	}

	// Connected once the widget exists, because the handlers look at _widget.
	_adjustment->signal_value_changed ().connect (sigc::mem_fun (*this, &AutomationController::value_adjusted));
	ac->Changed.connect (
		_control_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { display_effective_value (); },
		Guikit::UI::instance ());
	ac->alist ()->automation_state_changed.connect (
		_control_connections, invalidator (*this), [this] (SORREL::AutoState) { automation_state_changed (); },
		Guikit::UI::instance ());

	add (*_widget);
	_widget->show ();
	// The signals report changes only, so the first value and the first sensitivity are fetched by
	// hand.
	display_effective_value ();
	automation_state_changed ();
}

AutomationController::~AutomationController () {}

// Dropping the connections ends the callbacks, but a knob was given the controllable itself and so
// gets an empty pointer as well. _control stays set, and control () still answers.
void
AutomationController::stop_following ()
{
	_refresh_connection.disconnect ();
	_control_connections.drop_connections ();
	if (SorrelWidgets::SorrelKnob* k = dynamic_cast<SorrelWidgets::SorrelKnob*> (_widget)) {
		k->set_controllable (boost::shared_ptr<Kiln::Controllable> ());
	}
}

void
AutomationController::display_effective_value ()
{
	/* the control's feedback must not fight the user's hand */
	if (_in_gesture) {
		return;
	}
	const double interface_value = _control->internal_to_interface (_control->get_value (), true);
	// The comparison avoids a needless signal. The flag is needed because set_value emits
	// value_changed before it returns, and value_adjusted would then write the converted value
	// back to the control.
	if (_adjustment->get_value () != interface_value) {
		_suppress_echo = true;
		_adjustment->set_value (interface_value);
		_suppress_echo = false;
	}
	refresh_label ();
	if (SorrelWidgets::SorrelButton* b = dynamic_cast<SorrelWidgets::SorrelButton*> (_widget)) {
		// On means at or above the middle of the control's own range: 0.5 for 0 to 1, 63.5 for 0
		// to 127.
		const bool active = _control->get_value () >= 0.5 * (_control->lower () + _control->upper ());
		if (b->get_active () != active) {
			b->set_active (active);
		}
	}
}

// During a gesture the last call returns early, so a value the control has altered reaches the
// adjustment when the touch ends.
void
AutomationController::value_adjusted ()
{
	if (_suppress_echo) {
		return;
	}
	_control->set_value (_control->interface_to_internal (_adjustment->get_value (), true),
			     Kiln::Controllable::NoGroup);
	/* the bar wrote its text before the control had the value */
	refresh_label ();
	/* the control may take another value than asked (steps, switches) */
	display_effective_value ();
}

void
AutomationController::refresh_label ()
{
	/* the bar's text tells the control's value, which can move while the
	 * adjustment stays: playback may come and go between two refreshes */
	if (AutomationBarController* bar = dynamic_cast<AutomationBarController*> (_widget)) {
		bar->update_label ();
	}
}

double
AutomationController::when () const
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	SORREL::Session* s = ui ? ui->current_session () : 0;
	// Without an application object or a session the touch is stamped 0.
	return s ? (double) s->transport ().transport_sample () : 0.0;
}

void
AutomationController::start_touch ()
{
	// Raised before the touch, so that a Changed signal set off by it cannot move the widget under
	// the hand.
	_in_gesture = true;
	_control->start_touch ((SORREL::samplepos_t) when ());
}

void
AutomationController::end_touch ()
{
	_control->stop_touch ((SORREL::samplepos_t) when ());
	if (_in_gesture) {
		// Lowered first, as display_effective_value returns at once while it is up; the call then
		// catches up with whatever changed during the touch.
		_in_gesture = false;
		display_effective_value ();
	}
}

bool
AutomationController::button_press (GdkEventButton*)
{
	if (SorrelWidgets::SorrelButton* b = dynamic_cast<SorrelWidgets::SorrelButton*> (_widget)) {
		_in_gesture = true;
		_control->start_touch ((SORREL::samplepos_t) when ());
		// The button still shows the old state, so its opposite is the value wanted. UseGroup lets
		// the switch act on the control's group, unlike the NoGroup writes of value_adjusted and
		// set_clamped.
		_control->set_value (b->get_active () ? 0.0 : 1.0, Kiln::Controllable::UseGroup);
	}
	return false;
}

bool
AutomationController::button_release (GdkEventButton*)
{
	_control->stop_touch ((SORREL::samplepos_t) when ());
	if (_in_gesture) {
		_in_gesture = false;
		display_effective_value ();
	}
	// True ends the handling of the release here; the button's state comes from the control
	// through display_effective_value.
	return true;
}

// Both refusals return false so that the slider still gets the release that ends its drag; true is
// returned once the menu is up.
bool
AutomationController::on_button_release (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	SORREL::ParameterDescriptor const& desc = _control->desc ();
	if (desc.unit != SORREL::ParameterDescriptor::MIDI_NOTE && desc.unit != SORREL::ParameterDescriptor::HZ) {
		return false;
	}
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* menu = SORREL_UI_UTILS::shared_popup_menu ();
	MenuList& items = menu->items ();
	const sigc::slot<void> note = sigc::mem_fun (*this, &AutomationController::run_note_select_dialog);
	if (desc.unit == SORREL::ParameterDescriptor::MIDI_NOTE) {
		items.push_back (MenuElem (_ ("Select Note..."), note));
	} else {
		items.push_back (MenuElem (_ ("Halve"),
					   sigc::bind (sigc::mem_fun (*this, &AutomationController::set_ratio), 0.5)));
		items.push_back (MenuElem (_ ("Double"),
					   sigc::bind (sigc::mem_fun (*this, &AutomationController::set_ratio), 2.0)));
		if (desc.upper > 40.0) {
			items.push_back (MenuElem (_ ("Select Note..."), note));
		}
		if (desc.lower < 1.0) {
			// At 120 beats per minute the entries run from 2 Hz for 1 beat down to 0.125 Hz for
			// 16, before set_clamped applies the range.
			for (int n = 1; n <= 16; ++n) {
				const std::string label = string_compose (
					g_dngettext (GETTEXT_PACKAGE, "Set to %1 beat", "Set to %1 beats", n), n);
				items.push_back (MenuElem (
					label, sigc::bind (sigc::mem_fun (*this, &AutomationController::set_freq_beats),
							   (double) n)));
			}
		}
	}
	menu->popup (1, ev->time);
	return true;
}

// Takes a value on the control's internal scale, so nothing is converted: 15000 Hz doubled under
// an upper limit of 20000 gives 20000.
void
AutomationController::set_clamped (double v)
{
	SORREL::ParameterDescriptor const& desc = _control->desc ();
	v = v < desc.lower ? (double) desc.lower : std::min (v, (double) desc.upper);
	_control->set_value (v, Kiln::Controllable::NoGroup);
}

void
AutomationController::set_ratio (double ratio)
{
	set_clamped (_control->get_value () * ratio);
}

void
AutomationController::set_freq_beats (double beats)
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	SORREL::Session* s = ui ? ui->current_session () : 0;
	if (!s) {
		return;
	}
	const double bpm =
		s->tempo_map ().tempo_at_sample (s->transport ().transport_sample ()).note_types_per_minute ();
	// Beats per second divided by the number of beats: 120 / 60 / 4 gives 0.5 Hz, one cycle in
	// four beats. The tempo is read once at the transport's position, so the value does not follow
	// later tempo changes.
	set_clamped (bpm / 60.0 / beats);
}

void
AutomationController::run_note_select_dialog ()
{
	NoteSelectDialog d;
	if (d.run () == Gtk::RESPONSE_ACCEPT) {
		const double k = d.chosen_note ();
		// Equal temperament with note 69 at 440 Hz: note 81 gives 880, note 60 about 261.6. A
		// control in note numbers takes the number as it is.
		set_clamped (_control->desc ().unit == SORREL::ParameterDescriptor::HZ
				     ? 440.0 * std::pow (2.0, (k - 69.0) / 12.0)
				     : k);
	}
}

void
AutomationController::automation_state_changed ()
{
	/* the list drives the control: the widget only shows it */
	const bool playing = (_control->alist ()->automation_state () & SORREL::Play) != 0;
	_widget->set_sensitive (!playing);
}

void
AutomationController::disable_vertical_scroll ()
{
	if (AutomationBarController* bar = dynamic_cast<AutomationBarController*> (_widget)) {
		SorrelWidgets::SorrelFader& f = bar->slider ();
		// The flag is added to the tweaks already set, which stay.
		f.set_tweaks (f.tweaks () | SorrelWidgets::SorrelFader::NoVerticalScroll);
	}
}
