/* The processor box's context menu on a running program with two tracks
 * and a bus: a new aux send to the bus chosen in the menu's bus submenu,
 * heard there at the send's level; a new external send added when its
 * routing window closes; renaming a processor through the rename dialog;
 * a new insert and clearing the post-fader processors after the
 * confirmation; the disk I/O toggles and an aux send's options. And the
 * send and port insert editors in windows of their own. */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include <unistd.h>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/dialog.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "controls/prompter.h"
#include "guikit/action_manager.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/import_status.h"
#include "sorrel/meter.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"
#include "sorrel/track.h"

#include "config/ui_configuration.h"
#include "kiln/compose.h"
#include "processors/io_processor_ui.h"
#include "processors/new_plugin_preset_dialog.h"
#include "processors/plugin_selector.h"
#include "processors/processor_box.h"
#include "processors/return_ui.h"
#include "processors/send_ui.h"
#include "tests/dialog_answers.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"

using boost::shared_ptr;
using SORREL::Processor;

namespace {

/* before the strip: a steady tone on every channel */
class Tone : public Processor
{
public:
	explicit Tone (SORREL::Session& s)
		: Processor (s, "tone")
	{
		set_display_to_user (false);
	}
	void run (SORREL::BufferSet& b, SORREL::samplepos_t pos, SORREL::pframes_t n) noexcept override
	{
		for (uint32_t c = 0; c < b.count (); ++c) {
			for (SORREL::pframes_t i = 0; i < n; ++i) {
				b.channel (c)[i] =
					0.25f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) (pos + i) / 48000.0);
			}
		}
	}
};

/* the sum of squares of the first channel of what it runs on, counted in
 * a render only and from `from` on: the live cycles before it and the
 * gain's glide at its start stay out, and only the process thread writes */
class Energy : public Processor
{
public:
	explicit Energy (SORREL::Session& s, SORREL::samplepos_t from)
		: Processor (s, "energy")
		, _from (from)
	{
		set_display_to_user (false);
	}
	void run (SORREL::BufferSet& b, SORREL::samplepos_t pos, SORREL::pframes_t n) noexcept override
	{
		if (!_session.session ().renderer ().rendering () || pos < _from) {
			return;
		}
		double e = sum.load ();
		for (SORREL::pframes_t i = 0; i < n; ++i) {
			e += (double) b.channel (0)[i] * b.channel (0)[i];
		}
		sum.store (e);
	}
	std::atomic<double> sum { 0.0 };

private:
	SORREL::samplepos_t const _from;
};

} // namespace

class ProcessorBoxNewTest : public MixerFixture
{
protected:
	static void SetUpTestSuite ()
	{
		start_suite ("/tmp/mz-processor-box-new-XXXXXX", 2);
		ui->session ()->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
		run_pending ();
	}

	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 800);
		ASSERT_NO_FATAL_FAILURE (show_mixer (2));
		only_the_main_window ();
		ASSERT_TRUE (bus ());
		ASSERT_TRUE (run_until ([&] { return strip ("Track 1") != nullptr; }));
		for (std::string const n : { "Track 1", "Track 2" }) {
			ASSERT_EQ (0, route (n)->remove_processors (user_processors (route (n))));
		}
		ASSERT_TRUE (run_until ([&] { return box ().entries ().empty (); }));
		menu = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/ProcessorMenu"));
		ASSERT_TRUE (menu);
	}

	shared_ptr<SORREL::Route> track () const { return route ("Track 1"); }
	shared_ptr<SORREL::Route> bus () const { return route ("Bus"); }
	ProcessorBox& box () const { return strip ("Track 1")->processors_box (); }
	void add_reverb_quietly ();

	static SORREL::ProcessorList user_processors (shared_ptr<SORREL::Route> r)
	{
		SORREL::ProcessorList pl;
		for (auto const& p : r->processors ()) {
			if (p->display_to_user ()) {
				pl.push_back (p);
			}
		}
		return pl;
	}

	std::vector<std::string> row_names () const
	{
		std::vector<std::string> v;
		for (ProcessorEntry* e : box ().entries ()) {
			v.push_back (e->processor ()->name ());
		}
		return v;
	}

	/* a right click below the box's rows opens the menu there */
	void open_menu_below_rows ()
	{
		Gtk::Widget& d = box ().display ();
		int x, y;
		ASSERT_TRUE (screen_origin (d, x, y));
		ASSERT_TRUE (click_at (x + d.get_width () / 2, y + d.get_height () - 5, 3));
		ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
	}

	/* a right click on the first row selects it and opens the menu */
	void open_menu_on_first_row ()
	{
		ASSERT_FALSE (box ().entries ().empty ());
		SorrelWidgets::SorrelButton& b = box ().entries ().front ()->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (click_at (x + b.get_width () * 2 / 3, y + b.get_height () / 2, 3));
		ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the menu opened";
	}

	Gtk::MenuItem* item (char const* n) const
	{
		return dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget (std::string ("/ProcessorMenu/") + n));
	}

	void close_menu ()
	{
		if (menu->get_mapped ()) {
			ASSERT_TRUE (xdo ({ "key", "Escape" }));
		}
		ASSERT_TRUE (run_until ([&] { return !menu->get_mapped (); })) << "the menu closed";
		run_pending ();
	}

	/* the item's command, with the dialog it opens answered by `answer` */
	template <class F>
	void choose_and_answer (char const* n, std::string const& title, F answer)
	{
		bool answered = false;
		sigc::connection c = Glib::signal_timeout ().connect (
			[&] () {
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
					if (d && d->get_mapped () && d->get_title () == title) {
						answered = true;
						answer (*d);
						return false;
					}
				}
				return true;
			},
			20);
		Gtk::MenuItem* i = item (n);
		ASSERT_TRUE (i) << n;
		i->activate ();
		c.disconnect ();
		EXPECT_TRUE (answered) << title << " was shown";
		ASSERT_NO_FATAL_FAILURE (close_menu ());
	}

	ProcessorEntry* row_of (shared_ptr<SORREL::Processor> const& p) const
	{
		for (ProcessorEntry* e : box ().entries ()) {
			if (e->processor () == p) {
				return e;
			}
		}
		return 0;
	}

	/* a real double click on the processor's row */
	void double_click (shared_ptr<SORREL::Processor> const& p)
	{
		ProcessorEntry* e = row_of (p);
		ASSERT_TRUE (e) << p->name ();
		SorrelWidgets::SorrelButton& b = e->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (xdo ({ "mousemove", std::to_string (x + b.get_width () / 2),
				    std::to_string (y + b.get_height () / 2) }));
		/* well after the last one, or the toolkit counts a triple click */
		g_usleep (800000);
		ASSERT_TRUE (xdo ({ "click", "--repeat", "2", "--delay", "60", "1" }));
		settle (5);
	}

	/* the shown windows that edit a send, a return or an insert */
	static size_t io_editors ()
	{
		size_t n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if ((dynamic_cast<SendUIWindow*> (w) || dynamic_cast<ReturnUIWindow*> (w) ||
			     dynamic_cast<PortInsertWindow*> (w)) &&
			    w->get_visible ()) {
				++n;
			}
		}
		return n;
	}

	void new_insert_from_menu ()
	{
		ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
		ASSERT_TRUE (item ("newinsert")->get_sensitive ());
		item ("newinsert")->activate ();
		ASSERT_NO_FATAL_FAILURE (close_menu ());
	}

	Gtk::Menu* menu = nullptr;
};

