/* EditorRoutes: the side panel's page "Tracks & Busses": one row per lane
 * of a track or bus, in the session's presentation order, with its name,
 * whether its lane is shown, and the state of the route (active, MIDI
 * input, record, record safe, mute, solo, solo isolate, solo safe), each
 * toggled by a click. Dragging a row renumbers the presentation order of
 * every row; an order or visibility change of the engine reorders the
 * rows. The editor lays its lanes out in the same presentation order.
 *
 * GUI thread only; engine notices arrive there through the GUI event
 * loop, and the state icons are refreshed together from one idle call. */
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "sorrel/route.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"

namespace SORREL {
class PluginInsert;
class Stripable;
} // namespace SORREL

class TimeAxisView;

class EditorRoutes : public EditorComponent,
		     public Kiln::ScopedConnectionList,
		     public SORREL::SessionHandlePtr,
		     public sigc::trackable
{
public:
	explicit EditorRoutes (Editor*);
	~EditorRoutes ();

	Gtk::Widget& widget () { return _scroller; }

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	/* the editor made these lanes */
	void time_axis_views_added (std::list<TimeAxisView*>);
	/* a lane goes: its row first */
	void route_removed (TimeAxisView*);
	/* the rows' lanes in row order */
	std::list<TimeAxisView*> views () const;

	void redisplay ();
	void suspend_redisplay ();
	void resume_redisplay ();
	void show_track_in_display (TimeAxisView&);
	void hide_track_in_display (TimeAxisView&);
	/* every row's visible mark from its lane */
	void update_visibility ();
	void sync_treeview_from_presentation_info (Kiln::PropertyChange const&);
	/* one look at the rows' order once the changes of a batch are in */
	void queue_order_sync ();
	void clear ();

	struct ModelColumns : public Gtk::TreeModel::ColumnRecord {
		ModelColumns ()
		{
			add (route_name);
			add (shown);
			add (rec_icon);
			add (rec_safe_icon);
			add (mute_icon);
			add (solo_icon);
			add (solo_shown);
			add (isolate_safe_shown);
			add (isolate_icon);
			add (solo_safe_icon);
			add (track_row);
			add (lane);
			add (stripable);
			add (renamable);
			add (input_active_icon);
			add (midi_row);
			add (route_row);
			add (active_on);
		}
		Gtk::TreeModelColumn<std::string> route_name;
		Gtk::TreeModelColumn<bool> shown;
		Gtk::TreeModelColumn<uint32_t> rec_icon;
		Gtk::TreeModelColumn<uint32_t> rec_safe_icon;
		Gtk::TreeModelColumn<uint32_t> mute_icon;
		Gtk::TreeModelColumn<uint32_t> solo_icon;
		Gtk::TreeModelColumn<bool> solo_shown;
		Gtk::TreeModelColumn<bool> isolate_safe_shown;
		Gtk::TreeModelColumn<uint32_t> isolate_icon;
		Gtk::TreeModelColumn<uint32_t> solo_safe_icon;
		Gtk::TreeModelColumn<bool> track_row;
		Gtk::TreeModelColumn<TimeAxisView*> lane;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Stripable>> stripable;
		Gtk::TreeModelColumn<bool> renamable;
		Gtk::TreeModelColumn<bool> input_active_icon;
		Gtk::TreeModelColumn<bool> midi_row;
		Gtk::TreeModelColumn<bool> route_row;
		Gtk::TreeModelColumn<bool> active_on;
	};

	/* for tests and the editor's key handling */
	ModelColumns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::ListStore> model () const { return _model; }
	Gtk::TreeView& display () { return _display; }
	/* the view column of each kind */
	enum ViewColumn {
		NameColumn,
		VisibleColumn,
		ActiveColumn,
		MidiInputColumn,
		RecColumn,
		RecSafeColumn,
		MuteColumn,
		SoloColumn,
		SoloIsolateColumn,
		SoloSafeColumn,
		NViewColumns
	};
	Gtk::TreeViewColumn* view_column (ViewColumn c) const { return _view_columns[c]; }

	/* the state icons' click handlers (row path) */
	void on_tv_rec_enable_changed (std::string const&);
	void on_tv_rec_safe_toggled (std::string const&);
	void active_changed (std::string const&);
	void on_input_active_changed (std::string const&);
	void on_tv_mute_enable_toggled (std::string const&);
	void on_tv_solo_enable_toggled (std::string const&);
	void on_tv_solo_isolate_toggled (std::string const&);
	void on_tv_solo_safe_toggled (std::string const&);
	void visible_changed (std::string const&);

	/* each queues the one shared refresh of the state icons */
	void update_mute_display ();
	void update_solo_display ();
	void update_solo_isolate_display ();
	void update_solo_safe_display ();
	void update_rec_display ();
	void update_active_display ();
	void solo_changed_so_update_mute ();
	void update_input_active_display ();

	/* the list's commands: its menu, keys and the editor's track moves */
	void show_all_routes () { set_all_tracks_visibility (true); }
	void hide_all_routes () { set_all_tracks_visibility (false); }
	void show_all_audiotracks () { set_all_audio_midi_visibility (1, true); }
	void hide_all_audiotracks () { set_all_audio_midi_visibility (1, false); }
	void show_all_audiobus () { set_all_audio_midi_visibility (2, true); }
	void hide_all_audiobus () { set_all_audio_midi_visibility (2, false); }
	void show_all_miditracks () { set_all_audio_midi_visibility (3, true); }
	void hide_all_miditracks () { set_all_audio_midi_visibility (3, false); }
	void show_tracks_with_regions_at_playhead ();
	void move_selected_tracks (bool up);
	bool key_press (GdkEventKey*);
	Gtk::Menu* context_menu () const { return _context_menu; }
	/* the engine's question about a plug-in the user adds, answered by the
	 * plug-in setup dialog run modally (the engine's answer codes) */
	int plugin_setup (boost::shared_ptr<SORREL::Route>, boost::shared_ptr<SORREL::PluginInsert>,
			  SORREL::Route::PluginSetupOptions);

	/* how many times the rows were laid out, the state icons refreshed */
	uint64_t redisplays () const { return _redisplays; }
	uint64_t state_refreshes () const { return _state_refreshes; }

private:
	void set_all_tracks_visibility (bool);
	/* 0 every route lane, 1 audio tracks, 2 audio busses, 3 MIDI tracks */
	void set_all_audio_midi_visibility (int kind, bool);
	/* each lane shown or hidden as `shown` says of it (nothing: left as
	 * it is), then the lanes laid out once */
	void
	set_lanes_shown (std::function<std::optional<bool> (Gtk::TreeModel::Row const&, TimeAxisView&)> const& shown);
	bool get_relevant_routes (boost::shared_ptr<SORREL::RouteList>);
	void build_menu ();
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	bool focus_in (GdkEventFocus*);
	bool focus_out (GdkEventFocus*);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	void setup_columns ();
	void reordered (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&, int*);
	void row_deleted (Gtk::TreeModel::Path const&);
	void selection_changed ();
	bool select_function (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::Path const&, bool);
	void handle_gui_changes (std::string const&, void*);
	void route_property_changed (Kiln::PropertyChange const&, boost::weak_ptr<SORREL::Stripable>);
	void redisplay_real ();
	void sync_presentation_info_from_treeview ();
	void initial_display ();
	void name_edit (std::string const& path, std::string const& new_text);
	void name_edit_started (Gtk::CellEditable*, Glib::ustring const& path);
	void queue_idle_update ();
	bool idle_update_mute_rec_solo_etc ();
	Gtk::TreeModel::Row row_of (boost::shared_ptr<SORREL::Stripable>) const;
	boost::shared_ptr<SORREL::Stripable> stripable_at (std::string const& path) const;
	bool ignore_session () const;

	ModelColumns _columns;
	Gtk::Menu* _context_menu = nullptr;
	Gtk::CellEditable* _name_entry = nullptr; // the name cell's editor while a rename runs
	Gtk::Widget* _saved_focus = nullptr;      // the window's focus before the list took it
	Gtk::ScrolledWindow _scroller;
	Gtk::TreeView _display;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeViewColumn* _view_columns[NViewColumns];

	bool _suppress_order_sync;
	bool _suppress_selection_sync;
	bool _state_click_pending;
	bool _redisplay_suspended;
	bool _redisplay_pending;
	bool _adding_rows;
	std::atomic<int> _redisplay_count;
	std::atomic<int> _state_update_queued;
	sigc::connection _order_sync_connection;
	uint64_t _redisplays;
	uint64_t _state_refreshes;
};
