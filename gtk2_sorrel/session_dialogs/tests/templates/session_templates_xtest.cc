/* Script templates in the running program: the chooser lists the setup
 * scripts of the user's and the program's script folders before the
 * template folders; a new session from one runs its script once the user
 * agrees (the program's own run without asking), and a failing script
 * leaves the session open with a message saying why. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/image.h>
#include <gtkmm/treeview.h>
#include <utime.h>

#include "kiln/error.h"
#include "kiln/receiver.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/io.h"
#include "sorrel/luascripting.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "config/ui_configuration.h"
#include "session_dialogs/add_route_dialog.h"
#include "session_dialogs/session_dialog.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"

/* last: Xlib defines names such as None */
#include <X11/keysym.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

namespace {

struct Errors : public Receiver {
	Errors () { listen_to (Kiln::error); }
	~Errors () override { hangup (); }
	std::vector<std::string> told;
	void receive (Transmitter::Channel, char const* msg) override { told.push_back (msg); }
};

std::vector<std::string>
route_names (SORREL::Session& s)
{
	std::vector<std::string> r;
	for (auto const& route : s.routes ().get_routelist (true)) {
		r.push_back (route->name ());
	}
	std::sort (r.begin (), r.end ());
	return r;
}

/* the first picture among the widget's descendants, or none */
Gtk::Image*
first_image (Gtk::Widget& w)
{
	if (Gtk::Image* i = dynamic_cast<Gtk::Image*> (&w)) {
		return i;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			if (Gtk::Image* i = first_image (*child)) {
				return i;
			}
		}
	}
	return 0;
}

/* what the X server's key repeat delivers while Return is held */
void
repeat_return_into (GtkWidget* d)
{
	for (int i = 0; i < 3; ++i) {
		GdkEvent* e = gdk_event_new (GDK_KEY_PRESS);
		e->key.window = GDK_WINDOW (g_object_ref (gtk_widget_get_window (d)));
		e->key.send_event = TRUE;
		e->key.time = GDK_CURRENT_TIME;
		e->key.keyval = GDK_Return;
		e->key.hardware_keycode = XKeysymToKeycode (gdk_x11_get_default_xdisplay (), XK_Return);
		gtk_main_do_event (e);
		gdk_event_free (e);
	}
	/* a button the keys activated clicks after a moment */
	for (int i = 0; i < 50; ++i) {
		while (gtk_events_pending ()) {
			gtk_main_iteration ();
		}
		g_usleep (10000);
	}
}

class SessionTemplates : public AppFixture
{
protected:
	static inline std::string user_scripts, system_scripts;

	static void SetUpTestSuite ()
	{
		bool const ready = fresh_folders ("/tmp/mz-templates-XXXXXX");
		std::atexit ([] {
			std::error_code ec;
			std::filesystem::remove_all (home, ec);
		});
		if (!ready) {
			return;
		}
		/* the program's own scripts: a second data folder after the resources */
		std::string const sys = home + "/sys";
		setenv ("SORREL_DATA_PATH", (std::string (getenv ("SORREL_DATA_PATH")) + ":" + sys).c_str (), 1);
		system_scripts = sys + "/scripts";
		g_mkdir_with_parents (system_scripts.c_str (), 0755);
		start_ui ();
		user_scripts = SORREL::LuaScripting::user_script_dir ();
		ASSERT_FALSE (user_scripts.empty ());
		ASSERT_NO_FATAL_FAILURE (start_engine ());
		ui->attach_to_engine ();

		write (user_scripts + "/four.lua",
		       "sorrel { type = 'SessionInit', name = 'Four Tracks', master_bus = 1,\n"
		       "         description = 'Four mono tracks to record on' }\n"
		       "function factory () return function ()\n"
		       "  Session:new_audio_track (1, 2, 4, 'take')\n"
		       "end end\n");
		write (user_scripts + "/broken.lua", "sorrel { type = 'SessionInit', name = 'Broken' }\n"
						     "function factory () return function () nosuch.call () end end\n");
		write (user_scripts + "/prepare.lua",
		       "sorrel { type = 'EditorAction', name = 'Prepare', session_setup = true }\n"
		       "function factory () return function () Session:new_audio_track (2, 2, 1, 'prep') end end\n");
		write (user_scripts + "/action.lua", "sorrel { type = 'EditorAction', name = 'Plain Action' }\n"
						     "function factory () return function () end end\n");
		write (system_scripts + "/stems.lua",
		       "sorrel { type = 'SessionInit', name = 'Stems', description = 'Two stem busses' }\n"
		       "function factory () return function () Session:new_audio_route (2, 2, 2, 'Stem') end end\n");
		SORREL::LuaScripting::instance ().refresh ();
	}

