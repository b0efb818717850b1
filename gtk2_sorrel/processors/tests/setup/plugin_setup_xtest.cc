/* The plug-in setup dialog as the engine's request runs it: real clicks
 * replace a route's instrument and copy its pins, or pick an output
 * count, and the insert the route then holds plays what was chosen. */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/sorrel.h"

#include "app/gtk_sorrel_enums.h"
#include "config/ui_configuration.h"
#include "processors/plugin_setup_dialog.h"
#include "tests/dialog_answers.h"
#include "tests/dummy_session.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"

using namespace SORREL;

namespace {

/* an instrument whose output k writes base + k + 1 */
class Voices : public Plugin
{
public:
	Voices (uint32_t outs, float base)
		: _base (base)
		, _bufs (outs, nullptr)
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (outs, out);
		_controls.assign (outs, 0.f);
	}
	std::string name () const override { return "Voices"; }
	std::string label () const override { return "voices"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 7; }
	bool has_midi_input () const override { return true; }
	/* any count */
	std::set<uint32_t> possible_output () const override { return { 0 }; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t port, Sample* buf) noexcept override { _bufs[port] = buf; }
	void run (pframes_t n) noexcept override
	{
		for (size_t k = 0; k < _bufs.size (); ++k) {
			for (pframes_t i = 0; i < n && _bufs[k]; ++i) {
				_bufs[k][i] = _base + (float) k + 1.f;
			}
		}
	}

private:
	float _base;
	std::vector<Sample*> _bufs;
};

} // namespace

class PluginSetupDialogTest : public DummySessionTest<UITest>
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		ASSERT_NO_FATAL_FAILURE (start_session ("setup", played_session ()));
		UIConfiguration::instance ().load_state ();
		setup_gtk_sorrel_enums ();
	}

	static void TearDownTestSuite () { end_session (); }

	void SetUp () override
	{
		/* what the editor answers the request with, and what it gave */
		Route::PluginSetup.connect_same_thread (request, [this] (boost::shared_ptr<Route> r,
									 boost::shared_ptr<PluginInsert> pi,
									 Route::PluginSetupOptions o) {
			options = o;
			answer = PluginSetupDialog::run_request (r, pi, o);
			return answer;
		});
	}

	void TearDown () override
	{
		request.drop_connections ();
		run_pending ();
	}

	/* a bus of that many channels, its ports added past the two a new one has */
	boost::shared_ptr<Route> route (uint32_t channels, std::string const& name)
	{
		RouteList rl = session->routes ().new_audio_route (channels, channels, nullptr, 1, name);
		boost::shared_ptr<Route> r = rl.empty () ? boost::shared_ptr<Route> () : rl.front ();
		while (r && r->n_channels () < channels) {
			if (r->input ()->add_port (std::string (), nullptr, DataType::AUDIO)) {
				return boost::shared_ptr<Route> ();
			}
		}
		return r;
	}

	boost::shared_ptr<PluginInsert> voices (std::string const& name, uint32_t outs, float base, uint32_t channels)
	{
		return boost::shared_ptr<PluginInsert> (new PluginInsert (
			*session, name, [=] () { return boost::shared_ptr<Plugin> (new Voices (outs, base)); },
			channels));
	}

	/* adds pi through the request, doing `act` in the dialog once it shows */
	void add_through_dialog (boost::shared_ptr<Route> const& r, boost::shared_ptr<PluginInsert> const& pi,
				 std::function<void (PluginSetupDialog&)> act)
	{
		bool done = false;
		Glib::signal_timeout ().connect (
			[&] () {
				PluginSetupDialog* d = PluginSetupDialog::running ();
				if (!d || !d->get_window () || !d->get_window ()->is_viewable ()) {
					return true;
				}
				settle ();
				act (*d);
				done = true;
				return false;
			},
			50);
		ASSERT_EQ (r->add_processor_by_index (pi, 0, nullptr, true), 0);
		EXPECT_TRUE (done) << "the dialog did not show";
	}

	/* a real click on the dialog's button with that label */
	static void press (PluginSetupDialog& d, std::string const& label)
	{
		GtkWidget* b = find_button (GTK_WIDGET (d.gobj ()), label);
		ASSERT_TRUE (b) << label;
		EXPECT_TRUE (click (*Glib::wrap (b)));
	}

	static std::vector<std::string> menu_labels (PluginSetupDialog& d)
	{
		std::vector<std::string> v;
		for (Gtk::Widget* w : d.output_presets_dropdown ().menu ().get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
			v.push_back (l ? std::string (l->get_text ()) : std::string ());
		}
		return v;
	}

	/* picks a count from the dropdown's menu with the pointer */
	static void choose (PluginSetupDialog& d, std::string const& label)
	{
		ASSERT_TRUE (click (d.output_presets_dropdown ()));
		ASSERT_TRUE (until ([&] { return d.output_presets_dropdown ().menu ().is_visible (); }));
		for (Gtk::Widget* w : d.output_presets_dropdown ().menu ().get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				EXPECT_TRUE (click (*mi));
				return;
			}
		}
		ADD_FAILURE () << "no item " << label;
	}

	/* one block through the insert with every channel at 1 */
	static std::vector<float> played (PluginInsert& pi, uint32_t channels)
	{
		std::vector<std::vector<Sample>> data (channels, std::vector<Sample> (64, 1.f));
		std::vector<Sample*> ptrs;
		for (auto& d : data) {
			ptrs.push_back (d.data ());
		}
		BufferSet bs;
		bs.set (ptrs.data (), channels, 64);
		pi.run (bs, 0, 64);
		std::vector<float> v;
		for (auto const& d : data) {
			v.push_back (d[63]);
		}
		return v;
	}

	Kiln::ScopedConnectionList request;
	int options = -1;
	int answer = -100;
};

