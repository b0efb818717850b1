#include "sorrel/transient_detector.h"

#include <algorithm>
#include <cmath>

#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"

namespace SORREL {

TransientDetector::TransientDetector (float sample_rate)
	: _rate (sample_rate)
	/* about 2.7 ms at 48 kHz: fine enough to tell clicks apart */
	, _block (std::max<samplecnt_t> (16, (samplecnt_t) std::lrint (sample_rate / 375.f)))
	, _min_gap ((samplecnt_t) std::lrint (sample_rate * 0.02f))
{
}

void
TransientDetector::reset ()
{
}

void
TransientDetector::set_threshold (float t)
{
	_threshold = std::max (0.f, t);
}

void
TransientDetector::set_sensitivity (uint32_t, float s)
{
	_sensitivity = std::min (100.f, std::max (0.f, s));
}

int
TransientDetector::run (std::string const& path, AudioRegion const& r, uint32_t channel,
			std::vector<samplepos_t>& results)
{
	if (!path.empty () || channel >= r.n_channels () || r.length () <= 0 || !(_rate > 0.f)) {
		return -1;
	}
	/* the rise in level, in dB from one block to the next, that makes an
	 * onset: 24 dB at sensitivity 0 down to 3 dB at 100 */
	double const jump = 24.0 - 0.21 * _sensitivity;
	double const floor_db = -90.0;
	double const threshold_db = amplitude_to_dB ((double) _threshold, floor_db);

	std::vector<Sample> buf (_block);
	samplepos_t const start = r.position ();
	samplepos_t const end = start + r.length ();
	double previous_db = floor_db;
	samplepos_t last = -1;
	std::vector<samplepos_t> found;
	for (samplepos_t at = start; at < end; at += _block) {
		samplecnt_t const n = std::min<samplecnt_t> (_block, end - at);
		std::fill (buf.begin (), buf.end (), 0.f);
		r.read_at (buf.data (), at, n, channel);
		double peak = 0.0;
		for (samplecnt_t i = 0; i < n; ++i) {
			peak = std::max (peak, (double) std::fabs (buf[i]));
		}
		double const db = std::max (floor_db, amplitude_to_dB (peak, floor_db));
		if (db >= threshold_db && db - previous_db >= jump && (last < 0 || at - last >= _min_gap)) {
			found.push_back (at);
			last = at;
		}
		previous_db = db;
	}
	results.insert (results.end (), found.begin (), found.end ());
	return 0;
}

void
TransientDetector::update_positions (AudioRegion const& r, uint32_t channel, std::vector<samplepos_t>& positions)
{
	samplepos_t const start = r.position ();
	samplepos_t const end = start + r.length ();
	std::vector<Sample> buf (2 * _block);
	for (samplepos_t& p : positions) {
		if (p < start || p >= end) {
			continue;
		}
		/* the block before the one the rise was seen in, and that one */
		samplepos_t const from = std::max (start, p - _block);
		samplecnt_t const n = std::min<samplecnt_t> (end - from, 2 * _block);
		std::fill (buf.begin (), buf.end (), 0.f);
		r.read_at (buf.data (), from, n, channel);
		float peak = 0.f;
		for (samplecnt_t i = 0; i < n; ++i) {
			peak = std::max (peak, std::fabs (buf[i]));
		}
		for (samplecnt_t i = 0; i < n; ++i) {
			if (std::fabs (buf[i]) >= 0.5f * peak && peak > 0.f) {
				/* back to where the attack leaves the silence before it */
				samplecnt_t j = i;
				while (j > 0 && std::fabs (buf[j - 1]) > 0.01f * peak) {
					--j;
				}
				p = from + j;
				break;
			}
		}
	}
	std::sort (positions.begin (), positions.end ());
	positions.erase (std::unique (positions.begin (), positions.end ()), positions.end ());
}

} // namespace SORREL
