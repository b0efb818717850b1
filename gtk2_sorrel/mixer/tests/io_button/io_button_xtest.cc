/* A strip's input and output buttons in a running program with a
 * session of tracks and a bus on the dummy back end: real clicks pop up
 * the menus, choosing an item changes the engine's connections, and the
 * labels follow every change, wherever it was made. */
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/session.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "routing/io_selector.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"

#include "io_strip.h"

namespace {

// The whole string has to match, so a test can find "out 1+2" in a menu and still prove that "out
// 1" is absent.
bool
contains (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
}

// The session is started once for the suite, while gtest makes a new fixture object for each test.
// SetUp therefore adds the same three routes each time, and TearDown has to clear whatever a test
// left in the session, or the next test's menus and labels would show it.
class IOButtonTest : public AppFixture
{
protected:
	SORREL::Session* s = nullptr;
	// These references outlive the removal in TearDown: they are dropped when gtest destroys the
	// fixture object, after TearDown has returned.
	boost::shared_ptr<SORREL::Route> gtr, vox, verb;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-iobutton-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		s = ui->session ();
		// A fatal failure in SetUp keeps gtest from running the test body, so the tests use s
		// without checking it again.
		ASSERT_TRUE (s);
		/* new routes take random colours: the same ones on every run, so
		 * that the screenshot compares */
		srandom (192);
		// The channel counts matter to the menus: Gtr and Verb have two inputs and two outputs,
		// Vox has one input and two outputs. So Verb's input fits Gtr's output, and Vox's input
		// does not.
		gtr = s->routes ().new_audio_track (2, 2, nullptr, 1, "Gtr").front ();
		vox = s->routes ().new_audio_track (1, 2, nullptr, 1, "Vox").front ();
		verb = s->routes ().new_audio_route (2, 2, nullptr, 1, "Verb").front ();
		only_the_main_window ();
	}

	void TearDown () override
	{
		// The loop walks a copy of the list, so removing a route from the session cannot upset the
		// iteration. It also catches the routes that tests make themselves, such as Echo, Keys and
		// Lead. The master bus stays, since the tests reach it through master_out ().
		for (auto const& r : SORREL::RouteList (*s->routes ().get_routes ())) {
			if (!r->is_master ()) {
				s->routes ().remove_route (r);
			}
		}
		// User bundles such as "Mics" belong to the session, not to the fixture. One left behind
		// would be offered in the next test's menus and could take the place of the physical port
		// it contains.
		boost::shared_ptr<SORREL::SessionBundles::BundleList> bl = s->bundles ().list ();
		for (auto const& b : *bl) {
			if (boost::dynamic_pointer_cast<SORREL::UserBundle> (b)) {
				s->bundles ().remove_bundle (b);
			}
		}
		run_pending ();
	}

	// The caller owns the strip. Held in a local of the test body, it is destroyed before TearDown
	// removes the route it shows. The window is presented and settled first because the clicks
	// that follow need a widget on screen.
	std::unique_ptr<IOStrip> strip_of (boost::shared_ptr<SORREL::Route> r)
	{
		std::unique_ptr<IOStrip> v (new IOStrip (s));
		v->set_route (r);
		v->win.present ();
		settle ();
		return v;
	}

	/* a left click on the button, then on the menu's item of that label */
	void choose (IOButton& b, std::string const& label)
	{
		// A fatal assertion in a helper leaves only the helper: the calling test goes on, and its
		// next checks fail as well.
		ASSERT_TRUE (click (b, 1));
		ASSERT_TRUE (run_until ([&b] { return b.menu ().get_mapped (); })) << "no menu";
		Gtk::MenuItem* i = menu_item (b.menu (), label);
		ASSERT_TRUE (i) << label;
		ASSERT_TRUE (click (*i, 1));
		// Waiting for the menu to close keeps the next click from landing on an open menu. It does
		// not wait for the button's text, so callers poll that with run_until.
		ASSERT_TRUE (run_until ([&b] { return !b.menu ().get_mapped (); }));
	}

	// n counts audio ports from 0, while tooltips count from 1: port (gtr, false, 1) is the one
	// shown as "audio_out 2".
	std::string port (boost::shared_ptr<SORREL::Route> r, bool input, uint32_t n)
	{
		return (input ? r->input () : r->output ())->audio (n)->full_name ();
	}

	SORREL::AudioEngine& engine () { return s->engine (); }
};

