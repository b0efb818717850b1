/* The route view base in a running program with a session: the buttons a
 * view shows for each kind of route, its colour and GUI state, and what
 * presses with each modifier role do to the engine, with the buttons
 * following changes made elsewhere. */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include "controls/sorrel_button.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_track.h"
#include "sorrel/import_status.h"
#include "sorrel/midi_track.h"
#include "sorrel/monitor_control.h"
#include "sorrel/mute_control.h"
#include "sorrel/phase_control.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/solo_control.h"
#include "sorrel/solo_isolate_control.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/gui_object_state.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "lanes/axis_view.h"
#include "lanes/route_pin_window_proxy.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "lanes/stripable_color_dialog.h"
#include "lanes/time_axis_view.h"
#include "lanes/track_view_list.h"
#include "processors/plugin_pin_dialog.h"
#include "routing/io_selector.h"
#include "tests/app_fixture.h"
#include "tests/midi_probe.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using namespace SorrelWidgets;
using Guikit::Keyboard;

namespace {

/* the least concrete view: the buttons in a row */
class ButtonRow : public RouteUI
{
public:
	// SessionHandlePtr is initialised here although it is not a direct base, which C++ permits
	// only for a virtual base: the most derived class constructs it, and the session that RouteUI
	// might pass to it is ignored.
	explicit ButtonRow (SORREL::Session* s)
		: SessionHandlePtr (s)
		, RouteUI (s)
	{
		// The tests own their views through unique_ptr, and the pin window test removes a route
		// while two views of it are still alive. A view that deleted itself then would be deleted
		// a second time by its unique_ptr.
		_self_delete = false;
		// The order of this list is the order in the row from left to right. The buttons already
		// exist when this runs, made by the RouteUI base.
		for (SorrelButton* b :
		     { mute_button, solo_button, rec_enable_button, monitor_input_button, monitor_disk_button }) {
			box.pack_start (*b, false, false);
		}
		/* the subclass shows the monitoring buttons */
		monitor_input_button->show ();
		monitor_disk_button->show ();
		box.pack_start (_invert_buttons_box, false, false);
		box.set_spacing (2);
		win.add (box);
		win.set_default_size (300, 40);
		// Plain show() calls, because show_all() would also turn on the packed solo and record
		// buttons, and whether those are visible for a given route is what the first test checks.
		box.show ();
		win.show ();
	}
	void set_button_names () override
	{
		// The count lets a test notice a relabelling that leaves the text as it was: a change of
		// the listen position calls this again, but the solo label depends on the listen control
		// option alone.
		++names_set;
		mute_button->set_text ("M");
		solo_button->set_text (SORREL::Config->get_solo_control_is_listen_control () ? "L" : "S");
	}
	// The row shows no name or other property of the route, so there is nothing to follow here.
	void route_property_changed (Kiln::PropertyChange const&) override {}
	/* the isolate and safe indicators, as the mixer strip makes them */
	void add_indicators ()
	{
		// These pointers are members of the RouteUI base and stay unset in a plain ButtonRow. With
		// both indicators made, a context click on solo no longer opens the solo menu, so a test
		// that needs the menu on this view must open it before calling add_indicators().
		solo_isolated_led = new SorrelButton ("iso");
		solo_safe_led = new SorrelButton ("lock");
		for (SorrelButton* b : { solo_isolated_led, solo_safe_led }) {
			box.pack_start (*b, false, false);
			b->show ();
			// The vector owns the indicators; the base's pointers merely refer to them.
			leds.emplace_back (b);
		}
		// The false argument connects ahead of the button's default handler, so the route view
		// sees the release first and can stop it by returning true.
		solo_isolated_led->signal_button_release_event ().connect (
			sigc::mem_fun (*this, &RouteUI::solo_isolate_button_release), false);
		solo_safe_led->signal_button_release_event ().connect (
			sigc::mem_fun (*this, &RouteUI::solo_safe_button_release), false);
		// Brings the new indicators to the route's present state. Their release handlers ignore an
		// indicator that disagrees with the route, so on a route that is already isolated an
		// indicator left dark would not answer its first click.
		update_solo_display ();
	}
	/* the isolate and safe indicators, as the mixer strip makes them */

	Gtk::Window win;
	// Members are destroyed in reverse order of declaration, so the indicators go first, then the
	// box that holds them, then the window that holds the box.
	Gtk::HBox box;
	std::vector<std::unique_ptr<SorrelButton>> leds;
	int names_set = 0;
};

// Short names for the modifier roles, combined with a bitwise or in the case tables: P | T means
// Primary and Tertiary held together. The real pointer test holds ctrl for Primary and shift for
// Tertiary.
uint32_t const P = Keyboard::PrimaryModifier;
uint32_t const S = Keyboard::SecondaryModifier;
uint32_t const T = Keyboard::TertiaryModifier;

// Fixture for tests that share one running program and one session. Tests change the engine
// through a route's controls or the view through synthetic events, let the event loop run, and
// then compare the two sides. Helpers that send events run pending work themselves; after a direct
// set_value() a test has to wait before it looks at a button.
class RouteUITest : public AppFixture
{
protected:
	SORREL::Session* s = nullptr;

	// Runs once for the whole suite, so whatever a test leaves behind in the program or the
	// session is seen by the tests after it.
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-routeui-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		s = ui->session ();
		// A fatal failure in SetUp makes gtest skip the test body, so the tests can use s without
		// checking it again.
		ASSERT_TRUE (s);
	}

	void TearDown () override
	{
		/* each test starts from a session of the master bus alone */
		SORREL::RouteList const rl = *s->routes ().get_routes ();
		// The list iterated here is a copy. Removing routes changes the session's own list, which
		// must not happen under a running iteration. Routes are all that this loop clears:
		// options, route groups and VCAs are left to the test that touched them.
		for (auto const& r : rl) {
			if (!r->is_master ()) {
				s->routes ().remove_route (r);
			}
		}
		// Lets the interface deal with the removals now, so that the next test does not start with
		// them still queued.
		run_pending ();
	}

	// The track has one input and two outputs. The freeze test needs a track that keeps its
	// channel count, and therefore makes its own with two of each instead of calling this.
	boost::shared_ptr<SORREL::Route> new_track (std::string const& name)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		// EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
		// function that returns one.
		EXPECT_EQ (1u, tl.size ());
		return tl.front ();
	}

	boost::shared_ptr<SORREL::Route> new_bus (std::string const& name)
	{
		SORREL::RouteList rl = s->routes ().new_audio_route (2, 2, nullptr, 1, name);
		EXPECT_EQ (1u, rl.size ());
		return rl.front ();
	}

	/* a view of the route, shown in the test's window */
	std::unique_ptr<ButtonRow> view_of (boost::shared_ptr<SORREL::Route> r)
	{
		// A view is built without a route and then bound to one, the same set_route() that tests
		// call later to move a view to another route. Pending work runs before the return, so the
		// caller sees the buttons settled. Several views may be made for one route.
		std::unique_ptr<ButtonRow> v (new ButtonRow (s));
		v->set_route (r);
		run_pending ();
		return v;
	}

	/* a route of its own, outside the session, with that many channels */
	boost::shared_ptr<SORREL::Route> wide_route (uint32_t channels)
	{
		// Constructed directly and not added to the session's routes, so TearDown does not meet
		// it; it lives as long as a view or a test holds the pointer. The counter gives each one a
		// different name, starting with "Wide 1".
		boost::shared_ptr<SORREL::Route> r (new SORREL::Route (*s, "Wide " + std::to_string (++wide),
								       SORREL::PresentationInfo::AudioBus, channels));
		r->init ();
		return r;
	}
	static inline int wide = 0;

	// Sends one synthetic button event straight to the widget, which makes the modifiers and the
	// event type exact and needs no pointer on the screen. The window field stays null while the
	// button has none, and fields not set here are zero from the initialiser.
	static void button_event (SorrelButton& b, GdkEventType type, guint button, uint32_t state)
	{
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = b.get_window () ? b.get_window ()->gobj () : 0;
		ev.button = button;
		ev.state = state;
		ev.x = ev.y = 2;
		ev.time = GDK_CURRENT_TIME;
		b.event ((GdkEvent*) &ev);
		// Handlers may queue updates, so these run before control returns and the caller can check
		// button states at once.
		run_pending ();
	}
	// Separate from release() so that a test can look at the engine while the button is held, and
	// can use different modifiers for the two events.
	static void press (SorrelButton& b, guint button, uint32_t state)
	{
		button_event (b, GDK_BUTTON_PRESS, button, state);
	}
	static void release (SorrelButton& b, guint button, uint32_t state)
	{
		// The state of a real release still contains the button being let go, because it describes
		// the moment before the event. For button 2 the shift gives 0x100 << 1 = 0x200, the mask
		// of button 2.
		button_event (b, GDK_BUTTON_RELEASE, button, state | (GDK_BUTTON1_MASK << (button - 1)));
	}

	// Picks the check items in menu order and skips other children, so the indexes used with
	// item(), labels() and checks() count check items and not menu rows.
	static std::vector<Gtk::CheckMenuItem*> check_items (Gtk::Menu& m)
	{
		std::vector<Gtk::CheckMenuItem*> r;
		for (Gtk::Widget* w : m.get_children ()) {
			if (Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (w)) {
				r.push_back (c);
			}
		}
		return r;
	}
	// at() throws for a missing index, so a menu shorter than expected fails the test instead of
	// reading past the end.
	static Gtk::CheckMenuItem* item (Gtk::Menu& m, size_t n) { return check_items (m).at (n); }
	static std::vector<std::string> labels (Gtk::Menu& m)
	{
		std::vector<std::string> r;
		for (Gtk::CheckMenuItem* c : check_items (m)) {
			// The cast relies on the item having been made with a text label, whose child is then
			// a Gtk::Label.
			r.push_back (static_cast<Gtk::Label*> (c->get_child ())->get_text ());
		}
		return r;
	}
	static std::vector<bool> checks (Gtk::Menu& m)
	{
		std::vector<bool> r;
		for (Gtk::CheckMenuItem* c : check_items (m)) {
			r.push_back (c->get_active ());
		}
		return r;
	}

	/* a press and a release of the mouse button with the modifiers held */
	static void click (SorrelButton& b, guint button, uint32_t state, GdkEventType type = GDK_BUTTON_PRESS)
	{
		// One event structure serves for both halves of the click, so the release differs from the
		// press in type and state alone.
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = b.get_window () ? b.get_window ()->gobj () : 0;
		ev.button = button;
		ev.state = state;
		ev.x = ev.y = 2;
		ev.time = GDK_CURRENT_TIME;
		b.event ((GdkEvent*) &ev);
		// A double-click event is sent by itself, without a release. A test that wants a whole
		// double click makes two ordinary clicks first and then sends this type.
		if (type == GDK_BUTTON_PRESS) {
			ev.type = GDK_BUTTON_RELEASE;
			ev.state = state | (GDK_BUTTON1_MASK << (button - 1));
			b.event ((GdkEvent*) &ev);
		}
		run_pending ();
	}

	// Reads the engine's control and not the button, so the tests can tell a change of the route
	// from a change of its display.
	static bool armed (boost::shared_ptr<SORREL::Route> r) { return r->rec_enable_control ()->get_value () != 0; }
};

