/* Files brought into a running session: chosen in the sound-file
 * browser and placed as new tracks at the playhead, auditioned from its
 * pane, and dropped onto a lane as a URI list at the drop point. The drop is driven through the
 * editor's drop handler with the data a drag would bring: XDND cannot
 * be run between two clients here. */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glib/gstdio.h>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <glibmm/convert.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/selectiondata.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_library.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/auditioner.h"
#include "sorrel/element_importer.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/meter.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "config/ui_configuration.h"
#include "editing_dialogs/session_import_dialog.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/import.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "midi/midi_time_axis.h"
#include "session_dialogs/instrument_selector.h"
#include "strip/gain_meter.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

samplepos_t const sec = 48000;

class ImportTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-import-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		ASSERT_TRUE (ed);
		/* 44.1 kHz: they come in converted; also in folders of their own
		 * for the browser */
		g_mkdir (std::string (home + "/both").c_str (), 0755);
		g_mkdir (std::string (home + "/stereo").c_str (), 0755);
		for (int n : { 1, 2 }) {
			SF_INFO info = {};
			info.samplerate = 44100;
			info.channels = n;
			info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
			SNDFILE* sf =
				sf_open ((home + "/take" + std::to_string (n) + ".wav").c_str (), SFM_WRITE, &info);
			ASSERT_TRUE (sf);
			std::vector<short> frames ((size_t) 44100 * n, 1000);
			sf_writef_short (sf, frames.data (), 44100);
			sf_close (sf);
			std::string const name = "/take" + std::to_string (n) + ".wav";
			std::filesystem::copy_file (home + name, home + "/both" + name);
			if (n == 2) {
				std::filesystem::copy_file (home + name, home + "/stereo" + name);
			}
		}
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until ([] { return ed->track_canvas ()->get_mapped (); }));
		ed->set_grid_to (Editing::GridTypeNone);
		run_pending ();
	}

	/* every file of a folder chosen in the browser (ctrl+a there) once
	 * the folder has loaded */
	static bool choose_all_of (SoundFileOmega* dlg, std::string const& dir, size_t n)
	{
		Gtk::FileChooserWidget& fc = dlg->chooser ();
		fc.set_current_folder (dir);
		return run_until ([&] {
			fc.select_all ();
			return fc.get_current_folder () == dir && fc.get_filenames ().size () == n;
		});
	}

	boost::shared_ptr<SORREL::Track> track_named (std::string const& name) const
	{
		return boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (name));
	}
};

/* The tracks made since `before` with their regions, by position. */
std::vector<std::vector<std::pair<samplepos_t, uint32_t>>>
new_tracks (SORREL::Session* s, std::set<std::string> const& before)
{
	std::vector<std::vector<std::pair<samplepos_t, uint32_t>>> got;
	for (auto const& r : *s->routes ().get_routes ()) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (!t || before.count (r->name ())) {
			continue;
		}
		std::vector<std::pair<samplepos_t, uint32_t>> regions;
		for (auto const& reg : t->playlist ()->region_list ()) {
			regions.push_back ({ reg->position (), reg->n_channels () });
		}
		std::sort (regions.begin (), regions.end ());
		got.push_back (regions);
	}
	return got;
}

/* The browser with two files chosen, imported at the playhead: by the
 * mapping, one new track per file (of the file's channels), one per
 * channel, or one track holding the files one after another, each region
 * as long as its file at the session's rate; the session is saved. */
TEST_F (ImportTest, BrowserImportsTheChosenFilesAsTracksAtThePlayhead)
{
	s->transport ().request_locate (3 * sec);
	ASSERT_TRUE (run_until ([this] { return ed->playhead_cursor_sample () == 3 * sec; }));
	typedef std::vector<std::vector<std::pair<samplepos_t, uint32_t>>> Tracks;
	struct Case {
		char const* mapping;
		Tracks want;
	} const cases[] = {
		{ "one track per file", { { { 3 * sec, 1 } }, { { 3 * sec, 2 } } } },
		{ "one track per channel", { { { 3 * sec, 1 } }, { { 3 * sec, 1 } }, { { 3 * sec, 1 } } } },
		{ "sequence files", { { { 3 * sec, 1 }, { 4 * sec, 2 } } } },
	};
	/* the same files again in the later cases: each is asked about and
	 * imported anew */
	Answers again { std::vector<Answers::Step> (4, Answers::Step { true, 1 }) };
	again.start ();
	for (auto const& c : cases) {
		SCOPED_TRACE (c.mapping);
		std::set<std::string> before;
		for (auto const& r : *s->routes ().get_routes ()) {
			before.insert (r->name ());
		}
		ed->external_audio_dialog ();
		SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
		ASSERT_TRUE (dlg);
		ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
		/* in the recent list a typed name is never taken */
		EXPECT_FALSE (dlg->chooser ().get_current_folder ().empty ()) << "the browser opens on a folder";
		ASSERT_TRUE (choose_all_of (dlg, home + "/both", 2));
		dlg->where_combo ().set_active_text ("playhead");
		dlg->mode_combo ().set_active_text ("as new tracks");
		dlg->mapping_combo ().set_active_text (c.mapping);
		ASSERT_TRUE (dlg->import_button ().is_sensitive ());
		dlg->import_button ().clicked ();
		run_pending ();
		EXPECT_TRUE (dlg->get_mapped ()) << "the window stays for further imports";
		Tracks got = new_tracks (s, before);
		std::sort (got.begin (), got.end ());
		EXPECT_EQ (c.want, got);
		EXPECT_FALSE (s->dirty ()) << "saved after the import";
		std::vector<boost::shared_ptr<SORREL::Route>> made;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!before.count (r->name ())) {
				made.push_back (r);
			}
		}
		for (auto const& r : made) {
			s->routes ().remove_route (r);
		}
		run_pending ();
	}
}

/* A damaged file among good ones is named to the user once the import is
 * over and leaves nothing; the good one still comes, onto the lane the
 * import was asked for (the selected track). */
TEST_F (ImportTest, DamagedFileIsNamedAndTheOthersStillCome)
{
	std::ofstream (home + "/broken.wav") << "RIFF not a sound at all";
	ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Target").size ());
	run_pending ();
	boost::shared_ptr<SORREL::Track> t = track_named ("Target");
	ASSERT_TRUE (t);
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv); r && r->route () == t) {
			ed->get_selection ().set (tv);
		}
	}
	size_t const routes = s->routes ().get_routes ()->size ();
	size_t const sources = s->media ().sources ().size ();
	Answers a { { { true, GTK_RESPONSE_OK } } };
	a.start ();
	samplepos_t pos = 2 * sec;
	ed->do_import ({ home + "/broken.wav", home + "/take1.wav" }, Editing::ImportDistinctFiles,
		       Editing::ImportToTrack, SORREL::SrcGood, SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
		       boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	ASSERT_EQ (1u, a.texts.size ());
	EXPECT_NE (std::string::npos, a.texts[0].find ("broken.wav")) << a.texts[0];
	EXPECT_EQ (GTK_MESSAGE_ERROR, a.message_types[0]);
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ()) << "no track made";
	EXPECT_EQ (sources + 1, s->media ().sources ().size ()) << "the good file's one channel, nothing of the other";
	ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
	EXPECT_EQ (2 * sec, t->playlist ()->region_list ().front ()->position ());
	s->routes ().remove_route (t);
	run_pending ();
}

/* Closing the progress window while a long file is converted cancels
 * the import: no track, no source, no file left in the session. */
TEST_F (ImportTest, CancelInTheProgressWindowLeavesNothing)
{
	{
		SF_INFO info = {};
		info.samplerate = 44100;
		info.channels = 2;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open ((home + "/long.wav").c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<short> frames ((size_t) 44100 * 2, 1000);
		for (int i = 0; i < 90; ++i) {
			sf_writef_short (sf, frames.data (), 44100);
		}
		sf_close (sf);
	}
	size_t const routes = s->routes ().get_routes ()->size ();
	size_t const sources = s->media ().sources ().size ();
	auto files = [this] {
		std::set<std::string> f;
		for (auto const& e : std::filesystem::directory_iterator (s->audio_path ())) {
			f.insert (e.path ().filename ().string ());
		}
		return f;
	};
	std::set<std::string> const before = files ();
	bool closed = false;
	sigc::connection poll = Glib::signal_timeout ().connect (
		[&closed] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_visible () && w->get_title () == "Import") {
					w->hide ();
					closed = true;
					return false;
				}
			}
			return true;
		},
		20);
	samplepos_t pos = 0;
	ed->do_import ({ home + "/long.wav" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcBest,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	poll.disconnect ();
	run_pending ();
	ASSERT_TRUE (closed) << "the progress window was shown";
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
	EXPECT_EQ (sources, s->media ().sources ().size ());
	EXPECT_EQ (before, files ());
	EXPECT_EQ (0, pos) << "nothing placed moves nothing";
}

/* Playing the chosen file in the browser's pane moves the session's
 * auditioner and the pane's position bar; closing the window stops it. */
TEST_F (ImportTest, AuditioningAFileMovesTheAuditionersPosition)
{
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (choose_all_of (dlg, home + "/stereo", 1));
	EXPECT_EQ ("2", dlg->preview ().channels ().get_text ());
	ASSERT_TRUE (dlg->preview ().play_button ().is_sensitive ());
	dlg->preview ().play_button ().clicked ();
	EXPECT_TRUE (s->audition ().is_auditioning ());
	EXPECT_NEAR ((double) sec, (double) s->audition ().audition_length (), 2.0);
	ASSERT_TRUE (run_until ([&] { return dlg->preview ().seek ().get_value () > 0; }));
	EXPECT_GT (s->audition ().audition_position (), 0);
	screenshot ("import-browser");
	dlg->hide ();
	run_pending ();
	EXPECT_FALSE (s->audition ().is_auditioning ());
}

void write_stamped (std::string const& path, int rate, int chans, int n, uint64_t stamp);

/* what a drop hands over: text of that target */
Gtk::SelectionData
drop_data (const char* target, std::string const& text)
{
	GtkSelectionData raw;
	memset (&raw, 0, sizeof (raw));
	raw.target = gdk_atom_intern (target, FALSE);
	raw.type = raw.target;
	raw.format = 8;
	raw.data = (guchar*) text.c_str ();
	raw.length = (gint) text.size ();
	raw.display = gdk_display_get_default ();
	return Gtk::SelectionData (&raw, true);
}

/* A URI list (as a file manager sends it, and as plain text) dropped on
 * a track lane puts the file's region on that lane's track at the sample
 * under the drop point; text without a file URI brings nothing. The file
 * is embedded unless the drag offers only a copy or the settings ask for
 * copies. */
TEST_F (ImportTest, UriListDroppedOnALaneLandsAtTheDropPoint)
{
	ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Lane").size ());
	run_pending ();
	RouteTimeAxisView* lane = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv); r && r->route ()->name () == "Lane") {
			lane = r;
		}
	}
	ASSERT_TRUE (lane);
	boost::shared_ptr<SORREL::Playlist> pl = lane->track ()->playlist ();

	/* a point of the canvas widget over the lane */
	int const x = 300;
	int y = -1;
	samplepos_t at = -1;
	for (int yy = 0; yy < 1000 && y < 0; yy += 4) {
		GdkEvent ev;
		memset (&ev, 0, sizeof (ev));
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.x = x;
		ev.motion.y = yy;
		double cx = 0, cy = 0;
		samplepos_t const smp = ed->window_event_sample (&ev, &cx, &cy);
		if (ed->trackview_by_y_position (cy, false).first == lane) {
			y = yy + 4;
			at = smp;
		}
	}
	ASSERT_GE (y, 0) << "the lane is on the canvas";
	ASSERT_GT (at, 0);

	/* the file came in an earlier test: each drop asks and imports it anew */
	Answers again { std::vector<Answers::Step> (8, Answers::Step { true, 1 }) };
	again.start ();
	std::string const uri = Glib::filename_to_uri (home + "/take1.wav");
	struct Case {
		char const* target;
		std::string text;
		bool lands;
	} const cases[] = {
		{ "text/uri-list", uri + "\r\n", true },
		{ "text/plain", "# a comment\n  " + uri + "  \r\n", true },
		{ "text/plain", "http://example.invalid/x.wav\nx\n", false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.text);
		pl->clear ();
		Gtk::SelectionData const data = drop_data (c.target, c.text);
		drop_paths (*ed, Glib::RefPtr<Gdk::DragContext> (), x, y, data, 0);
		if (!c.lands) {
			run_pending ();
			EXPECT_TRUE (pl->region_list ().empty ());
			continue;
		}
		ASSERT_TRUE (run_until ([&] { return !pl->region_list ().empty (); }));
		boost::shared_ptr<SORREL::Region> r = pl->region_list ().front ();
		EXPECT_EQ (at, r->position ());
		EXPECT_NEAR ((double) sec, (double) r->length (), 2.0);
	}

	/* what the drag offers: a file manager's copy, move and link is
	 * embedded where the file lies, a copy alone (or the setting) copies */
	struct Offer {
		GdkDragAction actions;
		bool only_copy;
		bool embedded;
	} const offers[] = {
		{ GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK), false, true },
		{ GDK_ACTION_LINK, false, true },
		{ GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_ASK), false, false },
		{ GDK_ACTION_COPY, false, false },
		{ GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_LINK), true, false },
	};
	UIConfiguration& config = UIConfiguration::instance ();
	bool const copy_was = config.get_only_copy_imported_files ();
	int nth = 0;
	for (Offer const& o : offers) {
		SCOPED_TRACE (std::to_string (o.actions) + (o.only_copy ? " only-copy" : ""));
		config.set_only_copy_imported_files (o.only_copy);
		pl->clear ();
		/* a file new to the session at its rate: nothing to ask */
		std::string const file = home + "/offer" + std::to_string (nth++) + ".wav";
		write_stamped (file, 48000, 1, 4800, 0);
		std::string const text = Glib::filename_to_uri (file) + "\r\n";
		Gtk::SelectionData const data = drop_data ("text/uri-list", text);
		/* a drop of our own making: finished without a peer to tell */
		GdkDragContext* dc = GDK_DRAG_CONTEXT (g_object_new (GDK_TYPE_DRAG_CONTEXT, NULL));
		dc->protocol = GDK_DRAG_PROTO_NONE;
		dc->actions = o.actions;
		drop_paths (*ed, Glib::wrap (dc), x, y, data, 0);
		ASSERT_TRUE (run_until ([&] { return !pl->region_list ().empty (); }));
		boost::shared_ptr<SORREL::Region> r = pl->region_list ().front ();
		EXPECT_EQ (at, r->position ());
		boost::shared_ptr<SORREL::AudioFileSource> src =
			boost::dynamic_pointer_cast<SORREL::AudioFileSource> (r->source (0));
		ASSERT_TRUE (src);
		if (o.embedded) {
			EXPECT_EQ (file, src->path ());
		} else {
			EXPECT_EQ (0u, src->path ().rfind (s->audio_path (), 0))
				<< src->path () << " is not the session's";
		}
	}
	config.set_only_copy_imported_files (copy_was);
	s->routes ().remove_route (lane->route ());
	run_pending ();
}

} // namespace

namespace {
void focus_file_list (Gtk::FileChooserWidget&);
}

/* A file name typed into the browser's location entry with the keys is
 * imported, also while the list shows only a folder chosen. */
