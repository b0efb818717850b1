/* The monitor section of a running program: turning the monitor bus on
 * binds it; its buttons (clicked with the pointer) and its keys change
 * the monitor processor and the solo model, and look different when they
 * do; the engine's configuration changed elsewhere moves them; the state
 * comes back with the session; the output button's routing grid connects
 * the bus's outputs; its processor box adds plug-ins from the mixer's
 * quick menu. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gdkmm/screen.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include "config/timers.h"
#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/monitor_processor.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"

#include "mixer/io_button.h"
#include "mixer/monitor_section.h"
#include "processors/plugin_selector.h"
#include "processors/processor_box.h"
#include "routing/monitor_selector.h"
#include "routing/port_matrix_body.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "xdo.h"

using boost::shared_ptr;
using SORREL::Config;

namespace {

/* the strips' suggested scale for the test's screen, as the section reads it */
float
screen_scale ()
{
	// Capped at 1, so a tall screen never enlarges the section; it can only shrink on a short one.
	return std::min (1.f, ScreenSizer::scale_for_height (Gdk::Screen::get_default ()->get_height ()));
}

/* a size n of the section's layout: at the GUI's scale, never below n,
 * then at the screen's */
int
section_size (int n)
{
	// Rounded in two steps, first to the GUI's scale and then to the screen's, as a single product
	// could differ by a pixel. With n 36, a GUI scale of 1.5 and a screen scale of 0.5 this gives
	// 54, then 27. With a GUI scale of 0.8 the 29 is raised back to 36 before the screen's scale
	// applies. The result is at least 1.
	float const gui = UIConfiguration::instance ().get_ui_scale ();
	return std::max (1, (int) std::lrint (std::max (n, (int) std::lrint (n * gui)) * (double) screen_scale ()));
}

} // namespace

// Fixture for a section in a running program. The program is started once for the suite while the
// fixture object is new for each test, so switches and options a test leaves behind are met by the
// next one; that is why many tests end by putting things back.
class MonitorSectionTest : public MixerFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-monitor-section-XXXXXX", 2); }

	// Leaves each test with a bound, visible section. It waits for conditions and not for fixed
	// times, as the section follows the engine through the main loop.
	void SetUp () override
	{
		ui->main_window_ref ().present ();
		ASSERT_NO_FATAL_FAILURE (show_mixer (2));
		ms = &m->monitor_section ();
		// The bus is made through the user's own toggle, and just when the section has no
		// processor yet; later tests normally find it bound. The option has to be off at this
		// point, since set_active on an action that is already active would change nothing and the
		// wait below would run out.
		if (!ms->monitor_processor ()) {
			ASSERT_FALSE (Config->get_use_monitor_bus ());
			ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (true);
			ASSERT_TRUE (run_until (
				[&] { return ms->monitor_processor () && ms->channel_button_sets ().size () == 2; }));
		}
		mp = ms->monitor_processor ();
		// GTK gives a widget a placeholder allocation of one pixel before its first layout, so
		// visibility alone is not enough. Clicks and pixel tests need the real rectangle.
		ASSERT_TRUE (run_until ([&] { return ms->is_visible () && ms->get_allocation ().get_width () > 10; }));
	}

	static bool action_state (char const* group, std::string const& name)
	{
		return ActionManager::get_toggle_action (std::string (group), name)->get_active ();
	}

	/* the button's own rectangle before and after something changes it */
	int pixels_changed_by (SorrelWidgets::SorrelButton& b, std::function<void ()> change)
	{
		// The whole window is grabbed and the button's box cut out of it afterwards. The pointer
		// goes to the corner before both grabs, so that highlighting under the pointer, left by a
		// click in change (), is not counted as a difference.
		Gtk::Widget& top = *b.get_toplevel ();
		pointer_to_corner ();
		Glib::RefPtr<Gdk::Pixbuf> before = grab_pixels (top);
		change ();
		pointer_to_corner ();
		Glib::RefPtr<Gdk::Pixbuf> after = grab_pixels (top);
		return differing_pixels (before, after, box_in (b, top));
	}

	// The mixer owns the section; this is a plain pointer into it, set anew for each test.
	MonitorSection* ms = nullptr;
	// Shares ownership of the processor. A test that takes the bus away or loads another session
	// still holds the old processor here, and has to fetch the new one before it uses mp again.
	shared_ptr<SORREL::MonitorProcessor> mp;
};

TEST_F (MonitorSectionTest, UsingTheMonitorSectionMakesTheBusAndBindsIt)
{
	// The toggle itself was thrown in SetUp, here or in an earlier test, so this test just looks
	// at the result.
	EXPECT_TRUE (Config->get_use_monitor_bus ());
	ASSERT_TRUE (s->monitor ().monitor_out ());
	EXPECT_EQ (s->monitor ().monitor_out (), ms->route ());
	EXPECT_EQ (2u, ms->channel_button_sets ().size ()) << "one row per channel of the stereo bus";
	EXPECT_TRUE (action_state ("Mixer", "ToggleMonitorSection")) << "the section is shown";
	EXPECT_TRUE (ActionManager::get_action_group ("Monitor Section")->get_sensitive ());
	// The controls are compared as objects, not by value: a knob with an equal level but another
	// control would move without changing the sound.
	EXPECT_EQ (s->monitor ().monitor_out ()->gain_control (), ms->monitor_level_knob ().get_controllable ());
	EXPECT_EQ (mp->dim_level_control (), ms->dim_level_knob ().get_controllable ());
	EXPECT_EQ (mp->solo_boost_control (), ms->solo_boost_level_knob ().get_controllable ());
	EXPECT_EQ (s->solo_cut_control (), ms->solo_cut_level_knob ().get_controllable ());
}

/* Each button clicked with the pointer switches its part of the monitor
 * processor, lights up, and a second click puts both back. */