// The dispositions are copied to int so that they can stand in one table column with
// Changes::none, which is an int and not an enumerator.
int const InverseGroup = Kiln::Controllable::InverseGroup;
int const NoGroup = Kiln::Controllable::NoGroup;
int const UseGroup = Kiln::Controllable::UseGroup;

/* the disposition of each control's last change, as the engine was asked */
struct Changes {
	// Marks a control that has not changed since the last clear(). It has to differ from the
	// dispositions, or an untouched control would look like a changed one.
	static constexpr int none = -1;
	explicit Changes (std::vector<boost::shared_ptr<SORREL::AutomationControl>> const& cs)
		: last (cs.size (), none)
	{
		for (size_t i = 0; i < cs.size (); ++i) {
			// The handler runs in the thread that makes the change, so the entry is written by the
			// time set_value() or a click returns. It captures this, so a Changes object must stay
			// where it was built. A later change overwrites an earlier one: the entry tells how
			// the last one was made, not how many there were.
			cs[i]->Changed.connect_same_thread (
				conns,
				[this, i] (bool, Kiln::Controllable::GroupControlDisposition g) { last[i] = g; });
		}
	}
	// Forgets what was recorded and leaves the controls alone. Tests call it after putting the
	// controls into their starting state, because that also counts as a change.
	void clear () { std::fill (last.begin (), last.end (), none); }
	std::vector<int> last;
	// Declared after the vector and so destroyed before it: the connections end while the entries
	// they write to still exist.
	Kiln::ScopedConnectionList conns;
};

} // namespace

TEST_F (RouteUITest, EachKindOfRouteShowsItsButtons)
{
	struct Case {
		const char* what;
		// A function and not a finished route, so that each route is made inside the loop, under
		// the trace that names its case.
		std::function<boost::shared_ptr<SORREL::Route> ()> make;
		bool solo_shown;
		// Stands for four facts at once: the record button is visible, it has a controllable, and
		// the route is a track and an audio track. That works for these three routes; a MIDI track
		// would need a column of its own.
		bool rec_shown;
	};
	Case const cases[] = {
		{ "track", [this] { return new_track ("Track"); }, true, true },
		{ "bus", [this] { return new_bus ("Bus"); }, true, false },
		{ "master", [this] { return s->routes ().master_out (); }, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		boost::shared_ptr<SORREL::Route> r = c.make ();
		ASSERT_TRUE (r);
		std::unique_ptr<ButtonRow> v = view_of (r);
		EXPECT_TRUE (v->mute_button->get_visible ());
		EXPECT_EQ (c.solo_shown, v->solo_button->get_visible ());
		EXPECT_EQ (c.rec_shown, v->rec_enable_button->get_visible ());
		EXPECT_EQ (c.rec_shown, (bool) v->rec_enable_button->get_controllable ());
		EXPECT_EQ (c.rec_shown, v->is_track ());
		EXPECT_EQ (c.rec_shown, v->is_audio_track ());
		EXPECT_FALSE (v->is_midi_track ());
		EXPECT_EQ ("route " + r->id ().to_s (), v->route_state_id ());
	}
	// The prefix is a static member, so it is read after the loop has built views.
	EXPECT_EQ ("martenzeta:", RouteUI::program_port_prefix) << "set by the first view";
}

TEST_F (RouteUITest, ARouteKeepsItsColourOrTakesTheOldGuiStateOrANewOne)
{
	GUIObjectState& st = AxisView::gui_object_state ();

	boost::shared_ptr<SORREL::Route> own = new_track ("Own");
	// The last byte is deliberately not ff. A colour that took a detour through the GUI state
	// would come back fully opaque, so the exact match below shows that the route's colour was not
	// touched.
	own->presentation_info ().set_color (0x11223344);
	std::string const own_id = "route " + own->id ().to_s ();
	// The property is stored before the view exists, because the view consults the GUI state when
	// it is bound to the route.
	st.set_property (own_id, "color", std::string ("65535:0:0"));
	std::unique_ptr<ButtonRow> a = view_of (own);
	EXPECT_EQ (0x11223344u, own->presentation_info ().color ()) << "its own colour wins";

	boost::shared_ptr<SORREL::Route> legacy = new_track ("Legacy");
	legacy->presentation_info ().set_color (0);
	// The old form holds 16 bits per channel and no opacity. 65535 becomes ff, 32768 (0x8000)
	// becomes 80 and 0 stays 00; with full opacity added that gives 0xff8000ff.
	st.set_property ("route " + legacy->id ().to_s (), "color", std::string ("65535:32768:0"));
	std::unique_ptr<ButtonRow> b = view_of (legacy);
	EXPECT_EQ (0xff8000ffu, legacy->presentation_info ().color ()) << "from the GUI state, fully opaque";
	EXPECT_FALSE (b->set_color_from_route ());

	boost::shared_ptr<SORREL::Route> none = new_track ("None");
	// Zero counts as having no colour. With no entry in the GUI state either, the view has to pick
	// one, and color_set() turns true.
	none->presentation_info ().set_color (0);
	std::unique_ptr<ButtonRow> c = view_of (none);
	EXPECT_TRUE (none->presentation_info ().color_set ()) << "a new colour";

	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Group");
	s->groups ().add_route_group (g);
	g->set_rgba (0x00ff00ff);
	g->add (none);
	Gdk::Color gc = c->route_color ();
	EXPECT_NE (0, gc.get_green ()) << "the group's colour when it shares colour";
	EXPECT_EQ (0, gc.get_red ());
	// With sharing off, the view goes back to the route's own colour, although the route is still
	// a member of the group.
	g->set_color_shared (false);
	EXPECT_TRUE (SORREL_UI_UTILS::gdk_color_from_rgba (none->presentation_info ().color ()) == c->route_color ());
	g->remove (none);
	s->groups ().remove_route_group (g);

	/* a view that goes takes its GUI state with it */
	ASSERT_TRUE (GUIObjectState::get_node (st.get_state (), own_id));
	// The route itself stays in the session; the end of the view is enough to drop the entry. The
	// state is fetched again afterwards, since a tree fetched earlier would still contain it.
	a.reset ();
	XMLNode* after = st.get_state ();
	EXPECT_FALSE (GUIObjectState::get_node (after, own_id));
	delete after;
}

TEST_F (RouteUITest, RecordPressesByModifierArmTheTracks)
{
	boost::shared_ptr<SORREL::Route> t1 = new_track ("One");
	boost::shared_ptr<SORREL::Route> t2 = new_track ("Two");
	boost::shared_ptr<SORREL::Route> bus = new_bus ("Bus");
	std::unique_ptr<ButtonRow> v = view_of (t1);
	// Entry 0 follows the first track and entry 1 the second, matching the columns one and two of
	// the table.
	Changes changes ({ t1->rec_enable_control (), t2->rec_enable_control () });

	int const none = Changes::none;
	struct Case {
		const char* what;
		guint button;
		uint32_t state;
		int one, two; /* the disposition each was changed with */
	};
	/* each from all disarmed */
	Case const cases[] = {
		{ "plain click: as the group says", 1, 0, UseGroup, none },
		{ "Tertiary: against the group", 1, T, InverseGroup, none },
		{ "Primary+Tertiary: every track", 1, P | T, NoGroup, NoGroup },
		{ "middle click: no momentary arming", 2, 0, none, none },
		{ "Tertiary with another button", 3, T, none, none },
		{ "Primary: as the group says", 1, P, UseGroup, none },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (auto const& r : { t1, t2 }) {
			// NoGroup keeps the reset to this one control. It must come before clear(), or the
			// reset itself would be recorded as the change that the click made.
			r->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
		}
		changes.clear ();
		click (*v->rec_enable_button, c.button, c.state);
		// Starting from disarmed, a recorded change means that the track is now armed, so the
		// disposition column also gives the expected value. For Primary+Tertiary both columns hold
		// NoGroup and both tracks end armed; for the middle click both hold none and neither does.
		EXPECT_EQ (c.one != none, armed (t1));
		EXPECT_EQ (c.two != none, armed (t2));
		EXPECT_EQ (c.one, changes.last[0]);
		EXPECT_EQ (c.two, changes.last[1]);
	}

	/* a double click: two presses toggle, the double-click event does nothing */
	t1->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	// Traced through: the first click arms, the second disarms, and the double-click event leaves
	// it disarmed. Had that event toggled as well, the track would end armed.
	click (*v->rec_enable_button, 1, 0);
	click (*v->rec_enable_button, 1, 0);
	click (*v->rec_enable_button, 1, 0, GDK_2BUTTON_PRESS);
	EXPECT_FALSE (armed (t1));

	/* Primary+Tertiary on an armed track disarms every track */
	for (auto const& r : { t1, t2 }) {
		r->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	}
	click (*v->rec_enable_button, 1, P | T);
	EXPECT_FALSE (armed (t1) || armed (t2));

	/* a bus view's record button does nothing */
	std::unique_ptr<ButtonRow> bv = view_of (bus);
	// Both tracks were disarmed just before, so a bus button that acted on the whole session would
	// show up here as armed tracks.
	click (*bv->rec_enable_button, 1, P | T);
	EXPECT_FALSE (armed (t1) || armed (t2));
}

TEST_F (RouteUITest, TheRecordButtonShowsArmingBlinkingAndTheRoll)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Armed");
	UIConfiguration& cfg = UIConfiguration::instance ();
	// Blinking is turned off first, because an armed button is shown differently with it: steady
	// ImplicitActive without blinking, alternating Off and ExplicitActive with it.
	cfg.set_blink_rec_arm (false);
	std::unique_ptr<ButtonRow> v = view_of (t);
	SorrelButton& rec = *v->rec_enable_button;
	EXPECT_EQ (Off, rec.active_state ());

	t->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == ImplicitActive; }))
		<< "armed, not recording, no blinking: steady implicit";

	cfg.set_blink_rec_arm (true);
	// The blink step is called by hand with a chosen phase, so the check does not depend on when a
	// timer fires.
	v->blink_rec_display (false);
	EXPECT_EQ (Off, rec.active_state ()) << "the dark blink phase";
	v->blink_rec_display (true);
	EXPECT_EQ (ExplicitActive, rec.active_state ()) << "the lit blink phase";
	cfg.set_blink_rec_arm (false);
	run_pending ();
	EXPECT_EQ (ImplicitActive, rec.active_state ()) << "blinking off: steady again";

	/* while the session records, armed buttons stay lit whatever the blink phase */
	cfg.set_blink_rec_arm (true);
	// Active recording needs record enabled and the transport rolling. Both are requests that take
	// effect later, which is why the test waits for the session to report it.
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return s->record ().actively_recording (); }));
	v->blink_rec_display (false);
	EXPECT_EQ (ExplicitActive, rec.active_state ());
	s->transport ().request_transport_speed (0.0);
	// The transport is stopped before recording is disabled, and the test waits for each step, so
	// that what follows starts from a session at rest.
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	s->record ().disable_record (false, true);
	ASSERT_TRUE (run_until ([&] { return s->record ().record_status () == SORREL::SessionRecord::Disabled; }));
	cfg.set_blink_rec_arm (false);
	run_pending ();

	/* a change made elsewhere reaches the button */
	t->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == Off; }));

	/* a second route bound to the view: the first one's changes no longer reach it */
	boost::shared_ptr<SORREL::Route> other = new_track ("Other");
	v->set_route (other);
	t->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	// Here nothing is supposed to happen, so there is no condition to wait for. The test empties
	// the queue and then checks that the button has not moved.
	run_pending ();
	EXPECT_EQ (Off, rec.active_state ());
	other->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == ImplicitActive; }));

	/* disarming while rolling, when the configuration forbids it */
	SORREL::Config->set_disable_disarm_during_roll (true);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); }));
	ASSERT_TRUE (run_until ([&] { return !rec.is_sensitive (); })) << "armed while rolling";
	// The option greys out the button but does not stop a direct change in the engine. Disarming
	// that way brings the button back while the transport still rolls.
	other->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.is_sensitive (); })) << "a disarmed one stays sensitive";
	s->transport ().request_transport_speed (0.0);
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	// The option belongs to the whole program and would otherwise change what record buttons do in
	// later tests.
	SORREL::Config->set_disable_disarm_during_roll (false);
}

