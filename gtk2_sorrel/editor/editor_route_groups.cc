/*
 * Lists the session's route groups, one per row, and carries changes both ways between the rows
 * and the groups. Clicks and name edits call the group's setters; the group's PropertyChanged
 * notice comes back through property_changed, which rewrites the row and shows or hides the lanes
 * of the members. A direct write to the store reaches the group through row_change. Two flags
 * break the loops: _in_property_update while a row is written from its group, _in_rebuild while
 * rows are cleared. The table of flags ties the model columns, getters, setters and headers
 * together, so view column n + 2 belongs to entry n.
 */
#include "editor/editor_route_groups.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "lanes/time_axis_view.h"

using SORREL::RouteGroup;

namespace {

/* the group's flags as the columns show them, in view column order 2..11 */
struct Flag {
	// A pointer to member rather than to a column, so that one constant table serves any instance:
	// it is applied as _columns.*f.col.
	Gtk::TreeModelColumn<bool> EditorRouteGroups::Columns::*col;
	bool (*get) (RouteGroup const&);
	// The last argument is the source of the change; of the setters below, set_hidden is the one
	// that passes it on.
	void (*set) (RouteGroup&, bool, void*);
	char const* header;
	char const* tip;
};

// The order is binding: the constructor appends the columns in it and click_cell finds the entry
// by subtracting 2, so view column 4 is entry 2, shares_gain. The first entry is inverted both
// ways, since the column says visible and the group stores hidden.
Flag const flags[] = {
	{ &EditorRouteGroups::Columns::visible, [] (RouteGroup const& g) { return !g.is_hidden (); },
	  [] (RouteGroup& g, bool y, void* src) { g.set_hidden (!y, src); }, "Visible|V", "Group is visible?" },
	{ &EditorRouteGroups::Columns::enabled, [] (RouteGroup const& g) { return g.is_active (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_active (y); }, "On", "Group is enabled?" },
	{ &EditorRouteGroups::Columns::shares_gain, [] (RouteGroup const& g) { return g.is_gain (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_gain (y); }, "Group|G", "Sharing Gain?" },
	{ &EditorRouteGroups::Columns::relative_gain, [] (RouteGroup const& g) { return g.is_relative (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_relative (y); }, "Relative|Rel", "Relative Gain Changes?" },
	{ &EditorRouteGroups::Columns::shares_mute, [] (RouteGroup const& g) { return g.is_mute (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_mute (y); }, "Mute|M", "Sharing Mute?" },
	{ &EditorRouteGroups::Columns::shares_solo, [] (RouteGroup const& g) { return g.is_solo (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_solo (y); }, "Solo|S", "Sharing Solo?" },
	{ &EditorRouteGroups::Columns::shares_recenable, [] (RouteGroup const& g) { return g.is_recenable (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_recenable (y); }, "Rec", "Sharing Record-enable Status?" },
	{ &EditorRouteGroups::Columns::shares_monitoring, [] (RouteGroup const& g) { return g.is_monitoring (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_monitoring (y); }, "Monitoring|Mon", "Sharing Monitoring Choice?" },
	{ &EditorRouteGroups::Columns::shares_selection, [] (RouteGroup const& g) { return g.is_select (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_select (y); }, "Selection|Sel",
	  "Sharing Selected/Editing Status?" },
	{ &EditorRouteGroups::Columns::shares_route_active, [] (RouteGroup const& g) { return g.is_route_active (); },
	  [] (RouteGroup& g, bool y, void*) { g.set_route_active (y); }, "Active|A", "Sharing Active Status?" },
};

// The column gets an empty title and a label as its header widget, because the tooltip needs a
// widget to sit on.
Gtk::TreeViewColumn*
column_with_header (Gtk::CellRenderer& cell, char const* header, char const* tip)
{
	Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn ("", cell));
	// With offset 0 the part before a bar is context for the translators: without a translation
	// "Visible|V" shows as "V", while "On" has no bar and shows whole.
	Gtk::Label* l = Gtk::manage (new Gtk::Label (g_dpgettext (GETTEXT_PACKAGE, header, 0)));
	l->set_tooltip_text (_ (tip));
	l->show ();
	c->set_widget (*l);
	return c;
}

} // namespace

// The store is created from _columns, so _columns has to stay declared before _model in the class.
EditorRouteGroups::EditorRouteGroups (Editor* e)
	: EditorComponent (e)
	, _model (Gtk::ListStore::create (_columns))
	, _color_dialog (_ ("Color Selection"))
	, _in_property_update (false)
	, _in_rebuild (false)
{
	_view.set_model (_model);

	/* the colour swatch: a cell painted in the group's colour */
	Gtk::CellRendererText* swatch = Gtk::manage (new Gtk::CellRendererText);
	// The blanks only give the cell some width; what is seen is the background, bound to
	// tab_color.
	swatch->property_text () = "    ";
	Gtk::TreeViewColumn* c0 = column_with_header (*swatch, "Col", "Group Tab Color");
	c0->add_attribute (swatch->property_background_gdk (), _columns.tab_color);
	_view.append_column (*c0);

	Gtk::CellRendererText* name = Gtk::manage (new Gtk::CellRendererText);
	name->property_editable () = true;
	// The edit goes to the group, not to the store; the row shows the new name once the group's
	// notice has come back.
	name->signal_edited ().connect ([this] (Glib::ustring const& p, Glib::ustring const& t) { name_edit (p, t); });
	Gtk::TreeViewColumn* c1 = column_with_header (*name, "Name", "Name of Group");
	c1->add_attribute (name->property_text (), _columns.group_name);
	c1->set_expand (true);
	_view.append_column (*c1);

	// The toggles get no toggled handler: button_press_event works out the column and flips the
	// flag through click_cell.
	for (Flag const& f : flags) {
		Gtk::CellRendererToggle* t = Gtk::manage (new Gtk::CellRendererToggle);
		t->property_activatable () = true;
		t->property_radio () = false;
		Gtk::TreeViewColumn* c = column_with_header (*t, f.header, f.tip);
		c->add_attribute (t->property_active (), _columns.*f.col);
		c->set_alignment (0.5);
		_view.append_column (*c);
	}
	// Each column carries its own index, because a click yields a column pointer and click_cell
	// wants a number.
	for (guint i = 0; i < _view.get_columns ().size (); ++i) {
		_view.get_column (i)->set_data ("colnum", GUINT_TO_POINTER (i));
	}

	_view.set_headers_visible (true);
	_view.set_reorderable (false);
	_view.set_rules_hint (true);
	_view.set_name ("EditGroupList");
	_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);

	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_view);

	_add_button.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_remove_button.add (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &EditorRouteGroups::run_new_group_dialog));
	_remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &EditorRouteGroups::remove_selected));
	_button_box.set_homogeneous (true);
	_button_box.pack_start (_add_button, true, true);
	_button_box.pack_start (_remove_button, true, true);

	_page_box.pack_start (_scroller, true, true);
	_page_box.pack_start (_button_box, false, false);

	_color_dialog.get_colorsel ()->set_has_opacity_control (false);
	_color_dialog.get_colorsel ()->set_has_palette (true);

	_model->signal_row_changed ().connect (sigc::mem_fun (*this, &EditorRouteGroups::row_change));
	_model->signal_row_deleted ().connect (sigc::mem_fun (*this, &EditorRouteGroups::row_deleted));
	// Connected ahead of the view's own handler, so returning true keeps a click from it and false
	// lets it select or start an edit.
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorRouteGroups::button_press_event),
						    false);
}

