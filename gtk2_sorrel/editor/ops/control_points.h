/* Edits of one control point from its canvas item (the item must carry
 * its point), and the reset of the selected points. GUI thread only. */
#pragma once

namespace SorrelCanvas {
class Item;
}

class EditorContext;

/* a dialog for the point's value; dropped if the point changed meanwhile */
void edit_control_point (SorrelCanvas::Item*);
/* the ends of a region gain line stay */
bool can_remove_control_point (SorrelCanvas::Item*);
void remove_control_point (SorrelCanvas::Item*);
/* every selected point to its parameter's normal value, no undo step */
void reset_point_selection (EditorContext&);
