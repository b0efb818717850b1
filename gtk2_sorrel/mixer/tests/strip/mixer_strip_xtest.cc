/* The mixer strip on a running session (dummy back end): what each kind
 * of route shows, rebinding the editor's strip, the wide layout at the
 * strip scale, the level meter's menu moving the engine's meter point,
 * trim and panner both ways with the engine, the route's active state,
 * its comment, name and colour, showing the sends to one bus, and
 * pictures of the strips. */
#include <cmath>
#include <cstdlib>
#include <functional>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/string_convert.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_list.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/sorrel.h"
#include "sorrel/speakers.h"

#include "app/gtk_sorrel_enums.h"
#include "config/gui_object_state.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_strip_fader.h"
#include "controls/binding_proxy.h"
#include "lanes/route_group_menu.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "strip/meter_scales.h"
#include "strip/mono_panner.h"
#include "strip/panner_2d.h"
#include "strip/panner_ui.h"
#include "strip/stereo_panner.h"
#include "tests/dummy_session.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"

using namespace SORREL;

namespace {

int const rate = 48000;

/* the popped-up menu, or none */
Gtk::Menu*
open_menu ()
{
	Gtk::Menu* found = 0;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (gtk_widget_get_visible (w) && GTK_IS_BIN (w) && GTK_IS_MENU (gtk_bin_get_child (GTK_BIN (w)))) {
			found = Glib::wrap (GTK_MENU (gtk_bin_get_child (GTK_BIN (w))));
		}
	}
	g_list_free (tops);
	return found;
}

std::string
item_label (Gtk::MenuItem& i)
{
	Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
	return l ? std::string (l->get_text ()) : std::string ();
}

Gtk::MenuItem*
item_named (Gtk::Menu* m, std::string const& label)
{
	for (Gtk::MenuItem& i : m->items ()) {
		if (item_label (i) == label) {
			return &i;
		}
	}
	return 0;
}

int
parents_holding (Gtk::Widget& w)
{
	return w.get_parent () ? 1 : 0;
}

} // namespace

class MixerStripTest : public DummySessionTest<UITest>
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		ASSERT_NO_FATAL_FAILURE (start_session ("mixstrip", played_session ()));
		UIConfiguration::instance ().load_state ();
		setup_gtk_sorrel_enums ();

		mono = session->routes ().new_audio_track (1, 2, nullptr, 1, "Vocal").front ();
		stereo = session->routes ().new_audio_track (2, 2, nullptr, 1, "Keys").front ();
		mix_bus = session->routes ().new_audio_route (2, 2, nullptr, 1, "Marten").front ();
		ASSERT_NE (0, mix_bus->mix_bus_number ());
		master = session->routes ().master_out ();
	}

	static void TearDownTestSuite ()
	{
		mono.reset ();
		stereo.reset ();
		mix_bus.reset ();
		master.reset ();
		end_session ();
	}

	void TearDown () override
	{
		for (MixerStrip* s : strips) {
			delete s;
		}
		strips.clear ();
		window.reset ();
		UIConfiguration::instance ().set_marten_strip_scale (1.0);
		drop_sends ();
	}

	/* Showing the sends to one bus: five tracks, two feeding bus A and
	 * one bus B, and the two busses, in strips side by side */
	void set_up_sends ()
	{
		for (int i = 1; i <= 5; ++i) {
			tracks.push_back (
				session->routes ()
					.new_audio_track (i == 1 ? 1 : 2, 2, nullptr, 1, "Send " + std::to_string (i))
					.front ());
		}
		RouteList b = session->routes ().new_audio_route (2, 2, nullptr, 2, "Aux");
		ASSERT_EQ (2u, b.size ());
		A = b.front ();
		B = b.back ();
		feed (tracks[0], A);
		feed (tracks[1], A);
		feed (tracks[2], B);
		std::vector<boost::shared_ptr<Route>> routes (tracks.begin (), tracks.end ());
		routes.push_back (A);
		routes.push_back (B);
		show (routes);
		ASSERT_EQ (7u, strips.size ());
	}

	/* after the strips went */
	void drop_sends ()
	{
		RouteUI::set_showing_sends_to (boost::shared_ptr<Route> ());
		for (auto const& r : tracks) {
			session->routes ().remove_route (r);
		}
		tracks.clear ();
		for (auto const& r : { A, B }) {
			if (r) {
				session->routes ().remove_route (r);
			}
		}
		A.reset ();
		B.reset ();
	}

	static void feed (boost::shared_ptr<Route> const& t, boost::shared_ptr<Route> const& bus, bool yn = true)
	{
		int const i = t->send_index_for (*bus);
		ASSERT_GE (i, 0);
		t->send_enable_control ((uint32_t) i)->set_value (yn ? 1.0 : 0.0, Kiln::Controllable::NoGroup);
	}

	/* a plain click on a view's show-sends button */
	static void click_show_sends (MixerStrip* s, guint button = 1)
	{
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button = button;
		/* the button's own signals: the strip does not place it on screen */
		gboolean taken = FALSE;
		g_signal_emit_by_name (s->show_sends_button->gobj (), "button-press-event", &ev, &taken);
		EXPECT_TRUE (taken);
		ev.type = GDK_BUTTON_RELEASE;
		g_signal_emit_by_name (s->show_sends_button->gobj (), "button-release-event", &ev, &taken);
		settle ();
	}

	/* the strip shows the send into bus, or its own outputs without one */
	static void expect_showing (MixerStrip* s, boost::shared_ptr<Route> const& bus)
	{
		boost::shared_ptr<Route> const r = s->route ();
		boost::shared_ptr<InternalSend> const send =
			bus ? r->internal_send_for (bus) : boost::shared_ptr<InternalSend> ();
		SCOPED_TRACE (r->name () + (send ? " showing its send" : " showing its outputs"));
		boost::shared_ptr<Delivery> const d = send ? boost::shared_ptr<Delivery> (send) : r->main_outs ();
		EXPECT_EQ (d, s->current_delivery);
		EXPECT_EQ ((bool) send, s->showing_send ());
		EXPECT_EQ (d->gain_control (), s->gpm.get_controllable ());
		EXPECT_EQ (d->peak_meter (), s->gpm.peak_meter ());
		EXPECT_EQ (d->amp (), s->gpm.amp ());
		EXPECT_EQ (d->panner (), s->panner ().panner ());
		EXPECT_EQ ((bool) send, s->panner ().send_drawing_mode ());
		EXPECT_TRUE (s->panner ().get_visible ());
		EXPECT_EQ (send ? "SendStripBase" : (r->is_track () ? "AudioTrackFader" : "AudioBusFader"),
			   s->gain_slider ().get_name ());
		if (send) {
			EXPECT_TRUE (send->metering ());
			EXPECT_EQ (r->meter_type (), send->peak_meter ()->meter_type ());
		}
		/* the route's own controls are out of use; an internal send has
		 * no output of its own */
		EXPECT_EQ (!send, s->input_button.is_sensitive ());
		EXPECT_EQ (!send, s->mute_button->is_sensitive ());
		EXPECT_EQ (!send, s->meter_point_button.is_sensitive ());
		EXPECT_EQ (!send, s->output_button.is_sensitive ());
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button = 3;
		bool const menu = s->level_meter_button_press (&ev);
		EXPECT_EQ (!send, menu) << "no meter menu for a send";
		if (menu) {
			if (Gtk::Menu* m = open_menu ()) {
				m->popdown ();
			}
		}
	}

	void expect_all_showing (boost::shared_ptr<Route> const& bus)
	{
		for (MixerStrip* s : strips) {
			expect_showing (s, bus);
		}
	}

	std::vector<boost::shared_ptr<AudioTrack>> tracks;
	boost::shared_ptr<Route> A, B;

	/* mixer strips, packed side by side in a window of their own */
	MixerStrip* show (std::vector<boost::shared_ptr<Route>> const& routes)
	{
		for (MixerStrip* s : strips) {
			delete s;
		}
		strips.clear ();
		window.reset (new Gtk::Window);
		window->set_title ("Mixer strips");
		window->move (20, 20);
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 2));
		window->add (*box);
		for (auto const& r : routes) {
			MixerStrip* s = new MixerStrip (*Mixer_UI::instance (), session, r, true);
			s->set_width_enum (Wide, Mixer_UI::instance ());
			box->pack_start (*s, false, false);
			strips.push_back (s);
		}
		box->show ();
		window->show ();
		EXPECT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
		settle ();
		return strips.front ();
	}

	static boost::shared_ptr<AudioTrack> mono;
	static boost::shared_ptr<AudioTrack> stereo;
	static boost::shared_ptr<Route> mix_bus;
	static boost::shared_ptr<Route> master;
	std::vector<MixerStrip*> strips;
	std::unique_ptr<Gtk::Window> window;
};

boost::shared_ptr<AudioTrack> MixerStripTest::mono;
boost::shared_ptr<AudioTrack> MixerStripTest::stereo;
boost::shared_ptr<Route> MixerStripTest::mix_bus;
boost::shared_ptr<Route> MixerStripTest::master;

TEST_F (MixerStripTest, EachKindOfRouteShowsItsOwnButtons)
{
	show ({ mono, mix_bus, master });
	struct Want {
		char const* name;
		bool output, group, inputs, record, solo_iso, style_bus;
		char const* meter_point; // the master meters what leaves it
	} const want[] = {
		{ "Vocal", false, true, true, true, true, false, "Post" },
		{ "Marten", false, true, false, false, true, true, "Post" },
		{ "Master", true, false, false, false, false, true, "Out" },
	};
	for (size_t i = 0; i < strips.size (); ++i) {
		MixerStrip* s = strips[i];
		Want const& w = want[i];
		SCOPED_TRACE (w.name);
		EXPECT_EQ (w.name, s->name ());
		EXPECT_EQ (w.output, s->output_button.get_visible ());
		EXPECT_EQ (w.group, (bool) s->group_button.get_parent ());
		EXPECT_EQ (w.inputs, s->input_box ().get_visible ());
		EXPECT_EQ (w.record, s->rec_enable_button->get_parent () != 0);
		EXPECT_EQ (w.solo_iso, s->solo_isolated_led->get_parent ()->is_sensitive ());
		/* showing its own outputs, every strip's VCA button is usable */
		EXPECT_TRUE (s->control_slave_ui.is_sensitive ());
		EXPECT_TRUE (s->width_button.has_icon () && s->hide_button.has_icon ());
		EXPECT_EQ (SorrelWidgets::SorrelButton::led_default_elements, s->solo_isolated_led->elements ());
		EXPECT_EQ (SorrelWidgets::SorrelButton::led_default_elements, s->solo_safe_led->elements ());
		EXPECT_EQ (w.style_bus ? "AudioBusStripBase" : "AudioTrackStripBase", s->get_name ());
		EXPECT_EQ (string_compose ("strip %1", s->route ()->id ().to_s ()), s->state_id ());
		EXPECT_EQ (w.meter_point, s->meter_point_button.get_text ());
		EXPECT_TRUE (s->name_button.is_drawable ()) << "the name is on screen";
		/* the fader section at the bottom shows this route */
		EXPECT_TRUE (s->fader_section ()->is_drawable ());
		EXPECT_EQ (s->route (), s->fader_section ()->section ()->route ());
		EXPECT_EQ (s->route ()->gain_control (), s->fader_section ()->fader_section ()->fader->control ());
		EXPECT_GT (s->fader_section ()->get_allocation ().get_y (), s->name_button.get_allocation ().get_y ());
	}
}

/* the editor's strip: bound again and again, it keeps each button once
 * and hears nothing more of a route it no longer shows */
TEST_F (MixerStripTest, RebindingTheEditorsStripLeavesNothingOfThePreviousRoute)
{
	std::unique_ptr<MixerStrip> s (new MixerStrip (*Mixer_UI::instance (), session, false));
	MixerStrip* const raw = s.get ();
	EXPECT_EQ ("", s->name ());
	EXPECT_EQ (-1, s->get_width_enum ());
	int deleted = 0;
	Kiln::ScopedConnection c;
	MixerStrip::CatchDeletion.connect_same_thread (c, [&] (MixerStrip* d) { deleted += d == raw; });

	boost::shared_ptr<Route> synth (session->routes ().new_midi_track (1, "Synth").front ());
	SorrelWidgets::SorrelButton* midi_in = 0;
	for (auto const& r : std::vector<boost::shared_ptr<Route>> { synth, synth, mono, mix_bus, stereo, stereo }) {
		SCOPED_TRACE (r->name ());
		/* a peak the previous route held */
		s->gpm.peak_display.set_text ("+2.5");
		s->gpm.peak_display.set_name ("MixerStripPeakDisplayPeak");
		s->set_route (r);
		EXPECT_EQ (r, s->route ());
		EXPECT_EQ ("-inf", s->gpm.peak_display.get_text ());
		EXPECT_EQ ("MixerStripPeakDisplay", s->gpm.peak_display.get_name ());
		/* one MIDI input button, kept from one MIDI track to the next */
		if (r == synth) {
			ASSERT_TRUE (s->midi_input_enable_button);
			EXPECT_TRUE (!midi_in || midi_in == s->midi_input_enable_button);
			midi_in = s->midi_input_enable_button;
			EXPECT_EQ (2u, s->input_box ().get_children ().size ());
		} else {
			EXPECT_FALSE (s->midi_input_enable_button);
			EXPECT_EQ (1u, s->input_box ().get_children ().size ());
		}
		EXPECT_EQ (r->is_track (), (bool) parents_holding (*s->rec_enable_button));
		EXPECT_EQ (1, parents_holding (s->group_button));
		EXPECT_EQ (r->is_track (), s->monitor_input_button->get_visible ());
	}
	EXPECT_TRUE (mono->set_name ("Vocal 2"));
	pump_events ();
	EXPECT_EQ ("Keys", s->name_button.get_tooltip_text ()) << "the first route's rename reached the strip";
	EXPECT_EQ ("", s->name_button.get_text ()) << "no name before the first layout";
	EXPECT_TRUE (mono->set_name ("Vocal"));
	pump_events ();

	s.reset ();
	EXPECT_EQ (1, deleted) << "the strip told of its end";
	session->routes ().remove_route (synth);
}

/* The MIDI input button of a MIDI track, clicked for real: it switches
 * the track's input and shows the engine's state, however that changed;
 * with Ctrl and Alt held the other MIDI tracks go the other way. */
