/* The program's own scripts that talk to the user, run on a real session
 * as the action buttons run them, with their dialogs answered. */
#include <algorithm>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "scripting/lua_dialog.h"
#include "scripting/lua_instance.h"
#include "tests/dialog_answers.h"
#include "tests/dummy_session.h"
#include "tests/gtk_fixture.h"

using namespace SORREL;

namespace {

// One session serves the whole suite, while gtest builds a new fixture, and so a new interpreter,
// for each test. Tracks a script adds stay in the session, so a test has to compare with the count
// it found.
class ShippedScriptsTest : public DummySessionTest<GtkTest>
{
protected:
	static void SetUpTestSuite ()
	{
		GtkTest::SetUpTestSuite ();
		Setup s;
		s.block = 256;
		ASSERT_NO_FATAL_FAILURE (start_session ("shipped", s));
	}

	LuaState lua;
	std::string printed;
	// Members are destroyed in reverse order, so this goes before printed, which the callback
	// appends to, and before lua.
	Kiln::ScopedConnection print_connection;

	void SetUp ()
	{
		lua.sandbox (false);
		LuaInstance::register_classes (lua.getState ());
		SORREL::LuaBindings::set_session (lua.getState (), session);
		lua.Print.connect_same_thread (print_connection, [this] (std::string s) { printed += s + "\n"; });
	}

	// The session outlives the interpreter, so the binding is taken back while lua still exists.
	void TearDown () { SORREL::LuaBindings::set_session (lua.getState (), 0); }

	/* the script's action, as a slot would run it */
	bool run_action (std::string const& file)
	{
		char const* res = getenv ("MZ_RESOURCES");
		std::string const path = Glib::build_filename (res ? res : ".", "scripts", file);
		std::string text;
		try {
			text = Glib::file_get_contents (path);
		} catch (Glib::FileError const& e) {
			ADD_FAILURE () << path << ": " << e.what ();
			return false;
		}
		// A failure message then shows only what this run printed.
		printed.clear ();
		// The empty sorrel function lets a script call it at load time to no effect. Loading
		// defines factory, which returns the action that the second pair of parentheses runs; if
		// loading fails, that step is skipped.
		bool const ok = lua.do_command ("function sorrel () end\n" + text) == 0 &&
				lua.do_command ("factory () ()") == 0;
		EXPECT_TRUE (ok) << printed;
		return ok;
	}

	static std::vector<std::string> track_names ()
	{
		std::vector<std::string> v;
		for (auto const& r : *session->routes ().get_routes ()) {
			// Routes that are not tracks, such as busses, are left out.
			if (boost::dynamic_pointer_cast<Track> (r)) {
				v.push_back (r->name ());
			}
		}
		return v;
	}
};

TEST_F (ShippedScriptsTest, AddTracksAsksHowManyAndWhatToCallThem)
{
	size_t const before = track_names ().size ();

	/* cancelled: nothing is added */
	{
		Answers a;
		a.steps = { { false, Gtk::RESPONSE_CANCEL } };
		a.start ();
		ASSERT_TRUE (run_action ("add_tracks.lua"));
		EXPECT_EQ (1u, a.done);
		EXPECT_EQ (before, track_names ().size ());
	}

	Answers a;
	a.steps = { { false, Gtk::RESPONSE_ACCEPT, [] (GtkWidget* d) {
			     LuaDialog::Dialog* dlg = dynamic_cast<LuaDialog::Dialog*> (Glib::wrap (GTK_WINDOW (d)));
			     ASSERT_TRUE (dlg);
			     // The size check comes first because the fields are reached by position: 1 is the
			     // count, 2 the name.
			     ASSERT_EQ (4u, dlg->widgets ().size ());
			     dynamic_cast<Gtk::SpinButton*> (dlg->widgets ()[1]->widget ())->set_value (3);
			     dynamic_cast<Gtk::Entry*> (dlg->widgets ()[2]->widget ())->set_text ("Choir");
		     } } };
	a.start ();
	ASSERT_TRUE (run_action ("add_tracks.lua"));
	ASSERT_EQ (1u, a.done);
	std::vector<std::string> names = track_names ();
	ASSERT_EQ (before + 3, names.size ());
	// One name for several tracks gets a number behind it, so 3 times "Choir" ends at "Choir 3".
	for (char const* n : { "Choir 1", "Choir 2", "Choir 3" }) {
		EXPECT_NE (names.end (), std::find (names.begin (), names.end (), n)) << n;
	}
	boost::shared_ptr<Route> r = session->routes ().route_by_name ("Choir 2");
	ASSERT_TRUE (r);
	EXPECT_EQ (1u, r->input ()->n_ports ().n_audio ()) << "mono by default";
}

} // namespace
