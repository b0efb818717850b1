/* SessionButler: the session's butler, owned by the session
 * (Session::butler ()). Its thread (started with the session) reads the
 * tracks' playlists ahead of the transport into their disk readers;
 * wake_butler() is the process thread's nudge. A locate, or a roll from
 * where the readers are not, holds the transport (silence) until every
 * reader has the new place; the process thread never waits. */

#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {

class DiskReader;
class Session;

class SessionButler
{
public:
	explicit SessionButler (Session&);
	~SessionButler ();

	SessionButler (SessionButler const&) = delete;
	SessionButler& operator= (SessionButler const&) = delete;

	void wake_butler ();
	void add_disk_reader (boost::shared_ptr<DiskReader>);

private:
	friend class Session;

	void start_butler ();
	void stop_butler ();
	void butler_loop ();
	/* process thread: every track's reading starts at pos; true when all
	 * have the n samples from there */
	bool seek_playback_rt (samplepos_t pos, pframes_t n);

	Session& _session;
	std::thread _butler_thread;
	std::mutex _readers_lock;
	std::vector<boost::weak_ptr<DiskReader>> _readers;
	std::atomic<bool> _butler_quit { false };
	sem_t _butler_sem;
	/* process thread: the last block rolled with the readers in place */
	bool _rt_rolled = false;
};

} // namespace SORREL
