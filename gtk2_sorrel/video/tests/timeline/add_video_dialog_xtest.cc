/* The open-video dialog against the test's video server: the server's
 * document list folder by folder, the entries it refuses, the preview and
 * the information of a listed file, and the pages it shows. */
#include "video/tests/timeline/video_fixture.h"

#include <gtkmm/notebook.h>

namespace {

std::string
escaped (std::string const& s)
{
	return VideoUtils::video_map_path ("", s);
}

} // namespace

/* the dialog for the session over a listing of the test's server; one
 * suite with the other video tests, which own the program */
struct ListedDialog {
	std::unique_ptr<AddVideoDialog> d;
	std::string local_clip;

	static void pump ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	ListedDialog (FakeVideoServer* server, SORREL::Session* s, std::string const& home)
	{
		local_clip = home + "/listed clip.mov";
		std::ofstream (local_clip) << "x";
		/* the server's paths are relative to its docroot, "/" here */
		std::string const top = server->url () + "/index/";
		server->set_listing ("/index/?format=csv", "D," + top +
								   "sub/,sub\n"
								   "D," +
								   top +
								   "gone/,gone\n"
								   "F,x," +
								   escaped (local_clip.substr (1)) +
								   ",listed clip.mov\n"
								   "F,x,remote.mov,remote.mov\n"
								   /* outside the docroot, or more than a path */
								   "F,x,..%2Fetc%2Fpasswd,up\n"
								   "F,x,a/../../b,up two\n"
								   "F,x,%2Fetc%2Fpasswd,absolute\n"
								   "F,x,/etc/passwd,absolute two\n"
								   "F,x,x%0Aquit,line break\n"
								   "F,x,a.mov&format=bgra,query\n"
								   "D,http://192.0.2.1/index/,elsewhere\n"
								   "D," +
								   top +
								   "..%2F..%2F,above\n"
								   "F,short\n");
		server->set_listing ("/index/sub/?format=csv", "F,x,sub%2Fdeep.mov,deep.mov\n");
		d.reset (new AddVideoDialog (s));
		d->show ();
		pump ();
	}

	~ListedDialog ()
	{
		d.reset ();
		pump ();
	}

	void select (std::string const& name)
	{
		Glib::RefPtr<Gtk::TreeModel> m = d->server_list ().get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			std::string shown;
			i->get_value (1, shown);
			if (shown == name) {
				d->server_list ().get_selection ()->select (i);
				pump ();
				return;
			}
		}
		ADD_FAILURE () << name << " is not listed";
	}

	void activate (std::string const& name)
	{
		select (name);
		Gtk::TreeModel::Path p (d->server_list ().get_selection ()->get_selected ());
		d->server_list ().row_activated (p, *d->server_list ().get_column (1));
		pump ();
	}

	uint32_t preview_at (int x, int y) const
	{
		Glib::RefPtr<Gdk::Pixbuf> p = d->preview ();
		guint8 const* px = p->get_pixels () + y * p->get_rowstride () + x * p->get_n_channels ();
		return (uint32_t) px[0] << 16 | (uint32_t) px[1] << 8 | px[2];
	}
};

TEST_F (VideoTest, TheServerListGoesFolderByFolderAndShowsNoEntryOutsideTheDocroot)
{
	ListedDialog l (server, s, home);
	std::unique_ptr<AddVideoDialog>& d = l.d;
	ASSERT_EQ (2, d->pages ().get_n_pages ());
	EXPECT_EQ ("VideoServerIndex", d->pages ().get_tab_label_text (*d->pages ().get_nth_page (0)));
	EXPECT_EQ ("Browse Files", d->pages ().get_tab_label_text (*d->pages ().get_nth_page (1)));
	EXPECT_EQ (0, d->pages ().get_current_page ()) << "the server's list first";
	run_pending ();

	EXPECT_EQ ((std::vector<std::string> { "sub", "gone", "listed clip.mov", "remote.mov" }), d->server_entries ());
	EXPECT_EQ ("/", d->server_folder ().get_text ());
	EXPECT_FALSE (d->ok_button ()->get_sensitive ());

	l.select ("sub");
	EXPECT_FALSE (d->ok_button ()->get_sensitive ()) << "a folder is not a video";
	l.activate ("sub");
	EXPECT_EQ ((std::vector<std::string> { "..", "deep.mov" }), d->server_entries ());
	EXPECT_EQ ("/sub/", d->server_folder ().get_text ());
	l.activate ("..");
	EXPECT_EQ ((std::vector<std::string> { "sub", "gone", "listed clip.mov", "remote.mov" }), d->server_entries ());

	/* a file of the local server below its docroot is the local file */
	bool local = false;
	l.select ("listed clip.mov");
	EXPECT_TRUE (d->ok_button ()->get_sensitive ());
	EXPECT_EQ (l.local_clip, d->file_name (local));
	EXPECT_TRUE (local);
	l.select ("remote.mov");
	EXPECT_EQ ("remote.mov", d->file_name (local));
	EXPECT_FALSE (local);
	EXPECT_EQ (0, d->import_option ()) << "a server's file is used where it is";
	/* any local file goes to the transcoding dialog, which can reference it too */
	d->pages ().set_current_page (1);
	EXPECT_EQ (1, d->import_option ());
	d->pages ().set_current_page (0);
	EXPECT_EQ (0, d->import_option ());

	/* a folder the server does not list, then the top again */
	l.activate ("gone");
	EXPECT_TRUE (d->server_entries ().empty ());
	EXPECT_EQ (" - request failed -", d->server_folder ().get_text ());
	d->reload_docroot ().clicked ();
	run_pending ();
	EXPECT_EQ (4u, d->server_entries ().size ());
}

