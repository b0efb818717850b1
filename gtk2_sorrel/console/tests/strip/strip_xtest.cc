/* The console widgets on a playing session (dummy back end): a knob
 * dragged with the real pointer turns the processor's port, a double click
 * puts it back, the export follows, and the gain-reduction lamps light
 * while a loud tone plays. */
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>
#include <sndfile.h>

#include "app/bundle_env.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/sorrel.h"
#include "sorrel/vca_manager.h"

#include "console/tests/strip/test_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/dummy_session.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/render_level.h"
#include "tests/ui_fixture.h"
#include "tests/wav_file.h"

namespace {

// The lengths in this suite are counted at this rate: the tone is written rate * 4 = 192000
// samples long, and playing() goes back to the start past rate * 3 = 144000. They are four and
// three seconds as long as the session runs at the same rate.
int const rate = 48000;

} // namespace

// The session, its two tracks and its mix busses are made once and shared by the whole suite,
// while the strip, its canvas and its window are new for each test. What a test leaves in a
// control, a bus name or the configuration is therefore what the next one finds, which is why the
// tests end by putting values back.
class StripTest : public DummySessionTest<UITest>
{
protected:
	// Builds what the tests share: a stereo track with the tone at its start, a second track with
	// no region on it, and two mix busses. The session has to run before the tone can be imported,
	// since the source, the region and the tracks all belong to it.
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		ASSERT_NO_FATAL_FAILURE (start_session ("strip", played_session ()));
		load_custom_fonts ();
		UIConfiguration::instance ().load_state ();

		write_tone (root + "/tone.wav", 0.9, rate * 4);
		auto srcs = session->media ().import_audio_file (root + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto region = SORREL::AudioRegion::create (*session, sl, "tone");
		auto tl = session->routes ().new_audio_track (2, 2, nullptr, 1, "Vocal");
		ASSERT_EQ (tl.size (), 1u);
		track = tl.front ();
		track->playlist ()->add_region (region, 0);
		other = session->routes ().new_audio_track (2, 2, nullptr, 1, "Guitar").front ();
		auto busses = session->routes ().new_audio_route (2, 2, nullptr, 2, "Marten");
		ASSERT_EQ (busses.size (), 2u);
		// Later tests take bus 1 and use it without a check of their own, so its presence is
		// settled here.
		ASSERT_TRUE (session->routes ().get_marten (1));
		// The EQ has to be in the signal path for the knob test to hear its gain in the export.
		// NoGroup keeps the change to this one control.
		track->eq_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
		/* the compressor stays out until the lamp test turns it in */
		track->comp_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	}

	static void TearDownTestSuite ()
	{
		// These static pointers share ownership of the tracks. Without the resets the tracks would
		// live on past end_session() until the program's statics are destroyed.
		track.reset ();
		other.reset ();
		end_session ();
	}

	// Binds a fresh strip and canvas to the first track, whatever route the test before had bound.
	void SetUp () override
	{
		strip.reset (new MixerStrip (*Mixer_UI::instance (), session, false));
		// The canvas gets the bare pointer while the unique_ptr keeps the strip, so the strip must
		// outlive the canvas; TearDown keeps to that order.
		canvas = new TestStripCanvas (strip.get ());
		window.reset (new Gtk::Window);
		window->set_title ("Console strip");
		window->move (40, 40);
		window->add (*Gtk::manage (canvas));
		canvas->set_route (track, false);
		strip->set_route (track);
		// The strip writes its readouts to the slate drawn on the canvas, and the tests read them
		// there as slate->text.
		strip->set_slate (canvas->strip ()->slate);
		window->show_all ();
		// The X server maps a window some time after show_all() returns. Before that there is no
		// place on the screen to send the pointer to and there are no pixels to grab.
		ASSERT_TRUE (until ([&] { return canvas->get_window () && canvas->get_window ()->is_viewable (); }));
		settle ();
	}

	// The window goes first because it takes the managed canvas with it, and the canvas still
	// holds a pointer to the strip.
	void TearDown () override
	{
		window.reset ();
		strip.reset ();
	}

	/* waits until cond holds while the tone plays; it lasts four seconds,
	 * so it is played from its start again however long a loaded machine
	 * takes */
	template <class F>
	static bool playing (F cond)
	{
		return until ([&] {
			// At 144000 of 192000 samples there is still a second of tone left, so the jump back
			// comes before the silence after its end. The condition is tested in the same pass,
			// and a condition that does not come true ends with the result of until().
			if (session->transport ().transport_sample () > rate * 3) {
				session->transport ().request_locate (0);
			}
			return cond ();
		});
	}

	/* the port's value as the processor's instance reads it */
	static float port_value (std::string const& label, std::string const& port)
	{
		// Goes past the control to the plugin's first instance and looks the port up by its name.
		// The control may hold a new value before the port does, so callers poll this with
		// until(). Neither lookup is checked: the label must name a processor of the track and the
		// port one of its ports.
		auto pi = track->strip_processor (label);
		auto p = pi->plugin (0);
		return p->control ((uint32_t) p->port_by_name (port));
	}

	// Static because SetUpTestSuite() fills them before there is a fixture object.
	static boost::shared_ptr<SORREL::AudioTrack> track;
	static boost::shared_ptr<SORREL::AudioTrack> other;
	std::unique_ptr<MixerStrip> strip;
	std::unique_ptr<Gtk::Window> window;
	// Owned by the window through Gtk::manage, so it is valid from SetUp() until the window is
	// reset and must not be deleted by hand.
	TestStripCanvas* canvas = 0;
};

boost::shared_ptr<SORREL::AudioTrack> StripTest::track;
boost::shared_ptr<SORREL::AudioTrack> StripTest::other;

namespace {

/* a drag of a widget with the given modifiers, as the canvas hands the
 * events over: press, one motion by dy pixels (up is negative), release */
void
drag (SorrelCanvas::Item* w, double dy, guint state = 0)
{
	// The zeroed event leaves fields such as the time and the x position at 0. It goes straight to
	// the item, so the real pointer may be anywhere and no window has to be found under it.
	GdkEventButton b = {};
	b.type = GDK_BUTTON_PRESS;
	b.button = 1;
	b.y = 100;
	b.state = state;
	w->Event ((GdkEvent*) &b);
	GdkEventMotion m = {};
	m.type = GDK_MOTION_NOTIFY;
	// A dy of -40 puts the motion at y 60, which the widgets take as 40 pixels up.
	m.y = 100 + dy;
	m.state = state;
	w->Event ((GdkEvent*) &m);
	b.type = GDK_BUTTON_RELEASE;
	// The release happens where the motion ended, so it adds no travel of its own.
	b.y = m.y;
	w->Event ((GdkEvent*) &b);
	pump_events ();
}

/* a press and release on a widget, with modifiers, as the canvas hands
 * them over */
void
click (SorrelCanvas::Item* w, guint state)
{
	// No motion comes between press and release, so a widget that can also be dragged sees a plain
	// click.
	GdkEventButton b = {};
	b.type = GDK_BUTTON_PRESS;
	b.button = 1;
	b.state = state;
	w->Event ((GdkEvent*) &b);
	b.type = GDK_BUTTON_RELEASE;
	w->Event ((GdkEvent*) &b);
	pump_events ();
}

// Returns what the item's handler answers: true when it consumed the scroll, false when it let it
// pass. Tests use this to tell a widget that ignores a direction from one that takes it and
// changes nothing.
bool
scroll (SorrelCanvas::Item* w, GdkScrollDirection d)
{
	GdkEventScroll e = {};
	e.type = GDK_SCROLL;
	e.direction = d;
	bool const r = w->Event ((GdkEvent*) &e);
	pump_events ();
	return r;
}

} // namespace

TEST_F (StripTest, CanvasAsksForItsNaturalSizeTimesTheStripScale)
{
	GtkRequisition req {};
	canvas->size_request (req);
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	// The product is cut to whole pixels, and the expectation has to cut in the same way: at a
	// scale of 1.1 the width 104 gives 114.4, so 114 is asked for.
	EXPECT_EQ (req.width, (int) (104 * s));
	EXPECT_EQ (req.height, (int) (canvas->natural_height () * s));
	EXPECT_EQ (canvas->strip ()->rect ().width (), canvas->get_allocation ().get_width ());
}