TEST_F (MonitorSectionTest, ButtonsSwitchTheMonitorProcessorAndShowIt)
{
	auto const& sets = ms->channel_button_sets ();
	ASSERT_EQ (2u, sets.size ());
	// The state is a function, since the processor has to be asked again after each click; a bool
	// would keep the value from when the table was built.
	struct Case {
		const char* why;
		SorrelWidgets::SorrelButton& button;
		std::function<bool ()> state;
	};
	Case const cases[] = {
		{ "cut left", sets[0]->cut_button, [&] { return mp->cut (0); } },
		{ "dim right", sets[1]->dim_button, [&] { return mp->dimmed (1); } },
		{ "solo left", sets[0]->solo_button, [&] { return mp->soloed (0); } },
		{ "invert right", sets[1]->invert_button, [&] { return mp->inverted (1); } },
		{ "cut all", ms->cut_all_widget (), [&] { return mp->cut_all (); } },
		{ "dim all", ms->dim_all_widget (), [&] { return mp->dim_all (); } },
		{ "mono", ms->mono_widget (), [&] { return mp->mono (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		// Each switch has to start off, or the first click would turn it off and the waits below
		// would test the reverse.
		ASSERT_FALSE (c.state ());
		// The ASSERTs in here leave the lambda and not the test. The wait for the processor is
		// inside it so that the second grab comes after the switch has taken effect.
		const int changed = pixels_changed_by (c.button, [&] {
			ASSERT_TRUE (click (c.button));
			ASSERT_TRUE (run_until ([&] { return c.state (); }));
		});
		EXPECT_GT (changed, 10) << "the active button looks different";
		EXPECT_TRUE (c.button.get_active ());
		ASSERT_TRUE (click (c.button));
		// The processor is waited for first and the button after it, which tells a click that did
		// nothing from a button that does not follow.
		EXPECT_TRUE (run_until ([&] { return !c.state (); }));
		EXPECT_TRUE (run_until ([&] { return !c.button.get_active (); }));
	}
	/* the processor changed elsewhere moves the buttons */
	mp->set_cut (1, true);
	// Channels count from 0, so channel 1 is the right one: the second row's button and the action
	// ending in 1 both have to follow.
	EXPECT_TRUE (run_until ([&] { return sets[1]->cut_button.get_active (); }));
	EXPECT_TRUE (action_state ("Monitor", "monitor-cut-1"));
	mp->set_cut (1, false);
	EXPECT_TRUE (run_until ([&] { return !sets[1]->cut_button.get_active (); }));
}

/* The knobs and the global switches ask for their sizes at the GUI's
 * scale, never below the base size, and at the strips' suggested scale
 * where the screen is too short for the console at its full size (the
 * test's screen of 1024 lines is). */
TEST_F (MonitorSectionTest, KnobsAndSwitchesAskForTheirScaledSizes)
{
	// The table means little on a screen that needs no shrinking, as the last factor in
	// section_size would then be 1.
	ASSERT_LT (screen_scale (), 1.f);
	auto S = section_size;
	struct Case {
		const char* why;
		Gtk::Widget& w;
		int width; // -1: natural
		int height;
	};
	Case const cases[] = {
		{ "monitor level", ms->monitor_level_knob (), S (60), S (60) },
		{ "dim level", ms->dim_level_knob (), S (36), S (36) },
		{ "solo boost", ms->solo_boost_level_knob (), S (36), S (36) },
		{ "SiP cut", ms->solo_cut_level_knob (), S (36), S (36) },
		{ "cut all", ms->cut_all_widget (), -1, S (30) },
		{ "dim all", ms->dim_all_widget (), -1, S (25) },
		{ "mono", ms->mono_widget (), -1, S (25) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		int w = 0, h = 0;
		// Reads what was asked for, not what the layout gave, so a neighbour that stretches the
		// widget does not matter. A width of -1 means that no width was asked for and the text
		// decides.
		c.w.get_size_request (w, h);
		EXPECT_EQ (c.width, w);
		EXPECT_EQ (c.height, h);
	}
	// The widget name is what GTK's style rules select by, so a changed name would silently lose
	// the knobs their look.
	for (Gtk::Widget* k :
	     { (Gtk::Widget*) &ms->monitor_level_knob (), (Gtk::Widget*) &ms->dim_level_knob (),
	       (Gtk::Widget*) &ms->solo_boost_level_knob (), (Gtk::Widget*) &ms->solo_cut_level_knob () }) {
		EXPECT_EQ ("monitor section knob", k->get_name ());
	}
}

/* A lit switch shows the theme's colour of its name, as the strips' own
 * mute, solo and polarity buttons do, so the columns tell apart at a
 * glance. */
TEST_F (MonitorSectionTest, LitSwitchesShowTheThemesColoursOfTheirNames)
{
	// The switches are set on the processor instead of by clicks, which keeps the pointer's
	// highlight off the buttons while their colour is read.
	auto const& sets = ms->channel_button_sets ();
	ASSERT_EQ (2u, sets.size ());
	mp->set_cut (0, true);
	mp->set_solo (0, true);
	mp->set_polarity (0, true);
	mp->set_cut_all (true);
	// The buttons follow the processor through the main loop; a grab before all four are lit would
	// read an unlit face.
	ASSERT_TRUE (run_until ([&] {
		return sets[0]->cut_button.get_active () && sets[0]->solo_button.get_active () &&
		       sets[0]->invert_button.get_active () && ms->cut_all_widget ().get_active ();
	}));
	struct Case {
		const char* colour;
		SorrelWidgets::SorrelButton& button;
	};
	Case const cases[] = {
		{ "mute button: fill active", sets[0]->cut_button },
		{ "solo button: fill active", sets[0]->solo_button },
		{ "invert button: fill active", sets[0]->invert_button },
		{ "mute button: fill active", ms->cut_all_widget () },
	};
	// Collects the theme's colours, not the pixels. The two rows with the mute colour fall
	// together, so four rows should leave three entries.
	std::set<uint32_t> seen;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.colour);
		Glib::RefPtr<Gdk::Pixbuf> p;
		PixelBox const b = grab_face (c.button, p);
		/* beside the text, inside the edge */
		uint32_t const got = pixel_at (p, b.x0 + 4, (b.y0 + b.y1) / 2);
		// The theme's colour holds its alpha in the lowest byte. Shifting it out leaves red, green
		// and blue as the pixel has them: 0xff8000ff becomes 0xff8000.
		uint32_t const want = UIConfiguration::instance ().color (c.colour) >> 8;
		// Shifts of 0, 8 and 16 pick blue, green and red in turn. Each may differ by 3, which
		// leaves room for rounding in the drawing. The counter hides the fixture's session s
		// inside this loop.
		for (int s = 0; s < 24; s += 8) {
			EXPECT_NEAR ((int) (want >> s & 0xff), (int) (got >> s & 0xff), 3) << std::hex << got;
		}
		seen.insert (want);
	}
	EXPECT_EQ (3u, seen.size ()) << "the theme gives the three names colours of their own";
	// The suite shares one processor, so the four switches go back before the next test, which
	// expects them off.
	mp->set_cut (0, false);
	mp->set_solo (0, false);
	mp->set_polarity (0, false);
	mp->set_cut_all (false);
	EXPECT_TRUE (run_until ([&] { return !ms->cut_all_widget ().get_active (); }));
}

/* The level displays read the knobs' controls in dB once the bus is
 * bound, follow their changes, and carry the usual levels as presets;
 * the SiP cut's "OFF" is a level, -1200 dB, not silence. */
TEST_F (MonitorSectionTest, TheLevelDisplaysShowTheirControlsAndOfferTheirPresets)
{
	using SorrelWidgets::SorrelDisplay;
	typedef std::vector<std::pair<std::string, float>> Presets;
	// Ties each display to the control it must read and to its presets in menu order. The order
	// counts, as apply_preset further down takes an index into it.
	struct Case {
		const char* why;
		SorrelDisplay& display;
		shared_ptr<SORREL::AutomationControl> control;
		Presets presets;
		std::string tip;
	};
	Case const cases[] = {
		{ "monitor level",
		  ms->monitor_level_display (),
		  s->monitor ().monitor_out ()->gain_control (),
		  { { "0 dB", 0 },
		    { "-3 dB", -3 },
		    { "-6 dB", -6 },
		    { "-12 dB", -12 },
		    { "-20 dB", -20 },
		    { "-30 dB", -30 } },
		  "" },
		{ "dim level",
		  ms->dim_level_display (),
		  mp->dim_level_control (),
		  { { "0 dB", 0 }, { "-3 dB", -3 }, { "-6 dB", -6 }, { "-12 dB", -12 }, { "-20 dB", -20 } },
		  "Gain reduction to use when dimming monitor outputs" },
		{ "solo boost",
		  ms->solo_boost_level_display (),
		  mp->solo_boost_control (),
		  { { "0 dB", 0 }, { "3 dB", 3 }, { "6 dB", 6 }, { "10 dB", 10 } },
		  "Gain increase for soloed signals (0dB is normal)" },
		{ "SiP cut",
		  ms->solo_cut_level_display (),
		  s->solo_cut_control (),
		  { { "0 dB", 0 }, { "-6 dB", -6 }, { "-12 dB", -12 }, { "-20 dB", -20 }, { "OFF", -1200 } },
		  "Gain reduction non-soloed signals\nA value above -inf dB causes \"solo-in-front\"" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		ASSERT_TRUE (c.control);
		EXPECT_EQ (c.control, c.display.get_controllable ());
		EXPECT_EQ ("monitor section button", c.display.get_name ());
		// The width stays 68 at each scale because the display holds text; the height follows the
		// scale like the rest of the section.
		EXPECT_EQ (68, c.display.size_request ().width);
		EXPECT_EQ (section_size (20), c.display.size_request ().height);
		EXPECT_EQ (c.tip, c.display.get_tooltip_text ());
		Presets got;
		// Copied into plain pairs so that a mismatch is one comparison of label, level and order.
		for (SorrelDisplay::Preset const& p : c.display.presets ()) {
			got.emplace_back (p.label, p.db);
		}
		EXPECT_EQ (c.presets, got);

		double const was = c.control->get_value ();
		EXPECT_EQ (SorrelDisplay::gain_text (was), c.display.get_text ());
		/* a level the control holds that reads differently */
		double const to =
			c.control->lower () + (c.control->upper () - c.control->lower ()) * (was > 0.5 ? 0.25 : 0.75);
		c.control->set_value (to, Kiln::Controllable::NoGroup);
		// Built from the value the control holds after the call, as a control may not keep exactly
		// what it was given.
		std::string const want = SorrelDisplay::gain_text (c.control->get_value ());
		// Without this check the wait below could be met at once by the old text.
		ASSERT_NE (SorrelDisplay::gain_text (was), want);
		EXPECT_TRUE (run_until ([&] { return c.display.get_text () == want; })) << c.display.get_text ();
		c.control->set_value (was, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (run_until ([&] { return c.display.get_text () == SorrelDisplay::gain_text (was); }));
	}

	/* choosing "-6 dB" sets the dim level; "OFF" leaves the cut above zero */
	SorrelDisplay& dim = ms->dim_level_display ();
	double const dim_was = mp->dim_level_control ()->get_value ();
	// Presets count from 0, so 2 is the "-6 dB" entry of the dim table above. As a gain that is 10
	// to the power of -6/20, about 0.5012.
	dim.apply_preset (2);
	EXPECT_NEAR (std::pow (10.0, -6.0 / 20), mp->dim_level_control ()->get_value (), 1e-4);
	EXPECT_TRUE (run_until ([&] { return dim.get_text () == "-6.0 dB"; })) << dim.get_text ();
	mp->dim_level_control ()->set_value (dim_was, Kiln::Controllable::NoGroup);
	double const cut_was = s->solo_cut_control ()->get_value ();
	// Entry 4 of the cut's presets is "OFF". Its -1200 dB is a gain of 10 to the power of -60, far
	// below the limit checked next.
	ms->solo_cut_level_display ().apply_preset (4);
	EXPECT_LT (s->solo_cut_control ()->get_value (), 1e-3);
	s->solo_cut_control ()->set_value (cut_was, Kiln::Controllable::NoGroup);
}

/* Each display sits in the knob's column, centred under it, and is drawn
 * on the screen differently for two levels. */
TEST_F (MonitorSectionTest, TheLevelDisplaysSitUnderTheirKnobs)
{
	// Pairs each knob with its display, so that the same geometry is checked for the large monitor
	// knob and the three small ones.
	struct Case {
		const char* why;
		SorrelWidgets::SorrelKnob& knob;
		SorrelWidgets::SorrelDisplay& display;
	};
	Case const cases[] = {
		{ "monitor level", ms->monitor_level_knob (), ms->monitor_level_display () },
		{ "dim level", ms->dim_level_knob (), ms->dim_level_display () },
		{ "solo boost", ms->solo_boost_level_knob (), ms->solo_boost_level_display () },
		{ "SiP cut", ms->solo_cut_level_knob (), ms->solo_cut_level_display () },
	};
	Gtk::Widget& top = *ms->get_toplevel ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		// The positions mean nothing before the display is mapped and laid out.
		ASSERT_TRUE (run_until (
			[&] { return c.display.get_mapped () && c.display.get_allocation ().get_height () > 0; }));
		int kx, ky, dx, dy;
		// Both corners are taken in the window's coordinates, as knob and display may have
		// different parents and their own allocations could then not be compared.
		ASSERT_TRUE (c.knob.translate_coordinates (top, 0, 0, kx, ky));
		ASSERT_TRUE (c.display.translate_coordinates (top, 0, 0, dx, dy));
		Gtk::Allocation const k = c.knob.get_allocation (), d = c.display.get_allocation ();
		EXPECT_EQ (68, d.get_width ()) << "as wide as at full size: it holds text";
		EXPECT_EQ (section_size (20), d.get_height ());
		// A knob at y 100 and 36 high allows the display to start from 136 to 142. The centres may
		// be one pixel apart, because halving an odd width drops the remainder.
		EXPECT_GE (dy, ky + k.get_height ()) << "below the knob";
		EXPECT_LE (dy, ky + k.get_height () + 6) << "right below it";
		EXPECT_NEAR (kx + k.get_width () / 2, dx + d.get_width () / 2, 1) << "centred under it";
	}
	shared_ptr<SORREL::AutomationControl> const dim = mp->dim_level_control ();
	double const was = dim->get_value ();
	SorrelWidgets::SorrelDisplay& shown = ms->dim_level_display ();
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> before = grab_pixels (top);
	// Chosen to lie far from the present level: 0.1 when it is above 0.5, otherwise 1.0, so the
	// drawn text differs clearly.
	dim->set_value (was > 0.5 ? 0.1 : 1.0, Kiln::Controllable::NoGroup);
	// The text changes before the pixels do. This waits for the text, and the run after it lets
	// the redraw happen before the second grab.
	ASSERT_TRUE (run_until ([&] { return shown.get_text () != SorrelWidgets::SorrelDisplay::gain_text (was); }));
	run_pending ();
	Glib::RefPtr<Gdk::Pixbuf> after = grab_pixels (top);
	EXPECT_GT (differing_pixels (before, after, box_in (shown, top)), 20) << "the new level shows";
	dim->set_value (was, Kiln::Controllable::NoGroup);
}

/* The channel rows wear the strips' looks and are rebuilt when any IO's
 * port count changes, not only the monitor bus's own. */
TEST_F (MonitorSectionTest, ChannelRowsAreRebuiltWhenAPortCountChanges)
{
	// Kept as a reference because the rows are replaced during the test, and the later checks and
	// clicks have to reach the new ones.
	auto const& sets = ms->channel_button_sets ();
	ASSERT_EQ (2u, sets.size ());
	EXPECT_EQ ("mute button", sets[0]->cut_button.get_name ());
	EXPECT_EQ ("monitor section dim", sets[0]->dim_button.get_name ());
	EXPECT_EQ ("solo button", sets[0]->solo_button.get_name ());
	EXPECT_EQ ("invert button", sets[0]->invert_button.get_name ());

	// The master's output is used on purpose: its port count has nothing to do with the monitor
	// bus, which keeps its two channels throughout.
	shared_ptr<SORREL::IO> out = s->routes ().master_out ()->output ();
	ASSERT_TRUE (out->can_add_port (SORREL::DataType::AUDIO));
	/* the new rows may take the old ones' addresses: watch the old row go */
	bool gone = false;
	// The callback fires when the old button is destroyed and writes to a local of this test, so
	// the test has to stay in scope until the row is gone, which the wait below sees to.
	sets[0]->cut_button.add_destroy_notify_callback (&gone, [] (void* d) -> void* {
		*static_cast<bool*> (d) = true;
		return nullptr;
	});
	ASSERT_EQ (0, out->add_port (std::string (), nullptr, SORREL::DataType::AUDIO));
	// The size is 2 before and after the rebuild, so it could not show one by itself; the
	// destroyed button does.
	EXPECT_TRUE (run_until ([&] { return sets.size () == 2 && gone; }))
		<< "another IO's new port rebuilds the rows";
	std::vector<SORREL::Port*> const ports = out->ports ();
	// Removes the last audio port, the one just added: with three audio ports that is index 2. The
	// master is back at its old count, and this second change also concerns the rows.
	ASSERT_EQ (0, out->remove_port (ports[out->n_ports ().n_audio () - 1], nullptr));
	/* the rebuilt rows still drive the processor */
	ASSERT_TRUE (run_until ([&] { return sets.size () == 2 && sets[1]->solo_button.get_realized (); }));
	ASSERT_TRUE (click (sets[1]->solo_button));
	EXPECT_TRUE (run_until ([&] { return mp->soloed (1); }));
	ASSERT_TRUE (click (sets[1]->solo_button));
	EXPECT_TRUE (run_until ([&] { return !mp->soloed (1); }));
}

// Covers both directions: a click has to write the two options, and a change of the options has to
// move the radio buttons and the actions.
TEST_F (MonitorSectionTest, SoloModelButtonsWriteTheConfigurationAndFollowIt)
{
	struct Case {
		int button; // SiP, AFL, PFL
		bool listen;
		SORREL::ListenPosition where;
	};
	// The order matters. The PFL row leaves the listen position before the fader, and the last row
	// expects to find it there, as going back to in-place solo changes the listen switch alone.
	Case const cases[] = {
		{ 1, true, SORREL::AfterFaderListen },
		{ 2, true, SORREL::PreFaderListen },
		{ 0, false, SORREL::PreFaderListen }, // in place keeps the position
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.button);
		ASSERT_TRUE (click (ms->solo_model_widget (c.button)));
		EXPECT_TRUE (run_until ([&] { return Config->get_solo_control_is_listen_control () == c.listen; }));
		EXPECT_EQ (c.where, Config->get_listen_position ());
		EXPECT_TRUE (run_until ([&] { return ms->solo_model_widget (c.button).get_active (); }));
	}
	/* changed elsewhere (the preferences): the radio follows */
	Config->set_solo_control_is_listen_control (true);
	// AFL needs both options, listening turned on and the position after the fader. The position
	// was before the fader until here, so the radio has to react to this one as well.
	Config->set_listen_position (SORREL::AfterFaderListen);
	EXPECT_TRUE (run_until ([&] { return action_state ("Solo", "solo-use-afl"); }));
	EXPECT_TRUE (run_until ([&] { return ms->solo_model_widget (1).get_active (); }));
	EXPECT_FALSE (ms->solo_model_widget (0).get_active ());
	Config->set_exclusive_solo (true);
	EXPECT_TRUE (run_until ([&] { return action_state ("Solo", "toggle-exclusive-solo"); }));
	// Going through the action tests the way back, and also leaves exclusive solo off for later
	// tests.
	ActionManager::get_toggle_action ("Solo", "toggle-exclusive-solo")->set_active (false);
	EXPECT_FALSE (Config->get_exclusive_solo ()) << "the action writes the option back";
	// Back to solo in place, as listening would change what a solo does in the tests that follow.
	Config->set_solo_control_is_listen_control (false);
}

/* The main menu's "Monitor Section" holds the section's global switches
 * and the solo model; each item runs its action on the monitor processor
 * or the engine's configuration, and its check follows the engine. */
TEST_F (MonitorSectionTest, TheMonitorMenuSwitchesTheMonitorAndTheSoloModel)
{
	// The widget is looked up by its path in the menu definition; the cast gives null when the
	// path is absent or names something other than a menu item.
	Gtk::MenuItem* top =
		dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/Transport/MonitorMenu"));
	ASSERT_TRUE (top) << "no Monitor Section menu in the menu bar";
	EXPECT_EQ ("Monitor Section", top->get_label ());
	ASSERT_TRUE (top->get_submenu ());
	std::vector<std::string> labels;
	for (Gtk::Widget* w : top->get_submenu ()->get_children ()) {
		/* the menu's own hidden tear-off and placeholder are not entries */
		if (!w->get_visible ()) {
			continue;
		}
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		// A separator has no child widget, so it is written as "-" and its place among the entries
		// is checked too.
		labels.push_back (i && i->get_child () ? std::string (i->get_label ()) : "-");
	}
	EXPECT_EQ ((std::vector<std::string> { "Use Monitor Section", "-", "Mute", "Dim", "Mono", "-", "In-place solo",
					       "After Fade Listen (AFL) solo", "Pre Fade Listen (PFL) solo", "-",
					       "Toggle exclusive solo mode", "Toggle mute overrides solo mode" }),
		   labels);

	// Looks the item up on each call and gives null for a missing entry, which the callers check
	// where the name comes from the table.
	auto item = [] (std::string const& name) {
		return dynamic_cast<Gtk::CheckMenuItem*> (
			ActionManager::get_widget ("/ui/Main/Transport/MonitorMenu/" + name));
	};
	struct Case {
		const char* name;
		std::function<bool ()> state;
	};
	Case const cases[] = {
		{ "monitor-cut-all", [&] { return mp->cut_all (); } },
		{ "monitor-dim-all", [&] { return mp->dim_all (); } },
		{ "monitor-mono", [&] { return mp->mono (); } },
		{ "toggle-exclusive-solo", [] { return Config->get_exclusive_solo (); } },
		{ "toggle-mute-overrides-solo", [] { return Config->get_solo_mute_override (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		Gtk::CheckMenuItem* i = item (c.name);
		ASSERT_TRUE (i);
		EXPECT_TRUE (i->is_sensitive ()) << "sensitive with a monitor bus";
		// The switches may start either way, so the test compares with the state it found: the
		// first activation has to reverse it and the second to restore it.
		const bool was = c.state ();
		EXPECT_EQ (was, i->get_active ());
		i->activate ();
		EXPECT_TRUE (run_until ([&] { return c.state () != was; }));
		EXPECT_TRUE (run_until ([&] { return i->get_active () != was; })) << "the check follows";
		i->activate ();
		EXPECT_TRUE (run_until ([&] { return c.state () == was; }));
	}
	/* the engine changed elsewhere moves the check */
	mp->set_cut_all (true);
	// The other direction: the processor is changed without the menu, and the check mark has to
	// follow.
	EXPECT_TRUE (run_until ([&] { return item ("monitor-cut-all")->get_active (); }));
	mp->set_cut_all (false);
	EXPECT_TRUE (run_until ([&] { return !item ("monitor-cut-all")->get_active (); }));

	// AFL or PFL needs the listen switch as well as the position, so both are looked at. Choosing
	// in-place solo afterwards turns listening off again.
	item ("solo-use-pfl")->activate ();
	EXPECT_TRUE (run_until ([] { return Config->get_solo_control_is_listen_control (); }));
	EXPECT_EQ (SORREL::PreFaderListen, Config->get_listen_position ());
	item ("solo-use-in-place")->activate ();
	EXPECT_TRUE (run_until ([] { return !Config->get_solo_control_is_listen_control (); }));

	/* off and on again from the menu: the switch stays within reach while
	 * there is no bus */
	Gtk::CheckMenuItem* use = item ("UseMonitorSection");
	ASSERT_TRUE (use);
	use->activate ();
	// Taking the bus away ends the life of the processor in use. From here on mp is not asked
	// again, and the checks go through the section and the session.
	ASSERT_TRUE (run_until ([&] { return !s->monitor ().monitor_out (); }));
	EXPECT_TRUE (use->is_sensitive ()) << "the monitor section can be used again";
	use->activate ();
	// Waits for the bus and for the section to be bound to it, as the second follows the first;
	// the next test then starts from a bound section.
	EXPECT_TRUE (run_until ([&] { return s->monitor ().monitor_out () && ms->monitor_processor (); }));
	EXPECT_TRUE (item ("monitor-mono")->is_sensitive ());
}

/* "Soloing" lights while something is listened to and clears every solo
 * when clicked; "Isolated" lights with a solo in place beside an isolated
 * route and clears the isolation when clicked. */
/* Each command is an action of its group; the channel ones are numbered
 * from 0, so the first row's buttons run those of channel 0. */
TEST_F (MonitorSectionTest, TheCommandsAreActionsOfTheirGroups)
{
	auto label_of = [] (char const* group, std::string const& name) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (std::string (group), name, false);
		return a ? std::string (a->property_label ().get_value ()) : std::string ("<none>");
	};
	// Group, name and label belong together: the group decides when the action can be used, the
	// name is what buttons and menus refer to, and the label is what the user reads.
	struct {
		char const* group;
		char const* name;
		char const* label;
	} const fixed[] = {
		{ "Monitor", "UseMonitorSection", "Use Monitor Section" },
		{ "Monitor Section", "monitor-mono", "Mono" },
		{ "Monitor Section", "monitor-cut-all", "Mute" },
		{ "Monitor Section", "monitor-dim-all", "Dim" },
		{ "Monitor", "toggle-monitor-processor-box", "Toggle Monitor Section Processor Box" },
		{ "Solo", "solo-use-in-place", "In-place solo" },
		{ "Solo", "solo-use-afl", "After Fade Listen (AFL) solo" },
		{ "Solo", "solo-use-pfl", "Pre Fade Listen (PFL) solo" },
		{ "Solo", "toggle-exclusive-solo", "Toggle exclusive solo mode" },
		{ "Solo", "toggle-mute-overrides-solo", "Toggle mute overrides solo mode" },
	};
	for (auto const& f : fixed) {
		EXPECT_EQ (f.label, label_of (f.group, f.name)) << f.group << "/" << f.name;
	}
	// These three belong to "Monitor Section", so the plain "Monitor" group must not hold a second
	// action of the same name.
	for (char const* n : { "monitor-mono", "monitor-cut-all", "monitor-dim-all" }) {
		EXPECT_FALSE (ActionManager::get_action ("Monitor", n, false)) << n;
	}
	Glib::RefPtr<Gtk::RadioAction> afl =
		Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (ActionManager::get_action ("Solo", "solo-use-afl"));
	ASSERT_TRUE (afl);
	// The solo model is a choice of one in three, so the three actions have to share one radio
	// group; otherwise two of them could be active together.
	EXPECT_EQ (3u, g_slist_length (gtk_radio_action_get_group (afl->gobj ())));

	char const* const kinds[][2] = {
		{ "cut", "Cut" }, { "dim", "Dim" }, { "solo", "Solo" }, { "invert", "Invert" }
	};
	for (auto const& k : kinds) {
		// The first and last channel stand for the range. There are sixteen, numbered 0 to 15, so
		// the name ending in 16 checked below must not exist.
		for (int ch : { 0, 15 }) {
			EXPECT_EQ (string_compose ("%1 monitor channel %2", k[1], ch),
				   label_of ("Monitor", string_compose ("monitor-%1-%2", k[0], ch)));
		}
		EXPECT_FALSE (ActionManager::get_action ("Monitor", string_compose ("monitor-%1-16", k[0]), false));
	}
	// Four kinds for sixteen channels make 64, and the switch for the section and the one for the
	// processor box bring it to 66. A new action in this group has to be counted here.
	EXPECT_EQ (66u, ActionManager::get_action_group ("Monitor")->get_actions ().size ());
	// The three radio actions and the two toggles of the table above. The action for cancelling
	// solos is thus not part of this group.
	EXPECT_EQ (5u, ActionManager::get_action_group ("Solo")->get_actions ().size ());

	ASSERT_FALSE (ms->channel_button_sets ().empty ());
	// The button has to run the action numbered 0 and not 1, though a user sees it as the first
	// channel.
	Glib::RefPtr<Gtk::Action> first = ms->channel_button_sets ()[0]->cut_button.get_related_action ();
	ASSERT_TRUE (first);
	EXPECT_EQ ("monitor-cut-0", first->get_name ());
	Glib::RefPtr<Gtk::Action> cancel = ms->soloing_indicator ().get_related_action ();
	ASSERT_TRUE (cancel);
	EXPECT_EQ ("cancel-solo", cancel->get_name ());
}

TEST_F (MonitorSectionTest, TheIndicatorsLightAndTheirClicksCancel)
{
	shared_ptr<SORREL::Route> t1 = route ("Track 1"), t2 = route ("Track 2");
	// With listening on, a solo is a listen, so the first half covers the "Soloing" indicator for
	// AFL or PFL and the second half a solo in place.
	Config->set_solo_control_is_listen_control (true);
	t1->solo_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (s->solo ().listening ());
	EXPECT_TRUE (run_until ([&] { return ms->soloing_indicator ().get_active (); }));
	ASSERT_TRUE (click (ms->soloing_indicator ()));
	// The click has to clear the solo on the track itself; the session's listen state is checked
	// after it and the indicator last, since it follows the session.
	EXPECT_TRUE (run_until ([&] { return !t1->solo_control ()->self_soloed (); }));
	EXPECT_FALSE (s->solo ().listening ());
	EXPECT_TRUE (run_until ([&] { return !ms->soloing_indicator ().get_active (); }));

	Config->set_solo_control_is_listen_control (false);
	// Both conditions are needed for "Isolated": one isolated route and a solo on another.
	// Isolation alone would not meet the assertion below.
	t2->solo_isolate_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	t1->solo_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (s->solo ().soloing () && s->solo ().solo_isolated ());
	EXPECT_TRUE (run_until ([&] { return ms->isolated_indicator ().get_active (); }));
	ASSERT_TRUE (click (ms->isolated_indicator ()));
	EXPECT_TRUE (run_until ([&] { return !s->solo ().solo_isolated (); }));
	EXPECT_TRUE (t1->solo_control ()->self_soloed ()) << "the solo stays";
	// The isolation is gone already, and taking the solo off as well leaves both tracks as they
	// were found.
	t1->solo_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return !ms->isolated_indicator ().get_active (); }));
}

/* On the blink timer an active indicator goes dark in the off phase only
 * while "blink-alert-indicators" is on; off, it stays lit. The auditioning
 * indicator follows an audition, and a click on it ends the audition. */
TEST_F (MonitorSectionTest, TheIndicatorsBlinkAsConfiguredAndAuditioningCancels)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	// Kept to be put back at the end, as this is a setting of the whole program.
	bool const blinked = uic.get_blink_alert_indicators ();
	/* what an indicator shows over four blink phases, each read at the
	 * next phase, after the section has had its turn */
	auto states_of = [] (SorrelWidgets::SorrelButton& b) {
		std::set<bool> seen;
		int phases = 0;
		// The first phase is counted but not read, as the indicator may still show what it did
		// before the timer came round. Phases 2 to 5 are read, which makes four.
		sigc::connection c = Timers::blink_connect ([&] (bool) {
			if (++phases > 1) {
				seen.insert (b.get_active ());
			}
		});
		EXPECT_TRUE (run_until ([&] { return phases > 4; }));
		// The callback refers to locals of this lambda, so it has to be disconnected before they
		// go out of scope.
		c.disconnect ();
		return seen;
	};

	shared_ptr<SORREL::Route> t1 = route ("Track 1");
	t1->solo_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (s->solo ().soloing ());
	uic.set_blink_alert_indicators (true);
	EXPECT_EQ ((std::set<bool> { false, true }), states_of (ms->soloing_indicator ()));
	// The solo is still on. With the option off the indicator must be lit at each reading, so the
	// set holds true alone.
	uic.set_blink_alert_indicators (false);
	EXPECT_EQ ((std::set<bool> { true }), states_of (ms->soloing_indicator ())) << "steadily lit";
	t1->solo_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return !ms->soloing_indicator ().get_active (); }));

	std::string const tone = home + "/audition.wav";
	// Ten times 48000, so that the audition is still running when the click comes and ends because
	// of the click, not because the file is over.
	write_wav (tone, 10 * 48000);
	s->audition ().audition_file (tone);
	ASSERT_TRUE (run_until ([&] { return s->audition ().is_auditioning (); }));
	SorrelWidgets::SorrelButton& auditioning = ms->auditioning_indicator ();
	EXPECT_TRUE (run_until ([&] { return auditioning.get_active (); }));
	// The click has to stop the audition itself; the indicator going dark is waited for
	// separately, as it follows the session.
	ASSERT_TRUE (click (auditioning));
	EXPECT_TRUE (run_until ([&] { return !s->audition ().is_auditioning (); }));
	EXPECT_TRUE (run_until ([&] { return !auditioning.get_active (); }));
	uic.set_blink_alert_indicators (blinked);
}

