/* A MIDI lane's tools in a running program with a session. The instrument
 * name choosers: hidden while no patch-name document is known and below 160
 * pixels; once a document loads, its models by manufacturer, chosen with
 * the real pointer, stored with the lane and handed to the route; a model
 * change keeps a mode of the same name, a model without modes falls back
 * to Generic and keeps the stored choice. Note selection by pitch: across
 * every region of the lane or only the selected ones, set, add, extend and
 * toggle, each one selection undo step. */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"

#include "editor/editor.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

namespace {

/* "One" has two modes, "Two" one of the same name, "Three" none */
const std::string acme = R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <MasterDeviceNames>
    <Manufacturer>Acme</Manufacturer>
    <Model>Acme One</Model>
    <CustomDeviceMode Name="Multi"/>
    <CustomDeviceMode Name="Single"/>
  </MasterDeviceNames>
  <MasterDeviceNames>
    <Manufacturer>Acme</Manufacturer>
    <Model>Acme Two</Model>
    <CustomDeviceMode Name="Single"/>
  </MasterDeviceNames>
  <MasterDeviceNames>
    <Manufacturer>Zed</Manufacturer>
    <Model>Zed Three</Model>
  </MasterDeviceNames>
</MIDINameDocument>
)";

std::string
label_of (Gtk::Widget* w)
{
	Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
	Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
	return l ? std::string (l->get_text ()) : std::string ();
}

Gtk::MenuItem*
item_of (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		if (label_of (w) == label) {
			return static_cast<Gtk::MenuItem*> (w);
		}
	}
	return nullptr;
}

class MidiLaneToolsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-midi-lane-tools-XXXXXX"); }
	static void TearDownTestSuite ()
	{
		MIDI::Name::MidiPatchManager::instance ().reset ();
		remove_home ();
	}

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
	}

	MidiTimeAxisView* lane_for (boost::shared_ptr<SORREL::Route> r)
	{
		MidiTimeAxisView* lane = nullptr;
		EXPECT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (r))) != nullptr; }));
		return lane;
	}

	/* a click on the dropdown, then on the item of that path (a
	 * submenu's title first), as a hand does */
	void choose (SorrelWidgets::SorrelDropdown& d, std::vector<std::string> const& path)
	{
		ASSERT_TRUE (click (d));
		Gtk::Menu* m = &d.menu ();
		ASSERT_TRUE (run_until ([&] { return m->get_mapped (); })) << "the menu opened";
		settle ();
		for (size_t i = 0; i < path.size (); ++i) {
			Gtk::MenuItem* item = item_of (*m, path[i]);
			ASSERT_TRUE (item) << path[i];
			int x, y;
			ASSERT_TRUE (centre_of (*item, x, y));
			if (i + 1 < path.size ()) {
				ASSERT_TRUE (move_pointer (x, y));
				m = item->get_submenu ();
				ASSERT_TRUE (m);
				ASSERT_TRUE (run_until ([&] { return m->get_mapped (); })) << "the submenu opened";
				settle ();
			} else {
				ASSERT_TRUE (click_at (x, y));
			}
		}
		ASSERT_TRUE (run_until ([&] { return !d.menu ().get_mapped (); }));
		run_pending ();
	}
};

} // namespace

