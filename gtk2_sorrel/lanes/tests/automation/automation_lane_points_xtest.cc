/* Automation lanes: points, their state and interpolation, the engine playing and writing the line, the header bar and
 * its menu, the fill. */
#include "automation_lane_fixture.h"

#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/value_as_string.h"

#include "editor/visual_change_queue.h"
#include "lanes/ghostregion.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

/* Points added by clicks, dragged and removed: the list, the line's points
 * and the selection follow, and each edit is one undo step. */
TEST_F (AutomationLaneTest, PointsAreAddedDraggedAndRemovedAsUndoSteps)
{
	ed->set_snap_mode (Editing::SnapOff);
	zoom (480);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Edit");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->line ());
	AutomationLine& line = *atv->line ();
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	ASSERT_GT (line.height (), 20u);

	/* the first click also starts the line at the session start */
	click_add (*atv, 48000, 1.0);
	click_add (*atv, 96000, 0.5);
	ASSERT_EQ (3u, list->size ());
	EXPECT_EQ (48000.0, points_of (*list)[1].first);
	EXPECT_NEAR (t->gain_control ()->upper (), points_of (*list)[1].second, 1e-6) << "the top of the lane";
	double half = 0.5;
	line.view_to_model_coord_y (half);
	EXPECT_NEAR (half, points_of (*list)[2].second, 1e-3);
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3; }));
	EXPECT_TRUE (line.line_item ().visible ());
	EXPECT_EQ (1u, ed->get_selection ().points.size ()) << "the new point is selected";
	EXPECT_EQ (96000.0, (*ed->get_selection ().points.front ()->model ())->when);
	EXPECT_NEAR (line.nth (1)->get_x (), ed->sample_to_pixel_unrounded (48000), 1e-6);

	/* a click where a point is adds nothing and no undo step */
	const size_t steps = s->undo ().undo_depth ();
	click_add (*atv, 96000, 0.2);
	EXPECT_EQ (3u, list->size ());
	EXPECT_EQ (steps, s->undo ().undo_depth ());

	/* drag the middle point down to a quarter, one step */
	ControlPoint* cp = line.nth (1);
	ed->begin_reversible_command ("automation event move");
	line.start_drag_single (cp, cp->get_x (), 1.0f);
	uint32_t final_index = 0;
	line.drag_motion (cp->get_x (), 0.25f, true, false, final_index);
	line.end_drag (false, final_index);
	ed->commit_reversible_command ();
	double quarter = 0.25;
	line.view_to_model_coord_y (quarter);
	EXPECT_NEAR (quarter, points_of (*list)[1].second, 1e-3);
	EXPECT_EQ (48000.0, points_of (*list)[1].first) << "no time change when x stays";

	/* remove it, then undo the removal and the drag */
	line.remove_point (*line.nth (1));
	EXPECT_EQ (2u, list->size ());
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 2; }));
	s->undo ().undo (1);
	EXPECT_EQ (3u, list->size ());
	EXPECT_NEAR (quarter, points_of (*list)[1].second, 1e-3);
	s->undo ().undo (1);
	EXPECT_NEAR (t->gain_control ()->upper (), points_of (*list)[1].second, 1e-6);
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3; }));
	s->undo ().redo (1);
	EXPECT_NEAR (quarter, points_of (*list)[1].second, 1e-3);

	/* undoing the drag and the two additions leaves the list empty, and the line too */
	s->undo ().undo (3);
	EXPECT_TRUE (list->empty ());
	EXPECT_TRUE (run_until ([&] { return line.npoints () == 0 && !line.line_item ().visible (); }));
	ed->set_snap_mode (Editing::SnapNormal);
}

/* In the draw mode a real click on the ghost of the track's region in its
 * fader lane adds a point there, as a click on the lane's free part does:
 * the ghost only shows where the regions are. */
