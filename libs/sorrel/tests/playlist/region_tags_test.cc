/* A region's tags and names as the user sets them: kept with the region
 * and its copies, announced, and names that cannot be file names
 * refused. */
#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

// One tone region serves throughout: its tags are set, copied and restored from XML, then refused
// renames must leave its name alone before a valid one changes it.
TEST_F (SessionTest, RegionTagsAreKeptAndNamesWithSlashesRefused)
{
	std::unique_ptr<Session> s = make_session ("tags");
	boost::shared_ptr<AudioTrack> t = add_tone_track (*s, 1, 0.5, 4800);
	ASSERT_TRUE (t);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
	int told = 0;
	Kiln::ScopedConnection c;
	// The handler runs inside set_tags itself, so told is current without an event loop; the
	// second, identical call must leave it at 1.
	r->PropertyChanged.connect_same_thread (
		c, [&told] (Kiln::PropertyChange const& what) { told += what.contains (Properties::tags) ? 1 : 0; });
	r->set_tags ("good take");
	r->set_tags ("good take");
	EXPECT_EQ (1, told) << "only a change is announced";

	boost::shared_ptr<Region> copy = RegionFactory::create (r);
	EXPECT_EQ ("good take", copy->tags ());
	// get_state returns a reference to a node the caller owns, so the unique_ptr frees it.
	std::unique_ptr<XMLNode> node (&r->get_state ());
	boost::shared_ptr<Region> restored = AudioRegion::create (*s, *node);
	ASSERT_TRUE (restored);
	EXPECT_EQ ("good take", restored->tags ());

	std::string const was = r->name ();
	// An empty name is refused too, not only separators.
	for (char const* bad : { "", "a/b", "c:d" }) {
		EXPECT_FALSE (r->rename (bad)) << bad;
		EXPECT_EQ (was, r->name ());
	}
	EXPECT_TRUE (r->rename ("Verse"));
	EXPECT_EQ ("Verse", r->name ());
}
