/* A running program on a JACK server of the test's own (dummy driver,
 * two capture and two playback ports), with a session, and a client of
 * the test's that registers ports of other programs. */
#pragma once

#include <string>
#include <vector>

#include <jack/jack.h>

#include "jack_test_server.h"

#include "routing/port_matrix_body.h"
#include "tests/jack_app_fixture.h"

class RoutingFixture : public AppFixture
{
protected:
	/* clients of other programs, by name */
	static inline std::vector<jack_client_t*> clients;

	/* once for the whole program: one application object */
	static void SetUpTestSuite ()
	{
		if (ui) {
			return;
		}
		::testing::AddGlobalTestEnvironment (new Ending);
		start_on_jack_session ("/tmp/mz-routing-XXXXXX", false, {}, "");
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
		stop_jack_session ();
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
			c = SorrelTest::open_test_client (client, JackUseExactName, &st);
			ASSERT_TRUE (c) << client << ": status " << std::hex << (int) st;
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
