/* Combining regions into a compound one and taking it apart again. */
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/compound.h"
#include "sorrel/playlist.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* both channels of [0, n) as the playlist plays them */
std::vector<std::vector<Sample>>
played (Playlist const& pl, samplecnt_t n)
{
	std::vector<std::vector<Sample>> out (2, std::vector<Sample> ((size_t) n, 0.f));
	for (uint32_t c = 0; c < 2; ++c) {
		// The last argument is the same flag the other calls pass; a failed read is reported here,
		// and the channel is still returned, zero-filled wherever the read wrote nothing.
		EXPECT_TRUE (pl.read (out[c].data (), 0, n, c, true));
	}
	return out;
}

// One region's state as plain values, so it outlives the region and can be compared after edits or
// a reload. Ordering looks at the id alone, while equality looks at every field, so a region that
// moved keeps its place in the order but no longer compares equal.
struct Shape {
	std::string id, name;
	samplepos_t position, start;
	samplecnt_t length;
	layer_t layer;
	bool operator<(Shape const& o) const { return id < o.id; }
	bool operator== (Shape const& o) const
	{
		return id == o.id && name == o.name && position == o.position && start == o.start &&
		       length == o.length && layer == o.layer;
	}
};

// Going through the set sorts the shapes by id, so two snapshots compare equal whatever order the
// playlist lists its regions in. A second region with the same id would be dropped.
std::vector<Shape>
shapes (Playlist const& pl)
{
	std::set<Shape> s;
	for (auto const& r : pl.region_list ()) {
		s.insert (
			Shape { r->id ().to_s (), r->name (), r->position (), r->start (), r->length (), r->layer () });
	}
	return std::vector<Shape> (s.begin (), s.end ());
}

// Counts entries whose name does not start with a dot, subfolders included. A folder that cannot
// be opened counts as 0.
size_t
files_in (std::string const& dir)
{
	size_t n = 0;
	if (DIR* d = opendir (dir.c_str ())) {
		while (dirent* e = readdir (d)) {
			n += e->d_name[0] != '.';
		}
		closedir (d);
	}
	return n;
}

} // namespace

class CompoundTest : public SessionTest
{
protected:
	/* three overlapping regions of one tone, trimmed, faded and scaled
	 * differently, and one apart from them */
	void build (Session& s)
	{
		track = add_tone_track (s, 2, 0.3, rate, "Comp");
		boost::shared_ptr<Region> first = track->playlist ()->region_list ().front ();
		Region::SourceList srcs { first->source (0), first->source (1) };
		// Shortened so that it overlaps the next two but ends before the region apart. At a rate
		// of 48000 the four cover 0 to 12000, 6000 to 18000, 9600 to 25600 and 48000 to 60000.
		first->set_length (rate / 4);
		auto add = [&] (std::string const& name, samplepos_t at, samplepos_t start, samplecnt_t len,
				float gain) {
			boost::shared_ptr<AudioRegion> r = AudioRegion::create (s, srcs, name, start, len);
			r->set_scale_amplitude (gain);
			r->set_fade_in (FadeConstantPower, 500);
			track->playlist ()->add_region (r, at);
			return r;
		};
		// A braced list is evaluated left to right, so "b" enters the playlist before "c".
		parts = { first, add ("b", rate / 8, 1000, rate / 4, 0.5f), add ("c", rate / 5, 333, rate / 3, 1.5f) };
		apart = add ("d", rate, 0, rate / 4, 1.f);
	}
	boost::shared_ptr<AudioTrack> track;
	RegionList parts;
	boost::shared_ptr<Region> apart;
};

/* The compound plays exactly as its parts did and leaves the region
 * beside them alone; taken apart, the very same regions are back with
 * their places, trims and layers, also after a save and reload. */
