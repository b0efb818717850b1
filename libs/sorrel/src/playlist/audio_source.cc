/* AudioSource's peaks: the peak file, its checks, and reading visual
 * peaks from it or from the audio. */

#include "sorrel/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include <kiln/atomic_file.h>
#include <kiln/error.h>

#include "sorrel/audio_region.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_context.h"
#include "sorrel/transient_detector.h"

namespace SORREL {

// Writing any peak file needs this flag; replacing a stale or damaged one needs no other. When it
// is false, only a file that passes check_peakfile is used.
bool AudioSource::_build_peakfiles = false;
// Consulted only when no peak file exists, and then it counts only together with _build_peakfiles.
bool AudioSource::_build_missing_peakfiles = false;

namespace {

/* The peak file: a 64-byte header, then one PeakData (two floats,
 * little-endian) per frames_per_peak samples of the source. */
const char peak_magic[8] = { 'M', 'Z', 'P', 'E', 'A', 'K', '\r', '\n' };
const uint32_t peak_version = 1;
const size_t header_size = 64;
// Batch size, in file entries, for checking, building and reading peaks. At 8 bytes an entry, a
// full batch is 4096 * 8 = 32768 bytes of file.
const samplecnt_t peaks_per_chunk = 4096;

// The in-memory form of the header. build_peakfile fills one from the audio file's current state,
// has it compared with the header on disk, and writes that same object if the file has to be
// built. The layout on disk is set by encode and decode, not by this struct's padding or member
// order.
struct PeakHeader {
	uint32_t version = peak_version;
	uint32_t frames_per_peak = (uint32_t) AudioSource::frames_per_peak;
	int64_t source_length = 0;
	/* the audio file the peaks were made from, as it was then */
	int64_t source_size = 0;
	int64_t source_mtime_ns = 0;
	int64_t npeaks = 0;
	uint64_t checksum = 0;
};

// Shifting out the lowest byte first gives the same file on any host: the value 1 is stored as 01
// 00 00 00.
void
put32 (unsigned char* p, uint32_t v)
{
	for (int i = 0; i < 4; ++i) {
		p[i] = (unsigned char) (v >> (8 * i));
	}
}

void
put64 (unsigned char* p, uint64_t v)
{
	for (int i = 0; i < 8; ++i) {
		p[i] = (unsigned char) (v >> (8 * i));
	}
}

uint32_t
get32 (unsigned char const* p)
{
	uint32_t v = 0;
	for (int i = 3; i >= 0; --i) {
		v = (v << 8) | p[i];
	}
	return v;
}

uint64_t
get64 (unsigned char const* p)
{
	uint64_t v = 0;
	for (int i = 7; i >= 0; --i) {
		v = (v << 8) | p[i];
	}
	return v;
}

// The offsets here must match those in decode. The fields end at byte 56, and the memset leaves
// the last 8 of the 64 bytes zero, so no uninitialised memory gets into the file.
void
encode (PeakHeader const& h, unsigned char* b)
{
	memset (b, 0, header_size);
	memcpy (b, peak_magic, sizeof (peak_magic));
	put32 (b + 8, h.version);
	put32 (b + 12, h.frames_per_peak);
	put64 (b + 16, (uint64_t) h.source_length);
	put64 (b + 24, (uint64_t) h.source_size);
	put64 (b + 32, (uint64_t) h.source_mtime_ns);
	put64 (b + 40, (uint64_t) h.npeaks);
	put64 (b + 48, h.checksum);
}

// Rejects only a wrong magic. The version, sizes and counts are taken as they are read, and the
// caller has to check them.
bool
decode (unsigned char const* b, PeakHeader& h)
{
	if (memcmp (b, peak_magic, sizeof (peak_magic))) {
		return false;
	}
	h.version = get32 (b + 8);
	h.frames_per_peak = get32 (b + 12);
	h.source_length = (int64_t) get64 (b + 16);
	h.source_size = (int64_t) get64 (b + 24);
	h.source_mtime_ns = (int64_t) get64 (b + 32);
	h.npeaks = (int64_t) get64 (b + 40);
	h.checksum = get64 (b + 48);
	return true;
}

/* FNV-1a, enough to tell a damaged file from a good one */
uint64_t
fnv (uint64_t h, unsigned char const* p, size_t n)
{
	for (size_t i = 0; i < n; ++i) {
		h = (h ^ p[i]) * 1099511628211ull;
	}
	return h;
}

const uint64_t fnv_start = 14695981039346656037ull;

// Rounds up, so a partly filled last block still gets an entry. Were frames_per_peak 256, a length
// of 1000 would give (1000 + 255) / 256 = 4 entries, the last covering 232 samples. A length of 0
// gives 0.
samplecnt_t
peaks_for (samplecnt_t length)
{
	return (length + AudioSource::frames_per_peak - 1) / AudioSource::frames_per_peak;
}

/* the peaks as they lie in the file, converted from little-endian */
void
decode_peaks (unsigned char const* b, PeakData* p, size_t n)
{
	for (size_t i = 0; i < n; ++i) {
		uint32_t lo = get32 (b + 8 * i), hi = get32 (b + 8 * i + 4);
		// The bits are copied, not converted: the integer holds the float's representation, and
		// memcpy moves it without breaking the aliasing rules.
		memcpy (&p[i].min, &lo, 4);
		memcpy (&p[i].max, &hi, 4);
	}
}

void
encode_peaks (PeakData const* p, unsigned char* b, size_t n)
{
	for (size_t i = 0; i < n; ++i) {
		uint32_t lo, hi;
		memcpy (&lo, &p[i].min, 4);
		memcpy (&hi, &p[i].max, 4);
		put32 (b + 8 * i, lo);
		put32 (b + 8 * i + 4, hi);
	}
}

// Succeeds only if all n bytes were read. A short read is continued, an interrupted one is
// retried, and reaching the end of the file counts as failure. The descriptor's own offset is
// neither used nor moved.
bool
pread_all (int fd, unsigned char* b, size_t n, off_t at)
{
	size_t done = 0;
	while (done < n) {
		ssize_t r = ::pread (fd, b + done, n - done, at + (off_t) done);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r <= 0) {
			return false;
		}
		done += (size_t) r;
	}
	return true;
}

bool
write_all (int fd, unsigned char const* b, size_t n)
{
	size_t done = 0;
	while (done < n) {
		ssize_t r = ::write (fd, b + done, n - done);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r <= 0) {
			return false;
		}
		done += (size_t) r;
	}
	return true;
}