TEST_F (MidiLaneToolsTest, ModelsAndModesAreChosenStoredAndHandedToTheRoute)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	pm.reset ();
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Synth");
	ASSERT_EQ (tl.size (), 1u);
	boost::shared_ptr<SORREL::MidiTrack> t = tl.front ();
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	SorrelWidgets::SorrelDropdown& models = lane->midnam_model_selector ();
	SorrelWidgets::SorrelDropdown& modes = lane->midnam_custom_device_mode_selector ();

	/* the height: 160 shows the choosers' box, 159 hides it */
	lane->set_height (159);
	run_pending ();
	EXPECT_FALSE (lane->midi_controls_box ().get_visible ());
	lane->set_height (200);
	run_pending ();
	EXPECT_TRUE (lane->midi_controls_box ().get_visible ());
	EXPECT_FALSE (models.get_visible ()) << "no document known";
	EXPECT_FALSE (modes.get_visible ());

	/* a document arrives: the lane offers its models by manufacturer */
	const std::string path = Glib::build_filename (Glib::get_tmp_dir (), "mz-acme.midnam");
	std::ofstream (path) << acme;
	std::string why;
	ASSERT_TRUE (pm.load_file (path, why)) << why;
	g_remove (path.c_str ());
	run_pending ();
	EXPECT_TRUE (models.get_visible ());
	EXPECT_EQ (models.get_text (), "Generic");
	std::vector<std::string> makers;
	for (Gtk::Widget* w : models.menu ().get_children ()) {
		makers.push_back (label_of (w));
	}
	EXPECT_EQ (makers, (std::vector<std::string> { "Acme", "Generic", "Zed" }));
	EXPECT_FALSE (modes.get_visible ()) << "Generic has one mode";

	ASSERT_NO_FATAL_FAILURE (choose (models, { "Acme", "Acme One" }));
	EXPECT_EQ (lane->gui_property ("midnam-model-name"), "Acme One");
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Multi") << "the first mode";
	EXPECT_EQ (models.get_text (), "Acme One");
	EXPECT_TRUE (modes.get_visible ()) << "two modes";
	EXPECT_EQ (modes.get_text (), "Multi");
	EXPECT_EQ (t->instrument_info ().model (), "Acme One");
	EXPECT_EQ (t->instrument_info ().mode (), "Multi");
	ASSERT_TRUE (lane->get_device_names ());
	EXPECT_EQ (lane->get_device_names ()->manufacturer, "Acme");
	ASSERT_TRUE (lane->get_device_mode ());
	EXPECT_EQ (lane->get_device_mode ()->name, "Multi");

	ASSERT_NO_FATAL_FAILURE (choose (modes, { "Single" }));
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Single");
	EXPECT_EQ (t->instrument_info ().mode (), "Single");

	/* a model offering the current mode keeps it; one mode hides the chooser */
	ASSERT_NO_FATAL_FAILURE (choose (models, { "Acme", "Acme Two" }));
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Single");
	EXPECT_FALSE (modes.get_visible ());
	lane->model_changed ("Acme One");
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Single") << "kept across the change";
	EXPECT_TRUE (modes.get_visible ());

	/* a model without modes: Generic shown, the stored choice kept */
	ASSERT_NO_FATAL_FAILURE (choose (models, { "Zed", "Zed Three" }));
	EXPECT_EQ (models.get_text (), "Generic");
	EXPECT_EQ (lane->gui_property ("midnam-model-name"), "Acme One");
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Default");
	EXPECT_FALSE (modes.get_visible ());

	/* below 160 pixels the box goes, whatever is chosen */
	lane->set_height (159);
	run_pending ();
	EXPECT_FALSE (lane->midi_controls_box ().get_visible ());
}

/* A loaded session's lane has its model and mode in its GUI state only;
 * setting up its choosers shows them and tells the route again. */
TEST_F (MidiLaneToolsTest, AStoredModelIsShownAndHandedToTheRouteAgain)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	pm.reset ();
	const std::string path = Glib::build_filename (Glib::get_tmp_dir (), "mz-acme-stored.midnam");
	std::ofstream (path) << acme;
	std::string why;
	ASSERT_TRUE (pm.load_file (path, why)) << why;
	g_remove (path.c_str ());
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Stored");
	ASSERT_EQ (tl.size (), 1u);
	boost::shared_ptr<SORREL::MidiTrack> t = tl.front ();
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	lane->set_height (200);
	run_pending ();

	lane->set_gui_property ("midnam-model-name", "Acme One");
	lane->set_gui_property ("midnam-custom-device-mode", "Single");
	t->instrument_info ().set_external_instrument ("", "");
	lane->setup_midnam_patches ();
	run_pending ();
	EXPECT_EQ (lane->midnam_model_selector ().get_text (), "Acme One");
	EXPECT_EQ (lane->midnam_custom_device_mode_selector ().get_text (), "Single");
	EXPECT_EQ (t->instrument_info ().model (), "Acme One");
	EXPECT_EQ (t->instrument_info ().mode (), "Single");

	/* a stored model no document names any more: Generic */
	pm.reset ();
	lane->setup_midnam_patches ();
	run_pending ();
	EXPECT_EQ (lane->midnam_model_selector ().get_text (), "Generic");
	EXPECT_EQ (t->instrument_info ().model (), "Generic");
	s->routes ().remove_route (t);
	run_pending ();
}

/* An instrument plug-in naming its own programs: the lane follows it as
 * "Plugin Provided", first in the model list and under no manufacturer,
 * storing no model; a document model the user picks wins until "Plugin
 * Provided" is picked again. A plug-in whose document the library refuses
 * is offered as nothing. */
