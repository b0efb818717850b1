#include <cmath>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/amp.h"
#include "sorrel/automation_control.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/return.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/value_as_string.h"

#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/axis_view.h"
#include "processors/processor_box.h"
#include "processors/processor_entry_parts.h"
#include "strip/strip_view.h"

using namespace SORREL;

/* Control */

ProcessorEntry::Control::Control (boost::shared_ptr<AutomationControl> c, std::string const& label, Session* s)
	: _alignment (0.5, 0.5, 1.0, 1.0)
	, _control (c)
	, _adjustment (gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1)
	, _slider (&_adjustment, boost::shared_ptr<Kiln::Controllable> (), 0,
		   std::max (13, (int) rint (13 * UIConfiguration::instance ().get_ui_scale ())))
	, _slider_tooltip (&_slider, false, 0)
	, _updating_from_control (false)
	, _visible_flag (false)
	, _label (label)
	, _session (s)
{
	_alignment.set_padding (0, 0, 4, 4);
	_slider.set_controllable (c);
	_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);

	ParameterDescriptor const& d = c->desc ();
	if (d.toggled) {
		_button.set_text (_label);
		_button.set_led_left (true);
		_button.set_name ("processor control button");
		_alignment.add (_button);
		_button.show ();
		_button.signal_clicked.connect (sigc::mem_fun (*this, &Control::button_clicked));
		_button.signal_led_clicked.connect (sigc::mem_fun (*this, &Control::button_clicked_event));
	} else {
		_slider.set_name ("ProcessorControlSlider");
		_slider.set_text (_label);
		_alignment.add (_slider);
		_slider.show ();
		double const lower = c->internal_to_interface (d.lower);
		double const upper = c->internal_to_interface (d.upper);
		_adjustment.set_lower (lower);
		_adjustment.set_upper (upper);
		_adjustment.set_step_increment (c->internal_to_interface (d.lower + d.smallstep));
		_adjustment.set_page_increment (c->internal_to_interface (d.lower + d.largestep));
		_slider.set_default_value (c->internal_to_interface (d.normal));
		_slider.StartGesture.connect (sigc::mem_fun (*this, &Control::start_touch));
		_slider.StopGesture.connect (sigc::mem_fun (*this, &Control::end_touch));
		_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &Control::slider_adjusted));
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	c->Changed.connect (
		_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { control_changed (); }, gui);
	if (c->alist ()) {
		c->alist ()->automation_state_changed.connect (
			_connections, invalidator (*this), [this] (AutoState) { control_automation_state_changed (); },
			gui);
		control_automation_state_changed ();
	}

	control_changed ();
	set_tooltip ();
	/* the persistent tooltip says it, also while dragging */
	_slider.set_has_tooltip (false);
}

ProcessorEntry::Control::~Control ()
{
	_connections.drop_connections ();
}

void
ProcessorEntry::Control::set_tooltip ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	std::string const tip =
		Guikit::markup_escape_text (_label + ": " + value_as_string (c->desc (), c->get_value ()));
	_slider_tooltip.set_tip (tip);
	_button.set_tooltip_markup (Guikit::markup_escape_text (tip));
}

void
ProcessorEntry::Control::control_changed ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	_updating_from_control = true;
	if (c->toggled ()) {
		_button.set_active (c->get_value () > 0.5);
	} else {
		double const v = c->internal_to_interface (c->get_value ());
		if (v != _adjustment.get_value ()) {
			_adjustment.set_value (v);
			set_tooltip ();
		}
	}
	_updating_from_control = false;
}

void
ProcessorEntry::Control::slider_adjusted ()
{
	if (_updating_from_control) {
		return;
	}
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	c->set_value (c->interface_to_internal (_adjustment.get_value ()), Kiln::Controllable::NoGroup);
	set_tooltip ();
}

