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
	underrun_noted.store (true, std::memory_order_release);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->wake_notifier ();
	}
}

bool
DiskReader::emit_pending ()
{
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
	contents_changed ();
}

void
DiskReader::request_seek (samplepos_t pos)
{
	_seek_target.store (pos, std::memory_order_relaxed);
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

bool
DiskReader::rt_seek (samplepos_t pos)
{
	if (_overwrite.exchange (false, std::memory_order_acq_rel)) {
		request_seek (pos);
		return false;
	}
	if (!rt_ready ()) {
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
DiskReader::rt_read (Sample* const* dst, uint32_t nch, samplepos_t pos, pframes_t n)
{
	nch = std::min (nch, n_channels ());
	auto silence = [&] () {
		for (uint32_t c = 0; c < nch; ++c) {
			memset (dst[c], 0, sizeof (Sample) * n);
		}
		return false;
	};
	if (_overwrite.exchange (false, std::memory_order_acq_rel)) {
		/* an edit: what the rings hold is stale */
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
	for (uint32_t c = 0; c < n_channels (); ++c) {
		if (c < nch) {
			_rings[c]->read (dst[c], n);
		} else {
			_rings[c]->increment_read_idx (n);
		}
	}
	_ring_pos.store (pos + n, std::memory_order_relaxed);
	if (_rings[0]->read_space () < _rings[0]->bufsize () / 2) {
		_session.wake_butler ();
	}
	return true;
}

void
DiskReader::read_into_rings (Playlist const* pl, samplecnt_t cnt)
{
	_chunk.resize ((size_t) cnt);
	for (uint32_t c = 0; c < n_channels (); ++c) {
		if (pl) {
			pl->read (_chunk.data (), _file_pos, cnt, c, true);
		} else {
			std::fill (_chunk.begin (), _chunk.end (), 0.f);
		}
		_rings[c]->write (_chunk.data (), (uint32_t) cnt);
	}
	_file_pos += cnt;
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
		for (auto const& r : _rings) {
			r->reset ();
		}
		_file_pos = std::max<samplepos_t> (0, target);
		read_into_rings (pl.get (), std::min (chunk, capacity ()));
		_ring_pos.store (_file_pos - std::min (chunk, capacity ()), std::memory_order_relaxed);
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