/* With the pointer over the section its own keys apply. */
TEST_F (MonitorSectionTest, TheSectionsKeysActWhileThePointerIsOverIt)
{
	Gtk::Window& top = *dynamic_cast<Gtk::Window*> (ms->get_toplevel ());
	top.present ();
	// The key events go to the window that has the keyboard, so sending them earlier could reach
	// another window.
	ASSERT_TRUE (run_until ([&] { return top.property_has_toplevel_focus (); }));
	int x, y;
	ASSERT_TRUE (centre_of (ms->dim_level_knob (), x, y));
	// Aims beside the knob instead of at it: half of a 36 pixel knob is 18, so 30 to the left is
	// outside it while still over the section. Entering the section is what gives it the focus.
	ASSERT_TRUE (move_pointer (x - 30, y));
	ASSERT_TRUE (run_until ([&] { return ms->has_focus (); }));
	struct Case {
		const char* key;
		std::function<bool ()> done;
	};
	// The rows run in order and build on each other. "a" turns listening on, so "p" has just the
	// position to change and "s" has something to turn off. The first "c" mutes and the second one
	// ends it again. The rest stay on and are cleared after the loop.
	Case const cases[] = {
		{ "a",
		  [] {
			  return Config->get_solo_control_is_listen_control () &&
				 Config->get_listen_position () == SORREL::AfterFaderListen;
		  } },
		{ "p", [] { return Config->get_listen_position () == SORREL::PreFaderListen; } },
		{ "s", [] { return !Config->get_solo_control_is_listen_control (); } },
		{ "c", [&] { return mp->cut_all (); } },
		{ "c", [&] { return !mp->cut_all (); } },
		{ "d", [&] { return mp->dim_all (); } },
		{ "m", [&] { return mp->mono (); } },
		{ "1", [&] { return mp->cut (0); } },
		{ "2", [&] { return mp->cut (1); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.key);
		// Clears held modifier keys first, since a key with a modifier would be a different
		// shortcut.
		ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", c.key }));
		EXPECT_TRUE (run_until (c.done));
	}
	// The same "m" mutes a strip in the mixer. It has to stop at the section while the pointer is
	// there.
	EXPECT_EQ (0, route ("Track 1")->mute_control ()->get_value ()) << "the mixer's own m did not run";
	// Undoes the keys "1" and "2", which cut the channels with index 0 and 1.
	for (uint32_t ch = 0; ch < 2; ++ch) {
		mp->set_cut (ch, false);
	}
	mp->set_dim_all (false);
	mp->set_mono (false);

	/* into one of its own buttons the section keeps the focus; out of
	 * the docked section the mixer window's focus is cleared */
	ASSERT_TRUE (centre_of (ms->channel_button_sets ()[0]->cut_button, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	// The focus is expected to stay, so there is no change to wait for; pending events are handled
	// first to give a wrong one the chance to happen.
	run_pending ();
	EXPECT_TRUE (ms->has_focus ());
	pointer_to_corner ();
	EXPECT_TRUE (run_until ([&] { return !ms->has_focus () && top.get_focus () == nullptr; }));
}

TEST_F (MonitorSectionTest, TheMonitorStateSurvivesSaveAndReload)
{
	// Mixes a cut on one channel with a polarity switch on the other, so that a loader which swaps
	// the channels would be noticed.
	ActionManager::get_toggle_action ("Monitor", "monitor-cut-1")->set_active (true);
	ActionManager::get_toggle_action ("Monitor", "monitor-invert-0")->set_active (true);
	ActionManager::get_toggle_action ("Monitor Section", "monitor-dim-all")->set_active (true);
	mp->dim_level_control ()->set_value (0.4);
	ASSERT_TRUE (mp->cut (1) && mp->inverted (0) && mp->dim_all ());
	ASSERT_EQ (0, s->state ().save_state (""));
	// Gives up the fixture's share of the processor before the session that owns it is closed.
	mp.reset ();
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// The fixture's session pointer still means the old session after the reload and has to be
	// fetched again.
	s = ui->session ();
	// Having a processor is not enough, since it could be the old one for a moment. The section's
	// route has to be the new session's monitor bus.
	ASSERT_TRUE (
		run_until ([&] { return ms->monitor_processor () && ms->route () == s->monitor ().monitor_out (); }));
	mp = ms->monitor_processor ();
	EXPECT_TRUE (mp->cut (1));
	// The channel that was not cut is checked too: restoring the cut on both would otherwise pass.
	EXPECT_FALSE (mp->cut (0));
	EXPECT_TRUE (mp->inverted (0));
	EXPECT_TRUE (mp->dim_all ());
	EXPECT_NEAR (0.4, mp->dim_level_control ()->get_value (), 1e-6);
	// The processor was loaded and not switched by an action, so this tests that the section
	// copies the loaded state into its actions.
	EXPECT_TRUE (action_state ("Monitor", "monitor-cut-1")) << "the actions mirror the loaded processor";
	EXPECT_FALSE (action_state ("Monitor", "monitor-cut-0"));
	EXPECT_TRUE (action_state ("Monitor Section", "monitor-dim-all"));
	ASSERT_EQ (2u, ms->channel_button_sets ().size ());
	EXPECT_TRUE (ms->channel_button_sets ()[1]->cut_button.get_active ());
	EXPECT_TRUE (ms->channel_button_sets ()[0]->invert_button.get_active ());
	EXPECT_TRUE (ms->dim_all_widget ().get_active ());
}

/* The processors button shows and hides the bus's processor box, and is
 * marked while effects it hides are there. */
TEST_F (MonitorSectionTest, TheProcessorsButtonShowsTheBusEffects)
{
	// The widget name carries the mark: "processors present" while hidden effects exist,
	// "processors toggle" otherwise. The theme draws the two names differently, which the pixel
	// count below confirms.
	ProcessorBox& box = ms->monitor_processor_box ();
	EXPECT_FALSE (box.get_visible ());
	EXPECT_EQ ("monitor section processors toggle", ms->processors_toggle ().get_name ());
	ASSERT_TRUE (click (ms->processors_toggle ()));
	EXPECT_TRUE (run_until ([&] { return box.get_visible (); }));
	EXPECT_EQ (s->monitor ().monitor_out (), box.route ());
	ASSERT_TRUE (click (ms->processors_toggle ()));
	EXPECT_TRUE (run_until ([&] { return !box.get_visible (); }));
	EXPECT_EQ ("monitor section processors toggle", ms->processors_toggle ().get_name ())
		<< "no effects on the bus: nothing to mark";

	/* an effect of the user's, hidden: the button says it is there */
	XMLNode state ("Processor");
	// A type the program does not know still yields a processor to put on the bus, so the test
	// needs no plug-in to be installed.
	state.set_property ("type", std::string ("an-effect-this-build-lacks"));
	state.set_property ("name", std::string ("Effect"));
	shared_ptr<SORREL::Processor> effect = s->processor_from_state (state, 2, 0);
	// The mark is for effects shown to the user. The processors the bus has by itself did not set
	// it above, so this one has to count as visible.
	ASSERT_TRUE (effect && effect->display_to_user ());
	const int marked = pixels_changed_by (ms->processors_toggle (), [&] {
		// Waiting for the new name inside the change makes sure that the second picture is taken
		// after the mark was set.
		ASSERT_EQ (0, s->monitor ().monitor_out ()->add_processor (effect));
		EXPECT_TRUE (run_until (
			[&] { return ms->processors_toggle ().get_name () == "monitor section processors present"; }));
	});
	EXPECT_GT (marked, 10) << "the mark is seen";
	ASSERT_TRUE (click (ms->processors_toggle ()));
	EXPECT_TRUE (run_until ([&] { return box.get_visible (); }));
	EXPECT_EQ ("monitor section processors toggle", ms->processors_toggle ().get_name ()) << "shown, not marked";
	ASSERT_TRUE (click (ms->processors_toggle ()));
	EXPECT_TRUE (run_until ([&] { return !box.get_visible (); }));
	// The bus goes back without effects, so the button is unmarked for later tests.
	ASSERT_EQ (0, s->monitor ().monitor_out ()->remove_processor (effect));
}

/* Turning the option off removes the bus and unbinds the section. */
TEST_F (MonitorSectionTest, TurningTheMonitorSectionOffRemovesTheBus)
{
	ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (false);
	// The option and the bus are checked without waiting, so both have to change within the toggle
	// call. The section lets go of the processor through the main loop and is waited for.
	EXPECT_FALSE (Config->get_use_monitor_bus ());
	EXPECT_FALSE (s->monitor ().monitor_out ());
	EXPECT_TRUE (run_until ([&] { return !ms->monitor_processor (); }));
	// The knob has to drop its control as well; keeping it would hold on to the gain of a bus that
	// no longer exists.
	EXPECT_FALSE (ms->monitor_level_knob ().get_controllable ());
	/* and on again for what follows */
	ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (true);
	EXPECT_TRUE (run_until ([&] { return ms->monitor_processor () != nullptr; }));
}

/* The mixer's "show monitor section" toggle works only while the section
 * is docked; when the bus goes, the section leaves its frame and its
 * tear-off state is kept once in the engine configuration. */
TEST_F (MonitorSectionTest, TheTearOffAndTheBusDecideWhetherTheSectionCanBeToggled)
{
	// Both tearing off and the loss of the bus make this toggle insensitive, and the test goes
	// through each and back again.
	Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection");
	SorrelWidgets::TearOff& t = ms->tearoff ();
	EXPECT_TRUE (toggle->get_sensitive ());
	// Being in a frame is the starting point; the later check for no parent would prove nothing
	// otherwise.
	ASSERT_TRUE (ms->get_parent ());

	/* the grip beside the section takes all of it into its own window */
	EXPECT_EQ (&t, ms->get_child ());
	EXPECT_EQ (&t, ms->outer_row ().get_parent ());
	EXPECT_TRUE (t.grip ().get_visible ());
	t.tear_it_off ();
	EXPECT_FALSE (toggle->get_sensitive ()) << "torn off";
	// The row's parent tells where the contents are: the tear-off's own window now, and the
	// tear-off itself once it is put back.
	EXPECT_EQ (&t.tearoff_window (), ms->outer_row ().get_parent ());
	EXPECT_EQ ("Monitor", t.tearoff_window ().get_title ());
	t.put_it_back ();
	EXPECT_TRUE (toggle->get_sensitive ()) << "docked again";
	EXPECT_EQ (&t, ms->outer_row ().get_parent ());
	EXPECT_TRUE (ms->get_parent ()->get_visible ()) << "the action is on: the frame shows";

	// Saving now, then removing the bus, and then calling monitor_section_going_away by hand gives
	// the state several occasions to be written. The count below shows that they do not add
	// further nodes.
	ui->save_sorrel_state ();
	ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (false);
	ASSERT_TRUE (run_until ([&] { return !ms->get_parent (); })) << "the frame lets go of the section";
	EXPECT_FALSE (toggle->get_sensitive ());
	m->monitor_section_going_away ();
	XMLNode* tearoffs = Config->extra_xml ("UI")->child ("Tearoffs");
	ASSERT_TRUE (tearoffs);
	EXPECT_EQ (1u, tearoffs->children ("monitor-section").size ()) << "saved once, however often it goes";

	ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (true);
	// The parent is waited for along with the processor, as the section has to return to its frame
	// before the toggle makes sense again.
	ASSERT_TRUE (run_until ([&] { return ms->monitor_processor () && ms->get_parent (); }));
	EXPECT_TRUE (toggle->get_sensitive ());
}

TEST_F (MonitorSectionTest, TheOutputButtonsRoutingGridRoutesTheMonitorOutputs)
{
	shared_ptr<SORREL::Route> bus = ui->session ()->monitor ().monitor_out ();
	ASSERT_TRUE (bus);
	// Button 3 opens the routing grid directly; the menu's "Routing Grid" entry further down has
	// to lead to the same window.
	ASSERT_TRUE (click (ms->output_button (), 3));
	MonitorSelectorWindow* w = ms->output_selector ();
	ASSERT_NE (nullptr, w) << "a right click opens it";
	// Visible to GTK is not yet viewable on the screen, and the grid is going to be clicked.
	ASSERT_TRUE (run_until ([&] { return w->get_window () && w->get_window ()->is_viewable (); }));
	EXPECT_EQ (bus->output ()->name () + " output", w->get_title ());
	MonitorSelector& g = w->selector ();
	EXPECT_EQ (SORREL::DataType::AUDIO, g.shown_type ());
	EXPECT_FALSE (g.can_add_channels (bus->output ()->bundle ())) << "the monitor outputs are fixed";

	/* the first monitor output against the first port that can take it */
	std::string const out = bus->output ()->bundle ()->channel_ports (0).at (0);
	// Shared by the two lambdas below: find () fills them in and click_cell () uses the row and
	// column.
	size_t row = 0, col = 0;
	std::string dst;
	// Looks for the cell that joins the first monitor output to a single port. Once dst is set it
	// accepts that port alone, so calls after the first find the same pair even when the grid's
	// lines have moved.
	auto find = [&] () {
		std::vector<PortMatrixBody::Line> const& rows = g.body ().row_lines ();
		std::vector<PortMatrixBody::Line> const& cols = g.body ().column_lines ();
		for (size_t i = 0; i < rows.size (); ++i) {
			for (size_t j = 0; j < cols.size (); ++j) {
				SORREL::BundleChannel bc[2];
				// Sources stand at index 0 and destinations at 1, while the grid may show either
				// as rows. Filing each line under the side it belongs to makes the comparison
				// independent of the layout.
				bc[g.row_side ()] = rows[i].bc;
				bc[g.column_side ()] = cols[j].bc;
				std::vector<std::string> const s = bc[0].bundle->channel_ports (bc[0].channel);
				std::vector<std::string> const d = bc[1].bundle->channel_ports (bc[1].channel);
				// The source channel must consist of exactly this output, and the destination of
				// one port, so that a click makes or breaks one connection. A channel of several
				// ports could not be checked with a single question to the engine.
				if (s == std::vector<std::string> { out } && d.size () == 1 &&
				    (dst.empty () || d[0] == dst)) {
					row = i;
					col = j;
					dst = d[0];
					return true;
				}
			}
		}
		return false;
	};
	auto click_cell = [&] () {
		double cx, cy;
		int x, y;
		// Searches anew on each click, because a stored row and column could be out of date after
		// a connection changed.
		if (!find () || !g.body ().cell_centre (row, col, cx, cy)) {
			return false;
		}
		// The cell's centre is relative to the grid's window and the click needs a place on the
		// screen, so the window's origin is added.
		g.body ().get_window ()->get_origin (x, y);
		return click_at (x + (int) cx, y + (int) cy);
	};
	ASSERT_TRUE (find ()) << "a port to send to";
	// The pair may be connected already, as the bus may have been joined to the system's ports.
	// The first click has to reverse what is found and the second one restores it.
	bool const was = ui->session ()->engine ().connected_to (out, dst);
	ASSERT_TRUE (click_cell ());
	EXPECT_TRUE (run_until ([&] { return ui->session ()->engine ().connected_to (out, dst) != was; }))
		<< out << " and " << dst;
	ASSERT_TRUE (click_cell ());
	EXPECT_TRUE (run_until ([&] { return ui->session ()->engine ().connected_to (out, dst) == was; }));

	w->hide ();
	// The menu is made afresh by build_menu, so it is built before its items are searched here and
	// again for "Disconnect".
	ASSERT_TRUE (ms->output_button ().build_menu ());
	Gtk::MenuItem* grid = nullptr;
	for (Gtk::MenuItem& i : ms->output_button ().menu ().items ()) {
		if (i.get_label () == "Routing Grid") {
			grid = &i;
		}
	}
	ASSERT_NE (nullptr, grid);
	grid->activate ();
	// The window was hidden and not destroyed, and the menu entry has to show that one instead of
	// making a second.
	EXPECT_EQ (w, ms->output_selector ()) << "the same window again";
	EXPECT_TRUE (w->get_visible ());
	w->hide ();

	/* "Disconnect" takes every connection off the monitor outputs */
	SORREL::AudioEngine& e = ui->session ()->engine ();
	// Made on the engine directly, so that "Disconnect" has at least this connection to take away
	// and the test does not depend on the grid.
	ASSERT_EQ (0, e.connect (out, dst));
	ASSERT_TRUE (run_until ([&] { return e.connected_to (out, dst); }));
	ASSERT_TRUE (ms->output_button ().build_menu ());
	Gtk::MenuItem* off = nullptr;
	for (Gtk::MenuItem& i : ms->output_button ().menu ().items ()) {
		if (i.get_label () == "Disconnect") {
			off = &i;
		}
	}
	ASSERT_NE (nullptr, off);
	off->activate ();
	// Goes through each port of each channel in the output's bundle, since a single connection
	// left over means that the entry did not do its work.
	auto none = [&] () {
		for (uint32_t c = 0; c < bus->output ()->bundle ()->n_total (); ++c) {
			for (std::string const& p : bus->output ()->bundle ()->channel_ports (c)) {
				if (e.connected (p)) {
					return false;
				}
			}
		}
		return true;
	};
	EXPECT_TRUE (run_until (none));
	EXPECT_TRUE (run_until ([&] { return ms->output_button ().get_text () == "-"; }))
		<< ms->output_button ().get_text ();
}

/* The output menu offers the user's bundles, then the others, then the
 * routes' inputs by name, each only when it fits every type of the bus's
 * outputs and has ports of its own; it pops up where the pointer is. A
 * bundle chosen connects the outputs, and chosen again undoes it. */
TEST_F (MonitorSectionTest, TheOutputMenuOffersWhatFitsAndABundleChosenTwiceIsUndone)
{
	shared_ptr<SORREL::Route> bus = s->monitor ().monitor_out ();
	ASSERT_TRUE (bus);
	IOButton& out = ms->output_button ();
	SORREL::AudioEngine& e = s->engine ();
	std::vector<std::string> playback;
	// Physical outputs are the ports the program sends to, which is why they are called playback
	// here; the physical inputs below are the capture ports.
	e.get_physical_outputs (SORREL::DataType::AUDIO, playback);
	ASSERT_GE (playback.size (), 2u);
	std::vector<std::string> capture;
	e.get_physical_inputs (SORREL::DataType::AUDIO, capture);
	ASSERT_GE (capture.size (), 2u);
	// The flag says whether the bundle's ports are inputs, that is, can be sent to. Channels are
	// named from 1 and each holds one port.
	auto user = [&] (std::string const& name, bool inputs, std::vector<std::string> const& ports) {
		shared_ptr<SORREL::UserBundle> b (new SORREL::UserBundle (name, inputs));
		for (size_t i = 0; i < ports.size (); ++i) {
			b->add_channel (std::to_string (i + 1), SORREL::DataType::AUDIO, ports[i]);
		}
		s->bundles ().add_bundle (b);
		return b;
	};
	// The one that fits: two ports to send to, for two outputs. The three after it each miss one
	// condition: a single channel, ports that cannot be sent to, and the same ports as this
	// bundle.
	shared_ptr<SORREL::UserBundle> near = user ("Near_Field", true, { playback[0], playback[1] });
	user ("One_Speaker", true, { playback[0] });
	user ("Two_Mics", false, { capture[0], capture[1] });
	user ("Again", true, { playback[0], playback[1] });
	// Starts from no connections, so that the labels seen later come from the chosen bundle.
	bus->output ()->disconnect (nullptr);
	ASSERT_TRUE (run_until ([&] { return out.get_text () == "-"; })) << out.get_text ();

	// Reads what the user sees from the label widget inside each item. Separators are tested
	// first, as they are menu items too and have no label.
	auto labels = [&] () {
		std::vector<std::string> v;
		for (Gtk::Widget* c : out.menu ().get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (c);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			v.push_back (dynamic_cast<Gtk::SeparatorMenuItem*> (c) ? "-"
				     : l                                       ? std::string (l->get_text ())
									       : "?");
		}
		return v;
	};
	ASSERT_TRUE (out.build_menu ());
	std::vector<std::string> const offered = labels ();
	// Three entries at the front, two at the back and at least one route between them. This also
	// guards the ranges taken from both ends below.
	ASSERT_GE (offered.size (), 6u);
	EXPECT_EQ ((std::vector<std::string> { "Disconnect", "-", "Near Field" }),
		   std::vector<std::string> (offered.begin (), offered.begin () + 3))
		<< "a user's bundle first, an underscore shown as a space";
	EXPECT_EQ ((std::vector<std::string> { "-", "Routing Grid" }),
		   std::vector<std::string> (offered.end () - 2, offered.end ()));
	// The rejected bundles from above, and the monitor bus itself, whose outputs must not be
	// offered its own input.
	for (char const* never : { "One Speaker", "Two Mics", "Again", "Monitor" }) {
		EXPECT_EQ (std::find (offered.begin (), offered.end (), never), offered.end ()) << never;
	}
	/* the routes' inputs come last, by name */
	std::vector<std::string> routes;
	// Goes through the bundles in menu order. The names of route inputs are collected, and another
	// kind of bundle met after the first of them breaks the order.
	for (shared_ptr<SORREL::Bundle> const& b : out.menu_bundles ()) {
		bool const route_input =
			std::any_of (s->routes ().get_routes ()->begin (), s->routes ().get_routes ()->end (),
				     [&] (shared_ptr<SORREL::Route> const& r) { return r->input ()->bundle () == b; });
		if (route_input) {
			routes.push_back (b->name ());
		} else {
			EXPECT_TRUE (routes.empty ()) << b->name () << " after a route's input";
		}
	}
	ASSERT_FALSE (routes.empty ()) << "the master bus at least";
	EXPECT_TRUE (std::is_sorted (routes.begin (), routes.end ()));

	/* a real press: the menu opens where the pointer is */
	int x, y;
	ASSERT_TRUE (centre_of (out, x, y));
	ASSERT_TRUE (click_at (x, y));
	ASSERT_TRUE (run_until ([&] { return out.menu ().get_mapped (); })) << "the menu pops up";
	int mx, my;
	// The menu sits in a window of its own, whose origin is the place where it opened. Two pixels
	// of tolerance allow for its border.
	out.menu ().get_toplevel ()->get_window ()->get_origin (mx, my);
	EXPECT_NEAR (x, mx, 2) << "at the pointer, not the button's edge";
	out.menu ().popdown ();
	run_pending ();

	// Builds the menu again for each choice, as an earlier one may be stale. ASSERT and FAIL
	// return from this lambda alone, so the checks after each call show whether the choice had an
	// effect.
	auto choose = [&] (std::string const& label) {
		ASSERT_TRUE (out.build_menu ());
		for (Gtk::Widget* c : out.menu ().get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (c);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				i->activate ();
				return;
			}
		}
		FAIL () << label;
	};
	choose ("Near Field");
	// Ports count from 0 here: output 1 is the second and has to reach the second playback port,
	// so the bundle is joined channel by channel.
	EXPECT_TRUE (run_until ([&] { return e.connected_to (bus->output ()->audio (1)->full_name (), playback[1]); }));
	// The label names the two physical ports by number. It does not read "Near Field", though the
	// user's bundle made the connections.
	EXPECT_TRUE (run_until ([&] { return out.get_text () == "1/2"; })) << out.get_text ();
	choose ("Near Field");
	EXPECT_TRUE (run_until ([&] { return out.get_text () == "-"; })) << "chosen again, undone: " << out.get_text ();
	EXPECT_FALSE (e.connected_to (bus->output ()->audio (0)->full_name (), playback[0]));
	EXPECT_NE (std::string::npos, out.get_tooltip_markup ().find ("Disconnected"));

	// The session is shared by the suite, so the user bundles are removed again before they turn
	// up in other menus.
	shared_ptr<SORREL::SessionBundles::BundleList> bl = s->bundles ().list ();
	for (auto const& b : *bl) {
		if (boost::dynamic_pointer_cast<SORREL::UserBundle> (b)) {
			s->bundles ().remove_bundle (b);
		}
	}
	run_pending ();
}

/* Without a session a press says so, in a message box, and opens no menu. */
TEST_F (MonitorSectionTest, WithoutASessionThePressOnlyTellsThatNoChangeIsPossible)
{
	IOButton& out = ms->output_button ();
	// An empty route is how the button is brought into the state without a session while the
	// program keeps running.
	out.set_route (shared_ptr<SORREL::Route> (), nullptr);
	std::string told;
	// The click leads to a message box that needs an answer, so a timer looks for it every 50 ms,
	// notes its text and presses OK. It works from the main loop, even one the box runs itself.
	sigc::connection answer = Glib::signal_timeout ().connect (
		[&told] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w);
				if (d && d->get_mapped ()) {
					told = d->property_text ().get_value ();
					d->response (Gtk::RESPONSE_OK);
				}
			}
			// Returning true keeps the timer going for the boxes of the next two buttons.
			return true;
		},
		50);
	for (int button : { 1, 2, 3 }) {
		// Cleared for each button, or the text from the previous box would satisfy the wait.
		told.clear ();
		ASSERT_TRUE (click (out, button));
		EXPECT_TRUE (run_until ([&] { return !told.empty (); })) << "button " << button;
		EXPECT_EQ ("No session - no I/O changes are possible", told);
		EXPECT_FALSE (out.menu ().get_mapped ());
		// The routing window may exist, hidden, from an earlier test, so it is accepted as long as
		// it is not visible.
		EXPECT_FALSE (ms->output_selector () && ms->output_selector ()->get_visible ());
	}
	// The timer writes to a local string and would answer other message boxes too, so it ends
	// here. The route is then given back for the tests that follow.
	answer.disconnect ();
	out.set_route (s->monitor ().monitor_out (), nullptr);
	EXPECT_EQ (s->monitor ().monitor_out (), out.route ());
}

