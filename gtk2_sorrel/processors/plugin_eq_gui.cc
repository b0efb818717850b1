/*
 * Draws a plug-in's frequency and phase response, measured on a separate instance of the plug-in,
 * and optionally the spectrum of the live signal through the insert. start_listening provides that
 * instance, the transforms and the buffers; until then the timer's ticks do nothing. Each tick
 * takes in a finished live collection, asks for the next one and runs an impulse through the
 * instance, then queues a redraw. The expose handler paints a cached grid, the curves and the
 * pointer's line over each other. Grid, curves and pointer readout share frequency_x and level_y
 * or their inverse, so a change to one mapping has to be made in all of them.
 */
#include "processors/plugin_eq_gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "guikit/utils.h"
#include "sorrel/audioengine.h"
#include "sorrel/latent.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"
#include "sorrel/decibels.h"

using boost::shared_ptr;
using GTKSorrel::FFT;

namespace {

/* the live choice's value of one bin, by the choice's row */
float
live_value (int row, float in, float out)
{
	// The rows are those of the live signal list, where 0 is "Off" and never plotted, so the
	// default case is row 1, output over input. The tiny addend keeps a silent bin out of log (0),
	// and makes silence over silence a ratio of 1, which is 0 dB.
	switch (row) {
	case 2:
		return SORREL::power_to_dB (in + 1e-30f);
	case 3:
		return SORREL::power_to_dB (out + 1e-30f);
	case 4:
		return SORREL::power_to_dB (in + 1e-30f) + 40.f;
	case 5:
		return SORREL::power_to_dB (out + 1e-30f) + 40.f;
	default:
		return SORREL::power_to_dB ((out + 1e-30f) / (in + 1e-30f));
	}
}

} // namespace

