/* Processor windows, the preset browser and the inspector on a running
 * program with two tracks, each with the project's LV2 phaser: a double
 * click in a strip's box opens the plug-in's window, which keeps its
 * place in the session across a reload; the browser groups the phaser's
 * own presets (from a bundle of the test's) and loads them; a user preset
 * saved and loaded in the browser sets the plug-in's controls; an
 * unreadable presets file is reported and kept as it is; the inspector
 * shows the route chosen in its list; the box's menu opens an insert's
 * pin window, a double click the phaser's own embedded editor; the
 * window menu opens the plug-ins' DSP load window. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>
#include <unistd.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/automation_control.h"
#include "sorrel/meter.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/ui_configuration.h"
#include "lanes/automation_controller.h"
#include "processors/generic_plugin_ui.h"
#include "processors/io_processor_ui.h"
#include "processors/latency_gui.h"
#include "processors/lv2_plugin_ui.h"
#include "processors/plug_ui_base.h"
#include "processors/plugin_dspload_window.h"
#include "processors/plugin_pin_dialog.h"
#include "processors/plugin_presets_ui.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "processors/processor_window_proxy.h"
#include "processors/return_ui.h"
#include "processors/route_params_ui.h"
#include "processors/send_ui.h"
#include "routing/io_selector.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"

using boost::shared_ptr;
using SORREL::AutomationControl;
using SORREL::PluginInsert;
using SORREL::Processor;

namespace {

const char* phaser_uri = "http://martenzeta.invalid/vk/lv2/mtPhaser/stereo";

std::string
file_text (std::string const& path)
{
	std::ifstream f (path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf ();
	return ss.str ();
}

/* a plug-in that passes its one channel and has nothing but a maker */
class MakerOnly : public SORREL::Plugin
{
public:
	explicit MakerOnly (std::string const& m)
		: _m (m)
	{
		PortInfo in, out;
		in.is_audio = out.is_audio = in.is_input = true;
		out.is_input = false;
		_ports = { in, out };
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "Thing"; }
	std::string label () const override { return "thing"; }
	std::string maker () const override { return _m; }
	uint32_t unique_id () const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override {}

private:
	std::string _m;
};

} // namespace

class ProcessorWindowsTest : public MixerFixture
{
protected:
	/* the tracks and busses window, shown by its action */
	static RouteParams_UI* open_inspector ()
	{
		ActionManager::get_action ("Window", "toggle-inspector")->activate ();
		RouteParams_UI* rp = 0;
		run_until ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if ((rp = dynamic_cast<RouteParams_UI*> (w)) && w->get_mapped ()) {
					return true;
				}
			}
			rp = 0;
			return false;
		});
		return rp;
	}

	/* the phaser's own presets come from a bundle of the test's, on the
	 * LV2 path before anything reads it */
	static void SetUpTestSuite ()
	{
		char tmpl[] = "/tmp/mz-phaser-presets-XXXXXX";
		lv2_dir = mkdtemp (tmpl);
		std::string const bundle = lv2_dir + "/presets.lv2";
		std::filesystem::create_directories (bundle);
		std::string const prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
					     "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
					     "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
		std::string const applies = std::string (" a pset:Preset ; lv2:appliesTo <") + phaser_uri + "> ";
		std::ofstream (bundle + "/manifest.ttl")
			<< prefixes << "<urn:mz-test:wide>" << applies << "; rdfs:seeAlso <wide.ttl> .\n"
			<< "<urn:mz-test:narrow>" << applies << "; rdfs:seeAlso <narrow.ttl> .\n";
		std::ofstream (bundle + "/wide.ttl")
			<< prefixes << "<urn:mz-test:wide>" << applies
			<< "; rdfs:label \"Factory - Wide - Sweep\" ; rdfs:comment \"A slow wide sweep\" ;\n"
			<< "  lv2:port [ lv2:symbol \"mix\" ; pset:value 25.0 ] .\n";
		std::ofstream (bundle + "/narrow.ttl") << prefixes << "<urn:mz-test:narrow>" << applies
						       << "; rdfs:label \"Factory - Narrow - Quick\" ;\n"
						       << "  lv2:port [ lv2:symbol \"mix\" ; pset:value 75.0 ] .\n";
		char const* path = getenv ("LV2_PATH");
		setenv ("LV2_PATH", (lv2_dir + (path ? std::string (":") + path : std::string ())).c_str (), 1);
		start_suite ("/tmp/mz-processor-windows-XXXXXX", 2);
	}

	static void TearDownTestSuite ()
	{
		MixerFixture::TearDownTestSuite ();
		std::error_code ec;
		std::filesystem::remove_all (lv2_dir, ec);
	}

	static inline std::string lv2_dir;

	/* each track with one phaser, nothing but the main window shown */
	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 800);
		ASSERT_NO_FATAL_FAILURE (show_mixer (2));
		only_the_main_window ();
		SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
		if (pm.lv2_plugin_info ().empty ()) {
			pm.refresh ();
		}
		std::shared_ptr<SORREL::PluginInfo> info;
		for (auto const& pi : pm.lv2_plugin_info ()) {
			if (pi->unique_id == phaser_uri) {
				info = pi;
			}
		}
		ASSERT_TRUE (info) << "the phaser is not in the run tree";
		for (int i = 0; i < 2; ++i) {
			shared_ptr<SORREL::Route> r = track (i);
			ASSERT_TRUE (r);
			SORREL::ProcessorList old;
			for (auto const& p : r->processors ()) {
				if (boost::dynamic_pointer_cast<PluginInsert> (p) &&
				    !boost::dynamic_pointer_cast<PluginInsert> (p)->is_channelstrip ()) {
					old.push_back (p);
				}
			}
			ASSERT_EQ (0, r->remove_processors (old));
			shared_ptr<PluginInsert> pi (new PluginInsert (
				*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()),
				r->n_channels ()));
			ASSERT_EQ (0, r->add_processor (pi));
		}
		m->selection ().clear_routes ();
		ASSERT_TRUE (run_until ([&] { return rows (0) == 1 && rows (1) == 1; }));
	}

	shared_ptr<SORREL::Route> track (int i) const
	{
		return s->routes ().route_by_name ("Track " + std::to_string (i + 1));
	}

	ProcessorBox& box (int i) const { return strip ("Track " + std::to_string (i + 1))->processors_box (); }

	size_t rows (int i) const { return box (i).entries ().size (); }

	shared_ptr<PluginInsert> phaser (int i) const
	{
		return boost::dynamic_pointer_cast<PluginInsert> (box (i).entries ().front ()->processor ());
	}

	/* a real double click on the track's plug-in row */
	void double_click_row (int i)
	{
		SorrelWidgets::SorrelButton& b = box (i).entries ().front ()->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (move_pointer (x + b.get_width () * 2 / 3, y + b.get_height () / 2));
		/* well after the last one, or the toolkit counts a triple click */
		g_usleep (800000);
		ASSERT_TRUE (xdo ({ "click", "--repeat", "2", "--delay", "60", "1" }));
		settle ();
		run_pending ();
	}

	/* a real click on an item of a popped-up menu */
	static void click_item (Gtk::Menu& menu, std::string const& path)
	{
		ASSERT_TRUE (run_until ([&] { return menu.get_mapped (); })) << "the menu opened";
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (path));
		ASSERT_TRUE (i) << path;
		ASSERT_TRUE (run_until ([&] { return i->get_mapped (); })) << path;
		ASSERT_TRUE (i->get_sensitive ()) << path;
		int x, y;
		ASSERT_TRUE (screen_origin (*i, x, y));
		ASSERT_TRUE (click_at (x + i->get_width () / 2, y + i->get_height () / 2));
		ASSERT_TRUE (run_until ([&] { return !menu.get_mapped (); })) << "the menu closed";
		run_pending ();
	}

	/* the box's context menu on the track's row, and one of its items */
	void choose_from_menu (int i, char const* name)
	{
		Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
		ASSERT_TRUE (menu);
		SorrelWidgets::SorrelButton& b = box (i).entries ().front ()->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (click_at (x + b.get_width () * 2 / 3, y + b.get_height () / 2, 3));
		ASSERT_NO_FATAL_FAILURE (click_item (*menu, std::string ("/ProcessorMenu/") + name));
	}

	/* Moves a shown window and waits until it is there. The move is asked
	 * again now and then: a window manager still placing a window just
	 * mapped may put it back where it chose. A tall window may be kept
	 * higher on the screen: then only its x is asked for. */
	static testing::AssertionResult move_to (Gtk::Window& w, int px, int py, bool x_only = false)
	{
		w.move (px, py);
		int tries = 0;
		int x = 0, y = 0;
		if (run_until ([&] {
			    w.get_position (x, y);
			    if (x == px && (x_only || y == py)) {
				    return true;
			    }
			    if (++tries % 250 == 0) {
				    w.move (px, py);
			    }
			    return false;
		    })) {
			return testing::AssertionSuccess ();
		}
		int wd, ht;
		w.get_size (wd, ht);
		return testing::AssertionFailure ()
		       << "asked for " << px << "," << py << ", the window of " << wd << "x" << ht << " stayed at " << x
		       << "," << y << " on a screen of " << w.get_screen ()->get_width () << "x"
		       << w.get_screen ()->get_height ();
	}

	/* a window out of the way of the strips, so that their rows stay under the pointer */
	void move_clear_of_strips (Gtk::Window& w)
	{
		SorrelWidgets::SorrelButton& row = box (1).entries ().front ()->button ();
		int rx, ry;
		ASSERT_TRUE (screen_origin (row, rx, ry));
		ASSERT_TRUE (move_to (w, rx + row.get_width () + 60, 234, true));
	}

	PluginUIWindow* editor (int i) const
	{
		ProcessorWindowProxy* wp = ProcessorWindowProxy::find (phaser (i));
		return wp ? dynamic_cast<PluginUIWindow*> (wp->get (false)) : 0;
	}

	/* the "Window" child the session's "UI" node holds for that name */
	XMLNode const* saved_window (std::string const& name) const
	{
		XMLNode* ui_node = s->extra_xml ("UI");
		if (!ui_node) {
			return 0;
		}
		for (XMLNode const* c : ui_node->children ()) {
			std::string n;
			if (c->name () == "Window" && c->get_property ("name", n) && n == name) {
				return c;
			}
		}
		return 0;
	}

	/* the generic editor window of the first track with its preset
	 * browser: its rows show what a preset sets */
	PluginPresetsUI* open_browser ()
	{
		box (0).generic_edit_processor (phaser (0));
		PluginUIWindow* w = editor (0);
		EXPECT_TRUE (w);
		if (!w) {
			return 0;
		}
		w->editor ()->browse_presets ();
		run_pending ();
		return w->editor ()->preset_browser ();
	}

	/* chooses the row of a filter list by its name */
	static bool select_row (Gtk::TreeView& v, std::string const& name)
	{
		Glib::RefPtr<Gtk::TreeModel> model = v.get_model ();
		for (Gtk::TreeModel::iterator i = model->children ().begin (); i != model->children ().end (); ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == name) {
				v.get_selection ()->select (i);
				run_pending ();
				return true;
			}
		}
		return false;
	}

	void TearDown () override
	{
		for (int i = 0; i < 2; ++i) {
			if (rows (i) && editor (i)) {
				editor (i)->hide ();
			}
		}
		run_pending ();
	}
};

