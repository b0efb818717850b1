/* The session chooser: construction, the initial choice page, the recent
 * sessions and the answers. */
#include "session_dialogs/session_dialog.h"

#include <ctime>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/image.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stock.h>

#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/file_utils.h"
#include "kiln/open_uri.h"
#include "kiln/search_path.h"
#include "kiln/string_convert.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session.h"
#include "sorrel/session_state.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"
#include "config/utils.h"

using namespace std;

namespace {

const char* const updates_address = "https://martenzeta.example.org/whatsnew";

// Formats in local time to the minute; 0 comes out as 1970-01-01 00:00 where local time is UTC.
string
format_time (int64_t t)
{
	char buf[64];
	time_t tt = (time_t) t;
	struct tm tm;
	localtime_r (&tt, &tm);
	strftime (buf, sizeof (buf), "%F %H:%M", &tm);
	return buf;
}

// Gives 0 when the file can't be read by stat, so such a file sorts as the oldest and never wins
// the search for the newest snapshot.
int64_t
modification_time (string const& path)
{
	GStatBuf st;
	return g_stat (path.c_str (), &st) == 0 ? (int64_t) st.st_mtime : 0;
}

} // namespace

bool
SessionDialog::RecentSessionsSorter::operator() (pair<string, string> a, pair<string, string> b) const
{
	// Compares the first members without regard to case. Equal names must give false here, because
	// std::sort needs a strict ordering.
	return SORREL::cmp_nocase (a.first, b.first) == -1;
}

SessionDialog::SessionDialog (bool require_new_, string const&, string const&, string const& template_name,
			      bool cancel_not_quit)
	: SorrelDialog (_ ("Session Setup"), false, true)
	, require_new (require_new_)
	, quit_button (0)
	, open_button (0)
	, back_button (0)
	, new_session_button (_ ("New Session"))
	, existing_session_chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, existing_chooser_used (false)
	, announcement_count (0)
	, initial_height (0)
	, initial_width (0)
	, _recent_rows (0)
{
	set_position (Gtk::WIN_POS_CENTER);
	get_vbox ()->set_spacing (6);

	quit_button = add_button (cancel_not_quit ? Gtk::Stock::CANCEL : Gtk::Stock::QUIT, Gtk::RESPONSE_CANCEL);
	back_button = add_button (Gtk::Stock::GO_BACK, Gtk::RESPONSE_NO);
	open_button = add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	// Connected ahead of the button's own handler (false). Both handlers return true, which ends
	// the mouse press there: going back sends no response, so the dialog isn't hidden, and Open
	// sends its response from its own handler.
	back_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::back_button_pressed),
							   false);
	open_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::open_button_pressed),
							   false);
	back_button->set_sensitive (false);
	open_button->set_sensitive (false);

	info_frame.set_shadow_type (Gtk::SHADOW_ETCHED_OUT);
	// Keeps the frame hidden through the show_all calls; setup_initial_choice_box shows it
	// explicitly when there is an announcement.
	info_frame.set_no_show_all (true);
	info_frame.set_border_width (12);
	get_vbox ()->pack_start (info_frame, false, false);

	if (!template_name.empty ()) {
		template_override = template_name;
	}
	// Built even when the choice page comes first, since new_session_button_clicked swaps this
	// page in later.
	setup_new_session_page ();

	if (require_new) {
		get_vbox ()->pack_start (new_session_page, true, true);
	} else {
		setup_initial_choice_box ();
		get_vbox ()->pack_start (choice_page, true, true);
	}
	get_vbox ()->show_all ();

	populate_session_templates ();

	// The model exists only if setup_initial_choice_box ran, so a dialog that requires a new
	// session skips the list. This has to come after show_all, which would undo the hide. Snapshot
	// rows count too: one session with four snapshots makes five rows and gets the taller list.
	if (recent_model) {
		int const n = redisplay_recent_sessions ();
		if (n <= 0) {
			recent_scroller.hide ();
		} else {
			recent_scroller.show ();
			recent_scroller.set_size_request (-1, n <= 4 ? 80 : 300);
		}
	}

	// Kept for back_button_pressed, which returns the window to this size.
	get_size (initial_width, initial_height);
}