/* One change of the monitor bus's output refreshes the output button
 * once, however often the section was bound to the bus. */
TEST_F (MonitorSectionTest, OneChangeOfTheMonitorOutputRefreshesTheButtonOnce)
{
	shared_ptr<SORREL::Route> bus = s->monitor ().monitor_out ();
	ASSERT_TRUE (bus);
	// Binding the same session twice more would leave extra signal connections if the old ones
	// were not dropped, and each would refresh the button once.
	ms->set_session (s);
	ms->set_session (s);
	run_pending ();
	IOButton& out = ms->output_button ();
	int refreshed = 0;
	// The tooltip is set on a refresh, so the change signal of its property serves as a counter
	// without touching the button's code.
	sigc::connection counting =
		out.property_tooltip_markup ().signal_changed ().connect ([&refreshed] () { ++refreshed; });
	out.update ();
	// One refresh may set the property more than once, so the unit is measured instead of taken to
	// be 1. If it is 1, three leftover connections would show as 3 below.
	int const per_refresh = refreshed;
	ASSERT_GT (per_refresh, 0);
	refreshed = 0;
	bus->output ()->changed (SORREL::IOChange (SORREL::IOChange::ConnectionsChanged), nullptr); /* EMIT SIGNAL */
	ASSERT_TRUE (run_until ([&] { return refreshed > 0; }));
	// The first refresh ends the wait above; running what is pending lets surplus ones arrive
	// before the count is compared.
	run_pending ();
	EXPECT_EQ (per_refresh, refreshed);
	counting.disconnect ();
}

