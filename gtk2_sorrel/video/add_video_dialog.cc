/*
 * Lets the user pick a video from the video server's list or from the local files, and shows a
 * still picture and the file's times, frame rate and aspect ratio first. Showing the dialog
 * arranges the pages by the configuration. From then on a selection, a page switch or the reload
 * button decides whether OK is usable and which file is previewed. Both sources share one OK
 * button, one picture and one set of labels, so handlers check which page is in view before they
 * touch them. Previews of local files also come from the video server, and the slider asks again
 * for the file whose path the last successful preview stored.
 */
#include "video/add_video_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "guikit/utils.h"
#include "horolog/timecode.h"
#include "kiln/compose.h"

#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"

#include "config/i18n.h"
#include "config/sorrel_curl.h"
#include "video/video_utils.h"

using std::string;

namespace {

// The frame count goes in as a sample position and fps as the sample rate too, so one sample is
// one frame: 50 frames at 25 fps give two seconds.
string
timecode_text (double frames, double fps, bool drop)
{
	Timecode::Time t;
	Timecode::sample_to_timecode ((int64_t) frames, t, fps, drop, fps);
	return Timecode::timecode_format_time (t);
}

string
aspect_text (double aspect)
{
	// Ratios are matched by their rounded hundredths, and neighbouring cases catch values cut
	// short: 16/9 gives 178 and 1.77 gives 177, both shown as 16:9. An unlisted 1.9 gives 190 and
	// falls through to " 1.9:1".
	switch ((int) rint (100 * aspect)) {
	case 100:
		return " 1:1";
	case 125:
		return " 5:4";
	case 133:
		return " 4:3";
	case 134:
		return " 47:35";
	case 137:
	case 138:
		return " 1.37:1";
	case 141:
		return " 1.41:1";
	case 150:
		return " 3:2";
	case 160:
		return " 8:5";
	case 162:
		return " 16:10";
	case 166:
	case 167:
		return " 5:3";
	case 177:
	case 178:
		return " 16:9";
	case 180:
		return " 9:5";
	case 185:
		return " 1.85:1";
	case 200:
		return " 2:1";
	case 239:
	case 240:
		return " 2.40:1";
	case 266:
	case 267:
		return " 2.66:1";
	case 275:
		return " 2.75:1";
	case 400:
		return " 4.00:1";
	default:
		return string_compose (" %1:1", aspect);
	}
}

string
server_url ()
{
	string url = VideoUtils::video_get_server_url (SORREL::Config);
	// Callers append to this result directly, so it must end in a slash; an empty setting becomes
	// "/".
	if (url.empty () || url[url.size () - 1] != '/') {
		url += "/";
	}
	return url;
}

} // namespace

// The stock icon id is also the mark of a folder row. A different icon for folders has to be
// changed here too, or they would count as files.
bool
AddVideoDialog::is_folder (Gtk::TreeModel::Row const& row) const
{
	return string (row[columns.id]) == Gtk::Stock::DIRECTORY.id;
}

