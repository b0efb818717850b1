/* The mixer's actions on a running program with eight tracks: they act on
 * the strips selected in the mixer and nothing else, through the
 * "Mixer" group and through its keys; gain steps, monitoring flips, the
 * section toggles and strip selection. */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_track.h"
#include "sorrel/core_selection.h"
#include "sorrel/midi_track.h"
#include "sorrel/monitor_control.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"

#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "controls/sorrel_drop_shadow.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"
#include "xdo.h"

using boost::shared_ptr;

// Drives one running program with eight tracks through actions, hand-made GDK events, real key
// presses and pointer moves, and direct calls on the mixer, then reads the outcome from the
// engine's controls, the strip selection or a pane's scroll position. The program and its session
// are started once for the suite, so whatever a test leaves behind is there for the next. SetUp
// puts back only gain, mute, solo and the selection; a test that changes anything else restores
// it, often through a shared_ptr<void> whose deleter also runs when an ASSERT leaves the test
// early. Results that arrive through the main loop are polled with run_until before they are
// compared.
class MixerActionsTest : public MixerFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-mixer-actions-XXXXXX", 8); }

	void SetUp () override
	{
		ui->main_window_ref ().present ();
		// A fatal failure inside a helper returns only from that helper; the macro makes SetUp
		// stop as well, so the loop below does not run on a mixer that failed to show.
		ASSERT_NO_FATAL_FAILURE (show_mixer (8));
		for (auto const& r : *s->routes ().get_routes ()) {
			// NoGroup confines the write to this one route. Rec-enable and monitoring are not
			// reset here, so the tests that touch them put them back themselves.
			r->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
			r->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
			r->solo_control ()->set_value (0, Kiln::Controllable::NoGroup);
		}
		select ({});
	}

	// activate () runs the connected handlers before it returns, so a value they set directly can
	// be checked on the next line. On an insensitive action it does nothing, which shows up as an
	// unchanged value.
	static void act (char const* name) { ActionManager::get_action ("Mixer", name, true)->activate (); }
};

TEST_F (MixerActionsTest, MuteSoloAndRecordActOnTheSelectedStripsAlike)
{
	// Each row pairs an action with the control it should move, so the same steps run for all
	// three. The control is fetched anew from the route at each use.
	struct Case {
		char const* action;
		std::function<shared_ptr<SORREL::AutomationControl> (shared_ptr<SORREL::Route>)> control;
	};
	Case const cases[] = {
		{ "mute", [] (shared_ptr<SORREL::Route> r) { return r->mute_control (); } },
		{ "solo", [] (shared_ptr<SORREL::Route> r) { return r->solo_control (); } },
		{ "recenable", [] (shared_ptr<SORREL::Route> r) { return r->rec_enable_control (); } },
	};
	for (Case const& c : cases) {
		select ({});
		act (c.action);
		EXPECT_EQ (c.control (route ("Track 1"))->get_value (), 0)
			<< c.action << ": nothing selected, nothing done";

		// The two tracks start apart, at 0 and 1. An action that flipped each one separately would
		// leave 1 and 0 and fail the comparison below. Which common value comes out first is left
		// open; the second activation only has to change it on both.
		c.control (route ("Track 2"))->set_value (1, Kiln::Controllable::NoGroup);
		select ({ "Track 1", "Track 2" });
		act (c.action);
		double const v = c.control (route ("Track 1"))->get_value ();
		EXPECT_EQ (c.control (route ("Track 2"))->get_value (), v) << c.action << ": both end up alike";
		act (c.action);
		EXPECT_NE (c.control (route ("Track 1"))->get_value (), v) << c.action << ": and flip together";
		EXPECT_EQ (c.control (route ("Track 2"))->get_value (), c.control (route ("Track 1"))->get_value ());
		EXPECT_EQ (c.control (route ("Track 3"))->get_value (), 0) << c.action << ": not selected";
		// SetUp does not clear rec-enable, so the values are put back here, also for the sake of
		// the next row.
		for (auto const& n : { "Track 1", "Track 2" }) {
			c.control (route (n))->set_value (0, Kiln::Controllable::NoGroup);
		}
	}
}

