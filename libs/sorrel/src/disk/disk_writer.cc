/*
 * Records audio or MIDI takes: capture() and capture_midi() put the input into rings in the
 * process thread, and flush() moves it to files in the disk-writer thread. _state ties them
 * together: the first accepted block turns Idle into Capturing, end_capture() or an overrun turns
 * that into Ending, and flush() closes the take and returns to Idle; blocks that come while Ending
 * are refused. Audio goes to new files for the take or onto tape files that later takes can go on
 * using. Finished takes wait under _takes_lock for take_finished(), and rings are exchanged while
 * the state is Idle.
 */
#include "sorrel/disk_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/tsan_lock.h>

#include "sorrel/audioengine.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midi_source.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_context.h"
#include "sorrel/tape_writer.h"
#include "sorrel/tempo.h"
#include "sorrel/write_source.h"

namespace SORREL {

Kiln::Signal0<void> DiskWriter::Overrun;
Kiln::Signal1<void, std::string> DiskWriter::WriteFailed;

namespace {

// Set where the trouble happens and collected by tell_writers(), so Overrun and WriteFailed are
// not emitted from the process or disk-writer thread.
std::atomic<bool> overrun_noted { false };
std::mutex write_failures_lock;
std::string write_failures;

/* the session's header format as libsndfile's, with the file ending */
int
header_format (HeaderFormat h, std::string& ext)
{
	switch (h) {
	case WAVE64:
		ext = ".w64";
		return SF_FORMAT_W64;
	case CAF:
		ext = ".caf";
		return SF_FORMAT_CAF;
	case AIFF:
		ext = ".aif";
		return SF_FORMAT_AIFF;
	case RF64:
	case RF64_WAV:
		ext = ".wav";
		return SF_FORMAT_RF64;
	case FLAC:
		ext = ".flac";
		return SF_FORMAT_FLAC;
	default:
		ext = ".wav";
		return SF_FORMAT_WAV;
	}
}

/* what a take's file may be called: no folder parts */
std::string
file_base (std::string name)
{
	// "Gtr/Amp" becomes "Gtr_Amp", so the name stays one path element.
	for (char& c : name) {
		if (c == '/' || c == '\\' || c == ':') {
			c = '_';
		}
	}
	return name;
}

/* what names channel c of a take of n: nothing for one, %L and %R of two,
 * %3 and on past them */
std::string
channel_suffix (uint32_t c, uint32_t n)
{
	if (n < 2) {
		return std::string ();
	}
	return "%" + (c == 0 ? std::string ("L") : c == 1 ? std::string ("R") : std::to_string (c + 1));
}

/* a pass that ended as it began (the take stopped as the loop went
 * round) leaves nothing to play */
std::vector<DiskWriter::Pass>
finished_passes (std::vector<DiskWriter::Pass> v)
{
	v.erase (std::remove_if (v.begin (), v.end (), [] (DiskWriter::Pass const& p) { return p.length <= 0; }),
		 v.end ());
	return v;
}

/* bytes a MIDI writer's ring holds: thousands of short events, or a
 * long system-exclusive dump, between two rounds of the writer */
const uint32_t midi_ring_bytes = 1u << 18;

} // namespace

namespace {

/* what a ring asked for that many samples holds */
samplecnt_t
ring_capacity (samplecnt_t samples)
{
	// The least power of two not below samples, less one: 8192 gives 8191 and 10000 gives 16383.
	samplecnt_t sz = 1;
	while (sz < samples) {
		sz <<= 1;
	}
	return sz - 1;
}

/* the engine's notifier: a writer that could not keep up ends the
 * recording, its take kept, and so does a file that cannot be written,
 * what went into it kept */
void
tell_writers (EngineClient* session)
{
	// emit_pending() and take_write_failures() clear what they report, so the same trouble is told
	// once. Without a session the signals still go out.
	if (DiskWriter::emit_pending () && session) {
		session->engine_end_recording ();
	}
	std::string const failed = DiskWriter::take_write_failures ();
	if (!failed.empty ()) {
		if (session) {
			session->engine_end_recording ();
		}
		DiskWriter::WriteFailed (failed); /* EMIT SIGNAL */
	}
}

} // namespace

// Called while capturing, so the signal is left to the notifier. The flag and the hook are set
// before the wake-up, or the notifier could look too early and find nothing.
void
DiskWriter::note_overrun ()
{
	overrun_noted.store (true, std::memory_order_release);
	AudioEngine::set_notices (AudioEngine::DiskWriterNotices, &tell_writers);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->wake_notifier ();
	}
}

bool
DiskWriter::emit_pending ()
{
	if (!overrun_noted.exchange (false, std::memory_order_acq_rel)) {
		return false;
	}
	Overrun (); /* EMIT SIGNAL */
	return true;
}

void
DiskWriter::note_write_failure (std::string const& why)
{
	{
		std::lock_guard<std::mutex> lm (write_failures_lock);
		// Failures not yet collected are joined by line breaks, so a second one does not replace
		// the first.
		write_failures += (write_failures.empty () ? "" : "\n") + why;
	}
	AudioEngine::set_notices (AudioEngine::DiskWriterNotices, &tell_writers);
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->wake_notifier ();
	}
}

std::string
DiskWriter::take_write_failures ()
{
	std::lock_guard<std::mutex> lm (write_failures_lock);
	std::string w;
	w.swap (write_failures);
	return w;
}

