/* The MIDI page's port tables over a JACK server with MIDI ports of other
 * programs: each port in its table, its flags and name written to the
 * engine and shown once the engine tells them. */
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>

#include <glibmm/miscutils.h>

#include "kiln/xml++.h"

#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "editor/editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "preferences/option.h"
#include "preferences/rc_option_editor.h"
#include "preferences/rc_option_rows.h"
#include "tests/app_fixture.h"
#include "tests/jack_app_fixture.h"
#include "tests/pointer.h"

namespace {

/* the full names a table shows, with one column each */
std::vector<std::string>
names_in (MidiPortOptions& m, Gtk::TreeView& v)
{
	std::vector<std::string> r;
	if (Glib::RefPtr<Gtk::TreeModel> model = v.get_model ()) {
		for (Gtk::TreeModel::Row const& row : model->children ()) {
			r.push_back (row[m.columns ().name]);
		}
	}
	return r;
}

Gtk::TreeModel::Row
row_of (MidiPortOptions& m, Gtk::TreeView& v, std::string const& name)
{
	for (Gtk::TreeModel::Row const& row : v.get_model ()->children ()) {
		if (std::string (row[m.columns ().name]) == name) {
			return row;
		}
	}
	ADD_FAILURE () << "no row " << name;
	return *v.get_model ()->children ().begin ();
}

} // namespace

class MidiPortsTest : public AppFixture
{
protected:
	static inline jack_client_t* other = nullptr;

