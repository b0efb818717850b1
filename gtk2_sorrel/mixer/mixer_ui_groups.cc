/* The mixer's route group list: a row per group of the session, in the
 * session's order, with its "Show" tick and its name, both edited in
 * place and written straight to the engine group; a drag reorders the
 * session's groups. The list follows the session's group notices and
 * each group's property changes; its context menu is the group tabs'. */
#include <algorithm>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/menu.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "mixer/mixer_group_tabs.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

namespace {

/* a new group without a name shows one, so that the user names it */
std::string
row_text (RouteGroup const& g)
{
	// The placeholder is for display; the group's own name stays empty here.
	return g.name ().empty () ? std::string (_ ("unnamed")) : g.name ();
}

} // namespace

void
Mixer_UI::setup_group_display ()
{
	group_model = Gtk::ListStore::create (group_columns);
	group_display.set_model (group_model);

	Gtk::CellRendererToggle* show = Gtk::manage (new Gtk::CellRendererToggle);
	// No toggled handler is connected: group_display_button_press flips the value in the model
	// itself.
	show->property_activatable () = true;
	show->property_radio () = false;
	Gtk::TreeViewColumn* c0 = Gtk::manage (new Gtk::TreeViewColumn (_ ("Show"), *show));
	c0->add_attribute (show->property_active (), group_columns.visible);
	c0->set_expand (false);
	group_display.append_column (*c0);

	Gtk::CellRendererText* name = Gtk::manage (new Gtk::CellRendererText);
	name->property_editable () = true;
	name->signal_edited ().connect (sigc::mem_fun (*this, &Mixer_UI::route_group_name_edit));
	Gtk::TreeViewColumn* c1 = Gtk::manage (new Gtk::TreeViewColumn (_ ("Group"), *name));
	c1->add_attribute (name->property_text (), group_columns.text);
	c1->set_expand (true);
	c1->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	group_display.append_column (*c1);

	// The click handler tells the columns apart by this number and not by their position or title,
	// so a new column needs a number of its own and a case there.
	c0->set_data ("colnum", GUINT_TO_POINTER (0));
	c1->set_data ("colnum", GUINT_TO_POINTER (1));

	group_display.set_name ("EditGroupList");
	group_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	// GTK's own reordering moves a row by inserting a copy and deleting the original;
	// route_group_row_deleted relies on that sequence.
	group_display.set_reorderable (true);
	group_display.set_headers_visible (true);
	group_display.set_rules_hint (true);
	group_display.set_can_focus (false);

	group_model->signal_row_changed ().connect (sigc::mem_fun (*this, &Mixer_UI::route_group_row_change));
	group_model->signal_row_deleted ().connect (sigc::mem_fun (*this, &Mixer_UI::route_group_row_deleted));
	group_display.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &Mixer_UI::group_display_button_press), false);
}

// Needs a session, as _session is used unchecked. An added group gets one new row, while a removal
// or a reordering rebuilds the whole list.
void
Mixer_UI::connect_route_groups ()
{
	Guikit::UI* gui = Guikit::UI::instance ();
	_session->groups ().RouteGroupAdded.connect (
		_session_connections, invalidator (*this), [this] (RouteGroup* g) { add_route_group (g); }, gui);
	_session->groups ().RouteGroupRemoved.connect (
		_session_connections, invalidator (*this), [this] () { route_groups_changed (); }, gui);
	_session->groups ().RouteGroupsReordered.connect (
		_session_connections, invalidator (*this), [this] () { route_groups_changed (); }, gui);
}

void
Mixer_UI::clear_route_groups ()
{
	// Clearing the model reports each row as deleted. Without the flag route_group_row_deleted
	// would take that for a drag and hand the session an ever shorter order.
	FlagHolder refill (in_group_refill);
	group_model->clear ();
	_group_connections.drop_connections ();
}

