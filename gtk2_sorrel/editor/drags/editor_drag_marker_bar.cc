/*
 * Turns a press, drag and release along a marker bar into a new range, or a click into a locate or
 * a selection. The operation given at construction picks the bar's rectangle, the flags and name
 * of the new location, and what a click does. While moving, motion keeps the range in the marker
 * display's temporary location and draws both rectangles from it. On release, finished runs motion
 * once more and then copies that range into a new location, or hands over to the transport menu.
 */
#include "editor/drags/editor_drag_marker_bar.h"

#include <algorithm>
#include <limits>

#include <gdkmm/screen.h>

#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/marker_display.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"
#include "lanes/mouse_cursors.h"
#include "lanes/selection.h"

using namespace SORREL;

RangeMarkerBarDrag::RangeMarkerBarDrag (Editor* e, SorrelCanvas::Item* i, Operation o)
	: EditorDrag (e, i, false)
	, _outline_rect (0)
	, _operation (o)
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	// As tall as the screen, so it spans the lanes whatever their scroll position; 4096 stands in
	// when there is no screen.
	double const h = screen ? screen->get_height () : 4096;
	_outline_rect = new SorrelCanvas::Rectangle (_editor->canvas ().time_line_group (),
						     SorrelCanvas::Rect (0.0, 0.0, 0.0, h));
	_outline_rect->hide ();
	uint32_t const c = UIConfiguration::instance ().color ("range drag rect");
	_outline_rect->set_fill_color (c);
	_outline_rect->set_outline_color (c);
}

RangeMarkerBarDrag::~RangeMarkerBarDrag ()
{
	// Only this rectangle belongs to the drag; those from bar_rect are the time bars' and are
	// merely shown and hidden.
	delete _outline_rect;
}

SorrelCanvas::Rectangle*
RangeMarkerBarDrag::bar_rect () const
{
	switch (_operation) {
	case NewTransportRange:
		return _editor->time_bars ().transport_drag_rect ();
	case NewCDMarker:
		return _editor->time_bars ().cd_marker_drag_rect ();
	// Skip ranges and range markers share one rectangle.
	default:
		return _editor->time_bars ().range_drag_rect ();
	}
}

void
RangeMarkerBarDrag::update_item (Location* l)
{
	_outline_rect->set_x0 (_editor->sample_to_pixel (l->start ()));
	_outline_rect->set_x1 (_editor->sample_to_pixel (l->end ()));
}

void
RangeMarkerBarDrag::start_grab (GdkEvent* ev, Gdk::Cursor*)
{
	if (!_editor->session ()) {
		return;
	}
	// The selector cursor is used whatever cursor the caller passes.
	Drag::start_grab (ev, _editor->cursors ()->selector ());
	show_verbose_cursor_time (adjusted_current_sample (ev));
}

void
RangeMarkerBarDrag::motion (GdkEvent* ev, bool first_move)
{
	SorrelCanvas::Rectangle* crect = bar_rect ();
	samplepos_t const pf = adjusted_current_sample (ev);
	MusicSample grab (grab_sample (), 0);
	snap_to (grab);
	samplepos_t start, end;
	// The grab is one end and the pointer the other: with a grab at 1000, a pointer at 400 gives
	// 400 to 1000, and one at 1500 gives 1000 to 1500.
	if (pf < grab_sample ()) {
		start = pf;
		end = grab.sample;
	} else {
		start = grab.sample;
		end = pf;
	}
	if (first_move) {
		// The temporary location is set before update_item reads it back.
		_editor->markers ().set_temp_location (start, end);
		crect->show ();
		update_item (_editor->markers ().range_drag_location ());
		_outline_rect->show ();
	}
	// An empty range is not drawn; the rectangles keep their last extent.
	if (start != end) {
		_editor->markers ().set_temp_location (start, end);
		crect->set_x0 (_editor->sample_to_pixel (start));
		crect->set_x1 (_editor->sample_to_pixel (end));
		update_item (_editor->markers ().range_drag_location ());
	}
	show_verbose_cursor_time (pf);
}

