/* The playlist's clipboard and repeat edits on a small playlist: what it
 * holds after each one, and that one undo step gives back exactly what it
 * held before and a redo exactly what the edit made. */
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <kiln/memento_command.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* position, length, start in the source, layer */
typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t, layer_t> Placed;

std::vector<Placed>
contents (Playlist const& pl)
{
	std::vector<Placed> v;
	for (boost::shared_ptr<Region> const& r : pl.region_list ()) {
		v.push_back (Placed (r->position (), r->length (), r->start (), r->layer ()));
	}
	// Sorted by position first, then length, start and layer, so a comparison does not depend on
	// the order in which the playlist keeps its regions.
	std::sort (v.begin (), v.end ());
	return v;
}

std::string
show (std::vector<Placed> const& v)
{
	// Comparing text makes a failed check readable: region A shows as "(0 1000 0 L0) ".
	std::string s;
	for (Placed const& p : v) {
		s += "(" + std::to_string (std::get<0> (p)) + " " + std::to_string (std::get<1> (p)) + " " +
		     std::to_string (std::get<2> (p)) + " L" + std::to_string (std::get<3> (p)) + ") ";
	}
	return s;
}

// One edit and what the playlist holds after it. The edit gets the same playlist twice, as a
// reference and as a shared pointer.
struct EditCase {
	char const* what;
	std::function<void (Playlist&, boost::shared_ptr<Playlist> const&)> edit;
	std::vector<Placed> after;
};

} // namespace

TEST_F (SessionTest, PlaylistEditsGiveTheirResultAndUndoAndRedoExactly)
{
	auto s = make_session ("playlist-edits");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	// Copied out before the first fill, which clears the region they are taken from.
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();

	/* A: 0-999 from 0; B: 2000-2999 from 1000; C: 2500-3499 from 3000, over B */
	auto fill = [&] {
		pl->clear ();
		pl->add_region (AudioRegion::create (*s, srcs, "A", 0, 1000), 0);
		pl->add_region (AudioRegion::create (*s, srcs, "B", 1000, 1000), 2000);
		pl->add_region (AudioRegion::create (*s, srcs, "C", 3000, 1000), 2500);
	};
	std::vector<Placed> const at_first { Placed (0, 1000, 0, 0), Placed (2000, 1000, 1000, 0),
					     Placed (2500, 1000, 3000, 1) };
	// Takes the first region found at a position, so it is used only where a single one lies: 0
	// for A and 2000 for B.
	auto region = [&pl] (samplepos_t at) { return pl->regions_at (at).front (); };

	// Ranges include their last sample. The cut of 500 to 2499 leaves 500 samples of A and B's
	// second half, from 1500 in the source; C starts at 2500 and is untouched. The range 900 to
	// 2099 is 1200 long, so pasted at 5000 its pieces land at 5000 and 6100, and the repeat at
	// 6200 and 7300.
	std::vector<EditCase> const cases {
		{ "cut of a range across the edges of A and B",
		  [] (Playlist& p, boost::shared_ptr<Playlist> const&) { p.cut (500, 2499); },
		  { Placed (0, 500, 0, 0), Placed (2500, 500, 1500, 0), Placed (2500, 1000, 3000, 1) } },
		{ "copy changes nothing", [] (Playlist& p, boost::shared_ptr<Playlist> const&) { p.copy (0, 3499); },
		  at_first },
		{ "paste of a range copy twice at 5000: the repeat is the range's length on",
		  [] (Playlist& p, boost::shared_ptr<Playlist> const& self) {
			  /* 900-2099: the end of A, the gap, the start of B */
			  self->paste (p.copy (900, 2099), 5000, 2.0f);
		  },
		  { Placed (0, 1000, 0, 0), Placed (2000, 1000, 1000, 0), Placed (2500, 1000, 3000, 1),
		    Placed (5000, 100, 900, 0), Placed (6100, 100, 1000, 0), Placed (6200, 100, 900, 0),
		    Placed (7300, 100, 1000, 0) } },
		{ "paste of a cut on itself puts the overlapping regions back in their stacking",
		  [] (Playlist& p, boost::shared_ptr<Playlist> const& self) {
			  // The range holds B and C whole. They move by 2000 and keep their distance of 500,
			  // with C still on the upper layer.
			  self->paste (p.cut (2000, 3499), 4000, 1);
		  },
		  { Placed (0, 1000, 0, 0), Placed (4000, 1000, 1000, 0), Placed (4500, 1000, 3000, 1) } },
		{ "duplicate of A twice, right after itself",
		  [&region] (Playlist& p, boost::shared_ptr<Playlist> const&) {
			  // The copies go to 1000 and 2000. The second lies over B on layer 0 and C on layer
			  // 1, so it gets layer 2.
			  p.duplicate (region (0), 1000, 1000, 2);
		  },
		  { Placed (0, 1000, 0, 0), Placed (1000, 1000, 0, 0), Placed (2000, 1000, 0, 2),
		    Placed (2000, 1000, 1000, 0), Placed (2500, 1000, 3000, 1) } },
		{ "duplicate until 4500 of A every 300: the last repeat is cut short",
		  [&region] (Playlist& p, boost::shared_ptr<Playlist> const&) {
			  // Repeats start at 4000 and 4300; the next would be at 4600, past the end. Both
			  // would run beyond 4500, so they are cut to 500 and 200 samples.
			  p.duplicate_until (region (0), 4000, 300, 4500);
		  },
		  { Placed (0, 1000, 0, 0), Placed (2000, 1000, 1000, 0), Placed (2500, 1000, 3000, 1),
		    Placed (4000, 500, 0, 0), Placed (4300, 200, 0, 1) } },
		{ "duplicate of two ranges",
		  [] (Playlist& p, boost::shared_ptr<Playlist> const&) {
			  // Each copy follows its own range directly, at 100 and at 3500. The first lies over
			  // A and so gets layer 1; the second is taken from 900 into C, which is 3900 in the
			  // source.
			  p.duplicate_ranges ({ AudioRange (0, 99, 1), AudioRange (3400, 3499, 2) }, 1);
		  },
		  { Placed (0, 1000, 0, 0), Placed (100, 100, 0, 1), Placed (2000, 1000, 1000, 0),
		    Placed (2500, 1000, 3000, 1), Placed (3500, 100, 3900, 0) } },
		{ "removal of B with a ripple of what follows",
		  [&region] (Playlist& p, boost::shared_ptr<Playlist> const&) {
			  // The pointer keeps B alive after its removal, as its position and length are still
			  // needed for the ripple. C moves back by 1000 to 1500 and, with nothing beneath it,
			  // drops to layer 0.
			  boost::shared_ptr<Region> b = region (2000);
			  p.remove_region (b);
			  p.ripple (b->position (), -b->length (), RegionList ());
		  },
		  { Placed (0, 1000, 0, 0), Placed (1500, 1000, 3000, 0) } },
	};

	for (EditCase const& c : cases) {
		SCOPED_TRACE (c.what);
		// Filled before the command begins, so that undoing gives back these three regions and not
		// what an earlier case left.
		fill ();
		ASSERT_EQ (show (at_first), show (contents (*pl)));
		s->undo ().begin_reversible_command (c.what);
		// Has to be taken before the edit: this state is what undo restores, and the one taken
		// after the edit is what redo restores.
		XMLNode* before = &pl->get_state ();
		c.edit (*pl, pl);
		s->undo ().add_command (new MementoCommand<Playlist> (*pl, before, &pl->get_state ()));
		s->undo ().commit_reversible_command ();
		EXPECT_EQ (show (c.after), show (contents (*pl)));
		s->undo ().undo (1);
		EXPECT_EQ (show (at_first), show (contents (*pl)));
		s->undo ().redo (1);
		EXPECT_EQ (show (c.after), show (contents (*pl)));
	}
}

