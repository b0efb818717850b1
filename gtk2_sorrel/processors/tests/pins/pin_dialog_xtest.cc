/* The pin configuration window over a plug-in insert of two instances on
 * a stereo route: real pointer drags in its diagram make the connections
 * the insert then plays, a right-button press takes one away, and the
 * instance buttons change the count the diagram shows. The latency
 * override window over the same insert; the DSP load window over the
 * session's inserts; the project's phaser with its own editor embedded
 * through suil, a click in it reaching the engine's control. */
#include <cstdlib>

#include <gtkmm/frame.h>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

#include "app/gtk_sorrel_enums.h"
#include "config/ui_configuration.h"
#include "processors/latency_gui.h"
#include "processors/lv2_plugin_ui.h"
#include "processors/plugin_dspload_window.h"
#include "processors/plugin_pin_dialog.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"

using namespace SORREL;

namespace {

/* one channel in, ten times it out: a value tells which channel fed it */
class Tenfold : public Plugin
{
public:
	Tenfold ()
	{
		PortInfo in, out;
		in.name = "in";
		out.name = "out";
		in.is_audio = out.is_audio = in.is_input = true;
		out.is_input = false;
		_ports = { in, out };
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "Tenfold"; }
	std::string label () const override { return "tenfold"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t port, Sample* buf) noexcept override { _bufs[port] = buf; }
	void run (pframes_t n) noexcept override
	{
		for (pframes_t i = 0; i < n; ++i) {
			_bufs[1][i] = 10.f * _bufs[0][i];
		}
	}

private:
	Sample* _bufs[2] = { nullptr, nullptr };
};

} // namespace

class PinDialogTest : public UITest
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		char const* base = getenv ("MZ_TEST_TMP");
		std::string const parent = base ? base : Glib::get_tmp_dir ();
		g_mkdir_with_parents (parent.c_str (), 0755);
		std::string tmpl = Glib::build_filename (parent, "pinsXXXXXX");
		root = g_mkdtemp (&tmpl[0]);
		setenv ("XDG_CONFIG_HOME", (root + "/cfg").c_str (), 1);
		if (char const* res = getenv ("MZ_RESOURCES")) {
			setenv ("SORREL_DATA_PATH", res, 1);
			setenv ("SORREL_CONFIG_PATH", res, 1);
		}
		UIConfiguration::instance ().load_state ();
		setup_gtk_sorrel_enums ();
		ASSERT_TRUE (SORREL::init (false, true, "", false));
		AudioEngine* e = AudioEngine::create ();
		ASSERT_TRUE (e->set_backend ("None (Dummy)", "test", ""));
		e->set_sample_rate (48000);
		e->set_buffer_size (256);
		ASSERT_EQ (0, e->start ());
		BusProfile bp;
		bp.master_out_channels = 2;
		session = new Session (*e, root + "/S", "S", &bp);
		e->set_session (session);
	}

	static void TearDownTestSuite ()
	{
		delete session;
		session = 0;
		AudioEngine::instance ()->stop ();
	}

	void SetUp () override
	{
		insert.reset (new PluginInsert (
			*session, "Tenfold", [] () { return boost::shared_ptr<Plugin> (new Tenfold); }, 2));
		ASSERT_EQ (2u, insert->get_count ());
		dialog.reset (new PluginPinDialog (insert));
		dialog->move (20, 20);
		dialog->resize (500, 360);
		dialog->show_all ();
		ASSERT_TRUE (until ([&] {
			return dialog->get_window () && dialog->get_window ()->is_viewable () &&
			       widget ().diagram ().get_allocation ().get_width () > 100;
		}));
		settle ();
	}

	void TearDown () override
	{
		dialog.reset ();
		insert.reset ();
		run_pending ();
	}

	PluginPinWidget& widget () { return dialog->widget (); }

	/* the screen point of an element of the diagram */
	bool point (PluginPinWidget::ElementKind k, uint32_t instance, uint32_t index, int& x, int& y)
	{
		int ox, oy;
		if (!screen_origin (widget ().diagram (), ox, oy) ||
		    !widget ().element_position (k, instance, index, x, y)) {
			return false;
		}
		x += ox;
		y += oy;
		return true;
	}

	bool drag_elements (PluginPinWidget::ElementKind ka, uint32_t ia, uint32_t a, PluginPinWidget::ElementKind kb,
			    uint32_t ib, uint32_t b)
	{
		int x0, y0, x1, y1;
		return point (ka, ia, a, x0, y0) && point (kb, ib, b, x1, y1) && drag_between (x0, y0, x1, y1);
	}

	/* one block through the insert with channel c carrying c + 1 */
	std::vector<float> played ()
	{
		std::vector<std::vector<Sample>> data (2, std::vector<Sample> (64));
		std::vector<Sample*> ptrs;
		for (uint32_t c = 0; c < 2; ++c) {
			std::fill (data[c].begin (), data[c].end (), (float) (c + 1));
			ptrs.push_back (data[c].data ());
		}
		BufferSet bs;
		bs.set (ptrs.data (), 2, 64);
		insert->run (bs, 0, 64);
		return { data[0][0], data[1][0] };
	}

	static std::string root;
	static Session* session;
	boost::shared_ptr<PluginInsert> insert;
	std::unique_ptr<PluginPinDialog> dialog;
};

