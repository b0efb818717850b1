/*
 * Locks the interface behind a modal dialog once the user has been idle longer than the configured
 * number of seconds. An emission hook on GTK's widget event signal picks out key, button and
 * pointer motion events in windows the caller's predicate accepts, and reports them as activity.
 * Meanwhile a repeating timeout compares the last event time with the setting. The timeout ends
 * when it locks, and unlocking starts it again if the setting is nonzero.
 */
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

GuiLock::GuiLock ()
	: _last_event_time (g_get_real_time ())
{
}

GuiLock::~GuiLock ()
{
	// The hook holds a bare pointer to this object, so it must not outlive it; zero means none was
	// installed.
	if (_hook) {
		g_signal_remove_emission_hook (g_signal_lookup ("event", GTK_TYPE_WIDGET), _hook);
	}
	_timer.disconnect ();
}

void
GuiLock::watch_windows (std::function<bool (GtkWidget*)> counts)
{
	// A later call replaces only the predicate; the hook is installed once.
	_counts = std::move (counts);
	if (!_hook) {
		/* the class must exist before its signal can be looked up */
		g_type_class_unref (g_type_class_ref (GTK_TYPE_WIDGET));
		_hook = g_signal_add_emission_hook (g_signal_lookup ("event", GTK_TYPE_WIDGET), 0, &GuiLock::event_hook,
						    this, 0);
	}
}

gboolean
GuiLock::event_hook (GSignalInvocationHint*, guint n, GValue const* params, gpointer data)
{
	GuiLock* self = static_cast<GuiLock*> (data);
	if (n < 2 || !self->_counts) {
		return TRUE;
	}
	GdkEvent const* ev = static_cast<GdkEvent const*> (g_value_get_boxed (&params[1]));
	// A null event is taken as GDK_NOTHING and so ignored.
	switch (ev ? ev->type : GDK_NOTHING) {
	case GDK_MOTION_NOTIFY:
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_KEY_PRESS:
	case GDK_KEY_RELEASE:
		break;
	default:
		return TRUE;
	}
	GtkWidget* top = gtk_widget_get_toplevel (GTK_WIDGET (g_value_get_object (&params[0])));
	if (top && gtk_widget_get_mapped (top) && self->_counts (top)) {
		self->note_activity (g_get_real_time ());
	}
	/* stays for the next event */
	return TRUE;
}

void
GuiLock::start_timing ()
{
	// A repeated call leaves one timer running, its 30 seconds counted afresh.
	_timer.disconnect ();
	_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &GuiLock::timeout_callback), 30000);
}

bool
GuiLock::timeout_callback ()
{
	return check (g_get_real_time ());
}

bool
GuiLock::check (int64_t now)
{
	int64_t const after = UIConfiguration::instance ().get_lock_gui_after_seconds ();
	/* turned off since the timing started: no lock, no more checks */
	if (after <= 0) {
		return false;
	}
	/* whole seconds: a part of one does not count */
	int64_t const sec = (now - _last_event_time) / G_USEC_PER_SEC;
	// With a setting of 60, 60.9 idle seconds count as 60 and do not lock; 61 do, at the first
	// 30-second check that sees them.
	if (sec > after) {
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
	// May run with no dialog made and nothing locked: then only the timing is restarted.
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