TEST_F (MixerActionsTest, GainStepsReachTheGroupOnceAndUnityResets)
{
	struct Step {
		float from;
		bool up;
		float to;
	};
	// A step is about 0.1 dB: 1.0 goes to 1.011579 or 0.988553. Zero stays zero when stepped up,
	// so a silent strip does not start to sound. Near the bottom 2e-15 still steps normally to
	// 1.977e-15, while 1.2e-16 becomes exactly 0 even on the way up.
	Step const steps[] = {
		{ 1.f, true, 1.011579f },      { 1.f, false, 0.988553f }, { 0.f, true, 0.f },
		{ 2e-15f, false, 1.977e-15f }, { 1.2e-16f, true, 0.f },
	};
	for (Step const& st : steps) {
		// The tolerance is a thousandth of the expected value, since a fixed one would accept
		// anything for the 1e-15 row. The floor of 1e-30 is for the rows that expect 0, where the
		// relative part vanishes.
		EXPECT_NEAR (Mixer_UI::stepped_gain (st.from, st.up), st.to, std::max (1e-30f, st.to * 1e-3f))
			<< st.from << (st.up ? " up" : " down");
	}

	/* two members of a gain group selected, a third not: each steps once */
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Strings");
	s->groups ().add_route_group (g);
	for (auto const& n : { "Track 4", "Track 5", "Track 6" }) {
		g->add (route (n));
	}
	// Track 6 gets a level of its own without taking its group along. After the action it must be
	// one step above 0.5, which shows that a member steps from its own gain and does not copy that
	// of a selected one.
	route ("Track 6")->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	select ({ "Track 4", "Track 5", "Track 1" });
	EXPECT_EQ (m->selected_gaincontrols ().size (), 4u) << "three selected and the third member";
	act ("increment-gain");
	// If each selected member moved the whole group, Tracks 4 and 5 would have gone up twice, to
	// about 1.0233, instead of once to 1.011579.
	float const up = Mixer_UI::stepped_gain (1.f, true);
	for (auto const& n : { "Track 4", "Track 5", "Track 1" }) {
		EXPECT_FLOAT_EQ ((float) route (n)->gain_control ()->get_value (), up) << n;
	}
	EXPECT_FLOAT_EQ ((float) route ("Track 6")->gain_control ()->get_value (), Mixer_UI::stepped_gain (0.5f, true));
	EXPECT_DOUBLE_EQ (route ("Track 2")->gain_control ()->get_value (), 1.0) << "not selected";
	// One step up and two down leave the gain about one step below 1.0, so the unity action that
	// follows has something to reset.
	act ("decrement-gain");
	act ("decrement-gain");
	EXPECT_LT (route ("Track 1")->gain_control ()->get_value (), 1.0);

	select ({ "Track 1" });
	act ("unity-gain");
	EXPECT_DOUBLE_EQ (route ("Track 1")->gain_control ()->get_value (), 1.0);
	// The group would otherwise still link Tracks 4 to 6 in the tests that follow.
	s->groups ().remove_route_group (g);
}

TEST_F (MixerActionsTest, MonitoringFlipsEachRouteOnItsOwn)
{
	// The values act as bits, 1 for input and 2 for disk, with 0 for auto. The disk action turns 1
	// into 3 and 0 into 2, and a second one undoes both. The input action then turns 1 into 0 and
	// 0 into 1. Unlike mute and solo, the selected routes are not brought to a common value.
	auto mon = [&] (char const* n) { return route (n)->monitoring_control (); };
	mon ("Track 1")->set_value (SORREL::MonitorInput, Kiln::Controllable::NoGroup);
	mon ("Track 2")->set_value (SORREL::MonitorAuto, Kiln::Controllable::NoGroup);
	select ({ "Track 1", "Track 2" });
	act ("toggle-disk-monitor");
	EXPECT_EQ ((int) mon ("Track 1")->get_value (), 3);
	EXPECT_EQ ((int) mon ("Track 2")->get_value (), 2);
	act ("toggle-disk-monitor");
	EXPECT_EQ ((int) mon ("Track 1")->get_value (), 1);
	EXPECT_EQ ((int) mon ("Track 2")->get_value (), 0);
	act ("toggle-input-monitor");
	EXPECT_EQ ((int) mon ("Track 1")->get_value (), 0);
	EXPECT_EQ ((int) mon ("Track 2")->get_value (), 1);
	// Track 1 has already ended at 0, so only Track 2 has to be put back to auto.
	mon ("Track 2")->set_value (SORREL::MonitorAuto, Kiln::Controllable::NoGroup);
}

TEST_F (MixerActionsTest, SectionTogglesAreExclusiveOnANormalScreen)
{
	// The start is set by hand because the sections keep their state from test to test. Tall
	// strips and the screen scale are not set here; the test relies on the program's own values,
	// which the next test restores after changing them.
	m->switch_strip_eqs (false);
	m->switch_strip_bus (true);
	m->switch_strip_ctrls (false);
	act ("ToggleStripEQ");
	EXPECT_TRUE (m->showing_strip_eqs ());
	EXPECT_FALSE (m->showing_strip_bus ()) << "switching one on switches the others off";
	act ("ToggleStripEQ");
	EXPECT_FALSE (m->showing_strip_eqs ());
	EXPECT_FALSE (m->showing_strip_bus ()) << "switching one off changes no other";
	act ("ToggleStripCtrls");
	EXPECT_TRUE (m->showing_strip_ctrls ());
	act ("ToggleStripBus");
	EXPECT_TRUE (m->showing_strip_bus ());
	EXPECT_FALSE (m->showing_strip_ctrls ());
}

TEST_F (MixerActionsTest, SectionTogglesShareOnlyATallScreenWithTallStrips)
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	ScreenSizer& sizer = ScreenSizer::instance ();
	bool const tall = cfg.get_marten_tall_strips ();
	float const scale = sizer.suggested_scale;
	bool const eqs = m->showing_strip_eqs (), bus = m->showing_strip_bus (), ctrls = m->showing_strip_ctrls ();
	/* the strips as they were, or the tests after this one find them taller */
	std::shared_ptr<void> const restore (nullptr, [&] (void*) {
		// The settings go back before the sections, because switching a section on applies the
		// rule for the settings in force at that moment.
		cfg.set_marten_tall_strips (tall);
		sizer.suggested_scale = scale;
		m->switch_strip_eqs (eqs);
		m->switch_strip_bus (bus);
		m->switch_strip_ctrls (ctrls);
		run_pending ();
	});
	// Sections may be shown together only when both conditions hold: tall strips switched on and a
	// scale that is large enough. 0.95 is still too small and 1.0 is enough, so the limit itself
	// counts as tall.
	struct Case {
		bool tall;
		float scale;
		bool shared;
	};
	for (Case const& c : { Case { false, 1.0f, false }, Case { true, 0.95f, false }, Case { true, 1.0f, true },
			       Case { true, 1.5f, true } }) {
		cfg.set_marten_tall_strips (c.tall);
		sizer.suggested_scale = c.scale;
		m->switch_strip_eqs (false);
		m->switch_strip_bus (false);
		m->switch_strip_ctrls (false);
		// EQ comes last and is therefore shown in every case. The bus and control sections,
		// switched on before it, survive only where sharing is allowed.
		act ("ToggleStripBus");
		act ("ToggleStripCtrls");
		act ("ToggleStripEQ");
		EXPECT_TRUE (m->showing_strip_eqs ());
		EXPECT_EQ (c.shared, m->showing_strip_bus ()) << c.tall << " " << c.scale;
		EXPECT_EQ (c.shared, m->showing_strip_ctrls ()) << c.tall << " " << c.scale;
		// This goes through the setter instead of the action: the exclusive rule has to hold there
		// too, so in the unshared cases the EQs go off again.
		m->switch_strip_bus (true);
		EXPECT_EQ (c.shared, m->showing_strip_eqs ()) << "switched on directly: " << c.tall << " " << c.scale;
	}
}