// A MIDI writer has zero audio channels and one byte ring. For audio the sample rings are made
// here, unless rings_when_armed is set: then the first ones come with set_armed().
DiskWriter::DiskWriter (SessionContext& s, std::string const& name, uint32_t n_channels, samplecnt_t ring_samples,
			bool midi, bool rings_when_armed)
	: _session (s)
	, _n_channels (midi ? 0 : n_channels)
	, _name (name)
	, _midi (midi)
{
	if (midi) {
		n_channels = 0;
		_midi_ring.reset (new Kiln::RingBuffer<uint8_t> (midi_ring_bytes));
		_midi_chunk.resize (1024);
	}
	_ring_samples.store (std::max<samplecnt_t> (ring_samples, 8192));
	_capacity.store (_n_channels == 0 ? 0 : ring_capacity (_ring_samples.load ()));
	if (!rings_when_armed) {
		/* no one else sees it yet: no lock */
		_armed.store (true);
		for (uint32_t c = 0; c < _n_channels; ++c) {
			_rings.emplace_back (new Kiln::RingBuffer<Sample> ((uint32_t) _ring_samples.load ()));
		}
		_has_rings.store (!_rings.empty ());
	}
	new_write_sources ();
}

// Makes the sources for the next take before it starts, so others can already hold them. They are
// built without the lock and swapped in under it; the old audio sources go after the lock is
// released, as v outlives lm.
void
DiskWriter::new_write_sources ()
{
	std::string name;
	{
		std::lock_guard<std::mutex> lm (_name_lock);
		name = _name;
	}
	/* peaks are told to the editor ten times a second */
	const samplecnt_t every = std::max<samplecnt_t> (1, (samplecnt_t) _session.sample_rate () / 10);
	std::vector<boost::shared_ptr<WriteSource>> v;
	for (uint32_t c = 0; c < _n_channels; ++c) {
		v.emplace_back (new WriteSource (_session, name, every));
	}
	boost::shared_ptr<MidiSource> m;
	if (_midi) {
		/* the file gets its final name when the take begins; until then
		 * one that is not there keeps the source empty */
		const std::string base = file_base (name) + "-" + std::to_string (_take_count + 1);
		// After two takes of "Bass" the first choice is "Bass-3.mid", then "Bass-3.1.mid" and so
		// on while names are taken. open_midi_file() chooses again in the same way.
		std::string path = Glib::build_filename (_session.midi_path (), base + ".mid");
		for (int n = 1; !_session.midi_path_free (path); ++n) {
			path = Glib::build_filename (_session.midi_path (), base + "." + std::to_string (n) + ".mid");
		}
		m.reset (new MidiSource (_session, path, MidiSource::Writable | MidiSource::Removable));
	}
	std::lock_guard<std::mutex> lm (_sources_lock);
	_sources.swap (v);
	_midi_source = m;
}

boost::shared_ptr<MidiSource>
DiskWriter::midi_write_source () const
{
	std::lock_guard<std::mutex> lm (_sources_lock);
	return _midi_source;
}

// Hands over the events flush_midi() gathered and leaves the buffer empty. Each is an 8-byte
// sample position in the machine's byte order, then the message's bytes, with no length between.
std::vector<uint8_t>
DiskWriter::take_gui_feed ()
{
	std::vector<uint8_t> f;
	std::lock_guard<std::mutex> lm (_feed_lock);
	f.swap (_feed);
	return f;
}

boost::shared_ptr<WriteSource>
DiskWriter::write_source (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_sources_lock);
	return n < _sources.size () ? _sources[n] : boost::shared_ptr<WriteSource> ();
}

// Cuts the first n samples of the take into passes at the loop marks. With a take from 600 and a
// mark at sample 400 back to position 0, n = 1000 gives {0, 600, 400} and {400, 0, 600}. The list
// is never empty, which the calls of back() rely on.
std::vector<DiskWriter::Pass>
DiskWriter::take_passes (samplecnt_t n) const
{
	std::vector<Pass> v;
	const uint32_t m = std::min<uint32_t> (_mark_count.load (std::memory_order_acquire), max_passes - 1);
	samplecnt_t from = 0;
	samplepos_t at = take_position ();
	for (uint32_t i = 0; i <= m; ++i) {
		// Latency can put a mark ahead of the samples: with n = 300 and a mark at 400, the first
		// pass gets 300 and the next one 0.
		const samplecnt_t to = i < m ? std::min (n, _marks[i].start.load (std::memory_order_relaxed)) : n;
		v.push_back (Pass { from, at, std::max<samplecnt_t> (0, to - from) });
		if (i < m) {
			from = std::max (from, to);
			at = _marks[i].position.load (std::memory_order_relaxed);
		}
	}
	return v;
}

DiskWriter::Pass
DiskWriter::current_pass () const
{
	if (!capturing ()) {
		return Pass { 0, take_position (), 0 };
	}
	return take_passes (_captured.load (std::memory_order_relaxed)).back ();
}

// Counts the passes of finished takes first, then those of the running one: with two in _passes, n
// = 3 is the running take's second pass. Past the end this gives the last pass's position, where
// captured() gives 0.
samplepos_t
DiskWriter::capture_start (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_takes_lock);
	if (n < _passes.size ()) {
		return _passes[n].position;
	}
	if (!capturing ()) {
		return take_position ();
	}
	const std::vector<Pass> v = take_passes (_captured.load (std::memory_order_relaxed));
	const size_t m = n - _passes.size ();
	return m < v.size () ? v[m].position : v.back ().position;
}

