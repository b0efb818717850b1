/* The editor's connections to the rest of the program that the mouse
 * handling needs, and its mouse-button bindings "editor-mouse". */
#include "editor/editor.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_toolbar.h"
#include "editor/lane_heights.h"
#include "editor/marker_display.h"
#include "editor/ops/toolbar.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_solo.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

void
Editor::setup_signal_hookups ()
{
	Guikit::UI* gui = Guikit::UI::instance ();
	RegionView::RegionViewGoingAway.connect (
		_hookup_connections, invalidator (*this),
		[this] (RegionView* rv) { _pointer->catch_vanishing_regionview (rv); }, gui);
	TimeAxisView::CatchDeletion.connect (
		_hookup_connections, invalidator (*this), [this] (TimeAxisView* tv) { _pointer->lane_going_away (tv); },
		gui);
	Guikit::Keyboard::ZoomVerticalModifierReleased.connect (
		sigc::mem_fun (*_lane_heights, &LaneHeights::zoom_vertical_modifier_released));
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->Escape.connect (
			_hookup_connections, invalidator (*this), [this] () { _pointer->escape (); }, gui);
	}
}

void
Editor::connect_location_signals ()
{
	Guikit::UI* gui = Guikit::UI::instance ();
	for (Kiln::Signal1<void, SORREL::Location*>* s :
	     { &SORREL::Location::StartChanged, &SORREL::Location::EndChanged, &SORREL::Location::Changed }) {
		s->connect (
			_hookup_connections, invalidator (*this),
			[this] (SORREL::Location* l) { _markers->location_changed (l); }, gui);
	}
}

/* the lanes show the time selection where they are selected */
void
Editor::time_selection_changed ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	for (TimeAxisView* tv : _selection->tracks) {
		tv->show_selection (_selection->time);
	}
	ActionManager::set_sensitive (ActionManager::time_selection_sensitive_actions, !_selection->time.empty ());
	/* the session learns the range once a drag has settled it */
	if (_session && !drag_active ()) {
		if (_selection->time.length () == 0) {
			_session->ranges ().clear_range_selection ();
		} else {
			_session->ranges ().set_range_selection (_selection->time.start (),
								 _selection->time.end_sample ());
		}
	}
}

/* A solo selection follows the selection it was made from, and ends with
 * it: soloing "nothing" would start the transport (Escape clears the
 * selection on its way to ending the solo). */
void
Editor::track_selection_changed ()
{
	if (!_session || !_session->solo ().solo_selection_active ()) {
		return;
	}
	if (_selection->tracks.empty () && _selection->regions.empty ()) {
		_session->solo ().solo_selection (SORREL::StripableList (), false);
	} else {
		play_solo_selection (false);
	}
}

void
Editor::region_selection_changed ()
{
	_region_selection_change_connection.block (true);
	for (TimeAxisView* tv : _track_views) {
		tv->set_selected_regionviews (_selection->regions);
	}
	_region_selection_change_connection.block (false);
	/* the region list shows the canvas's choice, unless it made it */
	if (_side_panel->region_list ()) {
		_side_panel->region_list ()->block_selection_handler (true);
		if (_region_actions->region_list_follows_selection ()) {
			_side_panel->region_list ()->unselect_all ();
			_side_panel->region_list ()->set_selected (_selection->regions);
		}
		_side_panel->region_list ()->block_selection_handler (false);
	}
	_region_actions->sensitize_the_right_actions (false);
	if (_session) {
		if (_selection->regions.empty ()) {
			_session->ranges ().clear_object_selection ();
		} else {
			_session->ranges ().set_object_selection (_selection->regions.start (),
								  _selection->regions.end_sample ());
		}
	}
	track_selection_changed ();
	/* the nudge buttons look live only when they would nudge a region */
	char const* look =
		_selection->regions.empty () && !_pointer->entered_regionview () ? "transport button" : "nudge button";
	_toolbar->nudge_forward_button ().set_name (look);
	_toolbar->nudge_backward_button ().set_name (look);
	/* regions are worked on in object mode. The modes whose click selects
	 * the region it then works on (stretch, audition, draw, content) keep
	 * theirs: the press selects before its drag starts. */
	Editing::MouseMode const m = current_mouse_mode ();
	if (!_selection->regions.empty () && (m == Editing::MouseRange || m == Editing::MouseCut)) {
		set_mouse_mode (Editing::MouseObject, false);
	}
}

void
Editor::setup_button_bindings ()
{
	_button_bindings.reset (new Guikit::Bindings ("editor-mouse"));
	XMLNode const node = button_settings ();
	for (XMLNode const* c : node.children ()) {
		if (!_button_bindings->load_operation (*c)) {
			Kiln::error
				<< string_compose (
					   _ ("The editor's mouse-button binding \"%1\" is damaged and was left out."),
					   c->name ())
				<< endmsg;
		}
	}
}
