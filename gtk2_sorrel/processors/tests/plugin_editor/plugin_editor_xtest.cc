/* The plug-in editor window on the run tree's phaser: the bar's bypass,
 * latency, reset and presets against the insert, its keyboard-focus
 * button, the generic and the LV2 editor on the bar's base, an enumeration's drop-down both
 * ways, the new-preset dialog's choices; and the scan's progress dialog.
 * The generic editor on plug-ins made of control ports: its layout in
 * frames, columns and groups, its rows by descriptor, the automation
 * state buttons, an output's meter. */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include <gtkmm/alignment.h>
#include <gtkmm/frame.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>

#include "config/ui_configuration.h"
#include "controls/fastmeter.h"
#include "controls/sorrel_dropdown.h"
#include "guikit/keyboard.h"
#include "sorrel/automation_control.h"
#include "sorrel/latent.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "lanes/automation_controller.h"
#include "processors/generic_plugin_ui.h"
#include "processors/lv2_plugin_ui.h"
#include "processors/new_plugin_preset_dialog.h"
#include "processors/plug_ui_base.h"
#include "processors/plugin_display.h"
#include "processors/plugin_presets_ui.h"
#include "processors/plugin_scan_dialog.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "processors/processor_window_proxy.h"
#include "tests/fixture.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

/* last: Xlib's macros would clash with the toolkit's names */
#include <gdk/gdkx.h>
#include <lv2/atom/atom.h>

using boost::shared_ptr;
using SORREL::AutomationControl;
using SORREL::PluginInsert;

namespace {

const char* phaser_uri = "http://martenzeta.invalid/vk/lv2/mtPhaser/stereo";

} // namespace

class PluginEditorTest : public MixerFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-plugin-editor-XXXXXX", 1); }

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 900);
		ASSERT_NO_FATAL_FAILURE (show_mixer (1));
		SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
		if (pm.lv2_plugin_info ().empty ()) {
			pm.refresh ();
		}
		std::shared_ptr<SORREL::PluginInfo> info;
		for (auto const& p : pm.lv2_plugin_info ()) {
			if (p->unique_id == phaser_uri) {
				info = p;
			}
		}
		ASSERT_TRUE (info);
		shared_ptr<SORREL::Route> r = track ();
		ASSERT_TRUE (r);
		pi.reset (new PluginInsert (*s, info->name,
					    PluginInsert::factory_for (*info, (double) s->sample_rate ()),
					    r->n_channels ()));
		ASSERT_EQ (0, r->add_processor (pi));
		ProcessorBox& box = strip (r->name ())->processors_box ();
		ASSERT_TRUE (run_until ([&] { return box.find_window_proxy (pi); }));
		box.generic_edit_processor (pi);
		ASSERT_TRUE (run_until ([&] {
			w = dynamic_cast<PluginUIWindow*> (box.get_processor_ui (pi));
			return w && w->get_mapped ();
		}));
	}

	void TearDown () override
	{
		if (pi) {
			track ()->remove_processor (pi, 0, true);
			run_pending ();
		}
	}

	shared_ptr<SORREL::Route> track () const
	{
		for (auto const& r : *s->routes ().get_routes ()) {
			if (boost::dynamic_pointer_cast<SORREL::Track> (r)) {
				return r;
			}
		}
		return shared_ptr<SORREL::Route> ();
	}

	uint32_t port_named (std::string const& n) const
	{
		uint32_t port = 0;
		while (port < pi->plugin ()->port_count () && pi->plugin ()->port_info (port).name != n) {
			++port;
		}
		return port;
	}

	/* one of the tests' own LV2 plug-ins on the track, with its editor */
	shared_ptr<PluginInsert> echo_insert (std::string const& uri)
	{
		for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
			if (p->unique_id == uri) {
				shared_ptr<PluginInsert> ins (new PluginInsert (
					*s, p->name, PluginInsert::factory_for (*p, (double) s->sample_rate ()),
					track ()->n_channels ()));
				if (track ()->add_processor (ins) == 0) {
					return ins;
				}
			}
		}
		return shared_ptr<PluginInsert> ();
	}

	/* activates the drop-down's item of that label */
	static bool choose (SorrelWidgets::SorrelDropdown& d, std::string const& label)
	{
		for (Gtk::Widget* m : d.menu ().get_children ()) {
			Gtk::MenuItem* const mi = dynamic_cast<Gtk::MenuItem*> (m);
			Gtk::Label* const l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
			if (l && l->get_text () == label) {
				mi->activate ();
				return true;
			}
		}
		return false;
	}

	shared_ptr<PluginInsert> pi;
	PluginUIWindow* w = 0;
};

/* A click on Bypass asks the engine; the light follows only what the
 * engine reports, also for changes made elsewhere. */
TEST_F (PluginEditorTest, BypassFollowsTheInsertBothWays)
{
	PlugUIBase* e = w->editor ();
	ASSERT_TRUE (pi->active ());
	EXPECT_FALSE (e->bypass_button.get_active ());
	ASSERT_TRUE (click (e->bypass_button));
	EXPECT_TRUE (run_until ([&] { return !pi->active () && e->bypass_button.get_active (); }));
	ASSERT_TRUE (click (e->bypass_button));
	EXPECT_TRUE (run_until ([&] { return pi->active () && !e->bypass_button.get_active (); }));
	pi->set_active (false);
	EXPECT_TRUE (run_until ([&] { return e->bypass_button.get_active (); })) << "switched off elsewhere";
	pi->set_active (true);
	EXPECT_TRUE (run_until ([&] { return !e->bypass_button.get_active (); }));

	/* a new editor on a switched-off insert starts lit */
	pi->set_active (false);
	PluginUIWindow other (pi, false, false);
	EXPECT_TRUE (other.editor ()->bypass_button.get_active ());
	pi->set_active (true);
	EXPECT_TRUE (run_until ([&] { return !other.editor ()->bypass_button.get_active (); }));
}

/* The latency button's text: the global zero switch first, then the
 * user's override, then what the plug-in reports. */
TEST_F (PluginEditorTest, TheLatencyTextFollowsTheSwitchAndTheOverride)
{
	PlugUIBase* e = w->editor ();
	struct {
		bool zero;
		long long user; // -1: none
		char const* text;
	} const cases[] = {
		{ false, -1, "0" },
		{ false, 512, "512 spl" },
		{ true, 512, "0" },
		{ false, 0, "0" },
	};
	for (auto const& k : cases) {
		SORREL::Latent::_zero_latency = k.zero;
		if (k.user < 0) {
			pi->unset_user_latency ();
		} else {
			pi->set_user_latency (k.user);
		}
		e->set_latency_label ();
		EXPECT_EQ (k.text, e->latency_button.get_text ()) << k.zero << " " << k.user;
	}
	SORREL::Latent::_zero_latency = false;
	pi->unset_user_latency ();
}

TEST_F (PluginEditorTest, EnumerationIsADropDownOfItsNames)
{
	uint32_t const port = port_named ("LFO Shape");
	shared_ptr<AutomationControl> c = pi->control (port);
	ASSERT_TRUE (c);
	SorrelWidgets::SorrelDropdown* d = w->generic_editor ()->dropdown (port);
	ASSERT_TRUE (d);
	EXPECT_FALSE (w->generic_editor ()->slider (port));
	ASSERT_TRUE (choose (*d, "Triangle"));
	EXPECT_DOUBLE_EQ (2.0, c->get_value ()) << d->get_text ();
	EXPECT_TRUE (run_until ([&] { return d->get_text () == "Triangle"; })) << d->get_text ();
	c->set_value (6.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return d->get_text () == "Rising Ramp"; }));
	/* a plain control keeps its slider */
	EXPECT_TRUE (w->generic_editor ()->slider (port_named ("Regeneration")));
}

/* Reset sets every control back to its default, unless a control plays
 * its automation. */
TEST_F (PluginEditorTest, ResetSetsTheControlsToTheirDefaultsUnlessOnePlays)
{
	EXPECT_EQ ("Preset Browser", w->editor ()->preset_browser_button.get_text ());
	shared_ptr<AutomationControl> regen = pi->control (port_named ("Regeneration"));
	shared_ptr<AutomationControl> shape = pi->control (port_named ("LFO Shape"));
	ASSERT_TRUE (regen && shape);
	const double moved = regen->normal () == regen->upper () ? regen->lower () : regen->upper ();
	regen->set_value (moved, Kiln::Controllable::NoGroup);
	shape->set_value (shape->normal () == 2.0 ? 3.0 : 2.0, Kiln::Controllable::NoGroup);

	shape->set_automation_state (SORREL::Play);
	w->editor ()->reset_button.signal_clicked ();
	EXPECT_DOUBLE_EQ (moved, regen->get_value ()) << "a playing control stops the reset";
	shape->set_automation_state (SORREL::Off);

	w->editor ()->reset_button.signal_clicked ();
	EXPECT_DOUBLE_EQ (regen->normal (), regen->get_value ());
	EXPECT_DOUBLE_EQ (shape->normal (), shape->get_value ());
}

namespace {

/* the responses of a dialog's buttons, whatever their order */
std::multiset<int>
responses (Gtk::Dialog& d)
{
	std::multiset<int> r;
	for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
		r.insert (d.get_response_for_widget (*w));
	}
	return r;
}

} // namespace

