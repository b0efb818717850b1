/* AudioStreamView: the region container of an audio lane. The base
 * follows the playlist and lays the views out by layer; this class makes
 * an AudioRegionView for each audio region (newest first in the list),
 * drops a view when its region goes away, redisplays the whole playlist
 * when it is switched, colours the lane background by track or bus and
 * carries the waveform amplitude scale of its views. While a take
 * records, a placeholder region over the track's write sources grows
 * with the peaks they report (a box marks each pass); the take that the
 * engine puts on the playlist when recording stops arrives as any other
 * region the playlist gains.
 *
 * Owned by its route lane. GUI thread only; region signals from other
 * threads reach it through the GUI event loop. */
#pragma once

#include <list>
#include <map>
#include <utility>

#include <boost/smart_ptr/owner_less.hpp>

#include "lanes/streamview.h"

class AudioRegionView;
class AudioTimeAxisView;
class PointSelection;

namespace SORREL {
class AudioRegion;
}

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
	/* one peak notice of one of the take's write sources (GUI thread) */
	void rec_peak_range_ready (SORREL::samplepos_t start, SORREL::samplecnt_t count,
				   boost::weak_ptr<SORREL::Source> source);
	/* the newest placeholder grown to what every channel has written */
	void update_rec_regions (SORREL::samplepos_t start, SORREL::samplecnt_t count);

	/* the fades of every audio region view of the lane, when the
	 * session's fade display is switched */
	void show_all_fades ();
	void hide_all_fades ();

	/* hides the crossfades of every view whose region overlaps the given
	 * one; the views whose start (first) and end (second) crossfade were
	 * shown */
	std::pair<std::list<AudioRegionView*>, std::list<AudioRegionView*>>
		hide_xfades_with (boost::shared_ptr<SORREL::AudioRegion>);

	/* the control-point selection, on the gain lines of the views */
	void set_selected_points (PointSelection&);

	/* 0, or -1 for a value below 1.0 (or not a number), which changes nothing */
	int set_amplitude_above_axis (double);
	double get_amplitude_above_axis () const { return amplitude_above_axis; }

private:
	double amplitude_above_axis;
	/* the write sources that told of new peaks since the last update */
	std::map<boost::weak_ptr<SORREL::Source>, bool, boost::owner_less<boost::weak_ptr<SORREL::Source>>>
		pending_peak_sources;
};