TEST_F (IOButtonTest, ATracksOutputGoesToABusThroughTheOutputButton)
{
	std::unique_ptr<IOStrip> v = strip_of (gtr);
	EXPECT_EQ ("Out: -", v->output.get_text ()) << "a track feeds the master bus by assignment, not by ports";

	ASSERT_TRUE (click (v->output, 1));
	ASSERT_TRUE (run_until ([&v] { return v->output.menu ().get_mapped (); }));
	screenshot ("io-button-output-menu");
	std::vector<std::string> const items = menu_labels (v->output.menu ());
	// The checks below take four items from the front and two from the back. With fewer than 4 + 2
	// = 6 items the iterators could leave the vector or the two ranges overlap.
	ASSERT_GE (items.size (), 6u);
	/* the master bus, then the other routes' inputs that fit by name, then the bundles */
	EXPECT_EQ ((std::vector<std::string> { "Disconnect", "-", "Master", "Verb" }),
		   std::vector<std::string> (items.begin (), items.begin () + 4));
	EXPECT_EQ ((std::vector<std::string> { "-", "Routing Grid" }),
		   std::vector<std::string> (items.end () - 2, items.end ()));
	EXPECT_TRUE (contains (items, "out 1+2")) << "the physical playback ports in pairs";
	EXPECT_FALSE (contains (items, "Gtr")) << "not its own input";
	EXPECT_FALSE (contains (items, "Vox")) << "one input channel for two outputs";
	EXPECT_FALSE (contains (items, "out 1")) << "one channel for two outputs";
	Gtk::MenuItem* verb_item = menu_item (v->output.menu (), "Verb");
	ASSERT_TRUE (verb_item);
	// The menu is still open from the click above, so the item is clicked directly; choose ()
	// would click the button again first.
	ASSERT_TRUE (click (*verb_item, 1));

	EXPECT_TRUE (run_until ([&] { return v->output.get_text () == "Out: Verb"; })) << v->output.get_text ();
	for (uint32_t c = 0; c < 2; ++c) {
		EXPECT_TRUE (engine ().connected_to (port (gtr, false, c), port (verb, true, c))) << c;
	}
	// The loop has shown 0 to 0 and 1 to 1. This rules out that every output was joined to every
	// input, which would satisfy the loop too.
	EXPECT_FALSE (engine ().connected_to (port (gtr, false, 0), port (verb, true, 1))) << "channel by channel";
	EXPECT_NE (std::string::npos,
		   v->output.get_tooltip_markup ().find ("audio_out 2 -&gt; " + port (verb, true, 1)))
		<< v->output.get_tooltip_markup ();

	/* exclusive: choosing the master bus leaves the bus */
	choose (v->output, "Master");
	EXPECT_TRUE (run_until ([&] { return v->output.get_text () == "Out: Master"; })) << v->output.get_text ();
	EXPECT_FALSE (engine ().connected_to (port (gtr, false, 0), port (verb, true, 0)));

	/* a change made elsewhere: through the port manager */
	ASSERT_EQ (0, engine ().connect (port (gtr, false, 0), port (verb, true, 0)));
	// Output 1 now leads to the master bus and to Verb, output 2 to the master bus: 2 + 1 = 3
	// connections. No single destination accounts for them all, so the label gives their number
	// between asterisks.
	EXPECT_TRUE (run_until ([&] { return v->output.get_text () == "Out: *3*"; })) << v->output.get_text ();

	choose (v->output, "Disconnect");
	EXPECT_TRUE (run_until ([&] { return v->output.get_text () == "Out: -"; })) << v->output.get_text ();
	std::vector<std::string> left;
	engine ().get_connections (port (gtr, false, 0), left);
	EXPECT_TRUE (left.empty ());
	EXPECT_NE (std::string::npos, v->output.get_tooltip_markup ().find ("Disconnected"));
}

