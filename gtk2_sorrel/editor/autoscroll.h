/* Autoscroll: while a drag holds the pointer near or past the edge of the
 * lane area the editor scrolls by itself, in time and by lanes, and feeds
 * the drag motion events so that what is dragged follows the view. A
 * component of the editor. GUI thread only.
 */
#pragma once

#include <stdint.h>

#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "tableau/types.h"

#include "editor/editor_component.h"

class Autoscroll : public EditorComponent, public sigc::trackable
{
public:
	explicit Autoscroll (Editor*);

	/* starts when the pointer is outside the lane area, or the lane
	 * headers when from_headers, in a direction allowed */
	void maybe_start (bool allow_horiz, bool allow_vert, bool from_headers);
	/* boundary in the toplevel window's coordinates */
	void start (bool allow_horiz, bool allow_vert, SorrelCanvas::Rect const& boundary);
	void stop ();
	bool active () const;
	/* one step, on the timer; false once the pointer is back inside */
	bool step ();
	/* the steps since the start */
	uint32_t count () const { return _count; }

private:
	sigc::connection _connection;
	bool _horizontal_allowed = false;
	bool _vertical_allowed = false;
	uint32_t _count = 0;
	SorrelCanvas::Rect _boundary;
};
