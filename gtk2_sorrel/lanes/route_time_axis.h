/* RouteTimeAxisView: the editor lane of a track or bus; its route is the
 * RouteUI's. The header shows the route's name (renamed in place), the
 * route view's buttons, the route group, playlist and automation buttons
 * and the track number, laid out per route kind and per height; the lane
 * follows the route's name, colour, presentation and removal. It owns the
 * region container of its kind (made by the lane of each kind after
 * set_route), attaches it once built and passes height, zoom and layer
 * display changes on to it.
 *
 * GUI state under "rtav <route id>": "height", "visible", "layer-display".
 * GUI thread only. */
#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "controls/sorrel_button.h"
#include "sorrel/region.h"

#include "config/editing.h"
#include "lanes/lane_meter.h"
#include "lanes/route_group_menu.h"
#include "lanes/route_ui.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/track_view_list.h"

class AutomationLine;
class AutomationTimeAxisView;
namespace SorrelCanvas {
class Rectangle;
}
class Selection;
struct PasteContext;

namespace SORREL {
class Processor;
}

class RouteTimeAxisView : public RouteUI, public StripableTimeAxisView
{
public:
	RouteTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~RouteTimeAxisView () override;
	/* the time ranges fade the regions of the playlist they cover an
	 * edge of, each change a step of the open undo command */
	void fade_range (TimeSelection&) override;

	void set_route (boost::shared_ptr<SORREL::Route>) override;
	std::string name () const override;
	Gdk::Color color () const override { return route_color (); }
	boost::shared_ptr<SORREL::Stripable> stripable () const override { return StripableTimeAxisView::stripable (); }
	std::string state_id () const override;
	void set_button_names () override;
	void route_property_changed (Kiln::PropertyChange const&) override;
	void route_active_changed () override;
	void route_color_changed () override;
	void map_frozen () override;
	boost::shared_ptr<SORREL::Playlist> playlist () const override;

	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;