TEST_F (IOButtonTest, AMonoInputIsOfferedSourcesOfOneChannelUserBundlesFirst)
{
	std::vector<std::string> capture;
	// Physical inputs are the hardware's capture ports: sources, from which a track's input is
	// fed. The playback ports come from get_physical_outputs.
	engine ().get_physical_inputs (SORREL::DataType::AUDIO, capture);
	ASSERT_EQ (2u, capture.size ()) << "the dummy back end's two capture ports";
	/* the same port as "in 1": only the user's bundle is offered */
	boost::shared_ptr<SORREL::UserBundle> mics (new SORREL::UserBundle ("Mics", false));
	mics->add_channel ("1", SORREL::DataType::AUDIO, capture[0]);
	s->bundles ().add_bundle (mics);

	// A new track's input may already be connected to a capture port. Clearing it makes capture[0]
	// the one source the label can be drawn from.
	vox->input ()->disconnect (nullptr);
	ASSERT_EQ (0, engine ().connect (port (vox, true, 0), capture[0]));
	std::unique_ptr<IOStrip> v = strip_of (vox);
	EXPECT_EQ ("In: Mics", v->input.get_text ()) << "a user bundle before the physical port";
	ASSERT_TRUE (click (v->input, 1));
	ASSERT_TRUE (run_until ([&v] { return v->input.menu ().get_mapped (); }));
	/* no "in 1" (the same ports as a user bundle), no "in 1+2" (two
	 * channels), no route outputs (two channels each); an audio port and
	 * a MIDI port may be added */
	EXPECT_EQ ((std::vector<std::string> { "Disconnect", "-", "Mics", "in 2", "-", "Add audio port",
					       "Add MIDI port", "-", "Routing Grid" }),
		   menu_labels (v->input.menu ()));
	// Of the nine entries listed above, only "Mics" and "in 2" stand for bundles; separators and
	// commands are not counted.
	EXPECT_EQ (2u, v->input.menu_bundles ().size ());
	Gtk::MenuItem* in2 = menu_item (v->input.menu (), "in 2");
	ASSERT_TRUE (in2);
	ASSERT_TRUE (click (*in2, 1));

	// The menu item reads "in 2", but the button drops the "in", as its own prefix already tells
	// the direction.
	EXPECT_TRUE (run_until ([&] { return v->input.get_text () == "In: 2"; })) << v->input.get_text ();
	EXPECT_TRUE (engine ().connected_to (port (vox, true, 0), capture[1]));
	std::vector<std::string> c;
	engine ().get_connections (port (vox, true, 0), c);
	// The full list is compared because connected_to (capture[1]) would hold even if capture[0]
	// had stayed connected.
	EXPECT_EQ (std::vector<std::string> { capture[1] }, c) << "exclusive";
	// The tooltip is markup, so the arrow's angle bracket appears as an entity. The string must
	// match whole, line break included.
	EXPECT_EQ ("<b>INPUT</b> to Vox\naudio_in 1 &lt;- " + capture[1], v->input.get_tooltip_markup ());

	choose (v->input, "Mics");
	EXPECT_TRUE (run_until ([&] { return v->input.get_text () == "In: Mics"; })) << v->input.get_text ();
	EXPECT_TRUE (engine ().connected_to (port (vox, true, 0), capture[0]));
}

/* The label for each kind of connection, as the session and the engine
 * have them, also after routes are renamed, come and go. */
