/* TextReceiver: prints every message of the message streams on the
 * terminal (standard error), prefixed by its kind and the receiver's name.
 *
 * receive() runs in the thread that ended the message; printing is
 * serialised so messages of different threads do not interleave. It
 * allocates nothing of its own and blocks only on the terminal.
 */
#pragma once

#include <mutex>
#include <string>

#include "kiln/receiver.h"

class TextReceiver : public Receiver
{
public:
	explicit TextReceiver (std::string const& name);

protected:
	void receive (Transmitter::Channel, char const*);

private:
	std::string _name;
	std::mutex _lock;
};