AddVideoDialog::AddVideoDialog (SORREL::Session* s)
	: SorrelDialog (_ ("Set Video Track"), false, false)
	, preview_image (Gtk::manage (new Gtk::Image))
	, _seek_slider (0, 1000, 1)
	, _chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, pellum_checkbox (_ ("Open Video Monitor Window"))
	, set_session_fps_checkbox (_ ("Adjust Session Framerate to Match Video Framerate"))
	, reload_button (_ ("Reload docroot"))
{
	set_session (s);
	set_name ("AddVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (true);
	set_size_request (800, -1);

	// One buffer is reused for every preview. It has to exist before set_action_ok (false) below,
	// which draws into it.
	imgbuf = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, true, 8, preview_width, preview_height);
	_seek_slider.set_draw_value (false);
	for (Gtk::Label* l : { &start_label, &end_label, &aspect_label, &fps_label }) {
		l->set_text ("-");
		l->set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
	}

	/* the server's list */
	mirvox_list = Gtk::ListStore::create (columns);
	mirvox_list_view.set_model (mirvox_list);
	Gtk::CellRendererPixbuf* icon = Gtk::manage (new Gtk::CellRendererPixbuf);
	icon->property_xalign () = 0.5;
	Gtk::TreeViewColumn* icon_column = Gtk::manage (new Gtk::TreeViewColumn ("", *icon));
	icon_column->add_attribute (icon->property_stock_id (), columns.id);
	mirvox_list_view.append_column (*icon_column);
	mirvox_list_view.append_column (_ ("Filename"), columns.name);
	if (Gtk::TreeViewColumn* c = mirvox_list_view.get_column (1)) {
		c->set_expand (true);
		c->set_sort_column (columns.name);
	}
	mirvox_list_view.set_enable_search (true);
	mirvox_list_view.set_search_column (columns.name);
	mirvox_list_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);

	Gtk::HBox* folder_row = Gtk::manage (new Gtk::HBox (false, 4));
	path_label.set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
	folder_row->pack_start (path_label, true, true);
	folder_row->pack_start (reload_button, false, false);
	Gtk::ScrolledWindow* scroll = Gtk::manage (new Gtk::ScrolledWindow);
	scroll->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	scroll->add (mirvox_list_view);
	server_page.pack_start (*folder_row, false, false);
	server_page.pack_start (*scroll, true, true);

	/* the local files */
	_chooser.set_border_width (4);
	Guikit::add_volume_shortcuts (_chooser);
	_chooser.set_select_multiple (false);
	Gtk::FileFilter video_filter;
	video_filter.set_name (_ ("Video files"));
	// The flag makes GTK fill in display_name, the field that on_video_filter reads.
	video_filter.add_custom (Gtk::FILE_FILTER_DISPLAY_NAME,
				 sigc::mem_fun (*this, &AddVideoDialog::on_video_filter));
	Gtk::FileFilter all;
	all.set_name (_ ("All files"));
	all.add_pattern ("*.*");
	_chooser.add_filter (video_filter);
	_chooser.add_filter (all);
	_chooser.set_filter (video_filter);
	_chooser.set_size_request (500, 300);
	// Without a session chooser_folder stays empty, and on_show then leaves the chooser's folder
	// alone.
	if (s) {
		chooser_folder = VideoUtils::video_dest_dir (SORREL::SessionDirectory (s->path ()).video_path (),
							     VideoUtils::video_get_docroot (SORREL::Config));
		_chooser.set_current_folder (chooser_folder);
	}
	/* a chooser taken off the screen forgets its folder: it is kept here */
	_chooser.signal_current_folder_changed ().connect ([this] () {
		string const f = _chooser.get_current_folder ();
		if (_chooser.get_mapped () && !f.empty ()) {
			chooser_folder = f;
		}
	});
	file_page.pack_start (_chooser, true, true);

	/* the preview column */
	Gtk::VBox* preview_column = Gtk::manage (new Gtk::VBox (false, 0));
	preview_column->pack_start (*preview_image, false, false);
	preview_column->pack_start (_seek_slider, false, false);
	Gtk::HBox* spacer = Gtk::manage (new Gtk::HBox);
	spacer->set_size_request (-1, 20);
	preview_column->pack_start (*spacer, false, false);
	Gtk::Table* info = Gtk::manage (new Gtk::Table (5, 2));
	info->set_row_spacings (2);
	info->set_col_spacings (4);
	Gtk::Label* heading = Gtk::manage (new Gtk::Label ());
	heading->set_markup (_ ("<b>Video Information</b>"));
	info->attach (*heading, 0, 2, 0, 1);
	// N_ marks the captions for translation and _ translates them in the loop. Captions and values
	// are paired by index, and the heading takes table row 0, hence i + 1.
	char const* captions[] = { N_ ("Start:"), N_ ("End:"), N_ ("Frame rate:"), N_ ("Aspect Ratio:") };
	Gtk::Label* values[] = { &start_label, &end_label, &fps_label, &aspect_label };
	for (int i = 0; i < 4; ++i) {
		Gtk::Label* c = Gtk::manage (new Gtk::Label (_ (captions[i])));
		c->set_alignment (Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER);
		info->attach (*c, 0, 1, i + 1, i + 2);
		info->attach (*values[i], 1, 2, i + 1, i + 2);
	}
	Gtk::HBox* info_row = Gtk::manage (new Gtk::HBox);
	info_row->pack_start (*info, true, false, 6);
	preview_column->pack_start (*info_row, true, true);

	Gtk::HBox* top = Gtk::manage (new Gtk::HBox (false, 4));
	top->pack_start (source_area, true, true);
	top->pack_start (*preview_column, false, false);

	/* the options */
	Gtk::VBox* options = Gtk::manage (new Gtk::VBox (false, 0));
	Gtk::Label* options_heading = Gtk::manage (new Gtk::Label ());
	options_heading->set_markup (_ ("<b>Options</b>"));
	options_heading->set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
	options->pack_start (*options_heading, false, false, 4);
	options->pack_start (pellum_checkbox, false, false, 2);
	options->pack_start (set_session_fps_checkbox, false, false, 2);

	Gtk::VBox* vbox = get_vbox ();
	vbox->set_spacing (4);
	vbox->pack_start (*top, true, true);
	vbox->pack_start (*options, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_ok_button = add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);

	set_session_fps_checkbox.set_active (true);
	pellum_checkbox.set_active (true);
	// Needs the OK button, the labels and the picture buffer, so it comes after all of them are
	// set up.
	set_action_ok (false);

	// Connected last, so that the setup above sends no preview or list request. The true argument
	// runs each handler after GTK's own; for a page switch this means that get_current_page
	// already gives the new page. The connections are kept for the destructor.
	handlers = {
		_chooser.signal_selection_changed ().connect (
			[this] () {
				/* the chooser also reports when it is taken out or shown
				 * again; only the page in view decides OK and the preview */
				if (!rebuilding_sources && !on_server_page ()) {
					file_selection_changed ();
				} else {
					_chooser.queue_draw ();
				}
			},
			true),
		_chooser.signal_file_activated ().connect (sigc::mem_fun (*this, &AddVideoDialog::file_activated),
							   true),
		notebook.signal_switch_page ().connect (
			sigc::hide (sigc::hide (sigc::mem_fun (*this, &AddVideoDialog::page_switch))), true),
		_seek_slider.signal_value_changed ().connect (sigc::mem_fun (*this, &AddVideoDialog::seek_preview),
							      true),
		reload_button.signal_clicked ().connect (sigc::mem_fun (*this, &AddVideoDialog::mirvox_load_docroot),
							 true),
		mirvox_list_view.get_selection ()->signal_changed ().connect (
			sigc::mem_fun (*this, &AddVideoDialog::mirvox_list_view_selected), true),
		mirvox_list_view.signal_row_activated ().connect (
			sigc::mem_fun (*this, &AddVideoDialog::mirvox_list_view_activated), true),
	};
	show_all_children ();
}

