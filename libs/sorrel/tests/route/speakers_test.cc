/* The speaker layout: its edits, signals and state, and the session's
 * layout as its speaker panners pan over it in the process thread
 * (speaker i is output i). */
#include <cmath>

#include "kiln/xml++.h"
#include "sorrel/panner_shell.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/speakers.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST (Speakers, AddRemoveAndMoveKeepIdsAndSignalEachChange)
{
	// Starts with ids 0 to 3. Removing 1 leaves 0, 2, 3, so index 1 then holds id 2, and the next
	// speaker gets 4, one above the highest.
	Speakers sp (4);
	int changed = 0;
	Kiln::ScopedConnection c;
	sp.Changed.connect_same_thread (c, [&] () { ++changed; });

	/* a removed id is not handed out again while a higher one lives */
	EXPECT_TRUE (sp.remove_speaker (1));
	// A second removal finds no such id: it returns false and sends no signal, so the count stays
	// at 1.
	EXPECT_FALSE (sp.remove_speaker (1));
	EXPECT_EQ (1, changed);
	ASSERT_EQ (3u, sp.size ());
	EXPECT_EQ (2, sp.speakers ()[1].id ());
	const int id = sp.add_speaker (Kiln::AngularVector (45.0, 0.0, 0.0));
	EXPECT_EQ (4, id);
	EXPECT_EQ (2, changed);
	EXPECT_DOUBLE_EQ (1.0, sp.speakers ().back ().angles ().length) << "a length of 0 is the circle's";
	// At 45 degrees on the unit circle y is sqrt(0.5), about 0.707; a length left at 0 would put
	// the speaker at the origin.
	EXPECT_NEAR (std::sqrt (0.5), sp.speakers ().back ().coords ().y, 1e-12);

	/* the speaker's own signal fires before the layout's, and survives
	 * the list growing under it */
	int moved = 0;
	Kiln::ScopedConnection pc;
	// The add below brings the count to 3. The move must still find it at 3 inside this handler
	// and raise it to 4 afterwards.
	sp.speakers ()[1].PositionChanged ().connect_same_thread (pc, [&] () {
		++moved;
		EXPECT_EQ (3, changed) << "the layout tells after the speaker";
	});
	sp.add_speaker (Kiln::AngularVector (10.0, 0.0));
	// Takes an id, not an index: id 2 sits at index 1 here.
	EXPECT_TRUE (sp.move_speaker (2, Kiln::AngularVector (120.0, 0.0)));
	EXPECT_EQ (1, moved);
	EXPECT_EQ (4, changed);
	EXPECT_DOUBLE_EQ (120.0, sp.speakers ()[1].angles ().azi);
	EXPECT_FALSE (sp.move_speaker (99, Kiln::AngularVector (0.0, 0.0)));
	EXPECT_EQ (1, moved);
}

