/* The editor's construction: its widgets, canvas, lists and cursors, the
 * session coming and going, the first idle, and the canvas's coordinates.
 * GUI thread only. */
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
#include "kiln/failed_constructor.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/playlist.h"
#include "sorrel/polarity_maximizer.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tableau/canvas.h"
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
#include "editor/autoscroll.h"
#include "editor/canvas_cursor.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_canvas_events.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_cursor.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_grid.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_history.h"
#include "editor/editor_lanes.h"
#include "editor/editor_locations.h"
#include "editor/editor_mixer.h"
#include "editor/editor_regions.h"
#include "editor/editor_route_groups.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_snapshots.h"
#include "editor/editor_sources.h"
#include "editor/editor_summary.h"
#include "editor/editor_toolbar.h"
#include "editor/fade_images.h"
#include "editor/lane_heights.h"
#include "editor/marker_display.h"
#include "editor/mouse_modes.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/grid.h"
#include "editor/ops/import.h"
#include "editor/ops/midi_follow.h"
#include "editor/ops/playlists.h"
#include "editor/ops/ranges.h"
#include "editor/ops/rulers.h"
#include "editor/ops/toolbar.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_follow.h"
#include "editor/playhead_tracker.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "editor/region_view_index.h"
#include "editor/scroll_controls.h"
#include "editor/selection_rules.h"
#include "editor/tempo_curve.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"
#include "editor/view_history.h"
#include "editor/visual_change_queue.h"
#include "editor/zoom_focus_setting.h"
#include "lanes/marker.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "scripting/lua_instance.h"
#include "video/video_timeline.h"

using namespace SorrelCanvas;
using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

// The height of one time bar in pixels at a UI scale of 1. The constructor replaces it with a
// scaled value before markers, tempo curves, bars or the video timeline take their sizes from it.
double Editor::timebar_height = 15.0;