TEST_F (AutomationLaneTest, ADrawClickOnARegionsGhostAddsAPoint)
{
	ed->set_snap_mode (Editing::SnapOff);
	zoom (480);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Ghost");
	add_region (t, tone ("ghost"), "ghost", 24000, 96000);
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->line ());
	ASSERT_TRUE (run_until ([atv] { return atv->ghost_list ().size () == 1; }));
	ed->ensure_time_axis_view_is_visible (*atv, false);
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }));
	run_pending ();
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	ASSERT_TRUE (list->empty ());

	int x, y;
	ASSERT_TRUE (centre_of (*atv->ghost_list ().front ()->base_rect (), x, y));
	ASSERT_TRUE (click_at (x, y));
	ASSERT_TRUE (run_until ([&] { return !list->empty (); })) << "the click reached the lane";
	EXPECT_NEAR (24000 + 48000, points_of (*list).back ().first, 2 * 480) << "where the click was";
	EXPECT_EQ ("add automation event", s->undo ().next_undo ());
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->set_snap_mode (Editing::SnapNormal);
}

/* The header's state dropdown and the lane menu follow and set the list's
 * state; the gain lane offers Linear and Exponential; Clear empties the
 * list and sets Manual, Hide hides the lane. */
TEST_F (AutomationLaneTest, StateAndInterpolationMenusAndClear)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Menu");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv);
	boost::shared_ptr<SORREL::AutomationControl> gain = t->gain_control ();
	EXPECT_EQ ((std::vector<std::string> { "Manual", "Play", "Write", "Touch", "Latch" }),
		   labels_of (atv->state_dropdown ().menu ()));
	EXPECT_EQ ("Manual", atv->state_dropdown ().get_text ());

	struct Case {
		const char* item;
		SORREL::AutoState state;
	} const cases[] = {
		{ "Play", SORREL::Play },   { "Touch", SORREL::Touch }, { "Latch", SORREL::Latch },
		{ "Write", SORREL::Write }, { "Manual", SORREL::Off },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		item_of (atv->state_dropdown ().menu (), c.item)->activate ();
		EXPECT_EQ (c.state, gain->automation_state ());
		ASSERT_TRUE (run_until ([&] { return atv->state_dropdown ().get_text () == c.item; }));
		/* and the menu shows it, only it */
		atv->build_display_menu ();
		for (SORREL::AutoState st :
		     { SORREL::Off, SORREL::Play, SORREL::Write, SORREL::Touch, SORREL::Latch }) {
			ASSERT_TRUE (atv->state_item (st));
			EXPECT_EQ (st == c.state, atv->state_item (st)->get_active ()) << st;
		}
	}
	/* a menu item sets the state as the dropdown does */
	atv->build_display_menu ();
	atv->state_item (SORREL::Touch)->set_active (true);
	EXPECT_EQ (SORREL::Touch, gain->automation_state ());

	ASSERT_TRUE (atv->interpolation_item (Tessera::ControlList::Linear));
	ASSERT_TRUE (atv->interpolation_item (Tessera::ControlList::Exponential));
	EXPECT_FALSE (atv->interpolation_item (Tessera::ControlList::Logarithmic));
	EXPECT_TRUE (atv->interpolation_item (Tessera::ControlList::Exponential)->get_active ());
	atv->interpolation_item (Tessera::ControlList::Linear)->set_active (true);
	EXPECT_EQ (Tessera::ControlList::Linear, gain->alist ()->interpolation ());

	gain->alist ()->add (0, 1.0, false, false);
	gain->alist ()->add (1000, 0.5, false, false);
	const size_t steps = s->undo ().undo_depth ();
	atv->clear_clicked ();
	EXPECT_TRUE (gain->alist ()->empty ());
	EXPECT_EQ (SORREL::Off, gain->automation_state ());
	EXPECT_EQ (steps + 1, s->undo ().undo_depth ()) << "one step";
	s->undo ().undo (1);
	EXPECT_EQ (2u, gain->alist ()->size ());

	atv->hide_clicked ();
	EXPECT_FALSE (atv->marked_for_display ());
	EXPECT_TRUE (run_until ([atv] { return atv->hidden (); }));
}

/* The lane's state id names the route and the parameter, and parses back;
 * ids of other objects are refused. */
