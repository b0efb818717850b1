/* TsanLock: a scoped lock of a Glib::Threads::Mutex that the thread checker
   can see. GLib's mutex lives in an uninstrumented library (on Linux it is
   built on futexes), so without these annotations ThreadSanitizer would
   report the data it guards as racy. Outside ThreadSanitizer builds it is a
   plain lock. Any thread; blocks while the mutex is held elsewhere. */

#ifndef KILN_TSAN_LOCK_H
#define KILN_TSAN_LOCK_H

#include <glibmm/threads.h>

#if defined(__SANITIZE_THREAD__)
#define KILN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KILN_TSAN 1
#endif
#endif

#ifdef KILN_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace Kiln {

class TsanLock
{
public:
	explicit TsanLock (Glib::Threads::Mutex& m)
		: _m (m)
	{
#ifdef KILN_TSAN
		__tsan_mutex_pre_lock (&_m, 0);
		_m.lock ();
		__tsan_mutex_post_lock (&_m, 0, 0);
#else
		_m.lock ();
#endif
	}

	~TsanLock ()
	{
#ifdef KILN_TSAN
		__tsan_mutex_pre_unlock (&_m, 0);
		_m.unlock ();
		__tsan_mutex_post_unlock (&_m, 0);
#else
		_m.unlock ();
#endif
	}

	TsanLock (TsanLock const&) = delete;
	TsanLock& operator= (TsanLock const&) = delete;

private:
	Glib::Threads::Mutex& _m;
};

} // namespace Kiln

#endif
