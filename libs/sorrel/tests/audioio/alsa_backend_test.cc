/* The ALSA back end without a sound card: the "null" PCM, and devices
 * from a configuration of the test's own (plug, linear and file plug-ins
 * over null). */
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include "../../src/engine/alsa_backend.h"
#include "../../src/engine/alsa_pcm.h"
#include "../../src/engine/jack_backend.h"

#include "../session_fixture.h"

using namespace SORREL;

namespace {

// One temporary folder and one ALSA configuration serve the whole suite: they are set up before
// its first test and removed after its last, so a test that changes ALSA_CONFIG_PATH has to put it
// back.
class AlsaTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite ()
	{
		tmp = new SorrelTest::TempDir ("sorrel-alsa");
		out_file = tmp->file ("out.raw");
		// The hint blocks with "show on" put a device into alsa-lib's device list; mz_linear has
		// none and is only opened by name.
		SorrelTest::write_file (
			tmp->file ("asoundrc"),
			"pcm.mz_plug { type plug slave { pcm \"null\" rate 48000 format S16_LE channels 2 }\n"
			"  hint { show on description \"Test plug\" } }\n"
			"pcm.mz_linear { type linear slave { pcm \"null\" format S16_LE } }\n"
			"pcm.mz_hw { type hw card 0 hint { show on description \"Test card\" } }\n"
			"pcm.mz_file { type file slave.pcm \"null\" file \"" +
				out_file +
				"\" format \"raw\"\n"
				"  hint { show on description \"Test file\" } }\n");
		/* the system's configuration first (it defines "null"), then ours */
		setenv ("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + tmp->file ("asoundrc")).c_str (), 1);
	}
	static void TearDownTestSuite ()
	{
		unsetenv ("ALSA_CONFIG_PATH");
		delete tmp;
		tmp = nullptr;
	}
	static SorrelTest::TempDir* tmp;
	static std::string out_file;
};

SorrelTest::TempDir* AlsaTest::tmp = nullptr;
std::string AlsaTest::out_file;

/* a client with one output port to system:playback_1 carrying a constant */
struct ToneClient : AudioBackend::Client {
	PortEngine* pe = nullptr;
	// Atomic because the test sets the handles while the backend may already be calling
	// process_callback; a null handle leaves that port alone.
	std::atomic<PortEngine::PortHandle> out { nullptr };
	std::atomic<PortEngine::PortHandle> in { nullptr };
	std::atomic<int> blocks { 0 };
	std::atomic<int> heard_nonzero { 0 };
	int process_callback (pframes_t n) override
	{
		if (PortEngine::PortHandle h = out.load ()) {
			Sample* d = static_cast<Sample*> (pe->get_buffer (h, n));
			std::fill_n (d, n, 0.25f);
		}
		if (PortEngine::PortHandle h = in.load ()) {
			Sample const* d = static_cast<Sample const*> (pe->get_buffer (h, n));
			// Counts blocks with sound in them, not samples, so one nonzero sample settles the
			// block.
			for (pframes_t i = 0; i < n; ++i) {
				if (d[i] != 0.f) {
					++heard_nonzero;
					break;
				}
			}
		}
		++blocks;
		return 0;
	}
	void halted_callback (const char*) override {}
};

struct NullClient : AudioBackend::Client {
	int process_callback (pframes_t) override { return 0; }
	void halted_callback (const char*) override {}
};

} // namespace