TEST_F (AutomationLaneTest, StateIdsParseBack)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Ids");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->gain_track () && lane->mute_track ());
	const std::string id = lane->gain_track ()->state_id ();
	EXPECT_EQ ("automation " + t->id ().to_s () + " 1/0/0", id);

	struct Case {
		std::string text;
		bool ok, has_parameter;
		Tessera::Parameter parameter;
	} const cases[] = {
		{ id, true, true, Tessera::Parameter (1) },
		{ "automation 1234 2/7/3", true, true, Tessera::Parameter (2, 3, 7) },
		{ "automation 1234", true, false, Tessera::Parameter (99) },
		{ "rtav 1234 1/0/0", false, false, Tessera::Parameter (99) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		Kiln::ID got_id;
		bool has = false;
		Tessera::Parameter p (99);
		EXPECT_EQ (c.ok, AutomationTimeAxisView::parse_state_id (c.text, got_id, has, p));
		if (c.ok) {
			EXPECT_EQ (c.has_parameter, has);
			EXPECT_EQ (c.parameter, p);
		}
	}
}

/* The gain lane's line played by the engine: while the transport rolls,
 * the fader's value follows the line and the header's controller shows it
 * (playback tells the GUI); a touch in Touch mode is written into the list
 * and the line shows the written points. */
TEST_F (AutomationLaneTest, TheEngineFollowsTheLineAndWritesATouch)
{
	zoom (480);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Play");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->line () && atv->controller ());
	boost::shared_ptr<SORREL::AutomationControl> gain = t->gain_control ();
	boost::shared_ptr<SORREL::AutomationList> list = gain->alist ();
	/* this track at the top of the lanes, for the picture */
	ed->reset_y_origin (lane_for (t)->y_position ());

	/* a ramp from unity down to a tenth over ten seconds, flat after */
	ed->set_snap_mode (Editing::SnapOff);
	double top = SORREL::gain_to_slider_position_with_max (1.0, gain->upper ());
	double low = SORREL::gain_to_slider_position_with_max (0.1, gain->upper ());
	click_add (*atv, 10, top);
	click_add (*atv, 480000, low);
	ed->set_snap_mode (Editing::SnapNormal);
	list->set_interpolation (Tessera::ControlList::Linear);
	ASSERT_EQ (3u, list->size ());
	item_of (atv->state_dropdown ().menu (), "Play")->activate ();

	s->transport ().request_locate (0);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > 96000; }));
	s->transport ().request_transport_speed (0.0);
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	const samplepos_t at = s->transport ().transport_sample ();
	/* the value of the last block played, within a block or two */
	EXPECT_NEAR (list->eval ((double) at), gain->get_value (), 0.005);
	EXPECT_LT (gain->get_value (), 0.99) << "the fader came down with the line";
	AutomationController& ctl = *atv->controller ();
	EXPECT_TRUE (run_until ([&] {
		return std::fabs (ctl.get_adjustment ()->get_value () -
				  gain->internal_to_interface (gain->get_value (), true)) < 1e-6;
	})) << "the header's controller follows playback";
	EXPECT_FALSE (ctl.get_widget ()->get_sensitive ()) << "greyed out while the list plays";
	screenshot ("automation-lane-play");

	/* Touch: held from 3 s on at a quarter, released after, then stopped */
	item_of (atv->state_dropdown ().menu (), "Touch")->activate ();
	EXPECT_TRUE (ctl.get_widget ()->get_sensitive ());
	s->transport ().request_locate (3 * 48000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 3 * 48000; }));
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); }));
	ctl.start_touch ();
	gain->set_value (0.25);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > 4 * 48000; }));
	ctl.end_touch ();
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > 5 * 48000; }));
	s->transport ().request_transport_speed (0.0);
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling () && !list->in_write_pass (); }));
	/* the touched second holds a quarter; before and after, the ramp */
	EXPECT_NEAR (0.25, list->eval (3.5 * 48000), 1e-6);
	EXPECT_NEAR (1.0 - 0.9 * 7.0 / 10.0, list->eval (7 * 48000), 1e-3) << "the ramp goes on after the touch";
	EXPECT_NEAR (1.0 - 0.9 * 1.0 / 10.0, list->eval (1 * 48000), 1e-3) << "and is kept before it";
	EXPECT_TRUE (run_until ([&] { return atv->line ()->npoints () == list->size (); }))
		<< "the line shows the written points";
	screenshot ("automation-lane-touch");
}

/* The header's bar: the control's changes do not move it while the user
 * holds it; a wheel step is a touch (written in Touch mode while rolling);
 * the vertical wheel scrolls the lanes and leaves the value alone. */
