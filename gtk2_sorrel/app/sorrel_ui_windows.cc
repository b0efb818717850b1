/* The application object: its window proxies, the creators of the
 * windows that need arguments, and what every top-level window of the
 * program gets when it is made. */
#include <glib.h>

#include <gtkmm/window.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "kiln/file_utils.h"
#include "kiln/xml++.h"
#include "sorrel/rc_configuration.h"

#include "app/sorrel_ui.h"
#include "config/program_name.h"
#include "config/utils.h"
#include "lanes/editor_commands.h"
#include "mixer/mixer_ui.h"
#include "transport/audio_clock.h"

// Restores and registers the window proxies, builds the windows that need arguments, and gives
// top-level windows their common title, icons and event handlers. At start, saved state is applied
// to the proxies before they are registered with the window manager object. The handlers connected
// in setup_toplevel_window then drive the rest: moves and resizes lead to a delayed save of the
// program state, and a full-screen editor or mixer window takes the floating transport windows
// with it.
std::vector<WM::ProxyBase*>
SORREL_UI::window_proxies ()
{
	return { &key_editor,
		 &session_option_editor,
		 &speaker_config_window,
		 &about,
		 &add_route_dialog,
		 &add_video_dialog,
		 &route_params,
		 &audio_midi_setup,
		 &export_video_dialog,
		 &lua_script_window,
		 &bundle_manager,
		 &location_ui,
		 &big_clock_window,
		 &big_transport_window,
		 &virtual_keyboard_window,
		 &audio_port_matrix,
		 &midi_port_matrix,
		 &idleometer,
		 &plugin_dsp_load_window,
		 &transport_masters_window };
}

// Saved state goes to the proxies first and registration follows. Without a saved "UI" node the
// proxies keep their defaults and are registered all the same.
void
SORREL_UI::restore_proxies_and_register ()
{
	if (XMLNode* ui_xml = SORREL::Config->extra_xml ("UI")) {
		/* the engine set-up dialog does not reopen from saved state */
		WM::ProxyBase* const restored[] = {
			&key_editor,
			&session_option_editor,
			&speaker_config_window,
			&about,
			&add_route_dialog,
			&add_video_dialog,
			&route_params,
			&bundle_manager,
			&location_ui,
			&big_clock_window,
			&big_transport_window,
			&virtual_keyboard_window,
			&audio_port_matrix,
			&midi_port_matrix,
			&export_video_dialog,
			&lua_script_window,
			&idleometer,
			&plugin_dsp_load_window,
			&transport_masters_window,
		};
		for (WM::ProxyBase* p : restored) {
			p->set_state (*ui_xml, 0);
		}
	}

	for (WM::ProxyBase* p : window_proxies ()) {
		WM::Manager::instance ().register_window (p);
	}

	/* the add-tracks dialog opens at the pointer, with its saved size */
	add_route_dialog.set_state_mask (Guikit::WindowProxy::Size);
	/* the Window menu shows it through its proxy, not through add_route */
	add_route_dialog.signal_map.connect (sigc::mem_fun (*this, &SORREL_UI::connect_add_route_dialog));
	// The signal also fires when export_video runs the dialog; the handler then returns at once
	// because _exporting_video is set.
	export_video_dialog.signal_map.connect (sigc::mem_fun (*this, &SORREL_UI::video_export_dialog_mapped));
}

SessionOptionEditor*
SORREL_UI::create_session_option_editor ()
{
	return new SessionOptionEditor (_session);
}

AddVideoDialog*
SORREL_UI::create_add_video_dialog ()
{
	return new AddVideoDialog (_session);
}

BundleManager*
SORREL_UI::create_bundle_manager ()
{
	return new BundleManager (_session);
}

// big_clock is dereferenced, so the clock must exist before this window is first asked for.
BigClockWindow*
SORREL_UI::create_big_clock_window ()
{
	return new BigClockWindow (*big_clock);
}

BigTransportWindow*
SORREL_UI::create_big_transport_window ()
{
	BigTransportWindow* w = new BigTransportWindow;
	w->set_session (_session);
	return w;
}

VirtualKeyboardWindow*
SORREL_UI::create_virtual_keyboard_window ()
{
	VirtualKeyboardWindow* w = new VirtualKeyboardWindow;
	w->set_session (_session);
	return w;
}

// Returns null without a session, so whoever asks for the window must be ready to get none.
GlobalPortMatrixWindow*
SORREL_UI::create_global_port_matrix (SORREL::DataType type)
{
	if (!_session) {
		return 0;
	}
	return new GlobalPortMatrixWindow (_session, type);
}

// One tab is made for each set of bindings known at this moment; sets created later are not added
// to this editor.
KeyEditor*
SORREL_UI::create_key_editor ()
{
	KeyEditor* ke = new KeyEditor;
	for (Guikit::Bindings* b : Guikit::Bindings::all ()) {
		ke->add_tab (b->name (), *b);
	}
	return ke;
}