/* The bus submenu lists the busses the track does not send to yet, never
 * the master or the track itself; the chosen bus gets a send at the
 * place of the right click, and is then no longer offered. */
TEST_F (ProcessorBoxNewTest, ANewAuxSendGoesToTheBusChosenInTheMenu)
{
	ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
	EXPECT_EQ (-1, box ().insert_position ());
	Gtk::MenuItem* aux = item ("newaux");
	ASSERT_TRUE (aux);
	EXPECT_TRUE (aux->get_sensitive ());
	Gtk::Menu* sub = aux->get_submenu ();
	ASSERT_TRUE (sub);
	std::vector<std::string> offered;
	Gtk::MenuItem* to_bus = nullptr;
	for (Gtk::Widget* w : sub->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		ASSERT_TRUE (mi);
		offered.push_back (mi->get_label ());
		if (mi->get_label () == "Bus") {
			to_bus = mi;
		}
	}
	EXPECT_EQ ((std::vector<std::string> { "Bus" }), offered) << "no master, no track";
	EXPECT_FALSE (item ("newlisten")->get_sensitive ()) << "no foldback bus";
	ASSERT_TRUE (to_bus);
	to_bus->activate ();
	ASSERT_NO_FATAL_FAILURE (close_menu ());

	shared_ptr<SORREL::InternalSend> send = track ()->internal_send_for (bus ());
	ASSERT_TRUE (send);
	EXPECT_TRUE (send->is_aux ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	EXPECT_EQ (send, box ().entries ().front ()->processor ());

	ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
	EXPECT_FALSE (item ("newaux")->get_sensitive ()) << "the track sends to every bus";
	ASSERT_NO_FATAL_FAILURE (close_menu ());

	/* the bus hears what the send took, at the send's level */
	auto tone = boost::make_shared<Tone> (*s);
	auto sent = boost::make_shared<Energy> (*s, 48000 / 10);
	auto heard = boost::make_shared<Energy> (*s, 48000 / 10);
	ASSERT_EQ (0, track ()->add_processor (tone, 0));
	ASSERT_EQ (0, track ()->add_processor (sent));
	ASSERT_EQ (0, bus ()->add_processor (heard, 0));
	send->gain_control ()->set_value (0.5);
	ASSERT_EQ (0, s->renderer ().render (0, 48000 / 4,
					     [] (SORREL::Sample const* const*, uint32_t, SORREL::pframes_t,
						 SORREL::samplepos_t) { return 0; }));
	ASSERT_GT (sent->sum.load (), 0.0);
	EXPECT_NEAR (20.0 * std::log10 (0.5), 10.0 * std::log10 (heard->sum.load () / sent->sum.load ()), 0.05);
	for (shared_ptr<Processor> p : { shared_ptr<Processor> (tone), shared_ptr<Processor> (sent) }) {
		track ()->remove_processor (p);
	}
	bus ()->remove_processor (heard);
}

/* A new insert goes to the end of the chain with ports of its own; the
 * post-fader clear takes it and the send after the confirmation only. */
TEST_F (ProcessorBoxNewTest, ClearingAsksFirstAndKeepsTheStrip)
{
	ASSERT_TRUE (s->sends ().add_internal_send (bus (), -1, track ()));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
	ASSERT_TRUE (item ("newinsert")->get_sensitive ());
	item ("newinsert")->activate ();
	ASSERT_NO_FATAL_FAILURE (close_menu ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 2; }));
	shared_ptr<SORREL::PortInsert> insert =
		boost::dynamic_pointer_cast<SORREL::PortInsert> (user_processors (track ()).back ());
	ASSERT_TRUE (insert);
	EXPECT_EQ (2u, insert->output ()->n_ports ().n_audio ());
	EXPECT_EQ (2u, insert->input ()->n_ports ().n_audio ());
	size_t const all = track ()->processors ().size ();

	struct Row {
		int response;
		size_t left;
		char const* why;
	} const rows[] = {
		{ 0, 2, "Cancel" },
		{ Gtk::RESPONSE_DELETE_EVENT, 2, "closed" },
		{ 1, 0, "Yes, remove them all" },
	};
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
		ASSERT_NO_FATAL_FAILURE (choose_and_answer ("clear_post", "Remove processors",
							    [&] (Gtk::Dialog& d) { d.response (row.response); }));
		EXPECT_EQ (row.left, user_processors (track ()).size ());
		ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == row.left; }));
	}
	EXPECT_EQ (all - 2, track ()->processors ().size ()) << "the strip stays";
	EXPECT_FALSE (track ()->internal_send_for (bus ()));
}

/* "New Plugin" carries the plug-in manager's quick menu; a plug-in chosen
 * there goes where the menu was opened, after the send. */
TEST_F (ProcessorBoxNewTest, NewPluginFromTheQuickMenu)
{
	SORREL::PluginManager::instance ().refresh ();
	run_pending ();
	ASSERT_TRUE (s->sends ().add_internal_send (bus (), -1, track ()));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
	Gtk::MenuItem* np = item ("newplugin");
	ASSERT_TRUE (np);
	ASSERT_TRUE (np->get_sensitive ());
	Gtk::Menu* quick = m->plugin_selector ()->plugin_menu ();
	ASSERT_TRUE (quick);
	EXPECT_EQ (quick, np->get_submenu ());
	np->activate ();
	/* By Creator, the reverb's maker, the reverb */
	Gtk::MenuItem* chosen = 0;
	for (Gtk::Widget* w : quick->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (!mi || mi->get_label () != "By Creator" || !mi->get_submenu ()) {
			continue;
		}
		for (Gtk::Widget* c : mi->get_submenu ()->get_children ()) {
			Gtk::MenuItem* ci = dynamic_cast<Gtk::MenuItem*> (c);
			if (!ci || !ci->get_submenu ()) {
				continue;
			}
			for (Gtk::Widget* p : ci->get_submenu ()->get_children ()) {
				Gtk::MenuItem* pi = dynamic_cast<Gtk::MenuItem*> (p);
				if (pi && pi->get_label () == "VK Ambia Plus Stereo (LV2)") {
					chosen = pi;
				}
			}
		}
	}
	ASSERT_TRUE (chosen);
	chosen->activate ();
	ASSERT_NO_FATAL_FAILURE (close_menu ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 2; }));
	EXPECT_EQ ("VK Ambia Plus Stereo", user_processors (track ()).back ()->name ());
	ASSERT_EQ (0, track ()->remove_processors (user_processors (track ())));
}

