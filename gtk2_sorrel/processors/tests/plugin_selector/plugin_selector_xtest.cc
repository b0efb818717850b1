/* The plug-in manager on a running program with a track playing a tone:
 * a plug-in found by name is inserted where the box was double-clicked,
 * its generic editor moves the engine's control and the render, and the
 * setting is kept by the session; the quick menu inserts favourites. */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <glibmm/timer.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/ui_configuration.h"
#include "lanes/automation_controller.h"
#include "processors/generic_plugin_ui.h"
#include "processors/plug_ui_base.h"
#include "processors/plugin_load_stats_gui.h"
#include "processors/plugin_selector.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/render_level.h"
#include "tests/wav_file.h"

using boost::shared_ptr;
using SORREL::PluginInsert;

namespace {

int const rate = 48000;
char const* const reverb = "VK Ambia Plus Stereo";

// Looks at the direct children alone and compares the whole label. A null menu gives 0, so the
// submenu of an item that has none can be passed straight in; the item itself must be non-null
// before get_submenu () is called on it.
Gtk::MenuItem*
item (Gtk::Menu* m, std::string const& label)
{
	if (!m) {
		return 0;
	}
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == label) {
			return mi;
		}
	}
	return 0;
}

/* the items of a drop-down, in order */
std::vector<std::string>
labels (SorrelWidgets::SorrelDropdown& d)
{
	// Items whose child is not a Gtk::Label, such as separators, are left out. The strings are
	// copies, so a caller can go on looping over them while it changes the drop-down.
	std::vector<std::string> v;
	for (Gtk::Widget* w : d.menu ().get_children ()) {
		Gtk::MenuItem* const mi = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* const l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
		if (l) {
			v.push_back (l->get_text ());
		}
	}
	return v;
}

/* activates the drop-down's item of that label, as a user's choice */
bool
choose (SorrelWidgets::SorrelDropdown& d, std::string const& label)
{
	for (Gtk::Widget* w : d.menu ().get_children ()) {
		Gtk::MenuItem* const mi = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* const l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
		if (l && l->get_text () == label) {
			// Returns right after the activation: with two items of the same label the first one
			// is chosen, and the menu is not walked any further once its handlers have run.
			mi->activate ();
			return true;
		}
	}
	return false;
}

} // namespace

// The terms are split at spaces and looked for as substrings in any order: "ESS DYN" matches
// "DYNAMIC DE-ESSER", since ESS occurs in ESSER and DYN in DYNAMIC, but not "DE-ESSER", which
// lacks DYN. An empty search matches, and extra spaces add no term.
TEST (PluginSearch, EveryTermMustOccurInOneField)
{
	struct {
		char const* text;
		char const* search;
		bool match;
	} const cases[] = {
		{ "DYNAMIC DE-ESSER", "ESS DYN", true }, { "DE-ESSER", "ESS DYN", false }, { "DE-ESSER", "", true },
		{ "DE-ESSER", "  ESS  ", true },         { "REVERB", "REVERB X", false },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.match, PluginSelector::match_search_strings (c.text, c.search))
			<< c.text << " / " << c.search;
	}
	SORREL::PluginInfo p;
	p.type = SORREL::PluginInfo::LADSPA;
	p.creator = "Steve Harris <steve@plugin.org.uk>";
	// The text is cut just before the "<", so the space in front of it stays. A LADSPA creator
	// without a bracket, like the "X" below, becomes "Unknown", while an LV2 creator passes
	// through unchanged.
	EXPECT_EQ ("Steve Harris ", PluginSelector::creator_text (p)) << "a LADSPA maker's address is left out";
	p.creator = "X";
	EXPECT_EQ ("Unknown", PluginSelector::creator_text (p));
	p.type = SORREL::PluginInfo::LV2;
	p.creator = "Calf Studio Gear <x@y>";
	EXPECT_EQ ("Calf Studio Gear <x@y>", PluginSelector::creator_text (p));
}

