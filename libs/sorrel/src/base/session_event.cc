#include "sorrel/session_event.h"

namespace SORREL {

namespace {
/* Requests are not queued across threads yet; the pool only names the
 * thread that may queue them. */
thread_local std::string thread_pool_name;
} // namespace

void
SessionEvent::create_per_thread_pool (std::string const& name, uint32_t)
{
	thread_pool_name = name;
}

std::string
SessionEvent::pool_name ()
{
	return thread_pool_name;
}

} // namespace SORREL
