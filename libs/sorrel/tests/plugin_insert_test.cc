/* What the LADSPA host hands a plug-in: a buffer on every port before it
 * runs, silence on the inputs a route does not feed. */
#include <vector>

#include "sorrel/ladspa_plugin.h"
#include "sorrel/plugin_insert.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, EveryLadspaPortHasABufferAndUnfedInputsAreSilent)
{
	auto s = make_session ("ports");
	const pframes_t n = 64;
	for (uint32_t channels : { 1u, 2u, 3u }) {
		SCOPED_TRACE (channels);
		PluginInsert pi (*s, "probe",
		                 [] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (PORT_PROBE_PLUGIN, "port_probe", rate)); },
		                 channels);
		ASSERT_EQ (pi.get_count (), 1u);
		std::vector<std::vector<Sample> > data (channels, std::vector<Sample> (n));
		std::vector<Sample*> ptrs;
		for (uint32_t c = 0; c < channels; ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				data[c][i] = 0.01f * (float) (c + 1) * (float) (i + 1);
			}
			ptrs.push_back (data[c].data ());
		}
		const std::vector<std::vector<Sample> > in = data;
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
				ASSERT_FLOAT_EQ (data[c][i], 0.5f * in[c][i] + key * (channels > 2 ? in[2][i] : 0.f)) << "channel " << c << " sample " << i;
			}
		}
	}
}
