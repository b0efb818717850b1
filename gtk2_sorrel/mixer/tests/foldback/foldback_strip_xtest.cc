/* The foldback strip in the mixer of a running program, on a session of
 * two tracks: it comes with the first foldback bus, lists the routes that
 * send to the bus, follows and sets the send levels and states, steps
 * to the session's other foldback busses, and pans with the panner that
 * fits the bus's outputs; its processor box offers the mixer's plug-ins. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/bundle.h"
#include "sorrel/foldback_send.h"
#include "sorrel/io.h"
#include "sorrel/panner_shell.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_routes.h"
#include "sorrel/speakers.h"
#include "sorrel/value_as_string.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"

#include "config/ui_configuration.h"
#include "mixer/foldback_strip.h"
#include "mixer/io_button.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "processors/plugin_selector.h"
#include "processors/processor_box.h"
#include "strip/mono_panner.h"
#include "strip/panner_2d.h"
#include "strip/panner_ui.h"
#include "strip/stereo_panner.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "xdo.h"

using boost::shared_ptr;
using SORREL::PresentationInfo;

class FoldbackStripTest : public MixerFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-fstrip-XXXXXX", 2); }

	void SetUp () override { ASSERT_NO_FATAL_FAILURE (show_mixer (2)); }

	/* the foldback bus of that name, made on first use */
	shared_ptr<SORREL::Route> bus (std::string const& name)
	{
		shared_ptr<SORREL::Route> b = route (name);
		if (!b) {
			b = s->routes ()
				    .new_audio_route (2, 2, nullptr, 1, name, PresentationInfo::FoldbackBus)
				    .front ();
			run_pending ();
		}
		return b;
	}

	std::vector<std::string> rows_shown () const
	{
		std::vector<std::string> n;
		for (FoldbackSendRow* r : m->foldback_strip ()->rows ()) {
			n.push_back (r->name_button ().get_text ());
		}
		return n;
	}

	static std::vector<std::string> labels (Gtk::Menu* menu)
	{
		std::vector<std::string> l;
		for (Gtk::Widget* w : menu->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			l.push_back (i && i->get_child () ? static_cast<Gtk::Label*> (i->get_child ())->get_text ()
							  : "-");
		}
		return l;
	}

	/* the item of that label activated, as a click on it would */
	static bool activate (Gtk::Menu* menu, std::string const& label)
	{
		for (Gtk::Widget* w : menu->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			if (i && i->get_child () && static_cast<Gtk::Label*> (i->get_child ())->get_text () == label) {
				i->activate ();
				return true;
			}
		}
		return false;
	}

	FoldbackSendRow* row_of (std::string const& sender) const
	{
		for (FoldbackSendRow* r : m->foldback_strip ()->rows ()) {
			if (r->sender ()->name () == sender) {
				return r;
			}
		}
		return nullptr;
	}
};

TEST_F (FoldbackStripTest, TheStripComesWithTheFirstFoldbackBusAndListsItsSenders)
{
	EXPECT_EQ (m->foldback_strip (), nullptr) << "a strip without a foldback bus";
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	EXPECT_EQ (fs.route (), cue);
	EXPECT_EQ (fs.name_button ().get_text (), "Cue");
	EXPECT_TRUE (run_until ([&] { return fs.get_mapped (); })) << "the strip is not on the screen";
	EXPECT_TRUE (rows_shown ().empty ());

	ASSERT_TRUE (route ("Track 2")->add_foldback_send (cue));
	ASSERT_TRUE (route ("Track 1")->add_foldback_send (cue));
	ASSERT_TRUE (run_until ([&] { return fs.rows ().size () == 2; }));
	EXPECT_EQ (rows_shown (), (std::vector<std::string> { "Track 1", "Track 2" })) << "rows in the mixer's order";
	/* the order is the routes' presentation order, not the session's */
	SORREL::PresentationInfo& p1 = route ("Track 1")->presentation_info ();
	SORREL::PresentationInfo& p2 = route ("Track 2")->presentation_info ();
	SORREL::PresentationInfo::order_t const o1 = p1.order (), o2 = p2.order ();
	p1.set_order (o2);
	p2.set_order (o1);
	fs.refresh ();
	EXPECT_EQ (rows_shown (), (std::vector<std::string> { "Track 2", "Track 1" }));
	p1.set_order (o1);
	p2.set_order (o2);
	fs.refresh ();
	EXPECT_EQ (rows_shown (), (std::vector<std::string> { "Track 1", "Track 2" }));

	/* the engine's on/off state on the row, and back */
	shared_ptr<SORREL::FoldbackSend> send = route ("Track 1")->foldback_send_for (*cue);
	FoldbackSendRow* row = row_of ("Track 1");
	ASSERT_TRUE (row);
	EXPECT_EQ (row->name_button ().active_state () != SorrelWidgets::Off, send->enabled ());
	/* the rows made by the refresh above are laid out by the loop */
	ASSERT_TRUE (run_until ([&] { return row->name_button ().get_allocation ().get_width () > 1; }));

	/* the LED switches the send, both ways; the LED follows the engine */
	for (int i = 0; i < 2; ++i) {
		bool const was_on = send->enabled ();
		int const h = row->name_button ().get_allocation ().get_height ();
		pointer_at (row->name_button (), 8, h / 2, "click 1");
		ASSERT_TRUE (run_until ([&] { return send->enabled () != was_on; }))
			<< "a click on the LED did not switch the send";
		EXPECT_TRUE (run_until (
			[&] { return (row->name_button ().active_state () != SorrelWidgets::Off) == !was_on; }));
		EXPECT_FALSE (row->popped_menu () && row->popped_menu ()->get_mapped ()) << "the LED opens no menu";
	}

	/* a rename of the sender renames its row, tooltip too */
	ASSERT_TRUE (route ("Track 1")->set_name ("Drums"));
	EXPECT_TRUE (run_until ([&] { return row->name_button ().get_text () == "Drums"; }));
	EXPECT_EQ ("Drums", row->name_button ().get_tooltip_text ());
	ASSERT_TRUE (route ("Drums")->set_name ("Track 1"));
	EXPECT_TRUE (run_until ([&] { return row->name_button ().get_text () == "Track 1"; }));

	/* a removed send leaves the list */
	ASSERT_TRUE (route ("Track 2")->remove_foldback_send (cue));
	EXPECT_TRUE (run_until ([&] { return rows_shown () == std::vector<std::string> { "Track 1" }; }));
	ASSERT_TRUE (route ("Track 2")->add_foldback_send (cue));
	EXPECT_TRUE (run_until ([&] { return fs.rows ().size () == 2; }));
}

