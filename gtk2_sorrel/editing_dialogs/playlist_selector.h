/* PlaylistSelector: a modal list of the session's playlists, grouped by
 * the track each was made for (the served track's group first), that
 * switches the served track to the playlist chosen. Any hide empties it.
 * No undo step. GUI thread only. */
#pragma once

#include <list>
#include <map>

#include <boost/shared_ptr.hpp>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "kiln/id.h"

#include "config/sorrel_dialog.h"

namespace SORREL {
class Playlist;
}

class RouteUI;

class PlaylistSelector : public SorrelDialog
{
public:
	PlaylistSelector ();
	~PlaylistSelector ();

	void show_for (RouteUI*);

	struct ModelColumns : public Gtk::TreeModel::ColumnRecord {
		ModelColumns ()
		{
			add (text);
			add (playlist);
		}
		Gtk::TreeModelColumn<std::string> text;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Playlist>> playlist;
	};

	Gtk::TreeView& tree () { return playlist_tree; }
	ModelColumns const& columns () const { return playlist_columns; }

protected:
	bool on_unmap_event (GdkEventAny*) override;

private:
	typedef std::map<Kiln::ID, std::list<boost::shared_ptr<SORREL::Playlist>>*> TrackPlaylistMap;

	Gtk::ScrolledWindow playlist_scroller;
	TrackPlaylistMap playlists_by_track;
	RouteUI* shown_route_ui;
	sigc::connection selection_connection;
	ModelColumns playlist_columns;
	Glib::RefPtr<Gtk::TreeStore> playlist_model;
	Gtk::TreeView playlist_tree;

	void add_playlist_to_map (boost::shared_ptr<SORREL::Playlist>);
	void clear_map ();
	void selection_changed ();
	void close_button_click ();
};
