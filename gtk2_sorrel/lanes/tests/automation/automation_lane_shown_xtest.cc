/* Automation lanes: the automation menu's lanes, pan, hidden tracks, VCA lanes, plug-in parameters, the line through
 * the editor, cut, copy and paste. */
#include "automation_lane_fixture.h"

#include <gtkmm/table.h>

#include "sorrel/event_type_map.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "editor/ops/clipboard.h"

/* The automation menu lists the bulk items and the fixed lanes; show all
 * and hide all reach every child lane of the lane. */
TEST_F (AutomationLaneTest, TheAutomationMenuShowsAndHidesTheChildLanes)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Bulk");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	lane->build_automation_action_menu (false);
	const std::vector<std::string> got = labels_of (*lane->automation_action_menu ());
	EXPECT_EQ ((std::vector<std::string> { "Show All Automation", "Show Existing Automation", "Hide All Automation",
					       "Fader", "Trim", "Mute" }),
		   got);
	EXPECT_EQ (1u, lane->pan_tracks ().size ()) << "the azimuth lane";

	lane->show_all_automation ();
	for (auto const& c : lane->automation_tracks ()) {
		EXPECT_TRUE (c.second->marked_for_display ()) << c.second->name ();
	}
	EXPECT_TRUE (run_until ([&] { return !lane->gain_track ()->hidden () && !lane->mute_track ()->hidden (); }));
	lane->hide_all_automation ();
	EXPECT_TRUE (run_until ([&] {
		for (auto const& c : lane->automation_tracks ()) {
			if (!c.second->hidden ()) {
				return false;
			}
		}
		return true;
	}));
	/* with points on the fader only, show existing shows only that one */
	t->gain_control ()->alist ()->add (0, 1.0, false, false);
	lane->gain_track ()->line ()->reset ();
	lane->show_existing_automation ();
	EXPECT_TRUE (lane->gain_track ()->marked_for_display ());
	EXPECT_FALSE (lane->mute_track ()->marked_for_display ());
	EXPECT_FALSE (lane->trim_track ()->marked_for_display ());
}

/* The trim has a lane and a menu item only where it works, on an audio
 * input; the fixed lanes are named as the route describes their parameters. */
TEST_F (AutomationLaneTest, TheTrimLaneIsThereOnlyWhereTheTrimWorks)
{
	boost::shared_ptr<SORREL::AudioTrack> audio = new_track ("Trimmed");
	std::list<boost::shared_ptr<SORREL::MidiTrack>> midi = s->routes ().new_midi_track (1, "Untrimmed");
	ASSERT_EQ (1u, midi.size ());
	struct Case {
		boost::shared_ptr<SORREL::Route> route;
		bool trim;
	} const cases[] = {
		{ audio, true },
		{ midi.front (), false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.route->name ());
		EXPECT_EQ (k.trim, k.route->trim_active ());
		RouteTimeAxisView* lane = 0;
		ASSERT_TRUE (run_until ([&] { return (lane = ed->rtav_from_route (k.route)) != nullptr; }));
		EXPECT_EQ (k.trim, (bool) lane->trim_track ());
		lane->build_automation_action_menu (false);
		std::vector<std::string> const items = labels_of (*lane->automation_action_menu ());
		EXPECT_EQ (k.trim, std::find (items.begin (), items.end (), "Trim") != items.end ());
		lane->show_all_automation ();
		EXPECT_EQ (k.trim, (bool) lane->trim_track ()) << "show all makes none";
		struct Named {
			boost::shared_ptr<AutomationTimeAxisView> child;
			SORREL::AutomationType type;
		} const named[] = { { lane->gain_track (), SORREL::GainAutomation },
				    { lane->trim_track (), SORREL::TrimAutomation },
				    { lane->mute_track (), SORREL::MuteAutomation } };
		for (Named const& n : named) {
			if (n.child) {
				EXPECT_EQ (k.route->describe_parameter (Tessera::Parameter (n.type)), n.child->name ());
			}
		}
		lane->hide_all_automation ();
	}
	EXPECT_EQ ("Fader", audio->describe_parameter (Tessera::Parameter (SORREL::GainAutomation)));
	EXPECT_EQ ("Trim", audio->describe_parameter (Tessera::Parameter (SORREL::TrimAutomation)));
	s->routes ().remove_route (midi.front ());
	s->routes ().remove_route (audio);
	run_pending ();
}

/* A bulk show or hide asks for two redraws in all (the route lane's and
 * the audio lane's), not one per child; for the selection it reaches only
 * the selected lanes, and none at all when nothing is selected. */
TEST_F (AutomationLaneTest, BulkShowAndHideRedrawTwiceAndFollowTheSelection)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Twice");
	boost::shared_ptr<SORREL::AudioTrack> other = new_track ("Other");
	AudioTimeAxisView* lane = lane_for (t);
	AudioTimeAxisView* other_lane = lane_for (other);
	ASSERT_TRUE (lane && other_lane);
	ASSERT_GE (lane->automation_tracks ().size (), 3u);
	t->gain_control ()->alist ()->add (0, 1.0, false, false);
	lane->gain_track ()->line ()->reset ();

	int redraws = 0;
	Kiln::ScopedConnection counting;
	t->gui_changed.connect_same_thread (counting, [&] (std::string what, void*) {
		if (what == "track_height") {
			++redraws;
		}
	});
	struct Op {
		char const* name;
		void (AudioTimeAxisView::*op) (bool);
	} const ops[] = {
		{ "show all", &AudioTimeAxisView::show_all_automation },
		{ "hide all", &AudioTimeAxisView::hide_all_automation },
		{ "show existing", &AudioTimeAxisView::show_existing_automation },
	};
	for (Op const& o : ops) {
		SCOPED_TRACE (o.name);
		redraws = 0;
		(lane->*o.op) (false);
		EXPECT_EQ (2, redraws);
	}
	lane->hide_all_automation ();

	/* nothing selected: neither lane changes */
	ed->get_selection ().clear ();
	other_lane->show_all_automation (true);
	lane->show_all_automation (true);
	EXPECT_FALSE (lane->gain_track ()->marked_for_display ());
	EXPECT_FALSE (other_lane->gain_track ()->marked_for_display ());

	/* the other lane selected: only it changes, whichever lane is asked */
	ed->get_selection ().set (other_lane);
	redraws = 0;
	lane->show_all_automation (true);
	EXPECT_TRUE (other_lane->gain_track ()->marked_for_display ());
	EXPECT_FALSE (lane->gain_track ()->marked_for_display ());
	EXPECT_EQ (0, redraws);
	ed->get_selection ().clear ();
	s->routes ().remove_route (other);
	s->routes ().remove_route (t);
	run_pending ();
}

