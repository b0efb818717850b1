/* The ffprobe and ffmpeg runner: a real test video probed, transcoded and
 * its audio extracted by the real programs; the command lines and the
 * progress read from a fake ffmpeg; files that are not videos refused
 * without a hang; a missing ffmpeg said clearly; cancel ends a job. */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "video/tests/video_fixture.h"
#include "video/transcode_ffmpeg.h"

using namespace video_test;

namespace {

// Each test builds a TranscodeFfmpeg, which looks for the tools and probes the file in its
// constructor, then calls follow, starts a job and waits in wait_end. follow has to come before
// the start, or a quick job could report its end to nobody.
class Transcode : public VideoTest
{
protected:
	// The handlers may run on another thread than the test: seen is read and written under lock,
	// and ended is atomic so that wait_end can poll it without the lock.
	struct Progress {
		std::mutex lock;
		std::vector<std::pair<int64_t, int64_t>> seen;
		std::atomic<int> ended { 0 };
	};

	void follow (TranscodeFfmpeg& t, Progress& p)
	{
		t.ProgressChanged.connect_same_thread (connections, [&p] (int64_t a, int64_t b) {
			std::lock_guard<std::mutex> lm (p.lock);
			p.seen.emplace_back (a, b);
		});
		t.RunEnded.connect_same_thread (connections, [&p] () { ++p.ended; });
	}

	/* the end comes through the GUI event loop */
	static void wait_end (Progress& p)
	{
		// Runs pending GUI events between sleeps of 10 ms, since sleeping alone would never
		// deliver the end. After 3000 rounds, about 30 seconds, it returns without failing, so a
		// caller that depends on the end checks ended itself.
		for (int i = 0; i < 3000 && p.ended == 0; ++i) {
			run_pending ();
			usleep (10000);
		}
	}

	Kiln::ScopedConnectionList connections;
};

} // namespace

TEST_F (Transcode, ProbeReadsTheTestVideo)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	TranscodeFfmpeg t (in);
	ASSERT_TRUE (t.tools_found ());
	ASSERT_TRUE (t.probe_succeeded ());
	EXPECT_EQ (320, t.width ());
	EXPECT_EQ (240, t.height ());
	EXPECT_DOUBLE_EQ (25.0, t.frame_rate ());
	EXPECT_DOUBLE_EQ (4.0 / 3.0, t.aspect_ratio ());
	// 50 frames at 25 fps make a clip of 2 seconds, the length the extracted audio is measured
	// against in the next test.
	EXPECT_EQ (50, t.duration_frames ());
	// Position 0 means the codec text has to begin with this; what follows it is left open.
	EXPECT_EQ (0u, t.video_codec ().find ("mpeg4 [MPEG-4 part 2] (mp4v)")) << t.video_codec ();
	ASSERT_EQ (1u, t.audio_streams ().size ());
	EXPECT_EQ ("1", t.audio_streams ()[0].stream_id);
	EXPECT_EQ (1u, t.audio_streams ()[0].channels);
	EXPECT_EQ ("aac AAC (Advanced Audio Coding) FMT:fltp SR:44100", t.audio_streams ()[0].name);

	TranscodeFfmpeg none ("");
	EXPECT_TRUE (none.tools_found ());
	EXPECT_FALSE (none.probe_succeeded ()) << "no name, no probe";
}

/* The real ffmpeg makes the import copy and the audio file; progress
 * counts towards the video's frames. */
