/* The editor's side of its markers: the lookups and commands the rest of
 * the program reaches through the editor, passed on to its marker display;
 * the marker bars' canvas groups, the loop and punch rectangles, and
 * locating to the nth mark. GUI thread only. */
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "tableau/rectangle.h"

#include "editor/editor.h"
#include "editor/marker_display.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"

using namespace Editing;
using namespace SorrelCanvas;
using SORREL::Location;
using SORREL::Locations;
using SORREL::samplepos_t;

SorrelCanvas::Container*
Editor::marker_bar_group (ItemType t) const
{
	return _time_bars->bar_group (t);
}

/* loop and punch rectangles */

void
Editor::update_loop_range_view ()
{
	// With no session the rectangle is left as it is, neither moved nor hidden.
	if (!_session) {
		return;
	}
	Location* l = _session->locations ()->auto_loop_location ();
	if (_session->transport ().get_play_loop () && l) {
		// Start from the present rectangle and replace only its horizontal edges, so that its top
		// and bottom are kept.
		Rect r = _canvas->loop_rect ()->get ();
		r.x0 = sample_to_pixel (l->start ());
		r.x1 = sample_to_pixel (l->end ());
		_canvas->loop_rect ()->set (r);
		_canvas->loop_rect ()->show ();
	} else {
		_canvas->loop_rect ()->hide ();
	}
}

// Draws the punch range with each side open when its switch is off. For a range of 48000 to 96000,
// punch out alone spans from 0 to the pixel of 96000, and punch in alone spans from the pixel of
// 48000 to that of the largest sample position.
void
Editor::update_punch_range_view ()
{
	if (!_session) {
		return;
	}
	Location* l = _session->locations ()->auto_punch_location ();
	bool const in = _session->config.get_punch_in ();
	bool const out = _session->config.get_punch_out ();
	if ((in || out) && l) {
		Rect r = _canvas->punch_rect ()->get ();
		r.x0 = in ? sample_to_pixel (l->start ()) : 0;
		r.x1 = out ? sample_to_pixel (l->end ()) : sample_to_pixel (SORREL::max_samplepos);
		_canvas->punch_rect ()->set (r);
		_canvas->punch_rect ()->show ();
	} else {
		_canvas->punch_rect ()->hide ();
	}
}

// Counts from zero, in time order, over visible marks only; ranges, hidden marks and session range
// markers don't use up a number. A negative n, or one past the last mark, does nothing.
void
Editor::goto_nth_marker (int n)
{
	if (!_session || n < 0) {
		return;
	}
	// This is a copy, so sorting it by start leaves the session's own list in its order.
	Locations::LocationList ordered = _session->locations ()->list ();
	ordered.sort ([] (Location const* a, Location const* b) { return a->start () < b->start (); });
	for (Location* l : ordered) {
		if (l->is_mark () && !l->is_hidden () && !l->is_session_range ()) {
			// n drops by one at each mark that counts. With n = 2 the first compares 2, the second
			// 1 and the third 0, so the third is located to.
			if (n-- == 0) {
				_session->transport ().request_locate (l->start (), SORREL::RollIfAppropriate,
								       SORREL::TRS_UI);
				return;
			}
		}
	}
}

/* passed on to the marker display */

SorrelMarker*
Editor::find_marker_from_location_id (Kiln::ID const& id, bool is_start) const
{
	return _markers->find_marker_from_location_id (id, is_start);
}

// The marker display fills in is_start, so the caller learns which end of the location the marker
// stands for along with the location.
Location*
Editor::find_location_from_marker (SorrelMarker* m, bool& is_start) const
{
	return _markers->find_location_from_marker (m, is_start);
}

void
Editor::mouse_add_new_marker (samplepos_t where, bool is_cd)
{
	_markers->mouse_add_new_marker (where, is_cd);
}

void
Editor::mouse_add_new_tempo_event (samplepos_t where)
{
	_markers->mouse_add_new_tempo_event (where);
}

void
Editor::mouse_add_new_meter_event (samplepos_t where)
{
	_markers->mouse_add_new_meter_event (where);
}

void
Editor::edit_tempo_section (SORREL::TempoSection* s)
{
	_markers->edit_tempo_section (s);
}

void
Editor::edit_meter_section (SORREL::MeterSection* s)
{
	_markers->edit_meter_section (s);
}
