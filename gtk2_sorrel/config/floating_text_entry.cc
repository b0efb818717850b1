/*
 * Runs one in-place edit from realization to self-deletion. Key, click and hide handlers lead to
 * finish(), which reports the text, or to a silent cancel through end() or on_hide(). The
 * connection list doubles as the "still live" flag: it is emptied before hiding, and on_hide()
 * schedules a deletion only while it is not empty.
 */
#include "config/floating_text_entry.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>

#include "guikit/utils.h"

#include "config/delete_when_idle.h"

namespace {

// Owns the copied event and frees it after dispatch; returning false makes the idle callback run
// once.
bool
redispatch (GdkEvent* ev)
{
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	return false;
}

} // namespace

FloatingTextEntry::FloatingTextEntry (Gtk::Window* parent, std::string const& initial_contents)
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, entry_changed (false)
	, pending_direction (0)
{
	set_position (Gtk::WIN_POS_MOUSE);
	set_border_width (0);
	set_type_hint (Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
	set_resizable (false);

	// Set before the changed handler is connected, so the initial text does not count as an edit.
	if (!initial_contents.empty ()) {
		entry.set_text (initial_contents);
	}
	entry.show ();

	connections.push_back (
		entry.signal_changed ().connect (sigc::mem_fun (*this, &FloatingTextEntry::changed), true));
	connections.push_back (
		entry.signal_activate ().connect (sigc::mem_fun (*this, &FloatingTextEntry::activated), true));
	// Connected ahead of the entry's own handler (false), so a Tab swallowed here never reaches
	// the default focus handling.
	connections.push_back (
		entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &FloatingTextEntry::key_press), false));
	connections.push_back (entry.signal_key_release_event ().connect (
		sigc::mem_fun (*this, &FloatingTextEntry::key_release), false));
	connections.push_back (entry.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &FloatingTextEntry::button_press), true));

	entry.select_region (0, -1);

	if (parent) {
		set_transient_for (*parent);
	}
	add (entry);
}

void
FloatingTextEntry::changed ()
{
	entry_changed = true;
}

void
FloatingTextEntry::on_realize ()
{
	// The base class creates the GDK window, so the calls on get_window() have to follow it.
	Gtk::Window::on_realize ();
	get_window ()->set_decorations (Gdk::WMDecoration (0));
	set_keep_above (true);
	entry.add_modal_grab ();
}

void
FloatingTextEntry::drop_connections ()
{
	for (std::list<sigc::connection>::iterator i = connections.begin (); i != connections.end (); ++i) {
		i->disconnect ();
	}
	connections.clear ();
}

/* the connection list is emptied before hiding, so on_hide does not end
 * the edit a second time: exactly one deletion is scheduled */
void
FloatingTextEntry::end ()
{
	drop_connections ();
	hide ();
	delete_when_idle (this);
}

// Listeners run with the window already hidden but the object still alive, since deletion waits
// for the idle callback.
void
FloatingTextEntry::finish (int direction)
{
	drop_connections ();
	hide ();
	edit_finished (entry.get_text (), direction);
	delete_when_idle (this);
}

void
FloatingTextEntry::activated ()
{
	finish (0);
}

bool
FloatingTextEntry::key_press (GdkEventKey* ev)
{
	switch (ev->keyval) {
	// A press only records the direction; the edit finishes on the release.
	case GDK_Tab:
		pending_direction = 1;
		return true;
	case GDK_ISO_Left_Tab:
		pending_direction = -1;
		return true;
	case GDK_Escape:
		/* swallowed: no focus move, no default Escape handling */
		return true;
	default:
		break;
	}
	return false;
}

bool
FloatingTextEntry::key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_Escape:
		end ();
		return true;
	case GDK_ISO_Left_Tab:
	case GDK_Tab:
		// No Tab press reached this entry, so the released key itself decides.
		if (pending_direction == 0) {
			pending_direction = ev->keyval == GDK_Tab ? 1 : -1;
		}
		finish (pending_direction);
		return true;
	default:
		break;
	}
	return false;
}

bool
FloatingTextEntry::button_press (GdkEventButton* ev)
{
	if (Guikit::event_inside_widget_window (*this, (GdkEvent*) ev)) {
		return true;
	}

	/* the click still belongs to whatever lies under the pointer */
	entry.remove_modal_grab ();
	// GTK frees the original event after this handler, hence the copy. It is queued before the
	// deletion at the same priority, so it is dispatched first.
	Glib::signal_idle ().connect (sigc::bind (sigc::ptr_fun (&redispatch), gdk_event_copy ((GdkEvent*) ev)),
				      Glib::PRIORITY_DEFAULT_IDLE);

	// A click outside commits changed text and cancels an untouched edit.
	if (entry_changed) {
		finish (0);
		return false;
	}
	end ();
	return false;
}

void
FloatingTextEntry::on_hide ()
{
	entry.remove_modal_grab ();

	/* hidden from outside while live: a cancel */
	if (!connections.empty ()) {
		drop_connections ();
		delete_when_idle (this);
	}
	Gtk::Window::on_hide ();
}