TEST (Speakers, StateRoundTripsAndADamagedNodeChangesNothing)
{
	// Removing 0 leaves ids 1 and 2, which differ from their indexes, and the move sets all three
	// parts of a position. A load that renumbered the speakers or dropped elevation or length
	// would show.
	Speakers sp (3);
	sp.remove_speaker (0);
	sp.move_speaker (2, Kiln::AngularVector (300.5, 10.0, 2.0));
	// The caller owns the node that get_state() returns by reference, so it is held here to be
	// freed.
	std::unique_ptr<XMLNode> node (&sp.get_state ());

	Speakers back;
	ASSERT_EQ (0, back.set_state (*node, 0));
	ASSERT_EQ (2u, back.size ());
	for (uint32_t i = 0; i < 2; ++i) {
		EXPECT_EQ (sp.speakers ()[i].id (), back.speakers ()[i].id ());
		EXPECT_EQ (sp.speakers ()[i].angles (), back.speakers ()[i].angles ());
	}

	struct Case {
		char const* why;
		char const* xml;
	} const cases[] = {
		{ "another node", "<Routes/>" },
		{ "no azimuth", "<Speakers><Speaker id=\"0\"/></Speakers>" },
		{ "no id", "<Speakers><Speaker azimuth=\"10\"/></Speakers>" },
		{ "an id twice",
		  "<Speakers><Speaker id=\"1\" azimuth=\"0\"/><Speaker id=\"1\" azimuth=\"9\"/></Speakers>" },
		{ "not a number", "<Speakers><Speaker id=\"0\" azimuth=\"left\"/></Speakers>" },
		{ "not finite", "<Speakers><Speaker id=\"0\" azimuth=\"nan\"/></Speakers>" },
		{ "a bad elevation", "<Speakers><Speaker id=\"0\" azimuth=\"0\" elevation=\"up\"/></Speakers>" },
	};
	// All cases run against the same layout, so each one also needs the refusals before it to have
	// left it whole. In "an id twice" the first speaker reads well, so a load that replaced
	// speakers as it went would be caught.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		XMLTree t;
		ASSERT_TRUE (t.read_buffer (c.xml));
		EXPECT_EQ (-1, back.set_state (*t.root (), 0));
		ASSERT_EQ (2u, back.size ());
		EXPECT_EQ (sp.speakers ()[1].angles (), back.speakers ()[1].angles ());
	}
}

class SpeakerLayoutTest : public SessionTest
{
protected:
	/* one input spread over four outputs by a panner over the session's
	 * layout, as a shell of the session makes it */
	boost::shared_ptr<PannerShell> four_way_shell (Session& s)
	{
		// The range runs from 0 to 1 for the full circle and the control starts at its normal
		// value, 0.25 * 360 = 90.
		boost::shared_ptr<AutomationControl> az (
			new AutomationControl ("az", AutomationControl::Range { 0, 1, 0.25 })); // 90 degrees
		boost::shared_ptr<PannerShell> ps (new PannerShell (
			boost::shared_ptr<Pannable> (new Pannable (az, boost::shared_ptr<AutomationControl> ()))));
		// The shell has the session's layout before configure() asks for one input and four
		// outputs, and the panner taken from it afterwards holds that same layout.
		ps->set_speakers (s.speakers ());
		ps->configure (1, 4);
		return ps;
	}

	/* the level of a steady input on each output after two blocks, as
	 * the process thread pans it (the second block has glided there) */
	static std::vector<double> fed (Panner& p)
	{
		const pframes_t n = 64;
		std::vector<std::vector<Sample>> bufs (4, std::vector<Sample> (n));
		Sample* ptrs[4] = { bufs[0].data (), bufs[1].data (), bufs[2].data (), bufs[3].data () };
		for (int block = 0; block < 2; ++block) {
			for (auto& b : bufs) {
				std::fill (b.begin (), b.end (), 0.f);
			}
			std::fill (bufs[0].begin (), bufs[0].end (), 1.f);
			p.distribute (ptrs, 4, n);
		}
		std::vector<double> l;
		for (auto const& b : bufs) {
			// Rounded to two decimals so that the vectors can be compared exactly: an equal split
			// of sqrt(0.5), 0.7071, becomes 0.71.
			l.push_back (std::round (100.0 * b[n - 1]) / 100.0);
		}
		return l;
	}
};

