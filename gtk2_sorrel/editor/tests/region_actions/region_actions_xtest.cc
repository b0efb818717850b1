/* The editor's action tables in a running program with a session: each
 * "Region" action of the table file is in its group with its label, kind
 * and region sources, and in the region menu where the file places it;
 * each kind of action does what it names; which actions are offered
 * follows the regions the user points at; the range, scripted and menu
 * title actions of the "Editor" and "EditorMenu" groups. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/luascripting.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"

#include "config/gui_paths.h"
#include "editor/editor.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_toolbar.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "guikit/bindings.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

struct Row {
	std::string name, label, kind;
	int mask;
	std::string menu;
};

/* the tab-separated cells of the lines of the file the variable names */
std::vector<std::vector<std::string>>
table_file (char const* variable, size_t columns)
{
	std::vector<std::vector<std::string>> rows;
	char const* path = getenv (variable);
	EXPECT_TRUE (path) << variable;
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
		c.resize (columns);
		rows.push_back (c);
	}
	return rows;
}

std::vector<Row>
table_rows ()
{
	std::vector<Row> rows;
	for (auto const& c : table_file ("MZ_REGION_ACTION_TABLE", 5)) {
		rows.push_back (Row { c[0], c[1], c[2], std::atoi (c[3].c_str ()), c[4] });
	}
	return rows;
}

/* the actions whose command the program lacks so far */
std::set<std::string> const unbuilt = {
	"transpose-region",
	"show-region-list-editor",
	"transform-region",
};

Glib::RefPtr<Gtk::Action>
region_action (std::string const& name)
{
	return ActionManager::get_action ("Region", name.c_str (), false);
}

bool
on (std::string const& name)
{
	Glib::RefPtr<Gtk::Action> a = region_action (name);
	return a && a->get_sensitive ();
}

bool
active (std::string const& name)
{
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (region_action (name));
	return t && t->get_active ();
}

class RegionActionsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline SORREL::Region::SourceList sources;
	static inline boost::shared_ptr<SORREL::MidiRegion> phrase;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::Playlist> pl;
	std::vector<boost::shared_ptr<SORREL::Region>> regions;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-region-actions-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Audio").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 192000);
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		sources.assign (srcs.begin (), srcs.end ());

		boost::shared_ptr<SORREL::MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
		ASSERT_TRUE (keys);
		boost::shared_ptr<SORREL::MidiSource> src =
			SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "empty.mid"));
		ASSERT_TRUE (src);
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			src->mark_streaming_write_completed (lm);
		}
		phrase = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 6000);
		keys->playlist ()->add_region (phrase, 14000);
	}

	static void TearDownTestSuite ()
	{
		sources.clear ();
		phrase.reset ();
		remove_home ();
	}

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->set_mouse_mode (MouseObject, true);
		ed->set_edit_point_preference (EditAtMouse, true);
		ed->reset_y_origin (0);
		ed->reset_zoom (480);
		ed->reset_x_origin (0);
		ed->get_selection ().clear ();
		pointer_away ();
		/* two audio regions: 48000..95999 and 120000..167999 */
		pl = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Audio"))->playlist ();
		pl->clear ();
		regions.clear ();
		for (samplepos_t at : { 48000, 120000 }) {
			regions.push_back (SORREL::AudioRegion::create (*s, sources, "tone", 0, 48000));
			pl->add_region (regions.back (), at);
		}
		ASSERT_TRUE (
			run_until ([&] { return view_of (regions[0]) && view_of (regions[1]) && view_of (phrase); }));
		run_pending ();
	}

	void TearDown () override
	{
		ed->get_selection ().clear ();
		regions.clear ();
		pl.reset ();
	}

	RouteTimeAxisView* lane (std::string const& route) const
	{
		return ed->rtav_from_route (s->routes ().route_by_name (route));
	}

	RegionView* view_of (boost::shared_ptr<SORREL::Region> const& r) const
	{
		RouteTimeAxisView* l = lane (boost::dynamic_pointer_cast<SORREL::MidiRegion> (r) ? "Keys" : "Audio");
		return l && l->view () ? l->view ()->find_view (r) : nullptr;
	}

	void select (std::vector<boost::shared_ptr<SORREL::Region>> const& rs)
	{
		RegionSelection sel;
		for (auto const& r : rs) {
			sel.push_back (view_of (r));
		}
		ed->get_selection ().set (sel);
		run_pending ();
	}

	void pointer_away ()
	{
		pointer_at (ui->main_window_ref (), 5, 5);
		ASSERT_TRUE (run_until ([] { return !ed->within_track_canvas (); }));
		run_pending ();
	}

	/* over the audio lane, at a sample */
	void pointer_at_sample (samplepos_t at)
	{
		RouteTimeAxisView* l = lane ("Audio");
		SorrelCanvas::Duple const top = l->canvas_display ()->item_to_window (SorrelCanvas::Duple (0, 0));
		double const x = (at - ed->leftmost_sample ()) / (double) ed->get_current_zoom ();
		pointer_at (*ed->track_canvas (), (int) x, (int) (top.y + l->current_height () * 0.75));
		ASSERT_TRUE (run_until ([] { return ed->within_track_canvas (); }));
		run_pending ();
	}

	SORREL::Location* range_named (std::string const& name) const
	{
		for (SORREL::Location* l : s->locations ()->list ()) {
			if (l->is_range_marker () && l->name () == name) {
				return l;
			}
		}
		return nullptr;
	}
};

} // namespace

