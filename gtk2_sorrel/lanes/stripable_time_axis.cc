#include "lanes/stripable_time_axis.h"

#include "sorrel/stripable.h"

StripableTimeAxisView::StripableTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: TimeAxisView (s, ed, 0, canvas)
{
}

StripableTimeAxisView::~StripableTimeAxisView () {}

void
StripableTimeAxisView::set_stripable (boost::shared_ptr<SORREL::Stripable> s)
{
	bound_stripable = s;
}