TEST_F (ImportTest, ATypedFileNameIsImported)
{
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	dlg->mode_combo ().set_active_text ("as new tracks");
	dlg->mapping_combo ().set_active_text ("one track per file");
	Gtk::FileChooserWidget& fc = dlg->chooser ();
	fc.unselect_all ();
	fc.set_current_folder (home);
	ASSERT_TRUE (run_until ([&] { return fc.get_current_folder () == home; }));
	dlg->present ();
	run_pending ();
	/* on the chooser's border, where no file is: a click on a row would
	 * choose whatever file lies there */
	pointer_at (fc, 4, 4, "click 1");
	run_pending ();
	focus_file_list (fc);
	run_pending ();
	xdo_step ("key ctrl+l");
	run_pending ();
	xdo_step ("type --delay 10 " + home + "/take2.wav");
	ASSERT_TRUE (run_until ([&] { return dlg->import_button ().is_sensitive (); }))
		<< "a typed file name leaves Import insensitive: "
		<< (dlg->get_paths ().empty () ? "" : dlg->get_paths ().front ());
	ASSERT_EQ (dlg->get_paths (), std::vector<std::string> { home + "/take2.wav" });
	pointer_on (dlg->import_button (), "click 1");
	typedef std::vector<std::vector<std::pair<samplepos_t, uint32_t>>> Tracks;
	ASSERT_TRUE (run_until ([&] { return new_tracks (s, before).size () == 1; }));
	run_pending ();
	EXPECT_TRUE (dlg->get_mapped ()) << "the window stays for further imports";
	Tracks const got = new_tracks (s, before);
	ASSERT_EQ (got.size (), 1u);
	ASSERT_EQ (got[0].size (), 1u);
	EXPECT_EQ (got[0][0].second, 2u) << "the stereo file";
}

/* A folder typed into the location entry and Return: the list goes there. */
TEST_F (ImportTest, AFolderTypedIntoTheLocationIsEnteredWithReturn)
{
	std::string const folder = home + "/takes";
	g_mkdir_with_parents (folder.c_str (), 0755);
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	Gtk::FileChooserWidget& fc = dlg->chooser ();
	fc.unselect_all ();
	fc.set_current_folder (home);
	ASSERT_TRUE (run_until ([&] { return fc.get_current_folder () == home; }));
	dlg->present ();
	run_pending ();
	pointer_at (fc, 4, 4, "click 1");
	run_pending ();
	focus_file_list (fc);
	run_pending ();
	xdo_step ("key ctrl+l");
	run_pending ();
	xdo_step ("type --delay 10 " + folder);
	run_pending ();
	xdo_step ("key Return");
	EXPECT_TRUE (run_until ([&] { return fc.get_current_folder () == folder; })) << fc.get_current_folder ();
	EXPECT_TRUE (dlg->get_mapped ()) << "nothing was imported or closed";
	fc.set_current_folder (home);
	run_pending ();
	dlg->hide ();
	run_pending ();
}

namespace {

/* the text of the first progress bar in w, or empty */
std::string
bar_text (GtkWidget* w)
{
	if (GTK_IS_PROGRESS_BAR (w)) {
		char const* t = gtk_progress_bar_get_text (GTK_PROGRESS_BAR (w));
		return t ? t : "";
	}
	std::string r;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && r.empty (); k = k->next) {
			r = bar_text (GTK_WIDGET (k->data));
		}
		g_list_free (kids);
	}
	return r;
}

} // namespace

/* Files imported one run each are counted over the whole call in the
 * progress window. A file an import brought in before is asked about:
 * Skip (or Cancel, for a merge) leaves it out, Import brings it again. */
TEST_F (ImportTest, FilesAreCountedOverTheCallAndOnesImportedBeforeAreAskedAbout)
{
	for (char const* name : { "/count1.wav", "/count2.wav" }) {
		SF_INFO info = {};
		info.samplerate = 44100;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open ((home + name).c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<short> frames ((size_t) 44100, 1000);
		for (int i = 0; i < 30; ++i) {
			sf_writef_short (sf, frames.data (), 44100);
		}
		sf_close (sf);
	}
	std::vector<std::string> const paths = { home + "/count1.wav", home + "/count2.wav" };
	std::set<std::string> shown;
	sigc::connection poll = Glib::signal_timeout ().connect (
		[&shown] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_visible () && w->get_title () == "Import") {
					std::string const t = bar_text (GTK_WIDGET (w->gobj ()));
					if (!t.empty ()) {
						shown.insert (t);
					}
				}
			}
			return true;
		},
		10);
	size_t sources = s->media ().sources ().size ();
	samplepos_t pos = 0;
	ed->do_import (paths, Editing::ImportDistinctFiles, Editing::ImportAsRegion, SORREL::SrcBest,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	poll.disconnect ();
	run_pending ();
	ASSERT_EQ (sources + 2, s->media ().sources ().size ());
	EXPECT_TRUE (shown.count ("Importing file: 2 of 2")) << "the second file is the second of two";
	EXPECT_FALSE (shown.count ("Importing file: 1 of 1"));
	for (std::string const& t : shown) {
		EXPECT_NE (std::string::npos, t.find ("of 2")) << t;
	}

	struct Case {
		Editing::ImportDisposition disposition;
		int answer;
		char const* button;
		size_t more;
	} const cases[] = {
		{ Editing::ImportDistinctFiles, 2, "Skip", 0 },
		{ Editing::ImportDistinctFiles, 1, "Skip", 1 },
		{ Editing::ImportMergeFiles, 2, "Cancel", 0 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.button + std::to_string (c.answer));
		sources = s->media ().sources ().size ();
		std::string other;
		Answers a { { { true, c.answer, [&other, &c] (GtkWidget* d) {
				       other = find_button (d, c.button) ? c.button : "";
			       } } } };
		a.start ();
		pos = 0;
		ed->do_import ({ paths[0] }, c.disposition, Editing::ImportAsRegion, SORREL::SrcQuick,
			       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
			       boost::shared_ptr<SORREL::PluginInfo> ());
		run_pending ();
		ASSERT_EQ (1u, a.texts.size ());
		EXPECT_NE (std::string::npos,
			   a.texts[0].find ("The session already contains a source file named count1.wav."))
			<< a.texts[0];
		EXPECT_EQ (c.button, other) << "the second button";
		EXPECT_EQ (sources + c.more, s->media ().sources ().size ());
	}
}

namespace {

/* the row of the element model with that name under the row named kind */
Gtk::TreeModel::iterator
element_row (SessionImportDialog& d, std::string const& kind, std::string const& name = std::string ())
{
	for (Gtk::TreeModel::iterator h = d.element_model ()->children ().begin ();
	     h != d.element_model ()->children ().end (); ++h) {
		if ((std::string) (*h)[d.columns ().name] != kind) {
			continue;
		}
		if (name.empty ()) {
			return h;
		}
		for (Gtk::TreeModel::iterator e = h->children ().begin (); e != h->children ().end (); ++e) {
			if ((std::string) (*e)[d.columns ().name] == name) {
				return e;
			}
		}
	}
	return Gtk::TreeModel::iterator ();
}

/* a click on the row's Import box: the box flips, then the dialog acts */
void
tick (SessionImportDialog& d, Gtk::TreeModel::iterator const& row)
{
	Gtk::CellRendererToggle* box =
		dynamic_cast<Gtk::CellRendererToggle*> (d.element_view ().get_column_cell_renderer (1));
	g_signal_emit_by_name (box->gobj (), "toggled", d.element_model ()->get_string (row).c_str ());
}

} // namespace

/* Another session's track, marker and tempo map, ticked in the session
 * import dialog and imported, come into this session: the track with its
 * audio, the marker where it was, the tempo map after its question. A
 * kind ticked as a whole asks first and Cancel ticks nothing; a row's
 * information is shown on activation, a kind's is not. */
TEST_F (ImportTest, SessionImportDialogBringsInTheTickedElements)
{
	/* the other session: this one with a track, a marker and a tempo
	 * change, saved and copied aside, then taken back here */
	{
		SF_INFO info = {};
		info.samplerate = 48000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open ((home + "/far.wav").c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<short> frames ((size_t) sec, 2000);
		sf_writef_short (sf, frames.data (), sec);
		sf_close (sf);
	}
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = sec / 2;
	ed->do_import ({ home + "/far.wav" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcBest,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	boost::shared_ptr<SORREL::Route> far;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			far = r;
		}
	}
	ASSERT_TRUE (far) << "the track to import later";
	std::string const far_name = far->name ();
	SORREL::Location* verse = new SORREL::Location (*s, 2 * sec, 2 * sec, "Verse", SORREL::Location::IsMark);
	s->locations ()->add (verse);
	ASSERT_TRUE (s->tempo_map ().add_tempo (8.0, 90.0, 4.0));
	s->state ().save_state ("");
	std::string const copy = home + "/copy/" + Glib::path_get_basename (s->path ());
	std::filesystem::create_directories (home + "/copy");
	std::filesystem::copy (s->path (), copy, std::filesystem::copy_options::recursive);
	std::string const state = Glib::build_filename (copy, s->snapshot_name () + SORREL::statefile_suffix);
	ASSERT_TRUE (std::filesystem::is_regular_file (state)) << state;
	s->routes ().remove_route (far);
	s->locations ()->remove (verse);
	s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
	run_pending ();
	size_t const routes = s->routes ().get_routes ()->size ();

	/* the answers: the kind's question Cancel then OK, the tempo map's
	 * question OK, the marker's information */
	Answers a { { { true, GTK_RESPONSE_CANCEL },
		      { true, GTK_RESPONSE_OK },
		      { true, GTK_RESPONSE_OK },
		      { true, GTK_RESPONSE_OK } } };
	a.start ();
	bool ran = false;
	Glib::signal_idle ().connect_once ([&] {
		SessionImportDialog* d = nullptr;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (SessionImportDialog* sd = dynamic_cast<SessionImportDialog*> (w);
			    sd && sd->get_visible ()) {
				d = sd;
			}
		}
		if (!d) {
			return;
		}
		ran = true;
		EXPECT_EQ ("/", d->file_entry ().get_text ());
		EXPECT_EQ (0u, d->element_model ()->children ().size ());
		d->file_entry ().set_text (state);
		d->load_session (state);
		EXPECT_EQ (6u, d->element_model ()->children ().size ()) << "one row per kind";
		Gtk::TreeModel::iterator locations = element_row (*d, "Locations");
		Gtk::TreeModel::iterator marker = element_row (*d, "Locations", "Verse");
		Gtk::TreeModel::iterator track = element_row (*d, "Tracks", far_name);
		Gtk::TreeModel::iterator tempo = element_row (*d, "Tempo map", "Tempo map");
		if (!locations || !marker || !track || !tempo) {
			ADD_FAILURE () << "the marker, the track and the tempo map are listed";
			d->response (Gtk::RESPONSE_CANCEL);
			return;
		}
		tick (*d, locations);
		EXPECT_FALSE ((*locations)[d->columns ().queued]) << "Cancel";
		EXPECT_FALSE ((*marker)[d->columns ().queued]) << "Cancel";
		tick (*d, locations);
		EXPECT_TRUE ((*marker)[d->columns ().queued]) << "OK ticks every element";
		tick (*d, track);
		EXPECT_TRUE ((*track)[d->columns ().queued]);
		tick (*d, tempo);
		EXPECT_TRUE ((*tempo)[d->columns ().queued]) << "answered OK";
		d->element_view ().row_activated (d->element_model ()->get_path (locations),
						  *d->element_view ().get_column (0));
		d->element_view ().row_activated (d->element_model ()->get_path (marker),
						  *d->element_view ().get_column (0));
		d->import_button ().clicked ();
	});
	ed->session_import_dialog ();
	run_pending ();
	ASSERT_TRUE (ran) << "the dialog was shown";
	ASSERT_EQ (4u, a.texts.size ());
	EXPECT_NE (std::string::npos, a.texts[0].find ("This will select all elements of this type!")) << a.texts[0];
	EXPECT_NE (std::string::npos, a.texts[2].find ("replace the current tempo map")) << a.texts[2];
	EXPECT_NE (std::string::npos, a.texts[3].find ("Marker at")) << a.texts[3];

	EXPECT_EQ (routes + 1, s->routes ().get_routes ()->size ());
	boost::shared_ptr<SORREL::Track> t = track_named (far_name);
	ASSERT_TRUE (t) << far_name;
	ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
	boost::shared_ptr<SORREL::Region> r = t->playlist ()->region_list ().front ();
	EXPECT_EQ (sec / 2, r->position ());
	EXPECT_EQ (sec, r->length ());
	SORREL::Location* got = nullptr;
	for (SORREL::Location* l : s->locations ()->list ()) {
		if (l->name () == "Verse") {
			got = l;
		}
	}
	ASSERT_TRUE (got);
	EXPECT_EQ (2 * sec, got->start ());
	ASSERT_EQ (2u, s->tempo_map ().n_tempos ());
	EXPECT_DOUBLE_EQ (8.0, s->tempo_map ().tempos ()[1]->quarter ());
	EXPECT_DOUBLE_EQ (90.0, s->tempo_map ().tempos ()[1]->note_types_per_minute ());
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		EXPECT_FALSE (dynamic_cast<SessionImportDialog*> (w)) << "the dialog goes when its run ends";
	}
	s->routes ().remove_route (t);
	s->locations ()->remove (got);
	s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
	run_pending ();
}

namespace {

/* the first text entry inside the widget, or none */
GtkWidget*
find_entry (GtkWidget* w)
{
	if (GTK_IS_ENTRY (w)) {
		return w;
	}
	GtkWidget* r = 0;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !r; k = k->next) {
			r = find_entry (GTK_WIDGET (k->data));
		}
		g_list_free (kids);
	}
	return r;
}

/* whether the chooser's current filter lets a file of that name through */
bool
passes (GtkWidget* chooser, char const* name)
{
	GtkFileFilter* f = gtk_file_chooser_get_filter (GTK_FILE_CHOOSER (chooser));
	if (!f) {
		return true;
	}
	GtkFileFilterInfo info = {};
	info.contains = GtkFileFilterFlags (GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
	info.filename = name;
	info.display_name = name;
	return gtk_file_filter_filter (f, &info);
}

} // namespace

/* The session import dialog asks as it goes and takes its answers: the
 * file dialog offers only state files and its Cancel changes nothing; a
 * file with a damaged element warns after listing the rest; a file that
 * is not XML leaves the list as it was; a kind unticked asks again and OK
 * ticks its elements again; a refused question or name leaves the element
 * unticked, an accepted name is the one imported. */
