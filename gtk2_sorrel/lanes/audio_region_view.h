/* AudioRegionView: the view of one audio region on an audio lane: the
 * region view's frame, name bar and sync mark, a name that carries the
 * region's state marks and its gain, the colours of the theme by state
 * (selected, muted, opaque, recording, dragged), and the layout of its
 * items when the height, the zoom or the width change. It follows the
 * region's property changes, delivered in the GUI thread.
 *
 * The waveforms (one per channel), the hatched rectangle shown while
 * peaks are missing and the ghosts' waveforms are the concern of
 * audio_region_view_waves.cc; the fade handles and crossfades of
 * audio_region_view_fades.cc; the gain envelope line and the transient
 * marks of audio_region_view_envelope.cc.
 *
 * Made by the lane's AudioStreamView, which calls init () at once. GUI
 * thread only. */
#pragma once

#include <list>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <cairomm/pattern.h>

#include "lanes/region_view.h"

class AudioRegionGainLine;
class RouteTimeAxisView;

namespace Kiln {
class ScopedConnection;
}

namespace SORREL {
class AudioRegion;
}

namespace SorrelWaveView {
class WaveView;
}

namespace SorrelCanvas {
class XFadeCurve;
class Line;
struct Duple;
} // namespace SorrelCanvas

class AudioRegionView : public RegionView
{
public:
	AudioRegionView (SorrelCanvas::Container* parent, RouteTimeAxisView& lane,
			 boost::shared_ptr<SORREL::AudioRegion>, double samples_per_pixel, uint32_t base_color);
	AudioRegionView (SorrelCanvas::Container* parent, RouteTimeAxisView& lane,
			 boost::shared_ptr<SORREL::AudioRegion>, double samples_per_pixel, uint32_t base_color,
			 bool recording, TimeAxisViewItem::Visibility);
	/* a view of a copied region, with the other view's amplitude scale;
	 * runs init () itself */
	AudioRegionView (AudioRegionView const& other, boost::shared_ptr<SORREL::AudioRegion>);
	~AudioRegionView () override;

	void init (bool wait_for_data) override;

	boost::shared_ptr<SORREL::AudioRegion> audio_region () const;

	void set_height (double) override;
	void set_samples_per_pixel (double) override;
	void drag_start () override;
	void drag_end () override;
	void set_colors () override;
	void set_frame_color () override;
	void reset_width_dependent_items (double pixel_width) override;
	void region_changed (Kiln::PropertyChange const&) override;
	void thaw_after_trim () override;
	void region_resized (Kiln::PropertyChange const&) override;
	void region_muted () override;
	void region_renamed () override;
	void color_handler () override;
	GhostRegion* add_ghost (TimeAxisView&) override;

	void region_scale_amplitude_changed ();
	void parameter_changed (std::string const& key);

	/* the waveforms' vertical scale; 1.0 is full height at full scale */
	void set_amplitude_above_axis (double);
	double get_amplitude_above_axis () const { return amplitude_above_axis; }

	SorrelCanvas::Rectangle* pending_peak_rectangle () const { return pending_peak_rect; }

	/* Builds the waveforms of the channels shown, each once its source's
	 * peaks are ready when the view waits for data; delete_waves takes
	 * them down and shows the hatched rectangle (around a peak-file
	 * clean-up). */
	void create_waves ();
	/* channel which's waveform, straight from create_waves or when its
	 * peaks arrive */
	void create_one_wave (uint32_t which, bool direct);
	void delete_waves ();
	/* the waveforms shown, one per channel */
	std::vector<SorrelWaveView::WaveView*> const& wave_views () const { return waves; }
	void set_some_waveform_colors (std::vector<SorrelWaveView::WaveView*>&);

	/* ---- fades and crossfades (audio_region_view_fades.cc) ---- */

	/* Place the handles and draw one side's crossfade for a fade of
	 * width samples; a drag previews with drag_active set, so that
	 * layout changes meanwhile keep its preview. */
	void reset_fade_in_shape_width (boost::shared_ptr<SORREL::AudioRegion>, SORREL::samplecnt_t width,
					bool drag_active);
	void reset_fade_out_shape_width (boost::shared_ptr<SORREL::AudioRegion>, SORREL::samplecnt_t width,
					 bool drag_active);
	/* from the region's own fades */
	void reset_fade_in_shape ();
	void reset_fade_out_shape ();
	void reset_fade_shapes ();
	void fade_in_changed () { reset_fade_in_shape (); }
	void fade_out_changed () { reset_fade_out_shape (); }
	void redraw_start_xfade ();
	void redraw_end_xfade ();
	void redraw_start_xfade_to (boost::shared_ptr<SORREL::AudioRegion>, SORREL::samplecnt_t width,
				    std::vector<SorrelCanvas::Duple>& points, double h, double pw);
	void redraw_end_xfade_to (boost::shared_ptr<SORREL::AudioRegion>, SORREL::samplecnt_t width,
				  std::vector<SorrelCanvas::Duple>& points, double h, double x, double pw);
	/* the region's fade lengths, in samples */
	double get_fade_in_shape_width ();
	double get_fade_out_shape_width ();
	void fade_in_active_changed ();
	void fade_out_active_changed ();
	void setup_fade_handle_positions ();
	void set_fade_visibility (bool);
	void show_xfades ();
	void hide_xfades ();
	void show_start_xfade ();
	void hide_start_xfade ();
	void show_end_xfade ();
	void hide_end_xfade ();
	void entered () override;
	void exited () override;
	void update_coverage_frame (LayerDisplay) override;

