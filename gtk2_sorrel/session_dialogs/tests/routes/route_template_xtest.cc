/* A route template saved from a track's lane, with its strip settings and
 * an aux send, and used by the add-tracks dialog: the new track has the
 * same processors and settings. An instrument fanned out from its lane,
 * and one fanned out by the plug-in setup's "Fan out" as it is added. */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <gtkmm/label.h>

#include <gtkmm/menuitem.h>

#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/decibels.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"
#include "sorrel/sorrel.h"

#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"
#include "processors/plugin_setup_dialog.h"
#include "session_dialogs/add_route_dialog.h"
#include "session_dialogs/save_template_dialog.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/render_level.h"

namespace {

SaveTemplateDialog*
shown_template_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		SaveTemplateDialog* d = dynamic_cast<SaveTemplateDialog*> (w);
		if (d && d->get_visible ()) {
			return d;
		}
	}
	return nullptr;
}

/* answers the next shown dialog of that title from inside its modal loop */
void
answer_dialog (std::string const& title, int response, bool& answered)
{
	Glib::signal_timeout ().connect (
		[title, response, &answered] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_visible () && w->get_title () == title && GTK_IS_DIALOG (w->gobj ())) {
					gtk_dialog_response (GTK_DIALOG (w->gobj ()), response);
					answered = true;
					return false;
				}
			}
			return true;
		},
		50);
}

/* what a template carries: the state without who and where the route is */
std::string
settings_of (SORREL::Route& r)
{
	std::unique_ptr<XMLNode> n (&r.get_state ());
	n->remove_property_recursively ("id");
	n->remove_property ("name");
	n->remove_property ("audio-playlist");
	n->remove_nodes_and_delete ("IO");
	n->remove_nodes_and_delete ("PresentationInfo");
	XMLTree t;
	t.set_root (new XMLNode (*n));
	return t.write_buffer ();
}

class RouteTemplateTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		/* the other suites of this program may have started it */
		if (ui) {
			return;
		}
		start_on_new_session ("/tmp/mz-route-template-XXXXXX");
	}

	/* a MIDI track playing the LV2 instrument of that URI through as many
	 * outputs, and its lane */
	static void instrument_track (char const* uri, uint32_t outputs, std::string const& name,
				      boost::shared_ptr<SORREL::MidiTrack>& t, RouteTimeAxisView*& lane)
	{
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		SORREL::PluginManager::instance ().refresh ();
		std::shared_ptr<SORREL::PluginInfo> synth;
		for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
			if (p->unique_id == uri) {
				synth = p;
			}
		}
		ASSERT_TRUE (synth) << uri << " is not installed";
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (
			SORREL::ChanCount (SORREL::DataType::MIDI, 1),
			SORREL::ChanCount (SORREL::DataType::AUDIO, outputs), false, synth, nullptr, nullptr, 1, name);
		ASSERT_EQ (1u, tl.size ());
		t = tl.front ();
		ASSERT_TRUE (t->the_instrument ());
		/* new tracks are at most stereo: widened to the instrument's outputs */
		t->output ()->ensure_ports (outputs);
		ASSERT_EQ (outputs, t->output ()->n_ports ().n_audio ());
		run_pending ();
		ASSERT_TRUE (run_until ([&] { return (lane = EditorCommands::instance ()->rtav_from_route (t)); }));
	}
};

/* an instrument of four outputs that may be set up with two or four */
class FourVoices : public SORREL::Plugin
{
public:
	FourVoices ()
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (4, out);
		_controls.assign (4, 0.f);
	}
	std::string name () const override { return "Four"; }
	std::string label () const override { return "four"; }
	std::string maker () const override { return "test"; }
	uint32_t unique_id () const override { return 4; }
	bool has_midi_input () const override { return true; }
	std::set<uint32_t> possible_output () const override { return { 2, 4 }; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, SORREL::Sample*) noexcept override {}
	void run (SORREL::pframes_t) noexcept override {}
};

} // namespace

