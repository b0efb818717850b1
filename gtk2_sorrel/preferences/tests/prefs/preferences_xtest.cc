/* The preferences window of a running program: its pages hold their rows
 * in order, and every row shows its variable, writes it when the user
 * changes the widget, and follows it when it changes elsewhere. Its own
 * window, like the log window, closes on the program's "close current
 * dialog" key, and on a screen shorter than its tallest page the pages
 * scroll. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sched.h>
#include <thread>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/toggleaction.h>

#include "kiln/compose.h"
#include "kiln/fpu.h"
#include "kiln/sgettext.h"
#include "kiln/xml++.h"

#include "guikit/cairo_widget.h"
#include "kiln/undo.h"
#include "peakdraw/wave_view.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/gui_support.h"
#include "sorrel/location.h"
#include "sorrel/meter.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "sorrel/transport_master.h"
#include "tableau/canvas.h"

#include "config/application_hooks.h"
#include "config/sorrel_keyboard.h"
#include "config/sorrel_window.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "preferences/color_theme_manager.h"
#include "preferences/option.h"
#include "preferences/rc_option_editor.h"
#include "preferences/rc_option_rows.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "xdo.h"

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
	if (ColumVisibilityOption* cv = dynamic_cast<ColumVisibilityOption*> (o)) {
		Gtk::CheckButton* first = cv->button (0);
		d.shown = [cv] () {
			std::string bits;
			for (unsigned i = 0; i < 6; ++i) {
				bits += cv->button (i)->get_active () ? '1' : '0';
			}
			return bits;
		};
		d.change = [first] () { first->set_active (!first->get_active ()); };
		d.shows = [first] (std::string const& v) { return bool (std::stoul (v) & 1u) == first->get_active (); };
		return true;
	}
	if (HSliderOption* h = dynamic_cast<HSliderOption*> (o)) {
		Gtk::Adjustment* a = &h->adjustment ();
		d.shown = [a] () { return std::to_string (a->get_value ()); };
		d.change = [a] () {
			a->set_value (a->get_value () < (a->get_lower () + a->get_upper ()) / 2 ? a->get_upper ()
												: a->get_lower ());
		};
		/* the sliders hold single-precision values; a scaled or clamped
		 * one is no plain image of its value */
		if (h->plain () && !dynamic_cast<ClipLevelOptions*> (o)) {
			d.shows = [a] (std::string const& v) {
				return float (std::stod (v)) == float (a->get_value ());
			};
		}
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
	       combo_driver<uint32_t> (o, d) || combo_driver<SORREL::MeterType> (o, d) ||
	       combo_driver<SORREL::MeterLineUp> (o, d) || combo_driver<SORREL::VUMeterStandard> (o, d) ||
	       combo_driver<SORREL::LoopFadeChoice> (o, d) || combo_driver<SORREL::WaveformScale> (o, d) ||
	       combo_driver<SORREL::WaveformShape> (o, d) || spin_driver<double> (o, d) ||
	       spin_driver<uint32_t> (o, d) || spin_driver<int32_t> (o, d) || spin_driver<uint8_t> (o, d);
}

/* a sound file the click rows may be given */
std::string
click_file ()
{
	std::string const f = Glib::build_filename (Glib::get_tmp_dir (), "mz-prefs-click.wav");
	if (!Glib::file_test (f, Glib::FILE_TEST_EXISTS)) {
		write_wav (f, 480, 1, [] (int i, int) { return 0.5 * std::sin (i * 0.3); });
	}
	return f;
}

void
toggle_driver (Gtk::CheckButton* cb, Driver& d)
{
	d.shown = [cb] () { return std::to_string (cb->get_active ()); };
	d.change = [cb] () { cb->set_active (!cb->get_active ()); };
	d.shows = [cb] (std::string const& v) { return truthy (v) == cb->get_active (); };
}

/* an entry that stores its text on Enter (also while insensitive) */
void
entry_driver (Gtk::Entry* e, Driver& d)
{
	d.shown = [e] () { return std::string (e->get_text ()); };
	d.change = [e] () {
		e->set_text (e->get_text ().empty () ? click_file () : std::string ());
		g_signal_emit_by_name (e->gobj (), "activate");
	};
	d.shows = [e] (std::string const& v) { return v == e->get_text (); };
}

/* the keyed rows of the components that stand for several keys */
std::vector<std::pair<std::string, Driver>>
component_rows (OptionEditorComponent* c)
{
	std::vector<std::pair<std::string, Driver>> rows;
	auto add = [&rows] (std::string const& key) -> Driver& {
		rows.emplace_back (key, Driver ());
		return rows.back ().second;
	};
	if (UndoOptions* u = dynamic_cast<UndoOptions*> (c)) {
		Gtk::CheckButton* limit = &u->limit_button ();
		Gtk::SpinButton* steps = &u->limit_spin ();
		Driver& d = add ("history-depth");
		d.shown = [limit, steps] () {
			return std::to_string (limit->get_active ()) + std::to_string (steps->get_value ());
		};
		d.change = [limit] () { limit->set_active (!limit->get_active ()); };
		d.shows = [limit, steps] (std::string const& v) {
			return (std::stoi (v) != 0) == limit->get_active () &&
			       std::min (std::stoi (v), 512) == steps->get_value ();
		};
		toggle_driver (&u->save_button (), add ("save-history"));
		Gtk::SpinButton* saved = &u->save_spin ();
		Driver& s = add ("save-history-depth");
		s.shown = [saved] () { return std::to_string (saved->get_value ()); };
		s.change = [saved] () { saved->set_value (saved->get_value () < 512 ? saved->get_value () + 1 : 0); };
		s.shows = [saved] (std::string const& v) {
			return std::min (std::stoi (v), 512) == saved->get_value ();
		};
	} else if (BufferingOptions* b = dynamic_cast<BufferingOptions*> (c)) {
		Gtk::ComboBoxText* cb = &b->combo ();
		Driver& d = add ("buffering-preset");
		d.shown = [cb] () { return std::to_string (cb->get_active_row_number ()); };
		d.change = [cb] () { cb->set_active ((cb->get_active_row_number () + 1) % 4); };
		driver_for (&b->playback (), add (b->playback ().id ()));
		driver_for (&b->capture (), add (b->capture ().id ()));
	} else if (ClickOptions* k = dynamic_cast<ClickOptions*> (c)) {
		entry_driver (&k->click_entry (), add ("click-sound"));
		entry_driver (&k->emphasis_entry (), add ("click-emphasis-sound"));
		toggle_driver (&k->use_emphasis (), add ("use-click-emphasis"));
		driver_for (&k->gain (), add (k->gain ().id ()));
	}
	return rows;
}

std::vector<std::string>
keys_of (OptionEditorPage const& p)
{
	std::vector<std::string> keys;
	for (OptionEditorComponent* c : p.components) {
		if (Option* o = dynamic_cast<Option*> (c)) {
			keys.push_back (o->id ());
		}
		for (auto const& r : component_rows (c)) {
			keys.push_back (r.first);
		}
	}
	return keys;
}

/* every label text of a page, row by row and left to right; a folder
 * chooser's own labels name the folder, not the row */
void
label_texts (Gtk::Widget& w, std::vector<std::string>& out)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		if (!l->get_text ().empty ()) {
			out.push_back (l->get_text ());
		}
		return;
	}
	if (dynamic_cast<Gtk::FileChooserButton*> (&w)) {
		return;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			label_texts (*child, out);
		}
	}
}

std::vector<std::string>
table_texts (Gtk::Table& table)
{
	std::vector<std::pair<std::pair<guint, guint>, Gtk::Widget*>> cells;
	for (Gtk::Widget* child : table.get_children ()) {
		guint top = 0, left = 0;
		gtk_container_child_get (GTK_CONTAINER (table.gobj ()), child->gobj (), "top-attach", &top,
					 "left-attach", &left, nullptr);
		cells.push_back ({ { top, left }, child });
	}
	std::stable_sort (cells.begin (), cells.end (),
			  [] (auto const& a, auto const& b) { return a.first < b.first; });
	std::vector<std::string> texts;
	for (auto const& c : cells) {
		label_texts (*c.second, texts);
	}
	return texts;
}

std::vector<std::string>
page_texts (OptionEditorPage& p)
{
	return table_texts (p.table);
}

