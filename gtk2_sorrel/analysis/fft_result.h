/* FFTResult: the spectra of one row of the spectral analysis window. It
 * sums the power spectra of blocks of samples on its graph's transform,
 * and finalize() turns the sums into the average, minimum and maximum per
 * bin in dB, each also weighted by the bin index and lowered by 18 dB (the
 * proportional spectrum, 3 dB more per octave).
 *
 * GUI thread only. It works on its graph's buffers and plan, so it is
 * valid only while the graph keeps the window size it was made with. The
 * spectra are allocated at construction; analyzing allocates nothing. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gdkmm/color.h>

class FFTGraph;

class FFTResult
{
public:
	FFTResult (FFTGraph*, Gdk::Color, std::string);

	/* one block of the graph's window size */
	void analyzeWindow (float* samples);
	void finalize ();

	/* bins 0 to size () - 2 hold values; the last one is never used */
	uint32_t size () const { return _data_size; }
	uint32_t window_size () const { return _window_size; }

	float avgAt (uint32_t i, bool p) const { return p ? _proportional_avg[i] : _avg[i]; }
	float maxAt (uint32_t i, bool p) const { return p ? _proportional_max[i] : _max[i]; }
	float minAt (uint32_t i, bool p) const { return p ? _proportional_min[i] : _min[i]; }

	/* lowest and highest average in dB; equal when nothing was analysed
	 * or the input was silent */
	float minimum (bool p) const { return p ? _proportional_range_bottom : _range_bottom; }
	float maximum (bool p) const { return p ? _proportional_range_top : _range_top; }

	Gdk::Color const& get_color () const { return _color; }
	std::string const& name () const { return _name; }

private:
	int _averages;

	std::vector<float> _avg;
	std::vector<float> _max;
	std::vector<float> _min;
	std::vector<float> _proportional_avg;
	std::vector<float> _proportional_max;
	std::vector<float> _proportional_min;

	uint32_t _window_size;
	uint32_t _data_size;

	float _range_bottom;
	float _range_top;
	float _proportional_range_bottom;
	float _proportional_range_top;

	FFTGraph* _graph;
	Gdk::Color _color;
	std::string _name;
};
