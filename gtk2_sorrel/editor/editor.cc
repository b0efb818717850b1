#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>

#include <glib.h>
#include <gtkmm/arrow.h>
#include <gtkmm/frame.h>
#include <gtkmm/main.h>

#include "controls/eventboxext.h"
#include "controls/sorrel_drop_shadow.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/track.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"

#include "config/application_hooks.h"
#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "controls/sorrel_icon.h"
#include "editing_dialogs/playlist_selector.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_cursor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_locations.h"
#include "editor/editor_regions.h"
#include "editor/editor_route_groups.h"
#include "editor/editor_routes.h"
#include "editor/editor_snapshots.h"
#include "editor/editor_sources.h"
#include "editor/editor_summary.h"
#include "editor/marker.h"
#include "editor/tempo_curve.h"
#include "editor/verbose_cursor.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/selection_memento.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;
using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

double Editor::timebar_height = 15.0;

namespace {

char const* const zoom_focus_names[] = {
	N_ ("Left"), N_ ("Right"), N_ ("Center"), N_ ("Playhead"), N_ ("Mouse"), N_ ("Edit point"), 0
};

char const* const time_stretch_preset_names[] = {
	N_ ("Mushy"),
	N_ ("Smooth"),
	N_ ("Balanced multitimbral mixture"),
	N_ ("Unpitched percussion with stable notes"),
	N_ ("Crisp monophonic instrumental"),
	N_ ("Unpitched solo percussion"),
	N_ ("Resample without preserving pitch"),
};

/* no window 4000 pixels wide may show more than three days; divided, as
 * a huge zoom times 4000 overflows */
bool
zoom_too_coarse (int64_t spp, samplecnt_t rate)
{
	return spp > 259200 * rate / 4000;
}

} // namespace