	static void write (std::string const& path, std::string const& text) { Glib::file_set_contents (path, text); }

	/* the chooser's rows: name and what choosing it answers */
	static std::vector<std::pair<std::string, std::string>> rows_of (SessionDialog& d)
	{
		std::vector<std::pair<std::string, std::string>> r;
		Glib::RefPtr<Gtk::TreeModel> m = d.template_view_ref ().get_model ();
		for (Gtk::TreeModel::Row const& row : m->children ()) {
			std::string name, path;
			row.get_value (0, name);
			row.get_value (1, path);
			r.push_back (std::make_pair (name, path));
		}
		return r;
	}

	static void choose (SessionDialog& d, std::string const& name)
	{
		Glib::RefPtr<Gtk::TreeModel> m = d.template_view_ref ().get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == name) {
				d.template_view_ref ().get_selection ()->select (i);
				return;
			}
		}
		ADD_FAILURE () << "no template row " << name;
	}
};

} // namespace

/* The recent list: a folder with several snapshots is a row named after
 * the folder with a child row per snapshot, and opens the one saved
 * last; the rows of the snapshots count towards the list's height; the
 * stored sort is kept when it is one the list knows, else it becomes
 * name order. A selected row answers before a typed name, and "New
 * Session" drops the selection, so the typed name, trimmed, answers. */