// Builds the editor in order of dependence: helpers and selection, then sizes, time bars and
// canvas, then the widgets packed around them, and last the actions, signals and saved settings.
// Many helpers are handed a pointer to the editor while later members are still empty, so moving a
// step up can make it meet a null pointer.
Editor::Editor ()
	: EditorCommands (_content_hbox)
	, _constructed (false)
	, _have_idled (false)
	, _view_history (new ViewHistory (this))
	, _restoring_state (false)
	, _maximised (false)
	, _leftmost_sample (0)
	, _samples_per_pixel (2048)
	, _edit_point (EditAtMouse)
	, _vertical_adjustment (0.0, 0.0, 10.0, 400.0)
	/* pixels; far beyond any session, so the view may scroll past its end */
	, _horizontal_adjustment (0.0, 0.0, 1e16, 1.0, 10.0, 0.0)
	, _controls_hadjustment (0.0, 0.0, 10.0, 400.0)
	, _controls_layout (_controls_hadjustment, _vertical_adjustment)
	, _edit_packer (4, 4, false)
	, _full_canvas_height (0)
	, _visual_changes (new VisualChangeQueue ([this] (VisualChange const& vc) { visual_changer (vc); },
						  [this] () {
							  // The queue is made before the canvas, so a redraw request may come
							  // while there is nothing to draw on.
							  if (_canvas) {
								  _canvas->gtk_canvas ()->queue_draw ();
							  }
						  }))
{
	// These helpers are made before the canvas, the cursors and the selection. Their constructors
	// may keep the editor pointer but must not reach for those members.
	_mouse_modes = std::make_unique<MouseModes> (this);
	_playhead_follow = std::make_unique<PlayheadFollow> (this);
	_playhead_tracker = std::make_unique<PlayheadTracker> (this);
	_side_panel.reset (new EditorSidePanel (this, _edit_pane));

	/* the members later steps use */
	_pointer.reset (new PointerDispatch (this));
	_canvas_events.reset (new EditorCanvasEvents (this));
	_drags.reset (new DragManager (this));
	_lanes.reset (new EditorLanes (this));
	_mixer.reset (new EditorMixer (this));
	_context_menus.reset (new EditorContextMenus (this));
	_grid.reset (new EditorGrid (this));
	_lane_heights.reset (new LaneHeights (this));
	_zoom_focus_setting.reset (new ZoomFocusSetting (this));
	_scroll_controls.reset (new ScrollControls (this));
	_markers.reset (new MarkerDisplay (this));
	_autoscroll.reset (new Autoscroll (this));
	_canvas_cursor.reset (new CanvasCursor (this));
	_region_views.reset (new RegionViewIndex (this));
	_selection_rules.reset (new SelectionRules (this));
	_dialogs.reset (new EditorDialogs (this));
	_clipboard.reset (new ClipboardState);
	// Comes before RegionActions, which is handed _selection.
	setup_selection ();
	_region_actions.reset (new RegionActions (*this, _selection));

	// From here the editor can be found through its interface although it is only partly built;
	// _constructed stays false until the widgets and signals are in place.
	PublicEditor::_instance = this;
	_have_idled = false;

	_toolbar.reset (new EditorToolbar (this));
	build_edit_mode_menu (*this);
	_toolbar->build_zoom_focus_menu ();
	_toolbar->build_track_count_menu ();
	build_grid_type_menu (*this);
	build_edit_point_menu (*this);

	_markers->read_location_colors ();

	// Never below 12 pixels: a scale of 0.5 gives 8 after rounding up and is raised to 12, while a
	// scale of 1.5 gives 23.
	timebar_height = std::max (12.0, ceil (UIConfiguration::instance ().get_ui_scale () * 15.0));
	/* lanes, markers and tempo curves take their sizes before any is made */
	TimeAxisView::setup_sizes ();
	SorrelMarker::setup_sizes (timebar_height);
	TempoCurve::setup_sizes (timebar_height);

	/* its labels take the bar height just set */
	_time_bars.reset (new TimeBars (this));

	// Needs the time bars, the canvas event handlers and the pointer dispatch made above, as it
	// builds the bars on the canvas and connects the canvas's signals to the other two.
	initialize_canvas ();

	Guikit::CairoWidget::set_focus_handler (
		sigc::mem_fun (*ApplicationHooks::instance (), &ApplicationHooks::reset_focus));

	_summary.reset (new EditorSummary (this));
	connect_selection_signals ();

	/* the lane headers, with the group tabs beside them */
	_edit_controls_vbox.set_spacing (0);
	_group_tabs.reset (new EditorGroupTabs (this));
	Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
	_controls_hbox = h;
	h->pack_start (*_group_tabs, false, false);
	h->pack_start (_edit_controls_vbox, true, true);
	_controls_layout.add (*h);
	_controls_layout.set_name ("EditControlsBase");
	_controls_layout.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
				     Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);

	_cursors.reset (new MouseCursors);
	_cursors->set_cursor_set (UIConfiguration::instance ().get_icon_set ());
	Kiln::debug << "Set cursor set to " << UIConfiguration::instance ().get_icon_set () << endmsg;
	push_canvas_cursor (_cursors->grabber ());

	/* the edit table: shadow, ruler labels, lane headers, canvas */
	_edit_packer.set_col_spacings (0);
	_edit_packer.set_row_spacings (0);
	_edit_packer.set_homogeneous (false);
	_edit_packer.set_border_width (0);
	_edit_packer.set_name ("EditorWindow");
	_time_bars->label_box ().add (_time_bars->label_vbox ());
	_time_bars->label_box ().set_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	SorrelWidgets::SorrelDropShadow* vshadow = Gtk::manage (
		new SorrelWidgets::SorrelDropShadow (0.55f, SorrelWidgets::SorrelDropShadow::DropShadowLongSideOnly));
	vshadow->set_size_request (4, -1);
	vshadow->set_name ("EditorWindow");
	vshadow->show ();
	// Three columns by two rows: the shadow fills the first column, the ruler labels sit above the
	// lane headers in the second, and the canvas takes both rows of the third, because the time
	// bars are drawn on it beside their labels.
	_edit_packer.attach (*vshadow, 0, 1, 0, 2, Gtk::FILL, Gtk::FILL | Gtk::EXPAND, 0, 0);
	_edit_packer.attach (_time_bars->label_box (), 1, 2, 0, 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
	_edit_packer.attach (_controls_layout, 1, 2, 1, 2, Gtk::FILL, Gtk::FILL | Gtk::EXPAND, 0, 0);
	_edit_packer.attach (*_canvas->viewport (), 2, 3, 0, 2, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0, 0);
	connect_presentation_info ();

	// The lists have to exist before build_notebook runs below, and before any session is set,
	// since set_session passes the session to each of them.
	_side_panel->make_lists ();
	connect_location_signals ();

	// Stays null when there are no application hooks; the divider positions below then fall back
	// to their default.
	XMLNode const* settings = ApplicationHooks::instance () ? ApplicationHooks::instance ()->editor_settings () : 0;
	_side_panel->build_notebook (settings);

	/* panes, the summary row and the top level */
	_editor_summary_pane.set_check_divider_position (true);
	_editor_summary_pane.add (_edit_packer);
	Gtk::Button* left = Gtk::manage (new Gtk::Button);
	left->add (*Gtk::manage (new Gtk::Arrow (Gtk::ARROW_LEFT, Gtk::SHADOW_NONE)));
	// hide_return drops the handler's result, as the pressed signal takes none. Press and release
	// form a pair, and the destructor calls scroll_release as well, for a button still held when
	// the editor goes.
	left->signal_pressed ().connect (sigc::hide_return (
		sigc::bind (sigc::mem_fun (*_scroll_controls, &ScrollControls::scroll_press), ScrollControls::LEFT)));
	left->signal_released ().connect (sigc::mem_fun (*_scroll_controls, &ScrollControls::scroll_release));
	Gtk::Button* right = Gtk::manage (new Gtk::Button);
	right->add (*Gtk::manage (new Gtk::Arrow (Gtk::ARROW_RIGHT, Gtk::SHADOW_NONE)));
	right->signal_pressed ().connect (sigc::hide_return (
		sigc::bind (sigc::mem_fun (*_scroll_controls, &ScrollControls::scroll_press), ScrollControls::RIGHT)));
	right->signal_released ().connect (sigc::mem_fun (*_scroll_controls, &ScrollControls::scroll_release));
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
	_side_panel->notebook_box ().pack_start (_side_panel->the_notebook (), true, true);
	_edit_pane.add (_side_panel->notebook_box ());
	_edit_pane.set_child_minsize (_side_panel->notebook_box (), 30);
	// The dividers take their cursors from _cursors, so the cursor set has to be loaded before the
	// panes are finished.
	_edit_pane.set_drag_cursor (*_cursors->expand_left_right ());
	_editor_summary_pane.set_drag_cursor (*_cursors->expand_up_down ());

	/* a saved divider fraction, 0.9 when missing or beyond the pane */
	auto fraction = [settings] (char const* name) {
		float f;
		// The order of the tests matters: f has no value until get_property has succeeded, so it
		// is compared last. A saved 0.35 is kept, and 1.2 becomes 0.9.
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
	toolbar_box->add (_toolbar->row ());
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

	/* the GUI lock: activity anywhere in the window that holds the
	 * editor, tabbed or its own; the timing starts once the editor shows */
	_gui_lock.watch_windows ([this] (GtkWidget* top) {
		return gtk_widget_get_toplevel (GTK_WIDGET (_content_hbox.gobj ())) == top;
	});
	_content_hbox.signal_realize ().connect ([this] () {
		// A setting of zero seconds means no lock. Realizing can happen more than once, for
		// instance when the content moves to another window, so a lock that is already timing or
		// closed is left alone.
		if (UIConfiguration::instance ().get_lock_gui_after_seconds () && !_gui_lock.timing () &&
		    !_gui_lock.locked ()) {
			_gui_lock.start_timing ();
		}
	});

	load_bindings ();
	register_actions ();
	register_mouse_mode_actions ();
	_toolbar->setup ();

	_dialogs->make_playlist_selector ();

	_context_menu.set_name ("SorrelContextMenu");

	setup_signal_hookups ();
	_scroll_controls->connect_control_surfaces ();
	/* the clean-up waits for the answer in its own thread */
	SORREL::SessionMedia::AskAboutPlaylistDeletion.connect_same_thread (
		_hookup_connections,
		[this] (boost::shared_ptr<SORREL::Playlist> p) { return playlist_deletion_dialog (p); });
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &Editor::ui_parameter_changed));
	if (SORREL::Config) {
		SORREL::Config->ParameterChanged.connect (
			_hookup_connections, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
			Guikit::UI::instance ());
	}
	// The false puts the handler before the widget's default one, so it sees the event first and
	// can stop it by returning true.
	_controls_layout.signal_button_release_event ().connect (
		sigc::mem_fun (*_scroll_controls, &ScrollControls::edit_controls_button_release), false);
	_controls_layout.signal_scroll_event ().connect (
		sigc::mem_fun (*_scroll_controls, &ScrollControls::control_layout_scroll), false);
	_vertical_adjustment.signal_value_changed ().connect (
		sigc::mem_fun (*_scroll_controls, &ScrollControls::tie_vertical_scrolling));
	setup_button_bindings ();
	// Only the constructor's outcome matters here: it throws when the optimizer cannot be set up,
	// and the answer is kept for later. The empty source list gives it nothing to process.
	try {
		SORREL::PolarityMaximizer probe (SORREL::PolarityMaximizer::SrcList (), {}, 48000);
		_polarity_optimizer_available = true;
	} catch (failed_constructor const&) {
		_polarity_optimizer_available = false;
	}
	// Set before the UI settings are replayed below, so the handlers run by that replay already
	// find it true.
	_constructed = true;

	boost::function<void (std::string)> pc (
		boost::bind (&Editor::ui_parameter_changed, this, boost::placeholders::_1));
	UIConfiguration::instance ().map_parameters (pc);
	_fade_images.reset (new FadeImages);
	set_grid_to (GridTypeNone);

	// Binding the return value to false makes the idle handler run once. The connection is kept so
	// that the destructor can cancel it if the main loop never got that far.
	_first_idle_connection =
		Glib::signal_idle ().connect (sigc::bind_return (sigc::mem_fun (*this, &Editor::first_idle), false));

	// The saved state comes last, so that it overrides defaults set above, such as the grid being
	// off.
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		set_state (*ui->editor_settings (), Kiln::Stateful::loading_state_version);
	}
}

