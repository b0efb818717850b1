/*
 * Runs real exports of a small session on a dummy audio back end and checks the files they leave
 * on disk, the status flags and the error text. The fixture starts an engine and gives a temporary
 * folder for each test; the test then builds its session with make_session, queues configs on the
 * session's export handler and lets run_export start the export thread and wait for it. Handler
 * and status are looked up from the session each time, so helpers and tests work on the same two
 * objects. A test that must act in the middle of a render does so through HookChannel, whose hook
 * runs where the blocks are read; atomics, or the wait for the export, then order the threads.
 * Expected levels, lengths and positions are computed from the signal the test itself put on the
 * track.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include "kiln/signals.h"
#include "kiln/xml++.h"

#include "sorrel/any_time.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/bus_profile.h"
#include "sorrel/export_cd_markers.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/location.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

// Used for the engine, the test signals and the expected lengths alike. It is an int, so the
// tests' divisions are integer ones; the values used come out exact, such as rate / 4 = 12000 and
// rate * 7 / 10 = 33600.
const int rate = 48000;

/* The master's first output, with a hook run in the render's thread
 * before the given block is read. */
class HookChannel : public ExportChannel
{
public:
	// Blocks count from zero. With at = 3, blocks 0, 1 and 2 pass untouched and the hook is called
	// with 3, then 4, 5 and so on, not just once; a hook that wants a single shot has to compare
	// the number itself.
	HookChannel (boost::shared_ptr<AudioPort> port, uint32_t at, std::function<void (uint32_t)> hook)
		: _at (at)
		, _hook (hook)
	{
		_port.add_port (port);
	}

	bool prepare (pframes_t max_frames) override
	{
		// The count starts again with each prepare, so the numbers a hook sees are relative to the
		// latest one.
		_block = 0;
		return _port.prepare (max_frames);
	}

	Sample const* read (pframes_t frames) override
	{
		const uint32_t b = _block++;
		// The hook is called on the reading thread and before the read, so a hook that blocks
		// holds the render at this block and one that changes the transport or engine does so
		// ahead of these samples.
		if (b >= _at) {
			_hook (b);
		}
		return _port.read (frames);
	}

	void release () override { _port.release (); }

private:
	// Does the real reading, so a hooked channel delivers what a plain port channel on the same
	// port would.
	PortExportChannel _port;
	uint32_t _at;
	uint32_t _block = 0;
	std::function<void (uint32_t)> _hook;
};

/* A plain gain stage in a strip. */
class Half : public Processor
{
public:
	Half (Session& s)
		: Processor (s, "half")
	{
	}
	void run (BufferSet& bufs, samplepos_t, pframes_t n) noexcept override
	{
		// Works in place on as many channels as the buffer set holds. The factor 0.5 is about -6
		// dB and is one of the three the stem test multiplies together for its expected level.
		for (uint32_t c = 0; c < bufs.count (); ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				bufs.channel (c)[i] *= 0.5f;
			}
		}
	}
};

/* A session on the dummy back end with a stereo master and one mono
 * track playing a 1 kHz tone of the given length at -20 dBFS. */
class ExportSession : public ::testing::Test
{
protected:
	// No session exists yet; make_session attaches one later. If an assertion fails here
	// googletest skips the test body but still calls TearDown, which therefore has to cope with a
	// null session.
	void SetUp () override
	{
		engine = AudioEngine::create ();
		ASSERT_TRUE (engine->set_backend ("None (Dummy)", "Unit-Test", ""));
		// Chosen before the start, so that the engine comes up at the rate the tones and frame
		// counts are computed with.
		ASSERT_EQ (engine->set_sample_rate (rate), 0);
		ASSERT_EQ (engine->start (), 0);
	}

	void TearDown () override
	{
		// Null when SetUp failed, or when the test deleted the session itself and cleared the
		// pointer.
		if (session) {
			// The engine may still be running here, so it lets go of the session before the
			// session is destroyed.
			engine->set_session (0);
			delete session;
		}
		engine->stop ();
		AudioEngine::destroy ();
	}

	// At 48 kHz a period of 1 kHz is 48 samples. A length of rate / 2 thus holds exactly 500
	// periods, and its RMS is that of an ideal sine, 0.1 / sqrt 2 = 0.0707, which the level checks
	// start from.
	void make_session (samplecnt_t tone_frames)
	{
		std::vector<float> tone (tone_frames);
		for (samplecnt_t i = 0; i < tone_frames; ++i) {
			tone[i] = 0.1f * (float) std::sin (2 * M_PI * 1000.0 * i / rate);
		}
		make_session (tone);
	}

	/* the track plays these samples from the session's start */
	void make_session (std::vector<float> const& tone)
	{
		const samplecnt_t tone_frames = (samplecnt_t) tone.size ();
		BusProfile bp;
		bp.master_out_channels = 2;
		session = new Session (*engine, tmp + "/S", "S", &bp);
		engine->set_session (session);

		std::string wav = tmp + "/tone.wav";
		SF_INFO info {};
		info.samplerate = rate;
		info.channels = 1;
		// Float samples carry the signal without rounding. The stem test compares exported samples
		// with the vector by equality and depends on it.
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (wav.c_str (), SFM_WRITE, &info);
		// A fatal assertion leaves the function with a bare return, so both make_session overloads
		// have to stay void.
		ASSERT_TRUE (sf);
		sf_writef_float (sf, tone.data (), tone_frames);
		// Closing completes the header and flushes the data, so it has to come before the import
		// reads the file.
		sf_close (sf);

		// The import gives one source per channel of the file: one here, two for the stereo file
		// in the stem test. The region is built from the whole list.
		auto files = session->media ().import_audio_file (wav);
		Region::SourceList sources (files.begin (), files.end ());
		// One channel in, two out: the mono signal reaches the master through a panner, which is
		// where the -3 dB a side in the expected levels comes from.
		auto tracks = session->routes ().new_audio_track (1, 2, 0, 1, "Tone");
		ASSERT_EQ (tracks.size (), 1u);
		track = tracks.front ();
		// Placed at sample 0, so an index in the tone vector is also a position on the timeline
		// and, for a span that starts at 0, a frame of the exported file.
		track->playlist ()->add_region (AudioRegion::create (*session, sources, "tone"), 0);
		// Has to follow add_region, since the range is taken from what the playlists hold. The
		// exports below use it as their span: a tone of rate / 2 gives 24000 samples.
		session->ranges ().update_session_range_from_playlists ();
	}

	// Describes the format as XML and lets the handler build the spec from it. An out_rate of 0
	// keeps the session's rate, so the file reads back at 48000; normalize aims at 0 dBFS, a peak
	// of 1.0. The spec comes back as a shared pointer, and tests go on to change it, for example
	// to FLAC or to ask for analysis, before the export starts.
	ExportFormatSpecPtr format (std::string const& sample_format, int out_rate = 0, bool normalize = false)
	{
		XMLTree tree;
		tree.read_buffer ("<ExportFormatSpecification name=\"t\" id=\"1\">"
				  "<Encoding id=\"F_WAV\" type=\"T_Sndfile\" extension=\"wav\" name=\"WAV\"/>"
				  "<SampleRate rate=\"" +
				  std::to_string (out_rate) +
				  "\"/>"
				  "<EncodingOptions><Option name=\"sample-format\" value=\"" +
				  sample_format +
				  "\"/></EncodingOptions>"
				  "<Processing><Normalize enabled=\"" +
				  std::string (normalize ? "true" : "false") +
				  "\" target=\"0\"/></Processing>"
				  "</ExportFormatSpecification>");
		return get_export_handler (*session)->add_format (*tree.root ());
	}