/* Pan lanes come from the route's panner: the azimuth for a track, the
 * width too where the pannable has one (a mix bus), none once nothing
 * pans the route (two channels onto one output); showing all automation
 * adds none. */
TEST_F (AutomationLaneTest, PanLanesFollowThePanner)
{
	struct Case {
		char const* name;
		bool bus;
		bool one_output;
		std::vector<std::string> lanes;
	} const cases[] = {
		{ "Panned", false, false, { "Azimuth" } },
		{ "Wide", true, false, { "Azimuth", "Width" } },
		{ "Unpanned", false, true, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		boost::shared_ptr<SORREL::Route> r =
			c.bus ? s->routes ().new_audio_route (2, 2, nullptr, 1, c.name).front ()
			      : boost::shared_ptr<SORREL::Route> (
					s->routes ().new_audio_track (2, 2, nullptr, 1, c.name).front ());
		RouteTimeAxisView* lane = 0;
		ASSERT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<RouteTimeAxisView*> (ed->axis_view_by_stripable (r))); }));
		if (c.one_output) {
			r->panner_shell ()->configure (2, 1);
			ASSERT_FALSE (r->panner ());
			lane->ensure_pan_views (false);
		}
		lane->show_all_automation ();
		std::vector<std::string> names;
		for (auto const& t : lane->pan_tracks ()) {
			names.push_back (t->name ());
			EXPECT_TRUE (t->marked_for_display ()) << t->name ();
		}
		EXPECT_EQ (c.lanes, names);
		lane->hide_all_automation ();
		s->routes ().remove_route (r);
	}
}

/* A track hidden after its automation menu was built keeps the child
 * lanes it showed: they come back with it, their items still ticked. */
TEST_F (AutomationLaneTest, AHiddenTrackKeepsItsShownChildLanes)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Hide");
	AutomationTimeAxisView* fader = shown_fader_lane (t);
	ASSERT_TRUE (fader);
	AudioTimeAxisView* lane = lane_for (t);
	ed->hide_track_in_display (lane);
	EXPECT_TRUE (run_until ([&] { return lane->hidden () && fader->hidden (); }));
	EXPECT_TRUE (fader->marked_for_display ()) << "hidden with its track, still wanted";
	bool visible = false;
	EXPECT_TRUE (Kiln::string_to_bool (fader->gui_property ("visible"), visible) && visible);
	Gtk::CheckMenuItem* item =
		dynamic_cast<Gtk::CheckMenuItem*> (item_of (*lane->automation_action_menu (), "Fader"));
	ASSERT_TRUE (item);
	EXPECT_TRUE (item->get_active ());

	ed->show_track_in_display (lane);
	EXPECT_TRUE (run_until ([&] { return !lane->hidden () && !fader->hidden (); })) << "back with its track";
	EXPECT_FALSE (lane->mute_track ()->marked_for_display ()) << "what was hidden stays hidden";
}

/* A VCA master gets its lane with the fader and mute child lanes; its
 * buttons act on the master's controls, Drop unassigns every slave (the
 * menu's "Drop All Slaves" also ends the mixer's spill of the master,
 * the button does not), and the lane goes when the master is removed. */
