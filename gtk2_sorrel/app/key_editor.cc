/*
 * Shows each set of key bindings as a tree of groups and actions, and lets the user bind, unbind,
 * search, reset and print them. Every tab stacks a filter and a sorter on its own tree store; the
 * view works on the sorter, so edits find the matching store row by action path before changing
 * it. A key press is only remembered, and the release that follows does the binding. The search
 * string and sort order live in the window and are shared by the tabs, which pick them up again
 * when mapped.
 */
#include "app/key_editor.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/accelmap.h>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/open_uri.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_keyboard.h"
#include "config/utils.h"

#include <gdk/gdkkeysyms.h>

using Guikit::Bindings;
using Guikit::KeyboardKey;

Kiln::Signal0<void> KeyEditor::UpdateBindings;

namespace {

std::string
lower (std::string const& s)
{
	// The cast matters: tolower is undefined for negative values, which a plain char can hold for
	// non-ASCII bytes.
	std::string r = s;
	for (char& c : r) {
		c = (char) tolower ((unsigned char) c);
	}
	return r;
}

bool
ends_with_menu (std::string const& s)
{
	// The length test comes first because size () - 4 would wrap around on shorter strings.
	// "ZoomMenu" matches, "MENU" does not.
	return s.size () >= 4 &&
	       (s.compare (s.size () - 4, 4, "Menu") == 0 || s.compare (s.size () - 4, 4, "menu") == 0);
}

// Keys that only modify others. key_press_event ignores them, so that holding Control and pressing
// S remembers S.
bool
is_modifier_key (guint keyval)
{
	switch (keyval) {
	case GDK_Shift_L:
	case GDK_Shift_R:
	case GDK_Control_L:
	case GDK_Control_R:
	case GDK_Alt_L:
	case GDK_Alt_R:
	case GDK_Meta_L:
	case GDK_Meta_R:
	case GDK_Super_L:
	case GDK_Super_R:
	case GDK_Hyper_L:
	case GDK_Hyper_R:
	case GDK_Caps_Lock:
	case GDK_ISO_Level3_Shift:
	case GDK_Mode_switch:
		return true;
	default:
		return false;
	}
}

} // namespace

KeyEditor::KeyEditor ()
	: SorrelWindow (_ ("Keyboard Shortcuts"))
	, vpacker (false, 4)
	, unbind_button (_ ("Remove shortcut"))
	, unbind_box (Gtk::BUTTONBOX_END)
	, filter_entry (_ ("Search..."), true)
	, sort_column (0)
	, sort_type (Gtk::SORT_ASCENDING)
{
	// Connected to run after the default handler, so current_tab () already gives the new page in
	// page_change.
	notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &KeyEditor::page_change), true);
	vpacker.pack_start (notebook, true, true);

	if (Glib::RefPtr<Gdk::Pixbuf> icon = SORREL_UI_UTILS::get_icon ("search")) {
		filter_entry.set_icon_from_pixbuf (icon);
	}
	filter_entry.set_icon_tooltip_text (_ ("Click to reset search string"));
	filter_entry.signal_search_string_updated ().connect (sigc::mem_fun (*this, &KeyEditor::search_string_updated));
	vpacker.pack_start (filter_entry, false, false);

	Gtk::Label* hint =
		Gtk::manage (new Gtk::Label (_ ("To remove a shortcut, select an action then press this: ")));
	hint->show ();
	unbind_box.pack_start (*hint, false, true);
	unbind_box.pack_start (unbind_button, false, false);
	unbind_button.signal_clicked ().connect (sigc::mem_fun (*this, &KeyEditor::unbind));
	vpacker.pack_start (unbind_box, false, false);
	unbind_box.show ();
	unbind_button.show ();

	vpacker.pack_start (separator, false, false, 5);

	reset_label.set_markup (string_compose ("  <span size=\"large\" weight=\"bold\">%1</span>  ",
						_ ("Reset Bindings to Defaults")));
	reset_button.add (reset_label);
	reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &KeyEditor::reset));
	print_label.set_markup (string_compose ("  <span size=\"large\" weight=\"bold\">%1</span>  ",
						_ ("Print Bindings (to your web browser)")));
	print_button.add (print_label);
	print_button.signal_clicked ().connect (sigc::mem_fun (*this, &KeyEditor::print));
	reset_box.pack_start (reset_button, true, false);
	reset_box.pack_start (print_button, true, false);
	vpacker.pack_start (reset_box, false, false);

	add (vpacker);
	vpacker.show_all ();
	// Stays insensitive until an action with a shortcut is selected or bound.
	unbind_button.set_sensitive (false);

	// The scoped connection is a member, so the lambda's captured this is not called once the
	// window is gone.
	UpdateBindings.connect_same_thread (UpdateBindingsConnection, [this] () { refresh (); });
}