TEST_F (AlsaTest, NegotiatesWithTheDevice)
{
	/* null takes any setting; the linear plug-in takes only integer
	 * formats; plug converts the rate to its 48 kHz slave */
	struct Case {
		const char* device;
		unsigned rate, period, nperiods;
		bool interleaved_first;
		int result;
		unsigned got_period, got_nperiods;
		snd_pcm_format_t format;
		bool interleaved;
	} const cases[] = {
		{ "null", 48000, 256, 2, true, 0, 256, 2, SND_PCM_FORMAT_FLOAT_LE, true },
		{ "null", 44100, 1000, 3, true, 0, 1000, 3, SND_PCM_FORMAT_FLOAT_LE, true },
		{ "null", 96000, 64, 1, true, 0, 64, 2, SND_PCM_FORMAT_FLOAT_LE, true }, // at least two periods
		{ "null", 48000, 128, 2, false, 0, 128, 2, SND_PCM_FORMAT_FLOAT_LE, false },
		{ "mz_plug", 44100, 512, 2, true, 0, 512, 2, SND_PCM_FORMAT_FLOAT_LE, true },
		{ "mz_linear", 48000, 128, 2, true, 0, 128, 2, SND_PCM_FORMAT_S32_LE, true },
		{ "mz_linear", 22050, 128, 3, false, 0, 128, 3, SND_PCM_FORMAT_S32_LE, false },
		{ "nosuchdevice", 48000, 256, 2, true, -1, 0, 0, SND_PCM_FORMAT_UNKNOWN, true },
	};
	for (Case const& c : cases) {
		for (bool capture : { false, true }) {
			AlsaPcm pcm;
			AlsaPcm::Settings s;
			s.rate = c.rate;
			s.period = c.period;
			s.nperiods = c.nperiods;
			s.interleaved = c.interleaved_first;
			const std::string what = std::string (c.device) + " at " + std::to_string (c.rate) +
						 (capture ? " capture" : " playback");
			ASSERT_EQ (pcm.open (c.device, capture, s), c.result) << what << ": " << pcm.error ();
			// A refused open has no negotiated values to compare, so the got_ columns of that row
			// are not looked at. It only has to name the device in its error text.
			if (c.result) {
				EXPECT_NE (pcm.error ().find (c.device), std::string::npos) << what;
				continue;
			}
			EXPECT_EQ (pcm.rate (), c.rate) << what;
			EXPECT_EQ (pcm.period (), c.got_period) << what;
			// The third row asks for one period of 64 and must come out as two periods of 64: the
			// count is raised, the length kept.
			EXPECT_EQ (pcm.nperiods (), c.got_nperiods) << what;
			EXPECT_EQ (pcm.format (), c.format) << what;
			EXPECT_EQ (pcm.interleaved (), c.interleaved) << what;
			EXPECT_EQ (pcm.channels (), 2u) << what;
		}
	}
}

TEST_F (AlsaTest, ListsDevicesOfTheConfiguration)
{
	NullClient client;
	AlsaBackend b (client, "test");
	for (bool input : { true, false }) {
		std::vector<AudioBackend::DeviceStatus> d =
			input ? b.enumerate_input_devices () : b.enumerate_output_devices ();
		ASSERT_FALSE (d.empty ());
		EXPECT_EQ (d.front ().name, AudioBackend::get_standard_device_name (AudioBackend::DeviceNone));
		auto has = [&] (std::string const& n) {
			return std::find_if (d.begin (), d.end (), [&] (AudioBackend::DeviceStatus const& s) {
				       return s.name == n;
			       }) != d.end ();
		};
		EXPECT_TRUE (has ("null")) << input;
		EXPECT_TRUE (has ("mz_plug")) << input;
	}
	std::vector<float> rates = b.available_sample_rates ("mz_plug");
	// 44100 has to be offered although the slave of mz_plug runs at 48000, since plug converts
	// between the two.
	EXPECT_NE (std::find (rates.begin (), rates.end (), 44100.f), rates.end ());
	EXPECT_NE (std::find (rates.begin (), rates.end (), 48000.f), rates.end ());
	EXPECT_TRUE (
		b.available_sample_rates (AudioBackend::get_standard_device_name (AudioBackend::DeviceNone)).empty ());
	// A display name carries the PCM name in parentheses at its end; a name without any is passed
	// through as it is.
	EXPECT_EQ (AlsaBackend::pcm_name ("HDA Intel PCH ALC (plughw:0,0)"), "plughw:0,0");
	EXPECT_EQ (AlsaBackend::pcm_name ("null"), "null");
}

