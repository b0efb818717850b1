/*
 * Builds peak files through one detached worker thread and a locked queue, or at once in the
 * caller's thread. The worker takes a job, marks its session busy, lets go of the lock for the
 * slow work, then clears the mark and wakes whoever waits in cancel. One lock guards the queue and
 * the busy mark, while the count and the cancel flag are atomics that can be read without it.
 */
#include "sorrel/source_factory.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <kiln/event_loop.h>
#include <kiln/thread.h>

#include "sorrel/session_context.h"
#include "sorrel/source.h"

namespace SORREL {

namespace {

struct PeakJob {
	// Weak, so a queued job does not keep its source alive; a job whose source has gone is
	// skipped.
	boost::weak_ptr<Source> source;
	// Compared by address here, never dereferenced.
	Session const* session;
};

/* The peak thread and its queue. Never destroyed: the thread is detached
 * and may be waiting while the program's statics go at exit. */
class PeakWork
{
public:
	static PeakWork& instance ()
	{
		static PeakWork* w = new PeakWork;
		return *w;
	}

	void queue (boost::shared_ptr<Source> const& s)
	{
		std::lock_guard<std::mutex> lm (_lock);
		_jobs.push_back (PeakJob { s, &s->session () });
		// The job in hand counts too: two waiting and one being done give 3.
		_count.store ((int) _jobs.size () + (_busy ? 1 : 0));
		if (!_started) {
			_started = true;
			std::thread (&PeakWork::run, this).detach ();
		}
		_wake.notify_all ();
	}

	void cancel (Session const& s)
	{
		std::unique_lock<std::mutex> lm (_lock);
		for (auto i = _jobs.begin (); i != _jobs.end ();) {
			i = i->session == &s ? _jobs.erase (i) : i + 1;
		}
		_count.store ((int) _jobs.size () + (_busy ? 1 : 0));
		if (_busy == &s) {
			// Set under the lock while this session is the busy one, so the flag cannot stop
			// another session's job; the worker clears it before each job.
			_cancel.store (true);
			_idle.wait (lm, [this, &s] { return _busy != &s; });
		}
	}

	int count () const { return _count.load (); }

private:
	PeakWork () {}

	void run ()
	{
		pthread_set_name ("SorrelPeakFiles");
		Kiln::EventLoop::pre_register ("SorrelPeakFiles", 256);
		std::unique_lock<std::mutex> lm (_lock);
		for (;;) {
			_wake.wait (lm, [this] { return !_jobs.empty (); });
			PeakJob j = _jobs.front ();
			_jobs.pop_front ();
			boost::shared_ptr<Source> s = j.source.lock ();
			if (!s) {
				_count.store ((int) _jobs.size ());
				continue;
			}
			_busy = j.session;
			_cancel.store (false);
			lm.unlock ();
			if (AudioSource* a = dynamic_cast<AudioSource*> (s.get ())) {
				a->setup_peaks (_cancel);
			}
			/* the last reference may be this one: the source goes here,
			 * while its session waits in cancel () if it is going too */
			s.reset ();
			lm.lock ();
			_busy = nullptr;
			_count.store ((int) _jobs.size ());
			_idle.notify_all ();
		}
	}

	std::mutex _lock;
	std::condition_variable _wake;
	std::condition_variable _idle;
	std::deque<PeakJob> _jobs;
	Session const* _busy = nullptr;
	std::atomic<bool> _cancel { false };
	std::atomic<int> _count { 0 };
	bool _started = false;
};

} // namespace

int
SourceFactory::peak_work_queue_length ()
{
	return PeakWork::instance ().count ();
}

int
SourceFactory::setup_peakfile (boost::shared_ptr<Source> s, bool async)
{
	// A null pointer fails the cast too and gives 0.
	AudioSource* a = dynamic_cast<AudioSource*> (s.get ());
	if (!a) {
		return 0;
	}
	if (async) {
		PeakWork::instance ().queue (s);
		return 0;
	}
	std::atomic<bool> never { false };
	return a->setup_peaks (never);
}

void
SourceFactory::cancel_peak_work (Session const& s)
{
	PeakWork::instance ().cancel (s);
}

} // namespace SORREL