/* Every action of the table file is in the "Region" group with its label
 * and kind, in the editor's table with its region sources, and shown in
 * the region menu where the file places it; the group holds nothing else. */
TEST_F (RegionActionsTest, EveryTableActionIsInItsGroupTableAndMenu)
{
	std::vector<Row> const rows = table_rows ();
	ASSERT_EQ (88u, rows.size ());
	auto const& table = ed->region_actions ().table ();
	for (Row const& r : rows) {
		SCOPED_TRACE (r.name);
		Glib::RefPtr<Gtk::Action> a = region_action (r.name);
		ASSERT_TRUE (a);
		EXPECT_EQ (r.label, a->property_label ().get_value ());
		EXPECT_EQ (r.kind == "toggle", (bool) Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a));
		auto i = table.find (r.name);
		ASSERT_NE (table.end (), i);
		EXPECT_EQ (a, i->second.action);
		EXPECT_EQ (r.mask, (int) i->second.target);
		if (!r.menu.empty ()) {
			Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (r.menu));
			ASSERT_TRUE (item) << r.menu;
			EXPECT_EQ (a->gobj (), gtk_activatable_get_related_action (GTK_ACTIVATABLE (item->gobj ())));
		}
	}
	EXPECT_EQ (rows.size (), ActionManager::get_action_group ("Region")->get_actions ().size ());
	EXPECT_EQ (rows.size (), table.size ());

	/* the lane's context menu hangs the same region menu under the region's name */
	Gtk::Menu* popup = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/PopupRegionMenu"));
	ASSERT_TRUE (popup);
	for (char const* m :
	     { "RegionMenuEdit", "RegionMenuPosition", "RegionMenuTrim", "RegionMenuLayering", "RegionMenuMIDI",
	       "RegionMenuRanges", "RegionMenuGain", "RegionMenuFades", "RegionMenuDuplicate" }) {
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (
			ActionManager::get_widget (std::string ("/PopupRegionMenu/") + m));
		ASSERT_TRUE (item) << m;
		EXPECT_TRUE (item->get_submenu ()) << m;
		EXPECT_TRUE (ActionManager::get_action ("EditorMenu", m, false)) << m;
	}

	/* the menu titles of the editor */
	EXPECT_EQ (59u, ActionManager::get_action_group ("EditorMenu")->get_actions ().size ());
	for (auto const& t :
	     std::vector<std::pair<char const*, char const*>> { { "AlignMenu", "Align" },
								{ "RegionMenuMIDI", "MIDI" },
								{ "RegionEditOps", "Region operations" },
								{ "MixTools", "Mix Tools" },
								{ "VideoMonitorMenu", "Video Monitor" } }) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("EditorMenu", t.first, false);
		ASSERT_TRUE (a) << t.first;
		EXPECT_EQ (t.second, a->property_label ().get_value ());
	}
}

/* the actions of the menus and items under a menu shell, at any depth */
void
related_actions (Gtk::MenuShell& shell, std::set<GtkAction*>& found)
{
	for (Gtk::Widget* w : shell.get_children ()) {
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (w);
		if (!item) {
			continue;
		}
		if (GtkAction* a = gtk_activatable_get_related_action (GTK_ACTIVATABLE (item->gobj ()))) {
			found.insert (a);
		}
		if (Gtk::Menu* sub = item->get_submenu ()) {
			related_actions (*sub, found);
		}
	}
}

/* The editor's groups offer every action from the menu bar or a key of
 * the editor's or the global binding set. An "alternate-" twin is there
 * for a second key and counts where its plain action does. */