/* a JACK server runs its cycles at its device's pace: on one that never
 * blocks (null, or plug-ins over it) it would run them back to back */
TEST_F (AlsaTest, JackServerIsOfferedOnlyDevicesThatPaceIt)
{
	NullClient client;
	JackBackend b (client, "test");
	EXPECT_EQ (b.driver_name (), "ALSA") << "there is a device to run on";
	ASSERT_EQ (b.set_driver ("ALSA"), 0);
	std::vector<AudioBackend::DeviceStatus> const d = b.enumerate_devices ();
	auto offered = [&] (std::string const& n) {
		return std::any_of (d.begin (), d.end (),
				    [&] (AudioBackend::DeviceStatus const& s) { return s.name == n; });
	};
	for (const char* never : { "null", "mz_plug", "mz_file" }) {
		EXPECT_FALSE (offered (never)) << never;
	}
	// mz_hw is of type hw, so it counts as a device that paces the server. With it in the
	// configuration there is an ALSA device to offer even on a machine without a card.
	EXPECT_TRUE (offered ("mz_hw"));
	/* an empty device drop-down: the refusal tells why */
	EXPECT_NE (b.set_device_name (""), 0);
	EXPECT_FALSE (b.last_error ().empty ());

	/* the system's configuration alone on a machine without a card:
	 * nothing paces the server, and a first start keeps its own time */
	int card = -1;
	// snd_card_next started from -1 gives the first card's number, or leaves -1 when there is
	// none. With a real card the rest does not apply, since the system's own configuration may
	// then offer a device.
	if (snd_card_next (&card) == 0 && card >= 0) {
		return;
	}
	// Copied into a string because the setenv below may invalidate the pointer getenv returned.
	const std::string ours = getenv ("ALSA_CONFIG_PATH");
	setenv ("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf", 1);
	// Only the construction sees the system's configuration alone; the suite's is restored before
	// the check, so the tests that follow find it again.
	JackBackend bare (client, "test");
	setenv ("ALSA_CONFIG_PATH", ours.c_str (), 1);
	EXPECT_EQ (bare.driver_name (), "Dummy");
}

TEST_F (AlsaTest, RefusesSettingsItCannotRun)
{
	NullClient client;
	AlsaBackend b (client, "test");
	struct Case {
		float rate;
		uint32_t block, periods;
		bool ok;
	} const cases[] = {
		{ 48000, 256, 2, true },    { 44100, 1024, 3, true },
		{ 4000, 256, 2, false },    // below any device's rate
		{ 48000, 8, 2, false },     // too short a block
		{ 48000, 16384, 2, false }, // longer than the engine's largest block
		{ 48000, 256, 1, false },   // one period cannot run
	};
	for (Case const& c : cases) {
		// The setters run in the order rate, block, periods and the first refusal ends the chain,
		// so a row with ok false needs just one bad value.
		const bool ok = b.set_sample_rate (c.rate) == 0 && b.set_buffer_size (c.block) == 0 &&
				b.set_period_size (c.periods) == 0;
		EXPECT_EQ (ok, c.ok) << c.rate << " " << c.block << " " << c.periods;
	}
	// Choosing a device that does not exist is accepted; the failure only comes with start, and
	// last_error then names the device.
	ASSERT_EQ (b.set_input_device_name ("nosuchdevice"), 0);
	ASSERT_EQ (b.set_output_device_name (AudioBackend::get_standard_device_name (AudioBackend::DeviceNone)), 0);
	EXPECT_NE (b.start (false), 0);
	EXPECT_NE (b.last_error ().find ("nosuchdevice"), std::string::npos);
	EXPECT_FALSE (b.running ());
	ASSERT_EQ (b.set_input_device_name (AudioBackend::get_standard_device_name (AudioBackend::DeviceNone)), 0);
	EXPECT_NE (b.start (false), 0) << "neither input nor output";
}