	/* One config of the session range from the master outputs (or the
	 * outputs given), in the timespan given or a new one. */
	ExportTimespanPtr add_master_export (std::string const& folder, std::string const& name,
					     ExportFormatSpecPtr fmt,
					     std::function<void (uint32_t)> hook = std::function<void (uint32_t)> (),
					     uint32_t at = 0, ExportTimespanPtr ts = ExportTimespanPtr (),
					     boost::shared_ptr<IO> out = boost::shared_ptr<IO> ())
	{
		ExportHandlerPtr h = get_export_handler (*session);
		// Noted before ts is filled in below, because afterwards a span that was passed in and a
		// new one can no longer be told apart.
		const bool shared = (bool) ts;
		if (!ts) {
			ts = h->add_timespan ();
			ts->set_range (session->ranges ().current_start_sample (),
				       session->ranges ().current_end_sample ());
			ts->set_name (name);
		}
		ExportChannelConfigPtr cc = h->add_channel_config ();
		if (!out) {
			out = session->routes ().master_out ()->output ();
		}
		for (uint32_t n = 0; n < out->n_ports ().n_audio (); ++n) {
			// Just the first port is wrapped, so the hook fires once per block and not once per
			// channel. An empty std::function tests false, and then this port is read like the
			// others.
			if (n == 0 && hook) {
				cc->register_channel (ExportChannelPtr (new HookChannel (out->audio (n), at, hook)));
				continue;
			}
			boost::shared_ptr<PortExportChannel> ch (new PortExportChannel);
			ch->add_port (out->audio (n));
			cc->register_channel (ch);
		}
		ExportFilenamePtr fn = h->add_filename ();
		fn->set_folder (folder);
		fn->set_timespan (ts);
		/* a second file of one timespan: "<name>_<timespan>" */
		fn->include_label = shared;
		// For a new span the file name comes from the span's own name, set above: "mix" gives
		// mix.wav. For a span passed in, the label goes in front: label "w" and span "one" give
		// w_one.wav, which keeps two files of one span apart.
		fn->set_label (name);
		EXPECT_TRUE (h->add_export_config (ts, cc, fmt, fn, BroadcastInfoPtr ()));
		// Handed back so that the caller can add another file to the same span or change it before
		// the export, as the realtime test does with set_realtime.
		return ts;
	}

	// do_export returns 0 once the export is under way, and wait returns when it is over, so files
	// and status are final when this returns. The status belongs to the session and not to one
	// run: a pointer taken before an export also shows the outcome of the next. Export errors are
	// left for the caller to check, since several tests expect them.
	ExportStatusPtr run_export ()
	{
		ExportHandlerPtr h = get_export_handler (*session);
		EXPECT_EQ (h->do_export (), 0);
		h->wait ();
		ExportStatusPtr st = get_export_status (*session);
		EXPECT_FALSE (st->running ());
		return st;
	}

	// Gives the whole file as interleaved floats: channel c of frame f is at f * channels + c, and
	// integer formats are scaled to the range -1 to 1. A file that cannot be opened gives an empty
	// vector.
	std::vector<float> read (std::string const& path, SF_INFO& info)
	{
		// libsndfile wants the format field to be zero when it opens a file for reading, and
		// callers use one SF_INFO for several files in turn.
		info = SF_INFO ();
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		std::vector<float> v;
		if (sf) {
			v.resize ((size_t) info.frames * info.channels);
			sf_readf_float (sf, v.data (), info.frames);
			sf_close (sf);
		}
		return v;
	}

	// Counts dot files in the top level of the test's folder, which is how the tests notice a
	// temporary file that an export did not remove. Subfolders are not searched.
	int hidden_files () const
	{
		DIR* d = opendir (tmp.c_str ());
		int hidden = 0;
		while (dirent* e = d ? readdir (d) : nullptr) {
			// The chain of conditions yields one bool, so an entry adds 0 or 1. The folder's own
			// "." and ".." begin with a dot as well and have to be left out.
			hidden += e->d_name[0] == '.' && std::string (e->d_name) != "." &&
				  std::string (e->d_name) != "..";
		}
		if (d) {
			closedir (d);
		}
		return hidden;
	}

	// Starts at the wanted channel and steps over the others: for L0 R0 L1 R1 with channels 2 and
	// chan 1 it takes R0 and R1. The sum is kept in double, and an empty vector gives 0 instead of
	// a division by zero.
	static double rms (std::vector<float> const& v, int channels, int chan)
	{
		double s = 0;
		size_t n = 0;
		for (size_t i = chan; i < v.size (); i += channels, ++n) {
			s += (double) v[i] * v[i];
		}
		return n ? std::sqrt (s / n) : 0;
	}

	/* removed as the fixture goes, also after a failed assertion */
	SorrelTest::TempDir dir { "mz-export-handler" };
	// Initialised from dir, so it has to stay declared after it. Both outlive TearDown, which
	// means the folder is still there while the session is being deleted.
	std::string tmp = dir.path ();
	AudioEngine* engine = nullptr;
	// Owned by the fixture. A test that deletes the session itself has to set this to null, or
	// TearDown would delete it again.
	Session* session = nullptr;
	boost::shared_ptr<AudioTrack> track;
};

} // namespace

TEST_F (ExportSession, RendersTheSessionRangeThroughTheStrips)
{
	make_session (rate / 2);
	ASSERT_EQ (session->ranges ().current_end_sample () - session->ranges ().current_start_sample (), rate / 2);
	add_master_export (tmp, "mix", format ("SF_Float"));
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
	// Counts frames of the span and not samples of both channels: 24000 for the stereo file, not
	// 48000.
	EXPECT_EQ (st->processed_samples_current_timespan.load (), rate / 2);

	SF_INFO info;
	auto mix = read (tmp + "/mix.wav", info);
	ASSERT_EQ (info.channels, 2);
	EXPECT_EQ (info.samplerate, rate);
	EXPECT_EQ (info.frames, rate / 2);
	// a centred mono track: -3 dB each side of the tone's RMS (0.1 / sqrt 2)
	const double expect = 0.1 / std::sqrt (2.0) * std::sqrt (0.5);
	// The expected value is 0.0707 * 0.7071 = 0.05. Six percent is about half a decibel, which
	// leaves room for the short ramps at the ends but not for a wrong pan law: without the -3 dB
	// the result would be 0.0707.
	EXPECT_NEAR (rms (mix, 2, 0), expect, expect * 0.06);
	EXPECT_NEAR (rms (mix, 2, 1), expect, expect * 0.06);
}

/* A format that asks for analysis gets its file measured, with the
 * normalising gain it had; one that does not gets none. */
TEST_F (ExportSession, AnalysedFormatsGiveAnAnalysisPerFile)
{
	make_session (rate);
	ExportFormatSpecPtr measured = format ("SF_Float");
	measured->set_analyse (true);
	measured->set_normalize (true);
	measured->set_normalize_dbfs (-1.f);
	add_master_export (tmp, "measured", measured);
	add_master_export (tmp, "plain", format ("SF_Float"));
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();

	const AnalysisResults results = st->result_map ();
	// Two files are exported but one asked for analysis, so there is one entry, keyed by the full
	// path with its extension.
	ASSERT_EQ (results.size (), 1u);
	EXPECT_EQ (results.begin ()->first, tmp + "/measured.wav");
	ExportAnalysisPtr a = results.begin ()->second;
	EXPECT_TRUE (a->was_normalized);
	// The peak is measured after the gain, so it sits at the target of -1 dBFS, a linear 0.891. A
	// side of the mix peaks near 0.0707 before that, which makes the gain about 12.6.
	EXPECT_NEAR (20 * std::log10 (a->sample_peak), -1.0, 0.05);
	EXPECT_GT (a->normalization_gain, 1.f) << "a quiet tone is raised";
	EXPECT_EQ (a->channel_count, 2u);

	get_export_handler (*session)->reset ();
	add_master_export (tmp, "again", format ("SF_Float"));
	EXPECT_TRUE (run_export ()->result_map ().empty ()) << "a new export forgets the last one's results";
}

/* no client of the online service here: a format that asks for an upload
 * still has its file written, and the export says it was not uploaded */
TEST_F (ExportSession, AnUploadIsReportedAsNotDoneAndTheFileStays)
{
	make_session (rate / 4);
	ExportFormatSpecPtr up = format ("SF_Float");
	up->set_soundcloud_upload (true);
	add_master_export (tmp, "up", up);
	// Set so that the check further down can tell whether the error text repeats it.
	get_export_handler (*session)->upload.password = "secret";
	ExportStatusPtr st = run_export ();
	ASSERT_TRUE (st->has_errors ());
	EXPECT_NE (st->errors ().find ("not uploaded"), std::string::npos) << st->errors ();
	EXPECT_EQ (st->errors ().find ("secret"), std::string::npos);
	SF_INFO info;
	// The vector holds interleaved values: 12000 frames of two channels make 24000.
	EXPECT_EQ (read (tmp + "/up.wav", info).size (), (size_t) (rate / 4) * 2);
}

