/* Playback streamed from disk: the disk reader's seeks, underruns and
 * refills, a source deleted while it plays, and a long session of many
 * tracks playing through the engine in bounded memory. */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/disk_reader.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_butler.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"
#include "thread_switches.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* a different value at every frame, per file */
float
value (int file, int64_t frame)
{
	return (float) ((frame % 1000003) + 1) * 1e-6f + (float) file;
}

/* a mono float WAV of the given length whose samples are holes (read as
 * zero, taking no disk), with `marked` frames of value() from `at` */
void
write_sparse_wav (std::string const& path, int file, int64_t frames, int64_t at = 0, int64_t marked = 0)
{
	auto le32 = [] (unsigned char* p, uint32_t v) {
		for (int i = 0; i < 4; ++i) {
			p[i] = (unsigned char) (v >> (8 * i));
		}
	};
	unsigned char h[44] = { 'R', 'I', 'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V', 'E', 'f', 'm',
				't', ' ', 16,  0,   0, 0, 3,  0, 1,   0,   0,   0,   0,   0,
				0,   0,   0,   0,   4, 0, 32, 0, 'd', 'a', 't', 'a' };
	const uint32_t bytes = (uint32_t) (frames * 4);
	le32 (h + 4, 36 + bytes);
	le32 (h + 24, 48000);
	le32 (h + 28, 48000 * 4);
	le32 (h + 40, bytes);
	const int fd = ::open (path.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE (fd, 0);
	ASSERT_EQ (::write (fd, h, 44), 44);
	ASSERT_EQ (::ftruncate (fd, 44 + (off_t) bytes), 0);
	std::vector<float> v ((size_t) marked);
	for (int64_t i = 0; i < marked; ++i) {
		v[(size_t) i] = value (file, at + i);
	}
	ASSERT_EQ (::pwrite (fd, v.data (), v.size () * 4, 44 + at * 4), (ssize_t) (v.size () * 4));
	::close (fd);
}

/* the errors told, from whichever thread */
class Errors : public Receiver
{
public:
	Errors () { listen_to (Kiln::error); }
	~Errors () override { hangup (); }
	std::string text ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _text;
	}

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_text += std::string (msg) + "\n";
	}

private:
	std::mutex _lock;
	std::string _text;
};

long
rss_kb ()
{
	std::ifstream f ("/proc/self/status");
	for (std::string line; std::getline (f, line);) {
		if (line.rfind ("VmRSS:", 0) == 0) {
			return atol (line.c_str () + 6);
		}
	}
	return 0;
}

class DiskStream : public SessionTest
{
protected:
	/* a playlist (used by no track) with a region of each file */
	boost::shared_ptr<Playlist> playlist_of (Session& s, std::vector<std::string> const& files,
						 samplepos_t position, samplepos_t start, samplecnt_t length)
	{
		Region::SourceList sl;
		for (auto const& f : files) {
			boost::shared_ptr<AudioFileSource> src (new AudioFileSource (s, f));
			s.media ().add_source (src);
			sl.push_back (src);
		}
		boost::shared_ptr<Playlist> pl (new Playlist (s, "streamed"));
		pl->add_region (AudioRegion::create (s, sl, "r", start, length), position);
		return pl;
	}

	/* what the playlist has at [pos, pos + n) */
	static std::vector<Sample> direct (Playlist const& pl, samplepos_t pos, samplecnt_t n, uint32_t chan)
	{
		std::vector<Sample> v ((size_t) n);
		pl.read (v.data (), pos, n, chan, true);
		return v;
	}
};

} // namespace

/* The test is both the process thread and the butler here, so each
 * step is exactly one side's. */