TEST_F (FoldbackStripTest, ASendLevelDragSetsTheSendGainAndTheEngineMovesTheSlider)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (route ("Track 1")->foldback_send_for (*cue) || route ("Track 1")->add_foldback_send (cue));
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && row_of ("Track 1"); }));
	shared_ptr<SORREL::AutomationControl> gain = route ("Track 1")->foldback_send_for (*cue)->gain_control ();
	FoldbackSendRow* row = row_of ("Track 1");
	ASSERT_TRUE (run_until ([&] { return row->level_slider ().get_mapped (); }));

	gain->set_value (1.0, Kiln::Controllable::NoGroup);
	run_pending ();
	double const before = gain->get_value ();
	ASSERT_TRUE (drag (row->level_slider (), -20, 0));
	EXPECT_TRUE (run_until ([&] { return gain->get_value () < before; }))
		<< "the drag left the send gain at " << before;

	/* one engine update per slider move, and none echoed back from an
	 * engine change */
	int updates = 0;
	Kiln::ScopedConnection counted;
	gain->Changed.connect_same_thread (counted,
					   [&] (bool, Kiln::Controllable::GroupControlDisposition) { ++updates; });
	row->level_slider ().get_adjustment ().set_value (0.3);
	run_pending ();
	EXPECT_EQ (1, updates);
	EXPECT_DOUBLE_EQ (gain->interface_to_internal (0.3), gain->get_value ());
	gain->set_value (0.5, Kiln::Controllable::NoGroup);
	run_pending ();
	EXPECT_EQ (2, updates);
	counted.disconnect ();

	/* the engine's value moves the slider */
	for (double g : { 0.25, 0.5, 1.0 }) {
		gain->set_value (g, Kiln::Controllable::NoGroup);
		double const want = gain->internal_to_interface (gain->get_value ());
		EXPECT_TRUE (run_until ([&] {
			return std::abs (row->level_slider ().get_adjustment ().get_value () - want) < 1e-6;
		})) << "gain "
		    << g;
	}
}

TEST_F (FoldbackStripTest, PreviousAndNextShowTheOtherBussesSenders)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	for (char const* t : { "Track 1", "Track 2" }) {
		ASSERT_TRUE (route (t)->foldback_send_for (*cue) || route (t)->add_foldback_send (cue));
	}
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	EXPECT_FALSE (fs.next_button ().get_sensitive ()) << "a next bus with one bus";

	shared_ptr<SORREL::Route> cue2 = bus ("Cue 2");
	ASSERT_TRUE (route ("Track 2")->add_foldback_send (cue2));
	ASSERT_TRUE (run_until ([&] { return fs.next_button ().get_sensitive (); }));
	EXPECT_EQ (fs.route (), cue) << "a new bus took the strip";
	EXPECT_FALSE (fs.previous_button ().get_sensitive ());

	pointer_on (fs.next_button (), "click 1");
	ASSERT_TRUE (run_until ([&] { return fs.route () == cue2; }));
	EXPECT_EQ (fs.name_button ().get_text (), "Cue 2");
	EXPECT_EQ (rows_shown (), std::vector<std::string> { "Track 2" });
	EXPECT_TRUE (fs.previous_button ().get_sensitive ());
	EXPECT_FALSE (fs.next_button ().get_sensitive ());

	pointer_on (fs.previous_button (), "click 1");
	ASSERT_TRUE (run_until ([&] { return fs.route () == cue; }));
	EXPECT_EQ (rows_shown (), (std::vector<std::string> { "Track 1", "Track 2" }));
}

TEST_F (FoldbackStripTest, TheNameButtonsMenusSwitchAndRemoveBussesAndTheSendsMenuAssignsAndSetsGains)
{
	shared_ptr<SORREL::Route> a = bus ("Cue"), b = bus ("Cue 2"), c = bus ("Cue 3");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	fs.set_route (b);

	/* a real right click pops the bus's commands up */
	pointer_on (fs.name_button (), "click 3");
	ASSERT_TRUE (run_until ([&] { return fs.popped_menu () && fs.popped_menu ()->get_mapped (); }));
	EXPECT_EQ (labels (fs.popped_menu ()).back (), "Remove");
	fs.popped_menu ()->popdown ();
	pointer_on (fs.name_button (), "click 1");
	ASSERT_TRUE (run_until ([&] { return fs.popped_menu () && fs.popped_menu ()->get_mapped (); }));
	EXPECT_EQ (labels (fs.popped_menu ()), (std::vector<std::string> { "Cue", "Cue 3" }));
	fs.popped_menu ()->popdown ();
	Gtk::Menu* ops = fs.build_route_ops_menu ();
	EXPECT_EQ (labels (ops),
		   (std::vector<std::string> { "Comments...", "Outputs...", "-", "Save As Template...", "Rename...",
					       "-", "Active", "-", "Protect Against Denormals", "-", "Remove" }));
	delete ops;
	Gtk::Menu* sel = fs.build_route_select_menu ();
	EXPECT_EQ (labels (sel), (std::vector<std::string> { "Cue", "Cue 3" })) << "the other busses, in order";
	ASSERT_TRUE (activate (sel, "Cue 3"));
	delete sel;
	EXPECT_EQ (fs.route (), c);
	EXPECT_FALSE (fs.next_button ().get_sensitive ());
	fs.set_route (b);

	/* denormal protection and active through the menu */
	ops = fs.build_route_ops_menu ();
	ASSERT_TRUE (activate (ops, "Protect Against Denormals"));
	delete ops;
	EXPECT_TRUE (b->denormal_protection ());

	/* assign the selected tracks, then the gain commands over every send */
	select ({ "Track 1", "Track 2" });
	ASSERT_TRUE (
		run_until ([&] { return route ("Track 1")->is_selected () && route ("Track 2")->is_selected (); }));
	Gtk::Menu* sends = fs.build_sends_menu ();
	ASSERT_TRUE (activate (sends, "Assign selected tracks (prefader)"));
	ASSERT_TRUE (route ("Track 1")->foldback_send_for (*b) && route ("Track 2")->foldback_send_for (*b));
	/* Track 2 sent to this bus already: its send stays as it was */
	EXPECT_TRUE (run_until ([&] { return route ("Track 1")->foldback_send_for (*b)->pre_fader (); }))
		<< "a new send is prefader, as the menu says";
	EXPECT_FALSE (route ("Track 2")->foldback_send_for (*b)->pre_fader ());
	EXPECT_TRUE (run_until ([&] { return fs.rows ().size () == 2; }));
	route ("Track 1")->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	struct Row {
		char const* item;
		double track1, track2;
	} const rows[] = {
		{ "Set sends gain to -inf", 0.0, 0.0 },
		{ "Copy track/bus gains to sends", 0.5, route ("Track 2")->gain_control ()->get_value () },
		{ "Set sends gain to 0dB", 1.0, 1.0 },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.item);
		ASSERT_TRUE (activate (sends, r.item));
		EXPECT_DOUBLE_EQ (route ("Track 1")->foldback_send_for (*b)->gain_control ()->get_value (), r.track1);
		EXPECT_DOUBLE_EQ (route ("Track 2")->foldback_send_for (*b)->gain_control ()->get_value (), r.track2);
	}
	delete sends;
	route ("Track 1")->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);

	/* the level knob is the bus's gain; the output button its outputs */
	EXPECT_EQ (fs.level_control ().get_controllable (), b->gain_control ());
	EXPECT_EQ (std::string::npos, fs.output_button ().get_text ().find ("Out:")) << "no prefix on a foldback bus";
	EXPECT_NE ("Output", fs.output_button ().get_text ()) << "refreshed once bound";

	/* "Remove" on the middle bus: the strip goes to the first other one */
	ops = fs.build_route_ops_menu ();
	ASSERT_TRUE (activate (ops, "Remove"));
	delete ops;
	EXPECT_FALSE (route ("Cue 2"));
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route () == a; }));
	EXPECT_FALSE (m->foldback_strip ()->previous_button ().get_sensitive ());
	EXPECT_TRUE (m->foldback_strip ()->next_button ().get_sensitive ());
}

