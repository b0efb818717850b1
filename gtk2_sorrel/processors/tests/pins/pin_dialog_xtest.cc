/* The pin configuration window over a plug-in insert of two instances on
 * a stereo route: real pointer drags in its diagram make the connections
 * the insert then plays, a right-button press takes one away, and the
 * instance buttons change the count the diagram shows. "Manual Config"
 * and the output presets reconfigure the insert; "Sidechain" keys the
 * strip's compressor from another track, which ducks it in a render; a
 * route chosen for a side-chain port feeds it through a send whose level
 * the port's "Send" slider sets, and "Routing Grid" opens the grid of
 * the side chain's input. The latency
 * override window over the same insert; the DSP load window over the
 * session's inserts; the project's phaser with its own editor embedded
 * through suil, a click in it reaching the engine's control. */
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <gtkmm/frame.h>
#include <vector>

#include <boost/make_shared.hpp>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>
#include <sndfile.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/latent.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/sorrel.h"

#include "app/gtk_sorrel_enums.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "processors/latency_gui.h"
#include "processors/lv2_plugin_ui.h"
#include "processors/plugin_dspload_window.h"
#include "processors/plugin_pin_dialog.h"
#include "routing/io_selector.h"
#include "tests/dummy_session.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/ui_fixture.h"
#include "tests/wav_file.h"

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

/* two channels in, two out, passed straight on */
class Twin : public Plugin
{
public:
	Twin ()
	{
		for (const char* n : { "in L", "in R", "out L", "out R" }) {
			PortInfo p;
			p.name = n;
			p.is_audio = true;
			p.is_input = n[0] == 'i';
			_ports.push_back (p);
		}
		_controls.assign (4, 0.f);
	}
	std::string name () const override { return "Twin"; }
	std::string label () const override { return "twin"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 0; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, Sample*) noexcept override {}
	void run (pframes_t) noexcept override {}
};

/* an instrument-like effect: MIDI in, a main and a key input, one out */
class Keyed : public Plugin
{
public:
	Keyed ()
	{
		PortInfo midi, in, key, out;
		midi.name = "events";
		midi.is_event = midi.is_input = true;
		in.name = "main";
		key.name = "key";
		key.sidechain = true;
		out.name = "result";
		in.is_audio = key.is_audio = out.is_audio = true;
		in.is_input = key.is_input = true;
		_ports = { midi, in, key, out };
		_controls.assign (4, 0.f);
	}
	std::string name () const override { return "Keyed"; }
	std::string label () const override { return "keyed"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 0; }
	bool has_midi_input () const override { return true; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, Sample*) noexcept override {}
	void run (pframes_t) noexcept override {}
};

/* a MIDI effect: MIDI in and out, no audio */
class MidiFx : public Plugin
{
public:
	MidiFx ()
	{
		PortInfo in, out;
		in.name = "notes in";
		in.is_event = in.is_input = true;
		out.name = "notes out";
		out.is_event = true;
		_ports = { in, out };
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "MidiFx"; }
	std::string label () const override { return "midifx"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 0; }
	bool has_midi_input () const override { return true; }
	bool has_midi_output () const override { return true; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, Sample*) noexcept override {}
	void run (pframes_t) noexcept override {}
};

/* the same, set up with any of these output counts */
class FlexibleTenfold : public Tenfold
{
public:
	explicit FlexibleTenfold (std::set<uint32_t> const& outs)
		: _outs (outs)
	{
	}
	std::set<uint32_t> possible_output () const override { return _outs; }

private:
	std::set<uint32_t> _outs;
};

/* keeps the first channel of what a render runs through it */
class RenderTap : public Processor
{
public:
	RenderTap (Session& s, size_t capacity)
		: Processor (s, "tap")
		, _got (capacity)
	{
	}
	void run (BufferSet& bufs, samplepos_t, pframes_t n) noexcept override
	{
		if (!_session.session ().renderer ().rendering ()) {
			return;
		}
		size_t k = _n.load (std::memory_order_acquire);
		for (pframes_t i = 0; i < n && k < _got.size (); ++i) {
			_got[k++] = bufs.channel (0)[i];
		}
		_n.store (k, std::memory_order_release);
	}
	std::vector<float> got () const
	{
		return std::vector<float> (_got.begin (), _got.begin () + _n.load (std::memory_order_acquire));
	}

private:
	std::vector<float> _got;
	std::atomic<size_t> _n { 0 };
};

double
rms_db (std::vector<float> const& v, size_t from, size_t to)
{
	double sum = 0;
	for (size_t i = from; i < to; ++i) {
		sum += (double) v[i] * v[i];
	}
	return 10 * std::log10 (sum / (double) (to - from) + 1e-30);
}

std::vector<std::string>
labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
		v.push_back (l ? std::string (l->get_text ()) : "-");
	}
	return v;
}

Gtk::MenuItem*
item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
		if (l && l->get_text () == label) {
			return i;
		}
	}
	return 0;
}

/* a click on a menu's item once the menu is up */
bool
choose (Gtk::Menu& m, std::string const& label)
{
	if (!until ([&] { return m.get_mapped (); })) {
		return false;
	}
	Gtk::MenuItem* i = item (m, label);
	return i && click (*i);
}

/* the side-chain table's source buttons (its first column), top down */
std::vector<SorrelWidgets::SorrelButton*>
column (Gtk::Table& t, guint left)
{
	std::vector<std::pair<guint, SorrelWidgets::SorrelButton*>> v;
	for (Gtk::Widget* c : t.get_children ()) {
		SorrelWidgets::SorrelButton* b = dynamic_cast<SorrelWidgets::SorrelButton*> (c);
		guint l = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), c->gobj (), "left-attach", &l, "top-attach", &top,
					 NULL);
		if (b && l == left) {
			v.push_back (std::make_pair (top, b));
		}
	}
	std::sort (v.begin (), v.end ());
	std::vector<SorrelWidgets::SorrelButton*> r;
	for (auto const& p : v) {
		r.push_back (p.second);
	}
	return r;
}

std::vector<std::string>
texts (std::vector<SorrelWidgets::SorrelButton*> const& v)
{
	std::vector<std::string> r;
	for (SorrelWidgets::SorrelButton* b : v) {
		r.push_back (b->get_text ());
	}
	return r;
}

/* Answers the first message box shown within the call: its type and
 * text (empty when none came up). */
struct MessageBox {
	Gtk::MessageType type = Gtk::MESSAGE_OTHER;
	std::string text;
};

MessageBox
answer_message (std::function<void ()> const& act)
{
	MessageBox got;
	sigc::connection poll = Glib::signal_timeout ().connect (
		[&got] () {
			GList* tops = gtk_window_list_toplevels ();
			for (GList* l = tops; l; l = l->next) {
				if (!GTK_IS_MESSAGE_DIALOG (l->data) || !gtk_widget_get_mapped (GTK_WIDGET (l->data))) {
					continue;
				}
				GtkMessageDialog* m = GTK_MESSAGE_DIALOG (l->data);
				gchar* text = nullptr;
				GtkMessageType type;
				g_object_get (m, "text", &text, "message-type", &type, NULL);
				got.text = text ? text : "";
				got.type = (Gtk::MessageType) type;
				g_free (text);
				gtk_dialog_response (GTK_DIALOG (m), GTK_RESPONSE_OK);
			}
			g_list_free (tops);
			return true;
		},
		50);
	act ();
	poll.disconnect ();
	return got;
}

} // namespace

class PinDialogTest : public DummySessionTest<UITest>
{
protected:
	static void SetUpTestSuite ()
	{
		UITest::SetUpTestSuite ();
		ASSERT_NO_FATAL_FAILURE (start_session ("pins", played_session ()));
		UIConfiguration::instance ().load_state ();
		setup_gtk_sorrel_enums ();
	}

	static void TearDownTestSuite () { end_session (); }

	void SetUp () override
	{
		insert.reset (new PluginInsert (
			*session, "Tenfold", [] () { return boost::shared_ptr<Plugin> (new Tenfold); }, 2));
		ASSERT_EQ (2u, insert->get_count ());
		show_dialog ();
	}

	/* the pin window of the insert, shown and drawn */
	void show_dialog ()
	{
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
		if (owner) {
			session->routes ().remove_route (owner);
			owner.reset ();
		}
		insert.reset ();
		run_pending ();
	}

	PluginPinWidget& widget () { return dialog->widget (); }

	/* the route the widget's requests go to, holding the insert; inactive,
	 * so that only the test runs the insert */
	void in_a_route ()
	{
		owner = session->routes ().new_audio_track (2, 2, nullptr, 1, "Owner").front ();
		owner->set_active (false);
		ASSERT_EQ (0, owner->add_processor (insert, 0));
		run_pending ();
	}

	/* the screen point of an element of the diagram */
	bool point (PluginPinWidget::CtrlType k, uint32_t instance, uint32_t index, int& x, int& y,
		    DataType t = DataType::AUDIO)
	{
		int ox, oy;
		if (!screen_origin (widget ().diagram (), ox, oy) ||
		    !widget ().element_position (k, instance, index, x, y, t)) {
			return false;
		}
		x += ox;
		y += oy;
		return true;
	}

