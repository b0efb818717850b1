/*
 * Records audio into mono WAV files in place, crossfading each pass with what the tape held.
 * TapeFile parses or creates the header, converts between floats and the stored sample format, and
 * leaves the sizes in the header behind until sync writes them. Once keep has succeeded, sample
 * and header writes go through TapeKeep::cover in put_bytes before they touch the file. TapeWriter
 * drives one TapeFile per channel: begin opens a pass, write takes blocks but holds back the last
 * _xfade samples, end writes those with the fade-out, and close also syncs the files. After a
 * failed write _broken turns further passes into no-ops.
 */
#include "sorrel/tape_writer.h"

#include "file_bytes.h"
#include "riff_chunks.h"
#include "sorrel/tape_keep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace SORREL {

namespace {

using namespace FileBytes;

/* the largest a RIFF file can be */
const int64_t riff_limit = (int64_t) 0xffffffffu + 8;

} // namespace

TapeFile::TapeFile (int fd, std::string const& path)
	: _fd (fd)
	, _path (path)
{
}

TapeFile::~TapeFile ()
{
	// An error here has nowhere to go; a caller that needs to know calls sync first, as
	// TapeWriter::close does.
	std::string why;
	sync (why);
	::close (_fd);
}

std::unique_ptr<TapeFile>
TapeFile::open (std::string const& path, std::string& why)
{
	const int fd = ::open (path.c_str (), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0) {
		why = strerror (errno);
		return nullptr;
	}
	struct stat st;
	if (::fstat (fd, &st) != 0 || !S_ISREG (st.st_mode)) {
		::close (fd);
		why = "not a regular file";
		return nullptr;
	}
	std::unique_ptr<TapeFile> f (new TapeFile (fd, path));
	if (!f->parse (why)) {
		return nullptr;
	}
	return f;
}

// The callback returns false both on an error and once the data chunk is accepted, so a stopped
// walk alone says nothing: found tells the two apart. The format chunk must come before the
// samples, since the frame count depends on its sample size.
bool
TapeFile::parse (std::string& why)
{
	struct stat st;
	if (::fstat (_fd, &st) != 0) {
		why = strerror (errno);
		return false;
	}
	const int64_t size = st.st_size;
	bool have_fmt = false, found = false;
	const RiffWalk walk = walk_riff_file (_fd, size, [&] (RiffChunk const& c) {
		const int64_t len = c.size;
		if (c.is ("fmt ")) {
			unsigned char f[40];
			// The first 16 bytes are required; of a longer chunk no more than the 40 that fit f
			// are read.
			if (len < 16 || !pread_all (_fd, f, (size_t) std::min<int64_t> (len, 40), c.body ())) {
				why = "its format chunk is damaged";
				return false;
			}
			uint32_t tag = le16 (f);
			const uint32_t channels = le16 (f + 2), bits = le16 (f + 14), align = le16 (f + 12);
			// The length test makes sure bytes 24 and 25 were really read.
			if (tag == 0xfffe && len >= 26) {
				tag = le16 (f + 24); // the subformat's first two bytes
			}
			if (channels != 1) {
				why = "it has " + std::to_string (channels) + " channels";
				return false;
			}
			// Integers of 16, 24 or 32 bits and 32-bit floats pass. With one channel a frame is
			// one sample, so the block alignment must equal the sample's bytes.
			if (!((tag == 1 && (bits == 16 || bits == 24 || bits == 32)) || (tag == 3 && bits == 32)) ||
			    align != bits / 8) {
				why = "its sample format is not one a tape is written in";
				return false;
			}
			_bytes = (int) bits / 8;
			_float = tag == 3;
			have_fmt = true;
		} else if (c.is ("fact") && len >= 4) {
			_fact_at = c.body ();
		} else if (c.is ("data")) {
			if (!have_fmt) {
				why = "its samples come before their format";
				return false;
			}
			_data = c.body ();
			_data_size_at = c.at + 4;
			/* a tape grows at its end: nothing may follow the samples
			 * (a size past the file's end is what an interrupted
			 * write leaves: the file says how far it got) */
			const int64_t end = _data + len;
			// One pad byte is allowed after an odd length.
			if (end + (len & 1) < size) {
				why = "something follows its samples";
				return false;
			}
			// The smaller end wins and a partial sample is dropped: with samples from byte 44, a
			// stated length of 2000 and a 16-bit file of 1045 bytes, this gives 1001 / 2 = 500
			// frames.
			_frames = (std::min (end, size) - _data) / _bytes;
			// -1 matches no frame count, so the next sync rewrites the sizes in the header.
			_synced = end <= size ? _frames : -1;
			_bytes_buf.reserve (65536);
			found = true;
			return false;
		}
		return true;
	});
	switch (walk) {
	case RiffWalk::not_riff:
		why = "not a RIFF WAV file";
		return false;
	case RiffWalk::unreadable:
		why = strerror (errno);
		return false;
	case RiffWalk::stopped:
		return found; // else why says what stopped it
	case RiffWalk::ended:
		break;
	}
	why = "it has no samples";
	return false;
}

