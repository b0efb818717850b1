/* Commands on the selected lanes' tracks and busses: solo, mute, record
 * enable, solo isolate, active and MIDI input toggles, where the first
 * eligible lane (for MIDI input the last) decides so that all end up
 * alike; and the tempo and meter at the primary clock, in their editors.
 * GUI thread only. */
#pragma once

class EditorContext;

void toggle_solo (EditorContext&);
void toggle_mute (EditorContext&);
void toggle_record_enable (EditorContext&);
void toggle_solo_isolate (EditorContext&);
void toggle_tracks_active (EditorContext&);
void toggle_midi_input_active (EditorContext&, bool flip_others);
/* the configuration follows the action "sound-midi-notes" */
void toggle_sound_midi_notes (EditorContext&);
void edit_current_tempo (EditorContext&);
void edit_current_meter (EditorContext&);