TEST_F (MixerStripTest, TheMidiInputButtonSwitchesTheTracksInput)
{
	boost::shared_ptr<MidiTrack> keys =
		boost::dynamic_pointer_cast<MidiTrack> (session->routes ().new_midi_track (1, "Keys").front ());
	boost::shared_ptr<MidiTrack> pads =
		boost::dynamic_pointer_cast<MidiTrack> (session->routes ().new_midi_track (1, "Pads").front ());
	ASSERT_TRUE (keys && pads);
	MixerStrip* s = show ({ keys, pads });
	/* the input row is in the control section */
	for (MixerStrip* d : strips) {
		d->switch_ctrls (true);
	}
	settle ();
	ASSERT_TRUE (s->midi_input_enable_button);
	ASSERT_TRUE (until ([&] { return s->midi_input_enable_button->is_drawable (); }));
	SorrelWidgets::SorrelButton& b = *s->midi_input_enable_button;
	EXPECT_TRUE (b.has_icon ());
	EXPECT_TRUE (b.get_active ()) << "a new track takes its input";

	ASSERT_TRUE (click (b));
	ASSERT_TRUE (until ([&] { return !keys->input_active (); })) << "the click switched the input off";
	EXPECT_TRUE (until ([&] { return !b.get_active (); }));
	EXPECT_TRUE (pads->input_active ()) << "the other track keeps its own";

	keys->set_input_active (true);
	EXPECT_TRUE (until ([&] { return b.get_active (); })) << "the button follows the engine";

	/* exclusive: this one off again and every other MIDI track on; then on */
	pads->set_input_active (false);
	ASSERT_TRUE (xdo ({ "keydown", "ctrl+alt" }));
	click (b);
	ASSERT_TRUE (xdo ({ "keyup", "ctrl+alt" }));
	ASSERT_TRUE (until ([&] { return !keys->input_active () && pads->input_active (); }));
	EXPECT_TRUE (until ([&] { return strips[1]->midi_input_enable_button->get_active (); }));

	for (MixerStrip* d : strips) {
		delete d;
	}
	strips.clear ();
	session->routes ().remove_route (keys);
	session->routes ().remove_route (pads);
}

/* The number button shows the track's number while "track-name-number" is
 * on (a bus its number without the sign, the master none) and follows a
 * new order; the gain
 * automation button shows the gain's automation state in its short form. */
TEST_F (MixerStripTest, TheNumberAndGainAutomationButtonsFollowTheRoute)
{
	show ({ mono, stereo, mix_bus, master });
	for (MixerStrip* s : strips) {
		EXPECT_EQ ("", s->number_button.get_text ()) << s->name () << ": off by default";
	}
	session->config.set_track_name_number (true);
	ASSERT_TRUE (until ([&] { return strips[0]->number_button.get_visible (); }));
	struct {
		bool shown;
		std::string text;
	} const want[] = { { true, "1" }, { true, "2" }, { true, "1" }, { false, "-" } };
	for (size_t i = 0; i < strips.size (); ++i) {
		SCOPED_TRACE (strips[i]->name ());
		EXPECT_EQ (want[i].shown, strips[i]->number_button.get_visible ());
		EXPECT_EQ (want[i].text, strips[i]->number_button.get_text ());
	}
	int rw, rh;
	strips[0]->number_button.get_size_request (rw, rh);
	EXPECT_GT (rw, 0) << "room for two digits at least";

	/* the second track first: the numbers follow */
	PresentationInfo::order_t const o = mono->presentation_info ().order ();
	mono->set_presentation_order (stereo->presentation_info ().order ());
	stereo->set_presentation_order (o);
	PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));
	EXPECT_TRUE (until ([&] { return strips[0]->number_button.get_text () == "2"; }));
	EXPECT_EQ ("1", strips[1]->number_button.get_text ());
	stereo->set_presentation_order (mono->presentation_info ().order ());
	mono->set_presentation_order (o);
	PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));

	session->config.set_track_name_number (false);
	ASSERT_TRUE (until ([&] { return !strips[0]->number_button.get_visible (); }));
	EXPECT_EQ ("", strips[0]->number_button.get_text ());

	/* every automation state in its short form */
	boost::shared_ptr<AutomationList> gl = mono->gain_control ()->alist ();
	ASSERT_TRUE (gl);
	struct {
		AutoState state;
		char const* text;
	} const states[] = { { Play, "P" }, { Write, "W" }, { Touch, "T" }, { Latch, "L" }, { Off, "M" } };
	for (auto const& st : states) {
		gl->set_automation_state (st.state);
		EXPECT_TRUE (until ([&] { return strips[0]->gain_automation_button.get_text () == st.text; }))
			<< st.text << ": " << strips[0]->gain_automation_button.get_text ();
	}
}

TEST_F (MixerStripTest, AStripIsLaidOutWideAtTheStripScale)
{
	MixerStrip* s = show ({ mono });
	std::string const id = s->state_id ();
	struct Case {
		double scale;
		int width;
	} const cases[] = { { 1.0, 104 }, { 1.5, 156 }, { 0.7, 72 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.scale);
		UIConfiguration::instance ().set_marten_strip_scale (c.scale);
		AxisView::gui_object_state ().remove_property (id, "strip-width");
		s->clear_property_cache ();
		int told = 0;
		sigc::connection wc = s->WidthChanged.connect ([&] () { ++told; });

		s->set_width_enum (Wide, Mixer_UI::instance ());
		EXPECT_EQ (Mixer_UI::instance (), s->get_width_owner ());
		EXPECT_EQ ("", s->gui_property ("strip-width")) << "another owner stores nothing";

		s->set_width_enum (Narrow, s);
		EXPECT_EQ (Wide, s->get_width_enum ()) << "always wide";
		EXPECT_EQ ("Wide", s->gui_property ("strip-width"));
		EXPECT_EQ (2, told);
		int w, h;
		s->get_size_request (w, h);
		EXPECT_EQ (c.width, w);
		EXPECT_EQ (-1, h);
		wc.disconnect ();
	}

	/* a long name is shortened to the button, not the strip widened */
	UIConfiguration::instance ().set_marten_strip_scale (1.0);
	s->set_width_enum (Wide, s);
	ASSERT_TRUE (mono->set_name ("A very long name for a vocal track"));
	EXPECT_TRUE (until ([&] { return s->name_button.get_text () == mono->name (); }));
	settle ();
	EXPECT_EQ (104, s->get_allocation ().get_width ());
	EXPECT_EQ (s->name_button.get_allocation ().get_width () * 1024, s->name_button.layout_ellipsize_width ());
	ASSERT_TRUE (mono->set_name ("Vocal"));

	/* the width button: only the first button, and never narrow */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	EXPECT_FALSE (s->width_button_pressed (&ev));
	ev.button = 1;
	EXPECT_TRUE (s->width_button_pressed (&ev));
	EXPECT_EQ (Wide, s->get_width_enum ());

	s->set_packed (true);
	std::string yes, no;
	Kiln::bool_to_string (true, yes);
	Kiln::bool_to_string (false, no);
	EXPECT_EQ (yes, s->gui_property ("visible"));
	s->set_packed (false);
	EXPECT_EQ (no, s->gui_property ("visible"));
	EXPECT_FALSE (s->get_packed ());

	/* a new strip of this route finds its saved width */
	MixerStrip again (*Mixer_UI::instance (), session, mono, true);
	EXPECT_EQ (Wide, again.get_width_enum ());
	EXPECT_EQ (&again, again.get_width_owner ());
}

TEST_F (MixerStripTest, TheMasterSpacerShowsOnlyOnMixerMasterAndMixBusStrips)
{
	show ({ mono, mix_bus, master });
	bool const want[] = { false, true, true };
	for (size_t i = 0; i < strips.size (); ++i) {
		SCOPED_TRACE (strips[i]->name ());
		strips[i]->hide_master_spacer (false);
		EXPECT_EQ (want[i], strips[i]->master_spacer_shown ());
		strips[i]->hide_master_spacer (true);
		EXPECT_FALSE (strips[i]->master_spacer_shown ());
	}
	MixerStrip editor (*Mixer_UI::instance (), session, false);
	editor.set_route (master);
	editor.hide_master_spacer (false);
	EXPECT_FALSE (editor.master_spacer_shown ());
}

/* a right click on the level meter opens the menu; choosing a point
 * moves where the engine meters, and the button follows the engine */
/* a right press on the strip's level meter, which the gain meter hands
 * to the strip (the gain meter itself is not on screen) */
bool
meter_press (MixerStrip* s)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	ev.time = GDK_CURRENT_TIME;
	bool const taken = s->level_meter_button_press (&ev);
	settle ();
	return taken;
}

TEST_F (MixerStripTest, TheLevelMeterMenuMovesTheEnginesMeterPoint)
{
	MixerStrip* s = show ({ stereo });
	struct Case {
		char const* item;
		MeterPoint mp;
		char const* button;
		uint32_t audio; // channels the engine meters there
	} const cases[] = {
		{ "Input", MeterInput, "In", 2 },
		{ "Pre Fader", MeterPreFader, "Pre", 2 },
		{ "Custom", MeterCustom, "Custom", 2 },
		{ "Output", MeterOutput, "Out", 2 },
		{ "Post Fader", MeterPostFader, "Post", 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		MeterPoint const before = stereo->meter_point ();
		ASSERT_TRUE (meter_press (s));
		Gtk::Menu* m = open_menu ();
		ASSERT_TRUE (m) << "no menu";
		EXPECT_EQ (before, stereo->meter_point ()) << "opening the menu changed the route";
		EXPECT_EQ (21u, m->items ().size ()) << "points, types and the change-many items";
		Gtk::RadioMenuItem* cur = dynamic_cast<Gtk::RadioMenuItem*> (&m->items ()[(int) before]);
		ASSERT_TRUE (cur);
		EXPECT_TRUE (cur->get_active ()) << "the current point is checked";
		Gtk::MenuItem* i = item_named (m, c.item);
		ASSERT_TRUE (i);
		/* a peak held from the old point is not one of the new point */
		s->gpm.peak_display.set_text ("+2.5");
		i->activate ();
		m->popdown ();
		EXPECT_EQ (c.mp, stereo->meter_point ());
		EXPECT_EQ (c.audio, stereo->peak_meter ()->input_streams ().n_audio ());
		EXPECT_TRUE (until ([&] { return s->meter_point_button.get_text () == c.button; }))
			<< s->meter_point_button.get_text ();
		EXPECT_EQ ("-inf", s->gpm.peak_display.get_text ());
	}

	/* a meter type, and the change-many items name the current type */
	ASSERT_TRUE (meter_press (s));
	Gtk::Menu* m = open_menu ();
	ASSERT_TRUE (m);
	ASSERT_TRUE (item_named (m, "K20/RMS"));
	item_named (m, "K20/RMS")->activate ();
	m->popdown ();
	EXPECT_EQ (MeterK20, stereo->meter_type ());
	ASSERT_TRUE (until ([&] { return s->level_meter.bar (0); }));
	ASSERT_TRUE (meter_press (s));
	m = open_menu ();
	ASSERT_TRUE (m);
	EXPECT_TRUE (item_named (m, "Change all to K20/RMS"));
	EXPECT_TRUE (item_named (m, "Change same track-type to K20/RMS"));
	m->popdown ();
	stereo->set_meter_type (MeterPeak);

	/* the change-many items hand the type to the meter bridge, with the
	 * strip's kind of route */
	show ({ stereo, mix_bus, master });
	int const kinds[] = { 1, 3, 4 };
	for (size_t n = 0; n < strips.size (); ++n) {
		SCOPED_TRACE (strips[n]->name ());
		std::vector<int> got;
		sigc::connection mc = SorrelMeter::SetMeterTypeMulti.connect ([&] (int k, RouteGroup* g, MeterType t) {
			got.push_back (g || t != strips[n]->route ()->meter_type () ? 99 : k);
		});
		for (char const* label :
		     { "Change all in Group to %1", "Change all to %1", "Change same track-type to %1" }) {
			ASSERT_TRUE (until ([&] { return strips[n]->level_meter.bar (0); }));
			ASSERT_TRUE (meter_press (strips[n]));
			m = open_menu ();
			ASSERT_TRUE (m);
			std::string const item = string_compose (
				label, SorrelMeter::meter_type_string (strips[n]->route ()->meter_type ()));
			ASSERT_TRUE (item_named (m, item)) << item;
			item_named (m, item)->activate ();
			m->popdown ();
		}
		mc.disconnect ();
		EXPECT_EQ ((std::vector<int> { -1, 0, kinds[n] }), got);
	}
	s = strips.front ();

	/* other buttons pass the press on */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;
	EXPECT_FALSE (s->level_meter_button_press (&ev));
	ev.button = 2;
	EXPECT_FALSE (s->level_meter_button_press (&ev));
}

/* the meter-point and fader-automation buttons of the bottom row, clicked
 * for real, open their menus; a choice reaches the engine */
TEST_F (MixerStripTest, TheBottomRowButtonsOpenTheirMenusAndReachTheEngine)
{
	MixerStrip* s = show ({ stereo });
	/* a real click on the button, then the named item of the menu it opens */
	auto choose = [] (Gtk::Widget& button, char const* item) {
		Gtk::Menu* m = 0;
		ASSERT_TRUE (click (button));
		ASSERT_TRUE (until ([&] { return (m = open_menu ()) != 0; })) << "no menu";
		Gtk::MenuItem* i = item_named (m, item);
		ASSERT_TRUE (i);
		i->activate ();
		m->popdown ();
		settle ();
	};
	MeterPoint const was = stereo->meter_point ();
	ASSERT_NO_FATAL_FAILURE (choose (s->meter_point_button, "Input"));
	EXPECT_EQ (MeterInput, stereo->meter_point ());
	EXPECT_TRUE (until ([&] { return s->meter_point_button.get_text () == "In"; }))
		<< s->meter_point_button.get_text ();
	stereo->set_meter_point (was, false);

	boost::shared_ptr<AutomationList> gl = stereo->gain_control ()->alist ();
	ASSERT_TRUE (gl);
	ASSERT_NO_FATAL_FAILURE (choose (s->gain_automation_button, "Play"));
	EXPECT_EQ (Play, gl->automation_state ());
	EXPECT_TRUE (until ([&] { return s->gain_automation_button.get_text () == "P"; }))
		<< s->gain_automation_button.get_text ();
	gl->set_automation_state (Off);
}

TEST_F (MixerStripTest, TrimAndPannerMoveTheEngineControlsAndFollowThem)
{
	show ({ mono, mix_bus });
	MixerStrip* track = strips[0];
	MixerStrip* bus = strips[1];
	boost::shared_ptr<AutomationControl> trim = mono->trim_control ();
	trim->set_value (trim->normal (), Kiln::Controllable::NoGroup);
	pump_events ();
	/* the strip's own knob is bound but not placed: the fader section's
	 * trim is the one on screen */
	EXPECT_FALSE (track->trim_knob.is_drawable ());
	EXPECT_EQ (trim, track->trim_knob.get_controllable ());
	MartenStripFader* section = track->fader_section ()->fader_section ();
	ASSERT_TRUE (section->trim_knob->visible ());
	EXPECT_EQ (trim, section->trim_knob->control ());

	/* 40 pixels up on the section's knob: a tenth of the range */
	float const p0 = trim->get_interface (false);
	ASSERT_TRUE (drag (*section->trim_knob, 0, -40));
	EXPECT_NEAR (p0 + 0.1f, trim->get_interface (false), 0.03);
	EXPECT_FALSE (trim->touching ()) << "the release ended the touch";
	trim->set_value (trim->upper (), Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return track->trim_knob.position () == 1.f; }));

	/* the mono track and the mix bus pan with the drawn one-dimensional
	 * panner, over their own panners */
	for (boost::shared_ptr<Route> const& r : std::vector<boost::shared_ptr<Route>> { mono, mix_bus }) {
		SCOPED_TRACE (r->name ());
		PannerUI& p = (r == mono ? track : bus)->panner ();
		ASSERT_TRUE (p.is_bound ());
		EXPECT_EQ (r->panner (), p.panner ());
		EXPECT_EQ (1u, p.available_panners ().size ());
		ASSERT_TRUE (p.mono_widget ());
		EXPECT_EQ (r->panner (), p.mono_widget ()->get_panner ());
		EXPECT_FALSE (p.stereo_widget () || p.panner_2d () || p.placeholder ());
	}
	trim->set_value (trim->normal (), Kiln::Controllable::NoGroup);

	/* refreshes queued by a change of ports go with a strip that goes first */
	track->io_changed_proxy ();
	for (MixerStrip* d : strips) {
		delete d;
	}
	strips.clear ();
	pump_events ();
}