std::vector<std::string>
combo_texts (Gtk::ComboBoxText* cb)
{
	std::vector<std::string> texts;
	Gtk::TreeModel::Children rows = cb->get_model ()->children ();
	for (Gtk::TreeModel::const_iterator r = rows.begin (); r != rows.end (); ++r) {
		Glib::ustring t;
		r->get_value (0, t);
		texts.push_back (t);
	}
	return texts;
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
		pin_to_two_cores ();
		start_ui ();
		start_session ();
	}

	static void TearDownTestSuite () { remove_home (); }

	/* The program may run on fewer cores than the machine has: it runs
	 * here on two of them (one where it may have only one), and the
	 * window offers just those. */
	static void pin_to_two_cores ()
	{
		cpu_set_t have, two;
		CPU_ZERO (&two);
		ASSERT_EQ (0, sched_getaffinity (0, sizeof (have), &have));
		for (int c = 0; c < CPU_SETSIZE && CPU_COUNT (&two) < 2; ++c) {
			if (CPU_ISSET (c, &have)) {
				CPU_SET (c, &two);
			}
		}
		ASSERT_EQ (0, sched_setaffinity (0, sizeof (two), &two));
		pinned_cores = (unsigned) CPU_COUNT (&two);
	}
	static inline unsigned pinned_cores = 0;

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
	if (pinned_cores >= 2) {
		general.insert (general.begin (), "processor-usage");
	}
	std::vector<std::pair<std::string, std::vector<std::string>>> const pages = {
		{ "General", general },
		{ "General/Translation", { "enable-translation" } },
		{ "General/Session",
		  { "history-depth", "save-history", "save-history-depth", "verify-remove-last-capture",
		    "periodic-safety-backups", "only-copy-imported-files", "default-session-parent-dir",
		    "max-recent-sessions" } },
		{ "Editor",
		  { "name-new-markers", "draggable-playhead", "draggable-playhead-speed", "extra-ui-extents-time",
		    "use-time-rulers-to-zoom-with-vertical-drag", "use-double-click-to-zoom-to-selection",
		    "update-editor-during-summary-drag", "autoscroll-editor", "show-region-gain",
		    "automation-follows-regions", "new-automation-points-on-lane", "default-fade-shape",
		    "region-equivalency", "layer-model", "range-selection-after-split",
		    "region-selection-after-split" } },
		{ "Editor/Modifiers", {} },
		{ "Mixer",
		  { "solo-control-is-listen-control", "exclusive-solo", "show-solo-mutes", "solo-mute-override",
		    "solo-mute-gain", "listen-position", "pfl-position", "afl-position", "mute-affects-pre-fader",
		    "mute-affects-post-fader", "mute-affects-control-outs", "mute-affects-main-outs" } },
		{ "Signal Flow", { "monitoring-model", "auto-input-does-talkback" } },
		{ "Audio",
		  { "buffering-preset", "playback-buffer-seconds", "capture-buffer-seconds", "denormal-protection",
		    "denormal-model", "auto-analyse-audio", "replicate-missing-region-channels" } },
		{ "MIDI",
		  { "initial-program-change", "sound-midi-notes", "vkeybd-layout", "midi-input-follows-selection" } },
		{ "Metronome",
		  { "click-sound", "click-emphasis-sound", "use-click-emphasis", "click-gain", "click-record-only" } },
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
		std::vector<std::pair<std::string, Driver>> keyed;
		for (OptionEditorComponent* c : p.second->components) {
			Option* o = dynamic_cast<Option*> (c);
			if (o && (o->id () == "enable-translation" || dynamic_cast<WidgetOption*> (o))) {
				continue; // no configuration's: a test of its own
			}
			if (o) {
				Driver d;
				ASSERT_TRUE (driver_for (o, d))
					<< p.first << ": " << o->id () << ": no driver for this row kind";
				keyed.emplace_back (o->id (), d);
			}
			for (auto const& r : component_rows (c)) {
				keyed.push_back (r);
			}
		}
		for (auto const& kd : keyed) {
			std::string const key = kd.first;
			Driver const& d = kd.second;
			++rows;
			SCOPED_TRACE (p.first + ": " + key);

			std::string const before = value_of (key);
			ASSERT_NE (before, "<none>") << "bound to no variable of either configuration";
			std::string const shown = d.shown ();
			if (d.shows) {
				EXPECT_TRUE (d.shows (before)) << "shows " << shown << " for " << before;
			}

			d.change ();
			EXPECT_TRUE (run_until ([&] { return value_of (key) != before; }))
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

/* What the user reads on the first pages: labels, headings and notes in
 * order, the entries of each choice, the tips, and the bounds of the
 * numeric rows. */
TEST_F (PreferencesTest, TheGeneralAndEditorPagesReadAsDesigned)
{
	unsigned const ncpu = pinned_cores;
	std::vector<std::string> general;
	std::vector<std::string> procs = { "all but one processor", "all available processors" };
	if (ncpu >= 2) {
		general = { "DSP CPU Utilization", "Signal processing uses:",
			    "This setting will only take effect when MartenZeta is restarted." };
		for (unsigned n = 1; n <= ncpu; ++n) {
			procs.push_back (std::to_string (n) + (n == 1 ? " processor" : " processors"));
		}
	}
	for (char const* t :
	     { "Memory Usage", "Waveform image cache size (megabytes):", "Engine",
	       "Try to auto-launch audio/midi engine", "Automation", "Thinning factor (larger value => less data):",
	       "Automation sampling interval (milliseconds):", "Tempo", "Allow non quarter-note pulse" }) {
		general.push_back (t);
	}
	std::vector<std::pair<std::string, std::vector<std::string>>> const exact = {
		{ "General", general },
		{ "General/Translation",
		  { "Internationalization", "Use translations",
		    "These settings will only take effect after MartenZeta is restarted (if available for your "
		    "language preferences)." } },
		{ "Editor",
		  { "General", "Prompt for new marker names", "Allow dragging of playhead",
		    "Playhead dragging speed (%):", "Limit zooming & summary view to X minutes beyond session extents:",
		    "Zoom with vertical drag in rulers", "Double click zooms to selection",
		    "Update editor window during drags of the summary",
		    "Auto-scroll editor window when dragging near its edges", "Show gain envelopes in audio regions:",
		    "Editor Behavior", "Move relevant automation when audio regions are moved",
		    "Ignore Y-axis click position when adding new automation-points", "Default fade shape:",
		    "Regions in active edit groups are edited together:", "Layering model:", "Split/Separate",
		    "After a Separate operation, in Range mode:", "After a Split operation, in Object mode:" } },
	};
	for (auto const& e : exact) {
		EXPECT_EQ (page_texts (*ed->pages ().at (e.first)), e.second) << e.first;
	}
	/* the undo rows between are their component's own */
	std::vector<std::string> const session = page_texts (*ed->pages ().at ("General/Session"));
	std::vector<std::string> const in_order = { "Undo",
						    "Verify removal of last capture",
						    "Session Management",
						    "Make periodic backups of the session file",
						    "Always copy imported files",
						    "Default folder for new sessions:",
						    "Maximum number of recent sessions:" };
	auto at = session.begin ();
	for (std::string const& t : in_order) {
		at = std::find (at, session.end (), t);
		EXPECT_NE (at, session.end ()) << "General/Session lacks, or has out of order: " << t;
	}
	EXPECT_EQ (session.front (), "Undo");

	std::map<std::string, std::vector<std::string>> const entries = {
		{ "processor-usage", procs },
		{ "draggable-playhead-speed", { "5%", "10%", "25%", "50%", "100%" } },
		{ "extra-ui-extents-time", { "1 minute", "2 minutes", "20 minutes", "1 hour", "2 hours", "24 hours" } },
		{ "show-region-gain", { "only in Draw and Internal Edit modes", "in all modes" } },
		{ "default-fade-shape",
		  { "Linear (for highly correlated material)", "Constant power", "Symmetric", "Slow", "Fast" } },
		{ "region-equivalency",
		  { "whenever they overlap in time", "if either encloses the other",
		    "only if they have identical length, position and origin",
		    "only if they have identical length, position and layer" } },
		{ "layer-model", { "later is higher", "manual layering" } },
		{ "range-selection-after-split",
		  { "Clear the Range Selection", "Preserve the Range Selection",
		    "Force-Select the regions under the range. (this might cause a tool change)" } },
		{ "region-selection-after-split",
		  { "Clear the Selected Regions", "Select only the newly-created regions BEFORE the split point",
		    "Select only the newly-created regions AFTER the split point", "Select the newly-created regions",
		    "Preserve the existing selection, AND select all newly-created regions" } },
	};
	std::map<std::string, std::string> const tips = {
		{ "waveform-cache-size",
		  "Increasing the cache size uses more memory to store waveform images, which can "
		  "improve graphical performance." },
		{ "allow-non-quarter-pulse",
		  "<b>When enabled</b> MartenZeta will allow tempo to be expressed in divisions per minute\n"
		  "<b>When disabled</b> MartenZeta will only allow tempo to be expressed in quarter notes per minute" },
		{ "name-new-markers",
		  "If enabled, popup a dialog when a new marker is created to allow its name to be "
		  "set as it is created.\n\nYou can always rename markers by right-clicking on them" },
		{ "new-automation-points-on-lane",
		  "<b>When enabled</b> The new points drawn in any automation lane will be placed on the existing "
		  "line, regardless of mouse y-axis position." },
	};
	/* lower, upper, step, page, digits */
	std::map<std::string, std::array<double, 5>> const bounds = {
		{ "waveform-cache-size", { 1, 1024, 10, 10, 0 } },
		{ "automation-thinning-factor", { 0, 1000, 1, 20, 0 } },
		{ "automation-interval-msecs", { 1, 1000, 1, 20, 0 } },
		{ "max-recent-sessions", { 0, 1000, 1, 20, 0 } },
	};
	size_t combos = 0, bounded = 0;
	for (char const* page : { "General", "General/Session", "General/Translation", "Editor" }) {
		for (OptionEditorComponent* c : ed->pages ().at (page)->components) {
			Option* o = dynamic_cast<Option*> (c);
			if (!o) {
				continue;
			}
			SCOPED_TRACE (o->id ());
			auto tip = tips.find (o->id ());
			EXPECT_EQ (std::string (o->tip_widget ().get_tooltip_markup ()),
				   tip == tips.end () ? std::string () : tip->second);
			if (Gtk::ComboBoxText* cb = dynamic_cast<Gtk::ComboBoxText*> (&o->tip_widget ())) {
				ASSERT_TRUE (entries.count (o->id ()));
				EXPECT_EQ (combo_texts (cb), entries.at (o->id ()));
				++combos;
			}
			Gtk::Adjustment* adj = nullptr;
			int digits = 0;
			if (Gtk::SpinButton* sp = dynamic_cast<Gtk::SpinButton*> (&o->tip_widget ())) {
				adj = sp->get_adjustment ();
				digits = sp->get_digits ();
			} else if (HSliderOption* h = dynamic_cast<HSliderOption*> (o)) {
				adj = &h->adjustment ();
				digits = h->slider ().get_digits ();
				EXPECT_TRUE (h->plain ()) << "linear, unscaled";
			}
			if (adj) {
				ASSERT_TRUE (bounds.count (o->id ()));
				std::array<double, 5> const& b = bounds.at (o->id ());
				EXPECT_EQ (adj->get_lower (), b[0]);
				EXPECT_EQ (adj->get_upper (), b[1]);
				EXPECT_EQ (adj->get_step_increment (), b[2]);
				EXPECT_EQ (adj->get_page_increment (), b[3]);
				EXPECT_EQ (digits, int (b[4]));
				++bounded;
			}
		}
	}
	EXPECT_EQ (combos, entries.size () - (ncpu >= 2 ? 0 : 1));
	EXPECT_EQ (bounded, bounds.size ());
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

namespace {

Option*
row_of (RCOptionEditor* ed, std::string const& key)
{
	for (auto const& p : ed->pages ()) {
		for (OptionEditorComponent* oc : p.second->components) {
			Option* o = dynamic_cast<Option*> (oc);
			if (o && o->id () == key) {
				return o;
			}
		}
	}
	return nullptr;
}

template <typename T>
T*
component_of (OptionEditorPage const& p)
{
	for (OptionEditorComponent* c : p.components) {
		if (T* t = dynamic_cast<T*> (c)) {
			return t;
		}
	}
	return nullptr;
}

bool
is_inside (Gtk::Widget* w, Gtk::Widget const* outer)
{
	for (; w; w = w->get_parent ()) {
		if (w == outer) {
			return true;
		}
	}
	return false;
}

std::vector<std::string> const later_pages = {
	"Metering",         "Transport",         "Transport/LTC",     "Transport/MIDI",
	"Control Surfaces", "Plugins",           "Plugins/VST",       "Plugins/Audio Unit",
	"Appearance",       "Appearance/Editor", "Appearance/Mixer",  "Appearance/Toolbar",
	"Appearance/Theme", "Appearance/Colors", "Appearance/Quirks", "Video",
};

} // namespace

TEST_F (PreferencesTest, TheLaterPagesHoldTheirRowsInOrder)
{
	std::vector<std::string> toolbar = { "show-toolbar-recpunch", "show-toolbar-monitoring", "show-toolbar-latency",
					     "show-toolbar-selclock", "show-secondary-clock",    "show-mini-timeline",
					     "show-editor-meter",     "action-table-columns" };
	if (SORREL::Profile->get_small_screen ()) {
		toolbar.erase (toolbar.begin () + 4);
	}
	std::vector<std::pair<std::string, std::vector<std::string>>> const pages = {
		{ "Metering",
		  { "meter-hold", "meter-falloff", "meter-line-up-level", "meter-line-up-din", "meter-vu-standard",
		    "meter-peak", "meter-type-master", "meter-type-bus", "meter-type-track",
		    "save-export-analysis-image", "save-export-mixer-screenshot" } },
		{ "Transport",
		  { "stop-at-session-end", "latched-record-enable", "disable-disarm-during-roll", "quieten-at-speed",
		    "preroll-seconds", "loop-is-mode", "loop-fade-choice", "stop-recording-on-xrun",
		    "create-xrun-marker", "foo", "timecode-sync-frame-rate" } },
		{ "Transport/LTC", { "send-ltc", "ltc-send-continuously", "ltc-output-volume" } },
		{ "Transport/MIDI",
		  { "send-midi-clock", "send-mtc", "mtc-qf-speed-tolerance", "mmc-control", "send-mmc",
		    "mmc-receive-device-id", "mmc-send-device-id" } },
		{ "Control Surfaces", {} },
		{ "Plugins",
		  { "show-plugin-scan-window", "plugins-stop-with-transport", "new-plugins-active",
		    "limit-n-automatables", "conceal-lv1-if-lv2-exists", "open-gui-after-adding-plugin",
		    "show-inline-display-by-default", "prefer-inline-over-gui", "ask-replace-instrument",
		    "ask-setup-instrument" } },
		{ "Plugins/VST", { "use-macvst", "discover-vst-on-start", "vst-scan-timeout" } },
		{ "Plugins/Audio Unit", { "discover-audio-units" } },
		{ "Appearance",
		  { "cairo-image-surface", "widget-prelight", "use-tooltips", "super-rapid-clock-update",
		    "blink-rec-arm", "blink-alert-indicators", "marten-strip-scale", "marten-allow-tall-strips",
		    "marten-screen-height-warning" } },
		{ "Appearance/Editor",
		  { "show-name-highlight", "color-regions-using-track-color", "show-region-name", "vertical-region-gap",
		    "show-waveforms-while-recording", "show-waveform-clipping", "waveform-clip-level", "waveform-scale",
		    "waveform-shape", "show-track-meters", "editor-stereo-only-meters",
		    "display-first-midi-bank-as-zero", "never-display-periodic-midi", "use-note-bars-for-velocity",
		    "use-note-color-for-velocity" } },
		{ "Appearance/Mixer", { "colored-faders", "max-inline-controls" } },
		{ "Appearance/Toolbar", toolbar },
		{ "Appearance/Theme",
		  { "flat-buttons", "boxy-buttons", "meter-style-led", "timeline-item-gradient-depth" } },
		{ "Appearance/Colors", {} },
		{ "Appearance/Quirks", { "use-wm-visibility" } },
		{ "Video", {} },
	};
	for (auto const& p : pages) {
		auto it = ed->pages ().find (p.first);
		ASSERT_NE (it, ed->pages ().end ()) << p.first;
		EXPECT_EQ (keys_of (*it->second), p.second) << p.first;
	}
	EXPECT_TRUE (component_of<ControlSurfacesOptions> (*ed->pages ().at ("Control Surfaces")));
	/* each plug-in format's page ends with its cache and blacklist buttons */
	for (char const* page : { "Plugins/VST", "Plugins/Audio Unit" }) {
		int buttons = 0;
		for (OptionEditorComponent* c : ed->pages ().at (page)->components) {
			buttons += dynamic_cast<RcActionButton*> (c) != nullptr;
		}
		EXPECT_EQ (2, buttons) << page;
	}
	EXPECT_TRUE (component_of<ColorThemeManager> (*ed->pages ().at ("Appearance/Colors")));
	EXPECT_TRUE (component_of<VideoTimelineOptions> (*ed->pages ().at ("Video")));
}

/* What the user reads on the plug-in and appearance pages, what the two
 * choice rows store, and that the cache buttons leave every row alone. */
TEST_F (PreferencesTest, ThePluginAndAppearancePagesReadAsDesigned)
{
	std::vector<std::pair<std::string, std::vector<std::string>>> const in_order = {
		{ "Plugins",
		  { "Scan/Discover", "Scan for Plugins", "General", "Always Display Plugin Scan Progress",
		    "Silence plugins when the transport is stopped", "Make new plugins active",
		    "Limit automatable parameters per plugin:", "LV1/LV2",
		    "Conceal LADSPA (LV1) Plugins if matching LV2 exists", "Plugin GUI",
		    "Automatically open the plugin GUI when adding a new plugin",
		    "Show Plugin Inline Display on Mixerstrip by default",
		    "Don't automatically open the plugin GUI when the plugin has an inline display mode", "Instrument",
		    "Ask to replace existing instrument plugin",
		    "Interactively configure instrument plugins on insert" } },
		{ "Plugins/VST",
		  { "VST", "Enable Mac VST support (requires restart or re-scan)",
		    "Scan for [new] VST Plugins on Application Start", "VST Cache:", "Clear",
		    "VST Blacklist:", "Clear" } },
		{ "Plugins/Audio Unit",
		  { "Audio Unit", "Scan for [new] AudioUnit Plugins on Application Start", "AU Cache:", "Clear",
		    "AU Blacklist:", "Clear" } },
		{ "Appearance",
		  { "Graphics Acceleration", "Disable Graphics Hardware Acceleration (requires restart)",
		    "Graphical User Interface", "Highlight widgets on mouseover",
		    "Show tooltips if mouse hovers over a control", "Update clocks at TC Frame rate",
		    "Blink Rec-Arm buttons", "Blink Alert Indicators", "User Interface Size and Scale",
		    "Mixer strip scale:",
		    "Allow the EQ, SENDS, and Input sections to be simultaneously visible on a strip. (requires 1200 "
		    "pixels height)",
		    "Warn at application start if the scaling factor might be too large for the current screen" } },
	};
	for (auto const& e : in_order) {
		std::vector<std::string> const texts = page_texts (*ed->pages ().at (e.first));
		auto at = texts.begin ();
		for (std::string const& t : e.second) {
			at = std::find (at, texts.end (), t);
			EXPECT_NE (at, texts.end ()) << e.first << " lacks, or has out of order: " << t;
			if (at == texts.end ()) {
				break;
			}
			++at;
		}
	}
	/* the scan button has no name of its own beside it */
	EXPECT_EQ (page_texts (*ed->pages ().at ("Plugins")).at (1), "Scan for Plugins");

	std::map<std::string, std::string> const tips = {
		{ "show-plugin-scan-window",
		  "<b>When enabled</b> a popup window showing plugin scan progress is displayed for indexing (cache "
		  "load) and discovery (detect new plugins)" },
		{ "plugins-stop-with-transport",
		  "<b>When enabled</b> plugins will be reset at transport stop. When disabled plugins will be left "
		  "unchanged at transport stop.\n\nThis mostly affects plugins with a \"tail\" like Reverbs." },
		{ "new-plugins-active",
		  "<b>When enabled</b> plugins will be activated when they are added to tracks/busses. When disabled "
		  "plugins will be left inactive when they are added to tracks/busses" },
		{ "limit-n-automatables",
		  "Some Plugins expose an unreasonable amount of control-inputs. This option limits the number of "
		  "parameters that can are listed as automatable without restricting the number of total "
		  "controls.\n\nThis reduces lag in the GUI and shortens excessively long drop-down lists for "
		  "plugins with a large number of control ports.\n\nNote: This only affects newly added plugins and "
		  "is applied to plugin on session-reload. Already automated parameters are retained." },
		{ "discover-vst-on-start",
		  "<b>When enabled</b> new VST plugins are searched, tested and added to the cache index on "
		  "application start. When disabled new plugins will only be available after triggering a 'Scan' "
		  "manually" },
		{ "discover-audio-units",
		  "<b>When enabled</b> Audio Unit Plugins are discovered on application start. When disabled AU "
		  "plugins will only be available after triggering a 'Scan' manually. The first successful scan will "
		  "enable AU auto-scan, Any crash during plugin discovery will disable it." },
		{ "ask-setup-instrument",
		  "<b>When enabled</b> show a dialog to select instrument channel configuration before adding a "
		  "multichannel plugin." },
		{ "cairo-image-surface",
		  "Render large parts of the application user-interface in software, instead of using "
		  "2D-graphics acceleration.\nThis requires restarting MartenZeta before having an effect" },
		{ "super-rapid-clock-update",
		  "<b>When enabled</b> clock displays are updated every Timecode Frame (fps).\n\n<b>When "
		  "disabled</b> clock displays are updated only every 100ms." },
	};
	for (char const* page : { "Plugins", "Plugins/VST", "Plugins/Audio Unit", "Appearance" }) {
		for (OptionEditorComponent* c : ed->pages ().at (page)->components) {
			Option* o = dynamic_cast<Option*> (c);
			if (!o || o->id () == "vst-scan-timeout") {
				continue; // the slider sets its own tip
			}
			SCOPED_TRACE (o->id ());
			auto tip = tips.find (o->id ());
			EXPECT_EQ (std::string (o->tip_widget ().get_tooltip_markup ()),
				   tip == tips.end () ? std::string () : tip->second);
		}
	}

	/* each entry in the order added, and the value it stores */
	SORREL::RCConfiguration* rc = SORREL::Config;
	UIConfiguration& ui = UIConfiguration::instance ();
	Gtk::ComboBoxText* limit =
		dynamic_cast<Gtk::ComboBoxText*> (&row_of (ed, "limit-n-automatables")->tip_widget ());
	Gtk::ComboBoxText* scale = dynamic_cast<Gtk::ComboBoxText*> (&row_of (ed, "marten-strip-scale")->tip_widget ());
	ASSERT_TRUE (limit && scale);
	EXPECT_EQ (combo_texts (limit),
		   (std::vector<std::string> { "Unlimited", "64 parameters", "128 parameters", "256 parameters",
					       "512 parameters", "999 parameters" }));
	EXPECT_EQ (combo_texts (scale), (std::vector<std::string> { "80%", "85%", "90%", "95%", "100% (Default)",
								    "105%", "110%", "120%", "130%", "140%" }));
	uint32_t const limit_before = rc->get_limit_n_automatables ();
	double const scale_before = ui.get_marten_strip_scale ();
	uint32_t const limits[] = { 0, 64, 128, 256, 512, 999 };
	for (int r = 0; r < 6; ++r) {
		limit->set_active (r);
		run_pending ();
		EXPECT_EQ (rc->get_limit_n_automatables (), limits[r]) << r;
	}
	/* the decimals as a configuration file holds them */
	char const* const decimals[] = { "0.8", "0.85", "0.9", "0.95", "1", "1.05", "1.1", "1.2", "1.3", "1.4" };
	for (int r = 0; r < 10; ++r) {
		SCOPED_TRACE (decimals[r]);
		store_elsewhere ("marten-strip-scale", r == 0 ? "1" : "0.8");
		run_pending ();
		store_elsewhere ("marten-strip-scale", decimals[r]);
		run_pending ();
		EXPECT_EQ (scale->get_active_row_number (), r);
		scale->set_active (r == 0 ? 1 : 0);
		run_pending ();
		scale->set_active (r);
		run_pending ();
		EXPECT_EQ (ui.get_marten_strip_scale (), double (float (std::stod (decimals[r]))));
	}
	scale->set_active (4);
	run_pending ();
	EXPECT_EQ (ui.get_marten_strip_scale (), 1.0);

	/* a value no entry holds is kept until the user picks one */
	for (char const* odd : { "0.75", "1.15" }) {
		store_elsewhere ("marten-strip-scale", odd);
		run_pending ();
		EXPECT_EQ (value_of ("marten-strip-scale"), odd);
	}
	store_elsewhere ("limit-n-automatables", "100");
	run_pending ();
	EXPECT_EQ (rc->get_limit_n_automatables (), 100u);

	/* the cache and blacklist buttons touch no row's variable */
	std::map<std::string, std::string> stored;
	for (char const* page : { "Plugins", "Plugins/VST", "Plugins/Audio Unit" }) {
		for (OptionEditorComponent* c : ed->pages ().at (page)->components) {
			if (Option* o = dynamic_cast<Option*> (c)) {
				stored[o->id ()] = value_of (o->id ());
			}
		}
	}
	int clicked = 0;
	for (char const* page : { "Plugins/VST", "Plugins/Audio Unit" }) {
		for (OptionEditorComponent* c : ed->pages ().at (page)->components) {
			if (RcActionButton* b = dynamic_cast<RcActionButton*> (c)) {
				b->button ()->clicked ();
				++clicked;
			}
		}
	}
	run_pending ();
	EXPECT_EQ (clicked, 4);
	for (auto const& kv : stored) {
		EXPECT_EQ (value_of (kv.first), kv.second) << kv.first;
	}

	rc->set_limit_n_automatables (limit_before);
	ui.set_marten_strip_scale (scale_before);
	run_pending ();
}

/* The preferences window is built before the check; the scale the check
 * chooses is one of its entries and shown there at once. */
TEST_F (PreferencesTest, TheScaleTheStartUpCheckChoosesIsShownAtOnce)
{
	Gtk::ComboBoxText* row = dynamic_cast<Gtk::ComboBoxText*> (&row_of (ed, "marten-strip-scale")->tip_widget ());
	ASSERT_TRUE (row);
	UIConfiguration& config = UIConfiguration::instance ();
	double const before = config.get_marten_strip_scale ();
	bool const tall = config.get_marten_tall_strips ();
	bool const warn = config.get_marten_screen_height_warning ();
	struct Case {
		float suggested;
		char const* shown;
	} const cases[] = { { 0.9f, "90%" }, { 0.97f, "95%" }, { 0.85f, "85%" } };
	for (Case const& c : cases) {
		config.set_marten_strip_scale (1.0);
		config.set_marten_screen_height_warning (true);
		run_pending ();
		Answers answers;
		answers.steps = { { false, (int) GTK_RESPONSE_OK } };
		answers.start ();
		ui->marten_screensizing (c.suggested);
		run_pending ();
		EXPECT_EQ (std::string (row->get_active_text ()), c.shown) << c.suggested;
	}
	config.set_marten_strip_scale (before);
	config.set_marten_tall_strips (tall);
	config.set_marten_screen_height_warning (warn);
	run_pending ();
}

/* Every row of the later pages changed through its widget, both
 * configurations written to files, the old values set back, and the files
 * read again: every key and every widget show the change once more. */
TEST_F (PreferencesTest, EveryLaterRowComesBackFromTheSavedConfiguration)
{
	struct Row {
		std::string key;
		Driver d;
		std::string before, changed, shown;
	};
	std::vector<Row> rows;
	for (std::string const& page : later_pages) {
		for (OptionEditorComponent* c : ed->pages ().at (page)->components) {
			Option* o = dynamic_cast<Option*> (c);
			if (o && !dynamic_cast<WidgetOption*> (o)) {
				Row r;
				r.key = o->id ();
				ASSERT_TRUE (driver_for (o, r.d)) << r.key;
				rows.push_back (r);
			}
		}
	}
	for (Row& r : rows) {
		SCOPED_TRACE (r.key);
		r.before = value_of (r.key);
		r.d.change ();
		ASSERT_TRUE (run_until ([&] { return value_of (r.key) != r.before; }));
		r.changed = value_of (r.key);
		r.shown = r.d.shown ();
	}

	std::string const rc_file = home + "/saved-rc.xml";
	std::string const ui_file = home + "/saved-ui.xml";
	XMLTree rc;
	rc.set_root (&SORREL::Config->get_state ());
	ASSERT_TRUE (rc.write (rc_file));
	XMLTree gui;
	gui.set_root (&UIConfiguration::instance ().get_state ());
	ASSERT_TRUE (gui.write (ui_file));

	for (Row const& r : rows) {
		store_elsewhere (r.key, r.before);
	}
	run_pending ();
	for (Row const& r : rows) {
		ASSERT_EQ (value_of (r.key), r.before) << r.key;
	}

	XMLTree rc_in (rc_file);
	XMLTree gui_in (ui_file);
	ASSERT_TRUE (rc_in.root () && gui_in.root ());
	SORREL::Config->set_state (*rc_in.root (), Kiln::Stateful::current_state_version);
	UIConfiguration::instance ().set_state (*gui_in.root (), Kiln::Stateful::current_state_version);
	run_pending ();
	for (Row const& r : rows) {
		EXPECT_EQ (value_of (r.key), r.changed) << r.key;
		EXPECT_EQ (r.d.shown (), r.shown) << r.key;
	}

	for (Row const& r : rows) {
		store_elsewhere (r.key, r.before);
	}
	run_pending ();
}

TEST_F (PreferencesTest, AFallOffChosenOnTheMeteringPageIsTheMetersDecay)
{
	SORREL::PeakMeter meter (*ui->session (), "falloff probe", 2);
	Gtk::ComboBox* cb = dynamic_cast<Gtk::ComboBox*> (&row_of (ed, "meter-falloff")->tip_widget ());
	ASSERT_TRUE (cb);
	float const before = SORREL::Config->get_meter_falloff ();
	struct Case {
		int entry;
		float rate;
	} const cases[] = { { 0, 0.f }, { 1, 6.6f }, { 2, 8.6f }, { 6, 32.f } };
	for (Case const& c : cases) {
		cb->set_active (c.entry);
		run_pending ();
		EXPECT_EQ (meter.falloff (), c.rate) << c.entry;
	}
	SORREL::Config->set_meter_falloff (before);
	run_pending ();
	EXPECT_EQ (meter.falloff (), before);
}

TEST_F (PreferencesTest, TheLtcRowsFollowTheGeneratorAndTheMastersListStandsOnTheTransportPage)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	Option* continuously = row_of (ed, "ltc-send-continuously");
	Option* level = row_of (ed, "ltc-output-volume");
	ASSERT_TRUE (continuously && level);
	for (bool on : { false, true, false }) {
		c->set_send_ltc (on);
		run_pending ();
		EXPECT_EQ (on, continuously->tip_widget ().get_sensitive ());
		EXPECT_EQ (on, level->tip_widget ().get_sensitive ());
		EXPECT_TRUE (row_of (ed, "send-ltc")->tip_widget ().get_sensitive ());
	}
	/* no timecode master is current here */
	EXPECT_FALSE (row_of (ed, "timecode-sync-frame-rate")->tip_widget ().get_sensitive ());

	WidgetOption* masters = component_of<WidgetOption> (*ed->pages ().at ("Transport"));
	ASSERT_TRUE (masters);
	EXPECT_TRUE (dynamic_cast<TransportMastersWidget*> (&masters->tip_widget ()));
	EXPECT_TRUE (is_inside (&masters->tip_widget (), &ed->pages ().at ("Transport")->table));
}

/* The LTC level slider shows a gain factor in dB within -50..0; a factor
 * with no logarithm (zero, negative) stands at the quiet end, never at
 * full level. */
TEST_F (PreferencesTest, TheLtcLevelSliderShowsTheFactorInDecibels)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	HSliderOption* row = dynamic_cast<HSliderOption*> (row_of (ed, "ltc-output-volume"));
	ASSERT_TRUE (row);
	Gtk::Adjustment& adj = row->adjustment ();
	EXPECT_EQ (0.5, adj.get_step_increment ());
	EXPECT_EQ (5.0, adj.get_page_increment ());
	struct {
		float stored;
		double shown;
	} const cases[] = {
		{ 1.0f, 0.0 },   { 0.1f, -20.0 },  { 0.01f, -40.0 }, { 1e-4f, -50.0 }, /* below the range */
		{ 0.0f, -50.0 }, { -1.0f, -50.0 },
	};
	float const before = c->get_ltc_output_volume ();
	for (auto const& k : cases) {
		SCOPED_TRACE (k.stored);
		c->set_ltc_output_volume (k.stored);
		run_pending ();
		EXPECT_NEAR (k.shown, adj.get_value (), 1e-3);
		EXPECT_TRUE (std::isfinite (c->get_ltc_output_volume ()));
		EXPECT_LE (c->get_ltc_output_volume (), 1.0f);
	}
	adj.set_value (0);
	EXPECT_NEAR (1.0, c->get_ltc_output_volume (), 1e-6);
	adj.set_value (-50);
	EXPECT_NEAR (std::pow (10.0, -2.5), c->get_ltc_output_volume (), 1e-6);
	c->set_ltc_output_volume (before);
	run_pending ();
}

/* The device-id rows edit one byte of an int variable: they show its low
 * eight bits, page by ten within 0..127 and store what they show. */
TEST_F (PreferencesTest, TheMmcDeviceIdRowsShowAndStoreOneByte)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	struct Case {
		char const* key;
		std::function<bool (int32_t)> set;
		std::function<int32_t ()> get;
	} const cases[] = {
		{ "mmc-receive-device-id", [c] (int32_t v) { return c->set_mmc_receive_device_id (v); },
		  [c] () { return c->get_mmc_receive_device_id (); } },
		{ "mmc-send-device-id", [c] (int32_t v) { return c->set_mmc_send_device_id (v); },
		  [c] () { return c->get_mmc_send_device_id (); } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.key);
		SpinOption<uint8_t>* row = dynamic_cast<SpinOption<uint8_t>*> (row_of (ed, k.key));
		ASSERT_TRUE (row);
		Gtk::SpinButton* sp = row->spin ();
		double lo, hi, step, page;
		sp->get_range (lo, hi);
		sp->get_increments (step, page);
		EXPECT_EQ (0, lo);
		EXPECT_EQ (127, hi);
		EXPECT_EQ (10, page);

		k.set (0x105); /* low byte 5 */
		run_pending ();
		EXPECT_EQ (5, sp->get_value ());
		sp->set_value (42);
		EXPECT_EQ (42, k.get ());
		k.set (0x7f);
		run_pending ();
		EXPECT_EQ (127, sp->get_value ());
	}
}