EditorRouteGroups::~EditorRouteGroups () {}

void
EditorRouteGroups::set_session (SORREL::Session* s)
{
	// The base call sets _session, which the lines below read.
	SessionHandlePtr::set_session (s);
	if (_session) {
		Guikit::UI* gui = Guikit::UI::instance ();
		_session->groups ().RouteGroupAdded.connect (
			_session_connections, invalidator (*this), [this] (RouteGroup* g) { add (g); }, gui);
		// A removal and a reordering rebuild the whole list; an added group just gets a row at the
		// end.
		_session->groups ().RouteGroupRemoved.connect (
			_session_connections, invalidator (*this), [this] () { groups_changed (); }, gui);
		_session->groups ().RouteGroupsReordered.connect (
			_session_connections, invalidator (*this), [this] () { groups_changed (); }, gui);
	}
	// Also run without a session, where it leaves the list empty.
	groups_changed ();
}

void
EditorRouteGroups::clear ()
{
	// Keeps row_deleted from taking the vanishing rows for a new order and sending it to the
	// session.
	FlagHolder rebuild (_in_rebuild);
	// The view is detached while the rows go, so it need not follow each removal, and is given the
	// same store again afterwards.
	_view.set_model (Glib::RefPtr<Gtk::ListStore> ());
	_model->clear ();
	_view.set_model (_model);
	_group_connections.drop_connections ();
}

