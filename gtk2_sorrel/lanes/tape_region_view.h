/* TapeAudioRegionView: the view of an audio region on a tape-mode track:
 * its frame, name highlight and name always shown, its waveforms made at
 * once without waiting for peaks, and every source's peaks-ready signal
 * followed for the whole life of the view. GUI thread only. */
#pragma once

#include "lanes/audio_region_view.h"

class TapeAudioRegionView : public AudioRegionView
{
public:
	TapeAudioRegionView (SorrelCanvas::Container* parent, RouteTimeAxisView& lane,
			     boost::shared_ptr<SORREL::AudioRegion>, double samples_per_pixel, uint32_t base_color);
	~TapeAudioRegionView () override;

	/* the argument is ignored: a tape view never waits for peaks */
	void init (bool wait_for_data) override;

	/* a source announced new peaks for channel (a take went over the
	 * tape): its waveform is drawn again */
	void update (uint32_t channel);

	/* the visibility the constructor gives for a region at a position */
	static TimeAxisViewItem::Visibility visibility_for (SORREL::samplepos_t position);
};