TEST_F (RegionActionsTest, EveryEditorActionIsInTheMenuBarOrOnAKey)
{
	Gtk::MenuShell* bar = dynamic_cast<Gtk::MenuShell*> (ActionManager::get_widget ("/Main"));
	ASSERT_TRUE (bar);
	std::set<GtkAction*> in_menus;
	related_actions (*bar, in_menus);
	Guikit::Bindings* keys = Guikit::Bindings::get_bindings ("Editor");
	Guikit::Bindings* global = Guikit::Bindings::get_bindings ("Global");
	ASSERT_TRUE (keys && global);

	/* the few that neither has, and why */
	std::map<std::string, char const*> const left_out = {
		{ "Editor/crop", "a second name of \"Editor/editor-crop\" for scripts and bindings" },
		{ "Editor/toggle-midi-input-active",
		  "the mixer's action of that name is the one a menu item would find" },
		{ "Editor/select-next-stripable", "the mixer's action of that name is the one a menu item would find" },
		{ "Editor/select-prev-stripable", "the mixer's action of that name is the one a menu item would find" },
		{ "Region/tag-selected-regions",
		  "the region context menu's; the menu bar names \"main-menu-tag-selected-regions\"" },
		{ "Region/reset-region-gain", "the same command as \"Reset Gain\" of the Gain menu" },
		{ "Region/insert-patch-change-context", "the region context menu's: it works on the point clicked" },
		{ "Region/choose-top-region-context-menu", "works on the point a context menu was opened at" },
		{ "RegionList/rlAudition", "acts on the regions list's own selection" },
		{ "RegionList/removeUnusedRegions", "acts on the regions list; the Session menu cleans up regions" },
	};
	auto reachable = [&] (Glib::RefPtr<Gtk::Action> const& a, std::string const& path) {
		return in_menus.count (a->gobj ()) ||
		       keys->get_binding_for_action (path) != Guikit::KeyboardKey::null_key () ||
		       global->get_binding_for_action (path) != Guikit::KeyboardKey::null_key ();
	};
	size_t checked = 0, skipped = 0;
	for (char const* group : { "Editor", "Region", "MouseMode", "Rulers", "Zoom", "Snap", "RegionList" }) {
		Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group (group);
		ASSERT_TRUE (g) << group;
		for (Glib::RefPtr<Gtk::Action> const& a : g->get_actions ()) {
			std::string const name = a->get_name ();
			std::string const path = std::string (group) + "/" + name;
			SCOPED_TRACE (path);
			if (left_out.count (path)) {
				++skipped;
				continue;
			}
			std::string plain = name;
			while (plain.compare (0, 10, "alternate-") == 0) {
				plain = plain.substr (10);
			}
			Glib::RefPtr<Gtk::Action> p = g->get_action (plain);
			ASSERT_TRUE (p) << "the twin's plain action";
			EXPECT_EQ (a->property_label ().get_value (), p->property_label ().get_value ());
			EXPECT_TRUE (reachable (p, std::string (group) + "/" + plain));
			++checked;
		}
	}
	EXPECT_EQ (left_out.size (), skipped) << "every left-out name is registered";
	EXPECT_LT (300u, checked);
}

/* Each item the menu file puts in the menu bar is built, under the path
 * its menus give, with the action of that name: none is dropped for a
 * name no group registers, and none of the editor's names finds another
 * group's action of the same name. */
TEST_F (RegionActionsTest, EveryMenuBarItemOfTheFileIsBuilt)
{
	std::string file;
	ASSERT_TRUE (GuiPaths::find_file (GuiPaths::config_search_path (), "sorrel.menus", file));
	std::ifstream in (file);
	std::string line;
	std::vector<std::string> at;
	bool in_bar = false;
	size_t items = 0;
	auto attr = [] (std::string const& l, std::string const& key) {
		size_t const p = l.find (key + "=\"");
		if (p == std::string::npos) {
			return std::string ();
		}
		size_t const b = p + key.size () + 2;
		return l.substr (b, l.find ('"', b) - b);
	};
	while (std::getline (in, line)) {
		if (line.find ("<menubar name=\"Main\"") != std::string::npos) {
			in_bar = true;
			at = { "/ui/Main" };
		} else if (!in_bar) {
			continue;
		} else if (line.find ("</menubar>") != std::string::npos) {
			break;
		} else if (line.find ("<menu ") != std::string::npos) {
			std::string const name = attr (line, "name");
			at.push_back (at.back () + "/" + (name.empty () ? attr (line, "action") : name));
			EXPECT_TRUE (ActionManager::get_widget (at.back ())) << at.back ();
		} else if (line.find ("</menu>") != std::string::npos) {
			at.pop_back ();
		} else if (line.find ("<menuitem ") != std::string::npos) {
			std::string const action = attr (line, "action");
			std::string const path = at.back () + "/" + action;
			Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (path));
			ASSERT_TRUE (item) << path;
			GtkAction* a = gtk_activatable_get_related_action (GTK_ACTIVATABLE (item->gobj ()));
			ASSERT_TRUE (a) << path;
			EXPECT_EQ (action, gtk_action_get_name (a)) << path;
			/* a name the editor registers runs the editor's command */
			for (char const* group : { "Editor", "Region", "MouseMode", "Rulers", "Zoom", "Snap" }) {
				if (Glib::RefPtr<Gtk::Action> e =
					    ActionManager::get_action (group, action.c_str (), false)) {
					EXPECT_EQ (e->gobj (), a) << path << " is " << group << "'s";
					break;
				}
			}
			++items;
		}
	}
	EXPECT_TRUE (in_bar);
	EXPECT_LT (300u, items);
	for (char const* m : { "Session", "Transport", "Edit", "Region", "Track", "View", "WindowMenu", "Help" }) {
		EXPECT_TRUE (ActionManager::get_widget (std::string ("/ui/Main/") + m)) << m;
	}
}

/* The pointer opens View in the real menu bar and chooses "Show Editor
 * List": the list comes up beside the canvas and shows its own pixels. */