TEST_F (DiskStream, ReadsWhatThePlaylistHasAfterEverySeekUnderrunAndEdit)
{
	std::unique_ptr<Session> s = make_session ("seeks");
	const int64_t frames = 200000;
	write_sparse_wav (tmp.file ("a.wav"), 1, frames, 0, frames);
	write_sparse_wav (tmp.file ("b.wav"), 2, frames, 0, frames);
	/* at 1000 on the timeline, from 500 into the files */
	boost::shared_ptr<Playlist> pl =
		playlist_of (*s, { tmp.file ("a.wav"), tmp.file ("b.wav") }, 1000, 500, 150000);
	DiskReader r (*s, 2, 65536);
	r.set_playlist (pl);
	const samplecnt_t chunk = 4096;
	const pframes_t block = 256;
	std::vector<Sample> l (block), rt (block);
	Sample* dst[2] = { l.data (), rt.data () };

	auto expect_block = [&] (samplepos_t pos, char const* what) {
		ASSERT_TRUE (r.rt_read (dst, 2, pos, block)) << what << " at " << pos;
		EXPECT_EQ (l, direct (*pl, pos, block, 0)) << what << " at " << pos;
		EXPECT_EQ (rt, direct (*pl, pos, block, 1)) << what << " at " << pos;
	};

	/* storms of seeks: only the last one counts, and it lands exactly */
	const std::vector<std::vector<samplepos_t>> storms = {
		{ 0 }, { 90000, 12, 700 }, { 5, 150500 }, { 151000 - 100, 3, 999, 1001 }, { 140000, 20000, 0, 77777 },
	};
	for (auto const& storm : storms) {
		for (samplepos_t p : storm) {
			EXPECT_FALSE (r.rt_seek (p));
		}
		const samplepos_t at = storm.back ();
		/* until the butler has been, the rings are not touched */
		EXPECT_FALSE (r.rt_read (dst, 2, at, block));
		EXPECT_EQ (l, std::vector<Sample> (block, 0.f));
		EXPECT_TRUE (r.refill (chunk));
		EXPECT_TRUE (r.rt_ready ());
		EXPECT_TRUE (r.rt_seek (at));
		for (samplepos_t p = at; p < at + 3 * chunk; p += block) {
			if (p + block > at + chunk) {
				r.refill (chunk);
			}
			expect_block (p, "after a storm");
		}
	}

	/* the butler fell behind: silence, an underrun, then the rings are made
	 * again ahead and the reader catches up with the transport */
	std::atomic<int> underruns { 0 };
	Kiln::ScopedConnection c;
	DiskReader::Underrun.connect_same_thread (c, [&] { ++underruns; });
	ASSERT_FALSE (r.rt_seek (30000));
	r.refill (chunk);
	samplepos_t p = 30000;
	for (; p < 30000 + chunk; p += block) {
		expect_block (p, "before the underrun");
	}
	EXPECT_FALSE (r.rt_read (dst, 2, p, block));
	EXPECT_EQ (l, std::vector<Sample> (block, 0.f));
	EXPECT_TRUE (eventually ([&] {
		DiskReader::emit_pending ();
		return underruns.load () > 0;
	}));
	r.refill (chunk);
	p += 2 * block; // the transport went on meanwhile
	expect_block (p, "after the underrun");

	/* an edit: what the rings hold is read again */
	boost::shared_ptr<AudioRegion> over = boost::dynamic_pointer_cast<AudioRegion> (pl->region_list ().front ());
	pl->add_region (AudioRegion::create (*s, over->sources (), "over", 0, 50000), p + 3 * block);
	p += block;
	EXPECT_FALSE (r.rt_read (dst, 2, p, block));
	EXPECT_FALSE (r.rt_seek (p));
	r.refill (chunk);
	for (samplepos_t q = p; q < p + 8 * block; q += block) {
		expect_block (q, "after an edit");
	}
}

