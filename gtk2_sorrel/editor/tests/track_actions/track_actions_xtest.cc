/* The editor's track, view, mode, ruler, video monitor, regions list and
 * import actions in a running program with a session: each action of the
 * table file is in its group with its label, kind and sensitivity lists;
 * each kind does what it names on the selected lanes; the configuration
 * keys the editor follows change what it shows, and its toggles write
 * them back. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/solo_control.h"
#include "tableau/canvas.h"

#include "config/actions.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_summary.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"

using namespace Editing;

namespace {

struct Row {
	std::string group, name, label, kind, lists;
};

std::vector<Row>
table_rows ()
{
	std::vector<Row> rows;
	char const* path = getenv ("MZ_EDITOR_TRACK_ACTION_TABLE");
	EXPECT_TRUE (path);
	std::ifstream f (path ? path : "");
	std::string line;
	while (std::getline (f, line)) {
		if (line.empty () || line[0] == '#') {
			continue;
		}
		std::vector<std::string> c;
		std::stringstream s (line);
		std::string cell;
		while (std::getline (s, cell, '\t')) {
			c.push_back (cell);
		}
		c.resize (5);
		rows.push_back (Row { c[0], c[1], c[2], c[3], c[4] });
	}
	return rows;
}

bool
listed (ActionManager::ActionList const& l, Glib::RefPtr<Gtk::Action> const& a)
{
	return std::find (l.begin (), l.end (), a) != l.end ();
}

Glib::RefPtr<Gtk::ToggleAction>
toggle (char const* name)
{
	return ActionManager::get_toggle_action ("Editor", name, false);
}

class TrackActionsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-track-actions-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		for (char const* n : { "One", "Two", "Three" }) {
			ASSERT_EQ (1u, s->new_audio_track (1, 2, nullptr, 1, n).size ());
		}
		ASSERT_EQ (1u, s->new_midi_track (1, "Keys").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until ([] { return ed->track_canvas ()->get_mapped (); }));
		ASSERT_TRUE (run_until ([&] { return lane ("Keys"); }));
		ed->get_selection ().clear ();
		run_pending ();
	}

	void TearDown () override { ed->get_selection ().clear (); }

	RouteTimeAxisView* lane (std::string const& route) const
	{
		return ed->rtav_from_route (s->route_by_name (route));
	}

	void select (std::vector<std::string> const& routes)
	{
		TrackViewList l;
		for (std::string const& r : routes) {
			l.push_back (lane (r));
		}
		ed->get_selection ().set (l);
		run_pending ();
	}

	void run (char const* group, char const* name)
	{
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false);
		ASSERT_TRUE (a) << name;
		ASSERT_TRUE (a->get_sensitive ()) << name;
		a->activate ();
		run_pending ();
	}

	uint32_t order (std::string const& route) const
	{
		return s->route_by_name (route)->presentation_info ().order ();
	}
};

} // namespace

/* Every action of the table file is in its group with its label and kind
 * and in the sensitivity lists the file names; the ones without a command
 * yet are there but offer nothing. */
TEST_F (TrackActionsTest, EveryTableActionIsInItsGroupWithItsLabelAndLists)
{
	std::map<std::string, ActionManager::ActionList const*> const lists = {
		{ "session", &ActionManager::session_sensitive_actions },
		{ "write", &ActionManager::write_sensitive_actions },
		{ "track", &ActionManager::track_selection_sensitive_actions },
		{ "stripable", &ActionManager::stripable_selection_sensitive_actions },
		{ "route", &ActionManager::route_selection_sensitive_actions },
	};
	std::vector<Row> const rows = table_rows ();
	ASSERT_EQ (62u, rows.size ());
	for (Row const& r : rows) {
		SCOPED_TRACE (r.group + "/" + r.name);
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (r.group.c_str (), r.name.c_str (), false);
		ASSERT_TRUE (a);
		EXPECT_EQ (r.label, a->property_label ().get_value ());
		bool const radio = (bool) Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (a);
		bool const toggle = !radio && Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a);
		EXPECT_EQ (r.kind, radio ? "radio" : toggle ? "toggle" : "plain");
		if (r.lists == "unbuilt") {
			EXPECT_FALSE (a->get_sensitive ());
			continue;
		}
		std::stringstream names (r.lists);
		std::string l;
		while (std::getline (names, l, ',')) {
			if (l != "-") {
				ASSERT_TRUE (lists.count (l)) << l;
				EXPECT_TRUE (listed (*lists.at (l), a)) << l;
			}
		}
	}
}

/* One action of each kind does what it names on the selected lanes; the
 * first selected lane decides the state all of them get. */
