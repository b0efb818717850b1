/*
 * Holds what the one-dimensional panner widgets share: following controls, drag state, the edit
 * click, focus and the single editor dialog. A control's change arrives through follow, which
 * refreshes tooltip and picture, while the derived widget supplies the drawing values, colours and
 * editor through virtual methods. Connections are kept in two lists, one for the controls of the
 * current pannable and one for the shell, so a new pannable replaces only the first.
 */
#include "strip/panner_interface.h"

#include <sigc++/adaptors/track_obj.h>

#include <gtkmm/table.h>

#include "guikit/aligned_labels.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/panner_shell.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"

PannerEditor::PannerEditor (std::string const& title, PannerInterface* p)
	: SorrelDialog (title, false, false)
	, panner_widget (p)
	, ignore_changes (false)
{
	// Hiding leaves the dialog allocated; the panner deletes it in edit or in its destructor.
	add_button (_ ("Close"), Gtk::RESPONSE_CANCEL)->signal_clicked ().connect ([this] () { hide (); });
}

void
PannerEditor::add_rows (char const* first, Gtk::SpinButton& first_spin, char const* second,
			Gtk::SpinButton& second_spin)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 3));
	t->set_row_spacings (6);
	t->set_col_spacings (6);
	auto label = [] (char const* text) { return Gtk::manage (Guikit::left_aligned_label (text)); };
	t->attach (*label (first), 0, 1, 0, 1);
	t->attach (first_spin, 1, 2, 0, 1);
	t->attach (*label (_ ("%")), 2, 3, 0, 1);
	t->attach (*label (second), 0, 1, 1, 2);
	t->attach (second_spin, 1, 2, 1, 2);
	t->attach (*label (_ ("%")), 2, 3, 1, 2);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, true, true);
}

// Null controls are skipped. It ends in the pure virtual update_editor, so a derived editor calls
// it once its spin buttons are in place.
void
PannerEditor::follow (std::initializer_list<boost::shared_ptr<SORREL::AutomationControl>> controls)
{
	Guikit::UI* gui = Guikit::UI::instance ();
	for (auto const& c : controls) {
		if (c) {
			c->Changed.connect (
				panner_connections, invalidator (*this),
				[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_editor (); }, gui);
		}
	}
	// Clears panner_widget when the panner goes, so the editor has to test that pointer before
	// using it.
	panner_widget->DropReferences.connect (
		panner_connections, invalidator (*this), [this] () { panner_going_away (); }, gui);
	show_all ();
	update_editor ();
}

PannerPersistentTooltip::PannerPersistentTooltip (Gtk::Widget* target)
	: Guikit::PersistentTooltip (target, true, 0)
	, drag_in_progress (false)
{
}

// The shell must already have a panner, since position_ctrl is taken from it. set_colors and the
// tooltip text depend on pure virtuals, so neither is called here.
PannerInterface::PannerInterface (boost::shared_ptr<SORREL::PannerShell> s)
	: shell (s)
	, panner (s->panner ())
	, position_ctrl (panner->pannable ()->pan_azimuth_control ())
	, tooltip (this)
	, send_mode (false)
	, current_editor (0)
	, position_binding (position_ctrl)
	, last_x (0)
	, detent_accum (0)
	, in_detent (false)
	, in_drag (false)
{
	follow (position_ctrl);
	Guikit::UI* gui = Guikit::UI::instance ();
	shell->Changed.connect (
		shell_connections, invalidator (*this), [this] () { queue_draw (); }, gui);
	shell->PannableChanged.connect (
		shell_connections, invalidator (*this), [this] () { pannable_handler (); }, gui);
	/* the connection ends with the panner */
	UIConfiguration::instance ().ColorsChanged.connect (sigc::track_obj (
		[this] () {
			set_colors ();
			queue_draw ();
		},
		*this));
	// The grab_focus on entering needs this flag to have an effect.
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
PannerInterface::set_tooltip ()
{
	tooltip.set_tip (bypassed () ? std::string (_ ("bypassed")) : value_tip ());
}

boost::weak_ptr<Kiln::Controllable>
PannerInterface::proxy_controllable () const
{
	return boost::weak_ptr<Kiln::Controllable> (position_binding.get_controllable ());
}

bool
PannerInterface::bypassed () const
{
	return shell->bypassed ();
}

void
PannerInterface::set_position (double v)
{
	position_ctrl->set_value (v, Kiln::Controllable::NoGroup);
}

void
PannerInterface::follow (boost::shared_ptr<SORREL::AutomationControl> const& c)
{
	if (c) {
		c->Changed.connect (
			value_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { value_change (); },
			Guikit::UI::instance ());
	}
}

void
PannerInterface::pannable_handler ()
{
	// This drops the controls of derived widgets too, which is why pannable_controls must follow
	// them again.
	value_connections.drop_connections ();
	position_ctrl = panner->pannable ()->pan_azimuth_control ();
	position_binding.set_controllable (position_ctrl);
	follow (position_ctrl);
	pannable_controls ();
	queue_draw ();
}

void
PannerInterface::start_press (double x)
{
	last_x = (int) x;
	// stop_drag is virtual, so a derived widget's own drag state is cleared as well.
	stop_drag ();
}

void
PannerInterface::stop_drag ()
{
	in_drag = false;
	target_stop_drag ();
	detent_accum = 0;
	in_detent = false;
}

bool
PannerInterface::motion_drags ()
{
	// Bypass can be switched on in the middle of a drag, so it is tested on each motion.
	if (bypassed ()) {
		in_drag = false;
		return false;
	}
	return in_drag;
}

void
PannerInterface::edit ()
{
	// At most one editor exists, and the panner owns what editor() returns; deleting null the
	// first time is harmless.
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
	if (Guikit::Keyboard::is_edit_event (ev)) {
		return true;
	}
	if (ev->button != 1 || bypassed ()) {
		return false;
	}
	// The drag state is cleared first, so changes made by the reset or by drag_ended find no drag
	// in progress.
	stop_drag ();
	if (Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		panner->reset ();
	} else {
		drag_ended ();
	}
	return true;
}

bool
PannerInterface::on_key_release_event (GdkEventKey*)
{
	return false;
}

bool
PannerInterface::on_enter_notify_event (GdkEventCrossing*)
{
	// Focus follows the pointer so that keys reach the panner under it; false lets the event
	// travel on.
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
		// An empty pointer announces that no control has the focus now.
		Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> ()); /* EMIT SIGNAL */
	}
	return false;
}

double
panner_step (guint state)
{
	// On a range of 0 to 1 the fine step is about 0.0056 and the normal one about 0.028, or 36
	// steps from end to end.
	const double fine = 1.0 / 180.0;
	return Guikit::Keyboard::modifier_state_contains (state, Guikit::Keyboard::PrimaryModifier) ? fine : 5.0 * fine;
}