TEST_F (Transcode, TranscodeAndExtractWithTheRealFfmpeg)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	TranscodeFfmpeg t (in);
	ASSERT_TRUE (t.probe_succeeded ());

	Progress p;
	follow (t, p);
	std::string const video = file ("copy.avi");
	// Zero for width, height and bit rate keeps the video's own size and lets the rate be worked
	// out from it.
	ASSERT_TRUE (t.transcode (video, 0, 0, 0));
	wait_end (p);
	ASSERT_EQ (1, p.ended.load ());
	auto s = probe_streams (video);
	ASSERT_EQ (1u, s.size ()) << "video only";
	EXPECT_EQ ("mjpeg", s[0]["codec_name"]);
	EXPECT_EQ ("320", s[0]["width"]);
	EXPECT_EQ ("240", s[0]["height"]);
	{
		std::lock_guard<std::mutex> lm (p.lock);
		ASSERT_FALSE (p.seen.empty ());
		for (auto const& v : p.seen) {
			// A total of 0 comes with frame 0, before ffmpeg has written a frame; every other
			// report carries the 50 frames of the probe.
			EXPECT_TRUE ((v.second == 50 || v == std::make_pair<int64_t, int64_t> (0, 0)));
		}
	}

	// The first Progress stays connected to t and hears this second job too, which is why its
	// counts were checked before the extraction starts.
	Progress pa;
	follow (t, pa);
	std::string const audio = file ("sound.wav");
	ASSERT_TRUE (t.extract_audio (audio, 48000, 0));
	wait_end (pa);
	ASSERT_EQ (1, pa.ended.load ());
	s = probe_streams (audio);
	ASSERT_EQ (1u, s.size ());
	EXPECT_EQ ("pcm_f32le", s[0]["codec_name"]);
	EXPECT_EQ ("1", s[0]["channels"]);
	EXPECT_EQ ("44100", s[0]["sample_rate"]) << "the stream keeps its own rate";
	// The length may differ a little from 50 / 25 = 2.0 because AAC is coded in blocks of 1024
	// samples, about 0.023 s each at 44100 Hz.
	EXPECT_NEAR (2.0, std::stod (s[0]["duration"]), 0.05);

	// The last argument counts audio streams from 0 and is not the stream_id: the single stream
	// has the id "1" but is chosen with 0.
	EXPECT_FALSE (t.extract_audio (file ("none.wav"), 48000, 1)) << "only one audio stream";
	EXPECT_FALSE (Glib::file_test (file ("none.wav"), Glib::FILE_TEST_EXISTS));
}

/* Files that are not videos: no probe result, a message, no hang (a FIFO
 * with no writer would block ffprobe for ever) and nothing written. */
