/* The route view base in a running program with a session: the buttons a
 * view shows for each kind of route, its colour and GUI state, and what
 * presses with each modifier role do to the engine, with the buttons
 * following changes made elsewhere. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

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
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"

#include "app/sorrel_ui.h"
#include "config/gui_object_state.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/axis_view.h"
#include "lanes/route_ui.h"
#include "tests/app_fixture.h"

using namespace SorrelWidgets;
using Guikit::Keyboard;

namespace {

/* the least concrete view: the buttons in a row */
class ButtonRow : public RouteUI
{
public:
	explicit ButtonRow (SORREL::Session* s)
		: SessionHandlePtr (s)
		, RouteUI (s)
	{
		_self_delete = false;
		for (SorrelButton* b :
		     { mute_button, solo_button, rec_enable_button, monitor_input_button, monitor_disk_button }) {
			box.pack_start (*b, false, false);
		}
		box.pack_start (_invert_buttons_box, false, false);
		box.set_spacing (2);
		win.add (box);
		win.set_default_size (300, 40);
		box.show ();
		win.show ();
	}
	void set_button_names () override
	{
		++names_set;
		mute_button->set_text ("M");
		solo_button->set_text (SORREL::Config->get_solo_control_is_listen_control () ? "L" : "S");
	}
	void route_property_changed (Kiln::PropertyChange const&) override {}
	/* the isolate and safe indicators, as the mixer strip makes them */
	void add_indicators ()
	{
		solo_isolated_led = new SorrelButton ("iso");
		solo_safe_led = new SorrelButton ("lock");
		for (SorrelButton* b : { solo_isolated_led, solo_safe_led }) {
			box.pack_start (*b, false, false);
			b->show ();
			leds.emplace_back (b);
		}
		solo_isolated_led->signal_button_release_event ().connect (
			sigc::mem_fun (*this, &RouteUI::solo_isolate_button_release), false);
		solo_safe_led->signal_button_release_event ().connect (
			sigc::mem_fun (*this, &RouteUI::solo_safe_button_release), false);
		update_solo_display ();
	}

	Gtk::Window win;
	Gtk::HBox box;
	std::vector<std::unique_ptr<SorrelButton> > leds;
	int names_set = 0;
};

uint32_t const P = Keyboard::PrimaryModifier;
uint32_t const S = Keyboard::SecondaryModifier;
uint32_t const T = Keyboard::TertiaryModifier;

class RouteUITest : public AppFixture
{
protected:
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-routeui-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
	}

	static void TearDownTestSuite ()
	{
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	void SetUp () override
	{
		s = ui->session ();
		ASSERT_TRUE (s);
	}

	void TearDown () override
	{
		/* each test starts from a session of the master bus alone */
		SORREL::RouteList const rl = *s->get_routes ();
		for (auto const& r : rl) {
			if (!r->is_master ()) {
				s->remove_route (r);
			}
		}
		run_pending ();
	}

	boost::shared_ptr<SORREL::Route> new_track (std::string const& name)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack> > tl = s->new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		return tl.front ();
	}

	boost::shared_ptr<SORREL::Route> new_bus (std::string const& name)
	{
		SORREL::RouteList rl = s->new_audio_route (2, 2, nullptr, 1, name);
		EXPECT_EQ (1u, rl.size ());
		return rl.front ();
	}

	/* a view of the route, shown in the test's window */
	std::unique_ptr<ButtonRow> view_of (boost::shared_ptr<SORREL::Route> r)
	{
		std::unique_ptr<ButtonRow> v (new ButtonRow (s));
		v->set_route (r);
		run_pending ();
		return v;
	}

	/* a route of its own, outside the session, with that many channels */
	boost::shared_ptr<SORREL::Route> wide_route (uint32_t channels)
	{
		boost::shared_ptr<SORREL::Route> r (new SORREL::Route (*s, "Wide " + std::to_string (++wide),
								       SORREL::PresentationInfo::AudioBus, channels));
		r->init ();
		return r;
	}
	static inline int wide = 0;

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
		run_pending ();
	}
	static void press (SorrelButton& b, guint button, uint32_t state)
	{
		button_event (b, GDK_BUTTON_PRESS, button, state);
	}
	static void release (SorrelButton& b, guint button, uint32_t state)
	{
		button_event (b, GDK_BUTTON_RELEASE, button, state | (GDK_BUTTON1_MASK << (button - 1)));
	}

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
	static Gtk::CheckMenuItem* item (Gtk::Menu& m, size_t n) { return check_items (m).at (n); }
	static std::vector<std::string> labels (Gtk::Menu& m)
	{
		std::vector<std::string> r;
		for (Gtk::CheckMenuItem* c : check_items (m)) {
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
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = b.get_window () ? b.get_window ()->gobj () : 0;
		ev.button = button;
		ev.state = state;
		ev.x = ev.y = 2;
		ev.time = GDK_CURRENT_TIME;
		b.event ((GdkEvent*) &ev);
		if (type == GDK_BUTTON_PRESS) {
			ev.type = GDK_BUTTON_RELEASE;
			ev.state = state | (GDK_BUTTON1_MASK << (button - 1));
			b.event ((GdkEvent*) &ev);
		}
		run_pending ();
	}

	static bool armed (boost::shared_ptr<SORREL::Route> r) { return r->rec_enable_control ()->get_value () != 0; }
};

