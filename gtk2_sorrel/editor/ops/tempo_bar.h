/* Tempo from a stretch of time, and the undo step every change of the
 * tempo map from the editor is made in. GUI thread only. */
#pragma once

#include <functional>
#include <string>

#include "sorrel/types.h"

class EditorContext;

/* change runs between the map's state before and after; needs a session */
void add_tempo_map_command (EditorContext&, std::string const& name, std::function<void ()> change);
/* the stretch from start to end becomes one bar of the tempo map */
void define_one_bar (EditorContext&, SORREL::samplepos_t start, SORREL::samplepos_t end);
void use_range_as_bar (EditorContext&);
void set_tempo_from_region (EditorContext&);