namespace {

std::vector<std::string>
headings_of (OptionEditorPage const& p)
{
	std::vector<std::string> h;
	for (OptionEditorComponent* c : p.components) {
		if (dynamic_cast<OptionEditorHeading*> (c)) {
			h.push_back (dynamic_cast<Gtk::Label&> (c->tip_widget ()).get_text ());
		}
	}
	return h;
}

std::vector<std::string>
entries_of (Gtk::ComboBoxText* cb)
{
	std::vector<std::string> e;
	Glib::RefPtr<Gtk::TreeModel> m = cb->get_model ();
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t;
		i->get_value (0, t);
		e.push_back (t);
	}
	return e;
}

Gtk::ComboBoxText*
combo_of (RCOptionEditor* ed, std::string const& key)
{
	Option* o = row_of (ed, key);
	return o ? dynamic_cast<Gtk::ComboBoxText*> (&o->tip_widget ()) : nullptr;
}

} // namespace

/* The rows of the mixer, signal-flow, audio, MIDI, metronome and transport
 * pages: their headings, labels and tips as the user reads them. */
TEST_F (PreferencesTest, TheMixerAudioAndTransportRowsReadAsWritten)
{
	std::vector<std::pair<std::string, std::vector<std::string>>> const headings = {
		{ "Mixer", { "Solo", "Default Track / Bus Muting Options" } },
		{ "Signal Flow", { "Monitoring" } },
		{ "Audio", { "Buffering", "Denormals", "Regions" } },
		{ "MIDI", { "Session", "Audition", "Virtual Keyboard", "MIDI Port Options" } },
		{ "Metronome", { "Metronome", "Options" } },
		{ "Transport", { "General", "Looping", "Dropout (xrun) Handling", "Transport Masters" } },
		{ "Transport/LTC", { "Linear Timecode (LTC) Generator" } },
		{ "Transport/MIDI",
		  { "MIDI Beat Clock (Mclk) Generator", "MIDI Time Code (MTC) Generator",
		    "MIDI Machine Control (MMC)" } },
	};
	for (auto const& h : headings) {
		EXPECT_EQ (h.second, headings_of (*ed->pages ().at (h.first))) << h.first;
	}

	struct Row {
		char const* key;
		char const* label;
		char const* tip;
	} const rows[] = {
		{ "solo-control-is-listen-control", "Solo controls are Listen controls", "" },
		{ "exclusive-solo", "Exclusive solo", "" },
		{ "show-solo-mutes", "Show solo muting", "" },
		{ "solo-mute-override", "Soloing overrides muting", "" },
		{ "solo-mute-gain", "Solo-in-place mute cut (dB)", "" },
		{ "listen-position", "Listen Position", "" },
		{ "pfl-position", "PFL signals come from", "" },
		{ "afl-position", "AFL signals come from", "" },
		{ "mute-affects-pre-fader", "Mute affects pre-fader sends", "" },
		{ "mute-affects-post-fader", "Mute affects post-fader sends", "" },
		{ "mute-affects-control-outs", "Mute affects control outputs", "" },
		{ "mute-affects-main-outs", "Mute affects main outputs", "" },
		{ "monitoring-model", "Record monitoring handled by", "" },
		{ "auto-input-does-talkback", "Auto Input does 'talkback'",
		  "<b>When enabled,</b> and Transport->Auto-Input is enabled, MartenZeta will always monitor audio "
		  "inputs when transport is stopped, even if tracks aren't armed." },
		{ "denormal-protection", "Use DC bias to protect against denormals", "" },
		{ "denormal-model", "Processor handling", "" },
		{ "auto-analyse-audio", "Enable automatic analysis of audio", "" },
		{ "replicate-missing-region-channels", "Replicate missing region channels", "" },
		{ "initial-program-change", "Initial program change", "" },
		{ "sound-midi-notes", "Sound MIDI notes as they are selected in the editor", "" },
		{ "vkeybd-layout", "Virtual Keyboard Layout", "" },
		{ "midi-input-follows-selection", "MIDI input follows MIDI track selection", "" },
		{ "click-record-only", "Enable metronome only while recording",
		  "<b>When enabled</b> the metronome will remain silent if MartenZeta is <b>not recording</b>." },
		{ "stop-at-session-end", "Stop at the end of the session",
		  "<b>When enabled</b> if MartenZeta is <b>not recording</b>, it will stop the transport when it "
		  "reaches the current session end marker\n\n<b>When disabled</b> MartenZeta will continue to roll "
		  "past the session end marker at all times" },
		{ "latched-record-enable", "Keep record-enable engaged on stop",
		  "<b>When enabled</b> master record will remain engaged when the transport transitions to stop.\n"
		  "<b>When disabled</b> master record will be disabled when the transport transitions to stop." },
		{ "disable-disarm-during-roll", "Disable per-track record disarm while rolling",
		  "<b>When enabled</b> this will prevent you from accidentally stopping specific tracks recording "
		  "during a take." },
		{ "quieten-at-speed", "12dB gain reduction during fast-forward and fast-rewind",
		  "<b>When enabled</b> this will reduce the unpleasant increase in perceived volume that occurs when "
		  "fast-forwarding or rewinding through some kinds of audio" },
		{ "preroll-seconds", "Preroll",
		  "The amount of preroll to apply when <b>Play with Preroll</b> or <b>Record with Preroll</b>is "
		  "initiated.\n\nIf <b>Follow Edits</b> is enabled, the preroll is applied to the playhead position "
		  "when a region is selected or trimmed." },
		{ "loop-is-mode", "Play loop is a transport mode",
		  "<b>When enabled</b> the loop button does not start playback but forces playback to always play the "
		  "loop\n\n<b>When disabled</b> the loop button starts playing the loop, but stop then cancels loop "
		  "playback" },
		{ "loop-fade-choice", "Loop Fades", "Options for fades/crossfades at loop boundaries" },
		{ "stop-recording-on-xrun", "Stop recording when an xrun occurs",
		  "<b>When enabled</b> MartenZeta will stop recording if an over- or underrun is detected by the audio "
		  "engine" },
		{ "create-xrun-marker", "Create markers where xruns occur", "" },
		{ "foo", "Transport Masters", "" },
		{ "timecode-sync-frame-rate", "Match session video frame rate to external timecode",
		  "This option controls the value of the video frame rate <i>while chasing</i> an external timecode "
		  "source.\n\n<b>When enabled</b> the session video frame rate will be changed to match that of the "
		  "selected external timecode source.\n\n<b>When disabled</b> the session video frame rate will not be "
		  "changed to match that of the selected external timecode source.Instead the frame rate indication "
		  "in the main clock will flash red and MartenZeta will convert between the external timecode "
		  "standard and the session standard." },
		{ "send-ltc", "Enable LTC generator", "" },
		{ "ltc-send-continuously", "Send LTC while stopped",
		  "<b>When enabled</b> MartenZeta will continue to send LTC information even when the transport "
		  "(playhead) is not moving" },
		{ "ltc-output-volume", "LTC generator level [dBFS]",
		  "Specify the Peak Volume of the generated LTC signal in dBFS. A good value is  0dBu ^= -18dBFS in "
		  "an EBU calibrated system" },
		{ "send-midi-clock", "Enable Mclk generator", "" },
		{ "send-mtc", "Enable MTC Generator", "" },
		{ "mtc-qf-speed-tolerance", "Percentage either side of normal transport speed to transmit MTC", "" },
		{ "mmc-control", "Respond to MMC commands", "" },
		{ "send-mmc", "Send MMC commands", "" },
		{ "mmc-receive-device-id", "Inbound MMC device ID", "" },
		{ "mmc-send-device-id", "Outbound MMC device ID", "" },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.key);
		Option* o = row_of (ed, r.key);
		ASSERT_TRUE (o);
		EXPECT_EQ (r.label, o->name ());
		EXPECT_EQ (r.tip, std::string (o->tip_widget ().get_tooltip_markup ()));
	}
	/* the masters' row is the widget alone, without a label beside it */
	Option* masters = row_of (ed, "foo");
	ASSERT_TRUE (masters);
	Gtk::Table& table = ed->pages ().at ("Transport")->table;
	Gtk::Widget* cell = &masters->tip_widget ();
	while (cell->get_parent () != &table) {
		cell = cell->get_parent ();
	}
	auto top_of = [&table] (Gtk::Widget& w) {
		guint t = 0;
		gtk_container_child_get (GTK_CONTAINER (table.gobj ()), w.gobj (), "top-attach", &t, NULL);
		return t;
	};
	guint const top = top_of (*cell);
	for (Gtk::Widget* w : table.get_children ()) {
		if (w != cell && top_of (*w) == top) {
			ADD_FAILURE () << "a widget beside the masters' table";
		}
	}
}

