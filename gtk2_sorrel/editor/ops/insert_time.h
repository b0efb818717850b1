/* Insert and remove time on the selected lanes: the editor picks the
 * playlists (each once) and hands them, with the dialog's choices, to the
 * engine's time shift, which makes the one undo step. GUI thread only. */
#pragma once

#include "sorrel/types.h"

#include "config/editing.h"

class EditorContext;

/* through the insert/remove time dialog */
void do_insert_time (EditorContext&);
void do_remove_time (EditorContext&);
void insert_time (EditorContext&, SORREL::samplepos_t, SORREL::samplecnt_t, Editing::InsertTimeOption,
		  bool all_playlists, bool move_glued, bool move_markers, bool move_glued_markers,
		  bool move_locked_markers, bool move_tempos);
void remove_time (EditorContext&, SORREL::samplepos_t, SORREL::samplecnt_t, Editing::InsertTimeOption, bool move_glued,
		  bool move_markers, bool move_glued_markers, bool move_locked_markers, bool move_tempos);