void
ProcessorEntry::Control::button_clicked ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	bool const was = _button.get_active ();
	c->set_value (was ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
	/* at once, not when the engine's notice arrives */
	_button.set_active (!was);
	set_tooltip ();
}

samplepos_t
ProcessorEntry::Control::touch_position () const
{
	return _session ? _session->transport ().transport_sample () : 0;
}

void
ProcessorEntry::Control::start_touch ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (c) {
		c->start_touch (touch_position ());
	}
}

void
ProcessorEntry::Control::end_touch ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (c) {
		c->stop_touch (touch_position ());
	}
}

void
ProcessorEntry::Control::control_automation_state_changed ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c || !c->alist ()) {
		return;
	}
	bool const playing = c->alist ()->automation_state () & Play;
	if (c->toggled ()) {
		_button.set_sensitive (!playing);
	} else {
		_slider.set_sensitive (!playing);
	}
}

void
ProcessorEntry::Control::set_visible (bool yn)
{
	if (yn) {
		_alignment.show ();
	} else {
		_alignment.hide ();
	}
	_visible_flag = yn;
}

void
ProcessorEntry::Control::hide_things ()
{
	if (!_visible_flag) {
		_alignment.hide ();
	}
}

std::string
ProcessorEntry::Control::state_id () const
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	return string_compose ("control %1", c ? c->id ().to_s () : std::string ());
}

void
ProcessorEntry::Control::set_state (XMLNode const* node)
{
	XMLNode* n = GUIObjectState::get_node (node, state_id ());
	if (n) {
		std::string v;
		bool visible;
		if (n->get_property ("visible", v) && Kiln::string_to_bool (v, visible)) {
			set_visible (visible);
		}
		return;
	}
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	set_visible (c && c->desc ().inline_ctrl);
}

void
ProcessorEntry::Control::add_state (XMLNode* node) const
{
	XMLNode* c = new XMLNode ("Object");
	c->set_property ("id", state_id ());
	std::string v;
	Kiln::bool_to_string (_visible_flag, v);
	c->set_property ("visible", v);
	node->add_child_nocopy (*c);
}

/* ProcessorEntry: its controls */

void
ProcessorEntry::setup_controls ()
{
	uint32_t const limit = UIConfiguration::instance ().get_max_inline_controls ();
	/* a plug-in's parameters; a send's, a return's and a gain stage's gain */
	std::vector<boost::shared_ptr<AutomationControl>> controls;
	std::string fixed_label;
	if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (_processor)) {
		controls = pi->controls ();
	} else if (boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (_processor)) {
		controls.push_back (send->gain_control ());
		fixed_label = _ ("Send");
	} else if (boost::shared_ptr<Return> ret = boost::dynamic_pointer_cast<Return> (_processor)) {
		controls.push_back (ret->gain_control ());
		fixed_label = _ ("Return");
	} else if (boost::shared_ptr<Amp> amp = boost::dynamic_pointer_cast<Amp> (_processor)) {
		controls.push_back (amp->gain_control ());
	}
	/* a gain stage's control is in the menu and the state, not in the row */
	bool const placed = !boost::dynamic_pointer_cast<Amp> (_processor);
	for (boost::shared_ptr<AutomationControl> const& c : controls) {
		if (!c || c->name () == "hidden") {
			continue;
		}
		Control* ctl =
			new Control (c, fixed_label.empty () ? c->name () : fixed_label, _parent_box->session ());
		_controls.push_back (ctl);
		if (placed) {
			_vbox.pack_start (ctl->box (), true, true);
		}
		ctl->box ().set_no_show_all (true);
		if (limit > 0 && _controls.size () >= limit) {
			break;
		}
	}
}

