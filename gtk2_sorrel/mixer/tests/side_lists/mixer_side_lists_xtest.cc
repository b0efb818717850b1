/* The mixer's side lists on a running program with four tracks: the
 * route group list follows the session's groups and writes its edits,
 * its "Show" ticks and its reordering to the engine; the favourite
 * plug-ins in the user's order, filtered by tag, put into the selected
 * routes where the menu says, with their user presets; the window's
 * picture of its strips. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"

using SORREL::RouteGroup;

class MixerSideListsTest : public MixerFixture
{
protected:
	static void SetUpTestSuite () { start_suite ("/tmp/mz-mixer-lists-XXXXXX", 4); }

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 800);
		ASSERT_NO_FATAL_FAILURE (show_mixer (4));
		only_the_main_window ();
		for (RouteGroup* g : s->groups ().list ()) {
			s->groups ().remove_route_group (g);
		}
		ASSERT_TRUE (run_until ([&] { return m->groups_model ()->children ().empty (); }));
	}

	/* the rows as the list shows them: name, and "-" before a hidden one */
	std::vector<std::string> rows () const
	{
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row const& r : m->groups_model ()->children ()) {
			std::string const text = r[m->groups_columns ().text];
			v.push_back ((r[m->groups_columns ().visible] ? "" : "-") + text);
		}
		return v;
	}

	std::vector<std::string> session_groups () const
	{
		std::vector<std::string> v;
		for (RouteGroup* g : s->groups ().list ()) {
			v.push_back ((g->is_hidden () ? "-" : "") + g->name ());
		}
		return v;
	}

	std::vector<std::string> shown_strips () const
	{
		std::vector<std::string> v;
		for (MixerStrip* ms : m->packed_strips ()) {
			if (ms->get_visible ()) {
				v.push_back (ms->route ()->name ());
			}
		}
		return v;
	}

	RouteGroup* add_group (std::string const& name, std::vector<std::string> const& members = {})
	{
		RouteGroup* g = new RouteGroup (*s, name);
		s->groups ().add_route_group (g);
		for (std::string const& n : members) {
			g->add (s->routes ().route_by_name (n));
		}
		run_until ([&] { return rows ().size () == s->groups ().list ().size (); });
		return g;
	}

	/* a real click on the row's cell in the given column */
	void click_cell (int row, int column)
	{
		Gdk::Rectangle const r = screen_cell (m->groups_display (), std::to_string (row), column);
		ASSERT_TRUE (click_at (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2));
	}

	/* three of the run tree's plug-ins under names that show the sort,
	 * none a favourite; their names come back with the returned guard */
	std::shared_ptr<void> favourites_setup ()
	{
		SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
		if (pm.lv2_plugin_info ().empty ()) {
			pm.refresh ();
		}
		std::vector<std::string> const names = { "ABD", "abc", "Zed" };
		plugs.clear ();
		saved_names.clear ();
		for (auto const& pi : pm.lv2_plugin_info ()) {
			if (!pi->is_instrument () && plugs.size () < names.size ()) {
				saved_names.push_back (pi->name);
				pi->name = names[plugs.size ()];
				plugs.push_back (pi);
			}
		}
		EXPECT_EQ (names.size (), plugs.size ());
		for (auto const& pi : pm.lv2_plugin_info ()) {
			pm.set_status (pi->type, pi->unique_id, SORREL::PluginManager::Normal);
			pm.set_tags (pi->type, pi->unique_id, "");
		}
		run_pending ();
		return std::shared_ptr<void> (nullptr, [this] (void*) {
			for (size_t i = 0; i < plugs.size (); ++i) {
				plugs[i]->name = saved_names[i];
			}
		});
	}

	void favorite (std::vector<size_t> const& which)
	{
		for (size_t n : which) {
			SORREL::PluginManager::instance ().set_status (plugs[n]->type, plugs[n]->unique_id,
								       SORREL::PluginManager::Favorite);
		}
		run_pending ();
	}

	/* the user's own processors of a route, names in order, the strip's gain stage as "fader" */
	std::vector<std::string> processors (std::string const& route) const
	{
		std::vector<std::string> v;
		boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (route);
		boost::shared_ptr<SORREL::PluginInsert> const fader = r->strip_processor ("plugin_pan_amp_sum");
		for (auto const& p : r->processors ()) {
			if (p == fader) {
				v.push_back ("fader");
			} else if (p->display_to_user ()) {
				v.push_back (p->name ());
			}
		}
		return v;
	}

	void select (std::vector<std::string> const& names)
	{
		m->selection ().clear_routes ();
		for (MixerStrip* ms : m->strip_list ()) {
			if (std::find (names.begin (), names.end (), ms->route ()->name ()) != names.end ()) {
				m->selection ().add (ms, false);
			}
		}
		ASSERT_TRUE (run_until ([&] { return m->selection ().views ().size () == names.size (); }));
	}

	/* the context menu of a row, opened by a real right click; its items' labels */
	std::vector<std::string> menu_of_row (std::string const& row)
	{
		Gdk::Rectangle const r = screen_cell (m->favorites_display (), row, 0);
		click_at (r.get_x () + 10, r.get_y () + r.get_height () / 2, 3);
		std::vector<std::string> v;
		menu = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_visible () && w->property_type () == Gtk::WINDOW_POPUP) {
				menu = menu ? menu : dynamic_cast<Gtk::Menu*> (w->get_child ());
			}
		}
		if (!menu) {
			return v;
		}
		for (Gtk::Widget* w : menu->get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
			v.push_back (l ? (std::string) l->get_text () : "-");
		}
		return v;
	}

	void activate (std::string const& label)
	{
		if (!menu) {
			ADD_FAILURE () << "no menu for " << label;
			return;
		}
		for (Gtk::Widget* w : menu->get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
			if (l && l->get_text () == label) {
				menu->popdown ();
				mi->activate ();
				run_pending ();
				return;
			}
		}
		ADD_FAILURE () << "no item " << label;
	}

	SORREL::PluginInfoList plugs;
	std::vector<std::string> saved_names;
	Gtk::Menu* menu = 0;
};