samplecnt_t
DiskWriter::captured (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_takes_lock);
	if (n < _passes.size ()) {
		return _passes[n].length;
	}
	if (!capturing ()) {
		return 0;
	}
	const std::vector<Pass> v = take_passes (_captured.load (std::memory_order_relaxed));
	const size_t m = n - _passes.size ();
	return m < v.size () ? v[m].length : 0;
}

DiskWriter::~DiskWriter ()
{
	close_files ();
}

// Read when files are opened or sources are made; a take whose files are open keeps their names.
void
DiskWriter::set_name (std::string const& n)
{
	std::lock_guard<std::mutex> lm (_name_lock);
	_name = n;
}

/* process thread */

void
DiskWriter::mark_loop_pass (samplecnt_t base, pframes_t nframes, samplepos_t position, samplecnt_t latency,
			    samplepos_t loop_start, samplepos_t loop_end)
{
	// A mark is made if the block reaches loop_end. With base 4096, position 900, nframes 256, a
	// loop of 0 to 1000 and latency 50, it lies at 4096 + 100 + 50 = 4246 and leads to position 0.
	if (loop_end <= loop_start || position < loop_start || position >= loop_end ||
	    position + (samplepos_t) nframes < loop_end) {
		return;
	}
	const uint32_t n = _mark_count.load (std::memory_order_relaxed);
	// No slot left: later rounds get no mark and the last pass grows instead.
	if (n >= max_passes - 1) {
		return;
	}
	/* what is played after going round reaches the inputs latency later */
	_marks[n].start.store (base + (loop_end - position) + latency, std::memory_order_relaxed);
	_marks[n].position.store (loop_start, std::memory_order_relaxed);
	// Release, after both fields, so a reader of the count does not meet a half-made mark.
	_mark_count.store (n + 1, std::memory_order_release);
}

// A block goes into every ring or into none, which keeps the channels the same length. The first
// block accepted while Idle starts a take; chans must hold a pointer for each ring.
void
DiskWriter::capture (Sample const* const* chans, pframes_t nframes, samplepos_t position, samplecnt_t latency,
		     samplepos_t loop_start, samplepos_t loop_end)
{
	int st = _state.load (std::memory_order_acquire);
	if (st == Ending || _rings.empty ()) {
		/* the last take is still being closed (or the track was never
		 * armed): this block is not captured */
		return;
	}
	for (auto const& r : _rings) {
		if (r->write_space () < nframes) {
			note_overrun ();
			// While Idle there is no take to end. A running one is ended here, and flush() still
			// writes what the rings hold.
			if (st == Capturing) {
				_state.store (Ending, std::memory_order_release);
			}
			return;
		}
	}
	if (st == Idle) {
		// The input is latency samples behind what is played: position 48000 with latency 512
		// gives a take from 47488.
		_take_position.store (position - latency, std::memory_order_relaxed);
		_captured.store (0, std::memory_order_relaxed);
		_mark_count.store (0, std::memory_order_relaxed);
	}
	const samplecnt_t base = _captured.load (std::memory_order_relaxed);
	/* the mark before the samples: a writer that reads them finds it */
	mark_loop_pass (base, nframes, position, latency, loop_start, loop_end);
	for (uint32_t c = 0; c < _rings.size (); ++c) {
		_rings[c]->write (chans[c], nframes);
	}
	_captured.store (base + nframes, std::memory_order_relaxed);
	// After the samples and the take's fields, since flush() reads them once it sees Capturing.
	if (st == Idle) {
		_state.store (Capturing, std::memory_order_release);
	}
}

// The caller must have made sure of room for the header and h.size bytes; it is not checked here.
void
DiskWriter::put_midi_event (MidiHeader const& h, uint8_t const* bytes)
{
	/* header and bytes are published together */
	Kiln::RingBuffer<uint8_t>::rw_vector v;
	_midi_ring->get_write_vector (&v);
	uint32_t at = 0;
	auto put = [&] (uint8_t const* p, uint32_t n) {
		for (uint32_t i = 0; i < n; ++i, ++at) {
			// The free room can come in two parts: with len[0] = 10, byte 12 goes to buf[1][2].
			if (at < v.len[0]) {
				v.buf[0][at] = p[i];
			} else {
				v.buf[1][at - v.len[0]] = p[i];
			}
		}
	};
	put (reinterpret_cast<uint8_t const*> (&h), sizeof (h));
	put (bytes, h.size);
	_midi_ring->increment_write_idx (at);
}