TEST_F (PluginEditorTest, PresetsAddSaveDelete)
{
	uint32_t const port = port_named ("Regeneration");
	shared_ptr<AutomationControl> c = pi->control (port);
	ASSERT_TRUE (c);
	c->set_value (0.25, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (w->editor ()->add_preset ("Editor Test"));
	EXPECT_TRUE (run_until ([&] { return w->editor ()->preset_dropdown.get_text () == "Editor Test"; }));

	/* the new-preset dialog: a taken name needs "Replace" */
	{
		NewPluginPresetDialog d (pi->plugin (), "New Preset");
		struct {
			char const* name;
			bool replace;
			bool replace_sensitive;
			bool add_sensitive;
		} const cases[] = {
			{ "", false, false, false },           { "Another", false, false, true },
			{ "Editor Test", false, true, false }, { "Editor Test", true, true, true },
			{ "Editor Test", false, true, false }, { "", true, false, false },
		};
		for (auto const& k : cases) {
			d.name_entry ().set_text (k.name);
			d.replace_button ().set_active (k.replace);
			EXPECT_EQ (k.replace_sensitive, d.replace_button ().get_sensitive ()) << k.name;
			EXPECT_EQ (k.add_sensitive, d.add_button ()->get_sensitive ()) << k.name << " " << k.replace;
		}
		/* Cancel and Add, Add answering accept */
		EXPECT_EQ ((std::multiset<int> { Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_ACCEPT }), responses (d));
		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, d.get_response_for_widget (*d.add_button ()));
	}
	{
		NewPluginPresetDialog d (pi->plugin (), "New Favorite", true);
		EXPECT_EQ ((std::multiset<int> { Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_NO, Gtk::RESPONSE_ACCEPT }),
			   responses (d));
		bool found = false;
		for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
			Gtk::Button* b = dynamic_cast<Gtk::Button*> (w);
			if (b && b->get_label () == "New Favorite Only") {
				found = true;
				EXPECT_EQ (Gtk::RESPONSE_NO, d.get_response_for_widget (*b));
			}
		}
		EXPECT_TRUE (found);
	}

	/* Save writes the controls over the current preset */
	c->set_value (0.75, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (w->editor ()->save_preset ());
	c->set_value (0.1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (pi->load_preset (pi->last_preset ()));
	EXPECT_NEAR (0.75, c->get_value (), 1e-6);

	ASSERT_TRUE (w->editor ()->delete_preset ());
	for (auto const& r : pi->plugin ()->get_presets ()) {
		EXPECT_NE ("Editor Test", r.label);
	}
}

/* The drop-down, "*", Save and Delete follow what the insert reports:
 * Save only for a changed user preset, and the menu's empty last item
 * clears the current preset. */
TEST_F (PluginEditorTest, PresetBarFollowsTheLoadedPreset)
{
	SorrelWidgets::SorrelDropdown& d = w->editor ()->preset_dropdown;
	auto bar_is = [&] (std::string const& text, char const* mark, bool save, bool del) {
		return run_until ([&] {
			return d.get_text () == text && w->editor ()->preset_modified_label.get_text () == mark &&
			       w->editor ()->save_button.get_sensitive () == save &&
			       w->editor ()->delete_button.get_sensitive () == del;
		});
	};
	auto items = [&] () { return std::vector<Gtk::Widget*> (d.menu ().get_children ()); };
	size_t const presets = pi->plugin ()->get_presets ().size ();
	ASSERT_EQ (presets + 1, items ().size ());
	EXPECT_TRUE (bar_is ("(none)", "", false, false));

	shared_ptr<AutomationControl> c = pi->control (port_named ("Regeneration"));
	ASSERT_TRUE (c);
	c->set_value (0.3, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (w->editor ()->add_preset ("Bar Test"));
	EXPECT_TRUE (bar_is ("Bar Test", "", false, true)) << "a fresh user preset: nothing to save";
	EXPECT_TRUE (run_until ([&] { return items ().size () == presets + 2; }));
	Gtk::MenuItem* last = dynamic_cast<Gtk::MenuItem*> (items ().back ());
	ASSERT_TRUE (last);
	EXPECT_EQ ("", last->get_label ()) << "the empty item stays last";

	c->set_value (0.6, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (bar_is ("Bar Test", "*", true, true));
	w->editor ()->save_button.signal_clicked ();
	EXPECT_TRUE (bar_is ("Bar Test", "", false, true)) << "saved: no longer changed";

	/* choosing the empty item clears the preset, and nothing is loaded */
	c->set_value (0.1, Kiln::Controllable::NoGroup);
	dynamic_cast<Gtk::MenuItem*> (items ().back ())->activate ();
	EXPECT_TRUE (bar_is ("(none)", "", false, false));
	EXPECT_FALSE (pi->last_preset ().valid);
	EXPECT_NEAR (0.1, c->get_value (), 1e-6);

	/* choosing the preset's item loads it */
	for (Gtk::Widget* i : items ()) {
		if (Gtk::MenuItem* m = dynamic_cast<Gtk::MenuItem*> (i)) {
			if (m->get_label () == "Bar Test") {
				m->activate ();
			}
		}
	}
	EXPECT_TRUE (bar_is ("Bar Test", "", false, true));
	EXPECT_NEAR (0.6, c->get_value (), 1e-6);
	EXPECT_TRUE (pi->plugin ()->remove_preset ("Bar Test"));
	EXPECT_TRUE (run_until ([&] { return items ().size () == presets + 1; }));
}

TEST_F (PluginEditorTest, ScanDialogShowsTheLibrariesAndCloses)
{
	PluginScanDialog d (false, true);
	/* every text the dialog showed, while it was up */
	std::vector<std::string> shown;
	/* a text set on a label that is not shown is never seen */
	bool label_hidden = false;
	d.message_label ().property_label ().signal_changed ().connect ([&] () {
		if (d.get_visible ()) {
			shown.push_back (d.message_label ().get_text ());
			label_hidden |= !d.message_label ().get_visible ();
		}
	});
	d.start ();
	auto const lib = std::find_if (shown.begin (), shown.end (), [] (std::string const& t) {
		return t.find ("LADSPA: ") == 0 && t.find (".so") != std::string::npos;
	});
	EXPECT_NE (shown.end (), lib) << "the run tree's channel strip was read, in view";
	if (lib != shown.end ()) {
		EXPECT_EQ (std::string::npos, lib->find ('/')) << "the file's name alone";
	}
	EXPECT_FALSE (label_hidden) << "the step is in view";
	for (std::string const& t : shown) {
		EXPECT_NE (0u, t.find (": ")) << "every step says what it is: " << t;
	}
	EXPECT_FALSE (d.get_visible ()) << "closed at the end";
	EXPECT_FALSE (SORREL::PluginManager::instance ().lv2_plugin_info ().empty ());
}

/* A library the scan had to skip (here one that crashes when read) is
 * named in a window of its own once the scan is over, which the start
 * does not wait for. */
TEST_F (PluginEditorTest, ScanDialogTellsTheLibrariesItSkipped)
{
	char const* broken = getenv ("BROKEN_LADSPA");
	ASSERT_TRUE (broken);
	char tmpl[] = "/tmp/mz-skipped-XXXXXX";
	ASSERT_TRUE (mkdtemp (tmpl));
	std::string const dir = tmpl, lib = dir + "/crashing.so";
	ASSERT_EQ (0, symlink ((std::string (broken) + "/broken_crash.so").c_str (), lib.c_str ()));
	char const* was = getenv ("LADSPA_PATH");
	std::string const path = was ? was : "";
	setenv ("LADSPA_PATH", dir.c_str (), 1);
	/* under the address sanitizer the scanner would report the crash and
	 * exit instead of dying by the signal */
	char const* asan = getenv ("ASAN_OPTIONS");
	std::string const asan_was = asan ? asan : "";
	setenv ("ASAN_OPTIONS", (asan_was + (asan_was.empty () ? "" : ":") + "handle_segv=0").c_str (), 1);
	{
		PluginScanDialog d (false, false);
		d.start ();
	}
	setenv ("LADSPA_PATH", path.c_str (), 1);
	auto shown = [] () -> Gtk::MessageDialog* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w);
			if (m && m->get_visible () && m->get_title () == "Plug-in libraries skipped") {
				return m;
			}
		}
		return nullptr;
	};
	Gtk::MessageDialog* told = nullptr;
	ASSERT_TRUE (run_until ([&] { return (told = shown ()) != nullptr; }));
	std::string const text = told->property_secondary_text ().get_value ();
	EXPECT_NE (std::string::npos, text.find (lib)) << text;
	EXPECT_NE (std::string::npos, text.find ("crashed")) << text;
	told->response (Gtk::RESPONSE_OK);
	EXPECT_TRUE (run_until ([&] { return !shown (); })) << "answered, it goes";
	std::string const rm = "rm -rf '" + dir + "'";
	EXPECT_EQ (0, system (rm.c_str ()));
	if (asan) {
		setenv ("ASAN_OPTIONS", asan_was.c_str (), 1);
	} else {
		unsetenv ("ASAN_OPTIONS");
	}
}

/* A quiet scan (at start, no new user, the option off) appears only for
 * a library really read; after a cancel the next step takes it away. A
 * verbose one stays and only greys its cancel. The timeout row shows the
 * share of the configured time left. */
TEST_F (PluginEditorTest, ScanDialogIsQuietUntilALibraryIsReadAndTheTimeoutBarShowsTheShareLeft)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	UIConfiguration& ui = UIConfiguration::instance ();
	bool const was_shown = ui.get_show_plugin_scan_window ();
	int const was_timeout = pm.scan_timeout ();
	ui.set_show_plugin_scan_window (false);
	pm.set_scan_timeout (300);
	{
		PluginScanDialog d (true, false);
		d.message_handler ("LADSPA", "/lib/ladspa/cached.so", false);
		EXPECT_FALSE (d.get_mapped ()) << "a library taken from the cache shows nothing";
		d.message_handler ("closeme", "", false);
		EXPECT_FALSE (d.get_mapped ());
		d.plugin_scan_timeout (150);
		EXPECT_EQ (0., d.timeout_bar ().get_fraction ()) << "hidden: the timeout is not followed";

		d.message_handler ("LADSPA", "/lib/ladspa/read.so", true);
		EXPECT_TRUE (d.get_mapped ());
		EXPECT_EQ ("LADSPA: read.so", d.message_label ().get_text ());
		EXPECT_TRUE (d.cancel_button ().is_sensitive ());
		EXPECT_FALSE (d.timeout_button ().is_sensitive ());
		d.plugin_scan_timeout (150);
		EXPECT_NEAR (0.5, d.timeout_bar ().get_fraction (), 1e-6);
		EXPECT_TRUE (d.timeout_button ().is_sensitive ());
		d.plugin_scan_timeout (600);
		EXPECT_NEAR (1., d.timeout_bar ().get_fraction (), 1e-6) << "more than the limit: full";
		d.timeout_button ().clicked ();
		EXPECT_FALSE (d.timeout_button ().is_sensitive ()) << "it stops the timeout once";
		d.plugin_scan_timeout (0);
		EXPECT_FALSE (d.timeout_button ().is_sensitive ());

		d.cancel_button ().clicked ();
		EXPECT_TRUE (pm.cancelled ());
		d.message_handler ("LADSPA", "/lib/ladspa/next.so", true);
		EXPECT_FALSE (d.get_mapped ()) << "quiet: a cancelled scan closes at once";
		d.message_handler ("LADSPA", "/lib/ladspa/later.so", true);
		EXPECT_NE ("LADSPA: later.so", d.message_label ().get_text ()) << "no longer listening";
	}
	{
		PluginScanDialog v (false, true);
		v.message_handler ("LADSPA", "/lib/ladspa/one.so", false);
		EXPECT_TRUE (v.get_mapped ()) << "verbose: every step is shown";
		EXPECT_FALSE (v.cancel_button ().is_sensitive ());
		v.message_handler ("LADSPA", "/lib/ladspa/two.so", true);
		EXPECT_TRUE (v.get_mapped ());
		EXPECT_FALSE (v.cancel_button ().is_sensitive ()) << "the scan is cancelled already";
		v.message_handler ("closeme", "", false);
		EXPECT_FALSE (v.get_mapped ());
	}
	/* a scan starts uncancelled */
	pm.refresh (true);
	EXPECT_FALSE (pm.cancelled ());
	pm.set_scan_timeout (was_timeout);
	ui.set_show_plugin_scan_window (was_shown);
}