	bool drag_elements (PluginPinWidget::CtrlType ka, uint32_t ia, uint32_t a, PluginPinWidget::CtrlType kb,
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

	boost::shared_ptr<PluginInsert> insert;
	boost::shared_ptr<Route> owner;
	std::unique_ptr<PluginPinDialog> dialog;
};

typedef PluginPinWidget W;

TEST_F (PinDialogTest, DragsInTheDiagramMakeTheConnectionsTheInsertPlays)
{
	ASSERT_EQ ((std::vector<float> { 10, 20 }), played ());
	struct Step {
		const char* what;
		W::CtrlType ka;
		uint32_t ia, a;
		W::CtrlType kb;
		uint32_t ib, b;
		std::vector<float> want;
	} const steps[] = {
		/* both instances hear the second channel */
		{ "an input to a pin", W::InsertInput, 0, 1, W::PluginInput, 0, 0, { 20, 20 } },
		/* an output has one source: the second instance's goes */
		{ "a pin to another output", W::PluginOutput, 0, 0, W::InsertOutput, 0, 1, { 0, 20 } },
		/* from the insert's end, an output nothing feeds */
		{ "an output back to a pin", W::InsertOutput, 0, 0, W::PluginOutput, 1, 0, { 20, 20 } },
		/* the first channel past the plug-ins onto the first output */
		{ "a thru connection", W::InsertInput, 0, 0, W::InsertOutput, 0, 0, { 1, 20 } },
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

/* A press on the loose end of a connection picks it up; two clicks in
 * turn connect two elements, or part them when they were connected; a
 * drag lights only what it may end on; a right click on an insert input
 * takes all its connections away. */
TEST_F (PinDialogTest, ConnectionsArePickedUpClickedInTurnAndDroppedOnlyOnPartners)
{
	ASSERT_EQ ((std::vector<float> { 10, 20 }), played ());
	auto click_on = [&] (W::CtrlType k, uint32_t instance, uint32_t index) {
		int x, y;
		return point (k, instance, index, x, y) && click_at (x, y);
	};
	auto input_of = [&] (uint32_t instance, uint32_t pin) {
		bool v;
		const uint32_t i = insert->input_map (instance).get (DataType::AUDIO, pin, &v);
		return v ? (int) i : -1;
	};

	/* a click on a connected pin puts its lifted end back unchanged ... */
	ASSERT_TRUE (click_on (W::PluginInput, 0, 0));
	EXPECT_EQ (0, input_of (0, 0));
	/* ... and leaves it selected: a click on its input parts them */
	ASSERT_TRUE (click_on (W::InsertInput, 0, 0));
	ASSERT_TRUE (until ([&] { return input_of (0, 0) < 0; }));
	EXPECT_EQ ((std::vector<float> { 0, 20 }), played ());

	/* click, click: the second input feeds the first instance */
	ASSERT_TRUE (click_on (W::InsertInput, 0, 1));
	ASSERT_TRUE (click_on (W::PluginInput, 0, 0));
	ASSERT_TRUE (until ([&] { return input_of (0, 0) == 1; }));
	EXPECT_EQ ((std::vector<float> { 20, 20 }), played ());

	/* during a drag from an output pin neither an input pin nor the
	 * pressed pin itself lights; an insert output does */
	int x0, y0, x1, y1, x2, y2;
	ASSERT_TRUE (point (W::PluginOutput, 0, 0, x0, y0));
	ASSERT_TRUE (point (W::PluginInput, 1, 0, x1, y1));
	ASSERT_TRUE (point (W::InsertOutput, 0, 1, x2, y2));
	auto lit = [&] (W::CtrlType k, uint32_t instance) {
		for (W::CtrlWidget const& e : widget ().elements ()) {
			if (e.elem->ctrl_type == k && e.elem->instance == instance && e.elem->index == 0 &&
			    e.prelight) {
				return true;
			}
		}
		return false;
	};
	/* released however the checks end, so no later test starts pressed */
	struct Release {
		~Release () { xdo ({ "mouseup", "1" }); }
	};
	ASSERT_TRUE (move_pointer (x0, y0));
	Release const release;
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	settle (2);
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x0 + 1), std::to_string (y0) }));
	settle (2);
	EXPECT_FALSE (lit (W::PluginOutput, 0));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x1), std::to_string (y1) }));
	settle (2);
	EXPECT_FALSE (lit (W::PluginInput, 1));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x2), std::to_string (y2) }));
	ASSERT_TRUE (until ([&] {
		for (W::CtrlWidget const& e : widget ().elements ()) {
			if (e.elem->ctrl_type == W::InsertOutput && e.elem->index == 1 && e.prelight) {
				return true;
			}
		}
		return false;
	}));
	/* let go on empty space: nothing changes */
	int ox, oy;
	ASSERT_TRUE (screen_origin (widget ().diagram (), ox, oy));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (ox + 3), std::to_string (oy + 3) }));
	settle (2);
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle (10);
	EXPECT_EQ ((std::vector<float> { 20, 20 }), played ());

	/* the second instance's pin lifted from its input and dropped on the
	 * first output: that output now copies the input, past the plug-ins */
	ASSERT_TRUE (drag_elements (W::PluginInput, 1, 0, W::InsertOutput, 0, 0));
	ASSERT_TRUE (until ([&] { return input_of (1, 0) < 0; }));
	bool v;
	EXPECT_EQ (1u, insert->thru_map ().get (DataType::AUDIO, 0, &v));
	EXPECT_TRUE (v);
	EXPECT_EQ ((std::vector<float> { 2, 0 }), played ());

	/* a lifted end dropped on empty space changes nothing */
	ASSERT_TRUE (point (W::InsertOutput, 0, 0, x0, y0));
	ASSERT_TRUE (drag_between (x0, y0, ox + 3, oy + 3));
	EXPECT_EQ ((std::vector<float> { 2, 0 }), played ());

	/* a right click on the second input takes its thru and its pins */
	ASSERT_TRUE (point (W::InsertInput, 0, 1, x0, y0));
	ASSERT_TRUE (click_at (x0, y0, 3));
	ASSERT_TRUE (until ([&] { return input_of (0, 0) < 0; }));
	insert->thru_map ().get (DataType::AUDIO, 0, &v);
	EXPECT_FALSE (v);
	EXPECT_EQ ((std::vector<float> { 0, 0 }), played ());
}

TEST_F (PinDialogTest, TheInstanceButtonsChangeTheCountTheDiagramShows)
{
	in_a_route ();
	int x, y;
	EXPECT_FALSE (widget ().element_position (W::PluginInput, 2, 0, x, y));
	/* the count is chosen by hand only in a manual configuration */
	EXPECT_FALSE (widget ().add_instance_button ().is_sensitive ());
	EXPECT_FALSE (widget ().remove_instance_button ().is_sensitive ());
	ASSERT_TRUE (click (widget ().manual_config_button ()));
	ASSERT_TRUE (until ([&] { return widget ().add_instance_button ().is_sensitive (); }));
	EXPECT_TRUE (widget ().remove_instance_button ().is_sensitive ());
	ASSERT_TRUE (click (widget ().add_instance_button ()));
	ASSERT_TRUE (until ([&] { return widget ().element_position (W::PluginInput, 2, 0, x, y); }));
	EXPECT_EQ (3u, insert->get_count ());
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ());
	ASSERT_TRUE (click (widget ().remove_instance_button ()));
	ASSERT_TRUE (until ([&] { return insert->get_count () == 2; }));
	ASSERT_TRUE (click (widget ().remove_instance_button ()));
	ASSERT_TRUE (until ([&] {
		return insert->get_count () == 1 && !widget ().remove_instance_button ().is_sensitive ();
	})) << insert->get_count ();
	/* one instance on the first channel; the second passes */
	EXPECT_EQ ((std::vector<float> { 10, 2 }), played ());
}

/* A rebuild queued by the insert's notice must not outlive the widget:
 * the widget's memory is zeroed once it is gone, so a rebuild that still
 * ran on it would follow a null insert. */
TEST_F (PinDialogTest, ARebuildStillQueuedWhenTheWidgetGoesDoesNotRun)
{
	run_pending ();
	void* storage = ::operator new (sizeof (PluginPinWidget));
	PluginPinWidget* w = new (storage) PluginPinWidget (insert);
	/* a change of the maps notifies the widget, which queues its rebuild */
	insert->reset_map ();
	w->~PluginPinWidget ();
	std::memset (storage, 0, sizeof (PluginPinWidget));
	run_pending ();
	::operator delete (storage);
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ());
}

/* The element rectangles at 350 x 200 for one instance of a 2-in 2-out
 * plug-in on two channels, worked out by hand from the layout rules:
 * ports spread over the whole width, pins over the box (279 wide, its
 * half 139.5 rounding to even, 140), their centres rounded to whole
 * pixels before the half-pixel shift. */
TEST_F (PinDialogTest, TheLayoutPlacesPortsAndPinsWhereTheRulesPutThem)
{
	boost::shared_ptr<PluginInsert> twin (new PluginInsert (
		*session, "Twin", [] () { return boost::shared_ptr<Plugin> (new Twin); }, 2));
	ASSERT_EQ (1u, twin->get_count ());
	PluginPinWidget w (twin);
	/* not on the screen: the allocation stays as given */
	w.diagram ().size_allocate (Gtk::Allocation (0, 0, 350, 200));
	int x, y;
	ASSERT_TRUE (w.element_position (W::InsertInput, 0, 0, x, y));
	struct Want {
		W::CtrlType kind;
		uint32_t index;
		double x, y, w, h;
	} const wants[] = {
		{ W::InsertInput, 0, 111.5, 25, 10, 15 },   { W::InsertInput, 1, 227.5, 25, 10, 15 },
		{ W::InsertOutput, 0, 111.5, 160, 10, 15 }, { W::InsertOutput, 1, 227.5, 160, 10, 15 },
		{ W::PluginInput, 0, 122.5, 77, 10, 10 },   { W::PluginInput, 1, 214.5, 77, 10, 10 },
		{ W::PluginOutput, 0, 122.5, 113, 10, 10 }, { W::PluginOutput, 1, 214.5, 113, 10, 10 },
	};
	for (Want const& c : wants) {
		SCOPED_TRACE (string_compose ("kind %1 index %2", (int) c.kind, c.index));
		W::CtrlWidget const* e = nullptr;
		for (W::CtrlWidget const& el : w.elements ()) {
			if (el.elem->ctrl_type == c.kind && el.elem->index == c.index) {
				e = &el;
			}
		}
		ASSERT_TRUE (e);
		EXPECT_DOUBLE_EQ (c.x, e->x);
		EXPECT_DOUBLE_EQ (c.y, e->y);
		EXPECT_DOUBLE_EQ (c.w, e->w);
		EXPECT_DOUBLE_EQ (c.h, e->h);
	}
}

