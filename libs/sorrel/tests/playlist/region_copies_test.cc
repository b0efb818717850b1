/* A copy of a region is a region of its own on the same sound; which
 * regions of a playlist count as one with a given region under each
 * equivalence rule; the regions at, or touching, a place; duplicates;
 * partitions at a range; ripples and shuffles. */
#include <algorithm>
#include <tuple>
#include <vector>

#include <kiln/memento_command.h>
#include <kiln/property_list.h>
#include <kiln/scoped_connections.h>
#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/config_types.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

// The original is trimmed, moved and muted before it is copied, so the equalities below compare
// values that a newly made region would not have by itself. The identity, the playlist and later
// moves are then checked to be separate.
TEST_F (SessionTest, ACopyOfARegionSharesItsSoundButNothingElse)
{
	auto s = make_session ("region-copy");
	auto t = add_tone_track (*s, 2, 0.1, 48000);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
	r->trim_front (100);
	r->set_position (5000);
	r->set_muted (true);

	boost::shared_ptr<Region> c = RegionFactory::create (r, true, false);
	ASSERT_TRUE (c);
	EXPECT_TRUE (boost::dynamic_pointer_cast<AudioRegion> (c));
	EXPECT_NE (r->id (), c->id ());
	EXPECT_EQ (r->sources (), c->sources ());
	EXPECT_EQ (r->position (), c->position ());
	EXPECT_EQ (r->length (), c->length ());
	EXPECT_EQ (r->start (), c->start ());
	EXPECT_TRUE (c->muted ());
	EXPECT_FALSE (c->playlist ()) << "a copy is in no playlist";
	// Making the copy leaves the playlist alone: a caller who wants it to play has to add it to
	// one.
	EXPECT_EQ (1u, t->playlist ()->n_regions ());

	c->set_position (9000);
	EXPECT_EQ (5000, r->position ()) << "the original does not follow its copy";
	// Without an original there is nothing to copy, and the answer is a null pointer.
	EXPECT_FALSE (RegionFactory::create (boost::shared_ptr<Region> ()));
}

/* A copy given some properties takes them, keeps the rest of the
 * original, stays within its sound and is announced only when asked. */
TEST_F (SessionTest, ACopyWithPropertiesTakesThemAndIsAnnouncedWhenAsked)
{
	auto s = make_session ("region-copy-props");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
	r->set_position (5000);
	r->set_muted (true);

	// Holds each announced region in order. Every case compares the size before and after its own
	// call, so announcements of earlier cases do not count for it.
	std::vector<boost::shared_ptr<Region>> heard;
	// Declared after the vector that the handler writes to, so it is destroyed first and the
	// handler is disconnected before the vector goes.
	Kiln::ScopedConnection c;
	RegionFactory::CheckNewRegion.connect_same_thread (c,
							   [&] (boost::shared_ptr<Region> n) { heard.push_back (n); });

	// The limits are measured against a sound of 48000 samples. A start of 40000 leaves 48000 -
	// 40000 = 8000, so a length of 20000 is cut to 8000, while 47000 with 1000 ends exactly at the
	// sound's end and is kept whole.
	struct Case {
		const char* what;
		samplepos_t start;
		samplecnt_t length;
		bool announce;
		samplepos_t want_start;
		samplecnt_t want_length;
	} const cases[] = {
		{ "a stretch inside the sound", 30000, 1000, true, 30000, 1000 },
		/* a start past the old length's reach still lands where asked */
		{ "near the end", 47000, 1000, false, 47000, 1000 },
		{ "longer than what is left", 40000, 20000, true, 40000, 8000 },
	};
	for (Case const& k : cases) {
		Kiln::PropertyList plist;
		plist.add (Properties::start, k.start);
		plist.add (Properties::length, k.length);
		plist.add (Properties::name, std::string ("made"));
		plist.add (Properties::layer, 0);
		size_t const before = heard.size ();
		boost::shared_ptr<Region> n = RegionFactory::create (r, plist, k.announce);
		ASSERT_TRUE (n) << k.what;
		EXPECT_EQ (k.want_start, n->start ()) << k.what;
		EXPECT_EQ (k.want_length, n->length ()) << k.what;
		EXPECT_EQ ("made", n->name ()) << k.what;
		// The list names no position and no muting, so both have to come from the original, which
		// was set to 5000 and muted above.
		EXPECT_EQ (5000, n->position ()) << k.what << ": the position is the original's";
		EXPECT_TRUE (n->muted ()) << k.what;
		EXPECT_FALSE (n->playlist ()) << k.what;
		EXPECT_NE (r->id (), n->id ()) << k.what;
		// This has to stop the test when it fails, since the next check calls back (), which is
		// undefined on an empty vector.
		ASSERT_EQ (before + (k.announce ? 1 : 0), heard.size ()) << k.what;
		if (k.announce) {
			EXPECT_EQ (n, heard.back ()) << k.what;
		}
	}
	EXPECT_EQ (0, r->start ()) << "the original is untouched";
	EXPECT_EQ (48000, r->length ());
	// Announcing is asked for here, yet a null original makes nothing. The count stays at the two
	// cases of the table that announce, the first and the last.
	EXPECT_FALSE (RegionFactory::create (boost::shared_ptr<Region> (), Kiln::PropertyList (), true));
	EXPECT_EQ (2u, heard.size ()) << "no region, no announcement";
}

