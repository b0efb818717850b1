/* The control surfaces in a running program on a JACK server of the
 * test's own: both protocols are listed on the preferences' "Control
 * Surfaces" page and started, set up in their settings windows and
 * stopped from there; Ctrl+middle-click on a lane's mute button learns the
 * next controller a JACK MIDI client sends, the binding drives the button
 * both ways, stays with the saved session and is forgotten from the
 * prompt; an OSC client moves a fader and rolls the transport. */
#include <cstring>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/label.h>
#include <gtkmm/treeview.h>
#include <jack/jack.h>
#include <lo/lo.h>

#include "kiln/xml++.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/mute_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "surfaces/generic_midi_control_protocol.h"
#include "surfaces/osc_control_protocol.h"

#include "editor/editor.h"
#include "jack_midi_device.h"
#include "lanes/route_time_axis.h"
#include "preferences/generic_midi_gui.h"
#include "preferences/osc_gui.h"
#include "preferences/rc_option_editor.h"
#include "preferences/rc_option_rows.h"
#include "routing/port_group.h"
#include "tests/app_fixture.h"
#include "tests/jack_app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "transport/shuttle_control.h"

using namespace SORREL;
using namespace SorrelSurfaces;

namespace {

/* the program's windows of that title that are shown */
std::vector<Gtk::Window*>
shown_windows (std::string const& title)
{
	// Hidden windows are left out, so an empty result means that no window of that title is on
	// screen, even if a closed one still exists and can be shown again.
	std::vector<Gtk::Window*> v;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_title () == title && w->get_visible ()) {
			v.push_back (w);
		}
	}
	return v;
}

/* the widget of that type (and name, when given) somewhere below w */
template <typename T>
T*
find_named (Gtk::Widget* w, std::string const& name)
{
	// The search goes depth first and begins with w itself, so w is returned when it matches. An
	// empty name matches by type alone; the first match in child order wins, and nullptr tells
	// that there is none.
	if (T* t = dynamic_cast<T*> (w); t && (name.empty () || w->get_name () == name)) {
		return t;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			if (T* t = find_named<T> (child, name)) {
				return t;
			}
		}
	}
	return nullptr;
}

// The empty name makes find_named go by type alone, which is enough where a window holds one
// widget of the type.
template <typename T>
T*
find_below (Gtk::Widget* w)
{
	return find_named<T> (w, std::string ());
}

} // namespace

