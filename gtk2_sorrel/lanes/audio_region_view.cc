/*
 * Builds the view of an audio region and keeps it in step with its region, the theme and the
 * editor. init makes the canvas items and then runs the change handlers once, so that they start
 * from the region's present state. After that region_changed hands property changes to their
 * handlers, while set_height, set_samples_per_pixel and reset_width_dependent_items redo the
 * layout, calling the base class before the steps that read what it stores. Some items can be
 * missing, so the layout code tests for null.
 */
#include "lanes/audio_region_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"
#include "sorrel/session.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/region_gain_line.h"
#include "lanes/route_time_axis.h"

using namespace SorrelCanvas;

AudioRegionView::AudioRegionView (Container* parent, RouteTimeAxisView& lane, boost::shared_ptr<SORREL::AudioRegion> r,
				  double spp, uint32_t base_color)
	: RegionView (parent, lane, r, spp, base_color)
	, pending_peak_rect (0)
	, amplitude_above_axis (1.0)
{
	construct ();
}

AudioRegionView::AudioRegionView (Container* parent, RouteTimeAxisView& lane, boost::shared_ptr<SORREL::AudioRegion> r,
				  double spp, uint32_t base_color, bool recording, TimeAxisViewItem::Visibility vis)
	: RegionView (parent, lane, r, spp, base_color, recording, vis)
	, pending_peak_rect (0)
	, amplitude_above_axis (1.0)
{
	construct ();
}

AudioRegionView::AudioRegionView (AudioRegionView const& other, boost::shared_ptr<SORREL::AudioRegion> r)
	: sigc::trackable (other)
	, RegionView (other, r)
	, pending_peak_rect (0)
	, amplitude_above_axis (other.amplitude_above_axis)
{
	init (true);
	/* init starts from the default scale; a copy keeps the other's */
	set_amplitude_above_axis (other.amplitude_above_axis);
	construct ();
}

void
AudioRegionView::construct ()
{
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &AudioRegionView::parameter_changed));
	trackview.editor.MouseModeSwitched.connect (
		*this, invalidator (*this), [this] () { update_envelope_visibility (); }, Guikit::UI::instance ());
}

AudioRegionView::~AudioRegionView ()
{
	// Set before the signal goes out, so that whatever the listeners trigger in the view can tell
	// it is being destroyed.
	in_destructor = true;
	RegionViewGoingAway (this); /* EMIT SIGNAL */
	// The peak thread can reach the view through these connections, so they go while the members
	// its handler uses still exist.
	drop_peaks_ready_connections ();
	drop_feature_lines ();
	gain_line.reset ();
}

void
AudioRegionView::init (bool wait_for_data)
{
	make_pending_peak_pattern ();
	pending_peak_rect = new Rectangle (group, Rect (0, 0, _width, _height));
	pending_peak_rect->set_name (string_compose ("pending peak rectangle for %1", _region->name ()));
	pending_peak_rect->set_outline_color (Guikit::rgba_to_color (0, 0, 0, 0));
	pending_peak_rect->set_pattern (pending_peak_pattern);
	pending_peak_rect->set_data ("regionview", this);
	pending_peak_rect->hide ();

	RegionView::init (wait_for_data);
	amplitude_above_axis = 1.0;
	create_waves ();

	// A region being recorded gets no fade handles; the pointers stay null, and
	// reset_fade_in_shape_width and its fade-out twin then return before they draw a crossfade.
	if (!_recregion) {
		create_fade_handles ();
	}
	setup_fade_handle_positions ();
	if (!show_region_fades ()) {
		set_fade_visibility (false);
	}
	create_gain_line ();

	// Nothing has changed yet, but running the handlers once brings the new items to the region's
	// mute state, bounds, envelope and fades without a second copy of that code.
	region_muted ();
	region_sync_changed ();
	region_resized (SORREL::bounds_change);
	envelope_active_changed ();
	fade_in_active_changed ();
	fade_out_active_changed ();
	reset_width_dependent_items (_pixel_width);

	set_colors ();
	setup_waveform_visibility ();
	connect_fade_handles ();
}

boost::shared_ptr<SORREL::AudioRegion>
AudioRegionView::audio_region () const
{
	return boost::dynamic_pointer_cast<SORREL::AudioRegion> (_region);
}

void
AudioRegionView::parameter_changed (std::string const& key)
{
	if (key == "show-waveforms") {
		setup_waveform_visibility ();
	} else if (key == "show-region-gain") {
		update_envelope_visibility ();
	}
}

void
AudioRegionView::set_colors ()
{
	RegionView::set_colors ();
	set_gain_line_color ();
	set_waveform_colors ();
	set_xfade_colors ();
}

void
AudioRegionView::set_frame_color ()
{
	if (!frame) {
		return;
	}
	TimeAxisViewItem::set_frame_color ();
	set_waveform_colors ();
}

void
AudioRegionView::region_muted ()
{
	RegionView::region_muted ();
	set_waveform_colors ();
}

void
AudioRegionView::color_handler ()
{
	set_colors ();
	envelope_active_changed ();
}