// The program, the session and its track are set up once and shared by the tests of this suite.
// SetUp () clears the inserts before each test, but the plug-in manager is a single instance whose
// marks and tags carry over, so a test that changes them puts them back itself.
class PluginSelectorTest : public MixerFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-plugin-selector-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_session ());
		SORREL::Session* s = ui->session ();
		// One period of the 1000 Hz tone is 48 frames at this rate, with a peak of 0.25 and so an
		// RMS level near 0.177. The channel argument is ignored, which makes the channels equal. A
		// steady level lets two renders be compared by their RMS.
		write_wav (home + "/tone.wav", rate, 2,
			   [] (int i, int) { return 0.25 * sin (2.0 * M_PI * 1000.0 * i / rate); });
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto tl = s->routes ().new_audio_track (2, 2, nullptr, 1, "Tone");
		// Guards the front () calls below, which need a non-empty list.
		ASSERT_EQ (tl.size (), 1u);
		tl.front ()->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "tone"), 0);
		// The tests look the reverb up in the manager's lists and in the dialog, so the plug-ins
		// are scanned before the first test runs.
		SORREL::PluginManager::instance ().refresh ();
		run_pending ();
	}

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 900);
		ASSERT_NO_FATAL_FAILURE (show_mixer (1));
		ui->main_window_ref ().present ();
		shared_ptr<SORREL::Route> r = route ();
		ASSERT_TRUE (r);
		SORREL::ProcessorList pl;
		// The inserts are gathered in a list of their own and removed in one call, so the route's
		// processors are not changed while they are walked. Channel strip stages stay, being part
		// of the strip and not something a test added.
		for (auto const& p : r->processors ()) {
			if (boost::dynamic_pointer_cast<PluginInsert> (p) &&
			    !boost::dynamic_pointer_cast<PluginInsert> (p)->is_channelstrip ()) {
				pl.push_back (p);
			}
		}
		ASSERT_EQ (0, r->remove_processors (pl));
		run_pending ();
	}

	/* the one track */
	shared_ptr<SORREL::Route> route () const
	{
		// Routes that are not tracks are passed over; without a track the result is an empty
		// pointer. The session is asked on each call, so the answer is still right after
		// reload_session ().
		for (auto const& r : *ui->session ()->routes ().get_routes ()) {
			if (boost::dynamic_pointer_cast<SORREL::Track> (r)) {
				return r;
			}
		}
		return shared_ptr<SORREL::Route> ();
	}
	// Found anew through the track's name on each call, because a reload replaces the session and
	// its routes. It needs the track to exist: the pointer from route () is used unchecked.
	ProcessorBox& box () const { return strip (route ()->name ())->processors_box (); }

	/* the plug-in inserts the user put on the track */
	std::vector<shared_ptr<PluginInsert>> inserts () const
	{
		// Keeps the order of the route's processors, which is what lets a test compare the names
		// with the order of adding.
		std::vector<shared_ptr<PluginInsert>> v;
		for (auto const& p : route ()->processors ()) {
			shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->is_channelstrip ()) {
				v.push_back (pi);
			}
		}
		return v;
	}
};

TEST_F (PluginSelectorTest, FoundByNameInsertedEditedAndKept)
{
	/* the generic editor is opened below by hand: adding opens none */
	struct NoEditorOnAdding {
		// The member initialiser runs before the constructor's body, so the user's setting is read
		// before it is overwritten. The destructor puts it back even when a failed ASSERT leaves
		// the test early.
		bool const was = UIConfiguration::instance ().get_open_gui_after_adding_plugin ();
		NoEditorOnAdding () { UIConfiguration::instance ().set_open_gui_after_adding_plugin (false); }
		~NoEditorOnAdding () { UIConfiguration::instance ().set_open_gui_after_adding_plugin (was); }
	} const no_editor_on_adding;
	PluginSelector* sel = m->plugin_selector ();
	ASSERT_TRUE (sel);
	/* a fresh dialog: effects only, by name and tags, every format and creator */
	EXPECT_TRUE (sel->filter_button (0).get_active ());
	EXPECT_TRUE (sel->search_name_button ().get_active ());
	EXPECT_TRUE (sel->search_tags_button ().get_active ());
	EXPECT_TRUE (sel->search_ignore_filters_button ().get_active ());
	EXPECT_EQ ("Show All Formats", sel->format_dropdown ().get_text ());
	EXPECT_EQ ("Show All Creators", sel->creator_dropdown ().get_text ());
	std::vector<std::string> found;
	bool drove = false;
	/* the manager runs modally: the user's part happens inside its run */
	Glib::signal_timeout ().connect_once (
		[&] () {
			// Tells a run in which this part never happened from one that simply found nothing.
			// The results are only recorded here and are checked after the modal run has returned.
			drove = true;
			sel->search_entry ().set_text ("ambia stereo");
			// The two search words are not neighbours in "VK Ambia Plus Stereo", so a match shows
			// that they are looked for separately.
			for (auto const& p : sel->shown_plugins ()) {
				found.push_back (p->name);
			}
			Gtk::TreeModel::Children rows = sel->plugin_display ().get_model ()->children ();
			for (Gtk::TreeModel::iterator i = rows.begin (); i != rows.end (); ++i) {
				std::shared_ptr<SORREL::PluginInfo> pi = (*i)[sel->plugin_columns.plugin];
				if (pi->name == reverb) {
					sel->plugin_display ().get_selection ()->select (i);
				}
			}
			// Adding puts the selected row on the dialog's list; the APPLY response then ends the
			// modal run and has that list inserted.
			sel->add_plugin_button ().clicked ();
			sel->response (Gtk::RESPONSE_APPLY);
		},
		200);
	/* a double click below the rows opens the manager for this box */
	GdkEventButton ev = {};
	ev.type = GDK_2BUTTON_PRESS;
	ev.button = 1;
	// Far below the last row, so that the press falls on the empty part of the box.
	ev.y = 10000;
	box ().display ().child_button_pressed (&ev, nullptr);
	ASSERT_TRUE (drove);
	EXPECT_EQ (std::vector<std::string> (1, reverb), found) << "both words, in the name alone";
	EXPECT_FALSE (sel->get_visible ());

	ASSERT_EQ (1u, inserts ().size ());
	shared_ptr<PluginInsert> pi = inserts ().front ();
	EXPECT_EQ (reverb, pi->name ());
	// The box's entries follow the route through the main loop, so they are waited for, whereas
	// the insert itself was checked at once.
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () >= 1; }));

	/* the generic editor's slider moves the engine's control and the sound */
	uint32_t port = 0;
	// Stops at port_count () if no port has that name. The index is kept because the slider, and
	// the control of the reloaded insert, are looked up by it too.
	while (port < pi->plugin ()->port_count () && pi->plugin ()->port_info (port).name != "Dry/Wet") {
		++port;
	}
	shared_ptr<SORREL::AutomationControl> c = pi->control (port);
	ASSERT_TRUE (c);
	// The baseline is rendered with the control at 0, before the editor exists, so the later
	// difference comes from the slider alone.
	c->set_value (0.0, Kiln::Controllable::NoGroup);
	double const dry = render_rms (*ui->session ());
	box ().generic_edit_processor (pi);
	PluginUIWindow* w = 0;
	ASSERT_TRUE (run_until ([&] {
		// The window is made and mapped while the main loop runs. w is assigned inside the
		// condition, so once the ASSERT has passed it is non-null and of the expected type.
		w = dynamic_cast<PluginUIWindow*> (box ().get_processor_ui (pi));
		return w && w->get_mapped ();
	}));
	AutomationController* slider = w->generic_editor ()->slider (port);
	ASSERT_TRUE (slider);
	// The slider's adjustment holds interface units and the control internal ones, so each
	// comparison converts first.
	EXPECT_DOUBLE_EQ (0.0, c->interface_to_internal (slider->get_adjustment ()->get_value (), true));
	slider->get_adjustment ()->set_value (c->internal_to_interface (1.0, true));
	// Checked without running the main loop: moving the slider must reach the control at once. The
	// opposite direction, further down, is allowed to take some time.
	EXPECT_DOUBLE_EQ (1.0, c->get_value ());
	double const wet = render_rms (*ui->session ());
	// The level may rise or fall, but by more than one percent of the dry level: a dry RMS of 0.2
	// asks for a change above 0.002.
	EXPECT_GT (std::fabs (wet - dry), 0.01 * dry) << "dry " << dry << " wet " << wet;
	/* and the control moves the slider */
	c->set_value (0.5, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] {
		return std::fabs (c->interface_to_internal (slider->get_adjustment ()->get_value (), true) - 0.5) <
		       1e-6;
	}));

	// The control stands at 0.5 here, and that is the value expected after the reload. The save
	// must come first, and from then on the insert is fetched again, since pi, c and the editor
	// belong to the session that was closed.
	ASSERT_EQ (0, ui->save_state_canfail ());
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	ASSERT_NO_FATAL_FAILURE (show_mixer (1));
	ASSERT_EQ (1u, inserts ().size ());
	EXPECT_EQ (reverb, inserts ().front ()->name ());
	EXPECT_NEAR (0.5, inserts ().front ()->control (port)->get_value (), 1e-6);
}

