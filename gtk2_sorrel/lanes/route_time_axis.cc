/*
 * Builds and runs one route's lane in the editor: its header buttons and meter, its menus, its
 * playlist commands and its link to the stream view that draws the regions. Construction makes a
 * lane without a route; set_route then fills the header, restores saved state and connects the
 * signals that later call back into the small refresh methods. Height, meters and button
 * visibility come together in set_height and reset_meter. The menus are thrown away and rebuilt
 * when opened, from the current selection. Playlist methods rely on names of the form
 * route.group.take to keep grouped tracks on the same take. Underlays are kept as paired lists in
 * two lanes, which add_underlay, remove_underlay and the destructor keep in step.
 */
#include "lanes/route_time_axis.h"

#include <algorithm>

#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stock.h>

#include "controls/prompter.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/command.h"
#include "kiln/compose.h"
#include "kiln/enumwriter.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/io.h"
#include "sorrel/meter.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/track.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"

#include "config/application_hooks.h"
#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_keyboard.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "lanes/audio_streamview.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"

using namespace SorrelWidgets;

// The route is not known yet, so methods that can run before set_route test _route, and _view
// stays 0 until a stream view exists. Code using either must keep those tests.
RouteTimeAxisView::RouteTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: SessionHandlePtr (s)
	, RouteUI (s)
	, StripableTimeAxisView (ed, s, canvas)
	, _view (0)
	, _route_group_button (Q_ ("RTAV|G"))
	, _playlist_button (Q_ ("RTAV|P"))
	, _automation_button (Q_ ("RTAV|A"))
	, _playlist_menu (0)
	, _route_group_menu (0)
	, _ignore_layer_display (false)
	, _lane_meter (s, 75, 14)
	, _automation_action_menu (0)
{
	_number_label.set_name ("tracknumber label");
	/* clicks on the number are clicks on the header */
	_number_label.set_events (Gdk::EventMask (0));

	if (s) {
		// The connection goes into _lane_connections, which the destructor drops, and names the UI
		// instance as the event loop, because parameter_changed touches widgets.
		s->config.ParameterChanged.connect (
			_lane_connections, invalidator (*this), [this] (std::string p) { parameter_changed (p); },
			Guikit::UI::instance ());
	}
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &RouteTimeAxisView::parameter_changed));
	// Called by hand once, since the signal reports only later changes and the meter limit has to
	// match the current setting from the start.
	parameter_changed ("editor-stereo-only-meters");
}

// The order matters. Queued calls and connections go first so that nothing calls into a
// half-destroyed lane, and the underlay links are undone while _view still exists, because
// remove_underlay uses the view to find its owner and its regions.
RouteTimeAxisView::~RouteTimeAxisView ()
{
	_speed_idle.disconnect ();
	_lane_connections.drop_connections ();
	// Without a route the ID is empty and there is no node of this lane's own to remove.
	if (!state_id ().empty ()) {
		gui_object_state ().remove_node (state_id ());
	}
	clear_property_cache ();
	delete _playlist_menu;
	_playlist_menu = 0;
	/* no lane keeps a stream or a mirror of this one */
	while (!_underlay_streams.empty ()) {
		StreamView* v = _underlay_streams.front ();
		remove_underlay (v);
		// remove_underlay normally has erased v already. This second removal makes the loop end
		// even when it returned early.
		_underlay_streams.remove (v);
	}
	while (!_underlay_mirrors.empty ()) {
		RouteTimeAxisView* m = _underlay_mirrors.front ();
		// The other lane shows this lane's view as an underlay. Its remove_underlay also erases it
		// from _underlay_mirrors here; with no _view it does nothing, and the next line shortens
		// the list instead.
		m->remove_underlay (_view);
		_underlay_mirrors.remove (m);
	}
	delete _view;
	_view = 0;
	teardown_automation ();
	children.clear ();
	delete _route_group_menu;
	_route_group_menu = 0;
	// Sent last, when the view and the menus are gone, so a receiver can use the pointer to forget
	// the lane but not to ask it about its contents.
	CatchDeletion (this); /* EMIT SIGNAL */
}

