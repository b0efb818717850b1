/* The preferences window of a running program: its pages hold their rows
 * in order, and every row shows its variable, writes it when the user
 * changes the widget, and follows it when it changes elsewhere. */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <gtkmm/main.h>

#include "kiln/xml++.h"

#include "sorrel/rc_configuration.h"
#include "sorrel/transport_master.h"

#include "config/ui_configuration.h"
#include "preferences/option.h"
#include "preferences/rc_option_editor.h"
#include "tests/app_fixture.h"

namespace {

/* a variable's stored text, from whichever configuration has the key */
std::string
value_of (std::string const& key)
{
	XMLNode& rc = SORREL::Config->get_variables ();
	std::unique_ptr<XMLNode> gui (UIConfiguration::instance ().get_variables ("UI"));
	std::string v = "<none>";
	for (XMLNode const* n : { &rc, gui.get () }) {
		for (XMLNode const* o : n->children ("Option")) {
			XMLProperty const* name = o->property ("name");
			if (name && name->value () == key) {
				v = o->property ("value")->value ();
			}
		}
	}
	delete &rc;
	return v;
}

/* the text set back as if changed elsewhere; announced by its configuration */
void
store_elsewhere (std::string const& key, std::string const& value)
{
	XMLNode node ("Config");
	XMLNode* o = new XMLNode ("Option");
	o->set_property ("name", key);
	o->set_property ("value", value);
	node.add_child_nocopy (*o);
	SORREL::Config->set_variables (node);
	XMLNode ui ("UI");
	ui.add_child_copy (*o);
	UIConfiguration::instance ().set_variables (ui);
}

bool
truthy (std::string const& v)
{
	return v == "1" || v == "yes" || v == "true";
}

/* how one row kind is driven: what the widget shows now, and a change of
 * it to some other state */
struct Driver {
	std::function<std::string ()> shown;
	std::function<void ()> change;
	/* false when the widget's state is no plain image of the value */
	std::function<bool (std::string const&)> shows;
};

template <typename T>
bool
combo_driver (Option* o, Driver& d)
{
	ComboOption<T>* c = dynamic_cast<ComboOption<T>*> (o);
	if (!c) {
		return false;
	}
	Gtk::ComboBoxText* cb = c->combo ();
	d.shown = [cb] () { return std::to_string (cb->get_active_row_number ()); };
	d.change = [cb] () {
		int const n = cb->get_model ()->children ().size ();
		cb->set_active ((cb->get_active_row_number () + 1) % n);
	};
	return true;
}

template <typename T>
bool
spin_driver (Option* o, Driver& d)
{
	SpinOption<T>* s = dynamic_cast<SpinOption<T>*> (o);
	if (!s) {
		return false;
	}
	Gtk::SpinButton* sp = s->spin ();
	d.shown = [sp] () { return std::to_string (sp->get_value ()); };
	d.change = [sp] () {
		double lo, hi;
		sp->get_range (lo, hi);
		sp->set_value (sp->get_value () < hi ? sp->get_value () + 1 : lo);
	};
	d.shows = [sp] (std::string const& v) { return std::stod (v) == sp->get_value (); };
	return true;
}

bool
driver_for (Option* o, Driver& d)
{
	if (BoolOption* b = dynamic_cast<BoolOption*> (o)) {
		Gtk::CheckButton* cb = b->button ();
		d.shown = [cb] () { return std::to_string (cb->get_active ()); };
		d.change = [cb] () { cb->set_active (!cb->get_active ()); };
		d.shows = [cb] (std::string const& v) { return truthy (v) == cb->get_active (); };
		return true;
	}
	if (BoolComboOption* b = dynamic_cast<BoolComboOption*> (o)) {
		Gtk::ComboBoxText* cb = b->combo ();
		d.shown = [cb] () { return std::to_string (cb->get_active_row_number ()); };
		d.change = [cb] () { cb->set_active (1 - cb->get_active_row_number ()); };
		/* the false entry is the first */
		d.shows = [cb] (std::string const& v) { return cb->get_active_row_number () == (truthy (v) ? 1 : 0); };
		return true;
	}
	if (HSliderOption* h = dynamic_cast<HSliderOption*> (o)) {
		Gtk::Adjustment* a = &h->adjustment ();
		d.shown = [a] () { return std::to_string (a->get_value ()); };
		d.change = [a] () {
			a->set_value (a->get_value () < a->get_upper () / 2 ? a->get_upper () : a->get_lower ());
		};
		d.shows = [a] (std::string const& v) { return std::stod (v) == a->get_value (); };
		return true;
	}
	if (FaderOption* f = dynamic_cast<FaderOption*> (o)) {
		Gtk::Adjustment* a = &f->adjustment ();
		d.shown = [a] () { return std::to_string (a->get_value ()); };
		d.change = [a] () {
			a->set_value (a->get_value () > (a->get_lower () + a->get_upper ()) / 2 ? a->get_lower ()
												: a->get_upper ());
		};
		return true;
	}
	if (DirectoryOption* dir = dynamic_cast<DirectoryOption*> (o)) {
		Gtk::FileChooserButton* fc = &dir->chooser ();
		d.shown = [fc] () { return std::string (fc->get_current_folder ()); };
		d.change = [fc] () { fc->select_filename (fc->get_current_folder () == "/tmp" ? "/" : "/tmp"); };
		return true;
	}
	return combo_driver<int32_t> (o, d) || combo_driver<float> (o, d) || combo_driver<std::string> (o, d) ||
	       combo_driver<SORREL::FadeShape> (o, d) || combo_driver<SORREL::RegionEquivalence> (o, d) ||
	       combo_driver<SORREL::LayerModel> (o, d) || combo_driver<SORREL::RangeSelectionAfterSplit> (o, d) ||
	       combo_driver<SORREL::RegionSelectionAfterSplit> (o, d) || combo_driver<SORREL::ListenPosition> (o, d) ||
	       combo_driver<SORREL::PFLPosition> (o, d) || combo_driver<SORREL::AFLPosition> (o, d) ||
	       combo_driver<SORREL::MonitorModel> (o, d) || combo_driver<SORREL::DenormalModel> (o, d) ||
	       spin_driver<double> (o, d) || spin_driver<uint32_t> (o, d) || spin_driver<int32_t> (o, d);
}

std::vector<std::string>
keys_of (OptionEditorPage const& p)
{
	std::vector<std::string> keys;
	for (OptionEditorComponent* c : p.components) {
		if (Option* o = dynamic_cast<Option*> (c)) {
			keys.push_back (o->id ());
		}
	}
	return keys;
}

} // namespace

class PreferencesTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-prefs-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		ed = ui->preferences_ptr ();
		ASSERT_TRUE (ed);
	}

	RCOptionEditor* ed = nullptr;
};

TEST_F (PreferencesTest, EveryPageHoldsItsRowsInOrder)
{
	std::vector<std::string> general = { "waveform-cache-size", "try-autostart-engine",
					     "automation-thinning-factor", "automation-interval-msecs",
					     "allow-non-quarter-pulse" };
	if (std::thread::hardware_concurrency () >= 2) {
		general.insert (general.begin (), "processor-usage");
	}
	std::vector<std::pair<std::string, std::vector<std::string>>> const pages = {
		{ "General", general },
		{ "General/Session",
		  { "verify-remove-last-capture", "periodic-safety-backups", "only-copy-imported-files",
		    "default-session-parent-dir", "max-recent-sessions" } },
		{ "Editor",
		  { "name-new-markers", "draggable-playhead", "draggable-playhead-speed", "extra-ui-extents-time",
		    "use-time-rulers-to-zoom-with-vertical-drag", "use-double-click-to-zoom-to-selection",
		    "update-editor-during-summary-drag", "autoscroll-editor", "show-region-gain",
		    "automation-follows-regions", "new-automation-points-on-lane", "default-fade-shape",
		    "region-equivalency", "layer-model", "range-selection-after-split",
		    "region-selection-after-split" } },
		{ "Mixer",
		  { "solo-control-is-listen-control", "exclusive-solo", "show-solo-mutes", "solo-mute-override",
		    "solo-mute-gain", "listen-position", "pfl-position", "afl-position", "mute-affects-pre-fader",
		    "mute-affects-post-fader", "mute-affects-control-outs", "mute-affects-main-outs" } },
		{ "Signal Flow", { "monitoring-model", "auto-input-does-talkback" } },
		{ "Audio",
		  { "denormal-protection", "denormal-model", "auto-analyse-audio",
		    "replicate-missing-region-channels" } },
		{ "MIDI",
		  { "initial-program-change", "sound-midi-notes", "vkeybd-layout", "midi-input-follows-selection" } },
		{ "Metronome", { "click-record-only" } },
	};
	for (auto const& p : pages) {
		auto it = ed->pages ().find (p.first);
		ASSERT_NE (it, ed->pages ().end ()) << p.first;
		EXPECT_EQ (keys_of (*it->second), p.second) << p.first;
	}
}