TEST_F (AutomationLaneTest, AVcaLaneHasItsAutomationAndGoesWithItsMaster)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Slave");
	boost::shared_ptr<SORREL::VCA> v = s->vca_manager ().create_vca (1).front ();
	t->vca_assign (v);
	VCATimeAxisView* lane = 0;
	ASSERT_TRUE (
		run_until ([&] { return (lane = dynamic_cast<VCATimeAxisView*> (ed->axis_view_by_stripable (v))); }));
	EXPECT_EQ ("vtv " + v->id ().to_s (), lane->state_id ());
	for (SorrelWidgets::SorrelButton* b :
	     { &lane->solo_button (), &lane->mute_button (), &lane->drop_button (), &lane->automation_button () }) {
		EXPECT_EQ (SorrelWidgets::SorrelButton::TrackHeader, b->tweaks ()) << b->get_text ();
	}
	lane->solo_button ().set_text ("?");
	s->ButtonLabelsChanged (); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return lane->solo_button ().get_text () == "S"; }))
		<< "the session's notice names the buttons again";
	ASSERT_TRUE (lane->gain_track () && lane->mute_track ());
	EXPECT_FALSE (lane->trim_track ());
	EXPECT_EQ (v->gain_control (), lane->gain_track ()->control ());
	EXPECT_EQ (v->gain_control (), lane->gain_meter ().get_controllable ()) << "the header's fader";
	lane->set_height_enum (HeightSmall);
	EXPECT_FALSE (lane->gain_meter ().fader ().get_visible ());
	lane->set_height_enum (HeightNormal);
	EXPECT_TRUE (lane->gain_meter ().fader ().get_visible ());
	lane->build_automation_action_menu (false);
	EXPECT_EQ ((std::vector<std::string> { "Show All Automation", "Show Existing Automation", "Hide All Automation",
					       "Fader", "Mute" }),
		   labels_of (*lane->automation_action_menu ()));
	lane->show_all_automation ();
	EXPECT_TRUE (run_until ([&] { return !lane->gain_track ()->hidden () && !lane->mute_track ()->hidden (); }));

	GdkEventButton release = {};
	release.type = GDK_BUTTON_RELEASE;
	release.button = 1;
	lane->mute_button ().event ((GdkEvent*) &release);
	EXPECT_TRUE (v->mute_control ()->muted_by_self ());
	EXPECT_TRUE (run_until ([&] { return lane->mute_button ().active_state () == SorrelWidgets::ExplicitActive; }));
	lane->mute_button ().event ((GdkEvent*) &release);
	EXPECT_FALSE (v->mute_control ()->muted_by_self ());

	Mixer_UI& mixer = *Mixer_UI::instance ();
	mixer.show_spill (v);
	lane->drop_button ().event ((GdkEvent*) &release);
	EXPECT_FALSE (t->slaved_to (v));
	EXPECT_TRUE (mixer.showing_spill_for (v)) << "the drop button leaves the mixer's spill";
	/* a master under this one is a slave too */
	boost::shared_ptr<SORREL::VCA> under = s->vca_manager ().create_vca (1).front ();
	t->vca_assign (v);
	under->assign (v);
	lane->drop_button ().event ((GdkEvent*) &release);
	EXPECT_FALSE (t->slaved_to (v));
	EXPECT_FALSE (under->slaved_to (v)) << "the drop button lets a master go too";
	under->assign (v);
	t->vca_assign (v);
	lane->build_display_menu ();
	Gtk::MenuItem* drop_all = item_of (*lane->display_menu_ptr (), "Drop All Slaves");
	ASSERT_TRUE (drop_all);
	drop_all->activate ();
	EXPECT_FALSE (t->slaved_to (v));
	EXPECT_TRUE (mixer.showing_spill_for (boost::shared_ptr<SORREL::Stripable> ())) << "the menu item ends it";
	EXPECT_FALSE (under->slaved_to (v)) << "and so does the menu item";
	s->vca_manager ().remove_vca (under);

	s->vca_manager ().remove_vca (v);
	v.reset ();
	EXPECT_TRUE (run_until ([&] {
		for (TimeAxisView* tv : ed->get_track_views ()) {
			if (dynamic_cast<VCATimeAxisView*> (tv)) {
				return false;
			}
		}
		return true;
	})) << "the lane went with its master";
}

/* A VCA lane's header follows the master's name, the session's track
 * numbers and the listen set-up. */
TEST_F (AutomationLaneTest, AVcaLanesHeaderFollowsNameNumberAndListen)
{
	boost::shared_ptr<SORREL::VCA> v = s->vca_manager ().create_vca (1).front ();
	VCATimeAxisView* lane = 0;
	ASSERT_TRUE (
		run_until ([&] { return (lane = dynamic_cast<VCATimeAxisView*> (ed->axis_view_by_stripable (v))); }));

	v->set_name ("Drums & <Keys>");
	EXPECT_TRUE (run_until ([&] { return lane->name_label_widget ().get_text () == "Drums & <Keys>"; }));

	SorrelWidgets::SorrelButton& number = lane->number_label ();
	s->config.set_track_name_number (false);
	run_pending ();
	EXPECT_FALSE (number.get_parent ()) << "off: not packed";
	EXPECT_FALSE (number.get_visible ());
	s->config.set_track_name_number (true);
	ASSERT_TRUE (run_until ([&] { return number.get_visible (); }));
	EXPECT_EQ (lane->mute_button ().get_parent (), number.get_parent ());
	EXPECT_EQ (std::to_string (v->number ()), number.get_text ());
	Gtk::Table* table = dynamic_cast<Gtk::Table*> (number.get_parent ());
	ASSERT_TRUE (table);
	guint left = 0, right = 0, top = 0, bottom = 0;
	gtk_container_child_get (GTK_CONTAINER (table->gobj ()), GTK_WIDGET (number.gobj ()), "left-attach", &left,
				 "right-attach", &right, "top-attach", &top, "bottom-attach", &bottom, NULL);
	EXPECT_EQ ((std::vector<guint> { 3, 4, 0, 1 }), (std::vector<guint> { left, right, top, bottom }));
	int cw = 0, ch = 0;
	number.create_pango_layout ("0")->get_pixel_size (cw, ch);
	int const digits = std::max<int> (2, s->routes ().track_number_decimals ());
	int w = 0, h = 0;
	number.get_size_request (w, h);
	EXPECT_EQ (((digits + 2) * cw) & ~1, w) << "room for the digits and two more, even";
	s->config.set_track_name_number (false);
	EXPECT_TRUE (run_until ([&] { return !number.get_visible () && !number.get_parent (); }));

	bool const listen = SORREL::Config->get_solo_control_is_listen_control ();
	SORREL::ListenPosition const where = SORREL::Config->get_listen_position ();
	struct Names {
		bool listen;
		SORREL::ListenPosition where;
		const char* label;
		const char* tip;
	} const names[] = {
		{ true, SORREL::AfterFaderListen, "A", "After-fade listen (AFL)" },
		{ true, SORREL::PreFaderListen, "P", "Pre-fade listen (PFL)" },
		{ false, SORREL::PreFaderListen, "S", "Solo" },
	};
	SorrelWidgets::SorrelButton& solo = lane->solo_button ();
	for (Names const& n : names) {
		SORREL::Config->set_listen_position (n.where);
		SORREL::Config->set_solo_control_is_listen_control (n.listen);
		EXPECT_TRUE (run_until ([&] { return solo.get_text () == n.label; })) << n.label;
		EXPECT_EQ (n.tip, solo.get_tooltip_text ());
	}
	SORREL::Config->set_listen_position (where);
	SORREL::Config->set_solo_control_is_listen_control (listen);
	s->vca_manager ().remove_vca (v);
	run_pending ();
}