TEST_F (MidiLaneToolsTest, AnInstrumentsOwnNamesAreOfferedAsPluginProvided)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	pm.reset ();
	const std::string path = Glib::build_filename (Glib::get_tmp_dir (), "mz-acme-plug.midnam");
	std::ofstream (path) << acme;
	std::string why;
	ASSERT_TRUE (pm.load_file (path, why)) << why;
	g_remove (path.c_str ());
	SORREL::PluginManager::instance ().refresh ();
	auto instrument = [] (std::string const& uri) {
		for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
			if (p->unique_id == uri) {
				return p;
			}
		}
		return std::shared_ptr<SORREL::PluginInfo> ();
	};
	auto track_with = [&] (std::string const& uri, std::string const& name) {
		std::shared_ptr<SORREL::PluginInfo> info = instrument (uri);
		EXPECT_TRUE (info) << uri << " is installed";
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (
			SORREL::ChanCount (SORREL::DataType::MIDI, 1), SORREL::ChanCount (SORREL::DataType::AUDIO, 2),
			false, info, nullptr, nullptr, 1, name);
		EXPECT_EQ (tl.size (), 1u);
		return tl.empty () ? boost::shared_ptr<SORREL::MidiTrack> () : tl.front ();
	};

	boost::shared_ptr<SORREL::MidiTrack> t = track_with ("urn:martenzeta:test:probe-named", "Named");
	ASSERT_TRUE (t && t->the_instrument ());
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	lane->set_height (200);
	run_pending ();
	SorrelWidgets::SorrelDropdown& models = lane->midnam_model_selector ();
	ASSERT_TRUE (run_until ([&] { return models.get_text () == "Plugin Provided"; })) << models.get_text ();
	EXPECT_TRUE (models.get_visible ());
	EXPECT_EQ (lane->gui_property ("midnam-model-name"), "");
	std::vector<std::string> labels;
	for (Gtk::Widget* w : models.menu ().get_children ()) {
		labels.push_back (label_of (w));
	}
	EXPECT_EQ (labels, (std::vector<std::string> { "Plugin Provided", "Acme", "Generic", "Zed" }))
		<< "the plug-in's own model under no manufacturer";
	std::shared_ptr<MIDI::Name::MasterDeviceNames> names = lane->get_device_names ();
	ASSERT_TRUE (names);
	EXPECT_EQ (names->patch_name (lane->gui_property ("midnam-custom-device-mode"), 0, 0, 1), "Probe Organ");

	/* a mode of the plug-in's own model outlasts new documents */
	SorrelWidgets::SorrelDropdown& modes = lane->midnam_custom_device_mode_selector ();
	EXPECT_TRUE (modes.get_visible ()) << "two modes";
	ASSERT_NO_FATAL_FAILURE (choose (modes, { "Solo" }));
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Solo");
	lane->use_midnam_info ();
	EXPECT_EQ (models.get_text (), "Plugin Provided");
	EXPECT_EQ (modes.get_text (), "Solo");
	EXPECT_EQ (lane->gui_property ("midnam-custom-device-mode"), "Solo");
	EXPECT_EQ (t->instrument_info ().mode (), "Solo");

	/* the user's document model wins, also when the plug-in is asked again */
	ASSERT_NO_FATAL_FAILURE (choose (models, { "Acme", "Acme One" }));
	EXPECT_EQ (lane->gui_property ("midnam-model-name"), "Acme One");
	lane->maybe_trigger_model_change ();
	EXPECT_EQ (models.get_text (), "Acme One");
	EXPECT_EQ (lane->get_device_names ()->manufacturer, "Acme");

	/* and "Plugin Provided" follows the plug-in again */
	ASSERT_NO_FATAL_FAILURE (choose (models, { "Plugin Provided" }));
	EXPECT_EQ (models.get_text (), "Plugin Provided");
	EXPECT_EQ (lane->gui_property ("midnam-model-name"), "");
	ASSERT_TRUE (lane->get_device_names ());
	EXPECT_EQ (lane->get_device_names ()->patch_name (lane->gui_property ("midnam-custom-device-mode"), 0, 0, 0),
		   "Probe Piano");

	/* a refused document: no plug-in entry, the documents' models alone */
	boost::shared_ptr<SORREL::MidiTrack> bad = track_with ("urn:martenzeta:test:probe-misnamed", "Misnamed");
	ASSERT_TRUE (bad);
	MidiTimeAxisView* bad_lane = lane_for (bad);
	ASSERT_TRUE (bad_lane);
	run_pending ();
	SorrelWidgets::SorrelDropdown& bad_models = bad_lane->midnam_model_selector ();
	EXPECT_EQ (bad_models.get_text (), "Generic");
	EXPECT_FALSE (item_of (bad_models.menu (), "Plugin Provided"));

	s->routes ().remove_route (bad);
	s->routes ().remove_route (t);
	run_pending ();
}

