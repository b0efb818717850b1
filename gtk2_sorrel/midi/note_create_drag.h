/* NoteCreateDrag and HitCreateDrag: the drags that put new notes into a
 * MIDI region view in the modes that draw. A note drag fixes the row and
 * the grid line before the pointer at the press, stretches a rectangle
 * along time while the pointer moves and adds the note at the release,
 * one grid step long for a plain click. A hit drag adds a short note at
 * the press and, while the grid is on, one note a grid step long on each
 * new grid point the pointer reaches, on the same row; all of a hit
 * drag's notes are one undo step.
 *
 * Made by the region view's press handling and run by the editor's drag
 * manager. GUI thread only. */
#pragma once

#include "lanes/drag.h"

class MidiRegionView;

namespace SorrelCanvas {
class Rectangle;
}

class NoteCreateDrag : public Drag
{
public:
	NoteCreateDrag (PublicEditor*, SorrelCanvas::Item*, MidiRegionView*);
	~NoteCreateDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool) override;
	void finished (GdkEvent*, bool) override;
	void aborted (bool) override {}
	bool active (Editing::MouseMode m) override { return m == Editing::MouseDraw || m == Editing::MouseContent; }
	/* every motion counts: the note follows the pointer from the first pixel */
	std::pair<SORREL::samplecnt_t, int> move_threshold () const override
	{
		return std::make_pair (SORREL::samplecnt_t (0), 0);
	}
	bool y_movement_matters () const override { return false; }
	/* the note stays on its row: scrolling the lanes would only move
	 * them from under the pointer */
	bool allow_vertical_autoscroll () const override { return false; }

	/* the rectangle shown while drawing; null before the grab */
	SorrelCanvas::Rectangle const* drag_rect () const { return _drag_rect; }
	/* the note's bounds, in samples from the region's position */
	SORREL::samplepos_t first_bound () const { return _note[0]; }
	SORREL::samplepos_t second_bound () const { return _note[1]; }

	/* a canvas y in the region view's group */
	double y_to_region (double y) const;
	/* one grid step in samples, measured from the session sample t */
	SORREL::samplecnt_t grid_samples (SORREL::samplepos_t t) const;

private:
	MidiRegionView* _region_view;
	SorrelCanvas::Rectangle* _drag_rect = nullptr;
	SORREL::samplepos_t _note[2] = { 0, 0 };
};

class HitCreateDrag : public Drag
{
public:
	HitCreateDrag (PublicEditor*, SorrelCanvas::Item*, MidiRegionView*);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool) override;
	void finished (GdkEvent*, bool) override;
	/* keeps the hits added so far, as the undo step they began */
	void aborted (bool) override;
	bool active (Editing::MouseMode m) override { return m == Editing::MouseDraw || m == Editing::MouseContent; }
	std::pair<SORREL::samplecnt_t, int> move_threshold () const override
	{
		return std::make_pair (SORREL::samplecnt_t (0), 0);
	}
	bool y_movement_matters () const override { return false; }
	bool allow_vertical_autoscroll () const override { return false; }

	double y_to_region (double y) const;

private:
	MidiRegionView* _region_view;
	/* where the last hit went, in samples from the region's position */
	SORREL::samplepos_t _last_pos = 0;
	/* the top of the row the press chose, in the region view */
	double _y = 0;
	/* the press opened the undo step: a press past the region's end does not */
	bool _command_open = false;
};
