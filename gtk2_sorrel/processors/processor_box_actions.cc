/* The processor box's command surface: the actions of the group
 * "ProcessorMenu", shared by every box and applied to the box the pointer
 * last entered, and the context menu, the menu definition's popup, whose
 * sensitivity follows the box's selection and clipboard each time it
 * opens. */
#include "processors/processor_box.h"

#include <gtkmm/checkmenuitem.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "kiln/xml++.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/track.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "processors/plugin_ui_window.h"
#include "strip/processor_selection.h"

// Registers one static set of menu and key actions for processor boxes and drives the context menu
// built on them. The rb_ callbacks are static, so they find their target through
// _current_processor_box when the action fires and do nothing while it is null. Because the
// actions are shared, show_processor_menu recomputes sensitivities and submenus for its own box
// before each popup. Opening the menu also sets _insert_position, which the commands that add
// processors read later. Refreshing the disk I/O toggles raises _ignore_disk_io_change, so that it
// does not come back as a user's choice.
Guikit::Bindings* ProcessorBox::bindings = 0;
Glib::RefPtr<Gtk::ActionGroup> ProcessorBox::processor_box_actions;
Glib::RefPtr<Gtk::Action> ProcessorBox::cut_action;
Glib::RefPtr<Gtk::Action> ProcessorBox::copy_action;
Glib::RefPtr<Gtk::Action> ProcessorBox::delete_action;
Glib::RefPtr<Gtk::Action> ProcessorBox::backspace_action;
Glib::RefPtr<Gtk::Action> ProcessorBox::paste_action;
Glib::RefPtr<Gtk::Action> ProcessorBox::disk_io_action;
bool ProcessorBox::_ignore_disk_io_change = false;

using boost::shared_ptr;
using SORREL::PluginInsert;

void
ProcessorBox::load_bindings ()
{
	bindings = Guikit::Bindings::get_bindings ("Processor Box");
}

// The group pointer doubles as the mark that registration is done, so a second call returns at
// once. Running the body twice would push the same commands into the shared sensitivity lists
// again. Bindings are loaded first because the action group is created from them.
void
ProcessorBox::register_actions ()
{
	if (processor_box_actions) {
		return;
	}
	load_bindings ();
	processor_box_actions = ActionManager::create_action_group (bindings, "ProcessorMenu");
	Glib::RefPtr<Gtk::ActionGroup> const g = processor_box_actions;
	using ActionManager::register_action;

	cut_action = register_action (g, "cut", _ ("Cut"), sigc::ptr_fun (&ProcessorBox::rb_cut));
	copy_action = register_action (g, "copy", _ ("Copy"), sigc::ptr_fun (&ProcessorBox::rb_copy));
	delete_action = register_action (g, "delete", _ ("Delete"), sigc::ptr_fun (&ProcessorBox::rb_delete));
	/* a second key for the same command */
	backspace_action = register_action (g, "backspace", _ ("Delete"), sigc::ptr_fun (&ProcessorBox::rb_delete));
	for (Glib::RefPtr<Gtk::Action> const& a : { cut_action, copy_action, delete_action, backspace_action }) {
		ActionManager::plugin_selection_sensitive_actions.push_back (a);
	}
	paste_action = register_action (g, "paste", _ ("Paste"), sigc::ptr_fun (&ProcessorBox::rb_paste));
	register_action (g, "selectall", _ ("Select All"), sigc::ptr_fun (&ProcessorBox::rb_select_all));
	register_action (g, "deselectall", _ ("Deselect All"), sigc::ptr_fun (&ProcessorBox::rb_deselect_all));
	register_action (g, "activate_all", _ ("Activate All"), sigc::ptr_fun (&ProcessorBox::rb_activate_all));
	register_action (g, "deactivate_all", _ ("Deactivate All"), sigc::ptr_fun (&ProcessorBox::rb_deactivate_all));
	register_action (g, "ab_plugins", _ ("A/B Plugins"), sigc::ptr_fun (&ProcessorBox::rb_ab_plugins));
	register_action (g, "manage-pins", _ ("Pin Connections..."), sigc::ptr_fun (&ProcessorBox::rb_manage_pins));
	register_action (g, "edit", _ ("Edit..."), sigc::ptr_fun (&ProcessorBox::rb_edit));
	register_action (g, "edit-generic", _ ("Edit with generic controls..."),
			 sigc::ptr_fun (&ProcessorBox::rb_edit_generic));
	/* a submenu, filled for the selected row when the menu opens */
	register_action (g, "controls", _ ("Controls"));
	register_action (g, "send_options", _ ("Send Options"));
	disk_io_action = register_action (g, "disk-io-menu", _ ("Disk I/O ..."));
	struct DiskIO {
		char const* name;
		char const* label;
		int point;
	} const disk_io[] = {
		{ "disk-io-prefader", _ ("Pre-Fader"), SORREL::DiskIOPreFader },
		{ "disk-io-postfader", _ ("Post-Fader"), SORREL::DiskIOPostFader },
		{ "disk-io-custom", _ ("Custom"), SORREL::DiskIOCustom },
	};
	// Each toggle gets its own point bound in by value, so the callback does not depend on this
	// local table after the function returns.
	for (DiskIO const& d : disk_io) {
		ActionManager::register_toggle_action (
			g, d.name, d.label,
			sigc::bind (sigc::ptr_fun (&ProcessorBox::rb_set_disk_io_position), d.point));
	}
	register_new_actions (g);
}

