/* The framework of every settings window: an OptionEditor shows a tree of
 * page names beside a notebook of pages, each page a three-column table of
 * rows (OptionEditorComponent). The editor follows its configuration's
 * ParameterChanged through the GUI event loop and hands every key to every
 * row; rows re-read their own variable.
 *
 * Column 0 of a page is the indent column (headings and mini pages reach
 * into it), column 1 a row's label, column 2 its control.
 *
 * GUI thread only; the editor owns its pages and rows.
 */
#pragma once

#include <list>
#include <map>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "kiln/configuration.h"
#include "kiln/signals.h"

#include "guikit/aligned_labels.h"

#include "config/sorrel_window.h"

class OptionEditorPage;

class OptionEditorComponent
{
public:
	virtual ~OptionEditorComponent () {}

	/* told the key of every change of the editor's configuration */
	virtual void parameter_changed (std::string const&) = 0;
	virtual void set_state_from_config () = 0;
	virtual void add_to_page (OptionEditorPage*) = 0;
	/* where the owner puts the row's tooltip */
	virtual Gtk::Widget& tip_widget () = 0;

	/* read when the row is placed, so set it before */
	void set_note (std::string const& n) { _note = n; }

	void add_widget_to_page (OptionEditorPage*, Gtk::Widget*);
	void add_widgets_to_page (OptionEditorPage*, Gtk::Widget*, Gtk::Widget*, bool expand = true);
	void maybe_add_note (OptionEditorPage*, int row);

protected:
	std::string _note;
};

class OptionEditorPage
{
public:
	OptionEditorPage (Gtk::Notebook&, std::string const& title);
	OptionEditorPage ();

	Gtk::VBox box;
	Gtk::Table table;
	std::list<OptionEditorComponent*> components;

private:
	void init ();
};

class OptionEditorHeading : public OptionEditorComponent
{
public:
	OptionEditorHeading (std::string const& title);

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return *_label; }

private:
	Gtk::Label* _label;
};

class OptionEditorBlank : public OptionEditorComponent
{
public:
	OptionEditorBlank () {}

	void parameter_changed (std::string const&) {}
	void set_state_from_config () {}
	void add_to_page (OptionEditorPage*);
	Gtk::Widget& tip_widget () { return _dummy; }

private:
	Gtk::EventBox _dummy;
};

/* a row that is a small page of its own, standing full-width in its host */
class OptionEditorMiniPage : public OptionEditorComponent, public OptionEditorPage
{
public:
	OptionEditorMiniPage ();

	void add_to_page (OptionEditorPage*);
	/* the first child of the own table; the page's box while it has none */
	Gtk::Widget& tip_widget ();
};

class OptionEditor : virtual public sigc::trackable
{
public:
	OptionEditor (Kiln::Configuration*);
	virtual ~OptionEditor ();

	/* the editor takes the component over */
	void add_option (std::string const& path, OptionEditorComponent*);
	/* the widget stays its caller's */
	void add_page (std::string const& path, Gtk::Widget&);
	/* as if the page's tree row had been clicked; an unknown path does nothing */
	void set_current_page (std::string const& path);

	virtual void parameter_changed (std::string const&);

	/* for tests and owners that look at the layout */
	Gtk::Notebook& notebook () { return _notebook; }
	Gtk::TreeView& treeview () { return _treeview; }
	std::map<std::string, OptionEditorPage*> const& pages () const { return _pages; }

protected:
	Kiln::Configuration* _config;

	class OptionColumns : public Gtk::TreeModel::ColumnRecord
	{
	public:
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<Gtk::Widget*> widget;

		OptionColumns ()
		{
			add (name);
			add (widget);
		}
	};

	OptionColumns option_columns;
	Glib::RefPtr<Gtk::TreeStore> option_tree;

	Gtk::TreeIter find_path_in_treemodel (std::string const& path, bool create = false);
	void add_path_to_treeview (std::string const& path, Gtk::Widget&);

private:
	void treeview_row_selected ();
	OptionEditorPage* page_for (std::string const& path);

	Kiln::ScopedConnection config_connection;
	Gtk::Notebook _notebook;
	Gtk::TreeView _treeview;
	std::map<std::string, OptionEditorPage*> _pages;
};

/* an editor packed in a box, for a tab of a tabbed window */
class OptionEditorContainer : public OptionEditor, public Gtk::VBox
{
public:
	OptionEditorContainer (Kiln::Configuration*, std::string const& title);

	/* pages taller than this scroll, on a screen too short for them;
	 * 0: no limit, every page shows whole */
	void set_page_height_limit (int);

private:
	Gtk::HBox hpacker;
	Gtk::ScrolledWindow page_scroller;
	int page_height_limit;

	void page_scroller_size_request (Gtk::Requisition*);
};

class OptionEditorWindow : public OptionEditor, public SorrelWindow
{
public:
	OptionEditorWindow (Kiln::Configuration*, std::string const& title);

private:
	Gtk::VBox container;
	Gtk::HBox hpacker;
};