// Takes the editor apart by hand, because the default order of member destruction would not
// respect who uses whom. First go the things that call into the editor or hold canvas items, then
// the widgets leave their containers, then the lists and the canvas are destroyed, and last the
// objects that canvas items still use as they go.
Editor::~Editor ()
{
	// Set before anything is torn down, so that handlers run during the teardown can tell.
	_going_away = true;
	/* the GUI's interpreter and its hooks know the editor as "Editor":
	 * they go first */
	LuaInstance::destroy_instance ();
	/* its thumbnails are items of the canvas */
	_video_timeline.reset ();
	_fade_images.reset ();
	// Drags hold canvas items and region views, so they have to go while the canvas and the lanes
	// are still there.
	_drags.reset ();
	_dialogs->drop_region_windows ();
	_hookup_connections.drop_connections ();
	_canvas_cursor->clear_enter_stack ();
	_button_bindings.reset ();
	drop_selection ();
	/* the boxes are members, gone before the containers that hold them:
	 * out of those first, or their remove handlers look at dead boxes */
	take_out_of_parent ();
	unparent_member_widgets ();
	_playhead_tracker->stop_updates ();
	_first_idle_connection.disconnect ();
	_step_entry.stop ();
	_dialogs->drop_playlist_selector ();
	// Ends a scroll whose button was never released.
	_scroll_controls->scroll_release ();
	_playhead_tracker->cancel_control_scroll ();
	// The queue's callbacks change the editor's view and redraw the canvas, so it goes before
	// both.
	_visual_changes.reset ();
	_view_history.reset ();
	/* the lists' pages are in the notebook */
	EditorSidePanel& sp = *_side_panel;
	Gtk::Widget* const pages[] = { &sp.routes_list ()->widget (),
				       &sp.source_list ()->widget (),
				       &sp.region_list ()->widget (),
				       &sp.snapshot_list ()->widget (),
				       &sp.route_group_list ()->widget (),
				       &sp.locations_page ()->widget (),
				       _summary.get (),
				       _group_tabs.get () };
	for (Gtk::Widget* w : pages) {
		// A page that was never placed, or has already been taken out, has no parent and is passed
		// over.
		if (w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	/* the lists and the canvas go in this order, before the widgets
	 * that are members */
	_side_panel->drop_lists ();
	_summary.reset ();
	_group_tabs.reset ();
	// Both lines are made for the canvas in initialize_canvas and are dropped before it.
	_playhead_cursor.reset ();
	_snapped_cursor.reset ();
	_cursors.reset ();
	_canvas.reset ();
	/* after the canvas: its rulers hold the bars' metrics */
	_time_bars.reset ();
	/* last: the canvas items send their events to it until they go */
	_canvas_events.reset ();
	/* and on to the press dispatch */
	_pointer.reset ();
}

// Takes each widget out of its container so that neither is destroyed while the other still refers
// to it. It reads the side panel, the time bars, the canvas and the toolbar, so the destructor has
// to call it before resetting any of them.
void
Editor::unparent_member_widgets ()
{
	Gtk::Widget* const members[] = {
		&_toplevel_vbox,
		&_edit_pane,
		&_editor_summary_pane,
		&_side_panel->notebook_box (),
		&_side_panel->the_notebook (),
		&_edit_packer,
		&_summary_hbox,
		&_time_bars->label_box (),
		&_time_bars->label_vbox (),
		&_controls_layout,
		&_edit_controls_vbox,
		_canvas->viewport (),
	};
	for (Gtk::Widget* w : members) {
		// The null test is for the canvas viewport, the one entry that is not the address of an
		// object.
		if (w && w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	_toolbar->unparent_widgets ();
}

// The canvas comes first, since everything here is placed on it or connected to it. The bars
// follow, because the video timeline goes into a group they provide and takes its height from
// them.
void
Editor::initialize_canvas ()
{
	_canvas.reset (new TrackCanvas (this, _horizontal_adjustment, _vertical_adjustment));

	_time_bars->build_bars (_canvas->hscroll_group ());
	// The height is a multiple of a bar's height, cut to whole pixels: bars of 15 pixels and a
	// factor of 4 would give 60.
	_video_timeline.reset (new VideoTimeLine (this, _time_bars->videotl_group (),
						  (int) (timebar_height * _time_bars->video_bar_height ())));

	_playhead_cursor.reset (new EditorCursor (
		*this, sigc::mem_fun (*_canvas_events, &EditorCanvasEvents::canvas_playhead_cursor_event)));
	_snapped_cursor.reset (new EditorCursor (*this));

	_canvas->add_drop_zone ();
	_canvas->drop_zone ()->Event.connect (
		sigc::mem_fun (*_canvas_events, &EditorCanvasEvents::canvas_drop_zone_event));

	_time_bars->initialize_rulers ();

	_canvas->connect_events ();
	GtkCanvas* const canvas = _canvas->gtk_canvas ();
	canvas->signal_scroll_event ().connect (
		sigc::bind (sigc::mem_fun (*_canvas_events, &EditorCanvasEvents::canvas_scroll_event), true));
	canvas->signal_button_press_event ().connect (
		sigc::mem_fun (*_pointer, &PointerDispatch::track_canvas_button_press_event));
	canvas->signal_button_release_event ().connect (
		sigc::mem_fun (*_pointer, &PointerDispatch::track_canvas_button_release_event));
	canvas->PreRender.connect (sigc::mem_fun (*_visual_changes, &VisualChangeQueue::pre_render));

	// Connected for later colour changes, then called once by hand to colour what has just been
	// built.
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &Editor::color_handler));
	color_handler ();
}

/* the track canvas as the lanes and the editor's operations reach it;
 * none before it is built or once it has gone */

SorrelCanvas::GtkCanvasViewport*
Editor::get_track_canvas () const
{
	return _canvas ? _canvas->viewport () : 0;
}

SorrelCanvas::GtkCanvas*
Editor::track_canvas () const
{
	return _canvas ? _canvas->gtk_canvas () : 0;
}

SorrelCanvas::ScrollGroup*
Editor::get_hscroll_group () const
{
	return _canvas ? _canvas->hscroll_group () : 0;
}

SorrelCanvas::ScrollGroup*
Editor::get_hvscroll_group () const
{
	return _canvas ? _canvas->hvscroll_group () : 0;
}

SorrelCanvas::ScrollGroup*
Editor::get_cursor_scroll_group () const
{
	return _canvas ? _canvas->cursor_scroll_group () : 0;
}

SorrelCanvas::Container*
Editor::get_trackview_group () const
{
	return _canvas ? _canvas->trackview_group () : 0;
}

SorrelCanvas::Container*
Editor::get_drag_motion_group () const
{
	return _canvas ? _canvas->drag_motion_group () : 0;
}

VerboseCursor*
Editor::verbose_cursor () const
{
	return _canvas ? _canvas->verbose_cursor () : 0;
}

void
Editor::show_verbose_text (std::string const& text, double xoffset, double yoffset)
{
	if (_canvas) {
		_canvas->show_verbose_text (text, xoffset, yoffset);
	}
}

void
Editor::hide_verbose_text ()
{
	if (_canvas) {
		_canvas->hide_verbose_text ();
	}
}

bool
Editor::within_track_canvas () const
{
	return _canvas && _canvas->pointer_within ();
}

// Zero without a canvas, which makes current_page_samples zero too.
double
Editor::visible_canvas_width () const
{
	return _canvas ? _canvas->visible_width () : 0;
}

double
Editor::visible_canvas_height () const
{
	return _canvas ? _canvas->visible_height () : 0;
}

// Hands the session to the lists and dialogs, then builds the lanes, restores the saved view and
// connects the signals. A null session still reaches the lists, so that they can empty themselves,
// but nothing after the early return runs. The order in the second half matters: saved state needs
// the lanes, and the settings are replayed only when the lanes, rulers and mixer are ready.
void
Editor::set_session (SORREL::Session* s)
{
	// Sets _session, which the rest of the method reads.
	SessionHandlePtr::set_session (s);
	_side_panel->routes_list ()->set_session (s);
	_dialogs->set_session (s);
	_group_tabs->set_session (s);
	_summary->set_session (s);
	_side_panel->region_list ()->set_session (s);
	_side_panel->source_list ()->set_session (s);
	_side_panel->snapshot_list ()->set_session (s);
	_side_panel->route_group_list ()->set_session (s);
	_side_panel->locations_page ()->set_session (s);
	_video_timeline->set_session (s);
	// Stopped before the early return, so the playhead is not updated without a session or while
	// the lanes are rebuilt; start_updates further down turns it on again.
	_playhead_tracker->stop_updates ();
	if (!_session) {
		return;
	}
	/* a session without a saved view starts at its own beginning, not
	 * where the one before was scrolled to */
	reset_x_origin (session_gui_extents (true).first);
	_snapped_cursor->set_color (UIConfiguration::instance ().color ("edit point"));
	_snapped_cursor->hide ();
	_playhead_cursor->show ();
	// A first position only. The saved state restored below may move the playhead, and the
	// transport is then sent to wherever it ended up.
	_playhead_cursor->set_position (_session->transport ().audible_sample ());

	/* the lanes of the routes there are, before the saved state that may name them */
	if (!_track_views.empty ()) {
		_lanes->drop_lanes ();
	}
	SORREL::StripableList sl = _session->routes ().get_stripables ();
	_lanes->add_stripables (sl);

	name_transport_ranges (*this);
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		// The constructor applied these settings too, but at that time there were no lanes for
		// them to refer to.
		set_state (*ui->editor_settings (), Kiln::Stateful::loading_state_version);
	}
	/* the transport goes where the saved view had the playhead */
	_session->transport ().request_locate (playhead_cursor_sample (), SORREL::MustStop, SORREL::TRS_UI);
	// Noted before the updates start, so that the tracker knows from its first update that the
	// locate requested above is still under way.
	_playhead_tracker->set_pending_initial_locate ();
	update_title ();
	connect_session_state (*_session);
	_playhead_tracker->start_updates ();
	_edit_history->register_selection_memento (*_session);
	/* a session loaded with selected tracks shows them selected */
	presentation_info_changed (Kiln::PropertyChange (SORREL::Properties::selected));
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &Editor::select_pending_regions));

	Guikit::UI* gui = Guikit::UI::instance ();
	// All connections from here on are kept in _session_connections, which session_going_away
	// drops in one go.
	_session->routes ().RouteAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::RouteList&) { _lanes->routes_added (); },
		gui);
	_session->routes ().RouteRemoved.connect (
		_session_connections, invalidator (*this), [this] () { _lanes->routes_removed (); }, gui);
	/* VCA masters get lanes of their own */
	_session->vca_manager ().VCAAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::VCAList& vl) { _lanes->vcas_added (vl); },
		gui);
	{
		// Masters that came with the session were added before this connection existed, so they
		// are passed to the same handler by hand.
		SORREL::VCAList vl = _session->vca_manager ().vcas ();
		_lanes->vcas_added (vl);
	}
	_session->undo ().history ().Changed.connect (
		_session_connections, invalidator (*this), [this] () { _edit_history->history_changed (); }, gui);
	// The history may already hold entries, and no signal will come for those, so the handler is
	// run once.
	_edit_history->history_changed ();
	rulers_session_set ();
	snap_session_set ();
	_mixer->start_updating_meters ();
	_session->config.ParameterChanged.connect (
		_session_connections, invalidator (*this), [this] (std::string const& k) { parameter_changed (k); },
		gui);
	/* every setting once, as if it had just changed */
	boost::function<void (std::string)> pc (
		boost::bind (&Editor::parameter_changed, this, boost::placeholders::_1));
	if (SORREL::Config) {
		// The global settings and the session's own go through the same handler, so
		// parameter_changed has to know the names from both.
		SORREL::Config->map_parameters (pc);
	}
	_session->config.map_parameters (pc);
	connect_midi_selection_follow ();
	follow_midi_selection (*this);
}