PluginEqGui::PluginEqGui (shared_ptr<SORREL::PluginInsert> pi)
	: Gtk::Table (1, 1, false)
	, _signal_analysis_pending (false)
	, _min_dB (-12.f)
	, _max_dB (12.f)
	, _step_dB (3.f)
	, _block_size (0)
	, _buffer_size (0)
	, _signal_buffer_size (0)
	, _analysis_width (256.f)
	, _analysis_height (256.f)
	, _plugin_insert (pi)
	, _analysis_scale_surface (0)
	, _pointer_in_area_xpos (-1)
	, _cursor_x (0)
	, _phase_button (_ ("Show phase"))
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	/* the engine's rate is the session's */
	_samplerate = e && e->sample_rate () > 0 ? (float) e->sample_rate () : 48000.f;
	/* puts 1 kHz at the middle of the width at any rate */
	_log_coeff = (1.f - 2.f * (1000.f / (_samplerate / 2.f))) / powf (1000.f / (_samplerate / 2.f), 2.f);
	// At 48 kHz, 1 kHz is 1/24 of the half rate, which makes the coefficient 528 and this log10
	// (529). frequency_x (1/24) takes log10 (23), exactly half of it, since 23 squared is 529. The
	// coefficient is positive only for rates above 4 kHz.
	_log_max = log10f (1.f + _log_coeff);

	_analysis_area.set_size_request (256, 256);
	// A drawing area gets no pointer events unless it asks for them; the motion and leave handlers
	// below depend on this mask.
	_analysis_area.set_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_analysis_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginEqGui::expose_analysis_area));
	_analysis_area.signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginEqGui::resize_analysis_area));
	_analysis_area.signal_motion_notify_event ().connect (
		sigc::mem_fun (*this, &PluginEqGui::analysis_area_mouseover));
	_analysis_area.signal_leave_notify_event ().connect (
		sigc::mem_fun (*this, &PluginEqGui::analysis_area_mouseexit));

	_dB_store = Gtk::ListStore::create (_dB_columns);
	struct Range {
		float min, max, step;
		const char* name;
	};
	const Range ranges[] = { { -6, 6, 1, "-6dB .. +6dB" },
				 { -12, 12, 3, "-12dB .. +12dB" },
				 { -24, 24, 5, "-24dB .. +24dB" },
				 { -36, 36, 6, "-36dB .. +36dB" },
				 { -64, 64, 12, "-64dB .. +64dB" } };
	for (Range const& r : ranges) {
		Gtk::TreeModel::Row row = *(_dB_store->append ());
		row[_dB_columns.dBMin] = r.min;
		row[_dB_columns.dBMax] = r.max;
		row[_dB_columns.dBStep] = r.step;
		row[_dB_columns.name] = r.name;
	}
	_dB_select.set_model (_dB_store);
	_dB_select.pack_start (_dB_columns.name);
	// Row 1 is the -12 to +12 range in steps of 3 and has to match the initial _min_dB, _max_dB
	// and _step_dB, because the handler is connected only afterwards and does not run for this
	// selection.
	_dB_select.set_active (1);
	_dB_select.signal_changed ().connect (sigc::mem_fun (*this, &PluginEqGui::change_dB_scale));
	Gtk::HBox* range_box = Gtk::manage (new Gtk::HBox (false, 4));
	range_box->pack_start (*Gtk::manage (new Gtk::Label (_ ("Range:"))), false, false);
	range_box->pack_start (_dB_select, true, true);

	// The order matters: live_value and the redraw go by the row number, not the text.
	for (const char* t :
	     { _ ("Off"), _ ("Output / Input"), _ ("Input"), _ ("Output"), _ ("Input +40dB"), _ ("Output +40dB") }) {
		_live_signal_combo.append_text (t);
	}
	/* read at every redraw: no handler */
	_live_signal_combo.set_active (0);
	Gtk::HBox* live_box = Gtk::manage (new Gtk::HBox (false, 4));
	live_box->pack_start (*Gtk::manage (new Gtk::Label (_ ("Live signal:"))), false, false);
	live_box->pack_start (_live_signal_combo, true, true);

	_phase_button.set_active (true);
	_phase_button.signal_toggled ().connect (sigc::mem_fun (*this, &PluginEqGui::redraw_scales));

	_pointer_info.set_alignment (1.0, 0.5);
	_pointer_info.set_name ("PluginAnalysisInfoLabel");
	/* measured in the font the label's name gives it */
	Guikit::set_size_request_to_display_given_text (_pointer_info, "10.0kHz_000.0dB_180.0\u00b0", 0, 0);

	// Only the graph has the default expand and fill options, so it gets all the extra room when
	// the window grows.
	attach (_analysis_area, 0, 4, 0, 1);
	attach (*range_box, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	attach (*live_box, 1, 2, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	attach (_phase_button, 2, 3, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 4, 0);
	attach (_pointer_info, 3, 4, 1, 2, Gtk::FILL, Gtk::SHRINK);
}

PluginEqGui::~PluginEqGui ()
{
	stop_listening ();
	_update_connection.disconnect ();
	_window_unmap_connection.disconnect ();
	_window_map_connection.disconnect ();
	if (_analysis_scale_surface) {
		cairo_surface_destroy (_analysis_scale_surface);
	}
}

void
PluginEqGui::start_listening ()
{
	// The instance is made once and kept, so later calls only activate it again. If it can't be
	// made, _plugin stays null and so do the transforms, which the analysis and drawing code test
	// for.
	if (!_plugin) {
		try {
			_plugin = _plugin_insert->get_impulse_analysis_plugin ();
		} catch (std::exception const&) {
			_pointer_info.set_text (_ ("No analysis: the plugin cannot be instantiated"));
			return;
		}
		if (!_plugin) {
			return;
		}
	}
	_plugin->activate ();
	// Needs _plugin, whose ports it lists. With unchanged sizes it returns at once and keeps the
	// buffers.
	set_buffer_size (8192, 16384);
	_block_size = 0;
}

void
PluginEqGui::stop_listening ()
{
	// The instance and transforms stay for the next start_listening. run_impulse_analysis tests
	// only that they exist, not that the instance is active, so the timer should be stopped as
	// well.
	_signal_analysis_pending = false;
	if (_plugin) {
		_plugin->deactivate ();
	}
}

void
PluginEqGui::on_show ()
{
	Gtk::Table::on_show ();
	start_updating ();
	// Outside a window, get_toplevel answers a widget that is no Gtk::Window, and only the timer
	// is started. Otherwise the timer also follows the window being unmapped and mapped again. The
	// connected () tests keep repeated shows from connecting twice.
	Gtk::Window* w = dynamic_cast<Gtk::Window*> (get_toplevel ());
	if (!w) {
		return;
	}
	if (!_window_unmap_connection.connected ()) {
		_window_unmap_connection =
			w->signal_unmap ().connect (sigc::mem_fun (*this, &PluginEqGui::stop_updating));
	}
	if (!_window_map_connection.connected ()) {
		_window_map_connection = w->signal_map ().connect (sigc::mem_fun (*this, &PluginEqGui::start_updating));
	}
}

void
PluginEqGui::on_hide ()
{
	stop_updating ();
	Gtk::Table::on_hide ();
}

void
PluginEqGui::start_updating ()
{
	// The visibility test matters for the window's map signal, which stays connected after on_hide
	// and must not start the timer for a hidden widget.
	if (_update_connection.connected () || !is_visible ()) {
		return;
	}
	// Four times a second, at a priority below GTK's own resizing and redrawing, so the analysis
	// doesn't hold up the interface.
	_update_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PluginEqGui::timeout_callback),
							      250, Glib::PRIORITY_DEFAULT_IDLE);
}