/* A new external send gets as many outputs as the master bus has and
 * opens its routing window; closing the window adds it. A second one
 * while the first window is open replaces it: the first adds nothing. */
TEST_F (ProcessorBoxNewTest, ANewExternalSendIsAddedWhenItsRoutingWindowCloses)
{
	auto open_send_window = [&] (std::string const& title) -> Gtk::Window* {
		[&] {
			ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
			ASSERT_TRUE (item ("newsend")->get_sensitive ());
			item ("newsend")->activate ();
			ASSERT_NO_FATAL_FAILURE (close_menu ());
		}();
		Gtk::Window* found = nullptr;
		EXPECT_TRUE (run_until ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_mapped () && w->get_title () == title) {
					found = w;
				}
			}
			return found != nullptr;
		})) << title;
		if (found) {
			/* right of the box, clear of it whatever the window's size */
			Gtk::Widget& d = box ().display ();
			int bx, by;
			if (screen_origin (d, bx, by)) {
				found->move (bx + d.get_width () + 40, 0);
			}
			run_pending ();
		}
		return found;
	};
	auto close = [&] (Gtk::Window* w) {
		GdkEvent* ev = gdk_event_new (GDK_DELETE);
		ev->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
		gtk_main_do_event (ev);
		gdk_event_free (ev);
		run_pending ();
	};
	auto sends = [&] () {
		std::vector<shared_ptr<SORREL::Send>> v;
		for (auto const& p : user_processors (track ())) {
			shared_ptr<SORREL::Send> x = boost::dynamic_pointer_cast<SORREL::Send> (p);
			if (x && x->output ()) {
				v.push_back (x);
			}
		}
		return v;
	};

	Gtk::Window* first = open_send_window ("send 1 output");
	ASSERT_TRUE (first);
	EXPECT_TRUE (sends ().empty ()) << "not before the window is done";
	Gtk::Window* second = open_send_window ("send 2 output");
	ASSERT_TRUE (second);
	close (first);
	EXPECT_TRUE (sends ().empty ()) << "the replaced send is gone";
	close (second);
	ASSERT_EQ (1u, sends ().size ());
	EXPECT_EQ ("send 2", sends ().front ()->name ());
	EXPECT_EQ (s->routes ().master_out ()->output ()->n_ports ().n_audio (),
		   sends ().front ()->output ()->n_ports ().n_audio ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
}

/* A double click on an external send's, a return's or a port insert's
 * row opens its editor, a second one on the shown editor hides it and a
 * third brings back the same window; an aux send counts as editable but
 * opens nothing. */
TEST_F (ProcessorBoxNewTest, ADoubleClickOnASendOrAnInsertOpensItsEditor)
{
	shared_ptr<SORREL::InternalSend> aux = s->sends ().add_internal_send (bus (), -1, track ());
	ASSERT_TRUE (aux);
	shared_ptr<SORREL::Send> ext = SORREL::Send::create_external (*s, track (), "ext");
	ext->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (ext, SORREL::PostFader));
	shared_ptr<SORREL::Return> ret (new SORREL::Return (*s, "back", 2));
	ret->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (ret, SORREL::PostFader));
	shared_ptr<SORREL::PortInsert> pi (new SORREL::PortInsert (*s, "rack", 2));
	pi->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (pi, SORREL::PostFader));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 4; }));

	/* the editor windows of one kind */
	auto editors = [] (auto* kind) {
		std::vector<Gtk::Window*> v;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (dynamic_cast<decltype (kind)> (w)) {
				v.push_back (w);
			}
		}
		return v;
	};
	auto row = [&] (shared_ptr<SORREL::Processor> const& p) -> ProcessorEntry* {
		for (ProcessorEntry* e : box ().entries ()) {
			if (e->processor () == p) {
				return e;
			}
		}
		return 0;
	};
	auto double_click = [&] (ProcessorEntry* e) {
		SorrelWidgets::SorrelButton& b = e->button ();
		int x, y;
		ASSERT_TRUE (screen_origin (b, x, y));
		ASSERT_TRUE (xdo ({ "mousemove", std::to_string (x + b.get_width () / 2),
				    std::to_string (y + b.get_height () / 2) }));
		/* well after the last one, or the toolkit counts a triple click */
		g_usleep (800000);
		ASSERT_TRUE (xdo ({ "click", "--repeat", "2", "--delay", "60", "1" }));
		settle (5);
	};

	ASSERT_TRUE (row (aux));
	EXPECT_TRUE (box ().processor_can_be_edited (aux));
	EXPECT_FALSE (box ().find_window_proxy (aux)) << "an aux send has no window";
	ASSERT_NO_FATAL_FAILURE (double_click (row (aux)));
	EXPECT_TRUE (editors ((SendUIWindow*) 0).empty ()) << "an aux send opens nothing";

	struct Kind {
		shared_ptr<SORREL::Processor> p;
		std::function<std::vector<Gtk::Window*> ()> windows;
		int y;
	} const kinds[] = {
		{ ext, [&] { return editors ((SendUIWindow*) 0); }, 600 },
		{ ret, [&] { return editors ((ReturnUIWindow*) 0); }, 350 },
		{ pi, [&] { return editors ((PortInsertWindow*) 0); }, 100 },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.p->name ());
		ASSERT_TRUE (box ().processor_can_be_edited (k.p));
		ASSERT_TRUE (box ().find_window_proxy (k.p));
		ASSERT_NO_FATAL_FAILURE (double_click (row (k.p)));
		ASSERT_TRUE (run_until ([&] {
			return k.windows ().size () == 1 && k.windows ().front ()->get_mapped ();
		})) << "its editor";
		Gtk::Window* w = k.windows ().front ();
		EXPECT_EQ (w, box ().get_processor_ui (k.p)) << "held by the processor's proxy";
		/* out of the box's way, so that the row stays uncovered */
		w->move (1100, k.y);
		settle (5);
		ASSERT_NO_FATAL_FAILURE (double_click (row (k.p)));
		ASSERT_TRUE (run_until ([&] { return !w->get_visible (); })) << "the second double click hides it";
		ASSERT_NO_FATAL_FAILURE (double_click (row (k.p)));
		ASSERT_TRUE (run_until ([&] { return w->get_mapped (); })) << "the third shows it again";
		EXPECT_EQ (std::vector<Gtk::Window*> { w }, k.windows ()) << "the same window";
		w->hide ();
	}
	track ()->remove_processor (pi, 0, true);
	track ()->remove_processor (ret, 0, true);
	track ()->remove_processor (ext, 0, true);
	track ()->remove_processor (aux, 0, true);
	ASSERT_TRUE (run_until ([&] { return box ().entries ().empty (); }));
	EXPECT_TRUE (editors ((PortInsertWindow*) 0).empty ()) << "a gone processor takes its window along";
}