TEST_F (ExportSession, FaderGainScalesTheExport)
{
	make_session (rate);
	add_master_export (tmp, "unity", format ("SF_Float"));
	run_export ();
	get_export_handler (*session)->reset ();

	// The control takes a linear factor, not decibels: 10 ^ (6 / 20) is about 1.995.
	track->gain_control ()->set_value (std::pow (10.0, 6.0 / 20.0));
	add_master_export (tmp, "plus6", format ("SF_Float"));
	run_export ();

	SF_INFO a, b;
	auto unity = read (tmp + "/unity.wav", a);
	auto plus6 = read (tmp + "/plus6.wav", b);
	ASSERT_EQ (a.frames, b.frames);
	// settled part only: the strip's gain glides in over its first blocks
	std::vector<float> u (unity.begin () + unity.size () / 2, unity.end ());
	std::vector<float> p (plus6.begin () + plus6.size () / 2, plus6.end ());
	// Half of the 96000 interleaved values is 48000, an even index, so both slices begin on a left
	// sample and channel 0 is still the left one. Taking the ratio of two exports cancels the pan
	// law and the tone's own level, leaving the fader's 6 dB.
	EXPECT_NEAR (20 * std::log10 (rms (p, 2, 0) / rms (u, 2, 0)), 6.0, 0.1);
}

