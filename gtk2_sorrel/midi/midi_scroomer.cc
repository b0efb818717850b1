/*
 * Draws the vertical note-range bar, with marks for the black keys, and limits its adjustment to
 * notes 0 to 127. An expose redraws only the components that meet the exposed area, each in its
 * own pair of colours and clipped to its own part.
 */
#include "midi/midi_scroomer.h"

#include <algorithm>
#include <cmath>

#include <cairomm/context.h>
#include <gdkmm/window.h>

#include "config/ui_configuration.h"

MidiScroomer::MidiScroomer (Gtk::Adjustment& adj)
	: SorrelWidgets::Scroomer (adj)
{
	adj.set_lower (0);
	adj.set_upper (127);
	/* an octave at least */
	set_min_page_size (12);
}

void
MidiScroomer::get_colors (double* colors, int component)
{
	// The first three entries are the colour of the marks, the last three that of the ground; a
	// component not listed leaves the array untouched.
	double fg, bg;
	switch (component) {
	case TopBase:
	case BottomBase:
		fg = 0.24;
		bg = 0.33;
		break;
	case Handle1:
	case Handle2:
		fg = 0.91;
		bg = 0.0;
		break;
	case Slider:
		fg = 0.38;
		bg = 0.77;
		break;
	default:
		return;
	}
	colors[0] = colors[1] = colors[2] = fg;
	colors[3] = colors[4] = colors[5] = bg;
}

void
MidiScroomer::on_size_request (GtkRequisition* r)
{
	// Scaled but never narrower than 12: a scale of 1.5 gives 18, one of 0.75 still gives 12.
	r->width = std::max (12, (int) std::lrint (12.f * UIConfiguration::instance ().get_ui_scale ()));
}

bool
MidiScroomer::on_expose_event (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cc = win->create_cairo_context ();
	GdkRectangle const& area = ev->area;
	const int first = point_in (area.y);
	const int last = point_in (area.y + area.height);
	const double h = get_height ();
	const double note_height = h / 127.0;
	const double mark_width = 1.4 * note_height;
	const double mark_offset = 0.1 * note_height;
	const double mark_length = 0.8 * get_width ();
	if (first > last) {
		return true;
	}
	double colors[6];
	for (int c = first; c <= last; ++c) {
		GdkRectangle comp = { 0, 0, get_width (), 0 };
		set_comp_rect (comp, (Component) c);
		GdkRectangle in;
		if (!gdk_rectangle_intersect (&comp, &area, &in)) {
			continue;
		}
		get_colors (colors, c);
		cc->rectangle (in.x, in.y, in.width, in.height);
		cc->set_source_rgb (colors[3], colors[4], colors[5]);
		cc->fill_preserve ();
		// The path kept by the fill becomes the clip, so marks cannot spill into the next
		// component.
		cc->clip ();
		cc->set_source_rgb (colors[0], colors[1], colors[2]);
		cc->set_line_width (mark_width);
		// One note to spare at each end catches marks that straddle the edge: with h 254, a part
		// from y 100 to 120 gives from 66 and to 79.
		const int from = 126 - (int) std::floor ((in.y + in.height) * 127.0 / h);
		const int to = 129 - (int) std::floor (in.y * 127.0 / h);
		for (int j = from; j < to; ++j) {
			const double y = h - j * note_height;
			double at;
			/* C++'s remainder keeps j's sign: notes below 0 get no mark */
			switch (j % 12) {
			case 1:
			case 6:
				at = y - mark_offset;
				break;
			case 3:
			case 10:
				at = y + mark_offset;
				break;
			case 8:
				at = y;
				break;
			default:
				// Goes on to the next j, so only 1, 3, 6, 8 and 10, the black keys, are drawn.
				continue;
			}
			cc->move_to (0, at);
			cc->line_to (mark_length, at);
			cc->stroke ();
		}
		if (c == Handle1 || c == Handle2) {
			// Outlines the whole handle, not just the exposed part; the half pixel puts a
			// one-pixel line squarely on the pixels.
			cc->rectangle (comp.x + 0.5, comp.y + 0.5, comp.width - 1, comp.height - 1);
			cc->set_line_width (1);
			cc->set_source_rgb (1, 1, 1);
			cc->stroke ();
		}
		// Clips add up by intersection, so without this the next component would be cut to
		// nothing.
		cc->reset_clip ();
	}
	return true;
}
