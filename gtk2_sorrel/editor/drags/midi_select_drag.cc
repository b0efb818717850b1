#include "editor/drags/midi_select_drag.h"

#include <algorithm>

#include "guikit/keyboard.h"
#include "tableau/rectangle.h"

#include "editor/editor.h"
#include "lanes/mouse_cursors.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"

namespace {

bool
extends (int state)
{
	return Guikit::Keyboard::modifier_state_contains ((uint32_t) state, Guikit::Keyboard::TertiaryModifier);
}

} // namespace

MidiRubberbandSelectDrag::MidiRubberbandSelectDrag (Editor* e, MidiRegionView* rv)
	: RubberbandSelectDrag (e, rv->get_canvas_group ())
	, _region_view (rv)
{
}

void
MidiRubberbandSelectDrag::select_things (int state, SORREL::samplepos_t x1, SORREL::samplepos_t x2, double y1,
					 double y2, bool)
{
	_region_view->update_drag_selection (x1, x2, y1, y2, extends (state));
}

MidiVerticalSelectDrag::MidiVerticalSelectDrag (Editor* e, MidiRegionView* rv)
	: RubberbandSelectDrag (e, rv->get_canvas_group ())
	, _region_view (rv)
{
	_vertical_only = true;
}

void
MidiVerticalSelectDrag::select_things (int state, SORREL::samplepos_t, SORREL::samplepos_t, double y1, double y2, bool)
{
	/* a band that starts above the lane begins at its first row */
	const double top = _region_view->get_time_axis_view ().y_position ();
	_region_view->update_vertical_drag_selection (std::max (0.0, y1 - top), std::max (0.0, y2 - top),
						      extends (state));
}

/* the region view sits below the editor: it asks for these drags here */
void
Editor::start_midi_selection_drag (MidiRegionView* rv, GdkEvent* ev, bool vertical)
{
	Drag* d = vertical ? (Drag*) new MidiVerticalSelectDrag (this, rv) : new MidiRubberbandSelectDrag (this, rv);
	/* the invalid cursor: the one shown stays */
	_drags->set (d, ev, cursors ()->invalid ());
}
