/* The session's locations: every kind and flag saved and loaded back,
 * every change undone and redone through a memento of the whole list
 * (keeping the locations that stay and telling what moved, came or went),
 * locks, the class-wide signals, neighbour lookups, and locations and MIDI
 * regions glued to bars and beats following a tempo change. */

#include <kiln/memento_command.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Combining enumerators with | gives a plain integer, which does not convert back to the enum by
// itself.
Location::Flags
flags (unsigned f)
{
	return (Location::Flags) f;
}

struct Kind {
	char const* name;
	samplepos_t start, end;
	unsigned flags;
};

// Order and positions matter to the tests below: they take the first entry as "mark", the third as
// "range" and the last as "origin", and the neighbour lookups use these sample positions. A new
// entry can change their expected values.
Kind const kinds[] = {
	{ "mark", 1000, 1000, Location::IsMark },
	{ "cd mark", 2000, 2000, Location::IsMark | Location::IsCDMarker },
	{ "range", 3000, 9000, Location::IsRangeMarker },
	{ "cd range", 4000, 8000, Location::IsRangeMarker | Location::IsCDMarker },
	{ "hidden", 5000, 5000, Location::IsMark | Location::IsHidden },
	{ "Loop", 10000, 20000, Location::IsAutoLoop },
	{ "Punch", 12000, 18000, Location::IsAutoPunch },
	{ "origin", 6000, 6000, Location::IsMark | Location::IsClockOrigin },
};

/* what a location is, to compare */
std::string
describe (Location const& l)
{
	// Gives for example "r 50-300 f32 locked": name, start and end, the flags as a decimal number,
	// then the lock and the glue if set. Two locations with equal text agree in all that these
	// tests compare.
	std::string s = l.name () + " " + std::to_string (l.start ()) + "-" + std::to_string (l.end ()) + " f" +
			std::to_string ((unsigned) l.flags ()) + (l.locked () ? " locked" : "") +
			(l.position_lock_style () == MusicTime ? " glued" : "");
	for (auto const& c : l.cd_info) {
		s += " " + c.first + "=" + c.second;
	}
	return s;
}

// Keeps the order of the list, so comparing two results also compares the order of the locations.
std::vector<std::string>
describe (Locations& ls)
{
	std::vector<std::string> v;
	for (Location* l : ls.list ()) {
		v.push_back (describe (*l));
	}
	return v;
}

void
add_kinds (Session& s)
{
	for (Kind const& k : kinds) {
		// The list is given the bare pointer, and the tests do not delete what they add.
		s.locations ()->add (new Location (s, k.start, k.end, k.name, flags (k.flags)));
	}
}

} // namespace