/* New names: a level under the name, or the name's last number anew;
 * never the same one twice. */
TEST_F (SessionTest, RegionNamesAreNewEachTime)
{
	// Checks that a name is the stem, a dot and digits to the end, and gives the number back:
	// "Take.3.7" with the stem "Take.3" gives 7. Nothing after the dot fails the check and gives
	// 0, as std::stoi throws on an empty string.
	auto number_after = [] (std::string const& name, std::string const& stem) {
		EXPECT_EQ (stem + ".", name.substr (0, stem.size () + 1)) << name;
		std::string const n = name.substr (stem.size () + 1);
		EXPECT_FALSE (n.empty ()) << name;
		EXPECT_EQ (std::string::npos, n.find_first_not_of ("0123456789")) << name;
		return n.empty () ? 0 : std::stoi (n);
	};
	std::string a, b;
	// The name comes back through the first argument and 0 is the answer on success. With true the
	// number goes under the whole name, so the 3 of "Take.3" stays; two calls in a row must differ
	// although no region took the first name.
	EXPECT_EQ (0, RegionFactory::region_name (a, "Take.3", true));
	EXPECT_EQ (0, RegionFactory::region_name (b, "Take.3", true));
	EXPECT_GT (number_after (a, "Take.3"), 0) << "a new level keeps the whole name";
	EXPECT_NE (a, b);
	// With false the last number is replaced: the 3 goes and a new number follows "Take".
	RegionFactory::region_name (a, "Take.3", false);
	number_after (a, "Take");
	// What follows the last dot is "0b", which is no number, so nothing is taken off and the whole
	// name is the stem.
	RegionFactory::region_name (a, "v1.0b", false);
	number_after (a, "v1.0b");
	// The part up to the slash is dropped from the new name.
	RegionFactory::region_name (a, "folder/Take", true);
	number_after (a, "Take");
	RegionFactory::region_name (a, "", true);
	number_after (a, "region");

	/* names a region already has, renamed or loaded, are not given again */
	auto s = make_session ("region-names");
	// The number 41 is reached by a rename and not by region_name, so the numbering has to learn
	// of it from set_name to give 42 next.
	add_tone_track (*s, 1, 0.1, 4800, "A")->playlist ()->region_list ().front ()->set_name ("Renamed.41");
	RegionFactory::region_name (a, "Renamed", true);
	EXPECT_EQ ("Renamed.42", a);
	add_tone_track (*s, 1, 0.1, 4800, "B");
	ASSERT_EQ (0, s->state ().save_state ());
	// The session goes before its state file is edited and loaded again, so the edit is made on a
	// file that no open session holds.
	s.reset ();
	std::string const path = folder ("region-names") + "/region-names" + statefile_suffix;
	XMLTree tree (path);
	ASSERT_TRUE (tree.root () && tree.root ()->child ("Playlists"));
	// The region saved as "B" gets its new name in the file alone. No call in this process has
	// used "Edited", so the 10 expected at the end can only come from reading 9 while loading.
	bool edited = false;
	for (XMLNode* pl : tree.root ()->child ("Playlists")->children ("Playlist")) {
		for (XMLNode* r : pl->children ("Region")) {
			std::string name;
			if (r->get_property ("name", name) && name == "B") {
				r->set_property ("name", std::string ("Edited.9"));
				edited = true;
			}
		}
	}
	// If no region were found under "B", the check at the end would fail for a reason that has
	// nothing to do with numbering; this tells the two apart.
	ASSERT_TRUE (edited);
	ASSERT_TRUE (tree.write (path));
	s = load_session ("region-names");
	RegionFactory::region_name (a, "Edited", true);
	EXPECT_EQ ("Edited.10", a);
}

