#include "config/script_run_bounds.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include <memory>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/action.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <lua5.3/lua.hpp>

#include "guikit/action_manager.h"
#include "sorrel/luastate.h"

#include "config/i18n.h"

namespace ScriptRunBounds {

namespace {

double const default_seconds = 10;
double const default_instructions = 1e9;
double const default_show_after = 1;

double limit_seconds = default_seconds;
double limit_instructions = default_instructions;
double show_after_seconds = default_show_after;

/* instructions between two looks */
int const hook_period = 1000;
/* a longer gap between two looks is an engine call's own work, which the
 * script asked for: it is not the script's time */
int64_t const binding_gap_ns = 200000000;
/* how often the stop window is looked after while it shows */
int64_t const pump_period_ns = 50000000;

int64_t
monotonic_ns ()
{
	timespec t;
	clock_gettime (CLOCK_MONOTONIC, &t);
	return (int64_t) t.tv_sec * 1000000000LL + t.tv_nsec;
}

int64_t
ns (double seconds)
{
	return (int64_t) (seconds * 1e9);
}

struct Run {
	Run* outer = nullptr;
	int64_t last_ns = 0;
	int64_t lua_ns = 0;
	double instructions = 0;
	int64_t next_pump_ns = 0;
	bool stop_asked = false;
	bool stopped = false;
};

Run* current = nullptr;
Run* outermost = nullptr;
bool last_stopped = false;
unsigned stop_count = 0;
/* why the outermost run was stopped, raised at every instruction after */
char why[256];

class StopWindow : public Gtk::Window
{
public:
	StopWindow ()
		: _text (_ ("A script is still running and holds the program."))
		, _stop (_ ("Stop the Script"))
	{
		set_title (_ ("Script running"));
		set_keep_above (true);
		set_position (Gtk::WIN_POS_CENTER);
		set_border_width (12);
		_box.set_spacing (8);
		_box.pack_start (_text, false, false);
		_box.pack_start (_stop, false, false);
		add (_box);
		_stop.set_can_default (true);
		set_default (_stop);
		_stop.signal_clicked ().connect ([] () {
			if (outermost) {
				outermost->stop_asked = true;
			}
		});
		signal_delete_event ().connect ([] (GdkEventAny*) {
			if (outermost) {
				outermost->stop_asked = true;
			}
			return true;
		});
	}

private:
	Gtk::VBox _box;
	Gtk::Label _text;
	Gtk::Button _stop;
};

std::unique_ptr<StopWindow> stop_window;
/* Ctrl+Q came while a run was shown */
bool quit_asked = false;
/* the events of other windows that came while a run was shown */
std::vector<GdkEvent*> kept;

bool
for_window (GdkEvent const* e, Gtk::Window& w)
{
	Glib::RefPtr<Gdk::Window> const own = w.get_window ();
	return own && e->any.window && gdk_window_get_toplevel (e->any.window) == own->gobj ();
}

/* the stop window's events handled, the others kept for later; Escape
 * anywhere stops the run, and so does Ctrl+Q, which then quits */
void
pump (Run& r)
{
	if (!gdk_display_get_default ()) {
		return;
	}
	if (!stop_window) {
		stop_window.reset (new StopWindow);
	}
	if (!stop_window->get_visible ()) {
		stop_window->show_all ();
		stop_window->present ();
		/* a modal dialog that ran the script must not take its clicks */
		stop_window->add_modal_grab ();
	}
	while (GdkEvent* e = gdk_event_get ()) {
		if (e->type == GDK_KEY_PRESS) {
			guint const k = e->key.keyval;
			bool const quit = (k == GDK_KEY_q || k == GDK_KEY_Q) && (e->key.state & GDK_CONTROL_MASK);
			/* Return presses the window's one button, wherever the
			 * focus is: kept, it would reach the window that ran the
			 * script once the run is over */
			bool const enter = k == GDK_KEY_Return || k == GDK_KEY_KP_Enter;
			if (k == GDK_KEY_Escape || quit || enter) {
				r.stop_asked = true;
				quit_asked = quit_asked || quit;
				gdk_event_free (e);
				continue;
			}
		}
		if (for_window (e, *stop_window)) {
			gtk_main_do_event (e);
			gdk_event_free (e);
			continue;
		}
		kept.push_back (e);
	}
	/* what the main loop's idle work would do: the window laid out
	 * anew (a window manager may have resized it) and drawn */
	stop_window->check_resize ();
	if (Glib::RefPtr<Gdk::Window> w = stop_window->get_window ()) {
		gdk_window_process_updates (w->gobj (), TRUE);
	}
	gdk_flush ();
}

void
end_shown_run ()
{
	if (stop_window && stop_window->get_visible ()) {
		stop_window->remove_modal_grab ();
		stop_window->hide ();
	}
	for (GdkEvent* e : kept) {
		gdk_event_put (e);
		gdk_event_free (e);
	}
	kept.clear ();
	if (quit_asked) {
		/* what Ctrl+Q asked for, once the program's own loop has it again:
		 * a dialog's loop (a question the start asks) would only end the
		 * dialog */
		quit_asked = false;
		Glib::signal_timeout ().connect (
			[] () {
				if (g_main_depth () > 1) {
					return true;
				}
				if (Glib::RefPtr<Gtk::Action> q = ActionManager::get_action ("Common", "Quit", false)) {
					q->activate ();
				}
				return false;
			},
			100);
	}
}

void
hook (lua_State* L, lua_Debug*)
{
	Run* r = outermost;
	if (!r) {
		return;
	}
	if (r->stopped) {
		LuaState::set_stopped (L, true);
		luaL_error (L, "%s", why);
	}
	int const count = lua_gethookcount (L);
	int64_t const now = monotonic_ns ();
	int64_t const dt = now - r->last_ns;
	r->last_ns = now;
	if (dt < binding_gap_ns) {
		r->lua_ns += dt;
	}
	r->instructions += count;
	if (r->lua_ns > ns (show_after_seconds) && now >= r->next_pump_ns) {
		pump (*r);
		r->next_pump_ns = monotonic_ns () + pump_period_ns;
		/* the window's time is not the script's */
		r->last_ns = monotonic_ns ();
	}
	if (r->stop_asked) {
		snprintf (why, sizeof (why), "%s", _ ("the script was stopped"));
	} else if (r->lua_ns > ns (limit_seconds)) {
		snprintf (why, sizeof (why), _ ("the script ran too long (over %g s at once) and was stopped"),
			  limit_seconds);
	} else if (r->instructions > limit_instructions) {
		snprintf (why, sizeof (why),
			  _ ("the script ran too long (over %.0f instructions at once) and was stopped"),
			  limit_instructions);
	} else {
		if (count != hook_period) {
			/* a coroutine left looking at every instruction by an earlier stop */
			lua_sethook (L, &hook, LUA_MASKCOUNT, hook_period);
		}
		return;
	}
	r->stopped = true;
	LuaState::set_stopped (L, true);
	/* from now on at every instruction: a pcall that caught the error
	 * must not buy the script more time */
	lua_sethook (L, &hook, LUA_MASKCOUNT, 1);
	luaL_error (L, "%s", why);
}

pthread_t gui_thread;
pid_t gui_process = 0;

bool
in_gui_thread ()
{
	return gui_process == getpid () && pthread_equal (gui_thread, pthread_self ());
}

} // namespace

void
install ()
{
	if (gui_process == getpid ()) {
		return;
	}
	gui_thread = pthread_self ();
	gui_process = getpid ();
	LuaState::set_default_caller (&pcall);
}

int
pcall (lua_State* L, int nargs, int nresults)
{
	if (gui_process == 0) {
		install ();
	}
	if (!in_gui_thread ()) {
		return lua_pcall (L, nargs, nresults, 0);
	}
	Run run;
	run.outer = current;
	run.last_ns = monotonic_ns ();
	bool const outer = !outermost;
	if (outer) {
		outermost = &run;
	}
	/* a nested run may be another interpreter's, left stopped before */
	LuaState::set_stopped (L, outermost->stopped);
	current = &run;
	lua_Hook const old = lua_gethook (L);
	int const mask = lua_gethookmask (L);
	int const count = lua_gethookcount (L);
	lua_sethook (L, &hook, LUA_MASKCOUNT, hook_period);
	int const base = lua_gettop (L) - nargs - 1;
	int rc = lua_pcall (L, nargs, nresults, 0);
	lua_sethook (L, old, mask, count);
	if (rc == LUA_OK && run.stopped) {
		/* a coroutine caught the bound's error and the run ended: it was
		 * stopped all the same */
		lua_settop (L, base);
		lua_pushstring (L, why);
		rc = LUA_ERRRUN;
	}
	current = run.outer;
	if (outer) {
		outermost = nullptr;
		last_stopped = run.stopped;
		stop_count += run.stopped ? 1 : 0;
		end_shown_run ();
	}
	return rc;
}

bool
last_run_stopped ()
{
	return last_stopped;
}

std::string
last_stop_reason ()
{
	return last_stopped ? std::string (why) : std::string ();
}

unsigned
stops ()
{
	return stop_count;
}

void
set_limits (double seconds, double instructions, double show_after)
{
	limit_seconds = seconds > 0 ? seconds : default_seconds;
	limit_instructions = instructions > 0 ? instructions : default_instructions;
	show_after_seconds = show_after > 0 ? show_after : default_show_after;
}

} // namespace ScriptRunBounds
