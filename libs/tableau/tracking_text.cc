/*
 * Moves a text along with the pointer, on one axis or both. show_and_track () subscribes to the
 * canvas's pointer signal, and pointer_at () then turns each window position into the parent's
 * coordinates and adds the offset.
 */
#include "tableau/tracking_text.h"

#include "tableau/canvas.h"

namespace SorrelCanvas {

TrackingText::TrackingText (Container* parent)
	: Text (parent)
	, _track_x (true)
	, _track_y (true)
	, _offset (10, 10)
{
	set_ignore_events (true);
}

TrackingText::~TrackingText ()
{
	_motion_connection.disconnect ();
}

void
TrackingText::show_and_track (bool track_x, bool track_y)
{
	_track_x = track_x;
	_track_y = track_y;
	// Dropping the old connection first keeps a repeated call from leaving two live handlers.
	_motion_connection.disconnect ();
	_motion_connection = _canvas->PointerMoved.connect (sigc::mem_fun (*this, &TrackingText::pointer_at));
	Duple w;
	if (_canvas->get_pointer_position (w)) {
		pointer_at (w);
	}
	show ();
}

void
TrackingText::set_offset (Duple const& d)
{
	_offset = d;
}

void
TrackingText::set_x_offset (double x)
{
	_offset.x = x;
}

void
TrackingText::set_y_offset (double y)
{
	_offset.y = y;
}

void
TrackingText::pointer_at (Duple const& window)
{
	Duple const here = _parent ? _parent->window_to_item (window) : window;
	// Starting from the present position leaves an axis that is not tracked where it is.
	Duple p = position ();
	if (_track_x) {
		p.x = here.x + _offset.x;
	}
	if (_track_y) {
		p.y = here.y + _offset.y;
	}
	set_position (p);
}

} // namespace SorrelCanvas
