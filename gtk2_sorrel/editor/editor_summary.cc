#include "editor/editor_summary.h"

#include <algorithm>

#include "guikit/colors.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"

using SORREL::samplepos_t;

EditorSummary::EditorSummary (Editor* e)
	: EditorComponent (e)
{
	set_size_request (-1, 16);
}

void
EditorSummary::set_overlays_dirty ()
{
	queue_draw ();
}

bool
EditorSummary::view_box (double& x0, double& x1) const
{
	if (!_editor->session () || get_width () <= 0) {
		return false;
	}
	std::pair<samplepos_t, samplepos_t> ext = _editor->session_gui_extents ();
	samplepos_t const left = _editor->leftmost_sample ();
	samplepos_t const right = left + _editor->current_page_samples ();
	/* a view past the session widens the overview */
	ext.first = std::min (ext.first, left);
	ext.second = std::max (ext.second, right);
	if (ext.second <= ext.first) {
		return false;
	}
	double const scale = get_width () / (double) (ext.second - ext.first);
	x0 = (left - ext.first) * scale;
	x1 = (right - ext.first) * scale;
	return true;
}

void
EditorSummary::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	UIConfiguration& c (UIConfiguration::instance ());
	Guikit::set_source_rgba (ctx, c.color ("summary: background"));
	ctx->rectangle (0, 0, get_width (), get_height ());
	ctx->fill ();
	double x0, x1;
	if (!view_box (x0, x1)) {
		return;
	}
	uint32_t const box = c.color ("summary: view box");
	ctx->rectangle (x0 + 0.5, 0.5, std::max (1.0, x1 - x0 - 1), get_height () - 1);
	Guikit::set_source_rgb_a (ctx, box, 0.3);
	ctx->fill_preserve ();
	Guikit::set_source_rgba (ctx, box);
	ctx->set_line_width (1);
	ctx->stroke ();
}
