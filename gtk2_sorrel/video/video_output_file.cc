/*
 * Builds and checks output paths by plain text comparison with the server's document root. The
 * dialogs' default path comes from docroot(), dest_dir() and dest_file() in turn; confirm() then
 * judges the path finally chosen.
 */
#include "video/video_output_file.h"

#include <cerrno>
#include <cstring>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/rc_configuration.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "config/utils.h"

using std::string;

string
VideoOutputFile::docroot ()
{
	if (SORREL::Config && SORREL::Config->get_video_advanced_setup ()) {
		return SORREL::Config->get_video_server_docroot ();
	}
	// Every absolute path starts with "/", so without the advanced setup the docroot tests below
	// always pass for one.
	return "/";
}

namespace {

bool
make_folder (string const& folder)
{
	// A folder that already exists counts as success.
	if (g_mkdir_with_parents (folder.c_str (), 0755) != 0) {
		Kiln::error << string_compose (_ ("Cannot create video folder \"%1\" (%2)"), folder, strerror (errno))
			    << endmsg;
		return false;
	}
	return true;
}

} // namespace

/* the session's video folder, unless the video server could not read it */
string
VideoOutputFile::dest_dir (string const& video_folder, string const& docroot)
{
	// With docroot "/srv/video", a session folder "/data/show" is replaced by "/srv/video/". An
	// empty docroot sets no limit.
	string dir =
		(docroot.empty () || video_folder.compare (0, docroot.size (), docroot) == 0) ? video_folder : docroot;
	if (dir.empty () || dir[dir.size () - 1] != '/') {
		dir += '/';
	}
	make_folder (dir);
	return dir;
}

// Only the last suffix is replaced: "clip.take1.mov" becomes "clip.take1.avi".
string
VideoOutputFile::dest_file (string const& dir, string const& infile)
{
	string base = Glib::path_get_basename (infile);
	string::size_type const dot = base.rfind ('.');
	if (dot != string::npos) {
		base = base.substr (0, dot);
	}
	return Glib::build_filename (dir, base + ".avi");
}

/* asks before writing where the server cannot read or over an existing file */
bool
VideoOutputFile::confirm (Gtk::Window& parent, string const& outfn, string const& docroot)
{
	if (!docroot.empty () && outfn.compare (0, docroot.size (), docroot) != 0) {
		SorrelDialog d (_ ("Destination is outside Video Server's docroot. "), true);
		Gtk::Label m (_ ("The destination file path is outside of the Video Server's docroot. The file will "
				 "not be readable by the Video Server. Do you still want to continue?"));
		d.get_vbox ()->pack_start (m);
		d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		d.add_button (_ ("Continue"), Gtk::RESPONSE_ACCEPT);
		d.show_all ();
		if (d.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}
	if (Glib::file_test (outfn, Glib::FILE_TEST_EXISTS)) {
		if (!SORREL_UI_UTILS::overwrite_file_dialog (
			    parent, _ ("Confirm Overwrite"),
			    _ ("A file with the same name already exists. Do you want to overwrite it?"))) {
			return false;
		}
	}
	// Comes after both questions, so that a refusal leaves no new folder behind.
	return make_folder (Glib::path_get_dirname (outfn));
}

string
VideoOutputFile::extension (string const& path)
{
	string::size_type const dot = path.rfind ('.');
	// A slash after the last dot means the dot belongs to a folder: "/a.b/clip" has no extension.
	if (dot == string::npos || path.find ('/', dot) != string::npos) {
		return string ();
	}
	return path.substr (dot + 1);
}

// Uses the same test as extension(), so the two agree: "/a/clip.mov" becomes "/a/clip", while
// "/a.b/clip" comes back unchanged.
string
VideoOutputFile::strip_extension (string const& path)
{
	string::size_type const dot = path.rfind ('.');
	if (dot == string::npos || path.find ('/', dot) != string::npos) {
		return path;
	}
	return path.substr (0, dot);
}