TEST_F (RegionActionsTest, TheViewMenuShowsTheEditorList)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "show-editor-list");
	ASSERT_TRUE (t);
	bool const was = t->get_active ();
	Gtk::Widget& list = ed->side_panel ().the_notebook ();
	t->set_active (false);
	ASSERT_TRUE (run_until ([&] { return !list.get_mapped (); }));
	Gtk::Window& win = ui->main_window_ref ();
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (win);

	Gtk::MenuItem* view = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/View"));
	ASSERT_TRUE (view && view->get_submenu ());
	/* a menu left open would hold the pointer from the tests after this one */
	struct Closer {
		Gtk::MenuShell* bar;
		~Closer ()
		{
			if (bar) {
				bar->deactivate ();
			}
		}
	} const closer { dynamic_cast<Gtk::MenuShell*> (ActionManager::get_widget ("/Main")) };
	ASSERT_TRUE (run_until ([&] { return view->get_mapped (); }));
	int x, y;
	ASSERT_TRUE (centre_of (*view, x, y));
	ASSERT_TRUE (click_at (x, y));
	Gtk::Menu& menu = *view->get_submenu ();
	ASSERT_TRUE (run_until ([&] { return menu.get_mapped (); })) << "the menu opened";
	Gtk::MenuItem* item =
		dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/View/show-editor-list"));
	ASSERT_TRUE (item);
	ASSERT_TRUE (run_until ([&] { return item->get_mapped (); }));
	EXPECT_EQ ("Show Editor List", item->get_label ());
	ASSERT_TRUE (centre_of (*item, x, y));
	ASSERT_TRUE (click_at (x, y));
	ASSERT_TRUE (run_until ([&] { return !menu.get_mapped (); })) << "the menu closed";

	ASSERT_TRUE (run_until ([&] { return t->get_active () && list.get_mapped (); }));
	run_pending ();
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (win);
	PixelBox const box = box_in (list, win);
	int const area = (box.x1 - box.x0) * (box.y1 - box.y0);
	ASSERT_LT (1000, area);
	EXPECT_LT (area / 4, differing_pixels (before, after, box)) << "the list stands where the canvas was";
	EXPECT_LT (3u, colours_in (after, box)) << "the list draws more than its background";

	t->set_active (was);
	run_pending ();
}

/* One action of each kind does what it names on the selected regions:
 * a toggle, the editor's own region commands, the ones new with the table,
 * an "alternate-" twin like its plain one, and a key of the binding set. */
