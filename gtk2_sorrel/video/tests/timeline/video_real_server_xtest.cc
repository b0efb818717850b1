/* The lane against the program's own video server, launched as the
 * program launches it and serving the session's folder: a video made by
 * ffmpeg, whose frames each have a colour of their number, shows each
 * thumbnail in its frame's colour. */
#include "video/tests/timeline/video_fixture.h"

#include "video/tests/video_fixture.h"
#include "video/video_server_dialog.h"

#include "sorrel/session_state.h"

namespace {

/* red rises and blue falls two steps a frame */
uint32_t
colour_of (int64_t frame)
{
	return (uint32_t) (2 * frame) << 16 | 100u << 8 | (uint32_t) (250 - 2 * frame);
}

} // namespace

TEST_F (VideoTest, TheProgramsOwnServerGivesTheLaneEachFrameOfASessionsVideo)
{
	std::string const video = s->path () + "/colours.mp4";
	int st = -1;
	/* one encoder thread: the same frames on every machine */
	video_test::run_capture ({ "/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
				   "color=c=black:s=160x120:r=25:d=4", "-vf",
				   "format=gbrp,geq=r='2*N':g='100':b='250-2*N',format=yuv420p", "-threads", "1",
				   "-c:v", "mpeg4", "-q:v", "2", "-y", video },
				 &st);
	ASSERT_EQ (0, st);

	std::shared_ptr<void> const restore = back_to_the_fixtures_server ();

	/* nothing answers at a free port, whatever may listen at the built-in one */
	video_test::UnusedPort free_port;
	int const port = free_port.number ();
	std::string folder = s->path ();
	if (folder.back () != '/') {
		folder += '/';
	}
	SORREL::Config->set_video_server_url ("http://127.0.0.1:" + std::to_string (port) + "/");
	SORREL::Config->set_video_server_docroot (folder);
	SORREL::Config->set_video_advanced_setup (true);
	SORREL::Config->set_show_video_server_dialog (true);
	run_pending ();
	ASSERT_FALSE (tl->check_server ());
	/* for the server to listen on */
	free_port.release ();
	Answers a { { { false, GTK_RESPONSE_ACCEPT, [&] (GtkWidget* w) {
			       VideoServerDialog* d = dynamic_cast<VideoServerDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       d->executable_entry ().set_text (std::string (getenv ("MZ_RUN_DIR")) + "/bin/mirvox");
			       d->listen_port_field ().set_value (port);
			       d->docroot_field ().set_text (folder);
		       } } } };
	a.start ();
	ASSERT_TRUE (ui->start_video_server (0, false));
	EXPECT_TRUE (tl->check_server_docroot ());

	ASSERT_TRUE (tl->video_file_info (video, true));
	EXPECT_EQ ((int64_t) 100 * s->nominal_sample_rate () / 25, tl->duration_samples ());
	ed->queue_visual_videotimeline_update ();
	EXPECT_TRUE (lane_shows ([] (VideoImageFrame* f) { return colour_of (f->get_video_frame_number ()); }, 6))
		<< "every thumbnail shows its own frame";
	EXPECT_GE (visible ().size (), 3u);
}

/* The server the program started for one session serves that session's
 * folder only: a later session opened in another folder starts it again
 * on its own folder, on the same port, and its video is served. */
TEST_F (VideoTest, ALaterSessionInAnotherFolderHasItsVideoServed)
{
	std::shared_ptr<void> const restore = back_to_the_fixtures_server ();
	std::string const song_path = s->path (), song_name = s->snapshot_name ();
	video_test::UnusedPort free_port;
	int const port = free_port.number ();
	auto slashed = [] (std::string f) { return f.back () == '/' ? f : f + '/'; };
	SORREL::Config->set_video_server_url ("http://127.0.0.1:" + std::to_string (port) + "/");
	SORREL::Config->set_video_server_docroot ("");
	SORREL::Config->set_video_advanced_setup (true);
	SORREL::Config->set_show_video_server_dialog (true);
	run_pending ();
	ASSERT_FALSE (tl->check_server ());
	free_port.release ();
	Answers a { { { false, GTK_RESPONSE_ACCEPT, [&] (GtkWidget* w) {
			       VideoServerDialog* d = dynamic_cast<VideoServerDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       d->executable_entry ().set_text (std::string (getenv ("MZ_RUN_DIR")) + "/bin/mirvox");
			       d->listen_port_field ().set_value (port);
		       } } } };
	a.start ();
	ASSERT_TRUE (ui->start_video_server (0, false));
	ASSERT_TRUE (ui->video_server_process);
	EXPECT_EQ (slashed (song_path), ui->video_server_argv.back ());

	/* a later session beside the first, with a video of its own */
	std::string const later = home + "/Later";
	s->set_clean ();
	SORREL::BusProfile bp;
	ASSERT_EQ (0, ui->build_session (later, "Later", "", bp, true));
	std::string const video = later + "/later.mp4";
	int st = -1;
	video_test::run_capture ({ "/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
				   "color=c=blue:s=160x120:r=25:d=2", "-threads", "1", "-c:v", "mpeg4", "-y", video },
				 &st);
	ASSERT_EQ (0, st);
	XMLNode* node = new XMLNode ("Videotimeline");
	node->set_property ("Filename", video);
	node->set_property ("LocalFile", true);
	ui->session ()->add_extra_xml (*node);
	ASSERT_EQ (0, ui->session ()->state ().save_state (""));
	ui->session ()->set_clean ();

	/* opened, it asks for the server: ours is started again on its folder */
	ASSERT_EQ (0, ui->load_session (later, "Later"));
	run_pending ();
	EXPECT_EQ (1u, a.done) << "no dialog again: the server is started as before";
	ASSERT_TRUE (ui->video_server_process);
	EXPECT_EQ (slashed (later), ui->video_server_argv.back ());
	EXPECT_EQ (std::to_string (port), ui->video_server_argv[4]);
	EXPECT_TRUE (tl->check_server_docroot ());
	EXPECT_EQ ((int64_t) 50 * ui->session ()->nominal_sample_rate () / 25, tl->duration_samples ())
		<< "the later session's video is served";

	tl->close_session ();
	ui->session ()->set_clean ();
	ASSERT_EQ (0, ui->load_session (song_path, song_name));
	run_pending ();
	ASSERT_TRUE (ui->session ());
}
