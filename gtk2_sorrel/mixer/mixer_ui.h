/* Mixer_UI: the mixer window, one for the whole program; one of the main
 * window's tabbed views.
 *
 * A strip pane with a strip per track and bus, a mix-bus pane of twelve
 * cells, a VCA pane and an output pane for the master strip, beside a side
 * column with the favourite plug-ins, the strips list and the route
 * groups. The strips list is the window's model of which strips show and
 * in what order: it follows the engine's presentation order and hidden
 * flags, and a reorder or a "Show" tick in it is written back to the
 * engine. Each pane scrolls its strips where they do not fit, so the
 * window never needs more than the screen. The layout (pane dividers,
 * shown areas, switchers) is kept in the "Mixer" node of the instant
 * state.
 *
 * GUI thread only; engine notices arrive there through the GUI event
 * loop with an invalidation record for the window. */
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/frame.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <sigc++/signal.h>

#include "console/marten_textures.h"
#include "controls/eventboxext.h"
#include "controls/pane.h"
#include "controls/sorrel_drop_shadow.h"
#include "controls/tabbable.h"
#include "guikit/dndtreeview.h"
#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "sorrel/config_types.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session_handle.h"

#include "config/editing.h"
#include "lanes/axis_view.h"
#include "mixer/monitor_scroller.h"
#include "mixer/route_processor_selection.h"
#include "strip/mixer_spill.h"

namespace SORREL {
class AutomationControl;
class Route;
class RouteGroup;
class Stripable;
class VCA;
} // namespace SORREL

namespace Guikit {
class Bindings;
}

class MixerGroupTabs;
class FoldbackStrip;
class MonitorSection;
class MixerStrip;
class PluginSelector;
class VCAMasterStrip;

/* The favourite plug-ins' rows: any row may be dragged, but only to a
 * place among the top-level rows. */
class PluginTreeStore : public Gtk::TreeStore
{
public:
	static Glib::RefPtr<PluginTreeStore> create (Gtk::TreeModelColumnRecord const&);

protected:
	explicit PluginTreeStore (Gtk::TreeModelColumnRecord const& c)
		: Gtk::TreeStore (c)
	{
	}
	bool row_draggable_vfunc (Gtk::TreeModel::Path const&) const override;
	bool row_drop_possible_vfunc (Gtk::TreeModel::Path const& dest, Gtk::SelectionData const&) const override;
};

