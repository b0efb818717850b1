/* The channel pages of the export window: which signals are exported and
 * how many channels the files have. Each page edits the channel
 * configurations of the window's export profile and says ProfileChanged
 * after every change, so the window re-checks its warnings and names.
 *
 * PortExportChannelSelector: a count of channels and a grid of routes
 * against channels, each cell naming the route's output port that feeds
 * that channel. TrackExportChannelSelector: the tracks and busses, one set
 * of files each.
 *
 * GUI thread only. Ports are held weakly: one the engine removed is
 * skipped when a configuration is written. */
#pragma once

#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>
#include <sigc++/signal.h>

#include "controls/sorrel_dropdown.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/session_handle.h"

namespace SORREL {
class AudioPort;
class IO;
class Route;
class Session;
} // namespace SORREL

class ExportChannelSelector : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	ExportChannelSelector (SORREL::Session*, SORREL::ExportProfileManagerPtr);
	~ExportChannelSelector () override;

	/* re-reads this page's part of the profile and shows it */
	virtual void sync_with_manager () = 0;

	/* something changed that may change the export's warnings or names */
	sigc::signal<void> ProfileChanged;

protected:
	SORREL::ExportProfileManagerPtr profile_manager;
};

class PortExportChannelSelector : public ExportChannelSelector
{
public:
	PortExportChannelSelector (SORREL::Session*, SORREL::ExportProfileManagerPtr);

	void sync_with_manager () override;

	struct RouteCols : public Gtk::TreeModelColumnRecord {
		struct PortCols : public Gtk::TreeModelColumnRecord {
			PortCols ()
			{
				add (choice_port);
				add (choice_label);
			}
			Gtk::TreeModelColumn<boost::weak_ptr<SORREL::AudioPort>> choice_port;
			Gtk::TreeModelColumn<Glib::ustring> choice_label;
		};
		struct Channel {
			Gtk::TreeModelColumn<boost::weak_ptr<SORREL::AudioPort>> port;
			Gtk::TreeModelColumn<Glib::ustring> label;
		};

		RouteCols ()
		{
			add (export_flag);
			add (route_name);
			add (port_choices);
		}
		void add_channels (uint32_t n);
		/* n counted from 1; null past the last pair */
		Channel* get_channel (uint32_t n);
		uint32_t n_channels () const { return _n_channels; }

		Gtk::TreeModelColumn<bool> export_flag;
		Gtk::TreeModelColumn<std::string> route_name;
		Gtk::TreeModelColumn<Glib::RefPtr<Gtk::ListStore>> port_choices;
		PortCols port_cols;

	private:
		/* a list: the columns must keep their addresses */
		std::list<Channel> _channels;
		uint32_t _n_channels = 0;
	};

	class ChannelTreeView : public Gtk::TreeView
	{
	public:
		explicit ChannelTreeView (uint32_t max_channels);

		void set_config (SORREL::ExportChannelConfigPtr);
		void update_config ();
		void set_channel_count (uint32_t);
		void add_route (boost::shared_ptr<SORREL::IO>);
		void clear_routes () { route_store->clear (); }

		void update_toggle_selection (Glib::ustring const& path);
		void update_selection_text (Glib::ustring const& path, Glib::ustring const& text, uint32_t channel);

		Glib::RefPtr<Gtk::ListStore> store () const { return route_store; }
		RouteCols& cols () { return route_cols; }
		uint32_t channel_count () const { return shown_channels; }

		sigc::signal<void> GridChanged;

	private:
		RouteCols route_cols;
		Glib::RefPtr<Gtk::ListStore> route_store;
		SORREL::ExportChannelConfigPtr edited_config;
		uint32_t shown_channels = 0;
		uint32_t fixed_columns = 0;
	};

	Gtk::SpinButton& channel_count_spin () { return count_spin; }
	Gtk::CheckButton& split_button () { return split_toggle; }
	ChannelTreeView& grid () { return route_view; }

private:
	SORREL::ExportProfileManager::ChannelConfigStatePtr config_state;
	const uint32_t channel_limit = 20;

	Gtk::Label channels_label;
	Gtk::SpinButton count_spin;
	Gtk::CheckButton split_toggle;
	Gtk::HBox channels_hbox;
	Gtk::VBox channels_vbox;
	Gtk::ScrolledWindow route_scroller;
	Gtk::Alignment route_align;
	ChannelTreeView route_view;

	void fill_route_list ();
	void update_channel_count ();
	void update_split_state ();
};

class TrackExportChannelSelector : public ExportChannelSelector
{
public:
	TrackExportChannelSelector (SORREL::Session*, SORREL::ExportProfileManagerPtr);
	~TrackExportChannelSelector () override;

	/* rebuilds the profile's configurations from the ticks */
	void sync_with_manager () override;

	struct TrackCols : public Gtk::TreeModelColumnRecord {
		TrackCols ()
		{
			add (route);
			add (route_name);
			add (export_flag);
			add (presentation_order);
		}
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Route>> route;
		Gtk::TreeModelColumn<std::string> route_name;
		Gtk::TreeModelColumn<bool> export_flag;
		Gtk::TreeModelColumn<uint32_t> presentation_order;
	};

	Glib::RefPtr<Gtk::ListStore> store () const { return track_store; }
	TrackCols const& cols () const { return track_cols; }
	Gtk::TreeView& tree () { return track_tree; }
	Gtk::CheckButton& processing_button () { return apply_processing_button; }
	SorrelWidgets::SorrelDropdown& actions_dropdown () { return selection_actions; }
	Gtk::CheckMenuItem& exclude_hidden () { return *exclude_hidden_item; }
	Gtk::CheckMenuItem& exclude_muted () { return *exclude_muted_item; }

	void select_tracks ();
	void select_busses ();
	void select_none ();

private:
	TrackCols track_cols;
	Glib::RefPtr<Gtk::ListStore> track_store;
	Gtk::VBox layout_box;
	Gtk::HBox choices_row;
	Gtk::CheckButton apply_processing_button;
	SorrelWidgets::SorrelDropdown selection_actions;
	Gtk::ScrolledWindow track_scroll;
	Gtk::TreeView track_tree;
	std::unique_ptr<Gtk::CheckMenuItem> exclude_hidden_item;
	std::unique_ptr<Gtk::CheckMenuItem> exclude_muted_item;

	void fill_list ();
	void add_track (boost::shared_ptr<SORREL::Route>, bool ticked);
	void select_where (bool tracks);
	void track_outputs_selected ();
	void update_config ();
};
