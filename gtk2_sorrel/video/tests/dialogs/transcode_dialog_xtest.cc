/* The import dialog of a local video in a running program with a session:
 * what it offers for the probed file, its height and bitrate proposals,
 * the transcode and extraction runs through the real ffmpeg into the
 * session's video folder, Abort, and files that are not videos. */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "sorrel/session.h"

#include "tests/dialog_answers.h"
#include "video/tests/dialogs/video_session_fixture.h"
#include "video/transcode_video_dialog.h"
#include "video/video_utils.h"

using namespace video_test;

namespace {

class TranscodeDialogTest : public VideoSessionTest
{
protected:
	void SetUp () override
	{
		VideoSessionTest::SetUp ();
		video_dir = Glib::build_filename (s->path (), "video");
		std::error_code ec;
		std::filesystem::remove_all (video_dir, ec);
	}

	static int wait_response (TranscodeVideoDialog& d) { return VideoSessionTest::wait_response (d); }

	std::string video_dir;
};

} // namespace

/* Before a video file is written: a place the server cannot read and an
 * existing file are each asked about, and the folder is made only once
 * both are answered yes. */
TEST_F (TranscodeDialogTest, WritingAVideoFileAsksAboutTheDocrootAndOverwritingFirst)
{
	std::string const base = home + "/confirm";
	std::string const existing = base + "/old.avi";
	g_mkdir_with_parents (base.c_str (), 0755);
	std::ofstream (existing) << "x";
	struct Case {
		std::string docroot;
		std::string out;
		std::vector<int> answers;
		bool yes;
		char const* why;
	} const cases[] = {
		{ "", base + "/a/new.avi", {}, true, "no docroot and a new file: nothing to ask" },
		{ base + "/served/", base + "/b/new.avi", { GTK_RESPONSE_CANCEL }, false, "outside, not confirmed" },
		{ base + "/served/", base + "/c/new.avi", { GTK_RESPONSE_ACCEPT }, true, "outside, confirmed" },
		{ base + "/", existing, { GTK_RESPONSE_CANCEL }, false, "inside, overwrite refused" },
		{ base + "/served/",
		  existing,
		  { GTK_RESPONSE_ACCEPT, GTK_RESPONSE_ACCEPT },
		  true,
		  "outside and existing, both confirmed" },
		{ base + "/served/", base + "/d/new.avi", { GTK_RESPONSE_DELETE_EVENT }, false, "the question closed" },
	};
	Gtk::Window parent;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		Answers a;
		for (int r : c.answers) {
			a.steps.push_back ({ false, r });
		}
		a.start ();
		EXPECT_EQ (c.yes, VideoUtils::confirm_video_outfn (parent, c.out, c.docroot));
		EXPECT_EQ (c.answers.size (), a.done);
		if (c.out != existing) {
			EXPECT_EQ (c.yes, Glib::file_test (Glib::path_get_dirname (c.out), Glib::FILE_TEST_IS_DIR))
				<< "the folder is made only when writing may go ahead";
		}
	}
}

TEST_F (TranscodeDialogTest, OffersWhatTheProbeFound)
{
	TranscodeVideoDialog d (s, home + "/in.mp4");
	EXPECT_EQ (video_dir + "/in.avi", d.output_file ()) << "into the session's video folder";
	EXPECT_TRUE (Glib::file_test (video_dir, Glib::FILE_TEST_IS_DIR));
	EXPECT_EQ ((std::vector<std::string> { "Reference from Current Location (Previously Transcoded Files Only)",
					       "Import/Transcode Video to Session",
					       "Do Not Import Video (Audio Import Only)" }),
		   rows (d.video_options ()));
	EXPECT_EQ (1, d.import_option ());
	EXPECT_EQ ((std::vector<std::string> { "Original Width", " 176 (qcif)" }), rows (d.scale_options ()))
		<< "only presets narrower than the video";
	EXPECT_EQ ((std::vector<std::string> { "Do Not Extract Audio",
					       "aac AAC (Advanced Audio Coding) FMT:fltp SR:44100" }),
		   rows (d.audio_options ()));
	EXPECT_EQ ("00:00:02:00", d.duration_text ());
	EXPECT_EQ (240, d.height_field ().get_value_as_int ());
	EXPECT_TRUE (d.ok_button ().get_sensitive ());
	EXPECT_FALSE (d.ltc_box ().get_sensitive ());

	/* audio only: the first stream is chosen for it, LTC is not offered */
	d.video_options ().set_active (2);
	EXPECT_EQ (1, d.audio_options ().get_active_row_number ());
	EXPECT_FALSE (d.ltc_box ().get_sensitive ());
	EXPECT_FALSE (d.height_field ().get_sensitive ());
	d.video_options ().set_active (1);
	EXPECT_TRUE (d.ltc_box ().get_sensitive ()) << "audio extracted and video imported";
	EXPECT_TRUE (d.height_field ().get_sensitive ());
	EXPECT_TRUE (d.bitrate_field ().get_sensitive ());
	d.audio_options ().set_active (0);
	EXPECT_FALSE (d.ltc_box ().get_sensitive ());
}

/* 640x480 at 25 fps: the height follows the chosen width by the aspect
 * ratio, the bitrate 0.7 bit per pixel and frame, in tens of kbit/s. */
