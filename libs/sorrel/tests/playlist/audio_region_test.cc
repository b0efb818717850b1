/* What an audio region tells its views: gain changes and a source rate
 * that differs from the session's; a region separated into one region
 * per channel; a region moved back to its natural position; a region
 * glued to bars and beats. */
#include <functional>
#include <map>
#include <memory>

#include <kiln/scoped_connections.h>
#include <kiln/stateful_diff_command.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_state.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

// Counts the change signals while the gain is set step by step; the expected count is a running
// total, so the steps depend on their order.
TEST_F (SessionTest, AnAudioRegionAnnouncesEachGainChangeOnce)
{
	auto s = make_session ("gain-notice");
	auto t = add_tone_track (*s, 1, 0.1, 4800);
	boost::shared_ptr<AudioRegion> r =
		boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);

	int notices = 0;
	Kiln::ScopedConnection c;
	// The handler refers to the counter, which is declared before the connection and therefore
	// outlives it. It also fails on a change signal that does not concern the gain.
	r->PropertyChanged.connect_same_thread (c, [&] (Kiln::PropertyChange const& what) {
		EXPECT_TRUE (what.contains (Properties::scale_amplitude));
		++notices;
	});
	struct Step {
		gain_t set;
		gain_t expect;
		int notices;
	} const steps[] = {
		{ 0.5f, 0.5f, 1 }, { 0.5f, 0.5f, 1 }, // the same gain again tells nothing
		{ -2.f, 0.f, 2 },                     // no negative gain: held at 0
		{ -1.f, 0.f, 2 },  { 1.f, 1.f, 3 },
	};
	for (Step const& st : steps) {
		r->set_scale_amplitude (st.set);
		EXPECT_EQ (st.expect, r->scale_amplitude ()) << st.set;
		EXPECT_EQ (st.notices, notices) << st.set;
	}
}

// Uses one 44100 Hz file in two ways: opened where it lies, which keeps its rate, and imported,
// which does not.
TEST_F (SessionTest, AnAudioRegionKnowsWhenItsSourceHasAnotherRate)
{
	auto s = make_session ("rates");
	std::string const other = folder ("at-44k1.wav");
	write_tone (other, 44100, 1, 440, 0.1, 4410);
	boost::shared_ptr<Source> as_is (new AudioFileSource (*s, other));
	boost::shared_ptr<AudioRegion> odd = AudioRegion::create (*s, Region::SourceList (1, as_is), "odd");
	// The rate to compare with is passed in, so the same region is a mismatch for the session and
	// a match for 44100.
	EXPECT_TRUE (odd->speed_mismatch ((float) s->sample_rate ()));
	EXPECT_FALSE (odd->speed_mismatch (44100.f));

	/* an import is converted to the session's rate */
	std::vector<boost::shared_ptr<AudioFileSource>> imported = s->media ().import_audio_file (other);
	ASSERT_EQ (1u, imported.size ());
	boost::shared_ptr<AudioRegion> fit =
		AudioRegion::create (*s, Region::SourceList (imported.begin (), imported.end ()), "fit");
	EXPECT_FALSE (fit->speed_mismatch ((float) s->sample_rate ()));
}

/* Transients are timeline positions that move with the region; moving or
 * removing one that is not there changes nothing and tells nothing. */
TEST_F (SessionTest, ARegionsTransientsMoveWithItAndAreEditedOneByOne)
{
	auto s = make_session ("transients");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
	int notices = 0;
	Kiln::ScopedConnection c;
	// Adds 1 for a change that includes the transients and 0 for others, so a plain move can be
	// told from an edit.
	r->PropertyChanged.connect_same_thread (
		c, [&] (Kiln::PropertyChange const& what) { notices += what.contains (Properties::valid_transients); });
	// Given out of order on purpose. This is the first notice; the counts in the steps go on from
	// it.
	r->set_transients ({ 3000, 1000, 2000 });
	EXPECT_EQ ((std::vector<samplepos_t> { 1000, 2000, 3000 }), r->transients ()) << "in time order";
	struct Step {
		std::function<void ()> edit;
		std::vector<samplepos_t> after;
		int notices;
	} const steps[] = {
		{ [&] { r->update_transient (2000, 3500); }, { 1000, 3000, 3500 }, 2 },
		{ [&] { r->update_transient (1234, 10); }, { 1000, 3000, 3500 }, 2 },
		{ [&] { r->remove_transient (3000); }, { 1000, 3500 }, 3 },
		{ [&] { r->remove_transient (3001); }, { 1000, 3500 }, 3 },
		{ [&] { r->set_position (500); }, { 1500, 4000 }, 3 },
	};
	// The steps work on the same region, one after the other. Moving 2000 to 3500 puts it behind
	// 3000; after 3000 is removed, setting the position to 500 shifts 1000 and 3500 to 1500 and
	// 4000, with no further notice about transients.
	for (Step const& st : steps) {
		st.edit ();
		EXPECT_EQ (st.after, r->transients ());
		EXPECT_EQ (st.notices, notices);
	}
}