/* Every combo of these pages offers its entries in order, and the n-th
 * entry stores the n-th value. */
TEST_F (PreferencesTest, TheMixerAndTransportCombosStoreTheValueOfEachEntry)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	struct Case {
		char const* key;
		std::vector<std::string> labels;
		std::vector<double> values;
		std::function<double ()> get;
	} const cases[] = {
		{ "listen-position",
		  { "after-fader (AFL)", "pre-fader (PFL)" },
		  { 0, 1 },
		  [c] () { return c->get_listen_position (); } },
		{ "pfl-position",
		  { "before pre-fader processors", "pre-fader but after pre-fader processors" },
		  { 0, 1 },
		  [c] () { return c->get_pfl_position (); } },
		{ "afl-position",
		  { "immediately post-fader", "after post-fader processors (before pan)" },
		  { 0, 1 },
		  [c] () { return c->get_afl_position (); } },
		/* no back end here monitors its inputs itself */
		{ "monitoring-model",
		  { "martenzeta", "audio hardware" },
		  { 1, 2 },
		  [c] () { return c->get_monitoring_model (); } },
		{ "preroll-seconds",
		  { "4 Bars", "2 Bars", "1 Bar", "0 (no pre-roll)", "0.1 second", "0.25 second", "0.5 second",
		    "1.0 second", "2.0 seconds" },
		  { -4, -2, -1, 0, 0.1f, 0.25f, 0.5f, 1.0f, 2.0f },
		  [c] () { return c->get_preroll_seconds (); } },
		{ "loop-fade-choice",
		  { "No fades at loop boundaries", "Fade out at loop end",
		    "Fade in at loop start & Fade out at loop end", "Cross-fade loop end and start" },
		  { 0, 1, 2, 3 },
		  [c] () { return c->get_loop_fade_choice (); } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.key);
		Gtk::ComboBoxText* cb = combo_of (ed, k.key);
		ASSERT_TRUE (cb);
		EXPECT_EQ (k.labels, entries_of (cb));
		int const before = cb->get_active_row_number ();
		for (size_t i = 0; i < k.values.size (); ++i) {
			cb->set_active (int (i));
			EXPECT_EQ (k.values[i], k.get ()) << k.labels[i];
		}
		cb->set_active (before);
	}

	UIConfiguration& ui = UIConfiguration::instance ();
	Gtk::ComboBoxText* vk = combo_of (ed, "vkeybd-layout");
	ASSERT_TRUE (vk);
	std::vector<std::string> const layouts = { "QWERTY", "QWERTZ",        "AZERTY",
						   "DVORAK", "QWERTY Single", "QWERTZ Single" };
	EXPECT_EQ (layouts, entries_of (vk));
	std::string const layout = ui.get_vkeybd_layout ();
	for (size_t i = 0; i < layouts.size (); ++i) {
		vk->set_active (int (i));
		EXPECT_EQ (layouts[i], ui.get_vkeybd_layout ());
	}
	ui.set_vkeybd_layout (layout);
	run_pending ();
}

/* The spin rows hold whole numbers within their bounds and page as the
 * rows say. */
TEST_F (PreferencesTest, TheProgramChangeAndMtcSpinsHoldTheirBounds)
{
	struct Case {
		char const* key;
		double lo, hi, step, page;
	} const cases[] = {
		{ "initial-program-change", -1, 65536, 1, 10 },
		{ "mtc-qf-speed-tolerance", 0, 20, 1, 5 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.key);
		SpinOption<int32_t>* row = dynamic_cast<SpinOption<int32_t>*> (row_of (ed, k.key));
		ASSERT_TRUE (row);
		Gtk::SpinButton* sp = row->spin ();
		double lo, hi, step, page;
		sp->get_range (lo, hi);
		sp->get_increments (step, page);
		EXPECT_EQ (k.lo, lo);
		EXPECT_EQ (k.hi, hi);
		EXPECT_EQ (k.step, step);
		EXPECT_EQ (k.page, page);
		EXPECT_EQ (0u, sp->get_digits ());
	}
	SORREL::RCConfiguration* c = SORREL::Config;
	int32_t const before = c->get_initial_program_change ();
	SpinOption<int32_t>* pc = dynamic_cast<SpinOption<int32_t>*> (row_of (ed, "initial-program-change"));
	for (int32_t v : { -1, 65536, 128 }) {
		pc->spin ()->set_value (v);
		EXPECT_EQ (v, c->get_initial_program_change ());
	}
	c->set_initial_program_change (before);
	run_pending ();
}

/* The denormal modes offered follow what the processor can switch; a
 * stored mode it cannot is set back to none before the row shows it. */
TEST_F (PreferencesTest, TheDenormalModesOfferedFollowTheProcessor)
{
	using namespace SORREL;
	RCConfiguration* c = Config;
	DenormalModel const before = c->get_denormal_model ();
	std::vector<std::string> const all = { "no processor handling", "use FlushToZero", "use DenormalsAreZero",
					       "use FlushToZero and DenormalsAreZero" };
	struct Case {
		bool ftz, daz;
		DenormalModel stored, kept;
		std::vector<int> offered; /* values, in the combo's order */
	} const cases[] = {
		{ true, true, DenormalFTZDAZ, DenormalFTZDAZ, { 0, 1, 2, 3 } },
		{ false, false, DenormalDAZ, DenormalNone, { 0 } },
		{ true, false, DenormalFTZ, DenormalFTZ, { 0, 1 } },
		{ true, false, DenormalDAZ, DenormalNone, { 0, 1 } },
		{ true, false, DenormalFTZDAZ, DenormalNone, { 0, 1 } },
		/* a gap in the middle: positions 0 and 1 hold values 0 and 2 */
		{ false, true, DenormalDAZ, DenormalDAZ, { 0, 2 } },
		{ false, true, DenormalFTZ, DenormalNone, { 0, 2 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << "ftz " << k.ftz << " daz " << k.daz << " stored " << k.stored);
		c->set_denormal_model (k.stored);
		ComboOption<DenormalModel> row (
			"denormal-model", "Processor handling", [c] () { return c->get_denormal_model (); },
			[c] (DenormalModel m) { return c->set_denormal_model (m); });
		add_denormal_models (row, *c, k.ftz, k.daz);
		EXPECT_EQ (k.kept, c->get_denormal_model ());
		std::vector<std::string> labels;
		for (int v : k.offered) {
			labels.push_back (all[v]);
		}
		EXPECT_EQ (labels, entries_of (row.combo ()));
		EXPECT_EQ (k.offered.size () > 1, row.combo ()->get_sensitive ());
		row.set_state_from_config ();
		ASSERT_GE (row.combo ()->get_active_row_number (), 0);
		EXPECT_EQ (int (k.kept), k.offered[row.combo ()->get_active_row_number ()]);
		row.combo ()->set_active (int (k.offered.size ()) - 1);
		EXPECT_EQ (k.offered.back (), int (c->get_denormal_model ()));
	}
	c->set_denormal_model (before);
	run_pending ();

	/* the window's own row: this processor's modes, and the note under it */
	Kiln::FPU const& fpu = Kiln::FPU::instance ();
	Gtk::ComboBoxText* cb = combo_of (ed, "denormal-model");
	ASSERT_TRUE (cb);
	size_t const offered = 1 + fpu.has_flush_to_zero () + fpu.has_denormals_are_zero () +
			       (fpu.has_flush_to_zero () && fpu.has_denormals_are_zero ());
	EXPECT_EQ (offered, entries_of (cb).size ());
	bool noted = false;
	for (Gtk::Widget* w : ed->pages ().at ("Audio")->table.get_children ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (w);
		noted |= l && l->get_text () == "Changes may not be effective until audio-engine restart.";
	}
	EXPECT_TRUE (noted);
}

/* A stored value that no entry offers leaves a new window's combo without
 * a chosen entry, and the window does not change it. */
TEST_F (PreferencesTest, AStoredValueWithoutAnEntryChoosesNone)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	SORREL::MonitorModel const model = c->get_monitoring_model ();
	float const preroll = c->get_preroll_seconds ();
	c->set_monitoring_model (SORREL::HardwareMonitoring);
	c->set_preroll_seconds (3.0f);
	{
		RCOptionEditor other;
		for (char const* key : { "monitoring-model", "preroll-seconds" }) {
			Gtk::ComboBoxText* cb = combo_of (&other, key);
			ASSERT_TRUE (cb) << key;
			EXPECT_EQ (-1, cb->get_active_row_number ()) << key;
		}
		run_pending ();
		EXPECT_EQ (SORREL::HardwareMonitoring, c->get_monitoring_model ());
		EXPECT_EQ (3.0f, c->get_preroll_seconds ());
	}
	c->set_monitoring_model (model);
	c->set_preroll_seconds (preroll);
	run_pending ();
}

TEST_F (PreferencesTest, PreferInlineIsUsableOnlyWithBothInlineAndOpenGui)
{
	UIConfiguration& c = UIConfiguration::instance ();
	Option* row = row_of (ed, "prefer-inline-over-gui");
	ASSERT_TRUE (row);
	bool const stored = c.get_prefer_inline_over_gui ();
	struct Case {
		bool open_gui, inline_display, usable;
	} const cases[] = {
		{ false, false, false },
		{ false, true, false },
		{ true, false, false },
		{ true, true, true },
	};
	for (Case const& k : cases) {
		c.set_open_gui_after_adding_plugin (k.open_gui);
		c.set_show_inline_display_by_default (k.inline_display);
		run_pending ();
		EXPECT_EQ (k.usable, row->tip_widget ().get_sensitive ()) << k.open_gui << k.inline_display;
		EXPECT_EQ (stored, c.get_prefer_inline_over_gui ());
	}
}

TEST_F (PreferencesTest, TheScanTimeOutSliderIsTheScannersWaitInWholeTenths)
{
	HSliderOption* row = dynamic_cast<VstTimeOutSliderOption*> (row_of (ed, "vst-scan-timeout"));
	ASSERT_TRUE (row);
	int32_t const before = SORREL::Config->get_vst_scan_timeout ();
	struct Case {
		double position;
		int32_t stored;
	} const cases[] = { { 0, 0 }, { 3000, 3000 }, { 1234.7, 1234 }, { 4000, 3000 } };
	for (Case const& c : cases) {
		row->adjustment ().set_value (c.position);
		run_pending ();
		EXPECT_EQ (c.stored, SORREL::Config->get_vst_scan_timeout ()) << c.position;
		EXPECT_EQ (c.stored, SORREL::PluginManager::instance ().scan_timeout ()) << c.position;
	}
	SORREL::Config->set_vst_scan_timeout (before);
	run_pending ();
}

TEST_F (PreferencesTest, ColumnVisibilityTouchesOnlyItsColumnsBit)
{
	UIConfiguration& c = UIConfiguration::instance ();
	ColumVisibilityOption* cols = dynamic_cast<ColumVisibilityOption*> (row_of (ed, "action-table-columns"));
	ASSERT_TRUE (cols);
	uint32_t const before = c.get_action_table_columns ();
	struct Case {
		uint32_t stored;
		unsigned column;
		bool on;
		uint32_t written;
	} const cases[] = {
		{ 0x3f, 2, false, 0x3b },
		{ 0x100, 0, true, 0x101 }, // a bit above the six columns stays
		{ 0x00, 5, true, 0x20 },
	};
	for (Case const& k : cases) {
		c.set_action_table_columns (k.stored);
		run_pending ();
		for (unsigned i = 0; i < 6; ++i) {
			EXPECT_EQ (bool (k.stored & (1u << i)), cols->button (i)->get_active ()) << i;
		}
		cols->button (k.column)->set_active (k.on);
		run_pending ();
		EXPECT_EQ (k.written, c.get_action_table_columns ());
	}
	c.set_action_table_columns (before);
}

TEST_F (PreferencesTest, AppearanceThemeAndQuirkRowsReachWhatDrawsAndTracksWindows)
{
	UIConfiguration& c = UIConfiguration::instance ();
	Gtk::CheckButton* flat = dynamic_cast<BoolOption*> (row_of (ed, "flat-buttons"))->button ();
	bool const before = c.get_flat_buttons ();
	for (bool on : { !before, before }) {
		flat->set_active (on);
		run_pending ();
		EXPECT_EQ (on, Guikit::CairoWidget::flat_buttons ());
	}
	Gtk::CheckButton* tips = dynamic_cast<BoolOption*> (row_of (ed, "use-tooltips"))->button ();
	bool const shown = c.get_use_tooltips ();
	for (bool on : { !shown, shown }) {
		tips->set_active (on);
		run_pending ();
		gboolean enabled = !on;
		g_object_get (gtk_settings_get_default (), "gtk-enable-tooltips", &enabled, nullptr);
		EXPECT_EQ (on, bool (enabled));
	}
	Gtk::CheckButton* wm = dynamic_cast<BoolOption*> (row_of (ed, "use-wm-visibility"))->button ();
	EXPECT_EQ ("If you have trouble toggling between hidden Editor and Mixer windows, try changing this setting.",
		   wm->get_tooltip_text ());
}

TEST_F (PreferencesTest, TheThemeAndQuirkPagesReadAsDesigned)
{
	std::vector<std::pair<std::string, std::vector<std::string>>> const exact = {
		{ "Appearance/Theme",
		  { "Theme", "Draw \"flat\" buttons", "Draw \"boxy\" buttons", "LED meter style",
		    "Timeline item gradient depth:" } },
		{ "Appearance/Quirks",
		  { "Various Workarounds for Windowing Systems",
		    "Rules for closing, minimizing, maximizing, and stay-on-top can vary with each version of your OS, "
		    "and the preferences that you've set in your OS.\n\nYou can adjust the options, below, to change "
		    "how MartenZeta's windows and dialogs behave.\n\nThese settings will only take effect after "
		    "MartenZeta is restarted.\n\t",
		    "Use visibility information provided by your Window Manager/Desktop" } },
	};
	for (auto const& e : exact) {
		std::vector<std::string> texts = page_texts (*ed->pages ().at (e.first));
		/* the slider's own value label is not the row's text */
		texts.erase (std::remove_if (texts.begin (), texts.end (),
					     [] (std::string const& t) { return !t.empty () && std::isdigit (t[0]); }),
			     texts.end ());
		EXPECT_EQ (texts, e.second) << e.first;
	}
	struct End {
		char const* page;
		bool blank;
	} const ends[] = {
		{ "Appearance/Theme", false },
		{ "Appearance/Colors", true },
		{ "Appearance/Quirks", true },
		{ "Video", false },
	};
	for (End const& e : ends) {
		auto const& rows = ed->pages ().at (e.page)->components;
		ASSERT_FALSE (rows.empty ()) << e.page;
		EXPECT_EQ (e.blank, dynamic_cast<OptionEditorBlank*> (rows.back ()) != nullptr) << e.page;
	}

	UIConfiguration& c = UIConfiguration::instance ();
	HSliderOption* depth = dynamic_cast<HSliderOption*> (row_of (ed, "timeline-item-gradient-depth"));
	ASSERT_TRUE (depth);
	EXPECT_TRUE (depth->plain ()) << "linear, unscaled";
	EXPECT_EQ (Gtk::UPDATE_DELAYED, depth->slider ().get_update_policy ());
	Gtk::Adjustment& adj = depth->adjustment ();
	EXPECT_EQ (0.0, adj.get_lower ());
	EXPECT_EQ (1.0, adj.get_upper ());
	EXPECT_EQ (0.05, adj.get_step_increment ());
	EXPECT_EQ (10.0, adj.get_page_increment ());
	float const before = c.get_timeline_item_gradient_depth ();
	/* a page step reaches a bound at once and goes no further */
	struct Step {
		double from;
		Gtk::ScrollType by;
		float stored;
	} const steps[] = {
		{ 0.5, Gtk::SCROLL_STEP_FORWARD, 0.55f }, { 0.5, Gtk::SCROLL_STEP_BACKWARD, 0.45f },
		{ 0.5, Gtk::SCROLL_PAGE_FORWARD, 1.0f },  { 0.5, Gtk::SCROLL_PAGE_BACKWARD, 0.0f },
		{ 1.0, Gtk::SCROLL_STEP_FORWARD, 1.0f },  { 0.0, Gtk::SCROLL_STEP_BACKWARD, 0.0f },
	};
	for (Step const& s : steps) {
		c.set_timeline_item_gradient_depth (s.from);
		run_pending ();
		EXPECT_FLOAT_EQ (float (s.from), float (adj.get_value ()));
		g_signal_emit_by_name (depth->slider ().gobj (), "move-slider", GtkScrollType (s.by));
		/* the delayed slider writes once it rests */
		EXPECT_TRUE (run_until ([&] {
			return std::fabs (c.get_timeline_item_gradient_depth () - s.stored) < 1e-6;
		})) << s.from
		    << " " << int (s.by) << " stored " << c.get_timeline_item_gradient_depth ();
	}
	c.set_timeline_item_gradient_depth (before);
	run_pending ();
}

