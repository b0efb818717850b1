/* Inserting and removing time across a session: regions before, at,
 * after and across the position, markers and ranges (locked or glued to
 * music time, or not), tempo and meter sections, each run one undo step
 * that puts everything back exactly. */
#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "sorrel/time_shift.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef std::vector<std::pair<samplepos_t, samplecnt_t>> Spans;

Spans
spans_of (Playlist const& pl)
{
	Spans s;
	for (boost::shared_ptr<Region> const& r : pl.region_list ()) {
		s.emplace_back (r->position (), r->length ());
	}
	std::sort (s.begin (), s.end ());
	return s;
}

/* the playlist holds regions of the track's source at these spans */
void
place (Session& s, Playlist& pl, Spans const& spans)
{
	Region::SourceList const srcs = pl.region_list ().front ()->sources ();
	pl.clear ();
	for (auto const& sp : spans) {
		pl.add_region (AudioRegion::create (s, srcs, "r", 0, sp.second), sp.first);
	}
}

struct Mark {
	std::string name;
	samplepos_t start, end; // end < 0: a mark
	bool locked = false;
	bool glued = false;
};

void
add_marks (Session& s, std::vector<Mark> const& marks)
{
	for (Mark const& m : marks) {
		bool const mark = m.end < 0;
		Location* l = new Location (s, m.start, mark ? m.start : m.end, m.name,
					    mark ? Location::IsMark : Location::IsRangeMarker);
		if (m.glued) {
			l->set_position_lock_style (MusicTime);
		}
		if (m.locked) {
			l->lock ();
		}
		s.locations ()->add (l);
	}
}

/* name -> start-end (or "gone"), with the lock */
std::map<std::string, std::string>
marks_of (Session& s, std::vector<Mark> const& wanted)
{
	std::map<std::string, std::string> r;
	for (Mark const& m : wanted) {
		r[m.name] = "gone";
	}
	for (Location* l : s.locations ()->list ()) {
		if (r.count (l->name ())) {
			r[l->name ()] = std::to_string (l->start ()) +
					(l->is_mark () ? "" : "-" + std::to_string (l->end ())) +
					(l->locked () ? " locked" : "");
		}
	}
	return r;
}

std::string
text (XMLNode& n)
{
	std::unique_ptr<XMLNode> owned (&n);
	XMLTree t;
	t.set_root (new XMLNode (*owned));
	return t.write_buffer ();
}

/* each region's state (its layer among them), whatever the order the
 * stacking lists them in */
std::vector<std::string>
regions_state (Playlist& pl)
{
	std::unique_ptr<XMLNode> n (&pl.get_state ());
	std::vector<std::string> v;
	for (XMLNode* c : n->children ("Region")) {
		v.push_back (text (*new XMLNode (*c)));
	}
	std::sort (v.begin (), v.end ());
	return v;
}

/* everything a time shift may change, to compare exactly */
struct Snapshot {
	std::vector<std::string> playlist;
	std::string locations, tempo;
	Snapshot (Session& s, Playlist& pl)
		: playlist (regions_state (pl))
		, locations (text (s.locations ()->get_state ()))
		, tempo (text (s.tempo_map ().get_state ()))
	{
	}
};

void
expect_same (Snapshot const& a, Snapshot const& b)
{
	EXPECT_EQ (a.playlist, b.playlist);
	EXPECT_EQ (a.locations, b.locations);
	EXPECT_EQ (a.tempo, b.tempo);
}

samplepos_t const sec = 48000;

} // namespace