// One program, session and JACK server serve the whole suite, so what a test changes in the
// session or the configuration is there for the next one. Protocols are the exception: TearDown
// stops them, and a test starts those it needs itself.
class SurfacesTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		start_on_jack_session ("/tmp/mz-surfaces-XXXXXX", false);
		// A failed ASSERT in a helper ends only that helper, so the failure has to be asked for
		// here. A missing server is no failure at this point: SetUp turns it into a skip.
		if (!jack_server || HasFatalFailure ()) {
			return;
		}
		// The tests reach this one lane through vox(), which goes by the name given here.
		ASSERT_EQ (1u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, "Vox").size ());
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		// The protocols go first, while the session and the server that their ports belong to are
		// still up.
		ControlProtocolManager::instance ().drop_protocols ();
		stop_jack_session ();
	}

	void SetUp () override
	{
		// After a skip GoogleTest leaves out the test body but still runs TearDown, so TearDown
		// may not count on a page or a session.
		if (!jack_server) {
			GTEST_SKIP () << "no jackd: the surfaces are not tried";
		}
		ASSERT_TRUE (ui && ui->preferences_ptr ());
		// The page is found by its type among the components of the preferences' pages, so the
		// test depends neither on its place nor on the order of pages.
		for (auto const& p : ui->preferences_ptr ()->pages ()) {
			for (OptionEditorComponent* c : p.second->components) {
				if (ControlSurfacesOptions* s = dynamic_cast<ControlSurfacesOptions*> (c)) {
					page = s;
				}
			}
		}
		ASSERT_TRUE (page);
	}

	void TearDown () override
	{
		// The listed protocols are stopped whether they run or not, so a test that ended early on
		// a failed assertion leaves no surface running for the next.
		for (ControlProtocolInfo* i : ControlProtocolManager::instance ().control_protocol_info ()) {
			ControlProtocolManager::instance ().deactivate (*i);
		}
		run_pending ();
	}

	/* the page's row of that protocol */
	int row_of (std::string const& name)
	{
		// The model's first column holds the name. The result counts rows from 0 and is -1 when
		// the protocol is not listed, which callers check before they use it as an index.
		int n = 0;
		for (Gtk::TreeModel::Row r : page->view ().get_model ()->children ()) {
			std::string v;
			r.get_value (0, v);
			if (v == name) {
				return n;
			}
			++n;
		}
		return -1;
	}
	bool ticked (int row)
	{
		bool v = false;
		page->view ().get_model ()->children ()[row].get_value (1, v);
		return v;
	}
	/* a click on the row's "Enable" cell */
	void click_enable (int row)
	{
		// The row number doubles as the tree path, since the list is flat. The 0 counts the
		// columns of the view, where "Enable" comes first, not those of the model, where the name
		// does.
		Gdk::Rectangle const r = screen_cell (page->view (), std::to_string (row), 0);
		ASSERT_TRUE (click_at (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2));
	}
	void show_page ()
	{
		ui->show_tabbable (ui->preferences_ptr ());
		ui->preferences_ptr ()->set_current_page ("Control Surfaces");
		// A real click needs the list on screen, so the caller goes on only once it is mapped.
		ASSERT_TRUE (run_until ([&] { return page->view ().get_mapped (); }));
	}
	/* the protocol ticked on the page, its settings window open */
	Gtk::Window* open_settings (int row)
	{
		page->view ().get_selection ()->select (page->view ().get_model ()->children ()[row]);
		run_pending ();
		// The edit button follows the selection and the protocol's state; insensitive means there
		// is nothing to edit, and the caller gets nullptr.
		if (!page->edit_button ().get_sensitive ()) {
			return nullptr;
		}
		page->edit_button ().clicked ();
		// The outcome of the wait is not looked at, because the list read after it decides: a
		// timeout gives nullptr. With several settings windows shown the first would be taken, so
		// tests keep to one at a time.
		run_until ([&] { return !shown_windows ("Control Protocol Settings").empty (); });
		std::vector<Gtk::Window*> w = shown_windows ("Control Protocol Settings");
		return w.empty () ? nullptr : w.front ();
	}
	// The route is looked up on each call, because a reloaded session has new route objects.
	boost::shared_ptr<Route> vox () { return ui->session ()->routes ().route_by_name ("Vox"); }
	/* the program's loop runs for ms milliseconds */
	static void pump (int ms)
	{
		// The sleep holds up this thread alone. What the JACK side delivers meanwhile is handled
		// by the second run_pending.
		run_pending ();
		g_usleep (ms * 1000);
		run_pending ();
	}
	/* the generic MIDI surface started and wired to the device both ways */
	void start_midi_surface (JackMidiDevice& device, GenericMidiControlProtocol*& gm)
	{
		// The assertions leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
		// The activation must come first, since it creates the protocol object that owns the
		// ports; gm then points to an object of the manager and is valid until the protocol is
		// stopped.
		ControlProtocolInfo* mi = ControlProtocolManager::instance ().protocol_info_by_name (
			GenericMidiControlProtocol::protocol_name);
		ASSERT_EQ (0, ControlProtocolManager::instance ().activate (*mi));
		gm = dynamic_cast<GenericMidiControlProtocol*> (mi->protocol);
		ASSERT_TRUE (gm && device.client);
		// Directions cross over: what the device sends goes into the surface's input, and the
		// surface's output goes to the device.
		ASSERT_EQ (0, gm->input_port ()->connect (device.port_name (device.out)));
		ASSERT_EQ (0, gm->output_port ()->connect (device.port_name (device.in)));
	}

	// GoogleTest makes a new fixture object for each test, so this starts as nullptr and SetUp has
	// to find the page again.
	ControlSurfacesOptions* page = nullptr;
};

