/* The session's own options in its state file, its record state, the
 * recording time left on its disk, its xrun notice and markers made
 * without becoming current. */
#include <sys/statvfs.h>

#include <chrono>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "horolog/timecode.h"
#include "session_fixture.h"
#include "sorrel/location.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_undo.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Returns the bytes an ordinary user may still write on the disk that holds dir; f_bavail leaves
// out the blocks reserved for the superuser. The cast comes before the product so that it is
// worked out in 64 bits.
uint64_t
free_bytes (std::string const& dir)
{
	struct statvfs st;
	EXPECT_EQ (0, statvfs (dir.c_str (), &st));
	return (uint64_t) st.f_bavail * st.f_frsize;
}

} // namespace

TEST_F (SessionTest, OptionsAreTheSessionsOwnAndSurviveSaveAndLoad)
{
	{
		auto s = make_session ("opts");
		std::vector<std::string> keys;
		// Declared after keys, so it disconnects before the vector that the handler writes to is
		// destroyed.
		Kiln::ScopedConnection c;
		s->config.ParameterChanged.connect_same_thread (c, [&] (std::string k) { keys.push_back (k); });
		s->config.set_native_file_header_format (RF64);
		s->config.set_native_file_data_format (FormatInt24);
		s->config.set_timecode_format (Timecode::timecode_25);
		EXPECT_EQ ((std::vector<std::string> { "native-file-header-format", "native-file-data-format",
						       "timecode-format" }),
			   keys);
		EXPECT_EQ (FormatInt24, s->native_file_data_format ());
		ASSERT_EQ (0, s->state ().save_state ());
		// The engine lets go of the session before the end of the block destroys it. The load
		// below then has only the saved file to go by.
		engine->set_session (nullptr);
	}
	auto s = load_session ("opts");
	EXPECT_EQ (RF64, s->config.get_native_file_header_format ());
	EXPECT_EQ (FormatInt24, s->config.get_native_file_data_format ());
	EXPECT_EQ (Timecode::timecode_25, s->config.get_timecode_format ());

	float rate = 0;
	// Starts as a format other than the expected one, so the check cannot pass on a value that was
	// never filled in.
	SampleFormat f = FormatFloat;
	std::string version;
	ASSERT_EQ (0, Session::get_info_from_path (s->state_file_path ("opts"), rate, f, version));
	EXPECT_EQ (FormatInt24, f) << "readable without loading the session";
}

TEST_F (SessionTest, OptionsOfOlderFilesAndOfNewSessions)
{
	/* a file from before the options were kept: only the root's format */
	{
		auto s = make_session ("old");
		engine->set_session (nullptr);
	}
	// No save is needed first: making the session has already written its state file.
	std::string const file = folder ("old") + "/old.sorrel";
	std::string text = read_file (file);
	size_t const a = text.find ("<Config");
	size_t const b = text.find ("</Config>");
	ASSERT_NE (std::string::npos, a);
	ASSERT_NE (std::string::npos, b);
	// Cuts the whole element out, end tag included; "</Config>" has 9 characters.
	text.erase (a, b + 9 - a);
	size_t const fmt = text.find ("sample-format=\"FormatFloat\"");
	ASSERT_NE (std::string::npos, fmt);
	// 27 is the length of the attribute with its quotes, sample-format="FormatFloat". Int16 is
	// used because it is not the value a new file has here, so the check below shows that the
	// format came from the root.
	text.replace (fmt, 27, "sample-format=\"FormatInt16\"");
	write_file (file, text);
	{
		auto s = load_session ("old");
		EXPECT_EQ (FormatInt16, s->config.get_native_file_data_format ());
		EXPECT_EQ (Timecode::timecode_30, s->config.get_timecode_format ()) << "the default";
		engine->set_session (nullptr);
	}

	/* a new session starts from the user's defaults */
	SessionConfiguration defaults;
	// Saved defaults are read when a session is made, so this has to come before make_session. The
	// drop-frame format differs from the default seen above, which makes the effect visible.
	defaults.set_timecode_format (Timecode::timecode_2997drop);
	ASSERT_EQ (0, defaults.save_state ());
	auto s = make_session ("fresh");
	EXPECT_EQ (Timecode::timecode_2997drop, s->config.get_timecode_format ());
}