// Regions of one sound are laid around a basis, and each rule is asked which of them match it. The
// names are compared as a list, so the playlist's order, by position, is checked along with the
// choice.
TEST_F (SessionTest, EquivalentRegionsFollowTheEquivalenceRule)
{
	auto s = make_session ("region-equivalence");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();
	pl->clear ();

	/* the basis lies on another playlist: 1000 to 1999 from start 0 */
	boost::shared_ptr<Region> basis = AudioRegion::create (*s, srcs, "basis", 0, 1000);
	// The basis is only given a position and never added to pl, so it cannot turn up in its own
	// results.
	basis->set_position (1000);
	// On the timeline "inside" is 1200..1699, "around" 500..2499, "overlapping" 1900..2899 and
	// "apart" 5000..5999. "same" and "other start" both cover the basis's 1000..1999 and differ
	// only in where they start in the sound, 0 and 10.
	struct Placed {
		char const* name;
		samplepos_t pos, start, length;
	} const placed[] = {
		{ "same", 1000, 0, 1000 },  { "other start", 1000, 10, 1000 }, { "inside", 1200, 0, 500 },
		{ "around", 500, 0, 2000 }, { "overlapping", 1900, 0, 1000 },  { "apart", 5000, 0, 1000 },
	};
	for (Placed const& p : placed) {
		boost::shared_ptr<Region> r = AudioRegion::create (*s, srcs, p.name, p.start, p.length);
		pl->add_region (r, p.pos);
	}

	// Exact also compares the start in the sound, which leaves out "other start". Enclosed works
	// both ways: "inside" lies within the basis and the basis lies within "around". Overlap adds
	// the region that shares just 1900..1999 with it.
	struct Case {
		RegionEquivalence rule;
		std::vector<std::string> expect;
	} const cases[] = {
		{ Exact, { "same" } },
		{ Enclosed, { "around", "same", "other start", "inside" } },
		{ Overlap, { "around", "same", "other start", "inside", "overlapping" } },
	};
	// The rule is a setting in Config and not in the session, so it is put back after the loop.
	// The loop uses only EXPECT checks, because an ASSERT would return from the test before the
	// old value is restored.
	RegionEquivalence const was = Config->get_region_equivalence ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.rule);
		Config->set_region_equivalence (c.rule);
		std::vector<boost::shared_ptr<Region>> found;
		pl->get_equivalent_regions (basis, found);
		std::vector<std::string> names;
		for (auto const& r : found) {
			names.push_back (r->name ());
		}
		EXPECT_EQ (c.expect, names);
	}
	Config->set_region_equivalence (was);

	/* the region list's rule: the same sound from the same start for as
	 * long, wherever it lies */
	std::vector<boost::shared_ptr<Region>> listed;
	pl->get_region_list_equivalent_regions (basis, listed);
	std::vector<std::string> names;
	for (auto const& r : listed) {
		names.push_back (r->name ());
	}
	// These three start at 0 and last 1000 samples, at 1000, 1900 and 5000. "other start" fails on
	// its start of 10, "inside" on its length of 500 and "around" on 2000.
	EXPECT_EQ ((std::vector<std::string> { "same", "overlapping", "apart" }), names);
}

