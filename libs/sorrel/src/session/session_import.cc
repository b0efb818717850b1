#include "sorrel/audio_region.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <mpg123.h>
#include <samplerate.h>
#include <sndfile.h>

#include <tessera/smf.h>

#include <kiln/compose.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/import_status.h"
#include "sorrel/meter.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/src_file_source.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

/* frames read (and converted) between looks at cancel */
const sf_count_t import_block = 16384;

/* what names the sources and regions of a file: its name without the
 * extension, as valid text (a file's name may hold any bytes) */
std::string
base_name_of (std::string const& path)
{
	std::string base = xml_valid_text (Glib::path_get_basename (path));
	std::string::size_type dot = base.rfind ('.');
	if (dot != std::string::npos && dot > 0) {
		base = base.substr (0, dot);
	}
	return base;
}

/* libsndfile shortens a header that claims more data than the file holds
 * and says so only in its log ("data : CLAIMED (should be FOUND)"). A
 * claim of 0xFFFFFFFF (or 0) is no claim: a writer to a pipe, which cannot
 * go back to the header, leaves the size so, and the data runs to the
 * file's end, which libsndfile then reads. */
bool
data_cut_short (SNDFILE* sf)
{
	char log[4096];
	log[0] = 0;
	sf_command (sf, SFC_GET_LOG_INFO, log, sizeof (log));
	for (char const* at = strstr (log, "(should be"); at; at = strstr (at + 1, "(should be")) {
		char const* line = at;
		while (line > log && line[-1] != '\n') {
			--line;
		}
		char const* colon = strchr (line, ':');
		unsigned long long claimed = 0;
		if (!colon || colon > at || sscanf (colon + 1, "%llu", &claimed) != 1 ||
		    (claimed != 0xffffffffULL && claimed != 0)) {
			return true;
		}
	}
	return false;
}

/* MPEG audio is decoded here, not by libsndfile: libsndfile reads no
 * further than the length it reports, which is a guess from the file's size
 * and its first frame's bit rate unless an Info (Xing) header gives it, so
 * a file of a varying bit rate came in cut and tags made a whole one look
 * cut. Here every frame is read to the end of the data; a length is held
 * against the file only where the encoder's Info header gives it. */
class MpegFile
{
public:
	~MpegFile ()
	{
		if (_mh) {
			mpg123_delete (_mh);
		}
		if (_fd >= 0) {
			::close (_fd);
		}
	}