	SorrelCanvas::Rectangle* get_fade_in_handle () const { return fade_in_handle; }
	SorrelCanvas::Rectangle* get_fade_out_handle () const { return fade_out_handle; }
	SorrelCanvas::Rectangle* get_fade_in_trim_handle () const { return fade_in_trim_handle; }
	SorrelCanvas::Rectangle* get_fade_out_trim_handle () const { return fade_out_trim_handle; }
	SorrelCanvas::XFadeCurve* get_start_xfade_curve () const { return start_xfade_curve; }
	SorrelCanvas::XFadeCurve* get_end_xfade_curve () const { return end_xfade_curve; }
	SorrelCanvas::Rectangle* get_start_xfade_rect () const { return start_xfade_rect; }
	SorrelCanvas::Rectangle* get_end_xfade_rect () const { return end_xfade_rect; }
	bool start_xfade_shown () const { return start_xfade_visible; }
	bool end_xfade_shown () const { return end_xfade_visible; }
	bool fade_in_dragging () const { return fade_in_drag_active; }
	bool fade_out_dragging () const { return fade_out_drag_active; }

	/* ---- gain envelope and transients (audio_region_view_envelope.cc) ---- */
	/* the gain line shows by the mouse mode and "show-region-gain" */
	void update_envelope_visibility ();
	void unhide_envelope () { update_envelope_visibility (); }
	/* hidden while a trim moves */
	void temporarily_hide_envelope ();
	void envelope_active_changed ();
	/* the gain line's colour tells whether the envelope is active */
	void set_gain_line_color ();
	/* a point where the event is, on the line's height there; one undo
	 * step that also switches the envelope on */
	void add_gain_point_event (SorrelCanvas::Item*, GdkEvent*, bool with_guard_points);
	/* the point of item's control point goes, without undo */
	void remove_gain_point_event (SorrelCanvas::Item*, GdkEvent*);
	AudioRegionGainLine* get_gain_line () const { return gain_line.get (); }
	/* the feature lines follow the region's transients */
	void transients_changed ();
	/* a feature line dragged to pixel new_pos moves its transient there */
	void update_transient (float old_pos, float new_pos);
	/* the transient whose line is at pixel pos goes */
	void remove_transient (float pos);
	/* (timeline position of the transient, its line) */
	std::list<std::pair<SORREL::samplepos_t, SorrelCanvas::Line*>> const& get_feature_lines () const
	{
		return feature_lines;
	}
	/* the pixel a feature line was last placed at */
	static float feature_line_position (SorrelCanvas::Line const*);

private:
	void construct ();

	/* fades (audio_region_view_fades.cc) */
	bool show_region_fades () const;
	void create_fade_handles ();
	void connect_fade_handles ();
	void hide_fade_handles ();
	void set_xfade_rect_outlines (bool);
	void make_xfade_items (bool start);
	void set_xfade_colors ();
	/* the fades' step of a width change */
	void fades_width_changed (double pixel_width);

	/* gain envelope (audio_region_view_envelope.cc) */
	void create_gain_line ();
	void gain_line_height_changed (double height);
	boost::shared_ptr<AudioRegionGainLine> gain_line;

	/* transients (audio_region_view_envelope.cc) */
	double feature_line_bottom () const;
	void place_feature_line (SorrelCanvas::Line*, double x);
	static void drop_feature_line (SorrelCanvas::Line*);
	void drop_feature_lines ();
	void feature_lines_height_changed ();
	void feature_lines_width_changed ();
	void feature_lines_bounds_changed ();
	std::list<std::pair<SORREL::samplepos_t, SorrelCanvas::Line*>> feature_lines;

	SorrelCanvas::Rectangle* fade_in_handle = 0;
	SorrelCanvas::Rectangle* fade_out_handle = 0;
	SorrelCanvas::Rectangle* fade_in_trim_handle = 0;
	SorrelCanvas::Rectangle* fade_out_trim_handle = 0;
	SorrelCanvas::XFadeCurve* start_xfade_curve = 0;
	SorrelCanvas::XFadeCurve* end_xfade_curve = 0;
	SorrelCanvas::Rectangle* start_xfade_rect = 0;
	SorrelCanvas::Rectangle* end_xfade_rect = 0;
	bool start_xfade_visible = false;
	bool end_xfade_visible = false;
	bool fade_in_drag_active = false;
	bool fade_out_drag_active = false;

	/* the waveforms (audio_region_view_waves.cc) */
	/* the peak thread: channel which's peaks are ready */
	void peaks_ready_handler (uint32_t which);
	void drop_peaks_ready_connections ();
	double wave_height (double height, uint32_t n) const;
	static void make_pending_peak_pattern ();
	void set_waveform_colors ();
	void setup_waveform_visibility ();
	void set_wave_heights (double height);
	void set_waves_samples_per_pixel (double);
	void waves_gain_changed ();
	void waves_region_resized ();

	SorrelCanvas::Rectangle* pending_peak_rect;
	double amplitude_above_axis;
	std::vector<SorrelWaveView::WaveView*> waves;
	/* one slot per track channel while the waveforms are being made */
	std::vector<SorrelWaveView::WaveView*> pending_waves;
	/* per channel, owned: the wait for a source's peaks */
	std::vector<Kiln::ScopedConnection*> peaks_ready_connections;
	/* the hatching, made once for all views */
	static Cairo::RefPtr<Cairo::Pattern> pending_peak_pattern;
};
