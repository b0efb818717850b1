/* Launching the video server when none answers: the dialog's values reach
 * a server program of the test's own as its argument vector, listening on
 * the local host and serving the session's folder; a second attempt asks
 * again. Each test points the program at a port nobody answers on: another
 * server may hold the default one. */
#include "video/tests/timeline/video_fixture.h"
#include "video/tests/video_fixture.h"
#include "video/video_server_dialog.h"

TEST_F (VideoTest, TheServerIsLaunchedForTheLocalHostOnTheSessionsFolder)
{
	std::string const exe = home + "/fake-mirvox";
	std::string const args = home + "/mirvox-args";
	std::ofstream (exe) << "#!/bin/sh\necho \"$@\" > \"$MV_LOG\"\n";
	chmod (exe.c_str (), 0755);
	setenv ("MV_LOG", args.c_str (), 1);
	std::shared_ptr<void> const restore = back_to_the_fixtures_server ();

	/* nothing answers at the configured address; no folder is configured,
	 * so the dialog offers the session's */
	video_test::UnusedPort const port;
	SORREL::Config->set_video_server_url (port.url ());
	SORREL::Config->set_video_server_docroot ("");
	SORREL::Config->set_video_advanced_setup (true);
	SORREL::Config->set_show_video_server_dialog (true);
	run_pending ();
	ASSERT_FALSE (tl->check_server ());

	std::string shown_docroot;
	Answers a { { { false, GTK_RESPONSE_ACCEPT,
			[&] (GtkWidget* w) {
				VideoServerDialog* d = dynamic_cast<VideoServerDialog*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (d);
				shown_docroot = d->get_docroot ();
				EXPECT_EQ ("127.0.0.1", d->get_listen_address ());
				EXPECT_EQ (1554, d->get_listen_port ()) << "the default port is offered";
				d->listen_port_field ().set_value (port.number ());
				d->executable_entry ().set_text (exe);
			} },
		      /* it ended without answering: the dialog again */
		      { false, GTK_RESPONSE_CANCEL } } };
	a.start ();
	EXPECT_FALSE (ui->start_video_server (0, false));
	EXPECT_EQ (2u, a.done);

	std::string folder = s->path ();
	if (folder.back () != '/') {
		folder += '/';
	}
	EXPECT_EQ (folder, shown_docroot) << "the session's folder, not the whole file system";
	std::ifstream in (args);
	std::string line;
	std::getline (in, line);
	EXPECT_EQ ("-P 127.0.0.1 -p " + std::to_string (port.number ()) + " -C 256 " + folder, line);
	EXPECT_TRUE (SORREL::Config->get_video_advanced_setup ());
	EXPECT_EQ (port.url (), SORREL::Config->get_video_server_url ());
	EXPECT_EQ (folder, SORREL::Config->get_video_server_docroot ());
}

/* A program that is not there, or not executable, is never started. */
TEST_F (VideoTest, AServerProgramThatCannotRunIsRefused)
{
	std::shared_ptr<void> const restore = back_to_the_fixtures_server ();
	video_test::UnusedPort const port;
	SORREL::Config->set_video_server_url (port.url ());
	SORREL::Config->set_video_server_docroot ("");
	SORREL::Config->set_show_video_server_dialog (true);
	run_pending ();
	ASSERT_FALSE (tl->check_server ());
	std::string const plain = home + "/not-a-program";
	std::ofstream (plain) << "x";
	Answers a { { { false, GTK_RESPONSE_ACCEPT,
			[&] (GtkWidget* w) {
				dynamic_cast<VideoServerDialog*> (Glib::wrap (GTK_WINDOW (w)))
					->executable_entry ()
					.set_text (plain);
			} },
		      { false, GTK_RESPONSE_CANCEL } } };
	a.start ();
	EXPECT_FALSE (ui->start_video_server (0, false));
	EXPECT_EQ (2u, a.done);
	EXPECT_FALSE (ui->video_server_process);
}

/* Without the advanced setup the server is reached at the built-in address:
 * its folder is not asked for and its port cannot be changed. */
TEST_F (VideoTest, TheFolderAndPortAreOfferedOnlyWithTheAdvancedSetup)
{
	struct {
		bool advanced;
	} const cases[] = { { false }, { true } };
	bool const was = SORREL::Config->get_video_advanced_setup ();
	for (auto const& c : cases) {
		SCOPED_TRACE (c.advanced ? "advanced setup" : "built-in server");
		SORREL::Config->set_video_advanced_setup (c.advanced);
		VideoServerDialog d (s);
		EXPECT_EQ (c.advanced, d.docroot_field ().is_ancestor (d)) << "the folder row";
		EXPECT_EQ (c.advanced, d.listen_port_field ().is_sensitive ());
		EXPECT_EQ (1554, d.get_listen_port ());
	}
	SORREL::Config->set_video_advanced_setup (was);
}