TEST_F (SessionTest, RecordStateFollowsArmingAndTheTransport)
{
	auto s = make_session ("rec");
	engine->stop (); /* requests apply at once */
	int changes = 0;
	Kiln::ScopedConnection c;
	s->record ().RecordStateChanged.connect_same_thread (c, [&] () { ++changes; });

	// One step of a sequence. changes is the total number of signals since the start of the test,
	// not those of this step, so a step put in between shifts the totals of all that follow.
	struct Step {
		const char* what;
		bool latched;
		std::function<void (Session&)> act;
		SessionRecord::RecordState expect;
		int changes;
	};
	// Each step starts from the state the last one left, so their order matters. Arming while
	// rolling goes from Disabled straight to Recording and signals once, from 3 to 4. The last
	// step passes through Enabled, Recording and Disabled, from 6 to 9.
	const Step steps[] = {
		{ "arm", false, [] (Session& x) { x.record ().maybe_enable_record (); }, SessionRecord::Enabled, 1 },
		{ "arming again changes nothing", false, [] (Session& x) { x.record ().maybe_enable_record (); },
		  SessionRecord::Enabled, 1 },
		{ "roll", false, [] (Session& x) { x.transport ().request_transport_speed (1.0); },
		  SessionRecord::Recording, 2 },
		{ "stop disarms", false, [] (Session& x) { x.transport ().request_stop (); }, SessionRecord::Disabled,
		  3 },
		{ "arm while rolling records at once", false,
		  [] (Session& x) {
			  x.transport ().request_transport_speed (1.0);
			  x.record ().maybe_enable_record ();
		  },
		  SessionRecord::Recording, 4 },
		{ "latched: stop keeps it armed", true, [] (Session& x) { x.transport ().request_stop (); },
		  SessionRecord::Enabled, 5 },
		{ "latched: disarming by hand still works", true,
		  [] (Session& x) { x.record ().disable_record (false); }, SessionRecord::Disabled, 6 },
		{ "latched: a forced disarm while recording", true,
		  [] (Session& x) {
			  x.record ().maybe_enable_record ();
			  x.transport ().request_transport_speed (1.0);
			  x.record ().disable_record (false, true);
		  },
		  SessionRecord::Disabled, 9 },
	};
	for (Step const& st : steps) {
		// Set before the step acts, since the stop looks at it to choose between Enabled and
		// Disabled.
		Config->set_latched_record_enable (st.latched);
		st.act (*s);
		EXPECT_EQ (st.expect, s->record ().record_status ()) << st.what;
		EXPECT_EQ (st.changes, changes) << st.what;
		EXPECT_EQ (st.expect == SessionRecord::Recording, s->record ().actively_recording ()) << st.what;
	}
	// Config is shared by all sessions in the program, so the option is put back for the tests
	// that follow. The last step also left the transport rolling.
	Config->set_latched_record_enable (false);
	s->transport ().request_stop ();
}

TEST_F (SessionTest, RecordingStartsAndEndsWithTheProcessedTransport)
{
	// Unlike the test above, the engine keeps running here, so requests take effect some time
	// after the call and each result is waited for.
	auto s = make_session ("rt");
	s->record ().maybe_enable_record ();
	ASSERT_EQ (SessionRecord::Enabled, s->record ().record_status ());
	// With latching on, the stop leaves the session armed. Without it the wait for Enabled at the
	// end would never be met.
	Config->set_latched_record_enable (true);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->record ().actively_recording (); }));
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
	ASSERT_TRUE (eventually ([&] { return s->record ().record_status () == SessionRecord::Enabled; }));
	Config->set_latched_record_enable (false);
}