KeyEditor::~KeyEditor ()
{
	// tabs_ owns the tabs, including those whose page was taken out by remove_tab.
	for (Tab* t : tabs_) {
		delete t;
	}
}

void
KeyEditor::add_tab (std::string const& name, Bindings& bindings)
{
	Tab* t = new Tab (*this, name, &bindings);
	// populate returns the number of groups, so a set with no action to show gets no tab.
	if (t->populate () == 0) {
		delete t;
		return;
	}
	tabs_.push_back (t);
	t->show_all ();
	notebook.append_page (*t, name);
}

void
KeyEditor::remove_tab (std::string const& name)
{
	for (Tab* t : tabs_) {
		if (t->name == name) {
			// Only the page goes: the Tab stays in tabs_, is still refreshed, and is deleted with
			// the window.
			notebook.remove_page (*t);
			return;
		}
	}
}

KeyEditor::Tab*
KeyEditor::current_tab ()
{
	// Null when the notebook has no pages, so callers test the result.
	return dynamic_cast<Tab*> (notebook.get_nth_page (notebook.get_current_page ()));
}

void
KeyEditor::unbind ()
{
	if (Tab* t = current_tab ()) {
		t->unbind ();
	}
}

void
KeyEditor::page_change (GtkNotebookPage*, guint)
{
	if (Tab* t = current_tab ()) {
		t->view.get_selection ()->unselect_all ();
	}
	unbind_button.set_sensitive (false);
}

void
KeyEditor::search_string_updated (std::string const& filter)
{
	// Stored in lower case because visible_func compares it with lowered text. Only the tab on
	// show is refiltered here; the others follow in tab_mapped.
	filter_string = lower (filter);
	if (Tab* t = current_tab ()) {
		t->filter->refilter ();
	}
}

void
KeyEditor::refresh ()
{
	for (Tab* t : tabs_) {
		// The selection is dropped first, as populate clears the store and rebuilds the rows.
		t->view.get_selection ()->unselect_all ();
		t->populate ();
	}
}

void
KeyEditor::reset ()
{
	if (SorrelKeyboard* k = dynamic_cast<SorrelKeyboard*> (Guikit::Keyboard::the_keyboard ())) {
		k->reset_bindings ();
	}
	refresh ();
}

void
KeyEditor::print () const
{
	const std::string html = Bindings::save_all_bindings_as_html ();
	if (html.empty ()) {
		return;
	}
	std::string file_name = Glib::build_filename (Glib::get_tmp_dir (), "skprintXXXXXX.html");
	// Replaces the XXXXXX in place, so file_name holds the real name afterwards. Mode 0600 keeps
	// the file to its owner. On success the file is left in the temporary folder for the browser
	// to open.
	const int fd = g_mkstemp_full (&file_name[0], O_RDWR, 0600);
	if (fd < 0) {
		Kiln::error << string_compose (_ ("Could not open temporary file to print bindings (%1)"),
					       g_strerror (errno))
			    << endmsg;
		return;
	}
	try {
		Glib::file_set_contents (file_name, html);
	} catch (Glib::Error const& e) {
		::close (fd);
		// A failed write leaves neither the descriptor open nor the file behind.
		g_unlink (file_name.c_str ());
		Kiln::error << string_compose (_ ("Could not save bindings to file (%1)"), e.what ()) << endmsg;
		return;
	}
	::close (fd);
	Kiln::open_uri (string_compose ("file:///%1", file_name));
}

/* ---- one set's tab ---- */

KeyEditor::Tab::Tab (KeyEditor& ke, std::string const& str, Bindings* b)
	: Gtk::VBox (false, 6)
	, owner (ke)
	, name (str)
	, bindings (b)
	, last_keyval (0)
{
	set_border_width (12);
	model = Gtk::TreeStore::create (columns);
	// The layers are store, filter, sorter. Iterators from the view belong to the sorter and must
	// not be used to write to the store.
	filter = Gtk::TreeModelFilter::create (model);
	filter->set_visible_func (sigc::mem_fun (*this, &Tab::visible_func));
	sorted_filter = Gtk::TreeModelSort::create (filter);

	view.set_model (sorted_filter);
	view.append_column (_ ("Action"), columns.name);
	view.append_column (_ ("Shortcut"), columns.binding);
	view.set_headers_visible (true);
	view.set_headers_clickable (true);
	view.get_column (0)->set_sort_column (columns.name);
	view.get_column (1)->set_sort_column (columns.binding);
	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	view.set_reorderable (false);
	view.set_size_request (500, 300);
	view.set_enable_search (false);
	view.set_rules_hint (true);
	view.set_name ("KeyEditorTree");

	view.signal_cursor_changed ().connect (sigc::mem_fun (*this, &Tab::action_selected));
	// Connected ahead of the default handler, so that returning true keeps the tree view from
	// acting on the key itself.
	view.signal_key_press_event ().connect (sigc::mem_fun (*this, &Tab::key_press_event), false);
	view.signal_key_release_event ().connect (sigc::mem_fun (*this, &Tab::key_release_event), false);

	scroller.add (view);
	scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	pack_start (scroller);

	populate ();
	model->set_sort_column (owner.sort_column, owner.sort_type);
	model->signal_sort_column_changed ().connect (sigc::mem_fun (*this, &Tab::sort_column_changed));
	signal_map ().connect (sigc::mem_fun (*this, &Tab::tab_mapped));
}