TEST_F (RegionActionsTest, EachKindOfActionRuns)
{
	struct Case {
		char const* action;
		std::vector<size_t> selected;
		std::function<bool ()> done;
	};
	/* loop and punch take the selection's extents: one past the last sample */
	Case const cases[] = {
		{ "toggle-region-mute", { 0 }, [&] { return regions[0]->muted () && !regions[1]->muted (); } },
		{ "duplicate-region", { 1 }, [&] { return pl->region_list ().size () == 3; } },
		{ "remove-region", { 0, 1 }, [&] { return pl->region_list ().empty (); } },
		{ "set-loop-from-region",
		  { 0, 1 },
		  [&] {
			  SORREL::Location* l = s->locations ()->auto_loop_location ();
			  return l && l->start () == 48000 && l->end () == 168000;
		  } },
		{ "set-punch-from-region",
		  { 1 },
		  [&] {
			  SORREL::Location* l = s->locations ()->auto_punch_location ();
			  return l && l->start () == 120000 && l->end () == 168000;
		  } },
		{ "add-range-marker-from-region",
		  { 0, 1 },
		  [&] {
			  SORREL::Location* l = range_named ("regions1");
			  return l && l->start () == 48000 && l->end () == 167999;
		  } },
		{ "add-range-markers-from-region",
		  { 0, 1 },
		  [&] {
			  int n = 0;
			  for (SORREL::Location* l : s->locations ()->list ()) {
				  n += l->is_range_marker () && l->name () == "tone" &&
				       (l->start () == 48000 || l->start () == 120000);
			  }
			  return n == 2;
		  } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		SetUp ();
		std::vector<boost::shared_ptr<SORREL::Region>> rs;
		for (size_t i : c.selected) {
			rs.push_back (regions[i]);
		}
		select (rs);
		ASSERT_TRUE (on (c.action));
		region_action (c.action)->activate ();
		EXPECT_TRUE (run_until (c.done));
	}

	/* the twin nudges as far as the plain action */
	SetUp ();
	select ({ regions[0] });
	region_action ("nudge-forward")->activate ();
	run_pending ();
	samplepos_t const step = regions[0]->position () - 48000;
	ASSERT_GT (step, 0);
	region_action ("alternate-nudge-forward")->activate ();
	run_pending ();
	EXPECT_EQ (48000 + 2 * step, regions[0]->position ());
	region_action ("alternate-nudge-backward")->activate ();
	run_pending ();
	EXPECT_EQ (48000 + step, regions[0]->position ());

	/* a key of the "Editor" set, with the pointer over the canvas */
	SetUp ();
	select ({ regions[1] });
	pointer_at_sample (20000);
	xdo_step ("key alt+u");
	EXPECT_TRUE (run_until ([&] { return regions[1]->muted (); }));

	/* an action without a command is never offered */
	for (std::string const& name : unbuilt) {
		EXPECT_FALSE (on (name)) << name;
	}
}

/* Which region actions are offered, and what their toggles show, for the
 * regions in play: none, one or two audio regions, a MIDI region, mixed
 * and uniform flags, selected lanes with the edit point at the mouse or
 * at the playhead. */
TEST_F (RegionActionsTest, SensitivityFollowsTheRegionContext)
{
	auto const& table = ed->region_actions ().table ();
	auto with_bits = [&] (int bits) {
		std::set<std::string> v;
		for (auto const& e : table) {
			if ((e.second.target & bits) && !unbuilt.count (e.first)) {
				v.insert (e.first);
			}
		}
		return v;
	};
	/* with no region these nudge the selected markers or the playhead */
	std::set<std::string> const nudges = { "nudge-forward", "alternate-nudge-forward", "nudge-backward",
					       "alternate-nudge-backward" };
	auto enabled = [&] () {
		std::set<std::string> v;
		for (auto const& e : table) {
			if (e.second.action->get_sensitive () && !nudges.count (e.first)) {
				v.insert (e.first);
			}
		}
		return v;
	};

	/* nothing in play: nothing offered, every toggle off */
	select ({ regions[0] });
	ed->get_selection ().clear ();
	run_pending ();
	EXPECT_TRUE (enabled ().empty ());
	for (std::string const& n : nudges) {
		EXPECT_TRUE (on (n)) << n;
	}
	for (char const* t :
	     { "toggle-region-lock", "toggle-region-video-lock", "toggle-region-lock-style", "toggle-region-mute",
	       "toggle-opaque-region", "toggle-region-fade-in", "toggle-region-fade-out", "toggle-region-fades" }) {
		EXPECT_FALSE (active (t)) << t;
	}

	struct Case {
		char const* what;
		std::function<void ()> setup;
		std::vector<char const*> want_on, want_off, toggles_on, toggles_off;
		bool midi_menu;
	};
	auto sel = [this] (std::vector<size_t> ix, bool midi = false) {
		return [this, ix, midi] () {
			std::vector<boost::shared_ptr<SORREL::Region>> rs;
			for (size_t i : ix) {
				rs.push_back (regions[i]);
			}
			if (midi) {
				rs.push_back (phrase);
			}
			select (rs);
		};
	};
	Case const cases[] = {
		{ "one audio region",
		  sel ({ 0 }),
		  { "rename-region", "show-region-properties", "remove-region", "strip-region-silence",
		    "reset-region-gain-envelopes", "trim-front" },
		  { "combine-regions", "add-range-markers-from-region", "close-region-gaps", "show-region-list-editor",
		    "reset-region-scale-amplitude", "quantize-region", "split-region-at-transients" },
		  { "toggle-opaque-region", "toggle-region-fade-in", "toggle-region-fade-out", "toggle-region-fades" },
		  { "toggle-region-mute", "toggle-region-lock" },
		  false },
		{ "two audio regions",
		  sel ({ 0, 1 }),
		  { "add-range-markers-from-region", "close-region-gaps", "raise-region" },
		  { "rename-region", "show-region-properties", "show-region-list-editor" },
		  {},
		  {},
		  false },
		{ "one muted and one not",
		  [&] {
			  regions[0]->set_muted (true);
			  sel ({ 0, 1 }) ();
		  },
		  {},
		  {},
		  {},
		  { "toggle-region-mute" },
		  false },
		{ "both muted, one scaled, one without fade in",
		  [&] {
			  regions[0]->set_muted (true);
			  regions[1]->set_muted (true);
			  boost::dynamic_pointer_cast<SORREL::AudioRegion> (regions[1])->set_scale_amplitude (0.5f);
			  boost::dynamic_pointer_cast<SORREL::AudioRegion> (regions[1])->set_fade_in_active (false);
			  sel ({ 0, 1 }) ();
		  },
		  { "reset-region-scale-amplitude" },
		  {},
		  { "toggle-region-mute", "toggle-region-fade-out" },
		  { "toggle-region-fade-in", "toggle-region-fades" },
		  false },
		{ "a region with transients",
		  [&] {
			  regions[0]->set_transients ({ 60000 });
			  sel ({ 0 }) ();
		  },
		  { "split-region-at-transients" },
		  {},
		  {},
		  {},
		  false },
		{ "a MIDI region",
		  sel ({}, true),
		  { "remove-region", "rename-region" },
		  { "loudness-analyze-region", "pitch-shift-region", "strip-region-silence",
		    "reset-region-gain-envelopes", "toggle-region-gain-envelope-active",
		    "reset-region-scale-amplitude" },
		  {},
		  { "toggle-region-fade-in", "toggle-region-fade-out", "toggle-region-fades",
		    "toggle-region-gain-envelope-active" },
		  true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		c.setup ();
		for (char const* a : c.want_on) {
			EXPECT_TRUE (on (a)) << a;
		}
		for (char const* a : c.want_off) {
			EXPECT_FALSE (on (a)) << a;
		}
		for (char const* a : c.toggles_on) {
			EXPECT_TRUE (active (a)) << a;
		}
		for (char const* a : c.toggles_off) {
			EXPECT_FALSE (active (a)) << a;
		}
		EXPECT_EQ (c.midi_menu, ActionManager::get_action ("EditorMenu", "RegionMenuMIDI")->get_sensitive ());
	}

	/* lanes selected, the edit point at the mouse: the edit-point actions
	 * exactly while the pointer is in the canvas */
	SetUp ();
	ed->get_selection ().set (lane ("Audio"));
	pointer_away ();
	ed->set_edit_point_preference (EditAtPlayhead, true);
	ed->set_edit_point_preference (EditAtMouse, true);
	EXPECT_TRUE (enabled ().empty ());
	pointer_at_sample (20000);
	EXPECT_FALSE (ed->pointer ().entered_regionview ());
	EXPECT_EQ (with_bits (RegionsAtEditPoint), enabled ());

	/* at the playhead, over a muted region of a selected lane: those
	 * actions, and the region's state on the toggles */
	pointer_away ();
	regions[0]->set_muted (true);
	s->transport ().request_locate (60000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 60000; }));
	ed->set_edit_point_preference (EditAtPlayhead, true);
	EXPECT_EQ (with_bits (RegionsAtEditPoint), enabled ());
	EXPECT_TRUE (active ("toggle-region-mute"));

	/* the pointer over a region: the region's own actions too */
	ed->get_selection ().clear ();
	pointer_at_sample (130000);
	ASSERT_TRUE (run_until ([] { return ed->pointer ().entered_regionview () != nullptr; }));
	EXPECT_TRUE (on ("remove-region"));
	EXPECT_FALSE (on ("raise-region")) << "the selection's alone";
	pointer_away ();
	EXPECT_FALSE (on ("remove-region"));
}