TEST_F (SessionTest, AStopThatAbortsTheCaptureKeepsNoTake)
{
	auto s = make_session ("abort");
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
	t->rec_enable_control ()->set_value (1.0);
	// Counts the files in the audio folder, to tell whether a take left one on disk as well as in
	// the playlist.
	auto files = [&] {
		size_t n = 0;
		for (auto const& f : Glib::Dir (s->audio_path ())) {
			n += !f.empty ();
		}
		return n;
	};
	// The aborted take has to come first: it expects no region and no file, and the kept take
	// would leave one of each behind.
	for (bool abort : { true, false }) {
		// Needed in each round, because a stop disarms the session when latching is off.
		s->record ().maybe_enable_record ();
		// The second round need not begin at 0, so the distance rolled is measured from where the
		// transport stands now.
		const samplepos_t from = s->transport ().transport_sample ();
		s->transport ().request_transport_speed (1.0);
		// Waits for more than 8 blocks, so that there is a take to throw away or to keep.
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > from + 8 * block; }))
			<< abort;
		s->transport ().request_stop (abort, false, TRS_UI);
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); })) << abort;
		EXPECT_EQ (t->playlist ()->n_regions (), abort ? 0u : 1u) << abort;
		EXPECT_EQ (files (), abort ? 0u : 1u) << abort;
	}
}

TEST_F (SessionTest, TracksHaveARecordEnableSwitchThatALoadLeavesOff)
{
	{
		auto s = make_session ("arm");
		auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
		ASSERT_TRUE (t->rec_enable_control ());
		EXPECT_TRUE (t->rec_enable_control ()->toggled ());
		EXPECT_EQ (0.0, t->rec_enable_control ()->get_value ());
		t->rec_enable_control ()->set_value (1.0);
		EXPECT_EQ (1.0, t->rec_enable_control ()->get_value ());
		EXPECT_FALSE (s->routes ().master_out ()->rec_enable_control ()) << "busses have none";
		// Saved while the switch is on. The 0 found after the load is therefore the load's doing
		// and not a saved 0.
		ASSERT_EQ (0, s->state ().save_state ());
		engine->set_session (nullptr);
	}
	auto s = load_session ("arm");
	auto t = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Voice"));
	ASSERT_TRUE (t);
	EXPECT_EQ (0.0, t->rec_enable_control ()->get_value ());
}

TEST_F (SessionTest, CaptureDurationIsTheFreeSpaceInSamplesOfTheDataFormat)
{
	auto s = make_session ("space");
	struct Case {
		SampleFormat format;
		uint64_t bytes;
	};
	// The same space holds more samples in a smaller format: 12,000,000 free bytes are 3,000,000
	// samples as float, 4,000,000 at 24 bits and 6,000,000 at 16 bits.
	const Case cases[] = { { FormatFloat, 4 }, { FormatInt24, 3 }, { FormatInt16, 2 } };
	for (Case const& c : cases) {
		s->config.set_native_file_data_format (c.format);
		/* other programs write on the same disk, and free space can go
		 * down and up again between two readings: bracket the reading,
		 * and read again while it falls outside its bracket */
		bool inside = false;
		for (int attempt = 0; attempt < 50 && !inside; ++attempt) {
			const uint64_t before = free_bytes (s->audio_path ());
			std::optional<samplecnt_t> d = s->available_capture_duration ();
			const uint64_t after = free_bytes (s->audio_path ());
			ASSERT_TRUE (d) << c.bytes;
			// The space may have grown or shrunk between the two readings, so the lower and upper
			// limits are picked by size and not by which reading came first. Both are divided by
			// the sample size just as the duration is.
			inside = (uint64_t) *d >= std::min (before, after) / c.bytes &&
				 (uint64_t) *d <= std::max (before, after) / c.bytes;
		}
		EXPECT_TRUE (inside) << c.bytes << " bytes a sample: the free space divided by the sample size";
	}

	// rmdir removes only an empty folder, so this relies on nothing having been recorded in the
	// session.
	ASSERT_EQ (0, g_rmdir (s->audio_path ().c_str ()));
	EXPECT_FALSE (s->available_capture_duration ()) << "no audio folder: unknown";
}

