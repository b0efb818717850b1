/*
 * Makes and keeps the views of a track's or bus's audio regions and shows a take while it is being
 * recorded. Regions pass through add_region_view_internal, which has create_region_view build a
 * view to suit the track mode, lists it and ties its removal to the region's DropReferences.
 * During recording, setup_rec_box opens a box for a pass and may add a one-sample placeholder
 * region. Reports from the write sources reach rec_peak_range_ready in the GUI thread, and once
 * every channel has reported, update_rec_regions lengthens the placeholder. Box n and placeholder
 * n belong to the same pass.
 */
#include "lanes/audio_streamview.h"

#include <cmath>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"
#include "lanes/point_selection.h"
#include "lanes/public_editor.h"
#include "lanes/region_gain_line.h"
#include "lanes/tape_region_view.h"

AudioStreamView::AudioStreamView (AudioTimeAxisView& tv)
	: StreamView (tv)
	, amplitude_above_axis (1.0)
{
	color_handler ();
}

AudioStreamView::~AudioStreamView () {}

RegionView*
AudioStreamView::create_region_view (boost::shared_ptr<SORREL::Region> r, bool wait_for_data, bool recording)
{
	boost::shared_ptr<SORREL::AudioRegion> region = boost::dynamic_pointer_cast<SORREL::AudioRegion> (r);
	if (!region) {
		return 0;
	}

	AudioRegionView* rv = 0;
	boost::shared_ptr<SORREL::AudioTrack> at =
		boost::dynamic_pointer_cast<SORREL::AudioTrack> (_trackview.track ());
	switch (at ? at->mode () : SORREL::Normal) {
	case SORREL::Normal:
	case SORREL::NonLayered:
		if (recording) {
			rv = new AudioRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color,
						  true, TimeAxisViewItem::Visibility (0x71));
		} else {
			rv = new AudioRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color);
		}
		break;
	case SORREL::Destructive:
		rv = new TapeAudioRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color);
		break;
	default:
		Kiln::fatal << string_compose (_ ("programming error: %1"),
					       "illegal track mode in ::create_region_view()")
			    << endmsg;
		abort (); /*NOTREACHED*/
	}

	// init comes first; the stored scale then reaches waveforms it has already made and is kept in
	// the view for those made when their peaks arrive.
	rv->init (wait_for_data);
	rv->set_amplitude_above_axis (amplitude_above_axis);
	rv->set_height (child_height ());

	/* a recording's placeholder starts one sample long: not to be grabbed */
	if (region->length () == 1) {
		rv->set_sensitive (false);
	}
	return rv;
}

RegionView*
AudioStreamView::add_region_view_internal (boost::shared_ptr<SORREL::Region> r, bool wait_for_data, bool recording)
{
	RegionView* rv = create_region_view (r, wait_for_data, recording);
	if (!rv) {
		return 0;
	}
	_region_views.push_front (rv);

	// Held weakly, because a strong pointer captured in the region's own signal would keep the
	// region alive.
	boost::weak_ptr<SORREL::Region> wr (r);
	r->DropReferences.connect (
		*this, invalidator (*this), [this, wr] () { remove_region_view (wr); }, Guikit::UI::instance ());

	ViewAdded (rv); /* EMIT SIGNAL */
	return rv;
}

void
AudioStreamView::redisplay_track ()
{
	for (RegionView* rv : _region_views) {
		// Every old view is marked invalid and stops drawing before the playlist's regions are
		// added again; layer_regions runs last, over the finished set.
		rv->set_valid (false);
		rv->enable_display (false);
	}
	if (boost::shared_ptr<SORREL::Track> tr = _trackview.track ()) {
		if (boost::shared_ptr<SORREL::Playlist> pl = tr->playlist ()) {
			pl->foreach_region ([this] (boost::shared_ptr<SORREL::Region> r) { add_region_view (r); });
		}
	}
	layer_regions ();
}

void
AudioStreamView::color_handler ()
{
	UIConfiguration& c (UIConfiguration::instance ());
	if (_trackview.is_track ()) {
		canvas_rect->set_fill_color (c.color_mod ("audio track base", "audio track base"));
	} else {
		canvas_rect->set_fill_color (c.color_mod ("audio bus base", "audio bus base"));
	}
}

int
AudioStreamView::set_amplitude_above_axis (double a)
{
	// Written as a negation so that NaN is refused along with values below 1.0; a refusal leaves
	// the scale as it was.
	if (!(a >= 1.0)) {
		return -1;
	}
	amplitude_above_axis = a;
	for (RegionView* rv : _region_views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			arv->set_amplitude_above_axis (a);
		}
	}
	return 0;
}

