/* Thread helpers: named threads that register with the event loops.

   pthread_create_and_store() starts a thread under a name; before running
   the thread function the new thread names itself and registers with
   every live event loop (a request ring of its own in each), so it can
   post calls to them without locking. Threads made otherwise call
   Kiln::EventLoop::pre_register() or a loop's register_thread().

   Any thread; thread creation allocates. */

#ifndef KILN_THREAD_H
#define KILN_THREAD_H

#include <cstdint>
#include <string>

#include <pthread.h>

/* Returns 0 on success, else the error number of pthread_create (thread
   is then left untouched). stacksize 0 takes the system default. */
int pthread_create_and_store (std::string name, pthread_t* thread, void* (*start_routine) (void*), void* arg,
			      uint32_t stacksize = 0);

/* cancels every thread started by pthread_create_and_store that has not
   ended, except the caller; does not wait for them. For the end of a
   program, after the engine has stopped its own threads. */
void pthread_cancel_all ();

/* the calling thread's name as given to pthread_create_and_store or
   pthread_set_name; "unknown" for other threads */
std::string pthread_name ();
void pthread_set_name (std::string const& name);

namespace Kiln {

/* requests each registered thread gets in every event loop's ring */
static uint32_t const default_thread_request_count = 256;

} // namespace Kiln

#endif
