/* What the LADSPA host hands a plug-in: a buffer on every port before it
 * runs, silence on the inputs a route does not feed. */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, EveryLadspaPortHasABufferAndUnfedInputsAreSilent)
{
	auto s = make_session ("ports");
	const pframes_t n = 64;
	for (uint32_t channels : { 1u, 2u, 3u }) {
		SCOPED_TRACE (channels);
		PluginInsert pi (
			*s, "probe",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (PORT_PROBE_PLUGIN, "port_probe", rate));
			},
			channels);
		ASSERT_EQ (pi.get_count (), 1u);
		std::vector<std::vector<Sample>> data (channels, std::vector<Sample> (n));
		std::vector<Sample*> ptrs;
		for (uint32_t c = 0; c < channels; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				data[c][i] = 0.01f * (float) (c + 1) * (float) (i + 1);
			}
			ptrs.push_back (data[c].data ());
		}
		const std::vector<std::vector<Sample>> in = data;
		BufferSet bs;
		bs.set (ptrs.data (), channels, n);
		pi.control_by_name ("level")->set_value (0.5);
		/* twice: what an unfed port got in the first block is not heard in the second */
		pi.run (bs, 0, n);
		data = in;
		pi.run (bs, n, n);

		EXPECT_EQ (pi.control_output_by_name ("unconnected")->get_value (), 0.0);
		const float key = channels > 2 ? 1.f : 0.f;
		for (uint32_t c = 0; c < channels && c < 2; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				ASSERT_FLOAT_EQ (data[c][i], 0.5f * in[c][i] + key * (channels > 2 ? in[2][i] : 0.f))
					<< "channel " << c << " sample " << i;
			}
		}
	}
}

/* How instances lie over a route's channels. Route channel c carries c + 1;
 * the probe's output j is 10 (j + 1) x[j mod inputs] + the sum of its inputs
 * + 100 key, so each value tells which channels fed the instance that
 * wrote it; a channel no instance writes keeps its c + 1. */
TEST_F (SessionTest, PluginInstancesTakeTheirOwnChannelsAndTheRestPassThrough)
{
	struct Case {
		uint32_t channels;
		const char* label;
		uint32_t instances;
		std::vector<float> want;
	};
	const Case cases[] = {
		{ 2, "io_1_1", 2, { 11, 22 } },
		{ 2, "io_2_2", 1, { 13, 43 } },
		{ 4, "io_2_2", 2, { 13, 43, 37, 87 } },
		{ 3, "io_2_2", 1, { 13, 43, 3 } },
		{ 5, "io_2_2", 2, { 13, 43, 37, 87, 5 } },
		{ 1, "io_2_2", 1, { 11 } },
		{ 4, "io_3_3", 1, { 16, 46, 96, 4 } },
		{ 2, "io_3_3", 1, { 13, 43 } },
		/* one input on each instance's first channel, outputs on all of them */
		{ 2, "io_1_2", 1, { 11, 21 } },
		{ 4, "io_1_2", 2, { 11, 21, 33, 63 } },
		{ 4, "io_2_1", 2, { 13, 2, 37, 4 } },
		/* a side-chain key reads silence, whatever channels are left */
		{ 3, "io_2_2_key", 1, { 13, 43, 3 } },
		{ 4, "io_2_2_key", 2, { 13, 43, 37, 87 } },
		/* plug-ins that cannot run in place give what the others give */
		{ 2, "io_2_2_broken", 1, { 13, 43 } },
		{ 2, "io_1_1_broken", 2, { 11, 22 } },
		{ 3, "io_2_2_broken", 1, { 13, 43, 3 } },
		{ 1, "io_2_2_broken", 1, { 11 } },
		{ 4, "io_1_2_broken", 2, { 11, 21, 33, 63 } },
		{ 4, "io_2_2_key_broken", 2, { 13, 43, 37, 87 } },
	};
	auto s = make_session ("layout");
	for (auto const& c : cases) {
		SCOPED_TRACE (std::string (c.label) + " on " + std::to_string (c.channels) + " channels");
		const std::string label = c.label;
		PluginInsert pi (
			*s, label,
			[label] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, label, rate));
			},
			c.channels);
		EXPECT_EQ (pi.get_count (), c.instances);
		std::vector<std::vector<Sample>> data (c.channels, std::vector<Sample> (Route::max_block));
		std::vector<Sample*> ptrs;
		for (auto& d : data) {
			ptrs.push_back (d.data ());
		}
		/* a long block at three times the level, then a short one: the
		 * probe is linear, and what the insert's own buffers held from
		 * the first block must not be heard in the second */
		for (float scale : { 3.f, 1.f }) {
			const pframes_t n = scale > 1.f ? 512 : 64;
			for (uint32_t ch = 0; ch < c.channels; ++ch) {
				std::fill (data[ch].begin (), data[ch].begin () + n, scale * (float) (ch + 1));
			}
			BufferSet bs;
			bs.set (ptrs.data (), c.channels, n);
			pi.run (bs, 0, n);
			for (uint32_t ch = 0; ch < c.channels; ++ch) {
				for (pframes_t i = 0; i < n; ++i) {
					ASSERT_EQ (data[ch][i], scale * c.want[ch])
						<< "channel " << ch << " sample " << i << " of " << n;
				}
			}
		}
	}
}