/* a temporary text on the slate gives way to the route's name after a
 * second or two; an empty one changes nothing */
TEST_F (MixerStripTest, ASlateTextGivesWayToTheRoutesName)
{
	MixerStrip* s = show ({ mono });
	MartenSlate* slate = s->fader_section ()->fader_section ()->slate;
	ASSERT_TRUE (slate);
	ASSERT_TRUE (until ([&] { return slate->text == mono->name (); }));
	s->set_slate_text ("");
	EXPECT_FALSE (s->showing_temporary_text ());
	EXPECT_EQ (mono->name (), slate->text);

	s->set_slate_text ("-6.0 dB");
	EXPECT_TRUE (s->showing_temporary_text ());
	EXPECT_EQ ("-6.0 dB", slate->text);
	s->set_slate_text ("");
	EXPECT_EQ ("-6.0 dB", slate->text) << "an empty text keeps the one shown";
	EXPECT_TRUE (until ([&] { return !s->showing_temporary_text (); }));
	EXPECT_EQ (mono->name (), slate->text);
}

/* Outputs added to a track bring the speaker panner to its shell; the
 * strip's holder, bound off screen, follows, and the fader section's pan
 * knob turns the speaker panner's azimuth. */
TEST_F (MixerStripTest, AStripWhoseTrackHasFourOutputsPansWithTheSpeakerPanner)
{
	show ({ mono });
	MixerStrip* track = strips[0];
	PannerUI& p = track->panner ();
	for (int i = 0; i < 2; ++i) {
		ASSERT_EQ (0, mono->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	}
	ASSERT_TRUE (mono->panner ());
	EXPECT_EQ ("urn:martenzeta:panner:vbap", mono->panner ()->uri ());
	EXPECT_TRUE (until ([&] { return p.panner () == mono->panner () && p.panner_2d (); }));
	EXPECT_TRUE (until ([&] { return p.available_panners ().count ("urn:martenzeta:panner:vbap") == 1; }));
	EXPECT_EQ (1u, p.available_panners ().size ());
	EXPECT_FALSE (p.panner_2d ()->is_drawable ()) << "the holder is not placed";

	boost::shared_ptr<AutomationControl> az = mono->pan_azimuth_control ();
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
	MartenStripFader* section = track->fader_section ()->fader_section ();
	ASSERT_TRUE (section->pan_knob->visible ());
	EXPECT_EQ (az, section->pan_knob->control ());
	ASSERT_TRUE (drag (*section->pan_knob, 0, -40));
	EXPECT_NE (0.5, az->get_value ()) << "the knob turns the speaker panner";
	EXPECT_DOUBLE_EQ (az->get_value (), mono->panner ()->get_position ());
	EXPECT_TRUE (until (
		[&] { return fabs (p.panner_2d ()->position ().position.azi - az->get_value () * 360) < 1e-6; }));

	for (uint32_t n = 3; n >= 2; --n) {
		ASSERT_EQ (0, mono->output ()->remove_port (mono->output ()->audio (n).get (), nullptr));
	}
	EXPECT_EQ ("urn:martenzeta:panner:mono", mono->panner ()->uri ());
	EXPECT_TRUE (until ([&] { return p.panner () == mono->panner () && p.mono_widget () && !p.panner_2d (); }));
	az->set_value (0.5, Kiln::Controllable::NoGroup);
}

/* The console has no place for the strip's panner holder: an edit click
 * (Ctrl and the right button) on the pan knob opens the holder's menu
 * without turning the knob, and its "Edit..." opens the editor; a route
 * panned over four outputs gets the two-dimensional window with a width. */
TEST_F (MixerStripTest, AnEditClickOnThePanKnobOpensThePannersMenuAndItsWindow)
{
	MixerStrip* s = show ({ stereo });
	PannerUI& p = s->panner ();
	MartenStripFader* section = s->fader_section ()->fader_section ();
	boost::shared_ptr<AutomationControl> az = stereo->pan_azimuth_control ();
	auto edit_click = [&] () -> Gtk::Menu* {
		int x, y;
		EXPECT_TRUE (centre_of (*section->pan_knob, x, y));
		EXPECT_TRUE (move_pointer (x, y));
		EXPECT_TRUE (xdo ({ "keydown", "ctrl" }));
		EXPECT_TRUE (xdo ({ "click", "3" }));
		EXPECT_TRUE (xdo ({ "keyup", "ctrl" }));
		settle (10);
		Gtk::Menu* m = 0;
		EXPECT_TRUE (until ([&] {
			m = open_menu ();
			return m && m->get_window () && m->get_window ()->is_viewable ();
		})) << "the panner's menu";
		settle (5);
		return m;
	};
	const double was = az->get_value ();
	Gtk::Menu* m = edit_click ();
	ASSERT_TRUE (m);
	EXPECT_TRUE (item_named (m, "Bypass") && item_named (m, "Reset") && item_named (m, "Edit..."));
	EXPECT_EQ (was, az->get_value ()) << "the knob did not turn";
	item_named (m, "Edit...")->activate ();
	m->popdown ();
	ASSERT_TRUE (until ([&] { return p.pan_widget () && p.pan_widget ()->current_editor_window (); }))
		<< "the balance's numbers";
	p.pan_widget ()->current_editor_window ()->hide ();

	for (int i = 0; i < 2; ++i) {
		ASSERT_EQ (0, stereo->output ()->add_port (std::string (), nullptr, DataType (DataType::AUDIO)));
	}
	ASSERT_TRUE (until ([&] { return p.panner () == stereo->panner () && p.panner_2d (); }));
	m = edit_click ();
	ASSERT_TRUE (m);
	ASSERT_TRUE (item_named (m, "Edit..."));
	item_named (m, "Edit...")->activate ();
	m->popdown ();
	ASSERT_TRUE (until ([&] { return p.panner_2d_window () && p.panner_2d_window ()->is_visible (); }));
	Panner2dWindow* win = p.panner_2d_window ();
	EXPECT_TRUE (win->width_box ().is_sensitive ()) << "two inputs have a width";
	Panner2d& big = win->panner ();
	ASSERT_TRUE (until ([&] { return big.get_window () && big.get_window ()->is_viewable (); }));
	settle ();
	pointer_to_corner ();
	PixelBox const box = { 0, 0, big.get_allocation ().get_width (), big.get_allocation ().get_height () };
	Glib::RefPtr<Gdk::Pixbuf> const wide = grab_pixels (big);
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	wd->set_value (0.25, Kiln::Controllable::NoGroup);
	pump_events ();
	settle (10);
	EXPECT_GT (differing_pixels (wide, grab_pixels (big), box), 100) << "the strip's panner drawn narrower";
	wd->set_value (1.0, Kiln::Controllable::NoGroup);
	win->hide ();
	for (uint32_t n = 3; n >= 2; --n) {
		ASSERT_EQ (0, stereo->output ()->remove_port (stereo->output ()->audio (n).get (), nullptr));
	}
	EXPECT_TRUE (until ([&] { return !p.panner_2d (); }));
}

TEST_F (MixerStripTest, TheStripFollowsTheRoutesActiveStateNameColourAndComment)
{
	MixerStrip* s = show ({ mono });

	mono->set_active (false);
	EXPECT_TRUE (until ([&] { return s->get_name () == "AudioTrackStripBaseInactive"; }));
	mono->set_active (true);
	EXPECT_TRUE (until ([&] { return s->get_name () == "AudioTrackStripBase"; }));

	ASSERT_TRUE (mono->set_name ("Lead"));
	EXPECT_TRUE (until ([&] { return s->name_button.get_text () == "Lead"; }));
	EXPECT_EQ ("Lead", s->name_button.get_tooltip_text ());
	ASSERT_TRUE (mono->set_name ("Vocal"));

	mono->presentation_info ().set_color (0x336699ff);
	mono->PresentationInfoChanged ();
	EXPECT_TRUE (until ([&] {
		Gdk::Color const c = s->color ();
		return c.get_red () >> 8 == 0x33 && c.get_blue () >> 8 == 0x99 &&
		       s->name_button.active_color () == SORREL_UI_UTILS::gdk_color_to_rgba (c);
	})) << std::hex
	    << s->name_button.active_color ();
	bool fixed = false;
	uint32_t const rgba = SORREL_UI_UTILS::gdk_color_to_rgba (s->color ());
	EXPECT_EQ (rgba, s->number_button.inactive_color (&fixed));
	EXPECT_TRUE (fixed) << "the number takes the route's colour in both states";
	EXPECT_EQ (rgba, s->number_button.active_color ());

	/* the gain fader moves the route's gain and follows it */
	boost::shared_ptr<AutomationControl> g = mono->gain_control ();
	g->set_value (g->normal (), Kiln::Controllable::NoGroup);
	pump_events ();
	ASSERT_TRUE (drag (*s->fader_section ()->fader_section ()->fader, 0, 30));
	EXPECT_LT (g->get_value (), g->normal ());
	g->set_value (g->normal (), Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until (
		[&] { return fabs (s->gain_slider ().get_adjustment ().get_value () - g->get_interface ()) < 1e-6; }));

	/* the comment: edited in its window, kept by the route; its button is
	 * in the signal-path section, off by default on a screen this low */
	s->sync_switchers (false, false, true);
	settle ();
	ASSERT_TRUE (click (s->comment_button));
	ASSERT_TRUE (s->comment_window ());
	EXPECT_TRUE (s->comment_window ()->get_visible ());
	Gtk::TextView* area = dynamic_cast<Gtk::TextView*> (s->comment_window ()->get_child ());
	ASSERT_TRUE (area);
	area->get_buffer ()->set_text ("needs a retake");
	s->comment_window ()->hide ();
	EXPECT_EQ ("needs a retake", mono->comment ());
	EXPECT_TRUE (until ([&] { return s->comment_button.get_text () == "needs"; }));
	EXPECT_EQ ("needs a retake", s->comment_button.get_tooltip_text ());
	mono->set_comment ("");
	EXPECT_TRUE (until ([&] { return s->comment_button.get_text () == "Comments"; }));
	EXPECT_EQ ("", area->get_buffer ()->get_text ()) << "the window follows the route";
}

/* the labels of a menu, "-" for a separator, "!" before an insensitive item */
std::vector<std::string>
menu_labels (Gtk::Menu* m)
{
	std::vector<std::string> out;
	for (Gtk::MenuItem& i : m->items ()) {
		if (dynamic_cast<Gtk::SeparatorMenuItem*> (&i)) {
			out.push_back ("-");
		} else {
			out.push_back ((i.get_sensitive () ? "" : "!") + item_label (i));
		}
	}
	return out;
}

TEST_F (MixerStripTest, TheRouteMenuOffersWhatTheKindOfRouteAllows)
{
	typedef std::vector<std::string> L;
	struct Case {
		char const* why;
		boost::shared_ptr<Route> route;
		L items;
	};
	Case const cases[] = {
		{ "an audio track", mono,
		  L { "Rename...", "Color...", "Comments...", "Inputs...", "Outputs...", "-", "Save As Template...",
		      "-", "Active", "-", "Protect Against Denormals" } },
		{ "a mix bus: no inputs, template or active state", mix_bus,
		  L { "Rename...", "Color...", "Comments...", "Outputs...", "-", "Protect Against Denormals" } },
		{ "the master: not even renamed", master,
		  L { "!Rename...", "Color...", "Comments...", "Outputs...", "-", "Protect Against Denormals" } },
	};
	for (Case const& c : cases) {
		MixerStrip* s = show ({ c.route });
		s->list_route_operations ();
		ASSERT_TRUE (s->route_operations_menu ()) << c.why;
		EXPECT_EQ (c.items, menu_labels (s->route_operations_menu ())) << c.why;
	}

	MixerStrip* s = show ({ mono });
	/* armed, the track keeps its name */
	mono->rec_enable_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	s->list_route_operations ();
	EXPECT_FALSE (item_named (s->route_operations_menu (), "Rename...")->get_sensitive ());
	mono->rec_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	s->list_route_operations ();
	EXPECT_TRUE (item_named (s->route_operations_menu (), "Rename...")->get_sensitive ());

	/* "Active" shows the state of its building and flips it */
	Gtk::CheckMenuItem* active =
		dynamic_cast<Gtk::CheckMenuItem*> (item_named (s->route_operations_menu (), "Active"));
	ASSERT_TRUE (active);
	EXPECT_TRUE (active->get_active ());
	active->activate ();
	EXPECT_FALSE (mono->active ());
	s->list_route_operations ();
	active = dynamic_cast<Gtk::CheckMenuItem*> (item_named (s->route_operations_menu (), "Active"));
	EXPECT_FALSE (active->get_active ());
	active->activate ();
	EXPECT_TRUE (mono->active ());

	/* denormal protection reaches the engine route both ways */
	for (bool on : { true, false }) {
		s->list_route_operations ();
		Gtk::CheckMenuItem* d = dynamic_cast<Gtk::CheckMenuItem*> (
			item_named (s->route_operations_menu (), "Protect Against Denormals"));
		ASSERT_TRUE (d);
		EXPECT_EQ (!on, d->get_active ());
		d->set_active (on);
		EXPECT_EQ (on, mono->denormal_protection ());
	}

	/* a left click on the name opens the menu; the middle button is left
	 * to others */
	ASSERT_TRUE (click (s->name_button));
	EXPECT_TRUE (until ([&] { return open_menu () == s->route_operations_menu (); }));
	s->route_operations_menu ()->popdown ();
	GdkEventButton middle = {};
	middle.type = GDK_BUTTON_PRESS;
	middle.button = 2;
	EXPECT_FALSE (s->name_button_button_press (&middle));
	EXPECT_FALSE (s->number_button_button_press (&middle));

	/* the button number the menu pops up with decides which release
	 * chooses an item: only the name button's right press keeps 3 */
	struct Press {
		char const* where;
		std::function<bool (GdkEventButton*)> press;
		guint popped_with;
	} const presses[] = {
		{ "name button", [s] (GdkEventButton* e) { return s->name_button_button_press (e); }, 3 },
		{ "number button", [s] (GdkEventButton* e) { return s->number_button_button_press (e); }, 1 },
		{ "fader section", [s] (GdkEventButton* e) { return s->chan_strip_button_press (e); }, 1 },
		{ "sends tab", [s] (GdkEventButton* e) { return s->bus_switcher_press (e); }, 1 },
		{ "EQ tab", [s] (GdkEventButton* e) { return s->eq_switcher_press (e); }, 1 },
		{ "signal path tab", [s] (GdkEventButton* e) { return s->ctrls_switcher_press (e); }, 1 },
	};
	for (Press const& p : presses) {
		SCOPED_TRACE (p.where);
		GdkEventButton right = {};
		right.type = GDK_BUTTON_PRESS;
		right.button = 3;
		right.time = GDK_CURRENT_TIME;
		EXPECT_TRUE (p.press (&right));
		ASSERT_TRUE (until ([&] { return open_menu () == s->route_operations_menu (); }));
		EXPECT_EQ (p.popped_with, GTK_MENU_SHELL (s->route_operations_menu ()->gobj ())->button);
		s->route_operations_menu ()->popdown ();
	}
}

/* the route menu offers pin connections only for the user's own plug-ins */
TEST_F (MixerStripTest, OnlyShownUserPluginsCountForThePinConnectionsItem)
{
	struct Case {
		char const* why;
		bool channelstrip, shown, offered;
	} const cases[] = {
		{ "a plug-in the user added", false, true, true },
		{ "one hidden from the user", false, false, false },
		{ "a channel-strip stage", true, true, false },
	};
	MixerStrip* s = show ({ stereo });
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		double const sr = (double) session->sample_rate ();
		boost::shared_ptr<PluginInsert> pi (new PluginInsert (
			*session, "plugin_marten_eq",
			[sr] () {
				return boost::shared_ptr<SORREL::Plugin> (
					new SORREL::LadspaPlugin (Route::strip_library (), "plugin_marten_eq", sr));
			},
			2));
		pi->set_is_channelstrip (c.channelstrip);
		pi->set_display_to_user (c.shown);
		ASSERT_EQ (0, stereo->add_processor (pi));
		s->list_route_operations ();
		ASSERT_TRUE (s->route_operations_menu ());
		EXPECT_EQ (c.offered, (bool) item_named (s->route_operations_menu (), "Pin Connections..."));
		/* the route keeps its strip stages: a plain plug-in again to go */
		pi->set_is_channelstrip (false);
		ASSERT_EQ (0, stereo->remove_processor (pi));
	}
}

