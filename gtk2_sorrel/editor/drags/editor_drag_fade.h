/* FadeInDrag, FadeOutDrag: set the fade length of audio regions by
 * dragging a fade handle. While the pointer moves only the views preview
 * the length; the release gives every dragged audio region the length
 * worked out from the primary one and switches its fade on, as one undo
 * step holding a memento of each fade list. GUI thread only. */
#pragma once

#include "editor/drags/editor_drag.h"

class FadeInDrag : public RegionDrag
{
public:
	FadeInDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;

	/* the fade-in length for a timeline position: at least the shortest
	 * fade, and one sample short of the fade-out */
	static SORREL::samplecnt_t length_at (double pos, SORREL::samplepos_t position, SORREL::samplecnt_t length,
					      double fade_out);

private:
	SORREL::samplecnt_t fade_length (GdkEvent const*) const;
};

class FadeOutDrag : public RegionDrag
{
public:
	FadeOutDrag (Editor*, SorrelCanvas::Item*, RegionView* primary, std::list<RegionView*> const& views);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_movement_matters () const override { return false; }
	void setup_pointer_sample_offset () override;

	/* the fade-out length for a timeline position: at least the
	 * shortest fade, and one sample short of the fade-in */
	static SORREL::samplecnt_t length_at (double pos, SORREL::samplepos_t position, SORREL::samplecnt_t length,
					      double fade_in);

private:
	SORREL::samplecnt_t fade_length (GdkEvent const*) const;
};