TEST_F (ExportSession, OneRenderFeedsEveryConfigOfATimespan)
{
	make_session (rate / 4);
	ExportHandlerPtr h = get_export_handler (*session);
	add_master_export (tmp, "a", format ("SF_16"));
	// Differs from the first config in depth, rate and normalising, so a setting that leaked from
	// one file into the other would show in the checks below.
	add_master_export (tmp, "b", format ("SF_24", 44100, true));
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();

	SF_INFO a, b;
	read (tmp + "/a.wav", a);
	auto norm = read (tmp + "/b.wav", b);
	EXPECT_EQ (a.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	EXPECT_EQ (b.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
	EXPECT_EQ (b.samplerate, 44100);
	// A quarter second is 12000 frames at 48 kHz and 11025 at 44.1 kHz. Two frames either way are
	// allowed for the resampler's rounding.
	EXPECT_NEAR ((double) b.frames, 44100 / 4.0, 2);
	float pk = 0;
	for (float x : norm) {
		pk = std::max (pk, std::fabs (x));
	}
	// The normalising target in format() is 0 dBFS, so the loudest sample of the finished file has
	// to be at full scale.
	EXPECT_NEAR (pk, 1.f, 1e-3f);
}

/* Two spans and two formats in one run: four files, each handed to its
 * format's post-export command once it is complete. */
TEST_F (ExportSession, EverySpanIsWrittenInEveryFormatAndGivenToTheCommand)
{
	make_session (rate / 2);
	ExportHandlerPtr h = get_export_handler (*session);
	const std::string log = tmp + "/commands";
	// With sh -c the word after the script becomes $0 and the next one $1, so the log's path is $0
	// and the exported file, put in for %f, is $1. The test -s fails for a file that is absent or
	// empty, so a line is logged only if the file already had content when the command ran.
	const std::string command = "/bin/sh -c 'test -s \"$1\" && printf \"%s\\n\" \"$1\" >> \"$0\"' " + log + " %f";
	ExportFormatSpecPtr wav = format ("SF_16");
	ExportFormatSpecPtr flac = format ("SF_24", 44100);
	flac->set_format_id (ExportFormatBase::F_FLAC);
	wav->set_command (command);
	flac->set_command (command);

	// The first span ends on the sample where the second begins, so the range of 24000 is split
	// into two spans of 12000.
	const samplepos_t start = session->ranges ().current_start_sample (), mid = start + rate / 4;
	const struct {
		char const* name;
		samplepos_t from, to;
	} spans[] = { { "one", start, mid }, { "two", mid, session->ranges ().current_end_sample () } };
	for (auto const& sp : spans) {
		ExportTimespanPtr ts = h->add_timespan ();
		ts->set_range (sp.from, sp.to);
		ts->set_name (sp.name);
		// The empty hook and the 0 are there to reach the timespan parameter. Passing the same
		// span twice puts both formats on it and gives the names w_one.wav and f_one.flac.
		add_master_export (tmp, "w", wav, std::function<void (uint32_t)> (), 0, ts);
		add_master_export (tmp, "f", flac, std::function<void (uint32_t)> (), 0, ts);
	}
	/* the export thread tells; joined before they are read */
	std::vector<std::string> told;
	// Declared after the vector the slot writes to, so it is destroyed first and the slot is
	// disconnected before the vector goes.
	Kiln::ScopedConnection c;
	Session::Exported.connect_same_thread (
		c, [&] (std::string span, std::string path) { told.push_back (path + " of " + span); });
	ExportStatusPtr st = run_export ();
	ASSERT_FALSE (st->has_errors ()) << st->errors ();
	EXPECT_EQ (st->total_timespans.load (), 2u);
	// Sorted, here and for the log below, because the order in which files finish is not part of
	// what is checked.
	std::sort (told.begin (), told.end ());
	EXPECT_EQ (told, (std::vector<std::string> { tmp + "/f_one.flac of one", tmp + "/f_two.flac of two",
						     tmp + "/w_one.wav of one", tmp + "/w_two.wav of two" }));

	std::vector<std::string> logged;
	std::ifstream in (log);
	for (std::string line; std::getline (in, line);) {
		logged.push_back (line);
	}
	std::sort (logged.begin (), logged.end ());
	const std::vector<std::string> want = { tmp + "/f_one.flac", tmp + "/f_two.flac", tmp + "/w_one.wav",
						tmp + "/w_two.wav" };
	EXPECT_EQ (logged, want);
	for (auto const& path : want) {
		SF_INFO info;
		read (path, info);
		const bool is_flac = path.find (".flac") != std::string::npos;
		EXPECT_EQ (info.format,
			   is_flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16))
			<< path;
		// Each span lasts a quarter second, so a WAV has 12000 frames and a FLAC, resampled to
		// 44.1 kHz, has 11025.
		EXPECT_NEAR ((double) info.frames, (is_flac ? 44100 : rate) / 4.0, 2) << path;
	}
}

TEST_F (ExportSession, FailuresAreReportedAndLeaveNoFile)
{
	make_session (rate / 4);
	ExportHandlerPtr h = get_export_handler (*session);

	int told = 0;
	Kiln::ScopedConnection c;
	Session::Exported.connect_same_thread (c, [&] (std::string, std::string) { ++told; });

	// a folder that does not exist
	add_master_export (tmp + "/missing", "x", format ("SF_16"));
	ExportStatusPtr st = run_export ();
	EXPECT_TRUE (st->has_errors ());
	EXPECT_NE (st->errors ().find ("cannot create file"), std::string::npos) << st->errors ();
	h->reset ();

	// no channels
	ExportTimespanPtr ts = h->add_timespan ();
	// Set up by hand, since add_master_export would register the master's ports and this config
	// has to stay without channels.
	ts->set_range (0, rate / 4);
	ts->set_name ("empty");
	ExportFilenamePtr fn = h->add_filename ();
	fn->set_folder (tmp);
	fn->set_timespan (ts);
	// Queuing a config without channels succeeds; the error comes when the export runs.
	ASSERT_TRUE (h->add_export_config (ts, h->add_channel_config (), format ("SF_16"), fn, BroadcastInfoPtr ()));
	st = run_export ();
	EXPECT_TRUE (st->has_errors ());
	h->reset ();

	// nothing configured
	EXPECT_EQ (h->do_export (), -1);
	// The refused do_export started nothing, so there is no wait before this check.
	EXPECT_FALSE (st->running ());

	struct stat sb;
	EXPECT_NE (stat ((tmp + "/empty.wav").c_str (), &sb), 0);
	// The export is not expected to create the target folder for the user either.
	EXPECT_NE (stat ((tmp + "/missing").c_str (), &sb), 0);
	EXPECT_EQ (told, 0) << "a failed export announces no file";
}

TEST_F (ExportSession, AnAbortedExportLeavesTheOldFile)
{
	// Twenty seconds of audio, so that the abort sent right after the start finds the render
	// unfinished. A short span could be complete by then and would rightly replace the old file.
	make_session (rate * 20);
	FILE* f = fopen ((tmp + "/long.wav").c_str (), "w");
	fputs ("old", f);
	fclose (f);
	add_master_export (tmp, "long", format ("SF_Float", 0, true));
	ExportHandlerPtr h = get_export_handler (*session);
	ASSERT_EQ (h->do_export (), 0);
	ExportStatusPtr st = get_export_status (*session);
	st->abort ();
	h->wait ();
	EXPECT_FALSE (st->running ());
	EXPECT_TRUE (st->aborted ());

	struct stat sb;
	ASSERT_EQ (stat ((tmp + "/long.wav").c_str (), &sb), 0);
	// The text "old" was written without a line end, so three bytes mean that the file was neither
	// truncated nor replaced.
	EXPECT_EQ (sb.st_size, 3);
	EXPECT_EQ (hidden_files (), 0) << "temporary file left behind";
}

TEST_F (ExportSession, TheHandlerGoesWithItsSession)
{
	make_session (rate * 20);
	// Held weakly, so that the test does not keep the two objects alive and expired() below shows
	// whether the session took them along.
	boost::weak_ptr<ExportHandler> handler = get_export_handler (*session);
	boost::weak_ptr<ExportStatus> status = get_export_status (*session);
	add_master_export (tmp, "gone", format ("SF_16"));
	// The shared pointer is a temporary that ends with this statement. A named one would keep the
	// handler alive past the session and defeat the check.
	ASSERT_EQ (get_export_handler (*session)->do_export (), 0);

	// deleting the session mid-export aborts and joins the export first
	engine->set_session (0);
	delete session;
	session = nullptr;
	EXPECT_TRUE (handler.expired ());
	EXPECT_TRUE (status.expired ());
	struct stat sb;
	EXPECT_NE (stat ((tmp + "/gone.wav").c_str (), &sb), 0);
}

/* The freewheeling engine hands its blocks to the writer through the
 * ring, waiting for room when it is full; without an engine the writer
 * renders them itself. Both give the same file, sample for sample. */
TEST_F (ExportSession, AnExportThroughTheEngineIsTheOneRenderedWithoutIt)
{
	// 144123 frames is an odd number and so no whole number of even-sized blocks, which makes the
	// last block a partial one.
	make_session (3 * rate + 123);
	const samplecnt_t length =
		session->ranges ().current_end_sample () - session->ranges ().current_start_sample ();
	add_master_export (tmp, "live", format ("SF_Float"));
	ExportStatusPtr st = run_export ();
	ASSERT_FALSE (st->has_errors ()) << st->errors ();
	get_export_handler (*session)->reset ();

	engine->stop ();
	add_master_export (tmp, "here", format ("SF_Float"));
	st = run_export ();
	ASSERT_FALSE (st->has_errors ()) << st->errors ();

	SF_INFO a, b;
	auto live = read (tmp + "/live.wav", a);
	auto here = read (tmp + "/here.wav", b);
	EXPECT_EQ (a.frames, length);
	// Two silent files would also compare equal, so the signal's presence is checked first.
	EXPECT_GT (rms (live, 2, 0), 0.01);
	// SF_Float stores the samples without rounding or dither, so exact equality is a fair demand
	// here.
	EXPECT_TRUE (live == here);
}

/* A realtime span runs at the engine's pace, its tracks playing what the
 * butler read ahead; the file is the freewheeling one wherever the
 * playhead stood. The render once started with the readers where the
 * playhead was, in the small rings of a stopped transport, and wrote
 * silence for whatever the butler had not read in time. */
TEST_F (ExportSession, ARealtimeSpanWritesTheFreewheelingFileWhereverThePlayheadStood)
{
	make_session (rate / 2);
	add_master_export (tmp, "free", format ("SF_Float"));
	ExportStatusPtr st = run_export ();
	ASSERT_FALSE (st->has_errors ()) << st->errors ();
	SF_INFO info;
	auto const free = read (tmp + "/free.wav", info);
	ASSERT_GT (rms (free, 2, 0), 0.01);

	// The span runs from 0 to 24000, so the three playheads stand on its start, at 96000 past its
	// end and at 12000 inside it.
	struct Case {
		const char* where;
		samplepos_t playhead;
	} const cases[] = {
		{ "at the span's start", 0 },
		{ "past the span", 2 * rate },
		{ "inside the span", rate / 4 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.where);
		get_export_handler (*session)->reset ();
		// This only asks for the move, which takes effect later, so the loop below polls for it.
		// It gives up after 5000 waits of a millisecond, about five seconds, and then the
		// assertion reports the position that was reached.
		session->transport ().request_locate (c.playhead);
		for (int i = 0; i < 5000 && session->transport ().transport_sample () != c.playhead; ++i) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		ASSERT_EQ (c.playhead, session->transport ().transport_sample ());
		// Realtime is a property of the span and not of the format, and it has to be set before
		// run_export starts the render.
		add_master_export (tmp, "rt", format ("SF_Float"))->set_realtime (true);
		st = run_export ();
		ASSERT_FALSE (st->has_errors ()) << st->errors ();
		// Each round writes rt.wav again, so the comparison is with the file of this case.
		auto const rt = read (tmp + "/rt.wav", info);
		EXPECT_TRUE (rt == free) << "the realtime file is not the freewheeling one";
		EXPECT_EQ (c.playhead, session->transport ().transport_sample ()) << "the playhead is back";
	}
}

/* With no engine running the session the export renders in its own
 * thread, where a transport request applies at once: it once held the
 * render on one block, which then went to the file without end. */
TEST_F (ExportSession, ATransportStopDuringAnExportRepeatsNoAudio)
{
	make_session (rate / 2);
	// Stopped before both exports, so the undisturbed one and the one with the stop request are
	// rendered the same way and can be compared sample for sample.
	engine->stop ();
	const samplecnt_t length =
		session->ranges ().current_end_sample () - session->ranges ().current_start_sample ();
	add_master_export (tmp, "still", format ("SF_Float"));
	ExportStatusPtr st = run_export ();
	ASSERT_FALSE (st->has_errors ()) << st->errors ();
	get_export_handler (*session)->reset ();

	// A limit that ends the test should the render repeat a block for ever. The length of 24000
	// gives 24000 / 1024 + 1 = 24, times 4 = 96 blocks, which is still enough if a block has only
	// 256 frames, since that takes 94.
	const uint32_t most_blocks = 4 * (uint32_t) (length / 1024 + 1);
	add_master_export (
		tmp, "stopped", format ("SF_Float"),
		[&] (uint32_t block) {
			if (block == 3) {
				session->transport ().request_transport_speed (0.0);
			}
			if (block > most_blocks) {
				get_export_status (*session)->abort (); // it would never end
			}
		},
		3);
	st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
	// The one abort in this test is the limit in the hook, so an aborted status means that the
	// render went round without getting to the end.
	EXPECT_FALSE (st->aborted ());

	SF_INFO a, b;
	auto still = read (tmp + "/still.wav", a);
	auto stopped = read (tmp + "/stopped.wav", b);
	EXPECT_EQ (b.frames, length);
	EXPECT_TRUE (still == stopped) << "the export is not the undisturbed one";
}

/* An export whose render cannot go to the end of its timespan fails,
 * and waits on the render no longer than the engine runs it. */
TEST_F (ExportSession, AnExportCutShortEndsWithAnError)
{
	enum Cut { StopEngine, EngineDies, CancelRender };
	struct Case {
		const char* why;
		Cut cut;
		const char* error;
	};
	const Case cases[] = {
		{ "engine stopped", StopEngine, "the engine stopped during the export" },
		{ "engine died", EngineDies, "the engine stopped during the export" },
		{ "render cancelled", CancelRender, "the export ended early: " },
	};
	// A minute of tone leaves nearly the whole span still to render when the cut comes at block 3,
	// so the export cannot end normally first.
	make_session (rate * 60);
	for (auto const& c : cases) {
		// The render sets reached when it stands at block 3, and the test sets release once the
		// cut is made or under way. The hook captures both by reference, so they have to live
		// until wait has returned.
		std::atomic<bool> reached { false };
		std::atomic<bool> release { false };
		ExportStatusPtr st = get_export_status (*session);
		add_master_export (
			tmp, "cut", format ("SF_16"),
			[&] (uint32_t block) {
				if (block == 3) {
					reached = true;
					// The look at aborted lets the hook go when the export is given up while it is
					// held; waiting for release alone could leave the thread spinning.
					while (!release && !st->aborted ()) {
						std::this_thread::yield ();
					}
				}
				/* from here on slower than the engine can be stopped */
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
			},
			3);
		ExportHandlerPtr h = get_export_handler (*session);
		ASSERT_EQ (h->do_export (), 0);
		while (!reached) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		std::thread stopper;
		switch (c.cut) {
		case StopEngine:
			// Runs in a thread of its own so that the test can go on and set release. Called
			// directly, a stop that waits for the block the hook is holding would never return, as
			// nobody would be left to release it.
			stopper = std::thread ([this] { engine->stop (); });
			break;
		case EngineDies:
			engine->died ();
			break;
		case CancelRender:
			session->renderer ().cancel_render ();
			break;
		}
		release = true;
		h->wait ();
		// Only the StopEngine case started the thread. It is joined before the engine is stopped
		// and started again below, so the two stops do not overlap.
		if (stopper.joinable ()) {
			stopper.join ();
		}
		EXPECT_FALSE (st->running ()) << c.why;
		EXPECT_NE (st->errors ().find (c.error), std::string::npos) << c.why << ": " << st->errors ();
		struct stat sb;
		EXPECT_NE (stat ((tmp + "/cut.wav").c_str (), &sb), 0) << c.why;
		EXPECT_EQ (hidden_files (), 0) << c.why << ": temporary file left behind";
		h->reset ();
		// Called whichever way the export was cut, so that each case begins with an engine freshly
		// started from the same state.
		engine->stop ();
		ASSERT_EQ (engine->start (), 0);
	}
}

/* The configs go with the export that starts; what is added while it
 * runs waits for the next one instead of being dropped at its end. */
TEST_F (ExportSession, ConfigsAddedDuringAnExportAreForTheNextOne)
{
	make_session (rate / 2);
	std::atomic<bool> reached { false };
	std::atomic<bool> release { false };
	ExportStatusPtr st = get_export_status (*session);
	add_master_export (
		tmp, "first", format ("SF_16"),
		[&] (uint32_t) {
			// The block number is not looked at: the first call comes at block 3, and after
			// release the loop is passed without waiting.
			reached = true;
			while (!release && !st->aborted ()) {
				std::this_thread::yield ();
			}
		},
		3);
	ExportHandlerPtr h = get_export_handler (*session);
	ASSERT_EQ (h->do_export (), 0);
	while (!reached) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	// The first export is held inside the hook at this point, so this config certainly arrives
	// while it runs.
	add_master_export (tmp, "next", format ("SF_16"));
	h->reset (); // refused while the export runs
	release = true;
	h->wait ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();

	// Nothing is queued here. The file this run writes comes from the config added during the
	// first export, which also shows that the refused reset did not drop it.
	run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
	struct stat sb;
	EXPECT_EQ (stat ((tmp + "/first.wav").c_str (), &sb), 0);
	EXPECT_EQ (stat ((tmp + "/next.wav").c_str (), &sb), 0);
}

TEST_F (ExportSession, AnExportNeverReplacesWhatTheSessionPlaysFrom)
{
	make_session (rate / 4);
	// The session has imported one mono file, so the first source is the tone's.
	auto src = boost::dynamic_pointer_cast<AudioFileSource> (session->media ().sources ().begin ()->second);
	ASSERT_TRUE (src);
	const std::string audio = session->audio_path ();
	const std::string name = Glib::path_get_basename (src->path ());
	// The contents are kept because a source that was overwritten would still exist under the same
	// name.
	const std::string before = SorrelTest::read_file (src->path ());
	ASSERT_EQ (mkdir ((audio + "/sub").c_str (), 0755), 0);
	ASSERT_EQ (symlink (audio.c_str (), (tmp + "/alias").c_str ()), 0);
	ASSERT_EQ (mkdir ((tmp + "/elsewhere").c_str (), 0755), 0);

	struct Case {
		const char* why;
		std::string folder, name;
		const char* says;
	};
	// The exporter adds the extension itself, so the four characters of ".wav" are cut from the
	// source's name to make the export aim at exactly that file. The last two folders are the
	// audio folder spelled differently: comparing the paths as text would not recognise them.
	const Case cases[] = {
		{ "a source", audio, name.substr (0, name.size () - 4), "one of the session's sources" },
		{ "a new file among the sources", audio, "mix", "media folder" },
		{ "below the audio folder", audio + "/sub", "mix", "media folder" },
		{ "the audio folder through a link", tmp + "/alias", "mix", "media folder" },
		{ "the audio folder by a longer way", audio + "/../audiofiles", "mix", "media folder" },
	};
	for (auto const& c : cases) {
		add_master_export (c.folder, c.name, format ("SF_16"));
		ExportStatusPtr st = run_export ();
		EXPECT_TRUE (st->has_errors ()) << c.why;
		EXPECT_NE (st->errors ().find (c.says), std::string::npos) << c.why << ": " << st->errors ();
		get_export_handler (*session)->reset ();
		struct stat sb;
		// In the first case the file aimed at is the source and not mix.wav; that one is covered
		// by comparing the contents after the loop.
		EXPECT_NE (stat ((c.folder + "/mix.wav").c_str (), &sb), 0) << c.why;
	}
	// Compared inside EXPECT_TRUE so that a mismatch does not print two audio files into the
	// test's output.
	EXPECT_TRUE (SorrelTest::read_file (src->path ()) == before);

	/* beside the session's folders is fine */
	add_master_export (tmp + "/elsewhere", name.substr (0, name.size () - 4), format ("SF_16"));
	// The name is that of the source but the folder is another, which shows that the place is what
	// gets refused and not the name.
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
}

TEST_F (ExportSession, TheFileStartsWhereTheTimelineDoesWhateverTheLatency)
{
	/* clicks after the region's fade-in: each at its own place and level
	 * in the master's mix (late by its limiter's look-ahead) and in the
	 * track's own outputs (not late), rendered together */
	std::vector<float> clicks (rate, 0.f);
	// Ascending frame numbers, because the scan below collects what it finds in file order and
	// compares the lists directly.
	const std::vector<size_t> at { 100, 300, 1000, 20000 };
	for (size_t i : at) {
		clicks[i] = 0.5f;
	}
	make_session (clicks);
	ExportTimespanPtr ts = add_master_export (tmp, "mix", format ("SF_Float"));
	// The same span with the track's own outputs in place of the master's; the file becomes
	// stem_mix.wav. The {} is an empty hook.
	add_master_export (tmp, "stem", format ("SF_Float"), {}, 0, ts, track->output ());
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
	// Without any latency the clicks would land in place with no compensation at all, and the test
	// would prove nothing.
	ASSERT_GT (session->latency ().worst_output_latency (), 0) << "the master strip reports no look-ahead";

	for (std::string const& f : { std::string ("mix.wav"), std::string ("stem_mix.wav") }) {
		SF_INFO info;
		auto v = read (tmp + "/" + f, info);
		ASSERT_EQ (info.frames, rate) << f;
		std::vector<size_t> found;
		std::vector<float> level;
		for (size_t i = 0; i < (size_t) info.frames; ++i) {
			// Looks at the left channel only. The threshold of -40 dBFS is far below a click of
			// 0.5 even after the panner, and a click smeared over neighbouring frames would add
			// entries and so fail the comparison.
			if (std::fabs (v[i * info.channels]) > 0.01f) {
				found.push_back (i);
				level.push_back (std::fabs (v[i * info.channels]));
			}
		}
		EXPECT_EQ (found, at) << f;
		// The last click, at frame 20000, is the reference because the strips have long settled by
		// then. If no click was found the loop does not run, so back() is not called on an empty
		// vector.
		for (size_t k = 0; k < level.size (); ++k) {
			/* no ramp while the strips come up after their reset */
			EXPECT_NEAR (level[k], level.back (), level.back () * 0.01) << f << " click at " << found[k];
		}
	}
}

/* A stem without processing is the track's playlist as it plays, before
 * its strip: the region's samples, whatever the fader and the plug-ins do
 * to the processed stem beside it, and lined up with it although the
 * plug-in makes the processed one late. */
TEST_F (ExportSession, AStemWithoutProcessingIsThePlaylistBeforeTheStrip)
{
	const samplecnt_t n = rate / 2;
	std::vector<float> tone (n);
	for (samplecnt_t i = 0; i < n; ++i) {
		// 997 shares no factor with 48000, so the samples repeat only after 48000 of them. These
		// 24000 therefore cannot equal a shifted copy of themselves, and a wrong offset shows.
		tone[i] = 0.4f * (float) std::sin (2 * M_PI * 997.0 * i / rate);
	}
	make_session (tone);
	// The raw stem is the playlist as it plays, fades included. They are switched off so that its
	// first and last samples equal the tone as well.
	track->playlist ()->foreach_region ([] (boost::shared_ptr<Region> r) {
		auto ar = boost::dynamic_pointer_cast<AudioRegion> (r);
		ar->set_fade_in_active (false);
		ar->set_fade_out_active (false);
	});
	track->gain_control ()->set_value (0.5);
	ASSERT_EQ (track->add_processor (boost::shared_ptr<Processor> (new Half (*session)), 0), 0);
	// Also added at position 0, so it sits ahead of the gain stage. It is here for its latency:
	// the processed stem has to be compensated for it while the raw one is taken before it.
	ASSERT_EQ (track->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
						 *session, "delay",
						 [] () {
							 return boost::shared_ptr<Plugin> (new LadspaPlugin (
								 DELAY_PROBE_PLUGIN, "delay_64", rate));
						 },
						 track->n_buffers ())),
					 0),
		   0);

	/* a stereo track beside it, its channels told apart */
	std::string wav = tmp + "/wide.wav";
	{
		SF_INFO info {};
		info.samplerate = rate;
		info.channels = 2;
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		SNDFILE* sf = sf_open (wav.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		std::vector<float> il;
		for (float x : tone) {
			il.push_back (x);
			// The right side is the left inverted at half level, so swapped or doubled channels
			// would show. Scaling a float by -0.5 is exact, which is why the right side can be
			// compared by equality too.
			il.push_back (-0.5f * x);
		}
		sf_writef_float (sf, il.data (), n);
		sf_close (sf);
	}
	auto files = session->media ().import_audio_file (wav);
	ASSERT_EQ (files.size (), 2u);
	boost::shared_ptr<AudioTrack> wide = session->routes ().new_audio_track (2, 2, 0, 1, "Wide").front ();
	auto wr = boost::dynamic_pointer_cast<AudioRegion> (
		AudioRegion::create (*session, Region::SourceList (files.begin (), files.end ()), "wide"));
	wr->set_fade_in_active (false);
	wr->set_fade_out_active (false);
	wide->playlist ()->add_region (wr, 0);
	// The raw stem is taken before the fader, so this value must not show in wide.wav.
	wide->gain_control ()->set_value (0.25);

	ExportHandlerPtr h = get_export_handler (*session);
	ExportTimespanPtr ts = h->add_timespan ();
	ts->set_range (0, n);
	ts->set_name ("song");
	auto add = [&] (std::string const& name, ExportChannelConfiguration::ChannelList const& chans) {
		ExportChannelConfigPtr cc = h->add_channel_config ();
		for (auto const& c : chans) {
			cc->register_channel (c);
		}
		ExportFilenamePtr fn = h->add_filename ();
		fn->set_folder (tmp);
		fn->set_timespan (ts);
		// With the span's name left out the label alone names the file, giving raw.wav, wide.wav
		// and processed.wav, although the three configs share one span.
		fn->with_timespan_name = false;
		fn->set_label (name);
		EXPECT_TRUE (h->add_export_config (ts, cc, format ("SF_Float"), fn, BroadcastInfoPtr ()));
	};
	ExportChannelConfiguration::ChannelList raw, raw_wide, processed;
	RouteExportChannel::create_from_route (raw, track);
	RouteExportChannel::create_from_route (raw_wide, wide);
	ASSERT_EQ (raw.size (), 1u) << "one per channel the track plays";
	ASSERT_EQ (raw_wide.size (), 2u);
	for (uint32_t c = 0; c < 2; ++c) {
		boost::shared_ptr<PortExportChannel> p (new PortExportChannel);
		// The track's output ports lie behind its strip, so this stem has passed the plug-in, the
		// gain stage, the fader and the panner.
		p->add_port (track->output ()->audio (c));
		processed.push_back (p);
	}
	add ("raw", raw);
	add ("wide", raw_wide);
	add ("processed", processed);
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
	ASSERT_GT (track->output ()->audio (0)->private_latency_range (false).max, 0u)
		<< "the plug-in makes the processed stem late";

	SF_INFO ri, wi, pi;
	auto r = read (tmp + "/raw.wav", ri);
	auto w = read (tmp + "/wide.wav", wi);
	auto p = read (tmp + "/processed.wav", pi);
	ASSERT_EQ (ri.channels, 1);
	ASSERT_EQ (wi.channels, 2);
	ASSERT_EQ (pi.channels, 2);
	ASSERT_EQ (ri.frames, n);
	ASSERT_EQ (wi.frames, n);
	ASSERT_EQ (pi.frames, n);
	for (samplecnt_t i = 0; i < n; ++i) {
		// A fatal assertion, so that a wrong stem stops at its first bad sample instead of
		// reporting thousands.
		ASSERT_EQ (r[i], tone[i]) << "at " << i;
		ASSERT_EQ (w[2 * i], tone[i]) << "at " << i;
		ASSERT_EQ (w[2 * i + 1], -0.5f * tone[i]) << "at " << i;
	}
	/* the processed stem carries the fader, the gain stage and the
	 * centred panner (-3 dB), in time with the raw one */
	const double k = 0.5 * 0.5 * std::sqrt (0.5);
	for (int c = 0; c < 2; ++c) {
		double err = 0, ref = 0;
		// Starts halfway, when the gains have settled.
		for (samplecnt_t i = n / 2; i < n; ++i) {
			err += std::pow (p[2 * i + c] - k * r[i], 2);
			ref += std::pow (k * r[i], 2);
		}
		// Compares the energy of the difference with that of the expected signal; -30 dB is about
		// 3 percent in amplitude. A shift of a single sample turns a 997 Hz tone by 0.13 radian
		// and leaves an error near -18 dB, so being one frame off already fails.
		EXPECT_LT (10 * std::log10 (err / ref), -30.0) << "channel " << c;
	}
}

