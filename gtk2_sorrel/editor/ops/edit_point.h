/* The commands that move things by small steps from where edits act:
 * nudging regions, markers or the playhead by the nudge clock, the
 * playhead to the next grid line, time ranges begun and finished from the
 * keyboard, and the lane sets that select and invert. Without a session
 * the moves do nothing. GUI thread only. */
#pragma once

#include "config/editing.h"

class EditorContext;

typedef struct _GdkEventButton GdkEventButton;

/* the selected (else entered) regions, else the selected markers, else the
 * playhead; next takes the clock's distance one sample more */
void nudge_forward (EditorContext&, bool next, bool force_playhead);
void nudge_backward (EditorContext&, bool next, bool force_playhead);
/* the nudge buttons: the playhead with the primary modifier */
bool nudge_forward_release (EditorContext&, GdkEventButton*);
bool nudge_backward_release (EditorContext&, GdkEventButton*);
void playhead_forward_to_grid (EditorContext&);
void playhead_backward_to_grid (EditorContext&);
void keyboard_selection_begin (EditorContext&, Editing::EditIgnoreOption);
void keyboard_selection_finish (EditorContext&, bool, Editing::EditIgnoreOption);
void select_all_visible_lanes (EditorContext&);
void select_all_tracks (EditorContext&);
/* the notes in internal editing, else the lanes when some are selected,
 * else the objects of the shown lanes */
void invert_selection (EditorContext&);