// Rebuilds the store from the binding set and returns the number of group rows. Paths have a
// leading part, a group and an action: "x/Editor/undo" becomes the row "Editor/undo" under
// "Editor". Paths with fewer than three parts and menu entries are skipped, and a group row is
// created only when its first action is kept.
unsigned
KeyEditor::Tab::populate ()
{
	std::vector<std::string> paths, labels, tooltips, keys;
	std::vector<Glib::RefPtr<Gtk::Action>> actions;
	bindings->get_all_actions (paths, labels, tooltips, keys, actions);
	model->clear ();

	std::map<std::string, Gtk::TreeModel::iterator> groups;
	unsigned group_rows = 0;
	for (size_t i = 0; i < paths.size (); ++i) {
		std::vector<std::string> parts;
		size_t start = 0;
		for (;;) {
			size_t slash = paths[i].find ('/', start);
			// The last part has no slash after it, so npos is passed as the length to take the
			// rest of the string.
			parts.push_back (paths[i].substr (start, slash == std::string::npos ? slash : slash - start));
			if (slash == std::string::npos) {
				break;
			}
			start = slash + 1;
		}
		if (parts.size () < 3) {
			continue;
		}
		const std::string& group = parts[1];
		const std::string& action = parts[2];
		if (action.empty () || ends_with_menu (action) || ends_with_menu (group) || group == _ ("RegionList")) {
			continue;
		}

		auto g = groups.find (group);
		if (g == groups.end ()) {
			// Group rows are not bindable and have an empty path. Their iterators can be kept in
			// the map while rows are added, because a tree store's iterators stay valid.
			Gtk::TreeModel::iterator row = model->append ();
			(*row)[columns.name] = group;
			(*row)[columns.bindable] = false;
			(*row)[columns.action] = actions[i];
			g = groups.insert (std::make_pair (group, row)).first;
			++group_rows;
		}
		Gtk::TreeModel::Row row = *(model->append (g->second->children ()));
		row[columns.name] = labels[i].empty () ? tooltips[i] : labels[i];
		row[columns.path] = string_compose ("%1/%2", group, action);
		row[columns.bindable] = true;
		// An unbound action gets an empty string, which action_selected relies on to tell whether
		// there is anything to remove.
		row[columns.binding] = keys[i] == ActionManager::unbound_string ? std::string () : keys[i];
		row[columns.action] = actions[i];
	}
	return group_rows;
}

bool
KeyEditor::Tab::visible_func (Gtk::TreeModel::const_iterator const& iter) const
{
	if (!iter) {
		return false;
	}
	// Group rows always pass, since GTK hides the children of a hidden parent; a group may thus
	// show with no matching actions. Other rows match on name or shortcut, so "ctrl" finds actions
	// bound with Ctrl.
	if (owner.filter_string.empty () || !(*iter)[columns.bindable]) {
		return true;
	}
	const std::string n = (*iter)[columns.name];
	if (lower (n).find (owner.filter_string) != std::string::npos) {
		return true;
	}
	const std::string k = (*iter)[columns.binding];
	return lower (k).find (owner.filter_string) != std::string::npos;
}

// Depth-first search that looks at a row's children before the row itself. A miss returns the end
// of the range that was passed in, which is why the recursive result is compared with the end of
// the children.
Gtk::TreeModel::iterator
KeyEditor::Tab::find_action_path (Gtk::TreeModel::Children::iterator begin, Gtk::TreeModel::Children::iterator end,
				  std::string const& action_path) const
{
	for (Gtk::TreeModel::Children::iterator it = begin; it != end; ++it) {
		Gtk::TreeModel::Children::iterator r =
			find_action_path (it->children ().begin (), it->children ().end (), action_path);
		if (r != it->children ().end ()) {
			return r;
		}
		if (std::string ((*it)[columns.path]) == action_path) {
			return it;
		}
	}
	return end;
}