/* A bus nobody sends to yet: a real right click in its empty list still
 * opens the sends menu (its first sends come from there); the other
 * buttons open none. */
TEST_F (FoldbackStripTest, ARightClickInAnEmptySendListOpensTheSendsMenu)
{
	shared_ptr<SORREL::Route> quiet = bus ("Quiet Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	fs.set_route (quiet);
	ASSERT_TRUE (fs.rows ().empty ());
	ASSERT_TRUE (run_until ([&] { return fs.send_scroller ().get_mapped (); }));
	Gtk::Allocation const a = fs.send_scroller ().get_allocation ();
	ASSERT_GT (a.get_height (), 20);

	for (char const* other : { "click 1", "click 2" }) {
		pointer_at (fs.send_scroller (), a.get_width () / 2, a.get_height () / 2, other);
		run_pending ();
		EXPECT_FALSE (fs.popped_menu () && fs.popped_menu ()->get_mapped ()) << other;
	}
	pointer_at (fs.send_scroller (), a.get_width () / 2, a.get_height () / 2, "click 3");
	ASSERT_TRUE (run_until ([&] { return fs.popped_menu () && fs.popped_menu ()->get_mapped (); }));
	EXPECT_EQ (labels (fs.popped_menu ()),
		   (std::vector<std::string> {
			   "Assign selected tracks (prefader)", "Assign selected tracks and buses (prefader)",
			   "Copy track/bus gains to sends", "Set sends gain to -inf", "Set sends gain to 0dB" }));
	fs.popped_menu ()->popdown ();

	s->routes ().remove_route (quiet);
	quiet.reset ();
	EXPECT_TRUE (run_until ([&] { return !route ("Quiet Cue"); }));
	run_pending ();
}

TEST_F (FoldbackStripTest, ShowSendsPutsEachSendersLevelOnItsFaderAndListenFollowsTheSoloModel)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (route ("Track 1")->foldback_send_for (*cue) || route ("Track 1")->add_foldback_send (cue));
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	fs.set_route (cue);
	shared_ptr<SORREL::FoldbackSend> send = route ("Track 1")->foldback_send_for (*cue);

	pointer_on (*fs.show_sends_button, "click 1");
	ASSERT_TRUE (run_until ([&] { return fs.show_sends_blinking (); }));
	EXPECT_EQ (strip ("Track 1")->gpm.get_controllable (), send->gain_control ())
		<< "the sender's fader shows its send";
	pointer_on (*fs.show_sends_button, "click 1");
	ASSERT_TRUE (run_until ([&] { return !fs.show_sends_blinking (); }));
	EXPECT_EQ (strip ("Track 1")->gpm.get_controllable (), route ("Track 1")->gain_control ());
	/* a right click neither switches the mode nor offers aux sends,
	 * which a foldback bus cannot take */
	pointer_on (*fs.show_sends_button, "click 3");
	run_pending ();
	EXPECT_FALSE (fs.sends_menu () && fs.sends_menu ()->get_mapped ());
	EXPECT_FALSE (fs.show_sends_blinking ());

	/* "Listen" is there only while solo is the listen control */
	bool const was = SORREL::Config->get_solo_control_is_listen_control ();
	for (bool listen : { true, false }) {
		SORREL::Config->set_solo_control_is_listen_control (listen);
		EXPECT_TRUE (run_until ([&] { return fs.solo_button->get_visible () == listen; })) << listen;
	}
	SORREL::Config->set_solo_control_is_listen_control (was);
}

/* A stereo bus's rows carry a pan knob on the send's panner, both ways; a
 * mono bus's rows have none. A left click on a row's name pops up the
 * send's own menu: its gains, read back on the level's tooltip, and its
 * removal. */
