/* The message streams of the support library.

   Kiln::error << "cannot open " << path << endmsg;

   Kiln::error, warning, info, fatal and debug each name the calling
   thread's own Transmitter of that channel (see transmitter.h), so
   messages written at the same time from different threads never mix.
   Debug messages are for those who look into the program: only receivers
   that listen to that stream get them. The streams stay usable
   until the thread has ended, static destructors at exit included. After a
   message on Kiln::fatal has been delivered the process ends with exit
   status 1. Not for the audio thread. */

#ifndef KILN_ERROR_H
#define KILN_ERROR_H

#include <ios>
#include <ostream>

#include "kiln/transmitter.h"

namespace Kiln {

/* A channel's message stream: stands for this thread's transmitter of it. */
class MessageStream
{
public:
	constexpr explicit MessageStream (Transmitter::Channel c)
		: _channel (c)
	{
	}

	/* the calling thread's transmitter; made on first use */
	Transmitter& stream () const;
	operator Transmitter& () const { return stream (); }

	Transmitter::Channel channel () const { return _channel; }

private:
	Transmitter::Channel _channel;
};

template <typename T>
inline std::ostream&
operator<< (MessageStream const& s, T const& v)
{
	return s.stream () << v;
}

inline std::ostream&
operator<< (MessageStream const& s, std::ostream& (*manip) (std::ostream&) )
{
	return manip (s.stream ());
}

inline std::ostream&
operator<< (MessageStream const& s, std::ios_base& (*manip) (std::ios_base&) )
{
	manip (s.stream ());
	return s.stream ();
}

extern MessageStream const error;
extern MessageStream const warning;
extern MessageStream const info;
extern MessageStream const fatal;
extern MessageStream const debug;

} // namespace Kiln

#endif