// Attaches widgets and connects signals without undoing earlier ones, so a lane is given its route
// once. A null route stops after the base classes have been told and leaves the header empty.
void
RouteTimeAxisView::set_route (boost::shared_ptr<SORREL::Route> rt)
{
	RouteUI::set_route (rt);
	set_stripable (rt);
	if (!rt) {
		return;
	}

	_canvas_display->set_name (string_compose ("main for %1", rt->name ()));
	_selection_group->set_name (string_compose ("selections for %1", rt->name ()));
	_ghost_group->set_name (string_compose ("ghosts for %1", rt->name ()));

	_lane_meter.set_controls (rt);
	_lane_meter.level_meter ().set_no_show_all ();
	_lane_meter.setup_meters (50, meter_width (), 2);
	_lane_meter.update_gain_sensitive ();

	// The saved height wins if it is there and parses as a number; otherwise the lane gets the
	// normal preset. This early call gives the meter and the base class a height before the
	// widgets are attached, and the call at the end of the method repeats it for the finished
	// header.
	std::string const h = gui_property ("height");
	uint32_t height_px;
	if (!h.empty () && Kiln::string_to_uint32 (h, height_px)) {
		set_height (height_px, OnlySelf);
	} else {
		set_height (preset_height (HeightNormal), OnlySelf);
	}

	std::string text;
	// The auditioner's lane is forced hidden whatever was saved. Others get a default only when
	// nothing was saved: hidden for the master and the mix buses, visible for the rest.
	if (rt->presentation_info ().flags () & SORREL::PresentationInfo::Auditioner) {
		Kiln::bool_to_string (false, text);
		set_gui_property ("visible", text);
	} else if (gui_property ("visible").empty ()) {
		Kiln::bool_to_string (!(rt->is_master () || is_mix_bus ()), text);
		set_gui_property ("visible", text);
	}

	// From here on set_height and the meter handlers may ask for redraws.
	suppress_redraw = false;

	for (SorrelButton* b : { &_route_group_button, &_playlist_button, &_automation_button }) {
		b->set_name ("route button");
	}
	// Connecting with false puts the handler before the button's default one, so its return value
	// decides whether the default handler still runs.
	_route_group_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &RouteTimeAxisView::route_group_click), false);
	_playlist_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &RouteTimeAxisView::playlist_click), false);
	setup_automation ();

	for (SorrelWidgets::SorrelButton* b : { mute_button, solo_button, rec_enable_button, &_playlist_button,
						&_automation_button, &_route_group_button }) {
		b->set_tweaks (SorrelWidgets::SorrelButton::TrackHeader);
	}

	if (is_track ()) {
		controls_table.attach (*rec_enable_button, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
		if (is_midi_track ()) {
			rec_enable_button->set_tooltip_text (_ ("Record (Right-click for Step Edit)"));
			_lane_meter.set_fader_name ("MidiTrackFader");
		} else {
			rec_enable_button->set_tooltip_text (_ ("Record"));
			_lane_meter.set_fader_name ("AudioTrackFader");
		}
		update_playlist_tip ();
		track ()->PlaylistChanged.connect (
			_lane_connections, invalidator (*this), [this] () { update_playlist_tip (); },
			Guikit::UI::instance ());
	} else {
		_lane_meter.set_fader_name ("AudioBusFader");
		// A bus has no record button. An empty widget in the same size group holds the column, so
		// mute and solo line up with those of the tracks.
		Gtk::Fixed* blank = Gtk::manage (new Gtk::Fixed ());
		controls_button_size_group->add_widget (*blank);
		controls_table.attach (*blank, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
		blank->show ();
	}

	top_hbox.pack_end (_lane_meter.level_meter (), false, false, 2);

	if (rt->is_master ()) {
		_route_group_button.set_sensitive (false);
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	rt->meter_change.connect (
		_lane_connections, invalidator (*this), [this] () { meter_changed (); }, gui);
	// A route may lack an input or an output, so each is tested before connecting.
	for (boost::shared_ptr<SORREL::IO> io : { rt->input (), rt->output () }) {
		if (io) {
			io->changed.connect (
				_lane_connections, invalidator (*this),
				[this] (SORREL::IOChange, void*) { io_changed (); }, gui);
		}
	}
	rt->TrackNumberChanged.connect (
		_lane_connections, invalidator (*this), [this] () { label_view (); }, gui);

	controls_table.attach (*mute_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_button_size_group->add_widget (*mute_button);
	if (rt->is_master ()) {
		// The master has no solo button in its header, and the blank keeps that column's width.
		Gtk::Fixed* blank = Gtk::manage (new Gtk::Fixed ());
		controls_button_size_group->add_widget (*blank);
		controls_table.attach (*blank, 2, 3, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
		blank->show ();
	} else {
		controls_table.attach (*solo_button, 2, 3, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	}
	solo_button->set_tooltip_text (_ ("Solo"));
	mute_button->set_tooltip_text (_ ("Mute"));
	// Has to come after the plain tooltips, because in listen mode it replaces "Solo" with the
	// after-fade or pre-fade text.
	set_button_names ();

	controls_table.attach (_route_group_button, 2, 3, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (_lane_meter.gain_slider (), 3, 5, 2, 3, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND,
			       1, 0);
	_route_group_button.set_tooltip_text (_ ("Route Group"));
	_automation_button.set_tooltip_text (is_midi_track () ? _ ("MIDI Controllers and Automation")
							      : _ ("Automation"));

	update_track_number_visibility ();
	route_active_changed ();
	label_view ();

	controls_table.attach (_automation_button, 1, 2, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	// Only a track in Normal mode gets a playlist button. set_height makes the same test before
	// showing or hiding it, so the two conditions must stay alike.
	if (is_track () && track ()->mode () == SORREL::Normal) {
		controls_table.attach (_playlist_button, 0, 1, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	}
	_y_position = -1;

	if (is_track ()) {
		std::string const ld = gui_property ("layer-display");
		if (!ld.empty ()) {
			// Any saved text but "Stacked" reads as Overlaid. With false the mode is set on this
			// lane alone and not on the selection.
			set_layer_display (ld == "Stacked" ? Stacked : Overlaid, false);
		}
		boost::shared_ptr<SORREL::Track> t = track ();
		t->FreezeChange.connect (
			_lane_connections, invalidator (*this), [this] () { map_frozen (); }, gui);
		t->SpeedChanged.connect (
			_lane_connections, invalidator (*this), [this] () { speed_changed (); }, gui);
		// Run once by hand to pick up a track that is frozen already when the lane is made.
		map_frozen ();
	}

	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &RouteTimeAxisView::color_handler));
	delete _route_group_menu;
	/* a group made from the lane's menu shares mute and solo */
	_route_group_menu = new RouteGroupMenu (_session, RouteGroupMenu::NewGroupProperties { true, true, true });
	_lane_meter.level_meter ().signal_scroll_event ().connect (
		sigc::mem_fun (*this, &RouteTimeAxisView::controls_ebox_scroll), false);

	/* the header's rows as the height has them, now that every button is in */
	set_height (height, OnlySelf);
}

std::string
RouteTimeAxisView::name () const
{
	return _route ? _route->name () : std::string ();
}

// Key of the lane's saved GUI state. It is built from the route's ID, not its name, so renaming
// the route keeps the saved height, visibility and layer mode. It is empty while there is no
// route, which the destructor tests.
std::string
RouteTimeAxisView::state_id () const
{
	return _route ? "rtav " + _route->id ().to_s () : std::string ();
}

bool
RouteTimeAxisView::is_mix_bus () const
{
	// Number 0 means that the route is not a mix bus.
	return _route && _route->mix_bus_number () != 0;
}

void
RouteTimeAxisView::set_button_names ()
{
	/* a solo-safe route's solo button looks insensitive */
	boost::shared_ptr<SORREL::SoloSafeControl> safe = _route ? _route->solo_safe_control () : nullptr;
	solo_button->set_visual_insensitive (safe && safe->solo_safe ());
	if (SORREL::Config->get_solo_control_is_listen_control ()) {
		switch (SORREL::Config->get_listen_position ()) {
		case SORREL::AfterFaderListen:
			// Q_ drops the context before the bar, which is there for translators, so the button
			// reads "A".
			solo_button->set_text (Q_ ("AfterFader|A"));
			solo_button->set_tooltip_text (_ ("After-fade listen (AFL)"));
			break;
		case SORREL::PreFaderListen:
			solo_button->set_text (Q_ ("PreFader|P"));
			solo_button->set_tooltip_text (_ ("Pre-fade listen (PFL)"));
			break;
		}
	} else {
		solo_button->set_text (Q_ ("Solo|S"));
		solo_button->set_tooltip_text (_ ("Solo"));
	}
	mute_button->set_text (Q_ ("Mute|M"));
}

void
RouteTimeAxisView::route_property_changed (Kiln::PropertyChange const&)
{
	label_view ();
}

void
RouteTimeAxisView::label_view ()
{
	std::string const x = name ();
	if (x != name_label.get_text ()) {
		name_label.set_text (x);
	}
	inactive_label.set_text (string_compose ("(%1)", x));
	// The sign is dropped for display, so -3 and 3 both show "3", and 0 shows nothing.
	int64_t const n = _route ? _route->track_number () : 0;
	_number_label.set_text (n == 0 ? std::string () : std::to_string (n < 0 ? -n : n));
}

void
RouteTimeAxisView::route_active_changed ()
{
	update_track_number_visibility ();
}

// Composes the widget names the theme styles are looked up by: kind "AudioTrack" on an inactive,
// selected lane gives "AudioTrackInactiveSelected". Both variants are stored, so that a later
// change of selection can pick one without knowing the kind. A lane without a route counts as
// active.
void
RouteTimeAxisView::set_control_names (std::string const& kind)
{
	std::string const state = !_route || _route->active () ? "" : "Inactive";
	controls_base_selected_name = kind + state + "Selected";
	controls_base_unselected_name = kind + state + "Unselected";
	std::string const& n = selected () ? controls_base_selected_name : controls_base_unselected_name;
	controls_ebox.set_name (n);
	time_axis_frame.set_name (n);
}

// Swaps the full header for the reduced one. The number label lives in whichever table is in use,
// and update_track_number_visibility moves it.
void
RouteTimeAxisView::show_active_state ()
{
	if (!_route || _route->active ()) {
		inactive_table.hide ();
		controls_table.show ();
	} else {
		controls_table.hide ();
		inactive_table.show ();
		hide_all_automation (false);
	}
}

void
RouteTimeAxisView::update_track_number_visibility ()
{
	RedisplaySuspension rs;
	bool const show = _session && _session->config.get_track_name_number () && _route && !_route->is_master ();
	// A GTK widget can have only one parent, so the label must leave its old table before it is
	// attached to the other. It is a member and not a managed widget, so taking it out does not
	// destroy it.
	if (Gtk::Container* p = _number_label.get_parent ()) {
		p->remove (_number_label);
	}
	if (!show) {
		_number_label.hide ();
		return;
	}
	if (_route->active ()) {
		controls_table.attach (_number_label, 3, 4, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 1, 0);
	} else {
		inactive_table.attach (_number_label, 0, 1, 0, 1, Gtk::SHRINK, Gtk::EXPAND | Gtk::FILL, 1, 0);
	}
	size_number_label (_number_label);
	_number_label.show ();
}

// Serves both the session's and the UI's configuration signals, so it is handed many names that do
// not concern a lane and ignores them. The track number option is read from the session, the two
// meter options from the UI configuration.
void
RouteTimeAxisView::parameter_changed (std::string const& p)
{
	if (p == "track-name-number") {
		update_track_number_visibility ();
	} else if (p == "editor-stereo-only-meters") {
		_lane_meter.level_meter ().set_max_audio_meter_count (
			UIConfiguration::instance ().get_editor_stereo_only_meters () ? 2 : 0);
	} else if (p == "show-track-meters") {
		reset_meter ();
	}
}

void
RouteTimeAxisView::map_frozen ()
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		// g_error ends the program, so a call from another thread is fatal. The freeze signal is
		// therefore connected through the UI's event loop.
		g_error ("RouteTimeAxisView::map_frozen called outside the GUI thread");
	}
	if (boost::shared_ptr<SORREL::Track> t = track ()) {
		// The playlist button is disabled while the track is frozen, and use_playlist skips frozen
		// tracks in the same way when it switches a whole group.
		_playlist_button.set_sensitive (t->freeze_state () != SORREL::Track::Frozen);
	}
	RouteUI::map_frozen ();
}

void
RouteTimeAxisView::update_diskstream_display ()
{
	if (is_track ()) {
		map_frozen ();
	}
}

void
RouteTimeAxisView::speed_changed ()
{
	/* queued once; the lane's destructor drops a queued call */
	if (!_speed_idle.connected ()) {
		_speed_idle = Glib::signal_idle ().connect ([this] () {
			reset_samples_per_pixel ();
			// Returning false removes the idle handler after one run, so the next speed change
			// finds the connection closed and can queue again. Several changes before the handler
			// runs cost one recalculation.
			return false;
		});
	}
}

// A changed input or output can alter the number of metered streams, and with it the bar width
// from meter_width, so the meters are set up again.
void
RouteTimeAxisView::io_changed ()
{
	reset_meter ();
	if (_route && !suppress_redraw) {
		request_redraw ();
	}
}

int
RouteTimeAxisView::meter_width () const
{
	SORREL::PeakMeter const* m = _route ? _route->peak_meter ().get () : 0;
	// A single stream gets a bar of 6; two or more get 3 each, as does a lane without a route or
	// meter.
	return m && m->input_streams ().n_total () == 1 ? 6 : 3;
}

void
RouteTimeAxisView::reset_meter ()
{
	if (!UIConfiguration::instance ().get_show_track_meters ()) {
		hide_meter ();
		return;
	}
	// The meter is 9 shorter than the lane, so a lane of 60 gives 51. The cast to int comes before
	// the subtraction because the height is unsigned: a height of 5 gives -4 and not a huge
	// number.
	_lane_meter.setup_meters ((int) current_height () - 9, meter_width (), 2);
	_lane_meter.level_meter ().show ();
}

void
RouteTimeAxisView::hide_meter ()
{
	_lane_meter.clear_meters (true);
	_lane_meter.level_meter ().hide ();
}

void
RouteTimeAxisView::clear_meter ()
{
	_lane_meter.clear_meters (true);
}

void
RouteTimeAxisView::fast_update ()
{
	_lane_meter.update_meters ();
}

void
RouteTimeAxisView::meter_changed ()
{
	reset_meter ();
	if (_route && !suppress_redraw && UIConfiguration::instance ().get_show_track_meters ()) {
		request_redraw ();
	}
	_lane_meter.reset_peak_display ();
}

void
RouteTimeAxisView::route_color_changed ()
{
	if (_view) {
		_view->apply_color (color (), StreamView::RegionViews);
	}
	Gdk::Color const c = color ();
	// Gdk::Color channels have 16 bits, and the upper 8 of each go into an RGBA word with full
	// opacity. Red 0xffff, green 0x8000 and blue 0 become 0xff8000ff. The casts keep the shift by
	// 24 out of signed arithmetic.
	uint32_t const rgba = ((uint32_t) (c.get_red () >> 8) << 24) | ((uint32_t) (c.get_green () >> 8) << 16) |
			      ((uint32_t) (c.get_blue () >> 8) << 8) | 0xff;
	_number_label.set_fixed_colors (rgba, rgba);
}

// Mix buses have a hidden flag of their own, apart from the one other routes use.
// set_marked_for_display must choose the flag by the same test, or a lane could be hidden under
// one and looked up under the other.
bool
RouteTimeAxisView::marked_for_display () const
{
	if (!_route) {
		return false;
	}
	SORREL::PresentationInfo::Flag const f = _route->presentation_info ().flags ();
	if (is_mix_bus ()) {
		return !(f & SORREL::PresentationInfo::MartenEditorHidden);
	}
	return !(f & SORREL::PresentationInfo::Hidden);
}

// Returns true only if the flag really changed, and only then are the saved property written and
// the signals sent, so repeated calls with the same value stay quiet.
bool
RouteTimeAxisView::set_marked_for_display (bool yn)
{
	if (!_route) {
		return false;
	}
	SORREL::PresentationInfo& pi = _route->presentation_info ();
	if (is_mix_bus ()) {
		bool const hidden = pi.flags () & SORREL::PresentationInfo::MartenEditorHidden;
		// hidden is compared with the wanted hidden state: showing (yn true) a lane that is not
		// hidden compares false with false and returns early.
		if (hidden == !yn) {
			return false;
		}
		pi.set_marten_editor_hidden (!yn);
	} else {
		if (pi.hidden () == !yn) {
			return false;
		}
		pi.set_hidden (!yn);
	}
	std::string text;
	Kiln::bool_to_string (yn, text);
	// Kept in step with the flag because set_route looks at this property to decide whether the
	// lane still needs a default visibility.
	set_gui_property ("visible", text);
	_route->PresentationInfoChanged (); /* EMIT SIGNAL */
	SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange (SORREL::Properties::hidden));
	return true;
}

// Empty for a bus or a lane without a route, so callers test the result before use.
boost::shared_ptr<SORREL::Playlist>
RouteTimeAxisView::playlist () const
{
	boost::shared_ptr<SORREL::Track> t = track ();
	return t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
}

LayerDisplay
RouteTimeAxisView::layer_display () const
{
	return _view ? _view->layer_display () : Overlaid;
}

// With apply_to_selection the mode goes to the selected route lanes, and to this one only if it is
// among them. The inner calls pass false, which is what ends the recursion.
void
RouteTimeAxisView::set_layer_display (LayerDisplay d, bool apply_to_selection)
{
	// Set while build_display_menu prepares its radio items, so that handlers triggered by the
	// preparation do not change any lane.
	if (_ignore_layer_display) {
		return;
	}
	if (apply_to_selection) {
		// The list is copied so that the loop does not depend on the selection staying as it is
		// while lanes change.
		TrackViewList const sel (editor.get_selection ().tracks);
		for (TimeAxisView* tv : sel) {
			if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				rtv->set_layer_display (d, false);
			}
		}
		return;
	}
	if (_view) {
		_view->set_layer_display (d);
	}
	// Spaced is applied to the view but not saved, so the lane comes back in the last Overlaid or
	// Stacked mode.
	if (d != Spaced) {
		set_gui_property ("layer-display", d == Stacked ? "Stacked" : "Overlaid");
	}
}

void
RouteTimeAxisView::set_height (uint32_t h, TrackHeightMode m)
{
	// Read before TimeAxisView::set_height runs, since that call updates the height compared here.
	bool const changed = height == 0 || height != h;

	_lane_meter.setup_meters ((int) h - 9, meter_width (), 2);
	TimeAxisView::set_height (h, m);
	if (_view) {
		_view->set_height ((double) current_height ());
	}

	// Below the normal preset there is no room for the second row, so the fader and the group,
	// automation and playlist buttons are hidden. Mute, solo and record stay in the first row at
	// any height.
	bool const normal = current_height () >= preset_height (HeightNormal);
	mute_button->show ();
	if (!_route || _route->is_monitor () || _route->is_master ()) {
		solo_button->hide ();
	} else {
		solo_button->show ();
	}
	if (is_track ()) {
		rec_enable_button->show ();
	}
	bool const normal_mode = is_track () && track ()->mode () == SORREL::Normal;
	// Has to follow the base call, because it uses current_height (). It also hides the meter
	// again when track meters are switched off, which the setup at the top of the method does not
	// look at.
	reset_meter ();
	if (normal) {
		_lane_meter.gain_slider ().show ();
		_route_group_button.show ();
		_automation_button.show ();
		if (normal_mode) {
			_playlist_button.show ();
		}
	} else {
		_lane_meter.gain_slider ().hide ();
		_route_group_button.hide ();
		_automation_button.hide ();
		if (normal_mode) {
			_playlist_button.hide ();
		}
	}

	if (changed && !suppress_redraw) {
		request_redraw ();
	}
}

void
RouteTimeAxisView::set_samples_per_pixel (double spp)
{
	if (_view) {
		_view->set_samples_per_pixel (spp);
	}
	StripableTimeAxisView::set_samples_per_pixel (spp);
}

void
RouteTimeAxisView::get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
				    std::list<Selectable*>& results, bool within)
{
	/* negative bounds: the whole lane */
	if (_view && ((top < 0 && bottom < 0) || touched (top, bottom))) {
		_view->get_selectables (start, end, top, bottom, results, within);
	}
	TimeAxisView::get_selectables (start, end, top, bottom, results, within);
}

void
RouteTimeAxisView::set_selected_points (PointSelection& points)
{
	TimeAxisView::set_selected_points (points);
	/* the gain lines of the lane's audio regions */
	if (AudioStreamView* asv = dynamic_cast<AudioStreamView*> (_view)) {
		asv->set_selected_points (points);
	}
}

void
RouteTimeAxisView::get_inverted_selectables (Selection& sel, std::list<Selectable*>& results)
{
	if (_view) {
		_view->get_inverted_selectables (sel, results);
	}
	TimeAxisView::get_inverted_selectables (sel, results);
}

void
RouteTimeAxisView::show_timestretch (SORREL::samplepos_t start, SORREL::samplepos_t end, int layers, int layer)
{
	TimeAxisView::show_timestretch (start, end, layers, layer);
	hide_timestretch ();
	// The rectangle is made at the first stretch and then kept hidden for the next one, so other
	// methods must expect it to be null.
	if (!_timestretch_rect) {
		UIConfiguration const& c = UIConfiguration::instance ();
		_timestretch_rect = new SorrelCanvas::Rectangle (_canvas_display, SorrelCanvas::Rect ());
		_timestretch_rect->set_fill_color (c.color_mod ("time stretch fill", "time stretch fill"));
		_timestretch_rect->set_outline_color (c.color ("time stretch outline"));
	}
	_timestretch_rect->show ();
	_timestretch_rect->raise_to_top ();

	// The zoom is cut to a whole number and may then be 0, for instance from 0.5; at least 1 keeps
	// the divisions below valid.
	int64_t const z = std::max<int64_t> (1, editor.get_current_zoom ());
	uint32_t const h = current_height ();
	uint32_t const n = (uint32_t) std::max (1, layers);
	// The layer is forced into 0 to n - 1, so an out-of-range layer draws in the nearest band
	// instead of outside the lane.
	uint32_t const l = (uint32_t) std::max (0, std::min (layer, (int) n - 1));
	double const x0 = (double) (start / z);
	// The end is exclusive: with start 1000, end 2000 and zoom 100 the rectangle runs from x 10 to
	// x 19.
	double const x1 = (double) ((end - 1) / z);
	// Layer 0 is the lowest band. With height 100 and 4 layers, layer 0 spans 75 to 100 and layer
	// 1 spans 50 to 75. Each band's bottom uses the same formula as the top of the one below it,
	// so rounding leaves no gaps.
	double const y0 = (double) (((n - l - 1) * h) / n);
	double const y1 = (double) (((n - l) * h) / n);
	_timestretch_rect->set (SorrelCanvas::Rect (x0, y0, x1, y1));
}

void
RouteTimeAxisView::hide_timestretch ()
{
	TimeAxisView::hide_timestretch ();
	if (_timestretch_rect) {
		_timestretch_rect->hide ();
	}
}

void
RouteTimeAxisView::color_handler ()
{
	if (_timestretch_rect) {
		UIConfiguration const& c = UIConfiguration::instance ();
		_timestretch_rect->set_outline_color (c.color ("time stretch outline"));
		_timestretch_rect->set_fill_color (c.color ("time stretch fill"));
	}
	reset_meter ();
	route_color_changed ();
}

boost::shared_ptr<SORREL::Region>
RouteTimeAxisView::find_next_region (SORREL::samplepos_t pos, SORREL::RegionPoint point, int32_t dir) const
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	return pl ? pl->find_next_region (pos, point, dir) : boost::shared_ptr<SORREL::Region> ();
}

