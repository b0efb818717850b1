/* A processor row's own widgets on a running program: its LED and name
 * for the processor's active state, the routing icons that draw how a
 * track's channels reach a plug-in's pins, and the inline controls that
 * drive the plug-in's parameters (and follow them), kept in the strip's
 * GUI state, and the picture a plug-in draws of itself. One mono and
 * one stereo track, each with the run tree's stereo phaser; the picture
 * comes from an effect of the tests' own that draws one. */
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/automation_control.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/presentation_info.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/gui_object_state.h"
#include "config/ui_configuration.h"
#include "lanes/axis_view.h"
#include "processors/processor_box.h"
#include "processors/processor_entry_parts.h"
#include "tests/midi_probe.h"
#include "tests/mixer_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using boost::shared_ptr;
using SORREL::ChanCount;
using SORREL::ChanMapping;
using SORREL::DataType;
using SORREL::PluginInsert;

namespace {

const char* phaser_uri = "http://martenzeta.invalid/vk/lv2/mtPhaser/stereo";
/* not in the run tree: only this test's LV2 path has it */
const char* inline_probe_uri = "urn:martenzeta:test:inline-probe";

std::shared_ptr<SORREL::PluginInfo>
lv2_info (std::string const& uri)
{
	SORREL::PluginManager& pm = SORREL::PluginManager::instance ();
	if (pm.lv2_plugin_info ().empty ()) {
		pm.refresh ();
	}
	for (auto const& pi : pm.lv2_plugin_info ()) {
		if (pi->unique_id == uri) {
			return pi;
		}
	}
	return std::shared_ptr<SORREL::PluginInfo> ();
}

/* pixels of the box that are not the picture's background colour at its
 * top-left corner */
int
drawn_pixels (Glib::RefPtr<Gdk::Pixbuf> const& p, PixelBox b)
{
	b = clipped (b, p);
	uint32_t const bg = pixel_at (p, b.x0, b.y0);
	return pixels_where (p, b, [bg] (uint32_t c) { return c != bg; });
}

/* a widget's rectangle in the picture of its window (grab_pixels) */
PixelBox
box_of (Gtk::Widget& w)
{
	Gtk::Allocation const a = w.get_allocation ();
	if (w.get_has_window ()) {
		return PixelBox { 0, 0, a.get_width (), a.get_height () };
	}
	return PixelBox { a.get_x (), a.get_y (), a.get_x () + a.get_width (), a.get_y () + a.get_height () };
}

/* pixels of the box near the colour routing drawings give MIDI */
int
midi_pixels (Glib::RefPtr<Gdk::Pixbuf> const& p, PixelBox b)
{
	return pixels_where (p, b, [] (uint32_t c) {
		int const r = c >> 16, g = (c >> 8) & 0xff, bl = c & 0xff;
		return std::abs (r - 150) < 24 && g < 40 && bl < 40;
	});
}

} // namespace

class ProcessorEntryTest : public MixerFixture
{
protected:
	static void SetUpTestSuite ()
	{
		start_suite ("/tmp/mz-processor-entry-XXXXXX", 0);
		if (ui && ui->session ()) {
			ui->session ()->routes ().new_audio_track (1, 1, nullptr, 1, "Mono");
			ui->session ()->routes ().new_audio_track (2, 2, nullptr, 1, "Stereo");
			run_pending ();
		}
	}

	void SetUp () override
	{
		ui->main_window_ref ().resize (1000, 800);
		ASSERT_NO_FATAL_FAILURE (show_mixer (2));
		only_the_main_window ();
		ASSERT_EQ (1u, route ("Mono")->n_channels ());
		ASSERT_EQ (2u, route ("Stereo")->n_channels ());
		for (char const* n : { "Mono", "Stereo" }) {
			ASSERT_NO_FATAL_FAILURE (put_phaser (n));
		}
	}

	void put_phaser (std::string const& name) { put_plugin (name, phaser_uri); }

	/* the route's one shown processor becomes a new one of this plug-in */
	void put_plugin (std::string const& name, char const* uri)
	{
		shared_ptr<SORREL::Route> r = route (name);
		SORREL::ProcessorList old;
		for (auto const& p : r->processors ()) {
			if (p->display_to_user ()) {
				old.push_back (p);
			}
		}
		ASSERT_EQ (0, r->remove_processors (old));
		std::shared_ptr<SORREL::PluginInfo> info = lv2_info (uri);
		ASSERT_TRUE (info) << uri << " is not on the LV2 path";
		shared_ptr<PluginInsert> pi (
			new PluginInsert (*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()),
					  r->n_channels ()));
		/* before the fader, where a mono track's one channel reaches it */
		ASSERT_EQ (0, r->add_processor (pi, 0));
		ASSERT_TRUE (run_until ([&] { return row (name) && row (name)->processor () == pi; }));
		ASSERT_TRUE (run_until ([&] { return row (name)->button ().get_mapped (); }));
	}

	ProcessorBox& box (std::string const& name) { return strip (name)->processors_box (); }

	ProcessorEntry* row (std::string const& name)
	{
		std::list<ProcessorEntry*> const e = box (name).entries ();
		return e.size () == 1 ? e.front () : 0;
	}

	shared_ptr<PluginInsert> insert (std::string const& name)
	{
		return boost::dynamic_pointer_cast<PluginInsert> (row (name)->processor ());
	}

	/* the row's first slider control */
	ProcessorEntry::Control* first_slider (ProcessorEntry* e)
	{
		for (ProcessorEntry::Control* c : e->controls ()) {
			if (c->control () && !c->control ()->toggled ()) {
				return c;
			}
		}
		return 0;
	}

	/* the strip's GUI state of the row's controls: id -> visible */
	std::map<std::string, std::string> stored_visibility (std::string const& name)
	{
		std::map<std::string, std::string> v;
		XMLNode* n = box (name).entry_gui_object_state (row (name));
		if (n) {
			for (XMLNode const* c : n->children ()) {
				std::string id, vis;
				if (c->get_property ("id", id) && c->get_property ("visible", vis)) {
					v[id] = vis;
				}
			}
		}
		return v;
	}
};