Editor::Editor ()
	: PublicEditor (_content_hbox)
	, _constructed (false)
	, _have_idled (false)
	, _suppress_visual_save (false)
	, _restoring_state (false)
	, _follow_playhead (true)
	, _stationary_playhead (false)
	, _maximised (false)
	, _visible_track_count (-1)
	, _route_redisplay_suspended (false)
	, _route_redisplay_requested (false)
	, _route_redisplays (0)
	, _leftmost_sample (0)
	, _samples_per_pixel (2048)
	, _zoom_focus (ZoomFocusPlayhead)
	, _mouse_mode (MouseObject)
	, _edit_point (EditAtMouse)
	, _notebook_shrunk (false)
	, _minsec_label (_ ("Mins:Secs"))
	, _bbt_label (_ ("Bars:Beats"))
	, _timecode_label (_ ("Timecode"))
	, _samples_label (_ ("Samples"))
	, _tempo_label (_ ("Tempo"))
	, _meter_label (_ ("Meter"))
	, _mark_label (_ ("Location Markers"))
	, _range_mark_label (_ ("Range Markers"))
	, _transport_mark_label (_ ("Loop/Punch Ranges"))
	, _cd_mark_label (_ ("CD Markers"))
	, _videotl_label (_ ("Video Timeline"))
	, _videotl_bar_height (4)
	, _playhead_cursor (0)
	, _snapped_cursor (0)
	, _vertical_adjustment (0.0, 0.0, 10.0, 400.0)
	/* pixels; far beyond any session, so the view may scroll past its end */
	, _horizontal_adjustment (0.0, 0.0, 1e15, 1.0, 10.0, 10.0)
	, _controls_hadjustment (0.0, 0.0, 10.0, 1.0)
	, _controls_layout (_controls_hadjustment, _vertical_adjustment)
	, _edit_packer (4, 4, false)
	, _visible_canvas_width (0)
	, _visible_canvas_height (0)
	, _full_canvas_height (0)
	, _visual_change_done (false)
	, _visual_changes_done (0)
	, _canvas_drop_zone (0)
	, _scroll_callbacks (0)
	, _have_pending_control_scroll (false)
	, _pending_control_scroll (0)
	, _dragging_playhead (false)
{
	_no_scroll_group = _time_line_group = _trackview_group = _drag_motion_group = _time_bars_group = 0;
	_global_rect_group = _cd_marker_group = _videotl_group = _marker_group = _transport_marker_group = 0;
	_range_marker_group = _tempo_group = _meter_group = 0;
	_hscroll_group = _hvscroll_group = _cursor_scroll_group = 0;
	_loop_rect = _punch_rect = _rubberband_rect = 0;
	_meter_bar = _tempo_bar = _range_marker_bar = _transport_marker_bar = _marker_bar = _cd_marker_bar = 0;
	_cd_marker_drag_rect = _range_drag_rect = _transport_drag_rect = 0;
	_track_canvas = 0;
	_track_canvas_viewport = 0;
	_within_track_canvas = false;
	_verbose_cursor = 0;
	_cursors = 0;
	_summary = 0;
	_group_tabs = 0;
	_route_groups = 0;
	_routes = 0;
	_regions = 0;
	_sources = 0;
	_snapshots = 0;
	_locations = 0;
	_have_notebook_divider = false;
	_notebook_divider = 0;

	/* the members later steps use */
	_drags = new DragManager (this);
	setup_selection ();
	_latest_regionviews = new RegionSelection;

	PublicEditor::_instance = this;
	_have_idled = false;
	_last_event_time = 0;

	for (int i = 0; zoom_focus_names[i]; ++i) {
		_zoom_focus_strings.push_back (_ (zoom_focus_names[i]));
	}
	for (char const* n : time_stretch_preset_names) {
		_time_stretch_preset_names.push_back (_ (n));
	}
	_time_stretch_preset = 4;
	build_edit_mode_menu ();
	build_zoom_focus_menu ();
	build_track_count_menu ();
	build_grid_type_menu ();
	build_edit_point_menu ();

	read_location_colors ();

	timebar_height = std::max (12.0, ceil (UIConfiguration::instance ().get_ui_scale () * 15.0));
	/* lanes, markers and tempo curves take their sizes before any is made */
	TimeAxisView::setup_sizes ();
	SorrelMarker::setup_sizes (timebar_height);
	TempoCurve::setup_sizes (timebar_height);

	for (Gtk::Label* l :
	     { &_bbt_label, &_minsec_label, &_timecode_label, &_samples_label, &_tempo_label, &_meter_label,
	       &_mark_label, &_cd_mark_label, &_range_mark_label, &_transport_mark_label }) {
		setup_ruler_label (*l, timebar_height);
	}
	setup_ruler_label (_videotl_label, timebar_height * _videotl_bar_height);

	initialize_canvas ();

	Guikit::CairoWidget::set_focus_handler (
		sigc::mem_fun (*ApplicationHooks::instance (), &ApplicationHooks::reset_focus));

	_summary = new EditorSummary (this);
	connect_selection_signals ();

	/* the lane headers, with the group tabs beside them */
	_edit_controls_vbox.set_spacing (0);
	_group_tabs = new EditorGroupTabs (this);
	Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
	_controls_hbox = h;
	h->pack_start (*_group_tabs, false, false);
	h->pack_start (_edit_controls_vbox, true, true);
	_controls_layout.add (*h);
	_controls_layout.set_name ("EditControlsBase");
	_controls_layout.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
				     Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);

	_cursors = new MouseCursors;
	_cursors->set_cursor_set (UIConfiguration::instance ().get_icon_set ());
	std::cerr << "Set cursor set to " << UIConfiguration::instance ().get_icon_set () << std::endl;
	push_canvas_cursor (_cursors->grabber ());

	/* the edit table: shadow, ruler labels, lane headers, canvas */
	_edit_packer.set_col_spacings (0);
	_edit_packer.set_row_spacings (0);
	_edit_packer.set_homogeneous (false);
	_edit_packer.set_border_width (0);
	_edit_packer.set_name ("EditorWindow");
	_time_bars_event_box.add (_time_bars_vbox);
	_time_bars_event_box.set_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	SorrelWidgets::SorrelDropShadow* vshadow = Gtk::manage (
		new SorrelWidgets::SorrelDropShadow (0.55f, SorrelWidgets::SorrelDropShadow::DropShadowLongSideOnly));
	vshadow->set_size_request (4, -1);
	vshadow->set_name ("EditorWindow");
	vshadow->show ();
	_edit_packer.attach (*vshadow, 0, 1, 0, 2, Gtk::FILL, Gtk::FILL | Gtk::EXPAND, 0, 0);
	_edit_packer.attach (_time_bars_event_box, 1, 2, 0, 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
	_edit_packer.attach (_controls_layout, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL | Gtk::EXPAND, 0, 0);
	_edit_packer.attach (*_track_canvas_viewport, 2, 3, 0, 2, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0,
			     0);
	connect_presentation_info ();

	_route_groups = new EditorRouteGroups (this);
	_routes = new EditorRoutes (this);
	_regions = new EditorRegions (this);
	_sources = new EditorSources (this);
	_snapshots = new EditorSnapshots (this);
	_locations = new EditorLocations (this);
	connect_location_signals ();

	add_notebook_page (_ ("Tracks & Busses"), _routes->widget ());
	add_notebook_page (_ ("Sources"), _sources->widget ());
	add_notebook_page (_ ("Regions"), _regions->widget ());
	add_notebook_page (_ ("Snapshots"), _snapshots->widget ());
	add_notebook_page (_ ("Track & Bus Groups"), _route_groups->widget ());
	add_notebook_page (_ ("Ranges & Marks"), _locations->widget ());
	_the_notebook.set_show_tabs (true);
	_the_notebook.set_scrollable (true);
	_the_notebook.popup_disable ();
	_the_notebook.set_tab_pos (Gtk::POS_RIGHT);
	_the_notebook.show_all ();
	XMLNode const* settings = ApplicationHooks::instance () ? ApplicationHooks::instance ()->editor_settings () : 0;
	if (settings) {
		settings->get_property ("notebook-shrunk", _notebook_shrunk);
	}

	/* panes, the summary row and the top level */
	_editor_summary_pane.set_check_divider_position (true);
	_editor_summary_pane.add (_edit_packer);
	Gtk::Button* left = Gtk::manage (new Gtk::Button);
	left->add (*Gtk::manage (new Gtk::Arrow (Gtk::ARROW_LEFT, Gtk::SHADOW_NONE)));
	left->signal_pressed ().connect (
		sigc::hide_return (sigc::bind (sigc::mem_fun (*this, &Editor::scroll_press), LEFT)));
	left->signal_released ().connect (sigc::mem_fun (*this, &Editor::scroll_release));
	Gtk::Button* right = Gtk::manage (new Gtk::Button);
	right->add (*Gtk::manage (new Gtk::Arrow (Gtk::ARROW_RIGHT, Gtk::SHADOW_NONE)));
	right->signal_pressed ().connect (
		sigc::hide_return (sigc::bind (sigc::mem_fun (*this, &Editor::scroll_press), RIGHT)));
	right->signal_released ().connect (sigc::mem_fun (*this, &Editor::scroll_release));
	Gtk::VBox* lbox = Gtk::manage (new Gtk::VBox);
	lbox->pack_start (*left, true, true);
	Gtk::VBox* rbox = Gtk::manage (new Gtk::VBox);
	rbox->pack_start (*right, true, true);
	Gtk::Frame* summary_frame = Gtk::manage (new Gtk::Frame);
	summary_frame->set_shadow_type (Gtk::SHADOW_ETCHED_IN);
	summary_frame->add (*_summary);
	summary_frame->show ();
	_summary_hbox.pack_start (*lbox, false, false);
	_summary_hbox.pack_start (*summary_frame, true, true);
	_summary_hbox.pack_start (*rbox, false, false);
	_editor_summary_pane.add (_summary_hbox);

	_edit_pane.set_check_divider_position (true);
	_edit_pane.add (_editor_summary_pane);
	_notebook_box.pack_start (_the_notebook, true, true);
	_edit_pane.add (_notebook_box);
	_edit_pane.set_drag_cursor (*_cursors->expand_left_right ());
	_editor_summary_pane.set_drag_cursor (*_cursors->expand_up_down ());

	/* a saved divider fraction, 0.9 when missing or beyond the pane */
	auto fraction = [settings] (char const* name) {
		float f;
		if (!settings || !settings->get_property (name, f) || f > 1.0f) {
			f = 0.9f;
		}
		return f;
	};
	_edit_pane.set_divider (0, fraction ("edit-horizontal-pane-pos"));
	_editor_summary_pane.set_divider (0, fraction ("edit-vertical-pane-pos"));

	_toplevel_vbox.set_spacing (0);
	_toplevel_vbox.set_border_width (0);
	Gtk::EventBox* toolbar_box = Gtk::manage (new Gtk::EventBox);
	toolbar_box->set_name ("EditorWindow");
	toolbar_box->add (_toolbar_outer_hbox);
	SorrelWidgets::EventBoxExt* pane_box = Gtk::manage (new SorrelWidgets::EventBoxExt);
	pane_box->set_name ("EditorWindow");
	pane_box->add (_edit_pane);
	SorrelWidgets::EventBoxExt* outer = Gtk::manage (new SorrelWidgets::EventBoxExt);
	outer->set_name ("EditorWindow");
	outer->add (_toplevel_vbox);
	SorrelWidgets::SorrelDropShadow* hshadow = Gtk::manage (
		new SorrelWidgets::SorrelDropShadow (0.55f, SorrelWidgets::SorrelDropShadow::DropShadowLongSideOnly));
	hshadow->set_size_request (-1, 4);
	hshadow->set_name ("EditorWindow");
	hshadow->show ();
	_toplevel_vbox.pack_start (*hshadow, false, false);
	_toplevel_vbox.pack_start (*toolbar_box, false, false);
	_toplevel_vbox.pack_start (*pane_box, true, true);
	_content_hbox.pack_start (*outer, true, true);
	_content_hbox.set_name ("EditorWindow");
	_content_hbox.show ();
	toolbar_box->show ();

	load_bindings ();
	register_actions ();
	register_mouse_mode_actions ();
	setup_toolbar ();

	_playlist_selector = new PlaylistSelector ();
	_playlist_selector->signal_delete_event ().connect (sigc::bind (
		sigc::ptr_fun (&SORREL_UI_UTILS::just_hide_it), static_cast<Gtk::Window*> (_playlist_selector)));

	_nudge_forward_button.set_name ("nudge button");
	_nudge_forward_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
					SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::NudgeRight));
	_nudge_backward_button.set_name ("nudge button");
	_nudge_backward_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
					 SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::NudgeLeft));
	_context_menu.set_name ("SorrelContextMenu");

	setup_signal_hookups ();
	connect_control_surfaces ();
	/* the clean-up waits for the answer in its own thread */
	SORREL::Session::AskAboutPlaylistDeletion.connect_same_thread (
		_hookup_connections,
		[this] (boost::shared_ptr<SORREL::Playlist> p) { return playlist_deletion_dialog (p); });
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &Editor::ui_parameter_changed));
	if (SORREL::Config) {
		SORREL::Config->ParameterChanged.connect (
			_hookup_connections, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
			Guikit::UI::instance ());
	}
	_controls_layout.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &Editor::edit_controls_button_release), false);
	_controls_layout.signal_scroll_event ().connect (sigc::mem_fun (*this, &Editor::control_layout_scroll), false);
	_vertical_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &Editor::tie_vertical_scrolling));
	setup_button_bindings ();
	/* the engine has no polarity optimiser, so the probe can only fail */
	_polarity_optimizer_available = false;
	_constructed = true;

	boost::function<void (std::string)> pc (
		boost::bind (&Editor::ui_parameter_changed, this, boost::placeholders::_1));
	UIConfiguration::instance ().map_parameters (pc);
	setup_fade_images ();
	set_grid_to (GridTypeNone);

	_first_idle_connection =
		Glib::signal_idle ().connect (sigc::bind_return (sigc::mem_fun (*this, &Editor::first_idle), false));

	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		set_state (*ui->editor_settings (), Kiln::Stateful::loading_state_version);
	}
}

void
Editor::setup_fade_images ()
{
	struct {
		SORREL::FadeShape shape;
		char const* name;
	} const shapes[] = {
		{ SORREL::FadeLinear, "linear" },
		{ SORREL::FadeSymmetric, "symmetric" },
		{ SORREL::FadeFast, "fast-cut" },
		{ SORREL::FadeSlow, "slow-cut" },
		{ SORREL::FadeConstantPower, "constant-power" },
	};
	for (auto const& s : shapes) {
		for (bool in : { true, false }) {
			std::map<SORREL::FadeShape, Gtk::Image*>& images = in ? _xfade_in_images : _xfade_out_images;
			std::string const name = std::string (in ? "fadein-" : "fadeout-") + s.name;
			Glib::RefPtr<Gdk::Pixbuf> pb = SORREL_UI_UTILS::get_icon (name.c_str ());
			delete images[s.shape];
			/* a missing image leaves the menu entry without one */
			images[s.shape] = pb ? new Gtk::Image (pb) : new Gtk::Image;
		}
	}
}

Gtk::Image*
Editor::fade_image (SORREL::FadeShape s, bool fade_in) const
{
	std::map<SORREL::FadeShape, Gtk::Image*> const& images = fade_in ? _xfade_in_images : _xfade_out_images;
	auto i = images.find (s);
	return i == images.end () ? 0 : i->second;
}

