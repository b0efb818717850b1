/*
 * Streams a playlist to the process thread through one ring buffer per channel. The butler fills
 * the rings in refill(); the rt_ methods empty them and ask for a seek when the rings hold the
 * wrong place, direction or loop. Two counters hand the rings over: request_seek() raises
 * _seek_req, refill() rebuilds the rings and then sets _seek_done to the request it served, and
 * the read methods stay off the rings while the two differ. _ring_pos is the timeline sample at
 * the read end, _file_pos the next one to fetch from the playlist.
 */
#include "sorrel/disk_reader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/session_context.h"
#include "sorrel/varispeed.h"

namespace SORREL {

Kiln::Signal0<void> DiskReader::Underrun;

namespace {
std::atomic<bool> underrun_noted { false };
std::atomic<bool> rings_grow { true };
/* what a speed block interpolates at a time, from each channel */
const size_t run_samples = 8192;
thread_local bool butler_thread = false;
/* the engine's notifier */
void
tell_underruns (EngineClient*)
{
	DiskReader::emit_pending ();
}

} // namespace

// Called in the middle of reading a block, so it just sets a flag and wakes the notifier; the
// signal goes out later, from emit_pending().
void
DiskReader::note_underrun ()
{
	underrun_noted.store (true, std::memory_order_release);
	AudioEngine::set_notices (AudioEngine::DiskReaderNotices, &tell_underruns);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->wake_notifier ();
	}
}

// The exchange clears the flag as it reads it, so several underruns noted before the notifier runs
// give one signal.
bool
DiskReader::emit_pending ()
{
	if (!underrun_noted.exchange (false, std::memory_order_acq_rel)) {
		return false;
	}
	Underrun (); /* EMIT SIGNAL */
	return true;
}

void
DiskReader::set_rings_grow (bool yn)
{
	rings_grow.store (yn);
}

bool
DiskReader::in_butler ()
{
	return butler_thread;
}

void
DiskReader::set_in_butler (bool yn)
{
	butler_thread = yn;
}

namespace {

// Rounds up to a power of two, which the index mask in peek() depends on, within 8192 and 1 << 26:
// 10000 samples give 16384.
uint32_t
ring_size (samplecnt_t samples)
{
	uint32_t sz = 1;
	while (sz < (uint32_t) std::clamp<samplecnt_t> (samples, 8192, 1 << 26)) {
		sz <<= 1;
	}
	return sz;
}

} // namespace

DiskReader::DiskReader (SessionContext& s, uint32_t n_channels, samplecnt_t ring_samples)
	: _session (s)
	, _n_channels (std::max<uint32_t> (1, n_channels))
{
	// Rings start at the idle size where that is smaller; _full_ring keeps the size they grow to
	// at the first rt_seek(). _capacity tells the full size from the start, less the one slot a
	// ring keeps free.
	const uint32_t full = ring_size (ring_samples);
	const uint32_t sz = std::min (full, ring_size (idle_ring));
	for (uint32_t c = 0; c < std::max<uint32_t> (1, n_channels); ++c) {
		_rings.emplace_back (new Kiln::RingBuffer<Sample> (sz));
	}
	_full_ring.store (full);
	_idle_rings.store (sz < full);
	_capacity.store ((samplecnt_t) full - 1);
	_before.assign (_rings.size (), 0.f);
	_run.resize (run_samples);
}

DiskReader::~DiskReader () {}

void
DiskReader::set_ring_samples (samplecnt_t ring_samples)
{
	const uint32_t sz = ring_size (ring_samples);
	_full_ring.store (sz);
	_capacity.store ((samplecnt_t) sz - 1, std::memory_order_release);
	if (_idle_rings.load (std::memory_order_acquire)) {
		/* the first roll makes them */
		return;
	}
	// The new rings are only parked in _new_rings: refill() puts them in at the next seek, when
	// the reader is off the rings. After the swap, made holds any set still parked from before and
	// frees it once the lock is gone.
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> made;
	for (uint32_t c = 0; c < n_channels (); ++c) {
		made.emplace_back (new Kiln::RingBuffer<Sample> (sz));
	}
	{
		std::lock_guard<std::mutex> lm (_resize_lock);
		_new_rings.swap (made);
	}
	/* the next read asks the butler for the rings again */
	contents_changed ();
	_session.wake_butler ();
}

void
DiskReader::set_playlist (boost::shared_ptr<Playlist> p)
{
	_contents_connection.disconnect ();
	if (p) {
		p->ContentsChanged.connect_same_thread (_contents_connection, [this] () { contents_changed (); });
	}
	{
		std::lock_guard<std::mutex> lm (_playlist_lock);
		_playlist = p;
	}
	contents_changed ();
}

