/* Edits made on the item under the pointer: a point trim of the clicked
 * region (or of the selection it is in), a region's editor or name, a
 * marker hidden, a note deleted by a click, a brush stroke's copy of a
 * region; and the windows of the selected regions. Also the watch a
 * command keeps on a lane while its edit adds region views. GUI thread
 * only; the rename prompt blocks it.
 */
#pragma once

#include <sigc++/connection.h>

#include "sorrel/types.h"

namespace SorrelCanvas {
class Item;
}

typedef union _GdkEvent GdkEvent;

class EditorContext;
class RegionSelection;
class RegionView;
class StreamView;

/* button 1 trims the start to where, button 2 the end; locked regions stay */
void point_trim (EditorContext&, GdkEvent*, SORREL::samplepos_t where);
/* the double click on a region: the view zooms to the selection when the
 * preference says so, else the region's editor opens */
void edit_region (EditorContext&, RegionView*);
/* a prompt for the clicked region's new name; true: the click is handled */
bool mouse_rename_region (EditorContext&);
void show_region_properties (EditorContext&);
void show_midi_list_editor (EditorContext&);
void hide_marker (EditorContext&, SorrelCanvas::Item*);
/* the note of a delete click, as its region view's "delete note" */
void remove_midi_note (SorrelCanvas::Item*);
/* one step of a brush drag: a copy of rv's region at pos */
void mouse_brush_insert_region (EditorContext&, RegionView* rv, SORREL::samplepos_t pos);

/* the views the lane adds while connected go into latest: the views of
 * the regions an edit makes */
sigc::connection collect_new_region_views (StreamView&, RegionSelection& latest);