TEST_F (AutomationLaneTest, TheHeaderBarsGesturesAreTouchesAndTheWheelScrollsTheLanes)
{
	zoom (480);
	s->routes ().new_audio_track (1, 2, nullptr, 10, "Filler");
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Wheel");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->controller ());
	AutomationController& ctl = *atv->controller ();
	AutomationBarController* bar = dynamic_cast<AutomationBarController*> (ctl.get_widget ());
	ASSERT_TRUE (bar);
	SorrelWidgets::SorrelFader& fader = bar->slider ();
	Gtk::Adjustment& adj = *ctl.get_adjustment ();
	boost::shared_ptr<SORREL::AutomationControl> gain = t->gain_control ();
	auto shown = [&] (double v) { return gain->internal_to_interface (v, true); };

	gain->set_value (0.5);
	ASSERT_TRUE (run_until ([&] { return adj.get_value () == shown (0.5); }));
	ctl.start_touch ();
	gain->set_value (0.25);
	run_pending ();
	EXPECT_DOUBLE_EQ (shown (0.5), adj.get_value ()) << "held: the bar stays under the hand";
	ctl.end_touch ();
	EXPECT_DOUBLE_EQ (shown (0.25), adj.get_value ()) << "released: the bar jumps to the value";

	auto wheel = [&] (GdkScrollDirection d) {
		GdkEvent ev = {};
		ev.scroll.type = GDK_SCROLL;
		ev.scroll.window = fader.get_window ()->gobj ();
		ev.scroll.direction = d;
		ev.scroll.x = 10;
		ev.scroll.y = 5;
		gtk_propagate_event (GTK_WIDGET (fader.gobj ()), &ev);
		run_pending ();
	};

	/* the vertical wheel goes to the header, which scrolls the lanes */
	ed->reset_y_origin (atv->y_position ());
	run_pending ();
	const double top = ed->get_y_origin ();
	ASSERT_GT (top, 0.0);
	const double before = adj.get_value ();
	wheel (GDK_SCROLL_UP);
	EXPECT_LT (ed->get_y_origin (), top) << "the lanes scrolled up";
	EXPECT_EQ (before, adj.get_value ()) << "the value stayed";

	/* a horizontal step while rolling in Touch writes the stepped value */
	boost::shared_ptr<SORREL::AutomationList> list = gain->alist ();
	list->clear ();
	list->add (0, 0.25, false, false);
	list->add (10 * 48000, 0.25, false, false);
	item_of (atv->state_dropdown ().menu (), "Touch")->activate ();
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 0; }));
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > 48000; }));
	/* a step the wheel can see (the fader's own steps are very fine) */
	adj.set_step_increment (0.05);
	const double from = adj.get_value ();
	wheel (GDK_SCROLL_RIGHT);
	const double stepped = gain->interface_to_internal (std::min (1.0, from + adj.get_step_increment ()), true);
	ASSERT_GT (stepped, 0.25 + 1e-6) << "the wheel steps the fader up";
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () > 2 * 48000; }));
	s->transport ().request_transport_speed (0.0);
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling () && !list->in_write_pass (); }));
	bool written = false;
	for (std::pair<double, double> const& p : points_of (*list)) {
		written = written || std::fabs (p.second - stepped) < 1e-6;
	}
	EXPECT_TRUE (written) << "the step is in the list";
	EXPECT_NEAR (0.25, list->eval ((double) s->transport ().transport_sample ()), 1e-6)
		<< "the list goes on after the step";
	item_of (atv->state_dropdown ().menu (), "Manual")->activate ();
}

/* The bar's menu for frequencies and notes: which items a range offers,
 * halving and doubling within the range, a frequency of so many beats at
 * the tempo, a note chosen on the keyboard; other units get no menu. */
