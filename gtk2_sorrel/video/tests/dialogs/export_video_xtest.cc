/* The video export dialog in a running program: the settings it opens
 * with, presets, the saved "Videoexport" settings, and an export of the
 * session's mix muxed with a video by the real ffmpeg; a range outside the
 * video is refused and writes nothing. */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <sys/stat.h>

#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"

#include "lanes/time_selection.h"
#include "tests/wav_file.h"
#include "video/export_video_dialog.h"
#include "video/tests/dialogs/video_session_fixture.h"

using namespace video_test;

namespace {

int const rate = 48000;

class ExportVideoTest : public VideoSessionTest
{
protected:
	void SetUp () override
	{
		VideoSessionTest::SetUp ();
		if (s->routes ().get_routes ()->size () < 2) {
			/* a track playing two seconds of a sine, the session range over it */
			ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Tone").size ());
			write_wav (home + "/tone.wav", 2 * rate, 1,
				   [] (int i, int) { return 0.5f * (float) sin (2 * M_PI * 440 * i / rate); });
			auto srcs = s->media ().import_audio_file (home + "/tone.wav");
			SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
			auto r = SORREL::AudioRegion::create (*s, sl, "tone", 0, 2 * rate);
			auto t = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Tone"));
			ASSERT_TRUE (t);
			t->playlist ()->add_region (r, 0);
			s->ranges ().maybe_update_session_range (0, 2 * rate);
		}
		s->add_extra_xml (*new XMLNode ("Videoexport"));
	}

	/* the dialog's answer to Export, once its run is over */
	static int wait_for_export (ExportVideoDialog& d)
	{
		int answer = 0;
		sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
		d.export_button ().clicked ();
		run_until ([&answer] () { return answer != 0; }, 60000);
		c.disconnect ();
		return answer;
	}

	void open (ExportVideoDialog& d)
	{
		d.set_session (s);
		TimeSelection none;
		d.apply_state (none, false);
		d.show ();
		run_pending ();
	}
};

} // namespace

TEST_F (ExportVideoTest, OpensWithTheDefaultsAndKeepsItsSettings)
{
	ExportVideoDialog d;
	open (d);
	EXPECT_EQ (Glib::build_filename (s->export_path (), "export.avi"), d.output_entry ().get_text ());
	EXPECT_EQ ((std::vector<std::string> { "from session start marker to session end marker",
					       "from video start to video end" }),
		   rows (d.range_options ()))
		<< "no selection, no selected range";
	EXPECT_EQ ("none", d.preset_options ().get_active_text ());
	EXPECT_EQ ("(default for format)", d.video_codec_options ().get_active_text ());
	EXPECT_EQ ("48000", d.sample_rate_options ().get_active_text ());
	EXPECT_TRUE (d.keep_aspect_box ().get_active ());
	EXPECT_FALSE (d.scale_box ().get_active ());
	EXPECT_FALSE (d.progress_bar ().get_mapped ()) << "no progress before a run";
	/* closed and opened again, as its menu item does */
	d.hide ();
	d.present ();
	run_pending ();
	EXPECT_FALSE (d.progress_bar ().get_mapped ()) << "opened again: still no progress";

	/* the input's size fills the size fields */
	d.input_entry ().set_text (home + "/vga.mp4");
	EXPECT_EQ (640, d.width_field ().get_value_as_int ());
	EXPECT_EQ (480, d.height_field ().get_value_as_int ());
	/* and with retain aspect, one field follows the other */
	d.scale_box ().set_active (true);
	d.height_field ().set_value (300);
	EXPECT_EQ (400, d.width_field ().get_value_as_int ());

	struct Case {
		char const* preset;
		char const* ext;
		char const* vcodec;
		char const* acodec;
		char const* optimizations;
		bool rows_shown;
	} const cases[] = {
		{ "dvd-PAL", ".mpg", "mpeg2video", "pcm_s16le", "-", false },
		{ "mpeg4", ".mp4", "mpeg4", "ac3", "-mbd rd -flags +mv4+aic -trellis 2 -cmp 2 -subcmp 2 -g 300", true },
		{ "webm", ".webm", "vpx (webm)", "libvorbis", "-", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.preset);
		auto const presets = rows (d.preset_options ());
		d.preset_options ().set_active (std::find (presets.begin (), presets.end (), c.preset) -
						presets.begin ());
		EXPECT_EQ (Glib::build_filename (s->export_path (), std::string ("export") + c.ext),
			   d.output_entry ().get_text ().raw ());
		EXPECT_EQ (c.vcodec, d.video_codec_options ().get_active_text ());
		EXPECT_EQ (c.acodec, d.audio_codec_options ().get_active_text ());
		EXPECT_EQ (c.optimizations, d.optimizations_text ().get_text ());
		EXPECT_EQ (c.rows_shown, d.video_codec_options ().get_visible ());
		d.hide ();
		d.present ();
		EXPECT_EQ (c.rows_shown, d.video_codec_options ().get_visible ()) << "after it is opened again";
		EXPECT_EQ (c.rows_shown, d.scale_box ().get_visible ());
		EXPECT_EQ (c.rows_shown, d.scale_box ().get_sensitive ());
		EXPECT_FALSE (d.audio_codec_options ().get_sensitive ()) << "a preset fixes the codecs";
	}

	/* saved into the session, the settings come back at the next opening
	   (the DVD preset had unticked the scale box) */
	d.scale_box ().set_active (true);
	d.height_field ().set_value (300);
	s->add_extra_xml (d.get_state ());
	std::string saved;
	ASSERT_TRUE (s->extra_xml ("Videoexport")->get_property ("Preset", saved));
	EXPECT_EQ ("webm", saved);
	ExportVideoDialog again;
	open (again);
	EXPECT_EQ ("webm", again.preset_options ().get_active_text ().raw ());
	EXPECT_EQ (Glib::build_filename (s->export_path (), "export.webm"), again.output_entry ().get_text ().raw ());
	EXPECT_TRUE (again.scale_box ().get_active ());
	EXPECT_EQ (300, again.height_field ().get_value_as_int ());
}