namespace {

/* "pin>channel ..." of a mapping's audio entries, in pin order */
std::string
audio_pairs (ChanMapping const& m, uint32_t n)
{
	std::string s;
	for (uint32_t i = 0; i < n; ++i) {
		bool valid;
		const uint32_t to = m.get (DataType::AUDIO, i, &valid);
		if (valid) {
			s += (s.empty () ? "" : " ") + std::to_string (i) + ">" + std::to_string (to);
		}
	}
	return s;
}

} // namespace

/* What the processor box draws: which pin takes and writes which channel,
 * and which channels pass untouched, for the layouts above. */
TEST_F (SessionTest, AnInsertTellsItsPinsChannelMapping)
{
	struct Case {
		uint32_t channels;
		const char* label;
		uint32_t sinks, sources; // of one instance
		const char *in, *out, *thru;
	};
	const Case cases[] = {
		{ 2, "io_1_1", 1, 1, "0>0 1>1", "0>0 1>1", "" },
		{ 2, "io_2_2", 2, 2, "0>0 1>1", "0>0 1>1", "" },
		/* one channel into two pins: the second takes nothing */
		{ 1, "io_2_2", 2, 2, "0>0", "0>0", "" },
		{ 3, "io_2_2", 2, 2, "0>0 1>1", "0>0 1>1", "2>2" },
		{ 4, "io_1_2", 1, 2, "0>0 1>2", "0>0 1>1 2>2 3>3", "" },
		{ 4, "io_2_1", 2, 1, "0>0 1>1 2>2 3>3", "0>0 1>2", "1>1 3>3" },
		/* a key pin maps past the route's channels */
		{ 3, "io_2_2_key", 3, 2, "0>0 1>1 2>3", "0>0 1>1", "2>2" },
	};
	auto s = make_session ("mapping");
	for (auto const& c : cases) {
		SCOPED_TRACE (std::string (c.label) + " on " + std::to_string (c.channels) + " channels");
		const std::string label = c.label;
		PluginInsert pi (
			*s, label,
			[label] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, label, rate));
			},
			c.channels);
		EXPECT_EQ (c.sinks, pi.natural_input_streams ().n_audio ());
		EXPECT_EQ (c.sources, pi.natural_output_streams ().n_audio ());
		EXPECT_EQ (c.channels, pi.input_streams ().n_audio ());
		const uint32_t n = pi.get_count ();
		EXPECT_EQ (c.in, audio_pairs (pi.input_map (), c.sinks * n));
		EXPECT_EQ (c.out, audio_pairs (pi.output_map (), c.sources * n));
		EXPECT_EQ (c.thru, audio_pairs (pi.thru_map (), c.channels));
	}
}

/* Pin routing by hand: what each configuration makes of route channels
 * carrying c + 1, with the probe's sums above (io_1_1 writes 11 x). */
