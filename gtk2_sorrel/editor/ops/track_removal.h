/* Removing the selected tracks, busses and VCAs after the user confirms;
 * not undoable. GUI thread only. */
#pragma once

class EditorContext;

/* once the event that asked (a menu's activation) is done */
void remove_tracks (EditorContext&);