TEST_F (FoldbackStripTest, ASendRowPansOnAStereoBusAndItsMenuSetsGainsAndRemovesIt)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (route ("Track 1")->foldback_send_for (*cue) || route ("Track 1")->add_foldback_send (cue));
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && row_of ("Track 1"); }));
	FoldbackStrip& fs = *m->foldback_strip ();
	fs.set_route (cue);
	ASSERT_TRUE (run_until ([&] { return row_of ("Track 1") != nullptr; }));
	shared_ptr<SORREL::FoldbackSend> send = route ("Track 1")->foldback_send_for (*cue);
	FoldbackSendRow* row = row_of ("Track 1");
	SorrelWidgets::SorrelKnob& knob = row->pan_knob ();
	ASSERT_TRUE (run_until ([&] { return knob.get_mapped (); })) << "a stereo bus's row shows its pan";
	ASSERT_TRUE (run_until ([&] { return send->panner () != nullptr; })) << "the send has a panner of its own";
	EXPECT_EQ (knob.get_controllable (), send->panner ()->pannable ()->pan_azimuth_control ());

	send->pan_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (drag (knob, 0, -15));
	EXPECT_TRUE (run_until ([&] { return send->pan_control ()->get_value () != 0.5; })) << "the drag left the pan";
	send->pan_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return knob.position () == 0.f; })) << "the engine's pan turns the knob";
	send->pan_control ()->set_value (0.5, Kiln::Controllable::NoGroup);

	/* the name's width leaves room for the knob */
	EXPECT_EQ ((80 - 19) * PANGO_SCALE, row->name_button ().layout_ellipsize_width ());

	/* the send's menu by a real left click on the name; the other
	 * buttons open none from the row (a right click goes on to the
	 * list's own menu) */
	const bool on = send->enabled ();
	for (char const* other : { "click 2", "click 3" }) {
		pointer_on (row->name_button (), other);
		run_pending ();
		EXPECT_FALSE (row->popped_menu ()) << other;
	}
	ASSERT_TRUE (run_until ([&] { return fs.popped_menu () && fs.popped_menu ()->get_mapped (); }));
	EXPECT_EQ (labels (fs.popped_menu ()).front (), "Assign selected tracks (prefader)");
	fs.popped_menu ()->popdown ();
	pointer_on (row->name_button (), "click 1");
	ASSERT_TRUE (run_until ([&] { return row->popped_menu () && row->popped_menu ()->get_mapped (); }));
	EXPECT_EQ (labels (row->popped_menu ()),
		   (std::vector<std::string> { "Copy track/bus gain to send", "Set send gain to -inf",
					       "Set send gain to 0dB", "Remove This Send" }));
	row->popped_menu ()->popdown ();
	EXPECT_EQ (on, send->enabled ()) << "opening the menu did not switch the send";

	route ("Track 1")->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	struct Case {
		char const* item;
		double gain;
	} const cases[] = { { "Set send gain to -inf", 0.0 },
			    { "Copy track/bus gain to send", 0.5 },
			    { "Set send gain to 0dB", 1.0 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		std::unique_ptr<Gtk::Menu> menu (row->build_send_menu ());
		ASSERT_TRUE (activate (menu.get (), c.item));
		EXPECT_DOUBLE_EQ (c.gain, send->gain_control ()->get_value ());
		EXPECT_TRUE (run_until ([&] {
			return row->level_tooltip ().tip () ==
			       SORREL::value_as_string (send->gain_control ()->desc (), c.gain);
		})) << row->level_tooltip ().tip ();
	}
	send->gain_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return row->level_slider ().get_adjustment ().get_value () == 0.0; }));
	EXPECT_EQ ("-inf dB", row->level_tooltip ().tip ());
	EXPECT_EQ ("Level", row->level_slider ().text ());
	route ("Track 1")->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);

	/* a mono bus: no knob */
	shared_ptr<SORREL::Route> mono = route ("Mono Cue");
	if (!mono) {
		mono = s->routes ()
			       .new_audio_route (1, 1, nullptr, 1, "Mono Cue", PresentationInfo::FoldbackBus)
			       .front ();
		run_pending ();
	}
	ASSERT_TRUE (route ("Track 2")->add_foldback_send (mono));
	fs.set_route (mono);
	ASSERT_TRUE (
		run_until ([&] { return row_of ("Track 2") && row_of ("Track 2")->name_button ().get_mapped (); }));
	EXPECT_FALSE (row_of ("Track 2")->pan_knob ().get_visible ());
	EXPECT_EQ (80 * PANGO_SCALE, row_of ("Track 2")->name_button ().layout_ellipsize_width ());
	fs.set_route (cue);
	ASSERT_TRUE (run_until ([&] { return row_of ("Track 1") != nullptr; }));

	/* "Remove This Send" takes the send from its track; the row goes */
	row = row_of ("Track 1");
	pointer_on (row->name_button (), "click 1");
	ASSERT_TRUE (run_until ([&] { return row->popped_menu () && row->popped_menu ()->get_mapped (); }));
	ASSERT_TRUE (activate (row->popped_menu (), "Remove This Send"));
	EXPECT_FALSE (route ("Track 1")->foldback_send_for (*cue));
	EXPECT_TRUE (run_until ([&] { return row_of ("Track 1") == nullptr; }));
	ASSERT_TRUE (route ("Track 1")->add_foldback_send (cue));
}

/* The strip's panner holder shows the panner its bus's shell picks: the
 * mono (or balance) panner, the stereo panner when it is chosen, and the
 * speaker panner once a mono bus has four outputs, whose window a double
 * click opens and whose marker, dragged there, moves the engine's azimuth. */
