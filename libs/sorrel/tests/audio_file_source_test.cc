/*
 * Checks what AudioFileSource returns for WAV files the tests write themselves, and when it holds
 * the samples in memory. write_file fills a temporary file from value(), the tests rebuild the
 * expected samples, and expect_reads compares them with the source over the whole range and past
 * its ends. Two tests cover the choice between reading from disk and from memory; the last covers
 * a session created under a relative folder.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <glib.h>
#include <glibmm/fileutils.h>

#include <sndfile.h>

#include "sorrel/audio_file_source.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* distinct values per frame and channel, so a wrong offset or channel shows */
float
value (int frame, int chan)
{
	return (float) (0.5 * sin (0.01 * frame + chan)) + (chan ? 0.25f : 0.f);
}

// Returns void because the ASSERT_ macros need a void function; a failure leaves only this helper,
// not the calling test.
void
write_file (std::string const& path, int format, int channels, int frames)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | format;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> buf ((size_t) frames * channels);
	for (int i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			buf[(size_t) i * channels + c] = value (i, c);
		}
	}
	ASSERT_EQ (sf_writef_float (sf, buf.data (), frames), frames);
	sf_close (sf);
}

/* what read() gives for [start, start + cnt), and how many it said */
std::vector<Sample>
read_range (AudioFileSource const& src, samplepos_t start, samplecnt_t cnt, samplecnt_t& got)
{
	// -9 lies outside what value() yields (-0.5 to 0.75), so an untouched sample stands out.
	std::vector<Sample> v ((size_t) cnt, -9.f);
	got = src.read (v.data (), start, cnt);
	return v;
}

void
expect_reads (AudioFileSource const& src, int frames, std::vector<float> const& want)
{
	ASSERT_EQ (src.length (), frames);
	samplecnt_t got = 0;
	std::vector<Sample> all = read_range (src, 0, frames, got);
	EXPECT_EQ (got, frames);
	EXPECT_EQ (all, want);

	/* across the end: only what the file has, the rest untouched */
	std::vector<Sample> tail = read_range (src, frames - 10, 64, got);
	// With 30011 frames the read starts at 30001, so 10 of the 64 asked for exist.
	EXPECT_EQ (got, 10);
	for (int i = 0; i < 64; ++i) {
		EXPECT_EQ (tail[i], i < 10 ? want[frames - 10 + i] : -9.f) << i;
	}
	read_range (src, frames, 16, got);
	EXPECT_EQ (got, 0);
	read_range (src, -1, 16, got);
	EXPECT_EQ (got, 0);

	float peak = 0.f;
	for (float v : want) {
		peak = std::max (peak, std::fabs (v));
	}
	// want holds the very floats the source should return, so the peak must match exactly, without
	// a tolerance.
	EXPECT_EQ (src.max_amplitude (), peak);
}

} // namespace

TEST_F (SessionTest, FloatSourcesReadTheFileUntilTheTransportRollsThenMemory)
{
	std::unique_ptr<Session> s = make_session ("Lazy");
	const int frames = 30011;
	const std::string wav = tmp.file ("mono.wav");
	write_file (wav, SF_FORMAT_FLOAT, 1, frames);
	std::vector<float> want (frames);
	for (int i = 0; i < frames; ++i) {
		want[i] = value (i, 0);
	}

	std::vector<boost::shared_ptr<AudioFileSource> > srcs = s->import_audio_file (wav);
	ASSERT_EQ (srcs.size (), 1u);
	AudioFileSource const& src = *srcs.front ();
	EXPECT_FALSE (src.in_memory ());
	expect_reads (src, frames, want);
	EXPECT_FALSE (src.in_memory ());

	/* real-time playback must not touch the disk: rolling loads it */
	s->request_transport_speed (1.0);
	// Checked with no wait after the request, so the load must be complete when
	// request_transport_speed returns.
	EXPECT_TRUE (src.in_memory ());
	s->request_transport_speed (0.0);
	expect_reads (src, frames, want);

	/* a source opened while the transport rolls is in memory at once */
	s->request_locate (0, true);
	std::vector<boost::shared_ptr<AudioFileSource> > more = s->import_audio_file (wav);
	ASSERT_EQ (more.size (), 1u);
	EXPECT_TRUE (more.front ()->in_memory ());
	expect_reads (*more.front (), frames, want);
	s->request_transport_speed (0.0);
}

TEST_F (SessionTest, OtherFilesAreReadIntoMemoryWhenOpened)
{
	std::unique_ptr<Session> s = make_session ("Eager");
	const int frames = 5003;

	/* 16-bit: the samples as the library converts them */
	const std::string pcm = tmp.file ("pcm16.wav");
	write_file (pcm, SF_FORMAT_PCM_16, 1, frames);
	// Rounding to 16 bits changes the samples, so value() cannot serve as the reference here;
	// libsndfile reads the file back instead.
	std::vector<float> want (frames);
	{
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (pcm.c_str (), SFM_READ, &info);
		ASSERT_NE (sf, nullptr);
		ASSERT_EQ (sf_readf_float (sf, want.data (), frames), frames);
		sf_close (sf);
	}
	AudioFileSource a (*s, pcm);
	EXPECT_TRUE (a.in_memory ());
	expect_reads (a, frames, want);

	/* a stereo float file serves its first channel */
	const std::string st = tmp.file ("stereo.wav");
	write_file (st, SF_FORMAT_FLOAT, 2, frames);
	for (int i = 0; i < frames; ++i) {
		// Channel 1 has another phase and a 0.25 offset, so serving it instead would fail the
		// comparison.
		want[i] = value (i, 0);
	}
	AudioFileSource b (*s, st);
	EXPECT_TRUE (b.in_memory ());
	expect_reads (b, frames, want);
}

TEST_F (SessionTest, ARelativeSessionFolderImportsAndReloads)
{
	const std::string wav = tmp.file ("rel.wav");
	write_file (wav, SF_FORMAT_FLOAT, 1, 1000);
	char* cwd = g_get_current_dir ();
	// The relative folder "Rel" below is resolved against this folder, not against the one the
	// test started in.
	ASSERT_EQ (chdir (tmp.file ("").c_str ()), 0);
	{
		SORREL::BusProfile bp;
		bp.master_out_channels = 2;
		std::unique_ptr<Session> s (new Session (*engine, "Rel", "Rel", &bp));
		engine->set_session (s.get ());
		std::vector<boost::shared_ptr<AudioFileSource> > srcs = s->import_audio_file (wav);
		ASSERT_EQ (srcs.size (), 1u);
		EXPECT_TRUE (g_path_is_absolute (srcs.front ()->path ().c_str ())) << srcs.front ()->path ();
		EXPECT_TRUE (Glib::file_test (srcs.front ()->path (), Glib::FILE_TEST_EXISTS));
		// The engine must let go of the session before s destroys it at the end of the block.
		engine->set_session (nullptr);
	}
	/* the folder stays the one it named when the working folder changes */
	ASSERT_EQ (chdir (cwd), 0);
	g_free (cwd);
	std::unique_ptr<Session> again = load_session ("Rel");
	EXPECT_EQ (again->path (), folder ("Rel") + "/");
}
