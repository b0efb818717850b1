/* Filters over the regions the user points at: each filtered region makes
 * way for the filter's new regions, the whole run one undo step. GUI
 * thread only; the filter's work blocks it while it runs. */
#pragma once

#include <string>

namespace SORREL {
class Filter;
class Progress;
} // namespace SORREL

class EditorContext;

/* progress may be null */
void apply_filter (EditorContext&, SORREL::Filter&, std::string const& command, SORREL::Progress*);
void reverse_region (EditorContext&);
/* asks for the silences to strip in a dialog */
void strip_region_silence (EditorContext&);