TEST_F (SessionTemplates, RecentListShowsSnapshotsAndKeepsItsSort)
{
	SORREL::RecentSessions before;
	SORREL::read_recent_sessions (before);
	for (auto const& e : before) {
		SORREL::remove_recent_sessions (e.second);
	}
	std::string const root = home + "/recent";
	auto snapshot = [&root] (std::string const& folder, std::string const& name, time_t when) {
		std::string const f = root + "/" + folder + "/" + name + SORREL::statefile_suffix;
		g_mkdir_with_parents ((root + "/" + folder).c_str (), 0755);
		write (f, "<?xml version=\"1.0\"?>\n<Session name=\"" + name +
				  "\" version=\"7000\" sample-rate=\"48000\" modified-with=\"MartenZeta 8.1\"/>\n");
		struct utimbuf t = { when, when };
		utime (f.c_str (), &t);
	};
	snapshot ("Solo", "Solo", 1000000500);
	snapshot ("Multi", "A", 1000000000);
	snapshot ("Multi", "B", 1000000300);
	snapshot ("Multi", "C", 1000000100);
	SORREL::store_recent_sessions ("Solo", root + "/Solo");
	SORREL::store_recent_sessions ("Multi", root + "/Multi");

	struct {
		int stored;
		int kept;
		std::vector<std::string> order;
	} const sorts[] = {
		{ 8, 1, { "Multi", "Solo" } },
		{ 0, 1, { "Multi", "Solo" } },
		{ -1, -1, { "Solo", "Multi" } },
		{ -7, -7, { "Solo", "Multi" } },
	};
	for (auto const& c : sorts) {
		UIConfiguration::instance ().set_recent_session_sort (c.stored);
		SessionDialog d (false, "", "", "", false);
		Gtk::TreeView& v = d.recent_view_ref ();
		Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
		std::vector<std::string> top;
		for (Gtk::TreeModel::Row const& r : m->children ()) {
			std::string n;
			r.get_value (0, n);
			top.push_back (n);
		}
		EXPECT_EQ (top, c.order) << c.stored;
		EXPECT_EQ (UIConfiguration::instance ().get_recent_session_sort (), c.kept) << c.stored;
		int w, h;
		d.recent_scroller_ref ().get_size_request (w, h);
		EXPECT_EQ (h, 300) << "two sessions and three snapshots are five rows";
	}

	UIConfiguration::instance ().set_recent_session_sort (1);
	SessionDialog d (false, "", "", "", false);
	Gtk::TreeView& v = d.recent_view_ref ();
	Gtk::TreeModel::Row multi = *v.get_model ()->children ().begin ();
	std::vector<std::string> kids;
	for (Gtk::TreeModel::Row const& r : multi.children ()) {
		std::string n;
		r.get_value (0, n);
		kids.push_back (n);
	}
	std::sort (kids.begin (), kids.end ());
	EXPECT_EQ (kids, (std::vector<std::string> { "A", "B", "C" }));

	bool is_new = true;
	v.get_selection ()->select (multi);
	EXPECT_EQ (d.session_name (is_new), "B") << "the snapshot saved last";
	EXPECT_FALSE (is_new);
	EXPECT_EQ (d.session_folder (), root + "/Multi");

	d.name_entry_ref ().set_text ("  My Song ");
	EXPECT_EQ (d.session_name (is_new), "B") << "a selected row answers first";
	d.new_session_button_ref ().clicked ();
	EXPECT_EQ (v.get_selection ()->count_selected_rows (), 0);
	EXPECT_EQ (d.session_name (is_new), "My Song");
	EXPECT_TRUE (is_new);
	EXPECT_TRUE (d.use_session_template ());

	for (auto const& e : before) {
		SORREL::store_recent_sessions (e.first, e.second);
	}
}

/* The chooser's first page opens with the program's small splash picture
 * above the choices: it is found among the resources and drawn. */
TEST_F (SessionTemplates, ChoicePageShowsTheSmallSplash)
{
	SessionDialog d (false, "", home, "", false);
	d.show ();
	run_pending ();
	Gtk::Image* image = first_image (d);
	ASSERT_TRUE (image) << "no picture on the choice page";
	ASSERT_TRUE (image->get_pixbuf ());
	EXPECT_EQ (image->get_pixbuf ()->get_width (), 300);
	EXPECT_EQ (image->get_pixbuf ()->get_height (), 150);
	Gtk::Allocation const a = image->get_allocation ();
	Glib::RefPtr<Gdk::Pixbuf> shot = grab_pixels (d);
	/* the fader caps are orange: some stand in the picture's box */
	int orange = 0;
	PixelBox const box =
		clipped ({ a.get_x (), a.get_y (), a.get_x () + a.get_width (), a.get_y () + a.get_height () }, shot);
	for (int y = box.y0; y < box.y1; ++y) {
		for (int x = box.x0; x < box.x1; ++x) {
			uint32_t const p = pixel_at (shot, x, y);
			int const r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
			orange += r > 180 && g > 100 && g < 180 && b < 90;
		}
	}
	EXPECT_GT (orange, 200) << "the picture's box shows no fader caps";
	d.hide ();
}

