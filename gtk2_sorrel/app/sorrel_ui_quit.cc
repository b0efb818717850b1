/* The application object: quitting, and the session's clean-up. */
#include <cmath>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/treeview.h>

#include "guikit/action_manager.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/cleanup_report.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_media.h"

#include "app/sorrel_ui.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "lanes/audio_region_view.h"
#include "lanes/editor_commands.h"
#include "lanes/region_selection.h"
#include "lanes/track_view_list.h"
#include "video/video_timeline.h"

using namespace SORREL;

// Takes the program down in a fixed order and tidies the session's files. A quit can be called off
// only while unsaved changes are being settled; after that the timers, the session, the control
// surfaces and the engine go in turn. The three clean-up methods return at once without a session.
// Two of them have a report filled with paths and bytes and pass it to a shared results dialog,
// while the one for peak files rebuilds the waveforms on screen.
void
SORREL_UI::finish ()
{
	if (_session) {
		if (VideoTimeLine* tl = video_timeline ()) {
			// Comes before the dirty test, so that any change the timeline makes to the session
			// here is still asked about.
			tl->sync_session_state ();
		}
		if (_session->dirty ()) {
			std::vector<std::string> actions;
			actions.push_back (_ ("Don't quit"));
			actions.push_back (_ ("Just quit"));
			actions.push_back (_ ("Save and quit"));
			switch (ask_about_saving_session (actions)) {
			case -1:
				return;
			case 1:
				// True means the save failed. Nothing has been taken down yet, so the user can
				// simply go on working.
				if (save_state_canfail ("", false)) {
					SorrelMessageDialog msg (
						_main_window,
						string_compose (_ ("%1 was unable to save your session.\n\n"
								   "If you still wish to quit, please use the\n\n"
								   "\"Just quit\" option."),
								PROGRAM_NAME),
						false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
					msg.run ();
					return;
				}
				break;
			default:
				break;
			}
		}
		// Both ways of backing out lie above, so a cancelled quit keeps these timers. They must be
		// off before the session is deleted.
		second_connection.disconnect ();
		point_one_second_connection.disconnect ();
		point_zero_something_second_connection.disconnect ();
		clock_signal_connection.disconnect ();
	}

	/* the server goes with us; the timeline's frames go with the editor */
	stop_video_server (false);

	save_sorrel_state ();

	CloseAllDialogs (); /* EMIT SIGNAL */

	if (_session) {
		Session* s = _session;
		s->set_clean ();
		/* nothing may reach the session while it goes */
		WM::Manager::instance ().set_session (0);
		// Cleared before the delete, so code that runs during the destructor and tests _session
		// finds none, not one half destroyed.
		_session = 0;
		delete s;
	}

	/* the surfaces' threads and ports go before the engine stops */
	ControlProtocolManager::instance ().drop_protocols ();

	// Cut before the stop, so that stopping the engine on purpose cannot set off the halt handler.
	halt_connection.disconnect ();
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->stop (false);
	}
	quit ();
}

// Puts the quit off until the main loop is idle, so the caller's own handler has returned before
// the windows and the session go.
void
SORREL_UI::queue_finish ()
{
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &SORREL_UI::idle_finish), Glib::PRIORITY_DEFAULT_IDLE);
}

bool
SORREL_UI::idle_finish ()
{
	finish ();
	// False removes the idle source after one run, even if the user chose not to quit; a later
	// quit is queued anew.
	return false;
}

// Returns 1 to recover and 0 to ignore. Closing the window gives another response code and so
// counts as 0 too, while Enter takes the default button and recovers.
int
SORREL_UI::pending_state_dialog ()
{
	SorrelDialog dialog (_ ("Crash Recovery"), true);
	Gtk::Label message (string_compose (_ ("This session appears to have been modified\n"
					       "without save, or in middle of recording when\n"
					       "%1 or the computer was shutdown.\n\n"
					       "%1 can recover any changes for\n"
					       "you, or it can ignore it. Please decide\n"
					       "what you would like to do.\n"),
					    PROGRAM_NAME));
	Gtk::Image* image = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_QUESTION, Gtk::ICON_SIZE_DIALOG));
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox ());
	image->set_alignment (Gtk::ALIGN_CENTER, Gtk::ALIGN_TOP);
	hbox->pack_start (*image, Gtk::PACK_EXPAND_WIDGET, 12);
	hbox->pack_end (message, Gtk::PACK_EXPAND_PADDING, 12);
	dialog.get_vbox ()->pack_start (*hbox, Gtk::PACK_EXPAND_PADDING, 6);
	dialog.add_button (_ ("Ignore crash data"), Gtk::RESPONSE_REJECT);
	dialog.add_button (_ ("Recover from crash"), Gtk::RESPONSE_ACCEPT);
	dialog.set_default_response (Gtk::RESPONSE_ACCEPT);
	dialog.set_position (Gtk::WIN_POS_CENTER);
	// Running the dialog shows its window but not what was packed into it, so each child is shown
	// here.
	message.show ();
	image->show ();
	hbox->show ();
	return dialog.run () == Gtk::RESPONSE_ACCEPT ? 1 : 0;
}