TEST_F (PluginSetupDialogTest, ReplaceTakesTheInstrumentsPlaceAndItsPins)
{
	boost::shared_ptr<Route> r = route (2, "Keys");
	ASSERT_TRUE (r);
	boost::shared_ptr<PluginInsert> old = voices ("Old", 2, 10.f, 2);
	ASSERT_EQ (r->add_processor (old, 0), 0);
	ChanMapping crossed;
	crossed.set (DataType::AUDIO, 0, 1);
	crossed.set (DataType::AUDIO, 1, 0);
	old->set_output_map (0, crossed);

	boost::shared_ptr<PluginInsert> pi = voices ("New", 2, 20.f, 2);
	add_through_dialog (r, pi, [&] (PluginSetupDialog& d) {
		/* the old instrument's count is offered and chosen, its pins copied */
		EXPECT_EQ (menu_labels (d), std::vector<std::string> ({ "Automatic", "Mono", "Stereo", "8 Channels",
									"16 Channels", "24 Channels", "32 Channels" }));
		EXPECT_EQ (d.output_presets_dropdown ().get_text (), "Stereo");
		EXPECT_TRUE (d.copy_map_button ().is_sensitive ());
		EXPECT_TRUE (d.copy_map_button ().get_active ());
		EXPECT_FALSE (d.fan_out_button ().is_sensitive ());
		/* off and on again: copied as before */
		EXPECT_TRUE (click (d.copy_map_button ()));
		EXPECT_FALSE (d.copy_map_button ().get_active ());
		EXPECT_TRUE (click (d.copy_map_button ()));
		EXPECT_TRUE (d.copy_map_button ().get_active ());
		press (d, "Replace");
	});
	EXPECT_EQ (options, Route::CanReplace | Route::MultiOut);
	EXPECT_EQ (answer, 2);
	EXPECT_EQ (r->the_instrument (), pi);
	ProcessorList const pl = r->processors ();
	EXPECT_EQ (std::find (pl.begin (), pl.end (), old), pl.end ()) << "the old instrument stayed";
	EXPECT_EQ (played (*pi, 2), std::vector<float> ({ 22, 21 }));
}