// Two tracks give two separate sounds. Regions on both are put on one playlist, which is then
// asked by position, by range and by source.
TEST_F (SessionTest, RegionsAtAPositionOrTouchingARangeAndOnTheSameSound)
{
	auto s = make_session ("region-lookups");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	auto u = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();
	Region::SourceList const others = u->playlist ()->region_list ().front ()->sources ();
	pl->clear ();
	/* a: 1000..1999, b: 1500..2499, c: 3000..3999 on another sound */
	pl->add_region (AudioRegion::create (*s, srcs, "a", 0, 1000), 1000);
	// b starts 100 into the sound where a starts at 0, so that the source check at the end shows
	// that the start does not matter to it.
	pl->add_region (AudioRegion::create (*s, srcs, "b", 100, 1000), 1500);
	pl->add_region (AudioRegion::create (*s, others, "c", 0, 1000), 3000);

	auto names = [] (RegionList const& l) {
		std::vector<std::string> n;
		for (auto const& r : l) {
			n.push_back (r->name ());
		}
		return n;
	};
	// Regions a and b share 1500..1999, hence both at 1500. The range 2500..2999 fits exactly
	// between b's last sample, 2499, and c's first, 3000, and touches neither, while 2000..3000
	// reaches both because its end counts.
	struct Case {
		samplepos_t start, end; /* end < 0: regions_at (start) */
		std::vector<std::string> expect;
	} const cases[] = {
		{ 999, -1, {} },
		{ 1000, -1, { "a" } },
		{ 1500, -1, { "a", "b" } },
		{ 2000, -1, { "b" } }, /* one past a's last sample */
		{ 2500, -1, {} },
		{ 0, 999, {} },
		{ 0, 1000, { "a" } }, /* the end is included */
		{ 2000, 3000, { "b", "c" } },
		{ 2500, 2999, {} },
		{ 1200, max_samplepos, { "a", "b", "c" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.start) + " " + std::to_string (c.end));
		EXPECT_EQ (c.expect,
			   names (c.end < 0 ? pl->regions_at (c.start) : pl->regions_touched (c.start, c.end)));
	}

	std::vector<boost::shared_ptr<Region>> same;
	// The region asked about, a, is in the answer itself. c has the same length and start as a but
	// plays the other track's source, so it is left out.
	pl->get_source_equivalent_regions (pl->region_list ().front (), same);
	RegionList const same_list (same.begin (), same.end ());
	EXPECT_EQ ((std::vector<std::string> { "a", "b" }), names (same_list)) << "wherever and however long";
}

/* Which playlists of the session play a source: an edit that changes a
 * source has to reach each of them, hidden and unused ones as well. */