TEST_F (IOButtonTest, TheLabelNamesTheRouteOrBundleEachConnectionLeadsTo)
{
	using SORREL::Route;
	std::vector<std::string> playback;
	engine ().get_physical_outputs (SORREL::DataType::AUDIO, playback);
	ASSERT_GE (playback.size (), 2u);
	boost::shared_ptr<Route> master = s->routes ().master_out ();
	// The text is worked out afresh from the session at each call, with no widget involved.
	// Polling this therefore tests the naming itself, not whether a button was told to update.
	auto label = [&] (boost::shared_ptr<Route> r, bool input) {
		return IOButton::make_label (IOButton::label_source (*s, *r, input)).text;
	};
	// Old connections go first, so each case starts from exactly the targets listed. Target c goes
	// to output c % 2: two names give 0 to 0 and 1 to 1. An empty name is skipped.
	auto wire = [&] (boost::shared_ptr<Route> from, std::vector<std::string> const& to) {
		from->output ()->disconnect (nullptr);
		for (size_t c = 0; c < to.size (); ++c) {
			if (!to[c].empty ()) {
				ASSERT_EQ (0, engine ().connect (port (from, false, (uint32_t) (c % 2)), to[c]))
					<< to[c];
			}
		}
	};
	// Expected when each output has one connection to this program's ports but no one route covers
	// them. It is asked of the back end rather than written into the table.
	std::string const client = engine ().port_engine ()->my_name ();
	// The flag is true here, where the bundle holds inputs to connect to, and false for "Mics",
	// which holds a source.
	boost::shared_ptr<SORREL::UserBundle> verb_in (new SORREL::UserBundle ("Verb In", true));
	verb_in->add_channel ("L", SORREL::DataType::AUDIO, port (verb, true, 0));
	verb_in->add_channel ("R", SORREL::DataType::AUDIO, port (verb, true, 1));

	// The cases run in order on one session and build on each other. An empty set_up looks at the
	// connections the case before it made, from the other end, so rows cannot be moved or dropped
	// alone.
	struct Case {
		char const* what;
		std::function<void ()> set_up;
		boost::shared_ptr<Route> route;
		bool input;
		std::string text;
	};
	// clang-format off
	Case const cases[] = {
		{ "a bus's input, channel by channel", [&] { wire (gtr, { port (verb, true, 0), port (verb, true, 1) }); },
		  gtr, false, "Out: Verb" },
		{ "the bus's input side: whose output it takes", [] {}, verb, true, "In: Gtr" },
		{ "the master's input by ports", [&] { wire (gtr, { port (master, true, 0), port (master, true, 1) }); },
		  gtr, false, "Out: Master" },
		{ "one more connection: no longer the master's alone",
		  [&] { ASSERT_EQ (0, engine ().connect (port (gtr, false, 0), port (verb, true, 0))); }, gtr, false,
		  "Out: *3*" },
		{ "two routes' inputs: the client", [&] { wire (gtr, { port (verb, true, 0), port (master, true, 1) }); },
		  gtr, false, "Out: " + client },
		{ "the playback ports", [&] { wire (gtr, { playback[0], playback[1] }); }, gtr, false, "Out: 1/2" },
		{ "a user bundle of a route's ports: the route first",
		  [&] {
			  // The bundle joins the session only now, so the earlier cases are named without it.
			  // From here both it and the route Verb match the same two ports.
			  s->bundles ().add_bundle (verb_in);
			  wire (vox, { port (verb, true, 0), port (verb, true, 1) });
		  },
		  vox, false, "Out: Verb" },
		{ "the route renamed", [&] { ASSERT_TRUE (verb->set_name ("Hall")); }, vox, false, "Out: Hall" },
		{ "a route made since", [&] {
			  boost::shared_ptr<Route> echo = s->routes ().new_audio_route (2, 2, nullptr, 1, "Echo").front ();
			  wire (vox, { port (echo, true, 0), port (echo, true, 1) });
		  }, vox, false, "Out: Echo" },
		{ "its input side", [] {}, s->routes ().route_by_name ("Echo"), true, "In: Vox" },
	};
	// clang-format on
	for (Case const& c : cases) {
		c.set_up ();
		// The table is filled in before any set_up has run, when Echo does not exist yet, so the
		// last row holds a null route. It is looked up again here, after the case before it has
		// made Echo.
		boost::shared_ptr<Route> r = c.route ? c.route : s->routes ().route_by_name ("Echo");
		ASSERT_TRUE (r) << c.what;
		/* the far end of a connection learns of it when the engine
		 * next looks at the back end */
		EXPECT_TRUE (run_until ([&] { return label (r, c.input) == c.text; }))
			<< c.what << ": " << label (r, c.input);
	}
	/* a route gone names nothing: its ports stay recorded, to be made again */
	boost::shared_ptr<Route> echo = s->routes ().route_by_name ("Echo");
	s->routes ().remove_route (echo);
	// A local reference would keep the Route object alive after its removal. The table holds none,
	// since its Echo row is null.
	echo.reset ();
	EXPECT_TRUE (run_until ([&] { return label (vox, false) == "Out: " + client; })) << label (vox, false);
}