TEST_F (PluginSelectorTest, QuickMenuInsertsAFavourite)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : pm.lv2_plugin_info ()) {
		if (p->name == reverb) {
			info = p;
		}
	}
	ASSERT_TRUE (info);
	PluginSelector* sel = m->plugin_selector ();
	pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Favorite);
	// The new mark reaches the menu through the main loop, so the favourite is waited for. Its
	// item is fetched only afterwards, as a rebuilt menu has new items.
	ASSERT_TRUE (run_until ([&] {
		Gtk::MenuItem* favs = item (sel->plugin_menu (), "Favorites");
		return favs && item (favs->get_submenu (), std::string (reverb) + " (LV2)");
	}));
	Gtk::MenuItem* fav =
		item (item (sel->plugin_menu (), "Favorites")->get_submenu (), std::string (reverb) + " (LV2)");
	EXPECT_TRUE (item (sel->plugin_menu (), "By Creator"));
	EXPECT_TRUE (item (sel->plugin_menu (), "By Tags"));
	box ().set_insert_position (0);
	// Makes this box the receiver of the next plug-in chosen in the menu, which then goes to the
	// position set above.
	ASSERT_TRUE (box ().choose_plugin ());
	fav->activate ();
	ASSERT_EQ (1u, inserts ().size ());
	EXPECT_EQ (reverb, inserts ().front ()->name ());
	/* the receiver is used once */
	fav = item (item (sel->plugin_menu (), "Favorites")->get_submenu (), std::string (reverb) + " (LV2)");
	// No choose_plugin () came before this activation, so it has no receiver and the count stays
	// at 1.
	fav->activate ();
	EXPECT_EQ (1u, inserts ().size ());
	// The mark is taken off again because the manager is shared with the other tests.
	pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Normal);

	/* tags set anywhere reach the menu: it follows the manager */
	pm.set_tags (info->type, info->unique_id, "quickmenu_probe");
	// Fetched right after set_tags () with no main loop run between, so plugin_menu () itself has
	// to hand out a menu that knows the new tag.
	Gtk::MenuItem* by_tags = item (sel->plugin_menu (), "By Tags");
	ASSERT_TRUE (by_tags);
	Gtk::MenuItem* tag = item (by_tags->get_submenu (), "quickmenu_probe");
	ASSERT_TRUE (tag);
	EXPECT_TRUE (item (tag->get_submenu (), std::string (reverb) + " (LV2)"));
	pm.reset_tags (info);
	by_tags = item (sel->plugin_menu (), "By Tags");
	// The probe was the only plug-in given this tag, so resetting it must take the whole submenu
	// away.
	EXPECT_FALSE (item (by_tags->get_submenu (), "quickmenu_probe"));
}