// build_peakfile acts on the difference: good is used as it is, missing needs both build flags,
// and stale or damaged need only _build_peakfiles.
enum class PeakFile { good, missing, stale, damaged };

/* whether the file at path holds the peaks of the source as it is now */
PeakFile
check_peakfile (std::string const& path, PeakHeader const& want)
{
	const int fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		// Only a file that does not exist is missing; one that exists but cannot be opened, for
		// want of permission for example, counts as damaged.
		return errno == ENOENT ? PeakFile::missing : PeakFile::damaged;
	}
	struct stat st;
	unsigned char b[header_size];
	PeakHeader h;
	PeakFile r = PeakFile::good;
	// The order matters: the size is checked before the header is read, and the header is decoded
	// before its fields are used. The entry count must agree both with the stored source length
	// and with the exact file size, so the loop below never runs on a count the file cannot hold.
	if (::fstat (fd, &st) != 0 || !S_ISREG (st.st_mode) || (size_t) st.st_size < header_size ||
	    !pread_all (fd, b, header_size, 0) || !decode (b, h) || h.version != peak_version ||
	    h.frames_per_peak != want.frames_per_peak || h.npeaks != peaks_for (h.source_length) ||
	    (uint64_t) st.st_size != header_size + 8 * (uint64_t) h.npeaks) {
		// Damaged means the file contradicts itself or has another format; stale, below, means it
		// is consistent but describes another state of the audio. The checksum is computed only
		// when neither applies, as it requires reading the whole file.
		r = PeakFile::damaged;
	} else if (h.source_length != want.source_length || h.source_size != want.source_size ||
		   h.source_mtime_ns != want.source_mtime_ns) {
		r = PeakFile::stale;
	} else {
		std::vector<unsigned char> chunk ((size_t) peaks_per_chunk * 8);
		uint64_t sum = fnv_start;
		for (int64_t k = 0; k < h.npeaks && r == PeakFile::good; k += peaks_per_chunk) {
			const size_t n = 8 * (size_t) std::min<int64_t> (peaks_per_chunk, h.npeaks - k);
			if (!pread_all (fd, chunk.data (), n, (off_t) (header_size + 8 * k))) {
				r = PeakFile::damaged;
			}
			sum = fnv (sum, chunk.data (), n);
		}
		if (r == PeakFile::good && sum != h.checksum) {
			r = PeakFile::damaged;
		}
	}
	::close (fd);
	return r;
}

void
merge (PeakData& into, PeakData const& p)
{
	into.min = std::min (into.min, p.min);
	into.max = std::max (into.max, p.max);
}