/* The rename dialog gives the processor the wanted name, or the first
 * free one like it; a blank or unchanged answer, or a cancel, changes
 * nothing. */
TEST_F (ProcessorBoxNewTest, RenamingTakesTheFirstFreeName)
{
	ASSERT_TRUE (s->sends ().add_internal_send (bus (), -1, track ()));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	struct Row {
		char const* typed;
		bool accept;
		char const* want;
		char const* why;
	} const rows[] = {
		{ "Reverb send", true, "Reverb send", "a free name" },
		{ "  Track 2 ", true, "Track 2-1", "trimmed, then a route's name taken" },
		{ "   ", true, "Track 2-1", "blank" },
		{ "Other", false, "Track 2-1", "cancelled" },
	};
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		ASSERT_NO_FATAL_FAILURE (open_menu_on_first_row ());
		ASSERT_TRUE (item ("rename")->get_sensitive ()) << "one send selected";
		ASSERT_NO_FATAL_FAILURE (choose_and_answer ("rename", "Rename Processor", [&] (Gtk::Dialog& d) {
			SorrelWidgets::Prompter* p = dynamic_cast<SorrelWidgets::Prompter*> (&d);
			ASSERT_TRUE (p);
			p->entry ().set_text (row.typed);
			d.response (row.accept ? Gtk::RESPONSE_ACCEPT : Gtk::RESPONSE_CANCEL);
		}));
		EXPECT_EQ (row.want, user_processors (track ()).front ()->name ());
		ASSERT_TRUE (run_until ([&] { return row_names () == std::vector<std::string> { row.want }; }));
	}
}

/* What a latency measurement shows and whether it is adopted. */
TEST (PortInsertUITest, AMeasurementIsAdoptedOnlyWhenSettled)
{
	struct Row {
		double delay, error;
		bool inverted;
		char const* want;
		bool settled;
	} const rows[] = {
		{ 512, 0.1, false, "   512.000 samples     10.667 ms", true },
		{ 512, 0.25, false, "   512.000 samples     10.667 ms ??", false },
		{ 512, 0.25, true, "   512.000 samples     10.667 ms ?? (Inv)", false },
		{ 512, 0.1, true, "   512.000 samples     10.667 ms (Inv)", false },
		{ 64.4, 0.2, false, "    64.400 samples      1.342 ms", true },
	};
	for (Row const& r : rows) {
		PortInsertUI::Measurement const m =
			PortInsertUI::describe_measurement (r.delay, r.error, r.inverted, 48000);
		EXPECT_EQ (r.want, m.text) << r.delay << " " << r.error;
		EXPECT_EQ (r.settled, m.settled) << r.delay << " " << r.error;
	}
	EXPECT_EQ ("Disconnected from audio engine", PortInsertUI::describe_latency (512, 0));
	EXPECT_EQ ("   256.000 samples      5.333 ms", PortInsertUI::describe_latency (256, 48000));
}

/* The insert's dialog: its two grids, the stored latency, and Cancel, OK
 * and the window's close button passed on to the grids, input first. */
TEST_F (ProcessorBoxNewTest, ThePortInsertDialogPassesItsAnswerToBothGrids)
{
	shared_ptr<SORREL::PortInsert> pi (new SORREL::PortInsert (*s, "outboard", 2));
	pi->ensure_io (2);
	pi->set_measured_latency (480);
	PortInsertWindow w (s, pi);
	EXPECT_EQ ("Port Insert outboard", w.get_title ());
	EXPECT_EQ ("IOSelectorWindow", w.get_name ());
	PortInsertUI& e = w.editor ();
	EXPECT_EQ ("Send/Output", e.notebook ().get_tab_label_text (*e.notebook ().get_nth_page (0)));
	EXPECT_EQ ("Return/Input", e.notebook ().get_tab_label_text (*e.notebook ().get_nth_page (1)));
	EXPECT_EQ (pi->output (), e.output_selector ().io ());
	EXPECT_EQ (pi->input (), e.input_selector ().io ());
	EXPECT_EQ ("MeasureLatencyButton", e.latency_button ().get_name ());
	EXPECT_EQ ("   480.000 samples     10.000 ms", e.latency_display ().get_text ());

	std::vector<std::string> heard;
	e.input_selector ().Finished.connect (
		[&] (PortMatrix::Result r) { heard.push_back (std::string ("in ") + std::to_string ((int) r)); });
	e.output_selector ().Finished.connect (
		[&] (PortMatrix::Result r) { heard.push_back (std::string ("out ") + std::to_string ((int) r)); });
	w.show_all ();
	ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));

	struct Row {
		std::function<void ()> answer;
		char const* want;
		char const* why;
	} const rows[] = {
		{ [&] { w.cancel (); }, "in 0,out 0", "Cancel" },
		{ [&] { w.accept (); }, "in 1,out 1", "OK" },
		{ [&] {
			 GdkEvent* ev = gdk_event_new (GDK_DELETE);
			 ev->any.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
			 gtk_main_do_event (ev);
			 gdk_event_free (ev);
		 },
		  "in 1,out 1", "closed by the window manager" },
	};
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		heard.clear ();
		w.show ();
		ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
		row.answer ();
		run_pending ();
		std::string got;
		for (std::string const& h : heard) {
			got += (got.empty () ? "" : ",") + h;
		}
		EXPECT_EQ (row.want, got);
		EXPECT_FALSE (w.get_visible ()) << "the dialog hides";
	}

	/* a measurement released by hand shows the stored latency again */
	e.latency_button ().set_active (true);
	EXPECT_TRUE (pi->detecting ());
	EXPECT_EQ ("Detecting ...", e.latency_display ().get_text ());
	e.latency_button ().set_active (false);
	EXPECT_FALSE (pi->detecting ());
	EXPECT_EQ ("   480.000 samples     10.000 ms", e.latency_display ().get_text ());
}

/* The send's window: its title and names, and the send metered while an
 * editor shows it. */