/* "New Plugin" of the section's processor box carries the mixer's quick
 * menu, and a plug-in chosen there goes on the monitor bus. */
TEST_F (MonitorSectionTest, ItsProcessorBoxAddsAPluginFromTheQuickMenu)
{
	// The quick menu is made from the known plug-ins, so the list has to be up to date before the
	// menu is looked at.
	SORREL::PluginManager::instance ().refresh ();
	run_pending ();
	Glib::RefPtr<Gtk::ToggleAction> shown =
		ActionManager::get_toggle_action ("Monitor", "toggle-monitor-processor-box", true);
	shown->set_active (true);
	ProcessorBox& box = ms->monitor_processor_box ();
	ASSERT_TRUE (run_until ([&] { return box.display ().get_mapped () && box.display ().get_height () > 10; }));
	// Counts the processors shown to the user: the flag adds 1 or 0. The bus has internal ones
	// too, which the box does not list.
	auto plugins = [&] {
		size_t n = 0;
		for (auto const& p : ms->route ()->processors ()) {
			n += p->display_to_user ();
		}
		return n;
	};
	size_t const before = plugins ();
	// A copy of the list from before, used at the end to tell what was added.
	SORREL::ProcessorList const had = ms->route ()->processors ();

	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	ASSERT_TRUE (menu);
	int x, y;
	ASSERT_TRUE (screen_origin (box.display (), x, y));
	// Aims at the middle, 5 pixels above the bottom edge, to press on the empty part below the
	// entries and get the menu of the box itself.
	ASSERT_TRUE (click_at (x + box.display ().get_width () / 2, y + box.display ().get_height () - 5, 3));
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
	Gtk::MenuItem* np = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ProcessorMenu/newplugin"));
	ASSERT_TRUE (np);
	EXPECT_TRUE (np->get_sensitive ());
	Gtk::Menu* quick = m->plugin_selector ()->plugin_menu ();
	ASSERT_TRUE (quick);
	// The same menu object is attached here and not a copy, so items found in it are the ones this
	// box's menu shows.
	ASSERT_EQ (quick, np->get_submenu ()) << "New Plugin offers the quick menu";

	/* By Creator, the reverb's maker, the reverb */
	Gtk::MenuItem* chosen = 0;
	for (Gtk::Widget* w : quick->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		// Entries without a submenu or with another title are passed over; null comes first in the
		// test, as separators and the like may not convert.
		if (!mi || mi->get_label () != "By Creator" || !mi->get_submenu ()) {
			continue;
		}
		for (Gtk::Widget* c : mi->get_submenu ()->get_children ()) {
			Gtk::MenuItem* ci = dynamic_cast<Gtk::MenuItem*> (c);
			if (!ci || !ci->get_submenu ()) {
				continue;
			}
			for (Gtk::Widget* p : ci->get_submenu ()->get_children ()) {
				Gtk::MenuItem* pi = dynamic_cast<Gtk::MenuItem*> (p);
				if (pi && pi->get_label () == "VK Ambia Plus Stereo (LV2)") {
					chosen = pi;
				}
			}
		}
	}
	ASSERT_TRUE (chosen) << "the reverb is offered";
	// The parent item is activated before the entry, the order in which a user would pass through
	// them.
	np->activate ();
	chosen->activate ();
	// Activating an item from code need not close the popup. Escape is sent just when it is still
	// open, since otherwise the key would go to whatever has the focus.
	if (menu->get_mapped ()) {
		ASSERT_TRUE (xdo ({ "key", "Escape" }));
	}
	ASSERT_TRUE (run_until ([&] { return !menu->get_mapped (); }));
	ASSERT_TRUE (run_until ([&] { return plugins () == before + 1; })) << "the plug-in went on the monitor bus";
	EXPECT_TRUE (run_until ([&] { return box.entries ().size () == before + 1; })) << "and shows in the box";
	// The last entry has to be the new one, as the click was below the others. The menu's label
	// adds the plug-in format, which the processor's name does not have.
	EXPECT_EQ ("VK Ambia Plus Stereo", box.entries ().back ()->processor ()->name ());

	// Collects whatever was not there before instead of looking for the reverb by name, so the bus
	// is restored even if more was added.
	SORREL::ProcessorList added;
	for (auto const& p : ms->route ()->processors ()) {
		if (std::find (had.begin (), had.end (), p) == had.end ()) {
			added.push_back (p);
		}
	}
	ms->route ()->remove_processors (added);
	shown->set_active (false);
	run_pending ();
}

