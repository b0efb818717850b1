/* The dialog that brings parts of another session into this one: the
 * other session's state file is read, the engine's element handlers list
 * what it holds in a two-level tree (kinds, then their elements), and the
 * ticked elements are moved in on Import. The engine's name and yes/no
 * questions are answered here while it prepares and moves. GUI thread
 * only. */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "kiln/signals.h"
#include "kiln/xml++.h"

#include "config/sorrel_dialog.h"

namespace SORREL {
class ElementImportHandler;
class ElementImporter;
class Session;
} // namespace SORREL

class SessionImportDialog : public SorrelDialog
{
public:
	explicit SessionImportDialog (SORREL::Session*);

	virtual Gtk::FileChooserAction browse_action () const { return Gtk::FILE_CHOOSER_ACTION_OPEN; }

	void load_session (std::string const& path);

	/* for tests */
	Gtk::Entry& file_entry () { return _file_entry; }
	Gtk::TreeView& element_view () { return _session_tree; }
	Glib::RefPtr<Gtk::TreeStore> element_model () { return _session_tree_model; }
	Gtk::Button& import_button () { return *_ok_button; }

	struct SessionBrowserColumns : public Gtk::TreeModel::ColumnRecord {
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<bool> queued;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::ElementImporter>> element;
		Gtk::TreeModelColumn<std::string> info;
		SessionBrowserColumns ()
		{
			add (name);
			add (queued);
			add (element);
			add (info);
		}
	};
	SessionBrowserColumns const& columns () const { return _columns; }

private:
	typedef boost::shared_ptr<SORREL::ElementImportHandler> HandlerPtr;
	typedef std::list<HandlerPtr> HandlerList;

	void browse ();
	void fill_list ();
	void update (std::string path);
	void show_info (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	void do_merge ();
	void end_dialog ();
	std::pair<bool, std::string> open_rename_dialog (std::string text, std::string name);
	bool open_prompt_dialog (std::string text);

	HandlerList _handlers;
	/* read aside first: a file that does not read leaves the elements
	 * listed before, which point into the tree, as they were */
	std::unique_ptr<XMLTree> _source;
	Gtk::Frame _file_frame;
	Gtk::HBox _file_hbox;
	Gtk::Entry _file_entry;
	Gtk::Button _file_browse_button;
	SessionBrowserColumns _columns;
	Glib::RefPtr<Gtk::TreeStore> _session_tree_model;
	Gtk::TreeView _session_tree;
	Gtk::ScrolledWindow _session_scroll;
	Gtk::Button* _ok_button;
	Gtk::Button* _cancel_button;
	Kiln::ScopedConnectionList _connections;
};
