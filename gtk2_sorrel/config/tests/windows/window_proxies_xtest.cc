/* The application object's twenty window proxies: their toggle actions,
 * the state they take from the engine configuration's "UI" node, where
 * the windows open, and how sessions reach them. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "tests/app_fixture.h"

namespace {

struct Row {
	char const* name;
	char const* label;
	char const* title; /* of the window it builds */
};

/* in the order of the application's members */
Row const rows[] = {
	{ "speaker-config", "Speaker Configuration", "Speaker Configuration" },
	{ "add-routes", "Add Tracks/Busses", "Add Track/Bus/VCA" },
	{ "about", "About", "About Marten Zeta" },
	{ "locations", "Locations", "Locations" },
	{ "inspector", "Tracks and Busses", "Tracks and Busses - No Track or Bus Selected" },
	{ "audio-midi-setup", "Audio/MIDI Setup", "Audio/MIDI Setup" },
	{ "video-export", "Video Export Dialog", "Export Video File " },
	{ "script-manager", "Script Manager", "Script Manager" },
	{ "idle-o-meter", "Idle'o'Meter", "Idle O Meter" },
	{ "plugin-dsp-load", "Plugin DSP Load", "Plugin DSP Load" },
	{ "transport-masters", "Transport Masters", "Transport Masters" },
	{ "session-options-editor", "Properties", "Session Properties" },
	{ "add-video", "Add Video", "Set Video Track" },
	{ "bundle-manager", "Bundle Manager", "Bundle Manager" },
	{ "big-clock", "Big Clock", "Big Clock" },
	{ "big-transport", "Transport Controls", "Transport Controls" },
	{ "virtual-keyboard", "Virtual Keyboard", "Virtual MIDI Keyboard" },
	{ "audio-connection-manager", "Audio Connections", "Audio Connection Manager" },
	{ "midi-connection-manager", "MIDI Connections", "MIDI Connection Manager" },
	{ "key-editor", "Keyboard Shortcuts", "Keyboard Shortcuts" },
};

/* larger than any of these windows at its smallest */
int const saved_x = 300, saved_y = 200, saved_w = 900, saved_h = 560; // above every window's own request

Glib::RefPtr<Gtk::ToggleAction>
toggle (std::string const& name)
{
	return ActionManager::get_toggle_action ("Window", "toggle-" + name, false);
}

void
run_pending ()
{
	for (int i = 0; i < 5; ++i) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		Glib::usleep (10000);
	}
}

/* the visible top-level window of that title, or none */
Gtk::Window*
shown_window (std::string const& title)
{
	Gtk::Window* found = 0;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWindow* w = GTK_WINDOW (l->data);
		if (gtk_widget_get_visible (GTK_WIDGET (w)) && gtk_window_get_title (w) &&
		    title == gtk_window_get_title (w)) {
			found = Glib::wrap (w);
		}
	}
	g_list_free (tops);
	return found;
}

/* marks a widget that was shown and then hidden on its own: its window
 * hid it on purpose. One hidden after its parent was (hiding all of the
 * window) is not. */
GQuark const hid_quark = g_quark_from_static_string ("mz-test-hid");

gboolean
mark_hidden (GSignalInvocationHint*, guint, GValue const* params, gpointer)
{
	GtkWidget* w = GTK_WIDGET (g_value_get_object (&params[0]));
	GtkWidget* parent = gtk_widget_get_parent (w);
	bool const with_parent =
		parent && !gtk_widget_get_visible (parent) && g_object_get_qdata (G_OBJECT (parent), hid_quark);
	g_object_set_qdata (G_OBJECT (w), hid_quark, with_parent ? 0 : GINT_TO_POINTER (1));
	return TRUE;
}

/* hidden by the toolkit itself, whatever shows the window: the parts a
 * toolkit widget builds inside itself (scrollbars, a tree view's header,
 * a file chooser's panes), and the tab labels of a notebook without tabs */
bool
toolkit_hides (GtkWidget* parent, GtkWidget* k)
{
	if (!g_str_has_prefix (G_OBJECT_TYPE_NAME (k), "gtkmm__")) {
		return true;
	}
	return GTK_IS_NOTEBOOK (parent) && !gtk_notebook_get_show_tabs (GTK_NOTEBOOK (parent)) &&
	       gtk_notebook_page_num (GTK_NOTEBOOK (parent), k) < 0;
}

/* what showing the window and all its children would show but stays
 * hidden: a widget below shown ones that was never shown, and that
 * neither the window (no_show_all, or hidden after being shown) nor the
 * toolkit keeps hidden. Internal children count, as a notebook's tab
 * labels, which showing all shows as well. */
