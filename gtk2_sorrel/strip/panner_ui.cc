/*
 * Keeps one drawn widget in step with the engine panner it is bound to. set_panner stores the
 * shell and panner, drops what was built for the old pair, then runs setup_pan, which compares
 * kind and channel counts with the _shown_ fields and picks a builder. The mono and stereo
 * builders wire drags to start_touch and stop_touch; clicks reach pan_button_event, which opens
 * the context menu or the window. A kind picked in that menu goes to the shell, whose Changed
 * signal leads back through panshell_changed to set_panner.
 */
#include "strip/panner_ui.h"

#include <cmath>

#include <gtkmm/eventbox.h>
#include <gtkmm/radiomenuitem.h>

#include "guikit/gtk_ui.h"
#include "sorrel/panner_shell.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "strip/gain_meter.h"
#include "strip/mono_panner.h"
#include "strip/panner_2d.h"
#include "strip/stereo_panner.h"

std::string
short_astate_string (SORREL::AutoState s)
{
	switch (s) {
	case SORREL::Off:
		return Q_ ("Manual|M");
	case SORREL::Play:
		return Q_ ("Play|P");
	case SORREL::Touch:
		return Q_ ("Touch|T");
	case SORREL::Latch:
		return Q_ ("Latch|L");
	case SORREL::Write:
		return Q_ ("Write|W");
	}
	return "???";
}

PannerUI::PannerUI (SORREL::Session* s)
{
	set_session (s);
	automation_state_button.set_name ("MixerAutomationPlaybackButton");
	automation_state_button.set_tooltip_text (_ ("Pan automation mode"));
	automation_state_button.unset_flags (Gtk::CAN_FOCUS);
	// Connected ahead of the default handler (the false), so the true returned by our handler
	// stops GTK from toggling the button itself.
	automation_state_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &PannerUI::pan_automation_state_button_event), false);
	_pan_box.set_spacing (2);
	pack_start (_pan_box, true, true);
}

PannerUI::~PannerUI ()
{
	/* the widgets go before the engine objects they hold */
	drop_widgets ();
	_panner_2d_window.reset ();
}

PannerInterface*
PannerUI::pan_widget () const
{
	if (_stereo_widget) {
		return _stereo_widget.get ();
	}
	return _mono_widget.get ();
}

void
PannerUI::drop_widgets ()
{
	_panner_2d.reset ();
	_stereo_widget.reset ();
	_mono_widget.reset ();
	_placeholder.reset ();
}

void
PannerUI::set_panner (boost::shared_ptr<SORREL::PannerShell> shell, boost::shared_ptr<SORREL::Panner> p)
{
	// Notices from the old shell stop first; otherwise binding the same shell again would add a
	// second connection to Changed.
	_shell_connections.drop_connections ();
	/* its entries act on the panner bound when it was built */
	_automation_state_menu.reset ();
	_shell = shell;
	_panner = p;
	drop_widgets ();
	if (!_panner) {
		/* the owner's next setup_pan empties the area */
		return;
	}
	/* another kind chosen (from the menu, say) rebuilds the widget */
	if (_shell) {
		_shell->Changed.connect (
			_shell_connections, invalidator (*this), [this] () { panshell_changed (); },
			Guikit::UI::instance ());
	}
	// setup_pan does nothing when kind and counts match, but drop_widgets has just emptied the
	// area. Zero counts differ from those of, say, a panner with 2 inputs and 2 outputs, so the
	// rebuild goes ahead even for the same kind.
	_shown_outputs = 0;
	_shown_inputs = 0;
	setup_pan ();
	update_pan_sensitive ();
	pan_automation_state_changed ();
}

void
PannerUI::panshell_changed ()
{
	// Without a panner, set_panner stops early and leaves the _shown_ fields as they were, so the
	// setup_pan after it is what clears the area and the window. With a panner that second call
	// finds matching values and returns.
	set_panner (_shell, _shell ? _shell->panner () : boost::shared_ptr<SORREL::Panner> ());
	setup_pan ();
}