void
SORREL_UI::cleanup ()
{
	if (!_session) {
		return;
	}

	SorrelMessageDialog checker (_ ("Are you sure you want to clean-up?"), true, Gtk::MESSAGE_QUESTION,
				     Gtk::BUTTONS_NONE, false);
	checker.set_title (_ ("Clean-up"));
	checker.set_secondary_text (_ ("Clean-up is a destructive operation.\n"
				       "ALL undo/redo information will be lost if you clean-up.\n"
				       "Clean-up will move all unused files to a \"dead\" location."));
	checker.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	checker.add_button (_ ("Clean-up"), Gtk::RESPONSE_ACCEPT);
	checker.set_default_response (Gtk::RESPONSE_CANCEL);
	checker.set_name (_ ("CleanupDialog"));
	checker.set_wmclass ("sorrel_cleanup", PROGRAM_NAME);
	checker.set_position (Gtk::WIN_POS_MOUSE);

	if (checker.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	// The object lives until the method returns; without this it would stay up during the clean-up
	// and under the results.
	checker.hide ();

	SORREL::CleanupReport rep;
	/* the cut buffer and the selection let go of what may be cleaned up */
	if (editor) {
		editor->prepare_for_cleanup ();
	}
	/* nothing to flush until the session is opened again */
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "FlushWastebasket", true)) {
		a->set_sensitive (false);
	}

	// Non-zero means failure. The editor's finish_cleanup () runs before that is tested, so it
	// follows prepare_for_cleanup () in either case.
	int const failed = _session->media ().cleanup_sources (rep);
	if (editor) {
		editor->finish_cleanup ();
	}
	if (failed) {
		return;
	}
	display_cleanup_results (rep, _ ("Cleaned Files"), false);
}

// Asks no question and needs no preparation in the editor. A failure ends it without a dialog;
// true selects the wording for deleted files.
void
SORREL_UI::flush_trash ()
{
	if (!_session) {
		return;
	}
	SORREL::CleanupReport rep;
	if (_session->media ().cleanup_trash_sources (rep)) {
		return;
	}
	display_cleanup_results (rep, _ ("deleted file"), true);
}

void
SORREL_UI::cleanup_peakfiles ()
{
	if (!_session || !_session->media ().can_cleanup_peakfiles ()) {
		return;
	}
	/* the waveforms come down while their peak files go, and come back
	 * (hatched until the new peaks are ready) */
	std::vector<AudioRegionView*> views;
	// Without an editor the list stays empty and both loops below do nothing, but the peak files
	// are still cleaned up.
	if (editor) {
		RegionSelection all;
		editor->get_regions_after (all, 0, TrackViewList ());
		for (RegionView* rv : all) {
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				views.push_back (arv);
			}
		}
	}
	// The same list serves both loops, so each view that loses its waves gets them back.
	for (AudioRegionView* v : views) {
		v->delete_waves ();
	}
	_session->media ().cleanup_peakfiles ();
	for (AudioRegionView* v : views) {
		v->create_waves ();
	}
}

namespace {

struct CleanupResultsModelColumns : public Gtk::TreeModelColumnRecord {
	CleanupResultsModelColumns ()
	{
		// Adding a column gives it its type and index, so it must happen before ListStore::create
		// () reads the record.
		add (shown_path);
		add (full_path);
	}
	Gtk::TreeModelColumn<std::string> shown_path;
	Gtk::TreeModelColumn<std::string> full_path;
};

} // namespace

