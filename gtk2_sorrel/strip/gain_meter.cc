/*
 * Couples a fader, a numeric gain entry, a level meter and a peak readout to one automation
 * control, and lays them out as a mixer column. A fader move writes the control; the control's
 * change signal comes back through the GUI event loop and repositions the fader, with
 * _ignore_changes breaking the loop. GainMeterBase holds the bindings and behaviour, while
 * GainMeter adds the boxes, the metric drawing and the meter's style names. set_controls must run
 * before the widget acts on anything, and may run again to rebind it. Handlers from one binding
 * sit in two connection lists that are emptied at the next.
 */
#include "strip/gain_meter.h"

#include <cmath>
#include <cstdio>

#include <boost/weak_ptr.hpp>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/menu_elems.h>
#include <gtkmm/window.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/command.h"
#include "kiln/sgettext.h"
#include "sorrel/amp.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/control_value_command.h"
#include "sorrel/decibels.h"
#include "sorrel/io.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"

#include "config/control_touch.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "strip/meter_scales.h"

using namespace SORREL;

// Shared by all gain meters: one emission sets the automation state on every meter bound with
// automation handlers.
sigc::signal<void, AutoState> GainMeterBase::ChangeGainAutomationState;

namespace {

float
db_of (double g)
{
	// The conversion takes a float, so the double used by the slider arithmetic is narrowed here.
	return accurate_coefficient_to_dB ((float) g);
}

void
reset_cursor_to_default (Gtk::Entry* e)
{
	// The text window is null until the entry is realized, so an early call does nothing. Passing
	// 0 as the cursor makes the window use its parent's, which removes the text I-beam.
	if (GdkWindow* tw = gtk_entry_get_text_window (e->gobj ())) {
		gdk_window_set_cursor (tw, 0);
	}
}

/* deliveries come through the GUI event loop: anything else is a wrong connection */
void
assert_gui_thread ()
{
	// With no UI instance there is no thread to compare with and the check is skipped. Otherwise
	// g_error ends the program.
	if (Guikit::UI::instance () && !Guikit::UI::instance ()->caller_is_self ()) {
		g_error ("gain meter handler called outside the GUI thread");
	}
}

int
scaled (int n)
{
	// Scales up but never below the given size: at a scale of 1.5, 24 becomes 36, while at 0.5 it
	// stays 24.
	return std::max (n, (int) rint (n * UIConfiguration::instance ().get_ui_scale ()));
}

} // namespace

void
record_gain_change (Session& s, boost::shared_ptr<AutomationControl> c, double from, double to)
{
	// Equal values leave no undo step, so a fader that is pressed and let go without moving adds
	// nothing to the history. Both callers have already set the control by the time they get here.
	if (!c || to == from) {
		return;
	}
	s.undo ().begin_reversible_command (_ ("change gain"));
	s.undo ().add_command (new SORREL::ControlValueCommand (c, from, to, _ ("change gain")));
	s.undo ().commit_reversible_command ();
}