void
PluginEqGui::stop_updating ()
{
	if (_update_connection.connected ()) {
		_update_connection.disconnect ();
	}
	_signal_analysis_pending = false;
}

void
PluginEqGui::set_buffer_size (uint32_t size, uint32_t signal_size)
{
	if (_buffer_size == size && _signal_buffer_size == signal_size) {
		return;
	}
	_impulse_fft.reset (new FFT (size));
	_signal_input_fft.reset (new FFT (signal_size));
	_signal_output_fft.reset (new FFT (signal_size));
	_buffer_size = size;
	_signal_buffer_size = signal_size;

	_in_ports.clear ();
	_out_ports.clear ();
	// Port numbers are gathered by direction because connect_audio takes the plug-in's own
	// numbering, while the buffers are counted from 0 within each direction.
	for (uint32_t p = 0; p < _plugin->port_count (); ++p) {
		SORREL::Plugin::PortInfo const& info = _plugin->port_info (p);
		if (info.is_audio) {
			(info.is_input ? _in_ports : _out_ports).push_back (p);
		}
	}
	// Input buffers come first, then one per output: two inputs and two outputs make four, with
	// output k at index 2 + k. out_buffer relies on this layout.
	_bufferset.assign (_in_ports.size () + _out_ports.size (), std::vector<float> (size, 0.f));
	_collect_bufferset.assign (std::max (_in_ports.size (), _out_ports.size ()), std::vector<float> (size, 0.f));
}

bool
PluginEqGui::timeout_callback ()
{
	/* the engine's process thread fills the collection; it is complete
	 * when the insert says so */
	if (_signal_analysis_pending && _plugin_insert->signal_analysis_ready ()) {
		// Clears the pending flag, so the test below asks for the next collection within the same
		// tick.
		signal_collect_callback ();
	}
	if (!_signal_analysis_pending && _signal_buffer_size > 0) {
		_signal_analysis_pending = true;
		/* false: an earlier request is still being filled, and answers this one */
		_plugin_insert->collect_signal_for_analysis (_signal_buffer_size);
	}
	run_impulse_analysis ();
	return true;
}

void
PluginEqGui::signal_collect_callback ()
{
	_signal_input_fft->reset ();
	_signal_output_fft->reset ();
	// All channels of a side go into one transform, and calculate () follows once they are in. A
	// channel shorter than the transform is skipped, as analyze would read past its end.
	for (auto const& ch : _plugin_insert->analysis_input ()) {
		if (ch.size () >= _signal_buffer_size) {
			_signal_input_fft->analyze (const_cast<float*> (ch.data ()), FFT::WINDOW_HANN);
		}
	}
	for (auto const& ch : _plugin_insert->analysis_output ()) {
		if (ch.size () >= _signal_buffer_size) {
			_signal_output_fft->analyze (const_cast<float*> (ch.data ()), FFT::WINDOW_HANN);
		}
	}
	_signal_input_fft->calculate ();
	_signal_output_fft->calculate ();
	_signal_analysis_pending = false;
	_analysis_area.queue_draw ();
}