// Takes the events of frames skip up to skip + keep. The buffer is gone over twice, to add up the
// room and then to write, so a block is not stored in part. A block without events still adds keep
// samples to the take, and can start it.
void
DiskWriter::capture_midi (MidiBuffer const& buf, pframes_t skip, pframes_t keep, samplepos_t position,
			  samplecnt_t latency, samplepos_t loop_start, samplepos_t loop_end)
{
	int st = _state.load (std::memory_order_acquire);
	if (st == Ending || !_midi_ring) {
		return;
	}
	const pframes_t end = skip + keep;
	/* real-time messages (clock, active sensing, ...) tell of the link
	 * and the moment, not of the performance: they would fill a take */
	auto kept = [skip, end] (pframes_t t, uint32_t size, uint8_t const* d) {
		return t >= skip && t < end && !(size == 1 && d[0] >= 0xf8);
	};
	size_t need = 0;
	buf.for_each ([&] (pframes_t t, uint32_t size, uint8_t const* d) {
		if (kept (t, size, d)) {
			need += sizeof (MidiHeader) + size;
		}
	});
	if (_midi_ring->write_space () < need) {
		note_overrun ();
		if (st == Capturing) {
			_state.store (Ending, std::memory_order_release);
		}
		return;
	}
	if (st == Idle) {
		_take_position.store (position + skip - latency, std::memory_order_relaxed);
		_captured.store (0, std::memory_order_relaxed);
		_mark_count.store (0, std::memory_order_relaxed);
	}
	/* loop passes go on in the same take: times count from its start */
	const samplecnt_t base = _captured.load (std::memory_order_relaxed);
	buf.for_each ([&] (pframes_t t, uint32_t size, uint8_t const* d) {
		if (kept (t, size, d)) {
			// With base 4096 and skip 64, an event at frame 80 gets time 4112.
			put_midi_event (MidiHeader { base + (samplecnt_t) (t - skip), size }, d);
		}
	});
	_captured.store (base + keep, std::memory_order_relaxed);
	mark_loop_pass (base, keep, position + skip, latency, loop_start, loop_end);
	if (st == Idle) {
		_state.store (Capturing, std::memory_order_release);
	}
}

void
DiskWriter::end_capture ()
{
	/* every block that records nothing comes here: read first */
	int st = Capturing;
	if (_state.load (std::memory_order_relaxed) == st) {
		// The exchange acts on Capturing alone, so a take already Ending is left as it is.
		_state.compare_exchange_strong (st, Ending, std::memory_order_acq_rel);
	}
}

/* disk-writer thread */

bool
DiskWriter::open_files ()
{
	std::string name;
	{
		std::lock_guard<std::mutex> lm (_name_lock);
		name = _name;
	}
	name = file_base (name);
	std::string ext;
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = (int) _session.sample_rate ();
	info.channels = 1;
	info.format = header_format (_session.configuration ().get_native_file_header_format (), ext);
	const bool flac = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
	switch (_session.native_file_data_format ()) {
	case FormatInt16:
		info.format |= SF_FORMAT_PCM_16;
		break;
	case FormatInt24:
		info.format |= SF_FORMAT_PCM_24;
		break;
	default:
		// libsndfile's FLAC holds integer samples, so a float session gets 24 bits there.
		info.format |= flac ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
		break;
	}
	const std::string dir = _session.audio_path ();
	++_take_count;
	for (uint32_t c = 0; c < _rings.size (); ++c) {
		std::string base = name + "-" + std::to_string (_take_count);
		base += channel_suffix (c, (uint32_t) _rings.size ());
		std::string path = Glib::build_filename (dir, base + ext);
		for (int n = 1; Glib::file_test (path, Glib::FILE_TEST_EXISTS); ++n) {
			path = Glib::build_filename (dir, base + "." + std::to_string (n) + ext);
		}
		/* a float WAV gets the format chunk with its extension size */
		std::unique_ptr<SndfileFile> io;
		std::string why;
		SNDFILE* sf = SndfileFile::create (path, info, io, why);
		// The files made before this one are closed, but their names stay in _paths: flush()
		// unlinks them when the take ends.
		if (!sf) {
			std::lock_guard<std::mutex> lm (_takes_lock);
			_error = "cannot write a take to \"" + path + "\": " + why;
			close_files ();
			return false;
		}
		_files.push_back (sf);
		_file_io.push_back (std::move (io));
		_paths.push_back (path);
	}
	_written = 0;
	std::lock_guard<std::mutex> lm (_sources_lock);
	// A copy, so the whole take feeds the sources it began with.
	_take_sources = _sources;
	return true;
}

// With nothing open this does nothing, so the destructor and a failed open_files() can call it at
// any point.
void
DiskWriter::close_files ()
{
	for (SNDFILE* f : _files) {
		sf_write_sync (f);
		sf_close (f);
	}
	_files.clear ();
	/* after libsndfile wrote the headers through them */
	for (std::unique_ptr<SndfileFile> const& io : _file_io) {
		if (io->fd () >= 0) {
			fsync (io->fd ());
		}
	}
	_file_io.clear ();
}