// Everything that does not depend on a route is set up here: widgets, the meter point menu and the
// class-wide signals. The fader starts on the audio scale at unity gain with no control behind it,
// and set_controls supplies the rest.
GainMeterBase::GainMeterBase (Session* s, bool horizontal, int fader_length, int fader_girth)
	: gain_automation_state_button ("")
	, meter_point_button (_ ("pre"))
	, _ignore_changes (false)
	, _gain_adjustment (gain_to_slider_position_with_max (1.0, max_gain ()), 0.0, 1.0, 0.01, 0.1, 0.0)
	, _fader (0)
	, _level_meter (0)
	, _width (Wide)
	, _apply_to_all (false)
	, _max_peak (-INFINITY)
	, _meter_point_scope (2)
	, _data_type (DataType::AUDIO)
	, _have_previous_amp_channels (false)
	, _gesture_from (0)
	, _in_gesture (false)
{
	set_session (s);

	// The steps are fractions of the slider's 0 to 1 travel. With a maximum gain of 2.0, about
	// 6.02 dB, r is 6, so a step is 0.02 / 6 or roughly 0.0033 and a page is ten times that.
	double const m = max_gain ();
	/* a top at unity would give no steps at all */
	double const r = std::max (1.0, (double) lrint (db_of (m)));
	_gain_adjustment.set_step_increment (0.01 * m / r);
	_gain_adjustment.set_page_increment (0.1 * m / r);

	float const scale = UIConfiguration::instance ().get_ui_scale ();
	int const len = (int) rintf (fader_length * scale);
	int const girth = (int) rintf (fader_girth * scale);
	if (horizontal) {
		_fader = Gtk::manage (new SorrelWidgets::HSliderController (
			&_gain_adjustment, boost::shared_ptr<Kiln::Controllable> (), len, girth));
	} else {
		_fader = Gtk::manage (new SorrelWidgets::VSliderController (
			&_gain_adjustment, boost::shared_ptr<Kiln::Controllable> (), len, girth));
	}
	/* a lane's horizontal fader leaves the vertical wheel to the lane list */
	_fader->set_tweaks (horizontal ? 6 : 2);
	// The default is a slider position and not a gain, so unity has to go through the same
	// conversion as other values on the audio scale.
	_fader->set_default_value (gain_to_slider_position_with_max (1.0, m));

	// Not managed by a container, unlike the fader: this object owns it and deletes it in the
	// destructor.
	_level_meter = new LevelMeterHBox (s);
	_level_meter->ButtonPressed.connect_same_thread (
		_level_meter_connection, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });
	// Presses on the scale beside the meter take the same path as presses on the meter itself.
	meter_metric_area.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &GainMeterBase::level_meter_button_press));
	// Without this mask the area's window gets no button presses and the handler above stays
	// silent.
	meter_metric_area.add_events (Gdk::BUTTON_PRESS_MASK);

	// The two gesture signals bracket a drag, which lets its many value changes end up as a single
	// undo step.
	_fader->StartGesture.connect (sigc::mem_fun (*this, &GainMeterBase::amp_start_touch));
	_fader->StopGesture.connect (sigc::mem_fun (*this, &GainMeterBase::amp_stop_touch));

	_fader->set_name ("GainFader");
	gain_display.set_name ("MixerStripGainDisplay");
	Guikit::set_size_request_to_display_given_text (gain_display, "-80.g", 2, 6);
	gain_display.signal_activate ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_activated));
	// One handler serves both focus directions and tells them apart by the event's in field.
	gain_display.signal_focus_in_event ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_focused), false);
	gain_display.signal_focus_out_event ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_focused), false);
	gain_display.set_alignment (0.5);

	peak_display.set_name ("MixerStripPeakDisplay");
	Guikit::set_size_request_to_display_given_text (peak_display, "-80.g", 2, 6);
	_max_peak = -INFINITY;
	peak_display.set_text (_ ("-inf"));
	peak_display.set_alignment (0.5);
	// The readout is an entry used as a label: it can be neither focused nor edited, and a click
	// on it resets the peak.
	peak_display.unset_flags (Gtk::CAN_FOCUS);
	peak_display.set_editable (false);
	peak_display.set_events (peak_display.get_events () &
				 ~(Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK));
	// GTK's entry sets the I-beam again when it is realized or changes state, so the cursor is
	// reset on both occasions, connected to run after the entry's own handlers.
	peak_display.signal_map ().connect ([this] () { reset_cursor_to_default (&peak_display); }, true);
	peak_display.signal_state_changed ().connect (
		[this] (Gtk::StateType) { reset_cursor_to_default (&peak_display); }, true);
	peak_display.set_tooltip_text (_ ("dBFS - Digital Peak Hold. Click to reset."));

	gain_automation_state_button.set_name ("mixer strip button");
	gain_automation_state_button.set_tooltip_text (_ ("Fader automation mode"));
	gain_automation_state_button.unset_flags (Gtk::CAN_FOCUS);
	gain_astate_menu.set_name ("SorrelContextMenu");
	gain_astate_menu.set_reserve_toggle_size (false);

	meter_point_button.set_name ("mixer strip button");
	meter_point_button.set_tooltip_text (_ ("Metering point"));
	meter_point_button.unset_flags (Gtk::CAN_FOCUS);
	meter_point_button.set_size_request (15, 15);
	meter_point_menu.set_name ("SorrelContextMenu");
	meter_point_menu.set_reserve_toggle_size (false);
	{
		using namespace Gtk::Menu_Helpers;
		MenuList& items = meter_point_menu.items ();
		items.clear ();
		// Relies on the meter points being consecutive enum values from MeterInput to MeterCustom.
		// A point added outside that range would be absent from the menu, and one inside it also
		// needs a name in meterpt_string.
		for (int p = MeterInput; p <= MeterCustom; ++p) {
			MeterPoint const mp = (MeterPoint) p;
			items.push_back (MenuElem (meterpt_string (mp), [this, mp] () { meter_point_clicked (mp); }));
		}
	}
	// The false here and below connects the handler ahead of the widget's default one, so
	// returning true keeps the event from it.
	meter_point_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::meter_press),
								 false);

	_gain_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &GainMeterBase::fader_moved));
	peak_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::peak_button_press),
							   false);
	peak_display.signal_button_release_event ().connect (sigc::mem_fun (*this, &GainMeterBase::peak_button_release),
							     false);
	gain_display.signal_key_press_event ().connect (sigc::mem_fun (*this, &GainMeterBase::gain_key_press), false);

	// These signals belong to the class and reach every gain meter. The route and group handlers
	// compare the argument with their own route before they act.
	SorrelMeter::ResetAllPeakDisplays.connect (sigc::mem_fun (*this, &GainMeterBase::reset_peak_display));
	SorrelMeter::ResetRoutePeakDisplays.connect (sigc::mem_fun (*this, &GainMeterBase::reset_route_peak_display));
	SorrelMeter::ResetGroupPeakDisplays.connect (sigc::mem_fun (*this, &GainMeterBase::reset_group_peak_display));
	SorrelMeter::RedrawMetrics.connect (sigc::mem_fun (*this, &GainMeterBase::redraw_metrics));

	/* the connection ends with the meter */
	UIConfiguration::instance ().ColorsChanged.connect (
		sigc::bind (sigc::mem_fun (*this, &GainMeterBase::color_handler), false));
	UIConfiguration::instance ().DPIChanged.connect ([this] () { color_handler (true); });
}

