/* PluginEqGui: the "Plugin analysis" view of a plug-in editor: the
 * amplitude (white) and phase (red) response of the plug-in on a
 * logarithmic frequency axis, from a separate instance of it run on a unit
 * impulse four times a second, and optionally a live spectrum (green) of
 * the running insert's input and output, with a read-out of the point
 * under the pointer.
 *
 * GUI thread only: the timer, the impulse runs (the plug-in's code runs in
 * this thread), the drawing and the live data, which the engine collects
 * in its process thread and the timer picks up once it is complete. The
 * buffers and transforms are made when listening starts. */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <cairo.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/table.h>

#include "processors/fft.h"

namespace SORREL {
class Plugin;
class PluginInsert;
} // namespace SORREL

class PluginEqGui : public Gtk::Table
{
public:
	PluginEqGui (boost::shared_ptr<SORREL::PluginInsert>);
	~PluginEqGui ();

	void start_listening ();
	void stop_listening ();

	/* one impulse run and its spectrum, as the timer makes it */
	void run_impulse_analysis ();

	/* for the tests */
	GTKSorrel::FFT const* impulse_fft () const { return _impulse_fft.get (); }
	GTKSorrel::FFT const* signal_input_fft () const { return _signal_input_fft.get (); }
	GTKSorrel::FFT const* signal_output_fft () const { return _signal_output_fft.get (); }
	Gtk::DrawingArea& analysis_area () { return _analysis_area; }
	Gtk::ComboBox& dB_range () { return _dB_select; }
	Gtk::ComboBoxText& live_signal () { return _live_signal_combo; }
	Gtk::CheckButton& show_phase () { return _phase_button; }
	Gtk::Label& pointer_info () { return _pointer_info; }
	bool updating () const { return _update_connection.connected (); }
	float sample_rate () const { return _samplerate; }
	/* the x position of a fraction of the Nyquist frequency */
	float frequency_x (float fraction) const;
	void update_pointer_info (float x);

	/* A curve reduced to one vertex per pixel column: the first bin as it
	 * is, then each column at the mean y of the bins whose rounded x falls
	 * in it, that mean held within +-clamp (a silent bin's infinite y
	 * takes its whole column to the clamp). */
	struct Vertex {
		float x, y;
	};
	static void column_vertices (std::vector<float> const& x, std::vector<float> const& y, float clamp,
				     std::vector<Vertex>& out);

private:
	void on_show () override;
	void on_hide () override;

	void start_updating ();
	void stop_updating ();
	bool timeout_callback ();
	void signal_collect_callback ();
	void set_buffer_size (uint32_t size, uint32_t signal_size);
	/* where output k is written: over input k when the plug-in runs in place */
	float* out_buffer (size_t k, bool in_place);
	void change_dB_scale ();
	void redraw_scales ();

	bool expose_analysis_area (GdkEventExpose*);
	void redraw_analysis_area ();
	void resize_analysis_area (Gtk::Allocation&);
	bool analysis_area_mouseover (GdkEventMotion*);
	bool analysis_area_mouseexit (GdkEventCrossing*);

	void draw_analysis_scales (cairo_t*);
	void draw_scales_power (cairo_t*);
	void draw_scales_phase (cairo_t*);
	/* one vertex per pixel column: the mean of its bins */
	template <class Y>
	void plot_bins (cairo_t*, uint32_t bins, Y const& y);
	/* kept between exposes so that drawing allocates once */
	std::vector<float> _plot_x, _plot_y;
	std::vector<Vertex> _plot_vertices;
	void plot_impulse_amplitude (cairo_t*);
	void plot_impulse_phase (cairo_t*);
	void plot_signal_amplitude_difference (cairo_t*);
	float level_y (float dB) const;

	bool _signal_analysis_pending;
	float _samplerate;
	float _min_dB, _max_dB, _step_dB;
	float _log_coeff;
	float _log_max;
	int64_t _block_size;
	uint32_t _buffer_size;
	uint32_t _signal_buffer_size;
	/* the analysis plug-in's audio ports: its inputs, then its outputs */
	std::vector<uint32_t> _in_ports, _out_ports;
	std::vector<std::vector<float>> _bufferset;
	std::vector<std::vector<float>> _collect_bufferset;
	float _analysis_width, _analysis_height;
	std::unique_ptr<GTKSorrel::FFT> _impulse_fft;
	std::unique_ptr<GTKSorrel::FFT> _signal_input_fft;
	std::unique_ptr<GTKSorrel::FFT> _signal_output_fft;
	boost::shared_ptr<SORREL::Plugin> _plugin;
	boost::shared_ptr<SORREL::PluginInsert> _plugin_insert;

	Gtk::DrawingArea _analysis_area;
	cairo_surface_t* _analysis_scale_surface;
	Gtk::Label _pointer_info;
	int _pointer_in_area_xpos;
	int _cursor_x;

	struct dBSelectionColumns : public Gtk::TreeModel::ColumnRecord {
		dBSelectionColumns ()
		{
			add (dBMin);
			add (dBMax);
			add (dBStep);
			add (name);
		}
		Gtk::TreeModelColumn<float> dBMin;
		Gtk::TreeModelColumn<float> dBMax;
		Gtk::TreeModelColumn<float> dBStep;
		Gtk::TreeModelColumn<std::string> name;
	};
	dBSelectionColumns _dB_columns;
	Gtk::ComboBox _dB_select;
	Glib::RefPtr<Gtk::ListStore> _dB_store;
	Gtk::ComboBoxText _live_signal_combo;
	Gtk::CheckButton _phase_button;

	sigc::connection _update_connection;
	sigc::connection _window_unmap_connection;
	sigc::connection _window_map_connection;
};
