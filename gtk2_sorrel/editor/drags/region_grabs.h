/* The region drags a press on a region view adds to the editor's drags,
 * for the press handler to start: a move (a splice or a ripple in those
 * edit modes), a copy, a brush stroke; and the grab of the time selection
 * as a new region on the clicked lane, dragged at once. Made on the
 * editor, as every drag is. GUI thread only.
 */
#pragma once

namespace SorrelCanvas {
class Item;
}

typedef union _GdkEvent GdkEvent;

class Editor;
class RegionView;

/* none for a view whose region is on no playlist */
void add_region_drag (Editor&, SorrelCanvas::Item*, RegionView*);
void add_region_copy_drag (Editor&, SorrelCanvas::Item*, RegionView*);
/* not in splice or ripple mode either */
void add_region_brush_drag (Editor&, SorrelCanvas::Item*, RegionView*);
/* the time selection made a region on the clicked lane, dragged at once;
 * one undo step */
void start_selection_grab (Editor&, GdkEvent*);