TEST_F (SessionTest, LocationsAddedWithoutBecomingCurrent)
{
	auto s = make_session ("loc");
	Locations& l = *s->locations ();
	// The end of 200 is given on purpose: a mark has to take its start, 100, as its end as well.
	Location* xrun = new Location (*s, 100, 200, "xrun", Location::IsMark);
	l.add (xrun, false);
	EXPECT_EQ (nullptr, l.current ());
	EXPECT_TRUE (xrun->is_mark ());
	EXPECT_EQ (100, xrun->end ()) << "a mark has no length";

	Location* cur = new Location (*s, 300, 300, "here", Location::IsMark);
	l.add (cur, true);
	EXPECT_EQ (cur, l.current ());
	// The xrun mark is still in the list, so this also shows that removing the current location
	// does not make another one current.
	l.remove (cur);
	EXPECT_EQ (nullptr, l.current ());
}

TEST_F (SessionTest, ATakeOverEarlierMaterialLayersOrReplacesByTheRecordMode)
{
	// Records a long take and then a short one inside it, once in each mode. Layered, both regions
	// stay whole and the new one lies on top. Otherwise the first is cut into a head and a tail
	// around the new one.
	for (bool layered : { false, true }) {
		auto s = make_session (layered ? "layered" : "flat");
		s->config.set_layered_record_mode (layered);
		auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
		t->rec_enable_control ()->set_value (1.0);
		// Records one take from a given position and returns once the transport has stopped. It
		// locates and waits before arming, so that nothing is recorded on the way there. The take
		// is longer than at_least, by however long the wait and the stop take.
		auto record = [&] (samplepos_t from, samplecnt_t at_least) {
			s->transport ().request_locate (from);
			ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == from; }));
			s->record ().maybe_enable_record ();
			s->transport ().request_transport_speed (1.0);
			ASSERT_TRUE (
				eventually ([&] { return s->transport ().transport_sample () > from + at_least; }));
			s->transport ().request_stop ();
			ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
		};
		// Much longer than the second take, which starts 40 blocks in and needs only a little over
		// 8. That leaves some 150 blocks for a late stop before the second take could run past the
		// end of the first.
		record (0, 200 * block);
		ASSERT_EQ (1u, t->playlist ()->n_regions ());
		boost::shared_ptr<Region> first = t->playlist ()->region_list ().front ();
		// Noted now, because in the flat mode the first region is cut and no longer tells where it
		// ended.
		const samplepos_t p1 = first->position ();
		const samplepos_t e1 = first->end ();
		record (p1 + 40 * block, 8 * block);
		RegionList rl = t->playlist ()->region_list ();
		boost::shared_ptr<Region> take;
		for (auto const& r : rl) {
			// Each take is written to a file of its own, and the head and tail of a cut region
			// still play the first one. A different source therefore picks out the new take in
			// both modes.
			if (r->source (0) != first->source (0)) {
				take = r;
			}
		}
		ASSERT_TRUE (take);
		ASSERT_LT (take->end (), e1) << "the second take lies inside the first";
		if (layered) {
			ASSERT_EQ (2u, rl.size ());
			EXPECT_EQ (p1, first->position ());
			EXPECT_EQ (e1, first->end ()) << "the earlier region stays whole";
			EXPECT_GT (take->layer (), first->layer ());
			continue;
		}
		ASSERT_EQ (3u, rl.size ()) << "the earlier region is cut around the take";
		// Head, take and tail are expected in order of position, each starting where the one
		// before it ends, with no gap or overlap.
		std::vector<boost::shared_ptr<Region>> v (rl.begin (), rl.end ());
		EXPECT_EQ (p1, v[0]->position ());
		EXPECT_EQ (take->position (), v[0]->end ());
		EXPECT_EQ (take, v[1]);
		EXPECT_EQ (take->end (), v[2]->position ());
		EXPECT_EQ (e1, v[2]->end ());
		EXPECT_EQ (first->source (0), v[2]->source (0)) << "the tail plays the same file";
		// The tail has to skip as much of the file as lies between the two positions. If the head
		// starts at sample 0 of the file and the tail lies 5000 samples after it, the tail starts
		// at sample 5000; otherwise the audio after the take would shift.
		EXPECT_EQ (v[0]->start () + (v[2]->position () - p1), v[2]->start ()) << "from where it was";
		// The cut and the new region have to be undone together: one undo brings back a single
		// region with the old end.
		s->undo ().undo (1);
		ASSERT_EQ (1u, t->playlist ()->n_regions ()) << "one undo step";
		EXPECT_EQ (e1, t->playlist ()->region_list ().front ()->end ());
	}
}

