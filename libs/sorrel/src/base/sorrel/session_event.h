/* SessionEvent: requests a thread queues for the session. Only the per-
 * thread pools are kept here: a thread that will queue requests creates
 * its pool first.
 *
 * create_per_thread_pool() allocates: call it from the thread itself, not
 * the audio thread. */
#pragma once

#include <cstdint>
#include <string>

namespace SORREL {

class SessionEvent
{
public:
	static void create_per_thread_pool (std::string const& name, uint32_t nitems);
	/* The calling thread's pool name, or empty. */
	static std::string pool_name ();
};

} // namespace SORREL
