/* AppFixture's program on a JACK server of its own: the start and stop
 * of the suites that talk to other JACK clients. */
#pragma once

#include <cstdlib>

#include <glibmm/miscutils.h>

#include "sorrel/audioengine.h"
#include "sorrel/session.h"

#include "jack_test_server.h"
#include "tests/app_fixture.h"

/* Returns with no server made, and no failure raised here, when jackd is not on the path, so a
   suite must check for that itself. */
inline void
AppFixture::start_on_jack_session (std::string const& tmpl, bool synced, std::function<void ()> const& before_engine,
				   std::string const& client)
{
	if (Glib::find_program_in_path ("jackd").empty () || !fresh_folders (tmpl)) {
		return;
	}
	std::vector<std::string> server_args { "--no-realtime" };
	if (synced) {
		server_args.insert (server_args.end (), { "--sync", "-t", "10000" });
	}
	/* 256 frames at 48000 Hz make a cycle of about 5.3 ms. */
	jack_server =
		new SorrelTest::JackTestServer ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" }, server_args);
	ASSERT_TRUE (jack_server->start ()) << jack_server->error ();
	start_ui ();
	/* An ASSERT inside the callback leaves only the callback; the wrapper ends the start here too,
	   before the engine connects. */
	if (before_engine) {
		ASSERT_NO_FATAL_FAILURE (before_engine ());
	}
	SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
	ASSERT_TRUE (e->set_backend ("JACK", client, ""));
	ASSERT_EQ (0, e->start ());
	ui->post_engine ();
	SORREL::BusProfile bp;
	ASSERT_EQ (0, ui->build_session (home + "/Song", "Song", "", bp, true));
	run_pending ();
}

inline void
AppFixture::stop_jack_session ()
{
	/* The engine stops first, while the server it is a client of still runs. */
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		e->stop ();
	}
	/* Null after a start that returned early, or on a second call. */
	if (jack_server) {
		jack_server->stop ();
		delete jack_server;
		jack_server = nullptr;
	}
	remove_home ();
}
