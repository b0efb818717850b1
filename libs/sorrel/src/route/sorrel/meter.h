/* PeakMeter: the level meter of a route. It reads the route's buffers
 * where the route's meter point says and publishes per channel the peak
 * (falling off at "meter-falloff" dB per second), the highest peak since
 * the last reset_max, and the level in the meter's type: an RMS level
 * (the K types and "RMS + Peak"), a quasi-peak level (the IEC 60268-10
 * types I and II) or a VU level. Channels are indexed MIDI first, then
 * audio; a MIDI channel reads the velocity of its loudest note.
 *
 * The ballistics (rates are per second, so alike at every sample rate):
 *   RMS:      the power through a one-pole low-pass; a tone switched on
 *             reads 99 % of its level after 600 ms (the K-system's
 *             integration), a sine reads its RMS (peak - 3.01 dB);
 *   VU:       the rectified signal through a second-order low-pass that
 *             reaches 99 % of a tone's reading in 300 ms and overshoots
 *             by 1.25 % (IEC 60268-17); calibrated to read a sine's RMS;
 *   type I:   (DIN, Nordic) a 10 ms burst of 5 kHz reads 1 dB below the
 *             steady tone; falls 20 dB in 1.5 s (DIN) or 1.7 s (Nordic);
 *   type II:  (BBC, EBU) a 10 ms burst reads 2.5 dB below; falls 24 dB
 *             in 2.8 s; quasi-peak meters read a sine's peak.
 * Only the meter type's own filter runs; the peak and the maximum always.
 *
 * Threads: configure, set_meter_type, reset and reset_max are called from
 * non-audio threads (the GUI's); run only from the audio thread, which
 * alone writes the filter state; meter_level from any thread. All storage
 * is made by the constructor: nothing here allocates, locks or signals in
 * run. Samples that are not finite are metered as silence. */
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <kiln/signals.h>

#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"
#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class PeakMeter : public Processor
{
public:
	/* max_channels: the most channels (MIDI and audio) it will meter */
	PeakMeter (RouteContext&, std::string const& name, uint32_t max_channels);
	~PeakMeter () override;

	/* The channels metered (clamped to max_channels); every reading
	 * starts again from silence. Tells ConfigurationChanged when they
	 * differ. */
	void configure (ChanCount const& in);
	ChanCount input_streams () const;
	uint32_t max_channels () const { return _max_channels; }

	MeterType meter_type () const { return (MeterType) _type.load (); }
	/* a single known type bit; anything else is refused (false) */
	bool set_meter_type (MeterType);

	/* every reading back to silence */
	void reset ();
	/* the highest peaks back to silence; meter_level (n, MeterMaxPeak)
	 * reads minus infinity from this call until a new block raises it */
	void reset_max ();

	/* A channel's level in dBFS (minus infinity for silence) for a type:
	 * MeterMaxPeak and MeterMaxSignal the highest peak since reset_max,
	 * the peak types (and MCP) the falling peak, the others the reading
	 * of their ballistics while that is the meter's type (minus infinity
	 * otherwise). A MIDI channel gives its level as a fraction 0..1 for
	 * every type but the two maximum ones, which give it in dB. */
	float meter_level (uint32_t n, MeterType type) const;

	/* fall-off of the peak reading in dB per second; 0 follows each block */
	float falloff () const { return _falloff.load (); }
	void set_falloff (float db_per_second);

	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

	Kiln::Signal1<void, MeterType> MeterTypeChanged;

	/* the ballistics' constants, for the tests */
	static constexpr double rms_rise_seconds = 0.6; // 99 % of the level
	static constexpr double vu_rise_seconds = 0.3;  // 99 % of the reading
	static constexpr double vu_overshoot = 0.0125;  // of the reading
	static constexpr double type1_tau = 0.0016913;  // attack, seconds
	static constexpr double type2_tau = 0.0033379;
	static constexpr double din_return = 20.0 / 1.5; // dB per second
	static constexpr double nordic_return = 20.0 / 1.7;
	static constexpr double type2_return = 24.0 / 2.8;

private:
	enum Family { PeakFamily, RmsFamily, VuFamily, Type1Din, Type1Nordic, Type2 };
	static Family family_of (MeterType);

	struct ChannelState; // the audio thread's filters
	struct Published {
		std::atomic<float> peak;
		std::atomic<float> max;
		std::atomic<float> level;
	};

	void set_rate (double rate) noexcept;
	void run_midi (BufferSet&, uint32_t n, pframes_t nframes) noexcept;
	void run_audio (Sample const*, uint32_t n, pframes_t nframes, Family) noexcept;
	void clear_state (bool all) noexcept;
	void falloff_changed (std::string const&);

	uint32_t const _max_channels;
	std::atomic<uint32_t> _n_audio { 0 };
	std::atomic<uint32_t> _n_midi { 0 };
	std::atomic<int> _type { MeterPeak };
	std::atomic<float> _falloff { 13.3f };

	/* requests of other threads, answered by the next run */
	std::atomic<uint32_t> _reset_req { 0 };
	std::atomic<uint32_t> _reset_done { 0 };
	std::atomic<uint32_t> _max_req { 0 };
	std::atomic<uint32_t> _max_done { 0 };
	std::atomic<int> _published_family { PeakFamily };

	std::unique_ptr<Published[]> _out;
	std::unique_ptr<ChannelState[]> _state;

	/* the audio thread's own */
	uint32_t _reset_seen = 0;
	uint32_t _max_seen = 0;
	int _run_family = -1;
	double _rate = 0;
	float _rms_w = 0, _vu_wn2dt = 0, _vu_2zwndt = 0, _vu_dt = 0;
	float _t1_a = 0, _t2_a = 0, _din_g = 0, _nordic_g = 0, _t2_g = 0;

	Kiln::ScopedConnection _config_connection;
};

} // namespace SORREL