TEST_F (MixerStripTest, CommentAndGroupButtonsAbbreviateWhatTheyShow)
{
	MixerStrip* s = show ({ mono });
	struct Case {
		char const* comment;
		char const* label;
		char const* style;
	};
	Case const cases[] = {
		{ "three word comment", "three", "comment button" },
		{ " begins with a space", "Comments", "comment button" },
		{ "first\nsecond line", "first", "comment button" },
		{ "", "Comments", "generic button" },
	};
	for (Case const& c : cases) {
		mono->set_comment (c.comment);
		EXPECT_TRUE (until ([&] { return s->comment_button.get_text () == c.label; })) << c.comment;
		EXPECT_EQ (c.style, s->comment_button.get_name ()) << c.comment;
		EXPECT_EQ (*c.comment ? std::string (c.comment) : std::string ("Click to add/edit comments"),
			   std::string (s->comment_button.get_tooltip_text ()));
	}

	EXPECT_EQ ("Grp", s->group_button.get_text ());
	RouteGroup* g = new RouteGroup (*session, "Backing Vocals");
	session->groups ().add_route_group (g);
	g->add (mono);
	EXPECT_TRUE (until ([&] { return s->group_button.get_text () == Kiln::short_version ("Backing Vocals", 5); }));
	EXPECT_LE (s->group_button.get_text ().size (), 6u);

	/* the group menu opens over the button with the group chosen; the
	 * right button does nothing but is taken */
	ASSERT_TRUE (click (s->group_button));
	ASSERT_TRUE (s->route_group_menu ());
	EXPECT_TRUE (until ([&] { return open_menu () == s->route_group_menu ()->menu (); }));
	Gtk::RadioMenuItem* chosen =
		dynamic_cast<Gtk::RadioMenuItem*> (item_named (s->route_group_menu ()->menu (), "Backing Vocals"));
	ASSERT_TRUE (chosen);
	EXPECT_TRUE (chosen->get_active ());
	s->route_group_menu ()->menu ()->popdown ();
	GdkEventButton right = {};
	right.type = GDK_BUTTON_PRESS;
	right.button = 3;
	EXPECT_TRUE (s->select_route_group (&right));

	g->remove (mono);
	EXPECT_TRUE (until ([&] { return s->group_button.get_text () == "Grp"; }));
	session->groups ().remove_route_group (g);
}

TEST_F (MixerStripTest, APictureOfThreeStrips)
{
	show ({ mono, mix_bus, master });
	mono->set_comment ("lead vocal");
	stereo->set_meter_point (MeterPreFader);
	for (int i = 0; i < 5; ++i) {
		for (MixerStrip* s : strips) {
			s->fast_update ();
		}
		settle ();
	}
	xdo ({ "mousemove", "0", "0" }); // no tooltip over the strips
	settle (25);
	int const w = window->get_allocation ().get_width ();
	int const h = window->get_allocation ().get_height ();
	EXPECT_EQ (3 * 104 + 2 * 2, w);
	Glib::RefPtr<Gdk::Pixbuf> shot =
		Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (window->get_window ()), 0, 0, w, h);
	ASSERT_TRUE (shot);
	shot->save (root + "/strips.png", "png");
	if (char const* keep = getenv ("MZ_MIXER_STRIP_SHOT")) {
		shot->save (keep, "png");
	}
	mono->set_comment ("");
	stereo->set_meter_point (MeterPostFader);
}

/* the choice of bus made on a bus's show-sends button turns the feeding
 * strips' fader, meter and panner to their sends and every other strip
 * to its own outputs */
TEST_F (MixerStripTest, ABussesShowSendsButtonTurnsItsFeedersToTheirSends)
{
	set_up_sends ();
	MixerStrip* const a = strips[5];
	MixerStrip* const b = strips[6];
	expect_all_showing (boost::shared_ptr<Route> ());

	/* on a track's view the button does nothing */
	click_show_sends (strips[0]);
	EXPECT_FALSE (RouteUI::showing_sends_to ());

	/* the send's meter takes its route's meter type */
	tracks[1]->set_meter_type (MeterK20);
	click_show_sends (a);
	EXPECT_EQ (A, RouteUI::showing_sends_to ());
	expect_all_showing (A);
	EXPECT_EQ (MeterK20, tracks[1]->internal_send_for (A)->peak_meter ()->meter_type ());
	EXPECT_TRUE (a->show_sends_blinking ());
	EXPECT_FALSE (b->show_sends_blinking ());

	/* the fader moves the send's level, not the track's */
	boost::shared_ptr<InternalSend> const s1 = tracks[0]->internal_send_for (A);
	double const track_gain = tracks[0]->gain_control ()->get_value ();
	strips[0]->gpm.gain_adjustment ().set_value (gain_to_slider_position_with_max (0.5, Config->get_max_gain ()));
	EXPECT_NEAR (0.5, s1->gain_control ()->get_value (), 0.01);
	EXPECT_EQ (track_gain, tracks[0]->gain_control ()->get_value ());
	/* and follows it */
	s1->gain_control ()->set_value (0.25, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return strips[0]->gpm.gain_display.get_text () == "-12.0"; }))
		<< strips[0]->gpm.gain_display.get_text ();

	/* a context click neither shows the other bus nor ends the display */
	click_show_sends (b, 3);
	EXPECT_EQ (A, RouteUI::showing_sends_to ());

	/* straight from A's sends to B's: A's feeders stop metering */
	click_show_sends (b);
	EXPECT_EQ (B, RouteUI::showing_sends_to ());
	expect_all_showing (B);
	EXPECT_FALSE (s1->metering ());
	EXPECT_FALSE (tracks[1]->internal_send_for (A)->metering ());
	EXPECT_FALSE (a->show_sends_blinking ());
	EXPECT_FALSE (a->show_sends_button->get_active ());
	EXPECT_TRUE (b->show_sends_blinking ());

	/* B again ends the display */
	click_show_sends (b);
	EXPECT_FALSE (RouteUI::showing_sends_to ());
	expect_all_showing (boost::shared_ptr<Route> ());
	EXPECT_FALSE (tracks[2]->internal_send_for (B)->metering ());
	EXPECT_FALSE (b->show_sends_blinking ());
}

TEST_F (MixerStripTest, AShownSendThatGoesRevertsItsStrip)
{
	set_up_sends ();
	RouteUI::set_showing_sends_to (A);
	settle ();
	expect_showing (strips[0], A);
	boost::shared_ptr<InternalSend> const gone = tracks[0]->internal_send_for (A);
	feed (tracks[0], A, false);
	EXPECT_TRUE (until ([&] { return !strips[0]->showing_send (); }));
	expect_showing (strips[0], boost::shared_ptr<Route> ());
	EXPECT_FALSE (gone->metering ());
	expect_showing (strips[1], A);

	/* a strip bound anew while a bus is shown starts at its own outputs */
	strips[1]->set_route (tracks[1]);
	expect_showing (strips[1], boost::shared_ptr<Route> ());
	EXPECT_FALSE (tracks[1]->internal_send_for (A)->metering ()) << "the strip let go of it";
}

TEST_F (MixerStripTest, APictureOfTheSendsToOneBus)
{
	set_up_sends ();
	tracks[0]->internal_send_for (A)->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	click_show_sends (strips[5]);
	for (int i = 0; i < 5; ++i) {
		for (MixerStrip* s : strips) {
			s->fast_update ();
		}
		settle ();
	}
	xdo ({ "mousemove", "0", "0" });
	settle (25);
	int const w = window->get_allocation ().get_width ();
	int const h = window->get_allocation ().get_height ();
	Glib::RefPtr<Gdk::Pixbuf> shot =
		Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (window->get_window ()), 0, 0, w, h);
	ASSERT_TRUE (shot);
	shot->save (root + "/sends.png", "png");
	if (char const* keep = getenv ("MZ_SEND_DISPLAY_SHOT")) {
		shot->save (keep, "png");
	}
	EXPECT_EQ ("-6.0", strips[0]->gpm.gain_display.get_text ());
	EXPECT_EQ ("0.0", strips[3]->gpm.gain_display.get_text ());
}

/* The holder's drawn panners in a window of their own (a strip's holder
 * is bound but not placed): a drag moves the engine's control within one
 * touch, playback moves the picture, and each position looks different. */
TEST_F (MixerStripTest, TheDrawnPannersFollowTheEngineBothWaysAndADragTouchesTheControl)
{
	window.reset (new Gtk::Window);
	window->set_title ("Panners");
	window->move (20, 20);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox (false, 4));
	window->add (*box);
	PannerUI mono_ui (session);
	PannerUI stereo_ui (session);
	box->pack_start (mono_ui, false, false);
	box->pack_start (stereo_ui, false, false);
	window->set_default_size (160, -1);
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	mono_ui.set_panner (mono->panner_shell (), mono->panner ());
	stereo_ui.set_panner (ps, ps->panner ());
	mono_ui.show_all ();
	stereo_ui.show_all ();
	box->show ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();

	MonoPanner* mp = mono_ui.mono_widget ();
	StereoPanner* sp = stereo_ui.stereo_widget ();
	ASSERT_TRUE (mp);
	ASSERT_TRUE (sp);
	EXPECT_FALSE (mono_ui.stereo_widget ());
	EXPECT_EQ (35, mp->get_allocation ().get_height ());

	boost::shared_ptr<AutomationControl> az = mono->pan_azimuth_control ();
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
	pointer_to_corner ();
	PixelBox const mono_box = box_in (*mp, *window);
	Glib::RefPtr<Gdk::Pixbuf> const centre = grab_pixels (*window);

	/* a quarter of the width to the left: out of the centre's hold, then
	 * the rest of the way */
	const int w = mp->get_allocation ().get_width ();
	int x, y;
	ASSERT_TRUE (screen_origin (*mp, x, y));
	ASSERT_TRUE (drag_between (x + w / 2, y + 25, x + w / 4, y + 25));
	const double dragged = az->get_value ();
	EXPECT_LT (dragged, 0.35);
	EXPECT_GT (dragged, 0.1);
	EXPECT_FALSE (az->touching ()) << "the release ended the touch";
	char want[64];
	snprintf (want, sizeof want, "L:%3d R:%3d", (int) rint ((1 - dragged) * 100), (int) rint (dragged * 100));
	EXPECT_TRUE (until ([&] { return mp->tooltip_text () == want; })) << mp->tooltip_text ();
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> const left = grab_pixels (*window);
	EXPECT_GT (differing_pixels (centre, left, mono_box), 20) << "the marker moved";

	az->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
	pointer_to_corner ();
	EXPECT_EQ (0, differing_pixels (centre, grab_pixels (*window), mono_box)) << "the centre drawn again";

	/* playback moves the widget: a ramp hard left, played while rolling */
	az->alist ()->add (0.0, 0.0, false, false);
	az->alist ()->add (rate / 10.0, 0.0, false, false);
	az->set_automation_state (Play);
	session->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (until ([&] { return az->get_value () == 0.0; }));
	session->transport ().request_stop ();
	EXPECT_TRUE (until ([] { return !session->transport ().transport_rolling (); }));
	az->set_automation_state (Off);
	az->alist ()->clear ();
	session->transport ().request_locate (0);
	pointer_to_corner ();
	EXPECT_TRUE (until ([&] { return mp->tooltip_text () == "L:100 R:  0"; }));
	EXPECT_GT (differing_pixels (centre, grab_pixels (*window), mono_box), 20) << "drawn hard left";
	az->set_value (0.5, Kiln::Controllable::NoGroup);

	/* the stereo panner's lower band narrows the width; the editor types it */
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	ASSERT_TRUE (wd);
	EXPECT_EQ (wd, sp->get_width_controllable ());
	wd->set_value (1.0, Kiln::Controllable::NoGroup);
	stereo->pan_azimuth_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
	pointer_to_corner ();
	PixelBox const stereo_box = box_in (*sp, *window);
	Glib::RefPtr<Gdk::Pixbuf> const full = grab_pixels (*window);
	const int sw = sp->get_allocation ().get_width ();
	const int lr =
		sp->get_allocation ().get_height () - 2 * (int) rint (sp->get_allocation ().get_height () * 2.0 / 7);
	ASSERT_TRUE (screen_origin (*sp, x, y));
	/* the left box, dragged inwards */
	ASSERT_TRUE (drag_between (x + lr / 2 + 1, y + 28, x + sw / 4, y + 28));
	EXPECT_LT (wd->get_value (), 0.8);
	EXPECT_DOUBLE_EQ (0.5, stereo->pan_azimuth_control ()->get_value ());
	pointer_to_corner ();
	EXPECT_GT (differing_pixels (full, grab_pixels (*window), stereo_box), 20) << "the boxes came closer";
	wd->set_value (1.0, Kiln::Controllable::NoGroup);

	sp->edit ();
	StereoPannerEditor* ed = dynamic_cast<StereoPannerEditor*> (sp->current_editor_window ());
	ASSERT_TRUE (ed);
	EXPECT_DOUBLE_EQ (100.0, ed->width ().get_value ());
	ed->width ().set_value (50);
	EXPECT_DOUBLE_EQ (0.5, wd->get_value ());
	wd->set_value (0.25, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return ed->width ().get_value () == 25.0; }));
	sp->edit ();
	EXPECT_NE (nullptr, sp->current_editor_window ()) << "a new editor in place of the last";

	/* the right-click menu: bypass, reset, edit, and the kinds that fit */
	stereo_ui.set_available_panners (ps->available_panners ());
	pointer_on (*sp, "click 3");
	ASSERT_TRUE (until ([&] { return stereo_ui.pan_menu () && stereo_ui.pan_menu ()->is_visible (); }));
	std::vector<std::string> labels;
	for (Gtk::Widget* c : stereo_ui.pan_menu ()->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (c);
		labels.push_back (mi && mi->get_child () ? static_cast<Gtk::Label*> (mi->get_child ())->get_text ()
							 : "-");
	}
	EXPECT_EQ ((std::vector<std::string> { "Bypass", "Reset", "Edit...", "-", "Equal Power Balance",
					       "Equal Power Stereo" }),
		   labels);
	stereo_ui.pan_menu ()->popdown ();
	EXPECT_EQ ("urn:martenzeta:panner:stereo", ps->current_panner_uri ()) << "building the menu chose nothing";
	stereo_ui.pan_menu ()->items ()[0].activate ();
	EXPECT_TRUE (ps->bypassed ());
	/* the shell's notice rebinds the holder, which builds its widget anew */
	pump_events ();
	sp = stereo_ui.stereo_widget ();
	ASSERT_TRUE (sp);
	sp->value_change ();
	EXPECT_EQ ("bypassed", sp->tooltip_text ());
	ps->set_bypassed (false);
	pump_events ();
	sp = stereo_ui.stereo_widget ();
	ASSERT_TRUE (sp);

	/* while the pannable plays, the panner is not moved by hand (the
	 * strip tells the holder of the state's changes) */
	stereo->pannable ()->set_automation_state (Play);
	stereo_ui.pan_automation_state_changed ();
	EXPECT_FALSE (sp->is_sensitive ());
	EXPECT_TRUE (stereo_ui.automation_state_button.get_active ()) << "lit while not manual";
	stereo->pannable ()->set_automation_state (Off);
	stereo_ui.pan_automation_state_changed ();
	EXPECT_TRUE (sp->is_sensitive ());
	EXPECT_FALSE (stereo_ui.automation_state_button.get_active ());

	stereo_ui.pan_menu ()->items ()[4].activate ();
	EXPECT_EQ ("urn:martenzeta:panner:balance", ps->current_panner_uri ());
	stereo_ui.set_panner (ps, ps->panner ());
	EXPECT_TRUE (stereo_ui.mono_widget ()) << "the balance is drawn by the mono panner";
}