TEST_F (DiskStream, ASourceDeletedWhilePlayingPlaysSilenceAndIsTold)
{
	std::unique_ptr<Session> s = make_session ("deleted");
	Errors errors;
	const int64_t frames = 48000 * 20;
	write_sparse_wav (tmp.file ("gone.wav"), 1, frames, 0, frames);
	write_sparse_wav (tmp.file ("kept.wav"), 2, frames, 0, frames);
	boost::shared_ptr<Playlist> gone = playlist_of (*s, { tmp.file ("gone.wav") }, 0, 0, frames);
	boost::shared_ptr<Playlist> kept = playlist_of (*s, { tmp.file ("kept.wav") }, 0, 0, frames);
	/* read by the session's own butler; the test is the process thread */
	boost::shared_ptr<DiskReader> rg (new DiskReader (*s, 1, 48000));
	boost::shared_ptr<DiskReader> rk (new DiskReader (*s, 1, 48000));
	rg->set_playlist (gone);
	rk->set_playlist (kept);
	s->butler ().add_disk_reader (rg);
	s->butler ().add_disk_reader (rk);

	const pframes_t block = 1024;
	std::vector<Sample> out (block);
	Sample* dst[1] = { out.data () };
	/* one block at pos, waiting for the butler when it is behind */
	auto play = [&] (DiskReader& r, samplepos_t pos) {
		for (int tries = 0; tries < 30000; ++tries) {
			if (r.rt_seek (pos) && r.rt_read (dst, 1, pos, block)) {
				return true;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		return false;
	};

	samplepos_t pos = 0;
	for (; pos < 48000; pos += block) {
		ASSERT_TRUE (play (*rg, pos));
		EXPECT_EQ (out, direct (*gone, pos, block, 0));
		ASSERT_TRUE (play (*rk, pos));
	}
	ASSERT_EQ (::unlink (tmp.file ("gone.wav").c_str ()), 0);
	/* told when the butler next reads it; what the rings held plays out,
	 * from then on silence, and the other track plays on */
	samplepos_t silent_from = -1;
	for (const samplepos_t end = frames - block; pos < end; pos += block) {
		ASSERT_TRUE (play (*rg, pos));
		if (silent_from >= 0 && pos >= silent_from) {
			ASSERT_EQ (out, std::vector<Sample> (block, 0.f)) << pos;
		}
		ASSERT_TRUE (play (*rk, pos));
		ASSERT_EQ (out, direct (*kept, pos, block, 0)) << pos;
		if (silent_from < 0 && errors.text ().find ("gone.wav") != std::string::npos) {
			silent_from = pos + 2 * rg->capacity ();
		}
		if (silent_from >= 0 && pos > silent_from + 48000) {
			break;
		}
	}
	ASSERT_GE (silent_from, 0) << "never told";
	EXPECT_LT (pos, frames - block) << "never silent";
	EXPECT_NE (errors.text ().find ("deleted"), std::string::npos) << errors.text ();
	EXPECT_EQ (errors.text ().find ("gone.wav"), errors.text ().rfind ("gone.wav")) << "told once";
}

TEST_F (DiskStream, ATwoHourSessionOf64TracksPlaysInBoundedMemoryThroughLocateStorms)
{
	std::unique_ptr<Session> s = make_session ("long");
	const int64_t frames = (int64_t) rate * 2 * 3600;
	const int tracks = 64;
	samplecnt_t ring = 0;
	for (int t = 0; t < tracks; ++t) {
		const std::string f = tmp.file ("long-" + std::to_string (t) + ".wav");
		write_sparse_wav (f, t, frames);
		boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*s, f));
		s->media ().add_source (src);
		boost::shared_ptr<AudioTrack> tr = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
		tr->playlist ()->add_region (AudioRegion::create (*s, Region::SourceList { src }, "long"), 0);
		ring = tr->disk_reader ()->capacity ();
	}
	const long ring_kb = tracks * 4 * (long) ring / 1024;
	const long before = rss_kb ();

	/* rolling from place to place over the whole length, each one played
	 * for a moment: what was read must not stay in memory */
	const int places = 64;
	for (int i = 0; i < places; ++i) {
		const samplepos_t at = (frames - rate) / places * i;
		s->transport ().request_locate (at, true);
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () >= at + block * 4; })) << at;
	}
	/* a storm: locates one after the other while rolling; the last wins */
	for (int i = 0; i < 200; ++i) {
		s->transport ().request_locate ((frames / 200) * ((i * 37) % 200), true);
	}
	const samplepos_t last = frames - 10 * rate;
	s->transport ().request_locate (last, true);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () >= last + block * 4; }));
	s->transport ().request_stop ();

	/* the rings, and slack; a sanitizer's shadow memory doubles what is touched */
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
	const long bound = 4 * (ring_kb + 64 * 1024);
#else
	const long bound = ring_kb + 64 * 1024;
#endif
	EXPECT_LT (rss_kb () - before, bound) << "rings " << ring_kb << " kB";
}

/* Loop play: the reader reads across the loop's end ahead of time, and
 * the transport wraps within a block, sample-exactly. */