TEST_F (ProcessorWindowsTest, APluginWindowOpensFromTheBoxAndKeepsItsPlaceAcrossAReload)
{
	shared_ptr<PluginInsert> pi = phaser (0);
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	std::string const name = "P-" + track (0)->id ().to_s () + "-" + pi->id ().to_s ();
	EXPECT_EQ (name, wp->name ());
	EXPECT_FALSE (wp->get (false)) << "built on first use only";

	/* the phaser's editor writes what the host told it of its background */
	std::string const said = Glib::build_filename (Glib::get_tmp_dir (), "mz-lv2-ui-XXXXXX");
	std::string said_path = said;
	int const said_fd = g_mkstemp (&said_path[0]);
	ASSERT_GE (said_fd, 0);
	fflush (stdout);
	int const saved_stdout = dup (1);
	dup2 (said_fd, 1);
	double_click_row (0);
	bool const shown = run_until ([&] { return editor (0) && editor (0)->get_mapped (); });
	fflush (stdout);
	dup2 (saved_stdout, 1);
	close (saved_stdout);
	close (said_fd);
	std::string told;
	Glib::file_get_contents (said_path).swap (told);
	g_unlink (said_path.c_str ());
	ASSERT_TRUE (shown);
	char want[64];
	snprintf (want, sizeof (want), "HOST BG COLOR RGBA: 0x%x",
		  UIConfiguration::instance ().color ("gtk_background"));
	EXPECT_NE (told.find (want), std::string::npos) << "the editor takes the program's background: " << told;
	PluginUIWindow* w = editor (0);
	EXPECT_EQ ("Track 1: " + pi->name () + " (by MartenZeta)", w->get_title ());
	/* clear of the strip, so that the row stays under the pointer */
	SorrelWidgets::SorrelButton& row = box (0).entries ().front ()->button ();
	int rx, ry;
	ASSERT_TRUE (screen_origin (row, rx, ry));
	int const px = rx + row.get_width () + 60, py = 234;
	ASSERT_TRUE (move_to (*w, px, py));
	/* a second double click on the shown window hides it, a third shows the same window */
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return !w->get_visible (); }));
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return w->get_mapped (); }));
	EXPECT_EQ (w, editor (0));

	ASSERT_EQ (0, ui->save_state_canfail ());
	XMLNode const* saved = saved_window (name);
	ASSERT_TRUE (saved);
	int x = -1, y = -1;
	bool visible = false;
	std::string custom;
	EXPECT_TRUE (saved->get_property ("x-off", x) && saved->get_property ("y-off", y));
	EXPECT_EQ (px, x);
	EXPECT_EQ (py, y);
	EXPECT_TRUE (saved->get_property ("visible", visible) && visible);
	EXPECT_TRUE (saved->get_property ("custom-ui", custom));

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	ASSERT_NO_FATAL_FAILURE (show_mixer (2));
	s = ui->session ();
	ASSERT_TRUE (run_until ([&] { return strip ("Track 1") && rows (0) == 1; }));
	ASSERT_EQ (pi->id (), phaser (0)->id ()) << "the processor keeps its id";
	ProcessorWindowProxy* again = ProcessorWindowProxy::find (phaser (0));
	ASSERT_TRUE (again);
	EXPECT_EQ (name, again->name ());
	EXPECT_TRUE (again->visible ()) << "saved as shown";
	/* the registry's reopening of shown windows builds it where it was */
	WM::Manager::instance ().show_visible ();
	ASSERT_TRUE (run_until ([&] { return editor (0) && editor (0)->get_mapped (); }));
	ASSERT_TRUE (run_until ([&] {
		int x, y;
		editor (0)->get_position (x, y);
		return x == px && y == py;
	}));
	/* and the box's double click hides and shows it */
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return editor (0) && !editor (0)->get_visible (); }));
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return editor (0) && editor (0)->get_mapped (); }));
}