// One round of the writer: opens files when a take starts, empties the rings and, if the state was
// Ending, closes the take. After a failure the rings are still emptied, so the take can come to
// its end.
void
DiskWriter::flush ()
{
	// Read once, before the rings: if it says Ending, capture() adds nothing more, and the loop
	// below gets the take's last sample.
	const int st = _state.load (std::memory_order_acquire);
	if (st == Idle) {
		return;
	}
	if (_midi) {
		flush_midi (st);
		return;
	}
	if (_files.empty () && !_tape && !_failed && !(tape () ? open_tape () : open_files ())) {
		std::string why;
		{
			std::lock_guard<std::mutex> lm (_takes_lock);
			// Copied out, since fail() takes _takes_lock itself.
			why = _error;
		}
		fail (why);
	}
	if (_chunk.empty ()) {
		/* this thread's, made once it writes */
		_chunk.resize (65536);
	}
	/* all channels move together, so the files stay the same length */
	for (;;) {
		uint32_t n = (uint32_t) _chunk.size ();
		for (auto const& r : _rings) {
			n = std::min (n, r->read_space ());
		}
		if (n == 0) {
			break;
		}
		if (_tape) {
			// Each channel is read first, as write_tape() needs the whole round side by side.
			for (uint32_t c = 0; c < _rings.size (); ++c) {
				_tape_chunk[c].resize (n);
				_rings[c]->read (_tape_chunk[c].data (), n);
				if (!_failed && c < _take_sources.size ()) {
					_take_sources[c]->append (_tape_chunk[c].data (), n);
				}
			}
			if (!_failed) {
				write_tape (n);
				_written += n;
			}
			continue;
		}
		for (uint32_t c = 0; c < _rings.size (); ++c) {
			_rings[c]->read (_chunk.data (), n);
			// After a failed write the other rings are still read, but _written stays: a take that
			// fails in its third round of 65536 samples counts 131072.
			if (!_failed && sf_writef_float (_files[c], _chunk.data (), n) != (sf_count_t) n) {
				const int e = _file_io[c]->error ();
				fail ("cannot write to \"" + _paths[c] +
				      "\": " + (e ? strerror (e) : sf_strerror (_files[c])));
			}
			if (!_failed && c < _take_sources.size ()) {
				_take_sources[c]->append (_chunk.data (), n);
			}
		}
		if (!_failed) {
			_written += n;
		}
	}
	if (st != Ending) {
		return;
	}
	if (_tape) {
		close_tape ();
		return;
	}
	const bool had_files = !_files.empty ();
	close_files ();
	// A take that failed midway is kept too, as far as _written goes; one with nothing written
	// leaves no files.
	if (had_files && _written > 0) {
		Take t;
		t.paths = _paths;
		t.position = _take_position.load (std::memory_order_relaxed);
		t.length = _written;
		t.passes = finished_passes (take_passes (_written));
		std::lock_guard<std::mutex> lm (_takes_lock);
		_takes.push_back (t);
		_passes.insert (_passes.end (), t.passes.begin (), t.passes.end ());
	} else {
		for (auto const& p : _paths) {
			unlink (p.c_str ());
		}
	}
	take_done ();
}

// Leaves the reason in two places: _error for take_error(), and the text tell_writers() sends with
// WriteFailed. The caller must not hold _takes_lock.
void
DiskWriter::fail (std::string const& why)
{
	_failed = true;
	{
		std::lock_guard<std::mutex> lm (_takes_lock);
		_error = why;
	}
	note_write_failure (why);
}

// The common end of file and tape takes. Idle is stored last: from then on the process thread may
// start a take, and the new sources must be in place by then.
void
DiskWriter::take_done ()
{
	/* the last stretch, once the pass is known */
	for (auto const& w : _take_sources) {
		w->announce ();
	}
	_take_sources.clear ();
	_paths.clear ();
	_written = 0;
	_failed = false;
	/* before the next take can begin */
	new_write_sources ();
	_state.store (Idle, std::memory_order_release);
}

// Takes effect with the next take: flush() asks tape() when nothing is open, and open_tape() works
// on a copy of the target. A MIDI writer does not use tape.
void
DiskWriter::set_tape (bool on, std::vector<std::string> const& paths, samplepos_t origin)
{
	std::lock_guard<std::mutex> lm (_tape_lock);
	_tape_target.on = on && !_midi;
	_tape_target.paths = on ? paths : std::vector<std::string> ();
	_tape_target.origin = origin;
}

bool
DiskWriter::tape () const
{
	std::lock_guard<std::mutex> lm (_tape_lock);
	return _tape_target.on;
}

// Goes on with the files named by set_tape() if there is one for each ring and each can be opened
// and kept. Otherwise it makes a new set, and the take fails if that cannot be made either.
bool
DiskWriter::open_tape ()
{
	TapeTarget target;
	{
		std::lock_guard<std::mutex> lm (_tape_lock);
		target = _tape_target;
	}
	std::vector<std::unique_ptr<TapeFile>> files;
	std::vector<std::string> paths;
	std::string why;
	if (target.paths.size () == _rings.size ()) {
		for (std::string const& p : target.paths) {
			std::unique_ptr<TapeFile> f = TapeFile::open (p, why);
			if (f && !f->keep (why)) {
				f.reset ();
			}
			if (f) {
				/* the session keeps or forgets it, whatever this take becomes */
				std::lock_guard<std::mutex> lm (_takes_lock);
				// A tape used by several takes is listed once until finished_keeps() collects the
				// list.
				if (std::find (_keeps.begin (), _keeps.end (), f->keep_path ()) == _keeps.end ()) {
					_keeps.push_back (f->keep_path ());
				}
			}
			if (!f) {
				std::lock_guard<std::mutex> lm (_takes_lock);
				_error = "the tape \"" + p + "\" cannot be written (" + why +
					 "): the take went to a new tape, the old one is as it was";
				files.clear ();
				paths.clear ();
				break;
			}
			files.push_back (std::move (f));
			paths.push_back (p);
		}
	}
	const bool made = files.empty ();
	samplepos_t origin = target.origin;
	if (made) {
		/* a new tape starts at the timeline's start: any later take fits */
		origin = 0;
		std::string name;
		{
			std::lock_guard<std::mutex> lm (_name_lock);
			name = file_base (_name);
		}
		const std::string dir = _session.audio_path ();
		for (uint32_t c = 0; c < _rings.size (); ++c) {
			const std::string base = name + "-tape" + channel_suffix (c, (uint32_t) _rings.size ());
			std::string path = Glib::build_filename (dir, base + ".wav");
			for (int n = 1; Glib::file_test (path, Glib::FILE_TEST_EXISTS); ++n) {
				path = Glib::build_filename (dir, base + "." + std::to_string (n) + ".wav");
			}
			std::unique_ptr<TapeFile> f = TapeFile::create (path, (int) _session.sample_rate (),
									_session.native_file_data_format (), why);
			if (!f) {
				std::lock_guard<std::mutex> lm (_takes_lock);
				_error = "cannot write a take to \"" + path + "\": " + why;
				files.clear ();
				// paths holds just the files made in this loop, so no older tape is removed.
				for (auto const& p : paths) {
					unlink (p.c_str ());
				}
				return false;
			}
			files.push_back (std::move (f));
			paths.push_back (path);
		}
	}
	// In whole samples: 2 ms at 48000 Hz is 96, and 1 ms at 44100 Hz is 44.
	const samplecnt_t xfade =
		(samplecnt_t) _session.configuration ().get_destructive_xfade_msecs () * _session.sample_rate () / 1000;
	_tape.reset (new TapeWriter (std::move (files), origin, xfade));
	_tape->begin (_take_position.load (std::memory_order_relaxed), why);
	_tape_made = made;
	_tape_marks = 0;
	_tape_chunk.resize (_rings.size ());
	_paths = paths;
	_written = 0;
	std::lock_guard<std::mutex> lm (_sources_lock);
	_take_sources = _sources;
	return true;
}