TEST_F (RouteUITest, TheColourChooserAppliesOrRestoresTheColour)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Tint");
	t->presentation_info ().set_color (0x204060ff);
	std::unique_ptr<ButtonRow> v = view_of (t);
	std::unique_ptr<ButtonRow> w = view_of (t);
	// Finds the choosers as a user would, by visible windows with the route's name in the title. A
	// dialog that still exists but is hidden does not count, so an empty result means closed on
	// screen and not necessarily destroyed.
	auto choosers = [] () {
		std::vector<Gtk::ColorSelectionDialog*> r;
		for (Gtk::Window* win : Gtk::Window::list_toplevels ()) {
			Gtk::ColorSelectionDialog* d = dynamic_cast<Gtk::ColorSelectionDialog*> (win);
			if (d && d->get_visible () && d->get_title () == "Color Selection: Tint") {
				r.push_back (d);
			}
		}
		return r;
	};

	v->choose_color ();
	w->choose_color ();
	run_pending ();
	ASSERT_EQ (1u, choosers ().size ()) << "one chooser per route; asking again raises it";
	Gtk::ColorSelectionDialog* d = choosers ().front ();
	EXPECT_TRUE (SORREL_UI_UTILS::gdk_color_from_rgba (0x204060ff) == d->get_colorsel ()->get_current_color ())
		<< "preselected: the route's colour";

	// Changes the colour in the chooser without answering it, which is what picking a colour
	// before pressing OK amounts to.
	d->get_colorsel ()->set_current_color (SORREL_UI_UTILS::gdk_color_from_rgba (0xc08000ff));
	run_pending ();
	// The expected value makes the same trip to Gdk::Color and back as the chosen one, so rounding
	// in the conversion cannot fail the comparison.
	EXPECT_EQ (SORREL_UI_UTILS::gdk_color_to_rgba (SORREL_UI_UTILS::gdk_color_from_rgba (0xc08000ff)),
		   t->presentation_info ().color ())
		<< "the route shows the colour while it is chosen";
	d->response (Gtk::RESPONSE_CANCEL);
	run_pending ();
	EXPECT_EQ (0x204060ffu, t->presentation_info ().color ()) << "cancelled: the colour it had";
	EXPECT_TRUE (choosers ().empty ());

	w->choose_color ();
	run_pending ();
	ASSERT_EQ (1u, choosers ().size ());
	// Looked up again, since the second request need not be answered by the same dialog object.
	d = choosers ().front ();
	d->get_colorsel ()->set_current_color (SORREL_UI_UTILS::gdk_color_from_rgba (0xc08000ff));
	d->response (Gtk::RESPONSE_OK);
	run_pending ();
	EXPECT_EQ (SORREL_UI_UTILS::gdk_color_to_rgba (SORREL_UI_UTILS::gdk_color_from_rgba (0xc08000ff)),
		   t->presentation_info ().color ());
	EXPECT_TRUE (choosers ().empty ());
}

TEST_F (RouteUITest, APressOnAMidiTrackInStepEntryEndsItAndDoesNotArm)
{
	std::list<boost::shared_ptr<SORREL::MidiTrack>> ml = s->routes ().new_midi_track (1, "Steps");
	ASSERT_EQ (1u, ml.size ());
	boost::shared_ptr<SORREL::MidiTrack> mt = ml.front ();
	std::unique_ptr<ButtonRow> v = view_of (mt);
	EXPECT_TRUE (v->is_midi_track ());
	SorrelButton& rec = *v->rec_enable_button;

	mt->set_step_editing (true);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == ExplicitActive; })) << "step entry lights it";
	click (rec, 3, 0);
	ASSERT_TRUE (v->record_menu ()) << "a context click still opens the menu";
	// An open menu holds the pointer and keyboard grab, so it is closed before more events are
	// sent. Its items can still be read and toggled afterwards.
	v->record_menu ()->popdown ();
	EXPECT_EQ ((std::vector<std::string> { "Rec-Safe", "Step Entry" }), labels (*v->record_menu ()));
	EXPECT_EQ ((std::vector<bool> { false, true }), checks (*v->record_menu ()));
	EXPECT_TRUE (mt->step_editing ());

	click (rec, 1, 0);
	EXPECT_FALSE (mt->step_editing ());
	EXPECT_FALSE (armed (mt)) << "the press only ends step entry";
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == Off; }));
	// The menu was built while step entry was on, and its item has to follow when a press on the
	// button ends it.
	EXPECT_FALSE (item (*v->record_menu (), 1)->get_active ());
	click (rec, 1, 0);
	EXPECT_TRUE (armed (mt)) << "the next press arms";

	/* armed: the menu's step entry is greyed out and toggles nothing */
	click (rec, 3, 0);
	v->record_menu ()->popdown ();
	EXPECT_FALSE (item (*v->record_menu (), 1)->is_sensitive ());
	// set_active() works on a greyed-out item as well and triggers its handler. The handler must
	// therefore refuse on its own account; insensitivity would stop a user but not this call.
	item (*v->record_menu (), 1)->set_active (true);
	EXPECT_FALSE (mt->step_editing ());
	mt->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
}

