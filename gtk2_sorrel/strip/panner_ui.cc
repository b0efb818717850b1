#include "strip/panner_ui.h"

#include <cmath>

#include "guikit/gtk_ui.h"
#include "kiln/command.h"
#include "sorrel/panner_shell.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "strip/gain_meter.h"
#include "strip/mono_panner.h"
#include "strip/panner_2d.h"
#include "strip/stereo_panner.h"

namespace {

/* a pan control's move, as one step of the session's history */
class PanChangeCommand : public Command
{
public:
	PanChangeCommand (boost::shared_ptr<SORREL::AutomationControl> c, double from, double to)
		: _control (c)
		, _from (from)
		, _to (to)
	{
		set_name ("change pan");
	}
	void operator() () override { set (_to); }
	void undo () override { set (_from); }

private:
	void set (double v)
	{
		if (boost::shared_ptr<SORREL::AutomationControl> c = _control.lock ()) {
			c->set_value (v, Kiln::Controllable::NoGroup);
		}
	}
	boost::weak_ptr<SORREL::AutomationControl> _control;
	double _from;
	double _to;
};

} // namespace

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
	: _azimuth_adj (0.5, 0.0, 1.0, 0.01, 0.1, 0)
	, _width_adj (1.0, 0.0, 1.0, 0.01, 0.1, 0)
	, _azimuth_bar (_azimuth_adj, SorrelWidgets::SorrelFader::HORIZ, 60, 16)
	, _width_bar (_width_adj, SorrelWidgets::SorrelFader::HORIZ, 60, 16)
	, _azimuth (_azimuth_adj)
	, _width (_width_adj)
{
	set_session (s);
	set_spacing (2);
	_azimuth_bar.set_name ("PannerAzimuth");
	_azimuth_bar.set_tooltip_text (_ ("Pan"));
	_azimuth_bar.set_default_value (0.5);
	_width_bar.set_name ("PannerWidth");
	_width_bar.set_tooltip_text (_ ("Width"));
	_width_bar.set_default_value (1.0);
	_bars.set_spacing (1);
	_bars.pack_start (_azimuth_bar, false, false);
	_bars.pack_start (_width_bar, false, false);
	_width_bar.set_no_show_all (true);
	_bars.set_no_show_all (true);
	pack_start (_bars, true, true);
	pan_automation_state_button.add (_automation_label);
	pan_automation_state_button.set_name ("MixerAutomationPlaybackButton");
	pan_automation_state_button.set_tooltip_text (_ ("Pan automation mode"));
	pack_start (pan_automation_state_button, false, false);
	pan_automation_state_button.unset_flags (Gtk::CAN_FOCUS);
	pan_automation_state_button.signal_button_press_event ().connect (
		[this] (GdkEventButton* ev) {
			if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
				build_astate_menu ();
				_automation_state_menu->popup (1, ev->time);
			}
			return true;
		},
		false);
	_azimuth_adj.signal_value_changed ().connect ([this] () {
		_azimuth.adjusted ();
		update_texts ();
	});
	_width_adj.signal_value_changed ().connect ([this] () {
		_width.adjusted ();
		update_texts ();
	});
	update_texts ();
}

PannerUI::~PannerUI ()
{
	/* the widgets go before the engine objects they hold */
	_pan_widget.reset ();
	_panner_2d.reset ();
	_panner_2d_window.reset ();
}

MonoPanner*
PannerUI::mono_widget () const
{
	return dynamic_cast<MonoPanner*> (_pan_widget.get ());
}

StereoPanner*
PannerUI::stereo_widget () const
{
	return dynamic_cast<StereoPanner*> (_pan_widget.get ());
}