// Writes the round in _tape_chunk, cut where loop rounds begin. With _written 1000, n 512 and a
// mark at 1200, 200 samples go to the pass in progress, begin() moves to the mark's position, and
// the other 312 follow there.
void
DiskWriter::write_tape (samplecnt_t n)
{
	std::vector<Sample const*> ptrs (_tape_chunk.size ());
	const uint32_t marks = std::min<uint32_t> (_mark_count.load (std::memory_order_acquire), max_passes - 1);
	std::string why;
	bool ok = true;
	for (samplecnt_t done = 0; ok && done < n;) {
		/* a loop round begins: a pass of its own on the tape */
		while (ok && _tape_marks < marks &&
		       _marks[_tape_marks].start.load (std::memory_order_relaxed) <= _written + done) {
			ok = _tape->begin (_marks[_tape_marks].position.load (std::memory_order_relaxed), why);
			++_tape_marks;
		}
		samplecnt_t upto = n;
		if (_tape_marks < marks) {
			// The marks at or before _written + done are used up by now, so upto lies past done
			// and the loop moves on.
			upto = std::min (n, _marks[_tape_marks].start.load (std::memory_order_relaxed) - _written);
		}
		for (size_t c = 0; c < ptrs.size (); ++c) {
			ptrs[c] = _tape_chunk[c].data () + done;
		}
		ok = ok && _tape->write (ptrs.data (), upto - done, why);
		done = upto;
	}
	if (!ok) {
		fail (why);
	}
}

void
DiskWriter::close_tape ()
{
	std::string why;
	// close() runs in any case; its error is told unless the take has failed already.
	if (!_tape->close (why) && !_failed) {
		fail (why);
	}
	Take t;
	t.paths = _paths;
	t.tape = true;
	t.made = _tape_made;
	t.origin = _tape->origin ();
	t.position = _tape->written_from ();
	t.length = _tape->written_to () - _tape->written_from ();
	t.passes = finished_passes (take_passes (_written));
	const samplecnt_t left_out = _tape->left_out ();
	_tape.reset ();
	{
		std::lock_guard<std::mutex> lm (_takes_lock);
		if (left_out > 0) {
			_error += std::string (_error.empty () ? "" : "; ") + std::to_string (left_out) +
				  " samples of the take lay before the start of the tape and were not recorded";
		}
		if (t.length > 0) {
			_takes.push_back (t);
			_passes.insert (_passes.end (), t.passes.begin (), t.passes.end ());
		}
	}
	// A new tape that got nothing is removed; one that was there before stays.
	if (t.length <= 0 && t.made) {
		for (auto const& p : t.paths) {
			unlink (p.c_str ());
		}
	}
	take_done ();
}

// Gives the source already handed out its final path and name instead of making another, so
// whoever got it from midi_write_source() sees this take.
bool
DiskWriter::open_midi_file ()
{
	std::string name;
	{
		std::lock_guard<std::mutex> lm (_name_lock);
		name = file_base (_name);
	}
	const std::string dir = _session.midi_path ();
	++_take_count;
	const std::string base = name + "-" + std::to_string (_take_count);
	/* every take a file of its own, also beside a source whose file is
	 * not written yet */
	std::string path = Glib::build_filename (dir, base + ".mid");
	for (int n = 1; !_session.midi_path_free (path); ++n) {
		path = Glib::build_filename (dir, base + "." + std::to_string (n) + ".mid");
	}
	if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		std::lock_guard<std::mutex> lm (_takes_lock);
		_error = "cannot write a take to \"" + path + "\": the folder is not there";
		return false;
	}
	boost::shared_ptr<MidiSource> src = midi_write_source ();
	src->set_path (path);
	src->set_name (Glib::path_get_basename (path));
	src->set_natural_position (_take_position.load (std::memory_order_relaxed));
	Glib::Threads::Mutex::Lock lm (src->mutex ());
	src->mark_streaming_write_started (lm, 0);
	_midi_open = true;
	_midi_events = 0;
	return true;
}

