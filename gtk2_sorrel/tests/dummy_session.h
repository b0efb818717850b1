/* A session on the dummy back end, for the tests of widgets that need the
 * engine and a session but not the application object. start_session ()
 * makes a folder of the suite's own under MZ_TEST_TMP, points the user
 * configuration into it, starts the engine on the dummy back end and makes
 * the session in that folder; the suite's end deletes every session made,
 * stops the engine, gives the environment back and removes the folder.
 * Toolkit is the toolkit fixture the suite stands on (GtkTest, UITest).
 * The test program's thread only; the engine's threads run from
 * start_engine () on. */
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/init.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

template <class Toolkit>
class DummySessionTest : public Toolkit
{
protected:
	struct Setup {
		uint32_t rate = 48000;
		/* the engine's own default, so that no suite runs on the block
		 * another suite of the same program left */
		uint32_t block = 1024;
		/* 0: no master bus, so no channel strip to load */
		uint32_t master_channels = 0;
		/* handed to the engine, whose cycles then run its routes */
		bool played = false;
		/* the program's configuration and data found in the run tree */
		bool run_tree_resources = false;
	};

	/* What the strip, meter and processor tests watch: the engine playing
	 * the session in blocks of 256, through a stereo master bus. */
	static Setup played_session ()
	{
		Setup s;
		s.block = 256;
		s.master_channels = 2;
		s.played = true;
		s.run_tree_resources = true;
		return s;
	}

	/* the suite's own folder */
	static inline std::string root;
	/* the session start_session () made */
	static inline SORREL::Session* session = nullptr;

	/* the session "S"; prefix names the folder */
	static void start_session (std::string const& prefix, Setup const& s)
	{
		ASSERT_NO_FATAL_FAILURE (make_root (prefix, s.run_tree_resources));
		ASSERT_NO_FATAL_FAILURE (start_engine (s.rate, s.block));
		session = add_session ("S", s.master_channels, s.played);
		ASSERT_TRUE (session);
	}
	static void start_session (std::string const& prefix) { start_session (prefix, Setup ()); }

	static void make_root (std::string const& prefix, bool run_tree_resources = false)
	{
		char const* base = getenv ("MZ_TEST_TMP");
		std::string const parent = base ? base : Glib::get_tmp_dir ();
		g_mkdir_with_parents (parent.c_str (), 0755);
		std::string tmpl = Glib::build_filename (parent, prefix + "XXXXXX");
		ASSERT_TRUE (g_mkdtemp (&tmpl[0])) << tmpl << ": " << g_strerror (errno);
		root = tmpl;
		set_env ("XDG_CONFIG_HOME", root + "/cfg");
		if (char const* res = getenv ("MZ_RESOURCES"); res && run_tree_resources) {
			set_env ("SORREL_DATA_PATH", res);
			set_env ("SORREL_CONFIG_PATH", res);
		}
	}

	/* A running engine is stopped first: a rate or block takes at a start. */
	static void start_engine (uint32_t rate, uint32_t block = 1024)
	{
		ASSERT_TRUE (SORREL::init (false, true, nullptr));
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		e->stop ();
		ASSERT_TRUE (e->set_backend ("None (Dummy)", "test", ""));
		ASSERT_EQ (0, e->set_sample_rate (rate));
		ASSERT_EQ (0, e->set_buffer_size (block));
		ASSERT_EQ (0, e->start ()) << e->last_backend_error ();
	}

	/* A new session in the suite's folder at the engine's rate; null, with
	 * the reason as a failure, when it cannot be made. */
	static SORREL::Session* add_session (std::string const& name, uint32_t master_channels = 0, bool played = false)
	{
		SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
		if (!e || root.empty ()) {
			ADD_FAILURE () << "session " << name << ": no engine or folder yet";
			return nullptr;
		}
		SORREL::BusProfile bp;
		bp.master_out_channels = master_channels;
		SORREL::Session* s = nullptr;
		try {
			s = new SORREL::Session (*e, root + "/" + name, name, &bp);
		} catch (std::exception const& x) {
			ADD_FAILURE () << "session " << name << ": " << x.what ();
			return nullptr;
		}
		made.push_back (s);
		if (played) {
			e->set_session (s);
		}
		return s;
	}

	/* A suite with a TearDownTestSuite of its own drops what it holds of
	 * the sessions first, then calls this. */
	static void end_session ()
	{
		/* the session leaves the engine as it goes, so the engine stops after */
		for (auto s = made.rbegin (); s != made.rend (); ++s) {
			delete *s;
		}
		made.clear ();
		session = nullptr;
		if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
			e->stop ();
		}
		for (auto v = saved_env.rbegin (); v != saved_env.rend (); ++v) {
			if (v->second) {
				setenv (v->first.c_str (), v->second->c_str (), 1);
			} else {
				unsetenv (v->first.c_str ());
			}
		}
		saved_env.clear ();
		if (!root.empty ()) {
			std::error_code ec;
			std::filesystem::remove_all (root, ec);
			root.clear ();
		}
	}

	static void TearDownTestSuite () { end_session (); }

private:
	static inline std::vector<SORREL::Session*> made;
	static inline std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;

	static void set_env (std::string const& name, std::string const& value)
	{
		char const* was = getenv (name.c_str ());
		saved_env.emplace_back (name, was ? std::optional<std::string> (was) : std::nullopt);
		setenv (name.c_str (), value.c_str (), 1);
	}
};