/* In a manual configuration a minus button is offered only while a pin
 * or port of its type exists and more than one in all; the pins, which
 * the plug-in alone decides, are refused with a warning naming the
 * request. */
TEST_F (PinDialogTest, ManualCountButtonsFollowTheCountsAndRefusalsAreWarned)
{
	in_a_route ();
	ASSERT_TRUE (click (widget ().manual_config_button ()));
	ASSERT_TRUE (until ([&] { return widget ().manual_config_button ().get_active (); }));
	/* one audio pin per instance, two route channels, two instances */
	struct Sens {
		const char* what;
		SorrelWidgets::SorrelButton& b;
		bool sensitive;
	} const sens[] = {
		{ "add instance", widget ().add_instance_button (), true },
		{ "remove instance", widget ().remove_instance_button (), true },
		{ "add audio pin", widget ().add_audio_in_button (), true },
		{ "remove the only audio pin", widget ().remove_audio_in_button (), false },
		{ "remove a MIDI pin of none", widget ().remove_midi_in_button (), false },
		{ "add audio output", widget ().add_audio_out_button (), true },
		{ "remove one of two audio outputs", widget ().remove_audio_out_button (), true },
		{ "remove a MIDI output of none", widget ().remove_midi_out_button (), false },
	};
	for (Sens const& c : sens) {
		EXPECT_EQ (c.sensitive, c.b.is_sensitive ()) << c.what;
	}
	struct Refused {
		SorrelWidgets::SorrelButton& b;
		const char* text;
	} const refused[] = {
		{ widget ().add_audio_in_button (), "Failed to alter plugin input configuration." },
	};
	for (Refused const& c : refused) {
		SCOPED_TRACE (c.text);
		MessageBox const m = answer_message ([&] {
			c.b.signal_clicked (); /* EMIT SIGNAL */
		});
		EXPECT_EQ (Gtk::MESSAGE_WARNING, m.type);
		EXPECT_EQ (c.text, m.text);
	}
	EXPECT_EQ (2u, insert->get_count ());
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ()) << "a refusal changes nothing";
}

/* The output buttons of a manual configuration give the insert outputs
 * of its own: a third output widens its route for what follows it, drawn
 * as a third insert output; down to one, that one feeds both sides of
 * the strip, which pans it as a mono route's. */
TEST_F (PinDialogTest, TheOutputButtonsGiveTheInsertOutputsOfItsOwn)
{
	in_a_route ();
	ASSERT_TRUE (click (widget ().manual_config_button ()));
	ASSERT_TRUE (until ([&] { return widget ().manual_config_button ().get_active (); }));
	auto outputs = [&] () {
		int n = 0;
		for (W::CtrlWidget const& e : widget ().elements ()) {
			n += e.elem->ctrl_type == W::InsertOutput;
		}
		return n;
	};
	ASSERT_EQ (2, outputs ());
	Glib::RefPtr<Gdk::Pixbuf> const two = grab_pixels (widget ().diagram ());
	ASSERT_TRUE (click (widget ().add_audio_out_button ()));
	ASSERT_TRUE (until ([&] { return insert->output_streams ().n_audio () == 3 && outputs () == 3; }));
	EXPECT_EQ (3u, owner->n_buffers ()) << "the route widens for what follows the insert";
	EXPECT_EQ (3u, owner->strip_processor ("plugin_pan_amp_sum")->input_streams ().n_audio ());
	settle ();
	Glib::RefPtr<Gdk::Pixbuf> const three = grab_pixels (widget ().diagram ());
	EXPECT_GT (differing_pixels (two, three, PixelBox { 0, 0, three->get_width (), three->get_height () }), 20)
		<< "a third output is drawn";

	for (int n = 2; n >= 1; --n) {
		ASSERT_TRUE (widget ().remove_audio_out_button ().is_sensitive ()) << n;
		ASSERT_TRUE (click (widget ().remove_audio_out_button ()));
		ASSERT_TRUE (until ([&] { return outputs () == n; })) << n;
	}
	EXPECT_EQ (1u, insert->output_streams ().n_audio ());
	EXPECT_FALSE (widget ().remove_audio_out_button ().is_sensitive ()) << "the last output stays";
	EXPECT_EQ ((std::vector<float> { 10, 10 }), played ()) << "one output, on both sides of the strip";
	EXPECT_EQ (1u, owner->pan_inputs ()) << "the strip pans one channel";
	EXPECT_EQ ("urn:martenzeta:panner:mono", owner->panner ()->uri ());

	ASSERT_TRUE (click (widget ().manual_config_button ()));
	ASSERT_TRUE (until ([&] { return !widget ().manual_config_button ().get_active (); }));
	EXPECT_EQ (2u, insert->output_streams ().n_audio ());
	EXPECT_EQ (2u, owner->pan_inputs ());
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ());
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
	/* the bar itself shows the value as a time */
	EXPECT_EQ (SORREL_UI_UTILS::samples_as_time_string (256, 48000.f, true), g.bar ().slider ().text ());
	EXPECT_NE (std::string::npos, g.bar ().slider ().text ().find ("256"));

	/* the bar's controllable is the adjustment as it is */
	boost::shared_ptr<Kiln::Controllable> c = g.bar ().slider ().get_controllable ();
	ASSERT_TRUE (c);
	EXPECT_EQ ("ignoreMe", c->name ());
	EXPECT_EQ (0.0, c->lower ());
	EXPECT_EQ (48000.0, c->upper ());
	EXPECT_EQ (256.0, c->get_value ());
	EXPECT_EQ (256.0, c->internal_to_interface (256.0));
	c->set_value (300, Kiln::Controllable::NoGroup);
	EXPECT_EQ (300, insert->user_latency ());

	/* a showing reads the latency in force now, not the window's last */
	struct Shown {
		char const* why;
		bool zero;
		samplecnt_t user; // negative: no override
		double want;
	} const shown[] = { { "an override set elsewhere", false, 700, 700 },
			    { "the zero-latency switch", true, 700, 0 },
			    { "above a second", false, 96000, 48000 },
			    { "the plug-in's own", false, -1, 0 } };
	for (Shown const& sh : shown) {
		SCOPED_TRACE (sh.why);
		SORREL::Latent::_zero_latency = sh.zero;
		if (sh.user < 0) {
			insert->unset_user_latency ();
		} else {
			insert->set_user_latency (sh.user);
		}
		g.refresh ();
		EXPECT_EQ (sh.want, g.adjustment ().get_value ());
		EXPECT_EQ (sh.user < 0 ? 0 : sh.user, insert->user_latency ()) << "showing applies nothing";
	}
	SORREL::Latent::_zero_latency = false;

	insert->set_user_latency (100);
	g.refresh ();
	ASSERT_TRUE (click (g.reset_button ()));
	ASSERT_TRUE (until ([&] { return !insert->user_latency_in_force (); }));
	EXPECT_EQ (0, insert->signal_latency ());
	EXPECT_EQ (0.0, g.adjustment ().get_value ());
	EXPECT_FALSE (insert->user_latency_in_force ()) << "the reset sets no new override";
	/* never below nothing */
	ASSERT_TRUE (click (g.minus_button ()));
	settle ();
	EXPECT_EQ (0, insert->user_latency ());

	/* a millisecond at 44.1 kHz is 44.1 samples, applied truncated */
	LatencyGUI g44 (insert, 44100, 64);
	g44.units ().set_active (1);
	g44.change_latency_from_button (1);
	EXPECT_DOUBLE_EQ (44.1, g44.adjustment ().get_value ());
	EXPECT_EQ (44, insert->user_latency ());
	g44.change_latency_from_button (1);
	EXPECT_EQ (88, insert->user_latency ());
	insert->unset_user_latency ();
}

TEST_F (PinDialogTest, TheDSPLoadWindowListsTheSessionsInsertsAndFollowsThem)
{
	dialog->hide ();
	boost::shared_ptr<Route> t = session->routes ().new_audio_track (1, 2, nullptr, 1, "Load").front ();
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
	session->routes ().remove_route (t);
	run_pending ();
}

/* The route's window: an editor per plug-in insert and a named line per
 * other processor shown, in the route's order; every change of the
 * processors builds new editors; the window empties when the route goes. */