void
PluginEqGui::run_impulse_analysis ()
{
	if (!_plugin || !_impulse_fft) {
		return;
	}
	size_t const I = _in_ports.size ();
	size_t const O = _out_ports.size ();
	// The last run may have written its output over these buffers, so each run clears them and
	// sets the unit impulse at the first sample again.
	for (size_t i = 0; i < I; ++i) {
		std::fill (_bufferset[i].begin (), _bufferset[i].end (), 0.f);
		_bufferset[i][0] = 1.f;
	}
	for (size_t k = 0; k < O; ++k) {
		std::fill (_collect_bufferset[k].begin (), _collect_bufferset[k].end (), 0.f);
	}
	for (size_t i = 0; i < I; ++i) {
		_plugin->connect_audio (_in_ports[i], _bufferset[i].data ());
	}
	/* in place over the inputs, as the insert runs it: a plug-in that
	 * passes its signal through may leave the outputs alone */
	bool const in_place = !_plugin->inplace_broken ();
	for (size_t k = 0; k < O; ++k) {
		_plugin->connect_audio (_out_ports[k], out_buffer (k, in_place));
	}
	_plugin->connect_midi (nullptr);

	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	int64_t const block = e && e->samples_per_cycle () > 0 ? (int64_t) e->samples_per_cycle () : 1024;
	if (block != _block_size) {
		_block_size = block;
	}
	/* blocks run over the first samples of the buffers, at most all of them */
	int64_t const B = std::min<int64_t> (_block_size, _buffer_size);
	_plugin_insert->sync_impulse_analysis_plugin ();

	int64_t const L = SORREL::Latent::_zero_latency.load () ? 0 : (int64_t) _plugin_insert->signal_latency ();
	// Running L samples longer leaves a full _buffer_size of response once the latency is cut off.
	int64_t R = L + _buffer_size;
	_impulse_fft->reset ();

	int64_t p = 0;
	while (R > 0) {
		int64_t const n = std::min (B, R);
		if (p > 0) {
			/* later blocks see silence, whatever the last one wrote in place */
			for (size_t i = 0; i < I; ++i) {
				std::fill (_bufferset[i].begin (), _bufferset[i].begin () + n, 0.f);
			}
		}
		_plugin->run ((SORREL::pframes_t) n);
		R -= n;
		// A block that lies wholly within the latency is skipped. With L = 100 and blocks of 1024,
		// the first block copies 924 samples from offset 100 to 0, the second all 1024 to 924, and
		// the ninth, only 100 long, fills 8092 to 8191 of the 8192.
		if (L < p + n) {
			/* the first L samples of the response are the latency: left out */
			int64_t const src = p < L ? L - p : 0;
			int64_t const dst = p < L ? 0 : p - L;
			int64_t const len = std::min (p + n - L, n);
			for (size_t k = 0; k < O; ++k) {
				float const* out = out_buffer (k, in_place);
				std::copy (out + src, out + src + len, _collect_bufferset[k].begin () + dst);
			}
		}
		p += n;
	}
	for (size_t k = 0; k < O; ++k) {
		// No window here: a Hann window is zero at the first sample, just where the response to
		// the impulse begins.
		_impulse_fft->analyze (_collect_bufferset[k].data (), FFT::WINDOW_RECTANGULAR);
	}
	_impulse_fft->calculate ();
	_analysis_area.queue_draw ();
}

float*
PluginEqGui::out_buffer (size_t k, bool in_place)
{
	// In place, an output shares the input buffer of its index as long as there is one. With one
	// input and two outputs, output 0 uses buffer 0 and output 1 buffer 2.
	return (in_place && k < _in_ports.size () ? _bufferset[k] : _bufferset[_in_ports.size () + k]).data ();
}