GainMeterBase::~GainMeterBase ()
{
	// Handlers are cut before the level meter is deleted, so that none of them can run against it
	// afterwards.
	for (sigc::connection& c : _handler_connections) {
		c.disconnect ();
	}
	_model_connections.drop_connections ();
	_level_meter_connection.disconnect ();
	delete _level_meter;
}

double
GainMeterBase::max_gain ()
{
	// Reads no members, which is why the constructor's initializer list may call it. Without a
	// configuration the ceiling is a gain of 2.0, about +6 dB.
	return Config ? Config->get_max_gain () : 2.0;
}

// Rebinds the widget: old connections are dropped, the new objects stored, the fader scale chosen,
// the signals connected and finally the display filled in. That order matters because the later
// steps read the members stored earlier.
void
GainMeterBase::set_controls (boost::shared_ptr<Route> r, boost::shared_ptr<PeakMeter> pm, boost::shared_ptr<Amp> amp,
			     boost::shared_ptr<AutomationControl> control)
{
	/* earlier handlers are disconnected, so a rebound widget answers once */
	for (sigc::connection& c : _handler_connections) {
		c.disconnect ();
	}
	_handler_connections.clear ();
	_model_connections.drop_connections ();
	// A drag begun on the old control must not end as an undo step on the new one, whose value has
	// nothing to do with _gesture_from.
	_in_gesture = false;

	// With neither a meter nor a control there is nothing to show, and the widget lets go of all
	// it held. The level meter gives up its plain pointer before _meter drops the shared
	// reference.
	if (!pm && !control) {
		_level_meter->set_meter (0);
		_fader->set_controllable (boost::shared_ptr<Kiln::Controllable> ());
		_route.reset ();
		_meter.reset ();
		_amp.reset ();
		_control.reset ();
		return;
	}

	_meter = pm;
	_route = r;
	_amp = amp;
	_control = control;
	/* another amp may scale otherwise: the fader's scale is chosen again */
	_have_previous_amp_channels = false;
	// The level meter takes a plain pointer; the shared reference that goes with it is the one in
	// _meter.
	_level_meter->set_meter (pm.get ());
	_fader->set_controllable (control);

	if (amp) {
		// A new channel count can switch the fader between its audio and MIDI scales. Passing the
		// UI instance has the handler run in the GUI event loop.
		amp->ConfigurationChanged.connect (
			_model_connections, invalidator (*this),
			[this] (ChanCount, ChanCount) { setup_gain_adjustment (); }, Guikit::UI::instance ());
	}
	setup_gain_adjustment ();

	// The auditioner gets neither the automation menu nor the handlers behind it. A binding
	// without a route still gets them.
	if (!(r && r->presentation_info ().flags () & PresentationInfo::Auditioner)) {
		using namespace Gtk::Menu_Helpers;
		// The menu is refilled on every bind, so it is cleared first or its entries would pile up.
		MenuList& items = gain_astate_menu.items ();
		items.clear ();
		for (AutoState st : { Off, Play, Write, Touch, Latch }) {
			items.push_back (MenuElem (astate_string (st), [this, st] () { set_gain_astate (st); }));
		}
		_handler_connections.push_back (gain_automation_state_button.signal_button_press_event ().connect (
			sigc::mem_fun (*this, &GainMeterBase::gain_automation_state_button_event), false));
		_handler_connections.push_back (
			ChangeGainAutomationState.connect (sigc::mem_fun (*this, &GainMeterBase::set_gain_astate)));
		if (control && control->alist ()) {
			control->alist ()->automation_state_changed.connect (
				_model_connections, invalidator (*this),
				[this] (AutoState) { gain_automation_state_changed (); }, Guikit::UI::instance ());
		}
		// The signal reports later changes alone; this call shows the state that the control has
		// now.
		gain_automation_state_changed ();
	}

	if (control) {
		control->Changed.connect (
			_model_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { gain_changed (); },
			Guikit::UI::instance ());
	}
	gain_changed ();
	// Moving the fader refreshes the text through fader_moved, but a fader already in the right
	// place emits nothing, so the text is written here in any case.
	show_gain ();
	update_gain_sensitive ();

	if (pm) {
		peak_display.show ();
	} else {
		peak_display.hide ();
	}
}

// Chooses between two fader scales by channel count. Audio runs from 0 to 1 through a gain curve;
// MIDI runs from 0 to 2 with the slider value being the gain itself.
void
GainMeterBase::setup_gain_adjustment ()
{
	/* a route's fader scales for its strip's gain stage; without either
	 * (a VCA master) the constructor's audio scale stays */
	boost::shared_ptr<PluginInsert> const stage =
		_amp || !_route ? boost::shared_ptr<PluginInsert> () : _route->gain_stage ();
	if (!_amp && !stage) {
		return;
	}
	ChanCount const c = _amp ? _amp->input_streams () : stage->input_streams ();
	// The same count means the same scale, so nothing is touched. set_controls clears the flag so
	// that a new binding gets past this test.
	if (_have_previous_amp_channels && c == _previous_amp_channels) {
		return;
	}
	double const m = max_gain ();
	double const r = std::max (1.0, (double) lrint (db_of (m)));
	// Keeps any value change caused by the new range from being written to the control as if the
	// user had moved the fader.
	_ignore_changes = true;
	// Audio wins a tie and also the case of no channels. Two audio and one MIDI give the audio
	// scale; one MIDI alone gives the MIDI scale.
	if (c.n_midi () <= c.n_audio ()) {
		_data_type = DataType::AUDIO;
		_gain_adjustment.set_lower (0.0);
		_gain_adjustment.set_upper (1.0);
		_gain_adjustment.set_step_increment (0.01 * m / r);
		_gain_adjustment.set_page_increment (0.1 * m / r);
		_fader->set_default_value (gain_to_slider_position_with_max (1.0, m));
	} else {
		_data_type = DataType::MIDI;
		_gain_adjustment.set_lower (0.0);
		_gain_adjustment.set_upper (2.0);
		// The MIDI scale has 128 steps for each 1.0 of gain, so its whole range of 2.0 takes 256
		// steps.
		_gain_adjustment.set_step_increment (1.0 / 128.0);
		_gain_adjustment.set_page_increment (10.0 / 128.0);
		_fader->set_default_value (1.0);
	}
	_ignore_changes = false;
	// The same gain sits at another position on the other scale, so the fader is placed again from
	// the control's value.
	effective_gain_display ();
	_previous_amp_channels = c;
	_have_previous_amp_channels = true;
}

