/* RegionLayeringOrderEditor: the "Choose Top Region" window. It lists the
 * regions on one lane at one position, highest layer first, and puts the
 * one the user picks on top, with the equivalent regions of a group that
 * shares selection, without an undo step. It follows the playlist while the
 * position holds two regions or more and hides otherwise. GUI thread
 * only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "config/sorrel_window.h"
#include "transport/audio_clock.h"

namespace SORREL {
class Playlist;
class Session;
} // namespace SORREL

class EditorCommands;
class RegionView;
class TimeAxisView;

class RegionLayeringOrderEditor : public SorrelWindow
{
public:
	RegionLayeringOrderEditor (EditorCommands&);

	void set_context (std::string const& track_name, SORREL::Session*, TimeAxisView*,
			  boost::shared_ptr<SORREL::Playlist>, SORREL::samplepos_t);
	void maybe_present ();

	struct LayeringOrderColumns : public Gtk::TreeModel::ColumnRecord {
		LayeringOrderColumns ()
		{
			add (name);
			add (region_view);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<RegionView*> region_view;
	};

	/* for the tests */
	Gtk::TreeView& list () { return layer_list_view; }
	LayeringOrderColumns const& columns () const { return layer_columns; }
	Gtk::Label& track_name () { return track_name_caption; }
	uint32_t count () const { return region_count; }

protected:
	bool on_key_press_event (GdkEventKey*) override;

private:
	SORREL::samplepos_t context_position = 0;
	bool refilling = false;
	uint32_t region_count = 0;
	Kiln::ScopedConnection playlist_connection;
	LayeringOrderColumns layer_columns;
	Glib::RefPtr<Gtk::ListStore> layer_model;
	Gtk::TreeView layer_list_view;
	AudioClock position_clock;
	Gtk::Label track_caption;
	Gtk::Label track_name_caption;
	Gtk::Label position_caption;
	Gtk::ScrolledWindow list_scroller;
	EditorCommands& owner_editor;
	TimeAxisView* context_lane = nullptr;

	void refill ();
	void playlist_modified ();
	void row_selected ();
};