int const InverseGroup = Kiln::Controllable::InverseGroup;
int const NoGroup = Kiln::Controllable::NoGroup;
int const UseGroup = Kiln::Controllable::UseGroup;

/* the disposition of each control's last change, as the engine was asked */
struct Changes {
	static int const none = -1;
	explicit Changes (std::vector<boost::shared_ptr<SORREL::AutomationControl> > const& cs)
		: last (cs.size (), none)
	{
		for (size_t i = 0; i < cs.size (); ++i) {
			cs[i]->Changed.connect_same_thread (
				conns,
				[this, i] (bool, Kiln::Controllable::GroupControlDisposition g) { last[i] = g; });
		}
	}
	void clear () { std::fill (last.begin (), last.end (), none); }
	std::vector<int> last;
	Kiln::ScopedConnectionList conns;
};

} // namespace

TEST_F (RouteUITest, EachKindOfRouteShowsItsButtons)
{
	struct Case {
		const char* what;
		std::function<boost::shared_ptr<SORREL::Route> ()> make;
		bool solo_shown;
		bool rec_shown;
	};
	Case const cases[] = {
		{ "track", [this] { return new_track ("Track"); }, true, true },
		{ "bus", [this] { return new_bus ("Bus"); }, true, false },
		{ "master", [this] { return s->master_out (); }, false, false },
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
		EXPECT_FALSE (v->monitor_input_button->get_visible ()) << "the subclass shows the monitoring buttons";
		EXPECT_EQ (c.rec_shown, v->is_track ());
		EXPECT_EQ (c.rec_shown, v->is_audio_track ());
		EXPECT_FALSE (v->is_midi_track ());
		EXPECT_EQ ("route " + r->id ().to_s (), v->route_state_id ());
	}
}

TEST_F (RouteUITest, ARouteKeepsItsColourOrTakesTheOldGuiStateOrANewOne)
{
	GUIObjectState& st = AxisView::gui_object_state ();

	boost::shared_ptr<SORREL::Route> own = new_track ("Own");
	own->presentation_info ().set_color (0x11223344);
	std::string const own_id = "route " + own->id ().to_s ();
	st.set_property (own_id, "color", std::string ("65535:0:0"));
	std::unique_ptr<ButtonRow> a = view_of (own);
	EXPECT_EQ (0x11223344u, own->presentation_info ().color ()) << "its own colour wins";

	boost::shared_ptr<SORREL::Route> legacy = new_track ("Legacy");
	legacy->presentation_info ().set_color (0);
	st.set_property ("route " + legacy->id ().to_s (), "color", std::string ("65535:32768:0"));
	std::unique_ptr<ButtonRow> b = view_of (legacy);
	EXPECT_EQ (0xff8000ffu, legacy->presentation_info ().color ()) << "from the GUI state, fully opaque";
	EXPECT_FALSE (b->set_color_from_route ());

	boost::shared_ptr<SORREL::Route> none = new_track ("None");
	none->presentation_info ().set_color (0);
	std::unique_ptr<ButtonRow> c = view_of (none);
	EXPECT_TRUE (none->presentation_info ().color_set ()) << "a new colour";

	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Group");
	s->add_route_group (g);
	g->set_rgba (0x00ff00ff);
	g->add (none);
	Gdk::Color gc = c->route_color ();
	EXPECT_NE (0, gc.get_green ()) << "the group's colour when it shares colour";
	EXPECT_EQ (0, gc.get_red ());
	g->set_color_shared (false);
	EXPECT_TRUE (SORREL_UI_UTILS::gdk_color_from_rgba (none->presentation_info ().color ()) == c->route_color ());
	g->remove (none);
	s->remove_route_group (g);

	/* a view that goes takes its GUI state with it */
	ASSERT_TRUE (GUIObjectState::get_node (st.get_state (), own_id));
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
			r->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
		}
		changes.clear ();
		click (*v->rec_enable_button, c.button, c.state);
		EXPECT_EQ (c.one != none, armed (t1));
		EXPECT_EQ (c.two != none, armed (t2));
		EXPECT_EQ (c.one, changes.last[0]);
		EXPECT_EQ (c.two, changes.last[1]);
	}

	/* a double click: two presses toggle, the double-click event does nothing */
	t1->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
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
	click (*bv->rec_enable_button, 1, P | T);
	EXPECT_FALSE (armed (t1) || armed (t2));
}

