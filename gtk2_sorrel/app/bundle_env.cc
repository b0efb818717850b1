#include "app/bundle_env.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fontconfig/fontconfig.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>

#include "kiln/epa.h"
#include "kiln/file_utils.h"
#include "kiln/search_path.h"
#include "sorrel/gui_support.h"
#include "sorrel/run_tree.h"
#include "sorrel/sorrel.h"

#include "config/i18n.h"

using namespace std;

namespace {

void
redirect (const char* folder, const char* name, int fd, int open_status, int dup_status)
{
	char path[1025];
	snprintf (path, sizeof (path), "%s/%s", folder, name);
	int f = ::open (path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (f < 0) {
		::exit (open_status);
	}
	if (dup2 (f, fd) < 0) {
		::exit (dup_status);
	}
	::close (f);
}

/* the part of a locale name before its codeset and modifier */
string
locale_identifier (string const& name)
{
	return name.substr (0, name.find_first_of (".@"));
}

} // namespace

string
bundle_contents_folder ()
{
	return SORREL::run_tree_folder ();
}

void
no_app_nap ()
{
	/* Linux has no process napping to opt out of */
}

void
set_language_preference ()
{
	gtk_disable_setlocale ();

	const char* sources[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
	string locale;
	for (const char* s : sources) {
		const char* v = getenv (s);
		if (v && v[0]) {
			locale = v;
			break;
		}
	}
	string const id = locale_identifier (locale);
	if (id.empty () || id == "C" || id == "POSIX") {
		return;
	}

	/* the language with its region first, then the language alone */
	string languages = id;
	string::size_type u = id.find ('_');
	if (u != string::npos) {
		languages += ":" + id.substr (0, u);
	}
	setenv ("LANGUAGE", languages.c_str (), 0);
	cout << "LANGUAGE set to " << getenv ("LANGUAGE") << endl;

	cout << "LANG set to " << id << endl;
	setenv ("LANG", id.c_str (), 0);
}

void
fixup_bundle_environment (int, char* argv[], string& localedir)
{
	if (getenv ("SORREL_BUNDLED") || getenv ("SORREL_LOGGING")) {
		string const cfg = SORREL::user_config_directory (-1);
		redirect (cfg.c_str (), "stderr.log", 2, 11, 12);
		redirect (cfg.c_str (), "stdout.log", 1, 13, 14);
	}

	no_app_nap ();

	/* No launcher script sets SORREL_BUNDLED here: a program that runs from
	 * its run tree is bundled all the same, and one that does not has no
	 * tree to point the paths into. */
	string const contents = bundle_contents_folder ();
	if (contents.empty ()) {
		return;
	}

	if (getenv ("SORREL_SELF")) {
		setenv ("SORREL_SELF", argv[0], 1);
	}

	if (getenv ("PREBUNDLE_ENV")) {
		Kiln::EnvironmentalProtectionAgency::_global_epa =
			new Kiln::EnvironmentalProtectionAgency (true, "PREBUNDLE_ENV");
	}

	set_language_preference ();

	if (SORREL::translations_are_enabled ()) {
		localedir = Glib::build_filename (contents, "Resources", "locale");
	} else {
		localedir = "/this/cannot/exist";
	}

	/* LV2_PATH replaces lilv's own path: the system's plug-ins (the
	 * instruments among them) stay found beside the program's */
	if (!getenv ("LV2_PATH") || !*getenv ("LV2_PATH")) {
		setenv ("LV2_PATH", (Glib::get_home_dir () + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2").c_str (), 1);
	}
	/* the engine finds these without the variables too; they are set for
	 * the plug-in libraries and the child processes that read them */
	for (SORREL::RunTreeFolder const* f = SORREL::run_tree_folders; f->variable; ++f) {
		Kiln::export_search_path (contents, f->variable, f->subfolder);
	}
	Kiln::export_search_path (contents, "GTK_PATH", "/lib/gtkengines");

	setenv ("SUIL_MODULE_DIR", (contents + "/lib").c_str (), 1);

	const char* path = getenv ("PATH");
	string p = contents + "/bin:" + (path ? path : "");
	setenv ("PATH", p.c_str (), 1);

	unsetenv ("GTK2_RC_FILES");
	setenv ("CHARSETALIASDIR", contents.c_str (), 1);

	/* a missing file would leave fontconfig, and so the toolkit, without
	 * any font */
	string const fc = Glib::build_filename (contents, "Resources/fonts.conf");
	if (Glib::file_test (fc, Glib::FILE_TEST_IS_REGULAR)) {
		setenv ("FONTCONFIG_FILE", fc.c_str (), 1);
	}
}

void
load_custom_fonts ()
{
	Kiln::Searchpath sp (SORREL::sorrel_data_search_path ());
	struct Font {
		const char* file;
		const char* not_found;
		const char* not_loaded;
	};
	const Font fonts[] = {
		{ "SorrelMono.ttf", N_ ("Cannot find SorrelMono TrueType font"),
		  N_ ("Cannot load SorrelMono TrueType font.") },
		{ "SorrelSans.ttf", N_ ("Cannot find SorrelSans TrueType font"),
		  N_ ("Cannot load SorrelSans TrueType font.") },
	};
	for (Font const& f : fonts) {
		string path;
		if (!Kiln::find_file (sp, f.file, path)) {
			cerr << _ (f.not_found) << endl;
			continue;
		}
		/* the process's own font set, as an application font */
		if (!FcConfigAppFontAddFile (FcConfigGetCurrent (), (const FcChar8*) path.c_str ())) {
			cerr << _ (f.not_loaded) << endl;
		}
	}
}