/* the output column sits as high above the foot as the mixer's
 * scrollbar under the strips */
TEST_F (MonitorSectionTest, TheOutputColumnIsPaddedByTheMixersScrollbarHeight)
{
	// A scrollbar of the test's own gives the height to compare with. It takes its style from the
	// widget name and from the window around it, so it is named like the mixer's and put into a
	// window before it is measured.
	Gtk::Window w;
	Gtk::HScrollbar bar;
	bar.set_name ("MixerWindow");
	w.add (bar);
	// The style has to be in place before the size is asked for, or the height could be that of
	// the default theme.
	bar.ensure_style ();
	int const height = bar.size_request ().height;
	EXPECT_GT (height, 0);
	EXPECT_EQ (height, ms->output_padding ());

	// The padding belongs to the box around the column, not to the button, so the test climbs two
	// levels from the button.
	Gtk::Widget* column = ms->output_button ().get_parent ();
	ASSERT_TRUE (column);
	Gtk::Box* main = dynamic_cast<Gtk::Box*> (column->get_parent ());
	ASSERT_TRUE (main);
	gboolean expand, fill;
	guint padding;
	GtkPackType type;
	// The packing is read from the box itself, which shows that the height reported by the section
	// was really used. Packing at the end makes the padding count from the foot.
	gtk_box_query_child_packing (main->gobj (), column->gobj (), &expand, &fill, &padding, &type);
	EXPECT_EQ ((guint) height, padding);
	EXPECT_EQ (GTK_PACK_END, type);
}

