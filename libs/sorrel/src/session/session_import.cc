#include "sorrel/audio_region.h"
#include "sorrel/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <samplerate.h>
#include <sndfile.h>

#include <tessera/smf.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/import_status.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/tempo.h"

namespace SORREL {

namespace {

/* frames read (and converted) between looks at cancel */
const sf_count_t import_block = 16384;

int
converter_for (SrcQuality q)
{
	switch (q) {
	case SrcBest:
		return SRC_SINC_BEST_QUALITY;
	case SrcGood:
		return SRC_SINC_MEDIUM_QUALITY;
	case SrcQuick:
		return SRC_SINC_FASTEST;
	case SrcFast:
		return SRC_LINEAR;
	default:
		return SRC_ZERO_ORDER_HOLD;
	}
}

std::string
base_name_of (std::string const& path)
{
	std::string base = Glib::path_get_basename (path);
	std::string::size_type dot = base.rfind ('.');
	if (dot != std::string::npos && dot > 0) {
		base = base.substr (0, dot);
	}
	return base;
}

/* A regular file starting with a MIDI file's header; anything else is
 * left to the audio reader, which tells why it refuses it. */
bool
is_smf (std::string const& path)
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

/* libsndfile shortens a header that claims more data than the file holds
 * and says so only in its log */
bool
data_cut_short (SNDFILE* sf)
{
	char log[4096];
	log[0] = 0;
	sf_command (sf, SFC_GET_LOG_INFO, log, sizeof (log));
	return strstr (log, "should be") != nullptr;
}

void
drop_files (std::vector<boost::shared_ptr<AudioFileSource>> const& made)
{
	for (auto const& s : made) {
		::unlink (s->path ().c_str ());
	}
}

/* The channels of an audio file at the session's rate, or empty after a
 * cancel. Throws Session::Failed naming the file. */
std::vector<std::vector<Sample>>
read_converted (Session& session, std::string const& path, SrcQuality quality, ImportStatus* st)
{
	SF_INFO info;
	std::string why;
	SNDFILE* sf = AudioFileSource::open_for_reading (path, info, why);
	if (!sf) {
		throw Session::Failed ("Cannot import \"" + path + "\": " + why);
	}
	std::unique_ptr<SNDFILE, int (*) (SNDFILE*)> closer (sf, sf_close);
	if (info.channels < 1 || info.channels > 64 || info.samplerate <= 0) {
		throw Session::Failed ("Cannot import \"" + path + "\": unsupported channel count or rate");
	}
	if (data_cut_short (sf)) {
		throw Session::Failed ("Cannot import \"" + path + "\": the file is truncated");
	}
	const int nch = info.channels;
	const bool convert = info.samplerate != (int) session.sample_rate ();
	const double ratio = (double) session.sample_rate () / info.samplerate;

	std::unique_ptr<SRC_STATE, SRC_STATE* (*) (SRC_STATE*)> src (nullptr, src_delete);
	if (convert) {
		int err = 0;
		src.reset (src_new (converter_for (quality), nch, &err));
		if (!src) {
			throw Session::Failed ("Cannot import \"" + path + "\": rate conversion failed (" +
					       src_strerror (err) + ")");
		}
	}

	std::vector<std::vector<Sample>> chans (nch);
	for (auto& c : chans) {
		c.reserve ((size_t) ((double) std::max<sf_count_t> (info.frames, 0) * (convert ? ratio : 1.0)) + 64);
	}
	std::vector<Sample> in ((size_t) import_block * nch);
	std::vector<Sample> out ((size_t) ((double) import_block * ratio + 256) * nch);
	auto append = [&] (Sample const* frames, long n) {
		for (long i = 0; i < n; ++i) {
			for (int c = 0; c < nch; ++c) {
				chans[c].push_back (frames[(size_t) i * nch + c]);
			}
		}
	};

	sf_count_t read = 0;
	bool end = false;
	while (!end) {
		if (st && st->cancel.load ()) {
			return std::vector<std::vector<Sample>> ();
		}
		const sf_count_t n = sf_readf_float (sf, in.data (), import_block);
		if (n < 0 || sf_error (sf) != SF_ERR_NO_ERROR) {
			throw Session::Failed ("Cannot import \"" + path + "\": " + sf_strerror (sf));
		}
		read += n;
		end = n < import_block;
		if (!convert) {
			append (in.data (), (long) n);
		} else {
			SRC_DATA d;
			memset (&d, 0, sizeof (d));
			d.data_in = in.data ();
			d.input_frames = (long) n;
			d.src_ratio = ratio;
			d.end_of_input = end ? 1 : 0;
			/* the converter may hold frames back: drain until it takes
			 * all the input (and, at the end, gives no more) */
			for (;;) {
				d.data_out = out.data ();
				d.output_frames = (long) (out.size () / nch);
				const int err = src_process (src.get (), &d);
				if (err) {
					throw Session::Failed ("Cannot import \"" + path +
							       "\": rate conversion failed (" + src_strerror (err) +
							       ")");
				}
				append (out.data (), d.output_frames_gen);
				d.data_in += (size_t) d.input_frames_used * nch;
				d.input_frames -= d.input_frames_used;
				if (d.input_frames == 0 && (!end || d.output_frames_gen == 0)) {
					break;
				}
			}
		}
		if (st && info.frames > 0) {
			st->progress = std::min (1.f, (float) read / (float) info.frames);
		}
	}
	if (info.frames > 0 && read < info.frames) {
		throw Session::Failed ("Cannot import \"" + path +
				       "\": the file ends before the length its header gives");
	}
	return chans;
}

std::vector<boost::shared_ptr<AudioFileSource>>
import_audio (Session& session, std::string const& path, SrcQuality quality, ImportStatus* st)
{
	std::vector<std::vector<Sample>> chans = read_converted (session, path, quality, st);
	if (chans.empty ()) {
		return std::vector<boost::shared_ptr<AudioFileSource>> ();
	}
	const int nch = (int) chans.size ();
	std::string const base = base_name_of (path);
	std::vector<boost::shared_ptr<AudioFileSource>> made;
	for (int c = 0; c < nch; ++c) {
		if (st && st->cancel.load ()) {
			drop_files (made);
			return std::vector<boost::shared_ptr<AudioFileSource>> ();
		}
		std::string name = base;
		if (nch == 2) {
			name += (c == 0 ? "-L" : "-R");
		} else if (nch > 2) {
			name += "-" + std::to_string (c + 1);
		}
		try {
			made.push_back (AudioFileSource::create (session, name, chans[c].data (),
								 (samplecnt_t) chans[c].size ()));
		} catch (AudioFileSource::Failed const& e) {
			drop_files (made);
			throw Session::Failed (std::string ("Cannot import \"") + path + "\": " + e.what ());
		}
		std::vector<Sample> ().swap (chans[c]);
	}
	for (auto& s : made) {
		s->set_origin (path);
		session.add_source (s);
	}
	if (!made.empty () && !made.front ()->empty ()) {
		Region::SourceList sl (made.begin (), made.end ());
		session.add_whole_file_region (AudioRegion::create (session, sl, base, 0, made.front ()->length ()));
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
	std::string label;
	if (by == SMFInstrumentName) {
		label = file_safe (t.instrument);
	}
	if (by == SMFTrackName || (by == SMFInstrumentName && label.empty ())) {
		label = file_safe (t.name);
	}
	return label.empty () ? "t" + std::to_string (n) : label;
}

boost::shared_ptr<MidiSource>
smf_source (Session& session, std::string const& path, std::string const& name,
	    std::vector<Tessera::SMF::MidiEvent> const& events)
{
	std::string file = Glib::build_filename (session.midi_path (), name + ".mid");
	for (int n = 1; Glib::file_test (file, Glib::FILE_TEST_EXISTS); ++n) {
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
		src->mark_streaming_write_completed (lm);
	} catch (MidiSource::Failed const& e) {
		::unlink (file.c_str ());
		throw Session::Failed (std::string ("Cannot import \"") + path + "\": " + e.what ());
	}
	src->set_name (name);
	src->set_origin (path);
	return src;
}

/* one source and whole-file region for each track of the file that holds
 * events (one, empty, for a file without any) */
std::vector<boost::shared_ptr<MidiSource>>
import_smf (Session& session, std::string const& path, MidiTrackNameSource by)
{
	std::vector<Tessera::SMF::Track> tracks;
	try {
		tracks = Tessera::SMF::read_tracks (path);
	} catch (Tessera::SMF::Failed const& e) {
		throw Session::Failed (std::string ("Cannot import \"") + path + "\": " + e.what ());
	}
	std::vector<std::pair<std::string, Tessera::SMF::Track const*>> wanted;
	std::string const base = base_name_of (path);
	for (size_t i = 0; i < tracks.size (); ++i) {
		if (!tracks[i].events.empty ()) {
			wanted.emplace_back (std::string (), &tracks[i]);
			wanted.back ().first = track_label (tracks[i], (int) i + 1, by);
		}
	}
	static Tessera::SMF::Track const none;
	if (wanted.size () <= 1) {
		/* a file of one voice keeps the file's name */
		wanted.assign (1, std::make_pair (base, wanted.empty () ? &none : wanted.front ().second));
	} else {
		for (auto& w : wanted) {
			w.first = base + "-" + w.first;
		}
	}
	/* made with the first MIDI track or import */
	g_mkdir_with_parents (session.midi_path ().c_str (), 0755);
	std::vector<boost::shared_ptr<MidiSource>> made;
	try {
		for (auto const& w : wanted) {
			made.push_back (smf_source (session, path, w.first, w.second->events));
		}
	} catch (Session::Failed const&) {
		/* all of the file or nothing */
		for (auto const& s : made) {
			::unlink (s->path ().c_str ());
		}
		throw;
	}
	for (auto const& src : made) {
		session.add_source (src);
		const samplecnt_t len =
			session.tempo_map ().sample_at_quarter_note_rounded (src->length_beats ().to_double ());
		if (len > 0) {
			Region::SourceList sl (1, src);
			session.add_whole_file_region (MidiRegion::create (session, sl, src->name (), 0, len));
		}
	}
	return made;
}

} // namespace

std::vector<boost::shared_ptr<AudioFileSource>>
Session::import_audio_file (std::string const& path)
{
	return import_audio (*this, path, SrcGood, nullptr);
}

void
Session::start_audition (std::vector<std::vector<Sample>>&& chans)
{
	if (chans.size () == 1) {
		chans.push_back (chans[0]);
	}
	chans.resize (2);
	const samplecnt_t len = (samplecnt_t) std::min (chans[0].size (), chans[1].size ());
	{
		std::lock_guard<std::mutex> lm (_audition_lock);
		_audition.swap (chans);
		_audition_length = len;
		_audition_pos = 0;
		_auditioning = len > 0;
		_audition_ended = false;
	}
	/* the one before goes here, outside the lock */
	chans.clear ();
	AuditionActive (_auditioning.load ()); /* EMIT SIGNAL */
}

void
Session::audition_file (std::string const& path)
{
	std::vector<std::vector<Sample>> chans = read_converted (*this, path, SrcGood, nullptr);
	chans.resize (std::min<size_t> (chans.size (), 2));
	start_audition (std::move (chans));
}

void
Session::audition_region (boost::shared_ptr<Region> r)
{
	boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r);
	if (!ar || ar->n_channels () == 0) {
		return;
	}
	std::vector<std::vector<Sample>> chans (std::min<uint32_t> (ar->n_channels (), 2));
	for (size_t c = 0; c < chans.size (); ++c) {
		chans[c].resize ((size_t) ar->length ());
		ar->audio_source ((uint32_t) c)->read (chans[c].data (), ar->start (), ar->length ());
	}
	start_audition (std::move (chans));
}

void
Session::seek_audition (samplecnt_t pos)
{
	std::lock_guard<std::mutex> lm (_audition_lock);
	_audition_pos = std::max<samplecnt_t> (0, std::min (pos, _audition_length.load ()));
}

void
Session::cancel_audition ()
{
	std::vector<std::vector<Sample>> gone;
	bool was;
	{
		std::lock_guard<std::mutex> lm (_audition_lock);
		/* one that played out but is not told yet is told here */
		was = _auditioning.exchange (false);
		was |= _audition_ended.exchange (false);
		gone.swap (_audition);
	}
	if (was) {
		AuditionActive (false); /* EMIT SIGNAL */
	}
}

void
Session::drop_imported_sources (std::vector<boost::shared_ptr<AudioFileSource>> const& made)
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
Session::count_sources_by_origin (std::string const& path) const
{
	uint32_t n = 0;
	for (auto const& s : sources ()) {
		if (s.second->origin () == path) {
			++n;
		}
	}
	return n;
}

void
Session::import_files (ImportStatus& status)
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
			if (is_smf (path)) {
				for (auto const& s : import_smf (*this, path, status.midi_track_name_source)) {
					status.sources.push_back (s);
				}
			} else {
				for (auto const& s : import_audio (*this, path, status.quality, &status)) {
					status.sources.push_back (s);
				}
			}
		} catch (Failed const& e) {
			status.errors.push_back (e.what ());
		}
		if (!status.cancel.load ()) {
			status.progress = 1.f;
		}
	}
	status.done = true;
}

} // namespace SORREL