/* A speaker panner in the holder: the two-dimensional panner, its window
 * on a double click, the position marker dragged round the circle and a
 * click on a speaker, each seen in the engine and on the screen. */
TEST_F (MixerStripTest, TheSpeakerPannerIsDraggedRoundItsCircleInItsWindow)
{
	boost::shared_ptr<AutomationControl> az (
		new AutomationControl ("az", AutomationControl::Range { 0.0, 1.0, 0.0 }));
	boost::shared_ptr<PannerShell> ps (new PannerShell (
		boost::shared_ptr<Pannable> (new Pannable (az, boost::shared_ptr<AutomationControl> ()))));
	ps->configure (1, 4);
	ASSERT_EQ ("urn:martenzeta:panner:vbap", ps->current_panner_uri ());

	window.reset (new Gtk::Window);
	window->set_title ("Speaker panner");
	window->move (20, 20);
	window->set_default_size (160, -1);
	std::unique_ptr<PannerUI> holder (new PannerUI (session));
	window->add (*holder);
	holder->set_panner (ps, ps->panner ());
	holder->show_all ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();
	Panner2d* small = holder->panner_2d ();
	ASSERT_TRUE (small);
	EXPECT_FALSE (holder->pan_widget ());
	EXPECT_EQ (61, small->get_allocation ().get_height ());
	ASSERT_EQ (4u, small->speaker_targets ().size ());
	ASSERT_EQ (1u, small->signal_targets ().size ());
	EXPECT_EQ ("", small->signal_targets ()[0]->text);

	EXPECT_FALSE (holder->panner_2d_window ());
	pointer_on (*small, "click --repeat 2 --delay 80 1");
	settle (10);
	ASSERT_TRUE (until ([&] { return holder->panner_2d_window () && holder->panner_2d_window ()->is_visible (); }))
		<< "a double click opens the window";
	Panner2dWindow* win = holder->panner_2d_window ();
	EXPECT_EQ ("Panner", win->get_title ());
	EXPECT_FALSE (win->width_box ().is_sensitive ()) << "one input has no width";
	Panner2d& big = win->panner ();
	ASSERT_TRUE (until ([&] { return big.get_window () && big.get_window ()->is_viewable (); }));
	settle ();
	EXPECT_EQ (400, big.get_allocation ().get_width ());
	EXPECT_DOUBLE_EQ (188.5, big.get_radius ());

	pointer_to_corner ();
	PixelBox const box = { 0, 0, big.get_allocation ().get_width (), big.get_allocation ().get_height () };
	Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (big);

	/* azimuth 0 is drawn at the bottom; dragged to the right-hand edge it
	 * is three quarters of the turn */
	double mx, my;
	big.screen_point (big.position (), true, mx, my);
	int ox, oy;
	ASSERT_TRUE (screen_origin (big, ox, oy));
	const int cx = ox + (int) (big.get_hoffset () + big.get_radius ());
	const int cy = oy + (int) (big.get_voffset () + big.get_radius ());
	ASSERT_TRUE (drag_between (ox + (int) (big.get_hoffset () + mx), oy + (int) (big.get_voffset () + my),
				   cx + (int) big.get_radius () + 20, cy));
	EXPECT_NEAR (0.75, az->get_value (), 0.01);
	pointer_to_corner ();
	Glib::RefPtr<Gdk::Pixbuf> const moved = grab_pixels (big);
	EXPECT_GT (differing_pixels (before, moved, box), 100) << "the marker moved round";

	/* the second speaker (90 degrees) is hit on the left of the circle */
	pointer_at (big, (int) (big.get_hoffset () + 2), (int) (big.get_voffset () + big.get_radius ()), "click 1");
	settle (10);
	EXPECT_NEAR (0.25, az->get_value (), 1e-9);

	/* bypass from the engine moves the toggle, and the drawing greys */
	ps->set_bypassed (true);
	EXPECT_TRUE (until ([&] { return win->bypass ().get_active (); }));
	pointer_to_corner ();
	EXPECT_GT (differing_pixels (moved, grab_pixels (big), box), 100);
	win->bypass ().set_active (false);
	EXPECT_FALSE (ps->bypassed ());
	holder.reset ();
}

namespace {
struct Panner2dWindowPeek : Panner2dWindow {
	using Panner2dWindow::on_key_release_event;
	using Panner2dWindow::Panner2dWindow;
};
} // namespace

/* The two-dimensional panner's window on a panner with a width: the width
 * field and the engine's width keep each other quiet, the bypass toggle
 * follows the engine without asking back, key releases stop there. */
TEST_F (MixerStripTest, ThePannerWindowsWidthAndBypassFollowTheEngineWithoutEchoes)
{
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	stereo->pan_azimuth_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	wd->set_value (1.0, Kiln::Controllable::NoGroup);
	std::unique_ptr<Panner2dWindowPeek> win (new Panner2dWindowPeek (ps, 200, 2));
	EXPECT_EQ ("Panner", win->get_title ());
	EXPECT_TRUE (win->width_box ().is_sensitive ());
	std::vector<Gtk::Widget*> kids = win->width_box ().get_children ();
	ASSERT_EQ (2u, kids.size ());
	Gtk::Label* label = dynamic_cast<Gtk::Label*> (kids[0]);
	ASSERT_TRUE (label);
	EXPECT_EQ (ps->panner ()->describe_parameter (Tessera::Parameter (PanWidthAutomation)), label->get_text ());
	EXPECT_DOUBLE_EQ (100.0, win->width_spin ().get_value ());
	int width_writes = 0;
	Kiln::ScopedConnection wc;
	wd->Changed.connect_same_thread (wc,
					 [&] (bool, Kiln::Controllable::GroupControlDisposition) { ++width_writes; });

	win->width_spin ().set_value (50);
	EXPECT_DOUBLE_EQ (0.5, wd->get_value ());
	pump_events ();
	EXPECT_EQ (1, width_writes) << "the engine's notice found the field already there";
	EXPECT_DOUBLE_EQ (50.0, win->width_spin ().get_value ());
	wd->set_value (0.25, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return win->width_spin ().get_value () == 25.0; }));
	EXPECT_EQ (2, width_writes);

	/* a new pannable binds the field afresh, once */
	ps->PannableChanged ();
	pump_events ();
	wd->set_value (0.75, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return win->width_spin ().get_value () == 75.0; }));
	EXPECT_EQ (3, width_writes);

	int shell_changes = 0;
	Kiln::ScopedConnection sc;
	ps->Changed.connect_same_thread (sc, [&] () { ++shell_changes; });
	ps->set_bypassed (true);
	EXPECT_TRUE (until ([&] { return win->bypass ().get_active (); }));
	EXPECT_EQ (1, shell_changes) << "the toggle asked nothing back";
	win->bypass ().set_active (false);
	EXPECT_FALSE (ps->bypassed ());

	GdkEventKey key = {};
	key.type = GDK_KEY_RELEASE;
	key.keyval = GDK_a;
	EXPECT_TRUE (win->on_key_release_event (&key));

	/* one input: no width, the field is greyed */
	std::unique_ptr<Panner2dWindow> mono_win (new Panner2dWindow (mono->panner_shell (), 200, 1));
	EXPECT_FALSE (mono_win->width_box ().is_sensitive ());
	win.reset ();
	wd->set_value (1.0, Kiln::Controllable::NoGroup);
}

/* Two inputs over four speakers: the panner widget draws a marker for
 * each, named L and R, where the engine's panner places them either side
 * of the position, and the width's sector between them; a new width
 * moves them and is seen on the screen. */