TEST_F (MixerActionsTest, SelectionStepsAlongTheStripsAndClears)
{
	// The neighbours are taken from the mixer's own order and not from the track names, since that
	// is the order the step actions follow.
	std::list<MixerStrip*> const shown = m->packed_strips ();
	ASSERT_GE (shown.size (), 3u);
	auto first = shown.begin ();
	auto second = std::next (first);
	select ({ (*first)->route ()->name () });
	act ("select-next-stripable");
	ASSERT_TRUE (run_until ([&] { return m->selection ().selected (*second); }));
	// A single view means that the step moved the selection on; one that extended it would leave
	// two.
	EXPECT_EQ (m->selection ().views ().size (), 1u);
	act ("select-prev-stripable");
	ASSERT_TRUE (run_until ([&] { return m->selection ().selected (*first); }));
	act ("select-none");
	ASSERT_TRUE (run_until ([&] { return m->selection ().empty (); }));
}

TEST_F (MixerActionsTest, MixerKeysActOnTheSelectedStrips)
{
	select ({ "Track 7", "Track 8" });
	ui->main_window_ref ().present ();
	// The key goes to whichever window has the focus, so sending it before the main window has it
	// could deliver it elsewhere.
	ASSERT_TRUE (run_until ([&] { return ui->main_window_ref ().property_has_toplevel_focus (); }));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "m" }));
	// A real key press comes back through the X server and the main loop, hence the wait on Track
	// 7. Track 8 is checked right after it, as one activation handles both, and Track 6 shows that
	// an unselected strip is left alone.
	EXPECT_TRUE (run_until ([&] { return route ("Track 7")->mute_control ()->get_value () != 0; }));
	EXPECT_NE (route ("Track 8")->mute_control ()->get_value (), 0);
	EXPECT_EQ (route ("Track 6")->mute_control ()->get_value (), 0);
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "Up" }));
	EXPECT_TRUE (run_until ([&] { return route ("Track 8")->gain_control ()->get_value () > 1.0; }));
	EXPECT_DOUBLE_EQ (route ("Track 6")->gain_control ()->get_value (), 1.0);
}

TEST_F (MixerActionsTest, AGainEntryKeepsItsOwnKeysAndDropsAValueNotEnteredWhenThePointerLeaves)
{
	select ({ "Track 1" });
	Gtk::Window& top = ui->main_window_ref ();
	top.present ();
	ASSERT_TRUE (run_until ([&] { return top.property_has_toplevel_focus (); }));
	MixerStrip* ms = strip ("Track 1");
	Gtk::Entry& entry = ms->gpm.gain_display;
	ProcessorBox& box = ms->processors_box ();
	/* a row for the mixer's select-all to select */
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	// Scanning for plug-ins is needed only if no earlier step has filled the list.
	if (pm.lv2_plugin_info ().empty ()) {
		pm.refresh ();
	}
	std::shared_ptr<SORREL::PluginInfo> effect;
	for (auto const& pi : pm.lv2_plugin_info ()) {
		if (!pi->is_instrument () && !effect) {
			effect = pi;
		}
	}
	ASSERT_TRUE (effect) << "no plug-in in the run tree";
	shared_ptr<SORREL::Route> r = route ("Track 1");
	// Without a processor in the strip, the later check that none is selected would pass whatever
	// the key did.
	shared_ptr<SORREL::PluginInsert> added (new SORREL::PluginInsert (
		*s, effect->name, SORREL::PluginInsert::factory_for (*effect, (double) s->sample_rate ()),
		r->n_channels ()));
	ASSERT_EQ (0, r->add_processor (added));
	// Set up only after the plug-in was added, so there is always something to take out. It holds
	// the route and the insert by reference; both are declared earlier and so outlive it.
	std::shared_ptr<void> const take_out (nullptr, [&] (void*) { r->remove_processor (added); });
	ASSERT_TRUE (run_until ([&] { return !box.entries ().empty (); }));
	/* the entry in view: the strip may be taller than its pane */
	for (Gtk::Widget* w = ms; w; w = w->get_parent ()) {
		if (Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (w)) {
			Gtk::Adjustment* v = sw->get_vadjustment ();
			v->set_value (v->get_upper () - v->get_page_size ());
			break;
		}
	}
	run_pending ();
	ASSERT_TRUE (click (entry));
	ASSERT_TRUE (run_until ([&] { return entry.has_focus (); }));
	entry.set_text ("-6");
	// The cursor goes to the end with nothing selected, so the selection from 0 to 2, both
	// characters of "-6", can only come from the key.
	entry.set_position (-1);

	/* the program's key for selecting every processor selects the text */
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+a" }));
	int from = -1, to = -1;
	EXPECT_TRUE (run_until ([&] { return entry.get_selection_bounds (from, to) && from == 0 && to == 2; }));
	SORREL::ProcessorList chosen;
	box.get_selected_processors (chosen);
	EXPECT_TRUE (chosen.empty ()) << "no processor selected";

	/* out of the strip before Return: the value goes, the gain stays */
	int x, y;
	// Any point outside Track 1's strip would do; Track 3 is not next to it, so the pointer ends
	// up well clear of the border.
	ASSERT_TRUE (centre_of (*strip ("Track 3"), x, y));
	ASSERT_TRUE (move_pointer (x, y));
	// The text returns to "0.0", the level in dB for the gain of 1.0 that SetUp set. Had -6 been
	// applied on leaving, the gain would be near 0.5.
	EXPECT_TRUE (run_until ([&] { return entry.get_text () == "0.0"; })) << entry.get_text ();
	EXPECT_FALSE (entry.has_focus ());
	EXPECT_DOUBLE_EQ (1.0, route ("Track 1")->gain_control ()->get_value ());
}

