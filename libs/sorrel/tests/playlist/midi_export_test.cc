/* A MIDI region written as a standard MIDI file holds what the region
 * plays, timed from the region's start: notes cut at either end of the
 * region are closed at its end or left out, and a file that cannot be
 * written is refused with its reason. Read back with the SMF reader. */
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <tessera/smf.h>

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_routes.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

class MidiExportTest : public SorrelTest::SessionTest
{
protected:
	struct Note {
		uint8_t channel;
		uint8_t number;
		double on;
		double off;
	};

	/* at 120 per minute a quarter is 24000 samples: the region plays
	 * beats 1 to 5 of its source from sample 48000 */
	boost::shared_ptr<MidiRegion> region (Session& s, std::vector<Note> const& notes)
	{
		std::list<boost::shared_ptr<MidiTrack>> tl = s.routes ().new_midi_track (1, "Keys");
		boost::shared_ptr<MidiSource> src =
			SourceFactory::createWritable (s, Glib::build_filename (s.midi_path (), "keys.mid"));
		std::vector<MidiModel::Event> ev;
		for (Note const& n : notes) {
			const uint8_t on[] = { (uint8_t) (0x90 | n.channel), n.number, 100 };
			const uint8_t off[] = { (uint8_t) (0x80 | n.channel), n.number, 0 };
			ev.push_back (MidiModel::Event (1, Horolog::Beats::from_double (n.on), 3, on));
			ev.push_back (MidiModel::Event (1, Horolog::Beats::from_double (n.off), 3, off));
		}
		std::stable_sort (ev.begin (), ev.end (), [] (MidiModel::Event const& a, MidiModel::Event const& b) {
			return a.time () < b.time ();
		});
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			for (MidiModel::Event const& e : ev) {
				src->append_event_beats (lm, e);
			}
			src->mark_streaming_write_completed (lm);
		}
		boost::shared_ptr<MidiRegion> r =
			MidiRegion::create (s, Region::SourceList (1, src), "phrase", 24000, 96000);
		tl.front ()->playlist ()->add_region (r, 48000);
		return r;
	}

	/* where the file's track ends, in beats */
	static double file_end (std::string const& path)
	{
		Horolog::Beats end;
		Tessera::SMF::read (path, Tessera::SMF::Limits (), &end);
		return end.to_double ();
	}

	/* (status, note, time in beats) of every event */
	static std::vector<std::tuple<int, int, double>> contents (std::string const& path)
	{
		std::vector<std::tuple<int, int, double>> v;
		for (Tessera::SMF::MidiEvent const& e : Tessera::SMF::read (path)) {
			v.emplace_back (e.buffer ()[0], e.size () > 1 ? e.buffer ()[1] : -1, e.time ().to_double ());
		}
		return v;
	}
};

TEST_F (MidiExportTest, TheFileHoldsTheRegionsNotesFromItsStartAndClosesThoseCutAtItsEnd)
{
	std::unique_ptr<Session> s = make_session ("MidiExport");
	boost::shared_ptr<MidiRegion> r = region (*s, {
							      { 0, 60, 0.0, 1.0 }, // ends where the region starts
							      { 0, 59, 0.5, 2.0 }, // begins before it
							      { 1, 62, 1.5, 2.5 },
							      { 0, 64, 3.0, 6.0 }, // sounds past its end
							      { 0, 65, 6.0, 7.0 }, // after it
						      });
	ASSERT_EQ (r->position (), 48000);
	const std::string path = Glib::build_filename (s->path (), "phrase.mid");
	std::string why;
	ASSERT_TRUE (r->do_export (path, &why)) << why;
	typedef std::tuple<int, int, double> E;
	EXPECT_EQ (contents (path), (std::vector<E> { E { 0x91, 62, 0.5 }, E { 0x81, 62, 1.5 }, E { 0x90, 64, 2.0 },
						      E { 0x80, 64, 4.0 } }));
	EXPECT_DOUBLE_EQ (4.0, file_end (path)) << "the file ends with the region";

	/* shortened to two beats, the last half beat silent */
	r->set_length (48000);
	ASSERT_TRUE (r->do_export (path, &why)) << why;
	EXPECT_EQ (contents (path), (std::vector<E> { E { 0x91, 62, 0.5 }, E { 0x81, 62, 1.5 } }));
	EXPECT_DOUBLE_EQ (2.0, file_end (path)) << "not at its last note-off";
	r->set_length (96000);

	/* moved and trimmed at its front: the note that began before the new
	 * start is left out with its note-off */
	r->set_position (0);
	r->trim_front (24000);
	ASSERT_EQ (r->start (), 48000);
	ASSERT_EQ (r->position (), 24000);
	ASSERT_TRUE (r->do_export (path, &why)) << why;
	EXPECT_EQ (contents (path), (std::vector<E> { E { 0x90, 64, 1.0 }, E { 0x80, 64, 3.0 } }));
}

/* The file carries the session's tempo and meter over the region, timed
 * from its start, so that another program plays each note when the
 * session does: a ramp goes in steps that meet the session's times. */