Editor::~Editor ()
{
	for (auto* m : { &_xfade_in_images, &_xfade_out_images }) {
		for (auto& i : *m) {
			delete i.second;
		}
		m->clear ();
	}
	delete _drags;
	_drags = 0;
	_hookup_connections.drop_connections ();
	_stepping_timeout.disconnect ();
	_enter_stack.clear ();
	delete _latest_regionviews;
	delete _button_bindings;
	if (_context_click_event) {
		gdk_event_free (_context_click_event);
	}
	drop_selection ();
	/* the boxes are members, gone before the containers that hold them:
	 * out of those first, or their remove handlers look at dead boxes */
	take_out_of_parent ();
	unparent_member_widgets ();
	_super_rapid_screen_update_connection.disconnect ();
	_first_idle_connection.disconnect ();
	_step_edit_connection.disconnect ();
	delete _lock_dialog;
	delete _playlist_selector;
	_scroll_connection.disconnect ();
	_control_scroll_connection.disconnect ();
	if (_pending_visual_change.idle_handler_id >= 0) {
		g_source_remove (_pending_visual_change.idle_handler_id);
	}
	for (VisualState* v : _visual_undo_stack) {
		delete v;
	}
	for (VisualState* v : _visual_redo_stack) {
		delete v;
	}
	/* the lists' pages are in the notebook */
	Gtk::Widget* const pages[] = { &_routes->widget (),
				       &_sources->widget (),
				       &_regions->widget (),
				       &_snapshots->widget (),
				       &_route_groups->widget (),
				       &_locations->widget (),
				       _summary,
				       _group_tabs };
	for (Gtk::Widget* w : pages) {
		if (w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	delete _route_groups;
	delete _routes;
	delete _regions;
	delete _sources;
	delete _snapshots;
	delete _locations;
	delete _summary;
	delete _group_tabs;
	delete _playhead_cursor;
	delete _snapped_cursor;
	delete _verbose_cursor;
	delete _cursors;
	delete _track_canvas_viewport;
}

void
Editor::unparent_member_widgets ()
{
	Gtk::Widget* const members[] = {
		&_toplevel_vbox,
		&_edit_pane,
		&_editor_summary_pane,
		&_notebook_box,
		&_the_notebook,
		&_edit_packer,
		&_summary_hbox,
		&_toolbar_hbox,
		&_time_bars_event_box,
		&_time_bars_vbox,
		&_controls_layout,
		&_edit_controls_vbox,
		_track_canvas_viewport,
		&_zoom_in_button,
		&_zoom_out_button,
		&_zoom_to_session_button,
		&_visible_tracks_selector,
		&_zoom_preset_selector,
		&_zoom_focus_selector,
		&_zoom_box,
		&_track_box,
		&_nudge_forward_button,
		&_nudge_backward_button,
		&_nudge_box,
		&_toolbar_outer_hbox,
		&_toolbar_vbox,
		&_snap_box,
		&_grid_type_selector,
		&_snap_mode_button,
		&_edit_point_selector,
		&_edit_mode_selector,
	};
	for (Gtk::Widget* w : members) {
		if (w && w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	for (SorrelWidgets::SorrelButton& b : _mouse_mode_buttons) {
		if (b.get_parent ()) {
			b.get_parent ()->remove (b);
		}
	}
}

void
Editor::setup_ruler_label (Gtk::Label& l, double height)
{
	l.set_name ("EditorRulerLabel");
	l.set_size_request (-1, (int) height);
	l.set_alignment (1.0, 0.5);
	l.set_padding (5, 0);
	l.hide ();
	l.set_no_show_all ();
}

void
Editor::build_zoom_focus_menu ()
{
	_zoom_focus_selector.clear_items ();
	for (int i = 0; i <= ZoomFocusEdit; ++i) {
		_zoom_focus_selector.add_menu_elem (
			_zoom_focus_strings[i],
			sigc::bind (sigc::mem_fun (*this, &Editor::zoom_focus_selection_done), ZoomFocus (i)));
	}
	_zoom_focus_selector.set_sizing_texts (_zoom_focus_strings);
}

void
Editor::build_track_count_menu ()
{
	struct {
		char const* label;
		int count;
	} const fits[] = {
		{ N_ ("Fit 1 track"), 1 },    { N_ ("Fit 2 tracks"), 2 },   { N_ ("Fit 4 tracks"), 4 },
		{ N_ ("Fit 8 tracks"), 8 },   { N_ ("Fit 16 tracks"), 16 }, { N_ ("Fit 24 tracks"), 24 },
		{ N_ ("Fit 32 tracks"), 32 }, { N_ ("Fit 48 tracks"), 48 }, { N_ ("Fit All tracks"), 0 },
	};
	_visible_tracks_selector.clear_items ();
	_visible_track_strings.clear ();
	for (auto const& f : fits) {
		_visible_tracks_selector.add_menu_elem (
			_ (f.label), sigc::bind (sigc::mem_fun (*this, &Editor::set_visible_track_count), f.count));
	}
	for (char const* t : { "48", "All", "*" }) {
		_visible_track_strings.push_back (t[0] == 'A' ? _ ("All") : (t[0] == '*' ? _ ("*") : t));
	}
	_visible_tracks_selector.set_sizing_texts (_visible_track_strings);

	struct {
		char const* label;
		int64_t ms;
	} const presets[] = {
		{ N_ ("Zoom to 10 ms"), 10 },          { N_ ("Zoom to 100 ms"), 100 },
		{ N_ ("Zoom to 1 sec"), 1000 },        { N_ ("Zoom to 10 sec"), 10000 },
		{ N_ ("Zoom to 1 min"), 60000 },       { N_ ("Zoom to 10 min"), 600000 },
		{ N_ ("Zoom to 1 hour"), 3600000 },    { N_ ("Zoom to 8 hours"), 28800000 },
		{ N_ ("Zoom to 24 hours"), 86400000 },
	};
	_zoom_preset_selector.clear_items ();
	_zoom_preset_strings.clear ();
	for (auto const& z : presets) {
		_zoom_preset_selector.add_menu_elem (
			_ (z.label), sigc::bind (sigc::mem_fun (*this, &Editor::set_zoom_preset), z.ms));
		_zoom_preset_strings.push_back (_ (z.label));
	}
	_zoom_preset_selector.add_menu_elem (_ ("Zoom to Session"),
					     sigc::mem_fun (*this, &Editor::horolog_zoom_session));
	_zoom_preset_selector.add_menu_elem (_ ("Zoom to Extents"),
					     sigc::mem_fun (*this, &Editor::horolog_zoom_extents));
	_zoom_preset_selector.add_menu_elem (
		_ ("Zoom to Range/Region Selection"),
		sigc::bind (sigc::mem_fun (*this, &Editor::horolog_zoom_selection), Horizontal));
	_zoom_preset_selector.set_text (_ ("Zoom"));
}

void
Editor::initialize_canvas ()
{
	double const H = timebar_height;

	_track_canvas_viewport = new GtkCanvasViewport (_horizontal_adjustment, _vertical_adjustment);
	_track_canvas = _track_canvas_viewport->canvas ();
	_track_canvas->set_background_color (UIConfiguration::instance ().color ("arrange base"));

	_no_scroll_group = new Container (_track_canvas->root ());
	_hscroll_group = new ScrollGroup (_track_canvas->root (), ScrollGroup::ScrollsHorizontally);
	_hscroll_group->set_name ("canvas h scroll");
	_track_canvas->add_scroller (*_hscroll_group);
	_hvscroll_group = new ScrollGroup (
		_track_canvas->root (),
		ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsHorizontally | ScrollGroup::ScrollsVertically));
	_hvscroll_group->set_name ("canvas hv scroll");
	_track_canvas->add_scroller (*_hvscroll_group);
	_cursor_scroll_group = new ScrollGroup (_track_canvas->root (), ScrollGroup::ScrollsHorizontally);
	_cursor_scroll_group->set_name ("canvas cursor scroll");
	_track_canvas->add_scroller (*_cursor_scroll_group);

	_verbose_cursor = new VerboseCursor (this);

	_global_rect_group = new Container (_hvscroll_group);
	_global_rect_group->set_name ("global rect group");
	_loop_rect = new Rectangle (_global_rect_group, Rect (0, 0, 0, COORD_MAX));
	_loop_rect->set_name ("loop rect");
	_loop_rect->hide ();
	_punch_rect = new Rectangle (_global_rect_group, Rect (0, 0, 0, COORD_MAX));
	_punch_rect->set_name ("punch rect");
	_punch_rect->hide ();

	_time_line_group = new Container (_hscroll_group);
	_time_line_group->set_name ("time line group");
	_trackview_group = new Container (_hvscroll_group);
	_trackview_group->set_name ("Canvas TrackViews");
	_rubberband_rect = new Rectangle (_hvscroll_group, Rect (0, 0, 0, 0));
	_rubberband_rect->hide ();
	_drag_motion_group = new Container (_hvscroll_group);
	_drag_motion_group->set_name ("Canvas Drag Motion");

	_time_bars_group = new Container (_hscroll_group);
	_time_bars_group->set_name ("time bars");
	struct {
		Container** g;
		char const* name;
		double y;
	} const groups[] = {
		{ &_cd_marker_group, "cd marker group", 0 },
		{ &_videotl_group, "videotl group", 0 },
		{ &_marker_group, "marker group", H + 1 },
		{ &_transport_marker_group, "transport marker group", 2 * H + 1 },
		{ &_range_marker_group, "range marker group", 3 * H + 1 },
		{ &_tempo_group, "tempo group", 4 * H + 1 },
		{ &_meter_group, "meter group", 5 * H + 1 },
	};
	for (auto const& g : groups) {
		*g.g = new Container (_time_bars_group);
		(*g.g)->set_name (g.name);
		(*g.g)->set_position (Duple (0, g.y));
	}

	typedef bool (Editor::*BarHandler) (GdkEvent*, Item*);
	struct {
		Rectangle** r;
		Container* g;
		char const* name;
		BarHandler handler;
	} const bars[] = {
		{ &_meter_bar, _meter_group, "meter Bar", &Editor::canvas_meter_bar_event },
		{ &_tempo_bar, _tempo_group, "Tempo  Bar", &Editor::canvas_tempo_bar_event },
		{ &_range_marker_bar, _range_marker_group, "Range Marker Bar", &Editor::canvas_range_marker_bar_event },
		{ &_transport_marker_bar, _transport_marker_group, "transport Marker Bar",
		  &Editor::canvas_transport_marker_bar_event },
		{ &_marker_bar, _marker_group, "Marker Bar", &Editor::canvas_marker_bar_event },
		{ &_cd_marker_bar, _cd_marker_group, "CD Marker Bar", &Editor::canvas_cd_marker_bar_event },
	};
	for (auto const& b : bars) {
		*b.r = new Rectangle (b.g, Rect (0.0, 0.0, COORD_MAX, H));
		(*b.r)->set_name (b.name);
		(*b.r)->set_outline_what (Rectangle::BOTTOM);
		(*b.r)->Event.connect (sigc::bind (sigc::mem_fun (*this, b.handler), *b.r));
	}
	/* the video bar has no background: its group takes the events */
	_videotl_group->Event.connect (
		sigc::bind (sigc::mem_fun (*this, &Editor::canvas_videotl_bar_event), _videotl_group));

	struct {
		Rectangle** r;
		Container* g;
		char const* name;
	} const drags[] = {
		{ &_cd_marker_drag_rect, _cd_marker_group, "cd marker drag" },
		{ &_range_drag_rect, _range_marker_group, "range drag" },
		{ &_transport_drag_rect, _transport_marker_group, "transport drag" },
	};
	for (auto const& d : drags) {
		*d.r = new Rectangle (d.g, Rect (0.0, 0.0, 100, H));
		(*d.r)->set_name (d.name);
		(*d.r)->set_outline (false);
		(*d.r)->hide ();
	}

	_playhead_cursor = new EditorCursor (*this, sigc::mem_fun (*this, &Editor::canvas_playhead_cursor_event));
	_snapped_cursor = new EditorCursor (*this);

	_canvas_drop_zone = new Rectangle (_hvscroll_group, Rect (0.0, 0.0, COORD_MAX, 0.0));
	_canvas_drop_zone->set_fill (false);
	_canvas_drop_zone->set_outline (false);
	_canvas_drop_zone->set_name ("drop zone");
	_canvas_drop_zone->Event.connect (sigc::mem_fun (*this, &Editor::canvas_drop_zone_event));

	initialize_rulers ();

	/* before the items: the snapped cursor follows over the drop zone too,
	 * which takes the motion */
	_track_canvas->signal_motion_notify_event ().connect (
		sigc::mem_fun (*this, &Editor::track_canvas_motion_notify_event), false);
	_track_canvas->signal_drag_motion ().connect (sigc::mem_fun (*this, &Editor::track_canvas_drag_motion), true);
	_track_canvas->signal_key_press_event ().connect (sigc::mem_fun (*this, &Editor::track_canvas_key_press), true);
	_track_canvas->signal_key_release_event ().connect (sigc::mem_fun (*this, &Editor::track_canvas_key_release),
							    true);
	_track_canvas->set_name ("EditorMainCanvas");
	_track_canvas->add_events (Gdk::POINTER_MOTION_HINT_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK |
				   Gdk::SCROLL_MASK);
	_track_canvas->signal_leave_notify_event ().connect (sigc::mem_fun (*this, &Editor::left_track_canvas), false);
	_track_canvas->signal_enter_notify_event ().connect (sigc::mem_fun (*this, &Editor::entered_track_canvas),
							     false);
	_track_canvas->set_flags (Gtk::CAN_FOCUS);
	_track_canvas->add_events (Gdk::STRUCTURE_MASK);
	_track_canvas->signal_map_event ().connect (sigc::mem_fun (*this, &Editor::track_canvas_map_handler));
	_track_canvas->signal_scroll_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &Editor::canvas_scroll_event), true));
	_track_canvas->signal_button_press_event ().connect (
		sigc::mem_fun (*this, &Editor::track_canvas_button_press_event));
	_track_canvas->signal_button_release_event ().connect (
		sigc::mem_fun (*this, &Editor::track_canvas_button_release_event));
	_track_canvas->PreRender.connect (sigc::mem_fun (*this, &Editor::pre_render));

	std::vector<Gtk::TargetEntry> targets;
	for (char const* t : { "regions", "sources", "text/uri-list", "text/plain" }) {
		targets.push_back (Gtk::TargetEntry (t));
	}
	_track_canvas->drag_dest_set (targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
	_track_canvas->signal_drag_data_received ().connect (
		sigc::mem_fun (*this, &Editor::track_canvas_drag_data_received));

	_track_canvas_viewport->signal_size_allocate ().connect (
		sigc::mem_fun (*this, &Editor::track_canvas_viewport_allocate));

	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &Editor::color_handler));
	color_handler ();
}