TEST_F (MixerSideListsTest, TheGroupListFollowsTheSessionAndWritesItsEditsBack)
{
	add_group ("Drums");
	RouteGroup* keys = add_group ("Keys");
	add_group ("Vox");
	EXPECT_EQ (std::vector<std::string> ({ "Drums", "Keys", "Vox" }), rows ());

	/* renamed and hidden elsewhere: the row follows */
	keys->set_name ("Piano");
	keys->set_hidden (true, nullptr);
	ASSERT_TRUE (run_until ([&] { return rows ()[1] == "-Piano"; })) << rows ()[1];
	keys->set_hidden (false, nullptr);

	/* an in-place edit renames the engine group */
	Gtk::CellRendererText* cell =
		dynamic_cast<Gtk::CellRendererText*> (m->groups_display ().get_column (1)->get_first_cell_renderer ());
	ASSERT_TRUE (cell);
	g_signal_emit_by_name (cell->gobj (), "edited", "2", "Choir");
	run_pending ();
	EXPECT_EQ (std::vector<std::string> ({ "Drums", "Piano", "Choir" }), session_groups ());

	/* a drag inserts the row at its new place and deletes the old one */
	Glib::RefPtr<Gtk::ListStore> model = m->groups_model ();
	Mixer_UI::GroupDisplayModelColumns const& c = m->groups_columns ();
	Gtk::TreeModel::iterator third = model->children ()[2];
	Gtk::TreeModel::Row top = *model->prepend ();
	top[c.visible] = (bool) (*third)[c.visible];
	top[c.text] = (std::string) (*third)[c.text];
	top[c.group] = (RouteGroup*) (*third)[c.group];
	model->erase (model->children ()[3]);
	run_pending ();
	EXPECT_EQ (std::vector<std::string> ({ "Choir", "Drums", "Piano" }), session_groups ());
	ASSERT_TRUE (run_until ([&] { return rows () == session_groups (); }));

	/* a removed group's row goes; the refill reorders nothing */
	s->groups ().remove_route_group (s->groups ().route_group_by_name ("Drums"));
	ASSERT_TRUE (run_until ([&] { return rows ().size () == 2; }));
	EXPECT_EQ (std::vector<std::string> ({ "Choir", "Piano" }), session_groups ());
	EXPECT_EQ (session_groups (), rows ());

	/* with no row selected, removing the selected group does nothing */
	m->groups_display ().get_selection ()->unselect_all ();
	m->remove_selected_route_group ();
	run_pending ();
	EXPECT_EQ (2u, s->groups ().list ().size ());
}