/* An external send's and a port insert's editors are saved with their
 * place and visibility; after a reload the send's window comes back where
 * it was, while the insert's, a dialog, is not reopened. */
TEST_F (ProcessorWindowsTest, SendAndInsertWindowsAreSavedAndReopenedAcrossAReload)
{
	shared_ptr<SORREL::Send> ext = SORREL::Send::create_external (*s, track (0), "ext");
	ext->ensure_io (2);
	ASSERT_EQ (0, track (0)->add_processor (ext, SORREL::PostFader));
	shared_ptr<SORREL::PortInsert> ins (new SORREL::PortInsert (*s, "rack", 2));
	ins->ensure_io (2);
	ASSERT_EQ (0, track (0)->add_processor (ins, SORREL::PostFader));
	ASSERT_TRUE (run_until ([&] { return rows (0) == 3; }));

	SorrelWidgets::SorrelButton& row = box (1).entries ().front ()->button ();
	int rx, ry;
	ASSERT_TRUE (screen_origin (row, rx, ry));
	int const px = rx + row.get_width () + 60;
	struct Kind {
		shared_ptr<Processor> p;
		int y;
		bool reopened;
		std::string name;
	} kinds[] = {
		{ ext, 100, true, "" }, /* high enough for its routing grid to fit under it */
		{ ins, 434, false, "" },
	};
	for (Kind& k : kinds) {
		SCOPED_TRACE (k.p->name ());
		ProcessorWindowProxy* wp = ProcessorWindowProxy::find (k.p);
		ASSERT_TRUE (wp);
		k.name = "P-" + track (0)->id ().to_s () + "-" + k.p->id ().to_s ();
		EXPECT_EQ (k.name, wp->name ());
		box (0).edit_processor (k.p);
		ASSERT_TRUE (run_until ([&] { return wp->get (false) && wp->get (false)->get_mapped (); }));
		Gtk::Window* w = wp->get (false);
		ASSERT_TRUE (move_to (*w, px, k.y));
	}
	ASSERT_EQ (0, ui->save_state_canfail ());
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.p->name ());
		XMLNode const* saved = saved_window (k.name);
		ASSERT_TRUE (saved);
		int x = -1, y = -1;
		bool visible = false;
		EXPECT_TRUE (saved->get_property ("x-off", x) && saved->get_property ("y-off", y));
		EXPECT_EQ (px, x);
		EXPECT_EQ (k.y, y);
		EXPECT_TRUE (saved->get_property ("visible", visible) && visible);
	}

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	ASSERT_NO_FATAL_FAILURE (show_mixer (2));
	s = ui->session ();
	ASSERT_TRUE (run_until ([&] { return strip ("Track 1") && rows (0) == 3; }));
	/* the reloaded processors, by their ids */
	auto reloaded = [&] (Kind const& k) {
		for (ProcessorEntry* e : box (0).entries ()) {
			if (e->processor ()->id () == k.p->id ()) {
				return e->processor ();
			}
		}
		return shared_ptr<Processor> ();
	};
	for (Kind const& k : kinds) {
		ASSERT_TRUE (reloaded (k)) << k.name;
		ProcessorWindowProxy* wp = ProcessorWindowProxy::find (reloaded (k));
		ASSERT_TRUE (wp) << k.name;
		EXPECT_EQ (k.name, wp->name ());
		EXPECT_TRUE (wp->visible ()) << k.name << " saved as shown";
	}
	WM::Manager::instance ().show_visible ();
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.name);
		ProcessorWindowProxy* wp = ProcessorWindowProxy::find (reloaded (k));
		if (!k.reopened) {
			EXPECT_FALSE (wp->get (false)) << "a dialog is not reopened";
			continue;
		}
		ASSERT_TRUE (run_until ([&] { return wp->get (false) && wp->get (false)->get_mapped (); }));
		int x = -1, y = -1;
		ASSERT_TRUE (run_until ([&] {
			wp->get (false)->get_position (x, y);
			return x == px && y == k.y;
		})) << "at "
		    << x << "," << y << ", saved at " << px << "," << k.y << ", height "
		    << wp->get (false)->get_height ();
		wp->hide ();
	}
	SORREL::ProcessorList gone;
	for (Kind const& k : kinds) {
		gone.push_back (reloaded (k));
	}
	ASSERT_EQ (0, track (0)->remove_processors (gone));
	ASSERT_TRUE (run_until ([&] { return rows (0) == 1; }));
}