TEST_F (DiskStream, LoopPlayWrapsSampleExactly)
{
	std::unique_ptr<Session> s = make_session ("loop");
	const int64_t frames = 100000;
	write_sparse_wav (tmp.file ("l.wav"), 1, frames, 0, frames);
	write_sparse_wav (tmp.file ("r.wav"), 2, frames, 0, frames);
	boost::shared_ptr<Playlist> pl = playlist_of (*s, { tmp.file ("l.wav"), tmp.file ("r.wav") }, 0, 0, frames);
	/* a loop of no whole number of blocks */
	const samplepos_t ls = 10000, le = 13001;
	const pframes_t block = 256;

	DiskReader r (*s, 2, 65536);
	r.set_playlist (pl);
	EXPECT_FALSE (r.rt_seek (ls + 100, ls, le));
	r.refill (4096);
	ASSERT_TRUE (r.rt_seek (ls + 100, ls, le));
	std::vector<Sample> l (block), rt (block);
	Sample* dst[2] = { l.data (), rt.data () };
	samplepos_t pos = ls + 100;
	const samplecnt_t total = 10 * (le - ls) + 1000;
	for (samplecnt_t played = 0; played < total; played += block) {
		r.refill (4096);
		ASSERT_TRUE (r.rt_read (dst, 2, pos, block, ls, le)) << played;
		for (pframes_t i = 0; i < block; ++i) {
			const samplepos_t want = ls + (pos - ls + i) % (le - ls);
			ASSERT_EQ (l[i], value (1, want)) << "block at " << pos << ", sample " << i;
			ASSERT_EQ (rt[i], value (2, want)) << "block at " << pos << ", sample " << i;
		}
		pos = DiskReader::loop_advance (pos, block, ls, le);
	}

	/* the session's transport: off the engine, one block at a time */
	engine->remove_session ();
	s->locations ()->add (new Location (*s, ls, le, "Loop", Location::IsAutoLoop));
	s->transport ().request_play_loop (true, true);
	EXPECT_TRUE (s->transport ().get_play_loop ());
	EXPECT_EQ (s->transport ().transport_sample (), ls);
	for (samplecnt_t played = block; played <= 10 * (le - ls); played += block) {
		s->process (block);
		ASSERT_EQ (s->transport ().transport_sample (), ls + played % (le - ls)) << played;
	}
	s->transport ().request_play_loop (false, true);
	EXPECT_FALSE (s->transport ().transport_rolling ());
}

/* A stopped reader holds what a roll starts from and no more; the full
 * rings fill as the transport rolls, and the first roll plays through. */
TEST_F (DiskStream, AStoppedReaderHoldsAChunk)
{
	std::unique_ptr<Session> s = make_session ("first-roll");
	const int64_t frames = 4 * rate;
	write_sparse_wav (tmp.file ("f.wav"), 1, frames, 0, frames);
	boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*s, tmp.file ("f.wav")));
	s->media ().add_source (src);
	boost::shared_ptr<AudioTrack> tr = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
	boost::shared_ptr<AudioRegion> region = AudioRegion::create (*s, Region::SourceList { src }, "f");
	tr->playlist ()->add_region (region, 0);
	DiskReader* r = tr->disk_reader ();
	const samplecnt_t full = r->capacity ();
	ASSERT_GT (full, DiskReader::idle_ring);
	/* stopped, located and located again: a chunk or two each time. The
	 * butler fills the small rings before any seek, and on a busy machine
	 * the process thread may not have reached the reader yet: each locate
	 * is waited for, then the block after it, then the reader's seek. */
	std::atomic<int> located { 0 };
	Kiln::ScopedConnection lc;
	s->transport ().Located.connect_same_thread (lc, [&] (samplepos_t) { ++located; });
	int locates = 0;
	for (samplepos_t at : { (samplepos_t) 0, (samplepos_t) rate, (samplepos_t) 0 }) {
		s->transport ().request_locate (at);
		++locates;
		ASSERT_TRUE (eventually ([&] {
			return located.load () == locates && s->transport ().transport_sample () == at;
		})) << at;
		const uint64_t cycles = engine->processed_cycles ();
		EXPECT_TRUE (eventually ([&] {
			return engine->processed_cycles () > cycles + 1 && !r->idle_rings () && !r->seek_pending () &&
			       r->buffered () > 0;
		})) << "a session in real time grows them, at "
		    << at;
		EXPECT_LE (r->buffered (), 2 * DiskReader::idle_ring);
	}
	std::atomic<int> underruns { 0 };
	Kiln::ScopedConnection c;
	DiskReader::Underrun.connect_same_thread (c, [&] { ++underruns; });
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > 2 * rate; }));
	EXPECT_EQ (r->capacity (), full);
	EXPECT_TRUE (eventually ([&] { return r->buffered () > 2 * DiskReader::idle_ring; }))
		<< "the rolling rings fill";
	s->transport ().request_stop ();
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); }));
	DiskReader::emit_pending ();
	EXPECT_EQ (underruns.load (), 0) << "the first roll played through";
}

