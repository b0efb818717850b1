/* VCA masters in the mixer of a running program, on a session of two
 * tracks that play a tone: a master made with the VCA pane's add button,
 * the tracks assigned to it with their strips' VCA buttons, its fader
 * heard in the render, the assignments kept by the session file, and the
 * master strip's states on the screen. */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/image.h>
#include <gtkmm/main.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "console/marten_vca_strips.h"
#include "mixer/control_slave_ui.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "mixer/vca_master_strip.h"
#include "session_dialogs/add_route_dialog.h"
#include "tests/app_fixture.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/render_level.h"
#include "tests/wav_file.h"

using boost::shared_ptr;

namespace {

int const rate = 48000;

GtkWidget*
find_button (GtkWidget* w, std::function<bool (GtkWidget*)> const& is_it)
{
	if (GTK_IS_BUTTON (w) && is_it (w)) {
		return w;
	}
	GtkWidget* r = 0;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !r; k = k->next) {
			r = find_button (GTK_WIDGET (k->data), is_it);
		}
		g_list_free (kids);
	}
	return r;
}

GtkWidget*
button_labelled (Gtk::Widget& in, std::string const& label)
{
	return find_button (GTK_WIDGET (in.gobj ()), [&] (GtkWidget* b) {
		char const* l = gtk_button_get_label (GTK_BUTTON (b));
		return l && label == l;
	});
}

/* what a row of VCA buttons shows: "-VCAs-" or the masters' numbers */
std::vector<std::string>
shown (ControlSlaveUI& row)
{
	std::vector<std::string> t;
	for (Gtk::Widget* w : row.get_children ()) {
		if (SorrelWidgets::SorrelButton* b = dynamic_cast<SorrelWidgets::SorrelButton*> (w)) {
			if (b->get_visible ()) {
				t.push_back (b->get_text ());
			}
		}
	}
	return t;
}

GdkEventButton
release (ControlSlaveUI& row, guint button)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.window = row.get_window () ? row.get_window ()->gobj () : 0;
	ev.button = button;
	ev.time = GDK_CURRENT_TIME;
	return ev;
}

/* the menu's items as "name", "[x] name" when checked */
std::vector<std::string>
items (Gtk::Menu* m)
{
	std::vector<std::string> t;
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (w);
		std::string const label = mi ? std::string (mi->get_label ()) : std::string ();
		t.push_back (ci && ci->get_active () ? "[x] " + label : label);
	}
	return t;
}

Gtk::MenuItem*
item (Gtk::Menu* m, std::string const& label)
{
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == label) {
			return mi;
		}
	}
	return 0;
}

} // namespace

class VcaAssignTest : public MixerFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-vca-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_session ());
		SORREL::Session* s = ui->session ();
		write_wav (home + "/tone.wav", rate, 2,
			   [] (int i, int) { return 0.25 * sin (2.0 * M_PI * 1000.0 * i / rate); });
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto tl = s->routes ().new_audio_track (2, 2, nullptr, 2, "Track");
		ASSERT_EQ (tl.size (), 2u);
		for (auto const& t : tl) {
			t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "tone"), 0);
		}
		run_pending ();
	}

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 900);
		ASSERT_NO_FATAL_FAILURE (show_mixer (2));
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until ([&] { return m->master_strip () != nullptr; }));
	}

	/* the level of one track in the render, the others muted */
	double level_of (std::string const& track)
	{
		std::vector<std::pair<shared_ptr<SORREL::AutomationControl>, double>> muted;
		for (std::string const t : { "Track 1", "Track 2" }) {
			if (t != track) {
				shared_ptr<SORREL::AutomationControl> mc =
					s->routes ().route_by_name (t)->mute_control ();
				muted.emplace_back (mc, mc->get_value ());
				mc->set_value (1, Kiln::Controllable::NoGroup);
			}
		}
		double const l = render_rms (*s);
		for (auto const& mv : muted) {
			mv.first->set_value (mv.second, Kiln::Controllable::NoGroup);
		}
		return l;
	}

	/* button 1 released on the row: its menu */
	static Gtk::Menu* open_menu (ControlSlaveUI& row)
	{
		GdkEventButton ev = release (row, 1);
		EXPECT_TRUE (row.vca_button_release (&ev, 0));
		Gtk::Menu* menu = row.menu ();
		if (menu) {
			menu->popdown ();
		}
		return menu;
	}
};

