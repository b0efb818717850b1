/*
 * Reads Standard MIDI Files into timed events and tempo maps, and writes one-track files. parse ()
 * loads the whole file and walks its chunks with a bounds-checked Reader, while read_track ()
 * separates the playable events from the tempo and meter metas. The reading calls then sort by
 * time; read () and read_tracks () also convert the file's ticks to Horolog's. Writing checks its
 * input and builds the track in memory before the target file is touched. Failures are thrown as
 * SMF::Failed.
 */
#include "tessera/smf.h"

#include "kiln/atomic_file.h"
#include "kiln/file_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Tessera {

namespace {

/* data bytes after a channel status */
int
channel_data_bytes (uint8_t status)
{
	// The low four bits are the channel and do not matter here: 0xc5 counts as 0xc0 and takes one
	// byte.
	switch (status & 0xf0) {
	case 0xc0:
	case 0xd0:
		return 1;
	default:
		return 2;
	}
}

// A cursor over the bytes from begin up to end that throws rather than read past its end. It holds
// references, so the path and the data must outlive it.
class Reader
{
public:
	Reader (std::string const& path, std::vector<uint8_t> const& d, size_t begin, size_t end)
		: _path (path)
		, _d (d)
		, _pos (begin)
		, _end (end)
	{
	}

	bool done () const { return _pos >= _end; }
	size_t pos () const { return _pos; }

	uint8_t byte ()
	{
		if (_pos >= _end) {
			fail ("ends in the middle of an event");
		}
		return _d[_pos++];
	}

	// A big-endian number of n bytes, at most 4: 00 00 01 e0 gives 480.
	uint32_t be (int n)
	{
		uint32_t v = 0;
		while (n--) {
			v = (v << 8) | byte ();
		}
		return v;
	}

	// Seven bits a byte, highest first, with the top bit set on all but the last: 81 48 gives 128
	// + 72 = 200.
	uint32_t vlq ()
	{
		uint32_t v = 0;
		for (int i = 0; i < 4; ++i) {
			uint8_t b = byte ();
			v = (v << 7) | (b & 0x7f);
			if (!(b & 0x80)) {
				return v;
			}
		}
		fail ("has a variable-length number longer than four bytes");
		return 0;
	}

	void skip (uint32_t n)
	{
		// Compared with what is left, because _pos + n could wrap around where size_t is 32 bits
		// wide.
		if (n > _end - _pos) {
			fail ("ends in the middle of an event");
		}
		_pos += n;
	}

	[[noreturn]] void fail (std::string const& why) const
	{
		std::ostringstream s;
		s << "MIDI file \"" << _path << "\" " << why << " (at byte " << _pos << ")";
		throw SMF::Failed (s.str ());
	}

