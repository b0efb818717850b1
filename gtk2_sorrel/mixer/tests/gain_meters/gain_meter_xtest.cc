/* The gain meter column, the meter strips and the meter bridge on a
 * running session (dummy back end) whose first track plays a sine at
 * -6 dBFS: typed gains and fader drags as undo steps, the automation
 * button, the peak hold and its resets by scope, the meter-point menu's
 * scope, the scale areas' names, meters that move only while the
 * transport rolls; the bridge's strips, their order, visibility and
 * scales, the strips' menus and the bridge's saved state; the LED
 * lamp the strips light. */
#include <cmath>
#include <cstdlib>

#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/window.h>
#include <sndfile.h>

#include "guikit/keyboard.h"
#include "kiln/xml++.h"
#include "sorrel/amp.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_list.h"
#include "sorrel/meter.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/sorrel.h"

#include "app/gtk_sorrel_enums.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_strip_fader.h"
#include "mixer/led.h"
#include "mixer/meter_strip.h"
#include "mixer/meterbridge.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "strip/gain_meter.h"
#include "strip/meter_scales.h"
#include "tests/dummy_session.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"
#include "tests/wav_file.h"

using namespace SORREL;

namespace {

// It serves the length of the test tone: rate * 60 is 2,880,000 samples, a minute at 48,000 a
// second.
int const rate = 48000;

// Builds an event for handlers that the cases call directly. Everything not set here is zero, the
// window and the coordinates included, so it is no event to send through GDK's own delivery.
GdkEventButton
button_event (GdkEventType type, guint button, guint state)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.button = button;
	ev.state = state;
	ev.time = GDK_CURRENT_TIME;
	return ev;
}

/* the pixels of a widget as the X server shows them */
std::vector<guint8>
pixels_of (Gtk::Widget& w)
{
	// A widget without a window of its own draws into its parent's window, where its allocation
	// gives its place. One with its own window starts at 0, 0 of that window, so the allocation's
	// x and y must not be added.
	Gtk::Allocation const a = w.get_allocation ();
	Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (
		Glib::RefPtr<Gdk::Drawable> (w.get_window ()), w.get_has_window () ? 0 : a.get_x (),
		w.get_has_window () ? 0 : a.get_y (), a.get_width (), a.get_height ());
	if (!p) {
		// A grab that fails gives an empty vector, so the comparisons have a value to work with
		// and no null pixbuf is read.
		return {};
	}
	guint8 const* d = p->get_pixels ();
	// The last row of a pixbuf need not be padded to the full row stride, so it counts with its
	// pixels alone. With 5 pixels of 3 bytes, a stride of 16 and 4 rows that is 16 * 3 + 15 = 63
	// bytes, where 64 could read past the end.
	return std::vector<guint8> (d, d + (size_t) p->get_rowstride () * (p->get_height () - 1) +
					       p->get_width () * p->get_n_channels ());
}

/* one pixel of a widget (0xRRGGBB), at x, y of its allocation */
uint32_t
pixel_at (Gtk::Widget& w, int x, int y)
{
	// The same choice of origin as in pixels_of, with x and y added on top; a single pixel is
	// fetched.
	Gtk::Allocation const a = w.get_allocation ();
	Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.get_window ()),
							   (w.get_has_window () ? 0 : a.get_x ()) + x,
							   (w.get_has_window () ? 0 : a.get_y ()) + y, 1, 1);
	if (!p) {
		// A failed grab reads as 0, which is also the value of black.
		return 0;
	}
	guint8 const* d = p->get_pixels ();
	// Red ends up in the high byte: the bytes 0x33, 0x66, 0x99 become 0x336699.
	return (uint32_t) d[0] << 16 | (uint32_t) d[1] << 8 | d[2];
}

} // namespace

// Session and four routes are made once and shared by all cases; windows and gain meters belong to
// one case. TearDown puts back the transport, meter points, gains, automation states, group
// membership and the peak threshold. Whatever else a case changes, such as meter types, a route's
// active flag or session and global settings, it has to restore itself, or the next case starts
// from it.
class MeterWidgetTest : public DummySessionTest<UITest>
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		// Without a session nothing below can work, so a fatal failure inside start_session has to
		// end this function too; a plain call would carry on.
		ASSERT_NO_FATAL_FAILURE (start_session ("gainmeters", played_session ()));
		UIConfiguration::instance ().load_state ();
		setup_gtk_sorrel_enums ();

		// -6 dB as an amplitude is 10^(-6/20), about 0.501. The peak hold case later expects to
		// read these same -6 dB before the fader.
		write_tone (root + "/tone.wav", pow (10.0, -6.0 / 20.0), rate * 60, 1);
		auto srcs = session->media ().import_audio_file (root + "/tone.wav");
		Region::SourceList sl (srcs.begin (), srcs.end ());
		auto region = AudioRegion::create (*session, sl, "tone");
		tone = session->routes ().new_audio_track (1, 1, nullptr, 1, "Tone").front ();
		// The region starts at position 0, and TearDown locates there after each case, so a roll
		// meets the tone at once.
		tone->playlist ()->add_region (region, 0);
		quiet = session->routes ().new_audio_track (1, 2, nullptr, 1, "Quiet").front ();
		bus = session->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
		master = session->routes ().master_out ();
	}

	static void TearDownTestSuite ()
	{
		// These pointers are static and would keep the routes alive beyond the session they belong
		// to, so they are dropped before it ends.
		tone.reset ();
		quiet.reset ();
		bus.reset ();
		master.reset ();
		end_session ();
	}

	void TearDown () override
	{
		session->transport ().request_stop ();
		// The stop is a request that the engine carries out later. Waiting for it here keeps the
		// locate and the meter resets below from meeting a transport that still rolls.
		until ([] { return !session->transport ().transport_rolling (); });
		session->transport ().request_locate (0);
		// The gain meters are made with new and not managed, so no container frees them. Deleted
		// first, they leave their boxes while these still exist; the window then takes the managed
		// boxes with it.
		for (GainMeter* g : meters) {
			delete g;
		}
		meters.clear ();
		window.reset ();
		for (boost::shared_ptr<Route> x : routes ()) {
			/* a meter still falling from a roll would move in the next case */
			x->peak_meter ()->reset ();
			x->set_meter_point (MeterPostFader);
			// Unity gain is a starting point that cases rely on: the mixer strip's drag expects
			// its undo to lead back to 1.0 without having set that value itself.
			x->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
			x->gain_control ()->set_automation_state (Off);
			// A case that stops at a failed assertion never reaches its own group clean-up, so the
			// membership is ended here as well. Otherwise a later case would find two routes still
			// linked.
			if (x->route_group ()) {
				x->route_group ()->remove (x);
			}
		}
		// Two cases lower this threshold to -10 so that the tone counts as a peak.
		UIConfiguration::instance ().set_meter_peak (0.f);
	}

	/* gain meters of the routes side by side, each with its buttons */
	GainMeter& show (std::vector<boost::shared_ptr<Route>> const& routes)
	{
		// Meant to be called once in a case with at least one route: it returns the first entry of
		// meters, and meters[i] stands for routes[i] only if the vector was empty before.
		window.reset (new Gtk::Window);
		window->move (20, 20);
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 4));
		window->add (*box);
		for (auto const& r : routes) {
			GainMeter* g = new GainMeter (session, 200);
			g->set_controls (r, r->peak_meter (), r->gain_control ());
			g->setup_meters ();
			Gtk::VBox* col = Gtk::manage (new Gtk::VBox (false, 2));
			col->pack_start (*g, true, true);
			// Both buttons are members of the gain meter but have no parent yet, so whoever shows
			// the meter packs them. Here they go below it in the same column.
			col->pack_start (g->gain_automation_state_button, false, false);
			col->pack_start (g->meter_point_button, false, false);
			box->pack_start (*col, false, false);
			meters.push_back (g);
		}
		window->show_all ();
		// Mapping a window takes a round trip to the X server, and both pixel grabs and pointer
		// drags need it on screen. The check is not an assertion, since those can be used only in
		// functions that return nothing.
		EXPECT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
		settle ();
		return *meters.front ();
	}

	// The order matters: the strip menu case builds its strips from this list and indexes its
	// expected results as tone, quiet, bus, master.
	static std::vector<boost::shared_ptr<Route>> routes () { return { tone, quiet, bus, master }; }

	static boost::shared_ptr<AudioTrack> tone;
	static boost::shared_ptr<AudioTrack> quiet;
	static boost::shared_ptr<Route> bus;
	static boost::shared_ptr<Route> master;
	// Owned by the fixture and deleted in TearDown. A case may add a gain meter of its own here to
	// have it freed even when an assertion ends the case early.
	std::vector<GainMeter*> meters;
	std::unique_ptr<Gtk::Window> window;
};