void
GainMeterBase::fader_moved ()
{
	// When the program itself moves the fader the control is left alone, but the text below is
	// still refreshed. That is how a change made elsewhere reaches the gain entry.
	if (!_ignore_changes && _control) {
		double const v = _gain_adjustment.get_value ();
		// The inverse of the conversion in effective_gain_display; the two have to change together
		// or the fader would drift from the gain it sets.
		float const g = _data_type.symbol () == DataType::MIDI
					? (float) v
					: (float) slider_position_to_gain_with_max (v, max_gain ());
		// Holding either shift key for the move inverts whether it applies to the route's group.
		bool const shift =
			Guikit::Keyboard::key_is_down (GDK_Shift_L) || Guikit::Keyboard::key_is_down (GDK_Shift_R);
		_control->set_value (g, shift ? Kiln::Controllable::InverseGroup : Kiln::Controllable::UseGroup);
	}
	show_gain ();
}

void
GainMeterBase::effective_gain_display ()
{
	if (!_control) {
		return;
	}
	float const want = _data_type.symbol () == DataType::MIDI
				   ? (float) _control->get_value ()
				   : (float) gain_to_slider_position_with_max (_control->get_value (), max_gain ());
	// Compared as floats because want is one: after a set the two match exactly, and a repeated
	// notice for the same gain causes no further signal.
	if ((float) _gain_adjustment.get_value () != want) {
		_ignore_changes = true;
		_gain_adjustment.set_value (want);
		_ignore_changes = false;
	}
}

void
GainMeterBase::gain_changed ()
{
	assert_gui_thread ();
	effective_gain_display ();
}

// Formats the fader's position and not the control's value, so it also works with no control
// bound. The audio scale shows decibels and the MIDI scale the plain factor: unity reads 0.0 on
// one and 1.0 on the other.
void
GainMeterBase::show_gain ()
{
	double const v = _gain_adjustment.get_value ();
	char buf[32];
	if (_data_type.symbol () == DataType::MIDI) {
		// The bottom of the audio scale is zero gain, which has no finite decibel value, so it
		// gets a word instead.
		snprintf (buf, sizeof buf, "%.1f", v);
	} else if (v == 0.0) {
		snprintf (buf, sizeof buf, "%s", _ ("-inf"));
	} else {
		snprintf (buf, sizeof buf, "%.1f", db_of (slider_position_to_gain_with_max (v, max_gain ())));
	}
	gain_display.set_text (buf);
}

bool
GainMeterBase::gain_key_press (GdkEventKey* ev)
{
	/* false lets the key reach the entry */
	return !SORREL_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval);
}

bool
GainMeterBase::gain_focused (GdkEventFocus* ev)
{
	// Selecting the whole text on entry lets the first key typed replace it. Returning false lets
	// the entry's own focus handling go on.
	if (ev->in) {
		gain_display.select_region (0, -1);
	} else {
		gain_display.select_region (0, 0);
	}
	return false;
}

void
GainMeterBase::gain_activated ()
{
	float f;
	// A number at the start is enough, so "-6 dB" is read as -6. Text without one leaves the gain
	// as it was.
	if (sscanf (gain_display.get_text ().c_str (), "%f", &f) != 1 || !_control) {
		return;
	}
	float g;
	// Typed values are capped to suit the scale in use: 9 on the audio scale counts as 6 dB. On
	// the MIDI scale the sign is dropped before the cap, so -1.5 becomes 1.5 and 3 becomes 2.
	if (_data_type.symbol () == DataType::AUDIO) {
		f = std::min (f, 6.f);
		g = dB_to_coefficient (f);
	} else {
		g = std::min (fabsf (f), 2.f);
	}
	// Has to be read before the set, since it is the value that undo goes back to.
	double const from = _control->get_value ();
	_control->set_value (g, Kiln::Controllable::UseGroup);
	if (_session) {
		// The new value is read back from the control, so the undo step holds what the control has
		// and not what was typed.
		record_gain_change (*_session, _control, from, _control->get_value ());
	}
	// Hands the focus to the window's default widget, if there is one, so that further keys no
	// longer land in the entry.
	if (gain_display.has_focus ()) {
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (gain_display.get_toplevel ())) {
			if (GtkWidget* d = gtk_window_get_default_widget (top->gobj ())) {
				gtk_widget_grab_focus (d);
			}
		}
	}
}

