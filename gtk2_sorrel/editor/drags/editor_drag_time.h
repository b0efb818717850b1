/* Drags along the timeline itself: the playhead (from the line, a ruler or
 * a bar) and location markers. GUI thread only, inside the canvas's event
 * delivery; they allocate only at the grab.
 */
#pragma once

#include <list>
#include <vector>

#include "editor/drags/editor_drag.h"

class EditorCursor;
class Selection;
class SorrelMarker;

namespace SORREL {
class Location;
}

/* The playhead line follows the pointer at once; the transport is located
 * once, on release. With stop set, a grab stops a rolling transport and a
 * click does nothing more. The pressed item keeps the grab, so that the
 * release of a click on a bar still reaches the bar (a new marker). */
class CursorDrag : public EditorDrag
{
public:
	CursorDrag (Editor*, SorrelCanvas::Item* pressed, EditorCursor&, bool stop);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool allow_vertical_autoscroll () const override { return false; }
	bool y_movement_matters () const override { return true; }

private:
	EditorCursor& _cursor;
	bool _stop;
	int _last_x = 0;
	int _last_y = 0;
	int _last_dx = 0;
	int _last_y_step = 0;

	/* the event's timeline position, snap delta added when asked, snapped */
	SORREL::samplepos_t position_of (GdkEvent*) const;
	void fake_locate (SORREL::samplepos_t);
};

/* Moves the selected location markers by the same time; the session's
 * locations change only on release, as one command. A click changes the
 * marker selection; a double click renames. */
class MarkerDrag : public EditorDrag
{
public:
	MarkerDrag (Editor*, SorrelCanvas::Item*);
	~MarkerDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool allow_vertical_autoscroll () const override { return false; }
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;
	void setup_video_sample_offset () override;

private:
	/* one location being moved: where the drag has it so far, and the
	 * selected markers that show it */
	struct Moved {
		SORREL::Location* location;
		SORREL::samplepos_t start;
		SORREL::samplepos_t end;
		std::vector<SorrelMarker*> markers;
		bool both_ends = false;
	};

	SorrelMarker* _marker;
	bool _selection_touched = false;
	std::list<Moved> _moved;

	void select_on_press (uint32_t state);
	std::list<SorrelMarker*> markers_to_extend_to (Selection&) const;
	void collect_moved ();
	/* the engine's own rules for a location's ends, applied to the drag's
	 * copy of it */
	static void move_start (Moved&, SORREL::samplepos_t);
	static void move_end (Moved&, SORREL::samplepos_t);
};
