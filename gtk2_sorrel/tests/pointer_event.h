/* A button-1 press/release or a motion event at a canvas window point,
 * for driving drags without a pointer. */
#pragma once

#include <cstring>

#include <gdk/gdk.h>

#include "tableau/types.h"

inline GdkEvent
pointer_event (GdkEventType type, SorrelCanvas::Duple p, unsigned state)
{
	GdkEvent e;
	std::memset (&e, 0, sizeof (e));
	e.type = type;
	if (type == GDK_MOTION_NOTIFY) {
		e.motion.x = p.x;
		e.motion.y = p.y;
		e.motion.state = state;
	} else {
		e.button.x = p.x;
		e.button.y = p.y;
		e.button.state = state;
		e.button.button = 1;
	}
	return e;
}