/* The session's two seconds of sine and the two-second video: ffprobe of
 * the result shows both streams, of the same length; the temporary audio
 * file is gone. */
TEST_F (ExportVideoTest, ExportMuxesTheSessionsMixWithTheVideo)
{
	ExportVideoDialog d;
	open (d);
	d.input_entry ().set_text (home + "/in.mp4");
	d.output_entry ().set_text (home + "/out/export.avi");
	auto const presets = rows (d.preset_options ());
	d.preset_options ().set_active (std::find (presets.begin (), presets.end (), "mpeg4") - presets.begin ());
	std::string const out = home + "/out/export.mp4";
	ASSERT_EQ (out, d.output_entry ().get_text ());

	int answer = 0;
	sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
	d.export_button ().clicked ();
	ASSERT_TRUE (run_until ([&answer] () { return answer != 0; }, 60000));
	c.disconnect ();
	EXPECT_EQ (Gtk::RESPONSE_ACCEPT, answer);

	auto const streams = probe_streams (out);
	ASSERT_EQ (2u, streams.size ());
	std::map<std::string, std::map<std::string, std::string>> by_type;
	for (auto const& st : streams) {
		by_type[st.at ("codec_type")] = st;
	}
	ASSERT_EQ (1u, by_type.count ("video"));
	ASSERT_EQ (1u, by_type.count ("audio"));
	EXPECT_EQ ("mpeg4", by_type["video"]["codec_name"]);
	EXPECT_EQ ("ac3", by_type["audio"]["codec_name"]);
	EXPECT_EQ ("48000", by_type["audio"]["sample_rate"]);
	double const vd = std::stod (by_type["video"]["duration"]);
	double const ad = std::stod (by_type["audio"]["duration"]);
	EXPECT_NEAR (2.0, vd, 0.05);
	EXPECT_NEAR (vd, ad, 0.05) << "the mix covers the video";

	EXPECT_FALSE (d.audio_file ().empty ());
	EXPECT_FALSE (Glib::file_test (d.audio_file (), Glib::FILE_TEST_EXISTS)) << "the temporary audio is removed";
	EXPECT_TRUE (s->extra_xml ("Videoexport")) << "the run saves its settings";
}

/* Asked for the selected range, the dialog offers it and selects it; the
 * file then holds that second of the session, the video's part of it. */
TEST_F (ExportVideoTest, ASelectedRangeExportsThatRangeAlone)
{
	ExportVideoDialog d;
	d.set_session (s);
	TimeSelection sel;
	sel.push_back (SORREL::AudioRange (rate / 2, 3 * rate / 2 - 1, 1));
	d.apply_state (sel, true);
	d.show ();
	run_pending ();
	EXPECT_EQ ("Selected range", d.range_options ().get_active_text ());

	d.input_entry ().set_text (home + "/in.mp4");
	auto const presets = rows (d.preset_options ());
	d.preset_options ().set_active (std::find (presets.begin (), presets.end (), "mpeg4") - presets.begin ());
	d.output_entry ().set_text (home + "/range/export.mp4");
	std::string const out = d.output_entry ().get_text ();
	int answer = 0;
	sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
	d.export_button ().clicked ();
	ASSERT_TRUE (run_until ([&answer] () { return answer != 0; }, 60000));
	c.disconnect ();
	ASSERT_EQ (Gtk::RESPONSE_ACCEPT, answer);

	auto const streams = probe_streams (out);
	ASSERT_EQ (2u, streams.size ());
	for (auto const& st : streams) {
		EXPECT_NEAR (1.0, std::stod (st.at ("duration")), 0.05) << st.at ("codec_type");
	}
}