TEST_F (SessionTest, HandMadePinRoutingIsWhatTheBlockPlays)
{
	auto map = [] (std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
		ChanMapping m;
		for (auto const& p : pairs) {
			m.set (DataType::AUDIO, p.first, p.second);
		}
		return m;
	};
	struct Case {
		const char* what;
		uint32_t channels;
		const char* label;
		std::function<bool (PluginInsert&)> configure;
		std::vector<float> want;
	};
	const Case cases[] = {
		{ "inputs swapped",
		  2,
		  "io_1_1",
		  [&] (PluginInsert& pi) {
			  pi.set_input_map (0, map ({ { 0, 1 } }));
			  pi.set_input_map (1, map ({ { 0, 0 } }));
			  return true;
		  },
		  { 22, 11 } },
		{ "outputs swapped",
		  2,
		  "io_1_1",
		  [&] (PluginInsert& pi) {
			  pi.set_output_map (0, map ({ { 0, 1 } }));
			  pi.set_output_map (1, map ({ { 0, 0 } }));
			  return true;
		  },
		  { 22, 11 } },
		/* the first channel goes past the plug-in onto where its output was */
		{ "a thru connection",
		  2,
		  "io_1_1",
		  [&] (PluginInsert& pi) {
			  return pi.set_count (1) && (pi.set_output_map (0, map ({ { 0, 1 } })), true) &&
				 (pi.set_thru_map (map ({ { 0, 1 } })), true);
		  },
		  { 2, 11 } },
		{ "two outputs on one channel add up, the other is silent",
		  2,
		  "io_1_1",
		  [&] (PluginInsert& pi) {
			  pi.set_output_map (1, map ({ { 0, 0 } }));
			  return true;
		  },
		  { 33, 0 } },
		{ "one instance on four channels",
		  4,
		  "io_2_2",
		  [] (PluginInsert& pi) { return pi.set_count (1); },
		  { 13, 43, 3, 4 } },
		{ "a second instance takes the extra channels",
		  4,
		  "io_2_2",
		  [] (PluginInsert& pi) { return pi.set_count (1) && pi.set_count (2); },
		  { 13, 43, 37, 87 } },
		{ "an extra instance past the route's channels hears silence",
		  2,
		  "io_1_1",
		  [] (PluginInsert& pi) { return pi.set_count (3); },
		  { 11, 22 } },
		{ "a mono output preset: its one output on both sides, as a mono route's",
		  2,
		  "io_2_2",
		  [] (PluginInsert& pi) { return pi.set_preset_out (1); },
		  { 13, 13 } },
		{ "maps reset to the layout",
		  2,
		  "io_1_1",
		  [&] (PluginInsert& pi) {
			  pi.set_input_map (0, map ({ { 0, 1 } }));
			  pi.reset_map ();
			  return !pi.custom_mapping ();
		  },
		  { 11, 22 } },
		{ "a count out of range is refused",
		  2,
		  "io_1_1",
		  [] (PluginInsert& pi) { return !pi.set_count (0); },
		  { 11, 22 } },
	};
	auto s = make_session ("pins");
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const std::string label = c.label;
		PluginInsert pi (
			*s, label,
			[label] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, label, rate));
			},
			c.channels);
		ASSERT_TRUE (c.configure (pi));
		std::vector<std::vector<Sample>> data (c.channels, std::vector<Sample> (Route::max_block));
		std::vector<Sample*> ptrs;
		for (auto& d : data) {
			ptrs.push_back (d.data ());
		}
		for (float scale : { 3.f, 1.f }) {
			const pframes_t n = scale > 1.f ? 512 : 64;
			for (uint32_t ch = 0; ch < c.channels; ++ch) {
				std::fill (data[ch].begin (), data[ch].begin () + n, scale * (float) (ch + 1));
			}
			BufferSet bs;
			bs.set (ptrs.data (), c.channels, n);
			pi.run (bs, 0, n);
			for (uint32_t ch = 0; ch < c.channels; ++ch) {
				for (pframes_t i = 0; i < n; ++i) {
					ASSERT_EQ (data[ch][i], scale * c.want[ch])
						<< "channel " << ch << " sample " << i << " of " << n;
				}
			}
		}
	}
}

