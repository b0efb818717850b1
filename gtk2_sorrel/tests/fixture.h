/* Test fixtures of the GUI program: a private configuration folder and a
 * copy of the run tree's resources per test, and a collector of the
 * messages the code reports. */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/error.h"
#include "kiln/receiver.h"

struct Messages : public Receiver {
	struct Msg {
		Transmitter::Channel channel;
		std::string text;
	};
	std::vector<Msg> all;

	Messages ()
	{
		listen_to (Kiln::error);
		listen_to (Kiln::warning);
		listen_to (Kiln::info);
	}
	~Messages () { hangup (); }

	void receive (Transmitter::Channel c, char const* msg) { all.push_back ({ c, msg }); }

	int count (Transmitter::Channel c) const
	{
		int n = 0;
		for (Msg const& m : all) {
			n += m.channel == c;
		}
		return n;
	}
	/* whether a message of that channel holds the text */
	bool has (Transmitter::Channel c, std::string const& part) const
	{
		for (Msg const& m : all) {
			if (m.channel == c && m.text.find (part) != std::string::npos) {
				return true;
			}
		}
		return false;
	}
};

inline std::string
read_file (std::string const& path)
{
	std::ifstream in (path.c_str (), std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf ();
	return s.str ();
}

inline void
write_file (std::string const& path, std::string const& text)
{
	g_mkdir_with_parents (Glib::path_get_dirname (path).c_str (), 0755);
	std::ofstream out (path.c_str (), std::ios::binary);
	out << text;
}

inline bool
exists (std::string const& path)
{
	return Glib::file_test (path, Glib::FILE_TEST_EXISTS);
}

/* A fresh user configuration folder and resource folder; the resources
 * start as a copy of the installed ones unless asked otherwise. */
class ConfigFolders : public ::testing::Test
{
protected:
	std::string root, home, user_dir, res;

	void SetUp () override { make (true); }

	void make (bool with_resources)
	{
		char const* base = getenv ("MZ_TEST_TMP");
		std::string const parent = base ? base : Glib::get_tmp_dir ();
		g_mkdir_with_parents (parent.c_str (), 0755);
		std::string tmpl = Glib::build_filename (parent, "cfgXXXXXX");
		std::vector<char> buf (tmpl.begin (), tmpl.end ());
		buf.push_back ('\0');
		root = g_mkdtemp (buf.data ());
		home = Glib::build_filename (root, "home");
		user_dir = Glib::build_filename (home, "martenzeta", "6");
		res = Glib::build_filename (root, "res");
		g_mkdir_with_parents (user_dir.c_str (), 0755);
		g_mkdir_with_parents (Glib::build_filename (res, "themes").c_str (), 0755);
		setenv ("XDG_CONFIG_HOME", home.c_str (), 1);
		setenv ("SORREL_CONFIG_PATH", res.c_str (), 1);
		setenv ("SORREL_DATA_PATH", res.c_str (), 1);
		if (with_resources) {
			std::string const installed = getenv ("MZ_RESOURCES");
			for (char const* f :
			     { "default_ui_config", "clearlooks.rc", "themes/dark-martenzeta.colors" }) {
				write_file (Glib::build_filename (res, f),
					    read_file (Glib::build_filename (installed, f)));
			}
		}
	}

	std::string user_file (std::string const& name) const { return Glib::build_filename (user_dir, name); }
	std::string res_file (std::string const& name) const { return Glib::build_filename (res, name); }
};