TEST_F (SurfacesTest, BothProtocolsAreListedAndStartedSetUpAndStoppedFromThePage)
{
	show_page ();
	int const midi = row_of (GenericMidiControlProtocol::protocol_name);
	int const osc = row_of (OSCControlProtocol::protocol_name);
	ASSERT_GE (midi, 0);
	ASSERT_GE (osc, 0);
	ControlProtocolInfo* mi =
		ControlProtocolManager::instance ().protocol_info_by_name (GenericMidiControlProtocol::protocol_name);
	ControlProtocolInfo* oi =
		ControlProtocolManager::instance ().protocol_info_by_name (OSCControlProtocol::protocol_name);

	/* the tick starts the generic MIDI surface: its ports are the server's */
	Glib::RefPtr<Gdk::Pixbuf> before, after;
	// The picture is taken before the click, so that the tick can be proved by changed pixels and
	// not just by the model's value.
	PixelBox const box = grab_face (page->view (), before);
	click_enable (midi);
	// Both are waited for: the protocol object shows that the surface runs, the model's tick that
	// the page has noticed.
	ASSERT_TRUE (run_until ([&] { return mi->protocol && ticked (midi); }));
	grab_face (page->view (), after);
	EXPECT_GT (differing_pixels (before, after, box), 0) << "the tick shows";
	// A JACK client of its own sees the ports as another program would. JackNoStartServer keeps it
	// from starting a server if none answers.
	jack_client_t* peek = jack_client_open ("peek", JackNoStartServer, nullptr);
	ASSERT_TRUE (peek);
	GenericMidiControlProtocol* gm = dynamic_cast<GenericMidiControlProtocol*> (mi->protocol);
	ASSERT_TRUE (gm);
	// The name is copied because it is still needed after the surface has stopped and its port
	// object is gone.
	std::string const in_name = gm->input_port ()->full_name ();
	EXPECT_TRUE (jack_port_by_name (peek, in_name.c_str ()));
	EXPECT_TRUE (jack_port_by_name (peek, gm->output_port ()->full_name ().c_str ()));

	/* its settings window: the controller chosen there is connected */
	JackMidiDevice desk ("desk");
	ASSERT_TRUE (desk.client);
	Gtk::Window* w = open_settings (midi);
	ASSERT_TRUE (w);
	GenericMidiGUI* g = find_below<GenericMidiGUI> (w);
	ASSERT_TRUE (g);
	// The device was opened just now, so its ports reach the list with some delay; choosing an
	// entry before that would find nothing to choose.
	ASSERT_TRUE (run_until ([&] {
		run_pending ();
		return g->input_combo ().get_model ()->children ().size () > 1;
	}));
	g->input_combo ().set_active_text ("desk:out");
	g->output_combo ().set_active_text ("desk:in");
	EXPECT_TRUE (run_until ([&] { return gm->input_port ()->connected_to ("desk:out"); }));
	EXPECT_TRUE (run_until ([&] { return gm->output_port ()->connected_to ("desk:in"); }));
	// Feedback is switched off to see that the button reaches the surface, and on again for what
	// follows.
	g->feedback_button ().set_active (false);
	EXPECT_FALSE (gm->feedback ());
	g->feedback_button ().set_active (true);
	/* a map that is no map: told in the window, the bindings stay */
	Glib::file_set_contents (home + "/broken.map", "<MIDIBindings><Bind");
	g->load_map (home + "/broken.map");
	EXPECT_NE (std::string::npos, g->map_status ().get_text ().find ("not loaded")) << g->map_status ().get_text ();
	/* a second request shows the same window, also after the window
	 * manager closed it */
	EXPECT_EQ (w, open_settings (midi));
	EXPECT_EQ (1u, shown_windows ("Control Protocol Settings").size ());
	// This imitates the delete event that a window manager's close button causes. gdk_event_free
	// drops a reference to the event's window, so one is added here; without it the window would
	// lose a reference it still needs.
	GdkEvent* close = gdk_event_new (GDK_DELETE);
	close->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
	close->any.send_event = TRUE;
	// GTK destroys a window whose delete event no handler takes. The pointer compared below can
	// come back only if the window was hidden instead.
	gtk_main_do_event (close);
	gdk_event_free (close);
	ASSERT_TRUE (run_until ([&] { return shown_windows ("Control Protocol Settings").empty (); }));
	EXPECT_EQ (w, open_settings (midi));
	EXPECT_EQ (g, find_below<GenericMidiGUI> (w)) << "the same editor in it";

	/* its ports are offered for routing among the program's own */
	for (bool inputs : { true, false }) {
		PortGroupList l;
		l.gather (ui->session (), DataType::MIDI, inputs);
		std::string found;
		for (boost::shared_ptr<PortGroup> const& grp : l) {
			for (PortGroup::BundleRecord const* br : grp->bundles ()) {
				if (br->bundle->name () == GenericMidiControlProtocol::protocol_name) {
					found = grp->name + ": " + br->bundle->channel_name (0);
				}
			}
		}
		EXPECT_EQ (std::string ("MartenZeta Misc: ") + (inputs ? GenericMidiControlProtocol::input_name
								       : GenericMidiControlProtocol::output_name),
			   found);
	}

	/* unticked, it stops and its window goes */
	click_enable (midi);
	// Stopping is complete when the protocol object is gone and the tick with it; from here on gm,
	// g and w must not be used.
	ASSERT_TRUE (run_until ([&] { return !mi->protocol && !ticked (midi); }));
	EXPECT_TRUE (run_until ([&] { return shown_windows ("Control Protocol Settings").empty (); }));
	EXPECT_FALSE (page->edit_button ().get_sensitive ());
	// The other client looks again under the copied name, so this proves that the port left the
	// server and not just the program.
	EXPECT_TRUE (run_until ([&] { return !jack_port_by_name (peek, in_name.c_str ()); }));
	jack_client_close (peek);

	/* the OSC surface on a free port its window tells */
	click_enable (osc);
	ASSERT_TRUE (run_until ([&] { return oi->protocol && ticked (osc); }));
	w = open_settings (osc);
	ASSERT_TRUE (w);
	OSCGUI* og = find_below<OSCGUI> (w);
	ASSERT_TRUE (og);
	// Port 0 leaves the choice to the system, so the test does not depend on a particular port
	// being free. The status must begin with the address, hence the comparison with 0.
	og->port_spin ().set_value (0);
	EXPECT_TRUE (run_until ([&] { return og->status ().get_text ().find ("Listening at osc.udp://") == 0; }))
		<< og->status ().get_text ();
	/* this computer only, unless the user opens it to the network, which
	 * the window says */
	EXPECT_FALSE (og->network_button ().get_active ());
	EXPECT_NE (og->status ().get_text ().find ("on this computer only"), std::string::npos);
	og->network_button ().set_active (true);
	// The surface's own flag and the text are checked together, so the window cannot claim a state
	// that the protocol is not in.
	EXPECT_TRUE (run_until ([&] {
		return static_cast<OSCControlProtocol*> (oi->protocol)->network () &&
		       og->status ().get_text ().find ("open to the network") != std::string::npos;
	})) << og->status ().get_text ();
	og->network_button ().set_active (false);
	EXPECT_TRUE (run_until (
		[&] { return og->status ().get_text ().find ("on this computer only") != std::string::npos; }));
	click_enable (osc);
	ASSERT_TRUE (run_until ([&] { return !oi->protocol; }));
	EXPECT_TRUE (run_until ([&] { return shown_windows ("Control Protocol Settings").empty (); }));

	/* what runs, and its settings, come back with the next start */
	click_enable (midi);
	ASSERT_TRUE (run_until ([&] { return mi->protocol; }));
	// Saving writes the protocols' state into the configuration's extra XML, which is read back
	// from memory here.
	ui->save_sorrel_state ();
	XMLNode* saved = Config->extra_xml ("ControlProtocols");
	ASSERT_TRUE (saved);
	// The string stays empty if the protocol has no entry, so a missing entry fails the comparison
	// below just as an inactive one does.
	std::string active;
	for (XMLNode const* c : saved->children ("Protocol")) {
		std::string n;
		c->get_property ("name", n);
		if (n == GenericMidiControlProtocol::protocol_name) {
			c->get_property ("active", active);
			ASSERT_TRUE (c->child ("Port")) << "with its connections";
		}
	}
	EXPECT_EQ ("1", active);
}

