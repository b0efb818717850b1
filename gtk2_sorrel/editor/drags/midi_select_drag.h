/* MidiRubberbandSelectDrag and MidiVerticalSelectDrag: the note selection
 * bands inside one MIDI region view. The rubberband base draws the band
 * and reports it as it changes and once more at the release; these hand
 * it on to the region view, which selects the notes in a rectangle of
 * time and rows, or (vertical) in a band of rows whatever their time. The
 * tertiary modifier, among others or alone, adds to the selection. A
 * click without motion leaves the note selection as it was.
 *
 * The region view starts them through the editor's interface when the
 * pointer moves with the first button held after a press on empty space.
 * GUI thread only. */
#pragma once

#include "editor/drags/editor_drag.h"

class MidiRegionView;

class MidiRubberbandSelectDrag : public RubberbandSelectDrag
{
public:
	MidiRubberbandSelectDrag (Editor*, MidiRegionView*);

	void select_things (int, SORREL::samplepos_t, SORREL::samplepos_t, double, double, bool) override;
	void deselect_things () override {}

private:
	MidiRegionView* _region_view;
};

class MidiVerticalSelectDrag : public RubberbandSelectDrag
{
public:
	MidiVerticalSelectDrag (Editor*, MidiRegionView*);

	void select_things (int, SORREL::samplepos_t, SORREL::samplepos_t, double, double, bool) override;
	void deselect_things () override {}

private:
	MidiRegionView* _region_view;
};
