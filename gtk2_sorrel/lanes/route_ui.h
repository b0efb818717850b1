/* RouteUI: the base of every view of one track or bus (editor lane, mixer
 * strip, console sections).
 *
 * It owns the buttons every such view shows (mute, solo, record enable,
 * show sends, monitor input and disk, polarity) and the menus behind them,
 * binds the view to one route, follows the route's, the session's and the
 * configurations' changes (delivered in the GUI thread with an
 * invalidation record for the view, so no handler runs after the view
 * went) and answers what kind of route it shows. Subclasses pack the
 * buttons they want and label mute and solo (set_button_names); the base
 * packs nothing.
 *
 * The button gestures, by modifier role (exact match unless said):
 *   mute:    click toggles; middle click is momentary; Tertiary acts
 *            against the group; Primary+Tertiary every route but the
 *            master and monitor busses.
 *   solo:    as mute, Primary+Tertiary every route; containing
 *            Primary+Secondary exclusive solo; Primary solo isolate.
 *   record:  Primary+Tertiary every track; Tertiary (button 1) against
 *            the group; no momentary mode.
 *   In/Disk: toggle that monitoring source; Primary+Tertiary every
 *            route, Primary against the group.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gdkmm/color.h>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "controls/sorrel_button.h"
#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/config_types.h"
#include "sorrel/mute_master.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "lanes/selectable.h"

namespace SORREL {
class Delivery;
class Track;
class AudioTrack;
class MidiTrack;
class Route;
class RouteGroup;
class Stripable;
} // namespace SORREL

class StripableColorDialog;
class SorrelDialog;
class SorrelWindow;
namespace Gtk {
class TextView;
}

class RouteUI : public virtual Selectable,
		public virtual SORREL::SessionHandlePtr,
		public virtual Kiln::ScopedConnectionList,
		public virtual sigc::trackable
{
public:
	explicit RouteUI (SORREL::Session*);
	virtual ~RouteUI ();

	virtual void set_route (boost::shared_ptr<SORREL::Route>);
	/* texts and tooltips of the mute and solo buttons */
	virtual void set_button_names () = 0;
	virtual void set_color (uint32_t);
	virtual void processors_changed () {}
	virtual void route_property_changed (Kiln::PropertyChange const&) = 0;
	virtual void route_active_changed () {}
	virtual void step_edit_changed (bool);
	/* redraws the record button; the argument is the blink phase */
	virtual void blink_rec_display (bool onoff);
	virtual void map_frozen ();
	virtual void start_step_editing () {}
	virtual void stop_step_editing () {}
	virtual void route_color_changed () {}

	/* once per view, with the session set; the constructor calls it when
	 * it is given a session */
	void init ();
	/* drops what belongs to the bound route */
	void reset ();

	boost::shared_ptr<SORREL::Route> route () const { return _route; }
	boost::shared_ptr<SORREL::Stripable> stripable () const;
	SORREL::RouteGroup* route_group () const;
	/* the route as a track of that kind; empty for a bus or without a route */
	boost::shared_ptr<SORREL::Track> track () const;
	boost::shared_ptr<SORREL::AudioTrack> audio_track () const;
	boost::shared_ptr<SORREL::MidiTrack> midi_track () const;
	bool is_track () const;
	bool is_audio_track () const;
	bool is_midi_track () const;
	/* "route <id>": the view's key in the GUI object state (needs a route) */
	std::string route_state_id () const;
	/* the group's colour when the group shares colour, else the route's */
	Gdk::Color route_color () const;
	/* true while the route has no colour of its own */
	bool set_color_from_route () const;
	/* the colour chooser for this route */
	void choose_color ();
	/* this route, or the routes of the editor's selected lanes */
	void set_route_active (bool, bool apply_to_selection);
	/* a name with a colon only when the user confirms it */
	bool verify_new_route_name (std::string const&);

	/* the route's comment in a window of the view's own; an edit reaches
	 * the route when the window is hidden */
	void open_comment_editor ();
	void toggle_comment_editor ();
	void comment_editor_done_editing ();
	void comment_changed ();
	SorrelWindow* comment_editor_window () const { return _comment_editor_window.get (); }
	Gtk::TextView* comment_editor_area () const { return _comment_editor_area; }

	/* the route's patch selector (the application object makes it), made
	 * on first use, then presented */
	void select_midi_patch ();
	SorrelDialog* patch_change_dialog () const { return _patch_change_dialog.get (); }
	/* the instrument's patch names were read anew; the patch selector
	 * follows */
	sigc::signal<void> PatchNamesChanged;
	void delete_patch_change_dialog ();

	/* sets the route's hidden flag; false when it had that state already */
	bool mark_hidden (bool yn);

	void session_going_away () override;

	/* route operations the mixer strip's route menu offers
	 * (route_ui_operations.cc) */
	/* asks for a new name; a colon only when the user confirms it */
	void route_rename ();
	/* asks for a name and a description in a dialog that does not block,
	 * then writes the route as a track or bus template (the application
	 * object's dialog) */
	void save_as_template ();
	/* the route's protection follows denormal_menu_item */
	void toggle_denormal_protection ();
	/* the route's plug-ins with their input and output pins */
	/* the route's pin window, shared by its views */
	void manage_pins ();
	void maybe_add_route_print_mgr ();
	/* each output pair of the instrument to a bus or track of its own */
	void fan_out (bool to_busses, bool group);
	void duplicate_selected_routes ();
	/* the last built menu's "Protect Against Denormals" */
	Gtk::CheckMenuItem* denormal_menu_item = nullptr;

	/* mute */
	bool mute_press (GdkEventButton*);
	bool mute_release (GdkEventButton*);
	void update_mute_display ();
	void solo_changed_so_update_mute ();
	/* off, explicitly or implicitly active, as the track list draws it */
	static SorrelWidgets::ActiveState mute_active_state (SORREL::Session*, boost::shared_ptr<SORREL::Stripable>);

	/* solo */
	bool solo_press (GdkEventButton*);
	bool solo_release (GdkEventButton*);
	bool solo_isolate_button_release (GdkEventButton*);
	bool solo_safe_button_release (GdkEventButton*);
	void update_solo_display ();
	static SorrelWidgets::ActiveState solo_active_state (boost::shared_ptr<SORREL::Stripable>);
	static SorrelWidgets::ActiveState solo_isolate_active_state (boost::shared_ptr<SORREL::Stripable>);
	static SorrelWidgets::ActiveState solo_safe_active_state (boost::shared_ptr<SORREL::Stripable>);

	/* record enable and monitoring */
	bool rec_enable_press (GdkEventButton*);
	bool rec_enable_release (GdkEventButton*);
	void check_rec_enable_sensitivity ();
	void route_rec_enable_changed ();
	void session_rec_enable_changed ();
	void track_mode_changed ();
	bool monitor_input_press (GdkEventButton*) { return false; }
	bool monitor_input_release (GdkEventButton*);
	bool monitor_disk_press (GdkEventButton*) { return false; }
	bool monitor_disk_release (GdkEventButton*);
	void update_monitoring_display ();
	/* where a track's disk reader and writer sit in its processing; a bus has none */
	void set_disk_io_point (SORREL::DiskIOPoint);

	/* polarity */
	void setup_invert_buttons ();
	void update_polarity_display ();
	void set_invert_sensitive (bool);
	static constexpr uint32_t _max_invert_buttons = 3;

	/* routing: the routing windows of the route's input and output (the
	 * application object makes them), built on first use and kept */
	void edit_input_configuration ();
	void edit_output_configuration ();
	void disconnect_input ();
	void disconnect_output ();
	/* the route's output has an audio port */
	bool has_audio_outputs () const;
	SorrelWindow* input_selector () const { return _input_selector.get (); }
	SorrelWindow* output_selector () const { return _output_selector.get (); }

	/* the program's own port names start with this */
	static std::string program_port_prefix;

	/* Showing a bus's sends (route_ui_sends.cc): one bus at a time for
	 * the whole program, chosen with a bus view's show-sends button;
	 * every view hears the choice, in the choosing (GUI) thread. */
	static Kiln::Signal1<void, boost::shared_ptr<SORREL::Route>> BusSendDisplayChanged;
	/* none ends the display */
	static void set_showing_sends_to (boost::shared_ptr<SORREL::Route>);
	static boost::shared_ptr<SORREL::Route> showing_sends_to () { return _showing_sends_to.lock (); }
	/* the base lights and blinks the show-sends button of the chosen
	 * bus's view and clears it on every other view */
	virtual void bus_send_display_changed (boost::shared_ptr<SORREL::Route>);
	/* the show-sends button's handlers: a click on a bus's view toggles
	 * the choice; presses on a track's view are taken and do nothing */
	bool show_sends_press (GdkEventButton*);
	bool show_sends_release (GdkEventButton*);
	void send_blink (bool onoff);
	bool show_sends_blinking () const { return _send_blink_connection.connected (); }
	/* the show-sends button's context menu: sends into this bus from
	 * all or the selected routes, and the gains of the sends into it */
	void build_sends_menu ();
	Gtk::Menu* sends_menu () const { return _sends_menu.get (); }
	/* one aux send into this bus on every track (and bus) without one */
	void create_sends (SORREL::Placement, bool include_buses);
	/* the same on the editor's selected lanes: their audio tracks, or
	 * every route with include_buses */
	void create_selected_sends (SORREL::Placement, bool include_buses);
	void set_sends_gain_to_zero ();
	void set_sends_gain_to_unity ();
	void set_sends_gain_from_track ();

	/* the delivery (main outputs or a send) the view shows; empty until
	 * a mixer strip sets it */
	boost::shared_ptr<SORREL::Delivery> current_delivery;
	/* set while the view itself sets a toggle or an item's state: what
	 * that sets off is no user's choice, and an output bundle is not
	 * connected for it */
	bool ignore_toggle = false;

	SorrelWidgets::SorrelButton* mute_button;
	SorrelWidgets::SorrelButton* solo_button;
	SorrelWidgets::SorrelButton* rec_enable_button;
	SorrelWidgets::SorrelButton* show_sends_button;
	SorrelWidgets::SorrelButton* monitor_input_button;
	SorrelWidgets::SorrelButton* monitor_disk_button;
	/* made by a subclass (the mixer strip); may stay empty */
	SorrelWidgets::SorrelButton* solo_isolated_led;
	SorrelWidgets::SorrelButton* solo_safe_led;

	/* the polarity buttons' row, packed by the subclass */
	Gtk::HBox _invert_buttons_box;
	std::vector<SorrelWidgets::SorrelButton*> const& invert_buttons () const { return _invert_buttons; }

	Gtk::Menu* mute_menu () const { return _mute_menu; }
	Gtk::Menu* solo_menu () const { return _solo_menu; }
	Gtk::Menu* record_menu () const { return _record_menu; }
	Gtk::Menu* invert_menu () const { return _invert_menu; }

