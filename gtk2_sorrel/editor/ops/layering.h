/* The editor's "Choose Top Region" window: it shows the stack of regions
 * at the edit position on the lane the user last clicked. Made on first
 * use and kept by the editor. GUI thread only. */
#pragma once

class EditorContext;

/* without a clicked lane the window hides */
void change_region_layering_order (EditorContext&, bool from_context_menu);
/* while the window shows, it follows the clicked lane and the edit position */
void update_region_layering_order_editor (EditorContext&);
