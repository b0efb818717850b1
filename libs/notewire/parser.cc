#include "notewire/parser.h"

namespace MIDI {

size_t
message_length (uint8_t s)
{
	if (s < 0x80) {
		return 0;
	}
	switch (s & 0xf0) {
	case 0xc0:
	case 0xd0:
		return 2;
	case 0xf0:
		break;
	default:
		return 3;
	}
	switch (s) {
	case 0xf1:
	case 0xf3:
		return 2;
	case 0xf2:
		return 3;
	case 0xf6:
		return 1;
	default:
		/* 0xf0 runs to its end byte; 0xf4, 0xf5, 0xf7 are one byte;
		 * real-time bytes are always one */
		return s >= 0xf8 || s == 0xf4 || s == 0xf5 ? 1 : 0;
	}
}

Parser::Parser (size_t sysex_capacity)
	: _msg (sysex_capacity < 3 ? 3 : sysex_capacity)
{
}

void
Parser::reset ()
{
	_len = 0;
	_expected = 0;
	_in_sysex = false;
	_sysex_overflow = false;
	_running = 0;
}

void
Parser::feed (uint8_t const* bytes, size_t n, int64_t timestamp)
{
	for (size_t i = 0; i < n; ++i) {
		scan (bytes[i], timestamp);
	}
}

void
Parser::emit (uint8_t* msg, size_t n, int64_t t)
{
	any (*this, msg, n, t); /* EMIT SIGNAL */
}

void
Parser::start (uint8_t status, int64_t t)
{
	_msg[0] = status;
	_len = 1;
	_time = t;
}

void
Parser::scan (uint8_t b, int64_t t)
{
	if (b >= 0xf8) {
		/* real-time: at once, whatever is in progress goes on */
		uint8_t rt = b;
		emit (&rt, 1, t);
		return;
	}

	if (b >= 0x80) {
		if (_in_sysex) {
			_in_sysex = false;
			if (b == 0xf7) {
				if (_sysex_overflow) {
					++_dropped;
				} else {
					_msg[_len++] = b;
					emit (_msg.data (), _len, _time);
				}
				_len = 0;
				return;
			}
			/* cut short by another status: not a message */
			++_dropped;
		}
		_len = 0;
		_expected = 0;
		if (b == 0xf0) {
			_running = 0;
			_in_sysex = true;
			_sysex_overflow = false;
			start (b, t);
			return;
		}
		const size_t n = message_length (b);
		/* channel messages set the running status, system common ones end it */
		_running = b < 0xf0 ? b : 0;
		if (n == 1) {
			uint8_t one = b;
			emit (&one, 1, t);
			return;
		}
		if (n == 0) {
			return; /* a stray end of exclusive */
		}
		start (b, t);
		_expected = n;
		return;
	}

	/* a data byte */
	if (_in_sysex) {
		if (_len + 1 < _msg.size ()) {
			_msg[_len++] = b;
		} else {
			_sysex_overflow = true;
		}
		return;
	}
	if (_expected == 0) {
		if (!_running) {
			return; /* no status to belong to */
		}
		start (_running, t);
		_expected = message_length (_running);
	}
	_msg[_len++] = b;
	if (_len == _expected) {
		const size_t n = _len;
		_len = 0;
		_expected = 0;
		emit (_msg.data (), n, _time);
	}
}

} // namespace MIDI