TEST_F (SessionTest, ARegionSeparatedByChannelGivesOneLikeItPerChannel)
{
	auto s = make_session ("mono");
	std::string const path = folder ("stereo.wav");
	write_tone (path, 48000, 2, 440, 0.1, 48000);
	std::vector<boost::shared_ptr<AudioFileSource>> imported = s->media ().import_audio_file (path);
	ASSERT_EQ (2u, imported.size ());
	Region::SourceList const both (imported.begin (), imported.end ());
	// Start, length, position, gain, mute and fade all get values of their own, so that a property
	// left behind by the separation differs from what is expected below.
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, both, "take", 1000, 20000);
	r->set_position (5000);
	r->set_scale_amplitude (0.5f);
	r->set_muted (true);
	r->set_fade_in_length (300);

	std::vector<boost::shared_ptr<Region>> out;
	r->separate_by_channel (out);
	ASSERT_EQ (2u, out.size ());
	for (uint32_t n = 0; n < 2; ++n) {
		SCOPED_TRACE (n);
		boost::shared_ptr<AudioRegion> m = boost::dynamic_pointer_cast<AudioRegion> (out[n]);
		ASSERT_TRUE (m);
		EXPECT_EQ (1u, m->n_channels ());
		// Compared as pointers: the new region shares the source and does not get a copy of it.
		// The order of the results is the order of the channels.
		EXPECT_EQ (both[n], m->source (0));
		// Numbered from 1, so channel 0 of "take" becomes "take.1".
		EXPECT_EQ ("take." + std::to_string (n + 1), m->name ());
		EXPECT_NE (r->id (), m->id ());
		EXPECT_EQ (5000, m->position ());
		EXPECT_EQ (1000, m->start ());
		EXPECT_EQ (20000, m->length ());
		EXPECT_EQ (0.5f, m->scale_amplitude ());
		EXPECT_TRUE (m->muted ());
		EXPECT_EQ (300, m->fade_in_length ());
		EXPECT_FALSE (m->playlist ()) << "in no playlist";
	}
	EXPECT_EQ (2u, r->n_channels ()) << "the region itself stays";
	EXPECT_EQ ("take", r->name ());

	/* each one plays its own channel of the region, fades and gain included */
	std::string const low = folder ("low.wav"), high = folder ("high.wav");
	// Different in pitch and in level, so the two channels cannot be mistaken for each other.
	write_tone (low, 48000, 1, 300, 0.4, 48000);
	write_tone (high, 48000, 1, 2000, 0.2, 48000);
	Region::SourceList pair;
	pair.push_back (s->media ().import_audio_file (low).front ());
	pair.push_back (s->media ().import_audio_file (high).front ());
	boost::shared_ptr<AudioRegion> two = AudioRegion::create (*s, pair, "pair", 700, 9000);
	two->set_position (2000);
	two->set_scale_amplitude (0.5f);
	two->set_fade_in_length (400);
	std::vector<boost::shared_ptr<Region>> split;
	two->separate_by_channel (split);
	ASSERT_EQ (2u, split.size ());
	std::vector<Sample> whole[2];
	for (uint32_t n = 0; n < 2; ++n) {
		SCOPED_TRACE (n);
		auto m = boost::dynamic_pointer_cast<AudioRegion> (split[n]);
		ASSERT_TRUE (m);
		// The buffers start with different contents, 0 and 1, so a read that wrote nothing could
		// not make them equal.
		std::vector<Sample> want (9000), got (9000, 1.f);
		// Channel n of the pair is set against channel 0 of the n-th new region, since that has
		// one channel. Both lie at 2000, and the read covers the whole region, including the
		// fade-in.
		EXPECT_EQ (9000, two->read_at (want.data (), 2000, 9000, n));
		EXPECT_EQ (9000, m->read_at (got.data (), 2000, 9000, 0));
		EXPECT_EQ (got, want);
		whole[n] = want;
	}
	EXPECT_NE (whole[0], whole[1]) << "the channels differ, so a swap would show";

	/* one channel: nothing to separate */
	out.clear ();
	AudioRegion::create (*s, Region::SourceList (1, both[0]), "left")->separate_by_channel (out);
	EXPECT_TRUE (out.empty ());
}