TEST_F (RouteUITest, TheRecordButtonShowsArmingBlinkingAndTheRoll)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Armed");
	UIConfiguration& cfg = UIConfiguration::instance ();
	cfg.set_blink_rec_arm (false);
	std::unique_ptr<ButtonRow> v = view_of (t);
	SorrelButton& rec = *v->rec_enable_button;
	EXPECT_EQ (Off, rec.active_state ());

	t->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == ImplicitActive; }))
		<< "armed, not recording, no blinking: steady implicit";

	cfg.set_blink_rec_arm (true);
	v->blink_rec_display (false);
	EXPECT_EQ (Off, rec.active_state ()) << "the dark blink phase";
	v->blink_rec_display (true);
	EXPECT_EQ (ExplicitActive, rec.active_state ()) << "the lit blink phase";
	cfg.set_blink_rec_arm (false);
	run_pending ();
	EXPECT_EQ (ImplicitActive, rec.active_state ()) << "blinking off: steady again";

	/* a change made elsewhere reaches the button */
	t->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == Off; }));

	/* a second route bound to the view: the first one's changes no longer reach it */
	boost::shared_ptr<SORREL::Route> other = new_track ("Other");
	v->set_route (other);
	t->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	run_pending ();
	EXPECT_EQ (Off, rec.active_state ());
	other->rec_enable_control ()->set_value (1, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == ImplicitActive; }));

	/* disarming while rolling, when the configuration forbids it */
	SORREL::Config->set_disable_disarm_during_roll (true);
	s->request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return s->transport_rolling (); }));
	ASSERT_TRUE (run_until ([&] { return !rec.is_sensitive (); })) << "armed while rolling";
	other->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return rec.is_sensitive (); })) << "a disarmed one stays sensitive";
	s->request_transport_speed (0.0);
	ASSERT_TRUE (run_until ([&] { return !s->transport_rolling (); }));
	SORREL::Config->set_disable_disarm_during_roll (false);
}

TEST_F (RouteUITest, TheColourChooserAppliesOrRestoresTheColour)
{
	boost::shared_ptr<SORREL::Route> t = new_track ("Tint");
	t->presentation_info ().set_color (0x204060ff);
	std::unique_ptr<ButtonRow> v = view_of (t);
	std::unique_ptr<ButtonRow> w = view_of (t);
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

	d->get_colorsel ()->set_current_color (SORREL_UI_UTILS::gdk_color_from_rgba (0xc08000ff));
	d->response (Gtk::RESPONSE_CANCEL);
	run_pending ();
	EXPECT_EQ (0x204060ffu, t->presentation_info ().color ()) << "cancelled: the colour it had";
	EXPECT_TRUE (choosers ().empty ());

	w->choose_color ();
	run_pending ();
	ASSERT_EQ (1u, choosers ().size ());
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
	std::list<boost::shared_ptr<SORREL::MidiTrack> > ml = s->new_midi_track (1, "Steps");
	ASSERT_EQ (1u, ml.size ());
	boost::shared_ptr<SORREL::MidiTrack> mt = ml.front ();
	std::unique_ptr<ButtonRow> v = view_of (mt);
	EXPECT_TRUE (v->is_midi_track ());
	SorrelButton& rec = *v->rec_enable_button;

	mt->set_step_editing (true);
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == ExplicitActive; })) << "step entry lights it";
	click (rec, 3, 0);
	ASSERT_TRUE (v->record_menu ()) << "a context click still opens the menu";
	v->record_menu ()->popdown ();
	EXPECT_EQ ((std::vector<std::string> { "Rec-Safe", "Step Entry" }), labels (*v->record_menu ()));
	EXPECT_EQ ((std::vector<bool> { false, true }), checks (*v->record_menu ()));
	EXPECT_TRUE (mt->step_editing ());

	click (rec, 1, 0);
	EXPECT_FALSE (mt->step_editing ());
	EXPECT_FALSE (armed (mt)) << "the press only ends step entry";
	ASSERT_TRUE (run_until ([&] { return rec.active_state () == Off; }));
	EXPECT_FALSE (item (*v->record_menu (), 1)->get_active ());
	click (rec, 1, 0);
	EXPECT_TRUE (armed (mt)) << "the next press arms";

	/* armed: the menu's step entry is greyed out and toggles nothing */
	click (rec, 3, 0);
	v->record_menu ()->popdown ();
	EXPECT_FALSE (item (*v->record_menu (), 1)->is_sensitive ());
	item (*v->record_menu (), 1)->set_active (true);
	EXPECT_FALSE (mt->step_editing ());
	mt->rec_enable_control ()->set_value (0, Kiln::Controllable::NoGroup);
}