protected:
	/* deletes the view through its virtual destructor */
	void self_delete ();
	void parameter_changed (std::string const&);
	void route_gui_changed (Kiln::PropertyChange const&);

	void build_mute_menu ();
	void init_mute_menu (SORREL::MuteMaster::MutePoint, Gtk::CheckMenuItem*);
	void toggle_mute_menu (SORREL::MuteMaster::MutePoint, Gtk::CheckMenuItem*);
	void muting_change ();

	void build_solo_menu ();
	void toggle_solo_isolated (Gtk::CheckMenuItem*);
	void toggle_solo_safe (Gtk::CheckMenuItem*);

	void build_record_menu ();
	void toggle_rec_safe ();
	void toggle_step_edit ();
	bool monitor_release (GdkEventButton*, SORREL::MonitorChoice);

	bool invert_press (GdkEventButton*);
	bool invert_release (GdkEventButton*, uint32_t channel);
	void invert_menu_toggled (uint32_t channel);

	boost::shared_ptr<SORREL::Route> _route;
	/* true: the view goes when its route goes */
	bool _self_delete;
	Kiln::ScopedConnectionList _route_connections;

	/* what a momentary (middle-button) press changed, undone on release */
	struct MomentaryRelease {
		explicit MomentaryRelease (bool was_active)
			: active (was_active)
			, exclusive (false)
		{
		}
		boost::shared_ptr<SORREL::RouteList> routes;
		boost::shared_ptr<SORREL::RouteList> routes_on;
		boost::shared_ptr<SORREL::RouteList> routes_off;
		bool active;
		bool exclusive;
	};
	MomentaryRelease* _mute_release;
	MomentaryRelease* _solo_release;