TEST_F (SurfacesTest, CtrlMiddleClickLearnsTheNextControllerAndTheBindingIsKeptAndForgotten)
{
	JackMidiDevice desk ("desk");
	GenericMidiControlProtocol* gm = nullptr;
	ASSERT_NO_FATAL_FAILURE (start_midi_surface (desk, gm));
	ASSERT_TRUE (show_editor ());
	only_the_main_window ();
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	RouteTimeAxisView* lane = ed->rtav_from_route (vox ());
	ASSERT_TRUE (lane);
	boost::shared_ptr<AutomationControl> mute = vox ()->mute_control ();
	// The session is marked clean so that the dirty flag waited for below can come only from what
	// happens after this, the learning of the binding.
	ui->session ()->set_clean ();

	// Button 2 is the middle button; the control key is held down around the click and released
	// after it, so that later clicks are plain ones.
	pointer_on (*lane->mute_button, "keydown ctrl click 2 keyup ctrl");
	ASSERT_TRUE (run_until ([&] { return shown_windows ("MIDI Learn").size () == 1; }));
	EXPECT_EQ (0.0, mute->get_value ()) << "the gesture is not a click on the button";
	/* (the server drops what a client misses in a slow cycle: sent again
	 * until it was taken) */
	EXPECT_TRUE (desk.send_until (
		{ 0xb0, 20, 127 }, [&] { return shown_windows ("MIDI Learn").empty (); }, pump));
	EXPECT_TRUE (run_until ([&] { return ui->session ()->dirty (); }));

	/* both ways: the controller mutes, and the button's state goes back */
	EXPECT_TRUE (desk.send_until (
		{ 0xb0, 20, 127 }, [&] { return mute->get_value () > 0 && lane->mute_button->get_active (); }, pump));
	// The lane is muted at this point, so the click in round 0 unmutes it and the device should
	// hear value 0. If that message is lost, later rounds must mute first, because setting 0 again
	// would be no change to report.
	EXPECT_TRUE (desk.told (
		{ 0xb0, 20, 0 },
		[&] (int round) {
			if (round == 0) {
				click (*lane->mute_button);
			} else {
				mute->set_value (1, Kiln::Controllable::NoGroup);
				// The muted state has to last for a few feedback intervals, or the surface might
				// look only after it is over and see no change.
				pump (3 * Surface::feedback_interval);
				mute->set_value (0, Kiln::Controllable::NoGroup);
			}
		},
		pump));
	EXPECT_EQ (0.0, mute->get_value ());

	/* saved with the session, and there when it opens again */
	ASSERT_EQ (0, ui->save_state_canfail ("", false));
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	ASSERT_TRUE (show_editor ());
	// The lane and the mute control belong to the session that was closed, so both are looked up
	// again, while the editor and the surface are used on.
	lane = ed->rtav_from_route (vox ());
	mute = vox ()->mute_control ();
	ASSERT_TRUE (lane);
	// The device sends the learned message without a new learning, so a mute here can only come
	// from the binding saved with the session.
	EXPECT_TRUE (desk.send_until (
		{ 0xb0, 20, 127 }, [&] { return mute->get_value () > 0; }, pump));

	/* the prompt tells the binding, and Forget forgets it */
	only_the_main_window ();
	pointer_on (*lane->mute_button, "keydown ctrl click 2 keyup ctrl");
	ASSERT_TRUE (run_until ([&] { return shown_windows ("MIDI Learn").size () == 1; }));
	Gtk::Window* prompt = shown_windows ("MIDI Learn").front ();
	// The label and the button are sought by widget name, as the prompt holds several widgets of
	// such types.
	Gtk::Label* says = find_named<Gtk::Label> (prompt, "MidiLearnBinding");
	ASSERT_TRUE (says);
	EXPECT_NE (std::string::npos, says->get_text ().find ("CC 20 on channel 1 (learned)")) << says->get_text ();
	Gtk::Button* f = find_named<Gtk::Button> (prompt, "MidiLearnForget");
	ASSERT_TRUE (f);
	ASSERT_TRUE (click (*f));
	EXPECT_TRUE (run_until ([&] { return shown_windows ("MIDI Learn").empty (); }));
	// The lane is still muted from the message above, so value 0 would unmute it if the binding
	// were alive. Ten tries spread over feedback intervals make sure that a lost message is not
	// taken for a forgotten binding.
	for (int i = 0; i < 10; ++i) {
		desk.send ({ 0xb0, 20, 0 });
		pump (Surface::feedback_interval);
	}
	EXPECT_GT (mute->get_value (), 0) << "the controller drives nothing now";
	EXPECT_TRUE (gm->bindings ().empty ());
}