void
Editor::track_canvas_viewport_allocate (Gtk::Allocation alloc)
{
	_canvas_viewport_allocation = alloc;
	track_canvas_viewport_size_allocated ();
}

void
Editor::track_canvas_viewport_size_allocated ()
{
	double const old_height = _visible_canvas_height;
	_visible_canvas_width = _canvas_viewport_allocation.get_width ();
	_visible_canvas_height = _canvas_viewport_allocation.get_height ();

	Rect r = _canvas_drop_zone->get ();
	r.y1 = r.y0 + _visible_canvas_height - 20;
	_canvas_drop_zone->set (r);

	if (old_height != _visible_canvas_height) {
		reset_vertical_range ();
		set_visible_track_count (_visible_track_count);
	}
	_horizontal_adjustment.set_page_size (_visible_canvas_width);
	/* the playhead keeps its place at the new width */
	if (_playhead_cursor) {
		_playhead_cursor->set_position (_playhead_cursor->current_sample ());
	}
	if (_summary) {
		_summary->set_overlays_dirty ();
	}
	update_fixed_rulers ();
	redisplay_grid (false);
}

bool
Editor::track_canvas_motion_notify_event (GdkEventMotion* ev)
{
	if (_session && ev) {
		set_snapped_cursor_position (pixel_to_sample (ev->x + horizontal_position ()));
	}
	return false;
}

bool
Editor::track_canvas_key_press (GdkEventKey*)
{
	/* the window's key handling takes them */
	return false;
}

bool
Editor::track_canvas_key_release (GdkEventKey*)
{
	return false;
}

bool
Editor::track_canvas_drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int, int, guint time)
{
	Glib::ustring const target = _track_canvas->drag_dest_find_target (context);
	if (target.empty () || target == "NONE") {
		return false;
	}
	/* files are copied in, or linked where the source may go elsewhere */
	Gdk::DragAction a = Gdk::ACTION_LINK;
	Gdk::DragAction const offered =
		context->get_actions () & (Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
	if (UIConfiguration::instance ().get_only_copy_imported_files () || offered == Gdk::ACTION_COPY) {
		a = Gdk::ACTION_COPY;
	}
	context->drag_status (a, time);
	return true;
}

void
Editor::track_canvas_drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int, int,
					 Gtk::SelectionData const&, guint, guint time)
{
	if (!SORREL::AudioEngine::instance () || !SORREL::AudioEngine::instance ()->running ()) {
		return;
	}
	/* nothing here takes files or regions in yet: the source is told */
	context->drag_finish (false, false, time);
}

double
Editor::clamp_verbose_cursor_x (double x) const
{
	return x < 0 ? 0 : std::min (x, _visible_canvas_width - 200);
}

double
Editor::clamp_verbose_cursor_y (double y) const
{
	y = std::max (0.0, y);
	return std::min (y, _visible_canvas_height - 50);
}