/* Selecting regions goes over to object mode and tells the session the
 * selection's span; clearing the selection keeps the mode. */
TEST_F (RegionActionsTest, ARegionSelectionIsWorkedOnInObjectModeAndSpansForTheSession)
{
	/* the toolbar's buttons: Smart, Grab, Range, ... */
	SorrelWidgets::SorrelButton& object = ed->toolbar ().mouse_mode_button (1);
	SorrelWidgets::SorrelButton& range = ed->toolbar ().mouse_mode_button (2);
	samplepos_t start = -1, end = -1;

	ed->set_mouse_mode (MouseRange, true);
	ed->get_selection ().set (lane ("Audio"));
	ActionManager::get_action ("Editor", "select-all-objects")->activate ();
	run_pending ();
	ASSERT_EQ (2u, ed->get_selection ().regions.size ());
	EXPECT_EQ (MouseObject, ed->current_mouse_mode ());
	EXPECT_EQ (SorrelWidgets::Off, range.active_state ());
	EXPECT_EQ (SorrelWidgets::ExplicitActive, object.active_state ());
	ASSERT_TRUE (s->ranges ().get_object_selection (start, end));
	EXPECT_EQ (48000, start);
	EXPECT_EQ (167999, end);

	select ({ regions[1] });
	ASSERT_TRUE (s->ranges ().get_object_selection (start, end));
	EXPECT_EQ (120000, start);
	EXPECT_EQ (167999, end);

	ed->set_mouse_mode (MouseRange, true);
	run_pending ();
	ed->get_selection ().clear_regions ();
	run_pending ();
	EXPECT_EQ (MouseRange, ed->current_mouse_mode ());
	EXPECT_FALSE (s->ranges ().get_object_selection (start, end));
	ed->set_mouse_mode (MouseObject, true);
}

/* The editor's selection, range and playback actions are in the "Editor"
 * group with their labels, offered with a session unless their command is
 * missing; those that set a range from the selection set it there. */