boost::shared_ptr<AudioTrack> MeterWidgetTest::tone;
boost::shared_ptr<AudioTrack> MeterWidgetTest::quiet;
boost::shared_ptr<Route> MeterWidgetTest::bus;
boost::shared_ptr<Route> MeterWidgetTest::master;

// Typing is imitated by setting the entry's text and calling the handler for its activation. The
// rows build on each other: redo leaves the typed gain in place, so each row's undo has to lead
// back to the gain of the row before, or to 1.0 for the first.
TEST_F (MeterWidgetTest, TypedGainsAndFaderDragsAreOneUndoStepEach)
{
	GainMeter& g = show ({ quiet });
	boost::shared_ptr<AutomationControl> c = quiet->gain_control ();
	// The gain is 10^(dB/20): "-3" gives 0.708 and "-6" gives 0.501. "12" stops at +6 dB, a factor
	// of 1.995, and "-400" becomes exactly 0, not a tiny number.
	struct Typed {
		char const* text;
		double gain;
		char const* shown;
	} const typed[] = {
		{ "-3", pow (10.0, -0.15), "-3.0" },
		{ "12", pow (10.0, 0.3), "6.0" }, // capped at +6 dB
		{ "-400", 0.0, "-inf" },          // silence
		{ "-6", pow (10.0, -0.3), "-6.0" },
	};
	for (Typed const& t : typed) {
		SCOPED_TRACE (t.text);
		uint32_t const depth = session->undo ().undo_depth ();
		double const before = c->get_value ();
		g.gain_display.set_text (t.text);
		g.gain_activated ();
		EXPECT_NEAR (c->get_value (), t.gain, 1e-5);
		// The entry still holds the typed text at first; "-3" turns into "-3.0" only when the
		// control's change has come back to the display, hence the wait.
		EXPECT_TRUE (until ([&] { return g.gain_display.get_text () == t.shown; }))
			<< g.gain_display.get_text ();
		// One step for each entry, no matter that the value passes through both the text and the
		// fader.
		EXPECT_EQ (depth + 1, session->undo ().undo_depth ());
		session->undo ().undo (1);
		EXPECT_NEAR (c->get_value (), before, 1e-6);
		session->undo ().redo (1);
		EXPECT_NEAR (c->get_value (), t.gain, 1e-5);
	}
	/* text that is no number changes nothing, and makes no step */
	uint32_t const depth = session->undo ().undo_depth ();
	// The control still has the last row's gain, about 0.501, so an unreadable text taken as 0 dB
	// or as silence would show up in the next check.
	g.gain_display.set_text ("loud");
	g.gain_activated ();
	EXPECT_NEAR (c->get_value (), pow (10.0, -0.3), 1e-5);
	EXPECT_EQ (depth, session->undo ().undo_depth ());
	GdkEventKey key = {};
	key.type = GDK_KEY_PRESS;
	key.keyval = GDK_a;
	// True means the key is dealt with and the entry must not see it; false, as for the minus
	// sign, lets the entry insert it.
	EXPECT_TRUE (g.gain_key_press (&key)) << "letters never reach the entry";
	key.keyval = GDK_minus;
	EXPECT_FALSE (g.gain_key_press (&key));

	/* a drag moves the gain; one undo puts it back */
	c->set_value (1.0, Kiln::Controllable::NoGroup);
	// The fader has to stand at unity before the pointer grabs it. Starting while it still moves
	// would make the drag's distance start from an unknown gain.
	ASSERT_TRUE (until ([&] { return g.gain_display.get_text () == "0.0"; }));
	uint32_t const before_drag = session->undo ().undo_depth ();
	ASSERT_TRUE (drag (g.fader (), 0, 40));
	// The gain that 40 pixels give depends on the fader's geometry, so the check asks for a clear
	// drop and not for an exact value.
	EXPECT_LT (c->get_value (), 0.9);
	EXPECT_FALSE (c->touching ()) << "the release ended the touch";
	EXPECT_EQ (before_drag + 1, session->undo ().undo_depth ()) << "the whole drag is one step";
	session->undo ().undo (1);
	EXPECT_NEAR (c->get_value (), 1.0, 1e-6);
	EXPECT_TRUE (until ([&] { return g.gain_display.get_text () == "0.0"; })) << "the fader follows the undo";
}

// The button is lit in every state but Off, and the fader is locked in Play alone, where the
// recorded curve moves it. The other states leave it free for the user.
TEST_F (MeterWidgetTest, TheAutomationStateShowsOnTheButtonAndLocksTheFaderWhilePlaying)
{
	GainMeter& g = show ({ quiet });
	struct State {
		AutoState s;
		char const* text;
		bool active, fader;
	} const states[] = {
		{ Play, "P", true, false }, { Write, "W", true, true }, { Touch, "T", true, true },
		{ Latch, "L", true, true }, { Off, "M", false, true },
	};
	for (State const& st : states) {
		SCOPED_TRACE (st.text);
		g.set_gain_astate (st.s);
		EXPECT_EQ (st.s, quiet->gain_control ()->automation_state ());
		EXPECT_TRUE (until ([&] { return g.gain_automation_state_button.get_text () == st.text; }));
		// Button and fader are read once, without waiting, so they have to be up to date by the
		// time the button's text is.
		EXPECT_EQ (st.active, g.gain_automation_state_button.get_active ());
		EXPECT_EQ (st.fader, g.fader ().get_sensitive ());
	}
	/* with Primary and Tertiary the choice goes to every gain meter */
	GainMeter& other = *new GainMeter (session, 200);
	// Handing it to the fixture's list leaves the deletion to TearDown. It is never put in a
	// window, as the state can spread to it without that.
	meters.push_back (&other);
	other.set_controls (tone, tone->peak_meter (), tone->gain_control ());
	GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 1,
					  Guikit::Keyboard::PrimaryModifier | Guikit::Keyboard::TertiaryModifier);
	// The press is what decides the scope: it looks at the modifiers, and the next set_gain_astate
	// follows that choice. It also opens the menu, which is closed at once because the case picks
	// the state by calling the method itself.
	g.gain_automation_state_button_event (&ev);
	g.gain_astate_menu.popdown ();
	g.set_gain_astate (Touch);
	EXPECT_EQ (Touch, quiet->gain_control ()->automation_state ());
	EXPECT_EQ (Touch, tone->gain_control ()->automation_state ());
	// A new press without modifiers has to narrow the scope again. Were the earlier one kept, Off
	// would reach the tone's control too, which must stay at Touch.
	ev.state = 0;
	g.gain_automation_state_button_event (&ev);
	g.gain_astate_menu.popdown ();
	g.set_gain_astate (Off);
	EXPECT_EQ (Off, quiet->gain_control ()->automation_state ());
	EXPECT_EQ (Touch, tone->gain_control ()->automation_state ()) << "without them, this control alone";
	// These are the long names of the menus, in contrast to the button's single letters, where Off
	// reads "M".
	EXPECT_EQ ("Manual", GainMeterBase::astate_string (Off));
	EXPECT_EQ ("Post Fader", GainMeterBase::meterpt_string (MeterPostFader));
}