TEST_F (SessionTest, ThePlaylistsThatUseASourceAreFoundAmongAllOfTheSession)
{
	auto s = make_session ("source-users");
	auto t = add_tone_track (*s, 2, 0.1, 48000);
	auto u = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
	boost::shared_ptr<Source> const left = r->source (0), right = r->source (1);
	boost::shared_ptr<Source> const own = u->playlist ()->region_list ().front ()->source (0);

	boost::shared_ptr<Playlist> spare (new Playlist (*s, "spare"));
	boost::shared_ptr<Playlist> hidden (new Playlist (*s, "hidden", true));
	boost::shared_ptr<Playlist> empty (new Playlist (*s, "empty"));
	for (auto const& p : { spare, hidden, empty }) {
		s->playlists ().add (p);
	}
	// A copy is used because r has to stay on the track's playlist, which is still expected to use
	// the source after spare is cleared.
	spare->add_region (RegionFactory::create (r, true, false), 9000);
	// Made from the second channel's source alone, so this playlist uses right and not left,
	// though both belong to the same stereo region on the track.
	hidden->add_region (AudioRegion::create (*s, Region::SourceList { right }, "right", 0, 100), 0);

	std::vector<boost::shared_ptr<Playlist>> const all = s->playlists ().get ();
	for (auto const& p : { t->playlist (), u->playlist (), spare, hidden, empty }) {
		// Exactly one is asked for, so a playlist entered twice fails here as one that is missing
		// does; the hidden and the empty one must be listed too.
		EXPECT_EQ (1, std::count (all.begin (), all.end (), p)) << p->name () << " listed once";
	}
	EXPECT_EQ (s->playlists ().n_playlists (), all.size ());

	struct Case {
		char const* what;
		boost::shared_ptr<Playlist> playlist;
		boost::shared_ptr<Source> source;
		bool uses;
	} const cases[] = {
		{ "the track's own first channel", t->playlist (), left, true },
		{ "and its second", t->playlist (), right, true },
		{ "another track's sound", t->playlist (), own, false },
		{ "a copy of the region on an unused playlist", spare, left, true },
		{ "a hidden region on one channel of it", hidden, right, true },
		{ "but not the other channel", hidden, left, false },
		{ "an empty playlist", empty, left, false },
		{ "no source at all", t->playlist (), boost::shared_ptr<Source> (), false },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.uses, c.playlist->uses_source (c.source)) << c.what;
	}

	/* the use goes with the last region that played it */
	spare->clear ();
	EXPECT_FALSE (spare->uses_source (left));
	EXPECT_TRUE (t->playlist ()->uses_source (left));
}

// Duplicates are checked as position, length and start in the sound, in the playlist's order. The
// originals are part of each expected layout, since duplicating must leave them as they were.
TEST_F (SessionTest, DuplicatesOfARegionAndOfARange)
{
	auto s = make_session ("region-duplicates");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();
	auto layout = [&pl] () {
		std::vector<std::tuple<samplepos_t, samplecnt_t, samplepos_t>> l;
		for (auto const& r : pl->region_list ()) {
			l.emplace_back (r->position (), r->length (), r->start ());
		}
		return l;
	};
	typedef std::vector<std::tuple<samplepos_t, samplecnt_t, samplepos_t>> Layout;

	/* a region 0..99, twice and a half from 100 every 100 */
	pl->clear ();
	boost::shared_ptr<Region> a = AudioRegion::create (*s, srcs, "a", 0, 100);
	pl->add_region (a, 0);
	// The copies begin at 100 and follow every 100 samples. Of 2.5 copies, the two whole ones land
	// at 100 and 200, and the half one at 300 with 0.5 * 100 = 50 samples.
	pl->duplicate (a, 100, 100, 2.5f);
	EXPECT_EQ ((Layout { { 0, 100, 0 }, { 100, 100, 0 }, { 200, 100, 0 }, { 300, 50, 0 } }), layout ());
	for (auto const& r : pl->region_list ()) {
		EXPECT_EQ (srcs, r->sources ());
	}

	/* the range 1000..2999 over a (1000..1999) and b (2500..3499, from 100
	 * into the sound): b is cut at the range's end */
	pl->clear ();
	pl->add_region (AudioRegion::create (*s, srcs, "a", 0, 1000), 1000);
	pl->add_region (AudioRegion::create (*s, srcs, "b", 100, 1000), 2500);
	// Both ends count, so the range is 2000 long and everything in it moves by 2000: a to 3000, b
	// to 4500. Of b only 2500..2999 lies in the range, which gives a copy of 500; b itself keeps
	// its 1000 and so overlaps the copy of a.
	pl->duplicate_range (1000, 2999, 1.0f);
	EXPECT_EQ ((Layout { { 1000, 1000, 0 }, { 2500, 1000, 100 }, { 3000, 1000, 0 }, { 4500, 500, 100 } }),
		   layout ());
	/* from inside a: the copies start where the range does */
	pl->clear ();
	pl->add_region (AudioRegion::create (*s, srcs, "a", 0, 1000), 1000);
	// The range is 500 long and begins 500 into a, so both copies start at 500 in the sound. The
	// first follows right after the range, at 2000, the second 500 later.
	pl->duplicate_range (1500, 1999, 2.0f);
	EXPECT_EQ ((Layout { { 1000, 1000, 0 }, { 2000, 500, 500 }, { 2500, 500, 500 } }), layout ());
	pl->duplicate_range (5000, 4000, 1.0f);
	EXPECT_EQ (3u, pl->n_regions ()) << "an empty range duplicates nothing";
}