TEST_F (MixerSideListsTest, TheShowTickHidesTheGroupsStripsInTheEngine)
{
	RouteGroup* g = add_group ("Pair", { "Track 1", "Track 2" });
	add_group ("Other", { "Track 3" });
	EXPECT_EQ (std::vector<std::string> ({ "Track 1", "Track 2", "Track 3", "Track 4" }), shown_strips ());

	ASSERT_NO_FATAL_FAILURE (click_cell (0, 0));
	ASSERT_TRUE (run_until ([&] { return shown_strips ().size () == 2; }));
	EXPECT_TRUE (g->is_hidden ());
	EXPECT_EQ (std::vector<std::string> ({ "Track 3", "Track 4" }), shown_strips ());
	EXPECT_EQ (std::vector<std::string> ({ "-Pair", "Other" }), rows ());

	ASSERT_NO_FATAL_FAILURE (click_cell (0, 0));
	ASSERT_TRUE (run_until ([&] { return shown_strips ().size () == 4; }));
	EXPECT_FALSE (g->is_hidden ());

	/* any later change of a hidden group hides its strips again */
	g->set_hidden (true, nullptr);
	ASSERT_TRUE (run_until ([&] { return shown_strips ().size () == 2; }));
	m->show_strip (m->strip_list ().front ());
	g->set_gain (!g->is_gain ());
	ASSERT_TRUE (run_until ([&] { return shown_strips ().size () == 2; }));
	g->set_hidden (false, nullptr);
	ASSERT_TRUE (run_until ([&] { return shown_strips ().size () == 4; }));
}

TEST_F (MixerSideListsTest, AnUnnamedGroupIsNamedInItsRow)
{
	RouteGroup* g = add_group ("");
	EXPECT_EQ (std::vector<std::string> ({ "unnamed" }), rows ());
	/* its name cell is being edited at once */
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column = 0;
	m->groups_display ().get_cursor (path, column);
	EXPECT_EQ ("0", path.to_string ());
	EXPECT_EQ (m->groups_display ().get_column (1), column);
	ASSERT_TRUE (xdo ({ "key", "Escape" }));
	settle ();
	screenshot ("mixer-unnamed-group");

	/* a tick on the row gives the group the name it shows */
	ASSERT_NO_FATAL_FAILURE (click_cell (0, 0));
	ASSERT_TRUE (run_until ([&] { return g->is_hidden (); }));
	EXPECT_EQ ("unnamed", g->name ());

	/* later changes show the name as it is: a name cleared elsewhere
	 * leaves the row empty, and a tick then names nothing */
	g->set_name ("");
	ASSERT_TRUE (run_until ([&] { return rows () == std::vector<std::string> ({ "-" }); })) << rows ()[0];
	ASSERT_NO_FATAL_FAILURE (click_cell (0, 0));
	ASSERT_TRUE (run_until ([&] { return !g->is_hidden (); }));
	EXPECT_EQ ("", g->name ());
	EXPECT_EQ (std::vector<std::string> ({ "" }), rows ());
}

TEST_F (MixerSideListsTest, ThePictureHoldsTheStripsAndPutsThemBack)
{
	std::list<MixerStrip*> const before = m->packed_strips ();
	Gtk::Widget* master = m->master_strip ();
	ASSERT_TRUE (master);
	Gtk::Container* master_parent = master->get_parent ();
	int strips_width = 0;
	for (MixerStrip* ms : before) {
		strips_width += ms->get_allocation ().get_width ();
	}

	std::string const png = home + "/mixer.png";
	ASSERT_TRUE (m->screenshot (png));
	Glib::RefPtr<Gdk::Pixbuf> shot = Gdk::Pixbuf::create_from_file (png);
	ASSERT_TRUE (shot);
	/* the four strips and the master, as high as the strip row */
	EXPECT_GE (shot->get_width (), strips_width + master->get_allocation ().get_width ());
	EXPECT_GT (shot->get_height (), 100);
	EXPECT_FALSE (std::filesystem::exists (png + ".part"));
	if (char const* keep = getenv ("MZ_SCREENSHOT_DIR")) {
		shot->save (std::string (keep) + "/mixer-picture.png", "png");
	}

	run_pending ();
	EXPECT_EQ (before, m->packed_strips ());
	EXPECT_EQ (master_parent, master->get_parent ());
	for (MixerStrip* ms : before) {
		EXPECT_TRUE (ms->get_mapped ()) << ms->route ()->name ();
	}
	EXPECT_TRUE (master->get_mapped ());

	/* a folder that is not there: false, and everything back all the same */
	EXPECT_FALSE (m->screenshot (home + "/no/such/folder/mixer.png"));
	run_pending ();
	EXPECT_EQ (master_parent, master->get_parent ());
	EXPECT_TRUE (master->get_mapped ());
}