/* OSC ticked on the page while another program holds its UDP port: a
 * message names the port and opens the protocol's settings; on a free
 * port no message comes. */
TEST_F (SurfacesTest, OSCTickedOnAPortAnotherProgramHoldsSaysSoAndOffersTheSettings)
{
	show_page ();
	int const osc = row_of (OSCControlProtocol::protocol_name);
	ASSERT_GE (osc, 0);
	ControlProtocolInfo* oi =
		ControlProtocolManager::instance ().protocol_info_by_name (OSCControlProtocol::protocol_name);
	// The protocol's own state is kept aside and put back at the end, so the ports used here do
	// not stay in the configuration.
	std::shared_ptr<XMLNode> const was = oi->state;
	// Without a port given, liblo takes a free one. Holding the server open is what keeps that
	// port occupied for the second round.
	lo_server holder = lo_server_new (nullptr, nullptr);
	ASSERT_TRUE (holder);
	int const held = lo_server_get_port (holder);
	// The first round, on port 0, is the counterpart: it shows that no message comes when the
	// surface can listen. The second asks for the very port that holder has.
	for (int port : { 0, held }) {
		SCOPED_TRACE (port);
		// The state is replaced while the protocol is stopped, since the port is taken from it at
		// the start.
		oi->state.reset (new XMLNode ("Protocol"));
		oi->state->set_property ("port", port);
		click_enable (osc);
		// The protocol runs and stays ticked in both rounds, even when it cannot have its port;
		// the failure shows in the message and in the status.
		ASSERT_TRUE (run_until ([&] { return oi->protocol && ticked (osc); }));
		OSCControlProtocol* o = dynamic_cast<OSCControlProtocol*> (oi->protocol);
		ASSERT_TRUE (o);
		if (port == 0) {
			ASSERT_TRUE (run_until ([&] { return !o->url ().empty (); }));
			// That something does not appear can only be seen by giving it time, so the loop runs
			// on for a while before the check.
			pump (100);
			EXPECT_FALSE (page->listen_message ()) << "it listens";
			click_enable (osc);
			ASSERT_TRUE (run_until ([&] { return !oi->protocol; }));
			continue;
		}
		// Existing is not enough: the button in the message is clicked with the pointer, so its
		// window must be viewable.
		ASSERT_TRUE (run_until ([&] {
			return page->listen_message () && page->listen_message ()->get_window () &&
			       page->listen_message ()->get_window ()->is_viewable ();
		})) << "said where the user looks";
		Gtk::MessageDialog* m = page->listen_message ();
		EXPECT_EQ ("Control Surfaces", m->get_title ());
		EXPECT_NE (std::string::npos,
			   m->property_text ().get_value ().find ("UDP port " + std::to_string (held)))
			<< m->property_text ().get_value ();
		Gtk::Button* settings = nullptr;
		// The button is found by its label among those of the dialog; settings stays nullptr if
		// there is none.
		for (Gtk::Widget* w : m->get_action_area ()->get_children ()) {
			Gtk::Button* b = dynamic_cast<Gtk::Button*> (w);
			if (b && b->get_label () == "Show Protocol Settings") {
				settings = b;
			}
		}
		ASSERT_TRUE (settings);
		ASSERT_TRUE (click (*settings));
		ASSERT_TRUE (run_until ([&] { return !shown_windows ("Control Protocol Settings").empty (); }));
		EXPECT_TRUE (run_until ([&] { return !page->listen_message (); })) << "the message went";
		OSCGUI* og = find_below<OSCGUI> (shown_windows ("Control Protocol Settings").front ());
		ASSERT_TRUE (og);
		// The window tells of the failure at the start of its text, and the port below is still
		// the wanted one, not a substitute.
		EXPECT_EQ (0u, og->status ().get_text ().find ("Not listening")) << og->status ().get_text ();
		EXPECT_EQ (held, og->port_spin ().get_value_as_int ());
		click_enable (osc);
		ASSERT_TRUE (run_until ([&] { return !oi->protocol; }));
	}
	oi->state = was;
	lo_server_free (holder);
}