/* a LADSPA plug-in of the system's on the track: its switches are check boxes */
TEST_F (PluginEditorTest, SwitchesAreToggleButtonsOnALadspaInsert)
{
	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : SORREL::PluginManager::instance ().ladspa_plugin_info ()) {
		if (p->name == "TAP Stereo Echo") {
			info = p;
		}
	}
	ASSERT_TRUE (info) << "tap-plugins is one of the benchmarks' peers";
	shared_ptr<PluginInsert> echo (new PluginInsert (*s, info->name,
							 PluginInsert::factory_for (*info, (double) s->sample_rate ()),
							 track ()->n_channels ()));
	ASSERT_EQ (0, track ()->add_processor (echo));
	ProcessorBox& box = strip (track ()->name ())->processors_box ();
	ASSERT_TRUE (run_until ([&] { return box.find_window_proxy (echo); }));
	box.generic_edit_processor (echo);
	PluginUIWindow* ew = 0;
	ASSERT_TRUE (run_until ([&] {
		ew = dynamic_cast<PluginUIWindow*> (box.get_processor_ui (echo));
		return ew && ew->get_mapped ();
	}));
	uint32_t port = 0;
	while (port < echo->plugin ()->port_count () && echo->plugin ()->port_info (port).name != "Swap Outputs") {
		++port;
	}
	shared_ptr<AutomationControl> c = echo->control (port);
	ASSERT_TRUE (c);
	SorrelWidgets::SorrelButton* t = ew->generic_editor ()->toggle (port);
	ASSERT_TRUE (t);
	EXPECT_FALSE (ew->generic_editor ()->slider (port));
	EXPECT_FALSE (t->get_active ());
	settle ();
	ASSERT_TRUE (click (*t));
	EXPECT_TRUE (run_until ([&] { return c->get_value () == c->upper (); })) << c->get_value ();
	EXPECT_TRUE (t->get_active ());
	c->set_value (c->lower (), Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return !t->get_active (); }));
	track ()->remove_processor (echo, 0, true);
	run_pending ();
}

TEST_F (PluginEditorTest, InsertGoingAwayStopsTheWindowFollowingIt)
{
	EXPECT_EQ (PluginInsert::LV2, pi->type ());
	EXPECT_STREQ ("PluginEditor", w->get_name ().c_str ());
	EXPECT_STREQ ("plugin_ui", w->get_role ().c_str ());

	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : SORREL::PluginManager::instance ().ladspa_plugin_info ()) {
		if (p->name == "TAP Stereo Echo") {
			info = p;
		}
	}
	ASSERT_TRUE (info);
	/* an insert on no route: only this window listens to it */
	shared_ptr<PluginInsert> echo (
		new PluginInsert (*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()), 2));
	EXPECT_EQ (PluginInsert::LADSPA, echo->type ());
	PluginUIWindow ew (echo, false, false);
	ew.show ();
	ASSERT_TRUE (run_until ([&] { return ew.get_mapped (); }));
	uint32_t port = 0;
	while (port < echo->plugin ()->port_count () && echo->plugin ()->port_info (port).name != "Swap Outputs") {
		++port;
	}
	shared_ptr<AutomationControl> c = echo->control (port);
	SorrelWidgets::SorrelButton* t = ew.generic_editor ()->toggle (port);
	ASSERT_TRUE (c && t);
	c->set_value (c->upper (), Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return t->get_active (); }));
	/* no pin window for an insert on no route: Pinout opens nothing */
	ASSERT_FALSE (PluginPinWindowProxy::find (echo));
	size_t const windows = Gtk::Window::list_toplevels ().size ();
	ew.editor ()->manage_pins ();
	run_pending ();
	EXPECT_EQ (windows, Gtk::Window::list_toplevels ().size ());

	echo->drop_references ();
	ASSERT_TRUE (run_until ([&] { return ew.going_away (); }));
	c->set_value (c->lower (), Kiln::Controllable::NoGroup);
	run_pending ();
	EXPECT_TRUE (t->get_active ()) << "a control of a removed insert moved its window";
	EXPECT_TRUE (ew.get_mapped ()) << "the window stays until its owner deletes it";
	EXPECT_FALSE (ew.editor ()->insert) << "the bar lets the insert go";
	EXPECT_FALSE (ew.editor ()->plugin);
}

/* Reset is offered exactly while no control plays its automation, and
 * follows each control's state change without a click. */
TEST_F (PluginEditorTest, ResetIsSensitiveUnlessAControlPlays)
{
	PlugUIBase* e = w->editor ();
	shared_ptr<AutomationControl> shape = pi->control (port_named ("LFO Shape"));
	ASSERT_TRUE (shape);
	struct {
		SORREL::AutoState state;
		bool sensitive;
	} const cases[] = {
		{ SORREL::Play, false }, { SORREL::Off, true },   { SORREL::Write, true },
		{ SORREL::Play, false }, { SORREL::Touch, true }, { SORREL::Off, true },
	};
	for (auto const& k : cases) {
		shape->set_automation_state (k.state);
		EXPECT_TRUE (run_until ([&] { return e->reset_button.get_sensitive () == k.sensitive; }))
			<< (int) k.state;
	}
}

namespace {

/* a plain key as the window gets it from the display */
bool
send_key (Gtk::Window& w, guint keyval)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
	ev->key.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->key.send_event = TRUE;
	ev->key.time = GDK_CURRENT_TIME;
	ev->key.state = 0;
	ev->key.keyval = keyval;
	ev->key.string = g_strdup ("");
	bool const handled = gtk_widget_event (GTK_WIDGET (w.gobj ()), ev);
	gdk_event_free (ev);
	return handled;
}

} // namespace

/* The focus button switches between two images and tooltips, tells the
 * window, and decides whether a plain key reaches the editor's widget
 * before the program's shortcut of that key. */
TEST_F (PluginEditorTest, TheFocusButtonHandsTheKeysToThePlugin)
{
	/* the bar of an LV2 editor has the button; any editor holds one */
	PluginUIWindow ow (pi, false, true);
	LV2PluginUI* lv2 = ow.own_editor ();
	ASSERT_TRUE (lv2);
	ow.set_title ("focus");
	ow.show ();
	ASSERT_TRUE (run_until ([&] { return ow.get_mapped () && lv2->focus_button.get_mapped (); }));
	ASSERT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ());

	std::vector<bool> told;
	lv2->KeyboardFocusToggled.connect ([&] (bool y) { told.push_back (y); });
	std::string const off_tip = lv2->focus_button.get_tooltip_text ();
	EXPECT_NE (std::string::npos, off_tip.find ("would normally use as a shortcut"));
	EXPECT_EQ (lv2->focus_out_image (), lv2->focus_button.get_child ());
	Glib::RefPtr<Gdk::Pixbuf> off, on;
	PixelBox const box = grab_face (lv2->focus_button, off);
	ASSERT_GT (colours_in (off, box), 1u) << "the image is drawn";

	/* the plug-in's own widget, which the window hands the keyboard focus
	 * on every key; Home is also a shortcut (to the start) */
	ASSERT_TRUE (run_until ([&] { return lv2->running (); }));
	Gtk::Widget* target = std::vector<Gtk::Widget*> (lv2->get_children ()).back ();
	ASSERT_NE (&lv2->bar (), target);
	int typed = 0;
	target->signal_key_press_event ().connect (
		[&] (GdkEventKey* k) {
			typed += k->keyval == GDK_KEY_Home;
			return true;
		},
		false);
	auto key_to_widget = [&] () {
		int const before = typed;
		send_key (ow, GDK_KEY_Home);
		return typed > before;
	};
	EXPECT_FALSE (key_to_widget ()) << "the program's shortcut has it first";

	ASSERT_TRUE (click (lv2->focus_button));
	ASSERT_TRUE (run_until ([&] { return told.size () == 1; }));
	EXPECT_TRUE (told.back ());
	EXPECT_TRUE (ow.keyboard_focus_on ());
	EXPECT_TRUE (Guikit::Keyboard::some_magic_widget_has_focus ());
	EXPECT_EQ (lv2->focus_in_image (), lv2->focus_button.get_child ());
	EXPECT_NE (std::string::npos, lv2->focus_button.get_tooltip_text ().find ("normal use of"));
	grab_face (lv2->focus_button, on);
	EXPECT_GT (differing_pixels (off, on, box), 0) << "the two states look different";
	EXPECT_TRUE (key_to_widget ()) << "the plug-in's editor has it first";

	ASSERT_TRUE (click (lv2->focus_button));
	ASSERT_TRUE (run_until ([&] { return told.size () == 2; }));
	EXPECT_FALSE (told.back ());
	EXPECT_FALSE (ow.keyboard_focus_on ());
	EXPECT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ());
	EXPECT_EQ (lv2->focus_out_image (), lv2->focus_button.get_child ());
	EXPECT_EQ (off_tip, lv2->focus_button.get_tooltip_text ());
	Glib::RefPtr<Gdk::Pixbuf> again;
	grab_face (lv2->focus_button, again);
	EXPECT_EQ (0, differing_pixels (off, again, box));
	EXPECT_FALSE (key_to_widget ());
	ow.hide ();
}

/* Both editor kinds stand on the bar: each places its share of it in one
 * row, in the bar's order; the generic one starts with the latency, has
 * the expanders and the focus button beside the row, an own editor ends
 * the row with it. */
