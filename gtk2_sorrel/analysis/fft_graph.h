/* FFTGraph: the spectrum display of the spectral analysis window. It owns
 * the transform the window's results run on (a Hann window and a measured
 * real-to-halfcomplex plan, made once per window size), draws a
 * logarithmic frequency axis and a dB axis, renders the spectra of the
 * window's ticked rows into an image whenever something changes, and
 * shows the frequency under the pointer.
 *
 * GUI thread only. redraw() and setWindowSize() take the window's
 * track-list lock, which is not recursive: nothing that holds it may lead
 * here. A repaint only copies the image. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <fftw3.h>

class AnalysisWindow;
class FFTResult;

class FFTGraph : public Gtk::DrawingArea
{
public:
	FFTGraph (int windowSize);
	~FFTGraph ();

	void set_analysis_window (AnalysisWindow*);

	int windowSize () const { return _windowSize; }
	void setWindowSize (int windowSize);

	void redraw ();
	FFTResult* prepareResult (Gdk::Color, std::string);

	void set_show_minmax (bool v) { _show_minmax = v; }
	void set_show_normalized (bool v) { _show_normalized = v; }
	void set_show_proportional (bool v) { _show_proportional = v; }

	/* windows one block of windowSize samples and transforms it: the
	 * halfcomplex output, the real part of bin k at k and its imaginary
	 * part at windowSize - k */
	float const* transform (float const* samples);

	/* The plot's dB span over the (bottom, top) ranges of the rows shown
	 * that have anything to draw; false when nothing can be plotted. */
	static bool plot_range (std::vector<std::pair<float, float>> const& shown, bool fit, float& bottom, float& top);
	/* the texts of the frequency scale and of the pointer read-out */
	static std::string scale_label (float hz);
	static std::string readout_text (float hz);

	/* the frequency axis of the current size, for tests */
	float start_frequency () const { return _fft_start; }
	float end_frequency () const { return _fft_end; }
	float log_base () const { return _fft_log_base; }
	int log_scale (int bin) const { return _logScale[bin]; }

protected:
	void on_size_request (Gtk::Requisition*);
	void on_size_allocate (Gtk::Allocation&);
	bool on_button_press_event (GdkEventButton*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_expose_event (GdkEventExpose*);
	bool on_leave_notify_event (GdkEventCrossing*);

private:
	void setWindowSize_internal (int windowSize);
	int draw_scales (cairo_t*);
	void update_size ();
	void draw_row (cairo_t*, FFTResult const&, float bottom, float top, float height, float k);
	void invalidate_readout ();
	float sample_rate () const;

	int _graph_width;
	int _width;
	int _height;
	int _yoff;

	int _cursor_x;
	int _cursor_y;
	double _xr;
	double _yr;
	double _wr;
	double _hr;

	int _windowSize;
	int _dataSize;

	Glib::RefPtr<Pango::Layout> _layout;
	cairo_surface_t* _surface;

	AnalysisWindow* _a_window;

	/* the transform of windowSize points and its buffers (from the FFT
	 * library's allocator, aligned for it) */
	fftwf_plan _plan;
	float* _in;
	float* _out;
	std::vector<float> _hanning;
	std::vector<int> _logScale;

	bool _show_minmax;
	bool _show_normalized;
	bool _show_proportional;

	float _fft_start;
	float _fft_end;
	float _fft_log_base;
};