// Sets up only the list with Cancel and Open. The two pages are not packed and back_button stays
// null. Open has no press handler here, so it answers through the dialog's ordinary response.
// Unlike in the full chooser, an empty list stays visible.
SessionDialog::SessionDialog ()
	: SorrelDialog (_ ("Recent Sessions"), true, true)
	, require_new (false)
	, quit_button (0)
	, open_button (0)
	, back_button (0)
	, existing_session_chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, existing_chooser_used (false)
	, announcement_count (0)
	, initial_height (0)
	, initial_width (0)
	, _recent_rows (0)
{
	get_vbox ()->set_spacing (6);
	quit_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	open_button = add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	open_button->set_sensitive (false);
	setup_recent_sessions ();
	get_vbox ()->pack_start (recent_scroller, true, true);
	get_vbox ()->show_all ();
	int const n = redisplay_recent_sessions ();
	recent_scroller.set_size_request (-1, n >= 5 ? 300 : 80);
}

SessionDialog::~SessionDialog ()
{
	// The timer calls into this object every 50 ms, so it is cut off before the members it uses
	// are destroyed.
	announcement_timer.disconnect ();
}

void
SessionDialog::add_session_filters (Gtk::FileChooser& chooser)
{
	/* managed: the chooser keeps them */
	Gtk::FileFilter* sessions = Gtk::manage (new Gtk::FileFilter);
	sessions->add_pattern (string_compose ("*%1", SORREL::statefile_suffix));
	sessions->set_name (string_compose (_ ("%1 sessions"), PROGRAM_NAME));
	chooser.add_filter (*sessions);
	Gtk::FileFilter* archives = Gtk::manage (new Gtk::FileFilter);
	archives->add_pattern (string_compose ("*%1", SORREL::session_archive_suffix));
	archives->set_name (_ ("Session Archives"));
	chooser.add_filter (*archives);
	chooser.set_filter (*sessions);
}

void
SessionDialog::setup_initial_choice_box ()
{
	choice_page.set_spacing (6);
	Gtk::HBox* centering = Gtk::manage (new Gtk::HBox);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	vbox->set_spacing (6);

	Kiln::Searchpath rc (SORREL::sorrel_data_search_path ());
	rc.add_subdirectory_to_paths ("resources");
	string image_path;
	// Without the image the page simply starts with the next item.
	if (Kiln::find_file (rc, "MartenZeta-small-splash.png", image_path)) {
		Gtk::Image* image = Gtk::manage (new Gtk::Image (image_path));
		vbox->pack_start (*image, false, false);
	}

	string const& announcement =
		ApplicationHooks::instance () ? ApplicationHooks::instance ()->announcement () : string ();
	if (!announcement.empty ()) {
		Gtk::VBox* info_box = Gtk::manage (new Gtk::VBox);
		info_box->set_border_width (12);
		info_box->set_spacing (6);
		info_box->pack_start (announcement_label);
		Gtk::Button* updates = Gtk::manage (new Gtk::Button (_ ("Check the website for more...")));
		updates->set_tooltip_text (_ ("Click to open the program website in your web browser"));
		updates->signal_clicked ().connect (sigc::mem_fun (*this, &SessionDialog::updates_button_clicked));
		info_box->pack_start (*updates, false, false);
		info_frame.add (*info_box);
		info_box->show_all ();
		info_frame.show ();
		announcement_count = 0;
		// Types the announcement out one character per tick; 100 ASCII characters take 101 ticks,
		// about five seconds, as the first tick shows none.
		announcement_timer = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &SessionDialog::info_scroller_update), 50);
	}

	setup_recent_sessions ();
	vbox->pack_start (recent_scroller, true, true);

	existing_session_chooser.set_title (_ ("Select session file"));
	existing_session_chooser.signal_file_set ().connect (
		sigc::mem_fun (*this, &SessionDialog::existing_session_selected));
	existing_session_chooser.set_current_folder (
		SORREL::poor_mans_glob (SORREL::Config->get_default_session_parent_dir ()));

	add_session_filters (existing_session_chooser);
	Guikit::add_volume_shortcuts (existing_session_chooser);
	/* its label ellipsizes: without a width of its own the dialog's
	 * natural width cut even "(None)" down to its first letter */
	existing_session_chooser.set_width_chars (20);

	Gtk::HBox* new_row = Gtk::manage (new Gtk::HBox);
	Gtk::Label* new_label = Gtk::manage (new Gtk::Label);
	new_label->set_markup (_ ("Click to create a New session:  "));
	new_label->set_justify (Gtk::JUSTIFY_RIGHT);
	new_session_button.set_alignment (0, 0.5);
	new_row->pack_start (*new_label, false, false);
	new_row->pack_start (new_session_button, true, true);
	vbox->pack_start (*new_row, false, true, 4);
	new_session_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &SessionDialog::new_session_button_clicked));

	Gtk::HBox* open_row = Gtk::manage (new Gtk::HBox);
	Gtk::Label* open_label = Gtk::manage (new Gtk::Label);
	open_label->set_markup (_ ("Click to open an Existing session:  "));
	open_row->pack_start (*open_label, false, false);
	open_row->pack_start (existing_session_chooser, true, true);
	vbox->pack_start (*open_row, false, false, 4);

	safe_mode_toggle.set_label (_ ("Safe Mode: Disable all Plugins"));
	safe_mode_toggle.set_can_focus (true);
	safe_mode_toggle.set_relief (Gtk::RELIEF_NORMAL);
	safe_mode_toggle.set_mode (true);
	safe_mode_toggle.set_border_width (0);
	// Set before the handler is connected, because set_active emits clicked when it changes the
	// state and would call disable_plugins_clicked during setup.
	safe_mode_toggle.set_active (SORREL::Session::_disable_all_loaded_plugins);
	safe_mode_toggle.signal_clicked ().connect (sigc::mem_fun (*this, &SessionDialog::disable_plugins_clicked));

	centering->pack_start (*vbox, true, true);
	choice_page.pack_start (*centering, true, true);
	choice_page.show_all ();
}

