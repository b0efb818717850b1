/* Route: the process thread's part, and the reset before a render. */
#include "sorrel/route.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <kiln/tsan_lock.h>

#include "gain_ramp.h"
#include "sorrel/audioengine.h"
#include "sorrel/denormals.h"
#include "sorrel/mute_master.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route_context.h"

namespace SORREL {

// Takes the route through one block. The input is cleared, sources are mixed into it, process()
// carries it through automation, polarity, trim, the processors, panning and the masters' gain,
// and finish_outputs() applies the main mute and publishes the ports. The calls have to come in
// that order, because mixing adds to what the input holds and each later step works in place on
// the same buffers. Running gains are carried from block to block so that changes glide, and
// reset_processing() sets gains to their targets before a render.
void
Route::clear_input (pframes_t nframes)
{
	for (auto& b : _in_bufs) {
		memset (b.data (), 0, sizeof (Sample) * nframes);
	}
}

void
Route::mix_into_input (Route const& from, gain_t gain, pframes_t nframes)
{
	// The shorter side decides: a source of two channels mixed into an input of one adds only its
	// first.
	const uint32_t n = std::min (from.n_buffers (), (uint32_t) _in_bufs.size ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = from.buffer (c);
		Sample* dst = _in_bufs[c].data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			dst[i] += src[i] * gain;
		}
	}
}

void
Route::mix_into_input (Sample const* const* chans, uint32_t n, gain_t gain, pframes_t nframes)
{
	n = std::min (n, (uint32_t) _in_bufs.size ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = chans[c];
		Sample* dst = _in_bufs[c].data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			dst[i] += src[i] * gain;
		}
	}
}

void
Route::mix_into_input (uint32_t chn, Sample const* src, pframes_t nframes)
{
	if (chn >= _in_bufs.size () || !src) {
		return;
	}
	Sample* dst = _in_bufs[chn].data ();
	for (pframes_t i = 0; i < nframes; ++i) {
		dst[i] += src[i];
	}
}

void
Route::mix_into_input (Sample const* const* chans, uint32_t n, gain_t from, gain_t to, pframes_t nframes,
		       gain_t const* chan_gain)
{
	// A steady gain without per-channel factors needs no ramp, so the plain loop does it.
	if (from == to && !chan_gain) {
		mix_into_input (chans, n, to, nframes);
		return;
	}
	n = std::min (n, (uint32_t) _in_bufs.size ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = chans[c];
		Sample* dst = _in_bufs[c].data ();
		const gain_t k = chan_gain ? chan_gain[c] : 1.f;
		gain_ramp (from, to, nframes, [=] (pframes_t i, gain_t g) { dst[i] += src[i] * g * k; });
	}
}

void
Route::fill_buffers (samplepos_t, pframes_t nframes, bool)
{
	// The count comes from _bufs alone, so there must be at least as many input buffers as working
	// ones.
	for (uint32_t c = 0; c < _bufs.size (); ++c) {
		memcpy (_bufs[c].data (), _in_bufs[c].data (), sizeof (Sample) * nframes);
	}
}

// One flag for each thread: process() sets it for the block its thread is playing, so a route
// played on another thread does not disturb it.
thread_local bool Route::_rt_block_rolling = false;

void
Route::automation_run (samplepos_t position, pframes_t nframes, bool rolling) noexcept
{
	/* the route's own level controls, gain and pan among them, and its
	 * switches play here and only here (the strip's insert leaves what it
	 * is bound to); the strip's other controls play as their insert runs */
	if (!_automation_cue->load (std::memory_order_relaxed)) {
		return;
	}
	for (AutomationControl* c : _rt_switches) {
		c->automation_run (position, nframes, rolling);
	}
	for (auto const* c : { &_trim_control, &_gain_control, &_pan_control, &_master_assign }) {
		if (*c) {
			(*c)->automation_run (position, nframes, rolling);
		}
	}
	if (_panner_shell) {
		_panner_shell->pannable ()->automation_run (position, nframes, rolling);
	}
	for (auto const& c : _send_level) {
		c->automation_run (position, nframes, rolling);
	}
	for (auto const* l : { &_send_enable, &_send_pan, &_send_pre }) {
		for (auto const& c : *l) {
			c->automation_run (position, nframes, rolling);
		}
	}
	// While a control is still cued the flag has to stay up, so there is nothing to clear.
	for (AutomationControl const* c : _rt_controls) {
		if (c->rt_cued ()) {
			return;
		}
	}
	/* cleared before the controls are looked at again: a change made in
	 * between has either been seen here or raised the flag anew */
	/* an exchange orders the clearing before the looks below, as a fence
	 * would (and the thread checker sees it) */
	_automation_cue->exchange (false, std::memory_order_seq_cst);
	for (AutomationControl const* c : _rt_controls) {
		if (c->rt_cued ()) {
			_automation_cue->store (true, std::memory_order_relaxed);
			return;
		}
	}
}