TEST_F (PinDialogTest, TheRoutesWindowFollowsItsProcessorsAndEmptiesWithTheRoute)
{
	dialog->hide ();
	boost::shared_ptr<Route> t = session->routes ().new_audio_track (1, 2, nullptr, 1, "Column").front ();
	/* the track goes however the checks end: later tests list routes */
	struct Gone {
		boost::shared_ptr<Route>& t;
		~Gone ()
		{
			if (t) {
				session->routes ().remove_route (t);
			}
		}
	} const gone { t };
	ASSERT_EQ (0, t->add_processor (insert));
	/* a send is no plug-in: a line */
	boost::shared_ptr<Send> send = Send::create_external (*session, t, "Column send");
	ASSERT_EQ (0, t->add_processor (send));
	/* what the column should hold: a plug-in's name or a line's */
	auto wanted = [&] () {
		std::vector<std::string> v;
		t->foreach_processor ([&] (boost::weak_ptr<Processor> w) {
			boost::shared_ptr<Processor> p = w.lock ();
			if (p && p->display_to_user ()) {
				const bool editor = boost::dynamic_pointer_cast<PluginInsert> (p) != nullptr;
				v.push_back ((editor ? "editor " : "line ") + p->name ());
			}
		});
		return v;
	};
	auto shown = [] (PluginPinDialog& d) {
		std::vector<std::string> v;
		if (!d.column ()) {
			return v;
		}
		for (Gtk::Widget* c : d.column ()->get_children ()) {
			if (PluginPinWidget* e = dynamic_cast<PluginPinWidget*> (c)) {
				v.push_back ("editor " + e->insert ()->name ());
			} else if (Gtk::HBox* b = dynamic_cast<Gtk::HBox*> (c)) {
				std::vector<Gtk::Widget*> const parts = b->get_children ();
				Gtk::Label* l = parts.size () == 3 ? dynamic_cast<Gtk::Label*> (parts[1]) : nullptr;
				v.push_back ("line " + (l ? l->get_text ().raw () : std::string ("?")));
			}
		}
		return v;
	};
	/* the window of the insert alone holds its editor and nothing else */
	PluginPinWidget* const alone = &dialog->widget ();
	EXPECT_EQ (alone, dialog->get_child ());
	std::unique_ptr<PluginPinDialog> d (new PluginPinDialog (t));
	/* as its proxy does: the session before the window shows */
	d->set_session (session);
	d->show_all ();
	ASSERT_TRUE (until ([&] { return d->get_mapped (); }));
	EXPECT_EQ (wanted (), shown (*d));
	ASSERT_EQ (2u, wanted ().size ());
	ASSERT_EQ (1u, d->widgets ().size ());
	EXPECT_EQ (insert, d->widgets ()[0]->insert ());
	EXPECT_EQ (session, d->widgets ()[0]->session ());
	ASSERT_TRUE (until ([&] { return d->scroller ()->get_height () > 2; }));
	int w, h;
	d->scroller ()->get_size_request (w, h);
	EXPECT_GT (h, 2) << "as tall as the column";
	EXPECT_LE (h, 600);

	/* a processor hidden from the user has no row at all */
	boost::shared_ptr<PluginInsert> hidden (new PluginInsert (
		*session, "Hidden", [] () { return boost::shared_ptr<Plugin> (new Tenfold); }, 2));
	hidden->set_display_to_user (false);
	ASSERT_EQ (0, t->add_processor (hidden));
	boost::shared_ptr<PluginInsert> second (new PluginInsert (
		*session, "Second", [] () { return boost::shared_ptr<Plugin> (new Tenfold); }, 2));
	/* the first editor tells when it goes (a new one may take its address) */
	bool first_gone = false;
	d->widgets ()[0]->add_destroy_notify_callback (&first_gone, [] (void* f) -> void* {
		*static_cast<bool*> (f) = true;
		return nullptr;
	});
	ASSERT_EQ (0, t->add_processor (second));
	ASSERT_TRUE (until ([&] { return d->widgets ().size () == 2; }));
	EXPECT_EQ (wanted (), shown (*d));
	EXPECT_TRUE (first_gone) << "every editor is new";
	EXPECT_EQ (alone, &dialog->widget ()) << "the window of one insert does not follow its route";
	EXPECT_EQ (1u, dialog->widgets ().size ());
	EXPECT_EQ (second, d->widgets ()[1]->insert ());
	for (PluginPinWidget* e : d->widgets ()) {
		EXPECT_EQ (session, e->session ()) << "a rebuilt editor has the window's session";
	}

	EXPECT_EQ (0, t->remove_processor (send));
	EXPECT_EQ (0, t->remove_processor (hidden));
	EXPECT_EQ (0, t->remove_processor (second));
	EXPECT_EQ (0, t->remove_processor (insert));
	session->routes ().remove_route (t);
	t.reset ();
	ASSERT_TRUE (until ([&] { return !d->get_child (); }));
	EXPECT_TRUE (d->widgets ().empty ());
	EXPECT_FALSE (d->column ());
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
	/* the editor alone, at the size its coordinates below are taken at */
	ui.bar ().set_no_show_all (true);
	ui.bar ().hide ();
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

	/* what suil hands on: a gesture touches the control; a write of
	 * another format or past the ports changes nothing */
	LV2PluginUI::touch (&ui, 4, true);
	EXPECT_TRUE (wide->touching ());
	LV2PluginUI::touch (&ui, 4, false);
	EXPECT_FALSE (wide->touching ());
	float const off = 0.0f;
	LV2PluginUI::write_from_ui (&ui, 4, sizeof (off), 1, &off);
	LV2PluginUI::write_from_ui (&ui, 100000, sizeof (off), 0, &off);
	LV2PluginUI::touch (&ui, 100000, true);
	EXPECT_EQ (1.0, wide->get_value ());
	LV2PluginUI::write_from_ui (&ui, 4, sizeof (off), 0, &off);
	EXPECT_EQ (0.0, wide->get_value ());
	ui.stop ();
	EXPECT_FALSE (ui.running ());
	run_pending ();
}

TEST_F (PinDialogTest, ManualConfigFreezesTheLayoutAndGoesBackToAutomatic)
{
	in_a_route ();
	SorrelWidgets::SorrelButton& manual = widget ().manual_config_button ();
	EXPECT_FALSE (manual.get_active ());
	/* a plug-in of one output count offers no presets */
	EXPECT_FALSE (widget ().output_presets_dropdown ().is_sensitive ());
	EXPECT_EQ ("Automatic", widget ().output_presets_dropdown ().get_text ());

	ASSERT_TRUE (click (manual));
	ASSERT_TRUE (until ([&] { return insert->custom_mapping () && manual.get_active (); }));
	EXPECT_EQ (2u, insert->get_count ());
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ()) << "the same layout, set by hand";
	EXPECT_EQ ("Manual", widget ().output_presets_dropdown ().get_text ());
	EXPECT_FALSE (widget ().output_presets_dropdown ().is_sensitive ());

	/* a hand-made connection and a third instance go back as well */
	ASSERT_TRUE (drag_elements (W::InsertInput, 0, 1, W::PluginInput, 0, 0));
	ASSERT_TRUE (until ([&] { return played () == std::vector<float> ({ 20, 20 }); }));
	ASSERT_TRUE (click (widget ().add_instance_button ()));
	ASSERT_TRUE (until ([&] { return insert->get_count () == 3; }));
	ASSERT_TRUE (until ([&] { return manual.get_active (); }));
	ASSERT_TRUE (click (manual));
	ASSERT_TRUE (until (
		[&] { return !insert->custom_mapping () && insert->get_count () == 2 && !manual.get_active (); }));
	EXPECT_EQ ((std::vector<float> { 10, 20 }), played ());
	int x, y;
	EXPECT_FALSE (widget ().element_position (W::PluginInput, 2, 0, x, y));
}

TEST_F (PinDialogTest, TheOutputPresetsAreThePluginsAndAChoiceCutsTheOutputs)
{
	in_a_route ();
	struct Case {
		std::set<uint32_t> outs;
		std::vector<std::string> want;
	} const cases[] = {
		{ { 0 }, { "Automatic", "Mono", "Stereo", "8 Channels", "16 Channels", "24 Channels", "32 Channels" } },
		{ { 2, 4 }, { "Automatic", "Stereo", "4 Channels" } },
		{ { 1, 2 }, { "Automatic", "Mono", "Stereo" } },
		/* a count the insert cannot give is no preset */
		{ { 1, 2, 96 }, { "Automatic", "Mono", "Stereo" } },
		{ { 2, 96 }, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.outs.size ());
		dialog.reset ();
		ASSERT_EQ (0, owner->remove_processor (insert));
		std::set<uint32_t> const outs = c.outs;
		insert.reset (new PluginInsert (
			*session, "Flexible",
			[outs] () { return boost::shared_ptr<Plugin> (new FlexibleTenfold (outs)); }, 2));
		ASSERT_EQ (0, owner->add_processor (insert, 0));
		dialog.reset (new PluginPinDialog (insert));
		dialog->move (20, 20);
		dialog->resize (500, 360);
		dialog->show_all ();
		ASSERT_TRUE (until ([&] {
			return dialog->get_window () && dialog->get_window ()->is_viewable () &&
			       widget ().diagram ().get_allocation ().get_width () > 100;
		}));
		settle ();
		SorrelWidgets::SorrelDropdown& d = widget ().output_presets_dropdown ();
		EXPECT_EQ (!c.want.empty (), d.is_sensitive ());
		EXPECT_EQ ("Automatic", d.get_text ());
		EXPECT_EQ (!c.want.empty (),
			   insert->has_output_presets (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2)));
		if (c.want.empty ()) {
			continue;
		}
		EXPECT_EQ (c.want, labels (d.menu ()));
		if (!c.outs.count (1)) {
			continue;
		}
		/* mono: the one output on both channels after the insert */
		Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (widget ().diagram ());
		ASSERT_TRUE (click (d));
		ASSERT_TRUE (choose (d.menu (), "Mono"));
		ASSERT_TRUE (until ([&] { return insert->preset_out () == 1 && d.get_text () == "Mono"; }));
		EXPECT_EQ ((std::vector<float> { 10, 10 }), played ());
		EXPECT_FALSE (insert->custom_mapping ()) << "a preset is no manual configuration";
		settle ();
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (widget ().diagram ());
		EXPECT_GT (
			differing_pixels (before, after, PixelBox { 0, 0, after->get_width (), after->get_height () }),
			20)
			<< "the wire to the second output is gone";
		ASSERT_TRUE (click (d));
		ASSERT_TRUE (choose (d.menu (), "Automatic"));
		ASSERT_TRUE (until ([&] { return insert->preset_out () == 0 && d.get_text () == "Automatic"; }));
		EXPECT_EQ ((std::vector<float> { 10, 20 }), played ());
	}
}

