/*
 * Rebuilds a row of buttons from the session's VCA list whenever the bound stripable, its master
 * status or a shown master changes. set_stripable() puts a watch on the stripable;
 * update_vca_display() makes the buttons and puts a second watch on their masters. A click builds
 * a fresh menu whose items assign or unassign. They leave the row alone: the gain control's
 * MasterStatusChange comes back and brings the rebuild.
 */
#include "mixer/control_slave_ui.h"

#include <gtkmm/menuitem.h>

#include "guikit/gtk_ui.h"
#include "sorrel/gain_control.h"
#include "sorrel/session.h"
#include "sorrel/slavable.h"
#include "sorrel/stripable.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"

using namespace SORREL;
using SorrelWidgets::SorrelButton;

ControlSlaveUI::ControlSlaveUI (Session* s)
	: Gtk::HBox (false, 0)
	, SessionHandlePtr (s)
	, vca_menu (0)
{
	// A parent's show_all() passes the row by; it appears through the show() at the end of
	// update_vca_display(), so not before an update that has a session.
	set_no_show_all (true);
	set_tooltip_text (_ ("VCA Assign"));

	unassigned_button.set_elements (SorrelButton::default_elements);
	unassigned_button.set_no_show_all (true);
	unassigned_button.set_name ("vca assign button");
	unassigned_button.set_text (_ ("-VCAs-"));
	unassigned_button.show ();
	unassigned_button.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	unassigned_button.signal_button_release_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &ControlSlaveUI::vca_button_release), 0), false);
	unassigned_button.set_layout_font (UIConfiguration::instance ().get_SmallerFont ());

	pack_start (unassigned_button, true, true, 0);
}

ControlSlaveUI::~ControlSlaveUI ()
{
	delete vca_menu;
}

void
ControlSlaveUI::set_stripable (boost::shared_ptr<Stripable> s)
{
	// The old watch goes first, so binding again, even to the same stripable, does not leave two
	// sets of handlers.
	stripable_watch.drop_connections ();
	bound_stripable = s;
	if (s) {
		Guikit::UI* gui = Guikit::UI::instance ();
		if (boost::shared_ptr<GainControl> g = boost::dynamic_pointer_cast<GainControl> (s->gain_control ())) {
			g->MasterStatusChange.connect (
				stripable_watch, invalidator (*this), [this] () { update_vca_display (); }, gui);
		}
		// The row holds a shared pointer, which would keep a dropped stripable alive; unbinding
		// here releases it and brings back the placeholder.
		s->DropReferences.connect (
			stripable_watch, invalidator (*this),
			[this] () { set_stripable (boost::shared_ptr<Stripable> ()); }, gui);
	}
	update_vca_display ();
}

void
ControlSlaveUI::update_vca_display ()
{
	// Without a session, or while it is being deleted, there are no VCAs to ask for; the row keeps
	// what it last showed.
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	VCAList const vcas = _session->vca_manager ().vcas ();

	/* the VCA buttons are managed: taking them out deletes them */
	for (Gtk::Widget* w : get_children ()) {
		// The placeholder is a member and not managed, so it is only taken out of the box and can
		// be packed again below.
		remove (*w);
	}
	// Without this, each rebuild would add one more handler per master, and a single rename would
	// then rebuild the row several times.
	master_watch.drop_connections ();

	bool any = false;
	if (bound_stripable) {
		for (boost::shared_ptr<VCA> const& v : vcas) {
			if (bound_stripable->slaved_to (v)) {
				add_vca_button (v);
				any = true;
			}
		}
	}
	if (!any) {
		pack_start (unassigned_button, true, true, 0);
		unassigned_button.show ();
	}
	show ();
}