// The tone plays throughout. Tone and quiet share a group while the bus stands outside it, so the
// three displays tell apart a reset of one route, of the group and of all.
TEST_F (MeterWidgetTest, ThePeakHoldReadsTheSineAndResetsByScope)
{
	RouteGroup* grp = new RouteGroup (*session, "Pair");
	session->groups ().add_route_group (grp);
	grp->add (tone);
	grp->add (quiet);
	show ({ tone, quiet, bus });
	GainMeter& t = *meters[0];
	EXPECT_EQ ("-inf", t.peak_display.get_text ());
	/* before the fader and the panner: the tone itself */
	tone->set_meter_point (MeterPreFader);
	// With the threshold at -10 the tone's -6 lies above it, so the level alone would be enough
	// for the peak style; the meter point has to make the difference.
	UIConfiguration::instance ().set_meter_peak (-10.f);

	session->transport ().request_transport_speed (1.0);
	// These gain meters are refreshed by hand, so the case decides when a display may change.
	// Between a click and its checks no tick runs, and the playing tone cannot fill a display
	// again that was just reset.
	auto tick = [&] () {
		for (GainMeter* g : meters) {
			g->update_meters ();
		}
	};
	ASSERT_TRUE (until ([&] {
		tick ();
		return std::fabs (t.max_peak () + 6.f) < 0.1f;
	})) << t.max_peak ();
	EXPECT_EQ ("-6.0", t.peak_display.get_text ());
	EXPECT_EQ ("MixerStripPeakDisplay", t.peak_display.get_name ())
		<< "above the threshold, but a track not metering its input keeps its style";
	/* the display's own ground, beside its centred text */
	auto ground = [&] () {
		// Four pixels in from the left at half height, the pixel misses the text in the middle and
		// shows the background that the style gives.
		return pixel_at (t.peak_display, 4, t.peak_display.get_allocation ().get_height () / 2);
	};
	uint32_t const plain = ground ();

	/* metering at the input, the same level lights the style */
	tone->set_meter_point (MeterInput);
	// The old hold is already above -7, so without this reset the wait below would end at once,
	// before anything was metered at the input.
	t.reset_peak_display ();
	ASSERT_TRUE (until ([&] {
		tick ();
		return t.max_peak () > -7.f;
	}));
	EXPECT_EQ ("MixerStripPeakDisplayPeak", t.peak_display.get_name ());
	EXPECT_TRUE (until ([&] { return ground () != plain; })) << "the peak style shows: " << std::hex << plain;

	/* which displays a release on the first one resets */
	uint32_t const primary = Guikit::Keyboard::PrimaryModifier;
	uint32_t const tertiary = Guikit::Keyboard::TertiaryModifier;
	// Button and modifiers both count: the right button with Primary stays with the one route,
	// although the left button with Primary takes the group.
	struct Scope {
		char const* why;
		guint button;
		uint32_t state;
		bool tone_reset, quiet_reset, bus_reset;
	} const scopes[] = {
		{ "plain click: this route", 1, 0, true, false, false },
		{ "right click: this route", 3, primary, true, false, false },
		{ "primary: the group", 1, primary, true, true, false },
		{ "primary and tertiary: all", 1, primary | tertiary, true, true, true },
	};
	for (Scope const& s : scopes) {
		SCOPED_TRACE (s.why);
		/* a known hold on every display */
		for (GainMeter* g : meters) {
			// The previous row may have left some displays reset and others not, so every row
			// starts from empty ones.
			g->reset_peak_display ();
		}
		// Only a display that holds a level can prove a reset by going to "-inf", so the tone has
		// to be measured anew first.
		ASSERT_TRUE (until ([&] {
			tick ();
			return t.max_peak () > -7.f;
		}));
		// Quiet and bus carry no signal and would read "-inf" with or without a reset. The marker
		// text makes the difference visible: if it is still there, the click did not reach that
		// display.
		for (GainMeter* g : { meters[1], meters[2] }) {
			g->peak_display.set_text ("held");
		}
		GdkEventButton ev = button_event (GDK_BUTTON_RELEASE, s.button, s.state);
		EXPECT_TRUE (t.peak_button_release (&ev));
		EXPECT_EQ (s.tone_reset, t.peak_display.get_text () == "-inf") << t.peak_display.get_text ();
		EXPECT_EQ (s.quiet_reset, meters[1]->peak_display.get_text () == "-inf");
		EXPECT_EQ (s.bus_reset, meters[2]->peak_display.get_text () == "-inf");
	}
	EXPECT_EQ ("MixerStripPeakDisplay", t.peak_display.get_name ()) << "a reset takes the peak style away";
	EXPECT_TRUE (until ([&] { return ground () == plain; })) << "and its look";
	// The routes leave the group before the session removes it, so that the shared routes are free
	// for the next case.
	grp->remove (tone);
	grp->remove (quiet);
	session->groups ().remove_route_group (grp);
}

// As with the automation button, the press fixes the scope from its modifiers and the later choice
// of a point follows it. The bus is outside the group, so it tells "group" from "every route".
TEST_F (MeterWidgetTest, TheMeterPointMenuActsOnTheRouteItsGroupOrAll)
{
	RouteGroup* grp = new RouteGroup (*session, "Duo");
	session->groups ().add_route_group (grp);
	grp->add (tone);
	grp->add (quiet);
	GainMeter& g = show ({ tone });
	uint32_t const primary = Guikit::Keyboard::PrimaryModifier;
	uint32_t const tertiary = Guikit::Keyboard::TertiaryModifier;
	struct Scope {
		char const* why;
		uint32_t state;
		MeterPoint point;
		bool quiet_follows, bus_follows;
	} const scopes[] = {
		{ "plain: the route", 0, MeterInput, false, false },
		{ "primary: the group", primary, MeterPreFader, true, false },
		{ "primary and tertiary: every route", primary | tertiary, MeterOutput, true, true },
	};
	for (Scope const& s : scopes) {
		SCOPED_TRACE (s.why);
		// Back to a point that no row chooses, so a value left from the row before cannot pass for
		// one that followed.
		for (boost::shared_ptr<Route> r : routes ()) {
			r->set_meter_point (MeterPostFader);
		}
		GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 1, s.state);
		// The handler also opens the menu. It is closed straight away and the choice made by a
		// direct call, which spares the case a simulated selection.
		EXPECT_TRUE (g.meter_press (&ev));
		g.meter_point_menu.popdown ();
		g.meter_point_clicked (s.point);
		EXPECT_EQ (s.point, tone->meter_point ());
		EXPECT_EQ (s.quiet_follows ? s.point : MeterPostFader, quiet->meter_point ());
		EXPECT_EQ (s.bus_follows ? s.point : MeterPostFader, bus->meter_point ());
	}
	grp->remove (tone);
	grp->remove (quiet);
	session->groups ().remove_route_group (grp);
}

/* The label of the item a menu has selected (the one popped up over its
 * button). */
std::string
selected_label (Gtk::Menu& m)
{
	// GTK keeps the selected item in the menu shell. Nothing selected, or an item whose child is
	// not a plain label, gives an empty string, which matches none of the labels the case expects.
	GtkWidget* item = GTK_MENU_SHELL (m.gobj ())->active_menu_item;
	if (!item || !GTK_IS_BIN (item) || !GTK_IS_LABEL (gtk_bin_get_child (GTK_BIN (item)))) {
		return "";
	}
	return gtk_label_get_text (GTK_LABEL (gtk_bin_get_child (GTK_BIN (item))));
}

/* a menu down and its grab given back, so that the next can pop up */
bool
closed (Gtk::Menu& m)
{
	return !m.get_mapped () && !gdk_pointer_is_grabbed () && !gtk_grab_get_current ();
}