TEST_F (PinDialogTest, TheSidechainButtonKeysTheCompressorFromAnotherTrack)
{
	dialog.reset ();
	const int frames = 48000;
	write_wav (root + "/main.wav", frames, 1,
		   [] (int i, int) { return 0.25 * std::sin (2 * M_PI * 1000.0 * i / 48000.0); });
	/* silent for the first half, loud for the second */
	write_wav (root + "/key.wav", frames, 1, [frames] (int i, int) {
		return i < frames / 2 ? 0.0 : 0.9 * std::sin (2 * M_PI * 500.0 * i / 48000.0);
	});
	std::vector<boost::shared_ptr<AudioTrack>> tracks;
	for (const char* f : { "main", "key" }) {
		auto srcs = session->media ().import_audio_file (root + "/" + f + ".wav");
		ASSERT_FALSE (srcs.empty ());
		Region::SourceList sl (srcs.begin (), srcs.end ());
		tracks.push_back (
			session->routes ()
				.new_audio_track (1, 2, nullptr, 1, f == std::string ("main") ? "Main" : "Key")
				.front ());
		tracks.back ()->playlist ()->add_region (AudioRegion::create (*session, sl, f), 0);
	}
	boost::shared_ptr<Route> main = tracks[0], key = tracks[1];
	boost::shared_ptr<PluginInsert> comp;
	{
		/* the library's instances share tables a new one writes */
		Kiln::TsanLock pl (session->engine ().process_lock ());
		double const rate = (double) session->sample_rate ();
		comp.reset (new PluginInsert (
			*session, "Comp",
			[rate] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (Route::strip_library (), "plugin_marten_comp", rate));
			},
			main->n_buffers ()));
	}
	ASSERT_EQ (0, main->add_processor (comp));
	auto tap = boost::make_shared<RenderTap> (*session, (size_t) frames);
	ASSERT_EQ (0, main->add_processor (tap));
	/* keyed from the side chain, well below the key's level */
	comp->control_by_name ("Enable")->set_value (1.0, Kiln::Controllable::NoGroup);
	comp->control_by_name ("Mode")->set_value (3.0, Kiln::Controllable::NoGroup);
	comp->control_by_name ("Thresh")->set_value (-30.0, Kiln::Controllable::NoGroup);

	PluginPinDialog d (comp);
	d.move (20, 20);
	d.resize (600, 360);
	d.show_all ();
	PluginPinWidget& w = d.widget ();
	ASSERT_TRUE (until ([&] {
		return d.get_window () && d.get_window ()->is_viewable () &&
		       w.diagram ().get_allocation ().get_width () > 100;
	}));
	settle ();
	EXPECT_FALSE (w.sidechain_button ().get_active ());
	EXPECT_FALSE (w.add_sc_audio_button ().is_sensitive ());
	EXPECT_TRUE (w.sidechain_table ().get_children ().empty ());
	int x, y;
	EXPECT_FALSE (w.element_position (W::InsertInput, 0, 2, x, y)) << "no side-chain column";

	/* the button gives the insert a side chain of one port fed by nothing */
	ASSERT_TRUE (click (w.sidechain_button ()));
	ASSERT_TRUE (until ([&] {
		return comp->has_sidechain () && w.sidechain_button ().get_active () &&
		       texts (column (w.sidechain_table (), 0)) == std::vector<std::string> { "-" };
	}));
	EXPECT_EQ (1u, comp->n_sidechain_channels ());
	EXPECT_TRUE (w.add_sc_audio_button ().is_sensitive ());
	EXPECT_FALSE (w.input_menu ().get_mapped ()) << "no menu of its own";
	/* its row offers neither its own route nor the master it feeds */
	ASSERT_TRUE (click (*column (w.sidechain_table (), 0).front ()));
	ASSERT_TRUE (until ([&] { return w.input_menu ().get_mapped (); }));
	EXPECT_EQ ((std::vector<std::string> { "Key", "-", "Routing Grid" }), labels (w.input_menu ()));
	ASSERT_TRUE (choose (w.input_menu (), "Key"));
	ASSERT_TRUE (until (
		[&] { return texts (column (w.sidechain_table (), 0)) == std::vector<std::string> { "SC Key (1)" }; }));
	/* the key pin takes the side chain's first channel */
	bool valid;
	EXPECT_EQ (2u, comp->input_map (0).get (DataType::AUDIO, 2, &valid));
	EXPECT_TRUE (valid);
	/* the side-chain inputs are drawn past the route's */
	auto key_colour_at = [&] (uint32_t index) {
		int px, py;
		if (!w.element_position (W::InsertInput, 0, index, px, py)) {
			return false;
		}
		Glib::RefPtr<Gdk::Pixbuf> const p = grab_pixels (w.diagram ());
		const uint32_t c = pixel_at (p, px, py);
		const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
		/* a key input lies under a blue layer, a main one is plain green */
		return b > r && b > g;
	};
	ASSERT_TRUE (until ([&] { return key_colour_at (2); }));
	EXPECT_FALSE (key_colour_at (1));

	/* the key is heard only through the side chain */
	key->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	ASSERT_EQ (0, session->renderer ().render (
			      0, frames, [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; }));
	std::vector<float> const l = tap->got ();
	ASSERT_EQ ((size_t) frames, l.size ());
	const double open = rms_db (l, frames / 4, frames / 2);
	const double ducked = rms_db (l, frames * 3 / 4, frames);
	/* the main signal passes at its level on one side of the pan */
	const double main_db = 20 * std::log10 (0.25 / std::sqrt (2.0));
	EXPECT_NEAR (main_db - 3.01, open, 0.5);
	/* by as much as the plug-in alone ducks the same signals; the key
	 * comes through a send before the key track's pan, and both of its
	 * channels (each the track's mono signal) meet in the one port */
	const double pan = std::pow (10.0, (open - main_db) / 20);
	LadspaPlugin ref (Route::strip_library (), "plugin_marten_comp", 48000);
	for (auto const& c :
	     { std::make_pair ("Enable", 1.f), std::make_pair ("Mode", 3.f), std::make_pair ("Thresh", -30.f) }) {
		ASSERT_GE (ref.port_by_name (c.first), 0);
		ref.set_control ((uint32_t) ref.port_by_name (c.first), c.second);
	}
	ref.activate ();
	std::vector<float> in (256), k (256), o0 (256), o1 (256), alone;
	for (int at = 0; at < frames; at += 256) {
		for (int i = 0; i < 256; ++i) {
			const int n = at + i;
			in[i] = (float) (pan * 0.25 * std::sin (2 * M_PI * 1000.0 * n / 48000.0));
			k[i] = n < frames / 2 ? 0.f : (float) (2 * 0.9 * std::sin (2 * M_PI * 500.0 * n / 48000.0));
		}
		ref.connect_audio ((uint32_t) ref.port_by_name ("input", 0), in.data ());
		ref.connect_audio ((uint32_t) ref.port_by_name ("input", 1), in.data ());
		ref.connect_audio ((uint32_t) ref.port_by_name ("output", 0), o0.data ());
		ref.connect_audio ((uint32_t) ref.port_by_name ("output", 1), o1.data ());
		ref.connect_audio ((uint32_t) ref.port_by_name ("#sidechain"), k.data ());
		ref.run (256);
		alone.insert (alone.end (), o0.begin (), o0.end ());
	}
	const double expected = rms_db (alone, frames / 4, frames / 2) - rms_db (alone, frames * 3 / 4, frames);
	ASSERT_GT (expected, 6.0) << "the key well above the threshold";
	EXPECT_NEAR (expected, open - ducked, 0.5) << open << " against " << ducked;

	/* the source button offers "Disconnect", and no route but the source;
	 * the port is then fed by nothing */
	std::vector<SorrelWidgets::SorrelButton*> const buttons = column (w.sidechain_table (), 0);
	ASSERT_FALSE (buttons.empty ());
	ASSERT_TRUE (click (*buttons.front ()));
	ASSERT_TRUE (until ([&] { return w.input_menu ().get_mapped (); }));
	EXPECT_EQ ((std::vector<std::string> { "Disconnect", "-", "Routing Grid" }), labels (w.input_menu ()));
	ASSERT_TRUE (choose (w.input_menu (), "Disconnect"));
	ASSERT_TRUE (
		until ([&] { return texts (column (w.sidechain_table (), 0)) == std::vector<std::string> { "-" }; }));
	EXPECT_TRUE (comp->has_sidechain ());

	/* the button takes the side chain away */
	ASSERT_TRUE (click (w.sidechain_button ()));
	ASSERT_TRUE (until ([&] { return !comp->has_sidechain () && !w.sidechain_button ().get_active (); }));
	ASSERT_TRUE (until ([&] { return !w.element_position (W::InsertInput, 0, 2, x, y); }));
	EXPECT_TRUE (w.sidechain_table ().get_children ().empty ());
	ASSERT_TRUE (until ([&] { return !key_colour_at (2); }));

	/* once more from the button */
	ASSERT_TRUE (click (w.sidechain_button ()));
	ASSERT_TRUE (until ([&] { return comp->has_sidechain () && key_colour_at (2); }));

	d.hide ();
	EXPECT_EQ (0, main->remove_processor (tap));
	EXPECT_EQ (0, main->remove_processor (comp));
	session->routes ().remove_route (key);
	session->routes ().remove_route (main);
	run_pending ();
}

