#include "config/window_manager.h"

#include <gtkmm/dialog.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/xml++.h"

#include "config/sorrel_dialog.h"

namespace WM {

Guikit::Bindings* Manager::_bindings = 0;

Manager&
Manager::instance ()
{
	/* never destroyed: proxies may outlive any static order */
	static Manager* m = new Manager;
	return *m;
}

Manager::Manager ()
	: _transient_parent (0)
{
}

Manager::~Manager () {}

void
Manager::register_window (ProxyBase* info)
{
	_windows.push_back (info);

	if (info->menu_name ().empty ()) {
		return;
	}
	if (!window_actions) {
		window_actions = ActionManager::create_action_group (_bindings, "Window");
	}
	ActionManager::register_toggle_action (window_actions, info->action_name (), info->menu_name (),
					       sigc::bind (sigc::mem_fun (*this, &Manager::toggle_window), info));

	info->signal_map.connect (sigc::bind (sigc::mem_fun (*this, &Manager::window_proxy_was_mapped), info));
	info->signal_unmap.connect (sigc::bind (sigc::mem_fun (*this, &Manager::window_proxy_was_unmapped), info));
}

void
Manager::remove (ProxyBase const* info)
{
	for (Windows::iterator i = _windows.begin (); i != _windows.end (); ++i) {
		if (*i == info) {
			_windows.erase (i);
			return;
		}
	}
}

void
Manager::toggle_window (ProxyBase* proxy)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (
		string_compose ("%1/%2", window_actions->get_name (), proxy->action_name ()), true);
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
	if (!tact) {
		return;
	}
	if (tact->get_active ()) {
		proxy->present ();
	} else {
		proxy->hide ();
	}
}

void
Manager::set_action_state (ProxyBase* proxy, bool active)
{
	if (!window_actions) {
		return;
	}
	/* a registered proxy always has its action */
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (
		string_compose ("%1/%2", window_actions->get_name (), proxy->action_name ()), true);
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
	if (tact) {
		tact->set_active (active);
	}
}

void
Manager::window_proxy_was_mapped (ProxyBase* proxy)
{
	set_action_state (proxy, true);
}

void
Manager::window_proxy_was_unmapped (ProxyBase* proxy)
{
	set_action_state (proxy, false);
}

void
Manager::show_visible () const
{
	for (Windows::const_iterator i = _windows.begin (); i != _windows.end (); ++i) {
		if (!(*i)->visible ()) {
			continue;
		}
		Gtk::Window* win = (*i)->get (true);
		if (!win) {
			continue;
		}
		/* dialogs are never reopened at start-up */
		if (dynamic_cast<SorrelDialog*> (win)) {
			(*i)->drop_window ();
			continue;
		}
		/* all of it, but what the window keeps out of showing all */
		(*i)->show_all ();
		(*i)->present ();
	}
}

void
Manager::add_state (XMLNode& node) const
{
	for (Windows::const_iterator i = _windows.begin (); i != _windows.end (); ++i) {
		if (dynamic_cast<ProxyTemporary*> (*i)) {
			continue;
		}
		node.add_child_nocopy ((*i)->get_state ());
	}
}

void
Manager::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	for (Windows::const_iterator i = _windows.begin (); i != _windows.end (); ++i) {
		(*i)->set_session (s);
	}
}

ProxyBase::ProxyBase (std::string const& name, std::string const& menu_name)
	: WindowProxy (name, menu_name)
{
}

ProxyBase::ProxyBase (std::string const& name, std::string const& menu_name, XMLNode const& node)
	: WindowProxy (name, menu_name, node)
{
}

void
ProxyBase::setup ()
{
	WindowProxy::setup ();
	set_session (_session);
}

ProxyTemporary::ProxyTemporary (std::string const& name, Gtk::Window* win)
	: ProxyBase (name, std::string ())
{
	_window = win;
}

Gtk::Window*
ProxyTemporary::get (bool)
{
	return _window;
}

SORREL::SessionHandlePtr*
ProxyTemporary::session_handle ()
{
	/* dialogs and tool windows are both session handles */
	return dynamic_cast<SORREL::SessionHandlePtr*> (_window);
}

} // namespace WM