SORREL::samplepos_t
RouteTimeAxisView::find_next_region_boundary (SORREL::samplepos_t pos, int32_t dir) const
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	// -1 tells the caller that there is no boundary, here because the lane has no playlist.
	return pl ? pl->find_next_region_boundary (pos, dir) : -1;
}

void
RouteTimeAxisView::set_selected_regionviews (RegionSelection& regions)
{
	if (_view) {
		_view->set_selected_regionviews (regions);
	}
}

SORREL::RouteGroup*
RouteTimeAxisView::route_group () const
{
	return _route ? _route->route_group () : 0;
}

// Every path opens one reversible selection operation and commits it, so a click is a single step
// to undo. A new path has to keep that pairing.
void
RouteTimeAxisView::selection_click (GdkEventButton* ev)
{
	Selection& sel = editor.get_selection ();
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier |
									Guikit::Keyboard::PrimaryModifier)) {
		/* all lanes, or none */
		editor.begin_reversible_selection_op (_ ("Selection Click"));
		if (sel.selected (this)) {
			sel.clear_tracks (true);
		} else {
			editor.select_all_visible_lanes ();
		}
		editor.commit_reversible_selection_op ();
		return;
	}

	editor.begin_reversible_selection_op (_ ("Selection Click"));
	switch (SorrelKeyboard::selection_type (ev->state)) {
	case SorrelKeyboard::SelectionSet:
		sel.set (this);
		break;
	case SorrelKeyboard::SelectionAdd:
		sel.add (this);
		break;
	case SorrelKeyboard::SelectionToggle:
		sel.toggle (this);
		break;
	case SorrelKeyboard::SelectionExtend:
		editor.extend_selection_to_track (*this);
		break;
	default:
		break;
	}
	editor.commit_reversible_selection_op ();
	// The all-or-none click returns earlier, so only a click aimed at this lane moves the mixer
	// strip.
	editor.set_selected_mixer_strip (*this);
}