TEST_F (PreferencesTest, TheVideoServerFieldsAreEditableOnlyInTheAdvancedSetup)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	VideoTimelineOptions* v = component_of<VideoTimelineOptions> (*ed->pages ().at ("Video"));
	ASSERT_TRUE (v);
	std::string const url = c->get_video_server_url ();
	EXPECT_EQ (url, v->server_url ().get_text ());
	for (bool on : { false, true, false }) {
		v->advanced_setup ().set_active (on);
		run_pending ();
		EXPECT_EQ (on, c->get_video_advanced_setup ());
		EXPECT_EQ (on, v->server_url ().get_sensitive ());
		EXPECT_EQ (on, v->server_docroot ().get_sensitive ());
	}
	/* every edit is stored, a half-typed address too */
	v->server_url ().set_text ("http://vid");
	EXPECT_EQ ("http://vid", c->get_video_server_url ());
	c->set_video_server_url (url);
	run_pending ();
	EXPECT_EQ (url, v->server_url ().get_text ());

	v->monitor_path ().set_text ("");
	EXPECT_EQ ("", c->get_pellum_binary ());
	EXPECT_FALSE (v->choose_monitor (home + "/no-such-monitor"));
	EXPECT_EQ ("", c->get_pellum_binary ());
	std::filesystem::create_directories (home + "/Mon.app/Contents/MacOS");
	{
		std::ofstream (home + "/Mon.app/Contents/MacOS/pellum") << "#!/bin/sh\n";
	}
	EXPECT_TRUE (v->choose_monitor (home + "/Mon.app"));
	EXPECT_EQ (home + "/Mon.app", c->get_pellum_binary ());
	run_pending ();
	EXPECT_EQ (home + "/Mon.app", v->monitor_path ().get_text ());
	c->set_pellum_binary ("");
	run_pending ();
}

/* A steady tone at -6 dBFS in the editor: with the clip level moved below
 * it on the Appearance/Editor page, its peaks are drawn in the clip colour
 * at once; moved back above it, they are drawn as before. */
TEST_F (PreferencesTest, TheClipLevelSliderRedrawsPeaksInTheClipColour)
{
	using SorrelWaveView::WaveView;
	SORREL::Session* s = ui->session ();
	Editor* editor = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (editor);
	ASSERT_TRUE (show_editor ());
	editor->reposition_and_zoom (0, 256);
	ASSERT_TRUE (run_until ([editor] { return editor->visual_changes ().pending ().pending == 0; }));
	UIConfiguration& cfg (UIConfiguration::instance ());
	cfg.set_waveform_scale (SORREL::Linear);
	cfg.set_vertical_region_gap (0);
	cfg.set_show_waveform_clipping (true);

	std::string const wav = home + "/steady.wav";
	write_wav (wav, 48000 * 2, 1, [] (int i, int) { return 0.5 * sin (2 * M_PI * 440 * i / 48000.0); });
	std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s->media ().import_audio_file (wav);
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Steady");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::AudioRegion> r =
		SORREL::AudioRegion::create (*s, SORREL::Region::SourceList (srcs.begin (), srcs.end ()), "steady");
	tl.front ()->playlist ()->add_region (r, 0);
	run_pending ();
	AudioTimeAxisView* lane =
		dynamic_cast<AudioTimeAxisView*> (editor->time_axis_view_from_stripable (tl.front ()));
	ASSERT_TRUE (lane);
	editor->ensure_time_axis_view_is_visible (*lane, false);
	AudioRegionView* rv = dynamic_cast<AudioRegionView*> (lane->audio_view ()->find_view (r));
	ASSERT_TRUE (rv);
	ASSERT_TRUE (run_until ([&] { return rv->wave_views ().size () == 1; }));
	WaveView* w = rv->wave_views ()[0];
	auto settle = [&] () {
		ASSERT_TRUE (run_until ([&] {
			run_pending ();
			return w->tiles_pending () == 0;
		}));
		for (int i = 0; i < 20; ++i) {
			run_pending ();
			g_usleep (10000);
		}
	};
	Gtk::Widget& canvas = *editor->track_canvas ();
	auto pixel = [&] (double x, double y) {
		SorrelCanvas::Duple const p = w->item_to_window (SorrelCanvas::Duple (x, y));
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (canvas.get_window ()),
								    (int) p.x, (int) p.y, 1, 1);
		guint8 const* c = pb->get_pixels ();
		return (uint32_t) ((c[0] << 16) | (c[1] << 8) | c[2]);
	};
	auto distance = [] (uint32_t a, uint32_t b) {
		int d = 0;
		for (int shift : { 0, 8, 16 }) {
			d += std::abs (int ((a >> shift) & 0xff) - int ((b >> shift) & 0xff));
		}
		return d;
	};
	HSliderOption* clip = dynamic_cast<ClipLevelOptions*> (row_of (ed, "waveform-clip-level"));
	ASSERT_TRUE (clip);
	EXPECT_TRUE (clip->slider ().get_sensitive ());
	double const level = cfg.get_waveform_clip_level ();

	int const h = (int) std::lrint (w->height ());
	double const half = (h - 1) / 2.0;
	int const top = (int) std::lrint (half - 0.5 * half); // the tone's peak row
	uint32_t const clip_rgb = cfg.color ("clipped waveform") >> 8;
	clip->adjustment ().set_value (-0.5);
	settle ();
	std::vector<uint32_t> unclipped;
	for (double x : { 100.0, 200.0, 300.0 }) {
		unclipped.push_back (pixel (x, top + 1));
	}
	screenshot ("prefs-clip-level-above");

	clip->adjustment ().set_value (-10.0);
	EXPECT_EQ (-10.0, cfg.get_waveform_clip_level ());
	settle ();
	screenshot ("prefs-clip-level-below");
	for (int i = 0; i < 3; ++i) {
		double const x = 100.0 + 100.0 * i;
		SCOPED_TRACE (x);
		uint32_t const now = pixel (x, top + 1);
		EXPECT_NE (unclipped[i], now);
		EXPECT_LT (distance (now, clip_rgb), distance (unclipped[i], clip_rgb));
		/* the middle of the band carries no mark */
		EXPECT_NE (now, pixel (x, half - 0.25 * half));
	}

	/* greyed out while clipping is not shown; the level stays */
	cfg.set_show_waveform_clipping (false);
	run_pending ();
	EXPECT_FALSE (clip->slider ().get_sensitive ());
	EXPECT_EQ (-10.0, cfg.get_waveform_clip_level ());
	cfg.set_show_waveform_clipping (true);
	run_pending ();

	clip->adjustment ().set_value (-0.5);
	settle ();
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ (unclipped[i], pixel (100.0 + 100.0 * i, top + 1));
	}

	/* a level set elsewhere (a script) reaches the views and the slider;
	 * one above the slider's top shows at the top and is kept */
	cfg.set_waveform_clip_level (-20.0);
	run_pending ();
	EXPECT_DOUBLE_EQ (clip->adjustment ().get_value (), -20.0);
	EXPECT_NEAR (WaveView::clip_level (), 0.1, 1e-9);
	cfg.set_waveform_clip_level (-0.0933967);
	run_pending ();
	EXPECT_DOUBLE_EQ (clip->adjustment ().get_value (), -0.5);
	EXPECT_EQ (cfg.get_waveform_clip_level (), -0.0933967);
	cfg.set_waveform_clip_level (level);
	run_pending ();
}

/* The masters list has the program's session for its Use buttons and
 * lists the engine's masters. */
TEST_F (PreferencesTest, TheTransportPagesMastersListHasTheSession)
{
	WidgetOption* row = component_of<WidgetOption> (*ed->pages ().at ("Transport"));
	ASSERT_TRUE (row);
	TransportMastersWidget* w = dynamic_cast<TransportMastersWidget*> (&row->tip_widget ());
	ASSERT_TRUE (w);
	EXPECT_EQ (w->session (), ui->session ());
	EXPECT_EQ (ed->session (), ui->session ()) << "the window holds the session too";
	EXPECT_EQ (w->rows.size (), SORREL::TransportMasterManager::instance ().masters ().size ());
	EXPECT_EQ (w->table.property_n_rows ().get_value (), w->rows.size () + 1);
}

/* Concealing first-version plug-ins changes which ones are listed, so
 * each announcement, on or off, rescans at once. */
TEST_F (PreferencesTest, ConcealingOlderPluginsRescansEitherWay)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	bool const before = c->get_conceal_lv1_if_lv2_exists ();
	int scans = 0;
	Kiln::ScopedConnection conn;
	SORREL::PluginManager::instance ().PluginListChanged.connect_same_thread (conn, [&scans] () { ++scans; });
	for (bool on : { !before, before }) {
		SCOPED_TRACE (on);
		int const was = scans;
		ASSERT_TRUE (c->set_conceal_lv1_if_lv2_exists (on));
		EXPECT_TRUE (run_until ([&] { return scans == was + 1; })) << "no scan, or more than one";
	}
	run_pending ();
	EXPECT_EQ (scans, 2);
}

/* An application object with no saved state for the window (the hook's
 * own answer) still gets a whole window, opened on "General". */
TEST_F (PreferencesTest, AWindowWithoutSavedStateIsBuiltWhole)
{
	struct NoState : public ApplicationHooks {
		bool key_event_handler (GdkEventKey*, Gtk::Window*) { return false; }
		Gtk::Menu* shared_popup_menu () { return 0; }
		Gtk::Window* main_window () { return 0; }
		bool engine_running () { return true; }
	} hooks;
	ApplicationHooks* const app = ApplicationHooks::instance ();
	ApplicationHooks::set_instance (&hooks);
	ASSERT_EQ (nullptr, hooks.preferences_settings ());
	{
		RCOptionEditor other;
		Gtk::Widget* page = other.notebook ().get_nth_page (other.notebook ().get_current_page ());
		EXPECT_EQ (&other.pages ().at ("General")->box, page);
		EXPECT_EQ (ed->pages ().size (), other.pages ().size ());
	}
	ApplicationHooks::set_instance (app);
}

/* The frame-rate row is for a timecode master only; the saved state is
 * the tab state under "Preferences". */
TEST_F (PreferencesTest, TheFrameRateRowFollowsTheMasterAndTheStateIsTheTabsUnderPreferences)
{
	Option* rate = row_of (ed, "timecode-sync-frame-rate");
	ASSERT_TRUE (rate);
	SORREL::TransportMasterManager& tmm = SORREL::TransportMasterManager::instance ();
	struct Case {
		SORREL::SyncSource master;
		bool sensitive;
	} const cases[] = {
		{ SORREL::MTC, true },
		{ SORREL::Engine, false },
		{ SORREL::LTC, true },
		{ SORREL::MIDIClock, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::to_string (k.master));
		tmm.reset ();
		if (k.master != SORREL::Engine) {
			ASSERT_EQ (0, tmm.add (k.master, "prefs test master"));
			ASSERT_EQ (0, tmm.set_current (tmm.master_by_name ("prefs test master")));
		}
		SORREL::Config->ParameterChanged ("sync-source");
		EXPECT_TRUE (run_until ([&] { return rate->tip_widget ().get_sensitive () == k.sensitive; }));
	}
	tmm.reset ();
	SORREL::Config->ParameterChanged ("sync-source");
	run_pending ();

	std::unique_ptr<XMLNode> state (&ed->get_state ());
	EXPECT_EQ ("Preferences", state->name ());
	EXPECT_EQ (1u, state->children ().size ());
}

/* In its own window the widest page, the masters' table, is shown whole:
 * the window follows the pages' size and is only kept from being small. */
TEST_F (PreferencesTest, ItsOwnWindowShowsTheTransportPageWhole)
{
	Gtk::Window* w = ed->use_own_window (true);
	ASSERT_TRUE (w);
	EXPECT_EQ ("PreferencesWindow", w->get_name ());
	EXPECT_FALSE (w->get_resizable ()) << "it takes its natural size";
	w->set_name ("renamed");
	EXPECT_EQ (w, ed->use_own_window (true));
	EXPECT_EQ ("renamed", w->get_name ()) << "an existing window is left as it is";
	w->set_name ("PreferencesWindow");
	ed->set_current_page ("Transport");
	w->show ();
	ASSERT_TRUE (run_until ([w] { return w->get_mapped (); }));
	run_pending ();
	WidgetOption* row = component_of<WidgetOption> (*ed->pages ().at ("Transport"));
	ASSERT_TRUE (row);
	TransportMastersWidget* tm = dynamic_cast<TransportMastersWidget*> (&row->tip_widget ());
	ASSERT_TRUE (tm);
	ASSERT_TRUE (tm->get_mapped ());
	EXPECT_GE (tm->get_allocation ().get_width (), tm->size_request ().width) << "the table is cut off";
	Gtk::Allocation const b = tm->add_button.get_allocation ();
	EXPECT_LE (b.get_x () + b.get_width (), w->get_allocation ().get_width ());
	EXPECT_GE (w->get_allocation ().get_width (), RCOptionEditor::usable_width);
	EXPECT_GE (w->get_allocation ().get_height (), RCOptionEditor::usable_height);
	w->hide ();
}

/* The window's own rows: their texts in order, their tips, the bounds of
 * their numbers and how their widgets are placed. */