/* A bus's stem without processing is what is summed into it, before its
 * strip: heard with the bus's fader down, and in time with the track
 * that feeds it although a plug-in before the send makes that late. */
TEST_F (ExportSession, ABusStemWithoutProcessingIsItsSummedInput)
{
	const samplecnt_t n = rate / 2;
	std::vector<float> tone (n);
	for (samplecnt_t i = 0; i < n; ++i) {
		tone[i] = 0.4f * (float) std::sin (2 * M_PI * 997.0 * i / rate);
	}
	make_session (tone);
	ASSERT_EQ (track->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
						 *session, "delay",
						 [] () {
							 return boost::shared_ptr<Plugin> (new LadspaPlugin (
								 DELAY_PROBE_PLUGIN, "delay_64", rate));
						 },
						 track->n_buffers ())),
					 0),
		   0);
	boost::shared_ptr<Route> bus = session->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	// Position 1 puts the send behind the plug-in at 0, so the bus receives the signal late and
	// the export has to line it up with the track's raw stem.
	ASSERT_EQ (track->add_processor (InternalSend::create_aux (*session, track, bus), 1), 0);
	// Silences the bus behind its strip. The processed stem has to be silent and the raw one must
	// still carry the sum.
	bus->gain_control ()->set_value (0.0);

	ExportHandlerPtr h = get_export_handler (*session);
	ExportTimespanPtr ts = h->add_timespan ();
	ts->set_range (0, n);
	ts->set_name ("song");
	auto add = [&] (std::string const& name, ExportChannelConfiguration::ChannelList const& chans) {
		ExportChannelConfigPtr cc = h->add_channel_config ();
		for (auto const& c : chans) {
			cc->register_channel (c);
		}
		ExportFilenamePtr fn = h->add_filename ();
		fn->set_folder (tmp);
		fn->set_timespan (ts);
		fn->with_timespan_name = false;
		fn->set_label (name);
		EXPECT_TRUE (h->add_export_config (ts, cc, format ("SF_Float"), fn, BroadcastInfoPtr ()));
	};
	ExportChannelConfiguration::ChannelList raw, head, processed;
	RouteExportChannel::create_from_route (raw, track);
	RouteExportChannel::create_from_route (head, bus);
	ASSERT_EQ (head.size (), 2u) << "one per input channel of the bus";
	for (uint32_t c = 0; c < 2; ++c) {
		boost::shared_ptr<PortExportChannel> p (new PortExportChannel);
		p->add_port (bus->output ()->audio (c));
		processed.push_back (p);
	}
	add ("raw", raw);
	add ("head", head);
	add ("processed", processed);
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();

	SF_INFO ri, hi, pi;
	auto r = read (tmp + "/raw.wav", ri);
	auto hd = read (tmp + "/head.wav", hi);
	auto p = read (tmp + "/processed.wav", pi);
	ASSERT_EQ (hi.channels, 2);
	ASSERT_EQ (hi.frames, n);
	ASSERT_EQ (ri.frames, n);
	double peak = 0;
	for (float x : p) {
		peak = std::max (peak, (double) std::fabs (x));
	}
	EXPECT_LT (peak, 1e-6) << "the bus's fader is down";
	/* each side a scaled copy of the track's own signal, sample for sample */
	for (int c = 0; c < 2; ++c) {
		double rh = 0, rr = 0;
		for (samplecnt_t i = n / 4; i < n; ++i) {
			rh += r[i] * hd[2 * i + c];
			rr += r[i] * r[i];
		}
		// The least-squares gain, the factor that brings k * r closest to the bus signal: for a
		// bus at exactly 0.7 of the track it gives 0.7. The test thus need not know the gains on
		// the way to the bus, only that the shape and timing agree.
		const double k = rh / rr;
		EXPECT_GT (k, 0.1) << "channel " << c << " is heard";
		double err = 0, ref = 0;
		for (samplecnt_t i = n / 4; i < n; ++i) {
			err += std::pow (hd[2 * i + c] - k * r[i], 2);
			ref += std::pow (k * r[i], 2);
		}
		// -60 dB is a thousandth in amplitude, far stricter than a shift of one sample could meet.
		// If the copy is exact the error is 0 and the logarithm minus infinity, which passes.
		EXPECT_LT (10 * std::log10 (err / ref), -60.0) << "channel " << c << " in time with the track";
	}
}