	static void SetUpTestSuite ()
	{
		start_on_jack_session ("/tmp/mz-midiports-XXXXXX", false, [] () {
			/* flags kept from an earlier run, for a port not there now */
			XMLNode* root = new XMLNode ("MidiPortFlags");
			XMLNode* p = root->add_child ("Port");
			p->set_property ("name", std::string ("keys:earlier"));
			p->set_property ("flags", int (SORREL::MidiPortControl));
			XMLTree t;
			t.set_root (root);
			ASSERT_TRUE (t.write (SORREL::PortManager::midi_port_flags_file ()));
		});
		if (!jack_server || HasFatalFailure ()) {
			return;
		}
		other = jack_client_open ("keys", JackNoStartServer, nullptr);
		ASSERT_TRUE (other);
		ASSERT_TRUE (jack_port_register (other, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
		ASSERT_TRUE (jack_port_register (other, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
		ASSERT_EQ (0, jack_activate (other));
	}

	static void TearDownTestSuite ()
	{
		if (other) {
			jack_client_close (other);
			other = nullptr;
		}
		stop_jack_session ();
	}

	void SetUp () override
	{
		if (!jack_server) {
			GTEST_SKIP () << "no jackd: the MIDI port tables are not tried";
		}
		ASSERT_TRUE (ui && ui->preferences_ptr ());
		for (auto const& p : ui->preferences_ptr ()->pages ()) {
			for (OptionEditorComponent* c : p.second->components) {
				if (MidiPortOptions* m = dynamic_cast<MidiPortOptions*> (c)) {
					ports = m;
				}
			}
		}
		ASSERT_TRUE (ports);
	}

	MidiPortOptions* ports = nullptr;
};

TEST_F (MidiPortsTest, EachPortStandsInItsTableWithItsFlagsAndName)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	/* shown, the page follows the engine */
	ui->show_tabbable (ui->preferences_ptr ());
	ui->preferences_ptr ()->set_current_page ("MIDI");
	std::string const out = "keys:out", in = "keys:in";
	ASSERT_TRUE (run_until (
		[&] {
			std::vector<std::string> const i = names_in (*ports, ports->inputs ());
			return std::find (i.begin (), i.end (), out) != i.end ();
		},
		5000));
	EXPECT_EQ (names_in (*ports, ports->inputs ()), std::vector<std::string> { out }) << "it sends to us";
	EXPECT_EQ (names_in (*ports, ports->outputs ()), std::vector<std::string> { in });
	EXPECT_EQ (ports->inputs ().get_columns ().size (), 4u);
	EXPECT_EQ (ports->outputs ().get_columns ().size (), 3u) << "no Follow Selection for outputs";

	/* plain functions, not member-function pointers: with its
	 * undefined-behaviour checks, GCC 12 keeps the object of such a call
	 * only on the path for a virtual member, and a non-virtual one is
	 * called on a stale address */
	using Toggle = void (*) (MidiPortOptions&, std::string const&, Gtk::TreeView*);
	struct Case {
		const char* column;
		SORREL::MidiPortFlags flag;
		Toggle toggle;
		Gtk::TreeModelColumn<bool> const MidiPortOptions::MidiPortColumns::*cell;
	} const cases[] = {
		{ "music", SORREL::MidiPortMusic,
		  [] (MidiPortOptions& m, std::string const& p, Gtk::TreeView* v) {
			  m.midi_music_column_toggled (p, v);
		  },
		  &MidiPortOptions::MidiPortColumns::music_data },
		{ "control", SORREL::MidiPortControl,
		  [] (MidiPortOptions& m, std::string const& p, Gtk::TreeView* v) {
			  m.midi_control_column_toggled (p, v);
		  },
		  &MidiPortOptions::MidiPortColumns::control_data },
		{ "selection", SORREL::MidiPortSelection,
		  [] (MidiPortOptions& m, std::string const& p, Gtk::TreeView* v) {
			  m.midi_selection_column_toggled (p, v);
		  },
		  &MidiPortOptions::MidiPortColumns::selection },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.column);
		for (bool on : { true, false }) {
			c.toggle (*ports, "0", &ports->inputs ());
			EXPECT_EQ ((e->midi_port_information (out).properties & c.flag) != 0, on);
			ASSERT_TRUE (run_until (
				[&] {
					return bool (row_of (*ports, ports->inputs (),
							     out)[ports->columns ().*c.cell]) == on;
				},
				5000))
				<< "the row shows the engine's flag";
		}
	}

	ports->pretty_name_edit ("0", "Stage Piano", &ports->outputs ());
	EXPECT_EQ (e->midi_port_information (in).pretty_name, "Stage Piano");
	ASSERT_TRUE (run_until (
		[&] {
			return std::string (row_of (*ports, ports->outputs (), in)[ports->columns ().pretty_name]) ==
			       "Stage Piano";
		},
		5000));

	/* a port that goes leaves its table; its flags stay with the engine */
	e->add_midi_port_flags (in, SORREL::MidiPortControl);
	jack_port_unregister (other, jack_port_by_name (other, in.c_str ()));
	ASSERT_TRUE (run_until ([&] { return names_in (*ports, ports->outputs ()).empty (); }, 5000));
	EXPECT_FALSE (e->midi_port_information (in).exists);
	EXPECT_EQ (e->midi_port_information (in).properties, SORREL::MidiPortControl);
	e->remove_midi_port_flags (in, SORREL::MidiPortControl);
}

/* While another page is shown the tables stand still; showing the page
 * again refills them. Without any MIDI port both tables are hidden, and
 * they come back with the first port that appears. */
TEST_F (MidiPortsTest, TheTablesFollowTheEngineOnlyWhileShownAndHideWithoutPorts)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	Gtk::TreeView& inputs = ports->inputs ();
	Gtk::TreeView& outputs = ports->outputs ();
	auto lists = [&] (Gtk::TreeView& v, std::string const& name) {
		std::vector<std::string> const n = names_in (*ports, v);
		return std::find (n.begin (), n.end (), name) != n.end ();
	};
	/* a notice of the port set, run in the GUI thread after the table's own */
	int told = 0;
	Kiln::ScopedConnection seen;
	e->PortRegisteredOrUnregistered.connect (
		seen, MISSING_INVALIDATOR, [&told] () { ++told; }, ui);
	auto register_port = [&] (char const* name, unsigned long flags) {
		int const before = told;
		jack_port_t* p = jack_port_register (other, name, JACK_DEFAULT_MIDI_TYPE, flags, 0);
		EXPECT_TRUE (p) << name;
		EXPECT_TRUE (run_until ([&] { return told > before; }, 5000)) << name;
		run_pending ();
	};
	auto unregister_port = [&] (std::string const& full) {
		jack_port_t* p = jack_port_by_name (other, full.c_str ());
		if (!p || !jack_port_is_mine (other, p)) {
			return false;
		}
		int const before = told;
		jack_port_unregister (other, p);
		EXPECT_TRUE (run_until ([&] { return told > before; }, 5000)) << full;
		run_pending ();
		return true;
	};

	ui->show_tabbable (ui->preferences_ptr ());
	ui->preferences_ptr ()->set_current_page ("MIDI");
	ASSERT_TRUE (run_until ([&] { return inputs.get_mapped () && lists (inputs, "keys:out"); }, 5000));

	ui->preferences_ptr ()->set_current_page ("Audio");
	ASSERT_TRUE (run_until ([&] { return !inputs.get_mapped (); }, 5000));
	register_port ("pad", JackPortIsOutput);
	EXPECT_TRUE (e->midi_port_information ("keys:pad").exists);
	EXPECT_FALSE (lists (inputs, "keys:pad")) << "not refilled while the page is hidden";
	ui->preferences_ptr ()->set_current_page ("MIDI");
	ASSERT_TRUE (run_until ([&] { return inputs.get_mapped (); }, 5000));
	EXPECT_TRUE (lists (inputs, "keys:pad")) << "refilled when shown again";

	/* flags keep a port known when it is gone: they are set aside */
	std::vector<std::string> known;
	e->get_known_midi_ports (known);
	std::vector<std::pair<std::string, int>> flags;
	for (std::string const& n : known) {
		int const f = e->midi_port_information (n).properties;
		if (f) {
			flags.emplace_back (n, f);
			e->remove_midi_port_flags (n, SORREL::MidiPortFlags (f));
		}
	}
	bool const had_in = unregister_port ("keys:in");
	unregister_port ("keys:pad");
	unregister_port ("keys:out");
	known.clear ();
	e->get_known_midi_ports (known);
	ASSERT_TRUE (known.empty ()) << known.front ();
	EXPECT_TRUE (run_until ([&] { return !inputs.get_visible () && !outputs.get_visible (); }, 5000))
		<< "no MIDI port at all";

	register_port ("out", JackPortIsOutput);
	EXPECT_TRUE (run_until ([&] { return inputs.get_visible () && lists (inputs, "keys:out"); }, 5000));
	EXPECT_TRUE (outputs.get_visible ());
	if (had_in) {
		register_port ("in", JackPortIsInput);
		EXPECT_TRUE (run_until ([&] { return lists (outputs, "keys:in"); }, 5000));
	}
	for (auto const& f : flags) {
		for (int bit : { 1, 2, 4 }) {
			if (f.second & bit) {
				e->add_midi_port_flags (f.first, SORREL::MidiPortFlags (bit));
			}
		}
	}
}

/* The selection flag ticked with the pointer, and the option that turns
 * following on: the first selected MIDI track's input is connected to the
 * flagged port, and only that track's; selecting another moves the
 * connection. The flags are read from the configuration folder's file at
 * the start, are in it at once, and reading it back gives them again. */
TEST_F (MidiPortsTest, TheFirstSelectedMidiTrackFollowsTheFlaggedPorts)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	SORREL::Session* s = ui->session ();
	Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	ASSERT_TRUE (s && ed);
	EXPECT_EQ (e->midi_port_information ("keys:earlier").properties, SORREL::MidiPortControl)
		<< "read at the start";
	e->remove_midi_port_flags ("keys:earlier", SORREL::MidiPortControl);
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tracks = s->routes ().new_midi_track (2, "Keys");
	ASSERT_EQ (tracks.size (), 2u);
	boost::shared_ptr<SORREL::MidiTrack> a = tracks.front (), b = tracks.back ();
	run_pending ();
	RouteTimeAxisView* la = nullptr;
	RouteTimeAxisView* lb = nullptr;
	ASSERT_TRUE (run_until ([&] { return (la = ed->rtav_from_route (a)) && (lb = ed->rtav_from_route (b)); }));
	std::string const out = "keys:out";
	ed->get_selection ().set (la);
	run_pending ();
	EXPECT_FALSE (a->midi_input ()->connected_to (out)) << "nothing follows while the option is off";