/* The "A" button of a track lane and of a VCA lane pops the automation
 * menu up below the button's left edge, wherever the pointer is; another
 * mouse button shows nothing; every press is consumed. */
TEST_F (AutomationLaneTest, TheAutomationButtonsMenuOpensAtTheButton)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Anchor");
	boost::shared_ptr<SORREL::VCA> v = s->vca_manager ().create_vca (1).front ();
	VCATimeAxisView* vl = 0;
	ASSERT_TRUE (
		run_until ([&] { return (vl = dynamic_cast<VCATimeAxisView*> (ed->axis_view_by_stripable (v))); }));
	AudioTimeAxisView* tl = lane_for (t);
	ASSERT_TRUE (tl);
	struct Lane {
		TimeAxisView* lane;
		SorrelWidgets::SorrelButton* button;
		std::function<Gtk::Menu*()> menu;
	} const lanes[] = {
		{ tl, &tl->automation_button (), [tl] { return tl->automation_action_menu (); } },
		{ vl, &vl->automation_button (), [vl] { return vl->automation_action_menu (); } },
	};
	Glib::RefPtr<Gdk::Display> d = Gdk::Display::get_default ();
	double const scrolled = ed->vertical_adjustment ().get_value ();
	int px = 0, py = 0;
	Gdk::ModifierType mods;
	d->get_pointer (px, py, mods);
	for (Lane const& l : lanes) {
		SCOPED_TRACE (l.lane->name ());
		ed->ensure_time_axis_view_is_visible (*l.lane, true);
		ASSERT_TRUE (run_until ([&] { return l.button->get_mapped (); }));
		d->warp_pointer (d->get_default_screen (), 5, 5);
		GdkEventButton press = {};
		press.type = GDK_BUTTON_PRESS;
		press.window = l.button->get_window ()->gobj ();
		press.time = GDK_CURRENT_TIME;
		press.button = 3;
		EXPECT_TRUE (l.button->event ((GdkEvent*) &press));
		run_pending ();
		EXPECT_FALSE (l.menu () && l.menu ()->get_mapped ()) << "button 3 shows nothing";
		press.button = 1;
		EXPECT_TRUE (l.button->event ((GdkEvent*) &press));
		Gtk::Menu* m = l.menu ();
		ASSERT_TRUE (m);
		ASSERT_TRUE (run_until ([&] { return m->get_mapped (); }));
		int bx = 0, by = 0, mx = 0, my = 0;
		l.button->get_window ()->get_origin (bx, by);
		Gtk::Allocation const a = l.button->get_allocation ();
		m->get_toplevel ()->get_window ()->get_origin (mx, my);
		/* a button with a window of its own has its corner at that window's origin */
		if (!l.button->get_has_window ()) {
			bx += a.get_x ();
			by += a.get_y ();
		}
		EXPECT_EQ (bx, mx) << "at the button's left edge";
		EXPECT_EQ (by + a.get_height (), my) << "just below it";
		m->popdown ();
		run_pending ();
	}
	ed->reset_y_origin (scrolled);
	d->warp_pointer (d->get_default_screen (), px, py);
	ed->get_selection ().clear ();
	s->vca_manager ().remove_vca (v);
	s->routes ().remove_route (t);
	run_pending ();
}

/* "Remove" in a VCA lane's display menu asks through the editor: the
 * master is still there while the question is up, stays on "No" and goes
 * with its lane on "Yes". */
TEST_F (AutomationLaneTest, RemovingAVcaLaneAsksFirst)
{
	SORREL::VCA* const v = s->vca_manager ().create_vca (1).front ().get ();
	auto listed = [&] () {
		for (auto const& i : s->vca_manager ().vcas ()) {
			if (i.get () == v) {
				return true;
			}
		}
		return false;
	};
	auto find_lane = [&] () {
		for (TimeAxisView* tv : ed->get_track_views ()) {
			VCATimeAxisView* l = dynamic_cast<VCATimeAxisView*> (tv);
			if (l && l->vca ().get () == v) {
				return l;
			}
		}
		return (VCATimeAxisView*) 0;
	};
	ASSERT_TRUE (run_until ([&] { return find_lane () != 0; }));
	for (int answer : { 0, 1 }) {
		SCOPED_TRACE (answer);
		VCATimeAxisView* lane = find_lane ();
		ASSERT_TRUE (lane);
		ed->get_selection ().set (lane);
		lane->build_display_menu ();
		bool listed_while_asked = false;
		Answers a { { { true, answer, [&] (GtkWidget*) { listed_while_asked = listed (); } } } };
		a.start ();
		Gtk::MenuItem* remove = item_of (*lane->display_menu_ptr (), "Remove");
		ASSERT_TRUE (remove);
		remove->activate ();
		EXPECT_TRUE (listed ()) << "not before the question";
		ASSERT_TRUE (run_until ([&] { return a.done == 1; }));
		run_pending ();
		EXPECT_TRUE (listed_while_asked);
		ASSERT_EQ (1u, a.texts.size ());
		EXPECT_NE (std::string::npos, a.texts[0].find ("remove 1 VCA?")) << a.texts[0];
		EXPECT_EQ (answer != 1, listed ());
	}
	EXPECT_TRUE (run_until ([&] { return !find_lane (); })) << "the lane went with its master";
	ed->get_selection ().clear ();
}

/* A plug-in on a track offers its parameters in the automation menu's
 * "Processor automation" submenu; checking one makes and shows its child
 * lane, unchecking hides it, and removing the plug-in takes its submenu
 * and child lanes away. */