	bool open (std::string const& path, std::string& why)
	{
		struct stat st;
		_fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		if (_fd < 0 || ::fstat (_fd, &st) != 0 || !S_ISREG (st.st_mode)) {
			why = "it cannot be opened again";
			return false;
		}
		int err = MPG123_OK;
		_mh = mpg123_new (nullptr, &err);
		if (!_mh) {
			why = std::string ("the MPEG decoder cannot start (") + mpg123_plain_strerror (err) + ")";
			return false;
		}
		long rate = 0;
		int enc = 0;
		mpg123_param (_mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.);
		if (mpg123_open_fd (_mh, _fd) != MPG123_OK ||
		    mpg123_getformat (_mh, &rate, &_channels, &enc) != MPG123_OK) {
			return failed (why);
		}
		_rate = rate;
		/* the first frame's format for the whole file */
		mpg123_format_none (_mh);
		if (mpg123_format (_mh, rate, _channels, MPG123_ENC_FLOAT_32) != MPG123_OK) {
			return failed (why);
		}
		const off_t length = mpg123_length (_mh);
		_length = length > 0 ? (sf_count_t) length : 0;
		/* the encoder's delay comes with the Info header's count of frames */
		long delay = -1;
		double unused = 0.;
		_length_given = length > 0 && mpg123_getstate (_mh, MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK &&
				delay >= 0;
		return true;
	}

	int channels () const { return _channels; }
	int rate () const { return (int) _rate; }
	/* the Info header's length, or a guess from the file's size */
	sf_count_t length () const { return _length; }
	bool length_given () const { return _length_given; }

	/* up to n frames, fewer only at the end; -1 with why on an error */
	sf_count_t read (float* to, sf_count_t n, std::string& why)
	{
		const size_t frame = sizeof (float) * (size_t) _channels;
		const size_t want = (size_t) n * frame;
		size_t have = 0;
		while (have < want && !_done) {
			size_t got = 0;
			const int rv =
				mpg123_read (_mh, reinterpret_cast<unsigned char*> (to) + have, want - have, &got);
			have += got;
			if (rv == MPG123_DONE) {
				_done = true;
			} else if (rv == MPG123_NEW_FORMAT) {
				long rate = 0;
				int channels = 0, enc = 0;
				mpg123_getformat (_mh, &rate, &channels, &enc);
				if (rate != _rate || channels != _channels || enc != MPG123_ENC_FLOAT_32) {
					why = "its rate or channels change within the file";
					return -1;
				}
			} else if (rv != MPG123_OK) {
				failed (why);
				return -1;
			}
		}
		return (sf_count_t) (have / frame);
	}

private:
	bool failed (std::string& why)
	{
		why = std::string ("the MPEG decoder cannot read it (") + mpg123_strerror (_mh) + ")";
		return false;
	}

	int _fd = -1;
	mpg123_handle* _mh = nullptr;
	long _rate = 0;
	int _channels = 0;
	sf_count_t _length = 0;
	bool _length_given = false;
	bool _done = false;
};

void
drop_files (std::vector<boost::shared_ptr<AudioFileSource>> const& made)
{
	for (auto const& s : made) {
		::unlink (s->path ().c_str ());
	}
}

/* No codec libsndfile reads gives more frames than this from one byte of
 * a file (a FLAC block of silence comes nearest): a header that claims
 * more lies about the length. */
const sf_count_t most_frames_per_byte = 8192;

/* bytes of each sample of each channel, for the formats that store them
 * plainly; 0 for those that compress */
int
plain_sample_bytes (int format)
{
	/* FLAC names the depth it decodes to */
	if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
		return 0;
	}
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
	case SF_FORMAT_ULAW:
	case SF_FORMAT_ALAW:
		return 1;
	case SF_FORMAT_PCM_16:
		return 2;
	case SF_FORMAT_PCM_24:
		return 3;
	case SF_FORMAT_PCM_32:
	case SF_FORMAT_FLOAT:
		return 4;
	case SF_FORMAT_DOUBLE:
		return 8;
	}
	return 0;
}

/* An audio file read at the session's rate, a block at a time. What its
 * header claims (channels, rate, length) is checked against the file
 * before anything is allocated for it, and no block is larger than a
 * bound, whatever the rates. Throws Session::Failed naming the file. */