namespace {

/* the favourites as the list shows them; a preset row as "  label" */
std::vector<std::string>
favorite_rows (Mixer_UI* m)
{
	std::vector<std::string> v;
	for (Gtk::TreeModel::Row const& r : m->favorites_model ()->children ()) {
		v.push_back ((std::string) r[m->favorites_columns ().name]);
		for (Gtk::TreeModel::Row const& c : r.children ()) {
			v.push_back ("  " + (std::string) c[m->favorites_columns ().name]);
		}
	}
	return v;
}

} // namespace

TEST_F (MixerSideListsTest, NewFavouritesComeAfterTheUsersOrderByNameAndTagsFilterThem)
{
	std::shared_ptr<void> const names = favourites_setup ();
	ASSERT_EQ (3u, plugs.size ());
	/* each new favourite after the ones listed */
	favorite ({ 0 });
	favorite ({ 1 });
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m).size () == 2; }));
	EXPECT_EQ (std::vector<std::string> ({ "ABD", "abc" }), favorite_rows (m));

	/* the user drags abc to the top; the next one comes after the two */
	Glib::RefPtr<PluginTreeStore> model = m->favorites_model ();
	Gtk::TreeModel::Row top = *model->prepend ();
	top[m->favorites_columns ().name] = (std::string) model->children ()[2][m->favorites_columns ().name];
	top[m->favorites_columns ().plugin] =
		(std::shared_ptr<SORREL::PluginPreset>) model->children ()[2][m->favorites_columns ().plugin];
	model->erase (model->children ()[2]);
	favorite ({ 2 });
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m).size () == 3; }));
	EXPECT_EQ (std::vector<std::string> ({ "abc", "ABD", "Zed" }), favorite_rows (m));

	/* a tag shows only its favourites; the drop-down offers the favourites' tags */
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	pm.set_tags (plugs[2]->type, plugs[2]->unique_id, "space");
	m->plugin_list_changed ();
	m->favorites_tag_combo ().set_active_text ("space");
	run_pending ();
	EXPECT_EQ (std::vector<std::string> ({ "Zed" }), favorite_rows (m));
	/* the plug-in list changing brings "Show All" back; the order was
	 * taken while only Zed showed, so the others fall back to their
	 * names, ignoring case */
	m->plugin_list_changed ();
	EXPECT_EQ ("Show All", m->favorites_tag_combo ().get_active_text ());
	EXPECT_EQ (std::vector<std::string> ({ "Zed", "abc", "ABD" }), favorite_rows (m));

	/* the order file holds the order shown; "Remove from favorites" takes one out */
	m->save_plugin_order_file ();
	XMLNode order ("x");
	ASSERT_TRUE (pm.load_plugin_order_file (order));
	std::vector<std::string> ids;
	for (XMLNode* n : order.children ("PluginInfo")) {
		std::string id;
		n->get_property ("unique-id", id);
		ids.push_back (id);
	}
	EXPECT_EQ (std::vector<std::string> ({ plugs[2]->unique_id, plugs[1]->unique_id, plugs[0]->unique_id }), ids);
	m->favorites_display ().get_selection ()->select (Gtk::TreeModel::Path ("1"));
	m->remove_selected_from_favorites ();
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m).size () == 2; }));
	EXPECT_EQ (SORREL::PluginManager::Normal, pm.get_status (plugs[1]));
}

