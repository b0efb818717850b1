/*
 * Holds the helpers around the video server: choosing its address and docroot, naming files to it,
 * picking destinations for new video and reading its replies. video_query_info () puts the path
 * into the URL as given, so callers pass it through video_map_path () first, and its reply goes
 * through ParseCSV (). Docroot tests compare text only; links and ".." in a path are not resolved.
 * Curl handles and glib strings are created and freed within the same call.
 */
#include "video/video_utils.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <curl/curl.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/string_convert.h"

#include "sorrel/rc_configuration.h"

#include "config/i18n.h"
#include "config/sorrel_curl.h"
#include "config/sorrel_dialog.h"
#include "config/utils.h"

using std::string;

unsigned int VideoUtils::mirvox_version = 0;

namespace {

// A string shorter than the prefix does not match, and an empty prefix matches any string.
bool
begins_with (string const& s, string const& prefix)
{
	return s.compare (0, prefix.size (), prefix) == 0;
}

/* the last '.' that is not followed by a '/', or npos */
string::size_type
extension_dot (string const& name)
{
	string::size_type const dot = name.find_last_of ('.');
	// In "/a.b/clip" the last dot has a slash after it and belongs to a folder, so the name has no
	// extension.
	if (dot == string::npos || name.find ('/', dot) != string::npos) {
		return string::npos;
	}
	return dot;
}

} // namespace

// Pairs with video_get_docroot (): both use the configured value only under advanced setup, so
// address and docroot come from the same source. A null config gives the local default.
string
VideoUtils::video_get_server_url (SORREL::RCConfiguration* config)
{
	if (config && config->get_video_advanced_setup ()) {
		return config->get_video_server_url ();
	}
	return "http://127.0.0.1:1554";
}

string
VideoUtils::video_get_docroot (SORREL::RCConfiguration* config)
{
	if (config && config->get_video_advanced_setup ()) {
		return config->get_video_server_docroot ();
	}
	return "/";
}

bool
VideoUtils::video_docroot_holds (string docroot, string folder)
{
	if (docroot.empty () || folder.empty ()) {
		return false;
	}
	/* "/a/b" holds "/a/b/c", not "/a/bc" */
	for (string* s : { &docroot, &folder }) {
		if (s->back () != '/') {
			*s += '/';
		}
	}
	return begins_with (folder, docroot);
}

string
VideoUtils::video_map_path (string server_docroot, string filepath)
{
	string rel = filepath;
	// With docroot "/srv/" the path "/srv/a b.avi" becomes "a b.avi" and, escaped, "a%20b.avi". A
	// path outside the docroot is escaped whole, and its slashes become "%2F".
	if (!server_docroot.empty () && begins_with (filepath, server_docroot)) {
		rel = filepath.substr (server_docroot.size ());
	}
	CURL* curl = curl_easy_init ();
	if (!curl) {
		return rel;
	}
	char* esc = curl_easy_escape (curl, rel.c_str (), (int) rel.size ());
	if (esc) {
		rel = esc;
		curl_free (esc);
	}
	curl_easy_cleanup (curl);
	return rel;
}

string
VideoUtils::get_file_extension (string infile)
{
	string::size_type const dot = extension_dot (infile);
	return dot == string::npos ? string () : infile.substr (dot + 1);
}

string
VideoUtils::strip_file_extension (string infile)
{
	string::size_type const dot = extension_dot (infile);
	return dot == string::npos ? infile : infile.substr (0, dot);
}

// Only builds the name: "/v" and "/tmp/clip.mov" give "/v/clip.avi".
string
VideoUtils::video_dest_file (string dir, string infn)
{
	gchar* base = g_path_get_basename (infn.c_str ());
	string const name = strip_file_extension (base) + ".avi";
	g_free (base);
	gchar* path = g_build_filename (dir.c_str (), name.c_str (), NULL);
	string const rv (path);
	g_free (path);
	return rv;
}

