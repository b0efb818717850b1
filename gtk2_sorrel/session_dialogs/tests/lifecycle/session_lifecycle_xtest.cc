/* A session's life in the running program, through its own actions and
 * dialogs: tracks and busses from the add-tracks dialog, save, snapshot and
 * switching, save-as with the media copied, archiving, closing and opening
 * again. */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

#include "engine_setup/engine_dialog.h"
#include "session_dialogs/add_route_dialog.h"
#include "session_dialogs/save_as_dialog.h"
#include "session_dialogs/save_template_dialog.h"
#include "sorrel/session_metadata.h"
#include "sorrel/template_utils.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/wav_file.h"

namespace {

// Sets off an action as its menu item would. A dialog that runs inside the action blocks here
// until it is answered, so the Answers have to be started first. A failed ASSERT leaves only this
// helper, and the test goes on.
void
activate (const char* group, const char* name)
{
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, true);
	ASSERT_TRUE (a->is_sensitive ()) << name;
	a->activate ();
}

/* the routes by name, tracks marked with their regions' count */
std::vector<std::string>
routes_of (SORREL::Session& s)
{
	// A bus is no Track and gets its bare name, as in "Bus 1"; an audio track with one region
	// reads "Audio 1 (1)". One comparison of such lists thus covers names, order and region
	// counts.
	std::vector<std::string> r;
	for (auto const& route : s.routes ().get_routelist (true)) {
		std::string n = route->name ();
		if (auto t = boost::dynamic_pointer_cast<SORREL::Track> (route)) {
			n += " (" + std::to_string (t->playlist ()->n_regions ()) + ")";
		}
		r.push_back (n);
	}
	return r;
}

/* what a template carries: the state without who and where the route is */
std::string
settings_of (SORREL::Route& r)
{
	// The unique_ptr owns the node that get_state () returns. The tree below is given a copy, so
	// the node does not get a second owner.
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

class SessionLifecycle : public AppFixture
{
protected:
	// The order counts: the folders exist before the program starts, and the interface before it
	// is attached to the engine. Without folders nothing is started at all.
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-lifecycle-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_engine ());
		ui->attach_to_engine ();
	}

	// Keeps the interface running while it waits, at least 20 seconds in all (20000 rounds with a
	// sleep of 1 ms). It returns in the same way when the time is up, so the caller has to check
	// the condition again.
	static void wait_until (std::function<bool ()> f)
	{
		for (int i = 0; i < 20000 && !f (); ++i) {
			run_pending ();
			g_usleep (1000);
		}
	}
};

} // namespace