/* Open Video with a file of the server's list: the session refers to the
 * server's file, which is not transcoded. */
TEST_F (VideoTest, OpenVideoTakesAFileOfTheServersList)
{
	/* the listing only: the program's own dialog answers */
	ListedDialog l (server, s, home);
	l.d->hide ();
	int page = -1;
	AddVideoDialog* program_dialog = nullptr;
	Answers a { { { false, GTK_RESPONSE_ACCEPT, [&] (GtkWidget* w) {
			       AddVideoDialog* d = dynamic_cast<AddVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       program_dialog = d;
			       page = d->pages ().get_current_page ();
			       d->reload_docroot ().clicked ();
			       ListedDialog::pump ();
			       Glib::RefPtr<Gtk::TreeModel> m = d->server_list ().get_model ();
			       for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end ();
				    ++i) {
				       std::string shown;
				       i->get_value (1, shown);
				       if (shown == "remote.mov") {
					       d->server_list ().get_selection ()->select (i);
				       }
			       }
			       ListedDialog::pump ();
		       } } } };
	a.start ();
	ActionManager::get_action ("Main", "OpenVideo")->activate ();
	/* the program's dialog keeps its page: back to the files */
	if (program_dialog) {
		program_dialog->pages ().set_current_page (1);
	}
	ASSERT_EQ (1u, a.done);
	EXPECT_EQ (0, page) << "the server's list first";
	XMLNode* node = s->extra_xml ("Videotimeline");
	ASSERT_TRUE (node);
	std::string v;
	EXPECT_TRUE (node->get_property ("Filename", v));
	EXPECT_EQ ("remote.mov", v);
	bool local = true;
	EXPECT_TRUE (node->get_property ("LocalFile", local));
	EXPECT_FALSE (local);
	EXPECT_EQ ("remote.mov", tl->video_filename ());

	ui->remove_video ();
	run_pending ();
}

/* A listed file's information and its frame at the slider's place, fitted
 * into the preview with black bars; a frame the server does not give
 * leaves the cross. */
TEST_F (VideoTest, AListedFileIsPreviewedWithItsInformation)
{
	ListedDialog l (server, s, home);
	std::unique_ptr<AddVideoDialog>& d = l.d;
	struct {
		char const* info;
		std::vector<std::string> shown;
		int w, h;
	} const cases[] = {
		{ "1,x,y,1.7778,25,250\n", { " 00:00:00:00", " 00:00:10:00", " 25 fps", " 16:9" }, 240, 135 },
		{ "1,x,y,1.25,30,300\n", { " 00:00:00:00", " 00:00:10:00", " 30 fps", " 5:4" }, 225, 180 },
		{ "1,x,y,2.35,29.97,17982\n", { " 00:00:00;00", " 00:10:00;00", " 29.97 fps", " 2.35:1" }, 240, 102 },
		{ "1,x,y,1.3333,25,25\n", { " 00:00:00:00", " 00:00:01:00", " 25 fps", " 4:3" }, 240, 180 },
	};
	d->pages ().set_current_page (0);
	run_pending ();
	for (auto const& k : cases) {
		server->set_info (k.info);
		server->clear_paths ();
		d->server_list ().get_selection ()->unselect_all ();
		l.select ("remote.mov");
		EXPECT_EQ (k.shown, d->information ()) << k.info;
		EXPECT_EQ (1, server->count ("/?frame=0&w=" + std::to_string (k.w) + "&h=" + std::to_string (k.h) +
					     "&file=remote.mov&format=rgb"))
			<< k.info;
		int const x0 = (240 - k.w) / 2;
		int const y0 = (180 - k.h) / 2;
		EXPECT_EQ (rgb (FakeVideoServer::frame_colour (0)), l.preview_at (x0 + k.w / 2, y0 + 3)) << k.info;
		if (y0 > 0) {
			EXPECT_EQ (0u, l.preview_at (120, y0 - 1)) << k.info;
		}
		if (x0 > 0) {
			EXPECT_EQ (0u, l.preview_at (x0 - 1, 90)) << k.info;
		}
	}

	/* the slider picks the frame: half way */
	server->set_info ("1,x,y,1.7778,25,250\n");
	d->seek_slider ().set_value (500);
	run_pending ();
	EXPECT_EQ (rgb (FakeVideoServer::frame_colour (125)), l.preview_at (120, 90));

	/* no frame: black with the cross, the information still shown */
	server->set_frame_status (500);
	d->seek_slider ().set_value (600);
	run_pending ();
	EXPECT_EQ (0u, l.preview_at (5, 90));
	EXPECT_EQ (" 16:9", d->information ()[3]);
	server->set_frame_status (0);

	/* no information: nothing shown */
	server->set_info ("2,x\n");
	d->server_list ().get_selection ()->unselect_all ();
	l.select ("remote.mov");
	EXPECT_EQ ((std::vector<std::string> { "-", "-", "-", "-" }), d->information ());
	server->set_info ("1,x,y,1.5,25,250\n");
}