TEST_F (AutomationLaneTest, APlugInsParametersGetChildLanes)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Plug");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	lane->build_automation_action_menu (false);
	EXPECT_FALSE (item_of (*lane->automation_action_menu (), "Processor automation"))
		<< "the strip's own processors are not offered";

	boost::shared_ptr<SORREL::PluginInsert> eq (new SORREL::PluginInsert (
		*s, "Shelf",
		[this] () {
			return boost::shared_ptr<SORREL::Plugin> (new SORREL::LadspaPlugin (
				SORREL::Route::strip_library (), "plugin_channel_eq", s->sample_rate ()));
		},
		t->n_buffers ()));
	ASSERT_EQ (0, t->add_processor (eq));
	ASSERT_FALSE (eq->controls ().empty ());
	ASSERT_TRUE (run_until ([&] { return !lane->subplugin_menu ().items ().empty (); }));

	/* the automation menu as the display menu's submenu: a new child lane
	 * drops the display menu, never the menus it borrowed */
	lane->build_display_menu ();
	Gtk::MenuItem* am = item_of (*lane->display_menu_ptr (), "Automation");
	ASSERT_TRUE (am && am->get_submenu ());
	Gtk::MenuItem* pa = item_of (*am->get_submenu (), "Processor automation");
	ASSERT_TRUE (pa && pa->get_submenu ());
	Gtk::MenuItem* shelf = item_of (*pa->get_submenu (), "Shelf");
	ASSERT_TRUE (shelf && shelf->get_submenu ());
	std::vector<std::string> params = labels_of (*shelf->get_submenu ());
	ASSERT_EQ (eq->controls ().size (), params.size ());
	EXPECT_EQ (eq->controls ().front ()->name (), params.front ());

	boost::shared_ptr<SORREL::AutomationControl> first = eq->controls ().front ();
	Gtk::CheckMenuItem* item =
		dynamic_cast<Gtk::CheckMenuItem*> (item_of (*shelf->get_submenu (), params.front ()));
	ASSERT_TRUE (item);
	item->set_active (true);
	boost::shared_ptr<AutomationTimeAxisView> child = lane->automation_child (first->parameter ());
	ASSERT_TRUE (child);
	EXPECT_EQ (first, child->control ());
	EXPECT_EQ ("Shelf\n" + first->name (), child->name ());
	EXPECT_EQ ("automation " + first->id ().to_s (), child->state_id ());
	EXPECT_TRUE (run_until ([&] { return !child->hidden (); }));
	EXPECT_FALSE (lane->display_menu_ptr ()) << "built afresh with the new lane";
	item->set_active (false);
	EXPECT_TRUE (run_until ([&] { return child->hidden (); })) << "hidden, not destroyed";
	EXPECT_TRUE (lane->automation_child (first->parameter ()));

	ASSERT_EQ (0, t->remove_processor (eq));
	EXPECT_TRUE (run_until ([&] { return lane->subplugin_menu ().items ().empty (); }));
	EXPECT_FALSE (lane->automation_child (first->parameter ())) << "the child lane went with its plug-in";
}

/* Through the editor's press dispatch: a vertical drag of a lane's line
 * moves the segment under the pointer as one undo step, and a click on
 * the line without movement adds a point at its height there. */
TEST_F (AutomationLaneTest, TheLineIsDraggedAndClickedThroughTheEditor)
{
	ed->set_snap_mode (Editing::SnapOff);
	zoom (480);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Line");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->line ());
	AutomationLine& line = *atv->line ();
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	list->add (48000, 0.5, false, false);
	list->add (144000, 0.5, false, false);
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 2; }));
	ed->set_mouse_mode (Editing::MouseDraw, true);
	run_pending ();

	double const f0 = 1.0 - line.nth (0)->get_y () / line.height ();
	auto at = [&] (samplepos_t when, double fraction) {
		return line.canvas_group ().item_to_window (
			Duple (ed->sample_to_pixel_unrounded (when), (1.0 - fraction) * line.height ()));
	};
	Duple const from = at (96000, f0);
	GdkEvent p = pointer_event (GDK_BUTTON_PRESS, from, 0);
	line.line_item ().Event (&p);
	ASSERT_TRUE (ed->drag_active ());
	for (int i = 1; i <= 4; ++i) {
		GdkEvent m = pointer_event (GDK_MOTION_NOTIFY, Duple (from.x, from.y - 2.0 * i), GDK_BUTTON1_MASK);
		ed->drags ()->motion_handler (&m, false);
		run_pending ();
	}
	GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, Duple (from.x, from.y - 8.0), GDK_BUTTON1_MASK);
	ed->drags ()->end_grab (&r);
	run_pending ();
	std::vector<std::pair<double, double>> v = points_of (*list);
	ASSERT_EQ (2u, v.size ());
	EXPECT_GT (v[0].second, 0.5);
	EXPECT_NEAR (v[0].second, v[1].second, 1e-6) << "both ends of the segment moved alike";
	EXPECT_EQ (48000.0, v[0].first);
	EXPECT_EQ ("automation range move", s->undo ().next_undo ());

	ASSERT_TRUE (run_until ([&] { return !line.update_pending (); }));
	double const f1 = 1.0 - line.nth (0)->get_y () / line.height ();
	Duple const c = at (96000, f1);
	GdkEvent cp = pointer_event (GDK_BUTTON_PRESS, c, 0);
	line.line_item ().Event (&cp);
	GdkEvent cr = pointer_event (GDK_BUTTON_RELEASE, c, GDK_BUTTON1_MASK);
	ed->drags ()->end_grab (&cr);
	run_pending ();
	v = points_of (*list);
	ASSERT_EQ (3u, v.size ()) << "the click added a point";
	EXPECT_NEAR (96000.0, v[1].first, 480);
	EXPECT_NEAR (v[0].second, v[1].second, 1e-2) << "at the line's height";
	EXPECT_EQ ("add automation event", s->undo ().next_undo ());
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->set_snap_mode (Editing::SnapNormal);
}