// The widgets are members and are destroyed after this body. Disconnecting first keeps signals
// sent during their teardown from calling into a half-destroyed dialog.
AddVideoDialog::~AddVideoDialog ()
{
	for (sigc::connection& c : handlers) {
		c.disconnect ();
	}
}

// Compares the end of the name with each ending in all lower and all upper case: "clip.mp4" and
// "CLIP.MP4" match, "clip.Mp4" does not.
bool
AddVideoDialog::check_video_file_extension (string const& name)
{
	static char const* const endings[] = {
		".avi", ".mov", ".ogg", ".ogv", ".mpg",      ".mpeg", ".mts", ".m2t",   ".mp4",  ".mkv", ".vob", ".asf",
		".avs", ".dts", ".flv", ".m4v", ".matroska", ".h264", ".dv",  ".dirac", ".webm", ".wmv", ".ts",  ".mxf"
	};
	for (char const* e : endings) {
		string const lower (e);
		string upper (lower);
		for (char& c : upper) {
			c = g_ascii_toupper (c);
		}
		for (string const& end : { lower, upper }) {
			if (name.size () >= end.size () &&
			    name.compare (name.size () - end.size (), end.size (), end) == 0) {
				return true;
			}
		}
	}
	return false;
}

bool
AddVideoDialog::on_video_filter (Gtk::FileFilter::Info const& info)
{
	return check_video_file_extension (info.display_name);
}