void
KeyEditor::Tab::action_selected ()
{
	if (view.get_selection ()->count_selected_rows () == 0) {
		return;
	}
	Gtk::TreeModel::iterator it = view.get_selection ()->get_selected ();
	if (!(*it)[columns.bindable]) {
		owner.unbind_button.set_sensitive (false);
		return;
	}
	if (!std::string ((*it)[columns.binding]).empty ()) {
		owner.unbind_button.set_sensitive (true);
	}
}

// Remembers the last non-modifier key while a row is selected. Without a selection the event goes
// on to the tree view.
bool
KeyEditor::Tab::key_press_event (GdkEventKey* ev)
{
	if (view.get_selection ()->count_selected_rows () != 1) {
		return false;
	}
	if (!is_modifier_key (ev->keyval)) {
		last_keyval = ev->keyval;
	}
	return true;
}

bool
KeyEditor::Tab::key_release_event (GdkEventKey* ev)
{
	// A zero last_keyval means there is no press waiting, for instance when only modifiers were
	// pressed.
	if (view.get_selection ()->count_selected_rows () != 1 || last_keyval == 0) {
		return false;
	}
	if (Tab* t = owner.current_tab ()) {
		t->bind (ev, last_keyval);
	}
	// Cleared so that one chord binds once: with Control and S, the first key released does the
	// binding and the second finds nothing to do.
	last_keyval = 0;
	return true;
}

// Uses the key from the press with the modifiers from the release event. GDK reports the state
// just before the event, so Control still counts even if it is the first key let go.
void
KeyEditor::Tab::bind (GdkEventKey* release_event, guint pressed_key)
{
	Gtk::TreeModel::iterator it = view.get_selection ()->get_selected ();
	if (!it) {
		return;
	}
	const std::string action_path = (*it)[columns.path];
	// From here on it points into the store. A selected group has an empty path, which leads to a
	// group row, and the bindable test then stops the binding.
	it = find_action_path (model->children ().begin (), model->children ().end (), action_path);
	// Shift and S arrive as the keyval for capital S; lowering it leaves Shift to be expressed by
	// the modifier state alone.
	pressed_key = gdk_keyval_to_lower (pressed_key);
	if (it == model->children ().end () || !(*it)[columns.bindable]) {
		return;
	}

	KeyboardKey new_binding (release_event->state & Guikit::Keyboard::RelevantModifierKeyMask, pressed_key);
	// A key already in use in this set is refused, not moved: the user is told which action holds
	// it, and nothing changes.
	if (bindings->is_bound (new_binding, Bindings::Press)) {
		SorrelDialog d (owner, _ ("Colliding keybindings"), true);
		Gtk::Label l (string_compose (
			_ ("The key sequence is already bound to '%1'. Please remove the other binding first."),
			bindings->bound_name (new_binding, Bindings::Press)));
		d.get_vbox ()->pack_start (l);
		d.add_button (_ ("Ok"), Gtk::RESPONSE_ACCEPT);
		d.show_all ();
		d.run ();
		return;
	}
	// The row is updated only if the set accepted the binding, so the display keeps matching what
	// is stored.
	if (bindings->replace (new_binding, Bindings::Press, action_path, true)) {
		(*it)[columns.binding] = std::string (Gtk::AccelGroup::get_label (
			new_binding.key () & 0xffff, Gdk::ModifierType (new_binding.state ())));
		owner.unbind_button.set_sensitive (true);
	}
}

void
KeyEditor::Tab::unbind ()
{
	Gtk::TreeModel::iterator it = view.get_selection ()->get_selected ();
	if (!it) {
		return;
	}
	const std::string action_path = (*it)[columns.path];
	// The same translation from sorter row to store row as in bind; group rows are turned away
	// here too.
	it = find_action_path (model->children ().begin (), model->children ().end (), action_path);
	if (it == model->children ().end () || !(*it)[columns.bindable]) {
		return;
	}
	bindings->remove (Bindings::Press, action_path, true);
	(*it)[columns.binding] = std::string ();
	owner.unbind_button.set_sensitive (false);
}

void
KeyEditor::Tab::sort_column_changed ()
{
	int column;
	Gtk::SortType type;
	// False means that no particular column is sorted, and the window then keeps its last order.
	if (model->get_sort_column_id (column, type)) {
		owner.sort_column = column;
		owner.sort_type = type;
	}
}

// Catches up with searches made and sort orders stored while another tab was on show.
void
KeyEditor::Tab::tab_mapped ()
{
	model->set_sort_column (owner.sort_column, owner.sort_type);
	filter->refilter ();
}