std::unique_ptr<TapeFile>
TapeFile::create (std::string const& path, int rate, SampleFormat format, std::string& why)
{
	// O_EXCL makes an existing file an error, so the unlink calls below can only hit a file made
	// here.
	const int fd = ::open (path.c_str (), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (fd < 0) {
		why = strerror (errno);
		return nullptr;
	}
	const bool is_float = format == FormatFloat;
	const int bytes = format == FormatInt16 ? 2 : format == FormatInt24 ? 3 : 4;
	std::vector<unsigned char> h;
	auto tag = [&h] (char const* t, uint32_t v) {
		h.insert (h.end (), t, t + 4);
		unsigned char b[4];
		put_le32 (b, v);
		h.insert (h.end (), b, b + 4);
	};
	tag ("RIFF", 0);
	h.insert (h.end (), { 'W', 'A', 'V', 'E' });
	/* a float format chunk carries its extension size, as the format asks */
	tag ("fmt ", is_float ? 18 : 16);
	unsigned char f[18] = {};
	put_le16 (f, is_float ? 3 : 1);
	put_le16 (f + 2, 1);
	put_le32 (f + 4, (uint32_t) rate);
	put_le32 (f + 8, (uint32_t) (rate * bytes));
	put_le16 (f + 12, (uint32_t) bytes);
	put_le16 (f + 14, (uint32_t) bytes * 8);
	h.insert (h.end (), f, f + (is_float ? 18 : 16));
	if (is_float) {
		tag ("fact", 4);
		h.insert (h.end (), 4, 0); // the frame count
	}
	tag ("data", 0);
	// The RIFF size leaves out its own first 8 bytes. An integer header is 12 + 24 + 8 = 44 bytes,
	// giving 36; a float one is 58, giving 50.
	put_le32 (h.data () + 4, (uint32_t) (h.size () - 8));
	if (!pwrite_all (fd, h.data (), h.size (), 0)) {
		why = strerror (errno);
		::close (fd);
		::unlink (path.c_str ());
		return nullptr;
	}
	std::unique_ptr<TapeFile> t (new TapeFile (fd, path));
	// Parsing the header just written fills in the offsets and format the same way as for an
	// opened file.
	if (!t->parse (why)) {
		// The file is closed before its name is removed, and the caller gets null.
		t.reset ();
		::unlink (path.c_str ());
	}
	return t;
}

bool
TapeFile::read (Sample* dst, samplecnt_t at, samplecnt_t n)
{
	// Past the tape's end the result is silence: with 100 frames, reading 20 at 90 takes 10 from
	// the file and leaves 10 zeros. Reading at 150 makes the difference negative, and nothing is
	// read.
	const samplecnt_t have = std::max<samplecnt_t> (0, std::min (n, _frames - at));
	std::fill (dst + have, dst + n, 0.f);
	if (have <= 0) {
		return true;
	}
	_bytes_buf.resize ((size_t) (have * _bytes));
	if (!pread_all (_fd, _bytes_buf.data (), _bytes_buf.size (), _data + at * _bytes)) {
		// After a failed read dst is all silence, not half-converted data.
		std::fill (dst, dst + have, 0.f);
		return false;
	}
	unsigned char const* b = _bytes_buf.data ();
	for (samplecnt_t i = 0; i < have; ++i, b += _bytes) {
		switch (_bytes) {
		case 2:
			dst[i] = (float) (int16_t) le16 (b) / 32768.f;
			break;
		case 3:
			// Shifting up by 8 puts the 24-bit sign in the top bit, and shifting back spreads it:
			// 0xffffff becomes -1.
			dst[i] = (float) ((int32_t) (le24 (b) << 8) >> 8) / 8388608.f;
			break;
		default:
			if (_float) {
				// The float's bits go through an integer so that the file's byte order is kept on
				// any host.
				const uint32_t v = le32 (b);
				memcpy (&dst[i], &v, sizeof (v));
			} else {
				dst[i] = (float) ((double) (int32_t) le32 (b) / 2147483648.0);
			}
		}
	}
	return true;
}

bool
TapeFile::write (Sample const* src, samplecnt_t at, samplecnt_t n, std::string& why)
{
	if (n <= 0) {
		return true;
	}
	const samplecnt_t end = std::max (_frames, at + n);
	// The 1 leaves room for the pad byte that sync may add.
	if (_data + end * _bytes + 1 > riff_limit) {
		why = "the tape would grow past what a WAV file holds";
		return false;
	}
	_bytes_buf.resize ((size_t) (n * _bytes));
	unsigned char* b = _bytes_buf.data ();
	/* as libsndfile converts: clipped, full scale one step short of the
	 * negative end */
	auto scaled = [] (float v, double full) {
		// At 16 bits 1.0 gives 32767 and -1.0 gives -32767, while read divides by 32768. So 0.5
		// becomes 16383.5, rounds to 16384 in the default mode and reads back as 0.5.
		const double x = std::max (-1.0, std::min (1.0, (double) v)) * full;
		return (int64_t) std::lrint (x);
	};
	for (samplecnt_t i = 0; i < n; ++i, b += _bytes) {
		switch (_bytes) {
		case 2:
			put_le16 (b, (uint32_t) scaled (src[i], 32767.0));
			break;
		case 3: {
			const uint32_t v = (uint32_t) scaled (src[i], 8388607.0);
			b[0] = (unsigned char) v;
			b[1] = (unsigned char) (v >> 8);
			b[2] = (unsigned char) (v >> 16);
			break;
		}
		default:
			if (_float) {
				// Float samples are stored bit for bit, without clipping.
				uint32_t v;
				memcpy (&v, &src[i], sizeof (v));
				put_le32 (b, v);
			} else {
				put_le32 (b, (uint32_t) scaled (src[i], 2147483647.0));
			}
		}
	}
	/* a write past the end leaves a hole before it, which reads as silence */
	if (!put_bytes (_bytes_buf.data (), _bytes_buf.size (), _data + at * _bytes, why)) {
		if (at + n > _frames) {
			/* what got past the end goes: nothing may follow the
			 * samples, or the next take could not use the tape (the
			 * pad byte of an odd length is what may follow) */
			const int64_t data_bytes = _frames * _bytes;
			if (::ftruncate (_fd, _data + data_bytes + (data_bytes & 1)) != 0) {
				why += std::string (" (") + strerror (errno) + ")";
			}
		}
		return false;
	}
	// The count moves only after the samples are written; the header learns of it in sync.
	_frames = end;
	return true;
}

// The way to the file for samples and header fields alike. The old bytes are kept first, and if
// that fails nothing is written.
bool
TapeFile::put_bytes (unsigned char const* b, size_t n, int64_t at, std::string& why)
{
	if (_keep && !_keep->cover (at, (int64_t) n, why)) {
		why = "cannot keep what the take goes over: " + why;
		return false;
	}
	if (!pwrite_all (_fd, b, n, at)) {
		why = strerror (errno);
		return false;
	}
	return true;
}

bool
TapeFile::keep (std::string& why)
{
	// Has to be called before the first write that should be undoable, since the keep takes the
	// tape's present length as the one to go back to.
	_keep = TapeKeep::open (_fd, _path, why);
	/* the header's sizes and the pad byte are written at the end, when a
	 * full disk may leave no room to keep them: they are kept now */
	const int64_t end = _data + _frames * _bytes;
	struct stat st;
	// The last argument turns off read-ahead: just the header and whatever follows the samples are
	// copied. If either cannot be held, the keep object is let go and the call reports failure.
	if (_keep && (!_keep->cover (0, _data, why, false) || (::fstat (_fd, &st) == 0 && st.st_size > end &&
							       !_keep->cover (end, st.st_size - end, why, false)))) {
		_keep.reset ();
	}
	return (bool) _keep;
}

std::string
TapeFile::keep_path () const
{
	return _keep ? _keep->path () : std::string ();
}

bool
TapeFile::sync (std::string& why)
{
	if (_synced != _frames) {
		const int64_t data_bytes = _frames * _bytes;
		unsigned char v[4];
		/* the pad byte after an odd-sized chunk; a full disk may refuse
		 * it, and the file reads the same without it */
		static const unsigned char pad = 0;
		std::string w;
		// The pad's error goes to w, so a refused pad neither fails the sync nor leaves a message
		// in why.
		const bool padded = (data_bytes & 1) && put_bytes (&pad, 1, _data + data_bytes, w);
		put_le32 (v, (uint32_t) data_bytes);
		bool ok = put_bytes (v, 4, _data_size_at, why);
		// The data size leaves the pad out and the RIFF size counts it. One 24-bit frame after a
		// 44-byte header gives 3 for the data and 44 + 3 + 1 - 8 = 40 here.
		put_le32 (v, (uint32_t) (_data + data_bytes + (padded ? 1 : 0) - 8));
		ok = ok && put_bytes (v, 4, _riff_size_at, why);
		if (_fact_at >= 0) {
			put_le32 (v, (uint32_t) _frames);
			ok = ok && put_bytes (v, 4, _fact_at, why);
		}
		if (!ok) {
			return false;
		}
		// Set once the sizes are all written, so a failed sync tries them again next time.
		_synced = _frames;
	}
	if (::fsync (_fd) != 0) {
		why = strerror (errno);
		return false;
	}
	return true;
}

/* TapeWriter */

TapeWriter::TapeWriter (std::vector<std::unique_ptr<TapeFile>> files, samplepos_t origin, samplecnt_t xfade)
	: _files (std::move (files))
	, _origin (origin)
	, _xfade (std::max<samplecnt_t> (0, xfade))
	, _held (_files.size ())
{
}

TapeWriter::~TapeWriter () {}

// A linear ramp up over the first xfade samples and, when length is known, down over the last; a
// negative length means the end is still open. With xfade 4 and length 10, samples 0, 2 and 4 get
// 0, 0.5 and 1, and samples 5, 7 and 9 get 1, 0.5 and 0. In a pass too short for both ramps the
// lower one counts.
float
TapeWriter::gain (samplecnt_t i, samplecnt_t length, samplecnt_t xfade)
{
	if (xfade <= 0) {
		return 1.f;
	}
	double g = std::min (1.0, (double) i / (double) xfade);
	if (length >= 0) {
		g = std::min (g, (double) (length - 1 - i) / (double) xfade);
	}
	return (float) std::max (0.0, g);
}

bool
TapeWriter::begin (samplepos_t position, std::string& why)
{
	// A pass still open is finished first, so its held samples land at its own position before _at
	// is reset. flush_held fails only after setting _broken, so past the next test ok is true.
	const bool ok = end (why);
	if (_broken) {
		return ok;
	}
	_open = true;
	_done = 0;
	_next = position;
	const samplepos_t off = position - _origin;
	// With the origin at 1000, a pass from 900 skips 100 samples and starts at tape frame 0; one
	// from 1200 skips none and starts at frame 200.
	_skip = off < 0 ? -off : 0;
	_at = std::max<samplepos_t> (0, off);
	return ok;
}

bool
TapeWriter::write (Sample const* const* chans, samplecnt_t n, std::string& why)
{
	if (!_open || _broken || n <= 0) {
		// A broken writer reports success here, as the failure was already returned by the call
		// that met it.
		return true;
	}
	const samplecnt_t k = std::min (_skip, n);
	// Of the k samples dropped, those at position 0 or later add to _left_out: with _next at -50
	// and k at 100, that is 50.
	_skip -= k;
	/* before the timeline's start no track records */
	_left_out += std::max<samplecnt_t> (0, _next + k - std::max<samplepos_t> (_next, 0));
	_next += n;
	for (size_t c = 0; c < _files.size (); ++c) {
		_held[c].insert (_held[c].end (), chans[c] + k, chans[c] + n);
	}
	return flush_held (false, why);
}

bool
TapeWriter::flush_held (bool all, std::string& why)
{
	if (_held.empty ()) {
		return true;
	}
	// The channels receive equal blocks, so the first one's length stands for them all.
	const samplecnt_t h = (samplecnt_t) _held[0].size ();
	/* until the pass's end is known, its last xfade samples wait */
	const samplecnt_t m = all ? h : std::max<samplecnt_t> (0, h - _xfade);
	// With a crossfade of 64, a first block of 256 writes 192 and holds 64; a block that leaves no
	// more than 64 held writes nothing yet.
	if (m == 0) {
		return true;
	}
	const samplecnt_t length = all ? _done + h : -1;
	for (uint32_t c = 0; c < _files.size (); ++c) {
		if (!put (c, _held[c].data (), m, _done, length, why)) {
			/* the span written stays what it was */
			_broken = true;
			return false;
		}
		_held[c].erase (_held[c].begin (), _held[c].begin () + m);
	}
	const samplepos_t from = _origin + _at, to = from + m;
	// Equal ends mean nothing has been written yet. Later spans widen the range to take in both,
	// along with any gap between them.
	if (_from == _to) {
		_from = from;
		_to = to;
	} else {
		_from = std::min (_from, from);
		_to = std::max (_to, to);
	}
	// _at counts frames on the tape and _done those within the pass; both move only once every
	// channel is written.
	_at += m;
	_done += m;
	return true;
}

bool
TapeWriter::put (uint32_t c, Sample const* data, samplecnt_t n, samplecnt_t first, samplecnt_t length, std::string& why)
{
	TapeFile& f = *_files[c];
	_mixed.resize ((size_t) n);
	/* only the crossfades need what was on the tape */
	const bool fades = _xfade > 0 && (first < _xfade || (length >= 0 && first + n > length - _xfade));
	if (fades) {
		_old.resize ((size_t) n);
		if (!f.read (_old.data (), _at, n)) {
			why = "cannot read the tape \"" + f.path () + "\": " + strerror (errno);
			return false;
		}
	}
	for (samplecnt_t j = 0; j < n; ++j) {
		const float g = fades ? gain (first + j, length, _xfade) : 1.f;
		// Without fades g is 1, so _old, which was not refilled, is never looked at.
		_mixed[j] = g >= 1.f ? data[j] : _old[j] * (1.f - g) + data[j] * g;
	}
	if (!f.write (_mixed.data (), _at, n, why)) {
		why = "cannot write the tape \"" + f.path () + "\": " + why;
		return false;
	}
	return true;
}

bool
TapeWriter::end (std::string& why)
{
	if (!_open || _broken) {
		_open = false;
		return true;
	}
	// Cleared before the flush, so that a second end does nothing, whatever the first returned.
	_open = false;
	return flush_held (true, why);
}

bool
TapeWriter::close (std::string& why)
{
	bool ok = end (why);
	// Every file is synced even after an error, and the first error is the one reported.
	for (auto const& f : _files) {
		std::string w;
		if (!f->sync (w) && ok) {
			why = "cannot write the tape \"" + f->path () + "\": " + w;
			ok = false;
		}
	}
	return ok;
}

} // namespace SORREL
