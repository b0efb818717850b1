/* What the shared GUI services need of the application object.
 *
 * The application object implements this interface and sets instance()
 * when it is built; until then (and in tests) the services fall back to
 * doing without: no key dispatch, no main window, no running engine.
 * GUI thread only.
 */
#pragma once

namespace Gtk {
class Menu;
class Window;
} // namespace Gtk
typedef struct _GdkEventKey GdkEventKey;

class ApplicationHooks
{
public:
	virtual ~ApplicationHooks () {}

	/* the application's key dispatch */
	virtual bool key_event_handler (GdkEventKey*, Gtk::Window*) = 0;
	/* a new, empty pop-up menu; destroys the one handed out before */
	virtual Gtk::Menu* shared_popup_menu () = 0;
	/* the window whose display gives the keymap for emulated keys */
	virtual Gtk::Window* main_window () = 0;
	virtual bool engine_running () = 0;

	static ApplicationHooks* instance () { return _instance; }
	static void set_instance (ApplicationHooks* h) { _instance = h; }

private:
	static ApplicationHooks* _instance;
};