	StreamView* view () const override { return _view; }
	LayerDisplay layer_display () const override;
	void set_layer_display (LayerDisplay, bool apply_to_selection = false);
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf) override;
	void set_samples_per_pixel (double) override;
	void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
			      std::list<Selectable*>&, bool within = false) override;
	void get_inverted_selectables (Selection&, std::list<Selectable*>&) override;
	void set_selected_points (PointSelection&) override;
	void set_selected_regionviews (RegionSelection&) override;
	/* the outline of a time stretch in progress on this lane, in the band
	 * of the stretched region's layer */
	void show_timestretch (SORREL::samplepos_t start, SORREL::samplepos_t end, int layers, int layer) override;
	void hide_timestretch () override;
	SorrelCanvas::Rectangle* timestretch_rect () const { return _timestretch_rect; }
	/* the track's playlist's next region or region boundary from pos in
	 * the direction dir; none (-1) on a bus */
	boost::shared_ptr<SORREL::Region> find_next_region (SORREL::samplepos_t pos, SORREL::RegionPoint,
							    int32_t dir) const;
	SORREL::samplepos_t find_next_region_boundary (SORREL::samplepos_t pos, int32_t dir) const;
	void selection_click (GdkEventButton*) override;
	bool can_edit_name () const override;
	bool name_entry_changed (std::string const&) override;
	void build_display_menu () override;
	/* a kind of lane's own entries, right after "Height" */
	virtual void append_extra_display_menu_items () {}
	void drop_display_menu () override;
	/* this track's, or every selected track's, when the item is active */
	void set_align_choice (Gtk::RadioMenuItem*, SORREL::AlignChoice, bool apply_to_selection);

	SORREL::RouteGroup* route_group () const override;

	/* the time selection's ranges of the track's playlist cut, copied or
	 * cleared, the copies to the cut buffer; undo records to the open command */
	void cut_copy_clear (Selection&, Editing::CutCopyOp);
	/* the cut buffer's next playlist not taken in this paste into the
	 * track's playlist at pos; false when there was none */
	bool paste (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext&, int32_t sub_num);

	/* name and track number from the route */
	void label_view ();
	void update_track_number_visibility ();
	/* for a track: the playlist button follows whether it can change */
	void update_playlist_tip ();
	void parameter_changed (std::string const&);
	/* for a track: map_frozen */
	void update_diskstream_display ();

	/* the level meter; fast_update reads new peaks (the editor calls it on
	 * its super-rapid timer) */
	void reset_meter ();
	void show_meter () { reset_meter (); }
	void hide_meter ();
	void clear_meter ();
	void fast_update ();
	LaneMeter& lane_meter () { return _lane_meter; }

	SorrelWidgets::SorrelButton& route_group_button () { return _route_group_button; }
	SorrelWidgets::SorrelButton& playlist_button () { return _playlist_button; }
	SorrelWidgets::SorrelButton& automation_button () { return _automation_button; }
	SorrelWidgets::SorrelButton& number_label () { return _number_label; }
	Gtk::Menu* playlist_menu () const { return _playlist_menu; }
	RouteGroupMenu* route_group_menu () const { return _route_group_menu; }
	Gtk::Menu* display_menu_ptr () const { return display_menu; }
	/* the playlist menu of the playlist button and the display menu */
	void build_playlist_menu ();
	/* A new empty playlist for the track, or a copy of its current one,
	 * under a name no playlist has: the group's next take when the group
	 * shares selection, else a bumped name. The name is asked for when
	 * prompt is given (the command is on this lane alone). The
	 * playlists are those of the session before the command began, so
	 * every lane of a group gets the same take. The switch is one step
	 * of the editor's open command. */
	void use_new_playlist (bool prompt, std::vector<boost::shared_ptr<SORREL::Playlist>> const&, bool copy);
	/* the route's name, the group's and the next take after the highest
	 * take of the group among the playlists */
	std::string resolve_new_group_playlist_name (std::string const& basis,
						     std::vector<boost::shared_ptr<SORREL::Playlist>> const&) const;
	void rename_current_playlist ();
	/* re-label after a playlist or take change; not when this lane made it */
	void playlist_changed () { label_view (); }
	void take_name_changed (void* src)
	{
		if (src != this) {
			label_view ();
		}
	}
	/* the current playlist's regions go, in the editor's open command */
	void clear_playlist ();
	void show_playlist_selector ();
	/* the route is in an active group that shares selection */
	bool group_shares_selection () const;
	/* ".Group.", the infix of the group's take names */
	std::string group_take_infix () const;
	/* the route is a mix bus: shown by its own editor flag */
	bool is_mix_bus () const;

	/* ---- underlays: another lane's regions drawn in this one as ghosts ---- */
	/* a stream already shown changes nothing */
	void add_underlay (StreamView*, bool update_xml = true);
	void remove_underlay (StreamView*);
	/* the underlays of the saved state; 0 */
	int set_underlay_state ();
	/* an "Underlays" submenu of one remove item per underlay, when there
	 * is one */
	void build_underlay_menu (Gtk::Menu*);
	std::list<StreamView*> const& underlay_streams () const { return _underlay_streams; }
	std::list<RouteTimeAxisView*> const& underlay_mirrors () const { return _underlay_mirrors; }

	/* ---- automation child lanes ---- */
	bool automation_click (GdkEventButton*);
	virtual void build_automation_action_menu (bool for_selection);
	Gtk::Menu* automation_action_menu () const { return _automation_action_menu; }
	void show_all_automation (bool apply_to_selection = false) override;
	void show_existing_automation (bool apply_to_selection = false) override;
	void hide_all_automation (bool apply_to_selection = false) override;
	void apply_to_selected_routes (void (RouteTimeAxisView::*) (bool));
	void show_processor_automation (bool existing_only);
	void toggle_automation_track (Tessera::Parameter const&);
	Gtk::CheckMenuItem* automation_child_menu_item (Tessera::Parameter const&) override;
	void create_automation_child (Tessera::Parameter const&, bool show) override;
	virtual void create_gain_automation_child (Tessera::Parameter const&, bool show);
	virtual void create_trim_automation_child (Tessera::Parameter const&, bool show);
	virtual void create_mute_automation_child (Tessera::Parameter const&, bool show);
	void ensure_pan_views (bool show);
	/* the pan lanes follow every change of the route's panner */
	void watch_panner_shell ();
	/* a region view the container adds gets a ghost in each child lane */
	void region_view_added (RegionView*);
	std::list<boost::shared_ptr<AutomationTimeAxisView>> const& pan_tracks () const { return _pan_tracks; }
	void remove_child (boost::shared_ptr<TimeAxisView>) override;

	/* a plug-in parameter's child lane and its menu item */
	struct ProcessorAutomationNode {
		ProcessorAutomationNode (Tessera::Parameter w, Gtk::CheckMenuItem* mitem, RouteTimeAxisView& p)
			: what (w)
			, menu_item (mitem)
			, parent (p)
		{
		}
		~ProcessorAutomationNode ();
		Tessera::Parameter what;
		Gtk::CheckMenuItem* menu_item;
		boost::shared_ptr<AutomationTimeAxisView> view;
		RouteTimeAxisView& parent;
	};
	/* what a processor offers */
	struct ProcessorAutomationInfo {
		explicit ProcessorAutomationInfo (boost::shared_ptr<SORREL::Processor> i)
			: processor (i)
			, valid (true)
			, menu (0)
		{
		}
		~ProcessorAutomationInfo ();
		boost::shared_ptr<SORREL::Processor> processor;
		bool valid;
		Gtk::Menu* menu;
		std::vector<ProcessorAutomationNode*> lines;
	};
	void setup_processor_menu_and_curves ();
	virtual void processors_changed ();
	/* the instrument's note names read again; a change refreshes the patch selector */
	void reread_midnam ();
	/* the instrument's name for a value of a controller on the lane's
	 * channel; false when it names none (only MIDI lanes know names) */
	virtual bool controller_value_name (uint8_t /*controller*/, uint16_t /*value*/, std::string& /*name*/)
	{
		return false;
	}
	void drop_instrument_ref () { _instrument_connections.drop_connections (); }
	virtual void add_processor_to_subplugin_menu (boost::weak_ptr<SORREL::Processor>);
	void add_existing_processor_automation_curves (boost::weak_ptr<SORREL::Processor>);
	void add_processor_automation_curve (boost::shared_ptr<SORREL::Processor>, Tessera::Parameter);
	void processor_menu_item_toggled (ProcessorAutomationInfo*, ProcessorAutomationNode*);
	void processor_automation_track_hidden (ProcessorAutomationNode*, boost::shared_ptr<SORREL::Processor>);
	ProcessorAutomationNode* find_processor_automation_node (boost::shared_ptr<SORREL::Processor>,
								 Tessera::Parameter);
	boost::shared_ptr<AutomationLine> find_processor_automation_curve (boost::shared_ptr<SORREL::Processor>,
									   Tessera::Parameter);
	Gtk::Menu& subplugin_menu () { return _subplugin_menu; }
	/* the mix-bus sends' first parameters, shown in the automation menu after "Mute" */
	std::vector<Gtk::CheckMenuItem*> const& mtsend_items () const { return _mtsend_items; }
	void clear_mtsend_items ();