TEST_F (SessionTemplates, ScriptTemplatesRunOnceAgreedAndFailuresLeaveTheSessionOpen)
{
	SessionDialog d (true, "", home, "", true);
	run_pending ();
	std::vector<std::pair<std::string, std::string>> const rows = rows_of (d);
	ASSERT_GE (rows.size (), 4u);
	EXPECT_EQ (rows[0], std::make_pair (std::string ("Empty Template"), std::string ()));
	EXPECT_EQ (rows[1], std::make_pair (std::string ("Broken"), "urn:sorrel:" + user_scripts + "/broken.lua"));
	EXPECT_EQ (rows[2], std::make_pair (std::string ("Four Tracks"), "urn:sorrel:" + user_scripts + "/four.lua"));
	EXPECT_EQ (rows[3], std::make_pair (std::string ("Prepare"), "urn:sorrel:" + user_scripts + "/prepare.lua"));
	EXPECT_EQ (rows[4], std::make_pair (std::string ("Stems"), "urn:sorrel:" + system_scripts + "/stems.lua"));
	for (auto const& r : rows) {
		EXPECT_NE (r.first, "Plain Action") << "an action that sets up no session is no template";
	}

	struct Case {
		const char* name;
		const char* template_row;
		bool asked;      // the question about running it comes up
		int answer;      // the answer given when it does
		uint32_t master; // master-bus channels the chooser reads from the script
		std::vector<std::string> routes;
		const char* told;         // in the error message, empty for none
		bool held_return = false; // Return held down from before, repeating
	} const cases[] = {
		// clang-format off
		{ "Take", "Four Tracks", true, Gtk::RESPONSE_YES, 1, { "Master", "take 1", "take 2", "take 3", "take 4" }, "" },
		{ "Declined", "Four Tracks", true, Gtk::RESPONSE_NO, 1, { "Master" }, "" },
		{ "Closed", "Four Tracks", true, Gtk::RESPONSE_DELETE_EVENT, 1, { "Master" }, "" },
		{ "Prep", "Prepare", true, Gtk::RESPONSE_YES, 2, { "Master", "prep" }, "" },
		/* the program's own script is not asked about */
		{ "Mix", "Stems", false, 0, 2, { "Master", "Stem 1", "Stem 2" }, "" },
		{ "Bad", "Broken", true, Gtk::RESPONSE_YES, 2, { "Master" }, "attempt to index a nil value (global 'nosuch')" },
		/* the key that led here, still held, does not answer the question unseen */
		{ "Held", "Four Tracks", true, Gtk::RESPONSE_YES, 1, { "Master", "take 1", "take 2", "take 3", "take 4" }, "",
		  true },
		// clang-format on
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		choose (d, c.template_row);
		ASSERT_TRUE (d.use_session_template ());
		std::string const tmpl = d.session_template_name ();
		SORREL::BusProfile bp;
		bp.master_out_channels = d.master_channel_count ();
		EXPECT_EQ (c.master, bp.master_out_channels);

		Answers answers;
		answers.shot_name = std::string ("template-") + c.name;
		answers.steps = { { true, c.answer } };
		answers.start ();
		Errors errors;
		if (c.held_return) {
			ASSERT_EQ (0, system ("xdotool keydown Return"));
			/* the held key's repeats reach the question before it is answered */
			answers.steps[0].before = [] (GtkWidget* d) { repeat_return_into (d); };
		}
		/* the last case's session may have changed since (its lanes settle
		 * on idle): closing it must not ask about saving */
		if (ui->session ()) {
			ui->session ()->set_clean ();
		}
		ASSERT_EQ (0, ui->build_session (home + "/" + c.name, c.name, tmpl, bp, true));
		if (c.held_return) {
			ASSERT_EQ (0, system ("xdotool keyup Return"));
		}
		std::size_t const asked = answers.done;
		answers.steps.clear ();
		run_pending ();

		ASSERT_TRUE (ui->session ());
		SORREL::Session& s = *ui->session ();
		EXPECT_EQ (c.name, s.name ());
		EXPECT_EQ (c.routes, route_names (s));
		EXPECT_EQ (c.master, s.routes ().master_out ()->input ()->n_ports ().n_audio ());
		EXPECT_TRUE (Glib::file_test (home + "/" + c.name + "/" + c.name + ".sorrel", Glib::FILE_TEST_EXISTS));
		ASSERT_EQ (c.asked ? 1u : 0u, asked);
		if (c.asked) {
			/* what is asked names the template and the script's file */
			EXPECT_NE (std::string::npos, answers.texts[0].find (c.template_row)) << answers.texts[0];
			EXPECT_NE (std::string::npos, answers.texts[0].find (tmpl.substr (11))) << answers.texts[0];
		}
		std::string told;
		for (std::string const& e : errors.told) {
			told += e + "\n";
		}
		if (*c.told) {
			EXPECT_NE (std::string::npos, told.find (c.told)) << told;
			EXPECT_NE (std::string::npos, told.find (c.template_row)) << told;
		} else {
			EXPECT_EQ ("", told);
		}
	}
}