TEST_F (PluginSelectorTest, MarksAndTagsAreEditedFilteredAndKept)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	PluginSelector* sel = m->plugin_selector ();
	std::shared_ptr<SORREL::PluginInfo> info;
	bool drove = false;
	std::vector<std::string> tags;
	std::string tags_cell;
	// Each flag starts at the value that fails its check below, so a step that is skipped cannot
	// pass unnoticed.
	bool listed_while_hidden = true, listed_in_hidden_filter = false;
	bool filters_free_while_ignored = true, filters_free_after = false;
	std::vector<std::string> formats;
	Glib::signal_timeout ().connect_once (
		[&] () {
			drove = true;
			sel->search_entry ().set_text ("ambia stereo");
			// The search leaves the reverb as its one row. If the list is empty the dialog is
			// closed straight away; info then stays null and the ASSERT after the run reports it,
			// instead of the test hanging in the modal run.
			Gtk::TreeModel::iterator i = sel->plugin_display ().get_model ()->children ().begin ();
			if (!i) {
				sel->response (Gtk::RESPONSE_CLOSE);
				return;
			}
			info = (*i)[sel->plugin_columns.plugin];
			sel->plugin_display ().get_selection ()->select (i);
			/* every change of the entry is stored at once */
			sel->tag_entry ().set_text ("Space verb");
			// The text "Space verb" is split at the space and kept in lower case, giving the two
			// tags "space" and "verb".
			tags = pm.get_tags (info);
			tags_cell = (*i)[sel->plugin_columns.tags];
			/* the Fav cell, as a click on it toggles it */
			Gtk::CellRendererToggle* fav = dynamic_cast<Gtk::CellRendererToggle*> (
				sel->plugin_display ().get_column_cell_renderer (0));
			// The string is the tree path of the row: "0" is the first one, which is the row
			// selected above.
			g_signal_emit_by_name (fav->gobj (), "toggled", "0");
			/* a search that ignores the filters leaves them out of reach */
			filters_free_while_ignored =
				sel->filter_button (0).is_sensitive () || sel->format_dropdown ().is_sensitive ();
			// Turns the option off. This has to come before the steps below, because the kind and
			// format filters would not act on a search that ignores them.
			sel->search_ignore_filters_button ().signal_clicked (); /* EMIT SIGNAL */
			filters_free_after =
				sel->filter_button (0).is_sensitive () && sel->format_dropdown ().is_sensitive ();
			/* hidden: out of the list unless the list shows hidden ones */
			sel->filter_button (5).set_active (false);
			sel->filter_button (0).set_active (true);
			pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Hidden);
			// The status was set on the manager and not through the dialog, so the list is
			// refilled before it is read.
			sel->refill ();
			auto const shown = sel->shown_plugins ();
			listed_while_hidden = std::find (shown.begin (), shown.end (), info) != shown.end ();
			sel->filter_button (4).set_active (true);
			auto const hidden = sel->shown_plugins ();
			listed_in_hidden_filter = std::find (hidden.begin (), hidden.end (), info) != hidden.end ();
			pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Favorite);
			sel->filter_button (5).set_active (true);
			/* every format is offered; one with no plug-ins here shows none */
			for (std::string const& f : labels (sel->format_dropdown ())) {
				// The loop runs over copied labels, so choosing an item cannot disturb it. Reading
				// the text back after the choice also shows that the drop-down displays what was
				// chosen: the LV2 round records "LV2:listed", the VST round "VST:-".
				choose (sel->format_dropdown (), f);
				auto const v = sel->shown_plugins ();
				formats.push_back (
					sel->format_dropdown ().get_text () + ":" +
					(std::find (v.begin (), v.end (), info) != v.end () ? "listed" : "-"));
			}
			// The loop ends on LADSPA, which would keep the reverb out of the list.
			choose (sel->format_dropdown (), "Show All Formats");
			sel->response (Gtk::RESPONSE_CLOSE);
		},
		200);
	sel->show_manager ();
	ASSERT_TRUE (drove);
	ASSERT_TRUE (info);
	EXPECT_EQ ((std::vector<std::string> { "space", "verb" }), tags);
	EXPECT_EQ ("space verb", tags_cell) << "the row shows what the manager keeps";
	EXPECT_FALSE (filters_free_while_ignored);
	EXPECT_TRUE (filters_free_after);
	EXPECT_FALSE (listed_while_hidden);
	EXPECT_TRUE (listed_in_hidden_filter);
	EXPECT_EQ ((std::vector<std::string> { "Show All Formats:listed", "VST:-", "AudioUnit:-", "LV2:listed", "Lua:-",
					       "LADSPA:-" }),
		   formats);

	/* stored when the dialog closed, and read back */
	pm.load_user_files ();
	// The marks were read from the user files again just above, so these checks cover what was
	// written at the close and not merely what the manager still held in memory.
	EXPECT_EQ (SORREL::PluginManager::Favorite, pm.get_status (info));
	EXPECT_EQ ((std::vector<std::string> { "space", "verb" }), pm.get_tags (info));
	/* the quick menu, rebuilt at the close, lists it under its tags */
	Gtk::MenuItem* by_tags = item (sel->plugin_menu (), "By Tags");
	ASSERT_TRUE (by_tags);
	Gtk::MenuItem* space = item (by_tags->get_submenu (), "space");
	ASSERT_TRUE (space);
	EXPECT_TRUE (item (space->get_submenu (), std::string (reverb) + " (LV2)"));

	pm.set_status (info->type, info->unique_id, SORREL::PluginManager::Normal);
	pm.set_tags (info->type, info->unique_id, "");
	// Resetting the marks in memory is not enough: the files still hold the favourite and the
	// tags, and the next load_user_files () would bring them back.
	pm.save_statuses ();
	pm.save_tags ();
}

