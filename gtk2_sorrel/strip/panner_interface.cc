#include "strip/panner_interface.h"

#include "guikit/keyboard.h"

#include "config/i18n.h"

PannerEditor::PannerEditor (std::string const& title)
	: SorrelDialog (title, false, false)
{
	add_button (_ ("Close"), Gtk::RESPONSE_CANCEL)->signal_clicked ().connect ([this] () { hide (); });
}

PannerPersistentTooltip::PannerPersistentTooltip (Gtk::Widget* target)
	: Guikit::PersistentTooltip (target, true, 0)
	, drag_in_progress (false)
{
}

PannerInterface::PannerInterface (boost::shared_ptr<SORREL::Panner> p)
	: panner (p)
	, tooltip (this)
	, send_mode (false)
	, current_editor (0)
{
	set_flags (Gtk::CAN_FOCUS);
	/* the fine steps' primary-modified arrows are ours before the
	 * window's bindings of the same keys */
	set_data ("sorrel-takes-modified-keys", this);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK |
		    Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
}

PannerInterface::~PannerInterface ()
{
	delete current_editor;
}

void
PannerInterface::set_send_drawing_mode (bool yn)
{
	if (send_mode != yn) {
		send_mode = yn;
		queue_draw ();
	}
}

void
PannerInterface::value_change ()
{
	set_tooltip ();
	queue_draw ();
}

void
PannerInterface::edit ()
{
	delete current_editor;
	current_editor = editor ();
	current_editor->show ();
}

bool
PannerInterface::on_button_press_event (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_edit_event (ev)) {
		edit ();
		return true;
	}
	return false;
}

bool
PannerInterface::on_button_release_event (GdkEventButton* ev)
{
	/* the press of an edit click opened the editor: its release is ours */
	return Guikit::Keyboard::is_edit_event (ev);
}

bool
PannerInterface::on_key_release_event (GdkEventKey*)
{
	return false;
}

bool
PannerInterface::on_enter_notify_event (GdkEventCrossing*)
{
	grab_focus ();
	Guikit::Keyboard::magic_widget_grab_focus ();
	boost::weak_ptr<Kiln::Controllable> c = proxy_controllable ();
	if (!c.expired ()) {
		Kiln::Controllable::GUIFocusChanged (c); /* EMIT SIGNAL */
	}
	return false;
}

bool
PannerInterface::on_leave_notify_event (GdkEventCrossing*)
{
	Guikit::Keyboard::magic_widget_drop_focus ();
	if (!proxy_controllable ().expired ()) {
		Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> ()); /* EMIT SIGNAL */
	}
	return false;
}

double
panner_step (guint state)
{
	const double fine = 1.0 / 180.0;
	return Guikit::Keyboard::modifier_state_contains (state, Guikit::Keyboard::PrimaryModifier) ? fine : 5.0 * fine;
}
