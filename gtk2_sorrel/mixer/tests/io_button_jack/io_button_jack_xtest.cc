/* A track's input button on a JACK server of the test's own (dummy
 * driver, two capture ports): the menu offers the server's capture
 * ports, and choosing one makes a connection the server's own tools
 * see. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <glibmm/spawn.h>

#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/port.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "io_strip.h"
#include "tests/jack_app_fixture.h"

namespace {

/* "jack_lsp -c": each port, then its connections indented below it */
std::vector<std::string>
connections_seen_by_the_server (std::string const& port)
{
	std::string out;
	int status = -1;
	try {
		Glib::spawn_sync ("", std::vector<std::string> { "jack_lsp", "-c" }, Glib::SPAWN_SEARCH_PATH,
				  sigc::slot<void> (), &out, nullptr, &status);
	} catch (Glib::Error const&) {
		return std::vector<std::string> ();
	}
	std::vector<std::string> found;
	std::istringstream in (out);
	std::string line;
	bool under = false;
	while (std::getline (in, line)) {
		if (!line.empty () && line[0] != ' ') {
			under = line == port;
		} else if (under) {
			found.push_back (line.substr (line.find_first_not_of (' ')));
		}
	}
	return found;
}

class IOButtonJackTest : public AppFixture
{
protected:
	static void SetUpTestSuite () { start_on_jack_session ("/tmp/mz-iobutton-jack-XXXXXX", false, {}, ""); }
	static void TearDownTestSuite () { stop_jack_session (); }
};

TEST_F (IOButtonJackTest, TheInputButtonOffersAndConnectsTheServersCapturePorts)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::Route> vox = s->routes ().new_audio_track (1, 2, nullptr, 1, "Vox").front ();
	std::string const in = vox->input ()->audio (0)->full_name ();
	/* a new track takes the first capture port */
	ASSERT_TRUE (run_until (
		[&] { return connections_seen_by_the_server ("system:capture_1") == std::vector<std::string> { in }; },
		2000));

	IOStrip v (s);
	v.set_route (vox);
	v.win.present ();
	settle ();
	EXPECT_TRUE (run_until ([&] { return v.input.get_text () == "In: 1"; })) << v.input.get_text ();

	ASSERT_TRUE (click (v.input, 1));
	ASSERT_TRUE (run_until ([&] { return v.input.menu ().get_mapped (); }));
	std::vector<std::string> const items = menu_labels (v.input.menu ());
	EXPECT_EQ ((std::vector<std::string> { "Disconnect", "-", "in 1", "in 2", "-", "Add audio port",
					       "Add MIDI port", "-", "Routing Grid" }),
		   items);
	Gtk::MenuItem* in2 = menu_item (v.input.menu (), "in 2");
	ASSERT_TRUE (in2);
	ASSERT_TRUE (click (*in2, 1));

	EXPECT_TRUE (run_until (
		[&] { return connections_seen_by_the_server ("system:capture_2") == std::vector<std::string> { in }; },
		2000));
	EXPECT_TRUE (connections_seen_by_the_server ("system:capture_1").empty ()) << "exclusive";
	EXPECT_TRUE (run_until ([&] { return v.input.get_text () == "In: 2"; })) << v.input.get_text ();

	/* a change the server tells of: the label follows */
	ASSERT_EQ (0, system (("jack_disconnect system:capture_2 '" + in + "'").c_str ()));
	EXPECT_TRUE (run_until ([&] { return v.input.get_text () == "In: -"; })) << v.input.get_text ();
	s->routes ().remove_route (vox);
	run_pending ();
}

} // namespace
