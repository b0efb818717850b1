#include "lanes/route_time_axis.h"

#include "sorrel/track.h"

RouteTimeAxisView::RouteTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: SessionHandlePtr (s)
	, RouteUI (s)
	, StripableTimeAxisView (ed, s, canvas)
{
}

RouteTimeAxisView::~RouteTimeAxisView ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
}

void
RouteTimeAxisView::set_route (boost::shared_ptr<SORREL::Route> r)
{
	RouteUI::set_route (r);
	set_stripable (r);
}

std::string
RouteTimeAxisView::name () const
{
	return _route ? _route->name () : std::string ();
}

std::string
RouteTimeAxisView::state_id () const
{
	return _route ? "rtav " + _route->id ().to_s () : std::string ();
}

boost::shared_ptr<SORREL::Playlist>
RouteTimeAxisView::playlist () const
{
	boost::shared_ptr<SORREL::Track> t = track ();
	return t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
}

SORREL::RouteGroup*
RouteTimeAxisView::route_group () const
{
	return _route ? _route->route_group () : 0;
}