TEST_F (ProcessorEntryTest, AnInactiveRowLooksOtherThanAnActiveOne)
{
	ProcessorEntry* e = row ("Stereo");
	shared_ptr<PluginInsert> pi = insert ("Stereo");
	ASSERT_TRUE (pi->active ());
	SorrelWidgets::SorrelButton& b = e->button ();
	PixelBox const area = box_of (b);
	Glib::RefPtr<Gdk::Pixbuf> const on = grab_pixels (b);

	pi->set_active (false);
	ASSERT_TRUE (run_until ([&] { return !b.get_active (); }));
	Glib::RefPtr<Gdk::Pixbuf> const off = grab_pixels (b);
	EXPECT_GT (differing_pixels (on, off, area), 10);

	pi->set_active (true);
	ASSERT_TRUE (run_until ([&] { return b.get_active (); }));
	EXPECT_LE (differing_pixels (on, grab_pixels (b), area), 2);
}

TEST_F (ProcessorEntryTest, AMonoTrackIntoAStereoPluginShowsItsRoutingAndAStereoOneDoesNot)
{
	/* one channel into two pins: the second pin is fed by nothing */
	shared_ptr<PluginInsert> mono = insert ("Mono");
	EXPECT_EQ (2u, mono->natural_input_streams ().n_audio ());
	EXPECT_EQ (1u, mono->get_count ());
	bool valid;
	EXPECT_EQ (0u, mono->input_map ().get (DataType::AUDIO, 0, &valid));
	EXPECT_TRUE (valid);
	mono->input_map ().get (DataType::AUDIO, 1, &valid);
	EXPECT_FALSE (valid);

	ProcessorEntry* m = row ("Mono");
	ProcessorEntry* st = row ("Stereo");
	ASSERT_TRUE (run_until ([&] { return m->input_routing_icon ().get_mapped (); }));
	EXPECT_FALSE (m->input_routing_icon ().in_identity ());
	/* the last row's outputs end in arrows, below its port icon */
	EXPECT_TRUE (m->output_routing_icon ().get_visible ());
	EXPECT_TRUE (m->output_routing_icon ().terminal ());

	/* two channels into two pins, one each: nothing to draw but the pins */
	EXPECT_TRUE (st->input_routing_icon ().in_identity ());
	EXPECT_FALSE (st->input_routing_icon ().get_visible ());
	EXPECT_FALSE (st->output_routing_icon ().get_visible ());
	EXPECT_TRUE (st->input_port_icon ().get_visible ());
	EXPECT_EQ (2u, st->input_port_icon ().port_count ().n_audio ());

	Glib::RefPtr<Gdk::Pixbuf> const pic = grab_pixels (m->input_routing_icon ());
	EXPECT_GT (drawn_pixels (pic, box_of (m->input_routing_icon ())), 8);
	screenshot ("processor-entry-routing");
}

TEST_F (ProcessorEntryTest, AChainShowsRoutingOnlyWhereTheChannelsDoNotPassOneToOne)
{
	for (char const* n : { "Mono", "Stereo" }) {
		std::shared_ptr<SORREL::PluginInfo> info = lv2_info (phaser_uri);
		shared_ptr<SORREL::Route> r = route (n);
		shared_ptr<PluginInsert> pi (
			new PluginInsert (*s, info->name, PluginInsert::factory_for (*info, (double) s->sample_rate ()),
					  r->n_channels ()));
		/* both before the fader, in the order added */
		ASSERT_EQ (0, r->add_processor (pi, 1));
		ASSERT_TRUE (run_until ([&] { return box (n).entries ().size () == 2; }));
	}
	run_pending ();
	auto rows_of = [&] (char const* n) {
		std::list<ProcessorEntry*> const l = box (n).entries ();
		return std::vector<ProcessorEntry*> (l.begin (), l.end ());
	};

	/* two channels through two pins twice: only the pins show */
	std::vector<ProcessorEntry*> st = rows_of ("Stereo");
	EXPECT_TRUE (st[0]->input_port_icon ().get_visible ());
	EXPECT_FALSE (st[1]->input_port_icon ().get_visible ());
	for (ProcessorEntry* e : st) {
		EXPECT_FALSE (e->input_routing_icon ().get_visible ());
		EXPECT_FALSE (e->output_routing_icon ().get_visible ());
		EXPECT_TRUE (e->output_port_icon ().get_visible ());
	}
	EXPECT_FALSE (st[0]->output_routing_icon ().terminal ());
	EXPECT_TRUE (st[1]->output_routing_icon ().terminal ());

	/* one channel into two pins twice: each row shows where its second pin
	 * and output go, and the second row its pins again */
	std::vector<ProcessorEntry*> m = rows_of ("Mono");
	for (ProcessorEntry* e : m) {
		EXPECT_TRUE (e->input_routing_icon ().get_visible ());
		EXPECT_TRUE (e->input_port_icon ().get_visible ());
		EXPECT_TRUE (e->output_routing_icon ().get_visible ());
		EXPECT_EQ (2u, e->input_port_icon ().port_count ().n_audio ());
	}
	EXPECT_FALSE (m[1]->input_routing_icon ().can_coalesce ());
}