std::pair<std::list<AudioRegionView*>, std::list<AudioRegionView*>>
AudioStreamView::hide_xfades_with (boost::shared_ptr<SORREL::AudioRegion> ar)
{
	std::pair<std::list<AudioRegionView*>, std::list<AudioRegionView*>> shown;
	if (!ar) {
		return shown;
	}
	/* both extents run to their last sample; touching at one sample overlaps */
	SORREL::samplepos_t const first = ar->position ();
	// A region at 100 that is 50 long ends at 149: one starting at 149 overlaps it, one starting
	// at 150 does not.
	SORREL::samplepos_t const last = ar->position () + ar->length () - 1;
	for (RegionView* rv : _region_views) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (!arv) {
			continue;
		}
		boost::shared_ptr<SORREL::Region> r = arv->region ();
		SORREL::samplepos_t const rfirst = r->position ();
		SORREL::samplepos_t const rlast = r->position () + r->length () - 1;
		// The first two tests weed out regions of zero length, whose last sample falls before
		// their first.
		if (last < first || rlast < rfirst || rlast < first || rfirst > last) {
			continue;
		}
		// What is showing must be noted before hide_xfades puts it out of sight. A view with both
		// crossfades showing goes in both lists, so the caller can tell exactly what was hidden.
		if (arv->start_xfade_shown ()) {
			shown.first.push_back (arv);
		}
		if (arv->end_xfade_shown ()) {
			shown.second.push_back (arv);
		}
		arv->hide_xfades ();
	}
	return shown;
}

void
AudioStreamView::set_selected_points (PointSelection& points)
{
	for (RegionView* rv : _region_views) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (arv && arv->get_gain_line ()) {
			arv->get_gain_line ()->set_selected_points (points);
		}
	}
}

void
AudioStreamView::show_all_fades ()
{
	for (RegionView* rv : _region_views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			arv->set_fade_visibility (true);
			/* what is too short to draw stays hidden */
			arv->reset_fade_shapes ();
		}
	}
}

void
AudioStreamView::hide_all_fades ()
{
	for (RegionView* rv : _region_views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			arv->set_fade_visibility (false);
		}
	}
}

/* The recording display of a take: a box per pass while the transport
 * rolls and, for a pass that began with "show-waveforms-while-recording"
 * on, a placeholder region over the track's write sources that grows
 * with their peaks; all gone when the transport stops. */
