/* What a MIDI parser fed from a port was handed: each whole message with
 * its time, kept under a lock since the feeding thread is not the test's. */
#pragma once

#include <notewire/parser.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include <kiln/signals.h>

namespace SorrelTest {

typedef std::vector<uint8_t> Bytes;

struct SeenMidi {
	MIDI::Parser parser;
	Kiln::ScopedConnection link;
	std::mutex lock;
	std::vector<std::pair<Bytes, int64_t>> got;

	SeenMidi ()
	{
		parser.any.connect_same_thread (link, [this] (MIDI::Parser&, uint8_t* m, size_t n, int64_t t) {
			std::lock_guard<std::mutex> lm (lock);
			got.push_back (std::make_pair (Bytes (m, m + n), t));
		});
	}
	std::vector<std::pair<Bytes, int64_t>> all ()
	{
		std::lock_guard<std::mutex> lm (lock);
		return got;
	}
	/* the messages so far, forgotten here */
	std::vector<Bytes> take ()
	{
		std::lock_guard<std::mutex> lm (lock);
		std::vector<Bytes> r;
		for (auto const& g : got) {
			r.push_back (g.first);
		}
		got.clear ();
		return r;
	}
	void clear ()
	{
		std::lock_guard<std::mutex> lm (lock);
		got.clear ();
	}
	size_t size ()
	{
		std::lock_guard<std::mutex> lm (lock);
		return got.size ();
	}
	bool has (Bytes const& b)
	{
		std::lock_guard<std::mutex> lm (lock);
		for (auto const& g : got) {
			if (g.first == b) {
				return true;
			}
		}
		return false;
	}
	/* how many messages had this status byte */
	size_t count (uint8_t status)
	{
		std::lock_guard<std::mutex> lm (lock);
		size_t n = 0;
		for (auto const& g : got) {
			n += g.first[0] == status;
		}
		return n;
	}
};

} // namespace SorrelTest