class Mixer_UI : public SorrelWidgets::Tabbable,
		 public Kiln::ScopedConnectionList,
		 public SORREL::SessionHandlePtr,
		 public AxisViewProvider,
		 public MixerSpill
{
public:
	static Mixer_UI* instance ();
	~Mixer_UI ();

	/* "Mixer" with the tab state as its first child */
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

	Gtk::Window* use_own_window (bool and_fill_it);
	void show_window ();

	void set_session (SORREL::Session*);
	void session_going_away ();

	AxisView* axis_view_by_stripable (boost::shared_ptr<SORREL::Stripable>) const;
	AxisView* axis_view_by_control (boost::shared_ptr<SORREL::AutomationControl>) const;

	void update_title ();
	void maximise_mixer_space ();
	void restore_mixer_space ();

	void showhide_mixer_list (bool);
	void showhide_vcas (bool);
	void showhide_martens (bool);
	void showhide_monitor_section (bool);
	void showhide_foldback_strip (bool);
	/* the monitor section's tear-off and its bus */
	void monitor_section_attached ();
	void monitor_section_detached ();
	void monitor_section_going_away ();
	/* the one monitor section, docked beside the master strip or in a
	 * window of its own ("floating-monitor-section") */
	MonitorSection& monitor_section () { return *_monitor_section; }
	/* the strip of the session's foldback busses, none without one */
	FoldbackStrip* foldback_strip () const { return _foldback_strip.get (); }

	void parameter_changed (std::string const&);
	void ui_parameter_changed (std::string);

	void set_strip_width (Width, bool save);
	void strip_width_changed ();
	void sync_switchers ();
	void switch_strip_eqs (bool);
	void switch_strip_bus (bool);
	void switch_strip_ctrls (bool);
	/* the switcher flags: which sections every strip shows */
	bool showing_strip_eqs () const { return _show_eqs; }
	bool showing_strip_bus () const { return _show_bus; }
	bool showing_strip_ctrls () const { return _show_ctrls; }
	void toggle_strip_eqs () { switch_strip_eqs (!_show_eqs); }
	void toggle_strip_bus () { switch_strip_bus (!_show_bus); }
	void toggle_strip_ctrls () { switch_strip_ctrls (!_show_ctrls); }

	int start_updating ();
	int stop_updating ();
	void fast_update_strips ();

	/* the strips list */
	void show_strip (MixerStrip*);
	void hide_strip (MixerStrip*);
	void update_track_visibility ();
	void set_all_strips_visibility (bool);
	/* 0 every route, 1 audio tracks, 2 busses, 3 MIDI tracks */
	void set_all_audio_midi_visibility (int kind, bool);
	void show_all_routes () { set_all_strips_visibility (true); }
	void hide_all_routes () { set_all_strips_visibility (false); }
	void show_all_audiotracks () { set_all_audio_midi_visibility (1, true); }
	void hide_all_audiotracks () { set_all_audio_midi_visibility (1, false); }
	void show_all_audiobus () { set_all_audio_midi_visibility (2, true); }
	void hide_all_audiobus () { set_all_audio_midi_visibility (2, false); }
	void show_all_miditracks () { set_all_audio_midi_visibility (3, true); }
	void hide_all_miditracks () { set_all_audio_midi_visibility (3, false); }
	void track_visibility_changed (std::string const& path);
	void new_track_or_bus ();

	RouteProcessorSelection& selection () { return mixer_selection; }
	/* the plug-in manager of every strip's box, made at the first ask */
	PluginSelector* plugin_selector ();

	/* mixer actions (mixer_actions.cc): on the strips selected in the mixer */
	typedef std::set<boost::shared_ptr<SORREL::AutomationControl>> GainControlSet;
	void solo_action ();
	void mute_action ();
	void rec_enable_action ();
	void step_gain_up_action ();
	void step_gain_down_action ();
	void unity_gain_action ();
	void toggle_monitor_action (SORREL::MonitorChoice);
	void toggle_midi_input_active (bool flip_others);
	void do_vca_assign (boost::shared_ptr<SORREL::VCA>);
	void do_vca_unassign (boost::shared_ptr<SORREL::VCA>);
	void select_none ();
	/* the selected strips' processor boxes; delete: every strip's */
	void copy_processors ();
	void cut_processors ();
	void paste_processors ();
	void delete_processors ();
	void select_all_processors ();
	void toggle_processors ();
	void ab_plugins ();
	void deselect_all_strip_processors ();
	void select_next_strip ();
	void select_prev_strip ();
	void scroll_left ();
	void scroll_right ();
	void vca_scroll_left ();
	void vca_scroll_right ();
	void mt_scroll_left ();
	void mt_scroll_right ();
	/* the wheel on the strip, VCA and mix-bus panes: one strip a step */
	bool on_scroll_event (GdkEventScroll*);
	bool on_vca_scroll_event (GdkEventScroll*);
	bool on_mt_scroll_event (GdkEventScroll*);
	/* a context click on an empty pane opens the add-tracks dialog */
	bool strip_scroller_button_release (GdkEventButton*);
	bool masters_scroller_button_release (GdkEventButton*);
	/* favourite plug-ins dropped on the strip pane: a MIDI track for
	 * each instrument among them; false when none was made */
	bool scroller_drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y,
					  Gtk::SelectionData const&, guint info, guint time);
	bool add_instrument_tracks (std::list<std::shared_ptr<SORREL::PluginPreset>> const&,
				    Glib::RefPtr<Gdk::DragContext> const&, guint time);
	/* the strip at x in the window's content; a boundary pixel is the
	 * left strip's */
	MixerStrip* strip_by_x (int x);
	/* the program's Escape: no strip and no processor selected */
	void escape ();
	/* the selected strips' gain controls with their groups' */
	GainControlSet selected_gaincontrols () const;
	/* a gain stepped by 0.1 dB; silence stays silent */
	static float stepped_gain (float, bool up);

	/* spill (mixer_ui_spill.cc): the strip pane shows only the strips
	 * that feed one VCA or one mix bus */
	void show_spill (boost::shared_ptr<SORREL::Stripable>) override;
	bool showing_spill_for (boost::shared_ptr<SORREL::Stripable>) const override;

	/* the favourite plug-ins (mixer_ui_favorites.cc) */
	enum ProcessorPosition { AddTop = 0, PreFader = 1, PostFader = 2, AddBottom = 3 };
	void refill_favorite_plugins ();
	void refill_tag_combo ();
	void plugin_list_changed ();
	void save_plugin_order_file ();
	/* the order and expansion kept in the plug-in order file */
	void apply_plugin_order (XMLNode const& mixer_node);
	void add_favorite_processor (std::shared_ptr<SORREL::PluginPreset>, ProcessorPosition);
	void add_selected_processor (ProcessorPosition);
	void remove_selected_from_favorites ();
	void delete_selected_preset ();
	std::shared_ptr<SORREL::PluginPreset> selected_plugin ();
	struct PluginsDisplayModelColumns : public Gtk::TreeModel::ColumnRecord {
		PluginsDisplayModelColumns ()
		{
			add (name);
			add (plugin);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::shared_ptr<SORREL::PluginPreset>> plugin;
	};
	PluginsDisplayModelColumns const& favorites_columns () const { return favorite_plugins_columns; }
	Glib::RefPtr<PluginTreeStore> favorites_model () const { return favorite_plugin_model; }
	Gtk::TreeView& favorites_display () { return favorite_plugins_display; }
	Gtk::ComboBoxText& favorites_tag_combo () { return favorite_plugins_tag_combo; }

	/* the route group list (mixer_ui_groups.cc) */
	void route_groups_changed ();
	void add_route_group (SORREL::RouteGroup*);
	void new_route_group ();
	void remove_selected_route_group ();
	void activate_all_route_groups ();
	void disable_all_route_groups ();
	void set_route_group_activation (SORREL::RouteGroup*, bool);
	Glib::RefPtr<Gtk::ListStore> groups_model () const { return group_model; }
	Gtk::TreeView& groups_display () { return group_display; }
	/* the route-group tabs above the strips */
	MixerGroupTabs* route_group_tabs () const { return group_tabs; }

	struct StripableDisplayModelColumns : public Gtk::TreeModel::ColumnRecord {
		StripableDisplayModelColumns ()
		{
			add (text);
			add (visible);
			add (stripable);
			add (strip);
		}
		Gtk::TreeModelColumn<std::string> text;
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Stripable>> stripable;
		Gtk::TreeModelColumn<AxisView*> strip;
	};

	struct GroupDisplayModelColumns : public Gtk::TreeModel::ColumnRecord {
		GroupDisplayModelColumns ()
		{
			add (visible);
			add (text);
			add (group);
		}
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<std::string> text;
		Gtk::TreeModelColumn<SORREL::RouteGroup*> group;
	};

	/* for tests and the other views */
	std::list<MixerStrip*> const& strip_list () const { return strips; }
	StripableDisplayModelColumns const& strips_columns () const { return stripable_columns; }
	GroupDisplayModelColumns const& groups_columns () const { return group_columns; }
	Glib::RefPtr<Gtk::ListStore> strips_model () const { return track_model; }
	Gtk::TreeView& strips_display () { return track_display; }
	/* A PNG picture of the strips, the mix busses, the VCAs when their
	 * pane shows and the master strip at path; false without a session
	 * or when it cannot be written (the error stream says why). */
	bool screenshot (std::string const& path);
	/* the strips of the strip pane, left to right */
	std::list<MixerStrip*> packed_strips () const;
	MixerStrip* strip_by_stripable (boost::shared_ptr<SORREL::Stripable>) const;
	MixerStrip* strip_by_route (boost::shared_ptr<SORREL::Route>) const;
	/* true while a click on a strip is handled: its selection change
	 * does not scroll the strip pane again */
	bool selection_without_scroll () const { return _selection_without_scroll; }
	/* a button released on a strip: selects it (alone, toggled or as
	 * the end of a range) and scrolls it into view */
	bool strip_button_release_event (GdkEventButton*, MixerStrip*);
	MixerStrip* master_strip () const;
	Gtk::Widget& mix_bus_cell (int n) { return marten_cells[n]; }
	Gtk::Widget& mix_bus_pane () { return marten_pane; }
	SorrelWidgets::Pane& pane (int n);
	bool maximised () const { return _maximised; }
	/* the five dividers from the saved layout; once, as the window is built */
	void restore_dividers ();
	Width strip_width () const { return _strip_width; }

	/* the VCA pane (mixer_ui_vcas.cc) */
	std::list<VCAMasterStrip*> const& vca_strip_list () const { return vca_strips; }
	VCAMasterStrip* vca_strip_by_vca (boost::shared_ptr<SORREL::Stripable>) const;
	bool vca_button_release_event (GdkEventButton*, VCAMasterStrip*);
	Gtk::Widget& vca_area () { return vca_pane; }

private:
	Mixer_UI ();
	static Mixer_UI* _instance;

	/* the widget tree, outside in */
	Gtk::VBox content_box;
	SorrelWidgets::HPane list_hpane;
	Gtk::VBox list_box;
	SorrelWidgets::VPane rhs_pane2;
	SorrelWidgets::VPane rhs_pane1;
	Gtk::Frame favorite_plugins_frame;
	Gtk::VBox favorite_plugins_box;
	Gtk::ScrolledWindow favorite_plugins_scroller;
	Guikit::DnDTreeView<std::shared_ptr<SORREL::PluginPreset>> favorite_plugins_display;
	Gtk::ComboBoxText favorite_plugins_tag_combo;
	Gtk::Frame track_display_frame;
	Gtk::ScrolledWindow track_display_scroller;
	Gtk::TreeView track_display;
	Gtk::Frame group_display_frame;
	Gtk::VBox group_display_vbox;
	Gtk::ScrolledWindow group_display_scroller;
	Gtk::TreeView group_display;
	Gtk::HBox global_hpacker;
	SorrelWidgets::HPane inner_pane;
	SorrelWidgets::HPane innermost_pane;
	Gtk::ScrolledWindow strip_scroller;
	Gtk::VBox strip_group_box;
	MixerGroupTabs* group_tabs; // packed in strip_group_box, never deleted here
	Gtk::HBox strip_packer;
	SorrelWidgets::EventBoxExt scroller_base;
	Gtk::Button add_button;
	SorrelWidgets::SorrelDropShadow strip_shadow;
	Gtk::VBox marten_pane;
	Gtk::EventBox marten_spacer;
	Gtk::ScrolledWindow marten_scroller;
	Gtk::HBox marten_hpacker;
	SorrelWidgets::EventBoxExt marten_cells[12];
	Gtk::EventBox marten_filler;
	Gtk::VBox vca_pane;
	Gtk::EventBox vca_spacer;
	Gtk::ScrolledWindow vca_scroller;
	Gtk::HBox vca_hpacker;
	Gtk::EventBox vca_scroller_base;
	Gtk::Button vca_add_button;
	SorrelWidgets::SorrelDropShadow vca_shadow;
	/* loaded here, before any strip section draws */
	MartenTextures textures;
	Gtk::HBox out_packer;
	Gtk::VBox master_column;
	Gtk::EventBox master_top_spacer;
	SorrelWidgets::EventBoxExt master_box;
	Gtk::EventBox master_bottom_spacer;
	Gtk::Frame monitor_section_frame;
	/* in the frame: the section, scrolling where the mixer is too short for it */
	MonitorScroller monitor_scroller;
	/* before the section, so the section leaves the window before it goes */
	std::unique_ptr<Gtk::Window> _monitor_window;
	std::unique_ptr<MonitorSection> _monitor_section;
	void place_monitor_section ();
	void bind_monitor_section ();
	sigc::connection _tearoff_detach_connection;
	sigc::connection _tearoff_attach_connection;
	Kiln::ScopedConnection _monitor_drop_connection;
	std::unique_ptr<FoldbackStrip> _foldback_strip;
	std::unique_ptr<PluginSelector> _plugin_selector;
	void update_foldback_strip ();

	std::list<MixerStrip*> strips;
	/* the VCA pane (mixer_ui_vcas.cc) */
	std::list<VCAMasterStrip*> vca_strips;
	Kiln::ScopedConnection vca_deletion_connection;
	void add_vca_strips (std::list<boost::shared_ptr<SORREL::VCA>> const&);
	VCAMasterStrip* add_vca_strip (boost::shared_ptr<SORREL::VCA> const&);
	void remove_vca_strip (VCAMasterStrip*);
	void drop_vca_strips ();
	void redisplay_vcas ();
	Width _strip_width;
	bool _show_eqs;
	bool _show_bus;
	bool _show_ctrls;
	bool _maximised;
	bool _show_foldback_strip;
	sigc::connection fast_screen_update_connection;
	sigc::connection order_write_connection;

	StripableDisplayModelColumns stripable_columns;
	GroupDisplayModelColumns group_columns;
	Glib::RefPtr<Gtk::ListStore> track_model;
	Glib::RefPtr<Gtk::ListStore> group_model;
	Gtk::Menu* track_menu;

	bool suppress_redisplay;
	bool ignore_reorder;
	bool removing_row;

	RouteProcessorSelection mixer_selection;
	Guikit::Bindings* bindings;

	void load_bindings ();
	void register_actions ();
	/* the pane toggles: each shows its pane as its action's state says */
	void toggle_mixer_list ();
	void toggle_vcas ();
	void toggle_martens ();
	void toggle_monitor_section ();
	void toggle_foldback_strip ();
	void vca_assign (boost::shared_ptr<SORREL::VCA>);
	void vca_unassign (boost::shared_ptr<SORREL::VCA>);
	void fit_own_window (Gtk::Window&);
	/* mixer actions (mixer_actions.cc) */
	std::set<AxisView*> axis_targets () const;
	template <class C>
	void control_action (boost::shared_ptr<C> (SORREL::Stripable::*get) () const);
	void step_gain (bool up);
	void toggle_midi_input_active_action ();
	void select_neighbour_strip (bool next);
	void step_pane (Gtk::ScrolledWindow&, std::vector<Gtk::Widget*> const&, bool left);
	std::vector<Gtk::Widget*> strip_pane_items ();
	std::vector<Gtk::Widget*> vca_pane_items ();
	std::vector<Gtk::Widget*> mt_pane_items ();
	/* spill (mixer_ui_spill.cc) */
	boost::weak_ptr<SORREL::Stripable> _spilled;
	double _spill_scroll_position = 0;
	/* true when a spill view was shown; false: the normal view is due */
	bool redisplay_spill ();
	void spill_redisplay (boost::shared_ptr<SORREL::VCA>);
	void spill_redisplay_mt (boost::shared_ptr<SORREL::Stripable>);
	void spill_show_wanted (std::function<bool (boost::shared_ptr<SORREL::Route> const&)> const& wanted);

	/* strips of a session */
	void initial_track_display ();
	void add_stripables (std::list<boost::shared_ptr<SORREL::Stripable>>&);
	void add_routes (std::list<boost::shared_ptr<SORREL::Route>>&);
	void routes_added ();
	void remove_strip (MixerStrip*);

	/* the strips list */
	void setup_track_display ();
	void redisplay_track_list ();
	void sync_presentation_info_from_treeview ();
	void sync_treeview_from_presentation_info (Kiln::PropertyChange const&);
	void presentation_info_changed (Kiln::PropertyChange const&);
	void stripable_property_changed (Kiln::PropertyChange const&, boost::weak_ptr<SORREL::Stripable>);
	bool track_display_button_press (GdkEventButton*);
	void track_list_delete (Gtk::TreeModel::Path const&);
	void track_list_reorder (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&, int*);
	void build_track_menu ();
	void move_stripable_into_view (boost::shared_ptr<SORREL::Stripable>);
	void move_vca_into_view (boost::shared_ptr<SORREL::Stripable>);
	void move_marten_into_view (boost::shared_ptr<SORREL::Stripable>);
	bool _selection_without_scroll = false;

	bool ignore_session () const;

	/* the favourite plug-ins (mixer_ui_favorites.cc) */
	PluginsDisplayModelColumns favorite_plugins_columns;
	Glib::RefPtr<PluginTreeStore> favorite_plugin_model;
	SORREL::PluginInfoList favorite_order;
	std::map<std::string, bool> favorite_ui_state; // by unique id: the row expanded
	void setup_favorite_plugins ();
	void refiller (SORREL::PluginInfoList& result, SORREL::PluginInfoList const& infos);
	void tag_combo_changed ();
	void store_current_favorite_order ();
	void sync_treeview_from_favorite_order ();
	void save_favorite_ui_state (Gtk::TreeModel::iterator const&, Gtk::TreeModel::Path const&);
	void sync_treeview_favorite_ui_state (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void plugin_row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	bool plugin_row_button_press (GdkEventButton*);
	void popup_note_context_menu (GdkEventButton*);
	void plugin_drop (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData const&);
	/* where the strip's gain stage is in the route's processors */
	static int fader_index (SORREL::Route const&);

	/* the route group list (mixer_ui_groups.cc) */
	bool in_group_row_change = false; // the mixer writes rows itself
	bool in_group_refill = false;     // the list is cleared and refilled
	Kiln::ScopedConnectionList _group_connections;
	void setup_group_display ();
	void connect_route_groups ();
	void clear_route_groups ();
	void route_group_property_changed (SORREL::RouteGroup*, Kiln::PropertyChange const&);
	void route_group_row_change (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&);
	void route_group_name_edit (Glib::ustring const& path, Glib::ustring const& text);
	void route_group_row_deleted (Gtk::TreeModel::Path const&);
	bool group_display_button_press (GdkEventButton*);
	void popup_route_group_menu (SORREL::RouteGroup*, guint button, guint32 time);
};