/* Generated from the pages: each row is driven through its widget, the key
 * must change, and the old value stored elsewhere must bring the widget
 * back to what it showed. */
TEST_F (PreferencesTest, EveryRowShowsSetsAndFollowsItsKey)
{
	int rows = 0;
	for (auto const& p : ed->pages ()) {
		for (OptionEditorComponent* c : p.second->components) {
			Option* o = dynamic_cast<Option*> (c);
			if (!o) {
				continue;
			}
			++rows;
			std::string const key = o->id ();
			SCOPED_TRACE (p.first + ": " + key);
			Driver d;
			ASSERT_TRUE (driver_for (o, d)) << "no driver for this row kind";

			std::string const before = value_of (key);
			ASSERT_NE (before, "<none>") << "bound to no variable of either configuration";
			std::string const shown = d.shown ();
			if (d.shows) {
				EXPECT_TRUE (d.shows (before)) << "shows " << shown << " for " << before;
			}

			d.change ();
			EXPECT_TRUE (run_until ([&] { return value_of (key) != before; }, 2000))
				<< "the widget did not change the key";

			store_elsewhere (key, before);
			run_pending ();
			EXPECT_EQ (value_of (key), before);
			EXPECT_EQ (d.shown (), shown) << "the widget did not follow the key back";
		}
	}
	EXPECT_GT (rows, 0);
}

TEST_F (PreferencesTest, ChoosingAComboEntryStoresItsEnumValue)
{
	struct Case {
		char const* key;
		int entry;
		char const* stored;
	} const cases[] = {
		{ "default-fade-shape", 3, "FadeSlow" },
		{ "region-equivalency", 0, "Overlap" },
		{ "region-equivalency", 3, "LayerTime" },
		{ "region-selection-after-split", 4, "ExistingNewlyCreatedBoth" },
		{ "extra-ui-extents-time", 3, "60" },
		{ "draggable-playhead-speed", 0, "0.05" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.key);
		Option* row = nullptr;
		for (auto const& p : ed->pages ()) {
			for (OptionEditorComponent* oc : p.second->components) {
				Option* o = dynamic_cast<Option*> (oc);
				if (o && o->id () == c.key) {
					row = o;
				}
			}
		}
		ASSERT_TRUE (row);
		Gtk::ComboBox* cb = dynamic_cast<Gtk::ComboBox*> (&row->tip_widget ());
		ASSERT_TRUE (cb);
		std::string const before = value_of (c.key);
		cb->set_active (c.entry);
		run_pending ();
		EXPECT_EQ (value_of (c.key), c.stored);
		store_elsewhere (c.key, before);
		run_pending ();
	}
}