TEST_F (ProcessorEntryTest, TheRoutingIconDrawsOneToTwoOtherThanTwoToTwo)
{
	/* the same icon, the same size, in a window of its own */
	Gtk::Window w;
	Gtk::VBox vb;
	ProcessorEntry::RoutingIcon one (true), two (true);
	one.set_size_request (60, 12);
	two.set_size_request (60, 12);
	vb.pack_start (one, false, false);
	vb.pack_start (two, false, false);
	w.add (vb);
	ChanCount const c1 (DataType::AUDIO, 1), c2 (DataType::AUDIO, 2);
	ChanMapping first;
	first.set (DataType::AUDIO, 0, 0);
	one.set (c1, c1, c2, c2, first, ChanMapping (c2), ChanMapping ());
	two.set (c2, c2, c2, c2, ChanMapping (c2), ChanMapping (c2), ChanMapping ());
	w.show_all ();
	ASSERT_TRUE (run_until ([&] { return one.get_mapped () && two.get_mapped (); }));

	Glib::RefPtr<Gdk::Pixbuf> const p1 = grab_pixels (one), p2 = grab_pixels (two);
	PixelBox const a = box_of (one), b = box_of (two);
	ASSERT_EQ (a.x1 - a.x0, b.x1 - b.x0);
	ASSERT_EQ (a.y1 - a.y0, b.y1 - b.y0);
	EXPECT_GT (drawn_pixels (p1, a), 8);
	EXPECT_GT (drawn_pixels (p2, b), 8);
	int differing = 0;
	for (int y = 0; y < a.y1 - a.y0; ++y) {
		for (int x = 0; x < a.x1 - a.x0; ++x) {
			differing += pixel_at (p1, a.x0 + x, a.y0 + y) != pixel_at (p2, b.x0 + x, b.y0 + y);
		}
	}
	EXPECT_GT (differing, 8);
}

TEST_F (ProcessorEntryTest, AnInlineSliderDrivesItsParameterAndFollowsIt)
{
	ProcessorEntry* e = row ("Stereo");
	ASSERT_FALSE (e->controls ().empty ());
	ProcessorEntry::Control* c = first_slider (e);
	ASSERT_TRUE (c);
	shared_ptr<SORREL::AutomationControl> ac = c->control ();
	/* hidden until chosen */
	EXPECT_FALSE (c->box ().get_visible ());

	/* chosen from the row's controls menu */
	Gtk::Menu* menu = e->build_controls_menu ();
	ASSERT_TRUE (menu);
	Gtk::CheckMenuItem* item = 0;
	for (Gtk::Widget* w : menu->get_children ()) {
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (w);
		if (ci && ci->get_label () == c->name ()) {
			item = ci;
		}
	}
	ASSERT_TRUE (item) << c->name ();
	item->activate ();
	delete menu;
	ASSERT_TRUE (run_until ([&] { return c->slider ().get_mapped () && c->slider ().get_width () > 20; }));
	EXPECT_TRUE (c->visible ());
	EXPECT_EQ ("1", stored_visibility ("Stereo")[c->state_id ()]);

	/* the pointer drags the slider to the left end */
	ac->set_value (ac->upper ());
	ASSERT_TRUE (run_until ([&] { return c->adjustment ().get_value () == c->adjustment ().get_upper (); }));
	double const before = ac->get_value ();
	ASSERT_TRUE (drag (c->slider (), -c->slider ().get_width (), 0));
	ASSERT_TRUE (run_until ([&] { return ac->get_value () < before; }));

	/* the engine moves the parameter: the slider follows, and its
	 * following writes nothing back */
	Glib::RefPtr<Gdk::Pixbuf> const low = grab_pixels (c->slider ());
	double const target = ac->interface_to_internal (0.75 * c->adjustment ().get_upper ());
	ac->set_value (target);
	ASSERT_TRUE (run_until (
		[&] { return std::abs (c->adjustment ().get_value () - ac->internal_to_interface (target)) < 1e-6; }));
	EXPECT_DOUBLE_EQ (target, ac->get_value ());
	EXPECT_GT (differing_pixels (low, grab_pixels (c->slider ()), box_of (c->slider ())), 10);

	/* hidden again, and so kept */
	e->hide_all_controls ();
	EXPECT_FALSE (c->box ().get_visible ());
	EXPECT_EQ ("0", stored_visibility ("Stereo")[c->state_id ()]);
}

TEST_F (ProcessorEntryTest, ARowsControlsComeBackAsTheStripsGuiStateSaysAndTheProcessorMenuOffersThem)
{
	ProcessorEntry* e = row ("Mono");
	ProcessorEntry::Control* c = first_slider (e);
	ASSERT_TRUE (c == e->controls ().front ()) << "the first control is a slider";
	e->toggle_control_visibility (c);
	ASSERT_TRUE (c->visible ());

	/* the box rebuilds its rows: the new rows take what is stored, also
	 * a choice written there meanwhile */
	ASSERT_GE (e->controls ().size (), 2u);
	ProcessorEntry::Control* second = *std::next (e->controls ().begin ());
	ASSERT_FALSE (second->visible ());
	XMLNode* node = box ("Mono").entry_gui_object_state (e);
	ASSERT_TRUE (node);
	XMLNode* sn = GUIObjectState::get_node (node, second->state_id ());
	ASSERT_TRUE (sn);
	sn->set_property ("visible", "1");
	box ("Mono").redisplay_processors ();
	run_pending ();
	e = row ("Mono");
	ASSERT_TRUE (e);
	std::vector<bool> shown;
	for (ProcessorEntry::Control* k : e->controls ()) {
		shown.push_back (k->visible ());
		EXPECT_EQ (k->visible (), k->box ().get_visible ()) << k->name ();
	}
	std::vector<bool> want (shown.size (), false);
	want[0] = want[1] = true;
	EXPECT_EQ (want, shown);
	std::map<std::string, std::string> const st = stored_visibility ("Mono");
	EXPECT_EQ (e->controls ().size (), st.size ());

	/* a right click on the row: the context menu's "Controls" is its menu */
	Gtk::Menu* menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
	ASSERT_TRUE (menu);
	SorrelWidgets::SorrelButton& b = e->button ();
	int x, y;
	ASSERT_TRUE (screen_origin (b, x, y));
	ASSERT_TRUE (click_at (x + b.get_width () * 2 / 3, y + b.get_height () / 2, 3));
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ProcessorMenu/controls"));
	ASSERT_TRUE (item);
	EXPECT_TRUE (item->get_sensitive ());
	ASSERT_TRUE (item->get_submenu ());
	/* show all, hide all and one item per control */
	EXPECT_GT (item->get_submenu ()->get_children ().size (), e->controls ().size ());
	ASSERT_TRUE (xdo ({ "key", "Escape" }));
	ASSERT_TRUE (run_until ([&] { return !menu->get_mapped (); })) << "the menu closed";
	box ("Mono").display ().deselect_all_children ();
	run_pending ();

	/* a broken stored value is left alone: the control keeps its state */
	XMLNode* n = box ("Mono").entry_gui_object_state (e);
	ASSERT_TRUE (n);
	XMLNode* cn = GUIObjectState::get_node (n, first_slider (e)->state_id ());
	ASSERT_TRUE (cn);
	cn->set_property ("visible", "maybe");
	first_slider (e)->set_state (n);
	EXPECT_TRUE (first_slider (e)->visible ());
	e->hide_all_controls ();
}