void
AddVideoDialog::on_show ()
{
	/* taking the pages out and back switches pages: that is no choice of
	 * the user's, and must not drop the chosen file and its preview */
	bool const was_on_server_page = on_server_page ();
	rebuilding_sources = true;
	// A widget can have one parent only, so each is taken out before it is packed again. The file
	// page may sit in the notebook or directly in source_area, depending on the setup at the last
	// showing.
	for (Gtk::Widget* w : { (Gtk::Widget*) &server_page, (Gtk::Widget*) &file_page, (Gtk::Widget*) &notebook }) {
		if (Gtk::Container* p = w->get_parent ()) {
			p->remove (*w);
		}
	}
	if (SORREL::Config->get_video_advanced_setup ()) {
		notebook.append_page (server_page, _ ("VideoServerIndex"));
		/* a remote server's files have no path on this machine to browse */
		if (!VideoUtils::video_get_docroot (SORREL::Config).empty ()) {
			notebook.append_page (file_page, _ ("Browse Files"));
		}
		source_area.pack_start (notebook, true, true);
		server_page_in_use = true;
	} else {
		source_area.pack_start (file_page, true, true);
		server_page_in_use = false;
		// Forgetting the request makes the dialog fetch the list anew if the advanced setup is
		// turned on again later.
		index_requested = false;
	}
	// Done while rebuilding_sources is still set, so a selection change reported meanwhile does
	// not reset OK or the preview.
	if (!chooser_folder.empty ()) {
		_chooser.set_current_folder (chooser_folder);
	}
	rebuilding_sources = false;
	// The first showing with a server page fetches the list. Otherwise OK and the preview are
	// worked out again only if the kind of page in view has changed; an unchanged page keeps its
	// choice.
	if (server_page_in_use && !index_requested) {
		mirvox_load_docroot ();
	} else if (on_server_page () != was_on_server_page) {
		page_switch ();
	}
	show_all_children ();
	SorrelDialog::on_show ();
}

// Compares the page widget and not its number. An empty notebook reports page -1, which is ruled
// out before the lookup, and without the notebook in use the answer is false.
bool
AddVideoDialog::on_server_page ()
{
	return server_page_in_use && notebook.get_current_page () >= 0 &&
	       notebook.get_nth_page (notebook.get_current_page ()) == &server_page;
}

// Returns the chosen file and sets local to tell how to read it: true for a path on this machine,
// false for a path as the server lists it. The result is empty when no row or a folder is
// selected.
std::string
AddVideoDialog::file_name (bool& local)
{
	if (!on_server_page ()) {
		local = true;
		return _chooser.get_filename ();
	}
	local = false;
	Gtk::TreeModel::iterator row = mirvox_list_view.get_selection ()->get_selected ();
	if (!row || is_folder (*row)) {
		return string ();
	}
	string const path = string ((*row)[columns.path]);
	string const docroot = VideoUtils::video_get_docroot (SORREL::Config);
	string const url = VideoUtils::video_get_server_url (SORREL::Config);
	// Both prefixes are 16 characters long. With the server on this machine a listed file can be
	// opened under the docroot; if it is not readable there, the server's path is returned with
	// local still false.
	if (!docroot.empty () &&
	    (url.compare (0, 16, "http://127.0.0.1") == 0 || url.compare (0, 16, "http://localhost") == 0)) {
		/* listed rows passed the check: relative, nothing above the docroot */
		string const file = Glib::build_filename (docroot, VideoUtils::url_unescape (path));
		if (g_access (file.c_str (), R_OK) == 0) {
			local = true;
			return file;
		}
	}
	return path;
}

int
AddVideoDialog::import_option ()
{
	/* a server's file is used where the server has it; a local file is
	 * offered to the transcoding dialog, which also can reference it */
	if (server_page_in_use && notebook.get_current_page () == 0) {
		return 0;
	}
	return 1;
}

