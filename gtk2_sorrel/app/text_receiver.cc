/*
 * Writes each message as one line on standard error, flushed at once: name, channel tag, text.
 */
#include "app/text_receiver.h"

#include <iostream>

TextReceiver::TextReceiver (std::string const& name)
	: _name (name)
{
}

void
TextReceiver::receive (Transmitter::Channel chn, char const* str)
{
	// A channel value without a case prints name and text with no tag between.
	char const* prefix = "";
	switch (chn) {
	case Transmitter::Error:
		prefix = ": [ERROR]: ";
		break;
	case Transmitter::Info:
		prefix = ": [INFO]: ";
		break;
	case Transmitter::Warning:
		prefix = ": [WARNING]: ";
		break;
	case Transmitter::Fatal:
		prefix = ": [FATAL]: ";
		break;
	case Transmitter::Debug:
		prefix = ": [DEBUG]: ";
		break;
	}
	std::lock_guard<std::mutex> lm (_lock);
	std::cerr << _name << prefix << str << std::endl;
}