// Follows one drag through the whole chain: pointer, control, plugin port, knob position, slate
// and exported level. A double click then has to undo all of it, down to the level measured at the
// start.
TEST_F (StripTest, DraggingTheEqGainKnobTurnsThePortAndTheExportFollows)
{
	boost::shared_ptr<SORREL::AutomationControl> c = track->eq_gain_control (1);
	ASSERT_TRUE (c);
	// From the normal value the knob stands at the middle of its travel, 0.5, and the first
	// measure is taken with no boost or cut.
	c->set_value (c->normal (), Kiln::Controllable::NoGroup);
	render_rms (*session); // the processors settle on their settings
	double const before = render_rms (*session);
	session->transport ().request_transport_speed (1.0);

	int x, y;
	// The centre is in screen coordinates, as the pointer tool needs. Subtracting from y moves the
	// pointer up, which raises the value.
	ASSERT_TRUE (centre_of (*canvas->strip ()->gain[1], x, y));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y - 40) }));
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle ();

	/* 40 pixels up at 0.0025 of the travel per pixel: a tenth of the travel */
	double const want = c->interface_to_internal (c->internal_to_interface (c->normal ()) + 0.1);
	EXPECT_NEAR (c->get_value (), want, 1e-6);
	// The port gets its value from the running engine, later than the control does, so it is
	// polled while the control was read directly.
	EXPECT_TRUE (until ([&] { return fabs (port_value ("plugin_channel_eq", "Lo Mid Gain") - want) < 1e-6; }))
		<< port_value ("plugin_channel_eq", "Lo Mid Gain");
	// Half of the travel plus 40 * 0.0025 is 0.5 + 0.1 = 0.6.
	EXPECT_NEAR (canvas->strip ()->gain[1]->position, 0.6f, 1e-6) << "the knob followed its control";
	EXPECT_EQ (canvas->strip ()->slate->text, "2.0 @ 1.40k") << "the readout stands on the slate";
	EXPECT_FALSE (c->touching ()) << "the release ended the touch";

	session->transport ().request_stop ();
	/* measured as before: from a stopped transport, not from a tone cut off mid-way */
	ASSERT_TRUE (until ([&] { return !session->transport ().transport_rolling (); }));
	double const after = render_rms (*session);
	/* a 1 kHz tone below the lower mid band's centre, raised */
	EXPECT_GT (20 * log10 (after / before), 0.2) << before << " -> " << after;
	// The bounds are in decibels: a level going from 0.5 to 0.6 would be 20 * log10 (1.2), about
	// 1.6 dB. The tone lies beside the band's centre and gets only part of the boost, so a range
	// is checked and not one value.
	EXPECT_LT (20 * log10 (after / before), 3.0) << before << " -> " << after;

	/* a double click puts it back */
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	// The drag left the pointer 40 pixels above the centre, hence the move back just before. The
	// 50 ms between the two clicks is short enough for them to count as one double click.
	ASSERT_TRUE (xdo ({ "click", "--repeat", "2", "--delay", "50", "1" }));
	settle ();
	EXPECT_DOUBLE_EQ (c->get_value (), c->normal ());
	EXPECT_TRUE (
		until ([&] { return fabs (port_value ("plugin_channel_eq", "Lo Mid Gain") - c->normal ()) < 1e-6; }));
	render_rms (*session); // settle again, as before the first measure
	// The allowed difference is a thousandth of the first level, so the check does not depend on
	// how loud the tone is.
	EXPECT_NEAR (render_rms (*session), before, before * 1e-3);
}

// Values set from outside the strip, as playback of automation would do, have to reach the widgets
// through the control's change signal with no gesture on the strip.
TEST_F (StripTest, AutomationChangesMoveTheKnobAndTheFader)
{
	boost::shared_ptr<SORREL::AutomationControl> c = track->eq_freq_control (2);
	c->set_value (0.8, Kiln::Controllable::NoGroup);
	track->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	// The knob keeps its position as a float. The control's double is cast the same way, since a
	// comparison for equality would otherwise fail on the lost digits.
	EXPECT_TRUE (until ([&] { return canvas->strip ()->freq[2]->position == (float) c->get_interface (); }));
	EXPECT_TRUE (until (
		[&] { return canvas->strip ()->fader->position == (float) track->gain_control ()->get_interface (); }));
	c->set_value (c->normal (), Kiln::Controllable::NoGroup);
	track->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
}

// Works in a fixed order: lamps dark, meters checked on the bare tone, then the compressor put in.
// It begins with the compressor out, as the suite's set-up leaves it.
TEST_F (StripTest, TheGainReductionLampsLightWhileALoudToneCompresses)
{
	TestStrip* s = canvas->strip ();
	for (MartenReduxDot* d : s->redux) {
		EXPECT_FALSE (d->lit) << "no reduction while the compressor is out";
	}
	session->transport ().request_locate (0);
	session->transport ().request_transport_speed (1.0);

	/* the master's meters follow the tone it gets: loud, and the same on
	 * both sides. Measured before the compressor goes in: at its lowest
	 * threshold it takes the tone down by some 30 dB, loud only for the
	 * moment of its attack after each return to the start. */
	EXPECT_TRUE (playing ([&] { return s->loudness->needle > 0.3f; }))
		<< s->loudness->needle << ", k14 "
		<< session->routes ().master_out ()->loudness_meter_control ()->get_value ();
	EXPECT_TRUE (playing ([&] { return s->phase->low_position > 0.9f && s->phase->high_position > 0.9f; }))
		<< s->phase->low_position << " " << s->phase->high_position;

	track->comp_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	track->comp_mode_control ()->set_value (1, Kiln::Controllable::NoGroup);
	// The lowest threshold puts the tone as far above it as the control allows, so there is enough
	// reduction to light the fourth lamp as well as the first.
	track->comp_threshold_control ()->set_value (track->comp_threshold_control ()->lower (),
						     Kiln::Controllable::NoGroup);
	EXPECT_TRUE (playing ([&] { return s->redux[0]->lit && s->redux[3]->lit; }))
		<< "redux " << track->comp_redux_control ()->get_value ();

	/* a picture of the whole strip while it works */
	s->bar->meter (-9, -7, -3, -2, true, true);
	settle (10);
	std::string const png = root + "/strip.png";
	int ox, oy;
	window->get_window ()->get_origin (ox, oy);
	Glib::RefPtr<Gdk::Pixbuf> shot =
		Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (window->get_window ()), 0, 0,
				     window->get_allocation ().get_width (), window->get_allocation ().get_height ());
	ASSERT_TRUE (shot);
	shot->save (png, "png");
	// With MZ_STRIP_SHOT set to a file name, a second copy of the picture is saved there; the
	// first goes under the session's root.
	if (char const* keep = getenv ("MZ_STRIP_SHOT")) {
		shot->save (keep, "png");
	}

	session->transport ().request_stop ();
	track->comp_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	track->comp_threshold_control ()->set_value (track->comp_threshold_control ()->normal (),
						     Kiln::Controllable::NoGroup);
	// The lamps follow the signal and not the switch alone, so they need a moment after the stop.
	// Waiting here also lets the next test start with dark lamps.
	EXPECT_TRUE (until ([&] { return !s->redux[0]->lit; })) << "the lamps go out with the reduction";
}

// The first click is made with the real pointer and turns the switch on; the second is handed
// straight to the widget and turns it off again. Each time both the control and the value the LED
// shows have to agree.
TEST_F (StripTest, AClickTogglesAndTheLedFollowsTheControl)
{
	TestStrip* s = canvas->strip ();
	boost::shared_ptr<SORREL::AutomationControl> c = track->comp_enable_control ();
	c->set_value (0, Kiln::Controllable::NoGroup);
	pump_events ();
	int x, y;
	ASSERT_TRUE (centre_of (*s->comp_in, x, y));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	ASSERT_TRUE (xdo ({ "click", "1" }));
	settle ();
	EXPECT_EQ (c->get_value (), 1.0);
	EXPECT_EQ (s->comp_in->shown_value, 1.f);
	EXPECT_FALSE (s->comp_in->pressed ());
	/* scrolling changes nothing; up and down are consumed, sideways not */
	EXPECT_TRUE (scroll (s->comp_in, GDK_SCROLL_UP));
	EXPECT_FALSE (scroll (s->comp_in, GDK_SCROLL_LEFT));
	EXPECT_EQ (c->get_value (), 1.0);
	click (s->comp_in, 0);
	EXPECT_EQ (c->get_value (), 0.0);
	EXPECT_EQ (s->comp_in->shown_value, 0.f);
}