/* What the processor box draws follows the hand-made maps. */
TEST_F (SessionTest, HandMadeMapsAreWhatTheInsertTells)
{
	auto s = make_session ("pin-maps");
	PluginInsert pi (
		*s, "io_1_1",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_1_1", rate)); }, 2);
	int told = 0;
	Kiln::ScopedConnection c;
	pi.PluginConfigChanged.connect_same_thread (c, [&] () { ++told; });
	ChanMapping m;
	m.set (DataType::AUDIO, 0, 1);
	pi.set_input_map (0, m);
	EXPECT_EQ (1, told);
	EXPECT_TRUE (pi.custom_mapping ());
	EXPECT_EQ ("0>1 1>1", audio_pairs (pi.input_map (), 2));
	EXPECT_EQ ("0>0 1>1", audio_pairs (pi.output_map (), 2));
	ASSERT_TRUE (pi.set_preset_out (1));
	EXPECT_EQ ("0>0", audio_pairs (pi.output_map (), 2));
	EXPECT_EQ ("", audio_pairs (pi.thru_map (), 2));
	ASSERT_TRUE (pi.set_count (1));
	EXPECT_FALSE (pi.custom_mapping ());
	EXPECT_EQ (1u, pi.get_count ());
	EXPECT_TRUE (pi.manual_count ());
	EXPECT_EQ ("0>0", audio_pairs (pi.input_map (), 1));
}

/* A session keeps the routing made by hand: a fresh insert given the
 * saved state plays what the first played. */
TEST_F (SessionTest, HandMadePinRoutingIsKeptInTheState)
{
	auto s = make_session ("pin-state");
	auto make = [&] () {
		return boost::shared_ptr<PluginInsert> (new PluginInsert (
			*s, "io_1_1",
			[] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_1_1", rate));
			},
			3));
	};
	auto play = [] (PluginInsert& pi) {
		std::vector<std::vector<Sample>> data (3, std::vector<Sample> (64));
		std::vector<Sample*> ptrs;
		for (uint32_t c = 0; c < 3; ++c) {
			std::fill (data[c].begin (), data[c].end (), (float) (c + 1));
			ptrs.push_back (data[c].data ());
		}
		BufferSet bs;
		bs.set (ptrs.data (), 3, 64);
		pi.run (bs, 0, 64);
		return std::vector<float> { data[0][0], data[1][0], data[2][0] };
	};
	boost::shared_ptr<PluginInsert> a = make ();
	ASSERT_TRUE (a->set_count (2));
	ChanMapping in, thru;
	in.set (DataType::AUDIO, 0, 2);
	a->set_input_map (1, in);
	thru.set (DataType::AUDIO, 2, 0);
	a->set_thru_map (thru);
	const std::vector<float> want { 11, 33, 1 };
	ASSERT_EQ (want, play (*a));

	std::unique_ptr<XMLNode> state (&a->get_state ());
	boost::shared_ptr<PluginInsert> b = make ();
	ASSERT_EQ (3u, b->get_count ());
	b->set_state (*state, 0);
	EXPECT_EQ (2u, b->get_count ());
	EXPECT_TRUE (b->custom_mapping ());
	EXPECT_EQ (want, play (*b));
}

namespace {

/* MIDI in, one audio in and out: the output is the input, 100 up in a
 * block whose MIDI it heard */
class MidiListener : public Plugin
{
public:
	MidiListener ()
	{
		PortInfo midi, in, out;
		midi.name = "events";
		midi.is_event = midi.is_input = true;
		in.name = "in";
		in.is_audio = in.is_input = true;
		out.name = "out";
		out.is_audio = true;
		_ports = { midi, in, out };
		_controls.assign (3, 0.f);
	}
	std::string name () const override { return "Listener"; }
	std::string label () const override { return "listener"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 0; }
	bool has_midi_input () const override { return true; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t port, Sample* b) noexcept override { (port == 1 ? _in : _out) = b; }
	void connect_midi (MidiBuffer const* m) noexcept override { _midi = m; }
	void run (pframes_t n) noexcept override
	{
		const float up = _midi && !_midi->empty () ? 100.f : 0.f;
		for (pframes_t i = 0; i < n; ++i) {
			_out[i] = _in[i] + up;
		}
	}

private:
	Sample* _in = nullptr;
	Sample* _out = nullptr;
	MidiBuffer const* _midi = nullptr;
};

} // namespace

