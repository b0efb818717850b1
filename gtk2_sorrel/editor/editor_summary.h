/* EditorSummary: the overview of the session under the canvas, with a box
 * for what the canvas shows of it. A component of the editor. GUI thread
 * only.
 */
#pragma once

#include "guikit/cairo_widget.h"

#include "editor/editor_component.h"

class EditorSummary : public EditorComponent, public Guikit::CairoWidget
{
public:
	explicit EditorSummary (Editor*);

	/* the view moved, or what it shows changed */
	void set_overlays_dirty ();

	/* the canvas's left and right edge in the overview, pixels; false
	 * without a session */
	bool view_box (double& x0, double& x1) const;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);
};