TEST_F (SurfacesTest, AnOSCClientMovesAFaderAndRollsTheTransport)
{
	ControlProtocolInfo* oi =
		ControlProtocolManager::instance ().protocol_info_by_name (OSCControlProtocol::protocol_name);
	ASSERT_EQ (0, ControlProtocolManager::instance ().activate (*oi));
	OSCControlProtocol* osc = dynamic_cast<OSCControlProtocol*> (oi->protocol);
	std::string why;
	// As on the page, port 0 asks for a free one; the number is known only afterwards, from the
	// URL.
	ASSERT_TRUE (osc->set_port (0, why)) << why;
	std::string const url = osc->url ();
	std::string const port = url.substr (url.rfind (':') + 1, url.size () - url.rfind (':') - 2);
	lo_address to = lo_address_new ("127.0.0.1", port.c_str ());
	lo_server me = lo_server_new (nullptr, nullptr);
	// The start value -1 cannot be mistaken for the answer 0 awaited below.
	std::atomic<float> told { -1 };
	lo_server_add_method (
		me, "/strip/fader", "if",
		[] (char const*, char const*, lo_arg** argv, int, lo_message, void* t) {
			float f; /* copied out: the argument may lie misaligned for the union */
			std::memcpy (&f, static_cast<void const*> (argv[1]), sizeof f);
			static_cast<std::atomic<float>*> (t)->store (f);
			return 0;
		},
		&told);

	// The message goes out from the server me, so its address is the sender's and answers can come
	// back to it. The arguments are the strip, 1, and the new fader position.
	lo_send_from (to, me, LO_TT_IMMEDIATE, "/strip/fader", "if", 1, 0.0f);
	EXPECT_TRUE (run_until ([&] { return vox ()->gain_control ()->get_value () == 0.0; }));
	// With the strip alone the message asks for the fader's position instead of setting it.
	lo_send_from (to, me, LO_TT_IMMEDIATE, "/strip/fader", "i", 1);
	EXPECT_TRUE (run_until ([&] {
		// The client's server has no thread of its own: the handler runs inside this call, which
		// therefore has to be repeated until the answer is in.
		lo_server_recv_noblock (me, 0);
		return told.load () == 0.0f;
	}));

	/* the transport goes through the program's own actions */
	lo_send_from (to, me, LO_TT_IMMEDIATE, "/transport_play", "");
	EXPECT_TRUE (run_until ([&] { return ui->session ()->transport ().transport_rolling (); }));
	lo_send_from (to, me, LO_TT_IMMEDIATE, "/transport_stop", "");
	EXPECT_TRUE (run_until ([&] { return ui->session ()->transport ().transport_stopped (); }));
	lo_server_free (me);
	lo_address_free (to);
}