Gtk::Menu*
ProcessorEntry::build_controls_menu ()
{
	if (_controls.empty () && !_inline_display) {
		return 0;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	if (_inline_display) {
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (_ ("Inline Display")));
		item->set_active (_inline_display->is_visible ());
		item->signal_toggled ().connect (
			sigc::mem_fun (*this, &ProcessorEntry::toggle_inline_display_visibility));
		menu->append (*item);
	}
	if (_controls.empty ()) {
		menu->show_all ();
		return menu;
	}
	menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	Gtk::MenuItem* all = Gtk::manage (new Gtk::MenuItem (_ ("Show All Controls")));
	all->signal_activate ().connect (sigc::mem_fun (*this, &ProcessorEntry::show_all_controls));
	menu->append (*all);
	Gtk::MenuItem* none = Gtk::manage (new Gtk::MenuItem (_ ("Hide All Controls")));
	none->signal_activate ().connect (sigc::mem_fun (*this, &ProcessorEntry::hide_all_controls));
	menu->append (*none);
	menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	for (Control* c : _controls) {
		/* labels taken literally: an underscore is no mnemonic */
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (c->name (), false));
		item->set_active (c->visible ());
		item->signal_toggled ().connect ([this, c] () { toggle_control_visibility (c); });
		menu->append (*item);
	}
	menu->show_all ();
	return menu;
}

void
ProcessorEntry::toggle_control_visibility (Control* c)
{
	c->set_visible (!c->visible ());
	_parent_box->update_gui_object_state (this);
}

void
ProcessorEntry::show_all_controls ()
{
	for (Control* c : _controls) {
		c->set_visible (true);
	}
	_parent_box->update_gui_object_state (this);
}

void
ProcessorEntry::hide_all_controls ()
{
	for (Control* c : _controls) {
		c->set_visible (false);
	}
	_parent_box->update_gui_object_state (this);
}

void
ProcessorEntry::set_control_state (XMLNode const* node)
{
	for (Control* c : _controls) {
		c->set_state (node);
	}
	if (!_inline_display) {
		return;
	}
	XMLNode* n = GUIObjectState::get_node (node, "InlineDisplay");
	std::string v;
	bool visible;
	if (n && n->get_property ("visible", v) && Kiln::string_to_bool (v, visible)) {
		if (visible) {
			_inline_display->show ();
		} else {
			_inline_display->hide ();
		}
	}
}

void
ProcessorEntry::add_control_state (XMLNode* node) const
{
	for (Control* c : _controls) {
		c->add_state (node);
	}
	if (_inline_display) {
		XMLNode* c = new XMLNode ("Object");
		c->set_property ("id", "InlineDisplay");
		std::string v;
		Kiln::bool_to_string (_inline_display->is_visible (), v);
		c->set_property ("visible", v);
		node->add_child_nocopy (*c);
	}
}

std::string
ProcessorEntry::state_id () const
{
	return string_compose ("processor %1", _processor->id ().to_s ());
}

/* ProcessorBox: the rows' GUI state */

XMLNode*
ProcessorBox::entry_gui_object_state (ProcessorEntry* e)
{
	if (!_parent_strip) {
		return 0;
	}
	GUIObjectState& st = AxisView::gui_object_state ();
	XMLNode* strip = st.get_or_add_node (_parent_strip->state_id ());
	return GUIObjectState::get_or_add_node (strip, e->state_id ());
}

void
ProcessorBox::update_gui_object_state (ProcessorEntry* e)
{
	XMLNode* n = entry_gui_object_state (e);
	if (!n) {
		return;
	}
	n->remove_nodes_and_delete ("Object");
	e->add_control_state (n);
}

void
ProcessorBox::attach_controls_menu ()
{
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ProcessorMenu/controls"));
	if (!item) {
		return;
	}
	std::list<ProcessorEntry*> const sel = _display.selection ();
	Gtk::Menu* m = sel.size () == 1 ? sel.front ()->build_controls_menu () : 0;
	if (m) {
		item->set_submenu (*m);
		item->set_sensitive (true);
	} else {
		item->unset_submenu ();
		item->set_sensitive (false);
	}
}