class ConvertingReader
{
public:
	/* what: the work the message names */
	ConvertingReader (Session& session, std::string const& path, SrcQuality quality, char const* what = "import")
		: _path (path)
		, _what (what)
		, _sf (nullptr, sf_close)
		, _src (nullptr, src_delete)
	{
		std::string why;
		SNDFILE* sf = AudioFileSource::open_for_reading (path, _info, why);
		if (!sf) {
			fail (why);
		}
		_sf.reset (sf);
		if ((_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
			open_mpeg ();
		}
		if (_info.channels < 1 || _info.channels > 64 || _info.samplerate <= 0) {
			fail ("unsupported channel count or rate");
		}
		if (_sf && data_cut_short (_sf.get ())) {
			fail ("the file is truncated");
		}
		/* libsndfile's word for a length it could not find: the end of
		 * the stream is missing */
		if (_info.frames == SF_COUNT_MAX || _info.frames < 0) {
			fail ("its length cannot be read (the file is damaged or cut short)");
		}
		struct stat st;
		const off_t size = ::stat (path.c_str (), &st) == 0 ? st.st_size : 0;
		const int plain = plain_sample_bytes (_info.format);
		const sf_count_t most = plain > 0 ? (sf_count_t) size / ((sf_count_t) plain * _info.channels)
						  : (sf_count_t) size * most_frames_per_byte;
		if (_info.frames > most && !_estimated) {
			fail (string_compose ("its header claims %1 frames, more than the file can hold",
					      _info.frames));
		}
		_ratio = (double) session.sample_rate () / _info.samplerate;
		_convert = _info.samplerate != (int) session.sample_rate ();
		/* exact, where the product of the ratio rounds either way */
		_expected =
			_convert ? (samplecnt_t) ((__int128) _info.frames * session.sample_rate () / _info.samplerate)
				 : (samplecnt_t) _info.frames;
		if (_convert && !src_is_valid_ratio (_ratio)) {
			fail (string_compose ("its rate of %1 Hz cannot be converted to the session's %2 Hz",
					      _info.samplerate, session.sample_rate ()));
		}
		if (_convert) {
			int err = 0;
			_src.reset (src_new (SrcFileSource::converter_for (quality), _info.channels, &err));
			if (!_src) {
				fail (std::string ("rate conversion failed (") + src_strerror (err) + ")");
			}
		}
		/* a block read gives at most about import_block frames out */
		_block = std::max<sf_count_t> (
			16, std::min<sf_count_t> (import_block, (sf_count_t) (import_block / _ratio)));
		_in.resize ((size_t) _block * _info.channels);
		_out.resize ((size_t) ((double) _block * std::max (1.0, _ratio) + 256) * _info.channels);
	}

	int channels () const { return _info.channels; }
	/* the length the file gives, at the session's rate */
	samplecnt_t expected_length () const { return _expected; }
	float progress () const
	{
		return _info.frames > 0 ? std::min (1.f, (float) _read / (float) _info.frames) : 0.f;
	}

	/* Hands the next converted frames (interleaved) to take; false at
	 * the end of the file. */
	template <typename Take>
	bool next (Take&& take)
	{
		if (_end) {
			return false;
		}
		const int nch = _info.channels;
		std::string why;
		const sf_count_t n = _mpeg ? _mpeg->read (_in.data (), _block, why)
					   : sf_readf_float (_sf.get (), _in.data (), _block);
		if (n < 0 || (!_mpeg && sf_error (_sf.get ()) != SF_ERR_NO_ERROR)) {
			fail (_mpeg ? why : std::string (sf_strerror (_sf.get ())));
		}
		_read += n;
		_end = n < _block;
		if (_end && _read < _info.frames && !_estimated) {
			fail ("the file ends before the length its header gives");
		}
		if (!_convert) {
			take (_in.data (), (long) n);
			return true;
		}
		SRC_DATA d;
		memset (&d, 0, sizeof (d));
		d.data_in = _in.data ();
		d.input_frames = (long) n;
		d.src_ratio = _ratio;
		d.end_of_input = _end ? 1 : 0;
		/* the converter may hold frames back: drain until it takes all
		 * the input (and, at the end, gives no more) */
		for (;;) {
			d.data_out = _out.data ();
			d.output_frames = (long) (_out.size () / nch);
			const int err = src_process (_src.get (), &d);
			if (err) {
				fail (std::string ("rate conversion failed (") + src_strerror (err) + ")");
			}
			/* a converter of several channels gives a frame more at
			 * the end than one of a single channel: none past the
			 * length the file has at this rate */
			const long room =
				_estimated ? d.output_frames_gen : (long) std::max<samplecnt_t> (0, _expected - _given);
			const long n_out = std::min (room, d.output_frames_gen);
			take (_out.data (), n_out);
			_given += n_out;
			d.data_in += (size_t) d.input_frames_used * nch;
			d.input_frames -= d.input_frames_used;
			if (d.input_frames == 0 && (!_end || d.output_frames_gen == 0)) {
				break;
			}
		}
		return true;
	}

private:
	/* decoded by the MPEG decoder itself, to the end of its data */
	void open_mpeg ()
	{
		_sf.reset ();
		_mpeg.reset (new MpegFile);
		std::string why;
		if (!_mpeg->open (_path, why)) {
			fail (why);
		}
		_info.channels = _mpeg->channels ();
		_info.samplerate = _mpeg->rate ();
		_info.frames = _mpeg->length ();
		_estimated = !_mpeg->length_given ();
	}

	[[noreturn]] void fail (std::string const& why) const
	{
		throw Session::Failed (std::string ("Cannot ") + _what + " \"" + _path + "\": " + why);
	}

	std::string _path;
	char const* _what;
	SF_INFO _info;
	std::unique_ptr<SNDFILE, int (*) (SNDFILE*)> _sf;
	std::unique_ptr<SRC_STATE, SRC_STATE* (*) (SRC_STATE*)> _src;
	std::unique_ptr<MpegFile> _mpeg;
	double _ratio = 1.0;
	bool _convert = false;
	sf_count_t _block = import_block;
	std::vector<Sample> _in;
	std::vector<Sample> _out;
	sf_count_t _read = 0;
	samplecnt_t _expected = 0;
	samplecnt_t _given = 0;
	bool _end = false;
	/* the length is the header's guess: the file is read to its end */
	bool _estimated = false;
};

std::vector<boost::shared_ptr<AudioFileSource>>
import_audio (Session& session, std::string const& path, SrcQuality quality, ImportStatus* st)
{
	ConvertingReader reader (session, path, quality);
	const int nch = reader.channels ();
	std::string const base = base_name_of (path);
	std::vector<std::unique_ptr<AudioFileSource::Writer>> writers;
	auto failed = [&] (std::string const& why) {
		return Session::Failed ("Cannot import \"" + path + "\": " + why);
	};
	try {
		for (int c = 0; c < nch; ++c) {
			std::string name = base;
			if (nch == 2) {
				name += (c == 0 ? "-L" : "-R");
			} else if (nch > 2) {
				name += "-" + std::to_string (c + 1);
			}
			writers.emplace_back (new AudioFileSource::Writer (session, name));
		}
		/* one channel of a block at a time: memory stays at a block */
		std::vector<Sample> one;
		auto write = [&] (Sample const* frames, long n) {
			one.resize ((size_t) n);
			for (int c = 0; c < nch; ++c) {
				for (long i = 0; i < n; ++i) {
					one[(size_t) i] = frames[(size_t) i * nch + c];
				}
				writers[c]->write (one.data (), n);
			}
		};
		while (reader.next (write)) {
			if (st && st->cancel.load ()) {
				return std::vector<boost::shared_ptr<AudioFileSource>> ();
			}
			if (st) {
				st->progress = reader.progress ();
			}
		}
	} catch (AudioFileSource::Failed const& e) {
		throw failed (e.what ());
	}

	std::vector<boost::shared_ptr<AudioFileSource>> made;
	try {
		for (auto& w : writers) {
			made.push_back (w->finish ());
		}
	} catch (AudioFileSource::Failed const& e) {
		drop_files (made);
		throw failed (e.what ());
	}
	for (auto& s : made) {
		s->set_origin (path);
		s->analyse_onsets ();
		session.media ().add_source (s);
	}
	if (!made.empty () && !made.front ()->empty ()) {
		Region::SourceList sl (made.begin (), made.end ());
		session.media ().add_whole_file_region (
			AudioRegion::create (session, sl, base, 0, made.front ()->length ()));
	}
	return made;
}

/* a name a file of ours may carry: one line, no folder, no hidden file,
 * bounded; what the file gave otherwise */
std::string
file_safe (std::string const& text)
{
	std::string out;
	for (char c : text) {
		unsigned char const u = (unsigned char) c;
		out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) ? '_' : c;
	}
	size_t const b = out.find_first_not_of (" .");
	size_t const e = out.find_last_not_of (' ');
	out = b == std::string::npos ? std::string () : out.substr (b, e - b + 1);
	if (out.size () > 64) {
		out.resize (64);
		/* not in the middle of a character */
		while (!out.empty () && ((unsigned char) out.back () & 0xc0) == 0x80) {
			out.pop_back ();
		}
		if (!out.empty () && ((unsigned char) out.back () & 0x80)) {
			out.pop_back ();
		}
	}
	return out;
}