void
PluginEqGui::change_dB_scale ()
{
	Gtk::TreeModel::iterator it = _dB_select.get_active ();
	if (!it) {
		return;
	}
	Gtk::TreeModel::Row row = *it;
	_min_dB = row[_dB_columns.dBMin];
	_max_dB = row[_dB_columns.dBMax];
	_step_dB = row[_dB_columns.dBStep];
	redraw_scales ();
}

void
PluginEqGui::redraw_scales ()
{
	// The grid is a cached picture of the dB range and, if chosen, the phase lines. Dropping it
	// makes the next expose draw it anew with the current settings.
	if (_analysis_scale_surface) {
		cairo_surface_destroy (_analysis_scale_surface);
		_analysis_scale_surface = 0;
	}
	_analysis_area.queue_draw ();
}

void
PluginEqGui::resize_analysis_area (Gtk::Allocation& size)
{
	_analysis_width = (float) size.get_width ();
	_analysis_height = (float) size.get_height ();
	if (_analysis_scale_surface) {
		cairo_surface_destroy (_analysis_scale_surface);
		_analysis_scale_surface = 0;
	}
}

bool
PluginEqGui::analysis_area_mouseover (GdkEventMotion* event)
{
	update_pointer_info ((float) event->x);
	// Kept so that later redraws can refresh the readout under a resting pointer as the response
	// changes; -1 means the pointer is outside.
	_pointer_in_area_xpos = (int) event->x;
	_analysis_area.queue_draw ();
	return true;
}

bool
PluginEqGui::analysis_area_mouseexit (GdkEventCrossing*)
{
	_pointer_info.set_text ("");
	_pointer_in_area_xpos = -1;
	_analysis_area.queue_draw ();
	return true;
}

float
PluginEqGui::frequency_x (float fraction) const
{
	// Maps 0 to the left edge and 1, half the sample rate, to the right edge; larger fractions
	// land beyond it.
	return _analysis_width * log10f (1.f + _log_coeff * fraction) / _log_max;
}

float
PluginEqGui::level_y (float dB) const
{
	// The top is _max_dB and the bottom _min_dB, without clamping. For -12 to +12 at a height of
	// 256, 0 dB is at 128 and +6 dB at 64.
	return (1.f - (dB - _min_dB) / (_max_dB - _min_dB)) * _analysis_height;
}

void
PluginEqGui::update_pointer_info (float x)
{
	if (!_impulse_fft) {
		return;
	}
	uint32_t const M = _impulse_fft->bin_count ();
	// The inverse of frequency_x: at 48 kHz, the middle of the width gives (23 - 1) * M / 528,
	// which is M / 24 or 1 kHz.
	int const bin = (int) roundf ((powf (10.f, x * _log_max / _analysis_width) - 1.f) * (float) M / _log_coeff);
	if (bin < 0 || bin >= (int) M) {
		/* past the last bin, at the right edge */
		_pointer_info.set_text ("");
		return;
	}
	float const dB = SORREL::power_to_dB (_impulse_fft->bin_power (bin));
	// Bin 0 would read 0 Hz and is shown as 1 Hz.
	int const freq = std::max (1, (int) roundf (0.5f * _samplerate * (float) bin / (float) M));
	// The line goes to the bin's own position, not the pointer's, since at low frequencies one bin
	// can span many pixels.
	_cursor_x = (int) roundf (frequency_x ((float) bin / (float) M));

	char buf[128];
	int len;
	// Precision follows size: 440 reads 440Hz, 1234 reads 1.23kHz and 12345 reads 12.3kHz.
	if (freq <= 999) {
		len = snprintf (buf, sizeof (buf), "%dHz %+6.1fdB", freq, dB);
	} else if (freq <= 9999) {
		len = snprintf (buf, sizeof (buf), "%.2fkHz %+6.1fdB", freq / 1000.f, dB);
	} else {
		len = snprintf (buf, sizeof (buf), "%.1fkHz %+6.1fdB", freq / 1000.f, dB);
	}
	// snprintf returns the length it wanted, which may exceed the buffer; without this test the
	// phase could be written past its end.
	if (_phase_button.get_active () && len > 0 && len < (int) sizeof (buf)) {
		snprintf (buf + len, sizeof (buf) - len, " %+6.1f\u00b0", _impulse_fft->bin_phase (bin) * 180.f / M_PI);
	}
	_pointer_info.set_text (buf);
}