TEST_F (PluginEditorTest, EachEditorKindPlacesTheBarInItsOrder)
{
	auto row_of = [] (Gtk::HBox& row) {
		std::vector<Gtk::Widget*> const r = row.get_children ();
		auto packed_as = [&] (Gtk::Widget* c) {
			gboolean expand, fill;
			guint pad;
			GtkPackType t;
			gtk_box_query_child_packing (GTK_BOX (row.gobj ()), c->gobj (), &expand, &fill, &pad, &t);
			return t;
		};
		/* the start-packed ones from the left, then the end-packed ones in
		 * the list's order */
		std::vector<Gtk::Widget*> ordered;
		for (Gtk::Widget* c : r) {
			if (packed_as (c) == GTK_PACK_START) {
				ordered.push_back (c);
			}
		}
		for (Gtk::Widget* c : r) {
			if (packed_as (c) == GTK_PACK_END) {
				ordered.push_back (c);
			}
		}
		return ordered;
	};

	GenericPluginUI* g = w->generic_editor ();
	ASSERT_TRUE (g);
	EXPECT_FALSE (w->own_editor ());
	PlugUIBase* b = g;
	/* the phaser's presets tell nothing beyond their names: no browser */
	ASSERT_FALSE (b->has_descriptive_presets ());
	std::vector<Gtk::Widget*> const generic_row = {
		&b->latency_button, &b->pinout_button, &b->preset_modified_label, &b->preset_dropdown, &b->add_button,
		&b->save_button,    &b->delete_button, &b->reset_button,          &b->bypass_button,
	};
	EXPECT_EQ (generic_row, row_of (g->bar ()));
	EXPECT_EQ (g, b->analysis_expander.get_parent ());
	EXPECT_EQ (g, b->cpuload_expander.get_parent ());
	/* the focus button stands in a column of its own right of the bar's
	 * lines, both above the rows */
	ASSERT_TRUE (b->focus_button.get_parent ());
	EXPECT_EQ (g->bar ().get_parent ()->get_parent (), b->focus_button.get_parent ()->get_parent ());
	ASSERT_TRUE (run_until ([&] { return b->focus_button.get_mapped (); }));
	Gtk::Allocation const bar_at = g->bar ().get_allocation ();
	EXPECT_GE (b->focus_button.get_allocation ().get_x (), bar_at.get_x () + bar_at.get_width ());
	EXPECT_LT (bar_at.get_y (), g->scroller ().get_allocation ().get_y ());
	/* the phaser tells nothing of itself: no Description, and opening it
	 * anyway shows nothing */
	EXPECT_FALSE (b->description_expander.get_parent ());
	b->description_expander.set_expanded (true);
	EXPECT_FALSE (b->description_expander.get_child ());
	b->description_expander.set_expanded (false);
	EXPECT_FALSE (b->description_expander.get_child ());
	EXPECT_EQ (16, b->preset_modified_label.get_width ());
	EXPECT_EQ ("generic button", b->add_button.get_name ());
	EXPECT_EQ ("plugin bypass button", b->bypass_button.get_name ());
	for (SorrelWidgets::SorrelButton* i : { &b->add_button, &b->save_button, &b->delete_button, &b->reset_button,
						&b->bypass_button, &b->pinout_button, &b->latency_button }) {
		EXPECT_TRUE (i->has_icon ()) << i->get_text ();
	}
	EXPECT_TRUE (b->latency_button.icon_beside_text ()) << "the latency shows beside its glyph";
	EXPECT_FALSE (b->add_button.icon_beside_text ());

	PluginUIWindow ow (pi, false, true);
	LV2PluginUI* lv2 = ow.own_editor ();
	ASSERT_TRUE (lv2);
	EXPECT_FALSE (ow.generic_editor ());
	b = lv2;
	std::vector<Gtk::Widget*> const own_row = {
		&b->pinout_button, &b->preset_modified_label, &b->preset_dropdown, &b->add_button,   &b->save_button,
		&b->delete_button, &b->reset_button,          &b->bypass_button,   &b->focus_button,
	};
	EXPECT_EQ (own_row, row_of (lv2->bar ()));
	EXPECT_FALSE (b->analysis_expander.get_parent ());
	EXPECT_FALSE (b->latency_button.get_parent ());
	ow.set_title ("own");
	ow.show ();
	ASSERT_TRUE (run_until ([&] { return ow.get_mapped () && lv2->running (); }));
	std::vector<Gtk::Widget*> const box = lv2->get_children ();
	ASSERT_EQ (2u, box.size ()) << "the bar over the editor's widget";
	EXPECT_EQ (&lv2->bar (), box.front ());
	/* hidden, the embedded editor is freed and the bar stays on top;
	 * shown again, a new one is made */
	ow.hide ();
	EXPECT_FALSE (lv2->running ());
	EXPECT_EQ (std::vector<Gtk::Widget*> { &lv2->bar () }, std::vector<Gtk::Widget*> (lv2->get_children ()));
	ow.show ();
	ASSERT_TRUE (run_until ([&] { return ow.get_mapped () && lv2->running (); }));
	std::vector<Gtk::Widget*> const again = lv2->get_children ();
	ASSERT_EQ (2u, again.size ());
	EXPECT_EQ (&lv2->bar (), again.front ());
	ow.hide ();
}

namespace {

/* A plug-in of nothing but control ports as a test lays them out; an
 * output port shows `level`, written in the audio thread. */
class PortsProbe : public SORREL::Plugin
{
public:
	struct Port {
		std::string name;
		bool input = true;
		bool toggled = false;
		bool integer = false;
		bool enumeration = false;
		float upper = 1.f;
		ScalePoints points = ScalePoints ();
		std::string doc = std::string ();
		/* a layout hint: x0, x1, y0, y1 (x0 < 0: none) and the knob */
		int cell[4] = { -1, -1, -1, -1 };
		bool knob = false;
	};

	PortsProbe (std::vector<Port> const& ports)
		: _wanted (ports)
	{
		for (Port const& p : ports) {
			PortInfo pi;
			pi.name = p.name;
			pi.is_input = p.input;
			pi.toggled = p.toggled;
			pi.integer = p.integer;
			pi.enumeration = p.enumeration;
			pi.upper = p.upper;
			_ports.push_back (pi);
		}
		_controls.assign (ports.size (), 0.f);
	}
	std::string name () const override { return "ports probe"; }
	std::string label () const override { return "ports probe"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 5; }
	ScalePoints const& scale_points (uint32_t port) const override { return _wanted.at (port).points; }
	std::string port_doc (uint32_t port) const override { return _wanted.at (port).doc; }
	bool get_layout (uint32_t port, LayoutHint& h) const override
	{
		Port const& p = _wanted.at (port);
		if (p.cell[0] < 0) {
			return false;
		}
		h.x0 = p.cell[0];
		h.x1 = p.cell[1];
		h.y0 = p.cell[2];
		h.y1 = p.cell[3];
		h.knob = p.knob;
		return true;
	}
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override
	{
		for (size_t i = 0; i < _wanted.size (); ++i) {
			if (!_wanted[i].input) {
				_controls[i] = level.load ();
			}
		}
	}

	std::atomic<float> level { 0.f };
	/* a picture of its own, and whether it belongs in the editor */
	bool picture = false;
	bool picture_in_editor = false;
	bool has_inline_display () const override { return picture; }
	bool inline_display_in_editor () const override { return picture_in_editor; }
	/* the width of every picture asked for */
	std::vector<uint32_t> rendered;
	DisplayImageSurface const* render_inline_display (uint32_t width, uint32_t) override
	{
		rendered.push_back (width);
		_pixels.assign (16, 0xffff0000u);
		_surface = DisplayImageSurface { reinterpret_cast<unsigned char*> (_pixels.data ()), 4, 4, 16 };
		return &_surface;
	}

private:
	std::vector<Port> _wanted;
	std::vector<uint32_t> _pixels;
	DisplayImageSurface _surface {};
};

std::vector<PortsProbe::Port>
named (std::vector<std::string> const& names)
{
	std::vector<PortsProbe::Port> ports;
	for (std::string const& n : names) {
		PortsProbe::Port p;
		p.name = n;
		ports.push_back (p);
	}
	return ports;
}

std::vector<std::string>
numbered (std::string const& stem, int from, int to)
{
	std::vector<std::string> v;
	for (int i = from; i <= to; ++i) {
		v.push_back (stem + " " + std::to_string (i));
	}
	return v;
}

/* the frames in the editor's row area with that label */
std::vector<Gtk::Frame*>
frames (GenericPluginUI& g, std::string const& label)
{
	std::vector<Gtk::Frame*> found;
	for (Gtk::Widget* w : g.rows_box ().get_children ()) {
		Gtk::Frame* const f = dynamic_cast<Gtk::Frame*> (w);
		if (f && f->get_label () == label) {
			EXPECT_STREQ ("BaseFrame", f->get_name ().c_str ());
			found.push_back (f);
		}
	}
	return found;
}

/* a controls column as its rows' names, "-" for a separator */
std::vector<std::string>
column (Gtk::Frame& f)
{
	std::vector<std::string> names;
	Gtk::Container* const box = dynamic_cast<Gtk::Container*> (f.get_child ());
	for (Gtk::Widget* w : box->get_children ()) {
		if (GenericPluginUI::ControlUI* r = dynamic_cast<GenericPluginUI::ControlUI*> (w)) {
			names.push_back (r->name_label.get_text ());
		} else if (dynamic_cast<Gtk::HSeparator*> (w)) {
			names.push_back ("-");
		}
	}
	return names;
}

int
attach_of (Gtk::Widget& child, char const* prop)
{
	guint v = 0;
	gtk_container_child_get (GTK_CONTAINER (child.get_parent ()->gobj ()), child.gobj (), prop, &v, NULL);
	return (int) v;
}

} // namespace

TEST (GenericEditorLabels, TheNumberInALabelStartsAtItsFirstDigit)
{
	struct Case {
		char const* label;
		int number;
	} const cases[] = { { "Band 12 Gain", 12 }, { "Gain", -1 }, { "0 dB", 0 }, { "", -1 }, { "x7y8", 7 } };
	for (Case const& c : cases) {
		EXPECT_EQ (c.number, get_number (c.label)) << c.label;
	}
}

/* the bar offers reset only with something to reset; the expanders stand
 * below the rows, analysis lowest */
TEST_F (PluginEditorTest, TheBarAndTheExpandersFollowWhatThePluginHas)
{
	GenericPluginUI* g = w->generic_editor ();
	ASSERT_TRUE (g);
	PlugUIBase* b = g;
	ASSERT_TRUE (run_until ([&] { return b->analysis_expander.get_allocation ().get_height () > 1; }));
	int const rows_y = g->scroller ().get_allocation ().get_y ();
	int const cpu_y = b->cpuload_expander.get_allocation ().get_y ();
	EXPECT_GT (cpu_y, rows_y);
	EXPECT_GT (b->analysis_expander.get_allocation ().get_y (), cpu_y);
	EXPECT_EQ (&g->bar (), b->reset_button.get_parent ());
	EXPECT_EQ (&g->bar (), b->bypass_button.get_parent ());

	shared_ptr<PortsProbe> probe (new PortsProbe (named ({})));
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	GenericPluginUI none (ins, false);
	b = &none;
	EXPECT_FALSE (b->reset_button.get_parent ());
	EXPECT_FALSE (b->preset_browser_button.get_parent ());
	EXPECT_EQ (&none.bar (), b->bypass_button.get_parent ());
	EXPECT_EQ (&none, b->analysis_expander.get_parent ());
}