TEST_F (ProcessorWindowsTest, TheContextMenuOpensEitherKindOfEditorForTheClickedRow)
{
	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	ASSERT_TRUE (menu);
	auto choose = [&] (char const* n) {
		SorrelWidgets::SorrelButton& b = box (1).entries ().front ()->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (click_at (x + b.get_width () * 2 / 3, y + b.get_height () / 2, 3));
		ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
		ASSERT_TRUE (ActionManager::get_action ("ProcessorMenu", n, true)->get_sensitive ()) << n;
		Gtk::MenuItem* i =
			dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (std::string ("/ProcessorMenu/") + n));
		ASSERT_TRUE (i) << n;
		i->activate ();
		ASSERT_TRUE (xdo ({ "key", "Escape" }));
		ASSERT_TRUE (run_until ([&] { return !menu->get_mapped (); })) << "the menu closed";
		run_pending ();
	};
	ASSERT_NO_FATAL_FAILURE (choose ("edit-generic"));
	ASSERT_TRUE (run_until ([&] { return editor (1) && editor (1)->get_mapped (); }));
	EXPECT_FALSE (editor (1)->own_editor_asked ());
	EXPECT_FALSE (editor (0)) << "only the clicked box's selection";
	/* clear of the strip for the next click */
	SorrelWidgets::SorrelButton& row = box (1).entries ().front ()->button ();
	int rx, ry;
	ASSERT_TRUE (screen_origin (row, rx, ry));
	ASSERT_TRUE (move_to (*editor (1), rx + row.get_width () + 60, 234, true));
	ASSERT_NO_FATAL_FAILURE (choose ("edit"));
	ASSERT_TRUE (run_until ([&] { return editor (1) && editor (1)->get_mapped (); }));
	EXPECT_TRUE (editor (1)->own_editor_asked ()) << "the other kind replaced it";
}

TEST_F (ProcessorWindowsTest, ATitleNamesTheRouteTheInsertAndAShortMaker)
{
	struct Case {
		std::string maker;
		std::string by;
	} const cases[] = {
		{ "Jane Doe <jane@example.org>", "Jane Doe" },
		{ "<jane@example.org>", "<jane@example.org>" },
		{ std::string (32, 'm'), std::string (32, 'm') },
		{ std::string (33, 'm'), std::string (32, 'm') + " ..." },
		/* counted in characters, so a name is never cut inside one */
		{ "\xc3\xa9" + std::string (31, 'm') + "\xc3\xa9", "\xc3\xa9" + std::string (31, 'm') + " ..." },
		{ "J\xc3\xb6rg M\xc3\xbcller <j@example.org>", "J\xc3\xb6rg M\xc3\xbcller" },
		{ "", "" },
	};
	for (Case const& c : cases) {
		std::string const maker = c.maker;
		shared_ptr<PluginInsert> pi (new PluginInsert (
			*s, "Thing", [maker] () { return shared_ptr<SORREL::Plugin> (new MakerOnly (maker)); }, 2));
		EXPECT_EQ ("Track 1: Thing (by " + c.by + ")", ProcessorBox::generate_processor_title (pi, track (0)))
			<< c.maker;
		EXPECT_EQ ("Thing (by " + c.by + ")",
			   ProcessorBox::generate_processor_title (pi, shared_ptr<SORREL::Route> ()))
			<< c.maker;
	}
}

/* A renamed route retitles the processor windows that exist; a window
 * that was never opened is not built for it. */
TEST_F (ProcessorWindowsTest, RenamingTheRouteRetitlesOnlyTheWindowsThatExist)
{
	shared_ptr<SORREL::Route> r = track (1);
	shared_ptr<PluginInsert> pi = phaser (1);
	box (1).generic_edit_processor (pi);
	ASSERT_TRUE (run_until ([&] { return editor (1) && editor (1)->get_mapped (); }));
	PluginUIWindow* w = editor (1);
	EXPECT_EQ (0u, w->get_title ().find ("Track 2: ")) << w->get_title ();
	shared_ptr<SORREL::Send> ext = SORREL::Send::create_external (*s, r, "rt send");
	ext->ensure_io (2);
	ASSERT_EQ (0, r->add_processor (ext, SORREL::PostFader));
	/* the next test finds the route as it was, whatever happens here */
	struct Restore {
		shared_ptr<SORREL::Route> r;
		shared_ptr<SORREL::Send> ext;
		~Restore ()
		{
			r->remove_processor (ext);
			r->set_name ("Track 2");
			run_until ([&] { return r->name () == "Track 2"; });
		}
	} restore { r, ext };
	ASSERT_TRUE (run_until ([&] { return rows (1) == 2; }));

	ASSERT_TRUE (r->set_name ("Keys"));
	ASSERT_TRUE (run_until ([&] { return w->get_title ().find ("Keys: ") == 0; })) << w->get_title ();
	EXPECT_EQ (ProcessorBox::generate_processor_title (pi, r), w->get_title ());
	ProcessorWindowProxy* sp = ProcessorWindowProxy::find (ext);
	ASSERT_TRUE (sp);
	EXPECT_FALSE (sp->get (false)) << "the send's window was never opened";
	w->hide ();
}

TEST_F (ProcessorWindowsTest, TheGenericKindReplacesTheWindowAndAGoneProcessorTakesItsWindowAlong)
{
	shared_ptr<PluginInsert> pi = phaser (1);
	box (1).edit_processor (pi);
	ASSERT_TRUE (run_until ([&] { return editor (1) && editor (1)->get_mapped (); }));
	PluginUIWindow* own = editor (1);
	EXPECT_TRUE (own->own_editor_asked ());

	box (1).generic_edit_processor (pi);
	ASSERT_TRUE (run_until ([&] { return editor (1) && editor (1)->get_mapped (); }));
	EXPECT_FALSE (editor (1)->own_editor_asked ());
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	EXPECT_FALSE (wp->state_mask () & Guikit::WindowProxy::Size) << "the other kind has a size of its own";
	std::string const name = wp->name ();
	ASSERT_EQ (0, ui->save_state_canfail ());
	ASSERT_TRUE (saved_window (name));
	std::string custom;
	EXPECT_TRUE (saved_window (name)->get_property ("custom-ui", custom));
	bool yn = true;
	EXPECT_TRUE (Kiln::string_to_bool (custom, yn));
	EXPECT_FALSE (yn);

	/* the generic editor moves the plug-in's control */
	shared_ptr<AutomationControl> c = pi->controls ().front ();
	AutomationController* slider = editor (1)->generic_editor ()->slider (0);
	uint32_t port = 0;
	while (!slider && port < pi->plugin ()->port_count ()) {
		slider = editor (1)->generic_editor ()->slider (++port);
	}
	ASSERT_TRUE (slider);
	c = pi->control (port);
	double const v = c->lower () + (c->upper () - c->lower ()) * 0.75;
	slider->get_adjustment ()->set_value (c->internal_to_interface (v, true));
	EXPECT_NEAR (v, c->get_value (), (c->upper () - c->lower ()) * 0.02);

	ASSERT_EQ (0, track (1)->remove_processor (pi));
	ASSERT_TRUE (run_until ([&] { return rows (1) == 0 && !ProcessorWindowProxy::find (pi); }));
	ASSERT_EQ (0, ui->save_state_canfail ());
	EXPECT_FALSE (saved_window (name)) << "a gone processor's window is not saved";
}

/* A restored kind is the one the engine's requests build, each proxy
 * taking it from the "Window" child of its own name only; a double click
 * still asks for the plug-in's own editor. */
