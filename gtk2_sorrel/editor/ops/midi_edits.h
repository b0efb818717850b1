/* Note operations on MIDI regions, each one undo step over the selected
 * notes of each region (all its notes when none is selected); a patch
 * change at the edit point. GUI thread; the dialogs block it. The
 * quantize command stays with the editor, which keeps its dialog. */
#pragma once

class EditorContext;
class RegionSelection;

void transpose_regions (EditorContext&, RegionSelection const&);
void transform_regions (EditorContext&, RegionSelection const&);
void legatize_regions (EditorContext&, RegionSelection const&, bool shrink_only);
/* on the regions pointed at */
void transpose_regions (EditorContext&);
void transform_regions (EditorContext&);
void legatize_region (EditorContext&, bool shrink_only);
void insert_patch_change (EditorContext&, bool from_context = false);