TEST_F (MidiLaneToolsTest, NotesAreSelectedByPitchAcrossTheLanesRegions)
{
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "Pitches");
	ASSERT_EQ (tl.size (), 1u);
	boost::shared_ptr<SORREL::MidiTrack> t = tl.front ();
	MidiTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);

	/* two regions of the same notes: 60, 62, 60, 64 a beat apart */
	std::vector<MidiRegionView*> views;
	for (int i = 0; i < 2; ++i) {
		const std::string name = "pitches" + std::to_string (i);
		boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		ASSERT_TRUE (src);
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			const uint8_t notes[] = { 60, 62, 60, 64 };
			for (int k = 0; k < 4; ++k) {
				uint8_t on[] = { 0x90, notes[k], 100 }, off[] = { 0x80, notes[k], 0 };
				src->append_event_beats (lm,
							 SORREL::MidiModel::Event (1, Horolog::Beats (k, 0), 3, on));
				src->append_event_beats (lm,
							 SORREL::MidiModel::Event (1, Horolog::Beats (k, 960), 3, off));
			}
			src->mark_streaming_write_completed (lm);
		}
		boost::shared_ptr<SORREL::MidiRegion> r =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), name, 0, 4 * 24000);
		t->playlist ()->add_region (r, i * 5 * 24000);
		MidiRegionView* v = nullptr;
		ASSERT_TRUE (run_until ([&] {
			RegionSelection one;
			ed->get_regionviews_by_id (r->id (), one);
			return !one.empty () && (v = dynamic_cast<MidiRegionView*> (one.front ())) != nullptr;
		}));
		views.push_back (v);
	}
	/* the selected notes of each view, by number in time order */
	auto selected = [&] () {
		std::vector<std::vector<int>> got;
		for (MidiRegionView* v : views) {
			SORREL::MidiModel::Notes notes;
			v->selection_as_notelist (notes);
			std::vector<int> numbers;
			for (auto const& n : notes) {
				numbers.push_back (n->note ());
			}
			got.push_back (numbers);
		}
		return got;
	};
	typedef std::vector<std::vector<int>> Sel;

	lane->set_note_selection (60);
	EXPECT_EQ (selected (), (Sel { { 60, 60 }, { 60, 60 } })) << "every region, none being selected";
	lane->add_note_selection (64);
	EXPECT_EQ (selected (), (Sel { { 60, 60, 64 }, { 60, 60, 64 } }));
	lane->set_note_selection (62);
	EXPECT_EQ (selected (), (Sel { { 62 }, { 62 } })) << "set starts afresh";
	lane->extend_note_selection (64);
	EXPECT_EQ (selected (), (Sel { { 62, 64 }, { 62, 64 } })) << "62 to 64";
	lane->extend_note_selection (60);
	EXPECT_EQ (selected (), (Sel { { 60, 62, 60, 64 }, { 60, 62, 60, 64 } })) << "60 to 64";
	lane->set_note_selection (60);
	views[0]->remove_from_selection (
		views[0]->find_canvas_note (*views[0]->midi_region ()->midi_source ()->model ().notes ().begin ()));
	lane->toggle_note_selection (60);
	EXPECT_EQ (selected (), (Sel { { 60 }, {} })) << "each 60 flipped on its own";

	/* one region selected: only its notes, the others' selection gone */
	RegionSelection rs;
	rs.push_back (views[1]);
	ed->get_selection ().set (rs);
	run_pending ();
	lane->set_note_selection (64);
	EXPECT_EQ (selected (), (Sel { {}, { 64 } }));
}

/* Last: the program ends with an instrument that tells its programs still
 * in the session and the engine running, as after any exit from
 * anywhere; the engine's notifier, which walks the instruments until the
 * engine stops, must not find them gone with the program's statics. */
TEST_F (MidiLaneToolsTest, TheProgramEndsWithAnInstrumentTellingItsPrograms)
{
	SORREL::PluginManager::instance ().refresh ();
	std::shared_ptr<SORREL::PluginInfo> info;
	for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->unique_id == "urn:martenzeta:test:probe-named") {
			info = p;
		}
	}
	ASSERT_TRUE (info);
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (
		SORREL::ChanCount (SORREL::DataType::MIDI, 1), SORREL::ChanCount (SORREL::DataType::AUDIO, 2), false,
		info, nullptr, nullptr, 1, "Kept");
	ASSERT_EQ (tl.size (), 1u);
	ASSERT_TRUE (tl.front ()->the_instrument ());
	ASSERT_TRUE (lane_for (tl.front ()));
	run_pending ();
}