// An inverted range, with min above max, to start a merge from: the first ordinary sample replaces
// both ends. If min is still above max afterwards, nothing was merged, and the readers return 0, 0
// for that peak.
const PeakData no_peak = { std::numeric_limits<Sample>::max (), -std::numeric_limits<Sample>::max () };

} // namespace

std::string
AudioSource::peak_path () const
{
	const std::string in = peak_input_path ();
	return in.empty () ? in : _session.peak_file_path (in, peak_channel ());
}

// Returns true if the peaks are ready, leaving connect_here untouched and done uncalled. Otherwise
// it stores a newly allocated connection there, which the caller then owns, and done runs on a
// later PeaksReady: through event_loop if one is given, else in the emitting thread.
bool
AudioSource::peaks_ready (boost::function<void ()> done, Kiln::ScopedConnection** connect_here,
			  Kiln::EventLoop* event_loop, Kiln::EventLoop::InvalidationRecord* ir) const
{
	std::lock_guard<std::mutex> lm (_peaks_lock);
	if (_peaks_built) {
		return true;
	}
	/* under the lock the peak thread takes to mark them ready, so the
	 * emission that follows cannot be missed */
	*connect_here = new Kiln::ScopedConnection;
	if (event_loop) {
		PeaksReady.connect (**connect_here, ir, done, event_loop);
	} else {
		PeaksReady.connect_same_thread (**connect_here, done);
	}
	return false;
}

std::vector<samplepos_t>
AudioSource::onsets () const
{
	std::lock_guard<std::mutex> lm (_onset_lock);
	return _onsets;
}

// The detector runs without the lock, which is held only to swap in the result, so onsets() does
// not wait for the analysis. If analysis is turned off, the source is empty or the detector fails,
// the earlier onsets stay in place.
void
AudioSource::analyse_onsets ()
{
	if (!Config->get_auto_analyse_audio () || length () <= 0) {
		return;
	}
	boost::shared_ptr<AudioSource> self = boost::dynamic_pointer_cast<AudioSource> (shared_from_this ());
	/* over the whole source from the timeline's start: what the detector
	 * finds are offsets into the source */
	boost::shared_ptr<AudioRegion> whole =
		AudioRegion::create (_session, Region::SourceList (1, self), "", 0, length ());
	TransientDetector detector ((float) _session.sample_rate ());
	std::vector<samplepos_t> found;
	if (detector.run (std::string (), *whole, 0, found)) {
		return;
	}
	std::lock_guard<std::mutex> lm (_onset_lock);
	_onsets.swap (found);
}

// Forgets the peaks in memory only; the file on disk is left alone. Until setup_peaks runs again,
// read_peaks computes from the audio.
void
AudioSource::drop_peaks ()
{
	std::lock_guard<std::mutex> lm (_peaks_lock);
	_peaks_built = false;
	_peakfile.clear ();
}

// A nonzero result does not mean there are no peaks: if the file could not be used or built, the
// source is still marked ready with an empty _peakfile, and read_peaks goes to the audio. Only
// cancellation returns early, with the state unchanged and no signal sent.
int
AudioSource::setup_peaks (std::atomic<bool> const& cancel)
{
	const std::string input = peak_input_path ();
	std::string file;
	int r = 0;
	if (!input.empty ()) {
		file = _session.peak_file_path (input, peak_channel ());
		r = build_peakfile (file, input, cancel);
		if (cancel.load ()) {
			return -1;
		}
		if (r) {
			/* the peaks still come, from the audio */
			file.clear ();
		}
	}
	{
		std::lock_guard<std::mutex> lm (_peaks_lock);
		_peaks_built = true;
		_peakfile = file;
	}
	// Emitted after the lock is released, since a same-thread handler may call peaks_ready or
	// read_peaks, and both take _peaks_lock, which is not recursive.
	PeaksReady (); /* EMIT SIGNAL */
	return r;
}