void
DiskReader::request_seek (samplepos_t pos, int direction)
{
	/* what the butler reads next is after any edit told so far */
	_overwrite.store (false, std::memory_order_relaxed);
	// Target and direction go in before the counter: its release makes them visible to the butler,
	// which acquires _seek_req first.
	_seek_target.store (pos, std::memory_order_relaxed);
	_seek_dir.store (direction < 0 ? -1 : 1, std::memory_order_relaxed);
	_seek_req.fetch_add (1, std::memory_order_release);
	_session.wake_butler ();
}

// The acquire pairs with the release at the end of refill(): once this is true, the reader sees
// the new rings and their position.
bool
DiskReader::rt_ready () const
{
	return _seek_done.load (std::memory_order_acquire) == _seek_req.load (std::memory_order_relaxed);
}

bool
DiskReader::rt_holds (pframes_t n) const
{
	for (auto const& r : _rings) {
		if (r->read_space () < n) {
			return false;
		}
	}
	return true;
}

bool
DiskReader::seek_pending () const
{
	return _seek_req.load (std::memory_order_acquire) != _seek_done.load (std::memory_order_relaxed);
}

// Moves pos on by n and wraps at the loop's end: in a loop from 100 to 200, 190 plus 20 gives 110,
// and 190 plus 10 gives 100. A pos outside the loop runs straight on.
samplepos_t
DiskReader::loop_advance (samplepos_t pos, samplecnt_t n, samplepos_t ls, samplepos_t le)
{
	if (le > ls && pos >= ls && pos < le && pos + n >= le) {
		return ls + (pos + n - ls) % (le - ls);
	}
	return pos + n;
}

// Cuts n samples into pairs of start and length that don't cross the loop's end: in a loop from
// 100 to 200, pos 190 and n 20 give 190 for 10 and 100 for 10, with next 110. It stops after max
// pairs, and next then tells where to go on.
int
DiskReader::loop_segments (samplepos_t pos, samplecnt_t n, samplepos_t ls, samplepos_t le, samplepos_t (*seg)[2],
			   int max, samplepos_t& next)
{
	int k = 0;
	const bool loop = le > ls && pos >= ls && pos < le;
	while (n > 0 && k < max) {
		const samplecnt_t len = loop ? std::min<samplecnt_t> (n, le - pos) : n;
		seg[k][0] = pos;
		seg[k][1] = len;
		++k;
		n -= len;
		pos += len;
		if (loop && pos >= le) {
			pos = ls;
		}
	}
	next = pos;
	return k;
}

bool
DiskReader::loop_changed (samplepos_t s, samplepos_t e)
{
	// An empty range is stored as 0, 0, so going from one empty range to another is no change and
	// asks for no seek.
	if (e <= s) {
		s = e = 0;
	}
	if (s == _loop_start.load (std::memory_order_relaxed) && e == _loop_end.load (std::memory_order_relaxed)) {
		return false;
	}
	_loop_start.store (s, std::memory_order_relaxed);
	_loop_end.store (e, std::memory_order_relaxed);
	return true;
}

// True once the rings start at the first sample needed, in the right direction and with the right
// loop. It can be called repeatedly while the butler works.
bool
DiskReader::rt_seek (samplepos_t pos, samplepos_t ls, samplepos_t le, double frac, int direction)
{
	direction = direction < 0 ? -1 : 1;
	if (direction < 0) {
		ls = le = 0;
	}
	const samplepos_t first = Varispeed::first_sample (pos, frac, direction);
	/* the first seek: the butler makes the full rings, then fills them
	 * from here (the request first: once it is done, so are the rings) */
	if (!_grow.load (std::memory_order_acquire) && _idle_rings.load (std::memory_order_acquire) &&
	    rings_grow.load (std::memory_order_relaxed)) {
		loop_changed (ls, le);
		_grow.store (true, std::memory_order_release);
		request_seek (first, direction);
		return false;
	}
	if (loop_changed (ls, le)) {
		request_seek (first, direction);
		return false;
	}
	if (take_overwrite ()) {
		request_seek (first, direction);
		return false;
	}
	// A pending request for the same place is left alone; raising _seek_req again on each call
	// would keep the butler from catching up.
	if (!rt_ready ()) {
		if (_seek_target.load (std::memory_order_relaxed) != first ||
		    _seek_dir.load (std::memory_order_relaxed) != direction) {
			request_seek (first, direction);
		}
		return false;
	}
	if (_ring_pos.load (std::memory_order_relaxed) == first && _dir.load (std::memory_order_relaxed) == direction) {
		return true;
	}
	request_seek (first, direction);
	return false;
}