TEST_F (ProcessorBoxNewTest, TheSendWindowMetersTheSendWhileItLives)
{
	shared_ptr<SORREL::Send> send = SORREL::Send::create_external (*s, track (), "ext");
	send->ensure_io (2);
	{
		SendUIWindow w (send, s);
		EXPECT_EQ ("Send ext", w.get_title ());
		EXPECT_EQ ("SendUIWindow", w.get_name ());
		ASSERT_TRUE (w.ui ());
		EXPECT_EQ ("SendUIFrame", w.ui ()->get_name ());
		ASSERT_TRUE (w.ui ()->io ()) << "an external send's ports";
		EXPECT_EQ (send->output (), w.ui ()->io ()->io ());
		EXPECT_TRUE (send->metering ());
		w.show ();
		ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
	}
	EXPECT_FALSE (send->metering ()) << "off with the editor";

	shared_ptr<SORREL::InternalSend> aux = s->sends ().add_internal_send (bus (), -1, track ());
	ASSERT_TRUE (aux);
	SendUIWindow w (aux, s);
	EXPECT_FALSE (w.ui ()->io ()) << "an aux send has no ports";
	EXPECT_TRUE (aux->metering ());
}

/* The three disk I/O toggles show the track's point when the menu opens,
 * without moving it; the one chosen moves the track's disk reader and
 * writer. A bus has no disk I/O to offer. */
TEST_F (ProcessorBoxNewTest, TheDiskIOTogglesShowAndSetTheTracksPoint)
{
	shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (track ());
	ASSERT_TRUE (t);
	t->set_disk_io_point (SORREL::DiskIOCustom);
	struct Row {
		char const* name;
		SORREL::DiskIOPoint point;
	} const rows[] = {
		{ "disk-io-prefader", SORREL::DiskIOPreFader },
		{ "disk-io-postfader", SORREL::DiskIOPostFader },
		{ "disk-io-custom", SORREL::DiskIOCustom },
	};
	auto toggle = [] (char const* n) {
		return dynamic_cast<Gtk::CheckMenuItem*> (
			ActionManager::get_widget (std::string ("/ProcessorMenu/disk-io-menu/") + n));
	};
	for (Row const& chosen : rows) {
		SCOPED_TRACE (chosen.name);
		const SORREL::DiskIOPoint before = t->disk_io_point ();
		ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
		EXPECT_TRUE (item ("disk-io-menu")->get_sensitive ());
		EXPECT_EQ (before, t->disk_io_point ()) << "opening the menu leaves the track alone";
		for (Row const& r : rows) {
			ASSERT_TRUE (toggle (r.name)) << r.name;
			EXPECT_EQ (r.point == before, toggle (r.name)->get_active ()) << r.name;
		}
		if (!toggle (chosen.name)->get_active ()) {
			toggle (chosen.name)->activate ();
		}
		ASSERT_NO_FATAL_FAILURE (close_menu ());
		EXPECT_EQ (chosen.point, t->disk_io_point ());
	}

	ProcessorBox& bus_box = strip ("Bus")->processors_box ();
	Gtk::Widget& d = bus_box.display ();
	int x, y;
	ASSERT_TRUE (screen_origin (d, x, y));
	ASSERT_TRUE (click_at (x + d.get_width () / 2, y + d.get_height () - 5, 3));
	ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); })) << "the bus's menu opened";
	EXPECT_FALSE (item ("disk-io-menu")->get_sensitive ()) << "a bus";
	ASSERT_NO_FATAL_FAILURE (close_menu ());
	EXPECT_EQ (SORREL::DiskIOCustom, t->disk_io_point ());
	t->set_disk_io_point (SORREL::DiskIOPreFader);
}

/* "Send Options" holds "Allow Feedback Loop" for an aux send, ticked as
 * the send allows it, and switches the send's permission; with no row or
 * another kind of row selected it is insensitive. */
TEST_F (ProcessorBoxNewTest, TheSendOptionsSwitchAnAuxSendsFeedbackPermission)
{
	shared_ptr<SORREL::InternalSend> send = s->sends ().add_internal_send (bus (), -1, track ());
	ASSERT_TRUE (send);
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	ASSERT_NO_FATAL_FAILURE (open_menu_below_rows ());
	EXPECT_FALSE (item ("send_options")->get_sensitive ()) << "nothing selected";
	ASSERT_NO_FATAL_FAILURE (close_menu ());

	for (bool const allowed : { false, true }) {
		SCOPED_TRACE (allowed ? "allowed" : "not allowed");
		ASSERT_EQ (allowed, send->allow_feedback ());
		ASSERT_NO_FATAL_FAILURE (open_menu_on_first_row ());
		Gtk::MenuItem* opts = item ("send_options");
		ASSERT_TRUE (opts);
		EXPECT_TRUE (opts->get_sensitive ());
		Gtk::Menu* sub = opts->get_submenu ();
		ASSERT_TRUE (sub);
		std::vector<Gtk::Widget*> const kids = sub->get_children ();
		ASSERT_EQ (1u, kids.size ());
		Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (kids.front ());
		ASSERT_TRUE (c);
		EXPECT_EQ ("Allow Feedback Loop", c->get_label ());
		EXPECT_EQ (allowed, c->get_active ());
		c->activate ();
		ASSERT_NO_FATAL_FAILURE (close_menu ());
		EXPECT_EQ (!allowed, send->allow_feedback ());
	}
	track ()->remove_processor (send);
}

/* A return's row opens its editor, titled with the return's name alone;
 * the editor shows the return's ports and meters it while it lives. */
TEST_F (ProcessorBoxNewTest, AReturnsRowOpensItsEditorWhichMetersItWhileItLives)
{
	shared_ptr<SORREL::Return> r (new SORREL::Return (*s, "comeback", 2));
	r->ensure_io (2);
	{
		ReturnUIWindow w (r, s);
		EXPECT_EQ ("Return comeback", w.get_title ());
		EXPECT_EQ ("ReturnUIWindow", w.get_name ());
		ASSERT_TRUE (w.ui () && w.ui ()->io ());
		EXPECT_EQ ("ReturnUIFrame", w.ui ()->get_name ());
		EXPECT_EQ (r->input (), w.ui ()->io ()->io ());
		EXPECT_TRUE (r->metering ());
	}
	EXPECT_FALSE (r->metering ()) << "off with the editor";

	ASSERT_EQ (0, track ()->add_processor (r, SORREL::PostFader));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	SorrelWidgets::SorrelButton& b = box ().entries ().front ()->button ();
	int x, y;
	ASSERT_TRUE (screen_origin (b, x, y));
	ASSERT_TRUE (xdo (
		{ "mousemove", std::to_string (x + b.get_width () / 2), std::to_string (y + b.get_height () / 2) }));
	ASSERT_TRUE (xdo ({ "click", "--repeat", "2", "--delay", "60", "1" }));
	ReturnUIWindow* shown = 0;
	ASSERT_TRUE (run_until ([&] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (dynamic_cast<ReturnUIWindow*> (w) && w->get_mapped ()) {
				shown = static_cast<ReturnUIWindow*> (w);
			}
		}
		return shown != 0;
	})) << "the return's editor";
	EXPECT_EQ ("comeback", shown->get_title ());
	EXPECT_TRUE (r->metering ());
	shown->hide ();
	track ()->remove_processor (r, 0, true);
	ASSERT_TRUE (run_until ([&] { return box ().entries ().empty (); }));
}