TEST_F (FoldbackStripTest, ThePannerFollowsTheBussesOutputsAndTheSpeakerPannersWindowMovesItsAzimuth)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	PannerUI& holder = fs.panners ();
	Gtk::Widget& top = *holder.get_toplevel ();
	auto picture = [&] () {
		pointer_to_corner ();
		run_pending ();
		return grab_pixels (top);
	};
	auto shown = [&] (Gtk::Widget* w) { return w && w->get_mapped (); };

	fs.set_route (cue);
	ASSERT_TRUE (run_until ([&] { return shown (holder.mono_widget ()); })) << "a stereo bus balances";
	PixelBox const stereo_box = box_in (holder, top);
	Glib::RefPtr<Gdk::Pixbuf> const balance = picture ();
	shared_ptr<SORREL::PannerShell> ps = cue->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	ASSERT_TRUE (run_until ([&] { return shown (holder.stereo_widget ()); }));
	EXPECT_GT (differing_pixels (balance, picture (), stereo_box), 50) << "the stereo panner looks its own";
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:balance"));

	s->speakers ()->setup_default_speakers (4);
	shared_ptr<SORREL::Route> mono = route ("Mono Cue");
	if (!mono) {
		mono = s->routes ()
			       .new_audio_route (1, 1, nullptr, 1, "Mono Cue", PresentationInfo::FoldbackBus)
			       .front ();
		run_pending ();
	}
	fs.set_route (mono);
	ASSERT_TRUE (run_until ([&] { return shown (holder.mono_widget ()); }));
	Glib::RefPtr<Gdk::Pixbuf> const two = picture ();
	for (int i = 0; i < 2; ++i) {
		ASSERT_EQ (0, mono->output ()->add_port (std::string (), nullptr,
							 SORREL::DataType (SORREL::DataType::AUDIO)));
	}
	ASSERT_TRUE (run_until ([&] { return shown (holder.panner_2d ()); })) << "four outputs: the speaker panner";
	EXPECT_EQ ("urn:martenzeta:panner:vbap", mono->panner_shell ()->current_panner_uri ());
	EXPECT_FALSE (holder.mono_widget ());
	Panner2d& small = *holder.panner_2d ();
	EXPECT_EQ (4u, small.speaker_targets ().size ());
	EXPECT_GT (differing_pixels (two, picture (), box_in (holder, top)), 100) << "and it is drawn";

	pointer_on (small, "click --repeat 2 --delay 80 1");
	ASSERT_TRUE (run_until ([&] {
		return holder.panner_2d_window () && holder.panner_2d_window ()->is_visible ();
	})) << "a double click opens the window";
	Panner2d& big = holder.panner_2d_window ()->panner ();
	ASSERT_TRUE (run_until ([&] { return big.get_window () && big.get_window ()->is_viewable (); }));
	run_pending ();

	/* the marker dragged from where it is drawn to the circle's right-hand
	 * edge: three quarters of the turn */
	shared_ptr<SORREL::AutomationControl> az = mono->pan_azimuth_control ();
	az->set_value (0.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return big.position ().position.azi == 0.0; }));
	double mx, my;
	big.screen_point (big.position (), true, mx, my);
	int ox, oy;
	ASSERT_TRUE (screen_origin (big, ox, oy));
	const int cx = ox + (int) (big.get_hoffset () + big.get_radius ());
	const int cy = oy + (int) (big.get_voffset () + big.get_radius ());
	ASSERT_TRUE (drag_between (ox + (int) (big.get_hoffset () + mx), oy + (int) (big.get_voffset () + my),
				   cx + (int) big.get_radius () + 20, cy));
	EXPECT_TRUE (run_until ([&] { return std::fabs (az->get_value () - 0.75) < 0.01; })) << az->get_value ();
	EXPECT_TRUE (run_until ([&] { return std::fabs (small.position ().position.azi - 270.0) < 4; }))
		<< "the strip's panner follows";

	/* back to two outputs: the mono panner again, and the window goes */
	for (uint32_t n = 3; n >= 2; --n) {
		ASSERT_EQ (0, mono->output ()->remove_port (mono->output ()->audio (n).get (), nullptr));
	}
	EXPECT_TRUE (run_until ([&] { return shown (holder.mono_widget ()) && !holder.panner_2d_window (); }));
	s->speakers ()->setup_default_speakers (2);
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	fs.set_route (cue);
	run_pending ();
}

/* The strip's processor box offers the mixer's quick menu under "New Plugin". */
TEST_F (FoldbackStripTest, ItsProcessorBoxOffersTheMixersPlugins)
{
	bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->get_mapped (); }));
	SORREL::PluginManager::instance ().refresh ();
	run_pending ();
	ProcessorBox& box = m->foldback_strip ()->processor_box ();
	ASSERT_TRUE (run_until ([&] { return box.display ().get_mapped () && box.display ().get_height () > 10; }));
	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	ASSERT_TRUE (menu);
	int x, y;
	ASSERT_TRUE (screen_origin (box.display (), x, y));
	ASSERT_TRUE (click_at (x + box.display ().get_width () / 2, y + box.display ().get_height () - 5, 3));
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
	Gtk::MenuItem* np = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ProcessorMenu/newplugin"));
	ASSERT_TRUE (np);
	EXPECT_TRUE (np->get_sensitive ());
	EXPECT_TRUE (m->plugin_selector ()->plugin_menu ());
	EXPECT_EQ (m->plugin_selector ()->plugin_menu (), np->get_submenu ()) << "New Plugin offers the quick menu";
	ASSERT_TRUE (xdo ({ "key", "Escape" }));
	EXPECT_TRUE (run_until ([&] { return !menu->get_mapped (); }));
}

/* The mixer's processor commands reach the foldback strip's box while
 * the pointer is over the strip, and only then. */
TEST_F (FoldbackStripTest, TheMixersProcessorCommandsReachItsBoxUnderThePointer)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->get_mapped (); }));
	FoldbackStrip& fs = *m->foldback_strip ();
	XMLNode state ("Processor");
	state.set_property ("type", std::string ("an-effect-this-build-lacks"));
	state.set_property ("name", std::string ("Effect"));
	shared_ptr<SORREL::Processor> effect = s->processor_from_state (state, 2, 0);
	ASSERT_TRUE (effect);
	ASSERT_EQ (0, cue->add_processor (effect));
	run_pending ();
	auto selected = [&] {
		SORREL::ProcessorList l;
		fs.processor_box ().get_selected_processors (l);
		return l.size ();
	};
	auto act = [] (char const* name) { ActionManager::get_action ("Mixer", name)->activate (); };

	pointer_to_corner ();
	ASSERT_TRUE (run_until ([] { return FoldbackStrip::entered_foldback_strip () == nullptr; }));
	act ("select-all-processors");
	run_pending ();
	EXPECT_EQ (0u, selected ()) << "away from the strip its box is not a target";

	pointer_on (fs.processor_box ());
	ASSERT_TRUE (run_until ([&] { return FoldbackStrip::entered_foldback_strip () == &fs; }))
		<< "a child of the strip keeps it entered";
	act ("select-all-processors");
	EXPECT_TRUE (run_until ([&] { return selected () == 1; }));
	act ("delete-processors");
	EXPECT_TRUE (run_until ([&] {
		bool there = false;
		cue->foreach_processor ([&] (boost::weak_ptr<SORREL::Processor> w) { there |= w.lock () == effect; });
		return !there;
	})) << "the selected effect is gone from the bus";

	pointer_to_corner ();
	EXPECT_TRUE (run_until ([] { return FoldbackStrip::entered_foldback_strip () == nullptr; }));
}

/* Choosing the bus the strip already shows stops its listen as a switch
 * would; the strip's sizes follow its width. */
TEST_F (FoldbackStripTest, RebindingTheShownBusStopsItsListenAndTheSizesFollowTheStripWidth)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route (); }));
	FoldbackStrip& fs = *m->foldback_strip ();
	shared_ptr<SORREL::Route> shown = fs.route ();
	shown->solo_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return shown->solo_control ()->get_value () > 0.5; }));
	fs.set_route (shown);
	EXPECT_TRUE (run_until ([&] { return shown->solo_control ()->get_value () < 0.5; }));
	EXPECT_EQ (shown, fs.route ());

	/* at the test's GUI scale of 1: 80 + 34 wide */
	int w, h;
	fs.processor_box ().get_size_request (w, h);
	EXPECT_EQ (114, w);
	EXPECT_EQ (100, h);
	fs.level_control ().get_size_request (w, h);
	EXPECT_EQ (50, w);
	EXPECT_EQ (50, h);
	EXPECT_EQ (80 * PANGO_SCALE, fs.name_button ().layout_ellipsize_width ());
	EXPECT_EQ (Wide, fs.panners ().width ());
}