TEST_F (StripTest, BusAssignGestures)
{
	TestStrip* s = canvas->strip ();
	guint const primary = Guikit::Keyboard::PrimaryModifier, tertiary = Guikit::Keyboard::TertiaryModifier;
	// Both tracks start on the master and on bus 0 but not on bus 1, so every gesture below has
	// something to turn on and something to turn off.
	for (auto const& t : { track, other }) {
		t->master_assign_control ()->set_value (1, Kiln::Controllable::NoGroup);
		t->send_enable_control (0)->set_value (1, Kiln::Controllable::NoGroup);
		t->send_enable_control (1)->set_value (0, Kiln::Controllable::NoGroup);
	}
	/* a plain click on the label toggles the send as the switch does */
	click (s->bus_label[1], 0);
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 1.0);
	EXPECT_EQ (s->bus[1]->shown_value, 1.f) << "the switch beside it follows";
	click (s->bus[1], 0);
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 0.0);

	/* primary: this route to this bus alone */
	click (s->bus[1], primary);
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 1.0);
	EXPECT_EQ (track->send_enable_control (0)->get_value (), 0.0);
	EXPECT_EQ (track->master_assign_control ()->get_value (), 0.0);
	EXPECT_EQ (other->send_enable_control (0)->get_value (), 1.0) << "another track keeps its buses";

	/* primary and tertiary: every channel to this bus, not only this one */
	EXPECT_EQ (other->send_enable_control (1)->get_value (), 0.0);
	// The switch that is clicked decides for all tracks. This track's bus 1 is on and the other's
	// is off, so the new state is off for both. The next click finds this switch off and turns
	// both on, which a toggle of each track by itself could not show from unequal states.
	click (s->bus[1], primary | tertiary);
	EXPECT_EQ (other->send_enable_control (1)->get_value (), 0.0) << "the switch was on: all off";
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 0.0);
	click (s->bus[1], primary | tertiary);
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 1.0);
	EXPECT_EQ (other->send_enable_control (1)->get_value (), 1.0);

	/* the master toggle is bus 0 */
	click (s->master, primary);
	EXPECT_EQ (track->master_assign_control ()->get_value (), 1.0);
	// The same exclusive gesture as on bus 1, now the other way round: the master comes on and the
	// send that was on goes off.
	EXPECT_EQ (track->send_enable_control (1)->get_value (), 0.0);

	/* the label follows the mix bus's name, dimmed while it is a default one */
	boost::shared_ptr<SORREL::Route> b = session->routes ().get_marten (1);
	EXPECT_EQ (s->bus_label[1]->label, b->name ());
	// The bus keeps this name after the test, so other tests compare the label with b->name() and
	// not with a fixed text.
	EXPECT_TRUE (b->set_name ("Drums"));
	EXPECT_TRUE (until ([&] { return s->bus_label[1]->label == "Drums"; })) << s->bus_label[1]->label;
	// A given name is drawn at 0.8; one of the form the session hands out, such as "Marten 2",
	// gets 0.6 of that, 0.48.
	EXPECT_DOUBLE_EQ (Marten_BusLabel::label_alpha ("Drums"), 0.8);
	EXPECT_DOUBLE_EQ (Marten_BusLabel::label_alpha ("Marten 2"), 0.48);
}

/* the mix bus's change handlers act only on the property they follow */
TEST_F (StripTest, BusToggleHandlersIgnoreOtherProperties)
{
	TestStrip* s = canvas->strip ();
	boost::shared_ptr<SORREL::Route> b = session->routes ().get_marten (1);
	ASSERT_TRUE (b);
	ASSERT_EQ (s->bus_label[1]->label, b->name ());
	uint32_t const old_colour = b->presentation_info ().color ();
	b->presentation_info ().set_color (0x20c040ff);
	Marten_BusToggle* t = s->bus[1];
	// Half brightness stands for an untouched LED. It equals no channel of the new colour, which
	// come to about 0.13, 0.75 and 0.25, so any handler that does write shows at once.
	t->led_color[0] = t->led_color[1] = t->led_color[2] = 0.5;

	t->route_gui_changed (Kiln::PropertyChange (SORREL::Properties::order));
	EXPECT_DOUBLE_EQ (t->led_color[0], 0.5) << "an order change leaves the LED";
	t->route_gui_changed (Kiln::PropertyChange (SORREL::Properties::color));
	// The colour is packed as red, green, blue, alpha from the top byte down, so 0x20c040ff gives
	// 0x20 / 255 for red.
	EXPECT_NEAR (t->led_color[0], 0x20 / 255.0, 1e-6);
	EXPECT_NEAR (t->led_color[1], 0xc0 / 255.0, 1e-6);
	EXPECT_NEAR (t->led_color[2], 0x40 / 255.0, 1e-6);

	// A text the bus does not have: if it is still there after the call, the handler did not read
	// the name.
	s->bus_label[1]->label = "stale";
	s->bus_label[1]->property_changed (Kiln::PropertyChange (SORREL::Properties::color));
	EXPECT_EQ (s->bus_label[1]->label, "stale") << "a colour change leaves the name";
	s->bus_label[1]->property_changed (Kiln::PropertyChange (SORREL::Properties::name));
	EXPECT_EQ (s->bus_label[1]->label, b->name ());

	// The handler is called by hand once more so that the LED takes the old colour back along with
	// the bus.
	b->presentation_info ().set_color (old_colour);
	t->route_gui_changed (Kiln::PropertyChange (SORREL::Properties::color));
}

// Binding a null control must leave a widget that still draws and takes events. It prints a line,
// shows its first mode and consumes a scroll without touching the control it had before.
TEST_F (StripTest, AModeSelectorWithoutControlSaysSoOnStandardOutput)
{
	TestStrip* s = canvas->strip ();
	double const before = track->comp_mode_control ()->get_value ();
	// Each capture has to be ended by GetCapturedStdout() before the next one starts, as
	// googletest allows one at a time.
	testing::internal::CaptureStdout ();
	s->mode->set_route (track, boost::shared_ptr<SORREL::AutomationControl> ());
	std::string const out = testing::internal::GetCapturedStdout ();
	EXPECT_NE (out.find ("NO auto ctrl\n"), std::string::npos) << out;
	EXPECT_STREQ (s->mode->mode_name (), "Leveler") << "unbound, it shows the first mode";
	EXPECT_TRUE (scroll (s->mode, GDK_SCROLL_UP));
	EXPECT_EQ (track->comp_mode_control ()->get_value (), before) << "and scrolling reaches no control";
	s->mode->set_route (track, track->comp_mode_control ());

	/* a knob bound without a control says the same */
	MartenKnob* k = s->gain[0];
	// Holds on to the control while the knob is bound to none, so that the same one can be given
	// back at the end.
	boost::shared_ptr<SORREL::AutomationControl> const kept = k->control ();
	testing::internal::CaptureStdout ();
	k->set_controllable (track, boost::shared_ptr<SORREL::AutomationControl> ());
	std::string const kout = testing::internal::GetCapturedStdout ();
	EXPECT_NE (kout.find ("NO auto ctrl\n"), std::string::npos) << kout;
	k->set_controllable (track, kept);
}

