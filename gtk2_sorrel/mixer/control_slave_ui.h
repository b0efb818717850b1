/* ControlSlaveUI: the row of a strip that shows which VCA masters its
 * stripable (a route, or a VCA master) is assigned to: one button per
 * master, with its number on its colour, or "-VCAs-" when there is none.
 * A left click on any of them offers every master that may govern the
 * stripable as a check item, and "Unassign All".
 *
 * Masters are bound by number and looked up again when a slot runs, so a
 * slot that outlives its master does nothing. GUI thread only; engine
 * signals arrive through the GUI event loop. */
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"
#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

namespace SORREL {
class Stripable;
class VCA;
} // namespace SORREL

class ControlSlaveUI : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	explicit ControlSlaveUI (SORREL::Session*);
	~ControlSlaveUI ();

	/* an empty pointer unbinds */
	void set_stripable (boost::shared_ptr<SORREL::Stripable>);
	boost::shared_ptr<SORREL::Stripable> stripable () const { return bound_stripable; }

	void update_vca_display ();
	bool vca_button_release (GdkEventButton*, uint32_t);
	bool specific_vca_button_release (GdkEventButton*, uint32_t);
	void vca_menu_toggle (Gtk::CheckMenuItem*, uint32_t);
	void unassign_all ();

	/* what the tests reach */
	SorrelWidgets::SorrelButton& placeholder () { return unassigned_button; }
	Gtk::Menu* menu () const { return vca_menu; }

private:
	void add_vca_button (boost::shared_ptr<SORREL::VCA>);
	void master_property_changed (Kiln::PropertyChange const&);

	boost::shared_ptr<SORREL::Stripable> bound_stripable;
	Kiln::ScopedConnectionList stripable_watch;
	Kiln::ScopedConnectionList master_watch;
	SorrelWidgets::SorrelButton unassigned_button;
	Gtk::Menu* vca_menu;
};
