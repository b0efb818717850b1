/* What the areas below the application object need of it.
 *
 * The application object implements this interface and sets instance()
 * when it is built; until then (and in tests) the services fall back to
 * doing without: no key dispatch, no main window, no running engine, no
 * session, no saved settings, no clocks. The splash window sets itself
 * as splash() while it exists, with or without an application object.
 * GUI thread only.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <sigc++/signal.h>

#include "kiln/signals.h"
#include "sorrel/plugin.h"
#include "sorrel/types.h"

class GUIObjectState;
class MainClock;
class PluginSelector;
class RCOptionEditor;
class RouteUI;
class SorrelDialog;
class SorrelWindow;
class TransportControlProvider;
class XMLNode;

namespace Gtk {
class Menu;
class Widget;
class Window;
} // namespace Gtk
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventConfigure GdkEventConfigure;

namespace SorrelWidgets {
class Tabbable;
}

namespace SORREL {
class IO;
class PluginInfo;
class Route;
class RouteGroup;
class Session;
} // namespace SORREL

class ApplicationHooks
{
public:
	virtual ~ApplicationHooks () {}

	/* the application's key dispatch */
	virtual bool key_event_handler (GdkEventKey*, Gtk::Window*) = 0;
	/* a window of its own made like the program's others (title, icons,
	 * window class, keys, its moves saved); owner is the object whose
	 * window it is */
	virtual int setup_toplevel_window (Gtk::Window&, std::string const& /*name*/, void* /*owner*/) { return 0; }
	/* for a window's configure events: its moves and resizes are saved
	 * once they stop; false, so the window handles the event too */
	virtual bool configure_handler (GdkEventConfigure*) { return false; }
	/* a new, empty pop-up menu; destroys the one handed out before */
	virtual Gtk::Menu* shared_popup_menu () = 0;
	/* the window whose display gives the keymap for emulated keys */
	virtual Gtk::Window* main_window () = 0;
	virtual bool engine_running () = 0;

	/* the session the program shows */
	virtual SORREL::Session* current_session () const { return 0; }
	/* the GUI state kept with the session; without the application
	 * object one of its own that nothing saves */
	virtual GUIObjectState& gui_object_state_ref ();
	/* the saved state of the tabbed views */
	virtual XMLNode* editor_settings () const { return 0; }
	virtual XMLNode* mixer_settings () const { return 0; }
	virtual XMLNode* preferences_settings () const { return 0; }
	/* the announcement of the program's web site, empty when none */
	virtual std::string const& announcement () const;

	/* the keyboard focus from a widget to the nearest focusable widget
	 * around it in its window, else to none */
	virtual void reset_focus (Gtk::Widget*) {}
	/* the transport bar's primary clock */
	virtual MainClock* primary_clock_ptr () { return 0; }
	/* what the transport buttons of a window of their own drive */
	virtual TransportControlProvider* transport_control_provider () { return 0; }
	virtual RCOptionEditor* preferences_ptr () { return 0; }
	/* a tabbed view in its notebook or its window */
	virtual void show_tabbable (SorrelWidgets::Tabbable*) {}

	/* the add-tracks dialog, and the duplicate-tracks dialog for the
	 * current selection */
	virtual void add_route () {}
	/* another snapshot of a session folder loaded in place of the current
	 * session: 0, or -1 when nothing was loaded */
	virtual int load_snapshot (std::string const& /*path*/, std::string const& /*snapshot*/) { return -1; }
	virtual void start_duplicate_routes () {}
	/* the video export dialog, over the editor's time selection when
	   use_range */
	virtual void export_video (bool /*use_range*/) {}
	/* the parameters a track setup script's "route_setup" declares */
	virtual std::map<std::string, std::string> route_setup_info (std::string const& script_path);
	/* new MIDI tracks or busses, as the add-tracks dialog makes them */
	virtual void session_add_midi_route (bool track, SORREL::RouteGroup* route_group, uint32_t how_many,
					     std::string const& name_template, bool strict_io,
					     std::shared_ptr<SORREL::PluginInfo> instrument,
					     SORREL::Plugin::PresetRecord* preset, uint32_t order);

	/* the windows a route view opens that are built above it; the view
	 * owns those it is given. The routing grid of one of the route's
	 * IOs; the patch selector of the view's route, which refreshes on the
	 * view's PatchNamesChanged; the dialog that saves the route as a
	 * template, which ends itself */
	virtual SorrelWindow* new_io_selector (SORREL::Session*, boost::shared_ptr<SORREL::IO>) { return 0; }
	/* the pin configuration window of a route's plug-ins */
	virtual SorrelWindow* new_pin_dialog (boost::shared_ptr<SORREL::Route>) { return 0; }
	/* the mixer's plug-in selector, the mixer built if need be; none
	 * without the application object */
	virtual PluginSelector* plugin_selector () { return 0; }
	virtual SorrelDialog* new_patch_selector (RouteUI&) { return 0; }
	virtual void save_route_template (boost::shared_ptr<SORREL::Route>) {}

	/* the "escape" action: the editor and the mixer drop what they are
	 * doing */
	Kiln::Signal0<void> Escape;

	/* the audible sample position, on every clock tick */
	static sigc::signal<void, SORREL::samplepos_t> Clock;
	/* dialogs and tool windows close on it */
	static sigc::signal<void> CloseAllDialogs;

	/* The splash window: a dialog shown while it is up steps it behind
	 * itself and brings it back when done. */
	class SplashWindow
	{
	public:
		/* false when the splash is not shown */
		virtual bool pop_back_for_dialog (Gtk::Window&) = 0;
		virtual void pop_front () = 0;

	protected:
		virtual ~SplashWindow () {}
	};
	static SplashWindow* splash () { return _splash; }
	static void set_splash (SplashWindow* s) { _splash = s; }

	static ApplicationHooks* instance () { return _instance; }
	static void set_instance (ApplicationHooks* h) { _instance = h; }

private:
	static ApplicationHooks* _instance;
	static SplashWindow* _splash;
};