/* the section's tear-off: a window of its own titled "Monitor", an
 * ordinary window while the section is docked, whose state the program
 * keeps with its own */
TEST_F (MonitorSectionTest, TheTearOffIsAMonitorWindowWhoseStateIsKept)
{
	SorrelWidgets::TearOff& t = ms->tearoff ();
	Gtk::Window& w = t.tearoff_window ();
	EXPECT_EQ ("Monitor", w.get_title ());
	EXPECT_FALSE (w.get_resizable ());
	EXPECT_EQ (Gdk::WINDOW_TYPE_HINT_NORMAL, w.get_type_hint ());
	// An earlier test may have torn the section off, so being docked is checked before it is torn
	// off here.
	EXPECT_FALSE (t.torn_off ());

	t.tear_it_off ();
	ASSERT_TRUE (run_until ([&] { return w.get_visible (); }));
	// Saved while torn off, so the settings have to hold true now and false after the second save
	// below.
	ui->save_sorrel_state ();
	XMLNode* node = ui->tearoff_settings ("monitor-section");
	ASSERT_TRUE (node);
	bool torn = false;
	// The return value says whether the property is there and the variable receives it; both are
	// checked, as a missing property would leave the variable as it was.
	EXPECT_TRUE (node->get_property ("tornoff", torn));
	EXPECT_TRUE (torn);

	t.put_it_back ();
	EXPECT_FALSE (w.get_visible ());
	ui->save_sorrel_state ();
	// Fetched again instead of reusing the pointer, since saving may have replaced the node.
	node = ui->tearoff_settings ("monitor-section");
	ASSERT_TRUE (node);
	EXPECT_TRUE (node->get_property ("tornoff", torn));
	EXPECT_FALSE (torn);
}

