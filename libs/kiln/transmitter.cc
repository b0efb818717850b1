#include "kiln/transmitter.h"
#include "kiln/error.h"
#include "kiln/receiver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace {

struct Listening {
	Transmitter::Channel channel;
	Receiver* receiver;
};

/* Recursive so that a receiver may itself write a message while it
   receives one, and so that hangup waits for a delivery in another thread. */
std::recursive_mutex&
registry_lock ()
{
	static std::recursive_mutex* m = new std::recursive_mutex; /* outlives static destructors */
	return *m;
}

std::vector<Listening>&
registry ()
{
	static std::vector<Listening>* r = new std::vector<Listening>;
	return *r;
}

} // anonymous namespace

Transmitter::Transmitter (Channel c)
	: _channel (c)
{
}

Transmitter::~Transmitter () {}

void
Transmitter::deliver ()
{
	std::string msg = str ();
	str (std::string ());
	clear ();

	{
		std::lock_guard<std::recursive_mutex> lm (registry_lock ());
		/* copy: a receiver may hang up or listen while it receives */
		std::vector<Listening> listeners = registry ();
		for (auto const& l : listeners) {
			if (l.channel != _channel) {
				continue;
			}
			auto& r = registry ();
			bool still = std::any_of (r.begin (), r.end (), [&] (Listening const& x) {
				return x.channel == l.channel && x.receiver == l.receiver;
			});
			if (still) {
				l.receiver->receive (_channel, msg.c_str ());
			}
		}
	}

	if (does_not_return ()) {
		std::fflush (nullptr);
		std::cerr.flush ();
		std::_Exit (1);
	}
}

std::ostream&
endmsg (std::ostream& ostr)
{
	if (&ostr == &std::cout || &ostr == &std::cerr) {
		return std::endl (ostr);
	}
	if (Transmitter* t = dynamic_cast<Transmitter*> (&ostr)) {
		t->deliver ();
		return ostr;
	}
	return std::endl (ostr);
}

Receiver::Receiver () {}

Receiver::~Receiver ()
{
	hangup ();
}

void
Receiver::listen_to (Transmitter& t)
{
	std::lock_guard<std::recursive_mutex> lm (registry_lock ());
	auto& r = registry ();
	for (auto const& l : r) {
		if (l.channel == t.channel () && l.receiver == this) {
			return;
		}
	}
	r.push_back (Listening { t.channel (), this });
}

void
Receiver::hangup ()
{
	std::lock_guard<std::recursive_mutex> lm (registry_lock ());
	auto& r = registry ();
	r.erase (std::remove_if (r.begin (), r.end (), [this] (Listening const& l) { return l.receiver == this; }),
		 r.end ());
}

namespace {

/* The five transmitters of one thread. They are never destroyed by the C++
   run time (no thread_local objects): a message written from a static
   destructor at exit still finds its stream. Other threads free theirs
   when they end. */
struct ThreadStreams {
	Transmitter info { Transmitter::Info };
	Transmitter warning { Transmitter::Warning };
	Transmitter error { Transmitter::Error };
	Transmitter fatal { Transmitter::Fatal };
	Transmitter debug { Transmitter::Debug };
};

pthread_key_t streams_key;
pthread_once_t streams_once = PTHREAD_ONCE_INIT;

void
free_streams (void* p)
{
	delete static_cast<ThreadStreams*> (p);
}

void
make_key ()
{
	pthread_key_create (&streams_key, free_streams);
}

ThreadStreams&
streams ()
{
	pthread_once (&streams_once, make_key);
	ThreadStreams* s = static_cast<ThreadStreams*> (pthread_getspecific (streams_key));
	if (!s) {
		s = new ThreadStreams;
		pthread_setspecific (streams_key, s);
	}
	return *s;
}

} // anonymous namespace

namespace Kiln {

Transmitter&
MessageStream::stream () const
{
	ThreadStreams& s = streams ();
	switch (_channel) {
	case Transmitter::Info:
		return s.info;
	case Transmitter::Warning:
		return s.warning;
	case Transmitter::Fatal:
		return s.fatal;
	case Transmitter::Debug:
		return s.debug;
	default:
		return s.error;
	}
}

/* constant-initialised: usable before and after every static constructor */
MessageStream const error (Transmitter::Error);
MessageStream const warning (Transmitter::Warning);
MessageStream const info (Transmitter::Info);
MessageStream const fatal (Transmitter::Fatal);
MessageStream const debug (Transmitter::Debug);

} // namespace Kiln