/* Sends and returns copied from one track paste into another as new
 * processors with their settings, each with ports under a name of its
 * own; an aux send pastes once per bus, and a port insert is not copied. */
TEST_F (ProcessorBoxNewTest, CopiedSendsAndReturnsPasteWithNamesOfTheirOwn)
{
	shared_ptr<SORREL::InternalSend> aux = s->sends ().add_internal_send (bus (), -1, track ());
	ASSERT_TRUE (aux);
	aux->gain_control ()->set_value (0.3);
	shared_ptr<SORREL::Send> ext = SORREL::Send::create_external (*s, track (), "ext");
	ext->ensure_io (2);
	ext->gain_control ()->set_value (0.6);
	ASSERT_EQ (0, track ()->add_processor (ext, SORREL::PostFader));
	shared_ptr<SORREL::Return> ret (new SORREL::Return (*s, "back", 2));
	ret->ensure_io (2);
	ret->gain_control ()->set_value (0.4);
	ASSERT_EQ (0, track ()->add_processor (ret, SORREL::PostFader));
	shared_ptr<SORREL::PortInsert> pi (new SORREL::PortInsert (*s, "outboard", 2));
	pi->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (pi, SORREL::PostFader));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 4; }));
	box ().copy_processors (user_processors (track ()));

	shared_ptr<SORREL::Route> other = route ("Track 2");
	ProcessorBox& into = strip ("Track 2")->processors_box ();
	struct Row {
		char const* ext_name;
		char const* ret_name;
	} const rows[] = { { "ext 1", "back 1" }, { "ext 2", "back 2" } };
	for (Row const& row : rows) {
		SCOPED_TRACE (row.ext_name);
		into.paste_processors ();
		run_pending ();
		int auxes = 0;
		shared_ptr<SORREL::Send> e;
		shared_ptr<SORREL::Return> r;
		for (auto const& p : other->processors ()) {
			EXPECT_FALSE (boost::dynamic_pointer_cast<SORREL::PortInsert> (p)) << "the insert stays behind";
			shared_ptr<SORREL::InternalSend> a = boost::dynamic_pointer_cast<SORREL::InternalSend> (p);
			if (a && a->is_aux ()) {
				++auxes;
				EXPECT_EQ (bus (), a->target_route ());
				EXPECT_NEAR (0.3, a->gain_control ()->get_value (), 1e-6);
			} else if (shared_ptr<SORREL::Send> x = boost::dynamic_pointer_cast<SORREL::Send> (p)) {
				if (x->name () == row.ext_name) {
					e = x;
				}
			} else if (shared_ptr<SORREL::Return> x = boost::dynamic_pointer_cast<SORREL::Return> (p)) {
				if (x->name () == row.ret_name) {
					r = x;
				}
			}
		}
		EXPECT_EQ (1, auxes) << "one aux send per bus";
		ASSERT_TRUE (e && r);
		EXPECT_NE (ext->output ()->name (), e->output ()->name ());
		EXPECT_EQ (2u, e->output ()->n_ports ().n_audio ());
		EXPECT_NEAR (0.6, e->gain_control ()->get_value (), 1e-6);
		EXPECT_EQ (2u, r->input ()->n_ports ().n_audio ());
		EXPECT_NEAR (0.4, r->gain_control ()->get_value (), 1e-6);
		EXPECT_NE (ret->id (), r->id ());
	}
	for (auto const& t : { track (), other }) {
		ASSERT_EQ (0, t->remove_processors (user_processors (t)));
	}
}

/* An insert deleted in the box while its window is open takes the window
 * along, and its ports go with it though the object is still held (here
 * by the test, as by a window or a clipboard): the next new insert gets
 * the same name and registers its own ports. */
TEST_F (ProcessorBoxNewTest, ADeletedInsertFreesItsNameForTheNextNewOne)
{
	ASSERT_NO_FATAL_FAILURE (new_insert_from_menu ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	shared_ptr<SORREL::PortInsert> held =
		boost::dynamic_pointer_cast<SORREL::PortInsert> (user_processors (track ()).back ());
	ASSERT_TRUE (held);
	EXPECT_EQ ("insert 1", held->name ());
	ASSERT_NO_FATAL_FAILURE (double_click (held));
	ASSERT_TRUE (run_until ([&] { return io_editors () == 1; })) << "its window";
	/* out of the box's way, so that the row stays uncovered */
	Gtk::Window* w = box ().get_processor_ui (held);
	ASSERT_TRUE (w);
	w->move (1100, 100);
	settle (5);

	ASSERT_NO_FATAL_FAILURE (open_menu_on_first_row ());
	item ("delete")->activate ();
	ASSERT_NO_FATAL_FAILURE (close_menu ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().empty (); }));
	EXPECT_TRUE (run_until ([&] { return io_editors () == 0; })) << "the window went with it";
	EXPECT_FALSE (box ().find_window_proxy (held));
	EXPECT_EQ (0u, held->input ()->n_ports ().n_audio ());
	EXPECT_EQ (0u, held->output ()->n_ports ().n_audio ());

	ASSERT_NO_FATAL_FAILURE (new_insert_from_menu ());
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; })) << "the new insert is in";
	shared_ptr<SORREL::PortInsert> fresh =
		boost::dynamic_pointer_cast<SORREL::PortInsert> (user_processors (track ()).back ());
	ASSERT_TRUE (fresh);
	EXPECT_NE (held, fresh);
	EXPECT_EQ ("insert 1", fresh->name ());
	EXPECT_EQ (2u, fresh->input ()->n_ports ().n_audio ());
	EXPECT_EQ (2u, fresh->output ()->n_ports ().n_audio ());
}

/* While the engine is stopped a double click on an external send, a
 * return or a port insert tells why and opens nothing; on a frozen track
 * nothing is editable and a double click on any row opens nothing. */