/* At another GUI scale the sizes follow it, never below their base: a
 * strip made at that scale, shown on the same bus. */
TEST_F (FoldbackStripTest, ItsSizesFollowTheGuiScaleAndNeverShrink)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route (); }));
	UIConfiguration& ui_config = UIConfiguration::instance ();
	/* the later tests get the scale back, whatever fails here */
	struct Restore {
		UIConfiguration& ui;
		int32_t const was;
		~Restore () { ui.set_font_scale (was); }
	} const restore { ui_config, ui_config.get_font_scale () };
	struct Case {
		int32_t font_scale;
		int wide, box, listen, level, knob, ellipsis;
	} const cases[] = {
		{ 153600, 131, 150, 30, 120, 75, 120 },
		/* below 1: every size keeps its base */
		{ 81920, 114, 100, 20, 80, 50, 80 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.font_scale);
		ui_config.set_font_scale (c.font_scale);
		{
			FoldbackStrip fs (*m, s);
			fs.set_route (cue);
			int w, h;
			fs.processor_box ().get_size_request (w, h);
			EXPECT_EQ (c.wide, w);
			EXPECT_EQ (c.box, h);
			ASSERT_TRUE (fs.solo_button->get_parent ());
			fs.solo_button->get_parent ()->get_size_request (w, h);
			EXPECT_EQ (c.wide, w);
			EXPECT_EQ (c.listen, h);
			fs.level_control ().get_parent ()->get_parent ()->get_size_request (w, h);
			EXPECT_EQ (c.wide, w);
			EXPECT_EQ (c.level, h);
			fs.level_control ().get_size_request (w, h);
			EXPECT_EQ (c.knob, w);
			EXPECT_EQ (c.knob, h);
			EXPECT_EQ (c.ellipsis * PANGO_SCALE, fs.name_button ().layout_ellipsize_width ());
			EXPECT_EQ (c.ellipsis * PANGO_SCALE, fs.output_button ().layout_ellipsize_width ());
			EXPECT_EQ (c.ellipsis * PANGO_SCALE, fs.comment_button ().layout_ellipsize_width ());
		}
		run_pending ();
	}
}

/* The strip never looks selected, and its level knob stays a square
 * centred in its taller row rather than stretched over it. */
TEST_F (FoldbackStripTest, TheStripHasNoSelectedLookAndItsKnobSitsSquareInTheLevelRow)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route (); }));
	FoldbackStrip& fs = *m->foldback_strip ();
	EXPECT_EQ (fs.route ()->name (), fs.name ());
	EXPECT_TRUE (fs.packed ());

	for (bool yn : { true, false }) {
		fs.set_selected (yn);
		EXPECT_EQ ("MixerStripFrame", fs.frame ().get_name ()) << yn;
		EXPECT_EQ (Gtk::SHADOW_IN, fs.frame ().get_shadow_type ()) << yn;
	}

	ASSERT_TRUE (run_until ([&] { return fs.level_control ().get_mapped (); }));
	Gtk::Allocation const knob = fs.level_control ().get_allocation ();
	Gtk::Widget* row = fs.level_control ().get_parent ()->get_parent ();
	ASSERT_TRUE (row);
	Gtk::Allocation const box = row->get_allocation ();
	EXPECT_EQ (50, knob.get_width ());
	EXPECT_EQ (50, knob.get_height ()) << "the row is " << box.get_height () << " high";
	EXPECT_GE (box.get_height (), 80);
	EXPECT_NEAR (box.get_y () + box.get_height () / 2, knob.get_y () + knob.get_height () / 2, 1);
	EXPECT_NEAR (box.get_x () + box.get_width () / 2, knob.get_x () + knob.get_width () / 2, 1);
}

/* A panner under the pointer takes its fine steps (the primary modifier
 * with the arrows) before the mixer's bindings of the same keys. */
TEST_F (FoldbackStripTest, APannerUnderThePointerTakesItsFineStepsBeforeTheMixer)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	fs.set_route (cue);
	Gtk::Window& top = *dynamic_cast<Gtk::Window*> (fs.get_toplevel ());
	top.present ();
	ASSERT_TRUE (run_until ([&] { return top.property_has_toplevel_focus (); }));
	MonoPanner* mp = nullptr;
	ASSERT_TRUE (run_until ([&] {
		mp = fs.panners ().mono_widget ();
		return mp && mp->get_mapped () && mp->get_width () > 10;
	}));
	shared_ptr<SORREL::AutomationControl> az = cue->pan_azimuth_control ();
	ASSERT_TRUE (az);
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	pointer_on (*mp);
	ASSERT_TRUE (run_until ([&] { return mp->has_focus (); }));
	auto near = [&] (double v) { return run_until ([&] { return std::fabs (az->get_value () - v) < 1e-6; }); };
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+Left" }));
	EXPECT_TRUE (near (0.5 - 1.0 / 180)) << az->get_value ();
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+Right", "ctrl+Right" }));
	EXPECT_TRUE (near (0.5 + 1.0 / 180)) << az->get_value ();
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "Left" }));
	EXPECT_TRUE (near (0.5 - 4.0 / 180)) << "a plain arrow: five fine steps";
	pointer_to_corner ();
	az->set_value (0.5, Kiln::Controllable::NoGroup);
}

/* A left click on the output button offers the session's bundles, the
 * system's outputs among them, and no route's input: the engine feeds
 * neither the master nor another bus from a foldback bus, so the strip
 * offers no connection that would not be heard. */
TEST_F (FoldbackStripTest, TheOutputMenuOffersTheSessionsBundlesAndNoRoutesInput)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route () == cue; }));
	IOButton& out = m->foldback_strip ()->output_button ();
	ASSERT_TRUE (run_until ([&] { return out.get_mapped (); }));
	pointer_on (out, "click 1");
	ASSERT_TRUE (run_until ([&] { return out.menu ().get_mapped (); })) << "the menu pops up";
	std::vector<std::string> const offered = labels (&out.menu ());
	out.menu ().popdown ();
	run_pending ();

	ASSERT_FALSE (out.menu_bundles ().empty ()) << "the system's playback ports";
	shared_ptr<SORREL::SessionBundles::BundleList> const session_bundles = s->bundles ().list ();
	for (shared_ptr<SORREL::Bundle> const& b : out.menu_bundles ()) {
		EXPECT_NE (std::find (session_bundles->begin (), session_bundles->end (), b), session_bundles->end ())
			<< b->name () << " is one of the session's bundles";
		for (shared_ptr<SORREL::Route> const& r : *s->routes ().get_routes ()) {
			EXPECT_FALSE (b->has_same_ports (r->input ()->bundle ()))
				<< b->name () << " feeds " << r->name ();
		}
	}
	for (char const* name : { "Master", "Track 1", "Track 2" }) {
		EXPECT_EQ (std::find (offered.begin (), offered.end (), name), offered.end ()) << name << " is offered";
	}
	EXPECT_EQ (offered.front (), "Disconnect");
	EXPECT_EQ (offered.back (), "Routing Grid");
}