/* The range chosen sets the length, the lead-in and lead-out of black and
 * the video's offset in the ffmpeg pass, as a fake ffmpeg sees it: the
 * session's markers around and inside a video placed at 20 s, and a video
 * starting before the timeline's zero. */
TEST_F (ExportVideoTest, TheRangeChosenSetsLengthPaddingAndOffset)
{
	std::string const video = home + "/thirty.mp4";
	if (!Glib::file_test (video, Glib::FILE_TEST_EXISTS)) {
		ASSERT_TRUE (make_video (video, 30, "64x48"));
	}
	std::string const bin = home + "/fakebin";
	std::string const log = home + "/range.txt";
	g_mkdir_with_parents (bin.c_str (), 0755);
	std::ofstream (bin + "/ffmpeg_mirvox") << "#!/bin/sh\nfor a; do printf '%s|' \"$a\"; done > '" << log << "'\n";
	chmod ((bin + "/ffmpeg_mirvox").c_str (), 0755);
	setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);

	SORREL::Location* range = s->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	struct Case {
		int entry;
		double session_start, session_end, video_at; // seconds
		char const* length;
		char const* offset;  // how far into the video the file starts ("-ss"), or none
		char const* padding; // the "-vf" filter, or none
	} const cases[] = {
		{ 0, 10, 70, 20, "60", "",
		  "color=c=black:s=64x48:d=10:sar=1/1 [pre]; color=c=black:s=64x48:d=20:sar=1/1 [post]; "
		  "[pre] [in] [post] concat=n=3" },
		{ 0, 30, 40, 20, "10", "10", "" },
		{ 1, 0, 2, -5, "25", "5", "" },
		/* the selected range asked for without a selection: no entry, the
		   length of the video */
		{ -1, 0, 2, 0, "30", "", "" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "entry " << c.entry << ", video at " << c.video_at);
		g_unlink (log.c_str ());
		ASSERT_EQ (0, range->set ((SORREL::samplepos_t) (c.session_start * rate),
					  (SORREL::samplepos_t) (c.session_end * rate)));
		ExportVideoDialog d;
		ExportVideoDialog::VideoPlacement p;
		p.offset = (int64_t) (c.video_at * rate);
		p.duration = 30 * rate;
		p.apv = rate / 25.f;
		d.set_video_placement (p);
		open (d);
		if (c.entry < 0) {
			TimeSelection none;
			d.apply_state (none, true);
			ASSERT_EQ (2u, rows (d.range_options ()).size ());
		} else {
			d.range_options ().set_active (c.entry);
		}
		ASSERT_EQ (c.entry, d.range_options ().get_active_row_number ());
		d.input_entry ().set_text (video);
		d.output_entry ().set_text (home + "/ranges/export.avi");
		ASSERT_EQ (Gtk::RESPONSE_ACCEPT, wait_for_export (d));

		std::ifstream f (log);
		std::string args;
		std::getline (f, args);
		EXPECT_NE (std::string::npos, args.find ("|-t|" + std::string (c.length) + "|")) << args;
		if (*c.offset) {
			EXPECT_EQ (0u, args.find ("-ss|" + std::string (c.offset) + "|-i|" + video)) << args;
		} else {
			EXPECT_EQ (std::string::npos, args.find ("-ss|")) << args;
		}
		EXPECT_EQ (std::string::npos, args.find ("-itsoffset")) << args;
		if (*c.padding) {
			EXPECT_NE (std::string::npos, args.find ("|-vf|" + std::string (c.padding) + "|")) << args;
		} else {
			EXPECT_EQ (std::string::npos, args.find ("-vf")) << args;
		}
	}
	range->set (0, 2 * rate);
}