TEST_F (SessionTest, EveryKindOfLocationIsSavedAndLoadedBack)
{
	std::vector<std::string> saved;
	{
		auto s = make_session ("marks");
		add_kinds (*s);
		// A copy of the list, but of pointers, so edits made through it reach the session's own
		// locations.
		Locations::LocationList l = s->locations ()->list ();
		Location* cd =
			*std::find_if (l.begin (), l.end (), [] (Location* x) { return x->name () == "cd range"; });
		cd->cd_info["isrc"] = "GBAYE0000001";
		cd->cd_info["scms"] = "on";
		cd->lock ();
		Location* mark =
			*std::find_if (l.begin (), l.end (), [] (Location* x) { return x->name () == "mark"; });
		mark->set_position_lock_style (MusicTime);
		// Taken after the last edit and before the session closes; the loaded session is compared
		// with this text.
		saved = describe (*s->locations ());
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto back = load_session ("marks");
	EXPECT_EQ (describe (*back->locations ()), saved);
	ASSERT_TRUE (back->locations ()->auto_loop_location ());
	EXPECT_EQ (back->locations ()->auto_loop_location ()->start (), 10000);
	EXPECT_EQ (back->locations ()->auto_punch_location ()->end (), 18000);
	EXPECT_EQ (back->locations ()->clock_origin_location ()->name (), "origin");
}

/* A marker's name of megabytes, given or in the state file, is cut to
 * what a name can be (at a character), said when the file had it. */
TEST_F (SessionTest, AMarkersNameOfMegabytesIsCutToWhatANameCanBe)
{
	// The limit counts bytes. After max_name_bytes - 1 letters comes a character of two bytes, so
	// a cut exactly at the limit would keep half of it. The cut has to step back before it,
	// leaving max_name_bytes - 1 bytes.
	std::string const huge =
		std::string (Location::max_name_bytes - 1, 'n') + "\xc3\xa9" + std::string (5 << 20, 'x');
	std::string const kept = std::string (Location::max_name_bytes - 1, 'n');
	{
		auto s = make_session ("longname");
		Location* m = new Location (*s, 100, 100, "short", Location::IsMark);
		s->locations ()->add (m);
		m->set_name (huge);
		EXPECT_EQ (kept, m->name ()) << "not in the middle of a character";
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	std::string const state = folder ("longname") + "/longname" + SORREL::statefile_suffix;
	std::string text = read_file (state);
	size_t const at = text.find (kept);
	ASSERT_NE (at, std::string::npos);
	// The saved file holds the name already cut, so the long one is put back by hand. This makes
	// the load do its own cutting instead of relying on set_name.
	text.replace (at, kept.size (), huge);
	write_file (state, text);
	// Has to exist before the load, since the message is logged while the state is read.
	Messages log;
	auto back = load_session ("longname");
	Locations::LocationList l = back->locations ()->list ();
	auto m = std::find_if (l.begin (), l.end (), [] (Location* x) { return x->is_mark (); });
	ASSERT_NE (m, l.end ());
	EXPECT_EQ (kept, (*m)->name ());
	EXPECT_EQ (log.count ("marker names longer than 4096 bytes were cut"), 1) << log.text.substr (0, 500);
}

/* a location keeps the time it was first made: through its state, and in
 * a state from before time stamps were kept it is the time it was read */
TEST_F (SessionTest, ALocationKeepsItsCreationTimeThroughItsState)
{
	auto s = make_session ("stamps");
	// The clock is read before and after the location is made, because its stamp may fall on
	// either side of a change of second.
	time_t const before = time (nullptr);
	Location made (*s, 100, 200, "made", Location::IsRangeMarker);
	EXPECT_LE (before, made.timestamp ());
	EXPECT_GE (time (nullptr), made.timestamp ());

	XMLNode& state = made.get_state ();
	// A time long past, so that a stamp taken from the clock cannot be mistaken for one read from
	// the state.
	state.set_property ("timestamp", (int64_t) 1000000000);
	Location back (*s, state);
	EXPECT_EQ ((time_t) 1000000000, back.timestamp ());
	XMLNode& again = back.get_state ();
	Location third (*s, again);
	EXPECT_EQ ((time_t) 1000000000, third.timestamp ()) << "written as it was read";

	// The other node, again, is separate and keeps its stamp; this one now looks like a state
	// without time stamps.
	state.remove_property ("timestamp");
	Location old (*s, state);
	EXPECT_LE (before, old.timestamp ());
	// get_state hands out a new node that the caller has to free, unless it goes to a memento as
	// in the undo tests.
	delete &state;
	delete &again;
}

TEST_F (SessionTest, LocationEditsAreUndoneAndRedoneAsOneMemento)
{
	auto s = make_session ("undo-marks");
	add_kinds (*s);
	Locations& ls = *s->locations ();
	std::vector<std::string> const before_text = describe (ls);
	Locations::LocationList const l = ls.list ();
	Location* mark = l.front ();
	Location* range = *std::next (l.begin (), 2);
	Location* gone = l.back ();

	std::vector<std::string> told;
	Kiln::ScopedConnectionList c;
	ls.added.connect_same_thread (c, [&] (Location* x) { told.push_back ("added " + x->name ()); });
	ls.removed.connect_same_thread (c, [&] (Location* x) { told.push_back ("removed " + x->name ()); });
	mark->start_changed.connect_same_thread (c, [&] { told.push_back ("mark start"); });
	range->end_changed.connect_same_thread (c, [&] { told.push_back ("range end"); });
	range->flags_changed.connect_same_thread (c, [&] { told.push_back ("range flags"); });
	Location::NameChanged.connect_same_thread (c, [&] (Location* x) { told.push_back ("name " + x->name ()); });

	// Must be taken before the first edit, and its counterpart after the last one, because undo
	// and redo restore exactly these two states of the list.
	XMLNode* before = &ls.get_state ();
	mark->set_start (1500);
	mark->set_name ("moved");
	range->set_end (9500);
	range->set_hidden (true, nullptr);
	// The pointer is not used after this. The undo below is checked by name, since the location
	// that comes back need not be the same object.
	ls.remove (gone);
	ls.add (new Location (*s, 700, 800, "new", Location::IsRangeMarker));
	XMLNode* after = &ls.get_state ();
	std::vector<std::string> const after_text = describe (ls);
	s->undo ().begin_reversible_command ("edit locations");
	s->undo ().add_command (new MementoCommand<Locations> (ls, before, after));
	s->undo ().commit_reversible_command ();
	// Drops what the edits themselves emitted, so that only the signals of the undo are compared.
	told.clear ();

	s->undo ().undo (1);
	EXPECT_EQ (describe (ls), before_text);
	// Undo changes the existing object instead of replacing it, so pointers and signal connections
	// held elsewhere remain good.
	EXPECT_EQ (ls.list ().front (), mark) << "a location that stays is the same object";
	// First the locations that stay, in list order and with the name told before the start, then
	// those that go, then those that come back.
	std::vector<std::string> const undone = { "name mark",   "mark start",  "range end",
						  "range flags", "removed new", "added origin" };
	EXPECT_EQ (told, undone);

	s->undo ().redo (1);
	EXPECT_EQ (describe (ls), after_text);
	EXPECT_EQ (mark->start (), 1500);
}

TEST_F (SessionTest, LockedLocationsMoveOnlyWhenForced)
{
	auto s = make_session ("locks");
	Location* r = new Location (*s, 100, 200, "r", Location::IsRangeMarker);
	s->locations ()->add (r);
	int moved = 0, class_wide = 0;
	Kiln::ScopedConnectionList c;
	r->changed.connect_same_thread (c, [&] { ++moved; });
	// The signal fires for a location of any session, so only those about r are counted.
	Location::StartChanged.connect_same_thread (c, [&] (Location* x) { class_wide += x == r; });
	r->lock ();
	// A locked location refuses with -1 and emits nothing, which the count of 0 below confirms.
	EXPECT_EQ (r->set (10, 20), -1);
	EXPECT_EQ (r->set_start (50), -1);
	EXPECT_EQ (r->move_to (0), -1);
	EXPECT_EQ (moved, 0);
	// The second argument forces the move in spite of the lock. Both forced calls emit changed,
	// but only this one emits StartChanged, hence the counts 2 and 1.
	EXPECT_EQ (r->set_start (50, true, true, 0), 0);
	EXPECT_EQ (r->set_end (300, true, true, 0), 0);
	EXPECT_EQ (describe (*r), "r 50-300 f32 locked");
	EXPECT_EQ (moved, 2);
	EXPECT_EQ (class_wide, 1);
	r->unlock ();
	EXPECT_EQ (r->set (10, 5), -1) << "a range cannot end before it starts";
	// The refused call left 50 to 300 in place, so the move keeps a length of 250 and ends at
	// 1250.
	EXPECT_EQ (r->move_to (1000), 0);
	EXPECT_EQ (r->end (), 1250);
}

TEST_F (SessionTest, NeighbouringMarksAndLocationsBetween)
{
	auto s = make_session ("between");
	add_kinds (*s);
	struct Case {
		// Where there is no neighbour on a side, the result is max_samplepos. Both ends of a range
		// count, so 30000 finds the loop's end at 20000, and a mark at pos itself is not its own
		// neighbour.
		samplepos_t pos, before, after;
	} const cases[] = {
		{ 0, max_samplepos, 1000 },
		{ 1000, max_samplepos, 2000 },
		{ 2500, 2000, 3000 },
		{ 5000, 4000, 6000 } /* the hidden mark at 5000 is left out */,
		{ 30000, 20000, max_samplepos },
	};
	for (auto const& c : cases) {
		samplepos_t b, a;
		s->locations ()->marks_either_side (c.pos, b, a);
		EXPECT_EQ (b, c.before) << c.pos;
		EXPECT_EQ (a, c.after) << c.pos;
	}
	Locations::LocationList all, cds;
	// No flags means no filter. The locations starting at 1000, 2000, 3000 and 4000 are found, the
	// two ranges among them although they end later.
	s->locations ()->find_all_between (1000, 4001, all, flags (0));
	EXPECT_EQ (all.size (), 4u);
	s->locations ()->find_all_between (0, 100000, cds, Location::IsCDMarker);
	EXPECT_EQ (cds.size (), 2u);

	Location* m = s->locations ()->list ().front ();
	// "origin" held the flag until now. Setting it on another mark must take it away there, which
	// the count below checks.
	s->locations ()->set_clock_origin (m, nullptr);
	EXPECT_EQ (s->locations ()->clock_origin_location (), m);
	int origins = 0;
	for (Location* l : s->locations ()->list ()) {
		origins += l->is_clock_origin ();
	}
	EXPECT_EQ (origins, 1);
}

/* A mark and a MIDI region glued to bars and beats stay on their beat when
 * the tempo changes, and go back with the change undone; a mark in audio
 * time stays where it is. */
TEST_F (SessionTest, GluedLocationsAndMidiRegionsKeepTheirBeats)
{
	auto s = make_session ("glued");
	TempoMap& map = s->tempo_map ();
	// Bar 3 starts after eight beats of half a second, which is sample 192000 at a rate of 48000.
	samplepos_t const bar3 = map.sample_at_bbt (BBT_Time (3, 1, 0)); // 4 s at 120
	Location* glued = new Location (*s, bar3, bar3, "glued", Location::IsMark);
	glued->set_position_lock_style (MusicTime);
	Location* fixed = new Location (*s, bar3, bar3, "fixed", Location::IsMark);
	s->locations ()->add (glued);
	s->locations ()->add (fixed);

	std::list<boost::shared_ptr<MidiTrack>> tl = s->routes ().new_midi_track (1, "Keys");
	ASSERT_EQ (tl.size (), 1u);
	boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (*s, s->midi_path () + "/k.mid");
	ASSERT_TRUE (src);
	{
		// The source's lock is held for the whole write, and every call in the block is passed it.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (8, 0), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	// Two seconds are four beats at 120, so the region covers the first half of the note that is
	// eight beats long.
	boost::shared_ptr<MidiRegion> r = MidiRegion::create (*s, Region::SourceList (1, src), "phrase", 0, 2 * rate);
	tl.front ()->playlist ()->add_region (r, 0);
	// Moving the region also has to update its beat: bar 3 is beat 8 counted from 0.
	r->set_position (bar3);
	EXPECT_DOUBLE_EQ (r->beat (), 8);

	XMLNode* before = &map.get_state ();
	s->undo ().begin_reversible_command ("slower");
	map.gui_change_tempo (map.tempos ().front (), Tempo (60, 4));
	// The command holds the tempo map alone. The glued mark and the region are not in it, so they
	// can go back on undo only by following the map.
	s->undo ().add_command (new MementoCommand<TempoMap> (map, before, &map.get_state ()));
	s->undo ().commit_reversible_command ();

	EXPECT_EQ (glued->start (), 2 * bar3) << "bar 3 is 8 s at 60";
	EXPECT_EQ (fixed->start (), bar3);
	EXPECT_EQ (r->position (), 2 * bar3);
	// A beat lasts one second at 60, so the length in samples doubles while the length in beats
	// stays.
	EXPECT_EQ (r->length (), 4 * rate) << "still four beats long";
	EXPECT_DOUBLE_EQ (r->beat (), 8);

	s->undo ().undo (1);
	EXPECT_EQ (glued->start (), bar3);
	EXPECT_EQ (r->position (), bar3);
	EXPECT_EQ (r->length (), 2 * rate);
}