TEST_F (RouteTemplateTest, ATemplateSavedFromALaneMakesTheSameTrack)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	boost::shared_ptr<SORREL::AudioTrack> lead = s->routes ().new_audio_track (1, 2, nullptr, 1, "Lead").front ();
	boost::shared_ptr<SORREL::Route> verb = s->routes ().new_audio_route (2, 2, nullptr, 1, "Plate").front ();
	lead->set_comment ("the lead voice");
	for (auto const& p : lead->processors ()) {
		if (auto ins = boost::dynamic_pointer_cast<SORREL::PluginInsert> (p)) {
			for (auto const& c : ins->controls ()) {
				c->set_value (c->lower () + (c->upper () - c->lower ()) * 0.7);
			}
		}
	}
	/* after the strip's controls, of which the fader is one */
	lead->gain_control ()->set_value (0.3);
	boost::shared_ptr<SORREL::InternalSend> send = s->sends ().add_internal_send (verb, -1, lead);
	ASSERT_TRUE (send);
	send->gain_control ()->set_value (0.25, Kiln::Controllable::NoGroup);
	run_pending ();
	RouteTimeAxisView* lane = 0;
	ASSERT_TRUE (run_until ([&] { return (lane = EditorCommands::instance ()->rtav_from_route (lead)); }));

	/* the dialog offers the route's name and comment and does not block */
	lane->save_as_template ();
	SaveTemplateDialog* d = shown_template_dialog ();
	ASSERT_TRUE (d);
	EXPECT_EQ (lead->name (), d->get_template_name ());
	EXPECT_EQ ("the lead voice", d->get_description ());
	d->name_entry ().set_text ("Lead Voice");
	d->response (Gtk::RESPONSE_ACCEPT);
	run_pending ();
	std::string const path = Glib::build_filename (SORREL::user_route_template_directory (),
						       std::string ("Lead Voice") + SORREL::template_suffix);
	ASSERT_TRUE (Glib::file_test (path, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (shown_template_dialog ());

	/* the same name again asks; declining keeps the dialog and the file */
	std::string const saved = Glib::file_get_contents (path);
	lead->gain_control ()->set_value (0.9);
	lane->save_as_template ();
	d = shown_template_dialog ();
	ASSERT_TRUE (d);
	d->name_entry ().set_text ("Lead Voice");
	bool answered = false;
	answer_dialog ("Confirm Template Overwrite", Gtk::RESPONSE_CANCEL, answered);
	d->response (Gtk::RESPONSE_ACCEPT);
	run_pending ();
	EXPECT_TRUE (answered);
	EXPECT_EQ (d, shown_template_dialog ()) << "still open for another name";
	EXPECT_EQ ("Lead Voice", d->get_template_name ());
	EXPECT_EQ (saved, Glib::file_get_contents (path));
	d->response (Gtk::RESPONSE_CANCEL);
	run_pending ();
	EXPECT_FALSE (shown_template_dialog ());
	lead->gain_control ()->set_value (0.3);

	/* the add-tracks dialog offers it and makes the same track */
	ActionManager::get_action ("Main", "AddTrackBus")->activate ();
	run_pending ();
	AddRouteDialog* add = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (add && add->get_visible ());
	bool listed = false;
	for (auto row : add->template_list ().get_model ()->children ()) {
		std::string name;
		row.get_value (0, name);
		if (name == "Lead Voice") {
			add->template_list ().get_selection ()->select (row);
			listed = true;
		}
	}
	ASSERT_TRUE (listed);
	SORREL::RouteList const before = s->routes ().get_routelist ();
	gtk_button_clicked (GTK_BUTTON (find_button (GTK_WIDGET (add->gobj ()), "Add and Close")));
	run_pending ();
	SORREL::RouteList made_list;
	for (boost::shared_ptr<SORREL::Route> const& r : s->routes ().get_routelist ()) {
		if (std::find (before.begin (), before.end (), r) == before.end ()) {
			made_list.push_back (r);
		}
	}
	ASSERT_EQ (1u, made_list.size ());
	boost::shared_ptr<SORREL::Route> made = made_list.front ();
	EXPECT_TRUE (made->is_track ());
	EXPECT_EQ (settings_of (*lead), settings_of (*made));
	boost::shared_ptr<SORREL::InternalSend> made_send = made->aux_send_for (*verb);
	ASSERT_TRUE (made_send) << "the send into the same bus";
	EXPECT_NEAR (0.25, made_send->gain_control ()->get_value (), 1e-6);
	EXPECT_EQ (lead->placement_of (*send), made->placement_of (*made_send));

	s->routes ().remove_route (made);
	s->routes ().remove_route (lead);
	s->routes ().remove_route (verb);
	g_unlink (path.c_str ());
}

/* An instrument whose outputs form one group is not fanned out: the user
 * is told, and no bus or track is made. */
TEST_F (RouteTemplateTest, AnInstrumentWithOneOutputGroupIsNotFannedOut)
{
	SORREL::Session* s = ui->session ();
	boost::shared_ptr<SORREL::MidiTrack> t;
	RouteTimeAxisView* lane = 0;
	ASSERT_NO_FATAL_FAILURE (instrument_track ("urn:martenzeta:test:probe-synth", 2, "Synth", t, lane));
	size_t const routes = s->routes ().get_routelist ().size ();
	Answers a { { { true, GTK_RESPONSE_OK } } };
	a.start ();
	lane->fan_out (true, true);
	ASSERT_EQ (1u, a.done);
	EXPECT_NE (std::string::npos, a.texts[0].find ("Instrument has only 1 output bus. Nothing to fan out."))
		<< a.texts[0];
	EXPECT_EQ (routes, s->routes ().get_routelist ().size ());
	s->routes ().remove_route (t);
}

/* An instrument with two output groups fans out into one stereo bus per
 * group, fed by that group's outputs, and the busses are grouped under
 * the instrument's name. */
TEST_F (RouteTemplateTest, AnInstrumentWithTwoOutputGroupsFansOutIntoTwoBusses)
{
	SORREL::Session* s = ui->session ();
	boost::shared_ptr<SORREL::MidiTrack> t;
	RouteTimeAxisView* lane = 0;
	ASSERT_NO_FATAL_FAILURE (instrument_track ("urn:martenzeta:test:fanout-probe", 4, "Quad", t, lane));
	size_t const routes = s->routes ().get_routelist ().size ();

	lane->fan_out (true, true);
	run_pending ();
	EXPECT_EQ (routes + 2, s->routes ().get_routelist ().size ());
	char const* const busses[] = { "Out 1+2(Quad)", "Out 3+4(Quad)" };
	std::vector<boost::shared_ptr<SORREL::Route>> made;
	for (int b = 0; b < 2; ++b) {
		SCOPED_TRACE (busses[b]);
		boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (busses[b]);
		ASSERT_TRUE (r);
		made.push_back (r);
		EXPECT_FALSE (boost::dynamic_pointer_cast<SORREL::Track> (r)) << "a bus";
		ASSERT_EQ (2u, r->input ()->n_ports ().n_audio ());
		for (uint32_t c = 0; c < 2; ++c) {
			for (uint32_t p = 0; p < 4; ++p) {
				EXPECT_EQ (p == (uint32_t) (2 * b) + c,
					   t->output ()->audio (p)->connected_to (r->input ()->audio (c)->full_name ()))
					<< "output " << p << " to input " << c;
			}
		}
		ASSERT_TRUE (r->route_group ());
		EXPECT_EQ (t->the_instrument ()->name (), r->route_group ()->name ());
	}
	for (boost::shared_ptr<SORREL::Route> const& r : made) {
		s->routes ().remove_route (r);
	}
	s->routes ().remove_route (t);
}

/* An instrument that names its port groups fans out into a bus per group,
 * named after the group, with an input for each of its ports, each
 * output wired to its channel in its group: a mono, a 5.1 and a group of
 * three whose ports interleave. A render plays each output on its own
 * channel of its bus, the instrument's outputs past the track's first two
 * included. */
TEST_F (RouteTemplateTest, FanOutFollowsThePluginsPortGroups)
{
	SORREL::Session* s = ui->session ();
	boost::shared_ptr<SORREL::MidiTrack> t;
	RouteTimeAxisView* lane = 0;
	ASSERT_NO_FATAL_FAILURE (instrument_track ("urn:martenzeta:test:fanout-groups", 10, "Multi", t, lane));
	size_t const routes = s->routes ().get_routelist ().size ();

	lane->fan_out (true, true);
	run_pending ();
	EXPECT_EQ (routes + 3, s->routes ().get_routelist ().size ());
	struct Bus {
		char const* name;
		std::vector<uint32_t> outputs; // the instrument's outputs, by channel
	} const busses[] = {
		{ "Click(Multi)", { 2 } },
		{ "5.1 Main(Multi)", { 0, 1, 3, 4, 6, 7 } },
		{ "Trio(Multi)", { 5, 8, 9 } },
	};
	for (Bus const& b : busses) {
		SCOPED_TRACE (b.name);
		boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (b.name);
		ASSERT_TRUE (r);
		ASSERT_EQ (b.outputs.size (), r->input ()->n_ports ().n_audio ());
		for (uint32_t c = 0; c < b.outputs.size (); ++c) {
			for (uint32_t p = 0; p < 10; ++p) {
				EXPECT_EQ (p == b.outputs[c],
					   t->output ()->audio (p)->connected_to (r->input ()->audio (c)->full_name ()))
					<< "output " << p << " to input " << c;
			}
		}
	}
	std::vector<boost::shared_ptr<SORREL::Route>> heard;
	for (Bus const& b : busses) {
		if (boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (b.name)) {
			r->set_meter_point (SORREL::MeterInput);
			r->peak_meter ()->reset_max ();
			heard.push_back (r);
		}
	}
	ASSERT_EQ (3u, heard.size ());
	render_rms (*s);
	for (size_t i = 0; i < heard.size (); ++i) {
		SCOPED_TRACE (busses[i].name);
		for (uint32_t c = 0; c < busses[i].outputs.size (); ++c) {
			/* the probe's output k peaks at (k + 1) / 20 */
			EXPECT_NEAR ((busses[i].outputs[c] + 1) / 20.0,
				     SORREL::dB_to_coefficient (
					     heard[i]->peak_meter ()->meter_level (c, SORREL::MeterMaxPeak)),
				     0.01)
				<< "input " << c;
		}
	}
	for (Bus const& b : busses) {
		if (boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (b.name)) {
			s->routes ().remove_route (r);
		}
	}
	s->routes ().remove_route (t);
}

/* Added through the plug-in setup dialog with "Fan out" lit, an
 * instrument of two output groups fans out into a track per group. */
TEST_F (RouteTemplateTest, TheSetupDialogsFanOutFansTheNewInstrumentOut)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	SORREL::RouteList rl = s->routes ().new_audio_route (4, 4, nullptr, 1, "Wide");
	ASSERT_EQ (1u, rl.size ());
	boost::shared_ptr<SORREL::Route> t = rl.front ();
	/* new routes are at most stereo: widened at the outputs */
	t->output ()->ensure_ports (4);
	ASSERT_EQ (4u, t->output ()->n_ports ().n_audio ());
	run_pending ();
	ASSERT_TRUE (run_until ([&] { return EditorCommands::instance ()->rtav_from_route (t) != nullptr; }));
	size_t const routes = s->routes ().get_routelist ().size ();
	boost::shared_ptr<SORREL::PluginInsert> pi (new SORREL::PluginInsert (
		*s, "Four", [] () { return boost::shared_ptr<SORREL::Plugin> (new FourVoices); }, t->n_buffers ()));
	/* "Fan out" is lit from the start and counts once more than two
	 * outputs are chosen; Add answers */
	bool automatic = true, lit = false;
	Answers a { { { false, 0, [&] (GtkWidget*) {
			       PluginSetupDialog* d = PluginSetupDialog::running ();
			       if (!d) {
				       return;
			       }
			       automatic = d->fan_out ();
			       for (Gtk::Widget* w : d->output_presets_dropdown ().menu ().get_children ()) {
				       Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
				       Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
				       if (l && l->get_text () == "4 Channels") {
					       mi->activate ();
				       }
			       }
			       lit = d->fan_out ();
		       } } } };
	a.start ();
	ASSERT_EQ (0, t->add_processor_by_index (pi, 0, nullptr, true));
	ASSERT_EQ (1u, a.done) << "the setup dialog did not show";
	EXPECT_FALSE (automatic) << "the automatic count does not fan out";
	EXPECT_TRUE (lit);
	EXPECT_EQ (pi, t->the_instrument ());
	ASSERT_TRUE (run_until ([&] { return s->routes ().get_routelist ().size () == routes + 2; }));
	char const* const made[] = { "Out 1+2(Wide)", "Out 3+4(Wide)" };
	for (int b = 0; b < 2; ++b) {
		SCOPED_TRACE (made[b]);
		boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name (made[b]);
		ASSERT_TRUE (r);
		EXPECT_TRUE (boost::dynamic_pointer_cast<SORREL::Track> (r)) << "a track";
		for (uint32_t c = 0; c < 2; ++c) {
			EXPECT_TRUE (
				t->output ()->audio (2 * b + c)->connected_to (r->input ()->audio (c)->full_name ()));
		}
		ASSERT_TRUE (r->route_group ());
		EXPECT_EQ ("Four", r->route_group ()->name ());
		s->routes ().remove_route (r);
	}
	s->routes ().remove_route (t);
}