void
Mixer_UI::route_groups_changed ()
{
	FlagHolder refill (in_group_refill);
	group_model->clear ();
	/* a group that went has no row to be told of any more */
	_group_connections.drop_connections ();
	std::list<RouteGroup*> const groups = _session ? _session->groups ().list () : std::list<RouteGroup*> ();
	for (RouteGroup* g : groups) {
		add_route_group (g);
	}
	group_tabs->set_dirty ();
}

void
Mixer_UI::add_route_group (RouteGroup* group)
{
	if (!group) {
		return;
	}
	// Each column written below reports a row change. For a group "Drums", the row would have its
	// group but still an empty text after the second write, and route_group_row_change would
	// rename the group to nothing.
	FlagHolder guard (in_group_row_change);

	Gtk::TreeModel::Row row = *group_model->append ();
	row[group_columns.visible] = !group->is_hidden ();
	row[group_columns.group] = group;
	bool const unnamed = group->name ().empty ();
	row[group_columns.text] = row_text (*group);

	// Kept in _group_connections and not in the session's, so that a rebuild of the list can drop
	// these alone. The handler holds the bare group pointer, so the connection must go when the
	// group does.
	group->PropertyChanged.connect (
		_group_connections, invalidator (*this),
		[this, group] (Kiln::PropertyChange const& what) { route_group_property_changed (group, what); },
		Guikit::UI::instance ());

	if (unnamed) {
		/* the user names it at once */
		Gtk::TreeModel::Path path = group_model->get_path (row);
		// The last argument starts editing in the name column; the text typed there arrives in
		// route_group_name_edit.
		group_display.set_cursor (path, *group_display.get_column (1),
					  *group_display.get_column (1)->get_first_cell_renderer (), true);
	}
	group_tabs->set_dirty ();
}

// Carries edits of the row over to the engine group. Rows written by this class itself are kept
// out by in_group_row_change, and a row without a group is ignored.
void
Mixer_UI::route_group_row_change (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& iter)
{
	if (in_group_row_change) {
		return;
	}
	RouteGroup* group = (*iter)[group_columns.group];
	if (!group) {
		return;
	}
	/* both read first: the rename's notice may rewrite the row */
	std::string const text = (*iter)[group_columns.text];
	bool const hidden = !(*iter)[group_columns.visible];
	// Only real differences are passed on, so a row change that alters neither value causes no new
	// notice from the group.
	if (text != group->name ()) {
		group->set_name (text);
	}
	if (hidden != group->is_hidden ()) {
		group->set_hidden (hidden, this);
	}
}

// Writes the group and not the row; the row gets the new text when route_group_property_changed
// answers the group's notice.
void
Mixer_UI::route_group_name_edit (Glib::ustring const& path, Glib::ustring const& text)
{
	Gtk::TreeModel::iterator iter = group_model->get_iter (path);
	if (!iter) {
		return;
	}
	RouteGroup* group = (*iter)[group_columns.group];
	if (group && group->name () != text) {
		group->set_name (text);
	}
}

void
Mixer_UI::route_group_row_deleted (Gtk::TreeModel::Path const&)
{
	if (in_group_refill || !_session) {
		return;
	}
	/* a drag puts the row at its new place and then deletes the old one */
	std::list<RouteGroup*> order;
	// Only now is each group listed once. Dragging C to the front of A, B, C gives C, A, B, C
	// after the insertion and C, A, B after the deletion, and this last order goes to the session.
	for (Gtk::TreeModel::Row const& row : group_model->children ()) {
		if (RouteGroup* g = row[group_columns.group]) {
			order.push_back (g);
		}
	}
	_session->groups ().reorder_route_groups (order);
}

