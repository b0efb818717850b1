/* The dummy back end on its own: a process thread that halts by itself
 * can be started again, also from inside its halt notice. */
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "../../src/engine/dummy_backend.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

/* fails the given number of blocks into each run, then goes on */
struct FailingClient : AudioBackend::Client {
	std::atomic<int> blocks { 0 };
	std::atomic<int> halts { 0 };
	int fail_at = 3;
	std::function<void ()> on_halt;

	int process_callback (pframes_t) override { return ++blocks % fail_at == 0 ? -1 : 0; }
	/* counted once the notice is done, so a waiter never races a restart */
	void halted_callback (const char*) override
	{
		if (on_halt) {
			on_halt ();
		}
		++halts;
	}
};

} // namespace

TEST (DummyBackend, StartsAgainAfterItHalted)
{
	struct Case {
		const char* what;
		bool restart_from_halt;
	} const cases[] = {
		{ "from another thread", false },
		{ "from its halt notice", true },
	};
	for (Case const& c : cases) {
		FailingClient client;
		DummyBackend b (client, "test");
		ASSERT_EQ (b.set_sample_rate (48000), 0);
		ASSERT_EQ (b.set_buffer_size (64), 0);
		std::atomic<int> restarts { 0 };
		if (c.restart_from_halt) {
			client.on_halt = [&] {
				if (restarts < 2) {
					++restarts;
					EXPECT_EQ (b.start (false), 0);
				}
			};
		}
		ASSERT_EQ (b.start (false), 0) << c.what;
		ASSERT_TRUE (SorrelTest::eventually ([&] { return client.halts.load () >= 1; })) << c.what;
		if (!c.restart_from_halt) {
			ASSERT_TRUE (SorrelTest::eventually ([&] { return !b.running (); })) << c.what;
			ASSERT_EQ (b.start (false), 0) << c.what;
		}
		ASSERT_TRUE (SorrelTest::eventually ([&] { return client.halts.load () >= 2; })) << c.what;
		b.stop ();
		EXPECT_FALSE (b.running ()) << c.what;
	}
}

TEST (DummyBackend, MidiInputsMergeTheirSourcesInTimeOrder)
{
	FailingClient client;
	DummyBackend b (client, "test");
	PortEngine::PortHandle a = b.register_port ("a", DataType::MIDI, IsOutput);
	PortEngine::PortHandle c = b.register_port ("c", DataType::MIDI, IsOutput);
	PortEngine::PortHandle in = b.register_port ("in", DataType::MIDI, IsInput);
	PortEngine::PortHandle audio = b.register_port ("audio", DataType::AUDIO, IsInput);
	ASSERT_TRUE (a && c && in && audio);
	EXPECT_NE (b.connect ("test:a", "test:audio"), 0) << "no MIDI into audio";
	ASSERT_EQ (b.connect ("test:a", "test:in"), 0);
	ASSERT_EQ (b.connect ("test:c", "test:in"), 0);

	void* ba = b.get_buffer (a, 64);
	void* bc = b.get_buffer (c, 64);
	b.midi_clear (ba);
	b.midi_clear (bc);
	const uint8_t on[3] = { 0x90, 60, 100 }, off[3] = { 0x80, 60, 0 }, cc[3] = { 0xb0, 7, 1 };
	EXPECT_EQ (b.midi_event_put (ba, 5, on, 3), 0);
	EXPECT_EQ (b.midi_event_put (ba, 40, off, 3), 0);
	EXPECT_NE (b.midi_event_put (ba, 39, on, 3), 0) << "events go in time order";
	EXPECT_EQ (b.midi_event_put (bc, 20, cc, 3), 0);

	void* bi = b.get_buffer (in, 64);
	ASSERT_EQ (b.get_midi_event_count (bi), 3u);
	const pframes_t want[3] = { 5, 20, 40 };
	const uint8_t status[3] = { 0x90, 0xb0, 0x80 };
	for (uint32_t i = 0; i < 3; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* d;
		ASSERT_EQ (b.midi_event_get (t, size, &d, bi, i), 0);
		EXPECT_EQ (t, want[i]);
		EXPECT_EQ (size, 3u);
		EXPECT_EQ (d[0], status[i]);
	}
	b.midi_clear (ba);
	b.midi_clear (bc);
	EXPECT_EQ (b.get_midi_event_count (b.get_buffer (in, 64)), 0u) << "cleared sources give nothing";
}

/* The dummy takes the rates and block sizes the other device back ends
 * take, offers only sizes it accepts, and keeps them while it runs. */
TEST (DummyBackend, TakesTheRatesAndBlockSizesOfADevice)
{
	FailingClient client;
	client.fail_at = 1 << 30;
	DummyBackend b (client, "test");
	struct Case {
		float rate;
		uint32_t block;
		bool ok;
	} const cases[] = {
		{ 48000, 256, true },    { 8000, 16, true },
		{ 768000, 8192, true },  { 4000, 256, false }, // below any device's rate
		{ 48000, 8, false },                           // too short a block for a device
		{ 48000, 16384, false },                       // longer than the engine's largest block
		{ NAN, 256, false },
	};
	for (Case const& c : cases) {
		const bool ok = b.set_sample_rate (c.rate) == 0 && b.set_buffer_size (c.block) == 0;
		EXPECT_EQ (ok, c.ok) << c.rate << " " << c.block;
	}
	const std::vector<uint32_t> offered = b.available_buffer_sizes (b.device_name ());
	ASSERT_FALSE (offered.empty ());
	for (uint32_t n : offered) {
		EXPECT_EQ (b.set_buffer_size (n), 0) << n;
	}
	ASSERT_EQ (b.set_sample_rate (44100), 0);
	ASSERT_EQ (b.set_buffer_size (128), 0);
	ASSERT_EQ (b.start (false), 0);
	EXPECT_NE (b.set_sample_rate (48000), 0) << "not while running";
	EXPECT_NE (b.set_buffer_size (256), 0) << "not while running";
	b.stop ();
	EXPECT_EQ (b.sample_rate (), 44100.f);
	EXPECT_EQ (b.buffer_size (), 128u);
}