/* A click on a point without movement selects it; with exactly the
 * tertiary modifier it sets every selected point to the parameter's
 * normal value instead, straight into the list (no undo step). */
TEST_F (AutomationLaneTest, ATertiaryClickOnAPointResetsTheSelectedPoints)
{
	zoom (480);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Reset");
	AutomationTimeAxisView* atv = shown_fader_lane (t);
	ASSERT_TRUE (atv && atv->line ());
	AutomationLine& line = *atv->line ();
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	for (samplepos_t when : { 48000, 96000, 144000 }) {
		list->add (when, 0.25, false, false);
	}
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3; }));
	ed->set_mouse_mode (Editing::MouseObject, true);
	run_pending ();
	double const normal = line.param ().normal;
	ASSERT_NE (0.25, normal);

	auto click = [&] (ControlPoint* cp, unsigned state) {
		Duple const at = line.canvas_group ().item_to_window (Duple (cp->get_x (), cp->get_y ()));
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, at, state);
		cp->item ()->Event (&p);
		GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, at, state | GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&r);
		run_pending ();
	};
	const size_t steps = s->undo ().undo_depth ();
	click (line.nth (0), 0);
	ASSERT_EQ (1u, ed->get_selection ().points.size ()) << "a plain click selects the point";
	EXPECT_EQ (48000.0, (*ed->get_selection ().points.front ()->model ())->when);
	ed->get_selection ().add (line.nth (2));
	click (line.nth (2), Guikit::Keyboard::TertiaryModifier);
	std::vector<std::pair<double, double>> const want = { { 48000, normal }, { 96000, 0.25 }, { 144000, normal } };
	std::vector<std::pair<double, double>> v = points_of (*list);
	ASSERT_EQ (want.size (), v.size ());
	for (size_t i = 0; i < want.size (); ++i) {
		EXPECT_EQ (want[i].first, v[i].first) << i;
		EXPECT_NEAR (want[i].second, v[i].second, 1e-6) << i;
	}
	EXPECT_EQ (steps, s->undo ().undo_depth ()) << "no undo step";
	ASSERT_TRUE (run_until ([&] { return !line.update_pending (); }));
	EXPECT_NEAR (line.nth (0)->get_y (), line.nth (2)->get_y (), 1e-6) << "the line follows";
	EXPECT_NE (line.nth (0)->get_y (), line.nth (1)->get_y ());
}

/* The editor's clipboard commands on automation: a copy of selected
 * points pastes them at the paste position with their distances kept,
 * again one copy further on; a cut takes them out as one undo step; a
 * delete of a time range takes the lane's points in it. */
TEST_F (AutomationLaneTest, TheEditorsCutCopyAndPasteReachTheLanes)
{
	ed->set_snap_mode (Editing::SnapOff);
	ed->set_mouse_mode (Editing::MouseObject, true);
	Editing::EditPoint const ep = ed->edit_point ();
	/* else the lane under the pointer would be the first to paste on */
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Board");
	AutomationTimeAxisView* fader = shown_fader_lane (t);
	ASSERT_TRUE (fader && fader->line ());
	AutomationLine& line = *fader->line ();
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	list->clear ();
	list->add (48000, 1.0, false, false);
	list->add (96000, 0.5, false, false);
	list->add (144000, 0.25, false, false);
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3; }));
	auto action = [] (char const* name) { ActionManager::get_action ("Editor", name)->activate (); };
	auto value_at = [&] (double when) {
		std::shared_lock<std::shared_mutex> lm (list->lock ());
		return list->unlocked_eval (when);
	};
	ed->get_selection ().clear ();
	ed->get_selection ().add (line.nth (2));
	ed->get_selection ().add (line.nth (1));

	std::vector<std::pair<double, double>> const was = points_of (*list);
	action ("editor-copy");
	EXPECT_EQ (was, points_of (*list)) << "a copy changes nothing";
	ASSERT_EQ (1u, ed->get_cut_buffer ().lines.size ());
	EXPECT_EQ (2u, ed->get_cut_buffer ().lines.front ()->size ());
	const size_t steps = s->undo ().undo_depth ();

	/* no lane selected: the lanes from the copy's track on */
	paste_internal (*ed, 300000, 1.0f, 0);
	EXPECT_NEAR (0.5, value_at (300000), 1e-3) << "the earliest copied point at the position";
	EXPECT_NEAR (0.25, value_at (348000), 1e-3) << "the next at its distance";
	paste_internal (*ed, 300000, 1.0f, 0);
	EXPECT_NEAR (0.5, value_at (348000), 1e-3) << "a second paste there goes one copy further";
	EXPECT_NEAR (0.25, value_at (396000), 1e-3);
	EXPECT_EQ (steps + 2, s->undo ().undo_depth ());
	s->undo ().undo (2);
	ASSERT_EQ (3u, list->size ());
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3 && !line.update_pending (); }));

	ed->get_selection ().clear ();
	ed->get_selection ().add (line.nth (1));
	action ("editor-cut");
	std::vector<std::pair<double, double>> v = points_of (*list);
	ASSERT_EQ (2u, v.size ());
	EXPECT_EQ (144000.0, v[1].first);
	EXPECT_TRUE (ed->get_selection ().points.empty ());
	EXPECT_EQ ("cut objects", s->undo ().next_undo ());
	EXPECT_EQ (1u, ed->get_cut_buffer ().lines.size ());
	s->undo ().undo (1);
	EXPECT_EQ (3u, list->size ());
	ASSERT_TRUE (run_until ([&] { return line.npoints () == 3 && !line.update_pending (); }));

	/* a time range over the lane */
	ed->get_selection ().clear ();
	ed->get_selection ().set (fader);
	ed->get_selection ().set (90000, 150000);
	action ("editor-delete");
	v = points_of (*list);
	ASSERT_EQ (3u, v.size ());
	EXPECT_EQ (48000.0, v[0].first);
	EXPECT_EQ (90000.0, v[1].first) << "the points in the range went, the line's ends there stay";
	EXPECT_EQ (150000.0, v[2].first);
	EXPECT_EQ ("delete range", s->undo ().next_undo ());
	EXPECT_EQ (1u, ed->get_cut_buffer ().lines.size ()) << "a delete leaves the cut buffer alone";
	s->undo ().undo (1);
	EXPECT_EQ (3u, list->size ());
	ed->get_selection ().clear ();
	ed->get_cut_buffer ().clear ();
	ed->set_edit_point_preference (ep);
	ed->set_snap_mode (Editing::SnapNormal);
}