TEST_F (RouteUITest, MutePressesByModifierMuteTheRoutes)
{
	boost::shared_ptr<SORREL::Route> t1 = new_track ("One");
	boost::shared_ptr<SORREL::Route> t2 = new_track ("Two");
	boost::shared_ptr<SORREL::Route> master = s->routes ().master_out ();
	std::unique_ptr<ButtonRow> v = view_of (t1);
	Changes changes ({ t1->mute_control (), t2->mute_control (), master->mute_control () });

	int const none = Changes::none;
	struct Case {
		const char* what;
		uint32_t state;
		int one, two, master;
	};
	/* each a click from all unmuted */
	Case const cases[] = {
		{ "plain: as the group says", 0, UseGroup, none, none },
		{ "Tertiary: against the group", T, InverseGroup, none, none },
		{ "Primary+Tertiary: every route but the master bus", P | T, UseGroup, UseGroup, none },
		{ "Primary: a plain toggle", P, UseGroup, none, none },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (auto const& r : { t1, t2, master }) {
			r->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
		}
		changes.clear ();
		click (*v->mute_button, 1, c.state);
		EXPECT_EQ (c.one, changes.last[0]);
		EXPECT_EQ (c.two, changes.last[1]);
		EXPECT_EQ (c.master, changes.last[2]);
		// Every case starts unmuted, so a recorded change means muted. Primary+Tertiary uses
		// UseGroup here for both tracks, unlike the record button, which arms the tracks with
		// NoGroup.
		EXPECT_EQ (c.one != none, t1->mute_control ()->muted_by_self ());
		EXPECT_EQ (c.two != none, t2->mute_control ()->muted_by_self ());
		EXPECT_FALSE (master->mute_control ()->muted_by_self ());
		EXPECT_EQ (ExplicitActive, v->mute_button->active_state ());
		EXPECT_FALSE (t1->mute_control ()->touching ()) << "the touch ends with the release";
	}
	/* a second Primary+Tertiary click on the now muted route unmutes them all */
	click (*v->mute_button, 1, P | T);
	EXPECT_FALSE (t1->mute_control ()->muted_by_self () || t2->mute_control ()->muted_by_self ());
	EXPECT_EQ (Off, v->mute_button->active_state ());

	/* a double click: the double-click event changes nothing */
	click (*v->mute_button, 1, 0);
	// The click before this muted the route; a double-click event that toggled would unmute it
	// again. The plain click that follows puts the route back to unmuted for the momentary checks.
	click (*v->mute_button, 1, 0, GDK_2BUTTON_PRESS);
	EXPECT_TRUE (t1->mute_control ()->muted_by_self ());
	click (*v->mute_button, 1, 0);

	/* middle button: muted while held, back on release */
	press (*v->mute_button, 2, 0);
	EXPECT_TRUE (t1->mute_control ()->muted_by_self ());
	// Cleared between press and release, so that the entry checked next was made by the release
	// and not by the press.
	changes.clear ();
	release (*v->mute_button, 2, 0);
	EXPECT_FALSE (t1->mute_control ()->muted_by_self ());
	EXPECT_EQ (UseGroup, changes.last[0]);
	press (*v->mute_button, 2, 0);
	changes.clear ();
	// The press was made without modifiers, so the InverseGroup found afterwards must come from
	// the modifiers held at the release.
	release (*v->mute_button, 2, T);
	EXPECT_FALSE (t1->mute_control ()->muted_by_self ());
	EXPECT_EQ (InverseGroup, changes.last[0]) << "released with Tertiary: against the group";

	/* muted elsewhere: the button follows */
	t1->mute_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return v->mute_button->active_state () == ExplicitActive; }));
	t1->mute_control ()->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return v->mute_button->active_state () == Off; }));
}

TEST_F (RouteUITest, TheMuteMenuChoosesTheMutePoints)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Points");
	std::unique_ptr<ButtonRow> v = view_of (t);
	std::unique_ptr<ButtonRow> other = view_of (t);
	boost::shared_ptr<SORREL::MuteControl> mc = t->mute_control ();
	mc->set_mute_points (SORREL::MuteMaster::AllPoints);

	click (*v->mute_button, 3, 0);
	// The menu does not exist until a context click has built it, so it is fetched after the
	// click.
	Gtk::Menu* m = v->mute_menu ();
	ASSERT_TRUE (m);
	m->popdown ();
	EXPECT_EQ ((std::vector<std::string> { "Pre Fader Sends", "Post Fader Sends", "Control Outs", "Main Outs" }),
		   labels (*m));
	// Setting the check marks while the menu is being built triggers the same handlers as a user's
	// toggle. Those must not write to the control, or opening the menu could alter the mute
	// points.
	EXPECT_EQ (SORREL::MuteMaster::AllPoints, mc->mute_points ()) << "building the menu changes nothing";
	EXPECT_EQ ((std::vector<bool> { true, true, true, true }), checks (*m));

	Gtk::CheckMenuItem* main_outs = item (*m, 3);
	// Each item stands for one bit of the mute points. Clearing the last one leaves PreFader,
	// PostFader and Listen set, and setting it again completes AllPoints.
	main_outs->set_active (false);
	EXPECT_EQ (SORREL::MuteMaster::PreFader | SORREL::MuteMaster::PostFader | SORREL::MuteMaster::Listen,
		   (int) mc->mute_points ());
	main_outs->set_active (true);
	EXPECT_EQ (SORREL::MuteMaster::AllPoints, mc->mute_points ());

	/* changed elsewhere: the open menu's items follow */
	mc->set_mute_points (SORREL::MuteMaster::Main);
	ASSERT_TRUE (run_until ([&] { return checks (*m) == std::vector<bool> ({ false, false, false, true }); }));
	// Going from all points to Main clears three items one after the other. If each of those
	// toggles were written back, the control would pass through or end in some other mask.
	EXPECT_EQ (SORREL::MuteMaster::Main, mc->mute_points ()) << "following the change changes nothing back";

	/* a new route: the menu is built again for it */
	v->set_route (new_track ("Next"));
	// The old menu's items act on the previous route's mute points, so the view drops the menu on
	// rebinding and the next context click builds a fresh one.
	EXPECT_FALSE (v->mute_menu ());
}

TEST_F (RouteUITest, TheMuteButtonShowsMutingByOthersSoloing)
{
	boost::shared_ptr<SORREL::Route> quiet = new_track ("Quiet");
	boost::shared_ptr<SORREL::Route> loud = new_track ("Loud");
	std::unique_ptr<ButtonRow> v = view_of (quiet);
	std::unique_ptr<ButtonRow> m = view_of (s->routes ().master_out ());
	// Muting caused by another route's solo is displayed only with this option on; with it off,
	// mute_active_state() gives Off for the same route, as checked near the end.
	SORREL::Config->set_show_solo_mutes (true);

	loud->solo_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return v->mute_button->active_state () == ImplicitActive; }))
		<< "muted by the other's solo";
	EXPECT_EQ (Off, RouteUI::mute_active_state (s, loud));

	// As a listen control, solo no longer silences the other routes, so the quiet track stops
	// counting as muted although the other one's control is still on.
	SORREL::Config->set_solo_control_is_listen_control (true);
	ASSERT_TRUE (run_until ([&] { return RouteUI::mute_active_state (s, quiet) == Off; }));
	EXPECT_EQ ("L", v->solo_button->get_text ()) << "the listen option relabels the solo button";
	SORREL::Config->set_solo_control_is_listen_control (false);
	run_pending ();
	EXPECT_EQ ("S", v->solo_button->get_text ());

	int const names = v->names_set;
	// Moves to the other of the two positions whatever the present one is, so the option really
	// changes: AfterFaderListen becomes PreFaderListen, and anything else becomes
	// AfterFaderListen.
	SORREL::Config->set_listen_position (SORREL::Config->get_listen_position () == SORREL::AfterFaderListen
						     ? SORREL::PreFaderListen
						     : SORREL::AfterFaderListen);
	run_pending ();
	EXPECT_LT (names, v->names_set) << "the listen position relabels the buttons";

	/* the monitor bus never shows its mute */
	boost::shared_ptr<SORREL::Route> mon (
		new SORREL::Route (*s, "Monitor view", SORREL::PresentationInfo::MonitorOut, 2));
	mon->init ();
	mon->mute_control ()->set_value (1, Kiln::Controllable::NoGroup);
	EXPECT_EQ (Off, RouteUI::mute_active_state (s, mon));

	SORREL::Config->set_show_solo_mutes (false);
	EXPECT_EQ (Off, RouteUI::mute_active_state (s, quiet));
	SORREL::Config->set_show_solo_mutes (true);
	loud->solo_control ()->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return v->mute_button->active_state () == Off; }));
	EXPECT_FALSE (m->solo_button->get_visible ());
}

