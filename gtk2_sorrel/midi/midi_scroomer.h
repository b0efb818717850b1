/* MidiScroomer: the note-range bar beside a MIDI lane's header, over its
 * region container's note-range adjustment (value the lowest visible
 * note, page size the span). It stands for notes 0..127, the slider for
 * the visible ones, and marks the black keys over its whole length.
 *
 * Made and owned by the lane; the adjustment is the container's and
 * outlives it. GUI thread only. */
#pragma once

#include "controls/scroomer.h"

class MidiScroomer : public SorrelWidgets::Scroomer
{
public:
	explicit MidiScroomer (Gtk::Adjustment&);

	/* a component's foreground (the marks) and background greys, as
	 * red, green, blue each; nothing for what is no component */
	static void get_colors (double* colors, int component);

protected:
	void on_size_request (GtkRequisition*) override;
	bool on_expose_event (GdkEventExpose*) override;
};
