/* The mixer's side lists on a running program with four tracks: the
 * route group list follows the session's groups and writes its edits,
 * its "Show" ticks and its reordering to the engine; the window's
 * picture of its strips. */
#include <gtest/gtest.h>

#include <filesystem>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/main.h>

#include "guikit/action_manager.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/app_fixture.h"
#include "xdo.h"

using SORREL::RouteGroup;

class MixerSideListsTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-mixer-lists-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_session ());
		ui->session ()->new_audio_track (1, 2, nullptr, 4, "Track");
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		if (ui && ui->session ()) {
			ui->session ()->set_clean ();
		}
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	void SetUp () override
	{
		m = Mixer_UI::instance ();
		s = ui->session ();
		ASSERT_TRUE (m && s);
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-mixer")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until ([&] { return m->packed_strips ().size () >= 4; }));
		for (RouteGroup* g : s->route_groups ()) {
			s->remove_route_group (g);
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
		for (RouteGroup* g : s->route_groups ()) {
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
		s->add_route_group (g);
		for (std::string const& n : members) {
			g->add (s->route_by_name (n));
		}
		run_until ([&] { return rows ().size () == s->route_groups ().size (); });
		return g;
	}

	/* a real click on the row's cell in the given column */
	void click_cell (int row, int column)
	{
		Gtk::TreeView& tv = m->groups_display ();
		Gdk::Rectangle r;
		tv.get_cell_area (Gtk::TreeModel::Path (std::to_string (row)), *tv.get_column (column), r);
		int ox, oy;
		tv.get_bin_window ()->get_origin (ox, oy);
		int const x = ox + r.get_x () + r.get_width () / 2, y = oy + r.get_y () + r.get_height () / 2;
		ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
		ASSERT_TRUE (xdo ({ "click", "1" }));
		settle ();
	}

	Mixer_UI* m = nullptr;
	SORREL::Session* s = nullptr;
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
	s->remove_route_group (s->route_group_by_name ("Drums"));
	ASSERT_TRUE (run_until ([&] { return rows ().size () == 2; }));
	EXPECT_EQ (std::vector<std::string> ({ "Choir", "Piano" }), session_groups ());
	EXPECT_EQ (session_groups (), rows ());

	/* with no row selected, removing the selected group does nothing */
	m->groups_display ().get_selection ()->unselect_all ();
	m->remove_selected_route_group ();
	run_pending ();
	EXPECT_EQ (2u, s->route_groups ().size ());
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