/* Over the first time range: a copy leaves the list and the history alone
 * and fills the cut buffer; a cut takes the points out as one undo step;
 * delete and clear take them out without filling the buffer. A paste
 * takes the buffer's lists of the lane's kind in turn, a greedy one the
 * only list of another kind; a lane the engine writes takes none. */
TEST_F (AutomationLaneTest, RangesAreCutCopiedAndPasted)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Clip");
	AutomationTimeAxisView* fader = shown_fader_lane (t);
	ASSERT_TRUE (fader && fader->line ());
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	AutomationTimeAxisView* trim = lane->trim_track ().get ();
	ASSERT_TRUE (trim && trim->line ());
	boost::shared_ptr<SORREL::AutomationList> list = t->gain_control ()->alist ();
	auto fill = [&] {
		list->clear ();
		list->add (0, 1.0, false, false);
		list->add (48000, 0.5, false, false);
		list->add (96000, 1.0, false, false);
		list->add (144000, 0.25, false, false);
		fader->line ()->reset ();
	};
	fill ();
	Selection& cb = ed->get_cut_buffer ();
	cb.clear ();
	Selection sel (ed, false);
	sel.set (40000, 100000);

	struct Case {
		Editing::CutCopyOp op;
		bool changes;
		bool buffered;
	} const cases[] = {
		{ Editing::Copy, false, true },
		{ Editing::Cut, true, true },
		{ Editing::Delete, true, false },
		{ Editing::Clear, true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.op);
		fill ();
		cb.clear ();
		std::vector<std::pair<double, double>> const was = points_of (*list);
		const size_t steps = s->undo ().undo_depth ();
		s->undo ().begin_reversible_command ("clip");
		fader->cut_copy_clear (sel, c.op);
		s->undo ().commit_reversible_command ();
		EXPECT_EQ (c.changes, points_of (*list) != was);
		EXPECT_EQ (c.changes ? steps + 1 : steps, s->undo ().undo_depth ());
		EXPECT_EQ (c.buffered ? 1u : 0u, cb.lines.size ());
	}

	/* a range without points does nothing */
	cb.clear ();
	fill ();
	Selection empty_range (ed, false);
	empty_range.set (200000, 300000);
	fader->cut_copy_clear (empty_range, Editing::Cut);
	EXPECT_TRUE (cb.lines.empty ());

	/* paste the copied half-gain dip at 200000 */
	fader->cut_copy_clear (sel, Editing::Copy);
	ASSERT_EQ (1u, cb.lines.size ());
	PasteContext ctx (0, 1.f, ItemCounts (), false);
	EXPECT_FALSE (trim->paste (200000, cb, ctx, 0)) << "not greedy: a trim lane takes no fader list";
	EXPECT_TRUE (fader->paste (200000, cb, ctx, 0));
	{
		std::shared_lock<std::shared_mutex> lm (list->lock ());
		EXPECT_NEAR (0.5, list->unlocked_eval (200000.0 + 8000.0), 1e-3) << "the dip, in gain again";
	}
	EXPECT_FALSE (fader->paste (300000, cb, ctx, 0)) << "the buffer's one fader list was used";
	PasteContext greedy (0, 1.f, ItemCounts (), true);
	EXPECT_TRUE (trim->paste (200000, cb, greedy, 0)) << "greedy: the only list fits";

	list->set_automation_state (SORREL::Write);
	s->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); }));
	PasteContext again (0, 1.f, ItemCounts (), false);
	EXPECT_FALSE (fader->paste (400000, cb, again, 0)) << "the engine writes the list";
	s->transport ().request_transport_speed (0.0);
	EXPECT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	list->set_automation_state (SORREL::Off);
	cb.clear ();
}

/* Opening a session whose fader and pan carry automation brings their
 * lanes back and reports nothing: the channel strip drives those
 * controls, but they are the route's own lanes, not a processor's. */
TEST_F (AutomationLaneTest, ASessionWithFaderAutomationOpensWithoutErrors)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Automated");
	t->gain_control ()->alist ()->add (0, 0.5, false, false);
	t->pan_azimuth_control ()->alist ()->add (0, 0.25, false, false);
	t.reset ();
	ed->get_selection ().clear ();
	ASSERT_EQ (0, ui->save_state_canfail ());

	Messages m;
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	ASSERT_TRUE (s);
	ASSERT_TRUE (run_until ([this] { return ed->have_idled (); }));
	for (Messages::Msg const& e : m.all) {
		EXPECT_EQ (std::string::npos, e.text.find ("programming error")) << e.text;
	}
	t = boost::dynamic_pointer_cast<SORREL::AudioTrack> (s->routes ().route_by_name ("Automated"));
	ASSERT_TRUE (t);
	EXPECT_FALSE (t->gain_control ()->alist ()->empty ());
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->gain_track ());
	EXPECT_EQ (1u, lane->pan_tracks ().size ());
	lane->build_automation_action_menu (false);
	EXPECT_FALSE (item_of (*lane->automation_action_menu (), "Processor automation"));
}