/* A track's recording rings exist while it is armed: made before the
 * arming returns, so the first block records, and gone once it is not,
 * after the take that used them. */
TEST_F (SessionTest, OnlyAnArmedTracksWriterHoldsRings)
{
	auto s = make_session ("rings-on-arm");
	auto t = s->routes ().new_audio_track (2, 2, 0, 1, "Voice").front ();
	DiskWriter* w = t->disk_writer ();
	EXPECT_FALSE (w->has_rings ()) << "never armed";
	// The capacity is known without rings, so it cannot be used to tell whether they exist.
	EXPECT_GT (w->capacity (), 0) << "what it holds once armed";
	t->rec_enable_control ()->set_value (1.0);
	// Checked at once and not waited for, since arming must not return before the rings are there.
	EXPECT_TRUE (w->has_rings ()) << "armed";
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	// Waits until samples have really been captured, so that the disarming below falls in the
	// middle of a take.
	ASSERT_TRUE (eventually (
		[&] { return s->record ().actively_recording () && t->get_captured_samples (0) > 8 * block; }));
	/* disarmed while the take is written: its rings stay for it */
	t->rec_enable_control ()->set_value (0.0);
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
	EXPECT_EQ (t->playlist ()->n_regions (), 1u) << "the take is kept";
	// Giving up the rings may come a little after the transport has stopped, so this is waited
	// for, unlike the arming.
	EXPECT_TRUE (eventually ([&] { return !w->has_rings (); })) << "released after the take";
	t->rec_enable_control ()->set_value (1.0);
	EXPECT_TRUE (w->has_rings ()) << "armed again";
}

/* A take that ends while the transport rolls on (the track disarmed) is
 * closed by the disk writer then, not at the stop. */
TEST_F (SessionTest, ATakeEndedWhileRollingIsClosedAtOnce)
{
	auto s = make_session ("ended-rolling");
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
	DiskWriter* w = t->disk_writer ();
	t->rec_enable_control ()->set_value (1.0);
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	// The take has to be under way before the track is disarmed. An idle writer afterwards would
	// otherwise prove nothing, as it might never have begun.
	ASSERT_TRUE (eventually (
		[&] { return s->record ().actively_recording () && t->get_captured_samples (0) > 8 * block; }));
	t->rec_enable_control ()->set_value (0.0);
	EXPECT_TRUE (eventually ([&] { return w->idle (); })) << "the take closed";
	// Rules out that a stop closed the take: the writer is idle while the transport still rolls.
	EXPECT_TRUE (s->transport ().transport_rolling ()) << "before any stop";
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
	// Still one region after the stop, so the stop neither drops the closed take nor adds it a
	// second time.
	EXPECT_EQ (t->playlist ()->n_regions (), 1u) << "the take is kept";
}