// Point and state are set on the route itself, not through the menu, and the press follows without
// running events in between. The menus must therefore read the current value when they open and
// not remember the last choice.
TEST_F (MeterWidgetTest, TheMenusOpenOnTheCurrentChoice)
{
	GainMeter& g = show ({ tone });
	struct Point {
		MeterPoint p;
		char const* label;
	} const points[] = { { MeterInput, "Input" }, { MeterPostFader, "Post Fader" }, { MeterOutput, "Output" } };
	for (Point const& pt : points) {
		tone->set_meter_point (pt.p);
		GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 1, 0);
		ASSERT_TRUE (g.meter_press (&ev));
		EXPECT_TRUE (until ([&] { return g.meter_point_menu.get_mapped (); }));
		EXPECT_EQ (pt.label, selected_label (g.meter_point_menu));
		g.meter_point_menu.popdown ();
		// The next round opens the same menu again, and a grab still held by this one would keep
		// it from popping up.
		ASSERT_TRUE (until ([&] { return closed (g.meter_point_menu); }));
	}
	for (AutoState st : { Off, Touch, Latch }) {
		tone->gain_control ()->set_automation_state (st);
		GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 1, 0);
		ASSERT_TRUE (g.gain_automation_state_button_event (&ev));
		EXPECT_TRUE (until ([&] { return g.gain_astate_menu.get_mapped (); }));
		EXPECT_EQ (GainMeterBase::astate_string (st), selected_label (g.gain_astate_menu));
		g.gain_astate_menu.popdown ();
		ASSERT_TRUE (until ([&] { return closed (g.gain_astate_menu); }));
	}
}

/* The amp's channels choose the fader's scale, also for a column without
 * a route (a send's or a return's), and follow its configuration. */
TEST_F (MeterWidgetTest, TheFaderScaleFollowsTheAmp)
{
	boost::shared_ptr<AutomationControl> c = quiet->gain_control ();
	ChanCount one_midi (DataType::MIDI, 1);
	// This amp works on the quiet track's own gain control but is set up for MIDI alone, so the
	// scale can be seen to come from the amp and not from the audio track whose control it is.
	boost::shared_ptr<Amp> amp (new Amp (*session, "amp", c, one_midi));
	GainMeter g (session, 200);
	g.set_controls (boost::shared_ptr<Route> (), quiet->peak_meter (), amp, c);
	EXPECT_EQ (DataType (DataType::MIDI), g.data_type ());
	// The MIDI scale runs up to a factor of 2.0, so unity sits at exactly 1.0. The loop below uses
	// that upper end to tell the two scales apart.
	EXPECT_DOUBLE_EQ (2.0, g.gain_adjustment ().get_upper ());
	EXPECT_DOUBLE_EQ (1.0, g.gain_adjustment ().get_value ()) << "a factor of one";

	// MIDI gets its scale only when there is no audio beside it: 0 audio and 1 MIDI switch to it,
	// while 1 and 1 or 2 and 1 stay with the audio scale.
	struct Chans {
		uint32_t audio, midi;
		bool midi_scale;
	} const configs[] = { { 2, 0, false }, { 2, 1, false }, { 0, 1, true }, { 1, 1, false } };
	for (Chans const& k : configs) {
		SCOPED_TRACE (testing::Message () << k.audio << " audio, " << k.midi << " MIDI");
		ChanCount cc (DataType::AUDIO, k.audio);
		cc.set_midi (k.midi);
		amp->configure (cc);
		// The wait covers both directions: it ends when the upper limit equals 2.0 for the MIDI
		// row, and when it differs from 2.0 for the others.
		EXPECT_TRUE (until ([&] { return (g.gain_adjustment ().get_upper () == 2.0) == k.midi_scale; }));
		EXPECT_EQ (k.midi_scale, g.data_type () == DataType (DataType::MIDI));
	}

	/* an amp's gain takes the automation state, not another control's */
	boost::shared_ptr<AutomationControl> other = tone->gain_control ();
	// Amp and control now disagree on purpose: the amp still carries c, while the control passed
	// in belongs to the tone. The state set next has to land on c and leave the other Off.
	g.set_controls (boost::shared_ptr<Route> (), quiet->peak_meter (), amp, other);
	g.set_gain_astate (Play);
	EXPECT_EQ (Play, c->automation_state ());
	EXPECT_EQ (Off, other->automation_state ());
}

/* A lane's horizontal fader takes only the sideways wheel: the vertical
 * wheel scrolls the lanes around it. A column's vertical fader takes both. */
TEST_F (MeterWidgetTest, AHorizontalFaderLeavesTheVerticalWheelToItsLane)
{
	struct Case {
		bool horizontal;
		GdkScrollDirection dir;
		bool moves;
	} const cases[] = {
		{ true, GDK_SCROLL_UP, false },
		{ true, GDK_SCROLL_DOWN, false },
		{ true, GDK_SCROLL_RIGHT, true },
		{ false, GDK_SCROLL_UP, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << (c.horizontal ? "horizontal" : "vertical") << " dir " << c.dir);
		// Declared before the window, so the window is destroyed first and lets go of the fader
		// while the gain meter that owns it is still there.
		GainMeterBase g (session, c.horizontal, 120, 16);
		g.set_controls (quiet, quiet->peak_meter (), quiet->gain_control ());
		Gtk::Window w;
		w.add (g.fader ());
		w.show_all ();
		ASSERT_TRUE (
			until ([&] { return g.fader ().get_window () && g.fader ().get_window ()->is_viewable (); }));
		// Taken anew for each row, as the gain keeps what the rows before have done to it.
		double const before = quiet->gain_control ()->get_value ();
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		// The event only borrows the window pointer. It lives on the stack and is never freed by
		// GDK, so it needs no reference of its own.
		ev.window = g.fader ().get_window ()->gobj ();
		ev.direction = c.dir;
		ev.time = GDK_CURRENT_TIME;
		g.fader ().event ((GdkEvent*) &ev);
		EXPECT_EQ (c.moves, quiet->gain_control ()->get_value () != before);
	}
}

// The names select styles: the route's kind gives the stem, "Inactive" is added for a route
// switched off, and the tick areas put "Mark" in front and their side behind. A master bus shares
// the stem of a plain bus.
TEST_F (MeterWidgetTest, TheScaleAreasAreNamedByTheRouteAndARoutelessColumnHasNoMeter)
{
	show ({ tone, bus, master });
	EXPECT_EQ ("AudioTrackMetrics", meters[0]->meter_metric_area.get_name ());
	EXPECT_EQ ("MarkAudioTrackMetricsLeft", meters[0]->meter_ticks1_area.get_name ());
	EXPECT_EQ ("MarkAudioTrackMetricsRight", meters[0]->meter_ticks2_area.get_name ());
	EXPECT_EQ ("AudioBusMetrics", meters[1]->meter_metric_area.get_name ());
	EXPECT_EQ ("AudioBusMetrics", meters[2]->meter_metric_area.get_name ());
	tone->set_active (false);
	EXPECT_TRUE (until ([&] { return meters[0]->meter_metric_area.get_name () == "AudioTrackMetricsInactive"; }));
	// No second wait is needed: the areas are renamed together, so once the first has its new name
	// this one must have it too.
	EXPECT_EQ ("MarkAudioTrackMetricsInactiveRight", meters[0]->meter_ticks2_area.get_name ());
	// TearDown does not touch the active flag, so the shared track is switched on again here.
	tone->set_active (true);
	EXPECT_TRUE (until ([&] { return meters[0]->meter_metric_area.get_name () == "AudioTrackMetrics"; }));
	for (GainMeter* g : meters) {
		EXPECT_TRUE (g->meter_shown ());
		EXPECT_TRUE (g->peak_display.get_visible ());
	}
	// At the point after the fader the one channel has already been panned to two; before the
	// fader there is still one. The number of bars follows the point, not the track's input.
	EXPECT_EQ (2u, meters[0]->level_meter ().shown_meter_count ()) << "a mono track meters its panned pair";
	tone->set_meter_point (MeterPreFader);
	EXPECT_TRUE (until ([&] { return meters[0]->level_meter ().shown_meter_count () == 1; }))
		<< "and its one channel before the fader";

	/* a control without a route (a send's) shows entry, peak and fader */
	GainMeter sendlike (session, 200);
	sendlike.set_controls (boost::shared_ptr<Route> (), quiet->peak_meter (), quiet->gain_control ());
	// Without a route there is no meter to show, although a peak meter was passed in.
	EXPECT_FALSE (sendlike.meter_shown ());
	EXPECT_TRUE (sendlike.entry_row ().get_visible ());

	/* unbinding leaves the fader without a control */
	sendlike.set_controls (boost::shared_ptr<Route> (), boost::shared_ptr<PeakMeter> (),
			       boost::shared_ptr<AutomationControl> ());
	EXPECT_FALSE (sendlike.get_controllable ());
}