namespace {

/* a plug-in with the MIDI and audio ports, words and presets a case gives */
class KindProbe : public PortsProbe
{
public:
	KindProbe (bool midi, int audio_in, int audio_out, std::string docs, bool described_preset)
		: PortsProbe (named ({}))
		, _midi (midi)
		, _docs (docs)
		, _described (described_preset)
	{
		for (int i = 0; i < audio_in + audio_out; ++i) {
			PortInfo a;
			a.name = "audio";
			a.is_audio = true;
			a.is_input = i < audio_in;
			_ports.push_back (a);
		}
	}
	bool has_midi_input () const override { return _midi; }
	std::string docs () const override { return _docs; }
	std::vector<PresetRecord> factory_presets () const override
	{
		if (!_described) {
			return {};
		}
		return { PresetRecord ("urn:probe:warm", "Warm", "a warm tone", false) };
	}

private:
	bool _midi;
	std::string _docs;
	bool _described;
};

} // namespace

/* The keyboard takes the analysis' place only for an instrument; the
 * description shows for any plug-in that has words of its own; a plug-in
 * with no rows but described presets shows their browser among the rows,
 * held by the editor's base. */
TEST_F (PluginEditorTest, TheExpandersAndTheBrowserFollowTheKindOfPlugin)
{
	struct Case {
		char const* what;
		bool midi;
		int audio_in, audio_out;
		char const* docs;
		bool described;
		bool keyboard;
		bool browser;
	} const cases[] = {
		{ "an instrument", true, 0, 2, "", false, true, false },
		{ "an effect that takes MIDI", true, 2, 2, "", false, false, false },
		{ "an effect with words of its own", false, 2, 2, "It warms.", false, false, false },
		{ "nothing to set but described presets", false, 2, 2, "", true, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		shared_ptr<KindProbe> probe (new KindProbe (c.midi, c.audio_in, c.audio_out, c.docs, c.described));
		EXPECT_EQ (c.keyboard, probe->is_instrument ());
		shared_ptr<PluginInsert> ins (new PluginInsert (
			*s, "kind probe", [probe] () { return probe; }, 2));
		GenericPluginUI g (ins, false);
		PlugUIBase* b = &g;
		EXPECT_EQ (c.keyboard, g.keyboard_expander ().get_parent () == &g);
		EXPECT_EQ (c.keyboard, (bool) g.keyboard ());
		EXPECT_EQ (!c.keyboard, b->analysis_expander.get_parent () == &g);
		EXPECT_EQ (std::string (c.docs).empty (), !b->description_expander.get_parent ());
		EXPECT_EQ (c.browser, (bool) b->preset_browser ());
		if (c.browser) {
			EXPECT_EQ (&g.rows_box (), b->preset_browser ()->get_parent ());
		}
	}
}

/* An editor open from the insertion on shows the latency the plug-in
 * reports as it runs, not the one it had when the editor was made. */
TEST_F (PluginEditorTest, TheLatencyTextFollowsWhatThePluginReportsWhileOpen)
{
	std::vector<PortsProbe::Port> ports = named ({ "Gain", "latency" });
	ports[1].input = false;
	shared_ptr<PortsProbe> probe (new PortsProbe (ports));
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "latent probe", [probe] () { return probe; }, track ()->n_channels ()));
	ASSERT_EQ (0, track ()->add_processor (ins));
	GenericPluginUI g (ins, false);
	PlugUIBase* b = &g;
	EXPECT_EQ ("0", b->latency_button.get_text ());
	probe->level = 240.f;
	EXPECT_TRUE (run_until ([&] { return b->latency_button.get_text () == "240 spl"; }))
		<< b->latency_button.get_text ();
	track ()->remove_processor (ins, 0, true);
	run_pending ();
}

/* the plug-in's own picture stands beside the rows only when it asks for
 * it there, in both layouts */