// In its own window the section no longer has the mixer around it, so this checks that the keys do
// not depend on the mixer window's handling.
TEST_F (MonitorSectionTest, TheTornOffSectionsKeysActInItsWindow)
{
	SorrelWidgets::TearOff& t = ms->tearoff ();
	Gtk::Window& w = t.tearoff_window ();
	t.tear_it_off ();
	ASSERT_TRUE (run_until ([&] { return w.get_visible (); }));
	w.present ();
	// The key events need the torn-off window to have the keyboard; being visible does not ensure
	// that.
	ASSERT_TRUE (run_until ([&] { return w.property_has_toplevel_focus (); }));
	int x, y;
	ASSERT_TRUE (centre_of (ms->dim_level_knob (), x, y));
	// Beside the knob, as in the docked test, so that the pointer is over the section and not over
	// a control.
	ASSERT_TRUE (move_pointer (x - 30, y));

	/* the section's own keys, and a global one of "Monitor Section" */
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "a" }));
	EXPECT_TRUE (run_until ([] {
		return Config->get_solo_control_is_listen_control () &&
		       Config->get_listen_position () == SORREL::AfterFaderListen;
	}));
	// Follows "a" on purpose: listening is on by then, so turning it off is a change that can be
	// seen.
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "s" }));
	EXPECT_TRUE (run_until ([] { return !Config->get_solo_control_is_listen_control (); }));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "d" }));
	EXPECT_TRUE (run_until ([&] { return mp->dim_all (); }));
	// Set back on the processor directly, as the switch is shared with the other tests.
	mp->set_dim_all (false);

	// Docks the section again, as the tests that start from a docked section share this program.
	t.put_it_back ();
	EXPECT_FALSE (w.get_visible ());
}