	std::vector<uint8_t> const& data () const { return _d; }

private:
	std::string const& _path;
	std::vector<uint8_t> const& _d;
	size_t _pos;
	size_t _end;
};

struct Timed {
	// Counted from the start of the track, in the file's own division.
	int64_t ticks;
	size_t order;
	std::vector<uint8_t> bytes;
};

/* a track's place among the events read and the names it gives itself */
struct TrackSpan {
	// A half-open range of indices into the event list shared by all tracks. Sorting that list
	// across tracks would make it meaningless.
	size_t first = 0, end = 0;
	std::string name, instrument;
	/* the tick of the end-of-track event, or of the last event read */
	int64_t end_tick = 0;
};

/* metas: the tempo (0x51) and time-signature (0x58) events, their type
 * byte first; the track's first name (0x03) and instrument (0x04) texts
 * go to span */
void
read_track (Reader& r, size_t& order, std::vector<Timed>& out, std::vector<Timed>& metas, TrackSpan& span,
	    int64_t last_tick, uint16_t division)
{
	int64_t ticks = 0;
	// The last channel status, reused when an event leaves its own out; 0 means there is none to
	// reuse.
	uint8_t running = 0;
	while (!r.done ()) {
		ticks += r.vlq ();
		span.end_tick = ticks;
		// A last_tick of 0 means no limit. The check comes before the event type is known, so a
		// late meta or end of track counts too.
		if (last_tick > 0 && ticks > last_tick) {
			r.fail ("has an event later than quarter note " + std::to_string (last_tick / division) +
				", the last an import takes");
		}
		uint8_t status = r.byte ();
		if (status == 0xff) {
			uint8_t type = r.byte ();
			uint32_t len = r.vlq ();
			size_t const at = r.pos ();
			r.skip (len);
			if ((type == 0x03 || type == 0x04) && len > 0) {
				std::string& text = type == 0x03 ? span.name : span.instrument;
				// The first text that is not empty wins; later ones are ignored.
				if (text.empty ()) {
					text.assign (r.data ().begin () + at, r.data ().begin () + at + len);
				}
			}
			if (type == 0x51 || type == 0x58) {
				Timed t { ticks, order++, { type } };
				t.bytes.insert (t.bytes.end (), r.data ().begin () + at, r.data ().begin () + at + len);
				metas.push_back (std::move (t));
			}
			if (type == 0x2f) {
				// Bytes after this in the chunk are not read; parse () moves on by the chunk's
				// stated length.
				return; // end of track
			}
			continue;
		}
		if (status == 0xf0 || status == 0xf7) {
			uint32_t len = r.vlq ();
			size_t at = r.pos ();
			r.skip (len);
			Timed t { ticks, order++, {} };
			// 0xf0 is part of the message and goes back in front. 0xf7 merely introduces raw
			// bytes, so it is dropped, and an empty one yields no event.
			if (status == 0xf0) {
				t.bytes.push_back (0xf0);
			}
			t.bytes.insert (t.bytes.end (), r.data ().begin () + at, r.data ().begin () + at + len);
			if (!t.bytes.empty ()) {
				out.push_back (std::move (t));
			}
			// After a system exclusive event the next channel message must bring its own status.
			running = 0;
			continue;
		}
		std::vector<uint8_t> msg;
		if (status & 0x80) {
			if (status >= 0xf0) {
				r.fail ("has a system message that a file cannot hold");
			}
			running = status;
			msg.push_back (status);
		} else {
			// After 90 3c 40, an event of just 3e 40 is read as 90 3e 40: the byte taken for a
			// status was already the first data byte.
			if (!running) {
				r.fail ("has data without a status byte");
			}
			msg.push_back (running);
			msg.push_back (status); // the first data byte
		}
		// For a one-byte message under a reused status, msg is already complete here and nothing
		// more is read.
		while ((int) msg.size () < 1 + channel_data_bytes (running)) {
			uint8_t b = r.byte ();
			if (b & 0x80) {
				r.fail ("has a message cut short");
			}
			msg.push_back (b);
		}
		out.push_back (Timed { ticks, order++, std::move (msg) });
	}
}

void
put_vlq (std::vector<uint8_t>& o, uint32_t v)
{
	// 32 bits in groups of seven need up to five bytes. They are collected lowest first and sent
	// out in reverse: 200 is stored as 48, 81 and written as 81 48.
	uint8_t buf[5];
	int n = 0;
	buf[n++] = v & 0x7f;
	while (v >>= 7) {
		buf[n++] = 0x80 | (v & 0x7f);
	}
	while (n--) {
		o.push_back (buf[n]);
	}
}

// The lowest n bytes of v, highest first: 480 in two bytes is 01 e0.
void
put_be (std::vector<uint8_t>& o, uint32_t v, int n)
{
	while (n--) {
		o.push_back ((v >> (8 * n)) & 0xff);
	}
}

/* data bytes after a system common or real-time status; -1 for one
 * that has no message of its own */
int
system_data_bytes (uint8_t status)
{
	switch (status) {
	case 0xf1:
	case 0xf3:
		return 1;
	case 0xf2:
		return 2;
	case 0xf6:
	case 0xf8:
	case 0xfa:
	case 0xfb:
	case 0xfc:
	case 0xfe:
	case 0xff:
		return 0;
	default:
		return -1;
	}
}

// True if the bytes are exactly one message with its status: 0x90 needs 3 bytes, 0xf8 needs 1. A
// lone 0xff passes as a system message, while a longer one, such as a meta event, does not.
bool
complete_message (uint8_t const* b, uint32_t n)
{
	if (n == 0) {
		return false;
	}
	if (b[0] == 0xf0) {
		// System exclusive has no fixed length, so only something after the 0xf0 is asked for.
		return n >= 2;
	}
	if (b[0] < 0x80) {
		return false;
	}
	const int data = b[0] >= 0xf0 ? system_data_bytes (b[0]) : channel_data_bytes (b[0]);
	if (data < 0 || (int) n != 1 + data) {
		return false;
	}
	for (uint32_t i = 1; i < n; ++i) {
		if (b[i] & 0x80) {
			return false;
		}
	}
	return true;
}

/* the events and the tempo and meter metas of every track, in the order
 * read; the file's division */
uint16_t
parse (std::string const& path, std::vector<Timed>& events, std::vector<Timed>& metas, SMF::Limits const& limits,
       std::vector<TrackSpan>* spans = nullptr)
{
	std::ifstream f (path, std::ios::binary);
	if (!f) {
		throw SMF::Failed ("cannot open MIDI file \"" + path + "\": " + strerror (errno));
	}
	if (limits.file_bytes > 0) {
		// The size is checked before loading, so a file over the limit is never read into memory.
		// A limit of 0 turns the check off.
		f.seekg (0, std::ios::end);
		std::streamoff const size = f.tellg ();
		f.seekg (0);
		if (size < 0 || (uint64_t) size > limits.file_bytes) {
			throw SMF::Failed ("MIDI file \"" + path + "\" is larger than the " +
					   std::to_string (limits.file_bytes >> 20) + " MB a MIDI file may have here");
		}
	}
	std::vector<uint8_t> d ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());