TEST_F (MixerActionsTest, EveryMixerActionHasItsLabelAndKind)
{
	// The toggle column tells whether the action is a Gtk::ToggleAction, not whether it switches
	// something: the three ToggleStrip actions are plain ones although they turn sections on and
	// off.
	struct Row {
		char const* name;
		bool toggle;
		char const* label;
	};
	Row const rows[] = {
		{ "solo", false, "Toggle Solo on Mixer-Selected Tracks/Busses" },
		{ "mute", false, "Toggle Mute on Mixer-Selected Tracks/Busses" },
		{ "recenable", false, "Toggle Rec-enable on Mixer-Selected Tracks/Busses" },
		{ "increment-gain", false, "Increase Gain on Mixer-Selected Tracks/Busses" },
		{ "decrement-gain", false, "Decrease Gain on Mixer-Selected Tracks/Busses" },
		{ "unity-gain", false, "Set Gain to 0dB on Mixer-Selected Tracks/Busses" },
		{ "copy-processors", false, "Copy Selected Processors" },
		{ "cut-processors", false, "Cut Selected Processors" },
		{ "paste-processors", false, "Paste Selected Processors" },
		{ "delete-processors", false, "Delete Selected Processors" },
		{ "select-all-processors", false, "Select All (visible) Processors" },
		{ "toggle-processors", false, "Toggle Selected Processors" },
		{ "ab-plugins", false, "Toggle Selected Plugins" },
		{ "select-none", false, "Deselect all strips and processors" },
		{ "select-next-stripable", false, "Select Next Mixer Strip" },
		{ "select-prev-stripable", false, "Scroll Previous Mixer Strip" },
		{ "scroll-left", false, "Scroll Mixer Window to the left" },
		{ "scroll-right", false, "Scroll Mixer Window to the right" },
		{ "toggle-midi-input-active", false, "Toggle MIDI Input Active for Mixer-Selected Tracks/Busses" },
		{ "ToggleMixerList", true, "Mixer: Show Mixer List" },
		{ "ToggleVCAPane", true, "Mixer: Show VCAs" },
		{ "ToggleMartenPane", true, "Mixer: Show Martens" },
		{ "ToggleMonitorSection", true, "Mixer: Show Monitor Section" },
		{ "ToggleFoldbackStrip", true, "Mixer: Show Foldback Strip" },
		{ "toggle-disk-monitor", true, "Toggle Disk Monitoring" },
		{ "toggle-input-monitor", true, "Toggle Input Monitoring" },
		{ "ToggleStripEQ", false, "Mixer Strips: Toggle EQs" },
		{ "ToggleStripBus", false, "Mixer Strips: Toggle Sends" },
		{ "ToggleStripCtrls", false, "Mixer Strips: Toggle Input/Rec" },
	};
	for (Row const& r : rows) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", r.name, false);
		ASSERT_TRUE (a) << r.name;
		EXPECT_EQ (r.label, a->property_label ().get_value ()) << r.name;
		// cast_dynamic gives an empty pointer for an action of another kind, so its truth value is
		// the kind being compared.
		EXPECT_EQ (r.toggle, (bool) Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a)) << r.name;
	}
}

TEST_F (MixerActionsTest, TheProcessorActionsAreSensitive)
{
	/* they act on the strips' processor boxes */
	for (char const* name : { "copy-processors", "cut-processors", "paste-processors", "delete-processors",
				  "select-all-processors", "toggle-processors", "ab-plugins" }) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", name, false);
		ASSERT_TRUE (a) << name;
		// An insensitive action ignores activate (), and neither a menu item nor a key could then
		// reach the processor boxes.
		EXPECT_TRUE (a->get_sensitive ()) << name;
	}
}

namespace {

// Everything but type, button and state stays zero, including the window. That is enough for
// handlers called directly, but not for an event sent through GTK's own delivery.
GdkEventButton
release (guint button, guint state)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = button;
	ev.state = state;
	return ev;
}

} // namespace

