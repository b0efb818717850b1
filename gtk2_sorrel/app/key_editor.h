/* KeyEditor: the tool window that shows and edits the key bindings, one
 * tab per set of bindings. An action is bound by selecting it and
 * pressing the key; the sets store and apply what changes. Built on first
 * use by the "key-editor" window proxy's creator and kept for the
 * program's life.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <list>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "controls/search_bar.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

#include "config/sorrel_window.h"

namespace Guikit {
class Bindings;
}

class KeyEditor : public SorrelWindow
{
public:
	KeyEditor ();
	~KeyEditor ();

	void add_tab (std::string const& name, Guikit::Bindings&);
	void remove_tab (std::string const& name);

	/* whoever changes action labels emits it; every editor refreshes */
	static Kiln::Signal0<void> UpdateBindings;

	struct Tab : public Gtk::VBox {
		Tab (KeyEditor&, std::string const& name, Guikit::Bindings*);
		~Tab () {}

		unsigned populate ();
		void unbind ();
		void bind (GdkEventKey* release_event, guint pressed_key);
		void action_selected ();
		void sort_column_changed ();
		void tab_mapped ();
		bool visible_func (Gtk::TreeModel::const_iterator const&) const;
		Gtk::TreeModel::iterator find_action_path (Gtk::TreeModel::Children::iterator begin,
							   Gtk::TreeModel::Children::iterator end,
							   std::string const& path) const;

		bool key_press_event (GdkEventKey*);
		bool key_release_event (GdkEventKey*);

		struct KeyEditorColumns : public Gtk::TreeModel::ColumnRecord {
			KeyEditorColumns ()
			{
				add (name);
				add (binding);
				add (path);
				add (bindable);
				add (action);
			}
			Gtk::TreeModelColumn<std::string> name;
			Gtk::TreeModelColumn<std::string> binding;
			Gtk::TreeModelColumn<std::string> path;
			Gtk::TreeModelColumn<bool> bindable;
			Gtk::TreeModelColumn<Glib::RefPtr<Gtk::Action>> action;
		};

		KeyEditor& owner;
		std::string name;
		Guikit::Bindings* bindings;
		Gtk::ScrolledWindow scroller;
		Gtk::TreeView view;
		Glib::RefPtr<Gtk::TreeStore> model;
		Glib::RefPtr<Gtk::TreeModelFilter> filter;
		Glib::RefPtr<Gtk::TreeModelSort> sorted_filter;
		KeyEditorColumns columns;
		guint last_keyval;
	};

	Tab* current_tab ();
	std::list<Tab*> const& tabs () const { return tabs_; }
	Gtk::Button& remove_button () { return unbind_button; }
	Gtk::Button& reset_button_ref () { return reset_button; }
	SorrelWidgets::SearchBar& search_bar () { return filter_entry; }

	void reset ();
	void refresh ();

private:
	friend struct Tab;

	Gtk::VBox vpacker;
	Gtk::Notebook notebook;
	Gtk::Button unbind_button;
	Gtk::HButtonBox unbind_box;
	Gtk::HBox reset_box;
	Gtk::Button reset_button;
	Gtk::Label reset_label;
	Gtk::Button print_button;
	Gtk::Label print_label;
	SorrelWidgets::SearchBar filter_entry;
	Gtk::HSeparator separator;

	std::string filter_string;
	std::list<Tab*> tabs_;

	int sort_column;
	Gtk::SortType sort_type;

	Kiln::ScopedConnection UpdateBindingsConnection;

	void unbind ();
	void print () const;
	void page_change (GtkNotebookPage*, guint);
	void search_string_updated (std::string const&);
};