/* the label of the n-th track (from 1) by the chosen source, the track's
 * number where the file gives no such name */
std::string
track_label (Tessera::SMF::Track const& t, int n, MidiTrackNameSource by)
{
	/* the file's bytes in no known encoding: made valid text (Latin-1
	 * where they are not UTF-8), as the session file holds only that */
	std::string label;
	if (by == SMFInstrumentName) {
		label = file_safe (xml_valid_text (t.instrument));
	}
	if (by == SMFTrackName || (by == SMFInstrumentName && label.empty ())) {
		label = file_safe (xml_valid_text (t.name));
	}
	return label.empty () ? "t" + std::to_string (n) : label;
}

boost::shared_ptr<MidiSource>
smf_source (Session& session, std::string const& path, std::string const& name,
	    std::vector<Tessera::SMF::MidiEvent> const& events, Horolog::Beats end)
{
	std::string file = Glib::build_filename (session.midi_path (), name + ".mid");
	for (int n = 1; !session.media ().midi_path_free (file); ++n) {
		file = Glib::build_filename (session.midi_path (), name + "-" + std::to_string (n) + ".mid");
	}
	boost::shared_ptr<MidiSource> src;
	try {
		src.reset (new MidiSource (session, file, MidiSource::Writable | MidiSource::Removable));
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		for (auto const& ev : events) {
			src->append_event_beats (lm, ev);
		}
		src->set_end (lm, end);
		src->mark_streaming_write_completed (lm);
	} catch (MidiSource::Failed const& e) {
		::unlink (file.c_str ());
		throw Session::Failed (std::string ("Cannot import \"") + path + "\": " + e.what ());
	}
	src->set_name (name);
	src->set_origin (path);
	return src;
}