// Shows one character more on each tick, up to 510. The cut is made on a ustring, so a multi-byte
// character is never split. The timer is started only for a non-empty announcement, which needs a
// hooks instance, hence no null test here.
bool
SessionDialog::info_scroller_update ()
{
	string const& text = ApplicationHooks::instance ()->announcement ();
	++announcement_count;
	size_t const shown = min (announcement_count - 1, (size_t) 510);
	announcement_label.set_text (Glib::ustring (text).substr (0, shown));
	announcement_label.show ();
	if (announcement_count > text.length ()) {
		announcement_timer.disconnect ();
		return false;
	}
	return true;
}

void
SessionDialog::updates_button_clicked ()
{
	Kiln::open_uri (updates_address);
}

void
SessionDialog::disable_plugins_clicked ()
{
	// The flag is static in Session, so the choice outlives this dialog.
	SORREL::Session::_disable_all_loaded_plugins = safe_mode_toggle.get_active ();
}

void
SessionDialog::setup_recent_sessions ()
{
	recent_model = Gtk::TreeStore::create (recent_columns);
	recent_model->signal_sort_column_changed ().connect (
		sigc::mem_fun (*this, &SessionDialog::recent_session_sort_changed));

	recent_view.set_model (recent_model);
	// The order matters: redisplay_recent_sessions attaches sorting to view columns 0 (name) and 3
	// (last modified) by position.
	recent_view.append_column (_ ("Session Name"), recent_columns.display_name);
	recent_view.append_column (_ ("Sample Rate"), recent_columns.sample_rate);
	recent_view.append_column (_ ("Modified With"), recent_columns.modified_with);
	recent_view.append_column (_ ("Last Modified"), recent_columns.modified_time_text);
	recent_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	recent_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &SessionDialog::recent_session_row_selected));
	recent_view.signal_row_activated ().connect (sigc::mem_fun (*this, &SessionDialog::recent_row_activated));
	recent_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::recent_button_press),
							  false);

	recent_scroller.add (recent_view);
	recent_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	recent_scroller.set_shadow_type (Gtk::SHADOW_IN);
	recent_view.show ();
}