// Each case lays the regions out anew, partitions them, compares the result with its layers, and
// then takes the edit back through a snapshot of the whole playlist.
TEST_F (SessionTest, PartitionSplitsAtTheRangeEdgesKeepingLayersAndUndoes)
{
	auto s = make_session ("region-partition");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();
	typedef std::vector<std::tuple<samplepos_t, samplecnt_t, samplepos_t, layer_t>> Layout;
	auto layout = [&pl] () {
		Layout l;
		for (auto const& r : pl->region_list ()) {
			l.emplace_back (r->position (), r->length (), r->start (), r->layer ());
		}
		return l;
	};
	/* a (0..999) under b (500..1499, from 100 into the sound); c (3000..3099)
	 * alone; a layer counts among the regions a region overlaps */
	auto lay_out = [&] () {
		pl->clear ();
		pl->add_region (AudioRegion::create (*s, srcs, "a", 0, 1000), 0);
		pl->add_region (AudioRegion::create (*s, srcs, "b", 100, 1000), 500);
		pl->add_region (AudioRegion::create (*s, srcs, "c", 0, 100), 3000);
	};
	struct Case {
		samplepos_t start, end;
		bool cut;
		Layout expected;
	};
	// b begins at 500 from 100 into the sound, so its piece at 700 starts at 100 + 200 = 300 and
	// its piece at 1200 at 100 + 700 = 800. That last piece has layer 0 because a ends at 999 and
	// nothing lies under it. A range whose end comes before its start changes nothing.
	Case const cases[] = {
		/* 700..1199: a splits at 700, b at 700 and 1200; the pieces keep their layers */
		{ 700,
		  1199,
		  false,
		  { { 0, 700, 0, 0 },
		    { 500, 200, 100, 1 },
		    { 700, 300, 700, 0 },
		    { 700, 500, 300, 1 },
		    { 1200, 300, 800, 0 },
		    { 3000, 100, 0, 0 } } },
		/* with cut the inside goes, c lies wholly inside and goes too */
		{ 700, 3199, true, { { 0, 700, 0, 0 }, { 500, 200, 100, 1 } } },
		/* edges on region edges: nothing crosses, nothing changes */
		{ 0, 1499, false, { { 0, 1000, 0, 0 }, { 500, 1000, 100, 1 }, { 3000, 100, 0, 0 } } },
		{ 2000, 1000, false, { { 0, 1000, 0, 0 }, { 500, 1000, 100, 1 }, { 3000, 100, 0, 0 } } },
	};
	for (Case const& c : cases) {
		lay_out ();
		Layout const before = layout ();
		// Taken before the edit, as the command needs both states. get_state () makes a new node
		// each time, and the command takes over this one and the one after.
		XMLNode* state = &pl->get_state ();
		pl->partition (c.start, c.end, c.cut);
		EXPECT_EQ (c.expected, layout ()) << c.start << ".." << c.end << (c.cut ? " cut" : "");
		for (auto const& r : pl->region_list ()) {
			EXPECT_EQ (srcs, r->sources ());
			EXPECT_EQ (pl, r->playlist ());
		}
		s->undo ().add_command (new MementoCommand<Playlist> (*pl, state, &pl->get_state ()));
		// The snapshot holds the full state from before the edit, so it does not matter that the
		// laying out was never recorded as a step.
		s->undo ().undo (1);
		EXPECT_EQ (before, layout ()) << "undo of " << c.start << ".." << c.end;
	}
}

