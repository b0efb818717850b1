/* The session metadata dialogs: the editor, which edits the loaded
 * session's metadata on notebook pages and writes it back on OK, and the
 * importer, which lists another session's metadata beside the current
 * values and takes over the ticked items on OK. Both are one dialog
 * template over the kind of page; the application object makes them on
 * the stack for one run.
 *
 * GUI thread only.
 */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>

#include "sorrel/session_handle.h"

#include "config/sorrel_dialog.h"
#include "session_dialogs/metadata_field.h"

/* one page of a metadata dialog */
class SessionMetadataSet : public SORREL::SessionHandlePtr
{
public:
	SessionMetadataSet (std::string const& name);
	virtual ~SessionMetadataSet () {}

	void add_data_field (MetadataPtr field);

	virtual void load_extra_data (SORREL::SessionMetadata const&) {}
	virtual void save_data () = 0;
	virtual Gtk::Widget& get_widget () = 0;
	virtual Gtk::Widget& get_tab_widget () = 0;

	std::vector<MetadataPtr> const& fields () const { return list; }

protected:
	typedef std::vector<MetadataPtr> DataList;
	DataList list;
	std::string name;
};

class SessionMetadataSetEditable : public SessionMetadataSet
{
public:
	SessionMetadataSetEditable (std::string const& name);

	Gtk::Widget& get_widget () override { return vbox; }
	Gtk::Widget& get_tab_widget () override;

	void set_session (SORREL::Session*) override;
	void save_data () override;

private:
	Gtk::VBox vbox;
	Gtk::Table table;
	Gtk::Label tab_widget;
};

class SessionMetadataSetImportable : public SessionMetadataSet
{
public:
	SessionMetadataSetImportable (std::string const& name);

	Gtk::Widget& get_widget () override { return tree_view; }
	Gtk::Widget& get_tab_widget () override;
	Gtk::Widget& get_select_all_widget ();

	void load_extra_data (SORREL::SessionMetadata const& data) override;
	void save_data () override;

	Gtk::CheckButton& select_all_button () { return select_all_check; }
	Glib::RefPtr<Gtk::ListStore> model () const { return tree; }
	void selection_changed (std::string const& path);

private:
	DataList copies;

	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (field);
			add (values);
			add (import);
			add (data);
		}
		Gtk::TreeModelColumn<std::string> field;
		Gtk::TreeModelColumn<std::string> values;
		Gtk::TreeModelColumn<bool> import;
		Gtk::TreeModelColumn<MetadataPtr> data;
	};

	Glib::RefPtr<Gtk::ListStore> tree;
	Columns tree_cols;
	Gtk::TreeView tree_view;

	Gtk::Label tab_widget;
	Gtk::CheckButton select_all_check;

	void select_all ();
};

template <typename DataSet>
class SessionMetadataDialog : public SorrelDialog
{
public:
	SessionMetadataDialog (std::string const& name);

	Gtk::Notebook& notebook_ref () { return notebook; }
	std::list<std::shared_ptr<SessionMetadataSet>> const& sets () const { return data_list; }
	Gtk::Button& ok_button () { return *save_button; }
	Gtk::Button& cancel_button () { return *cancel_button_; }

protected:
	void init_data (bool skip_user = false);
	void load_extra_data (SORREL::SessionMetadata const& data);
	void save_data ();

	virtual void init_gui () = 0;
	virtual void save_and_close ();
	virtual void end_dialog ();

	void warn_user (std::string const& string);

	typedef std::list<Gtk::Widget*> WidgetList;
	typedef std::shared_ptr<WidgetList> WidgetListPtr;
	typedef Gtk::Widget& (DataSet::*WidgetFunc) ();

	WidgetListPtr get_custom_widgets (WidgetFunc f);

	/* the pages go before their sets, whose members the page widgets are */
	void remove_pages ();

	Gtk::Notebook notebook;

private:
	void init_user_data ();
	void init_track_data ();
	void init_album_data ();
	void init_people_data ();
	void init_school_data ();
	void init_description_data ();

	typedef std::shared_ptr<SessionMetadataSet> DataSetPtr;
	typedef std::list<DataSetPtr> DataSetList;
	DataSetList data_list;

	Gtk::Button* save_button;
	Gtk::Button* cancel_button_;
};

class SessionMetadataEditor : public SessionMetadataDialog<SessionMetadataSetEditable>
{
public:
	SessionMetadataEditor ();
	~SessionMetadataEditor ();
	void run ();

	/* the pages as run () builds them, for looking at without the modal run */
	void build ()
	{
		init_data (false);
		init_gui ();
	}

private:
	void init_gui () override;
};

class SessionMetadataImporter : public SessionMetadataDialog<SessionMetadataSetImportable>
{
public:
	SessionMetadataImporter ();
	~SessionMetadataImporter ();
	void run ();

	/* run () once the session file is chosen: false (having told the user)
	   when it holds no metadata to offer */
	bool prepare (std::string const& session_file);

private:
	void init_gui () override;

	Gtk::HBox selection_hbox;
	Gtk::Label selection_label;
	std::unique_ptr<SORREL::SessionMetadata> _imported;
};