void
GainMeterBase::begin_gain_change ()
{
	if (_control) {
		// Remembers the gain before the drag. Nothing is recorded until end_gain_change compares
		// it with the final value.
		_gesture_from = _control->get_value ();
		_in_gesture = true;
	}
}

void
GainMeterBase::end_gain_change ()
{
	// Also covers a release that arrives after set_controls has rebound the widget, when the
	// gesture it would finish has been dropped.
	if (!_in_gesture || !_control) {
		return;
	}
	_in_gesture = false;
	/* the auditioner's level is not kept with the session: no undo step
	 * for it, nor a session left modified */
	bool const kept = !(_route && (_route->presentation_info ().flags () & PresentationInfo::Auditioner));
	if (_session && kept) {
		record_gain_change (*_session, _control, _gesture_from, _control->get_value ());
	}
}

void
GainMeterBase::amp_start_touch ()
{
	if (!_control) {
		return;
	}
	// The starting gain is taken before the touch begins, and amp_stop_touch mirrors this by
	// ending the touch before it records the change.
	begin_gain_change ();
	start_touch_at_transport (*_control, _session);
}

void
GainMeterBase::amp_stop_touch ()
{
	if (!_control) {
		return;
	}
	stop_touch_at_transport (*_control, _session);
	end_gain_change ();
	// Once the drag is over the fader settles on the gain the control really holds.
	effective_gain_display ();
}

// Refreshes the bars and raises the held peak if needed. The readout changes on a new maximum
// alone: after -12.3, a peak of -20.0 leaves it in place.
void
GainMeterBase::update_meters ()
{
	float const p = _level_meter->update_meters ();
	if (p > _max_peak) {
		_max_peak = p;
		char buf[32];
		// Finite levels at or below -200 dB are shown as silence, yet they still become the held
		// maximum.
		if (p > -200.f) {
			snprintf (buf, sizeof buf, "%.1f", p);
		} else {
			snprintf (buf, sizeof buf, "%s", _ ("-inf"));
		}
		peak_display.set_text (buf);
		// The warning style is for meters without a route and for tracks metered at their input.
		// It stays until reset_peak_display restores the normal name.
		if (p >= UIConfiguration::instance ().get_meter_peak () &&
		    (!_route || (_route->is_track () && _route->meter_point () == MeterInput))) {
			peak_display.set_name ("MixerStripPeakDisplayPeak");
		}
	}
}

void
GainMeterBase::reset_peak_display ()
{
	// The held maximum exists in the meter, in the drawn bars and in this readout. All three are
	// cleared together so that they agree.
	if (_meter) {
		_meter->reset_max ();
	}
	_level_meter->clear_meters (true);
	_max_peak = -INFINITY;
	peak_display.set_text (_ ("-inf"));
	peak_display.set_name ("MixerStripPeakDisplay");
}

void
GainMeterBase::reset_route_peak_display (Route* r)
{
	if (_route && _route.get () == r) {
		reset_peak_display ();
	}
}

void
GainMeterBase::reset_group_peak_display (RouteGroup* g)
{
	if (_route && _route->route_group () == g) {
		reset_peak_display ();
	}
}

bool
GainMeterBase::peak_button_press (GdkEventButton*)
{
	// Swallows the press so that the entry does not act on it; the reset happens on release.
	return true;
}

bool
GainMeterBase::peak_button_release (GdkEventButton* ev)
{
	using Guikit::Keyboard;
	// Primary with tertiary resets all meters, primary alone the route's group, and any other
	// click on a meter with a route resets that route. Sending a signal even for one route lets
	// other meters showing it reset too.
	if (ev->button == 1 &&
	    Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		SorrelMeter::ResetAllPeakDisplays ();
	} else if (ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		if (_route) {
			SorrelMeter::ResetGroupPeakDisplays (_route->route_group ());
		}
	} else if (_route) {
		SorrelMeter::ResetRoutePeakDisplays (_route.get ());
	} else {
		/* a send or return has no route to name: its own hold goes */
		reset_peak_display ();
	}
	return true;
}

ChanCount
GainMeterBase::meter_channels () const
{
	return _meter ? _meter->input_streams () : ChanCount ();
}

void
GainMeterBase::setup_meters (int len)
{
	// The bound meter decides the channel count, with the route's own peak meter as a fallback.
	// The count stays 0 when there is neither.
	uint32_t n = 0;
	if (_meter) {
		n = _meter->input_streams ().n_total ();
	} else if (_route && _route->peak_meter ()) {
		n = _route->peak_meter ()->input_streams ().n_total ();
	}
	int w = 5;
	// A single wide channel gets a bar of 10 and several get 5. Narrow strips use 5 for up to one
	// channel and 4 beyond, and hide the scale.
	switch (_width) {
	case Wide:
		meter_metric_area.show ();
		w = n == 1 ? 10 : 5;
		break;
	case Narrow:
		meter_metric_area.hide ();
		w = n < 2 ? 5 : 4;
		break;
	}
	_level_meter->setup_meters (len, w, 2);
}

void
GainMeterBase::hide_all_meters ()
{
	_level_meter->hide_meters ();
}