void
EditorRouteGroups::groups_changed ()
{
	{
		// The flag covers the clearing alone; the rows added below delete nothing.
		FlagHolder rebuild (_in_rebuild);
		_model->clear ();
		/* a group that went has no row to be told of any more */
		_group_connections.drop_connections ();
	}
	if (_session) {
		for (RouteGroup* g : _session->groups ().list ()) {
			add (g);
		}
	}
}

// Writes the flags and, where there is one to show, the colour. The name is left to the callers,
// which put a word in place of an empty one.
void
EditorRouteGroups::fill_row (Gtk::TreeModel::Row const& row, RouteGroup* g, bool pick_color)
{
	for (Flag const& f : flags) {
		row[_columns.*f.col] = f.get (*g);
	}
	/* a colour is picked for a group without one only when it is listed:
	 * a group whose colour is taken away keeps its row's until it has one
	 * again (or an older state gives it one) */
	if (pick_color || g->rgba ()) {
		Gdk::Color c;
		SORREL_UI_UTILS::set_color_from_rgba (c, GroupTabs::group_color (g));
		row[_columns.tab_color] = c;
	}
}

void
EditorRouteGroups::add (RouteGroup* g)
{
	if (!g) {
		return;
	}
	Gtk::TreeModel::Row row = *_model->append ();
	// The row has no group pointer yet, so row_change returns early for each of these writes even
	// without the guard.
	fill_row (row, g, true);
	bool const unnamed = g->name ().empty ();
	{
		// From here on the row knows its group. Without the guard row_change would write the
		// placeholder "unnamed" into the group as its real name.
		FlagHolder guard (_in_property_update);
		row[_columns.route_group] = g;
		row[_columns.group_name] = unnamed ? std::string (_ ("unnamed")) : g->name ();
		// The lambda holds a plain pointer, so the connection sits in _group_connections, which
		// groups_changed and clear drop along with the rows.
		g->PropertyChanged.connect (
			_group_connections, invalidator (*this),
			[this, g] (Kiln::PropertyChange) { property_changed (g); }, Guikit::UI::instance ());
		if (unnamed) {
			/* the user names it at once */
			_view.set_cursor (_model->get_path (row), *_view.get_column (1),
					  *_view.get_column (1)->get_first_cell_renderer (), true);
		}
	}
	// The tabs are drawn apart from this list and have to be told of the new group.
	if (EditorGroupTabs* t = _editor->editor_group_tabs ()) {
		t->set_dirty ();
	}
}

// Brings the row up to date first, then the lanes of the group's members. click_cell also calls it
// directly after a colour change.
void
EditorRouteGroups::property_changed (RouteGroup* g)
{
	{
		// Without the guard every cell written here would come back through row_change as an edit
		// by the user.
		FlagHolder guard (_in_property_update);
		for (Gtk::TreeModel::Row row : _model->children ()) {
			if ((RouteGroup*) row[_columns.route_group] == g) {
				/* an unnamed group keeps showing that it is */
				row[_columns.group_name] =
					g->name ().empty () ? std::string (_ ("unnamed")) : g->name ();
				fill_row (row, g, false);
				break;
			}
		}
	}
	// Lanes follow the group's hidden flag on every notice, whichever property changed. They are
	// hidden through the editor but shown through the routes list, if the side panel has one.
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		if (tv->route_group () != g) {
			continue;
		}
		if (g->is_hidden ()) {
			_editor->hide_track_in_display (tv, false);
		} else if (EditorRoutes* r = _editor->side_panel ().routes_list ()) {
			r->show_track_in_display (*tv);
		}
	}
}

// Takes a store write that did not come from the group. Only values that differ from the group's
// are set, so an unchanged cell causes no notice.
void
EditorRouteGroups::row_change (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& i)
{
	if (_in_property_update) {
		return;
	}
	RouteGroup* g = (*i)[_columns.route_group];
	// A row just appended has no group until add fills that column in.
	if (!g) {
		return;
	}
	/* all read first: each write's notice rewrites the row */
	std::string const name = (*i)[_columns.group_name];
	std::vector<bool> values;
	for (Flag const& f : flags) {
		values.push_back ((*i)[_columns.*f.col]);
	}
	Gdk::Color const c = (*i)[_columns.tab_color];
	if (name != g->name ()) {
		g->set_name (name);
	}
	for (size_t n = 0; n < values.size (); ++n) {
		if (flags[n].get (*g) != values[n]) {
			flags[n].set (*g, values[n], this);
		}
	}
	// Compared as packed colours, the form the group tabs store and hand out.
	uint32_t const rgba = SORREL_UI_UTILS::gdk_color_to_rgba (c);
	if (rgba != GroupTabs::group_color (g)) {
		GroupTabs::set_group_color (g, rgba);
	}
}

