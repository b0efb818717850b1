/* The open-video dialog's import through the transcode dialog and the
 * real ffmpeg, and Session > Export > Export to Video File... through the
 * notice before it, against the test's video server; both started from
 * the program's menu items. */
#include "video/tests/timeline/video_fixture.h"

#include <ltc.h>
#include <sndfile.h>

#include <cstring>

#include "sorrel/session_directory.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "editor/editor_context_menus.h"
#include "lanes/selection.h"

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

/* two seconds of the test picture whose sound is LTC from start_seconds
   at 25 frames per second, from the first sample */
bool
make_ltc_video (std::string const& path, int start_seconds, int start_frame)
{
	int const rate = 48000;
	LTCEncoder* enc = ltc_encoder_create (rate, 25, LTC_TV_625_50, 0);
	SMPTETimecode st;
	std::memset (&st, 0, sizeof (st));
	std::strcpy (st.timezone, "+0000");
	st.secs = start_seconds;
	st.frame = start_frame;
	ltc_encoder_set_timecode (enc, &st);
	std::vector<float> signal;
	for (int i = 0; i < 50; ++i) {
		ltc_encoder_encode_frame (enc);
		ltcsnd_sample_t* b;
		int const n = ltc_encoder_get_bufferptr (enc, &b, 1);
		for (int k = 0; k < n; ++k) {
			signal.push_back ((b[k] - 128.f) / 128.f);
		}
		ltc_encoder_inc_timecode (enc);
	}
	ltc_encoder_free (enc);
	std::string const wav = path + ".ltc.wav";
	SF_INFO info {};
	info.samplerate = rate;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	SNDFILE* sf = sf_open (wav.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return false;
	}
	sf_writef_float (sf, signal.data (), signal.size ());
	sf_close (sf);
	int status = -1;
	video_test::run_capture ({ "/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
				   "testsrc=size=320x240:rate=25:duration=2", "-i", wav, "-threads", "1", "-c:v",
				   "mpeg4", "-c:a", "pcm_s16le", "-shortest", "-y", path },
				 &status);
	g_unlink (wav.c_str ());
	return status == 0;
}

/* the label of each entry of the editor's range menu, popped up over the
   time selection; the entry of label is activated when given */
std::vector<std::string>
range_menu (Editor* ed, std::string const& activate = std::string ())
{
	ed->context_menus ().popup_track_context_menu (3, GDK_CURRENT_TIME, SelectionItem, true);
	Gtk::Menu& m = ed->context_menus ().track_selection_context_menu ();
	m.popdown ();
	std::vector<std::string> labels;
	Gtk::MenuItem* chosen = nullptr;
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l) {
			labels.push_back (l->get_text ());
			if (l->get_text () == activate) {
				chosen = i;
			}
		}
	}
	if (chosen) {
		chosen->activate ();
	}
	return labels;
}

} // namespace

/* The range menu's Export Video Range... opens the video export with the
 * selection as its range, chosen; without a video the entry is not there. */
TEST_F (VideoTest, TheRangeMenuExportsTheSelectedRangeOfAVideo)
{
	SORREL::Config->set_show_video_export_info (false);
	ed->get_selection ().set (SORREL::samplepos_t (48000), SORREL::samplepos_t (96000 - 1));
	std::string range_shown;
	std::vector<std::string> ranges;
	Answers a { { { false, GTK_RESPONSE_CANCEL, [&] (GtkWidget* w) {
			       ExportVideoDialog* d = dynamic_cast<ExportVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (d);
			       range_shown = d->range_options ().get_active_text ();
			       for (auto const& r : d->range_options ().get_model ()->children ()) {
				       Glib::ustring t;
				       r.get_value (0, t);
				       ranges.push_back (t);
			       }
		       } } } };
	a.start ();
	std::vector<std::string> const with_video = range_menu (ed, "Export Video Range...");
	ASSERT_EQ (1u, a.done);
	EXPECT_EQ ("Export Video Range...", with_video.back ()) << "the menu's last entry";
	EXPECT_EQ ("Selected range", range_shown);
	EXPECT_EQ ((std::vector<std::string> { "from session start marker to session end marker",
					       "from video start to video end", "Selected range" }),
		   ranges);

	tl->close_session ();
	std::vector<std::string> const without = range_menu (ed);
	EXPECT_EQ (without.end (), std::find (without.begin (), without.end (), "Export Video Range..."));
	EXPECT_EQ ("Export Range...", without.back ());
	ed->get_selection ().clear_time ();
}

