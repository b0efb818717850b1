/* The application object: quitting. */
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/session.h"

#include "app/i18n.h"
#include "app/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/sorrel_message_dialog.h"
#include "app/sorrel_ui.h"

using namespace SORREL;

void
SORREL_UI::finish ()
{
	if (_session) {
		if (_session->dirty ()) {
			std::vector<std::string> actions;
			actions.push_back (_("Don't quit"));
			actions.push_back (_("Just quit"));
			actions.push_back (_("Save and quit"));
			switch (ask_about_saving_session (actions)) {
			case -1:
				return;
			case 1:
				if (save_state_canfail ("", false)) {
					SorrelMessageDialog msg (_main_window,
					                         string_compose (_("%1 was unable to save your session.\n\n"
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
		second_connection.disconnect ();
		point_one_second_connection.disconnect ();
		point_zero_something_second_connection.disconnect ();
		clock_signal_connection.disconnect ();
	}

	save_sorrel_state ();

	CloseAllDialogs (); /* EMIT SIGNAL */

	if (_session) {
		Session* s = _session;
		s->set_clean ();
		/* nothing may reach the session while it goes */
		WM::Manager::instance ().set_session (0);
		_session = 0;
		delete s;
	}

	halt_connection.disconnect ();
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->stop (false);
	}
	quit ();
}

void
SORREL_UI::queue_finish ()
{
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &SORREL_UI::idle_finish), Glib::PRIORITY_DEFAULT_IDLE);
}

bool
SORREL_UI::idle_finish ()
{
	finish ();
	return false;
}

int
SORREL_UI::pending_state_dialog ()
{
	SorrelDialog dialog (_("Crash Recovery"), true);
	Gtk::Label message (string_compose (_("This session appears to have been modified\n"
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
	dialog.add_button (_("Ignore crash data"), Gtk::RESPONSE_REJECT);
	dialog.add_button (_("Recover from crash"), Gtk::RESPONSE_ACCEPT);
	dialog.set_default_response (Gtk::RESPONSE_ACCEPT);
	dialog.set_position (Gtk::WIN_POS_CENTER);
	message.show ();
	image->show ();
	hbox->show ();
	return dialog.run () == Gtk::RESPONSE_ACCEPT ? 1 : 0;
}