	Reader head (path, d, 0, d.size ());
	// 14 bytes is the smallest header: 4 of name, 4 of length and 6 of content.
	if (d.size () < 14 || memcmp (d.data (), "MThd", 4) != 0) {
		head.fail ("is not a Standard MIDI File");
	}
	head.skip (4);
	uint32_t hlen = head.be (4);
	if (hlen < 6) {
		head.fail ("has a damaged header");
	}
	uint16_t format = head.be (2);
	uint16_t ntracks = head.be (2);
	uint16_t division = head.be (2);
	if (format > 2) {
		head.fail ("has an unknown format");
	}
	// The top bit marks SMPTE timing. Zero must go as well, because beats_of () divides by the
	// division.
	if (division == 0 || (division & 0x8000)) {
		head.fail ("is timed in SMPTE frames, not in beats");
	}
	// A header may be longer than the 6 bytes used here; the rest is passed over.
	head.skip (hlen - 6);

	int64_t const last_tick = limits.quarter_notes > 0 ? limits.quarter_notes * division : 0;
	size_t order = 0;
	// Reaching the end of the data ends the loop quietly, even if the header announced more
	// tracks.
	for (uint16_t t = 0; t < ntracks && !head.done (); ++t) {
		if (d.size () - head.pos () < 8) {
			head.fail ("ends in a track header");
		}
		// A chunk of another kind is not an error; it is skipped by its length.
		bool is_track = memcmp (d.data () + head.pos (), "MTrk", 4) == 0;
		head.skip (4);
		uint32_t len = head.be (4);
		if (len > d.size () - head.pos ()) {
			head.fail ("has a track longer than the file");
		}
		if (is_track) {
			// A reader of its own, bounded by the chunk, so a damaged track cannot run into the
			// next one. head then skips the full length, wherever tr stopped.
			Reader tr (path, d, head.pos (), head.pos () + len);
			TrackSpan span;
			span.first = events.size ();
			read_track (tr, order, events, metas, span, last_tick, division);
			span.end = events.size ();
			if (spans) {
				spans->push_back (std::move (span));
			}
		}
		head.skip (len);
	}

	return division;
}

} // namespace

