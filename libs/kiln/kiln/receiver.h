/* Receiver: the base of anything that takes finished messages from the
   message streams (a log window, a terminal printer, a test's collector).

   listen_to and hangup may be called from any thread; receive() is called in
   the thread that delivered the message, so an implementation that touches a
   GUI must hand the text over to its own thread. Delivery to one receiver is
   serialised with hangup: once hangup (or the destructor) returns, receive()
   is no longer running and will not be called again. A receiver that other
   threads may write to calls hangup() in its own destructor, before its
   members go. */

#ifndef KILN_RECEIVER_H
#define KILN_RECEIVER_H

#include "kiln/transmitter.h"

class Receiver
{
public:
	Receiver ();
	virtual ~Receiver ();

	void listen_to (Transmitter& t);
	void hangup ();

protected:
	friend class Transmitter;

	virtual void receive (Transmitter::Channel c, char const* msg) = 0;
};

#endif