TEST_F (RouteUITest, SoloPressesByModifierSoloIsolateOrSoloExclusively)
{
	boost::shared_ptr<SORREL::Route> t1 = new_track ("One");
	boost::shared_ptr<SORREL::Route> t2 = new_track ("Two");
	boost::shared_ptr<SORREL::Route> t3 = new_track ("Three");
	boost::shared_ptr<SORREL::Route> mix = new_bus ("Mix");
	// The number makes this bus a mix bus, and exclusive solo treats those differently: they keep
	// their solo when the other routes lose theirs.
	mix->set_mix_bus_number (1);
	std::unique_ptr<ButtonRow> v = view_of (t1);
	// The vectors in this test follow one order: the three tracks, then the mix bus. soloed() and
	// set_solos() must list the routes alike, or the table would compare the wrong ones.
	auto soloed = [&] () {
		std::vector<bool> r;
		for (auto const& x : { t1, t2, t3, mix }) {
			r.push_back (x->solo_control ()->self_soloed ());
		}
		return r;
	};
	auto set_solos = [&] (std::vector<bool> const& on) {
		int i = 0;
		for (auto const& x : { t1, t2, t3, mix }) {
			// NoGroup sets one route at a time, so the starting pattern comes out exactly as
			// written in the table.
			x->solo_control ()->set_value (on[i++] ? 1 : 0, Kiln::Controllable::NoGroup);
		}
		run_pending ();
	};
	using B = std::vector<bool>;
	struct Case {
		const char* what;
		B before;
		guint button;
		uint32_t state;
		B after;
		bool isolated;
	};
	Case const cases[] = {
		{ "plain click solos", B { 0, 0, 0, 0 }, 1, 0, B { 1, 0, 0, 0 }, false },
		{ "plain click unsolos", B { 1, 1, 0, 0 }, 1, 0, B { 0, 1, 0, 0 }, false },
		{ "Tertiary", B { 0, 0, 0, 0 }, 1, T, B { 1, 0, 0, 0 }, false },
		{ "Primary+Tertiary: all", B { 0, 0, 0, 0 }, 1, P | T, B { 1, 1, 1, 1 }, false },
		{ "Primary+Tertiary on a soloed one: none", B { 1, 0, 1, 1 }, 1, P | T, B { 0, 0, 0, 0 }, false },
		{ "Primary+Secondary(+Tertiary): exclusive, the mix bus stays", B { 0, 1, 1, 1 }, 1, P | S | T,
		  B { 1, 0, 0, 1 }, false },
		{ "Primary: isolate, not solo", B { 0, 0, 0, 0 }, 1, P, B { 0, 0, 0, 0 }, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		set_solos (c.before);
		// Isolation is a separate control that set_solos() does not touch, and the Primary case
		// would otherwise find it left over from an earlier case.
		t1->solo_isolate_control ()->set_value (0, Kiln::Controllable::NoGroup);
		click (*v->solo_button, c.button, c.state);
		EXPECT_EQ (c.after, soloed ());
		EXPECT_EQ (c.isolated, t1->solo_isolate_control ()->solo_isolated ());
		EXPECT_EQ (c.after[0] ? ExplicitActive : Off, v->solo_button->active_state ());
	}
	t1->solo_isolate_control ()->set_value (0, Kiln::Controllable::NoGroup);

	/* middle click: soloed while held; with Tertiary held at the press it stays */
	set_solos (B { 0, 0, 0, 0 });
	press (*v->solo_button, 2, 0);
	EXPECT_EQ (B ({ 1, 0, 0, 0 }), soloed ());
	release (*v->solo_button, 2, 0);
	EXPECT_EQ (B ({ 0, 0, 0, 0 }), soloed ());
	// Tertiary counts at the press: it turns the momentary solo into a lasting one, so the
	// release, sent here without modifiers, no longer undoes it.
	press (*v->solo_button, 2, T);
	release (*v->solo_button, 2, 0);
	EXPECT_EQ (B ({ 1, 0, 0, 0 }), soloed ());

	/* a momentary exclusive solo: the release brings the other solos back */
	set_solos (B { 0, 1, 1, 1 });
	press (*v->solo_button, 2, P | S);
	EXPECT_EQ (B ({ 1, 0, 0, 1 }), soloed ());
	// The release carries no modifiers, so the view has to remember from the press which solos to
	// restore: 0,1,1,1 became 1,0,0,1 while held and is 0,1,1,1 again afterwards.
	release (*v->solo_button, 2, 0);
	EXPECT_EQ (B ({ 0, 1, 1, 1 }), soloed ());

	/* as a listen control, exclusive solo only clears the others */
	SORREL::Config->set_solo_control_is_listen_control (true);
	set_solos (B { 0, 1, 1, 0 });
	// With solo as listen, the press clears the two soloed tracks and does not solo this one:
	// 0,1,1,0 becomes 0,0,0,0 and not 1,0,0,0.
	click (*v->solo_button, 1, P | S | T);
	EXPECT_EQ (B ({ 0, 0, 0, 0 }), soloed ());
	SORREL::Config->set_solo_control_is_listen_control (false);

	/* soloed by others (downstream of a soloed track) shows implicit */
	set_solos (B { 0, 0, 0, 0 });
	std::unique_ptr<ButtonRow> mv = view_of (s->routes ().master_out ());
	EXPECT_EQ (Off, RouteUI::solo_active_state (s->routes ().master_out ())) << "the master bus is never soloed";
}

TEST_F (RouteUITest, TheSoloMenuAndIndicatorsShowIsolateAndSafe)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Iso");
	std::unique_ptr<ButtonRow> v = view_of (t);

	click (*v->solo_button, 3, 0);
	Gtk::Menu* m = v->solo_menu ();
	ASSERT_TRUE (m);
	m->popdown ();
	EXPECT_EQ ((std::vector<std::string> { "Solo Isolate", "Solo Safe" }), labels (*m));
	EXPECT_EQ ((std::vector<bool> { false, false }), checks (*m));

	t->solo_isolate_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return checks (*m) == std::vector<bool> ({ true, false }); }));
	EXPECT_TRUE (t->solo_isolate_control ()->solo_isolated ()) << "following the engine changes nothing back";
	// The opposite direction to the check above: a toggle made in the menu does reach the engine,
	// while a mark that merely follows the engine must not be sent back.
	item (*m, 0)->set_active (false);
	EXPECT_FALSE (t->solo_isolate_control ()->solo_isolated ());
	item (*m, 1)->set_active (true);
	EXPECT_TRUE (t->solo_safe_control ()->solo_safe ());
	EXPECT_EQ (ExplicitActive, RouteUI::solo_safe_active_state (t));
	item (*m, 1)->set_active (false);

	/* isolated from upstream shows the same as isolated by itself */
	boost::shared_ptr<SORREL::Route> mix = new_bus ("Fed");
	mix->set_mix_bus_number (1);
	std::unique_ptr<ButtonRow> mv = view_of (mix);
	click (*mv->solo_button, 3, 0);
	ASSERT_TRUE (mv->solo_menu ());
	mv->solo_menu ()->popdown ();
	mv->add_indicators ();
	// Opens the track's send to the mix bus. Without that path the track is not upstream of the
	// bus, and isolating it would not count there.
	t->send_enable_control (0)->set_value (1, Kiln::Controllable::NoGroup);
	t->solo_isolate_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return mix->solo_isolate_control ()->solo_isolated_by_upstream () > 0; }))
		<< "the track feeds the bus";
	ASSERT_TRUE (run_until ([&] { return mv->solo_isolated_led->active_state () == ExplicitActive; }));
	EXPECT_TRUE (item (*mv->solo_menu (), 0)->get_active ());
	EXPECT_EQ (ExplicitActive, RouteUI::solo_isolate_active_state (mix));
	// The bus is isolated by its source alone. Had the menu item's new mark been treated as a
	// user's toggle, the bus would now be isolated by itself and would stay so after the source is
	// released.
	EXPECT_FALSE (mix->solo_isolate_control ()->self_solo_isolated ()) << "the menu following changes nothing";
	t->solo_isolate_control ()->set_value (0, Kiln::Controllable::NoGroup);
	t->send_enable_control (0)->set_value (0, Kiln::Controllable::NoGroup);

	/* the master bus: isolate and safe always show off */
	boost::shared_ptr<SORREL::Route> master = s->routes ().master_out ();
	master->solo_isolate_control ()->set_value (1, Kiln::Controllable::NoGroup);
	// The control was set to 1 just before, so Off here shows that the display function leaves out
	// the master bus, not that the value is 0.
	EXPECT_EQ (Off, RouteUI::solo_isolate_active_state (master));
	EXPECT_EQ (Off, RouteUI::solo_safe_active_state (master));
	master->solo_isolate_control ()->set_value (0, Kiln::Controllable::NoGroup);

	/* a view with both indicators shown opens no menu; the indicators act on release */
	std::unique_ptr<ButtonRow> w = view_of (t);
	w->add_indicators ();
	// The two indicators offer the same two choices as the menu, so with both present the click
	// builds none and solo_menu() stays null.
	click (*w->solo_button, 3, 0);
	EXPECT_FALSE (w->solo_menu ());

	click (*w->solo_isolated_led, 1, 0);
	EXPECT_TRUE (t->solo_isolate_control ()->solo_isolated ());
	// The wait matters for the next click too: a release is ignored while the indicator disagrees
	// with the route, so clicking before it has lit could do nothing.
	ASSERT_TRUE (run_until ([&] { return w->solo_isolated_led->active_state () == ExplicitActive; }));
	click (*w->solo_isolated_led, 1, 0);
	EXPECT_FALSE (t->solo_isolate_control ()->solo_isolated ());

	click (*w->solo_safe_led, 1, 0);
	EXPECT_TRUE (t->solo_safe_control ()->solo_safe ());
	ASSERT_TRUE (run_until ([&] { return w->solo_safe_led->active_state () == ExplicitActive; }));
	/* an indicator that does not show the route's state does nothing */
	w->solo_safe_led->set_active_state (Off);
	click (*w->solo_safe_led, 1, 0);
	EXPECT_TRUE (t->solo_safe_control ()->solo_safe ());
	// Brings the indicator back into agreement with the route, after which the same click works
	// again.
	w->solo_safe_led->set_active_state (ExplicitActive);
	click (*w->solo_safe_led, 1, 0);
	EXPECT_FALSE (t->solo_safe_control ()->solo_safe ());
}

TEST_F (RouteUITest, RecordSafeRefusesArmingAndTheMenuShowsIt)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Safe");
	std::unique_ptr<ButtonRow> v = view_of (t);
	SorrelButton& rec = *v->rec_enable_button;

	click (rec, 3, 0);
	Gtk::Menu* m = v->record_menu ();
	ASSERT_TRUE (m);
	m->popdown ();
	EXPECT_EQ ((std::vector<std::string> { "Rec-Safe" }), labels (*m));
	item (*m, 0)->set_active (true);
	EXPECT_NE (0, t->rec_safe_control ()->get_value ());
	ASSERT_TRUE (run_until ([&] { return rec.visual_insensitive (); })) << "looks insensitive";
	// Record safe changes the look of the button without making it insensitive, because the
	// context click that opens the menu to lift it must still arrive.
	EXPECT_TRUE (rec.is_sensitive ()) << "but takes presses";

	click (rec, 1, 0);
	EXPECT_FALSE (armed (t)) << "arming refused under record safe";

	item (*m, 0)->set_active (false);
	ASSERT_TRUE (run_until ([&] { return !rec.visual_insensitive (); }));
	click (rec, 1, 0);
	EXPECT_TRUE (armed (t));
	click (rec, 3, 0);
	// The same menu object is used again. Opening it refreshes its items, which is how the record
	// safe item comes to be greyed out once the track is armed.
	m->popdown ();
	EXPECT_FALSE (item (*m, 0)->is_sensitive ()) << "no change of safety while armed";
	t->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
}