TEST_F (IOButtonTest, ARightClickOpensTheRoutingWindowOfThatSide)
{
	std::unique_ptr<IOStrip> v = strip_of (verb);
	ASSERT_TRUE (click (v->input, 2));
	// Nothing is expected to happen, so there is no condition to wait for. Settling gives a menu
	// or window the time to appear before its absence is checked.
	settle ();
	EXPECT_FALSE (v->input.menu ().get_mapped ()) << "the middle button does nothing";
	EXPECT_FALSE (v->input_selector ());
	ASSERT_TRUE (click (v->output, 3));
	// The selector is null until a right click asks for it, hence the test of the pointer before
	// get_mapped ().
	ASSERT_TRUE (run_until ([&v] { return v->output_selector () && v->output_selector ()->get_mapped (); }));
	EXPECT_EQ ("Verb output", v->output_selector ()->get_title ());
	EXPECT_FALSE (v->output.menu ().get_mapped ()) << "no menu on the right button";
	EXPECT_FALSE (v->input_selector ());
	screenshot ("io-button-routing-window");

	/* the grid connects the engine's ports, and the button follows */
	IOSelector& g = dynamic_cast<IOSelectorWindow&> (*v->output_selector ()).selector ();
	// One crossing of the grid is given by two channels: the route's own first, then the other
	// side's.
	SORREL::BundleChannel c[2];
	c[0] = SORREL::BundleChannel (verb->output ()->bundle (), 0);
	c[1] = SORREL::BundleChannel (s->routes ().master_out ()->input ()->bundle (), 0);
	g.set_state (c, true);
	EXPECT_EQ (PortMatrixNode::STATE_ASSOCIATED, g.get_state (c));
	// One of the two outputs is connected, which is not enough to be called "Master", so the
	// number is shown.
	EXPECT_TRUE (run_until ([&] { return v->output.get_text () == "Out: *1*"; })) << v->output.get_text ();
	/* a channel of two ports is connected only when both are */
	boost::shared_ptr<SORREL::IO> const in = s->routes ().master_out ()->input ();
	boost::shared_ptr<SORREL::Bundle> both (new SORREL::Bundle ("both"));
	std::string const in0 = in->bundle ()->channel_ports (0).at (0), in1 = in->bundle ()->channel_ports (1).at (0);
	both->add_channel ("both", SORREL::DataType::AUDIO, in0);
	both->add_port_to_channel (0, in1);
	SORREL::BundleChannel pair[2] = { c[0], SORREL::BundleChannel (both, 0) };
	// This makes sure that in1 is unconnected while in0 keeps the connection made through the
	// grid. The pair is then half connected and has to read as unassociated until set_state joins
	// both ports.
	SORREL::AudioEngine::instance ()->disconnect (verb->output ()->bundle ()->channel_ports (0).at (0), in1);
	EXPECT_EQ (PortMatrixNode::STATE_UNASSOCIATED, g.get_state (pair));
	g.set_state (pair, true);
	EXPECT_EQ (PortMatrixNode::STATE_ASSOCIATED, g.get_state (pair));

	// The window is hidden, not destroyed, so its title can still be checked after the rename.
	v->output_selector ()->hide ();
	s->routes ().route_by_name ("Verb")->set_name ("Hall");
	EXPECT_TRUE (run_until ([&] { return v->output_selector ()->get_title () == "Hall output"; }))
		<< "the title follows the name";
}

/* while the session records, an armed track's input keeps its ports: its
 * menu stays shut, its output's menu and its routing window still open */
TEST_F (IOButtonTest, WhileRecordingAnArmedTracksInputMenuStaysShut)
{
	std::unique_ptr<IOStrip> v = strip_of (vox);
	vox->rec_enable_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	// Recording takes an armed track, a record-enabled session and a moving transport. The speed
	// is only requested above, so the test waits until recording has really begun.
	ASSERT_TRUE (run_until ([&] { return s->record ().actively_recording (); }));

	ASSERT_TRUE (click (v->input, 1));
	settle ();
	EXPECT_FALSE (v->input.menu ().get_mapped ());
	// Calling build_menu directly shows that the button itself refuses, and that the check above
	// did not pass because a click went astray.
	EXPECT_FALSE (v->input.build_menu ()) << "the press is refused";
	ASSERT_TRUE (click (v->output, 1));
	EXPECT_TRUE (run_until ([&v] { return v->output.menu ().get_mapped (); })) << "no guard on the output";
	// An open menu would take the next click, which is meant for the input button.
	v->output.menu ().popdown ();
	ASSERT_TRUE (click (v->input, 3));
	EXPECT_TRUE (run_until ([&v] { return v->input_selector () && v->input_selector ()->get_mapped (); }))
		<< "only the press is guarded";
	v->input_selector ()->hide ();

	s->transport ().request_stop ();
	s->record ().disable_record (false);
	// Stopping is a request too. Both conditions must hold before the track is disarmed and the
	// menu tried again.
	ASSERT_TRUE (run_until (
		[&] { return !s->record ().actively_recording () && !s->transport ().transport_rolling (); }));
	vox->rec_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (v->input.build_menu ()) << "armed but not recording";
	EXPECT_TRUE (menu_item (v->input.menu (), "Routing Grid"));
}

