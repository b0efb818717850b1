/* RegionCutDrag: the cut tool's press and release; the release splits the
 * regions under the pointer (or the selected ones) at the snapped pointer
 * position, as the split's own undo step.
 *
 * RegionCreateDrag: draws a new empty region on a MIDI track lane; a click
 * makes one a beat long from the click, a drag one from the press to the
 * pointer, as one undo step. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>

#include "editor/drags/editor_drag.h"
#include "lanes/playlist_undo.h"

class MidiTimeAxisView;

class RegionCutDrag : public EditorDrag
{
public:
	RegionCutDrag (Editor*, SorrelCanvas::Item*, SORREL::samplepos_t);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool) override {}
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}
};

class RegionCreateDrag : public EditorDrag
{
public:
	RegionCreateDrag (Editor*, SorrelCanvas::Item*, TimeAxisView* parent);
	~RegionCreateDrag () override;

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	/* the region stays on its lane: scrolling the lanes would only move
	 * them from under the pointer */
	bool allow_vertical_autoscroll () const override { return false; }

private:
	/* a region a beat long from the grab position on the lane */
	boost::shared_ptr<SORREL::Region> add_midi_region (bool commit);

	MidiTimeAxisView* _view;
	boost::shared_ptr<SORREL::Region> _region;
	PlaylistUndoRecorder _undo;
};