/* The route's MIDI reaches a plug-in and passes on past its insert as the
 * maps say: a map set by hand without it leaves the plug-in deaf or what
 * follows without MIDI, and the state keeps that (a state saved with no
 * word of MIDI lets it through). */
TEST_F (SessionTest, TheMapsLeadTheRoutesMidiIntoThePlugInAndPastIt)
{
	auto s = make_session ("midi-maps");
	auto make = [&] () {
		return boost::shared_ptr<PluginInsert> (new PluginInsert (
			*s, "Listener", [] () { return boost::shared_ptr<Plugin> (new MidiListener); }, 1));
	};
	struct Heard {
		float out;
		bool passed;
		bool operator== (Heard const& o) const { return out == o.out && passed == o.passed; }
	};
	auto play = [] (PluginInsert& pi) {
		std::vector<Sample> data (64, 1.f);
		Sample* ptr = data.data ();
		MidiBuffer midi (64);
		uint8_t const note[] = { 0x90, 60, 100 };
		midi.push_back (0, 3, note);
		BufferSet bs;
		bs.set (&ptr, 1, 64);
		bs.set_midi (&midi);
		pi.run (bs, 0, 64);
		return Heard { data[0], bs.midi () != nullptr };
	};
	boost::shared_ptr<PluginInsert> a = make ();
	EXPECT_TRUE (play (*a) == (Heard { 101, true })) << "heard and passed on";
	bool v;
	EXPECT_EQ (0u, a->input_map (0).get (DataType::MIDI, 0, &v));
	EXPECT_TRUE (v) << "the layout's map names the MIDI";

	ChanMapping in = a->input_map (0);
	in.unset (DataType::MIDI, 0);
	a->set_input_map (0, in);
	EXPECT_TRUE (play (*a) == (Heard { 1, true })) << "deaf, the MIDI still passing";
	ChanMapping thru = a->thru_map ();
	thru.unset (DataType::MIDI, 0);
	a->set_thru_map (thru);
	EXPECT_TRUE (play (*a) == (Heard { 1, false })) << "what follows hears none";

	std::unique_ptr<XMLNode> state (&a->get_state ());
	boost::shared_ptr<PluginInsert> b = make ();
	b->set_state (*state, 0);
	EXPECT_TRUE (play (*b) == (Heard { 1, false })) << "kept in the state";
	in = b->input_map (0);
	in.set (DataType::MIDI, 0, 0);
	b->set_input_map (0, in);
	EXPECT_TRUE (play (*b) == (Heard { 101, false }));

	state->remove_property_recursively ("midi");
	boost::shared_ptr<PluginInsert> c = make ();
	c->set_state (*state, 0);
	EXPECT_TRUE (c->custom_mapping ());
	EXPECT_TRUE (play (*c) == (Heard { 101, true })) << "an older state's maps let the MIDI through";
}

TEST_F (SessionTest, AThruFromTheSideChainIsKeptInTheState)
{
	auto s = make_session ("pin-sc-state");
	auto make = [&] () {
		return boost::shared_ptr<PluginInsert> (new PluginInsert (
			*s, "io_1_1",
			[] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_1_1", rate));
			},
			2));
	};
	boost::shared_ptr<PluginInsert> a = make ();
	ASSERT_TRUE (a->add_sidechain ());
	ASSERT_EQ (1u, a->n_sidechain_channels ());
	/* the second output copies the key: inputs count on past the route's */
	ChanMapping thru;
	thru.set (DataType::AUDIO, 1, 2);
	a->set_thru_map (thru);

	std::unique_ptr<XMLNode> state (&a->get_state ());
	boost::shared_ptr<PluginInsert> b = make ();
	b->set_state (*state, 0);
	ASSERT_TRUE (b->has_sidechain ());
	bool v;
	EXPECT_EQ (2u, b->thru_map ().get (DataType::AUDIO, 1, &v));
	EXPECT_TRUE (v);
}

/* The response analysis's own instance follows the insert's controls
 * without touching the running one, and a live collection spans blocks:
 * the route's channels before and after the insert, then it holds still
 * until it is asked again. */