	ui->show_tabbable (ui->preferences_ptr ());
	ui->preferences_ptr ()->set_current_page ("MIDI");
	Gtk::TreeView& inputs = ports->inputs ();
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (inputs.get_toplevel ());
	ASSERT_TRUE (top);
	top->present ();
	ASSERT_TRUE (run_until (
		[&] {
			return inputs.get_mapped () && inputs.get_model () &&
			       !inputs.get_model ()->children ().empty ();
		},
		5000));
	settle ();
	run_pending ();
	ASSERT_EQ (names_in (*ports, inputs), std::vector<std::string> { out });

	/* the Follow Selection cell, then the option's box, with the pointer */
	Gdk::Rectangle const cell = screen_cell (inputs, "0", 3);
	ASSERT_TRUE (click_at (cell.get_x () + cell.get_width () / 2, cell.get_y () + cell.get_height () / 2));
	ASSERT_TRUE (run_until (
		[&] { return (e->midi_port_information (out).properties & SORREL::MidiPortSelection) != 0; }, 5000));
	EXPECT_FALSE (a->midi_input ()->connected_to (out)) << "the option is still off";
	Gtk::CheckButton* follows = nullptr;
	for (OptionEditorComponent* c : ui->preferences_ptr ()->pages ().at ("MIDI")->components) {
		BoolOption* o = dynamic_cast<BoolOption*> (c);
		if (o && o->id () == "midi-input-follows-selection") {
			follows = o->button ();
		}
	}
	ASSERT_TRUE (follows);
	ASSERT_FALSE (follows->get_active ());
	ASSERT_TRUE (click (*follows));
	ASSERT_TRUE (run_until ([&] { return SORREL::Config->get_midi_input_follows_selection (); }));
	EXPECT_TRUE (run_until ([&] { return a->midi_input ()->connected_to (out); }, 5000));
	EXPECT_FALSE (b->midi_input ()->connected_to (out));