/* The natural position: where a region's contents lay on the timeline
 * when its source was recorded; the source keeps it in its state. */
TEST_F (SessionTest, ARegionMovesBackToWhereItsContentsWereRecorded)
{
	auto s = make_session ("natural");
	std::string const path = folder ("take.wav");
	write_tone (path, 48000, 1, 440, 0.1, 48000);
	std::vector<boost::shared_ptr<AudioFileSource>> imported = s->media ().import_audio_file (path);
	ASSERT_EQ (1u, imported.size ());
	boost::shared_ptr<AudioFileSource> src = imported.front ();
	EXPECT_EQ (0, src->natural_position ()) << "an import has none of its own";

	// The natural position is where the source was recorded plus the region's start within it:
	// 96000 + 2000 = 98000. In the third case the region already lies there and must stay.
	struct Case {
		samplepos_t recorded_at, start, placed_at, natural;
	} const cases[] = {
		{ 0, 0, 30000, 0 },
		{ 96000, 0, 10000, 96000 },
		{ 96000, 2000, 98000, 98000 },
		{ 96000, 2000, 500000, 98000 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << k.recorded_at << " " << k.start << " " << k.placed_at);
		// All cases share this source, so its position is set anew for each one before the region
		// is made.
		src->set_natural_position (k.recorded_at);
		boost::shared_ptr<AudioRegion> r =
			AudioRegion::create (*s, Region::SourceList (1, src), "r", k.start, 10000);
		r->set_position (k.placed_at);
		EXPECT_EQ (k.natural, r->natural_position ());
		r->move_to_natural_position ();
		EXPECT_EQ (k.natural, r->position ());
		// Going back moves the region but must not shift or trim what it shows of the source.
		EXPECT_EQ (k.start, r->start ());
		EXPECT_EQ (10000, r->length ());
	}

	/* kept in the source's state */
	src->set_natural_position (123456);
	// get_state() hands out a reference to a node that is released here, so the pointer takes it
	// over.
	std::unique_ptr<XMLNode> node (&src->get_state ());
	// Cleared first, or the check could not tell a restored value from one that had stayed.
	src->set_natural_position (0);
	src->set_state (*node, 0);
	EXPECT_EQ (123456, src->natural_position ());
	// The source holds 123456 at this point, so a state without a position has to reset it and not
	// just leave it alone.
	XMLNode plain ("Source");
	src->set_state (plain, 0);
	EXPECT_EQ (0, src->natural_position ()) << "none in the state: none";
}

/* An audio region glued to bars and beats keeps its quarter note when the
 * tempo changes, one in audio time its sample; the style is an undoable
 * property and is saved, with the musical position, in the session. */