TEST_F (CompoundTest, ACompoundPlaysAsItsPartsAndUncombinesToThemExactly)
{
	// Reaches past the end of the region apart, at 5/4 of the rate, so the comparisons cover it
	// and the silence after it too.
	const samplecnt_t n = 2 * rate;
	std::vector<std::vector<Sample>> before;
	std::vector<Shape> shape_before;
	{
		auto s = make_session ("compound");
		build (*s);
		Playlist& pl = *track->playlist ();
		before = played (pl, n);
		shape_before = shapes (pl);

		boost::shared_ptr<AudioRegion> comp = combine_regions (pl, parts);
		ASSERT_TRUE (comp);
		EXPECT_EQ (pl.n_regions (), 2u) << "the compound and the region apart";
		EXPECT_EQ (comp->position (), 0);
		// The last part to end sets the length: at 48000, "c" ends at 9600 + 16000 = 25600, after
		// "b" at 18000.
		EXPECT_EQ (comp->length (), rate / 5 + rate / 3);
		EXPECT_EQ (comp->compound_parts ().size (), 3u);
		EXPECT_TRUE (played (pl, n) == before) << "combined";
		EXPECT_TRUE (s->media ().source_by_id (comp->source (0)->id ())) << "the session keeps the new files";

		RegionList back = uncombine_region (pl, comp);
		EXPECT_EQ (back.size (), 3u);
		EXPECT_EQ (shapes (pl), shape_before);
		EXPECT_TRUE (played (pl, n) == before) << "uncombined";
		// Compares pointers, so an equal copy under the same id would fail.
		for (auto const& p : parts) {
			EXPECT_TRUE (pl.region_by_id (p->id ()) == p) << "the same region object is back";
		}

		// Combined again so that the saved state holds the compound, not its loose parts.
		ASSERT_TRUE (combine_regions (pl, parts));
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto s = load_session ("compound");
	// The fixture's track still belongs to the closed session, so the reloaded one is looked up by
	// name.
	auto t = boost::dynamic_pointer_cast<AudioTrack> (s->routes ().route_by_name ("Comp"));
	ASSERT_TRUE (t);
	Playlist& pl = *t->playlist ();
	EXPECT_TRUE (played (pl, n) == before) << "combined, reloaded";
	boost::shared_ptr<Region> comp;
	// The compound is found by elimination, which relies on region ids surviving the reload.
	for (auto const& r : pl.region_list ()) {
		if (r->id () != apart->id ()) {
			comp = r;
		}
	}
	ASSERT_EQ (uncombine_region (pl, comp).size (), 3u);
	EXPECT_EQ (shapes (pl), shape_before);
	EXPECT_TRUE (played (pl, n) == before) << "uncombined, reloaded";
}

/* Fewer than two regions of the playlist, or a region that is no
 * compound: nothing changes and no file is made. */
TEST_F (CompoundTest, CombiningTooFewOrUncombiningAPlainRegionChangesNothing)
{
	auto s = make_session ("nocompound");
	build (*s);
	Playlist& pl = *track->playlist ();
	const std::vector<Shape> shape_before = shapes (pl);
	// Counted after the build, so the tone's own files are in the baseline.
	const size_t files = files_in (s->audio_path ());

	boost::shared_ptr<Playlist> other (new Playlist (*s, "other"));
	struct Case {
		const char* why;
		RegionList regions;
	};
	const Case cases[] = {
		{ "none", {} },
		{ "one", { parts.front () } },
		{ "one twice", { parts.front (), parts.front () } },
	};
	// The last case has two entries but one distinct region, so the list's size alone must not
	// decide.
	for (auto const& c : cases) {
		EXPECT_FALSE (combine_regions (pl, c.regions)) << c.why;
		EXPECT_EQ (shapes (pl), shape_before) << c.why;
	}
	EXPECT_FALSE (combine_regions (*other, parts)) << "regions of another playlist";
	EXPECT_TRUE (uncombine_region (pl, apart).empty ()) << "a plain region";
	EXPECT_EQ (shapes (pl), shape_before);
	// One count at the end covers every refused attempt above.
	EXPECT_EQ (files_in (s->audio_path ()), files);
}