bool
Editor::entered_track_canvas (GdkEventCrossing*)
{
	_within_track_canvas = true;
	return false;
}

bool
Editor::left_track_canvas (GdkEventCrossing*)
{
	DropDownKeys ();
	_within_track_canvas = false;
	if (_edit_point == EditAtMouse) {
		_snapped_cursor->hide ();
	}
	return false;
}

void
Editor::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	_routes->set_session (s);
	_playlist_selector->set_session (s);
	_group_tabs->set_session (s);
	_super_rapid_screen_update_connection.disconnect ();
	if (!_session) {
		return;
	}
	_snapped_cursor->set_color (UIConfiguration::instance ().color ("edit point"));
	_snapped_cursor->hide ();
	_playhead_cursor->show ();
	_playhead_cursor->set_position (_session->audible_sample ());

	/* the lanes of the routes there are, before the saved state that may name them */
	if (!_track_views.empty ()) {
		drop_lanes ();
	}
	SORREL::StripableList sl = _session->get_stripables ();
	add_stripables (sl);

	name_transport_ranges ();
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		set_state (*ui->editor_settings (), Kiln::Stateful::loading_state_version);
	}
	/* the transport goes where the saved view had the playhead */
	_session->request_locate (playhead_cursor_sample (), SORREL::MustStop, SORREL::TRS_UI);
	_pending_initial_locate = true;
	update_title ();
	connect_session_state (*_session);
	_super_rapid_screen_update_connection =
		Timers::super_rapid_connect (sigc::mem_fun (*this, &Editor::super_rapid_screen_update));
	_selection->core_selection_changed (Kiln::PropertyChange (SORREL::Properties::selected));
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &Editor::select_pending_regions));

	Guikit::UI* gui = Guikit::UI::instance ();
	_session->RouteAdded.connect (
		_session_connections, invalidator (*this), [this] () { routes_added (); }, gui);
	_session->RouteRemoved.connect (
		_session_connections, invalidator (*this), [this] () { routes_removed (); }, gui);
	/* VCA masters get lanes of their own */
	_session->vca_manager ().VCAAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::VCAList& vl) { vcas_added (vl); }, gui);
	{
		SORREL::VCAList vl = _session->vca_manager ().vcas ();
		vcas_added (vl);
	}
	_session->history ().Changed.connect (
		_session_connections, invalidator (*this), [this] () { history_changed (); }, gui);
	history_changed ();
	rulers_session_set ();
	snap_session_set ();
	start_updating_meters ();
	_session->config.ParameterChanged.connect (
		_session_connections, invalidator (*this), [this] (std::string const& k) { parameter_changed (k); },
		gui);
	parameter_changed ("show-summary");
	parameter_changed ("show-group-tabs");
}

void
Editor::session_going_away ()
{
	_super_rapid_screen_update_connection.disconnect ();
	stop_step_editing ();
	_playhead_cursor->hide ();
	_snapped_cursor->hide ();
	_have_idled = false;
	_session_connections.drop_connections ();
	_drags->abort ();
	stop_canvas_autoscroll ();
	drop_editor_mixer ();
	_clicked_axisview = 0;
	_clicked_routeview = 0;
	_clicked_regionview = 0;
	_clicked_selection = 0;
	/* the items entered go with the lanes: their cursors too */
	_enter_stack.clear ();
	set_entered_regionview (0);
	set_entered_track (0);
	_selection->clear ();
	_cut_buffer->clear ();
	abort_reversible_command ();
	drop_lanes ();
	rulers_session_gone ();
	SessionHandlePtr::session_going_away ();
}

void
Editor::first_idle ()
{
	/* pending drawing first: what follows measures the laid-out canvas */
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	std::unique_ptr<SorrelMessageDialog> wait;
	if (_session && _track_views.size () > 1) {
		Timers::TimerSuspender t;
		wait.reset (new SorrelMessageDialog (
			string_compose (_ ("Please wait while %1 loads visual data."), PROGRAM_NAME), true,
			Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false));
		wait->present ();
		Guikit::UI::instance ()->flush_pending (60.0);
	}
	TrackViewList const lanes (_track_views);
	for (TimeAxisView* tv : lanes) {
		tv->first_idle ();
	}
	if (_session) {
		select_pending_regions ();
	}
	redisplay_track_views ();
	wait.reset ();
	if (_undo_action) {
		_undo_action->set_sensitive (_session && _session->undo_depth () > 0);
	}
	if (_redo_action) {
		_redo_action->set_sensitive (false);
	}
	begin_selection_op_history ();
	_have_idled = true;
}

void
Editor::set_snapped_cursor_position (samplepos_t pos)
{
	/* the line shows the edit point only while it is the mouse */
	if (_edit_point == EditAtMouse) {
		_snapped_cursor->set_position (pos);
		_snapped_cursor->show ();
	}
}

samplepos_t
Editor::playhead_cursor_sample () const
{
	return _playhead_cursor->current_sample ();
}

void
Editor::scroll_tracks_down_line ()
{
	double const end = std::max (0.0, _vertical_adjustment.get_upper () - _vertical_adjustment.get_page_size ());
	reset_y_origin (std::min (end, _vertical_adjustment.get_value () + 60));
}

void
Editor::scroll_tracks_up_line ()
{
	reset_y_origin (std::max (0.0, _vertical_adjustment.get_value () - 60));
}

void
Editor::get_pointer_position (double& x, double& y) const
{
	Duple d (0, 0);
	_track_canvas->get_pointer_position (d);
	x = d.x + horizontal_position ();
	y = d.y + _vertical_adjustment.get_value ();
}

double
Editor::sample_to_pixel (samplepos_t s) const
{
	return rint (s / (double) _samples_per_pixel);
}

samplepos_t
Editor::pixel_to_sample (double p) const
{
	return p <= 0 ? 0 : (samplepos_t) (p * _samples_per_pixel);
}

samplecnt_t
Editor::current_page_samples () const
{
	return (samplecnt_t) (_visible_canvas_width * _samples_per_pixel);
}

double
Editor::horizontal_position () const
{
	return sample_to_pixel (_leftmost_sample);
}

void
Editor::set_horizontal_position (double pixels)
{
	_horizontal_adjustment.set_value (pixels);
	/* a sample turned into pixels and back can land a hair below itself */
	_leftmost_sample = (samplepos_t) floor (_samples_per_pixel * pixels + 1e-6);
}

bool
Editor::mouse_sample (samplepos_t& where) const
{
	if (!_track_canvas || !_track_canvas->get_window ()) {
		return false;
	}
	int x, y;
	Gdk::ModifierType mask;
	_track_canvas->get_window ()->get_pointer (x, y, mask);
	if (x < 0 || y < 0 || x >= _visible_canvas_width || y >= _visible_canvas_height) {
		return false;
	}
	where = pixel_to_sample (x + horizontal_position ());
	return true;
}

std::pair<samplepos_t, samplepos_t>
Editor::session_gui_extents (bool use_extra) const
{
	if (!_session) {
		return std::make_pair (SORREL::max_samplepos, (samplepos_t) 0);
	}
	samplepos_t start = _session->current_start_sample ();
	samplepos_t end = _session->current_end_sample ();
	boost::shared_ptr<SORREL::RouteList> routes = _session->get_routes ();
	for (boost::shared_ptr<SORREL::Route> const& r : *routes) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (!t) {
			continue;
		}
		boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
		if (!pl || pl->empty ()) {
			continue;
		}
		std::pair<samplepos_t, samplepos_t> e = pl->get_extent ();
		start = std::min (start, e.first);
		end = std::max (end, e.second);
	}
	if (use_extra) {
		samplecnt_t const extra =
			(samplecnt_t) (60.0f * UIConfiguration::instance ().get_extra_ui_extents_time () *
				       (float) _session->sample_rate ());
		end += extra;
		start -= extra;
	}
	return std::make_pair (std::max (start, (samplepos_t) 0), end);
}

/* zoom, scrolling and visual changes */

void
Editor::set_samples_per_pixel (int64_t spp)
{
	if (spp < 1) {
		return;
	}
	if (zoom_too_coarse (spp, _session ? _session->sample_rate () : 48000)) {
		return;
	}
	_samples_per_pixel = spp;
}

void
Editor::reset_zoom (int64_t spp)
{
	if (spp == _samples_per_pixel) {
		return;
	}
	_pending_visual_change.add (VisualChange::ZoomLevel);
	_pending_visual_change.samples_per_pixel = spp;
	ensure_visual_change_idle_handler ();
}

void
Editor::reset_x_origin (samplepos_t s)
{
	_pending_visual_change.add (VisualChange::TimeOrigin);
	_pending_visual_change.time_origin = s;
	ensure_visual_change_idle_handler ();
}