TEST_F (RegionActionsTest, EditorRangeActionsSetTheirRangesFromTheSelection)
{
	auto const rows = table_file ("MZ_EDITOR_EDIT_ACTION_TABLE", 3);
	ASSERT_FALSE (rows.empty ());
	for (auto const& r : rows) {
		SCOPED_TRACE (r[0]);
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", r[0].c_str (), false);
		ASSERT_TRUE (a);
		EXPECT_EQ (r[1], a->property_label ().get_value ());
		EXPECT_EQ (r[2] == "yes", a->get_sensitive ());
	}

	/* "Use Skip Ranges" writes the program's option and follows it */
	auto skip = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (
		ActionManager::get_action ("Editor", "toggle-skip-playback"));
	ASSERT_TRUE (skip);
	for (bool on : { true, false }) {
		skip->set_active (on);
		EXPECT_EQ (on, SORREL::Config->get_skip_playback ());
		SORREL::Config->set_skip_playback (!on);
		run_pending ();
		EXPECT_EQ (!on, skip->get_active ());
	}
	SORREL::Config->set_skip_playback (false);

	/* cropping is offered while there is a time range to crop to */
	Glib::RefPtr<Gtk::Action> crop = ActionManager::get_action ("Editor", "editor-crop");
	ed->get_selection ().set (lane ("Audio"));
	ed->get_selection ().set (24000, 71999);
	run_pending ();
	EXPECT_TRUE (crop->get_sensitive ());
	ed->get_selection ().clear_time ();
	run_pending ();
	EXPECT_FALSE (crop->get_sensitive ());
	ed->get_selection ().set (24000, 71999);
	run_pending ();
	EXPECT_TRUE (crop->get_sensitive ());
	auto run = [] (char const* name) { ActionManager::get_action ("Editor", name)->activate (); };
	run ("set-loop-from-edit-range");
	run ("set-punch-from-edit-range");
	run ("set-session-from-edit-range");
	run_pending ();
	for (SORREL::Location* l : { s->locations ()->auto_loop_location (), s->locations ()->auto_punch_location (),
				     s->locations ()->session_range_location () }) {
		ASSERT_TRUE (l);
		EXPECT_EQ (24000, l->start ()) << l->name ();
		EXPECT_EQ (71999, l->end ()) << l->name ();
	}

	/* the twin redo keys redo as the plain one does */
	std::string const last = s->undo ().next_undo ();
	ASSERT_FALSE (last.empty ());
	for (char const* redo : { "redo", "alternate-redo", "alternate-alternate-redo" }) {
		SCOPED_TRACE (redo);
		run ("undo");
		run_pending ();
		EXPECT_NE (last, s->undo ().next_undo ());
		run (redo);
		run_pending ();
		EXPECT_EQ (last, s->undo ().next_undo ());
	}

	/* every object of the selected lane */
	ed->get_selection ().clear ();
	ed->get_selection ().set (lane ("Audio"));
	run ("select-all-objects");
	run_pending ();
	EXPECT_EQ (2u, ed->get_selection ().regions.size ());
}

/* The scripted actions run the installed action script of their name: the
 * mixer's store, recall and reset; one whose script is not installed does
 * nothing. The zoom focus step goes through every focus and round. */