TEST_F (MixerSideListsTest, TheMixersStateBringsBackTheSavedFavouriteOrder)
{
	std::shared_ptr<void> const names = favourites_setup ();
	ASSERT_EQ (3u, plugs.size ());
	favorite ({ 0, 1, 2 });
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m).size () == 3; }));
	/* Zed and ABD listed, abc not: the listed ones first, in the file's order */
	XMLNode order ("PluginOrder");
	for (size_t i : { 2, 0 }) {
		order.add_child ("PluginInfo")->set_property ("unique-id", plugs[i]->unique_id);
	}
	SORREL::PluginManager::instance ().save_plugin_order_file (order);
	std::unique_ptr<XMLNode> const state (&m->get_state ());
	m->set_state (*state, 0);
	EXPECT_EQ (std::vector<std::string> ({ "Zed", "ABD", "abc" }), favorite_rows (m));
	/* and the display's own order is what is saved next */
	m->save_plugin_order_file ();
	XMLNode back ("x");
	ASSERT_TRUE (SORREL::PluginManager::instance ().load_plugin_order_file (back));
	ASSERT_EQ (3u, back.children ("PluginInfo").size ());
	std::string last;
	back.children ("PluginInfo").back ()->get_property ("unique-id", last);
	EXPECT_EQ (plugs[1]->unique_id, last);
}

/* With no order file the order an older state kept in its own node is
 * taken; rows without an id and ids of no installed plug-in change
 * nothing, the rest follow by name whatever their case. */
TEST_F (MixerSideListsTest, WithoutAnOrderFileTheStatesOwnOrderIsTaken)
{
	std::shared_ptr<void> const names = favourites_setup ();
	ASSERT_EQ (3u, plugs.size ());
	favorite ({ 0, 1, 2 });
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m).size () == 3; }));
	std::filesystem::remove (SORREL::PluginManager::order_file ());
	XMLNode probe ("x");
	ASSERT_FALSE (SORREL::PluginManager::instance ().load_plugin_order_file (probe));

	XMLNode state ("Mixer");
	XMLNode* order = state.add_child ("PluginOrder");
	order->add_child ("PluginInfo")->set_property ("expanded", true);
	order->add_child ("PluginInfo")->set_property ("unique-id", plugs[2]->unique_id);
	order->add_child ("PluginInfo")->set_property ("unique-id", std::string ("urn:none:such"));
	EXPECT_EQ (0, m->set_state (state, 0));
	EXPECT_EQ (std::vector<std::string> ({ "Zed", "abc", "ABD" }), favorite_rows (m));
	m->set_state (state, 0);
	EXPECT_EQ (std::vector<std::string> ({ "Zed", "abc", "ABD" }), favorite_rows (m)) << "twice as once";
}

TEST_F (MixerSideListsTest, AFavouriteGoesIntoEverySelectedRouteWhereTheMenuSays)
{
	std::shared_ptr<void> const names = favourites_setup ();
	ASSERT_EQ (3u, plugs.size ());
	favorite ({ 0 });
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m).size () == 1; }));
	only_the_main_window ();

	select ({});
	EXPECT_EQ (std::vector<std::string> ({ "No Track/Bus is selected.", "-", "Remove from favorites" }),
		   menu_of_row ("0"));
	menu->popdown ();

	select ({ "Track 1", "Track 2" });
	EXPECT_EQ (std::vector<std::string> ({ "Add at the top", "Add Pre-Fader", "Add Post-Fader", "Add at the end",
					       "-", "Remove from favorites" }),
		   menu_of_row ("0"));
	activate ("Add Post-Fader");
	EXPECT_EQ (std::vector<std::string> ({ "fader", "ABD" }), processors ("Track 1"));
	EXPECT_EQ (std::vector<std::string> ({ "fader", "ABD" }), processors ("Track 2"));
	EXPECT_EQ (std::vector<std::string> ({ "fader" }), processors ("Track 3"));
	menu_of_row ("0");
	activate ("Add Pre-Fader");
	menu_of_row ("0");
	activate ("Add at the end");
	EXPECT_EQ (std::vector<std::string> ({ "ABD", "fader", "ABD", "ABD" }), processors ("Track 1"));
}