TEST_F (PluginSetupDialogTest, TheCountChosenIsWhatTheNewInsertPlays)
{
	struct Case {
		const char* choice;
		const char* response;
		int answer;
		bool added;
		std::vector<float> want;
	};
	const Case cases[] = {
		/* the two outputs only, the rest silent */
		{ "Stereo", "gtk-add", 0, true, { 21, 22, 0, 0 } },
		/* all channels; more than two fan out */
		{ "Automatic", "gtk-add", 0, true, { 21, 22, 1, 1 } },
		{ "8 Channels", "gtk-cancel", 5, false, {} },
	};
	int n = 0;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.choice);
		boost::shared_ptr<Route> r = route (4, "Bus" + std::to_string (n++));
		ASSERT_TRUE (r);
		boost::shared_ptr<PluginInsert> pi = voices ("Wide", 2, 20.f, 4);
		add_through_dialog (r, pi, [&] (PluginSetupDialog& d) {
			/* nothing to replace: no pins to copy */
			EXPECT_EQ (find_button (GTK_WIDGET (d.gobj ()), "Replace"), nullptr);
			EXPECT_EQ (d.output_presets_dropdown ().get_text (), "Automatic");
			EXPECT_TRUE (d.fan_out_button ().get_active ());
			EXPECT_FALSE (d.fan_out_button ().is_sensitive ());
			choose (d, c.choice);
			EXPECT_EQ (d.output_presets_dropdown ().get_text (), c.choice);
			press (d, c.response);
		});
		EXPECT_EQ (options, Route::MultiOut);
		EXPECT_EQ (answer, c.answer);
		ProcessorList const pl = r->processors ();
		EXPECT_EQ (std::find (pl.begin (), pl.end (), pi) != pl.end (), c.added);
		if (c.added) {
			EXPECT_EQ (played (*pi, 4), c.want);
		}
	}
}

/* An instrument of six outputs: its count is offered among the usual ones
 * and chosen, and more than two fan out, so Replace answers replace and
 * fan out. Closed by the window manager it is no answer at all, though
 * "Fan out" is on and means something. */
TEST_F (PluginSetupDialogTest, ASixOutputInstrumentKeepsItsCountAndFansOut)
{
	struct Case {
		const char* how;
		int answer;
		bool replaced;
	};
	const Case cases[] = {
		{ "Replace", 2 + 4, true },
		{ "window manager", GTK_RESPONSE_DELETE_EVENT, false },
	};
	int n = 0;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.how);
		boost::shared_ptr<Route> r = route (6, "Six" + std::to_string (n++));
		ASSERT_TRUE (r);
		boost::shared_ptr<PluginInsert> old = voices ("Old", 6, 10.f, 6);
		ASSERT_EQ (r->add_processor (old, 0), 0);
		boost::shared_ptr<PluginInsert> pi = voices ("New", 6, 20.f, 6);
		add_through_dialog (r, pi, [&] (PluginSetupDialog& d) {
			EXPECT_EQ (menu_labels (d), std::vector<std::string> (
							    { "Automatic", "Mono", "Stereo", "6 Channels", "8 Channels",
							      "16 Channels", "24 Channels", "32 Channels" }));
			EXPECT_EQ (d.output_presets_dropdown ().get_text (), "6 Channels");
			EXPECT_TRUE (d.copy_map_button ().is_sensitive () && d.copy_map_button ().get_active ());
			EXPECT_TRUE (d.fan_out_button ().is_sensitive () && d.fan_out_button ().get_active ());
			if (c.replaced) {
				press (d, c.how);
			} else {
				/* what the window manager's close button sends */
				GdkEvent* ev = gdk_event_new (GDK_DELETE);
				ev->any.window = GDK_WINDOW (g_object_ref (d.get_window ()->gobj ()));
				gtk_main_do_event (ev);
				gdk_event_free (ev);
			}
		});
		EXPECT_EQ (options, Route::CanReplace | Route::MultiOut);
		EXPECT_EQ (answer, c.answer);
		EXPECT_EQ (r->the_instrument (), c.replaced ? pi : old);
	}
}
