/* AudioStreamView: the region container of an audio lane. The base
 * follows the playlist and lays the views out by layer; this class makes
 * an AudioRegionView for each audio region (newest first in the list),
 * drops a view when its region goes away, redisplays the whole playlist
 * when it is switched, colours the lane background by track or bus and
 * carries the waveform amplitude scale of its views. A take that the
 * engine puts on the playlist when recording stops arrives as any other
 * region the playlist gains.
 *
 * Owned by its route lane. GUI thread only; region signals from other
 * threads reach it through the GUI event loop. */
#pragma once

#include "lanes/streamview.h"

class AudioTimeAxisView;

class AudioStreamView : public StreamView
{
public:
	explicit AudioStreamView (AudioTimeAxisView&);
	~AudioStreamView () override;

	void redisplay_track () override;
	RegionView* create_region_view (boost::shared_ptr<SORREL::Region>, bool wait_for_data, bool recording) override;
	RegionView* add_region_view_internal (boost::shared_ptr<SORREL::Region>, bool wait_for_data,
					      bool recording = false) override;
	void color_handler () override;
	void setup_rec_box () override;

	/* 0, or -1 for a value below 1.0 (or not a number), which changes nothing */
	int set_amplitude_above_axis (double);
	double get_amplitude_above_axis () const { return amplitude_above_axis; }

private:
	double amplitude_above_axis;
};