TEST_F (MixerStripTest, TwoInputsOverFourSpeakersAreDrawnEitherSideOfThePositionWithTheWidth)
{
	boost::shared_ptr<AutomationControl> az (
		new AutomationControl ("az", AutomationControl::Range { 0.0, 1.0, 0.5 }));
	boost::shared_ptr<PannerShell> ps (new PannerShell (
		boost::shared_ptr<Pannable> (new Pannable (az, boost::shared_ptr<AutomationControl> ()))));
	ps->configure (2, 4);
	ASSERT_EQ ("urn:martenzeta:panner:vbap", ps->current_panner_uri ());
	boost::shared_ptr<AutomationControl> wd = ps->pannable ()->pan_width_control ();
	ASSERT_TRUE (wd) << "the speaker panner of two inputs has a width";
	az->set_value (0.25, Kiln::Controllable::NoGroup);
	wd->set_value (1.0, Kiln::Controllable::NoGroup);

	window.reset (new Gtk::Window);
	window->set_title ("Two inputs");
	window->move (20, 20);
	window->set_default_size (160, -1);
	std::unique_ptr<PannerUI> holder (new PannerUI (session));
	window->add (*holder);
	holder->set_panner (ps, ps->panner ());
	holder->show_all ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();
	ASSERT_TRUE (holder->panner_2d ());
	holder->pan_edit ();
	ASSERT_TRUE (until ([&] { return holder->panner_2d_window () && holder->panner_2d_window ()->is_visible (); }));
	Panner2dWindow* win = holder->panner_2d_window ();
	EXPECT_TRUE (win->width_box ().is_sensitive ()) << "two inputs have a width";
	Panner2d& big = win->panner ();
	ASSERT_TRUE (until ([&] { return big.get_window () && big.get_window ()->is_viewable (); }));
	settle ();
	ASSERT_EQ (2u, big.signal_targets ().size ());
	EXPECT_EQ ("L", big.signal_targets ()[0]->text);
	EXPECT_EQ ("R", big.signal_targets ()[1]->text);
	auto placed = [&] () {
		for (uint32_t i = 0; i < 2; ++i) {
			if (std::fabs (big.signal_targets ()[i]->position.azi -
				       ps->panner ()->signal_position (i).azi) > 1e-6) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE (until (placed));
	EXPECT_NEAR (180.0, big.signal_targets ()[0]->position.azi, 1e-6) << "a quarter turn left of 90 degrees";
	EXPECT_NEAR (0.0, big.signal_targets ()[1]->position.azi, 1e-6);

	pointer_to_corner ();
	PixelBox const box = { 0, 0, big.get_allocation ().get_width (), big.get_allocation ().get_height () };
	Glib::RefPtr<Gdk::Pixbuf> const wide = grab_pixels (big);
	wd->set_value (0.25, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (until (placed));
	EXPECT_NEAR (112.5, big.signal_targets ()[0]->position.azi, 1e-6);
	pointer_to_corner ();
	EXPECT_GT (differing_pixels (wide, grab_pixels (big), box), 100) << "the markers and the sector closed in";
	holder.reset ();
}

namespace {
struct Panner2dPeek : Panner2d {
	using Panner2d::on_button_press_event;
	using Panner2d::on_button_release_event;
	using Panner2d::on_motion_notify_event;
	using Panner2d::on_scroll_event;
	using Panner2d::Panner2d;
};

std::vector<std::string>
signal_labels (Panner2d const& p)
{
	std::vector<std::string> v;
	for (Panner2d::Target const* t : p.signal_targets ()) {
		v.push_back (t->text);
	}
	return v;
}
} // namespace

/* The two-dimensional panner's labels name its inputs; a wheel step is a
 * degree; only a plain button-1 drag moves the marker; button 2 released
 * with the tertiary modifier toggles the bypass. */
TEST_F (MixerStripTest, TheSpeakerPannersLabelsWheelAndButtonsKeepTheirRules)
{
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	wd->set_value (1.0, Kiln::Controllable::NoGroup);
	{
		Panner2d p (ps, 400);
		struct Labels {
			uint32_t inputs;
			std::vector<std::string> want;
		} const labels[] = {
			{ 2, { "L", "R" } },
			{ 3, { "1", "2", "3" } },
			{ 1, { "" } },
			{ 2, { "L", "R" } },
		};
		for (Labels const& l : labels) {
			p.reset (l.inputs);
			EXPECT_EQ (l.want, signal_labels (p)) << l.inputs << " inputs";
		}
		wd->set_value (-0.5, Kiln::Controllable::NoGroup);
		pump_events ();
		EXPECT_EQ ((std::vector<std::string> { "L", "R" }), signal_labels (p))
			<< "an inverted width keeps the names";
	}
	wd->set_value (1.0, Kiln::Controllable::NoGroup);

	boost::shared_ptr<AutomationControl> az (
		new AutomationControl ("az", AutomationControl::Range { 0.0, 1.0, 0.0 }));
	boost::shared_ptr<PannerShell> vb (new PannerShell (
		boost::shared_ptr<Pannable> (new Pannable (az, boost::shared_ptr<AutomationControl> ()))));
	vb->configure (1, 4);
	Panner2dPeek q (vb, 400);
	q.reset (1);
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (until ([&] { return std::fabs (q.position ().position.azi - 180.0) < 1e-6; }));

	/* above 100 pixels the border and the grab reach grow; the marker,
	 * at the top, wins over the speaker drawn under it */
	struct Size {
		int size;
		double radius, offset;
		float reach;
	} const sizes[] = { { 100, 46.5, 4.0, 10.f }, { 101, 38.5, 12.0, 30.f }, { 400, 188.5, 12.0, 30.f } };
	for (Size const& z : sizes) {
		SCOPED_TRACE (z.size);
		Gtk::Allocation a (0, 0, z.size, z.size);
		q.size_allocate (a);
		EXPECT_DOUBLE_EQ (z.radius, q.get_radius ());
		EXPECT_DOUBLE_EQ (z.offset, q.get_hoffset ());
		double mx, my;
		q.screen_point (q.position (), true, mx, my);
		bool is_signal = false;
		EXPECT_EQ (&q.position (), q.find_closest_object (mx, my + z.reach - 0.25, is_signal));
		EXPECT_TRUE (is_signal);
		EXPECT_EQ (nullptr, q.find_closest_object (mx, my + z.reach + 0.5, is_signal));
	}
	Gtk::Allocation a (0, 0, 400, 400);
	q.size_allocate (a);

	GdkEventScroll wheel = {};
	wheel.type = GDK_SCROLL;
	wheel.direction = GDK_SCROLL_UP;
	EXPECT_TRUE (q.on_scroll_event (&wheel));
	EXPECT_NEAR (0.5 - 1.0 / 360.0, az->get_value (), 1e-9);
	wheel.direction = GDK_SCROLL_DOWN;
	EXPECT_TRUE (q.on_scroll_event (&wheel));
	EXPECT_NEAR (0.5, az->get_value (), 1e-9);
	ASSERT_TRUE (until ([&] { return std::fabs (q.position ().position.azi - 180.0) < 1e-6; }));

	/* grab the marker, then move to the circle's right-hand edge */
	double mx, my;
	q.screen_point (q.position (), true, mx, my);
	GdkEventButton down = {};
	down.type = GDK_BUTTON_PRESS;
	down.button = 1;
	down.x = q.get_hoffset () + mx;
	down.y = q.get_voffset () + my;
	q.on_button_press_event (&down);
	GdkEventMotion move = {};
	move.type = GDK_MOTION_NOTIFY;
	move.x = q.get_hoffset () + 2 * q.get_radius () + 10;
	move.y = q.get_voffset () + q.get_radius ();
	move.state = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK;
	EXPECT_TRUE (q.on_motion_notify_event (&move));
	EXPECT_NEAR (0.5, az->get_value (), 1e-9) << "button 2 held: nothing moves";
	move.state = GDK_BUTTON1_MASK;
	EXPECT_TRUE (q.on_motion_notify_event (&move));
	EXPECT_NEAR (0.75, az->get_value (), 0.01);
	GdkEventButton up = down;
	up.type = GDK_BUTTON_RELEASE;
	up.x = move.x;
	up.y = move.y;
	up.state = GDK_BUTTON1_MASK;
	q.on_button_release_event (&up);
	move.x = q.get_hoffset ();
	EXPECT_FALSE (q.on_motion_notify_event (&move)) << "the release ended the drag";

	up.button = 2;
	up.state = Guikit::Keyboard::TertiaryModifier;
	EXPECT_TRUE (q.on_button_release_event (&up));
	EXPECT_TRUE (vb->bypassed ());
	EXPECT_TRUE (q.on_button_release_event (&up));
	EXPECT_FALSE (vb->bypassed ());
}

namespace {

/* the panners with what they hand the learning proxy in view */
struct MonoPeek : MonoPanner {
	using MonoPanner::MonoPanner;
	using MonoPanner::on_button_press_event;
	using MonoPanner::proxy_controllable;
};
struct StereoPeek : StereoPanner {
	using StereoPanner::on_button_press_event;
	using StereoPanner::on_button_release_event;
	using StereoPanner::on_motion_notify_event;
	using StereoPanner::proxy_controllable;
	using StereoPanner::StereoPanner;
};

GdkEventButton
press (guint button, guint state, double y)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = button;
	ev.state = state;
	ev.x = 10;
	ev.y = y;
	return ev;
}

} // namespace

/* The panners' learning proxies hold the position controls. The bind
 * gesture (Control with the middle button) over the upper band is offered
 * to the proxy; with no control surface to learn with it is not taken,
 * so it moves nothing, starts no drag and is left to the parents. */
TEST_F (MixerStripTest, ThePannersLearningProxiesHoldThePositionAndLeaveTheBindGesture)
{
	struct Gesture {
		guint button, state;
		bool bind;
	} const gestures[] = {
		{ 2, GDK_CONTROL_MASK, true },
		{ 2, GDK_CONTROL_MASK | GDK_MOD2_MASK, true }, // Num Lock is not a modifier here
		{ 2, GDK_CONTROL_MASK | GDK_SHIFT_MASK, false },
		{ 2, 0, false },
		{ 1, GDK_CONTROL_MASK, false },
	};
	for (Gesture const& g : gestures) {
		GdkEventButton ev = press (g.button, g.state, 5);
		EXPECT_EQ (g.bind, SorrelWidgets::BindingProxy::is_bind_action (&ev)) << g.button << " " << g.state;
	}

	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	window.reset (new Gtk::Window);
	window->set_title ("Learning");
	window->move (20, 20);
	window->set_default_size (160, -1);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox (false, 4));
	window->add (*box);
	MonoPeek* mp = Gtk::manage (new MonoPeek (mono->panner_shell ()));
	StereoPeek* sp = Gtk::manage (new StereoPeek (ps));
	mp->set_size_request (-1, 35);
	sp->set_size_request (-1, 35);
	box->pack_start (*mp, false, false);
	box->pack_start (*sp, false, false);
	window->show_all ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();

	boost::shared_ptr<AutomationControl> az = mono->pan_azimuth_control ();
	boost::shared_ptr<AutomationControl> saz = stereo->pan_azimuth_control ();
	EXPECT_EQ (az, mp->proxy_controllable ().lock ());
	EXPECT_EQ (saz, sp->proxy_controllable ().lock ()) << "the stereo panner's proxy is its position";

	az->set_value (0.5, Kiln::Controllable::NoGroup);
	saz->set_value (0.5, Kiln::Controllable::NoGroup);
	pump_events ();
	const uint32_t depth = session->undo ().undo_depth ();
	int started = 0;
	mp->DragStarted.connect ([&] () { ++started; });
	sp->PositionDragStarted.connect ([&] () { ++started; });
	sp->WidthDragStarted.connect ([&] () { ++started; });
	for (double y : { 5.0, 25.0 }) {
		GdkEventButton ev = press (2, GDK_CONTROL_MASK, y);
		EXPECT_FALSE (mp->on_button_press_event (&ev)) << "the mono panner at " << y;
		EXPECT_FALSE (sp->on_button_press_event (&ev)) << "the stereo panner at " << y;
	}
	/* and with the real pointer, over each panner's upper band */
	for (Gtk::Widget* w : { (Gtk::Widget*) mp, (Gtk::Widget*) sp }) {
		pointer_at (*w, w->get_allocation ().get_width () / 4, 5, "keydown ctrl click 2 keyup ctrl");
		settle (5);
	}
	EXPECT_DOUBLE_EQ (0.5, az->get_value ());
	EXPECT_DOUBLE_EQ (0.5, saz->get_value ());
	EXPECT_EQ (0, started) << "the gesture started no drag";
	EXPECT_FALSE (mp->dragging ());
	EXPECT_FALSE (sp->dragging ());
	EXPECT_EQ (depth, session->undo ().undo_depth ());
}

/* The right-hand box of the stereo panner dragged outwards: with the
 * secondary modifier the position follows the box and the width grows by
 * twice the move, both written while the engine's panner is frozen, which
 * tells of the step once; without it only the width grows, unfrozen. The
 * boxes are drawn a whole number of pixels either side of the marker. */
TEST_F (MixerStripTest, AStereoWidthDragWithTheSecondaryModifierMovesBothValuesFrozen)
{
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	window.reset (new Gtk::Window);
	window->set_title ("Stereo drag");
	window->move (20, 20);
	StereoPeek* sp = Gtk::manage (new StereoPeek (ps));
	sp->set_size_request (200, 35);
	window->add (*sp);
	window->show_all ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();
	boost::shared_ptr<Panner> pan = ps->panner ();
	boost::shared_ptr<AutomationControl> az = stereo->pan_azimuth_control ();
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	ASSERT_TRUE (pan && wd);

	int const H = sp->get_height ();
	int const L = H - 2 * (int) rint (H * 2.0 / 7);
	double const U = sp->get_width () - L;
	double const delta = 10 / U;
	struct Case {
		guint state;
		double position, width;
		bool frozen;
	} const cases[] = {
		{ Guikit::Keyboard::SecondaryModifier, 0.5 + delta, 0.5 + 2 * delta, true },
		{ 0, 0.5, 0.5 + 2 * delta, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.state);
		az->set_value (0.5, Kiln::Controllable::NoGroup);
		wd->set_value (0.5, Kiln::Controllable::NoGroup);
		pump_events ();
		int writes = 0, frozen = 0, told = 0;
		Kiln::ScopedConnectionList watch;
		for (boost::shared_ptr<AutomationControl> const& ctl : { az, wd }) {
			ctl->Changed.connect_same_thread (watch,
							  [&] (bool, Kiln::Controllable::GroupControlDisposition) {
								  ++writes;
								  frozen += pan->frozen () ? 1 : 0;
							  });
		}
		pan->SignalPositionChanged.connect_same_thread (watch, [&told] () { ++told; });

		long const b = lrint (L / 2.0 + U * 0.5 + 0.5 * U / 2);
		GdkEventButton ev = press (1, c.state, 28);
		ev.x = (double) b;
		ASSERT_TRUE (sp->on_button_press_event (&ev));
		GdkEventMotion m = {};
		m.type = GDK_MOTION_NOTIFY;
		m.x = (double) (b + 10);
		m.y = 28;
		m.state = c.state;
		ASSERT_TRUE (sp->on_motion_notify_event (&m));
		ev.type = GDK_BUTTON_RELEASE;
		ev.x = m.x;
		sp->on_button_release_event (&ev);

		EXPECT_NEAR (c.position, az->get_value (), 1e-9);
		EXPECT_NEAR (c.width, wd->get_value (), 1e-9);
		EXPECT_EQ (c.frozen ? 2 : 1, writes);
		EXPECT_EQ (c.frozen ? writes : 0, frozen) << "writes made while the panner was frozen";
		EXPECT_EQ (1, told) << "the engine's panner told of the step once";
		EXPECT_FALSE (pan->frozen ()) << "thawed after the step";
	}

	/* the bracket's upright strokes stand at the boxes' centres: the
	 * marker's column rounded, less and plus the rounded half spread */
	for (double const width : { 0.6, 0.35, -0.8 }) {
		SCOPED_TRACE (width);
		az->set_value (0.5, Kiln::Controllable::NoGroup);
		wd->set_value (width, Kiln::Controllable::NoGroup);
		pump_events ();
		Glib::RefPtr<Gdk::Pixbuf> pic;
		PixelBox const face = grab_face (*sp, pic);
		int const S = (int) rint (H * 2.0 / 7);
		int const P = ((int) rint (S * 0.8)) | 1;
		double u = sp->get_width () - L;
		int const shift = fmod (u, 2.0) == 0 ? 1 : 0;
		u -= shift;
		double const c = rint (L / 2.0 + u * 0.5);
		double const d = rint ((u - 1) * fabs (width) / 2);
		int const row = face.y0 + (int) (S - P + P / 2.0) + 3;
		uint32_t const bg = pixel_at (pic, face.x0 + 1, row);
		int first = -1, last = -1;
		for (int x = face.x0; x < face.x1; ++x) {
			if (pixel_at (pic, x, row) != bg) {
				last = x - face.x0;
				first = first < 0 ? last : first;
			}
		}
		/* a stroke two pixels wide covers the column before its line */
		EXPECT_EQ ((int) (c - d) + shift - 1, first);
		EXPECT_EQ ((int) (c + d) + shift, last);
	}
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	wd->set_value (1.0, Kiln::Controllable::NoGroup);
	window.reset ();
}

/* A panner of a kind without a widget of its own gets the empty
 * placeholder and nothing to move by hand; a known kind bound again
 * replaces it. The automation button is where its owner packs it, and a
 * press pops up one menu per binding. */
TEST_F (MixerStripTest, AnUnknownPannerKindGetsThePlaceholderAndTheAutomationMenuIsMadeOncePerBinding)
{
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	boost::shared_ptr<Panner> other (new Panner ("urn:martenzeta:panner:elsewhere", 2, 2, ps->pannable ()));
	window.reset (new Gtk::Window);
	window->set_title ("Other panner");
	window->move (20, 20);
	window->set_default_size (160, -1);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox (false, 4));
	window->add (*box);
	std::unique_ptr<PannerUI> holder (new PannerUI (session));
	EXPECT_EQ (nullptr, holder->automation_state_button.get_parent ()) << "the holder packs no button";
	box->pack_start (*holder, false, false);
	box->pack_start (holder->automation_state_button, false, false);
	holder->set_panner (ps, other);
	window->show_all ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();

	auto children = [&] () -> std::vector<Gtk::Widget*> { return holder->pan_box ().get_children (); };
	ASSERT_TRUE (holder->placeholder ());
	EXPECT_EQ (std::vector<Gtk::Widget*> { holder->placeholder () }, children ());
	EXPECT_FALSE (holder->mono_widget () || holder->stereo_widget () || holder->panner_2d ());
	EXPECT_TRUE (holder->placeholder ()->get_mapped ());
	holder->setup_pan ();
	EXPECT_EQ (std::vector<Gtk::Widget*> { holder->placeholder () }, children ()) << "nothing changed";

	auto press_button = [&] () {
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_PRESS;
		ev.button.window = holder->automation_state_button.get_window ()->gobj ();
		ev.button.button = 1;
		ev.button.time = GDK_CURRENT_TIME;
		gtk_widget_event (GTK_WIDGET (holder->automation_state_button.gobj ()), &ev);
		Gtk::Menu* m = holder->automation_state_menu ();
		EXPECT_TRUE (m && until ([&] { return m->get_mapped (); })) << "the menu pops up";
		if (m) {
			m->popdown ();
		}
		settle ();
		return m;
	};
	Gtk::Menu* const first = press_button ();
	ASSERT_TRUE (first);
	EXPECT_EQ (5u, first->items ().size ());
	EXPECT_EQ (first, press_button ()) << "the menu of this binding, not a new one";
	EXPECT_FALSE (holder->automation_state_button.get_active ()) << "a click does not toggle it";

	/* a panner without its shell has no widget to drive it either */
	holder->set_panner (boost::shared_ptr<PannerShell> (), ps->panner ());
	EXPECT_TRUE (holder->placeholder ());
	EXPECT_FALSE (holder->stereo_widget ());

	holder->set_panner (ps, ps->panner ());
	settle ();
	EXPECT_EQ (nullptr, holder->automation_state_menu ()) << "dropped with the binding";
	EXPECT_FALSE (holder->placeholder ());
	ASSERT_TRUE (holder->stereo_widget ());
	EXPECT_EQ (std::vector<Gtk::Widget*> { holder->stereo_widget () }, children ());
	EXPECT_TRUE (holder->stereo_widget ()->get_mapped ());
	holder.reset ();
	window.reset ();
}

