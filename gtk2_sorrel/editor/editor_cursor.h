/* EditorCursor: a full-height vertical line on the editor canvas at one
 * sample position: the playhead (with an arrow head, taking events) and the
 * snapped-position line (plain, ignoring events). GUI thread only.
 */
#pragma once

#include <stdint.h>

#include <gdk/gdk.h>
#include <sigc++/slot.h>

#include "kiln/signals.h"
#include "sorrel/types.h"

namespace SorrelCanvas {
class Arrow;
class Item;
} // namespace SorrelCanvas

class Editor;

class EditorCursor
{
public:
	/* the playhead: its line's events go to the handler */
	EditorCursor (Editor&, sigc::slot<bool, GdkEvent*, SorrelCanvas::Item*> const& handler);
	/* the snapped-position line */
	explicit EditorCursor (Editor&);
	~EditorCursor ();

	void set_position (SORREL::samplepos_t);
	SORREL::samplepos_t current_sample () const { return _current_sample; }

	void show ();
	void hide ();
	void set_sensitive (bool);
	void set_color (uint32_t);

	SorrelCanvas::Arrow& track_canvas_item () { return *_track_canvas_item; }

	Kiln::Signal1<void, SORREL::samplepos_t> PositionChanged;

private:
	Editor& _editor;
	SorrelCanvas::Arrow* _track_canvas_item;
	SORREL::samplepos_t _current_sample;
};