Gtk::Menu*
ProcessorBox::build_processor_menu ()
{
	Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	if (m) {
		m->set_name ("SorrelContextMenu");
	}
	return m;
}

void
ProcessorBox::show_processor_menu (guint32 time)
{
	// The menu is fetched at the first opening and kept, so this box connects its unmap handler
	// once rather than at each opening.
	if (!_context_menu) {
		if (!(_context_menu = build_processor_menu ())) {
			return;
		}
		_context_menu->signal_unmap ().connect (sigc::mem_fun (*this, &ProcessorBox::processor_menu_unmapped),
							true);
	}

	SORREL::ProcessorList selected;
	get_selected_processors (selected);
	bool const stub = stub_processor_selected ();
	// With a stub selected usable is false: cut and copy go grey, while delete and backspace stay
	// on through the separate stub test.
	bool const usable = !selected.empty () && !stub;
	XMLNode const* clip = _processor_clipboard.processors ();
	// paste_action is registered after cut, copy, delete and backspace, so finding it set means
	// the other four are set too.
	if (paste_action) {
		paste_action->set_sensitive (clip && !clip->children ().empty ());
		cut_action->set_sensitive (usable && can_cut ());
		copy_action->set_sensitive (usable);
		delete_action->set_sensitive (usable || stub);
		backspace_action->set_sensitive (usable || stub);
	}
	for (char const* name : { "edit", "edit-generic" }) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("ProcessorMenu", name, false)) {
			a->set_sensitive (one_processor_can_be_edited ());
		}
	}
	/* both want exactly one plug-in insert */
	shared_ptr<PluginInsert> single;
	if (selected.size () == 1) {
		single = boost::dynamic_pointer_cast<PluginInsert> (selected.front ());
	}
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("ProcessorMenu", "manage-pins", false)) {
		a->set_sensitive ((bool) single);
	}
	// This replaces the value the loop above gave "edit", so the loop's result lasts only for
	// "edit-generic". With no processor or several selected, single is null and the item is off.
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("ProcessorMenu", "edit", false)) {
		a->set_sensitive (single && PluginUIWindow::has_own_editor (*single));
	}

	attach_controls_menu ();
	attach_send_options_menu ();
	update_disk_io_items ();

	update_new_menu_items ();

	_context_menu->popup (1, time);

	/* where a pasted processor goes, shown while the menu is up */
	int x, y;
	_display.get_pointer (x, y);
	// The position is meant to outlast the placeholder: processor_menu_unmapped takes the mark
	// away but does not reset _insert_position itself, so a command chosen from the menu can still
	// insert here.
	_insert_position = _display.place_placeholder_at_y (y);
}

void
ProcessorBox::processor_menu_unmapped ()
{
	_display.remove_placeholder ();
	/* the keys work whatever the last menu showed */
	ActionManager::set_sensitive (ActionManager::plugin_selection_sensitive_actions, true);
}

void
ProcessorBox::rb_cut ()
{
	if (_current_processor_box) {
		_current_processor_box->processor_operation (OperationCut);
	}
}

void
ProcessorBox::rb_copy ()
{
	if (_current_processor_box) {
		_current_processor_box->processor_operation (OperationCopy);
	}
}

void
ProcessorBox::rb_delete ()
{
	if (_current_processor_box) {
		_current_processor_box->processor_operation (OperationDelete);
	}
}

void
ProcessorBox::rb_paste ()
{
	if (_current_processor_box) {
		_current_processor_box->processor_operation (OperationPaste);
	}
}

void
ProcessorBox::rb_select_all ()
{
	if (_current_processor_box) {
		_current_processor_box->processor_operation (OperationSelectAll);
	}
}