std::string PinDialogTest::root;
Session* PinDialogTest::session = 0;

typedef PluginPinWidget W;

TEST_F (PinDialogTest, DragsInTheDiagramMakeTheConnectionsTheInsertPlays)
{
	ASSERT_EQ ((std::vector<float> { 10, 20 }), played ());
	struct Step {
		const char* what;
		W::ElementKind ka;
		uint32_t ia, a;
		W::ElementKind kb;
		uint32_t ib, b;
		std::vector<float> want;
	} const steps[] = {
		/* both instances hear the second channel */
		{ "an input to a pin", W::InsertInput, 0, 1, W::PinInput, 0, 0, { 20, 20 } },
		/* from the insert's end: the first instance now writes both */
		{ "an output back to a pin", W::InsertOutput, 0, 1, W::PinOutput, 0, 0, { 0, 40 } },
		/* the first channel past the plug-ins onto the first output */
		{ "a thru connection", W::InsertInput, 0, 0, W::InsertOutput, 0, 0, { 1, 40 } },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (widget ().diagram ());
		ASSERT_TRUE (drag_elements (s.ka, s.ia, s.a, s.kb, s.ib, s.b));
		EXPECT_TRUE (until ([&] { return insert->custom_mapping (); }));
		EXPECT_EQ (s.want, played ());
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (widget ().diagram ());
		EXPECT_GT (
			differing_pixels (before, after, PixelBox { 0, 0, after->get_width (), after->get_height () }),
			20);
	}

	/* a right-button press on the second output takes what feeds it away */
	int x, y;
	ASSERT_TRUE (point (W::InsertOutput, 0, 1, x, y));
	ASSERT_TRUE (click_at (x, y, 3));
	EXPECT_TRUE (until ([&] { return played () == std::vector<float> ({ 1, 0 }); }));
}

TEST_F (PinDialogTest, TheInstanceButtonsChangeTheCountTheDiagramShows)
{
	int x, y;
	EXPECT_FALSE (widget ().element_position (W::PinInput, 2, 0, x, y));
	ASSERT_TRUE (click (widget ().add_instance_button ()));
	ASSERT_TRUE (until ([&] { return widget ().element_position (W::PinInput, 2, 0, x, y); }));
	EXPECT_EQ (3u, insert->get_count ());
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ());
	ASSERT_TRUE (click (widget ().remove_instance_button ()));
	ASSERT_TRUE (click (widget ().remove_instance_button ()));
	ASSERT_TRUE (until (
		[&] { return insert->get_count () == 1 && !widget ().remove_instance_button ().is_sensitive (); }));
	/* one instance on the first channel; the second passes */
	EXPECT_EQ ((std::vector<float> { 10, 2 }), played ());
}

TEST_F (PinDialogTest, TheLatencyWindowStatesTheInsertsLatency)
{
	dialog->hide ();
	LatencyWindow w (insert, 48000, 256);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	settle ();
	LatencyGUI& g = w.gui ();
	EXPECT_FALSE (insert->user_latency_in_force ());
	struct Step {
		int unit; // sample, msec, period
		int direction;
		samplecnt_t want;
	} const steps[] = { { 0, 1, 1 }, { 1, 1, 49 }, { 2, 1, 305 }, { 1, -1, 257 }, { 0, -1, 256 } };
	for (Step const& s : steps) {
		SCOPED_TRACE (s.want);
		g.units ().set_active (s.unit);
		ASSERT_TRUE (click (s.direction > 0 ? g.plus_button () : g.minus_button ()));
		ASSERT_TRUE (until ([&] { return insert->user_latency () == s.want; })) << insert->user_latency ();
		EXPECT_TRUE (insert->user_latency_in_force ());
		EXPECT_EQ (s.want, insert->signal_latency ());
	}
	EXPECT_NE (std::string::npos, g.time_label ().get_text ().find ("256"));
	ASSERT_TRUE (click (g.reset_button ()));
	ASSERT_TRUE (until ([&] { return !insert->user_latency_in_force (); }));
	EXPECT_EQ (0, insert->signal_latency ());
	EXPECT_EQ (0.0, g.adjustment ().get_value ());
	/* never below nothing */
	ASSERT_TRUE (click (g.minus_button ()));
	settle ();
	EXPECT_EQ (0, insert->user_latency ());
}

