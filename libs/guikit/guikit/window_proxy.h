/* WindowProxy: stands for a window that is built on first use, kept while
 * hidden, and reopened where it was.
 *
 * It holds the window's name, menu label, saved visibility, position and
 * size; subclasses build the window in get(true), which gets the parts of
 * the saved placement that the state mask selects. Its state node is
 * "Window" with the proxy's name. A window it attaches is kept on the
 * screen (keep_on_screen). Destroying a proxy that still holds a
 * window destroys the window: a proxy that does not own its window calls
 * release_window() first. GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/window.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "kiln/stateful.h"

class XMLNode;

namespace Guikit {

class WindowProxy : public Kiln::Stateful, public virtual sigc::trackable
{
public:
	/* which parts of the saved placement a newly built window gets */
	enum StateMask { Position = 0x1, Size = 0x2 };

	WindowProxy (std::string const& name, std::string const& menu_name);
	WindowProxy (std::string const& name, std::string const& menu_name, XMLNode const&);
	virtual ~WindowProxy ();

	std::string const& name () const { return _name; }
	std::string const& menu_name () const { return _menu_name; }
	std::string action_name () const { return "toggle-" + _name; }

	/* the window, built when create is set; none otherwise */
	virtual Gtk::Window* get (bool create = false) = 0;

	/* builds the window if need be, shows and raises it; its children
	 * are the window's own business */
	void present ();
	void show_all ();
	void hide ();
	void toggle ();
	/* destroys the window; the next get(true) builds a new one */
	void drop_window ();
	/* take a window that exists already */
	void use_window (Gtk::Window&);
	/* forget the window without destroying it */
	void release_window ();

	bool visible () const { return _visible; }
	/* shown, mapped and covered by no other window */
	bool fully_visible () const;

	void set_state_mask (StateMask);
	StateMask state_mask () const { return _state_mask; }

	sigc::signal0<void> signal_map;
	sigc::signal0<void> signal_unmap;

	/* a newly allocated node the caller adopts */
	XMLNode& get_state ();
	/* finds its own "Window" child in a node holding several */
	int set_state (XMLNode const&, int version);

	/* attaches a newly built window: events, saved placement, notifications */
	virtual void setup ();

protected:
	std::string _name;
	std::string _menu_name;
	Gtk::Window* _window;
	bool _visible;
	int _x_off;
	int _y_off;
	int _width;
	int _height;
	StateMask _state_mask;

	virtual bool delete_event_handler (GdkEventAny*);
	virtual bool configure_handler (GdkEventConfigure*);

private:
	sigc::connection _delete_connection;
	sigc::connection _configure_connection;
	sigc::connection _map_connection;
	sigc::connection _unmap_connection;

	void disconnect_window ();
	void save_pos_and_size ();
	void set_pos_and_size ();
	void window_mapped ();
	void window_unmapped ();
};

} // namespace Guikit