/* A shown child lane and its height are saved with the session and come
 * back with it: building the lanes anew keeps what the old ones stored. */
TEST_F (AutomationLaneTest, AShownChildLaneComesBackShownWithItsHeight)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Kept");
	AutomationTimeAxisView* fader = shown_fader_lane (t);
	ASSERT_TRUE (fader);
	uint32_t const height = fader->current_height () + 40;
	fader->set_height (height);
	std::string const id = fader->state_id ();
	t.reset ();
	ed->get_selection ().clear ();
	ASSERT_EQ (0, ui->save_state_canfail ());

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	ASSERT_TRUE (s);
	ASSERT_TRUE (run_until ([this] { return ed->have_idled (); }));
	t = boost::dynamic_pointer_cast<SORREL::AudioTrack> (s->routes ().route_by_name ("Kept"));
	ASSERT_TRUE (t);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->gain_track ());
	EXPECT_EQ (id, lane->gain_track ()->state_id ());
	EXPECT_TRUE (lane->gain_track ()->marked_for_display ());
	EXPECT_EQ (height, lane->gain_track ()->current_height ());
	s->routes ().remove_route (t);
	run_pending ();
}

/* Asking an audio lane for a child by parameter: the send level rides on
 * the trim child (no second lane), a plug-in parameter without its
 * processor makes nothing quietly, and a kind the lane has no child for
 * is reported by name and makes nothing. */
TEST_F (AutomationLaneTest, AnAudioLaneMakesOnlyTheChildrenItHas)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Kinds");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane && lane->trim_track ());
	boost::shared_ptr<AutomationTimeAxisView> const trim = lane->trim_track ();
	struct Case {
		SORREL::AutomationType type;
		bool error;
	} const cases[] = {
		{ SORREL::BusSendLevel, false },       { SORREL::PluginAutomation, false },
		{ SORREL::NullAutomation, false },     { SORREL::SoloAutomation, true },
		{ SORREL::RecEnableAutomation, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.type);
		size_t const children = lane->automation_tracks ().size ();
		trim->set_marked_for_display (false);
		Messages m;
		lane->create_automation_child (Tessera::Parameter (c.type), true);
		EXPECT_EQ (children, lane->automation_tracks ().size ());
		EXPECT_EQ (trim, lane->trim_track ()) << "the same trim lane";
		EXPECT_EQ (c.type == SORREL::BusSendLevel, trim->marked_for_display ());
		ASSERT_EQ (c.error ? 1 : 0, m.count (Transmitter::Error));
		if (c.error) {
			std::string const want =
				"AudioTimeAxisView: unknown automation child " +
				SORREL::EventTypeMap::instance ().to_symbol (Tessera::Parameter (c.type));
			EXPECT_EQ (want, m.all.front ().text);
		}
	}
	s->routes ().remove_route (t);
	run_pending ();
}

/* A child lane's saved "visible" wins over the caller's wish; a child
 * added shown asks for a redraw through the track's GUI-change signal;
 * a fader child drops the lane's display menu, a MIDI controller child
 * leaves it; a toggled fader item that already agrees writes nothing. */
TEST_F (AutomationLaneTest, AddedChildLanesKeepTheirSavedVisibility)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Saved");
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	std::map<std::string, int> changes;
	Kiln::ScopedConnection counting;
	t->gui_changed.connect_same_thread (counting, [&] (std::string what, void*) { ++changes[what]; });

	/* each case its own parameter, so its own stored state */
	auto child = [&] (Tessera::Parameter const& p, std::string const& saved) {
		boost::shared_ptr<SORREL::AutomationControl> c = t->gain_control ();
		boost::shared_ptr<AutomationTimeAxisView> a (
			new AutomationTimeAxisView (s, t, boost::dynamic_pointer_cast<SORREL::Automatable> (t), c, p,
						    *ed, *lane, false, *ed->track_canvas (), "Kid"));
		if (!saved.empty ()) {
			a->set_gui_property ("visible", saved);
		}
		return a;
	};
	std::string yes, no;
	Kiln::bool_to_string (true, yes);
	Kiln::bool_to_string (false, no);

	struct Case {
		SORREL::AutomationType type;
		std::string saved;
		bool shown;
		bool marked;
		bool drops_menu;
	} const cases[] = {
		{ SORREL::GainAutomation, no, true, false, true },
		{ SORREL::GainAutomation, yes, false, true, true },
		{ SORREL::GainAutomation, "", true, true, true },
		{ SORREL::MidiCCAutomation, "", true, true, false },
		{ SORREL::MidiChannelPressureAutomation, "", false, false, false },
	};
	uint32_t id = 100;
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string ((int) c.type) + " saved '" + c.saved + "'");
		Tessera::Parameter const p (c.type, 0, ++id);
		lane->build_display_menu ();
		ASSERT_TRUE (lane->display_menu_ptr ());
		boost::shared_ptr<AutomationTimeAxisView> a = child (p, c.saved);
		changes.clear ();
		lane->add_automation_child (p, a, c.shown);
		EXPECT_EQ (a, lane->automation_child (p));
		EXPECT_EQ (c.marked, a->marked_for_display ());
		EXPECT_EQ (c.marked ? 1 : 0, changes["track_height"]) << "a redraw only for a shown child";
		EXPECT_EQ (c.drops_menu, lane->display_menu_ptr () == 0);
		EXPECT_TRUE (lane->is_child (a.get ()));
		lane->remove_child (a);
		EXPECT_FALSE (lane->is_child (a.get ()));
	}
	s->routes ().remove_route (t);
	run_pending ();
}