TEST_F (PreferencesTest, NoMonitorBusTurnsListenOffAndGreysItsRows)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	c->set_use_monitor_bus (true);
	c->set_solo_control_is_listen_control (true);
	run_pending ();
	c->set_use_monitor_bus (false);
	run_pending ();
	EXPECT_FALSE (c->get_solo_control_is_listen_control ());
	Option* solo = nullptr;
	Option* listen = nullptr;
	for (OptionEditorComponent* oc : ed->pages ().at ("Mixer")->components) {
		if (Option* o = dynamic_cast<Option*> (oc)) {
			if (o->id () == "solo-control-is-listen-control") {
				solo = o;
			} else if (o->id () == "listen-position") {
				listen = o;
			}
		}
	}
	ASSERT_TRUE (solo && listen);
	EXPECT_FALSE (solo->tip_widget ().get_sensitive ());
	EXPECT_FALSE (listen->tip_widget ().get_sensitive ());

	c->set_use_monitor_bus (true);
	run_pending ();
	EXPECT_TRUE (solo->tip_widget ().get_sensitive ());
	EXPECT_TRUE (listen->tip_widget ().get_sensitive ());
	EXPECT_FALSE (c->get_solo_control_is_listen_control ());
}

/* The transport masters list is the same widget as its tool window's: it
 * sits under its heading with no label, lists the engine's masters and
 * has the program's session for its Use buttons. */
TEST_F (PreferencesTest, TheTransportPageShowsTheMastersListWithTheSession)
{
	auto it = ed->pages ().find ("Transport");
	ASSERT_NE (it, ed->pages ().end ());
	std::vector<OptionEditorComponent*> const c (it->second->components.begin (), it->second->components.end ());
	ASSERT_EQ (c.size (), 2u);
	OptionEditorHeading* heading = dynamic_cast<OptionEditorHeading*> (c[0]);
	ASSERT_TRUE (heading);
	Gtk::Label* title = dynamic_cast<Gtk::Label*> (&heading->tip_widget ());
	ASSERT_TRUE (title);
	EXPECT_NE (title->get_text ().find ("Transport Masters"), std::string::npos);

	EXPECT_FALSE (dynamic_cast<Option*> (c[1])) << "a row of its own key would show a label";
	TransportMastersWidget* w = dynamic_cast<TransportMastersWidget*> (&c[1]->tip_widget ());
	ASSERT_TRUE (w);
	EXPECT_EQ (w->get_parent (), &it->second->table);
	EXPECT_EQ (w->session (), ui->session ());
	EXPECT_EQ (w->rows.size (), SORREL::TransportMasterManager::instance ().masters ().size ());
	EXPECT_EQ (w->table.property_n_rows ().get_value (), w->rows.size () + 1);
}

/* In its own window the widest page, the masters' table, is shown whole:
 * the window follows the pages' size and is only kept from being small. */
TEST_F (PreferencesTest, ItsOwnWindowShowsTheTransportPageWhole)
{
	Gtk::Window* w = ed->use_own_window (true);
	ASSERT_TRUE (w);
	ed->set_current_page ("Transport");
	w->show ();
	ASSERT_TRUE (run_until ([w] { return w->get_mapped (); }));
	run_pending ();
	OptionEditorComponent* row = ed->pages ().at ("Transport")->components.back ();
	TransportMastersWidget* tm = dynamic_cast<TransportMastersWidget*> (&row->tip_widget ());
	ASSERT_TRUE (tm);
	ASSERT_TRUE (tm->get_mapped ());
	EXPECT_GE (tm->get_allocation ().get_width (), tm->size_request ().width) << "the table is cut off";
	Gtk::Allocation const b = tm->add_button.get_allocation ();
	EXPECT_LE (b.get_x () + b.get_width (), w->get_allocation ().get_width ());
	EXPECT_LE (b.get_y () + b.get_height (), w->get_allocation ().get_height ());
	EXPECT_GE (w->get_allocation ().get_width (), RCOptionEditor::usable_width);
	EXPECT_GE (w->get_allocation ().get_height (), RCOptionEditor::usable_height);
	w->hide ();
}