void
Editor::reset_y_origin (double y)
{
	_pending_visual_change.add (VisualChange::YOrigin);
	_pending_visual_change.y_origin = y;
	ensure_visual_change_idle_handler ();
}

void
Editor::queue_visual_videotimeline_update ()
{
	_pending_visual_change.add (VisualChange::VideoTimeline);
	ensure_visual_change_idle_handler ();
}

double
Editor::get_y_origin () const
{
	return _vertical_adjustment.get_value ();
}

void
Editor::ensure_visual_change_idle_handler ()
{
	if (_pending_visual_change.idle_handler_id < 0) {
		_pending_visual_change.idle_handler_id = g_idle_add_full (110, _idle_visual_changer, this, 0);
		_pending_visual_change.being_handled = false;
	}
}

int
Editor::_idle_visual_changer (void* arg)
{
	return static_cast<Editor*> (arg)->idle_visual_changer ();
}

int
Editor::idle_visual_changer ()
{
	_pending_visual_change.idle_handler_id = -1;
	if (_pending_visual_change.pending == 0) {
		return 0;
	}
	/* one change per canvas render: the next pre-render re-arms it, so
	 * make sure there is a next render even when the last change drew
	 * nothing */
	if (_visual_change_done) {
		if (_track_canvas) {
			_track_canvas->queue_draw ();
		}
		return 0;
	}
	_pending_visual_change.being_handled = true;
	VisualChange vc = _pending_visual_change;
	_pending_visual_change.pending = (VisualChange::Type) 0;
	visual_changer (vc);
	_pending_visual_change.being_handled = false;
	_visual_change_done = true;
	++_visual_changes_done;
	return 0;
}

void
Editor::pre_render ()
{
	_visual_change_done = false;
	if (_pending_visual_change.pending) {
		ensure_visual_change_idle_handler ();
	}
}

void
Editor::visual_changer (VisualChange const& vc)
{
	if (vc.pending & VisualChange::ZoomLevel) {
		set_samples_per_pixel (vc.samples_per_pixel);
	}
	if (vc.pending & VisualChange::TimeOrigin) {
		set_horizontal_position (sample_to_pixel_unrounded (vc.time_origin));
	} else if (vc.pending & VisualChange::ZoomLevel) {
		/* the left edge stays where it was at the new zoom */
		set_horizontal_position (sample_to_pixel_unrounded (_leftmost_sample));
	}
	if (vc.pending & VisualChange::YOrigin) {
		_vertical_adjustment.set_value (vc.y_origin);
	}
	rulers_follow_view (vc.pending & VisualChange::ZoomLevel,
			    !(vc.pending & (VisualChange::ZoomLevel | VisualChange::TimeOrigin)));
	if (vc.pending & VisualChange::ZoomLevel) {
		on_samples_per_pixel_changed ();
		/* everything placed in time moves: the render that follows also
		 * re-arms the queue, even when the zoom was refused */
		_track_canvas->request_redraw (_track_canvas->visible_area ());
	} else {
		_track_canvas->prepare_for_render ();
		/* a change that moved nothing draws nothing, and without a render
		 * the queue would wait for one */
		_track_canvas->request_redraw (_track_canvas->visible_area ());
	}
	_summary->set_overlays_dirty ();
}

void
Editor::on_samples_per_pixel_changed ()
{
	ZoomLevelChanged ();
	_track_canvas->zoomed ();
	_playhead_cursor->set_position (_playhead_cursor->current_sample ());
	SamplesPerPixelChanged ();
	instant_save ();
}

void
Editor::reposition_and_zoom (samplepos_t pos, double spp)
{
	reset_x_origin (pos);
	reset_zoom ((int64_t) spp);
	if (!_suppress_visual_save) {
		_visual_undo_stack.push_back (current_visual_state (false));
	}
}

void
Editor::center_screen (samplepos_t p)
{
	samplecnt_t const page = (samplecnt_t) (_visible_canvas_width * _samples_per_pixel);
	if (p >= _leftmost_sample && p < _leftmost_sample + page) {
		return;
	}
	center_screen_internal (p, page);
}

void
Editor::center_screen_internal (samplepos_t p, float page)
{
	float const half = page * 0.5f;
	reset_x_origin (half >= p ? 0 : (samplepos_t) (p - half));
}

void
Editor::set_zoom_focus (ZoomFocus f)
{
	std::string const& label = _zoom_focus_strings[f];
	if (label != _zoom_focus_selector.get_text ()) {
		_zoom_focus_selector.set_text (label);
	}
	if (f != _zoom_focus) {
		_zoom_focus = f;
		instant_save ();
	}
}

void
Editor::cycle_zoom_focus ()
{
	set_zoom_focus (ZoomFocus ((_zoom_focus + 1) % (ZoomFocusEdit + 1)));
}

void
Editor::horolog_zoom (int64_t spp)
{
	if (!_session || spp == _samples_per_pixel) {
		return;
	}
	int64_t const nspp = std::max<int64_t> (1, std::min<int64_t> (spp, 2592000));
	samplecnt_t const page = current_page_samples ();
	samplecnt_t const new_page = (samplecnt_t) floor (nspp * _visible_canvas_width);
	samplecnt_t const half_page = new_page / 2;

	ZoomFocus focus = _zoom_focus;
	if (focus == ZoomFocusEdit && _edit_point == EditAtMouse) {
		focus = ZoomFocusMouse;
	}
	samplepos_t const playhead = _session->audible_sample ();
	double l = 0;
	bool fp = false;
	samplepos_t leftmost = 0;
	switch (focus) {
	case ZoomFocusLeft:
		leftmost = _leftmost_sample;
		break;
	case ZoomFocusRight: {
		samplepos_t const right = _leftmost_sample + page;
		leftmost = new_page > right ? 0 : right - new_page;
		break;
	}
	case ZoomFocusCenter: {
		samplepos_t const centre = _leftmost_sample + page / 2;
		leftmost = half_page > centre ? 0 : centre - half_page;
		break;
	}
	case ZoomFocusPlayhead:
		l = playhead - new_page * 0.5;
		fp = true;
		break;
	case ZoomFocusMouse:
	case ZoomFocusEdit: {
		samplepos_t where = playhead;
		/* the edit point is the playhead until the edit point code comes */
		if (focus == ZoomFocusEdit || mouse_sample (where)) {
			l = where - ((where - _leftmost_sample) / (double) page) * new_page;
			fp = true;
		} else {
			leftmost = half_page > playhead ? 0 : playhead - half_page;
		}
		break;
	}
	}
	if (fp) {
		if (l < 0) {
			leftmost = 0;
		} else if (l > (double) SORREL::max_samplepos) {
			leftmost = SORREL::max_samplepos - new_page;
		} else {
			leftmost = (samplepos_t) l;
		}
	}
	reposition_and_zoom (leftmost, nspp);
}

void
Editor::horolog_zoom_step (bool zoom_out)
{
	horolog_zoom_step_scale (zoom_out, 2.0);
}

void
Editor::horolog_zoom_step_scale (bool zoom_out, double scale)
{
	int64_t nspp = _samples_per_pixel;
	if (zoom_out) {
		nspp = (int64_t) (nspp * scale);
		if (nspp == _samples_per_pixel) {
			nspp *= 2;
		}
	} else {
		nspp = (int64_t) (nspp / scale);
		if (nspp == _samples_per_pixel) {
			nspp = (int64_t) (nspp * 0.5);
		}
	}
	/* zooming out stops once all the material fits */
	std::pair<samplepos_t, samplepos_t> const ext = session_gui_extents ();
	if (_visible_canvas_width > 0 && ext.second > ext.first) {
		nspp = std::min (nspp, (int64_t) ((ext.second - ext.first) / _visible_canvas_width));
	}
	horolog_zoom (nspp);
}

void
Editor::horolog_zoom_session ()
{
	if (_session) {
		zoom_with_margins (_session->current_start_sample (), _session->current_end_sample ());
	}
}

void
Editor::horolog_zoom_extents ()
{
	if (_session) {
		std::pair<samplepos_t, samplepos_t> const ext = session_gui_extents (false);
		zoom_with_margins (ext.first, ext.second);
	}
}

void
Editor::zoom_with_margins (samplepos_t start, samplepos_t end)
{
	/* what is being recorded past the end shows too */
	samplepos_t const playhead = _session->audible_sample ();
	if (_session->actively_recording () && playhead > end) {
		end = playhead + 5 * _session->sample_rate ();
	}
	if ((start == 0 && end == 0) || end < start) {
		return;
	}
	calc_extra_zoom_edges (start, end);
	horolog_zoom_by_sample (start, end);
}