// Undoes set_session while the session still exists. Updates and signals stop first, then whatever
// refers to regions or lanes is let go, and only then are the lanes dropped.
void
Editor::session_going_away ()
{
	_playhead_tracker->stop_updates ();
	_step_entry.stop ();
	_playhead_cursor->hide ();
	_snapped_cursor->hide ();
	// Back to the state before the first idle, as the next session's lanes have not been through
	// one.
	_have_idled = false;
	// Dropped before the teardown below, so that changes in the session cannot call handlers that
	// expect lanes.
	_session_connections.drop_connections ();
	// A drag keeps pointers to region views, so it has to end before drop_lanes destroys them.
	_drags->abort ();
	stop_canvas_autoscroll ();
	_mixer->drop_editor_mixer ();
	_pointer->forget_clicked ();
	/* the items entered go with the lanes: their cursors too */
	_canvas_cursor->clear_enter_stack ();
	_pointer->set_entered_regionview (0);
	_pointer->set_entered_track (0);
	_selection->clear ();
	_cut_buffer->clear ();
	// Holding this shared pointer any longer would keep a region alive beyond its session.
	_last_audition_region.reset ();
	abort_reversible_command ();
	_lanes->drop_lanes ();
	rulers_session_gone ();
	_video_timeline->close_session ();
	/* a window of its own no longer names the session that went */
	if (Gtk::Window* w = get (false)) {
		w->set_title (std::string (PROGRAM_NAME) + " - " + _ ("Editor"));
	}
	// Comes last because the steps above may still ask for the session; an aborted trim drag, for
	// one, undoes itself through it.
	SessionHandlePtr::session_going_away ();
}