bool
Route::rt_any_pre_fader_send () noexcept
{
	if (_foldback_tap.load (std::memory_order_relaxed)) {
		return true;
	}
	// The sends are looked through only when a switch has moved; other blocks reuse the last
	// answer.
	if (_send_switches_moved->take ()) {
		_rt_pre_send = false;
		for (size_t i = 0; i < _send_pre.size (); ++i) {
			// A send counts only when it is both pre-fader and enabled.
			if (_send_pre[i]->get_value () > 0.5 && _send_enable[i]->get_value () > 0.5) {
				_rt_pre_send = true;
				break;
			}
		}
	}
	return _rt_pre_send;
}

void
Route::collect_midi (pframes_t nframes)
{
	// Cleared before the early returns, or the last block's events would be played again.
	_midi_buf.clear ();
	if (!_midi_input || !_midi_input_active.load (std::memory_order_relaxed) ||
	    !AudioEngine::in_process_callback ()) {
		return;
	}
	PortEngine::PortHandle h = _midi_input->port_handle ();
	AudioEngine* e = AudioEngine::instance ();
	PortEngine* pe = h && e ? e->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	const uint32_t n = pe->get_midi_event_count (buf);
	for (uint32_t i = 0; i < n; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* data;
		if (pe->midi_event_get (t, size, &data, buf, i) == 0) {
			_midi_buf.push_back (t, (uint32_t) size, data);
		}
	}
}