/* An audio track has a signal of its own before its strip, and a bus its
 * summed input. */
TEST_F (ExportSession, TracksAndBussesGiveChannelsOfTheirOwn)
{
	make_session (rate / 10);
	// The routes are created while the table is filled. A count of 0 stands for routes without a
	// signal to offer, a null one included: they give an empty list and not an error.
	const struct {
		boost::shared_ptr<Route> route;
		size_t channels;
		const char* why;
	} cases[] = {
		{ track, 1, "a mono track" },
		{ session->routes ().new_audio_track (2, 2, 0, 1, "Wide").front (), 2, "a stereo track" },
		{ session->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front (), 2, "a bus: its summed input" },
		{ session->routes ().new_midi_track (1, "Keys").front (), 0, "no audio in a MIDI track's playlist" },
		{ session->routes ().master_out (), 2, "the master bus is a bus too" },
		{ boost::shared_ptr<Route> (), 0, "no route" },
	};
	for (auto const& c : cases) {
		ExportChannelConfiguration::ChannelList l;
		RouteExportChannel::create_from_route (l, c.route);
		EXPECT_EQ (l.size (), c.channels) << c.why;
	}
}

namespace {

// A file that cannot be opened gives an empty string, so the searches and comparisons on it fail
// instead of stopping the test.
std::string
slurp (std::string const& path)
{
	std::ifstream f (path);
	return std::string ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
}

/* the frames of a file above -120 dBFS (the export's silence), first and one past the last */
std::pair<size_t, size_t>
loud_span (std::vector<float> const& v, int channels)
{
	// Dividing the interleaved index by the channel count gives the frame, and one loud channel is
	// enough to count it: in stereo, index 24001 belongs to frame 12000. Silence throughout leaves
	// SIZE_MAX and 0, a first beyond its end, which the caller's ASSERT_LT catches.
	size_t first = SIZE_MAX, end = 0;
	for (size_t i = 0; i < v.size (); ++i) {
		if (std::fabs (v[i]) > 1e-6f) {
			first = std::min (first, i / channels);
			end = i / channels + 1;
		}
	}
	return { first, end };
}

} // namespace