// With no paths in the report a short notice is shown instead of the list, so the texts further
// down deal with at least one file.
void
SORREL_UI::display_cleanup_results (SORREL::CleanupReport const& rep, char const* list_title, bool msg_delete)
{
	size_t const removed = rep.paths.size ();

	if (removed == 0) {
		SorrelMessageDialog msgd (_main_window, _ ("No files were ready for clean-up"), true, Gtk::MESSAGE_INFO,
					  Gtk::BUTTONS_OK, false);
		msgd.set_title (_ ("Clean-up"));
		msgd.set_secondary_text (_ ("If this seems surprising, \n"
					    "check for any existing snapshots.\n"
					    "These may still include regions that\n"
					    "require some unused files to continue to exist."));
		msgd.run ();
		return;
	}

	SorrelDialog results (_ ("Clean-up"), true, false);

	CleanupResultsModelColumns columns;
	Glib::RefPtr<Gtk::ListStore> model = Gtk::ListStore::create (columns);
	Gtk::TreeView view;
	Gtk::ScrolledWindow list_scroller;
	Gtk::Label txt;
	Gtk::VBox dvbox;
	Gtk::HBox dhbox;
	Gtk::HBox ddhbox;
	Gtk::Image* dimage = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_INFO, Gtk::ICON_SIZE_DIALOG));

	view.set_model (model);
	view.append_column (list_title, columns.shown_path);
	view.set_name ("CleanupResultsList");
	view.set_headers_visible (true);
	view.set_headers_clickable (false);
	view.set_reorderable (false);
	for (std::string const& p : rep.paths) {
		Gtk::TreeModel::Row row = *(model->append ());
		row[columns.shown_path] = p;
		row[columns.full_path] = p;
	}
	list_scroller.add (view);
	// The width follows the longest path, as there is no horizontal scrolling; a list taller than
	// its area scrolls vertically.
	list_scroller.set_size_request (-1, 150);
	list_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

	/* the sum is shown in whole units, worked out in single precision */
	char const* bprefix;
	float space_adjusted;
	// Steps are decimal and the fraction is cut off: 1234567 falls in the third case, becomes
	// 1.234567 and shows as 1 with "mega", while 999 stays 999 without a prefix.
	if (rep.space < 1000) {
		bprefix = "";
		space_adjusted = (float) rep.space;
	} else if (rep.space < 1000000) {
		bprefix = _ ("kilo");
		space_adjusted = floorf ((float) ((float) rep.space * 0.001));
	} else if (rep.space < 1000000000) {
		bprefix = _ ("mega");
		space_adjusted = floorf ((float) ((float) rep.space * 0.000001));
	} else {
		bprefix = _ ("giga");
		space_adjusted = floorf ((float) ((float) rep.space * 0.000000001));
	}

	// The path goes into markup, where a bare & or < in a folder name would break the text, so it
	// is escaped first.
	std::string const dead = Guikit::markup_escape_text (
		SORREL::SessionDirectory (_session ? _session->path () : std::string ()).dead_path ());
	if (msg_delete) {
		// The count picks the singular or plural text. Because the arguments are numbered, the
		// singular can leave out %1.
		txt.set_markup (string_compose (g_dngettext (GETTEXT_PACKAGE,
							     "The following file was deleted from %2,\n"
							     "releasing %3 %4bytes of disk space",
							     "The following %1 files were deleted from %2,\n"
							     "releasing %3 %4bytes of disk space",
							     removed),
						removed, dead, (double) space_adjusted, bprefix, PROGRAM_NAME));
	} else {
		// Moved files still take up room, so this text promises the space only after a restart and
		// a flush.
		txt.set_markup (string_compose (
			g_dngettext (GETTEXT_PACKAGE,
				     "The following file was not in use and \n"
				     "has been moved to: %2\n\n"
				     "After a restart of %5\n\n"
				     "<span face=\"mono\">Session -> Clean-up -> Flush Wastebasket</span>\n\n"
				     "will release an additional %3 %4bytes of disk space.\n",
				     "The following %1 files were not in use and \n"
				     "have been moved to: %2\n\n"
				     "After a restart of %5\n\n"
				     "<span face=\"mono\">Session -> Clean-up -> Flush Wastebasket</span>\n\n"
				     "will release an additional %3 %4bytes of disk space.\n",
				     removed),
			removed, dead, (double) space_adjusted, bprefix, PROGRAM_NAME));
	}

	dhbox.pack_start (*dimage, true, false, 5);
	dhbox.pack_start (txt, true, false, 5);
	dimage->set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_TOP);
	dvbox.pack_start (dhbox, true, false, 5);
	dvbox.pack_start (list_scroller, true, false, 5);
	ddhbox.pack_start (dvbox, true, false, 5);
	results.get_vbox ()->pack_start (ddhbox, true, false, 5);

	results.add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	results.set_default_response (Gtk::RESPONSE_CLOSE);
	results.set_position (Gtk::WIN_POS_MOUSE);

	view.show ();
	list_scroller.show ();
	txt.show ();
	dvbox.show ();
	dhbox.show ();
	ddhbox.show ();
	dimage->show ();

	results.set_resizable (false);
	results.run ();
}