namespace {

/* ticks of the file's division to ours, rounded to the nearest */
Horolog::Beats
beats_of (int64_t ticks, uint16_t division)
{
	// Half the division is added before dividing, which rounds to nearest. A tick count equal to
	// the division gives exactly PPQN.
	return Horolog::Beats::ticks ((ticks * Horolog::Beats::PPQN + division / 2) / division);
}

/* the events in time order (stable), in our ticks */
std::vector<SMF::MidiEvent>
in_beats (std::vector<Timed>::iterator b, std::vector<Timed>::iterator e, uint16_t division)
{
	// Sorts the caller's range in place. Being stable, it leaves events at one tick in the order
	// they were read.
	std::stable_sort (b, e, [] (Timed const& x, Timed const& y) { return x.ticks < y.ticks; });
	std::vector<SMF::MidiEvent> out;
	out.reserve (e - b);
	for (; b != e; ++b) {
		out.push_back (SMF::MidiEvent (SMF::midi_event_type, beats_of (b->ticks, division),
					       (uint32_t) b->bytes.size (), b->bytes.data ()));
	}
	return out;
}

/* a meta event at its time in our ticks */
struct Meta {
	int64_t ticks;
	std::vector<uint8_t> bytes;
};

/* each tempo and meter change as meta events, in time order */
std::vector<Meta>
tempo_metas (std::string const& path, SMF::TempoMap const& tempos)
{
	std::vector<Meta> metas;
	SMF::Tempo const* before = nullptr;
	for (SMF::Tempo const& t : tempos.tempos) {
		// A map whose ppqn is 0 is taken to be in our ticks already.
		const int64_t ppqn = tempos.ppqn ? tempos.ppqn : Horolog::Beats::PPQN;
		const int64_t ticks = t.time_pulses * Horolog::Beats::PPQN / ppqn;
		if (ticks < 0) {
			throw SMF::Failed ("cannot write MIDI file \"" + path + "\": a tempo lies before its start");
		}
		const uint32_t us = t.microseconds_per_quarter_note;
		// The file has three bytes for the tempo, so 0xffffff is the largest that fits.
		if (us == 0 || us > 0xffffff) {
			throw SMF::Failed ("cannot write MIDI file \"" + path + "\": a tempo is out of range");
		}
		// The file stores the denominator as a power of two: 8 gives shift 3. For 6 the loop also
		// stops at 3, and as 1 << 3 is not 6 the signature is refused below.
		int shift = 0;
		while (shift < 8 && (1 << shift) < t.denominator) {
			++shift;
		}
		if (t.numerator < 1 || t.numerator > 255 || shift > 7 || (1 << shift) != t.denominator ||
		    t.clocks_per_click < 0 || t.clocks_per_click > 255 || t.notes_per_note < 1 ||
		    t.notes_per_note > 255) {
			throw SMF::Failed ("cannot write MIDI file \"" + path +
					   "\": a time signature cannot be written");
		}
		// Only what differs from the entry before is written; the first entry writes both its
		// tempo and its meter.
		if (!before || before->microseconds_per_quarter_note != us) {
			metas.push_back (
				{ ticks,
				  { 0xff, 0x51, 0x03, (uint8_t) (us >> 16), (uint8_t) (us >> 8), (uint8_t) us } });
		}
		if (!before || before->numerator != t.numerator || before->denominator != t.denominator ||
		    before->clocks_per_click != t.clocks_per_click || before->notes_per_note != t.notes_per_note) {
			metas.push_back ({ ticks,
					   { 0xff, 0x58, 0x04, (uint8_t) t.numerator, (uint8_t) shift,
					     (uint8_t) t.clocks_per_click, (uint8_t) t.notes_per_note } });
		}
		before = &t;
	}
	std::stable_sort (metas.begin (), metas.end (),
			  [] (Meta const& a, Meta const& b) { return a.ticks < b.ticks; });
	return metas;
}

} // namespace

std::vector<SMF::MidiEvent>
SMF::read (std::string const& path, Limits const& limits, Horolog::Beats* end)
{
	std::vector<Timed> events, metas;
	std::vector<TrackSpan> spans;
	uint16_t const division = parse (path, events, metas, limits, &spans);
	// The latest end among the tracks, which may lie after the last event when a track ends in
	// silence.
	if (end) {
		int64_t last = 0;
		for (TrackSpan const& s : spans) {
			last = std::max (last, s.end_tick);
		}
		*end = beats_of (last, division);
	}
	return in_beats (events.begin (), events.end (), division);
}