// Rebuilds the list from the stored recent sessions and returns the number of rows, snapshots
// included. A session with one state file gives one row; a session with three gives a parent and
// three children, so four. Old iterators and the selection don't survive the call.
int
SessionDialog::redisplay_recent_sessions ()
{
	// The view is detached while the model is refilled, so it doesn't follow every single row
	// change. Each way out must attach the model again.
	recent_view.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	recent_model->clear ();

	SORREL::RecentSessions rs;
	SORREL::read_recent_sessions (rs);
	if (rs.empty ()) {
		recent_view.set_model (recent_model);
		_recent_rows = 0;
		return 0;
	}

	sort (rs.begin (), rs.end (), RecentSessionsSorter ());

	int rows = 0;
	for (auto const& entry : rs) {
		string dirname = entry.second;
		// Strips trailing slashes, "/a/b//" becoming "/a/b"; the size test keeps "/" itself from
		// turning into an empty string.
		while (dirname.size () > 1 && dirname[dirname.size () - 1] == '/') {
			dirname.erase (dirname.size () - 1);
		}
		/* a folder gone since it was listed is left out, and stays listed */
		if (!Glib::file_test (dirname, Glib::FILE_TEST_IS_DIR) ||
		    SORREL::SessionState::possible_states (dirname).empty ()) {
			continue;
		}
		vector<string> state_files;
		SORREL::get_state_files_in_directory (dirname, state_files);
		vector<string> const states = SORREL::get_file_names_no_extension (state_files);
		if (states.empty ()) {
			continue;
		}

		// With several states the parent row stands for the snapshot recorded as last used,
		// provided its file still exists; otherwise for the first one found.
		string snapshot = states.front ();
		if (states.size () > 1) {
			string const last = SORREL::SessionState::get_snapshot_from_instant (dirname);
			if (!last.empty () &&
			    Glib::file_test (Glib::build_filename (dirname, last + SORREL::statefile_suffix),
					     Glib::FILE_TEST_IS_REGULAR)) {
				snapshot = last;
			}
		}

		string const state_file = Glib::build_filename (dirname, snapshot + SORREL::statefile_suffix);
		float sr;
		SORREL::SampleFormat fmt;
		string version;
		// Below 0 drops the session from the list, above 0 lists it with placeholders, and only 0
		// lets sr and fmt be used.
		int const info = SORREL::Session::get_info_from_path (state_file, sr, fmt, version);
		if (info < 0) {
			continue;
		}

		Gtk::TreeModel::Row row = *(recent_model->append ());
		row[recent_columns.state_file] = state_file;
		row[recent_columns.modified_time] = modification_time (state_file);
		if (info > 0) {
			row[recent_columns.sample_rate] = "??";
			row[recent_columns.sample_format] = "--";
		} else {
			row[recent_columns.sample_rate] = SORREL_UI_UTILS::rate_as_string (sr);
			switch (fmt) {
			case SORREL::FormatFloat:
				row[recent_columns.sample_format] = _ ("32-bit float");
				break;
			case SORREL::FormatInt24:
				row[recent_columns.sample_format] = _ ("24-bit");
				break;
			case SORREL::FormatInt16:
				row[recent_columns.sample_format] = _ ("16-bit");
				break;
			}
		}
		if (!version.empty ()) {
			// The view reads its tooltip column as Pango markup, so a folder named "R&B" has to be
			// escaped.
			row[recent_columns.tooltip] = Guikit::markup_escape_text (
				dirname + "\n" + string_compose (_ ("Last modified with: %1"), version));
			row[recent_columns.modified_with] = version;
		} else {
			row[recent_columns.tooltip] = Guikit::markup_escape_text (dirname);
		}
		++rows;

		if (states.size () == 1) {
			row[recent_columns.display_name] = snapshot;
		} else {
			row[recent_columns.display_name] = Glib::path_get_basename (dirname);
			int64_t newest = 0;
			int probed = 0;
			for (string const& s : states) {
				Gtk::TreeModel::Row child = *(recent_model->append (row.children ()));
				string const f = Glib::build_filename (dirname, s + SORREL::statefile_suffix);
				child[recent_columns.display_name] = s;
				child[recent_columns.state_file] = f;
				child[recent_columns.tooltip] = Guikit::markup_escape_text (dirname);
				int64_t const t = modification_time (f);
				child[recent_columns.modified_time] = t;
				child[recent_columns.modified_time_text] = format_time (t);
				newest = max (newest, t);
				// Only the first four snapshots are probed for their version; later ones keep the
				// folder tooltip set above.
				if (probed++ < 4) {
					string v;
					if (SORREL::Session::get_info_from_path (f, sr, fmt, v)) {
						child[recent_columns.sample_rate] = "??";
						child[recent_columns.sample_format] = "--";
					}
					if (!v.empty ()) {
						child[recent_columns.tooltip] = Guikit::markup_escape_text (
							string_compose (_ ("Last modified with: %1"), v));
					}
				}
				++rows;
			}
			// The parent takes the time of its newest snapshot instead of its own file's. The text
			// below is made from this column, so it must come after.
			row[recent_columns.modified_time] = newest;
		}
		row[recent_columns.modified_time_text] = format_time (row[recent_columns.modified_time]);
	}

	if (UIConfiguration::instance ().get_use_tooltips ()) {
		// The index is the tooltip's place in RecentSessionModelColumns, counted from 0;
		// reordering the add calls there would break it.
		recent_view.set_tooltip_column (1);
	}
	recent_view.set_model (recent_model);

	recent_view.get_column (0)->set_sort_column (recent_columns.display_name);
	// Sorts by the raw time, not by the text the column displays.
	recent_view.get_column (3)->set_sort_column (recent_columns.modified_time);

	// The stored setting is the model column plus one, negative for descending; the added one lets
	// column 0 carry a sign. So -7 means column 6, modified_time, newest first. Only 1 and 7 in
	// either direction are accepted, and anything else falls back to names ascending.
	int s = UIConfiguration::instance ().get_recent_session_sort ();
	int c = abs (s);
	if (c != 1 && c != 7) {
		s = c = 1;
	}
	recent_model->set_sort_column (c - 1, s < 0 ? Gtk::SORT_DESCENDING : Gtk::SORT_ASCENDING);

	_recent_rows = rows;
	return rows;
}

