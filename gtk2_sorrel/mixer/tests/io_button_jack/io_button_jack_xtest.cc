/* A track's input button on a JACK server of the test's own (dummy
 * driver, two capture ports): the menu offers the server's capture
 * ports and other programs' ports, and choosing one makes a connection
 * the server's own tools see. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <glibmm/spawn.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/midi_track.h"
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

/* another program's client with output ports and nothing to play */
struct OtherProgram {
	jack_client_t* client = nullptr;

	OtherProgram (std::string const& name, std::vector<std::pair<std::string, char const*>> const& outs)
	{
		client = jack_client_open (name.c_str (), (jack_options_t) (JackNoStartServer | JackUseExactName),
					   nullptr);
		if (!client) {
			return;
		}
		for (auto const& o : outs) {
			jack_port_register (client, o.first.c_str (), o.second, JackPortIsOutput, 0);
		}
		jack_activate (client);
	}
	~OtherProgram ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	/* what the server has this port of ours connected to */
	std::vector<std::string> connections (std::string const& port) const
	{
		std::vector<std::string> r;
		jack_port_t* p = jack_port_by_name (client, port.c_str ());
		if (char const** c = p ? jack_port_get_all_connections (client, p) : nullptr) {
			for (char const** i = c; *i; ++i) {
				r.push_back (*i);
			}
			jack_free (c);
		}
		return r;
	}
};

bool
has (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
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

/* Other programs' ports are offered under the names the server gives
 * them: one by one to an input of one port, a client's ports together to
 * an input of as many; a MIDI track is offered another track's MIDI
 * output and another program's, never the program's own timecode, clock
 * and machine control outputs. */
TEST_F (IOButtonJackTest, TheInputMenusOfferOtherProgramsPortsByTheirServersNames)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	OtherProgram synth ("synth", { { "left", JACK_DEFAULT_AUDIO_TYPE }, { "right", JACK_DEFAULT_AUDIO_TYPE } });
	OtherProgram keys ("keys", { { "out", JACK_DEFAULT_MIDI_TYPE } });
	ASSERT_TRUE (synth.client && keys.client);
	boost::shared_ptr<SORREL::Route> mono = s->routes ().new_audio_track (1, 2, nullptr, 1, "Mono").front ();
	boost::shared_ptr<SORREL::Route> wide = s->routes ().new_audio_track (2, 2, nullptr, 1, "Wide").front ();
	boost::shared_ptr<SORREL::Route> piano = s->routes ().new_midi_track (1, "Piano").front ();
	s->routes ().new_midi_track (1, "Lead");
	run_pending ();

	struct Case {
		boost::shared_ptr<SORREL::Route> route;
		std::vector<std::string> offered, not_offered;
		std::string choose;
		OtherProgram const& from;
		SORREL::DataType::Symbol type;
		std::vector<std::string> connects; // the other program's ports, in the input's order
		std::string label;
	};
	std::vector<Case> const cases {
		{ mono,
		  { "in 1", "synth:left", "synth:right" },
		  { "synth", "keys:out" },
		  "synth:right",
		  synth,
		  SORREL::DataType::AUDIO,
		  { "synth:right" },
		  "In: synth" },
		{ wide,
		  { "in 1+2", "synth" },
		  { "synth:left", "keys:out" },
		  "synth",
		  synth,
		  SORREL::DataType::AUDIO,
		  { "synth:left", "synth:right" },
		  "In: synth" },
		{ piano,
		  { "keys:out", "Lead/midi_out 1" },
		  { "out", "MMC out", "MTC out", "MIDI clock out", "MIDI Control Out", "synth:left" },
		  "keys:out",
		  keys,
		  SORREL::DataType::MIDI,
		  { "keys:out" },
		  "In: keys" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.route->name ());
		IOStrip v (s);
		v.set_route (c.route);
		v.win.present ();
		settle ();
		ASSERT_TRUE (click (v.input, 1));
		ASSERT_TRUE (run_until ([&] { return v.input.menu ().get_mapped (); }));
		std::vector<std::string> const items = menu_labels (v.input.menu ());
		for (std::string const& o : c.offered) {
			EXPECT_TRUE (has (items, o)) << o;
		}
		for (std::string const& o : c.not_offered) {
			EXPECT_FALSE (has (items, o)) << o;
		}
		Gtk::MenuItem* item = menu_item (v.input.menu (), c.choose);
		ASSERT_TRUE (item) << c.choose;
		ASSERT_TRUE (click (*item, 1));
		std::vector<std::string> inputs;
		for (SORREL::Port* p : c.route->input ()->ports ()) {
			if (p->type () == SORREL::DataType (c.type)) {
				inputs.push_back (p->full_name ());
			}
		}
		ASSERT_EQ (c.connects.size (), inputs.size ());
		for (size_t i = 0; i < inputs.size (); ++i) {
			EXPECT_TRUE (run_until (
				[&] {
					return c.from.connections (inputs[i]) ==
					       std::vector<std::string> { c.connects[i] };
				},
				2000))
				<< c.connects[i];
		}
		/* the button names what feeds it as the server does */
		EXPECT_TRUE (run_until ([&] { return v.input.get_text () == c.label; })) << v.input.get_text ();
	}
	for (auto const& r : SORREL::RouteList (*s->routes ().get_routes ())) {
		if (!r->is_master ()) {
			s->routes ().remove_route (r);
		}
	}
	run_pending ();
}

} // namespace
