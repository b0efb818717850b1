/* The waveforms of an audio region view and of its ghosts: one waveform
 * item per channel shown, built at once or when the source's peaks are
 * ready (the hatched rectangle shows meanwhile), coloured by the view's
 * state, laid out by its height. */
#include "lanes/audio_region_view.h"

#include <cmath>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"

#include "peakdraw/wave_view.h"
#include "sorrel/audio_region.h"
#include "sorrel/session.h"
#include "sorrel/source.h"
#include "sorrel/track.h"
#include "tableau/rectangle.h"

#include "config/application_hooks.h"
#include "config/ui_configuration.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/ghostregion.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/time_axis_view.h"

using SorrelWaveView::WaveView;

Cairo::RefPtr<Cairo::Pattern> AudioRegionView::pending_peak_pattern;

void
AudioRegionView::make_pending_peak_pattern ()
{
	// The pattern is static and shared between views, so only the first call builds it.
	if (pending_peak_pattern) {
		return;
	}
	/* a checkerboard of 4 x 4 squares of black at two strengths */
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 8, 8);
	// Cairo wants pending drawing flushed before the pixels are touched directly, and mark_dirty
	// afterwards so that it picks up the change.
	s->flush ();
	unsigned char* data = s->get_data ();
	for (int y = 0; y < 8; ++y) {
		uint32_t* row = (uint32_t*) (data + y * s->get_stride ());
		for (int x = 0; x < 8; ++x) {
			// Equal tests mean the top left or bottom right square: x=1, y=1 gives true == true
			// and the weaker alpha 0x40, while x=5, y=1 gives false == true and 0xA0. Black is
			// zero in each colour channel, so premultiplying changes nothing.
			row[x] = ((x < 4) == (y < 4)) ? 0x40000000 : 0xA0000000;
		}
	}
	s->mark_dirty ();
	Cairo::RefPtr<Cairo::SurfacePattern> p = Cairo::SurfacePattern::create (s);
	p->set_extend (Cairo::EXTEND_REPEAT);
	pending_peak_pattern = p;
}

void
AudioRegionView::create_waves ()
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&trackview);
	// A bus has no track and so gets no waveforms here; add_ghost, by contrast, falls back on the
	// route's channel count.
	if (!rtv || !rtv->track ()) {
		return;
	}
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	const uint32_t nchans = rtv->track ()->n_channels ();
	// One slot per track channel. Null means that the channel's waveform has not been made yet,
	// which is how create_one_wave tells whether the set is complete.
	pending_waves.insert (pending_waves.end (), nchans, (WaveView*) 0);
	// The slots hold owned raw pointers, so the old ones are deleted before assign overwrites
	// them.
	drop_peaks_ready_connections ();
	peaks_ready_connections.assign (nchans, (Kiln::ScopedConnection*) 0);

	// The smaller of the two channel counts wins: a stereo region on a mono track gets one
	// waveform, a mono region on a stereo track leaves the second slot null.
	for (uint32_t n = 0; n < nchans && ar && n < ar->n_channels (); ++n) {
		if (wait_for_data) {
			// The address of slot n is passed to receive the connection, which create_one_wave
			// deletes after the waveform exists. A source that is missing or not ready leaves the
			// hatched rectangle showing.
			boost::shared_ptr<SORREL::AudioSource> src = ar->audio_source (n);
			if (src &&
			    src->peaks_ready ([this, n] () { peaks_ready_handler (n); }, &peaks_ready_connections[n],
					      Guikit::UI::instance (), invalidator (*this))) {
				create_one_wave (n, true);
			} else if (pending_peak_rect) {
				pending_peak_rect->show ();
			}
		} else {
			create_one_wave (n, true);
		}
	}
}

void
AudioRegionView::peaks_ready_handler (uint32_t which)
{
	/* the peak thread: the waveform is made in the GUI thread, unless the
	 * view has gone by then */
	Guikit::UI::instance ()->call_slot (invalidator (*this), [this, which] () { create_one_wave (which, false); });
}

double
AudioRegionView::wave_height (double height, uint32_t n) const
{
	// The name strip is taken off before the split, and only at or above the threshold height. n
	// must not be zero; set_wave_heights returns early in that case.
	if (UIConfiguration::instance ().get_show_name_highlight () && height >= NAME_HIGHLIGHT_THRESH) {
		return (height - NAME_HIGHLIGHT_SIZE) / n;
	}
	return height / n;
}

