#include "lanes/time_axis_view.h"

Kiln::Signal1<void, TimeAxisView*> TimeAxisView::CatchDeletion;

TimeAxisView::TimeAxisView (SORREL::Session*, PublicEditor& ed, TimeAxisView* rent, SorrelCanvas::Canvas&)
	: editor (ed)
	, parent (rent)
{
}

TimeAxisView::~TimeAxisView () {}

void
TimeAxisView::set_selected (bool yn)
{
	if (yn == selected ()) {
		return;
	}
	AxisView::set_selected (yn);
	if (!yn) {
		hide_selection ();
	}
}

void
TimeAxisView::add_child (boost::shared_ptr<TimeAxisView> c)
{
	children.push_back (c);
}

TimeAxisView::Children
TimeAxisView::get_child_list () const
{
	Children shown;
	for (auto const& c : children) {
		if (!c->hidden ()) {
			shown.push_back (c);
		}
	}
	return shown;
}