/* The speaker panner follows its layout: a speaker moved in the layout
 * is drawn where it went, a removed one's output is no longer drawn, and
 * one added back shows again, without anything else telling the widget. */
TEST_F (MixerStripTest, TheSpeakerPannerRedrawsWhenItsLayoutChanges)
{
	boost::shared_ptr<AutomationControl> az (
		new AutomationControl ("az", AutomationControl::Range { 0.0, 1.0, 0.0 }));
	boost::shared_ptr<PannerShell> ps (new PannerShell (
		boost::shared_ptr<Pannable> (new Pannable (az, boost::shared_ptr<AutomationControl> ()))));
	boost::shared_ptr<Speakers> layout (new Speakers (4));
	ps->set_speakers (layout);
	ps->configure (1, 4);
	ASSERT_EQ (layout, ps->panner ()->get_speakers ());

	window.reset (new Gtk::Window);
	window->set_title ("Speaker layout");
	window->move (20, 20);
	Panner2d* p2d = Gtk::manage (new Panner2d (ps, 200));
	p2d->set_size_request (200, 200);
	window->add (*p2d);
	p2d->reset (1);
	p2d->show ();
	window->show ();
	ASSERT_TRUE (until ([&] { return p2d->get_window () && p2d->get_window ()->is_viewable (); }));
	settle ();
	ASSERT_EQ (4u, p2d->speaker_targets ().size ());
	PixelBox const box = { 0, 0, p2d->get_allocation ().get_width (), p2d->get_allocation ().get_height () };
	auto picture = [&] () {
		pointer_to_corner ();
		pump_events ();
		return grab_pixels (*p2d);
	};
	Glib::RefPtr<Gdk::Pixbuf> const four = picture ();

	/* the first speaker, straight ahead, moved a quarter of the way round */
	const int first = layout->speakers ()[0].id ();
	ASSERT_TRUE (layout->move_speaker (first, Kiln::AngularVector (45.0, 0.0)));
	EXPECT_TRUE (until ([&] { return p2d->speaker_targets ()[0]->position.azi == 45.0; }));
	Glib::RefPtr<Gdk::Pixbuf> const moved = picture ();
	EXPECT_GT (differing_pixels (four, moved, box), 20) << "the moved speaker is drawn where it went";

	ASSERT_TRUE (layout->move_speaker (first, Kiln::AngularVector (0.0, 0.0)));
	EXPECT_TRUE (until ([&] { return p2d->speaker_targets ()[0]->position.azi == 0.0; }));
	EXPECT_EQ (0, differing_pixels (four, picture (), box)) << "and back where it was";

	/* the last speaker gone: its output is silent and not drawn */
	ASSERT_TRUE (layout->remove_speaker (layout->speakers ()[3].id ()));
	EXPECT_TRUE (until ([&] { return !p2d->speaker_targets ()[3]->visible; }));
	EXPECT_TRUE (p2d->speaker_targets ()[2]->visible);
	Glib::RefPtr<Gdk::Pixbuf> const three = picture ();
	EXPECT_GT (differing_pixels (four, three, box), 20);

	/* a click where the hidden one would be hit (the right of the circle,
	 * the mirror of 270 degrees) chooses no speaker */
	double hx, hy;
	p2d->screen_point (*p2d->speaker_targets ()[3], true, hx, hy);
	pointer_at (*p2d, (int) (p2d->get_hoffset () + hx), (int) (p2d->get_voffset () + hy), "click 1");
	settle (10);
	EXPECT_DOUBLE_EQ (0.0, az->get_value ()) << "the hidden speaker was hit";
	pointer_at (*p2d, (int) (p2d->get_hoffset () + 2), (int) (p2d->get_voffset () + p2d->get_radius ()), "click 1");
	EXPECT_TRUE (until ([&] { return az->get_value () == 0.25; })) << "a shown one still is";
	az->set_value (0.0, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return p2d->position ().position.azi == 0.0; }));

	layout->add_speaker (Kiln::AngularVector (270.0, 0.0));
	EXPECT_TRUE (until ([&] { return p2d->speaker_targets ()[3]->visible; }));
	EXPECT_EQ (0, differing_pixels (four, picture (), box)) << "the speaker added back where the old one was";
}

/* The mono panner's keys, wheel, double-click thirds, centre hold and
 * reset, given as events to a widget on the screen. */
TEST_F (MixerStripTest, TheMonoPannerStepsSnapsHoldsAtTheCentreAndResets)
{
	window.reset (new Gtk::Window);
	window->move (20, 20);
	window->set_default_size (80, -1);
	PannerUI ui (session);
	window->add (ui);
	ui.set_panner (mono->panner_shell (), mono->panner ());
	ui.show_all ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();
	MonoPanner* mp = ui.mono_widget ();
	ASSERT_TRUE (mp);
	const int w = mp->get_allocation ().get_width ();
	boost::shared_ptr<AutomationControl> az = mono->pan_azimuth_control ();
	const double fine = 1.0 / 180.0;

	auto key = [&] (guint keyval, guint state) {
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = mp->get_window ()->gobj ();
		ev.keyval = keyval;
		ev.state = state;
		return mp->event ((GdkEvent*) &ev);
	};
	auto scroll = [&] (GdkScrollDirection d, guint state) {
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.window = mp->get_window ()->gobj ();
		ev.direction = d;
		ev.state = state;
		return mp->event ((GdkEvent*) &ev);
	};
	auto button = [&] (GdkEventType t, double x, guint state) {
		GdkEventButton ev = {};
		ev.type = t;
		ev.window = mp->get_window ()->gobj ();
		ev.button = 1;
		ev.x = x;
		ev.y = 25;
		ev.state = state;
		return mp->event ((GdkEvent*) &ev);
	};
	auto motion = [&] (double x) {
		GdkEventMotion ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.window = mp->get_window ()->gobj ();
		ev.x = x;
		ev.y = 25;
		ev.state = GDK_BUTTON1_MASK;
		return mp->event ((GdkEvent*) &ev);
	};

	struct Step {
		char const* why;
		double from;
		std::function<bool ()> act;
		double to;
	} const steps[] = {
		{ "right arrow: five fine steps", 0.5, [&] { return key (GDK_Right, 0); }, 0.5 + 5 * fine },
		{ "left with the primary modifier: one", 0.5, [&] { return key (GDK_Left, GDK_CONTROL_MASK); },
		  0.5 - fine },
		{ "0 is all left, not the centre", 0.7, [&] { return key (GDK_0, 0); }, 0.0 },
		{ "the wheel up moves left", 0.5, [&] { return scroll (GDK_SCROLL_UP, 0); }, 0.5 - 5 * fine },
		{ "the wheel right moves right", 0.5, [&] { return scroll (GDK_SCROLL_RIGHT, GDK_CONTROL_MASK); },
		  0.5 + fine },
		{ "a double click in the first third: all left", 0.6,
		  [&] { return button (GDK_2BUTTON_PRESS, w / 3, 0); }, 0.0 },
		{ "in the middle third: the centre", 0.1, [&] { return button (GDK_2BUTTON_PRESS, w / 3 + 1, 0); },
		  0.5 },
		{ "in the last third: all right", 0.1, [&] { return button (GDK_2BUTTON_PRESS, (2 * w) / 3 + 1, 0); },
		  1.0 },
		{ "the tertiary release resets", 0.2,
		  [&] {
			  return button (GDK_BUTTON_PRESS, 10, GDK_SHIFT_MASK) &&
				 button (GDK_BUTTON_RELEASE, 10, GDK_SHIFT_MASK);
		  },
		  0.5 },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.why);
		az->set_value (s.from, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (s.act ());
		EXPECT_NEAR (s.to, az->get_value (), 1e-6);
	}

	/* a drag from just off the centre snaps to it and holds until the
	 * pointer has gone 2.5 % of the width from the press, net */
	az->set_value (0.499, Kiln::Controllable::NoGroup);
	int started = 0, ended = 0;
	mp->DragStarted.connect ([&] () { ++started; });
	mp->DragEnded.connect ([&] () { ++ended; });
	const int held = (int) ceil (0.025 * w);
	ASSERT_TRUE (button (GDK_BUTTON_PRESS, 40, 0));
	EXPECT_TRUE (mp->dragging ()) << "the tooltip stays up";
	EXPECT_TRUE (motion (41));
	EXPECT_DOUBLE_EQ (0.5, az->get_value ());
	EXPECT_TRUE (motion (40 + held - 1));
	EXPECT_DOUBLE_EQ (0.5, az->get_value ()) << "still held";
	EXPECT_TRUE (motion (40 + held + 1));
	EXPECT_NEAR (0.5 + (held + 1.0) / w, az->get_value (), 1e-9) << "out, by all of it";
	EXPECT_TRUE (motion (40 + held + 3));
	EXPECT_NEAR (0.5 + (held + 3.0) / w, az->get_value (), 1e-9) << "then as the pointer goes";
	EXPECT_TRUE (button (GDK_BUTTON_RELEASE, 40 + held + 3, 0));
	EXPECT_FALSE (mp->dragging ());
	EXPECT_EQ (1, started);
	EXPECT_EQ (1, ended);

	/* crossing in and out tells which control has the GUI's focus */
	std::vector<boost::shared_ptr<Kiln::Controllable>> focus;
	Kiln::ScopedConnection fc;
	Kiln::Controllable::GUIFocusChanged.connect_same_thread (
		fc, [&] (boost::weak_ptr<Kiln::Controllable> c) { focus.push_back (c.lock ()); });
	for (GdkEventType t : { GDK_ENTER_NOTIFY, GDK_LEAVE_NOTIFY }) {
		GdkEventCrossing ev = {};
		ev.type = t;
		ev.window = mp->get_window ()->gobj ();
		EXPECT_FALSE (mp->event ((GdkEvent*) &ev)) << "crossings go on to others";
	}
	ASSERT_EQ (2u, focus.size ());
	EXPECT_EQ (az, focus[0]);
	EXPECT_FALSE (focus[1]);

	/* bypassed, the widget takes nothing; the shell's notice rebinds the
	 * holder, which builds its widget anew */
	mono->panner_shell ()->set_bypassed (true);
	pump_events ();
	mp = ui.mono_widget ();
	ASSERT_TRUE (mp);
	az->set_value (0.3, Kiln::Controllable::NoGroup);
	EXPECT_FALSE (key (GDK_Right, 0));
	EXPECT_FALSE (button (GDK_BUTTON_PRESS, 10, 0));
	EXPECT_DOUBLE_EQ (0.3, az->get_value ());
	mono->panner_shell ()->set_bypassed (false);
	az->set_value (0.5, Kiln::Controllable::NoGroup);
}

namespace {
struct MonoEditPeek : MonoPanner {
	using MonoPanner::MonoPanner;
	using MonoPanner::on_button_press_event;
	using MonoPanner::on_button_release_event;
	using MonoPanner::on_key_release_event;
};
} // namespace

/* An edit click (or the holder's edit) opens the numeric editor in place
 * of the last one; the editors write the engine's values and follow them,
 * the stereo one re-reading the other field's range only when typed into. */