TEST_F (ProcessorWindowsTest, ARestoredKindIsBuiltOnRequestAndADoubleClickStillOpensTheOwnEditor)
{
	ProcessorWindowProxy* a = ProcessorWindowProxy::find (phaser (0));
	ProcessorWindowProxy* b = ProcessorWindowProxy::find (phaser (1));
	ASSERT_TRUE (a && b);
	ASSERT_FALSE (a->get (false) || b->get (false));
	XMLNode ui_node ("UI");
	XMLNode* first = ui_node.add_child ("Window");
	first->set_property ("name", a->name ());
	first->set_property ("custom-ui", "no");
	/* not a window's state, whatever its name says */
	XMLNode* other = ui_node.add_child ("Other");
	other->set_property ("name", b->name ());
	other->set_property ("custom-ui", "no");
	XMLNode* second = ui_node.add_child ("Window");
	second->set_property ("name", b->name ());
	second->set_property ("custom-ui", "yes");
	a->set_state (ui_node, 0);
	b->set_state (ui_node, 0);

	phaser (0)->ShowUI (); /* EMIT SIGNAL */
	phaser (1)->ShowUI (); /* EMIT SIGNAL */
	ASSERT_TRUE (run_until (
		[&] { return editor (0) && editor (0)->get_mapped () && editor (1) && editor (1)->get_mapped (); }));
	EXPECT_FALSE (editor (0)->own_editor_asked ()) << "saved as generic";
	EXPECT_FALSE (a->built_custom ());
	EXPECT_TRUE (editor (1)->own_editor_asked ()) << "its own child says so";
	editor (1)->hide ();

	box (0).edit_processor (phaser (0));
	ASSERT_TRUE (run_until ([&] {
		return editor (0) && editor (0)->get_mapped () && editor (0)->own_editor_asked ();
	})) << "a new window with the plug-in's own editor";
	EXPECT_TRUE (a->built_custom ());
}

TEST_F (ProcessorWindowsTest, AUserPresetSavedAndLoadedInTheBrowserSetsTheControls)
{
	PluginPresetsUI* b = open_browser ();
	ASSERT_TRUE (b);
	shared_ptr<PluginInsert> pi = phaser (0);
	shared_ptr<AutomationControl> c = pi->controls ().front ();
	double const lo = c->lower (), hi = c->upper ();
	double const saved_value = lo + (hi - lo) * 0.25;
	c->set_value (saved_value);
	run_pending ();

	EXPECT_FALSE (b->save_button ().get_sensitive ()) << "no name yet";
	b->name_entry ().set_text ("Slow & <wide>");
	ASSERT_TRUE (b->save_button ().get_sensitive ());
	b->save_button ().signal_clicked ();
	run_pending ();
	std::vector<std::string> const labels = b->listed_labels ();
	ASSERT_NE (labels.end (), std::find (labels.begin (), labels.end (), "Slow & <wide>"));
	EXPECT_NE (std::string::npos,
		   file_text (SORREL::PluginManager::presets_file ()).find ("Slow &amp; &lt;wide&gt;"))
		<< "kept in the user's folder";
	/* next to the plug-in's own bank the user's presets form one */
	EXPECT_TRUE (b->bank_scroller ().get_visible ());
	ASSERT_TRUE (select_row (b->bank_view (), "-User-"));
	EXPECT_EQ ((std::vector<std::string> { "Slow & <wide>" }), b->listed_labels ());

	c->set_value (lo + (hi - lo) * 0.9);
	run_pending ();
	ASSERT_TRUE (b->select_preset ("Slow & <wide>"));
	EXPECT_EQ ("(user preset)", b->description ());
	ASSERT_TRUE (b->load_button ().get_sensitive ());
	b->load_button ().signal_clicked ();
	ASSERT_TRUE (run_until ([&] { return std::abs (c->get_value () - saved_value) < 1e-4; }));
	EXPECT_TRUE (pi->last_preset ().valid);
	EXPECT_FALSE (b->load_button ().get_sensitive ()) << "the loaded preset is not loaded again";
	/* the slider follows */
	ASSERT_TRUE (editor (0)->generic_editor ());
	AutomationController* slider = editor (0)->generic_editor ()->slider (0);
	for (uint32_t p = 1; !slider && p < pi->plugin ()->port_count (); ++p) {
		slider = editor (0)->generic_editor ()->slider (p);
	}
	ASSERT_TRUE (slider);
	ASSERT_TRUE (slider->control () == c) << "the first control's row";
	EXPECT_TRUE (run_until ([&] {
		return std::abs (c->interface_to_internal (slider->get_adjustment ()->get_value (), true) -
				 saved_value) < (hi - lo) * 0.02;
	}));

	/* changed since: still not loadable from here, and no longer marked */
	EXPECT_FALSE (pi->parameter_changed_since_last_preset ());
	c->set_value (lo + (hi - lo) * 0.6);
	run_pending ();
	EXPECT_TRUE (pi->parameter_changed_since_last_preset ());
	EXPECT_FALSE (b->load_button ().get_sensitive ());

	/* the other track's phaser lists the same user preset and takes it */
	shared_ptr<PluginInsert> other = phaser (1);
	std::vector<SORREL::Plugin::PresetRecord> const presets = other->plugin ()->get_presets ();
	auto const rec = std::find_if (presets.begin (), presets.end (), [] (SORREL::Plugin::PresetRecord const& r) {
		return r.label == "Slow & <wide>";
	});
	ASSERT_NE (presets.end (), rec);
	EXPECT_TRUE (rec->user);
	ASSERT_TRUE (other->load_preset (*rec));
	EXPECT_NEAR (saved_value, other->controls ().front ()->get_value (), 1e-4);
}

