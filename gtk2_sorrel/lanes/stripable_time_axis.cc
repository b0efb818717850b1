#include "lanes/stripable_time_axis.h"

#include "sorrel/stripable.h"

#include "editor/public_editor.h"

StripableTimeAxisView::StripableTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: TimeAxisView (s, ed, 0, canvas)
	, lane_canvas (canvas)
	, suppress_redraw (false)
{
}

StripableTimeAxisView::~StripableTimeAxisView () {}

void
StripableTimeAxisView::set_stripable (boost::shared_ptr<SORREL::Stripable> s)
{
	bound_stripable = s;
	editor.ZoomLevelChanged.connect (sigc::mem_fun (*this, &StripableTimeAxisView::reset_samples_per_pixel));
}

void
StripableTimeAxisView::reset_samples_per_pixel ()
{
	set_samples_per_pixel ((double) editor.get_current_zoom ());
}

void
StripableTimeAxisView::set_samples_per_pixel (double spp)
{
	TimeAxisView::set_samples_per_pixel (spp);
}

void
StripableTimeAxisView::request_redraw ()
{
	if (bound_stripable) {
		bound_stripable->gui_changed ("track_height", (void*) 0); /* EMIT SIGNAL */
	}
}