TEST_F (PluginEditorTest, APicturePlacedInTheEditorStandsBesideTheRows)
{
	struct Case {
		char const* why;
		bool picture, in_editor, placed;
		bool shown;
	} const cases[] = {
		{ "no picture", false, false, false, false },
		{ "a picture for the processor box only", true, false, false, false },
		{ "a picture for the editor too", true, true, false, true },
		{ "the plug-in's own grid takes it too", true, true, true, true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		std::vector<PortsProbe::Port> ports = named ({ "Gain" });
		if (k.placed) {
			int const cell[4] = { 0, 1, 0, 1 };
			std::copy (cell, cell + 4, ports[0].cell);
		}
		shared_ptr<PortsProbe> probe (new PortsProbe (ports));
		probe->picture = k.picture;
		probe->picture_in_editor = k.in_editor;
		shared_ptr<PluginInsert> ins (new PluginInsert (
			*s, "probe", [probe] () { return probe; }, 2));
		GenericPluginUI g (ins, false);
		std::vector<PluginDisplay*> shown;
		for (Gtk::Widget* c : g.rows_box ().get_children ()) {
			if (PluginDisplay* d = dynamic_cast<PluginDisplay*> (c)) {
				shown.push_back (d);
			}
		}
		ASSERT_EQ (k.shown ? 1u : 0u, shown.size ());
		if (k.shown) {
			EXPECT_EQ (300u, shown[0]->max_height ());
			EXPECT_EQ (k.placed, frames (g, "Controls").empty ());
		}
	}
}

/* the editor's picture and the processor row's of one plug-in: a request
 * for a new picture redraws both, not whichever looks first */
TEST_F (PluginEditorTest, EveryDisplayOfAPluginAnswersItsRedrawRequest)
{
	shared_ptr<PortsProbe> probe (new PortsProbe (named ({ "Gain" })));
	probe->picture = true;
	PluginDisplay narrow (probe, 40), wide (probe, 40);
	narrow.set_size_request (120, -1);
	wide.set_size_request (200, -1);
	Gtk::Window win;
	Gtk::HBox box;
	box.pack_start (narrow, false, false);
	box.pack_start (wide, false, false);
	win.add (box);
	win.show_all ();
	auto drawn = [&] (uint32_t width) {
		return std::count (probe->rendered.begin (), probe->rendered.end (), width) > 0;
	};
	ASSERT_TRUE (run_until ([&] { return drawn (120) && drawn (200); }));
	for (int round = 0; round < 3; ++round) {
		SCOPED_TRACE (round);
		probe->rendered.clear ();
		probe->queue_inline_display ();
		EXPECT_TRUE (run_until ([&] { return drawn (120) && drawn (200); }));
	}
	win.hide ();
}

/* a plug-in whose picture the test chooses: red rows, and the bytes past
 * each row (when the stride is wider) green, which must never show */
class PictureProbe : public PortsProbe
{
public:
	PictureProbe ()
		: PortsProbe (named ({ "Gain" }))
	{
		picture = true;
	}
	int width = 0, height = 0, stride = 0; // width 0: no picture
	DisplayImageSurface const* render_inline_display (uint32_t, uint32_t) override
	{
		if (width == 0) {
			return nullptr;
		}
		_bytes.assign ((size_t) stride * height, 0);
		for (int y = 0; y < height; ++y) {
			uint32_t* row = reinterpret_cast<uint32_t*> (_bytes.data () + (size_t) y * stride);
			for (int x = 0; x < stride / 4; ++x) {
				row[x] = x < width ? 0xffff0000u : 0xff00ff00u;
			}
		}
		_picture = DisplayImageSurface { _bytes.data (), width, height, stride };
		return &_picture;
	}

private:
	std::vector<unsigned char> _bytes;
	DisplayImageSurface _picture {};
};

/* the base display: the picture centred, its height taken up to the
 * maximum, rows copied at either stride, a grey frame under the base's
 * name, and no picture (or one too large to copy) hides it at 1 pixel */
TEST_F (PluginEditorTest, TheInlineDisplayCentresItsPictureAndFollowsItsSize)
{
	shared_ptr<PictureProbe> probe (new PictureProbe);
	PluginDisplay d (probe, 60);
	Gtk::Window win;
	/* so that the window follows a smaller picture too */
	win.set_resizable (false);
	win.add (d);
	struct Case {
		char const* why;
		int width, height, stride;
		uint32_t expect_height; // 1: hidden
	} const cases[] = {
		{ "200 wide in 300: drawn from x = 50", 200, 20, 800, 20 },
		{ "another size: a new surface", 100, 30, 400, 30 },
		{ "a wider stride: copied row by row", 200, 20, 1000, 20 },
		{ "taller than the maximum: the maximum", 200, 100, 800, 60 },
		{ "no picture: hidden, 1 pixel", 0, 0, 0, 1 },
		{ "wider than cairo takes: no picture", 40000, 1, 160000, 1 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		probe->width = k.width;
		probe->height = k.height;
		probe->stride = k.stride;
		d.show ();
		win.show ();
		if (k.expect_height == 1) {
			ASSERT_TRUE (run_until ([&] {
				d.queue_draw ();
				return !d.get_visible ();
			}));
			EXPECT_EQ (1u, d.current_height ());
			continue;
		}
		ASSERT_TRUE (run_until ([&] {
			d.queue_draw ();
			return d.get_mapped () && d.get_allocation ().get_height () == (int) k.expect_height;
		}));
		EXPECT_EQ (k.expect_height, d.current_height ());
		ASSERT_EQ (300, d.get_allocation ().get_width ());
		Glib::RefPtr<Gdk::Pixbuf> const pic = grab_pixels (d);
		int const x0 = (300 - k.width) / 2, y = (int) k.expect_height / 2;
		EXPECT_EQ (0xff0000u, pixel_at (pic, x0, y));
		EXPECT_EQ (0xff0000u, pixel_at (pic, x0 + k.width - 1, y));
		EXPECT_NE (0xff0000u, pixel_at (pic, x0 - 1, y));
		EXPECT_NE (0xff0000u, pixel_at (pic, x0 + k.width, y));
		int green = 0;
		for (int py = 0; py < (int) k.expect_height; ++py) {
			for (int px = 0; px < 300; ++px) {
				green += pixel_at (pic, px, py) == 0x00ff00u;
			}
		}
		EXPECT_EQ (0, green);
		/* the 1-pixel frame covers about half of the edge column: grey 0.75
		 * over the background, the same share in every channel */
		Gdk::Color const bg = d.get_style ()->get_bg (Gtk::STATE_NORMAL);
		uint32_t const edge = pixel_at (pic, 0, y);
		double const r0 = bg.get_red () / 257.0, b0 = bg.get_blue () / 257.0;
		double const share = ((double) (edge >> 16) - r0) / (191.25 - r0);
		EXPECT_NEAR (0.5, share, 0.1);
		EXPECT_NEAR (b0 + share * (191.25 - b0), (double) (edge & 0xff), 2.0);
	}
	win.hide ();
}

/* frames, columns and groups of the automatic layout, and the custom one
 * when every port has a place */
TEST_F (PluginEditorTest, TheAutomaticLayoutGroupsRowsIntoFramesAndColumns)
{
	std::vector<std::string> gains = numbered ("Gain", 1, 17), mixes = numbered ("Mix", 1, 5);
	std::vector<std::string> split = gains;
	split.insert (split.end (), mixes.begin (), mixes.end ());
	struct Case {
		char const* why;
		std::vector<std::string> names;
		bool scrolling;
		std::vector<size_t> columns; // rows per controls column
		std::vector<std::string> first_column;
		int preferred_height;
	} const cases[] = {
		{ "alike labels fill 24 rows, then a new column", numbered ("Gain", 1, 30), false, { 24, 6 }, {}, -1 },
		{ "a group from the 18th row on starts a column", split, false, { 17, 5 }, gains, -1 },
		{ "a group before it is set off by a separator",
		  { "Band 1 Gain", "Band 1 Freq", "Band 2 Gain", "Band 2 Freq", "Output" },
		  false,
		  { 5 },
		  { "Band 1 Gain", "Band 1 Freq", "Band 2 Gain", "Band 2 Freq", "-", "Output" },
		  -1 },
		{ "scrolling keeps one column", numbered ("Gain", 1, 30), true, { 30 }, {}, 900 },
		{ "scrolling: 30 pixels a row", numbered ("Gain", 1, 10), true, { 10 }, {}, 300 },
		{ "latency and hidden ports get no row",
		  { "latency", "Gain", "hidden" },
		  false,
		  { 1 },
		  { "Gain" },
		  -1 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		shared_ptr<PortsProbe> probe (new PortsProbe (named (k.names)));
		shared_ptr<PluginInsert> ins (new PluginInsert (
			*s, "probe", [probe] () { return probe; }, 2));
		GenericPluginUI g (ins, k.scrolling);
		std::vector<Gtk::Frame*> const cols = frames (g, "Controls");
		ASSERT_EQ (k.columns.size (), cols.size ());
		for (size_t i = 0; i < cols.size (); ++i) {
			std::vector<std::string> c = column (*cols[i]);
			c.erase (std::remove (c.begin (), c.end (), "-"), c.end ());
			EXPECT_EQ (k.columns[i], c.size ()) << "column " << i;
		}
		if (!k.first_column.empty ()) {
			EXPECT_EQ (k.first_column, column (*cols[0]));
		}
		EXPECT_TRUE (frames (g, "Switches").empty () && frames (g, "Meters").empty ());
		EXPECT_EQ (k.preferred_height, g.get_preferred_height ());
	}

	/* 13 switches: 12 in the first column, the 13th on top of the second */
	std::vector<PortsProbe::Port> toggles = named (numbered ("On", 1, 13));
	for (auto& p : toggles) {
		p.toggled = true;
	}
	shared_ptr<PortsProbe> probe (new PortsProbe (toggles));
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	GenericPluginUI g (ins, false);
	ASSERT_EQ (1u, frames (g, "Switches").size ());
	EXPECT_TRUE (frames (g, "Controls").empty ());
	ASSERT_EQ (13u, g.inputs ().size ());
	EXPECT_EQ (0, attach_of (*g.inputs ()[11], "left-attach"));
	EXPECT_EQ (11, attach_of (*g.inputs ()[11], "top-attach"));
	EXPECT_EQ (1, attach_of (*g.inputs ()[12], "left-attach"));
	EXPECT_EQ (0, attach_of (*g.inputs ()[12], "top-attach"));

	/* every port placed by the plug-in: its grid and no frames; one
	 * without a place puts the whole editor back in frames */
	std::vector<PortsProbe::Port> placed = named ({ "A", "B", "C" });
	for (int i = 0; i < 3; ++i) {
		int const cell[4] = { i, i + 1, 2 - i, 3 - i };
		std::copy (cell, cell + 4, placed[i].cell);
	}
	for (bool all : { true, false }) {
		SCOPED_TRACE (all ? "all placed" : "one unplaced");
		std::vector<PortsProbe::Port> ports = placed;
		if (!all) {
			ports[1].cell[0] = -1;
		}
		shared_ptr<PortsProbe> pp (new PortsProbe (ports));
		shared_ptr<PluginInsert> pin (new PluginInsert (
			*s, "probe", [pp] () { return pp; }, 2));
		GenericPluginUI gc (pin, false);
		ASSERT_EQ (3u, gc.inputs ().size ());
		EXPECT_EQ (all, frames (gc, "Controls").empty ());
		if (all) {
			for (int i = 0; i < 3; ++i) {
				EXPECT_EQ (i, attach_of (*gc.inputs ()[i], "left-attach"));
				EXPECT_EQ (2 - i, attach_of (*gc.inputs ()[i], "top-attach"));
			}
		}
	}
}

/* a plug-in with many controls in groups of eight, in the editor window
 * and in the scrolling generic window */
TEST_F (PluginEditorTest, TheEqualisersBandsAreGroupedAndTheScrollingWindowIsCapped)
{
	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : SORREL::PluginManager::instance ().ladspa_plugin_info ()) {
		if (p->name == "TAP Equalizer/BW") {
			info = p;
		}
	}
	ASSERT_TRUE (info);
	shared_ptr<PluginInsert> eq (
		new PluginInsert (*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()), 2));
	{
		PluginUIWindow ew (eq, false, false);
		std::vector<Gtk::Frame*> const cols = frames (*ew.generic_editor (), "Controls");
		ASSERT_EQ (1u, cols.size ());
		std::vector<std::string> const c = column (*cols[0]);
		ASSERT_EQ (26u, c.size ());
		EXPECT_EQ ("-", c[8]);
		EXPECT_EQ ("Band 1 Freq [Hz]", c[9]);
		EXPECT_EQ ("-", c[17]);
		EXPECT_EQ ("Band 1 Bandwidth [octaves]", c[18]);
		int w = 0, h = 0;
		ew.get_default_size (w, h);
		EXPECT_EQ (-1, h) << "the editor window opens at the editor's own height";
	}
	PluginUIWindow sw (eq, true, false);
	EXPECT_EQ (24 * 30, sw.generic_editor ()->get_preferred_height ());
	int w = 0, h = 0;
	sw.get_default_size (w, h);
	EXPECT_EQ (600, h);
	sw.show ();
	ASSERT_TRUE (run_until ([&] { return sw.get_mapped (); }));
	EXPECT_TRUE (run_until ([&] {
		sw.get_size (w, h);
		return h == 600;
	})) << h;
}

/* the widget of a row follows the port's descriptor */
TEST_F (PluginEditorTest, ARowsWidgetFollowsThePortsDescriptor)
{
	PortsProbe::ScalePoints const three = { { 0.f, "Low" }, { 1.f, "Mid" }, { 2.f, "High" } };
	PortsProbe::ScalePoints four = three;
	four.push_back ({ 3.f, "Top" });
	std::vector<PortsProbe::Port> ports (7);
	ports[0].name = "Enumerated";
	ports[0].integer = ports[0].enumeration = true;
	ports[0].upper = 3.f;
	ports[0].points = three; // fewer labels than steps, but only they are meant
	ports[1].name = "Four steps, four labels";
	ports[1].integer = true;
	ports[1].upper = 3.f;
	ports[1].points = four;
	ports[2].name = "Four steps, three labels";
	ports[2].integer = true;
	ports[2].upper = 3.f;
	ports[2].points = three;
	ports[3].name = "Switch";
	ports[3].toggled = true;
	ports[4].name = "Level";
	ports[4].input = false;
	ports[4].doc = "What it measures";
	ports[5].name = "Count";
	ports[5].input = false;
	ports[5].integer = true;
	ports[5].upper = 9.f;
	ports[6].name = "Mode";
	ports[6].input = false;
	ports[6].enumeration = true;
	ports[6].points = { { 0.f, std::string (40, 'x') } };
	shared_ptr<PortsProbe> probe (new PortsProbe (ports));
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	GenericPluginUI g (ins, false);

	ASSERT_TRUE (g.dropdown (0));
	EXPECT_EQ ("Low", g.dropdown (0)->get_text ());
	ASSERT_TRUE (g.dropdown (1));
	ASSERT_TRUE (choose (*g.dropdown (1), "Top"));
	EXPECT_DOUBLE_EQ (3.0, ins->control (1)->get_value ());
	ins->control (1)->set_value (1.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return g.dropdown (1)->get_text () == "Mid"; }));

	EXPECT_FALSE (g.dropdown (2));
	ASSERT_TRUE (g.slider (2));
	AutomationBarController* bar = dynamic_cast<AutomationBarController*> (g.slider (2)->get_widget ());
	ASSERT_TRUE (bar);
	EXPECT_EQ (0u, bar->slider ().get_spin_button ().get_digits ());

	ASSERT_TRUE (g.toggle (3));
	EXPECT_STREQ ("pluginui toggle", g.toggle (3)->get_name ().c_str ());
	EXPECT_FALSE (g.slider (3));

	ASSERT_EQ (3u, g.outputs ().size ());
	GenericPluginUI::ControlUI* level = g.row (4);
	ASSERT_TRUE (level && level->meter_slot && level->meter_slot->packed);
	EXPECT_DOUBLE_EQ (90.0, level->name_label.get_angle ());
	EXPECT_EQ ("What it measures", level->get_tooltip_text ()) << "the port's own words";
	EXPECT_EQ ("", g.row (5)->get_tooltip_text ());
	for (uint32_t port : { 5u, 6u }) {
		GenericPluginUI::ControlUI* r = g.row (port);
		ASSERT_TRUE (r);
		EXPECT_FALSE (r->meter_slot) << r->name_label.get_text ();
		EXPECT_EQ (r->output_column, r->name_label.get_parent ()) << "the name stands over the value";
	}
	EXPECT_EQ (std::string (31, 'x'), g.row (6)->value_text->get_text ()) << "cut to 31 characters";
	{
		/* a cut through a letter of two bytes drops the whole letter */
		std::vector<PortsProbe::Port> wide = named ({ "Wide" });
		wide[0].input = false;
		wide[0].enumeration = true;
		wide[0].points = { { 0.f, std::string (30, 'x') + "\xc3\xa9tage" } };
		shared_ptr<PortsProbe> wp (new PortsProbe (wide));
		shared_ptr<PluginInsert> wins (new PluginInsert (
			*s, "probe", [wp] () { return wp; }, 2));
		GenericPluginUI wg (wins, false);
		Glib::ustring const shown = wg.row (0)->value_text->get_text ();
		EXPECT_TRUE (shown.validate ());
		EXPECT_EQ (std::string (30, 'x'), std::string (shown));
	}
	EXPECT_EQ (1u, frames (g, "Meters").size ());
	EXPECT_EQ (1u, frames (g, "Switches").size ());

	/* a switch placed as a knob stands centred above its name */
	std::vector<PortsProbe::Port> knob (2);
	knob[0].name = "Knob switch";
	knob[0].toggled = knob[0].knob = true;
	int const cell[4] = { 0, 1, 0, 1 };
	std::copy (cell, cell + 4, knob[0].cell);
	knob[1].name = "Knob level";
	knob[1].knob = true;
	int const next[4] = { 1, 2, 0, 1 };
	std::copy (next, next + 4, knob[1].cell);
	shared_ptr<PortsProbe> kp (new PortsProbe (knob));
	shared_ptr<PluginInsert> kins (new PluginInsert (
		*s, "probe", [kp] () { return kp; }, 2));
	GenericPluginUI kg (kins, false);
	ASSERT_TRUE (kg.toggle (0));
	GenericPluginUI::ControlUI* kr = kg.row (0);
	ASSERT_TRUE (kr->knob_grid);
	Gtk::Widget* const centred = kg.toggle (0)->get_parent ()->get_parent ();
	ASSERT_TRUE (dynamic_cast<Gtk::Alignment*> (centred));
	EXPECT_EQ (0, attach_of (*centred, "top-attach"));
	EXPECT_EQ (1, attach_of (kr->name_label, "top-attach"));
	EXPECT_TRUE (kr->compact_state);

	/* a continuous knob gets a spinner and tells its name in its tooltip */
	GenericPluginUI::ControlUI* lr = kg.row (1);
	ASSERT_TRUE (lr && lr->value_spinner && lr->automation_widget);
	EXPECT_FALSE (lr->name_label.get_parent ());
	EXPECT_EQ (0u, lr->automation_widget->get_widget ()->get_tooltip_text ().find ("Knob level: "));
	shared_ptr<AutomationControl> lc = kins->control (1);
	lr->value_spinner->set_value (0.75);
	EXPECT_NEAR (0.75, lc->get_value (), 1e-6);
	lc->set_value (0.25, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return std::fabs (lr->value_spinner->get_value () - 0.25) < 1e-6; }));
}