protected:
	/* the header's style names for the lane kind given ("AudioTrackControlsBase"
	 * and the like), with the route's active state */
	void set_control_names (std::string const& kind);
	/* the header's controls or its inactive table by the route's active
	 * flag; going inactive hides the automation children too */
	void show_active_state ();
	/* the region container; made by the lane of each kind */
	StreamView* _view;

	SorrelWidgets::SorrelButton _route_group_button;
	SorrelWidgets::SorrelButton _playlist_button;
	SorrelWidgets::SorrelButton _automation_button;
	SorrelWidgets::SorrelButton _number_label;
	Gtk::Menu* _playlist_menu;
	RouteGroupMenu* _route_group_menu;
	/* while the display menu sets its radio items' first states */
	bool _ignore_layer_display;
	/* each lane lists the other's stream exactly when that lane lists it
	 * as a mirror */
	std::list<StreamView*> _underlay_streams;
	std::list<RouteTimeAxisView*> _underlay_mirrors;
	/* the saved underlays, when a state holds some */
	XMLNode* _underlay_xml_node = nullptr;
	Kiln::ScopedConnectionList _lane_connections;
	LaneMeter _lane_meter;

	bool route_group_click (GdkEventButton*);
	/* the theme's colours changed */
	void color_handler ();
	SorrelCanvas::Rectangle* _timestretch_rect = nullptr;
	void speed_changed ();
	sigc::connection _speed_idle;
	void io_changed ();
	void meter_changed ();
	/* 6 for a mono route's meter, else 3 */
	int meter_width () const;
	bool playlist_click (GdkEventButton*);
	/* the other tracks of a take-sharing group follow to the same take */
	void use_playlist (Gtk::RadioMenuItem*, boost::weak_ptr<SORREL::Playlist>);
	/* the editor's playlist command on this lane */
	void playlist_menu_command (void (PublicEditor::*) (TimeAxisView*));
	/* the display menu's alignment choices; none unless the selected
	 * tracks share one choice */
	Gtk::Menu* build_alignment_menu (TrackViewList const&);

	/* ---- automation child lanes ---- */
	void setup_automation ();
	void teardown_automation ();
	Gtk::Menu* _automation_action_menu;
	Gtk::Menu _subplugin_menu;
	std::list<boost::shared_ptr<AutomationTimeAxisView>> _pan_tracks;
	std::list<ProcessorAutomationInfo*> _processor_automation;
	std::map<Tessera::Parameter, Gtk::CheckMenuItem*> _subplugin_menu_map;
	/* owned by the lane, not by the menu that shows them */
	std::vector<Gtk::CheckMenuItem*> _mtsend_items;
	Kiln::ScopedConnectionList _automation_connections;
	Kiln::ScopedConnectionList _instrument_connections;
};