bool
Editor::get_selection_extents (samplepos_t& start, samplepos_t& end) const
{
	start = SORREL::max_samplepos;
	end = 0;
	bool ok = true;
	if (!_selection->regions.empty ()) {
		for (RegionView* rv : _selection->regions) {
			start = std::min (start, rv->region ()->position ());
			/* one past the last sample */
			end = std::max (end, rv->region ()->position () + rv->region ()->length ());
		}
	} else if (!_selection->time.empty ()) {
		start = _selection->time.start ();
		end = _selection->time.end_sample ();
	} else {
		ok = false;
	}
	return ok && !(start == 0 && end == 0) && end >= start;
}

void
Editor::horolog_zoom_selection (ZoomAxis axes)
{
	if (!_session) {
		return;
	}
	bool const horizontal = axes == Horizontal || axes == Both;
	if (_selection->regions.empty () && _selection->time.empty ()) {
		/* fitting the lanes on screen comes with the lanes' heights */
		if (horizontal) {
			horolog_zoom_step (true);
		}
		return;
	}
	samplepos_t start, end;
	if (horizontal && get_selection_extents (start, end)) {
		calc_extra_zoom_edges (start, end);
		horolog_zoom_by_sample (start, end);
	}
	_selection->clear ();
}

void
Editor::calc_extra_zoom_edges (samplepos_t& start, samplepos_t& end) const
{
	if (_visible_canvas_width <= 0) {
		return;
	}
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	double const px_per_mm =
		screen->get_width_mm () > 0 ? screen->get_width () / (double) screen->get_width_mm () : 1;
	int64_t const range_zoom = (int64_t) ceil ((end - start) / _visible_canvas_width);
	samplecnt_t const extra = (samplecnt_t) floor (range_zoom * 10 * px_per_mm);
	start = extra < start ? start - extra : 0;
	end = SORREL::max_samplepos - extra > end ? end + extra : SORREL::max_samplepos;
}

void
Editor::horolog_zoom_to_sample (bool coarser, samplepos_t sample)
{
	if (!_session) {
		return;
	}
	samplecnt_t d = sample - _leftmost_sample;
	int64_t nspp = _samples_per_pixel;
	if (coarser) {
		nspp = nspp <= 1 ? 2 : nspp + nspp / 2;
		d += d / 2;
	} else {
		if (nspp > 0) {
			nspp -= nspp / 2;
		}
		d -= d / 2;
	}
	if (nspp == _samples_per_pixel) {
		return;
	}
	samplepos_t left = sample - d;
	if (left > sample || left < 0) {
		left = 0;
	}
	reposition_and_zoom (left, nspp);
}

void
Editor::horolog_zoom_step_mouse_focus (bool zoom_out)
{
	ZoomFocus const was = _zoom_focus;
	_zoom_focus = ZoomFocusMouse;
	horolog_zoom_step (zoom_out);
	_zoom_focus = was;
}

void
Editor::horolog_zoom_by_sample (samplepos_t start, samplepos_t end)
{
	if (!_session || (start == 0 && end == 0) || end < start || _visible_canvas_width <= 0) {
		return;
	}
	samplecnt_t const range = end - start;
	int64_t const nspp = (int64_t) ceil (range / _visible_canvas_width);
	samplepos_t const middle = (samplepos_t) floor (start + range / 2.0);
	double const l = floor (middle - range / 2.0);
	reposition_and_zoom ((l > middle || l < 0) ? 0 : (samplepos_t) l, nspp);
}

void
Editor::set_zoom_preset (int64_t ms)
{
	if (ms < 1) {
		horolog_zoom_session ();
		return;
	}
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	samplecnt_t const samples = ms * (e ? (samplecnt_t) e->sample_rate () : 48000) / 1000;
	if (_visible_canvas_width > 0) {
		horolog_zoom ((int64_t) (samples / _visible_canvas_width));
	}
}

void
Editor::control_scroll (float fraction)
{
	if (!_session) {
		return;
	}
	double const step = (double) (fraction * (float) current_page_samples ());
	if (!_have_pending_control_scroll) {
		_pending_control_scroll = _session->transport_sample ();
		_have_pending_control_scroll = true;
		_dragging_playhead = true;
	}
	samplepos_t& target = _pending_control_scroll;
	if (fraction < 0 && target <= (samplepos_t) std::fabs (step)) {
		target = 0;
	} else if (fraction > 0 && step > (double) (SORREL::max_samplepos - target)) {
		target = SORREL::max_samplepos - 2 * current_page_samples ();
	} else {
		target += (samplepos_t) step;
	}
	_playhead_cursor->set_position (target);
	ShowPositionOnClocks (target);
	samplecnt_t const half = current_page_samples () / 2;
	reset_x_origin (target > half ? target - half : 0);

	_control_scroll_connection.disconnect ();
	_control_scroll_connection = Glib::signal_timeout ().connect (
		sigc::bind (sigc::mem_fun (*this, &Editor::deferred_control_scroll), target), 250);
}

bool
Editor::deferred_control_scroll (samplepos_t)
{
	/* the target as it is now, not as it was bound */
	_session->request_locate (_pending_control_scroll, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	_have_pending_control_scroll = false;
	_dragging_playhead = false;
	return false;
}

void
Editor::scroll_forward (float pages)
{
	samplecnt_t const one_page = (samplecnt_t) rint (_samples_per_pixel * _visible_canvas_width);
	samplecnt_t const cnt = (samplecnt_t) floorf (one_page * pages);
	samplepos_t frame;
	/* past the session's end is fine: only the largest position stops it */
	if (SORREL::max_samplepos - cnt < _leftmost_sample) {
		frame = SORREL::max_samplepos - cnt;
	} else {
		frame = _leftmost_sample + cnt;
	}
	reset_x_origin (frame);
}

void
Editor::scroll_backward (float pages)
{
	samplecnt_t const one_page = (samplecnt_t) rint (_samples_per_pixel * _visible_canvas_width);
	samplecnt_t const cnt = (samplecnt_t) floorf (one_page * pages);
	reset_x_origin (cnt > _leftmost_sample ? 0 : _leftmost_sample - cnt);
}

bool
Editor::scroll_press (Direction dir)
{
	++_scroll_callbacks;
	if (_scroll_connection.connected () && _scroll_callbacks <= 4) {
		/* the first repeat waits */
		return true;
	}
	switch (dir) {
	case LEFT:
		scroll_backward (1.0f);
		break;
	case RIGHT:
		scroll_forward (1.0f);
		break;
	default:
		/* lanes come with their own issue: up and down scroll nothing yet */
		break;
	}
	if (!_scroll_connection.connected ()) {
		_scroll_connection = Glib::signal_timeout ().connect (
			sigc::bind (sigc::mem_fun (*this, &Editor::scroll_press), dir), 100);
		_scroll_callbacks = 0;
	}
	return true;
}

void
Editor::scroll_release ()
{
	_scroll_connection.disconnect ();
}

/* visual state undo */

Editor::VisualState::VisualState (bool with_tracks)
	: y_position (0)
	, samples_per_pixel (0)
	, leftmost_sample (0)
	, zoom_focus (ZoomFocusLeft)
	, gui_state (with_tracks ? new GUIObjectState : 0)
{
}

Editor::VisualState::~VisualState ()
{
	delete gui_state;
}

Editor::VisualState*
Editor::current_visual_state (bool with_tracks)
{
	VisualState* vs = new VisualState (with_tracks);
	vs->y_position = _vertical_adjustment.get_value ();
	vs->samples_per_pixel = _samples_per_pixel;
	vs->leftmost_sample = _leftmost_sample;
	vs->zoom_focus = _zoom_focus;
	if (vs->gui_state && ApplicationHooks::instance ()) {
		std::unique_ptr<XMLNode> n (ApplicationHooks::instance ()->gui_object_state_ref ().get_state ());
		vs->gui_state->set_state (*n);
	}
	return vs;
}

void
Editor::use_visual_state (VisualState& vs)
{
	struct Suppress {
		bool& flag;
		bool const was;
		explicit Suppress (bool& f)
			: flag (f)
			, was (f)
		{
			flag = true;
		}
		~Suppress () { flag = was; }
	} const nsv (_suppress_visual_save);
	RedisplaySuspension rs;

	_vertical_adjustment.set_value (vs.y_position);
	set_zoom_focus (vs.zoom_focus);
	reposition_and_zoom (vs.leftmost_sample, vs.samples_per_pixel);
	if (vs.gui_state && ApplicationHooks::instance ()) {
		std::unique_ptr<XMLNode> n (vs.gui_state->get_state ());
		ApplicationHooks::instance ()->gui_object_state_ref ().set_state (*n);
		for (TimeAxisView* tv : _track_views) {
			tv->reset_visual_state ();
		}
	}
	_routes->update_visibility ();
}

void
Editor::undo_visual_state ()
{
	if (_visual_undo_stack.empty ()) {
		return;
	}
	std::unique_ptr<VisualState> vs (_visual_undo_stack.back ());
	_visual_undo_stack.pop_back ();
	_visual_redo_stack.push_back (current_visual_state (vs->gui_state != 0));
	use_visual_state (*vs);
}

void
Editor::redo_visual_state ()
{
	if (_visual_redo_stack.empty ()) {
		return;
	}
	std::unique_ptr<VisualState> vs (_visual_redo_stack.back ());
	_visual_redo_stack.pop_back ();
	_visual_undo_stack.push_back (current_visual_state (vs->gui_state != 0));
	use_visual_state (*vs);
}

void
Editor::swap_visual_state ()
{
	if (_visual_undo_stack.empty ()) {
		redo_visual_state ();
	} else {
		undo_visual_state ();
	}
}

double
Editor::trackviews_height () const
{
	if (!_trackview_group) {
		return 0;
	}
	return _visible_canvas_height - (_hvscroll_group->position ().y + _trackview_group->position ().y);
}

void
Editor::set_visible_track_count (int n)
{
	_visible_track_count = n;
	/* the canvas has no size yet: its allocation calls this again */
	if (_visible_canvas_height <= 1) {
		return;
	}
	RedisplaySuspension rs;
	int h;
	std::string label;
	if (n > 0) {
		h = (int) (trackviews_height () / n);
		label = std::to_string (n);
	} else if (n == 0) {
		/* every lane shown, with the child lanes shown under them */
		int m = 0;
		for (TimeAxisView* tv : _track_views) {
			if (!tv->marked_for_display ()) {
				continue;
			}
			++m;
			for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
				if (c->marked_for_display ()) {
					++m;
				}
			}
		}
		if (m == 0) {
			_visible_tracks_selector.set_text (_ ("*"));
			return;
		}
		h = (int) (trackviews_height () / m);
		label = _ ("All");
	} else {
		_visible_tracks_selector.set_text (_ ("*"));
		return;
	}
	for (TimeAxisView* tv : _track_views) {
		tv->set_height (std::max (h, 0), TimeAxisView::HeightPerLane);
	}
	/* the heights set here are no change by hand that overrides the count */
	_visible_track_count = n;
	if (label != _visible_tracks_selector.get_text ()) {
		_visible_tracks_selector.set_text (label);
	}
}