// Example: a muted region Kick at another sample rate with gain 0.5 starts as !Kick, loses the
// mark, becomes *Kick, then !*Kick, and ends as !*Kick (-6.0dB). A gain of exactly 1 adds no
// suffix.
void
AudioRegionView::region_renamed ()
{
	std::string str = RegionView::make_name ();
	boost::shared_ptr<SORREL::AudioRegion> ar = audio_region ();
	/* the mute mark leads, ahead of the rate mark: take the generic one
	 * off so it is not there twice */
	if (_region->muted () && !str.empty () && str[0] == '!') {
		str.erase (0, 1);
	}
	if (ar && ar->speed_mismatch ((float) _region->session ().sample_rate ())) {
		str = std::string ("*") + str;
	}
	if (_region->muted ()) {
		str = std::string ("!") + str;
	}
	if (ar) {
		float const g = ar->scale_amplitude ();
		if (g != 1.0f) {
			char buf[32];
			snprintf (buf, sizeof (buf), " (%.1fdB)", SORREL::accurate_coefficient_to_dB (g));
			str += buf;
		}
	}
	set_item_name (str, this);
	set_name_text (str);
}

void
AudioRegionView::region_scale_amplitude_changed ()
{
	waves_gain_changed ();
	region_renamed ();
}

void
AudioRegionView::region_changed (Kiln::PropertyChange const& what)
{
	// Canvas items are altered below without a lock, so a call from another thread is treated as
	// fatal.
	if (!Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << "AudioRegionView: a region change outside the GUI thread" << endmsg;
		abort (); /*NOTREACHED*/
	}
	RegionView::region_changed (what);
	if (what.contains (SORREL::Properties::scale_amplitude)) {
		region_scale_amplitude_changed ();
	}
	if (what.contains (SORREL::Properties::fade_in)) {
		reset_fade_in_shape ();
	}
	if (what.contains (SORREL::Properties::fade_out)) {
		reset_fade_out_shape ();
	}
	if (what.contains (SORREL::Properties::fade_in_active)) {
		fade_in_active_changed ();
	}
	if (what.contains (SORREL::Properties::fade_out_active)) {
		fade_out_active_changed ();
	}
	if (what.contains (SORREL::Properties::envelope_active)) {
		envelope_active_changed ();
	}
	if (what.contains (SORREL::Properties::valid_transients)) {
		transients_changed ();
	}
}

void
AudioRegionView::region_resized (Kiln::PropertyChange const& what)
{
	RegionView::region_resized (what);
	Kiln::PropertyChange s_and_l;
	s_and_l.add (SORREL::Properties::start);
	s_and_l.add (SORREL::Properties::length);
	// A change of position alone does not pass this test, so a plain move leaves the waveforms and
	// the lines' visibility as they are.
	if (what.contains (s_and_l)) {
		waves_region_resized ();
		feature_lines_bounds_changed ();
	}
}

// With a gap of 1 and a UI scale of 1.5 the gap becomes 2 pixels, so a lane height of 60 gives a
// region height of 58. The result is never below 3, and a scale of zero leaves the gap unscaled.
void
AudioRegionView::set_height (double h)
{
	UIConfiguration& c (UIConfiguration::instance ());
	double gap = c.get_vertical_region_gap ();
	float const scale = c.get_ui_scale ();
	if (gap != 0 && scale > 0) {
		gap = std::ceil ((float) gap * scale);
	}
	double const height = std::max (3.0, h - gap);
	if (height == _height) {
		return;
	}

	// The base stores the new _height, which the fade, feature line and handle steps below read.
	RegionView::set_height (height);
	if (pending_peak_rect) {
		pending_peak_rect->set_y1 (height);
	}
	set_wave_heights (height);
	if (!fade_in_drag_active) {
		reset_fade_in_shape ();
	}
	if (!fade_out_drag_active) {
		reset_fade_out_shape ();
	}
	gain_line_height_changed (height);
	feature_lines_height_changed ();
	if (name_text) {
		// The gain line step can raise the line to the top, so the name is put back above it
		// afterwards.
		name_text->raise_to_top ();
	}
	setup_fade_handle_positions ();
}

void
AudioRegionView::set_samples_per_pixel (double spp)
{
	RegionView::set_samples_per_pixel (spp);
	/* hidden waveforms keep their zoom until they are shown */
	if (UIConfiguration::instance ().get_show_waveforms ()) {
		set_waves_samples_per_pixel (spp);
	}
	if (gain_line) {
		gain_line->reset ();
	}
	reset_fade_shapes ();
}

void
AudioRegionView::reset_width_dependent_items (double w)
{
	if (w == _width) {
		return;
	}
	RegionView::reset_width_dependent_items (w);
	if (pending_peak_rect) {
		pending_peak_rect->set_x1 (w);
	}
	fades_width_changed (w);
	feature_lines_width_changed ();
}

void
AudioRegionView::drag_start ()
{
	TimeAxisViewItem::drag_start ();
}

void
AudioRegionView::drag_end ()
{
	TimeAxisViewItem::drag_end ();
	// A visible fade-in handle means entered () has run and its items are up; running it again
	// sets the trim handles by the region's state after the drag.
	if (fade_in_handle && fade_in_handle->visible ()) {
		entered ();
	}
}

void
AudioRegionView::thaw_after_trim ()
{
	RegionView::thaw_after_trim ();
	// Undoes temporarily_hide_envelope, going by the mouse mode in force now rather than by what
	// showed before the trim.
	update_envelope_visibility ();
	drag_end ();
}