bool
PluginEqGui::expose_analysis_area (GdkEventExpose*)
{
	redraw_analysis_area ();
	return true;
}

void
PluginEqGui::draw_analysis_scales (cairo_t* ref_cr)
{
	// Overwrites the pointer, so the caller must have none cached, or the old surface would leak.
	// The surface has no alpha, hence the black ground painted first.
	_analysis_scale_surface = cairo_surface_create_similar (cairo_get_target (ref_cr), CAIRO_CONTENT_COLOR,
								(int) _analysis_width, (int) _analysis_height);
	cairo_t* cr = cairo_create (_analysis_scale_surface);
	cairo_set_source_rgb (cr, 0.0, 0.0, 0.0);
	cairo_rectangle (cr, 0, 0, _analysis_width, _analysis_height);
	cairo_fill (cr);
	draw_scales_power (cr);
	if (_phase_button.get_active ()) {
		draw_scales_phase (cr);
	}
	cairo_destroy (cr);
}

void
PluginEqGui::draw_scales_power (cairo_t* cr)
{
	if (!_impulse_fft) {
		return;
	}
	static float const scales[] = { 30, 70, 125, 250, 500, 1000, 2000, 5000, 10000, 15000, 20000 };
	float const divisor = _samplerate / 2.f / (float) _impulse_fft->bin_count ();
	float const M = (float) _impulse_fft->bin_count ();

	cairo_set_line_width (cr, 1.5);
	cairo_set_font_size (cr, 9);
	cairo_font_extents_t extents;
	cairo_font_extents (cr, &extents);
	char buf[32];

	for (float f : scales) {
		// The bin count cancels out, leaving the frequency over half the sample rate. Marks above
		// that half fall right of the surface and are clipped.
		float const x = frequency_x ((f / divisor) / M);
		if (f >= 1000) {
			snprintf (buf, sizeof (buf), "%0.0fk", f / 1000.f);
		} else {
			snprintf (buf, sizeof (buf), "%0.0f", f);
		}
		cairo_set_source_rgb (cr, 0.4, 0.4, 0.4);
		cairo_move_to (cr, x - extents.height, 3);
		// Turns the text to run downwards; the position set before stays put. Turning back lets
		// the line below use upright coordinates.
		cairo_rotate (cr, M_PI / 2);
		cairo_show_text (cr, buf);
		cairo_rotate (cr, -M_PI / 2);
		cairo_stroke (cr);
		cairo_set_source_rgb (cr, 0.3, 0.3, 0.3);
		cairo_move_to (cr, x, _analysis_height);
		cairo_line_to (cr, x, 0);
		cairo_stroke (cr);
	}

	double const dash[] = { 3, 5 };
	// Counting outwards from 0 puts the lines on multiples of the step even when the limits are
	// not: the 24 dB range with step 5 has 5, 10, 15 and 20. The limits themselves get no line.
	for (float dB = 0.f; dB < _max_dB; dB += _step_dB) {
		float const y = level_y (dB);
		if (dB == 0.f) {
			/* the 0 dB line is solid and has no label */
			cairo_set_source_rgb (cr, 0.2, 0.2, 0.2);
			cairo_move_to (cr, 0, y);
			cairo_line_to (cr, _analysis_width, y);
			cairo_stroke (cr);
			cairo_set_dash (cr, dash, 2, 0);
			continue;
		}
		snprintf (buf, sizeof (buf), "+%0.0f", dB);
		cairo_set_source_rgb (cr, 0.4, 0.4, 0.4);
		cairo_move_to (cr, 1, y + 1 + extents.height);
		cairo_show_text (cr, buf);
		cairo_stroke (cr);
		cairo_set_source_rgb (cr, 0.2, 0.2, 0.2);
		cairo_move_to (cr, 0, y);
		cairo_line_to (cr, _analysis_width, y);
		cairo_stroke (cr);
	}
	for (float dB = -_step_dB; dB > _min_dB; dB -= _step_dB) {
		float const y = level_y (dB);
		snprintf (buf, sizeof (buf), "%0.0f", dB);
		cairo_set_source_rgb (cr, 0.4, 0.4, 0.4);
		cairo_move_to (cr, 1, y - extents.descent - 1);
		cairo_show_text (cr, buf);
		cairo_stroke (cr);
		cairo_set_source_rgb (cr, 0.2, 0.2, 0.2);
		cairo_move_to (cr, 0, y);
		cairo_line_to (cr, _analysis_width, y);
		cairo_stroke (cr);
	}
	// Back to solid, or the phase lines drawn next on this context would be dashed as well.
	cairo_set_dash (cr, 0, 0, 0);
}

