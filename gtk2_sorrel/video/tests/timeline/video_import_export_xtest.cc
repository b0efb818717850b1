/* The open-video dialog's import through the transcode dialog and the
 * real ffmpeg, and Session > Export > Export to Video File... through the
 * notice before it, against the test's video server; both started from
 * the program's menu items. */
#include "video/tests/timeline/video_fixture.h"

#include "sorrel/session_directory.h"

#include "video/export_video_dialog.h"
#include "video/export_video_infobox.h"
#include "video/tests/video_fixture.h"
#include "video/transcode_video_dialog.h"

namespace {

/* a menu item of the menu bar, clicked as the user would */
void
click_menu_item (std::string const& path)
{
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/" + path));
	ASSERT_TRUE (item) << path;
	item->activate ();
}

} // namespace

/* Importing transcodes into the session's video folder, brings the
 * extracted audio in at the video's offset and opens the copy, stored
 * relative to that folder. */
TEST_F (VideoTest, ImportingTranscodesIntoTheSessionAndBringsTheAudio)
{
	std::string const in = home + "/import.mp4";
	ASSERT_TRUE (video_test::make_video (in));
	std::string const out =
		Glib::build_filename (SORREL::SessionDirectory (s->path ()).video_path (), "import.avi");
	tl->set_offset_samples (4800);
	std::set<boost::shared_ptr<SORREL::Route>> before;
	for (auto const& r : *s->get_routes ()) {
		before.insert (r);
	}

	int transcode_answer = 0;
	AddVideoDialog* add = nullptr;
	Answers a { { { false, GTK_RESPONSE_ACCEPT,
			[&] (GtkWidget* w) {
				AddVideoDialog* d = dynamic_cast<AddVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (d);
				add = d;
				d->chooser ().set_filename (in);
				run_until ([&] { return d->chooser ().get_filename () == in; }, 2000);
				d->import_choice ().set_active (1);
			} },
		      { false, GTK_RESPONSE_NONE, [&] (GtkWidget* w) {
			       TranscodeVideoDialog* d =
				       dynamic_cast<TranscodeVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       EXPECT_EQ (out, d->output_file ());
			       d->audio_options ().set_active (1);
			       /* the dialog answers itself once ffmpeg is done */
			       sigc::connection c = d->signal_response ().connect (
				       [&transcode_answer] (int r) { transcode_answer = r; });
			       d->ok_button ().clicked ();
			       run_until ([&] { return transcode_answer != 0; }, 60000);
			       c.disconnect ();
		       } } } };
	a.start ();
	server->clear_paths ();
	click_menu_item ("Session/OpenVideo");
	/* the dialog keeps its choices: the next opening references again */
	if (add) {
		add->import_choice ().set_active (0);
	}
	ASSERT_EQ (2u, a.done);
	EXPECT_EQ (Gtk::RESPONSE_ACCEPT, transcode_answer);

	ASSERT_EQ (1u, video_test::probe_streams (out).size ()) << "the copy holds the video alone";
	XMLNode* node = s->extra_xml ("Videotimeline");
	ASSERT_TRUE (node);
	std::string v;
	EXPECT_TRUE (node->get_property ("Filename", v));
	EXPECT_EQ ("import.avi", v);
	EXPECT_TRUE (node->get_property ("OriginalVideoFile", v));
	EXPECT_EQ (in, v);
	EXPECT_EQ (1, server->count ("/info/?file=" + VideoUtils::video_map_path ("/", out) + "&format=csv"));

	boost::shared_ptr<SORREL::Region> region;
	for (auto const& r : *s->get_routes ()) {
		boost::shared_ptr<SORREL::Track> t = boost::dynamic_pointer_cast<SORREL::Track> (r);
		if (t && !before.count (r)) {
			region = t->playlist ()->top_region_at (4800);
		}
	}
	ASSERT_TRUE (region) << "the extracted audio at the video's offset";
	EXPECT_EQ (4800, region->position ());
	EXPECT_TRUE (region->video_locked ());
	EXPECT_FALSE (Glib::file_test (out + ".wav", Glib::FILE_TEST_EXISTS));
}

/* Export Video shows the notice first, unless told not to again, then the
 * export dialog with the video's place on the timeline; the choices are
 * kept with the session. */
TEST_F (VideoTest, ExportVideoShowsTheNoticeThenTheDialogWithTheVideosPlace)
{
	tl->set_offset_samples (9600);
	SORREL::Config->set_show_video_export_info (true);
	s->add_extra_xml (*new XMLNode ("Videoexport"));
	ExportVideoDialog::VideoPlacement shown;
	Answers a { { { false, GTK_RESPONSE_NO,
			[] (GtkWidget* w) {
				ExportVideoInfobox* b = dynamic_cast<ExportVideoInfobox*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (b);
				b->dont_show_box ().set_active (true);
			} },
		      { false, GTK_RESPONSE_CANCEL, [&] (GtkWidget* w) {
			       ExportVideoDialog* d = dynamic_cast<ExportVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       shown = d->video_placement ();
		       } } } };
	a.start ();
	click_menu_item ("Session/Export/ExportVideo");
	ASSERT_EQ (2u, a.done);
	EXPECT_FALSE (SORREL::Config->get_show_video_export_info ());
	EXPECT_EQ (9600, shown.offset);
	EXPECT_EQ (tl->duration_samples (), shown.duration);
	EXPECT_GT (shown.duration, 0);
	EXPECT_FLOAT_EQ (apv (), shown.apv);
	EXPECT_FALSE (s->extra_xml ("Videoexport")->properties ().empty ());

	/* told not to: straight to the dialog */
	Answers again { { { false, GTK_RESPONSE_CANCEL, [] (GtkWidget* w) {
				   EXPECT_TRUE (dynamic_cast<ExportVideoDialog*> (Glib::wrap (GTK_WINDOW (w))));
			   } } } };
	again.start ();
	click_menu_item ("Session/Export/ExportVideo");
	EXPECT_EQ (1u, again.done);
	tl->set_offset_samples (0);
}
