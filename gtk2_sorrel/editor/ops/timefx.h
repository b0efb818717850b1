/* Time stretch and pitch shift of audio regions: the dialog takes the
 * parameters, a worker thread runs the engine's stretcher while the GUI
 * keeps going, and the results replace the regions in their playlists as
 * one undo step. A cancelled or failed run changes nothing. MIDI regions
 * are stretched by scaling their events' times into a new source, in the
 * same step. GUI thread only; the dialog runs modally. */
#pragma once

#include <memory>
#include <string>
#include <vector>

class EditorContext;
class RegionSelection;
class TimeFXDialog;

/* one editor's: the presets the dialog offers, the one last chosen and
 * the dialog of the last run, kept until the next */
struct TimeFXState {
	TimeFXState ();
	~TimeFXState ();
	std::vector<std::string> preset_names;
	int preset = 4;
	std::unique_ptr<TimeFXDialog> dialog;
};

/* stretches the audio regions of the views by fraction, through the
 * time-stretch dialog, as one undo step; negative when cancelled or
 * failed */
int time_stretch (EditorContext&, RegionSelection&, float fraction);
/* shifts the pitch of the views' audio regions through the dialog, as
 * one undo step; -1 when cancelled or failed */
int pitch_shift (EditorContext&, RegionSelection&, float fraction);
void pitch_shift_region (EditorContext&);
TimeFXDialog* current_timefx (EditorContext&);