TEST_F (RouteUITest, TheMonitoringButtonsChooseAndShowTheSource)
{
	boost::shared_ptr<SORREL::Route> t1 = new_track ("One");
	boost::shared_ptr<SORREL::Route> t2 = new_track ("Two");
	boost::shared_ptr<SORREL::Route> bus = new_bus ("Bus");
	std::unique_ptr<ButtonRow> v = view_of (t1);
	auto choice = [] (boost::shared_ptr<SORREL::Route> r) { return (int) r->monitoring_control ()->get_value (); };

	/* In, Disk, In: input, both, disk alone */
	click (*v->monitor_input_button, 1, 0);
	EXPECT_EQ (SORREL::MonitorInput, choice (t1));
	EXPECT_EQ (ExplicitActive, v->monitor_input_button->active_state ());
	// Each button adds or removes its own source. In alone gives MonitorInput, Disk added to it
	// gives MonitorCue, and In pressed again removes the input and leaves MonitorDisk.
	click (*v->monitor_disk_button, 1, 0);
	EXPECT_EQ (SORREL::MonitorCue, choice (t1));
	click (*v->monitor_input_button, 1, 0);
	EXPECT_EQ (SORREL::MonitorDisk, choice (t1));
	ASSERT_TRUE (run_until ([&] { return v->monitor_disk_button->active_state () == ExplicitActive; }));
	EXPECT_NE (ExplicitActive, v->monitor_input_button->active_state ());

	Changes changes ({ t1->monitoring_control (), t2->monitoring_control () });
	// This track is on Disk, so adding In gives Cue, and the second track takes that result
	// although it had made no choice of its own. The next press, with Primary, removes In again.
	click (*v->monitor_input_button, 1, P | T);
	EXPECT_EQ (SORREL::MonitorCue, choice (t2)) << "every track takes the new choice";
	EXPECT_EQ (NoGroup, changes.last[1]);
	click (*v->monitor_input_button, 1, P);
	EXPECT_EQ (InverseGroup, changes.last[0]);
	EXPECT_EQ (SORREL::MonitorDisk, choice (t1));

	click (*v->monitor_input_button, 2, 0);
	EXPECT_EQ (SORREL::MonitorDisk, choice (t1)) << "another button does nothing";

	/* automatic: the engine's own state shows as implicit */
	t1->monitoring_control ()->set_value (SORREL::MonitorAuto, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] {
		return v->monitor_input_button->active_state () != ExplicitActive &&
		       v->monitor_disk_button->active_state () != ExplicitActive;
	}));
	// What the engine monitors in automatic mode depends on its own conditions, so the expectation
	// is computed from its state, one bit per source, rather than fixed in the test.
	int const state = boost::dynamic_pointer_cast<SORREL::Track> (t1)->monitoring_state ();
	EXPECT_EQ ((state & SORREL::MonitoringDisk) ? ImplicitActive : Off, v->monitor_disk_button->active_state ());
	EXPECT_EQ ((state & SORREL::MonitoringInput) ? ImplicitActive : Off, v->monitor_input_button->active_state ());

	/* a bus consumes button-1 releases and does nothing */
	std::unique_ptr<ButtonRow> bv = view_of (bus);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	// The handler is called directly here, because its return value is what matters: true keeps
	// the release from going further, false lets it pass on.
	EXPECT_TRUE (bv->monitor_input_release (&ev));
	ev.button = 2;
	EXPECT_FALSE (v->monitor_input_release (&ev));
}