void
AddVideoDialog::set_monitor_available (bool found)
{
	/* the monitor shows files of this machine only: a remote server's
	 * files have no local path for it */
	bool const yn = found && !VideoUtils::video_get_docroot (SORREL::Config).empty ();
	// When the monitor is unavailable the box is also unticked. A later call that finds it
	// available makes the box usable again but does not tick it.
	pellum_checkbox.set_sensitive (yn);
	if (!yn) {
		std::cout << "pellum was not found or video-server docroot is unset (remote video-server)" << std::endl;
		pellum_checkbox.set_active (false);
	}
}

bool
AddVideoDialog::usable_local_file ()
{
	string const f = _chooser.get_filename ();
	// Glib::file_test is true if any of the given tests holds, so a symlink to a folder passes the
	// first call; the second follows the link and rejects it.
	return !f.empty () && Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR | Glib::FILE_TEST_IS_SYMLINK) &&
	       !Glib::file_test (f, Glib::FILE_TEST_IS_DIR);
}

void
AddVideoDialog::file_selection_changed ()
{
	bool const usable = usable_local_file ();
	set_action_ok (usable);
	if (usable) {
		/* the first frame of the new file, not another one of the last */
		preview_path.clear ();
		// Moving the slider calls seek_preview, which does nothing while preview_path is empty.
		// Clearing the path first therefore leaves one request, the one below.
		_seek_slider.set_value (0);
		// The server delivers the preview, so the local name is mapped against the docroot before
		// it is sent.
		request_preview (VideoUtils::video_map_path (VideoUtils::video_get_docroot (SORREL::Config),
							     _chooser.get_filename ()));
	}
	_chooser.queue_draw ();
}