/* The added list holds what "Insert Plugin(s)" inserts, in order and
 * repeated as often as added; a double click takes a row out, and the
 * button is offered only while the list holds a row. Without a session
 * nothing loads: one message per row, then the dialog again. */
TEST_F (PluginSelectorTest, TheAddedListIsWhatIsInsertedAndAFailedLoadAsksAgain)
{
	struct NoEditorOnAdding {
		bool const was = UIConfiguration::instance ().get_open_gui_after_adding_plugin ();
		NoEditorOnAdding () { UIConfiguration::instance ().set_open_gui_after_adding_plugin (false); }
		~NoEditorOnAdding () { UIConfiguration::instance ().set_open_gui_after_adding_plugin (was); }
	} const no_editor_on_adding;
	/* the reverb's row selected, as a user's click selects it */
	auto select_reverb = [] (PluginSelector& sel) {
		// Works on the dialog it is given, since the test drives two of them. A false result means
		// that the row is not there, which the repeating timer below takes as a reason to try
		// again.
		sel.search_entry ().set_text ("ambia stereo");
		Gtk::TreeModel::Children rows = sel.plugin_display ().get_model ()->children ();
		for (Gtk::TreeModel::iterator i = rows.begin (); i != rows.end (); ++i) {
			std::shared_ptr<SORREL::PluginInfo> pi = (*i)[sel.plugin_columns.plugin];
			if (pi->name == reverb) {
				sel.plugin_display ().get_selection ()->select (i);
				return true;
			}
		}
		return false;
	};
	auto apply_sensitive = [] (PluginSelector& sel) {
		// A dialog without such a button counts as not sensitive.
		Gtk::Widget* b = sel.get_widget_for_response (Gtk::RESPONSE_APPLY);
		return b && b->is_sensitive ();
	};

	PluginSelector* sel = m->plugin_selector ();
	std::vector<bool> sensitive;
	size_t rows_after_double_click = 0;
	bool drove = false;
	Glib::signal_timeout ().connect_once (
		[&] () {
			drove = select_reverb (*sel);
			// Taken twice: now with the added list empty, and again after three additions. The
			// expected pair is therefore false, true.
			sensitive.push_back (apply_sensitive (*sel));
			for (int i = 0; i < 3; ++i) {
				sel->add_plugin_button ().clicked ();
			}
			sensitive.push_back (apply_sensitive (*sel));
			Gtk::TreeView& added = sel->added_display ();
			// The press below lands under the rows and hits none of them, so the row to take out
			// is the one selected here. Three additions less this one leave two.
			added.get_selection ()->select (added.get_model ()->children ().begin ());
			GdkEventButton ev = {};
			ev.type = GDK_2BUTTON_PRESS;
			ev.button = 1;
			// A GtkTreeView handles button presses only from its bin window, so the made-up event
			// has to name it. The event lives on the stack and is not freed, so no reference is
			// taken.
			ev.window = added.get_bin_window ()->gobj ();
			ev.y = 10000;
			gtk_widget_event (GTK_WIDGET (added.gobj ()), (GdkEvent*) &ev);
			rows_after_double_click = added.get_model ()->children ().size ();
			sel->response (Gtk::RESPONSE_APPLY);
		},
		200);
	// Stands in for the double click on the box: it names the receiver before the manager is run
	// directly.
	sel->set_interested_object (box ());
	EXPECT_EQ (Gtk::RESPONSE_APPLY, sel->show_manager ());
	ASSERT_TRUE (drove);
	EXPECT_EQ ((std::vector<bool> { false, true }), sensitive);
	EXPECT_EQ (2u, rows_after_double_click);
	std::vector<std::string> names;
	for (auto const& pi : inserts ()) {
		names.push_back (pi->name ());
	}
	EXPECT_EQ ((std::vector<std::string> { reverb, reverb }), names);
	EXPECT_TRUE (sel->added_display ().get_model ()->children ().empty ()) << "emptied at the end of the run";

	/* no session: nothing loads */
	PluginSelector lone (SORREL::PluginManager::instance ());
	// Stage 0 waits for the dialog and adds two rows, stage 1 waits until both messages have been
	// seen and the dialog is back, and stage 2 is done. passes counts the times the dialog was
	// found ready, so 2 proves that it came back.
	int stage = 0, passes = 0;
	std::vector<std::string> messages;
	sigc::connection driver = Glib::signal_timeout ().connect (
		[&] () {
			// The returned list belongs to the caller but its windows do not, so only the list is
			// freed. The windows have to be searched because the message dialogs are made inside
			// the selector and the test has no pointer to them.
			GList* tops = gtk_window_list_toplevels ();
			for (GList* l = tops; l; l = l->next) {
				if (GTK_IS_MESSAGE_DIALOG (l->data) && gtk_widget_get_mapped (GTK_WIDGET (l->data))) {
					gchar* text = nullptr;
					// g_object_get () hands out a copy of the text, which is freed after it has
					// been stored.
					g_object_get (l->data, "text", &text, NULL);
					messages.push_back (text ? text : "");
					g_free (text);
					// Answers the message so that its own modal run ends; otherwise the selector
					// would never go on to the next row.
					gtk_dialog_response (GTK_DIALOG (l->data), GTK_RESPONSE_OK);
				}
			}
			g_list_free (tops);
			// The dialog is not on the screen yet, or is away while the messages are up. Returning
			// true keeps the timer for another look 50 ms later.
			if (!lone.get_mapped ()) {
				return true;
			}
			if (stage == 0 && select_reverb (lone)) {
				++passes;
				lone.add_plugin_button ().clicked ();
				lone.add_plugin_button ().clicked ();
				stage = 1;
				lone.response (Gtk::RESPONSE_APPLY);
			} else if (stage == 1 && messages.size () == 2) {
				++passes;
				stage = 2;
				lone.response (Gtk::RESPONSE_CLOSE);
			}
			return true;
		},
		50);
	EXPECT_EQ (Gtk::RESPONSE_CLOSE, lone.show_manager ());
	// The callback returns true each time and refers to locals of this test, so it must be
	// disconnected before they go out of scope.
	driver.disconnect ();
	EXPECT_EQ (2, passes) << "shown again after the failed loads";
	std::string const failed = std::string ("The plugin \"") + reverb +
				   "\" could not be loaded\n\nSee the Log window for more details (maybe)";
	EXPECT_EQ ((std::vector<std::string> { failed, failed }), messages);
}