void
PannerUI::setup_pan ()
{
	const int outputs = _panner ? (int) _panner->out () : -1;
	const int inputs = _panner ? (int) _panner->in () : -1;
	/* the kind of the panner bound, which is the shell's own but for a
	 * moment while the shell changes */
	const std::string uri = _panner && _shell ? _panner->uri () : std::string ();
	if (outputs == _shown_outputs && inputs == _shown_inputs && uri == _shown_panner_uri) {
		return;
	}
	_shown_inputs = inputs;
	_shown_outputs = outputs;
	_shown_panner_uri = uri;

	for (Gtk::Widget* w : _pan_box.get_children ()) {
		_pan_box.remove (*w);
	}
	drop_widgets ();
	if (!_panner) {
		_panner_2d_window.reset ();
		return;
	}

	const double scale = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
	// A multiple of five pixels: scale 1 gives 5 * 7 = 35, scale 1.5 gives 5 * 11 = 55.
	// StereoPanner divides this height into its marker and box rows.
	const int height = 5 * (int) ceil (7 * scale);
	if (uri == "urn:martenzeta:panner:stereo") {
		_panner_2d_window.reset ();
		build_stereo_widget (height);
	} else if (uri == "urn:martenzeta:panner:mono" || uri == "urn:martenzeta:panner:balance") {
		_panner_2d_window.reset ();
		build_mono_widget (height);
	} else if (uri == "urn:martenzeta:panner:vbap") {
		build_panner_2d (scale);
	} else {
		/* a kind without a widget of its own: nothing to move by hand */
		_placeholder.reset (new Gtk::EventBox);
		_pan_box.pack_start (*_placeholder, false, false);
		_panner_2d_window.reset ();
	}
	_pan_box.show_all ();
}

void
PannerUI::build_stereo_widget (int height)
{
	boost::shared_ptr<SORREL::Pannable> p = _panner->pannable ();
	_stereo_widget.reset (new StereoPanner (_shell));
	StereoPanner* w = _stereo_widget.get ();
	w->set_size_request (-1, height);
	w->set_send_drawing_mode (_send_mode);
	_pan_box.pack_start (*w, false, false);
	// The lambdas hold weak pointers, so a widget on screen does not keep an engine control alive;
	// start_touch and stop_touch lock them.
	boost::weak_ptr<SORREL::AutomationControl> az (p->pan_azimuth_control ());
	boost::weak_ptr<SORREL::AutomationControl> wd (p->pan_width_control ());
	w->PositionDragStarted.connect ([this, az] () { start_touch (az); });
	w->PositionDragEnded.connect ([this, az] () { stop_touch (az); });
	w->WidthDragStarted.connect ([this, wd] () { start_touch (wd); });
	w->WidthDragEnded.connect ([this, wd] () { stop_touch (wd); });
	w->signal_button_release_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_button_event));
}

void
PannerUI::build_mono_widget (int height)
{
	boost::shared_ptr<SORREL::Pannable> p = _panner->pannable ();
	_mono_widget.reset (new MonoPanner (_shell));
	MonoPanner* w = _mono_widget.get ();
	boost::weak_ptr<SORREL::AutomationControl> az (p->pan_azimuth_control ());
	w->DragStarted.connect ([this, az] () { start_touch (az); });
	w->DragEnded.connect ([this, az] () { stop_touch (az); });
	w->signal_button_release_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_button_event));
	w->set_size_request (-1, height);
	w->set_send_drawing_mode (_send_mode);
	update_pan_sensitive ();
	_pan_box.pack_start (*w, false, false);
}

void
PannerUI::build_panner_2d (double scale)
{
	const int h = (int) rintf (61 * scale);
	_panner_2d.reset (new Panner2d (_shell, h));
	_panner_2d->set_name ("MixerPanZone");
	_panner_2d->show ();
	// Connected to the press, not the release as for the other widgets, because GDK reports a
	// double click as a press of type GDK_2BUTTON_PRESS. The false puts this handler ahead of the
	// widget's own.
	_panner_2d->signal_button_press_event ().connect (sigc::mem_fun (*this, &PannerUI::pan_button_event), false);
	update_pan_sensitive ();
	// _shown_inputs must already hold the new count; setup_pan stores it before calling a builder.
	// A window opened earlier is kept and given the same count.
	_panner_2d->reset (_shown_inputs);
	if (_panner_2d_window) {
		_panner_2d_window->reset (_shown_inputs);
	}
	_panner_2d->set_size_request (-1, h);
	_panner_2d->set_send_drawing_mode (_send_mode);
	_pan_box.pack_start (*_panner_2d, false, false);
}

