/* The waveforms of an audio region view and of its ghosts. Until the
 * waveform item is here a view shows its frame and name only, and these
 * keep the places where the view's layout, colours and region changes
 * reach the waveforms. */
#include "lanes/audio_region_view.h"

#include "lanes/ghostregion.h"
#include "lanes/time_axis_view.h"

void
AudioRegionView::create_waves ()
{
}

void
AudioRegionView::set_waveform_colors ()
{
}

void
AudioRegionView::setup_waveform_visibility ()
{
}

void
AudioRegionView::set_wave_heights (double)
{
}

void
AudioRegionView::set_waves_samples_per_pixel (double)
{
}

void
AudioRegionView::waves_gain_changed ()
{
}

void
AudioRegionView::waves_region_resized ()
{
}

void
AudioRegionView::set_amplitude_above_axis (double a)
{
	amplitude_above_axis = a;
}

GhostRegion*
AudioRegionView::add_ghost (TimeAxisView& tv)
{
	AudioGhostRegion* ghost = new AudioGhostRegion (*this, tv, trackview, get_position () / samples_per_pixel);
	ghost->set_height ();
	ghost->set_duration (_region->length () / samples_per_pixel);
	ghost->set_colors ();
	ghosts.push_back (ghost);
	return ghost;
}