std::vector<SMF::Track>
SMF::read_tracks (std::string const& path, Limits const& limits)
{
	std::vector<Timed> events, metas;
	std::vector<TrackSpan> spans;
	uint16_t const division = parse (path, events, metas, limits, &spans);
	if (limits.tracks > 0) {
		// Only tracks that hold events count toward the limit. One with nothing but tempo or names
		// is still returned, without events.
		size_t const full = (size_t) std::count_if (spans.begin (), spans.end (),
							    [] (TrackSpan const& s) { return s.end > s.first; });
		if (full > limits.tracks) {
			throw Failed ("MIDI file \"" + path + "\" has " + std::to_string (full) +
				      " tracks of events, more than the " + std::to_string (limits.tracks) +
				      " an import takes");
		}
	}
	std::vector<Track> tracks;
	for (TrackSpan& s : spans) {
		Track t;
		t.name = std::move (s.name);
		t.instrument = std::move (s.instrument);
		// Each track is sorted within its own span, so the other spans' indices stay right.
		t.events = in_beats (events.begin () + s.first, events.begin () + s.end, division);
		t.end = beats_of (s.end_tick, division);
		tracks.push_back (std::move (t));
	}
	return tracks;
}

SMF::TempoMap
SMF::read_tempo_map (std::string const& path, Limits const& limits)
{
	std::vector<Timed> events, metas;
	TempoMap map;
	map.ppqn = parse (path, events, metas, limits);
	std::stable_sort (metas.begin (), metas.end (),
			  [] (Timed const& a, Timed const& b) { return a.ticks < b.ticks; });
	// The format's defaults until a meta says otherwise: 120 quarter notes a minute in 4/4. Each
	// entry holds the full state, so a tempo change repeats the current meter. A file without such
	// metas gives an empty list.
	Tempo now { 0, 500000, 4, 4, 24, 8 };
	for (Timed const& m : metas) {
		std::vector<uint8_t> const& b = m.bytes;
		if (b[0] == 0x51) {
			// The type byte and three bytes of tempo: 07 a1 20 is 500000 microseconds. Any other
			// length becomes 0 and is refused.
			uint32_t const us =
				b.size () == 4 ? ((uint32_t) b[1] << 16) | ((uint32_t) b[2] << 8) | b[3] : 0;
			if (us == 0) {
				throw Failed ("MIDI file \"" + path + "\" has a damaged tempo");
			}
			// Fewer microseconds mean a faster tempo: 500000 is reported as 60000000 / 500000 =
			// 120.
			if (us < limits.shortest_quarter_note_us) {
				throw Failed ("MIDI file \"" + path + "\" has a tempo of " +
					      std::to_string (60000000 / us) +
					      " quarter notes a minute, faster than the " +
					      std::to_string (60000000 / limits.shortest_quarter_note_us) +
					      " a tempo map takes");
			}
			now.microseconds_per_quarter_note = us;
		} else {
			/* a denominator is a power of two: past 2^7 nothing writes one */
			if (b.size () != 5 || b[1] == 0 || b[2] > 7 || b[4] == 0) {
				throw Failed ("MIDI file \"" + path + "\" has a damaged time signature");
			}
			now.numerator = b[1];
			now.denominator = 1 << b[2];
			now.clocks_per_click = b[3];
			now.notes_per_note = b[4];
		}
		now.time_pulses = m.ticks;
		/* changes at one time are one change */
		if (!map.tempos.empty () && map.tempos.back ().time_pulses == m.ticks) {
			map.tempos.back () = now;
		} else {
			map.tempos.push_back (now);
		}
		if (limits.tempo_changes > 0 && map.tempos.size () > limits.tempo_changes) {
			throw Failed ("MIDI file \"" + path + "\" has more than the " +
				      std::to_string (limits.tempo_changes) +
				      " tempo and meter changes a tempo map takes");
		}
	}
	return map;
}

void
SMF::write (std::string const& path, std::vector<MidiEvent> const& events, Horolog::Beats end)
{
	write (path, events, TempoMap (), end);
}