TEST_F (SessionTest, RippleMovesWhatFollowsAndShuffleSwapsNeighbours)
{
	auto s = make_session ("region-ripple");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();
	typedef std::vector<std::pair<std::string, samplepos_t>> Places;
	auto places = [&pl] () {
		Places v;
		for (auto const& r : pl->region_list ()) {
			v.emplace_back (r->name (), r->position ());
		}
		return v;
	};
	/* a 0..99, b 200..399, c 500..549 */
	auto lay_out = [&] () {
		pl->clear ();
		pl->add_region (AudioRegion::create (*s, srcs, "a", 0, 100), 0);
		pl->add_region (AudioRegion::create (*s, srcs, "b", 0, 200), 200);
		pl->add_region (AudioRegion::create (*s, srcs, "c", 0, 50), 500);
	};
	// Looks a region up anew each time, since lay_out () makes new regions for every case and an
	// older pointer would name one that is no longer in the playlist. Gives null when no region
	// has the name.
	auto named = [&pl] (std::string const& n) {
		for (auto const& r : pl->region_list ()) {
			if (r->name () == n) {
				return r;
			}
		}
		return boost::shared_ptr<Region> ();
	};

	// A region that begins exactly at the start moves along, as b does at 200. Each region stops
	// at 0 by itself: by -300, b would go to -100 and lands at 0, while c still moves the full way
	// from 500 to 200, so the gap between them shrinks.
	struct RippleCase {
		samplepos_t start;
		samplecnt_t distance;
		std::string left_out;
		Places expected;
	} const ripples[] = {
		{ 200, 1000, "", { { "a", 0 }, { "b", 1200 }, { "c", 1500 } } },
		{ 200, 1000, "b", { { "a", 0 }, { "b", 200 }, { "c", 1500 } } },
		{ 100, -300, "", { { "a", 0 }, { "b", 0 }, { "c", 200 } } },
		{ 600, 1000, "", { { "a", 0 }, { "b", 200 }, { "c", 500 } } },
	};
	for (RippleCase const& c : ripples) {
		lay_out ();
		RegionList out;
		if (!c.left_out.empty ()) {
			out.push_back (named (c.left_out));
		}
		pl->ripple (c.start, c.distance, out);
		EXPECT_EQ (c.expected, places ()) << c.start << " by " << c.distance;
	}

	/* b past c keeps the span 200..549: c at 200, b ending at 549 */
	struct ShuffleCase {
		std::string region;
		int dir;
		Places expected;
	} const shuffles[] = {
		{ "b", 1, { { "a", 0 }, { "c", 200 }, { "b", 350 } } },
		{ "b", -1, { { "b", 0 }, { "a", 300 }, { "c", 500 } } },
		{ "c", 1, { { "a", 0 }, { "b", 200 }, { "c", 500 } } },
		{ "a", -1, { { "a", 0 }, { "b", 200 }, { "c", 500 } } },
	};
	for (ShuffleCase const& c : shuffles) {
		lay_out ();
		EXPECT_TRUE (pl->region_is_shuffle_constrained (named (c.region)));
		pl->shuffle (named (c.region), c.dir);
		EXPECT_EQ (c.expected, places ()) << c.region << " " << c.dir;
	}
	pl->clear ();
	pl->add_region (AudioRegion::create (*s, srcs, "alone", 0, 100), 0);
	// With a single region there is no neighbour to change places with.
	EXPECT_FALSE (pl->region_is_shuffle_constrained (named ("alone")));
}