void
collect_unshown (GtkWidget* w, std::string const& path, std::vector<std::string>& out)
{
	if (!GTK_IS_CONTAINER (w)) {
		return;
	}
	struct Walk {
		GtkWidget* parent;
		std::string path;
		std::vector<std::string>* out;
	} walk = { w, path, &out };
	gtk_container_forall (
		GTK_CONTAINER (w),
		[] (GtkWidget* k, gpointer data) {
			Walk* wk = static_cast<Walk*> (data);
			std::string p = wk->path + "/" + G_OBJECT_TYPE_NAME (k);
			if (GTK_IS_LABEL (k)) {
				p += "\"" + std::string (gtk_label_get_text (GTK_LABEL (k))) + "\"";
			} else if (GTK_IS_BUTTON (k) && gtk_button_get_label (GTK_BUTTON (k))) {
				p += "\"" + std::string (gtk_button_get_label (GTK_BUTTON (k))) + "\"";
			}
			if (gtk_widget_get_no_show_all (k)) {
				return;
			}
			if (!gtk_widget_get_visible (k)) {
				if (!g_object_get_qdata (G_OBJECT (k), hid_quark) && !toolkit_hides (wk->parent, k)) {
					wk->out->push_back (p);
				}
				return;
			}
			collect_unshown (k, p, *wk->out);
		},
		&walk);
}

std::string
unshown (Gtk::Window& w)
{
	std::vector<std::string> out;
	collect_unshown (GTK_WIDGET (w.gobj ()), G_OBJECT_TYPE_NAME (w.gobj ()), out);
	std::string r;
	for (std::string const& s : out) {
		r += "\n  " + s;
	}
	return r;
}

/* the registry's saved state, one node per proxy in its order */
std::vector<XMLNode>
saved_state ()
{
	XMLNode ui ("UI");
	WM::Manager::instance ().add_state (ui);
	std::vector<XMLNode> r;
	for (XMLNode const* c : ui.children ()) {
		r.push_back (*c);
	}
	return r;
}

class WindowProxiesTest : public AppFixture
{
protected:
	/* the window manager's slower round, not the fixture's single pass */
	static void run_pending () { ::run_pending (); }

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-windows-XXXXXX")) {
			return;
		}

		/* every window saved as open, placed and sized */
		XMLNode* saved = new XMLNode ("UI");
		for (Row const& r : rows) {
			XMLNode* w = saved->add_child ("Window");
			w->set_property ("name", r.name);
			w->set_property ("visible", true);
			w->set_property ("x-off", saved_x);
			w->set_property ("y-off", saved_y);
			w->set_property ("x-size", saved_w);
			w->set_property ("y-size", saved_h);
		}
		SORREL::Config->add_extra_xml (*saved);

		start_ui ();
		/* from here on, before any proxied window is built */
		g_signal_add_emission_hook (g_signal_lookup ("hide", GTK_TYPE_WIDGET), 0, mark_hidden, 0, 0);
	}

	static void TearDownTestSuite ()
	{
		if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
			e->stop ();
		}
	}

	/* shows the window through its toggle action; the window or none */
	static Gtk::Window* open (Row const& r)
	{
		toggle (r.name)->set_active (true);
		run_pending ();
		return shown_window (r.title);
	}

	static void close (Row const& r)
	{
		toggle (r.name)->set_active (false);
		run_pending ();
	}

	static Row const& row (std::string const& name)
	{
		for (Row const& r : rows) {
			if (name == r.name) {
				return r;
			}
		}
		throw std::runtime_error ("no row " + name);
	}
};

} // namespace

TEST_F (WindowProxiesTest, EveryProxyHasItsToggleAction)
{
	for (Row const& r : rows) {
		Glib::RefPtr<Gtk::ToggleAction> act = toggle (r.name);
		ASSERT_TRUE (act) << r.name;
		EXPECT_EQ (r.label, act->get_label ()) << r.name;
		EXPECT_FALSE (act->get_active ()) << r.name << ": nothing is shown by construction";
	}
}

TEST_F (WindowProxiesTest, RegisteredInOrderAndRestoredFromTheUINode)
{
	char const* const order[] = { "key-editor",
				      "session-options-editor",
				      "speaker-config",
				      "about",
				      "add-routes",
				      "add-video",
				      "inspector",
				      "audio-midi-setup",
				      "video-export",
				      "script-manager",
				      "bundle-manager",
				      "locations",
				      "big-clock",
				      "big-transport",
				      "virtual-keyboard",
				      "audio-connection-manager",
				      "midi-connection-manager",
				      "idle-o-meter",
				      "plugin-dsp-load",
				      "transport-masters" };
	std::vector<XMLNode> const state = saved_state ();
	ASSERT_EQ (20u, state.size ());
	for (size_t i = 0; i < state.size (); ++i) {
		std::string name;
		ASSERT_TRUE (state[i].get_property ("name", name));
		EXPECT_EQ (order[i], name);
		bool visible = false;
		int w = 0;
		state[i].get_property ("visible", visible);
		state[i].get_property ("x-size", w);
		/* the engine set-up dialog starts from its defaults */
		bool const restored = name != "audio-midi-setup";
		EXPECT_EQ (restored, visible) << name;
		EXPECT_EQ (restored ? saved_w : -1, w) << name;
	}
}

