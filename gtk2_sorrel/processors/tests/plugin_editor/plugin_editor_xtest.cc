/* The plug-in editor window on the run tree's phaser: the bar's bypass,
 * presets and A/B against the insert, an enumeration's drop-down both
 * ways, the new-preset dialog's choices; and the scan's progress dialog. */
#include <gtest/gtest.h>

#include <algorithm>

#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>

#include "sorrel/automation_control.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

#include "processors/new_plugin_preset_dialog.h"
#include "processors/plugin_scan_dialog.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "tests/mixer_fixture.h"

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
		for (auto const& r : *s->get_routes ()) {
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

	shared_ptr<PluginInsert> pi;
	PluginUIWindow* w = 0;
};

TEST_F (PluginEditorTest, BypassFollowsTheInsertBothWays)
{
	ASSERT_TRUE (pi->active ());
	EXPECT_FALSE (w->bypass_button ().get_active ());
	w->bypass_button ().set_active (true);
	EXPECT_FALSE (pi->active ());
	pi->set_active (true);
	EXPECT_TRUE (run_until ([&] { return !w->bypass_button ().get_active (); }));
	EXPECT_EQ (0u, w->latency_label ().get_text ().find ("Latency: "));
}

TEST_F (PluginEditorTest, EnumerationIsADropDownOfItsNames)
{
	uint32_t const port = port_named ("LFO Shape");
	shared_ptr<AutomationControl> c = pi->control (port);
	ASSERT_TRUE (c);
	Gtk::ComboBoxText* d = w->controls ().dropdown (port);
	ASSERT_TRUE (d);
	EXPECT_FALSE (w->controls ().slider (port));
	d->set_active (2);
	EXPECT_DOUBLE_EQ (2.0, c->get_value ()) << d->get_active_text ();
	EXPECT_EQ ("Triangle", d->get_active_text ());
	c->set_value (6.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return d->get_active_text () == "Rising Ramp"; }));
	/* a plain control keeps its slider */
	EXPECT_TRUE (w->controls ().slider (port_named ("Regeneration")));
}

/* Reset sets every control back to its default, unless a control plays
 * its automation. */
TEST_F (PluginEditorTest, ResetSetsTheControlsToTheirDefaultsUnlessOnePlays)
{
	EXPECT_EQ ("Preset Browser", w->preset_browser_button ().get_label ());
	shared_ptr<AutomationControl> regen = pi->control (port_named ("Regeneration"));
	shared_ptr<AutomationControl> shape = pi->control (port_named ("LFO Shape"));
	ASSERT_TRUE (regen && shape);
	const double moved = regen->normal () == regen->upper () ? regen->lower () : regen->upper ();
	regen->set_value (moved, Kiln::Controllable::NoGroup);
	shape->set_value (shape->normal () == 2.0 ? 3.0 : 2.0, Kiln::Controllable::NoGroup);

	shape->set_automation_state (SORREL::Play);
	w->reset_button ().clicked ();
	EXPECT_DOUBLE_EQ (moved, regen->get_value ()) << "a playing control stops the reset";
	shape->set_automation_state (SORREL::Off);

	w->reset_button ().clicked ();
	EXPECT_DOUBLE_EQ (regen->normal (), regen->get_value ());
	EXPECT_DOUBLE_EQ (shape->normal (), shape->get_value ());
}