void
AudioStreamView::setup_rec_box ()
{
	SORREL::Session* s = _trackview.editor.session ();
	if (!s || !_trackview.is_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Track> t = _trackview.track ();
	bool const armed = t->rec_enable_control ()->get_value () != 0;
	if (!s->transport ().transport_stopped ()) {
		if (!_rec_box_active && s->record ().record_status () == SORREL::SessionRecord::Recording && armed) {
			boost::shared_ptr<SORREL::AudioTrack> at = boost::dynamic_pointer_cast<SORREL::AudioTrack> (t);
			// Equal list sizes keep placeholder n beside box n, the pairing update_rec_regions
			// indexes by. If an earlier pass of this roll got a box but no placeholder, later
			// passes get none either.
			if (at && at->mode () == SORREL::Normal &&
			    UIConfiguration::instance ().get_show_waveforms_while_recording () &&
			    rec_region_list.size () == _rec_boxes.size ()) {
				// The previous pass's handlers go first, or a source used again would report
				// through two of them.
				rec_peak_connections.drop_connections ();
				SORREL::Region::SourceList sources;
				for (uint32_t n = 0; n < at->n_channels (); ++n) {
					boost::shared_ptr<SORREL::WriteSource> w = at->write_source (n);
					if (!w) {
						continue;
					}
					sources.push_back (w);
					boost::weak_ptr<SORREL::Source> ws (w);
					w->PeakRangeReady.connect (
						rec_peak_connections, invalidator (*this),
						[this, ws] (SORREL::samplepos_t start, SORREL::samplecnt_t cnt) {
							rec_peak_range_ready (start, cnt, ws);
						},
						Guikit::UI::instance ());
				}
				/* a later pass of the roll goes on in the same files */
				SORREL::samplepos_t start = 0;
				if (!rec_region_list.empty ()) {
					// Passes lie end to end in the files: if the last one began at 0 and captured
					// 48000 samples, this one starts at 48000.
					start = rec_region_list.back ().first->start () +
						t->get_captured_samples ((uint32_t) rec_region_list.size () - 1);
				}
				boost::shared_ptr<SORREL::Region> r;
				if (!sources.empty ()) {
					// Length 1 marks a placeholder that has no view yet; update_rec_regions tests
					// for it.
					r = SORREL::RegionFactory::create (sources, start, 1, std::string ());
				}
				if (boost::dynamic_pointer_cast<SORREL::AudioRegion> (r)) {
					r->set_position (s->transport ().transport_sample ());
					rec_region_list.push_back (std::make_pair (r, (RegionView*) 0));
				}
			}
			/* a tape track's box shows from the first moment */
			create_rec_box (t->current_capture_start (), t->mode () == SORREL::Destructive ? 2.0 : 0.0);
		} else if (_rec_box_active &&
			   (s->record ().record_status () != SORREL::SessionRecord::Recording || !armed)) {
			// The pass is over but the transport still rolls: updating stops while the box and
			// placeholder stay, and recording again while armed opens another pass.
			rec_timer_connection.disconnect ();
			_rec_box_active = false;
			rec_box_updating = false;
		}
		return;
	}
	if (_rec_boxes.empty () && rec_region_list.empty ()) {
		return;
	}
	rec_timer_connection.disconnect ();
	rec_peak_connections.drop_connections ();
	rec_box_updating = false;
	_rec_box_active = false;
	pending_peak_sources.clear ();
	/* each placeholder's view goes with it */
	for (auto const& p : rec_region_list) {
		p.first->drop_references ();
	}
	// The view pointers are merely forgotten here; the views themselves are dealt with by
	// remove_region_view through DropReferences.
	rec_region_list.clear ();
	for (RecBoxInfo& b : _rec_boxes) {
		delete b.rectangle;
	}
	_rec_boxes.clear ();
}

void
AudioStreamView::rec_peak_range_ready (SORREL::samplepos_t start, SORREL::samplecnt_t count,
				       boost::weak_ptr<SORREL::Source> source)
{
	// pending_peak_sources and last_rec_peak_sample are used without a lock, so a call from
	// another thread is treated as fatal.
	if (!Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << "AudioStreamView: a recorded peak range outside the GUI thread" << endmsg;
		abort (); /*NOTREACHED*/
	}
	if (!source.lock ()) {
		return;
	}
	SORREL::samplepos_t const end = start + count;
	// The first report of a round sets the mark and later ones can only raise it: ends of 4096 and
	// then 2048 leave 4096.
	if (pending_peak_sources.empty () || end > last_rec_peak_sample) {
		last_rec_peak_sample = end;
	}
	// A map keyed by source counts a channel once even if it reports several times in a round.
	pending_peak_sources[source] = true;
	/* once every channel has told of its peaks */
	if (_trackview.is_track () && pending_peak_sources.size () == _trackview.track ()->n_channels ()) {
		update_rec_regions (start, count);
		pending_peak_sources.clear ();
	}
}

void
AudioStreamView::update_rec_regions (SORREL::samplepos_t start, SORREL::samplecnt_t count)
{
	if (!UIConfiguration::instance ().get_show_waveforms_while_recording () || !_trackview.is_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Track> t = _trackview.track ();
	uint32_t n = 0;
	for (auto i = rec_region_list.begin (); i != rec_region_list.end (); ++i, ++n) {
		if (n >= _rec_boxes.size () || !_rec_boxes[n].rectangle->visible ()) {
			/* that pass is done */
			continue;
		}
		boost::shared_ptr<SORREL::AudioRegion> region =
			boost::dynamic_pointer_cast<SORREL::AudioRegion> (i->first);
		if (!region || std::next (i) != rec_region_list.end () || !_rec_box_active) {
			continue;
		}
		SORREL::samplecnt_t const was = region->length ();
		if (last_rec_peak_sample > region->start ()) {
			// Peak positions count from the start of the file, so the region's own offset comes
			// off: a mark of 52096 with a start of 48000 gives a length of 4096.
			SORREL::samplecnt_t const len = last_rec_peak_sample - region->start ();
			if (len == was) {
				continue;
			}
			// Suspended so that position and length are announced together rather than as two
			// changes.
			region->suspend_property_changes ();
			region->set_position (t->get_capture_start_sample (n));
			region->set_length (len);
			region->resume_property_changes ();
			if (was == 1) {
				// The view is added only after the length has moved off 1; otherwise
				// create_region_view would make it insensitive. Peaks have already been reported,
				// so it does not wait for data.
				i->second = add_region_view_internal (region, false, true);
				setup_new_rec_layer_time (region);
			}
			// Turns the end of the reported range from a file position into a timeline position: a
			// region at 100000 with start 48000 and a range ending at 52096 gives 104096.
			check_record_layers (region, region->position () - region->start () + start + count);
			_rec_boxes[n].rectangle->set_x1 (
				_trackview.editor.sample_to_pixel (region->position () + region->length ()));
		} else {
			SORREL::samplecnt_t const got = t->get_captured_samples (n);
			if (got == was || region->source_length (0) < region->start () + got) {
				continue;
			}
			region->suspend_property_changes ();
			region->set_position (t->get_capture_start_sample (n));
			region->set_length (got);
			region->resume_property_changes ();
			if (was == 1) {
				i->second = add_region_view_internal (region, false, true);
			}
			/* that pass is complete */
			_rec_boxes[n].rectangle->hide ();
		}
	}
}