TEST_F (VcaAssignTest, AMasterMadeInTheMixerGovernsTheTracksItsButtonsAssign)
{
	/* made with the VCA pane's add button, through the add dialog */
	GtkWidget* add = find_button (GTK_WIDGET (m->vca_area ().gobj ()), [] (GtkWidget* b) {
		GtkWidget* child = gtk_bin_get_child (GTK_BIN (b));
		return child && GTK_IS_IMAGE (child);
	});
	ASSERT_TRUE (add) << "the VCA pane's add button";
	gtk_button_clicked (GTK_BUTTON (add));
	run_pending ();
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d && d->get_visible ());
	ASSERT_TRUE (d->select_row ("VCA Masters"));
	run_pending ();
	d->count_field ().set_value (1);
	GtkWidget* close = button_labelled (*d, "Add and Close");
	ASSERT_TRUE (close);
	gtk_button_clicked (GTK_BUTTON (close));
	ASSERT_TRUE (run_until ([&] { return m->vca_strip_list ().size () == 1; }));
	shared_ptr<SORREL::VCA> vca = s->vca_manager ().vca_by_number (1);
	ASSERT_TRUE (vca);
	VCAMasterStrip* vs = m->vca_strip_by_vca (vca);
	ASSERT_TRUE (vs);

	double const plain1 = level_of ("Track 1"), plain2 = level_of ("Track 2");
	ASSERT_GT (plain1, 0.05);
	ASSERT_GT (plain2, 0.05);

	for (std::string const t : { "Track 1", "Track 2" }) {
		SCOPED_TRACE (t);
		MixerStrip* ms = strip (t);
		ASSERT_TRUE (ms);
		ControlSlaveUI& row = ms->control_slave_ui;
		EXPECT_TRUE (row.get_visible ());
		EXPECT_EQ (std::vector<std::string> { "-VCAs-" }, shown (row));

		/* other buttons go on to the strip */
		GdkEventButton right = release (row, 3);
		EXPECT_FALSE (row.vca_button_release (&right, 0));

		Gtk::Menu* menu = open_menu (row);
		ASSERT_TRUE (menu);
		EXPECT_EQ (std::vector<std::string> { "VCA 1" }, items (menu))
			<< "no Unassign All without an assignment";
		item (menu, "VCA 1")->activate ();
		ASSERT_TRUE (run_until ([&] { return shown (row) == std::vector<std::string> { "1" }; }));
		EXPECT_TRUE (s->routes ().route_by_name (t)->slaved_to (vca));
		/* the number sits on the master's colour in either state, and
		 * the button is not shown pressed */
		std::vector<Gtk::Widget*> const kids = row.get_children ();
		ASSERT_EQ (1u, kids.size ());
		SorrelWidgets::SorrelButton* nb = dynamic_cast<SorrelWidgets::SorrelButton*> (kids.front ());
		ASSERT_TRUE (nb);
		bool fixed = false;
		EXPECT_EQ (vca->presentation_info ().color (), nb->inactive_color (&fixed));
		EXPECT_TRUE (fixed);
		EXPECT_EQ (vca->presentation_info ().color (), nb->active_color ());
		EXPECT_FALSE (nb->get_active ());

		/* the number button opens the same menu, with the master checked */
		menu = open_menu (row);
		ASSERT_TRUE (menu);
		EXPECT_EQ ((std::vector<std::string> { "[x] VCA 1", "Unassign All" }), items (menu));
	}
	EXPECT_FALSE (strip ("Track 1")->control_slave_ui.placeholder ().get_parent ());

	/* the master's fader at -6 dB, typed in its gain entry */
	vs->gain_meter.gain_display.set_text ("-6");
	vs->gain_meter.gain_display.activate ();
	run_pending ();
	EXPECT_NEAR (-6.0, 20 * log10 (vca->gain_control ()->get_value ()), 1e-3);
	/* within 0.1 dB: the master's tape stage bends the level a little */
	EXPECT_NEAR (-6.0, 20 * log10 (level_of ("Track 1") / plain1), 0.1);
	EXPECT_NEAR (-6.0, 20 * log10 (level_of ("Track 2") / plain2), 0.1);

	/* unassigned from its button, a track is heard as it was */
	ControlSlaveUI& row2 = strip ("Track 2")->control_slave_ui;
	Gtk::Menu* menu = open_menu (row2);
	ASSERT_TRUE (menu);
	item (menu, "Unassign All")->activate ();
	ASSERT_TRUE (run_until ([&] { return shown (row2) == std::vector<std::string> { "-VCAs-" }; }));
	EXPECT_NEAR (0.0, 20 * log10 (level_of ("Track 2") / plain2), 0.1);
	menu = open_menu (row2);
	item (menu, "VCA 1")->activate ();
	ASSERT_TRUE (run_until ([&] { return shown (row2) == std::vector<std::string> { "1" }; }));

	/* saved and opened again: the same assignments, the same level */
	ASSERT_EQ (0, s->state ().save_state (""));
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	SetUp ();
	vca = s->vca_manager ().vca_by_number (1);
	ASSERT_TRUE (vca);
	EXPECT_NEAR (-6.0, 20 * log10 (vca->gain_control ()->get_value ()), 1e-3);
	for (std::string const t : { "Track 1", "Track 2" }) {
		SCOPED_TRACE (t);
		EXPECT_TRUE (s->routes ().route_by_name (t)->slaved_to (vca));
		ASSERT_TRUE (strip (t));
		EXPECT_TRUE (run_until (
			[&] { return shown (strip (t)->control_slave_ui) == std::vector<std::string> { "1" }; }));
	}
	EXPECT_NEAR (-6.0, 20 * log10 (level_of ("Track 1") / plain1), 0.1);

	/* the master removed: the rows show the placeholder again, and a click
	 * with no master in the session is taken and builds no menu */
	s->vca_manager ().remove_vca (vca);
	for (std::string const t : { "Track 1", "Track 2" }) {
		EXPECT_TRUE (run_until ([&] {
			return shown (strip (t)->control_slave_ui) == std::vector<std::string> { "-VCAs-" };
		})) << t;
	}
	ControlSlaveUI& row = strip ("Track 1")->control_slave_ui;
	Gtk::Menu* const last = row.menu ();
	GdkEventButton ev = release (row, 1);
	EXPECT_TRUE (row.vca_button_release (&ev, 0));
	EXPECT_EQ (last, row.menu ());
}