void
Route::process (samplepos_t position, pframes_t nframes, bool rolling)
{
	if (nframes > max_block) {
		nframes = max_block;
	}
	// Settled once for the block, so the pre-fader copy is either taken whole or not at all.
	const bool pre_tap = rt_any_pre_fader_send () || _pre_listen_tap.load (std::memory_order_relaxed);
	// Reset before the silent returns below, so that no earlier block's MIDI is handed on.
	_rt_midi_out = nullptr;
	auto silence = [&] () {
		// The pre-fader and spread buffers are cleared too, since they would otherwise still hold
		// the last block.
		for (auto* l : { &_bufs, &_pre_bufs, &_spread_bufs }) {
			for (auto& b : *l) {
				memset (b.data (), 0, sizeof (Sample) * nframes);
			}
		}
	};
	if (!_active.load (std::memory_order_relaxed)) {
		silence ();
		return;
	}
	/* the read lock also covers the track's playlist, which an edit may
	 * swap; while an edit holds it this block is silent */
	if (!_processor_lock.reader_trylock ()) {
		silence ();
		return;
	}
	_rt_block_rolling = rolling;
	automation_run (position, nframes, rolling);
	/* what the sends take is muted (or not) from here to the block's end,
	 * a mute the automation just played included */
	_send_gain_start = _send_gain_end;
	// Start and end describe this block's ramp. If the gain drops from 1 to 0, this block has 1
	// and 0, and the next has 0 and 0.
	_send_gain_end = _mute_master->mute_gain_at (MuteMaster::PostFader);
	_pre_send_gain_start = _pre_send_gain_end;
	_pre_send_gain_end = _mute_master->mute_gain_at (MuteMaster::PreFader);
	// The number of processors that run before the disk I/O. With three processors, 2 puts it just
	// before the third, while 3 or more, UINT32_MAX included, puts it after the loop. At 0
	// fill_buffers() does the work and run_disk_io() is not called.
	uint32_t disk_at = 0;
	if (is_track ()) {
		switch (_disk_io_point.load (std::memory_order_relaxed)) {
		case DiskIOPostFader:
			disk_at = UINT32_MAX;
			break;
		case DiskIOCustom:
			disk_at = _custom_disk_io_position.load (std::memory_order_relaxed);
			break;
		default:
			break;
		}
	}
	if (disk_at == 0) {
		fill_buffers (position, nframes, rolling);
	} else {
		fill_live_input (position, nframes, rolling);
	}
	if (_head_taps.load (std::memory_order_relaxed) > 0) {
		// Bounded by both sizes, because the holder count goes up before the tap buffers are in
		// place.
		for (size_t c = 0; c < _head_tap.size () && c < _bufs.size (); ++c) {
			memcpy (_head_tap[c].data (), _bufs[c].data (), sizeof (Sample) * nframes);
		}
	}
	if (_denormal_protection.load (std::memory_order_relaxed)) {
		flush_denormals (nframes);
	}
	if (dc_bias_protection ()) {
		for (auto& b : _bufs) {
			Sample* s = b.data ();
			for (pframes_t i = 0; i < nframes; ++i) {
				s[i] += dc_bias;
			}
		}
	}
	collect_midi (nframes);
	add_playback_midi (position, nframes, rolling);

	BufferSet bs;
	bs.set (_buf_ptrs.data (), (uint32_t) _buf_ptrs.size (), nframes);
	bs.set_midi (_midi_input ? &_midi_buf : nullptr);
	run_meter (MeterInput, bs, position, nframes);
	// Bypassed, the block skips polarity, trim, the processors, panning and the masters' gain.
	// Disk I/O with a later place still has its turn, and the lock has to be given back on this
	// path as well.
	if (_processing_bypassed.load (std::memory_order_relaxed)) {
		if (disk_at > 0) {
			run_disk_io (position, nframes, rolling);
		}
		run_meter (MeterOutput, bs, position, nframes);
		_rt_midi_out = bs.midi ();
		_processor_lock.reader_unlock ();
		return;
	}

	/* polarity: each channel glides through zero to its new sign */
	if (_polarity_moved->take ()) {
		for (uint32_t c = 0; c < _polarity_target.size (); ++c) {
			// Buffers beyond the route's own channels follow the last channel: with one channel
			// and two buffers, both take the polarity of channel 0.
			_polarity_target[c] = _phase_control->inverted (std::min (c, _n_channels - 1)) ? -1.f : 1.f;
		}
	}
	for (uint32_t c = 0; c < _bufs.size (); ++c) {
		glide_gain (_bufs[c].data (), _polarity_gain[c], _polarity_target[c], nframes);
	}

	/* trim: a short glide towards the target keeps steps inaudible; its
	 * automation is applied sample by sample */
	AutomationList const& trim_list = _trim_control->rt_list ();
	if (trim_list.automation_playback () &&
	    trim_list.rt_safe_fill ((double) position, 1.0, _automation_gain.data (), nframes)) {
		Sample const* g = _automation_gain.data ();
		for (auto& b : _bufs) {
			for (pframes_t i = 0; i < nframes; ++i) {
				b[i] *= g[i];
			}
		}
		// The last automated value is kept, so when playback of the automation ends the glide
		// starts from there and does not jump.
		_trim_gain = g[nframes - 1];
	} else {
		glide_gain (_bufs, _trim_gain, (gain_t) _trim_control->get_value (), nframes);
	}

	// Has to come before the loop, as it sets the pan value for the strip's gain stage, which runs
	// in there.
	prepare_panning ();
	samplecnt_t latency = 0;
	uint32_t const custom = _custom_meter_position.load (std::memory_order_relaxed);
	uint32_t index = 0;
	for (auto const& p : _processors) {
		if (index > 0 && index == disk_at) {
			run_disk_io (position, nframes, rolling);
		}
		// Compared before it is counted up, so position 0 meters ahead of the first processor.
		if (index++ == custom) {
			run_meter (MeterCustom, bs, position, nframes);
		}
		// The gain stage is the fader: the pre-fader meter and the pre-fader copy are taken just
		// before it runs.
		if (p.get () == _pan_insert) {
			run_meter (MeterPreFader, bs, position, nframes);
			if (pre_tap) {
				for (size_t c = 0; c < _pre_bufs.size (); ++c) {
					memcpy (_pre_bufs[c].data (), _bufs[c].data (), sizeof (Sample) * nframes);
				}
			}
		}
		p->run (bs, position, nframes);
		latency += p->signal_latency ();
		/* the gain stage says when it left its output alone because it
		 * is silent: the host makes it so */
		if (p.get () == _pan_insert) {
			// Has to happen before run_panning(), which copies the last buffer to the spread
			// outputs.
			if (_silent_port >= 0 && _pan_plugin->control ((uint32_t) _silent_port) > 0.5f) {
				for (auto& b : _bufs) {
					memset (b.data (), 0, sizeof (Sample) * nframes);
				}
			}
			run_panning (nframes);
			run_meter (MeterPostFader, bs, position, nframes);
		}
	}
	// Catches a place past the end of the list, which the loop never reached.
	if (disk_at > 0 && disk_at >= index) {
		run_disk_io (position, nframes, rolling);
	}
	if (custom >= index) {
		run_meter (MeterCustom, bs, position, nframes);
	}
	if (!_pan_insert) {
		for (auto& b : _spread_bufs) {
			memcpy (b.data (), _bufs.back ().data (), sizeof (Sample) * nframes);
		}
	}
	// Without a gain stage the pre-fader copy is what the processors left, still without the
	// masters' gain.
	if (pre_tap && !_pan_insert) {
		for (size_t c = 0; c < _pre_bufs.size (); ++c) {
			memcpy (_pre_bufs[c].data (), _bufs[c].data (), sizeof (Sample) * nframes);
		}
	}
	// Reported only when the sum changes, so a steady route does not trouble the session in each
	// block.
	if (latency != _signal_latency.load (std::memory_order_relaxed)) {
		_signal_latency.store (latency);
		_session.note_latency_change_rt ();
	}
	/* the masters' gain, glided like the trim */
	glide_gain (_bufs, _vca_gain_rt, _vca_gain.load (std::memory_order_relaxed), nframes, &_spread_bufs);
	// This meter sees the masters' gain but not the main mute, which finish_outputs() applies
	// later.
	run_meter (MeterOutput, bs, position, nframes);
	_rt_midi_out = bs.midi ();
	// Still under the read lock, so the processor list cannot be edited while this runs.
	processed (position, nframes);
	_processor_lock.reader_unlock ();
}