/* the MIDI channel (0 to 15) of a channel message, -1 for anything else */
int
channel_of (Tessera::SMF::MidiEvent const& ev)
{
	uint8_t const* b = ev.buffer ();
	return b && ev.size () > 0 && b[0] >= 0x80 && b[0] < 0xf0 ? (b[0] & 0x0f) : -1;
}

/* A track's events by the channels they use, lowest channel first; what
 * belongs to no channel (system exclusive) goes with the first, so that
 * it is sent once. A track of one channel or none stays whole. */
std::vector<std::pair<int, std::vector<Tessera::SMF::MidiEvent>>>
split_by_channel (std::vector<Tessera::SMF::MidiEvent> const& events)
{
	std::vector<std::vector<Tessera::SMF::MidiEvent>> by (16);
	int first = -1;
	for (auto const& ev : events) {
		int const c = channel_of (ev);
		if (c >= 0 && (first < 0 || c < first)) {
			first = c;
		}
	}
	std::vector<std::pair<int, std::vector<Tessera::SMF::MidiEvent>>> parts;
	if (first < 0) {
		parts.emplace_back (-1, events);
		return parts;
	}
	for (auto const& ev : events) {
		int const c = channel_of (ev);
		by[(size_t) (c < 0 ? first : c)].push_back (ev);
	}
	for (int c = 0; c < 16; ++c) {
		if (!by[(size_t) c].empty ()) {
			parts.emplace_back (c, std::move (by[(size_t) c]));
		}
	}
	return parts;
}