/* Format profiles saved by the profile store, loaded back and exported:
 * each file has the type, depth and rate of its profile, its silence
 * trimmed to the audio and padded by exactly the asked durations, and a
 * profile that asks for CUE or TOC files gets them, one track per CD
 * marker of the span at its time in the file; one that asks for MP4
 * chapters gets a chapter file of every mark. */
TEST_F (ExportSession, ProfilesTrimPadAndWriteCDMarkerFiles)
{
	// a quarter second of silence each side of half a second of tone
	std::vector<float> tone (rate, 0.f);
	for (int i = rate / 4; i < rate * 3 / 4; ++i) {
		tone[i] = 0.1f * (float) std::sin (2 * M_PI * 1000.0 * i / rate);
	}
	make_session (tone);
	// Equal start and end make the location a point. The quotes in the name are there for the text
	// files: the CUE title is expected with single quotes, the chapter file with the name
	// unchanged.
	session->locations ()->add (new Location (*session, rate / 2, rate / 2, "Verse \"one\"",
						  Location::Flags (Location::IsMark | Location::IsCDMarker)));
	session->locations ()->add (new Location (*session, rate * 7 / 10, rate * 7 / 10, "Chorus",
						  Location::Flags (Location::IsMark | Location::IsCDMarker)));
	// Not flagged for CD, so it must start no track in the CUE file, yet it has to appear among
	// the chapters. It is added last although it lies between the other two.
	session->locations ()->add (
		new Location (*session, rate * 6 / 10, rate * 6 / 10, "not for CD", Location::IsMark));

	// The paddings are given in different units, so the conversion to samples is tested along with
	// them: 1000 samples stay 1000, and half a second becomes 24000.
	AnyTime samples1000;
	samples1000.type = AnyTime::Samples;
	samples1000.samples = 1000;
	AnyTime half_second;
	half_second.type = AnyTime::Seconds;
	half_second.seconds = 0.5;
	AnyTime one_second_tc;
	one_second_tc.timecode.seconds = 1;

	struct Case {
		char const* name;
		ExportFormatBase::FormatId type;
		ExportFormatBase::SampleFormat depth;
		int sf_format; // libsndfile's major type and subtype read back
		bool trim_start, trim_end;
		AnyTime pad_start, pad_end;
		bool cue, toc, mp4;
	};
	const Case cases[] = {
		{ "wav-trimmed", ExportFormatBase::F_WAV, ExportFormatBase::SF_Float, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
		  true, true, AnyTime (), AnyTime (), false, false, false },
		{ "aiff-padded", ExportFormatBase::F_AIFF, ExportFormatBase::SF_24, SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
		  false, false, samples1000, half_second, false, false, true },
		{ "flac-cd", ExportFormatBase::F_FLAC, ExportFormatBase::SF_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
		  false, false, one_second_tc, AnyTime (), true, true, false },
		{ "wav-trimmed-cue", ExportFormatBase::F_WAV, ExportFormatBase::SF_Float,
		  SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, false, AnyTime (), AnyTime (), true, false, true },
	};

	const std::string profiles = tmp + "/profiles";
	ASSERT_EQ (mkdir (profiles.c_str (), 0755), 0);
	{
		// This store lives only inside the block. The profiles are loaded below by a second one,
		// so they have to come from the folder and not from memory.
		ExportProfileStore store (profiles);
		int n = 0;
		for (auto const& c : cases) {
			ExportFormatSpecification spec;
			spec.set_name (c.name);
			spec.set_id ("profile-" + std::to_string (++n));
			spec.set_format_id (c.type);
			spec.set_sample_format (c.depth);
			// Dither goes with the 16-bit profile alone, which is why its samples get a wider
			// tolerance below.
			spec.set_dither_type (c.depth == ExportFormatBase::SF_16 ? ExportFormatBase::D_Tri
										 : ExportFormatBase::D_None);
			spec.set_trim_beginning (c.trim_start);
			spec.set_trim_end (c.trim_end);
			spec.set_silence_beginning (c.pad_start);
			spec.set_silence_end (c.pad_end);
			spec.set_with_cue (c.cue);
			spec.set_with_toc (c.toc);
			spec.set_with_mp4chaps (c.mp4);
			ASSERT_TRUE (store.save_format (spec)) << store.errors ();
		}
	}

	// Untrimmed, unpadded and in float, this file shows what the render delivered; the profiles'
	// files are measured against it.
	add_master_export (tmp, "reference", format ("SF_Float"));
	ExportProfileStore store (profiles);
	std::vector<ExportFormatSpecPtr> loaded = store.load_formats ();
	ASSERT_EQ (loaded.size (), sizeof (cases) / sizeof (cases[0])) << store.errors ();
	for (auto const& spec : loaded) {
		XMLNode& state = spec->get_state ();
		ExportFormatSpecPtr f = get_export_handler (*session)->add_format (state);
		// The caller owns the node get_state returns, so it is deleted here once add_format has
		// built its own spec from it.
		delete &state;
		ASSERT_TRUE (f) << spec->name ();
		add_master_export (tmp, spec->name (), f);
	}
	ExportStatusPtr st = run_export ();
	ASSERT_FALSE (st->has_errors ()) << st->errors ();

	SF_INFO info;
	const std::vector<float> ref = read (tmp + "/reference.wav", info);
	ASSERT_EQ (info.frames, rate);
	const auto loud = loud_span (ref, 2);
	ASSERT_LT (loud.first, loud.second);
	// the strips' output starts where the tone does and ends where it ends, give or take their tails
	EXPECT_NEAR ((double) loud.first, rate / 4, 4.0);
	EXPECT_NEAR ((double) loud.second, rate * 3 / 4, rate / 100);

	for (auto const& c : cases) {
		SCOPED_TRACE (c.name);
		const std::string ext = c.type == ExportFormatBase::F_AIFF   ? ".aiff"
					: c.type == ExportFormatBase::F_FLAC ? ".flac"
									     : ".wav";
		const std::vector<float> got = read (tmp + "/" + c.name + ext, info);
		ASSERT_FALSE (got.empty ());
		EXPECT_EQ (info.format, c.sf_format);
		EXPECT_EQ (info.samplerate, rate);
		EXPECT_EQ (info.channels, 2);

		// The part of the reference that should be left runs from head up to but not including
		// tail.
		const size_t head = c.trim_start ? loud.first : 0;
		const size_t tail = c.trim_end ? loud.second : (size_t) rate;
		const size_t pad_start =
			c.pad_start.not_zero () ? (size_t) convert_to_samples (*session, c.pad_start) : 0;
		const size_t pad_end = c.pad_end.not_zero () ? (size_t) convert_to_samples (*session, c.pad_end) : 0;
		// For "aiff-padded" nothing is trimmed, so the length is 1000 + 48000 + 24000 = 73000
		// frames. For "wav-trimmed" it is just the loud part, about 24000.
		ASSERT_EQ ((size_t) info.frames, pad_start + (tail - head) + pad_end);
		for (size_t f = 0; f < pad_start; ++f) {
			ASSERT_EQ (got[f * 2], 0.f) << "the padding is digital silence, frame " << f;
		}
		for (size_t f = info.frames - pad_end; f < (size_t) info.frames; ++f) {
			ASSERT_EQ (got[f * 2 + 1], 0.f) << "the end's padding is digital silence, frame " << f;
		}
		// the audio is the reference's, within the depth's step
		const float step = c.depth == ExportFormatBase::SF_16 ? 4.f / 32768 : 1e-6f;
		float worst = 0.f;
		for (size_t f = 0; f < tail - head; ++f) {
			for (int ch = 0; ch < 2; ++ch) {
				// Frame f of the audio lies behind the padding in the file and behind the trimmed
				// silence in the reference, hence the two offsets.
				worst = std::max (worst,
						  std::fabs (got[(pad_start + f) * 2 + ch] - ref[(head + f) * 2 + ch]));
			}
		}
		EXPECT_LE (worst, step);

		/* the tracks: the file's start, then each CD marker where it comes out in the file */
		const std::string base = tmp + "/" + c.name;
		// Turns a session position into one in the file: padding moves it later, trimming earlier.
		// With about 12000 frames trimmed and no padding, the mark at 24000 comes out at about
		// 12000, a quarter second into the file.
		auto cd_time = [&] (samplepos_t at) { return cd_frame_time (at + pad_start - head, rate); };
		if (c.cue) {
			const std::string cue = slurp (base + ".cue");
			EXPECT_NE (cue.find ("FILE \"" + std::string (c.name) + ext + "\""), std::string::npos) << cue;
			EXPECT_NE (cue.find ("TRACK 01 AUDIO\n    TITLE \"" + std::string (c.name) +
					     "\"\n    INDEX 01 00:00:00"),
				   std::string::npos)
				<< cue;
			// A CUE title is enclosed in double quotes, so those in the marker's name are expected
			// as single ones.
			EXPECT_NE (cue.find ("TRACK 02 AUDIO\n    TITLE \"Verse 'one'\"\n    INDEX 01 " +
					     cd_time (rate / 2)),
				   std::string::npos)
				<< cue;
			EXPECT_NE (cue.find ("TRACK 03 AUDIO\n    TITLE \"Chorus\"\n    INDEX 01 " +
					     cd_time (rate * 7 / 10)),
				   std::string::npos)
				<< cue;
			EXPECT_EQ (cue.find ("TRACK 04"), std::string::npos)
				<< "a mark that is not for CD starts no track";
		} else {
			EXPECT_NE (access ((base + ".cue").c_str (), F_OK), 0);
		}
		if (c.toc) {
			const std::string toc = slurp (base + ".toc");
			const std::string file = "FILE \"" + std::string (c.name) + ext + "\" ";
			const samplecnt_t total = info.frames;
			// A TOC entry gives a start and a length, not an end. From verse to chorus it is 33600
			// - 24000 = 9600 samples, or 0.2 seconds, which is 15 CD frames at 75 a second. The
			// last track runs to the end of the file, padding included.
			const samplecnt_t verse = rate / 2 + pad_start - head,
					  chorus = rate * 7 / 10 + pad_start - head;
			EXPECT_NE (toc.find (file + "00:00:00 " + cd_frame_time (verse, rate)), std::string::npos)
				<< toc;
			EXPECT_NE (toc.find (file + cd_frame_time (verse, rate) + " " +
					     cd_frame_time (chorus - verse, rate)),
				   std::string::npos)
				<< toc;
			EXPECT_NE (toc.find (file + cd_frame_time (chorus, rate) + " " +
					     cd_frame_time (total - chorus, rate)),
				   std::string::npos)
				<< toc;
		} else {
			EXPECT_NE (access ((base + ".toc").c_str (), F_OK), 0);
		}
		if (c.mp4) {
			/* a chapter for every plain mark, CD or not, in milliseconds */
			auto at = [&] (samplepos_t s) { return chapter_time (s + pad_start - head, rate) + " "; };
			// The whole file is compared, so the order counts too: the marks have to come sorted
			// by time, although "not for CD" was added after "Chorus". The first chapter starts at
			// zero and bears the profile's name.
			EXPECT_EQ (slurp (base + ".chapters.txt"),
				   "00:00:00.000 " + std::string (c.name) + "\n" + at (rate / 2) + "Verse \"one\"\n" +
					   at (rate * 6 / 10) + "not for CD\n" + at (rate * 7 / 10) + "Chorus\n");
		} else {
			EXPECT_NE (access ((base + ".chapters.txt").c_str (), F_OK), 0);
		}
	}
	EXPECT_EQ (hidden_files (), 0) << "no temporary file is left";
}

