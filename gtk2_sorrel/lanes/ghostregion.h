/* GhostRegion: a lightweight copy of a region view drawn in another lane
 * (a track's automation lanes show its regions behind the lines): a group
 * at the region's x in the host lane with a background spanning the
 * region's width and the lane's height, shown and coloured only in
 * automation lanes. The region view owns it and passes zoom and length
 * changes on; the host lane lists it and passes height and colour changes
 * on; its destructor takes it out of both lists. The ghosts of MIDI region
 * views are the MIDI lanes' (midi/midi_ghost_region.h).
 *
 * GUI thread only. */
#pragma once

#include <vector>

#include <stdint.h>

#include <sigc++/trackable.h>

class RegionView;
class TimeAxisView;

namespace SorrelCanvas {
class Container;
class Item;
class Rectangle;
} // namespace SorrelCanvas

class GhostRegion : public sigc::trackable
{
public:
	GhostRegion (RegionView&, SorrelCanvas::Container* parent, TimeAxisView& host, TimeAxisView& source, double x);
	virtual ~GhostRegion ();

	virtual void set_samples_per_pixel (double) = 0;
	virtual void set_height ();
	virtual void set_colors ();

	void set_duration (double width);
	bool is_automation_ghost () const;
	/* the source lane's colour, 8 bits a channel, with that alpha */
	uint32_t source_track_color (unsigned char alpha = 0xff) const;

	RegionView& owner_view () const { return parent_rv; }
	TimeAxisView& host_lane () const { return trackview; }
	TimeAxisView& source_lane () const { return source_trackview; }
	SorrelCanvas::Container* group () const { return _group; }
	SorrelCanvas::Rectangle* base_rect () const { return _base_rect; }

protected:
	RegionView& parent_rv;
	TimeAxisView& trackview;
	TimeAxisView& source_trackview;
	SorrelCanvas::Container* _group;
	SorrelCanvas::Rectangle* _base_rect;
};

/* The ghost of an audio region view; its creator gives it the waveforms
 * of the view's channels. */
namespace SorrelWaveView {
class WaveView;
}

class AudioGhostRegion : public GhostRegion
{
public:
	AudioGhostRegion (RegionView&, TimeAxisView& host, TimeAxisView& source, double x);

	void set_samples_per_pixel (double) override;
	void set_height () override;
	void set_colors () override;

	/* one per channel, children of the ghost's group */
	std::vector<SorrelWaveView::WaveView*> wave_views;
};