void
PannerUI::open_panner_2d_window ()
{
	if (!_panner || !_shell) {
		return;
	}
	if (!_panner_2d_window) {
		_panner_2d_window.reset (new Panner2dWindow (_shell, 400, _panner->in ()));
	}
	_panner_2d_window->show_all ();
	_panner_2d_window->present ();
}

bool
PannerUI::pan_button_event (GdkEventButton* ev)
{
	if (ev->button == 1) {
		if (_panner_2d && ev->type == GDK_2BUTTON_PRESS) {
			open_panner_2d_window ();
			return true;
		}
		return false;
	}
	if (ev->button == 3) {
		if (!_context_menu) {
			_context_menu.reset (new Gtk::Menu);
			_context_menu->set_name ("SorrelContextMenu");
		}
		build_pan_menu ();
		_context_menu->popup (1, ev->time);
		return true;
	}
	return false;
}

// Needs _context_menu to exist; pan_button_event creates it first. Clearing the items drops the
// old bypass entry, so _bypass_item is set anew right after.
void
PannerUI::build_pan_menu ()
{
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _context_menu->items ();
	items.clear ();
	const bool bypassed = _shell && _shell->bypassed ();
	items.push_back (CheckMenuElem (_ ("Bypass"), [this] () { pan_bypass_toggle (); }));
	_bypass_item = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	/* set before it is connected: building the menu never bypasses */
	_bypass_item->set_active (bypassed);
	_bypass_item->signal_toggled ().connect ([this] () { pan_bypass_toggle (); });
	if (!bypassed) {
		items.push_back (MenuElem (_ ("Reset"), [this] () { pan_reset (); }));
		items.push_back (MenuElem (_ ("Edit..."), [this] () { pan_edit (); }));
	}
	if (_available.size () > 1 && !bypassed) {
		items.push_back (SeparatorElem ());
		Gtk::RadioMenuItem::Group group;
		// set_active can make the radio entries emit while the group settles on the current kind.
		// With the flag up, pan_set_custom_type ignores that, so opening the menu does not ask the
		// shell to select a panner.
		_suspend_menu_callbacks = true;
		for (auto const& k : _available) {
			// Copied for the lambda, which outlives the loop and may outlast the map entry when
			// set_available_panners replaces _available.
			std::string const uri = k.first;
			items.push_back (
				RadioMenuElem (group, k.second, [this, uri] () { pan_set_custom_type (uri); }));
			static_cast<Gtk::RadioMenuItem*> (&items.back ())
				->set_active (_shell->current_panner_uri () == uri);
		}
		_suspend_menu_callbacks = false;
	}
}

// Compares the entry with the shell instead of flipping blindly: entry ticked and shell not
// bypassed sets the bypass, while a call that finds both equal changes nothing.
void
PannerUI::pan_bypass_toggle ()
{
	if (_bypass_item && _shell && _shell->bypassed () != _bypass_item->get_active ()) {
		_shell->set_bypassed (!_shell->bypassed ());
	}
}

void
PannerUI::pan_reset ()
{
	if (_panner && _shell && !_shell->bypassed ()) {
		_panner->reset ();
	}
}

void
PannerUI::pan_edit ()
{
	if (!_shell || _shell->bypassed ()) {
		return;
	}
	if (_mono_widget) {
		_mono_widget->edit ();
	} else if (_stereo_widget) {
		_stereo_widget->edit ();
	} else if (_panner_2d) {
		open_panner_2d_window ();
	}
}

