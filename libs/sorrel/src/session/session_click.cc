/* The metronome: the clicks on the beats the transport rolls over and
 * the count-in's bar before a recording, made in the process thread. */
#include "sorrel/session_click.h"

#include <algorithm>
#include <cmath>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/tempo.h"

namespace SORREL {

SessionClick::SessionClick (Session& s)
	: _session (s)
{
}

void
SessionClick::click_option_changed (std::string const& p)
{
	// All three settings are copied whichever of them changed, so the process thread reads atomics
	// and need not ask Config. Other option names are ignored.
	if (p == "clicking" || p == "click-record-only" || p == "click-gain") {
		_clicking.store (Config->get_clicking ());
		_click_record_only.store (Config->get_click_record_only ());
		_click_gain.store (Config->get_click_gain ());
	}
}

void
SessionClick::rt_count_in (pframes_t nframes)
{
	// The buffer is not grown here in the process thread: a block longer than _click gets no
	// click.
	if (_click.size () < nframes) {
		return;
	}
	/* a click on every beat, higher on the first */
	const samplecnt_t beat = std::max<samplecnt_t> (1, _session._record->_count_in_beat.load ());
	const samplecnt_t length = _session._record->_count_in_length.load ();
	for (pframes_t i = 0; i < nframes; ++i) {
		const samplecnt_t t = _rt_count_in_done + i;
		// With beat 24000 and length 96000, t = 24010 is 10 samples into an unaccented click, and
		// t = 96000 is past the count-in and silent.
		_click[i] = t < length ? click_value (t % beat, t < beat) : 0.f;
	}
	rt_deliver_click (nframes, true);
}

// Gives the sample that lies `into` samples after a click's start. Outside the click it is 0, so
// callers may keep counting without knowing its length.
float
SessionClick::click_value (samplecnt_t into, bool accent) const
{
	accent = accent && _click_emphasis.load (std::memory_order_relaxed);
	std::vector<Sample> const& file = accent ? _session._ports->_click_emphasis_file : _session._ports->_click_file;
	if (!file.empty ()) {
		return into >= 0 && into < (samplecnt_t) file.size ()
			       ? _click_gain.load (std::memory_order_relaxed) * file[(size_t) into]
			       : 0.f;
	}
	// With no file loaded the click is a 20 ms sine, 960 samples at 48000 Hz. The lower bound of 1
	// keeps the division by burst valid.
	const samplecnt_t burst = std::max<samplecnt_t> (1, _session._sample_rate / 50);
	if (into < 0 || into >= burst) {
		return 0.f;
	}
	const double hz = accent ? 2000.0 : 1000.0;
	// The ramp falls to nothing over the burst, so the click ends without a step. At 48000 Hz,
	// unaccented, into = 12 gives a sine of 1 and a ramp of 0.9875, about 0.494 of the gain.
	return 0.5f * _click_gain.load (std::memory_order_relaxed) * (1.f - (float) into / (float) burst) *
	       (float) std::sin (2.0 * M_PI * hz * (double) into / (double) _session._sample_rate);
}

void
SessionClick::rt_click (samplepos_t pos, pframes_t nframes)
{
	TempoMap const* map = _session._tempo_map.get ();
	if (!map || _click.size () < nframes) {
		return;
	}
	/* the beats that fall in this block; while the map is being changed
	 * no new click starts, the sounding one goes on */
	samplepos_t starts[32];
	bool accents[32];
	int n = 0;
	if (map->lock ().reader_trylock ()) {
		// The small allowance keeps a beat that rounding puts just behind pos: 4.0000000001
		// becomes 4, not 5.
		double b = std::ceil (map->beat_at_sample (pos) - 1e-9);
		for (samplepos_t at = map->sample_at_beat (b); at < pos + (samplepos_t) nframes && n < 32;
		     at = map->sample_at_beat (++b)) {
			// The allowance can also pick a beat before pos. Its negative offset would match no
			// frame below and hold up the starts after it.
			if (at >= pos) {
				starts[n] = at - pos;
				accents[n] = map->bbt_at_beat (b).beats == 1;
				++n;
			}
		}
		map->lock ().reader_unlock ();
	}
	int next = 0;
	for (pframes_t i = 0; i < nframes; ++i) {
		// The starts ascend, so one index is enough. A new beat cuts off a click still sounding;
		// without one, _rt_click_into carries the click across blocks, and a negative value is
		// silence.
		if (next < n && starts[next] == (samplepos_t) i) {
			_rt_click_into = 0;
			_rt_click_accent = accents[next++];
		}
		_click[i] = _rt_click_into >= 0 ? click_value (_rt_click_into++, _rt_click_accent) : 0.f;
	}
	rt_deliver_click (nframes, true);
}

void
SessionClick::rt_deliver_click (pframes_t nframes, bool sounding)
{
	if (sounding && _session._ports->_click_to_master.load (std::memory_order_relaxed)) {
		if (Route* m = _session._routes->_master_out.get ()) {
			Sample const* chans[2] = { _click.data (), _click.data () };
			m->mix_into_input (chans, 2, 1.f, nframes);
		}
	}
	if (!_session._ports->_click_io || !AudioEngine::in_process_callback ()) {
		return;
	}
	if (AudioPort* p = _session._ports->_click_io->audio_rt (0)) {
		p->publish (nframes);
	}
}

} // namespace SORREL