// Pictures of the first bar are compared rather than levels, so the case covers the whole way from
// the engine to the screen.
TEST_F (MeterWidgetTest, TheMetersMoveOnlyWhileTheTransportRolls)
{
	GainMeter& g = show ({ tone });
	Gtk::Widget& bar = *g.level_meter ().bar (0);
	// One refresh, then the pending redraws are worked off, and only then is the screen read; a
	// grab before that would show the old bar.
	auto frame = [&] () {
		g.update_meters ();
		settle ();
		return pixels_of (bar);
	};
	std::vector<guint8> const still1 = frame ();
	std::vector<guint8> const still2 = frame ();
	EXPECT_EQ (still1, still2) << "stopped: nothing moves";
	session->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (until ([&] { return frame () != still1; })) << "playing: the meter shows the tone";
	session->transport ().request_stop ();
	ASSERT_TRUE (until ([] { return !session->transport ().transport_rolling (); }));
	/* the peak falls off to silence, then the meter stands still again */
	float const falloff = Config->get_meter_falloff ();
	Config->set_meter_falloff (300.f);
	/* fallen in the engine first: a busy machine may skip the cycles
	 * between two frames, which then match while it still falls */
	ASSERT_TRUE (until ([&] { return tone->peak_meter ()->meter_level (0, MeterPeak) < -100.f; }));
	// Grabs frames until two in a row are equal, with 20 ms between them. After 200 tries, at
	// least 4 seconds, it gives up and returns the last frame; the check that follows compares
	// that with yet another one.
	std::vector<guint8> const fallen = [&] () {
		std::vector<guint8> a = frame (), b;
		for (int i = 0; i < 200 && (b = frame ()) != a; ++i) {
			a = b;
			Glib::usleep (20000);
		}
		return b;
	}();
	EXPECT_EQ (fallen, frame ());
	Config->set_meter_falloff (falloff);
}

/* ---- meter strips and the meter bridge ---- */

namespace {

// An item without a label, such as a separator, yields an empty string, so positions in the result
// match positions in the menu.
std::vector<std::string>
item_labels (Gtk::Menu* m)
{
	std::vector<std::string> v;
	for (Gtk::MenuItem& i : m->items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		v.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	return v;
}

Gtk::Menu*
open_menu ()
{
	// A popped-up menu sits in a toplevel window of its own, so it is found by looking for a
	// visible toplevel whose child is a menu. If there are several the last one counts; with none
	// the result is null. The menu stays the property of its owner.
	Gtk::Menu* found = 0;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (gtk_widget_get_visible (w) && GTK_IS_BIN (w) && GTK_IS_MENU (gtk_bin_get_child (GTK_BIN (w)))) {
			found = Glib::wrap (GTK_MENU (gtk_bin_get_child (GTK_BIN (w))));
		}
	}
	// Frees the list cells alone; the widgets in them are not the caller's.
	g_list_free (tops);
	return found;
}

} // namespace

TEST_F (MeterWidgetTest, TheBridgeShowsOneStripPerRouteAndFramesEachMeterTypeWithScales)
{
	// The bridge is a single instance made on first use. The case destroys it at its end, so the
	// next one starts with a bridge that knows no strips.
	Meterbridge* mb = Meterbridge::instance ();
	mb->set_session (session);
	mb->show_window ();
	ASSERT_TRUE (until ([&] { return mb->get_mapped (); }));
	// Hidden strips count as well: whether busses and the master show is a matter of each strip's
	// visible flag, not of its place in the list.
	ASSERT_EQ (4u, mb->strips ().size ()) << "tone, quiet, bus and master";
	EXPECT_EQ (master, mb->strips ().back ().s->route ()) << "the master bus last";

	struct Shown {
		bool busses, master;
		std::vector<char const*> visible;
	} const shown[] = {
		{ false, false, { "Tone", "Quiet" } },
		{ true, false, { "Tone", "Quiet", "Bus" } },
		{ false, true, { "Tone", "Quiet", "Master" } },
	};
	for (Shown const& s : shown) {
		session->config.set_show_busses_on_meterbridge (s.busses);
		session->config.set_show_master_on_meterbridge (s.master);
		// Changed settings reach the bridge through the event loop, so its handlers get their turn
		// before the strips are read.
		pump_events ();
		std::vector<std::string> vis;
		MeterStrip* first = 0;
		MeterStrip* last = 0;
		for (Meterbridge::MeterBridgeStrip const& m : mb->strips ()) {
			// The bridge's own flag and the state of the widget must agree, since the scales and
			// bars are laid out from what counts as visible.
			EXPECT_EQ (m.visible, m.s->get_visible ());
			if (m.visible) {
				vis.push_back (m.s->name ());
				first = first ? first : m.s;
				last = m.s;
			}
		}
		EXPECT_EQ (std::vector<std::string> (s.visible.begin (), s.visible.end ()), vis);
		ASSERT_TRUE (first && last);
		// Bit 1 stands for a bar at the left edge and bit 2 for one at the right. They are tested
		// singly because a strip may have both.
		EXPECT_TRUE (first->get_tick_bar () & 1) << "the first visible strip's left edge is a bar";
		EXPECT_TRUE (last->get_tick_bar () & 2);
		EXPECT_TRUE (mb->scales ().empty ()) << "one meter type: no scales in between";
	}
	// Tone and Quiet alone stay visible, so the row below has one border between two strips.
	session->config.set_show_busses_on_meterbridge (false);
	session->config.set_show_master_on_meterbridge (false);
	pump_events ();

	/* K20 then VU: a right and a left scale between them; the edges match */
	tone->set_meter_type (MeterK20);
	quiet->set_meter_type (MeterVU);
	/* wide enough for every strip: no group is cut at an edge */
	mb->resize (1000, 400);
	ASSERT_TRUE (until ([&] { return mb->scales ().size () == 2 && mb->right_edge ().meter_type () == MeterVU; }))
		<< mb->right_edge ().meter_type () << " at the right edge";
	// Mode 1 is the scale left of a group, mode 3 the one right of it. From left to right the
	// bridge now has: edge 1 K20, Tone, scale 3 K20, scale 1 VU, Quiet, edge 3 VU. So every group
	// stands between two scales of its own type.
	EXPECT_EQ (3, mb->scales ()[0]->get_metric_mode ());
	EXPECT_EQ (MeterK20, mb->scales ()[0]->meter_type ());
	EXPECT_EQ (1, mb->scales ()[1]->get_metric_mode ());
	EXPECT_EQ (MeterVU, mb->scales ()[1]->meter_type ());
	EXPECT_EQ (1, mb->left_edge ().get_metric_mode ());
	EXPECT_EQ (MeterK20, mb->left_edge ().meter_type ());
	EXPECT_EQ (3, mb->right_edge ().get_metric_mode ());
	EXPECT_EQ (MeterVU, mb->right_edge ().meter_type ());
	// Tone has a scale on its right now, so its right ticks carry the "Bar" prefix.
	EXPECT_EQ ("BarMyAudioTrackMetricsRight", mb->strips ().front ().s->right_ticks_area.get_name ());
	EXPECT_EQ ("meterstripPPM", mb->strips ().front ().s->meter_frame.get_name ());
	EXPECT_EQ ("meterstripVU", (++mb->strips ().begin ())->s->meter_frame.get_name ());

	/* "RMS + Peak" groups with "Peak (+6dBFS)" */
	tone->set_meter_type (MeterKrms);
	quiet->set_meter_type (MeterPeak);
	ASSERT_TRUE (until ([&] { return mb->scales ().empty (); }));

	/* the strips move while the transport rolls, and their peak lights */
	UIConfiguration::instance ().set_meter_peak (-10.f);
	MeterStrip* ts = mb->strips ().front ().s;
	ASSERT_EQ (tone, ts->route ());
	ts->reset_peak_display ();
	session->transport ().request_transport_speed (1.0);
	// The case never refreshes the strip itself here, so the light can come on only if the bridge
	// does it.
	EXPECT_TRUE (until ([&] { return ts->peak_display.get_active (); }))
		<< "the bridge's timer refreshed the strip";
	GdkEventButton ev = button_event (GDK_BUTTON_RELEASE, 1, 0);
	EXPECT_FALSE (ts->peak_button_release (&ev));
	// Read before any further events run, as the tone still plays and the next refresh could light
	// it again.
	EXPECT_FALSE (ts->peak_display.get_active ()) << "a click resets it";

	/* saved and restored geometry; a damaged size falls back */
	std::unique_ptr<XMLNode> st (mb->get_state ());
	EXPECT_EQ ("Meterbridge", st->name ());
	bool shown_flag = false;
	EXPECT_TRUE (st->get_property ("show-meterbridge", shown_flag));
	EXPECT_TRUE (shown_flag);
	XMLNode bad ("Meterbridge");
	XMLNode* g = bad.add_child ("geometry");
	// A negative width stands for a damaged file. Loading still succeeds with 0, and the state
	// written afterwards must have a usable width again.
	g->set_property ("x-size", -20);
	g->set_property ("y-size", 300);
	g->set_property ("x-pos", 40);
	EXPECT_EQ (0, mb->set_state (bad));
	std::unique_ptr<XMLNode> st2 (mb->get_state ());
	int w = 0;
	EXPECT_TRUE (st2->child ("geometry")->get_property ("x-size", w));
	EXPECT_TRUE (w > 0);

	/* closing hides; the object lives on */
	mb->hide_window (0);
	// Two things are checked: the bridge's own record of being shown and the widget itself.
	EXPECT_FALSE (mb->is_shown ());
	EXPECT_FALSE (mb->get_visible ());
	Meterbridge::destroy_instance ();
	// Meter types are not among the things TearDown resets.
	tone->set_meter_type (MeterPeak);
	quiet->set_meter_type (MeterPeak);
}

