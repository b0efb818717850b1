/*
 * Sums the power of each frequency bin over blocks of samples, then turns the sums into dB curves
 * and their ranges. finalize() divides, weights and converts in place the same vectors that
 * analyzeWindow() adds to, so the blocks have to come first and the curves are in dB only
 * afterwards. _averages counts the blocks in between.
 */
#include "analysis/fft_result.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/fft_graph.h"
#include "sorrel/decibels.h"

namespace {

/* the power ratio of -18 dB */
const float proportional_weight = 0.015848865f;

float
power_to_db (float p)
{
	return std::max (-200.f, SORREL::power_to_dB (p, -200.f));
}

} // namespace

FFTResult::FFTResult (FFTGraph* graph, Gdk::Color color, std::string name)
	: _averages (0)
	, _window_size (graph->windowSize ())
	, _data_size (_window_size / 2)
	, _range_bottom (0)
	, _range_top (0)
	, _proportional_range_bottom (0)
	, _proportional_range_top (0)
	, _graph (graph)
	, _color (color)
	, _name (name)
{
	_avg.assign (_data_size, 0.f);
	_proportional_avg.assign (_data_size, 0.f);
	/* the first block sets them */
	_min.assign (_data_size, FLT_MAX);
	_proportional_min.assign (_data_size, FLT_MAX);
	_max.assign (_data_size, FLT_MIN);
	_proportional_max.assign (_data_size, FLT_MIN);
}

void
FFTResult::analyzeWindow (float* samples)
{
	float const* out = _graph->transform (samples);
	for (uint32_t i = 0; i + 1 < _data_size; ++i) {
		// The transform holds one part of bin i at i and the other at _window_size - i. With a
		// window of 8, _data_size is 4 and bin 1 adds the squares of out[1] and out[7].
		const float p =
			i == 0 ? out[0] * out[0] : out[i] * out[i] + out[_window_size - i] * out[_window_size - i];
		_avg[i] += p;
		_min[i] = std::min (_min[i], p);
		_max[i] = std::max (_max[i], p);
	}
	++_averages;
}

void
FFTResult::finalize ()
{
	if (_averages == 0 || _data_size < 2) {
		_range_bottom = _range_top = 0;
		_proportional_range_bottom = _proportional_range_top = 0;
		return;
	}

	for (uint32_t i = 0; i + 1 < _data_size; ++i) {
		_avg[i] /= (float) _averages;
		// Bin 0 shares bin 1's weight, as a weight of 0 would pin it to the floor; bin 2 gets
		// about -15 dB.
		const float w = i == 0 ? proportional_weight : (float) i * proportional_weight;
		_proportional_avg[i] = _avg[i] * w;
		_proportional_min[i] = _min[i] * w;
		_proportional_max[i] = _max[i] * w;
	}

	// Dividing and weighting need plain powers, so dB comes last.
	for (std::vector<float>* s :
	     { &_avg, &_min, &_max, &_proportional_avg, &_proportional_min, &_proportional_max }) {
		for (uint32_t i = 0; i + 1 < _data_size; ++i) {
			(*s)[i] = power_to_db ((*s)[i]);
		}
	}

	_range_bottom = _range_top = _avg[0];
	_proportional_range_bottom = _proportional_range_top = _proportional_avg[0];
	for (uint32_t i = 1; i + 1 < _data_size; ++i) {
		_range_bottom = std::min (_range_bottom, _avg[i]);
		_range_top = std::max (_range_top, _avg[i]);
		_proportional_range_bottom = std::min (_proportional_range_bottom, _proportional_avg[i]);
		_proportional_range_top = std::max (_proportional_range_top, _proportional_avg[i]);
	}

	_averages = 0;
}