private:
	void route_going_away ();
	void set_blink_connection ();

	Gtk::Menu* _mute_menu;
	Gtk::CheckMenuItem* _pre_fader_mute_check;
	Gtk::CheckMenuItem* _post_fader_mute_check;
	Gtk::CheckMenuItem* _listen_mute_check;
	Gtk::CheckMenuItem* _main_mute_check;

	Gtk::Menu* _solo_menu;
	Gtk::CheckMenuItem* _solo_isolated_check;
	Gtk::CheckMenuItem* _solo_safe_check;

	Gtk::Menu* _record_menu;
	Gtk::CheckMenuItem* _rec_safe_item;
	Gtk::CheckMenuItem* _step_edit_item;
	bool _in_menu_update;

	std::vector<SorrelWidgets::SorrelButton*> _invert_buttons;
	uint32_t _n_polarity_invert;
	Gtk::Menu* _invert_menu;
	int _i_am_the_modifier;

	/* made on first use */
	std::unique_ptr<StripableColorDialog> _color_picker;
	std::unique_ptr<SorrelWindow> _input_selector;
	std::unique_ptr<SorrelWindow> _comment_editor_window;
	std::unique_ptr<SorrelDialog> _patch_change_dialog;
	Gtk::TextView* _comment_editor_area = nullptr;
	void setup_comment_editor ();
	std::unique_ptr<SorrelWindow> _output_selector;

	sigc::connection _blink_connection;
	sigc::connection _send_blink_connection;
	std::unique_ptr<Gtk::Menu> _sends_menu;
	void add_sends (SORREL::RouteList const& senders, SORREL::Placement);
	void set_sends_gain (std::function<double (SORREL::Route&)> const&);
	static boost::weak_ptr<SORREL::Route> _showing_sends_to;
	sigc::connection _gui_config_connection;
	Kiln::ScopedConnection _freeze_connection;
	bool _initialised;
};