/* the bridge follows the session: a new track gets a strip before the
 * master bus, an inactive one is hidden, a removed one's strip goes */
TEST_F (MeterWidgetTest, TheBridgeFollowsRoutesAddedDeactivatedAndRemoved)
{
	// The window is never shown in this case; strips come with the session, not with the display.
	Meterbridge* mb = Meterbridge::instance ();
	mb->set_session (session);
	size_t const before = mb->strips ().size ();
	// Searches the list anew at every call and gives null for a route without a strip. Adding or
	// removing routes may rebuild the list, so the pointer is not kept from one step to the next.
	auto strip_of = [&] (boost::shared_ptr<Route> r) -> Meterbridge::MeterBridgeStrip const* {
		for (Meterbridge::MeterBridgeStrip const& m : mb->strips ()) {
			if (m.s->route () == r) {
				return &m;
			}
		}
		return nullptr;
	};
	boost::shared_ptr<Route> extra = session->routes ().new_audio_track (1, 2, nullptr, 1, "Extra").front ();
	ASSERT_TRUE (until ([&] { return strip_of (extra) != nullptr; }));
	EXPECT_EQ (before + 1, mb->strips ().size ());
	EXPECT_EQ (master, mb->strips ().back ().s->route ()) << "the master bus stays last";
	EXPECT_TRUE (strip_of (extra)->visible);

	extra->set_active (false);
	EXPECT_TRUE (until ([&] { return !strip_of (extra)->visible; }));
	EXPECT_FALSE (strip_of (extra)->s->get_visible ());

	session->routes ().remove_route (extra);
	// Drops the case's own reference, so that it does not keep the removed track alive while the
	// bridge lets go of its strip.
	extra.reset ();
	EXPECT_TRUE (until ([&] { return mb->strips ().size () == before; }));
	for (Meterbridge::MeterBridgeStrip const& m : mb->strips ()) {
		EXPECT_NE ("Extra", m.s->name ());
	}
	Meterbridge::destroy_instance ();
}