/* Hidden and shown again, the dialog keeps the chosen file with its
 * preview and information, and OK stays on. */
TEST_F (VideoTest, TheChosenFileOutlastsHidingAndShowing)
{
	ListedDialog l (server, s, home);
	std::unique_ptr<AddVideoDialog>& d = l.d;
	server->set_info ("1,x,y,1.7778,25,250\n");
	d->pages ().set_current_page (0);
	run_pending ();
	l.select ("remote.mov");
	std::vector<std::string> const shown = d->information ();
	ASSERT_EQ (" 16:9", shown[3]);
	uint32_t const picture = l.preview_at (120, 90);
	ASSERT_NE (0u, picture);
	server->clear_paths ();

	d->hide ();
	ListedDialog::pump ();
	d->show ();
	ListedDialog::pump ();
	EXPECT_EQ (0, d->pages ().get_current_page ());
	EXPECT_TRUE (d->server_list ().get_selection ()->get_selected ());
	EXPECT_EQ (shown, d->information ());
	EXPECT_EQ (picture, l.preview_at (120, 90));
	EXPECT_TRUE (d->ok_button ()->get_sensitive ());
	bool local = true;
	EXPECT_EQ ("remote.mov", d->file_name (local));
	EXPECT_FALSE (local);
}

/* A local file is previewed as soon as it is chosen, under its name below
 * the docroot; the slider then picks the frame. */
TEST_F (VideoTest, AChosenLocalFileIsPreviewedAtOnce)
{
	ListedDialog l (server, s, home);
	std::unique_ptr<AddVideoDialog>& d = l.d;
	ASSERT_EQ ("Browse Files", d->pages ().get_tab_label_text (*d->pages ().get_nth_page (1)));
	d->pages ().set_current_page (1);
	run_pending ();
	server->set_info ("1,x,y,1.7778,25,250\n");
	server->clear_paths ();
	d->chooser ().set_filename (l.local_clip);
	run_until ([&] { return d->chooser ().get_filename () == l.local_clip; });
	run_until ([&] { return d->information ()[3] != "-"; });
	EXPECT_EQ ((std::vector<std::string> { " 00:00:00:00", " 00:00:10:00", " 25 fps", " 16:9" }),
		   d->information ());
	std::string const mapped =
		VideoUtils::video_map_path (VideoUtils::video_get_docroot (SORREL::Config), l.local_clip);
	EXPECT_LE (1u, server->count ("/?frame=0&w=240&h=135&file=" + mapped + "&format=rgb"));
	EXPECT_EQ (rgb (FakeVideoServer::frame_colour (0)), l.preview_at (120, 90));
	EXPECT_EQ (0u, l.preview_at (120, 10)) << "black above a 16:9 frame";
	d->seek_slider ().set_value (500);
	run_pending ();
	EXPECT_EQ (rgb (FakeVideoServer::frame_colour (125)), l.preview_at (120, 90));
	EXPECT_TRUE (d->ok_button ()->get_sensitive ());
	server->set_info ("1,x,y,1.5,25,250\n");
}