void
AudioRegionView::create_one_wave (uint32_t which, bool /*direct*/)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&trackview);
	// This may run late, through call_slot, so the session and the track are checked again before
	// anything is built.
	if (!trackview.session () || trackview.session ()->deletion_in_progress () || !rtv || !rtv->track ()) {
		return;
	}
	UIConfiguration& c (UIConfiguration::instance ());
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	const uint32_t nchans = rtv->track ()->n_channels ();
	const uint32_t nwaves = std::min (ar->n_channels (), nchans);
	const double ht = wave_height (_height, nchans);

	WaveView* wave = new WaveView (group, ar);
	wave->set_name (string_compose ("wave view for chn %1 of %2", which, get_item_name ()));
	wave->set_channel ((int) which);
	wave->set_y_position (which * ht);
	wave->set_height (ht);
	wave->set_samples_per_pixel (samples_per_pixel);
	wave->set_show_zero_line (true);
	WaveView::set_clip_level (c.get_waveform_clip_level ());
	wave->set_start_shift (1.0);
	PublicEditor& ed (trackview.editor);
	wave->Event.connect ([&ed, wave, this] (GdkEvent* ev) {
		return ed.canvas_events ().canvas_wave_view_event (ev, wave, this);
	});
	wave->set_amplitude_above_axis (amplitude_above_axis);
	wave->set_shape (c.get_waveform_shape () == SORREL::Rectified ? WaveView::Rectified : WaveView::Normal);
	wave->set_logscaled (c.get_waveform_scale () == SORREL::Logarithmic);
	std::vector<WaveView*> one (1, wave);
	set_some_waveform_colors (one);
	if (!c.get_show_waveforms ()) {
		wave->hide ();
	}
	if (which < nchans) {
		/* a second notification may come after the adoption emptied the
		 * list: the item waits there again, replacing one made before */
		if (pending_waves.size () < nchans) {
			pending_waves.resize (nchans, (WaveView*) 0);
		}
		delete pending_waves[which];
		pending_waves[which] = wave;
	}

	uint32_t k = 0;
	// Counts the unbroken run of filled slots from channel 0. If channel 1 of a stereo pair
	// arrives first, k stays 0 and the item waits; when channel 0 follows, k reaches 2 and both
	// are adopted together.
	while (k < nchans && k < pending_waves.size () && pending_waves[k]) {
		++k;
	}
	if (k == nwaves && waves.empty ()) {
		// Cuts off the null slots of track channels the region lacks (4 slots, 2 region channels:
		// the last 2 go), so the loops over waves need no null test.
		pending_waves.resize (nwaves, (WaveView*) 0);
		waves = pending_waves;
		// waves owns the items from here on. A pointer left in both lists would be deleted twice
		// by delete_waves.
		pending_waves.clear ();
		if (pending_peak_rect) {
			pending_peak_rect->hide ();
		}
		const std::string ld = trackview.gui_property ("layer-display");
		if (!ld.empty ()) {
			update_coverage_frame (ld == "Stacked" ? Stacked : Overlaid);
		}
	}
	if (which < peaks_ready_connections.size () && peaks_ready_connections[which]) {
		delete peaks_ready_connections[which];
		// Nulled so that drop_peaks_ready_connections does not delete it a second time.
		peaks_ready_connections[which] = 0;
	}
}

void
AudioRegionView::drop_peaks_ready_connections ()
{
	for (Kiln::ScopedConnection* c : peaks_ready_connections) {
		delete c;
	}
	peaks_ready_connections.clear ();
}

void
AudioRegionView::delete_waves ()
{
	drop_peaks_ready_connections ();
	for (WaveView* w : waves) {
		delete w;
	}
	/* a channel made while others were missing goes too */
	for (WaveView* w : pending_waves) {
		delete w;
	}
	waves.clear ();
	pending_waves.clear ();
	if (pending_peak_rect) {
		pending_peak_rect->show ();
	}
}

namespace {

uint32_t
with_alpha (uint32_t c, uint32_t a)
{
	// Colours are RGBA with alpha in the lowest byte: 0x11223344 with alpha 0xC0 becomes
	// 0x112233C0.
	return (c & ~0xffu) | (a & 0xff);
}

} // namespace