void
SessionDialog::recent_session_sort_changed ()
{
	int column;
	Gtk::SortType order;
	if (recent_model->get_sort_column_id (column, order)) {
		// The reverse of the decoding in redisplay_recent_sessions: column 6 descending is stored
		// as -7, column 0 ascending as 1.
		int const s = (column + 1) * (order == Gtk::SORT_DESCENDING ? -1 : 1);
		UIConfiguration::instance ().set_recent_session_sort (s);
	}
}

void
SessionDialog::recent_session_row_selected ()
{
	if (open_button) {
		// Clearing the selection also lands here and turns Open off, which
		// existing_session_selected has to allow for.
		open_button->set_sensitive (recent_view.get_selection ()->count_selected_rows () > 0);
	}
}

void
SessionDialog::recent_row_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*)
{
	// Activating a row, as by a double click, answers the dialog just like Open.
	response (Gtk::RESPONSE_ACCEPT);
}

bool
SessionDialog::recent_button_press (GdkEventButton* ev)
{
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 3) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col;
		int cx, cy;
		// A right click first selects the row under the pointer, so the menu acts on that row.
		// Over empty space the earlier selection stays and the menu is for it.
		if (recent_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy)) {
			recent_view.get_selection ()->unselect_all ();
			recent_view.get_selection ()->select (path);
		}
		if (recent_view.get_selection ()->count_selected_rows () > 0) {
			recent_context_mennu (ev);
		}
	}
	// False lets the view's own press handling run as well.
	return false;
}

// Turns the row's state file into its folder, /s/song/take.x giving /s/song. Without a selection
// the result is empty. A path that is no longer a regular file comes back unchanged, and the
// context menu then opens only if it is a directory.
string
SessionDialog::selected_recent_folder ()
{
	Gtk::TreeModel::iterator i = recent_view.get_selection ()->get_selected ();
	if (!i) {
		return string ();
	}
	string s = (*i)[recent_columns.state_file];
	if (Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
		s = Glib::path_get_dirname (s);
	}
	return s;
}

