/* The normalise command over the audio regions pointed at: a dialog asks
 * for the targets, a worker measures while it shows the progress, and the
 * gains are set as one undo step. GUI thread; it blocks in the dialog. */
#pragma once

class EditorContext;

void normalize_region (EditorContext&);