TEST_F (SessionTest, AnalysisHasAnInstanceOfItsOwnAndCollectsTheLiveSignal)
{
	auto s = make_session ("analysis");
	const uint32_t channels = 2;
	PluginInsert pi (
		*s, "probe",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (PORT_PROBE_PLUGIN, "port_probe", rate)); },
		channels);
	boost::shared_ptr<Plugin> a = pi.get_impulse_analysis_plugin ();
	ASSERT_TRUE (a);
	EXPECT_NE (a, pi.plugin ());
	EXPECT_EQ (a, pi.get_impulse_analysis_plugin ());
	const int level = a->port_by_name ("level");
	pi.control_by_name ("level")->set_value (0.5);
	pi.sync_impulse_analysis_plugin ();
	EXPECT_FLOAT_EQ (0.5f, a->control ((uint32_t) level));

	const pframes_t n = 64;
	std::vector<std::vector<Sample>> data (channels, std::vector<Sample> (n));
	std::vector<Sample*> ptrs;
	for (auto& d : data) {
		ptrs.push_back (d.data ());
	}
	BufferSet bs;
	bs.set (ptrs.data (), channels, n);
	samplepos_t pos = 0;
	auto block = [&] () {
		for (uint32_t c = 0; c < channels; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				data[c][i] = (float) (c + 1) * (float) (pos + i + 1);
			}
		}
		pi.run (bs, pos, n);
		pos += n;
	};

	EXPECT_FALSE (pi.collect_signal_for_analysis (0));
	block ();
	ASSERT_TRUE (pi.collect_signal_for_analysis (100));
	EXPECT_FALSE (pi.collect_signal_for_analysis (100)) << "one collection at a time";
	block ();
	EXPECT_FALSE (pi.signal_analysis_ready ());
	block ();
	ASSERT_TRUE (pi.signal_analysis_ready ());
	block ();
	/* began at sample 64 of the run */
	ASSERT_EQ (channels, pi.analysis_input ().size ());
	for (uint32_t c = 0; c < channels; ++c) {
		ASSERT_EQ (100u, pi.analysis_input ()[c].size ());
		for (uint32_t i = 0; i < 100; ++i) {
			const float x = (float) (c + 1) * (float) (n + i + 1);
			ASSERT_FLOAT_EQ (x, pi.analysis_input ()[c][i]) << c << " " << i;
			ASSERT_FLOAT_EQ (0.5f * x, pi.analysis_output ()[c][i]) << c << " " << i;
		}
	}
	EXPECT_TRUE (pi.collect_signal_for_analysis (10));
	EXPECT_FALSE (pi.signal_analysis_ready ());
}

/* The host hands a control's value to every instance in the block after
 * it moved, by whatever moved it, and leaves the port alone otherwise. */
TEST_F (SessionTest, ControlValuesReachEveryInstanceInTheBlockAfterTheyMove)
{
	auto s = make_session ("moves");
	const pframes_t n = 64;
	PluginInsert pi (
		*s, "probe",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (PORT_PROBE_PLUGIN, "port_probe", rate)); },
		2);
	const uint32_t port = (uint32_t) pi.plugin ()->port_by_name ("level");
	boost::shared_ptr<AutomationControl> level = pi.control (port);
	ASSERT_TRUE (level);
	std::vector<std::vector<Sample>> data (2, std::vector<Sample> (n, 0.1f));
	Sample* ptrs[2] = { data[0].data (), data[1].data () };
	BufferSet bs;
	bs.set (ptrs, 2, n);
	samplepos_t pos = 0;
	auto block = [&] () {
		pi.run (bs, pos, n);
		pos += n;
	};
	auto ports = [&] () {
		std::vector<float> v;
		for (uint32_t i = 0; i < pi.get_count (); ++i) {
			v.push_back (pi.plugin (i)->control (port));
		}
		return v;
	};
	boost::shared_ptr<AutomationControl> other (new AutomationControl ("other", AutomationControl::Range ()));
	struct Step {
		const char* what;
		std::function<void ()> act;
		/* what every instance's port holds after the next block (nan:
		 * the control's value) */
		float want;
	};
	const float value = std::numeric_limits<float>::quiet_NaN ();
	const Step steps[] = {
		{ "the first block gives the default", [] {}, value },
		{ "set while no block runs", [&] { level->set_value (0.25); }, value },
		{ "nothing moved: the port is left as the plug-in has it",
		  [&] { pi.plugin ()->set_control (port, 0.75f); }, 0.75f },
		{ "a second instance made by hand starts from the controls", [&] { pi.set_count (2); }, value },
		{ "the list plays",
		  [&] {
			  level->alist ()->fast_simple_add (0, 0.0);
			  level->alist ()->fast_simple_add (100000, 1.0);
			  level->set_automation_state (Play);
		  },
		  value },
		{ "the list plays on", [] {}, value },
		{ "a touch takes over the playing list",
		  [&] {
			  level->set_automation_state (Touch);
			  level->start_touch (pos);
			  level->set_value (0.875);
		  },
		  0.875f },
		{ "released, the list plays again", [&] { level->stop_touch (pos); }, value },
		{ "off, the value stays", [&] { level->set_automation_state (Off); }, value },
		{ "bound to another control, that one's value",
		  [&] {
			  other->set_value (0.5);
			  pi.bind_control (port, other);
		  },
		  0.5f },
		{ "the other control moves", [&] { other->set_value (0.125); }, 0.125f },
	};
	for (Step const& st : steps) {
		st.act ();
		block ();
		const float want = std::isnan (st.want) ? (float) pi.control (port)->get_value () : st.want;
		for (float got : ports ()) {
			EXPECT_EQ (got, want) << st.what;
		}
	}
	/* played values follow the list block by block */
	EXPECT_GT (level->get_value (), 0.0);
}