TEST_F (AlsaTest, PlaysItsPortsToTheDevice)
{
	ToneClient client;
	AlsaBackend b (client, "test");
	client.pe = &b;
	ASSERT_EQ (b.set_input_device_name ("null"), 0);
	ASSERT_EQ (b.set_output_device_name ("mz_file"), 0);
	ASSERT_EQ (b.set_sample_rate (48000), 0);
	ASSERT_EQ (b.set_buffer_size (256), 0);
	ASSERT_EQ (b.start (false), 0) << b.last_error ();
	EXPECT_EQ (b.buffer_size (), 256u);
	std::vector<std::string> phys;
	// A playback port takes data in, so the physical outputs of the device are found as IsInput
	// ports.
	b.get_ports ("", DataType::AUDIO, (PortFlags) (IsInput | IsPhysical), phys);
	ASSERT_EQ (phys.size (), 2u);
	EXPECT_EQ (phys[0], "system:playback_1");
	EXPECT_EQ (b.get_pretty_name ("system:playback_1"), "mz_file 1");

	PortEngine::PortHandle out = b.register_port ("out", DataType::AUDIO, IsOutput);
	PortEngine::PortHandle in = b.register_port ("in", DataType::AUDIO, IsInput);
	ASSERT_TRUE (out && in);
	EXPECT_FALSE (b.register_port ("out", DataType::AUDIO, IsOutput)) << "names are unique";
	ASSERT_EQ (b.connect ("test:out", "system:playback_1"), 0);
	ASSERT_EQ (b.connect ("system:capture_1", "test:in"), 0) << "either order";
	EXPECT_NE (b.connect ("test:out", "system:capture_2"), 0) << "two outputs";
	EXPECT_TRUE (b.connected_to (out, "system:playback_1"));
	// Stored only after the connections are made, so the first tone block already has its way to
	// the device.
	client.out = out;
	client.in = in;
	const int from = client.blocks.load ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return client.blocks.load () > from + 50; }));
	// Stopping first ends the callbacks, so the counters are final and the file is no longer
	// written when it is read.
	EXPECT_EQ (b.stop (), 0);
	EXPECT_EQ (client.heard_nonzero.load (), 0) << "null captures silence";

	/* the file holds interleaved float frames: the port on the left, silence right */
	std::string raw = SorrelTest::read_file (out_file);
	ASSERT_GE (raw.size (), sizeof (float) * 2 * 256 * 10);
	const float* fr = reinterpret_cast<const float*> (raw.data ());
	const size_t n = raw.size () / sizeof (float) / 2;
	/* silent until the port was connected and written, the port after that */
	size_t first = 0;
	// Counts whole stereo frames and looks at the left sample only; index 2 * first is left, 2 *
	// first + 1 right.
	while (first < n && fr[2 * first] == 0.f) {
		++first;
	}
	ASSERT_LT (first, n);
	EXPECT_EQ (first % 256, 0u) << "whole periods";
	// From the first tone frame on there may be no gap: a single missed block would show as zeros
	// here.
	for (size_t i = first; i < n; ++i) {
		ASSERT_EQ (fr[2 * i], 0.25f) << i;
		ASSERT_EQ (fr[2 * i + 1], 0.f) << i;
	}
	// The wait covers more than 50 blocks; asking for 40 of them in the file leaves room for some
	// still queued at the stop.
	EXPECT_GE (n - first, 256u * 40);
}

namespace {
/* reads the first MIDI input port it is given */
struct MidiListener : AudioBackend::Client {
	PortEngine* pe = nullptr;
	std::atomic<PortEngine::PortHandle> in { nullptr };
	std::atomic<int> heard { 0 };
	int process_callback (pframes_t n) override
	{
		if (PortEngine::PortHandle h = in.load ()) {
			heard += (int) pe->get_midi_event_count (pe->get_buffer (h, n));
		}
		return 0;
	}
	void halted_callback (const char*) override {}
};
} // namespace