	/* another track selected: the connection moves; a selection with the
	 * first one in it again leaves it with the first */
	ed->get_selection ().set (lb);
	EXPECT_TRUE (run_until ([&] { return b->midi_input ()->connected_to (out); }, 5000));
	EXPECT_TRUE (run_until ([&] { return !a->midi_input ()->connected_to (out); }, 5000));
	std::list<TimeAxisView*> const both = { la, lb };
	ed->get_selection ().set (TrackViewList (both));
	EXPECT_TRUE (run_until ([&] { return a->midi_input ()->connected_to (out); }, 5000));
	EXPECT_TRUE (run_until ([&] { return !b->midi_input ()->connected_to (out); }, 5000));

	/* kept: the file has the flag, and reading it brings it back */
	std::string const file = SORREL::PortManager::midi_port_flags_file ();
	XMLTree saved (file);
	ASSERT_TRUE (saved.root ()) << file;
	std::vector<std::pair<std::string, int>> entries;
	for (XMLNode const* n : saved.root ()->children ("Port")) {
		std::string name;
		int f = 0;
		n->get_property ("name", name);
		n->get_property ("flags", f);
		entries.emplace_back (name, f);
	}
	EXPECT_EQ (entries, (std::vector<std::pair<std::string, int>> { { out, SORREL::MidiPortSelection } }));
	e->remove_midi_port_flags (out, SORREL::MidiPortSelection);
	EXPECT_EQ (e->midi_port_information (out).properties, SORREL::MidiPortFlags (0));
	ASSERT_TRUE (saved.write (file));
	e->load_midi_port_flags ();
	EXPECT_EQ (e->midi_port_information (out).properties, SORREL::MidiPortSelection);
	ASSERT_TRUE (run_until ([&] { return bool (row_of (*ports, inputs, out)[ports->columns ().selection]); }, 5000))
		<< "the table shows what was read";

	/* off again: the connections stay as they are */
	ASSERT_TRUE (click (*follows));
	ASSERT_TRUE (run_until ([&] { return !SORREL::Config->get_midi_input_follows_selection (); }));
	ed->get_selection ().set (lb);
	run_pending ();
	EXPECT_TRUE (a->midi_input ()->connected_to (out));
	e->remove_midi_port_flags (out, SORREL::MidiPortSelection);
	ed->get_selection ().clear ();
	s->routes ().remove_route (a);
	s->routes ().remove_route (b);
	run_pending ();
}
