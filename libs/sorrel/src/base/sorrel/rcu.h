/* SerializedRCUManager: a copy-on-write holder of a shared value.
 *
 * Readers (any thread, the audio thread included) get the current value
 * with one atomic pointer load and never block or allocate: the audio
 * thread uses reader_raw() between rt_enter()/rt_leave(), other threads
 * reader(), which copies the shared pointer the same way. Writers (non-audio threads,
 * serialised by a mutex) copy the value with write_copy(), change the copy
 * and publish it with update(); replaced values are kept until flush()
 * sees no audio-thread reader inside, so the audio thread never frees. */
#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

#include <boost/shared_ptr.hpp>

namespace SORREL {

template <class T>
class SerializedRCUManager
{
public:
	explicit SerializedRCUManager (boost::shared_ptr<T> initial)
		: _active (new boost::shared_ptr<T> (initial))
	{
	}

	~SerializedRCUManager () { delete _active.load (); }

	SerializedRCUManager (SerializedRCUManager const&) = delete;
	SerializedRCUManager& operator= (SerializedRCUManager const&) = delete;

	/* Non-audio threads: a counted reference to the current value. */
	boost::shared_ptr<T> reader () const
	{
		rt_enter ();
		boost::shared_ptr<T> r = *_active.load ();
		rt_leave ();
		return r;
	}

	/* Any thread, between rt_enter() and rt_leave(): the current value,
	 * valid until rt_leave(). */
	T* reader_raw () const { return _active.load ()->get (); }

	void rt_enter () const { _rt_readers.fetch_add (1); }
	void rt_leave () const
	{
		_rt_readers.fetch_sub (1);
		_rt_left.fetch_add (1);
	}

	/* Not the audio thread: true once every reader that may still hold a
	 * value replaced before this call has left (at most about a second). */
	bool wait_for_readers () const
	{
		const uint64_t left = _rt_left.load ();
		for (int i = 0; i < 5000; ++i) {
			if (_rt_readers.load () == 0 || _rt_left.load () != left) {
				return true;
			}
			std::this_thread::sleep_for (std::chrono::microseconds (200));
		}
		return false;
	}

	/* Writers: lock, copy, change the copy, update() (which unlocks). */
	boost::shared_ptr<T> write_copy ()
	{
		_lock.lock ();
		return boost::shared_ptr<T> (new T (**_active.load ()));
	}

	void update (boost::shared_ptr<T> new_value)
	{
		boost::shared_ptr<T>* nv = new boost::shared_ptr<T> (new_value);
		boost::shared_ptr<T>* old = _active.exchange (nv);
		_dead.push_back (old);
		_lock.unlock ();
		flush ();
	}

	/* Frees replaced values once no audio-thread reader can hold them. */
	void flush ()
	{
		std::list<boost::shared_ptr<T>*> dead;
		{
			std::lock_guard<std::mutex> lm (_lock);
			if (_dead.empty ()) {
				return;
			}
			/* a reader that entered before the exchange may still use the old
			 * value; wait for it to leave: one process cycle, which a loaded
			 * machine can stretch far past a few thousand yields (a removed
			 * route would then keep its ports until the next update) */
			auto const until = std::chrono::steady_clock::now () + std::chrono::seconds (1);
			while (_rt_readers.load () != 0 && std::chrono::steady_clock::now () < until) {
				std::this_thread::sleep_for (std::chrono::microseconds (100));
			}
			if (_rt_readers.load () != 0) {
				return; // try again at the next update or flush
			}
			dead.swap (_dead);
		}
		for (auto* p : dead) {
			delete p;
		}
	}

private:
	std::atomic<boost::shared_ptr<T>*> _active;
	mutable std::mutex _lock;
	mutable std::atomic<int> _rt_readers { 0 };
	mutable std::atomic<uint64_t> _rt_left { 0 };
	std::list<boost::shared_ptr<T>*> _dead;
};

} // namespace SORREL
