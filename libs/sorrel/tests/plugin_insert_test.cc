/* What the LADSPA host hands a plug-in: a buffer on every port before it
 * runs, silence on the inputs a route does not feed. */
#include <algorithm>
#include <string>
#include <vector>

#include "sorrel/ladspa_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"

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