TEST_F (TrackActionsTest, EachKindOfActionRuns)
{
	boost::shared_ptr<SORREL::Route> one = s->route_by_name ("One"), two = s->route_by_name ("Two");
	struct Case {
		char const* action;
		std::vector<std::string> selected;
		std::function<bool ()> done;
	};
	Case const cases[] = {
		{ "track-solo-toggle",
		  { "One", "Two" },
		  [&] { return one->solo_control ()->self_soloed () && two->solo_control ()->self_soloed (); } },
		{ "track-solo-toggle",
		  { "Two", "One" },
		  [&] { return !one->solo_control ()->self_soloed () && !two->solo_control ()->self_soloed (); } },
		{ "track-mute-toggle",
		  { "Two" },
		  [&] { return two->mute_control ()->muted () && !one->mute_control ()->muted (); } },
		{ "track-mute-toggle",
		  { "Two", "One" },
		  [&] { return !two->mute_control ()->muted () && !one->mute_control ()->muted (); } },
		{ "track-record-enable-toggle",
		  { "One" },
		  [&] { return one->rec_enable_control ()->get_value () > 0; } },
		{ "track-record-enable-toggle",
		  { "One", "Two" },
		  [&] {
			  return one->rec_enable_control ()->get_value () == 0 &&
				 two->rec_enable_control ()->get_value () == 0;
		  } },
		{ "toggle-track-active", { "Two" }, [&] { return !two->active (); } },
		{ "toggle-track-active", { "Two" }, [&] { return two->active (); } },
		{ "move-selected-tracks-down", { "One" }, [&] { return order ("Two") < order ("One"); } },
		{ "move-selected-tracks-up", { "One" }, [&] { return order ("One") < order ("Two"); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		select (c.selected);
		run ("Editor", c.action);
		EXPECT_TRUE (run_until (c.done));
	}

	/* a strip at the top stays there; the one below it does not pass it */
	select ({ "One", "Two" });
	uint32_t const first = order ("One");
	run ("Editor", "move-selected-tracks-up");
	EXPECT_EQ (first, order ("One"));
	EXPECT_LT (order ("One"), order ("Two"));

	/* the MIDI input of the selected MIDI track only */
	boost::shared_ptr<SORREL::MidiTrack> keys =
		boost::dynamic_pointer_cast<SORREL::MidiTrack> (s->route_by_name ("Keys"));
	bool const input = keys->input_active ();
	select ({ "One", "Keys" });
	run ("Editor", "toggle-midi-input-active");
	EXPECT_TRUE (run_until ([&] { return keys->input_active () != input; }));

	/* a mouse mode, an edit mode */
	run ("MouseMode", "set-mouse-mode-range");
	EXPECT_EQ (MouseRange, ed->current_mouse_mode ());
	run ("MouseMode", "set-mouse-mode-object");
	EXPECT_EQ (MouseObject, ed->current_mouse_mode ());
	run ("Editor", "set-edit-ripple");
	EXPECT_EQ (SORREL::Ripple, SORREL::Config->get_edit_mode ());
	run ("Editor", "set-edit-slide");
	EXPECT_EQ (SORREL::Slide, SORREL::Config->get_edit_mode ());

	/* no video monitor can start: its toggle falls back */
	EXPECT_FALSE (toggle ("TogglePellumView")->get_sensitive ()) << "off until there is a video";
	ed->set_pellum_sensitive (true);
	toggle ("TogglePellumView")->set_active (true);
	run_pending ();
	EXPECT_FALSE (toggle ("TogglePellumView")->get_active ());
	ed->set_pellum_sensitive (false);
}

/* Each configuration key the editor follows changes what it shows, and a
 * toggle that mirrors a key writes it back when the user flips it. */
TEST_F (TrackActionsTest, ConfigurationKeysAndTheEditorsReactions)
{
	UIConfiguration& ui_config = UIConfiguration::instance ();
	SORREL::SessionConfiguration& session_config = s->config;
	ASSERT_TRUE (run_until ([] { return ed->summary ()->get_mapped (); }));
	struct Case {
		char const* what;
		std::function<void ()> change;
		std::function<bool ()> reaction;
	};
	Case const cases[] = {
		{ "sound-midi-notes on", [&] { ui_config.set_sound_midi_notes (true); },
		  [] { return toggle ("sound-midi-notes")->get_active (); } },
		{ "sound-midi-notes off", [&] { ui_config.set_sound_midi_notes (false); },
		  [] { return !toggle ("sound-midi-notes")->get_active (); } },
		{ "edit-mode", [] { SORREL::Config->set_edit_mode (SORREL::Ripple); },
		  [] { return ed->edit_mode_selector ().get_text () == "Ripple"; } },
		{ "edit-mode back", [] { SORREL::Config->set_edit_mode (SORREL::Slide); },
		  [] { return ed->edit_mode_selector ().get_text () == "Slide"; } },
		{ "show-summary", [&] { session_config.set_show_summary (false); },
		  [] { return !ed->summary ()->get_mapped () && !toggle ("ToggleSummary")->get_active (); } },
		{ "show-summary back", [&] { session_config.set_show_summary (true); },
		  [] { return ed->summary ()->get_mapped () && toggle ("ToggleSummary")->get_active (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.change ();
		EXPECT_TRUE (run_until (c.reaction));
	}

	/* the other way: the toggles write their state into the configuration */
	toggle ("sound-midi-notes")->set_active (true);
	run_pending ();
	EXPECT_TRUE (ui_config.get_sound_midi_notes ());
	toggle ("sound-midi-notes")->set_active (false);
	run_pending ();
	EXPECT_FALSE (ui_config.get_sound_midi_notes ());
	toggle ("ToggleSummary")->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !session_config.get_show_summary () && !ed->summary ()->get_mapped (); }));
	EXPECT_FALSE (toggle ("ToggleSummary")->get_active ());
	toggle ("ToggleSummary")->set_active (true);
	EXPECT_TRUE (run_until ([&] { return session_config.get_show_summary () && ed->summary ()->get_mapped (); }));
}