TEST_F (PinDialogTest, TheSidechainPanelAddsFeedsAndRemovesPorts)
{
	boost::shared_ptr<Route> own = session->routes ().new_audio_route (2, 2, nullptr, 1, "Pins").front ();
	ASSERT_EQ (0, own->add_processor (insert));
	boost::shared_ptr<Route> key = session->routes ().new_audio_track (1, 2, nullptr, 1, "Key_A").front ();
	boost::shared_ptr<Route> keys (session->routes ().new_midi_track (1, "Keys").front ());
	PluginPinWidget& w = widget ();
	ASSERT_TRUE (insert->add_sidechain ());
	ASSERT_TRUE (
		until ([&] { return w.sidechain_button ().get_active () && w.add_sc_midi_button ().is_sensitive (); }));
	/* one port, fed by nothing, that cannot go */
	EXPECT_EQ ((std::vector<std::string> { "-" }), texts (column (w.sidechain_table (), 0)));
	ASSERT_EQ (1u, column (w.sidechain_table (), 1).size ());
	EXPECT_FALSE (column (w.sidechain_table (), 1).front ()->is_sensitive ());

	ASSERT_TRUE (click (w.add_sc_midi_button ()));
	ASSERT_TRUE (click (w.add_sc_audio_button ()));
	ChanCount ports (DataType::AUDIO, 2);
	ports.set_midi (1);
	ASSERT_TRUE (until ([&] {
		return insert->n_sidechain_ports () == ports && column (w.sidechain_table (), 0).size () == 3;
	}));
	for (SorrelWidgets::SorrelButton* b : column (w.sidechain_table (), 1)) {
		EXPECT_TRUE (b->is_sensitive ());
	}

	/* the MIDI port (first) offers the routes that play MIDI; the audio
	 * ports those with channels, never the insert's own route nor the
	 * master it feeds; the routing grid always */
	struct Case {
		size_t row;
		std::vector<std::string> offered;
		const char* chosen;
		DataType type;
		uint32_t port;
		std::string label;
	} const cases[] = {
		{ 0, { "Keys", "-", "Routing Grid" }, "Keys", DataType::MIDI, 0, "Keys" },
		/* through a send of the route's, named for the route */
		{ 2, { "Key_A", "Keys", "-", "Routing Grid" }, "Key_A", DataType::AUDIO, 1, "SC Key A (1)" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.label);
		ASSERT_TRUE (click (*column (w.sidechain_table (), 0)[c.row]));
		ASSERT_TRUE (until ([&] { return w.input_menu ().get_mapped (); }));
		EXPECT_EQ (c.offered, labels (w.input_menu ()));
		ASSERT_TRUE (choose (w.input_menu (), c.chosen));
		ASSERT_TRUE (until ([&] {
			const bool fed = c.type.symbol () == DataType::MIDI
						 ? insert->sidechain_port_source (c.type, c.port).source ==
							   session->routes ().route_by_name (c.chosen)
						 : insert->sidechain_input ()->audio (c.port)->connected ();
			return fed && texts (column (w.sidechain_table (), 0))[c.row] == c.label;
		}));
	}

	/* "-" on the MIDI row takes that port away */
	ASSERT_TRUE (click (*column (w.sidechain_table (), 1).front ()));
	ASSERT_TRUE (until ([&] {
		return insert->n_sidechain_ports () == ChanCount (DataType::AUDIO, 2) &&
		       texts (column (w.sidechain_table (), 0)) == std::vector<std::string> { "-", "SC Key A (1)" };
	}));

	/* a source with a long name is shortened, not the panel widened */
	const std::string long_name (60, 'L');
	boost::shared_ptr<Route> wide = session->routes ().new_audio_track (1, 2, nullptr, 1, long_name).front ();
	ASSERT_EQ (0, insert->sidechain_input ()->audio (0)->connect (wide->output ()->audio (0)->full_name ()));
	ASSERT_TRUE (until (
		[&] { return texts (column (w.sidechain_table (), 0))[0].find (long_name) != std::string::npos; }));
	SorrelWidgets::SorrelButton& source = *column (w.sidechain_table (), 0)[0];
	int text_w, text_h;
	source.create_pango_layout (source.get_text ())->get_pixel_size (text_w, text_h);
	ASSERT_GT (text_w, 300);
	EXPECT_LE (source.size_request ().width, 108);
	ASSERT_TRUE (until ([&] { return source.get_allocation ().get_width () > 1; }));
	EXPECT_LT (source.get_allocation ().get_width (), text_w / 2);
	session->routes ().remove_route (wide);

	insert->remove_sidechain ();
	EXPECT_EQ (0, own->remove_processor (insert));
	session->routes ().remove_route (key);
	session->routes ().remove_route (keys);
	session->routes ().remove_route (own);
	run_pending ();
}

/* A route chosen for an audio port gets a send before its fader whose
 * ports feed the port; the port's row then holds a "Send" slider that
 * sets the send's level (moved with the real pointer), and the port
 * menu's "Routing Grid" opens the grid of the side chain's input. */
TEST_F (PinDialogTest, ASideChainSendsRowSetsItsLevelAndTheRoutingGridOpens)
{
	boost::shared_ptr<Route> own = session->routes ().new_audio_route (2, 2, nullptr, 1, "Keyed").front ();
	ASSERT_EQ (0, own->add_processor (insert));
	boost::shared_ptr<Route> key = session->routes ().new_audio_track (1, 2, nullptr, 1, "Voice").front ();
	PluginPinWidget& w = widget ();
	ASSERT_TRUE (insert->add_sidechain ());
	ASSERT_TRUE (until ([&] { return column (w.sidechain_table (), 0).size () == 1; }));
	EXPECT_TRUE (w.sidechain_controls ().empty ()) << "a port fed by nothing";

	ASSERT_TRUE (click (*column (w.sidechain_table (), 0).front ()));
	ASSERT_TRUE (choose (w.input_menu (), "Voice"));
	ASSERT_TRUE (until ([&] { return w.sidechain_controls ().size () == 1; }));
	boost::shared_ptr<Send> send;
	for (auto const& p : key->processors ()) {
		if (boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (p)) {
			send = s->output () ? s : send;
		}
	}
	ASSERT_TRUE (send);
	EXPECT_EQ (PreFader, key->placement_of (*send));
	boost::shared_ptr<IO> io = insert->sidechain_input ();
	EXPECT_TRUE (send->output ()->connected_to (io->audio (0)->full_name ()));
	EXPECT_EQ ((std::vector<std::string> { "SC Voice (1)" }), texts (column (w.sidechain_table (), 0)));
	/* the route feeds the side chain now: not offered again */
	ASSERT_TRUE (click (*column (w.sidechain_table (), 0).front ()));
	ASSERT_TRUE (until ([&] { return w.input_menu ().get_mapped (); }));
	EXPECT_EQ ((std::vector<std::string> { "Disconnect", "-", "Routing Grid" }), labels (w.input_menu ()));
	w.input_menu ().popdown ();
	settle ();

	/* a drag to the left lowers the level */
	PluginPinWidget::Control& c = *w.sidechain_controls ().front ();
	EXPECT_EQ ("ProcessorControlSlider", c.slider ().get_name ());
	EXPECT_EQ ("Send", c.slider ().text ()) << "the label is written on the slider";
	EXPECT_EQ (0u, c.tooltip ().tip ().find ("Send: ")) << c.tooltip ().tip ();
	const double before = send->gain_control ()->get_value ();
	ASSERT_TRUE (until ([&] { return c.slider ().get_allocation ().get_width () > 20; }));
	ASSERT_TRUE (drag (c.slider (), -c.slider ().get_allocation ().get_width () / 3, 0));
	ASSERT_TRUE (until ([&] { return send->gain_control ()->get_value () < before; }))
		<< send->gain_control ()->get_value ();
	EXPECT_NEAR (send->gain_control ()->interface_to_internal (c.adjustment ().get_value ()),
		     send->gain_control ()->get_value (), 1e-6);
	/* and follows the level set elsewhere, without sending it back */
	std::string const tip = c.tooltip ().tip ();
	send->gain_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	ASSERT_TRUE (until ([&] {
		return std::fabs (c.adjustment ().get_value () - send->gain_control ()->internal_to_interface (1.0)) <
		       1e-6;
	}));
	EXPECT_DOUBLE_EQ (1.0, send->gain_control ()->get_value ());
	EXPECT_NE (tip, c.tooltip ().tip ()) << "the tooltip tells the new value";

	ASSERT_TRUE (click (*column (w.sidechain_table (), 0).front ()));
	ASSERT_TRUE (choose (w.input_menu (), "Routing Grid"));
	ASSERT_TRUE (until ([&] { return w.sidechain_io_window () && w.sidechain_io_window ()->is_visible (); }));
	EXPECT_EQ (io, w.sidechain_io_window ()->selector ().io ());

	/* a right click on the source button raises the same window */
	w.sidechain_io_window ()->hide ();
	ASSERT_TRUE (until ([&] { return !w.sidechain_io_window ()->is_visible (); }));
	ASSERT_TRUE (click (*column (w.sidechain_table (), 0).front (), 3));
	ASSERT_TRUE (until ([&] { return w.sidechain_io_window ()->is_visible (); }));

	/* "Disconnect": the row has no slider, and the send made for the
	 * port leaves its route */
	w.sidechain_io_window ()->hide ();
	ASSERT_TRUE (until ([&] { return !w.sidechain_io_window ()->is_visible (); }));
	settle ();
	ASSERT_TRUE (click (*column (w.sidechain_table (), 0).front ()));
	ASSERT_TRUE (choose (w.input_menu (), "Disconnect"));
	ASSERT_TRUE (until ([&] {
		return w.sidechain_controls ().empty () &&
		       texts (column (w.sidechain_table (), 0)) == std::vector<std::string> { "-" };
	}));
	auto procs = key->processors ();
	EXPECT_EQ (procs.end (), std::find (procs.begin (), procs.end (), send)) << "the send removed";
	insert->remove_sidechain ();
	ASSERT_TRUE (until ([&] { return !w.sidechain_io_window (); })) << "the grid goes with the side chain";
	EXPECT_EQ (0, own->remove_processor (insert));
	session->routes ().remove_route (key);
	session->routes ().remove_route (own);
	run_pending ();
}