void
Editor::override_visible_track_count ()
{
	_visible_track_count = -1;
	_visible_tracks_selector.set_text (_ ("*"));
}

void
Editor::add_to_idle_resize (TimeAxisView* view, int32_t h)
{
	if (_resize_idle_id < 0) {
		_resize_idle_id = g_idle_add_full (G_PRIORITY_HIGH_IDLE + 10, _idle_resize, this, 0);
		_pending_resize_amount = 0;
	}
	_pending_resize_amount += h;
	_pending_resize_view = view;

	/* no lane of the resize below the smallest preset height */
	int32_t min_resulting = std::max<int32_t> (0, (int32_t) view->current_height () + _pending_resize_amount);
	if (_selection->tracks.contains (view)) {
		for (TimeAxisView* tv : _selection->tracks) {
			min_resulting = std::min<int32_t> (
				min_resulting,
				std::max<int32_t> (0, (int32_t) tv->current_height () + _pending_resize_amount));
		}
	}
	int32_t const least = (int32_t) TimeAxisView::preset_height (HeightSmall);
	if (min_resulting < least) {
		_pending_resize_amount += least - min_resulting;
	}
}

int
Editor::_idle_resize (void* arg)
{
	return static_cast<Editor*> (arg)->idle_resize ();
}

bool
Editor::idle_resize ()
{
	TimeAxisView* const view = _pending_resize_view;
	if (view) {
		view->idle_resize (view->current_height () + _pending_resize_amount);
		/* a child (automation) lane resizes alone */
		if (!view->get_parent () && _selection->tracks.contains (view)) {
			for (TimeAxisView* tv : _selection->tracks) {
				if (tv != view) {
					tv->idle_resize (tv->current_height () + _pending_resize_amount);
				}
			}
		}
	}
	_pending_resize_amount = 0;
	if (_group_tabs) {
		_group_tabs->set_dirty ();
	}
	_resize_idle_id = -1;
	return false;
}

void
Editor::zoom_vertical_modifier_released ()
{
	set_stepping_axis_view (0);
}

/* the lane list's redisplay */

void
Editor::suspend_route_redisplay ()
{
	_route_redisplay_suspended = true;
	_route_redisplay_requested = false;
}

void
Editor::resume_route_redisplay ()
{
	_route_redisplay_suspended = false;
	bool const again = _route_redisplay_requested;
	_route_redisplay_requested = false;
	redisplay_track_views ();
	if (again) {
		redisplay_track_views ();
	}
}

void
Editor::transition_to_rolling (bool forwards)
{
	if (_session) {
		_session->request_transport_speed (forwards ? 1.0 : -1.0, true, SORREL::TRS_UI);
	}
}

std::vector<SORREL::samplepos_t>
Editor::mark_positions () const
{
	std::vector<SORREL::samplepos_t> v;
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark ()) {
			v.push_back (l->start ());
		} else if (l->is_session_range ()) {
			v.push_back (l->start ());
			v.push_back (l->end ());
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

void
Editor::jump_forward_to_mark ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const here = _session->audible_sample ();
	for (SORREL::samplepos_t p : mark_positions ()) {
		if (p > here) {
			_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
			return;
		}
	}
}

void
Editor::jump_backward_to_mark ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const here = _session->audible_sample ();
	std::vector<SORREL::samplepos_t> const v = mark_positions ();
	for (auto i = v.rbegin (); i != v.rend (); ++i) {
		if (*i < here) {
			_session->request_locate (*i, SORREL::RollIfAppropriate, SORREL::TRS_UI);
			return;
		}
	}
}

void
Editor::set_session_start_from_playhead ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	if (SORREL::Location* r = _session->locations ()->session_range_location ()) {
		r->set (p, std::max (p, r->end ()));
	} else {
		_session->maybe_update_session_range (p, p);
	}
}

void
Editor::set_session_end_from_playhead ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	if (SORREL::Location* r = _session->locations ()->session_range_location ()) {
		r->set (std::min (p, r->start ()), p);
	} else {
		_session->maybe_update_session_range (p, p);
	}
}

void
Editor::add_location_from_playhead_cursor ()
{
	if (_session) {
		add_location_mark (_session->audible_sample ());
	}
}

void
Editor::remove_location_at_playhead_cursor ()
{
	do_remove_location_at_playhead_cursor ();
}

void
Editor::toggle_location_at_playhead_cursor ()
{
	if (_session && !do_remove_location_at_playhead_cursor ()) {
		add_location_from_playhead_cursor ();
	}
}

void
Editor::set_range_point (SORREL::Location::Flags which, bool start)
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	SORREL::Locations* ls = _session->locations ();
	SORREL::Location* l =
		which == SORREL::Location::IsAutoPunch ? ls->auto_punch_location () : ls->auto_loop_location ();
	if (!l) {
		/* a new range from here to the session's end, or a second on */
		SORREL::samplepos_t const end =
			std::max (p + _session->sample_rate (), _session->current_end_sample ());
		std::string const name = which == SORREL::Location::IsAutoPunch ? "Punch" : "Loop";
		ls->add (new SORREL::Location (*_session, start ? p : 0, start ? end : p, name, which));
		return;
	}
	if (start) {
		l->set (p, std::max (p, l->end ()));
	} else {
		l->set (std::min (p, l->start ()), p);
	}
}

void
Editor::set_punch_start_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoPunch, true);
}

void
Editor::set_punch_end_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoPunch, false);
}

void
Editor::set_loop_start_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoLoop, true);
}

void
Editor::set_loop_end_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoLoop, false);
}

/* interface lookups and small commands */

void
Editor::maybe_locate_with_edit_preroll (samplepos_t pos)
{
	if (!_session || !_session->transport_stopped () || !UIConfiguration::instance ().get_follow_edits () ||
	    _session->config.get_external_sync ()) {
		return;
	}
	samplecnt_t const preroll = _session->preroll_samples (pos);
	pos = preroll < pos ? pos - preroll : 0;
	/* while following, a locate off the page would scroll it away */
	if (_follow_playhead) {
		pos = std::max (pos, _leftmost_sample);
	}
	_session->request_locate (pos, SORREL::MustStop, SORREL::TRS_UI);
}

void
Editor::select_topmost_track ()
{
	double const top = _vertical_adjustment.get_value ();
	for (TimeAxisView* tv : _track_views) {
		if (!tv->hidden () && tv->y_position () + tv->current_height () > top) {
			set_selected_track (*tv, Selection::Set);
			return;
		}
	}
}

TimeAxisView*
Editor::time_axis_view_from_stripable (boost::shared_ptr<SORREL::Stripable> s) const
{
	return dynamic_cast<TimeAxisView*> (axis_view_by_stripable (s));
}