void
GainMeterBase::set_width (Width w, int len)
{
	_width = w;
	int bw = 5;
	// Repeats the rule that a single wide channel gets a double-width bar.
	if (w == Wide && _route && _route->peak_meter () && _route->peak_meter ()->input_streams ().n_total () == 1) {
		bw = 10;
	}
	_level_meter->setup_meters (len, bw, 2);
}

void
GainMeterBase::set_fader_name (char const* n)
{
	_fader->set_name (n);
}

void
GainMeterBase::set_meter_strip_name (char const* n)
{
	char buf[256];
	meter_metric_area.set_name (n);
	// The tick areas take their style names from the strip's: AudioTrackMetrics gives
	// MarkAudioTrackMetricsLeft and MarkAudioTrackMetricsRight. Styles have to use the same
	// pattern.
	snprintf (buf, sizeof buf, "Mark%sLeft", n);
	meter_ticks1_area.set_name (buf);
	snprintf (buf, sizeof buf, "Mark%sRight", n);
	meter_ticks2_area.set_name (buf);
}

void
GainMeterBase::redraw_metrics ()
{
	meter_metric_area.queue_draw ();
	meter_ticks1_area.queue_draw ();
	meter_ticks2_area.queue_draw ();
}

void
GainMeterBase::color_handler (bool)
{
	// The argument is ignored: colour and scaling changes both just set up the bars again.
	setup_meters (0);
}

bool
GainMeterBase::level_meter_button_press (GdkEventButton* ev)
{
	boost::optional<bool> r = MeterButtonPressed (ev); /* EMIT SIGNAL */
	return (bool) r;
}

std::string
GainMeterBase::meterpt_string (MeterPoint mp)
{
	switch (mp) {
	case MeterInput:
		return _ ("Input");
	case MeterPreFader:
		return _ ("Pre Fader");
	case MeterPostFader:
		return _ ("Post Fader");
	case MeterOutput:
		return _ ("Output");
	case MeterCustom:
		return _ ("Custom");
	}
	return "???";
}

std::string
GainMeterBase::_astate_string (AutoState s, bool shrt)
{
	switch (s) {
	case Off:
		// In a Q_ string the part before the bar is context for translators and is not shown, so
		// the short form here reads M.
		return shrt ? Q_ ("Manual|M") : Q_ ("Automation|Manual");
	case Write:
		return shrt ? Q_ ("Write|W") : _ ("Write");
	case Touch:
		return shrt ? Q_ ("Touch|T") : _ ("Touch");
	case Play:
		return shrt ? Q_ ("Play|P") : _ ("Play");
	case Latch:
		return shrt ? Q_ ("Latch|L") : _ ("Latch");
	}
	return "???";
}

std::string
GainMeterBase::astate_string (AutoState s)
{
	return _astate_string (s, false);
}

std::string
GainMeterBase::short_astate_string (AutoState s)
{
	return _astate_string (s, true);
}

bool
GainMeterBase::meter_press (GdkEventButton* ev)
{
	using Guikit::Keyboard;
	// Without a route there is no meter point to choose, and the press is left for other handlers.
	if (!_route) {
		return false;
	}
	if (_ignore_changes || ev->button != 1) {
		return true;
	}
	// The menu reports its choice later, when the modifiers may be up again, so the scope is
	// stored now: 0 for all routes, 1 for the group, 2 for this route.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		_meter_point_scope = 0;
	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		_meter_point_scope = 1;
	} else {
		_meter_point_scope = 2;
	}
	Guikit::anchored_menu_popup (&meter_point_menu, &meter_point_button, meterpt_string (_route->meter_point ()), 1,
				     ev->time);
	return true;
}

void
GainMeterBase::meter_point_clicked (MeterPoint mp)
{
	if (!_route) {
		return;
	}
	switch (_meter_point_scope) {
	case 0:
		if (_session) {
			_session->routes ().foreach_route (this, &GainMeterBase::set_meter_point, mp);
		}
		break;
	case 1:
		set_route_group_meter_point (*_route, mp);
		break;
	default:
		set_meter_point (*_route, mp);
		break;
	}
}

void
GainMeterBase::set_meter_point (Route& r, MeterPoint mp)
{
	r.set_meter_point (mp, false);
}

void
GainMeterBase::set_route_group_meter_point (Route& r, MeterPoint mp)
{
	RouteGroup* g = r.route_group ();
	// A route outside any group is treated like a plain click and changes alone.
	if (!g) {
		set_meter_point (r, mp);
		return;
	}
	for (boost::shared_ptr<Route> const& x : g->route_list ()) {
		set_meter_point (*x, mp);
	}
}

bool
GainMeterBase::gain_automation_state_button_event (GdkEventButton* ev)
{
	using Guikit::Keyboard;
	if (ev->type == GDK_BUTTON_RELEASE || ev->button != 1) {
		return true;
	}
	// Kept until a menu item is picked, when set_gain_astate reads it.
	_apply_to_all =
		Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	// Names the entry for the popup to anchor on; a control without an automation list counts as
	// Off.
	AutoState const now = _control && _control->alist () ? _control->alist ()->automation_state () : Off;
	Guikit::anchored_menu_popup (&gain_astate_menu, &gain_automation_state_button, astate_string (now), 1,
				     ev->time);
	return true;
}