/* Asked to align by the timecode of the video's sound, the import places
 * the video where the timecode says its first frame is, to the frame; the
 * extracted audio is only read for it. Without timecode the video stays
 * where it was, and says so. */
TEST_F (VideoTest, ImportingAlignsTheVideoByTheTimecodeOfItsSound)
{
	struct Case {
		char const* name;
		int ltc_seconds, ltc_frame; // -1: a sine, no timecode
		int64_t offset;
		char const* message;
	} const cases[] = {
		{ "ltc.mkv", 3, 10, (int64_t) (3.4 * 48000), "" },
		{ "sine.mp4", -1, 0, 4800, "No LTC detected, video will not be aligned." },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		std::string const in = home + "/" + c.name;
		ASSERT_TRUE (c.ltc_seconds < 0 ? video_test::make_video (in)
					       : make_ltc_video (in, c.ltc_seconds, c.ltc_frame));
		std::string const out =
			Glib::build_filename (SORREL::SessionDirectory (s->path ()).video_path (),
					      Glib::path_get_basename (in.substr (0, in.rfind ('.'))) + ".avi");
		tl->set_offset_samples (4800);
		size_t const routes = s->routes ().get_routes ()->size ();
		video_test::Warnings w;

		int transcode_answer = 0;
		Answers a { { { false, GTK_RESPONSE_ACCEPT,
				[&] (GtkWidget* wd) {
					AddVideoDialog* d =
						dynamic_cast<AddVideoDialog*> (Glib::wrap (GTK_WINDOW (wd)));
					ASSERT_TRUE (d);
					d->pages ().set_current_page (1);
					d->chooser ().set_filename (in);
					run_until ([&] { return d->chooser ().get_filename () == in; });
				} },
			      { false, GTK_RESPONSE_NONE, [&] (GtkWidget* wd) {
				       TranscodeVideoDialog* d =
					       dynamic_cast<TranscodeVideoDialog*> (Glib::wrap (GTK_WINDOW (wd)));
				       ASSERT_TRUE (d);
				       d->audio_options ().set_active (1);
				       ASSERT_TRUE (d->ltc_box ().is_sensitive ());
				       d->ltc_box ().set_active (true);
				       sigc::connection conn = d->signal_response ().connect (
					       [&transcode_answer] (int r) { transcode_answer = r; });
				       d->ok_button ().clicked ();
				       run_until ([&] { return transcode_answer != 0; }, 60000);
				       conn.disconnect ();
			       } } } };
		a.start ();
		click_menu_item ("Session/OpenVideo");
		ASSERT_EQ (2u, a.done);
		ASSERT_EQ (Gtk::RESPONSE_ACCEPT, transcode_answer);

		EXPECT_EQ (c.offset, tl->offset_samples ());
		if (*c.message) {
			EXPECT_NE (std::string::npos, w.all ().find (c.message)) << w.all ();
		} else {
			EXPECT_EQ (std::string::npos, w.all ().find ("No LTC")) << w.all ();
		}
		EXPECT_EQ (routes, s->routes ().get_routes ()->size ()) << "the timecode is not imported as audio";
		EXPECT_FALSE (Glib::file_test (out + ".wav", Glib::FILE_TEST_EXISTS));
		std::string saved;
		ASSERT_EQ (0, s->state ().save_state (""));
		ASSERT_TRUE (s->extra_xml ("Videotimeline"));
		EXPECT_TRUE (s->extra_xml ("Videotimeline")->get_property ("VideoOffset", saved));
		EXPECT_EQ (std::to_string (c.offset), saved) << "the place is kept with the session";
		EXPECT_LE (c.offset + tl->duration_samples (), s->ranges ().current_end_sample ())
			<< "the session covers the video";
	}
	tl->set_offset_samples (0);
}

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
	for (auto const& r : *s->routes ().get_routes ()) {
		before.insert (r);
	}

	int transcode_answer = 0;
	Answers a { { { false, GTK_RESPONSE_ACCEPT,
			[&] (GtkWidget* w) {
				AddVideoDialog* d = dynamic_cast<AddVideoDialog*> (Glib::wrap (GTK_WINDOW (w)));
				ASSERT_TRUE (d);
				d->pages ().set_current_page (1);
				d->chooser ().set_filename (in);
				run_until ([&] { return d->chooser ().get_filename () == in; });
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
	for (auto const& r : *s->routes ().get_routes ()) {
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