TEST_F (AutomationLaneTest, TheBarsMenuSetsFrequenciesAndNotes)
{
	Gtk::Window win;
	auto bar_for = [&win] (boost::shared_ptr<SORREL::AutomationControl> c) {
		boost::shared_ptr<AutomationController> ctl =
			AutomationController::create (c->parameter (), c->desc (), c, false);
		if (win.get_child ()) {
			win.remove ();
		}
		win.add (*ctl);
		win.show_all ();
		run_pending ();
		return ctl;
	};
	/* a right-click released on the bar: the menu it showed, if any */
	auto right_click = [] (AutomationController& ctl) -> Gtk::Menu* {
		AutomationBarController* bar = dynamic_cast<AutomationBarController*> (ctl.get_widget ());
		EXPECT_TRUE (bar);
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.window = bar->slider ().get_window ()->gobj ();
		ev.button.button = 3;
		gtk_widget_event (GTK_WIDGET (bar->slider ().gobj ()), &ev);
		run_pending ();
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->property_type () == Gtk::WINDOW_POPUP && w->get_visible ()) {
				if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_child ())) {
					return m;
				}
			}
		}
		return 0;
	};
	auto control = [] (SORREL::ParameterDescriptor::Unit u, float lower, float upper, float value) {
		SORREL::ParameterDescriptor d;
		d.unit = u;
		d.lower = lower;
		d.upper = upper;
		d.normal = value;
		boost::shared_ptr<SORREL::AutomationControl> c (new SORREL::AutomationControl ("menu", d));
		c->set_value (value);
		return c;
	};
	std::vector<std::string> beats;
	for (int n = 1; n <= 16; ++n) {
		beats.push_back (n == 1 ? "Set to 1 beat" : "Set to " + std::to_string (n) + " beats");
	}

	/* an audible range: halve, double, a note */
	boost::shared_ptr<SORREL::AutomationControl> audible =
		control (SORREL::ParameterDescriptor::HZ, 20, 20000, 15000);
	boost::shared_ptr<AutomationController> ctl = bar_for (audible);
	Gtk::Menu* m = right_click (*ctl);
	ASSERT_TRUE (m);
	EXPECT_EQ ((std::vector<std::string> { "Halve", "Double", "Select Note..." }), labels_of (*m));
	item_of (*m, "Double")->activate ();
	EXPECT_EQ (20000, audible->get_value ()) << "no higher than the upper bound";
	m->popdown ();
	audible->set_value (30);
	ctl->set_ratio (0.5);
	EXPECT_EQ (20, audible->get_value ()) << "no lower than the lower bound";

	/* a slow range: halve, double, beats at 120 per minute */
	boost::shared_ptr<SORREL::AutomationControl> slow = control (SORREL::ParameterDescriptor::HZ, 0.1, 10, 1);
	ctl = bar_for (slow);
	m = right_click (*ctl);
	ASSERT_TRUE (m);
	std::vector<std::string> expected { "Halve", "Double" };
	expected.insert (expected.end (), beats.begin (), beats.end ());
	EXPECT_EQ (expected, labels_of (*m));
	const double bpm =
		s->tempo_map ().tempo_at_sample (s->transport ().transport_sample ()).note_types_per_minute ();
	item_of (*m, "Set to 4 beats")->activate ();
	EXPECT_NEAR (bpm / 240.0, slow->get_value (), 1e-6);
	ctl->set_freq_beats (1);
	EXPECT_NEAR (bpm / 60.0, slow->get_value (), 1e-6);
	m->popdown ();

	/* notes from the keyboard: in hertz for a frequency, as numbers for a note */
	struct Case {
		SORREL::ParameterDescriptor::Unit unit;
		int note;
		int response;
		double value;
	} const cases[] = {
		{ SORREL::ParameterDescriptor::HZ, 69, Gtk::RESPONSE_ACCEPT, 440.0 },
		{ SORREL::ParameterDescriptor::HZ, 81, Gtk::RESPONSE_ACCEPT, 880.0 },
		{ SORREL::ParameterDescriptor::MIDI_NOTE, 69, Gtk::RESPONSE_ACCEPT, 69.0 },
		{ SORREL::ParameterDescriptor::MIDI_NOTE, 69, Gtk::RESPONSE_CANCEL, 50.0 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.note);
		boost::shared_ptr<SORREL::AutomationControl> c = control (k.unit, 20, 20000, 50);
		if (k.unit == SORREL::ParameterDescriptor::MIDI_NOTE) {
			c = control (k.unit, 0, 127, 50);
		}
		ctl = bar_for (c);
		bool answered = false;
		sigc::connection tick = Glib::signal_timeout ().connect (
			[&] {
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					NoteSelectDialog* d = dynamic_cast<NoteSelectDialog*> (w);
					if (d && d->get_visible ()) {
						EXPECT_EQ ("Select Note", d->get_title ());
						EXPECT_EQ (60, d->chosen_note ()) << "middle C at first";
						d->note_on_event_handler (k.note, 100);
						d->response (k.response);
						answered = true;
					}
				}
				return !answered;
			},
			20);
		ctl->run_note_select_dialog ();
		tick.disconnect ();
		EXPECT_TRUE (answered);
		EXPECT_NEAR (k.value, c->get_value (), 1e-6);
	}
	m = right_click (*ctl);
	ASSERT_TRUE (m);
	EXPECT_EQ ((std::vector<std::string> { "Select Note..." }), labels_of (*m));
	m->popdown ();

	/* any other unit: no menu, the click goes on */
	ctl = bar_for (control (SORREL::ParameterDescriptor::NONE, 0, 1, 0.5));
	EXPECT_FALSE (right_click (*ctl));
}