void
GainMeterBase::set_gain_astate (AutoState as)
{
	// The flag is cleared before the signal goes out. This meter is connected to it as well, so
	// the emission comes back here and must take the branch below; with the flag still set it
	// would emit again without end.
	if (_apply_to_all) {
		_apply_to_all = false;
		ChangeGainAutomationState (as); /* EMIT SIGNAL */
		return;
	}
	/* an amp's own gain parameter takes the state, else the bound control */
	boost::shared_ptr<AutomationControl> c = _amp && _amp->gain_control () ? _amp->gain_control () : _control;
	if (c) {
		c->set_automation_state (as);
		if (_session) {
			_session->set_dirty ();
		}
	}
}

void
GainMeterBase::gain_automation_state_changed ()
{
	assert_gui_thread ();
	if (!_control || !_control->alist ()) {
		return;
	}
	AutoState const s = _control->alist ()->automation_state ();
	gain_automation_state_button.set_text (short_astate_string (s));
	// The button is lit for every state but Off. The guard marks the change as the program's own.
	bool const want = s != Off;
	if (gain_automation_state_button.get_active () != want) {
		_ignore_changes = true;
		gain_automation_state_button.set_active (want);
		_ignore_changes = false;
	}
	update_gain_sensitive ();
}

void
GainMeterBase::update_gain_sensitive ()
{
	// While the state has the Play bit the automation drives the gain, so the fader takes no
	// input. Without a control or an automation list it stays usable.
	bool const playing = _control && _control->alist () && (_control->alist ()->automation_state () & Play);
	_fader->set_sensitive (!playing);
}

/* ---- GainMeter: the column ---- */

GainMeter::GainMeter (Session* s, int fader_length)
	: GainMeterBase (s, false, fader_length, 24)
	, Gtk::VBox (false, 0)
	, gain_display_box (true, 0)
	, fader_vbox (false, 0)
	, hbox (true, 2)
	, meter_hbox (false, 0)
	, fader_alignment (0.5, 0.5, 1, 1)
	, meter_alignment (0.5, 0.5, 1, 1)
{
	gain_display_box.pack_start (gain_display, true, true);
	gain_display_box.pack_start (peak_display, true, true);

	meter_metric_area.set_name ("AudioTrackMetrics");
	meter_metric_area.set_size_request (scaled (24), -1);

	gain_automation_state_button.set_name ("mixer strip button");
	gain_automation_state_button.set_tooltip_text (_ ("Fader automation mode"));
	gain_automation_state_button.unset_flags (Gtk::CAN_FOCUS);

	fader_vbox.set_spacing (0);
	fader_vbox.pack_start (*_fader, true, true);
	// No horizontal stretch and full vertical stretch: the fader keeps its own width, centred, and
	// fills the height.
	fader_alignment.set (0.5, 0.5, 0, 1);
	fader_alignment.add (fader_vbox);
	hbox.pack_start (fader_alignment, true, true);

	set_spacing (scaled (2));
	pack_start (gain_display_box, Gtk::PACK_SHRINK);
	pack_start (hbox, true, true);

	meter_alignment.set (0.5, 0.5, 0, 1);
	meter_alignment.add (*_level_meter);

	meter_metric_area.signal_expose_event ().connect (sigc::mem_fun (*this, &GainMeter::meter_metrics_expose));
	meter_ticks1_area.set_size_request (scaled (3), -1);
	meter_ticks2_area.set_size_request (scaled (3), -1);
	meter_ticks1_area.signal_expose_event ().connect (sigc::mem_fun (*this, &GainMeter::meter_ticks1_expose));
	meter_ticks2_area.signal_expose_event ().connect (sigc::mem_fun (*this, &GainMeter::meter_ticks2_expose));

	meter_hbox.pack_start (meter_ticks1_area, false, false);
	meter_hbox.pack_start (meter_alignment, false, false);
	meter_hbox.pack_start (meter_ticks2_area, false, false);
	meter_hbox.pack_start (meter_metric_area, false, false);

	// A show_all on a parent would otherwise reveal the scale in narrow strips; setup_meters alone
	// decides that from the width.
	meter_metric_area.set_no_show_all (true);
}

GainMeter::~GainMeter ()
{
	/* the level meter goes with the base, after the boxes: out of them first */
	meter_alignment.remove ();
}

void
GainMeter::set_controls (boost::shared_ptr<Route> r, boost::shared_ptr<PeakMeter> pm, boost::shared_ptr<Amp> amp,
			 boost::shared_ptr<AutomationControl> control)
{
	// Taken out first because a widget that has a parent cannot be packed again. It goes back in
	// below if there is a route.
	if (meter_hbox.get_parent ()) {
		hbox.remove (meter_hbox);
	}

	// Must come before the connections below, since the base empties _model_connections and would
	// drop them. It also stores the route that meter_configuration_changed reads.
	GainMeterBase::set_controls (r, pm, amp, control);

	if (pm) {
		pm->ConfigurationChanged.connect (
			_model_connections, invalidator (static_cast<GainMeterBase&> (*this)),
			[this] (ChanCount in, ChanCount) { meter_configuration_changed (in); },
			Guikit::UI::instance ());
		pm->MeterTypeChanged.connect (
			_model_connections, invalidator (static_cast<GainMeterBase&> (*this)),
			[this] (MeterType) { redraw_metrics (); }, Guikit::UI::instance ());
		meter_configuration_changed (pm->input_streams ());
	}

	if (r) {
		r->active_changed.connect (
			_model_connections, invalidator (static_cast<GainMeterBase&> (*this)),
			[this] () { route_active_changed (); }, Guikit::UI::instance ());
		hbox.pack_start (meter_hbox, true, true);
		meter_hbox.show ();
	}

	gain_display_box.show ();
	gain_display.show ();
	_fader->show ();
	fader_vbox.show ();
	fader_alignment.show ();
	hbox.show ();

	setup_meters (0);
}

