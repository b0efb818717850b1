/* The butler: the session's thread that reads playback from disk ahead of
 * the transport into the tracks' disk readers. */
#include "sorrel/session_butler.h"

#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_graph.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <kiln/thread.h>

#include "disk_thread.h"
#include "sorrel/disk_reader.h"
#include "sorrel/route.h"

namespace SORREL {

/* what the butler reads for a reader at a time: a locate waits for the
 * first one of each track */
static const samplecnt_t butler_chunk = 16384;

SessionButler::SessionButler (Session& s)
	: _session (s)
{
	/* before the load: what it asks of the butler waits for its thread */
	sem_init (&_butler_sem, 0, 0);
}

SessionButler::~SessionButler ()
{
	stop_butler ();
	sem_destroy (&_butler_sem);
}

SessionButler&
Session::butler ()
{
	return *_butler;
}

void
SessionButler::start_butler ()
{
	_butler_quit = false;
	_butler_thread = std::thread ([this] {
		pthread_set_name ("SorrelButler");
		DiskReader::set_in_butler (true);
		butler_loop ();
	});
}

void
SessionButler::stop_butler ()
{
	if (!_butler_thread.joinable ()) {
		return;
	}
	_butler_quit = true;
	sem_post (&_butler_sem);
	_butler_thread.join ();
}

void
SessionButler::wake_butler ()
{
	sem_post (&_butler_sem);
}

void
SessionButler::add_disk_reader (boost::shared_ptr<DiskReader> r)
{
	std::lock_guard<std::mutex> lm (_readers_lock);
	_readers.push_back (r);
}

void
SessionButler::butler_loop ()
{
	bool busy = false;
	while (!_butler_quit.load ()) {
		if (!busy) {
			disk_thread_wait (_butler_sem);
		} else {
			while (sem_trywait (&_butler_sem) == 0) {
			}
		}
		_session._audition->tell_audition_progress ();
		_session._audition->tell_audition_ended ();
		std::vector<boost::shared_ptr<DiskReader>> readers = disk_thread_clients (_readers_lock, _readers);
		/* locates first, every track's, so the transport goes on soon;
		 * then a chunk for each track in turn */
		busy = false;
		for (auto const& r : readers) {
			if (r->seek_pending ()) {
				r->refill (butler_chunk);
			}
		}
		for (auto const& r : readers) {
			if (_butler_quit.load ()) {
				break;
			}
			busy |= r->refill (butler_chunk);
		}
	}
}

bool
SessionButler::seek_playback_rt (samplepos_t pos, pframes_t n)
{
	_session._graph->_process_graph.rt_enter ();
	bool ready = true;
	for (auto const& node : _session._graph->_process_graph.reader_raw ()->nodes) {
		ready &= node.route->rt_seek_playback (pos, n);
	}
	_session._graph->_process_graph.rt_leave ();
	return ready;
}

} // namespace SORREL
