/*
 * Turns ruler marks into coloured vertical lines, each placed at the zoom in force when draw runs,
 * so lines drawn earlier do not follow a later zoom. A draw replaces the lines of the one before,
 * and empty marks leave none.
 */
#include "editor/grid_lines.h"

#include <cmath>

#include "config/ui_configuration.h"
#include "lanes/editor_commands.h"

GridLines::GridLines (SorrelCanvas::Container* container, double)
	: _lines (container, SorrelCanvas::LineSet::Vertical)
{
	_lines.set_extent (SorrelCanvas::COORD_MAX);
}

void
GridLines::draw (std::vector<SorrelCanvas::Ruler::Mark> marks)
{
	_lines.clear ();
	UIConfiguration& c = UIConfiguration::instance ();
	uint32_t const major = c.color_mod ("grid line major", "grid line");
	uint32_t const minor = c.color_mod ("grid line minor", "grid line");
	uint32_t const micro = c.color_mod ("grid line micro", "grid line");
	for (auto const& m : marks) {
		/* the whole sample the mark falls in */
		double const x = PublicEditor::instance ()->sample_to_pixel_unrounded (
			(SORREL::samplepos_t) std::trunc (m.position));
		// Any style other than Major and Minor takes the micro colour.
		uint32_t const color = m.style == SorrelCanvas::Ruler::Mark::Major
					       ? major
					       : (m.style == SorrelCanvas::Ruler::Mark::Minor ? minor : micro);
		_lines.add (x, 1.0, color);
	}
}

void
GridLines::show ()
{
	_lines.show ();
}

void
GridLines::hide ()
{
	_lines.hide ();
}