TEST_F (VcaAssignTest, AMastersStatesLookDifferentOnItsStrip)
{
	SORREL::VCAManager& vm = s->vca_manager ();
	while (vm.n_vcas () < 2) {
		vm.create_vca (1);
	}
	shared_ptr<SORREL::VCA> first = vm.vcas ().front (), other = vm.vcas ().back ();
	ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane")->set_active (true);
	ASSERT_TRUE (run_until ([&] {
		VCAMasterStrip* v = m->vca_strip_by_vca (first);
		return v && v->get_mapped () && m->vca_strip_by_vca (other);
	}));
	VCAMasterStrip* vs = m->vca_strip_by_vca (first);
	pointer_to_corner ();
	Gtk::Window& top = ui->main_window_ref ();
	MartenVcaStrip* block = vs->canvas ()->block ();
	ASSERT_TRUE (block);

	/* a track's buttons stand in the manager's order, not the order of assignment */
	shared_ptr<SORREL::Route> t1 = s->routes ().route_by_name ("Track 1");
	t1->vca_assign (other);
	t1->vca_assign (first);
	ControlSlaveUI& track_row = strip ("Track 1")->control_slave_ui;
	EXPECT_TRUE (run_until ([&] {
		return shown (track_row) == std::vector<std::string> { std::to_string (first->number ()),
								       std::to_string (other->number ()) };
	}));
	/* a shown master's new colour is taken at once */
	ASSERT_EQ (2u, track_row.get_children ().size ());
	other->presentation_info ().set_color (0x20c040ff);
	other->PresentationInfoChanged (); /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] {
		std::vector<Gtk::Widget*> const kids = track_row.get_children ();
		SorrelWidgets::SorrelButton* b =
			kids.size () == 2 ? dynamic_cast<SorrelWidgets::SorrelButton*> (kids.back ()) : nullptr;
		return b && b->active_color () == 0x20c040ff;
	}));
	t1->vca_unassign (shared_ptr<SORREL::VCA> ());
	EXPECT_TRUE (run_until ([&] { return shown (track_row) == std::vector<std::string> { "-VCAs-" }; }));

	/* unticking the only ticked master unassigns it */
	t1->vca_assign (first);
	ASSERT_TRUE (run_until ([&] { return shown (track_row).size () == 1 && shown (track_row)[0] != "-VCAs-"; }));

	/* a renamed master rebuilds the rows that show it, and no other: the
	 * notices come in order, so as many buttons taken out for the shown
	 * master's rename, with the unshown one's before it, as for it alone
	 * means the unshown master's went by */
	int removed = 0;
	sigc::connection counting = track_row.signal_remove ().connect ([&] (Gtk::Widget*) { ++removed; });
	std::string const other_name = other->name (), first_name = first->name ();
	first->set_name (first_name + " renamed");
	EXPECT_TRUE (run_until ([&] { return removed > 0; }));
	run_pending ();
	int const alone = removed;
	removed = 0;
	other->set_name (other_name + " renamed");
	first->set_name (first_name);
	EXPECT_TRUE (run_until ([&] { return removed > 0; }));
	run_pending ();
	EXPECT_EQ (alone, removed);
	counting.disconnect ();
	other->set_name (other_name);
	run_pending ();
	Gtk::Menu* const tm = open_menu (track_row);
	ASSERT_TRUE (tm);
	ASSERT_TRUE (item (tm, first->name ()));
	item (tm, first->name ())->activate ();
	EXPECT_TRUE (run_until ([&] { return shown (track_row) == std::vector<std::string> { "-VCAs-" }; }));
	EXPECT_FALSE (t1->slaved_to (first));

	/* a master's own row: only the other master is offered */
	Gtk::Menu* menu = open_menu (vs->control_slave_ui);
	ASSERT_TRUE (menu);
	EXPECT_EQ (std::vector<std::string> { other->name () }, items (menu));

	struct Case {
		char const* what;
		Gtk::Widget* where;
		std::function<void ()> change;
		std::function<void ()> back;
	};
	shared_ptr<SORREL::AutomationControl> g = first->gain_control ();
	double const unity = g->get_value ();
	Case const cases[] = {
		{ "muted", vs->canvas (), [&] { first->mute_control ()->set_value (1, Kiln::Controllable::NoGroup); },
		  [&] { first->mute_control ()->set_value (0, Kiln::Controllable::NoGroup); } },
		{ "soloed", vs->canvas (), [&] { first->solo_control ()->set_value (1, Kiln::Controllable::NoGroup); },
		  [&] { first->solo_control ()->set_value (0, Kiln::Controllable::NoGroup); } },
		{ "fader at -12 dB", vs->canvas (),
		  [&] { g->set_value (pow (10.0, -12.0 / 20.0), Kiln::Controllable::NoGroup); },
		  [&] { g->set_value (unity, Kiln::Controllable::NoGroup); } },
		{ "assigned to the other master", &vs->control_slave_ui, [&] { first->assign (other); },
		  [&] { first->unassign (other); } },
	};
	for (Case const& c : cases) {
		PixelBox const b = box_in (*c.where, top);
		Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (top);
		c.change ();
		run_pending ();
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (top);
		c.back ();
		run_pending ();
		EXPECT_GT (differing_pixels (before, after, b), 20) << c.what;
		EXPECT_GT (colours_in (before, b), 3u) << c.what << ": it is drawn";
		EXPECT_GT (colours_in (after, b), 3u) << c.what << ": it is drawn";
	}
	EXPECT_EQ (std::vector<std::string> { "-VCAs-" }, shown (vs->control_slave_ui));

	/* Drop All Slaves frees the masters governed by it as well as the routes */
	first->assign (other);
	t1->vca_assign (other);
	ASSERT_TRUE (run_until ([&] {
		return shown (vs->control_slave_ui).size () == 1 && shown (vs->control_slave_ui)[0] != "-VCAs-";
	}));
	m->vca_strip_by_vca (other)->drop_all_slaves ();
	EXPECT_FALSE (first->slaved_to (other));
	EXPECT_FALSE (t1->slaved_to (other));
	EXPECT_TRUE (run_until ([&] { return shown (vs->control_slave_ui) == std::vector<std::string> { "-VCAs-" }; }));
}
