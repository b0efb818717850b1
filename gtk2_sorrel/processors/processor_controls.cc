/*
 * Creates a row's inline controls from its processor, offers them in a menu, and keeps what is
 * shown in the GUI state. A change made in the menu goes to the control or the inline display
 * first and then to update_gui_object_state, which rewrites the row's saved node through
 * add_control_state; set_control_state reads the same layout back. The nodes are nested, strip
 * first, then processor, then one "Object" for each control and one for the inline display. Order
 * matters in setup_controls, as the other methods work on the _controls it fills.
 */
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

/* ProcessorEntry: its controls */

void
ProcessorEntry::setup_controls ()
{
	// A limit of 0 means no limit.
	uint32_t const limit = UIConfiguration::instance ().get_max_inline_controls ();
	/* a plug-in's parameters; a send's, a return's and a gain stage's gain */
	std::vector<boost::shared_ptr<AutomationControl>> controls;
	// Stays empty for plug-ins and gain stages, whose controls then go by their own names.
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
		// Skipped before counting, so these do not use up the limit: with a limit of 2, a hidden
		// control followed by A, B and C yields A and B.
		if (!c || c->name () == "hidden") {
			continue;
		}
		Control* ctl =
			new Control (c, fixed_label.empty () ? c->name () : fixed_label, _parent_box->session ());
		_controls.push_back (ctl);
		if (placed) {
			_vbox.pack_start (ctl->box (), true, true);
		}
		// Keeps a show_all on the row from revealing controls the user has hidden. The slider or
		// button inside was shown by its constructor, so showing the box alone is enough.
		ctl->box ().set_no_show_all (true);
		if (limit > 0 && _controls.size () >= limit) {
			break;
		}
	}
}

Gtk::Menu*
ProcessorEntry::build_controls_menu ()
{
	// Null tells attach_controls_menu that there is nothing to offer.
	if (_controls.empty () && !_inline_display) {
		return 0;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	if (_inline_display) {
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (_ ("Inline Display")));
		// Set before the handler is connected; the other way round, building the menu would itself
		// toggle the display. The same holds for the controls' items below.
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
		// The lambda keeps plain pointers to the row and the control, so the item must not be
		// activated once either is deleted.
		item->signal_toggled ().connect ([this, c] () { toggle_control_visibility (c); });
		menu->append (*item);
	}
	menu->show_all ();
	return menu;
}

void
ProcessorEntry::toggle_control_visibility (Control* c)
{
	// Flips the control's own flag and not the item's mark; the two agree because the item was
	// built from visible ().
	c->set_visible (!c->visible ());
	_parent_box->update_gui_object_state (this);
}

void
ProcessorEntry::show_all_controls ()
{
	for (Control* c : _controls) {
		c->set_visible (true);
	}
	// Saved once after the loop, since each save rewrites the nodes of the whole row.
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
	// Without a readable node the display stays as pack_widgets left it, whereas a control without
	// a node falls back to its descriptor.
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
		// This is the widget's own show flag, so a display in a hidden parent still counts as
		// visible.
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
	// A box without a strip has nowhere to keep state, and update_gui_object_state then does
	// nothing.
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
	// add_control_state only appends, so the old "Object" nodes must go first or each save would
	// leave duplicates beside them.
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
	// Built afresh on each call, so the check marks match what is shown now. With no row or
	// several rows selected, or a row with nothing to offer, the item loses its submenu and is
	// greyed out.
	Gtk::Menu* m = sel.size () == 1 ? sel.front ()->build_controls_menu () : 0;
	if (m) {
		item->set_submenu (*m);
		item->set_sensitive (true);
	} else {
		item->unset_submenu ();
		item->set_sensitive (false);
	}
}