/* The video placed after the session's range: nothing to export. */
TEST_F (ExportVideoTest, ARangeOutsideTheVideoWritesNothing)
{
	ExportVideoDialog d;
	ExportVideoDialog::VideoPlacement p;
	p.offset = 10 * rate;
	p.duration = 2 * rate;
	d.set_video_placement (p);
	open (d);
	d.input_entry ().set_text (home + "/in.mp4");
	std::string const out = home + "/outside/export.avi";
	d.output_entry ().set_text (out);
	Warnings w;
	int answer = 0;
	sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
	d.export_button ().clicked ();
	run_until ([&answer] () { return answer != 0; });
	c.disconnect ();
	EXPECT_EQ (Gtk::RESPONSE_CANCEL, answer);
	EXPECT_NE (std::string::npos, w.all ().find ("export-range does not include video")) << w.all ();
	EXPECT_FALSE (Glib::file_test (out, Glib::FILE_TEST_EXISTS));
}

/* A video whose probe gives no frame rate and no placed length: its
 * length is unknown, and the export ends with an answer. */
TEST_F (ExportVideoTest, AProbeWithoutAFrameRateLeavesTheLengthUnknown)
{
	std::string const bin = home + "/norate";
	std::string const probed = home + "/norate.txt";
	g_mkdir_with_parents (bin.c_str (), 0755);
	std::ofstream (bin + "/ffprobe_mirvox")
		<< "#!/bin/sh\ntouch '" << probed << "'\n"
		<< "echo 'stream,index=0,codec_name=h264,codec_long_name=x,profile=y,codec_type=video,"
		   "width=64,height=48,r_frame_rate=0/0,avg_frame_rate=0/0,duration_ts=900'\n";
	std::ofstream (bin + "/ffmpeg_mirvox") << "#!/bin/sh\nexit 0\n";
	chmod ((bin + "/ffprobe_mirvox").c_str (), 0755);
	chmod ((bin + "/ffmpeg_mirvox").c_str (), 0755);
	setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);

	ExportVideoDialog d;
	ExportVideoDialog::VideoPlacement p;
	p.offset = 0;
	p.duration = 0;
	p.apv = rate / 25.f;
	d.set_video_placement (p);
	open (d);
	std::ofstream (home + "/norate.mp4") << "not a video";
	d.input_entry ().set_text (home + "/norate.mp4");
	d.output_entry ().set_text (home + "/norate/export.avi");
	Warnings w;
	int answer = 0;
	sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
	d.export_button ().clicked ();
	EXPECT_TRUE (run_until ([&answer] () { return answer != 0; })) << w.all ();
	c.disconnect ();
	setenv ("PATH", saved_path.c_str (), 1);
	EXPECT_TRUE (Glib::file_test (probed, Glib::FILE_TEST_EXISTS)) << "the fake probe ran";
}

/* Two passes of a DVD preset, as a fake ffmpeg sees them: the first
 * without audio into /dev/null, the second into the output with the
 * streams mapped; the pass log and the temporary audio are removed. */
TEST_F (ExportVideoTest, TwoPassesOfADvdPreset)
{
	std::string const bin = home + "/fakebin";
	std::string const log = home + "/passes.txt";
	g_mkdir_with_parents (bin.c_str (), 0755);
	std::ofstream (bin + "/ffmpeg_mirvox")
		<< "#!/bin/sh\nfor a; do printf '%s ' \"$a\"; done >> '" << log << "'\necho >> '" << log << "'\n";
	chmod ((bin + "/ffmpeg_mirvox").c_str (), 0755);
	setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);
	g_unlink (log.c_str ());

	ExportVideoDialog d;
	open (d);
	d.input_entry ().set_text (home + "/in.mp4");
	d.output_entry ().set_text (home + "/dvd/export.avi");
	auto const presets = rows (d.preset_options ());
	d.preset_options ().set_active (std::find (presets.begin (), presets.end (), "dvd-PAL") - presets.begin ());
	d.two_pass_box ().set_active (true);
	std::string const out = home + "/dvd/export.mpg";
	/* the names ffmpeg and x264 give the pass log */
	for (char const* name : { "ffmpeg2pass", "ffmpeg2pass-0.log", "ffmpeg2pass-0.log.mbtree" }) {
		std::ofstream (home + "/dvd/" + name) << "left by pass 1";
	}

	EXPECT_EQ (Gtk::RESPONSE_ACCEPT, [&] () {
		int answer = 0;
		sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
		d.export_button ().clicked ();
		run_until ([&answer] () { return answer != 0; }, 60000);
		c.disconnect ();
		return answer;
	}());

	std::ifstream f (log);
	std::string pass1, pass2;
	std::getline (f, pass1);
	std::getline (f, pass2);
	std::string const in = home + "/in.mp4", audio = d.audio_file ();
	std::string const passlog = home + "/dvd/ffmpeg2pass";
	EXPECT_NE (std::string::npos,
		   pass1.find ("-i " + in + " -i " + audio + " -an -y -aspect 4:3 -f mp4 -pass 1 -passlogfile " +
			       passlog +
			       " -t 2 -target pal-dvd -metadata comment=Created with MartenZeta -y /dev/null "))
		<< pass1;
	EXPECT_NE (std::string::npos,
		   pass2.find ("-i " + in + " -i " + audio + " -aspect 4:3 -pass 2 -passlogfile " + passlog +
			       " -t 2 -target pal-dvd -metadata comment=Created with MartenZeta -map 0:0 -map 1:0 -y " +
			       out + " "))
		<< pass2;
	for (char const* suffix : { "", "-0.log", "-0.log.mbtree" }) {
		EXPECT_FALSE (Glib::file_test (passlog + suffix, Glib::FILE_TEST_EXISTS)) << suffix;
	}
	EXPECT_FALSE (Glib::file_test (audio, Glib::FILE_TEST_EXISTS));
}