// A track's name is locked while it is record-enabled. Lanes without a track can be renamed at any
// time.
bool
RouteTimeAxisView::can_edit_name () const
{
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t) {
		return true;
	}
	return t->rec_enable_control ()->get_value () == 0;
}

// Returns true when the name was taken or is unchanged, false when it was refused. Edge whitespace
// is stripped before the checks, so a name of blanks counts as empty, and it is the stripped form
// that the route receives.
bool
RouteTimeAxisView::name_entry_changed (std::string const& text)
{
	if (!_route || text == _route->name ()) {
		return true;
	}
	std::string x = text;
	Kiln::strip_whitespace_edges (x);
	if (x.empty ()) {
		return false;
	}
	if (SORREL::SessionRoutes::route_name_internal (x)) {
		Guikit::UI::instance ()->popup_error (
			string_compose (_ ("The name \"%1\" is reserved for %2"), x, PROGRAM_NAME));
		return false;
	}
	if (!verify_new_route_name (x)) {
		return false;
	}
	_route->set_name (x);
	return true;
}

// With the primary modifier the click takes the route out of its group, and returning false lets
// the button's default handler run too. Otherwise the menu is built for this route alone, unlike
// in the display menu, where it covers the selection.
bool
RouteTimeAxisView::route_group_click (GdkEventButton* ev)
{
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		if (SORREL::RouteGroup* g = _route ? _route->route_group () : 0) {
			g->remove (_route);
		}
		return false;
	}
	RouteGroupMenu::WeakRouteList rl;
	rl.push_back (_route);
	// The same menu object also serves as a submenu of the display menu, and it has to be detached
	// from there before it can pop up by itself.
	_route_group_menu->detach ();
	_route_group_menu->build (rl);
	if (ev->button == 1) {
		Guikit::anchored_menu_popup (_route_group_menu->menu (), &_route_group_button, std::string (), 1,
					     ev->time);
	} else {
		_route_group_menu->menu ()->popup (ev->button, ev->time);
	}
	return true;
}