void
PluginEqGui::draw_scales_phase (cairo_t* cr)
{
	cairo_font_extents_t extents;
	cairo_font_extents (cr, &extents);
	char buf[32];
	auto label = [&] (float y, char const* text) {
		cairo_text_extents_t t;
		cairo_text_extents (cr, text, &t);
		cairo_set_source_rgb (cr, 0.8, 0.9, 0.2);
		cairo_move_to (cr, _analysis_width - t.width - t.x_bearing - 2, y - extents.descent);
		cairo_show_text (cr, text);
	};
	// Each step of 45 degrees is 1/16 of the height, the scale plot_impulse_phase uses: 180
	// degrees lies a quarter of the height from the middle.
	for (int i = 0; i < 5; ++i) {
		float const yp = _analysis_height / 2.f - (float) i * _analysis_height / 16.f;
		float const ym = _analysis_height / 2.f + (float) i * _analysis_height / 16.f;
		// The middle needs no line of its own, as the dB ranges are symmetric and the 0 dB line is
		// already there.
		if (i == 0) {
			label (yp, "0\u00b0");
			continue;
		}
		snprintf (buf, sizeof (buf), "%d\u00b0", i * 45);
		label (yp, buf);
		snprintf (buf, sizeof (buf), "-%d\u00b0", i * 45);
		label (ym, buf);
		cairo_set_source_rgba (cr, 0.8, 0.9, 0.2, 0.4);
		cairo_set_line_width (cr, 1);
		for (float y : { yp, ym }) {
			// Half a pixel off the grid, a line of width 1 covers one pixel row instead of
			// blurring over two.
			cairo_move_to (cr, 0, roundf (y) - .5f);
			cairo_line_to (cr, _analysis_width, roundf (y) - .5f);
			cairo_stroke (cr);
		}
	}
}

void
PluginEqGui::column_vertices (std::vector<float> const& x, std::vector<float> const& y, float clamp,
			      std::vector<Vertex>& out)
{
	out.clear ();
	// A silent bin can give an infinite level, and cairo's fixed-point coordinates can't hold very
	// large values. Limiting keeps the curve's direction; NaN becomes +clamp, which is below the
	// graph.
	auto limit = [clamp] (float v) { return std::isnan (v) ? clamp : std::max (-clamp, std::min (clamp, v)); };
	int column = 0;
	float sum = 0.f;
	int count = 0;
	// Expects x in ascending order and averages the bins that share a pixel column, after a first
	// vertex taken as it is. x of 0, 0.4, 1.2 with y of 10, 20, 30 gives (0, 10), (0, 15) and (1,
	// 30).
	for (size_t i = 0; i < x.size () && i < y.size (); ++i) {
		int const rx = (int) roundf (x[i]);
		if (i == 0) {
			out.push_back (Vertex { x[0], limit (y[0]) });
			column = rx;
		} else if (rx > column) {
			out.push_back (Vertex { (float) column, limit (sum / (float) count) });
			column = rx;
			sum = 0.f;
			count = 0;
		}
		sum += y[i];
		++count;
	}
	if (count > 0) {
		out.push_back (Vertex { (float) column, limit (sum / (float) count) });
	}
}

