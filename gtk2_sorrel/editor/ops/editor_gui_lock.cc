#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>

#include "controls/sorrel_button.h"
#include "guikit/action_manager.h"
#include "kiln/compose.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/ops/gui_lock.h"

GuiLock::GuiLock () {}

GuiLock::~GuiLock () {}

void
GuiLock::start_timing ()
{
	Glib::signal_timeout ().connect (sigc::mem_fun (*this, &GuiLock::timeout_callback), 30000);
}

bool
GuiLock::timeout_callback ()
{
	return check (g_get_real_time ());
}

bool
GuiLock::check (int64_t now)
{
	/* whole seconds: a part of one does not count */
	int64_t const sec = (now - _last_event_time) / G_USEC_PER_SEC;
	if (sec > (int64_t) UIConfiguration::instance ().get_lock_gui_after_seconds ()) {
		lock ();
		return false;
	}
	return true;
}

void
GuiLock::lock ()
{
	if (!_dialog) {
		_dialog.reset (new Gtk::Dialog (string_compose (_ ("%1: Locked"), PROGRAM_NAME), true));
		Gtk::Image* padlock = Gtk::manage (new Gtk::Image (SORREL_UI_UTILS::get_icon ("padlock_closed")));
		_dialog->get_vbox ()->pack_start (*padlock, true, true);
		/* no way out but the button */
		_dialog->signal_delete_event ().connect ([] (GdkEventAny*) { return true; });
		SorrelWidgets::SorrelButton* b = Gtk::manage (new SorrelWidgets::SorrelButton (_ ("Click to unlock")));
		b->set_name ("lock button");
		b->signal_clicked.connect (sigc::mem_fun (*this, &GuiLock::unlock));
		_dialog->get_vbox ()->pack_start (*b, true, true);
		_dialog->get_vbox ()->show_all ();
		_dialog->set_size_request (200, 200);
		_dialog->set_decorated (false);
	}
	/* locked again: what has come alive since is taken too */
	if (_locked) {
		ActionManager::enable_active_actions ();
	}
	ActionManager::disable_active_actions ();
	_locked = true;
	_dialog->present ();
}

void
GuiLock::unlock ()
{
	if (_dialog) {
		_dialog->hide ();
	}
	if (_locked) {
		ActionManager::enable_active_actions ();
		_locked = false;
	}
	if (UIConfiguration::instance ().get_lock_gui_after_seconds ()) {
		start_timing ();
	}
}
