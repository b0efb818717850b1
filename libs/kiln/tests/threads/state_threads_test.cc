/* The state side used from several threads at once: message streams,
   receivers hanging up while others deliver, the enum registry and id
   generation. Run under ThreadSanitizer as well. */

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "kiln/compose.h"
#include "kiln/enumwriter.h"
#include "kiln/error.h"
#include "kiln/id.h"
#include "kiln/receiver.h"

namespace {

class Counter : public Receiver
{
public:
	// Hanging up here, not in a base destructor, ends delivery while the counters and this class's
	// receive () still exist.
	~Counter () { hangup (); }
	std::atomic<int> messages { 0 };
	std::atomic<bool> bad { false };

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		/* a message is always one thread's whole text */
		std::string m (msg);
		// The size test comes first because front () and back () need a non-empty string.
		if (m.size () < 2 || m.front () != '<' || m.back () != '>') {
			bad = true;
		}
		++messages;
	}
};

TEST (StateThreads, MessagesFromManyThreadsArriveWhole)
{
	Counter c;
	c.listen_to (Kiln::warning);
	int const threads = 4;
	int const each = 200;
	std::vector<std::thread> t;
	for (int n = 0; n < threads; ++n) {
		t.emplace_back ([n] {
			for (int i = 0; i < each; ++i) {
				// One message takes several insertions, for example "<2:17>" for thread 2 and i =
				// 17, so pieces from other threads must not get in between.
				Kiln::warning << "<" << n << ':' << i << ">" << endmsg;
			}
		});
	}
	for (auto& x : t) {
		x.join ();
	}
	EXPECT_EQ (threads * each, c.messages.load ());
	EXPECT_FALSE (c.bad.load ());
}

TEST (StateThreads, ReceiversComeAndGoWhileOthersDeliver)
{
	std::atomic<bool> stop { false };
	std::thread writer ([&] {
		while (!stop) {
			Kiln::info << "<tick>" << endmsg;
		}
	});
	// No message count is checked, since how many ticks each receiver sees depends on timing.
	for (int n = 0; n < 200; ++n) {
		Counter c;
		c.listen_to (Kiln::info);
	} /* each one hangs up before it goes */
	stop = true;
	writer.join ();
}

enum class Colour { Red, Green };

TEST (StateThreads, EnumRegistryAndIdsUnderContention)
{
	Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
	// Registered before the threads start, so every lookup of this type finds it.
	ew.register_distinct (typeid (Colour).name (), { 0, 1 }, { "Red", "Green" });
	std::vector<std::thread> t;
	// One vector per thread, so they can append without a lock; they are merged after the joins.
	std::vector<std::vector<uint64_t>> ids (4);
	std::atomic<int> wrong { 0 };
	for (int n = 0; n < 4; ++n) {
		t.emplace_back ([&, n] {
			for (int i = 0; i < 500; ++i) {
				ids[n].push_back (Kiln::ID ().get_id ());
				// A round trip through the text: 1 is written as "Green" and must be read back as
				// 1.
				if (ew.read (typeid (Colour).name (), ew.write (typeid (Colour).name (), i % 2)) !=
				    i % 2) {
					++wrong;
				}
				// Keeps the registry changing while other threads look things up; each thread
				// repeats its own name 500 times.
				ew.register_distinct (string_compose ("colour-%1", n), { 0 }, { "x" });
			}
		});
	}
	for (auto& x : t) {
		x.join ();
	}
	std::set<uint64_t> unique;
	for (auto const& v : ids) {
		unique.insert (v.begin (), v.end ());
	}
	// 4 threads with 500 ids each; a duplicate would make the set smaller.
	EXPECT_EQ (2000u, unique.size ());
	EXPECT_EQ (0, wrong.load ());
}

} // namespace