// Reads one event into h and _midi_chunk. The chunk grows for a long message and does not shrink,
// so h.size, not the chunk's size, says how many bytes count.
bool
DiskWriter::take_midi_event (MidiHeader& h)
{
	/* the process thread puts whole events in: a header is followed by
	 * its bytes */
	if (_midi_ring->read_space () < sizeof (h) ||
	    _midi_ring->read (reinterpret_cast<uint8_t*> (&h), sizeof (h)) != sizeof (h)) {
		return false;
	}
	if (_midi_chunk.size () < h.size) {
		_midi_chunk.resize (h.size);
	}
	return _midi_ring->read (_midi_chunk.data (), h.size) == h.size;
}

// Joins system-exclusive messages that come in pieces; true means that bytes holds a whole message
// of h.size bytes. F0 01 02 is held back, and when 03 F7 follows, five bytes come out with the
// time of the first piece.
bool
DiskWriter::join_sysex (MidiHeader& h, std::vector<uint8_t> const*& bytes)
{
	uint8_t const* d = _midi_chunk.data ();
	if (h.size == 0) {
		return false;
	}
	/* a piece of data bytes (or the end byte alone) goes on the message */
	if (_sysex_open && (d[0] < 0x80 || d[0] == 0xf7)) {
		_sysex.insert (_sysex.end (), d, d + h.size);
		if (d[h.size - 1] != 0xf7) {
			return false;
		}
		_sysex_open = false;
		h.time = _sysex_time;
		h.size = (uint32_t) _sysex.size ();
		bytes = &_sysex;
		return true;
	}
	/* a status byte before the end: that message never ends */
	drop_unended_sysex ();
	if (d[0] == 0xf0 && d[h.size - 1] != 0xf7) {
		_sysex.assign (d, d + h.size);
		_sysex_time = h.time;
		_sysex_open = true;
		return false;
	}
	/* data bytes with no message to go on */
	if (d[0] < 0x80) {
		return false;
	}
	bytes = &_midi_chunk;
	return true;
}

void
DiskWriter::drop_unended_sysex ()
{
	if (!_sysex_open) {
		return;
	}
	_sysex_open = false;
	Kiln::warning << "a system-exclusive message of " << _sysex.size ()
		      << " bytes that never ended was left out of the take" << endmsg;
	_sysex.clear ();
	_sysex.shrink_to_fit ();
}

// The MIDI side of flush(): puts the ring's events into the source, in beats from the take's
// start, and closes the take if st is Ending. After a failure events are still read from the ring,
// but dropped.
void
DiskWriter::flush_midi (int st)
{
	if (!_midi_open && !_failed && !open_midi_file ()) {
		_failed = true;
	}
	boost::shared_ptr<MidiSource> src = midi_write_source ();
	const samplepos_t origin = _take_position.load (std::memory_order_relaxed);
	TempoMap const& map = _session.tempo_map ();
	size_t wrote = 0;
	MidiHeader h;
	std::vector<uint8_t> feed;
	// With an empty ring neither lock is taken; otherwise the tempo map's lock comes before the
	// source's.
	for (bool more = take_midi_event (h); more;) {
		Glib::Threads::RWLock::ReaderLock tl (map.lock ());
		const double q0 = map.quarter_note_at_sample (origin);
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		/* what the ring holds now, under one hold of the locks */
		for (; more; more = take_midi_event (h)) {
			std::vector<uint8_t> const* bytes = nullptr;
			if (_failed || !join_sysex (h, bytes)) {
				continue;
			}
			const int64_t at = origin + h.time;
			// If a quarter note lasts 24000 samples throughout, an event at h.time 36000 gets beat
			// 1.5.
			const Horolog::Beats b = Horolog::Beats::from_double (map.quarter_note_at_sample (at) - q0);
			src->append_event_beats (lm, MidiModel::Event (1, b, h.size, bytes->data ()));
			uint8_t t[sizeof (at)];
			memcpy (t, &at, sizeof (at));
			feed.insert (feed.end (), t, t + sizeof (at));
			feed.insert (feed.end (), bytes->data (), bytes->data () + h.size);
			++wrote;
		}
	}
	if (!feed.empty ()) {
		std::lock_guard<std::mutex> lm (_feed_lock);
		_feed.insert (_feed.end (), feed.begin (), feed.end ());
	}
	_midi_events += wrote;
	if (wrote > 0) {
		// Sent after the feed is stored and with the locks above released, so a listener can call
		// take_gui_feed() at once.
		MidiDataRecorded (boost::weak_ptr<MidiSource> (src)); /* EMIT SIGNAL */
	}
	if (st != Ending) {
		return;
	}
	drop_unended_sysex ();
	bool kept = false;
	if (_midi_open) {
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		if (_midi_events > 0 && !_failed) {
			try {
				src->mark_streaming_write_completed (lm);
				// Not reached if completing the write throws; the file is then unlinked below.
				kept = true;
			} catch (MidiSource::Failed const& e) {
				std::lock_guard<std::mutex> tl (_takes_lock);
				_error = std::string ("cannot write a take: ") + e.what ();
			}
		}
	}
	if (kept) {
		Take t;
		t.paths.push_back (src->path ());
		t.position = origin;
		// The time captured, not that of the last event, so a rest at the end counts.
		t.length = _captured.load (std::memory_order_relaxed);
		t.midi = src;
		t.passes = finished_passes (take_passes (t.length));
		std::lock_guard<std::mutex> lm (_takes_lock);
		_takes.push_back (t);
		_passes.insert (_passes.end (), t.passes.begin (), t.passes.end ());
	} else if (_midi_open) {
		/* a take without events leaves no file */
		unlink (src->path ().c_str ());
	}
	_midi_open = false;
	_midi_events = 0;
	_failed = false;
	new_write_sources ();
	_state.store (Idle, std::memory_order_release);
}