TEST_F (MixerSideListsTest, UserPresetsAreChildRowsThatInsertWithTheirValues)
{
	std::shared_ptr<void> const names = favourites_setup ();
	ASSERT_EQ (3u, plugs.size ());
	favorite ({ 0 });
	boost::shared_ptr<SORREL::Plugin> p = SORREL::PluginInsert::factory_for (*plugs[0], 48000) ();
	uint32_t port = 0;
	while (port < p->port_count () &&
	       (p->port_info (port).is_audio || !p->port_info (port).is_input || p->port_info (port).is_event)) {
		++port;
	}
	ASSERT_LT (port, p->port_count ());
	SORREL::Plugin::PortInfo const& pi = p->port_info (port);
	float const v = pi.lower + (pi.upper - pi.lower) * 0.75f;
	p->set_control (port, v);
	p->save_preset ("Wide");
	ASSERT_TRUE (run_until ([&] {
		return favorite_rows (m) == std::vector<std::string> ({ "ABD", "  Wide" });
	})) << favorite_rows (m).size ();

	/* a double click on the preset row: pre-fader, the preset's values */
	select ({ "Track 3" });
	m->favorites_display ().expand_all ();
	m->favorites_display ().row_activated (Gtk::TreeModel::Path ("0:0"), *m->favorites_display ().get_column (0));
	run_pending ();
	EXPECT_EQ (std::vector<std::string> ({ "ABD", "fader" }), processors ("Track 3"));
	boost::shared_ptr<SORREL::PluginInsert> ins;
	for (auto const& proc : s->routes ().route_by_name ("Track 3")->processors ()) {
		auto i = boost::dynamic_pointer_cast<SORREL::PluginInsert> (proc);
		ins = ins ? ins : (i && !i->is_channelstrip () ? i : ins);
	}
	ASSERT_TRUE (ins);
	EXPECT_FLOAT_EQ (v, ins->plugin ()->control (port));

	/* only a user preset's row offers "Delete Preset" */
	only_the_main_window ();
	std::vector<std::string> const items = menu_of_row ("0:0");
	ASSERT_FALSE (items.empty ());
	EXPECT_EQ ("Delete Preset", items.back ());
	activate ("Delete Preset");
	ASSERT_TRUE (run_until ([&] { return favorite_rows (m) == std::vector<std::string> ({ "ABD" }); }));
	EXPECT_TRUE (plugs[0]->get_presets (true).empty ());
	EXPECT_NE ("Delete Preset", menu_of_row ("0").back ());
	menu->popdown ();
}

TEST_F (MixerSideListsTest, DraggingAFavouriteReordersTheListButNeverNestsIt)
{
	std::shared_ptr<void> const names = favourites_setup ();
	ASSERT_EQ (3u, plugs.size ());
	favorite ({ 0 });
	favorite ({ 1 });
	/* abc with a user preset, shown expanded */
	boost::shared_ptr<SORREL::Plugin> p = SORREL::PluginInsert::factory_for (*plugs[1], 48000) ();
	p->save_preset ("Wide");
	ASSERT_TRUE (run_until ([&] {
		return favorite_rows (m) == std::vector<std::string> ({ "ABD", "abc", "  Wide" });
	}));
	m->favorites_display ().expand_row (Gtk::TreeModel::Path ("1"), true);
	only_the_main_window ();

	/* onto the upper edge of the first row: before it, still expanded, and that order is kept */
	Gdk::Rectangle const first = screen_cell (m->favorites_display (), "0", 0);
	Gdk::Rectangle const second = screen_cell (m->favorites_display (), "1", 0);
	ASSERT_TRUE (drag_between (second.get_x () + 10, second.get_y () + second.get_height () / 2,
				   first.get_x () + 10, first.get_y () + 1));
	EXPECT_TRUE (run_until ([&] {
		return favorite_rows (m) == std::vector<std::string> ({ "abc", "  Wide", "ABD" });
	})) << favorite_rows (m).size ();
	EXPECT_TRUE (m->favorites_display ().row_expanded (Gtk::TreeModel::Path ("0")));
	m->save_plugin_order_file ();
	XMLNode order ("x");
	ASSERT_TRUE (SORREL::PluginManager::instance ().load_plugin_order_file (order));
	std::string id;
	ASSERT_FALSE (order.children ("PluginInfo").empty ());
	order.children ("PluginInfo").front ()->get_property ("unique-id", id);
	EXPECT_EQ (plugs[1]->unique_id, id);

	/* onto the middle of a row: it stays a favourite of its own, never a child */
	Gdk::Rectangle const last = screen_cell (m->favorites_display (), "1", 0);
	ASSERT_TRUE (drag_between (last.get_x () + 10, last.get_y () + last.get_height () / 2, first.get_x () + 10,
				   first.get_y () + first.get_height () / 2));
	run_pending ();
	std::vector<std::string> rows = favorite_rows (m);
	std::sort (rows.begin (), rows.end ());
	EXPECT_EQ (std::vector<std::string> ({ "  Wide", "ABD", "abc" }), rows);
	p->remove_preset ("Wide");
}