void
AddVideoDialog::file_activated ()
{
	// Activating a file does not go through the OK button, so its condition is tested again here.
	if (usable_local_file ()) {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

// Brings OK and the preview in line with the page now in view. The server page uses its current
// selection if the list was requested before, and requests it otherwise.
void
AddVideoDialog::page_switch ()
{
	if (rebuilding_sources) {
		return;
	}
	if (!on_server_page ()) {
		file_selection_changed ();
	} else if (index_loaded) {
		mirvox_list_view_selected ();
	} else {
		mirvox_load_docroot ();
	}
}

void
AddVideoDialog::seek_preview ()
{
	// The path is empty after a failed preview or while nothing usable is chosen; the slider then
	// has no effect.
	if (!preview_path.empty ()) {
		request_preview (preview_path);
	}
}

string
AddVideoDialog::index_url () const
{
	// Ends in "index/" unless the cap of 2047 characters cuts it. mirvox_request uses its length
	// to tell the top folder from those below.
	return (server_url () + "index/").substr (0, 2047);
}

void
AddVideoDialog::mirvox_load_docroot ()
{
	if (on_server_page ()) {
		set_action_ok (false);
	}
	// Keeps on_show from fetching the list each time the dialog is shown.
	index_requested = true;
	mirvox_request (index_url ());
	// Set whatever the request's outcome, so a page switch does not repeat it; the reload button
	// does.
	index_loaded = true;
}

// Replaces the list with the contents of one folder. The url is taken by value because it may come
// from a row of the list that is cleared at once.
void
AddVideoDialog::mirvox_request (string url)
{
	mirvox_list->clear ();
	// OK belongs to both pages: with the file page in view, a reload must not disable it or wipe
	// that page's preview.
	if (on_server_page ()) {
		set_action_ok (false);
	}
	int status = 0;
	char* res = SorrelCurl::http_get ((url + "?format=csv").c_str (), &status, false);
	if (status != 200) {
		std::cout << "request failed" << std::endl;
		path_label.set_text (" - request failed -");
		free (res);
		return;
	}

	string const index = index_url ();
	string::size_type const top = index.size ();
	// Finds the parent folder by skipping the url's own trailing slash. With the index "s/index/"
	// (top is 8), "s/index/a/b/" has its slash at 9 and gets a ".." row for "s/index/a/". At the
	// index itself the slash is at 1, and 2 is below 8, so no such row appears.
	string::size_type const slash = url.size () > 1 ? url.find_last_of ('/', url.size () - 2) : string::npos;
	if (slash != string::npos && slash + 1 >= top) {
		Gtk::TreeModel::Row row = *(mirvox_list->append ());
		row[columns.id] = Gtk::Stock::DIRECTORY.id;
		row[columns.name] = "..";
		row[columns.path] = url.substr (0, slash + 1);
	}
	if (url.size () >= top) {
		// Starting one character early keeps the slash: the top folder shows as "/", a folder
		// below it as "/a/".
		path_label.set_text (VideoUtils::url_unescape (url.substr (top - 1)));
	} else {
		path_label.set_text (" ??? ");
	}

	if (!res) {
		return;
	}
	std::vector<std::vector<string>> lines;
	VideoUtils::ParseCSV (string (res), lines);
	free (res);
	int refused = 0;
	// Folder lines start with "D" and carry a full url and a name, so the index is checked and cut
	// off before the path test. Other lines carry a path in field 2 and a name in field 3. The
	// size tests come first because the later ones read those fields.
	for (auto const& l : lines) {
		if (!l.empty () && l[0] == "D") {
			/* a folder of this server's list, named from inside it */
			if (l.size () < 3 || l[1].compare (0, top, index) != 0 ||
			    (l[1].size () > top && !VideoUtils::server_path_is_safe (l[1].substr (top)))) {
				++refused;
				continue;
			}
			Gtk::TreeModel::Row row = *(mirvox_list->append ());
			row[columns.id] = Gtk::Stock::DIRECTORY.id;
			row[columns.name] = l[2];
			row[columns.path] = l[1];
		} else {
			if (l.size () < 4 || !VideoUtils::server_path_is_safe (l[2])) {
				++refused;
				continue;
			}
			Gtk::TreeModel::Row row = *(mirvox_list->append ());
			row[columns.id] = Gtk::Stock::MEDIA_PLAY.id;
			row[columns.name] = l[3];
			row[columns.path] = l[2];
		}
	}
	if (refused) {
		std::cout << string_compose ("the video server listed %1 entries outside its docroot; not shown",
					     refused)
			  << std::endl;
	}
}

void
AddVideoDialog::mirvox_list_view_selected ()
{
	Gtk::TreeModel::iterator row = mirvox_list_view.get_selection ()->get_selected ();
	// A folder can be opened but not accepted, so selecting one disables OK just as an empty
	// selection does.
	if (!row || is_folder (*row)) {
		set_action_ok (false);
		return;
	}
	set_action_ok (true);
	_seek_slider.set_value (0);
	request_preview (string ((*row)[columns.path]));
}

void
AddVideoDialog::mirvox_list_view_activated (Gtk::TreeModel::Path const& p, Gtk::TreeViewColumn*)
{
	Gtk::TreeModel::iterator row = mirvox_list->get_iter (p);
	if (!row) {
		return;
	}
	// Activating a folder lists it in place; activating a file accepts the dialog.
	if (is_folder (*row)) {
		mirvox_request (string ((*row)[columns.path]));
	} else {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

// The path is by value on purpose: seek_preview passes preview_path itself, which is cleared here
// on failure. Failures change the picture and preview_path but leave the OK button as it was.
void
AddVideoDialog::request_preview (string path)
{
	double fps = 0;
	long long duration = 0;
	double start = 0;
	double aspect = 0;
	if (!VideoUtils::video_query_info (VideoUtils::video_get_server_url (SORREL::Config), path, fps, duration,
					   start, aspect)) {
		std::cout << "image preview info request failed" << std::endl;
		preview_path.clear ();
		for (Gtk::Label* l : { &start_label, &end_label, &aspect_label, &fps_label }) {
			l->set_text ("-");
		}
		clear_preview_image ();
		return;
	}

	int w;
	int h;
	// Fits the picture into the preview area. Were that 240 by 180, a 16:9 file would get the full
	// width and rint (240 / 1.778) = 135 lines; ratios below 4:3 take the full height instead.
	if (aspect >= 4.0 / 3.0) {
		w = preview_width;
		h = std::min (preview_height, (int) rint (preview_width / aspect));
	} else {
		h = preview_height;
		w = std::min (preview_width, (int) rint (aspect * preview_height));
	}
	// A tiny or zero aspect rounds to a width of 0, so both sides are kept at 1 or more.
	w = std::max (w, 1);
	h = std::max (h, 1);

	// Rounding makes both 29.97 and 30000/1001 give 2997, which selects drop-frame timecode.
	bool const drop = rint (100 * fps) == 2997;
	start_label.set_text (timecode_text (start, fps, drop));
	end_label.set_text (timecode_text ((double) duration + start, fps, drop));
	aspect_label.set_text (aspect_text (aspect));
	fps_label.set_text (string_compose (_ (" %1 fps"), fps));

	// The slider runs from 0 to 1000, in thousandths of the duration: at 250 a file of 2000 frames
	// gives frame 500. The start offset is not added; it counts for the labels only.
	long long const frame = (long long) ((double) duration * 0.001 * _seek_slider.get_value ());
	char url[2048];
	snprintf (url, sizeof (url), "%s?frame=%lld&w=%d&h=%d&file=%s&format=rgb", server_url ().c_str (), frame, w, h,
		  path.c_str ());
	string const data = SorrelCurl::http_get (string (url), false);
	/* a short frame is no frame */
	if (data.size () >= (size_t) w * h * 3) {
		// The pixbuf uses the bytes in data without copying them, so data must outlive pic. Rows
		// are w * 3 bytes with no padding.
		Glib::RefPtr<Gdk::Pixbuf> pic = Gdk::Pixbuf::create_from_data (
			(guint8 const*) data.data (), Gdk::COLORSPACE_RGB, false, 8, w, h, w * 3);
		// A picture smaller than the area is centred on opaque black, which also removes the edges
		// of the previous one. One that fills the area covers everything anyway.
		if (w != preview_width || h != preview_height) {
			imgbuf->fill (0x000000ff);
		}
		pic->composite (imgbuf, (preview_width - w) / 2, (preview_height - h) / 2, w, h,
				(preview_width - w) / 2, (preview_height - h) / 2, 1, 1, Gdk::INTERP_NEAREST, 255);
		preview_path = path;
	} else {
		std::cout << string_compose ("image preview request failed %1", url) << std::endl;
		imgbuf->fill (0x000000ff);
		VideoUtils::video_draw_cross (imgbuf);
		// With no path stored, the slider sends no more requests until a file is previewed
		// successfully.
		preview_path.clear ();
	}
	preview_image->set (imgbuf);
	preview_image->show ();
}

void
AddVideoDialog::clear_preview_image ()
{
	imgbuf->fill (0x000000ff);
	VideoUtils::video_draw_cross (imgbuf);
	preview_image->set (imgbuf);
	preview_image->show ();
}

// The two directions differ: true just enables the button, while false also forgets the previewed
// file, resets the labels and draws the cross. Callers that pass false need no cleanup of their
// own.
void
AddVideoDialog::set_action_ok (bool yn)
{
	if (yn) {
		_ok_button->set_sensitive (true);
		return;
	}
	preview_path.clear ();
	for (Gtk::Label* l : { &start_label, &end_label, &aspect_label, &fps_label }) {
		l->set_text ("-");
	}
	_ok_button->set_sensitive (false);
	clear_preview_image ();
}

// The order is start, end, frame rate, aspect ratio; each is "-" while no file's information is
// shown.
std::vector<std::string>
AddVideoDialog::information () const
{
	return { start_label.get_text (), end_label.get_text (), fps_label.get_text (), aspect_label.get_text () };
}

// Returns the shown names in list order, with folders and the ".." row among them.
std::vector<std::string>
AddVideoDialog::server_entries () const
{
	std::vector<std::string> v;
	for (Gtk::TreeModel::Row const& r : mirvox_list->children ()) {
		v.push_back (string (r[columns.name]));
	}
	return v;
}