bool
RouteTimeAxisView::playlist_click (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return true;
	}
	// Makes no menu without a track or a session. The button is attached on tracks only, which is
	// what lets the popup below count on a menu.
	build_playlist_menu ();
	conditionally_add_to_selection ();
	Guikit::anchored_menu_popup (_playlist_menu, &_playlist_button, std::string (), 1, ev->time);
	return true;
}

// True when the group is active and shares selection. Then playlists are treated as takes: they
// are named for the group and switched together.
bool
RouteTimeAxisView::group_shares_selection () const
{
	SORREL::RouteGroup* g = route_group ();
	return g && g->is_active () && g->is_select ();
}

// Middle part of a take's name: group "Drums" gives ".Drums.", as in "Snare.Drums.2". It is empty
// without a group, and searching for an empty string finds a match at 0 and not npos, so callers
// must rule that case out first.
std::string
RouteTimeAxisView::group_take_infix () const
{
	SORREL::RouteGroup* g = route_group ();
	return g ? "." + g->name () + "." : std::string ();
}

namespace {

/* "name.N" becomes "name.N+1", any other name "name.1" */
std::string
bump_playlist_name (std::string const& name)
{
	std::string::size_type const dot = name.rfind ('.');
	// A dot with at most 8 digits after it counts as a number, which keeps std::stol in range.
	// "Bass.9" gives "Bass.10", "Bass.007" gives "Bass.8", and "Bass." or a longer number just
	// gets ".1" added.
	if (dot != std::string::npos && dot + 1 < name.size () &&
	    name.find_first_not_of ("0123456789", dot + 1) == std::string::npos && name.size () - dot <= 9) {
		return name.substr (0, dot + 1) + std::to_string (std::stol (name.substr (dot + 1)) + 1);
	}
	return name + ".1";
}

bool
playlist_name_taken (SORREL::Session& s, std::string const& name)
{
	return (bool) s.playlists ().by_name (name);
}

/* asks until the name is one no playlist has; false when cancelled */
bool
ask_playlist_name (SORREL::Session& s, std::string const& title, std::string const& prompt, Gtk::StockID const* stock,
		   std::string const& button, std::string& name)
{
	SorrelWidgets::Prompter p (true);
	p.set_title (title);
	p.set_prompt (prompt);
	// Without a stock ID the caller's own label is used and the accept button starts insensitive.
	// Renaming comes this way, with the playlist's present name as the initial text.
	if (stock) {
		p.add_button (*stock, Gtk::RESPONSE_ACCEPT);
	} else {
		p.add_button (button, Gtk::RESPONSE_ACCEPT);
		p.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	}
	p.set_initial_text (name);
	p.show_all ();
	// Any other response, such as closing the dialog, leaves the loop with name untouched. An
	// empty entry asks again.
	while (p.run () == Gtk::RESPONSE_ACCEPT) {
		std::string entered;
		p.get_result (entered);
		if (entered.empty ()) {
			continue;
		}
		if (playlist_name_taken (s, entered)) {
			SorrelMessageDialog msg (_ ("Given playlist name is not unique."), false, Gtk::MESSAGE_INFO,
						 Gtk::BUTTONS_OK);
			msg.run ();
			// The suggestion may be taken as well; it is checked like typed text in the next
			// round.
			p.set_initial_text (bump_playlist_name (entered));
			continue;
		}
		name = entered;
		return true;
	}
	return false;
}

/* undoes a track's switch to a new playlist by switching back */
class PlaylistSwitchCommand : public Command
{
public:
	PlaylistSwitchCommand (boost::shared_ptr<SORREL::Track> t, boost::shared_ptr<SORREL::Playlist> before,
			       boost::shared_ptr<SORREL::Playlist> after)
		: Command (_ ("switch playlist"))
		, _track (t)
		, _before (before)
		, _after (after)
	{
	}
	void operator() () override { use (_after); }
	void undo () override { use (_before); }

private:
	void use (boost::shared_ptr<SORREL::Playlist> const& pl)
	{
		// The track is held weakly, so the undo history does not keep a removed track alive, and
		// the step then does nothing. The same goes for a track that already uses the playlist.
		boost::shared_ptr<SORREL::Track> t = _track.lock ();
		if (t && pl && t->playlist () != pl) {
			t->use_playlist (pl);
		}
	}
	boost::weak_ptr<SORREL::Track> _track;
	/* held, so that the step can always go back to them */
	boost::shared_ptr<SORREL::Playlist> _before;
	boost::shared_ptr<SORREL::Playlist> _after;
};

} // namespace

void
RouteTimeAxisView::update_playlist_tip ()
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	if (!pl) {
		return;
	}
	std::string const infix = group_take_infix ();
	// For "Snare.Drums.2" the infix ".Drums." is found at 5 and is 7 long, so the take is the text
	// from 12 on, "2", and the tip reads "Take: Drums.2". A playlist named outside this scheme
	// gets the plain tip.
	std::string::size_type const at = infix.empty () ? std::string::npos : pl->name ().find (infix);
	if (group_shares_selection () && at != std::string::npos) {
		_playlist_button.set_tooltip_markup (
			string_compose (_ ("Take: %1.%2"), Guikit::markup_escape_text (route_group ()->name ()),
					Guikit::markup_escape_text (pl->name ().substr (at + infix.size ()))));
		return;
	}
	// Names are escaped because the tip is markup, where an "&" or "<" in a name would be read as
	// syntax.
	_playlist_button.set_tooltip_markup (std::string (_ ("Playlist")) + ": " +
					     Guikit::markup_escape_text (pl->name ()));
}