void
SessionDialog::recent_context_mennu (GdkEventButton* ev)
{
	string const folder = selected_recent_folder ();
	if (folder.empty () || !Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	Gtk::TreeModel::iterator i = recent_view.get_selection ()->get_selected ();
	// Depth 0 is a session, deeper rows are its snapshots. Removal drops the whole session from
	// the list, so it is offered only on the session's row.
	bool const top_level = recent_model->iter_depth (i) == 0;

	Gtk::Menu* m = ApplicationHooks::instance ()->shared_popup_menu ();
	Gtk::MenuItem* open_folder = Gtk::manage (new Gtk::MenuItem (folder));
	// The folder is captured by value because popup returns at once and the item is activated
	// after this function has ended.
	open_folder->signal_activate ().connect ([folder] () { Kiln::open_uri (string ("file://") + folder); });
	m->append (*open_folder);
	if (top_level) {
		m->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
		Gtk::MenuItem* remove = Gtk::manage (new Gtk::MenuItem (_ ("Remove session from recent list")));
		remove->signal_activate ().connect (sigc::mem_fun (*this, &SessionDialog::recent_remove_selected));
		m->append (*remove);
	}
	m->show_all ();
	m->popup (ev->button, ev->time);
}

void
SessionDialog::recent_remove_selected ()
{
	string const folder = selected_recent_folder ();
	if (folder.empty ()) {
		return;
	}
	SORREL::remove_recent_sessions (folder);
	redisplay_recent_sessions ();
}

void
SessionDialog::new_session_button_clicked ()
{
	existing_chooser_used = false;
	// A selected row takes precedence over the typed name in session_name and session_folder, so
	// it must be cleared, as must the chooser flag above.
	recent_view.get_selection ()->unselect_all ();
	// Both pages are members, so removing one only takes it out of the window and it can be packed
	// again with its contents intact.
	get_vbox ()->remove (choice_page);
	get_vbox ()->pack_start (new_session_page, true, true);
	back_button->set_sensitive (true);
	name_entry.grab_focus ();
}

bool
SessionDialog::back_button_pressed (GdkEventButton*)
{
	get_vbox ()->remove (new_session_page);
	back_button->set_sensitive (false);
	get_vbox ()->pack_start (choice_page, true, true, 0);
	// Showing the smaller page doesn't shrink a window that the other page had made larger.
	resize (initial_width, initial_height);
	return true;
}

void
SessionDialog::existing_session_selected ()
{
	existing_chooser_used = true;
	// Has to come before Open is enabled, since losing the selection disables it. It also keeps a
	// previously selected row from taking precedence over the chosen file.
	recent_view.get_selection ()->unselect_all ();
	open_button->set_sensitive (true);
	response (Gtk::RESPONSE_ACCEPT);
}

bool
SessionDialog::open_button_pressed (GdkEventButton* ev)
{
	// Holding the primary modifier while pressing Open turns safe mode on. The flag is also set
	// directly, because set_active emits nothing if the toggle was already on.
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		safe_mode_toggle.set_active (true);
		SORREL::Session::_disable_all_loaded_plugins = true;
	}
	response (Gtk::RESPONSE_ACCEPT);
	return true;
}

bool
SessionDialog::on_delete_event (GdkEventAny* ev)
{
	// Closing the window gives callers the same answer as the Cancel or Quit button.
	response (Gtk::RESPONSE_CANCEL);
	return SorrelDialog::on_delete_event (ev);
}

// Takes the first source that applies: the selected recent row, then the file chooser, then the
// typed name. Only the typed name sets should_be_new. A row for /s/song/take2 plus the state
// suffix gives "take2".
string
SessionDialog::session_name (bool& should_be_new)
{
	Gtk::TreeModel::iterator i = recent_view.get_selection ()->get_selected ();
	if (i) {
		should_be_new = false;
		string const s = (*i)[recent_columns.state_file];
		if (Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
			return Kiln::basename_nosuffix (s);
		}
		return (*i)[recent_columns.display_name];
	}
	if (existing_chooser_used) {
		should_be_new = false;
		// This is the full path of the chosen file, not a bare name as in the other cases.
		return existing_session_chooser.get_filename ();
	}
	should_be_new = true;
	string n = name_entry.get_text ();
	// Works on a copy; the entry keeps the spaces the user typed.
	Kiln::strip_whitespace_edges (n);
	return n;
}

string
SessionDialog::session_folder ()
{
	Gtk::TreeModel::iterator i = recent_view.get_selection ()->get_selected ();
	if (i) {
		string const s = (*i)[recent_columns.state_file];
		if (Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
			return Glib::path_get_dirname (s);
		}
		return s;
	}
	if (existing_chooser_used) {
		return Glib::path_get_dirname (existing_session_chooser.get_current_folder ());
	}
	string n = name_entry.get_text ();
	Kiln::strip_whitespace_edges (n);
	// Only the folder part is made legal for a path; session_name returns the typed name without
	// that change. With parent /s and name " song " the result is /s/song.
	return Glib::build_filename (folder_chooser.get_filename (), SORREL::legalize_for_path (n));
}

void
SessionDialog::set_provided_session (string const& name, string const& path)
{
	name_entry.set_text (name);
	// The chooser opens on the parent of the given path: /s for /s/song.
	existing_session_chooser.set_current_folder (Glib::path_get_dirname (path));
}

void
SessionDialog::clear_name ()
{
	// Without this a selected row would still supply the name after the entry is emptied.
	recent_view.get_selection ()->unselect_all ();
	name_entry.set_text (string ());
}