// Each case changes one cause and states what both buttons show. The track is tied to a VCA and a
// bus first, so that a mute or solo can reach it from the user, from another track, from the bus
// it feeds or from its VCA.
TEST_F (StripTest, MuteAndSoloButtonsShowWhyTheRouteIsMutedOrSoloed)
{
	TestStrip* s = canvas->strip ();
	boost::shared_ptr<SORREL::Route> bus = session->routes ().get_marten (0);
	boost::shared_ptr<SORREL::VCA> vca = session->vca_manager ().create_vca (1).front ();
	track->vca_assign (vca);
	track->send_enable_control (0)->set_value (1, Kiln::Controllable::NoGroup);
	// Only the first track feeds the bus, so soloing the bus concerns this track alone and cannot
	// come by way of the other one.
	other->send_enable_control (0)->set_value (0, Kiln::Controllable::NoGroup);
	bool const show_solo_mutes = SORREL::Config->get_show_solo_mutes ();
	// Clears every control and both settings that a case may change, so that no case depends on
	// the ones before it. It runs before each case and once after the last.
	auto off = [&] {
		track->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
		// The list in braces needs one element type, and the track's pointer is to a class derived
		// from Route, hence the cast.
		for (boost::shared_ptr<SORREL::Route> const& r : { (boost::shared_ptr<SORREL::Route>) track, bus }) {
			r->solo_control ()->set_value (0, Kiln::Controllable::NoGroup);
		}
		other->solo_control ()->set_value (0, Kiln::Controllable::NoGroup);
		vca->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
		vca->solo_control ()->set_value (0, Kiln::Controllable::NoGroup);
		SORREL::Config->set_show_solo_mutes (true);
		SORREL::Config->set_solo_control_is_listen_control (false);
	};
	struct Case {
		char const* what;
		std::function<void ()> make;
		int mute, solo; // 0 off, 1 implicit, 2 explicit
	};
	Case const cases[] = {
		{ "nothing", [] {}, 0, 0 },
		{ "muted by the user", [&] { track->mute_control ()->set_value (1, Kiln::Controllable::NoGroup); }, 2,
		  0 },
		{ "soloed by the user", [&] { track->solo_control ()->set_value (1, Kiln::Controllable::NoGroup); }, 0,
		  2 },
		{ "another track soloed", [&] { other->solo_control ()->set_value (1, Kiln::Controllable::NoGroup); },
		  1, 0 },
		{ "another track soloed, solo-mutes not shown",
		  [&] {
			  // The track is silenced by the other one's solo just as in the case before. Only the
			  // setting differs, and it takes the mute button from 1 to 0.
			  SORREL::Config->set_show_solo_mutes (false);
			  other->solo_control ()->set_value (1, Kiln::Controllable::NoGroup);
		  },
		  0, 0 },
		{ "another track soloed, solo is listen",
		  [&] {
			  SORREL::Config->set_solo_control_is_listen_control (true);
			  other->solo_control ()->set_value (1, Kiln::Controllable::NoGroup);
		  },
		  0, 0 },
		{ "the bus it feeds soloed", [&] { bus->solo_control ()->set_value (1, Kiln::Controllable::NoGroup); },
		  0, 1 },
		{ "its VCA muted", [&] { vca->mute_control ()->set_value (1, Kiln::Controllable::NoGroup); }, 1, 0 },
		{ "its VCA soloed", [&] { vca->solo_control ()->set_value (1, Kiln::Controllable::NoGroup); }, 0, 1 },
	};
	for (Case const& c : cases) {
		off ();
		c.make ();
		// The buttons learn of the change through the event loop, so their states are read only
		// after it has run.
		pump_events ();
		EXPECT_EQ (s->mute->active_state (), c.mute) << c.what;
		EXPECT_EQ (s->solo->active_state (), c.solo) << c.what;
	}
	off ();
	// This setting belongs to the whole program. off() has just forced it to true, so the value
	// found at the start is put back after it.
	SORREL::Config->set_show_solo_mutes (show_solo_mutes);
	track->vca_unassign (vca);
	session->vca_manager ().remove_vca (vca);
}

namespace {

/* the widget's own rectangle in the canvas window's pixels */
PixelBox
box_of (MartenWidget const* w)
{
	// Rounds outwards so that a pixel covered only in part still counts: an edge at 10.4 becomes
	// 10 and one at 20.2 becomes 21. The right and lower limits are not part of the box.
	SorrelCanvas::Rect const r = w->item_to_window (w->rect ());
	return { (int) floor (r.x0), (int) floor (r.y0), (int) ceil (r.x1), (int) ceil (r.y1) };
}

/* no pointer over the strip, so no tooltip window covers what is grabbed */
void
pointer_away ()
{
	/* a synced move waits for the pointer to move: never ask for the
	 * place it already is at */
	static int nudge = 0;
	// Static, so it alternates from call to call across tests: 1201 the first time, then 1200,
	// then 1201 again.
	nudge = 1 - nudge;
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (1200 + nudge), "1000" }));
	settle ();
}

} // namespace

// Compares the strip with and without each widget inside that widget's own box, which finds a
// control that is laid out and answers events but paints nothing.
TEST_F (StripTest, EveryControlIsDrawnOverItsBackground)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	/* the meters are drawn with something to show */
	s->bar->meter (-9, -7, -3, -2, true, true);
	track->comp_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	track->mute_control ()->set_value (1, Kiln::Controllable::NoGroup);
	pump_events ();
	int n = 0;
	for (MartenWidget* w : s->widgets ()) {
		ASSERT_TRUE (w->visible ()) << n;
		// Both pictures are taken afresh for each widget, right after one another, so little else
		// on the strip can change between them.
		Glib::RefPtr<Gdk::Pixbuf> const shown = grab_pixels (*canvas);
		w->hide ();
		Glib::RefPtr<Gdk::Pixbuf> const hidden = grab_pixels (*canvas);
		w->show ();
		PixelBox const b = box_of (w);
		EXPECT_GT (differing_pixels (shown, hidden, b), 0)
			<< "widget " << n << " (" << typeid (*w).name () << ") draws nothing over the background";
		// A bare background or one flat fill over it would have one or two colours, so more than
		// two means that something was really drawn.
		EXPECT_GT (colours_in (shown, b), 2u) << "widget " << n << " (" << typeid (*w).name () << ")";
		++n;
	}
	track->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
	track->comp_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
}

