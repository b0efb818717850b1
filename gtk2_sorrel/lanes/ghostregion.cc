/*
 * Builds each ghost as a canvas group holding a background rectangle and, for audio, one waveform
 * per channel. The rectangle starts with no width and gets one only through set_duration. Height
 * and colour calls on an audio ghost go to the base first, which treats the rectangle, and then to
 * the waveforms. Whether the host lane has a parent lane decides if the background shows and which
 * fill the waveforms take.
 */
#include "lanes/ghostregion.h"

#include "peakdraw/wave_view.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"

#include <cmath>

#include "config/ui_configuration.h"
#include "lanes/region_view.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;
using SorrelWaveView::WaveView;

GhostRegion::GhostRegion (RegionView& rv, Container* parent, TimeAxisView& host, TimeAxisView& source, double x)
	: parent_rv (rv)
	, trackview (host)
	, source_trackview (source)
{
	_group = new Container (parent);
	_group->set_name ("ghost region");
	/* a ghost only shows: clicks on it are the host lane's own */
	_group->set_ignore_events (true);
	_group->set_position (Duple (x, 0));

	_base_rect = new Rectangle (_group, Rect (0, 1.0, 0, host.current_height ()));
	_base_rect->set_name ("ghost region rect");
	_base_rect->set_outline (false);
	_base_rect->set_ignore_events (true);
	if (!is_automation_ghost ()) {
		_base_rect->hide ();
	}
	// Virtual dispatch stops at this class during construction, so a subclass's waveforms need a
	// set_colors call once they are in place.
	GhostRegion::set_colors ();
	_group->raise_to_top ();
}

GhostRegion::~GhostRegion ()
{
	// The ghost leaves both lists before its canvas items go, so neither list can lead to a ghost
	// with deleted items.
	parent_rv.remove_ghost (this);
	trackview.erase_ghost (this);
	delete _base_rect;
	_base_rect = 0;
	delete _group;
	_group = 0;
}

void
GhostRegion::set_duration (double w)
{
	_base_rect->set_x1 (w);
}

void
GhostRegion::set_height ()
{
	_base_rect->set_y1 (trackview.current_height ());
}

void
GhostRegion::set_colors ()
{
	if (is_automation_ghost ()) {
		_base_rect->set_fill_color (
			UIConfiguration::instance ().color_mod ("ghost track base", "ghost track base"));
	}
}

bool
GhostRegion::is_automation_ghost () const
{
	/* automation lanes are the only child lanes */
	return trackview.get_parent () != 0;
}

uint32_t
GhostRegion::source_track_color (unsigned char alpha) const
{
	Gdk::Color const c = source_trackview.color ();
	// Gdk colours have 16 bits a channel and the shift keeps the high byte: red 0xffff, green
	// 0x8000, blue 0 and alpha 200 give 0xff8000c8.
	return ((uint32_t) (c.get_red () >> 8) << 24) | ((uint32_t) (c.get_green () >> 8) << 16) |
	       ((uint32_t) (c.get_blue () >> 8) << 8) | alpha;
}

AudioGhostRegion::AudioGhostRegion (RegionView& rv, TimeAxisView& host, TimeAxisView& source, double x)
	: GhostRegion (rv, host.ghost_group (), host, source, x)
{
}

void
AudioGhostRegion::set_samples_per_pixel (double spp)
{
	for (WaveView* w : wave_views) {
		w->set_samples_per_pixel (spp);
	}
}

void
AudioGhostRegion::set_height ()
{
	GhostRegion::set_height ();
	if (wave_views.empty ()) {
		return;
	}
	/* the channels share the host lane's height from the top */
	const double ht = trackview.current_height () / (double) wave_views.size ();
	// Two channels in a lane 60 high get 30 each, at y 0 and y 30.
	for (size_t n = 0; n < wave_views.size (); ++n) {
		wave_views[n]->set_height (ht);
		wave_views[n]->set_y_position (n * ht);
	}
}

void
AudioGhostRegion::set_colors ()
{
	GhostRegion::set_colors ();
	UIConfiguration& c (UIConfiguration::instance ());
	const uint32_t fill = is_automation_ghost () ? c.color ("ghost track wave fill") : source_track_color (200);
	for (WaveView* w : wave_views) {
		w->set_outline_color (c.color ("ghost track wave"));
		w->set_fill_color (fill);
		w->set_clip_color (c.color ("ghost track wave clip"));
		w->set_zero_color (c.color ("ghost track zero line"));
	}
}