TEST_F (ProcessorWindowsTest, ThePluginsOwnPresetsAreGroupedByTheirLabelsAndLoad)
{
	PluginPresetsUI* b = open_browser ();
	ASSERT_TRUE (b);
	/* a tool window of its own over the editor, made once and kept */
	PlugUIBase* bar = editor (0)->editor ();
	SorrelWindow* bw = bar->preset_browser_window ();
	ASSERT_TRUE (bw);
	EXPECT_EQ ("Select Preset", bw->get_title ());
	EXPECT_EQ (static_cast<Gtk::Window*> (editor (0)), bw->get_transient_for ());
	EXPECT_EQ (bw, b->get_parent ());
	EXPECT_TRUE (bw->get_visible ());
	bw->hide ();
	bar->browse_presets ();
	run_pending ();
	EXPECT_EQ (bw, bar->preset_browser_window ());
	EXPECT_EQ (b, bar->preset_browser ());
	EXPECT_TRUE (bw->get_visible () && b->get_visible ());

	shared_ptr<PluginInsert> pi = phaser (0);
	int const mix_port = pi->plugin ()->port_by_name ("Wet/Dry Mix");
	ASSERT_LE (0, mix_port);
	shared_ptr<AutomationControl> mix = pi->control (mix_port);
	ASSERT_TRUE (mix);

	std::vector<std::string> const labels = b->listed_labels ();
	ASSERT_NE (labels.end (), std::find (labels.begin (), labels.end (), "Factory - Wide - Sweep"));
	ASSERT_NE (labels.end (), std::find (labels.begin (), labels.end (), "Factory - Narrow - Quick"));
	/* two categories: their list shows */
	EXPECT_TRUE (b->category_scroller ().get_visible ());

	ASSERT_TRUE (b->select_preset ("Factory - Wide - Sweep"));
	EXPECT_EQ ("A slow wide sweep", b->description ());
	ASSERT_TRUE (b->load_button ().get_sensitive ());
	b->load_button ().signal_clicked ();
	ASSERT_TRUE (run_until ([&] { return std::abs (mix->get_value () - 25.0) < 1e-3; }));
	EXPECT_EQ ("Factory - Wide - Sweep", pi->last_preset ().label);
	EXPECT_FALSE (pi->last_preset ().user);

	/* the category "Narrow" leaves its one preset */
	ASSERT_TRUE (select_row (b->category_view (), "Narrow"));
	EXPECT_EQ ((std::vector<std::string> { "Factory - Narrow - Quick" }), b->listed_labels ());
}

TEST_F (ProcessorWindowsTest, AnUnreadablePresetsFileIsReportedAndKeptAsItIs)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	std::string const path = SORREL::PluginManager::presets_file ();
	std::filesystem::create_directories (std::filesystem::path (path).parent_path ());
	std::string const broken = "<?xml version=\"1.0\"?>\n<PluginPresets><Preset label=\"half";
	{
		std::ofstream f (path, std::ios::binary | std::ios::trunc);
		f << broken;
	}
	pm.load_user_files ();
	ASSERT_TRUE (pm.presets_file_unreadable ());

	PluginPresetsUI* b = open_browser ();
	ASSERT_TRUE (b);
	EXPECT_NE (std::string::npos, b->note ().get_text ().find (path)) << b->note ().get_text ();
	for (std::string const& l : b->listed_labels ()) {
		EXPECT_EQ (0u, l.find ("Factory - ")) << "only the plug-in's own: " << l;
	}
	b->name_entry ().set_text ("Anything");
	EXPECT_FALSE (b->save_button ().get_sensitive ());
	EXPECT_FALSE (b->save_preset ());
	/* nor through the engine */
	EXPECT_FALSE (phaser (0)->save_preset ("Anything").valid);
	EXPECT_EQ (broken, file_text (path));
	EXPECT_FALSE (std::filesystem::exists (path + ".damaged"));

	/* mended, it is read again */
	std::filesystem::remove (path);
	pm.load_user_files ();
	EXPECT_FALSE (pm.presets_file_unreadable ());
	b->update_preset_list ();
	EXPECT_TRUE (b->save_button ().get_sensitive ());
	EXPECT_TRUE (b->note ().get_text ().empty ());
}

TEST_F (ProcessorWindowsTest, TheInspectorShowsTheRouteChosenInItsList)
{
	RouteParams_UI* rp = open_inspector ();
	ASSERT_TRUE (rp);
	EXPECT_EQ ("No Track or Bus Selected", rp->title_label ().get_text ());
	EXPECT_EQ (0u, rp->get_title ().find ("Tracks and Busses")) << rp->get_title ();
	EXPECT_NE (std::string::npos, rp->get_title ().find ("No Track or Bus Selected")) << rp->get_title ();
	EXPECT_FALSE (rp->processor_box ());
	/* its boxes reach the mixer's plug-in selector */
	EXPECT_TRUE (rp->plugin_selector ());
	/* the same session again lists every route once */
	rp->set_session (s);
	run_pending ();
	EXPECT_EQ (s->routes ().get_routes ()->size (), rp->route_display ().get_model ()->children ().size ());

	/* a real click on Track 2's row */
	Gtk::TreeModel::Path row2;
	Glib::RefPtr<Gtk::TreeModel> model = rp->route_display ().get_model ();
	int n = 0;
	for (Gtk::TreeModel::iterator i = model->children ().begin (); i != model->children ().end (); ++i, ++n) {
		std::string text;
		i->get_value (0, text);
		if (text == "Track 2") {
			row2 = model->get_path (i);
		}
	}
	ASSERT_FALSE (row2.empty ());
	Gdk::Rectangle cell;
	rp->route_display ().get_cell_area (row2, *rp->route_display ().get_column (0), cell);
	int bx, by;
	rp->route_display ().convert_tree_to_widget_coords (cell.get_x (), cell.get_y (), bx, by);
	int ox, oy;
	ASSERT_TRUE (screen_origin (rp->route_display (), ox, oy));
	ASSERT_TRUE (click_at (ox + bx + 10, oy + by + cell.get_height () / 2));
	ASSERT_TRUE (run_until ([&] { return rp->current_route () == track (1); }));
	EXPECT_EQ ("Track 2", rp->title_label ().get_text ());
	EXPECT_NE (std::string::npos, rp->get_title ().find ("Track 2"));
	ASSERT_TRUE (rp->processor_box ());
	EXPECT_EQ (track (1), rp->processor_box ()->route ());
	ASSERT_TRUE (run_until ([&] { return rp->processor_box ()->entries ().size () == 1; }));
	ASSERT_TRUE (rp->input_selector () && rp->output_selector ());
	EXPECT_EQ (track (1)->input (), rp->input_selector ()->io ());
	EXPECT_EQ (track (1)->output (), rp->output_selector ()->io ());

	/* renaming the current route renames its row and the title */
	ASSERT_TRUE (track (1)->set_name ("Bass"));
	ASSERT_TRUE (run_until ([&] { return rp->title_label ().get_text () == "Bass"; }));
	std::string text;
	model->get_iter (row2)->get_value (0, text);
	EXPECT_EQ ("Bass", text);

	/* the plug-in chosen in the inspector's box shows its editor beside it */
	rp->processor_box ()->processor_selected (rp->processor_box ()->entries ().front ()->processor ());
	ASSERT_TRUE (dynamic_cast<GenericPluginUI*> (rp->active_view ()));
	EXPECT_EQ (rp->processor_box ()->entries ().front ()->processor (), rp->current_processor ());
	/* it gets the room it asks for, beside the box and not over it, once
	 * the window has grown to hold it */
	Gtk::Widget* const view = rp->active_view ();
	EXPECT_TRUE (run_until ([&] { return view->get_allocation ().get_width () >= view->size_request ().width; }))
		<< view->get_allocation ().get_width () << " of " << view->size_request ().width << " px";
	Gtk::Allocation const box = rp->processor_box ()->get_allocation ();
	EXPECT_GE (view->get_allocation ().get_x (), box.get_x () + box.get_width ());
	/* any change of the route's processors empties it */
	shared_ptr<SORREL::Route> r = s->routes ().route_by_name ("Bass");
	ASSERT_EQ (0, r->remove_processor (rp->current_processor ()));
	ASSERT_TRUE (run_until ([&] { return !rp->active_view () && !rp->current_processor (); }));

	/* sends, returns and port inserts have their editors there too; an
	 * aux send has none and empties the pane */
	shared_ptr<SORREL::Send> send = SORREL::Send::create_external (*s, r, "insp send");
	send->ensure_io (2);
	shared_ptr<SORREL::Return> ret (new SORREL::Return (*s, "insp return", 2));
	ret->ensure_io (2);
	shared_ptr<SORREL::PortInsert> ins (new SORREL::PortInsert (*s, "insp insert", 2));
	ins->ensure_io (2);
	shared_ptr<SORREL::InternalSend> aux = SORREL::InternalSend::create_aux (*s, r, shared_ptr<SORREL::Route> ());
	const SORREL::ProcessorList kinds { send, ret, ins, aux };
	ASSERT_EQ (0, r->add_processors (kinds, shared_ptr<Processor> ()));
	ASSERT_TRUE (run_until ([&] { return rp->processor_box ()->entries ().size () == 4; }));
	struct Row {
		shared_ptr<Processor> p;
		std::function<bool (Gtk::Widget*)> shows;
		char const* why;
	} const rows[] = {
		{ send,
		  [&] (Gtk::Widget* w) {
			  auto* u = dynamic_cast<SendUI*> (w);
			  return u && u->send () == send;
		  },
		  "a send's editor" },
		{ ret,
		  [&] (Gtk::Widget* w) {
			  auto* u = dynamic_cast<ReturnUI*> (w);
			  return u && u->retrn () == ret;
		  },
		  "a return's editor" },
		{ ins, [] (Gtk::Widget* w) { return dynamic_cast<PortInsertUI*> (w) != 0; }, "a port insert's editor" },
		{ aux, [] (Gtk::Widget* w) { return w == 0; }, "an aux send: none" },
	};
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		rp->processor_box ()->processor_selected (row.p);
		EXPECT_TRUE (row.shows (rp->active_view ()));
		EXPECT_EQ (row.p == aux ? shared_ptr<Processor> () : row.p, rp->current_processor ());
	}
	rp->processor_box ()->processor_selected (ret);
	/* the meter has no editor: it becomes current and the pane keeps the return's */
	shared_ptr<Processor> const meter = r->peak_meter ();
	rp->processor_box ()->processor_selected (meter);
	EXPECT_TRUE (dynamic_cast<ReturnUI*> (rp->active_view ()));
	EXPECT_EQ (meter, rp->current_processor ());
	ASSERT_EQ (0, r->remove_processors (kinds));
	ASSERT_TRUE (run_until ([&] { return !rp->active_view () && !rp->current_processor (); }));
	ASSERT_TRUE (r->set_name ("Track 2"));
	run_pending ();
	rp->hide ();
}

