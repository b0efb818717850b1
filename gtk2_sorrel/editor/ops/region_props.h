/* Names, tags, gain and fades of the regions the user points at (the
 * selection, else the region under the pointer). A change of gain or
 * fades is one undo step; names and tags are not undoable. GUI thread
 * only; the dialogs block it. The toggles stay with the editor, which
 * holds them still while it sets them to the regions' states. */
#pragma once

#include <functional>
#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/config_types.h"

namespace SORREL {
class AudioRegion;
class Region;
} // namespace SORREL

class EditorContext;

/* the first region pointed at, from a dialog */
void rename_region (EditorContext&);
/* tags from a dialog for the regions pointed at, or for those of the
 * last recording */
void tag_selected_region (EditorContext&);
void tag_last_capture (EditorContext&);
void tag_regions (std::list<boost::shared_ptr<SORREL::Region>>);

/* the audio regions pointed at, changed one by one; one undo step */
void audio_region_edit (EditorContext&, std::string const& name, std::function<void (SORREL::AudioRegion&)> const&);
void adjust_region_gain (EditorContext&, bool up);
void reset_region_gain (EditorContext&);
void reset_region_scale_amplitude (EditorContext&);
void reset_region_gain_envelopes (EditorContext&);
void set_fade_in_active (EditorContext&, bool);
void set_fade_out_active (EditorContext&, bool);
void set_fade_in_shape (EditorContext&, SORREL::FadeShape);
void set_fade_out_shape (EditorContext&, SORREL::FadeShape);
/* from the first region's edge to the edit point */
void set_fade_length (EditorContext&, bool in);
/* the selected time ranges on the selected tracks, once per playlist */
void fade_range (EditorContext&);
