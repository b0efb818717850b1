/* StepEditor: enters notes into a MIDI track one step at a time, without
 * recording. Each note goes at the step position, which then moves on by
 * the note's length (in a chord, by one tick; the chord as a whole moves
 * it by its longest note). The notes go into the region at the edit point,
 * or into a new one bar long made there.
 *
 * The MIDI lane makes one on first use and owns it; the position is shown
 * as the step cursor of the region's view. Times are beats from the step
 * region's start. While editing it is fed by the step entry window, whose
 * closing ends step entry on the track. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "horolog/beats.h"
#include "kiln/signals.h"
#include "sorrel/types.h"

namespace SORREL {
class MidiRegion;
class MidiTrack;
class Region;
} // namespace SORREL

class MidiRegionView;
class MidiTimeAxisView;
class PublicEditor;

class StepEditor : public Kiln::ScopedConnectionList, public sigc::trackable
{
public:
	StepEditor (PublicEditor&, boost::shared_ptr<SORREL::MidiTrack>, MidiTimeAxisView&);
	~StepEditor ();

	void start_step_editing ();
	void stop_step_editing ();
	/* the notes played at the track's input since the last call, entered */
	void check_step_edit ();

	/* a zero length (at most a tick) is the current note length */
	int step_add_note (uint8_t channel, uint8_t pitch, uint8_t velocity, Horolog::Beats length);
	/* a zero length is one grid unit; nothing when the grid is not musical */
	void step_edit_rest (Horolog::Beats length);
	void step_edit_sustain (Horolog::Beats length);
	void move_step_edit_beat_pos (Horolog::Beats distance);
	void step_edit_toggle_chord ();
	void step_edit_toggle_triplet ();
	bool step_edit_within_chord () const { return _within_chord; }
	bool step_edit_within_triplet () const { return _triplet_countdown != 0; }
	void step_edit_beat_sync ();
	void step_edit_bar_sync ();
	void resync_step_edit_to_edit_point ();
	void resync_step_edit_position ();
	void reset_step_edit_beat_pos ();
	void set_step_edit_cursor_width (Horolog::Beats);

	/* nothing is sent for these yet */
	int step_add_bank_change (uint8_t channel, uint8_t bank);
	int step_add_program_change (uint8_t channel, uint8_t program);

	/* what a zero length stands for: the step entry window's */
	Horolog::Beats note_length () const;

	/* the window was closed or handed to another editor */
	void step_entry_done ();

	Horolog::Beats beat_position () const { return _beat_position; }
	boost::shared_ptr<SORREL::MidiRegion> step_region () const { return _step_region; }
	MidiRegionView* step_region_view () const { return _step_region_view; }
	std::string name () const;

private:
	void prepare_step_edit_region ();
	void playlist_changed ();
	void region_removed (boost::weak_ptr<SORREL::Region>);
	/* the step position from the edit point, the cursor moved there */
	void beat_position_from_edit_point ();
	void show_cursor ();
	bool step_entry_hidden (GdkEventAny*);
	Horolog::Beats region_samples_to_region_beats (SORREL::samplecnt_t) const;
	SORREL::samplecnt_t region_beats_to_region_samples (Horolog::Beats) const;
	/* region beats as beats from the region's source start */
	Horolog::Beats source_beats (Horolog::Beats) const;

	SORREL::samplepos_t _insert_position = 0;
	Horolog::Beats _beat_position;
	boost::shared_ptr<SORREL::MidiRegion> _step_region;
	MidiRegionView* _step_region_view = nullptr;
	uint8_t _triplet_countdown = 0;
	bool _within_chord = false;
	Horolog::Beats _chord_duration;
	Kiln::ScopedConnection _region_removed_connection;
	PublicEditor& _editor;
	boost::shared_ptr<SORREL::MidiTrack> _track;
	MidiTimeAxisView& _lane;
	int8_t _last_pitch = -1;
	Horolog::Beats _last_note_end;
	sigc::connection _entry_hide_connection;
	sigc::connection _entry_delete_connection;
};