TEST_F (SessionTest, ACutOrCopyOfARangeHoldsItsPiecesFromZeroAndItsLength)
{
	auto s = make_session ("playlist-clip");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();

	/* the middle of a region that reaches the end of its source */
	boost::shared_ptr<Playlist> middle = pl->copy (12000, 29999);
	// 12000 to 29999 is 18000 samples. The piece moves to 0 in the new playlist but still starts
	// at 12000 in its source.
	EXPECT_EQ (show ({ Placed (0, 18000, 12000, 0) }), show (contents (*middle)));
	pl->clear ();
	pl->add_region (AudioRegion::create (*s, srcs, "A", 0, 1000), 1000);

	/* a range with silence after the region keeps its length */
	boost::shared_ptr<Playlist> c = pl->copy (1500, 2999);
	ASSERT_TRUE (c);
	EXPECT_TRUE (c->hidden ());
	// A covers 1000 to 1999, so only 500 samples of the range have sound. The length of 1500 also
	// counts the silence behind them.
	EXPECT_EQ (show ({ Placed (0, 500, 500, 0) }), show (contents (*c)));
	EXPECT_EQ (1500, c->length_with_end_space ());
	EXPECT_EQ (1u, pl->n_regions ());

	/* and one with nothing in it gives an empty playlist of that length */
	boost::shared_ptr<Playlist> none = pl->cut (5000, 5099);
	EXPECT_TRUE (none->empty ());
	EXPECT_EQ (100, none->length_with_end_space ());
	EXPECT_EQ (show ({ Placed (1000, 1000, 0, 0) }), show (contents (*pl)));

	/* two ranges keep their distance, and the result runs to the last one's end */
	boost::shared_ptr<Playlist> two = pl->copy ({ AudioRange (1100, 1199, 1), AudioRange (1500, 1599, 2) });
	// The pieces sit at their distance from the first range's start, 1500 - 1100 = 400. The whole
	// runs from 1100 to 1599, which is 500 samples.
	EXPECT_EQ (show ({ Placed (0, 100, 100, 0), Placed (400, 100, 500, 0) }), show (contents (*two)));
	EXPECT_EQ (500, two->length_with_end_space ());

	// A cut inside a region splits it. The piece starts at 200 in the source, 200 samples stay
	// before it, and the 700 behind it stay at 1300, starting at 300 in the source.
	boost::shared_ptr<Playlist> inner = pl->cut (1200, 1299);
	EXPECT_EQ (show ({ Placed (0, 100, 200, 0) }), show (contents (*inner)));
	EXPECT_EQ (show ({ Placed (1000, 200, 0, 0), Placed (1300, 700, 300, 0) }), show (contents (*pl)));
}
