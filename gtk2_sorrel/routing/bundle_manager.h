/* BundleManager: the dialog that lists the session's user bundles, built
 * for the current session by the "bundle-manager" window proxy's creator,
 * with buttons to make, edit and delete them. Its editor runs modally
 * (routing/bundle_editor.h).
 *
 * GUI thread only; building it allocates its widgets. The bundles' change
 * notices reach it through the GUI event loop.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/button.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treeview.h>

#include "kiln/scoped_connections.h"
#include "sorrel/bundle.h"

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class BundleManager : public SorrelDialog
{
public:
	BundleManager (SORREL::Session*);

	class ModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		ModelColumns ()
		{
			add (name);
			add (bundle);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::UserBundle>> bundle;
	};

	/* for tests: the list and the buttons as shown */
	Gtk::TreeView& tree_view () { return _tree_view; }
	ModelColumns const& columns () const { return _list_model_columns; }
	Gtk::Button& new_button () { return _new_button; }
	Gtk::Button& edit_button () { return _edit_button; }
	Gtk::Button& delete_button () { return _delete_button; }

private:
	void add_bundle (boost::shared_ptr<SORREL::Bundle>);
	void bundle_changed (SORREL::Bundle::Change, boost::shared_ptr<SORREL::UserBundle>);
	void set_button_sensitivity ();
	void new_clicked ();
	void edit_clicked ();
	void delete_clicked ();
	void row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	void run_editor (boost::shared_ptr<SORREL::UserBundle>);

	Gtk::TreeView _tree_view;
	Glib::RefPtr<Gtk::ListStore> _list_model;
	ModelColumns _list_model_columns;
	Gtk::Button _new_button;
	Gtk::Button _edit_button;
	Gtk::Button _delete_button;
	Kiln::ScopedConnectionList _bundle_connections;
};