/* The window's way: the profile manager hands its plan to the handler,
 * the export writes the master's mix, and the next check finds the file. */
TEST_F (ExportSession, TheProfileManagerPreparesTheExportItPlanned)
{
	make_session (rate / 2);
	ExportProfileManager m (*session, ExportProfileManager::SessionExport);
	m.load_profile ();
	// The manager's own filename object is changed in place, so that the planned export goes into
	// the test's folder as mix.wav.
	ExportFilenamePtr name = m.get_filenames ().front ()->filename;
	name->set_folder (tmp);
	name->set_label ("mix");
	name->with_timespan_name = false;
	ExportTimespanPtr span (new ExportTimespan (rate));
	span->set_range (session->ranges ().current_start_sample (), session->ranges ().current_end_sample ());
	span->set_name ("session");
	m.get_timespans ().front ()->timespans->push_back (span);
	// The streamed message is evaluated only if the assertion fails, so front() is not called on
	// an empty list.
	ASSERT_TRUE (m.get_warnings ()->errors.empty ()) << m.get_warnings ()->errors.front ();

	// Queues the plan on the session's handler, which is why run_export can follow without a
	// config being added here.
	m.prepare_for_export ();
	ExportStatusPtr st = run_export ();
	EXPECT_FALSE (st->has_errors ()) << st->errors ();
	SF_INFO info;
	auto mix = read (tmp + "/mix.wav", info);
	ASSERT_EQ (info.channels, 2);
	EXPECT_EQ (info.frames, rate / 2);
	const double expect = 0.1 / std::sqrt (2.0) * std::sqrt (0.5);
	EXPECT_NEAR (rms (mix, 2, 0), expect, expect * 0.06);
	// The warnings are worked out from the state of the disk at the time of the call, so the file
	// just written is now reported as one that the same plan would replace.
	EXPECT_EQ (std::list<std::string> { tmp + "/mix.wav" }, m.get_warnings ()->conflicting_filenames);

	/* a profile with an error is not handed over */
	m.get_timespans ().front ()->timespans->clear ();
	// Without a timespan the plan has an error, and the exception has to come before anything is
	// queued; the refused do_export below shows that the handler is still empty.
	EXPECT_THROW (m.prepare_for_export (), std::runtime_error);
	EXPECT_NE (get_export_handler (*session)->do_export (), 0) << "nothing left to export";
	get_export_status (*session)->finish (ExportStatus::TRS_UI);
}