void
Route::hold_head_tap ()
{
	// Only the first holder sets up the buffers; later ones just raise the count.
	if (_head_taps.fetch_add (1) > 0) {
		return;
	}
	std::vector<SampleBuffer> tap;
	for (uint32_t c = 0; c < _n_channels; ++c) {
		tap.emplace_back (max_block);
	}
	// The buffers were allocated before the lock is taken. The lock is declared after the vector,
	// so it is released first and the old buffers are freed outside it.
	Kiln::TsanLock pl (_session.engine ().process_lock ());
	_head_tap.swap (tap);
}

void
Route::release_head_tap ()
{
	int n = _head_taps.load ();
	// A failed exchange loads the current count into n and tries again. The test for n > 0 keeps a
	// release without a hold from taking the count below zero.
	while (n > 0 && !_head_taps.compare_exchange_weak (n, n - 1)) {
	}
}

void
Route::flush_denormals (pframes_t nframes) noexcept
{
	for (auto& b : _bufs) {
		Sample* s = b.data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			// min() is the smallest normal float, about 1.18e-38, so a sample of 1e-39 becomes
			// zero while ordinary quiet samples stay.
			if (s[i] != 0.f && std::fabs (s[i]) < std::numeric_limits<Sample>::min ()) {
				s[i] = 0.f;
			}
		}
	}
}

void
Route::finish_outputs (pframes_t nframes)
{
	if (nframes > max_block) {
		nframes = max_block;
	}
	glide_gain (_bufs, _main_mute_gain, _mute_master->mute_gain_at (MuteMaster::Main), nframes, &_spread_bufs);
	publish_outputs (nframes);
}

void
Route::publish_outputs (pframes_t nframes)
{
	/* a render outside the process thread leaves the device alone */
	if (!AudioEngine::in_process_callback ()) {
		return;
	}
	const uint32_t n = _output->n_audio_rt ();
	for (uint32_t i = 0; i < n; ++i) {
		_output->audio_rt (i)->publish (nframes);
	}
}

void
Route::reset_processing ()
{
	// Waits for the lock, unlike process(), so the reset is not skipped while an edit is going on.
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		for (uint32_t i = 0; pi && i < pi->get_count (); ++i) {
			pi->plugin (i)->reset ();
		}
	}
	// Set straight to the target, or the render would begin with a glide from wherever the last
	// block ended.
	_trim_gain = (gain_t) _trim_control->get_value ();
	// With no panner remembered, the next run_panning() takes the current one for new and resets
	// its gains.
	_rt_last_panner = nullptr;
	_main_mute_gain = _mute_master->mute_gain_at (MuteMaster::Main);
	_send_gain_start = _send_gain_end = _mute_master->mute_gain_at (MuteMaster::PostFader);
	for (uint32_t c = 0; c < _polarity_gain.size (); ++c) {
		_polarity_gain[c] = _phase_control->inverted (std::min (c, _n_channels - 1)) ? -1.f : 1.f;
	}
}

} // namespace SORREL
