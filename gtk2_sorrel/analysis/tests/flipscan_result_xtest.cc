/* The polarity result window over real tracks: its rows in the tracks'
 * order, the proposal applied as it opens, the headers that switch the
 * sets, a selected channel flipping the proposals, and the window going
 * with its tracks. */
#include "tests/gtk_fixture.h"

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "analysis/flipscan_ui.h"
#include "app/gtk_sorrel_enums.h"
#include "tests/dummy_session.h"
#include "tests/pixels.h"

using namespace SORREL;

namespace {

// One session, started once in SetUpTestSuite, serves both tests, so each test removes the tracks
// it adds before it ends.
class FlipscanResultTest : public DummySessionTest<GtkTest>
{
protected:
	// This static function hides the base class's one, which therefore has to be called
	// explicitly.
	static void SetUpTestSuite ()
	{
		GtkTest::SetUpTestSuite ();
		setup_gtk_sorrel_enums ();
		ASSERT_NO_FATAL_FAILURE (start_session ("flipscan"));
	}

	static void run_pending ()
	{
		// Passing false makes iteration return at once when nothing is waiting, so the loop
		// handles what is queued and never blocks for new events.
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	boost::shared_ptr<AudioTrack> track (int inputs, std::string const& name)
	{
		auto l = session->routes ().new_audio_track (inputs, 2, nullptr, 1, name);
		EXPECT_EQ (l.size (), 1u);
		return l.front ();
	}

	/* the rows as the list shows them: name and every cell */
	static std::vector<std::string> rows (FlipscanResult& w)
	{
		// Reads the list's model rather than the drawn cells. Columns 2 to 9 are text: the name,
		// the polarities found at opening, then proposals 0 to 5. A blank goes before each but the
		// first.
		std::vector<std::string> out;
		Glib::RefPtr<Gtk::TreeModel> m = w.list ().get_model ();
		for (Gtk::TreeModel::Row r : m->children ()) {
			std::string line;
			for (int c = 2; c < 10; ++c) {
				std::string v;
				r.get_value (c, v);
				line += (c > 2 ? " " : "") + v;
			}
			out.push_back (line);
		}
		return out;
	}
};

// One flag per audio input, read from the route's own phase control, so it shows what was really
// applied and not what the window believes; true means inverted.
std::vector<bool>
polarities (boost::shared_ptr<Route> r)
{
	std::vector<bool> v;
	for (uint32_t c = 0; c < r->input ()->n_ports ().n_audio (); ++c) {
		v.push_back (r->phase_control ()->inverted (c));
	}
	return v;
}

} // namespace

TEST_F (FlipscanResultTest, ProposalsShownSwitchedAndFlipped)
{
	// Mono is created first but listed last in srcs, so the order of the rows and the order of the
	// channels in a proposal differ: row 0 is channel index 2.
	auto mono = track (1, "Mono");
	auto stereo = track (2, "Stereo");
	PolarityMaximizer::SrcList srcs;
	srcs.push_back (PolarityMaximizer::Src (stereo->playlist (), stereo));
	srcs.push_back (PolarityMaximizer::Src (mono->playlist (), mono));
	/* channels: Stereo 1, Stereo 2, Mono */
	std::vector<bool> props[6] = { { false, true, false }, { false, false, false }, { false, false, false },
				       { false, true, true },  { false, false, false }, { false, false, false } };
	// Indices 0 to 5 belong to the proposals and index 6 to the polarities found at opening, so
	// -0.25 comes first in the summary row.
	const float gains[7] = { 3.f, 1.f, 1.f, 2.5f, 1.f, 1.f, -0.25f };

	// Allocated with new and not deleted here, because this window deletes itself once a track
	// goes away.
	FlipscanResult* w = new FlipscanResult (srcs, props, gains);
	run_pending ();
	EXPECT_EQ (w->get_title (), "Polarity Optimization Results");
	EXPECT_FALSE (w->optimal ());
	EXPECT_EQ (rows (*w), (std::vector<std::string> {
				      "Mono + + + + \u00d8 + +",
				      "Stereo chn 1 + + + + + + +",
				      "Stereo chn 2 + \u00d8 + + \u00d8 + +",
				      "-- approx. gain (RMS): -0.25 dB 3.00 dB 1.00 dB 1.00 dB 2.50 dB 1.00 dB 1.00 dB",
			      }))
		<< "in the tracks' order, the summary last";
	EXPECT_EQ (w->applied (), 0) << "the first proposal is applied as the window opens";
	EXPECT_EQ (polarities (stereo), std::vector<bool> ({ false, true }));
	EXPECT_TRUE (w->header (0).get_active ());
	EXPECT_FALSE (w->header (-1).get_active ());

	// The picture and the header's box are taken before the click, while proposal 0 is still the
	// active set.
	Glib::RefPtr<Gdk::Pixbuf> lit = grab_pixels (*w);
	const PixelBox old_box = box_in (w->header (-1), *w);
	// View column 1 holds the polarities found at opening and column k holds proposal k - 2, the
	// same number that applied() and header() use, with -1 for the old set.
	w->list ().get_column (1)->clicked ();
	EXPECT_EQ (w->applied (), -1);
	EXPECT_EQ (polarities (stereo), std::vector<bool> ({ false, false })) << "the polarities found at opening";
	EXPECT_TRUE (w->header (-1).get_active ());
	EXPECT_FALSE (w->header (0).get_active ());
	EXPECT_GT (differing_pixels (lit, grab_pixels (*w), old_box), 10) << "the Old header lights up";

	w->list ().get_column (5)->clicked ();
	EXPECT_EQ (w->applied (), 3);
	EXPECT_EQ (polarities (mono), std::vector<bool> ({ true }));
	// Proposal 0 is applied again so that the selection below changes a set that is in force.
	w->list ().get_column (2)->clicked ();

	/* selecting "Stereo chn 2": proposals 0 and 3 invert it and flip whole */
	Glib::RefPtr<Gtk::TreeModel> m = w->list ().get_model ();
	auto nth = [&] (int n) {
		Gtk::TreeModel::iterator i = m->children ().begin ();
		std::advance (i, n);
		return i;
	};
	// Row 2 is channel index 1. Proposal 0 goes from {0,1,0} to {1,0,1} and proposal 3 from
	// {0,1,1} to {1,0,0}; proposal 1 does not invert that channel and stays as it is.
	w->list ().get_selection ()->select (nth (2));
	EXPECT_EQ (w->proposal (0), std::vector<bool> ({ true, false, true }));
	EXPECT_EQ (w->proposal (3), std::vector<bool> ({ true, false, false }));
	EXPECT_EQ (w->proposal (1), std::vector<bool> ({ false, false, false }));
	EXPECT_EQ (polarities (stereo), std::vector<bool> ({ true, false })) << "the applied set follows";
	EXPECT_EQ (polarities (mono), std::vector<bool> ({ true }));
	EXPECT_EQ (rows (*w)[3], "-- approx. gain (RMS): -0.25 dB 3.00 dB 1.00 dB 1.00 dB 2.50 dB 1.00 dB 1.00 dB")
		<< "the gains are kept";
	w->list ().get_selection ()->select (nth (3));
	EXPECT_EQ (w->proposal (0), std::vector<bool> ({ true, false, true })) << "the summary row flips nothing";

	/* a track going away closes the window */
	GObject* alive = G_OBJECT (w->gobj ());
	// GLib sets the pointer to null when the window's object is destroyed, so the end can be seen
	// without touching w, which must not be used after that.
	g_object_add_weak_pointer (alive, (gpointer*) &alive);
	session->routes ().remove_route (stereo);
	stereo.reset ();
	/* bounded generously: a busy machine takes its time */
	for (int i = 0; i < 3000 && alive; ++i) {
		// The window can only go while the main loop runs, so each pass handles events and then
		// sleeps 10 ms: 3000 passes wait at least 30 seconds before the test gives up.
		run_pending ();
		g_usleep (10000);
	}
	EXPECT_EQ (alive, nullptr) << "the window deleted itself";
	session->routes ().remove_route (mono);
}

TEST_F (FlipscanResultTest, AlreadyOptimal)
{
	auto t = track (1, "Solo");
	// The channel is inverted before the window opens, so every proposal of { true } equals the
	// current state and there is nothing to improve.
	t->phase_control ()->set_phase_invert (0, true);
	PolarityMaximizer::SrcList srcs { PolarityMaximizer::Src (t->playlist (), t) };
	std::vector<bool> props[6];
	for (auto& p : props) {
		p = { true };
	}
	const float gains[7] = { 0, 0, 0, 0, 0, 0, 0 };
	FlipscanResult* w = new FlipscanResult (srcs, props, gains);
	run_pending ();
	EXPECT_TRUE (w->optimal ());
	EXPECT_EQ (w->applied (), -1) << "nothing is applied";
	// There is no summary row in this case, only the track's own.
	EXPECT_EQ (rows (*w), std::vector<std::string> ({ "Solo \u00d8 \u00d8 \u00d8 \u00d8 \u00d8 \u00d8 \u00d8" }));
	// In a window with something to propose, selecting an inverted channel would flip the set;
	// here both the proposal and the track must stay inverted.
	w->list ().get_selection ()->select (w->list ().get_model ()->children ().begin ());
	EXPECT_EQ (w->proposal (0), std::vector<bool> ({ true }));
	EXPECT_TRUE (t->phase_control ()->inverted (0));
	// No track has gone away, so the window is still there and the test deletes it itself.
	delete w;

	// With no sources there are no rows at all, even though the proposals passed in still hold one
	// channel each.
	FlipscanResult* empty = new FlipscanResult (PolarityMaximizer::SrcList (), props, gains);
	EXPECT_TRUE (empty->optimal ());
	EXPECT_TRUE (rows (*empty).empty ());
	delete empty;
	session->routes ().remove_route (t);
}