/* The phaser draws no picture of itself: its row has no display, no
 * menu item for one and nothing of one in the strip's GUI state. */
TEST_F (ProcessorEntryTest, APluginWithoutAPictureGetsNoInlineDisplay)
{
	for (char const* n : { "Mono", "Stereo" }) {
		SCOPED_TRACE (n);
		ProcessorEntry* e = row (n);
		EXPECT_FALSE (insert (n)->plugin ()->has_inline_display ());
		EXPECT_FALSE (e->inline_display ());
		Gtk::Menu* menu = e->build_controls_menu ();
		ASSERT_TRUE (menu) << "the phaser has controls";
		for (Gtk::Widget* w : menu->get_children ()) {
			Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (w);
			EXPECT_FALSE (item && item->get_label () == "Inline Display");
		}
		delete menu;
		e->toggle_control_visibility (first_slider (e));
		EXPECT_EQ (0u, stored_visibility (n).count ("InlineDisplay"));
		e->hide_all_controls ();
	}
}

TEST_F (ProcessorEntryTest, APluginsInlineDisplayDrawsAndIsShownAsTheRowsMenuSays)
{
	ASSERT_NO_FATAL_FAILURE (put_plugin ("Stereo", inline_probe_uri));
	ProcessorEntry* e = row ("Stereo");
	ProcessorEntry::PluginInlineDisplay* d = e->inline_display ();
	ASSERT_TRUE (d) << "the probe offers the inline-display extension";
	ASSERT_TRUE (insert ("Stereo")->plugin ()->has_inline_display ());
	/* shown by default; it grows to the picture's height */
	ASSERT_TRUE (run_until ([&] { return d->get_mapped () && d->current_height () > 1; }));
	ASSERT_TRUE (run_until ([&] { return d->get_allocation ().get_height () == (int) d->current_height (); }));
	EXPECT_LE (d->current_height (), d->max_height ());
	Glib::RefPtr<Gdk::Pixbuf> const pic = grab_pixels (*d);
	PixelBox const area = box_of (*d);
	/* more than the background and a frame: the probe's band and bar */
	EXPECT_GE (colours_in (pic, area), 4u);
	EXPECT_GT (drawn_pixels (pic, PixelBox { area.x0 + 3, area.y0 + 1, area.x1 - 3, area.y1 - 3 }), 20);

	/* the row's menu hides it, and the strip's GUI state keeps that */
	Gtk::Menu* menu = e->build_controls_menu ();
	ASSERT_TRUE (menu);
	Gtk::CheckMenuItem* item = dynamic_cast<Gtk::CheckMenuItem*> (*menu->get_children ().begin ());
	ASSERT_TRUE (item);
	EXPECT_EQ ("Inline Display", item->get_label ());
	EXPECT_TRUE (item->get_active ());
	item->activate ();
	delete menu;
	run_pending ();
	EXPECT_FALSE (d->get_visible ());
	EXPECT_EQ ("0", stored_visibility ("Stereo")["InlineDisplay"]);
	box ("Stereo").redisplay_processors ();
	run_pending ();
	ASSERT_TRUE (row ("Stereo") && row ("Stereo")->inline_display ());
	EXPECT_FALSE (row ("Stereo")->inline_display ()->get_visible ());
	row ("Stereo")->toggle_inline_display_visibility ();
	d = row ("Stereo")->inline_display ();
	EXPECT_TRUE (d->get_visible ());
	EXPECT_EQ ("1", stored_visibility ("Stereo")["InlineDisplay"]);

	/* a double click on it with the tertiary modifier hides it too */
	ASSERT_TRUE (run_until ([&] { return d->get_mapped () && d->get_allocation ().get_height () > 4; }));
	int x, y;
	ASSERT_TRUE (centre_of (*d, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (xdo ({ "keydown", "shift", "click", "--repeat", "2", "--delay", "40", "1", "keyup", "shift" }));
	ASSERT_TRUE (run_until ([&] { return !d->get_visible (); }));
	EXPECT_EQ ("0", stored_visibility ("Stereo")["InlineDisplay"]);

	/* and on the row's name it shows it again, opening no editor */
	SorrelWidgets::SorrelButton& name = row ("Stereo")->button ();
	ASSERT_TRUE (centre_of (name, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	g_usleep (800000);
	ASSERT_TRUE (xdo ({ "keydown", "shift", "click", "--repeat", "2", "--delay", "40", "1", "keyup", "shift" }));
	ASSERT_TRUE (run_until ([&] { return d->get_visible (); }));
	EXPECT_EQ ("1", stored_visibility ("Stereo")["InlineDisplay"]);
	run_pending ();
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		EXPECT_FALSE (w->get_mapped () && w->get_title ().find ("Stereo: ") == 0) << w->get_title ();
	}

	/* its tooltip says what a double click opens */
	std::string const tip = d->get_tooltip_markup ();
	EXPECT_NE (std::string::npos, tip.find ("Double-click to")) << tip;
	EXPECT_NE (std::string::npos, tip.find ("+double-click to toggle inline-display")) << tip;
}

/* A plain double click on the picture opens the plug-in's editor, as one
 * on the row's name does; passed on, the list would take it for one on its
 * empty space and open the plug-in manager. */
TEST_F (ProcessorEntryTest, ADoubleClickOnThePictureOpensThePluginsEditor)
{
	ASSERT_NO_FATAL_FAILURE (put_plugin ("Stereo", inline_probe_uri));
	ProcessorEntry::PluginInlineDisplay* d = row ("Stereo")->inline_display ();
	ASSERT_TRUE (d);
	if (!d->get_visible ()) {
		row ("Stereo")->toggle_inline_display_visibility ();
	}
	ASSERT_TRUE (run_until ([&] { return d->get_mapped () && d->get_allocation ().get_height () > 4; }));
	shared_ptr<SORREL::Processor> const p = row ("Stereo")->processor ();
	ASSERT_FALSE (box ("Stereo").get_processor_ui (p));
	/* the toolkit's double-click press, straight to the picture: what it
	 * leaves unhandled would go on to the list */
	GdkEventButton ev = {};
	ev.type = GDK_2BUTTON_PRESS;
	ev.window = d->get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.button = 1;
	ev.x = d->get_width () / 2;
	ev.y = d->get_height () / 2;
	EXPECT_TRUE (d->event ((GdkEvent*) &ev)) << "handled by the picture";
	ASSERT_TRUE (run_until ([&] {
		Gtk::Window* w = box ("Stereo").get_processor_ui (p);
		return w && w->get_mapped ();
	}));
	run_pending ();
	EXPECT_TRUE (d->get_visible ()) << "a plain double click leaves the picture";
	box ("Stereo").get_processor_ui (p)->hide ();
	run_pending ();
}

/* The row's parts share out any height the row gets, each keeping no
 * padding of its own. */
TEST_F (ProcessorEntryTest, TheRowsPartsExpandWithoutPadding)
{
	ASSERT_NO_FATAL_FAILURE (put_plugin ("Stereo", inline_probe_uri));
	ProcessorEntry* e = row ("Stereo");
	ASSERT_TRUE (e->inline_display ());
	/* the probe has no parameters; the phaser has */
	ProcessorEntry* phaser = row ("Mono");
	ASSERT_TRUE (phaser && !phaser->controls ().empty ());
	std::vector<std::pair<Gtk::Widget*, char const*>> parts {
		{ &e->input_routing_icon (), "input routing icon" },
		{ &e->input_port_icon (), "input port icon" },
		{ &e->button (), "name button" },
		{ e->inline_display (), "inline display" },
		{ &phaser->controls ().front ()->box (), "inline control" },
		{ &e->output_port_icon (), "output port icon" },
		{ &e->output_routing_icon (), "output routing icon" },
	};
	for (auto const& part : parts) {
		Gtk::VBox& vbox = dynamic_cast<Gtk::VBox&> (*part.first->get_parent ());
		gboolean expand = false, fill = false;
		guint padding = 1;
		GtkPackType pack;
		gtk_box_query_child_packing (GTK_BOX (vbox.gobj ()), part.first->gobj (), &expand, &fill, &padding,
					     &pack);
		EXPECT_TRUE (expand && fill) << part.second;
		EXPECT_EQ (0u, padding) << part.second;
	}
}

/* A send's and a return's rows get their gain as an inline control,
 * named after the kind whatever the engine calls it. */
TEST_F (ProcessorEntryTest, SendsAndReturnsOfferTheirGainAsAControlNamedForTheirKind)
{
	shared_ptr<SORREL::Route> r = route ("Stereo");
	shared_ptr<SORREL::Send> send = SORREL::Send::create_external (*s, r, "ctl send");
	send->ensure_io (2);
	shared_ptr<SORREL::Return> ret (new SORREL::Return (*s, "ctl return", 2));
	ret->ensure_io (2);
	ASSERT_EQ (0, r->add_processors ({ send, ret }, shared_ptr<SORREL::Processor> ()));
	ASSERT_TRUE (run_until ([&] { return box ("Stereo").entries ().size () == 3; }));
	struct Case {
		shared_ptr<SORREL::Processor> p;
		shared_ptr<SORREL::AutomationControl> gain;
		char const* label;
	} const cases[] = {
		{ send, send->gain_control (), "Send" },
		{ ret, ret->gain_control (), "Return" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.label);
		ProcessorEntry* e = 0;
		for (ProcessorEntry* x : box ("Stereo").entries ()) {
			if (x->processor () == c.p) {
				e = x;
			}
		}
		ASSERT_TRUE (e);
		ASSERT_EQ (1u, e->controls ().size ());
		ProcessorEntry::Control* ctl = e->controls ().front ();
		EXPECT_EQ (c.label, ctl->name ());
		EXPECT_EQ (c.gain, ctl->control ());
		EXPECT_TRUE (ctl->box ().get_parent () && ctl->box ().is_ancestor (e->widget ()))
			<< "placed in the row";
		Gtk::Menu* menu = e->build_controls_menu ();
		ASSERT_TRUE (menu);
		bool offered = false;
		for (Gtk::Widget* w : menu->get_children ()) {
			Gtk::CheckMenuItem* item = dynamic_cast<Gtk::CheckMenuItem*> (w);
			offered = offered || (item && item->get_label () == c.label);
		}
		EXPECT_TRUE (offered);
		delete menu;
	}
	ASSERT_EQ (0, r->remove_processors ({ send, ret }));
	ASSERT_TRUE (run_until ([&] { return box ("Stereo").entries ().size () == 1; }));
}

/* An external send's row names whom it feeds, taken from the bracketed
 * part of its name; a side-chain send is styled and explained as one. */
TEST_F (ProcessorEntryTest, AnExternalSendsRowNamesItsTargetAndMarksASideChain)
{
	shared_ptr<SORREL::Route> r = route ("Stereo");
	struct Case {
		char const* name;
		bool side_chain;
		std::string target;
	} const cases[] = {
		{ "send [Reverb Bus] 2", false, "Reverb Bus" },
		{ "plain send", false, "plain send" },
		{ "open [Delay", false, "Delay" },
		{ "side [Comp In]", true, "Comp In" }, /* no connections: the name decides */
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		shared_ptr<SORREL::Send> send = SORREL::Send::create_external (*s, r, c.name);
		send->set_remove_on_disconnect (c.side_chain);
		ProcessorEntry wide (&box ("Stereo"), send, Wide), narrow (&box ("Stereo"), send, Narrow);
		EXPECT_EQ (">" + c.target, wide.name (Wide));
		EXPECT_EQ (">" + Kiln::short_version (c.target, 5), narrow.name (Narrow));
		EXPECT_EQ (c.side_chain ? "processor sidechain" : "processor prefader", wide.button ().get_name ());
		std::string const tip = wide.button ().get_tooltip_markup ();
		EXPECT_EQ (c.side_chain,
			   tip.find ("This (sidechain) send will be removed when disconnected.") != std::string::npos)
			<< tip;
		EXPECT_EQ (0u, tip.find ("<b>&gt; " + Glib::Markup::escape_text (c.name) + "</b>")) << tip;
	}
}

TEST_F (ProcessorEntryTest, AMeterRowHasNoLed)
{
	ProcessorEntry meter (&box ("Stereo"), route ("Stereo")->peak_meter (), Wide);
	EXPECT_FALSE (meter.button ().elements () & SorrelWidgets::SorrelButton::Indicator);
	EXPECT_TRUE (row ("Stereo")->button ().elements () & SorrelWidgets::SorrelButton::Indicator);
}

/* A change of the insert's pins redraws the routing at once; a change of
 * any row's channels has the box work out every row's routing again. */
TEST_F (ProcessorEntryTest, TheRoutingFollowsThePinsAndAnyRowsChannels)
{
	ProcessorEntry* e = row ("Stereo");
	shared_ptr<PluginInsert> pi = insert ("Stereo");
	ASSERT_FALSE (e->input_routing_icon ().get_visible ());

	/* both pins on the first channel */
	ChanMapping both;
	both.set (DataType::AUDIO, 0, 0);
	both.set (DataType::AUDIO, 1, 0);
	pi->set_input_map (0, both);
	ASSERT_TRUE (run_until ([&] { return e->input_routing_icon ().get_visible (); }));
	EXPECT_FALSE (e->input_routing_icon ().in_identity ());
	run_pending ();
	Glib::RefPtr<Gdk::Pixbuf> const crossed = grab_pixels (e->input_routing_icon ());
	EXPECT_GT (drawn_pixels (crossed, box_of (e->input_routing_icon ())), 8);

	/* back to one pin per channel without a word; the meter's new
	 * channels make the box look again */
	pi->reset_map (false);
	run_pending ();
	EXPECT_TRUE (e->input_routing_icon ().get_visible ()) << "nothing told the box yet";
	shared_ptr<SORREL::PeakMeter> pm = route ("Stereo")->peak_meter ();
	ChanCount const was = pm->input_streams ();
	{
		ProcessorEntry meter (&box ("Stereo"), pm, Wide);
		pm->configure (ChanCount (DataType::AUDIO, was.n_audio () == 1 ? 2 : 1));
		EXPECT_TRUE (run_until ([&] { return !e->input_routing_icon ().get_visible (); }));
		EXPECT_TRUE (e->input_routing_icon ().in_identity ());
	}
	pm->configure (was);
	run_pending ();
}

/* An instrument on a stereo audio track: the MIDI its map leads into it
 * shows as a MIDI pin, fed from beyond the track's channels. */
TEST_F (ProcessorEntryTest, AnInstrumentsMidiPinIsDrawnAsASideChainOnAnAudioTrack)
{
	shared_ptr<SORREL::Route> r = route ("Stereo");
	shared_ptr<PluginInsert> synth (new PluginInsert (
		*s, "Probe", [] () { return boost::shared_ptr<SORREL::Plugin> (new Probe); }, r->n_channels ()));
	ASSERT_EQ (0, r->add_processor (synth));
	ASSERT_TRUE (run_until ([&] { return box ("Stereo").entries ().size () == 2; }));
	ProcessorEntry* e = 0;
	for (ProcessorEntry* x : box ("Stereo").entries ()) {
		if (x->processor () == synth) {
			e = x;
		}
	}
	ASSERT_TRUE (e);
	bool valid;
	EXPECT_EQ (0u, synth->input_map ().get (DataType::MIDI, 0, &valid));
	ASSERT_TRUE (valid) << "the engine's map leads the route's MIDI into the pin";

	ASSERT_TRUE (run_until ([&] { return e->input_routing_icon ().get_mapped (); }));
	EXPECT_EQ (1u, e->input_port_icon ().port_count ().n_midi ());
	EXPECT_TRUE (e->input_port_icon ().get_visible ());
	EXPECT_FALSE (e->input_routing_icon ().in_identity ());
	EXPECT_TRUE (run_until ([&] {
		return midi_pixels (grab_pixels (e->input_routing_icon ()), box_of (e->input_routing_icon ())) > 3;
	}));
	EXPECT_TRUE (run_until (
		[&] { return midi_pixels (grab_pixels (e->input_port_icon ()), box_of (e->input_port_icon ())) > 1; }));
	/* the phaser above draws nothing in MIDI's colour */
	ProcessorEntry* above = box ("Stereo").entries ().front ();
	ASSERT_NE (e, above);
	EXPECT_EQ (0u, above->input_port_icon ().port_count ().n_midi ());
	screenshot ("processor-entry-instrument");

	SORREL::ProcessorList gone;
	gone.push_back (synth);
	ASSERT_EQ (0, r->remove_processors (gone));
	ASSERT_TRUE (run_until ([&] { return box ("Stereo").entries ().size () == 1; }));
}

/* On a MIDI track the MIDI passes every plug-in: one that takes none has
 * nothing more to draw, an instrument draws its pin fed by the MIDI. */
TEST_F (ProcessorEntryTest, OnAMidiTrackOnlyTheInstrumentDrawsTheMidi)
{
	std::list<shared_ptr<SORREL::MidiTrack>> const made = s->routes ().new_midi_track (1, "Keys");
	ASSERT_EQ (1u, made.size ());
	shared_ptr<SORREL::Route> r = made.front ();
	std::string const name = r->name ();
	ASSERT_TRUE (r->takes_midi ());
	ASSERT_TRUE (run_until ([&] { return strip (name) != 0; }));
	ASSERT_NO_FATAL_FAILURE (put_phaser (name));
	shared_ptr<PluginInsert> synth (new PluginInsert (
		*s, "Probe", [] () { return boost::shared_ptr<SORREL::Plugin> (new Probe); }, r->n_channels ()));
	ASSERT_EQ (0, r->add_processor (synth));
	ASSERT_TRUE (run_until ([&] { return box (name).entries ().size () == 2; }));
	std::list<ProcessorEntry*> const rows = box (name).entries ();
	ProcessorEntry* phaser = rows.front ();
	ProcessorEntry* probe = rows.back ();
	ASSERT_EQ (synth, probe->processor ());
	run_pending ();

	EXPECT_TRUE (phaser->input_routing_icon ().in_identity ());
	EXPECT_FALSE (phaser->input_routing_icon ().get_visible ());
	EXPECT_EQ (1u, phaser->input_port_icon ().port_count ().n_midi ());
	ASSERT_TRUE (run_until ([&] { return probe->input_routing_icon ().get_mapped (); }));
	/* mapped is not yet drawn on a loaded machine */
	EXPECT_TRUE (run_until ([&] {
		return midi_pixels (grab_pixels (probe->input_routing_icon ()), box_of (probe->input_routing_icon ())) >
		       3;
	})) << "the instrument's pin in MIDI's colour";

	s->routes ().remove_route (r);
	ASSERT_TRUE (run_until ([&] { return strip (name) == 0; }));
}

/* The pin editor leads a MIDI track's MIDI away from an instrument's pin
 * and back, the maps set by hand all the while: the pin is drawn as the
 * insert's map has it, not as the plug-in's kind would. */
TEST_F (ProcessorEntryTest, AnInstrumentsMidiPinIsDrawnAsItsMapLeadsIt)
{
	std::list<shared_ptr<SORREL::MidiTrack>> const made = s->routes ().new_midi_track (1, "Pads");
	ASSERT_EQ (1u, made.size ());
	shared_ptr<SORREL::Route> r = made.front ();
	std::string const name = r->name ();
	ASSERT_TRUE (run_until ([&] { return strip (name) != 0; }));
	shared_ptr<PluginInsert> synth (new PluginInsert (
		*s, "Probe", [] () { return boost::shared_ptr<SORREL::Plugin> (new Probe); }, r->n_channels ()));
	ASSERT_EQ (0, r->add_processor (synth));
	ASSERT_TRUE (run_until ([&] { return box (name).entries ().size () == 1; }));
	ProcessorEntry* probe = box (name).entries ().front ();
	ASSERT_TRUE (run_until ([&] { return probe->input_routing_icon ().get_mapped (); }));
	PixelBox const b = box_of (probe->input_routing_icon ());
	SORREL::ChanMapping const by_hand = synth->input_map (0);
	synth->set_input_map (0, by_hand);
	ASSERT_TRUE (synth->custom_mapping ());
	EXPECT_TRUE (run_until ([&] { return midi_pixels (grab_pixels (probe->input_routing_icon ()), b) > 3; }));
	run_pending ();
	settle (10);
	Glib::RefPtr<Gdk::Pixbuf> const fed = grab_pixels (probe->input_routing_icon ());
	SORREL::ChanMapping unfed = by_hand;
	unfed.unset (DataType::MIDI, 0);
	synth->set_input_map (0, unfed);
	bool valid;
	synth->input_map ().get (DataType::MIDI, 0, &valid);
	ASSERT_FALSE (valid);
	EXPECT_TRUE (run_until ([&] {
		return differing_pixels (fed, grab_pixels (probe->input_routing_icon ()), b) > 3;
	})) << "the unfed pin is drawn grounded";
	synth->set_input_map (0, by_hand);
	EXPECT_TRUE (
		run_until ([&] { return differing_pixels (fed, grab_pixels (probe->input_routing_icon ()), b) == 0; }));

	s->routes ().remove_route (r);
	ASSERT_TRUE (run_until ([&] { return strip (name) == 0; }));
}

/* A rename shows in the row's text and tooltip at once; a change of any
 * other property leaves them as they are. */
TEST_F (ProcessorEntryTest, ARenameReachesTheRowAndOtherChangesDoNot)
{
	ProcessorEntry* e = row ("Stereo");
	shared_ptr<PluginInsert> pi = insert ("Stereo");
	Width const w = box ("Stereo").width ();

	pi->set_name ("Renamed <Phaser>");
	ASSERT_TRUE (run_until ([&] { return e->button ().get_text () == e->name (w); }));
	EXPECT_NE (std::string::npos, e->name (Wide).find ("Renamed <Phaser>"));
	EXPECT_NE (std::string::npos, e->button ().get_tooltip_markup ().find ("<b>Renamed &lt;Phaser&gt;</b>"))
		<< e->button ().get_tooltip_markup ();

	e->button ().set_text ("stale");
	e->button ().set_tooltip_markup ("stale");
	pi->PropertyChanged (Kiln::PropertyChange (SORREL::Properties::order)); /* EMIT SIGNAL */
	run_pending ();
	EXPECT_EQ ("stale", e->button ().get_text ());
	EXPECT_EQ ("stale", e->button ().get_tooltip_markup ());

	pi->set_name ("Phaser Again");
	ASSERT_TRUE (run_until ([&] { return e->button ().get_text () == e->name (w); }));
	EXPECT_NE (std::string::npos, e->button ().get_tooltip_markup ().find ("<b>Phaser Again</b>"));
}

/* A click on a row's LED switches its processor; with exactly the primary
 * and tertiary modifiers it switches every shown processor of the route. */
TEST_F (ProcessorEntryTest, TheLedSwitchesItsProcessorOrWithBothModifiersTheWholeRoute)
{
	shared_ptr<SORREL::Route> r = route ("Stereo");
	std::shared_ptr<SORREL::PluginInfo> info = lv2_info (phaser_uri);
	ASSERT_TRUE (info);
	shared_ptr<PluginInsert> second (new PluginInsert (
		*s, "Second", PluginInsert::factory_for (*info, (double) s->sample_rate ()), r->n_channels ()));
	ASSERT_EQ (0, r->add_processor (second));
	ASSERT_TRUE (run_until ([&] { return box ("Stereo").entries ().size () == 2; }));
	ProcessorEntry* first = box ("Stereo").entries ().front ();
	shared_ptr<SORREL::Processor> const one = first->processor ();
	ASSERT_NE (one, second);

	struct Case {
		guint state;
		bool whole_route;
		const char* why;
	} const cases[] = {
		{ 0, false, "a plain click" },
		{ GDK_SHIFT_MASK, false, "the tertiary modifier alone" },
		{ GDK_CONTROL_MASK | GDK_SHIFT_MASK, true, "primary and tertiary" },
		{ GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK, false, "one modifier more" },
	};
	for (Case const& c : cases) {
		one->set_active (true);
		second->set_active (true);
		ASSERT_TRUE (run_until ([&] { return first->button ().get_active (); }));
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button = 1;
		ev.state = c.state;
		first->button ().signal_led_clicked (&ev); /* EMIT SIGNAL */
		EXPECT_FALSE (one->active ()) << c.why;
		EXPECT_EQ (!c.whole_route, second->active ()) << c.why;
		EXPECT_TRUE (run_until ([&] { return !first->button ().get_active (); })) << c.why;
	}
	/* and back on */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	ev.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
	first->button ().signal_led_clicked (&ev); /* EMIT SIGNAL */
	EXPECT_TRUE (one->active () && second->active ());
	ASSERT_EQ (0, r->remove_processors ({ second }));
}

/* A plug-in run as several instances is starred in both widths and says
 * so in its tooltip. */
TEST_F (ProcessorEntryTest, AReplicatedPluginIsStarredAndSaysSo)
{
	shared_ptr<PluginInsert> pi = insert ("Mono");
	ASSERT_TRUE (pi->set_count (2));
	ASSERT_EQ (2u, pi->get_count ());
	box ("Mono").redisplay_processors ();
	ProcessorEntry* e = row ("Mono");
	ASSERT_TRUE (e);
	std::string const n = pi->name ();
	EXPECT_EQ ("* " + n, e->name (Wide));
	EXPECT_EQ ("*" + Kiln::short_version (n, 5), e->name (Narrow));
	EXPECT_NE (std::string::npos,
		   e->button ().get_tooltip_markup ().find ("\nThis plugin has been replicated 2 times."))
		<< e->button ().get_tooltip_markup ();
	ASSERT_TRUE (pi->set_count (1));
	box ("Mono").redisplay_processors ();
	EXPECT_EQ (n, row ("Mono")->name (Wide));
}

/* An inline switch shows its value and answers a click at once; a control
 * whose list plays back is locked; a label reaches the switch's tooltip
 * escaped twice, as that setter unescapes once more. */
TEST_F (ProcessorEntryTest, AnInlineSwitchAnswersAtOnceAndAPlayingListLocksItsControl)
{
	SORREL::AutomationControl::Range on_off;
	on_off.toggled = true;
	shared_ptr<SORREL::AutomationControl> const ac (new SORREL::AutomationControl ("Switch", on_off));
	ProcessorEntry::Control switch_control (ac, "Switch", s);
	ProcessorEntry::Control* toggle = &switch_control;
	ac->set_value (0.7, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] { return toggle->button ().get_active (); }));
	toggle->button ().signal_clicked (); /* EMIT SIGNAL */
	EXPECT_EQ (0.0, ac->get_value ());
	EXPECT_FALSE (toggle->button ().get_active ()) << "before the engine's notice";
	run_pending ();
	EXPECT_FALSE (toggle->button ().get_active ());

	ProcessorEntry::Control* slider = first_slider (row ("Stereo"));
	ASSERT_TRUE (slider && slider->control ()->alist ());
	struct Case {
		ProcessorEntry::Control* c;
		Gtk::Widget& w;
	} const cases[] = { { toggle, toggle->button () }, { slider, slider->slider () } };
	for (Case const& k : cases) {
		k.c->control ()->set_automation_state (SORREL::Play);
		EXPECT_TRUE (run_until ([&] { return !k.w.get_sensitive (); })) << k.c->name ();
		k.c->control ()->set_automation_state (SORREL::Off);
		EXPECT_TRUE (run_until ([&] { return k.w.get_sensitive (); })) << k.c->name ();
	}

	ProcessorEntry::Control amp (slider->control (), "Dry & Wet", s);
	EXPECT_EQ (0u, amp.button ().get_tooltip_markup ().find ("Dry &amp;amp; Wet: "))
		<< amp.button ().get_tooltip_markup ();
}

/* The configuration caps a row's inline controls (0: no cap, in the
 * parameters' order) and chooses whether a new row shows its picture. */
TEST_F (ProcessorEntryTest, TheConfigurationCapsInlineControlsAndChoosesWhetherAPictureShows)
{
	UIConfiguration& c = UIConfiguration::instance ();
	uint32_t const cap = c.get_max_inline_controls ();
	bool const shown = c.get_show_inline_display_by_default ();

	c.set_max_inline_controls (0);
	ASSERT_NO_FATAL_FAILURE (put_phaser ("Stereo"));
	std::vector<std::string> all;
	for (auto const& ac : insert ("Stereo")->controls ()) {
		if (ac && ac->name () != "hidden") {
			all.push_back (ac->name ());
		}
	}
	ASSERT_GT (all.size (), 3u);
	EXPECT_EQ (all.size (), row ("Stereo")->controls ().size ());

	c.set_max_inline_controls (3);
	ASSERT_NO_FATAL_FAILURE (put_phaser ("Stereo"));
	std::vector<std::string> names;
	for (ProcessorEntry::Control* ctl : row ("Stereo")->controls ()) {
		names.push_back (ctl->name ());
	}
	EXPECT_EQ (std::vector<std::string> (all.begin (), all.begin () + 3), names);
	c.set_max_inline_controls (cap);

	for (bool by_default : { false, true }) {
		c.set_show_inline_display_by_default (by_default);
		ASSERT_NO_FATAL_FAILURE (put_plugin ("Stereo", inline_probe_uri));
		ASSERT_TRUE (row ("Stereo")->inline_display ());
		EXPECT_EQ (by_default, row ("Stereo")->inline_display ()->get_visible ());
	}
	c.set_show_inline_display_by_default (shown);
}