string
VideoUtils::video_dest_dir (string sessiondir, string docroot)
{
	string dir = docroot;
	// The session folder is used when the docroot is empty or a prefix of it; otherwise the
	// docroot itself is used, so that the server can reach the result.
	if (docroot.empty () || begins_with (sessiondir, docroot)) {
		dir = sessiondir;
	}
	if (dir.empty () || dir[dir.size () - 1] != '/') {
		dir += '/';
	}
	if (g_mkdir_with_parents (dir.c_str (), 0755)) {
		Kiln::error << string_compose (_ ("Cannot create video folder \"%1\" (%2)"), dir, strerror (errno))
			    << endmsg;
	}
	return dir;
}

bool
VideoUtils::confirm_video_outfn (Gtk::Window& parent, string outfn, string docroot)
{
	if (!docroot.empty () && !begins_with (outfn, docroot)) {
		SorrelDialog confirm (_ ("Destination is outside Video Server's docroot. "), true, false);
		Gtk::Label m (_ ("The destination file path is outside of the Video Server's docroot. The file will "
				 "not be readable by the Video Server. Do you still want to continue?"));
		confirm.get_vbox ()->pack_start (m, true, true);
		confirm.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		confirm.add_button (_ ("Continue"), Gtk::RESPONSE_ACCEPT);
		confirm.show_all ();
		if (confirm.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}

	if (g_file_test (outfn.c_str (), G_FILE_TEST_EXISTS)) {
		if (!SORREL_UI_UTILS::overwrite_file_dialog (
			    parent, _ ("Confirm Overwrite"),
			    _ ("A file with the same name already exists. Do you want to overwrite it?"))) {
			return false;
		}
	}

	// The folder is made only after both questions are settled, so a cancelled dialog leaves no
	// new folder behind.
	gchar* dir = g_path_get_dirname (outfn.c_str ());
	string const folder (dir);
	g_free (dir);
	if (g_mkdir_with_parents (folder.c_str (), 0755)) {
		Kiln::error << string_compose (_ ("Cannot create video folder \"%1\" (%2)"), folder, strerror (errno))
			    << endmsg;
		return false;
	}
	return true;
}

// Quotes switch inQuote and are dropped from the text; inside them commas and line ends belong to
// the field. Thus "a,b",c gives the two cells a,b and c.
void
VideoUtils::ParseCSV (string const& csv, std::vector<std::vector<string>>& lines)
{
	bool inQuote = false;
	bool newLine = false;
	string field;
	std::vector<string> line;

	lines.clear ();
	for (char const c : csv) {
		if (c == '"') {
			inQuote = !inQuote;
			newLine = false;
		} else if (c == ',') {
			newLine = false;
			if (inQuote) {
				field += c;
			} else {
				line.push_back (field);
				field.clear ();
			}
		} else if (c == '\n' || c == '\r') {
			if (inQuote) {
				// A line end within quotes is data, so one row may span several lines of the text.
				field += c;
			} else if (!newLine) {
				// newLine stays set until another kind of character comes, so "\r\n" and blank
				// lines after a row do not add empty rows.
				line.push_back (field);
				lines.push_back (line);
				field.clear ();
				line.clear ();
				newLine = true;
			}
		} else {
			newLine = false;
			field += c;
		}
	}
	// Picks up a last row that has no line end: "1,2" leaves "2" in field and "1" in line here.
	// After a closing line end both are empty and nothing is added.
	if (!field.empty ()) {
		line.push_back (field);
	}
	if (!line.empty ()) {
		lines.push_back (line);
	}
}

bool
VideoUtils::video_query_info (string video_server_url, string filepath, double& video_file_fps,
			      long long& video_duration, double& video_start_offset, double& video_aspect_ratio)
{
	char url[2048];
	// A slash is put in only where the server's URL does not already end in one.
	snprintf (url, sizeof (url), "%s%sinfo/?file=%s&format=csv", video_server_url.c_str (),
		  (video_server_url.empty () || video_server_url[video_server_url.size () - 1] != '/') ? "/" : "",
		  filepath.c_str ());
	string const res = SorrelCurl::http_get (string (url), false);
	if (res.empty ()) {
		return false;
	}

	std::vector<std::vector<string>> lines;
	ParseCSV (res, lines);
	// The first row must have exactly six cells and begin with 1, which also keeps the at () calls
	// below in range. Up to here the caller's variables are untouched; after it they are written
	// even if the final check fails.
	if (lines.empty () || lines.at (0).size () != 6 || Kiln::atoi (lines.at (0).at (0)) != 1) {
		return false;
	}

	std::vector<string> const& row = lines.at (0);
	double aspect = 0;
	double fps = 0;
	int64_t frames = 0;
	// The reply's cells are not used for the start offset; it is reported as 0.
	video_start_offset = 0.0;
	/* a cell that does not read counts as 0 and so fails the check below */
	video_aspect_ratio = Kiln::string_to_double (row.at (3), aspect) ? aspect : 0;
	video_file_fps = Kiln::string_to_double (row.at (4), fps) ? fps : 0;
	video_duration = Kiln::string_to_int64 (row.at (5), frames) ? frames : 0;

	/* NaN fails both comparisons */
	return video_aspect_ratio >= 0.01 && video_file_fps >= 0.01;
}

string
VideoUtils::url_unescape (string const& s)
{
	CURL* curl = curl_easy_init ();
	if (!curl) {
		return string ();
	}
	int len = 0;
	char* d = curl_easy_unescape (curl, s.c_str (), (int) s.size (), &len);
	string r;
	if (d) {
		// The length from curl is used because the decoded text may contain zero bytes, which
		// server_path_is_safe () looks for.
		r.assign (d, (size_t) len);
		curl_free (d);
	}
	curl_easy_cleanup (curl);
	return r;
}

bool
VideoUtils::server_path_is_safe (string const& encoded)
{
	if (encoded.empty ()) {
		return false;
	}
	/* anything else would change the request it is put into */
	for (char c : encoded) {
		if (!g_ascii_isalnum (c) && !strchr ("-._~%/+", c)) {
			return false;
		}
	}
	// The remaining tests need the decoded text: "%2e%2e%2f" passes the character test above but
	// decodes to "../".
	string const path = url_unescape (encoded);
	// The explicit length 3 makes the zero byte part of the searched set; as a plain C string it
	// would end before it.
	if (path.empty () || path[0] == '/' || path.find_first_of (string ("\r\n\0", 3)) != string::npos) {
		return false;
	}
	string::size_type start = 0;
	while (start <= path.size ()) {
		string::size_type end = path.find ('/', start);
		if (end == string::npos) {
			end = path.size ();
		}
		// Whole components are compared, so "a..b/c" passes and "a/../b" does not. After a
		// trailing slash, start equals the path's size, which compare () still accepts.
		if (path.compare (start, end - start, "..") == 0) {
			return false;
		}
		start = end + 1;
	}
	return true;
}

void
VideoUtils::video_draw_cross (Glib::RefPtr<Gdk::Pixbuf> img)
{
	if (!img) {
		return;
	}
	int const clip_width = img->get_width ();
	int const clip_height = img->get_height ();
	// The loop below divides by the width.
	if (clip_width < 1) {
		return;
	}
	int const rowstride = img->get_rowstride ();
	int const n_channels = img->get_n_channels ();
	guchar* const pixels = img->get_pixels ();

	auto paint = [&] (int x, int y) {
		// Rows are addressed by rowstride, since a pixbuf's rows may be padded beyond width times
		// channels.
		guchar* p = pixels + y * rowstride + x * n_channels;
		p[0] = 192;
		p[1] = 192;
		p[2] = 192;
		if (n_channels > 3) {
			p[3] = 255;
		}
	};

	for (int x = 0; x < clip_width; ++x) {
		// Scales x to the height and stays inside it: at 80 by 60, x = 79 gives 4740 / 80 = 59,
		// the last row. The second paint mirrors x for the other diagonal.
		int const y = (x * clip_height) / clip_width;
		paint (x, y);
		paint (clip_width - 1 - x, y);
	}
}