/* The folder the chooser was in is where it opens the next time. */
TEST_F (VideoTest, TheChoosersFolderOutlastsHidingAndShowing)
{
	ListedDialog l (server, s, home);
	std::unique_ptr<AddVideoDialog>& d = l.d;
	d->pages ().set_current_page (1);
	run_pending ();
	std::string const folder = home + "/clips";
	g_mkdir_with_parents (folder.c_str (), 0755);
	d->chooser ().set_current_folder (folder);
	ASSERT_TRUE (run_until ([&] { return d->chooser ().get_current_folder () == folder; }));

	d->hide ();
	ListedDialog::pump ();
	d->show ();
	ListedDialog::pump ();
	d->pages ().set_current_page (1);
	run_pending ();
	EXPECT_EQ (folder, d->chooser ().get_current_folder ());
}

/* Without the advanced setup there is no server list: the local file,
 * for the transcoding dialog. */
TEST_F (VideoTest, WithoutTheAdvancedSetupOnlyTheFilesAreOffered)
{
	ListedDialog l (server, s, home);
	std::unique_ptr<AddVideoDialog>& d = l.d;
	d->hide ();
	SORREL::Config->set_video_advanced_setup (false);
	d->show ();
	run_pending ();
	EXPECT_EQ (0, d->pages ().get_n_pages ());
	EXPECT_TRUE (d->chooser ().get_parent ());
	d->chooser ().set_filename (l.local_clip);
	run_until ([&] { return d->chooser ().get_filename () == l.local_clip; });
	run_until ([&] { return d->ok_button ()->get_sensitive (); });
	EXPECT_TRUE (d->ok_button ()->get_sensitive ());
	bool local = false;
	EXPECT_EQ (l.local_clip, d->file_name (local));
	EXPECT_TRUE (local);
	EXPECT_EQ (1, d->import_option ());
	d->hide ();
	SORREL::Config->set_video_advanced_setup (true);

	/* a remote server: its list alone, and its files used where it has them */
	std::string const docroot = SORREL::Config->get_video_server_docroot ();
	SORREL::Config->set_video_server_docroot ("");
	d->show ();
	run_pending ();
	ASSERT_EQ (1, d->pages ().get_n_pages ());
	EXPECT_EQ ("VideoServerIndex", d->pages ().get_tab_label_text (*d->pages ().get_nth_page (0)));
	EXPECT_EQ (0, d->import_option ());
	d->hide ();
	SORREL::Config->set_video_server_docroot (docroot);
}

TEST_F (VideoTest, TheMonitorIsOfferedOnOnlyWithItsProgramAndALocalDocroot)
{
	struct Case {
		bool found;
		char const* docroot;
		bool offered;
	};
	Case const cases[] = {
		{ true, "/", true },
		{ false, "/", false },
		/* a remote server: its files have no path here */
		{ true, "", false },
	};
	for (Case const& c : cases) {
		SORREL::Config->set_video_server_docroot (c.docroot);
		AddVideoDialog d (s);
		EXPECT_TRUE (d.launch_pellum ()) << "on from the start";
		d.set_monitor_available (c.found);
		EXPECT_EQ (c.offered, d.launch_pellum ()) << c.found << " '" << c.docroot << "'";
		EXPECT_EQ (c.offered, d.pellum_choice ().get_sensitive ()) << c.found << " '" << c.docroot << "'";
	}
	SORREL::Config->set_video_server_docroot ("/");
}

TEST (AddVideoDialogNames, VideoFilesAreKnownByTheirEndingInOneCase)
{
	struct {
		char const* name;
		bool video;
	} const cases[] = {
		{ "clip.mov", true },  { "clip.MOV", true },  { "clip.Mov", false }, { "a.b/clip.matroska", true },
		{ "clip.WEBM", true }, { "clip.wav", false }, { "mov", false },      { "clip.ts", true },
	};
	for (auto const& k : cases) {
		EXPECT_EQ (k.video, AddVideoDialog::check_video_file_extension (k.name)) << k.name;
	}
}

TEST (AddVideoDialogNames, AServerPathIsARelativePathInsideTheDocroot)
{
	struct {
		char const* path;
		bool safe;
	} const cases[] = {
		{ "clip.mov", true },
		{ "sub%2Fclip%20one.mov", true },
		{ "sub/clip.mov", true },
		{ "a..b.mov", true },
		{ "", false },
		{ "..", false },
		{ "..%2Fx", false },
		{ "%2E%2E/x", false },
		{ "a/../../b", false },
		{ "/etc/passwd", false },
		{ "%2Fetc", false },
		{ "x%0Aquit", false },
		{ "x%0Dquit", false },
		{ "x%00y", false },
		{ "a.mov&format=bgra", false },
		{ "a.mov?frame=1", false },
		{ "a b.mov", false },
		{ "a.mov#x", false },
	};
	for (auto const& k : cases) {
		EXPECT_EQ (k.safe, VideoUtils::server_path_is_safe (k.path)) << k.path;
	}
}