/* The search options are LED buttons that a click flips; the creator
 * drop-down offers every creator and filters by the raw text; the strip's
 * own stages are never listed and "effects only" lists only effects. */
TEST_F (PluginSelectorTest, OptionsAreLedTogglesAndTheDropDownsAndKindsFilter)
{
	PluginSelector* sel = m->plugin_selector ();
	ASSERT_TRUE (sel->plugin_menu ()) << "the creators come with the quick menu";
	bool drove = false;
	int led_pixels = 0, locked_pixels = 0;
	// by_creator, all_shown_strip and effects_not_effect gather the names that break a rule, so
	// each is expected to stay empty.
	std::vector<std::string> by_name, by_nothing, by_creator, creators, all_shown_strip, effects_not_effect;
	std::string creator_text;
	Glib::signal_timeout ().connect_once (
		[&] () {
			drove = true;
			SorrelWidgets::SorrelButton& name = sel->search_name_button ();
			/* on a busy machine the window may be shown but not yet on the screen */
			for (gint64 const end = g_get_monotonic_time () + 20 * G_USEC_PER_SEC;
			     !(name.get_window () && name.get_window ()->is_viewable ()) &&
			     g_get_monotonic_time () < end;) {
				// This runs inside a timer callback, which holds up the main loop, so the events
				// that bring the window up have to be handled here. The 10 ms sleep avoids a busy
				// loop, and after 20 seconds the wait is given up.
				while (Gtk::Main::events_pending ()) {
					Gtk::Main::iteration (false);
				}
				Glib::usleep (10000);
			}
			Glib::RefPtr<Gdk::Pixbuf> on;
			// The area is kept so that the later picture of the same button is compared over the
			// same pixels.
			PixelBox const area = grab_face (name, on);
			Glib::RefPtr<Gdk::Pixbuf> format_free, format_locked;
			/* a search that ignores the filters locks the drop-downs */
			if (!sel->search_ignore_filters_button ().get_active ()) {
				// Clicked only when the option is off, as a click on a button that is already on
				// would turn it off.
				sel->search_ignore_filters_button ().signal_clicked (); /* EMIT SIGNAL */
			}
			// With an empty search there is nothing to ignore the filters for, so the drop-down is
			// free. The text set next locks it, and the two pictures are compared.
			sel->search_entry ().set_text ("");
			PixelBox const format_area = grab_face (sel->format_dropdown (), format_free);
			sel->search_entry ().set_text ("ambia stereo");
			grab_face (sel->format_dropdown (), format_locked);
			locked_pixels = differing_pixels (format_free, format_locked, format_area);
			// Turns off both searched fields, name and tags. The same text that finds the reverb
			// must then find nothing, until the second pair of clicks turns them on again.
			name.signal_clicked ();                       /* EMIT SIGNAL */
			sel->search_tags_button ().signal_clicked (); /* EMIT SIGNAL */
			Glib::RefPtr<Gdk::Pixbuf> off;
			grab_face (name, off);
			led_pixels = differing_pixels (on, off, area);
			for (auto const& p : sel->shown_plugins ()) {
				by_nothing.push_back (p->name);
			}
			name.signal_clicked ();                       /* EMIT SIGNAL */
			sel->search_tags_button ().signal_clicked (); /* EMIT SIGNAL */
			for (auto const& p : sel->shown_plugins ()) {
				by_name.push_back (p->name);
			}
			// Emptied so that the filters count again: the option to ignore them is still on and
			// would make the steps below meaningless.
			sel->search_entry ().set_text ("");

			sel->filter_button (5).set_active (true);
			for (auto const& p : sel->shown_plugins ()) {
				if (p->is_excluded ()) {
					all_shown_strip.push_back (p->name);
				}
			}
			creators = labels (sel->creator_dropdown ());
			// The creator is taken raw from the manager, not through creator_text (), because the
			// drop-down offers and compares the raw text.
			for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
				if (p->name == reverb) {
					creator_text = p->creator;
				}
			}
			choose (sel->creator_dropdown (), creator_text);
			for (auto const& p : sel->shown_plugins ()) {
				if (p->creator != creator_text) {
					by_creator.push_back (p->name);
				}
			}
			choose (sel->creator_dropdown (), "Show All Creators");

			sel->filter_button (0).set_active (true);
			for (auto const& p : sel->shown_plugins ()) {
				if (!p->is_effect ()) {
					effects_not_effect.push_back (p->name);
				}
			}
			sel->response (Gtk::RESPONSE_CLOSE);
		},
		200);
	sel->show_manager ();
	ASSERT_TRUE (drove);
	for (SorrelWidgets::SorrelButton* b :
	     { &sel->search_name_button (), &sel->search_tags_button (), &sel->search_ignore_filters_button () }) {
		EXPECT_EQ (SorrelWidgets::SorrelButton::led_default_elements, b->elements ()) << b->get_text ();
		EXPECT_EQ ("pluginlist filter button", b->get_name ());
	}
	EXPECT_TRUE (sel->search_name_button ().get_active () && sel->search_tags_button ().get_active ())
		<< "flipped back by the second clicks";
	EXPECT_GT (led_pixels, 4) << "the LED shows the option off";
	EXPECT_GT (locked_pixels, 20) << "a drop-down the search takes out of reach looks so";
	EXPECT_TRUE (by_nothing.empty ()) << "with neither field searched nothing matches";
	EXPECT_EQ (std::vector<std::string> (1, reverb), by_name);

	// The streamed part is evaluated only when the check fails, so front () is not called on an
	// empty vector.
	EXPECT_TRUE (all_shown_strip.empty ()) << all_shown_strip.front ();
	auto const& ladspa = SORREL::PluginManager::instance ().ladspa_plugin_info ();
	// Keeps the check above from passing for the wrong reason: an empty result means something
	// only if there are excluded plug-ins that could have been listed.
	EXPECT_TRUE (std::any_of (ladspa.begin (), ladspa.end (), [] (auto const& p) { return p->is_excluded (); }))
		<< "the strip's stages are scanned, only not listed";
	ASSERT_FALSE (creator_text.empty ());
	EXPECT_EQ ("Show All Creators", creators.front ());
	EXPECT_NE (creators.end (), std::find (creators.begin (), creators.end (), creator_text));
	EXPECT_TRUE (by_creator.empty ()) << by_creator.front ();
	EXPECT_EQ ("Show All Creators", sel->creator_dropdown ().get_text ());
	EXPECT_TRUE (effects_not_effect.empty ()) << effects_not_effect.front ();
	// Pango measures in units of 1/1024 pixel: 160 pixels at a scale of 1 are 163840, at 1.5 they
	// are 245760.
	EXPECT_EQ ((int) (160.f * PANGO_SCALE * UIConfiguration::instance ().get_ui_scale ()),
		   sel->creator_dropdown ().layout_ellipsize_width ());
}