TEST_F (Transcode, BadInputsAreRefused)
{
	std::string const good = file ("good.mp4");
	ASSERT_TRUE (make_video (good));
	std::ifstream g (good, std::ios::binary);
	std::string bytes ((std::istreambuf_iterator<char> (g)), std::istreambuf_iterator<char> ());
	// The first third of a real video is still a regular file, so it gets past the file check and
	// has to be turned down by the probe.
	std::ofstream (file ("cut.mp4"), std::ios::binary) << bytes.substr (0, bytes.size () / 3);
	std::ofstream (file ("notes.txt")) << "not a video\n";
	ASSERT_EQ (0, mkfifo (file ("pipe.mp4").c_str (), 0644));
	mkdir (file ("folder.mp4").c_str (), 0755);

	struct Case {
		char const* name;
		// True where the path is refused for what it is, which includes a path that does not
		// exist. The two regular files fail later, and the test also checks that they do not get
		// this message.
		bool says_not_regular;
	} const cases[] = {
		{ "notes.txt", false }, { "cut.mp4", false },   { "missing.mp4", true },
		{ "pipe.mp4", true },   { "folder.mp4", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		// Has to exist before the TranscodeFfmpeg, whose constructor already gives the message.
		Warnings w;
		TranscodeFfmpeg t (file (c.name));
		EXPECT_TRUE (t.tools_found ());
		EXPECT_FALSE (t.probe_succeeded ());
		// A refused job returns false at once and reports no end, so there is nothing to wait for.
		EXPECT_FALSE (t.transcode (file ("out.avi"), 0, 0, 0));
		EXPECT_FALSE (t.extract_audio (file ("out.wav"), 48000, 0));
		EXPECT_EQ (c.says_not_regular, w.all ().find ("not a regular file") != std::string::npos) << w.all ();
	}
	EXPECT_FALSE (Glib::file_test (file ("out.avi"), Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (file ("out.wav"), Glib::FILE_TEST_EXISTS));
}

TEST_F (Transcode, MissingFfmpegIsSaid)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	// Changed only after the clip is made and before the object is built, because the constructor
	// is what searches for the tools.
	setenv ("PATH", file ("empty").c_str (), 1);
	Warnings w;
	TranscodeFfmpeg t (in);
	EXPECT_FALSE (t.tools_found ());
	EXPECT_FALSE (t.probe_succeeded ());
	EXPECT_FALSE (t.transcode (file ("out.avi"), 0, 0, 0));
	EXPECT_NE (std::string::npos, w.all ().find ("ffmpeg installation was not found")) << w.all ();
	EXPECT_NE (std::string::npos, w.all ().find ("MartenZeta requires ffmpeg and ffprobe")) << w.all ();
}

/* The size and bit rate of the import copy (320x240 at 25 fps). */
TEST_F (Transcode, TranscodeCommandLines)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	fake_ffmpeg ();
	// A zero asks for the default. The rate follows the size written, not the size read: 160x120
	// gives 0.00007 * 25 * 160 * 120 = 33.6, cut to 33 tens, so 330k. A rate that is asked for is
	// cut to tens as well, 2345 to 2340, and kept between 100 and 10000.
	struct Case {
		int w, h, kbit;
		char const* size;
		char const* rate;
		char const* why;
	} const cases[] = {
		{ 0, 0, 0, "320x240", "1340k", "floor(0.00007 * 25 * 320 * 240) = 134" },
		{ 160, 0, 0, "160x120", "330k", "height from the aspect ratio" },
		{ 640, 480, 0, "320x240", "1340k", "never larger than the video" },
		{ 0, 0, 50, "320x240", "100k", "the minimum" },
		{ 0, 0, 20000, "320x240", "10000k", "the maximum" },
		{ 0, 0, 2345, "320x240", "2340k", "tens of kbit/s" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		TranscodeFfmpeg t (in);
		ASSERT_TRUE (t.probe_succeeded ());
		Progress p;
		follow (t, p);
		ASSERT_TRUE (t.transcode (file ("out.avi"), c.w, c.h, c.kbit));
		wait_end (p);
		// The whole argument vector is compared, so order counts too. "-an" drops the sound and
		// "-g 1" makes every frame a key frame.
		std::vector<std::string> const expected = { "-i",   in,   "-b:v",          c.rate,  "-s",
							    c.size, "-y", "-vcodec",       "mjpeg", "-an",
							    "-g",   "1",  file ("out.avi") };
		EXPECT_EQ (expected, fake_args ());
	}
}

/* A file name reaches the tools as a name whatever it holds: a relative
 * one gets "./" (else "-y.avi" is an option, "-" the standard output and
 * "concat:..." a protocol); quotes and "$(...)" are only characters. The
 * real ffmpeg writes the files under those names. */
TEST_F (Transcode, HostileNamesStayNames)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	std::string const odd = file ("\"q\" 'p' $(touch pwned) `touch pwned`.avi");
	// argument is the form the tool has to receive. The odd name is a full path already, so it
	// passes unchanged.
	struct Case {
		std::string name, argument;
	} const cases[] = {
		{ "-y.avi", "./-y.avi" },           { "-", "./-" }, { "concat:a.avi|b.avi", "./concat:a.avi|b.avi" },
		{ "sub/-an.avi", "./sub/-an.avi" }, { odd, odd },
	};
	fake_ffmpeg ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		TranscodeFfmpeg t (in);
		ASSERT_TRUE (t.probe_succeeded ());
		for (int job = 0; job < 3; ++job) {
			Progress p;
			follow (t, p);
			// All three kinds of job put the output last. encode gets the same name for its output
			// and both inputs, so the argument has to turn up three times.
			bool const started = job == 0   ? t.transcode (c.name, 0, 0, 0)
					     : job == 1 ? t.extract_audio (c.name, 48000, 0)
							: t.encode (c.name, c.name, c.name,
								    TranscodeFfmpeg::default_encoder_settings (),
								    TranscodeFfmpeg::FFSettings (), false);
			ASSERT_TRUE (started) << job;
			wait_end (p);
			std::vector<std::string> const args = fake_args ();
			ASSERT_FALSE (args.empty ());
			EXPECT_EQ (c.argument, args.back ()) << job;
			if (job == 2) {
				EXPECT_EQ (3, std::count (args.begin (), args.end (), c.argument)) << "both inputs too";
			}
		}
	}

	// The fake only records its arguments; real files need the real programs again, and a new
	// TranscodeFfmpeg to find them.
	setenv ("PATH", saved_path.c_str (), 1);
	char here[4096];
	ASSERT_TRUE (getcwd (here, sizeof (here)));
	// A relative output lands in the working directory, so the test moves to its own folder. A
	// shell that ran the "touch pwned" in the odd name would leave its file there too, where the
	// last check looks.
	ASSERT_EQ (0, chdir (dir.c_str ()));
	TranscodeFfmpeg t (in);
	ASSERT_TRUE (t.probe_succeeded ());
	for (std::string const& out : { std::string ("-an.avi"), odd }) {
		Progress p;
		follow (t, p);
		ASSERT_TRUE (t.transcode (out, 0, 0, 0));
		wait_end (p);
		auto s = probe_streams (out[0] == '/' ? out : file (out));
		ASSERT_EQ (1u, s.size ()) << out;
		EXPECT_EQ ("mjpeg", s[0]["codec_name"]) << out;
	}
	// The working directory belongs to the whole process, so it is put back for the tests that
	// follow.
	EXPECT_EQ (0, chdir (here));
	EXPECT_FALSE (Glib::file_test (file ("pwned"), Glib::FILE_TEST_EXISTS));
}

