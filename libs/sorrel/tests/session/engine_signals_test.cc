/* Class-wide engine signals: xruns, rate and block changes, missing files
 * and rate mismatches at load. */
#include <cstdio>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/signals.h>

#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {
// Takes whichever entry the folder lists first and looks at no extension, so it suits a folder
// holding a single file. An empty folder gives an empty string, which the caller has to check.
std::string
first_wav (std::string const& dir)
{
	Glib::Dir d (dir);
	for (auto const& n : d) {
		return Glib::build_filename (dir, n);
	}
	return std::string ();
}
} // namespace

TEST_F (SessionTest, RateAndBlockChangesAreSignalledOnlyWhenTheyChange)
{
	std::vector<samplecnt_t> rates;
	std::vector<pframes_t> blocks;
	// Declared after the vectors, so it is destroyed before them while what the handlers capture
	// by reference is still alive.
	Kiln::ScopedConnectionList c;
	engine->SampleRateChanged.connect_same_thread (c, [&] (samplecnt_t r) { rates.push_back (r); });
	engine->BufferSizeChanged.connect_same_thread (c, [&] (pframes_t b) { blocks.push_back (b); });
	const uint32_t stops = engine->stopped_count ();
	engine->stop ();
	EXPECT_EQ (engine->stopped_count (), stops + 1);
	// Both calls succeed, but neither handler may run: the values are the ones already in force.
	ASSERT_EQ (engine->set_sample_rate (rate), 0);
	ASSERT_EQ (engine->set_buffer_size (block), 0);
	EXPECT_TRUE (rates.empty ());
	EXPECT_TRUE (blocks.empty ());
	ASSERT_EQ (engine->set_sample_rate (44100), 0);
	ASSERT_EQ (engine->set_buffer_size (512), 0);
	ASSERT_EQ (rates.size (), 1u);
	EXPECT_EQ (rates[0], 44100);
	ASSERT_EQ (blocks.size (), 1u);
	EXPECT_EQ (blocks[0], 512u);
	// The fixture's values go back before the restart. Each call is a real change again, so the
	// counts of 1 had to be checked above.
	ASSERT_EQ (engine->set_sample_rate (rate), 0);
	ASSERT_EQ (engine->set_buffer_size (block), 0);
	ASSERT_EQ (engine->start (), 0);
}

TEST_F (SessionTest, ASessionOfAnotherRateIsReportedAtLoad)
{
	{
		// Saved and destroyed within this block, so that the file holds the old rate before the
		// engine's changes.
		auto s = make_session ("rated");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	engine->stop ();
	ASSERT_EQ (engine->set_sample_rate (44100), 0);
	std::vector<std::pair<samplecnt_t, samplecnt_t>> seen;
	Kiln::ScopedConnection c;
	// The signal belongs to the class, so it can be connected before the session that emits it
	// exists.
	Session::NotifyAboutSampleRateMismatch.connect_same_thread (
		c, [&] (samplecnt_t a, samplecnt_t b) { seen.push_back (std::make_pair (a, b)); });
	{
		auto l = load_session ("rated");
	}
	ASSERT_EQ (engine->set_sample_rate (rate), 0);
	ASSERT_EQ (seen.size (), 1u);
	// The session's saved rate comes first, the engine's second.
	EXPECT_EQ (seen[0].first, (samplecnt_t) rate);
	EXPECT_EQ (seen[0].second, 44100);
	{
		auto l = load_session ("rated");
	}
	EXPECT_EQ (seen.size (), 1u) << "a matching rate is not reported";
}

TEST_F (SessionTest, AMissingAudioFileAtLoadAsksAndFollowsTheAnswer)
{
	std::string wav;
	{
		auto s = make_session ("lost");
		add_tone_track (*s, 1, 0.1, 1000);
		ASSERT_EQ (s->state ().save_state (""), 0);
		wav = first_wav (s->audio_path ());
	}
	ASSERT_FALSE (wav.empty ());
	// Renamed, not deleted, so that the handler can put it back.
	ASSERT_EQ (::rename (wav.c_str (), (wav + ".away").c_str ()), 0);

	std::vector<std::string> asked;
	// Captured by reference: setting it later changes what the connected handler replies.
	int answer = 1;
	Kiln::ScopedConnection c;
	Session::MissingFile.connect_same_thread (c, [&] (Session* s, std::string p, DataType t) {
		EXPECT_TRUE (s != nullptr);
		EXPECT_TRUE (t == DataType (DataType::AUDIO));
		asked.push_back (p);
		if (answer == 0) {
			/* "look again": the user put it back */
			EXPECT_EQ (::rename ((wav + ".away").c_str (), wav.c_str ()), 0);
		}
		return answer;
	});

	// With the answer 1 the load gives up by throwing, after asking once.
	EXPECT_ANY_THROW (load_session ("lost"));
	ASSERT_EQ (asked.size (), 1u);
	EXPECT_EQ (asked[0], wav);

	// With 0 the handler restores the file before it returns, so the repeated look finds it.
	answer = 0;
	asked.clear ();
	auto l = load_session ("lost");
	EXPECT_TRUE (l != nullptr);
	EXPECT_EQ (asked.size (), 1u) << "found on the second look: asked once";
}
