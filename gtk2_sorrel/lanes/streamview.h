/* StreamView: the region container of one track or bus lane: a canvas
 * group in the lane's canvas display with a background that takes the
 * lane's mouse events, and one region view per region of the track's
 * playlist. It follows the playlist (regions added and removed, layering
 * changed) through engine signals delivered in the GUI thread, lays its
 * views out by layer display (overlaid, stacked, or spaced while a drag
 * is over a stacked lane), orders them by layer, and answers rubber-band
 * and inverse selection queries. Derived containers make the views.
 *
 * GUI thread only. */
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gdkmm/color.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "config/editing.h"

class RegionSelection;
class RegionView;
class RouteTimeAxisView;
class Selectable;
class Selection;

namespace SORREL {
class Region;
class Track;
} // namespace SORREL

namespace SorrelCanvas {
class Container;
class Rectangle;
} // namespace SorrelCanvas

class StreamView : public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	enum ColorTarget { RegionViews = 0, Background = 1 };

	virtual ~StreamView ();

	sigc::signal<void, RegionView*> ViewAdded;
	sigc::signal<void> ViewRemoved;
	sigc::signal<void> ContentsHeightUpdated;

	virtual int set_height (double);
	virtual int set_samples_per_pixel (double);
	virtual void set_layer_display (LayerDisplay);
	virtual bool can_change_layer_display () const { return true; }
	virtual void update_contents_metrics (boost::shared_ptr<SORREL::Region>) {}
	virtual void update_contents_height ();
	virtual void redisplay_track () = 0;
	virtual RegionView* create_region_view (boost::shared_ptr<SORREL::Region>, bool, bool) { return 0; }
	virtual void playlist_layered (boost::weak_ptr<SORREL::Track>);
	virtual void parameter_changed (std::string const&);
	/* starts or ends the recording display from the record state */
	virtual void setup_rec_box () = 0;
	virtual void update_rec_box ();
	virtual RegionView* add_region_view_internal (boost::shared_ptr<SORREL::Region>, bool wait_for_data,
						      bool recording = false) = 0;
	virtual void remove_region_view (boost::weak_ptr<SORREL::Region>);
	virtual void undisplay_track ();
	virtual void color_handler () = 0;

	void attach ();
	void display_track (boost::shared_ptr<SORREL::Track>);
	void playlist_switched (boost::weak_ptr<SORREL::Track>);
	void add_region_view (boost::weak_ptr<SORREL::Region>);

	RegionView* find_view (boost::shared_ptr<const SORREL::Region>);
	void foreach_regionview (sigc::slot<void, RegionView*>);
	void foreach_selected_regionview (sigc::slot<void, RegionView*>);
	uint32_t num_selected_regionviews () const;
	void set_selected_regionviews (RegionSelection&);
	void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
			      std::list<Selectable*>&, bool within = false);
	void get_inverted_selectables (Selection&, std::list<Selectable*>&);

	void layer_regions ();
	/* for the derived containers while a take is recorded */
	void create_rec_box (SORREL::samplepos_t, double width);
	void setup_new_rec_layer_time (boost::shared_ptr<SORREL::Region>);
	void check_record_layers (boost::shared_ptr<SORREL::Region>, SORREL::samplepos_t);
	void update_coverage_frame ();
	double child_height () const;
	uint32_t layer_count () const { return _layers; }
	LayerDisplay layer_display () const { return _layer_display; }
	double samples_per_pixel () const { return _samples_per_pixel; }
	double height () const { return _height; }

	void apply_color (uint32_t, ColorTarget);
	void apply_color (Gdk::Color const&, ColorTarget);

	RouteTimeAxisView& trackview () const { return _trackview; }
	SorrelCanvas::Container* canvas_item () const { return _canvas_group; }
	SorrelCanvas::Rectangle* background () const { return canvas_rect; }
	std::list<RegionView*> const& region_view_list () const { return _region_views; }

	struct RecBoxInfo {
		SorrelCanvas::Rectangle* rectangle;
		SORREL::samplepos_t start;
		SORREL::samplecnt_t length;
	};
	std::vector<RecBoxInfo> const& rec_boxes () const { return _rec_boxes; }
	/* a take's placeholder regions, one per pass, with their views once they grew */
	std::list<std::pair<boost::shared_ptr<SORREL::Region>, RegionView*>> const& rec_regions () const
	{
		return rec_region_list;
	}
	bool rec_box_active () const { return _rec_box_active; }

protected:
	explicit StreamView (RouteTimeAxisView&, SorrelCanvas::Container* group = 0);

	void rec_enable_changed () { setup_rec_box (); }
	void sess_rec_enable_changed () { setup_rec_box (); }
	void transport_changed () { setup_rec_box (); }
	void transport_looped ();

	RouteTimeAxisView& _trackview;
	SorrelCanvas::Container* _canvas_group;
	SorrelCanvas::Rectangle* canvas_rect;
	std::list<RegionView*> _region_views;
	double _samples_per_pixel;
	uint32_t region_color;
	uint32_t stream_base_color;
	Kiln::ScopedConnectionList playlist_connections;
	Kiln::ScopedConnection playlist_switched_connection;
	uint32_t _layers;
	LayerDisplay _layer_display;
	double _height;

	/* the recording display of the current pass */
	sigc::connection rec_timer_connection;
	std::vector<RecBoxInfo> _rec_boxes;
	std::list<std::pair<boost::shared_ptr<SORREL::Region>, RegionView*>> rec_region_list;
	bool rec_box_updating;
	bool _rec_box_active;
	Kiln::ScopedConnectionList rec_peak_connections;
	SORREL::samplepos_t last_rec_peak_sample;
	SORREL::samplepos_t next_rec_layer_position;
};