// Copies without moving the read index, in two parts when the stretch runs past the buffer's end:
// with 8192 slots, r 8190 and count 5 take 2 samples there and 3 from the start. The caller makes
// sure that from + count samples are in the ring.
void
DiskReader::peek (uint32_t chan, uint32_t from, Sample* dst, uint32_t count)
{
	Kiln::RingBuffer<Sample>& rb = *_rings[chan];
	const uint32_t mask = rb.bufsize () - 1;
	const uint32_t r = (rb.get_read_idx () + from) & mask;
	const uint32_t n1 = std::min (count, rb.bufsize () - r);
	std::copy (rb.buffer () + r, rb.buffer () + r + n1, dst);
	if (count > n1) {
		std::copy (rb.buffer (), rb.buffer () + (count - n1), dst + n1);
	}
}

// How far first lies into the rings, or -1 if it is outside them. Backwards the rings count down,
// so with _ring_pos 500 sample 490 is at offset 10. An offset equal to avail still passes; the
// caller's length check turns it down.
int64_t
DiskReader::rt_offset_of (samplepos_t first, int direction, uint32_t avail) const
{
	const samplepos_t rp = _ring_pos.load (std::memory_order_relaxed);
	if (rp < 0) {
		return -1;
	}
	const samplepos_t off = direction > 0 ? first - rp : rp - first;
	return off >= 0 && off <= (samplepos_t) avail ? off : -1;
}

bool
DiskReader::rt_read (Sample* const* dst, uint32_t nch, samplepos_t pos, pframes_t n, samplepos_t ls, samplepos_t le)
{
	nch = std::min (nch, n_channels ());
	auto silence = [&] () {
		for (uint32_t c = 0; c < nch; ++c) {
			memset (dst[c], 0, sizeof (Sample) * n);
		}
		return false;
	};
	if (loop_changed (ls, le) || take_overwrite ()) {
		/* an edit or another loop: what the rings hold is stale */
		request_seek (pos);
		return silence ();
	}
	if (!rt_ready ()) {
		return silence ();
	}
	if (_dir.load (std::memory_order_relaxed) != 1) {
		request_seek (pos);
		return silence ();
	}
	uint32_t avail = _rings[0]->read_space ();
	for (auto const& r : _rings) {
		avail = std::min (avail, r->read_space ());
	}
	const samplepos_t rp = _ring_pos.load (std::memory_order_relaxed);
	if (rp != pos) {
		if (rp >= 0 && pos > rp && pos - rp <= (samplepos_t) avail) {
			/* the rings were made before a wait: catch up */
			for (uint32_t c = 0; c < n_channels (); ++c) {
				peek (c, (uint32_t) (pos - rp - 1), &_before[c], 1);
				_rings[c]->increment_read_idx ((uint32_t) (pos - rp));
			}
			avail -= (uint32_t) (pos - rp);
		} else {
			avail = 0;
		}
	}
	if (avail < n) {
		/* late: start again a little ahead, where the butler can be in time */
		request_seek (pos + n);
		note_underrun ();
		return silence ();
	}
	// Channels without an output are moved on too, or the rings would drift apart. _before keeps
	// the last sample passed, which rt_read_at_speed() needs to interpolate from.
	for (uint32_t c = 0; c < n_channels (); ++c) {
		if (c < nch) {
			/* the block's last sample from where it was read to */
			_rings[c]->read (dst[c], n);
			_before[c] = dst[c][n - 1];
		} else {
			peek (c, n - 1, &_before[c], 1);
			_rings[c]->increment_read_idx (n);
		}
	}
	/* past the loop's end the rings went on from its start */
	_ring_pos.store (loop_advance (pos, n, _loop_start.load (std::memory_order_relaxed),
				       _loop_end.load (std::memory_order_relaxed)),
			 std::memory_order_relaxed);
	if (_rings[0]->read_space () < _rings[0]->bufsize () / 2) {
		_session.wake_butler ();
	}
	return true;
}