int
AudioSource::build_peakfile (std::string const& path, std::string const& input, std::atomic<bool> const& cancel)
{
	struct stat st;
	if (::stat (input.c_str (), &st) != 0) {
		Kiln::error << "No peaks for \"" << input << "\": " << strerror (errno) << endmsg;
		return -1;
	}
	PeakHeader h;
	h.source_length = length ();
	h.source_size = st.st_size;
	// The cast applies to tv_sec before the multiplication, so the product is computed in 64 bits.
	h.source_mtime_ns = (int64_t) st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
	h.npeaks = peaks_for (h.source_length);

	switch (check_peakfile (path, h)) {
	case PeakFile::good:
		return 0;
	case PeakFile::missing:
		if (!_build_peakfiles || !_build_missing_peakfiles) {
			return -1;
		}
		break;
	case PeakFile::damaged:
		Kiln::warning << "The peak file \"" << path << "\" is damaged; it is made again" << endmsg;
		/* fall through */
	case PeakFile::stale:
		if (!_build_peakfiles) {
			return -1;
		}
		break;
	}

	const std::string folder = Glib::path_get_dirname (path);
	if (g_mkdir_with_parents (folder.c_str (), 0755) != 0) {
		Kiln::warning << "Cannot make the peaks folder \"" << folder << "\": " << strerror (errno) << endmsg;
		return -1;
	}
	Kiln::AtomicFile file (path);
	std::string why;
	if (!file.open (why)) {
		Kiln::warning << "Cannot write the peak file \"" << path << "\": " << why << endmsg;
		return -1;
	}
	const int fd = file.fd ();

	void* handle = open_for_peaks ();
	bool ok = true;
	// A whole multiple of frames_per_peak, so each chunk starts on an entry boundary and only the
	// last chunk of the source can end in a partial entry.
	std::vector<Sample> buf ((size_t) (peaks_per_chunk * frames_per_peak));
	std::vector<PeakData> peaks ((size_t) peaks_per_chunk);
	std::vector<unsigned char> bytes ((size_t) peaks_per_chunk * 8);
	unsigned char head[header_size];
	encode (h, head);
	// Holds the place of the header, its checksum still 0, so that the entries land at byte 64.
	// The final header overwrites it once all the entries have been summed.
	ok = write_all (fd, head, header_size);
	for (samplepos_t pos = 0; ok && pos < h.source_length; pos += (samplepos_t) buf.size ()) {
		if (cancel.load ()) {
			ok = false;
			break;
		}
		const samplecnt_t n = std::min<samplecnt_t> ((samplecnt_t) buf.size (), h.source_length - pos);
		const samplecnt_t got = read_for_peaks (handle, buf.data (), pos, n);
		if (got != n) {
			Kiln::error << "No peaks for \"" << input << "\": it could not be read" << endmsg;
			ok = false;
			break;
		}
		const size_t np = (size_t) peaks_for (n);
		for (size_t k = 0; k < np; ++k) {
			Sample const* s = buf.data () + k * frames_per_peak;
			// Equal to frames_per_peak except for the last entry of the source, which covers just
			// the samples that remain.
			const size_t m = std::min<size_t> (frames_per_peak, (size_t) n - k * frames_per_peak);
			Sample lo = s[0], hi = s[0];
			for (size_t i = 1; i < m; ++i) {
				lo = std::min (lo, s[i]);
				hi = std::max (hi, s[i]);
			}
			peaks[k].min = lo;
			peaks[k].max = hi;
		}
		encode_peaks (peaks.data (), bytes.data (), np);
		// The sum carries on from chunk to chunk and starts afresh at position 0. It covers the
		// encoded bytes, not the floats, as check_peakfile sums what it reads from disk.
		h.checksum = fnv (pos ? h.checksum : fnv_start, bytes.data (), np * 8);
		ok = write_all (fd, bytes.data (), np * 8);
	}
	close_for_peaks (handle);
	// With no samples the loop never ran; check_peakfile, summing zero entries, arrives at this
	// same start value.
	if (h.source_length == 0) {
		h.checksum = fnv_start;
	}
	if (ok) {
		encode (h, head);
		// pwrite at offset 0 replaces the provisional header. This must come before commit, so
		// that the committed file carries its true checksum.
		ok = ::pwrite (fd, head, header_size, 0) == (ssize_t) header_size;
		if (!ok && !cancel.load ()) {
			Kiln::warning << "Cannot write the peak file \"" << path << "\": " << strerror (errno)
				      << endmsg;
		}
	}
	if (ok && !file.commit (why)) {
		Kiln::warning << "Cannot write the peak file \"" << path << "\": " << why << endmsg;
		ok = false;
	}
	return ok ? 0 : -1;
}

// The default ignores the handle and goes through the ordinary read().
samplecnt_t
AudioSource::read_for_peaks (void*, Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	return read (dst, start, cnt);
}