TEST_F (RouteUITest, PolarityButtonsByChannelCount)
{
	struct Case {
		uint32_t channels;
		std::vector<std::string> labels;
	};
	Case const cases[] = {
		{ 1, { "Ø" } },     { 2, { "Ø1", "Ø2" } }, { 3, { "Ø1", "Ø2", "Ø3" } },
		{ 4, { "Ø (4)" } }, { 8, { "Ø (8)" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.channels);
		boost::shared_ptr<SORREL::Route> r = wide_route (c.channels);
		std::unique_ptr<ButtonRow> v = view_of (r);
		// Up to three channels get a button each, with a number from two channels on. From four
		// channels there is one button that carries the count.
		std::vector<std::string> got;
		for (SorrelButton* b : v->invert_buttons ()) {
			got.push_back (b->get_text ());
		}
		EXPECT_EQ (c.labels, got);
		boost::shared_ptr<SORREL::PhaseControl> pc = r->phase_control ();

		if (c.channels <= 3) {
			/* a left click inverts the channel its button shows as normal, and back */
			for (uint32_t i = 0; i < c.channels; ++i) {
				click (*v->invert_buttons ()[i], 1, 0);
				EXPECT_TRUE (pc->inverted (i));
				ASSERT_TRUE (run_until ([&] { return v->invert_buttons ()[i]->get_active (); }));
			}
			// If two buttons acted on the same channel, the count would come out lower than the
			// number of channels.
			EXPECT_EQ (c.channels, pc->count ()) << "each button its own channel";
			click (*v->invert_buttons ()[0], 1, 0);
			EXPECT_FALSE (pc->inverted (0));
			/* a right click opens the channel menu */
			click (*v->invert_buttons ()[0], 3, 0);
		} else {
			/* any press opens the menu; its release changes nothing */
			click (*v->invert_buttons ()[0], 1, 0);
			EXPECT_EQ (0u, pc->count ());
		}
		Gtk::Menu* m = v->invert_menu ();
		ASSERT_TRUE (m);
		m->popdown ();
		std::vector<std::string> items;
		for (uint32_t k = 0; k < c.channels; ++k) {
			items.push_back ("Ø" + std::to_string (k + 1));
		}
		EXPECT_EQ (items, labels (*m));
		// For two channels: both were inverted and the first was put back, so the count is 1 and
		// the marks are off, on. Toggling the first item makes it 2. For eight channels nothing is
		// inverted yet, and the toggle takes the count from 0 to 1.
		uint32_t const before = pc->count ();
		std::vector<bool> const checked = checks (*m);
		EXPECT_EQ (before, (uint32_t) std::count (checked.begin (), checked.end (), true))
			<< "opening the menu changes no channel";
		EXPECT_EQ (before, pc->count ());
		item (*m, 0)->set_active (!item (*m, 0)->get_active ());
		EXPECT_NE (before, pc->count ()) << "an item toggles its channel";
	}

	/* one button for eight channels: half lit for some, fully for all */
	boost::shared_ptr<SORREL::Route> r = wide_route (8);
	std::unique_ptr<ButtonRow> v = view_of (r);
	boost::shared_ptr<SORREL::PhaseControl> pc = r->phase_control ();
	// Two channels of eight are inverted, neither none nor all, which is what the half-lit
	// ImplicitActive state stands for.
	pc->set_phase_invert (0, true);
	pc->set_phase_invert (2, true);
	ASSERT_TRUE (run_until ([&] { return v->invert_buttons ()[0]->active_state () == ImplicitActive; }));
	for (uint32_t i = 0; i < 8; ++i) {
		pc->set_phase_invert (i, true);
	}
	ASSERT_TRUE (run_until ([&] { return v->invert_buttons ()[0]->active_state () == ExplicitActive; }));
	for (uint32_t i = 0; i < 8; ++i) {
		pc->set_phase_invert (i, false);
	}
	ASSERT_TRUE (run_until ([&] { return v->invert_buttons ()[0]->active_state () == Off; }));

	/* a new route of other channels: the row is rebuilt, unless the count stays */
	v->set_route (wide_route (2));
	EXPECT_EQ (2u, v->invert_buttons ().size ());
	SorrelButton* first = v->invert_buttons ()[0];
	v->set_route (wide_route (2));
	// Compares the widget pointers: with an unchanged channel count the row is bound to the new
	// route without making new buttons.
	EXPECT_EQ (first, v->invert_buttons ()[0]) << "the same count keeps the buttons";
	// Five and four channels both have a single button, so the number of buttons does not change
	// between them. The label contains the channel count and must be renewed all the same.
	for (uint32_t n : { 5, 4 }) {
		v->set_route (wide_route (n));
		ASSERT_EQ (1u, v->invert_buttons ().size ());
		EXPECT_EQ ("Ø (" + std::to_string (n) + ")", v->invert_buttons ()[0]->get_text ());
	}
	v->set_route (wide_route (2));
	v->set_invert_sensitive (false);
	EXPECT_FALSE (v->invert_buttons ()[1]->is_sensitive ());
}

TEST_F (RouteUITest, AScreenOfButtonsInTheirStates)
{
	boost::shared_ptr<SORREL::Route> a = new_track ("Muted");
	boost::shared_ptr<SORREL::Route> b = new_track ("Soloed");
	boost::shared_ptr<SORREL::Route> c = new_track ("Armed");
	UIConfiguration::instance ().set_blink_rec_arm (false);
	std::unique_ptr<ButtonRow> va = view_of (a);
	std::unique_ptr<ButtonRow> vb = view_of (b);
	std::unique_ptr<ButtonRow> vc = view_of (c);
	// This route is outside the session and held by its view, which is why the test reaches it
	// through route() below.
	std::unique_ptr<ButtonRow> vw = view_of (wide_route (6));
	a->mute_control ()->set_value (1, Kiln::Controllable::NoGroup);
	b->solo_control ()->set_value (1, Kiln::Controllable::NoGroup);
	c->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	c->monitoring_control ()->set_value (SORREL::MonitorInput, Kiln::Controllable::NoGroup);
	c->phase_control ()->set_phase_invert (0, true);
	vw->route ()->phase_control ()->set_phase_invert (1, true);
	// The windows are stacked 80 pixels apart, at 40, 120, 200 and 280, so that they do not cover
	// each other in the picture.
	int y = 40;
	for (ButtonRow* v : { va.get (), vb.get (), vc.get (), vw.get () }) {
		v->win.set_title (v->route ()->name ());
		v->win.move (40, y);
		y += 80;
	}
	// The armed track's mute button is expected to be ImplicitActive because the second track is
	// soloed. The picture is taken once the awaited states have arrived.
	ASSERT_TRUE (run_until ([&] {
		return va->mute_button->active_state () == ExplicitActive &&
		       va->mute_button->active_state () == ExplicitActive &&
		       vb->solo_button->active_state () == ExplicitActive &&
		       vc->mute_button->active_state () == ImplicitActive &&
		       vc->rec_enable_button->active_state () == ImplicitActive;
	}));
	screenshot ("route-buttons");
	// Arming and solo reach beyond their own route, so they are taken back before TearDown removes
	// the tracks.
	c->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	b->solo_control ()->set_value (0, Kiln::Controllable::NoGroup);
}

TEST_F (RouteUITest, RealPointerClicksWithHeldKeys)
{
	boost::shared_ptr<SORREL::Route> t1 = new_track ("One");
	boost::shared_ptr<SORREL::Route> t2 = new_track ("Two");
	std::unique_ptr<ButtonRow> v = view_of (t1);
	v->win.move (100, 100);
	// The pointer is moved to a place on the screen, which a button does not have until it is
	// mapped. Moving the window comes first, so the position found afterwards is the final one.
	ASSERT_TRUE (run_until ([&] { return v->mute_button->get_mapped (); }));
	settle ();
	Changes changes ({ t1->mute_control (), t2->mute_control () });
	// Sends real input, so the modifier state comes from the display server rather than from the
	// test. The keys go down before the click and up after it, so both press and release see them.
	auto click_with = [&] (SorrelButton& b, std::vector<std::string> keys) {
		int x, y;
		ASSERT_TRUE (centre_of (b, x, y));
		ASSERT_TRUE (xdo ({ "mousemove", std::to_string (x), std::to_string (y) }));
		for (auto const& k : keys) {
			ASSERT_TRUE (xdo ({ "keydown", k }));
		}
		ASSERT_TRUE (xdo ({ "click", "1" }));
		for (auto const& k : keys) {
			ASSERT_TRUE (xdo ({ "keyup", k }));
		}
		settle ();
	};
	click_with (*v->mute_button, { "shift" });
	EXPECT_TRUE (t1->mute_control ()->muted_by_self ());
	EXPECT_EQ (InverseGroup, changes.last[0]);
	// The first click left this track muted, so the value sent to all routes is unmuted; the next
	// identical click finds it unmuted and mutes them all.
	click_with (*v->mute_button, { "ctrl", "shift" });
	EXPECT_FALSE (t1->mute_control ()->muted_by_self () || t2->mute_control ()->muted_by_self ())
		<< "Primary+Tertiary: every route to the opposite of this one's mute";
	click_with (*v->mute_button, { "ctrl", "shift" });
	EXPECT_TRUE (t1->mute_control ()->muted_by_self () && t2->mute_control ()->muted_by_self ());
	EXPECT_EQ (UseGroup, changes.last[1]);
	click_with (*v->solo_button, { "ctrl" });
	EXPECT_TRUE (t1->solo_isolate_control ()->solo_isolated ()) << "Primary on solo: isolate";
	t1->solo_isolate_control ()->set_value (0, Kiln::Controllable::NoGroup);
}

/* OK gives the chosen colour to the tracks selected in the editor as
 * well as to the chooser's own route, which need not be among them. */
TEST_F (RouteUITest, TheColourChooserColoursTheSelectedTracksToo)
{
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (ed);
	boost::shared_ptr<SORREL::Route> own = new_track ("Own");
	std::vector<boost::shared_ptr<SORREL::Route>> picked = { new_track ("A"), new_track ("B"), new_track ("C") };
	boost::shared_ptr<SORREL::Route> left = new_track ("Left");
	/* a selected VCA lane keeps its colour */
	boost::shared_ptr<SORREL::Stripable> vca = s->vca_manager ().create_vca (1).front ();
	std::vector<boost::shared_ptr<SORREL::Stripable>> lanes (picked.begin (), picked.end ());
	lanes.push_back (vca);
	for (auto const& r : { own, picked[0], picked[1], picked[2], left }) {
		r->presentation_info ().set_color (0x102030ff);
	}
	vca->presentation_info ().set_color (0x102030ff);
	TrackViewList sel;
	// The editor adds the lanes for new tracks and the VCA from its event loop, so they may not
	// exist yet. Each attempt starts by clearing the list; otherwise lanes found earlier would be
	// added twice and the sizes could match too soon.
	ASSERT_TRUE (run_until ([&] {
		sel.clear ();
		for (auto const& r : lanes) {
			if (TimeAxisView* tv = dynamic_cast<TimeAxisView*> (ed->axis_view_by_stripable (r))) {
				sel.push_back (tv);
			}
		}
		return sel.size () == lanes.size ();
	}));
	// Neither the chooser's own route nor the track called Left is in the selection. The first
	// must still change colour and the second must not.
	ed->get_selection ().set (sel);

	StripableColorDialog d;
	uint32_t told = 0;
	d.ColorChanged.connect ([&told] (uint32_t c) { told = c; });
	d.popup (own);
	run_pending ();
	EXPECT_FALSE (d.get_colorsel ()->get_has_opacity_control ());
	EXPECT_TRUE (d.get_colorsel ()->get_has_palette ());
	Gdk::Color const chosen = SORREL_UI_UTILS::gdk_color_from_rgba (0xa0c0e0ff);
	d.get_colorsel ()->set_current_color (chosen);
	// The comparison uses the colour after its trip through Gdk::Color, the form in which the
	// chooser hands it on.
	uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (chosen);
	d.response (Gtk::RESPONSE_OK);
	run_pending ();
	EXPECT_EQ (c, told);
	EXPECT_EQ (c, own->presentation_info ().color ());
	for (auto const& r : picked) {
		EXPECT_EQ (c, r->presentation_info ().color ()) << r->name ();
	}
	EXPECT_EQ (0x102030ffu, left->presentation_info ().color ());
	EXPECT_EQ (0x102030ffu, vca->presentation_info ().color ()) << "a VCA lane";
	EXPECT_FALSE (d.get_visible ());
	// The selection still refers to the lane of the VCA, so it is emptied before the VCA is
	// removed.
	ed->get_selection ().clear ();
	s->vca_manager ().remove_vca (boost::dynamic_pointer_cast<SORREL::VCA> (vca));
}

/* The palette comes from the GUI configuration, and a palette cell the
 * user changes goes back there at once. */
TEST_F (RouteUITest, TheColourPaletteIsKeptInTheConfiguration)
{
	// The dialog is what puts the configured palette into the toolkit's settings and installs the
	// hook used below, so it has to exist before either is examined.
	StripableColorDialog d;
	Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_for_screen (d.get_screen ());
	std::string const configured = UIConfiguration::instance ().get_stripable_color_palette ();
	ASSERT_FALSE (configured.empty ());
	EXPECT_EQ (configured, settings->property_gtk_color_palette ().get_value ());

	/* what the toolkit calls when the user sets a palette cell */
	GtkColorSelectionChangePaletteWithScreenFunc hook =
		gtk_color_selection_set_change_palette_with_screen_hook (nullptr);
	// The toolkit has no call that just reads this hook. Setting another one returns the old, so
	// the test takes it out for a moment and puts it straight back.
	gtk_color_selection_set_change_palette_with_screen_hook (hook);
	ASSERT_TRUE (hook);
	// The fields are pixel, red, green and blue, with 16 bits per colour. The second entry has red
	// 0, green 0x8080 and blue 0xffff, which the palette string shortens to two digits each:
	// #0080FF.
	GdkColor two[2] = { { 0, 0xffff, 0, 0 }, { 0, 0, 0x8080, 0xffff } };
	hook (d.get_screen ()->gobj (), two, 2);
	EXPECT_EQ ("#FF0000:#0080FF", UIConfiguration::instance ().get_stripable_color_palette ());
	EXPECT_EQ ("#FF0000:#0080FF", settings->property_gtk_color_palette ().get_value ());

	/* back as it was for the other tests */
	GdkColor* colors = nullptr;
	gint n = 0;
	ASSERT_TRUE (gtk_color_selection_palette_from_string (configured.c_str (), &colors, &n));
	hook (d.get_screen ()->gobj (), colors, n);
	// gtk_color_selection_palette_from_string() allocates the array, and the caller has to free
	// it.
	g_free (colors);
	EXPECT_EQ (configured, UIConfiguration::instance ().get_stripable_color_palette ());
}

/* The colour button opens the same chooser: "color-set" and a new colour
 * only on OK; Cancel and closing the window leave the button as it was. */
TEST_F (RouteUITest, TheColourButtonChoosesThroughTheChooser)
{
	Gtk::Window win;
	SorrelColorButton b;
	win.add (b);
	Gdk::Color const start = SORREL_UI_UTILS::gdk_color_from_rgba (0x336699ff);
	b.set_color (start);
	win.show_all ();
	int sets = 0;
	b.signal_color_set ().connect ([&sets] { ++sets; });
	auto chooser = [] () -> Gtk::ColorSelectionDialog* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::ColorSelectionDialog* d = dynamic_cast<Gtk::ColorSelectionDialog*> (w);
			if (d && d->get_visible ()) {
				return d;
			}
		}
		return nullptr;
	};
	/* each crossing between the toolkit's and the engine's colours may lose a step */
	auto near = [] (uint32_t a, uint32_t b) {
		// Shifts of 24, 16 and 8 take red, green and blue out of the packed colour; the opacity in
		// the low byte is left out. A channel may differ by 2, so cc matches ce but not cf.
		for (int shift : { 24, 16, 8 }) {
			if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > 2) {
				return false;
			}
		}
		return true;
	};
	Gdk::Color const other = SORREL_UI_UTILS::gdk_color_from_rgba (0xcc8844ff);
	struct Case {
		char const* what;
		int response;
		bool taken;
	};
	// The accepted case comes last. Until then the button must still have its starting colour and
	// the counter must still be 0.
	Case const cases[] = {
		{ "cancelled", Gtk::RESPONSE_CANCEL, false },
		{ "closed", Gtk::RESPONSE_DELETE_EVENT, false },
		{ "accepted", Gtk::RESPONSE_OK, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		uint32_t const was = SORREL_UI_UTILS::gdk_color_to_rgba (b.get_color ());
		b.clicked ();
		run_pending ();
		Gtk::ColorSelectionDialog* d = chooser ();
		ASSERT_TRUE (d);
		// The button has no route whose name could follow the prefix, so the title ends after the
		// space.
		EXPECT_EQ ("Color Selection: ", d->get_title ());
		EXPECT_TRUE (near (was, SORREL_UI_UTILS::gdk_color_to_rgba (d->get_colorsel ()->get_current_color ())));
		d->get_colorsel ()->set_current_color (other);
		// Read back from the dialog, so the later comparison uses the colour that the chooser held
		// when it was answered.
		uint32_t const shown = SORREL_UI_UTILS::gdk_color_to_rgba (d->get_colorsel ()->get_current_color ());
		d->response (c.response);
		run_pending ();
		EXPECT_FALSE (chooser ());
		EXPECT_EQ (c.taken ? 1 : 0, sets);
		if (c.taken) {
			EXPECT_TRUE (near (shown, SORREL_UI_UTILS::gdk_color_to_rgba (b.get_color ())));
		} else {
			EXPECT_TRUE (start == b.get_color ());
		}
	}
}