TEST_F (ImportTest, SessionImportDialogAsksAndTakesTheAnswers)
{
	{
		SF_INFO info = {};
		info.samplerate = 48000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open ((home + "/near.wav").c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<short> frames ((size_t) sec, 3000);
		sf_writef_short (sf, frames.data (), sec);
		sf_close (sf);
	}
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = 0;
	ed->do_import ({ home + "/near.wav" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcBest,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	boost::shared_ptr<SORREL::Route> near;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			near = r;
		}
	}
	ASSERT_TRUE (near);
	/* the track stays here, so its name is taken when it comes back */
	std::string const near_name = near->name ();
	SORREL::Location* bridge = new SORREL::Location (*s, sec, sec, "Bridge", SORREL::Location::IsMark);
	s->locations ()->add (bridge);
	ASSERT_TRUE (s->tempo_map ().add_tempo (4.0, 100.0, 4.0));
	s->state ().save_state ("");
	std::string const copy = home + "/asks/" + Glib::path_get_basename (s->path ());
	std::filesystem::create_directories (home + "/asks");
	std::filesystem::copy (s->path (), copy, std::filesystem::copy_options::recursive);
	std::string const state = Glib::build_filename (copy, s->snapshot_name () + SORREL::statefile_suffix);
	s->locations ()->remove (bridge);
	s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
	{
		XMLTree t (state);
		ASSERT_TRUE (t.root () && t.root ()->child ("Locations"));
		t.root ()->child ("Locations")->add_child ("Location")->set_property ("name", "Broken");
		ASSERT_TRUE (t.write (state));
	}
	std::string const not_xml = home + "/asks/not-a-session" + SORREL::statefile_suffix;
	std::ofstream (not_xml) << "this is no session";
	run_pending ();
	size_t const routes = s->routes ().get_routes ()->size ();
	size_t const locations = s->locations ()->list ().size ();

	std::string chooser_title;
	bool state_files_only = false;
	Answers a { {
		{ false, GTK_RESPONSE_CANCEL,
		  [&] (GtkWidget* d) {
			  chooser_title = gtk_window_get_title (GTK_WINDOW (d));
			  state_files_only = GTK_IS_FILE_CHOOSER (d) &&
					     passes (d, (std::string ("x") + SORREL::statefile_suffix).c_str ()) &&
					     !passes (d, "x.wav") && !passes (d, "x.bak");
		  } },
		{ true, GTK_RESPONSE_OK },      // the damaged element
		{ true, GTK_RESPONSE_OK },      // all locations
		{ true, GTK_RESPONSE_OK },      // all locations again, on unticking
		{ true, GTK_RESPONSE_CANCEL },  // the tempo map's question
		{ false, GTK_RESPONSE_CANCEL }, // the track's new name
		{ false, GTK_RESPONSE_ACCEPT,
		  [] (GtkWidget* d) {
			  if (GtkWidget* e = find_entry (d)) {
				  gtk_entry_set_text (GTK_ENTRY (e), "  Came back  ");
			  }
		  } },
		{ true, GTK_RESPONSE_OK }, // not to be asked: no error to tell
	} };
	a.start ();
	bool ran = false;
	Glib::signal_idle ().connect_once ([&] {
		SessionImportDialog* d = nullptr;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (SessionImportDialog* sd = dynamic_cast<SessionImportDialog*> (w);
			    sd && sd->get_visible ()) {
				d = sd;
			}
		}
		if (!d) {
			return;
		}
		ran = true;
		GtkWidget* browse = find_button (GTK_WIDGET (d->gobj ()), "Browse");
		ASSERT_TRUE (browse);
		gtk_button_clicked (GTK_BUTTON (browse));
		EXPECT_EQ ("/", d->file_entry ().get_text ()) << "Cancel in the file dialog";
		EXPECT_EQ (0u, d->element_model ()->children ().size ());

		d->load_session (state);
		ASSERT_EQ (6u, d->element_model ()->children ().size ());
		Gtk::TreeModel::iterator kind = element_row (*d, "Locations");
		Gtk::TreeModel::iterator marker = element_row (*d, "Locations", "Bridge");
		Gtk::TreeModel::iterator tempo = element_row (*d, "Tempo map", "Tempo map");
		Gtk::TreeModel::iterator track = element_row (*d, "Tracks", near_name);
		if (!kind || !marker || !tempo || !track) {
			ADD_FAILURE () << "the marker, the tempo map and the track are listed";
			d->response (Gtk::RESPONSE_CANCEL);
			return;
		}
		EXPECT_FALSE (element_row (*d, "Locations", "Broken")) << "the damaged one is left out";
		size_t const listed = d->element_model ()->children ()[4].children ().size ();

		d->load_session (not_xml);
		EXPECT_EQ (6u, d->element_model ()->children ().size ()) << "the list stays";
		EXPECT_EQ (listed, d->element_model ()->children ()[4].children ().size ());

		tick (*d, kind);
		EXPECT_TRUE ((*marker)[d->columns ().queued]);
		tick (*d, marker);
		EXPECT_FALSE ((*marker)[d->columns ().queued]) << "unticked alone";
		tick (*d, kind);
		EXPECT_FALSE ((*kind)[d->columns ().queued]) << "the kind was unticked";
		EXPECT_TRUE ((*marker)[d->columns ().queued]) << "OK ticks the elements again";
		tick (*d, marker);

		tick (*d, tempo);
		EXPECT_FALSE ((*tempo)[d->columns ().queued]) << "its question was refused";
		tick (*d, track);
		EXPECT_FALSE ((*track)[d->columns ().queued]) << "no new name";
		tick (*d, track);
		EXPECT_TRUE ((*track)[d->columns ().queued]) << "a new name";
		d->import_button ().clicked ();
	});
	ed->session_import_dialog ();
	run_pending ();
	ASSERT_TRUE (ran) << "the dialog was shown";
	EXPECT_EQ ("Import from session", chooser_title);
	EXPECT_TRUE (state_files_only);
	ASSERT_EQ (7u, a.texts.size ()) << "no warning after Import";
	EXPECT_NE (std::string::npos,
		   a.texts[1].find ("Some elements had errors in them. Please see the log for details"))
		<< a.texts[1];
	EXPECT_EQ (GTK_MESSAGE_WARNING, a.message_types[1]);
	EXPECT_NE (std::string::npos, a.texts[5].find ("A track with this name already exists")) << a.texts[5];

	EXPECT_EQ (routes + 1, s->routes ().get_routes ()->size ());
	boost::shared_ptr<SORREL::Track> back = track_named ("Came back");
	EXPECT_TRUE (back) << "the name as entered, without its spaces";
	EXPECT_EQ (locations, s->locations ()->list ().size ()) << "the unticked marker stays out";
	EXPECT_EQ (1u, s->tempo_map ().n_tempos ());
	if (back) {
		s->routes ().remove_route (back);
	}
	s->routes ().remove_route (near);
	run_pending ();

	/* Import with nothing loaded moves nothing, closes the dialog and
	 * does not tell an earlier import's failure as its own */
	SORREL::ElementImportHandler::_errors = true;
	Answers none { { { true, GTK_RESPONSE_OK } } };
	none.start ();
	Glib::signal_idle ().connect_once ([] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (SessionImportDialog* sd = dynamic_cast<SessionImportDialog*> (w);
			    sd && sd->get_visible ()) {
				sd->import_button ().clicked ();
			}
		}
	});
	ed->session_import_dialog ();
	run_pending ();
	EXPECT_EQ (0u, none.texts.size ()) << "no warning";
	EXPECT_EQ (routes - 1, s->routes ().get_routes ()->size ());
	EXPECT_EQ (locations, s->locations ()->list ().size ());
}

namespace {

/* a format-1 file of 480 pulses a quarter: with tempos, 120 then 90
 * quarter notes a minute from quarter 4 on in 4/4, in a track of their
 * own; then one note */
void
write_midi (std::string const& path, bool tempos)
{
	std::vector<uint8_t> b = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xe0 };
	std::vector<uint8_t> meta = { 0x00, 0xff, 0x2f, 0x00 };
	if (tempos) {
		meta = { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18,
			 0x08, 0x8f, 0x00, 0xff, 0x51, 0x03, 0x0a, 0x2c, 0x2a, 0x00, 0xff, 0x2f, 0x00 };
	}
	std::vector<uint8_t> const notes = { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00 };
	std::vector<uint8_t> const* const tracks[] = { &meta, &notes };
	for (std::vector<uint8_t> const* trk : tracks) {
		std::vector<uint8_t> const head = { 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) trk->size () };
		b.insert (b.end (), head.begin (), head.end ());
		b.insert (b.end (), trk->begin (), trk->end ());
	}
	std::ofstream (path, std::ios::binary).write ((char const*) b.data (), (std::streamsize) b.size ());
}

std::shared_ptr<SORREL::PluginInfo>
probe_synth ()
{
	for (auto const& p : SORREL::PluginManager::instance ().lv2_plugin_info ()) {
		if (p->unique_id == "urn:martenzeta:test:probe-synth") {
			return p;
		}
	}
	return std::shared_ptr<SORREL::PluginInfo> ();
}

} // namespace

/* A MIDI file imported a track per channel gets a MIDI track for each
 * channel it uses, named after the file and the channel, holding that
 * channel's notes. */
TEST_F (ImportTest, AMidiFileImportedATrackPerChannelIsSplitByChannel)
{
	std::string const path = home + "/duo.mid";
	{
		/* format 0 at 480 pulses a quarter: a note on channel 1, one on 2 */
		std::vector<uint8_t> const trk = { 0x00, 0x90, 60,   100,  0x83, 0x60, 0x80, 60,   0,    0x00, 0x91,
						   64,   80,   0x83, 0x60, 0x81, 64,   0,    0x00, 0xff, 0x2f, 0x00 };
		std::vector<uint8_t> b = { 'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
					   1,   0x01, 0xe0, 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) trk.size () };
		b.insert (b.end (), trk.begin (), trk.end ());
		std::ofstream (path, std::ios::binary).write ((char const*) b.data (), (std::streamsize) b.size ());
	}
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = 0;
	ed->do_import ({ path }, Editing::ImportDistinctChannels, Editing::ImportAsTrack, SORREL::SrcQuick,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	std::map<std::string, boost::shared_ptr<SORREL::MidiTrack>> got;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			got[r->name ()] = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
		}
	}
	ASSERT_EQ (2u, got.size ());
	struct Want {
		char const* track;
		int status, key;
	} const wants[] = { { "duo-ch1-t1", 0x90, 60 }, { "duo-ch2-t2", 0x91, 64 } };
	for (Want const& w : wants) {
		SCOPED_TRACE (w.track);
		ASSERT_TRUE (got[w.track]);
		ASSERT_EQ (1u, got[w.track]->playlist ()->region_list ().size ());
		boost::shared_ptr<SORREL::MidiSource> m = boost::dynamic_pointer_cast<SORREL::MidiSource> (
			got[w.track]->playlist ()->region_list ().front ()->source (0));
		ASSERT_TRUE (m);
		ASSERT_EQ (2u, m->model ().events ().size ()) << "the note of that channel alone";
		EXPECT_EQ (w.status, m->model ().events ()[0].buffer ()[0]);
		EXPECT_EQ (w.key, m->model ().events ()[0].buffer ()[1]);
	}
	for (auto const& g : got) {
		s->routes ().remove_route (g.second);
	}
	run_pending ();
}

/* MIDI files imported with their tempo map: the first that has one (the
 * second here) gives the session its tempos at their positions, its first
 * tempo and meter at the import position in audio time; without the
 * option the map stays. */
TEST_F (ImportTest, AMidiFilesTempoMapIsTakenOverWhenAsked)
{
	struct Case {
		SORREL::MidiTempoMapDisposition tempo;
		char const* name;
		samplepos_t at;
		std::vector<std::pair<double, double>> want; // quarter, quarter notes a minute
	} const cases[] = {
		{ SORREL::SMFTempoUse, "used", 0, { { 0.0, 120.0 }, { 4.0, 90.0 } } },
		{ SORREL::SMFTempoUse, "used at ten seconds", 10 * sec, { { 0.0, 120.0 }, { 4.0, 90.0 } } },
		{ SORREL::SMFTempoIgnore, "ignored", 0, { { 0.0, 100.0 } } },
	};
	std::vector<std::pair<samplepos_t, SORREL::samplecnt_t>> used_at_zero;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.name);
		s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
		ASSERT_TRUE (s->tempo_map ().add_tempo (0.0, 100.0, 4.0));
		std::string const tag = std::to_string (&c - cases);
		std::string const plain = home + "/plain-" + tag + ".mid";
		std::string const two = home + "/two-" + tag + ".mid";
		write_midi (plain, false);
		write_midi (two, true);
		std::set<std::string> before;
		for (auto const& r : *s->routes ().get_routes ()) {
			before.insert (r->name ());
		}
		samplepos_t pos = c.at;
		std::ostringstream said;
		std::streambuf* const was = std::cerr.rdbuf (said.rdbuf ());
		ed->do_import ({ plain, two }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcBest,
			       SORREL::SMFTrackName, c.tempo, pos, boost::shared_ptr<SORREL::PluginInfo> ());
		std::cerr.rdbuf (was);
		run_pending ();
		SORREL::TempoMap const& map = s->tempo_map ();
		if (c.tempo == SORREL::SMFTempoUse) {
			/* each change of the file as taken, at its quarter and its
			 * time in the file, then the map made of them */
			EXPECT_NE (std::string::npos, said.str ().find ("@ 0 (0) Add T 120 (1/4) M 4/4\n"
									"@ 4 (2) Add T 90.0001 (1/4) M 4/4\n"
									"NEW MAP:\n"
									"Meter 4/4 at bar 1 at quarter 0 sample " +
									std::to_string (c.at)))
				<< said.str ();
			EXPECT_NE (std::string::npos, said.str ().find ("Tempo 90.0001 (1/4) at quarter 4 sample " +
									std::to_string (c.at + 2 * sec)))
				<< said.str ();
		} else {
			EXPECT_EQ (std::string::npos, said.str ().find ("NEW MAP:")) << said.str ();
		}
		ASSERT_EQ (c.want.size (), map.n_tempos ());
		for (size_t i = 0; i < c.want.size (); ++i) {
			EXPECT_DOUBLE_EQ (c.want[i].first, map.tempos ()[i]->quarter ()) << i;
			EXPECT_NEAR (c.want[i].second, map.tempos ()[i]->quarter_notes_per_minute (), 0.001) << i;
		}
		if (c.tempo == SORREL::SMFTempoUse) {
			/* four quarters at 120 a minute after the file's start */
			EXPECT_EQ (c.at, map.tempos ()[0]->sample ());
			EXPECT_EQ (SORREL::AudioTime, map.tempos ()[0]->position_lock_style ());
			EXPECT_EQ (c.at + 2 * sec, map.tempos ()[1]->sample ());
			EXPECT_EQ (c.at, map.meters ()[0]->sample ());
			EXPECT_EQ (SORREL::BBT_Time (1, 1, 0), map.bbt_at_sample (c.at));
			ASSERT_EQ (1u, map.n_meters ());
			EXPECT_EQ (4.0, map.meters ()[0]->divisions_per_bar ());
		}
		std::vector<boost::shared_ptr<SORREL::Route>> made;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!before.count (r->name ())) {
				made.push_back (r);
			}
		}
		EXPECT_FALSE (made.empty ()) << "the files came in";
		/* the regions last as long wherever the map starts, from there */
		std::vector<std::pair<samplepos_t, SORREL::samplecnt_t>> placed;
		for (auto const& r : made) {
			if (boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r)) {
				for (auto const& reg : t->playlist ()->region_list ()) {
					placed.emplace_back (reg->position (), reg->length ());
				}
			}
		}
		std::sort (placed.begin (), placed.end ());
		if (c.tempo == SORREL::SMFTempoUse) {
			if (used_at_zero.empty ()) {
				used_at_zero = placed;
			} else {
				ASSERT_EQ (used_at_zero.size (), placed.size ());
				for (size_t i = 0; i < placed.size (); ++i) {
					EXPECT_EQ (used_at_zero[i].first + c.at, placed[i].first) << i;
					EXPECT_EQ (used_at_zero[i].second, placed[i].second) << i;
				}
			}
		}
		for (auto const& r : made) {
			s->routes ().remove_route (r);
		}
		run_pending ();
	}
	s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
}

/* Files imported as new tape tracks: each audio file gets a tape track
 * of its own holding its region; a MIDI file gets none. */
TEST_F (ImportTest, FilesImportedAsTapeTracksGetTapeTracks)
{
	std::vector<std::string> paths;
	for (char const* name : { "/tape1.wav", "/tape2.wav" }) {
		SF_INFO info = {};
		info.samplerate = 48000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open ((home + name).c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<short> frames ((size_t) sec, 1000);
		sf_writef_short (sf, frames.data (), sec);
		sf_close (sf);
		paths.push_back (home + name);
	}
	write_midi (home + "/tape.mid", false);
	paths.push_back (home + "/tape.mid");
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = sec;
	ed->do_import (paths, Editing::ImportDistinctFiles, Editing::ImportAsTapeTrack, SORREL::SrcBest,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	std::vector<boost::shared_ptr<SORREL::Route>> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			made.push_back (r);
		}
	}
	ASSERT_EQ (2u, made.size ()) << "a track for each audio file, none for the MIDI file";
	for (auto const& r : made) {
		SCOPED_TRACE (r->name ());
		boost::shared_ptr<SORREL::AudioTrack> t = boost::dynamic_pointer_cast<SORREL::AudioTrack> (r);
		ASSERT_TRUE (t);
		EXPECT_EQ (SORREL::Destructive, t->mode ());
		ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
		EXPECT_EQ (sec, t->playlist ()->region_list ().front ()->position ());
	}
	for (auto const& r : made) {
		s->routes ().remove_route (r);
	}
	run_pending ();
}

/* A MIDI file imported from the browser as new tracks: each new MIDI
 * track gets the instrument chosen there. The tempo-map choice is shown
 * only while a MIDI file is chosen. */
