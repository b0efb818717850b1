/* Parser: whole MIDI messages from a stream of bytes.
 *
 * Bytes come in pieces, each with the timestamp of its first byte (units
 * are the caller's). A message is emitted on `any` once it is complete,
 * stamped with the time of its first byte. Running status continues a
 * channel message; a system common message ends it. Real-time bytes
 * (0xF8..0xFF) are messages of their own even inside another message,
 * which goes on after them. A system exclusive message runs from 0xF0 to
 * 0xF7 (both included); a status byte other than real-time ends it
 * unfinished, and it is dropped.
 *
 * One thread feeds a parser at a time; feeding never locks or allocates
 * (the slots connected to `any` run in that thread). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <kiln/signals.h>

namespace MIDI {

class Parser
{
public:
	/* sysex_capacity: the longest system exclusive message kept */
	explicit Parser (size_t sysex_capacity = 4096);

	Parser (Parser const&) = delete;
	Parser& operator= (Parser const&) = delete;

	/* n bytes whose first arrived at timestamp */
	void feed (uint8_t const* bytes, size_t n, int64_t timestamp);
	/* drops a message in progress and the running status */
	void reset ();

	/* parser, the message's bytes, their count (at least 1), its time */
	Kiln::Signal4<void, Parser&, uint8_t*, size_t, int64_t> any;

	/* messages dropped because they did not fit (for diagnostics) */
	uint64_t dropped () const { return _dropped; }

private:
	void scan (uint8_t b, int64_t t);
	void emit (uint8_t* msg, size_t n, int64_t t);
	void start (uint8_t status, int64_t t);

	std::vector<uint8_t> _msg;
	size_t _len = 0;
	/* bytes the message in progress has when complete; 0 while none */
	size_t _expected = 0;
	bool _in_sysex = false;
	bool _sysex_overflow = false;
	/* the status a data byte without one continues; 0 for none */
	uint8_t _running = 0;
	int64_t _time = 0;
	uint64_t _dropped = 0;
};

/* bytes of a channel or system common message with that status, status
 * included; 0 for system exclusive and undefined statuses */
size_t message_length (uint8_t status);

} // namespace MIDI