/* the state button's menu sets the control's automation state; only the
 * first button opens it; the "All Automation" buttons set every control */
TEST_F (PluginEditorTest, TheAutomationStateButtonSetsTheControlsState)
{
	std::vector<std::string> names = numbered ("Gain", 1, 4);
	shared_ptr<PortsProbe> probe (new PortsProbe (named (names)));
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ins->control (3)->set_flags (Kiln::Controllable::NotAutomatable);
	PluginUIWindow pw (ins, false, false);
	pw.show ();
	ASSERT_TRUE (run_until ([&] { return pw.get_mapped (); }));
	settle ();
	GenericPluginUI& g = *pw.generic_editor ();
	ASSERT_EQ (3u, g.automatables ().size ());
	ASSERT_TRUE (g.row (3));
	EXPECT_FALSE (g.row (3)->state_button.get_sensitive ());
	EXPECT_EQ ("This control cannot be automated", g.row (3)->state_button.get_tooltip_text ());
	GenericPluginUI::ControlUI* r = g.row (1);
	shared_ptr<AutomationControl> c = ins->control (1);
	EXPECT_EQ ("Manual", r->state_button.get_text ());
	EXPECT_FALSE (r->state_button.get_active ());

	for (int button : { 3, 2 }) {
		ASSERT_TRUE (click (r->state_button, button));
		settle ();
		EXPECT_FALSE (g.automation_state_menu () && g.automation_state_menu ()->get_mapped ()) << button;
	}
	ASSERT_TRUE (click (r->state_button, 1));
	ASSERT_TRUE (
		run_until ([&] { return g.automation_state_menu () && g.automation_state_menu ()->get_mapped (); }));
	std::vector<std::string> labels;
	Gtk::MenuItem* play = 0;
	for (Gtk::Widget* m : g.automation_state_menu ()->get_children ()) {
		Gtk::MenuItem* const mi = dynamic_cast<Gtk::MenuItem*> (m);
		Gtk::Label* const l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
		labels.push_back (l ? std::string (l->get_text ()) : std::string ());
		if (labels.back () == "Play") {
			play = mi;
		}
	}
	EXPECT_EQ ((std::vector<std::string> { "Manual", "Play", "Write", "Touch", "Latch" }), labels);
	ASSERT_TRUE (play);
	ASSERT_TRUE (click (*play));
	EXPECT_TRUE (run_until ([&] { return c->automation_state () == SORREL::Play; }));
	EXPECT_TRUE (run_until ([&] { return r->state_button.get_text () == "Play"; }));
	EXPECT_TRUE (r->state_button.get_active ());
	EXPECT_EQ (SORREL::Off, ins->control (0)->automation_state ()) << "only that row's control";

	ASSERT_TRUE (click (g.all_automation_button (2)));
	for (uint32_t p = 0; p < 3; ++p) {
		EXPECT_TRUE (run_until ([&] { return ins->control (p)->automation_state () == SORREL::Write; })) << p;
	}
	EXPECT_EQ (SORREL::Off, ins->control (3)->automation_state ()) << "not an automatable one";
	ASSERT_TRUE (click (g.all_automation_button (0)));
	EXPECT_TRUE (run_until ([&] { return c->automation_state () == SORREL::Off; }));
	EXPECT_TRUE (run_until ([&] { return r->state_button.get_text () == "Manual"; }));

	/* the line's buttons are four of the bar's: latch is left to the rows */
	std::vector<std::string> texts;
	for (int i = 0; i < 4; ++i) {
		texts.push_back (g.all_automation_button (i).get_text ());
	}
	EXPECT_EQ ((std::vector<std::string> { "Manual", "Play", "Write", "Touch" }), texts);
	EXPECT_FALSE (g.automation_latch_button.get_parent ());
}

/* an output's meter shows what the plug-in writes, while the window is up */
TEST_F (PluginEditorTest, AnOutputsMeterMovesWithThePluginsValue)
{
	std::vector<PortsProbe::Port> ports = named ({ "Level" });
	ports[0].input = false;
	shared_ptr<PortsProbe> probe (new PortsProbe (ports));
	probe->level.store (0.1f);
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ASSERT_EQ (0, track ()->add_processor (ins));
	{
		PluginUIWindow pw (ins, false, false);
		pw.show ();
		ASSERT_TRUE (run_until ([&] { return pw.get_mapped (); }));
		GenericPluginUI::ControlUI* r = pw.generic_editor ()->row (0);
		ASSERT_TRUE (r && r->meter_slot);
		SorrelWidgets::FastMeter* m = r->meter_slot->meter;
		ASSERT_TRUE (run_until ([&] { return std::fabs (m->get_level () - 0.1f) < 1e-3; })) << m->get_level ();
		Glib::RefPtr<Gdk::Pixbuf> low, high;
		PixelBox const box = grab_face (*m, low);
		ASSERT_GT (box.y1 - box.y0, 10);
		probe->level.store (0.9f);
		ASSERT_TRUE (run_until ([&] { return std::fabs (m->get_level () - 0.9f) < 1e-3; })) << m->get_level ();
		EXPECT_TRUE (run_until ([&] { return r->value_text->get_text ().find ("0.9") != std::string::npos; }))
			<< r->value_text->get_text ();
		grab_face (*m, high);
		EXPECT_GT (differing_pixels (low, high, box), (box.y1 - box.y0) * (box.x1 - box.x0) / 4);
		pw.hide ();
		run_pending ();
	}
	track ()->remove_processor (ins, 0, true);
	run_pending ();
}

/* an editor wider than the screen takes one-letter state labels and keeps
 * within nine tenths of its monitor, scrolling sideways */
