/* A running program on a JACK server of the test's own (dummy driver,
 * two capture and two playback ports), with a session, and a client of
 * the test's that registers ports of other programs. */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <jack/jack.h>

#include "jack_test_server.h"
#include "routing/port_matrix_body.h"
#include "tests/app_fixture.h"

class RoutingFixture : public AppFixture
{
protected:
	static inline SorrelTest::JackTestServer* server = nullptr;
	/* clients of other programs, by name */
	static inline std::vector<jack_client_t*> clients;

	/* once for the whole program: one application object */
	static void SetUpTestSuite ()
	{
		if (ui) {
			return;
		}
		::testing::AddGlobalTestEnvironment (new Ending);
		if (!fresh_folders ("/tmp/mz-routing-XXXXXX")) {
			return;
		}
		server = new SorrelTest::JackTestServer ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" },
							 { "--no-realtime" });
		setenv ("JACK_DEFAULT_SERVER", server->name ().c_str (), 1);
		ASSERT_TRUE (server->start ()) << server->error ();
		start_ui ();
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		ASSERT_TRUE (e->set_backend ("JACK", "", ""));
		e->set_sample_rate (48000);
		ASSERT_EQ (0, e->start ());
		ui->post_engine ();
		SORREL::BusProfile bp;
		ASSERT_EQ (0, ui->build_session (home + "/Song", "Song", "", bp, true));
		run_pending ();
	}

	struct Ending : public ::testing::Environment {
		void TearDown () override { end (); }
	};

	static void end ()
	{
		for (jack_client_t* c : clients) {
			jack_client_close (c);
		}
		clients.clear ();
		/* the program's client goes before its server, as at a quit */
		if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
			e->stop ();
		}
		if (server) {
			server->stop ();
			delete server;
			server = nullptr;
		}
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	/* a port of another program: "client:port" */
	static void foreign_port (std::string const& client, std::string const& port, bool output)
	{
		jack_client_t* c = nullptr;
		for (jack_client_t* k : clients) {
			if (client == jack_get_client_name (k)) {
				c = k;
			}
		}
		if (!c) {
			jack_status_t st;
			c = jack_client_open (client.c_str (), (jack_options_t) (JackNoStartServer | JackUseExactName),
					      &st);
			ASSERT_TRUE (c) << client;
			/* JACK connects only the ports of active clients */
			ASSERT_EQ (0, jack_activate (c));
			clients.push_back (c);
		}
		ASSERT_TRUE (jack_port_register (c, port.c_str (), JACK_DEFAULT_AUDIO_TYPE,
						 output ? JackPortIsOutput : JackPortIsInput, 0));
	}
};

/* a pointer motion at (x, y) of the body, as the server would send it */
inline void
motion (PortMatrixBody& b, double x, double y)
{
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = b.get_window ()->gobj ();
	ev.x = x;
	ev.y = y;
	gtk_widget_event (GTK_WIDGET (b.gobj ()), (GdkEvent*) &ev);
}