int
AudioSource::read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt,
			 double samples_per_visual_peak) const
{
	if (!peaks || npeaks < 0 || start < 0 || cnt < 0 || !(samples_per_visual_peak > 0.0) ||
	    !std::isfinite (samples_per_visual_peak)) {
		return -1;
	}
	// The range is cut at the end of the source. Visual peaks wholly beyond it get empty spans and
	// come back as 0, 0 rather than as an error.
	const samplecnt_t end = std::min<samplecnt_t> (start + cnt, length ());
	std::string file;
	{
		std::lock_guard<std::mutex> lm (_peaks_lock);
		// Copied under the lock, so the file reading below does not hold up setup_peaks or
		// drop_peaks.
		file = _peakfile;
	}
	// The file cannot resolve anything finer than frames_per_peak, so closer zooms are computed
	// from samples. If the file fails midway, the audio pass rewrites all npeaks results,
	// including those already filled in.
	if (file.empty () || samples_per_visual_peak < (double) frames_per_peak ||
	    !read_peaks_from_file (file, peaks, npeaks, start, end, samples_per_visual_peak)) {
		read_peaks_from_audio (peaks, npeaks, start, end, samples_per_visual_peak);
	}
	return 0;
}

namespace {

/* the samples of visual peak i: [first, last) */
void
visual_span (samplepos_t start, samplecnt_t end, double spp, samplecnt_t i, samplepos_t& first, samplepos_t& last)
{
	// Both edges are computed from i instead of by adding up steps, so rounding does not
	// accumulate and each span starts where the one before ended. From start 0 with spp 2.5 the
	// spans are [0, 2), [2, 5) and [5, 7). With spp below 1 some spans are empty.
	first = std::min<samplepos_t> (end, start + (samplepos_t) std::floor ((double) i * spp));
	last = std::min<samplepos_t> (end, start + (samplepos_t) std::floor ((double) (i + 1) * spp));
	last = std::max (last, first);
}

} // namespace

void
AudioSource::read_peaks_from_audio (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t end,
				    double spp) const
{
	std::vector<Sample> buf (65536);
	samplepos_t have = 0, have_n = 0; // buf holds [have, have + have_n)
	for (samplecnt_t i = 0; i < npeaks; ++i) {
		samplepos_t a, b;
		visual_span (start, end, spp, i, a, b);
		PeakData p = no_peak;
		for (samplepos_t s = a; s < b; ++s) {
			// The buffer outlives a single visual peak: neighbouring spans share one read, and a
			// new read happens only when s leaves the buffered range.
			if (s < have || s >= have + have_n) {
				have = s;
				have_n = read (buf.data (), s,
					       std::min<samplecnt_t> ((samplecnt_t) buf.size (), end - s));
				// A failed read ends only this visual peak, which keeps what it has gathered so
				// far; the next one tries again from its own start.
				if (have_n <= 0) {
					break;
				}
			}
			const Sample v = buf[(size_t) (s - have)];
			p.min = std::min (p.min, v);
			p.max = std::max (p.max, v);
		}
		peaks[i] = p.min <= p.max ? p : PeakData { 0.f, 0.f };
	}
}

bool
AudioSource::read_peaks_from_file (std::string const& file, PeakData* peaks, samplecnt_t npeaks, samplepos_t start,
				   samplecnt_t end, double spp) const
{
	const int fd = ::open (file.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	const samplecnt_t total = peaks_for (length ());
	std::vector<PeakData> buf ((size_t) peaks_per_chunk);
	std::vector<unsigned char> bytes ((size_t) peaks_per_chunk * 8);
	samplecnt_t have = 0, have_n = 0; // buf holds entries [have, have + have_n)
	bool ok = true;
	for (samplecnt_t i = 0; i < npeaks; ++i) {
		samplepos_t a, b;
		visual_span (start, end, spp, i, a, b);
		PeakData p = no_peak;
		if (b > a) {
			// Takes every entry that the span touches, using b - 1 because b is exclusive. Were
			// frames_per_peak 256, the span [300, 900) would use entries 1 to 3, that is samples
			// 256 to 1023, so a peak can include samples just outside its span.
			for (samplecnt_t k = a / frames_per_peak; ok && k <= (b - 1) / frames_per_peak && k < total;
			     ++k) {
				if (k < have || k >= have + have_n) {
					have = k;
					// Limited to the entries that remain, as pread_all would treat running past
					// the end of the file as a failure.
					have_n = std::min<samplecnt_t> (peaks_per_chunk, total - k);
					/* a file changed behind our back reads short: then
					 * the audio answers instead */
					ok = pread_all (fd, bytes.data (), 8 * (size_t) have_n,
							(off_t) (header_size + 8 * k));
					decode_peaks (bytes.data (), buf.data (), (size_t) have_n);
				}
				merge (p, buf[(size_t) (k - have)]);
			}
		}
		peaks[i] = p.min <= p.max ? p : PeakData { 0.f, 0.f };
	}
	::close (fd);
	return ok;
}

} // namespace SORREL