TEST_F (PluginEditorTest, ATooWideEditorShortensItsStateLabelsAndFitsItsMonitor)
{
	shared_ptr<PortsProbe> probe (new PortsProbe (named (numbered ("Gain", 1, 150))));
	shared_ptr<PluginInsert> ins (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	PluginUIWindow pw (ins, false, false);
	GenericPluginUI& g = *pw.generic_editor ();
	ASSERT_EQ (7u, frames (g, "Controls").size ());
	EXPECT_FALSE (g.inputs ().front ()->compact_state);
	pw.show ();
	ASSERT_TRUE (run_until ([&] { return pw.get_mapped (); }));
	settle ();
	Glib::RefPtr<Gdk::Screen> const screen = pw.get_screen ();
	Gdk::Rectangle mon;
	screen->get_monitor_geometry (std::max (0, screen->get_monitor_at_window (pw.get_window ())), mon);
	int const most = (int) (0.9 * mon.get_width ());
	ASSERT_GT (g.rows_box ().get_allocation ().get_width (), most) << "the rows are wider than the monitor";
	for (GenericPluginUI::ControlUI* r : g.inputs ()) {
		EXPECT_TRUE (r->compact_state);
	}
	EXPECT_EQ ("M", g.inputs ().front ()->state_button.get_text ());
	EXPECT_LE (g.scroller ().get_allocation ().get_width (), most);
	EXPECT_GT (g.scroller ().get_allocation ().get_width (), most / 2);
}

namespace {

/* a widget inside an LV2 editor, by the name its editor gave it */
GtkWidget*
editor_widget (GtkWidget* w, char const* name)
{
	if (!strcmp (gtk_widget_get_name (w), name)) {
		return w;
	}
	if (!GTK_IS_CONTAINER (w)) {
		return nullptr;
	}
	GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
	GtkWidget* found = nullptr;
	for (GList* k = kids; k && !found; k = k->next) {
		found = editor_widget (GTK_WIDGET (k->data), name);
	}
	g_list_free (kids);
	return found;
}

/* what the window asks the window manager of its size */
XSizeHints
size_hints (Gtk::Window& w)
{
	XSizeHints h {};
	long supplied = 0;
	XGetWMNormalHints (GDK_WINDOW_XDISPLAY (w.get_window ()->gobj ()), GDK_WINDOW_XID (w.get_window ()->gobj ()),
			   &h, &supplied);
	return h;
}

} // namespace

/* the tests' echo plug-in on the track, its own editor shown: what the
 * editor sends reaches every instance and comes back to the editor from
 * the first */
TEST_F (PluginEditorTest, AnLV2EditorsAtomMessagesReachEveryInstanceAndTheAnswerReachesTheEditor)
{
	shared_ptr<PluginInsert> ins = echo_insert ("urn:martenzeta:test:echo");
	ASSERT_TRUE (ins);
	ASSERT_TRUE (ins->set_count (2)) << "two instances side by side";
	SORREL::LV2Plugin* second = dynamic_cast<SORREL::LV2Plugin*> (ins->plugin (1).get ());
	ASSERT_TRUE (second);
	second->enable_ui_emission ();
	{
		PluginUIWindow pw (ins, false, true);
		ASSERT_TRUE (pw.own_editor ());
		pw.show ();
		ASSERT_TRUE (run_until ([&] { return pw.get_mapped () && pw.own_editor ()->running (); }));
		GtkWidget* send = editor_widget (GTK_WIDGET (pw.own_editor ()->gobj ()), "echo-send");
		GtkWidget* heard = editor_widget (GTK_WIDGET (pw.own_editor ()->gobj ()), "echo-heard");
		ASSERT_TRUE (send && heard);
		EXPECT_STREQ ("nothing heard", gtk_label_get_text (GTK_LABEL (heard)));

		gtk_button_clicked (GTK_BUTTON (send));
		gtk_button_clicked (GTK_BUTTON (send));
		EXPECT_TRUE (run_until ([&] {
			return std::string (gtk_label_get_text (GTK_LABEL (heard))) == "heard 2 on port 1";
		})) << gtk_label_get_text (GTK_LABEL (heard));

		/* the other instance answered the same two */
		std::vector<int32_t> answers;
		auto take = [] (void* to, uint32_t, uint32_t size, uint32_t, void const* buffer) {
			if (size == sizeof (LV2_Atom_Int)) {
				static_cast<std::vector<int32_t>*> (to)->push_back (
					static_cast<LV2_Atom_Int const*> (buffer)->body);
			}
		};
		EXPECT_TRUE (run_until ([&] {
			second->emit_to_ui (&answers, take);
			return answers.size () >= 2;
		}));
		EXPECT_EQ ((std::vector<int32_t> { 1, 2 }), answers);
		pw.hide ();
		run_pending ();
	}
	track ()->remove_processor (ins, 0, true);
	run_pending ();
}

/* a preset may leave a control as it was while the editor shows another
 * value: a load sends every value again, changed or not */
TEST_F (PluginEditorTest, LoadingAPresetSendsAnLV2EditorEveryValueAgain)
{
	shared_ptr<PluginInsert> ins = echo_insert ("urn:martenzeta:test:echo-knob");
	ASSERT_TRUE (ins);
	{
		PluginUIWindow pw (ins, false, true);
		ASSERT_TRUE (pw.own_editor ());
		pw.show ();
		ASSERT_TRUE (run_until ([&] { return pw.get_mapped () && pw.own_editor ()->running (); }));
		GtkWidget* values = editor_widget (GTK_WIDGET (pw.own_editor ()->gobj ()), "echo-values");
		ASSERT_TRUE (values);
		auto sent = [&] { return atoi (gtk_label_get_text (GTK_LABEL (values))); };
		ASSERT_TRUE (run_until ([&] { return sent () > 0; })) << "the values on the first tick";

		SORREL::Plugin::PresetRecord const r = ins->save_preset ("Echo Again");
		ASSERT_TRUE (r.valid);
		int const before = sent ();
		ASSERT_TRUE (ins->load_preset (r));
		EXPECT_TRUE (run_until ([&] { return sent () > before; })) << "nothing sent after the load";
		ins->plugin ()->remove_preset ("Echo Again");
		pw.hide ();
		run_pending ();
	}
	track ()->remove_processor (ins, 0, true);
	run_pending ();
}

/* An LV2 plug-in whose editor's library is missing from its bundle has no
 * editor of its own here: asked for it, the window holds the generic
 * editor, and nothing is reported. */
TEST_F (PluginEditorTest, AnLV2EditorWhoseLibraryIsMissingGivesTheGenericEditor)
{
	shared_ptr<PluginInsert> ins = echo_insert ("urn:martenzeta:test:echo-lost-editor");
	ASSERT_TRUE (ins) << "the test bundle offers it";
	EXPECT_FALSE (PluginUIWindow::has_own_editor (*ins));
	EXPECT_TRUE (PluginUIWindow::has_own_editor (*echo_insert ("urn:martenzeta:test:echo"))) << "the same bundle";
	{
		Messages said;
		PluginUIWindow pw (ins, false, true);
		EXPECT_FALSE (pw.own_editor ());
		ASSERT_TRUE (pw.generic_editor ());
		pw.show ();
		EXPECT_TRUE (run_until ([&] { return pw.get_mapped (); }));
		pw.hide ();
		run_pending ();
		EXPECT_EQ (0, said.count (Transmitter::Error));
	}
	for (auto const& p : track ()->processors ()) {
		shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->type () == PluginInsert::LV2 &&
		    pi->plugin ()->label ().find (":echo") != std::string::npos) {
			track ()->remove_processor (p, 0, true);
		}
	}
	run_pending ();
}

/* a resizable editor's window grows when asked and tells each configure
 * event; one whose editor keeps its size asks the window manager for a
 * single size */
TEST_F (PluginEditorTest, AnLV2EditorsWindowIsResizableUnlessTheEditorKeepsItsSize)
{
	struct Case {
		char const* uri;
		bool resizable;
	} const cases[] = { { "urn:martenzeta:test:echo", true }, { "urn:martenzeta:test:echo-fixed", false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.uri);
		shared_ptr<PluginInsert> ins = echo_insert (c.uri);
		ASSERT_TRUE (ins);
		{
			PluginUIWindow pw (ins, false, true);
			ASSERT_TRUE (pw.own_editor ());
			testing::internal::CaptureStdout ();
			pw.show ();
			ASSERT_TRUE (run_until ([&] { return pw.get_mapped () && pw.get_width () > 1; }));
			settle ();
			XSizeHints const h = size_hints (pw);
			bool const one_size = (h.flags & PMinSize) && (h.flags & PMaxSize) &&
					      h.min_width == h.max_width && h.min_height == h.max_height;
			EXPECT_EQ (!c.resizable, one_size);
			if (c.resizable) {
				int const wide = pw.get_width ();
				pw.resize (wide + 150, pw.get_height () + 100);
				EXPECT_TRUE (run_until ([&] { return pw.get_width () >= wide + 150; }))
					<< pw.get_width ();
			}
			std::string const said = testing::internal::GetCapturedStdout ();
			EXPECT_NE (std::string::npos, said.find ("CONFIGURE\n")) << said;
			pw.hide ();
			run_pending ();
		}
		track ()->remove_processor (ins, 0, true);
		run_pending ();
	}
}

namespace {

/* a toplevel of the program's by its title, shown or not, other than the
 * one left out */
GtkWindow*
toplevel_titled (std::string const& title, Gtk::Window& but)
{
	GList* all = gtk_window_list_toplevels ();
	GtkWindow* found = nullptr;
	for (GList* t = all; t && !found; t = t->next) {
		char const* tt = gtk_window_get_title (GTK_WINDOW (t->data));
		if (tt && title == tt && GTK_WINDOW (t->data) != but.gobj ()) {
			found = GTK_WINDOW (t->data);
		}
	}
	g_list_free (all);
	return found;
}

/* the window manager's close of a window */
void
close_window (GtkWindow* w)
{
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (gtk_widget_get_window (GTK_WIDGET (w))));
	ev->any.send_event = TRUE;
	gtk_main_do_event (ev);
	gdk_event_free (ev);
}

} // namespace

/* an editor with a window of its own, named after the plug-in window
 * that stays unshown; closed from its window, one of the extension's own
 * kind is freed at once, one of the older kind is kept until shown again;
 * either opens anew with the next show */
TEST_F (PluginEditorTest, AnExternalLV2EditorOpensAWindowOfItsOwn)
{
	struct Case {
		char const* uri;
		bool freed_when_closed;
	} const cases[] = { { "urn:martenzeta:test:echo-external", true },
			    { "urn:martenzeta:test:echo-external-old", false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.uri);
		shared_ptr<PluginInsert> ins = echo_insert (c.uri);
		ASSERT_TRUE (ins);
		{
			PluginUIWindow pw (ins, false, true);
			ASSERT_TRUE (pw.own_editor ());
			EXPECT_TRUE (pw.own_editor ()->external ());
			std::string const title = std::string ("Echo of ") + c.uri;
			pw.set_title (title);
			pw.show ();
			GtkWindow* ext = nullptr;
			ASSERT_TRUE (run_until ([&] {
				ext = toplevel_titled (title, pw);
				return ext && gtk_widget_get_mapped (GTK_WIDGET (ext));
			}));
			EXPECT_FALSE (pw.get_visible ()) << "the plug-in window stays unshown";
			EXPECT_TRUE (pw.own_editor ()->running ());

			/* messages go both ways as with an embedded editor */
			GtkWidget* send = editor_widget (GTK_WIDGET (ext), "echo-send");
			GtkWidget* heard = editor_widget (GTK_WIDGET (ext), "echo-heard");
			ASSERT_TRUE (send && heard);
			gtk_button_clicked (GTK_BUTTON (send));
			EXPECT_TRUE (run_until ([&] {
				return std::string (gtk_label_get_text (GTK_LABEL (heard))) == "heard 1 on port 1";
			})) << gtk_label_get_text (GTK_LABEL (heard));

			close_window (ext);
			if (c.freed_when_closed) {
				EXPECT_TRUE (run_until ([&] { return !pw.own_editor ()->running (); }));
				EXPECT_FALSE (toplevel_titled (title, pw)) << "its window went with it";
			} else {
				ASSERT_TRUE (run_until ([&] { return !pw.own_editor ()->external_open (); }));
				EXPECT_FALSE (gtk_widget_get_visible (GTK_WIDGET (ext)));
				EXPECT_TRUE (pw.own_editor ()->running ()) << "kept, hidden";
			}

			/* shown again: a new editor */
			pw.show ();
			GtkWindow* again = nullptr;
			ASSERT_TRUE (run_until ([&] {
				again = toplevel_titled (title, pw);
				return again && gtk_widget_get_mapped (GTK_WIDGET (again));
			}));
			GtkWidget* heard_again = editor_widget (GTK_WIDGET (again), "echo-heard");
			ASSERT_TRUE (heard_again);
			EXPECT_STREQ ("nothing heard", gtk_label_get_text (GTK_LABEL (heard_again)));
			EXPECT_FALSE (pw.get_visible ());
		}
		Gtk::Window none;
		EXPECT_FALSE (toplevel_titled (std::string ("Echo of ") + c.uri, none)) << "freed with the host";
		track ()->remove_processor (ins, 0, true);
		run_pending ();
	}
}