TEST_F (MixerActionsTest, ClicksOnStripsSelectToggleAndExtendARange)
{
	guint const primary = Guikit::Keyboard::PrimaryModifier;
	guint const range = Guikit::Keyboard::RangeSelectModifier;
	struct Case {
		std::vector<std::string> before;
		guint button, state;
		std::string clicked;
		std::vector<std::string> after;
	};
	// A plain click leaves only the clicked strip, and the primary modifier adds or removes it.
	// The range modifier fills the gap in either direction: with Tracks 2 and 7 selected, a click
	// on 4 adds 3 and 4 and keeps 7. With nothing selected it takes just the clicked strip. Button
	// 3 on an unselected strip changes nothing, although the handler still reports the event as
	// handled.
	Case const cases[] = {
		{ { "Track 1", "Track 5" }, 1, 0, "Track 3", { "Track 3" } },
		{ { "Track 1" }, 1, primary, "Track 3", { "Track 1", "Track 3" } },
		{ { "Track 1", "Track 3" }, 1, primary, "Track 3", { "Track 1" } },
		{ { "Track 1", "Track 3" }, 1, 0, "Track 3", { "Track 3" } },
		{ { "Track 3" }, 1, 0, "Track 3", { "Track 3" } },
		{ {}, 1, range, "Track 4", { "Track 4" } },
		{ { "Track 2" }, 1, range, "Track 4", { "Track 2", "Track 3", "Track 4" } },
		{ { "Track 6" }, 1, range, "Track 4", { "Track 4", "Track 5", "Track 6" } },
		{ { "Track 2", "Track 7" }, 1, range, "Track 4", { "Track 2", "Track 3", "Track 4", "Track 7" } },
		{ { "Track 1" }, 3, 0, "Track 3", { "Track 1" } },
	};
	for (Case const& c : cases) {
		select (c.before);
		GdkEventButton ev = release (c.button, c.state);
		EXPECT_TRUE (m->strip_button_release_event (&ev, strip (c.clicked)));
		run_pending ();
		std::vector<std::string> now;
		// The names are gathered in strip order, so the expected lists must be written in that
		// order too.
		for (MixerStrip* ms : m->packed_strips ()) {
			if (m->selection ().selected (ms)) {
				now.push_back (ms->route ()->name ());
			}
		}
		EXPECT_EQ (c.after, now) << c.clicked << " button " << c.button << " state " << c.state;
		// The flag must be down again after each click, or it would carry over to a later
		// selection made elsewhere, which is supposed to scroll.
		EXPECT_FALSE (m->selection_without_scroll ());
	}
	select ({});
}

TEST_F (MixerActionsTest, TheProgramsEscapeClearsTheStripSelection)
{
	select ({ "Track 2", "Track 5" });
	// Escape belongs to the "Main" group, which act () does not look in.
	ActionManager::get_action ("Main", "Escape", true)->activate ();
	EXPECT_TRUE (run_until ([&] { return m->selection ().empty (); }));
}

namespace {

// Finds the horizontal adjustment of the nearest scrolled window around a widget, the widget
// itself included. The widget must already be packed inside one. The adjustment belongs to that
// window, so the reference is good only as long as the window is.
Gtk::Adjustment&
pane_position (Gtk::Widget& item)
{
	Gtk::Widget* w = &item;
	while (w && !dynamic_cast<Gtk::ScrolledWindow*> (w)) {
		w = w->get_parent ();
	}
	return *dynamic_cast<Gtk::ScrolledWindow&> (*w).get_hadjustment ();
}

} // namespace

TEST_F (MixerActionsTest, StepsAndTheWheelMoveTheStripPaneOneStripAtATime)
{
	/* a pane that hides more than two of the eight strips */
	float const divider = m->pane (4).get_divider (0);
	std::shared_ptr<void> const restore (nullptr, [&] (void*) { m->pane (4).set_divider (0, divider); });
	m->pane (4).set_divider (0, 0.6f);
	run_pending ();
	MixerStrip* first = strip ("Track 1");
	Gtk::Adjustment& adj = pane_position (*first);
	ASSERT_GT (adj.get_upper (), adj.get_page_size ()) << "eight strips are wider than the pane";
	// One width serves for all steps, so the strips passed over must be as wide as the first.
	double const w = first->get_allocation ().get_width ();

	adj.set_value (0);
	// Steps stop one pixel short of a strip's edge. With strips 100 wide, going right gives 99 and
	// then 199, and going left gives 99 again. From exactly 200, left also goes to 99 and not to
	// 199.
	act ("scroll-right");
	EXPECT_EQ (w - 1, adj.get_value ());
	act ("scroll-right");
	EXPECT_EQ (2 * w - 1, adj.get_value ());
	act ("scroll-left");
	EXPECT_EQ (w - 1, adj.get_value ());
	/* from a boundary: before the previous strip, then before the next boundary */
	adj.set_value (2 * w);
	act ("scroll-left");
	EXPECT_EQ (w - 1, adj.get_value ());
	act ("scroll-right");
	EXPECT_EQ (2 * w - 1, adj.get_value ());

	guint const tertiary = Guikit::Keyboard::TertiaryModifier;
	struct Case {
		GdkScrollDirection dir;
		guint state;
		double after;
	};
	// Each case starts at w, say 100. Right goes to 199 and left to 0, and the vertical wheel does
	// the same with the tertiary modifier held. Without it the position stays at 100, as the
	// vertical wheel alone does not move the pane sideways.
	for (Case const& c : { Case { GDK_SCROLL_RIGHT, 0, 2 * w - 1 }, Case { GDK_SCROLL_DOWN, tertiary, 2 * w - 1 },
			       Case { GDK_SCROLL_LEFT, 0, 0 }, Case { GDK_SCROLL_UP, tertiary, 0 },
			       Case { GDK_SCROLL_DOWN, 0, w }, Case { GDK_SCROLL_UP, 0, w } }) {
		adj.set_value (w);
		GdkEvent ev = {};
		ev.scroll.type = GDK_SCROLL;
		ev.scroll.window = strip ("Track 3")->get_window ()->gobj ();
		ev.scroll.direction = c.dir;
		ev.scroll.state = c.state;
		// The event is offered to the strip first and then to its parents until one handles it, as
		// with a real wheel. It lives on the stack and is not freed by GDK, so the window in it
		// needs no extra reference.
		gtk_propagate_event (GTK_WIDGET (strip ("Track 3")->gobj ()), &ev);
		EXPECT_EQ (c.after, adj.get_value ()) << c.dir << " state " << c.state;
	}
}

