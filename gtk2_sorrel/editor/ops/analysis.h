/* The analyses of the selection: loudness of its time ranges on the
 * selected audio tracks, or of its audio regions, in a report; the
 * polarity search over the selected tracks, in its result window. Each
 * blocks the GUI thread behind a progress dialog with a Cancel. */
#pragma once

class EditorContext;

void loudness_analyze_range_selection (EditorContext&);
void loudness_analyze_region_selection (EditorContext&);
void polarity_optimize_selection (EditorContext&);
/* the same; a window that cannot be made ends it without a word */
void try_polarity_optimize_selection (EditorContext&);