void
RouteTimeAxisView::build_playlist_menu ()
{
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t || !_session) {
		return;
	}
	delete _playlist_menu;
	_playlist_menu = new Gtk::Menu;
	_playlist_menu->set_name ("SorrelContextMenu");
	using namespace Gtk::Menu_Helpers;
	MenuList& items = _playlist_menu->items ();

	/* the playlists made for this track, oldest first, and the current one */
	std::vector<boost::shared_ptr<SORREL::Playlist>> mine;
	for (auto const& list : { _session->playlists ().get_used (), _session->playlists ().get_unused () }) {
		for (boost::shared_ptr<SORREL::Playlist> const& pl : list) {
			if (pl->orig_track_id () == t->id () || pl == t->playlist ()) {
				mine.push_back (pl);
			}
		}
	}
	// std::unique removes only neighbours that are equal, so the list must be sorted first.
	std::sort (mine.begin (), mine.end (), SORREL::SessionPlaylists::ByID ());
	mine.erase (std::unique (mine.begin (), mine.end ()), mine.end ());

	Gtk::RadioMenuItem::Group group;
	for (boost::shared_ptr<SORREL::Playlist> const& pl : mine) {
		Gtk::RadioMenuItem* item = Gtk::manage (new Gtk::RadioMenuItem (group, pl->name ()));
		// The weak pointer keeps an old menu from holding a playlist alive. The handler is
		// connected before set_active below, but use_playlist returns at once for the current
		// playlist, so building the menu switches nothing.
		item->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &RouteTimeAxisView::use_playlist),
							     item, boost::weak_ptr<SORREL::Playlist> (pl)));
		if (t->playlist () && pl->id () == t->playlist ()->id ()) {
			item->set_active (true);
		}
		items.push_back (*item);
	}
	bool const takes = group_shares_selection ();
	items.push_back (SeparatorElem ());
	items.push_back (
		MenuElem (_ ("Rename..."), sigc::mem_fun (*this, &RouteTimeAxisView::rename_current_playlist)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (takes ? _ ("New Take") : _ ("New..."),
				   sigc::bind (sigc::mem_fun (*this, &RouteTimeAxisView::playlist_menu_command),
					       &PublicEditor::new_playlists)));
	items.push_back (MenuElem (takes ? _ ("Copy Take") : _ ("New Copy..."),
				   sigc::bind (sigc::mem_fun (*this, &RouteTimeAxisView::playlist_menu_command),
					       &PublicEditor::copy_playlists)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_ ("Clear Current"),
				   sigc::bind (sigc::mem_fun (*this, &RouteTimeAxisView::playlist_menu_command),
					       &PublicEditor::clear_playlists)));
	items.push_back (SeparatorElem ());
	items.push_back (
		MenuElem (_ ("Select from All..."), sigc::mem_fun (*this, &RouteTimeAxisView::show_playlist_selector)));
	_playlist_menu->show_all ();
}

void
RouteTimeAxisView::playlist_menu_command (void (PublicEditor::*command) (TimeAxisView*))
{
	(editor.*command) (this);
}

void
RouteTimeAxisView::show_playlist_selector ()
{
	editor.show_playlist_selector (this);
}

// Runs for the radio item that loses the mark as well as for the one that gains it, hence the test
// of the item. A null item skips that test.
void
RouteTimeAxisView::use_playlist (Gtk::RadioMenuItem* item, boost::weak_ptr<SORREL::Playlist> wp)
{
	if (item && !item->get_active ()) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = wp.lock ();
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!pl || !t || pl == t->playlist ()) {
		return;
	}
	t->use_playlist (pl);
	update_playlist_tip ();
	if (_view) {
		_view->redisplay_track ();
	}
	if (!group_shares_selection ()) {
		return;
	}
	std::string const infix = group_take_infix ();
	std::string::size_type const at = pl->name ().find (infix);
	if (at == std::string::npos) {
		return;
	}
	// The other tracks of the group follow to the same take. If this one went to "Snare.Drums.2",
	// the route "Kick" gets "Kick.Drums.2": the playlist of that name if there is one, otherwise a
	// new one given that name.
	std::string const take = pl->name ().substr (at + infix.size ());
	for (boost::shared_ptr<SORREL::Route> const& r : route_group ()->route_list ()) {
		if (r == _route) {
			continue;
		}
		// Buses in the group give null here and are passed over, as are frozen tracks.
		boost::shared_ptr<SORREL::Track> other = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (!other || other->freeze_state () == SORREL::Track::Frozen) {
			continue;
		}
		std::string const wanted = r->name () + infix + take;
		if (boost::shared_ptr<SORREL::Playlist> existing = _session->playlists ().by_name (wanted)) {
			other->use_playlist (existing);
		} else if (other->use_new_playlist () == 0) {
			other->playlist ()->set_name (wanted);
		}
	}
}

// Looks for the highest take number among the given playlists and adds one. With "Kick.Drums.1"
// and "Snare.Drums.3" the Snare gets "Snare.Drums.4", so tracks handed the same list agree on the
// number even if some missed earlier takes. Needs a route, and a group for the infix.
std::string
RouteTimeAxisView::resolve_new_group_playlist_name (
	std::string const&, std::vector<boost::shared_ptr<SORREL::Playlist>> const& playlists) const
{
	std::string const infix = group_take_infix ();
	int highest = 0;
	for (boost::shared_ptr<SORREL::Playlist> const& pl : playlists) {
		std::string::size_type const at = infix.empty () ? std::string::npos : pl->name ().find (infix);
		if (at != std::string::npos) {
			highest = std::max (highest, Kiln::atoi (pl->name ().substr (at + infix.size ())));
		}
	}
	return _route->name () + infix + std::to_string (highest + 1);
}

void
RouteTimeAxisView::use_new_playlist (bool prompt, std::vector<boost::shared_ptr<SORREL::Playlist>> const& playlists,
				     bool copy)
{
	boost::shared_ptr<SORREL::Track> t = track ();
	boost::shared_ptr<SORREL::Playlist> old = t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
	if (!old || !_session || t->destructive ()) {
		return;
	}
	std::string name = old->name ();
	if (group_shares_selection ()) {
		name = resolve_new_group_playlist_name (name, playlists);
	}
	// The old playlist's own name is taken, so an ungrouped "Bass.1" becomes "Bass.2", or "Bass.3"
	// if that exists too. The name is thus unique even when nobody is asked.
	while (playlist_name_taken (*_session, name)) {
		name = bump_playlist_name (name);
	}
	if (prompt) {
		Gtk::StockID const stock = Gtk::Stock::NEW;
		if (!ask_playlist_name (*_session, copy ? _ ("New Copy Playlist") : _ ("New Playlist"),
					copy ? _ ("Name for playlist copy:") : _ ("Name for new playlist:"), &stock,
					std::string (), name)) {
			// Cancelling happens before the track is touched, so nothing has to be put back.
			return;
		}
	}
	// The name is tested first because use_new_playlist switches the track at once; a result other
	// than 0 means it failed.
	if (name.empty () || t->use_new_playlist () != 0) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	if (copy) {
		/* copies of the old one's regions, in its layering */
		SORREL::RegionList regions = old->region_list ();
		regions.sort ([] (boost::shared_ptr<SORREL::Region> const& a,
				  boost::shared_ptr<SORREL::Region> const& b) { return a->layer () < b->layer (); });
		// freeze and thaw bracket the whole copy and must stay paired, so no early return belongs
		// between them.
		pl->freeze ();
		for (boost::shared_ptr<SORREL::Region> const& r : regions) {
			pl->add_region (SORREL::RegionFactory::create (r), r->position ());
		}
		pl->thaw ();
	}
	pl->set_name (name);
	// The switch is already made when the step is recorded. Undo goes back to old, and redo
	// returns to pl with its regions, since the command holds both playlists.
	_session->undo ().add_command (new PlaylistSwitchCommand (t, old, pl));
	update_playlist_tip ();
	if (_view) {
		_view->redisplay_track ();
	}
}