TEST_F (SessionTest, AGluedAudioRegionKeepsItsBeatWhenTheTempoChanges)
{
	// Kept outside the block to find the two regions again in the loaded session, after this one
	// is closed.
	Kiln::ID glued_id (uint64_t (0)), plain_id (uint64_t (0));
	{
		auto s = make_session ("glued");
		auto t = add_tone_track (*s, 1, 0.1, 48000);
		boost::shared_ptr<Playlist> pl = t->playlist ();
		boost::shared_ptr<Region> glued = pl->region_list ().front ();
		boost::shared_ptr<Region> plain = AudioRegion::create (*s, glued->sources (), "plain", 0, 12000);
		pl->add_region (plain, 24000);
		EXPECT_EQ (AudioTime, glued->position_lock_style ()) << "audio regions start in audio time";

		/* one quarter at 120 per minute is 24000 samples */
		glued->set_position (48000);
		// Forgets the changes so far, the move to 48000 among them, so that the command below
		// holds the lock style alone and undoing it does not move the region.
		glued->clear_changes ();
		glued->set_position_lock_style (MusicTime);
		Kiln::StatefulDiffCommand cmd (glued);
		cmd.undo ();
		EXPECT_EQ (AudioTime, glued->position_lock_style ());
		cmd.redo ();
		EXPECT_EQ (MusicTime, glued->position_lock_style ());

		// At 120 a position of 48000 is quarter note 2. At 60 a quarter takes 48000 samples,
		// giving 96000; at 240 it takes 12000, giving 24000. The plain region stays at 24000
		// throughout.
		struct Step {
			double bpm;
			samplepos_t glued, plain;
		} const steps[] = {
			{ 60.0, 96000, 24000 },
			{ 240.0, 24000, 24000 },
			{ 120.0, 48000, 24000 },
		};
		for (Step const& st : steps) {
			SCOPED_TRACE (st.bpm);
			// Set at quarter 0, so the new tempo holds from the start of the timeline and the
			// positions can be worked out with one rate.
			ASSERT_TRUE (s->tempo_map ().add_tempo (0.0, st.bpm, 4.0));
			EXPECT_EQ (st.glued, glued->position ());
			EXPECT_EQ (st.plain, plain->position ());
		}

		/* moved by hand, it is glued where it now lies */
		glued->set_position (72000);
		ASSERT_TRUE (s->tempo_map ().add_tempo (0.0, 60.0, 4.0));
		EXPECT_EQ (144000, glued->position ());
		glued_id = glued->id ();
		plain_id = plain->id ();
		ASSERT_EQ (0, s->state ().save_state (""));
	}

	auto back = load_session ("glued");
	std::map<Kiln::ID, boost::shared_ptr<Region>> rm = RegionFactory::region_map (*back);
	ASSERT_EQ (1u, rm.count (glued_id));
	ASSERT_EQ (1u, rm.count (plain_id));
	boost::shared_ptr<Region> glued = rm[glued_id], plain = rm[plain_id];
	EXPECT_EQ (MusicTime, glued->position_lock_style ());
	EXPECT_EQ (AudioTime, plain->position_lock_style ());
	EXPECT_EQ (144000, glued->position ());
	// Quarter note 3 at 24000 samples each is 72000. A session that had saved the sample but not
	// the beat could load at 144000 and still fail here.
	ASSERT_TRUE (back->tempo_map ().add_tempo (0.0, 120.0, 4.0));
	EXPECT_EQ (72000, glued->position ()) << "the saved quarter note is followed";
	EXPECT_EQ (24000, plain->position ());
}

/* A channel past a region's last is silent; with
 * "replicate-missing-region-channels" it plays the region's channels in
 * turn, so a mono region sounds on both sides of a stereo track. */
TEST_F (SessionTest, MissingRegionChannelsAreSilentUnlessReplicated)
{
	// The setting belongs to the global configuration, so its former value is put back at the end,
	// also when an ASSERT returns early. Being declared first, this is destroyed after the
	// session.
	struct Keep {
		bool const was = Config->get_replicate_missing_region_channels ();
		~Keep () { Config->set_replicate_missing_region_channels (was); }
	} const keep;
	auto s = make_session ("replicate");
	write_tone (folder ("left.wav"), 48000, 1, 440, 0.1, 4800);
	write_tone (folder ("right.wav"), 48000, 1, 880, 0.2, 4800);
	Region::SourceList srcs;
	for (char const* f : { "left.wav", "right.wav" }) {
		std::vector<boost::shared_ptr<AudioFileSource>> got = s->media ().import_audio_file (folder (f));
		ASSERT_EQ (1u, got.size ());
		srcs.push_back (got.front ());
	}
	boost::shared_ptr<AudioRegion> mono =
		AudioRegion::create (*s, Region::SourceList (1, srcs[0]), "mono", 0, 4800);
	boost::shared_ptr<AudioRegion> stereo = AudioRegion::create (*s, srcs, "stereo", 0, 4800);
	// The buffer starts silent, so a channel for which the read writes nothing is heard as
	// silence.
	auto heard = [] (AudioRegion const& r, uint32_t chan) {
		std::vector<Sample> v (4800, 0.f);
		r.read_at (v.data (), 0, 4800, chan);
		return v;
	};
	std::vector<Sample> const silence (4800, 0.f);
	for (bool on : { false, true }) {
		SCOPED_TRACE (on ? "replicated" : "not replicated");
		Config->set_replicate_missing_region_channels (on);
		EXPECT_NE (silence, heard (*mono, 0));
		// The replicated channel is the one asked for modulo the region's count: for mono, 1 plays
		// 0; for stereo, 2 plays 0 and 3 plays 1.
		EXPECT_EQ (on ? heard (*mono, 0) : silence, heard (*mono, 1));
		EXPECT_EQ (on ? heard (*stereo, 0) : silence, heard (*stereo, 2));
		EXPECT_EQ (on ? heard (*stereo, 1) : silence, heard (*stereo, 3));
		// If both channels sounded alike, the checks for 2 and 3 could pass with the wrong one
		// replicated.
		EXPECT_NE (heard (*stereo, 0), heard (*stereo, 1));
	}
}