/* The export's command line: inputs, settings and metadata in key order,
 * the offset, black lead-in and lead-out rounded to frames, the stream map. */
TEST_F (Transcode, EncodeCommandLines)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	fake_ffmpeg ();
	TranscodeFfmpeg::FFSettings const settings = TranscodeFfmpeg::default_encoder_settings ();
	TranscodeFfmpeg::FFSettings const meta = TranscodeFfmpeg::default_meta_data ();
	std::vector<std::string> const tail = {
		"-acodec", "ac3",     "-b:a",  "160k",      "-b:v",
		"5000k",   "-vcodec", "mpeg4", "-metadata", "comment=Created with MartenZeta"
	};
	// Builds an expected command line: inputs with their offset, the common settings and metadata,
	// the case's map or filter, then the output. ffmpeg applies an option to the next file named,
	// so "-ss" and "-itsoffset" stand before the video's "-i".
	auto line = [&] (std::vector<std::string> head, std::vector<std::string> extra) {
		head.insert (head.end (), tail.begin (), tail.end ());
		head.insert (head.end (), extra.begin (), extra.end ());
		head.push_back ("-y");
		head.push_back (file ("out.mov"));
		return head;
	};
	// Times are in seconds. A negative offset skips into the video and a positive one delays it.
	// Lead times become whole frames: 1.01 * 25 = 25.25 gives 25 frames, so d=1, and 0.04 is
	// exactly one frame. The n of concat counts the pieces, 2 with one black part and 3 with both.
	struct Case {
		double offset, lead_in, lead_out;
		bool map;
		std::vector<std::string> expected;
		char const* why;
	} const cases[] = {
		{ 0, 0, 0, false, line ({ "-i", in, "-i", "./mix.wav" }, {}), "plain" },
		{ -1.25, 0, 0, true,
		  line ({ "-ss", "1.25", "-i", in, "-i", "./mix.wav" }, { "-map", "0:0", "-map", "1:0" }),
		  "an earlier video is entered later, and the stream map" },
		{ 0.5, 0, 0, false, line ({ "-itsoffset", "0.5", "-i", in, "-i", "./mix.wav" }, {}),
		  "a later video waits" },
		{ 0, 1.01, 0, false,
		  line ({ "-i", in, "-i", "./mix.wav" },
			{ "-vf", "color=c=black:s=320x240:d=1:sar=1/1 [pre]; [pre] [in] concat=n=2" }),
		  "lead-in rounded to 25 frames" },
		{ 0, 0, 0.6, false,
		  line ({ "-i", in, "-i", "./mix.wav" },
			{ "-vf", "color=c=black:s=320x240:d=0.6:sar=1/1 [post]; [in] [post] concat=n=2" }),
		  "lead-out only" },
		{ 0, 2, 0.04, false,
		  line ({ "-i", in, "-i", "./mix.wav" },
			{ "-vf",
			  "color=c=black:s=320x240:d=2:sar=1/1 [pre]; color=c=black:s=320x240:d=0.04:sar=1/1 [post]; "
			  "[pre] [in] [post] concat=n=3" }),
		  "both" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		TranscodeFfmpeg t (in);
		ASSERT_TRUE (t.probe_succeeded ());
		t.set_av_offset (c.offset);
		t.set_lead_times (c.lead_in, c.lead_out);
		Progress p;
		follow (t, p);
		// The sound is passed before the video, but the video is the first input on the command
		// line, which makes it input 0 in "-map 0:0".
		ASSERT_TRUE (t.encode (file ("out.mov"), "mix.wav", in, settings, meta, c.map));
		wait_end (p);
		EXPECT_EQ (c.expected, fake_args ());
	}
}