TEST_F (PreferencesTest, TheOwnRowsReadAsDesigned)
{
	auto attach = [] (Gtk::Table& t, Gtk::Widget& w, char const* what) {
		guint v = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w.gobj (), what, &v, nullptr);
		return v;
	};
	auto bounds = [] (Gtk::Adjustment& a) {
		return std::array<double, 4> { a.get_lower (), a.get_upper (), a.get_step_increment (),
					       a.get_page_increment () };
	};
	auto tip = [] (Gtk::Widget& w) { return std::string (w.get_tooltip_markup ()); };

	/* undo: two sentences of button, number and "commands" */
	OptionEditorPage& session = *ed->pages ().at ("General/Session");
	UndoOptions* u = component_of<UndoOptions> (session);
	ASSERT_TRUE (u);
	std::vector<std::string> const texts = page_texts (session);
	std::vector<std::string> const undo = { "Undo", "Limit undo history to", "commands", "Save undo history of",
						"commands" };
	EXPECT_EQ (std::vector<std::string> (texts.begin (), texts.begin () + 5), undo);
	for (Gtk::SpinButton* sp : { &u->limit_spin (), &u->save_spin () }) {
		EXPECT_EQ (bounds (*sp->get_adjustment ()), (std::array<double, 4> { 0, 512, 1, 10 }));
		EXPECT_EQ (sp->get_digits (), 0u);
		EXPECT_EQ (sp->property_climb_rate ().get_value (), 0.0);
	}
	for (Gtk::CheckButton* b : { &u->limit_button (), &u->save_button () }) {
		EXPECT_EQ (attach (session.table, *b, "left-attach"), 1u);
		EXPECT_EQ (attach (session.table, *b, "right-attach"), 2u);
	}
	EXPECT_EQ (attach (session.table, u->limit_button (), "top-attach") + 1,
		   attach (session.table, u->save_button (), "top-attach"));

	/* the toolbar's columns: one button per column, each takes its share */
	ColumVisibilityOption* cols = dynamic_cast<ColumVisibilityOption*> (row_of (ed, "action-table-columns"));
	ASSERT_TRUE (cols);
	std::vector<std::string> const toolbar = page_texts (*ed->pages ().at ("Appearance/Toolbar"));
	auto heading = std::find (toolbar.begin (), toolbar.end (), "Display Action-Buttons");
	ASSERT_NE (heading, toolbar.end ());
	ASSERT_GE (toolbar.end () - heading, 7);
	Gtk::Box* box = dynamic_cast<Gtk::Box*> (&cols->tip_widget ());
	ASSERT_TRUE (box);
	EXPECT_EQ (box->get_spacing (), 0);
	EXPECT_FALSE (box->get_homogeneous ());
	for (unsigned i = 0; i < 6; ++i) {
		SCOPED_TRACE (i);
		std::string const label = string_compose ("Column %1 (Actions %2 + %3)", i + 1, 2 * i + 1, 2 * i + 2);
		EXPECT_EQ (*(heading + 1 + i), label);
		EXPECT_EQ (std::string (cols->button (i)->get_label ()), label);
		EXPECT_FALSE (cols->button (i)->get_use_underline ());
		gboolean expand = false, fill = false;
		guint padding = 1;
		GtkPackType pack;
		gtk_box_query_child_packing (box->gobj (), GTK_WIDGET (cols->button (i)->gobj ()), &expand, &fill,
					     &padding, &pack);
		EXPECT_TRUE (expand);
		EXPECT_TRUE (fill);
		EXPECT_EQ (padding, 0u);
	}
	EXPECT_EQ (std::string (cols->button (5)->get_label ()), "Column 6 (Actions 11 + 12)");

	/* the two sliders of their own */
	HSliderOption* clip = dynamic_cast<ClipLevelOptions*> (row_of (ed, "waveform-clip-level"));
	HSliderOption* scan = dynamic_cast<VstTimeOutSliderOption*> (row_of (ed, "vst-scan-timeout"));
	ASSERT_TRUE (clip && scan);
	EXPECT_EQ (bounds (clip->adjustment ()), (std::array<double, 4> { -50.0, -0.5, 0.1, 1.0 }));
	EXPECT_EQ (bounds (scan->adjustment ()), (std::array<double, 4> { 0, 3000, 50, 50 }));
	std::vector<std::string> const editor = page_texts (*ed->pages ().at ("Appearance/Editor"));
	auto clipping = std::find (editor.begin (), editor.end (), "Show waveform clipping");
	ASSERT_NE (clipping, editor.end ());
	ASSERT_NE (clipping + 1, editor.end ());
	EXPECT_EQ (*(clipping + 1), "Waveform Clip Level (dBFS):");
	std::vector<std::string> const vst = page_texts (*ed->pages ().at ("Plugins/VST"));
	auto scan_at = std::find (vst.begin (), vst.end (), "Scan for [new] VST Plugins on Application Start");
	ASSERT_NE (scan_at, vst.end ());
	ASSERT_NE (scan_at + 1, vst.end ());
	EXPECT_EQ (*(scan_at + 1), "Scan Time Out:");
	EXPECT_EQ (scan->slider ().get_digits (), 0);
	EXPECT_FALSE (scan->slider ().get_draw_value ());
	EXPECT_EQ (tip (scan->tip_widget ()),
		   "Specify the default timeout for plugin instantiation. Plugins that require more time to load will "
		   "be blacklisted. A value of 0 disables the timeout.");

	/* disk buffering: the preset and two sliders */
	OptionEditorPage& audio = *ed->pages ().at ("Audio");
	BufferingOptions* b = component_of<BufferingOptions> (audio);
	ASSERT_TRUE (b);
	EXPECT_EQ (combo_texts (&b->combo ()),
		   (std::vector<std::string> { "Small sessions (4-16 tracks)", "Medium sessions (16-64 tracks)",
					       "Large sessions (64+ tracks)", "Custom (set by sliders below)" }));
	std::vector<std::string> const audio_texts = page_texts (audio);
	auto buffering = std::find (audio_texts.begin (), audio_texts.end (), "Buffering");
	ASSERT_NE (buffering, audio_texts.end ());
	ASSERT_GE (audio_texts.end () - buffering, 4);
	EXPECT_EQ (std::vector<std::string> (buffering, buffering + 4),
		   (std::vector<std::string> { "Buffering", "Preset:", "Playback (seconds of buffering):",
					       "Recording (seconds of buffering):" }));
	for (HSliderOption* h : { &b->playback (), &b->capture () }) {
		EXPECT_EQ (bounds (h->adjustment ()), (std::array<double, 4> { 1, 60, 1, 4 }));
	}

	/* the video server and monitor */
	VideoTimelineOptions* v = component_of<VideoTimelineOptions> (*ed->pages ().at ("Video"));
	ASSERT_TRUE (v);
	EXPECT_EQ (
		table_texts (v->table),
		(std::vector<std::string> {
			"Show Video Export Info before export", "Show Video Server Startup Dialog",
			"Advanced Setup (remote video server)", "Video Server URL:", "Video Folder:", "Video Monitor",
			"Custom Path to Video Monitor (PellumView.app) - leave empty for default:", "Browse..." }));
	std::map<Gtk::Widget*, std::string> const video_tips = {
		{ &v->export_info (),
		  "<b>When enabled</b> an information window with details is displayed before the video-export "
		  "dialog." },
		{ &v->server_dialog (),
		  "<b>When enabled</b> the video server is never launched automatically without confirmation" },
		{ &v->advanced_setup (),
		  "<b>When enabled</b> you can specify a custom video-server URL and docroot. - Do not enable this "
		  "option unless you know what you are doing." },
		{ &v->server_docroot (),
		  "Local path to the video-server document-root. Only files below this directory will be accessible "
		  "by the video-server. If the server run on a remote host, it should point to a network mounted "
		  "folder of the server's docroot or be left empty if it is unavailable. It is used for the local "
		  "video-monitor and file-browsing when opening/adding a video file." },
		{ &v->monitor_path (),
		  "Set a custom path to the Video Monitor Executable, changing this requires a restart." },
	};
	for (auto const& t : video_tips) {
		bool const bold = t.second.compare (0, 3, "<b>") == 0;
		EXPECT_EQ (bold ? tip (*t.first) : std::string (t.first->get_tooltip_text ()), t.second);
	}
	EXPECT_NE (tip (v->server_url ()).find ("1554"), std::string::npos);
	struct Cell {
		Gtk::Widget* w;
		guint left, right, top;
	} const cells[] = {
		{ &v->export_info (), 1, 4, 0 }, { &v->server_dialog (), 1, 4, 1 },  { &v->advanced_setup (), 1, 4, 2 },
		{ &v->server_url (), 2, 4, 3 },  { &v->server_docroot (), 2, 4, 4 }, { &v->monitor_path (), 2, 3, 8 },
	};
	guint const n = attach (v->table, v->export_info (), "top-attach");
	for (Cell const& c : cells) {
		SCOPED_TRACE (c.top);
		EXPECT_EQ (attach (v->table, *c.w, "left-attach"), c.left);
		EXPECT_EQ (attach (v->table, *c.w, "right-attach"), c.right);
		EXPECT_EQ (attach (v->table, *c.w, "top-attach"), n + c.top);
	}

	/* the MIDI port tables: their headings, their columns' headers and tips */
	MidiPortOptions* m = component_of<MidiPortOptions> (*ed->pages ().at ("MIDI"));
	ASSERT_TRUE (m);
	EXPECT_EQ (table_texts (m->table), (std::vector<std::string> { "MIDI Inputs", "MIDI Outputs" }));
	std::string const follow =
		"If ticked, and \"MIDI input follows selection\" is enabled,\nMartenZeta will automatically connect "
		"the first selected MIDI track to this port.\n";
	struct Header {
		std::string title, label, tip;
		float alignment;
	};
	std::vector<Header> const headers = {
		{ "Name (click twice to edit)", "", "", 0.0f },
		{ "", "Music Data",
		  "If ticked, MartenZeta will consider this port to be a source of music performance data.", 0.5f },
		{ "", "Control Data", "If ticked, MartenZeta will consider this port to be a source of control data.",
		  0.5f },
		{ "Follow Selection", "Follow Selection", follow, 0.0f },
	};
	for (Gtk::TreeView* view : { &m->inputs (), &m->outputs () }) {
		bool const input = view == &m->inputs ();
		SCOPED_TRACE (input ? "inputs" : "outputs");
		std::vector<Gtk::TreeViewColumn*> const columns = view->get_columns ();
		ASSERT_EQ (columns.size (), input ? 4u : 3u);
		for (size_t i = 0; i < columns.size (); ++i) {
			SCOPED_TRACE (i);
			EXPECT_EQ (std::string (columns[i]->get_title ()), headers[i].title);
			EXPECT_EQ (columns[i]->get_alignment (), headers[i].alignment);
			if (i > 0) {
				Gtk::Label* l = dynamic_cast<Gtk::Label*> (columns[i]->get_widget ());
				ASSERT_TRUE (l);
				EXPECT_EQ (std::string (l->get_text ()), headers[i].label);
				EXPECT_EQ (std::string (l->get_tooltip_text ()), headers[i].tip);
			}
		}
		EXPECT_TRUE (columns[0]->get_resizable ());
		EXPECT_TRUE (columns[0]->get_expand ());
		EXPECT_EQ (view->get_tooltip_column (), 5);
		EXPECT_EQ (view->get_selection ()->get_mode (), Gtk::SELECTION_SINGLE);
		Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (view->get_parent ());
		ASSERT_TRUE (sw);
		Gtk::PolicyType h, vp;
		sw->get_policy (h, vp);
		EXPECT_EQ (h, Gtk::POLICY_NEVER);
		EXPECT_EQ (vp, Gtk::POLICY_AUTOMATIC);
		int w = 0, ht = 0;
		sw->get_size_request (w, ht);
		EXPECT_EQ (w, -1);
		EXPECT_EQ (ht, 180);
	}
}

/* The undo rows read as two sentences; showing a depth writes nothing,
 * turning the limit on starts at 16, and the session keeps that many. */
TEST_F (PreferencesTest, TheUndoRowsLimitAndSaveTheHistory)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	UndoOptions* u = component_of<UndoOptions> (*ed->pages ().at ("General/Session"));
	ASSERT_TRUE (u);
	int32_t const depth = c->get_history_depth ();
	int32_t const saved = c->get_save_history_depth ();
	bool const save = c->get_save_history ();

	c->set_history_depth (40);
	run_pending ();
	EXPECT_TRUE (u->limit_button ().get_active ());
	EXPECT_EQ (u->limit_spin ().get_value (), 40);
	EXPECT_EQ (c->get_history_depth (), 40) << "showing it stored nothing";
	EXPECT_EQ (ui->session ()->undo ().history ().depth (), 40u);

	u->limit_button ().set_active (false);
	run_pending ();
	EXPECT_EQ (c->get_history_depth (), 0);
	EXPECT_FALSE (u->limit_spin ().get_sensitive ());
	u->limit_button ().set_active (true);
	run_pending ();
	EXPECT_EQ (c->get_history_depth (), 16) << "not the 40 chosen before";
	EXPECT_EQ (u->limit_spin ().get_value (), 16);
	EXPECT_EQ (ui->session ()->undo ().history ().depth (), 16u);
	u->limit_spin ().set_value (0);
	run_pending ();
	EXPECT_EQ (c->get_history_depth (), 0);
	EXPECT_FALSE (u->limit_button ().get_active ());
	EXPECT_FALSE (u->limit_spin ().get_sensitive ());

	c->set_save_history (true);
	c->set_save_history_depth (600);
	run_pending ();
	EXPECT_EQ (u->save_spin ().get_value (), 512);
	EXPECT_EQ (c->get_save_history_depth (), 600) << "until the spin button is changed";
	u->save_spin ().set_value (30);
	run_pending ();
	u->save_button ().set_active (false);
	run_pending ();
	EXPECT_FALSE (c->get_save_history ());
	EXPECT_FALSE (u->save_spin ().get_sensitive ());
	EXPECT_EQ (c->get_save_history_depth (), 30);
	u->save_button ().set_active (true);
	run_pending ();
	EXPECT_TRUE (u->save_spin ().get_sensitive ());
	EXPECT_EQ (u->save_spin ().get_value (), 30);

	c->set_history_depth (depth);
	c->set_save_history_depth (saved);
	c->set_save_history (save);
	run_pending ();
}

/* The sliders move only with the custom preset; the other presets set
 * both lengths, and the tracks' rings follow them. */
TEST_F (PreferencesTest, TheBufferSlidersMoveOnlyWithTheCustomPreset)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	BufferingOptions* b = component_of<BufferingOptions> (*ed->pages ().at ("Audio"));
	ASSERT_TRUE (b);
	SORREL::BufferingPreset const preset = c->get_buffering_preset ();
	std::vector<std::string> told;
	Kiln::ScopedConnection conn;
	c->ParameterChanged.connect_same_thread (conn, [&told] (std::string const& k) { told.push_back (k); });
	struct Case {
		int row;
		bool movable;
	} const cases[] = { { 3, true }, { 0, false }, { 2, false }, { 3, true }, { 1, false } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.row);
		b->combo ().set_active (k.row);
		run_pending ();
		EXPECT_EQ (int (c->get_buffering_preset ()), k.row);
		EXPECT_EQ (b->playback ().slider ().get_sensitive (), k.movable);
		EXPECT_EQ (b->capture ().slider ().get_sensitive (), k.movable);
		EXPECT_EQ (float (b->playback ().adjustment ().get_value ()), c->get_audio_playback_buffer_seconds ());
		EXPECT_EQ (float (b->capture ().adjustment ().get_value ()), c->get_audio_capture_buffer_seconds ());
	}
	told.clear ();
	b->combo ().set_active (1);
	run_pending ();
	EXPECT_TRUE (told.empty ()) << "the entry already chosen";
	EXPECT_EQ (b->playback ().adjustment ().get_lower (), 1);
	EXPECT_EQ (b->playback ().adjustment ().get_upper (), 60);
	conn.disconnect ();
	c->set_buffering_preset (preset);
	run_pending ();
}

/* The built-in sounds until a file is given; a path is taken on Enter
 * only, and ticking the built-in sounds again empties both paths. */
TEST_F (PreferencesTest, TheClickRowsChooseTheSoundsOfTheSessionsClick)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	ClickOptions* k = component_of<ClickOptions> (*ed->pages ().at ("Metronome"));
	ASSERT_TRUE (k);
	ASSERT_EQ (c->get_click_sound (), "");
	EXPECT_TRUE (k->use_default ().get_active ());
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &k->click_entry (), &k->emphasis_entry (),
								    &k->click_browse (), &k->emphasis_browse () }) {
		EXPECT_FALSE (w->get_sensitive ());
	}

	k->use_default ().set_active (false);
	run_pending ();
	EXPECT_TRUE (k->click_entry ().get_sensitive ());
	std::string const file = click_file ();
	k->click_entry ().set_text (file);
	run_pending ();
	EXPECT_EQ (c->get_click_sound (), "") << "typed, not entered";
	k->click_entry ().activate ();
	k->emphasis_entry ().set_text (file);
	k->emphasis_entry ().activate ();
	run_pending ();
	EXPECT_EQ (c->get_click_sound (), file);
	EXPECT_EQ (c->get_click_emphasis_sound (), file);
	EXPECT_FALSE (ui->session ()->ports ().click_sound (false).empty ()) << "the session's click plays the file";
	EXPECT_FALSE (ui->session ()->ports ().click_sound (true).empty ());

	{
		/* built with a path: its own sounds, the emphasis as stored */
		c->set_use_click_emphasis (false);
		ClickOptions other (c);
		other.set_state_from_config ();
		EXPECT_FALSE (other.use_default ().get_active ());
		EXPECT_TRUE (other.click_entry ().get_sensitive ());
		EXPECT_EQ (std::string (other.click_entry ().get_text ()), file);
		EXPECT_FALSE (other.use_emphasis ().get_active ());
		c->set_use_click_emphasis (true);
	}

	k->use_default ().set_active (true);
	run_pending ();
	EXPECT_EQ (c->get_click_sound (), "");
	EXPECT_EQ (c->get_click_emphasis_sound (), "");
	EXPECT_EQ (std::string (k->click_entry ().get_text ()), "");
	EXPECT_TRUE (ui->session ()->ports ().click_sound (false).empty ());
	k->use_default ().set_active (false);
	run_pending ();
	EXPECT_EQ (c->get_click_sound (), "") << "unticking brings no path back";
	k->use_default ().set_active (true);
	run_pending ();
}

/* Read at start-up, before the configuration: the row writes it at once
 * and says it takes effect after a restart. */
TEST_F (PreferencesTest, TheTranslationRowSwitchesTranslationsForTheNextStart)
{
	Option* row = row_of (ed, "enable-translation");
	BoolOption* b = dynamic_cast<BoolOption*> (row);
	ASSERT_TRUE (b);
	EXPECT_EQ (b->button ()->get_active (), SORREL::translations_are_enabled ());
	bool const was = SORREL::translations_are_enabled ();
	b->button ()->set_active (!was);
	run_pending ();
	EXPECT_EQ (SORREL::translations_are_enabled (), !was);
	b->button ()->set_active (was);
	run_pending ();
	EXPECT_EQ (SORREL::translations_are_enabled (), was);
}

/* The modifier rows write the keyboard's roles, which the editor's mouse
 * handling tests: a choice here changes what a click does. */
