/*
 * Plays a playlist from disk through one ring buffer per channel: refill() fills the rings ahead
 * of time and rt_read() empties them in the process thread. A seek ties the two sides together:
 * request_seek() raises _seek_req, refill() resets and refills the rings, then sets _seek_done to
 * the count it served. While the two counts differ the process thread leaves the rings alone. A
 * changed loop or a set _overwrite flag ends in a seek too, since the rings then hold stale
 * samples.
 */
#include "sorrel/disk_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"

namespace SORREL {

Kiln::Signal0<void> DiskReader::Underrun;

namespace {
std::atomic<bool> underrun_noted { false };
thread_local bool butler_thread = false;
} // namespace

void
DiskReader::note_underrun ()
{
	// rt_read() comes here in the process thread, so this sets a flag and wakes the notifier; the
	// signal goes out in emit_pending().
	underrun_noted.store (true, std::memory_order_release);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->wake_notifier ();
	}
}

bool
DiskReader::emit_pending ()
{
	// The exchange clears the flag as it reads it, so several underruns between two calls give one
	// signal.
	if (!underrun_noted.exchange (false, std::memory_order_acq_rel)) {
		return false;
	}
	Underrun (); /* EMIT SIGNAL */
	return true;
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

DiskReader::DiskReader (Session& s, uint32_t n_channels, samplecnt_t ring_samples)
	: _session (s)
{
	const uint32_t sz = (uint32_t) std::clamp<samplecnt_t> (ring_samples, 8192, 1 << 26);
	// At least one ring even for zero channels: rt_read() and refill() look at _rings[0] without
	// asking.
	for (uint32_t c = 0; c < std::max<uint32_t> (1, n_channels); ++c) {
		_rings.emplace_back (new Kiln::RingBuffer<Sample> (sz));
	}
}

DiskReader::~DiskReader () {}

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
	// Told after the swap, so whoever acts on it finds the new playlist in place.
	contents_changed ();
}

void
DiskReader::request_seek (samplepos_t pos)
{
	/* what the butler reads next is after any edit told so far */
	_overwrite.store (false, std::memory_order_relaxed);
	_seek_target.store (pos, std::memory_order_relaxed);
	// Raised last, with release: a refill() that sees the new count also sees the target.
	_seek_req.fetch_add (1, std::memory_order_release);
	_session.wake_butler ();
}

bool
DiskReader::rt_ready () const
{
	return _seek_done.load (std::memory_order_acquire) == _seek_req.load (std::memory_order_relaxed);
}

bool
DiskReader::seek_pending () const
{
	return _seek_req.load (std::memory_order_acquire) != _seek_done.load (std::memory_order_relaxed);
}

samplepos_t
DiskReader::loop_advance (samplepos_t pos, samplecnt_t n, samplepos_t ls, samplepos_t le)
{
	// With a loop of 100 to 1000, 100 samples from 950 end at 100 + (1050 - 100) % 900 = 150. From
	// outside the loop the position runs straight on.
	if (le > ls && pos >= ls && pos < le && pos + n >= le) {
		return ls + (pos + n - ls) % (le - ls);
	}
	return pos + n;
}

// Cuts a read at the loop's end: 100 samples from 950 in a loop of 100 to 1000 give {950, 50} and
// {100, 50}, with next 150. If max segments do not cover n, next is where the caller goes on.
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
	// Empty loops are stored as 0, 0, so going from one empty loop to another makes no seek.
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

bool
DiskReader::rt_seek (samplepos_t pos, samplepos_t ls, samplepos_t le)
{
	if (loop_changed (ls, le)) {
		request_seek (pos);
		return false;
	}
	if (_overwrite.exchange (false, std::memory_order_acq_rel)) {
		request_seek (pos);
		return false;
	}
	if (!rt_ready ()) {
		// Asking again for the same target would raise the count and make the butler start over.
		if (_seek_target.load (std::memory_order_relaxed) != pos) {
			request_seek (pos);
		}
		return false;
	}
	if (_ring_pos.load (std::memory_order_relaxed) == pos) {
		return true;
	}
	request_seek (pos);
	return false;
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
	if (loop_changed (ls, le) || _overwrite.exchange (false, std::memory_order_acq_rel)) {
		/* an edit or another loop: what the rings hold is stale */
		request_seek (pos);
		return silence ();
	}
	if (!rt_ready ()) {
		return silence ();
	}
	uint32_t avail = _rings[0]->read_space ();
	for (auto const& r : _rings) {
		avail = std::min (avail, r->read_space ());
	}
	const samplepos_t rp = _ring_pos.load (std::memory_order_relaxed);
	if (rp != pos) {
		// With the rings at 1000, pos 1256 and 4096 samples to read, 256 are skipped and 3840
		// stay.
		if (rp >= 0 && pos > rp && pos - rp <= (samplepos_t) avail) {
			/* the rings were made before a wait: catch up */
			for (auto const& r : _rings) {
				r->increment_read_idx ((uint32_t) (pos - rp));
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
	// Rings the caller did not ask for move on too: refill() judges the free room by the first
	// ring alone.
	for (uint32_t c = 0; c < n_channels (); ++c) {
		if (c < nch) {
			_rings[c]->read (dst[c], n);
		} else {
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

// cnt must fit the free room of the rings. Each channel starts from the same _file_pos, which
// moves on after the last one; without a playlist silence is written at the same pace.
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

bool
DiskReader::refill (samplecnt_t chunk)
{
	boost::shared_ptr<Playlist> pl;
	{
		// The copy keeps the playlist alive while it is read without the lock.
		std::lock_guard<std::mutex> lm (_playlist_lock);
		pl = _playlist;
	}
	const uint64_t req = _seek_req.load (std::memory_order_acquire);
	if (req != _seek_done.load (std::memory_order_relaxed)) {
		/* the process thread keeps off the rings until _seek_done is req */
		const samplepos_t target = _seek_target.load (std::memory_order_relaxed);
		for (auto const& r : _rings) {
			r->reset ();
		}
		_file_pos = std::max<samplepos_t> (0, target);
		_ring_pos.store (_file_pos, std::memory_order_relaxed);
		read_into_rings (pl.get (), std::min (chunk, capacity ()));
		// Last, with release: this hands the filled rings and _ring_pos to the process thread. It
		// stores the count read at the start, so a seek asked for meanwhile stays pending.
		_seek_done.store (req, std::memory_order_release);
		return true;
	}
	if ((samplecnt_t) _rings[0]->write_space () < chunk) {
		return false;
	}
	read_into_rings (pl.get (), chunk);
	return true;
}

} // namespace SORREL