void
ControlSlaveUI::add_vca_button (boost::shared_ptr<VCA> v)
{
	SorrelButton* b = Gtk::manage (new SorrelButton);
	b->set_elements (SorrelButton::default_elements);
	b->set_no_show_all (true);
	b->set_name ("vca assign button");
	b->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	b->signal_button_release_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &ControlSlaveUI::specific_vca_button_release),
			    (uint32_t) v->number ()),
		false);
	b->set_text (std::to_string (v->number ()));
	/* the master's colour, whatever the button's state */
	b->set_fixed_colors (v->presentation_info ().color (), v->presentation_info ().color ());
	b->set_layout_font (UIConfiguration::instance ().get_SmallerFont ());

	Guikit::UI* gui = Guikit::UI::instance ();
	v->PropertyChanged.connect (
		master_watch, invalidator (*this),
		[this] (Kiln::PropertyChange const& c) { master_property_changed (c); }, gui);
	/* a master's new name or colour is told this way */
	v->PresentationInfoChanged.connect (
		master_watch, invalidator (*this), [this] () { master_property_changed (Kiln::PropertyChange ()); },
		gui);

	pack_start (*b, true, true, 0);
	b->show ();
}

bool
ControlSlaveUI::specific_vca_button_release (GdkEventButton* ev, uint32_t n)
{
	return vca_button_release (ev, n);
}

bool
ControlSlaveUI::vca_button_release (GdkEventButton* ev, uint32_t)
{
	if (!_session || ev->button != 1 || !bound_stripable) {
		return false;
	}
	VCAList const vcas = _session->vca_manager ().vcas ();
	if (vcas.empty ()) {
		return true;
	}
	boost::shared_ptr<Slavable> sl = boost::dynamic_pointer_cast<Slavable> (bound_stripable);

	// The last menu is kept until the next click, since its slots hold raw pointers to its items.
	// On the first click the pointer is null, and deleting null does nothing.
	delete vca_menu;
	vca_menu = new Gtk::Menu;
	vca_menu->set_name ("SorrelContextMenu");

	bool assigned = false;
	for (boost::shared_ptr<VCA> const& v : vcas) {
		if (!sl || sl->assigned_to (&_session->vca_manager (), v)) {
			continue;
		}
		Gtk::CheckMenuItem* item = Gtk::manage (new Gtk::CheckMenuItem (v->name ()));
		if (bound_stripable->slaved_to (v)) {
			/* set before the handler is there: no assignment */
			item->set_active (true);
			assigned = true;
		}
		item->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &ControlSlaveUI::vca_menu_toggle),
							      item, (uint32_t) v->number ()));
		vca_menu->append (*item);
	}
	if (assigned) {
		Gtk::MenuItem* all = Gtk::manage (new Gtk::MenuItem (_ ("Unassign All")));
		all->signal_activate ().connect (sigc::mem_fun (*this, &ControlSlaveUI::unassign_all));
		vca_menu->append (*all);
	}
	if (!vca_menu->get_children ().empty ()) {
		vca_menu->show_all ();
		vca_menu->popup (1, ev->time);
	}
	return true;
}

// GTK flips a check item before this slot runs, so get_active() is the state asked for: clicking
// the unticked master 3 arrives as active with n = 3, and assigns it.
void
ControlSlaveUI::vca_menu_toggle (Gtk::CheckMenuItem* item, uint32_t n)
{
	if (!_session || !bound_stripable) {
		return;
	}
	boost::shared_ptr<VCA> v = _session->vca_manager ().vca_by_number (n);
	boost::shared_ptr<Slavable> sl = boost::dynamic_pointer_cast<Slavable> (bound_stripable);
	if (!v || !sl) {
		return;
	}
	/* the engine's master-status notice rebuilds the row */
	if (item->get_active ()) {
		sl->assign (v);
	} else {
		sl->unassign (v);
	}
}

void
ControlSlaveUI::unassign_all ()
{
	if (boost::shared_ptr<Slavable> sl = boost::dynamic_pointer_cast<Slavable> (bound_stripable)) {
		sl->unassign (boost::shared_ptr<VCA> ());
	}
}

// The argument is not read. The name and colour notice passes an empty PropertyChange, so a test
// on its content would miss those changes.
void
ControlSlaveUI::master_property_changed (Kiln::PropertyChange const&)
{
	update_vca_display ();
}
