/* The lane against the program's own video server, launched as the
 * program launches it and serving the session's folder: a video made by
 * ffmpeg, whose frames each have a colour of their number, shows each
 * thumbnail in its frame's colour. */
#include "video/tests/timeline/video_fixture.h"

#include "video/tests/video_fixture.h"
#include "video/video_server_dialog.h"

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