// Grabs each widget in two states and expects more than ten changed pixels in its box. A control
// that takes a value but does not redraw, or draws both states alike, fails here.
TEST_F (StripTest, EachControlsStatesDifferOnTheScreen)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	// Returns a function that sets the value later. The control is captured by value, so the
	// function keeps it alive after set() has returned.
	auto set = [] (boost::shared_ptr<SORREL::AutomationControl> c, double v) {
		return [c, v] { c->set_value (v, Kiln::Controllable::NoGroup); };
	};
	// As set(), but v is a place on the knob's travel from 0 to 1, so one pair of positions suits
	// controls with very different ranges.
	auto interface = [] (boost::shared_ptr<SORREL::AutomationControl> c, double v) {
		return [c, v] { c->set_value (c->interface_to_internal (v), Kiln::Controllable::NoGroup); };
	};
	std::string const name = track->name ();
	std::vector<std::pair<boost::shared_ptr<SORREL::AutomationControl>, double>> kept;
	typedef boost::shared_ptr<SORREL::AutomationControl> Control;
	for (Control const& c : std::vector<Control> {
		     track->mute_control (), track->solo_control (), track->gain_control (),
		     track->pan_azimuth_control (), track->eq_gain_control (0), track->eq_freq_control (1),
		     track->filter_freq_control (true), track->comp_threshold_control (), track->comp_makeup_control (),
		     track->comp_enable_control (), track->comp_mode_control (), track->master_assign_control (),
		     track->send_enable_control (0) }) {
		// The values are saved before any case runs, because each case ends in its first state,
		// which need not be what the control had.
		kept.emplace_back (c, c->get_value ());
	}
	struct Case {
		char const* what;
		MartenWidget* w;
		std::function<void ()> a, b;
	};
	// Each entry names a widget and its two states. The gain is a factor and not a level: -12 dB
	// is 10 to the power -0.6, about 0.25. The meter bar and the slate have no control and are
	// driven directly.
	Case const cases[] = {
		{ "mute", s->mute, set (track->mute_control (), 0), set (track->mute_control (), 1) },
		{ "solo", s->solo, set (track->solo_control (), 0), set (track->solo_control (), 1) },
		{ "fader at 0 and -12 dB", s->fader, set (track->gain_control (), 1.0),
		  set (track->gain_control (), pow (10.0, -12.0 / 20.0)) },
		{ "pan", s->pan, interface (track->pan_azimuth_control (), 0.5),
		  interface (track->pan_azimuth_control (), 0.1) },
		{ "eq gain knob", s->gain[0], interface (track->eq_gain_control (0), 0.5),
		  interface (track->eq_gain_control (0), 0.9) },
		{ "eq frequency knob", s->freq[1], interface (track->eq_freq_control (1), 0.2),
		  interface (track->eq_freq_control (1), 0.8) },
		{ "high-pass knob", s->hp, interface (track->filter_freq_control (true), 0.1),
		  interface (track->filter_freq_control (true), 0.7) },
		{ "threshold", s->thresh, interface (track->comp_threshold_control (), 0.2),
		  interface (track->comp_threshold_control (), 0.9) },
		{ "makeup knob", s->makeup, interface (track->comp_makeup_control (), 0.1),
		  interface (track->comp_makeup_control (), 0.8) },
		{ "compressor in", s->comp_in, set (track->comp_enable_control (), 0),
		  set (track->comp_enable_control (), 1) },
		{ "compressor mode", s->mode, set (track->comp_mode_control (), 0),
		  set (track->comp_mode_control (), 2) },
		{ "master assign", s->master, set (track->master_assign_control (), 1),
		  set (track->master_assign_control (), 0) },
		{ "bus toggle", s->bus[0], set (track->send_enable_control (0), 0),
		  set (track->send_enable_control (0), 1) },
		{ "meter bar", s->bar, [s] { s->bar->meter (-70, -70, -70, -70, true, false); },
		  [s] { s->bar->meter (-6, -6, -3, -3, true, false); } },
		{ "slate", s->slate, [] {},
		  [s] {
			  s->slate->text = "Another name";
			  s->slate->redraw ();
		  } },
	};
	for (Case const& c : cases) {
		c.a ();
		pump_events ();
		Glib::RefPtr<Gdk::Pixbuf> const a = grab_pixels (*canvas);
		c.b ();
		pump_events ();
		Glib::RefPtr<Gdk::Pixbuf> const b = grab_pixels (*canvas);
		// Back to the first state before the next widget's turn, so a changed neighbour does not
		// stay in the later pictures.
		c.a ();
		EXPECT_GT (differing_pixels (a, b, box_of (c.w)), 10) << c.what;
	}
	s->slate->text = name;
	for (auto const& k : kept) {
		k.first->set_value (k.second, Kiln::Controllable::NoGroup);
	}
	pump_events ();
}

TEST_F (StripTest, AScalesMinusSignIsDrawnAsABarNotADot)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	MartenKnob* k = s->gain[0];
	ASSERT_EQ ("-", k->scale_labels[0]) << "the cut end of the scale";
	/* the scales are painted once per layout, into the background */
	auto relayout = [&] {
		// Scaling the strip to the size it already has forces the layout, and with it the painting
		// of the scales, to be done again. Without it a changed label would not appear.
		s->scale_strip_to (s->rect ().width (), s->rect ().height ());
		return grab_pixels (*canvas);
	};
	Glib::RefPtr<Gdk::Pixbuf> const with = relayout ();
	k->scale_labels[0] = "";
	Glib::RefPtr<Gdk::Pixbuf> const without = relayout ();
	k->scale_labels[0] = "-";
	// Paints the restored label back into the background, which would otherwise go on showing the
	// scale without it.
	relayout ();

	/* the longest run of changed pixels along one row */
	PixelBox const all { 0, 0, with->get_width (), with->get_height () };
	int longest = 0;
	for (int y = all.y0; y < all.y1; ++y) {
		int run = 0;
		for (int x = all.x0; x < all.x1; ++x) {
			// Looks at one pixel at a time: a changed one lengthens the run and an unchanged one
			// sets it to 0. Changes at x 5 to 8 give a run of 4 and pass; a dot two pixels wide
			// gives 2 and fails.
			run = differing_pixels (with, without, { x, y, x + 1, y + 1 }) ? run + 1 : 0;
			longest = std::max (longest, run);
		}
	}
	EXPECT_GE (longest, 4) << "a minus sign as wide as a digit";
}

TEST_F (StripTest, TheNeedleAndTheLampsMoveOnTheScreenWhileATonePlays)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	session->transport ().request_stop ();
	// Meters fall back gradually after a stop. The quiet picture is only useful once the needle is
	// near its rest and the lamp is dark.
	ASSERT_TRUE (until ([&] { return s->loudness->needle < 0.05f && !s->redux[0]->lit; }));
	Glib::RefPtr<Gdk::Pixbuf> const quiet = grab_pixels (*canvas);
	session->transport ().request_locate (0);
	session->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (playing ([&] { return s->loudness->needle > 0.3f; }));
	Glib::RefPtr<Gdk::Pixbuf> const loud = grab_pixels (*canvas);
	EXPECT_GT (differing_pixels (quiet, loud, box_of (s->loudness)), 10) << "the loudness needle";

	track->comp_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	track->comp_threshold_control ()->set_value (track->comp_threshold_control ()->lower (),
						     Kiln::Controllable::NoGroup);
	ASSERT_TRUE (playing ([&] { return s->redux[0]->lit; }));
	Glib::RefPtr<Gdk::Pixbuf> const lit = grab_pixels (*canvas);
	// Compared with the quiet picture, which was taken with this lamp dark. Only the lamp's own
	// box counts, so the moving needle does not add to the number.
	EXPECT_GT (differing_pixels (quiet, lit, box_of (s->redux[0])), 5) << "a lit gain-reduction lamp";

	session->transport ().request_stop ();
	track->comp_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	track->comp_threshold_control ()->set_value (track->comp_threshold_control ()->normal (),
						     Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return !s->redux[0]->lit; }));
}

TEST_F (StripTest, AClickInARouteGroupAndInTouchMode)
{
	TestStrip* s = canvas->strip ();
	guint const tertiary = Guikit::Keyboard::TertiaryModifier;
	std::vector<Kiln::Controllable::GroupControlDisposition> seen;
	Kiln::ScopedConnection c;
	// Records how each change of the master switch was meant for the group. The connection is
	// declared after the vector and so is cut before the vector goes away.
	track->master_assign_control ()->Changed.connect_same_thread (
		c, [&] (bool, Kiln::Controllable::GroupControlDisposition d) { seen.push_back (d); });
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*session, "Drums");
	session->groups ().add_route_group (g);
	g->add (track);
	g->add (other);
	click (s->master, 0);
	click (s->master, tertiary);
	/* the compressor switch is no bus switch: never the group */
	s->comp_in->set_route (track, track->master_assign_control ());
	// The compressor switch is bound to the master's control for this one click, so the same
	// listener hears all three clicks and the three results can be compared.
	click (s->comp_in, 0);
	ASSERT_EQ (seen.size (), 3u);
	EXPECT_EQ (seen[0], Kiln::Controllable::UseGroup) << "a grouped route's switch lets the group take part";
	EXPECT_EQ (seen[1], Kiln::Controllable::NoGroup) << "tertiary: this switch alone";
	EXPECT_EQ (seen[2], Kiln::Controllable::NoGroup);
	session->groups ().remove_route_group (g);
	s->comp_in->set_route (track, track->comp_enable_control ());

	/* a click or a scroll on a control in Touch writes from then on */
	boost::shared_ptr<SORREL::AutomationControl> en = track->comp_enable_control ();
	// Turned by a click, the control goes from Touch to Write and takes the new value; Off is set
	// afterwards so that later changes are not recorded. The scroll on the threshold below goes
	// the same way.
	en->set_automation_state (SORREL::Touch);
	double const v = en->get_value ();
	click (s->comp_in, 0);
	EXPECT_EQ (en->automation_state (), SORREL::Write);
	EXPECT_NE (en->get_value (), v);
	en->set_automation_state (SORREL::Off);
	boost::shared_ptr<SORREL::AutomationControl> th = track->comp_threshold_control ();
	th->set_automation_state (SORREL::Touch);
	scroll (s->thresh, GDK_SCROLL_UP);
	EXPECT_EQ (th->automation_state (), SORREL::Write);
	th->set_automation_state (SORREL::Off);
	th->set_value (th->normal (), Kiln::Controllable::NoGroup);
}

