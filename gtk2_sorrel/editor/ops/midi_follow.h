/* With the engine option "midi-input-follows-selection" on, the MIDI
 * input of the first selected MIDI track is connected to every MIDI port
 * flagged to follow the selection, and no other MIDI track's input is. A
 * selection without a MIDI track leaves the connections as they are. GUI
 * thread only. */
#pragma once

class EditorContext;

void follow_midi_selection (EditorContext&);
