/* The editor's video lane against a video server of the test's own: the
 * thumbnails show the frames it serves, each at its frame's position,
 * are kept when the view scrolls, and show the no-video picture when the
 * server fails. */
#include "video/tests/timeline/video_fixture.h"
#include "video/tests/video_fixture.h"
#include "video/transcode_video_dialog.h"

#include "kiln/memento_command.h"

#include "sorrel/filename_extensions.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"

using SorrelCanvas::Duple;

TEST_F (VideoTest, TheLaneShowsTheServersFramesAtTheirFramesPositions)
{
	EXPECT_EQ ((int64_t) 250 * s->nominal_sample_rate () / 25, tl->duration_samples ());
	EXPECT_EQ (1, server->count ("/info/?file=" + VideoUtils::video_map_path ("/", home + "/clip one.mov") +
				     "&format=csv"));

	ASSERT_TRUE (lane_shows ([] (VideoImageFrame* f) {
		return rgb (FakeVideoServer::frame_colour (f->get_video_frame_number ()));
	})) << "every thumbnail shows the frame it asked for";

	std::vector<VideoImageFrame*> const v = visible ();
	ASSERT_GE (v.size (), 3u);
	/* thumbnails side by side, a whole number of frames apart, each at
	 * its frame's start */
	int64_t const d = v[1]->get_sample_position () - v[0]->get_sample_position ();
	double const w = v[0]->image_item ()->bounding_box ().width ();
	EXPECT_GE ((double) d, w * ed->get_current_zoom ()) << "a slot is at least a thumbnail wide";
	EXPECT_EQ (0, v[0]->get_video_frame_number ());
	EXPECT_EQ (0, v[0]->get_sample_position ());
	for (size_t i = 0; i < v.size (); ++i) {
		VideoImageFrame* f = v[i];
		int64_t const vf = f->get_video_frame_number ();
		EXPECT_EQ ((int64_t) i * d, f->get_sample_position ()) << i;
		EXPECT_NEAR ((double) vf * apv (), (double) f->get_sample_position (), 1.0) << i;
		EXPECT_DOUBLE_EQ (ed->sample_to_pixel (f->get_sample_position ()), f->image_item ()->position ().x)
			<< i;
	}
	for (VideoImageFrame* f : tl->frames ()) {
		EXPECT_LT (f->get_sample_position (), tl->duration_samples ()) << "no thumbnail past the end";
	}
}

TEST_F (VideoTest, ScrollingKeepsTheFramesAlreadyFetched)
{
	ASSERT_TRUE (lane_shows ([] (VideoImageFrame* f) {
		return rgb (FakeVideoServer::frame_colour (f->get_video_frame_number ()));
	}));
	std::set<int64_t> before;
	for (VideoImageFrame* f : visible ()) {
		before.insert (f->get_video_frame_number ());
	}
	server->clear_paths ();

	int64_t const d = visible ()[1]->get_sample_position () - visible ()[0]->get_sample_position ();
	ed->reset_x_origin (2 * d);
	ASSERT_TRUE (lane_shows ([] (VideoImageFrame* f) {
		return rgb (FakeVideoServer::frame_colour (f->get_video_frame_number ()));
	}));
	for (std::string const& p : server->paths ()) {
		int64_t const vf = atoll (FakeVideoServer::query_value (p, "frame").c_str ());
		EXPECT_EQ (0u, before.count (vf)) << "frame " << vf << " was fetched again";
	}
}

TEST_F (VideoTest, AFailingServerGivesTheNoVideoPicture)
{
	server->set_frame_status (404);
	tl->flush_local_cache ();
	ed->queue_visual_videotimeline_update ();
	ASSERT_TRUE (lane_shows ([] (VideoImageFrame*) { return (uint32_t) 0x800000; }))
		<< "dark red where the frames would be";
	server->set_frame_status (0);
}