TEST_F (MixerActionsTest, StepsOnTheMixBusPaneLeaveOutAHiddenCell)
{
	std::vector<shared_ptr<SORREL::Route>> busses;
	for (int i = 0; i < 4; ++i) {
		busses.push_back (s->routes ().new_audio_route (2, 2, nullptr, 1, "Marten").front ());
	}
	// Guards run in reverse order of declaration: the divider and the cell's width are put back
	// before the busses go.
	std::shared_ptr<void> const gone (nullptr, [&] (void*) {
		for (auto const& b : busses) {
			s->routes ().remove_route (b);
		}
		run_pending ();
	});
	std::vector<int> cells;
	for (auto const& b : busses) {
		ASSERT_GE (b->mix_bus_number (), 1);
		// Mix busses count from 1 and their cells from 0.
		cells.push_back (b->mix_bus_number () - 1);
	}
	/* the second one wider than the others, so that its width shows if it is counted */
	Gtk::Widget& wide = m->mix_bus_cell (cells[1]);
	std::shared_ptr<void> const narrow (nullptr, [&] (void*) { wide.set_size_request (-1, -1); });
	// A widget that has not been laid out yet reports a width of about one pixel, so the wait is
	// for a real one.
	ASSERT_TRUE (run_until ([&] { return m->mix_bus_cell (cells[0]).get_allocation ().get_width () >= 10; }));
	int const w = m->mix_bus_cell (cells[0]).get_allocation ().get_width ();
	wide.set_size_request (w + 60, -1);
	ASSERT_TRUE (run_until ([&] { return wide.get_allocation ().get_width () == w + 60; }));
	/* hidden after it was laid out: its old width must not count */
	for (Gtk::TreeModel::Row const& r : m->strips_model ()->children ()) {
		// The model row is found by its stripable, and its path is passed as a string to switch
		// the visibility of that bus.
		if (shared_ptr<SORREL::Stripable> (r[m->strips_columns ().stripable]) == busses[1]) {
			m->track_visibility_changed (m->strips_model ()->get_path (r).to_string ());
		}
	}
	ASSERT_TRUE (run_until ([&] { return !wide.get_visible (); }));

	/* a mix-bus pane narrower than its cells */
	float const divider = m->pane (4).get_divider (0);
	std::shared_ptr<void> const restore (nullptr, [&] (void*) { m->pane (4).set_divider (0, divider); });
	m->pane (4).set_divider (0, 0.97f);
	run_pending ();
	Gtk::Adjustment& adj = pane_position (m->mix_bus_cell (cells[0]));
	ASSERT_TRUE (run_until ([&] { return adj.get_upper () > adj.get_page_size () + 2; }));
	double const w0 = m->mix_bus_cell (cells[0]).get_allocation ().get_width ();
	double const w2 = m->mix_bus_cell (cells[2]).get_allocation ().get_width ();
	double const most = adj.get_upper () - adj.get_page_size ();
	// Both stops must lie inside the scroll range; otherwise the adjustment would cut the values
	// short and the comparisons below would say nothing about the cells.
	ASSERT_GT (most, w0 + w2) << "the pane shows less than the first two shown cells";

	adj.set_value (0);
	// With shown cells 80 wide and the hidden one 140, the stops are 79 and then 159. If the
	// hidden cell were counted, the second stop would be 219.
	m->mt_scroll_right ();
	EXPECT_EQ (w0 - 1, adj.get_value ());
	m->mt_scroll_right ();
	EXPECT_EQ (w0 + w2 - 1, adj.get_value ());
	m->mt_scroll_left ();
	EXPECT_EQ (w0 - 1, adj.get_value ());
	adj.set_value (w0 + w2);
	m->mt_scroll_left ();
	EXPECT_EQ (w0 - 1, adj.get_value ());
}