TEST_F (MeterWidgetTest, AStripsMenusChooseMeterTypesAndTheNameHeight)
{
	window.reset (new Gtk::Window);
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox);
	window->add (*box);
	std::vector<MeterStrip*> ms;
	for (boost::shared_ptr<Route> r : routes ()) {
		// These strips stand without a bridge. They are not managed, so the case deletes them at
		// its end, before TearDown destroys the box they are in.
		ms.push_back (new MeterStrip (session, r));
		box->pack_start (*ms.back (), false, false);
	}
	window->show_all ();
	ASSERT_TRUE (until ([&] { return window->get_mapped (); }));
	// 1 is an audio track, 3 an audio bus and 4 the master. The same numbers serve below as
	// selectors for setting many routes at once.
	EXPECT_EQ (1, ms[0]->strip_type ());
	EXPECT_EQ (3, ms[2]->strip_type ());
	EXPECT_EQ (4, ms[3]->strip_type ());

	quiet->set_meter_type (MeterVU);
	GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 3, 0);
	EXPECT_TRUE (ms[1]->level_meter_button_press (&ev));
	Gtk::Menu* m = open_menu ();
	ASSERT_TRUE (m);
	// Eleven meter types at 0 to 10, the separator at 11, then three entries that apply the
	// strip's present type to more routes. Their text names that type, so it has to be set before
	// the menu is opened.
	std::vector<std::string> const want = { "Peak (+6dBFS)",
						"Peak (0dBFS)",
						"RMS + Peak",
						"IEC1/DIN",
						"IEC1/Nordic",
						"IEC2/BBC",
						"IEC2/EBU",
						"K20/RMS",
						"K14/RMS",
						"K12/RMS",
						"VU",
						"",
						"Change all in Group to VU",
						"Change all to VU",
						"Change same track-type to VU" };
	EXPECT_EQ (want, item_labels (m));
	Gtk::RadioMenuItem* vu = dynamic_cast<Gtk::RadioMenuItem*> (&m->items ()[10]);
	ASSERT_TRUE (vu);
	EXPECT_TRUE (vu->get_active ());
	// Making a radio item active sends the same signal as a click, so filling the menu must not be
	// taken for a choice.
	EXPECT_EQ (MeterVU, quiet->meter_type ()) << "building the menu set nothing";
	m->popdown ();

	// A positive selector picks one strip type, 0 takes all, and -1 goes by the group, here null.
	// That row expects all four routes because none of them is in a group at this point.
	struct Multi {
		char const* why;
		int selector;
		std::vector<bool> changed; // tone, quiet, bus, master
	} const multi[] = {
		{ "same kind as the tracks", 1, { true, true, false, false } },
		{ "the master alone", 4, { false, false, false, true } },
		{ "every route without a group", -1, { true, true, true, true } },
		{ "all", 0, { true, true, true, true } },
	};
	for (Multi const& mu : multi) {
		SCOPED_TRACE (mu.why);
		for (MeterStrip* s : ms) {
			// Every row starts from a type other than K14, so what an earlier row changed cannot
			// count for the next.
			s->route ()->set_meter_type (MeterPeak);
		}
		SorrelMeter::SetMeterTypeMulti (mu.selector, 0, MeterK14);
		for (size_t i = 0; i < ms.size (); ++i) {
			EXPECT_EQ (mu.changed[i] ? MeterK14 : MeterPeak, ms[i]->route ()->meter_type ()) << i;
		}
	}
	for (MeterStrip* s : ms) {
		s->route ()->set_meter_type (MeterPeak);
	}

	/* the name label's menu: five heights, the session's one active */
	session->config.set_meterbridge_label_height (2);
	ev = button_event (GDK_BUTTON_RELEASE, 3, 0);
	EXPECT_TRUE (ms[0]->name_label_button_release (&ev));
	m = open_menu ();
	ASSERT_TRUE (m);
	EXPECT_EQ ((std::vector<std::string> { "Variable height", "Short", "Tall", "Grande", "Venti" }),
		   item_labels (m));
	// The position in the menu equals the value of the setting: 2 is "Tall", and choosing entry 4
	// below stores 4.
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (&m->items ()[2])->get_active ());
	EXPECT_EQ (2u, session->config.get_meterbridge_label_height ());
	m->items ()[4].activate ();
	EXPECT_EQ (4u, session->config.get_meterbridge_label_height ());
	m->popdown ();
	session->config.set_meterbridge_label_height (0);
	ev = button_event (GDK_BUTTON_RELEASE, 1, 0);
	EXPECT_FALSE (ms[0]->name_label_button_release (&ev)) << "a left click goes on";
	// With the names hidden a right click is still taken, unlike the left click above.
	session->config.set_show_name_on_meterbridge (false);
	ev = button_event (GDK_BUTTON_RELEASE, 3, 0);
	EXPECT_TRUE (ms[0]->name_label_button_release (&ev));
	session->config.set_show_name_on_meterbridge (true);

	// Setting 0 follows the allocated height but stays between 52 and 148: 300 gives 52, 500 gives
	// 60, 2000 gives 148. Settings 1 to 4 are fixed at 52, 88, 106 and 148 whatever the
	// allocation, even 10.
	struct Height {
		unsigned int setting;
		int alloc, want;
	} const heights[] = { { 0, 500, 60 }, { 0, 300, 52 }, { 0, 2000, 148 }, { 1, 2000, 52 },
			      { 2, 10, 88 },  { 3, 10, 106 }, { 4, 10, 148 } };
	for (Height const& h : heights) {
		EXPECT_EQ (h.want, MeterStrip::name_height (h.setting, h.alloc)) << h.setting << " " << h.alloc;
	}

	/* tick bars never stack their prefix */
	ms[0]->set_tick_bar (3);
	// The second call finds names that already begin with "Bar"; adding it again would give
	// "BarBar...", a style that does not exist. Likewise, taking it off twice with 0 must not cut
	// into the rest of the name.
	ms[0]->set_tick_bar (3);
	EXPECT_EQ ("BarMyAudioTrackMetricsLeft", ms[0]->left_ticks_area.get_name ());
	ms[0]->set_tick_bar (0);
	ms[0]->set_tick_bar (0);
	EXPECT_EQ ("MyAudioTrackMetricsLeft", ms[0]->left_ticks_area.get_name ());
	EXPECT_EQ ("MyAudioBusMetricsRight", ms[2]->right_ticks_area.get_name ());
	EXPECT_EQ (std::string ("mtrs ") + tone->id ().to_s (), ms[0]->state_id ());

	for (MeterStrip* s : ms) {
		delete s;
	}
}

TEST_F (MeterWidgetTest, AStripsNumberAndButtonsShowTheRoutesColourNumberAndLetters)
{
	window.reset (new Gtk::Window);
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox);
	window->add (*box);
	MeterStrip* ts = new MeterStrip (session, tone);
	MeterStrip* ms = new MeterStrip (session, master);
	box->pack_start (*ts, false, false);
	box->pack_start (*ms, false, false);
	window->show_all ();
	ASSERT_TRUE (until ([&] { return window->get_mapped (); }));

	struct Letter {
		SorrelWidgets::SorrelButton* b;
		char const* text;
	} const letters[] = {
		{ ts->mute_button, "M" },
		{ ts->solo_button, "S" },
		{ ts->monitor_input_button, "I" },
		{ ts->monitor_disk_button, "D" },
	};
	for (Letter const& l : letters) {
		EXPECT_EQ (l.text, l.b->get_text ());
	}
	/* a listening solo names where it listens */
	Config->set_solo_control_is_listen_control (true);
	Config->set_listen_position (AfterFaderListen);
	ts->set_button_names ();
	EXPECT_EQ ("A", ts->solo_button->get_text ());
	Config->set_listen_position (PreFaderListen);
	ts->set_button_names ();
	EXPECT_EQ ("P", ts->solo_button->get_text ());
	Config->set_solo_control_is_listen_control (false);
	Config->set_listen_position (AfterFaderListen);
	ts->set_button_names ();
	EXPECT_EQ ("S", ts->solo_button->get_text ());

	/* the number is drawn on the route's colour whether lit or not */
	tone->presentation_info ().set_color (0x336699ff);
	// The case sends the change signal itself after writing the colour; the strip picks the new
	// colour up from there.
	tone->PresentationInfoChanged ();
	uint32_t rgba = 0;
	EXPECT_TRUE (until ([&] {
		// GDK colours have 16 bits a channel, so the upper byte is compared with the 8-bit value
		// that was set: 0x3333 >> 8 is 0x33. The lambda leaves the converted colour in rgba for
		// the checks after it.
		Gdk::Color const c = ts->color ();
		rgba = SORREL_UI_UTILS::gdk_color_to_rgba (c);
		return c.get_red () >> 8 == 0x33 && c.get_blue () >> 8 == 0x99 &&
		       ts->number_label.active_color () == rgba;
	})) << std::hex
	    << ts->number_label.active_color ();
	bool fixed = false;
	EXPECT_EQ (rgba, ts->number_label.inactive_color (&fixed));
	EXPECT_TRUE (fixed);
	EXPECT_FALSE (ts->number_label.get_active ()) << "the colour does not light the label";

	/* the track number shows only while the session numbers its tracks */
	session->config.set_track_name_number (true);
	EXPECT_TRUE (until ([&] { return ts->number_label.get_visible (); }));
	EXPECT_EQ (std::to_string (tone->track_number ()), ts->number_label.get_text ());
	int w = 0, h = 0;
	ts->number_label.get_size_request (w, h);
	// The height grows with the interface scale: 20 at a scale of 1, 30 at 1.5, cut to a whole
	// number.
	EXPECT_EQ ((int) (20 * UIConfiguration::instance ().get_ui_scale ()), h) << "two digits at least";
	EXPECT_FALSE (ms->number_label.get_visible ()) << "the master bus has no number";
	session->config.set_track_name_number (false);
	EXPECT_TRUE (until ([&] { return !ts->number_label.get_visible (); }));

	delete ts;
	delete ms;
}