// Runs once from the main loop after construction. It lets each lane do its delayed work, selects
// the regions the saved state named, redisplays the lanes and only at the very end sets
// _have_idled.
void
Editor::first_idle ()
{
	/* pending drawing first: what follows measures the laid-out canvas */
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	std::unique_ptr<SorrelMessageDialog> wait;
	// With one lane or none there is too little to load for a message to be worthwhile.
	if (_session && _track_views.size () > 1) {
		// Lives to the end of this block, so the timers are held only while the message is being
		// put on the screen.
		Timers::TimerSuspender t;
		wait.reset (new SorrelMessageDialog (
			string_compose (_ ("Please wait while %1 loads visual data."), PROGRAM_NAME), true,
			Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false));
		wait->present ();
		Guikit::UI::instance ()->flush_pending (60.0);
	}
	// A copy, because a lane's first idle could change _track_views and so invalidate the
	// iterators of a loop over it.
	TrackViewList const lanes (_track_views);
	for (TimeAxisView* tv : lanes) {
		tv->first_idle ();
	}
	if (_session) {
		select_pending_regions ();
	}
	_lanes->redisplay_track_views ();
	wait.reset ();
	_edit_history->start_after_idle ();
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

// Gives canvas coordinates, not window ones, by adding how far the view is scrolled: a pointer 100
// pixels into a view scrolled by 500 is at 600. The canvas must exist, as there is no test for it
// here.
void
Editor::get_pointer_position (double& x, double& y) const
{
	Duple d (0, 0);
	_canvas->gtk_canvas ()->get_pointer_position (d);
	x = d.x + horizontal_position ();
	y = d.y + _vertical_adjustment.get_value ();
}

double
Editor::sample_to_pixel (samplepos_t s) const
{
	/* halves away from zero, as the rulers' and markers' pixels expect */
	return round (s / (double) _samples_per_pixel);
}

// Cuts off any part of a sample. It does not reverse sample_to_pixel exactly: at 2048 samples a
// pixel, sample 3000 is pixel 1, and pixel 1 is sample 2048.
samplepos_t
Editor::pixel_to_sample (double p) const
{
	return (samplepos_t) (p * _samples_per_pixel);
}

samplecnt_t
Editor::current_page_samples () const
{
	/* whole pixels only: a part pixel at the edge shows no whole sample span */
	return (samplecnt_t) visible_canvas_width () * _samples_per_pixel;
}

// Derived from _leftmost_sample and rounded to a whole pixel, so it can differ by a fraction from
// the value in the adjustment.
double
Editor::horizontal_position () const
{
	return sample_to_pixel (_leftmost_sample);
}

// Keeps the adjustment and _leftmost_sample in step, so a scroll that sets only one of them would
// leave the view and the coordinates apart. Handlers of the adjustment's value-changed signal run
// inside set_value and still see the old _leftmost_sample.
void
Editor::set_horizontal_position (double pixels)
{
	_horizontal_adjustment.set_value (pixels);
	/* a sample turned into pixels and back can land a hair below itself */
	_leftmost_sample = (samplepos_t) floor (_samples_per_pixel * pixels + 1e-6);
}

// Finds the sample under the mouse and returns false, leaving where untouched, when the canvas is
// not on screen or the pointer is outside its visible part. At 2048 samples a pixel and a view
// scrolled by 100 pixels, a pointer at x = 100 gives sample 409600.
bool
Editor::mouse_sample (samplepos_t& where) const
{
	GtkCanvas* const canvas = track_canvas ();
	if (!canvas || !canvas->get_window ()) {
		return false;
	}
	int x, y;
	Gdk::ModifierType mask;
	canvas->get_window ()->get_pointer (x, y, mask);
	if (x < 0 || y < 0 || x >= _canvas->visible_width () || y >= _canvas->visible_height ()) {
		return false;
	}
	where = pixel_to_sample (x + horizontal_position ());
	return true;
}

// The span the view should cover: the session range widened to take in all track playlists, which
// may reach beyond it. With use_extra some time is added at both ends. The start never goes below
// zero.
std::pair<samplepos_t, samplepos_t>
Editor::session_gui_extents (bool use_extra) const
{
	if (!_session) {
		// Without a session the start lies after the end, so a caller that takes minimum and
		// maximum with other ranges is not affected.
		return std::make_pair (SORREL::max_samplepos, (samplepos_t) 0);
	}
	samplepos_t start = _session->ranges ().current_start_sample ();
	samplepos_t end = _session->ranges ().current_end_sample ();
	boost::shared_ptr<SORREL::RouteList> routes = _session->routes ().get_routes ();
	for (boost::shared_ptr<SORREL::Route> const& r : *routes) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (!t) {
			continue;
		}
		boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
		// An empty playlist has no real extent to contribute and must not widen the range.
		if (!pl || pl->empty ()) {
			continue;
		}
		std::pair<samplepos_t, samplepos_t> e = pl->get_extent ();
		start = std::min (start, e.first);
		end = std::max (end, e.second);
	}
	if (use_extra) {
		// The setting is in minutes: 2 at a sample rate of 48000 adds 5760000 samples at each end.
		samplecnt_t const extra =
			(samplecnt_t) (60.0f * UIConfiguration::instance ().get_extra_ui_extents_time () *
				       (float) _session->sample_rate ());
		end += extra;
		start -= extra;
	}
	return std::make_pair (std::max (start, (samplepos_t) 0), end);
}

