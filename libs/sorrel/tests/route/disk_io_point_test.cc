/* A track's disk I/O point: what the track plays enters its chain there,
 * so the processors before it hear nothing of the playback and those
 * after it (the fader among them) shape it; what it records is taken
 * there; the point is kept with the session. */
#include <cmath>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

double
db (double g)
{
	return 20.0 * log10 (g);
}

/* a steady tone in place of what it runs on */
class Tone : public Processor
{
public:
	explicit Tone (Session& s)
		: Processor (s, "tone")
	{
	}
	void run (BufferSet& b, samplepos_t pos, pframes_t n) noexcept override
	{
		for (uint32_t c = 0; c < b.count (); ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				b.channel (c)[i] =
					0.25f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) (pos + i) / 48000.0);
			}
		}
	}
};

} // namespace

TEST_F (SessionTest, TheDiskIOPointIsWherePlaybackEntersTheChain)
{
	auto s = make_session ("disk-io");
	const double amplitude = 0.25;
	const int frames = rate / 2;
	auto t = add_tone_track (*s, 1, amplitude, frames);
	EXPECT_EQ (DiskIOPreFader, t->disk_io_point ());
	auto first = boost::make_shared<Tap> (*s, (size_t) frames);
	ASSERT_EQ (0, t->add_processor (first, 0));
	const uint32_t n = (uint32_t) t->processors ().size ();
	const size_t from = (size_t) block * 8, to = (size_t) frames - (size_t) block;
	/* the strip's glides start from their targets: levels compare alike */
	auto render = [&] (double fader) {
		t->gain_control ()->set_value (fader);
		Rendered out = render_from_reset (*s, frames);
		EXPECT_FALSE (out.chans.empty ());
		return out.chans.empty () ? 0.0 : rms (out.chans[0], from, to);
	};
	auto heard_first = [&] () {
		first->clear ();
		EXPECT_EQ (0, s->renderer ().render (
				      0, frames,
				      [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; }));
		return first->got ();
	};

	struct Row {
		DiskIOPoint point;
		uint32_t custom;
		bool before_first; // the first processor hears the playback
		bool processed;    // the strip (its fader and panner) shapes it
		char const* why;
	} const rows[] = {
		{ DiskIOPreFader, 0, true, true, "before every processor" },
		{ DiskIOPostFader, 0, false, false, "after every processor" },
		{ DiskIOCustom, 0, true, true, "custom, at the start" },
		{ DiskIOCustom, 1, false, true, "custom, after the first processor" },
		{ DiskIOCustom, n, false, false, "custom, at the end" },
		{ DiskIOCustom, 1000, false, false, "custom, past the end" },
	};
	const double fader = 0.5;
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		t->set_disk_io_point (row.point);
		t->set_custom_disk_io_position (row.custom);
		EXPECT_EQ (row.point, t->disk_io_point ());
		const double full = render (1.0);
		const double faded = render (fader);
		std::vector<float> const got = heard_first ();
		ASSERT_GT (full, 0.0);
		ASSERT_GT (faded, 0.0);
		EXPECT_NEAR (row.processed ? db (fader) : 0.0, db (faded) - db (full), 0.05);
		if (!row.processed) {
			EXPECT_NEAR (db (amplitude / std::sqrt (2.0)), db (full), 0.05)
				<< "the track's signal as it is";
		}
		ASSERT_EQ ((size_t) frames, got.size ());
		if (row.before_first) {
			EXPECT_NEAR (db (amplitude / std::sqrt (2.0)), db (rms (got, from, to)), 0.05);
		} else {
			EXPECT_EQ (0.0, rms (got, from, to));
		}
	}

	/* a bus has no disk I/O: the setting leaves it as it is */
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	bus->set_disk_io_point (DiskIOPostFader);
	EXPECT_EQ (DiskIOPreFader, bus->disk_io_point ());
}

/* The take holds what reached the disk writer: the silent input before
 * a tone made by the track's first processor, the tone itself after it,
 * the tone through the strip after every processor. */
TEST_F (SessionTest, TheTakeIsWhatReachedTheDiskIOPoint)
{
	struct Row {
		DiskIOPoint point;
		uint32_t custom;
		double min_peak, max_peak;
		char const* why;
	} const rows[] = {
		{ DiskIOPreFader, 0, 0.0, 0.0, "before the tone: the silent input" },
		{ DiskIOCustom, 1, 0.24, 0.26, "after the tone, before the strip" },
		{ DiskIOPostFader, 0, 0.05, 0.3, "after the strip" },
	};
	int k = 0;
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		auto s = make_session ("take-" + std::to_string (k++));
		auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
		ASSERT_EQ (0, t->add_processor (boost::make_shared<Tone> (*s), 0));
		t->set_disk_io_point (row.point);
		t->set_custom_disk_io_position (row.custom);
		t->rec_enable_control ()->set_value (1.0);
		s->record ().maybe_enable_record ();
		s->transport ().request_transport_speed (1.0);
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > 40 * block; }));
		s->transport ().request_stop ();
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
		ASSERT_EQ (1u, t->playlist ()->n_regions ());
		auto take = boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
		ASSERT_TRUE (take);
		const double peak = take->maximum_amplitude ();
		EXPECT_GE (peak, row.min_peak);
		EXPECT_LE (peak, row.max_peak);
	}
}

TEST_F (SessionTest, TheDiskIOPointSurvivesASaveAndALoad)
{
	struct Row {
		char const* track;
		DiskIOPoint point;
		uint32_t custom;
	} const rows[] = {
		{ "Pre", DiskIOPreFader, 0 },
		{ "Post", DiskIOPostFader, 0 },
		{ "Custom", DiskIOCustom, 3 },
	};
	{
		auto s = make_session ("disk-io-state");
		for (Row const& row : rows) {
			auto t = add_tone_track (*s, 1, 0.1, rate / 10, row.track);
			t->set_disk_io_point (row.point);
			t->set_custom_disk_io_position (row.custom);
		}
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("disk-io-state");
	ASSERT_TRUE (s);
	for (Row const& row : rows) {
		SCOPED_TRACE (row.track);
		boost::shared_ptr<Route> t = s->routes ().route_by_name (row.track);
		ASSERT_TRUE (t);
		EXPECT_EQ (row.point, t->disk_io_point ());
		EXPECT_EQ (row.custom, t->custom_disk_io_position ());
	}
}