// Gives a window its title, class, icons and handlers. owner is kept only as an address, which
// tabbed_window_state_event_handler compares with the editor and the mixer. The result is always
// 0.
int
SORREL_UI::setup_toplevel_window (Gtk::Window& window, std::string const& name, void* owner)
{
	/* loaded once; a missing size is left out */
	static std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons;
	// A flag rather than a test for an empty list, so that when no icon is found the search is not
	// repeated for each window.
	static bool icons_loaded = false;
	if (!icons_loaded) {
		icons_loaded = true;
		for (const char* n : { "MartenZeta-icon_16px", "MartenZeta-icon_22px", "MartenZeta-icon_32px",
				       "MartenZeta-icon_48px" }) {
			if (Glib::RefPtr<Gdk::Pixbuf> p = SORREL_UI_UTILS::get_icon (n, std::string ())) {
				icons.push_back (p);
			}
		}
	}
	if (!icons.empty ()) {
		Gtk::Window::set_default_icon_list (icons);
	}

	// An empty name leaves the bare application name; "Mixer" gives the application name followed
	// by " - Mixer".
	std::string title = Glib::get_application_name ();
	if (!name.empty ()) {
		title += " - " + name;
	}
	window.set_title (title);
	window.set_wmclass (Kiln::downcase (PROGRAM_NAME) + "_" + Kiln::downcase (name), PROGRAM_NAME);

	window.set_can_focus (true);
	window.add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	window.add_accel_group (ActionManager::ui_manager->get_accel_group ());

	/* before the window's own handler, which ends the event */
	window.signal_configure_event ().connect (sigc::mem_fun (*this, &SORREL_UI::configure_handler), false);
	// Connected to run after the default handler, unlike the key handlers below, which must see a
	// key before the window's own handling can consume it.
	window.signal_window_state_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &SORREL_UI::tabbed_window_state_event_handler), owner), true);
	window.signal_key_press_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &SORREL_UI::key_event_handler), &window), false);
	window.signal_key_release_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &SORREL_UI::key_event_handler), &window), false);
	if (&window != &_main_window) {
		/* a view in a window of its own closes on the "close current
		 * dialog" key, as a tool window does */
		window.add_events (Gdk::FOCUS_CHANGE_MASK);
		// The lambdas hold a plain pointer, which is enough because they hang on signals of that
		// same window.
		Gtk::Window* w = &window;
		window.signal_focus_in_event ().connect (
			[w] (GdkEventFocus* ev) { return Guikit::Keyboard::focus_in_window (ev, w); }, false);
		window.signal_focus_out_event ().connect (
			[w] (GdkEventFocus* ev) { return Guikit::Keyboard::focus_out_window (ev, w); }, false);
		// Unmapping brings no focus event to pass on, so the keyboard code is told with a null
		// event that the window is left.
		window.signal_unmap ().connect ([w] () { Guikit::Keyboard::leave_window (0, w); }, false);
	}
	return 0;
}

// Dragging or resizing sends a stream of these events. The first starts a 100 ms timer and later
// ones only move the time stamp, so one timer serves the whole burst. False lets the event go on
// to other handlers.
bool
SORREL_UI::configure_handler (GdkEventConfigure*)
{
	if (_configure_timeout_running) {
		_last_configure_time = g_get_monotonic_time ();
	} else {
		_configure_timeout_running = true;
		Glib::signal_timeout ().connect (sigc::mem_fun (*this, &SORREL_UI::configure_timeout), 100);
	}
	return false;
}

// Polled every 100 ms while it returns true; it saves once the window has been still for half a
// second. With the last event at 1.0 s, ticks before 1.5 s keep waiting and the next one saves.
bool
SORREL_UI::configure_timeout ()
{
	/* one event only starts the timer: the time comes with the next */
	if (_last_configure_time == 0) {
		return true;
	}
	if ((uint64_t) (g_get_monotonic_time () - _last_configure_time) <= 499999) {
		return true;
	}
	// Cleared because returning false ends this timer. If it stayed set, later events would only
	// update the time and no save would follow.
	_configure_timeout_running = false;
	save_sorrel_state ();
	return false;
}

// Acts when an editor or mixer window enters full screen, and returns false throughout so that
// other handlers also get the event.
bool
SORREL_UI::tabbed_window_state_event_handler (GdkEventWindowState* ev, void* owner)
{
	SorrelWidgets::Tabbable* t = 0;
	// The member is tested first so that a null owner cannot match an editor or mixer that does
	// not exist yet. The comparison is of raw addresses: owner must have been converted from the
	// same pointer type, since a base class pointer may hold a different address.
	if (editor && owner == static_cast<void*> (editor)) {
		t = static_cast<SorrelWidgets::Tabbable*> (editor);
	} else if (mixer && owner == static_cast<void*> (mixer)) {
		t = static_cast<SorrelWidgets::Tabbable*> (mixer);
	}
	if (!t) {
		return false;
	}
	// The first test asks whether the full-screen bit changed, the second whether it is now set.
	// Leaving full screen passes the first and fails the second, so the windows keep the parent
	// they have.
	if (!(ev->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) ||
	    !(ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN)) {
		return false;
	}
	Gtk::Window* own = t->get (false);
	if (!own) {
		return false;
	}
	// Window managers keep a transient window above its parent, so these stay visible over the
	// full-screen one. get (false) may give null for a window not made yet, and that one is passed
	// over.
	for (Gtk::Window* w :
	     { big_clock_window.get (false), big_transport_window.get (false), virtual_keyboard_window.get (false) }) {
		if (w) {
			w->set_transient_for (*own);
		}
	}
	return false;
}