TEST_F (MidiExportTest, TheFilePlaysAtTheSessionsTempoAndMeterOverTheRegion)
{
	struct Meter {
		double quarter; // from the region's start
		int numerator, denominator;
	};
	struct Case {
		const char* what;
		std::function<void (TempoMap&)> map;
		std::vector<Meter> meters;
	} const cases[] = {
		{ "the default", [] (TempoMap&) {}, { { 0, 4, 4 } } },
		{ "90 a minute in 3/4",
		  [] (TempoMap& m) {
			  m.change_initial_tempo (90, 4, 90);
			  m.add_meter (1, 3, 4);
		  },
		  { { 0, 3, 4 } } },
		/* the region starts at quarter 2: 150 a minute from its quarter 1, 6/8 from bar 2 (its quarter 2) */
		{ "a tempo and a meter within",
		  [] (TempoMap& m) {
			  m.add_tempo (3, 150, 4);
			  m.add_meter (2, 6, 8);
		  },
		  { { 0, 4, 4 }, { 2, 6, 8 } } },
		{ "a ramp",
		  [] (TempoMap& m) {
			  m.add_tempo (8, 60, 4);
			  m.change_initial_tempo (120, 4, 60);
		  },
		  { { 0, 4, 4 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::unique_ptr<Session> s = make_session (std::string ("MidiTempo") + std::to_string (&c - cases));
		c.map (s->tempo_map ());
		boost::shared_ptr<MidiRegion> r = region (*s, { { 0, 60, 1.5, 2.5 } });
		const std::string path = Glib::build_filename (s->path (), "phrase.mid");
		std::string why;
		ASSERT_TRUE (r->do_export (path, &why)) << why;

		const Tessera::SMF::TempoMap file = Tessera::SMF::read_tempo_map (path);
		ASSERT_FALSE (file.tempos.empty ());
		ASSERT_EQ (0, file.tempos.front ().time_pulses) << "what holds at the start is said there";
		std::vector<Meter> meters;
		for (Tessera::SMF::Tempo const& t : file.tempos) {
			if (meters.empty () || meters.back ().numerator != t.numerator ||
			    meters.back ().denominator != t.denominator) {
				meters.push_back ({ (double) t.time_pulses / file.ppqn, t.numerator, t.denominator });
			}
		}
		ASSERT_EQ (c.meters.size (), meters.size ());
		for (size_t i = 0; i < meters.size (); ++i) {
			EXPECT_NEAR (c.meters[i].quarter, meters[i].quarter, 1e-6) << "meter " << i;
			EXPECT_EQ (c.meters[i].numerator, meters[i].numerator) << "meter " << i;
			EXPECT_EQ (c.meters[i].denominator, meters[i].denominator) << "meter " << i;
		}
		/* the time of each quarter as the file plays it and as the session does */
		TempoMap const& map = s->tempo_map ();
		const double q0 = map.quarter_note_at_sample (r->position ());
		const double length = map.quarter_note_at_sample (r->position () + r->length ()) - q0;
		auto file_seconds = [&file] (double q) {
			double sec = 0;
			for (size_t i = 0; i < file.tempos.size (); ++i) {
				const double from = (double) file.tempos[i].time_pulses / file.ppqn;
				const double to = i + 1 < file.tempos.size ()
							  ? (double) file.tempos[i + 1].time_pulses / file.ppqn
							  : HUGE_VAL;
				if (q <= from) {
					break;
				}
				sec += (std::min (q, to) - from) * file.tempos[i].microseconds_per_quarter_note * 1e-6;
			}
			return sec;
		};
		for (double q = 0; q <= length; q += 1.0) {
			const double session = (map.sample_at_quarter_note (q0 + q) - (double) r->position ()) / rate;
			EXPECT_NEAR (session, file_seconds (q), 1e-4) << "quarter " << q;
		}
	}
}

TEST_F (MidiExportTest, AFileThatCannotBeWrittenIsRefusedWithItsReasonAndLeavesTheOldOne)
{
	std::unique_ptr<Session> s = make_session ("MidiExportFail");
	boost::shared_ptr<MidiRegion> r = region (*s, { { 0, 60, 1.0, 2.0 } });
	std::string why;
	const std::string missing = Glib::build_filename (s->path (), "no such folder", "phrase.mid");
	EXPECT_FALSE (r->do_export (missing, &why));
	EXPECT_NE (why.find ("phrase.mid"), std::string::npos) << why;
	EXPECT_FALSE (Glib::file_test (missing, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (r->do_export (missing));

	/* a folder in the way of the file */
	const std::string taken = Glib::build_filename (s->path (), "taken.mid");
	ASSERT_EQ (::mkdir (taken.c_str (), 0755), 0);
	why.clear ();
	EXPECT_FALSE (r->do_export (taken, &why));
	EXPECT_FALSE (why.empty ());
	EXPECT_TRUE (Glib::file_test (taken, Glib::FILE_TEST_IS_DIR));
}

} // namespace