void
Mixer_UI::route_group_property_changed (RouteGroup* group, Kiln::PropertyChange const& what)
{
	if (in_group_row_change) {
		return;
	}
	for (MixerStrip* ms : strips) {
		if (ms->route_group () == group) {
			ms->route_group_changed ();
		}
	}
	{
		// Without the guard a rename from elsewhere would undo itself: when "Drums" becomes "Kit",
		// writing the first column reports a row change while the text still says "Drums", and
		// route_group_row_change would set the old name again.
		FlagHolder guard (in_group_row_change);
		for (Gtk::TreeModel::Row row : group_model->children ()) {
			if ((RouteGroup*) row[group_columns.group] == group) {
				row[group_columns.visible] = !group->is_hidden ();
				/* the name as it is: only a new row offers a placeholder */
				row[group_columns.text] = group->name ();
				break;
			}
		}
	}
	if (what.contains (Properties::name)) {
		group_tabs->set_dirty ();
	}
	/* on every change of the group, not only of its hidden flag */
	bool const hidden = group->is_hidden ();
	for (MixerStrip* ms : strips) {
		if (ms->route_group () == group) {
			if (hidden) {
				hide_strip (ms);
			} else {
				show_strip (ms);
			}
		}
	}
}

bool
Mixer_UI::group_display_button_press (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column;
	int cellx, celly;
	// A click below the last row has no path. It opens the menu without a group on the right
	// button and is swallowed in any case.
	if (!group_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cellx, celly)) {
		if (ev->button == 3) {
			popup_route_group_menu (0, 3, ev->time);
		}
		return true;
	}
	Gtk::TreeModel::iterator iter = group_model->get_iter (path);
	if (!iter) {
		return false;
	}
	RouteGroup* group = (*iter)[group_columns.group];
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		popup_route_group_menu (group, 1, ev->time);
		return true;
	}
	switch (GPOINTER_TO_UINT (column->get_data ("colnum"))) {
	// Flipping the model value is enough: the row change it reports makes route_group_row_change
	// set the group's hidden flag, and the group's notice then shows or hides the strips.
	case 0:
		(*iter)[group_columns.visible] = !(*iter)[group_columns.visible];
		group_display.queue_draw ();
		return true;
	case 1:
		if (Guikit::Keyboard::is_edit_event (ev) && group) {
			group_display.queue_draw ();
			return true;
		}
		return false;
	default:
		return false;
	}
}

void
Mixer_UI::popup_route_group_menu (RouteGroup* group, guint button, guint32 time)
{
	/* the same menu as the group tabs', with the new-group items first */
	if (Gtk::Menu* m = group_tabs->get_menu (group, false)) {
		m->popup (button, time);
	}
}

void
Mixer_UI::new_route_group ()
{
	group_tabs->run_new_group_dialog (0, false);
}

// Leaves the row in place; the RouteGroupRemoved handler rebuilds the list once the session has
// dropped the group. Without exactly one selected row nothing happens.
void
Mixer_UI::remove_selected_route_group ()
{
	if (!_session) {
		return;
	}
	std::vector<Gtk::TreeModel::Path> rows = group_display.get_selection ()->get_selected_rows ();
	if (rows.size () != 1) {
		return;
	}
	Gtk::TreeModel::iterator iter = group_model->get_iter (rows.front ());
	if (RouteGroup* g = iter ? (RouteGroup*) (*iter)[group_columns.group] : 0) {
		_session->groups ().remove_route_group (g);
	}
}

// Goes over the session's groups and not the rows, and leaves the switching itself to the group
// tabs, as disable_all_route_groups does.
void
Mixer_UI::activate_all_route_groups ()
{
	if (_session) {
		for (RouteGroup* g : _session->groups ().list ()) {
			set_route_group_activation (g, true);
		}
	}
}

void
Mixer_UI::disable_all_route_groups ()
{
	if (_session) {
		for (RouteGroup* g : _session->groups ().list ()) {
			set_route_group_activation (g, false);
		}
	}
}

void
Mixer_UI::set_route_group_activation (RouteGroup* g, bool yn)
{
	group_tabs->set_activation (g, yn);
}