TEST_F (ImportTest, NewMidiTracksOfAnImportGetTheChosenInstrument)
{
	SORREL::PluginManager::instance ().refresh ();
	std::shared_ptr<SORREL::PluginInfo> const synth = probe_synth ();
	ASSERT_TRUE (synth) << "the test instrument is installed";
	g_mkdir (std::string (home + "/midi").c_str (), 0755);
	write_midi (home + "/midi/keys.mid", false);
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	ASSERT_TRUE (choose_all_of (dlg, home + "/stereo", 1));
	EXPECT_FALSE (dlg->tempo_map_button ().get_visible ()) << "no MIDI file, no tempo map";
	ASSERT_TRUE (choose_all_of (dlg, home + "/midi", 1));
	/* the chooser may tell its new selection a turn of the loop later */
	EXPECT_TRUE (run_until ([&] { return dlg->tempo_map_button ().get_visible (); }));
	dlg->mode_combo ().set_active_text ("as new tracks");
	bool found = false;
	for (auto row : dlg->instrument_combo ().get_model ()->children ()) {
		std::shared_ptr<SORREL::PluginInfo> p;
		row.get_value (1, p);
		if (p && p->unique_id == synth->unique_id) {
			dlg->instrument_combo ().set_active (row);
			found = true;
		}
	}
	ASSERT_TRUE (found) << "the browser offers the test instrument";
	ASSERT_TRUE (s->audition ().audition_instrument ()) << "MIDI files are auditioned with it";
	EXPECT_EQ (synth->unique_id, s->audition ().audition_instrument ()->unique_id);
	dlg->import_button ().clicked ();
	run_pending ();
	std::vector<boost::shared_ptr<SORREL::MidiTrack>> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			boost::shared_ptr<SORREL::MidiTrack> t = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
			ASSERT_TRUE (t) << r->name ();
			made.push_back (t);
		}
	}
	for (auto row : dlg->instrument_combo ().get_model ()->children ()) {
		std::shared_ptr<SORREL::PluginInfo> p;
		row.get_value (1, p);
		if (!p) {
			dlg->instrument_combo ().set_active (row);
		}
	}
	EXPECT_FALSE (s->audition ().audition_instrument ()) << "none chosen, none kept";
	ASSERT_EQ (1u, made.size ());
	EXPECT_EQ (1u, made[0]->playlist ()->region_list ().size ());
	ASSERT_TRUE (made[0]->the_instrument ());
	EXPECT_EQ (synth->unique_id, made[0]->the_instrument ()->plugin ()->label ());
	EXPECT_TRUE (made[0]->strict_io ());
	s->routes ().remove_route (made[0]);
	run_pending ();
}

/* A MIDI file chosen in the browser plays through the instrument chosen
 * there: its play button is on, and the auditioner hears the instrument's
 * note for the file's length. */
TEST_F (ImportTest, AMidiFileAuditionsThroughTheChosenInstrument)
{
	SORREL::PluginManager::instance ().refresh ();
	std::shared_ptr<SORREL::PluginInfo> const synth = probe_synth ();
	ASSERT_TRUE (synth) << "the test instrument is installed";
	g_mkdir (std::string (home + "/heard").c_str (), 0755);
	write_midi (home + "/heard/keys.mid", false);
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	ASSERT_TRUE (choose_all_of (dlg, home + "/heard", 1));
	for (auto row : dlg->instrument_combo ().get_model ()->children ()) {
		std::shared_ptr<SORREL::PluginInfo> p;
		row.get_value (1, p);
		if (p && p->unique_id == synth->unique_id) {
			dlg->instrument_combo ().set_active (row);
		}
	}
	ASSERT_TRUE (s->audition ().audition_instrument ());
	boost::shared_ptr<SORREL::Auditioner> a = s->audition ().the_auditioner ();
	a->gain_control ()->set_value (1.0);
	ASSERT_TRUE (dlg->preview ().play_button ().is_sensitive ()) << "a MIDI file plays";
	dlg->preview ().play_button ().clicked ();
	ASSERT_TRUE (s->audition ().is_auditioning ());
	/* one quarter note at 120 a minute */
	EXPECT_EQ (sec / 2, s->audition ().audition_length ());
	SORREL::PeakMeter& pm = *a->peak_meter ();
	pm.reset_max ();
	EXPECT_TRUE (run_until ([&] { return pm.meter_level (0, SORREL::MeterMaxPeak) > -7.f; }))
		<< "the instrument's note at its level: " << pm.meter_level (0, SORREL::MeterMaxPeak);
	EXPECT_TRUE (run_until ([&] { return !s->audition ().is_auditioning (); })) << "over at the file's end";
	dlg->hide ();
	run_pending ();
}

/* A MIDI file dropped below the lanes becomes a new MIDI track from
 * sample 0 with the instrument the instrument selector offers first. */
TEST_F (ImportTest, AMidiFileDroppedOnTheEmptyAreaGetsTheOfferedInstrument)
{
	SORREL::PluginManager::instance ().refresh ();
	g_mkdir (std::string (home + "/dropped").c_str (), 0755);
	std::string const file = home + "/dropped/drop.mid";
	write_midi (file, false);
	std::shared_ptr<SORREL::PluginInfo> const offered = InstrumentSelector ().selected_instrument ();
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	int const x = 300;
	int y = -1;
	for (int yy = 996; yy >= 0 && y < 0; yy -= 4) {
		GdkEvent ev;
		memset (&ev, 0, sizeof (ev));
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.x = x;
		ev.motion.y = yy;
		double cx = 0, cy = 0;
		ed->window_event_sample (&ev, &cx, &cy);
		if (!ed->trackview_by_y_position (cy, false).first) {
			y = yy;
		}
	}
	ASSERT_GE (y, 0) << "the canvas has room below its lanes";
	std::string const text = Glib::filename_to_uri (file) + "\r\n";
	Gtk::SelectionData const data = drop_data ("text/uri-list", text);
	drop_paths (*ed, Glib::RefPtr<Gdk::DragContext> (), x, y, data, 0);
	boost::shared_ptr<SORREL::MidiTrack> made;
	ASSERT_TRUE (run_until ([&] {
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!before.count (r->name ())) {
				made = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
			}
		}
		return (bool) made;
	}));
	ASSERT_EQ (1u, made->playlist ()->region_list ().size ());
	EXPECT_EQ (0, made->playlist ()->region_list ().front ()->position ());
	if (offered) {
		ASSERT_TRUE (made->the_instrument ());
		EXPECT_EQ (offered->unique_id, made->the_instrument ()->plugin ()->label ());
	} else {
		EXPECT_FALSE (made->the_instrument ()) << "the selector offers none here";
	}
	EXPECT_TRUE (made->strict_io ());
	s->routes ().remove_route (made);
	run_pending ();
}

/* A MIDI file of two named tracks imported from the browser as new
 * tracks by track name: a MIDI track for each, named after the file and
 * the file's track, holding that track's notes. */
TEST_F (ImportTest, TheChosenTrackNamesNameTheTracksOfAMidiFile)
{
	g_mkdir (std::string (home + "/band").c_str (), 0755);
	{
		std::vector<uint8_t> b = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xe0 };
		std::vector<uint8_t> const keys = { 0x00, 0xff, 0x03, 4,    'K', 'e', 'y',  's',  0x00, 0x90, 60,
						    100,  0x83, 0x60, 0x80, 60,  0,   0x00, 0xff, 0x2f, 0x00 };
		std::vector<uint8_t> const bass = { 0x00, 0xff, 0x03, 4,    'B', 'a', 's',  's',  0x00, 0x91, 40,
						    80,   0x83, 0x60, 0x81, 40,  0,   0x00, 0xff, 0x2f, 0x00 };
		for (std::vector<uint8_t> const* trk : { &keys, &bass }) {
			std::vector<uint8_t> const head = { 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) trk->size () };
			b.insert (b.end (), head.begin (), head.end ());
			b.insert (b.end (), trk->begin (), trk->end ());
		}
		std::ofstream (home + "/band/band.mid", std::ios::binary)
			.write ((char const*) b.data (), (std::streamsize) b.size ());
	}
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	ASSERT_TRUE (choose_all_of (dlg, home + "/band", 1));
	dlg->mode_combo ().set_active_text ("as new tracks");
	EXPECT_EQ (SORREL::SMFTrackNumber, dlg->get_midi_track_name_source ()) << "the first choice at first";
	dlg->track_name_combo ().set_active_text ("by track name");
	EXPECT_EQ (SORREL::SMFTrackName, dlg->get_midi_track_name_source ());
	dlg->import_button ().clicked ();
	run_pending ();
	std::map<std::string, boost::shared_ptr<SORREL::MidiTrack>> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			made[r->name ()] = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
		}
	}
	ASSERT_EQ (2u, made.size ());
	int const keys[] = { 60, 40 };
	int i = 0;
	/* each track by its source's file and its place in the file */
	for (char const* name : { "band-Keys", "band-Bass" }) {
		SCOPED_TRACE (name);
		boost::shared_ptr<SORREL::MidiTrack> const t = made[std::string (name) + "-t" + std::to_string (i + 1)];
		ASSERT_TRUE (t);
		ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
		boost::shared_ptr<SORREL::MidiRegion> const r =
			boost::dynamic_pointer_cast<SORREL::MidiRegion> (t->playlist ()->region_list ().front ());
		ASSERT_TRUE (r);
		EXPECT_EQ (name, r->name ());
		ASSERT_FALSE (r->midi_source (0)->model ().events ().empty ());
		EXPECT_EQ (keys[i++], r->midi_source (0)->model ().events ()[0].buffer ()[1]);
	}
	for (auto const& m : made) {
		s->routes ().remove_route (m.second);
	}
	run_pending ();
}

