/* WM: the registry of the program's toggleable windows and the proxies
 * that build them on first use.
 *
 * Proxy builds its window with the window class's default constructor,
 * ProxyWithConstructor through a creator; both hand their session to the
 * window they built.
 *
 * Manager knows every proxy; one with a menu label gets the toggle action
 * "toggle-<name>" in the action group "Window", kept in step with its
 * window's visibility. It saves the proxies' states, reopens the windows
 * that were open and hands every session to every proxy. The registry does
 * not own the proxies. GUI thread only; building a window allocates,
 * nothing here blocks.
 */
#pragma once

#include <list>
#include <string>
#include <type_traits>

#include <boost/function.hpp>
#include <glibmm/refptr.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/window.h>

#include "guikit/window_proxy.h"
#include "sorrel/session_handle.h"

namespace Guikit {
class Bindings;
}

namespace WM {

class ProxyBase;

class Manager : public SORREL::SessionHandlePtr
{
public:
	static Manager& instance ();

	void register_window (ProxyBase*);
	void remove (ProxyBase const*);
	void toggle_window (ProxyBase*);
	void show_visible () const;
	void add_state (XMLNode&) const;

	void set_session (SORREL::Session*);
	void set_transient_for (Gtk::Window*) {}
	Gtk::Window* transient_parent () const { return _transient_parent; }

	/* the owner of the "Window" group: the global key bindings */
	static void set_window_bindings (Guikit::Bindings* b) { _bindings = b; }

private:
	typedef std::list<ProxyBase*> Windows;

	Windows _windows;
	Glib::RefPtr<Gtk::ActionGroup> window_actions;
	Gtk::Window* _transient_parent;

	static Guikit::Bindings* _bindings;

	Manager ();
	~Manager ();

	void window_proxy_was_mapped (ProxyBase*);
	void window_proxy_was_unmapped (ProxyBase*);
	void set_action_state (ProxyBase*, bool active);
};

class ProxyBase : public SORREL::SessionHandlePtr, public Guikit::WindowProxy
{
public:
	ProxyBase (std::string const& name, std::string const& menu_name);
	ProxyBase (std::string const& name, std::string const& menu_name, XMLNode const&);

	virtual SORREL::SessionHandlePtr* session_handle () = 0;

	/* attaches the new window, then hands it the proxy's session */
	void setup ();
};

class ProxyTemporary : public ProxyBase
{
public:
	ProxyTemporary (std::string const& name, Gtk::Window* win);

	Gtk::Window* get (bool create = false);
	SORREL::SessionHandlePtr* session_handle ();
};

namespace detail {

/* the session-handle part of a window that is a T, else none */
template <typename T>
SORREL::SessionHandlePtr*
session_handle_of (Gtk::Window* win)
{
	return win ? dynamic_cast<SORREL::SessionHandlePtr*> (dynamic_cast<T*> (win)) : 0;
}

/* hands the session to the window's handle and once more to the window
 * as a T: a window class whose own set_session hides the handle's still
 * hears of it, and every window must take the same session twice */
template <typename T>
void
give_session (Gtk::Window* win, SORREL::SessionHandlePtr* handle, SORREL::Session* s)
{
	handle->set_session (s);
	if constexpr (std::is_base_of<SORREL::SessionHandlePtr, T>::value) {
		if (T* t = dynamic_cast<T*> (win)) {
			t->set_session (s);
		}
	}
}

} // namespace detail

/* Builds its window through a creator, for windows that need arguments.
 * The creator may give none (nothing to show yet); the next get(true)
 * asks again. An empty creator raises boost::bad_function_call. */
template <typename T>
class ProxyWithConstructor : public ProxyBase
{
public:
	ProxyWithConstructor (std::string const& name, std::string const& menu_name, boost::function<T*()> const& c)
		: ProxyBase (name, menu_name)
		, creator (c)
	{
	}

	ProxyWithConstructor (std::string const& name, std::string const& menu_name, boost::function<T*()> const& c,
			      XMLNode const* node)
		: ProxyBase (name, menu_name, *node)
		, creator (c)
	{
	}

	Gtk::Window* get (bool create = false)
	{
		if (!_window) {
			if (!create) {
				return 0;
			}
			_window = creator ();
			if (_window) {
				setup ();
			}
		}
		return _window;
	}

	T* operator->() { return dynamic_cast<T*> (get (true)); }

	SORREL::SessionHandlePtr* session_handle () { return detail::session_handle_of<T> (_window); }

	void set_session (SORREL::Session* s)
	{
		SessionHandlePtr::set_session (s);
		if (SORREL::SessionHandlePtr* sp = session_handle ()) {
			detail::give_session<T> (_window, sp, s);
		}
	}

private:
	boost::function<T*()> creator;
};

/* Builds its window with T's default constructor. */
template <typename T>
class Proxy : public ProxyBase
{
public:
	Proxy (std::string const& name, std::string const& menu_name)
		: ProxyBase (name, menu_name)
	{
	}
	Proxy (std::string const& name, std::string const& menu_name, XMLNode const* node)
		: ProxyBase (name, menu_name, *node)
	{
	}

	Gtk::Window* get (bool create = false)
	{
		if (!_window) {
			if (!create) {
				return 0;
			}
			_window = new T ();
			setup ();
		}
		return _window;
	}

	T* operator->() { return dynamic_cast<T*> (get (true)); }

	SORREL::SessionHandlePtr* session_handle () { return detail::session_handle_of<T> (_window); }

	void set_session (SORREL::Session* s)
	{
		SessionHandlePtr::set_session (s);
		if (SORREL::SessionHandlePtr* sp = session_handle ()) {
			detail::give_session<T> (_window, sp, s);
		}
	}
};

} // namespace WM
