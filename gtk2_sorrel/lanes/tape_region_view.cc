#include "lanes/tape_region_view.h"

#include "sorrel/audio_region.h"
#include "sorrel/source.h"

#include "guikit/gtk_ui.h"
#include "peakdraw/wave_view.h"

TimeAxisViewItem::Visibility
TapeAudioRegionView::visibility_for (SORREL::samplepos_t position)
{
	/* 0x10, 0x20 and 0x80 ride along in the item's visibility */
	return TimeAxisViewItem::Visibility (position != 0 ? 0xA7 : 0xB7);
}

TapeAudioRegionView::TapeAudioRegionView (SorrelCanvas::Container* parent, RouteTimeAxisView& lane,
					  boost::shared_ptr<SORREL::AudioRegion> r, double spp, uint32_t base_color)
	: AudioRegionView (parent, lane, r, spp, base_color, false, visibility_for (r->position ()))
{
}

TapeAudioRegionView::~TapeAudioRegionView () {}

void
TapeAudioRegionView::init (bool)
{
	AudioRegionView::init (false);
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	for (uint32_t n = 0; ar && n < ar->n_channels (); ++n) {
		boost::shared_ptr<SORREL::AudioSource> src = ar->audio_source (n);
		if (src) {
			/* owned by the item's connection list: they end with the view */
			src->PeaksReady.connect (
				*this, invalidator (*this), [this, n] () { update (n); }, Guikit::UI::instance ());
		}
	}
}

void
TapeAudioRegionView::update (uint32_t n)
{
	/* a take went over the tape: what is drawn of it is out of date */
	if (n < wave_views ().size () && wave_views ()[n]) {
		wave_views ()[n]->source_changed ();
	}
}