/* "Add audio port" in a mono track's input menu makes it stereo: the
 * button names both ports, the strip shows two polarity buttons and pans
 * the pair; "Add MIDI port" gives it a MIDI input beside them. */
TEST_F (IOButtonTest, APortAddedFromTheInputMenuReshapesTheTrack)
{
	// Declared before the strip, so the strip is destroyed first, while its container still
	// exists.
	Gtk::Window w;
	w.set_title ("reshaped");
	MixerStrip strip (*Mixer_UI::instance (), s, vox, true);
	strip.set_width_enum (Wide, Mixer_UI::instance ());
	w.add (strip);
	w.show ();
	w.present ();
	settle ();
	ASSERT_EQ (1u, strip.invert_buttons ().size ());
	// The starting state is asserted so that the later checks for two buttons and another panner
	// prove a change.
	ASSERT_EQ ("urn:martenzeta:panner:mono", vox->panner ()->uri ());
	Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (strip);

	choose (strip.input_button, "Add audio port");
	ASSERT_TRUE (run_until ([&] { return strip.invert_buttons ().size () == 2; })) << "a polarity button each";
	EXPECT_EQ (2u, vox->n_channels ());
	EXPECT_EQ (2u, vox->input ()->n_ports ().n_audio ());
	EXPECT_EQ ("urn:martenzeta:panner:balance", vox->panner ()->uri ());
	// The track has a new panner after the change, and the strip must have moved on to that object
	// rather than keep showing the old one.
	EXPECT_TRUE (run_until ([&] { return strip.panner ().panner () == vox->panner (); }));
	// n_total counts ports of every type. It is 2 here because the MIDI port is added further
	// down.
	EXPECT_EQ (2u, vox->input ()->bundle ()->n_total ()) << "the routing windows show both ports";
	settle ();
	PixelBox const box = { 0, 0, strip.get_allocation ().get_width (), strip.get_allocation ().get_height () };
	EXPECT_GT (differing_pixels (before, grab_pixels (strip), box), 50) << "the second button is drawn";

	choose (strip.input_button, "Add MIDI port");
	ASSERT_TRUE (run_until ([&] { return vox->midi_input () != nullptr; }));
	EXPECT_EQ (1u, vox->input ()->n_ports ().n_midi ());
	// The menu is built again without being popped up, so its items reflect the MIDI input just
	// added.
	ASSERT_TRUE (strip.input_button.build_menu ());
	EXPECT_FALSE (menu_item (strip.input_button.menu (), "Add MIDI port")) << "one MIDI input";
	EXPECT_TRUE (menu_item (strip.input_button.menu (), "Add audio port"));
}

TEST_F (IOButtonTest, TheMixerStripsButtonsConnectTheirRoute)
{
	Gtk::Window w;
	w.set_title ("strips");
	Gtk::HBox box (false, 2);
	w.add (box);
	std::vector<std::unique_ptr<MixerStrip>> strips;
	// The order fixes the indices used below: strips[0] is Vox, strips[1] the master bus.
	for (auto const& r : { vox, s->routes ().master_out () }) {
		strips.emplace_back (new MixerStrip (*Mixer_UI::instance (), s, r, true));
		strips.back ()->set_width_enum (Wide, Mixer_UI::instance ());
		box.pack_start (*strips.back (), false, false);
	}
	box.show ();
	w.show ();
	w.present ();
	settle ();
	MixerStrip& track = *strips[0];
	MixerStrip& master = *strips[1];
	std::vector<std::string> playback;
	engine ().get_physical_outputs (SORREL::DataType::AUDIO, playback);
	ASSERT_GE (playback.size (), 2u);

	/* the master bus's output: to the playback ports, then away and back */
	EXPECT_EQ ("Out: 1/2", master.output_button.get_text ()) << "connected when the master bus was made";
	choose (master.output_button, "Disconnect");
	EXPECT_TRUE (run_until ([&] { return master.output_button.get_text () == "Out: -"; }));
	EXPECT_FALSE (engine ().connected_to (port (s->routes ().master_out (), false, 0), playback[0]));
	// The item joins the pair with a plus sign, "out 1+2"; the button shows the same ports as
	// "1/2".
	choose (master.output_button, "out 1+2");
	EXPECT_TRUE (run_until ([&] { return master.output_button.get_text () == "Out: 1/2"; }));
	EXPECT_TRUE (engine ().connected_to (port (s->routes ().master_out (), false, 1), playback[1]));

	/* a track's input */
	choose (track.input_button, "in 2");
	EXPECT_TRUE (run_until ([&] { return track.input_button.get_text () == "In: 2"; }))
		<< track.input_button.get_text ();

	/* a track strip shows no output button: its menu works the same */
	ASSERT_TRUE (track.output_button.build_menu ());
	Gtk::MenuItem* to_verb = menu_item (track.output_button.menu (), "Verb");
	ASSERT_TRUE (to_verb);
	// With no visible button there is nothing to click, so the item is activated directly.
	to_verb->activate ();
	EXPECT_TRUE (run_until ([&] { return track.output_button.get_text () == "Out: Verb"; }))
		<< track.output_button.get_text ();
	for (uint32_t c = 0; c < 2; ++c) {
		EXPECT_TRUE (engine ().connected_to (port (vox, false, c), port (verb, true, c))) << c;
	}
	screenshot ("io-button-strips");
	// The strips go while their box and window still exist, and before TearDown removes the
	// routes. The references track and master are dead from here on.
	strips.clear ();
}

} // namespace

