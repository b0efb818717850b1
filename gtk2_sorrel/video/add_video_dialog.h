/* AddVideoDialog: the dialog that picks the video file of the session's
 * video timeline, built for the current session by the "add-video"
 * window proxy's creator: a local file or, with the advanced video setup,
 * a file of the video server's document list, whether the session's
 * timecode rate follows the video's and whether the video
 * monitor opens. A file of the server's list is previewed beside the
 * list with its start, end, frame rate and aspect ratio.
 *
 * GUI thread only; building it allocates its widgets, and the list, the
 * preview and the information are fetched from the server synchronously.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scale.h>
#include <gtkmm/treeview.h>

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class AddVideoDialog : public SorrelDialog
{
public:
	AddVideoDialog (SORREL::Session*);
	~AddVideoDialog ();

	/* the chosen file; local tells whether it is a path of this machine */
	std::string file_name (bool& local);
	/* 0: a file of the server's list, used where it is; 1: a local file,
	 * for the transcoding dialog */
	int import_option ();
	bool auto_set_session_fps () const { return set_session_fps_checkbox.get_active (); }
	bool launch_pellum () const { return pellum_checkbox.get_active (); }

	Gtk::FileChooserWidget& chooser () { return _chooser; }
	Gtk::CheckButton& pellum_choice () { return pellum_checkbox; }
	Gtk::CheckButton& session_fps_choice () { return set_session_fps_checkbox; }

	/* the monitor can only be offered when its program was found and the
	 * server serves a folder of this machine */
	void set_monitor_available (bool);

	/* what the tests look at */
	Gtk::Notebook& pages () { return notebook; }
	Gtk::TreeView& server_list () { return mirvox_list_view; }
	Gtk::Label& server_folder () { return path_label; }
	Gtk::Button& reload_docroot () { return reload_button; }
	Gtk::HScale& seek_slider () { return _seek_slider; }
	Glib::RefPtr<Gdk::Pixbuf> preview () const { return imgbuf; }
	Gtk::Button* ok_button () const { return _ok_button; }
	/* start, end, frame rate and aspect ratio as shown */
	std::vector<std::string> information () const;
	/* the display names of the server list, in order */
	std::vector<std::string> server_entries () const;

	static bool check_video_file_extension (std::string const&);

	static constexpr int preview_width = 240;
	static constexpr int preview_height = 180;

protected:
	void on_show () override;

private:
	struct MirvoxColumns : public Gtk::TreeModel::ColumnRecord {
		MirvoxColumns ()
		{
			add (id);
			add (name);
			add (path);
		}
		Gtk::TreeModelColumn<std::string> id;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
	};

	Gtk::Image* preview_image;
	Gtk::HScale _seek_slider;
	Glib::RefPtr<Gdk::Pixbuf> imgbuf;
	std::string preview_path;
	Gtk::Label start_label;
	Gtk::Label end_label;
	Gtk::Label aspect_label;
	Gtk::Label fps_label;

	Gtk::FileChooserWidget _chooser;
	Gtk::CheckButton pellum_checkbox;
	Gtk::CheckButton set_session_fps_checkbox;
	Gtk::Notebook notebook;
	Gtk::Button* _ok_button;
	Gtk::VBox server_page;
	Gtk::VBox file_page;
	Gtk::HBox source_area;

	bool index_loaded = false;
	Gtk::Label path_label;
	Gtk::Button reload_button;
	MirvoxColumns columns;
	Glib::RefPtr<Gtk::ListStore> mirvox_list;
	Gtk::TreeView mirvox_list_view;
	bool server_page_in_use = false;
	bool index_requested = false;
	bool rebuilding_sources = false;
	std::string chooser_folder;
	/* the widgets' own signals, which they still emit while they go */
	std::vector<sigc::connection> handlers;

	bool on_server_page ();
	bool is_folder (Gtk::TreeModel::Row const&) const;
	bool usable_local_file ();
	void file_selection_changed ();
	void file_activated ();
	bool on_video_filter (Gtk::FileFilter::Info const&);
	void page_switch ();
	void seek_preview ();
	void mirvox_load_docroot ();
	void mirvox_request (std::string url);
	void mirvox_list_view_selected ();
	void mirvox_list_view_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	void request_preview (std::string path);
	void clear_preview_image ();
	void set_action_ok (bool);
	std::string index_url () const;
};