bool
DiskReader::rt_read_at_speed (Sample* const* dst, uint32_t nch, samplepos_t pos, double frac, double speed, pframes_t n,
			      samplepos_t ls, samplepos_t le)
{
	const int dir = speed < 0.0 ? -1 : 1;
	if (dir < 0) {
		ls = le = 0;
	}
	const double rate = std::fabs (speed);
	nch = std::min (nch, n_channels ());
	auto silence = [&] () {
		for (uint32_t c = 0; c < nch; ++c) {
			memset (dst[c], 0, sizeof (Sample) * n);
		}
		return false;
	};
	const samplepos_t first = Varispeed::first_sample (pos, frac, dir);
	if (loop_changed (ls, le) || take_overwrite ()) {
		request_seek (first, dir);
		return silence ();
	}
	if (!rt_ready ()) {
		return silence ();
	}
	if (_dir.load (std::memory_order_relaxed) != dir) {
		request_seek (first, dir);
		return silence ();
	}
	uint32_t avail = _rings[0]->read_space ();
	for (auto const& r : _rings) {
		avail = std::min (avail, r->read_space ());
	}
	/* where the next block starts, as the session's transport goes */
	samplepos_t next;
	double next_frac;
	Varispeed::advance (pos, frac, speed, n, ls, le, next, next_frac);
	const samplepos_t next_first = Varispeed::first_sample (next, next_frac, dir);
	samplecnt_t passed = dir > 0 ? next_first - first : first - next_first;
	// Forwards, a next_first before first means that the loop wrapped: loop 100 to 200, first 195
	// and next_first 105 give 5 + 5 = 10 samples.
	if (passed < 0) {
		passed = (le - first) + (next_first - ls); // wrapped
	}
	const double phase = Varispeed::phase (frac, dir);
	const int64_t off = rt_offset_of (first, dir, avail);
	// The rings must hold both what is interpolated and what is stepped over, whichever is more,
	// and one sample beyond.
	const samplecnt_t need = std::max (Varispeed::span (phase, rate, n), passed) + 1;
	if (off < 0 || off + need > (int64_t) avail) {
		/* late: start again where the next block is */
		request_seek (std::max<samplepos_t> (0, next_first), dir);
		note_underrun ();
		return silence ();
	}
	for (uint32_t c = 0; c < n_channels (); ++c) {
		if (c < nch) {
			/* in pieces that fit the run, each with the sample before it */
			double u = phase;
			uint32_t base = (uint32_t) off;
			for (pframes_t done = 0; done < n;) {
				pframes_t m = n - done;
				// Output frames whose input still fits into _run: at rate 2 and u 0 that is 8186 /
				// 2 + 1 = 4094. m is kept at 1 or more so that the loop moves on.
				const double fit = ((double) _run.size () - 6.0 - u) / rate + 1.0;
				if (fit < (double) m) {
					m = std::max<pframes_t> (1, (pframes_t) fit);
				}
				const samplecnt_t sp = Varispeed::span (u, rate, m);
				if (base == 0) {
					_run[0] = _before[c];
				} else {
					peek (c, base - 1, &_run[0], 1);
				}
				peek (c, base, &_run[1], (uint32_t) sp);
				Varispeed::interpolate (&_run[1], u, rate, dst[c] + done, m);
				// Whole steps go to base and the rest stays in u: u 0.25, rate 1.5 and m 3 end at
				// 4.75, so base moves by 4 and u becomes 0.75.
				const double end = u + rate * (double) m;
				const double whole = std::floor (end);
				base += (uint32_t) whole;
				u = end - whole;
				done += m;
			}
		}
		// A slow block may use up no sample at all; _before is then still the right one.
		if (off + passed > 0) {
			peek (c, (uint32_t) (off + passed - 1), &_before[c], 1);
		}
		_rings[c]->increment_read_idx ((uint32_t) (off + passed));
	}
	_ring_pos.store (next_first, std::memory_order_relaxed);
	if (_rings[0]->read_space () < _rings[0]->bufsize () / 2) {
		_session.wake_butler ();
	}
	return true;
}

void
DiskReader::read_into_rings (Playlist const* pl, samplecnt_t cnt)
{
	/* a loop is read across its end, so the wrap needs no seek */
	const samplepos_t ls = _loop_start.load (std::memory_order_relaxed);
	const samplepos_t le = _loop_end.load (std::memory_order_relaxed);
	_chunk.resize ((size_t) cnt);
	samplepos_t next = _file_pos;
	for (uint32_t c = 0; c < n_channels (); ++c) {
		samplepos_t from = _file_pos;
		for (samplecnt_t done = 0; done < cnt;) {
			samplepos_t seg[64][2];
			// A very short loop needs more than 64 segments, hence the loop around this: 8192
			// samples of a 10-sample loop, begun at its start, make 820 segments in 13 rounds.
			const int k = loop_segments (from, cnt - done, ls, le, seg, 64, next);
			for (int i = 0; i < k; ++i) {
				if (pl) {
					pl->read (_chunk.data () + done, seg[i][0], seg[i][1], c, true);
				} else {
					std::fill (_chunk.begin () + done, _chunk.begin () + done + seg[i][1], 0.f);
				}
				done += seg[i][1];
			}
			from = next;
		}
		_rings[c]->write (_chunk.data (), (uint32_t) cnt);
	}
	_file_pos = next;
}

