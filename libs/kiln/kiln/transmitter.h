/* Transmitter: a text stream that hands each finished message to receivers.

   The message streams Kiln::error, warning, info and fatal are transmitters.
   Text is gathered with operator<< and handed on by endmsg (or deliver()).
   Each thread has its own instance of the four streams, so messages written
   from different threads never mix; receivers listen to a channel, whichever
   thread writes to it. Delivery runs the receivers in the writing thread.

   Never use from the audio thread: writing allocates and delivery locks. */

#ifndef KILN_TRANSMITTER_H
#define KILN_TRANSMITTER_H

#include <ostream>
#include <sstream>
#include <string>

class Transmitter : public std::stringstream
{
public:
	enum Channel { Info, Warning, Error, Fatal, Debug };

	explicit Transmitter (Channel c);
	virtual ~Transmitter ();

	Channel channel () const { return _channel; }

	/* Hands the text written since the last message to the receivers of this
	   channel as one message. A Fatal message ends the process afterwards. */
	virtual void deliver ();

	bool does_not_return () const { return _channel == Fatal; }

private:
	Channel _channel;
};

/* Ends a message: delivers it on a transmitter; on any other stream writes a
   line end and flushes. */
std::ostream& endmsg (std::ostream& ostr);

#endif