void
AudioRegionView::set_some_waveform_colors (std::vector<WaveView*>& list)
{
	UIConfiguration& c (UIConfiguration::instance ());
	const uint32_t clip = c.color ("clipped waveform");
	const uint32_t zero = c.color ("zero line");
	const uint32_t f = c.color ("waveform fill");
	uint32_t mixed = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		// Each byte, alpha included, is the mean of the configured fill and the view's fill_color:
		// 0xFF and 0x00 give 127.5, which rint takes to 128 under the default rounding.
		const double b = std::rint ((((f >> shift) & 0xff) + ((fill_color >> shift) & 0xff)) * 0.5);
		mixed |= ((uint32_t) b & 0xff) << shift;
	}
	uint32_t outline, fill;
	// The first state that applies decides, so a selected region looks selected even when it is
	// muted or being dragged.
	if (_selected) {
		outline = with_alpha (c.color ("selected waveform outline"), 0xC0);
		fill = with_alpha (c.color ("selected waveform fill"), 0xC0);
	} else if (_dragging) {
		outline = with_alpha (c.color ("waveform outline"), 0xC0);
		fill = with_alpha (f, 0xC0);
	} else if (_region->muted ()) {
		outline = with_alpha (f, 0x50);
		fill = with_alpha (f, 0x00);
	} else if (!_region->opaque ()) {
		outline = with_alpha (f, 0x46);
		fill = with_alpha (f, 0x46);
	} else {
		outline = mixed;
		fill = mixed;
	}
	// Recording comes last and overrides whichever colours were picked above.
	if (_recregion) {
		outline = c.color ("recording waveform outline");
		fill = c.color ("recording waveform fill");
	}
	for (WaveView* w : list) {
		w->set_fill_color (fill);
		w->set_outline_color (outline);
		w->set_clip_color (clip);
		w->set_zero_color (zero);
	}
}

void
AudioRegionView::set_waveform_colors ()
{
	set_some_waveform_colors (waves);
}

void
AudioRegionView::setup_waveform_visibility ()
{
	const bool show = UIConfiguration::instance ().get_show_waveforms ();
	for (WaveView* w : waves) {
		if (show) {
			w->show ();
		} else {
			w->hide ();
		}
	}
}

void
AudioRegionView::set_wave_heights (double height)
{
	const uint32_t n = waves.size ();
	if (!n) {
		return;
	}
	const double ht = wave_height (height, n);
	for (uint32_t i = 0; i < n; ++i) {
		waves[i]->set_height (ht);
		// Rounding down starts each waveform on a whole pixel: three in 50 pixels without a name
		// strip are 16.67 high and start at 0, 16 and 33.
		waves[i]->set_y_position (std::floor (i * ht));
	}
}

void
AudioRegionView::set_waves_samples_per_pixel (double spp)
{
	for (WaveView* w : waves) {
		w->set_samples_per_pixel (spp);
	}
}

void
AudioRegionView::waves_gain_changed ()
{
	for (WaveView* w : waves) {
		w->gain_changed ();
	}
}

void
AudioRegionView::waves_region_resized ()
{
	for (WaveView* w : waves) {
		w->region_resized ();
	}
	for (GhostRegion* g : ghosts) {
		if (AudioGhostRegion* ag = dynamic_cast<AudioGhostRegion*> (g)) {
			for (WaveView* w : ag->wave_views) {
				w->region_resized ();
			}
		}
	}
}

void
AudioRegionView::set_amplitude_above_axis (double a)
{
	/* kept for the waveforms still to come (peaks that arrive later) */
	amplitude_above_axis = a;
	for (WaveView* w : waves) {
		w->set_amplitude_above_axis (a);
	}
}

GhostRegion*
AudioRegionView::add_ghost (TimeAxisView& tv)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&trackview);
	if (!rtv) {
		return 0;
	}
	AudioGhostRegion* ghost = new AudioGhostRegion (*this, tv, trackview, get_position () / samples_per_pixel);
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	const uint32_t nchans = rtv->track () ? rtv->track ()->n_channels () : rtv->route ()->n_channels ();
	for (uint32_t n = 0; ar && n < nchans && n < ar->n_channels (); ++n) {
		WaveView* wave = new WaveView (ghost->group (), ar);
		wave->set_name (string_compose ("ghost wave for %1", get_item_name ()));
		// The ghost's waveforms take no events, unlike those of create_one_wave, which pass theirs
		// to the editor.
		wave->set_ignore_events (true);
		wave->set_channel ((int) n);
		wave->set_samples_per_pixel (samples_per_pixel);
		wave->set_amplitude_above_axis (amplitude_above_axis);
		ghost->wave_views.push_back (wave);
	}
	ghost->set_height ();
	ghost->set_duration (_region->length () / samples_per_pixel);
	ghost->set_colors ();
	ghosts.push_back (ghost);
	return ghost;
}