TEST_F (StripTest, TheCanvasShowsTheTooltipOfTheWidgetUnderThePointer)
{
	TestStrip* s = canvas->strip ();
	int x, y;
	ASSERT_TRUE (centre_of (*s->comp_in, x, y));
	// Uses the real pointer because the canvas chooses the tooltip from the motion it receives,
	// which events handed to a widget would bypass.
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	EXPECT_TRUE (until ([&] { return canvas->get_has_tooltip (); }));
	EXPECT_EQ (canvas->get_tooltip_text (), "Compressor On/Off");
	ASSERT_TRUE (centre_of (*s->mode, x, y));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	EXPECT_TRUE (until ([&] { return !canvas->get_has_tooltip (); })) << "a widget without one shows none";
}

TEST_F (StripTest, ScrollingTheModeSelectorStepsThroughTheModes)
{
	TestStrip* s = canvas->strip ();
	boost::shared_ptr<SORREL::AutomationControl> c = track->comp_mode_control ();
	// Starts at the last of a track's three modes, so that one step up has to wrap to 0 and one
	// step down has to wrap back to 2.
	c->set_value (2, Kiln::Controllable::NoGroup);
	pump_events ();
	EXPECT_STREQ (s->mode->mode_name (), "Limiter");
	EXPECT_STREQ (MartenModeSelector::legends[s->legend->shown_mode ()], "Rels");
	EXPECT_TRUE (scroll (s->mode, GDK_SCROLL_UP));
	EXPECT_EQ (c->get_value (), 0.0) << "a track has three modes: up from the last wraps";
	EXPECT_STREQ (s->mode->mode_name (), "Leveler");
	EXPECT_TRUE (scroll (s->mode, GDK_SCROLL_DOWN));
	EXPECT_EQ (c->get_value (), 2.0);
	EXPECT_FALSE (scroll (s->legend, GDK_SCROLL_UP)) << "the legend takes no events";
	EXPECT_EQ (c->get_value (), 2.0);

	struct Case {
		double value;
		bool up;
		int modes;
		float want;
	} const cases[] = {
		{ 2, true, 4, 3 },     { 3, true, 4, 0 }, { 0, false, 4, 3 }, { 0, false, 3, 2 },
		{ 0.95, false, 3, 0 }, { 7, true, 3, 0 }, { 7, false, 3, 0 },
	};
	// Besides the wrap at both ends, the table fixes how odd values are treated. 0.95 counts as
	// mode 1, so one down is 0 and not a wrap to 2. A value outside the range, such as 7 of 3
	// modes, goes to 0 in either direction.
	for (auto const& k : cases) {
		EXPECT_EQ (MartenModeSelector::step (k.value, k.up, k.modes), k.want)
			<< k.value << (k.up ? " up" : " down");
	}
	c->set_value (1, Kiln::Controllable::NoGroup);
}

// The button has no state of its own to set: the click flips the action, and the button shows what
// the action says, 0 for off and 2 for on.
TEST_F (StripTest, AnActionButtonFlipsItsAction)
{
	Glib::RefPtr<Gtk::ToggleAction> a = Gtk::ToggleAction::create ("ToggleMonitorSection", "Monitor");
	TestStrip* s = canvas->strip ();
	s->monitor->set_related_action (a);
	EXPECT_EQ (s->monitor->active_state (), 0);
	click (s->monitor, 0);
	EXPECT_TRUE (a->get_active ());
	EXPECT_EQ (s->monitor->active_state (), 2);
	click (s->monitor, 0);
	EXPECT_FALSE (a->get_active ());
}

namespace {

/* how far right of a knob's centre the dark pixels of its pointer lie on
 * average, in pixels: those on its light cap */
double
pointer_offset (Glib::RefPtr<Gdk::Pixbuf> const& p, PixelBox b)
{
	// The box is cut to the picture first, so that no pixel outside it is read.
	b = clipped (b, p);
	double const cx = (b.x0 + b.x1) / 2.0, cy = (b.y0 + b.y1) / 2.0, r = (b.y1 - b.y0) / 2.0;
	double sum = 0;
	int n = 0;
	for (int y = b.y0; y < b.y1; ++y) {
		for (int x = b.x0; x < b.x1; ++x) {
			uint32_t const c = pixel_at (p, x, y);
			// The sum of the three channels, 0 to 765. Below 3 * 0x60 = 288 a pixel counts as
			// dark.
			int const lum = (int) (c >> 16 & 0xff) + (int) (c >> 8 & 0xff) + (int) (c & 0xff);
			// Only pixels within 0.6 of the radius count, which leaves out the rim and the scale
			// around the cap. In a box 40 pixels wide and high the centre is 20 and the limit 12;
			// a dark pixel at x 25 lies 5.5 to the right, measured at its middle.
			if (hypot (x + 0.5 - cx, y + 0.5 - cy) < 0.6 * r && lum < 3 * 0x60) {
				sum += x + 0.5 - cx;
				++n;
			}
		}
	}
	// With no dark pixel the result is 0, the same as for a pointer that stands straight up, and
	// nothing is divided by zero.
	return n ? sum / n : 0;
}

} // namespace

/* Turned clockwise with the real pointer, towards its R, the pan knob
 * points to the right, the slate reads a positive angle, the track keeps
 * an azimuth right of the centre and the export is louder on the right. */
TEST_F (StripTest, ThePanKnobTurnedTowardsRPointsAndSoundsRight)
{
	pointer_away ();
	auto const pan = track->pan_azimuth_control ();
	pan->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
	render_sides (*session); // the processors settle on their settings
	std::pair<double, double> const centred = render_sides (*session);
	// Two silent sides would be equal as well, so the export must first be shown to hold the tone.
	ASSERT_GT (centred.first, 0.01);
	EXPECT_NEAR (centred.first, centred.second, centred.first * 1e-3);
	MartenPanKnob* knob = canvas->strip ()->pan;
	EXPECT_NEAR (pointer_offset (grab_pixels (*canvas), box_of (knob)), 0, 1.0) << "straight up";

	int x, y;
	ASSERT_TRUE (centre_of (*knob, x, y));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y - 100) }));
	// Read while the button is still down, since the readout belongs to the drag.
	EXPECT_TRUE (until ([&] { return canvas->strip ()->slate->text == "45.0"; }))
		<< "a quarter turn right reads " << canvas->strip ()->slate->text;
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle ();
	/* a quarter of the travel: 100 pixels at 0.0025 */
	EXPECT_NEAR (pan->get_value (), 0.75, 1e-6) << "the azimuth, 0 all left";
	// Clears the knob of the pointer and of any tooltip before the picture is taken.
	pointer_away ();
	EXPECT_GT (pointer_offset (grab_pixels (*canvas), box_of (knob)), 1.5) << "the pointer points right";

	XMLNode& state = track->get_state ();
	// No azimuth is negative, so a state without the property fails the check below.
	double saved = -1;
	// The lambda calls itself for every child, which it can only do through a named std::function
	// captured by reference.
	std::function<void (XMLNode const&)> find = [&] (XMLNode const& n) {
		std::string name;
		if (n.get_property ("name", name) && name == "pan-azimuth") {
			n.get_property ("value", saved);
		}
		for (XMLNode const* c : n.children ()) {
			find (*c);
		}
	};
	find (state);
	// get_state() hands over a node tree that the caller has to free, so it goes once the value
	// has been read.
	delete &state;
	EXPECT_NEAR (saved, 0.75, 1e-6) << "the saved azimuth";

	// The pair holds left first and right second; centred, the two were equal to within a
	// thousandth.
	std::pair<double, double> const turned = render_sides (*session);
	EXPECT_GT (turned.second, turned.first * 1.5) << turned.first << " left, " << turned.second << " right";
	pan->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
}