TEST_F (MeterWidgetTest, AStripsTickScalesFollowItsMetersChannelTypes)
{
	std::unique_ptr<MeterStrip> ts (new MeterStrip (session, tone));
	std::unique_ptr<MeterStrip> bs (new MeterStrip (session, bus));
	int metric = 0, config = 0;
	// Declared after the two counters, so it is destroyed before them and no handler can write to
	// a counter that is gone.
	Kiln::ScopedConnectionList c;
	// Both signals belong to the class, not to one strip, and the handlers run inside the
	// emission. The counters can therefore be read as soon as the call returns.
	MeterStrip::MetricChanged.connect_same_thread (c, [&] { ++metric; });
	MeterStrip::ConfigurationChanged.connect_same_thread (c, [&] { ++config; });
	ChanCount both (DataType::AUDIO, 2);
	both.set_midi (1);

	// The order of the rows is part of the test, because the signal depends on whether MIDI came
	// or went since the row before. From 1 audio to 2 audio and 1 MIDI the metrics change; from
	// there to MIDI alone MIDI is still present, so just the configuration does. An empty count is
	// treated as audio and MIDI together. A bus does not count MIDI at all.
	struct Step {
		char const* why;
		MeterStrip* s;
		ChanCount count;
		char const* left;
		char const* right;
		bool midi;
		bool metric_changed;
	} const steps[] = {
		{ "two audio channels", ts.get (), ChanCount (DataType::AUDIO, 2), "MyAudioTrackMetricsLeft",
		  "MyAudioTrackMetricsRight", false, false },
		{ "one fewer: only the configuration", ts.get (), ChanCount (DataType::AUDIO, 1),
		  "MyAudioTrackMetricsLeft", "MyAudioTrackMetricsRight", false, false },
		{ "MIDI joins: the metrics", ts.get (), both, "AudioMidiTrackMetricsLeft", "AudioMidiTrackMetricsRight",
		  true, true },
		{ "MIDI alone", ts.get (), ChanCount (DataType::MIDI, 1), "MidiTrackMetricsLeft",
		  "MidiTrackMetricsRight", true, false },
		{ "nothing counts as both", ts.get (), ChanCount (), "AudioMidiTrackMetricsLeft",
		  "AudioMidiTrackMetricsRight", true, false },
		{ "MIDI goes: the metrics", ts.get (), ChanCount (DataType::AUDIO, 2), "MyAudioTrackMetricsLeft",
		  "MyAudioTrackMetricsRight", false, true },
		{ "a bus keeps its audio scales", bs.get (), both, "MyAudioBusMetricsLeft", "MyAudioBusMetricsRight",
		  false, false },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.why);
		metric = config = 0;
		st.s->meter_configuration_changed (st.count);
		EXPECT_EQ (st.left, st.s->left_ticks_area.get_name ());
		EXPECT_EQ (st.right, st.s->right_ticks_area.get_name ());
		EXPECT_EQ (st.midi, st.s->has_midi ());
		// Exactly one of the two signals goes out for each call, never both.
		EXPECT_EQ (st.metric_changed ? 1 : 0, metric);
		EXPECT_EQ (st.metric_changed ? 0 : 1, config);
	}

	/* the bridge's bars survive a new channel configuration */
	ts->set_tick_bar (1);
	// Only the left bar was set, so the new name gets the prefix on the left and not on the right.
	// The bar is kept apart from the name and applied again when the channel types change.
	ts->meter_configuration_changed (ChanCount (DataType::MIDI, 1));
	EXPECT_EQ ("BarMidiTrackMetricsLeft", ts->left_ticks_area.get_name ());
	EXPECT_EQ ("MidiTrackMetricsRight", ts->right_ticks_area.get_name ());
	ts->meter_configuration_changed (tone->peak_meter ()->input_streams ());
}

TEST_F (MeterWidgetTest, AMixerStripsFaderDragIsOneUndoStep)
{
	window.reset (new Gtk::Window);
	window->move (20, 20);
	MixerStrip* s = new MixerStrip (*Mixer_UI::instance (), session, quiet, true);
	s->set_width_enum (Wide, Mixer_UI::instance ());
	window->add (*s);
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();
	boost::shared_ptr<AutomationControl> c = quiet->gain_control ();
	// Taken just before the drag; the history is shared by all cases, so only the difference means
	// anything.
	uint32_t const depth = session->undo ().undo_depth ();
	/* the fader on screen is the fader section's */
	ASSERT_TRUE (drag (*s->fader_section ()->fader_section ()->fader, 0, 40));
	EXPECT_LT (c->get_value (), 0.9);
	EXPECT_EQ (depth + 1, session->undo ().undo_depth ());
	session->undo ().undo (1);
	EXPECT_NEAR (c->get_value (), 1.0, 1e-6);
	// The strip is not managed: it is taken out of the window first and then deleted here.
	window->remove ();
	delete s;
}

TEST_F (MeterWidgetTest, TheLedAsksForItsDiameter)
{
	// The three rows fit 5 + 2 * d: 3 gives 11, 0 gives 5, and -2.5 gives 0, which means no fixed
	// size.
	struct Case {
		float d;
		int want; // requested size, -1 none of its own
	};
	const Case cases[] = { { 3, 11 }, { 0, 5 }, { -2.5f, -1 } };
	for (auto const& c : cases) {
		LED led;
		led.set_diameter (c.d);
		Gtk::Requisition r = led.size_request ();
		if (c.want > 0) {
			EXPECT_EQ (r.width, c.want) << c.d;
			EXPECT_EQ (r.height, c.want) << c.d;
		} else {
			EXPECT_EQ (led.diameter (), 0.f);
			// With no diameter the lamp asks for next to nothing and takes its size from the space
			// it is given.
			EXPECT_LE (r.width, 1) << "flexible";
		}
	}
}

/* Without a diameter of its own the lamp fills the smaller side, centred;
 * the disc is bright only when explicitly active, the gloss whenever the
 * lamp is active at all. */
TEST_F (MeterWidgetTest, TheLampIsCentredAndLitByItsActiveState)
{
	LED led;
	Gtk::Allocation a (0, 0, 20, 14);
	// The size is handed over directly, so the lamp can be drawn into an image without any window.
	// The unequal sides show that the smaller one counts.
	led.size_allocate (a);
	auto draw = [&] (int state) {
		// 0 is off, 1 explicitly active and 2 implicitly active.
		led.set_active_state (state);
		// A new image is fully transparent, so an alpha of 0 later means the lamp painted nothing
		// there.
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 20, 14);
		led.render (Cairo::Context::create (img), nullptr);
		// Cairo may hold back drawing; the bytes may be read directly only after a flush.
		img->flush ();
		return img;
	};
	auto px = [] (Cairo::RefPtr<Cairo::ImageSurface> const& img, int x, int y) {
		// Rows are a stride apart in bytes and each pixel has 4. ARGB32 is a whole 32-bit number
		// in the machine's order, so it is read as one and taken apart by shifts.
		return *(uint32_t const*) (img->get_data () + y * img->get_stride () + 4 * x);
	};
	auto alpha = [] (uint32_t p) { return p >> 24; };
	auto red = [] (uint32_t p) { return (p >> 16) & 0xff; };
	auto green = [] (uint32_t p) { return (p >> 8) & 0xff; };

	Cairo::RefPtr<Cairo::ImageSurface> const off = draw (0), on = draw (1), implied = draw (2);
	EXPECT_EQ (14.f, led.diameter ());
	for (auto const& img : { off, on, implied }) {
		/* a circle of radius 7 around (10, 7): columns 3 to 16 */
		EXPECT_EQ (0u, alpha (px (img, 2, 7)));
		EXPECT_EQ (0u, alpha (px (img, 17, 7)));
		// The samples lie one column inside the circle's edges at 3 and 16, so smoothing at the
		// rim plays no part.
		EXPECT_GT (alpha (px (img, 4, 7)), 0u);
		EXPECT_GT (alpha (px (img, 15, 7)), 0u);
	}
	/* (10, 10) lies on the disc outside the gloss, (10, 7) under the gloss */
	EXPECT_EQ (px (off, 10, 10), px (implied, 10, 10));
	EXPECT_GT (green (px (on, 10, 10)), green (px (off, 10, 10)));
	// Red tells the gloss apart from the disc: it rises in both active states and is equal in
	// them, although only one of them has the bright disc beneath.
	EXPECT_GT (red (px (implied, 10, 7)), red (px (off, 10, 7)));
	EXPECT_EQ (red (px (implied, 10, 7)), red (px (on, 10, 7)));
}