TEST_F (PinDialogTest, TheDSPLoadWindowListsTheSessionsInsertsAndFollowsThem)
{
	dialog->hide ();
	boost::shared_ptr<Route> t = session->new_audio_track (1, 2, nullptr, 1, "Load").front ();
	auto frames = [] (PluginDSPLoadWindow& w) {
		std::vector<std::string> f;
		for (Gtk::Widget* c : w.plugin_box ().get_children ()) {
			if (Gtk::Frame* fr = dynamic_cast<Gtk::Frame*> (c)) {
				f.push_back (fr->get_label ());
			}
		}
		return f;
	};
	auto has_buttons = [] (PluginDSPLoadWindow& w) {
		return w.reset_button ().get_parent () &&
		       w.reset_button ().get_parent ()->get_parent () == &w.plugin_box ();
	};
	PluginDSPLoadWindow w;
	w.set_session (session);
	EXPECT_TRUE (w.plugin_box ().get_children ().empty ()) << "nothing while hidden";
	w.show ();
	/* the strips' own processors are not listed */
	ASSERT_TRUE (until ([&] { return w.plugin_box ().get_children ().size () == 1; }));
	EXPECT_TRUE (frames (w).empty ());
	ASSERT_EQ (0, t->add_processor (insert));
	ASSERT_TRUE (until ([&] { return frames (w).size () == 1; }));
	EXPECT_EQ (t->name () + " - Tenfold", frames (w).front ());
	EXPECT_FALSE (has_buttons (w));
	boost::shared_ptr<PluginInsert> second (new PluginInsert (
		*session, "Second", [] () { return boost::shared_ptr<Plugin> (new Tenfold); }, 2));
	ASSERT_EQ (0, t->add_processor (second));
	ASSERT_TRUE (until ([&] { return frames (w).size () == 2 && has_buttons (w); }));
	w.hide ();
	EXPECT_TRUE (w.plugin_box ().get_children ().empty ());
	EXPECT_EQ (0, t->remove_processor (insert));
	EXPECT_EQ (0, t->remove_processor (second));
	session->remove_route (t);
	run_pending ();
}

TEST_F (PinDialogTest, ThePhasersOwnEditorIsEmbeddedAndSetsItsControls)
{
	dialog->hide ();
	boost::shared_ptr<PluginInsert> phaser (new PluginInsert (
		*session, "Phaser",
		[] () {
			return boost::shared_ptr<Plugin> (
				new LV2Plugin ("http://martenzeta.invalid/vk/lv2/mtPhaser/mono", 48000));
		},
		1));
	ASSERT_TRUE (LV2PluginUI::has_editor (*phaser));
	EXPECT_FALSE (LV2PluginUI::has_editor (*insert));
	Gtk::Window w;
	w.move (0, 0);
	w.resize (550, 400);
	LV2PluginUI ui (phaser);
	w.add (ui);
	ASSERT_TRUE (ui.start ());
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	/* the editor draws its own picture */
	ASSERT_TRUE (until ([&] {
		Glib::RefPtr<Gdk::Pixbuf> p = grab_pixels (w);
		return colours_in (p, PixelBox { 0, 0, p->get_width (), p->get_height () }) > 200;
	}));
	boost::shared_ptr<AutomationControl> wide = phaser->control (4);
	ASSERT_TRUE (wide);
	ASSERT_EQ (0.0, wide->get_value ());
	/* the "Wide" voicing toggle, at (-1.215, 0.57) in the editor's own
	 * coordinates */
	int ox, oy;
	ASSERT_TRUE (screen_origin (ui, ox, oy));
	ASSERT_TRUE (click_at (ox + 32, oy + 86));
	ASSERT_TRUE (until ([&] { return wide->get_value () == 1.0; })) << wide->get_value ();
	ui.stop ();
	EXPECT_FALSE (ui.running ());
	run_pending ();
}