/* A route's views share one pin window, built when first asked for, with
 * an editor per plug-in; it goes, unregistered, with the route. */
TEST_F (RouteUITest, TheViewsOfARouteShareOnePinWindowThatEndsWithTheRoute)
{
	boost::shared_ptr<SORREL::Route> r = new_track ("Pins");
	boost::shared_ptr<SORREL::PluginInsert> pi (new SORREL::PluginInsert (
		*s, "Probe", [] () { return boost::shared_ptr<SORREL::Plugin> (new Probe); }, 1));
	// The plug-in is added before the views are made and the window is first asked for. The window
	// should then hold one editor, for this insert.
	ASSERT_EQ (0, r->add_processor (pi));
	std::unique_ptr<ButtonRow> a = view_of (r);
	std::unique_ptr<ButtonRow> b = view_of (r);
	RoutePinWindowProxy* wp = RoutePinWindowProxy::find (r);
	ASSERT_TRUE (wp);
	EXPECT_EQ ("RPM-" + r->id ().to_s (), wp->name ());
	// With false, get() hands over an existing window and does not make one, so the test can look
	// without causing what it checks.
	EXPECT_FALSE (wp->get (false)) << "nothing is built before it is asked for";

	a->manage_pins ();
	EXPECT_EQ (wp, RoutePinWindowProxy::find (r)) << "one proxy for all the views";
	PluginPinDialog* d = dynamic_cast<PluginPinDialog*> (wp->get (false));
	ASSERT_TRUE (d);
	EXPECT_EQ ("Pin Configuration: Pins", d->get_title ());
	ASSERT_EQ (1u, d->widgets ().size ());
	EXPECT_EQ (pi, d->widgets ()[0]->insert ());
	/* straight in the column: the diagram names its plug-in itself */
	EXPECT_EQ (d->column (), d->widgets ()[0]->get_parent ());
	ASSERT_TRUE (run_until ([&] { return d->get_mapped (); }));
	// Hidden first, so that the window being visible afterwards must be the work of the second
	// view.
	d->hide ();
	b->manage_pins ();
	EXPECT_EQ (d, wp->get (false)) << "the other view shows the same window";
	EXPECT_TRUE (d->get_visible ());

	auto pin_windows = [] {
		size_t n = 0;
		// Hidden windows are counted too, so reaching 0 means that the dialog was destroyed and
		// not merely closed.
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			n += dynamic_cast<PluginPinDialog*> (w) != 0;
		}
		return n;
	};
	EXPECT_EQ (1u, pin_windows ());
	// The test and both views still hold the route here. The window therefore has to end on the
	// removal from the session and not when the last pointer to the route goes.
	s->routes ().remove_route (r);
	ASSERT_TRUE (run_until ([&] { return pin_windows () == 0; })) << "the window goes with the route";
	EXPECT_FALSE (RoutePinWindowProxy::find (r));
}

TEST_F (RouteUITest, AFrozenTrackCannotBeArmedAndATapeTrackShowsItsOwnIcon)
{
	/* a track that keeps its channel count can be frozen */
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (2, 2, nullptr, 1, "Frozen");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::Route> r = tl.front ();
	boost::shared_ptr<SORREL::Track> t = tl.front ();
	ASSERT_TRUE (t && t->can_be_frozen ());
	std::unique_ptr<ButtonRow> v = view_of (r);
	SorrelButton& rec = *v->rec_enable_button;
	EXPECT_TRUE (rec.is_sensitive ());

	/* frozen, the track plays its render: its record button cannot be pressed */
	std::atomic<int> frozen { 1 };
	std::thread worker ([&] () {
		SORREL::InterThreadInfo info;
		// The worker reports through one number: 1 while it runs, 2 when freeze() returned 0, 3
		// when it failed.
		frozen.store (t->freeze (info) == 0 ? 2 : 3);
	});
	// The main thread keeps its event loop running while the worker freezes the track, so
	// interface work that comes up meanwhile is still handled.
	bool const done = run_until ([&] { return frozen.load () != 1; });
	// Joined before any ASSERT can return from the test: destroying a std::thread that is still
	// joinable ends the program.
	worker.join ();
	ASSERT_TRUE (done);
	ASSERT_EQ (2, frozen.load ());
	EXPECT_TRUE (run_until ([&] { return !rec.is_sensitive (); }));
	t->unfreeze ();
	EXPECT_TRUE (run_until ([&] { return rec.is_sensitive (); }));

	/* a track in tape mode draws another record icon */
	ASSERT_TRUE (run_until ([&] { return rec.get_mapped (); }));
	Gtk::Allocation const a = rec.get_allocation ();
	// A widget with its own window is drawn from that window's origin, while one without draws
	// inside its parent's window at its allocated position. The box has to start at the matching
	// corner.
	int const x = rec.get_has_window () ? 0 : a.get_x (), y = rec.get_has_window () ? 0 : a.get_y ();
	PixelBox const box { x, y, x + a.get_width (), y + a.get_height () };
	Glib::RefPtr<Gdk::Pixbuf> const plain = grab_pixels (rec);
	t->set_mode (SORREL::Destructive);
	run_pending ();
	Glib::RefPtr<Gdk::Pixbuf> const tape = grab_pixels (rec);
	// More than ten differing pixels count as another icon. For the way back, up to two are
	// tolerated, so a stray pixel does not fail the test.
	EXPECT_LT (10, differing_pixels (plain, tape, clipped (box, plain)));
	t->set_mode (SORREL::Normal);
	run_pending ();
	EXPECT_GE (2, differing_pixels (plain, grab_pixels (rec), clipped (box, plain))) << "back to the plain icon";

	/* while a strip shows one of the route's sends the button is left alone */
	v->current_delivery = SORREL::Send::create_external (*s, r, "shown send");
	r->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	run_pending ();
	// The lit phase would normally show an armed track as active. With a delivery set the call
	// leaves the button as it was, and once it is reset the same call lights it.
	v->blink_rec_display (true);
	EXPECT_EQ (Off, rec.active_state ());
	v->current_delivery.reset ();
	v->blink_rec_display (true);
	EXPECT_NE (Off, rec.active_state ());
	r->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	run_pending ();

	/* the disk point reaches a track, never a bus */
	v->set_disk_io_point (SORREL::DiskIOPostFader);
	EXPECT_EQ (SORREL::DiskIOPostFader, r->disk_io_point ());
	boost::shared_ptr<SORREL::Route> bus = new_bus ("No disk");
	std::unique_ptr<ButtonRow> vb = view_of (bus);
	SORREL::DiskIOPoint const before = bus->disk_io_point ();
	// Asks for a point other than the present one; otherwise an ignored request could not be told
	// from one that was carried out.
	vb->set_disk_io_point (before == SORREL::DiskIOPostFader ? SORREL::DiskIOPreFader : SORREL::DiskIOPostFader);
	EXPECT_EQ (before, bus->disk_io_point ());
}

/* The output routing window edits the outputs of a shown send that has
 * outputs of its own, the route's outputs otherwise; hiding tells whether
 * it changed anything. */
TEST_F (RouteUITest, OutputRoutingFollowsTheShownSendAndHidingTellsOfAChange)
{
	boost::shared_ptr<SORREL::Route> r = new_track ("Routed");
	boost::shared_ptr<SORREL::Route> bus = new_bus ("Aux");
	boost::shared_ptr<SORREL::Send> ext = SORREL::Send::create_external (*s, r, "ext");
	ASSERT_TRUE (ext->output ());
	struct Case {
		const char* what;
		boost::shared_ptr<SORREL::Delivery> shown;
		boost::shared_ptr<SORREL::IO> edited;
	} const cases[] = {
		{ "no send shown", {}, r->output () },
		{ "an external send", ext, ext->output () },
		{ "an aux send", SORREL::InternalSend::create_aux (*s, r, bus), r->output () },
	};
	for (Case const& c : cases) {
		std::unique_ptr<ButtonRow> v = view_of (r);
		// The delivery is set before the window is asked for, and each case uses a new view, so no
		// selector made for an earlier case can be found again.
		v->current_delivery = c.shown;
		v->edit_output_configuration ();
		IOSelectorWindow* w = dynamic_cast<IOSelectorWindow*> (v->output_selector ());
		ASSERT_TRUE (w) << c.what;
		EXPECT_EQ (c.edited, w->selector ().io ()) << c.what;
	}

	std::unique_ptr<ButtonRow> v = view_of (r);
	ASSERT_FALSE (r->presentation_info ().hidden ());
	// The result tells whether the flag changed, not what it is now: asking for the state the
	// route already has gives false in both directions.
	EXPECT_FALSE (v->mark_hidden (false)) << "already shown";
	EXPECT_TRUE (v->mark_hidden (true));
	EXPECT_TRUE (r->presentation_info ().hidden ());
	EXPECT_FALSE (v->mark_hidden (true)) << "already hidden";
	EXPECT_TRUE (v->mark_hidden (false));
	EXPECT_FALSE (r->presentation_info ().hidden ());
}