namespace {

std::string
bytes_of (std::string const& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

void
put_bytes (std::string const& path, std::string const& bytes)
{
	std::ofstream (path, std::ios::binary) << bytes;
}

void
write_sound (std::string const& path, int format, int rate, int channels, int frames)
{
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_TRUE (sf) << path;
	std::vector<float> v ((size_t) frames * channels);
	for (size_t i = 0; i < v.size (); ++i) {
		v[i] = 0.25f * (float) std::sin (0.01 * (double) i);
	}
	sf_writef_float (sf, v.data (), frames);
	sf_close (sf);
}

std::string
be32 (uint32_t n)
{
	return std::string () + (char) (n >> 24) + (char) (n >> 16) + (char) (n >> 8) + (char) n;
}

/* a format 1 file of 480 pulses a quarter note with the tracks given
 * (their bytes before the end of track) */
std::string
smf_of (std::vector<std::string> const& tracks)
{
	std::string f = std::string ("MThd\0\0\0\6\0\1", 10) + (char) (tracks.size () >> 8) + (char) tracks.size () +
			std::string ("\x01\xe0", 2);
	for (std::string const& t : tracks) {
		std::string const body = t + std::string ("\0\xff\x2f\0", 4);
		f += "MTrk" + be32 ((uint32_t) body.size ()) + body;
	}
	return f;
}

std::string const one_note ("\0\x90\x3c\x64\x83\x60\x80\x3c\0", 9);

std::string
tempo_changes (uint32_t us, int n)
{
	std::string t;
	for (int i = 0; i < n; ++i) {
		t += std::string (1, (char) (i ? 0x60 : 0)) + std::string ("\xff\x51\x03", 3) + (char) (us >> 16) +
		     (char) (us >> 8) + (char) us;
	}
	return t;
}

} // namespace

/* Damaged or absurd audio files (a FLAC file claiming 2^36-1 samples, an
 * Ogg Vorbis file cut at half, a WAV file of 64 channels at 1 Hz) are each
 * named in the import's message; the program goes on, with nothing of
 * them in the session. */
TEST_F (ImportTest, AbsurdAudioFilesAreNamedAndTheProgramGoesOn)
{
	write_sound (home + "/one.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, 48000);
	std::string flac = bytes_of (home + "/one.flac");
	flac[21] = (char) (flac[21] | 0x0f);
	flac.replace (22, 4, "\xff\xff\xff\xff");
	put_bytes (home + "/huge.flac", flac);
	write_sound (home + "/whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 96000);
	std::string const ogg = bytes_of (home + "/whole.ogg");
	put_bytes (home + "/half.ogg", ogg.substr (0, ogg.size () / 2));
	write_sound (home + "/slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 64, 4);

	size_t const routes = s->routes ().get_routes ()->size ();
	size_t const sources = s->media ().sources ().size ();
	Answers a { { { true, GTK_RESPONSE_OK } } };
	a.start ();
	samplepos_t pos = 0;
	ed->do_import ({ home + "/huge.flac", home + "/half.ogg", home + "/slow.wav" }, Editing::ImportDistinctFiles,
		       Editing::ImportAsTrack, SORREL::SrcGood, SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
		       boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	ASSERT_EQ (1u, a.texts.size ());
	for (char const* f : { "/huge.flac", "/half.ogg", "/slow.wav" }) {
		EXPECT_NE (std::string::npos, a.texts[0].find (home + f)) << a.texts[0];
	}
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
	EXPECT_EQ (sources, s->media ().sources ().size ());

	/* the browser's pane: a length it cannot know is said so, and the
	 * audition of such a file says why it does not play */
	SoundFileBox box;
	box.set_session (s);
	ASSERT_TRUE (box.setup_labels (home + "/half.ogg"));
	EXPECT_EQ (0, box.length ().current_time ());
	EXPECT_NE (std::string::npos, box.length ().get_tooltip_text ().find ("unknown"))
		<< box.length ().get_tooltip_text ();
	Messages log;
	box.audition ();
	EXPECT_TRUE (log.has (Transmitter::Error, "Could not access soundfile: " + home + "/half.ogg"));
	EXPECT_FALSE (s->audition ().is_auditioning ());
}

/* MIDI tracks named with bytes that are no text (ff fe fd, "Keys" with
 * one byte changed) name new tracks as valid text, and the session saves:
 * the import's own save, and the next. */
TEST_F (ImportTest, TrackNamesThatAreNoTextLeaveTheSessionSaveable)
{
	auto named = [] (std::string const& n) {
		return std::string ("\0\xff\x03", 3) + (char) n.size () + n + one_note;
	};
	put_bytes (home + "/odd.mid", smf_of ({ named ("\xff\xfe\xfd"), named ("Ke\xf9s") }));
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	s->set_dirty ();
	samplepos_t pos = 0;
	ed->do_import ({ home + "/odd.mid" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcGood,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	std::set<std::string> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			made.insert (r->name ());
		}
	}
	EXPECT_EQ (std::set<std::string> ({ "odd-\xc3\xbf\xc3\xbe\xc3\xbd-t1", "odd-Ke\xc3\xb9s-t2" }), made);
	EXPECT_FALSE (s->dirty ()) << "the import's save was refused";
	EXPECT_EQ (0, s->state ().save_state (""));
	for (auto const& n : made) {
		s->routes ().remove_route (s->routes ().route_by_name (n));
	}
	run_pending ();
}

/* MIDI files that would make the import write or work without end: a
 * hundred tracks of one note each come in as a hundred tracks; ten
 * thousand tempo changes become the session's map; ten thousand tracks,
 * more tempo changes than a map takes and a quarter note of 1 µs are
 * refused with a message naming the file, the session's map as it was
 * (the notes of a refused map still come in). */
TEST_F (ImportTest, MidiFilesOfManyTracksOrTempoChangesAreTakenOrRefusedInGoodTime)
{
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	auto made = [&] {
		std::vector<boost::shared_ptr<SORREL::Route>> m;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!before.count (r->name ())) {
				m.push_back (r);
			}
		}
		return m;
	};
	auto drop = [&] {
		for (auto const& r : made ()) {
			s->routes ().remove_route (r);
		}
		run_pending ();
	};
	samplepos_t pos = 0;

	put_bytes (home + "/hundred.mid", smf_of (std::vector<std::string> (100, one_note)));
	ed->do_import ({ home + "/hundred.mid" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcGood,
		       SORREL::SMFTrackNumber, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	EXPECT_EQ (100u, made ().size ());
	/* no lane builds its thousands of controller items before it is shown:
	 * for a hundred lanes, each told its model again and again, that was
	 * minutes of work */
	MidiTimeAxisView* shown = nullptr;
	size_t lanes = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (tv);
		if (m && !before.count (m->route ()->name ())) {
			++lanes;
			EXPECT_FALSE (m->controller_menu ()) << m->route ()->name ();
			shown = m;
		}
	}
	EXPECT_EQ (100u, lanes);
	ASSERT_TRUE (shown);
	shown->build_automation_action_menu (false);
	EXPECT_TRUE (shown->controller_menu ()) << "built when the lane's automation menu is";
	drop ();

	s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
	put_bytes (home + "/rubato.mid", smf_of ({ tempo_changes (500000, 10000) + one_note }));
	ed->do_import ({ home + "/rubato.mid" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcGood,
		       SORREL::SMFTrackNumber, SORREL::SMFTempoUse, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	EXPECT_EQ (10000u, s->tempo_map ().n_tempos ());
	drop ();

	struct Case {
		char const* file;
		std::string bytes;
		char const* says;
		size_t tracks;
	} const cases[] = {
		{ "/crowd.mid", smf_of (std::vector<std::string> (10000, one_note)), "10000 tracks of events", 0 },
		{ "/restless.mid", smf_of ({ tempo_changes (500000, 10001) + one_note }), "tempo and meter changes",
		  1 },
		{ "/instant.mid", smf_of ({ tempo_changes (1, 1) + one_note }), "quarter notes a minute", 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
		put_bytes (home + c.file, c.bytes);
		Answers a { { { true, GTK_RESPONSE_OK } } };
		a.start ();
		ed->do_import ({ home + c.file }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcGood,
			       SORREL::SMFTrackNumber, SORREL::SMFTempoUse, pos,
			       boost::shared_ptr<SORREL::PluginInfo> ());
		run_pending ();
		ASSERT_EQ (1u, a.texts.size ());
		EXPECT_NE (std::string::npos, a.texts[0].find (home + c.file)) << a.texts[0];
		EXPECT_NE (std::string::npos, a.texts[0].find (c.says)) << a.texts[0];
		EXPECT_EQ (1u, s->tempo_map ().n_tempos ());
		EXPECT_NEAR (120.0, s->tempo_map ().tempos ()[0]->quarter_notes_per_minute (), 1e-9);
		EXPECT_EQ (c.tracks, made ().size ());
		drop ();
	}
	s->tempo_map () = SORREL::TempoMap (s->sample_rate ());
}

namespace {

/* a 16-bit file of n frames at rate, with a broadcast time reference
 * when stamp is not 0 */
void
write_stamped (std::string const& path, int rate, int chans, int n, uint64_t stamp)
{
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = chans;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_TRUE (sf);
	if (stamp) {
		SF_BROADCAST_INFO bwf;
		memset (&bwf, 0, sizeof (bwf));
		bwf.time_reference_low = (uint32_t) (stamp & 0xffffffff);
		bwf.time_reference_high = (uint32_t) (stamp >> 32);
		ASSERT_EQ (SF_TRUE, sf_command (sf, SFC_SET_BROADCAST_INFO, &bwf, sizeof (bwf)));
	}
	std::vector<short> frames ((size_t) n * chans, 1000);
	sf_writef_short (sf, frames.data (), n);
	sf_close (sf);
}

} // namespace

/* "Import to Source List..." opens the window in that mode, also when it
 * was left in another. */
TEST_F (ImportTest, ImportToSourceListOpensInThatMode)
{
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (choose_all_of (dlg, home + "/stereo", 1));
	dlg->mode_combo ().set_active_text ("as new tracks");
	dlg->hide ();
	ActionManager::get_action ("Editor", "addExternalAudioToRegionList")->activate ();
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	EXPECT_EQ ("to source list", dlg->mode_combo ().get_active_text ());
	EXPECT_FALSE (dlg->where_combo ().is_sensitive ());
	dlg->hide ();
}

/* At "file timestamp" a file with a broadcast time reference lands there
 * (at the session's rate) and one without lands at the edit point. */
TEST_F (ImportTest, FilesLandAtTheirTimestamps)
{
	write_stamped (home + "/bwf2s.wav", 48000, 1, 4800, 96000);
	write_stamped (home + "/bwf1s44.wav", 44100, 1, 4410, 44100);
	write_stamped (home + "/nobwf.wav", 48000, 1, 4800, 0);
	Editing::EditPoint const edit_point = ed->edit_point ();
	ed->set_edit_point_preference (Editing::EditAtPlayhead, true);
	s->transport ().request_locate (5 * sec);
	ASSERT_TRUE (run_until ([this] { return ed->playhead_cursor_sample () == 5 * sec; }));
	run_pending ();
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = -1;
	ed->do_import ({ home + "/bwf2s.wav", home + "/bwf1s44.wav", home + "/nobwf.wav" },
		       Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcQuick, SORREL::SMFTrackName,
		       SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	std::map<std::string, samplepos_t> got;
	std::vector<boost::shared_ptr<SORREL::Route>> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (!t || before.count (r->name ())) {
			continue;
		}
		made.push_back (r);
		ASSERT_EQ (1u, t->playlist ()->region_list ().size ()) << r->name ();
		for (char const* key : { "bwf2s", "bwf1s44", "nobwf" }) {
			if (r->name ().find (key) != std::string::npos) {
				got[key] = t->playlist ()->region_list ().front ()->position ();
			}
		}
	}
	std::map<std::string, samplepos_t> const want = { { "bwf2s", 2 * sec },
							  { "bwf1s44", 1 * sec },
							  { "nobwf", 5 * sec } };
	EXPECT_EQ (want, got) << "the time reference at the session's rate; none: the edit point";
	for (auto const& r : made) {
		s->routes ().remove_route (r);
	}
	ed->set_edit_point_preference (edit_point, true);
	run_pending ();
}

/* An embedded file is used where it lies (nothing is copied) and saved
 * by its path: a stereo file becomes one stereo track whose region reads
 * each channel of the file; embedded again a track per channel, the same
 * two sources serve. */
TEST_F (ImportTest, EmbeddingUsesTheFileWhereItLies)
{
	std::string const mono = home + "/embed-mono.wav";
	write_stamped (mono, 48000, 1, 4800, 0);
	std::string const stereo = home + "/embed-stereo.wav";
	{
		/* the channels told apart by their values */
		SF_INFO info = {};
		info.samplerate = 48000;
		info.channels = 2;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open (stereo.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<short> frames;
		for (int i = 0; i < 4800; ++i) {
			frames.push_back (8192);
			frames.push_back (-16384);
		}
		ASSERT_EQ (4800, sf_writef_short (sf, frames.data (), 4800));
		sf_close (sf);
	}
	auto files = [this] {
		std::set<std::string> f;
		for (auto const& e : std::filesystem::directory_iterator (s->audio_path ())) {
			f.insert (e.path ().filename ().string ());
		}
		return f;
	};
	std::set<std::string> const audio_before = files ();
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = sec;
	ed->do_embed ({ mono }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, pos,
		      boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	boost::shared_ptr<SORREL::Track> t;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		}
	}
	ASSERT_TRUE (t);
	ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
	boost::shared_ptr<SORREL::Region> r = t->playlist ()->region_list ().front ();
	EXPECT_EQ (sec, r->position ());
	boost::shared_ptr<SORREL::AudioFileSource> src =
		boost::dynamic_pointer_cast<SORREL::AudioFileSource> (r->source (0));
	ASSERT_TRUE (src);
	EXPECT_EQ (mono, src->path ());
	EXPECT_EQ (audio_before, files ()) << "nothing copied";
	EXPECT_FALSE (s->dirty ()) << "saved";
	s->routes ().remove_route (t);
	run_pending ();

	auto new_tracks = [&] {
		std::map<std::string, boost::shared_ptr<SORREL::Track>> got;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!before.count (r->name ())) {
				got[r->name ()] = boost::dynamic_pointer_cast<SORREL::Track> (r);
			}
		}
		return got;
	};
	size_t const sources = s->media ().sources ().size ();
	pos = 0;
	ed->do_embed ({ stereo }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, pos,
		      boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	std::map<std::string, boost::shared_ptr<SORREL::Track>> got = new_tracks ();
	ASSERT_EQ (1u, got.size ());
	t = got.begin ()->second;
	ASSERT_TRUE (t);
	EXPECT_EQ (2u, t->input ()->n_ports ().n_audio ());
	ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
	r = t->playlist ()->region_list ().front ();
	ASSERT_EQ (2u, r->n_channels ());
	float const want[2] = { 0.25f, -0.5f };
	std::vector<boost::shared_ptr<SORREL::Source>> channels;
	for (uint32_t c = 0; c < 2; ++c) {
		SCOPED_TRACE (c);
		src = boost::dynamic_pointer_cast<SORREL::AudioFileSource> (r->source (c));
		ASSERT_TRUE (src);
		EXPECT_EQ (stereo, src->path ());
		EXPECT_EQ (c, src->channel ());
		SORREL::Sample v[16];
		ASSERT_EQ (16, src->read (v, 100, 16));
		EXPECT_FLOAT_EQ (want[c], v[15]);
		channels.push_back (src);
	}
	EXPECT_EQ (sources + 2, s->media ().sources ().size ());
	EXPECT_EQ (audio_before, files ()) << "nothing copied";
	EXPECT_FALSE (s->dirty ()) << "saved";
	s->routes ().remove_route (t);
	run_pending ();

	pos = 0;
	ed->do_embed ({ stereo }, Editing::ImportDistinctChannels, Editing::ImportAsTrack, pos,
		      boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	got = new_tracks ();
	ASSERT_EQ (2u, got.size ());
	char const* const names[2] = { "embed-stereo-L", "embed-stereo-R" };
	for (int c = 0; c < 2; ++c) {
		SCOPED_TRACE (names[c]);
		ASSERT_TRUE (got[names[c]]);
		ASSERT_EQ (1u, got[names[c]]->playlist ()->region_list ().size ());
		r = got[names[c]]->playlist ()->region_list ().front ();
		ASSERT_EQ (1u, r->n_channels ());
		EXPECT_EQ (channels[(size_t) c], r->source (0)) << "the sources made before";
	}
	EXPECT_EQ (sources + 2, s->media ().sources ().size ());
	EXPECT_EQ (audio_before, files ()) << "nothing copied";
	for (auto const& g : got) {
		s->routes ().remove_route (g.second);
	}
	run_pending ();
}

namespace {

/* the chooser's list of files (the one view that takes several rows) */
GtkWidget*
file_list_of (GtkWidget* w)
{
	if (GTK_IS_TREE_VIEW (w)) {
		GtkTreeSelection* sel = gtk_tree_view_get_selection (GTK_TREE_VIEW (w));
		return gtk_tree_selection_get_mode (sel) == GTK_SELECTION_MULTIPLE ? w : nullptr;
	}
	GtkWidget* found = nullptr;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !found; k = k->next) {
			found = file_list_of (GTK_WIDGET (k->data));
		}
		g_list_free (kids);
	}
	return found;
}

/* the chooser reads its choice from the location entry while that had
 * the focus last (as after typing a name there): the list takes it back */
void
focus_file_list (Gtk::FileChooserWidget& fc)
{
	if (GtkWidget* list = file_list_of (GTK_WIDGET (fc.gobj ()))) {
		gtk_widget_grab_focus (list);
	}
}

} // namespace

/* A chosen file that no reader takes is said once and then unselected:
 * the chooser telling the same choice again asks nothing more. */
TEST_F (ImportTest, AFileThatCannotBeUsedIsSaidOnce)
{
	std::string const dir = home + "/unusable";
	g_mkdir (dir.c_str (), 0755);
	ASSERT_TRUE (g_file_set_contents ((dir + "/notes.wav").c_str (), "not a sound", -1, NULL));
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	/* a good file first: the chooser chooses the first file itself once
	 * the folder has loaded, which must not choose the bad one again */
	write_stamped (dir + "/a-good.wav", 48000, 1, 480, 0);
	Gtk::FileChooserWidget& fc = dlg->chooser ();
	fc.set_current_folder (dir);
	ASSERT_TRUE (run_until ([&] {
		focus_file_list (fc);
		if (fc.get_filenames ().empty ()) {
			fc.select_filename (dir + "/a-good.wav");
		}
		return fc.get_current_folder () == dir && std::vector<std::string> (fc.get_filenames ()) ==
								  std::vector<std::string> { dir + "/a-good.wav" };
	}));
	Answers told { { { true, GTK_RESPONSE_OK } } };
	told.start ();
	ASSERT_TRUE (run_until ([&] {
		focus_file_list (fc);
		if (told.done == 0 &&
		    std::vector<std::string> (fc.get_filenames ()) != std::vector<std::string> { dir + "/notes.wav" }) {
			fc.unselect_all ();
			fc.select_filename (dir + "/notes.wav");
		}
		return told.done == 1;
	})) << "the message came and was answered";
	ASSERT_EQ (1u, told.texts.size ());
	EXPECT_NE (std::string::npos, told.texts[0].find ("cannot be used by MartenZeta")) << told.texts[0];
	/* nothing more comes for it */
	EXPECT_FALSE (run_until ([] { return Answers::visible (true) != nullptr; }, 1500));
	/* and it is no longer chosen */
	focus_file_list (fc);
	std::vector<std::string> const left = fc.get_filenames ();
	EXPECT_EQ (left.end (), std::find (left.begin (), left.end (), dir + "/notes.wav"));
	dlg->hide ();
	run_pending ();
}

namespace {

std::vector<std::string>
entries (Gtk::ComboBoxText& combo)
{
	std::vector<std::string> v;
	GtkTreeModel* m = gtk_combo_box_get_model (GTK_COMBO_BOX (combo.gobj ()));
	GtkTreeIter it;
	for (gboolean ok = gtk_tree_model_get_iter_first (m, &it); ok; ok = gtk_tree_model_iter_next (m, &it)) {
		gchar* t = nullptr;
		gtk_tree_model_get (m, &it, 0, &t, -1);
		v.push_back (t ? t : "");
		g_free (t);
	}
	return v;
}

} // namespace

/* The modes and mappings offered follow the chosen files and the tracks
 * selected in the editor: a channel mapping only for files of several
 * channels, the merges only for files of one length (a first file of no
 * length is not compared), "to selected tracks" only where the selected
 * tracks can take the mapping, conversion only for another rate. */
TEST_F (ImportTest, TheOfferedChoicesFollowTheFilesAndTheSelectedTracks)
{
	struct File {
		char const* name;
		int chans, frames;
	};
	std::map<std::string, std::vector<File>> const folders = {
		{ "mono", { { "m", 1, 4800 } } },
		{ "pair", { { "a", 2, 4800 }, { "b", 2, 4800 } } },
		{ "lengths", { { "a", 1, 4800 }, { "b", 1, 2400 } } },
		{ "mixed", { { "a", 1, 4800 }, { "b", 2, 4800 } } },
		{ "zerofirst", { { "a", 1, 0 }, { "b", 1, 4800 }, { "c", 1, 4800 } } },
	};
	for (auto const& f : folders) {
		g_mkdir ((home + "/opt-" + f.first).c_str (), 0755);
		for (File const& file : f.second) {
			write_stamped (home + "/opt-" + f.first + "/" + file.name + ".wav", 48000, file.chans,
				       file.frames, 0);
		}
	}
	g_mkdir ((home + "/opt-midi").c_str (), 0755);
	write_midi (home + "/opt-midi/keys.mid", false);

	std::string const per_file = "one track per file", per_chan = "one track per channel", seq = "sequence files",
			  one_track = "all files in one track", merge = "merge files";
	std::string const to_sel = "to selected tracks", as_new = "as new tracks", to_list = "to source list";
	struct Case {
		char const* what;
		char const* dir;
		size_t n;
		uint32_t audio, midi;
		char const* mode;
		char const* mapping; /* chosen before the lists are read, when set */
		std::vector<std::string> modes, mappings;
		bool src;
	} const cases[] = {
		{ "one mono file",
		  "opt-mono",
		  1,
		  0,
		  0,
		  "as new tracks",
		  nullptr,
		  { as_new, to_list },
		  { per_file },
		  false },
		{ "two stereo files of one length",
		  "opt-pair",
		  2,
		  0,
		  0,
		  "as new tracks",
		  nullptr,
		  { as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  false },
		{ "the same to the source list",
		  "opt-pair",
		  2,
		  0,
		  0,
		  "to source list",
		  nullptr,
		  { as_new, to_list },
		  { "one region per file", "one region per channel", "all files in one region" },
		  false },
		{ "files of two lengths",
		  "opt-lengths",
		  2,
		  0,
		  0,
		  "as new tracks",
		  nullptr,
		  { as_new, to_list },
		  { per_file, seq },
		  false },
		{ "files of two lengths to the source list",
		  "opt-lengths",
		  2,
		  0,
		  0,
		  "to source list",
		  nullptr,
		  { as_new, to_list },
		  { "one region per file" },
		  false },
		{ "a mono and a stereo file",
		  "opt-mixed",
		  2,
		  0,
		  0,
		  "as new tracks",
		  nullptr,
		  { as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  false },
		{ "a first file of no length",
		  "opt-zerofirst",
		  3,
		  0,
		  0,
		  "as new tracks",
		  nullptr,
		  { as_new, to_list },
		  { per_file, seq, one_track, merge },
		  false },
		{ "files at another rate",
		  "both",
		  2,
		  0,
		  0,
		  "as new tracks",
		  nullptr,
		  { as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  true },
		{ "more audio tracks than files, a file each",
		  "opt-pair",
		  2,
		  3,
		  0,
		  "as new tracks",
		  "one track per file",
		  { as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  false },
		{ "as many audio tracks as files, a file each",
		  "opt-pair",
		  2,
		  2,
		  0,
		  "as new tracks",
		  "one track per file",
		  { to_sel, as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  false },
		{ "audio tracks, a track per channel",
		  "opt-pair",
		  2,
		  2,
		  0,
		  "as new tracks",
		  "one track per channel",
		  { as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  false },
		{ "audio tracks, files in sequence",
		  "opt-pair",
		  2,
		  3,
		  0,
		  "as new tracks",
		  "sequence files",
		  { to_sel, as_new, to_list },
		  { per_file, per_chan, seq, one_track, merge },
		  false },
		{ "MIDI tracks",
		  "opt-midi",
		  1,
		  0,
		  1,
		  "as new tracks",
		  nullptr,
		  { to_sel, as_new, to_list },
		  { per_file, per_chan },
		  false },
	};
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		dlg->reset (c.audio, c.midi);
		Gtk::FileChooserWidget& fc = dlg->chooser ();
		std::string const dir = home + "/" + c.dir;
		fc.set_current_folder (dir);
		ASSERT_TRUE (run_until ([&] {
			focus_file_list (fc);
			fc.select_all ();
			return fc.get_current_folder () == dir && fc.get_filenames ().size () == c.n;
		}));
		dlg->mode_combo ().set_active_text (c.mode);
		if (c.mapping) {
			dlg->mapping_combo ().set_active_text (c.mapping);
		}
		run_pending ();
		EXPECT_EQ (c.modes, entries (dlg->mode_combo ()));
		EXPECT_EQ (c.mappings, entries (dlg->mapping_combo ()));
		EXPECT_EQ (c.src, dlg->src_combo ().is_sensitive ());
		EXPECT_TRUE (dlg->import_button ().is_sensitive ());
		EXPECT_EQ (std::string (c.midi    ? "MIDI files"
					: c.audio ? "Audio files"
						  : "Audio and MIDI files"),
			   gtk_file_filter_get_name (
				   gtk_file_chooser_get_filter (GTK_FILE_CHOOSER (dlg->chooser ().gobj ()))));
	}
	/* no file chosen: nothing to choose but the files */
	dlg->chooser ().unselect_all ();
	run_pending ();
	EXPECT_FALSE (dlg->mode_combo ().is_sensitive ());
	EXPECT_FALSE (dlg->mapping_combo ().is_sensitive ());
	EXPECT_FALSE (dlg->where_combo ().is_sensitive ());
	EXPECT_TRUE (dlg->copy_button ().get_active ());
	EXPECT_FALSE (dlg->copy_button ().is_sensitive ());
	EXPECT_FALSE (dlg->import_button ().is_sensitive ());
	dlg->reset (0, 0);
	dlg->hide ();
	run_pending ();
}

namespace {

void
select_lanes (Editor* ed, std::vector<boost::shared_ptr<SORREL::Route>> const& routes)
{
	ed->get_selection ().clear_tracks ();
	for (auto const& route : routes) {
		for (TimeAxisView* tv : ed->get_track_views ()) {
			if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv); r && r->route () == route) {
				ed->get_selection ().add (tv);
			}
		}
	}
}

} // namespace

/* A file's channels each get a track named by the file and the channel,
 * with strict I/O and the master bus's outputs; a name already taken is
 * numbered on; into a selected track a region ripples what follows when
 * editing ripples, and with no selected track nothing is made. */
TEST_F (ImportTest, ImportedRegionsAreNamedAndPlacedByTheMode)
{
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	std::vector<boost::shared_ptr<SORREL::Route>> made;
	auto take_new = [&] {
		std::map<std::string, boost::shared_ptr<SORREL::Track>> got;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!before.count (r->name ())) {
				got[r->name ()] = boost::dynamic_pointer_cast<SORREL::Track> (r);
				before.insert (r->name ());
				made.push_back (r);
			}
		}
		return got;
	};
	/* files imported before are asked about: imported anew */
	Answers again { std::vector<Answers::Step> (8, Answers::Step { true, 1 }) };
	again.start ();
	samplepos_t pos = sec;
	write_stamped (home + "/chans.wav", 48000, 2, 4800, 0);
	write_stamped (home + "/twice.wav", 48000, 1, 4800, 0);
	ed->do_import ({ home + "/chans.wav" }, Editing::ImportDistinctChannels, Editing::ImportAsTrack,
		       SORREL::SrcQuick, SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
		       boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	std::map<std::string, boost::shared_ptr<SORREL::Track>> got = take_new ();
	ASSERT_EQ (2u, got.size ());
	uint32_t const master_ins = s->routes ().master_out ()->input ()->n_ports ().n_audio ();
	for (char const* name : { "chans-L", "chans-R" }) {
		SCOPED_TRACE (name);
		boost::shared_ptr<SORREL::Track> const t = got[name];
		ASSERT_TRUE (t);
		ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
		boost::shared_ptr<SORREL::Region> const r = t->playlist ()->region_list ().front ();
		EXPECT_EQ (name, r->name ());
		EXPECT_EQ (1u, r->n_channels ());
		EXPECT_EQ (sec, r->position ());
		EXPECT_TRUE (t->strict_io ());
		EXPECT_EQ (master_ins, t->output ()->n_ports ().n_audio ());
	}

	/* the same file's regions again: numbered on */
	std::vector<std::string> names;
	for (int i = 0; i < 2; ++i) {
		pos = 0;
		ed->do_import ({ home + "/twice.wav" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack,
			       SORREL::SrcQuick, SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
			       boost::shared_ptr<SORREL::PluginInfo> ());
		run_pending ();
		for (auto const& t : take_new ()) {
			ASSERT_EQ (1u, t.second->playlist ()->region_list ().size ());
			names.push_back (t.second->playlist ()->region_list ().front ()->name ());
		}
	}
	ASSERT_EQ (2u, names.size ());
	EXPECT_EQ ("twice.wav", names[0]);
	EXPECT_EQ ("twice.wav.1", names[1]);

	/* into the selected track, rippling what lies after */
	ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Ripple").size ());
	run_pending ();
	boost::shared_ptr<SORREL::Track> const lane = track_named ("Ripple");
	ASSERT_TRUE (lane);
	made.push_back (lane);
	before.insert ("Ripple");
	{
		boost::shared_ptr<SORREL::Region> const first = got["chans-L"]->playlist ()->region_list ().front ();
		lane->playlist ()->add_region (SORREL::AudioRegion::create (*s, first->sources (), "later", 0, sec),
					       3 * sec);
	}
	select_lanes (ed, { lane });
	SORREL::EditMode const edit_mode = SORREL::Config->get_edit_mode ();
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	pos = 2 * sec;
	ed->do_import ({ home + "/take1.wav" }, Editing::ImportDistinctFiles, Editing::ImportToTrack, SORREL::SrcQuick,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	SORREL::Config->set_edit_mode (edit_mode);
	EXPECT_TRUE (take_new ().empty ()) << "no track made";
	std::map<std::string, samplepos_t> at;
	for (auto const& r : lane->playlist ()->region_list ()) {
		at[r->name () == "later" ? "later" : "new"] = r->position ();
	}
	std::map<std::string, samplepos_t> const want = { { "later", 4 * sec }, { "new", 2 * sec } };
	EXPECT_EQ (want, at);

	/* no track selected: nothing anywhere */
	ed->get_selection ().clear_tracks ();
	size_t const routes = s->routes ().get_routes ()->size ();
	pos = 0;
	ed->do_import ({ home + "/take1.wav" }, Editing::ImportDistinctFiles, Editing::ImportToTrack, SORREL::SrcQuick,
		       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
	EXPECT_EQ (2u, lane->playlist ()->region_list ().size ());
	for (auto const& r : made) {
		s->routes ().remove_route (r);
	}
	run_pending ();
}

/* What new tracks and their regions are called: a MIDI source's track
 * by the source's file and its place in the step, its region by the file
 * alone; an empty MIDI file still gets a region of half a second; each
 * channel of a four-channel file gets a track numbered after it. */
TEST_F (ImportTest, NewTracksAndRegionsAreNamedBySourceAndPlace)
{
	/* a format-1 file of one track per name; an empty name, a track of
	 * no note */
	auto write_tracks = [] (std::string const& path, std::vector<std::string> const& names) {
		std::vector<uint8_t> b = {
			'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, (uint8_t) names.size (), 0x01, 0xe0
		};
		for (std::string const& n : names) {
			std::vector<uint8_t> trk;
			if (!n.empty ()) {
				trk = { 0x00, 0xff, 0x03, (uint8_t) n.size () };
				trk.insert (trk.end (), n.begin (), n.end ());
				std::vector<uint8_t> const note = { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0 };
				trk.insert (trk.end (), note.begin (), note.end ());
			}
			std::vector<uint8_t> const end = { 0x00, 0xff, 0x2f, 0x00 };
			trk.insert (trk.end (), end.begin (), end.end ());
			std::vector<uint8_t> const head = { 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) trk.size () };
			b.insert (b.end (), head.begin (), head.end ());
			b.insert (b.end (), trk.begin (), trk.end ());
		}
		std::ofstream (path, std::ios::binary).write ((char const*) b.data (), (std::streamsize) b.size ());
	};
	g_mkdir (std::string (home + "/naming").c_str (), 0755);
	std::string const dir = home + "/naming/";
	write_tracks (dir + "trio.mid", { "Lead", "Pad", "Bass" });
	write_tracks (dir + "hush.mid", { "" });
	write_stamped (dir + "quad.wav", 48000, 4, 4800, 0);

	struct Case {
		char const* file;
		Editing::ImportDisposition disposition;
		std::map<std::string, std::string> region_of_track;
	} const cases[] = {
		{ "trio.mid",
		  Editing::ImportDistinctFiles,
		  { { "trio-Lead-t1", "trio-Lead" }, { "trio-Pad-t2", "trio-Pad" }, { "trio-Bass-t3", "trio-Bass" } } },
		{ "hush.mid", Editing::ImportDistinctFiles, { { "hush-t1", "hush" } } },
		{ "quad.wav",
		  Editing::ImportDistinctChannels,
		  { { "quad-1", "quad-1" }, { "quad-2", "quad-2" }, { "quad-3", "quad-3" }, { "quad-4", "quad-4" } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		std::set<std::string> before;
		for (auto const& r : *s->routes ().get_routes ()) {
			before.insert (r->name ());
		}
		samplepos_t pos = 0;
		ed->do_import ({ dir + c.file }, c.disposition, Editing::ImportAsTrack, SORREL::SrcQuick,
			       SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
			       boost::shared_ptr<SORREL::PluginInfo> ());
		run_pending ();
		std::map<std::string, std::string> got;
		std::vector<boost::shared_ptr<SORREL::Route>> made;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (before.count (r->name ())) {
				continue;
			}
			made.push_back (r);
			boost::shared_ptr<SORREL::Track> const t = boost::dynamic_pointer_cast<SORREL::Track> (r);
			ASSERT_TRUE (t);
			ASSERT_EQ (1u, t->playlist ()->region_list ().size ()) << r->name ();
			boost::shared_ptr<SORREL::Region> const reg = t->playlist ()->region_list ().front ();
			got[r->name ()] = reg->name ();
			if (std::string (c.file) == "hush.mid") {
				EXPECT_EQ (s->sample_rate () / 2, reg->length ()) << "half a second";
			}
		}
		EXPECT_EQ (c.region_of_track, got);
		for (auto const& r : made) {
			s->routes ().remove_route (r);
		}
		run_pending ();
	}
}

/* The n-th selected audio (MIDI) track is the lane at which a walk over
 * the selection stops after n lanes of that kind, the last lane past the
 * end; a lane of the other kind there gives none. */
TEST_F (ImportTest, TheNthSelectedTrackIsFoundByWalkingTheSelection)
{
	ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Walk A1").size ());
	ASSERT_EQ (1u, s->routes ()
			       .new_midi_track (SORREL::ChanCount (SORREL::DataType::MIDI, 1),
						SORREL::ChanCount (SORREL::DataType::MIDI, 1), true,
						std::shared_ptr<SORREL::PluginInfo> (), nullptr, nullptr, 1, "Walk M1")
			       .size ());
	ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Walk A2").size ());
	run_pending ();
	std::vector<boost::shared_ptr<SORREL::Route>> const lanes = { s->routes ().route_by_name ("Walk A1"),
								      s->routes ().route_by_name ("Walk M1"),
								      s->routes ().route_by_name ("Walk A2") };
	for (auto const& r : lanes) {
		ASSERT_TRUE (r);
	}
	select_lanes (ed, lanes);
	ASSERT_EQ (3u, ed->get_selection ().tracks.size ());
	auto audio = [] (int n) {
		boost::shared_ptr<SORREL::AudioTrack> t = get_nth_selected_audio_track (*ed, n);
		return t ? t->name () : std::string ();
	};
	auto midi = [] (int n) {
		boost::shared_ptr<SORREL::MidiTrack> t = get_nth_selected_midi_track (*ed, n);
		return t ? t->name () : std::string ();
	};
	EXPECT_EQ ("Walk A1", audio (0));
	EXPECT_EQ ("", audio (1)) << "the walk stops on the MIDI lane";
	EXPECT_EQ ("Walk A2", audio (2));
	EXPECT_EQ ("Walk A2", audio (5)) << "past the end: the last lane";
	EXPECT_EQ ("", midi (0)) << "the first lane is an audio lane";
	EXPECT_EQ ("", midi (1));
	select_lanes (ed, { lanes[1] });
	EXPECT_EQ ("Walk M1", midi (0));
	ed->get_selection ().clear_tracks ();
	EXPECT_EQ ("", audio (0));
	EXPECT_EQ ("", midi (0));
	for (auto const& r : lanes) {
		s->routes ().remove_route (r);
	}
	run_pending ();
}

namespace {

bool
press (Gtk::Window& w, guint keyval)
{
	GdkEventKey ev = {};
	ev.type = GDK_KEY_PRESS;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.keyval = keyval;
	return w.event ((GdkEvent*) &ev);
}

} // namespace

/* Space plays the shown file wherever the focus is while something can
 * be imported, Escape closes the window without importing, and a
 * browser opens in the folder the last one closed showed. */
TEST_F (ImportTest, TheBrowsersKeysAndItsStartingFolder)
{
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	ASSERT_TRUE (choose_all_of (dlg, home + "/stereo", 1));
	ASSERT_TRUE (dlg->import_button ().is_sensitive ());
	/* told as it starts: the take plays for a second only, which a
	 * stalled machine can outlast before it looks */
	int starts = 0;
	Kiln::ScopedConnectionList c;
	s->audition ().AuditionActive.connect_same_thread (c, [&] (bool yes) { starts += yes ? 1 : 0; });
	EXPECT_TRUE (press (*dlg, GDK_space));
	EXPECT_EQ (1, starts) << "space plays the file";
	size_t const routes = s->routes ().get_routes ()->size ();
	EXPECT_TRUE (press (*dlg, GDK_Escape));
	run_pending ();
	EXPECT_FALSE (dlg->get_mapped ());
	EXPECT_FALSE (s->audition ().is_auditioning ());
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ()) << "nothing imported";

	std::string const there = home + "/both";
	{
		SoundFileChooser first ("Choose", s);
		first.chooser ().set_current_folder (there);
		ASSERT_TRUE (run_until ([&] { return first.chooser ().get_current_folder () == there; }));
	}
	SoundFileChooser next ("Choose", s);
	EXPECT_TRUE (run_until ([&] { return next.chooser ().get_current_folder () == there; }))
		<< next.chooser ().get_current_folder ();
}

/* The chooser's run ends with OK for a file activated in it (a double
 * click) and for its buttons, and with Close for Escape, for the window's
 * own close and when the window is hidden or destroyed while it runs. */
TEST_F (ImportTest, TheChoosersRunEndsWithTheAnswerGiven)
{
	std::string const take = home + "/stereo/take2.wav";
	enum How { Activate, ClickImport, ClickOk, Escape, CloseWindow, Hide, Destroy };
	struct Case {
		How how;
		int want;
	} const cases[] = {
		{ Activate, Gtk::RESPONSE_OK },   { ClickImport, Gtk::RESPONSE_OK },    { ClickOk, Gtk::RESPONSE_OK },
		{ Escape, Gtk::RESPONSE_CLOSE },  { CloseWindow, Gtk::RESPONSE_CLOSE }, { Hide, Gtk::RESPONSE_CLOSE },
		{ Destroy, Gtk::RESPONSE_CLOSE },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.how);
		int const want = k.want;
		std::unique_ptr<SoundFileChooser> owned (new SoundFileChooser ("Choose", nullptr));
		SoundFileChooser& chooser = *owned;
		Gtk::FileChooserWidget& fc = chooser.chooser ();
		fc.set_current_folder (home + "/stereo");
		int polls = 0;
		/* a generous limit, after which Escape ends the run anyway */
		sigc::connection c = Glib::signal_timeout ().connect (
			[&] {
				bool const up = polls < 3000 && chooser.get_mapped ();
				if (k.how == CloseWindow && up) {
					GdkEvent* ev = gdk_event_new (GDK_DELETE);
					ev->any.window = GDK_WINDOW (g_object_ref (chooser.get_window ()->gobj ()));
					ev->any.send_event = TRUE;
					gtk_main_do_event (ev);
					gdk_event_free (ev);
					return false;
				}
				if (k.how == Hide) {
					if (chooser.get_mapped ()) {
						chooser.hide ();
					} else if (++polls > 3000) {
						/* a run that missed the hide ends with the wrong answer */
						chooser.do_something (Gtk::RESPONSE_OK);
						return false;
					}
					return true;
				}
				if (k.how == Destroy && up) {
					owned.reset ();
					return false;
				}
				if (++polls > 3000 || (k.how == Escape && chooser.get_mapped ())) {
					press (chooser, GDK_Escape);
					return false;
				}
				if (k.how == CloseWindow || k.how == Destroy) {
					return true;
				}
				if (fc.get_filenames ().empty ()) {
					fc.select_filename (take);
					return true;
				}
				if (k.how == ClickImport) {
					chooser.import_button ().clicked ();
				} else if (k.how == ClickOk) {
					chooser.ok_button ().clicked ();
				} else {
					g_signal_emit_by_name (fc.gobj (), "file-activated");
				}
				return false;
			},
			10);
		int const got = chooser.run ();
		c.disconnect ();
		EXPECT_EQ (want, got);
		EXPECT_LE (polls, 3000);
		if (want == Gtk::RESPONSE_OK) {
			EXPECT_EQ (take, chooser.get_filename ());
		}
	}
}

/* The file under the chooser's cursor is shown in the pane and, with
 * auto-play on, played once however often the chooser tells of it. */
TEST_F (ImportTest, ThePreviewPlaysOnceOnlyWithAutoPlay)
{
	std::string const take = home + "/stereo/take2.wav";
	for (bool on : { false, true }) {
		SCOPED_TRACE (on);
		SoundFileChooser chooser ("Choose", s);
		chooser.preview ().autoplay_button ().set_active (on);
		int starts = 0;
		Kiln::ScopedConnectionList c;
		s->audition ().AuditionActive.connect_same_thread (c, [&] (bool yes) { starts += yes ? 1 : 0; });
		Gtk::FileChooserWidget& fc = chooser.chooser ();
		fc.set_current_folder (home + "/stereo");
		ASSERT_TRUE (run_until ([&] {
			fc.select_filename (take);
			return fc.get_preview_filename () == take;
		}));
		for (int i = 0; i < 3; ++i) {
			g_signal_emit_by_name (fc.gobj (), "update-preview");
		}
		EXPECT_EQ ("2", chooser.preview ().channels ().get_text ());
		if (on) {
			ASSERT_TRUE (run_until ([&] { return starts > 0; }));
		}
		run_pending ();
		EXPECT_EQ (on ? 1 : 0, starts);
		s->audition ().cancel_audition ();
		run_pending ();
	}
}

/* Leaving is Escape's or the window's: the button row holds only the
 * answer that takes the choice. */
TEST_F (ImportTest, TheBrowsersButtonRowHasNoClose)
{
	SoundFileChooser chooser ("Choose", nullptr);
	std::vector<std::string> labels;
	for (Gtk::Widget* w : chooser.button_box ().get_children ()) {
		if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (w)) {
			labels.push_back (b->get_label ());
		}
	}
	std::sort (labels.begin (), labels.end ());
	EXPECT_EQ ((std::vector<std::string> { "Import", "gtk-ok" }), labels);
	EXPECT_EQ ("Press to import selected files", chooser.import_button ().get_tooltip_text ());
}

/* The tag page finds the files that carry every tag typed (each tag
 * trimmed), by path; an entry with no piece only warns. A selected row is
 * the choice, shown in the pane; an activated one plays. */
TEST_F (ImportTest, TheTagPageFindsFilesByTheirTags)
{
	typedef std::vector<std::string> Paths;
	std::string const a = home + "/take1.wav";
	std::string const b = home + "/take2.wav";
	SORREL::Library->set_tags ("//" + a, { "zz-drums", "zz-loop" });
	SORREL::Library->set_tags ("//" + b, { "zz-drums" });
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	dlg->notebook ().set_current_page (1);
	Gtk::TreeView& view = dlg->found_list_view ();
	auto listed = [&] {
		Paths p;
		for (auto row : view.get_model ()->children ()) {
			std::string v;
			row.get_value (0, v);
			p.push_back (v);
		}
		return p;
	};
	struct Case {
		char const* text;
		bool enter;
		Paths want;
		bool warned;
	} const cases[] = {
		{ "zz-drums", false, { a, b }, false },
		{ "  zz-loop ,zz-drums  ", true, { a }, false },
		{ "zz-loop, zz-none", false, {}, false },
		{ "zz-drums", true, { a, b }, false },
		{ "", true, { a, b }, true }, // the list stays as it was
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		dlg->found_entry ().set_text (c.text);
		Messages log;
		if (c.enter) {
			dlg->found_entry ().activate ();
		} else {
			dlg->found_search_button ().clicked ();
		}
		EXPECT_EQ (c.want, listed ());
		EXPECT_EQ (c.warned, log.has (Transmitter::Warning, "SoundFileBrowser: Could not tokenize string: "));
	}
	/* pieces that are all blank: a search for no tag, which every
	 * tagged file passes */
	dlg->found_entry ().set_text (" , ,");
	dlg->found_entry ().activate ();
	Paths const all = listed ();
	EXPECT_TRUE (std::count (all.begin (), all.end (), a) && std::count (all.begin (), all.end (), b));

	dlg->found_entry ().set_text ("zz-drums");
	dlg->found_entry ().activate ();
	ASSERT_EQ ((Paths { a, b }), listed ());
	view.get_selection ()->select (Gtk::TreePath ("1"));
	EXPECT_EQ ((Paths { b }), dlg->get_paths ());
	EXPECT_TRUE (dlg->import_button ().is_sensitive ());
	EXPECT_NE (std::string::npos, dlg->preview ().title ().get_text ().find ("take2.wav"))
		<< dlg->preview ().title ().get_text ();
	view.get_selection ()->select_all ();
	EXPECT_EQ ((Paths { a, b }), dlg->get_paths ()) << "in list order";
	view.row_activated (Gtk::TreePath ("0"), *view.get_column (0));
	EXPECT_TRUE (run_until ([&] { return s->audition ().is_auditioning (); }));
	s->audition ().cancel_audition ();
	view.get_selection ()->unselect_all ();
	EXPECT_TRUE (dlg->get_paths ().empty ());
	EXPECT_FALSE (dlg->import_button ().is_sensitive ());

	dlg->notebook ().set_current_page (0);
	dlg->hide ();
	SORREL::Library->set_tags ("//" + a, {});
	SORREL::Library->set_tags ("//" + b, {});
}

/* An imported MIDI file's lane opens on the file's notes: a file playing
 * notes 30 and 40 shows those two at the bottom and top of a lane too
 * short to widen the range, on a new track and on one it is imported to. */
TEST_F (ImportTest, AnImportedMidiFileOpensFittedToItsNotes)
{
	std::string const low_notes ("\0\x90\x1e\x64\x83\x60\x80\x1e\0\0\x90\x28\x64\x83\x60\x80\x28\0", 18);
	put_bytes (home + "/low.mid", smf_of ({ low_notes }));
	put_bytes (home + "/low-again.mid", smf_of ({ low_notes }));
	std::set<std::string> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r->name ());
	}
	samplepos_t pos = 0;
	ed->do_import ({ home + "/low.mid" }, Editing::ImportDistinctFiles, Editing::ImportAsTrack, SORREL::SrcGood,
		       SORREL::SMFTrackNumber, SORREL::SMFTempoIgnore, pos, boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	boost::shared_ptr<SORREL::MidiTrack> made;
	for (auto const& r : *s->routes ().get_routes ()) {
		if (!before.count (r->name ())) {
			made = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r);
		}
	}
	ASSERT_TRUE (made);
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (run_until ([&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (made))); }));
	lane->set_height (60);
	ASSERT_TRUE (lane->midi_view ());
	lane->midi_view ()->set_note_range (MidiStreamView::FullNoteRange);
	ASSERT_EQ (0, lane->midi_view ()->lowest_note ());

	/* imported again, onto that track */
	ed->get_selection ().set (lane);
	ed->do_import ({ home + "/low-again.mid" }, Editing::ImportDistinctFiles, Editing::ImportToTrack,
		       SORREL::SrcGood, SORREL::SMFTrackNumber, SORREL::SMFTempoIgnore, pos,
		       boost::shared_ptr<SORREL::PluginInfo> ());
	run_pending ();
	EXPECT_EQ (2u, made->playlist ()->region_list ().size ());
	EXPECT_EQ (30, lane->midi_view ()->lowest_note ());
	EXPECT_EQ (40, lane->midi_view ()->highest_note ());
	s->routes ().remove_route (made);
	run_pending ();
}

namespace {

/* a Standard MIDI File of the given format: each track one note on a
 * channel of its own list, then the tempo and meter events given */
struct SmfTrack {
	std::vector<int> channels;
	/* microseconds per quarter note and numerator/denominator: a tempo
	 * and a meter event at the track's start each */
	std::vector<std::array<int, 3>> tempos;
};

void
put_be (std::string& b, uint32_t v, int n)
{
	for (int i = n - 1; i >= 0; --i) {
		b += (char) ((v >> (8 * i)) & 0xff);
	}
}

std::string
smf_bytes (int format, std::vector<SmfTrack> const& tracks)
{
	std::string b = "MThd";
	put_be (b, 6, 4);
	put_be (b, (uint32_t) format, 2);
	put_be (b, (uint32_t) tracks.size (), 2);
	put_be (b, 480, 2);
	for (SmfTrack const& t : tracks) {
		std::string e;
		for (size_t i = 0; i < t.tempos.size (); ++i) {
			/* a quarter note apart, so each is a change of its own */
			e += i ? std::string ("\x83\x60", 2) : std::string (1, '\0');
			e += "\xff\x51\x03";
			put_be (e, (uint32_t) t.tempos[i][0], 3);
			e += '\0';
			e += "\xff\x58\x04";
			e += (char) t.tempos[i][1];
			e += (char) (t.tempos[i][2] == 8 ? 3 : t.tempos[i][2] == 4 ? 2 : 1);
			e += "\x18\x08";
		}
		for (int c : t.channels) {
			e += '\0';
			e += (char) (0x90 | c);
			e += "\x3c\x64";
			e += "\x83\x60";
			e += (char) (0x80 | c);
			e += "\x3c";
			e += '\0';
		}
		e += std::string ("\0\xff\x2f\0", 4);
		b += "MTrk";
		put_be (b, (uint32_t) e.size (), 4);
		b += e;
	}
	return b;
}

std::string
tags_text (SoundFileBox& box)
{
	Glib::RefPtr<Gtk::TextBuffer> b = box.tags ().get_buffer ();
	return b->get_text (b->begin (), b->end (), true);
}

} // namespace

/* The pane's rows for a table of files in the 48 kHz session: audio at
 * the session's rate and another, with and without a timestamp, MIDI
 * files of both formats with and without tempo data, an unreadable MIDI
 * file, a file that is neither and no file at all. */
TEST_F (ImportTest, FilePaneRowsShowWhatTheFileIs)
{
	std::string const dir = home + "/pane";
	g_mkdir (dir.c_str (), 0755);
	write_stamped (dir + "/stamped.wav", 48000, 1, 4800, 96000);
	put_bytes (dir + "/one.mid", smf_bytes (1, { { { 0 }, { { 500000, 3, 4 } } } }));
	put_bytes (dir + "/two.mid", smf_bytes (1, { { {}, { { 500000, 4, 4 }, { 400000, 3, 4 }, { 600000, 6, 8 } } },
						     { { 1, 2 }, {} } }));
	put_bytes (dir + "/zero.mid", smf_bytes (0, { { { 0, 9, 9, 3 }, {} } }));
	put_bytes (dir + "/broken.mid", std::string ("MThd\0\0\0\6\0\1\0\1\1\xe0MTrk\0\0\0\x40\0\x90", 24));
	put_bytes (dir + "/text.txt", "not a sound\n");

	/* one.mid's one note lasts a quarter note */
	samplepos_t const quarter = s->tempo_map ().sample_at_quarter_note_rounded (1.0);
	struct Case {
		std::string file;
		bool result;
		std::string title, format, channels, rate, rate_name, tempo;
		samplepos_t length, stamp;
		bool tags, play;
	} const cases[] = {
		{ home + "/take2.wav", true, "take2.wav", "WAV (Microsoft), Signed 16 bit PCM", "2", "44100 Hz",
		  "NewSessionSR1Label", "", 48000, 0, true, true },
		{ dir + "/stamped.wav", true, "stamped.wav", "WAV (Microsoft), Signed 16 bit PCM", "1", "48000 Hz",
		  "NewSessionSR2Label", "", 4800, 96000, true, true },
		{ dir + "/one.mid", true, "Midi File Information", "MIDI", "1", "-", "", "3/4 \u2669 = 120", quarter, 0,
		  false, true },
		{ dir + "/two.mid", true, "Midi File Information", "MIDI", "2(Tracks)", "-", "", "map with 3 sections",
		  -1, 0, false, true },
		{ dir + "/zero.mid", true, "Midi File Information", "MIDI", "3", "-", "", "No tempo data", -1, 0, false,
		  true },
		{ dir + "/text.txt", false, "Sound File Information", "", "", "", "", "", 0, 0, false, false },
		{ "", false, "Sound File Information", "", "", "", "", "", 0, 0, false, false },
	};
	SoundFileBox box;
	/* a clock that is not shown takes only forced values */
	box.show_all ();
	box.set_session (s);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		EXPECT_EQ (c.result, box.setup_labels (c.file));
		EXPECT_EQ (c.title, box.title ().get_text ());
		EXPECT_EQ (c.format, box.format ().get_text ());
		EXPECT_EQ (c.channels, box.channels ().get_text ());
		EXPECT_EQ (c.rate, box.rate ().get_text ());
		if (!c.rate_name.empty ()) {
			EXPECT_EQ (c.rate_name, box.rate ().get_name ());
			EXPECT_EQ (c.rate_name, box.rate_title ().get_name ());
			EXPECT_EQ (c.rate_name == "NewSessionSR1Label", box.rate_title ().get_use_markup ());
		}
		EXPECT_EQ (c.tempo, box.tempo ().get_text ());
		if (c.length >= 0) {
			EXPECT_EQ (c.length, box.length ().current_time ());
		} else {
			EXPECT_GT (box.length ().current_time (), 0);
		}
		EXPECT_EQ (c.stamp, box.timestamp ().current_time ());
		EXPECT_EQ (c.tags, box.tags ().is_sensitive ());
		EXPECT_EQ (c.play, box.play_button ().is_sensitive ());
	}
	/* an audio file after a MIDI file shows no tempo map of that file */
	ASSERT_TRUE (box.setup_labels (dir + "/one.mid"));
	ASSERT_TRUE (box.setup_labels (home + "/take1.wav"));
	EXPECT_EQ ("", box.tempo ().get_text ());

	/* a map that starts later (as an imported one may) leaves a file
	 * as long as it was */
	{
		SORREL::TempoMap& map = s->tempo_map ();
		SORREL::TempoMap const kept = map;
		ASSERT_TRUE (map.replace_tempo (*map.tempos ().front (), SORREL::Tempo (120, 4), 0.0, 10 * sec,
						SORREL::AudioTime));
		ASSERT_TRUE (box.setup_labels (dir + "/one.mid"));
		EXPECT_EQ (quarter, box.length ().current_time ());
		map = kept;
	}

	/* a MIDI file the reader refuses is still shown, with no data and
	 * no play, and the reason is told */
	Messages log;
	EXPECT_TRUE (box.setup_labels (dir + "/broken.mid"));
	EXPECT_TRUE (log.has (Transmitter::Error, "Could not read file: " + dir + "/broken.mid"));
	EXPECT_EQ ("", box.channels ().get_text ());
	EXPECT_EQ ("No tempo data", box.tempo ().get_text ());
	EXPECT_EQ (0, box.length ().current_time ());
	EXPECT_FALSE (box.play_button ().is_sensitive ());

	/* without a session the clocks are at 0 and nothing plays */
	box.set_session (nullptr);
	EXPECT_TRUE (box.setup_labels (home + "/take2.wav"));
	EXPECT_EQ ("44100 Hz", box.rate ().get_text ());
	EXPECT_EQ ("NewSessionSR2Label", box.rate ().get_name ());
	EXPECT_FALSE (box.play_button ().is_sensitive ());
}

/* Tags typed in the pane are kept in the tag library for the file shown
 * when the pane moves on and are shown for it again; an empty text keeps
 * them, blanks clear them, a text of delimiters only is refused. */
TEST_F (ImportTest, FilePaneKeepsTagsInTheLibrary)
{
	std::string const a = home + "/take1.wav";
	std::string const b = home + "/take2.wav";
	typedef std::vector<std::string> Tags;
	SoundFileBox box;
	box.set_session (s);
	ASSERT_TRUE (box.setup_labels (a));
	box.tags ().get_buffer ()->set_text ("drums, loop\nkick");
	ASSERT_TRUE (box.setup_labels (b));
	EXPECT_EQ ((Tags { "drums", "loop", "kick" }), SORREL::Library->get_tags ("//" + a));
	EXPECT_NE (std::string::npos, read_file (SORREL::Library->store_path ()).find ("kick"))
		<< "the store is written";
	EXPECT_EQ ("", tags_text (box));
	ASSERT_TRUE (box.setup_labels (a));
	EXPECT_EQ ("drums, loop, kick", tags_text (box));

	struct Case {
		const char* text;
		Tags kept;
		bool warned;
	} const cases[] = {
		{ "", { "drums", "loop", "kick" }, false },
		{ ",\n,,", { "drums", "loop", "kick" }, true },
		{ "   ", {}, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		SORREL::Library->set_tags ("//" + a, Tags { "drums", "loop", "kick" });
		ASSERT_TRUE (box.setup_labels (a));
		box.tags ().get_buffer ()->set_text (c.text);
		Messages log;
		box.tags_changed ();
		EXPECT_EQ (c.kept, SORREL::Library->get_tags ("//" + a));
		EXPECT_EQ (c.warned, log.has (Transmitter::Warning, "SoundFileBox: Could not tokenize string: "));
	}
}

/* Auto-play follows the configuration both ways, and the browser plays a
 * newly shown file by itself when it is on. The seek bar follows the
 * audition, holds still while pressed, seeks where it is let go (a
 * middle click on its centre: half way) and goes back to 0 at the end. */
TEST_F (ImportTest, FilePaneAutoPlayAndSeekBar)
{
	std::string const dir = home + "/seek";
	g_mkdir (dir.c_str (), 0755);
	write_sound (dir + "/long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000 * 60);

	UIConfiguration::instance ().set_autoplay_files (false);
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	SoundFileBox& box = dlg->preview ();
	box.update_autoplay ();
	EXPECT_FALSE (box.autoplay ());
	box.autoplay_button ().set_active (true);
	EXPECT_TRUE (UIConfiguration::instance ().get_autoplay_files ());
	EXPECT_TRUE (box.autoplay ());

	ASSERT_TRUE (choose_all_of (dlg, dir, 1));
	ASSERT_TRUE (run_until ([&] { return s->audition ().is_auditioning (); })) << "auto-play";
	EXPECT_TRUE (box.stop_button ().is_sensitive ());
	ASSERT_TRUE (run_until ([&] { return box.seek ().get_value () > 0 && box.seek ().is_sensitive (); }));
	EXPECT_NEAR (s->audition ().audition_position () * 1000.0 / s->audition ().audition_length (),
		     box.seek ().get_value (), 100.0);
	screenshot ("import-file-pane");

	int x = 0, y = 0;
	ASSERT_TRUE (centre_of (box.seek (), x, y));
	ASSERT_TRUE (click_at (x, y, 2));
	ASSERT_TRUE (run_until ([&] { return box.seek ().get_value () > 0 && box.seek ().is_sensitive (); }));
	EXPECT_NEAR (0.5, (double) s->audition ().audition_position () / (double) s->audition ().audition_length (),
		     0.1);

	/* held: a report does not move it */
	GdkEventButton down = {};
	down.type = GDK_BUTTON_PRESS;
	down.button = 1;
	down.window = box.seek ().get_window ()->gobj ();
	down.x = down.y = -100;
	gtk_widget_event (GTK_WIDGET (box.seek ().gobj ()), (GdkEvent*) &down);
	box.seek ().set_value (100);
	/* three tenths of a second played: reports came */
	samplepos_t const held_at = s->audition ().audition_position ();
	ASSERT_TRUE (run_until ([&] { return s->audition ().audition_position () > held_at + 3 * 4800; }));
	run_pending ();
	EXPECT_EQ (100, box.seek ().get_value ());
	GdkEventButton up = down;
	up.type = GDK_BUTTON_RELEASE;
	gtk_widget_event (GTK_WIDGET (box.seek ().gobj ()), (GdkEvent*) &up);
	EXPECT_NEAR (0.1, (double) s->audition ().audition_position () / (double) s->audition ().audition_length (),
		     0.05);

	box.stop_audition ();
	ASSERT_TRUE (run_until ([&] { return !box.stop_button ().is_sensitive (); }));
	EXPECT_EQ (0, box.seek ().get_value ());
	EXPECT_FALSE (box.seek ().is_sensitive ());
	box.autoplay_button ().set_active (false);
	EXPECT_FALSE (UIConfiguration::instance ().get_autoplay_files ());

	/* in the tags a space is typed, not played */
	box.tags ().grab_focus ();
	box.tags ().get_buffer ()->set_text ("");
	press (*dlg, GDK_space);
	run_pending ();
	EXPECT_FALSE (s->audition ().is_auditioning ());
	EXPECT_EQ (" ", tags_text (box));
	dlg->hide ();
	run_pending ();
}

/* A position the butler read just before a stop can reach the GUI after
 * the stop was told: the bar stays at rest. */
TEST_F (ImportTest, APositionReportedAfterAStopLeavesTheSeekBarAtRest)
{
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	SoundFileBox& box = dlg->preview ();
	ASSERT_FALSE (s->audition ().is_auditioning ());
	s->audition ().AuditionProgress (24000, 48000); /* EMIT SIGNAL */
	run_pending ();
	EXPECT_EQ (0, box.seek ().get_value ());
	EXPECT_FALSE (box.seek ().is_sensitive ());
	dlg->hide ();
	run_pending ();
}

/* The audition meter stands at the window's right edge exactly while a
 * session is set, on the session's auditioner. */
TEST_F (ImportTest, TheAuditionMeterIsThereWhileASessionIsSet)
{
	SoundFileChooser chooser ("Choose", nullptr);
	EXPECT_FALSE (chooser.gain_meter ());
	EXPECT_FALSE (chooser.meter_packer ().get_parent ()) << "no session, no meter";

	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE (round);
		chooser.set_session (s);
		GainMeter* gm = chooser.gain_meter ();
		ASSERT_TRUE (gm);
		boost::shared_ptr<SORREL::Auditioner> a = s->audition ().the_auditioner ();
		ASSERT_TRUE (a);
		EXPECT_EQ (a, gm->route ());
		EXPECT_EQ (a->peak_meter (), gm->peak_meter ());
		EXPECT_FALSE (gm->amp ()) << "the auditioner's strip applies its gain";
		EXPECT_EQ (SORREL::DataType (SORREL::DataType::AUDIO), gm->data_type ());
		EXPECT_EQ (a->gain_control (), gm->get_controllable ());
		EXPECT_EQ ("GainFader", gm->fader ().get_name ());
		EXPECT_EQ (&chooser.meter_packer (), gm->get_parent ());
		Gtk::Container* row = chooser.meter_packer ().get_parent ();
		ASSERT_TRUE (row);
		std::vector<Gtk::Widget*> const kids = row->get_children ();
		EXPECT_EQ (3u, kids.size ()) << "notebook, pane, meter";
		chooser.show_all ();
		ASSERT_TRUE (run_until ([&] { return gm->get_mapped (); }));
		EXPECT_GT (chooser.meter_packer ().get_allocation ().get_x (),
			   chooser.preview ().get_allocation ().get_x ())
			<< "right of the pane";
		chooser.hide ();

		chooser.set_session (nullptr);
		EXPECT_FALSE (chooser.gain_meter ());
		EXPECT_FALSE (chooser.meter_packer ().get_parent ());
	}
}

/* Showing starts the metering afresh and hiding the chooser stops it, so
 * show, hide, show leaves one connection; the import window, which keeps
 * metering while hidden, still has only the last one. Hiding the chooser
 * ends an audition. */
TEST_F (ImportTest, ShowHideShowKeepsOneMeteringConnection)
{
	SoundFileChooser chooser ("Choose", s);
	chooser.show_all ();
	sigc::connection const first = chooser.metering_connection ();
	EXPECT_TRUE (first.connected ());
	s->audition ().audition_file (home + "/stereo/take2.wav");
	ASSERT_TRUE (s->audition ().is_auditioning ());
	chooser.hide ();
	EXPECT_FALSE (first.connected ());
	EXPECT_FALSE (chooser.metering_connection ().connected ());
	EXPECT_FALSE (s->audition ().is_auditioning ()) << "hiding ends the audition";
	chooser.show ();
	EXPECT_TRUE (chooser.metering_connection ().connected ());
	chooser.hide ();

	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	sigc::connection const shown = dlg->metering_connection ();
	EXPECT_TRUE (shown.connected ());
	dlg->hide ();
	dlg->show ();
	EXPECT_FALSE (shown.connected ()) << "the earlier one is gone";
	EXPECT_TRUE (dlg->metering_connection ().connected ());
	dlg->hide ();
	run_pending ();
}

/* While a file auditions the meter shows it; its fader sets the level
 * that is heard. */
TEST_F (ImportTest, TheAuditionMeterMovesAndItsFaderSetsTheLevel)
{
	g_mkdir (std::string (home + "/tone").c_str (), 0755);
	write_tone (home + "/tone/tone.wav", 0.5, 48000 * 30);
	ed->external_audio_dialog ();
	SoundFileOmega* dlg = ed->dialogs ().import_dialog ();
	ASSERT_TRUE (dlg);
	ASSERT_TRUE (run_until ([&] { return dlg->get_mapped (); }));
	ASSERT_TRUE (choose_all_of (dlg, home + "/tone", 1));
	GainMeter* gm = dlg->gain_meter ();
	ASSERT_TRUE (gm);
	Gtk::Widget* bar = gm->level_meter ().bar (0);
	ASSERT_TRUE (bar);
	ASSERT_TRUE (run_until ([&] { return bar->get_mapped (); }));
	boost::shared_ptr<SORREL::Auditioner> a = s->audition ().the_auditioner ();
	a->gain_control ()->set_value (1.0);
	Glib::RefPtr<Gdk::Pixbuf> silent;
	PixelBox const box = grab_face (*bar, silent);
	ASSERT_GT (box.x1 - box.x0, 0);

	ASSERT_TRUE (dlg->preview ().play_button ().is_sensitive ());
	dlg->preview ().play_button ().clicked ();
	ASSERT_TRUE (s->audition ().is_auditioning ());
	Glib::RefPtr<Gdk::Pixbuf> playing;
	EXPECT_TRUE (run_until (
		[&] {
			grab_face (*bar, playing);
			return differing_pixels (silent, playing, box) > 0;
		},
		5000))
		<< "the meter shows the audition";
	screenshot ("import-audition-meter");

	/* the fader down: the auditioner's gain, and what it plays, fall; its
	 * level is no edit of the session */
	SORREL::PeakMeter& pm = *a->peak_meter ();
	s->state ().save_state (s->snapshot_name ());
	ASSERT_FALSE (s->dirty ());
	uint32_t const undo = s->undo ().undo_depth ();
	gm->amp_start_touch ();
	gm->gain_adjustment ().set_value (gm->gain_adjustment ().get_lower ());
	gm->amp_stop_touch ();
	EXPECT_LT (a->gain_control ()->get_value (), 1e-3);
	EXPECT_EQ (undo, s->undo ().undo_depth ());
	EXPECT_FALSE (s->dirty ());
	SORREL::samplepos_t const from = s->audition ().audition_position ();
	ASSERT_TRUE (run_until ([&] { return s->audition ().audition_position () > from + 12000; }));
	pm.reset_max ();
	SORREL::samplepos_t const at = s->audition ().audition_position ();
	ASSERT_TRUE (run_until ([&] { return s->audition ().audition_position () > at + 4800; }));
	EXPECT_LT (pm.meter_level (0, SORREL::MeterMaxPeak), -60.f);
	gm->gain_adjustment ().set_value (gm->gain_adjustment ().get_upper ());
	EXPECT_GT (a->gain_control ()->get_value (), 1.0) << "above unity at the top";

	dlg->hide ();
	run_pending ();
	EXPECT_FALSE (s->audition ().is_auditioning ());
	a->gain_control ()->set_value (1.0);
}
