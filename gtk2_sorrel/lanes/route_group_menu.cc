#include "lanes/route_group_menu.h"

#include <gtkmm/separatormenuitem.h>

#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "lanes/route_group_dialog.h"

RouteGroupMenu::RouteGroupMenu (SORREL::Session* s)
	: SessionHandlePtr (s)
	, _menu (0)
	, _inhibit_group_selected (false)
	, _new_group_dialog (0)
{
}

RouteGroupMenu::RouteGroupMenu (SORREL::Session* s, NewGroupProperties const& props)
	: RouteGroupMenu (s)
{
	_has_new_group_properties = true;
	_new_group_properties = props;
}

RouteGroupMenu::~RouteGroupMenu ()
{
	detach ();
	delete _menu;
}

void
RouteGroupMenu::build (WeakRouteList const& routes)
{
	_subject = routes;

	std::set<SORREL::RouteGroup*> groups;
	for (auto const& w : _subject) {
		if (boost::shared_ptr<SORREL::Route> r = w.lock ()) {
			groups.insert (r->route_group ());
		}
	}

	_inhibit_group_selected = true;
	detach ();
	delete _menu;
	_menu = new Gtk::Menu;
	_menu->set_name ("SorrelContextMenu");

	Gtk::MenuItem* n = Gtk::manage (new Gtk::MenuItem (_ ("New Group...")));
	n->signal_activate ().connect (sigc::mem_fun (*this, &RouteGroupMenu::new_group));
	_menu->append (*n);
	_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));

	Gtk::RadioMenuItem::Group group;
	Gtk::RadioMenuItem* none = Gtk::manage (new Gtk::RadioMenuItem (group, _ ("No Group")));
	none->signal_activate ().connect (
		sigc::bind (sigc::mem_fun (*this, &RouteGroupMenu::set_group), none, (SORREL::RouteGroup*) 0));
	if (groups.size () == 1 && *groups.begin () == 0) {
		none->set_active (true);
	} else if (groups.size () > 1) {
		none->set_inconsistent (true);
	}
	_menu->append (*none);

	if (_session) {
		for (SORREL::RouteGroup* g : _session->groups ().list ()) {
			add_item (g, groups, group);
		}
	}
	_menu->show_all ();
	_inhibit_group_selected = false;
}

void
RouteGroupMenu::add_item (SORREL::RouteGroup* rg, std::set<SORREL::RouteGroup*> const& groups,
			  Gtk::RadioMenuItem::Group& group)
{
	Gtk::RadioMenuItem* i = Gtk::manage (new Gtk::RadioMenuItem (group, rg->name ()));
	i->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &RouteGroupMenu::set_group), i, rg));
	if (groups.size () == 1 && *groups.begin () == rg) {
		i->set_active (true);
	} else if (groups.size () > 1) {
		i->set_inconsistent (true);
	}
	_menu->append (*i);
}

void
RouteGroupMenu::set_group (Gtk::RadioMenuItem* item, SORREL::RouteGroup* rg)
{
	/* the item losing the mark is activated too */
	if (_inhibit_group_selected || (item && !item->get_active ())) {
		return;
	}
	for (auto const& w : _subject) {
		boost::shared_ptr<SORREL::Route> r = w.lock ();
		if (!r || r->route_group () == rg) {
			continue;
		}
		if (rg) {
			rg->add (r);
		} else if (SORREL::RouteGroup* cur = r->route_group ()) {
			cur->remove (r);
		}
	}
}

void
RouteGroupMenu::new_group ()
{
	if (!_session) {
		return;
	}
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*_session, "");
	if (_has_new_group_properties) {
		g->set_gain (_new_group_properties.gain);
		g->set_mute (_new_group_properties.mute);
		g->set_solo (_new_group_properties.solo);
	}
	RouteGroupDialog* d = new RouteGroupDialog (g, true);
	_new_group_dialog = d;
	d->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &RouteGroupMenu::new_group_dialog_finished), d));
	d->present ();
}

void
RouteGroupMenu::new_group_dialog_finished (int r, RouteGroupDialog* d)
{
	if (r == Gtk::RESPONSE_OK) {
		_session->groups ().add_route_group (d->group ());
		set_group (0, d->group ());
	} else {
		delete d->group ();
	}
	if (_new_group_dialog == d) {
		_new_group_dialog = 0;
	}
	delete_when_idle (d);
}

void
RouteGroupMenu::detach ()
{
	/* a parent menu that held it may have destroyed the toolkit's object */
	if (_menu && _menu->gobj () && _menu->get_attach_widget ()) {
		_menu->detach ();
	}
}