TEST_F (RegionActionsTest, ScriptedActionsRunTheirScriptsAndTheZoomFocusSteps)
{
	boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name ("Audio");
	ASSERT_TRUE (r);
	boost::shared_ptr<SORREL::AutomationControl> gain = r->gain_control ();
	auto run = [] (char const* name) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", name, false);
		ASSERT_TRUE (a) << name;
		EXPECT_TRUE (a->get_sensitive ()) << name;
		a->activate ();
		run_pending ();
	};
	gain->set_value (0.5, Kiln::Controllable::NoGroup);
	run ("lua-store-mixer-settings");
	gain->set_value (0.25, Kiln::Controllable::NoGroup);
	run ("lua-recall-mixer-settings");
	EXPECT_DOUBLE_EQ (0.5, gain->get_value ());
	run ("lua-reset-mixer");
	EXPECT_DOUBLE_EQ (gain->normal (), gain->get_value ());

	/* the track organizer: its list cancelled changes nothing; confirmed,
	 * the first track gets the name, the place and the state given */
	boost::shared_ptr<SORREL::Route> keys = s->routes ().route_by_name ("Keys");
	ASSERT_TRUE (keys);
	SORREL::PresentationInfo::order_t const r_order = r->presentation_info ().order ();
	SORREL::PresentationInfo::order_t const keys_order = keys->presentation_info ().order ();
	ASSERT_LT (r_order, keys_order);
	auto widgets = [] (GtkWidget* w, GType type) {
		std::vector<GtkWidget*> v;
		std::function<void (GtkWidget*)> walk = [&] (GtkWidget* c) {
			if (G_TYPE_CHECK_INSTANCE_TYPE (c, type)) {
				v.push_back (c);
			}
			if (GTK_IS_CONTAINER (c)) {
				GList* kids = gtk_container_get_children (GTK_CONTAINER (c));
				for (GList* k = kids; k; k = k->next) {
					walk (GTK_WIDGET (k->data));
				}
				g_list_free (kids);
			}
		};
		walk (w);
		/* top to bottom, as the list shows them */
		std::stable_sort (v.begin (), v.end (), [] (GtkWidget* a, GtkWidget* b) {
			GtkAllocation aa, ab;
			gtk_widget_get_allocation (a, &aa);
			gtk_widget_get_allocation (b, &ab);
			return aa.y < ab.y;
		});
		return v;
	};
	std::vector<std::string> names;
	auto organize = [&] (int response) {
		Answers a { { { false, response, [&] (GtkWidget* d) {
				       names.clear ();
				       std::vector<GtkWidget*> const spins = widgets (d, GTK_TYPE_SPIN_BUTTON);
				       std::vector<GtkWidget*> entries;
				       for (GtkWidget* e : widgets (d, GTK_TYPE_ENTRY)) {
					       if (!GTK_IS_SPIN_BUTTON (e)) {
						       entries.push_back (e);
						       names.push_back (gtk_entry_get_text (GTK_ENTRY (e)));
					       }
				       }
				       std::vector<GtkWidget*> const checks = widgets (d, GTK_TYPE_CHECK_BUTTON);
				       ASSERT_EQ (2u, entries.size ());
				       ASSERT_EQ (2u, spins.size ());
				       ASSERT_EQ (2u, checks.size ());
				       gtk_entry_set_text (GTK_ENTRY (entries[0]), "  Organized  ");
				       gtk_spin_button_set_value (GTK_SPIN_BUTTON (spins[0]), 2);
				       gtk_toggle_button_set_active (GTK_TOGGLE_BUTTON (checks[0]), FALSE);
			       } } } };
		a.start ();
		run ("lua-manage-tracks");
		EXPECT_EQ (1u, a.done) << "the organizer's list was shown";
	};
	organize (GTK_RESPONSE_CANCEL);
	EXPECT_EQ ((std::vector<std::string> { "Audio", "Keys" }), names) << "the tracks in their order";
	EXPECT_EQ ("Audio", r->name ());
	EXPECT_TRUE (r->active ());
	EXPECT_LT (r->presentation_info ().order (), keys->presentation_info ().order ());
	organize (GTK_RESPONSE_ACCEPT);
	EXPECT_EQ ("Organized", r->name ());
	EXPECT_FALSE (r->active ());
	EXPECT_GT (r->presentation_info ().order (), keys->presentation_info ().order ());
	EXPECT_TRUE (run_until ([&] {
		TrackViewList const& tv = ed->get_track_views ();
		return tv.size () >= 2 && tv.front ()->stripable () == keys;
	})) << "the lanes follow the new order";
	r->set_presentation_order (r_order);
	keys->set_presentation_order (keys_order);
	r->set_name ("Audio");
	r->set_active (true);
	keys->set_name ("Keys");
	keys->set_active (true);

	ed->set_zoom_focus (ZoomFocusLeft);
	std::vector<ZoomFocus> seen;
	for (int i = 0; i < 6; ++i) {
		run ("cycle-zoom-focus");
		seen.push_back (ed->get_zoom_focus ());
	}
	EXPECT_EQ ((std::vector<ZoomFocus> { ZoomFocusRight, ZoomFocusCenter, ZoomFocusPlayhead, ZoomFocusMouse,
					     ZoomFocusEdit, ZoomFocusLeft }),
		   seen);
}

/* A scripted action runs its script in an interpreter of its own, with the
 * running editor as "Editor"; an error in the script is one "LuaException:"
 * line on the error stream, and the action runs the script afresh the next
 * time; a listed script whose file is gone does nothing. */
TEST_F (RegionActionsTest, AScriptedActionSeesTheEditorAndOutlivesItsErrors)
{
	std::string const file = Glib::build_filename (SORREL::LuaScripting::user_script_dir (), "organizer.lua");
	auto install = [&] (std::string const& body) {
		std::ofstream (file) << "sorrel { type = \"EditorAction\", name = \"Track Organizer\" }\n" << body;
		SORREL::LuaScripting::instance ().refresh (true);
	};
	std::stringstream err;
	std::streambuf* const was = std::cerr.rdbuf (err.rdbuf ());
	auto exceptions = [&] {
		std::string const e = err.str ();
		size_t n = 0;
		for (size_t at = e.find ("LuaException:"); at != std::string::npos;
		     at = e.find ("LuaException:", at + 1)) {
			++n;
		}
		return n;
	};
	auto run = [] {
		ActionManager::get_action ("Editor", "lua-manage-tracks")->activate ();
		run_pending ();
	};

	ed->set_mouse_mode (MouseObject, true);
	install ("function factory () return function () Editor:set_mouse_mode (Editing.MouseRange, true) end end\n");
	run ();
	EXPECT_EQ (MouseRange, ed->current_mouse_mode ());
	ed->set_mouse_mode (MouseObject, true);

	install ("n = (n or 0) + 1\n"
		 "function factory () return function () if n > 1 then error ('twice') end error ('broken') end end\n");
	run ();
	EXPECT_EQ (1u, exceptions ());
	EXPECT_NE (std::string::npos, err.str ().find ("broken")) << "a new interpreter each run";
	run ();
	EXPECT_EQ (2u, exceptions ());
	EXPECT_EQ (std::string::npos, err.str ().find ("twice"));

	unlink (file.c_str ());
	std::string const before = err.str ();
	run ();
	EXPECT_EQ (before, err.str ());
	EXPECT_EQ (MouseObject, ed->current_mouse_mode ());

	std::cerr.rdbuf (was);
	SORREL::LuaScripting::instance ().refresh (true);
}
