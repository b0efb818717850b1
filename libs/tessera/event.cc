/*
 * Hands out event ids from 1 upward, distinct even across threads.
 */
#include <atomic>

#include <tessera/event.h>

Tessera::event_id_t
Tessera::next_event_id ()
{
	static std::atomic<event_id_t> next (1);
	return next.fetch_add (1);
}