TEST_F (MixerActionsTest, SpillingAMixBusShowsItsFeedersOnceAndTheViewComesBackWhereItWas)
{
	shared_ptr<SORREL::Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Marten").front ();
	std::shared_ptr<void> const gone (nullptr, [&] (void*) {
		// The spill ends before its bus is removed, so the mixer is not left showing the feeders
		// of a route that has gone.
		m->show_spill (shared_ptr<SORREL::Stripable> ());
		s->routes ().remove_route (bus);
		run_pending ();
	});
	int const n = bus->mix_bus_number ();
	ASSERT_GE (n, 1);
	// The sends are enabled for Track 5 first and Track 2 second, yet the spill must list them in
	// strip order.
	for (char const* t : { "Track 5", "Track 2" }) {
		s->routes ().route_by_name (t)->send_enable_control (n - 1)->set_value (1, Kiln::Controllable::NoGroup);
		ASSERT_TRUE (s->routes ().route_by_name (t)->feeds (*bus)) << t;
	}
	auto shown = [this] {
		std::vector<std::string> v;
		for (MixerStrip* ms : m->packed_strips ()) {
			v.push_back (ms->route ()->name ());
		}
		return v;
	};
	std::vector<std::string> const all = shown ();
	ASSERT_EQ (8u, all.size ());

	/* scrolled along a narrow pane */
	float const divider = m->pane (4).get_divider (0);
	std::shared_ptr<void> const restore (nullptr, [&] (void*) { m->pane (4).set_divider (0, divider); });
	m->pane (4).set_divider (0, 0.6f);
	run_pending ();
	Gtk::Adjustment& adj = pane_position (*strip ("Track 1"));
	ASSERT_TRUE (run_until ([&] { return adj.get_upper () - adj.get_page_size () > 20; }));
	// Cut to a whole pixel so that the position can be compared exactly after the view returns.
	double const at = (int) ((adj.get_upper () - adj.get_page_size ()) / 2);
	adj.set_value (at);

	int told = 0;
	// Counts the notifications: one for the spill, one for its end, and none for a repeated call
	// of either kind. The slot refers to a local variable and the mixer outlives the test, so it
	// has to be disconnected before the test returns.
	sigc::connection c = m->spill_changed.connect ([&] (shared_ptr<SORREL::Stripable>) { ++told; });
	m->show_spill (bus);
	run_pending ();
	EXPECT_EQ (std::vector<std::string> ({ "Track 2", "Track 5" }), shown ());
	EXPECT_TRUE (m->showing_spill_for (bus));
	m->show_spill (bus);
	EXPECT_EQ (1, told) << "the same spill again tells nobody";

	m->show_spill (shared_ptr<SORREL::Stripable> ());
	// The old position is out of reach while only two strips are shown. It can return only after
	// all eight are back and laid out, hence the wait for both together.
	EXPECT_TRUE (run_until ([&] { return shown () == all && adj.get_value () == at; }))
		<< adj.get_value () << " of " << at;
	EXPECT_EQ (2, told);
	m->show_spill (shared_ptr<SORREL::Stripable> ());
	EXPECT_EQ (2, told);
	c.disconnect ();
	for (char const* t : { "Track 5", "Track 2" }) {
		s->routes ().route_by_name (t)->send_enable_control (n - 1)->set_value (0, Kiln::Controllable::NoGroup);
	}
}

TEST_F (MixerActionsTest, AClickScrollsTheStripIntoViewOnlyWhenItIsCutOff)
{
	Gtk::Adjustment& adj = pane_position (*strip ("Track 1"));
	adj.set_value (0);
	auto click = [this] (char const* name) {
		GdkEventButton ev = release (2, 0);
		m->strip_button_release_event (&ev, strip (name));
	};
	Gtk::Allocation const last = strip ("Track 8")->get_allocation ();
	click ("Track 8");
	// The view moves just far enough to bring the strip's right edge to the pane's: a strip ending
	// at 1600 in a pane 1000 wide gives 600.
	double const right = (int) (last.get_x () + last.get_width () - adj.get_page_size ());
	EXPECT_EQ (right, adj.get_value ());
	click ("Track 7");
	EXPECT_EQ (right, adj.get_value ()) << "whole in view: stays";
	click ("Track 1");
	EXPECT_EQ (0, adj.get_value ());
}

TEST_F (MixerActionsTest, AStripSelectedElsewhereComesIntoView)
{
	/* a pane that hides some of the eight strips */
	float const divider = m->pane (4).get_divider (0);
	std::shared_ptr<void> const restore (nullptr, [&] (void*) {
		select ({});
		m->pane (4).set_divider (0, divider);
	});
	m->pane (4).set_divider (0, 0.6f);
	run_pending ();
	Gtk::Adjustment& adj = pane_position (*strip ("Track 1"));
	ASSERT_GT (adj.get_upper (), adj.get_page_size ());
	adj.set_value (0);
	/* the engine's selection, as the editor makes it */
	s->selection ().clear_stripables ();
	// The empty control means that the route itself is selected and not one of its parameters. The
	// mixer learns of it by signal, so its own selection is awaited.
	s->selection ().add (route ("Track 8"), shared_ptr<SORREL::AutomationControl> ());
	ASSERT_TRUE (run_until ([&] { return m->selection ().selected (strip ("Track 8")); }));
	Gtk::Allocation const last = strip ("Track 8")->get_allocation ();
	EXPECT_EQ ((int) (last.get_x () + last.get_width () - adj.get_page_size ()), adj.get_value ());
	s->selection ().clear_stripables ();
	s->selection ().add (route ("Track 1"), shared_ptr<SORREL::AutomationControl> ());
	ASSERT_TRUE (run_until ([&] { return m->selection ().selected (strip ("Track 1")); }));
	EXPECT_EQ (0, adj.get_value ());
	/* a click on a strip scrolls only as far as that strip needs, not
	 * back to the first selected one */
	double const end = adj.get_upper () - adj.get_page_size ();
	adj.set_value (end);
	// The primary modifier keeps Track 1 selected while Track 8 is added. A scroll to the first
	// selected strip would therefore jump to 0, and staying at the end proves that only the
	// clicked strip counts.
	GdkEventButton ev = release (1, Guikit::Keyboard::PrimaryModifier);
	m->strip_button_release_event (&ev, strip ("Track 8"));
	run_pending ();
	EXPECT_TRUE (m->selection ().selected (strip ("Track 8")));
	EXPECT_TRUE (m->selection ().selected (strip ("Track 1")));
	EXPECT_EQ (end, adj.get_value ());
}