TEST_F (SessionLifecycle, TracksBussesSnapshotsSaveAsAndArchiveSurviveReopening)
{
	const std::string gig = home + "/Gig";
	SORREL::BusProfile bp;
	bp.master_out_channels = 2;
	/* a back end that wants setting up: a new session waits for the
	 * engine setup dialog; closing it builds nothing, Start builds it */
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	// The closed round comes first and must leave no session file behind, so the second round can
	// build the same session in the same place.
	for (bool start : { false, true }) {
		SCOPED_TRACE (start ? "Start" : "closed");
		// The call returns 0 in both rounds although there is no session yet; whether one gets
		// built is decided by the dialog.
		ASSERT_EQ (0, ui->build_session (gig, "Gig", "", bp, false));
		EngineControl* ec = ui->engine_dialog_ptr (false);
		ASSERT_TRUE (ec);
		run_pending ();
		EXPECT_TRUE (ec->get_visible ());
		EXPECT_TRUE (ec->get_modal ());
		EXPECT_FALSE (e->running ());
		EXPECT_FALSE (ui->session ());
		if (start) {
			/* no sound card here: the dummy */
			ec->backend_combo_ref ().set_active_text ("None (Dummy)");
			ec->start_button_ref ().signal_clicked ();
		} else {
			ec->response (Gtk::RESPONSE_DELETE_EVENT);
			ec->hide ();
		}
		run_pending ();
		EXPECT_FALSE (ec->get_modal ());
		EXPECT_EQ (start, e->running ());
		EXPECT_EQ (start, ui->session () != nullptr);
		EXPECT_EQ (start, Glib::file_test (gig + "/Gig.sorrel", Glib::FILE_TEST_EXISTS));
		EXPECT_FALSE (ec->get_visible ());
	}
	ASSERT_TRUE (ui->session ());
	run_pending ();

	/* eight tracks, staying open, then two busses, closing */
	activate ("Main", "AddTrackBus");
	AddRouteDialog* d = ui->add_route_dialog_ptr ();
	ASSERT_TRUE (d);
	run_pending ();
	ASSERT_TRUE (d->get_visible ());
	struct Batch {
		const char* kind;
		int count;
		const char* channels;
		const char* button;
		// Whether the dialog is still visible after its button was clicked.
		bool stays;
	};
	for (Batch const& b : { Batch { "Audio Tracks", 8, "Mono", "Add selected items (and leave dialog open)", true },
				Batch { "Audio Busses", 2, "Stereo", "Add and Close", false } }) {
		// Selects the row whose first column holds the wanted kind, just as a user would pick it
		// from the list.
		for (auto row : d->template_list ().get_model ()->children ()) {
			std::string name;
			row.get_value (0, name);
			if (name == b.kind) {
				d->template_list ().get_selection ()->select (row);
			}
		}
		d->count_field ().set_value (b.count);
		d->channel_selector ().set_active_text (b.channels);
		run_pending ();
		// Pictures are taken only when the environment asks for them; the checks do not depend on
		// them.
		if (getenv ("MZ_SHOTS")) {
			Answers shot;
			shot.shot_name = std::string ("add-route-") + b.kind;
			shot.shoot (GTK_WIDGET (d->gobj ()));
		}
		GtkWidget* button = find_button (GTK_WIDGET (d->gobj ()), b.button);
		ASSERT_TRUE (button) << b.button;
		gtk_button_clicked (GTK_BUTTON (button));
		run_pending ();
		EXPECT_EQ (b.stays, d->get_visible ()) << b.button;
	}
	SORREL::Session* s = ui->session ();
	std::vector<std::string> names = routes_of (*s);
	// 1 master, 8 tracks and 2 busses make 11.
	ASSERT_EQ (11u, names.size ()) << "master, eight tracks, two busses";
	EXPECT_EQ (
		(std::vector<std::string> { "Audio 1 (0)", "Audio 2 (0)", "Audio 3 (0)", "Audio 4 (0)", "Audio 5 (0)",
					    "Audio 6 (0)", "Audio 7 (0)", "Audio 8 (0)", "Bus 1", "Bus 2", "Master" }),
		names);
	// The chosen channels show in the inputs: 2 for "Stereo", 1 for "Mono".
	EXPECT_EQ (2u, s->routes ().route_by_name ("Bus 1")->input ()->n_ports ().n_audio ());
	EXPECT_EQ (1u, s->routes ().route_by_name ("Audio 1")->input ()->n_ports ().n_audio ());

	/* a track with its strip settings as a template, and two more from it */
	boost::shared_ptr<SORREL::Route> audio1 = s->routes ().route_by_name ("Audio 1");
	// The fader and the plug-in controls are moved to set values, so that a template which loses
	// them gives copies that differ from this track.
	audio1->gain_control ()->set_value (0.3);
	for (auto const& p : audio1->processors ()) {
		if (auto ins = boost::dynamic_pointer_cast<SORREL::PluginInsert> (p)) {
			for (auto const& c : ins->controls ()) {
				if (c->name () == "stereo") {
					continue; /* the pan step's follows the track's channels */
				}
				// 70 percent of the way through the control's range: from 0 to 10 this is 7, from
				// -20 to 20 it is 8.
				c->set_value (c->lower () + (c->upper () - c->lower ()) * 0.7);
			}
		}
	}
	const std::string tdir = SORREL::user_route_template_directory ();
	// save_as_template () gets a path in this folder, which need not exist yet in a fresh home; an
	// existing one is no error.
	g_mkdir_with_parents (tdir.c_str (), 0755);
	ASSERT_EQ (0, audio1->save_as_template (tdir + "/Lead.template", "Lead", "the lead"));
	activate ("Main", "AddTrackBus");
	run_pending ();
	bool listed = false;
	// The list is searched again after the dialog is reopened, as the template was saved only
	// after the first use.
	for (auto row : d->template_list ().get_model ()->children ()) {
		std::string name;
		row.get_value (0, name);
		if (name == "Lead") {
			d->template_list ().get_selection ()->select (row);
			listed = true;
		}
	}
	ASSERT_TRUE (listed) << "the template is offered beside the kinds";
	/* the kind's default name stays: the copies take the template's own */
	EXPECT_TRUE (d->name_template_is_default ()) << d->name_entry ().get_text ();
	d->count_field ().set_value (2);
	gtk_button_clicked (GTK_BUTTON (find_button (GTK_WIDGET (d->gobj ()), "Add and Close")));
	run_pending ();
	for (const char* n : { "Lead 1", "Lead 2" }) {
		// Checked before the line below follows the pointer.
		ASSERT_TRUE (s->routes ().route_by_name (n)) << n;
		EXPECT_EQ (settings_of (*audio1), settings_of (*s->routes ().route_by_name (n))) << n;
	}

	/* a region on the first track, from a file outside the session */
	write_wav (home + "/take.wav", 4800);
	auto srcs = s->media ().import_audio_file (home + "/take.wav");
	ASSERT_EQ (1u, srcs.size ());
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	// Placed at the very start of the track, whose entry in routes_of () changes from "Audio 1
	// (0)" to "Audio 1 (1)".
	boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Audio 1"))
		->playlist ()
		->add_region (SORREL::AudioRegion::create (*s, sl, "take"), 0);
	// Taken again now that the two template tracks and the region are there. This list is what
	// each later reopening is compared with.
	names = routes_of (*s);

	activate ("Common", "Save");
	EXPECT_FALSE (s->dirty ());

	/* the session as a template; the same name again asks before it
	 * replaces, and a refusal brings the dialog back */
	auto fill = [] (const char* name, const char* desc) {
		// Returns the step that fills in the dialog once it is up. It copies the two pointers,
		// which is enough because the callers pass string literals.
		return [=] (GtkWidget* w) {
			auto* d = dynamic_cast<SaveTemplateDialog*> (Glib::wrap (GTK_WINDOW (w)));
			ASSERT_TRUE (d);
			EXPECT_EQ ("the Gig's own", d->description_editor ().get_buffer ()->get_text ())
				<< "offered from the session's description";
			d->name_entry ().set_text (name);
			d->description_editor ().get_buffer ()->set_text (desc);
		};
	};
	// Looks the template up on disk each time. "(none)" tells a missing template from one with an
	// empty description.
	auto band_description = [] () {
		std::vector<SORREL::TemplateInfo> t;
		SORREL::find_session_templates (t, true);
		for (auto const& i : t) {
			if (i.name == "Band") {
				return i.description;
			}
		}
		return std::string ("(none)");
	};
	// Has to be set before the rounds run, because each filling step expects to find this text
	// offered in the dialog.
	SORREL::SessionMetadata::Metadata ()->set_description ("the Gig's own");
	struct Round {
		std::vector<Answers::Step> steps;
		const char* description;
	};
	// The first round saves once, and the blanks at the end of its text must be gone. The second
	// takes four steps: save, refuse to replace, save again from the dialog that came back, agree
	// to replace. Its third step fills in nothing, so "drums" also shows that the dialog kept its
	// text.
	for (Round& r : std::vector<Round> {
		     { { { false, Gtk::RESPONSE_ACCEPT, fill ("Band", "two guitars \n\n") } }, "two guitars" },
		     { { { false, Gtk::RESPONSE_ACCEPT, fill ("Band", "drums") },
			 { false, Gtk::RESPONSE_CANCEL },
			 { false, Gtk::RESPONSE_ACCEPT },
			 { false, Gtk::RESPONSE_ACCEPT } },
		       "drums" } }) {
		Answers a;
		a.shot_name = "save-template";
		a.steps = r.steps;
		a.start ();
		activate ("Main", "SaveTemplate");
		// The steps may end after the action has returned, so the test waits for the last one
		// before it looks at the disk.
		wait_until ([&] () { return a.done == a.steps.size (); });
		ASSERT_EQ (a.steps.size (), a.done);
		run_pending ();
		EXPECT_EQ (r.description, band_description ());
	}

	/* a snapshot named after the time, taken through its prompter */
	{
		Answers a;
		a.steps = { { false, Gtk::RESPONSE_ACCEPT } };
		a.start ();
		activate ("Main", "SnapshotStay");
		ASSERT_EQ (1u, a.done);
	}
	std::vector<std::string> states = s->state ().possible_states ();
	ASSERT_EQ (2u, states.size ());
	// The new state is the one that is not "Gig"; the order of the list is not relied on.
	const std::string snap = states[0] == "Gig" ? states[1] : states[0];
	EXPECT_EQ ("Gig", s->snapshot_name ()) << "it keeps working on the current one";

	/* switch to the snapshot and back */
	ASSERT_EQ (0, ui->load_session (gig, snap));
	// Loading has put another session in place of the one s points to, so from here on the session
	// is asked for through ui->session ().
	ASSERT_TRUE (ui->session ());
	EXPECT_EQ (snap, ui->session ()->snapshot_name ());
	EXPECT_EQ (names, routes_of (*ui->session ()));
	ASSERT_EQ (0, ui->load_session (gig, "Gig"));
	EXPECT_EQ ("Gig", ui->session ()->snapshot_name ());
	EXPECT_EQ (names, routes_of (*ui->session ()));

	/* save-as into another folder with the media, switching to it */
	const std::string elsewhere = home + "/elsewhere";
	g_mkdir (elsewhere.c_str (), 0755);
	// Set before the dialog opens: the step below enters no folder, and the copy is expected in
	// this one.
	SORREL::Config->set_default_session_parent_dir (elsewhere);
	{
		Answers a;
		a.shot_name = "save-as";
		a.steps = { { false, Gtk::RESPONSE_OK, [] (GtkWidget* w) {
				     SaveAsDialog* sad = ui->save_as_dialog_ptr ();
				     ASSERT_TRUE (sad);
				     EXPECT_EQ (GTK_WIDGET (sad->gobj ()), w);
				     EXPECT_EQ ("Gig", sad->new_name ());
				     // The test changes none of these, so it also fixes what the dialog offers by
				     // default.
				     EXPECT_TRUE (sad->copy_media () && sad->switch_to () && sad->include_media ());
			     } } };
		a.start ();
		activate ("Main", "SaveAs");
		ASSERT_EQ (1u, a.done);
	}
	const std::string copy = elsewhere + "/Gig";
	EXPECT_EQ (copy + "/", ui->session ()->path ());
	// The file behind the first region on "Audio 1", or an empty string if the region is lost.
	auto copied_source = [] (SORREL::Session& s) {
		auto t = boost::dynamic_pointer_cast<SORREL::Track> (s.routes ().route_by_name ("Audio 1"));
		auto r = t->playlist ()->region_list ();
		return r.empty ()
			       ? std::string ()
			       : boost::dynamic_pointer_cast<SORREL::AudioFileSource> (r.front ()->source (0))->path ();
	};
	// rfind () with position 0 can match only at the start, so this tests for a prefix. An empty
	// path fails it too, which catches a lost region.
	EXPECT_EQ (0u, copied_source (*ui->session ()).rfind (copy + "/", 0)) << copied_source (*ui->session ());

	/* an archive of the copy, through its dialog */
	{
		Answers a;
		a.shot_name = "archive";
		a.steps = { { false, Gtk::RESPONSE_OK } };
		a.start ();
		activate ("Main", "Archive");
		ASSERT_EQ (1u, a.done);
		ASSERT_EQ (1u, a.texts.size ());
		// Shows that the step answered the archive dialog and not some other one.
		EXPECT_NE (std::string::npos, a.texts[0].find ("Archive Name:")) << a.texts[0];
	}
	std::string archive;
	for (std::string const& f : Glib::Dir (elsewhere)) {
		// The size check keeps the start position from wrapping below zero for short names, and
		// asks for at least one character before the 7 of the suffix.
		if (f.size () > 7 && f.compare (f.size () - 7, 7, SORREL::session_archive_suffix) == 0) {
			archive = Glib::build_filename (elsewhere, f);
		}
	}
	ASSERT_FALSE (archive.empty ()) << "the archive is written into the target folder";
	EXPECT_EQ (0u, Glib::path_get_basename (archive).rfind ("Gig_")) << archive;

	/* close, then open each again: the original with its snapshot, the copy
	 * and the unpacked archive stand on their own */
	ASSERT_EQ (0, ui->unload_session (false));
	EXPECT_FALSE (ui->session ());
	// With the imported file gone, the sessions have to live from the audio in their own folders.
	g_unlink ((home + "/take.wav").c_str ());
	ASSERT_EQ (0, ui->load_session (gig, "Gig"));
	EXPECT_EQ (names, routes_of (*ui->session ()));
	std::vector<std::string> again = ui->session ()->state ().possible_states ();
	// The snapshot is still listed with the original after the save-as and the archiving.
	EXPECT_NE (again.end (), std::find (again.begin (), again.end (), snap));

	ASSERT_EQ (0, ui->load_session (copy, "Gig"));
	EXPECT_EQ (names, routes_of (*ui->session ()));

	std::string folder, name;
	const std::string unpacked = home + "/unpacked";
	g_mkdir (unpacked.c_str (), 0755);
	// Fills in folder and name, which the load below needs to find the unpacked session.
	ASSERT_EQ (0, SORREL::inflate_session (archive, unpacked, folder, name));
	ASSERT_EQ (0, ui->load_session (folder, name));
	EXPECT_EQ (names, routes_of (*ui->session ()));
	// The audio must come from the unpacked folder, not from the copy that was archived and is
	// still on disk.
	EXPECT_EQ (0u, copied_source (*ui->session ()).rfind (folder + "/", 0)) << copied_source (*ui->session ());
}