/* The background of a MIDI track's lanes takes the MIDI fill, an audio
 * track's the audio one. */
TEST_F (AutomationLaneTest, ALanesFillFollowsItsTracksKind)
{
	UIConfiguration& c = UIConfiguration::instance ();
	const uint32_t midi_was = c.color ("midi automation track fill");
	c.set_color ("midi automation track fill", 0x204060ff);
	boost::shared_ptr<SORREL::AudioTrack> audio = new_track ("Filled");
	std::list<boost::shared_ptr<SORREL::MidiTrack>> midi = s->routes ().new_midi_track (1, "Filled MIDI");
	ASSERT_EQ (1u, midi.size ());
	struct Case {
		boost::shared_ptr<SORREL::Route> route;
		const char* fill;
	} const cases[] = {
		{ audio, "audio automation track fill" },
		{ midi.front (), "midi automation track fill" },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.fill);
		StripableTimeAxisView* lane = 0;
		ASSERT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<StripableTimeAxisView*> (ed->rtav_from_route (k.route))); }));
		ASSERT_TRUE (lane->gain_track ());
		Rectangle* base = 0;
		for (Item* i : lane->gain_track ()->canvas_display ()->items ()) {
			if (!base && i->name ().find ("base rect") == 0) {
				base = dynamic_cast<Rectangle*> (i);
			}
		}
		ASSERT_TRUE (base);
		EXPECT_EQ (c.color_mod (k.fill, "automation track fill"), base->fill_color ());
	}
	c.set_color ("midi automation track fill", midi_was);
}

/* The header's bar reads the value its control has: a drag with the real
 * pointer sets the control after the bar wrote its text for the step, so
 * the text is written again from the control; what the bar draws then is
 * what writing it anew would draw. */
TEST_F (AutomationLaneTest, TheHeaderBarReadsItsControlsValue)
{
	zoom (480);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Read");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->controller ());
	AutomationController& ctl = *atv->controller ();
	AutomationBarController* bar = dynamic_cast<AutomationBarController*> (ctl.get_widget ());
	ASSERT_TRUE (bar);
	SorrelWidgets::SorrelFader& fader = bar->slider ();
	boost::shared_ptr<SORREL::AutomationControl> gain = t->gain_control ();
	gain->set_value (1.0);
	ASSERT_TRUE (run_until ([&] { return fader.text () == "0.0 dB"; }));
	ed->reset_y_origin (atv->y_position ());
	run_pending ();

	int x, y;
	ASSERT_TRUE (centre_of (fader, x, y));
	const int w = fader.get_allocation ().get_width ();
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) }));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x - w / 4), std::to_string (y) }));
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle ();
	ASSERT_LT (gain->get_value (), 0.9) << "the drag turned the fader down";
	EXPECT_EQ (fader.text (), SORREL::value_as_string (gain->desc (), gain->get_value ()));

	const PixelBox box = box_in (fader, fader);
	const Glib::RefPtr<Gdk::Pixbuf> shown = grab_pixels (fader);
	bar->update_label ();
	EXPECT_EQ (differing_pixels (shown, grab_pixels (fader), box), 0) << "the bar drew the control's value";
	gain->set_value (1.0);
}
