/*
 * Turns input from outside the canvas into view commands on the editor: control-surface signals,
 * clicks and scrolls over the lane headers, and held arrow buttons. Most handlers keep nothing and
 * forward straight to the editor or a free function. The arrow buttons do keep state, a timeout
 * connection and a tick counter that scroll_press and scroll_release share, and the timeout calls
 * scroll_press again with the same direction. The vertical tie corrects an out-of-range scroll
 * position before it lets the summary redraw.
 */
#include "editor/scroll_controls.h"

#include <algorithm>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/control_protocol.h"
#include "sorrel/stripable.h"

#include "config/application_hooks.h"
#include "editor/editor.h"
#include "editor/editor_summary.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_tracker.h"
#include "editor/visual_change_queue.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/selection.h"

ScrollControls::ScrollControls (Editor* e)
	: EditorComponent (e)
{
}

/* control surfaces */

namespace {

/* the editor's undo and redo are public only through this face */
PublicEditor&
public_editor_of (Editor& e)
{
	// Access is checked against the static type, so returning the base reference is enough to make
	// the calls compile; no cast is needed.
	return e;
}

} // namespace

// Call it once: a repeated call would connect a second set of handlers, and nothing here drops the
// first. The signals belong to the classes, not to a surface object, so no surface has to exist
// yet.
void
ScrollControls::connect_control_surfaces ()
{
	using SORREL::ControlProtocol;
	Guikit::UI* gui = Guikit::UI::instance ();
	Kiln::ScopedConnectionList& c = _control_protocol_connections;
	ControlProtocol::ZoomToSession.connect (
		c, invalidator (*this), [this] () { horolog_zoom_session (*_editor); }, gui);
	ControlProtocol::ZoomIn.connect (
		c, invalidator (*this), [this] () { _editor->horolog_zoom_step (false); }, gui);
	ControlProtocol::ZoomOut.connect (
		c, invalidator (*this), [this] () { _editor->horolog_zoom_step (true); }, gui);
	ControlProtocol::Undo.connect (
		c, invalidator (*this), [this] () { public_editor_of (*_editor).undo (1); }, gui);
	ControlProtocol::Redo.connect (
		c, invalidator (*this), [this] () { public_editor_of (*_editor).redo (1); }, gui);
	ControlProtocol::ScrollTimeline.connect (
		c, invalidator (*this), [this] (float f) { _editor->playhead_tracker ().control_scroll (f); }, gui);
	ControlProtocol::StepTracksUp.connect (
		c, invalidator (*this), [this] () { control_step_tracks_up (*_editor); }, gui);
	ControlProtocol::StepTracksDown.connect (
		c, invalidator (*this), [this] () { control_step_tracks_down (*_editor); }, gui);
	ControlProtocol::GotoView.connect (
		c, invalidator (*this), [this] (uint32_t n) { control_view (*_editor, n); }, gui);
	ControlProtocol::CloseDialog.connect (
		c, invalidator (*this), [] () { Guikit::Keyboard::close_current_dialog (); }, gui);
	ControlProtocol::VerticalZoomInAll.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_in_all (*_editor); }, gui);
	ControlProtocol::VerticalZoomOutAll.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_out_all (*_editor); }, gui);
	ControlProtocol::VerticalZoomInSelected.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_in_selected (*_editor); }, gui);
	ControlProtocol::VerticalZoomOutSelected.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_out_selected (*_editor); }, gui);
	typedef boost::shared_ptr<SORREL::Stripable> SP;
	ControlProtocol::AddStripableToSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*_editor, s, Selection::Add); }, gui);
	ControlProtocol::RemoveStripableFromSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*_editor, s, Selection::Toggle); }, gui);
	ControlProtocol::ToggleStripableSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*_editor, s, Selection::Toggle); }, gui);
	ControlProtocol::SetStripableSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*_editor, s, Selection::Set); }, gui);
	ControlProtocol::ClearStripableSelection.connect (
		c, invalidator (*this), [this] () { control_unselect (*_editor); }, gui);
	SORREL::BasicUI::AccessAction.connect (
		c, invalidator (*this), [this] (std::string g, std::string n) { _editor->access_action (g, n); }, gui);
}

/* the lane-header area */

bool
ScrollControls::edit_controls_button_release (GdkEventButton* ev)
{
	// This test comes first, so a button 1 event that counts as a context-menu event adds a route
	// and leaves the selected lanes alone.
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		ApplicationHooks::instance ()->add_route ();
	} else if (ev->button == 1) {
		_editor->get_selection ().clear_tracks (true);
	}
	// Every button's release is reported as handled, also those that do nothing here.
	return true;
}

/* the lane-header area scrolls as the canvas does */
bool
ScrollControls::control_layout_scroll (GdkEventScroll* ev)
{
	return _editor->canvas_events ().canvas_scroll_event (ev, false);
}

// With an upper bound of 1000 and a page of 300 the last valid value is 700, so 850 is pulled back
// to 700. When the lanes are shorter than the page the difference is negative, and the end becomes
// 0.
void
ScrollControls::tie_vertical_scrolling ()
{
	Gtk::Adjustment& va = _editor->vertical_adjustment ();
	/* a value set past the last page (the toolkit keeps it only within
	 * the upper bound) would show what lies below the last lane, where
	 * the header column has nothing to draw */
	double const end = std::max (0.0, va.get_upper () - va.get_page_size ());
	if (va.get_value () > end) {
		va.set_value (end);
		// Changing the value emits the adjustment's value_changed; if that signal leads back here,
		// the second pass finds the value at the end and goes on to the summary.
		return;
	}
	/* a pending visual change redraws the summary when it is handled */
	if (_editor->visual_changes ().pending ().idle_handler_id < 0 && _editor->summary ()) {
		_editor->summary ()->set_overlays_dirty ();
	}
}

/* the scroll buttons */

bool
ScrollControls::scroll_press (Direction dir)
{
	++_scroll_callbacks;
	if (_scroll_connection.connected () && _scroll_callbacks <= 4) {
		/* the first repeat waits */
		return true;
	}
	switch (dir) {
	case LEFT:
		::scroll_backward (*_editor, 1.0f);
		break;
	case RIGHT:
		::scroll_forward (*_editor, 1.0f);
		break;
	case UP:
		_editor->scroll_up_one_track (false);
		break;
	case DOWN:
		_editor->scroll_down_one_track (false);
		break;
	default:
		break;
	}
	// Only the press gets in here; the repeats run while the timeout is connected and leave it as
	// it is.
	if (!_scroll_connection.connected ()) {
		_scroll_connection = Glib::signal_timeout ().connect (
			sigc::bind (sigc::mem_fun (*this, &ScrollControls::scroll_press), dir), 100);
		// Counting starts after the press: ticks 1 to 4 return early, tick 5 scrolls about half a
		// second in, and each later tick scrolls again.
		_scroll_callbacks = 0;
	}
	// True does two jobs: it marks the button event as handled, and it keeps the Glib timeout
	// running.
	return true;
}

void
ScrollControls::scroll_release ()
{
	// The counter needs no reset, as the next press finds no connection, steps at once and sets it
	// to 0.
	_scroll_connection.disconnect ();
}