/* A user's bundle is listed under its own name, and choosing it while
 * connected connects again; the menu hangs below the button's left edge,
 * and the label names the bundle without "Out: ". */
TEST_F (FoldbackStripTest, TheOutputMenuListsNamesAsTheyAreAndConnectsAgain)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route () == cue; }));
	IOButton& out = m->foldback_strip ()->output_button ();
	ASSERT_TRUE (run_until ([&] { return out.get_mapped (); }));
	std::vector<std::string> playback;
	s->engine ().get_physical_outputs (SORREL::DataType::AUDIO, playback);
	ASSERT_GE (playback.size (), 2u);
	shared_ptr<SORREL::UserBundle> wedge (new SORREL::UserBundle ("Cue_Wedge", true));
	wedge->add_channel ("L", SORREL::DataType::AUDIO, playback[0]);
	wedge->add_channel ("R", SORREL::DataType::AUDIO, playback[1]);
	s->bundles ().add_bundle (wedge);
	cue->output ()->disconnect (nullptr);
	ASSERT_TRUE (run_until ([&] { return out.get_text () == "-"; })) << out.get_text ();

	pointer_on (out, "click 1");
	ASSERT_TRUE (run_until ([&] { return out.menu ().get_mapped (); })) << "the menu pops up";
	int bx, by, mx, my;
	ASSERT_TRUE (screen_origin (out, bx, by));
	out.menu ().get_toplevel ()->get_window ()->get_origin (mx, my);
	EXPECT_EQ (bx, mx) << "anchored to the button";
	std::vector<std::string> const offered = labels (&out.menu ());
	EXPECT_NE (std::find (offered.begin (), offered.end (), "Cue_Wedge"), offered.end ()) << "the name as it is";
	out.menu ().popdown ();
	run_pending ();

	int told = 0;
	Kiln::ScopedConnectionList c;
	cue->output ()->changed.connect_same_thread (c, [&told] (SORREL::IOChange, void*) { ++told; });
	for (int again = 0; again < 2; ++again) {
		out.bundle_chosen (wedge);
		EXPECT_TRUE (run_until ([&] { return out.get_text () == "Cue_Wedge"; })) << out.get_text ();
		EXPECT_TRUE (
			cue->output ()->bundle ()->connected_to (wedge, s->engine (), SORREL::DataType::AUDIO, true));
	}
	EXPECT_EQ (2, told) << "connected twice, not undone";
	c.drop_connections ();
	cue->output ()->disconnect (nullptr);
	s->bundles ().remove_bundle (wedge);
	run_pending ();
}

/* However often the strip is bound, to the shown bus and to others, one
 * change of the shown bus's output refreshes the output button once and a
 * change of a bus it left not at all; while the strip sets a toggle of its
 * own, a bundle chosen connects nothing. */
TEST_F (FoldbackStripTest, ARebindLeavesOneOutputHandlerAndTheStripsOwnToggleConnectsNothing)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	shared_ptr<SORREL::Route> cue2 = bus ("Cue 2");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	FoldbackStrip& fs = *m->foldback_strip ();
	for (shared_ptr<SORREL::Route> const& r : { cue, cue2, cue, cue }) {
		fs.set_route (r);
	}
	run_pending ();
	IOButton& out = fs.output_button ();
	int refreshed = 0;
	sigc::connection counting =
		out.property_tooltip_markup ().signal_changed ().connect ([&refreshed] () { ++refreshed; });
	out.update ();
	int const per_refresh = refreshed;
	ASSERT_GT (per_refresh, 0);

	/* the bus left behind first: had it a handler, it would count too */
	refreshed = 0;
	SORREL::IOChange const connections (SORREL::IOChange::ConnectionsChanged);
	cue2->output ()->changed (connections, nullptr); /* EMIT SIGNAL */
	cue->output ()->changed (connections, nullptr);  /* EMIT SIGNAL */
	ASSERT_TRUE (run_until ([&] { return refreshed > 0; }));
	run_pending ();
	EXPECT_EQ (per_refresh, refreshed) << "one refresh for one change of the shown bus's output";
	counting.disconnect ();

	std::vector<std::string> playback;
	s->engine ().get_physical_outputs (SORREL::DataType::AUDIO, playback);
	ASSERT_GE (playback.size (), 2u);
	shared_ptr<SORREL::UserBundle> wedge (new SORREL::UserBundle ("Side_Fill", true));
	wedge->add_channel ("L", SORREL::DataType::AUDIO, playback[0]);
	wedge->add_channel ("R", SORREL::DataType::AUDIO, playback[1]);
	s->bundles ().add_bundle (wedge);
	cue->output ()->disconnect (nullptr);
	ASSERT_TRUE (run_until ([&] { return out.get_text () == "-"; })) << out.get_text ();
	int changes = 0;
	Kiln::ScopedConnectionList c;
	cue->output ()->changed.connect_same_thread (c, [&changes] (SORREL::IOChange, void*) { ++changes; });

	fs.ignore_toggle = true;
	out.bundle_chosen (wedge);
	ASSERT_TRUE (out.build_menu ());
	EXPECT_TRUE (activate (&out.menu (), "Side_Fill")) << "the bundle is offered";
	run_pending ();
	EXPECT_EQ (0, changes) << "the strip's own toggle connected the output";
	EXPECT_FALSE (cue->output ()->bundle ()->connected_to_anything (s->engine ()));
	EXPECT_EQ ("-", out.get_text ());

	fs.ignore_toggle = false;
	EXPECT_TRUE (activate (&out.menu (), "Side_Fill"));
	EXPECT_TRUE (run_until ([&] { return out.get_text () == "Side_Fill"; })) << out.get_text ();
	EXPECT_EQ (1, changes) << "the user's choice connects";

	c.drop_connections ();
	cue->output ()->disconnect (nullptr);
	s->bundles ().remove_bundle (wedge);
	run_pending ();
}