TEST_F (VideoTest, ANewHeightMakesNewThumbnailsOfThatSize)
{
	ed->set_video_timeline_height (6);
	ASSERT_TRUE (lane_shows ([] (VideoImageFrame* f) {
		return rgb (FakeVideoServer::frame_colour (f->get_video_frame_number ()));
	}));
	for (VideoImageFrame* f : visible ()) {
		SorrelCanvas::Rect const r = f->image_item ()->bounding_box ();
		EXPECT_EQ ((int) (Editor::timebar_height * 6), (int) r.height ());
		EXPECT_EQ ((int) (Editor::timebar_height * 6 * 1.5), (int) r.width ());
	}
	std::string const last = server->paths ().back ();
	EXPECT_EQ (std::to_string ((int) (Editor::timebar_height * 6)), FakeVideoServer::query_value (last, "h"));
	ed->set_video_timeline_height (4);
}

/* The texts of the video's state become the editor's action states. */
TEST_F (VideoTest, CloseVideoFollowsTheVideosAvailability)
{
	Glib::RefPtr<Gtk::Action> close = ActionManager::get_action ("Main", "CloseVideo", false);
	ASSERT_TRUE (close);
	run_pending ();
	EXPECT_TRUE (close->get_sensitive ()) << "a video is open";
	server->set_info ("1,x,y,1.5,0,250\n");
	EXPECT_FALSE (tl->video_file_info (home + "/clip one.mov", true));
	run_pending ();
	EXPECT_FALSE (close->get_sensitive ());
	EXPECT_EQ (0, tl->duration_samples ());
}

/* Opening a video through the open-video dialog stores it with the
 * session; its offset, lock and lane height come back with the session,
 * and removing it leaves empty nodes. */