/* The inspector lets a removed route go: its row, its grids, its box and
 * the title; the header's menu is one menu, offered at every click. */
TEST_F (ProcessorWindowsTest, TheInspectorForgetsARemovedRouteAndItsHeaderOffersANewOne)
{
	RouteParams_UI* rp = open_inspector ();
	ASSERT_TRUE (rp);
	Glib::RefPtr<Gtk::TreeModel> model = rp->route_display ().get_model ();
	size_t const before = model->children ().size ();
	std::list<shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Going");
	ASSERT_EQ (1u, tl.size ());
	shared_ptr<SORREL::Route> const going = tl.front ();
	tl.clear ();
	ASSERT_TRUE (run_until ([&] { return model->children ().size () == before + 1; }));
	Gtk::TreeModel::iterator last = model->children ().begin ();
	std::advance (last, before);
	std::string text;
	last->get_value (0, text);
	EXPECT_EQ ("Going", text) << "a new route is listed last";
	rp->route_display ().get_selection ()->select (last);
	ASSERT_TRUE (run_until ([&] { return rp->current_route () == going; }));
	ASSERT_TRUE (rp->processor_box () && rp->input_selector () && rp->output_selector ());
	EXPECT_NE (std::string::npos, rp->get_title ().find ("Going"));

	s->routes ().remove_route (going);
	ASSERT_TRUE (run_until ([&] { return model->children ().size () == before; }));
	ASSERT_TRUE (run_until ([&] { return !rp->current_route (); }));
	EXPECT_FALSE (rp->processor_box ());
	EXPECT_FALSE (rp->input_selector () || rp->output_selector ());
	EXPECT_FALSE (rp->current_processor ());
	EXPECT_EQ ("No Track or Bus Selected", rp->title_label ().get_text ());
	EXPECT_EQ (std::string::npos, rp->get_title ().find ("Going")) << rp->get_title ();

	/* the column header, clicked twice: the same menu each time */
	Gtk::TreeViewColumn* col = rp->route_display ().get_column (0);
	ASSERT_TRUE (col);
	Gtk::Menu* first = 0;
	for (int i = 0; i < 2; ++i) {
		Gtk::Menu* shown = 0;
		auto mapped = [&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Menu* m = w->get_mapped () ? dynamic_cast<Gtk::Menu*> (w->get_child ()) : 0;
				if (m && m->get_name () == "SorrelContextMenu" && m->items ().size () == 1) {
					shown = m;
					return true;
				}
			}
			return false;
		};
		/* a menu that cannot take the pointer and keyboard gives up
		 * without showing (seen now and then on a busy machine): click
		 * again, as a user would */
		for (int tries = 0; tries < 4 && !shown; ++tries) {
			col->clicked ();
			run_until (mapped, 5000);
		}
		ASSERT_TRUE (shown);
		EXPECT_EQ ("Add Track or Bus", shown->items ().front ().get_label ());
		if (i == 0) {
			first = shown;
		} else {
			EXPECT_EQ (first, shown) << "built once";
		}
		shown->popdown ();
		run_pending ();
	}
	rp->hide ();
}

