/* The show-sends button's menu on a bus's lane: sends into the bus from
 * every or the selected routes, before or after their faders, and the
 * gains of all sends into it. */
#include <gtkmm/menuitem.h>

#include "sorrel/midi_track.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session_routes.h"

#include "lanes/selection.h"

#include "lane_menu_fixture.h"

// The steps build on one another: the press opens the menu once, and its items are then activated
// directly, so the sends made by the assign steps are the ones whose gains are set at the end.
// Moving an assign step changes what the later checks find.
TEST_F (LaneMenuTest, TheMenuMakesSendsIntoTheBusAndSetsTheirGains)
{
	boost::shared_ptr<SORREL::AudioTrack> audio = new_track ("Voice");
	boost::shared_ptr<SORREL::AudioTrack> other = new_track ("Other");
	boost::shared_ptr<SORREL::MidiTrack> midi = s->routes ().new_midi_track (1, "Keys").front ();
	SORREL::RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 2, "Verb");
	ASSERT_EQ (2u, busses.size ());
	boost::shared_ptr<SORREL::Route> bus = busses.front (), feeder = busses.back ();
	run_pending ();
	RouteTimeAxisView* bus_lane = 0;
	// The condition stores the lane it finds, so the wait ends as soon as the editor has a lane
	// for the bus, and bus_lane is then set.
	ASSERT_TRUE (run_until ([&] { return (bus_lane = ed->rtav_from_route (bus)); }));
	ASSERT_TRUE (bus_lane->show_sends_button);

	/* a context press opens the menu and leaves the choice alone */
	press (*bus_lane->show_sends_button, 3);
	ASSERT_TRUE (bus_lane->sends_menu ());
	EXPECT_TRUE (run_until ([&] { return bus_lane->sends_menu ()->get_visible (); }));
	EXPECT_FALSE (RouteUI::showing_sends_to ());
	std::vector<std::string> labels;
	for (Gtk::Widget* w : bus_lane->sends_menu ()->get_children ()) {
		labels.push_back (dynamic_cast<Gtk::MenuItem*> (w)->get_label ());
	}
	std::vector<std::string> const want = {
		"Assign all tracks (prefader)",
		"Assign all tracks and busses (prefader)",
		"Assign all tracks (postfader)",
		"Assign all tracks and busses (postfader)",
		"Assign selected tracks (prefader)",
		"Assign selected tracks and busses (prefader)",
		"Assign selected tracks (postfader)",
		"Assign selected tracks and busses (postfader)",
		"Copy track/bus gains to sends",
		"Set sends gain to -inf",
		"Set sends gain to 0dB",
	};
	EXPECT_EQ (want, labels);
	bus_lane->sends_menu ()->popdown ();
	// The items are activated through this reference after the menu has popped down; activating
	// one emits its signal without a pointer or a visible menu.
	Gtk::Menu& menu = *bus_lane->sends_menu ();

	/* the selected lanes: only their audio tracks without "and busses" */
	TrackViewList sel;
	// "Other" stays out of the selection as the control. The conversions give the braced list a
	// single element type, which the loop needs to deduce it.
	for (boost::shared_ptr<SORREL::Route> r :
	     { boost::shared_ptr<SORREL::Route> (audio), boost::shared_ptr<SORREL::Route> (midi), feeder }) {
		RouteTimeAxisView* l = 0;
		ASSERT_TRUE (run_until ([&] { return (l = ed->rtav_from_route (r)); }));
		sel.push_back (l);
	}
	ed->get_selection ().set (sel);
	activate (menu, "Assign selected tracks (prefader)");
	EXPECT_EQ (SORREL::PreFader, placement (*audio, bus));
	EXPECT_FALSE (midi->aux_send_for (*bus));
	EXPECT_FALSE (feeder->aux_send_for (*bus));
	EXPECT_FALSE (other->aux_send_for (*bus)) << "not selected";

	// The voice track already has its prefader send from the step before, so it shows that
	// assigning again adds nothing, while the keys and the second bus get their first send here.
	activate (menu, "Assign selected tracks and busses (postfader)");
	EXPECT_EQ (SORREL::PostFader, placement (*midi, bus));
	EXPECT_EQ (SORREL::PostFader, placement (*feeder, bus));
	EXPECT_EQ (1, sends_in (*audio)) << "no second send";

	activate (menu, "Assign all tracks (postfader)");
	EXPECT_EQ (SORREL::PostFader, placement (*other, bus));
	EXPECT_FALSE (bus->aux_send_for (*bus)) << "never into itself";

	/* the gains of every send into the bus */
	audio->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	// Gains are linear factors, so -inf dB reads as 0.0 and 0 dB as 1.0.
	activate (menu, "Set sends gain to -inf");
	for (boost::shared_ptr<SORREL::Route> r :
	     { boost::shared_ptr<SORREL::Route> (audio), boost::shared_ptr<SORREL::Route> (other), feeder }) {
		EXPECT_EQ (0.0, r->aux_send_for (*bus)->gain_control ()->get_value ()) << r->name ();
	}
	// Every send checked stands at 0.0 now, so both results must come from the copy: 0.5 from the
	// lowered fader, 1.0 from one left at unity.
	activate (menu, "Copy track/bus gains to sends");
	EXPECT_NEAR (0.5, audio->aux_send_for (*bus)->gain_control ()->get_value (), 1e-6);
	EXPECT_NEAR (1.0, other->aux_send_for (*bus)->gain_control ()->get_value (), 1e-6);
	// Only the voice's send tells here: it moves from 0.5 to 1.0, while the other track's stood at
	// 1.0 already.
	activate (menu, "Set sends gain to 0dB");
	EXPECT_NEAR (1.0, audio->aux_send_for (*bus)->gain_control ()->get_value (), 1e-6);

	// The session serves the whole suite, so the selection is emptied before its lanes go and each
	// route made here is removed.
	ed->get_selection ().clear_tracks ();
	for (boost::shared_ptr<SORREL::Route> r :
	     { boost::shared_ptr<SORREL::Route> (audio), boost::shared_ptr<SORREL::Route> (other),
	       boost::shared_ptr<SORREL::Route> (midi), feeder, bus }) {
		s->routes ().remove_route (r);
	}
}