TEST_F (VideoTest, TheVideoIsSavedAndLoadedWithTheSession)
{
	std::string const folder = SORREL::SessionDirectory (s->path ()).video_path ();
	g_mkdir_with_parents (folder.c_str (), 0755);
	std::string const clip = Glib::build_filename (folder, "clip.mov");
	ASSERT_TRUE (video_test::make_video (clip));

	/* a local file goes through the transcoding dialog, which references it */
	Answers a { { { false, GTK_RESPONSE_ACCEPT,
			[&] (GtkWidget* w) {
				AddVideoDialog* d = dynamic_cast<AddVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (d);
				d->pages ().set_current_page (1);
				d->chooser ().set_filename (clip);
				run_until ([&] { return d->chooser ().get_filename () == clip; });
				/* the dialog's preview asks the server too: the lane's own questions follow */
				run_until ([&] { return d->information ()[3] != "-"; });
			} },
		      { false, GTK_RESPONSE_NONE, [&] (GtkWidget* w) {
			       TranscodeVideoDialog* d =
				       dynamic_cast<TranscodeVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       d->video_options ().set_active (0);
			       ASSERT_EQ ("Reference from Current Location (Previously Transcoded Files Only)",
					  std::string (d->video_options ().get_active_text ()));
			       server->clear_paths ();
			       /* referencing answers at once */
			       d->ok_button ().clicked ();
		       } } } };
	a.start ();
	server->clear_paths ();
	ui->add_video (0);
	ASSERT_EQ (2u, a.done);

	XMLNode* node = s->extra_xml ("Videotimeline");
	ASSERT_TRUE (node);
	std::string v;
	EXPECT_TRUE (node->get_property ("Filename", v));
	EXPECT_EQ ("clip.mov", v) << "inside the video folder: relative to it";
	EXPECT_TRUE (node->get_property ("OriginalVideoFile", v));
	EXPECT_EQ (clip, v);
	bool local = false;
	EXPECT_TRUE (node->get_property ("LocalFile", local));
	EXPECT_TRUE (local);
	EXPECT_EQ (1, server->count ("/info/?file=" + VideoUtils::video_map_path ("/", clip) + "&format=csv"));
	EXPECT_TRUE (ActionManager::get_toggle_action ("Rulers", "toggle-video-ruler")->get_active ());

	/* the offset moved as the video drag moves it: one undo step, which
	 * holds the editor's selection states too */
	XMLNode* before = &tl->get_state ();
	int64_t offset_before = -1;
	EXPECT_TRUE (before->get_property ("VideoOffset", offset_before));
	EXPECT_NE (4800, offset_before);
	tl->set_offset_samples (4800);
	tl->save_undo ();
	ed->begin_reversible_command ("Move Video");
	s->undo ().add_command (new MementoCommand<VideoTimeLine> (*tl, before, &tl->get_state ()));
	ed->commit_reversible_command ();
	tl->set_offset_locked (true);
	ed->set_video_timeline_height (6);
	ASSERT_EQ (0, ui->save_state_canfail ("", false));
	int64_t saved = 0;
	EXPECT_TRUE (s->extra_xml ("Videotimeline")->get_property ("VideoOffset", saved));
	EXPECT_EQ (4800, saved);
	/* not a change of the session: the reload asks nothing */
	tl->set_offset_samples (0);

	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	tl = ed->video_timeline ();
	EXPECT_EQ (clip, tl->video_filename ());
	EXPECT_EQ (4800, tl->offset_samples ());
	EXPECT_TRUE (tl->offset_locked ());
	EXPECT_EQ (6, ed->get_videotl_bar_height ());
	EXPECT_EQ ((int64_t) 250 * s->nominal_sample_rate () / 25, tl->duration_samples ());
	/* the saved step finds the lane of the loaded session */
	EXPECT_EQ ("Move Video", s->undo ().next_undo ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (offset_before, tl->offset_samples ());

	ui->remove_video ();
	run_pending ();
	EXPECT_EQ (0, tl->duration_samples ());
	EXPECT_FALSE (tl->offset_locked ());
	for (char const* name : { "Videotimeline", "Videomonitor", "Videoexport" }) {
		XMLNode* n = s->extra_xml (name);
		ASSERT_TRUE (n) << name;
		EXPECT_TRUE (n->properties ().empty ()) << name;
	}
	EXPECT_FALSE (ActionManager::get_action ("Main", "CloseVideo")->get_sensitive ());
	ed->set_video_timeline_height (4);
}

/* Every save of the session holds the lane's state as it is at that save,
 * whoever asks for it (a script, a removal of tracks, the pending state
 * while recording), not only the window's own saves. */
TEST_F (VideoTest, EverySaveHoldsTheLanesStateAsItIs)
{
	XMLNode* node = new XMLNode ("Videotimeline");
	node->set_property ("Filename", home + "/clip one.mov");
	node->set_property ("LocalFile", true);
	s->add_extra_xml (*node);
	auto saved_offset = [] (std::string const& file) {
		std::ifstream in (file);
		std::string const text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		std::string::size_type const at = text.find ("<Videotimeline ");
		if (at == std::string::npos) {
			return std::string ("no node");
		}
		std::string::size_type const v = text.find ("VideoOffset=\"", at);
		if (v == std::string::npos || v > text.find ('>', at)) {
			return std::string ("no offset");
		}
		return text.substr (v + 13, text.find ('"', v + 13) - v - 13);
	};
	std::string const base = Glib::build_filename (s->path (), s->snapshot_name ());
	struct {
		int64_t offset;
		bool pending;
		std::string file;
	} const cases[] = { { 2400, false, base + SORREL::statefile_suffix },
			    { 4800, true, base + SORREL::pending_suffix } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.file);
		/* moved as a script moves it: nothing writes the node */
		tl->set_offset_samples (c.offset);
		ASSERT_EQ (0, s->state ().save_state ("", c.pending));
		EXPECT_EQ (std::to_string (c.offset), saved_offset (c.file));
	}
	tl->set_offset_samples (0);
	ASSERT_EQ (0, s->state ().save_state (""));
}

/* Dragging the video bar moves the video in whole frames, one undo step;
 * with the offset locked it does not move. */