TEST_F (PreferencesTest, TheModifierRowsSetWhatTheEditorsClicksAndDragsMean)
{
	using Guikit::Keyboard;
	KeyboardOptions* k = component_of<KeyboardOptions> (*ed->pages ().at ("Editor/Modifiers"));
	ASSERT_TRUE (k);
	/* every role and button as it was, for the tests after */
	std::vector<uint32_t*> const roles = { &Keyboard::edit_mod,
					       &Keyboard::delete_mod,
					       &Keyboard::insert_note_mod,
					       &Keyboard::CopyModifier,
					       &SorrelKeyboard::constraint_mod,
					       &SorrelKeyboard::push_points_mod,
					       &SorrelKeyboard::trim_contents_mod,
					       &SorrelKeyboard::trim_anchored_mod,
					       &SorrelKeyboard::note_size_relative_mod,
					       &Keyboard::snap_mod,
					       &Keyboard::snap_delta_mod,
					       &SorrelKeyboard::trim_overlap_mod,
					       &SorrelKeyboard::fine_adjust_mod,
					       &Keyboard::edit_but,
					       &Keyboard::delete_but,
					       &Keyboard::insert_note_but };
	std::vector<uint32_t> saved;
	for (uint32_t* r : roles) {
		saved.push_back (*r);
	}
	EXPECT_EQ (std::string (k->layout ().get_active_text ()), Keyboard::_current_binding_name);

	struct Pick {
		KeyboardOptions::Role role;
		int entry;
		uint32_t mask;
	} const picks[] = {
		{ KeyboardOptions::EditRole, 0, 0 },
		{ KeyboardOptions::ConstraintRole, 1, GDK_SHIFT_MASK },
		{ KeyboardOptions::SnapRole, 12, GDK_SHIFT_MASK | GDK_MOD2_MASK | GDK_MOD5_MASK },
		{ KeyboardOptions::CopyRole, 4, GDK_MOD1_MASK },
		{ KeyboardOptions::FineAdjustRole, 11, GDK_CONTROL_MASK | GDK_SHIFT_MASK },
	};
	for (Pick const& p : picks) {
		SCOPED_TRACE (p.role);
		k->modifier (p.role).set_active (p.entry);
		EXPECT_EQ (*roles[p.role], p.mask);
	}
	EXPECT_EQ (std::string (k->modifier (KeyboardOptions::ConstraintRole).get_active_text ()), "Shift");

	/* a click with the chosen button and modifier edits, the old one no longer */
	k->modifier (KeyboardOptions::EditRole).set_active (4);
	k->button (KeyboardOptions::EditButton).set_value (2);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 2;
	ev.state = GDK_MOD1_MASK;
	EXPECT_TRUE (Keyboard::is_edit_event (&ev));
	ev.button = 3;
	ev.state = GDK_CONTROL_MASK;
	EXPECT_FALSE (Keyboard::is_edit_event (&ev));
	k->modifier (KeyboardOptions::DeleteRole).set_active (3);
	k->button (KeyboardOptions::DeleteButton).set_value (12);
	ev.button = 12;
	EXPECT_TRUE (Keyboard::is_delete_event (&ev));
	EXPECT_TRUE (SorrelKeyboard::indicates_constraint (GDK_SHIFT_MASK));

	/* a mask no entry names leaves the row as it was */
	std::string const before = k->modifier (KeyboardOptions::PushPointsRole).get_active_text ();
	SorrelKeyboard::set_push_points_modifier (GDK_SHIFT_MASK | GDK_MOD2_MASK | GDK_MOD1_MASK);
	k->set_state_from_config ();
	EXPECT_EQ (std::string (k->modifier (KeyboardOptions::PushPointsRole).get_active_text ()), before);
	EXPECT_EQ (SorrelKeyboard::push_points_mod, uint32_t (GDK_SHIFT_MASK | GDK_MOD2_MASK | GDK_MOD1_MASK));

	/* the spins hold their ranges: a button beyond is shown and stored as the bound */
	Keyboard::set_edit_button (8);
	k->set_state_from_config ();
	EXPECT_EQ (k->button (KeyboardOptions::EditButton).get_value (), 5);
	EXPECT_EQ (Keyboard::edit_but, 5u);
	double lo, hi;
	k->button (KeyboardOptions::DeleteButton).get_range (lo, hi);
	EXPECT_EQ (lo, 1);
	EXPECT_EQ (hi, 12);
	k->button (KeyboardOptions::InsertNoteButton).get_range (lo, hi);
	EXPECT_EQ (hi, 5);

	k->reset_button ().clicked ();
	EXPECT_EQ (Keyboard::edit_mod, Keyboard::PrimaryModifier);
	EXPECT_EQ (Keyboard::edit_but, 3u);
	EXPECT_EQ (Keyboard::insert_note_but, 1u);
	EXPECT_EQ (SorrelKeyboard::push_points_mod, Keyboard::PrimaryModifier | Keyboard::Level4Modifier);
	EXPECT_EQ (SorrelKeyboard::fine_adjust_mod, Keyboard::SecondaryModifier) << "the secondary alone";
	std::string const secondary = k->modifier (KeyboardOptions::FineAdjustRole).get_active_text ();
	uint32_t shown = ~0u;
	for (KeyboardOptions::Modifier const* m = KeyboardOptions::modifiers; m->name; ++m) {
		if (Kiln::sgettext (GETTEXT_PACKAGE, m->name) == secondary) {
			shown = m->mask;
		}
	}
	EXPECT_EQ (shown, Keyboard::SecondaryModifier);
	std::string const tip = k->modifier (KeyboardOptions::FineAdjustRole).get_tooltip_markup ();
	EXPECT_NE (tip.find (Keyboard::primary_modifier_name () + "-" + Keyboard::secondary_modifier_name ()),
		   std::string::npos)
		<< tip;

	for (size_t i = 0; i < roles.size (); ++i) {
		*roles[i] = saved[i];
	}
	Keyboard::reset_relevant_modifier_key_mask ();
	k->set_state_from_config ();
}

TEST_F (PreferencesTest, TheModifierPageReadsAsDesignedAndALayoutIsSavedOnlyWhenItLoads)
{
	using Guikit::Keyboard;
	KeyboardOptions* k = component_of<KeyboardOptions> (*ed->pages ().at ("Editor/Modifiers"));
	ASSERT_TRUE (k);
	std::vector<std::string> const texts = {
		"Select Keyboard layout:",
		"When Clicking:",
		"Edit using:",
		"+ button",
		"Delete using:",
		"+ button",
		"Insert note using:",
		"+ button",
		"When Beginning a Drag:",
		"Copy items using:",
		"Constrain drag using:",
		"Push points using:",
		"When Beginning a Trim:",
		"Trim contents using:",
		"Anchored trim using:",
		"Resize notes relatively using:",
		"While Dragging:",
		"Ignore snap using:",
		"Snap relatively using:",
		"While Trimming:",
		"Resize overlapped regions using:",
		"While Dragging Control Points:",
		"Fine adjust using:",
		"Reset",
		"Reset to recommended defaults",
	};
	EXPECT_EQ (table_texts (k->table), texts);

	std::string const p = Keyboard::primary_modifier_name ();
	std::string const s = Keyboard::secondary_modifier_name ();
	std::string const t = Keyboard::tertiary_modifier_name ();
	std::string const l4 = Keyboard::level4_modifier_name ();
	std::string const note = "\nChanges to this setting will only persist after your project has been saved.";
	auto plain = [&] (std::string const& m) { return "<b>Recommended Setting: " + m + "</b>" + note; };
	std::string const tips[KeyboardOptions::NRoles] = {
		"<b>Recommended Setting: " + p + " + button 3 (right mouse button)</b>" + note,
		"<b>Recommended Setting: " + t + " + button 3 (right mouse button)</b>" + note,
		"<b>Recommended Setting: " + p + " + button 1 (left mouse button)</b>" + note,
		plain (s),
		plain (t),
		plain (p + "-" + l4),
		plain (p),
		plain (p + "-" + t),
		plain (t),
		plain (s),
		plain (t + "-" + p),
		plain (t),
		plain (p + "-" + s),
	};
	for (int r = 0; r < KeyboardOptions::NRoles; ++r) {
		Gtk::ComboBoxText& cb = k->modifier (KeyboardOptions::Role (r));
		EXPECT_EQ (std::string (cb.get_tooltip_markup ()), tips[r]) << r;
		EXPECT_EQ (combo_texts (&cb).size (), 13u) << r;
	}
	EXPECT_TRUE (std::string (k->layout ().get_tooltip_markup ()).empty ());

	/* a set that fails to load is not saved and stays chosen; one that loads is saved.
	 * The GUI state, bindings and all, is saved half a second after a
	 * window moved: that save is over before the bindings' path is ours. */
	ASSERT_TRUE (run_until ([] { return !ui->gui_state_save_pending (); }));
	std::string const saved_path = Keyboard::user_keybindings_path;
	bool const could_save = Keyboard::can_save_keybindings ();
	std::string const current = Keyboard::_current_binding_name;
	std::string const out = home + "/saved.keys";
	Keyboard::user_keybindings_path = out;
	Keyboard::set_can_save_keybindings (true);
	Keyboard::binding_files["zz broken"] = home + "/no-such.keys";
	k->layout ().append_text ("zz broken");
	k->layout ().set_active_text ("zz broken");
	run_pending ();
	EXPECT_EQ (std::string (k->layout ().get_active_text ()), "zz broken");
	EXPECT_FALSE (std::filesystem::exists (out));
	EXPECT_EQ (Keyboard::_current_binding_name, current);
	if (Keyboard::binding_files.count (current)) {
		k->layout ().set_active_text (current);
		run_pending ();
		EXPECT_TRUE (std::filesystem::exists (out));
	}
	Keyboard::binding_files.erase ("zz broken");
	Keyboard::user_keybindings_path = saved_path;
	Keyboard::set_can_save_keybindings (could_save);
	std::filesystem::remove (out);
}

/* The snap page's rows in the window, and the editor snapping by them: a
 * threshold typed in whole pixels is how near a marker must be, and the
 * marker box ticked off with the pointer takes markers out of the
 * targets. */
TEST_F (PreferencesTest, TheSnapPageSetsWhatAndHowNearTheEditorSnaps)
{
	OptionEditorPage const& page = *ed->pages ().at ("Editor/Snap");
	EXPECT_EQ (keys_of (page),
		   (std::vector<std::string> { "snap-threshold", "show-snapped-cursor", "rubberbanding-snaps-to-grid",
					       "grid-follows-internal", "rulers-follow-grid", "snap-to-marks",
					       "snap-to-region-sync", "snap-to-region-start", "snap-to-region-end",
					       "snap-to-grid" }));
	std::vector<std::string> labels;
	std::map<std::string, Gtk::CheckButton*> boxes;
	for (OptionEditorComponent* c : page.components) {
		if (BoolOption* b = dynamic_cast<BoolOption*> (c)) {
			labels.push_back (dynamic_cast<Gtk::Label*> (b->button ()->get_child ())->get_text ());
			boxes[b->id ()] = b->button ();
		} else if (OptionEditorHeading* h = dynamic_cast<OptionEditorHeading*> (c)) {
			labels.push_back (dynamic_cast<Gtk::Label&> (h->tip_widget ()).get_text ());
		}
	}
	EXPECT_EQ (labels, (std::vector<std::string> { "General Snap options:", "Show \"snapped cursor\"",
						       "Snap rubberband selection to grid",
						       "Grid switches to alternate selection for Internal Edit tools",
						       "Rulers automatically change to follow the Grid mode selection",
						       "When \"Snap\" is enabled, snap to:", "Markers",
						       "Region Sync Points", "Region Starts", "Region Ends", "Grid" }));
	SpinOption<uint32_t>* threshold = component_of<SpinOption<uint32_t>> (page);
	ASSERT_TRUE (threshold);
	Gtk::SpinButton* spin = threshold->spin ();
	double lo, hi, step, pg;
	spin->get_range (lo, hi);
	spin->get_increments (step, pg);
	EXPECT_EQ (std::vector<double> ({ lo, hi, step, pg }), std::vector<double> ({ 10, 200, 1, 10 }));
	EXPECT_EQ (spin->get_digits (), 0u);

	Editor* e = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (e);
	UIConfiguration& c = UIConfiguration::instance ();
	c.set_snap_threshold (25);
	c.set_snap_to_marks (true);
	c.set_snap_to_grid (false);
	Editing::SnapMode const mode = e->snap_mode ();
	e->set_snap_mode (Editing::SnapMagnetic);
	SORREL::samplecnt_t const px = e->get_current_zoom ();
	SORREL::samplepos_t const at = 2000 * px;
	SORREL::Location* mark = new SORREL::Location (*ui->session (), at, at, "snap", SORREL::Location::IsMark);
	ui->session ()->locations ()->add (mark);
	auto snapped = [e] (SORREL::samplepos_t p) {
		SORREL::MusicSample m (p, 0);
		e->snap_to (m);
		return m.sample;
	};

	/* in a window of its own or in the main window's tab, on top */
	ui->show_tabbable (ed);
	ed->set_current_page ("Editor/Snap");
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (spin->get_toplevel ());
	ASSERT_TRUE (top);
	top->present ();
	ASSERT_TRUE (run_until ([spin, top] { return top->get_mapped () && spin->get_mapped (); }, 5000));
	settle ();
	run_pending ();
	EXPECT_EQ (spin->get_value (), 25);
	EXPECT_EQ (snapped (at + 20 * px), at);
	EXPECT_EQ (snapped (at + 30 * px), at + 30 * px) << "beyond 25 pixels";

	/* typed into the spin button: a whole number of pixels, held to its bounds */
	auto type_in = [spin] (std::string const& text) {
		int x, y;
		ASSERT_TRUE (centre_of (*spin, x, y));
		ASSERT_TRUE (move_pointer (x - spin->get_allocation ().get_width () / 4, y));
		ASSERT_TRUE (xdo ({ "click", "1" }));
		settle ();
		run_pending ();
		ASSERT_TRUE (run_until ([spin] { return spin->has_focus (); }));
		/* the old text selected, so the typing replaces it */
		ASSERT_TRUE (xdo ({ "key", "End", "shift+Home" }));
		ASSERT_TRUE (xdo ({ "type", "--delay", "20", text }));
		ASSERT_TRUE (xdo ({ "key", "Return" }));
		settle ();
		run_pending ();
	};
	struct Typed {
		char const* text;
		uint32_t stored;
	} const typed[] = { { "40", 40 }, { "500", 200 }, { "3", 10 }, { "35", 35 } };
	for (Typed const& t : typed) {
		SCOPED_TRACE (t.text);
		ASSERT_NO_FATAL_FAILURE (type_in (t.text));
		EXPECT_TRUE (run_until ([&] { return c.get_snap_threshold () == t.stored; }))
			<< c.get_snap_threshold ();
		EXPECT_EQ (spin->get_value (), t.stored);
	}
	EXPECT_EQ (snapped (at + 30 * px), at) << "within 35 pixels";

	/* the marker box ticked off: markers no longer pull, whatever the threshold */
	ASSERT_TRUE (boxes["snap-to-marks"]->get_active ());
	ASSERT_TRUE (click (*boxes["snap-to-marks"]));
	EXPECT_TRUE (run_until ([&] { return !c.get_snap_to_marks (); }));
	EXPECT_EQ (snapped (at + 20 * px), at + 20 * px);
	ASSERT_TRUE (click (*boxes["snap-to-marks"]));
	EXPECT_TRUE (run_until ([&] { return c.get_snap_to_marks (); }));
	EXPECT_EQ (snapped (at + 20 * px), at);

	ui->session ()->locations ()->remove (mark);
	e->set_snap_mode (mode);
	c.set_snap_threshold (25);
	c.set_snap_to_grid (true);
	run_pending ();
}

/* The window of its own and the log window are closed by Ctrl+W, the
 * program's "close current dialog" key, pressed in them on the keyboard;
 * the log's action follows, so the next click opens it again. */
TEST_F (PreferencesTest, CtrlWClosesItsWindowAndTheLog)
{
	auto close_with_the_key = [] (Gtk::Window& w) {
		w.present ();
		ASSERT_TRUE (run_until ([&] { return w.get_mapped () && gtk_window_has_toplevel_focus (w.gobj ()); }))
			<< w.get_title () << " has the keyboard";
		ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+w" }));
		EXPECT_TRUE (run_until ([&] { return !w.get_visible (); })) << w.get_title () << " is still open";
	};

	ActionManager::get_action ("Common", "show-preferences")->activate ();
	Gtk::Window* own = 0;
	ASSERT_TRUE (run_until ([&] { return (own = ed->get (false)) && own->get_mapped (); }));
	ASSERT_NO_FATAL_FAILURE (close_with_the_key (*own));
	EXPECT_FALSE (ed->window_visible ());

	Glib::RefPtr<Gtk::ToggleAction> log = ActionManager::get_toggle_action ("Editor", "toggle-log-window", true);
	log->set_active (true);
	Gtk::Window& lw = ui->log_window ();
	ASSERT_NO_FATAL_FAILURE (close_with_the_key (lw));
	EXPECT_FALSE (log->get_active ()) << "the action follows the window";
	log->set_active (true);
	EXPECT_TRUE (run_until ([&] { return lw.get_mapped (); })) << "and opens it again";
	log->set_active (false);
	ui->main_window_ref ().present ();
	run_pending ();
}

/* Where the screen is shorter than the tallest page, the pages scroll and
 * the window stays within the limit; without a limit every page shows whole. */