void
GainMeter::setup_meters (int len)
{
	uint32_t n = 0;
	if (_meter) {
		n = _meter->input_streams ().n_total ();
	} else if (_route && _route->peak_meter ()) {
		n = _route->peak_meter ()->input_streams ().n_total ();
	}
	switch (_width) {
	case Wide:
		// Up to six channels the fader and the meter share the width equally. With more, the bars
		// need room that the fader does not.
		hbox.set_homogeneous (n <= 6);
		break;
	case Narrow:
		hbox.set_homogeneous (false);
		break;
	}
	GainMeterBase::setup_meters (len);
}

void
GainMeter::hide_all_meters ()
{
	GainMeterBase::hide_all_meters ();
}

int
GainMeter::get_gm_width ()
{
	Gtk::Requisition sz;
	int a, b, w;
	sz = meter_metric_area.size_request ();
	a = sz.width;
	sz = _level_meter->size_request ();
	b = sz.width;
	sz = fader_alignment.size_request ();
	w = sz.width;
	if (_width == Wide) {
		// Equal halves mean that the wider one sets the size. With a scale of 24, bars of 20 and a
		// fader of 26, this gives max (88, 52) + 6 = 94.
		return std::max (2 * (a + b), 2 * w) + 6;
	}
	return w + a + b + 6;
}

void
GainMeter::meter_configuration_changed (ChanCount c)
{
	// Bit 1 stands for audio and bit 2 for MIDI, so 3 means both.
	int mask = 0;
	_types.clear ();
	if (c.n_audio () > 0) {
		_types.push_back (DataType::AUDIO);
		mask |= 1;
	}
	if (c.n_midi () > 0) {
		_types.push_back (DataType::MIDI);
		mask |= 2;
	}

	bool const inactive = _route && !_route->active ();
	bool const audio_track = _route && boost::dynamic_pointer_cast<AudioTrack> (_route);
	bool const midi_track = _route && boost::dynamic_pointer_cast<MidiTrack> (_route);
	std::string name;
	// The order of the tests matters. Any route that is not a track counts as a bus whatever it
	// carries, and a MIDI track keeps its MIDI style even when its meter also has audio channels.
	if (_route && !audio_track && !midi_track) {
		name = "AudioBusMetrics";
	} else if (mask == 2 || midi_track) {
		name = "MidiTrackMetrics";
	} else if (mask == 1) {
		name = "AudioTrackMetrics";
	} else {
		name = "AudioMidiTrackMetrics";
	}
	if (inactive) {
		name += "Inactive";
	}
	set_meter_strip_name (name.c_str ());

	setup_meters (0);
	// The strip's style name may have changed, so cached drawings made for the old one are
	// dropped.
	SorrelMeter::meter_clear_pattern_cache (4);
	on_style_changed (Glib::RefPtr<Gtk::Style> ());
}

void
GainMeter::route_active_changed ()
{
	if (_meter) {
		// The channels are the same, but going through the full setup adds or removes the Inactive
		// suffix on the style names.
		meter_configuration_changed (_meter->input_streams ());
	}
}

void
GainMeter::redraw_metrics ()
{
	GainMeterBase::redraw_metrics ();
}

void
GainMeter::on_style_changed (Glib::RefPtr<Gtk::Style> const&)
{
	gain_display.queue_draw ();
	peak_display.queue_draw ();
}

MeterType
GainMeter::shown_type (std::vector<DataType>& types) const
{
	if (_route) {
		// A route chooses its own meter type, and the list is passed on unchanged even if it is
		// empty.
		return _route->meter_type ();
	}
	/* sends and returns: their scale is the plain peak one */
	if (types.empty ()) {
		types.push_back (DataType::AUDIO);
	}
	return MeterPeak;
}

bool
GainMeter::meter_metrics_expose (GdkEventExpose* ev)
{
	// A copy, because shown_type may add an entry to the list; _types itself has to keep matching
	// the meter's channels.
	std::vector<DataType> t (_types);
	MeterType const mt = shown_type (t);
	return SorrelMeter::meter_expose_metrics (ev, mt, t, &meter_metric_area);
}

bool
GainMeter::meter_ticks1_expose (GdkEventExpose* ev)
{
	std::vector<DataType> t (_types);
	MeterType const mt = shown_type (t);
	return SorrelMeter::meter_expose_ticks (ev, mt, t, &meter_ticks1_area);
}

bool
GainMeter::meter_ticks2_expose (GdkEventExpose* ev)
{
	std::vector<DataType> t (_types);
	MeterType const mt = shown_type (t);
	// Uses the same type and list as the scale, so that ticks and labels line up.
	return SorrelMeter::meter_expose_ticks (ev, mt, t, &meter_ticks2_area);
}
