/* Note operations on MIDI regions, each one undo step over the selected
 * notes of each region (all its notes when none is selected); a patch
 * change at the edit point. GUI thread; the dialogs block it. */
#pragma once

class EditorContext;
class RegionSelection;

void transpose_regions (EditorContext&, RegionSelection const&);
void transform_regions (EditorContext&, RegionSelection const&);
void legatize_regions (EditorContext&, RegionSelection const&, bool shrink_only);
/* in the editor's quantize dialog; regions may be chosen earlier (a menu's
 * copy of the selection) */
void quantize_regions (EditorContext&, RegionSelection const&);
/* on the regions pointed at */
void transpose_regions (EditorContext&);
void transform_regions (EditorContext&);
void legatize_region (EditorContext&, bool shrink_only);
void quantize_region (EditorContext&);
void insert_patch_change (EditorContext&, bool from_context = false);
