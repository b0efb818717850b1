/* RouteTimeAxisView: the editor lane of a track or bus; its route is the
 * RouteUI's. GUI thread only. */
#pragma once

#include "lanes/route_ui.h"
#include "lanes/stripable_time_axis.h"

class RouteTimeAxisView : public RouteUI, public StripableTimeAxisView
{
public:
	RouteTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~RouteTimeAxisView () override;

	void set_route (boost::shared_ptr<SORREL::Route>) override;
	std::string name () const override;
	Gdk::Color color () const override { return route_color (); }
	std::string state_id () const override;
	void set_button_names () override {}
	void route_property_changed (Kiln::PropertyChange const&) override {}
	boost::shared_ptr<SORREL::Playlist> playlist () const override;
	SORREL::RouteGroup* route_group () const override;
};