TEST_F (SurfacesTest, TheShuttleLearnsAControllerThatSetsTheTransportSpeed)
{
	JackMidiDevice desk ("desk");
	GenericMidiControlProtocol* gm = nullptr;
	ASSERT_NO_FATAL_FAILURE (start_midi_surface (desk, gm));
	only_the_main_window ();
	ShuttleControl* shuttle = ui->shuttle_ptr ();
	ASSERT_TRUE (shuttle);
	// The shuttle takes the click through the pointer, so it must be on screen first.
	ASSERT_TRUE (run_until ([&] { return shuttle->get_mapped (); }));
	pointer_on (*shuttle, "keydown ctrl click 2 keyup ctrl");
	ASSERT_TRUE (run_until ([&] { return shown_windows ("MIDI Learn").size () == 1; }));
	// Whichever controller comes first is learned; here it is number 70 on channel 1, with the
	// middle value 64.
	EXPECT_TRUE (desk.send_until (
		{ 0xb0, 70, 64 }, [&] { return shown_windows ("MIDI Learn").empty (); }, pump));
	/* the knob turned full up: full speed forward; full down stops */
	EXPECT_TRUE (desk.send_until (
		{ 0xb0, 70, 127 }, [&] { return ui->session ()->transport ().transport_speed () > 0; }, pump));
	// This also leaves the transport stopped for whatever test comes next.
	EXPECT_TRUE (desk.send_until (
		{ 0xb0, 70, 0 }, [&] { return ui->session ()->transport ().transport_stopped (); }, pump));
}
