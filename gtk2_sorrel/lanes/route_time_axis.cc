#include "lanes/route_time_axis.h"

#include "kiln/enumwriter.h"
#include "sorrel/track.h"

#include "lanes/streamview.h"

RouteTimeAxisView::RouteTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: SessionHandlePtr (s)
	, RouteUI (s)
	, StripableTimeAxisView (ed, s, canvas)
	, _view (0)
{
}

RouteTimeAxisView::~RouteTimeAxisView ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
	delete _view;
	_view = 0;
}

void
RouteTimeAxisView::set_route (boost::shared_ptr<SORREL::Route> r)
{
	RouteUI::set_route (r);
	set_stripable (r);
	name_label.set_text (name ());
}

void
RouteTimeAxisView::route_property_changed (Kiln::PropertyChange const&)
{
	name_label.set_text (name ());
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

LayerDisplay
RouteTimeAxisView::layer_display () const
{
	return _view ? _view->layer_display () : Overlaid;
}

void
RouteTimeAxisView::set_layer_display (LayerDisplay d)
{
	if (!_view) {
		return;
	}
	_view->set_layer_display (d);
	if (d != Spaced) {
		set_gui_property ("layer-display", d == Stacked ? "Stacked" : "Overlaid");
	}
}

void
RouteTimeAxisView::set_height (uint32_t h, TrackHeightMode m)
{
	TimeAxisView::set_height (h, m);
	if (_view) {
		_view->set_height ((double) current_height ());
	}
}

void
RouteTimeAxisView::set_samples_per_pixel (double spp)
{
	if (_view) {
		_view->set_samples_per_pixel (spp);
	}
	StripableTimeAxisView::set_samples_per_pixel (spp);
}

void
RouteTimeAxisView::get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
				    std::list<Selectable*>& results, bool within)
{
	if (_view) {
		_view->get_selectables (start, end, top, bottom, results, within);
	}
	TimeAxisView::get_selectables (start, end, top, bottom, results, within);
}

void
RouteTimeAxisView::get_inverted_selectables (Selection& sel, std::list<Selectable*>& results)
{
	if (_view) {
		_view->get_inverted_selectables (sel, results);
	}
	TimeAxisView::get_inverted_selectables (sel, results);
}

void
RouteTimeAxisView::set_selected_regionviews (RegionSelection& regions)
{
	if (_view) {
		_view->set_selected_regionviews (regions);
	}
}

SORREL::RouteGroup*
RouteTimeAxisView::route_group () const
{
	return _route ? _route->route_group () : 0;
}