// Checks the drag rule for each kind of widget, then how a fader drag is recorded for undo, then
// which widgets write to the slate.
TEST_F (StripTest, DragsByKnobKind)
{
	TestStrip* s = canvas->strip ();
	guint const fine = Guikit::Keyboard::GainFineScaleModifier;
	auto const pan = track->pan_azimuth_control ();
	auto const gain = track->gain_control ();
	auto const hp = track->filter_freq_control (true);
	struct Case {
		char const* why;
		SorrelCanvas::Item* w;
		boost::shared_ptr<SORREL::AutomationControl> c;
		double from; // interface position
		double dy;
		guint state;
		double to;
	} const cases[] = {
		{ "a pan knob turns backwards over its position: up turns it right", s->pan, pan, 0.5, -40, 0, 0.4 },
		{ "fine: a tenth of the step", s->hp, hp, 0.5, -40, fine, 0.51 },
		{ "down past the bottom stays at 0", s->hp, hp, 0.05, 100, 0, 0.0 },
		{ "less than a pixel does nothing", s->hp, hp, 0.5, -0.6, 0, 0.5 },
		{ "400 pixels cover a fader's whole travel", s->fader, gain, 0.0, -400, 0, 1.0 },
		{ "and back down to silence", s->fader, gain, 1.0, 600, 0, 0.0 },
	};
	for (auto const& c : cases) {
		c.c->set_interface ((float) c.from);
		pump_events ();
		// Positions move by 0.0025 a pixel. Forty up takes a plain knob from 0.5 to 0.6 and the
		// pan knob, which runs backwards, to 0.4; with the fine modifier the step is 0.00025,
		// giving 0.51. From 0.05, 100 down would be -0.2 and is held at 0.
		drag (c.w, c.dy, c.state);
		EXPECT_NEAR (c.c->get_interface (), c.to, 1e-5) << c.why;
		EXPECT_FALSE (c.c->touching ()) << c.why;
	}
	/* a fader drag is one undo step that puts the gain back; a drag that
	 * ends where it began is none */
	SORREL::Session& session = track->session ();
	gain->set_interface (0.5f);
	pump_events ();
	uint32_t const depth = session.undo ().undo_depth ();
	drag (s->fader, -40);
	double const dragged = gain->get_value ();
	// Makes sure that the drag really moved the fader, since the undo check would otherwise
	// compare equal values.
	ASSERT_NE (dragged, gain->interface_to_internal (0.5));
	EXPECT_EQ (session.undo ().undo_depth (), depth + 1);
	EXPECT_EQ (session.undo ().next_undo (), "change gain");
	session.undo ().undo (1);
	EXPECT_NEAR (gain->get_interface (), 0.5, 1e-6);
	session.undo ().redo (1);
	EXPECT_EQ (gain->get_value (), dragged);
	drag (s->fader, -0.6);
	// Still the one step from the first drag: -0.6 is less than a pixel and changes nothing, so it
	// must not leave an empty entry in the history.
	EXPECT_EQ (session.undo ().undo_depth (), depth + 1) << "a drag that does not move the fader";
	pan->set_value (0.5, Kiln::Controllable::NoGroup);
	gain->set_value (1.0, Kiln::Controllable::NoGroup);
	hp->set_value (hp->normal (), Kiln::Controllable::NoGroup);
	/* the gain fader shows no readout, the others do */
	strip->slate_reset ();
	s->slate->text = "name";
	// Four pixels are enough to move the gain, so an unchanged text means that the fader leaves
	// the slate alone and not that nothing happened.
	drag (s->fader, -4);
	EXPECT_EQ (s->slate->text, "name");
	gain->set_value (1.0, Kiln::Controllable::NoGroup);
}

TEST_F (StripTest, RebindingLeavesTheFirstRouteAlone)
{
	TestStrip* s = canvas->strip ();
	// Only the canvas gets the other track. Its widgets must now hold that track's controls and
	// have dropped their connections to the first.
	canvas->set_route (other, false);
	pump_events ();
	EXPECT_EQ (s->gain[1]->control (), other->eq_gain_control (1));
	EXPECT_EQ (s->fader->control (), other->gain_control ());
	float const before = s->gain[1]->position;
	track->eq_gain_control (1)->set_value (0.9, Kiln::Controllable::NoGroup);
	// Gives a change signal that still reached the knob the time to show itself before the
	// position is compared.
	settle ();
	EXPECT_EQ (s->gain[1]->position, before) << "the first route's changes no longer reach the knob";
	other->eq_gain_control (1)->set_value (0.2, Kiln::Controllable::NoGroup);
	// The knob does follow its new route, which shows that it stood still above because it was
	// unbound and not because it had stopped updating.
	EXPECT_TRUE (until ([&] { return fabsf (s->gain[1]->position - 0.2f) < 1e-6; }));
	EXPECT_EQ (s->state_id (), "marten " + other->id ().to_s ());
	track->eq_gain_control (1)->set_value (0.5, Kiln::Controllable::NoGroup);
	other->eq_gain_control (1)->set_value (0.5, Kiln::Controllable::NoGroup);
}

namespace {

/* pixels of the box where red stands well above green and blue */
int
reddish_pixels (Glib::RefPtr<Gdk::Pixbuf> const& p, PixelBox b)
{
	// Red must lead both others by more than 100. 0xe01020 counts, with 224 against 16 and 32;
	// white or grey lettering does not, its channels being equal.
	return pixels_where (p, b, [] (uint32_t c) {
		int const r = c >> 16, g = (c >> 8) & 0xff, bl = c & 0xff;
		return r > g + 100 && r > bl + 100;
	});
}

} // namespace

// Checks the colour twice over: as the number the switch keeps and as the pixel at the middle of
// its LED. The two colours stress different channels, so a mix-up of red and green would show.
TEST_F (StripTest, ABusSwitchLightsInItsBusColourThroughAThemeChange)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	boost::shared_ptr<SORREL::Route> b = session->routes ().get_marten (0);
	ASSERT_TRUE (b);
	uint32_t const old_colour = b->presentation_info ().color ();
	double const kept = track->send_enable_control (0)->get_value ();
	track->send_enable_control (0)->set_value (1, Kiln::Controllable::NoGroup);
	Marten_BusToggle* t = s->bus[0];
	PixelBox const box = box_of (t);
	auto led_centre = [&] {
		Glib::RefPtr<Gdk::Pixbuf> const p = grab_pixels (*canvas);
		return pixel_at (p, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
	};
	struct Case {
		uint32_t colour;
		int channel; /* the one that must stand out: 2 red, 1 green, 0 blue */
	} const cases[] = { { 0xe01020ff, 2 }, { 0x10e020ff, 1 } };
	for (Case const& c : cases) {
		/* as the colour dialog does it: the colour, then the notice */
		b->presentation_info ().set_color (c.colour);
		b->PresentationInfoChanged (); /* EMIT SIGNAL */
		// The packed colour has alpha in its lowest byte, so channel 2 is shifted by 24: 0xe0 /
		// 255, about 0.88.
		double const want = ((c.colour >> (8 * (c.channel + 1))) & 0xff) / 255.0;
		double const* led = t->led_color;
		// The LED's numbers run red, green, blue while channel counts from blue, hence 2 minus
		// channel. Being a reference, it shows each later change without being fetched again.
		double const& mine = led[2 - c.channel];
		EXPECT_TRUE (until ([&] { return fabs (mine - want) < 1e-6; })) << std::hex << c.colour;
		UIConfiguration::instance ().ColorsChanged (); /* a theme change */
		pump_events ();
		EXPECT_NEAR (mine, want, 1e-6) << "a theme change leaves the bus's colour";
		uint32_t const px = led_centre ();
		// A grabbed pixel has no alpha byte, so the shift is one byte less than for the packed
		// colour above.
		int const lit = (px >> (8 * c.channel)) & 0xff;
		for (int other = 0; other < 3; ++other) {
			if (other != c.channel) {
				EXPECT_GT (lit, (int) ((px >> (8 * other)) & 0xff) + 60) << std::hex << px;
			}
		}
	}
	b->presentation_info ().set_color (old_colour);
	// Without the notice the switch would go on showing the last test colour after the bus has its
	// old one back.
	b->PresentationInfoChanged (); /* EMIT SIGNAL */
	track->send_enable_control (0)->set_value (kept, Kiln::Controllable::NoGroup);
	pump_events ();
}