namespace {

uint64_t
total (std::map<std::string, uint64_t> const& m)
{
	uint64_t n = 0;
	for (auto const& t : m) {
		n += t.second;
	}
	return n;
}

} // namespace

/* A session opened from its file has its readers filled where it stands
 * before anything is asked: what the load asked of the butler, before its
 * thread ran, is not lost. */
TEST_F (DiskStream, AnOpenedSessionsReadersAreFilledUnasked)
{
	{
		std::unique_ptr<Session> s = make_session ("reopened");
		add_tone_track (*s, 1, 0.1, 4 * rate);
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	std::unique_ptr<Session> s = load_session ("reopened");
	ASSERT_TRUE (s);
	boost::shared_ptr<AudioTrack> tr =
		boost::dynamic_pointer_cast<AudioTrack> (s->routes ().route_by_name ("Tone"));
	ASSERT_TRUE (tr);
	DiskReader* r = tr->disk_reader ();
	EXPECT_TRUE (eventually ([&] { return !r->seek_pending () && r->buffered () > 0; }));
}

TEST_F (DiskStream, TheDiskThreadsSleepUntilAsked)
{
	std::unique_ptr<Session> s = make_session ("asleep");
	boost::shared_ptr<AudioTrack> tr = add_tone_track (*s, 1, 0.1, 4 * rate);
	DiskReader* r = tr->disk_reader ();
	auto cycles = [&] (uint64_t n) {
		const uint64_t c0 = engine->processed_cycles ();
		return eventually ([&] { return engine->processed_cycles () >= c0 + n; });
	};
	/* stopped, the reader holds what a roll starts from */
	ASSERT_TRUE (eventually ([&] { return !r->seek_pending () && r->buffered () > 0; }));
	/* and the butler's reading is done: it made no switch over a few blocks */
	ASSERT_TRUE (eventually ([&] {
		const uint64_t was = total (thread_switches ("SorrelButler"));
		return cycles (3) && total (thread_switches ("SorrelButler")) == was;
	}));
	const auto butler0 = thread_switches ("SorrelButler");
	const auto writer0 = thread_switches ("SorrelDiskWriter");
	ASSERT_EQ (butler0.size (), 1u);
	ASSERT_EQ (writer0.size (), 1u);
	/* a block is about 5 ms in real time: 60 of them pass several of any
	 * periodic wake-up's rounds (one round may still be on its way back
	 * to sleep) */
	ASSERT_TRUE (cycles (60));
	EXPECT_LE (total (thread_switches ("SorrelButler")), total (butler0) + 1) << "the butler woke while stopped";
	EXPECT_LE (total (thread_switches ("SorrelDiskWriter")), total (writer0) + 1)
		<< "the disk writer woke with nothing to record";

	/* asked, it wakes: a locate, then a roll */
	const auto asked0 = total (thread_switches ("SorrelButler"));
	s->transport ().request_locate (rate);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == rate && !r->seek_pending (); }));
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () > 2 * rate; }));
	/* the locate and the roll may be served in one wake-up */
	EXPECT_GT (total (thread_switches ("SorrelButler")), asked0) << "the butler woken to read ahead";
	EXPECT_GT (r->buffered (), 0);
	/* the session's end wakes both to quit (a hang here fails the test) */
	s.reset ();
	EXPECT_TRUE (thread_switches ("SorrelButler").empty ());
	EXPECT_TRUE (thread_switches ("SorrelDiskWriter").empty ());
}

/* A process that only renders keeps every reader's small rings, and
 * renders all the same (a render reads the playlists directly). */
TEST_F (DiskStream, AProcessThatOnlyRendersKeepsTheSmallRings)
{
	struct Grow {
		Grow () { DiskReader::set_rings_grow (false); }
		~Grow () { DiskReader::set_rings_grow (true); }
	} grow;
	std::unique_ptr<Session> s = make_session ("render-only");
	boost::shared_ptr<AudioTrack> t = add_tone_track (*s, 2, 0.1, rate);
	s->transport ().request_locate (rate / 2);
	ASSERT_TRUE (eventually (
		[&] { return s->transport ().transport_sample () == rate / 2 && t->disk_reader ()->buffered () > 0; }));
	EXPECT_TRUE (t->disk_reader ()->idle_rings ());
	const Rendered out = render_from_reset (*s, rate);
	ASSERT_EQ (out.chans.size (), 2u);
	EXPECT_GT (rms (out.chans[0], 0, rate), 0.01);
	EXPECT_TRUE (t->disk_reader ()->idle_rings ());
}