/* "Active" switches the bus only when chosen; "Remove" on the only
 * foldback bus ends the strip with it. */
TEST_F (FoldbackStripTest, TheActiveItemSwitchesTheBusAndRemovingTheLastBusEndsTheStrip)
{
	shared_ptr<SORREL::Route> a = bus ("Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () != nullptr; }));
	/* a copy of the list: each removal gives the session a new one */
	boost::shared_ptr<SORREL::RouteList> const all = s->routes ().get_routes ();
	for (shared_ptr<SORREL::Route> const& r : *all) {
		if (r->is_foldback_bus () && r != a) {
			s->routes ().remove_route (r);
		}
	}
	FoldbackStrip& fs = *m->foldback_strip ();
	ASSERT_TRUE (run_until ([&] { return fs.route () == a; }));
	EXPECT_FALSE (fs.previous_button ().get_sensitive ());
	EXPECT_FALSE (fs.next_button ().get_sensitive ());
	Gtk::Menu* sel = fs.build_route_select_menu ();
	EXPECT_TRUE (labels (sel).empty ()) << "no other bus to go to";
	delete sel;

	ASSERT_TRUE (a->active ());
	Gtk::Menu* ops = fs.build_route_ops_menu ();
	EXPECT_TRUE (a->active ()) << "building the menu switches nothing";
	ASSERT_TRUE (activate (ops, "Active"));
	delete ops;
	EXPECT_TRUE (run_until ([&] { return !a->active (); }));
	ops = fs.build_route_ops_menu ();
	ASSERT_TRUE (activate (ops, "Active"));
	delete ops;
	EXPECT_TRUE (run_until ([&] { return a->active (); }));

	ops = fs.build_route_ops_menu ();
	ASSERT_TRUE (activate (ops, "Remove"));
	delete ops;
	EXPECT_FALSE (route ("Cue"));
	EXPECT_TRUE (run_until ([&] { return m->foldback_strip () == nullptr; }));
}

/* The comments button keeps its look on a bind and follows the bus's
 * comment only once that changes: the first word as text, the whole
 * comment as tooltip. */
TEST_F (FoldbackStripTest, TheCommentsButtonFollowsACommentChangeAndNotABind)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	shared_ptr<SORREL::Route> notes = bus ("Notes");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route (); }));
	FoldbackStrip& fs = *m->foldback_strip ();
	shared_ptr<SORREL::Route> const was = fs.route ();
	SorrelWidgets::SorrelButton& b = fs.comment_button ();

	notes->set_comment ("already here");
	fs.set_route (notes);
	run_pending ();
	EXPECT_EQ ("Comments", b.get_text ());
	EXPECT_EQ ("mixer strip button", b.get_name ());
	EXPECT_EQ ("", b.get_tooltip_text ());

	struct Case {
		const char* comment;
		const char* text;
		const char* style;
		const char* tip;
	};
	Case const cases[] = {
		{ "two words", "two", "comment button", "two words" },
		{ " leading space", "Comments", "comment button", " leading space" },
		{ "\tleading tab", "Comments", "comment button", "\tleading tab" },
		{ "line\nbreak", "line", "comment button", "line\nbreak" },
		{ "", "Comments", "generic button", "Click to add/edit comments" },
	};
	for (Case const& c : cases) {
		notes->set_comment (c.comment);
		EXPECT_TRUE (run_until ([&] { return b.get_name () == c.style && b.get_text () == c.text; }))
			<< "comment \"" << c.comment << "\" gave \"" << b.get_text () << "\" as " << b.get_name ();
		EXPECT_EQ (c.tip, b.get_tooltip_text ()) << c.comment;
	}
	fs.set_route (was);
}

/* Binding the strip to a bus ends any bus's show-sends display, the
 * strip's own (its button goes dark and stops blinking) and another
 * bus's alike. */
TEST_F (FoldbackStripTest, ABindEndsEveryShowSendsDisplay)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	shared_ptr<SORREL::Route> other = bus ("Other Cue");
	ASSERT_TRUE (run_until ([&] { return m->foldback_strip () && m->foldback_strip ()->route (); }));
	FoldbackStrip& fs = *m->foldback_strip ();
	shared_ptr<SORREL::Route> const was = fs.route ();

	RouteUI::set_showing_sends_to (fs.route ());
	ASSERT_TRUE (fs.show_sends_blinking ());
	fs.set_route (fs.route () == cue ? other : cue);
	EXPECT_EQ (nullptr, RouteUI::showing_sends_to ());
	EXPECT_FALSE (fs.show_sends_blinking ());
	EXPECT_EQ (SorrelWidgets::Off, fs.show_sends_button->active_state ());

	shared_ptr<SORREL::Route> aux = route ("Aux");
	if (!aux) {
		aux = s->routes ().new_audio_route (2, 2, nullptr, 1, "Aux").front ();
		run_pending ();
	}
	RouteUI::set_showing_sends_to (aux);
	fs.set_route (was);
	EXPECT_EQ (nullptr, RouteUI::showing_sends_to ()) << "an aux bus's sends still shown after a bind";
}

/* Foldback busses have no row in the strips list, so the list's
 * write-back numbers the rows over them: the one that shared a number
 * with a track then gets one of its own, and the track keeps its place. */
TEST_F (FoldbackStripTest, TheStripsListsWriteBackGivesAnUnlistedFoldbackBusAnOrderOfItsOwn)
{
	shared_ptr<SORREL::Route> cue = bus ("Cue");
	shared_ptr<SORREL::Route> t1 = route ("Track 1");
	MixerStrip* ms = m->strip_by_route (t1);
	ASSERT_TRUE (ms);
	SORREL::PresentationInfo::order_t const o1 = t1->presentation_info ().order ();
	cue->presentation_info ().set_order (o1);

	m->hide_strip (ms);
	m->show_strip (ms);
	run_pending ();

	EXPECT_EQ (o1, t1->presentation_info ().order ());
	std::vector<SORREL::PresentationInfo::order_t> orders;
	for (shared_ptr<SORREL::Route> const& r : *s->routes ().get_routes ()) {
		if (!r->is_master ()) {
			orders.push_back (r->presentation_info ().order ());
		}
	}
	std::sort (orders.begin (), orders.end ());
	EXPECT_EQ (orders.end (), std::adjacent_find (orders.begin (), orders.end ()))
		<< "two stripables share an order";
	EXPECT_NE (o1, cue->presentation_info ().order ());
}