/* A plug-in that says it cannot run in place reads its own buffer while
 * the insert's channel takes what it writes; one that can shares it. */
TEST_F (SessionTest, AnLv2PluginThatCannotRunInPlaceReadsACopyOfItsInput)
{
	EXPECT_FALSE (LV2Plugin ("urn:martenzeta:test:probe-synth", rate).inplace_broken ());
	auto s = make_session ("inplace");
	const pframes_t n = 64;
	PluginInsert pi (
		*s, "reverser",
		[] () {
			return boost::shared_ptr<Plugin> (new LV2Plugin ("urn:martenzeta:test:probe-reverser", rate));
		},
		1);
	ASSERT_TRUE (pi.plugin ()->inplace_broken ());
	std::vector<Sample> data (n);
	Sample* ptr = data.data ();
	BufferSet bs;
	bs.set (&ptr, 1, n);
	for (int block = 0; block < 2; ++block) {
		for (pframes_t i = 0; i < n; ++i) {
			data[i] = (float) (block * 1000 + (int) i + 1);
		}
		pi.run (bs, block * n, n);
		for (pframes_t i = 0; i < n; ++i) {
			ASSERT_EQ (data[i], (float) (block * 1000 + (int) (n - i)))
				<< "block " << block << " sample " << i;
		}
	}
}

/* The unit an LV2 port gives its value in reaches the control's
 * descriptor, which the editors read: hertz and MIDI notes are told
 * apart, other units and none are plain values. */
TEST_F (SessionTest, AnLv2PortsUnitIsItsControlsUnit)
{
	auto s = make_session ("units");
	PluginInsert pi (
		*s, "tuner",
		[] () { return boost::shared_ptr<Plugin> (new LV2Plugin ("urn:martenzeta:test:probe-tuner", rate)); },
		1);
	struct Case {
		uint32_t port;
		ParameterDescriptor::Unit unit;
	} const cases[] = {
		{ 2, ParameterDescriptor::HZ },
		{ 3, ParameterDescriptor::MIDI_NOTE },
		{ 4, ParameterDescriptor::NONE },
		{ 5, ParameterDescriptor::NONE },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.port);
		EXPECT_EQ (c.unit, pi.plugin ()->port_info (c.port).unit);
		boost::shared_ptr<AutomationControl> ac = pi.control (c.port);
		ASSERT_TRUE (ac);
		EXPECT_EQ (c.unit, ac->desc ().unit);
		EXPECT_EQ (c.unit, AutomationControl ("copy", ac->range ()).desc ().unit) << "kept by the range";
	}
}