TEST_F (StripTest, AMixBusesModeSelectorReachesTheSideChainInRed)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	boost::shared_ptr<SORREL::Route> b = session->routes ().get_marten (0);
	ASSERT_TRUE (b);
	boost::shared_ptr<SORREL::AutomationControl> c = b->comp_mode_control ();
	ASSERT_TRUE (c);
	double const kept = c->get_value ();
	// The track's own widgets are bound to the bus for this test, since the number of modes
	// follows the route they are given.
	s->mode->set_route (b, c);
	s->legend->set_route (b, c);
	c->set_value (2, Kiln::Controllable::NoGroup);
	pump_events ();
	EXPECT_STREQ (s->mode->mode_name (), "Limiter");
	Glib::RefPtr<Gdk::Pixbuf> const limiter = grab_pixels (*canvas);

	EXPECT_TRUE (scroll (s->mode, GDK_SCROLL_UP));
	EXPECT_EQ (c->get_value (), 3.0) << "a mix bus has a fourth mode";
	EXPECT_STREQ (s->mode->mode_name (), "SideCh");
	EXPECT_STREQ (MartenModeSelector::legends[s->legend->shown_mode ()], "Rels");
	Glib::RefPtr<Gdk::Pixbuf> const side = grab_pixels (*canvas);
	// Both counts are taken from the same box, so red that belongs to the background cancels out
	// and only the lettering makes the difference.
	EXPECT_GT (reddish_pixels (side, box_of (s->mode)), reddish_pixels (limiter, box_of (s->mode)) + 5)
		<< "the side chain's name is drawn in red";

	EXPECT_TRUE (scroll (s->mode, GDK_SCROLL_UP));
	EXPECT_EQ (c->get_value (), 0.0) << "up from the fourth wraps";
	EXPECT_STREQ (MartenModeSelector::legends[s->legend->shown_mode ()], "Attk");
	EXPECT_TRUE (scroll (s->mode, GDK_SCROLL_DOWN));
	EXPECT_EQ (c->get_value (), 3.0) << "down from the first gives the fourth";

	c->set_value (kept, Kiln::Controllable::NoGroup);
	// Bound to the track again together with the legend, so that both show the same control.
	s->mode->set_route (track, track->comp_mode_control ());
	s->legend->set_route (track, track->comp_mode_control ());
	pump_events ();
}

// Listens on both tracks' gains. Whether the second one changes shows if the group took part, and
// the first one's record shows how the change was sent.
TEST_F (StripTest, TheGainFaderLetsItsGroupFollowUnlessTertiaryIsHeld)
{
	TestStrip* s = canvas->strip ();
	guint const tertiary = Guikit::Keyboard::TertiaryModifier;
	boost::shared_ptr<SORREL::AutomationControl> const gain = track->gain_control ();
	boost::shared_ptr<SORREL::AutomationControl> const th = track->comp_threshold_control ();
	double const kept_th = th->get_value ();
	std::vector<Kiln::Controllable::GroupControlDisposition> mine;
	int theirs = 0;
	Kiln::ScopedConnectionList c;
	gain->Changed.connect_same_thread (
		c, [&] (bool, Kiln::Controllable::GroupControlDisposition d) { mine.push_back (d); });
	other->gain_control ()->Changed.connect_same_thread (
		c, [&] (bool, Kiln::Controllable::GroupControlDisposition) { ++theirs; });
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*session, "Strings");
	session->groups ().add_route_group (g);
	g->add (track);
	g->add (other);
	// The shared scroll helper sends no modifiers, so this one builds its own event with the given
	// state.
	auto scroll_with = [&] (guint state) {
		GdkEventScroll e = {};
		e.type = GDK_SCROLL;
		e.direction = GDK_SCROLL_DOWN;
		e.state = state;
		s->fader->Event ((GdkEvent*) &e);
		pump_events ();
	};
	struct Case {
		char const* why;
		std::function<void ()> gesture;
		bool group_follows;
	} const cases[] = {
		{ "a drag", [&] { drag (s->fader, -40); }, true },
		{ "a drag with tertiary", [&] { drag (s->fader, -40, tertiary); }, false },
		{ "a scroll", [&] { scroll_with (0); }, true },
		{ "a scroll with tertiary", [&] { scroll_with (tertiary); }, false },
	};
	for (Case const& k : cases) {
		// Setting the start positions emits Changed as well, so the records are cleared only after
		// both are set and the event loop has run.
		gain->set_interface (0.5f);
		other->gain_control ()->set_interface (0.5f);
		pump_events ();
		mine.clear ();
		theirs = 0;
		k.gesture ();
		// An empty record would mean that the gesture did not move the fader at all, and a second
		// track at rest would then prove nothing.
		ASSERT_FALSE (mine.empty ()) << k.why;
		EXPECT_EQ (theirs != 0, k.group_follows) << k.why;
		if (!k.group_follows) {
			EXPECT_EQ (mine.back (), Kiln::Controllable::NoGroup) << k.why;
		}
	}
	session->groups ().remove_route_group (g);

	/* the threshold is a plain knob: tertiary changes nothing in a drag */
	th->set_interface (0.5f);
	pump_events ();
	drag (s->thresh, -40, tertiary);
	// The full 40 * 0.0025 = 0.1 on top of 0.5, as without the modifier.
	EXPECT_NEAR (th->get_interface (), 0.6, 1e-5);
	th->set_value (kept_th, Kiln::Controllable::NoGroup);
	gain->set_value (1.0, Kiln::Controllable::NoGroup);
	other->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	pump_events ();
}

TEST_F (StripTest, ColouredFadersTintTheCapWithTheRouteColour)
{
	pointer_away ();
	TestStrip* s = canvas->strip ();
	UIConfiguration& cfg = UIConfiguration::instance ();
	// The setting is shared by the whole program and the cap colour belongs to the fader, so both
	// are saved here and put back at the end.
	bool const kept = cfg.get_colored_faders ();
	uint32_t const kept_cap = s->fader->cap_color;
	track->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	pump_events ();
	/* a point of the cap's body between the centre line and the lower shading */
	auto body = [&] {
		// Works out where the cap lies from the fader's own size functions. At position 1 the
		// travel falls away and the top is 2 - 0.5 = 1.5 pixels below the box's edge; the sample
		// is taken 0.62 of the cap's height further down, in the middle of its width.
		PixelBox const b = box_of (s->fader);
		float const sc = (float) cfg.get_marten_strip_scale ();
		float const H = b.y1 - b.y0, ch = MartenFader::cap_height (sc), cw = MartenFader::cap_width (sc);
		float const top = MartenFader::travel (H, sc) * (1.f - s->fader->position) + 2 - 0.5f;
		return pixel_at (grab_pixels (*canvas), b.x0 + (int) (2 + cw / 2), b.y0 + (int) (top + 0.62f * ch));
	};
	// Each channel may differ by 3 of 255, which allows for rounding while the colour is drawn.
	auto near = [] (uint32_t px, double r, double g, double b) {
		return abs ((int) (px >> 16) - (int) lrint (r * 255)) <= 3 &&
		       abs ((int) ((px >> 8) & 0xff) - (int) lrint (g * 255)) <= 3 &&
		       abs ((int) (px & 0xff) - (int) lrint (b * 255)) <= 3;
	};
	s->fader->cap_color = Guikit::rgba_to_color (1, 0, 0, 1);
	cfg.set_colored_faders (true);
	s->fader->redraw ();
	uint32_t const tinted = body ();
	// Pure red does not fill the cap as it is but lightened by a third of white: 1, 1/3, 1/3, or
	// about 255, 85, 85.
	EXPECT_TRUE (near (tinted, 1, 1 / 3.0, 1 / 3.0)) << std::hex << tinted << ": a paler red";

	cfg.set_colored_faders (false);
	s->fader->redraw ();
	double r, g, b, a;
	Guikit::color_to_rgba (cfg.color ("marten fader: fill"), r, g, b, a);
	uint32_t const plain = body ();
	// The cap colour is still red at this point, so this also shows that the setting alone decides
	// whether it is used.
	EXPECT_TRUE (near (plain, r, g, b)) << std::hex << plain << ": the theme's fader colour";
	cfg.set_colored_faders (kept);
	s->fader->cap_color = kept_cap;
	s->fader->redraw ();
	pump_events ();
}