TEST_F (SessionTemplates, TemplateFolderScriptRunsAtLoadOnlyWhenAgreed)
{
	SORREL::BusProfile bp;
	/* the session an earlier case left may have changed since (its lanes
	 * settle on idle): closing it must not ask about saving */
	if (ui->session ()) {
		ui->session ()->set_clean ();
	}
	ASSERT_EQ (0, ui->build_session (home + "/Base", "Base", "", bp, true));
	ASSERT_EQ (0, ui->session ()->state ().save_state (""));
	std::string const folder = home + "/cfg-templates/Live Set";
	g_mkdir_with_parents (folder.c_str (), 0755);
	write (folder + "/template.lua",
	       "function factory () return function () Session:new_audio_track (1, 2, 1, 'live') end end\n");

	for (int answer : { Gtk::RESPONSE_NO, Gtk::RESPONSE_YES }) {
		ui->session ()->set_clean ();
		Answers answers;
		answers.steps = { { true, answer } };
		answers.start ();
		ASSERT_EQ (0, ui->load_session (home + "/Base", "Base", folder));
		EXPECT_EQ (1u, answers.done);
		answers.steps.clear ();
		run_pending ();
		ASSERT_TRUE (ui->session ());
		EXPECT_NE (std::string::npos, answers.texts[0].find ("Live Set")) << answers.texts[0];
		std::vector<std::string> const want = answer == Gtk::RESPONSE_YES
							      ? std::vector<std::string> { "Master", "live" }
							      : std::vector<std::string> { "Master" };
		EXPECT_EQ (want, route_names (*ui->session ()));
	}
}

TEST_F (SessionTemplates, TrackSetupScriptsDeclareTheirKeysAndBuildFromTheDialog)
{
	if (ui->session ()) {
		ui->session ()->set_clean ();
	}
	SORREL::BusProfile bp;
	ASSERT_EQ (0, ui->build_session (home + "/Tracks", "Tracks", "", bp, true));
	std::string const script = home + "/tracks.lua";
	write (script, "sorrel { type = 'EditorAction', name = 'Named Tracks', route_setup = true }\n"
		       "function route_setup () return {\n"
		       "  how_many = 2, name = 'Vox', channels = true, nested = { 1 }, [3] = 'numbered' } end\n"
		       "function factory (args) return function ()\n"
		       "  assert (args.group == nil and type (args.strict_io) == 'boolean')\n"
		       "  Session:new_audio_track (args.channels, 2, args.how_many, args.name)\n"
		       "end end\n");
	std::map<std::string, std::string> const want = { { "how_many", "2" },
							  { "name", "Vox" },
							  { "channels", "true" } };
	EXPECT_EQ (want, ui->route_setup_info (script)) << "text keys with plain values, as tostring gives them";
	EXPECT_TRUE (ui->route_setup_info (home + "/none.lua").empty ());

	ui->add_route ();
	run_pending ();
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d);
	d->hide ();
	d->name_entry ().set_text ("Vox");
	d->count_field ().set_value (3);
	ui->meta_route_setup (script);
	EXPECT_EQ ((std::vector<std::string> { "Master", "Vox 1", "Vox 2", "Vox 3" }), route_names (*ui->session ()))
		<< "the dialog's count and name";
	EXPECT_EQ (1u, ui->session ()->routes ().route_by_name ("Vox 1")->input ()->n_ports ().n_audio ());
	ui->session ()->set_clean ();
}