TEST (PinDiagramSize, FollowsTheCountsAndTheScale)
{
	struct Case {
		const char* what;
		ChanCount io, pins;
		uint32_t instances, sidechain;
		uint32_t w, h;
	} const cases[] = {
		{ "ten pins", ChanCount (DataType::AUDIO, 12), ChanCount (DataType::AUDIO, 10), 1, 0, 350, 200 },
		{ "eleven pins", ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 11), 1, 0, 380, 200 },
		{ "two keys", ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), 1, 2, 350, 200 },
		{ "three keys", ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), 1, 3, 350, 220 },
		{ "five keys", ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), 1, 5, 350, 260 },
		{ "eight instances", ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), 8, 0, 530, 200 },
		{ "twelve instances", ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), 12, 0, 770, 200 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		uint32_t w = 0, h = 0;
		PluginPinWidget::request_size (c.io, c.io, c.pins, c.pins, c.instances, c.sidechain, 10, 40, w, h);
		EXPECT_EQ (c.w, w);
		EXPECT_EQ (c.h, h);
	}
	/* a width above 300 rounds up to a multiple of 10: 13 ports of 25
	 * make 325, asked for as 330 + 50 */
	uint32_t w = 0, h = 0;
	PluginPinWidget::request_size (ChanCount (DataType::AUDIO, 13), ChanCount (), ChanCount (), ChanCount (), 1, 0,
				       10, 40, w, h);
	EXPECT_EQ (380u, w);

	struct Scale {
		float s;
		double pin, mx, my;
	} const scales[] = {
		{ 1.f, 10, 28, 40 },  { 1.5f, 16, 42, 60 }, { 2.f, 20, 56, 80 },
		{ 0.75f, 8, 24, 36 }, { 0.8f, 10, 24, 36 }, { 0.9f, 10, 26, 36 },
	};
	for (Scale const& c : scales) {
		SCOPED_TRACE (c.s);
		double pin, mx, my;
		PluginPinWidget::scaled_sizes (c.s, pin, mx, my);
		EXPECT_EQ (c.pin, pin);
		EXPECT_EQ (c.mx, mx);
		EXPECT_EQ (c.my, my);
	}
}

TEST_F (PinDialogTest, MidiPinsNamesAndKeyPinsAreShown)
{
	boost::shared_ptr<PluginInsert> keyed (new PluginInsert (
		*session, "Keyed", [] () { return boost::shared_ptr<Plugin> (new Keyed); }, 2));
	/* alone on the screen, under the pointer */
	dialog->hide ();
	PluginPinDialog d (keyed);
	d.move (40, 40);
	d.show_all ();
	PluginPinWidget& w = d.widget ();
	ASSERT_TRUE (until ([&] {
		return d.get_window () && d.get_window ()->is_viewable () &&
		       w.diagram ().get_allocation ().get_width () > 100;
	}));
	settle ();

	std::vector<std::string> got;
	for (W::CtrlWidget const& e : w.elements ()) {
		got.push_back (string_compose ("%1 %2 %3 %4 %5%6", (int) e.elem->ctrl_type,
					       e.elem->data_type.symbol () == DataType::MIDI ? "midi" : "audio",
					       e.elem->index, e.elem->instance, e.name,
					       e.elem->sidechain ? " key" : ""));
	}
	/* inputs, outputs, then the instance's pins: MIDI first */
	EXPECT_EQ ((std::vector<std::string> { "0 midi 0 0 ", "0 audio 0 0 ", "0 audio 1 0 ", "3 midi 0 0 ",
					       "3 audio 0 0 ", "3 audio 1 0 ", "1 midi 0 0 events", "1 audio 0 0 main",
					       "1 audio 1 0 key key", "2 audio 0 0 result" }),
		   got);

	/* the MIDI pin lies left of the audio ones and is drawn in its own colour */
	int mx, my, ax, ay;
	ASSERT_TRUE (w.element_position (W::PluginInput, 0, 0, mx, my, DataType::MIDI));
	ASSERT_TRUE (w.element_position (W::PluginInput, 0, 0, ax, ay));
	EXPECT_LT (mx, ax);
	EXPECT_EQ (my, ay);
	Glib::RefPtr<Gdk::Pixbuf> const p = grab_pixels (w.diagram ());
	auto pixel = [&] (int x, int y) {
		guint8 const* px = p->get_pixels () + y * p->get_rowstride () + x * p->get_n_channels ();
		return std::vector<int> { px[0], px[1], px[2] };
	};
	EXPECT_EQ ((std::vector<int> { 150, 9, 9 }), pixel (mx, my));
	EXPECT_EQ ((std::vector<int> { 74, 138, 14 }), pixel (ax, ay));

	/* a pin's name shows over it while the pointer is on it */
	int sx, sy;
	ASSERT_TRUE (screen_origin (w.diagram (), sx, sy));
	Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (w.diagram ());
	/* from off the pins, wherever an earlier case left the pointer */
	ASSERT_TRUE (move_pointer (sx + 2, sy + 2));
	ASSERT_TRUE (move_pointer (sx + ax, sy + ay));
	ASSERT_TRUE (until ([&] {
		for (W::CtrlWidget const& e : w.elements ()) {
			if (e.prelight) {
				return e.name == "main";
			}
		}
		return false;
	}));
	ASSERT_TRUE (until ([&] {
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (w.diagram ());
		return differing_pixels (before, after, PixelBox { ax - 30, std::max (0, ay - 30), ax + 30, ay - 5 }) >
		       20;
	}));
}

/* While the session records, each side-chain action of the panel only
 * says so, and changes nothing. */
/* The route's MIDI is routed by hand as audio is: a right click on the
 * plug-in's MIDI pin or on the insert's MIDI output takes its connection
 * away, a drag from the insert's MIDI input makes it again, and the
 * diagram draws each. */
TEST_F (PinDialogTest, TheRoutesMidiIsConnectedAndDisconnectedByHand)
{
	dialog.reset ();
	insert.reset (new PluginInsert (
		*session, "Keyed", [] () { return boost::shared_ptr<Plugin> (new Keyed); }, 2));
	ASSERT_NO_FATAL_FAILURE (show_dialog ());
	auto heard = [&] () {
		bool v;
		return insert->input_map (0).get (DataType::MIDI, 0, &v) == 0 && v;
	};
	auto passed = [&] () {
		bool v;
		return insert->thru_map ().get (DataType::MIDI, 0, &v) == 0 && v;
	};
	ASSERT_TRUE (heard () && passed ());
	struct Step {
		const char* what;
		W::CtrlType k;
		uint32_t instance;
		W::CtrlType to; // the drag's end, or the same kind for a right click
		bool heard, passed;
	} const steps[] = {
		{ "a right click on the MIDI pin", W::PluginInput, 0, W::PluginInput, false, true },
		{ "a right click on the MIDI output", W::InsertOutput, 0, W::InsertOutput, false, false },
		{ "the MIDI input dragged to the pin", W::InsertInput, 0, W::PluginInput, true, false },
		{ "the MIDI input dragged to the output", W::InsertInput, 0, W::InsertOutput, true, true },
	};
	for (Step const& c : steps) {
		SCOPED_TRACE (c.what);
		Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (widget ().diagram ());
		int x0, y0, x1, y1;
		ASSERT_TRUE (point (c.k, c.instance, 0, x0, y0, DataType::MIDI));
		if (c.k == c.to) {
			ASSERT_TRUE (click_at (x0, y0, 3));
		} else {
			ASSERT_TRUE (point (c.to, 0, 0, x1, y1, DataType::MIDI));
			ASSERT_TRUE (drag_between (x0, y0, x1, y1));
		}
		EXPECT_TRUE (until ([&] { return heard () == c.heard && passed () == c.passed; }));
		EXPECT_TRUE (insert->custom_mapping ());
		settle ();
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (widget ().diagram ());
		EXPECT_GT (
			differing_pixels (before, after, PixelBox { 0, 0, after->get_width (), after->get_height () }),
			20);
	}
}

/* Each change in the pin window marks the session modified and is one
 * step of its history: undone the insert is as it was, redone as the
 * change left it, and the saved file keeps what it left. */