TEST_F (MixerActionsTest, AShortRowEndsRightAfterItsLastStrip)
{
	std::vector<std::string> const hidden = { "Track 3", "Track 4", "Track 5", "Track 6", "Track 7", "Track 8" };
	for (std::string const& n : hidden) {
		m->hide_strip (strip (n));
	}
	ASSERT_TRUE (run_until ([&] { return m->packed_strips ().size () == 2; }));
	MixerStrip* last = strip ("Track 2");
	// The scroll range follows the hidden strips only at the next layout. Until it fits the page,
	// the step below would still have room to move.
	ASSERT_TRUE (run_until ([&] {
		Gtk::Adjustment& a = pane_position (*last);
		return a.get_upper () <= a.get_page_size ();
	}));
	Gtk::Adjustment& adj = pane_position (*last);
	act ("scroll-right");
	EXPECT_EQ (0, adj.get_value ()) << "nothing to step over";

	/* the shadow, then the add button, at the last strip's right edge */
	int edge = last->get_allocation ().get_x () + last->get_allocation ().get_width ();
	int found = 0;
	// The edge moves on by each widget's width, so the next must start exactly where the last one
	// ended: after a strip ending at 300 and a shadow 8 wide, the button is due at 308. The count
	// of two keeps the loop from passing without a match.
	for (Gtk::Widget* w : dynamic_cast<Gtk::Container*> (last->get_parent ())->get_children ()) {
		if (dynamic_cast<SorrelWidgets::SorrelDropShadow*> (w) || dynamic_cast<Gtk::Button*> (w)) {
			EXPECT_EQ (edge, w->get_allocation ().get_x ()) << G_OBJECT_TYPE_NAME (w->gobj ());
			edge += w->get_allocation ().get_width ();
			++found;
		}
	}
	EXPECT_EQ (2, found);
	for (std::string const& n : hidden) {
		m->show_strip (strip (n));
	}
	ASSERT_TRUE (run_until ([&] { return m->packed_strips ().size () == 8; }));
}

TEST_F (MixerActionsTest, TheStripAtAPointOfTheWindow)
{
	MixerStrip* one = strip ("Track 1");
	MixerStrip* two = strip ("Track 2");
	pane_position (*one).set_value (0);
	run_pending ();
	int x, y;
	// strip_by_x () takes positions in the mixer's contents, while a strip's own allocation is
	// relative to its parent, so the left edge is translated first.
	ASSERT_TRUE (two->translate_coordinates (m->contents (), 0, 0, x, y));
	EXPECT_EQ (one, m->strip_by_x (x)) << "a boundary pixel is the left strip's";
	EXPECT_EQ (two, m->strip_by_x (x + 1));
	EXPECT_EQ (nullptr, m->strip_by_x (-10));
}

TEST_F (MixerActionsTest, DroppedFavouriteInstrumentsBecomeMidiTracksAtTheEnd)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	if (pm.lv2_plugin_info ().empty ()) {
		pm.refresh ();
	}
	std::list<std::shared_ptr<SORREL::PluginPreset>> entries;
	std::shared_ptr<SORREL::PluginInfo> instrument, effect;
	for (auto const& pi : pm.lv2_plugin_info ()) {
		(pi->is_instrument () ? instrument : effect) = pi;
	}
	ASSERT_TRUE (instrument && effect);
	// The effect goes in before the instrument, so that pop_back () later leaves a list with no
	// instrument in it.
	entries.push_back (std::make_shared<SORREL::PluginPreset> (effect));
	entries.push_back (std::make_shared<SORREL::PluginPreset> (instrument));
	size_t const before = s->routes ().get_routes ()->size ();
	// Of the two entries only the instrument makes a track, so exactly one route is added. The
	// drag context is empty because no real drag takes place.
	EXPECT_TRUE (m->add_instrument_tracks (entries, Glib::RefPtr<Gdk::DragContext> (), 0));
	ASSERT_TRUE (run_until ([&] { return s->routes ().get_routes ()->size () == before + 1; }));
	shared_ptr<SORREL::Route> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		// The new route is recognised by having no strip yet or by a name that starts with "MIDI",
		// whichever applies when the loop runs.
		if (!strip (r->name ()) || r->name ().find ("MIDI") == 0) {
			made = r;
		}
	}
	ASSERT_TRUE (made);
	EXPECT_TRUE (boost::dynamic_pointer_cast<SORREL::MidiTrack> (made));
	for (auto const& r : *s->routes ().get_routes ()) {
		// The master and monitor routes have places of their own and are left out of the
		// comparison.
		if (r != made && !r->is_master () && !r->is_monitor ()) {
			EXPECT_LT (r->presentation_info ().order (), made->presentation_info ().order ()) << r->name ();
		}
	}
	entries.pop_back ();
	EXPECT_FALSE (m->add_instrument_tracks (entries, Glib::RefPtr<Gdk::DragContext> (), 0)) << "no instrument";
	s->routes ().remove_route (made);
	// Drops the test's own reference as well, so that it does not keep the removed route alive.
	made.reset ();
	ASSERT_TRUE (run_until ([&] { return s->routes ().get_routes ()->size () == before; }));
}

TEST_F (MixerActionsTest, AContextClickOnAnEmptyPaneOpensTheAddTracksDialog)
{
	GdkEventButton plain = release (1, 0);
	// An ordinary click must be reported as not handled, so that it can go on to other handlers.
	EXPECT_FALSE (m->strip_scroller_button_release (&plain));
	EXPECT_FALSE (m->masters_scroller_button_release (&plain));
	for (bool masters : { false, true }) {
		GdkEventButton ctx = release (3, 0);
		EXPECT_TRUE (masters ? m->masters_scroller_button_release (&ctx)
				     : m->strip_scroller_button_release (&ctx));
		ASSERT_TRUE (run_until ([&] {
			// The pointer is tested first because the dialog may not have been built yet.
			return ui->add_route_dialog_ptr () && ui->add_route_dialog_ptr ()->is_visible ();
		})) << masters;
		// Hidden again so that the second round shows the dialog opening for the other pane and
		// not still standing from the first.
		ui->add_route_dialog_ptr ()->hide ();
		run_pending ();
	}
}