TEST_F (PluginSelectorTest, LoadStatisticsCountTheRenderedCycles)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : pm.lv2_plugin_info ()) {
		if (p->name == reverb) {
			info = p;
		}
	}
	ASSERT_TRUE (info);
	shared_ptr<PluginInsert> pi (new PluginInsert (*ui->session (), info->name,
						       PluginInsert::factory_for (*info, (double) rate),
						       route ()->n_channels ()));
	ASSERT_EQ (0, route ()->add_processor (pi));
	uint64_t mn, mx;
	double avg, dev;
	// Drops what was gathered since the insert was added, so the figures come from the cycles
	// after this point.
	pi->clear_stats ();
	render_rms (*ui->session ());
	// The four variables have no value until get_stats () fills them, so the test stops here if it
	// reports no data.
	ASSERT_TRUE (pi->get_stats (mn, mx, avg, dev));
	EXPECT_LE ((double) mn, avg);
	EXPECT_LE (avg, (double) mx);
	EXPECT_GE (dev, 0.0);

	/* the editor's CPU Profile shows them */
	box ().generic_edit_processor (pi);
	PluginUIWindow* w = 0;
	ASSERT_TRUE (run_until ([&] {
		w = dynamic_cast<PluginUIWindow*> (box ().get_processor_ui (pi));
		return w && w->get_mapped ();
	}));
	// The statistics are built when the expander is first opened: there are none before, and they
	// must exist directly after.
	EXPECT_FALSE (w->editor ()->stats_gui ());
	w->editor ()->cpuload_expander.set_expanded (true);
	ASSERT_TRUE (w->editor ()->stats_gui ());
	EXPECT_GE (w->editor ()->stats_gui ()->avg_load_key (), 0.0);
	/* the extremes to 0.01 ms, the mean to 0.001 ms */
	struct {
		Gtk::Label* label;
		size_t decimals;
	} const shown[] = { { &w->editor ()->stats_gui ()->min_label (), 2 },
			    { &w->editor ()->stats_gui ()->avg_label (), 3 } };
	for (auto const& k : shown) {
		std::string const t = k.label->get_text ();
		size_t const unit = t.find (" [ms]");
		ASSERT_NE (std::string::npos, unit) << t;
		size_t const dot = t.find ('.');
		// For "0.52 [ms]" the unit starts at 4 and the dot is at 1, so 4 - 1 - 1 = 2 decimals. A
		// whole number has no dot and passes too.
		EXPECT_TRUE (dot == std::string::npos || unit - dot - 1 <= k.decimals) << t;
	}
	/* the bar shows the gathered range: it differs from the no-data bar;
	 * the expander's child reaches the screen some time after it opens */
	Gtk::Widget& bar_area = w->editor ()->stats_gui ()->bar_area ();
	ASSERT_TRUE (run_until ([&] {
		Gtk::Widget& top = *bar_area.get_toplevel ();
		int x = 0, y = 0, tw = 0, th = 0;
		// A GTK widget that has not been given its size yet reports 1 by 1, hence the limit of 2.
		// The windows are tested for null before they are used.
		if (!bar_area.get_mapped () || !bar_area.get_window () || !bar_area.get_window ()->is_viewable () ||
		    bar_area.get_allocation ().get_width () < 2 || bar_area.get_allocation ().get_height () < 2 ||
		    !top.get_window () || !bar_area.translate_coordinates (top, 0, 0, x, y)) {
			return false;
		}
		/* and the window has grown to hold it */
		top.get_window ()->get_size (tw, th);
		// Both far edges of the bar must lie inside the window, or the picture taken next would
		// miss part of it.
		return x + bar_area.get_allocation ().get_width () <= tw &&
		       y + bar_area.get_allocation ().get_height () <= th;
	}));
	Glib::RefPtr<Gdk::Pixbuf> with, without;
	PixelBox const bar = grab_face (w->editor ()->stats_gui ()->bar_area (), with);
	// Stopping the updates brings the bar back to its no-data look. The picture with data
	// therefore has to be taken first, and updating is started again afterwards.
	w->editor ()->stats_gui ()->stop_updating ();
	grab_face (w->editor ()->stats_gui ()->bar_area (), without);
	EXPECT_GT (differing_pixels (with, without, bar), 200);
	w->editor ()->stats_gui ()->start_updating ();
	w->editor ()->cpuload_expander.set_expanded (false);
	// Folding the expander stops the updates, and the sort key is then the marker -1, below the 0
	// or more of a plug-in with figures.
	EXPECT_EQ (-1.0, w->editor ()->stats_gui ()->avg_load_key ());
	route ()->remove_processor (pi, 0, true);
	run_pending ();
}

