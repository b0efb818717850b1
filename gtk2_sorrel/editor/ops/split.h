/* Commands that cut regions: split at the edit point, separate at the
 * loop or punch range or under the selected regions, and the transient
 * commands; trimming and cropping are in trim.h. Each is one undo step.
 * GUI thread only. */
#pragma once

namespace SorrelCanvas {
class Item;
}

class EditorContext;

void split_region (EditorContext&);
void separate_region_from_loop (EditorContext&);
void separate_region_from_punch (EditorContext&);
void separate_under_selected_regions (EditorContext&);
/* the engine's one-channel regions of each multichannel region; the
 * playlists and the history are left as they are */
void split_multichannel_region (EditorContext&);
void place_transient (EditorContext&);
void remove_transient (EditorContext&, SorrelCanvas::Item*);
void split_region_at_transients (EditorContext&);