/* Abort while ffmpeg writes: the partial output and the temporary audio
 * go, the answer is cancel. The fake writes, then waits for "q". */
TEST_F (ExportVideoTest, AbortLeavesNoPartialFile)
{
	std::string const bin = home + "/fakebin";
	g_mkdir_with_parents (bin.c_str (), 0755);
	std::ofstream (bin + "/ffmpeg_mirvox") << "#!/bin/sh\nfor a; do last=$a; done\necho partial > \"$last\"\n"
						  "while :; do c=$(dd bs=1 count=1 2>/dev/null); [ \"$c\" = q ] && "
						  "exit 0; [ -z \"$c\" ] && exit 1; done\n";
	chmod ((bin + "/ffmpeg_mirvox").c_str (), 0755);
	setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);

	ExportVideoDialog d;
	open (d);
	d.input_entry ().set_text (home + "/in.mp4");
	std::string const out = home + "/aborted/export.avi";
	d.output_entry ().set_text (out);
	int answer = 0;
	sigc::connection c = d.signal_response ().connect ([&answer] (int r) { answer = r; });
	d.export_button ().clicked ();
	ASSERT_TRUE (run_until ([&out] () { return Glib::file_test (out, Glib::FILE_TEST_EXISTS); }));
	EXPECT_TRUE (Glib::file_test (d.audio_file (), Glib::FILE_TEST_EXISTS)) << "the mix, waiting for ffmpeg";
	d.abort_button ().clicked ();
	run_until ([&answer] () { return answer != 0; });
	c.disconnect ();
	EXPECT_EQ (Gtk::RESPONSE_CANCEL, answer);
	EXPECT_FALSE (Glib::file_test (out, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (d.audio_file (), Glib::FILE_TEST_EXISTS));
}

/* "Include Session Metadata" adds the session's tags to the program's own
 * comment, under ffmpeg's names; unticked, only the comment goes. */
TEST_F (ExportVideoTest, SessionMetadataGoesIntoTheFile)
{
	std::string const bin = home + "/fakebin";
	std::string const log = home + "/meta.txt";
	g_mkdir_with_parents (bin.c_str (), 0755);
	std::ofstream (bin + "/ffmpeg_mirvox") << "#!/bin/sh\nfor a; do printf '%s|' \"$a\"; done > '" << log << "'\n";
	chmod ((bin + "/ffmpeg_mirvox").c_str (), 0755);
	setenv ("PATH", (bin + ":" + saved_path).c_str (), 1);

	SORREL::SessionMetadata* md = SORREL::SessionMetadata::Metadata ();
	md->set_title ("Test Song");
	md->set_year (2026);
	md->set_track_number (3);
	md->set_total_tracks (9);

	struct Case {
		bool tick;
		char const* expected;
	} const cases[] = {
		{ false, "|-metadata|comment=Created with MartenZeta|-map|" },
		{ true, "|-metadata|comment=Created with MartenZeta|-metadata|date=2026|-metadata|title=Test "
			"Song|-metadata|track=3/9|-map|" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.tick);
		ExportVideoDialog d;
		open (d);
		d.input_entry ().set_text (home + "/in.mp4");
		d.output_entry ().set_text (home + "/meta/export.avi");
		d.metadata_box ().set_active (c.tick);
		int answer = 0;
		sigc::connection con = d.signal_response ().connect ([&answer] (int r) { answer = r; });
		d.export_button ().clicked ();
		run_until ([&answer] () { return answer != 0; }, 60000);
		con.disconnect ();
		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, answer);
		std::ifstream f (log);
		std::string const args ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
		EXPECT_NE (std::string::npos, args.find (c.expected)) << args;
	}
	md->set_title ("");
	md->set_year (0);
	md->set_track_number (0);
	md->set_total_tracks (0);
}
