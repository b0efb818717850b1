/* A session on the dummy back end in a temporary folder, for meters to be
 * made with (the engine's processors belong to a session). */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>

#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/init.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

/* Brings up the engine, then the session, and takes them down in reverse. A failed step ends the
   process, so a constructed object has a session. */
struct BenchSession {
	SORREL::Session* session = nullptr;
	std::string dir;

	BenchSession ()
	{
		/* A writable array, because g_mkdtemp replaces the Xs in place. */
		char tmpl[] = "/tmp/meter-benchXXXXXX";
		dir = g_mkdtemp (tmpl);
		/* Set before SORREL::init so that configuration is looked up in the temporary folder. */
		setenv ("XDG_CONFIG_HOME", (dir + "/cfg").c_str (), 1);
		if (!SORREL::init (false, true, "", false)) {
			fprintf (stderr, "the engine does not initialise\n");
			exit (1);
		}
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		e->set_backend ("None (Dummy)", "meter-bench", "");
		e->set_sample_rate (48000);
		e->set_buffer_size (256);
		if (e->start ()) {
			fprintf (stderr, "the dummy back end does not start\n");
			exit (1);
		}
		SORREL::BusProfile bp;
		bp.master_out_channels = 2;
		try {
			session = new SORREL::Session (*e, dir + "/S", "S", &bp);
		} catch (std::exception const& x) {
			fprintf (stderr, "no session (is LADSPA_PATH set?): %s\n", x.what ());
			exit (1);
		}
	}
	~BenchSession ()
	{
		/* The session was built on the engine, so it goes before the engine stops; the folder is
		   removed last, once neither is using it. */
		delete session;
		SORREL::AudioEngine::instance ()->stop ();
		std::string const rm = "rm -rf '" + dir + "'";
		if (system (rm.c_str ())) {
		}
	}
};
