/* VisualState: what the user was looking at (the vertical offset, the
 * zoom, the left edge and the zoom focus, with every lane's height and
 * visibility when taken with lanes), a step of the view's own undo or a
 * saved view. GUI thread only.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "sorrel/types.h"

#include "config/editing.h"

class GUIObjectState;

class VisualState
{
public:
	explicit VisualState (bool with_tracks);
	~VisualState ();
	double y_position;
	int64_t samples_per_pixel;
	SORREL::samplepos_t leftmost_sample;
	Editing::ZoomFocus zoom_focus;
	/* every lane's height and visibility, when taken with lanes */
	std::unique_ptr<GUIObjectState> gui_state;

private:
	VisualState (VisualState const&) = delete;
	VisualState& operator= (VisualState const&) = delete;
};
