/* NoteDrag and NoteResizeDrag: the drags a press on a note starts in the
 * modes that edit the contents. NoteDrag moves the selected notes of the
 * pressed note's region view in time (snapped, never before the region's
 * start in its source) and in pitch (within the rows shown), or copies of
 * them with the copy modifier; only the items move until the release
 * makes one "move notes" or "copy notes" step. NoteResizeDrag moves the
 * starts or the ends of the selected notes of every selected MIDI region
 * as one "resize notes" step. A press that never moves is a click that
 * changes the note selection. The region views own the notes and their
 * edits; these only turn the pointer into calls on them.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>

#include "lanes/drag.h"

class MidiRegionView;
class NoteBase;

class NoteDrag : public Drag
{
public:
	NoteDrag (PublicEditor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_pointer_sample_offset () override;

	/* quarter notes since the grab, snapped and bounded */
	double total_dx (GdkEvent*) const;
	/* note rows since the grab */
	int8_t total_dy () const;

private:
	MidiRegionView* _region;
	NoteBase* _primary;
	double _cumulative_dx = 0;
	double _cumulative_dy = 0;
	double _earliest = 0;
	bool _was_selected = false;
	double _note_height = 0;
	bool _copy = false;
};

class NoteResizeDrag : public Drag
{
public:
	NoteResizeDrag (PublicEditor*, SorrelCanvas::Item*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

	bool at_front () const { return _at_front; }
	bool relative () const { return _relative; }

private:
	MidiRegionView* _region = nullptr;
	NoteBase* _primary;
	bool _relative = false;
	bool _at_front = true;
	bool _was_selected = false;
	double _snap_delta = 0;

	/* whether an event's state snaps, and the snap delta it takes */
	void snap_for (uint32_t state, bool& snap, double& sd) const;
};