TEST_F (ProcessorBoxNewTest, NoEditorOpensWhileTheEngineIsStoppedOrTheTrackIsFrozen)
{
	shared_ptr<SORREL::Send> ext = SORREL::Send::create_external (*s, track (), "ext");
	ext->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (ext, SORREL::PostFader));
	shared_ptr<SORREL::Return> ret (new SORREL::Return (*s, "back", 2));
	ret->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (ret, SORREL::PostFader));
	shared_ptr<SORREL::PortInsert> pi (new SORREL::PortInsert (*s, "rack", 2));
	pi->ensure_io (2);
	ASSERT_EQ (0, track ()->add_processor (pi, SORREL::PostFader));
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 3; }));
	shared_ptr<SORREL::Processor> const kinds[] = { ext, ret, pi };

	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ASSERT_EQ (0, e->stop ());
	ASSERT_TRUE (run_until ([&] { return !e->running (); }));
	for (shared_ptr<SORREL::Processor> const& p : kinds) {
		SCOPED_TRACE (p->name ());
		EXPECT_TRUE (box ().processor_can_be_edited (p));
		Answers notice { { { true, Gtk::RESPONSE_CANCEL } } };
		notice.start ();
		ASSERT_NO_FATAL_FAILURE (double_click (p));
		EXPECT_TRUE (run_until ([&] { return notice.done == 1; })) << "the engine notice";
		ASSERT_EQ (1u, notice.texts.size ());
		EXPECT_NE (std::string::npos, notice.texts[0].find ("not possible"));
		EXPECT_EQ (0u, io_editors ());
		EXPECT_FALSE (box ().get_processor_ui (p));
	}
	ASSERT_EQ (0, e->start ());
	ASSERT_TRUE (run_until ([&] { return e->running (); }));
	run_pending ();

	/* a track that keeps its channel count can be frozen */
	shared_ptr<SORREL::Track> t (s->routes ().new_audio_track (2, 2, nullptr, 1, "Stereo").front ());
	ASSERT_TRUE (t && t->can_be_frozen ());
	ASSERT_TRUE (run_until ([&] { return strip ("Stereo") != nullptr; }));
	ProcessorBox& fb = strip ("Stereo")->processors_box ();
	shared_ptr<SORREL::PortInsert> rack (new SORREL::PortInsert (*s, "rack 2", 2));
	rack->ensure_io (2);
	ASSERT_EQ (0, t->add_processor (rack, SORREL::PostFader));
	ASSERT_TRUE (run_until ([&] { return fb.find_window_proxy (rack) != nullptr; }));
	EXPECT_TRUE (fb.processor_can_be_edited (rack));
	std::atomic<int> frozen { 1 };
	std::thread worker ([&] () {
		SORREL::InterThreadInfo info;
		frozen.store (t->freeze (info) == 0 ? 2 : 3);
	});
	bool const done = run_until ([&] { return frozen.load () != 1; });
	worker.join ();
	ASSERT_TRUE (done);
	ASSERT_EQ (2, frozen.load ());
	ASSERT_EQ (SORREL::Track::Frozen, t->freeze_state ());
	run_pending ();
	/* a double click asks processor_can_be_edited first; the action does not */
	EXPECT_FALSE (fb.processor_can_be_edited (rack));
	fb.edit_processor (rack);
	run_pending ();
	EXPECT_EQ (0u, io_editors ());
	EXPECT_FALSE (fb.get_processor_ui (rack));
	t->unfreeze ();
	run_pending ();
	s->routes ().remove_route (t);
	run_pending ();
}

namespace {

std::shared_ptr<SORREL::PluginInfo>
lv2_named (std::string const& name)
{
	for (auto const& pi : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
		if (pi->name == name) {
			return pi;
		}
	}
	return std::shared_ptr<SORREL::PluginInfo> ();
}

} // namespace

/* The reverb in the track's box, its editor not opened on the way. */
void
ProcessorBoxNewTest::add_reverb_quietly ()
{
	SORREL::PluginManager::instance ().refresh ();
	run_pending ();
	std::shared_ptr<SORREL::PluginInfo> reverb = lv2_named ("VK Ambia Plus Stereo");
	ASSERT_TRUE (reverb);
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (false);
	ASSERT_FALSE (box ().use_plugins ({ reverb }));
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (true);
}

/* Plug-ins chosen in the manager go in below each other from the chosen
 * slot; one the route refuses stops the rest with the dialog about its
 * inputs, and the manager is told to stay open. */
TEST_F (ProcessorBoxNewTest, ChosenPluginsGoInBelowEachOtherUntilOneIsRefused)
{
	SORREL::PluginManager::instance ().refresh ();
	run_pending ();
	std::shared_ptr<SORREL::PluginInfo> reverb = lv2_named ("VK Ambia Plus Stereo");
	ASSERT_TRUE (reverb);
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (false);
	EXPECT_FALSE (box ().use_plugins ({}));

	box ().set_insert_position (0);
	EXPECT_FALSE (box ().use_plugins ({ reverb, reverb }));
	EXPECT_EQ (2, box ().insert_position ());
	ASSERT_EQ (2u, user_processors (track ()).size ());

	std::string name;
	Answers refused { { { false, Gtk::RESPONSE_ACCEPT, [&] (GtkWidget* d) { name = gtk_widget_get_name (d); } } } };
	refused.start ();
	SORREL::Session::_disable_all_loaded_plugins = true;
	bool const kept_open = box ().use_plugins ({ reverb, reverb });
	SORREL::Session::_disable_all_loaded_plugins = false;
	EXPECT_TRUE (kept_open);
	ASSERT_EQ (1u, refused.done);
	EXPECT_EQ ("PluginIODialog", name);
	std::string const& t = refused.texts[0];
	EXPECT_NE (std::string::npos, t.find ("You attempted to add the plugin \"VK Ambia Plus Stereo\" in slot 2.\n"))
		<< t;
	EXPECT_NE (std::string::npos,
		   t.find (string_compose (reverb->n_audio_inputs == 1 ? "\t%1 audio input\n" : "\t%1 audio inputs\n",
					   reverb->n_audio_inputs)))
		<< t;
	EXPECT_NE (std::string::npos, t.find ("\nbut at the insertion point, there are:\n")) << t;
	EXPECT_EQ (std::string::npos, t.find ("MIDI")) << t;
	EXPECT_NE (std::string::npos, t.find ("MartenZeta is unable to insert this plugin here.")) << t;
	/* the second was never tried */
	EXPECT_EQ (2, box ().insert_position ());
	EXPECT_EQ (2u, user_processors (track ()).size ());

	/* the MIDI lines give the description's own MIDI input count */
	auto with_midi = std::make_shared<SORREL::PluginInfo> (*reverb);
	with_midi->n_midi_inputs = 2;
	Answers midi_refused { { { false, Gtk::RESPONSE_ACCEPT } } };
	midi_refused.start ();
	SORREL::Session::_disable_all_loaded_plugins = true;
	EXPECT_TRUE (box ().use_plugins ({ with_midi }));
	SORREL::Session::_disable_all_loaded_plugins = false;
	ASSERT_EQ (1u, midi_refused.done);
	std::string const& m = midi_refused.texts[0];
	EXPECT_NE (std::string::npos, m.find ("\t2 MIDI inputs\n")) << m;
	EXPECT_NE (std::string::npos, m.find ("\t0 MIDI channels\n")) << m;
	box ().set_insert_position (-1);
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (true);
}