/* One source and whole-file region for each track of the file that holds
 * events (one, empty, for a file without any); split, one for each
 * channel a track uses. A source is named after the file, then the track
 * when several tracks come in, then "ch" and the channel's number (from
 * 1) when its track was split. */
std::vector<boost::shared_ptr<MidiSource>>
import_smf (Session& session, std::string const& path, MidiTrackNameSource by, bool split_channels)
{
	std::vector<Tessera::SMF::Track> tracks;
	try {
		tracks = Tessera::SMF::read_tracks (path, midi_import_limits ());
	} catch (Tessera::SMF::Failed const& e) {
		throw Session::Failed (std::string ("Cannot import \"") + path + "\": " + e.what ());
	}
	struct Split {
		std::string name;
		std::vector<Tessera::SMF::MidiEvent> events;
		Horolog::Beats end;
	};
	std::vector<Split> wanted;
	/* every part of the file is as long as the file: a conductor track's
	 * end counts for the others */
	Horolog::Beats end;
	for (Tessera::SMF::Track const& t : tracks) {
		end = std::max (end, t.end);
	}
	std::string const base = base_name_of (path);
	size_t const voiced = (size_t) std::count_if (tracks.begin (), tracks.end (),
						      [] (Tessera::SMF::Track const& t) { return !t.events.empty (); });
	for (size_t i = 0; i < tracks.size (); ++i) {
		if (tracks[i].events.empty ()) {
			continue;
		}
		/* a file of one voice keeps the file's name */
		std::string const name = voiced > 1 ? base + "-" + track_label (tracks[i], (int) i + 1, by) : base;
		if (!split_channels) {
			wanted.push_back (Split { name, std::move (tracks[i].events), end });
			continue;
		}
		auto parts = split_by_channel (tracks[i].events);
		for (auto& p : parts) {
			std::string const n = parts.size () > 1 ? name + "-ch" + std::to_string (p.first + 1) : name;
			wanted.push_back (Split { n, std::move (p.second), end });
		}
	}
	if (wanted.empty ()) {
		wanted.push_back (Split { base, {}, end });
	}
	/* made with the first MIDI track or import */
	g_mkdir_with_parents (session.midi_path ().c_str (), 0755);
	std::vector<boost::shared_ptr<MidiSource>> made;
	try {
		for (auto const& w : wanted) {
			made.push_back (smf_source (session, path, w.name, w.events, w.end));
		}
	} catch (...) {
		/* all of the file or nothing */
		for (auto const& s : made) {
			::unlink (s->path ().c_str ());
		}
		throw;
	}
	TempoMap const& map = session.tempo_map ();
	for (auto const& src : made) {
		session.media ().add_source (src);
		/* as long as its beats last from the map's start, which need not
		 * be the session's */
		const samplecnt_t len = map.sample_at_quarter_note_rounded (src->length_beats ().to_double ()) -
					map.sample_at_quarter_note_rounded (0.0);
		if (len > 0) {
			Region::SourceList sl (1, src);
			session.media ().add_whole_file_region (MidiRegion::create (session, sl, src->name (), 0, len));
		}
	}
	return made;
}

} // namespace

Tessera::SMF::Limits
midi_import_limits ()
{
	Tessera::SMF::Limits l;
	l.file_bytes = (size_t) 16 << 20;
	/* 14 hours at 120 quarter notes a minute */
	l.quarter_notes = 100000;
	l.tracks = 256;
	l.tempo_changes = 10000;
	/* 1000 quarter notes a minute, as fast as the tempo dialog goes */
	l.shortest_quarter_note_us = 60000;
	return l;
}

bool
looks_like_smf (std::string const& path)
{
	const int fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	struct stat st;
	char head[4] = { 0, 0, 0, 0 };
	const bool yes = ::fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && ::read (fd, head, 4) == 4 &&
			 !memcmp (head, "MThd", 4);
	::close (fd);
	return yes;
}