TEST_F (TranscodeDialogTest, HeightAndBitrateProposals)
{
	TranscodeVideoDialog d (s, home + "/vga.mp4");
	EXPECT_EQ (5370, d.bitrate_field ().get_value_as_int ()) << "floor(25 * 0.7 * 480 * 640 / 10000) * 10";
	struct Case {
		char const* preset;
		int height;
		int bitrate;
	} const cases[] = {
		{ " 352 (cif)", 264, 1620 },
		{ " 320 (cga, qvga)", 240, 1340 },
		{ " 176 (qcif)", 132, 500 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.preset);
		auto const r = rows (d.scale_options ());
		auto const at = std::find (r.begin (), r.end (), c.preset);
		ASSERT_NE (r.end (), at);
		d.scale_options ().set_active (at - r.begin ());
		EXPECT_EQ (c.height, d.height_field ().get_value_as_int ());
		EXPECT_EQ (c.bitrate, d.bitrate_field ().get_value_as_int ()) << "held to at least 500";
	}
	d.bitrate_box ().set_active (true);
	d.bitrate_field ().set_value (4000);
	d.scale_options ().set_active (0);
	EXPECT_EQ (4000, d.bitrate_field ().get_value_as_int ()) << "the user's own value stays";
	d.height_box ().set_active (true);
	d.height_field ().set_value (300);
	d.scale_options ().set_active (1);
	EXPECT_EQ (300, d.height_field ().get_value_as_int ()) << "a ticked height stays";
}

/* OK with a stream chosen: the MJPEG copy, then its sound beside it as
 * float WAV; the caller reads both. */
TEST_F (TranscodeDialogTest, TranscodeThenExtractGivesTheVideoAndItsAudio)
{
	TranscodeVideoDialog d (s, home + "/in.mp4");
	d.show ();
	run_pending ();
	d.audio_options ().set_active (1);
	d.ok_button ().clicked ();
	EXPECT_FALSE (d.ok_button ().get_visible ()) << "progress replaces the settings";
	EXPECT_TRUE (d.abort_button ().get_visible ());
	EXPECT_EQ (Gtk::RESPONSE_ACCEPT, wait_response (d));
	EXPECT_EQ ("Extracting Audio..", d.progress_label ().get_text ());

	std::string const out = video_dir + "/in.avi";
	EXPECT_EQ (out + ".wav", d.audio_file ());
	auto v = probe_streams (out);
	ASSERT_EQ (1u, v.size ());
	EXPECT_EQ ("mjpeg", v[0]["codec_name"]);
	auto a = probe_streams (d.audio_file ());
	ASSERT_EQ (1u, a.size ());
	EXPECT_EQ ("pcm_f32le", a[0]["codec_name"]);
	EXPECT_NEAR (2.0, std::stod (a[0]["duration"]), 0.05);
}

/* Abort while ffmpeg writes: the partial file goes, no extraction starts,
 * the answer is cancel. The fake writes, then waits for "q". */
TEST_F (TranscodeDialogTest, AbortLeavesNoPartialFile)
{
	std::string const bin = home + "/bin";
	mkdir (bin.c_str (), 0755);
	{
		std::ofstream f (bin + "/ffmpeg_mirvox");
		f << "#!/bin/sh\nfor a; do last=$a; done\necho partial > \"$last\"\n"
		     "while :; do c=$(dd bs=1 count=1 2>/dev/null); [ \"$c\" = q ] && exit 0; [ -z \"$c\" ] && exit 1; "
		     "done\n";
	}
	chmod ((bin + "/ffmpeg_mirvox").c_str (), 0755);
	setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);

	TranscodeVideoDialog d (s, home + "/in.mp4");
	d.show ();
	run_pending ();
	d.audio_options ().set_active (1);
	d.ok_button ().clicked ();
	std::string const out = video_dir + "/in.avi";
	ASSERT_TRUE (run_until ([&out] () { return Glib::file_test (out, Glib::FILE_TEST_EXISTS); }));
	d.abort_button ().clicked ();
	EXPECT_EQ (Gtk::RESPONSE_CANCEL, wait_response (d));
	EXPECT_FALSE (Glib::file_test (out, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (out + ".wav", Glib::FILE_TEST_EXISTS)) << "no extraction after the abort";
	EXPECT_EQ ("", d.audio_file ());
}

TEST_F (TranscodeDialogTest, FilesThatAreNotVideosOfferNothing)
{
	std::ofstream (home + "/notes.txt") << "not a video\n";
	mkfifo ((home + "/pipe.mp4").c_str (), 0644);
	for (char const* name : { "notes.txt", "pipe.mp4" }) {
		SCOPED_TRACE (name);
		TranscodeVideoDialog d (s, home + "/" + name);
		EXPECT_NE (std::string::npos, d.info_text ().get_text ().find ("File-info can not be read"))
			<< d.info_text ().get_text ();
		EXPECT_EQ ((std::vector<std::string> { "Do Not Import Video" }), rows (d.video_options ()));
		EXPECT_EQ ((std::vector<std::string> { "No Audio Track Present" }), rows (d.audio_options ()));
		EXPECT_FALSE (d.ok_button ().get_sensitive ());
		EXPECT_EQ ("", d.output_file ());
	}
}
