/* RouteGroupDialog: edits one engine route group (its name, whether it is
 * active, its colour and what its members share), every change written
 * into the group at once. In creating mode it has Cancel and New and its
 * owner adds the group to the session or deletes it; in editing mode it
 * has no buttons.
 *
 * GUI thread only. The group is not owned. */
#pragma once

#include <string>

#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/entry.h>

#include "config/sorrel_dialog.h"
#include "lanes/stripable_color_dialog.h"

namespace SORREL {
class RouteGroup;
}

class RouteGroupDialog : public SorrelDialog
{
public:
	RouteGroupDialog (SORREL::RouteGroup*, bool creating_new);

	SORREL::RouteGroup* group () { return _group; }
	/* the entry's name is unique; a clash is told to the user */
	bool name_check () const;
	bool unique_name (std::string const&) const;

	Gtk::Entry& name_entry () { return _name; }

private:
	void update ();
	void gain_toggled ();

	SORREL::RouteGroup* _group;
	std::string _initial_name;
	Gtk::Entry _name;
	Gtk::CheckButton _active;
	Gtk::CheckButton _gain;
	Gtk::CheckButton _relative;
	Gtk::CheckButton _mute;
	Gtk::CheckButton _solo;
	Gtk::CheckButton _rec_enable;
	Gtk::CheckButton _select;
	Gtk::CheckButton _route_active;
	Gtk::CheckButton _share_color;
	Gtk::CheckButton _share_monitoring;
	Gtk::CheckButton _marten_assign;
	SorrelColorButton _color;
};