/* the lane list's redisplay */

void
Editor::suspend_route_redisplay ()
{
	_lanes->suspend_route_redisplay ();
}

void
Editor::resume_route_redisplay ()
{
	_lanes->resume_route_redisplay ();
}

/* interface lookups and small commands */

void
Editor::select_topmost_track ()
{
	// The scroll position is the canvas height at the top edge of the view, so the lane covering
	// it is the topmost one showing, even if it is partly scrolled out. If no visible lane covers
	// it, the selection stays as it was.
	double const top = _vertical_adjustment.get_value ();
	for (TimeAxisView* tv : _track_views) {
		if (!tv->hidden () && tv->covers_y_position (top).first) {
			set_selected_track (*tv, Selection::Set);
			return;
		}
	}
}

TimeAxisView*
Editor::time_axis_view_from_stripable (boost::shared_ptr<SORREL::Stripable> s) const
{
	// Gives null both when the stripable has no view and when its view is not a lane in this
	// canvas.
	return dynamic_cast<TimeAxisView*> (axis_view_by_stripable (s));
}

/* the range and playlist commands the editor's interface names; their
 * code is in ops/ */

void
Editor::set_loop_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd)
{
	::set_loop_range (*this, start, end, cmd);
}

// The leading colons in these wrappers are needed: inside the class the plain name finds the
// member, which hides the free function of the same name.
void
Editor::set_punch_range (SORREL::samplepos_t start, SORREL::samplepos_t end, std::string const& cmd)
{
	::set_punch_range (*this, start, end, cmd);
}

void
Editor::separate_region_from_selection ()
{
	::separate_region_from_selection (*this);
}

void
Editor::new_region_from_selection ()
{
	// The selection is cancelled only after the region is made, because the region is cut from it.
	region_from_selection (*this);
	cancel_selection ();
}

void
Editor::clear_playlist (boost::shared_ptr<SORREL::Playlist> pl)
{
	::clear_playlist (*this, pl);
}

void
Editor::new_playlists (TimeAxisView* tv)
{
	::new_playlists (*this, tv);
}

void
Editor::copy_playlists (TimeAxisView* tv)
{
	::copy_playlists (*this, tv);
}

void
Editor::clear_playlists (TimeAxisView* tv)
{
	::clear_playlists (*this, tv);
}