void
SMF::write (std::string const& path, std::vector<MidiEvent> const& events, TempoMap const& tempos, Horolog::Beats end)
{
	std::vector<Meta> const metas = tempo_metas (path, tempos);

	// Pointers into events, so sorting does not move the caller's data.
	std::vector<MidiEvent const*> sorted;
	for (auto const& e : events) {
		if (e.time () < Horolog::Beats ()) {
			throw Failed ("cannot write MIDI file \"" + path + "\": an event lies before its start");
		}
		if (!complete_message (e.buffer (), e.size ())) {
			throw Failed ("cannot write MIDI file \"" + path +
				      "\": an event is not a complete MIDI message");
		}
		sorted.push_back (&e);
	}
	std::stable_sort (sorted.begin (), sorted.end (),
			  [] (MidiEvent const* a, MidiEvent const* b) { return a->time () < b->time (); });

	std::vector<uint8_t> trk;
	int64_t last = 0;
	// Writes the time since the last event, as each track event must start with it. A gap of
	// 0x10000000 becomes one empty text event after 0x0fffffff ticks and then a delta of 1.
	auto advance_to = [&trk, &last] (int64_t t) {
		int64_t delta = t - last;
		while (delta > 0x0fffffff) { // the largest delta: pad with empty text events
			put_vlq (trk, 0x0fffffff);
			trk.insert (trk.end (), { 0xff, 0x01, 0x00 });
			delta -= 0x0fffffff;
		}
		put_vlq (trk, (uint32_t) delta);
		last = t;
	};
	size_t next_meta = 0;
	/* a change at an event's time comes before it */
	auto metas_until = [&] (int64_t t) {
		for (; next_meta < metas.size () && metas[next_meta].ticks <= t; ++next_meta) {
			advance_to (metas[next_meta].ticks);
			trk.insert (trk.end (), metas[next_meta].bytes.begin (), metas[next_meta].bytes.end ());
		}
	};
	for (MidiEvent const* e : sorted) {
		int64_t t = e->time ().to_ticks ();
		metas_until (t);
		advance_to (t);
		uint8_t const* b = e->buffer ();
		// The length leaves out the 0xf0 itself: f0 7e f7 is written as f0 02 7e f7.
		if (b[0] == 0xf0) {
			trk.push_back (0xf0);
			put_vlq (trk, e->size () - 1);
			trk.insert (trk.end (), b + 1, b + e->size ());
		} else if (b[0] > 0xf0) {
			/* a file holds system common and real-time messages only
			 * escaped; they read back as their own bytes */
			trk.push_back (0xf7);
			put_vlq (trk, e->size ());
			trk.insert (trk.end (), b, b + e->size ());
		} else {
			// The status is written every time, never left out as a repeat.
			trk.insert (trk.end (), b, b + e->size ());
		}
	}
	// Writes the tempo and meter changes that come after the last event.
	metas_until (INT64_MAX);
	// An end earlier than the last thing written is moved there, since a delta cannot be negative.
	advance_to (std::max<int64_t> (last, end.to_ticks ()));
	trk.insert (trk.end (), { 0xff, 0x2f, 0x00 });

	std::vector<uint8_t> file = { 'M', 'T', 'h', 'd' };
	// A 6-byte header: format 0, one track, timed in our own ticks.
	put_be (file, 6, 4);
	put_be (file, 0, 2);
	put_be (file, 1, 2);
	put_be (file, Horolog::Beats::PPQN, 2);
	file.insert (file.end (), { 'M', 'T', 'r', 'k' });
	// The track's length goes in front of it, which is why the track is built completely first.
	put_be (file, (uint32_t) trk.size (), 4);
	file.insert (file.end (), trk.begin (), trk.end ());

	std::string why;
	if (!Kiln::may_replace_file (path, why)) {
		throw Failed ("cannot write MIDI file: " + why);
	}
	/* made anew: what was left under that name is not written through */
	Kiln::AtomicFile out (path, Kiln::AtomicFile::fixed_temporary);
	// Stops at the first step that fails, which leaves its reason in why; commit () runs only
	// after everything was written.
	if (!out.open (why) || !out.write (file.data (), file.size (), why) || !out.commit (why)) {
		throw Failed ("cannot write MIDI file: " + why);
	}
}

} // namespace Tessera
