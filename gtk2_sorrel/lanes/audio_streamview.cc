#include "lanes/audio_streamview.h"

#include <cmath>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/track.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/public_editor.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"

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

	/* the engine's tracks have one mode, the normal one */
	AudioRegionView* rv;
	if (recording) {
		rv = new AudioRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color, true,
					  TimeAxisViewItem::Visibility (0x71));
	} else {
		rv = new AudioRegionView (_canvas_group, _trackview, region, _samples_per_pixel, region_color);
	}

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

/* The recording boxes of a take: one per pass while the transport rolls,
 * all gone when it stops. */
void
AudioStreamView::setup_rec_box ()
{
	SORREL::Session* s = _trackview.editor.session ();
	if (!s || !_trackview.is_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Track> t = _trackview.track ();
	bool const armed = t->rec_enable_control ()->get_value () != 0;
	if (!s->transport_stopped ()) {
		if (!_rec_box_active && s->record_status () == SORREL::Session::Recording && armed) {
			create_rec_box (t->current_capture_start (), 0.0);
		} else if (_rec_box_active && (s->record_status () != SORREL::Session::Recording || !armed)) {
			rec_timer_connection.disconnect ();
			_rec_box_active = false;
			rec_box_updating = false;
		}
		return;
	}
	if (_rec_boxes.empty () && recorded_regions.empty ()) {
		return;
	}
	rec_timer_connection.disconnect ();
	rec_box_updating = false;
	_rec_box_active = false;
	recorded_regions.clear ();
	for (RecBoxInfo& b : _rec_boxes) {
		delete b.rectangle;
	}
	_rec_boxes.clear ();
}