void
RangeMarkerBarDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	Session* s = _editor->session ();
	if (!s) {
		return;
	}
	if (!movement_occurred) {
		click (ev);
		_editor->stop_canvas_autoscroll ();
		return;
	}
	// Brings the temporary range up to the release position before it is read below.
	motion (ev, false);
	_outline_rect->hide ();
	if (_operation == NewTransportRange) {
		/* the menu's items take the range; its pop-down hides the bar's rectangle */
		_editor->markers ().new_transport_marker_context_menu (&ev->button, _item);
		_editor->stop_canvas_autoscroll ();
		return;
	}
	Location* range = _editor->markers ().range_drag_location ();
	Locations* ls = s->locations ();
	// Taken before the add, as the memento needs the list without the new location.
	XMLNode& before = ls->get_state ();
	std::string name;
	Location::Flags flags;
	switch (_operation) {
	case NewSkipRange:
		_editor->begin_reversible_command (_ ("new skip marker"));
		name = ls->next_available_name (_ ("skip"));
		flags = Location::Flags (Location::IsRangeMarker | Location::IsSkip);
		break;
	case NewCDMarker:
		name = ls->next_available_name (_ ("CD"));
		_editor->begin_reversible_command (_ ("new CD marker"));
		flags = Location::Flags (Location::IsRangeMarker | Location::IsCDMarker);
		break;
	// Only NewRangeMarker arrives here, as the transport case has returned above.
	default:
		_editor->begin_reversible_command (_ ("new range marker"));
		name = ls->next_available_name (_ ("unnamed"));
		flags = Location::IsRangeMarker;
		break;
	}
	bar_rect ()->hide ();
	// A separate location is made from the temporary one's start and end, so the temporary one
	// stays with the marker display for the next drag.
	Location* l = new Location (*s, range->start (), range->end (), name, flags,
				    _editor->get_grid_music_divisions (state_of (ev)));
	ls->add (l, true);
	s->undo ().add_command (new MementoCommand<Locations> (*ls, &before, &ls->get_state ()));
	_editor->commit_reversible_command ();
	_editor->stop_canvas_autoscroll ();
}

// A click in the transport bar moves the playhead and one in the CD bar does nothing. In the other
// bars it selects the stretch between the marks around it, as objects or as time depending on the
// mouse mode.
void
RangeMarkerBarDrag::click (GdkEvent*)
{
	Session* s = _editor->session ();
	switch (_operation) {
	case NewTransportRange:
		s->transport ().request_locate (grab_sample (), RollIfAppropriate, TRS_UI);
		break;
	case NewCDMarker:
		break;
	default: {
		samplepos_t before, after;
		s->locations ()->marks_either_side (grab_sample (), before, after);
		// max_samplepos means there is no mark on that side, and the session's own end or start
		// fills in. With a single mark at 2000 and a click at 5000, the stretch runs from 2000 to
		// the session's end.
		if (after == max_samplepos) {
			after = s->ranges ().current_end_sample ();
		}
		if (before == max_samplepos) {
			before = s->ranges ().current_start_sample ();
		}
		switch (_editor->current_mouse_mode ()) {
		case Editing::MouseObject:
			_editor->select_all_within (before, after, 0.0, std::numeric_limits<float>::max (),
						    _editor->get_track_views (), Selection::Set, false);
			break;
		case Editing::MouseRange:
			_editor->get_selection ().set (before, after);
			break;
		default:
			break;
		}
		break;
	}
	}
}

void
RangeMarkerBarDrag::aborted (bool movement_occurred)
{
	// The rectangles appear only once motion has run. No location has joined the session's list by
	// then, so hiding them is enough.
	if (movement_occurred) {
		_outline_rect->hide ();
		bar_rect ()->hide ();
	}
}
