/* RouteGroupMenu: puts a set of tracks and busses into a route group of
 * the session, takes them out of their groups, or makes a new group for
 * them through the route group dialog. "No Group" and each group's item
 * show the group the routes share, or an inconsistent mark when they are
 * spread over several. Each build replaces the menu and the routes it
 * acts on; the menu is not managed: this object deletes it.
 *
 * GUI thread only. */
#pragma once

#include <list>
#include <set>

#include <boost/weak_ptr.hpp>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "sorrel/session_handle.h"

class RouteGroupDialog;

namespace SORREL {
class Route;
class RouteGroup;
} // namespace SORREL

class RouteGroupMenu : public SORREL::SessionHandlePtr, public sigc::trackable
{
public:
	typedef std::list<boost::weak_ptr<SORREL::Route>> WeakRouteList;

	/* what a group made from this menu shares to begin with */
	struct NewGroupProperties {
		bool gain;
		bool mute;
		bool solo;
	};

	explicit RouteGroupMenu (SORREL::Session*);
	RouteGroupMenu (SORREL::Session*, NewGroupProperties const&);
	~RouteGroupMenu ();

	void build (WeakRouteList const&);
	Gtk::Menu* menu () const { return _menu; }
	/* from the item that holds it as a submenu, to attach it elsewhere */
	void detach ();

	/* a null group: out of their groups */
	void set_group (Gtk::RadioMenuItem*, SORREL::RouteGroup*);
	void new_group ();
	RouteGroupDialog* new_group_dialog () const { return _new_group_dialog; }

private:
	void add_item (SORREL::RouteGroup*, std::set<SORREL::RouteGroup*> const&, Gtk::RadioMenuItem::Group&);
	void new_group_dialog_finished (int, RouteGroupDialog*);

	Gtk::Menu* _menu;
	bool _inhibit_group_selected;
	WeakRouteList _subject;
	RouteGroupDialog* _new_group_dialog;
	bool _has_new_group_properties = false;
	NewGroupProperties _new_group_properties {};
};