TEST_F (WindowProxiesTest, TheAddTracksDialogOpensAtThePointerWithItsSavedSize)
{
	int const px = 700, py = 600;
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), px, py);
	run_pending ();

	Gtk::Window* add = open (row ("add-routes"));
	ASSERT_NE (nullptr, add);
	int x, y, w, h;
	add->get_position (x, y);
	add->get_size (w, h);
	EXPECT_EQ (saved_w, w);
	EXPECT_EQ (saved_h, h);
	EXPECT_FALSE (x == saved_x && y == saved_y) << "the saved position is not applied";
	EXPECT_TRUE (x <= px && px < x + w && y <= py && py < y + h) << "at " << x << "," << y;
	close (row ("add-routes"));
	EXPECT_FALSE (add->get_visible ());

	/* any other proxy applies both */
	Gtk::Window* loc = open (row ("locations"));
	ASSERT_NE (nullptr, loc);
	loc->get_position (x, y);
	loc->get_size (w, h);
	EXPECT_EQ (saved_x, x);
	EXPECT_EQ (saved_y, y);
	EXPECT_EQ (saved_w, w);
	EXPECT_EQ (saved_h, h);
	close (row ("locations"));
}

TEST_F (WindowProxiesTest, RoutingGridsWaitForASessionThatEveryBuiltWindowGets)
{
	ASSERT_EQ (nullptr, ui->session ());
	EXPECT_EQ (nullptr, ui->create_global_port_matrix (SORREL::DataType::AUDIO));
	EXPECT_EQ (nullptr, open (row ("audio-connection-manager"))) << "nothing to connect yet";
	close (row ("audio-connection-manager"));

	/* built before the session */
	std::vector<SORREL::SessionHandlePtr*> early;
	for (char const* name : { "inspector", "big-transport", "virtual-keyboard", "session-options-editor" }) {
		Gtk::Window* w = open (row (name));
		ASSERT_NE (nullptr, w) << name;
		early.push_back (dynamic_cast<SORREL::SessionHandlePtr*> (w));
		ASSERT_NE (nullptr, early.back ()) << name;
		EXPECT_EQ (nullptr, early.back ()->session ()) << name;
		close (row (name));
	}

	SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
	if (!e->current_backend ()) {
		e->set_backend ("None (Dummy)", "test", "");
	}
	e->set_sample_rate (48000);
	ASSERT_EQ (0, e->start ());
	ui->attach_to_engine ();
	SORREL::BusProfile bp;
	bp.master_out_channels = 0; /* no channel strip needed */
	ASSERT_EQ (0, ui->build_session (home + "/Song", "Song", "", bp, true));
	ASSERT_NE (nullptr, ui->session ());
	run_pending ();

	for (SORREL::SessionHandlePtr* h : early) {
		EXPECT_EQ (ui->session (), h->session ());
	}
	EXPECT_EQ (nullptr, shown_window ("Bundle Manager")) << "a new session builds no window";

	for (char const* name :
	     { "audio-connection-manager", "midi-connection-manager", "bundle-manager", "add-video" }) {
		Gtk::Window* w = open (row (name));
		ASSERT_NE (nullptr, w) << name;
		SORREL::SessionHandlePtr* h = dynamic_cast<SORREL::SessionHandlePtr*> (w);
		ASSERT_NE (nullptr, h) << name;
		EXPECT_EQ (ui->session (), h->session ()) << name;
		close (row (name));
	}
}

TEST_F (WindowProxiesTest, EachActionShowsAndHidesItsWindow)
{
	ASSERT_NE (nullptr, ui->session ()) << "from the test before: the routing grids need one";
	for (Row const& r : rows) {
		Gtk::Window* w = open (r);
		ASSERT_NE (nullptr, w) << r.name << ": no window titled \"" << r.title << "\"";
		/* the proxy shows the window alone: what it holds it shows itself,
		 * and only what it keeps hidden stays hidden */
		EXPECT_EQ ("", unshown (*w)) << r.name;
		close (r);
		EXPECT_FALSE (w->get_visible ()) << r.name;
		EXPECT_EQ (w, open (r)) << r.name << ": the same window again";
		close (r);
	}
}
