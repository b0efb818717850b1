/* Side chains: another route's output reaches a plug-in's key input in
 * the same block, delayed to meet the signal at the plug-in. */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sndfile.h>

#include <boost/make_shared.hpp>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

void
write_click (std::string const& path, int frames, int at)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> v ((size_t) frames, 0.f);
	v[(size_t) at] = 0.5f;
	sf_writef_float (sf, v.data (), frames);
	sf_close (sf);
}

size_t
loudest (std::vector<float> const& v, size_t from, size_t to)
{
	size_t peak = from;
	for (size_t i = from; i < to; ++i) {
		peak = std::fabs (v[i]) > std::fabs (v[peak]) ? i : peak;
	}
	return peak;
}

} // namespace

TEST_F (SessionTest, ASideChainFromAnotherTrackMeetsTheSignalAtThePlugin)
{
	const int frames = 8192, main_at = 1000, key_at = 3000;
	write_click (tmp.file ("main.wav"), frames, main_at);
	write_click (tmp.file ("key.wav"), frames, key_at);
	struct Case {
		const char* what;
		bool latent; // a 64-sample plug-in before the keyed one
		bool keyed;
	} const cases[] = {
		{ "no latency before the plug-in", false, true },
		{ "a latent plug-in before it", true, true },
		{ "the side chain removed", true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto s = make_session (std::string ("key") + std::to_string (&c - cases));
		s->master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		std::vector<boost::shared_ptr<AudioTrack>> tracks;
		for (const char* f : { "main.wav", "key.wav" }) {
			auto srcs = s->import_audio_file (tmp.file (f));
			Region::SourceList sl (srcs.begin (), srcs.end ());
			tracks.push_back (s->new_audio_track (1, 2, nullptr, 1, f).front ());
			tracks.back ()->playlist ()->add_region (AudioRegion::create (*s, sl, f), 0);
		}
		/* the key track is heard only through the side chain */
		tracks[1]->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		boost::shared_ptr<Route> main = tracks[0];
		if (c.latent) {
			ASSERT_EQ (0, main->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
					      *s, "delay",
					      [] () {
						      return boost::shared_ptr<Plugin> (
							      new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate));
					      },
					      main->n_buffers ()))));
		}
		boost::shared_ptr<PluginInsert> keyed (new PluginInsert (
			*s, "keyed",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (IO_PROBE_PLUGIN, "io_2_2_key", rate));
			},
			main->n_buffers ()));
		ASSERT_EQ (0, main->add_processor (keyed));
		/* what the plug-in wrote in the render, before the master's own
		 * processing: a cycle of the stopped transport may still run
		 * between the clear and the render's first block */
		auto heard = boost::make_shared<Tap> (*s, (size_t) frames, true);
		ASSERT_EQ (0, main->add_processor (heard));
		/* neither the route itself nor a route without channels */
		EXPECT_FALSE (keyed->set_sidechain_source (main, main.get ()));
		ASSERT_TRUE (keyed->set_sidechain_source (tracks[1], main.get ()));
		EXPECT_EQ (main->n_buffers (), keyed->n_sidechain_channels ());
		if (!c.keyed) {
			ASSERT_TRUE (keyed->set_sidechain_source (boost::shared_ptr<Route> ()));
			EXPECT_FALSE (keyed->has_sidechain ());
		}
		const samplecnt_t late = c.latent ? 64 : 0;
		ASSERT_TRUE (eventually ([&] { return s->worst_output_latency () == late; }))
			<< s->worst_output_latency ();

		heard->clear ();
		Rendered out;
		ASSERT_EQ (0,
			   s->render (0, frames, [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
				   return out.collect (ch, n, nf);
			   }));
		std::vector<float> const l = heard->got ();
		ASSERT_EQ ((size_t) frames, l.size ());
		const size_t main_peak = loudest (l, 0, 2000);
		const size_t key_peak = loudest (l, 2000, (size_t) frames);
		EXPECT_NEAR ((double) main_peak, main_at + late, 2);
		if (!c.keyed) {
			EXPECT_LT (std::fabs (l[key_peak]), 1e-6) << "at " << key_peak;
			continue;
		}
		/* the key lands where the main path's click lands, late or not */
		EXPECT_EQ ((double) key_peak - (double) main_peak, key_at - main_at);
		/* the probe adds 100 times its key to 11 times its input: the key,
		 * a click of the same level, stands far above the main click */
		EXPECT_GT (std::fabs (l[key_peak]), 5 * std::fabs (l[main_peak]))
			<< l[key_peak] << " against " << l[main_peak];
	}
}