void
PannerUI::pan_set_custom_type (std::string const& uri)
{
	if (!_suspend_menu_callbacks && _shell) {
		_shell->select_panner_by_uri (uri);
	}
}

bool
PannerUI::pan_automation_state_button_event (GdkEventButton* ev)
{
	/* handled, so the button never toggles by a click */
	if (ev->type != GDK_BUTTON_RELEASE && ev->button == 1) {
		if (!_automation_state_menu) {
			build_astate_menu ();
		}
		_automation_state_menu->popup (1, ev->time);
	}
	return true;
}

void
PannerUI::build_astate_menu ()
{
	using namespace Gtk::Menu_Helpers;
	if (!_automation_state_menu) {
		_automation_state_menu.reset (new Gtk::Menu);
		_automation_state_menu->set_name ("SorrelContextMenu");
	}
	MenuList& items = _automation_state_menu->items ();
	items.clear ();
	// The entries hold the pannable by shared pointer, so the menu keeps it alive until set_panner
	// drops the menu. Without a panner the entries are still listed but do nothing.
	boost::shared_ptr<SORREL::Pannable> p = _panner ? _panner->pannable () : boost::shared_ptr<SORREL::Pannable> ();
	for (SORREL::AutoState st : { SORREL::Off, SORREL::Play, SORREL::Write, SORREL::Touch, SORREL::Latch }) {
		items.push_back (MenuElem (GainMeterBase::astate_string (st), [p, st] () {
			if (p) {
				p->set_automation_state (st);
			}
		}));
	}
	_automation_state_menu->show_all ();
}

// Sensitivity is set on the box, so it covers whichever widget sits in it, including one packed
// later; the separate window has to be told on its own. A panner without a pannable stays usable.
void
PannerUI::update_pan_sensitive ()
{
	if (!_panner) {
		return;
	}
	boost::shared_ptr<SORREL::Pannable> p = _panner->pannable ();
	const bool by_hand = !p || !(p->automation_state () & SORREL::Play);
	_pan_box.set_sensitive (by_hand);
	if (_panner_2d_window) {
		_panner_2d_window->set_sensitive (by_hand);
	}
}

// The control may be gone by the time a drag starts; then nothing happens. Without a session the
// touch is stamped at sample 0.
void
PannerUI::start_touch (boost::weak_ptr<SORREL::AutomationControl> w)
{
	if (boost::shared_ptr<SORREL::AutomationControl> c = w.lock ()) {
		c->start_touch (_session ? _session->transport ().transport_sample () : 0);
	}
}

void
PannerUI::stop_touch (boost::weak_ptr<SORREL::AutomationControl> w)
{
	if (boost::shared_ptr<SORREL::AutomationControl> c = w.lock ()) {
		c->stop_touch (_session ? _session->transport ().transport_sample () : 0);
	}
}

void
PannerUI::pan_automation_state_changed ()
{
	if (!_panner || !_panner->pannable ()) {
		return;
	}
	SORREL::AutoState const st = _panner->pannable ()->automation_state ();
	automation_state_button.set_label (GainMeterBase::short_astate_string (st));
	/* lit for every state but manual */
	bool const on = st != SORREL::Off;
	if (automation_state_button.get_active () != on) {
		automation_state_button.set_active (on);
	}
	update_pan_sensitive ();
}

void
PannerUI::set_send_drawing_mode (bool yn)
{
	// At most one widget exists, so the chain stops at the first one found. The mode is stored
	// even when there is none, and the builders apply it to the next widget.
	if (_stereo_widget) {
		_stereo_widget->set_send_drawing_mode (yn);
	} else if (_mono_widget) {
		_mono_widget->set_send_drawing_mode (yn);
	} else if (_panner_2d) {
		_panner_2d->set_send_drawing_mode (yn);
	}
	_send_mode = yn;
}

void
PannerUI::effective_pan_display ()
{
	if (_stereo_widget) {
		_stereo_widget->queue_draw ();
	} else if (_mono_widget) {
		_mono_widget->queue_draw ();
	} else if (_panner_2d) {
		_panner_2d->queue_draw ();
	}
}