/* A MIDI track's input has audio ports beside its MIDI one: its menu
 * offers the MIDI sources, bundles and single ports (another track's MIDI
 * output) alike, and choosing one connects the MIDI port alone, leaving
 * what feeds the audio ports. */
TEST_F (IOButtonTest, AMidiTracksInputIsOfferedTheMidiSources)
{
	boost::shared_ptr<SORREL::Route> keys = s->routes ().new_midi_track (1, "Keys").front ();
	s->routes ().new_midi_track (1, "Lead");
	SORREL::ChanCount const in = keys->input ()->n_ports ();
	ASSERT_EQ (1u, in.n_midi ());
	ASSERT_GT (in.n_audio (), 0u) << "else an exact match would do";
	std::vector<std::string> sources;
	engine ().get_ports ("Lead/", SORREL::DataType::MIDI, SORREL::IsOutput, sources);
	ASSERT_EQ (1u, sources.size ()) << "the other track's MIDI output";
	std::string const lead_out = sources.front ();
	// The input is cleared and then one audio port is fed from capture[0]. That connection has to
	// survive the choice of a MIDI source.
	keys->input ()->disconnect (nullptr);
	std::vector<std::string> capture;
	engine ().get_physical_inputs (SORREL::DataType::AUDIO, capture);
	ASSERT_EQ (0, engine ().connect (port (keys, true, 0), capture[0]));

	std::unique_ptr<IOStrip> v = strip_of (keys);
	ASSERT_TRUE (click (v->input, 1));
	ASSERT_TRUE (run_until ([&v] { return v->input.menu ().get_mapped (); }));
	std::vector<std::string> const items = menu_labels (v->input.menu ());
	// The menu leaves out the client's name: "client:Lead/midi_out 1" is offered as "Lead/midi_out
	// 1". Were there no colon, npos + 1 would wrap to 0 and the whole name would be kept.
	std::string const label = lead_out.substr (lead_out.find (':') + 1);
	EXPECT_TRUE (contains (items, label)) << label;
	for (std::string const& i : items) {
		EXPECT_EQ (std::string::npos, i.find ("Keys/")) << "not its own: " << i;
	}
	Gtk::MenuItem* lead = menu_item (v->input.menu (), label);
	ASSERT_TRUE (lead);
	ASSERT_TRUE (click (*lead, 1));
	SORREL::Port* midi_port = nullptr;
	// The loop keeps the last MIDI port it meets, which is the right one because n_midi () was
	// asserted to be 1.
	for (SORREL::Port* p : keys->input ()->ports ()) {
		if (p->type () == SORREL::DataType (SORREL::DataType::MIDI)) {
			midi_port = p;
		}
	}
	ASSERT_TRUE (midi_port);
	EXPECT_TRUE (run_until ([&] { return engine ().connected_to (midi_port->full_name (), lead_out); }));
	EXPECT_TRUE (engine ().connected_to (port (keys, true, 0), capture[0])) << "the audio input kept its source";
	/* fed by the other track's MIDI alone, the button names that track */
	ASSERT_EQ (0, engine ().disconnect (port (keys, true, 0), capture[0]));
	EXPECT_TRUE (run_until ([&] { return v->input.get_text () == "In: Lead"; })) << v->input.get_text ();
}