// The budget is the length of one cycle in ms: 512 frames at 48000 Hz last 10.67 ms, shown as
// "10.7" at tick 8, and 64 frames last 1.33 ms. The ticks are evenly spaced while their values
// grow faster and faster, from 0.52 to 1.17 at the start and from 8.06 to 10.7 at the end, so
// small loads get more room.
TEST (PluginLoadScale, TicksAndPositionsFollowTheCycleBudget)
{
	struct {
		double block;
		double width;
		char const* ticks[8];
		int xs[8];
	} const cases[] = {
		{ 512,
		  360,
		  { "0.52", "1.17", "2", "3.03", "4.34", "5.98", "8.06", "10.7" },
		  { 42, 82, 122, 162, 202, 242, 282, 322 } },
		{ 64, 360, { 0, 0, 0, 0, 0, 0, 0, "1.33" }, { 42, 82, 122, 162, 202, 242, 282, 322 } },
	};
	for (auto const& c : cases) {
		PluginLoadStatsGui::Scale const s (1000.0 * c.block / 48000.0, c.width);
		for (int i = 1; i <= 8; ++i) {
			// A null entry means that the text of this tick is not checked; its position still is.
			if (c.ticks[i - 1]) {
				EXPECT_EQ (c.ticks[i - 1], s.tick_text (i)) << c.block << " tick " << i;
			}
			// At a width of 360 the ticks are 360 / 9 = 40 apart. tick_x () lies 2 further right
			// than pos (), which gives 42 and not 40 for the first tick.
			EXPECT_EQ (c.xs[i - 1], s.tick_x (i));
			/* each tick's value sits at its tick */
			EXPECT_NEAR (i * c.width / 9.0, s.pos (s.tick_value (i)), 1e-9);
		}
		EXPECT_EQ (0.0, s.pos (0));
		EXPECT_NEAR (s.budget, s.tick_value (8), 1e-9);
		// Far enough below zero the scale has no position, and pos () returns an infinity or NaN,
		// which a caller must not use as a coordinate.
		EXPECT_FALSE (std::isfinite (s.pos (-s.budget / s.e * 2)));
	}
	int y0, y1;
	PluginLoadStatsGui::bar_geometry (32, y0, y1);
	EXPECT_EQ (5, y0);
	EXPECT_EQ (16, y1);
}