TEST_F (MixerStripTest, TheNumericPannerEditorsTypeAndFollowTheEnginesValues)
{
	boost::shared_ptr<PannerShell> ms = mono->panner_shell ();
	boost::shared_ptr<AutomationControl> az = mono->pan_azimuth_control ();
	az->set_value (0.5, Kiln::Controllable::NoGroup);
	std::unique_ptr<MonoEditPeek> mp (new MonoEditPeek (ms));
	EXPECT_FALSE (mp->current_editor_window ());

	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = Guikit::Keyboard::edit_but;
	ev.state = Guikit::Keyboard::edit_mod;
	ASSERT_TRUE (mp->on_button_press_event (&ev));
	MonoPannerEditor* first = dynamic_cast<MonoPannerEditor*> (mp->current_editor_window ());
	ASSERT_TRUE (first);
	EXPECT_TRUE (first->is_visible ());
	EXPECT_EQ ("Mono Panner", first->get_title ());
	bool first_gone = false;
	first->add_destroy_notify_callback (&first_gone, [] (void* d) -> void* {
		*static_cast<bool*> (d) = true;
		return 0;
	});
	ev.type = GDK_BUTTON_RELEASE;
	EXPECT_TRUE (mp->on_button_release_event (&ev)) << "the edit click's release is the base's";
	ev.button = 2;
	ev.state = 0;
	EXPECT_FALSE (mp->on_button_release_event (&ev)) << "other releases are the widget's";
	GdkEventKey key = {};
	key.type = GDK_KEY_RELEASE;
	EXPECT_FALSE (mp->on_key_release_event (&key));

	mp->edit ();
	EXPECT_TRUE (first_gone) << "the earlier editor was freed";
	MonoPannerEditor* ed = dynamic_cast<MonoPannerEditor*> (mp->current_editor_window ());
	ASSERT_TRUE (ed);
	EXPECT_DOUBLE_EQ (50.0, ed->left ().get_value ());
	ed->left ().set_value (30);
	EXPECT_DOUBLE_EQ (70.0, ed->right ().get_value ());
	EXPECT_EQ ((double) 0.7f, az->get_value ()) << "written in single precision";
	ed->left ().set_value (9);
	EXPECT_EQ ((double) 0.91f, az->get_value ()) << "rounded once, from the whole value";
	ed->right ().set_value (90);
	EXPECT_NEAR (10.0, ed->left ().get_value (), 1e-4);
	az->set_value (0.25, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return ed->right ().get_value () == 25.0; }));
	EXPECT_DOUBLE_EQ (75.0, ed->left ().get_value ());

	bool ed_gone = false;
	ed->add_destroy_notify_callback (&ed_gone, [] (void* d) -> void* {
		*static_cast<bool*> (d) = true;
		return 0;
	});
	mp.reset ();
	EXPECT_TRUE (ed_gone) << "the widget takes its open editor with it";
	az->set_value (0.5, Kiln::Controllable::NoGroup);

	/* the stereo editor: width 0.5 at the centre allows positions 25..75 */
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	boost::shared_ptr<AutomationControl> pos = stereo->pan_azimuth_control ();
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	pos->set_value (0.5, Kiln::Controllable::NoGroup);
	wd->set_value (0.5, Kiln::Controllable::NoGroup);
	std::unique_ptr<StereoPanner> sp (new StereoPanner (ps));
	sp->edit ();
	StereoPannerEditor* se = dynamic_cast<StereoPannerEditor*> (sp->current_editor_window ());
	ASSERT_TRUE (se);
	EXPECT_EQ ("Stereo Panner", se->get_title ());
	double lo, hi;
	se->position ().get_range (lo, hi);
	EXPECT_DOUBLE_EQ (25.0, lo);
	EXPECT_DOUBLE_EQ (75.0, hi);
	se->width ().get_range (lo, hi);
	EXPECT_DOUBLE_EQ (-100.0, lo);
	EXPECT_DOUBLE_EQ (100.0, hi);

	se->position ().set_value (60);
	EXPECT_DOUBLE_EQ (0.6, pos->get_value ());
	se->width ().get_range (lo, hi);
	EXPECT_NEAR (80.0, hi, 1e-9) << "a typed position re-reads the width's range";

	/* moved elsewhere, only the shown values follow */
	pos->set_value (0.7, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return std::fabs (se->position ().get_value () - 70.0) < 1e-9; }));
	se->width ().get_range (lo, hi);
	EXPECT_NEAR (80.0, hi, 1e-9);

	/* a shell that lets its panner go leaves the editor inert */
	sp->DropReferences ();
	pump_events ();
	se->width ().set_value (10);
	EXPECT_DOUBLE_EQ (0.5, wd->get_value ());
	sp.reset ();
	pos->set_value (0.5, Kiln::Controllable::NoGroup);
}

/* The one-position widget joins its boxes with two lines for the mono
 * panner and with two filled triangles for the balance panner; in the
 * same place and at the same position only that part differs. */
TEST_F (MixerStripTest, TheBalancePannerIsDrawnWithTrianglesTheMonoPannerWithLines)
{
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:balance"));
	window.reset (new Gtk::Window);
	window->move (20, 20);
	window->set_default_size (120, -1);
	PannerUI ui (session);
	window->add (ui);
	ui.set_panner (mono->panner_shell (), mono->panner ());
	ui.show_all ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	mono->pan_azimuth_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	ps->panner ()->pannable ()->pan_azimuth_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	settle ();
	pointer_to_corner ();
	ASSERT_TRUE (ui.mono_widget ());
	PixelBox const box = box_in (*ui.mono_widget (), *window);
	Glib::RefPtr<Gdk::Pixbuf> const lines = grab_pixels (*window);

	ui.set_panner (ps, ps->panner ());
	ui.show_all ();
	settle ();
	pointer_to_corner ();
	ASSERT_TRUE (ui.mono_widget ());
	PixelBox const again = box_in (*ui.mono_widget (), *window);
	ASSERT_TRUE (again.x0 == box.x0 && again.x1 == box.x1 && again.y0 == box.y0 && again.y1 == box.y1)
		<< "the same place";
	Glib::RefPtr<Gdk::Pixbuf> const triangles = grab_pixels (*window);
	EXPECT_GT (differing_pixels (lines, triangles, box), 100) << "the triangles are filled";
}

/* The holder's right-click menu leaves out what a bypassed shell or a
 * shell with one kind cannot do, and opening it changes nothing; a send
 * mode set before any widget exists reaches the widget built later. */
TEST_F (MixerStripTest, ThePanMenuLeavesOutWhatABypassedOrSingleKindShellCannotDo)
{
	boost::shared_ptr<PannerShell> ms = mono->panner_shell ();
	std::string const uri = ms->current_panner_uri ();
	window.reset (new Gtk::Window);
	window->move (20, 20);
	window->set_default_size (120, -1);
	PannerUI ui (session);
	window->add (ui);
	EXPECT_EQ ("MixerAutomationPlaybackButton", ui.automation_state_button.get_name ());
	EXPECT_EQ ("Pan automation mode", ui.automation_state_button.get_tooltip_text ());
	ui.set_send_drawing_mode (true);
	ui.set_panner (ms, mono->panner ());
	ui.show_all ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	ASSERT_TRUE (ui.mono_widget ());
	EXPECT_TRUE (ui.mono_widget ()->send_drawing_mode ()) << "remembered for the widget built later";

	struct Case {
		char const* why;
		bool bypassed;
		std::map<std::string, std::string> kinds;
		std::vector<std::string> entries;
	};
	std::map<std::string, std::string> const two { { uri, "One" }, { "urn:martenzeta:panner:other", "Two" } };
	Case const cases[] = {
		{ "one kind: no choice", false, { { uri, "One" } }, { "Bypass", "Reset", "Edit..." } },
		{ "two kinds: the choice", false, two, { "Bypass", "Reset", "Edit...", "-", "One", "Two" } },
		{ "bypassed: only the bypass", true, two, { "Bypass" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		ms->set_bypassed (c.bypassed);
		pump_events ();
		ui.set_available_panners (c.kinds);
		MonoPanner* mp = ui.mono_widget ();
		ASSERT_TRUE (mp && mp->get_window ());
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button = 3;
		ev.window = mp->get_window ()->gobj ();
		ev.x = ev.y = 5;
		EXPECT_TRUE (mp->event ((GdkEvent*) &ev)) << "the holder takes the right-click";
		ASSERT_TRUE (ui.pan_menu ());
		std::vector<std::string> entries;
		for (Gtk::Widget* w : ui.pan_menu ()->get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			entries.push_back (mi && mi->get_child ()
						   ? static_cast<Gtk::Label*> (mi->get_child ())->get_text ()
						   : "-");
		}
		EXPECT_EQ (c.entries, entries);
		Gtk::CheckMenuItem* bypass = dynamic_cast<Gtk::CheckMenuItem*> (&ui.pan_menu ()->items ()[0]);
		ASSERT_TRUE (bypass);
		EXPECT_EQ (c.bypassed, bypass->get_active ());
		ui.pan_menu ()->popdown ();
		pump_events ();
		EXPECT_EQ (c.bypassed, ms->bypassed ()) << "opening the menu bypasses nothing";
		EXPECT_EQ (uri, ms->current_panner_uri ()) << "nor chooses a kind";
	}
	ms->set_bypassed (false);
	pump_events ();
}

/* The holder sizes its widgets by the GUI scale, which never shrinks
 * them below their size at scale 1. */
TEST_F (MixerStripTest, ThePannerWidgetsAreSizedByTheScaleButNeverBelowScaleOne)
{
	boost::shared_ptr<AutomationControl> az (
		new AutomationControl ("az", AutomationControl::Range { 0.0, 1.0, 0.0 }));
	boost::shared_ptr<PannerShell> vbap (new PannerShell (
		boost::shared_ptr<Pannable> (new Pannable (az, boost::shared_ptr<AutomationControl> ()))));
	vbap->configure (1, 4);
	ASSERT_EQ ("urn:martenzeta:panner:vbap", vbap->current_panner_uri ());

	UIConfiguration& ui = UIConfiguration::instance ();
	int32_t const kept = ui.get_font_scale ();
	struct {
		double scale;
		int one_dimensional;
		int two_dimensional;
	} const cases[] = { { 0.8, 35, 61 }, { 1.0, 35, 61 }, { 1.5, 55, 92 }, { 2.0, 70, 122 } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.scale);
		ui.set_font_scale ((int32_t) (c.scale * 102400));
		PannerUI one (session);
		one.set_panner (mono->panner_shell (), mono->panner ());
		ASSERT_TRUE (one.mono_widget ());
		int w, h;
		one.mono_widget ()->get_size_request (w, h);
		EXPECT_EQ (-1, w);
		EXPECT_EQ (c.one_dimensional, h);
		PannerUI two (session);
		two.set_panner (vbap, vbap->panner ());
		ASSERT_TRUE (two.panner_2d ());
		EXPECT_EQ ("MixerPanZone", two.panner_2d ()->get_name ());
		two.panner_2d ()->get_size_request (w, h);
		EXPECT_EQ (-1, w);
		EXPECT_EQ (c.two_dimensional, h);
	}
	ui.set_font_scale (kept);
}

/* The stereo panner's keys, wheel and double clicks in its two bands, and
 * the pan automation menu of the holder. */
TEST_F (MixerStripTest, TheStereoPannerKeysAndDoubleClicksSetPositionAndWidth)
{
	boost::shared_ptr<PannerShell> ps = stereo->panner_shell ();
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:stereo"));
	window.reset (new Gtk::Window);
	window->move (20, 20);
	window->set_default_size (90, -1);
	PannerUI ui (session);
	window->add (ui);
	ui.set_panner (ps, ps->panner ());
	ui.show_all ();
	window->show ();
	ASSERT_TRUE (until ([&] { return window->get_window () && window->get_window ()->is_viewable (); }));
	settle ();
	StereoPanner* sp = ui.stereo_widget ();
	ASSERT_TRUE (sp);
	const int w = sp->get_allocation ().get_width ();
	boost::shared_ptr<AutomationControl> pos = stereo->pan_azimuth_control ();
	boost::shared_ptr<AutomationControl> wd = stereo->pannable ()->pan_width_control ();
	ASSERT_TRUE (wd);
	const double step = 5.0 / 180.0;

	auto key = [&] (guint keyval, guint state) {
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = sp->get_window ()->gobj ();
		ev.keyval = keyval;
		ev.state = state;
		return sp->event ((GdkEvent*) &ev);
	};
	auto scroll = [&] (GdkScrollDirection d) {
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.window = sp->get_window ()->gobj ();
		ev.direction = d;
		return sp->event ((GdkEvent*) &ev);
	};
	auto dclick = [&] (double x, double y) {
		GdkEventButton ev = {};
		ev.type = GDK_2BUTTON_PRESS;
		ev.window = sp->get_window ()->gobj ();
		ev.button = 1;
		ev.x = x;
		ev.y = y;
		return sp->event ((GdkEvent*) &ev);
	};
	struct Case {
		char const* why;
		double pos, width;
		std::function<bool ()> act;
		double want_pos, want_width;
	} const cases[] = {
		{ "up with the secondary modifier: full width", 0.5, 0.2, [&] { return key (GDK_Up, GDK_MOD1_MASK); },
		  0.5, 1.0 },
		{ "down with it: full width swapped", 0.5, 0.2, [&] { return key (GDK_Down, GDK_MOD1_MASK); }, 0.5,
		  -1.0 },
		{ "up with more modifiers: a step", 0.5, 0.2,
		  [&] { return key (GDK_Up, GDK_MOD1_MASK | GDK_SHIFT_MASK); }, 0.5, 0.2 + step },
		{ "0: no width", 0.5, 0.6, [&] { return key (GDK_0, 0); }, 0.5, 0.0 },
		{ "left arrow: the position", 0.5, 0.6, [&] { return key (GDK_Left, 0); }, 0.5 - step, 0.6 },
		{ "wheel left: wider", 0.5, 0.6, [&] { return scroll (GDK_SCROLL_LEFT); }, 0.5, 0.6 + step },
		{ "wheel down: right", 0.5, 0.6, [&] { return scroll (GDK_SCROLL_DOWN); }, 0.5 + step, 0.6 },
		{ "upper band, left third: as far left as the width allows", 0.5, 0.5, [&] { return dclick (2, 5); },
		  0.25, 0.5 },
		{ "upper band, middle: the centre", 0.2, 0.0, [&] { return dclick (w / 2, 5); }, 0.5, 0.0 },
		{ "lower band, left third: the widest the position allows", 0.3, 0.0, [&] { return dclick (2, 28); },
		  0.3, 0.6 },
		{ "lower band, right third: that swapped", 0.3, 0.0, [&] { return dclick (w - 2, 28); }, 0.3, -0.6 },
		{ "lower band, middle: no width", 0.3, 0.6, [&] { return dclick (w / 2, 28); }, 0.3, 0.0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		wd->set_value (c.width, Kiln::Controllable::NoGroup);
		pos->set_value (c.pos, Kiln::Controllable::NoGroup);
		EXPECT_TRUE (c.act ());
		EXPECT_NEAR (c.want_pos, pos->get_value (), 1e-6);
		EXPECT_NEAR (c.want_width, wd->get_value (), 1e-6);
	}
	char want[64];
	snprintf (want, sizeof want, "L:%3d R:%3d Width:%d%%", 70, 30, 0);
	EXPECT_TRUE (until ([&] { return sp->tooltip_text () == want; })) << sp->tooltip_text ();
	wd->set_value (-0.5, Kiln::Controllable::NoGroup);
	EXPECT_TRUE (until ([&] { return sp->tooltip_text () == "L: 70 R: 30 Width:-50%"; })) << sp->tooltip_text ();

	/* the automation button's menu sets the pannable's state */
	ui.build_astate_menu ();
	ASSERT_TRUE (ui.automation_state_menu ());
	ASSERT_EQ (5u, ui.automation_state_menu ()->items ().size ());
	ui.automation_state_menu ()->items ()[1].activate ();
	EXPECT_EQ (Play, stereo->pannable ()->automation_state ());
	EXPECT_EQ (Play, wd->automation_state ()) << "the width plays with the azimuth";
	ui.automation_state_menu ()->items ()[0].activate ();
	EXPECT_EQ (Off, stereo->pannable ()->automation_state ());

	wd->set_value (1.0, Kiln::Controllable::NoGroup);
	pos->set_value (0.5, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (ps->select_panner_by_uri ("urn:martenzeta:panner:balance"));
	EXPECT_TRUE (until ([&] { return ui.mono_widget (); })) << "the holder follows its shell";
}
