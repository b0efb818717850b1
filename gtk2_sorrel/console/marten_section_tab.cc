/*
 * Registers its own event handler, redraws when the pointer enters or leaves, and turns a button
 * press into a call on the strip through a stored member pointer.
 */
#include "console/marten_section_tab.h"

#include "strip/strip_view.h"

MartenSectionTab::MartenSectionTab (SorrelCanvas::Container* parent, StripView* strip, std::string const& label,
				    std::string const& tooltip, PressHandler press)
	: MartenStrip (parent, strip)
	, hovering (false)
	, _label (label)
	, _press (press)
{
	set_tooltip (tooltip);
	Event.connect (sigc::mem_fun (*this, &MartenSectionTab::event_handler));
}

void
MartenSectionTab::render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	render_tab (area, ctx, _label, hovering, nullptr);
}

bool
MartenSectionTab::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// Without a strip the press is left unclaimed; otherwise the strip handler's own result
		// decides whether the event counts as handled.
		return _strip && (_strip->*_press) (&ev->button);
	case GDK_ENTER_NOTIFY:
		hovering = true;
		redraw ();
		return false;
	case GDK_LEAVE_NOTIFY:
		hovering = false;
		redraw ();
		return false;
	default:
		return false;
	}
}