/* One plug-in chosen opens its editor when the preference asks for it;
 * with the engine stopped nothing opens and the manager stays open. */
TEST_F (ProcessorBoxNewTest, OnePluginChosenOpensItsEditorWhileTheEngineRuns)
{
	SORREL::PluginManager::instance ().refresh ();
	run_pending ();
	std::shared_ptr<SORREL::PluginInfo> reverb = lv2_named ("VK Ambia Plus Stereo");
	ASSERT_TRUE (reverb);
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (true);
	EXPECT_FALSE (box ().use_plugins ({ reverb }));
	ASSERT_EQ (1u, user_processors (track ()).size ());
	shared_ptr<SORREL::Processor> first = user_processors (track ()).front ();
	EXPECT_TRUE (run_until ([&] { return box ().get_processor_ui (first) != nullptr; }));

	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ASSERT_EQ (0, e->stop ());
	ASSERT_TRUE (run_until ([&] { return !e->running (); }));
	Answers notice { { { true, Gtk::RESPONSE_CANCEL } } };
	notice.start ();
	EXPECT_TRUE (box ().use_plugins ({ reverb }));
	EXPECT_TRUE (run_until ([&] { return notice.done == 1; })) << "the engine notice";
	ASSERT_EQ (2u, user_processors (track ()).size ());
	EXPECT_FALSE (box ().get_processor_ui (user_processors (track ()).back ()));
	ASSERT_EQ (0, e->start ());
	ASSERT_TRUE (run_until ([&] { return e->running (); }));
	run_pending ();
	if (Gtk::Window* w = box ().get_processor_ui (first)) {
		w->hide ();
	}
}

/* The engine's requests reach a processor's editor window: show builds it,
 * hide hides it, toggle brings it back. */
TEST_F (ProcessorBoxNewTest, TheEngineCanShowHideAndToggleAnEditor)
{
	ASSERT_NO_FATAL_FAILURE (add_reverb_quietly ());
	ASSERT_EQ (1u, user_processors (track ()).size ());
	shared_ptr<SORREL::Processor> p = user_processors (track ()).front ();
	ASSERT_TRUE (run_until ([&] { return box ().find_window_proxy (p) != nullptr; }));
	EXPECT_FALSE (box ().get_processor_ui (p));

	p->ShowUI (); /* EMIT SIGNAL */
	ASSERT_TRUE (run_until ([&] {
		Gtk::Window* w = box ().get_processor_ui (p);
		return w && w->get_mapped ();
	}));
	p->HideUI (); /* EMIT SIGNAL */
	ASSERT_TRUE (run_until ([&] { return !box ().get_processor_ui (p)->get_visible (); }));
	p->ToggleUI (); /* EMIT SIGNAL */
	ASSERT_TRUE (run_until ([&] { return box ().get_processor_ui (p)->get_mapped (); }));
	box ().get_processor_ui (p)->hide ();

	/* a generic editor of its own, held by no proxy */
	std::unique_ptr<Gtk::Window> g (box ().get_generic_editor_window (p));
	ASSERT_TRUE (g);
	EXPECT_NE (g.get (), box ().get_processor_ui (p));
	EXPECT_EQ (ProcessorBox::generate_processor_title (boost::dynamic_pointer_cast<SORREL::PluginInsert> (p),
							   track ()),
		   g->get_title ());
	EXPECT_FALSE (box ().get_generic_editor_window (bus ()->peak_meter ()));
}

/* Dragging a plug-in's row to the favourites asks for a preset to keep:
 * cancelled sends nothing, "New Favorite Only" a favourite without one,
 * Add with a name the preset it saved. */
TEST_F (ProcessorBoxNewTest, DraggingARowToTheFavouritesOffersANewPreset)
{
	ASSERT_NO_FATAL_FAILURE (add_reverb_quietly ());
	std::shared_ptr<SORREL::PluginInfo> const reverb = lv2_named ("VK Ambia Plus Stereo");
	ASSERT_TRUE (run_until ([&] { return box ().entries ().size () == 1; }));
	ProcessorEntry* e = box ().entries ().front ();
	std::string const label = "Warm room " + std::to_string (getpid ());

	struct Case {
		int response;
		std::string name;
		int bytes;
		bool valid;
	};
	for (Case const& c : { Case { Gtk::RESPONSE_CANCEL, "", 0, false }, Case { Gtk::RESPONSE_NO, "", 16, false },
			       Case { Gtk::RESPONSE_ACCEPT, label, 16, true } }) {
		SCOPED_TRACE (c.response);
		std::string title;
		Answers ask { { { false, c.response, [&] (GtkWidget* d) {
					 title = gtk_window_get_title (GTK_WINDOW (d));
					 if (!c.name.empty ()) {
						 dynamic_cast<NewPluginPresetDialog*> (Glib::wrap (GTK_WINDOW (d)))
							 ->name_entry ()
							 .set_text (c.name);
					 }
				 } } } };
		ask.start ();
		GtkSelectionData raw = {};
		raw.target = gdk_atom_intern ("PluginPresetPtr", FALSE);
		Gtk::SelectionData data (&raw, true);
		EXPECT_TRUE (e->drag_data_get (Glib::RefPtr<Gdk::DragContext> (), data));
		EXPECT_EQ (1u, ask.done);
		EXPECT_EQ ("New Favorite Preset for \"VK Ambia Plus Stereo\"", title);
		ASSERT_EQ (c.bytes, data.get_length ());
		if (c.bytes) {
			std::shared_ptr<SORREL::PluginPreset> const* sent =
				reinterpret_cast<std::shared_ptr<SORREL::PluginPreset> const*> (data.get_data ());
			EXPECT_EQ (reverb, (*sent)->_pip);
			EXPECT_EQ (c.valid, (*sent)->_preset.valid);
			if (c.valid) {
				EXPECT_EQ (label, (*sent)->_preset.label);
			}
		}
	}
	shared_ptr<SORREL::PluginInsert> pi =
		boost::dynamic_pointer_cast<SORREL::PluginInsert> (user_processors (track ()).front ());
	pi->plugin ()->remove_preset (label);
}