void
RouteTimeAxisView::rename_current_playlist ()
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	if (!pl || !_session || !track () || track ()->destructive ()) {
		return;
	}
	std::string name = pl->name ();
	// The null stock ID selects the variant with its own "Rename" button.
	if (ask_playlist_name (*_session, _ ("Rename Playlist"), _ ("New name for playlist:"), 0, _ ("Rename"), name)) {
		pl->set_name (name);
		update_playlist_tip ();
	}
}

void
RouteTimeAxisView::clear_playlist ()
{
	boost::shared_ptr<SORREL::Track> t = track ();
	if (t && !t->destructive () && t->playlist ()) {
		editor.clear_playlist (t->playlist ());
	}
}

Gtk::Menu*
RouteTimeAxisView::build_alignment_menu (TrackViewList const& sel)
{
	int existing = 0, capture = 0, automatic = 0;
	bool kind_e = false, kind_c = false, kind_a = false;
	boost::shared_ptr<SORREL::Track> first;
	for (TimeAxisView* tv : sel) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = r ? r->track () : boost::shared_ptr<SORREL::Track> ();
		if (!t) {
			continue;
		}
		if (!first) {
			first = t;
		}
		switch (t->alignment_choice ()) {
		case SORREL::UseExistingMaterial:
			++existing;
			kind_e = true;
			break;
		case SORREL::UseCaptureTime:
			++capture;
			kind_c = true;
			break;
		case SORREL::Automatic:
			++automatic;
			kind_a = true;
			if (t->alignment_style () == SORREL::ExistingMaterial) {
				++existing;
			} else {
				++capture;
			}
			break;
		}
	}
	/* only for tracks that share one choice */
	if (!first || kind_e + kind_c + kind_a != 1) {
		return 0;
	}

	Gtk::Menu* m = Gtk::manage (new Gtk::Menu);
	m->set_name ("SorrelContextMenu");
	Gtk::RadioMenuItem::Group group;
	struct Choice {
		// N_ only marks the text for translation; _ () looks it up when the item is made.
		char const* label;
		SORREL::AlignChoice choice;
		bool active;
	} const choices[] = {
		{ N_ ("Automatic (based on I/O connections)"), SORREL::Automatic,
		  automatic > 0 && existing == 0 && capture == 0 },
		{ N_ ("Align With Existing Material"), SORREL::UseExistingMaterial,
		  existing > 0 && capture == 0 && automatic == 0 },
		{ N_ ("Align With Capture Time"), SORREL::UseCaptureTime,
		  existing == 0 && capture > 0 && automatic == 0 },
	};
	for (Choice const& c : choices) {
		Gtk::RadioMenuItem* i = Gtk::manage (new Gtk::RadioMenuItem (group, _ (c.label)));
		if (c.active) {
			// Set before the handler is connected, so preparing the menu does not change any
			// track.
			i->set_active (true);
		}
		SORREL::AlignChoice const v = c.choice;
		i->signal_activate ().connect ([this, i, v] () { set_align_choice (i, v, true); });
		m->append (*i);
		// Under Automatic an extra line tells which style the first track has at the moment.
		if (v == SORREL::Automatic && first->alignment_choice () == SORREL::Automatic) {
			m->append (
				*Gtk::manage (new Gtk::MenuItem (first->alignment_style () == SORREL::ExistingMaterial
									 ? _ ("(Currently: Existing Material)")
									 : _ ("(Currently: Capture Time)"))));
		}
	}
	m->show_all ();
	return m;
}

void
RouteTimeAxisView::set_align_choice (Gtk::RadioMenuItem* item, SORREL::AlignChoice choice, bool apply_to_selection)
{
	/* the item a choice displaces is activated too */
	if (!item->get_active ()) {
		return;
	}
	if (apply_to_selection) {
		TrackViewList const sel (editor.get_selection ().tracks);
		for (TimeAxisView* tv : sel) {
			if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
				r->set_align_choice (item, choice, false);
			}
		}
		return;
	}
	// Lanes without a track, such as buses in the selection, are left alone.
	if (boost::shared_ptr<SORREL::Track> t = track ()) {
		t->set_align_choice (choice, false);
	}
}

void
RouteTimeAxisView::drop_display_menu ()
{
	/* the old display menu would take the submenus kept here with it */
	if (_route_group_menu) {
		_route_group_menu->detach ();
	}
	for (Gtk::Menu* m : { &_subplugin_menu, _automation_action_menu, size_menu }) {
		// Some of these menus may not exist yet or may not be in use as a submenu, and only an
		// attached menu can be detached.
		if (m && m->get_attach_widget ()) {
			m->detach ();
		}
	}
	// Last, because this drops the menu from which the submenus have just been rescued.
	TimeAxisView::drop_display_menu ();
}