std::vector<std::string>
DiskWriter::finished_keeps ()
{
	std::vector<std::string> k;
	std::lock_guard<std::mutex> lm (_takes_lock);
	k.swap (_keeps);
	return k;
}

std::vector<DiskWriter::Take>
DiskWriter::take_finished ()
{
	std::vector<Take> t;
	{
		std::lock_guard<std::mutex> lm (_takes_lock);
		t.swap (_takes);
		// Cleared along with _takes, so pass 0 is then the running take's first.
		_passes.clear ();
	}
	// A new ring size or a disarming put off while a take ran is carried out here.
	apply_ring_samples ();
	return t;
}

// _capacity shows the new size at once, but the rings may follow later: _wanted_ring keeps the
// request until apply_ring_samples() finds the writer Idle.
void
DiskWriter::set_ring_samples (samplecnt_t ring_samples)
{
	ring_samples = std::max<samplecnt_t> (ring_samples, 8192);
	_ring_samples.store (ring_samples);
	if (_n_channels > 0) {
		_capacity.store (ring_capacity (ring_samples), std::memory_order_release);
	}
	_wanted_ring.store (ring_samples);
	apply_ring_samples ();
}

void
DiskWriter::set_armed (bool yn)
{
	// The same state again needs nothing, unless the writer is armed without rings: then making
	// them is tried again.
	if (_armed.exchange (yn) == yn && (!yn || has_rings ())) {
		return;
	}
	if (yn) {
		/* the rings of the size in force, whatever was asked before */
		_wanted_ring.store (_ring_samples.load ());
	}
	apply_ring_samples ();
}

bool
DiskWriter::has_rings () const
{
	return _has_rings.load (std::memory_order_acquire);
}

// Brings the rings in line with _armed and _wanted_ring; during a take it leaves the request for a
// later call. New rings are made before the process lock is taken, so a cycle waits for the swap
// alone.
void
DiskWriter::apply_ring_samples ()
{
	if (_n_channels == 0 || _state.load (std::memory_order_acquire) != Idle) {
		return;
	}
	const bool armed = _armed.load ();
	const samplecnt_t want = armed ? _wanted_ring.load () : 0;
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> rings;
	if (armed ? want == 0 : !has_rings ()) {
		/* as they should be: nothing to swap, no lock to take */
		return;
	}
	for (uint32_t c = 0; armed && c < _n_channels; ++c) {
		rings.emplace_back (new Kiln::RingBuffer<Sample> ((uint32_t) want));
	}
	/* capture() writes the rings in every cycle of an armed roll, and a
	 * cycle is what starts a take: none runs while the lock is held.
	 * Unarmed, the rings go (none is then made). */
	auto swap = [&] () {
		// Looked at again under the lock, as a cycle may have started a take since the first look.
		if (_state.load (std::memory_order_acquire) != Idle) {
			return;
		}
		_rings.swap (rings);
		_has_rings.store (!_rings.empty (), std::memory_order_release);
		samplecnt_t w = want;
		// Cleared if it is still the size used here; another one asked for meanwhile stays for the
		// next call.
		_wanted_ring.compare_exchange_strong (w, 0);
	};
	if (AudioEngine* e = AudioEngine::instance ()) {
		Kiln::TsanLock lm (e->process_lock ());
		swap ();
	} else {
		swap ();
	}
	/* the old rings go here, outside the lock */
}

// The first of three steps to another channel count: this makes the rings, take_channels() swaps
// them in without allocating, and channels_taken() frees the old ones and makes new sources. It
// returns false and changes nothing for a MIDI writer, zero channels or a take in progress. An
// unarmed writer gets the count without rings.
bool
DiskWriter::prepare_channels (uint32_t n)
{
	if (_midi || n == 0 || _state.load (std::memory_order_acquire) != Idle) {
		return false;
	}
	std::vector<std::unique_ptr<Kiln::RingBuffer<Sample>>> rings;
	for (uint32_t c = 0; _armed.load () && c < n; ++c) {
		rings.emplace_back (new Kiln::RingBuffer<Sample> ((uint32_t) _ring_samples.load ()));
	}
	_pending_rings.swap (rings);
	_pending_channels = n;
	return true;
}

void
DiskWriter::take_channels () noexcept
{
	/* a take begun since keeps the channels it began with */
	if (_pending_channels == 0 || _state.load (std::memory_order_acquire) != Idle) {
		return;
	}
	_rings.swap (_pending_rings);
	_has_rings.store (!_rings.empty (), std::memory_order_release);
	_n_channels.store (_pending_channels);
	_pending_channels = 0;
}

void
DiskWriter::channels_taken ()
{
	/* the rings replaced go here, outside the lock */
	_pending_rings.clear ();
	// If a take kept take_channels() from swapping, the request is dropped here and the old count
	// stays.
	_pending_channels = 0;
	_capacity.store (ring_capacity (_ring_samples.load ()), std::memory_order_release);
	new_write_sources ();
}

// Hands the text over once: a further call gives an empty one until another error is set.
std::string
DiskWriter::take_error ()
{
	std::lock_guard<std::mutex> lm (_takes_lock);
	std::string e;
	e.swap (_error);
	return e;
}

} // namespace SORREL