/* An LV2 port whose bounds count in the sample rate runs in Hz: its bounds
 * are the fractions times the rate, its default is read in the unit it is
 * written in (a fraction within the bounds as written, else Hz, as plug-ins
 * made from LADSPA ones give it), and a stored value inside the bounds
 * comes back as it was, without a repair. What plays is that frequency. */
TEST_F (SessionTest, AnLv2PortCountedInTheRateRunsInHertz)
{
	struct Case {
		const char* uri;
		double normal;
	} const cases[] = {
		{ "urn:martenzeta:test:tone", 440.0 },
		{ "urn:martenzeta:test:tone-fraction", 0.01 * rate },
	};
	const int frames = rate / 2;
	/* the oscillator's tone on a mono track, centred: -3 dB each side */
	const double heard = 0.25 * M_SQRT1_2;
	auto level = [this, frames] (Session& s, double freq) {
		const Rendered out = render_from_reset (s, frames);
		return out.chans.empty () ? 0.0 : level_at (out.chans[0], freq, frames / 4, frames);
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.uri);
		std::shared_ptr<PluginInfo> info = lv2_plugin (c.uri);
		ASSERT_TRUE (info) << "the test oscillator is not installed";
		const std::string name = "srate-" + std::to_string (n++);
		{
			auto s = make_session (name);
			auto tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Osc");
			ASSERT_EQ (1u, tl.size ());
			boost::shared_ptr<PluginInsert> pi (
				new PluginInsert (*s, "tone", PluginInsert::factory_for (*info, rate), 1));
			ASSERT_EQ (0, tl.front ()->add_processor (pi, 0));
			boost::shared_ptr<AutomationControl> f = pi->control (2);
			ASSERT_TRUE (f);
			EXPECT_DOUBLE_EQ (0.0, f->lower ());
			EXPECT_FLOAT_EQ (0.4f * rate, (float) f->upper ());
			EXPECT_FLOAT_EQ ((float) c.normal, (float) f->normal ());
			EXPECT_FLOAT_EQ ((float) c.normal, (float) f->get_value ()) << "a new insert starts at it";
			EXPECT_NEAR (heard, level (*s, c.normal), 0.01) << "the default plays";
			f->set_value (1000.0);
			ASSERT_EQ (0, s->state ().save_state ());
		}
		auto s = load_session (name);
		for (std::string const& r : s->load_repairs ()) {
			ADD_FAILURE () << "repaired on loading: " << r;
		}
		boost::shared_ptr<Route> t = s->routes ().route_by_name ("Osc");
		ASSERT_TRUE (t);
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (t->nth_plugin (0));
		ASSERT_TRUE (pi);
		EXPECT_DOUBLE_EQ (1000.0, pi->control (2)->get_value ());
		EXPECT_NEAR (heard, level (*s, 1000.0), 0.01) << "the stored value plays";
	}
}

/* A plug-in's toggle plays its lane as a route's switches do: off from
 * the block its point starts. */
TEST_F (SessionTest, APluginToggleActsAtTheBlockOfItsPoint)
{
	std::shared_ptr<PluginInfo> info = lv2_plugin ("urn:martenzeta:test:tone");
	ASSERT_TRUE (info) << "the test oscillator is not installed";
	auto s = make_session ("toggle");
	auto tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Osc");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (*s, "tone", PluginInsert::factory_for (*info, rate), 1));
	ASSERT_EQ (0, tl.front ()->add_processor (pi, 0));
	/* a tone whose period fits the windows */
	pi->control (2)->set_value (375.0);
	boost::shared_ptr<AutomationControl> gate = pi->control (3);
	ASSERT_TRUE (gate && gate->toggled ());
	const samplepos_t at = 94 * block;
	gate->alist ()->add (0.0, 1.0, false, false);
	gate->alist ()->add ((double) at, 0.0, false, false);
	gate->set_automation_state (Play);
	const Rendered out = render_from_reset (*s, 2 * at);
	ASSERT_FALSE (out.chans.empty ());
	const size_t lat = (size_t) s->routes ().master_out ()->signal_latency ();
	EXPECT_NEAR (0.25 * M_SQRT1_2, level_at (out.chans[0], 375.0, lat + 2 * block, lat + at), 0.01);
	EXPECT_LT (rms (out.chans[0], lat + at + block, 2 * at - block), 1e-5) << "off from its point's block";
}