TEST_F (PluginEditorTest, PresetsAddSaveDeleteAndCompare)
{
	uint32_t const port = port_named ("Regeneration");
	shared_ptr<AutomationControl> c = pi->control (port);
	ASSERT_TRUE (c);
	c->set_value (0.25, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (w->add_preset ("Editor Test"));
	EXPECT_TRUE (run_until ([&] { return w->preset_dropdown ().get_text () == "Editor Test"; }));

	/* the new-preset dialog: a taken name needs "Replace" */
	{
		NewPluginPresetDialog d (pi->plugin (), "New Preset");
		struct {
			char const* name;
			bool replace;
			bool replace_sensitive;
			bool add_sensitive;
		} const cases[] = {
			{ "", false, false, false },
			{ "Another", false, false, true },
			{ "Editor Test", false, true, false },
			{ "Editor Test", true, true, true },
		};
		for (auto const& k : cases) {
			d.name_entry ().set_text (k.name);
			d.replace_button ().set_active (k.replace);
			EXPECT_EQ (k.replace_sensitive, d.replace_button ().get_sensitive ()) << k.name;
			EXPECT_EQ (k.add_sensitive, d.add_button ()->get_sensitive ()) << k.name << " " << k.replace;
		}
	}

	/* Save writes the controls over the current preset */
	c->set_value (0.75, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (w->save_preset ());
	c->set_value (0.1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (pi->load_preset (pi->last_preset ()));
	EXPECT_NEAR (0.75, c->get_value (), 1e-6);

	/* A/B: the first press keeps A, the next ones swap */
	c->set_value (0.2, Kiln::Controllable::NoGroup);
	w->ab_button ().set_active (true);
	c->set_value (0.8, Kiln::Controllable::NoGroup);
	w->ab_button ().set_active (false);
	EXPECT_NEAR (0.2, c->get_value (), 1e-6);
	w->ab_button ().set_active (true);
	EXPECT_NEAR (0.8, c->get_value (), 1e-6);

	ASSERT_TRUE (w->delete_preset ());
	for (auto const& r : pi->plugin ()->get_presets ()) {
		EXPECT_NE ("Editor Test", r.label);
	}
}

/* The drop-down, "*", Save and Delete follow what the insert reports:
 * Save only for a changed user preset, and the menu's empty last item
 * clears the current preset. */
TEST_F (PluginEditorTest, PresetBarFollowsTheLoadedPreset)
{
	SorrelWidgets::SorrelDropdown& d = w->preset_dropdown ();
	auto bar_is = [&] (std::string const& text, char const* mark, bool save, bool del) {
		return run_until ([&] {
			return d.get_text () == text && w->preset_modified_label ().get_text () == mark &&
			       w->save_button ().get_sensitive () == save &&
			       w->delete_button ().get_sensitive () == del;
		});
	};
	auto items = [&] () { return std::vector<Gtk::Widget*> (d.menu ().get_children ()); };
	size_t const presets = pi->plugin ()->get_presets ().size ();
	ASSERT_EQ (presets + 1, items ().size ());
	EXPECT_TRUE (bar_is ("(none)", "", false, false));

	shared_ptr<AutomationControl> c = pi->control (port_named ("Regeneration"));
	ASSERT_TRUE (c);
	c->set_value (0.3, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (w->add_preset ("Bar Test"));
	EXPECT_TRUE (bar_is ("Bar Test", "", false, true)) << "a fresh user preset: nothing to save";
	EXPECT_TRUE (run_until ([&] { return items ().size () == presets + 2; }));
	Gtk::MenuItem* last = dynamic_cast<Gtk::MenuItem*> (items ().back ());
	ASSERT_TRUE (last);
	EXPECT_EQ ("", last->get_label ()) << "the empty item stays last";

	c->set_value (0.6, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (bar_is ("Bar Test", "*", true, true));
	w->save_button ().clicked ();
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
	d.message_label ().property_label ().signal_changed ().connect ([&] () {
		if (d.get_visible ()) {
			shown.push_back (d.message_label ().get_text ());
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
	EXPECT_FALSE (d.get_visible ()) << "closed at the end";
	EXPECT_FALSE (SORREL::PluginManager::instance ().lv2_plugin_info ().empty ());
}

/* a LADSPA plug-in of the system's on the track: its switches are check boxes */
TEST_F (PluginEditorTest, SwitchesAreCheckBoxesOnALadspaInsert)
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
	Gtk::CheckButton* t = ew->controls ().toggle (port);
	ASSERT_TRUE (t);
	EXPECT_FALSE (ew->controls ().slider (port));
	EXPECT_FALSE (t->get_active ());
	t->set_active (true);
	EXPECT_DOUBLE_EQ (c->upper (), c->get_value ());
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
	PluginUIWindow ew (echo, false);
	ew.show ();
	ASSERT_TRUE (run_until ([&] { return ew.get_mapped (); }));
	uint32_t port = 0;
	while (port < echo->plugin ()->port_count () && echo->plugin ()->port_info (port).name != "Swap Outputs") {
		++port;
	}
	shared_ptr<AutomationControl> c = echo->control (port);
	Gtk::CheckButton* t = ew.controls ().toggle (port);
	ASSERT_TRUE (c && t);
	c->set_value (c->upper (), Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return t->get_active (); }));

	echo->drop_references ();
	ASSERT_TRUE (run_until ([&] { return ew.going_away (); }));
	c->set_value (c->lower (), Kiln::Controllable::NoGroup);
	run_pending ();
	EXPECT_TRUE (t->get_active ()) << "a control of a removed insert moved its window";
	EXPECT_TRUE (ew.get_mapped ()) << "the window stays until its owner deletes it";
}