TEST_F (ProcessorWindowsTest, PinConnectionsInTheMenuOpensThatInsertsPinWindow)
{
	shared_ptr<PluginInsert> pi = phaser (1);
	PluginPinWindowProxy* pp = PluginPinWindowProxy::find (pi);
	ASSERT_TRUE (pp);
	EXPECT_EQ ("PM-" + track (1)->id ().to_s () + "-" + pi->id ().to_s (), pp->name ());
	EXPECT_FALSE (pp->get (false)) << "built on first use only";

	ASSERT_NO_FATAL_FAILURE (choose_from_menu (1, "manage-pins"));
	PluginPinDialog* d = 0;
	ASSERT_TRUE (run_until ([&] {
		d = dynamic_cast<PluginPinDialog*> (pp->get (false));
		return d && d->get_mapped ();
	}));
	EXPECT_EQ (pi, d->widget ().insert ());
	ASSERT_TRUE (PluginPinWindowProxy::find (phaser (0)));
	EXPECT_FALSE (PluginPinWindowProxy::find (phaser (0))->get (false)) << "only the clicked box's insert";
	/* the strip's fixed stages are plug-in inserts too: their editors' Pinout reaches a proxy */
	int stages = 0;
	for (shared_ptr<Processor> const& p : track (1)->processors ()) {
		shared_ptr<PluginInsert> cs = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (cs && cs->is_channelstrip ()) {
			++stages;
			EXPECT_TRUE (PluginPinWindowProxy::find (cs)) << cs->name ();
		}
	}
	EXPECT_GT (stages, 0);

	/* hidden and asked for again: the same window */
	d->hide ();
	ASSERT_NO_FATAL_FAILURE (move_clear_of_strips (*d));
	ASSERT_NO_FATAL_FAILURE (choose_from_menu (1, "manage-pins"));
	ASSERT_TRUE (run_until ([&] { return d->get_mapped (); }));
	EXPECT_EQ (d, pp->get (false));

	/* the insert takes its pin window along */
	ASSERT_EQ (0, track (1)->remove_processor (pi));
	ASSERT_TRUE (run_until ([&] { return rows (1) == 0 && !PluginPinWindowProxy::find (pi); }));
	ASSERT_EQ (0, ui->save_state_canfail ());
	EXPECT_FALSE (saved_window ("PM-" + track (1)->id ().to_s () + "-" + pi->id ().to_s ()));
}

TEST_F (ProcessorWindowsTest, ADoubleClickEmbedsThePhasersOwnEditorAndTheGenericItemTheRows)
{
	ASSERT_TRUE (PluginUIWindow::has_own_editor (*phaser (0)));
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return editor (0) && editor (0)->get_mapped (); }));
	ASSERT_TRUE (editor (0)->own_editor ());
	EXPECT_TRUE (editor (0)->own_editor ()->running ());
	EXPECT_FALSE (editor (0)->generic_editor ()) << "no generic rows beside it";
	ASSERT_NO_FATAL_FAILURE (move_clear_of_strips (*editor (0)));

	ASSERT_NO_FATAL_FAILURE (choose_from_menu (0, "edit-generic"));
	ASSERT_TRUE (run_until ([&] { return editor (0) && editor (0)->get_mapped () && !editor (0)->own_editor (); }));
	ASSERT_TRUE (editor (0)->generic_editor ());
	EXPECT_TRUE (editor (0)->generic_editor ()->get_mapped ());
	ASSERT_NO_FATAL_FAILURE (move_clear_of_strips (*editor (0)));

	/* and "Edit..." brings the plug-in's own editor back */
	ASSERT_NO_FATAL_FAILURE (choose_from_menu (0, "edit"));
	ASSERT_TRUE (run_until ([&] { return editor (0) && editor (0)->get_mapped () && editor (0)->own_editor (); }));
	EXPECT_TRUE (editor (0)->own_editor ()->running ());
	/* hidden and shown again: the same editor, still running */
	PluginUIWindow* w = editor (0);
	LV2PluginUI* own = w->own_editor ();
	ASSERT_NO_FATAL_FAILURE (move_clear_of_strips (*w));
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return !w->get_visible (); }));
	double_click_row (0);
	ASSERT_TRUE (run_until ([&] { return w->get_mapped (); }));
	EXPECT_EQ (w, editor (0));
	EXPECT_EQ (own, w->own_editor ());
	EXPECT_TRUE (own->running ());
}

TEST_F (ProcessorWindowsTest, TheWindowMenusDSPLoadItemListsTheTracksPlugins)
{
	Gtk::MenuItem* top = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/WindowMenu"));
	ASSERT_TRUE (top && top->get_submenu ());
	ASSERT_TRUE (run_until ([&] { return top->get_mapped (); }));
	int x, y;
	ASSERT_TRUE (screen_origin (*top, x, y));
	ASSERT_TRUE (click_at (x + top->get_width () / 2, y + top->get_height () / 2));
	ASSERT_NO_FATAL_FAILURE (click_item (*top->get_submenu (), "/ui/Main/WindowMenu/toggle-plugin-dsp-load"));

	PluginDSPLoadWindow* w = 0;
	ASSERT_TRUE (run_until ([&] {
		for (Gtk::Window* t : Gtk::Window::list_toplevels ()) {
			if ((w = dynamic_cast<PluginDSPLoadWindow*> (t)) && t->get_mapped ()) {
				return true;
			}
		}
		return false;
	}));
	auto frames = [w] () {
		std::vector<std::string> f;
		for (Gtk::Widget* c : w->plugin_box ().get_children ()) {
			if (Gtk::Frame* fr = dynamic_cast<Gtk::Frame*> (c)) {
				f.push_back (fr->get_label ());
			}
		}
		return f;
	};
	ASSERT_TRUE (run_until ([&] { return frames ().size () == 2; }));
	EXPECT_EQ (
		(std::vector<std::string> { "Track 1 - " + phaser (0)->name (), "Track 2 - " + phaser (1)->name () }),
		frames ());
	w->hide ();
}

TEST_F (ProcessorWindowsTest, TheEditorsBarOpensTheLatencyAndPinWindowsOfItsInsert)
{
	shared_ptr<PluginInsert> pi = phaser (1);
	box (1).generic_edit_processor (pi);
	ASSERT_TRUE (run_until ([&] { return editor (1) && editor (1)->get_mapped (); }));
	PluginUIWindow* w = editor (1);
	auto click = [] (Gtk::Widget& b) {
		ASSERT_TRUE (run_until ([&] { return b.get_mapped (); }));
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (click_at (x + b.get_width () / 2, y + b.get_height () / 2));
		run_pending ();
	};

	/* the override window states this insert's latency */
	pi->set_user_latency (100);
	ASSERT_NO_FATAL_FAILURE (click (w->editor ()->latency_button));
	ASSERT_TRUE (run_until (
		[&] { return w->editor ()->latency_window () && w->editor ()->latency_window ()->get_mapped (); }));
	EXPECT_EQ (100.0, w->editor ()->latency_window ()->gui ().adjustment ().get_value ());
	w->editor ()->latency_window ()->hide ();
	pi->unset_user_latency ();

	ASSERT_NO_FATAL_FAILURE (click (w->editor ()->pinout_button));
	PluginPinWindowProxy* pp = PluginPinWindowProxy::find (pi);
	ASSERT_TRUE (pp);
	ASSERT_TRUE (run_until ([&] { return pp->get (false) && pp->get (false)->get_mapped (); }));
	EXPECT_EQ (pi, dynamic_cast<PluginPinDialog&> (*pp->get (false)).widget ().insert ());
	pp->get (false)->hide ();
}