TEST_F (SpeakerLayoutTest, TheSessionLayoutIsWhatTheSpeakerPannerPansOver)
{
	auto s = make_session ("layout", 4);
	boost::shared_ptr<Speakers> sp = s->speakers ();
	ASSERT_TRUE (sp);
	ASSERT_EQ (4u, sp->size ()) << "one speaker per master output";
	EXPECT_EQ (sp, s->routes ().master_out ()->panner_shell ()->speakers ()) << "the routes' shells hold it";
	boost::shared_ptr<PannerShell> ps = four_way_shell (*s);
	boost::shared_ptr<Panner> p = ps->panner ();
	ASSERT_TRUE (p);
	ASSERT_EQ (sp, p->get_speakers ());

	typedef std::vector<double> Out;
	EXPECT_EQ ((Out { 0, 1, 0, 0 }), fed (*p)) << "the speaker at 90";

	// The speakers at 90 and 180 trade places, one at a time, so both stand at 180 for a moment.
	// The sound must move from output 1 to output 2, since outputs go by place in the list and not
	// by angle.
	ASSERT_TRUE (sp->move_speaker (1, Kiln::AngularVector (180.0, 0.0)));
	ASSERT_TRUE (sp->move_speaker (2, Kiln::AngularVector (90.0, 0.0)));
	EXPECT_EQ ((Out { 0, 0, 1, 0 }), fed (*p)) << "follows the speaker moved to 90";

	ASSERT_TRUE (sp->remove_speaker (2));
	/* the speaker at 180 now feeds output 1, the one at 270 output 2;
	 * 90 lies halfway between 0 (output 0) and 180 (output 1) */
	EXPECT_EQ ((Out { 0.71, 0.71, 0, 0 }), fed (*p)) << "an output without a speaker is silent";

	// It goes to the end of the list, index 3, and so takes the output that the removal left
	// without a speaker.
	sp->add_speaker (Kiln::AngularVector (90.0, 0.0));
	EXPECT_EQ ((Out { 0, 0, 0, 1 }), fed (*p)) << "the added speaker feeds the next output";
	sp->add_speaker (Kiln::AngularVector (95.0, 0.0));
	EXPECT_EQ ((Out { 0, 0, 0, 1 }), fed (*p)) << "a speaker beyond the outputs is not heard";

	ASSERT_EQ (0, s->state ().save_state (""));
	// A copy, as the session is closed before the comparison. The ids are now 0, 1, 3, 4 and 5, so
	// the reload has to keep the gap and also the fifth speaker that has no output.
	const std::vector<Speaker> before = sp->speakers ();
	s.reset ();
	s = load_session ("layout");
	ASSERT_EQ (before.size (), s->speakers ()->size ());
	for (size_t i = 0; i < before.size (); ++i) {
		EXPECT_EQ (before[i].id (), s->speakers ()->speakers ()[i].id ());
		EXPECT_EQ (before[i].angles (), s->speakers ()->speakers ()[i].angles ());
	}
	EXPECT_EQ (s->speakers (), s->routes ().master_out ()->panner_shell ()->speakers ());
	boost::shared_ptr<PannerShell> again = four_way_shell (*s);
	// The new shell starts at 90 degrees again, where the speaker at index 3 stands, so the result
	// matches the one before the save.
	EXPECT_EQ ((Out { 0, 0, 0, 1 }), fed (*again->panner ())) << "the reloaded layout pans alike";
}

TEST_F (SpeakerLayoutTest, ADamagedLayoutInTheSessionFileIsRefused)
{
	// Declared outside the block because the session in it must be closed before its file is
	// edited; only the path is kept.
	std::string state;
	{
		auto s = make_session ("damaged", 4);
		ASSERT_EQ (0, s->state ().save_state (""));
		state = s->state_file_path ("damaged");
	}
	std::string text = read_file (state);
	// The trailing space keeps the search from stopping at the enclosing Speakers element. The
	// damaged speaker becomes the first in the list, ahead of sound ones.
	const size_t at = text.find ("<Speaker ");
	ASSERT_NE (std::string::npos, at);
	text.insert (at, "<Speaker id=\"0\" azimuth=\"x\"/>");
	write_file (state, text);
	try {
		auto s = load_session ("damaged");
		ADD_FAILURE () << "loaded";
	} catch (Session::Failed const& e) {
		// The message must name the speaker layout, so that a load failing for another reason does
		// not pass.
		EXPECT_NE (std::string::npos, std::string (e.what ()).find ("speaker layout")) << e.what ();
	}
}