TEST_F (PinDialogTest, EveryPinChangeMarksTheSessionAndIsOneUndoStep)
{
	dialog.reset ();
	insert.reset (new PluginInsert (
		*session, "Keyed", [] () { return boost::shared_ptr<Plugin> (new Keyed); }, 2));
	ASSERT_NO_FATAL_FAILURE (in_a_route ());
	ASSERT_NO_FATAL_FAILURE (show_dialog ());
	auto config = [&] () {
		std::unique_ptr<XMLNode> n (insert->config_state ());
		return XMLNode (*n);
	};
	/* the insert's node in the saved file */
	auto saved = [&] () -> std::unique_ptr<XMLTree> {
		std::unique_ptr<XMLTree> t (new XMLTree);
		t->read (Glib::build_filename (session->path (), session->snapshot_name () + statefile_suffix));
		return t;
	};
	auto saved_insert = [] (XMLTree const& t) -> XMLNode const* {
		std::vector<XMLNode const*> todo { t.root () };
		while (!todo.empty ()) {
			XMLNode const* n = todo.back ();
			todo.pop_back ();
			std::string label;
			if (n->name () == "Processor" && n->get_property ("label", label) && label == "keyed") {
				return n;
			}
			for (XMLNode const* c : n->children ()) {
				todo.push_back (c);
			}
		}
		return nullptr;
	};
	struct Step {
		const char* what;
		std::function<bool ()> act;
		std::string name;
		std::function<bool (XMLNode const&)> kept;
	} const steps[] = {
		{ "the side chain added", [&] () { return click (widget ().sidechain_button ()); }, "change sidechain",
		  [] (XMLNode const& n) { return n.child ("Sidechain") != nullptr; } },
		{ "the configuration set by hand", [&] () { return click (widget ().manual_config_button ()); },
		  "change plugin configuration", [] (XMLNode const& n) { return n.child ("PinMap") != nullptr; } },
		{ "the MIDI pin's connection taken away",
		  [&] () {
			  int x, y;
			  return point (W::PluginInput, 0, 0, x, y, DataType::MIDI) && click_at (x, y, 3);
		  },
		  "change pin connections",
		  [] (XMLNode const& n) {
			  XMLNode const* m = n.child ("PinMap");
			  bool midi = true;
			  return m && m->get_property ("midi", midi) && !midi;
		  } },
	};
	for (Step const& c : steps) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (0, session->state ().save_state (""));
		ASSERT_FALSE (session->dirty ());
		XMLNode const before = config ();
		ASSERT_TRUE (c.act ());
		ASSERT_TRUE (until ([&] { return !(config () == before); }));
		EXPECT_TRUE (session->dirty ()) << "the title has its star";
		EXPECT_EQ (c.name, session->undo ().next_undo ());
		XMLNode const after = config ();
		session->undo ().undo (1);
		EXPECT_TRUE (until ([&] { return config () == before; })) << "undone";
		session->undo ().redo (1);
		EXPECT_TRUE (until ([&] { return config () == after; })) << "redone";
		ASSERT_EQ (0, session->state ().save_state (""));
		std::unique_ptr<XMLTree> const t = saved ();
		XMLNode const* n = saved_insert (*t);
		ASSERT_TRUE (n);
		EXPECT_TRUE (c.kept (*n)) << "kept in the file";
	}
}

/* A MIDI effect's MIDI output and a side chain's MIDI input take
 * connections as the route's MIDI does: a right click takes the effect's
 * output away, a drag makes it again, and a drag from the side chain's
 * MIDI input leads that port into the effect's pin. */
TEST_F (PinDialogTest, AMidiOutputAndASideChainsMidiInputTakeConnections)
{
	dialog.reset ();
	insert.reset (new PluginInsert (
		*session, "MidiFx", [] () { return boost::shared_ptr<Plugin> (new MidiFx); }, 2));
	boost::shared_ptr<Route> own = session->routes ().new_midi_track (1, "Fx").front ();
	ASSERT_EQ (0, own->add_processor (insert));
	ASSERT_TRUE (insert->add_sidechain ());
	ASSERT_TRUE (insert->add_sidechain_port (DataType::MIDI));
	ASSERT_NO_FATAL_FAILURE (show_dialog ());
	/* the index a map leads MIDI to or from, -1 for none */
	auto midi_of = [] (ChanMapping const& m) {
		bool v;
		const uint32_t k = m.get (DataType::MIDI, 0, &v);
		return v ? (int) k : -1;
	};
	EXPECT_EQ (midi_of (insert->output_map (0)), 0) << "the effect's own MIDI goes on";
	EXPECT_EQ (midi_of (insert->thru_map ()), -1) << "in place of the route's";
	struct Step {
		const char* what;
		W::CtrlType k;
		uint32_t index;
		W::CtrlType to; // the drag's end, or the same kind for a right click
		int in, out;
	} const steps[] = {
		{ "a right click on the effect's MIDI output", W::PluginOutput, 0, W::PluginOutput, 0, -1 },
		{ "the effect's MIDI output dragged to the insert's", W::PluginOutput, 0, W::InsertOutput, 0, 0 },
		{ "the side chain's MIDI input dragged to the effect's pin", W::InsertInput, 1, W::PluginInput, 1, 0 },
	};
	for (Step const& c : steps) {
		SCOPED_TRACE (c.what);
		Glib::RefPtr<Gdk::Pixbuf> const before = grab_pixels (widget ().diagram ());
		int x0, y0, x1, y1;
		ASSERT_TRUE (point (c.k, 0, c.index, x0, y0, DataType::MIDI));
		if (c.k == c.to) {
			ASSERT_TRUE (click_at (x0, y0, 3));
		} else {
			ASSERT_TRUE (point (c.to, 0, 0, x1, y1, DataType::MIDI));
			ASSERT_TRUE (drag_between (x0, y0, x1, y1));
		}
		EXPECT_TRUE (until ([&] {
			return midi_of (insert->input_map (0)) == c.in && midi_of (insert->output_map (0)) == c.out;
		}));
		EXPECT_EQ (midi_of (insert->thru_map ()), -1);
		settle ();
		Glib::RefPtr<Gdk::Pixbuf> const after = grab_pixels (widget ().diagram ());
		EXPECT_GT (
			differing_pixels (before, after, PixelBox { 0, 0, after->get_width (), after->get_height () }),
			20);
	}
	dialog.reset ();
	EXPECT_EQ (0, own->remove_processor (insert));
	session->routes ().remove_route (own);
	run_pending ();
}

TEST_F (PinDialogTest, WhileRecordingTheSidechainPanelOnlyWarns)
{
	boost::shared_ptr<Route> own = session->routes ().new_audio_route (2, 2, nullptr, 1, "Held").front ();
	ASSERT_EQ (0, own->add_processor (insert));
	boost::shared_ptr<Track> armed = boost::dynamic_pointer_cast<Track> (
		session->routes ().new_audio_track (1, 2, nullptr, 1, "Armed").front ());
	ASSERT_TRUE (armed);
	PluginPinWidget& w = widget ();
	ASSERT_TRUE (insert->add_sidechain ());
	ASSERT_TRUE (insert->add_sidechain_port (DataType::AUDIO));
	ASSERT_TRUE (until ([&] { return column (w.sidechain_table (), 0).size () == 2; }));
	const ChanCount ports = insert->n_sidechain_ports ();

	armed->rec_enable_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	session->record ().maybe_enable_record ();
	session->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (until ([&] { return session->record ().actively_recording (); }));

	SorrelWidgets::SorrelButton& source = *column (w.sidechain_table (), 0).front ();
	SorrelWidgets::SorrelButton& remove = *column (w.sidechain_table (), 1).front ();
	/* the source button's own press and release, as the toolkit hands them */
	auto button_event = [&source] (GdkEventType type, guint button) {
		GdkEvent* ev = gdk_event_new (type);
		ev->button.window = GDK_WINDOW (g_object_ref (source.get_window ()->gobj ()));
		ev->button.button = button;
		ev->button.time = GDK_CURRENT_TIME;
		gtk_widget_event (GTK_WIDGET (source.gobj ()), ev);
		gdk_event_free (ev);
	};
	struct Case {
		const char* what;
		std::function<void ()> act;
	} const cases[] = {
		{ "add an audio port", [&] { w.add_sc_audio_button ().signal_clicked (); } },
		{ "add a MIDI port", [&] { w.add_sc_midi_button ().signal_clicked (); } },
		{ "remove a port", [&] { remove.signal_clicked (); } },
		{ "left press on the source", [&] { button_event (GDK_BUTTON_PRESS, 1); } },
		{ "right press on the source", [&] { button_event (GDK_BUTTON_PRESS, 3); } },
		{ "right release on the source", [&] { button_event (GDK_BUTTON_RELEASE, 3); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		MessageBox const m = answer_message (c.act);
		EXPECT_EQ (Gtk::MESSAGE_WARNING, m.type);
		EXPECT_EQ ("Cannot perform operation while actively recording.", m.text);
		run_pending ();
		EXPECT_EQ (ports, insert->n_sidechain_ports ());
		EXPECT_FALSE (w.input_menu ().get_mapped ());
		EXPECT_FALSE (w.sidechain_io_window ());
	}

	session->transport ().request_stop ();
	session->record ().disable_record (false);
	ASSERT_TRUE (until ([&] {
		return !session->record ().actively_recording () && !session->transport ().transport_rolling ();
	}));
	armed->rec_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	insert->remove_sidechain ();
	EXPECT_EQ (0, own->remove_processor (insert));
	session->routes ().remove_route (armed);
	session->routes ().remove_route (own);
	run_pending ();
}