TEST_F (AlsaTest, SequencerDevicesBecomeMidiPorts)
{
	snd_seq_t* dev = nullptr;
	// This test needs the kernel's sequencer, which may be missing in a container or a bare
	// system, so it is skipped rather than failed.
	if (snd_seq_open (&dev, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
		GTEST_SKIP () << "no ALSA sequencer on this machine";
	}
	snd_seq_set_client_name (dev, "mz-test-device");
	// Readable and writable, each with its subscription right, so that the one port shows up as
	// both a capture and a playback port of the backend.
	const int port = snd_seq_create_simple_port (dev, "port",
						     SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
							     SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
						     SND_SEQ_PORT_TYPE_MIDI_GENERIC);
	ASSERT_GE (port, 0);

	MidiListener client;
	AlsaBackend b (client, "test");
	client.pe = &b;
	EXPECT_TRUE (b.enumerate_midi_devices ().empty ()) << "no MIDI system chosen";
	ASSERT_EQ (b.set_midi_option (AlsaBackend::sequencer_option ()), 0);
	std::vector<std::string> names;
	for (auto const& d : b.enumerate_midi_devices ()) {
		names.push_back (d.name);
	}
	const std::string name = "mz-test-device - port";
	ASSERT_NE (std::find (names.begin (), names.end (), name), names.end ());
	// The device is off until enabled, and this is done before start, which is expected to create
	// its system ports.
	EXPECT_FALSE (b.midi_device_enabled (name));
	ASSERT_EQ (b.set_midi_device_enabled (name, true), 0);
	ASSERT_EQ (b.set_input_device_name ("null"), 0);
	ASSERT_EQ (b.set_output_device_name ("null"), 0);
	ASSERT_EQ (b.start (false), 0) << b.last_error ();

	std::vector<std::string> caps, plays;
	b.get_ports ("", DataType::MIDI, (PortFlags) (IsOutput | IsPhysical), caps);
	b.get_ports ("", DataType::MIDI, (PortFlags) (IsInput | IsPhysical), plays);
	ASSERT_EQ (caps, std::vector<std::string> { "system:midi_capture_1" });
	EXPECT_EQ (plays, std::vector<std::string> { "system:midi_playback_1" });
	EXPECT_EQ (b.get_pretty_name ("system:midi_capture_1"), name);
	PortEngine::PortHandle in = b.register_port ("midi_in", DataType::MIDI, IsInput);
	ASSERT_EQ (b.connect ("system:midi_capture_1", "test:midi_in"), 0);
	client.in.store (in);

	/* the device plays a note: it comes in through the capture port */
	snd_seq_event_t ev;
	snd_seq_ev_clear (&ev);
	snd_seq_ev_set_source (&ev, port);
	// Addressed to whoever is subscribed to the port, and direct so that it skips the sequencer's
	// queues and is delivered at once.
	snd_seq_ev_set_subs (&ev);
	snd_seq_ev_set_direct (&ev);
	snd_seq_ev_set_noteon (&ev, 0, 60, 100);
	// The note is sent again on each try, since one that arrives before the client is listening
	// could go unheard. Several may get through, so the test asks for more than 0, not exactly 1.
	ASSERT_TRUE (SorrelTest::eventually ([&] {
		snd_seq_event_output_direct (dev, &ev);
		return client.heard.load () > 0;
	}));
	// Cleared first so that later callbacks no longer touch the port while the backend stops.
	client.in.store (nullptr);
	EXPECT_EQ (b.stop (), 0);
	caps.clear ();
	b.get_ports ("", DataType::MIDI, (PortFlags) (IsOutput | IsPhysical), caps);
	EXPECT_TRUE (caps.empty ()) << "the device's ports go with the stop";
	snd_seq_close (dev);
}