TEST_F (PreferencesTest, PagesTallerThanTheScreenAllowsScroll)
{
	ActionManager::get_action ("Common", "show-preferences")->activate ();
	Gtk::Window* own = 0;
	ASSERT_TRUE (run_until ([&] { return (own = ed->get (false)) && own->get_mapped (); }));
	Gtk::ScrolledWindow* pages = 0;
	for (Gtk::Widget* w = &ed->notebook (); w && !pages; w = w->get_parent ()) {
		pages = dynamic_cast<Gtk::ScrolledWindow*> (w);
	}
	ASSERT_TRUE (pages) << "the pages stand in a scrolled pane";
	int const tallest = ed->notebook ().size_request ().height;
	ASSERT_GT (tallest, 450);

	/* the page tree beside the pages sets the least height */
	int const tree = ed->treeview ().size_request ().height;
	ASSERT_LT (tree, tallest - 20);
	ed->set_page_height_limit (tree);
	Gtk::Adjustment* v = pages->get_vadjustment ();
	EXPECT_TRUE (run_until ([&] { return pages->get_allocation ().get_height () < tallest; }))
		<< pages->get_allocation ().get_height ();
	EXPECT_LE (v->get_page_size (), pages->get_allocation ().get_height ());
	EXPECT_GE (v->get_upper () - v->get_lower (), tallest) << "what is below scrolls into view";
	EXPECT_LT (own->get_height (), tallest) << "the window is shorter than its tallest page";

	ed->set_page_height_limit (0);
	EXPECT_TRUE (run_until ([&] { return pages->get_allocation ().get_height () >= tallest; }))
		<< "without a limit the tallest page shows whole";
	own->hide ();
	run_pending ();
}

namespace {

/* a control surface of the tests' own; its settings editor is a label it
 * keeps */
class TestSurface : public SORREL::ControlProtocol
{
public:
	explicit TestSurface (bool editor)
		: _editor (editor)
	{
		++made;
	}
	~TestSurface () { delete _gui; }
	bool has_editor () const { return _editor; }
	void* get_gui ()
	{
		if (_editor && !_gui) {
			_gui = new Gtk::Label ("surface settings");
		}
		return _gui;
	}

	static int made;

private:
	bool _editor;
	Gtk::Label* _gui = nullptr;
};

int TestSurface::made = 0;

struct TestSurfaces {
	SORREL::ControlProtocolInfo* editing;
	SORREL::ControlProtocolInfo* kept_out;
	SORREL::ControlProtocolInfo* plain;
	SORREL::ControlProtocolInfo* broken;
	SORREL::ControlProtocolInfo* editing_too;
	std::vector<SORREL::ControlProtocolInfo*> listed () const { return { editing, plain, broken, editing_too }; }
};

/* registered once: the engine keeps its records while the program runs */
TestSurfaces const&
test_surfaces ()
{
	static TestSurfaces const s = [] {
		SORREL::ControlProtocolManager& m = SORREL::ControlProtocolManager::instance ();
		TestSurfaces t;
		t.editing = m.add_protocol ("Surface With Editor", [] () { return new TestSurface (true); });
		t.kept_out = m.add_protocol (
			"Surface Kept Out", [] () { return new TestSurface (true); }, true);
		t.plain = m.add_protocol ("Plain Surface", [] () { return new TestSurface (false); });
		t.broken = m.add_protocol ("Broken Surface", [] () { return nullptr; });
		t.editing_too = m.add_protocol ("Second Surface With Editor", [] () { return new TestSurface (true); });
		return t;
	}();
	return s;
}

/* the control-surface list alone in a shown window, over the test
 * surfaces; every surface is stopped again at the end */
struct SurfacesPage {
	OptionEditorContainer ed { SORREL::Config, "Control Surfaces" };
	ControlSurfacesOptions* cs;
	Gtk::Window win;
	Glib::RefPtr<Gtk::TreeModel> model;

	SurfacesPage ()
	{
		test_surfaces ();
		cs = new ControlSurfacesOptions;
		ed.add_option ("Control Surfaces", cs);
		model = cs->view ().get_model ();
		win.add (ed);
		win.set_default_size (700, 400);
		win.show_all ();
	}

	~SurfacesPage ()
	{
		for (SORREL::ControlProtocolInfo* i :
		     SORREL::ControlProtocolManager::instance ().control_protocol_info ()) {
			if (i->protocol) {
				if (Gtk::Widget* gui = static_cast<Gtk::Widget*> (i->protocol->get_gui ())) {
					delete dynamic_cast<SorrelWindow*> (gui->get_toplevel ());
				}
				SORREL::ControlProtocolManager::instance ().deactivate (*i);
			}
		}
	}

	Gtk::TreeModel::Row row (int n) { return model->children ()[n]; }

	bool enabled (int n)
	{
		bool v = false;
		row (n).get_value (1, v);
		return v;
	}

	/* the user's click on the row's "Enable" cell */
	void toggle (int n)
	{
		Gtk::CellRendererToggle* t =
			dynamic_cast<Gtk::CellRendererToggle*> (cs->view ().get_column (0)->get_first_cell_renderer ());
		ASSERT_TRUE (t);
		g_signal_emit_by_name (t->gobj (), "toggled", std::to_string (n).c_str ());
	}

	void select (int n)
	{
		if (n < 0) {
			cs->view ().get_selection ()->unselect_all ();
		} else {
			cs->view ().get_selection ()->select (row (n));
		}
	}

	/* a double click at a point of the list's rows, in its own window */
	void double_click (int x, int y)
	{
		GdkEvent* e = gdk_event_new (GDK_2BUTTON_PRESS);
		e->button.window = GDK_WINDOW (g_object_ref (cs->view ().get_bin_window ()->gobj ()));
		e->button.send_event = TRUE;
		e->button.time = GDK_CURRENT_TIME;
		e->button.x = x;
		e->button.y = y;
		e->button.button = 1;
		e->button.device = gdk_device_get_core_pointer ();
		gtk_widget_event (GTK_WIDGET (cs->view ().gobj ()), e);
		gdk_event_free (e);
	}

	/* on row n's name cell */
	void double_click_row (int n)
	{
		Gdk::Rectangle r;
		cs->view ().get_cell_area (Gtk::TreePath (std::to_string (n)), *cs->view ().get_column (1), r);
		double_click (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2);
	}

	/* the box of row n's "Enable" cell in the window's picture */
	PixelBox enable_cell (int n, PixelBox view)
	{
		Gdk::Rectangle r;
		cs->view ().get_background_area (Gtk::TreePath (std::to_string (n)), *cs->view ().get_column (0), r);
		int x = 0, y = 0;
		cs->view ().convert_bin_window_to_widget_coords (r.get_x (), r.get_y (), x, y);
		return { view.x0 + x, view.y0 + y, view.x0 + x + r.get_width (), view.y0 + y + r.get_height () };
	}
};

/* the toolkit's windows with that title, shown or not */
std::vector<Gtk::Window*>
windows_titled (std::string const& title)
{
	std::vector<Gtk::Window*> out;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_title () == title) {
			out.push_back (w);
		}
	}
	return out;
}

} // namespace

/* the program's own protocols come first, then the rows in the order of
 * test_surfaces ().listed () */
enum { ProgramRows = 2, EditingRow = ProgramRows, PlainRow, BrokenRow, EditingTooRow };

TEST_F (PreferencesTest, ControlSurfacesListTheEnginesProtocolsButNotTheKeptOut)
{
	SurfacesPage p;
	std::vector<std::string> names;
	std::vector<SORREL::ControlProtocolInfo*> records;
	for (Gtk::TreeModel::Row r : p.model->children ()) {
		std::string n;
		SORREL::ControlProtocolInfo* i = nullptr;
		r.get_value (0, n);
		r.get_value (2, i);
		names.push_back (n);
		records.push_back (i);
	}
	EXPECT_EQ ((std::vector<std::string> { "Generic MIDI", "Open Sound Control (OSC)", "Surface With Editor",
					       "Plain Surface", "Broken Surface", "Second Surface With Editor" }),
		   names);
	EXPECT_EQ (test_surfaces ().listed (),
		   std::vector<SORREL::ControlProtocolInfo*> (records.begin () + ProgramRows, records.end ()));

	EXPECT_EQ ("Enable", p.cs->view ().get_column (0)->get_title ());
	EXPECT_EQ ("Control Surface Protocol", p.cs->view ().get_column (1)->get_title ());
	EXPECT_EQ ("Show Protocol Settings", p.cs->edit_button ().get_label ());
	EXPECT_FALSE (p.cs->edit_button ().get_sensitive ());
	Gtk::HBox* box = dynamic_cast<Gtk::HBox*> (p.cs->edit_button ().get_parent ());
	ASSERT_TRUE (box);
	std::vector<Gtk::Widget*> kids = box->get_children ();
	ASSERT_EQ (2u, kids.size ());
	Gtk::Label* l = dynamic_cast<Gtk::Label*> (kids[0]);
	ASSERT_TRUE (l);
	EXPECT_EQ ("Edit the settings for selected protocol (it must be ENABLED first):", l->get_text ());

	/* a protocol running before the list is built shows ticked, and
	 * building the list starts or stops nothing */
	SORREL::ControlProtocolManager::instance ().activate (*test_surfaces ().plain);
	SORREL::ControlProtocol* const running = test_surfaces ().plain->protocol;
	int const made = TestSurface::made;
	p.cs->set_state_from_config ();
	run_pending ();
	EXPECT_TRUE (p.enabled (PlainRow));
	EXPECT_FALSE (p.enabled (EditingRow));
	EXPECT_EQ (made, TestSurface::made);
	EXPECT_EQ (running, test_surfaces ().plain->protocol);
}

TEST_F (PreferencesTest, ControlSurfaceEnableStartsAndStopsTheProtocolAndTheRowFollowsTheEngineOnce)
{
	SurfacesPage p;
	SORREL::ControlProtocolInfo* const info = test_surfaces ().editing;
	int changes = 0;
	p.model->signal_row_changed ().connect (
		[&] (Gtk::TreeModel::Path const& path, Gtk::TreeModel::iterator const&) {
			changes += path.to_string () == std::to_string (EditingRow);
		});
	ASSERT_TRUE (run_until ([&] { return p.cs->view ().get_mapped (); }, 5000));
	p.select (EditingRow);
	Glib::RefPtr<Gdk::Pixbuf> off, on;
	PixelBox const view = grab_face (p.cs->view (), off);
	PixelBox const cell = p.enable_cell (EditingRow, view);

	int const made = TestSurface::made;
	changes = 0;
	p.toggle (EditingRow);
	ASSERT_TRUE (info->protocol) << "the tick starts it at once";
	EXPECT_TRUE (p.cs->edit_button ().get_sensitive ());
	run_pending ();
	/* the user's change and the engine's announcement, which is not sent back */
	EXPECT_EQ (2, changes);
	EXPECT_TRUE (p.enabled (EditingRow));
	EXPECT_EQ (made + 1, TestSurface::made);
	grab_face (p.cs->view (), on);
	EXPECT_GT (differing_pixels (off, on, cell), 0) << "the ticked cell looks ticked";
	EXPECT_GT (colours_in (on, cell), 1u);

	p.toggle (EditingRow);
	EXPECT_FALSE (info->protocol);
	EXPECT_FALSE (p.cs->edit_button ().get_sensitive ());
	run_pending ();
	EXPECT_FALSE (p.enabled (EditingRow));
	EXPECT_EQ (0, differing_pixels (off, grab_pixels (*p.cs->view ().get_toplevel ()), cell));

	/* started from a surface's own thread: the row follows once the event
	 * loop delivers it, with one change, and calls nothing */
	changes = 0;
	std::thread ([info] { SORREL::ControlProtocolManager::instance ().activate (*info); }).join ();
	SORREL::ControlProtocol* const started = info->protocol;
	ASSERT_TRUE (started);
	EXPECT_FALSE (p.enabled (EditingRow)) << "not before the event loop delivers it";
	EXPECT_TRUE (run_until ([&] { return p.enabled (EditingRow); }, 5000));
	run_pending ();
	EXPECT_TRUE (p.enabled (EditingRow));
	EXPECT_EQ (1, changes);
	EXPECT_EQ (started, info->protocol);
	EXPECT_TRUE (p.cs->edit_button ().get_sensitive ());

	/* a record that is not listed changes no row */
	changes = 0;
	SORREL::ControlProtocolManager::instance ().activate (*test_surfaces ().kept_out);
	run_pending ();
	EXPECT_EQ (0, changes);
	EXPECT_EQ (ProgramRows + 4u, p.model->children ().size ());

	/* a start that fails keeps the user's tick, with nothing to edit */
	p.select (BrokenRow);
	p.toggle (BrokenRow);
	run_pending ();
	EXPECT_TRUE (p.enabled (BrokenRow));
	EXPECT_FALSE (test_surfaces ().broken->protocol);
	EXPECT_FALSE (p.cs->edit_button ().get_sensitive ());
}

TEST_F (PreferencesTest, ControlSurfaceSettingsButtonIsSensitiveOnlyForARunningProtocolWithAnEditor)
{
	SurfacesPage p;
	SORREL::ControlProtocolManager::instance ().activate (*test_surfaces ().editing);
	SORREL::ControlProtocolManager::instance ().activate (*test_surfaces ().plain);
	run_pending ();
	struct Case {
		int row;
		bool sensitive;
		char const* why;
	} const cases[] = {
		{ -1, false, "nothing selected" },
		{ EditingRow, true, "running, with an editor" },
		{ PlainRow, false, "running, without an editor" },
		{ EditingTooRow, false, "has an editor but is stopped" },
		{ BrokenRow, false, "stopped" },
		{ EditingRow, true, "selected again" },
	};
	for (Case const& c : cases) {
		p.select (c.row);
		EXPECT_EQ (c.sensitive, p.cs->edit_button ().get_sensitive ()) << c.why;
	}

	ASSERT_TRUE (run_until ([&] { return p.cs->edit_button ().get_mapped (); }, 5000));
	Glib::RefPtr<Gdk::Pixbuf> sensitive, insensitive;
	PixelBox const button = grab_face (p.cs->edit_button (), sensitive);
	p.select (PlainRow);
	grab_face (p.cs->edit_button (), insensitive);
	EXPECT_GT (differing_pixels (sensitive, insensitive, button), 0) << "an insensitive button looks so";
}

TEST_F (PreferencesTest, ControlSurfaceSettingsWindowShowsTheProtocolsEditorOncePerProtocol)
{
	SurfacesPage p;
	std::string const title = "Control Protocol Settings";
	ASSERT_TRUE (windows_titled (title).empty ());
	ASSERT_TRUE (run_until ([&] { return p.cs->view ().get_mapped (); }, 5000));

	/* nothing selected: a double click below the rows opens nothing */
	p.select (-1);
	Gdk::Rectangle last;
	p.cs->view ().get_background_area (Gtk::TreePath (std::to_string (EditingTooRow)),
					   *p.cs->view ().get_column (1), last);
	p.double_click (last.get_x () + 5, last.get_y () + last.get_height () + 20);
	run_pending ();
	EXPECT_TRUE (windows_titled (title).empty ());

	/* a stopped protocol's row opens nothing either */
	p.select (EditingRow);
	p.double_click_row (EditingRow);
	run_pending ();
	EXPECT_TRUE (windows_titled (title).empty ());

	SORREL::ControlProtocolManager::instance ().activate (*test_surfaces ().editing);
	SORREL::ControlProtocolManager::instance ().activate (*test_surfaces ().editing_too);
	run_pending ();
	p.select (EditingRow);
	p.double_click_row (EditingRow);
	run_pending ();
	std::vector<Gtk::Window*> w = windows_titled (title);
	ASSERT_EQ (1u, w.size ());
	Gtk::Widget* gui = static_cast<Gtk::Widget*> (test_surfaces ().editing->protocol->get_gui ());
	EXPECT_EQ (w[0], gui->get_parent ());
	EXPECT_EQ (&p.win, w[0]->get_transient_for ());
	EXPECT_TRUE (dynamic_cast<SorrelWindow*> (w[0]));
	EXPECT_TRUE (run_until ([&] { return w[0]->get_mapped () && gui->get_mapped (); }, 5000));

	/* asked again, through the button too: the same window comes forward */
	w[0]->hide ();
	p.cs->edit_button ().clicked ();
	run_pending ();
	EXPECT_EQ (w, windows_titled (title));
	EXPECT_TRUE (run_until ([&] { return w[0]->get_mapped (); }, 5000)) << "presented again";
	p.double_click_row (EditingRow);
	run_pending ();
	EXPECT_EQ (1u, windows_titled (title).size ());

	/* another protocol gets a window of its own */
	p.select (EditingTooRow);
	p.cs->edit_button ().clicked ();
	run_pending ();
	std::vector<Gtk::Window*> both = windows_titled (title);
	ASSERT_EQ (2u, both.size ());
	Gtk::Widget* other = static_cast<Gtk::Widget*> (test_surfaces ().editing_too->protocol->get_gui ());
	EXPECT_NE (gui->get_parent (), other->get_parent ());
}