void
DiskReader::read_backwards_into_rings (Playlist const* pl, samplecnt_t cnt)
{
	/* _file_pos is the highest sample still to go in; nothing lies before 0 */
	_chunk.resize ((size_t) cnt);
	// With hi 5 and cnt 10, lo is -4: samples 0 to 5 land at the chunk's end and, reversed, come
	// out as 5 down to 0 followed by four zeros. _file_pos is then -5, and further chunks are
	// silence.
	const samplepos_t hi = _file_pos;
	const samplepos_t lo = hi - cnt + 1;
	const samplepos_t from = std::max<samplepos_t> (0, lo);
	for (uint32_t c = 0; c < n_channels (); ++c) {
		std::fill (_chunk.begin (), _chunk.end (), 0.f);
		if (pl && hi >= from) {
			pl->read (_chunk.data () + (from - lo), from, hi - from + 1, c, true);
		}
		std::reverse (_chunk.begin (), _chunk.end ());
		_rings[c]->write (_chunk.data (), (uint32_t) cnt);
	}
	_file_pos = hi - cnt;
}

bool
DiskReader::refill (samplecnt_t chunk)
{
	boost::shared_ptr<Playlist> pl;
	{
		std::lock_guard<std::mutex> lm (_playlist_lock);
		pl = _playlist;
	}
	const uint64_t req = _seek_req.load (std::memory_order_acquire);
	if (req != _seek_done.load (std::memory_order_relaxed)) {
		/* the process thread keeps off the rings until _seek_done is req */
		const samplepos_t target = _seek_target.load (std::memory_order_relaxed);
		// Holds the replaced rings until this branch returns, so they are freed outside
		// _resize_lock.
		std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> old;
		const bool grow =
			_grow.load (std::memory_order_acquire) && _idle_rings.load (std::memory_order_acquire);
		if (grow) {
			/* the first roll's: here, where allocating is allowed */
			std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> made;
			for (uint32_t c = 0; c < n_channels (); ++c) {
				made.emplace_back (new Kiln::RingBuffer<Sample> ((uint32_t) _full_ring.load ()));
			}
			// This lock must end with its block: the mutex is not recursive, and the next block
			// takes it again.
			std::lock_guard<std::mutex> lm (_resize_lock);
			_new_rings.swap (made);
		}
		{
			std::lock_guard<std::mutex> lm (_resize_lock);
			if (!_new_rings.empty ()) {
				old.swap (_rings);
				_rings.swap (_new_rings);
			}
		}
		if (grow) {
			_idle_rings.store (false, std::memory_order_release);
			_grow.store (false, std::memory_order_release);
		}
		for (auto const& r : _rings) {
			r->reset ();
		}
		const int dir = _seek_dir.load (std::memory_order_relaxed);
		_file_pos = std::max<samplepos_t> (0, target);
		_ring_pos.store (_file_pos, std::memory_order_relaxed);
		_dir.store (dir, std::memory_order_relaxed);
		/* the cubic's sample before the first */
		const samplepos_t before = _file_pos - dir;
		for (uint32_t c = 0; c < n_channels (); ++c) {
			_before[c] = 0.f;
			if (pl && before >= 0) {
				pl->read (&_before[c], before, 1, c, true);
			}
		}
		const samplecnt_t room = (samplecnt_t) _rings[0]->bufsize () - 1;
		if (dir > 0) {
			read_into_rings (pl.get (), std::min (chunk, room));
		} else {
			read_backwards_into_rings (pl.get (), std::min (chunk, room));
		}
		// Comes last, as it gives the rings back to the reader. It stores the request read at the
		// top, so a seek asked for meanwhile leaves the counters unequal and the next refill()
		// starts over.
		_seek_done.store (req, std::memory_order_release);
		return true;
	}
	if ((samplecnt_t) _rings[0]->write_space () < chunk) {
		return false;
	}
	/* stopped, what a roll starts from is enough: more comes as it rolls */
	if (!_free_running.load (std::memory_order_acquire) && !_session.transport_rolling () &&
	    (samplecnt_t) _rings[0]->read_space () >= idle_ring) {
		return false;
	}
	if (_dir.load (std::memory_order_relaxed) > 0) {
		read_into_rings (pl.get (), chunk);
	} else {
		read_backwards_into_rings (pl.get (), chunk);
	}
	return true;
}

} // namespace SORREL