TEST_F (VideoTest, DraggingTheBarMovesTheVideoByWholeFrames)
{
	tl->set_offset_samples (0);
	tl->save_undo ();
	SorrelCanvas::Item* bar = ed->marker_bar_group (VideoBarItem);
	double const y = Editor::timebar_height;
	double const x0 = ed->sample_to_pixel (48000);
	double const x1 = x0 + 37.3;
	drag_in_steps (new VideoTimeLineDrag (ed, bar), SorrelCanvas::Duple (x0, y), SorrelCanvas::Duple (x1, y));
	int64_t const moved = tl->offset_samples ();
	EXPECT_GT (moved, 0);
	EXPECT_NEAR ((double) moved, (x1 - x0) * ed->get_current_zoom (), apv ());
	EXPECT_NEAR (std::fmod ((double) moved, (double) apv ()), 0.0, 1.0) << "a whole number of frames";
	EXPECT_EQ ("Move Video", s->undo ().next_undo ());

	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (0, tl->offset_samples ());

	tl->set_offset_locked (true);
	drag_in_steps (new VideoTimeLineDrag (ed, bar), SorrelCanvas::Duple (x0, y), SorrelCanvas::Duple (x1, y));
	EXPECT_EQ (0, tl->offset_samples ()) << "locked";
	tl->set_offset_locked (false);
}

/* The audio taken from a video comes in as a track whose region is locked
 * to the video; the extracted file goes. */
TEST_F (VideoTest, TheVideosAudioComesInLockedToTheVideo)
{
	std::string const wav = home + "/extracted.wav";
	write_wav (wav, 48000);
	std::set<boost::shared_ptr<SORREL::Route>> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r);
	}
	ed->embed_audio_from_video (wav, 4800, true);
	run_pending ();
	boost::shared_ptr<SORREL::Region> region;
	for (auto const& r : *s->routes ().get_routes ()) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (t && !before.count (r)) {
			region = t->playlist ()->top_region_at (4800);
		}
	}
	ASSERT_TRUE (region) << "a new track with the audio at the video's offset";
	EXPECT_EQ (4800, region->position ());
	EXPECT_TRUE (region->video_locked ());
	EXPECT_FALSE (g_file_test (wav.c_str (), G_FILE_TEST_EXISTS));
}

/* Not locked when not asked: imported under the import's progress window,
 * the session saved, the extracted file gone. */
TEST_F (VideoTest, TheVideosAudioIsImportedUnderTheProgressWindow)
{
	std::string const wav = home + "/extracted two.wav";
	write_wav (wav, 48000);
	std::set<boost::shared_ptr<SORREL::Route>> before;
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r);
	}
	std::vector<std::string> shown;
	guint const id = g_signal_lookup ("show", GTK_TYPE_WIDGET);
	gulong const hook = g_signal_add_emission_hook (
		id, 0,
		[] (GSignalInvocationHint*, guint, const GValue* v, gpointer data) -> gboolean {
			GObject* o = (GObject*) g_value_get_object (v);
			if (GTK_IS_WINDOW (o) && gtk_window_get_title (GTK_WINDOW (o))) {
				((std::vector<std::string>*) data)->push_back (gtk_window_get_title (GTK_WINDOW (o)));
			}
			return TRUE;
		},
		&shown, 0);
	s->set_dirty ();
	ed->embed_audio_from_video (wav, 9600, false);
	g_signal_remove_emission_hook (id, hook);
	run_pending ();

	EXPECT_NE (std::find (shown.begin (), shown.end (), "Import"), shown.end ());
	boost::shared_ptr<SORREL::Region> region;
	for (auto const& r : *s->routes ().get_routes ()) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (t && !before.count (r)) {
			region = t->playlist ()->top_region_at (9600);
		}
	}
	ASSERT_TRUE (region);
	EXPECT_EQ (9600, region->position ());
	EXPECT_FALSE (region->video_locked ());
	EXPECT_FALSE (s->dirty ()) << "saved";
	EXPECT_FALSE (g_file_test (wav.c_str (), G_FILE_TEST_EXISTS));
}