// Sends the order of the remaining rows to the session. It does nothing during a rebuild or while
// the session is being deleted, when vanishing rows say nothing about the order.
void
EditorRouteGroups::row_deleted (Gtk::TreeModel::Path const&)
{
	if (_in_rebuild || !_session || _session->deletion_in_progress ()) {
		return;
	}
	std::list<RouteGroup*> order;
	for (Gtk::TreeModel::Row const& row : _model->children ()) {
		if (RouteGroup* g = row[_columns.route_group]) {
			order.push_back (g);
		}
	}
	_session->groups ().reorder_route_groups (order);
}

void
EditorRouteGroups::name_edit (std::string const& path, std::string const& new_text)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	RouteGroup* g = i ? (RouteGroup*) (*i)[_columns.route_group] : 0;
	// An edit that leaves the name as it was makes no change in the session.
	if (g && g->name () != new_text) {
		g->set_name (new_text);
	}
}

void
EditorRouteGroups::run_new_group_dialog ()
{
	if (EditorGroupTabs* t = _editor->editor_group_tabs ()) {
		t->run_new_group_dialog (0, false);
	}
}

void
EditorRouteGroups::remove_selected ()
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	std::vector<Gtk::TreeModel::Path> rows = _view.get_selection ()->get_selected_rows ();
	if (rows.empty ()) {
		return;
	}
	// The view selects one row at most, so the first path is the whole selection. The row itself
	// goes when the session reports the removal.
	Gtk::TreeModel::iterator i = _model->get_iter (rows.front ());
	if (RouteGroup* g = i ? (RouteGroup*) (*i)[_columns.route_group] : 0) {
		_session->groups ().remove_route_group (g);
	}
}

// Returns true if the click was used up: for the swatch and the flag columns, but not for the name
// or a row without a group.
bool
EditorRouteGroups::click_cell (Gtk::TreeModel::Path const& path, int col)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	RouteGroup* g = i ? (RouteGroup*) (*i)[_columns.route_group] : 0;
	if (!g) {
		return false;
	}
	if (col == 0) {
		Gdk::Color const c = (*i)[_columns.tab_color];
		// Both colours start from the row's, so the dialog can show old and new side by side.
		_color_dialog.get_colorsel ()->set_previous_color (c);
		_color_dialog.get_colorsel ()->set_current_color (c);
		if (_color_dialog.run () == Gtk::RESPONSE_OK) {
			GroupTabs::set_group_color (g, SORREL_UI_UTILS::gdk_color_to_rgba (
							       _color_dialog.get_colorsel ()->get_current_color ()));
			// Refreshes the row at once from the group's new colour.
			property_changed (g);
			if (EditorGroupTabs* t = _editor->editor_group_tabs ()) {
				t->set_dirty ();
			}
		}
		_color_dialog.hide ();
		return true;
	}
	// With ten flags this accepts columns 2 to 11; column 3 is entry 1, the enabled flag.
	if (col >= 2 && col < 2 + (int) (sizeof (flags) / sizeof (flags[0]))) {
		Flag const& f = flags[col - 2];
		bool const now = (*i)[_columns.*f.col];
		// The row is not written here: the new value arrives by the group's notice.
		f.set (*g, !now, this);
		return true;
	}
	return false;
}

// Sorts a click into context menu, empty space, name and flag cells, in that order. Over empty
// space g is null, and the menu is then asked for without a group.
bool
EditorRouteGroups::button_press_event (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column = 0;
	int cx, cy;
	bool const over = _view.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy);
	Gtk::TreeModel::iterator i = over ? _model->get_iter (path) : Gtk::TreeModel::iterator ();
	RouteGroup* g = i ? (RouteGroup*) (*i)[_columns.route_group] : 0;

	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		if (EditorGroupTabs* t = _editor->editor_group_tabs ()) {
			if (Gtk::Menu* m = t->get_menu (g, false)) {
				m->popup (1, ev->time);
			}
		}
		return true;
	}
	if (!over) {
		_view.get_selection ()->unselect_all ();
		_view.grab_focus ();
		return true;
	}
	int const col = GPOINTER_TO_INT (column->get_data ("colnum"));
	if (col == 1) {
		// A plain click on the name returns false, so the view selects the row or opens the editor
		// itself.
		return Guikit::Keyboard::is_edit_event (ev) && g;
	}
	return click_cell (path, col);
}