// Rebuilds the context menu from the selection as it is now. Most entries act on the selected
// lanes, so their state is worked out here by counting over them, and it goes stale if the menu is
// kept. Entries for inputs, activity, duplication and removal are left out for the master and the
// mix buses.
void
RouteTimeAxisView::build_display_menu ()
{
	using namespace Gtk::Menu_Helpers;

	drop_display_menu ();
	TimeAxisView::build_display_menu ();
	display_menu->set_name ("SorrelContextMenu");
	MenuList& items = display_menu->items ();

	items.push_back (MenuElem (_ ("Color..."), sigc::mem_fun (*this, &RouteTimeAxisView::choose_color)));
	items.push_back (MenuElem (_ ("Comments..."), sigc::mem_fun (*this, &RouteTimeAxisView::open_comment_editor)));
	bool const master_or_mix_bus = _route && (_route->is_master () || is_mix_bus ());
	if (!master_or_mix_bus) {
		items.push_back (MenuElem (_ ("Inputs..."),
					   sigc::mem_fun (*this, &RouteTimeAxisView::edit_input_configuration)));
	}
	items.push_back (
		MenuElem (_ ("Outputs..."), sigc::mem_fun (*this, &RouteTimeAxisView::edit_output_configuration)));
	items.push_back (SeparatorElem ());

	if (size_menu && size_menu->get_attach_widget ()) {
		size_menu->detach ();
	}
	build_size_menu ();
	items.push_back (MenuElem (_ ("Height"), *size_menu));
	items.push_back (SeparatorElem ());
	/* a lane kind's own items open the second part of the menu */
	append_extra_display_menu_items ();

	TrackViewList const sel (editor.get_selection ().tracks);

	if (is_track ()) {
		// Spaced counts as stacked. Two Overlaid lanes and one Stacked leave both items unmarked
		// and inconsistent, and a single lane that cannot change disables both.
		int overlaid = 0, stacked = 0, unchangeable = 0;
		for (TimeAxisView* tv : sel) {
			StreamView* v = tv->view ();
			if (!v) {
				continue;
			}
			/* a lane that cannot change counts only as such */
			if (!v->can_change_layer_display ()) {
				++unchangeable;
				continue;
			}
			switch (v->layer_display ()) {
			case Overlaid:
				++overlaid;
				break;
			case Stacked:
			case Spaced:
				++stacked;
				break;
			}
		}

		// Setting one radio item can activate another whose handler is already connected. The flag
		// makes set_layer_display ignore that and must be cleared again afterwards, or the lane
		// would stay deaf to mode changes.
		_ignore_layer_display = true;
		Gtk::Menu* layers_menu = Gtk::manage (new Gtk::Menu);
		layers_menu->set_name ("SorrelContextMenu");
		Gtk::RadioMenuItem::Group group;
		struct {
			char const* label;
			LayerDisplay d;
			bool active;
		} const modes[] = {
			{ N_ ("Overlaid"), Overlaid, overlaid > 0 && stacked == 0 },
			{ N_ ("Stacked"), Stacked, overlaid == 0 && stacked > 0 },
		};
		for (auto const& m : modes) {
			Gtk::RadioMenuItem* i = Gtk::manage (new Gtk::RadioMenuItem (group, _ (m.label)));
			i->set_active (m.active);
			i->set_inconsistent (overlaid > 0 && stacked > 0);
			LayerDisplay const d = m.d;
			/* the item a choice displaces is activated too */
			i->signal_activate ().connect ([this, i, d] () {
				if (i->get_active ()) {
					set_layer_display (d, true);
				}
			});
			i->set_sensitive (unchangeable == 0);
			layers_menu->append (*i);
		}
		_ignore_layer_display = false;
		items.push_back (MenuElem (_ ("Layers"), *layers_menu));

		if (Gtk::Menu* align = build_alignment_menu (sel)) {
			items.push_back (MenuElem (_ ("Alignment"), *align));
		}
		items.push_back (SeparatorElem ());

		build_playlist_menu ();
		items.push_back (MenuElem (_ ("Playlist"), *_playlist_menu));
		// The menu lists this lane's own playlists, so it is disabled when several lanes are
		// selected.
		items.back ().set_sensitive (sel.size () <= 1);
	}

	if (_route && !is_midi_track () && _route->the_instrument ()) {
		items.push_back (MenuElem (_ ("Patch Selector..."),
					   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::select_midi_patch)));
		items.push_back (SeparatorElem ());
	}

	if (_route && !_route->is_master () && _route_group_menu) {
		RouteGroupMenu::WeakRouteList rl;
		for (TimeAxisView* tv : sel) {
			if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
				if (r->route ()) {
					rl.push_back (r->route ());
				}
			}
		}
		// With no route lane selected, the group menu works on this lane's route.
		if (rl.empty ()) {
			rl.push_back (_route);
		}
		_route_group_menu->build (rl);
		items.push_back (MenuElem (_ ("Group"), *_route_group_menu->menu ()));
	}
	// Has to leave _automation_action_menu set, since the next line dereferences it.
	build_automation_action_menu (true);
	items.push_back (MenuElem (_ ("Automation"), *_automation_action_menu));
	items.push_back (SeparatorElem ());

	if (!master_or_mix_bus) {
		int active = 0, inactive = 0;
		for (TimeAxisView* tv : sel) {
			if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
				if (r->route () && r->route ()->active ()) {
					++active;
				} else if (r->route ()) {
					++inactive;
				}
			}
		}
		Gtk::CheckMenuItem* i = Gtk::manage (new Gtk::CheckMenuItem (_ ("Active")));
		// Decided when the menu is built: a click deactivates only if all selected routes are
		// active. With three active and one inactive the item is inconsistent and a click
		// activates all four.
		bool click_sets_active = true;
		if (active > 0 && inactive == 0) {
			i->set_active (true);
			click_sets_active = false;
		} else if (active > 0) {
			i->set_inconsistent (true);
		}
		// Routes cannot be switched on or off from here while the transport is rolling.
		i->set_sensitive (!_session || !_session->transport ().transport_rolling ());
		i->signal_activate ().connect (
			sigc::bind (sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::set_route_active),
				    click_sets_active, true));
		display_menu->append (*i);
	}
	/* there with or without "Active": the master's and a mix bus's menus
	 * show the two separators around the missing entry */
	items.push_back (SeparatorElem ());

	items.push_back (MenuElem (
		_ ("Hide"), sigc::bind (sigc::mem_fun (editor, &PublicEditor::hide_track_in_display), this, true)));
	if (_route && !master_or_mix_bus) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_ ("Duplicate..."), [] () {
			if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
				ui->start_duplicate_routes ();
			}
		}));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_ ("Remove"), sigc::mem_fun (editor, &PublicEditor::remove_tracks)));
	}
	display_menu->show_all ();
}

// Shows another lane's regions as ghosts in this one. The link is stored twice, v in this lane and
// this lane in the mirrors of v's owner, and both entries must be added and removed together. A
// null or already linked stream is ignored.
void
RouteTimeAxisView::add_underlay (StreamView* v, bool)
{
	if (!v || std::find (_underlay_streams.begin (), _underlay_streams.end (), v) != _underlay_streams.end ()) {
		return;
	}
	RouteTimeAxisView& owner = v->trackview ();
	if (std::find (owner._underlay_mirrors.begin (), owner._underlay_mirrors.end (), this) !=
	    owner._underlay_mirrors.end ()) {
		Kiln::fatal << _ ("programming error: underlay reference pointer pairs are inconsistent!") << endmsg;
		return;
	}
	_underlay_streams.push_back (v);
	owner._underlay_mirrors.push_back (this);
	v->foreach_regionview (sigc::mem_fun (static_cast<TimeAxisView&> (*this), &TimeAxisView::add_ghost));
}

void
RouteTimeAxisView::remove_underlay (StreamView* v)
{
	auto it = v ? std::find (_underlay_streams.begin (), _underlay_streams.end (), v) : _underlay_streams.end ();
	if (it == _underlay_streams.end ()) {
		return;
	}
	RouteTimeAxisView& owner = v->trackview ();
	auto m = std::find (owner._underlay_mirrors.begin (), owner._underlay_mirrors.end (), this);
	if (m == owner._underlay_mirrors.end ()) {
		Kiln::fatal << _ ("programming error: underlay reference pointer pairs are inconsistent!") << endmsg;
		return;
	}
	// The ghosts go while the link is still in place; only then are the two entries erased.
	v->foreach_regionview (sigc::mem_fun (static_cast<TimeAxisView&> (*this), &TimeAxisView::remove_ghost));
	_underlay_streams.erase (it);
	owner._underlay_mirrors.erase (m);
	// Also takes the owner's entry out of the saved state, so that set_underlay_state does not
	// bring the underlay back.
	if (_underlay_xml_node && owner.route ()) {
		_underlay_xml_node->remove_nodes_and_delete ("id", owner.route ()->id ().to_s ());
	}
}

// Links the underlays named in the saved state. IDs whose lane cannot be found are skipped without
// notice, so the lanes have to exist before this is called.
int
RouteTimeAxisView::set_underlay_state ()
{
	if (!_underlay_xml_node) {
		return 0;
	}
	XMLNodeList const kids = _underlay_xml_node->children ();
	for (XMLNode* child : kids) {
		std::string id;
		if (child->name () != "Underlay" || !child->get_property ("id", id)) {
			continue;
		}
		if (RouteTimeAxisView* v =
			    dynamic_cast<RouteTimeAxisView*> (editor.get_stripable_time_axis_by_id (Kiln::ID (id)))) {
			// The view may still be null, which add_underlay ignores.
			add_underlay (v->view (), false);
		}
	}
	return 0;
}

void
RouteTimeAxisView::build_underlay_menu (Gtk::Menu* menu)
{
	if (!menu || _underlay_streams.empty ()) {
		return;
	}
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	sub->set_name ("SorrelContextMenu");
	for (StreamView* v : _underlay_streams) {
		// The entry holds a bare pointer. remove_underlay looks it up in the list before using it,
		// so an entry for a stream removed in the meantime does nothing.
		sub->items ().push_back (
			MenuElem (string_compose (_ ("Remove \"%1\""), v->trackview ().name ()),
				  sigc::bind (sigc::mem_fun (*this, &RouteTimeAxisView::remove_underlay), v)));
	}
	menu->items ().push_back (MenuElem (_ ("Underlays"), *sub));
}
