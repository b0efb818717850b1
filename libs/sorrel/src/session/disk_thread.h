/* What the session's disk threads (the butler and the disk writer) share:
 * how they sleep between rounds and how they take their live clients. */
#ifndef SORREL_DISK_THREAD_H
#define SORREL_DISK_THREAD_H

#include <cerrno>
#include <mutex>
#include <vector>

#include <semaphore.h>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace SORREL {

/* sleeps until woken, for as long as it takes: every wake-up (the process
 * thread's nudge, a shutdown) is a post. Then takes every wake-up already
 * posted, so the wake-ups of a whole block batch into one round. */
inline void
disk_thread_wait (sem_t& sem)
{
	while (sem_wait (&sem) != 0 && errno == EINTR) {
	}
	while (sem_trywait (&sem) == 0) {
	}
}

/* the clients still alive, held for one round; the gone ones are dropped */
template <typename T>
std::vector<boost::shared_ptr<T>>
disk_thread_clients (std::mutex& lock, std::vector<boost::weak_ptr<T>>& list)
{
	std::vector<boost::shared_ptr<T>> live;
	std::lock_guard<std::mutex> lm (lock);
	for (auto it = list.begin (); it != list.end ();) {
		if (boost::shared_ptr<T> c = it->lock ()) {
			live.push_back (c);
			++it;
		} else {
			it = list.erase (it);
		}
	}
	return live;
}

} // namespace SORREL

#endif