/* Insert 2 s at 1 s, with each choice for the regions crossing it. */
TEST_F (SessionTest, InsertTimeMovesWhatFollowsThePositionAndUndoesInOneStep)
{
	Spans const regions = {
		{ 0, sec / 2 },       // before
		{ sec / 2, sec },     // across
		{ sec, sec / 4 },     // at
		{ 2 * sec, sec / 4 }, // after
	};
	struct Case {
		char const* name;
		bool split, move;
		Spans expected;
	} const cases[] = {
		{ "stay in position",
		  false,
		  false,
		  { { 0, sec / 2 }, { sec / 2, sec }, { 3 * sec, sec / 4 }, { 4 * sec, sec / 4 } } },
		{ "move",
		  false,
		  true,
		  { { 0, sec / 2 }, { sec / 2 + 2 * sec, sec }, { 3 * sec, sec / 4 }, { 4 * sec, sec / 4 } } },
		{ "be split",
		  true,
		  false,
		  { { 0, sec / 2 },
		    { sec / 2, sec / 2 },
		    { 3 * sec, sec / 4 },
		    { 3 * sec, sec / 2 },
		    { 4 * sec, sec / 4 } } },
	};
	std::vector<Mark> const marks = {
		{ "before", sec / 2, -1 },
		{ "at", sec, -1 },
		{ "later", 3 * sec, -1 },
		{ "across", sec / 2, 3 * sec / 2 },
		{ "short range", 3 * sec / 2, 3 * sec / 2 + 100 },
		{ "locked", 2 * sec, -1, true },
		{ "glued", 2 * sec, -1, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		auto s = make_session (std::string ("insert-") + (c.split ? "s" : c.move ? "m" : "p"));
		auto t = add_tone_track (*s, 1, 0.1, 2 * sec);
		boost::shared_ptr<Playlist> pl = t->playlist ();
		place (*s, *pl, regions);
		add_marks (*s, marks);
		TempoMap& map = s->tempo_map ();
		ASSERT_TRUE (map.add_tempo (Tempo (140, 4), 0, 3 * sec, AudioTime));
		ASSERT_TRUE (map.add_meter (Meter (3, 4), BBT_Time (2, 1, 0), 0, MusicTime));
		ASSERT_TRUE (map.add_tempo (Tempo (90, 4), 14.0 / 4, 0, MusicTime));
		ASSERT_TRUE (map.add_meter (Meter (6, 8), BBT_Time (0, 1, 0), 7 * sec / 2, AudioTime));
		std::vector<std::pair<samplepos_t, PositionLockStyle>> sections;
		for (MetricSection* m : map.metrics ()) {
			sections.emplace_back (m->sample (), m->position_lock_style ());
		}

		Snapshot const before (*s, *pl);
		uint32_t const depth = s->undo ().undo_depth ();
		TimeShiftOptions o;
		o.split_intersected = c.split;
		o.move_intersected = c.move;
		o.move_markers = true;
		o.move_glued_markers = false;
		o.move_tempos = true;
		ASSERT_TRUE (insert_time (*s, { pl }, sec, 2 * sec, o));

		EXPECT_EQ (spans_of (*pl), c.expected);
		std::map<std::string, std::string> const moved = {
			{ "before", "24000" },
			{ "at", "144000" },
			{ "later", "240000" },
			{ "across", "24000-72000" },
			{ "short range", "168000-168100" },
			{ "locked", "96000 locked" },
			{ "glued", "96000" },
		};
		EXPECT_EQ (marks_of (*s, marks), moved);
		std::vector<std::pair<samplepos_t, PositionLockStyle>> expected_sections;
		for (auto const& m : sections) {
			expected_sections.emplace_back (m.first >= sec ? m.first + 2 * sec : m.first, m.second);
		}
		std::vector<std::pair<samplepos_t, PositionLockStyle>> after;
		for (MetricSection* m : map.metrics ()) {
			after.emplace_back (m->sample (), m->position_lock_style ());
		}
		ASSERT_EQ (after.size (), expected_sections.size ());
		for (size_t i = 0; i < after.size (); ++i) {
			EXPECT_NEAR (after[i].first, expected_sections[i].first, 1) << "section " << i;
			EXPECT_EQ (after[i].second, expected_sections[i].second) << "section " << i;
		}

		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		EXPECT_EQ (s->undo ().next_undo (), "insert time");
		s->undo ().undo (1);
		expect_same (Snapshot (*s, *pl), before);
		EXPECT_EQ (spans_of (*pl), regions);
	}
}

/* The marker options: locked markers move only when asked, and are locked
 * again; glued ones only when asked. */
TEST_F (SessionTest, InsertTimeMovesLockedAndGluedMarkersOnlyWhenAsked)
{
	std::vector<Mark> const marks = {
		{ "locked", 2 * sec, -1, true },
		{ "glued", 2 * sec, -1, false, true },
	};
	struct Case {
		bool locked, glued;
		char const* locked_at;
		char const* glued_at;
	} const cases[] = {
		{ false, false, "96000 locked", "96000" },
		{ true, false, "192000 locked", "96000" },
		{ false, true, "96000 locked", "192000" },
	};
	for (Case const& c : cases) {
		auto s = make_session (std::string ("marks-") + (c.locked ? "l" : "") + (c.glued ? "g" : ""));
		add_marks (*s, marks);
		TimeShiftOptions o;
		o.move_markers = true;
		o.move_locked_markers = c.locked;
		o.move_glued_markers = c.glued;
		insert_time (*s, {}, sec, 2 * sec, o);
		auto const m = marks_of (*s, marks);
		EXPECT_EQ (m.at ("locked"), c.locked_at) << c.locked << c.glued;
		EXPECT_EQ (m.at ("glued"), c.glued_at) << c.locked << c.glued;
	}
}

/* Remove 1000 samples at 5000: regions cut at the span's edges, markers
 * inside it gone, ranges trimmed, later things back by the distance. */
TEST_F (SessionTest, RemoveTimeCutsTheSpanOutOfRegionsMarkersAndTempo)
{
	auto s = make_session ("remove");
	auto t = add_tone_track (*s, 1, 0.1, sec);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	place (*s, *pl,
	       {
		       { 0, 1000 },    // before
		       { 3000, 2500 }, // its end in the span
		       { 5200, 601 },  // inside
		       { 5800, 1200 }, // its start in the span
		       { 4000, 4000 }, // across the whole span
		       { 8000, 1000 }, // after
	       });
	std::vector<Mark> const marks = {
		{ "in", 5500, -1 },
		{ "end of span", 6000, -1 },
		{ "range end in", 4000, 5500 },
		{ "range in", 5200, 5800 },
		{ "range start in", 5500, 7000 },
		{ "range before", 3000, 4000 },
		{ "locked in", 5500, -1, true },
		{ "range over", 4000, 9000 },
	};
	add_marks (*s, marks);
	TempoMap& map = s->tempo_map ();
	ASSERT_TRUE (map.add_tempo (Tempo (140, 4), 0, 5500, AudioTime));
	ASSERT_TRUE (map.add_tempo (Tempo (100, 4), 0, 9000, AudioTime));

	Snapshot const before (*s, *pl);
	uint32_t const depth = s->undo ().undo_depth ();
	TimeShiftOptions o;
	o.move_markers = true;
	o.move_tempos = true;
	ASSERT_TRUE (remove_time (*s, { pl }, 5000, 1000, o));

	Spans const expected = { { 0, 1000 },    { 3000, 2000 }, { 4000, 1000 },
				 { 5000, 1000 }, { 5000, 2000 }, { 7000, 1000 } };
	EXPECT_EQ (spans_of (*pl), expected);
	std::map<std::string, std::string> const moved = {
		{ "in", "gone" },
		{ "end of span", "5000" },
		{ "range end in", "4000-5000" },
		{ "range in", "gone" },
		{ "range start in", "5000-6000" },
		{ "range before", "3000-4000" },
		{ "locked in", "5500 locked" },
		{ "range over", "4000-8000" },
	};
	EXPECT_EQ (marks_of (*s, marks), moved);
	ASSERT_EQ (map.tempos ().size (), 2u);
	EXPECT_NEAR (map.tempos ()[1]->sample (), 8000, 1);
	EXPECT_DOUBLE_EQ (map.tempos ()[1]->note_types_per_minute (), 100);

	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (s->undo ().next_undo (), "remove time");
	s->undo ().undo (1);
	expect_same (Snapshot (*s, *pl), before);
	s->undo ().redo (1);
	EXPECT_EQ (spans_of (*pl), expected);
}

/* A run that changes nothing leaves no step; a tempo map with nothing
 * after the position gives no tempo record. */
TEST_F (SessionTest, TimeShiftsThatChangeNothingLeaveNoUndoStep)
{
	auto s = make_session ("no-change");
	add_marks (*s, { { "early", 100, -1 } });
	uint32_t const depth = s->undo ().undo_depth ();
	TimeShiftOptions o;
	o.move_markers = true;
	o.move_tempos = true;
	EXPECT_FALSE (remove_time (*s, {}, 5000, 1000, o));
	o.move_tempos = false;
	EXPECT_FALSE (insert_time (*s, {}, 5000, 1000, o));
	EXPECT_FALSE (insert_time (*s, {}, 0, 0, o));
	EXPECT_EQ (s->undo ().undo_depth (), depth);
}

/* The playlist a range is copied or cut into holds its pieces from 0; it
 * is no part of the session, whose range stays where the regions are. */
TEST_F (SessionTest, CopyingOrRemovingARangeLeavesTheSessionRangeWhereTheRegionsAre)
{
	auto s = make_session ("range-kept");
	auto t = add_tone_track (*s, 1, 0.1, sec);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	place (*s, *pl, { { 2000, 4000 } });
	Location* range = s->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	ASSERT_EQ (range->set (2000, 6000), 0);
	s->ranges ().set_session_range_is_free (true);

	boost::shared_ptr<Playlist> const copied = pl->copy (3000, 3999);
	ASSERT_EQ (copied->n_regions (), 1u);
	EXPECT_EQ (range->start (), 2000);
	pl->cut (3000, 3499);
	EXPECT_EQ (range->start (), 2000);

	TimeShiftOptions o;
	ASSERT_TRUE (remove_time (*s, { pl }, 4000, 1000, o));
	EXPECT_EQ (range->start (), 2000);
	EXPECT_EQ (range->end (), 6000);
}

/* The session range is a location like any other: it moves with the
 * material once, not once for the material and again as a marker. */
TEST_F (SessionTest, TimeShiftsMoveTheSessionRangeOnce)
{
	auto s = make_session ("session-range");
	auto t = add_tone_track (*s, 1, 0.1, 4 * sec);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Location* range = s->locations ()->session_range_location ();
	ASSERT_NE (range, nullptr);
	ASSERT_EQ (range->start (), 0);
	ASSERT_EQ (range->end (), 4 * sec);

	TimeShiftOptions o;
	o.move_markers = true;
	ASSERT_TRUE (insert_time (*s, { pl }, 0, 2 * sec, o));
	EXPECT_EQ (spans_of (*pl), (Spans { { 2 * sec, 4 * sec } }));
	EXPECT_EQ (range->start (), 2 * sec);
	EXPECT_EQ (range->end (), 6 * sec);

	ASSERT_TRUE (remove_time (*s, { pl }, 0, sec, o));
	EXPECT_EQ (spans_of (*pl), (Spans { { sec, 4 * sec } }));
	EXPECT_EQ (range->start (), sec);
	EXPECT_EQ (range->end (), 5 * sec);

	s->undo ().undo (2);
	EXPECT_EQ (range->start (), 0);
	EXPECT_EQ (range->end (), 4 * sec);
}

/* The routes' automation follows the material: an insert moves the points
 * from the position on, a remove drops the points in the span and closes
 * the gap, and the undo step puts the points back. */
TEST_F (SessionTest, TimeShiftsMoveTheRoutesAutomationWithTheMaterial)
{
	auto s = make_session ("automation");
	auto t = add_tone_track (*s, 1, 0.1, sec);
	boost::shared_ptr<AutomationList> gain = t->gain_control ()->alist ();
	for (double when : { 1000.0, 5000.0, 5500.0, 7000.0 }) {
		gain->add (when, 0.5, false, false);
	}
	auto whens = [&gain] () {
		std::vector<double> v;
		for (Tessera::ControlEvent const* e : gain->events ()) {
			v.push_back (e->when);
		}
		return v;
	};
	std::vector<double> const was = whens ();
	TimeShiftOptions o;

	ASSERT_TRUE (insert_time (*s, {}, 5000, 1000, o, { t }));
	EXPECT_EQ (whens (), (std::vector<double> { 1000, 6000, 6500, 8000 }));
	s->undo ().undo (1);
	EXPECT_EQ (whens (), was);

	ASSERT_TRUE (remove_time (*s, {}, 5000, 1000, o, { t }));
	EXPECT_EQ (whens (), (std::vector<double> { 1000, 6000 }));
	s->undo ().undo (1);
	EXPECT_EQ (whens (), was);

	/* without the route, its automation stays */
	EXPECT_FALSE (insert_time (*s, {}, 5000, 1000, o));
	EXPECT_EQ (whens (), was);
}
