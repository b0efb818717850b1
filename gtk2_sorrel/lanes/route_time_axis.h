/* RouteTimeAxisView: the editor lane of a track or bus; its route is the
 * RouteUI's. It owns the region container of its kind, attaches it once
 * built and passes height, zoom and layer display changes on to it. GUI
 * thread only. */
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
	boost::shared_ptr<SORREL::Stripable> stripable () const override { return StripableTimeAxisView::stripable (); }
	std::string state_id () const override;
	void set_button_names () override {}
	void route_property_changed (Kiln::PropertyChange const&) override;
	boost::shared_ptr<SORREL::Playlist> playlist () const override;

	StreamView* view () const override { return _view; }
	LayerDisplay layer_display () const override;
	void set_layer_display (LayerDisplay);
	void set_height (uint32_t h, TrackHeightMode m = OnlySelf) override;
	void set_samples_per_pixel (double) override;
	void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
			      std::list<Selectable*>&, bool within = false) override;
	void get_inverted_selectables (Selection&, std::list<Selectable*>&) override;
	void set_selected_regionviews (RegionSelection&) override;

	SORREL::RouteGroup* route_group () const override;

protected:
	/* the region container; made by the lane of each kind */
	StreamView* _view;
};