template <class Y>
void
PluginEqGui::plot_bins (cairo_t* cr, uint32_t bins, Y const& yof)
{
	_plot_x.clear ();
	_plot_y.clear ();
	// Leaves out the last bin; written as i + 1 < bins, it also holds for 0 bins, where bins - 1
	// would wrap. The member vectors keep their capacity between redraws.
	for (uint32_t i = 0; i + 1 < bins; ++i) {
		_plot_x.push_back (frequency_x ((float) i / (float) bins));
		_plot_y.push_back (yof (i));
	}
	column_vertices (_plot_x, _plot_y, 10.f * (float) _analysis_area.get_height (), _plot_vertices);
	for (size_t i = 0; i < _plot_vertices.size (); ++i) {
		if (i == 0) {
			cairo_move_to (cr, _plot_vertices[i].x, _plot_vertices[i].y);
		} else {
			cairo_line_to (cr, _plot_vertices[i].x, _plot_vertices[i].y);
		}
	}
	cairo_stroke (cr);
}

void
PluginEqGui::plot_impulse_amplitude (cairo_t* cr)
{
	cairo_set_line_width (cr, 2.5);
	cairo_set_source_rgb (cr, 1.0, 1.0, 1.0);
	FFT const& f = *_impulse_fft;
	plot_bins (cr, f.bin_count (), [&] (uint32_t i) { return level_y (SORREL::power_to_dB (f.bin_power (i))); });
}

void
PluginEqGui::plot_impulse_phase (cairo_t* cr)
{
	cairo_set_line_width (cr, 2);
	cairo_set_source_rgba (cr, 0.95, 0.3, 0.2, 1.0);
	FFT const& f = *_impulse_fft;
	float const h = _analysis_height / 2.f;
	// A phase of pi/4 rises by 1/8 of h, which is 1/16 of the full height and so meets the 45
	// degree line.
	plot_bins (cr, f.bin_count (), [&] (uint32_t i) { return h - h * f.bin_phase (i) / (float) (2.0 * M_PI); });
}

void
PluginEqGui::plot_signal_amplitude_difference (cairo_t* cr)
{
	cairo_set_line_width (cr, 1.5);
	cairo_set_source_rgb (cr, 0.0, 1.0, 0.0);
	FFT const& in = *_signal_input_fft;
	FFT const& out = *_signal_output_fft;
	// Both transforms were made with the same size, so the input's bin count serves for both. The
	// caller has to rule out row 0, which live_value would treat as the ratio.
	int const row = _live_signal_combo.get_active_row_number ();
	plot_bins (cr, in.bin_count (),
		   [&] (uint32_t i) { return level_y (live_value (row, in.bin_power (i), out.bin_power (i))); });
}

void
PluginEqGui::redraw_analysis_area ()
{
	Glib::RefPtr<Gdk::Window> win = _analysis_area.get_window ();
	if (!win) {
		return;
	}
	// cr is borrowed from ctx, which has to live until the last drawing call.
	Cairo::RefPtr<Cairo::Context> ctx = win->create_cairo_context ();
	cairo_t* cr = ctx->cobj ();
	if (!_analysis_scale_surface) {
		draw_analysis_scales (cr);
	}
	cairo_set_source_surface (cr, _analysis_scale_surface, 0.0, 0.0);
	cairo_paint (cr);
	cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);

	if (_impulse_fft) {
		if (_phase_button.get_active ()) {
			plot_impulse_phase (cr);
		}
		plot_impulse_amplitude (cr);
	}
	if (_pointer_in_area_xpos >= 0) {
		// Comes before the pointer's line is drawn, because it also sets _cursor_x from the
		// current width.
		update_pointer_info ((float) _pointer_in_area_xpos);
	}
	if (_live_signal_combo.get_active_row_number () > 0 && _signal_input_fft) {
		plot_signal_amplitude_difference (cr);
	}
	if (_pointer_in_area_xpos >= 0 && _cursor_x > 0) {
		cairo_set_source_rgb (cr, 1.0, 1.0, 1.0);
		cairo_set_line_width (cr, 1.0);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		// Dashes of length 0 show up only thanks to the round caps, as dots 2 pixels apart.
		double const dash[] = { 0, 2 };
		cairo_set_dash (cr, dash, 2, 0);
		cairo_move_to (cr, _cursor_x - .5, -.5);
		cairo_line_to (cr, _cursor_x - .5, _analysis_height - .5);
		cairo_stroke (cr);
	}
}