/* Progress from ffmpeg's statistics: frames for transcode and encode,
 * time stamps converted to frames for the extraction. */
TEST_F (Transcode, ProgressFromTheOutput)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	// The doubled backslash hands the fake the two characters \r, not a carriage return. Time
	// stamps are multiplied by the frame rate: 2.5 * 25 = 62.5 is cut to 62, while 10.5 * 25 =
	// 262.5 is past the end and is held at 200. A time of N/A reports 0 of 0, and a line without
	// frame or time reports nothing.
	struct Case {
		char const* output;
		bool audio;
		double fps;
		int64_t duration;
		std::vector<std::pair<int64_t, int64_t>> expected;
	} const cases[] = {
		{ "frame=  250 fps=0.0 q=2.0 size=1kB\\r", false, 25, 1000, { { 250, 1000 } } },
		{ "frame=    0 fps=0.0\\r", false, 25, 1000, { { 0, 0 } } },
		{ "Stream mapping: none\\n", false, 25, 1000, {} },
		{ "size=  1kB time=00:00:10.50 bitrate=1.0kbits/s\\r", true, 25, 200, { { 200, 200 } } },
		{ "size=  1kB time=00:00:02.50 bitrate=1.0kbits/s\\r", true, 25, 200, { { 62, 200 } } },
		{ "size=  1kB time=N/A bitrate=N/A\\r", true, 25, 200, { { 0, 0 } } },
		{ "size=  1kB\\r", true, 25, 200, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.output);
		fake_ffmpeg (c.output);
		TranscodeFfmpeg t (in);
		ASSERT_TRUE (t.probe_succeeded ());
		// These replace the probed 25 fps and 50 frames, so they have to follow the constructor
		// and precede the job.
		t.set_frame_rate (c.fps);
		t.set_duration_frames (c.duration);
		Progress p;
		follow (t, p);
		ASSERT_TRUE (c.audio ? t.extract_audio (file ("o.wav"), 48000, 0)
				     : t.transcode (file ("o.avi"), 0, 0, 0));
		wait_end (p);
		ASSERT_EQ (1, p.ended.load ());
		std::lock_guard<std::mutex> lm (p.lock);
		EXPECT_EQ (c.expected, p.seen);
	}

	// A line that is an error and not statistics comes out as a warning with the prefix
	// "ffmpeg-error: ".
	Warnings w;
	fake_ffmpeg ("Error opening output file\\n");
	TranscodeFfmpeg t (in);
	Progress p;
	follow (t, p);
	ASSERT_TRUE (t.transcode (file ("o.avi"), 0, 0, 0));
	wait_end (p);
	EXPECT_NE (std::string::npos, w.all ().find ("ffmpeg-error: Error opening output file")) << w.all ();
}

/* cancel asks ffmpeg to quit with "q" on its input, and ends one that does
 * not listen; either way the end is reported once. */
TEST_F (Transcode, CancelEndsTheJob)
{
	std::string const in = file ("in.mp4");
	ASSERT_TRUE (make_video (in));
	// The first script reads a byte at a time and leaves on q, or when its input ends. The second
	// ignores TERM, and an ignored signal stays ignored through exec, so the sleep needs a
	// stronger signal. Its 600 seconds far exceed the 30 of wait_end, so it cannot pass by running
	// out.
	struct Case {
		char const* script;
		char const* why;
	} const cases[] = {
		{ "while :; do c=$(dd bs=1 count=1 2>/dev/null); [ \"$c\" = q ] && exit 0; [ -z \"$c\" ] && exit 1; "
		  "done\n",
		  "quits on q" },
		{ "trap '' TERM\nexec sleep 600\n", "ignores q" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		install_fake ("ffmpeg_mirvox", c.script);
		TranscodeFfmpeg t (in);
		Progress p;
		follow (t, p);
		ASSERT_TRUE (t.transcode (file ("o.avi"), 0, 0, 0));
		// Nothing waits between start and cancel, so the request may come before the script has
		// begun to read.
		t.cancel ();
		wait_end (p);
		EXPECT_EQ (1, p.ended.load ());
	}
}
