#include "editor/editor_cursor.h"

#include <cmath>

#include "tableau/line.h"
#include "tableau/scroll_group.h"

#include "editor/editor.h"

using namespace SorrelCanvas;

EditorCursor::EditorCursor (Editor& ed, sigc::slot<bool, GdkEvent*, Item*> const& handler)
	: _editor (ed)
	, _track_canvas_item (new Arrow (ed.get_cursor_scroll_group ()))
	, _current_sample (1)
{
	_track_canvas_item->set_name ("track canvas editor cursor");
	_track_canvas_item->set_show_head (0, true);
	_track_canvas_item->set_head_height (0, 9);
	_track_canvas_item->set_head_width (0, 16);
	_track_canvas_item->set_head_outward (0, false);
	_track_canvas_item->set_show_head (1, false);
	_track_canvas_item->set_data ("cursor", this);
	_track_canvas_item->Event.connect (sigc::bind (handler, _track_canvas_item));
	_track_canvas_item->set_y1 (COORD_MAX);
	_track_canvas_item->set_x (0);
}

EditorCursor::EditorCursor (Editor& ed)
	: _editor (ed)
	, _track_canvas_item (new Arrow (ed.get_hscroll_group ()))
	, _current_sample (1)
{
	_track_canvas_item->set_name ("track canvas cursor");
	_track_canvas_item->set_show_head (0, false);
	_track_canvas_item->set_show_head (1, false);
	_track_canvas_item->set_ignore_events (true);
	_track_canvas_item->set_y1 (COORD_MAX);
	_track_canvas_item->set_x (0);
}

EditorCursor::~EditorCursor ()
{
	delete _track_canvas_item;
}

void
EditorCursor::set_position (SORREL::samplepos_t sample)
{
	if (sample != _current_sample) {
		PositionChanged (sample);
	}
	double const x = _editor.sample_to_pixel_unrounded (sample);
	/* only a move to another pixel column touches the canvas; the item
	 * sits half a pixel left of its x, so that comes back first (else a
	 * line past a half pixel moves on every tick while it stands still) */
	if (rint (x) != rint (_track_canvas_item->x () + 0.5)) {
		_track_canvas_item->set_x (x - 0.5);
	}
	_current_sample = sample;
}

void
EditorCursor::show ()
{
	_track_canvas_item->show ();
}

void
EditorCursor::hide ()
{
	_track_canvas_item->hide ();
}

void
EditorCursor::set_sensitive (bool yn)
{
	_track_canvas_item->set_ignore_events (!yn);
}

void
EditorCursor::set_color (uint32_t c)
{
	_track_canvas_item->set_color (c);
}