void
PannerUI::build_pan_widget ()
{
	const std::string uri = _panner ? _panner->uri () : std::string ();
	const int in = _panner ? (int) _panner->in () : -1;
	const int out = _panner ? (int) _panner->out () : -1;
	const bool built = _pan_widget || _panner_2d;
	/* the speaker panner's widget reads the shell's current panner, so
	 * only the counts tell that its speakers and signals are stale */
	if (built && uri == _pan_widget_uri && in == _shown_inputs && out == _shown_outputs &&
	    (_pan_widget ? _pan_widget->get_panner () == _panner : _panner_2d->get_shell ()->panner () == _panner)) {
		return;
	}
	_shown_inputs = in;
	_shown_outputs = out;
	_pan_widget.reset ();
	_panner_2d.reset ();
	if (uri != "urn:martenzeta:panner:vbap") {
		_panner_2d_window.reset ();
	}
	_pan_widget_uri = uri;
	boost::shared_ptr<SORREL::Pannable> p = _panner ? _panner->pannable () : boost::shared_ptr<SORREL::Pannable> ();
	if (uri == "urn:martenzeta:panner:stereo") {
		StereoPanner* w = new StereoPanner (_shell);
		boost::weak_ptr<SORREL::AutomationControl> az (p->pan_azimuth_control ());
		boost::weak_ptr<SORREL::AutomationControl> wd (p->pan_width_control ());
		w->PositionDragStarted.connect ([this, az] () { start_touch (az); });
		w->PositionDragEnded.connect ([this, az] () { stop_touch (az); });
		w->WidthDragStarted.connect ([this, wd] () { start_touch (wd); });
		w->WidthDragEnded.connect ([this, wd] () { stop_touch (wd); });
		w->signal_button_release_event ().connect (
			[this] (GdkEventButton* ev) { return pan_button_event (ev); });
		_pan_widget.reset (w);
	} else if (uri == "urn:martenzeta:panner:mono" || uri == "urn:martenzeta:panner:balance") {
		MonoPanner* w = new MonoPanner (_shell);
		boost::weak_ptr<SORREL::AutomationControl> az (p->pan_azimuth_control ());
		w->DragStarted.connect ([this, az] () { start_touch (az); });
		w->DragEnded.connect ([this, az] () { stop_touch (az); });
		w->signal_button_release_event ().connect (
			[this] (GdkEventButton* ev) { return pan_button_event (ev); });
		_pan_widget.reset (w);
	} else if (uri == "urn:martenzeta:panner:vbap") {
		const double s = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
		const int h = (int) rintf (61 * s);
		_panner_2d.reset (new Panner2d (_shell, h));
		_panner_2d->set_name ("MixerPanZone");
		_panner_2d->signal_button_press_event ().connect (
			[this] (GdkEventButton* ev) { return pan_button_event (ev); }, false);
		_panner_2d->reset (_panner->in ());
		if (_panner_2d_window) {
			_panner_2d_window->reset (_panner->in ());
		}
		_panner_2d->set_size_request (-1, h);
		_panner_2d->set_send_drawing_mode (_send_drawing_mode);
		pack_start (*_panner_2d, true, true);
		reorder_child (*_panner_2d, 0);
		_panner_2d->show ();
		_bars.hide ();
		update_pan_sensitive ();
		return;
	}
	if (_pan_widget) {
		const double s = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
		_pan_widget->set_size_request (-1, 5 * (int) ceil (7 * s));
		_pan_widget->set_send_drawing_mode (_send_drawing_mode);
		pack_start (*_pan_widget, true, true);
		reorder_child (*_pan_widget, 0);
		_pan_widget->show ();
		_bars.hide ();
		update_pan_sensitive ();
	} else {
		_bars.show ();
	}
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

void
PannerUI::build_pan_menu ()
{
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _context_menu->items ();
	items.clear ();
	const bool bypassed = _shell && _shell->bypassed ();
	items.push_back (CheckMenuElem (_ ("Bypass"), [this] () { pan_bypass_toggle (); }));
	_bypass_item = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	_bypass_item->set_active (bypassed);
	if (!bypassed) {
		items.push_back (MenuElem (_ ("Reset"), [this] () { pan_reset (); }));
		items.push_back (MenuElem (_ ("Edit..."), [this] () { pan_edit (); }));
	}
	if (_available.size () > 1 && !bypassed) {
		items.push_back (SeparatorElem ());
		Gtk::RadioMenuItem::Group group;
		_suspend_menu_callbacks = true;
		for (auto const& k : _available) {
			std::string const uri = k.first;
			items.push_back (
				RadioMenuElem (group, k.second, [this, uri] () { pan_set_custom_type (uri); }));
			static_cast<Gtk::RadioMenuItem*> (&items.back ())
				->set_active (_shell->current_panner_uri () == uri);
		}
		_suspend_menu_callbacks = false;
	}
}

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
	if (_pan_widget) {
		_pan_widget->edit ();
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
	boost::shared_ptr<SORREL::Pannable> p = _panner ? _panner->pannable () : boost::shared_ptr<SORREL::Pannable> ();
	for (SORREL::AutoState st : { SORREL::Off, SORREL::Play, SORREL::Write, SORREL::Touch, SORREL::Latch }) {
		items.push_back (MenuElem (GainMeterBase::astate_string (st), [p, st] () {
			if (p) {
				p->set_automation_state (st);
			}
		}));
	}
}

void
PannerUI::update_pan_sensitive ()
{
	boost::shared_ptr<SORREL::Pannable> p = _panner ? _panner->pannable () : boost::shared_ptr<SORREL::Pannable> ();
	const bool on = !p || !(p->automation_state () & SORREL::Play);
	if (_pan_widget) {
		_pan_widget->set_sensitive (on);
	}
	if (_panner_2d) {
		_panner_2d->set_sensitive (on);
	}
	if (_panner_2d_window) {
		_panner_2d_window->set_sensitive (on);
	}
}

void
PannerUI::start_touch (boost::weak_ptr<SORREL::AutomationControl> w)
{
	if (boost::shared_ptr<SORREL::AutomationControl> c = w.lock ()) {
		_touch_from = c->get_value ();
		c->start_touch (_session ? _session->transport_sample () : 0);
	}
}

void
PannerUI::stop_touch (boost::weak_ptr<SORREL::AutomationControl> w)
{
	boost::shared_ptr<SORREL::AutomationControl> c = w.lock ();
	if (!c) {
		return;
	}
	c->stop_touch (_session ? _session->transport_sample () : 0);
	if (_session && c->get_value () != _touch_from) {
		_session->begin_reversible_command (_ ("change pan"));
		_session->add_command (new PanChangeCommand (c, _touch_from, c->get_value ()));
		_session->commit_reversible_command ();
	}
}

void
PannerUI::Binding::bind (boost::shared_ptr<SORREL::AutomationControl> c, PannerUI& ui)
{
	connection.disconnect ();
	control = c;
	if (c) {
		c->Changed.connect (
			connection, invalidator (ui),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { follow (); },
			Guikit::UI::instance ());
	}
	follow ();
}

void
PannerUI::Binding::follow ()
{
	if (!control) {
		return;
	}
	ignore = true;
	/* a bar runs left to right: the rotary position, not the console's */
	adj.set_value (control->get_interface (true));
	ignore = false;
}

void
PannerUI::Binding::adjusted ()
{
	if (ignore || !control) {
		return;
	}
	control->set_interface ((float) adj.get_value (), true);
}

void
PannerUI::set_panner (boost::shared_ptr<SORREL::PannerShell> shell, boost::shared_ptr<SORREL::Panner> p)
{
	/* its entries act on the panner bound when it was built */
	_automation_state_menu.reset ();
	if (shell != _shell || !_shell_connection.connected ()) {
		_shell_connection.disconnect ();
		if (shell) {
			/* another kind chosen (from the menu, say) rebuilds the widget */
			shell->Changed.connect (
				_shell_connection, invalidator (*this), [this] () { panshell_changed (); },
				Guikit::UI::instance ());
		}
	}
	_shell = shell;
	_panner = p;
	setup_pan ();
}

void
PannerUI::panshell_changed ()
{
	set_panner (_shell, _shell ? _shell->panner () : boost::shared_ptr<SORREL::Panner> ());
}

void
PannerUI::setup_pan ()
{
	boost::shared_ptr<SORREL::Pannable> p = _panner ? _panner->pannable () : boost::shared_ptr<SORREL::Pannable> ();
	_azimuth.bind (p ? p->pan_azimuth_control () : boost::shared_ptr<SORREL::AutomationControl> (), *this);
	_width.bind (p ? p->pan_width_control () : boost::shared_ptr<SORREL::AutomationControl> (), *this);
	_azimuth_bar.set_sensitive ((bool) _azimuth.control);
	if (_width.control) {
		_width_bar.show ();
	} else {
		_width_bar.hide ();
	}
	build_pan_widget ();
	pan_automation_state_changed ();
	update_texts ();
}

void
PannerUI::pan_automation_state_changed ()
{
	boost::shared_ptr<SORREL::Pannable> p = _panner ? _panner->pannable () : boost::shared_ptr<SORREL::Pannable> ();
	_automation_label.set_text (p ? short_astate_string (p->automation_state ()) : std::string ());
	pan_automation_state_button.set_sensitive ((bool) p);
	/* lit for every state but manual; a click opens the menu instead */
	bool const on = p && p->automation_state () != SORREL::Off;
	if (pan_automation_state_button.get_active () != on) {
		pan_automation_state_button.set_active (on);
	}
	update_pan_sensitive ();
}

void
PannerUI::set_send_drawing_mode (bool yn)
{
	_send_drawing_mode = yn;
	if (_pan_widget) {
		_pan_widget->set_send_drawing_mode (yn);
	}
	if (_panner_2d) {
		_panner_2d->set_send_drawing_mode (yn);
	}
	/* the bars' own colours, or those the show-sends button lights in */
	uint32_t fill = 0x5a9bd9ff;
	if (yn) {
		bool failed = false;
		uint32_t const c = UIConfiguration::instance ().color ("send alert button: fill active", &failed);
		fill = failed ? 0xd9c65aff : c;
	}
	for (SorrelWidgets::SorrelFader* b : { &_azimuth_bar, &_width_bar }) {
		b->set_colors (fill, 0x1e2025ff);
	}
}

std::string
PannerUI::azimuth_text (double a)
{
	int const r = (int) lrint ((a - 0.5) * 100.0);
	if (r == 0) {
		return _ ("C");
	}
	char buf[16];
	snprintf (buf, sizeof buf, "%s%d", r < 0 ? _ ("L") : _ ("R"), std::abs (r));
	return buf;
}

std::string
PannerUI::width_text (double w)
{
	char buf[16];
	snprintf (buf, sizeof buf, "%s%d%%", _ ("W"), (int) lrint (w * 100.0));
	return buf;
}

void
PannerUI::update_texts ()
{
	_azimuth_bar.set_text (_azimuth.control ? azimuth_text (_azimuth.control->get_value ()) : std::string ());
	_width_bar.set_text (_width.control ? width_text (_width.control->get_interface ()) : std::string ());
}