void
ProcessorBox::rb_deselect_all ()
{
	if (_current_processor_box) {
		_current_processor_box->deselect_all_processors ();
	}
}

void
ProcessorBox::rb_activate_all ()
{
	// Goes straight to the route instead of through processor_operation, so the box's route has to
	// be checked here as well.
	if (_current_processor_box && _current_processor_box->_route) {
		_current_processor_box->_route->all_visible_processors_active (true);
	}
}

void
ProcessorBox::rb_deactivate_all ()
{
	if (_current_processor_box && _current_processor_box->_route) {
		_current_processor_box->_route->all_visible_processors_active (false);
	}
}

void
ProcessorBox::rb_ab_plugins ()
{
	if (_current_processor_box) {
		_current_processor_box->processor_operation (OperationAB);
	}
}

void
ProcessorBox::attach_send_options_menu ()
{
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ProcessorMenu/send_options"));
	if (!item) {
		return;
	}
	std::list<ProcessorEntry*> const sel = _display.selection ();
	Gtk::Menu* m = 0;
	// The entry returns null unless its processor is an internal send, so the item is live only
	// for a single selected send on a route other than the monitor.
	if (sel.size () == 1 && _route && !_route->is_monitor ()) {
		m = sel.front ()->build_send_options_menu ();
	}
	if (m) {
		item->set_submenu (*m);
		item->set_sensitive (true);
	} else {
		item->unset_submenu ();
		item->set_sensitive (false);
	}
}

void
ProcessorBox::update_disk_io_items ()
{
	if (!disk_io_action) {
		return;
	}
	// The cast yields null both for a missing route and for a route that is not a track, so one
	// test covers both.
	boost::shared_ptr<SORREL::Track> const t = boost::dynamic_pointer_cast<SORREL::Track> (_route);
	if (!t) {
		disk_io_action->set_sensitive (false);
		return;
	}
	disk_io_action->set_sensitive (true);
	bool const was = _ignore_disk_io_change;
	// Changing a toggle action's state emits its signal, which would land in
	// rb_set_disk_io_position and write a point to the track while the menu is merely being
	// refreshed. For a post-fader track the loop sets the three items to false, true, false. The
	// flag's earlier value is put back afterwards.
	_ignore_disk_io_change = true;
	struct Item {
		char const* name;
		SORREL::DiskIOPoint point;
	} const items[] = {
		{ "disk-io-prefader", SORREL::DiskIOPreFader },
		{ "disk-io-postfader", SORREL::DiskIOPostFader },
		{ "disk-io-custom", SORREL::DiskIOCustom },
	};
	for (Item const& i : items) {
		ActionManager::get_toggle_action ("ProcessorMenu", i.name)->set_active (t->disk_io_point () == i.point);
	}
	_ignore_disk_io_change = was;
}

void
ProcessorBox::set_disk_io_position (int point)
{
	if (boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (_route)) {
		t->set_disk_io_point ((SORREL::DiskIOPoint) point);
	}
}

// Runs when a toggle goes off as well as on: the bound point is what counts, not the toggle's
// state. Choosing the item that is already checked therefore sets the same point again, and the
// check marks are put right at the next opening.
void
ProcessorBox::rb_set_disk_io_position (int point)
{
	if (_current_processor_box && !_ignore_disk_io_change) {
		_current_processor_box->set_disk_io_position (point);
	}
}

Gtk::Menu*
ProcessorEntry::build_send_options_menu ()
{
	boost::shared_ptr<SORREL::InternalSend> const send =
		boost::dynamic_pointer_cast<SORREL::InternalSend> (_processor);
	if (!send) {
		return 0;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	menu->set_name ("SorrelContextMenu");
	Gtk::CheckMenuItem* c = Gtk::manage (new Gtk::CheckMenuItem (_ ("Allow Feedback Loop")));
	// The state is set before the handler is connected; the other way round, checking the item
	// here would call toggle_allow_feedback and flip the send.
	c->set_active (send->allow_feedback ());
	c->signal_activate ().connect (sigc::mem_fun (*this, &ProcessorEntry::toggle_allow_feedback));
	menu->append (*c);
	menu->show_all ();
	return menu;
}

void
ProcessorEntry::toggle_allow_feedback ()
{
	if (boost::shared_ptr<SORREL::InternalSend> s =
		    boost::dynamic_pointer_cast<SORREL::InternalSend> (_processor)) {
		// Flips the send's own present value rather than copying the check mark.
		s->set_allow_feedback (!s->allow_feedback ());
	}
}