std::vector<boost::shared_ptr<AudioFileSource>>
SessionMedia::import_audio_file (std::string const& path)
{
	return import_audio (_session, path, SrcGood, nullptr);
}

void
SessionMedia::drop_imported_sources (std::vector<boost::shared_ptr<AudioFileSource>> const& made)
{
	std::set<Kiln::ID> ids;
	for (auto const& s : made) {
		ids.insert (s->id ());
		remove_source (s);
	}
	drop_whole_file_regions_of (ids);
	drop_files (made);
}

uint32_t
SessionMedia::count_sources_by_origin (std::string const& path) const
{
	uint32_t n = 0;
	for (auto const& s : sources ()) {
		if (s.second->origin () == path) {
			++n;
		}
	}
	return n;
}

boost::shared_ptr<AudioFileSource>
SessionMedia::audio_source_by_path_and_channel (std::string const& path, uint16_t channel) const
{
	for (auto const& s : sources ()) {
		boost::shared_ptr<AudioFileSource> a = boost::dynamic_pointer_cast<AudioFileSource> (s.second);
		if (a && a->path () == path && a->channel () == channel) {
			return a;
		}
	}
	return boost::shared_ptr<AudioFileSource> ();
}

void
SessionMedia::import_files (ImportStatus& status)
{
	/* a caller importing files one run each numbers them itself: current
	 * is then the number of this run's first file, total of them all */
	uint32_t const first = std::max<uint32_t> (status.current, 1);
	status.total = std::max<uint32_t> (status.total, first - 1 + (uint32_t) status.paths.size ());
	for (size_t i = 0; i < status.paths.size () && !status.cancel.load (); ++i) {
		std::string const& path = status.paths[i];
		status.current = first + (uint32_t) i;
		status.progress = 0.f;
		status.set_doing_what ("Importing " + Glib::path_get_basename (path));
		try {
			/* anything else is left to the audio reader, which tells
			 * why it refuses it */
			if (looks_like_smf (path)) {
				for (auto const& s : import_smf (_session, path, status.midi_track_name_source,
								 status.split_midi_channels)) {
					status.sources.push_back (s);
				}
			} else {
				for (auto const& s : import_audio (_session, path, status.quality, &status)) {
					status.sources.push_back (s);
				}
			}
		} catch (Session::Failed const& e) {
			status.errors.push_back (e.what ());
		} catch (std::bad_alloc const&) {
			/* this thread must not end the program: whatever a file does to
			 * the import is that file's failure */
			status.errors.push_back ("Cannot import \"" + path + "\": it needs more memory than there is");
		} catch (std::exception const& e) {
			status.errors.push_back ("Cannot import \"" + path + "\": " + e.what ());
		} catch (...) {
			status.errors.push_back ("Cannot import \"" + path + "\": it could not be read");
		}
		if (!status.cancel.load ()) {
			status.progress = 1.f;
		}
	}
	status.done = true;
}

void
SessionAudition::audition_file (std::string const& path, SrcQuality quality)
{
	/* what the header claims is checked as an import checks it */
	int channels = 0;
	{
		ConvertingReader check (_session, path, quality, "audition");
		channels = check.channels ();
	}
	Region::SourceList sl;
	try {
		for (uint16_t c = 0; c < std::min (channels, 2); ++c) {
			boost::shared_ptr<AudioFileSource> f (new AudioFileSource (_session, path, c));
			if (f->sample_rate () == (float) _session.sample_rate ()) {
				sl.push_back (f);
			} else {
				sl.push_back (boost::shared_ptr<Source> (new SrcFileSource (_session, f, quality)));
			}
		}
	} catch (std::exception const& e) {
		throw Session::Failed ("Cannot audition \"" + path + "\": " + e.what ());
	}
	audition_region (AudioRegion::create (_session, sl, Glib::path_get_basename (path), 0, sl.front ()->length ()));
}

} // namespace SORREL
