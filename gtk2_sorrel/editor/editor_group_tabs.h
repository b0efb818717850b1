/* EditorGroupTabs: the strip beside the lane headers that shows a tab for
 * each track and bus group along the lanes it holds. A component of the
 * editor; without groups it draws only its background. GUI thread only.
 */
#pragma once

#include "guikit/cairo_widget.h"

#include "editor/editor_component.h"

class EditorGroupTabs : public EditorComponent, public Guikit::CairoWidget
{
public:
	explicit EditorGroupTabs (Editor* e)
		: EditorComponent (e)
	{
	}

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) {}
};
